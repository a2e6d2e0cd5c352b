// Chord diagrams in the terminal: strings left to right from the lowest (from the right for
// left-handed players), frets top to bottom, a muted or open mark above each string, root
// notes drawn differently, each barre across the strings it covers, the first fret's number
// beside the grid when the grid does not start at the nut or capo, the capo fret beside the
// top line, the finger of each stopped string, note names or intervals under the strings
// and the text notation.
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

#include <functional>
#include <string>
#include <vector>

#include "svg.h"

namespace Velmora::render {

struct Text_options : Diagram_options {
    bool ascii = false;  // plain ASCII glyphs
    // With ascii: folds the labels and notations to ASCII, as the host spells its output.
    std::function<std::u16string(const std::u16string&)> to_ascii;
    int width = 80;       // columns to fill
    bool headed = false;  // each diagram under a line with its chart's name
};

// The diagrams of `charts`, as many side by side as fit in the width (at least one), rows
// of diagrams separated by a blank line; every line ends with "\n". All diagrams of one
// call have the same height, so that their labels line up.
std::u16string text_diagrams(const std::vector<Chart>& charts, const Text_options& options);

}  // namespace Velmora::render
