// SVG diagrams and sheets, read back with a real XML parser: every document is valid SVG 1.1
// with no outside references, and each diagram draws what its fingering holds, where it
// belongs: one dot per fretted note on its string and fret with its finger, each barre over
// exactly its strings, the nut, the capo or the first fret's number, the marks above the
// strings, the labels under them, and the mirror for left-handed players.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TavriloShared.h"
#include "svg.h"
#include "svg_support.h"

namespace {

using namespace Velmora;
using namespace Velmora::render;
using svg_test::Svg;

// Open-string pitches in semitones, by string number. Modulo 12 they give pitch classes counted
// from C: 40 is 4 (E), 45 is 9 (A).
const std::vector<int> standard = {40, 45, 50, 55, 59, 64};

// The instrument is process-wide: every test leaves the standard guitar behind.
class SvgTest : public ::testing::Test {
  protected:
    void SetUp() override { set_guitar(standard, 0); }
    // Not set_guitar(): that passes 15 and 5, where the guitar to leave behind has 12 and 4.
    // TearDown also runs after a failed ASSERT.
    void TearDown() override { ChordFinder().SetGuitar(standard, 12, 0, 4); }
    // Frets enough for the shapes high up the neck.
    static void set_guitar(const std::vector<int>& tuning, int capo) {
        // The highest shape in these tests, "[X X 10R 12 13 12]", goes up to fret 13, beyond the
        // 12 that TearDown restores.
        ChordFinder().SetGuitar(tuning, 15, capo, 5);
    }
};

// Parses a fingering such as "[X 3R 2 0 1 0]": one token per string from string 0, X for a muted
// one, otherwise its fret, with R on a root and B on a barre. Set the guitar first, as the tests
// do.
GuitarChord typed(const std::u16string& notation) {
    std::optional<std::u16string> error;
    std::optional<GuitarChord> chord = ChordFinder::ConstructChord(notation, error);
    // A mistyped fingering ends the test with the parser's message instead of going on without a
    // chord.
    if (!chord) throw std::runtime_error(to_utf8(notation) + ": " + to_utf8(error.value_or(u"")));
    return *chord;
}

// The name, description and formula are fixed and need not fit the chord. The interval names are
// counted from pitch class 0, so a test that reads interval labels for another root must build its
// own Chart, as the Am7 one does.
Chart chart_of(const GuitarChord& chord, std::u16string name = u"C") {
    Chart chart{chord, std::move(name), u"major", u"1, 3, 5", {}};
    chart.intervals = interval_names(0, chart.formula);
    return chart;
}

// A document any SVG 1.1 viewer takes as it is.
void expect_standalone(const Svg& svg) {
    svg_test::expect_valid(svg);
    EXPECT_EQ(svg.external_references(), "");
    EXPECT_EQ(Svg::attr(svg.root(), "version"), "1.1");
    EXPECT_FALSE(Svg::attr(svg.root(), "viewBox").empty());
    // Looks at the root's own children only, so a title nested inside a diagram's group would not
    // be counted.
    const std::vector<xmlNode*> title = svg.select("s:title");
    // ASSERT rather than EXPECT, since title[0] is read next.
    ASSERT_EQ(title.size(), 1u);
    EXPECT_FALSE(Svg::content(title[0]).empty());
}

// A circle gives its centre as cx, while a rect gives a corner and a size: x 10 and width 20 make
// a centre of 20. The absence of cx tells them apart.
double centre_x(xmlNode* shape) {
    if (Svg::attr(shape, "cx").empty()) {
        return Svg::number_attr(shape, "x") + Svg::number_attr(shape, "width") / 2;
    }
    return Svg::number_attr(shape, "cx");
}

// The vertical counterpart, told apart by cy. check_diagram passes the result to row_of() to learn
// which fret a shape is drawn on.
double centre_y(xmlNode* shape) {
    if (Svg::attr(shape, "cy").empty()) {
        return Svg::number_attr(shape, "y") + Svg::number_attr(shape, "height") / 2;
    }
    return Svg::number_attr(shape, "cy");
}

// Checks one <g class="diagram"> against the fingering it draws.
void check_diagram(const Svg& svg, xmlNode* diagram, const GuitarChord& chord, int strings,
                   const Diagram_options& options) {
    const std::string what = to_utf8(chord.TextNotation());
    // -1 stays for a string whose line is not found. The positions filled in here are the
    // reference for the bars and dots below.
    std::vector<double> string_x(static_cast<std::size_t>(strings), -1);
    const std::vector<xmlNode*> lines = svg.with_class("string", diagram, "line");
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(strings)) << what;
    for (xmlNode* line : lines) {
        const int s = Svg::class_number(line, "s");
        // class_number() gives -1 when there is no such token, so the range is checked before the
        // number is used as an index.
        if (s < 0 || s >= strings) {
            ADD_FAILURE() << what << ": string " << s;
            continue;
        }
        string_x[static_cast<std::size_t>(s)] = Svg::number_attr(line, "x1");
    }
    for (int s = 1; s < strings; ++s) {
        // Compares neighbours by string number, not in document order: x must grow from string 0
        // upwards, or shrink when left-handed.
        const double step = string_x[static_cast<std::size_t>(s)] - string_x[s - 1u];
        EXPECT_TRUE(options.left_handed ? step < 0 : step > 0) << what << ": string " << s;
    }
    std::vector<double> fret_y;
    for (xmlNode* line : svg.with_class("fret", diagram, "line")) {
        fret_y.push_back(Svg::number_attr(line, "y1"));
    }
    // row_of() takes neighbouring entries as the top and bottom of a row, so the lines must be in
    // order from the top.
    std::sort(fret_y.begin(), fret_y.end());
    // Five lines enclose four rows, the fewest a diagram may have.
    EXPECT_GE(fret_y.size(), 5u) << what;

