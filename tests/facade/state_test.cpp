// The facade tells its state: the instrument as the library accepted it, and what a
// searched chord text selected.
#include <gtest/gtest.h>

#include "facade_support.h"

namespace facade_test {
namespace {

using StateTest = FacadeTest;

TEST_F(StateTest, SetGuitarReturnsTheInstrumentAsAccepted) {
    ChordFinder finder;
    struct Case {
        std::vector<int> tuning;
        int frets, capo, span;
        GuitarSettings accepted;
    };
    const std::vector<int> seven = {35, 40, 45, 50, 55, 59, 64};
    const Case cases[] = {
        {standard_tuning, 15, 2, 5, {standard_tuning, 15, 2, 5, {}}},
        // Clamped: frets to 36, the span to 8; 0 frets means 12.
        {standard_tuning, 40, 0, 12, {standard_tuning, 36, 0, 8, {}}},
        {standard_tuning, 0, 0, 4, {standard_tuning, 12, 0, 4, {}}},
        // Eight strings keep the first seven.
        {{35, 40, 45, 50, 55, 59, 64, 69}, 12, 0, 4, {seven, 12, 0, 4, {}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(finder.SetGuitar(c.tuning, c.frets, c.capo, c.span), c.accepted);
        EXPECT_EQ(ChordFinder::CurrentGuitar(), c.accepted);
    }
    // A capo at the last fret is refused: the one before stays, and the answer says so.
    finder.SetGuitar(standard_tuning, 12, 3, 4);
    EXPECT_EQ(finder.SetGuitar(standard_tuning, 12, 12, 4).capoFret, 3);
    EXPECT_EQ(ChordFinder::CurrentGuitar().capoFret, 3);
}

TEST_F(StateTest, TheInstrumentCarriesTheReachInForce) {
    ChordFinder finder;
    EXPECT_EQ(ChordFinder::CurrentGuitar().reach, ReachSettings{});
    finder.SecondBarre(true);
    finder.MinSoundingStrings(1);  // taken as 2
    finder.Unisons(true);
    finder.OpenStringsOutsideSpan(true);
    EXPECT_EQ(ChordFinder::CurrentGuitar().reach, (ReachSettings{true, 2, true, true}));
    // An instrument change keeps the reach.
    EXPECT_EQ(finder.SetGuitar({55, 62, 69, 76}, 12, 0, 5).reach,
              (ReachSettings{true, 2, true, true}));
}

TEST_F(StateTest, ASearchTellsTheCatalogueEntryAndRootItSelected) {
    ChordFinder finder;
    EXPECT_EQ(finder.SearchedChordType(), std::nullopt);
    EXPECT_EQ(finder.SearchedRoot(), std::nullopt);
    const auto position_of = [&](const std::u16string& symbol) {
        const std::vector<ChordTypeInfo>& types = finder.ChordTypes();
        for (std::size_t i = 0; i < types.size(); ++i) {
            if (types[i].Symbol() == symbol) return static_cast<int>(i);
        }
        return -1;
    };
    struct Case {
        std::u16string text;
        std::u16string symbol;
        int root;
    };
    const Case cases[] = {
        {u"C", u"", 0},
        {u"C\u266Fm7", u"m7", 1},
        // Alterations and a bass keep the entry the symbol names.
        {u"B\u266Dm11\u266D5/D", u"m11", 10},
        {u"C\u266D", u"", 11},
    };
    for (const Case& c : cases) {
        finder.ChordSpec(c.text);
        finder.Search();
        EXPECT_EQ(finder.SearchedChordType(), position_of(c.symbol)) << to_utf8(c.text);
        EXPECT_EQ(finder.SearchedRoot(), c.root) << to_utf8(c.text);
    }
    // A refused text leaves the last accepted search, like the results.
    finder.ChordSpec(u"Cxyz");
    EXPECT_THROW(finder.Search(), InvalidChordSpecException);
    EXPECT_EQ(finder.SearchedRoot(), 11);
}

TEST(RootPitchClass, OfTheRootAtTheHeadOfAText) {
    const std::pair<std::u16string, int> cases[] = {
        {u"C", 0},       {u"C\u266Fm7", 1}, {u"B\u266D7", 10}, {u"C\u266D", 11},
        {u"B\u266F", 0}, {u" F\u266Fm", 6}, {u"H7", -1},       {u"", -1},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ChordFinder::GetRootPitchClass(text), expected) << to_utf8(text);
    }
}

}  // namespace
}  // namespace facade_test
