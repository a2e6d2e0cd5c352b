// Chord diagrams in the terminal: strings left to right from the lowest, frets top to
// bottom, a muted or open mark above each string, root notes drawn differently, the barres
// across the strings they cover, the first fret's number beside the grid when the grid
// does not start at the nut or capo, the capo fret beside the top line, the finger of each
// stopped string, note names under the strings and the text notation.
//
//   ×        ○     ○
//   ╒══╤══╤══╤══╤══╕
//   │  │  │  │  ●  │
//   ├──┼──┼──┼──┼──┤
//   │  │  ●  │  │  │
//   ├──┼──┼──┼──┼──┤
//   │  ◆  │  │  │  │
//   ├──┼──┼──┼──┼──┤
//   │  │  │  │  │  │
//   └──┴──┴──┴──┴──┘
//      3  2     1
//      C  E  G  C  E
//   [X 3R 2 0 1 0]
#pragma once

#include <string>
#include <vector>

#include "TavriloShared.h"

namespace Velmora::cli {

// The diagrams of `chords`, as many side by side as fit in `width` columns (at least one),
// rows of diagrams separated by a blank line; every line ends with "\n". All diagrams of
// one call have the same height, so that their note names line up. With `headings`, one
// for each chord, each diagram is headed by its line of text. Without `fingers`, no finger
// numbers and only the main barre.
std::u16string render_diagrams(const std::vector<GuitarChord>& chords, bool ascii, int width,
                               const std::vector<std::u16string>& headings = {},
                               bool fingers = true);

}  // namespace Velmora::cli