    // The first row's fret, as the diagram states it: the nut or capo means the fret above
    // the capo, otherwise the number beside the grid.
    int first_row = chord.CapoFret() + 1;
    const std::vector<xmlNode*> first_fret = svg.with_class("first-fret", diagram);
    // stoi stops at the first character that is not a digit, so "5fr" reads as 5.
    if (!first_fret.empty()) first_row = std::stoi(Svg::content(first_fret[0]));
    // Turns a height into a fret number: with first_row 5, a y between the third and fourth lines
    // has r = 2 and gives 7. A y on a line or outside the grid gives -1, which matches no fret.
    const auto row_of = [&](double y) {
        for (std::size_t r = 0; r + 1 < fret_y.size(); ++r) {
            if (y > fret_y[r] && y < fret_y[r + 1]) return first_row + static_cast<int>(r);
        }
        return -1;
    };

    const std::vector<Barre> barres = barres_of(chord);
    const std::vector<xmlNode*> bars = svg.with_class("barre", diagram, "rect");
    EXPECT_EQ(bars.size(), barres.size()) << what;
    // Bars and barres are paired by index, so the drawing must keep the order of barres_of(). The
    // double bound avoids reading past the shorter list when the counts differ.
    for (std::size_t i = 0; i < bars.size() && i < barres.size(); ++i) {
        const Barre& barre = barres[i];
        EXPECT_EQ(Svg::class_number(bars[i], "f"), barre.fret) << what;
        EXPECT_EQ(Svg::class_number(bars[i], "from"), barre.first_string) << what;
        EXPECT_EQ(Svg::class_number(bars[i], "to"), barre.last_string) << what;
        EXPECT_EQ(Svg::class_number(bars[i], "finger"), barre.finger) << what;
        // The class above says which fret the bar is for; this checks that it is drawn there as
        // well.
        EXPECT_EQ(row_of(centre_y(bars[i])), barre.fret) << what;
        // Exactly its strings pass under the bar.
        const double x1 = Svg::number_attr(bars[i], "x");
        const double x2 = x1 + Svg::number_attr(bars[i], "width");
        for (int s = 0; s < strings; ++s) {
            const double x = string_x[static_cast<std::size_t>(s)];
            // Comparing the two conditions checks both directions: a barre over strings 1 to 5
            // must cross each of them and must not reach string 0. Drawn positions are used, so it
            // holds for mirrored diagrams too.
            EXPECT_EQ(x > x1 && x < x2, s >= barre.first_string && s <= barre.last_string)
                << what << ": string " << s;
        }
    }

