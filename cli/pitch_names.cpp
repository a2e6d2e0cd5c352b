#include "pitch_names.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "TavriloShared.h"
#include "host_text.h"
#include "note_names.h"
#include "text.h"

namespace Velmora::cli {

namespace {

constexpr int max_pitch = 999;

// The command reads "!" as a flat too, as the library's own names have it.
constexpr host_text::Note_grammar typed_names{.bang_flat = true};

// Rounds down where plain division rounds toward zero: -1 gives -(12 / 12) = -1, not 0.
int floor_div12(int value) {
    return value >= 0 ? value / 12 : -((-value + 11) / 12);
}

}  // namespace

int read_pitch(const std::string& text) {
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        const int number = host_text::whole_number(text, false).value_or(-1);
        return number <= max_pitch ? number : -1;
    }
    const std::optional<host_text::Note> note = host_text::read_note(text, 0, typed_names);
    if (!note) return -1;
    const std::string_view octave = std::string_view(text).substr(note->length);
    // One digit, or -1: octaves 0 to 9 and the one below.
    int number;
    if (octave.size() == 1 && octave[0] >= '0' && octave[0] <= '9') {
        number = octave[0] - '0';
    } else if (octave == "-1") {
        number = -1;
    } else {
        return -1;
    }
    // Octave -1 starts at pitch 0.
    const int pitch = 12 * (number + 1) + note->semitones();
    return pitch >= 0 && pitch <= max_pitch ? pitch : -1;
}

int read_note_class(const std::string& text) {
    const std::optional<host_text::Note> note = host_text::read_whole_note(text, typed_names);
    return note ? note->pitch_class() : -1;
}

std::u16string pitch_name(int pitch, const std::u16string& name) {
    if (pitch < 0 || name.empty()) return widen(std::to_string(pitch));
    int accidental = 0;
    for (char16_t ch : name) {
        if (ch == sharp_sign) ++accidental;
        if (ch == flat_sign) --accidental;
    }
    // Built in place: every note of every fingering written as JSON is named here.
    char digits[16];
    char* const end =
        std::to_chars(digits, digits + sizeof digits, floor_div12(pitch - accidental) - 1).ptr;
    std::u16string text;
    text.reserve(name.size() + static_cast<std::size_t>(end - digits));
    text.append(name).append(&digits[0], end);
    return text;
}

std::u16string pitch_name(int pitch) {
    return pitch_name(pitch, ChordFinder::GetPitchName(pitch, false).value_or(u""));
}

}  // namespace Velmora::cli
