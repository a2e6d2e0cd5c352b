// Fingering records (notes, chords, hand position, evaluated fingerings), their musical
// score, completeness and the three orderings.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "guitar/chord_evaluator.h"
#include "guitar/guitar_chord.h"
#include "theory/chord_shape.h"
#include "theory/counted_handle.h"

namespace Velmora {
namespace {

// The fixtures compute a pitch as open string plus fret: string 1 at fret 3 is 45 + 3 = 48, the C
// that most chords below start from.
constexpr int std_pitches[6] = {40, 45, 50, 55, 59, 64};
constexpr int X = -1;  // a silent string

using Shape_handle = Counted_handle<Chord_shape>;

// A negative `altered_bass` leaves the chord type without one. Zero cannot serve as the default
// because it is a valid bass, which AnswerIsCachedAndCopied sets.
Shape_handle make_shape(const char* formula, int altered_bass = -1) {
    auto* shape = new Tetra_chord_shape(u"test", {u""}, formula);
    if (altered_bass >= 0) shape->set_altered_bass(altered_bass);
    return Shape_handle(shape);
}

// The chord type's entry for a stored degree; null for degree 0 or a missing shape.
const Chord_shape_note* info_of(const Chord_shape* shape, int degree) {
    // Degree 0 is sorted out before the lookup. A degree that the chord type does not contain has
    // a negative index and also gives null, so both end up as a note without a chord degree.
    if (shape == nullptr || degree == 0) return nullptr;
    const int idx = shape->get_degree_idx(degree);
    // The pointer leads to the entry inside the chord type, so the chord type has to outlive the
    // notes built from it.
    return idx < 0 ? nullptr : &shape->get_shape_note(idx);
}

Guitar_note_handle make_note(const Chord_shape* shape, int degree, int pitch, int fret = 0,
                             int gstring = 0) {
    // The pitch is not checked against the fret and string: callers that care about hand position
    // must pass matching values, while the score tests pass only a pitch.
    return Guitar_note_handle(new Guitar_chord_note(info_of(shape, degree), pitch, fret, gstring));
}

// A fingering on the standard guitar, notes sorted by pitch as the enumeration sorts them.
// `degrees` gives each sounding string's stored degree (0: no chord degree).
std::unique_ptr<Guitar_chord> make_fingering(const Chord_shape* shape, std::array<int, 6> frets,
                                             std::array<int, 6> degrees = {}, int capo = 0) {
    std::vector<Guitar_note_handle> notes;
    // The string index selects both the open pitch and the degree, so `frets` and `degrees` must
    // be written in string order. A silent string adds no note, and its degree is ignored.
    for (int s = 0; s < 6; ++s) {
        if (frets[s] == X) continue;
        notes.push_back(make_note(shape, degrees[s], std_pitches[s] + frets[s], frets[s], s));
    }
    // Sorting can move notes away from string order, for instance when a lower string is fretted
    // above its neighbour. The stable sort keeps notes of equal pitch in string order.
    std::stable_sort(notes.begin(), notes.end());
    const int n = static_cast<int>(notes.size());
    // The evaluator comes first because the fingering is built from its result.
    Chord_evaluator evaluator(notes.data(), n, capo);
    // An unplayable fingering is reported as a test failure and returned as null. ADD_FAILURE does
    // not stop the test, so callers check for null before they use the result.
    if (!evaluator.is_chord_playable()) {
        ADD_FAILURE() << "fingering is not playable";
        return nullptr;
    }
    return std::make_unique<Guitar_chord>(shape, notes.data(), n, capo, 6, evaluator);
}

// Exposes the text buffer, which only the notation writer otherwise reveals.
class Peek_chord : public Basic_guitar_chord {
  public:
    using Basic_guitar_chord::Basic_guitar_chord;
    Peek_chord(const Peek_chord& other) : Basic_guitar_chord(other) {}
    const std::string& peek_text() const { return text; }
};

// ---- Notes ----

TEST(GuitarChordNoteTest, RootExactlyForDegreeOne) {
    const Shape_handle shape = make_shape("1,3,5");
    // A default-constructed entry has degree 0. It tests a note that has chord information and
    // still is not a root, apart from the note with none at all.
    const Chord_shape_note no_degree;  // degree 0
    struct Case {
        const char* name;
        const Chord_shape_note* info;
        bool root;
    };
    const Case cases[] = {
        {"no chord degree", nullptr, false},       {"degree 0", &no_degree, false},
        {"root", info_of(shape.get(), 1), true},   {"third", info_of(shape.get(), 3), false},
        {"fifth", info_of(shape.get(), 5), false},
    };
    for (const Case& c : cases) {
        Guitar_chord_note note(c.info, 52, 2, 2);
        EXPECT_EQ(note.is_root_note(), c.root) << c.name;
        EXPECT_EQ(note.get_chord_info(), c.info) << c.name;
        EXPECT_EQ(note.get_pitch(), 52);
        EXPECT_EQ(note.get_fret(), 2);
        EXPECT_EQ(note.get_gstring(), 2);
        // Marks the note as root whatever its degree, even without chord information. It is called
        // last because it would spoil the check of the initial state.
        note.make_root_note();
        EXPECT_TRUE(note.is_root_note()) << c.name;
    }
}

TEST(GuitarChordNoteTest, HandlesOrderByPitchAlone) {
    const Guitar_note_handle low = make_note(nullptr, 0, 47, 7, 0);
    // Strings 0 and 1 reach the same pitch, 40 + 8 = 45 + 3 = 48. With neither less than the other
    // they are equivalent for sorting, although fret and string differ.
    const Guitar_note_handle a = make_note(nullptr, 0, 48, 8, 0);
    const Guitar_note_handle b = make_note(nullptr, 0, 48, 3, 1);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(low < a);
    EXPECT_FALSE(a < low);
    // Equal pitches keep their order in a stable sort: the enumeration relies on it.
    std::vector<Guitar_note_handle> v = {a, b, low};
    std::stable_sort(v.begin(), v.end());
    EXPECT_EQ(v[0].get(), low.get());
    EXPECT_EQ(v[1].get(), a.get());
    EXPECT_EQ(v[2].get(), b.get());
}

// ---- Chord and musical score ----

TEST(ChordTest, DefaultIsEmpty) {
    const Chord<Guitar_chord_note> chord;
    const Guitar_note_handle* notes = nullptr;
    // Starts at -1 so that the expected 0 must have been written by get_notes().
    int count = -1;
    chord.get_notes(notes, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(chord.get_shape(), nullptr);
    EXPECT_EQ(chord.get_mus_score(), 0.0f);
}

TEST(ChordTest, MusicalScore) {
    struct Note_def {
        int pitch;
        int degree;
    };
    struct Case {
        const char* name;
        const char* formula;  // null: no chord type
        int altered_bass;
        std::vector<Note_def> notes;
        float score;
    };
    // The pitches of the open C major chord: C, E, G, C, E. The same notes return as a fingering
    // in later tests, which expect the same -536.
    const std::vector<Note_def> c_major = {{48, 1}, {52, 3}, {55, 5}, {60, 1}, {64, 3}};
    auto with_bass = [&](Note_def bass) {
        // The bass goes in front because it is lower than 48, which keeps the list in ascending
        // order.
        std::vector<Note_def> v = {bass};
        v.insert(v.end(), c_major.begin(), c_major.end());
        return v;
    };
    // With an altered bass the five upper notes alone count, so the score stays at -536 whether
    // the bass is 38 without a degree or 40 as a third. The same note 40 without an altered bass
    // takes part and gives -1512. Without a chord type the score is 0.
    const Case cases[] = {
        {"no chord type", nullptr, -1, c_major, 0.0f},
        {"five notes", "1,3,5", -1, c_major, -536.0f},
        {"E shape", "1,3,5", -1, {{40, 1}, {47, 5}, {52, 1}, {56, 3}, {59, 5}, {64, 1}}, 812.0f},
        {"one note", "1,3,5", -1, {{48, 1}}, 100.0f},
        // The bass is left out: its gap, class and doubling do not count.
        {"added bass", "1,3,5", 2, with_bass({38, 0}), -536.0f},
        {"bass that is a chord tone", "1,3,5", 4, with_bass({40, 3}), -536.0f},
        {"bass counted without an altered bass", "1,3,5", -1, with_bass({40, 3}), -1512.0f},
    };
    for (const Case& c : cases) {
        // A null formula gives an empty handle, so the chord receives a null chord type and must
        // report it as such.
        const Shape_handle shape =
            c.formula != nullptr ? make_shape(c.formula, c.altered_bass) : Shape_handle();
        std::vector<Guitar_note_handle> notes;
        // Nothing sorts the notes on this path, so the table lists them from low to high.
        for (const Note_def& n : c.notes)
            notes.push_back(make_note(shape.get(), n.degree, n.pitch));
        const Chord<Guitar_chord_note> chord(shape.get(), notes.data(),
                                             static_cast<int>(notes.size()));
        // Exact comparison of floats works here because the expected scores are whole numbers
        // small enough to be represented without rounding.
        EXPECT_EQ(chord.get_mus_score(), c.score) << c.name;
        EXPECT_EQ(chord.get_shape(), shape.get()) << c.name;
        const Guitar_note_handle* held = nullptr;
        int count = 0;
        chord.get_notes(held, count);
        // An assertion, because the loop below indexes both arrays up to this count.
        ASSERT_EQ(count, static_cast<int>(notes.size())) << c.name;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(held[i].get(), notes[i].get()) << c.name;  // shared, not copied
            EXPECT_EQ(chord.get_note(i).get(), notes[i].get()) << c.name;
        }
    }
}

// ---- Basic fingering ----

std::vector<Guitar_note_handle> notes_at(std::vector<std::array<int, 2>> string_frets) {
    // Keeps the order given and attaches no chord degree: these tests are about frets and strings
    // only.
    std::vector<Guitar_note_handle> notes;
    for (auto [s, f] : string_frets)
        notes.push_back(make_note(nullptr, 0, std_pitches[s] + f, f, s));
    return notes;
}

TEST(BasicGuitarChordTest, CalcChordInfo) {
    struct Case {
        const char* name;
        std::vector<std::array<int, 2>> notes;  // (string, fret)
        int start_given;
        int end_given;
        int start;
        int end;
    };
    // A start of -1 asks for both ends to be computed: frets 5, 7 and 4 give 4 to 7, and the 9
    // passed as the end is ignored. Any other start is kept together with its end, so 2 and 7
    // stand although the notes span 0 to 3. Without notes both ends are 0, whatever was passed.
    const Case cases[] = {
        {"no notes", {}, -1, -1, 0, 0},
        {"no notes, frets given", {}, 4, 6, 0, 0},
        {"computed", {{1, 0}, {2, 3}, {3, 2}}, -1, -1, 0, 3},
        {"computed, unordered", {{0, 5}, {1, 7}, {2, 4}}, -1, 9, 4, 7},
        {"lowest given is kept, highest too", {{1, 0}, {2, 3}, {3, 2}}, 2, 7, 2, 7},
    };
    for (const Case& c : cases) {
        const std::vector<Guitar_note_handle> notes = notes_at(c.notes);
        // The `true` makes the constructor compute the hand position at once; the next test passes
        // false.
        Basic_guitar_chord chord(nullptr, notes.data(), static_cast<int>(notes.size()), 0, 6, true,
                                 c.start_given, c.end_given);
        EXPECT_EQ(chord.get_start_fret(), c.start) << c.name;
        EXPECT_EQ(chord.get_end_fret(), c.end) << c.name;
        EXPECT_EQ(chord.get_num_notes(), static_cast<int>(notes.size())) << c.name;
    }
}

TEST(BasicGuitarChordTest, ConstructorStoresHandPositionAndClearsBarres) {
    const std::vector<Guitar_note_handle> notes = notes_at({{0, 3}, {1, 5}, {2, 5}, {3, 4}});
    // With false the two frets are stored as passed, so they stay at -1 until calc_chord_info() is
    // called.
    Basic_guitar_chord chord(nullptr, notes.data(), 4, 3, 6, false, -1, -1);
    EXPECT_EQ(chord.get_start_fret(), -1);  // not computed
    EXPECT_EQ(chord.get_end_fret(), -1);
    EXPECT_EQ(chord.get_capo_idx(), 3);
    EXPECT_EQ(chord.get_num_gstrings(), 6);
    EXPECT_FALSE(chord.use_barre0());
    chord.set_barre(3, 0);
    EXPECT_TRUE(chord.use_barre0());
    // Finds the range of frets 3, 5, 5, 4, which is 3 to 5, and resets the barre to fret 0, string
    // 0. A barre therefore has to be set after this call, or it is lost.
    chord.calc_chord_info();
    EXPECT_EQ(chord.get_start_fret(), 3);
    EXPECT_EQ(chord.get_end_fret(), 5);
    EXPECT_FALSE(chord.use_barre0());
    EXPECT_EQ(chord.get_barre0_fret(), 0);
    EXPECT_EQ(chord.get_barre0_gstr(), 0);
}

TEST(BasicGuitarChordTest, UseBarre0DependsOnTheFretAlone) {
    struct Case {
        int fret;
        int gstring;
        bool used;
    };
    // Fret 0 means no barre, even with string 3 named; any of the other frets counts as one, even
    // on string 0.
    const Case cases[] = {{0, 0, false}, {0, 3, false}, {1, 0, true}, {2, 1, true}, {7, 4, true}};
    const std::vector<Guitar_note_handle> notes = notes_at({{0, 1}, {1, 3}});
    // The notes lie at frets 1 and 3, yet a barre at 7 is stored as given: set_barre() does not
    // compare it with the notes.
    for (const Case& c : cases) {
        Basic_guitar_chord chord(nullptr, notes.data(), 2, 0, 6, true, -1, -1);
        chord.set_barre(c.fret, c.gstring);
        EXPECT_EQ(chord.use_barre0(), c.used) << c.fret << "/" << c.gstring;
        EXPECT_EQ(chord.get_barre0_fret(), c.fret);
        EXPECT_EQ(chord.get_barre0_gstr(), c.gstring);
    }
}

TEST(BasicGuitarChordTest, HasGstringOnlyForSoundingStrings) {
    const std::vector<Guitar_note_handle> notes = notes_at({{1, 3}, {2, 2}, {4, 1}});
    const Basic_guitar_chord chord(nullptr, notes.data(), 3, 0, 6, true, -1, -1);
    // Runs past both ends of the valid range 0 to 5, so indices that name no string must answer
    // false as well.
    for (int s = -1; s <= 7; ++s) {
        EXPECT_EQ(chord.has_gstring(s), s == 1 || s == 2 || s == 4) << "string " << s;
    }
}

TEST(BasicGuitarChordTest, BassAndTopNotes) {
    const std::vector<Guitar_note_handle> one = notes_at({{3, 2}});
    const Basic_guitar_chord single(nullptr, one.data(), 1, 0, 6, true, -1, -1);
    // With a single note, bass and top are the same object.
    EXPECT_EQ(single.get_bass_note().get(), single.get_top_note().get());

    // The pitches are 48, 52 and 60, already ascending, so the bass is the first note and the top
    // is the last.
    const std::vector<Guitar_note_handle> three = notes_at({{1, 3}, {2, 2}, {4, 1}});
    const Basic_guitar_chord chord(nullptr, three.data(), 3, 0, 6, true, -1, -1);
    EXPECT_EQ(chord.get_bass_note().get(), three[0].get());
    EXPECT_EQ(chord.get_top_note().get(), three[2].get());
}

TEST(BasicGuitarChordTest, CopyKeepsFieldsButNotTheText) {
    const Shape_handle shape = make_shape("1,3,5");
    std::vector<Guitar_note_handle> notes;
    const int frets[] = {3, 2, 0, 1, 0};
    const int degrees[] = {1, 3, 5, 1, 3};
    // The five notes sit on strings 1 to 5, hence the offset of one. Their pitches are 48, 52, 55,
    // 60 and 64, the C major chord that scores -536.
    for (int i = 0; i < 5; ++i) {
        notes.push_back(
            make_note(shape.get(), degrees[i], std_pitches[i + 1] + frets[i], frets[i], i + 1));
    }
    Peek_chord source(shape.get(), notes.data(), 5, 0, 6, true, -1, -1);
    source.set_barre(2, 1);
    // Called only to fill the text buffer. The assertion after it makes sure there is text that
    // the copy could have taken over.
    source.to_string(true);
    ASSERT_FALSE(source.peek_text().empty());

    const Peek_chord copy(source);
    // The copy starts with an empty buffer of its own, and the source keeps its text.
    EXPECT_TRUE(copy.peek_text().empty());
    EXPECT_FALSE(source.peek_text().empty());
    EXPECT_EQ(copy.get_shape(), source.get_shape());
    EXPECT_EQ(copy.get_mus_score(), -536.0f);
    EXPECT_EQ(copy.get_num_notes(), 5);
    EXPECT_EQ(copy.get_start_fret(), 0);
    EXPECT_EQ(copy.get_end_fret(), 3);
    EXPECT_EQ(copy.get_num_gstrings(), 6);
    EXPECT_EQ(copy.get_capo_idx(), 0);
    EXPECT_EQ(copy.get_barre0_fret(), 2);
    EXPECT_EQ(copy.get_barre0_gstr(), 1);
    // The copy shares the note objects with the source, so a change to a note through one
    // fingering would show in the other.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(copy.get_note(i).get(), notes[i].get());
}

// ---- Evaluated fingering ----

TEST(GuitarChordTest, CopyKeepsEveryField) {
    const Shape_handle shape = make_shape("1,3,5");
    const auto chord = make_fingering(shape.get(), {X, 3, 2, 0, 1, 0}, {0, 1, 3, 5, 1, 3});
    ASSERT_NE(chord, nullptr);
    // Besides checking the chord, this call makes the source work out and keep its completeness
    // before it is copied.
    ASSERT_TRUE(chord->is_complete());
    const Guitar_chord copy(*chord);
    EXPECT_EQ(copy.get_pl_score(), 650.0f);
    EXPECT_EQ(copy.get_mus_score(), -536.0f);
    EXPECT_EQ(copy.get_num_silent_gstrings(), 2);
    EXPECT_EQ(copy.get_num_silent_gstrings_outside_chord(), 2);
    EXPECT_EQ(copy.get_num_silent_gstrings_btw_index_n_thumb(), 0);
    EXPECT_EQ(copy.get_start_fret(), 0);
    EXPECT_EQ(copy.get_end_fret(), 3);
    EXPECT_EQ(copy.get_num_notes(), 5);
    EXPECT_EQ(copy.get_bass_note().get(), chord->get_bass_note().get());
}

// ---- Orderings ----

class OrderingTest : public ::testing::Test {
  protected:
    // An ASSERT that fails in SetUp() keeps the test body from running, so the tests below can
    // dereference the fingerings without checking them again.
    void SetUp() override {
        c_major = make_shape("1,3,5");
        c = make_fingering(c_major.get(), {X, 3, 2, 0, 1, 0}, {0, 1, 3, 5, 1, 3});
        // A barre at fret 1 with the degrees of the E shape: its pitches 41, 48, 53, 57, 60, 65
        // are those of the E shape one semitone higher. Degrees and intervals agree, so it has the
        // same musical score, 812.
        f = make_fingering(c_major.get(), {1, 3, 3, 2, 1, 1}, {1, 5, 1, 3, 5, 1});
        c_plain = make_fingering(nullptr, {X, 3, 2, 0, 1, 0});
        e_plain = make_fingering(nullptr, {0, 2, 2, 0, 0, 0});
        barre3 = make_fingering(nullptr, {X, 3, 5, 5, 5, 3});
        // A second object with the same keys as barre3, needed to show that equivalence does not
        // depend on the address.
        barre3_again = make_fingering(nullptr, {X, 3, 5, 5, 5, 3});
        // The same hand shape one fret higher. Only the start fret differs from barre3, which
        // isolates that key.
        barre4 = make_fingering(nullptr, {X, 4, 6, 6, 6, 4});
        for (auto* p : {&c, &f, &c_plain, &e_plain, &barre3, &barre3_again, &barre4}) {
            ASSERT_NE(*p, nullptr);
        }
    }