    // One note with a finger is enough to treat the fingering as playable. When there is none, a
    // finger of 0 on the dots is accepted below.
    bool playable = false;
    for (const GuitarChordNote& note : chord.Notes()) playable = playable || note.Finger() > 0;
    std::map<int, const GuitarChordNote*> fretted;
    for (const GuitarChordNote& note : chord.Notes()) {
        // Frets count from the nut even with a capo, and a note at the capo is an open string.
        // With the capo at 2, fret 4 gets a dot and fret 2 a mark above the grid.
        if (note.Fret() > chord.CapoFret()) fretted[note.GuitarString()] = &note;
    }
    const std::vector<xmlNode*> dots = svg.with_class("note", diagram, "g");
    EXPECT_EQ(dots.size(), fretted.size()) << what;
    for (xmlNode* dot : dots) {
        const int s = Svg::class_number(dot, "s");
        const auto found = fretted.find(s);
        if (found == fretted.end()) {
            ADD_FAILURE() << what << ": a dot on string " << s;
            continue;
        }
        const GuitarChordNote& note = *found->second;
        EXPECT_EQ(Svg::class_number(dot, "f"), note.Fret()) << what;
        EXPECT_EQ(Svg::has_class(dot, "root"), note.IsRoot()) << what;
        // The note's own finger comes first. Only when that is 0 does a barre on the same fret
        // that covers the string lend its finger.
        int finger = finger_of(note);
        for (const Barre& barre : barres) {
            if (finger == 0 && barre.fret == note.Fret() && s >= barre.first_string &&
                s <= barre.last_string) {
                finger = barre.finger;
            }
        }
        EXPECT_EQ(Svg::class_number(dot, "finger"), finger) << what << ": string " << s;
        // Every fretted note of a fingering the hand can play has its finger.
        if (playable) {
            EXPECT_GT(finger, 0) << what << ": string " << s;
        }
        const std::vector<xmlNode*> shape = svg.select("s:circle|s:rect", dot);
        // Stops this diagram's checks if the shape is missing, because shape[0] is read below.
        ASSERT_EQ(shape.size(), 1u) << what;
        EXPECT_EQ(Svg::attr(shape[0], "cx").empty(), note.IsRoot()) << what;  // roots square
        // Compared within a tolerance, because the coordinates are read back from decimal text.
        EXPECT_NEAR(centre_x(shape[0]), string_x[static_cast<std::size_t>(s)], 0.01) << what;
        EXPECT_EQ(row_of(centre_y(shape[0])), note.Fret()) << what;
    }

    // A mark above every string that is not fretted.
    for (int s = 0; s < strings; ++s) {
        // Dots and marks both carry the string's token on a <g>, so the "mark" class has to
        // separate them. Asking for "g" leaves out the string lines and labels, which carry it
        // too.
        const std::vector<xmlNode*> marks = svg.with_class("s" + std::to_string(s), diagram, "g");
        const auto mark = std::find_if(marks.begin(), marks.end(),
                                       [](xmlNode* n) { return Svg::has_class(n, "mark"); });
        // Stays null when the chord has no note on this string, which is what makes the string
        // muted below.
        const GuitarChordNote* note = nullptr;
        for (const GuitarChordNote& n : chord.Notes()) {
            if (n.GuitarString() == s) note = &n;
        }
        if (note && note->Fret() > chord.CapoFret()) {
            EXPECT_EQ(mark, marks.end()) << what << ": string " << s;
        } else if (mark == marks.end()) {
            ADD_FAILURE() << what << ": no mark on string " << s;
        } else {
            EXPECT_EQ(Svg::has_class(*mark, "muted"), note == nullptr) << what;
            // A muted string has no note, so its mark must not claim to be a root.
            EXPECT_EQ(Svg::has_class(*mark, "root"), note && note->IsRoot()) << what;
        }
    }
}

// One fingering on one guitar, where the tuning's size is the number of strings. In "[X 5R 4 2 3
// 2]" with the capo at 2, strings 3 and 5 are open at the capo.
struct Diagram_case {
    std::vector<int> tuning;
    int capo;
    std::u16string notation;
    const char* top;  // "nut", "capo" or the first fret's number
};

