#include "serve.h"

#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "TavriloShared.h"
#include "command.h"
#include "json.h"
#include "option_modes.h"
#include "options.h"
#include "text.h"

#ifdef TAVRILO_WITH_WEB
#include "serve_module.h"
#endif

namespace Velmora::cli {

namespace {

struct Serve_options {
    std::string host = "127.0.0.1";
    int port = 8080;
    bool help = false;
};

std::string serve_help() {
    return R"(Usage: tavrilo serve [--host HOST] [--port PORT]

Serves the chord finder as a web page: open the address it prints in a browser. The page
searches as you type, switches instrument, capo, order and rules, draws the diagrams,
names a shape clicked on a fretboard, and prints a chord sheet. Nothing is fetched from
elsewhere; the address keeps the page's state, so a link shows the same view.

  --host HOST   the address to listen on (default 127.0.0.1, this machine only; 0.0.0.0
                or :: serves the whole network)
  --port PORT   the port, 1 to 65535 (default 8080; 0 picks a free one)

The API answers GET requests with JSON; the search takes the command's options as
parameters and answers with the command's --json object, each fingering with its SVG:
  /api/search?chord=Am7&capo=2&order=ease&rule=no-barre&limit=12
  /api/name?fingering=x02210    /api/types    /api/instruments
A refused request gets 400 and {"error": "..."}.

Ctrl-C (SIGINT) or SIGTERM stops the server.
)";
}

Serve_options parse_serve_options(int argc, const char* const* argv) {
    Serve_options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            return options;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (name != "--host" && name != "--port") {
            if (arg.rfind("--", 0) == 0) check_options_apply(Mode::serve, {name});
            throw Usage_error("serve: unexpected argument '" + to_utf8(echoed(from_utf8(arg))) +
                              "'");
        }
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            throw Usage_error("option " + name + " needs a value");
        }
        if (name == "--host") {
            if (value.empty()) throw Usage_error("--host needs an address");
            options.host = value;
            continue;
        }
        int port = -1;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
        if (error != std::errc() || end != value.data() + value.size() || port < 0 ||
            port > 65535) {
            throw Usage_error("invalid port '" + to_utf8(echoed(from_utf8(value))) +
                              "' (use 1 to 65535, or 0 for any free port)");
        }
        options.port = port;
    }
    return options;
}

#ifdef TAVRILO_WITH_WEB

std::string error_json(const std::string& message) {
    return Json_writer(false)
        .begin_object()
        .key(u"error")
        .value(from_utf8(message))
        .end_object()
        .str();
}

web::Answer refused(const std::string& message) {
    return {400, error_json(message)};
}

std::string quoted_name(const std::string& name) {
    return "'" + to_utf8(echoed(from_utf8(name))) + "'";
}

// The API's parameters are the command's options of the same name, so that a request reads
// exactly as the command line does and is refused with the same messages.
// Both calls take the instrument and how the diagrams are drawn; the search its own.
constexpr std::string_view fingering_parameters[] = {"instrument", "tuning", "frets",
                                                     "capo",       "span",   "labels"};
constexpr std::string_view search_parameters[] = {"order", "rule", "limit", "min-strings"};
// Options without a value: on with 1 or true, off with 0, false or nothing.
constexpr std::string_view drawing_flags[] = {"left-handed", "no-fingers"};
constexpr std::string_view search_flags[] = {"no-rules",          "second-barre", "unisons",
                                             "open-outside-span", "rootless",     "close",
                                             "seconds",           "reach"};

