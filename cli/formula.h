// The name and printed formula of the chord a finder has just searched: the catalogue entry
// the text selected, or, when its alterations moved the sound, the entry with the same
// degrees nearest to what sounds, with the moved degrees relabelled.
#pragma once

#include <string>
#include <string_view>

#include "TavriloShared.h"

namespace Velmora::cli {

struct Chord_description {
    std::u16string name;     // "minor seventh"; "major over E" for a chord over a bass
    std::u16string formula;  // "1, ♭3, 5, ♭7", with altered degrees shown as they sound
};

// `chord_text` is the chord the finder searched (with the library's signs).
Chord_description describe_chord(const ChordFinder& finder, const std::u16string& chord_text);

// The bass note after the last "/" of `chord_text`, as the library names it; empty when
// there is none.
std::u16string bass_note(const std::u16string& chord_text);

// The chord as a heading writes it: `chord_text` (the strict text of what was `typed`) in
// the family of signs the reader used. A minor/major seventh typed with parentheses or Δ is
// headed so ("E♭m(maj7)", "E♭mΔ7"), and never run together as "E♭mmaj7"; a major seventh
// typed with Δ keeps it ("CΔ7", "CΔ9"); "Madd" loses its "M" ("F♯add9"). Everything else is the
// strict text.
std::u16string heading_text(std::u16string_view typed, const std::u16string& chord_text);

}  // namespace Velmora::cli
