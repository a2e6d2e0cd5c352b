// How the server's API requests read as the command's own command line: the parameters are
// the command's options of the same name, so that a request is refused with the same
// messages, and the server adds its bounds (the limit, the pictures).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "options.h"

namespace Velmora::cli {

// The parameters of a request in the order given (the server's own type).
using Query = std::vector<std::pair<std::string, std::string>>;

// What one search may ask for: the default and the most fingerings, the most with their
// pictures (a picture is some 2 KB), so that no request costs the server more than a few
// milliseconds or a few hundred kilobytes.
constexpr int default_limit = 24;
constexpr int most_fingerings = 100;
constexpr int most_pictures = 60;

// One request read: the options and the chord or fingering, or why it is refused.
struct Api_request {
    std::optional<std::string> refusal;
    Options options;
    std::string operand;
    bool pictures = false;  // svg=1
};

// /api/search and /api/name.
Api_request read_search(const Query& query);
Api_request read_name(const Query& query);

// The query in one order with the defaults written out, so that requests asking the same
// thing share a cache entry: names in a fixed order, a repeated name's values in the order
// given; flags as 1 or left out; the known options' empty fields (their defaults) left out;
// the search's limit always given. Requests are read from this form, so two requests of the
// same form get the same answer, refusals too.
Query normalised(const Query& query, bool searching);

// A name or value as messages quote it.
std::string quoted_name(const std::string& name);

}  // namespace Velmora::cli