bool listed(std::string_view name, std::span<const std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The command line of one API call: `args` (the program and its mode, "--json" or "--name
// --json"), an option per parameter, then "--" and the value of `operand`, read by the
// command's own parser; or why the query is refused.
struct Command_line {
    std::vector<std::string> args;
    std::optional<std::string> refusal;
    Options options;
};

Command_line command_line(const web::Query& query, std::vector<std::string> args,
                          std::string_view operand, bool searching) {
    Command_line line;
    std::optional<std::string> value_of_operand;
    for (const auto& [name, value] : query) {
        const bool flag = listed(name, drawing_flags) || (searching && listed(name, search_flags));
        if (name != operand && !flag && !listed(name, fingering_parameters) &&
            !(searching && listed(name, search_parameters))) {
            line.refusal = "unknown parameter " + quoted_name(name);
            return line;
        }
        if (name == operand) {
            if (value_of_operand) {
                line.refusal = "one " + std::string(operand) + " per request";
                return line;
            }
            value_of_operand = value;
        } else if (flag) {
            if (value == "1" || value == "true") {
                args.push_back("--" + name);
            } else if (value != "0" && value != "false" && !value.empty()) {
                line.refusal =
                    "invalid value " + quoted_name(value) + " for " + name + " (use 1 or 0)";
                return line;
            }
        } else if (!value.empty()) {
            // A field left empty keeps its default, as an option not given does; the value
            // rides in the same argument, so it never reads as another option.
            args.push_back("--" + name + "=" + value);
        }
    }
    if (!value_of_operand) {
        line.refusal = "no " + std::string(operand) + " given";
        return line;
    }
    args.push_back("--");
    args.push_back(*value_of_operand);
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    try {
        line.options = parse_options(static_cast<int>(argv.size()), argv.data());
    } catch (const Usage_error& error) {
        line.refusal = error.what();
    }
    line.args = std::move(args);
    return line;
}

class Command_service : public web::Service {
  public:
    Command_service()
        : initial_tuning(ChordFinder::GetStandardTuning()),
          initial_min_strings(ChordFinder().MinSoundingStrings()) {}

    web::Answer search(const web::Query& query) override {
        const Command_line line = command_line(query, {"tavrilo", "--json"}, "chord", true);
        if (line.refusal) return refused(*line.refusal);
        start_request(line.options);
        bool found = false;
        std::string json = chord_search_json(line.options, line.args.back(), true, found);
        return {found ? 200 : 400, std::move(json)};
    }

    web::Answer name(const web::Query& query) override {
        const Command_line line =
            command_line(query, {"tavrilo", "--name", "--json"}, "fingering", false);
        if (line.refusal) return refused(*line.refusal);
        start_request(line.options);
        bool found = false;
        std::string json = fingering_search_json(line.options, line.args.back(), true, found);
        return {found ? 200 : 400, std::move(json)};
    }

    web::Answer types(const web::Query& query) override {
        if (!query.empty()) return refused("unknown parameter " + quoted_name(query[0].first));
        ChordFinder finder;
        std::string json = "[";
        for (const ChordTypeInfo& type : finder.ChordTypes()) {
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

  private:
    // Options not given keep the library's values, which the previous request may have
    // changed: every request starts from the instrument and the fewest sounding strings the
    // library came up with (the order and the other settings the command always sets).
    void start_request(const Options& options) {
        ChordFinder finder;
        if (instrument_changed) finder.SetGuitar(initial_tuning, 0, 0, 4);
        finder.MinSoundingStrings(initial_min_strings);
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
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // A path relative to the working folder would load whatever lies there.
    if (error || !program.is_absolute()) throw failed("cannot find the program's folder");
    std::filesystem::path module = program.parent_path() / TAVRILO_SERVE_MODULE;
    if (!std::filesystem::exists(module, error)) {
        module = (program.parent_path() / TAVRILO_SERVE_MODULE_DIR / TAVRILO_SERVE_MODULE)
                     .lexically_normal();
    }
    // Never closed: the server runs until the process ends.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = handle ? dlsym(handle, "tavrilo_serve") : nullptr;
    if (entry == nullptr) {
        const char* why = dlerror();
        throw failed(why ? why : module.string() + " has no entry point");
    }
    return reinterpret_cast<decltype(&tavrilo_serve)>(entry);
}

#endif

}  // namespace

int run_serve(int argc, const char* const* argv) {
    const Serve_options options = parse_serve_options(argc, argv);
    if (options.help) {
        std::fputs(serve_help().c_str(), stdout);
        return 0;
    }
#ifdef TAVRILO_WITH_WEB
    const auto serve = load_server();
#ifdef M_ARENA_MAX
    // Every API call runs under the library's one lock, so an allocator arena per connection
    // thread buys no speed, and would hold tens of megabytes for a hundred threads.
    mallopt(M_ARENA_MAX, 2);
#endif
    Command_service service;
    web::Settings settings;
    settings.host = options.host;
    settings.port = options.port;
    serve(service, settings);
    return 0;
#else
    throw std::runtime_error(
        "serve: this build has no web server; install libcpp-httplib-dev, then configure and "
        "build again (cmake --preset release && cmake --build --preset release)");
#endif
}

}  // namespace Velmora::cli
