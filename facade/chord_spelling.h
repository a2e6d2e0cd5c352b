// Library-internal: the spelled names the finder's records carry.
#pragma once

#include <string>
#include <string_view>

namespace Velmora {

class Chord_shape_note;
class Guitar_chord_note;

// The name of a fingering's note in a chord whose root is written `root`: by the degree it
// plays, or, for a bass outside the chord, `bass` as written (by its interval when `bass` is
// empty).
std::u16string spell_chord_note(const Guitar_chord_note& note, std::u16string_view root,
                                std::u16string_view bass);

// The note that plays `degree` of a chord whose root is written `root`.
std::u16string spell_degree_note(const Chord_shape_note& degree, std::u16string_view root);

// The bass note after the last "/" of a chord text that names one ("F♯" of "D/F♯"), or "".
std::u16string written_bass(std::u16string_view chord_text);

}  // namespace Velmora
