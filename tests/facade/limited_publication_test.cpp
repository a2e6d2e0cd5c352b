// A publication that follows one limited to the first few results: however the list was
// ordered for that one, this one shows it whole and in order.
#include <vector>

#include "facade_support.h"

namespace {

using namespace facade_test;

using LimitedPublicationTest = FacadeTest;

TEST_F(LimitedPublicationTest, ALaterPublicationWithoutLimitShowsTheWholeListInOrder) {
    ChordFinder whole;
    whole.SetChordOrder(ChordOrder::Natural);
    search(whole, u"G7");
    const std::vector<GuitarChord> expected = results(whole);
    ASSERT_GT(expected.size(), 4u);

    ChordFinder limited;
    limited.ResultLimit(2);
    search(limited, u"G7");
    EXPECT_EQ(limited.SearchResults().Count(), 2);
    // A value outside the enumeration installs no filter: the same list is published again.
    limited.ResultLimit(4);
    dynamic_cast<InversionChordRule&>(*limited.Rules()[0])
        .Inversion(static_cast<InversionChoice>(9));
    const std::vector<GuitarChord> first_four = results(limited);
    EXPECT_EQ(first_four, std::vector<GuitarChord>(expected.begin(), expected.begin() + 4));
    limited.ResultLimit(0);
    dynamic_cast<InversionChordRule&>(*limited.Rules()[0])
        .Inversion(static_cast<InversionChoice>(9));
    EXPECT_EQ(results(limited), expected);
}

}  // namespace
