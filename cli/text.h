// Text at the edges of the command: output folded back to plain ASCII, its width in a
// terminal, and refused input quoted on one line. The library's wide text is UTF-16.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Velmora::cli {

inline constexpr char16_t flat_sign = u'\u266D';
inline constexpr char16_t sharp_sign = u'\u266F';

// The musical signs as "#" and "b"; any other character outside ASCII becomes "?".
std::u16string to_ascii(const std::u16string& text);

// Plain ASCII text widened unit by unit.
std::u16string widen(std::string_view ascii);

// Columns the text takes in a terminal, one per character (box drawing and the signs the
// command prints are all one column wide).
int display_width(const std::u16string& text);

// Control characters (line breaks, tabs) become spaces, so that a message stays one line.
std::u16string one_line(const std::u16string& text);

// Refused input as a message quotes it: control characters escaped (\n, \t, \r, \xHH) and
// the text cut after `limit` characters with an ellipsis, so that a huge line stays a short
// message.
std::u16string echoed(std::u16string_view text, std::size_t limit = 60);

// The same cut without the escapes, for JSON, whose writer escapes what it must.
std::u16string clipped(std::u16string_view text, std::size_t limit = 60);

// Leading and trailing spaces, tabs and line ends removed.
std::string trim(std::string_view text);

}  // namespace Velmora::cli
