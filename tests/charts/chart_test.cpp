// Chord charts against the search: every shape a chart prints for an instrument is listed by
// a search with the instrument's own settings, with the fingers the chart prints, and every
// chord the namer finds in a chart shape lists that shape too.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../facade/facade_support.h"

namespace facade_test {
namespace {

// One printed shape. `frets` and `fingers` are indexed by string and have one entry each per
// string, so both can be compared directly with what frets_of and fingers_of build from a search
// result.
struct Chart_shape {
    std::string chord;
    std::vector<int> frets;    // -1 muted
    std::vector<int> fingers;  // 0 open or muted
    bool first;                // the search lists it first, as the chart does
    int line;
};

struct Chart {
    std::string instrument;
    std::vector<Chart_shape> shapes;
};

// Frets one character a string ("x32010"), or separated by "-" where one has two digits
// ("8-9-9-11").
std::vector<int> read_frets(const std::string& text) {
    // "x32010" gives {-1, 3, 2, 0, 1, 0} and "8-9-9-11" gives {8, 9, 9, 11}. Without a "-" a fret
    // of 10 would be read as 1 and 0, two strings. Anything else that is no number makes std::stoi
    // throw.
    std::vector<int> frets;
    auto fret_of = [](const std::string& s) { return s == "x" ? -1 : std::stoi(s); };
    if (text.find('-') != std::string::npos) {
        std::stringstream in(text);
        for (std::string part; std::getline(in, part, '-');) frets.push_back(fret_of(part));
    } else {
        for (char c : text) frets.push_back(fret_of(std::string(1, c)));
    }
    return frets;
}

// Each line holds a chord, its frets, its fingers and optionally the word "first", separated by
// spaces; a line starting with "instrument" names the instrument instead. Blank and "#" lines are
// skipped but still counted, so `line` is the position in the file.
Chart read_chart(const std::string& name) {
    std::ifstream in(std::string(TAVRILO_SOURCE_DIR) + "/tests/charts/" + name);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. A file
    // that does not open yields a chart without shapes.
    EXPECT_TRUE(in) << name;
    Chart chart;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::stringstream words(line);
        std::string chord, frets, fingers, mark;
        words >> chord >> frets;
        if (chord == "instrument") {
            chart.instrument = frets;
            continue;
        }
        words >> fingers >> mark;
        Chart_shape shape{chord, read_frets(frets), {}, mark == "first", number};
        // An "x" among the fingers is read as -1 and stored as 0, the value fingers_of gives a
        // string without a note.
        for (int finger : read_frets(fingers)) shape.fingers.push_back(finger < 0 ? 0 : finger);
        EXPECT_EQ(shape.frets.size(), shape.fingers.size()) << name << ":" << number;
        chart.shapes.push_back(shape);
    }
    return chart;
}

// The instrument and every setting its players expect, as the command applies them.
InstrumentInfo use_instrument(ChordFinder& finder, const std::string& name) {
    const std::optional<InstrumentInfo> info = ChordFinder::Instrument(from_utf8(name));
    EXPECT_TRUE(info) << name;
    finder.SetGuitar(info->Tuning(), info->NumberOfFrets(), 0, info->ChordMaxNumFrets());
    finder.SecondBarre(info->SecondBarre());
    finder.MinSoundingStrings(info->MinSoundingStrings());
    finder.Unisons(info->Unisons());
    finder.OpenStringsOutsideSpan(info->OpenStringsOutsideSpan());
    finder.Rootless(info->Rootless());
    finder.CloseVoicings(info->CloseVoicings());
    finder.Seconds(info->Seconds());
    // Ranks depend on this order: the "first" marks and the printed percentages hold for it alone.
    finder.SetChordOrder(ChordOrder::Natural);
    return *info;
}

void search_with_rules(ChordFinder& finder, const std::u16string& chord,
                       const InstrumentInfo& info) {
    // The instrument's own rules go with the search when it has any; otherwise the chord is set
    // and searched plainly. Either way the results are left in `finder`.
    if (info.DefaultRules()) {
        finder.DoSavedSearch(chord, &*info.DefaultRules());
    } else {
        finder.ChordSpec(chord);
        finder.Search();
    }
}

// Starts with every string muted and fills in those that have a note, so open strings become 0 and
// strings without a note stay -1, as in the chart.
std::vector<int> frets_of(const GuitarChord& chord, std::size_t num_strings) {
    std::vector<int> frets(num_strings, -1);
    for (const GuitarChordNote& note : chord.Notes()) {
        frets.at(static_cast<std::size_t>(note.GuitarString())) = note.Fret();
    }
    return frets;
}

std::vector<int> fingers_of(const GuitarChord& chord, std::size_t num_strings) {
    std::vector<int> fingers(num_strings, 0);
    for (const GuitarChordNote& note : chord.Notes()) {
        fingers.at(static_cast<std::size_t>(note.GuitarString())) = static_cast<int>(note.Finger());
    }
    return fingers;
}

// The position of `frets` in the results, or -1.
int rank_of(const ChordFinder& finder, const std::vector<int>& frets) {
    // Compares frets only. A shape listed with other fingers still gets its rank, and the caller
    // reports the fingers separately.
    for (int i = 0; i < finder.SearchResults().Count(); ++i) {
        if (frets_of(finder.SearchResults()[i], frets.size()) == frets) return i;
    }
    return -1;
}

// {-1, 3, 2, 0, 1, 0} becomes "[x 3 2 0 1 0]". Comparing these texts makes a failed expectation
// readable.
std::string text_of(const std::vector<int>& values) {
    std::string out;
    for (int v : values) out += (out.empty() ? "" : " ") + (v < 0 ? "x" : std::to_string(v));
    return "[" + out + "]";
}

const char* const charts[] = {"ukulele.txt", "mandolin.txt", "guitar.txt", "baritone-ukulele.txt"};

class ChartTest : public FacadeTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ChartTest, EveryShapeIsListedWithTheFingersTheChartPrints) {
    const Chart chart = read_chart(GetParam());
    ASSERT_FALSE(chart.shapes.empty());
    ChordFinder finder;
    const InstrumentInfo info = use_instrument(finder, chart.instrument);
    const std::size_t num_strings = info.Tuning().size();
    int firsts = 0, first_shown = 0, top_three = 0;
    std::map<std::string, bool> seen;
    for (const Chart_shape& shape : chart.shapes) {
        SCOPED_TRACE(chart.instrument + " " + shape.chord + " " + text_of(shape.frets) + " line " +
                     std::to_string(shape.line));
        // Stops the test, because frets_of sizes its result by the chart's shape: a wrong length
        // could never match, or would make at() throw.
        ASSERT_EQ(shape.frets.size(), num_strings);
        search_with_rules(finder, ChordFinder::ReadChordText(from_utf8(shape.chord)).Text(), info);
        const int rank = rank_of(finder, shape.frets);
        EXPECT_GE(rank, 0) << "not listed";
        // A rank of -1 is no index into the results, so the fingers are compared only for a listed
        // shape.
        if (rank >= 0) {
            EXPECT_EQ(text_of(fingers_of(finder.SearchResults()[rank], num_strings)),
                      text_of(shape.fingers));
        }
        // Shapes without the mark may stand at any rank; they only count in the summary.
        if (shape.first) {
            EXPECT_EQ(rank, 0) << "no longer first";
        }
        // CHART_RANKS=1 prints where each shape stands, to mark the "first" ones anew.
        if (std::getenv("CHART_RANKS"))
            std::printf("RANK %s %d %d\n", shape.chord.c_str(), shape.line, rank);
        // The chart's first shape of each chord, against the search's first.
        if (!seen[shape.chord]) {
            // A chord's entry starts as false, so only its first shape in the chart is tallied and
            // later ones are skipped.
            seen[shape.chord] = true;
            ++firsts;
            first_shown += rank == 0;
            top_three += rank >= 0 && rank < 3;
        }
    }
    // Printed, not asserted. The division is sound because the chart has at least one shape, which
    // makes `firsts` at least 1. With 3 of 4 chords first it prints 75%.
    std::printf(
        "%s: %zu shapes, %d chords: chart's first shape first for %d (%.0f%%), in the "
        "first three for %d (%.0f%%)\n",
        chart.instrument.c_str(), chart.shapes.size(), firsts, first_shown,
        100.0 * first_shown / firsts, top_three, 100.0 * top_three / firsts);
}

