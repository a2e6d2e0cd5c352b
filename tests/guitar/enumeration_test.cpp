// Enumeration of fingerings: candidates, windows, string subsets, the odometer, the fixed
// order of the result; and the voicing acceptance test it applies to every candidate.
#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filter/ok_shape.h"
#include "guitar/chord_evaluator.h"
#include "guitar/guitar.h"
#include "guitar/guitar_chord.h"
#include "theory/chord_shape.h"
#include "theory/chord_shape_mgr.h"
#include "theory/pitch.h"

namespace Velmora {
namespace {

// Frets are never negative, so -1 cannot be mistaken for an open string, which is fret 0. Code
// that shifts or compares whole fret vectors has to treat it apart: adding 2 to it would turn a
// silent string into fret 1.
constexpr int X = -1;  // a silent string
// 48 is a multiple of 12, so the root's pitch class is 0. That lets the altered basses below be
// read both as pitch classes and as semitones above the root: 4 is E, 2 is D, 11 is B.
constexpr int root_c = 48;

using Shape_handle = Counted_handle<Chord_shape>;

// The handle returned holds the chord type made here with new. A negative altered_bass leaves the
// type without one, and the test is >= 0 because pitch class 0, a C in the bass, is a legal value.
Shape_handle make_shape(const char* formula, int altered_bass = -1) {
    auto* shape = new Tetra_chord_shape(u"test", {u""}, formula);
    if (altered_bass >= 0) shape->set_altered_bass(altered_bass);
    return Shape_handle(shape);
}

// A degree in parentheses may be missing from a voicing; a bare one must sound. The voicing cases
// further down show it: 1,3,(5),7 is accepted without its fifth, while 1,3,5 without its third is
// refused.
const char* const major = "1,3,5";
// Six degrees, two of them optional, leave 1, 3, b7 and 13 as the ones that must sound. So the
// chord still fits on four strings, the fewest the default settings list.
const char* const thirteenth = "1,3,(5),b7,(9),13";
const char* const half_diminished = "1,b3,b5,b7";

// Fret per string of the guitar, X for a silent string.
std::vector<int> frets_of(const Guitar_chord& chord) {
    // A chord keeps its notes by ascending pitch, not by string, so each fret is placed through
    // the note's own string number. Strings that no note claims keep X, and at() throws if a note
    // names a string the chord does not have.
    std::vector<int> frets(static_cast<std::size_t>(chord.get_num_gstrings()), X);
    for (int i = 0; i < chord.get_num_notes(); ++i) {
        const Guitar_chord_note& note = *chord.get_note(i);
        frets.at(static_cast<std::size_t>(note.get_gstring())) = note.get_fret();
    }
    return frets;
}

// Pitch order and string order differ as soon as a lower string is stopped high or the tuning is
// re-entrant, so the numbers are sorted. Callers compare the result with ascending lists such as
// {1, 2, 3, 4, 5} and use it as part of an ordering key.
std::vector<int> strings_of(const Guitar_chord& chord) {
    std::vector<int> strings;
    for (int i = 0; i < chord.get_num_notes(); ++i)
        strings.push_back(chord.get_note(i)->get_gstring());
    std::sort(strings.begin(), strings.end());
    return strings;
}

// Used in failure messages only: {X, 3, 2, 0, 1, 0} reads "x 3 2 0 1 0", lowest string index
// first.
std::string text_of(const std::vector<int>& frets) {
    std::string text;
    for (int f : frets)
        text += (text.empty() ? "" : " ") + (f == X ? std::string("x") : std::to_string(f));
    return text;
}

// Fret numbers are absolute, counted from the nut even with a capo. `frets` is an exclusive bound,
// so 12 allows frets 0 to 11, and `capo` is the fret at which a string counts as open. `span` is
// how many neighbouring frets the stopped notes may cover.
struct Instrument {
    const char* name;
    std::vector<int> tuning;
    int frets;
    int capo;
    int span;
};

const std::vector<int> standard = {40, 45, 50, 55, 59, 64};
const std::vector<int> seven_string = {35, 40, 45, 50, 55, 59, 64};

Classical_guitar make_guitar(const Instrument& setup) {
    Classical_guitar g;
    g.set_tuning(setup.tuning.data(), static_cast<int>(setup.tuning.size()));
    g.set_num_frets(setup.frets);
    // A refused capo records a failure but the guitar is still returned, so mismatches reported
    // later in the same test may only follow from this one.
    if (!g.set_capo(setup.capo)) ADD_FAILURE() << "capo refused";
    g.set_chord_max_num_frets(setup.span);
    return g;
}

// ---- Candidates and the odometer ----

TEST(CandidatesTest, OneListPerStringInFretOrder) {
    // `candidate_frets` has one list per string of the six-string tuning, in ascending fret order.
    // It must hold six entries, since the loop below indexes it for strings 0 to 5.
    struct Case {
        const char* name;
        int frets;
        int capo;
        std::vector<std::vector<int>> candidate_frets;  // per string
    };
    // Worked for string 0, open at pitch 40 (E): C major has pitch classes 0, 4 and 7, met at 40,
    // 43 and 48, so at frets 0, 3 and 8. The next one is 52 at fret 12, which a 12-fret neck
    // excludes and a 15-fret neck includes. A capo at 2 removes the candidates at fret 0 and
    // leaves the other fret numbers unchanged.
    const Case cases[] = {
        {"no capo", 12, 0, {{0, 3, 8}, {3, 7, 10}, {2, 5, 10}, {0, 5, 9}, {1, 5, 8}, {0, 3, 8}}},
        {"capo at 2", 12, 2, {{3, 8}, {3, 7, 10}, {2, 5, 10}, {5, 9}, {5, 8}, {3, 8}}},
        {"15 frets",
         15,
         0,
         {{0, 3, 8, 12}, {3, 7, 10}, {2, 5, 10, 14}, {0, 5, 9, 12}, {1, 5, 8, 13}, {0, 3, 8, 12}}},
    };
    const Shape_handle shape = make_shape(major);
    for (const Case& c : cases) {
        const Classical_guitar g = make_guitar({c.name, standard, c.frets, c.capo, 4});
        Guitar_note_list notes[max_num_gstrings];
        int num_notes[max_num_gstrings];
        g.get_chord_notes(root_c, shape, notes, num_notes);
        // The loop runs over every slot of the arrays, not just the six strings in use, because
        // the unused slots must come back empty with a count of 0.
        for (int s = 0; s < max_num_gstrings; ++s) {
            const std::vector<int> expected = s < 6 ? c.candidate_frets[s] : std::vector<int>();
            std::vector<int> frets;
            for (const Guitar_note_handle& note : notes[s]) {
                frets.push_back(note->get_fret());
                EXPECT_EQ(note->get_gstring(), s);
                EXPECT_EQ(note->get_pitch(), standard[s] + note->get_fret());
                ASSERT_NE(note->get_chord_info(), nullptr);
                // The candidate carries its sounding pitch while the degree holds only a distance
                // from the root, so the two can agree only up to octaves.
                EXPECT_TRUE(same_pitch_class(
                    note->get_pitch(),
                    root_c + static_cast<int>(note->get_chord_info()->get_root_dist())));
                EXPECT_EQ(note->is_root_note(), note->get_chord_info()->get_degree() == 1);
            }
            EXPECT_EQ(frets, expected) << c.name << ", string " << s;
            EXPECT_EQ(num_notes[s], static_cast<int>(expected.size()))
                << c.name << ", string " << s;
        }
    }
}

TEST(CandidatesTest, MostFretsHoldEveryPitchClassThreeTimes) {
    // Seven degrees and an added bass: eight pitch classes on 36 frets.
    const Shape_handle shape = make_shape("1,3,5,b7,9,#11,13", 1);
    Classical_guitar g;
    g.set_num_frets(1000);
    // The request for 1000 frets is cut to 36. The count below rests on that limit, hence the
    // assertion before going on.
    ASSERT_EQ(g.get_num_frets(), 36);
    Guitar_note_list notes[max_num_gstrings];
    int num_notes[max_num_gstrings];
    g.get_chord_notes(root_c, shape, notes, num_notes);
    for (int s = 0; s < 6; ++s) {
        // Frets 0 to 35 are three full octaves, so each of the 8 pitch classes appears exactly 3
        // times on a string whatever its open pitch: 8 * 3 = 24.
        EXPECT_EQ(num_notes[s], 24) << "string " << s;
        for (std::size_t i = 1; i < notes[s].size(); ++i) {
            // Strictly rising, because with eight distinct pitch classes no fret can carry two
            // candidates.
            EXPECT_LT(notes[s][i - 1]->get_fret(), notes[s][i]->get_fret());
        }
    }
}

// Two degrees of one pitch class sound at the same frets: both are candidates there, in the
// order of the chord type's degrees, with or without a capo.
TEST(CandidatesTest, DegreesOfOnePitchClassKeepTheirOrder) {
    // b3 is 3 semitones above the root and #9 is 15, the same pitch class, so every Eb on the neck
    // yields two candidates at one fret.
    const Shape_handle shape = make_shape("1,b3,5,#9");
    const Chord_shape_note* const* entries;
    int count;
    shape->get_shape(entries, count);
    // Finds a degree by the address of its entry, not by its value, so it works only for
    // candidates that point into this same chord type. A degree that is not found gets the
    // position `count`, after all the others.
    auto place = [&](const Chord_shape_note* info) {
        return static_cast<int>(std::find(entries, entries + count, info) - entries);
    };
    for (int capo : {0, 4}) {
        Classical_guitar g;
        g.set_num_frets(24);
        ASSERT_TRUE(g.set_capo(capo));
        Guitar_note_list notes[max_num_gstrings];
        int num_notes[max_num_gstrings];
        g.get_chord_notes(root_c, shape, notes, num_notes);
        for (int s = 0; s < 6; ++s) {
            int ties = 0;
            for (std::size_t i = 1; i < notes[s].size(); ++i) {
                const Guitar_chord_note& a = *notes[s][i - 1];
                const Guitar_chord_note& b = *notes[s][i];
                ASSERT_LE(a.get_fret(), b.get_fret()) << "string " << s;
                // Only neighbours at the same fret say something about tie order. For different
                // frets the check above is enough.
                if (a.get_fret() != b.get_fret()) continue;
                ++ties;
                EXPECT_LT(place(a.get_chord_info()), place(b.get_chord_info())) << "string " << s;
            }
            // Guards against a vacuous pass. Even with the capo at 4, frets 4 to 23 cover more
            // than an octave, so every string has at least one Eb and therefore at least one pair.
            EXPECT_GE(ties, 1) << "capo " << capo << ", string " << s;
        }
    }
}

TEST(CandidatesTest, AlteredBass) {
    const Classical_guitar g;
    // Reduces the candidates of each string to pairs of fret and whether the note has a degree.
    // Those pairs can be compared between chord types, whereas the degree pointers belong to one
    // type each.
    auto table = [&](const Shape_handle& shape,
                     std::vector<std::vector<std::pair<int, bool>>>& out) {
        Guitar_note_list notes[max_num_gstrings];
        int num_notes[max_num_gstrings];
        g.get_chord_notes(root_c, shape, notes, num_notes);
        out.assign(6, {});
        for (int s = 0; s < 6; ++s) {
            for (const Guitar_note_handle& note : notes[s]) {
                out[s].emplace_back(note->get_fret(), note->get_chord_info() != nullptr);
            }
        }
    };
    std::vector<std::vector<std::pair<int, bool>>> plain, over_e, over_d;
    table(make_shape(major), plain);
    // E is the third of C major, so its frets are already candidates with a degree. Adding it
    // again would offer the same fret twice.
    table(make_shape(major, 4), over_e);
    table(make_shape(major, 2), over_d);
    // A bass that is a chord tone adds nothing.
    EXPECT_EQ(over_e, plain);
    // Another bass adds its pitch class without a chord degree, in fret order.
    const std::vector<std::vector<int>> d_frets = {{10}, {5}, {0}, {7}, {3}, {10}};
    for (int s = 0; s < 6; ++s) {
        std::vector<std::pair<int, bool>> expected = plain[s];
        for (int f : d_frets[s]) expected.emplace_back(f, false);
        // Pairs sort by fret first. D is no tone of C major, so no fret occurs twice and the flag
        // never decides the order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(over_d[s], expected) << "string " << s;
    }
}

TEST(CandidatesTest, GhNotesAppends) {
    const Classical_guitar g;
    const Shape_handle shape = make_shape(major);
    Guitar_note_list notes[max_num_gstrings];
    const Chord_note root(&shape->get_shape_note(0), 0);  // any octave of C
    g.get_gh_notes(root, notes);
    // The second call must leave the first call's notes in place, so a caller that wants fresh
    // lists has to clear them itself.
    g.get_gh_notes(root, notes);
    EXPECT_EQ(notes[0].size(), 2u);           // C at fret 8, twice
    EXPECT_EQ(notes[0][0]->get_pitch(), 48);  // the sounding pitch, not the one given
    // The default guitar has six strings, so the slot for a seventh stays untouched.
    EXPECT_EQ(notes[6].size(), 0u);
}

// Each digit runs from start up to but not including end. The caller sets cur to start and handles
// that first combination itself, since every call moves on before it reports. Here digit 0 takes 0
// and 1 and digit 1 takes 5 and 6: four combinations, of which the loop sees three. The call that
// finds nothing further returns false and leaves cur as it was.
TEST(OdometerTest, LowestDigitTurnsFastest) {
    const int start[max_num_gstrings] = {0, 5, 0, 0, 0, 0, 0};
    const int end[max_num_gstrings] = {2, 7, 0, 0, 0, 0, 0};
    int cur[max_num_gstrings] = {0, 5, 0, 0, 0, 0, 0};
    const int idxs[] = {0, 1};
    std::vector<std::pair<int, int>> seen;
    while (get_next_vector(start, end, cur, idxs, 2)) seen.emplace_back(cur[0], cur[1]);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 5}, {0, 6}, {1, 6}}));
    EXPECT_EQ(cur[0], 1);  // the last combination stays
    EXPECT_EQ(cur[1], 6);
}

