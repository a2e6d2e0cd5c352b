/*
 * Turns the raw bytes of one request head into a Head, and its query string into decoded pairs,
 * stopping at the first rule broken. A head passes a size check, then a line-by-line scan of the
 * raw bytes, then Beast's parser, and last a walk over the parsed fields that counts those which
 * may not repeat. A failure travels back as a Refusal inside the result rather than as an
 * exception, so callers test it before using the other fields. The query stays encoded in the head
 * and is read by a separate call. The functions share no state, and their limits come from the
 * caller.
 */
#include "request.h"

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>

#include <optional>

#include "host_text.h"

namespace Velmora::web {

namespace {

namespace http = boost::beast::http;
using host_text::is_utf8;

constexpr Refusal bad_request{400, "bad request"};

// Changes ASCII letters only, whatever the locale; bytes above 127 pass through as they are.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Strips spaces and tabs only. The result is a view into the caller's bytes, so it lives no longer
// than they do.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The checks the parser leaves out: it accepts obs-fold (joining the lines), so a field a
// proxy in front reads as two may read here as one.
Refusal check_lines(std::string_view bytes, const Limits& limits) {
    std::size_t fields = 0;
    std::size_t at = 0;
    bool first = true;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find('\n', at);
        // The test for end == at comes before bytes[end - 1], which would otherwise read the
        // previous line's LF, or before the start of the input.
        if (end == std::string_view::npos || end == at || bytes[end - 1] != '\r') {
            return {400, "malformed header"};
        }
        const std::string_view line = bytes.substr(at, end - 1 - at);
        at = end + 1;
        // The CR that ends the line is already cut off, so one found here is bare. The length 3 is
        // given because the literal starts with a NUL, which would otherwise end it at once.
        if (line.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) {
            return {400, "malformed header"};
        }
        // The request line has no colon to look for; its grammar is left to the parser.
        if (first) {
            first = false;
            continue;
        }
        // The empty line must be the last thing in the bytes; anything after it is refused.
        if (line.empty()) return at == bytes.size() ? Refusal{} : Refusal{400, "malformed header"};
        if (line.front() == ' ' || line.front() == '\t') return {400, "folded header line"};
        if (line.find(':') == std::string_view::npos) return {400, "malformed header"};
        // Counts before comparing: with a limit of 64, the 64th field passes and the 65th is
        // refused.
        if (++fields > limits.headers) return {431, "request headers too large"};
    }
    // Reached when the bytes run out before an empty line, empty input included.
    return {400, "malformed header"};
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A '%' without two hex digits after it stays as it is, as browsers leave it.
std::string decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
                   hex_digit(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Checks length and characters only, not the structure of a name or address. Brackets and colons
// are let in for IPv6 literals and ports.
bool host_text(std::string_view host) {
    if (host.empty() || host.size() > 300) return false;
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') ||
                        std::string_view("-._~!$&'()*+,;=:%[]").find(c) != std::string_view::npos;
        if (!ok) return false;
    }
    return true;
}

}  // namespace

Head read_head(std::string_view bytes, const Limits& limits) {
    Head head;
    if (bytes.size() > limits.header_bytes + limits.target) {
        head.refusal = {431, "request headers too large"};
        return head;
    }
    if ((head.refusal = check_lines(bytes, limits))) return head;

    http::request_parser<http::empty_body> parser;
    // The size is already bounded above, so the parser's own limit is set just beyond the input
    // and does not decide.
    parser.header_limit(static_cast<std::uint32_t>(bytes.size() + 1));
    // Stops the parser at the end of the head instead of going on to a body.
    parser.eager(false);
    boost::system::error_code error;
    parser.put(boost::asio::buffer(bytes.data(), bytes.size()), error);
    if (error || !parser.is_header_done()) {
        head.refusal = bad_request;
        return head;
    }
    // The target and field views below point into the parser, which dies on return, so whatever
    // Head keeps is copied into strings.
    const auto& message = parser.get();
    head.version = static_cast<int>(message.version());
    if (head.version != 10 && head.version != 11) {
        head.refusal = {505, "HTTP version not supported"};
        return head;
    }
    const std::string_view target(message.target().data(), message.target().size());
    if (target.size() > limits.target) {
        head.refusal = {414, "request target too long"};
        return head;
    }
    if (target.empty() || target.front() != '/') {
        head.refusal = {400, "request target must be a path"};
        return head;
    }
    const std::size_t question = target.find('?');
    head.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) head.query = std::string(target.substr(question + 1));
    head.method = std::string(message.method_string());

