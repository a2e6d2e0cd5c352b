/*
 * Turns fingerings into SVG text, either one diagram cropped to its own size or a sheet of them in
 * rows, columns and pages. A Diagram first asks view_of which frets, barres and labels to show,
 * then reports its size, and last writes itself as a group at a given place. Two orders matter.
 * The row count shared by a sheet has to be set before a height is read or anything is drawn, and
 * draw has to fix the grid's left and right edges before the helpers that place strings and side
 * text can use them. Coordinates inside a diagram are relative to its own top left corner.
 */
#include "svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace Velmora::render {

namespace {

// Sizes in user units (CSS pixels at 100%).
constexpr double string_gap = 18;
constexpr double fret_gap = 22;
constexpr double dot_radius = 7;
constexpr double side = 34;  // beside the grid: the first fret's number and the capo
constexpr double name_y = 20;
constexpr double formula_y = 34;
// Centre line of the open and muted marks. They reach at most 4.9 units from it with their stroke,
// so they end at 51.9, just above the capo bar that starts at grid_top - 8 = 52.
constexpr double mark_y = 47;
constexpr double grid_top = 60;
constexpr double label_gap = 15;

constexpr const char* ink = "#1b1b1b";
constexpr const char* root_ink = "#b3261e";
constexpr const char* grid_ink = "#555555";
constexpr const char* soft_ink = "#444444";
// Written unescaped inside a double-quoted attribute, so a family name added here cannot carry
// double quotes.
constexpr const char* font = "DejaVu Sans, Verdana, Arial, Helvetica, sans-serif";

// A US Letter page is shorter and an A4 page narrower: a block of this size prints on both.
constexpr double page_width = 794;
// With the sheet's scale of 25.4 / 96 mm per unit, the width of 794 is written as 210.08 mm and a
// page of 1056 is 279.4 mm.
constexpr double page_height = 1056;
constexpr double page_margin = 36;
constexpr double cell_gap_x = 12;
constexpr double cell_gap_y = 18;

// Two decimals at most, without trailing zeros, from the value in hundredths: integer
// to_chars is faster than printf, reads no locale (a host's locale cannot turn the point
// into a comma), and every standard library has it, floating-point to_chars not.
std::string num(double value) {
    const long long hundredths = std::llround(value * 100);
    // Tiny values of either sign round to zero here and give "0", so "-0" is not written.
    if (hundredths == 0) return "0";
    // Negating in unsigned arithmetic is defined even for the lowest long long, whose positive
    // value does not fit a signed one.
    const unsigned long long magnitude = hundredths < 0
                                             ? 0ULL - static_cast<unsigned long long>(hundredths)
                                             : static_cast<unsigned long long>(hundredths);
    char buffer[32];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, magnitude / 100).ptr;
    // The tenths digit is written even when it is 0, the hundredths digit only when it is not: 340
    // gives "3.4", 2505 gives "25.05" and 300 gives "3".
    if (const unsigned long long cents = magnitude % 100; cents != 0) {
        *end++ = '.';
        *end++ = static_cast<char>('0' + cents / 10);
        if (cents % 10 != 0) *end++ = static_cast<char>('0' + cents % 10);
    }
    std::string text = hundredths < 0 ? "-" : "";
    text.append(buffer, end);
    return text;
}

