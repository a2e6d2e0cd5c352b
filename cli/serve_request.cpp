#include "serve_request.h"

#include <algorithm>
#include <string_view>

#include "TavriloShared.h"
#include "host_text.h"
#include "option_table.h"
#include "text.h"

namespace Velmora::cli {

std::string quoted_name(const std::string& name) {
    return host_text::quoted(name, 60);
}

namespace {

// The API's parameters are the command's options of the same name, so that a request reads
// exactly as the command line does and is refused with the same messages: those of its
// mode a request may ask for (the output and the mode are the server's).
const Option_row* parameter(const std::string& name, bool searching) {
    const Option_row* option = request_option(name);
    const Mode mode = searching ? Mode::chords : Mode::name;
    return option && (option->modes & in(mode)) ? option : nullptr;
}

// One API call's options, read as the command reads its line (--json, and --name for a
// name), with `operand` taken from its parameter; or why the query is refused.
struct Read_query {
    std::optional<std::string> refusal;
    Options options;
};

Read_query read_query(const Query& query, std::string_view operand, bool searching) {
    Read_query read;
    Reading reading;
    reading.options.json = true;
    reading.name_mode = !searching;
    std::optional<std::string> value_of_operand;
    // Taken once the whole query is known to be well formed, so that its refusals come in
    // the command's order.
    Option_pairs taken;
    for (const auto& [name, value] : query) {
        const Option_row* option = parameter(name, searching);
        if (name == operand) {
            if (value_of_operand) {
                read.refusal = "one " + std::string(operand) + " per request";
                return read;
            }
            value_of_operand = value;
        } else if (!option) {
            read.refusal = "unknown parameter " + quoted_name(name);
            return read;
        } else if (!option->takes_value) {
            if (value == "1" || value == "true") {
                taken.emplace_back(name, std::string());
            } else if (value != "0" && value != "false" && !value.empty()) {
                read.refusal =
                    "invalid value " + quoted_name(value) + " for " + name + " (use 1 or 0)";
                return read;
            }
        } else if (!value.empty()) {
            // A field left empty keeps its default, as an option not given does.
            taken.emplace_back(name, value);
        }
    }
    if (!value_of_operand) {
        read.refusal = "no " + std::string(operand) + " given";
        return read;
    }
    try {
        take_pairs(reading, taken);
        reading.options.inputs.push_back(*value_of_operand);
        read.options = finish_reading(reading);
    } catch (const Usage_error& error) {
        read.refusal = error.what();
    }
    return read;
}

bool is_flag_value(const std::string& value, bool on) {
    return on ? value == "1" || value == "true" : value == "0" || value == "false" || value.empty();
}

}  // namespace

Query normalised(const Query& query, bool searching) {
    Query form;
    bool limited = false;
    for (const auto& [name, value] : query) {
        const Option_row* option = parameter(name, searching);
        const bool flag = (option && !option->takes_value) || (searching && name == "svg");
        const bool known = flag || option;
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
    Read_query line = read_query(form, "chord", true);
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
    request.operand = line.options.inputs.back();
    request.options = std::move(line.options);
    return request;
}

Api_request read_name(const Query& query) {
    Api_request request;
    Read_query line = read_query(normalised(query, false), "fingering", false);
    request.refusal = std::move(line.refusal);
    if (request.refusal) return request;
    request.operand = line.options.inputs.back();
    request.options = std::move(line.options);
    request.pictures = true;
    return request;
}

}  // namespace Velmora::cli
