/*
 * Draws chord charts as lines of text, several side by side. text_diagrams first turns the charts
 * into views, folds their texts if asked, and settles one string spacing and one row count for all
 * of them. draw then lays out each view as a list of lines from those two numbers. The lists come
 * out equally long, so they can be joined line by line, padded to the widest diagram. Folding has
 * to come before measuring, and measuring before drawing.
 */
#include "text_diagram.h"

#include <algorithm>

namespace Velmora::render {

namespace {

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

// An open and a stopped root share R; the line tells them apart, above the grid for an open string
// and inside it for a stopped one.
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

// Columns a text takes: one per character, box drawing and musical signs included.
int columns(const std::u16string& text) {
    int width = 0;
    for (char16_t ch : text) {
        // The second half of a surrogate pair is skipped, so a character stored as two units
        // counts once.
        if (ch < 0xDC00 || ch > 0xDFFF) ++width;
    }
    return width;
}

std::u16string number(int value) {
    std::u16string text;
    for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
    return text;
}

// Puts pitch - 1 fill characters between the joints: 3 strings at pitch 3 take 1 + 2 + 1 + 2 + 1 =
// 7 columns, which is (strings - 1) * pitch + 1. The marks and the finger row keep the same
// spacing.
std::u16string grid_line(const Glyphs& g, const char16_t (&parts)[4], int strings, int pitch) {
    std::u16string line;
    for (int p = 0; p < strings; ++p) {
        line += p == 0 ? parts[0] : (p == strings - 1 ? parts[2] : parts[1]);
        if (p < strings - 1) line.append(static_cast<std::size_t>(pitch - 1), parts[3]);
    }
    if (strings == 1) line = std::u16string(1, g.string);
    return line;
}

// One diagram: `pitch` columns from string to string, `rows` fret rows.
std::vector<std::u16string> draw(const Fingering_view& view, int rows, int pitch,
                                 const Text_options& options) {
    const Glyphs& g = options.ascii ? ascii_glyphs : unicode_glyphs;
    const int n = view.count();
    // The string drawn at each place, from the left.
    const auto at = [&](int place) { return options.left_handed ? n - 1 - place : place; };
    const auto state = [&](int place) -> const String_state& {
        // Place and string number differ in a left-handed diagram: of 6 strings, place 0 then
        // shows string 5.
        return view.strings[static_cast<std::size_t>(at(place))];
    };
    std::vector<std::u16string> lines;

    std::u16string marks;
    for (int p = 0; p < n; ++p) {
        char16_t mark = u' ';
        // A negative fret is a muted string, and a fret at or below the base counts as open. Any
        // other string stays blank here because its mark goes into the grid.
        if (state(p).fret < 0) {
            mark = g.muted;
        } else if (state(p).fret <= view.base) {
            mark = state(p).root ? g.open_root : g.open;
        }
        marks += mark;
        if (p < n - 1) marks.append(static_cast<std::size_t>(pitch - 1), u' ');
    }
    lines.push_back(marks);

    std::u16string top = grid_line(g, view.at_nut() ? g.nut : g.top, n, pitch);
    // Open marks then mean the capo fret, so the capo is named where it sits.
    if (view.base > 0) top += u" capo " + number(view.base);
    lines.push_back(top);

    for (int r = 0; r < rows; ++r) {
        const int fret = view.first_row + r;
        // Barres hold string numbers, so the place is mapped first and a mirrored diagram needs no
        // case of its own.
        const auto covered = [&](int place) {
            return std::any_of(view.barres.begin(), view.barres.end(), [&](const Barre& b) {
                return b.fret == fret && at(place) >= b.first_string && at(place) <= b.last_string;
            });
        };
        std::u16string line;
        for (int p = 0; p < n; ++p) {
            char16_t ch = g.string;
            // A stopped note wins over a barre that crosses it, so the notes on a barre stay
            // visible.
            if (state(p).fret == fret) {
                ch = state(p).root ? g.root : g.note;
            } else if (covered(p)) {
                ch = g.barre;
            }
            line += ch;
            if (p < n - 1) {
                // The bar fills the space between two strings when both are covered, so it ends at
                // its outer strings.
                line.append(static_cast<std::size_t>(pitch - 1),
                            covered(p) && covered(p + 1) ? g.barre : u' ');
            }
        }
        if (r == 0 && !view.at_nut()) line += u" " + number(fret);
        lines.push_back(line);
        lines.push_back(grid_line(g, r == rows - 1 ? g.bottom : g.middle, n, pitch));
    }

    if (options.fingers) {
        std::u16string row(static_cast<std::size_t>((n - 1) * pitch + 1), u' ');
        for (int p = 0; p < n; ++p) {
            const int finger = state(p).finger;
            // The row has one column for a finger, hence one digit at most; 0 leaves the place
            // blank.
            if (finger > 0 && finger < 10) {
                row[static_cast<std::size_t>(p * pitch)] = static_cast<char16_t>(u'0' + finger);
            }
        }
        lines.push_back(row);
    }

    // The last label gets pitch - 1 columns as well: 6 strings at pitch 3 take 5 * 3 + 2 = 17. The
    // caller's pitch is at least one more than the longest label, which keeps neighbours apart.
    std::u16string labels(static_cast<std::size_t>((n - 1) * pitch + pitch - 1), u' ');
    for (int p = 0; p < n; ++p) {
        if (state(p).fret < 0) continue;
        const std::u16string& label = state(p).label;
        labels.replace(static_cast<std::size_t>(p * pitch), label.size(), label);
    }
    lines.push_back(labels);
    lines.push_back(view.notation);
    return lines;
}

void trim_right(std::u16string& line) {
    while (!line.empty() && line.back() == u' ') line.pop_back();
}

}  // namespace

std::u16string text_diagrams(const std::vector<Chart>& charts, const Text_options& options) {
    if (charts.empty()) return {};
    // Calling an empty std::function throws, so folding needs both the flag and a function.
    const bool fold = options.ascii && options.to_ascii;

    std::vector<Fingering_view> views;
    // Strings three columns apart, or wider for the longest label and a space.
    int pitch = 3;
    // This pass must finish before the first draw: the last chart may hold the longest label, and
    // all diagrams share one pitch.
    for (const Chart& chart : charts) {
        views.push_back(view_of(chart.chord, options.labels, chart.intervals, options.fingers));
        Fingering_view& view = views.back();
        if (fold) view.notation = options.to_ascii(view.notation);
        for (String_state& string : view.strings) {
            if (fold) string.label = options.to_ascii(string.label);
            pitch = std::max(pitch, columns(string.label) + 1);
        }
    }
    const int rows = common_rows(views);
    std::vector<std::vector<std::u16string>> diagrams;
    int cell = 1;
    for (std::size_t i = 0; i < views.size(); ++i) {
        diagrams.push_back(draw(views[i], rows, pitch, options));
        if (options.headed) {
            const std::u16string& name = charts[i].name;
            diagrams.back().insert(diagrams.back().begin(), fold ? options.to_ascii(name) : name);
        }
        for (std::u16string& line : diagrams.back()) {
            // Trailing blanks go before measuring, or they would widen the cell.
            trim_right(line);
            cell = std::max(cell, columns(line));
        }
    }

    constexpr int gap = 3;
    // N diagrams take N * cell + (N - 1) * gap columns, so one gap is added to the width before
    // dividing. With width 80 and cell 16, 83 / 19 gives 4, which take 73 columns. A cell wider
    // than the whole width still gets a row to itself.
    const std::size_t per_row =
        static_cast<std::size_t>(std::max(1, (options.width + gap) / (cell + gap)));
    std::u16string out;
    for (std::size_t start = 0; start < diagrams.size(); start += per_row) {
        if (start > 0) out += u"\n";
        const std::size_t end = std::min(diagrams.size(), start + per_row);
        for (std::size_t l = 0; l < diagrams[start].size(); ++l) {
            std::u16string line;
            for (std::size_t d = start; d < end; ++d) {
                const std::u16string& part = diagrams[d][l];
                line += part;
                if (d + 1 < end) {
                    line.append(static_cast<std::size_t>(cell + gap - columns(part)), u' ');
                }
            }
            // An empty line in the last diagram would otherwise leave the padding of the diagram
            // before it.
            trim_right(line);
            out += line;
            out += u"\n";
        }
    }
    return out;
}

}  // namespace Velmora::render
