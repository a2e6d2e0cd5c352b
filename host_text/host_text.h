// Text at the edges of the hosts (the command, songs, the server): whole numbers, UTF-8
// checks and quoting of refused input, written once so that every host reads and refuses
// text alike. Headers only: each host links it into its own library.
#pragma once

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Velmora::host_text {

// A whole decimal number that fits an int: digits with an optional "-", and "+" when
// `plus_sign`; nothing else, not even spaces.
inline std::optional<int> whole_number(std::string_view text, bool plus_sign = true) {
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (plus_sign && begin != end && *begin == '+') ++begin;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || begin == end) return std::nullopt;
    return value;
}

// Length of the well-formed UTF-8 sequence at `pos` (shortest form, no surrogates, at most
// U+10FFFF), or 0 when the bytes there are not one.
inline std::size_t utf8_length(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = byte(pos);
    if (first < 0x80) return 1;
    std::size_t length = 0;
    char32_t point = 0;
    char32_t least = 0;
    if ((first & 0xE0) == 0xC0) {
        length = 2, point = first & 0x1F, least = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, point = first & 0x0F, least = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, point = first & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(pos + k) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(pos + k) & 0x3F);
    }
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

inline bool is_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = utf8_length(text, pos);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

// `text` in single quotes as a message shows it: control characters escaped (\n, \t, \r,
// \xHH, C1 controls too), so that the message stays one line; a byte that is not UTF-8 as
// \xHH; cut after `limit` characters with an ellipsis.
inline std::string quoted(std::string_view text, std::size_t limit = std::string_view::npos) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const auto escape = [](unsigned value) {
        return std::string{'\\', 'x', hex[(value >> 4) & 0xF], hex[value & 0xF]};
    };
    std::string out = "'";
    std::size_t shown = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = utf8_length(text, pos);
        const auto first = static_cast<unsigned char>(text[pos]);
        std::string piece;
        std::size_t width = 0;
        if (length == 0) {
            piece = escape(first);
        } else if (first == '\n' || first == '\t' || first == '\r') {
            piece = std::string{'\\', first == '\n' ? 'n' : first == '\t' ? 't' : 'r'};
        } else if (first < 0x20 || first == 0x7F) {
            piece = escape(first);
        } else if (first == 0xC2 && static_cast<unsigned char>(text[pos + 1]) <= 0x9F) {
            piece = escape(static_cast<unsigned char>(text[pos + 1]));
        } else {
            piece = std::string(text.substr(pos, length));
            width = 1;
        }
        if (width == 0) width = piece.size();
        if (shown + width > limit) return out + "\u2026'";
        out += piece;
        shown += width;
        pos += length == 0 ? 1 : length;
    }
    return out + "'";
}

}  // namespace Velmora::host_text