// `idxs` chooses which array slots are digits, the first listed turning fastest. String 2 takes 3
// and 4, string 5 only 0, and string 6 takes 1 and 2. A digit with a single value just passes the
// carry on, so {4, 0, 1} is followed by {3, 0, 2}.
TEST(OdometerTest, DigitsAreTheGivenStrings) {
    int start[max_num_gstrings] = {};
    int end[max_num_gstrings] = {};
    int cur[max_num_gstrings] = {};
    start[2] = cur[2] = 3;
    end[2] = 5;
    start[5] = cur[5] = 0;
    end[5] = 1;
    start[6] = cur[6] = 1;
    end[6] = 3;
    const int idxs[] = {2, 5, 6};
    std::vector<std::vector<int>> seen;
    while (get_next_vector(start, end, cur, idxs, 3)) seen.push_back({cur[2], cur[5], cur[6]});
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{4, 0, 1}, {3, 0, 2}, {4, 0, 2}}));
    // Slots that are not listed must keep their values, because the caller shares one array
    // between different subsets of strings.
    for (int s : {0, 1, 3, 4}) EXPECT_EQ(cur[s], 0);
}

// ---- The whole enumeration ----

TEST(EnumerationTest, CMajorHoldsTheOpenChordFromTheFiveStringSubset) {
    const Classical_guitar g;
    Guitar_chord_list list;
    get_all_chords(g, root_c, make_shape(major), list);
    const std::vector<int> open_c = {X, 3, 2, 0, 1, 0};
    const std::vector<int> upper_five = {1, 2, 3, 4, 5};
    // The first fingering of the subset {1..5} comes from its lowest window.
    auto first = std::find_if(list.begin(), list.end(),
                              [&](const Guitar_chord* c) { return strings_of(*c) == upper_five; });
    ASSERT_NE(first, list.end());
    EXPECT_EQ(frets_of(**first), open_c) << text_of(frets_of(**first));
    EXPECT_EQ((*first)->get_pl_score(), 650.0f);
    EXPECT_EQ((*first)->get_mus_score(), -536.0f);
    EXPECT_TRUE((*first)->get_bass_note()->is_root_note());
    // Searches the whole list, not only the subset's first entry: a fingering that fits more than
    // one window must still be listed once.
    EXPECT_EQ(std::count_if(list.begin(), list.end(),
                            [&](const Guitar_chord* c) { return frets_of(*c) == open_c; }),
              1);
}

// Properties every list must have, checked over instruments and chord types.
class EnumerationPropertiesTest : public ::testing::TestWithParam<Instrument> {};