    // Declared before the fingerings and so destroyed after them, because their notes point into
    // this chord type.
    Shape_handle c_major;
    // F is scored as if its degrees were those of C: the score reads the degrees only.
    std::unique_ptr<Guitar_chord> c, f, c_plain, e_plain, barre3, barre3_again, barre4;
};

TEST_F(OrderingTest, ScoresOfTheFixtures) {
    struct Case {
        const char* name;
        const Guitar_chord* chord;
        float pl;
        float mus;
        int start;
    };
    // Pins the values that the ordering tests build on. If the scoring changes, this test shows
    // which input moved, whereas the others would only show a wrong order.
    const Case cases[] = {
        {"C", c.get(), 650, -536, 0},
        {"F barre", f.get(), 11100, 812, 1},
        {"C unscored", c_plain.get(), 650, 0, 0},
        {"E minor unscored", e_plain.get(), 250, 0, 0},
        {"barre at 3", barre3.get(), 10850, 0, 3},
        {"barre at 4", barre4.get(), 10850, 0, 4},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.chord->get_pl_score(), k.pl) << k.name;
        EXPECT_EQ(k.chord->get_mus_score(), k.mus) << k.name;
        EXPECT_EQ(k.chord->get_start_fret(), k.start) << k.name;
    }
}

TEST_F(OrderingTest, ThreeOrderings) {
    struct Case {
        const char* name;
        const Guitar_chord* a;
        const Guitar_chord* b;
        // a before b, b before a: by playability, by musical score, by fret
        bool pl_ab, pl_ba, mus_ab, mus_ba, fret_ab, fret_ba;
    };
    // A lower playability score comes first, but a higher musical score does. For C against F that
    // is 650 before 11100 by playability, yet 812 before -536 by musical score.
    const Case cases[] = {
        // 650 before 11100 whatever the musical scores; F scores higher musically.
        {"C / F", c.get(), f.get(), true, false, false, true, true, false},
        {"C unscored / F", c_plain.get(), f.get(), true, false, false, true, true, false},
        // Equal playability: the higher musical score first, in every ordering.
        {"C unscored / C", c_plain.get(), c.get(), true, false, true, false, true, false},
        // Equal playability and musical score: the lower fret decides.
        {"barre 3 / barre 4", barre3.get(), barre4.get(), true, false, true, false, true, false},
        // Equal musical score and fret: playability decides the other two.
        {"E minor / C unscored", e_plain.get(), c_plain.get(), true, false, true, false, true,
         false},
        // An open string comes first by fret, although it is worse musically.
        {"C / barre 3", c.get(), barre3.get(), true, false, false, true, true, false},
        // Equal in all three keys: equivalent.
        {"barre 3 / its twin", barre3.get(), barre3_again.get(), false, false, false, false, false,
         false},
    };
    // Each pair is compared in both directions: two false answers mean that the fingerings are
    // equivalent, and two true ones would contradict each other.
    for (const Case& k : cases) {
        EXPECT_EQ(Guitar_chord::less_by_pl_score(*k.a, *k.b), k.pl_ab) << k.name;
        EXPECT_EQ(Guitar_chord::less_by_pl_score(*k.b, *k.a), k.pl_ba) << k.name;
        EXPECT_EQ(Guitar_chord::less_by_mus_score(*k.a, *k.b), k.mus_ab) << k.name;
        EXPECT_EQ(Guitar_chord::less_by_mus_score(*k.b, *k.a), k.mus_ba) << k.name;
        EXPECT_EQ(Guitar_chord::less_by_fret(*k.a, *k.b), k.fret_ab) << k.name;
        EXPECT_EQ(Guitar_chord::less_by_fret(*k.b, *k.a), k.fret_ba) << k.name;
        // The functor objects apply the same comparisons through pointers.
        EXPECT_EQ(less_by_pl_score(k.a, k.b), k.pl_ab) << k.name;
        EXPECT_EQ(less_by_mus_score(k.a, k.b), k.mus_ab) << k.name;
        EXPECT_EQ(less_by_fret(k.a, k.b), k.fret_ab) << k.name;
    }
}

TEST_F(OrderingTest, NothingIsLessThanItself) {
    for (const Guitar_chord* k : {c.get(), f.get(), c_plain.get(), e_plain.get(), barre3.get()}) {
        // std::sort requires that a comparison of an element with itself is false; otherwise its
        // behaviour is undefined.
        EXPECT_FALSE(Guitar_chord::less_by_pl_score(*k, *k));
        EXPECT_FALSE(Guitar_chord::less_by_mus_score(*k, *k));
        EXPECT_FALSE(Guitar_chord::less_by_fret(*k, *k));
    }
}

TEST_F(OrderingTest, SortingWithTheFunctors) {
    // The twin of barre3 is left out. No two of these six are equivalent, so each ordering has
    // exactly one valid result, although std::sort does not keep equal elements in place.
    std::vector<const Guitar_chord*> v = {barre4.get(),  f.get(),      c.get(),
                                          e_plain.get(), barre3.get(), c_plain.get()};
    // The playability scores run 250, 650, 650, 10850, 10850, 11100. The first tie goes to the
    // musical score, 0 before -536, and the second to the fret, 3 before 4.
    std::sort(v.begin(), v.end(), less_by_pl_score);
    EXPECT_EQ(v, (std::vector<const Guitar_chord*>{e_plain.get(), c_plain.get(), c.get(),
                                                   barre3.get(), barre4.get(), f.get()}));
    // 812 leads and -536 ends the list. The four unscored fingerings between them follow
    // playability and fret, which agree here.
    std::sort(v.begin(), v.end(), less_by_mus_score);
    EXPECT_EQ(v, (std::vector<const Guitar_chord*>{f.get(), e_plain.get(), c_plain.get(),
                                                   barre3.get(), barre4.get(), c.get()}));
    // Three fingerings start at fret 0 and are split by playability and then musical score; after
    // them come frets 1, 3 and 4.
    std::sort(v.begin(), v.end(), less_by_fret);
    EXPECT_EQ(v, (std::vector<const Guitar_chord*>{e_plain.get(), c_plain.get(), c.get(), f.get(),
                                                   barre3.get(), barre4.get()}));
}

// The packed keys decide every pair as the comparators do, across signs, both zeros, ties
// in the first keys and magnitudes far beyond any score.
TEST(OrderKeysTest, PackedKeysAgreeWithTheComparators) {
    // Both zeros are listed because they compare equal as floats but have different bit patterns,
    // so the packing must map them to one value. Negative scores matter too, since their raw bits
    // sort in reverse.
    const float scores[] = {-1e9f, -5400.0f, -100.5f, -0.0f, 0.0f, 0.25f, 100.0f, 7300.0f, 3e9f};
    // -1 is the start fret of a fingering whose hand position was not computed, so the packed form
    // must order a negative fret too.
    const std::int32_t frets[] = {-1, 0, 1, 12, 36};
    std::vector<Chord_order_keys> keys;
    for (float mus : scores) {
        for (float pl : {0.0f, 720.0f, 10720.0f, 60850.0f, -0.0f}) {
            for (std::int32_t fret : frets) keys.push_back({mus, pl, fret});
        }
    }
    // Nine musical scores, five playability scores and five frets make 225 keys, so every ordered
    // pair is 50625 comparisons for each ordering. ASSERT stops at the first mismatch instead of
    // reporting thousands.
    for (const Chord_order_keys& a : keys) {
        for (const Chord_order_keys& b : keys) {
            ASSERT_EQ(a.packed_by_pl_score() < b.packed_by_pl_score(),
                      Chord_order_keys::less_by_pl_score(a, b));
            ASSERT_EQ(a.packed_by_mus_score() < b.packed_by_mus_score(),
                      Chord_order_keys::less_by_mus_score(a, b));
            ASSERT_EQ(a.packed_by_fret() < b.packed_by_fret(),
                      Chord_order_keys::less_by_fret(a, b));
        }
    }
}

// ---- Completeness ----

TEST(CompletenessTest, EveryNamedDegreeMustSound) {
    struct Case {
        const char* name;
        const char* formula;
        std::array<int, 6> frets;
        std::array<int, 6> degrees;
        bool complete;
    };
    // Parentheses around a degree do not excuse it: "1,3,(5)" without its fifth is as incomplete
    // as "1,3,5" without it. In the last row the sounding degrees are 1, 5, 1, 5, so the 4 is
    // missing.
    const Case cases[] = {
        {"C major", "1,3,5", {X, 3, 2, 0, 1, 0}, {0, 1, 3, 5, 1, 3}, true},
        {"no fifth", "1,3,5", {X, 3, 2, X, 1, 0}, {0, 1, 3, 0, 1, 3}, false},
        {"optional fifth missing", "1,3,(5)", {X, 3, 2, X, 1, 0}, {0, 1, 3, 0, 1, 3}, false},
        {"4 missing from 1,4,5", "1,4,5", {X, 3, X, 0, 1, 3}, {0, 1, 0, 5, 1, 5}, false},
    };
    for (const Case& k : cases) {
        const Shape_handle shape = make_shape(k.formula);
        const auto chord = make_fingering(shape.get(), k.frets, k.degrees);
        ASSERT_NE(chord, nullptr) << k.name;
        EXPECT_EQ(chord->is_complete(), k.complete) << k.name;
    }
}

// The answer is worked out on the first call and kept, also by copies: changing the chord
// type afterwards does not change it, while a fingering built afterwards sees the change.
TEST(CompletenessTest, AnswerIsCachedAndCopied) {
    const Shape_handle shape = make_shape("1,3,5");
    // The bass C48 is the only root.
    const std::array<int, 6> frets = {X, 3, 2, 0, X, 0};
    const std::array<int, 6> degrees = {0, 1, 3, 5, 0, 3};
    const auto chord = make_fingering(shape.get(), frets, degrees);
    ASSERT_NE(chord, nullptr);
    // Copied before is_complete() has been called on the source, so it carries no answer yet.
    const Guitar_chord untouched_copy(*chord);
    ASSERT_TRUE(chord->is_complete());

    // A second handle to the same object and not a copy of the chord type, so the change below
    // reaches every fingering made from it.
    Shape_handle mutable_shape = shape;
    // With an altered bass the lowest note no longer counts. That removes the C at 48 and leaves
    // degrees 3, 5, 3, which lack the root.
    mutable_shape.get()->set_altered_bass(0);
    // Still true, because the answer from the first call is kept and not worked out again.
    EXPECT_TRUE(chord->is_complete());
    Guitar_chord copy(*chord);
    EXPECT_TRUE(copy.is_complete());
    // A copy made before the first call computes it now, with the bass left out.
    Guitar_chord early_copy(untouched_copy);
    // The same notes as `chord` but the opposite answer: this copy asks for the first time after
    // the chord type has changed.
    EXPECT_FALSE(early_copy.is_complete());
    const auto fresh = make_fingering(shape.get(), frets, degrees);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->is_complete());
}

