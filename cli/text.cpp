/*
 * Walks UTF-16 text unit by unit to make it fit for a terminal or a one-line message. The
 * functions share no state and return new strings, leaving their input as it was. Surrogate pairs
 * count as one character in the folding, the width and the cut. Both quoting functions go through
 * one cutting loop and differ only in whether control characters are escaped.
 */
#include "text.h"

namespace Velmora::cli {

std::u16string to_ascii(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        if (ch == sharp_sign)
            out.push_back(u'#');
        else if (ch == flat_sign)
            out.push_back(u'b');
        else if (ch < 0x80)
            out.push_back(ch);
        else if (ch >= 0xDC00 && ch <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 &&
                 text[i - 1] <= 0xDBFF) {
            continue;  // second half of a pair already shown as one "?"
        } else
            out.push_back(u'?');
    }
    return out;
}

std::u16string widen(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

int display_width(const std::u16string& text) {
    int width = 0;
    for (char16_t ch : text) {
        // The low half of a pair adds nothing, so a pair is one column, matching the single "?"
        // that to_ascii writes for it.
        if (ch < 0xDC00 || ch > 0xDFFF) ++width;
    }
    return width;
}

std::u16string one_line(const std::u16string& text) {
    std::u16string out = text;
    for (char16_t& ch : out) {
        if (ch < 0x20 || ch == 0x7F) ch = u' ';
    }
    return out;
}

namespace {

bool is_control(char16_t ch) {
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
}

std::u16string escape_of(char16_t ch) {
    switch (ch) {
        case u'\n':
            return u"\\n";
        case u'\t':
            return u"\\t";
        case u'\r':
            return u"\\r";
        default: {
            static constexpr char16_t hex[] = u"0123456789ABCDEF";
            // Two hex digits are enough because is_control lets through nothing above 0x9F; 0x1B
            // becomes \x1B.
            return {u'\\', u'x', hex[(ch >> 4) & 0xF], hex[ch & 0xF]};
        }
    }
}

std::u16string cut(std::u16string_view text, std::size_t limit, bool escape) {
    std::u16string out;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size();) {
        // A surrogate pair is one character and is never split.
        const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        const std::size_t units = pair ? 2 : 1;
        const bool escaped = escape && is_control(text[i]);
        const std::u16string piece =
            escaped ? escape_of(text[i]) : std::u16string(text.substr(i, units));
        // An escape counts at its written length, so a line break uses two of the limit and \x1B
        // four.
        const std::size_t width = escaped ? piece.size() : 1;
        // Tested before appending, so an escape is never cut in half: with a limit of 60 and 58
        // shown, \x1B is dropped whole. Text of exactly `limit` returns without the ellipsis,
        // which otherwise comes on top of the limit.
        if (shown + width > limit) return out + u"\u2026";
        out += piece;
        shown += width;
        i += units;
    }
    return out;
}

}  // namespace

std::u16string echoed(std::u16string_view text, std::size_t limit) {
    return cut(text, limit, true);
}

std::u16string clipped(std::u16string_view text, std::size_t limit) {
    return cut(text, limit, false);
}

std::string trim(std::string_view text) {
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    // Text that is all blanks leaves begin equal to end and gives an empty string.
    return std::string(text.substr(begin, end - begin));
}

}  // namespace Velmora::cli
