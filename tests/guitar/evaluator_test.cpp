// Playability: barres, finger assignment, the finger span test, the retries with a barre,
// silent strings and the score, on the standard guitar.
#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "case_name.h"
#include "guitar/chord_evaluator.h"
#include "guitar/guitar_chord.h"

namespace Velmora {
namespace {

constexpr int std_pitches[6] = {40, 45, 50, 55, 59, 64};
constexpr int X = -1;  // a silent string

using Finger = std::pair<int, int>;  // (fret, string)

struct Case {
    const char* name;
    std::array<int, 6> frets;  // per string, X for silent
    int capo;
    bool playable;
    // The rest only for a playable case.
    float pl_score;
    Finger barre0;  // (0, 0): no main barre
    bool barre1;
    std::vector<Finger> fingers;
    int start_fret, end_fret;
    int silent, silent_outside, silent_btw_index_n_thumb;
};

Case unplayable(const char* name, std::array<int, 6> frets) {
    Case c{};
    c.name = name;
    c.frets = frets;
    return c;
}

const Case cases[] = {
    {"C major",
     {X, 3, 2, 0, 1, 0},
     0,
     true,
     650,
     {0, 0},
     false,
     {{1, 4}, {2, 2}, {3, 1}},
     0,
     3,
     2,
     2,
     0},
    {"F barre",
     {1, 3, 3, 2, 1, 1},
     0,
     true,
     11100,
     {1, 0},
     false,
     {{1, 0}, {2, 3}, {3, 1}, {3, 2}},
     1,
     3,
     1,
     1,
     0},
    {"A-shape barre",
     {X, 3, 5, 5, 5, 3},
     0,
     true,
     10850,
     {3, 1},
     false,
     {{3, 1}, {5, 2}, {5, 3}, {5, 4}},
     3,
     5,
     2,
     2,
     0},
    {"E minor, two fingers",
     {0, 2, 2, 0, 0, 0},
     0,
     true,
     250,
     {0, 0},
     false,
     {{2, 1}, {2, 2}},
     0,
     2,
     1,
     1,
     0},
    {"open strings only", {0, X, X, 0, 0, 0}, 0, true, 40, {0, 0}, false, {}, 0, 0, 3, 1, 2},
    unplayable("five stopped notes at five frets", {1, 2, 3, 4, 5, X}),
    unplayable("a main barre of two leaves four notes", {1, 1, 2, 3, 4, 5}),
    // Four stopped notes need no barre, but the ring finger would lie two frets above the
    // middle one; the retry lays the index across fret 2.
    {"retry finds the main barre",
     {X, 2, 4, 2, 5, X},
     0,
     true,
     10850,
     {2, 1},
     false,
     {{2, 1}, {4, 2}, {5, 4}},
     2,
     5,
     3,
     3,
     0},
    unplayable("retry barre blocked by an open string above", {X, 3, 5, 5, 0, 3}),
    {"retry barre with an open string below",
     {0, X, 3, 5, 5, 3},
     0,
     true,
     10720,
     {3, 2},
     false,
     {{3, 2}, {5, 3}, {5, 4}},
     0,
     5,
     2,
     1,
     1},
    unplayable("barre step blocked by an open string above", {3, 5, 5, 3, 3, 0}),
    // Needing the second barre already in the barre step is refused.
    unplayable("second barre in the barre step", {1, 3, 3, 2, 4, 4}),
    // The finger step may still use it.
    {"second barre from the finger step",
     {1, 2, 4, 4, X, X},
     0,
     true,
     50800,
     {0, 0},
     true,
     {{1, 0}, {2, 1}, {4, 2}},
     1,
     4,
     3,
     3,
     0},
    // Beyond four fretted notes too: the main barre leaves three notes too far apart, and
    // the finger step's retry lays a second finger across the two highest.
    {"second barre over a main barre from the finger step",
     {1, 1, 2, 4, 4, X},
     0,
     true,
     60950,
     {1, 0},
     true,
     {{1, 0}, {2, 2}, {4, 3}},
     1,
     4,
     2,
     2,
     0},
    {"span 1-2-3-4",
     {1, 2, 3, 4, X, X},
     0,
     true,
     850,
     {0, 0},
     false,
     {{1, 0}, {2, 1}, {3, 2}, {4, 3}},
     1,
     4,
     3,
     3,
     0},
    {"span 1-3-3-4 (index to middle not tested)",
     {1, 3, 3, 4, X, X},
     0,
     true,
     850,
     {0, 0},
     false,
     {{1, 0}, {3, 1}, {3, 2}, {4, 3}},
     1,
     4,
     3,
     3,
     0},
    unplayable("span 1-2-4-5", {1, 2, 4, 5, X, X}),
    unplayable("span 1-2-4-5 over an open string", {0, 1, 2, 4, 5, X}),
    // One silent string inside the chord costs 20.
    {"four strings 1, 2, 4, 5",
     {X, 3, 2, X, 1, 0},
     0,
     true,
     670,
     {0, 0},
     false,
     {{1, 4}, {2, 2}, {3, 1}},
     0,
     3,
     3,
     2,
     0},
    // Notes at the capo fret are open.
    {"C shape at capo 2",
     {X, 5, 4, 2, 3, 2},
     2,
     true,
     650,
     {0, 0},
     false,
     {{3, 4}, {4, 2}, {5, 1}},
     2,
     5,
     2,
     2,
     0},
    {"silent string between thumb and index",
     {3, X, 2, 0, 1, 0},
     0,
     true,
     720,
     {0, 0},
     false,
     {{1, 4}, {2, 2}, {3, 0}},
     0,
     3,
     2,
     1,
     1},
};

std::vector<Guitar_note_handle> notes_of(const Case& c) {
    std::vector<Guitar_note_handle> notes;
    for (int s = 0; s < 6; ++s) {
        if (c.frets[s] == X) continue;
        notes.emplace_back(
            new Guitar_chord_note(nullptr, std_pitches[s] + c.frets[s], c.frets[s], s));
    }
    return notes;
}

void check(const Case& c, const std::vector<Guitar_note_handle>& notes) {
    const int n = static_cast<int>(notes.size());
    Chord_evaluator evaluator(notes.data(), n, c.capo);
    ASSERT_EQ(evaluator.is_chord_playable(), c.playable);
    if (!c.playable) return;

    EXPECT_EQ(evaluator.get_pl_score(), c.pl_score);
    EXPECT_EQ(evaluator.use_barre0(), c.barre0.first != 0);
    if (evaluator.use_barre0()) {
        EXPECT_EQ(evaluator.get_barre0_fret(), c.barre0.first);
        EXPECT_EQ(evaluator.get_barre0_gstr(), c.barre0.second);
    }
    EXPECT_EQ(evaluator.use_barre1(), c.barre1);
    std::vector<Finger> fingers;
    for (int i = 0; i < evaluator.get_num_top_pl_fret_notes(); ++i) {
        fingers.emplace_back(evaluator.get_top_pl_fret(i), evaluator.get_top_pl_gstr(i));
    }
    EXPECT_EQ(fingers, c.fingers);

    // The fingering takes over the hand position and scores.
    const Guitar_chord chord(nullptr, notes.data(), n, c.capo, 6, evaluator);
    EXPECT_EQ(chord.get_pl_score(), c.pl_score);
    EXPECT_EQ(chord.get_start_fret(), c.start_fret);
    EXPECT_EQ(chord.get_end_fret(), c.end_fret);
    EXPECT_EQ(chord.get_barre0_fret(), c.barre0.first);
    EXPECT_EQ(chord.get_barre0_gstr(), c.barre0.second);
    EXPECT_EQ(chord.use_barre0(), c.barre0.first != 0);
    EXPECT_EQ(chord.get_num_notes(), n);
    EXPECT_EQ(chord.get_num_gstrings(), 6);
    EXPECT_EQ(chord.get_capo_idx(), c.capo);
    EXPECT_EQ(chord.get_num_silent_gstrings(), c.silent);
    EXPECT_EQ(chord.get_num_silent_gstrings_outside_chord(), c.silent_outside);
    EXPECT_EQ(chord.get_num_silent_gstrings_btw_index_n_thumb(), c.silent_btw_index_n_thumb);
}

class EvaluatorTest : public ::testing::TestWithParam<Case> {};

// Calls `fn` with the notes in every order.
template <class Fn>
void for_each_order(const std::vector<Guitar_note_handle>& notes, Fn fn) {
    std::vector<std::size_t> order(notes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    do {
        std::vector<Guitar_note_handle> ordered;
        for (std::size_t i : order) ordered.push_back(notes[i]);
        fn(ordered);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_P(EvaluatorTest, Fingering) {
    // The evaluator sorts the notes itself: the order given does not matter.
    for_each_order(notes_of(GetParam()), [&](const std::vector<Guitar_note_handle>& notes) {
        SCOPED_TRACE("first note on string " + std::to_string(notes.front()->get_gstring()));
        check(GetParam(), notes);
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, EvaluatorTest, ::testing::ValuesIn(cases), case_name<Case>);

TEST(EvaluatorSilentStringsTest, CountedOverSevenPositions) {
    struct Silent_case {
        const char* name;
        std::vector<int> strings;
        int silent, outside, btw;
    };
    const Silent_case silent_cases[] = {
        {"six of six", {0, 1, 2, 3, 4, 5}, 1, 1, 0},
        {"seven of seven", {0, 1, 2, 3, 4, 5, 6}, 0, 0, 0},
        {"four, one inside", {1, 2, 4, 5}, 3, 2, 0},
        {"four, gap above the thumb", {0, 3, 4, 5}, 3, 1, 2},
        {"one string", {3}, 6, 6, 0},
    };
    for (const Silent_case& c : silent_cases) {
        std::vector<Guitar_note_handle> notes;
        for (int s : c.strings)
            notes.emplace_back(new Guitar_chord_note(nullptr, 40 + 5 * s, 0, s));
        for_each_order(notes, [&](const std::vector<Guitar_note_handle>& ordered) {
            Chord_evaluator evaluator(ordered.data(), static_cast<int>(ordered.size()), 0);
            ASSERT_TRUE(evaluator.is_chord_playable()) << c.name;
            const Guitar_chord chord(nullptr, ordered.data(), static_cast<int>(ordered.size()), 0,
                                     7, evaluator);
            EXPECT_EQ(chord.get_num_silent_gstrings(), c.silent) << c.name;
            EXPECT_EQ(chord.get_num_silent_gstrings_outside_chord(), c.outside) << c.name;
            EXPECT_EQ(chord.get_num_silent_gstrings_btw_index_n_thumb(), c.btw) << c.name;
            // Open strings only: the score is the inside silent strings alone.
            EXPECT_EQ(chord.get_pl_score(), 20.0f * static_cast<float>(c.silent - c.outside))
                << c.name;
        });
    }
}

TEST(EvaluatorSettingTest, SecondBarreIsOffByDefault) {
    EXPECT_FALSE(Reach_settings().playable_if_barre1);
}

}  // namespace
}  // namespace Velmora
