/*
 * Turns a chord record into the plain per-string data a diagram is drawn from. view_of sizes the
 * string list, copies fret, root, pitch, finger and label from the notes, clips the barres and
 * then picks the rows the grid covers. Interval labels need a table built beforehand:
 * interval_names makes it from a root pitch class and the printed formula, and root_class_of finds
 * such a root from the notes alone. common_rows takes finished views and gives them one row count.
 */
#include "fingering.h"

#include <algorithm>

namespace Velmora::render {

namespace {

// Entries of the notation "[X 3R 2 0 1 0]": one per string of the instrument.
int count_entries(const std::u16string& notation) {
    // A run of characters other than spaces and brackets counts once, at its first character, so
    // "3R" is one entry and "[X 3R 2 0 1 0]" gives 6.
    int count = 0;
    bool in_entry = false;
    for (char16_t ch : notation) {
        const bool part = ch != u' ' && ch != u'[' && ch != u']';
        if (part && !in_entry) ++count;
        in_entry = part;
    }
    return count;
}

// The % operator keeps the sign of its left side, so 12 is added and the remainder taken again: -1
// gives 11, a valid table index.
int mod12(int value) {
    return ((value % 12) + 12) % 12;
}

constexpr char16_t flat_sign = u'\u266D';
constexpr char16_t sharp_sign = u'\u266F';

}  // namespace

// The ninth, eleventh and thirteenth return the same distance as the second, fourth and sixth,
// since the result is only used as a pitch class. An entry without digits arrives as degree 0 and
// gets -1.
int degree_distance(int degree) {
    switch (degree) {
        case 1:
            return 0;
        case 2:
        case 9:
            return 2;
        case 3:
            return 4;
        case 4:
        case 11:
            return 5;
        case 5:
            return 7;
        case 6:
        case 13:
            return 9;
        case 7:
            return 11;
        default:
            return -1;
    }
}

int finger_of(const GuitarChordNote& note) {
    return note.Finger();
}

std::vector<Barre> barres_of(const GuitarChord& chord, bool every) {
    std::vector<Barre> barres;
    // The main barre as the record names it, which a typed fingering the hand cannot play
    // has too; its finger is the index when the hand lays it.
    if (chord.HasBarre()) {
        const int first = std::max(0, chord.BarreStartString());
        barres.push_back({chord.BarreFret(), first, std::max(first, chord.BarreEndString()), 0});
    }
    for (const GuitarChordBarre& b : chord.Barres()) {
        const bool main = chord.HasBarre() && b.Fret() == chord.BarreFret() && b.Finger() == 1;
        if (main) {
            // front() is the main barre: it was pushed before this loop, and `main` is true only
            // when HasBarre() is. Sorting has to wait until after the loop for this to hold.
            barres.front().finger = 1;
        } else if (every) {
            barres.push_back({b.Fret(), std::max(0, b.FirstString()), b.LastString(), b.Finger()});
        }
    }
    // Stable, so at equal frets the main barre stays ahead of the others.
    std::stable_sort(barres.begin(), barres.end(),
                     [](const Barre& a, const Barre& b) { return a.fret < b.fret; });
    return barres;
}

std::u16string note_name_of(const GuitarChordNote& note) {
    if (!note.SpelledName().empty()) return note.SpelledName();
    return ChordFinder::GetPitchName(note.Pitch(), false).value_or(u"?");
}

Fingering_view view_of(const GuitarChord& chord, Labels labels,
                       const std::array<std::u16string, 12>& intervals, bool fingers) {
    Fingering_view view;
    view.notation = chord.TextNotation();
    view.base = std::max(0, chord.CapoFret());
    int strings = std::max(1, count_entries(view.notation));
    for (const GuitarChordNote& note : chord.Notes()) {
        strings = std::max(strings, note.GuitarString() + 1);
    }
    // The count now exceeds the string index of every note, even where the notation has fewer
    // entries, so the indexing below stays in range.
    view.strings.resize(static_cast<std::size_t>(strings));
    int lowest = -1;
    int highest = -1;
    for (const GuitarChordNote& note : chord.Notes()) {
        if (note.GuitarString() < 0) continue;
        String_state& state = view.strings[static_cast<std::size_t>(note.GuitarString())];
        state.fret = note.Fret();
        state.root = note.IsRoot();
        state.pitch = note.Pitch();
        state.finger = fingers && note.Fret() > view.base ? finger_of(note) : 0;
        if (labels == Labels::notes) state.label = note_name_of(note);
        if (labels == Labels::intervals) state.label = intervals[mod12(note.Pitch())];
        if (note.Fret() > view.base) {
            lowest = lowest < 0 ? note.Fret() : std::min(lowest, note.Fret());
            highest = std::max(highest, note.Fret());
        }
    }
    // A barre on the capo fret is the capo itself, and one beyond the strings is no barre.
    for (Barre barre : barres_of(chord, fingers)) {
        barre.last_string = std::min(barre.last_string, strings - 1);
        if (barre.fret > view.base && barre.first_string <= barre.last_string) {
            view.barres.push_back(barre);
        }
    }
    // A fingering that fits below the nut's first rows is drawn from the nut, as chord
    // charts do; one higher up starts at its lowest stopped fret.
    view.first_row = view.base + 1;
    // With no capo, frets 1 to 4 keep first_row 1 and need 4 rows; frets 3 to 5 exceed min_rows,
    // so the grid starts at 3 and needs 3.
    if (highest >= 0 && highest - view.base > min_rows) view.first_row = lowest;
    view.rows_needed = highest >= 0 ? highest - view.first_row + 1 : 0;
    return view;
}

int common_rows(const std::vector<Fingering_view>& views) {
    int rows = min_rows;
    for (const Fingering_view& view : views) rows = std::max(rows, view.rows_needed);
    return rows;
}

std::array<std::u16string, 12> interval_names(int root, const std::u16string& formula) {
    static const char16_t* const by_distance[12] = {u"1",       u"\u266D2", u"2",       u"\u266D3",
                                                    u"3",       u"4",       u"\u266D5", u"5",
                                                    u"\u266D6", u"6",       u"\u266D7", u"7"};
    std::array<std::u16string, 12> names;
    // Fills all twelve classes first; the formula's spellings then replace some of them, a later
    // entry winning over an earlier one on the same class.
    for (int d = 0; d < 12; ++d) names[static_cast<std::size_t>(mod12(root + d))] = by_distance[d];

    std::size_t start = 0;
    while (start < formula.size()) {
        std::size_t end = formula.find(u',', start);
        if (end == std::u16string::npos) end = formula.size();
        std::u16string entry;
        for (std::size_t i = start; i < end; ++i) {
            if (formula[i] != u' ' && formula[i] != u'(' && formula[i] != u')') {
                entry += formula[i];
            }
        }
        start = end + 1;
        int alteration = 0;
        std::size_t i = 0;
        for (; i < entry.size() && (entry[i] == flat_sign || entry[i] == sharp_sign); ++i) {
            alteration += entry[i] == flat_sign ? -1 : 1;
        }
        int degree = 0;
        // The bound on degree stops a long number from overflowing: "1000" stops at 100 with a
        // digit unread, and the entry is skipped below.
        for (; i < entry.size() && entry[i] >= u'0' && entry[i] <= u'9' && degree < 100; ++i) {
            degree = degree * 10 + (entry[i] - u'0');
        }
        const int natural = degree_distance(degree);
        // On root 9, "♭3" gives 9 + 4 - 1 = 12, so class 0 is named "♭3".
        if (i != entry.size() || natural < 0) continue;
        // The root keeps "1" even where another degree lands on its class.
        const int pitch_class = mod12(root + natural + alteration);
        if (pitch_class != mod12(root) || degree == 1) {
            names[static_cast<std::size_t>(pitch_class)] = entry;
        }
    }
    return names;
}

int root_class_of(const GuitarChord& chord) {
    const GuitarChordNote* bass = nullptr;
    const GuitarChordNote* root = nullptr;
    for (const GuitarChordNote& note : chord.Notes()) {
        if (!bass || note.Pitch() < bass->Pitch()) bass = &note;
        if (note.IsRoot() && (!root || note.Pitch() < root->Pitch())) root = &note;
    }
    if (root) return mod12(root->Pitch());
    return bass ? mod12(bass->Pitch()) : -1;
}

}  // namespace Velmora::render