TEST_P(EnumerationPropertiesTest, EveryFingering) {
    const Instrument& setup = GetParam();
    const Classical_guitar g = make_guitar(setup);
    const int n_strings = static_cast<int>(setup.tuning.size());
    struct Chord_case {
        const char* name;
        const char* formula;
        int altered_bass;
    };
    // The two slash chords take different paths. E is already a chord tone, so C/E only restricts
    // which note is lowest, while D is foreign to C major and enters C/D as a note without a
    // degree.
    const Chord_case chords[] = {
        {"C", major, -1},  {"C13", thirteenth, -1}, {"Cm7b5", half_diminished, -1},
        {"C/E", major, 4}, {"C/D", major, 2},
    };
    for (const Chord_case& cc : chords) {
        SCOPED_TRACE(cc.name);
        const Shape_handle shape = make_shape(cc.formula, cc.altered_bass);
        Guitar_chord_list list;
        get_all_chords(g, root_c, shape, list);
        EXPECT_FALSE(list.empty());
        // Order: more strings first, then the subset in lexicographic order, then the window
        // (its first fret is the lowest fret), then the odometer, the highest string slowest.
        auto key = [&](const Guitar_chord& c) {
            std::vector<int> k = {-c.get_num_notes()};
            for (int s : strings_of(c)) k.push_back(s);
            k.push_back(c.get_start_fret());
            return k;
        };
        // Reversing the frets makes the highest string the most significant place, matching an
        // odometer whose lowest string turns fastest. It is compared only between equal keys,
        // where the same strings are silent, so the X entries line up.
        auto odometer = [&](const Guitar_chord& c) {
            std::vector<int> frets = frets_of(c);
            return std::vector<int>(frets.rbegin(), frets.rend());
        };
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Guitar_chord& c = *list[i];
            const std::string text = text_of(frets_of(c));
            SCOPED_TRACE(text);
            ASSERT_GE(c.get_num_notes(), 4);
            ASSERT_LE(c.get_num_notes(), n_strings);
            EXPECT_EQ(c.get_num_gstrings(), n_strings);
            EXPECT_EQ(c.get_capo_idx(), setup.capo);
            EXPECT_EQ(c.get_shape(), shape.get());
            // The lows start far above any fret and the highs below any, so the first note
            // replaces them. hi_stopped still being -1 after the loop means that every sounding
            // string is open.
            int lo = 1 << 30, hi = -1, lo_stopped = 1 << 30, hi_stopped = -1;
            bool has_open = false;
            std::set<int> strings;
            for (int j = 0; j < c.get_num_notes(); ++j) {
                const Guitar_chord_note& note = *c.get_note(j);
                strings.insert(note.get_gstring());
                EXPECT_EQ(note.get_pitch(), setup.tuning[note.get_gstring()] + note.get_fret());
                EXPECT_GE(note.get_fret(), setup.capo);
                EXPECT_LT(note.get_fret(), setup.frets);
                if (j > 0) {
                    const Guitar_chord_note& prev = *c.get_note(j - 1);
                    // Notes rise in pitch and equal pitches are ordered by string, so the order is
                    // fully determined. The voicing test and the lookup of the bass note rely on
                    // the lowest note coming first.
                    EXPECT_TRUE(prev.get_pitch() < note.get_pitch() ||
                                (prev.get_pitch() == note.get_pitch() &&
                                 prev.get_gstring() < note.get_gstring()));
                }
                if (note.get_chord_info() != nullptr) {
                    EXPECT_TRUE(same_pitch_class(
                        note.get_pitch(),
                        root_c + static_cast<int>(note.get_chord_info()->get_root_dist())));
                } else {
                    // Only the added bass has no degree, and it is the lowest note.
                    EXPECT_EQ(j, 0);
                    EXPECT_TRUE(shape->use_altered_bass());
                    EXPECT_TRUE(same_pitch_class(note.get_pitch(), shape->get_altered_bass()));
                }
                lo = std::min(lo, note.get_fret());
                hi = std::max(hi, note.get_fret());
                // A note at the capo fret is an open string and needs no finger, so it is left out
                // of the stopped range.
                if (note.get_fret() == setup.capo) {
                    has_open = true;
                } else {
                    lo_stopped = std::min(lo_stopped, note.get_fret());
                    hi_stopped = std::max(hi_stopped, note.get_fret());
                }
            }
            EXPECT_EQ(static_cast<int>(strings.size()), c.get_num_notes());
            EXPECT_EQ(c.get_start_fret(), lo);
            EXPECT_EQ(c.get_end_fret(), hi);
            if (hi_stopped >= 0) {
                // Both ends count: stopped notes at frets 3 and 6 cover 6 - 3 + 1 = 4 frets, just
                // allowed with a span of 4.
                EXPECT_LE(hi_stopped - lo_stopped + 1, setup.span);
            }
            // In the default model open strings occur only in the lowest window. With no capo and
            // a span of 4, a fingering with an open string reaches fret 4 at most, even when its
            // stopped notes lie close together higher up.
            if (has_open) {
                EXPECT_LE(hi, setup.capo + setup.span);
            }
            if (shape->use_altered_bass()) {
                EXPECT_TRUE(
                    same_pitch_class(c.get_bass_note()->get_pitch(), shape->get_altered_bass()));
            }
            // Each fingering passed both tests, and scores as they score it.
            const Guitar_note_handle* notes = nullptr;
            int count = 0;
            c.get_notes(notes, count);
            EXPECT_TRUE(ok_shape_p.eval(root_c, shape.get(), notes, count));
            Chord_evaluator evaluator(notes, count, setup.capo);
            ASSERT_TRUE(evaluator.is_chord_playable());
            // Scoring the stored notes again must give the stored score exactly. This catches a
            // list that keeps the score of one candidate with the notes of another.
            EXPECT_EQ(evaluator.get_pl_score(), c.get_pl_score());

            if (i > 0) {
                const Guitar_chord& prev = *list[i - 1];
                ASSERT_LE(key(prev), key(c)) << "after " << text_of(frets_of(prev));
                if (key(prev) == key(c)) {
                    // Strictly less, so two neighbours with the same strings, start fret and frets
                    // fail here. With the ordering of the keys this also rules out duplicates in
                    // the whole list.
                    ASSERT_LT(odometer(prev), odometer(c)) << "after " << text_of(frets_of(prev));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Setups, EnumerationPropertiesTest,
                         ::testing::Values(Instrument{"standard", standard, 12, 0, 4},
                                           Instrument{"span2", standard, 12, 0, 2},
                                           Instrument{"capo3", standard, 12, 3, 4},
                                           Instrument{"frets20span5", standard, 20, 0, 5},
                                           Instrument{"seven", seven_string, 24, 0, 5},
                                           Instrument{"five", {40, 45, 50, 55, 59}, 12, 0, 4}),
                         [](const ::testing::TestParamInfo<Instrument>& info) {
                             // The name becomes part of the test's name, so GoogleTest needs it to
                             // be unique and made of letters, digits and underscores. The rows
                             // above therefore use short names without spaces.
                             return std::string(info.param.name);
                         });

// Four strings make a list short enough to work out by hand: D G B E tuning, frets 0 to 6.
TEST(EnumerationTest, FourStringListByHand) {
    // Frets 0 to 6 give the candidates {2, 5}, {0, 5}, {1, 5} and {0, 3} for the four strings. The
    // lowest window reaches fret 4, which leaves 2, 0, 1 and a choice of 0 or 3: the first two
    // expected fingerings. A window from fret 1 has nothing on the second string, whose candidates
    // are 0 and 5. The window from fret 2 also admits 5 5 5 3, but its lowest fret is 3, so it is
    // listed there.
    const Classical_guitar g = make_guitar({"four", {50, 55, 59, 64}, 7, 0, 4});
    Guitar_chord_list list;
    get_all_chords(g, root_c, make_shape(major), list);
    struct Expected {
        std::vector<int> frets;
        float pl;
    };
    // Lowest window: strings 0-2 have one candidate each, string 3 two (E open, G at 3).
    // Window from fret 2: [2 5 5 3] cannot be fingered (the second barre at 5 would cover
    // string 3 at fret 3). Window from fret 3: [5 5 5 3].
    const std::vector<Expected> expected = {
        {{2, 0, 1, 0}, 400}, {{2, 0, 1, 3}, 750}, {{5, 5, 5, 3}, 850}};
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(frets_of(*list[i]), expected[i].frets) << i;
        EXPECT_EQ(list[i]->get_pl_score(), expected[i].pl) << i;
    }
    EXPECT_EQ(list[0]->get_mus_score(), -596.0f);
}

TEST(EnumerationTest, NumberOfStrings) {
    struct Case {
        const char* name;
        std::vector<int> tuning;
        bool some;
    };
    // The default settings want at least four sounding strings, so a three-string tuning lists
    // nothing and an empty one is simply a guitar without fingerings. A tuning of eight strings is
    // cut to seven, which the bound on the note count below confirms.
    const Case cases[] = {
        {"none", {}, false},
        {"three", {50, 55, 59}, false},
        {"four", {50, 55, 59, 64}, true},
        {"eight kept as seven", {35, 40, 45, 50, 55, 59, 64, 69}, true},
    };
    for (const Case& c : cases) {
        const Classical_guitar g = make_guitar({c.name, c.tuning, 12, 0, 4});
        Guitar_chord_list list;
        get_all_chords(g, root_c, make_shape(major), list);
        EXPECT_EQ(!list.empty(), c.some) << c.name;
        for (const Guitar_chord* chord : list) EXPECT_LE(chord->get_num_notes(), 7);
    }
}

// With a span of 0 only the open position exists: every note at the capo fret.
TEST(EnumerationTest, SpanZeroGivesOnlyOpenStrings) {
    struct Case {
        const char* name;
        int root;
        const char* formula;
        int capo;
        std::vector<std::vector<int>> fingerings;
    };
    // For E minor the open strings E A D G B E leave out A and D, so four sound. Moved up two
    // frets, the same four strings give F sharp minor behind a capo at 2, with frets reported as 2
    // and not as 0. C major has only E, G and E among the open strings, one short of the four
    // required.
    const Case cases[] = {
        {"E minor", 40, "1,b3,5", 0, {{0, X, X, 0, 0, 0}}},
        {"F sharp minor, capo 2", 42, "1,b3,5", 2, {{2, X, X, 2, 2, 2}}},
        {"C major: three open strings only", root_c, major, 0, {}},
    };
    for (const Case& c : cases) {
        const Classical_guitar g = make_guitar({c.name, standard, 12, c.capo, 0});
        Guitar_chord_list list;
        get_all_chords(g, c.root, make_shape(c.formula), list);
        std::vector<std::vector<int>> got;
        for (const Guitar_chord* chord : list) got.push_back(frets_of(*chord));
        EXPECT_EQ(got, c.fingerings) << c.name;
    }
}

// A capo shifts the whole list: D major with a capo at 2 on 14 frets is C major without a
// capo on 12 frets, two frets up, with the same scores.
TEST(EnumerationTest, CapoShiftsTheList) {
    const Classical_guitar plain = make_guitar({"plain", standard, 12, 0, 4});
    // With the capo at 2, frets 2 to 13 remain, twelve in all, as many as frets 0 to 11 of the
    // plain guitar. With a different fret count one of the lists would hold extra fingerings at
    // the top of the neck.
    const Classical_guitar capo = make_guitar({"capo", standard, 14, 2, 4});
    Guitar_chord_list c_list, d_list;
    get_all_chords(plain, root_c, make_shape(major), c_list);
    get_all_chords(capo, root_c + 2, make_shape(major), d_list);
    ASSERT_EQ(c_list.size(), d_list.size());
    for (std::size_t i = 0; i < c_list.size(); ++i) {
        std::vector<int> shifted = frets_of(*c_list[i]);
        // Silent strings stay X. Shifted with the others, -1 would become fret 1.
        for (int& f : shifted) f = f == X ? X : f + 2;
        EXPECT_EQ(frets_of(*d_list[i]), shifted) << i;
        EXPECT_EQ(d_list[i]->get_pl_score(), c_list[i]->get_pl_score()) << i;
        EXPECT_EQ(d_list[i]->get_mus_score(), c_list[i]->get_mus_score()) << i;
        EXPECT_EQ(d_list[i]->get_start_fret(), c_list[i]->get_start_fret() + 2) << i;
    }
}

TEST(EnumerationTest, SameInputsSameListAndOldContentsDestroyed) {
    const Classical_guitar g;
    const Shape_handle shape = make_shape(thirteenth);
    Guitar_chord_list first, second;
    get_all_chords(g, root_c, shape, first);
    get_all_chords(g, root_c, make_shape(major), second);  // replaced below
    // The list already holds C major fingerings. The sizes agree below only if the call replaces
    // them and does not append.
    get_all_chords(g, root_c, shape, second);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(frets_of(*first[i]), frets_of(*second[i])) << i;
        EXPECT_EQ(first[i]->get_pl_score(), second[i]->get_pl_score()) << i;
        EXPECT_EQ(first[i]->get_mus_score(), second[i]->get_mus_score()) << i;
    }
}

TEST(EnumerationTest, NoChordTypeGivesNothing) {
    // An empty handle is a legal argument: the call must return with an empty list and not read
    // through the null pointer.
    const Classical_guitar g;
    Guitar_chord_list list;
    get_all_chords(g, root_c, Shape_handle(), list);
    EXPECT_TRUE(list.empty());
}

// The fingerings are scored when first read, from the chord type they point at: the list
// keeps it alive for them, and a copy taken before the list goes keeps its score.
TEST(EnumerationTest, ListKeepsTheChordTypeItsFingeringsScoreBy) {
    const Classical_guitar g;
    std::optional<Guitar_chord> copy;
    float listed_score = 0.0f;
    {
        Guitar_chord_list list;
        // The temporary handle is gone once this statement ends, so the use count of 1 below shows
        // two things: the list owns the chord type, and the fingerings point at it without being
        // counted.
        get_all_chords(g, root_c, make_shape(major), list);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.shape.use_count(), 1);
        EXPECT_EQ(list.front()->get_shape(), list.shape.get());
        // The copy is made before the test first asks for the score. It must therefore be able to
        // give that score later without the chord type, which the next enumeration releases.
        copy.emplace(*list.front());
        listed_score = list.front()->get_mus_score();
        // Enumerating with an empty handle destroys the fingerings and lets go of the chord type
        // they pointed at. The pointer inside the copy must not be followed after this.
        get_all_chords(g, root_c, Shape_handle(), list);
        EXPECT_FALSE(list.shape);
    }
    EXPECT_EQ(copy->get_mus_score(), listed_score);
}

