/*
 * Runs the serve command: it reads its own options from a table, loads the web server from a
 * shared module at run time and hands it a service object that answers API requests. The service
 * turns each query into the command's options and calls the command's own search and JSON
 * functions. Library settings outlive a request, so the service notes the starting values when it
 * is built and puts them back before each search or naming. Without TAVRILO_WITH_WEB only the
 * options and the help work, and starting the server throws.
 */
#include "serve.h"

#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "TavriloShared.h"
#include "command.h"
#include "host_text.h"
#include "json.h"
#include "option_modes.h"
#include "option_table.h"
#include "options.h"
#include "text.h"

#ifdef TAVRILO_WITH_WEB
#include "serve_module.h"
#include "serve_request.h"
#endif

namespace Velmora::cli {

namespace {

struct Serve_options {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::vector<std::string> allowed_hosts;
    // Empty unless given, so that the server settings' own default stays in force; the same holds
    // for the next field.
    std::optional<int> connections;
    std::optional<int> per_address;
    bool help = false;
};

using host_text::quoted;

// serve's options, in the order of its help; each takes a value.
struct Serve_row {
    // Matched against the part of the argument before any "=", so it has to be the full option
    // name with its dashes.
    std::string_view name;
    Option_row::Help_form help;
    void (*apply)(Serve_options&, const std::string& value);
};

// Refuses the empty value that "--host=" produces. It returns a reference to its argument, so
// callers copy the result while that string is alive.
const std::string& given(const std::string& value, const char* refusal) {
    if (value.empty()) throw Usage_error(refusal);
    return value;
}

int count_option(const std::string& name, const std::string& value, int least) {
    // Text that is not a number becomes -1, which is below both minimums passed here (0 and 1), so
    // the one comparison refuses bad text and small counts alike.
    const int count = host_text::whole_number(value, false).value_or(-1);
    if (count < least) throw Usage_error("invalid count " + quoted(value, 60) + " for " + name);
    return count;
}

const Serve_row serve_rows[] = {
    {"--host",
     {"--host HOST",
      "the address to listen on (default 127.0.0.1, this machine only; 0.0.0.0\n"
      "or :: serves the whole network)"},
     [](Serve_options& options, const std::string& value) {
         options.host = given(value, "--host needs an address");
     }},
    {"--port",
     {"--port PORT", "the port, 1 to 65535 (default 8080; 0 picks a free one)"},
     [](Serve_options& options, const std::string& value) {
         const int port = host_text::whole_number(value, false).value_or(-1);
         if (port < 0 || port > 65535) {
             throw Usage_error("invalid port " + quoted(value, 60) +
                               " (use 1 to 65535, or 0 for any free port)");
         }
         options.port = port;
     }},
    {"--allow-host",
     {"--allow-host NAME",
      "a name the server is reached under (repeatable); requests naming\n"
      "another host than these, the address served or localhost get 421"},
     [](Serve_options& options, const std::string& value) {
         // Repeats add up here, while a repeat of any other option in the table replaces the
         // earlier value.
         options.allowed_hosts.push_back(given(value, "--allow-host needs a name"));
     }},
    {"--connections",
     {"--connections N", "connections open at once (default 4096)"},
     [](Serve_options& options, const std::string& value) {
         options.connections = count_option("--connections", value, 1);
     }},
    {"--per-address",
     {"--per-address N",
      "connections open at once from one client address (default 256; 0: no\n"
      "cap, behind a reverse proxy that caps them itself)"},
     [](Serve_options& options, const std::string& value) {
         options.per_address = count_option("--per-address", value, 0);
     }},
};

// Where the help's text starts.
constexpr std::size_t serve_help_column = 16;

std::string serve_help() {
    std::string text = R"(Usage: tavrilo serve [--host HOST] [--port PORT] [--allow-host NAME]...

Serves the chord finder as a web page: open the address it prints in a browser. The page
searches as you type, switches instrument, capo, order and rules, draws the diagrams,
names a shape clicked on a fretboard, and prints a chord sheet. Nothing is fetched from
elsewhere; the address keeps the page's state, so a link shows the same view.

)";
    // The help comes from the table the parser searches, so a new row is accepted and documented
    // at once.
    for (const Serve_row& row : serve_rows) text += help_lines(row.help, serve_help_column);
    return text + R"(
The API answers GET requests with JSON; the search takes the command's options as
parameters and answers with the command's --json object, the first 24 fingerings unless
limit says otherwise (at most 100), each with its SVG when svg=1 (then at most 60):
  /api/search?chord=Am7&capo=2&order=ease&rule=no-barre&limit=12&svg=1
  /api/name?fingering=x02210    /api/types    /api/instruments
A refused request gets 400 and {"error": "..."}. Answers carry an ETag and may be kept by
clients and caches for an hour.

Ctrl-C (SIGINT) or SIGTERM stops the server.
)";
}

