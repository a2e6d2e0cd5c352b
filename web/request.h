// Reading one request's head and query string, strictly, before anything acts on it. Kept
// apart from the connections so that the readers can be driven in process (the fuzzer).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Velmora::web {

// The parameters of a request in the order given; a name may repeat ("rule").
using Query = std::vector<std::pair<std::string, std::string>>;

// What one request may carry; a request beyond them is refused before any handler runs.
struct Limits {
    std::size_t target = 4096;  // path and query as sent, in bytes
    std::size_t headers = 64;   // header fields
    std::size_t header_bytes = 16384;
    std::size_t parameters = 32;
    std::size_t parameter_bytes = 1024;  // one name or value, decoded
};

// A refusal: the status and a fixed message, safe to put in JSON as it is.
struct Refusal {
    int status = 0;  // 0: none
    std::string_view message;
    explicit operator bool() const { return status != 0; }
};

// The head of a request as far as the server acts on it.
struct Head {
    Refusal refusal;  // set: answer it and close the connection
    std::string method;
    std::string path;   // as sent, not decoded
    std::string query;  // after '?', as sent
    std::string host;   // the Host field, empty on an HTTP/1.0 request without one
    int version = 11;   // 10 or 11
    bool keep_alive = true;
    bool has_body = false;  // Content-Length above 0, or chunked
    bool accepts_gzip = false;
    std::string if_none_match;
};

// Reads `bytes`, one head up to and including its empty line. Refuses, beyond what the HTTP
// parser does itself: a NUL, a bare CR or LF, obs-fold, a field line without a colon, a
// Content-Length repeated or beside a Transfer-Encoding, any Transfer-Encoding but chunked,
// a missing (HTTP/1.1) or repeated Host, a target that is not a path.
Head read_head(std::string_view bytes, const Limits& limits);

// The query string as browsers write it: '&' between parameters, the first '=' ends a name
// (later ones belong to the value), percent-escapes and '+' for a space decoded; empty
// pieces skipped. Each name and value must be UTF-8 within the limits.
struct Query_reading {
    Query query;
    Refusal refusal;
};
Query_reading read_query(std::string_view text, const Limits& limits);

// Whether an Accept-Encoding value lets the answer be gzipped (gzip, x-gzip or * with a
// non-zero quality).
bool accepts_gzip(std::string_view accept_encoding);

// Whether an If-None-Match value lists `tag` (weak comparison) or is "*".
bool none_match(std::string_view if_none_match, std::string_view tag);

}  // namespace Velmora::web
