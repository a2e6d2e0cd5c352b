// Chord predicates: each test family on fingerings whose facts are known, the comparison
// modes (unknown ones included), the chord types a predicate still suits, the lookups and
// the copying of mutable predicates.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "filter/chord_predicate.h"
#include "guitar/chord_evaluator.h"
#include "guitar/chord_generator.h"
#include "guitar/guitar_chord.h"
#include "theory/pitch.h"

namespace {

using namespace Velmora;

using Shape = Counted_handle<Chord_shape>;

constexpr int c3 = 48;  // root of every chord below
// Open-string pitches indexed by string number, with string 0 the lowest. The pitch of a stopped
// string is this value plus its fret, so string 1 at fret 3 gives 45 + 3 = 48, which is c3.
constexpr int std_tuning[6] = {40, 45, 50, 55, 59, 64};

// A negative altered_bass_pc leaves the chord type without an altered bass. The marker has to be
// negative because 0 is a real pitch class, that of c3 itself. The new object goes straight into a
// counted handle, so callers do not delete it.
Shape make_shape(const char* formula, int altered_bass_pc = -1) {
    auto* shape = new Tetra_chord_shape(u"test", {u""}, formula);
    if (altered_bass_pc >= 0) shape->set_altered_bass(altered_bass_pc);
    return Shape(shape);
}

// A note as the enumeration makes it: the degree of the chord type it plays, or none.
Guitar_note_handle make_note(const Shape& shape, int root, int pitch, int fret, int gstring) {
    const Chord_shape_note* const* entries;
    int count;
    shape->get_shape(entries, count);
    // Stays null when the pitch matches no entry of the chord type, as for an altered bass that is
    // no chord tone. The loop stops at the first match, so an earlier entry wins. With root 48 and
    // "1,3,5", pitch 64 is 16 semitones up, the same pitch class as 48 + 4, and so takes the entry
    // of the third.
    const Chord_shape_note* info = nullptr;
    for (int i = 0; i < count && info == nullptr; ++i) {
        if (same_pitch_class(root + static_cast<int>(entries[i]->get_root_dist()), pitch)) {
            info = entries[i];
        }
    }
    return Guitar_note_handle(new Guitar_chord_note(info, pitch, fret, gstring));
}

// An evaluated fingering from explicit notes, held in ascending pitch as generated ones are.
std::unique_ptr<Guitar_chord> make_chord(const Shape& shape,
                                         std::vector<Guitar_note_handle> notes) {
    // Callers may pass the notes in string order, which need not be pitch order. Sorting comes
    // first because the evaluator and the chord are both built from this same array. Being stable,
    // the sort leaves notes that compare equal in the order they were given.
    std::stable_sort(notes.begin(), notes.end());
    Chord_evaluator evaluator(notes.data(), static_cast<int>(notes.size()), 0);
    // An EXPECT rather than an ASSERT, since an ASSERT can only return from a void function. An
    // unplayable fingering therefore marks the test as failed, but the chord is still built and
    // the test goes on.
    EXPECT_TRUE(evaluator.is_chord_playable());
    return std::make_unique<Guitar_chord>(shape.get(), notes.data(), static_cast<int>(notes.size()),
                                          0, 6, evaluator);
}

// From a fret per string of the standard guitar, -1 for a silent string: "x32010" is
// {-1, 3, 2, 0, 1, 0}.
std::unique_ptr<Guitar_chord> make_chord(const Shape& shape, const std::vector<int>& frets) {
    std::vector<Guitar_note_handle> notes;
    // The position in the list is the string number. {-1, 3, 2, 0, 1, 0} skips string 0 and gives
    // 45 + 3, 50 + 2, 55 + 0, 59 + 1 and 64 + 0, that is 48, 52, 55, 60 and 64. Fret 0 is an open
    // string that sounds, so only negative frets are left out.
    for (int s = 0; s < static_cast<int>(frets.size()); ++s) {
        if (frets[s] >= 0)
            notes.push_back(make_note(shape, c3, std_tuning[s] + frets[s], frets[s], s));
    }
    return make_chord(shape, std::move(notes));
}

// GoogleTest builds a new fixture for each test, so a test gets its own two chord types. They
// differ only in the seventh, which is what separates predicates that need a seventh from those
// that do not.
class Chord_predicate_test : public ::testing::Test {
  protected:
    Shape major = make_shape("1,3,5");
    Shape seventh = make_shape("1,3,5,b7");
};

// The inversion is decided by the pitch class of the bass alone, so every generated
// fingering is checked against that fact, and each inversion the chord type has occurs.
TEST_F(Chord_predicate_test, inversion_follows_the_bass_note) {
    struct Row {
        const char* formula;
        // The root 48 has pitch class 0, so the keys are also semitone distances from the root. In
        // "1,3,5,b7" a bass of pitch class 10 is the flat seventh, hence inversion 3.
        std::map<int, int> inv_of_bass_pc;  // pitch class of the bass -> inversion
    };
    const Row rows[] = {
        {"1,3,5", {{0, 0}, {4, 1}, {7, 2}}},
        {"1,3,5,b7", {{0, 0}, {4, 1}, {7, 2}, {10, 3}}},
        {"1,b3,5,7", {{0, 0}, {3, 1}, {7, 2}, {11, 3}}},
    };
    // The index is the inversion number, so the inner loop can compare k with the expected
    // inversion directly. Keep this order if the table changes.
    Chord_inversion* const by_inv[4] = {&root_pos_chord_p, &first_inv_chord_p, &second_inv_chord_p,
                                        &third_inv_chord_p};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.formula);
        Shape shape = make_shape(row.formula);
        auto list = chord_generator.get_chords(c3, shape);
        std::map<int, int> seen;
        for (Guitar_chord* chord : *list) {
            const int bass_pc = pitch_class(chord->get_bass_note()->get_pitch());
            // Checked before the lookup so that an unexpected bass stops the test with the
            // fingering printed, where at() would only throw.
            ASSERT_EQ(row.inv_of_bass_pc.count(bass_pc), 1u) << chord->to_string(true);
            const int inv = row.inv_of_bass_pc.at(bass_pc);
            ++seen[inv];
            // Exactly one of the four predicates may pass for a fingering: the expected one must
            // accept it and the other three must refuse it.
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(by_inv[k]->eval(*chord), inv == k)
                    << chord->to_string(true) << " k=" << k;
            }
            EXPECT_TRUE(any_inv_chord_p.eval(*chord));
        }
        // Requires each inversion in the row to have turned up at least once. It also fails on an
        // empty list, for which the loop above would have checked nothing.
        EXPECT_EQ(seen.size(), row.inv_of_bass_pc.size());
    }
}

