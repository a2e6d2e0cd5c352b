// The instrument model: kinds and their standard setup, tuning, frets, capo, hand span and
// the pitch at a string and fret.
#include <climits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "guitar/guitar.h"
#include "guitar/guitar_chord.h"
#include "theory/chord_shape.h"
#include "theory/internal_error.h"

namespace Velmora {
namespace {

// Drives a guitar through its setters and reads the result back, first for the setup and pitch
// lookup, then for chord enumeration with settings at their limits. The setters differ on bad
// input: the fret count and tuning are brought into range, the capo is refused and keeps its old
// value, and pitch lookup throws. The enumeration tests depend on those rules, since
// get_all_chords works from whatever the setters stored.
constexpr int std_pitches[6] = {40, 45, 50, 55, 59, 64};

// The string count is asserted first, so a guitar with fewer strings ends this helper before the
// loop asks for a string it lacks.
void expect_standard(const Guitar& g) {
    ASSERT_EQ(g.get_num_gstrings(), 6);
    for (int s = 0; s < 6; ++s) EXPECT_EQ(g.get_open_pitch(s), std_pitches[s]) << "string " << s;
    EXPECT_EQ(g.get_num_frets(), 12);
    EXPECT_EQ(g.get_def_num_frets(), 12);
    EXPECT_EQ(g.get_capo_idx(), 0);
    EXPECT_EQ(g.get_chord_max_num_frets(), 4);
}

// Message of the Internal_error that `f` throws, or "" when it throws none.
template <class F>
std::string internal_error_of(F f) {
    // Internal_error alone is turned into text; an exception of another type passes through and
    // fails the test.
    try {
        f();
    } catch (const Internal_error& e) {
        return e.get_msg();
    }
    return "";
}

TEST(GuitarTest, EveryKindStartsWithTheStandardSetup) {
    expect_standard(Classical_guitar());
    expect_standard(Acoustic_guitar());
    expect_standard(Jazz_guitar());
    expect_standard(Electric_guitar());
}

TEST(GuitarTest, KindIdentifiers) {
    EXPECT_EQ(classical_guitar_kind, 25);
    EXPECT_EQ(acoustic_guitar_kind, 26);
    EXPECT_EQ(jazz_guitar_kind, 27);
    EXPECT_EQ(electric_guitar_kind, 29);
}

TEST(GuitarTest, SetNumFretsDefaultsAndClamps) {
    struct Case {
        int val;
        int expected;
    };
    // Zero and negative counts select the default of 12 and not the nearest valid count 1, while
    // counts above the maximum drop to it: 37 and INT_MAX both give 36.
    const Case cases[] = {
        {0, 12},
        {-3, 12},
        {INT_MIN, 12},
        {1, 1},
        {24, 24},
        {Guitar::max_num_frets, Guitar::max_num_frets},
        {Guitar::max_num_frets + 1, Guitar::max_num_frets},
        {INT_MAX, Guitar::max_num_frets},
    };
    ASSERT_EQ(Guitar::max_num_frets, 36);
    for (const Case& c : cases) {
        Classical_guitar g;
        // Moving off the default first gives the rows that expect 12 their meaning: a setter that
        // ignored 0 would leave 5 here.
        g.set_num_frets(5);
        g.set_num_frets(c.val);
        EXPECT_EQ(g.get_num_frets(), c.expected) << "set_num_frets(" << c.val << ")";
    }
}

TEST(GuitarTest, SetCapoRefusesOutsideTheFrets) {
    struct Case {
        int idx;
        bool accepted;
        int capo_after;  // the capo was 3 before
    };
    // The capo must lie below the last fret: with the default 12 frets, 11 is accepted and 12
    // refused. A refused call returns false and leaves the earlier capo at 3.
    const Case cases[] = {
        {0, true, 0},   {2, true, 2},   {11, true, 11},      {12, false, 3},
        {13, false, 3}, {-1, false, 3}, {INT_MIN, false, 3},
    };
    for (const Case& c : cases) {
        Classical_guitar g;
        ASSERT_TRUE(g.set_capo(3));
        EXPECT_EQ(g.set_capo(c.idx), c.accepted) << "set_capo(" << c.idx << ")";
        EXPECT_EQ(g.get_capo_idx(), c.capo_after) << "set_capo(" << c.idx << ")";
    }
}

TEST(GuitarTest, GetPitchChecksTheFretFirst) {
    struct Case {
        int fret;
        int gstring;
        int pitch;          // when no error
        const char* error;  // "" for none
    };
    // The pitch is the open string plus the fret, so fret 12 on string 5 gives 64 + 12 = 76.
    // Unlike the capo, a note may use fret 12 itself.
    const Case cases[] = {
        {0, 0, 40, ""},
        {12, 0, 52, ""},
        {12, 5, 76, ""},
        {3, 1, 48, ""},
        {13, 0, 0, "invalid fret"},
        {-1, 0, 0, "invalid fret"},
        {0, 6, 0, "invalid string"},
        {0, -1, 0, "invalid string"},
        {-1, 9, 0, "invalid fret"},  // both wrong: the fret is reported
    };
    const Classical_guitar g;
    for (const Case& c : cases) {
        int pitch = -1;
        const std::string err = internal_error_of([&] { pitch = g.get_pitch(c.fret, c.gstring); });
        EXPECT_EQ(err, c.error) << "get_pitch(" << c.fret << ", " << c.gstring << ")";
        if (err.empty()) {
            EXPECT_EQ(pitch, c.pitch);
        }
    }
}

TEST(GuitarTest, CapoDoesNotShiftPitches) {
    Classical_guitar g;
    // Frets count from the nut even with a capo on: fret 2 of string 0 is 40 + 2 = 42, and fret 0
    // behind the capo still answers 40.
    ASSERT_TRUE(g.set_capo(2));
    EXPECT_EQ(g.get_pitch(2, 0), 42);
    EXPECT_EQ(g.get_pitch(0, 0), 40);
}

TEST(GuitarTest, GetPitchFollowsTheFretCount) {
    Classical_guitar g;
    g.set_num_frets(20);
    EXPECT_EQ(g.get_pitch(20, 0), 60);
    EXPECT_EQ(internal_error_of([&] { g.get_pitch(21, 0); }), "invalid fret");
}

TEST(GuitarTest, SetTuningChangesOnlyTheTuning) {
    Classical_guitar g;
    const int five[] = {28, 33, 38, 43, 47};
    g.set_tuning(five, 5);
    EXPECT_EQ(g.get_num_gstrings(), 5);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(g.get_open_pitch(s), five[s]);
    EXPECT_EQ(g.get_pitch(3, 4), 50);
    EXPECT_EQ(internal_error_of([&] { g.get_pitch(0, 5); }), "invalid string");

    const int* std_tuning = nullptr;
    g.get_std_tuning(std_tuning);
    ASSERT_NE(std_tuning, nullptr);
    for (int s = 0; s < 6; ++s) EXPECT_EQ(std_tuning[s], std_pitches[s]);
    EXPECT_EQ(g.get_num_frets(), 12);
}

TEST(GuitarTest, SetTuningKeepsAtMostSevenStrings) {
    struct Case {
        int count;
        int strings;
    };
    const int nine[] = {35, 40, 45, 50, 55, 59, 64, 69, 74};
    // Counts above seven keep the first seven pitches, and negative counts act as zero.
    const Case cases[] = {{9, 7}, {8, 7}, {7, 7}, {3, 3}, {0, 0}, {-1, 0}, {INT_MIN, 0}};
    for (const Case& c : cases) {
        Classical_guitar g;
        g.set_tuning(nine, c.count);
        ASSERT_EQ(g.get_num_gstrings(), c.strings) << "count " << c.count;
        for (int s = 0; s < c.strings; ++s) EXPECT_EQ(g.get_open_pitch(s), nine[s]);
    }
    // No count at all reads nothing.
    Classical_guitar g;
    g.set_tuning(nullptr, 0);
    EXPECT_EQ(g.get_num_gstrings(), 0);
    EXPECT_EQ(internal_error_of([&] { g.get_pitch(0, 0); }), "invalid string");
}

TEST(GuitarTest, SetTuningClampsExtremePitches) {
    Classical_guitar g;
    // Pitches are limited to 1000000 either way, so 1000001 becomes 1000000 while 7 passes
    // unchanged. The bound leaves room for adding a fret to an int.
    const int wild[] = {INT_MAX, INT_MIN, 1000001, -1000001, 1000000, 7};
    g.set_tuning(wild, 6);
    const int expected[] = {1000000, -1000000, 1000000, -1000000, 1000000, 7};
    for (int s = 0; s < 6; ++s) EXPECT_EQ(g.get_open_pitch(s), expected[s]) << "string " << s;
    // The highest fret on the highest clamped string stays far from overflowing.
    EXPECT_EQ(g.get_pitch(12, 0), 1000012);
}

TEST(GuitarTest, HandSpanIsStoredAsGivenUpToItsBound) {
    Classical_guitar g;
    const struct {
        int val;
        // The bound applies to the upper side alone, at 8; zero and negative spans are stored as
        // they are, so code that uses the span must cope with them.
        int stored;
    } cases[] = {{0, 0}, {-2, -2}, {5, 5}, {8, 8}, {9, 8}, {30, 8}, {INT_MAX, 8}};
    for (const auto& c : cases) {
        g.set_chord_max_num_frets(c.val);
        EXPECT_EQ(g.get_chord_max_num_frets(), c.stored) << c.val;
    }
}

// Settings at their limits must enumerate without failing, overflowing or reading out of
// bounds; the sanitizers watch the arithmetic.
TEST(GuitarTest, EnumerationSurvivesSettingsAtTheirLimits) {
    const Counted_handle<Chord_shape> c13(
        new Tetra_chord_shape(u"dominant thirteenth", {u"13"}, "1,3,(5),b7,(9),13"));
    struct Case {
        const char* name;
        int frets;
        int capo;
        int span;
        bool expect_some;
    };
    // The setters alter some of these before the search sees them: the INT_MAX span is stored as 8
    // and 1000 frets as 36. The span of -5 goes through unchanged and yields nothing.
    const Case cases[] = {
        {"span far beyond the frets", 12, 0, INT_MAX, true},
        {"negative span", 12, 0, -5, false},
        {"most frets", 1000, 0, 4, true},
        {"capo on the last fret", 12, 11, 4, false},
    };
    for (const Case& c : cases) {
        Classical_guitar g;
        g.set_num_frets(c.frets);
        ASSERT_TRUE(g.set_capo(c.capo)) << c.name;
        g.set_chord_max_num_frets(c.span);
        Guitar_chord_list list;
        get_all_chords(g, 48, c13, list);
        EXPECT_EQ(!list.empty(), c.expect_some) << c.name;
    }
}

// Fewer frets after a capo was set leave the capo beyond the last fret: nothing can be
// played, and the window bounds must not be computed from an inverted range.
TEST(GuitarTest, CapoBeyondFewerFretsEnumeratesNothing) {
    const Counted_handle<Chord_shape> major(new Tetra_chord_shape(u"major", {u""}, "1,3,5"));
    Classical_guitar g;
    // The order matters: set_capo checks against the 12 frets present now, and would refuse 10
    // once the count is 5. set_num_frets does not move the capo.
    ASSERT_TRUE(g.set_capo(10));
    g.set_num_frets(5);
    ASSERT_EQ(g.get_capo_idx(), 10);
    Guitar_chord_list list;
    get_all_chords(g, 48, major, list);
    EXPECT_TRUE(list.empty());
}

TEST(GuitarTest, ExtremeTuningEnumeratesWithoutOverflow) {
    const Counted_handle<Chord_shape> major(new Tetra_chord_shape(u"major", {u""}, "1,3,5"));
    Classical_guitar g;
    // set_tuning clamps these to 1000000 for the first four strings and -1000000 for the last two,
    // so the search meets equal huge pitches and a drop of 2000000 between neighbours.
    const int wild[] = {INT_MAX - 3, INT_MAX - 2, INT_MAX - 1, INT_MAX, INT_MIN, INT_MIN + 1};
    g.set_tuning(wild, 6);
    Guitar_chord_list list;
    get_all_chords(g, 48, major, list);
    for (const Guitar_chord* chord : list) EXPECT_GE(chord->get_num_notes(), 4);
}

}  // namespace
}  // namespace Velmora
