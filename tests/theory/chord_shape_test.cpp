// Chord type formulas: reading, the degree table and its errors, the printed formula, symbol
// matching, the note tests, altering a copy, and the musical score of a voicing.
#include "theory/chord_shape.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "theory/pitch.h"

namespace Velmora {
namespace {

// Builds the subject of most formula tests. A refused formula throws out of the constructor, so a
// bad formula in a test that expects success ends that test. The fixed name and the single symbol
// "t" are what Examples reads back through get_name and get_mus_notation.
Tetra_chord_shape make(std::string_view formula) {
    return Tetra_chord_shape(u"test", {u"t"}, formula);
}

// The message a formula is refused with, or "" when it is accepted.
std::string formula_error(std::string_view formula) {
    // Refusals arrive as a thrown const char*, so that is the only type caught. An exception of
    // another type would pass through and fail the calling test instead of being compared as a
    // message.
    try {
        make(formula);
    } catch (const char* msg) {
        return msg;
    }
    // Reached only when construction succeeded. Each message in the Errors table is non-empty, so
    // a formula accepted by mistake shows up there as a mismatch with "".
    return "";
}

// Semitones above the root for each entry, in formula order and not reduced to one octave:
// "1,3,5,2" gives 0, 4, 7, 14.
std::vector<unsigned> distances(const Chord_shape& shape) {
    std::vector<unsigned> res;
    for (int i = 0; i < shape.get_num_shape_notes(); ++i) {
        res.push_back(shape.get_shape_note(i).get_root_dist());
    }
    return res;
}

// The stored degree numbers in formula order. They differ from the written ones for 2, 4 and 6,
// which are stored as 9, 11 and 13, so "1,4,6" gives 1, 11, 13.
std::vector<int> degrees(const Chord_shape& shape) {
    std::vector<int> res;
    for (int i = 0; i < shape.get_num_shape_notes(); ++i) {
        res.push_back(shape.get_shape_note(i).get_degree());
    }
    return res;
}

// Reads whole formulas and checks three views of each: distance, stored degree and printed text.
// The printed text is normalised, with ", " between entries and real accidental signs, so it need
// not equal the input: "!7" sounds at 10 and prints as a flat 7, while a written 2 prints as 2
// although it is stored as 9.
TEST(Formula, Examples) {
    struct Case {
        std::string formula;
        std::vector<unsigned> dists;
        std::vector<int> stored;
        std::u16string printed;
    };
    const Case cases[] = {
        {"1,3,5", {0, 4, 7}, {1, 3, 5}, u"1, 3, 5"},
        {"1,b3,5,b7", {0, 3, 7, 10}, {1, 3, 5, 7}, u"1, \u266D3, 5, \u266D7"},
        {"1, 3, (5), !7, 9", {0, 4, 7, 10, 14}, {1, 3, 5, 7, 9}, u"1, 3, (5), \u266D7, 9"},
        {"1,#3,5", {0, 5, 7}, {1, 3, 5}, u"1, 4, 5"},
        {"1,3,5,2", {0, 4, 7, 14}, {1, 3, 5, 9}, u"1, 3, 5, 2"},
        {"1,4,6", {0, 17, 21}, {1, 11, 13}, u"1, 4, 6"},
        {"1,b3,b5,bb7", {0, 3, 6, 9}, {1, 3, 5, 7}, u"1, \u266D3, \u266D5, \u266D\u266D7"},
        {"1,3,5,b7,9,#11,13",
         {0, 4, 7, 10, 14, 18, 21},
         {1, 3, 5, 7, 9, 11, 13},
         u"1, 3, 5, \u266D7, 9, \u266F11, 13"},
        // Any alteration of the root is ignored.
        {"#1,3", {0, 4}, {1, 3}, u"1, 3"},
        {"!1,3", {0, 4}, {1, 3}, u"1, 3"},
        // The first entry is never parenthesized; a closing parenthesis may be left out.
        {"(1),3,(5", {0, 4, 7}, {1, 3, 5}, u"1, 3, (5)"},
        // The entries keep the order written.
        {"5,1,(3)", {7, 0, 4}, {5, 1, 3}, u"5, 1, (3)"},
        // Any one character separates; white space may follow it.
        {"1;\t\n3/ 5", {0, 4, 7}, {1, 3, 5}, u"1, 3, 5"},
        // Sharps, then flats: they cancel.
        {"1,#b5", {0, 7}, {1, 5}, u"1, 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const Tetra_chord_shape shape = make(c.formula);
        EXPECT_EQ(distances(shape), c.dists);
        EXPECT_EQ(degrees(shape), c.stored);
        EXPECT_EQ(shape.get_formula(), c.printed);
        EXPECT_EQ(shape.get_name(), u"test");
        EXPECT_EQ(shape.get_mus_notation(), u"t");
    }
}

// Pins one entry at a time. An altered third that sounds as a fourth or second is relabelled but
// keeps degree 3, so "#3" and "4" both print as 4 yet differ in distance (5 against 17) and in
// stored degree (3 against 11). Code that needs the degree must therefore not derive it from the
// label.
TEST(Formula, DegreeTable) {
    struct Case {
        std::string entry;
        unsigned dist;
        int stored;
        std::u16string label;
    };
    const Case cases[] = {
        {"2", 14, 9, u"2"},
        {"3", 4, 3, u"3"},
        {"#3", 5, 3, u"4"},
        {"b3", 3, 3, u"\u266D3"},
        {"bb3", 2, 3, u"2"},
        {"!b3", 2, 3, u"2"},
        {"4", 17, 11, u"4"},
        {"5", 7, 5, u"5"},
        {"#5", 8, 5, u"\u266F5"},
        {"b5", 6, 5, u"\u266D5"},
        {"6", 21, 13, u"6"},
        {"7", 11, 7, u"7"},
        {"#7", 12, 7, u"\u266F7"},
        {"b7", 10, 7, u"\u266D7"},
        {"bb7", 9, 7, u"\u266D\u266D7"},
        {"9", 14, 9, u"9"},
        {"#9", 15, 9, u"\u266F9"},
        {"b9", 13, 9, u"\u266D9"},
        {"11", 17, 11, u"11"},
        {"#11", 18, 11, u"\u266F11"},
        {"b11", 16, 11, u"\u266D11"},
        {"13", 21, 13, u"13"},
        {"#13", 22, 13, u"\u266F13"},
        {"b13", 20, 13, u"\u266D13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // The entry under test stands second because the first position would hide things: an
        // alteration of the root is dropped, and parentheses around the first entry are not
        // printed.
        const Tetra_chord_shape shape = make("1," + c.entry);
        ASSERT_EQ(shape.get_num_shape_notes(), 2);
        const Chord_shape_note& note = shape.get_shape_note(1);
        EXPECT_EQ(note.get_root_dist(), c.dist);
        EXPECT_EQ(note.get_degree(), c.stored);
        EXPECT_EQ(note.get_mus_notation(), c.label);
        EXPECT_FALSE(shape.is_degree_optional(c.stored));

        // The same entry in parentheses must change only the optional flag and the printed
        // brackets; the lookup again goes by the stored degree, so "(2)" is asked for as 9.
        const Tetra_chord_shape optional_shape = make("1,(" + c.entry + ")");
        EXPECT_TRUE(optional_shape.is_degree_optional(c.stored));
        EXPECT_EQ(optional_shape.get_formula(), u"1, (" + c.label + u")");
    }

    // A default-constructed note has degree 0, which no accepted formula produces, so it cannot be
    // mistaken for a real entry.
    const Chord_shape_note blank;
    EXPECT_EQ(blank.get_root_dist(), 0u);
    EXPECT_EQ(blank.get_degree(), 0);
    EXPECT_EQ(blank.get_mus_notation(), u"");
}

// The expected message also fixes which check wins. "b8" is an invalid degree, not an unhandled
// alteration, so the number is judged first. "b#5" fails as a degree because sharps are read
// before flats, which leaves "#" where digits should start. Duplicates are found by stored degree,
// so 2 clashes with 9 and "#3" with "b3". The thirty-digit number must be refused, not wrap round
// to a valid degree.
TEST(Formula, Errors) {
    struct Case {
        std::string formula;
        std::string msg;
    };
    const Case cases[] = {
        {"1,b2", "unhandled alteration"},
        {"1,#2", "unhandled alteration"},
        {"1,#4", "unhandled alteration"},
        {"1,b4", "unhandled alteration"},
        {"1,b6", "unhandled alteration"},
        {"1,#6", "unhandled alteration"},
        {"1,bbb3", "unhandled alteration"},
        {"1,##3", "unhandled alteration"},
        {"1,bb5", "unhandled alteration"},
        {"1,##5", "unhandled alteration"},
        {"1,##7", "unhandled alteration"},
        {"1,bbb7", "unhandled alteration"},
        {"1,bb9", "unhandled alteration"},
        {"1,##9", "unhandled alteration"},
        {"1,bb11", "unhandled alteration"},
        {"1,##13", "unhandled alteration"},
        {"1,8", "invalid degree"},
        {"1,15", "invalid degree"},
        {"1,0", "invalid degree"},
        {"1,10", "invalid degree"},
        {"1,12", "invalid degree"},
        {"1,14", "invalid degree"},
        {"1,b8", "invalid degree"},
        {"1,3,5,123456789012345678901234567890", "invalid degree"},
        // The space is taken as the separator and the comma starts an entry without digits.
        {"1 ,3", "invalid degree"},
        {"1,3,", "invalid degree"},
        {"", "invalid degree"},
        {",1", "invalid degree"},
        {"1,,3", "invalid degree"},
        {"x", "invalid degree"},
        {"1,b#5", "invalid degree"},
        {"1,3,5,3", "degree named twice"},
        {"1,2,9", "degree named twice"},
        {"1,9,2", "degree named twice"},
        {"1,b3,3", "degree named twice"},
        {"1,#3,b3", "degree named twice"},
        {"1,4,11", "degree named twice"},
        {"1,6,b13", "degree named twice"},
        {"1,1", "degree named twice"},
        {"1,3,5,b7,9,#11,13,1", "degree named twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(formula_error(c.formula), c.msg);
    }
}

// The lookup takes a stored degree and returns the position in the formula, or -1. In "1,3,5,2"
// degree 9 is at index 3 and degree 2 is not found; in "5,1" the root is at index 1, so callers
// cannot assume that the root comes first.
TEST(Formula, GetDegreeIdx) {
    struct Case {
        std::string formula;
        int degree;
        int idx;
    };
    const Case cases[] = {
        {"1,3,5,2", 9, 3},     {"1,3,5,2", 2, -1},    {"1,3,5,2", 1, 0},
        {"1,3,5,2", 7, -1},    {"1,3,5,2", 0, -1},    {"1,b3,(5),b7", 7, 3},
        {"1,b3,(5),b7", 5, 2}, {"1,b3,(5),b7", 3, 1}, {"1,b3,(5),b7", 13, -1},
        {"1,4", 11, 1},        {"1,4", 4, -1},        {"5,1", 1, 1},
        {"5,1", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.formula << " degree " << c.degree);
        EXPECT_EQ(make(c.formula).get_degree_idx(c.degree), c.idx);
    }
}

// The two lists run in parallel: stored[i] is the degree played by pitches[i]. Required degrees
// must all be present, optional ones may be missing. The cluster test then measures the first root
// against the first ninth in either direction: 48 and 50 are refused, 48 and 51 pass, and 50 as a
// ninth under a root at 52 is refused too.
TEST(Formula, IsOk) {
    struct Case {
        std::string formula;
        std::vector<int> pitches;
        std::vector<int> stored;
        bool ok;
    };
    const Case cases[] = {
        {"1,3,(5)", {48, 52}, {1, 3}, true},
        {"1,3,5", {48, 55}, {1, 5}, false},
        {"1,3,5", {}, {}, false},
        {"(1),(3),(5)", {}, {}, true},
        // A ninth within two semitones of the first root is a cluster.
        {"1,3,5,9", {48, 50, 52, 55}, {1, 9, 3, 5}, false},
        {"1,3,5,9", {48, 52, 55, 62}, {1, 3, 5, 9}, true},
        {"1,3,5,9", {48, 51, 52, 55}, {1, 9, 3, 5}, true},
        {"1,3,5,9", {50, 52, 56, 59}, {9, 1, 3, 5}, false},
        {"1,3,5,2", {48, 50, 52, 55}, {1, 9, 3, 5}, false},
        // Only the first root and the first ninth are compared.
        {"1,3,5,9", {48, 55, 60, 62, 64}, {1, 5, 1, 9, 3}, true},
        // Without a root note: refused when the root is required, no cluster test otherwise.
        {"1,(3),5,9", {52, 55, 62}, {3, 5, 9}, false},
        {"(1),3,5,9", {50, 52, 55}, {9, 3, 5}, true},
        {"1,#3,5", {48, 53, 55}, {1, 3, 5}, true},
        {"1,4,5", {48, 55}, {1, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.formula << " with " << c.stored.size() << " notes");
        // With no notes the data pointers may be null, so the count alone has to tell is_ok that
        // there is nothing to read.
        EXPECT_EQ(make(c.formula).is_ok(c.pitches.data(), c.stored.data(),
                                        static_cast<int>(c.stored.size())),
                  c.ok);
    }
}

// Stricter than is_ok: optional degrees must sound as well, so "1,3,(5)" with only 1 and 3 is
// acceptable but not complete. Order, repeated degrees and degrees foreign to the formula make no
// difference.
TEST(Formula, IsComplete) {
    struct Case {
        std::string formula;
        std::vector<int> stored;
        bool complete;
    };
    const Case cases[] = {
        {"1,4,5", {1, 5}, false},        {"1,4,5", {1, 11, 5}, true},
        {"1,3,(5)", {1, 3}, false},      {"1,3,(5)", {1, 3, 5}, true},
        {"1,3,(5)", {5, 3, 1, 1}, true}, {"1,3", {1, 3, 9}, true},
        {"1,3,5,2", {1, 3, 5, 9}, true}, {"1,3,5,2", {1, 3, 5}, false},
        {"(1),3", {3}, false},           {"1", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.formula << " with " << c.stored.size() << " notes");
        EXPECT_EQ(make(c.formula).is_complete(c.stored.data(), static_cast<int>(c.stored.size())),
                  c.complete);
    }
}

TEST(ChangeNote, AltersACopyAndLeavesTheOriginal) {
    auto original = std::make_unique<Tetra_chord_shape>(
        u"major", std::vector<std::u16string>{u"", u"M"}, "1,3,(5)");
    // Set before copying so that the copy can be checked for carrying the bass over; 16 is kept as
    // its pitch class, 4.
    original->set_altered_bass(16);
    // get_dyn_copy returns a raw pointer to a new object that the caller must delete, hence the
    // immediate wrapping in a unique_ptr.
    std::unique_ptr<Chord_shape> copy_owner(original->get_dyn_copy());
    // The cast gives access to change_note and also proves that the copy has the derived type and
    // was not cut down to the base class.
    auto* copy = dynamic_cast<Tetra_chord_shape*>(copy_owner.get());
    ASSERT_NE(copy, nullptr);

    // The fifth moves from 7 to 6 and the last argument becomes its new optional flag. Label and
    // printed formula keep the text from parsing, so after an alteration they no longer describe
    // the sound: distance 6 is still shown as (5).
    ASSERT_TRUE(copy->change_note(5, -1, false));
    EXPECT_EQ(distances(*copy), (std::vector<unsigned>{0, 4, 6}));
    EXPECT_FALSE(copy->is_degree_optional(5));
    EXPECT_EQ(copy->get_shape_note(2).get_mus_notation(), u"5");
    EXPECT_EQ(copy->get_formula(), u"1, 3, (5)");

    EXPECT_EQ(distances(*original), (std::vector<unsigned>{0, 4, 7}));
    EXPECT_TRUE(original->is_degree_optional(5));

    // The copy has its own entries and keeps everything else of the original, even once the
    // original is gone.
    EXPECT_NE(&copy->get_shape_note(0), &original->get_shape_note(0));
    // With the original destroyed, the checks below read only what the copy itself holds, so an
    // entry, name or symbol list shared without ownership would be read after its release.
    original.reset();
    EXPECT_EQ(copy->get_name(), u"major");
    EXPECT_EQ(copy->get_symbols(), (std::vector<std::u16string>{u"", u"M"}));
    EXPECT_TRUE(copy->use_altered_bass());
    EXPECT_EQ(copy->get_altered_bass(), 4);
    EXPECT_EQ(copy->get_shape_note(1).get_mus_notation(), u"3");
    EXPECT_EQ(copy->get_degree_idx(5), 2);

    // The copy constructor is as independent.
    Tetra_chord_shape second(*copy);
    // The second copy starts from the altered state: it inherits the fifth at 6 and raises its own
    // third from 4 to 5. The first copy must still show 4, which a shared note table would break.
    ASSERT_TRUE(second.change_note(3, 1, true));
    EXPECT_EQ(distances(second), (std::vector<unsigned>{0, 5, 6}));
    EXPECT_TRUE(second.is_degree_optional(3));
    EXPECT_EQ(distances(*copy), (std::vector<unsigned>{0, 4, 6}));
    EXPECT_FALSE(copy->is_degree_optional(3));
}

// change_note reports refusal through its return value, and a refused call must leave the shape as
// it was. Degree 7 is a legal number but absent from this formula; even, negative and too large
// numbers must be turned down without touching an entry.
TEST(ChangeNote, OnlyNamedOddDegreesAboveTheRoot) {
    struct Case {
        int degree;
        bool changed;
    };
    // "2" is stored as 9: it can be altered by that number only.
    const Case cases[] = {{1, false},  {2, false},  {4, false}, {6, false},  {7, false},
                          {13, false}, {15, false}, {0, false}, {-1, false}, {-3, false},
                          {99, false}, {8, false},  {3, true},  {5, true},   {9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degree);
        // Built anew for each case, since an accepted change would otherwise shift the distances
        // that later cases expect.
        Tetra_chord_shape shape = make("1,3,(5),2");
        EXPECT_EQ(shape.change_note(c.degree, 1, false), c.changed);
        if (!c.changed) {
            EXPECT_EQ(distances(shape), (std::vector<unsigned>{0, 4, 7, 14}));
            // The call passes false as the optional flag, so the optional fifth would reveal a
            // refusal that came only after the flag had been overwritten.
            EXPECT_TRUE(shape.is_degree_optional(5));
        }
    }
}

// The result lies in 0 to 11 for negative pitches too: -1 becomes 11, where the plain C++
// remainder would give -1.
TEST(AlteredBass, StoresThePitchClass) {
    const std::pair<int, int> cases[] = {{16, 4}, {4, 4}, {0, 0}, {-1, 11}, {59, 11}};
    for (const auto& [pitch, cls] : cases) {
        Tetra_chord_shape shape = make("1,3,5");
        // Pitch class 0 is a valid bass, so whether a bass is set is asked through
        // use_altered_bass and not inferred from the value.
        EXPECT_FALSE(shape.use_altered_bass());
        shape.set_altered_bass(pitch);
        EXPECT_TRUE(shape.use_altered_bass());
        EXPECT_EQ(shape.get_altered_bass(), cls) << pitch;
    }
}

// A plain prefix comparison of UTF-16 units that reports where the symbol ends. The letter b and
// the flat sign do not match each other, and the empty symbol matches any text with end 0, so a
// true result does not mean that anything was consumed.
TEST(Symbols, DescrStartsWithSym) {
    struct Case {
        std::u16string descr;
        std::u16string sym;
        bool match;
        std::size_t end;
    };
    const Case cases[] = {
        {u"abc", u"ab", true, 2},
        {u"abc", u"", true, 0},
        {u"abc", u"abc", true, 3},
        {u"abc", u"abd", false, 0},
        {u"ab", u"abc", false, 0},
        {u"", u"", true, 0},
        {u"", u"a", false, 0},
        {u"m7\u266D5/E", u"m7\u266D5", true, 4},
        {u"m7b5", u"m7\u266D5", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        // No case expects 99, so a match that forgets to write the end position is noticed. After
        // a failed match the value is left unchecked, and callers should not rely on it.
        std::size_t end = 99;
        EXPECT_EQ(Chord_shape::descr_starts_with_sym(c.descr, c.sym, end), c.match);
        if (c.match) {
            EXPECT_EQ(end, c.end);
        }
    }
}

// The longest matching symbol wins whatever its place in the list: for "abc" both {a, ab} and {ab,
// a} end at 2. An empty symbol is the fallback with end 0, as for " m7", where the leading space
// stops "m". A type without symbols matches nothing.
TEST(Symbols, FitsDescrTakesTheLongest) {
    struct Case {
        std::vector<std::u16string> symbols;
        std::u16string descr;
        bool match;
        std::size_t end;
    };
    const Case cases[] = {
        {{u"a", u"ab"}, u"abc", true, 2},
        {{u"ab", u"a"}, u"abc", true, 2},
        {{u""}, u"abc", true, 0},
        {{u"abd"}, u"abc", false, 0},
        {{u"", u"m", u"m7"}, u"m7\u266D5", true, 2},
        {{u"", u"m"}, u" m7", true, 0},
        {{u"m"}, u" m7", false, 0},
        {{u"ab", u"ab"}, u"ab", true, 2},
        {{}, u"abc", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        const Tetra_chord_shape shape(u"test", c.symbols, "1,5");
        std::size_t end = 99;
        EXPECT_EQ(shape.fits_descr(c.descr, end), c.match);
        if (c.match) {
            EXPECT_EQ(end, c.end);
        }
    }
    // The notation is the first symbol in the list, so symbol order matters for display although
    // it does not for matching; without symbols it is empty.
    EXPECT_EQ(Tetra_chord_shape(u"x", {}, "1").get_mus_notation(), u"");
    EXPECT_EQ(Tetra_chord_shape(u"x", {u"m7\u266D5", u"m7b5"}, "1").get_mus_notation(),
              u"m7\u266D5");
}

// ---- musical score ----

// A voicing of a chord type: notes from the lowest pitch up, each playing a stored degree.
class Voicing {
  public:
    // Each note receives the address of the shape's own entry, so the tests declare the shape
    // before the voicing and keep it alive for as long as the voicing is used.
    Voicing(const Chord_shape& shape, const std::vector<std::pair<int, int>>& pitch_degrees) {
        for (const auto& [pitch, degree] : pitch_degrees) {
            const int idx = shape.get_degree_idx(degree);
            // A degree that the formula lacks yields a note with a null entry.
            // TotalIsTheTermsInOrder depends on this, since it plays ninths in "1,3,5,b7".
            notes.emplace_back(idx >= 0 ? &shape.get_shape_note(idx) : nullptr, pitch);
        }
        // Addresses are taken in a second pass, once notes has its final size; taken during the
        // first loop, they would dangle as soon as the vector reallocated.
        for (const Chord_note& note : notes) ptrs.push_back(&note);
    }
    const Chord_note* const* get() const { return ptrs.data(); }
    int size() const { return static_cast<int>(ptrs.size()); }

  private:
    std::vector<Chord_note> notes;
    // Points into notes, so notes must not be changed after construction. The scoring functions
    // take this list of pointers together with its length.
    std::vector<const Chord_note*> ptrs;
};

// The first case by hand: 48, 52, 55, 60, 64 has gaps 4, 3, 5, 4. The gap term is (4-3)*64 +
// (3-5)*32 + (5-4)*64 = 64. The intervals give 100 for each of 16 semitones, three pitch classes
// give 300, and the doubled root and third cost 500 + 2000. The sum is -536.
TEST(MusScore, WorkedExamples) {
    struct Case {
        std::string formula;
        std::vector<std::pair<int, int>> notes;
        float dist;
        float intervals;
        float variety;
        float doubles;
        float total;
    };
    const Case cases[] = {
        {"1,3,5", {{48, 1}, {52, 3}, {55, 5}, {60, 1}, {64, 3}}, 64, 1600, 300, -2500, -536},
        {"1,3,5",
         {{40, 1}, {47, 5}, {52, 1}, {56, 3}, {59, 5}, {64, 1}},
         112,
         2400,
         300,
         -2000,
         812},
        {"1,3,5", {{36, 1}, {48, 1}, {60, 1}}, 0, 2400, 100, -1000, 1500},
        {"1,3,b5", {{48, 1}, {54, 5}}, 0, 300, 200, 0, 500},
        {"1,3,5", {{48, 1}}, 0, 0, 100, 0, 100},
        {"1,3,5", {}, 0, 0, 0, 0, 0},
        // A compound tritone costs nothing.
        {"1,3,b5", {{48, 1}, {66, 5}}, 0, 1800, 200, 0, 2000},
        {"1,3,5,b7", {{48, 1}, {58, 7}, {60, 1}}, 512, 1000, 200, -500, 1212},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.formula << " with " << c.notes.size() << " notes");
        const Tetra_chord_shape shape = make(c.formula);
        const Voicing v(shape, c.notes);
        // Exact float comparison is sound here because the terms are small whole numbers, which
        // float holds without rounding.
        EXPECT_EQ(shape.calc_mus_score_dist(v.get(), v.size()), c.dist);
        EXPECT_EQ(shape.calc_mus_score_intervals(v.get(), v.size()), c.intervals);
        EXPECT_EQ(shape.calc_mus_score_num_diff_notes(v.get(), v.size()), c.variety);
        EXPECT_EQ(shape.calc_mus_score_doubles(v.get(), v.size()), c.doubles);
        EXPECT_EQ(shape.calc_mus_score(v.get(), v.size()), c.total);
    }
}

// The gap term compares neighbouring gaps and multiplies each difference by a weight that depends
// on the number of notes and on the position. Row r of the table belongs to r + 2 notes; two notes
// have a single gap and so nothing to compare.
TEST(MusScore, GapShapeWeights) {
    // Gaps that step down once, after gap k - 1, isolate the weight of comparison k.
    const std::vector<std::vector<float>> weights = {
        {},                       // 2 notes
        {64},                     // 3
        {64, 32},                 // 4
        {64, 32, 64},             // 5
        {64, 32, 16, 32},         // 6
        {64, 32, 16, 32, 64},     // 7
        {64, 32, 16, 8, 16, 32},  // 8
    };
    const Tetra_chord_shape shape = make("1,3,5");
    for (std::size_t row = 0; row < weights.size(); ++row) {
        const int num_notes = static_cast<int>(row) + 2;
        for (std::size_t k = 1; k <= weights[row].size(); ++k) {
            SCOPED_TRACE(testing::Message() << num_notes << " notes, comparison " << k);
            std::vector<std::pair<int, int>> notes = {{40, 1}};
            for (int gap = 0; gap < num_notes - 1; ++gap) {
                // The first k gaps are 4 and the rest 3, so only comparison k differs from zero,
                // by exactly 1, and the score equals its weight. For five notes and k = 2 the gaps
                // are 4, 4, 3, 3 and the result is 32.
                notes.emplace_back(notes.back().first + (gap < static_cast<int>(k) ? 4 : 3), 1);
            }
            const Voicing v(shape, notes);
            EXPECT_EQ(shape.calc_mus_score_dist(v.get(), v.size()), weights[row][k - 1]);
        }
    }
    // Gaps widening towards the top are punished.
    const Voicing widening(shape, {{48, 1}, {51, 3}, {55, 5}, {60, 1}});
    // Gaps of 3, 4, 5 give (3-4)*64 + (4-5)*32, the two weights for four notes with the sign
    // turned.
    EXPECT_EQ(shape.calc_mus_score_dist(widening.get(), widening.size()), -64 - 32);
}

// Each neighbouring pair earns 100 per semitone, less a deduction for certain exact gaps: 300 for
// 6, and 100 for 2 or 10. Their wider forms 18, 14 and 22 lose nothing, so the gap must not be
// reduced to one octave before the check.
TEST(MusScore, NeighbourIntervals) {
    struct Case {
        int gap;
        float intervals;
    };
    const Case cases[] = {{6, 300},   {10, 900},  {2, 100}, {18, 1800}, {22, 2200},
                          {14, 1400}, {12, 1200}, {1, 100}, {0, 0}};
    const Tetra_chord_shape shape = make("1,3,5");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        const Voicing v(shape, {{48, 1}, {48 + c.gap, 5}});
        EXPECT_EQ(shape.calc_mus_score_intervals(v.get(), v.size()), c.intervals);
    }
    // The gaps 6, 10 and 2 meet all three deductions at once; the 1800 is the span from 48 to 66.
    const Voicing all(shape, {{48, 1}, {54, 5}, {64, 3}, {66, 5}});
    EXPECT_EQ(shape.calc_mus_score_intervals(all.get(), all.size()), -300 - 100 - 100 + 1800);
}

// Every repeat beyond the first costs a fixed amount by stored degree: 500 for the root, 2000 for
// the third, 1000 for the fifth, 4000 for the seventh, nothing for 9, 11 and 13. Three roots thus
// cost 1000.
TEST(MusScore, Doubling) {
    struct Case {
        std::string formula;
        std::vector<int> stored;
        float doubles;
    };
    const Case cases[] = {
        {"1,3,5,7,9,11,13", {1, 3, 5, 7, 9, 11, 13}, 0},
        {"1,3,5,7,9,11,13", {1, 1}, -500},
        {"1,3,5,7,9,11,13", {1, 1, 1}, -1000},
        {"1,3,5,7,9,11,13", {3, 3}, -2000},
        {"1,3,5,7,9,11,13", {5, 5}, -1000},
        {"1,3,5,7,9,11,13", {7, 7}, -4000},
        {"1,3,5,7,9,11,13", {9, 9, 9, 11, 11, 13, 13}, 0},
        {"1,3,5,7,9,11,13", {1, 1, 3, 3, 5, 5, 7, 7}, -7500},
        // Suspended forms count as thirds; written 2, 4, 6 double for free.
        {"1,#3,5", {1, 3, 3}, -2000},
        {"1,bb3,5", {3, 3, 3}, -4000},
        {"1,2,4,6", {9, 9, 11, 11, 13, 13}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.formula << " with " << c.stored.size() << " notes");
        const Tetra_chord_shape shape = make(c.formula);
        std::vector<std::pair<int, int>> notes;
        for (std::size_t i = 0; i < c.stored.size(); ++i) {
            // The notes are octaves apart and share one pitch class, yet seven different degrees
            // score 0. This shows that doubling is counted by degree and not by pitch.
            notes.emplace_back(40 + 12 * static_cast<int>(i), c.stored[i]);
        }
        const Voicing v(shape, notes);
        EXPECT_EQ(shape.calc_mus_score_doubles(v.get(), v.size()), c.doubles);
    }
}

// The counterpart of the doubling term: here only pitch counts. All notes carry degree 1, and
// still the 24 chromatic pitches score 100 for each of the 12 classes, while three octaves of one
// pitch score a single 100.
TEST(MusScore, VarietyCountsPitchClasses) {
    const Tetra_chord_shape shape = make("1,3,5");
    const Voicing one_class(shape, {{40, 1}, {52, 1}, {64, 1}});
    EXPECT_EQ(shape.calc_mus_score_num_diff_notes(one_class.get(), one_class.size()), 100);
    std::vector<std::pair<int, int>> chromatic;
    for (int pitch = 48; pitch < 72; ++pitch) chromatic.emplace_back(pitch, 1);
    const Voicing all(shape, chromatic);
    EXPECT_EQ(shape.calc_mus_score_num_diff_notes(all.get(), all.size()), 1200);
}

// A chord type of the abstract kind only, which has no doubling term.
class Plain_shape : public Chord_shape {
  public:
    // Reports an empty note list, so the scores asked of this type have to come from the voicing
    // alone and not from entries of the shape.
    void get_shape(const Chord_shape_note* const*& pnotes, int& pcount) const override {
        pnotes = nullptr;
        pcount = 0;
    }
    // The caller owns the returned object, as with the other chord type's copy.
    Chord_shape* get_dyn_copy() const override { return new Plain_shape(*this); }
    bool is_ok(const int*, const int*, int) const override { return true; }
    bool is_complete(const int*, int) const override { return true; }
};

// Both types score the same three roots. The totals differ by 1000, exactly the cost of two extra
// roots, so the base class supplies the other three terms and a neutral zero for doubling.
TEST(MusScore, AbstractChordTypeHasNoDoublingTerm) {
    const Tetra_chord_shape tetra = make("1,3,5");
    const Plain_shape plain;
    const Voicing v(tetra, {{36, 1}, {48, 1}, {60, 1}});
    EXPECT_EQ(plain.calc_mus_score_doubles(v.get(), v.size()), 0);
    EXPECT_EQ(plain.calc_mus_score(v.get(), v.size()), 2500);
    EXPECT_EQ(tetra.calc_mus_score(v.get(), v.size()), 1500);
    EXPECT_FALSE(plain.is_degree_optional(5));
}

// The whole score is its four terms added in order, to the bit, on lists of every length up
// to nine, in any order, with pitches far apart enough that the float sums round.
TEST(MusScore, TotalIsTheTermsInOrder) {
    const Tetra_chord_shape shape = make("1,3,5,b7");
    // A fixed seed makes a failing list reproducible. The arithmetic is unsigned because it
    // overflows on purpose, which is defined only for unsigned types.
    std::uint32_t state = 12345;
    auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are shifted out
        // before the remainder is taken. range must be positive.
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(range));
    };
    // The largest spread takes sums far above 2^24 (about 16.8 million), where float no longer
    // holds every whole number; only then can a changed order of additions alter the result.
    const int spreads[] = {24, 130, 2000000};
    for (int spread : spreads) {
        for (int n = 0; n <= 9; ++n) {
            for (int round = 0; round < 200; ++round) {
                std::vector<std::pair<int, int>> notes;
                for (int i = 0; i < n; ++i) {
                    const int degrees[] = {1, 3, 5, 7, 9};
                    // Pitches start below zero (from -6 for spread 24) and are left unsorted, so
                    // negative gaps occur. C++ does not fix which of the two draws happens first,
                    // so lists may differ between compilers; the check holds for whatever list
                    // results.
                    notes.emplace_back(next(spread) - spread / 4, degrees[next(5)]);
                }
                const Voicing v(shape, notes);
                // Float addition is not associative, so these four steps must follow the same
                // order as calc_mus_score. Anyone who regroups or reorders the sum there will see
                // this test fail.
                float expected = shape.calc_mus_score_dist(v.get(), v.size());
                expected += shape.calc_mus_score_intervals(v.get(), v.size());
                expected += shape.calc_mus_score_num_diff_notes(v.get(), v.size());
                expected += shape.calc_mus_score_doubles(v.get(), v.size());
                const float total = shape.calc_mus_score(v.get(), v.size());
                // Comparing bit patterns is stricter than ==, which treats 0 and -0 as equal. The
                // assertion stops at the first differing list out of 6000.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(total),
                          std::bit_cast<std::uint32_t>(expected))
                    << "spread " << spread << ", " << n << " notes, round " << round;
            }
        }
    }
}

}  // namespace
}  // namespace Velmora