TEST_F(SvgTest, DiagramsDrawWhatTheFingeringHolds) {
    // The standard tuning with one lower string added, so string numbers run from 0 to 6.
    const std::vector<int> seven = {35, 40, 45, 50, 55, 59, 64};
    // String 0 sounds higher than string 1 here (67 against 60), so string numbers must follow
    // position and not pitch.
    const std::vector<int> ukulele = {67, 60, 64, 69};
    // Together these cover grids that start at the nut, at the capo, and higher up both with and
    // without a capo.
    const Diagram_case cases[] = {
        {standard, 0, u"[X 3R 2 0 1 0]", "nut"},  {standard, 0, u"[1RB 3 3 2 1 1]", "nut"},
        {standard, 0, u"[X 5RB 7 7 7 5]", "5fr"}, {standard, 0, u"[X X 10R 12 13 12]", "10fr"},
        {standard, 2, u"[X 5R 4 2 3 2]", "capo"}, {standard, 2, u"[X 7RB 9 9 9 7]", "7fr"},
        {seven, 0, u"[X X 2 2R 1 2 0]", "nut"},   {ukulele, 0, u"[0 0R 0 3]", "nut"},
        {ukulele, 0, u"[2 0 1 0R]", "nut"},
    };
    for (const Diagram_case& c : cases) {
        // Goes before typed(), so that the fingering is read for this case's tuning and capo.
        set_guitar(c.tuning, c.capo);
        const GuitarChord chord = typed(c.notation);
        const std::string what = to_utf8(c.notation);
        for (bool left_handed : {false, true}) {
            Diagram_options options;
            options.left_handed = left_handed;
            const Svg svg(svg_diagram(chart_of(chord), options));
            expect_standalone(svg);
            const std::vector<xmlNode*> diagrams = svg.with_class("diagram", nullptr, "g");
            ASSERT_EQ(diagrams.size(), 1u) << what;
            check_diagram(svg, diagrams[0], chord, static_cast<int>(c.tuning.size()), options);

            const std::string top = c.top;
            EXPECT_EQ(svg.with_class("nut", diagrams[0]).size(), top == "nut" ? 1u : 0u) << what;
            // The bar and the text share the class "capo", so the element name tells them apart.
            // The bar is expected only where the grid starts at the capo.
            EXPECT_EQ(svg.with_class("capo", diagrams[0], "rect").size(), top == "capo" ? 1u : 0u)
                << what;
            const std::vector<xmlNode*> first_fret = svg.with_class("first-fret", diagrams[0]);
            if (top == "nut" || top == "capo") {
                EXPECT_TRUE(first_fret.empty()) << what;
            } else if (first_fret.size() != 1) {
                ADD_FAILURE() << what << ": no first fret number";
            } else {
                EXPECT_EQ(Svg::content(first_fret[0]), top);
            }
            // The number of each finger shows once: on its dot, or in the middle of its bar.
            std::size_t numbers = barres_of(chord).size();
            for (const GuitarChordNote& note : chord.Notes()) {
                bool under_barre = false;
                for (const Barre& barre : barres_of(chord)) {
                    under_barre = under_barre || (barre.fret == note.Fret() &&
                                                  note.GuitarString() >= barre.first_string &&
                                                  note.GuitarString() <= barre.last_string);
                }
                if (note.Fret() > c.capo && !under_barre && note.Finger() > 0) ++numbers;
            }
            EXPECT_EQ(svg.with_class("finger", diagrams[0], "text").size(), numbers) << what;
            // The capo is named wherever it sits.
            EXPECT_EQ(svg.with_class("capo", diagrams[0], "text").size(), c.capo > 0 ? 1u : 0u);
        }
    }
}