    int hosts = 0;
    int lengths = 0;
    int codings = 0;
    std::size_t header_bytes = 0;
    std::string accept_encoding;
    for (const auto& field : message) {
        const std::string_view name(field.name_string().data(), field.name_string().size());
        const std::string_view value(field.value().data(), field.value().size());
        // The 4 stands for the colon, the space and the CRLF: "Host: a" counts 4 + 1 + 4 = 9. The
        // first size check covers target and fields together; this sum holds the fields to their
        // own share.
        header_bytes += name.size() + value.size() + 4;
        if (same_text(name, "host")) {
            ++hosts;
            head.host = std::string(trimmed(value));
        } else if (same_text(name, "content-length")) {
            ++lengths;
        } else if (same_text(name, "transfer-encoding")) {
            ++codings;
            if (!same_text(trimmed(value), "chunked")) {
                head.refusal = {400, "unsupported transfer coding"};
                return head;
            }
        } else if (same_text(name, "accept-encoding")) {
            // Repeated fields join into one list: "br" then "gzip" becomes "br,gzip,". The last
            // comma adds no item when accepts_gzip splits it.
            accept_encoding += std::string(value) + ",";
        } else if (same_text(name, "if-none-match")) {
            if (!head.if_none_match.empty()) head.if_none_match += ',';
            head.if_none_match += value;
        }
    }
    if (header_bytes > limits.header_bytes) {
        head.refusal = {431, "request headers too large"};
        return head;
    }
    // One framing per request, or a proxy and this server may read different requests.
    if (lengths > 1 || codings > 1 || (lengths > 0 && codings > 0)) {
        head.refusal = {400, "conflicting message framing"};
        return head;
    }
    // HTTP/1.0 may leave Host out, and head.host then stays empty. A Host that is present but
    // empty fails host_text.
    if (hosts > 1 || (hosts == 0 && head.version == 11) || (hosts == 1 && !host_text(head.host))) {
        head.refusal = {400, "one valid Host header needed"};
        return head;
    }
    head.has_body = parser.chunked() || parser.content_length().value_or(0) > 0;
    head.keep_alive = parser.keep_alive();
    head.accepts_gzip = accepts_gzip(accept_encoding);
    return head;
}

Query_reading read_query(std::string_view text, const Limits& limits) {
    Query_reading reading;
    std::size_t at = 0;
    // Runs once even for empty text, whose one empty piece is skipped. The last piece sets `at` to
    // size + 1, which ends the loop.
    while (at <= text.size()) {
        std::size_t end = text.find('&', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(at, end - at);
        at = end + 1;
        if (piece.empty()) continue;
        // Tested before a pair is added, so the limit itself is allowed; empty pieces do not
        // count.
        if (reading.query.size() == limits.parameters) {
            reading.refusal = {400, "too many parameters"};
            return reading;
        }
        const std::size_t equals = piece.find('=');
        // Split first, decoded after, so an escaped "%26" or "%3D" stays part of the text:
        // "a=1%262&b=x=y" gives a = "1&2" and b = "x=y". Without '=', the whole piece is the name
        // and the value is empty.
        std::string name = decoded(piece.substr(0, equals));
        std::string value =
            equals == std::string_view::npos ? std::string() : decoded(piece.substr(equals + 1));
        if (name.size() > limits.parameter_bytes || value.size() > limits.parameter_bytes) {
            reading.refusal = {400, "parameter too long"};
            return reading;
        }
        // Must follow decoding, since escapes such as "%FF" can produce bytes that are not UTF-8.
        if (!is_utf8(name) || !is_utf8(value)) {
            reading.refusal = {400, "parameters must be UTF-8 text"};
            return reading;
        }
        reading.query.emplace_back(std::move(name), std::move(value));
    }
    return reading;
}

// A coding named outright outranks "*", in either order: "gzip;q=0, *" is false, and "*;q=0, gzip"
// is true. An empty list gives false.
bool accepts_gzip(std::string_view accept_encoding) {
    bool gzip = false;
    std::optional<bool> any;
    std::size_t at = 0;
    while (at < accept_encoding.size()) {
        std::size_t end = accept_encoding.find(',', at);
        if (end == std::string_view::npos) end = accept_encoding.size();
        std::string_view item = accept_encoding.substr(at, end - at);
        at = end + 1;
        const std::size_t semicolon = item.find(';');
        const std::string_view coding = trimmed(item.substr(0, semicolon));
        bool allowed = true;
        if (semicolon != std::string_view::npos) {
            std::string_view parameter = trimmed(item.substr(semicolon + 1));
            if (parameter.size() >= 2 && lower(parameter[0]) == 'q' && parameter[1] == '=') {
                parameter = trimmed(parameter.substr(2));
                // "0", "0.", "0.0", "0.000": refused; anything else above zero.
                allowed = parameter.find_first_not_of("0.") != std::string_view::npos;
            }
        }
        if (same_text(coding, "gzip") || same_text(coding, "x-gzip")) {
            // A refusal of either gzip name is final, even if the other was accepted earlier.
            if (!allowed) return false;
            gzip = true;
        } else if (coding == "*") {
            any = allowed;
        }
    }
    return gzip || any.value_or(false);
}

bool none_match(std::string_view if_none_match, std::string_view tag) {
    // Weak comparison ignores the W/ mark, so it comes off both this tag and each listed item.
    if (tag.starts_with("W/")) tag.remove_prefix(2);
    std::size_t at = 0;
    while (at < if_none_match.size()) {
        std::size_t end = if_none_match.find(',', at);
        if (end == std::string_view::npos) end = if_none_match.size();
        std::string_view item = trimmed(if_none_match.substr(at, end - at));
        at = end + 1;
        if (item == "*") return true;
        if (item.starts_with("W/")) item.remove_prefix(2);
        if (item == tag) return true;
    }
    return false;
}

}  // namespace Velmora::web