// What the namer calls a chord, the search finds: each chord a chart shape plays, searched
// with the same instrument and settings and no rules, lists the shape.
TEST_P(ChartTest, EveryChordTheNamerFindsListsTheShape) {
    const Chart chart = read_chart(GetParam());
    ChordFinder finder;
    const InstrumentInfo info = use_instrument(finder, chart.instrument);
    const ChordFinder::RuleList no_rules;
    for (const Chart_shape& shape : chart.shapes) {
        // Spaces keep two-digit frets apart: {-1, 3, 2, 0, 1, 0} is typed as "[X 3 2 0 1 0]".
        std::string typed;
        for (int fret : shape.frets)
            typed +=
                (typed.empty() ? "" : " ") + std::string(fret < 0 ? "X" : std::to_string(fret));
        std::optional<std::u16string> error;
        const std::optional<GuitarChord> record =
            ChordFinder::ConstructChord(from_utf8("[" + typed + "]"), error);
        ASSERT_TRUE(record) << shape.line;
        const std::vector<ChordName> names = ChordFinder::NameChord(*record);
        // Without this, a shape the namer cannot name would pass, as the loop below would check
        // nothing.
        EXPECT_FALSE(names.empty()) << shape.line;
        for (const ChordName& name : names) {
            SCOPED_TRACE(chart.instrument + " " + text_of(shape.frets) + " as " +
                         to_utf8(name.Text()) + " (chart: " + shape.chord + ", line " +
                         std::to_string(shape.line) + ")");
            // The empty list is passed even for an instrument with default rules, so no rule can
            // hide a shape that the namer has named.
            finder.DoSavedSearch(name.Text(), &no_rules);
            EXPECT_GE(rank_of(finder, shape.frets), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Charts, ChartTest, ::testing::ValuesIn(charts),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "baritone-ukulele.txt" loses its extension and becomes
                             // "baritone_ukulele". Names must also differ, so two charts may not
                             // share a name up to the first dot.
                             std::string name = info.param;
                             name = name.substr(0, name.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace facade_test