TEST_F(SvgTest, LeftHandedMirrorsTheStrings) {
    const GuitarChord chord = typed(u"[X 3R 2 0 1 0]");
    const Svg right(svg_diagram(chart_of(chord), {}));
    Diagram_options mirrored;
    mirrored.left_handed = true;
    const Svg left(svg_diagram(chart_of(chord), mirrored));
    // Maps string number to x for elements that carry both the class and the "sN" token
    // themselves.
    const auto x_of = [](const Svg& svg, const std::string& cls, const char* name,
                         const char* x_name) {
        std::map<int, double> out;
        for (xmlNode* node : svg.with_class(cls, nullptr, name)) {
            out[Svg::class_number(node, "s")] = Svg::number_attr(node, x_name);
        }
        return out;
    };
    // Strings, dots and labels swap places across the middle: string 0 takes the place of
    // string 5, the thickest line goes to the right.
    const std::map<int, double> strings = x_of(right, "string", "line", "x1");
    // Makes sure that strings.at(5 - s) below has an entry for each of the strings 0 to 5.
    ASSERT_EQ(strings.size(), 6u);
    for (const auto& [cls, name, x_name] :
         {std::tuple{"string", "line", "x1"}, std::tuple{"label", "text", "x"},
          std::tuple{"note", "circle", "cx"}}) {
        std::map<int, double> mirror;
        // A note has its class and string token on the <g> but its x on the circle inside, so
        // x_of() cannot read it. The root is a square and is passed over, which leaves the circles
        // on strings 2 and 4.
        if (std::string(cls) == "note") {
            for (xmlNode* dot : left.with_class("note", nullptr, "g")) {
                for (xmlNode* circle : left.select("s:circle", dot)) {
                    mirror[Svg::class_number(dot, "s")] = Svg::number_attr(circle, "cx");
                }
            }
        } else {
            mirror = x_of(left, cls, name, x_name);
        }
        // Without this, a class that matched nothing would pass, as the loop below would not run.
        EXPECT_FALSE(mirror.empty()) << cls;
        for (const auto& [s, x] : mirror) {
            // Right-handed positions serve as the reference: the left-handed dot on string 4 must
            // sit at the right-handed x of string 1. This needs both diagrams to be equally wide.
            EXPECT_NEAR(x, strings.at(5 - s), 0.01) << cls << " on string " << s;
        }
    }
    // Text is not mirrored: the chord's name still reads left to right.
    EXPECT_EQ(Svg::content(right.with_class("name")[0]), Svg::content(left.with_class("name")[0]));
}

TEST_F(SvgTest, LabelsAreNotesIntervalsOrNothing) {
    const GuitarChord chord = typed(u"[X 0R 2 0 1 0]");  // Am7
    Chart chart{chord, u"Am7", u"minor seventh", u"1, \u266D3, (5), \u266D7", {}};
    // Root 9 is A. String 2 at fret 2 is 50 + 2 = 52, pitch class 4, which is 7 semitones above 9
    // and so "5". The open string 3 is 55, class 7, 10 semitones up, so "♭7".
    chart.intervals = interval_names(9, chart.formula);
    const auto labels = [&](Labels which) {
        Diagram_options options;
        options.labels = which;
        const Svg svg(svg_diagram(chart, options));
        std::vector<std::string> out;
        for (xmlNode* label : svg.with_class("label", nullptr, "text")) {
            out.push_back(Svg::content(label));
        }
        return out;
    };
    // Five labels for six strings, because the muted string 0 gets none. The order is that of the
    // strings, from the lowest number.
    EXPECT_EQ(labels(Labels::notes), (std::vector<std::string>{"A", "E", "G", "C", "E"}));
    // The formula has "(5)", but the label drops the parentheses.
    EXPECT_EQ(labels(Labels::intervals),
              (std::vector<std::string>{"1", "5", "\u266D7", "\u266D3", "5"}));
    EXPECT_TRUE(labels(Labels::none).empty());
}

TEST_F(SvgTest, IntervalNamesFollowTheFormula) {
    // Only the pitch classes listed in `expected` are compared, not all twelve names.
    struct Case {
        int root;
        std::u16string formula;
        std::vector<std::pair<int, std::u16string>> expected;  // pitch class, name
    };
    // With root 2 and "1, 4, 5", class 7 is 5 semitones up and takes the formula's "4". Class 3 is
    // 1 semitone up, which the formula lacks, so it falls back to "♭2". With root 7, class 3 wraps
    // round to 8 semitones and is "♯5".
    const Case cases[] = {
        // A sixth is "6", a raised ninth "♯9" rather than a minor third, a suspended fourth
        // "4", optional degrees count; the rest by distance.
        {0, u"1, 3, 5, 6", {{9, u"6"}, {4, u"3"}, {3, u"\u266D3"}}},
        {0, u"1, 3, (5), \u266D7, \u266F9", {{3, u"\u266F9"}, {10, u"\u266D7"}, {7, u"5"}}},
        {2, u"1, 4, 5", {{7, u"4"}, {2, u"1"}, {3, u"\u266D2"}}},
        {0, u"1, \u266D3, \u266D5, \u266D\u266D7", {{9, u"\u266D\u266D7"}, {6, u"\u266D5"}}},
        {7, u"1, 3, \u266F5, \u266D7, 9", {{3, u"\u266F5"}, {9, u"9"}, {5, u"\u266D7"}}},
        // Entries that are no degree are passed over.
        {7, u"1, 3, x, 14, ", {{7, u"1"}, {11, u"3"}, {5, u"\u266D7"}}},
        {0, u"", {{0, u"1"}, {6, u"\u266D5"}}},
    };
    for (const Case& c : cases) {
        const std::array<std::u16string, 12> names = interval_names(c.root, c.formula);
        for (const auto& [pitch_class, name] : c.expected) {
            // Compared as UTF-8 so that a failure prints readable names.
            EXPECT_EQ(to_utf8(names[static_cast<std::size_t>(pitch_class)]), to_utf8(name))
                << to_utf8(c.formula) << " class " << pitch_class;
        }
    }
}

