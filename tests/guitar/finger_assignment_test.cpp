// Fingers: well-known fingerings against the fingers chord charts print for them, the hands
// with a second barre, typed fingerings, and the invariants over every fingering of every
// catalogue chord type on the standard and the seven-string guitar and a ukulele.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "case_name.h"
#include "guitar/chord_evaluator.h"
#include "guitar/finger_assignment.h"
#include "guitar/guitar.h"
#include "guitar/natural_order.h"
#include "theory/chord_shape_mgr.h"

namespace Velmora {

// Found by argument lookup, so beside the type.
void PrintTo(const Finger_barre& b, std::ostream* os) {
    *os << "{fret " << b.fret << ", strings " << b.first_gstr << "-" << b.last_gstr << ", finger "
        << b.finger << "}";
}

namespace {

const std::vector<int> standard = {40, 45, 50, 55, 59, 64};
const std::vector<int> seven_string = {35, 40, 45, 50, 55, 59, 64};
const std::vector<int> ukulele = {67, 60, 64, 69};

// "x 3 2 0 1 0": a fret per string, x for a silent one.
std::vector<Guitar_note_handle> notes_of(const std::vector<int>& tuning, const std::string& frets) {
    std::vector<Guitar_note_handle> notes;
    std::istringstream in(frets);
    std::string entry;
    for (int s = 0; in >> entry; ++s) {
        if (entry == "x") continue;
        const int fret = std::stoi(entry);
        notes.emplace_back(
            new Guitar_chord_note(nullptr, tuning.at(static_cast<std::size_t>(s)) + fret, fret, s));
    }
    return notes;
}

// The fingering as the enumeration builds it, or null when the evaluator refuses it.
std::unique_ptr<Guitar_chord> evaluated(const std::vector<int>& tuning, int capo,
                                        const std::string& frets) {
    const std::vector<Guitar_note_handle> notes = notes_of(tuning, frets);
    const int n = static_cast<int>(notes.size());
    Chord_evaluator evaluator(notes.data(), n, capo);
    if (!evaluator.is_chord_playable()) return nullptr;
    return std::make_unique<Guitar_chord>(nullptr, notes.data(), n, capo,
                                          static_cast<int>(tuning.size()), evaluator);
}

// A finger per string, as charts write it: x silent, 0 open, 1 to 4 the finger.
std::string chart_of(const Finger_assignment& hand, const std::string& frets) {
    std::istringstream in(frets);
    std::string entry, chart;
    for (int s = 0; in >> entry; ++s) {
        const int finger = hand.fingers[static_cast<std::size_t>(s)];
        chart += entry == "x" ? 'x' : static_cast<char>('0' + finger);
    }
    return chart;
}

std::vector<Finger_barre> barres_of(const Finger_assignment& hand) {
    return {hand.barres.begin(), hand.barres.begin() + hand.num_barres};
}

struct Chart_case {
    const char* name;
    const std::vector<int>* tuning;
    int capo;
    const char* frets;
    const char* fingers;
    std::vector<Finger_barre> barres;  // fret, first string, last string, finger
};

const Chart_case chart_cases[] = {
    // Open chords and their sevenths.
    {"C", &standard, 0, "x 3 2 0 1 0", "x32010", {}},
    {"A", &standard, 0, "x 0 2 2 2 0", "x01230", {}},
    {"G", &standard, 0, "3 2 0 0 0 3", "210003", {}},
    {"G with four fingers", &standard, 0, "3 2 0 0 3 3", "210034", {}},
    {"E", &standard, 0, "0 2 2 1 0 0", "023100", {}},
    {"D", &standard, 0, "x x 0 2 3 2", "xx0132", {}},
    {"Am", &standard, 0, "x 0 2 2 1 0", "x02310", {}},
    {"Em", &standard, 0, "0 2 2 0 0 0", "012000", {}},
    {"Dm", &standard, 0, "x x 0 2 3 1", "xx0231", {}},
    {"C7", &standard, 0, "x 3 2 3 1 0", "x32410", {}},
    {"A7", &standard, 0, "x 0 2 0 2 0", "x01020", {}},
    {"G7", &standard, 0, "3 2 0 0 0 1", "320001", {}},
    {"E7", &standard, 0, "0 2 0 1 0 0", "020100", {}},
    {"D7", &standard, 0, "x x 0 2 1 2", "xx0213", {}},
    {"Am7", &standard, 0, "x 0 2 0 1 0", "x02010", {}},
    {"Em7", &standard, 0, "0 2 2 0 3 0", "012030", {}},
    {"Dm7, the index across the top strings",
     &standard,
     0,
     "x x 0 2 1 1",
     "xx0211",
     {{1, 4, 5, 1}}},
    {"B7", &standard, 0, "x 2 1 2 0 2", "x21304", {}},
    {"Cadd9", &standard, 0, "x 3 2 0 3 3", "x21034", {}},
    {"Fmaj7", &standard, 0, "x x 3 2 1 0", "xx3210", {}},
    {"small F", &standard, 0, "x x 3 2 1 1", "xx3211", {{1, 4, 5, 1}}},
    {"C7, A-form without the top string", &standard, 0, "x 3 5 3 5 x", "x1314x", {{3, 1, 3, 1}}},
    {"A6, the index across four strings", &standard, 0, "x 0 2 2 2 2", "x01111", {{2, 2, 5, 1}}},
    {"F with an open A, no barre over it", &standard, 0, "1 0 3 2 1 x", "10432x", {}},
    {"C shape under a capo", &standard, 2, "x 5 4 2 3 2", "x32010", {}},
    // E-form and A-form barres up the neck.
    {"F, E-form", &standard, 0, "1 3 3 2 1 1", "134211", {{1, 0, 5, 1}}},
    {"Fm, E-form", &standard, 0, "1 3 3 1 1 1", "134111", {{1, 0, 5, 1}}},
    {"F7, E-form", &standard, 0, "1 3 1 2 1 1", "131211", {{1, 0, 5, 1}}},
    {"Fm7, E-form", &standard, 0, "1 3 1 1 1 1", "131111", {{1, 0, 5, 1}}},
    {"G, E-form", &standard, 0, "3 5 5 4 3 3", "134211", {{3, 0, 5, 1}}},
    {"C, E-form at the eighth fret", &standard, 0, "8 10 10 9 8 8", "134211", {{8, 0, 5, 1}}},
    {"B, A-form", &standard, 0, "x 2 4 4 4 2", "x12341", {{2, 1, 5, 1}}},
    {"Bm, A-form", &standard, 0, "x 2 4 4 3 2", "x13421", {{2, 1, 5, 1}}},
    {"C7, A-form", &standard, 0, "x 3 5 3 5 3", "x13141", {{3, 1, 5, 1}}},
    {"Cm7, A-form", &standard, 0, "x 3 5 3 4 3", "x13121", {{3, 1, 5, 1}}},
    {"Cmaj7, A-form", &standard, 0, "x 3 5 4 5 3", "x13241", {{3, 1, 5, 1}}},
    {"C5 power chord", &standard, 0, "x 3 5 5 x x", "x134xx", {}},
    // Jazz shells.
    {"Gmaj7 shell", &standard, 0, "3 x 4 4 x x", "1x23xx", {}},
    {"G7 shell", &standard, 0, "3 x 3 4 x x", "1x23xx", {}},
    {"Cmaj7 shell", &standard, 0, "x 3 x 4 5 x", "x1x23x", {}},
    // Seven strings, low B.
    {"F over C, seven strings", &seven_string, 0, "1 1 3 3 2 1 1", "1134211", {{1, 0, 6, 1}}},
    {"C, seven strings", &seven_string, 0, "x x 3 2 0 1 0", "xx32010", {}},
    {"B5 on the low string", &seven_string, 0, "7 9 9 x x x x", "134xxxx", {}},
    // Four strings: the ukulele.
    {"ukulele G", &ukulele, 0, "0 2 3 2", "0132", {}},
    {"ukulele F", &ukulele, 0, "2 0 1 0", "2010", {}},
    // A lone finger on four strings takes the finger of its fret, as in the first position.
    {"ukulele C", &ukulele, 0, "0 0 0 3", "0003", {}},
    {"ukulele Am", &ukulele, 0, "2 0 0 0", "2000", {}},
    {"ukulele C7", &ukulele, 0, "0 0 0 1", "0001", {}},
    {"ukulele C under a capo", &ukulele, 2, "2 2 2 5", "0003", {}},
    {"ukulele C up the neck", &ukulele, 0, "0 0 0 7", "0001", {}},
};

void PrintTo(const Chart_case& c, std::ostream* os) {
    *os << c.name;
}

class ChartTest : public ::testing::TestWithParam<Chart_case> {};

TEST_P(ChartTest, FingersAsChartsPrintThem) {
    const Chart_case& c = GetParam();
    const std::unique_ptr<Guitar_chord> chord = evaluated(*c.tuning, c.capo, c.frets);
    ASSERT_TRUE(chord) << "the evaluator refuses " << c.frets;
    const Finger_assignment hand = assign_fingers(*chord);
    EXPECT_EQ(chart_of(hand, c.frets), c.fingers);
    EXPECT_EQ(barres_of(hand), c.barres);
    std::set<int> used(hand.fingers.begin(), hand.fingers.end());
    used.erase(0);
    EXPECT_EQ(count_fingers(*chord), static_cast<int>(used.size()));

    // Typed without marks, the same notes get the same hand.
    const std::vector<Guitar_note_handle> notes = notes_of(*c.tuning, c.frets);
    const Basic_guitar_chord typed(nullptr, notes.data(), static_cast<int>(notes.size()), c.capo,
                                   static_cast<int>(c.tuning->size()), true, -1, -1);
    EXPECT_EQ(assign_typed_fingers(typed), hand);
}

INSTANTIATE_TEST_SUITE_P(Charts, ChartTest, ::testing::ValuesIn(chart_cases),
                         case_name<Chart_case>);

// ---- Hands with a second barre, and hands built directly ----

struct Hand_case {
    const char* name;
    const std::vector<int>* tuning;
    const char* frets;
    Hand_barres barres;
    const char* fingers;
    std::vector<Finger_barre> expected_barres;
};

void PrintTo(const Hand_case& c, std::ostream* os) {
    *os << c.name;
}

// Fingerings whose second barre the evaluator only takes from the barre step, which it
// refuses today: the hand is given as the record would carry it.
const Hand_case hand_cases[] = {
    {"both barres", &standard, "2 2 4 4 5 5", {2, 0, 5, 4}, "112344", {{2, 0, 1, 1}, {5, 4, 5, 4}}},
    {"second barre right above the main one",
     &seven_string,
     "0 0 2 2 2 4 4",
     {2, 2, 4, 5},
     "0011133",
     {{2, 2, 4, 1}, {4, 5, 6, 3}}},
    {"second barre alone", &standard, "1 2 3 4 4 x", {0, 0, 4, 3}, "12344x", {{4, 3, 4, 4}}},
    // The second barre's finger lies on across the notes of its fret just below it.
    {"C9, the ring across three strings",
     &standard,
     "x 3 2 3 3 3",
     {0, 0, 3, 4},
     "x21333",
     {{3, 3, 5, 3}}},
    {"C6, the ring across four strings",
     &standard,
     "x 3 5 5 5 5",
     {0, 0, 5, 4},
     "x13333",
     {{5, 2, 5, 3}}},
    {"no further than the strings run on",
     &standard,
     "x 5 3 5 5 5",
     {0, 0, 5, 4},
     "x31444",
     {{5, 3, 5, 4}}},
    // Five fingers are no hand.
    {"more fingers than a hand has", &standard, "1 2 3 4 5 x", {}, "00000x", {}},
    {"a barre across two frets", &standard, "1 2 3 4 5 x", {0, 0, 4, 3}, "00000x", {}},
};

class HandTest : public ::testing::TestWithParam<Hand_case> {};

TEST_P(HandTest, FollowsTheRecordedBarres) {
    const Hand_case& c = GetParam();
    std::vector<Hand_note> notes;
    for (const Guitar_note_handle& note : notes_of(*c.tuning, c.frets)) {
        notes.push_back({note->get_fret(), note->get_gstring()});
    }
    const Finger_assignment hand =
        assign_fingers(notes.data(), static_cast<int>(notes.size()), 0, c.barres);
    EXPECT_EQ(chart_of(hand, c.frets), c.fingers);
    EXPECT_EQ(barres_of(hand), c.expected_barres);
}

INSTANTIATE_TEST_SUITE_P(Hands, HandTest, ::testing::ValuesIn(hand_cases), case_name<Hand_case>);

TEST(FingerAssignmentTest, SecondBarreFromTheFingerStep) {
    // Four fingers would need the ring finger two frets above the middle one; the evaluator
    // lays one finger across the two notes of the highest fret instead.
    const std::unique_ptr<Guitar_chord> chord = evaluated(standard, 0, "1 2 4 4 x x");
    ASSERT_TRUE(chord);
    ASSERT_EQ(chord->get_barre1_fret(), 4);
    const Finger_assignment hand = assign_fingers(*chord);
    EXPECT_EQ(chart_of(hand, "1 2 4 4 x x"), "1244xx");
    EXPECT_EQ(barres_of(hand), (std::vector<Finger_barre>{{4, 2, 3, 4}}));
    EXPECT_EQ(hand.num_fingers, 3);
}

TEST(FingerAssignmentTest, TypedFingerings) {
    const auto typed = [](const std::string& frets) {
        const std::vector<Guitar_note_handle> notes = notes_of(standard, frets);
        const Basic_guitar_chord chord(nullptr, notes.data(), static_cast<int>(notes.size()), 0, 6,
                                       true, -1, -1);
        return assign_typed_fingers(chord);
    };
    // The evaluator finds the barre a typed fingering does not mark.
    const std::optional<Finger_assignment> f = typed("1 3 3 2 1 1");
    ASSERT_TRUE(f);
    EXPECT_EQ(chart_of(*f, "1 3 3 2 1 1"), "134211");
    EXPECT_FALSE(typed("1 2 3 4 5 x")) << "five frets are not playable";
    const std::optional<Finger_assignment> silent = typed("x x x x x x");
    ASSERT_TRUE(silent);
    EXPECT_EQ(*silent, Finger_assignment{});
}

// On four strings with a span of five frets neighbouring fingers may lie two frets apart,
// so the ukulele's [8 9 9 11] has a hand; a guitar keeps one fret whatever its span.
TEST(FingerAssignmentTest, FiveFretStretchOnFourStrings) {
    EXPECT_EQ(Chord_evaluator::max_finger_step_of(4, 5), 2);
    EXPECT_EQ(Chord_evaluator::max_finger_step_of(4, 4), 1);
    EXPECT_EQ(Chord_evaluator::max_finger_step_of(6, 5), 1);
    const std::vector<Guitar_note_handle> notes = notes_of(ukulele, "8 9 9 11");
    const int n = static_cast<int>(notes.size());
    EXPECT_FALSE(Chord_evaluator(notes.data(), n, 0).is_chord_playable());
    EXPECT_TRUE(Chord_evaluator(notes.data(), n, 0, Reach_settings(), 2).is_chord_playable());
    const Basic_guitar_chord typed(nullptr, notes.data(), n, 0, 4, true, -1, -1);
    EXPECT_FALSE(assign_typed_fingers(typed, Reach_settings(), 4));
    const std::optional<Finger_assignment> hand = assign_typed_fingers(typed, Reach_settings(), 5);
    ASSERT_TRUE(hand);
    EXPECT_EQ(chart_of(*hand, "8 9 9 11"), "1234");
    // Still never three frets between two fingers.
    const std::vector<Guitar_note_handle> wide = notes_of(ukulele, "1 2 5 6");
    EXPECT_FALSE(Chord_evaluator(wide.data(), 4, 0, Reach_settings(), 2).is_chord_playable());
}

// ---- Every fingering of every catalogue chord type ----

// What holds for any hand: each stopped note has a finger, each finger one fret, fingers
// rise with the fret, a finger on several strings is a barre over exactly those strings, and
// the main barre is the evaluator's. Returns the first broken rule, or an empty text.
std::string broken_rule(const Guitar_chord& chord, const Finger_assignment& hand) {
    int fret_of[5] = {-1, -1, -1, -1, -1};
    int lowest[5] = {7, 7, 7, 7, 7};
    int highest[5] = {-1, -1, -1, -1, -1};
    int strings_of[5] = {};
    for (int i = 0; i < chord.get_num_notes(); ++i) {
        const Guitar_chord_note& note = *chord.get_note(i);
        const int finger = hand.fingers[static_cast<std::size_t>(note.get_gstring())];
        const bool open = note.get_fret() == chord.get_capo_idx();
        if (open != (finger == 0)) return "a stopped note without a finger, or an open one with";
        if (finger < 0 || finger > 4) return "a finger out of range";
        if (open) continue;
        if (fret_of[finger] >= 0 && fret_of[finger] != note.get_fret())
            return "a finger on two frets";
        fret_of[finger] = note.get_fret();
        lowest[finger] = std::min(lowest[finger], note.get_gstring());
        highest[finger] = std::max(highest[finger], note.get_gstring());
        ++strings_of[finger];
    }
    for (int s = 0; s < max_num_gstrings; ++s) {
        if (hand.fingers[static_cast<std::size_t>(s)] != 0 && !chord.has_gstring(s))
            return "a finger on a silent string";
    }
    int used = 0;
    int barres = 0;
    for (int f = 1; f <= 4; ++f) {
        if (fret_of[f] < 0) continue;
        ++used;
        for (int g = f + 1; g <= 4; ++g) {
            if (fret_of[g] >= 0 && fret_of[g] < fret_of[f])
                return "a lower finger on a higher fret";
        }
        if (strings_of[f] > 1) {
            ++barres;
            const Finger_barre expected{fret_of[f], lowest[f], highest[f], f};
            if (std::count(hand.barres.begin(), hand.barres.begin() + hand.num_barres, expected) !=
                1)
                return "a finger on several strings without its barre";
        }
    }
    if (barres != hand.num_barres) return "a barre of a finger on one string";
    if (used != hand.num_fingers) return "a wrong count of fingers";
    for (int b = 0; b < hand.num_barres; ++b) {
        const Finger_barre& barre = hand.barres[static_cast<std::size_t>(b)];
        for (int i = 0; i < chord.get_num_notes(); ++i) {
            const Guitar_chord_note& note = *chord.get_note(i);
            if (note.get_gstring() > barre.first_gstr && note.get_gstring() < barre.last_gstr &&
                note.get_fret() < barre.fret)
                return "a note below a barre that lies across its string";
        }
    }
    if (chord.use_barre0() &&
        (hand.num_barres == 0 || hand.barres[0].fret != chord.get_barre0_fret() ||
         hand.barres[0].first_gstr != chord.get_barre0_gstr() || hand.barres[0].finger != 1))
        return "not the evaluator's main barre";
    return {};
}

struct Sweep_instrument {
    const char* name;
    std::vector<int> tuning;
    int frets;
    int span;
    Reach_settings reach;
};

// The ukulele with every reach setting on: second barres, unisons, open strings beyond the
// span and shapes of two strings, on an instrument whose bass may lie inside the hand.
const Reach_settings full_reach{true, 2, true, true};
const Sweep_instrument sweep_instruments[] = {{"standard", standard, 12, 4, {}},
                                              {"seven_string", seven_string, 24, 5, {}},
                                              {"ukulele_full_reach", ukulele, 15, 4, full_reach}};

// One test per instrument and root, so that the test runner spreads the sweep over its jobs.
class CatalogueSweepTest
    : public ::testing::TestWithParam<std::tuple<const Sweep_instrument*, int>> {};

TEST_P(CatalogueSweepTest, EveryFingeringHasAHand) {
    const auto& [instrument, root] = GetParam();
    const Chord_shape_mgr catalogue(std::string(TAVRILO_SOURCE_DIR) + "/data/chord_types.xml");
    ASSERT_GT(catalogue.get_num_shapes(), 0);
    Classical_guitar guitar;
    guitar.set_tuning(instrument->tuning.data(), static_cast<int>(instrument->tuning.size()));
    guitar.set_num_frets(instrument->frets);
    guitar.set_chord_max_num_frets(instrument->span);
    guitar.set_reach(instrument->reach);
    int failures = 0;
    for (int shape = 0; shape < catalogue.get_num_shapes(); ++shape) {
        Guitar_chord_list chords;
        get_all_chords(guitar, root, catalogue.get_chord_shape(shape), chords);
        for (const Guitar_chord* chord : chords) {
            const Finger_assignment hand = assign_fingers(*chord);
            std::string broken = broken_rule(*chord, hand);
            if (broken.empty() && assign_typed_fingers(*chord) != hand)
                broken = "another hand than the evaluator's for the same notes";
            // The first read works the hand out on the fingering's own way, the second reads
            // what the fingering kept; its natural score comes with it.
            if (broken.empty() && (chord->get_hand() != hand || chord->get_hand() != hand))
                broken = "another hand kept than worked out";
            if (broken.empty() &&
                std::bit_cast<std::uint32_t>(chord->get_natural_score()) !=
                    std::bit_cast<std::uint32_t>(calc_natural_score(*chord, hand)))
                broken = "another natural score kept than worked out";
            if (!broken.empty() && ++failures <= 10) {
                Guitar_chord copy(*chord);
                ADD_FAILURE() << copy.to_string(true) << ": " << broken;
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueSweepTest,
                         ::testing::Combine(::testing::Values(&sweep_instruments[0],
                                                              &sweep_instruments[1],
                                                              &sweep_instruments[2]),
                                            ::testing::Range(0, 12)),
                         [](const ::testing::TestParamInfo<CatalogueSweepTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param)->name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace Velmora