// Over a bass (a chord tone or not) only "any inversion" passes.
TEST_F(Chord_predicate_test, inversion_on_altered_bass_chord_types) {
    struct Row {
        const char* formula;
        // Two of the basses for "1,3,5" and "1,3,5,b7" differ in kind: 7, 10 and 4 are tones of
        // their chords, while 2 is not a tone of "1,3,5". The expected result is the same for both
        // kinds.
        int bass_pc;
    } const rows[] = {{"1,3,5", 7}, {"1,3,5", 2}, {"1,3,5,b7", 10}, {"1,3,5,b7", 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.formula) + " over " + std::to_string(row.bass_pc));
        Shape shape = make_shape(row.formula, row.bass_pc);
        auto list = chord_generator.get_chords(c3, shape);
        // Without this an empty list would let the row pass with no fingering examined.
        ASSERT_FALSE(list->empty());
        for (Guitar_chord* chord : *list) {
            // Makes sure the generator really put the requested bass at the bottom. Otherwise the
            // refusals below could have another cause than the altered bass.
            ASSERT_EQ(pitch_class(chord->get_bass_note()->get_pitch()), row.bass_pc);
            EXPECT_FALSE(root_pos_chord_p.eval(*chord)) << chord->to_string(true);
            EXPECT_FALSE(first_inv_chord_p.eval(*chord));
            EXPECT_FALSE(second_inv_chord_p.eval(*chord));
            EXPECT_FALSE(third_inv_chord_p.eval(*chord));
            EXPECT_TRUE(any_inv_chord_p.eval(*chord));
        }
    }
}

