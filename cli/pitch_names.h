// Pitch names as musicians write them: scientific pitch notation, where middle C is C4 and
// a guitar's low E is E2. The library's own names run one octave higher (its pitch 40 is
// "E3"); its pitch numbers are the same.
#pragma once

#include <string>

namespace Velmora::cli {

// A pitch typed as a name with octave ("E2", "F#3", "Bb1", "E!2", "C-1") or as a pitch
// number ("40"); -1 when it is neither.
int read_pitch(const std::string& text);

// The pitch class of a note name typed without octave ("E", "F#", "Bb", "E!"), or -1.
int read_note_class(const std::string& text);

// `name` (a note name without octave, such as the spelled "B♭" or "C♭") with the octave of
// `pitch`, counted by the letter as the notation does: pitch 59 spelled C♭ is "C♭4". The
// pitch's number when it is negative.
std::u16string pitch_name(int pitch, const std::u16string& name);

// The pitch named with sharps: "E4", "C♯3".
std::u16string pitch_name(int pitch);

}  // namespace Velmora::cli
