// The natural order: a total order whatever the list and its arrangement, the fingers a
// shape needs, and the parts of the score a typed fingering can and cannot carry.
#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filter/guitar_chord_coln.h"
#include "guitar/chord_evaluator.h"
#include "guitar/chord_generator.h"
#include "guitar/guitar.h"
#include "guitar/guitar_chord.h"
#include "guitar/natural_order.h"

namespace Velmora {
namespace {

constexpr int X = -1;
const int std_pitches[6] = {40, 45, 50, 55, 59, 64};

// Everything that tells two fingerings apart: the fret and degree of every string.
std::string key_of(const Guitar_chord& chord) {
    std::array<std::string, max_num_gstrings> strings;
    for (int i = 0; i < chord.get_num_notes(); ++i) {
        const Guitar_chord_note& note = *chord.get_note(i);
        const Chord_shape_note* info = note.get_chord_info();
        strings.at(static_cast<std::size_t>(note.get_gstring())) =
            std::to_string(note.get_fret()) + "/" + std::to_string(info ? info->get_degree() : 0);
    }
    std::string key;
    for (const std::string& s : strings) key += (s.empty() ? "x" : s) + " ";
    return key;
}

std::vector<std::string> keys_of(const std::vector<Guitar_chord*>& chords) {
    std::vector<std::string> keys;
    for (const Guitar_chord* chord : chords) keys.push_back(key_of(*chord));
    return keys;
}

TEST(NaturalOrderTest, IsATotalOrderWhateverTheArrangement) {
    struct Case {
        std::vector<int> tuning;
        const char* formula;
        bool second_barre;
    };
    const Case cases[] = {
        {{40, 45, 50, 55, 59, 64}, "1,3,5", false},
        {{40, 45, 50, 55, 59, 64}, "1,b3,5,b7", true},
        {{40, 45, 50, 55, 59, 64}, "1,3,(5),b7,(9),13", true},
        {{35, 40, 45, 50, 55, 59, 64}, "1,3,5", false},
        {{67, 60, 64, 69}, "1,3,5,b7", false},
    };
    std::mt19937 random(14);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        Classical_guitar guitar;
        guitar.set_tuning(c.tuning.data(), static_cast<int>(c.tuning.size()));
        Reach_settings reach;
        reach.playable_if_barre1 = c.second_barre;
        guitar.set_reach(reach);
        const Counted_handle<Chord_shape> shape(new Tetra_chord_shape(u"test", {u""}, c.formula));
        Guitar_chord_list list;
        get_all_chords(guitar, 48, shape, list);
        ASSERT_GT(list.size(), 3u);

        std::vector<Guitar_chord*> sorted(list.begin(), list.end());
        std::sort(sorted.begin(), sorted.end(), less_by_natural_score);
        const std::vector<std::string> expected = keys_of(sorted);
        std::sort(sorted.begin(), sorted.end(), less_by_natural_score);
        EXPECT_EQ(keys_of(sorted), expected);
        for (int round = 0; round < 3; ++round) {
            std::vector<Guitar_chord*> shuffled(list.begin(), list.end());
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            std::sort(shuffled.begin(), shuffled.end(), less_by_natural_score);
            EXPECT_EQ(keys_of(shuffled), expected);
        }
        // Only fingerings that nothing tells apart are held equal.
        for (const Guitar_chord* a : list) {
            for (const Guitar_chord* b : list) {
                const bool before = less_by_natural_score(a, b);
                const bool after = less_by_natural_score(b, a);
                ASSERT_FALSE(before && after);
                if (!before && !after) {
                    ASSERT_EQ(key_of(*a), key_of(*b));
                }
            }
        }
    }
}

// A list sorts on keys read once per fingering; it must end as the comparator orders it,
// ties of natural score and playability included (second barres give many).
TEST(NaturalOrderTest, AListSortsAsTheComparatorOrders) {
    const int tuning[] = {40, 45, 50, 55, 59, 64};
    chord_generator.set_tuning(tuning, 6);
    chord_generator.set_num_frets(12);
    chord_generator.set_capo(0);
    chord_generator.set_chord_max_num_frets(4);
    Reach_settings reach;
    reach.playable_if_barre1 = true;
    chord_generator.set_reach(reach);
    const Chord_comparator_id before = chord_comparator_id;
    chord_comparator_id = by_natural_score_id;
    for (const char* formula : {"1,3,5", "1,b3,5,b7", "1,3,(5),b7,(9),13"}) {
        SCOPED_TRACE(formula);
        const Counted_handle<Chord_shape> shape(new Tetra_chord_shape(u"test", {u""}, formula));
        Guitar_chord_coln coln(0, shape);
        coln.clear();
        std::vector<Guitar_chord*> expected(coln.get_all_chords()->begin(),
                                            coln.get_all_chords()->end());
        std::sort(expected.begin(), expected.end(), less_by_natural_score);
        EXPECT_EQ(keys_of(*coln.get_chords()), keys_of(expected));
    }
    chord_comparator_id = before;
    chord_generator.set_reach({});
}

// The fingering `frets` on the standard guitar (notes without chord degrees), evaluated
// with the second barre allowed.
std::unique_ptr<Guitar_chord> evaluated(std::array<int, 6> frets) {
    std::vector<Guitar_note_handle> notes;
    for (int s = 0; s < 6; ++s) {
        if (frets[s] == X) continue;
        notes.emplace_back(new Guitar_chord_note(nullptr, std_pitches[s] + frets[s], frets[s], s));
    }
    std::stable_sort(notes.begin(), notes.end());
    const int n = static_cast<int>(notes.size());
    Reach_settings reach;
    reach.playable_if_barre1 = true;
    Chord_evaluator evaluator(notes.data(), n, 0, reach);
    if (!evaluator.is_chord_playable()) return nullptr;
    return std::make_unique<Guitar_chord>(nullptr, notes.data(), n, 0, 6, evaluator);
}

TEST(NaturalOrderTest, ATypedFingeringWithoutRootMarksIsNotChargedForItsBass) {
    auto typed_score = [](const char* text) {
        std::string error;
        const std::unique_ptr<Basic_guitar_chord> chord(
            Basic_guitar_chord::construct_chord(text, error));
        EXPECT_TRUE(chord) << text << ": " << error;
        return chord ? chord->get_natural_score() : -1.0f;
    };
    // C major with E in the bass: unmarked, marked as C (an inversion), marked as E.
    const float unmarked = typed_score("[0 3 2 0 1 0]");
    EXPECT_EQ(typed_score("[0 3R 2 0 1 0]"), unmarked + Natural_weights::bass_not_root);
    EXPECT_EQ(typed_score("[0R 3 2 0 1 0]"), unmarked);
    // A typed fingering scores as the same fingering found by a search.
    const std::unique_ptr<Guitar_chord> found = evaluated({X, 3, 2, 0, 1, 0});
    ASSERT_TRUE(found);
    EXPECT_EQ(typed_score("[X 3 2 0 1 0]"), found->get_natural_score());
}

}  // namespace
}  // namespace Velmora
