/*
 * Builds a static copy of the page on disk. The command line is reduced to one target folder and
 * one module folder; the engine's files are then loaded into memory, the folders created, and the
 * embedded page files and the engine written out. A bad command line leaves run_site as
 * Usage_error, while a Site_error thrown on the way is caught there and becomes one line on
 * standard error with status 1.
 */
#include "site.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "embedded.h"
#include "files.h"
#include "host_text.h"
#include "options.h"
#include "text.h"

#ifndef TAVRILO_WASM_PACKAGE_DIR
// Lets this file compile when the build names no package folder. The macro is the starting value
// of module_dir in run_site, which --module replaces.
#define TAVRILO_WASM_PACKAGE_DIR ""
#endif

namespace Velmora::cli {

namespace {

namespace fs = std::filesystem;

// What the page loads of the package: the API and the module it wraps.
constexpr const char* module_files[] = {"index.js", "tavrilo_engine.mjs", "tavrilo_engine.wasm"};

std::string site_help() {
    return R"(Usage: tavrilo site [--module DIR] FOLDER

Writes the chord finder page into FOLDER as static files: index.html, app.js, style.css and
the WebAssembly engine under tavrilo/. The page searches, names shapes and plans songs in
the browser, so any static file server or CDN serves it, with no tavrilo behind it:
  tavrilo site public && python3 -m http.server -d public

  --module DIR   the built npm package to take the engine from (default: the wasm build
                 of this source tree, build/wasm/package; cmake --preset wasm &&
                 cmake --build --preset wasm makes it)

Files of FOLDER with other names are left as they are.
)";
}

// A failure to read the module or write the site; the message is one line.
struct Site_error {
    std::string message;
};

// Opens in binary mode so that the WebAssembly bytes arrive unchanged. The reason in the message
// comes from errno, so nothing may run between the failed open and the strerror call.
std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Site_error{"cannot read " + path.string() + ": " + std::strerror(errno)};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw Site_error{"cannot read " + path.string()};
    return text.str();
}

}  // namespace

int run_site(int argc, const char* const* argv) {
    std::string module_dir = TAVRILO_WASM_PACKAGE_DIR;
    std::vector<std::string> operands;
    bool operands_only = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" is no operand here, unlike in the song command: it starts with a dash,
        // matches no option and is refused at the end of the chain.
        if (operands_only || arg.empty() || arg[0] != '-') {
            operands.push_back(arg);
        } else if (arg == "--") {
            operands_only = true;
        } else if (arg == "-h" || arg == "--help") {
            // Help ends the run as soon as it is reached, so later arguments go unchecked, while a
            // bad option before it has already thrown.
            std::fputs(site_help().c_str(), stdout);
            return 0;
        } else if (arg == "--module" || arg.rfind("--module=", 0) == 0) {
            if (arg == "--module" && i + 1 >= argc)
                throw Usage_error("option --module needs a value");
            // The 9 is the length of "--module=", so "--module=pkg" gives "pkg". The two-word form
            // takes the next argument whatever it looks like, and a repeated option replaces the
            // earlier folder.
            module_dir = arg == "--module" ? argv[++i] : arg.substr(9);
            if (module_dir.empty()) throw Usage_error("--module needs a folder");
        } else {
            throw Usage_error("site does not take " + host_text::quoted(arg, 60) +
                              " (see 'tavrilo site --help')");
        }
    }
    if (operands.size() != 1) {
        throw Usage_error(operands.empty()
                              ? "site needs a folder to write the page into"
                              : "site writes one folder, got " + std::to_string(operands.size()));
    }
    const fs::path site = operands.front();
    try {
        // Every file is read before any is written, so that a missing module writes nothing.
        std::vector<std::string> engine;
        for (const char* name : module_files) {
            const fs::path path = fs::path(module_dir) / name;
            std::error_code error;
            // An empty folder name would turn the path into a bare file name, looked up in the
            // current directory, hence the separate test. With the error code passed, a path that
            // cannot be examined counts as missing and gets this message instead of an exception.
            if (module_dir.empty() || !fs::is_regular_file(path, error)) {
                throw Site_error{"no WebAssembly engine in '" + module_dir +
                                 "': build it (cmake --preset wasm && cmake --build --preset "
                                 "wasm) or give --module DIR"};
            }
            engine.push_back(read_whole(path));
        }
        std::error_code error;
        // Creates the target folder and its missing parents on the way to the subfolder; folders
        // that already exist are no error.
        fs::create_directories(site / "tavrilo", error);
        if (error) {
            throw Site_error{"cannot create " + (site / "tavrilo").string() + ": " +
                             error.message()};
        }
        for (std::size_t i = 0; i < web::embedded_file_count; ++i) {
            const web::Embedded_file& file = web::embedded_files[i];
            write_file_whole((site / std::string(file.name)).string(), file.body);
        }
        // engine was filled in the order of module_files, so the same index pairs each name with
        // its contents.
        for (std::size_t i = 0; i < std::size(module_files); ++i) {
            write_file_whole((site / "tavrilo" / module_files[i]).string(), engine[i]);
        }
    } catch (const Site_error& error) {
        std::fputs(("tavrilo: site: " + error.message + "\n").c_str(), stderr);
        return 1;
    }
    std::printf("%s: the chord finder as static files; serve the folder with any web server\n",
                site.string().c_str());
    return 0;
}

}  // namespace Velmora::cli
