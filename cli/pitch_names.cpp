#include "pitch_names.h"

#include "TavriloShared.h"
#include "host_text.h"
#include "text.h"

namespace Velmora::cli {

namespace {

constexpr int max_pitch = 999;

int floor_div12(int value) {
    return value >= 0 ? value / 12 : -((-value + 11) / 12);
}

}  // namespace

int read_pitch(const std::string& text) {
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        const int number = host_text::whole_number(text, false).value_or(-1);
        return number <= max_pitch ? number : -1;
    }
    const std::u16string name = name_from_typed(from_utf8(text));
    const std::u16string note = ChordFinder::GetRootNote(name);
    if (note.empty() || note.front() == u' ') return -1;
    const std::u16string octave = name.substr(note.size());
    // One digit, or -1: octaves 0 to 9 and the one below.
    int number;
    if (octave.size() == 1 && octave[0] >= u'0' && octave[0] <= u'9') {
        number = octave[0] - u'0';
    } else if (octave == u"-1") {
        number = -1;
    } else {
        return -1;
    }
    // The library's octave 1 is octave 0 here.
    const int pitch = ChordFinder::GetPitch(note + u"1") + 12 * number;
    return pitch >= 0 && pitch <= max_pitch ? pitch : -1;
}

std::u16string pitch_name(int pitch, const std::u16string& name) {
    if (pitch < 0 || name.empty()) return widen(std::to_string(pitch));
    int accidental = 0;
    for (char16_t ch : name) {
        if (ch == sharp_sign) ++accidental;
        if (ch == flat_sign) --accidental;
    }
    return name + widen(std::to_string(floor_div12(pitch - accidental) - 1));
}

std::u16string pitch_name(int pitch) {
    return pitch_name(pitch, ChordFinder::GetPitchName(pitch, false).value_or(u""));
}

}  // namespace Velmora::cli
