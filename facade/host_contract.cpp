/*
 * Converts text between UTF-16 and UTF-8 and builds exceptions that carry their message in both
 * forms. Neither direction fails on malformed input: whatever can't be decoded becomes U+FFFD, so
 * well-formed text survives a round trip and a lone surrogate doesn't. to_utf8 sizes a buffer and
 * lets write_utf8 fill it, while from_utf8 decodes on its own.
 */
#include "tavrilo/host_contract.h"

namespace Velmora {

Exception::Exception(const std::u16string& message)
    : std::runtime_error(to_utf8(message)), message_text(message) {}

// Checks no bounds and writes no terminator: the caller provides three bytes per unit of text and
// gets back the position after the last byte written.
char* write_utf8(std::u16string_view text, char* out) {
    char* o = out;
    auto put = [&](char32_t byte) { *o++ = static_cast<char>(byte); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp < 0x80) {
            put(cp);  // most text the library writes
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83C DFB8 gives 0x10000 + 0xF000 + 0x3B8 = U+1F3B8.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate
        }
        if (cp < 0x800) {
            put(0xC0 | (cp >> 6));
            put(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // For example, U+266F (♯) becomes E2 99 AF.
            put(0xE0 | (cp >> 12));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        } else {
            put(0xF0 | (cp >> 18));
            put(0x80 | ((cp >> 12) & 0x3F));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        }
    }
    return o;
}

std::string to_utf8(const std::u16string& text) {
    // Written into room for the longest form (three bytes per unit; a surrogate pair of two
    // units takes four), then cut to what was written.
    std::string out(3 * text.size(), '\0');
    out.resize(static_cast<std::size_t>(write_utf8(text, out.data()) - out.data()));
    return out;
}

std::u16string from_utf8(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    // Unsigned, so that bytes from 0x80 up don't turn negative where char is signed.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < n) {
        const unsigned char b = byte(i);
        int extra;
        char32_t cp;
        if (b < 0x80) {
            extra = 0;
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // Tested first, so the loop never reads past the end in a truncated sequence.
        bool ok = i + static_cast<std::size_t>(extra) < n;
        for (int k = 1; ok && k <= extra; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (byte(i + k) & 0x3F);
            }
        }
        // The smallest code point each length may encode; C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        static constexpr char32_t min_for[4] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < min_for[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += u'\uFFFD';
            // Skips only the lead byte, so decoding resumes at the very next one: a truncated E2
            // 82 yields two U+FFFD.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

}  // namespace Velmora
