/*
 * Draws guitar fingerings as text chord diagrams and sets them side by side in rows that fit a
 * given width. Each chord is first reduced to per-string facts, such as frets, roots, names and
 * fingers, together with the fret at which its grid starts. The diagrams are then drawn with one
 * shared number of fret rows, because the last step joins them line by line and needs equal
 * heights. Within a diagram, string s sits at column 3 * s on each line of the grid, which keeps
 * marks, notes, fingers and names aligned.
 */
#include "diagram.h"

#include <algorithm>

#include "text.h"

namespace Velmora::cli {

namespace {

// Each mark is a single char16_t, so a glyph must fit in one UTF-16 unit. Both tables below are
// filled by position, so a change in the order of these fields has to be made in them too.
struct Glyphs {
    char16_t muted, open, open_root, note, root, string, barre;
    // Left corner, crossing, right corner and fill of the nut, the top of a grid away from
    // the nut, the lines between frets, and the bottom.
    char16_t nut[4], top[4], middle[4], bottom[4];
};

constexpr Glyphs unicode_glyphs = {u'×',
                                   u'○',
                                   u'◇',
                                   u'●',
                                   u'◆',
                                   u'│',
                                   u'━',
                                   {u'╒', u'╤', u'╕', u'═'},
                                   {u'┌', u'┬', u'┐', u'─'},
                                   {u'├', u'┼', u'┤', u'─'},
                                   {u'└', u'┴', u'┘', u'─'}};

// An open root and a stopped root share the letter R here; its place above or inside the grid
// tells them apart.
constexpr Glyphs ascii_glyphs = {u'x',
                                 u'o',
                                 u'R',
                                 u'*',
                                 u'R',
                                 u'|',
                                 u'=',
                                 {u'+', u'+', u'+', u'='},
                                 {u'+', u'+', u'+', u'-'},
                                 {u'+', u'+', u'+', u'-'},
                                 {u'+', u'+', u'+', u'-'}};

// Strings are three columns apart: wide enough for a two-character note name under each.
constexpr int string_pitch = 3;
// Serves both as the least height of a grid and as the reach from the nut or capo beyond which a
// grid may start higher up.
constexpr int min_rows = 4;

// What a diagram shows of one fingering, string by string.
struct Layout {
    int strings = 0;
    std::vector<int> frets;  // -1 for a silent string
    std::vector<bool> roots;
    std::vector<std::u16string> names;
    int base = 0;              // the capo fret (0 = the nut): notes at or below it sound open
    int first_row = 1;         // fret of the grid's first row
    int rows_needed = 0;       // rows down to the highest stopped note
    std::vector<int> fingers;  // 0 for none
    std::u16string notation;
};

// A finger across strings `from` to `to` at `fret`.
struct Barre_span {
    // Both ends are inclusive string indexes.
    int fret, from, to;
};

// Entries of the notation "[X 3R 2 0 1 0]": one per string of the instrument.
int count_entries(const std::u16string& notation) {
    // Counts the changes from separator to entry, so a two-character entry such as 3R counts once
    // and the example above gives 6. An empty notation gives 0, which make_layout raises to 1.
    int count = 0;
    bool in_entry = false;
    for (char16_t ch : notation) {
        const bool part = ch != u' ' && ch != u'[' && ch != u']';
        if (part && !in_entry) ++count;
        in_entry = part;
    }
    return count;
}

Layout make_layout(const GuitarChord& chord) {
    Layout layout;
    layout.notation = chord.TextNotation();
    layout.base = std::max(0, chord.CapoFret());
    // The notation also has entries for silent strings, while the notes can name a string beyond
    // it. Taking the larger keeps each index used below inside the vectors.
    layout.strings = std::max(1, count_entries(layout.notation));
    for (const GuitarChordNote& note : chord.Notes()) {
        layout.strings = std::max(layout.strings, note.GuitarString() + 1);
    }
    layout.frets.assign(static_cast<std::size_t>(layout.strings), -1);
    layout.roots.assign(static_cast<std::size_t>(layout.strings), false);
    layout.names.assign(static_cast<std::size_t>(layout.strings), u"");
    layout.fingers.assign(static_cast<std::size_t>(layout.strings), 0);
    int lowest = -1;
    int highest = -1;
    for (const GuitarChordNote& note : chord.Notes()) {
        if (note.GuitarString() < 0) continue;
        const auto s = static_cast<std::size_t>(note.GuitarString());
        layout.frets[s] = note.Fret();
        layout.roots[s] = note.IsRoot();
        // The chord's own spelling comes first, then the library's name for the pitch, and a
        // question mark if there is neither.
        layout.names[s] = note.SpelledName().empty()
                              ? ChordFinder::GetPitchName(note.Pitch(), false).value_or(u"?")
                              : note.SpelledName();
        layout.fingers[s] = note.Finger();
        // Open notes are left out, as they need no row in the grid; -1 remains when nothing is
        // stopped.
        if (note.Fret() > layout.base) {
            lowest = lowest < 0 ? note.Fret() : std::min(lowest, note.Fret());
            highest = std::max(highest, note.Fret());
        }
    }
    // A fingering that fits below the nut's first rows is drawn from the nut, as chord
    // charts do; one higher up starts at its lowest stopped fret.
    layout.first_row = layout.base + 1;
    // Without a capo, a highest fret of 4 keeps the grid at fret 1. Frets 3 to 5 start it at 3 and
    // need 3 rows, while frets 1 and 5 still start it at 1 and need 5.
    if (highest >= 0 && highest - layout.base > min_rows) layout.first_row = lowest;
    layout.rows_needed = highest >= 0 ? highest - layout.first_row + 1 : 0;
    return layout;
}

// Six strings give 5 * 3 + 1 = 16 columns. The fill goes only between strings, so a line ends at
// its right corner.
std::u16string grid_line(const Glyphs& g, const char16_t (&parts)[4], int strings) {
    std::u16string line;
    for (int s = 0; s < strings; ++s) {
        line += s == 0 ? parts[0] : (s == strings - 1 ? parts[2] : parts[1]);
        if (s < strings - 1) line.append(string_pitch - 1, parts[3]);
    }
    // A single string has no left or right side, so a plain string glyph replaces the corner.
    if (strings == 1) line = std::u16string(1, g.string);
    return line;
}

std::vector<std::u16string> draw(const GuitarChord& chord, const Layout& layout, int rows,
                                 const Glyphs& g, bool ascii, bool fingers) {
    const int n = layout.strings;
    std::vector<std::u16string> lines;

    std::u16string marks;
    for (int s = 0; s < n; ++s) {
        const int fret = layout.frets[static_cast<std::size_t>(s)];
        const bool root = layout.roots[static_cast<std::size_t>(s)];
        char16_t mark = u' ';
        if (fret < 0) {
            mark = g.muted;
        } else if (fret <= layout.base) {
            // With a capo at 2, a note at fret 2 counts as open. Stopped notes leave a blank here
            // and are drawn in the grid.
            mark = root ? g.open_root : g.open;
        }
        marks += mark;
        if (s < n - 1) marks.append(string_pitch - 1, u' ');
    }
    lines.push_back(marks);

    // Also true when a tall fingering has its lowest stopped note right above the nut or capo; the
    // fret number beside the first row is then left out.
    const bool at_nut = layout.first_row == layout.base + 1;
    std::u16string top = grid_line(g, at_nut ? g.nut : g.top, n);
    // Open marks then mean the capo fret, so the capo is named where it sits.
    if (layout.base > 0) top += u" capo " + widen(std::to_string(layout.base));
    lines.push_back(top);

    std::vector<Barre_span> barres;
    if (chord.HasBarre() && chord.BarreFret() > layout.base) {
        // The end is raised to at least the start and limited to the last string, so an end below
        // the start gives a bar on one string.
        const int from = std::max(0, chord.BarreStartString());
        barres.push_back(
            {chord.BarreFret(), from, std::min(n - 1, std::max(chord.BarreEndString(), from))});
    }
    // With the fingers come the barres the main barre fields do not show: a second finger
    // across strings, or the index across the top strings of a fingering without a barre.
    for (const GuitarChordBarre& b : chord.Barres()) {
        // The main barre is already in the list, and is recognised here by its fret and finger 1.
        const bool main = chord.HasBarre() && b.Fret() == chord.BarreFret() && b.Finger() == 1;
        if (fingers && !main && b.Fret() > layout.base) {
            barres.push_back(
                {b.Fret(), std::max(0, b.FirstString()), std::min(n - 1, b.LastString())});
        }
    }
    for (int r = 0; r < rows; ++r) {
        const int fret = layout.first_row + r;
        const auto covered = [&](int s) {
            return std::any_of(barres.begin(), barres.end(), [&](const Barre_span& b) {
                return b.fret == fret && s >= b.from && s <= b.to;
            });
        };
        std::u16string line;
        for (int s = 0; s < n; ++s) {
            char16_t ch = g.string;
            // A note hides the bar on its own string, so the bar shows only on strings the finger
            // crosses without a note at that fret.
            if (layout.frets[static_cast<std::size_t>(s)] == fret) {
                ch = layout.roots[static_cast<std::size_t>(s)] ? g.root : g.note;
            } else if (covered(s)) {
                ch = g.barre;
            }
            line += ch;
            if (s < n - 1) {
                // The gap is filled only when the strings on both sides are covered, so the bar
                // stops at its last string.
                line.append(string_pitch - 1, covered(s) && covered(s + 1) ? g.barre : u' ');
            }
        }
        if (r == 0 && !at_nut) line += u" " + widen(std::to_string(fret));
        lines.push_back(line);
        lines.push_back(grid_line(g, r == rows - 1 ? g.bottom : g.middle, n));
    }

    if (fingers) {
        std::u16string row(static_cast<std::size_t>((n - 1) * string_pitch + 1), u' ');
        for (int s = 0; s < n; ++s) {
            const int finger = layout.fingers[static_cast<std::size_t>(s)];
            // Each string has one column in this row, so only fingers 1 to 9 are written; 0 means
            // none.
            if (finger > 0 && finger < 10)
                row[static_cast<std::size_t>(s * string_pitch)] =
                    static_cast<char16_t>(u'0' + finger);
        }
        lines.push_back(row);
    }

    // One column wider than the grid, so that a two-character name fits under the last string.
    std::u16string names(static_cast<std::size_t>((n - 1) * string_pitch + 2), u' ');
    for (int s = 0; s < n; ++s) {
        if (layout.frets[static_cast<std::size_t>(s)] < 0) continue;
        std::u16string name = layout.names[static_cast<std::size_t>(s)];
        // Converted before it is placed, as the ASCII form may differ in length. The replacement
        // then overwrites as many columns as the name has characters, and later names keep their
        // places.
        if (ascii) name = to_ascii(name);
        names.replace(static_cast<std::size_t>(s * string_pitch), name.size(), name);
    }
    lines.push_back(names);
    lines.push_back(ascii ? to_ascii(layout.notation) : layout.notation);
    return lines;
}

// Used before measuring, so padding does not widen a cell, and again on the joined lines.
void trim_right(std::u16string& line) {
    while (!line.empty() && line.back() == u' ') line.pop_back();
}

}  // namespace

// An empty headings list adds no heading line. Otherwise each diagram gets one, blank where the
// list is too short, because a missing line would break the equal heights. No chords give an empty
// string.
std::u16string render_diagrams(const std::vector<GuitarChord>& chords, bool ascii, int width,
                               const std::vector<std::u16string>& headings, bool fingers) {
    if (chords.empty()) return {};
    const Glyphs& glyphs = ascii ? ascii_glyphs : unicode_glyphs;

    std::vector<Layout> layouts;
    int rows = min_rows;
    for (const GuitarChord& chord : chords) {
        layouts.push_back(make_layout(chord));
        rows = std::max(rows, layouts.back().rows_needed);
    }
    std::vector<std::vector<std::u16string>> diagrams;
    int cell = 1;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        diagrams.push_back(draw(chords[i], layouts[i], rows, glyphs, ascii, fingers));
        if (!headings.empty()) {
            const std::u16string heading = i < headings.size() ? headings[i] : u"";
            diagrams.back().insert(diagrams.back().begin(), ascii ? to_ascii(heading) : heading);
        }
        for (std::u16string& line : diagrams.back()) {
            trim_right(line);
            // Measured in display columns and not in characters, as the padding below is.
            cell = std::max(cell, display_width(line));
        }
    }

    constexpr int gap = 3;
    // n cells need n * cell + (n - 1) * gap columns. With a width of 80 and cells of 16, 83 / 19
    // gives 4 per row, which take 73 columns. A width too small for one cell still gets one
    // diagram per row.
    const std::size_t per_row = static_cast<std::size_t>(std::max(1, (width + gap) / (cell + gap)));
    std::u16string out;
    for (std::size_t start = 0; start < diagrams.size(); start += per_row) {
        if (start > 0) out += u"\n";
        const std::size_t end = std::min(diagrams.size(), start + per_row);
        // The first diagram's line count stands for the whole row, which relies on the shared row
        // count and heading rule.
        for (std::size_t l = 0; l < diagrams[start].size(); ++l) {
            std::u16string line;
            for (std::size_t d = start; d < end; ++d) {
                const std::u16string& part = diagrams[d][l];
                line += part;
                // cell is the widest line of the whole set, so the padding is at least the gap.
                // The last diagram in a row gets none.
                if (d + 1 < end)
                    line.append(static_cast<std::size_t>(cell + gap - display_width(part)), u' ');
            }
            trim_right(line);
            out += line;
            out += u"\n";
        }
    }
    return out;
}

}  // namespace Velmora::cli