TEST_F(Chord_predicate_test, top_note_degree) {
    struct Row {
        const char* formula;
        // Maps the top note's pitch class to the degree number used by the lookup. Extensions fold
        // into the octave: the ninth lies 14 semitones up and appears as 2, the eleventh as 5 and
        // the thirteenth as 9.
        std::map<int, int> degree_of_pc;
    };
    const Row rows[] = {
        {"1,3,5,b7", {{0, 1}, {4, 3}, {7, 5}, {10, 7}}},
        {"1,3,(5),b7,9", {{0, 1}, {4, 3}, {7, 5}, {10, 7}, {2, 9}}},
        {"1,3,(5),b7,(9),11", {{0, 1}, {4, 3}, {7, 5}, {10, 7}, {2, 9}, {5, 11}}},
        {"1,3,(5),b7,(9),13", {{0, 1}, {4, 3}, {7, 5}, {10, 7}, {2, 9}, {9, 13}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.formula);
        Shape shape = make_shape(row.formula);
        auto list = chord_generator.get_chords(c3, shape);
        std::map<int, int> seen;
        for (Guitar_chord* chord : *list) {
            // at() throws for a pitch class that the row does not list, so a top note foreign to
            // the chord type fails the test instead of being skipped.
            const int degree = row.degree_of_pc.at(pitch_class(chord->get_top_note()->get_pitch()));
            ++seen[degree];
            // Each of the seven degrees is asked, also those the chord type lacks, and just the
            // one that matches the top note may pass.
            for (int d : {1, 3, 5, 7, 9, 11, 13}) {
                EXPECT_EQ(get_top_note_degree_predicate(d)->eval(*chord), d == degree)
                    << chord->to_string(true) << " d=" << d;
            }
        }
        // Asks for three different top degrees, a looser demand than one fingering for each listed
        // degree, so the check is not limited to a single repeated case.
        EXPECT_GE(seen.size(), 3u);
    }
}

TEST_F(Chord_predicate_test, note_counts) {
    struct Row {
        std::vector<int> frets;
        bool four, at_least_5;
    } const rows[] = {
        {{-1, 3, 2, 0, 1, -1}, true, false},
        {{-1, 3, 2, 0, 1, 0}, false, true},
        {{0, 3, 2, 0, 1, 0}, false, true},
        {{-1, -1, 2, 0, 1, -1}, false, false},
    };
    // Built with the count 4 on purpose: the first row has exactly four notes, so an unknown mode
    // treated as a comparison for equality would pass there and be caught.
    const Chord_num_notes unknown_mode(4, static_cast<Chord_num_notes::Mode>(2));
    for (const Row& row : rows) {
        auto chord = make_chord(major, row.frets);
        SCOPED_TRACE(chord->to_string(false));
        EXPECT_EQ(four_notes_p.eval(*chord), row.four);
        EXPECT_EQ(no_less_than_5_notes_p.eval(*chord), row.at_least_5);
        EXPECT_FALSE(unknown_mode.eval(*chord));
    }
}

TEST_F(Chord_predicate_test, silent_strings) {
    struct Row {
        std::vector<int> frets;
        // The first flag allows silent strings only below the lowest or above the highest sounding
        // string. The second also allows a gap directly after the lowest sounding string, of one
        // string or two as the rows show. A gap further up, like string 2 between sounding strings
        // 1 and 3, fails both.
        bool outside_only, also_btw_index_n_thumb;
    } const rows[] = {
        {{-1, 3, 2, 0, 1, 0}, true, true},    // strings 1 to 5
        {{0, -1, 2, 0, 1, 0}, false, true},   // strings 0, 2 to 5
        {{0, 3, -1, 0, 1, 0}, false, false},  // strings 0, 1, 3 to 5
        {{0, -1, -1, 0, 1, 0}, false, true},  // two strings after the thumb
        {{-1, 3, 2, 0, 1, -1}, true, true},   // silent on both sides
    };
    const Allow_silent_gstrings unknown_mode(static_cast<Allow_silent_gstrings::Mode>(2));
    for (const Row& row : rows) {
        auto chord = make_chord(major, row.frets);
        SCOPED_TRACE(chord->to_string(false));
        EXPECT_EQ(silent_gstrings_outside_chord_p.eval(*chord), row.outside_only);
        EXPECT_EQ(silent_gstrings_btw_index_n_thumb_p.eval(*chord), row.also_btw_index_n_thumb);
        EXPECT_FALSE(unknown_mode.eval(*chord));
    }
}

TEST_F(Chord_predicate_test, complete_barre_and_ignored_strings) {
    struct Row {
        std::vector<int> frets;
        // A fingering is complete when the degrees the chord type requires all sound. The second
        // row gives 48, 52, 60 and 64, only roots and thirds, so the fifth is missing. The last
        // row holds fret 8 on strings 0, 4 and 5 and is the one expected to count as a barre.
        bool complete, barre;
    } const rows[] = {
        {{-1, 3, 2, 0, 1, 0}, true, false},
        {{-1, 3, 2, -1, 1, 0}, false, false},  // no fifth
        {{8, 10, 10, 9, 8, 8}, true, true},
    };
    for (const Row& row : rows) {
        auto chord = make_chord(major, row.frets);
        SCOPED_TRACE(chord->to_string(true));
        EXPECT_EQ(complete_shape_p.eval(*chord), row.complete);
        EXPECT_EQ(no_barre_p.eval(*chord), !row.barre);
        for (int s = 0; s < 6; ++s) {
            // The predicate for a string passes when that string is silent, so the expected value
            // comes straight from the fret list. An open string, fret 0, counts as sounding.
            EXPECT_EQ(get_ignore_gstring_predicate(s)->eval(*chord), row.frets[s] < 0) << s;
        }
    }
}

// The top or bass note's pitch class, with pitches on both sides of the note class.
TEST_F(Chord_predicate_test, note_class_of_top_and_bass) {
    struct Row {
        // Negative pitches must wrap upwards: -8 belongs to class 4 because -8 + 12 = 4, and -13
        // to class 11 because -13 + 24 = 11. The plain C++ remainder would stay negative and match
        // no note. Such pitches are possible here because the note is built directly, not from a
        // string and fret.
        int pitch, note;
        bool passes;
    } const rows[] = {
        {40, 4, true}, {52, 4, true},  {64, 4, true},  {41, 4, false}, {4, 4, true},
        {2, 4, false}, {-8, 4, true},  {-7, 4, false}, {-1, 11, true}, {-13, 11, true},
        {0, 0, true},  {-12, 0, true}, {11, 0, false}, {3, 11, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.pitch) + " ~ " + std::to_string(row.note));
        // A one-note fingering: its top and bass note are the same note.
        auto chord = make_chord(
            major, {Guitar_note_handle(new Guitar_chord_note(nullptr, row.pitch, 0, 0))});
        EXPECT_EQ(Top_note_predicate(row.note).eval(*chord), row.passes);
        EXPECT_EQ(Bass_note_predicate(row.note).eval(*chord), row.passes);
        // A note of -1 means no restriction, so it has to accept each pitch in the table.
        EXPECT_TRUE(Top_note_predicate(-1).eval(*chord));
    }
    // Top and bass differ: C3 ... E4.
    auto open_c = make_chord(major, {-1, 3, 2, 0, 1, 0});
    // The lowest note is 48, class 0, and the highest 64, class 4. Notes 0 and 4 thus give
    // opposite answers for top and bass, which would expose a predicate reading the wrong end of
    // the chord.
    EXPECT_TRUE(Top_note_predicate(4).eval(*open_c));
    EXPECT_FALSE(Top_note_predicate(0).eval(*open_c));
    EXPECT_TRUE(Bass_note_predicate(0).eval(*open_c));
    EXPECT_FALSE(Bass_note_predicate(4).eval(*open_c));
    EXPECT_TRUE(Bass_note_predicate(-1).eval(*open_c));

    // The same object is judged after the change, so eval must use the current note and not one
    // fixed at construction.
    Top_note_predicate changed(0);
    changed.set_note(4);
    EXPECT_EQ(changed.get_note(), 4);
    EXPECT_TRUE(changed.eval(*open_c));
}

