// Chord diagrams as SVG: one diagram as a document of its own, or a sheet of many in a grid
// under a heading. The output is standalone SVG 1.1 in UTF-8: a viewBox so that it scales, a
// <title> (and a <desc> spelling out each string) for screen readers, presentation
// attributes rather than a style sheet so that diagrams pasted into one page cannot restyle
// each other, generic font families, and no reference to anything outside the document.
//
// Each diagram is a <g class="diagram"> holding, with these classes (tokens "sN" name the
// string N, string 0 the lowest; "fN" a fret; "fingerN" a finger, 0 when not known;
// "fromA" and "toB" the lowest and highest string a barre covers):
//   text.name, text.formula      the chord above the grid
//   line.string sN, line.fret    the grid; rect.nut at the nut, or text.first-fret beside
//                                the first row ("5fr") when the grid starts higher
//   rect.capo, text.capo         the capo across every string, when the grid starts there
//   g.mark muted|open [root] sN  above each string that is not fretted
//   rect.barre fN fromA toB fingerN  one rounded bar across strings A to B
//   g.note [root] sN fN fingerN  one per fretted note: a circle, a square for a root, with
//                                its finger number (a note under a barre shows the bar's)
//   text.label sN                under each sounding string: its note or interval
// Left-handed diagrams are mirrored: string 0 on the right.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "TavriloShared.h"
#include "fingering.h"

namespace Velmora::render {

struct Diagram_options {
    Labels labels = Labels::notes;
    bool left_handed = false;
    bool fingers = true;  // finger numbers in the dots and on the barres
};

// One diagram: a fingering and what to print with it.
struct Chart {
    GuitarChord chord;
    std::u16string name;                       // drawn above the grid: "Am7"
    std::u16string description;                // for the title: "minor seventh"
    std::u16string formula;                    // drawn under the name: "1, ♭3, (5), ♭7"
    std::array<std::u16string, 12> intervals;  // by pitch class, for Labels::intervals
};

// A standalone SVG document of one diagram.
std::string svg_diagram(const Chart& chart, const Diagram_options& options);

// A standalone SVG document of `charts` in a grid under `heading` and `subheading`, all
// diagrams of one size. The width is that of a printed page and the grid is laid out in
// blocks one page high, so that printed at full width every block fills one page and no
// diagram is cut; the last block is only as tall as what it holds.
std::string svg_sheet(const std::u16string& heading, const std::u16string& subheading,
                      const std::vector<Chart>& charts, const Diagram_options& options);

}  // namespace Velmora::render
