// Pitch numbering and note-name notation, plus the small text scanners that the chord
// description, XML and fingering readers share. A pitch counts semitones: 12 x octave +
// pitch class, class 0 being C, so "C1" is 12 and "E3" is 40.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace Velmora {

inline constexpr char16_t flat_sign = u'\u266D';
inline constexpr char16_t sharp_sign = u'\u266F';

// Longest name is letter, sign and octave digit; buffers take the terminator too.
inline constexpr int max_pitch_name_len = 3;

// Writes the name of `pitch` into `res` (at least max_pitch_name_len + 1 characters) and
// zero-terminates it. Returns the number of characters written before the terminator: 0 for
// a negative pitch, and also for a pitch of 120 or more in the long form, whose octave would
// not fit in one digit.
int get_pitch_name(char16_t* res, int pitch, bool use_sharp, bool use_octave_id);

// Convenience form of the above.
std::u16string get_pitch_name(int pitch, bool use_sharp, bool use_octave_id);

// Writes `note` at *res and, when `modifier` is not zero, the modifier after it; advances *res.
void add_pitch_name(char16_t** res, char16_t note, char16_t modifier);

// Reads a note name at the head of `descr`: spaces, a letter A to G, an optional U+266F or
// U+266D and, with `use_octave_id`, an octave digit 1 to 9 (which must end the text when
// `one_pitch_str` is set). Without the octave the result is a pitch class. Returns false on
// any malformed name; `res` and `pitch_descr_len` then carry no meaning.
bool get_pitch(int& res, std::u16string_view descr, bool use_octave_id, int& pitch_descr_len,
               bool one_pitch_str);

// "!" and U+266D are flats; "b" is one only outside generic text (names and symbols).
bool is_flat_key_symbol(char16_t ch, bool gen_str);
bool is_sharp_key_symbol(char16_t ch);

// Rewrites the ASCII accidental forms to the musical signs, in place.
void replace_mus_symbols_with_unicode(char16_t* str, bool gen_str);
void replace_mus_symbols_with_unicode(std::u16string& str, bool gen_str);

// Widens `val` byte by byte into `var`, turning "#" and "!" (and "b" when not generic) into
// the signs. Bytes above 0x7F keep their value as Latin-1 characters.
void assign(std::u16string& var, std::string_view val, bool is_generic);

// U+266F, "+", U+266D or "-".
bool is_degree_modifier(char16_t modifier);

// Reads a sign and a one- or two-digit degree starting at `pos` of `text`. Returns the
// position just after the digits, or nothing when there is no sign or no digit after it.
std::optional<std::size_t> get_degree_modifier(std::u16string_view text, std::size_t pos,
                                               int& degree, int& alteration);

// Advance `pos` past U+0020 characters only.
void skip_whitespace(std::u16string_view text, std::size_t& pos);
void skip_whitespace(std::string_view text, std::size_t& pos);

// Drops isspace() characters from the stream; stops quietly at its end or on a failed stream.
void skip_whitespace(std::istream& in);

// Reads a run of decimal digits at `pos` into `res`. Returns false, changing nothing, when no
// digit stands there. A run whose value does not fit an int saturates at INT_MAX, so callers
// that bound the value see it as out of range instead of overflowing.
bool parse_pos_int(std::string_view text, std::size_t& pos, int& res);

inline bool is_digit(int ch) {
    return ch >= '0' && ch <= '9';
}
inline int get_digit(int ch) {
    return ch - '0';
}

// The pitches differ by a whole number of octaves.
bool same_pitch_class(int p1, int p2);

// Pitch class 0..11 of any pitch, negative ones included.
inline int pitch_class(int pitch) {
    return ((pitch % 12) + 12) % 12;
}

}  // namespace Velmora