// The degrees of the bass string must not help to complete the chord once an altered bass is set.
TEST(CompletenessTest, AlteredBassDoesNotCount) {
    struct Case {
        const char* name;
        int altered_bass;
        std::array<int, 6> frets;
        std::array<int, 6> degrees;
        bool complete;
    };
    // In the first row the notes above the bass are C, E, G, C, so the third sounds again at 52.
    // The second row silences that string, and the only third left is the bass itself. For C/D the
    // upper notes G, C, E hold all three degrees.
    const Case cases[] = {
        // C/E: the bass E is also the third, but only the upper E counts.
        {"C/E, third above", 4, {0, 3, 2, 0, 1, X}, {3, 1, 3, 5, 1, 0}, true},
        {"C/E, no third above", 4, {0, 3, X, 0, 1, X}, {3, 1, 0, 5, 1, 0}, false},
        // C/D: the bass carries no degree at all.
        {"C/D", 2, {X, X, 0, 0, 1, 0}, {0, 0, 0, 5, 1, 3}, true},
    };
    for (const Case& k : cases) {
        const Shape_handle shape = make_shape("1,3,5", k.altered_bass);
        const auto chord = make_fingering(shape.get(), k.frets, k.degrees);
        ASSERT_NE(chord, nullptr) << k.name;
        EXPECT_EQ(chord->is_complete(), k.complete) << k.name;
    }
}

}  // namespace
}  // namespace Velmora