// Every way to sound at least four strings, one chord tone (or the added bass) per string,
// filtered by the window rule, the voicing test and the evaluator, is exactly the list.
TEST(EnumerationTest, MatchesBruteForce) {
    struct Case {
        const char* name;
        Instrument setup;
        const char* formula;
        int altered_bass;
    };
    const Case cases[] = {
        {"C", {"", standard, 12, 0, 4}, major, -1},
        {"C13", {"", standard, 12, 0, 4}, thirteenth, -1},
        {"Cm7b5", {"", standard, 12, 0, 4}, half_diminished, -1},
        {"C/D", {"", standard, 12, 0, 4}, major, 2},
        {"C13, capo 3", {"", standard, 12, 3, 4}, thirteenth, -1},
        {"C13, span 2", {"", standard, 12, 0, 2}, thirteenth, -1},
        {"C13, five strings, span 5", {"", {40, 45, 50, 55, 59}, 15, 0, 5}, thirteenth, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Instrument& setup = c.setup;
        const Classical_guitar g = make_guitar(setup);
        const Shape_handle shape = make_shape(c.formula, c.altered_bass);
        const int n = static_cast<int>(setup.tuning.size());

        // Candidates per string: a degree (or the bass, without one) at every fret.
        const Chord_shape_note* const* entries = nullptr;
        int num_entries = 0;
        shape->get_shape(entries, num_entries);
        // These candidates are built here from tuning and pitch classes alone, without asking the
        // guitar for its own, so an error in the guitar's candidate lists shows up as a difference
        // too.
        std::vector<std::vector<Guitar_note_handle>> cands(static_cast<std::size_t>(n));
        for (int s = 0; s < n; ++s) {
            for (int f = setup.capo; f < setup.frets; ++f) {
                const int pitch = setup.tuning[s] + f;
                bool chord_tone = false;
                for (int e = 0; e < num_entries; ++e) {
                    if (same_pitch_class(pitch,
                                         root_c + static_cast<int>(entries[e]->get_root_dist()))) {
                        cands[s].emplace_back(new Guitar_chord_note(entries[e], pitch, f, s));
                        chord_tone = true;
                    }
                }
                // The added bass becomes a candidate only where no degree matched. Otherwise a
                // bass that is a chord tone would appear twice at one fret, once with its degree
                // and once without.
                if (c.altered_bass >= 0 && !chord_tone && same_pitch_class(pitch, c.altered_bass)) {
                    cands[s].emplace_back(new Guitar_chord_note(nullptr, pitch, f, s));
                }
            }
        }
        std::set<std::vector<int>> expected;
        // Bit s of the mask stands for string s, so the loop visits every subset of the strings:
        // 64 masks for six strings, 32 for five.
        for (int mask = 0; mask < (1 << n); ++mask) {
            std::vector<int> strings;
            for (int s = 0; s < n; ++s) {
                if ((mask & (1 << s)) != 0) strings.push_back(s);
            }
            if (strings.size() < 4) continue;
            std::vector<std::size_t> pos(strings.size(), 0);
            bool any = true;
            // A string without candidates rules out the whole subset, and the loop must not start
            // then, since it would read element 0 of an empty list.
            for (int s : strings) any = any && !cands[s].empty();
            while (any) {
                std::vector<Guitar_note_handle> notes;
                for (std::size_t i = 0; i < strings.size(); ++i)
                    notes.push_back(cands[strings[i]][pos[i]]);
                int lo = 1 << 30, hi = -1;
                for (const Guitar_note_handle& note : notes) {
                    lo = std::min(lo, note->get_fret());
                    hi = std::max(hi, note->get_fret());
                }
                // Worked with no capo and a span of 4: frets 0 to 4 pass when an open string
                // sounds, and without one 2 to 5 pass (5 - 2 = 3) while 2 to 6 do not. With a capo
                // at 3, fret 3 plays the part of the open string and the limit moves to fret 7.
                const bool in_window =
                    lo == setup.capo ? hi <= setup.capo + setup.span : hi - lo < setup.span;
                if (in_window) {
                    // The notes were collected string by string, but the voicing test reads them
                    // from the bass upwards. After the sort a note's position no longer tells its
                    // string, so the fret vector below is filled through get_gstring().
                    std::stable_sort(notes.begin(), notes.end());
                    const int k = static_cast<int>(notes.size());
                    Chord_evaluator evaluator(notes.data(), k, setup.capo);
                    if (ok_shape_p.eval(root_c, shape.get(), notes.data(), k) &&
                        evaluator.is_chord_playable()) {
                        std::vector<int> frets(static_cast<std::size_t>(n), X);
                        for (const Guitar_note_handle& note : notes)
                            frets[note->get_gstring()] = note->get_fret();
                        expected.insert(frets);
                    }
                }
                // A hand-written odometer: each string that runs out of candidates goes back to 0
                // and carries into the next. When the carry leaves the last string, i equals
                // pos.size() and the subset is finished. It deliberately does not use
                // get_next_vector, so the two can be checked against each other.
                std::size_t i = 0;
                while (i < pos.size() && ++pos[i] == cands[strings[i]].size()) pos[i++] = 0;
                any = i < pos.size();
            }
        }
        Guitar_chord_list list;
        get_all_chords(g, root_c, shape, list);
        std::set<std::vector<int>> got;
        for (const Guitar_chord* chord : list) got.insert(frets_of(*chord));
        // A set drops repeats, so a smaller set means that the list held some fingering twice.
        // Without this check the comparison of sets would hide it.
        EXPECT_EQ(got.size(), list.size()) << "duplicates";
        EXPECT_EQ(got, expected);
        // Two empty sets are equal, so the case must be shown to have some fingerings.
        EXPECT_FALSE(expected.empty());
    }
}

// Counts worked out once from this implementation: they guard the enumeration against
// unnoticed changes.
TEST(EnumerationTest, GoldenCounts) {
    struct Case {
        const char* name;
        Instrument setup;
        const char* formula;
        std::size_t count;
    };
    const Case cases[] = {
        {"C", {"", standard, 12, 0, 4}, major, 91},
        {"C13", {"", standard, 12, 0, 4}, thirteenth, 78},
        {"Cm7b5", {"", standard, 12, 0, 4}, half_diminished, 67},
        {"C, seven strings", {"", seven_string, 24, 0, 5}, major, 601},
        {"C13, seven strings", {"", seven_string, 24, 0, 5}, thirteenth, 655},
        {"Cm7b5, seven strings", {"", seven_string, 24, 0, 5}, half_diminished, 532},
    };
    for (const Case& c : cases) {
        const Classical_guitar g = make_guitar(c.setup);
        Guitar_chord_list list;
        get_all_chords(g, root_c, make_shape(c.formula), list);
        EXPECT_EQ(list.size(), c.count) << c.name;
    }
}

// ---- Voicing acceptance test ----

TEST(OkShapeTest, Rules) {
    // The degree is the bare number without its accidental: b7 and 7 are both 7, b9 is 9. The
    // chord type's formula decides which one is meant, and 0 makes a note that has no degree, as
    // an added bass has none.
    struct Note_def {
        int pitch;
        int degree;  // stored degree; 0 for none
    };
    struct Case {
        const char* name;
        const char* formula;
        int altered_bass;
        std::vector<Note_def> notes;  // ascending pitch
        bool ok;
    };
    // The rows come in pairs around a limit. A semitone 59 to 60 fails above the second note, yet
    // 47 to 48 passes above the bass. An octave 52 to 64 passes inside the chord, yet 55 to 67
    // fails at the top. The minor ninth 48 to 61 passes over the root with notes in between, but
    // fails as a direct step above the second note, because 13 exceeds the limit of 12.
    const Case cases[] = {
        {"plain voicing", major, -1, {{48, 1}, {55, 5}, {60, 1}, {64, 3}}, true},
        {"a note without degree", major, -1, {{47, 0}, {48, 1}, {52, 3}, {55, 5}}, false},
        {"missing degree", major, -1, {{48, 1}, {55, 5}, {60, 1}, {67, 5}}, false},
        {"ninth crowded against the root",
         "1,3,5,9",
         -1,
         {{48, 1}, {50, 9}, {55, 5}, {64, 3}},
         false},
        // Rule 1: an altered bass that is a chord tone must be at the bottom.
        {"C/E over E", major, 4, {{40, 3}, {48, 1}, {55, 5}, {64, 3}}, true},
        {"C/E over C", major, 4, {{48, 1}, {52, 3}, {55, 5}, {60, 1}}, false},
        {"C/D over D", major, 2, {{38, 0}, {48, 1}, {52, 3}, {55, 5}}, true},
        {"C/D over C", major, 2, {{48, 1}, {52, 3}, {55, 5}, {62, 0}}, false},
        {"C/D, a second added bass",
         major,
         2,
         {{38, 0}, {48, 1}, {52, 3}, {55, 5}, {62, 0}},
         false},
        // Rule 3: upper steps of 2 to 12; the step above the bass is free.
        {"semitone above the second note",
         "1,3,(5),7",
         -1,
         {{48, 1}, {59, 7}, {60, 1}, {64, 3}},
         false},
        {"13 above the second note", "1,3,5,b9", -1, {{43, 5}, {48, 1}, {61, 9}, {64, 3}}, false},
        {"semitone above the bass", "1,3,(5),7", -1, {{47, 7}, {48, 1}, {52, 3}, {55, 5}}, true},
        {"unison above the bass", major, -1, {{48, 1}, {48, 1}, {52, 3}, {55, 5}}, true},
        {"step of 2", "1,3,5,9", -1, {{48, 1}, {55, 5}, {62, 9}, {64, 3}}, true},
        {"octave inside", major, -1, {{48, 1}, {52, 3}, {64, 3}, {67, 5}}, true},
        // Rule 4: the two top notes never form an octave.
        {"top octave", major, -1, {{48, 1}, {52, 3}, {55, 5}, {67, 5}}, false},
        {"top 11", "1,3,(5),7", -1, {{48, 1}, {52, 3}, {60, 1}, {71, 7}}, true},
        {"top 10", "1,3,(5),b7", -1, {{48, 1}, {52, 3}, {60, 1}, {70, 7}}, true},
        // Rule 5: a minor ninth only above the root.
        {"minor ninth above the root", "1,3,5,b9", -1, {{48, 1}, {52, 3}, {55, 5}, {61, 9}}, true},
        {"minor ninth above the third",
         "1,3,5,11",
         -1,
         {{48, 1}, {52, 3}, {55, 5}, {65, 11}},
         false},
        // The added bass has no degree; a minor ninth above it is let through.
        {"minor ninth above an added bass", major, 11, {{47, 0}, {60, 1}, {64, 3}, {67, 5}}, true},
    };
    for (const Case& c : cases) {
        const Shape_handle shape = make_shape(c.formula, c.altered_bass);
        std::vector<Guitar_note_handle> notes;
        for (const Note_def& n : c.notes) {
            const Chord_shape_note* info = nullptr;
            if (n.degree != 0) {
                const int idx = shape->get_degree_idx(n.degree);
                // A degree missing from the formula is a mistake in the table. Stopping here keeps
                // a negative index from reaching get_shape_note.
                ASSERT_GE(idx, 0) << c.name;
                info = &shape->get_shape_note(idx);
            }
            // Fret and string are both 0 for every note, so these verdicts can rest only on
            // pitches and degrees, not on whether a hand could play them.
            notes.emplace_back(new Guitar_chord_note(info, n.pitch, 0, 0));
        }
        EXPECT_EQ(
            ok_shape_p.eval(root_c, shape.get(), notes.data(), static_cast<int>(notes.size())),
            c.ok)
            << c.name;
        // Only the pitch class of the root matters.
        EXPECT_EQ(
            ok_shape_p.eval(root_c - 36, shape.get(), notes.data(), static_cast<int>(notes.size())),
            c.ok)
            << c.name;
    }
}

TEST(OkShapeTest, ShortInputsDoNotFail) {
    // Every degree is optional, so a single note is not refused for a missing degree, and the
    // altered bass E matches that note, pitch 52. What remains is whether the steps between
    // neighbours and the two top notes are looked up without reading past one note or none.
    const Shape_handle shape = make_shape("(1),(3),(5)", 4);
    const Guitar_note_handle e(new Guitar_chord_note(&shape->get_shape_note(1), 52, 2, 2));
    EXPECT_TRUE(ok_shape_p.eval(root_c, shape.get(), &e, 1));
    EXPECT_TRUE(ok_shape_p.eval(root_c, shape.get(), nullptr, 0));
    EXPECT_TRUE(ok_shape_p.is_ok_chord_shape(shape.get(), &e, 1));
}

// ---- Reach: shapes beyond the default fingering model ----
//
// Fewer sounding strings, unisons and open strings outside the span: each setting adds
// exactly the shapes it describes and keeps every other fingering in its place.

std::vector<std::vector<int>> frets_of(const Guitar_chord_list& list) {
    // Keeps the list's order and repeats, so callers can both compare positions and count
    // duplicates.
    std::vector<std::vector<int>> out;
    for (const Guitar_chord* chord : list) out.push_back(frets_of(*chord));
    return out;
}

// Neck length, capo and span are not part of a row; they stay at the guitar's defaults, so a row
// differs from the default model only in tuning, chord type and reach.
struct Reach_case {
    const char* name;
    std::vector<int> tuning;
    const char* formula;
    Reach_settings reach;
};

// The voicing settings are left at their defaults, so cases that need them too wrap the result in
// voicings_of.
Reach_settings reach_of(int min_strings, bool unisons, bool open_outside, bool barre1 = false) {
    Reach_settings reach;
    reach.min_num_gstrings = min_strings;
    reach.allow_unisons = unisons;
    reach.open_outside_span = open_outside;
    reach.playable_if_barre1 = barre1;
    return reach;
}

Reach_settings voicings_of(bool rootless, bool close, bool seconds,
                           Reach_settings reach = Reach_settings()) {
    // `reach` is the function's own copy, and only the three voicing settings are overwritten.
    // Passing reach_of(3, true, true, true) therefore keeps its three strings, unisons, open
    // strings and second barre.
    reach.rootless = rootless;
    reach.close_voicings = close;
    reach.seconds = seconds;
    return reach;
}

// Re-entrant: string 0 sounds at 67, above strings 1 and 2 at 60 and 64. The bass is usually not
// on the first string, which exercises the sorting by pitch.
const std::vector<int> ukulele = {67, 60, 64, 69};
// Three strings can never sound four notes, so under the default settings this instrument lists
// nothing. It needs a row that lowers the smallest number of strings.
const std::vector<int> cigar_box = {43, 50, 55};

// Several tests walk this table, so a new row runs in each of them. It must give at least one
// fingering with its own settings, as the comparison with the brute force demands.
const Reach_case reach_cases[] = {
    {"three strings", standard, "1,3,5", reach_of(3, false, false)},
    {"two strings", standard, "1,5", reach_of(2, false, false)},
    {"five strings at least", standard, "1,3,5,b7", reach_of(5, false, false)},
    {"unisons", standard, "1,3,5", reach_of(4, true, false)},
    {"open strings outside the span", standard, "1,3,5,b7", reach_of(4, false, true)},
    {"everything", standard, "1,b3,5,b7", reach_of(3, true, true, true)},
    {"ukulele with unisons", ukulele, "1,b3,5", reach_of(4, true, false)},
    {"three-string instrument", cigar_box, "1,5", reach_of(2, false, false)},
    {"rootless ninths", standard, "1,3,(5),b7,9", voicings_of(true, false, false)},
    {"rootless, and no seventh to name the chord", standard, "1,3,5,9",
     voicings_of(true, false, false)},
    {"close major sevenths", standard, "1,3,(5),7", voicings_of(false, true, false)},
    {"seconds", standard, "1,3,(5),9", voicings_of(false, false, true)},
    {"minor ninths between voices", standard, "1,3,(5),7", voicings_of(false, false, true)},
    {"every voicing on a ukulele", ukulele, "1,3,(5),b7,9",
     voicings_of(true, true, true, reach_of(4, true, false))},
    {"every voicing and every reach", standard, "1,b3,(5),b7,11",
     voicings_of(true, true, true, reach_of(3, true, true, true))},
};

// Every fingering the settings describe, found by trying every note on every subset of
// strings: at least the fewest strings, the stopped notes within one window of the span
// (open strings with them only in the lowest window unless they stand outside the span),
// accepted by the voicing test and the evaluator.
std::set<std::vector<int>> brute_force(const Guitar& g, const Shape_handle& shape,
                                       const Reach_settings& reach) {
    const int n = g.get_num_gstrings();
    const int capo = g.get_capo_idx();
    const int span = g.get_chord_max_num_frets();
    Guitar_note_list cands[max_num_gstrings];
    int counts[max_num_gstrings];
    // The candidates come from the guitar itself here, unlike in the brute force above, so this
    // search checks subsets, windows and acceptance but would share an error in the candidate
    // lists.
    g.get_chord_notes(root_c, shape, cands, counts);
    std::set<std::vector<int>> found;
    for (int mask = 1; mask < (1 << n); ++mask) {
        std::vector<int> strings;
        for (int s = 0; s < n; ++s) {
            if ((mask & (1 << s)) != 0) strings.push_back(s);
        }
        if (static_cast<int>(strings.size()) < reach.min_num_gstrings) continue;
        bool any = true;
        for (int s : strings) any = any && counts[s] > 0;
        std::vector<int> pos(strings.size(), 0);
        while (any) {
            std::vector<Guitar_note_handle> notes;
            int lo = 1 << 30, hi = -1, stopped_lo = 1 << 30, stopped_hi = -1;
            bool has_open = false;
            for (std::size_t i = 0; i < strings.size(); ++i) {
                notes.push_back(cands[strings[i]][pos[i]]);
                const int fret = notes.back()->get_fret();
                lo = std::min(lo, fret);
                hi = std::max(hi, fret);
                if (fret == capo) {
                    has_open = true;
                } else {
                    stopped_lo = std::min(stopped_lo, fret);
                    stopped_hi = std::max(stopped_hi, fret);
                }
            }
            // The ordinary window rule comes first and the setting can only widen it. With no capo
            // and a span of 4, frets 0, 5 and 7 fail the first line because 7 is beyond 4, then
            // pass the second because the stopped notes cover 7 - 5 = 2. A hand with only open
            // strings has no stopped range, hence the check on stopped_hi; it has already passed
            // by the first rule.
            bool in_window = lo == capo ? hi <= capo + span : hi - lo < span;
            if (reach.open_outside_span && has_open && stopped_hi >= 0) {
                in_window = in_window || stopped_hi - stopped_lo < span;
            }
            if (in_window) {
                std::stable_sort(notes.begin(), notes.end());
                const int k = static_cast<int>(notes.size());
                // The evaluator gets the same reach settings as the guitar, and a limit on finger
                // steps taken from the number of strings and the span. With its defaults it would
                // judge by another model and the two sets would differ for reasons unrelated to
                // the enumeration.
                Chord_evaluator evaluator(notes.data(), k, capo, reach,
                                          Chord_evaluator::max_finger_step_of(n, span));
                if (ok_shape_p.eval(root_c, shape.get(), notes.data(), k,
                                    Voicing_rules::of(reach)) &&
                    evaluator.is_chord_playable()) {
                    std::vector<int> frets(static_cast<std::size_t>(n), X);
                    for (const Guitar_note_handle& note : notes)
                        frets[static_cast<std::size_t>(note->get_gstring())] = note->get_fret();
                    found.insert(frets);
                }
            }
            std::size_t i = 0;
            while (i < pos.size() && ++pos[i] == counts[strings[i]]) pos[i++] = 0;
            any = i < pos.size();
        }
    }
    return found;
}

TEST(ReachTest, EachSettingAddsExactlyTheShapesItDescribes) {
    for (const Reach_case& setup : reach_cases) {
        SCOPED_TRACE(setup.name);
        Classical_guitar g;
        g.set_tuning(setup.tuning.data(), static_cast<int>(setup.tuning.size()));
        g.set_reach(setup.reach);
        const Shape_handle shape = make_shape(setup.formula);
        Guitar_chord_list list;
        get_all_chords(g, root_c, shape, list);
        const std::vector<std::vector<int>> got = frets_of(list);
        const std::set<std::vector<int>> unique(got.begin(), got.end());
        EXPECT_EQ(unique.size(), got.size()) << "duplicates";
        // Compared as sets, so the order of the list is not looked at here. The tests that follow
        // hold it to a fixed order.
        EXPECT_EQ(unique, brute_force(g, shape, setup.reach));
        EXPECT_FALSE(got.empty());
        for (const Guitar_chord* chord : list) {
            EXPECT_GE(chord->get_num_notes(), std::min(setup.reach.min_num_gstrings, 7));
        }
    }
}

TEST(ReachTest, EveryFingeringOfTheDefaultModelKeepsItsPlace) {
    for (const Reach_case& setup : reach_cases) {
        SCOPED_TRACE(setup.name);
        Classical_guitar g;
        g.set_tuning(setup.tuning.data(), static_cast<int>(setup.tuning.size()));
        const Shape_handle shape = make_shape(setup.formula);
        Guitar_chord_list plain;
        get_all_chords(g, root_c, shape, plain);
        Reach_settings reach = setup.reach;
        // A row may ask for at least five strings, which would drop four-string fingerings the
        // default model lists. Lowering the minimum to 4 makes the reached list contain the whole
        // default list, as the filter below assumes.
        reach.min_num_gstrings = std::min(reach.min_num_gstrings, 4);
        g.set_reach(reach);
        Guitar_chord_list reached;
        get_all_chords(g, root_c, shape, reached);
        // The default list is the reached list without the added shapes, in the same order
        // and with the same scores.
        std::vector<const Guitar_chord*> kept;
        std::set<std::vector<int>> plain_set;
        for (const Guitar_chord* chord : plain) plain_set.insert(frets_of(*chord));
        // Taking out the added shapes while keeping the order leaves a sequence to compare
        // position by position. For the three-string instrument both sequences are empty and the
        // checks hold trivially.
        for (const Guitar_chord* chord : reached) {
            if (plain_set.count(frets_of(*chord)) != 0) kept.push_back(chord);
        }
        ASSERT_EQ(kept.size(), plain.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(frets_of(*kept[i]), frets_of(*plain[i])) << i;
            EXPECT_EQ(kept[i]->get_pl_score(), plain[i]->get_pl_score()) << i;
            EXPECT_EQ(kept[i]->get_mus_score(), plain[i]->get_mus_score()) << i;
        }
        // The settings named here can add shapes on four or more strings, which land among the
        // default ones. With all of them off, a row changes only the smallest number of strings,
        // so the default list must be an exact beginning of the reached list. The pointers are
        // compared because both sides point into the same list.
        if (!setup.reach.allow_unisons && !setup.reach.open_outside_span && !setup.reach.rootless &&
            !setup.reach.close_voicings && !setup.reach.seconds) {
            // Fewer strings only append: the shapes of fewer strings come last.
            for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], reached[i]) << i;
        }
    }
}

