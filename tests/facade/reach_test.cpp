// Shapes beyond the default fingering model, as process-wide settings of the facade: each
// lists its shapes only when it is on, and a change empties the cache like an instrument
// change.
#include <string>
#include <vector>

#include "facade_support.h"

namespace facade_test {
namespace {

const std::vector<int> ukulele = {67, 60, 64, 69};

std::string shape_of(const GuitarChord& chord, std::size_t num_strings) {
    std::string text(num_strings, 'x');
    for (const GuitarChordNote& note : chord.Notes()) {
        text.at(static_cast<std::size_t>(note.GuitarString())) =
            static_cast<char>('0' + note.Fret());
    }
    return text;
}

class ReachTest : public FacadeTest {
  protected:
    // Every shape of `chord` (frets below 10), with the default rules or none.
    static std::vector<std::string> shapes(ChordFinder& finder, const std::u16string& chord,
                                           bool no_rules, std::size_t num_strings = 6) {
        if (no_rules) {
            const ChordFinder::RuleList none;
            finder.DoSavedSearch(chord, &none);
        } else {
            search(finder, chord);
        }
        std::vector<std::string> out;
        for (const GuitarChord& result : finder.SearchResults()) {
            out.push_back(shape_of(result, num_strings));
        }
        return out;
    }
};

bool has(const std::vector<std::string>& list, const std::string& shape) {
    return std::find(list.begin(), list.end(), shape) != list.end();
}

TEST_F(ReachTest, EachShapeIsListedWithItsSettingAndAbsentWithoutIt) {
    enum Setting { min_strings_3, unisons, open_outside_span, second_barre };
    struct Case {
        const char16_t* chord;
        const char* shape;
        Setting setting;
        bool on_ukulele;
        bool no_rules;
    };
    const Case cases[] = {
        {u"E5", "022xxx", min_strings_3, false, false},
        {u"A5", "x022xx", min_strings_3, false, false},
        // On the ukulele the A is on two strings; both shapes have C as their bass.
        {u"Am", "2000", unisons, true, true},
        {u"F", "2010", unisons, true, true},
        {u"E7♯9", "076780", open_outside_span, false, false},
        {u"Dm9", "x53555", second_barre, false, false},
        {u"C7alt", "x32344", second_barre, false, false},
    };
    const auto set = [](ChordFinder& finder, Setting setting, bool on) {
        switch (setting) {
            case min_strings_3:
                finder.MinSoundingStrings(on ? 3 : 4);
                break;
            case unisons:
                finder.Unisons(on);
                break;
            case open_outside_span:
                finder.OpenStringsOutsideSpan(on);
                break;
            case second_barre:
                finder.SecondBarre(on);
                break;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(to_utf8(c.chord));
        ChordFinder finder;
        const std::size_t strings = c.on_ukulele ? 4 : 6;
        finder.SetGuitar(c.on_ukulele ? ukulele : standard_tuning, 12, 0, 4);
        set(finder, c.setting, false);
        EXPECT_FALSE(has(shapes(finder, c.chord, c.no_rules, strings), c.shape));
        set(finder, c.setting, true);
        EXPECT_TRUE(has(shapes(finder, c.chord, c.no_rules, strings), c.shape));
        set(finder, c.setting, false);
    }
    // A span of six does not bring the open strings of E7♯9 in either.
    ChordFinder finder;
    finder.SetGuitar(standard_tuning, 12, 0, 6);
    EXPECT_FALSE(has(shapes(finder, u"E7♯9", false), "076780"));
    // Without the second barre the altered chord has no fingering in root position.
    EXPECT_TRUE(shapes(finder, u"C7alt", false).empty());
}

TEST_F(ReachTest, TheUkuleleWithUnisonsPutsItsFamiliarShapesFirst) {
    ChordFinder finder;
    finder.SetGuitar(ukulele, 12, 0, 4);
    finder.Unisons(true);
    finder.SetChordOrder(ChordOrder::Natural);
    struct Case {
        const char16_t* chord;
        const char* shape;
    };
    // Without rules: on the re-entrant tuning the lowest pitch of most shapes is not the
    // root.
    const Case cases[] = {{u"C", "0003"},  {u"Am", "2000"}, {u"F", "2010"}, {u"G7", "0212"},
                          {u"C7", "0001"}, {u"G", "0232"},  {u"D", "2220"}, {u"Dm", "2210"},
                          {u"A7", "0100"}, {u"E7", "1202"}, {u"B♭", "3211"}};
    for (const Case& c : cases) {
        const std::vector<std::string> found = shapes(finder, c.chord, true, 4);
        EXPECT_TRUE(has(found, c.shape)) << to_utf8(c.chord);
        EXPECT_EQ(found.front(), c.shape) << to_utf8(c.chord);
    }
}

TEST_F(ReachTest, AThreeStringInstrumentNeedsThreeSoundingStrings) {
    ChordFinder finder;
    finder.SetGuitar({43, 50, 55}, 12, 0, 4);  // open G, as on a cigar-box guitar
    EXPECT_TRUE(shapes(finder, u"G", false, 3).empty());
    finder.MinSoundingStrings(3);
    const std::vector<std::string> found = shapes(finder, u"G", false, 3);
    EXPECT_TRUE(has(found, "004"));
    for (const GuitarChord& chord : finder.SearchResults()) EXPECT_EQ(chord.Notes().size(), 3u);
    // Two strings add the shapes of two notes.
    finder.MinSoundingStrings(2);
    EXPECT_GT(shapes(finder, u"G5", false, 3).size(), shapes(finder, u"G", false, 3).size());
}

TEST_F(ReachTest, EveryAddedShapeGetsItsFingers) {
    ChordFinder finder;
    finder.SecondBarre(true);
    finder.MinSoundingStrings(2);
    finder.Unisons(true);
    finder.OpenStringsOutsideSpan(true);
    const char16_t* const types[] = {u"", u"m", u"7", u"5", u"m7", u"maj7", u"6", u"9", u"7alt"};
    const char16_t* const roots[] = {u"C", u"D", u"E", u"F", u"G", u"A", u"B♭"};
    int checked = 0;
    for (const char16_t* type : types) {
        for (const char16_t* root : roots) {
            const std::u16string chord = std::u16string(root) + type;
            const ChordFinder::RuleList none;
            finder.DoSavedSearch(chord, &none);
            for (const GuitarChord& result : finder.SearchResults()) {
                ++checked;
                // Every stopped note has a finger, and a finger on several strings stays on one
                // fret, as one of the barres.
                int fret_of[5] = {-1, -1, -1, -1, -1};
                int strings_of[5] = {};
                for (const GuitarChordNote& note : result.Notes()) {
                    const bool open = note.Fret() == result.CapoFret();
                    ASSERT_EQ(note.Finger() == 0, open) << to_utf8(result.TextNotation());
                    if (open) continue;
                    ASSERT_LE(note.Finger(), 4);
                    int& fret = fret_of[note.Finger()];
                    ASSERT_TRUE(fret == -1 || fret == note.Fret())
                        << to_utf8(result.TextNotation());
                    fret = note.Fret();
                    ++strings_of[note.Finger()];
                }
                for (int finger = 1; finger <= 4; ++finger) {
                    if (strings_of[finger] < 2) continue;
                    const auto& barres = result.Barres();
                    EXPECT_TRUE(std::any_of(barres.begin(), barres.end(), [&](const auto& barre) {
                        return barre.Finger() == finger && barre.Fret() == fret_of[finger];
                    })) << to_utf8(result.TextNotation());
                }
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

TEST_F(ReachTest, SettingsAreProcessWideClampedAndEmptyTheCache) {
    ChordFinder finder;
    EXPECT_EQ(finder.MinSoundingStrings(), 4);
    EXPECT_FALSE(finder.Unisons());
    EXPECT_FALSE(finder.OpenStringsOutsideSpan());
    const std::pair<int, int> clamped[] = {{1, 2}, {-5, 2}, {3, 3}, {7, 7}, {9, 7}};
    for (const auto& [given, stored] : clamped) {
        finder.MinSoundingStrings(given);
        EXPECT_EQ(ChordFinder().MinSoundingStrings(), stored) << given;
    }
    finder.MinSoundingStrings(4);

    // A list made before a change is never served after it, and back.
    search(finder, u"E7♯9");
    const std::vector<GuitarChord> before = results(finder);
    ChordFinder other;
    other.OpenStringsOutsideSpan(true);
    search(finder, u"E7♯9");
    EXPECT_GT(finder.SearchResults().Count(), static_cast<int>(before.size()));
    other.OpenStringsOutsideSpan(false);
    search(finder, u"E7♯9");
    EXPECT_EQ(results(finder), before);

    // Above the instrument's strings no fingering is left.
    finder.MinSoundingStrings(7);
    search(finder, u"C");
    EXPECT_EQ(finder.SearchResults().Count(), 0);
}

}  // namespace
}  // namespace facade_test
