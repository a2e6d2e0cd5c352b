#include "serve_request.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "TavriloShared.h"
#include "text.h"

namespace Velmora::cli {

std::string quoted_name(const std::string& name) {
    return "'" + to_utf8(echoed(from_utf8(name))) + "'";
}

namespace {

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

Command_line command_line(const Query& query, std::vector<std::string> args,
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

bool is_flag_value(const std::string& value, bool on) {
    return on ? value == "1" || value == "true" : value == "0" || value == "false" || value.empty();
}

}  // namespace

Query normalised(const Query& query, bool searching) {
    Query form;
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

Api_request read_search(const Query& query) {
    Api_request request;
    Query form = normalised(query, true);
    for (auto at = form.begin(); at != form.end();) {
        if (at->first != "svg") {
            ++at;
            continue;
        }
        if (at->second != "1") {
            request.refusal = "invalid value " + quoted_name(at->second) + " for svg (use 1 or 0)";
            return request;
        }
        request.pictures = true;
        at = form.erase(at);
    }
    // The default limit is the server's, not the command's: given to the command's reader it
    // would refuse the limit where the command takes none.
    const auto limits = std::count_if(form.begin(), form.end(),
                                      [](const auto& item) { return item.first == "limit"; });
    const std::string fallback = std::to_string(default_limit);
    if (limits == 1) {
        std::erase_if(form, [&](const auto& item) {
            return item.first == "limit" && item.second == fallback;
        });
    }
    Command_line line = command_line(form, {"tavrilo", "--json"}, "chord", true);
    request.refusal = std::move(line.refusal);
    if (request.refusal) return request;
    if (!line.options.limit) line.options.limit = default_limit;
    const int most = request.pictures ? most_pictures : most_fingerings;
    if (*line.options.limit > most) {
        request.refusal = "limit " + std::to_string(*line.options.limit) +
                          " is above this server's maximum of " + std::to_string(most) +
                          (request.pictures ? " with svg" : "");
        return request;
    }
    request.options = std::move(line.options);
    request.operand = line.args.back();
    return request;
}

Api_request read_name(const Query& query) {
    Api_request request;
    Command_line line =
        command_line(normalised(query, false), {"tavrilo", "--name", "--json"}, "fingering", false);
    request.refusal = std::move(line.refusal);
    if (request.refusal) return request;
    request.options = std::move(line.options);
    request.operand = line.args.back();
    request.pictures = true;
    return request;
}

}  // namespace Velmora::cli