// Pitch and fret comparisons: each mode against a reference one below, equal to and one
// above the compared value; modes outside 1..5 reject everything.
TEST_F(Chord_predicate_test, comparisons_in_every_mode) {
    struct Row {
        // The flags show what each number means: 1 passes when the value is below the reference, 2
        // when equal, 3 when not above, 4 when not below, 5 when above. For a top pitch of 64,
        // mode 1 refuses references 63 and 64 and accepts 65.
        int mode;
        bool below, equal, above;  // ref = value - 1, value, value + 1
    } const rows[] = {
        {1, false, false, true},  {2, false, true, false},  {3, false, true, true},
        {4, true, true, false},   {5, true, false, false},  {0, false, false, false},
        {6, false, false, false}, {9, false, false, false}, {-1, false, false, false},
    };
    // An F chord under a chord type rooted on C: make_note finds a degree only for the notes 48
    // and 60 and leaves the others null. That does no harm, as the expected values here are
    // pitches and frets, not degrees.
    auto barre_f = make_chord(major, {1, 3, 3, 2, 1, 1});  // pitches 41..65, frets 1..3
    auto open_c = make_chord(major, {-1, 3, 2, 0, 1, 0});  // pitches 48..64, frets 0..3
    struct Subject {
        const char* name;
        // Takes the mode as a plain int so that values outside the named modes can reach the
        // constructors too.
        std::function<std::unique_ptr<Chord_predicate>(int mode, int ref)> make;
        // Borrowed from open_c or barre_f, which own the chords and must outlive the table.
        const Guitar_chord* chord;
        int value;
    };
    const Subject subjects[] = {
        {"top pitch", [](int m, int r) { return std::make_unique<Top_note_pitch_predicate>(m, r); },
         open_c.get(), 64},
        {"bass pitch",
         [](int m, int r) { return std::make_unique<Bass_note_pitch_predicate>(m, r); },
         open_c.get(), 48},
        {"top pitch F",
         [](int m, int r) { return std::make_unique<Top_note_pitch_predicate>(m, r); },
         barre_f.get(), 65},
        {"bass pitch F",
         [](int m, int r) { return std::make_unique<Bass_note_pitch_predicate>(m, r); },
         barre_f.get(), 41},
        {"start fret", [](int m, int r) { return std::make_unique<Start_fret_predicate>(m, r); },
         barre_f.get(), 1},
        {"end fret", [](int m, int r) { return std::make_unique<End_fret_predicate>(m, r); },
         barre_f.get(), 3},
        {"start fret open",
         [](int m, int r) { return std::make_unique<Start_fret_predicate>(m, r); }, open_c.get(),
         0},
    };
    for (const Subject& subject : subjects) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(subject.name) + " mode " + std::to_string(row.mode));
            // Each check builds a fresh predicate, so no mode or reference carries over from the
            // one before. For the open start fret, whose value is 0, this reference is -1 and must
            // compare like an ordinary number.
            EXPECT_EQ(subject.make(row.mode, subject.value - 1)->eval(*subject.chord), row.below);
            EXPECT_EQ(subject.make(row.mode, subject.value)->eval(*subject.chord), row.equal);
            EXPECT_EQ(subject.make(row.mode, subject.value + 1)->eval(*subject.chord), row.above);
        }
    }

    // In place through the setters, as a collection's owner changes a rule.
    Top_note_pitch_predicate pitch(0, 64);
    // Mode 0 refuses even though the reference equals the top pitch 64. After that,
    // not_higher_than accepts 64 against 64, lower_than refuses it, and raising the reference to
    // 65 makes lower_than accept.
    EXPECT_FALSE(pitch.eval(*open_c));
    pitch.set_mode(Note_pitch_predicate::not_higher_than);
    EXPECT_TRUE(pitch.eval(*open_c));
    pitch.set_mode(Note_pitch_predicate::lower_than);
    EXPECT_FALSE(pitch.eval(*open_c));
    pitch.set_ref_pitch(65);
    EXPECT_TRUE(pitch.eval(*open_c));
    EXPECT_EQ(pitch.get_ref_pitch(), 65);
    // Comparing addresses shows that get_note returns a reference to the chord's own note, not to
    // a copy.
    EXPECT_EQ(&pitch.get_note(*open_c), &open_c->get_top_note());
    EXPECT_EQ(&Bass_note_pitch_predicate(2, 0).get_note(*open_c), &open_c->get_bass_note());

    End_fret_predicate fret(2, 0);
    // The end fret is 3, so equality fails against 0 and holds against 3, while greater_than fails
    // because 3 is not above 3.
    EXPECT_FALSE(fret.eval(*barre_f));
    fret.set_ref_fret(3);
    EXPECT_TRUE(fret.eval(*barre_f));
    fret.set_mode(Fret_predicate::greater_than);
    EXPECT_FALSE(fret.eval(*barre_f));
    EXPECT_EQ(fret.get_fret(*barre_f), 3);
    EXPECT_EQ(Start_fret_predicate(2, 0).get_fret(*barre_f), 1);
}