Serve_options parse_serve_options(int argc, const char* const* argv) {
    Serve_options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help ends the parsing at once: arguments after it are not checked, but a bad one before
        // it has already thrown.
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            return options;
        }
        // Without "=" find gives npos and the whole argument is the name; "--port=8080" gives
        // "--port".
        const std::string name = arg.substr(0, arg.find('='));
        const auto row = std::find_if(std::begin(serve_rows), std::end(serve_rows),
                                      [&](const Serve_row& r) { return r.name == name; });
        if (row == std::end(serve_rows)) {
            // This check gets the first say on words starting with "--"; if it returns, the
            // general refusal below still applies.
            if (arg.rfind("--", 0) == 0) check_options_apply(Mode::serve, {name});
            throw Usage_error("serve: unexpected argument " + quoted(arg, 60));
        }
        std::string value;
        // For "--port=80" the name has 6 characters, so the value starts at 7 and is "80". Without
        // "=" the next argument is taken whatever it looks like: "--port --host" tries "--host" as
        // the port and is refused.
        if (name.size() < arg.size()) {
            value = arg.substr(name.size() + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            throw Usage_error("option " + name + " needs a value");
        }
        row->apply(options, value);
    }
    return options;
}

#ifdef TAVRILO_WITH_WEB

std::string error_json(const std::string& message) {
    return Json_writer(false)
        .begin_object()
        .key("error")
        .value(from_utf8(message))
        .end_object()
        .str();
}

web::Answer refused(const std::string& message) {
    return {400, error_json(message)};
}

class Command_service : public web::Service {
  public:
    // Takes the snapshot that start_request restores, so the object has to be built before any
    // request has changed the library's settings.
    Command_service()
        : initial_tuning(ChordFinder::GetStandardTuning()),
          initial_min_strings(ChordFinder().MinSoundingStrings()) {}

    web::Answer search(const web::Query& query) override {
        const Api_request request = read_search(query);
        // A refused query returns before start_request, so instrument_changed still describes the
        // last request that ran.
        if (request.refusal) return refused(*request.refusal);
        start_request(request.options);
        bool found = false;
        // The call sets found, so the status is chosen only afterwards; a search that leaves it
        // false is answered with 400.
        auto write = chord_search(request.options, request.operand, request.pictures, found);
        return {found ? 200 : 400, std::move(write)};
    }

    web::Answer name(const web::Query& query) override {
        const Api_request request = read_name(query);
        if (request.refusal) return refused(*request.refusal);
        start_request(request.options);
        bool found = false;
        std::string json =
            fingering_search_json(request.options, request.operand, request.pictures, found);
        return {found ? 200 : 400, std::move(json)};
    }

    web::Answer types(const web::Query& query) override {
        if (!query.empty()) return refused("unknown parameter " + quoted_name(query[0].first));
        ChordFinder finder;
        std::string json = "[";
        for (const ChordTypeInfo& type : finder.ChordTypes()) {
            // A length of 1 means only the opening bracket is there, so the first item gets no
            // comma before it.
            json += (json.size() > 1 ? ", " : "") + chord_type_json(type, false);
        }
        return {200, json + "]"};
    }

    web::Answer instruments(const web::Query& query) override {
        if (!query.empty()) return refused("unknown parameter " + quoted_name(query[0].first));
        std::string json = "[";
        for (const InstrumentInfo& info : ChordFinder::Instruments()) {
            json += (json.size() > 1 ? ", " : "") + instrument_json(info, false);
        }
        return {200, json + "]"};
    }