std::string escaped(const std::u16string& text) {
    std::string out;
    // The loop looks at single bytes. That suffices because the replaced characters are ASCII,
    // while the bytes of longer UTF-8 sequences are 0x80 or above and fall through unchanged. Tabs
    // and line breaks are below 0x20 and become spaces too.
    for (char c : to_utf8(text)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // XML 1.0 has no place for other control characters.
                out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return out;
}

std::string str(int value) {
    return std::to_string(value);
}

// Text width estimated from its length: enough to keep names and formulas inside the cell.
double text_width(const std::u16string& text, double size) {
    // Counts UTF-16 units, so a character outside the basic plane counts twice. "F♯m" at size 16
    // gives 3 * 16 * 0.62 = 29.76.
    return static_cast<double>(text.size()) * size * 0.62;
}

// Only `text` is escaped. The class, anchor and fill go into the attributes as they are, so
// callers pass fixed words and numbers there, not chart text.
std::string text_element(const std::string& cls, double x, double y, double size,
                         const char* anchor, const char* fill, const std::u16string& text,
                         bool bold = false) {
    return "<text class=\"" + cls + "\" x=\"" + num(x) + "\" y=\"" + num(y) + "\" font-family=\"" +
           font + "\" font-size=\"" + num(size) + "\"" + (bold ? " font-weight=\"bold\"" : "") +
           " text-anchor=\"" + anchor + "\" fill=\"" + fill + "\">" + escaped(text) + "</text>";
}

// One diagram's drawing, its size fixed by the rows and width it is given.
class Diagram {
  public:
    // The row count starts as what this fingering needs alone, which is right for a single
    // diagram; a sheet replaces it through set_rows.
    Diagram(const Chart& chart_val, const Diagram_options& options_val)
        : chart(chart_val),
          options(options_val),
          view(view_of(chart_val.chord, options_val.labels, chart_val.intervals,
                       options_val.fingers)),
          rows(common_rows({view})) {}

    const Fingering_view& fingering() const { return view; }
    // Diagrams side by side share their number of rows.
    void set_rows(int rows_val) { rows = rows_val; }

    // The width that holds the grid, its side labels, the name and the formula. It does not depend
    // on the row count, so it may be read before or after set_rows.
    double natural_width() const {
        // The grid sits in the middle, so the side labels' room counts on both sides.
        double room = side;
        // side_text starts 4 units beyond a dot's edge, so the 6 here leaves 2 units at the outer
        // end. "capo 2" needs 7 + 6 + 29.76 = 42.76, more than the 34 of `side`, and widens a
        // six-string grid from 158 to 175.52.
        if (view.base > 0) room = std::max(room, dot_radius + 6 + text_width(capo_label(), 8));
        if (!view.at_nut())
            room = std::max(room, dot_radius + 6 + text_width(first_fret_label(), 11));
        const double grid = (view.count() - 1) * string_gap + 2 * room;
        return std::max({grid, text_width(chart.name, 16) + 8, text_width(chart.formula, 9.5) + 8});
    }

    std::u16string capo_label() const { return u"capo " + from_utf8(str(view.base)); }
    std::u16string first_fret_label() const { return from_utf8(str(view.first_row)) + u"fr"; }

    // Depends on the row count, so set_rows comes first when diagrams share one. Four rows with
    // labels give 60 + 88 + 24 = 172, without labels 158.
    double height() const {
        return grid_top + rows * fret_gap + (options.labels == Labels::none ? 10 : label_gap + 9);
    }

    // The <g> at (x, y), `width` wide with the grid in its middle.
    std::string draw(double x, double y, double width);
    // The chord, its type, formula and capo, for readers that cannot see the picture.
    std::u16string title() const;

  private:
    // Mirrors the strings for a left-handed player: of six, string 0 goes to place 5, the right
    // edge. Callers keep using string numbers, and anything that needs a left and a right end has
    // to sort the x values itself. Reads `left`, so it is meaningful only once draw has set it.
    double string_x(int s) const {
        const int place = options.left_handed ? view.count() - 1 - s : s;
        return left + place * string_gap;
    }
    // The middle of a fret's row, where a finger sits between two fret lines: the first row's
    // centre is 60 + 11 = 71.
    double row_y(int fret) const { return grid_top + (fret - view.first_row + 0.5) * fret_gap; }
    // The first barre at this fret that covers string `s`, or null. The pointer leads into
    // view.barres, so it lasts as long as that vector is left alone.
    const Barre* barre_under(int s, int fret) const {
        for (const Barre& barre : view.barres) {
            if (barre.fret == fret && s >= barre.first_string && s <= barre.last_string) {
                return &barre;
            }
        }
        return nullptr;
    }
    std::u16string description() const;
    std::string side_text(const std::string& cls, double y, double size,
                          const std::u16string& text) const;
    std::string finger_text(double x, double y, int finger) const;
    double barre_number_x(const Barre& barre) const;

    // Both are references, not copies: the chart and the options must outlive the Diagram.
    const Chart& chart;
    const Diagram_options& options;
    // Has to stay declared before `rows`, whose initialiser reads it, since members are
    // initialised in the order of declaration.
    Fingering_view view;
    int rows;
    double left = 0;  // the x of the grid's outer strings, set by draw
    double right = 0;
};

std::u16string Diagram::title() const {
    std::u16string text = chart.name;
    for (const std::u16string* part : {&chart.description, &chart.formula}) {
        if (part->empty()) continue;
        // The separator depends on what has been gathered so far, so a chart without a name starts
        // with its description or formula and not with a comma.
        text += (text.empty() ? u"" : u", ") + *part;
    }
    if (view.base > 0) text += u", capo " + from_utf8(str(view.base));
    // The fingering's notation stands in when neither the chart's texts nor a capo gave anything.
    return text.empty() ? view.notation : text;
}

// Every string in words, lowest first, for readers that cannot see the picture.
std::u16string Diagram::description() const {
    std::u16string text = u"Lowest string first: ";
    for (int s = 0; s < view.count(); ++s) {
        const String_state& state = view.strings[static_cast<std::size_t>(s)];
        if (s > 0) text += u"; ";
        if (state.fret < 0) {
            text += u"muted";
            continue;
        }
        text += state.fret <= view.base ? u"open" : u"fret " + from_utf8(str(state.fret));
        // A pitch without a name just leaves the name out; the string is still described.
        if (std::optional<std::u16string> name = ChordFinder::GetPitchName(state.pitch, false)) {
            text += u" " + *name;
        }
        if (state.root) text += u" (root)";
        int finger = state.finger;
        // The string's own finger wins and the barre fills in an unknown one, the same rule draw
        // uses for the note's class. Open strings are not looked up, and a finger still 0 is not
        // mentioned.
        if (const Barre* barre = state.fret > view.base ? barre_under(s, state.fret) : nullptr) {
            if (finger == 0) finger = barre->finger;
        }
        if (finger > 0) text += u", finger " + from_utf8(str(finger));
    }
    return text + u".";
}

// Text stands 11 units from the outer string, 4 clear of a dot of radius 7 there. The anchor makes
// it grow away from the grid on either side.
std::string Diagram::side_text(const std::string& cls, double y, double size,
                               const std::u16string& text) const {
    // Beside the lowest string, the side a player reads positions from.
    return options.left_handed
               ? text_element(cls, right + dot_radius + 4, y, size, "start", soft_ink, text)
               : text_element(cls, left - dot_radius - 4, y, size, "end", soft_ink, text);
}

// Returns nothing when numbers are switched off or the finger is unknown, so callers need not test
// for it. The baseline is set 3.4 below `y` to centre the digit on the dot.
std::string Diagram::finger_text(double x, double y, int finger) const {
    if (!options.fingers || finger <= 0) return {};
    return "<text class=\"finger\" x=\"" + num(x) + "\" y=\"" + num(y + 3.4) + "\" font-family=\"" +
           font +
           "\" font-size=\"9.5\" font-weight=\"bold\" text-anchor=\"middle\" fill=\"#ffffff\">" +
           str(finger) + "</text>";
}

// Where the bar's finger number goes: its middle, unless a root marker on the bar would
// cover part of it; then over the nearest string of the bar clear of every root marker.
double Diagram::barre_number_x(const Barre& barre) const {
    // In a diagram 158 wide the six strings stand at 34, 52, 70, 88, 106 and 124, and a full bar
    // has its middle at 79. With roots on strings 0 and 3 the one at 88 is only 9 away, less than
    // the 11 needed, so the number moves. Strings 34 and 88 are taken, and 70 is the nearest clear
    // one.
    std::vector<double> roots;
    for (int s = barre.first_string; s <= barre.last_string; ++s) {
        const String_state& state = view.strings[static_cast<std::size_t>(s)];
        if (state.root && state.fret == barre.fret) roots.push_back(string_x(s));
    }
    const auto clear = [&](double x) {
        // Half a marker and half a digit apart, with a pixel to spare.
        return std::all_of(roots.begin(), roots.end(),
                           [&](double root) { return std::abs(root - x) >= dot_radius + 4; });
    };
    const double middle = (string_x(barre.first_string) + string_x(barre.last_string)) / 2;
    if (clear(middle)) return middle;
    std::optional<double> best;
    for (int s = barre.first_string; s <= barre.last_string; ++s) {
        const double x = string_x(s);
        // The strict comparison keeps the lower-numbered string when two are equally near.
        if (clear(x) && (!best || std::abs(x - middle) < std::abs(*best - middle))) best = x;
    }
    // With a root on each string of the bar no place is clear, and the number goes to the middle
    // after all.
    return best.value_or(middle);
}

std::string Diagram::draw(double x, double y, double width) {
    const int n = view.count();
    // Must precede any call that places a string or side text, as they read these two edges. A
    // width of 158 with six strings gives (158 - 90) / 2 = 34.
    left = (width - (n - 1) * string_gap) / 2;
    right = left + (n - 1) * string_gap;
    const double bottom = grid_top + rows * fret_gap;
    const double centre = width / 2;

    std::string out = "<g class=\"diagram\" transform=\"translate(" + num(x) + "," + num(y) +
                      ")\">\n<title>" + escaped(title()) + "</title>\n<desc>" +
                      escaped(description()) + "</desc>\n";
    out += text_element("name", centre, name_y, 16, "middle", ink, chart.name, true) + "\n";
    if (!chart.formula.empty()) {
        out += text_element("formula", centre, formula_y, 9.5, "middle", soft_ink, chart.formula) +
               "\n";
    }

    // The grid: strings thicker towards the bass, as wound strings are, so that the mirror
    // is visible at a glance.
    for (int r = 0; r <= rows; ++r) {
        out += "<line class=\"fret\" x1=\"" + num(left) + "\" y1=\"" +
               num(grid_top + r * fret_gap) + "\" x2=\"" + num(right) + "\" y2=\"" +
               num(grid_top + r * fret_gap) + "\" stroke=\"" + grid_ink +
               "\" stroke-width=\"1\"/>\n";
    }
    for (int s = 0; s < n; ++s) {
        // Runs from 1.8 on string 0 to 1.0 on the last one. A single string takes the fixed 1.4,
        // which avoids dividing by n - 1 = 0.
        const double thickness = n > 1 ? 1.8 - 0.8 * s / (n - 1) : 1.4;
        out += "<line class=\"string s" + str(s) + "\" x1=\"" + num(string_x(s)) + "\" y1=\"" +
               num(grid_top) + "\" x2=\"" + num(string_x(s)) + "\" y2=\"" + num(bottom) +
               "\" stroke=\"" + grid_ink + "\" stroke-width=\"" + num(thickness) + "\"/>\n";
    }

    // The top edge has three forms: a nut without a capo, a capo bar when the grid starts right
    // above the capo, and neither when it starts higher, where the first row's fret number is
    // printed instead. The nut reaches 0.9 past the outer strings, half the width of the thickest,
    // so it ends flush with that string's edge.
    if (view.at_nut() && view.base == 0) {
        out += "<rect class=\"nut\" x=\"" + num(left - 0.9) + "\" y=\"" + num(grid_top - 5) +
               "\" width=\"" + num(right - left + 1.8) + "\" height=\"5\" fill=\"" + ink + "\"/>\n";
    } else if (view.at_nut()) {
        out += "<rect class=\"capo\" x=\"" + num(left - 9) + "\" y=\"" + num(grid_top - 8) +
               "\" width=\"" + num(right - left + 18) + "\" height=\"9\" rx=\"4.5\" fill=\"" +
               soft_ink + "\"/>\n";
    }
    // Printed even when the grid starts above the capo and shows no bar, as open strings still
    // sound from there. The fret number can then appear as well; their baselines, 59.5 and 75,
    // keep them apart.
    if (view.base > 0) {
        out += side_text("capo", grid_top - 0.5, 8, capo_label()) + "\n";
    }
    if (!view.at_nut()) {
        out += side_text("first-fret", row_y(view.first_row) + 4, 11, first_fret_label()) + "\n";
    }

    for (int s = 0; s < n; ++s) {
        const String_state& state = view.strings[static_cast<std::size_t>(s)];
        const double sx = string_x(s);
        // Silent strings are tested first because their -1 would also pass the `<= view.base`
        // tests for open ones. Strings fretted above the base get no mark here; they get a dot in
        // the grid below.
        if (state.fret < 0) {
            const double d = 3.6;
            out += "<g class=\"mark muted s" + str(s) + "\" stroke=\"" + soft_ink +
                   "\" stroke-width=\"1.5\" stroke-linecap=\"round\"><line x1=\"" + num(sx - d) +
                   "\" y1=\"" + num(mark_y - d) + "\" x2=\"" + num(sx + d) + "\" y2=\"" +
                   num(mark_y + d) + "\"/><line x1=\"" + num(sx - d) + "\" y1=\"" +
                   num(mark_y + d) + "\" x2=\"" + num(sx + d) + "\" y2=\"" + num(mark_y - d) +
                   "\"/></g>\n";
        } else if (state.fret <= view.base && state.root) {
            out += "<g class=\"mark open root s" + str(s) + "\"><rect x=\"" + num(sx - 4) +
                   "\" y=\"" + num(mark_y - 4) +
                   "\" width=\"8\" height=\"8\" rx=\"1.2\" fill=\"none\" stroke=\"" + root_ink +
                   "\" stroke-width=\"1.8\"/></g>\n";
        } else if (state.fret <= view.base) {
            out += "<g class=\"mark open s" + str(s) + "\"><circle cx=\"" + num(sx) + "\" cy=\"" +
                   num(mark_y) + "\" r=\"4.2\" fill=\"none\" stroke=\"" + ink +
                   "\" stroke-width=\"1.4\"/></g>\n";
        }
    }

    // SVG paints later elements over earlier ones, so bars come after the grid but before the
    // notes. That way a root's square stays visible on its bar.
    for (const Barre& barre : view.barres) {
        // In a left-handed diagram first_string lies to the right of last_string; without the
        // sorting the rectangle's width could turn negative.
        const double x1 = std::min(string_x(barre.first_string), string_x(barre.last_string));
        const double x2 = std::max(string_x(barre.first_string), string_x(barre.last_string));
        const double by = row_y(barre.fret);
        out += "<rect class=\"barre f" + str(barre.fret) + " from" + str(barre.first_string) +
               " to" + str(barre.last_string) + " finger" + str(barre.finger) + "\" x=\"" +
               num(x1 - dot_radius) + "\" y=\"" + num(by - dot_radius) + "\" width=\"" +
               num(x2 - x1 + 2 * dot_radius) + "\" height=\"" + num(2 * dot_radius) + "\" rx=\"" +
               num(dot_radius) + "\" fill=\"" + ink + "\"/>\n";
    }

    for (int s = 0; s < n; ++s) {
        const String_state& state = view.strings[static_cast<std::size_t>(s)];
        // Skips open strings and silent ones alike, since -1 is not above any base.
        if (state.fret <= view.base) continue;
        const double sx = string_x(s);
        const double sy = row_y(state.fret);
        const Barre* barre = barre_under(s, state.fret);
        const int finger = state.finger > 0 ? state.finger : barre ? barre->finger : 0;
        out += std::string("<g class=\"note") + (state.root ? " root" : "") + " s" + str(s) + " f" +
               str(state.fret) + " finger" + str(finger) + "\">";
        if (state.root) {
            const double half = dot_radius - 0.4;
            out += "<rect x=\"" + num(sx - half) + "\" y=\"" + num(sy - half) + "\" width=\"" +
                   num(2 * half) + "\" height=\"" + num(2 * half) + "\" rx=\"2.2\" fill=\"" +
                   root_ink + "\"/>";
        } else {
            out += "<circle cx=\"" + num(sx) + "\" cy=\"" + num(sy) + "\" r=\"" + num(dot_radius) +
                   "\" fill=\"" + ink + "\"/>";
        }
        // The bar carries the number of the finger laid across it.
        if (!barre) out += finger_text(sx, sy, finger);
        out += "</g>\n";
    }
    // Written after the notes, because a dot painted later would cover the digit.
    for (const Barre& barre : view.barres) {
        out += finger_text(barre_number_x(barre), row_y(barre.fret), barre.finger);
    }
    if (options.fingers && !view.barres.empty()) out += "\n";

    for (int s = 0; s < n; ++s) {
        const String_state& state = view.strings[static_cast<std::size_t>(s)];
        if (state.fret < 0 || state.label.empty()) continue;
        // Longer labels shrink to stay within the 18 units between strings: three characters are
        // estimated at 14.88 in size 8, but at 17.67 in size 9.5, where neighbours would almost
        // touch.
        out += text_element("label s" + str(s), string_x(s), bottom + label_gap,
                            state.label.size() > 2 ? 8 : 9.5, "middle", soft_ink, state.label) +
               "\n";
    }
    return out + "</g>\n";
}

// Opens the document and leaves the svg element open; the caller appends the content and the
// closing tag. `unit_scale` changes just the outer width and height, while the viewBox stays in
// user units, so drawing code need not know the printed size.
std::string document_start(double width, double height, const std::string& size_unit,
                           double unit_scale, const std::u16string& title) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
           num(width * unit_scale) + size_unit + "\" height=\"" + num(height * unit_scale) +
           size_unit + "\" viewBox=\"0 0 " + num(width) + " " + num(height) + "\">\n<title>" +
           escaped(title) + "</title>\n<rect class=\"background\" x=\"0\" y=\"0\" width=\"" +
           num(width) + "\" height=\"" + num(height) + "\" fill=\"#ffffff\"/>\n";
}

}  // namespace

