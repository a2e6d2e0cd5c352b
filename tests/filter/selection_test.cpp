// A collection asked for only the first few of the natural order: those few exactly as the
// full sort has them, the floors that spare the others never above a score, and a list
// completed in its order when more is asked for later.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filter/guitar_chord_coln.h"
#include "guitar/chord_generator.h"
#include "guitar/guitar_chord.h"
#include "guitar/natural_order.h"
#include "theory/chord_shape_mgr.h"

namespace Velmora {
namespace {

struct Instrument {
    const char* name;
    std::vector<int> tuning;
    int frets;
    int span;
    Reach_settings reach;
};

Reach_settings second_barre() {
    Reach_settings reach;
    reach.playable_if_barre1 = true;
    return reach;
}

const Instrument instruments[] = {
    {"standard", {40, 45, 50, 55, 59, 64}, 12, 4, {}},
    {"seven-string", {35, 40, 45, 50, 55, 59, 64}, 24, 5, {}},
    {"ukulele", {67, 60, 64, 69}, 15, 4, {}},
    {"standard, second barre", {40, 45, 50, 55, 59, 64}, 12, 4, second_barre()},
};

class SelectionTest : public ::testing::TestWithParam<const Instrument*> {
  protected:
    void SetUp() override {
        const Instrument& instrument = *GetParam();
        chord_generator.set_tuning(instrument.tuning.data(),
                                   static_cast<int>(instrument.tuning.size()));
        chord_generator.set_num_frets(instrument.frets);
        chord_generator.set_capo(0);
        chord_generator.set_chord_max_num_frets(instrument.span);
        chord_generator.set_reach(instrument.reach);
        saved_order = chord_comparator_id;
        chord_comparator_id = by_natural_score_id;
    }
    void TearDown() override {
        chord_comparator_id = saved_order;
        const int standard[] = {40, 45, 50, 55, 59, 64};
        chord_generator.set_tuning(standard, 6);
        chord_generator.set_num_frets(12);
        chord_generator.set_chord_max_num_frets(4);
        chord_generator.set_reach({});
    }