    std::string cache_key(std::string_view path, const web::Query& query) override {
        if (path == "/api/search") {
            // Queries that normalise alike share a key, so normalising must keep every parameter
            // that alters the answer.
            return web::Service::cache_key(path, normalised(query, true));
        }
        if (path == "/api/name") {
            return web::Service::cache_key(path, normalised(query, false));
        }
        return web::Service::cache_key(path, query);
    }

  private:
    // Options not given keep the library's values, which the previous request may have
    // changed: every request starts from the instrument and the fewest sounding strings the
    // library came up with (the order and the other settings the command always sets).
    void start_request(const Options& options) {
        ChordFinder finder;
        // Skipped when the previous request left the instrument alone; the fewest sounding strings
        // are restored every time.
        if (instrument_changed) finder.SetGuitar(initial_tuning, 0, 0, 4);
        finder.MinSoundingStrings(initial_min_strings);
        // Set before the search runs, so a search that throws halfway is still undone by the next
        // request. After a request with capo=2 the flag is true; the next one without instrument
        // options resets the guitar and clears it.
        instrument_changed =
            options.instrument || options.tuning || options.frets || options.capo || options.span;
    }

    std::vector<int> initial_tuning;
    int initial_min_strings;
    bool instrument_changed = false;
};

// The server module: beside the program in the build tree, in the library's folder once
// installed. Loaded here only, so that no other command loads the HTTP library.
decltype(&tavrilo_serve) load_server() {
    const auto failed = [](const std::string& why) {
        return std::runtime_error("serve: cannot load the web server: " + why);
    };
    std::error_code error;
    // On Linux this link names the running executable, however it was started.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // A path relative to the working folder would load whatever lies there.
    if (error || !program.is_absolute()) throw failed("cannot find the program's folder");
    std::filesystem::path module = program.parent_path() / TAVRILO_SERVE_MODULE;
    if (!std::filesystem::exists(module, error)) {
        // If the configured folder is an absolute path, the / operator drops the program's folder
        // and uses it alone. Whether this second place exists is not tested; dlopen reports a
        // missing module.
        module = (program.parent_path() / TAVRILO_SERVE_MODULE_DIR / TAVRILO_SERVE_MODULE)
                     .lexically_normal();
    }
    // Never closed: the server runs until the process ends.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A failed dlopen skips the lookup, so the error read below is the one from loading. RTLD_NOW
    // makes unresolved functions fail here and not during a request.
    void* entry = handle ? dlsym(handle, "tavrilo_serve") : nullptr;
    if (entry == nullptr) {
        // Read once into a variable, because calling dlerror clears the message.
        const char* why = dlerror();
        throw failed(why ? why : module.string() + " has no entry point");
    }
    // dlsym matches the name alone, so the module must be built with the same declaration of
    // tavrilo_serve, or the call goes wrong unnoticed.
    return reinterpret_cast<decltype(&tavrilo_serve)>(entry);
}

#endif

}  // namespace

int run_serve(int argc, const char* const* argv) {
    const Serve_options options = parse_serve_options(argc, argv);
    // Handled before the module is loaded, so help and usage errors work even where it is not
    // installed.
    if (options.help) {
        std::fputs(serve_help().c_str(), stdout);
        return 0;
    }
#ifdef TAVRILO_WITH_WEB
    const auto serve = load_server();
#ifdef M_ARENA_MAX
    // The library works on one thread and a few threads move the bytes: more allocator
    // arenas would only hold more memory.
    mallopt(M_ARENA_MAX, 2);
#endif
    Command_service service;
    web::Settings settings;
    settings.host = options.host;
    settings.port = options.port;
    settings.allowed_hosts = options.allowed_hosts;
    if (options.connections) settings.connections = *options.connections;
    if (options.per_address) settings.per_address = *options.per_address;
    // The service is a local object, so the server must be done with it by the time this call
    // returns.
    serve(service, settings);
    return 0;
#else
    throw std::runtime_error(
        "serve: this build has no web server; install libboost1.81-dev and zlib1g-dev, then "
        "configure and "
        "build again (cmake --preset release && cmake --build --preset release)");
#endif
}

}  // namespace Velmora::cli