// The walk over every subset at once against the walk of each subset on its own, taken in
// the fixed subset order (more strings first, then the ascending strings): the same list in
// the same order, on the reach settings and instruments the golden lists leave out.
TEST(ReachTest, AllSubsetsAtOnceKeepTheOrderOfEachSubsetOnItsOwn) {
    struct Case {
        const char* name;
        Instrument setup;
        const char* formula;
        Reach_settings reach;
    };
    const Case cases[] = {
        {"default", {"", standard, 12, 0, 4}, thirteenth, Reach_settings()},
        {"two strings", {"", standard, 12, 0, 4}, "1,5", reach_of(2, false, false)},
        {"three strings, unisons", {"", standard, 12, 2, 4}, major, reach_of(3, true, false)},
        {"five strings at least",
         {"", standard, 12, 0, 5},
         half_diminished,
         reach_of(5, false, false)},
        {"open strings outside the span",
         {"", standard, 12, 0, 4},
         "1,3,5,b7",
         reach_of(4, false, true)},
        {"every setting", {"", standard, 12, 0, 4}, "1,b3,5,b7", reach_of(3, true, true, true)},
        {"ukulele with unisons", {"", ukulele, 15, 0, 4}, "1,b3,5", reach_of(2, true, false)},
        {"three-string instrument", {"", cigar_box, 12, 0, 4}, "1,5", reach_of(2, false, false)},
        {"seven strings", {"", seven_string, 24, 0, 5}, thirteenth, reach_of(3, false, false)},
        // Pitches more than 64 semitones apart, beyond the walk on a word of pitches.
        {"wide tuning", {"", {28, 40, 52, 64, 76, 88}, 24, 0, 8}, "1,5", reach_of(2, false, false)},
        {"span 1", {"", standard, 12, 0, 1}, major, reach_of(2, false, false)},
        {"span 2, capo 5", {"", standard, 12, 5, 2}, major, reach_of(2, true, false)},
        {"rootless, close, seconds",
         {"", standard, 12, 0, 4},
         "1,3,(5),b7,9,13",
         voicings_of(true, true, true)},
        {"ukulele voicings, span 5",
         {"", ukulele, 12, 0, 5},
         "1,3,(5),7,9",
         voicings_of(true, true, true, reach_of(4, true, false))},
        {"seven strings, close",
         {"", seven_string, 15, 0, 4},
         "1,3,(5),7",
         voicings_of(false, true, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Classical_guitar g = make_guitar(c.setup);
        g.set_reach(c.reach);
        const Shape_handle shape = make_shape(c.formula);
        Guitar_chord_list all;
        get_all_chords(g, root_c, shape, all);
        std::vector<const Guitar_chord*> expected;
        // Each list owns its fingerings, and `expected` keeps plain pointers to them. The lists
        // therefore have to stay alive until the comparison at the end.
        std::vector<std::unique_ptr<Guitar_chord_list>> per_subset;
        const int n = g.get_num_gstrings();
        // Builds the fixed order from outside: larger subsets first, and within one size the
        // sorted string lists. Masks in numeric order would not do: {1, 2} is mask 6 and {0, 3} is
        // mask 9, yet {0, 3} comes first.
        for (int k = n; k >= c.reach.min_num_gstrings; --k) {
            std::vector<std::vector<int>> subsets;
            for (int mask = 0; mask < (1 << n); ++mask) {
                std::vector<int> strings;
                for (int s = 0; s < n; ++s) {
                    if ((mask & (1 << s)) != 0) strings.push_back(s);
                }
                if (static_cast<int>(strings.size()) == k) subsets.push_back(strings);
            }
            std::sort(subsets.begin(), subsets.end());
            for (const std::vector<int>& strings : subsets) {
                per_subset.push_back(std::make_unique<Guitar_chord_list>());
                g.get_chords(root_c, shape, strings.data(), k, *per_subset.back());
                expected.insert(expected.end(), per_subset.back()->begin(),
                                per_subset.back()->end());
            }
        }
        ASSERT_EQ(all.size(), expected.size());
        EXPECT_FALSE(all.empty());
        for (std::size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(frets_of(*all[i]), frets_of(*expected[i])) << i;
            EXPECT_EQ(all[i]->get_pl_score(), expected[i]->get_pl_score()) << i;
            EXPECT_EQ(all[i]->get_mus_score(), expected[i]->get_mus_score()) << i;
        }
    }
}

TEST(ReachTest, UnisonsPassTheSpacingTestOnlyWhenAllowed) {
    const Shape_handle minor = make_shape("1,b3,5");
    // Fret and string are 0 again, since the voicing test needs only pitch and degree. Each degree
    // must exist in the minor chord, as the index is used without a check.
    const auto notes_of = [&](std::vector<std::pair<int, int>> pitch_degree) {
        std::vector<Guitar_note_handle> notes;
        for (const auto& [pitch, degree] : pitch_degree) {
            const int idx = minor->get_degree_idx(degree);
            notes.emplace_back(new Guitar_chord_note(&minor->get_shape_note(idx), pitch, 0, 0));
        }
        return notes;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> notes;
        bool without, with;
    };
    // The steps between neighbours decide. The first row has steps 4, 5 and 0, and the 0 falls
    // below the usual minimum of 2 unless unisons are allowed. In the second row the 0 lies inside
    // the chord and in the third just above the bass, where the step is free. In the last row the
    // unison 64, 64 is followed by a step of 1, which allowing unisons does not excuse.
    const Case cases[] = {
        // A minor on the ukulele, 2000: C4 E4 A4 A4.
        {"unison on top", {{60, 3}, {64, 5}, {69, 1}, {69, 1}}, false, true},
        {"unison inside", {{57, 1}, {60, 3}, {60, 3}, {64, 5}}, false, true},
        // The bass may already share its pitch with the next note.
        {"unison at the bass", {{57, 1}, {57, 1}, {60, 3}, {64, 5}}, true, true},
        // A semitone stays too close, unison or not.
        {"semitone after a unison", {{57, 1}, {60, 3}, {64, 5}, {64, 5}, {65, 1}}, false, false},
    };
    for (const Case& c : cases) {
        const std::vector<Guitar_note_handle> notes = notes_of(c.notes);
        const int n = static_cast<int>(notes.size());
        EXPECT_EQ(ok_shape_p.eval(57, minor.get(), notes.data(), n), c.without) << c.name;
        EXPECT_EQ(ok_shape_p.eval(57, minor.get(), notes.data(), n, true), c.with) << c.name;
    }
}

// The walk of all subsets at once lists what the walk of each subset on its own lists, in
// the same order, with open strings outside the span too (each subset's after its ordinary
// windows).
TEST(ReachTest, AllSubsetsAtOnceAgreeWithThePlainWalk) {
    for (const Reach_case& setup : reach_cases) {
        SCOPED_TRACE(setup.name);
        // The row's own value for open strings outside the span is overridden, so every row is
        // walked both ways, whether or not it asks for that setting.
        for (bool open_outside : {false, true}) {
            Classical_guitar g;
            g.set_tuning(setup.tuning.data(), static_cast<int>(setup.tuning.size()));
            Reach_settings reach = setup.reach;
            reach.open_outside_span = open_outside;
            g.set_reach(reach);
            const Shape_handle shape = make_shape(setup.formula);
            Guitar_chord_list all;
            Guitar_chord_list plain;
            get_all_chords(g, root_c, shape, all);
            // Goes through the subsets one at a time with the same guitar and reach, so any
            // difference lies in the combined walk and not in the settings.
            get_all_chords_by_subset(g, root_c, shape, plain);
            ASSERT_EQ(all.size(), plain.size()) << open_outside;
            for (std::size_t i = 0; i < all.size(); ++i) {
                EXPECT_EQ(frets_of(*all[i]), frets_of(*plain[i])) << i;
                EXPECT_EQ(all[i]->get_pl_score(), plain[i]->get_pl_score()) << i;
            }
        }
    }
}

// The same over the whole catalogue on twelve roots, with the shapes the command's guitar
// allows (three strings, open strings outside the span, second barre, seconds) and on a
// re-entrant ukulele with every voicing: the open strings of each later window are walked for
// all subsets at once too.
TEST(ReachTest, CatalogueOnAllSubsetsAtOnceAgreesWithThePlainWalk) {
    const Chord_shape_mgr catalogue(std::string(TAVRILO_SOURCE_DIR) + "/data/chord_types.xml");
    ASSERT_GT(catalogue.get_num_shapes(), 0);
    // Three strings at least, no unisons, open strings outside the span and the second barre.
    // Seconds are added on the next line because reach_of does not cover the voicing settings.
    Reach_settings guitar_reach = reach_of(3, false, true, true);
    guitar_reach.seconds = true;
    const struct {
        const char* name;
        std::vector<int> tuning;
        int span;
        Reach_settings reach;
    } setups[] = {
        {"guitar", standard, 4, guitar_reach},
        {"ukulele", ukulele, 5, voicings_of(true, true, true, reach_of(3, true, true))},
    };
    for (const auto& setup : setups) {
        Classical_guitar g;
        g.set_tuning(setup.tuning.data(), static_cast<int>(setup.tuning.size()));
        g.set_chord_max_num_frets(setup.span);
        g.set_reach(setup.reach);
        for (int t = 0; t < catalogue.get_num_shapes(); ++t) {
            const Shape_handle& shape = catalogue.get_chord_shape(t);
            for (int root = 0; root < 12; ++root) {
                // The lists number twelve per chord type and setup, so a failure is useless
                // without naming the setup, type and root it belongs to.
                SCOPED_TRACE(std::string(setup.name) + " type " + std::to_string(t) + " root " +
                             std::to_string(root));
                Guitar_chord_list all;
                Guitar_chord_list plain;
                get_all_chords(g, root_c + root, shape, all);
                get_all_chords_by_subset(g, root_c + root, shape, plain);
                ASSERT_EQ(all.size(), plain.size());
                for (std::size_t i = 0; i < all.size(); ++i) {
                    // Stops at the first difference. One missing fingering shifts all later ones,
                    // and reporting each would bury the place where the lists part.
                    ASSERT_EQ(frets_of(*all[i]), frets_of(*plain[i])) << i;
                }
            }
        }
    }
}

// ---- Voicings beyond the guitar's habits ----

// The shapes of the chord charts each voicing setting lets through: absent from the default
// model and from every other setting, listed with their own.
TEST(VoicingTest, EachSettingListsTheChartShapesItDescribes) {
    // Names the single setting that must list a shape. The checks at the end turn it into three
    // expectations, one of them true and two false.
    enum Setting { rootless, close, seconds };
    struct Case {
        const char* name;
        std::vector<int> tuning;
        int span;
        int root;
        const char* formula;
        std::vector<int> frets;
        Setting setting;
    };
    const std::vector<int> uke = {67, 60, 64, 69};
    // The pitches show why each shape belongs to its setting. Emaj7 at 0 2 1 1 0 0 sounds 40 47 51
    // 56 59 64, where 51 to 64 is a minor ninth. Cmaj9 starts 48 50, a whole step above the root.
    // C9 sounds 52 58 62 67 and has no C. The ukulele's Amaj7 at 1 1 0 0 sounds 61 64 68 69 in
    // pitch order, a semitone at the top.
    const Case cases[] = {
        {"guitar Emaj7, a minor ninth D#3 E4",
         standard,
         4,
         40,
         "1,3,(5),7",
         {0, 2, 1, 1, 0, 0},
         seconds},
        {"guitar Cmaj9, the ninth next to the root",
         standard,
         4,
         48,
         "1,3,(5),7,9",
         {X, 3, 0, 0, 0, 0},
         seconds},
        {"guitar Gadd9", standard, 4, 43, "1,3,(5),9", {3, 0, 0, 0, 0, 3}, seconds},
        {"guitar C9 without its root",
         standard,
         4,
         48,
         "1,3,(5),b7,9",
         {X, X, 2, 3, 3, 3},
         rootless},
        {"ukulele Amaj7", uke, 5, 45, "1,3,(5),7", {1, 1, 0, 0}, close},
        {"ukulele Gmaj7", uke, 5, 43, "1,3,(5),7", {0, 2, 2, 2}, close},
        {"ukulele Bbmaj7", uke, 5, 46, "1,3,(5),7", {3, 2, 1, 0}, close},
        {"ukulele Aadd9", uke, 5, 45, "1,3,(5),9", {2, 1, 0, 2}, seconds},
        {"ukulele C9", uke, 5, 48, "1,3,(5),b7,9", {0, 2, 0, 1}, rootless},
        {"ukulele G9", uke, 5, 43, "1,3,(5),b7,9", {2, 2, 1, 2}, rootless},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Classical_guitar g = make_guitar({"", c.tuning, 12, 0, c.span});
        const Shape_handle shape = make_shape(c.formula);
        // Changes the reach of the guitar shared by the whole case. Each call passes a complete
        // set of settings, so nothing is carried over from the call before and the order of the
        // calls does not matter.
        auto lists = [&](const Reach_settings& reach) {
            g.set_reach(reach);
            Guitar_chord_list list;
            get_all_chords(g, c.root, shape, list);
            for (const Guitar_chord* chord : list) {
                if (frets_of(*chord) == c.frets) return true;
            }
            return false;
        };
        EXPECT_FALSE(lists(Reach_settings()));
        // An equality with the expected setting checks both directions: the right setting must
        // list the shape and each of the others must leave it out.
        EXPECT_EQ(lists(voicings_of(true, false, false)), c.setting == rootless);
        EXPECT_EQ(lists(voicings_of(false, true, false)), c.setting == close);
        EXPECT_EQ(lists(voicings_of(false, false, true)), c.setting == seconds);
    }
}

TEST(VoicingTest, RulesOfTheVoicingTest) {
    struct Note_def {
        int pitch;
        int degree;
    };
    struct Case {
        const char* name;
        const char* formula;
        std::vector<Note_def> notes;  // ascending pitch, on the root C
        Reach_settings rules;
        bool ok;
    };
    // Each rule set switches on one voicing setting alone, so a verdict that differs from the one
    // under `none` is due to that setting.
    const Reach_settings none;
    const Reach_settings rootless = voicings_of(true, false, false);
    const Reach_settings close = voicings_of(false, true, false);
    const Reach_settings seconds = voicings_of(false, false, true);
    const char* const ninth = "1,3,(5),b7,9";
    // Without a root the remaining notes must still name the chord. The rows ask for a third, a
    // seventh and some further degree: 3 and 7 alone fail, 3, 7 and 9 pass. The fifth may go where
    // the formula has it in parentheses, but an altered fifth without them has to sound. Close
    // voicings admit the step of 1 from 59 to 60, yet still refuse the step of 0 from 52 to 52,
    // which is left to the setting for unisons.
    const Case cases[] = {
        {"semitone above the second note",
         "1,3,(5),7",
         {{48, 1}, {59, 7}, {60, 1}, {64, 3}},
         none,
         false},
        {"semitone above the second note, close",
         "1,3,(5),7",
         {{48, 1}, {59, 7}, {60, 1}, {64, 3}},
         close,
         true},
        {"a unison is no semitone",
         "1,3,(5),7",
         {{48, 1}, {52, 3}, {52, 3}, {59, 7}},
         close,
         false},
        {"minor ninth above the third, close",
         "1,3,5,11",
         {{48, 1}, {52, 3}, {55, 5}, {65, 11}},
         close,
         false},
        {"minor ninth above the third, seconds",
         "1,3,5,11",
         {{48, 1}, {52, 3}, {55, 5}, {65, 11}},
         seconds,
         true},
        {"ninth next to the root", "1,3,5,9", {{48, 1}, {50, 9}, {55, 5}, {64, 3}}, none, false},
        {"ninth next to the root, seconds",
         "1,3,5,9",
         {{48, 1}, {50, 9}, {55, 5}, {64, 3}},
         seconds,
         true},
        {"seconds still want every degree",
         "1,3,5,9",
         {{48, 1}, {50, 9}, {64, 3}, {72, 1}},
         seconds,
         false},
        {"no root", ninth, {{52, 3}, {58, 7}, {62, 9}, {67, 5}}, none, false},
        {"no root, rootless", ninth, {{52, 3}, {58, 7}, {62, 9}, {67, 5}}, rootless, true},
        {"no root and no fifth", ninth, {{52, 3}, {58, 7}, {62, 9}, {64, 3}}, rootless, true},
        {"a third and a seventh alone",
         "1,3,(5),b7",
         {{52, 3}, {58, 7}, {64, 3}, {70, 7}},
         rootless,
         false},
        {"no seventh to name it", "1,3,5,9", {{52, 3}, {55, 5}, {62, 9}, {67, 5}}, rootless, false},
        {"no third to name it",
         "1,#3,(5),b7,9",
         {{53, 3}, {58, 7}, {62, 9}, {67, 5}},
         rootless,
         false},
        {"an altered fifth stays",
         "1,3,b5,b7,9",
         {{52, 3}, {58, 7}, {62, 9}, {64, 3}},
         rootless,
         false},
        {"three degrees", "1,3,5", {{52, 3}, {55, 5}, {64, 3}, {67, 5}}, rootless, false},
        // E♭ G B♭ is also an E♭ chord; charts print such shapes as the seventh chord.
        {"a seventh chord's other triad",
         "1,b3,(5),b7",
         {{51, 3}, {55, 5}, {58, 7}, {63, 3}},
         rootless,
         true},
        {"an altered chord", "1,3,b7,b9", {{52, 3}, {58, 7}, {61, 9}, {64, 3}}, rootless, true},
    };
    for (const Case& c : cases) {
        const Shape_handle shape = make_shape(c.formula);
        std::vector<Guitar_note_handle> notes;
        for (const Note_def& n : c.notes) {
            const int idx = shape->get_degree_idx(n.degree);
            // Unlike the earlier table, every note here has a degree, so a failed lookup is always
            // a mistake in the row and ends the test before the index is used.
            ASSERT_GE(idx, 0) << c.name;
            notes.emplace_back(new Guitar_chord_note(&shape->get_shape_note(idx), n.pitch, 0, 0));
        }
        // Voicing_rules::of takes from the reach settings what the voicing test needs. The brute
        // force passes its settings the same way, so both see the same rules.
        EXPECT_EQ(ok_shape_p.eval(root_c, shape.get(), notes.data(), static_cast<int>(notes.size()),
                                  Voicing_rules::of(c.rules)),
                  c.ok)
            << c.name;
    }
}

}  // namespace
}  // namespace Velmora
