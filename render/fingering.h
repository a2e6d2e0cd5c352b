// What a chord diagram shows of one fingering, string by string, whatever draws it: the
// fret, root flag, pitch and finger of each string, the barres, and which frets the grid
// covers. Reads the facade's records only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "TavriloShared.h"

namespace Velmora::render {

// What goes under the strings.
enum class Labels { notes, intervals, none };

// A finger laid across several strings at one fret.
struct Barre {
    int fret = 0;
    int first_string = 0;  // the lowest string it covers
    int last_string = 0;   // the highest
    int finger = 0;        // 1 index .. 4 little, 0 unknown
};

// The finger on a note: 1 index .. 4 little, 0 for none (open) or not known.
int finger_of(const GuitarChordNote& note);

// The barres of a fingering, lowest fret first: the main barre, and with `every` each other
// finger laid across strings.
std::vector<Barre> barres_of(const GuitarChord& chord, bool every = true);

// The name of a note as the chord spells it ("F♯", "B♭"), as a label.
std::u16string note_name_of(const GuitarChordNote& note);

// One string of a fingering.
struct String_state {
    int fret = -1;  // -1 silent
    bool root = false;
    int pitch = -1;
    int finger = 0;
    std::u16string label;  // under the string; empty for a silent string or no labels
};

// How a diagram draws one fingering.
struct Fingering_view {
    std::vector<String_state> strings;  // string 0, the lowest, first
    std::vector<Barre> barres;
    int base = 0;       // the capo fret (0 = the nut): notes at or below it sound open
    int first_row = 1;  // fret of the grid's first row
    int rows_needed = 0;
    std::u16string notation;

    int count() const { return static_cast<int>(strings.size()); }
    // The grid starts at the nut, or at the capo.
    bool at_nut() const { return first_row == base + 1; }
};

// The fewest fret rows a diagram has, so that a shape near the nut reads as one.
inline constexpr int min_rows = 4;

// `intervals` names each pitch class for Labels::intervals ("1", "♭3"); unused otherwise.
// Without `fingers` the view has no finger numbers and only the main barre.
Fingering_view view_of(const GuitarChord& chord, Labels labels,
                       const std::array<std::u16string, 12>& intervals, bool fingers);

// Rows that fit every one of `views`, so that diagrams side by side line up.
int common_rows(const std::vector<Fingering_view>& views);

// Semitones above the root of a degree as formulas write it (1 to 13), unaltered; -1 for a
// number that is no degree.
int degree_distance(int degree);

// Interval names by pitch class for a chord on `root` (0..11): each degree of the printed
// formula as it is written there ("1, ♭3, (5), ♭7" names the minor third "♭3" and the fifth
// "5"), every other pitch class by its distance above the root ("♭2", "4").
std::array<std::u16string, 12> interval_names(int root, const std::u16string& formula);

// The root of a fingering without a chord (a typed one): its lowest root-marked note, else
// its bass; -1 without notes.
int root_class_of(const GuitarChord& chord);

}  // namespace Velmora::render
