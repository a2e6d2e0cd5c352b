// The natural order on chord-chart fixtures: the first fingering of a chord is the shape a
// chord chart prints first, on the standard guitar, a seven-string guitar and a ukulele;
// and the second barre as a process-wide setting.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "facade_support.h"

namespace facade_test {
namespace {

const std::vector<int> seven_string = {35, 40, 45, 50, 55, 59, 64};
const std::vector<int> ukulele = {67, 60, 64, 69};

// A fingering as a chart writes it: one character per string from the lowest, x for a
// silent string; with a fret of 10 or more every fret is written out, separated by spaces.
std::string shape_of(const GuitarChord& chord, std::size_t num_strings) {
    std::vector<int> frets(num_strings, -1);
    for (const GuitarChordNote& note : chord.Notes()) {
        frets.at(static_cast<std::size_t>(note.GuitarString())) = note.Fret();
    }
    const bool wide = std::any_of(frets.begin(), frets.end(), [](int f) { return f >= 10; });
    std::string text;
    for (std::size_t s = 0; s < frets.size(); ++s) {
        if (wide && s > 0) text += ' ';
        text += frets[s] < 0 ? std::string("x") : std::to_string(frets[s]);
    }
    return text;
}

class NaturalOrderTest : public FacadeTest {
  protected:
    // The shapes of `chord` in the natural order with the default rules.
    std::vector<std::string> shapes(const std::u16string& chord,
                                    const std::vector<int>& tuning = standard_tuning) {
        ChordFinder finder;
        finder.SetGuitar(tuning, 12, 0, 4);
        finder.SetChordOrder(ChordOrder::Natural);
        search(finder, chord);
        std::vector<std::string> out;
        for (const GuitarChord& result : finder.SearchResults()) {
            out.push_back(shape_of(result, tuning.size()));
        }
        return out;
    }
};

struct Chart_shape {
    const char16_t* chord;
    const char* shape;
};

// The shape a chord chart prints first for each chord.
const Chart_shape first_shapes[] = {
    // Open chords of the first position.
    {u"C", "x32010"},
    {u"G", "320003"},
    {u"D", "xx0232"},
    {u"A", "x02220"},
    {u"E", "022100"},
    {u"Am", "x02210"},
    {u"Em", "022000"},
    {u"Dm", "xx0231"},
    {u"E7", "020100"},
    {u"A7", "x02020"},
    {u"D7", "xx0212"},
    {u"G7", "320001"},
    {u"C7", "x32310"},
    {u"B7", "x21202"},
    {u"Cmaj7", "x32000"},
    {u"Fmaj7", "xx3210"},
    {u"Am7", "x02010"},
    {u"Dm7", "xx0211"},
    {u"Asus4", "x02230"},
    {u"Dsus4", "xx0233"},
    {u"Dsus2", "xx0230"},
    {u"Esus4", "022200"},
    {u"A7sus4", "x02030"},
    {u"E7sus4", "020200"},
    {u"Amaj7", "x02120"},
    {u"Dmaj7", "xx0222"},
    {u"Gmaj7", "320002"},
    {u"C6", "x32210"},
    {u"A6", "x02222"},
    {u"Cadd9", "x32030"},
    {u"Bm7", "x20202"},
    {u"Dm6", "xx0201"},
    // E-form and A-form barres, where no open shape is the answer.
    {u"F", "133211"},
    {u"Bm", "x24432"},
    {u"F♯m", "244222"},
    {u"B♭", "x13331"},
    {u"C♯m", "x46654"},
    {u"A♭", "466544"},
    {u"D♭", "x46664"},
    {u"F♯", "244322"},
    {u"B", "x24442"},
    {u"Cm", "x35543"},
    {u"Fm", "133111"},
    {u"B♭m", "x13321"},
    {u"G♯m", "466444"},
    {u"F♯m7", "242222"},
    {u"Gm7", "353333"},
    {u"Cm7", "x35343"},
    {u"B♭7", "x13131"},
    {u"F7", "131211"},
    {u"F♯7", "242322"},
    {u"A♭7", "464544"},
};

TEST_F(NaturalOrderTest, TheChartShapeComesFirst) {
    for (const Chart_shape& c : first_shapes) {
        const std::vector<std::string> found = shapes(c.chord);
        ASSERT_FALSE(found.empty()) << to_utf8(c.chord);
        EXPECT_EQ(found.front(), c.shape) << to_utf8(c.chord);
    }
}

// Chords where charts differ or print a close second: the chart shape is among the first
// three.
const Chart_shape top_three_shapes[] = {
    {u"E♭", "x68886"},     {u"E♭", "xx1343"},    {u"Gm", "355333"},   {u"Gm", "310033"},
    {u"Csus4", "x33011"},  {u"Em7", "020000"},   {u"E9", "020102"},   {u"Am6", "x02212"},
    {u"B♭maj7", "x13231"}, {u"Cmaj9", "x32430"}, {u"F♯m7", "242222"}, {u"Bm", "799777"},
};

TEST_F(NaturalOrderTest, TheChartShapeIsAmongTheFirstThree) {
    for (const Chart_shape& c : top_three_shapes) {
        std::vector<std::string> found = shapes(c.chord);
        found.resize(std::min<std::size_t>(found.size(), 3));
        EXPECT_NE(std::find(found.begin(), found.end(), c.shape), found.end())
            << to_utf8(c.chord) << " " << c.shape;
    }
}

// The chart table of tests/charts/guitar_first.txt: each chord's chart shape first, or
// among the first three, as the table says; the shares over the whole table are printed.
TEST_F(NaturalOrderTest, TheChartTableHolds) {
    std::ifstream in(std::string(TAVRILO_SOURCE_DIR) + "/tests/charts/guitar_first.txt");
    ASSERT_TRUE(in) << "tests/charts/guitar_first.txt";
    int chords = 0;
    int first = 0;
    int top_three = 0;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string chord;
        std::string shape;
        std::string wanted;
        if (!(fields >> chord)) continue;
        ASSERT_TRUE(fields >> shape >> wanted) << line;
        ASSERT_TRUE(wanted == "first" || wanted == "top3" || wanted == "-") << line;
        const std::vector<std::string> found = shapes(from_utf8(chord));
        const auto at = std::find(found.begin(), found.end(), shape);
        const std::ptrdiff_t rank = at == found.end() ? -1 : at - found.begin();
        ++chords;
        first += rank == 0 ? 1 : 0;
        top_three += rank >= 0 && rank < 3 ? 1 : 0;
        if (wanted == "first") {
            EXPECT_EQ(rank, 0) << chord << " " << shape;
        } else if (wanted == "top3") {
            EXPECT_TRUE(rank >= 0 && rank < 3) << chord << " " << shape << " at " << rank;
        }
    }
    EXPECT_GE(chords, 40);
    std::cout << "chart shape first for " << first << " of " << chords << ", among the first "
              << "three for " << top_three << "\n";
}

TEST_F(NaturalOrderTest, OtherInstrumentsPutTheFamiliarShapeFirst) {
    struct Case {
        const std::vector<int>* tuning;
        const char16_t* chord;
        const char* shape;
    };
    const Case cases[] = {
        // The seven-string guitar plays the six-string shapes with the low B silent.
        {&seven_string, u"C", "xx32010"},
        {&seven_string, u"G", "x320003"},
        {&seven_string, u"D", "xxx0232"},
        {&seven_string, u"E", "x022100"},
        {&seven_string, u"Am", "xx02210"},
        // The re-entrant ukulele, high G first.
        {&ukulele, u"C", "0003"},
        {&ukulele, u"C7", "0001"},
        {&ukulele, u"Cmaj7", "0002"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> found = shapes(c.chord, *c.tuning);
        ASSERT_FALSE(found.empty()) << to_utf8(c.chord);
        EXPECT_EQ(found.front(), c.shape) << to_utf8(c.chord) << " on " << c.tuning->size();
    }
}

TEST_F(NaturalOrderTest, PowerChordsOnThreeStringsLeadOnTheLowStrings) {
    ChordFinder finder;
    finder.MinSoundingStrings(3);
    const Chart_shape power_chords[] = {
        {u"E5", "022xxx"}, {u"A5", "x022xx"}, {u"D5", "xx023x"}, {u"F5", "133xxx"}};
    for (const Chart_shape& c : power_chords) {
        const std::vector<std::string> found = shapes(c.chord);
        ASSERT_FALSE(found.empty()) << to_utf8(c.chord);
        EXPECT_EQ(found.front(), c.shape) << to_utf8(c.chord);
    }
    // A full chord stays ahead of its three-note shapes.
    EXPECT_EQ(shapes(u"G7").front(), "320001");
    EXPECT_EQ(shapes(u"Bm").front(), "x24432");
}

TEST_F(NaturalOrderTest, RecordsCarryTheScoreTheOrderSortsBy) {
    ChordFinder finder;
    finder.SetChordOrder(ChordOrder::Natural);
    search(finder, u"B♭");
    const std::vector<GuitarChord> found = results(finder);
    ASSERT_GT(found.size(), 3u);
    for (std::size_t i = 1; i < found.size(); ++i) {
        EXPECT_LE(found[i - 1].NaturalScore(), found[i].NaturalScore()) << i;
    }
    // The barre across the silent D string counts hard against the shape.
    std::optional<std::u16string> error;
    const std::optional<GuitarChord> across =
        ChordFinder::ConstructChord(u"[X 1RB X 3 3 1]", error);
    const std::optional<GuitarChord> full = ChordFinder::ConstructChord(u"[X 1RB 3 3 3 1]", error);
    ASSERT_TRUE(across && full);
    EXPECT_GE(across->NaturalScore(), full->NaturalScore() + 50.0f);
    const auto listed = std::find_if(found.begin(), found.end(), [](const GuitarChord& c) {
        return c.TextNotation() == u"[X 1RB X 3 3 1]";
    });
    ASSERT_NE(listed, found.end());
    EXPECT_EQ(listed->NaturalScore(), across->NaturalScore());
    EXPECT_GT(listed - found.begin(), 3);
}

TEST_F(NaturalOrderTest, SecondBarreAddsItsShapesAndEmptiesTheCache) {
    ChordFinder finder;
    EXPECT_FALSE(finder.SecondBarre());
    finder.SetChordOrder(ChordOrder::Natural);
    struct Case {
        const char16_t* chord;
        const char* shape;
    };
    // Each needs a finger laid across the two highest notes.
    const Case cases[] = {
        {u"C6", "x35555"}, {u"Dm9", "x53555"}, {u"C7♯5♯9", "x32344"}, {u"C9", "x32333"}};
    for (const Case& c : cases) {
        finder.SecondBarre(false);
        const std::vector<std::string> without = shapes(c.chord);
        EXPECT_EQ(std::find(without.begin(), without.end(), c.shape), without.end())
            << to_utf8(c.chord);
        finder.SecondBarre(true);
        EXPECT_TRUE(ChordFinder().SecondBarre());  // process-wide
        const std::vector<std::string> with = shapes(c.chord);
        EXPECT_NE(std::find(with.begin(), with.end(), c.shape), with.end()) << to_utf8(c.chord);
    }
    // Dm9 has no other five-string shape in reach: with the second barre the little finger's
    // stretch of the four-string grip becomes a barre, and the fuller shape leads it.
    std::vector<std::string> ninths = shapes(u"Dm9");
    ninths.resize(std::min<std::size_t>(ninths.size(), 2));
    EXPECT_EQ(ninths, (std::vector<std::string>{"x53555", "x5355x"}));

    // The cache holds the lists made with the setting in force.
    finder.SecondBarre(false);
    search(finder, u"C6");
    const int without = finder.SearchResults().Count();
    finder.SecondBarre(true);
    search(finder, u"C6");
    EXPECT_GT(finder.SearchResults().Count(), without);
    finder.SecondBarre(false);
    search(finder, u"C6");
    EXPECT_EQ(finder.SearchResults().Count(), without);
}

}  // namespace
}  // namespace facade_test
