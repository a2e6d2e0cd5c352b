// The name and printed formula of the chord a finder has just searched: the catalogue entry
// the text selected, or, when its alterations moved the sound, the entry with the same
// degrees nearest to what sounds, with the moved degrees relabelled.
#pragma once

#include <string>

#include "TavriloShared.h"

namespace Velmora::cli {

struct Chord_description {
    std::u16string name;     // "minor seventh"; "major over E" for a chord over a bass
    std::u16string formula;  // "1, ♭3, 5, ♭7", with altered degrees shown as they sound
};

// `chord_text` is the chord the finder searched (with the library's signs).
Chord_description describe_chord(const ChordFinder& finder, const std::u16string& chord_text);

}  // namespace Velmora::cli
