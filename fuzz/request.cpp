// The web server's request path in process, on arbitrary bytes: the head reader (the HTTP
// parser and the checks around it), the query reader, the readers of Accept-Encoding and
// If-None-Match, and the query read as the command's options. Whatever the head reader
// accepts must be a request the server can act on; whatever the query reader accepts must be
// within the limits, UTF-8, and read back the same once written out again; a query and its
// normalised form (its cache key) must read as the same request.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "host_text.h"
#include "request.h"
#include "serve_request.h"

namespace {

using Velmora::host_text::is_utf8;

using namespace Velmora::web;

[[noreturn]] void fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "\n*** invariant violated: %s\n    on %zu bytes: %.200s\n", what,
                 input.size(), std::string(input).c_str());
    std::abort();
}

#define REQUEST_CHECK(cond, input)                         \
    do {                                                   \
        if (!(cond)) fail(#cond " (" __FILE__ ")", input); \
    } while (0)

std::string escaped(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// The answer escapes it as JSON, so any text will do that a client can read.
bool readable(const std::string& message) {
    return !message.empty() && is_utf8(message);
}

void check_command(const Query& query, std::string_view input) {
    using namespace Velmora::cli;
    for (const bool searching : {true, false}) {
        const auto read = [&](const Query& q) { return searching ? read_search(q) : read_name(q); };
        const Api_request request = read(query);
        if (request.refusal) {
            REQUEST_CHECK(readable(*request.refusal), input);
        } else if (searching) {
            const int most = request.pictures ? most_pictures : most_fingerings;
            REQUEST_CHECK(request.options.limit && *request.options.limit >= 0 &&
                              *request.options.limit <= most,
                          input);
        }
        const Query form = normalised(query, searching);
        REQUEST_CHECK(normalised(form, searching) == form, input);
        const Api_request again = read(form);
        REQUEST_CHECK(again.refusal == request.refusal, input);
        REQUEST_CHECK(again.operand == request.operand && again.pictures == request.pictures,
                      input);
        REQUEST_CHECK(again.options.limit == request.options.limit, input);
    }
}

void check_query(std::string_view text, const Limits& limits) {
    const Query_reading reading = read_query(text, limits);
    if (reading.refusal) {
        REQUEST_CHECK(reading.refusal.status == 400 && !reading.refusal.message.empty(), text);
        return;
    }
    REQUEST_CHECK(reading.query.size() <= limits.parameters, text);
    std::string again;
    for (const auto& [name, value] : reading.query) {
        REQUEST_CHECK(name.size() <= limits.parameter_bytes, text);
        REQUEST_CHECK(value.size() <= limits.parameter_bytes, text);
        REQUEST_CHECK(is_utf8(name) && is_utf8(value), text);
        again += (again.empty() ? "" : "&") + escaped(name) + "=" + escaped(value);
    }
    const Query_reading reread = read_query(again, limits);
    REQUEST_CHECK(!reread.refusal && reread.query == reading.query, text);
    check_command(reading.query, text);
}

void check_head(std::string_view bytes, const Limits& limits) {
    const Head head = read_head(bytes, limits);
    if (head.refusal) {
        REQUEST_CHECK(head.refusal.status >= 400 && head.refusal.status < 600, bytes);
        return;
    }
    REQUEST_CHECK(!head.path.empty() && head.path.front() == '/', bytes);
    REQUEST_CHECK(head.path.size() + head.query.size() < limits.target + 1, bytes);
    REQUEST_CHECK(head.version == 10 || head.version == 11, bytes);
    REQUEST_CHECK(!head.method.empty(), bytes);
    REQUEST_CHECK(head.version == 10 || !head.host.empty(), bytes);
    // No byte that ends a line or a string may reach what the server writes back or compares.
    for (const std::string* text : {&head.path, &head.query, &head.host, &head.if_none_match}) {
        REQUEST_CHECK(text->find_first_of(std::string_view("\0\r\n", 3)) == std::string::npos,
                      bytes);
    }
    check_query(head.query, limits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavrilo_fuzz::load_library();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Limits limits;
    check_head(bytes, limits);
    // The same bytes as a head whatever they end with, as a query, and as header values.
    check_head(std::string(bytes) + "\r\n\r\n", limits);
    check_query(bytes, limits);
    Limits tight;
    tight.parameters = 3;
    tight.parameter_bytes = 8;
    tight.headers = 2;
    check_query(bytes, tight);
    check_head(bytes, tight);
    accepts_gzip(bytes);
    none_match(bytes, "\"abc\"");
    return 0;
}