TEST_F(Chord_predicate_test, ok_for_chord_shape) {
    Shape major_over_g = make_shape("1,3,5", 7);
    Shape seventh_over_e = make_shape("1,3,5,b7", 4);
    Shape ninth = make_shape("1,3,5,b7,9");
    struct Row {
        Chord_predicate* predicate;
        // The answer depends on the chord type alone, with no fingering involved. Third inversion
        // and a seventh on top need a seventh in the formula. An altered bass rules out the
        // inversions but not the top degrees. "Any inversion" answers false for these types
        // although its eval accepts their fingerings, so the two methods must not be taken as
        // equivalent.
        bool major, seventh, major_over_g, seventh_over_e, ninth;
    };
    const Row rows[] = {
        {&root_pos_chord_p, true, true, false, false, true},
        {&first_inv_chord_p, true, true, false, false, true},
        {&second_inv_chord_p, true, true, false, false, true},
        {&third_inv_chord_p, false, true, false, false, true},
        {&any_inv_chord_p, false, false, false, false, false},
        {&top_note_is_root_p, true, true, true, true, true},
        {&top_note_is_5th_p, true, true, true, true, true},
        {&top_note_is_7th_p, false, true, false, true, true},
        {&top_note_is_9th_p, false, false, false, false, true},
        {&top_note_is_11th_p, false, false, false, false, false},
        {&top_note_is_13th_p, false, false, false, false, false},
        {&no_barre_p, true, true, true, true, true},
        {&ignore_gstring3_p, true, true, true, true, true},
        {&complete_shape_p, true, true, true, true, true},
        {&four_notes_p, true, true, true, true, true},
        {&silent_gstrings_btw_index_n_thumb_p, true, true, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(&row - rows);
        EXPECT_EQ(row.predicate->ok_for_chord_shape(major), row.major);
        EXPECT_EQ(row.predicate->ok_for_chord_shape(seventh), row.seventh);
        EXPECT_EQ(row.predicate->ok_for_chord_shape(major_over_g), row.major_over_g);
        EXPECT_EQ(row.predicate->ok_for_chord_shape(seventh_over_e), row.seventh_over_e);
        EXPECT_EQ(row.predicate->ok_for_chord_shape(ninth), row.ninth);
    }
    Top_note_pitch_predicate pitch(2, 60);
    Bass_note_predicate bass(0);
    Start_fret_predicate fret(4, 5);
    // The element type is spelled out because the three pointers have different classes and a bare
    // braced list could not deduce a common one. These predicates look at pitch or fret, so the
    // chord type does not rule them out.
    for (Chord_predicate* p : std::initializer_list<Chord_predicate*>{&pitch, &bass, &fret}) {
        EXPECT_TRUE(p->ok_for_chord_shape(major_over_g));
        EXPECT_TRUE(p->ok_for_chord_shape(seventh));
    }
}

TEST_F(Chord_predicate_test, lookups) {
    const std::pair<int, Chord_top_note_degree*> degrees[] = {
        {1, &top_note_is_root_p},  {3, &top_note_is_3rd_p}, {5, &top_note_is_5th_p},
        {7, &top_note_is_7th_p},   {9, &top_note_is_9th_p}, {11, &top_note_is_11th_p},
        {13, &top_note_is_13th_p},
    };
    for (const auto& [degree, instance] : degrees) {
        // Pointers are compared, so the lookup must hand out the shared instance itself and not an
        // equal object.
        EXPECT_EQ(get_top_note_degree_predicate(degree), instance);
        EXPECT_EQ(instance->get_degree(), degree);
    }
    Ignore_gstring_predicate* const strings[] = {&ignore_gstring0_p, &ignore_gstring1_p,
                                                 &ignore_gstring2_p, &ignore_gstring3_p,
                                                 &ignore_gstring4_p, &ignore_gstring5_p};
    for (int s = 0; s < 6; ++s) EXPECT_EQ(get_ignore_gstring_predicate(s), strings[s]);

    // Returns the message as a std::string so that EXPECT_EQ compares the text and not the
    // addresses. Only a const char* is caught; an exception of another type escapes and fails the
    // test. The fallback text matches neither expected message, so a lookup that does not throw is
    // noticed.
    auto thrown = [](auto lookup) -> std::string {
        try {
            lookup();
        } catch (const char* msg) {
            return msg;
        }
        return "nothing thrown";
    };
    for (int degree : {0, 2, 4, 6, 8, 10, 12, 14, 15, -1, -13}) {
        EXPECT_EQ(thrown([=] { get_top_note_degree_predicate(degree); }), "usupported note degree")
            << degree;
    }
    for (int gstring : {-1, 6, 7, 100}) {
        EXPECT_EQ(thrown([=] { get_ignore_gstring_predicate(gstring); }),
                  "unsupported guitar string")
            << gstring;
    }
}

TEST_F(Chord_predicate_test, new_copy_of_shared_predicates_is_the_instance) {
    Chord_predicate* const built_in[] = {
        &no_less_than_5_notes_p,
        &four_notes_p,
        &silent_gstrings_outside_chord_p,
        &silent_gstrings_btw_index_n_thumb_p,
        &complete_shape_p,
        &root_pos_chord_p,
        &first_inv_chord_p,
        &second_inv_chord_p,
        &third_inv_chord_p,
        &any_inv_chord_p,
        &top_note_is_root_p,
        &top_note_is_3rd_p,
        &top_note_is_5th_p,
        &top_note_is_7th_p,
        &top_note_is_9th_p,
        &top_note_is_11th_p,
        &top_note_is_13th_p,
        &no_barre_p,
        &ignore_gstring0_p,
        &ignore_gstring1_p,
        &ignore_gstring2_p,
        &ignore_gstring3_p,
        &ignore_gstring4_p,
        &ignore_gstring5_p,
    };
    for (Chord_predicate* p : built_in) {
        // A shared predicate returns itself as its copy, so a caller must ask is_shared_obj before
        // deleting what get_new_copy gave it. That is why the result is not put in a unique_ptr
        // here.
        EXPECT_TRUE(p->is_shared_obj());
        EXPECT_EQ(p->get_new_copy(), p);
    }
}

// A copy is a new object of the same class that judges like the original, and stays
// independent of it afterwards.
TEST_F(Chord_predicate_test, new_copy_of_mutable_predicates) {
    // Chosen so that each predicate below accepts some chords and refuses others. The top pitches
    // are 64, 65, 72 and 67, the bass pitches 48, 41, 55 and 43, the start frets 0, 1, 5 and 0,
    // and the end frets 3, 3, 8 and 3.
    std::vector<std::unique_ptr<Guitar_chord>> chords;
    chords.push_back(make_chord(major, {-1, 3, 2, 0, 1, 0}));
    chords.push_back(make_chord(major, {1, 3, 3, 2, 1, 1}));
    chords.push_back(make_chord(major, {-1, -1, 5, 5, 5, 8}));
    chords.push_back(make_chord(major, {3, -1, 2, 0, 1, 3}));

    std::vector<std::unique_ptr<Mutable_chord_predicate>> originals;
    originals.push_back(std::make_unique<Top_note_pitch_predicate>(3, 64));
    originals.push_back(std::make_unique<Bass_note_pitch_predicate>(4, 43));
    originals.push_back(std::make_unique<Top_note_predicate>(7));
    originals.push_back(std::make_unique<Bass_note_predicate>(0));
    originals.push_back(std::make_unique<Start_fret_predicate>(2, 1));
    originals.push_back(std::make_unique<End_fret_predicate>(5, 3));
    for (auto& original : originals) {
        const Chord_predicate& original_ref = *original;  // typeid of a plain reference
        SCOPED_TRACE(typeid(original_ref).name());
        EXPECT_FALSE(original->is_shared_obj());
        // The copy of a mutable predicate belongs to the caller, so here the unique_ptr frees it.
        std::unique_ptr<Chord_predicate> copy(original->get_new_copy());
        ASSERT_NE(copy.get(), original.get());
        const Chord_predicate& copy_ref = *copy;
        EXPECT_EQ(typeid(copy_ref), typeid(original_ref));
        EXPECT_FALSE(copy->is_shared_obj());
        int passed = 0;
        for (const auto& chord : chords) {
            EXPECT_EQ(copy->eval(*chord), original->eval(*chord)) << chord->to_string(false);
            passed += original->eval(*chord);
        }
        // Agreement would prove little if the original gave one answer throughout. "Not higher
        // than 64", for example, passes only the first chord, and "bass not below 43" passes three
        // of the four.
        EXPECT_GT(passed, 0);
        EXPECT_LT(passed, static_cast<int>(chords.size()));
    }

    Start_fret_predicate fret(4, 5);
    std::unique_ptr<Chord_predicate> copy(fret.get_new_copy());
    // get_new_copy returns the base class, so the cast is needed to reach the mode and the fret.
    // The pointer does not own the object; copy still does.
    auto* fret_copy = dynamic_cast<Start_fret_predicate*>(copy.get());
    ASSERT_NE(fret_copy, nullptr);
    EXPECT_EQ(fret_copy->get_mode(), Fret_predicate::not_less_than);
    EXPECT_EQ(fret_copy->get_ref_fret(), 5);
    fret_copy->set_ref_fret(9);
    fret_copy->set_mode(Fret_predicate::equal);
    // Changing the copy to "equal to 9" must leave the original at "not less than 5", which shows
    // that the two share no state.
    EXPECT_EQ(fret.get_ref_fret(), 5);
    EXPECT_EQ(fret.get_mode(), Fret_predicate::not_less_than);

    Top_note_pitch_predicate pitch(1, 60);
    std::unique_ptr<Chord_predicate> pitch_copy(pitch.get_new_copy());
    auto* as_pitch = dynamic_cast<Top_note_pitch_predicate*>(pitch_copy.get());
    ASSERT_NE(as_pitch, nullptr);
    // Mode 1 from the constructor reads back as lower_than, so the copy carries the mode as well
    // as the reference pitch.
    EXPECT_EQ(as_pitch->get_mode(), Note_pitch_predicate::lower_than);
    EXPECT_EQ(as_pitch->get_ref_pitch(), 60);

    Bass_note_predicate note(9);
    std::unique_ptr<Chord_predicate> note_copy(note.get_new_copy());
    ASSERT_NE(dynamic_cast<Bass_note_predicate*>(note_copy.get()), nullptr);
    EXPECT_EQ(dynamic_cast<Bass_note_predicate*>(note_copy.get())->get_note(), 9);
}

}  // namespace