TEST_F(SvgTest, FingerNumbersCanBeLeftOut) {
    const GuitarChord chord = typed(u"[1RB 3 3 2 1 1]");
    Diagram_options options;
    const Svg with(svg_diagram(chart_of(chord), options));
    // The first document is already written, so changing the shared options affects only the
    // second.
    options.fingers = false;
    const Svg without(svg_diagram(chart_of(chord), options));
    // Each barre shows its finger once; each other note with a known finger shows its own.
    std::size_t expected = barres_of(chord).size();
    for (const GuitarChordNote& note : chord.Notes()) {
        // Comparing frets alone is enough for this shape, whose fret 1 notes on strings 0, 4 and 5
        // are all held by the bar. A shape with a separate note on the barre's fret would need the
        // string range as well.
        const bool under_barre = note.Fret() == chord.BarreFret();
        if (note.Fret() > 0 && !under_barre && finger_of(note) > 0) ++expected;
    }
    EXPECT_EQ(with.with_class("finger", nullptr, "text").size(), expected);
    EXPECT_TRUE(without.with_class("finger", nullptr, "text").empty());
    // The dots still carry their fingers for programs that read them.
    EXPECT_EQ(without.with_class("note", nullptr, "g").size(), 6u);
}

// A bar's finger number stands clear of the root markers on the bar, on the bar itself.
TEST_F(SvgTest, BarreNumberIsClearOfRootMarkers) {
    // The shapes put the root at different places along the bar. In "[6 5B 5 5R 5 5]" fret 5 is
    // held on strings 1 to 5 with the root on string 3, the very middle, where a centred number
    // would collide with it.
    for (const char16_t* notation : {u"[5B 5 5 5R 5 6]", u"[6 5B 5 5R 5 5]", u"[X 3RB 5 3 5 5]",
                                     u"[X 1B 2 2 1R 3]", u"[1RB 3 3 2 1 1]"}) {
        for (const bool left : {false, true}) {
            Diagram_options options;
            options.left_handed = left;
            const Svg svg(svg_diagram(chart_of(typed(notation)), options));
            const std::string what = to_utf8(notation) + (left ? " left-handed" : "");
            const std::vector<xmlNode*> bars = svg.with_class("barre", nullptr, "rect");
            ASSERT_EQ(bars.size(), 1u) << what;
            const double bar_left = Svg::number_attr(bars[0], "x");
            const double bar_right = bar_left + Svg::number_attr(bars[0], "width");
            std::vector<xmlNode*> numbers;
            for (xmlNode* text : svg.with_class("finger", nullptr, "text")) {
                // rfind with position 0 tests how the class begins. A dot's number has a "note"
                // group as its parent, so what remains is the number on the bar. This relies on
                // "note" being the first token of that class.
                if (Svg::attr(text->parent, "class").rfind("note", 0) != 0) numbers.push_back(text);
            }
            ASSERT_EQ(numbers.size(), 1u) << what;
            const double x = Svg::number_attr(numbers[0], "x");
            EXPECT_GT(x, bar_left) << what;
            EXPECT_LT(x, bar_right) << what;
            for (xmlNode* root : svg.with_class("root", nullptr, "g")) {
                // An open root is a mark above the strings and not a marker on the bar.
                if (Svg::attr(root, "class").find("open") != std::string::npos) continue;
                // Takes the group's first element as the marker, so the shape has to come before
                // any finger number in it.
                xmlNode* marker = xmlFirstElementChild(root);
                // Skips roots on other frets: only a marker at the bar's own height, give or take
                // 1, can collide with the number.
                if (std::abs(centre_y(marker) - centre_y(bars[0])) > 1) continue;
                // Half a marker (6.6) and half a digit (about 3) apart.
                EXPECT_GE(std::abs(centre_x(marker) - x), 10) << what;
            }
        }
    }
}