std::string svg_diagram(const Chart& chart, const Diagram_options& options) {
    Diagram diagram(chart, options);
    const double width = diagram.natural_width();
    return document_start(width, diagram.height(), "", 1, diagram.title()) +
           diagram.draw(0, 0, width) + "</svg>\n";
}

// Lays the charts out row by row in equal cells, in one tall drawing whose pages are consecutive
// blocks of page_height.
std::string svg_sheet(const std::u16string& heading, const std::u16string& subheading,
                      const std::vector<Chart>& charts, const Diagram_options& options) {
    std::vector<Diagram> diagrams;
    std::vector<Fingering_view> views;
    diagrams.reserve(charts.size());
    for (const Chart& chart : charts) {
        diagrams.emplace_back(chart, options);
        views.push_back(diagrams.back().fingering());
    }
    double cell_width = 0;
    for (Diagram& diagram : diagrams) {
        // Needs a second loop: the shared row count is known only once each diagram's view has
        // been collected.
        diagram.set_rows(common_rows(views));
        cell_width = std::max(cell_width, diagram.natural_width());
    }
    // One diagram's height serves for the whole sheet, since they now share row count and options.
    const double cell_height = diagrams.empty() ? 0 : diagrams.front().height();
    const double usable = page_width - 2 * page_margin;
    cell_width = std::min(cell_width, usable);
    // The last column needs no gap after it, hence the extra gap in the dividend. Cells of 158
    // give (722 + 12) / (158 + 12) = 4.3, so 4 columns, 668 wide with their gaps and centred at
    // 63. Capping the cell at the usable width keeps at least one column.
    const int columns =
        std::max(1, static_cast<int>((usable + cell_gap_x) / (cell_width + cell_gap_x)));
    const double grid_width = columns * cell_width + (columns - 1) * cell_gap_x;
    const double grid_left = (page_width - grid_width) / 2;

    // Leaves 16 units below the last heading line, whose baseline is at 54, or at 72 with a
    // subheading.
    const double first_top = page_margin + (subheading.empty() ? 34 : 52);
    const auto rows_between = [&](double top) {
        // Same reckoning as for the columns: cells of 172 below a subheading give (1056 - 36 - 88
        // + 18) / 190 = 5 rows exactly. The minimum of 1 matters to the page break below, which
        // tests for equality after counting up and would not match a limit of 0.
        return std::max(1, static_cast<int>((page_height - page_margin - top + cell_gap_y) /
                                            (cell_height + cell_gap_y)));
    };
    const int first_page_rows = rows_between(first_top);
    const int page_rows = rows_between(page_margin);

    // The cells are written first because the opening element needs the final height, which is
    // known only after the last row is placed.
    std::string body;
    double used = first_top;
    int page = 0;
    int row_on_page = 0;
    for (std::size_t i = 0; i < diagrams.size(); ++i) {
        const int column = static_cast<int>(i % static_cast<std::size_t>(columns));
        // Column 0 starts a new row except for the very first diagram, which already has row 0.
        if (i > 0 && column == 0) {
            ++row_on_page;
            if (row_on_page == (page == 0 ? first_page_rows : page_rows)) {
                ++page;
                row_on_page = 0;
            }
        }
        // Later pages carry no heading and start at the margin: the second page's first row is at
        // 1056 + 36 = 1092.
        const double top = page * page_height + (page == 0 ? first_top : page_margin) +
                           row_on_page * (cell_height + cell_gap_y);
        body += diagrams[i].draw(grid_left + column * (cell_width + cell_gap_x), top, cell_width);
        used = top + cell_height;
    }
    if (diagrams.empty()) {
        body += text_element("empty", page_margin, first_top + 14, 12, "start", soft_ink,
                             u"No fingerings.") +
                "\n";
        used = first_top + 20;
    }
    // Ends one margin below the last row and not at a full page, so a short sheet gives a short
    // drawing.
    const double height = used + page_margin;

    std::u16string title = heading;
    if (!subheading.empty()) title += (title.empty() ? u"" : u", ") + subheading;
    // Millimetres, so that a printed block is the page it was laid out for.
    std::string out = document_start(page_width, height, "mm", 25.4 / 96, title);
    out += text_element("heading", page_margin, page_margin + 18, 20, "start", ink, heading, true) +
           "\n";
    if (!subheading.empty()) {
        out += text_element("subheading", page_margin, page_margin + 36, 11, "start", soft_ink,
                            subheading) +
               "\n";
    }
    return out + body + "</svg>\n";
}

}  // namespace Velmora::render
