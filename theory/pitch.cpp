/*
 * Converts between pitch numbers and note names, and scans the small pieces that chord texts are
 * made of. Naming splits a pitch into octave and class and looks the class up in a sharp or flat
 * table; reading starts from a letter's base value and shifts it by sign and octave. Both
 * get_pitch() and get_degree_modifier() ignore "#", "b" and "!", so text typed with those has to
 * pass through one of the rewriting functions first. Scanners given a position by reference move
 * it past what they took, while get_degree_modifier() returns the new one.
 */
#include "theory/pitch.h"

#include <cctype>
#include <climits>
#include <cstdint>

namespace Velmora {

namespace {

// A zero sign marks a natural note, for which add_pitch_name() writes the letter alone.
struct Pitch_name {
    char16_t letter;
    char16_t sign;
};

// Indexed by pitch class, as is the flat table, so both must keep the same order: class 1 is C♯
// here and D♭ there.
constexpr Pitch_name sharp_names[12] = {{u'C', 0},          {u'C', sharp_sign}, {u'D', 0},
                                        {u'D', sharp_sign}, {u'E', 0},          {u'F', 0},
                                        {u'F', sharp_sign}, {u'G', 0},          {u'G', sharp_sign},
                                        {u'A', 0},          {u'A', sharp_sign}, {u'B', 0}};

constexpr Pitch_name flat_names[12] = {{u'C', 0},         {u'D', flat_sign}, {u'D', 0},
                                       {u'E', flat_sign}, {u'E', 0},         {u'F', 0},
                                       {u'G', flat_sign}, {u'G', 0},         {u'A', flat_sign},
                                       {u'A', 0},         {u'B', flat_sign}, {u'B', 0}};

// Base values start at octave 1 so that a flat on C stays non-negative.
int letter_base(char16_t ch) {
    // Lower-case letters are refused like any other character, so "b" is never taken for the note
    // B.
    switch (ch) {
        case u'C':
            return 12;
        case u'D':
            return 14;
        case u'E':
            return 16;
        case u'F':
            return 17;
        case u'G':
            return 19;
        case u'A':
            return 21;
        case u'B':
            return 23;
        default:
            return -1;
    }
}

}  // namespace

void add_pitch_name(char16_t** res, char16_t note, char16_t modifier) {
    *(*res)++ = note;
    if (modifier != 0) *(*res)++ = modifier;
}

int get_pitch_name(char16_t* res, int pitch, bool use_sharp, bool use_octave_id) {
    char16_t* pos = res;
    const int octave = pitch / 12;
    if (pitch >= 0 && !(use_octave_id && octave > 9)) {
        // Pick the table first: g++ 12 with -fsanitize=undefined miscompiles an index into
        // a conditional array expression (the index is left unset in one arm).
        const Pitch_name* names = use_sharp ? sharp_names : flat_names;
        // Pitch 61 has octave 5 and class 1, giving "C♯5" or "D♭5". The guard above keeps negative
        // pitches out, whose remainder could be a negative index.
        const Pitch_name& name = names[pitch % 12];
        add_pitch_name(&pos, name.letter, name.sign);
        if (use_octave_id) *pos++ = static_cast<char16_t>(u'0' + octave);
    }
    *pos = 0;
    return static_cast<int>(pos - res);
}

std::u16string get_pitch_name(int pitch, bool use_sharp, bool use_octave_id) {
    char16_t buf[max_pitch_name_len + 1];
    const int len = get_pitch_name(buf, pitch, use_sharp, use_octave_id);
    return std::u16string(buf, static_cast<std::size_t>(len));
}

bool get_pitch(int& res, std::u16string_view descr, bool use_octave_id, int& pitch_descr_len,
               bool one_pitch_str) {
    std::size_t pos = 0;
    skip_whitespace(descr, pos);
    if (pos == descr.size()) return false;
    const int base = letter_base(descr[pos]);
    if (base < 0) return false;
    res = base;
    ++pos;
    if (pos < descr.size()) {
        if (descr[pos] == sharp_sign) {
            ++res;
            ++pos;
        } else if (descr[pos] == flat_sign) {
            --res;
            ++pos;
        }
    }
    if (!use_octave_id) {
        // Brings a sign that crosses the octave back into 0 to 11: "B♯" goes from 24 to 0, while
        // "C♭" is 11 already.
        res %= 12;
        pitch_descr_len = static_cast<int>(pos);
        return true;
    }
    // Octave 0 is not accepted, so the long names written for pitches 0 to 11 cannot be read back.
    if (pos == descr.size() || descr[pos] < u'1' || descr[pos] > u'9') return false;
    if (one_pitch_str && pos + 1 != descr.size()) return false;
    // The base already includes octave 1, so only the octaves above it are added: "E3" is 16 + 24
    // = 40. Results run from 11 for "C♭1" to 120 for "B♯9".
    res += (descr[pos] - u'1') * 12;
    // Leading spaces are part of the length, so a caller can add it directly to its own position.
    pitch_descr_len = static_cast<int>(pos + 1);
    return true;
}

bool is_flat_key_symbol(char16_t ch, bool gen_str) {
    return ch == u'!' || ch == flat_sign || (ch == u'b' && !gen_str);
}

bool is_sharp_key_symbol(char16_t ch) {
    return ch == u'#' || ch == sharp_sign;
}

namespace {
// Maps one character to one character, which lets the callers rewrite text in place without
// changing its length.
char16_t to_sign(char16_t ch, bool gen_str) {
    if (is_flat_key_symbol(ch, gen_str)) return flat_sign;
    if (is_sharp_key_symbol(ch)) return sharp_sign;
    return ch;
}
}  // namespace

void replace_mus_symbols_with_unicode(char16_t* str, bool gen_str) {
    for (; *str != 0; ++str) *str = to_sign(*str, gen_str);
}

void replace_mus_symbols_with_unicode(std::u16string& str, bool gen_str) {
    for (char16_t& ch : str) ch = to_sign(ch, gen_str);
}

void assign(std::u16string& var, std::string_view val, bool is_generic) {
    var.resize(val.size());
    for (std::size_t i = 0; i < val.size(); ++i) {
        // Without the cast, a byte such as 0xE9 would be sign-extended to 0xFFE9 where char is
        // signed.
        var[i] = to_sign(static_cast<unsigned char>(val[i]), is_generic);
    }
}

bool is_degree_modifier(char16_t modifier) {
    return modifier == sharp_sign || modifier == u'+' || modifier == flat_sign || modifier == u'-';
}

std::optional<std::size_t> get_degree_modifier(std::u16string_view text, std::size_t pos,
                                               int& degree, int& alteration) {
    if (pos >= text.size()) return std::nullopt;
    int alt;
    if (text[pos] == sharp_sign || text[pos] == u'+') {
        alt = 1;
    } else if (text[pos] == flat_sign || text[pos] == u'-') {
        alt = -1;
    } else {
        return std::nullopt;
    }
    ++pos;
    if (pos >= text.size() || !is_digit(text[pos])) return std::nullopt;
    int deg = get_digit(text[pos++]);
    // At most two digits are taken: "♭135" gives degree 13 and returns the position of the 5. The
    // degree's range is not checked here, so 0 and 99 pass too.
    if (pos < text.size() && is_digit(text[pos])) deg = deg * 10 + get_digit(text[pos++]);
    // The outputs are written only once everything has been read, so a failure leaves the caller's
    // values as they were.
    degree = deg;
    alteration = alt;
    return pos;
}

void skip_whitespace(std::u16string_view text, std::size_t& pos) {
    while (pos < text.size() && text[pos] == u' ') ++pos;
}

void skip_whitespace(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
}

void skip_whitespace(std::istream& in) {
    while (in) {
        const int ch = in.get();
        if (ch == std::char_traits<char>::eof()) break;
        if (!std::isspace(static_cast<unsigned char>(ch))) {
            // Puts the first other character back, so that the next read from the stream begins
            // with it.
            in.unget();
            break;
        }
    }
}

bool parse_pos_int(std::string_view text, std::size_t& pos, int& res) {
    if (pos >= text.size() || !is_digit(static_cast<unsigned char>(text[pos]))) return false;
    std::int64_t value = 0;
    while (pos < text.size() && is_digit(static_cast<unsigned char>(text[pos]))) {
        // The test comes before the multiplication, so the value stays near 21 thousand million at
        // most, well within 64 bits. Later digits are still skipped, which leaves `pos` after the
        // whole run even when the result saturates.
        if (value < INT_MAX) value = value * 10 + get_digit(text[pos]);
        ++pos;
    }
    res = value > INT_MAX ? INT_MAX : static_cast<int>(value);
    return true;
}

bool same_pitch_class(int p1, int p2) {
    // The difference of two ints may not fit an int, hence the wider type. A negative difference
    // works as well: -5 and 7 differ by -12, whose remainder is 0.
    return (static_cast<std::int64_t>(p1) - p2) % 12 == 0;
}

}  // namespace Velmora