TEST_F(SvgTest, TextIsEscaped) {
    // U+0001 is not allowed in XML 1.0, not even as a character reference, so it cannot be escaped
    // like the others. A space is expected in its place.
    Chart chart = chart_of(typed(u"[X 3R 2 0 1 0]"), u"C<&>\"x\u0001");
    chart.formula = u"1, 3 & 5";
    // Parsing is a check in itself: a bare "<" or "&" in the text would make the constructor
    // throw.
    const Svg svg(svg_diagram(chart, {}));
    svg_test::expect_valid(svg);
    EXPECT_EQ(Svg::content(svg.with_class("name")[0]), "C<&>\"x ");
    EXPECT_EQ(Svg::content(svg.with_class("formula")[0]), "1, 3 & 5");
}

// Diagrams of a sheet share one size and fall in page-high blocks, none cut by a page end.
TEST_F(SvgTest, SheetLaysDiagramsOutInPages) {
    const std::u16string fingerings[] = {u"[X 3R 2 0 1 0]", u"[1RB 3 3 2 1 1]",
                                         u"[X X 10R 12 13 12]"};
    // No charts, which must give the "empty" element instead of diagrams, then one, a few, and
    // enough to run past two pages.
    for (std::size_t count : {0u, 1u, 4u, 70u}) {
        std::vector<Chart> charts;
        for (std::size_t i = 0; i < count; ++i)
            charts.push_back(chart_of(typed(fingerings[i % 3])));
        const Svg svg(svg_sheet(u"C \u00B7 F", u"tuning E A D G B E", charts, {}));
        expect_standalone(svg);
        EXPECT_EQ(Svg::content(svg.with_class("heading")[0]), "C \u00B7 F");
        const std::vector<xmlNode*> diagrams = svg.with_class("diagram", nullptr, "g");
        // charts[i] is read for each diagram below, so the counts have to agree before the loop.
        ASSERT_EQ(diagrams.size(), count);
        EXPECT_EQ(svg.with_class("empty").size(), count == 0 ? 1u : 0u);
        // The 794 units of the viewBox at 96 to the inch: 794 / 96 * 25.4 is 210.08 mm.
        EXPECT_EQ(Svg::attr(svg.root(), "width"), "210.08mm");

        std::istringstream box(Svg::attr(svg.root(), "viewBox"));
        double x0, y0, width, height;
        box >> x0 >> y0 >> width >> height;
        EXPECT_EQ(width, 794);
        double diagram_height = 0;
        for (std::size_t i = 0; i < diagrams.size(); ++i) {
            // Works inside the group's own coordinates, so the group's transform does not matter
            // here. It is added only for the page checks that follow.
            check_diagram(svg, diagrams[i], charts[i].chord, 6, {});
            double x = 0, y = 0;
            std::sscanf(Svg::attr(diagrams[i], "transform").c_str(), "translate(%lf,%lf)", &x, &y);
            // Every diagram has the rows of the highest one, so its bottom line is as low.
            double bottom = 0;
            for (xmlNode* fret : svg.with_class("fret", diagrams[i], "line")) {
                bottom = std::max(bottom, Svg::number_attr(fret, "y1"));
            }
            // The first diagram sets the height that each later one must match exactly.
            if (i == 0) diagram_height = bottom;
            EXPECT_EQ(bottom, diagram_height);
            // The page on which the diagram starts, at 1056 units a page: y = 1100 gives page 1,
            // so the diagram must end by 2112.
            const int page = static_cast<int>(y / 1056);
            // The 30 leaves room under the bottom fret line, where the string labels are printed.
            EXPECT_LE(y + bottom + 30, (page + 1) * 1056.0) << "diagram " << i;
            // The last block may be shorter than a page, so fitting the page does not yet mean
            // fitting the document.
            EXPECT_LE(y + bottom, height) << "diagram " << i;
            EXPECT_GE(x, 0);
        }
        if (count == 70) {
            // Confirms that 70 diagrams do reach a third page, so the page checks above have
            // really met page ends.
            EXPECT_GT(height, 2 * 1056);
        }
    }
}

}  // namespace
