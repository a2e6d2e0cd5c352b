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
    std::vector<std::string> allowed_hosts;
    std::optional<int> connections;
    std::optional<int> per_address;
    bool help = false;
};

std::string serve_help() {
    return R"(Usage: tavrilo serve [--host HOST] [--port PORT] [--allow-host NAME]...

Serves the chord finder as a web page: open the address it prints in a browser. The page
searches as you type, switches instrument, capo, order and rules, draws the diagrams,
names a shape clicked on a fretboard, and prints a chord sheet. Nothing is fetched from
elsewhere; the address keeps the page's state, so a link shows the same view.

  --host HOST   the address to listen on (default 127.0.0.1, this machine only; 0.0.0.0
                or :: serves the whole network)
  --port PORT   the port, 1 to 65535 (default 8080; 0 picks a free one)
  --allow-host NAME
                a name the server is reached under (repeatable); requests naming
                another host than these, the address served or localhost get 421
  --connections N
                connections open at once (default 4096)
  --per-address N
                connections open at once from one client address (default 256; 0: no
                cap, behind a reverse proxy that caps them itself)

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
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            return options;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const bool counted = name == "--connections" || name == "--per-address";
        if (name != "--host" && name != "--port" && name != "--allow-host" && !counted) {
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
        if (name == "--allow-host") {
            if (value.empty()) throw Usage_error("--allow-host needs a name");
            options.allowed_hosts.push_back(value);
            continue;
        }
        if (counted) {
            int count = -1;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), count);
            if (error != std::errc() || end != value.data() + value.size() || count < 0 ||
                (count == 0 && name == "--connections")) {
                throw Usage_error("invalid count '" + to_utf8(echoed(from_utf8(value))) + "' for " +
                                  name);
            }
            (name == "--connections" ? options.connections : options.per_address) = count;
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
constexpr std::string_view search_flags[] = {"no-rules", "second-barre", "unisons",
                                             "open-outside-span", "reach"};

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

// What one search may ask for: the default and the most fingerings, the most with their
// pictures (a picture is some 2 KB), so that no request costs the server more than a few
// milliseconds or a few hundred kilobytes.
constexpr int default_limit = 24;
constexpr int most_fingerings = 100;
constexpr int most_pictures = 60;

bool is_flag_value(const std::string& value, bool on) {
    return on ? value == "1" || value == "true" : value == "0" || value == "false" || value.empty();
}

// The query in one order with the defaults written out, so that requests asking the same
// thing share a cache entry. Names in a fixed order, a repeated name's values in the order
// given; flags as 1 or left out; the known options' empty fields (their defaults) left out;
// the limit always given. The answer is made from this form, so two requests of the same
// form get the same answer, refusals too.
web::Query normalised(const web::Query& query, bool searching) {
    web::Query form;
    bool limited = false;
    for (const auto& [name, value] : query) {
        const bool flag = listed(name, drawing_flags) ||
                          (searching && (listed(name, search_flags) || name == "svg"));
        const bool known = flag || listed(name, fingering_parameters) ||
                           (searching && listed(name, search_parameters));
        // An unknown name stays, to be refused.
        if (flag && is_flag_value(value, false)) continue;
        if (known && value.empty()) continue;
        limited = limited || (searching && name == "limit");
        form.emplace_back(name, flag && is_flag_value(value, true) ? "1" : value);
    }
    if (searching && !limited) form.emplace_back("limit", std::to_string(default_limit));
    std::stable_sort(form.begin(), form.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return form;
}

class Command_service : public web::Service {
  public:
    Command_service()
        : initial_tuning(ChordFinder::GetStandardTuning()),
          initial_min_strings(ChordFinder().MinSoundingStrings()) {}

    web::Answer search(const web::Query& query) override {
        web::Query form = normalised(query, true);
        bool pictures = false;
        for (auto at = form.begin(); at != form.end();) {
            if (at->first != "svg") {
                ++at;
                continue;
            }
            if (at->second != "1") {
                return refused("invalid value " + quoted_name(at->second) +
                               " for svg (use 1 or 0)");
            }
            pictures = true;
            at = form.erase(at);
        }
        // The default limit is the server's, not the command's: given to the command's
        // reader it would refuse the limit where the command takes none.
        const auto limits = std::count_if(form.begin(), form.end(),
                                          [](const auto& item) { return item.first == "limit"; });
        const std::string fallback = std::to_string(default_limit);
        if (limits == 1) {
            std::erase_if(form, [&](const auto& item) {
                return item.first == "limit" && item.second == fallback;
            });
        }
        Command_line line = command_line(form, {"tavrilo", "--json"}, "chord", true);
        if (line.refusal) return refused(*line.refusal);
        if (!line.options.limit) line.options.limit = default_limit;
        const int most = pictures ? most_pictures : most_fingerings;
        if (line.options.limit.value_or(0) > most) {
            return refused("limit " + std::to_string(*line.options.limit) +
                           " is above this server's maximum of " + std::to_string(most) +
                           (pictures ? " with svg" : ""));
        }
        start_request(line.options);
        bool found = false;
        auto write = chord_search(line.options, line.args.back(), pictures, found);
        return {found ? 200 : 400, std::move(write)};
    }

    web::Answer name(const web::Query& query) override {
        const Command_line line = command_line(normalised(query, false),
                                               {"tavrilo", "--name", "--json"}, "fingering", false);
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

    std::string cache_key(std::string_view path, const web::Query& query) override {
        if (path == "/api/search") {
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
    serve(service, settings);
    return 0;
#else
    throw std::runtime_error(
        "serve: this build has no web server; install libboost-dev and zlib1g-dev, then "
        "configure and "
        "build again (cmake --preset release && cmake --build --preset release)");
#endif
}

}  // namespace Velmora::cli