    Chord_comparator_id saved_order = by_fret_id;
};

void use_rules(Guitar_chord_coln& coln, bool default_rules) {
    // Either way the list is stale, so the next read filters and orders it anew.
    if (default_rules) {
        coln.set_default_predicates();
    } else {
        coln.clear();
    }
}

// Every catalogue type and root: the first 1, 2 and 5 of a fresh list are the full sort's
// first, and the rest of the list, once asked for, is the full sort itself.
TEST_P(SelectionTest, TheFirstFewAreTheFullSortsFirst) {
    const Chord_shape_mgr catalogue(std::string(TAVRILO_SOURCE_DIR) + "/data/chord_types.xml");
    ASSERT_GT(catalogue.get_num_shapes(), 0);
    int failures = 0;
    int lists_longer_than_five = 0;
    for (int t = 0; t < catalogue.get_num_shapes() && failures < 10; ++t) {
        const Counted_handle<Chord_shape>& shape = catalogue.get_chord_shape(t);
        for (int root = 0; root < 12; ++root) {
            Guitar_chord_coln coln(root, shape);
            for (Guitar_chord* chord : *coln.get_all_chords()) {
                // Floors are worked out from the notes each time: the kept score does not
                // enter them.
                const float cheap = cheap_natural_score_floor(*chord);
                const float floor = natural_score_floor(*chord);
                if (!(cheap <= floor && floor <= chord->get_natural_score()) && ++failures <= 10) {
                    ADD_FAILURE() << chord->to_string(true) << ": floors " << cheap << ", " << floor
                                  << " over " << chord->get_natural_score();
                }
            }
            for (const bool default_rules : {false, true}) {
                use_rules(coln, default_rules);
                std::vector<Guitar_chord*> expected = *coln.get_chords();
                std::stable_sort(expected.begin(), expected.end(), less_by_natural_score);
                if (expected.size() > 5) ++lists_longer_than_five;
                for (const std::size_t count : {1u, 2u, 5u}) {
                    use_rules(coln, default_rules);
                    const std::vector<Guitar_chord*> first = *coln.get_chords(count);
                    const std::size_t n = std::min(count, expected.size());
                    const std::vector<Guitar_chord*>& whole = *coln.get_chords();
                    const bool ok = first.size() == expected.size() &&
                                    std::equal(first.begin(), first.begin() + static_cast<long>(n),
                                               expected.begin()) &&
                                    whole == expected;
                    if (!ok && ++failures <= 10) {
                        ADD_FAILURE() << "chord type " << t << " root " << root
                                      << (default_rules ? " with rules" : " without rules")
                                      << ", first " << count;
                    }
                }
            }
        }
    }
    EXPECT_GT(lists_longer_than_five, 20);  // the selection ran
}

INSTANTIATE_TEST_SUITE_P(Instruments, SelectionTest, ::testing::ValuesIn([] {
                             std::vector<const Instrument*> all;
                             for (const Instrument& instrument : instruments) {
                                 all.push_back(&instrument);
                             }
                             return all;
                         }()));

// The floors count the fingers a hand needs at the least, one per stopped fret: a hand the
// fingers cannot make gets no fingers in its score, and its floors must not count them
// either. Typed fingerings reach hands the enumeration never makes.
TEST(NaturalFloorTest, FloorsStayBelowTheScoreOfHandsWithoutFingers) {
    const int standard[] = {40, 45, 50, 55, 59, 64};
    chord_generator.set_tuning(standard, 6);
    chord_generator.set_num_frets(12);
    chord_generator.set_chord_max_num_frets(4);
    const char* const fingerings[] = {
        "[1 2 1 2 1 2]",   // six notes, two frets, no barre
        "[1 2 3 4 3 2]",   // six fingers
        "[1B 2 3 4 3 2]",  // the barre's fret holds one note: five fingers still
        "[1B 1 3 4 3 2]",  // five
        "[X 3 2 0 1 0]",   // fingered: the floors count three fingers
    };
    for (const char* text : fingerings) {
        std::string err;
        std::unique_ptr<Basic_guitar_chord> chord(Basic_guitar_chord::construct_chord(text, err));
        ASSERT_TRUE(chord) << text << ": " << err;
        const float score = calc_natural_score(*chord);
        EXPECT_LE(cheap_natural_score_floor(*chord), natural_score_floor(*chord)) << text;
        EXPECT_LE(natural_score_floor(*chord), score) << text;
    }
}

// A list ordered only at its front is never read as sorted: a larger count, a full read,
// another order and an unknown one all see the whole list.
TEST(SelectionStateTest, APartlyOrderedListIsCompletedWhenMoreIsAsked) {
    const int standard[] = {40, 45, 50, 55, 59, 64};
    chord_generator.set_tuning(standard, 6);
    const Chord_comparator_id saved = chord_comparator_id;
    chord_comparator_id = by_natural_score_id;
    const Counted_handle<Chord_shape> shape(new Tetra_chord_shape(u"test", {u""}, "1,b3,5,b7"));
    Guitar_chord_coln coln(2, shape);
    coln.clear();
    std::vector<Guitar_chord*> expected(coln.get_all_chords()->begin(),
                                        coln.get_all_chords()->end());
    std::sort(expected.begin(), expected.end(), less_by_natural_score);
    ASSERT_GT(expected.size(), 10u);

    const std::vector<Guitar_chord*>* list = coln.get_chords(2);
    EXPECT_TRUE(coln.is_valid());
    EXPECT_EQ(list->size(), expected.size());
    EXPECT_EQ(coln.get_chords(1), list);
    EXPECT_TRUE(std::equal(list->begin(), list->begin() + 2, expected.begin()));
    EXPECT_EQ(coln.get_chords(6), list);
    EXPECT_TRUE(std::equal(list->begin(), list->begin() + 6, expected.begin()));
    EXPECT_EQ(*coln.get_chords(), expected);

    // The order in force at filtering completes the list, even once the process-wide order
    // has changed, as a full sort at filtering would have left it.
    coln.clear();
    coln.get_chords(1);
    chord_comparator_id = by_fret_id;
    EXPECT_TRUE(std::equal(list->begin(), list->begin() + 3, coln.get_chords(3)->begin()));
    EXPECT_TRUE(std::equal(list->begin(), list->begin() + 3, expected.begin()));
    EXPECT_EQ(*coln.get_chords(), expected);
    coln.reorder(by_pl_score_id);
    EXPECT_EQ(*coln.get_chords(1), *coln.get_chords());

    // An unknown order fails every read, the list staying stale.
    chord_comparator_id = static_cast<Chord_comparator_id>(7);
    coln.clear();
    EXPECT_THROW(coln.get_chords(1), const char*);
    EXPECT_FALSE(coln.is_valid());
    chord_comparator_id = saved;
}

}  // namespace
}  // namespace Velmora
