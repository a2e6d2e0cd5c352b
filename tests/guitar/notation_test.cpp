// The one-line fingering notation: writing it, reading it back against the guitar in force,
// every reader error, hostile input, and the round trip of generated fingerings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "guitar/chord_generator.h"
#include "guitar/guitar_chord.h"

namespace {

using namespace Velmora;

using Shape = Counted_handle<Chord_shape>;

// Feeds fingering texts to Basic_guitar_chord::construct_chord and compares either the fingering
// written back with to_string or the error text. The reader judges a text against the shared
// chord_generator: its tuning sets the string count, and its frets, capo and hand span set the
// limits. Tests change those settings directly, and the fixture restores the standard ones after
// each test. Later tests go the other way, writing fingerings the generator found and reading them
// back.
const int std_tuning[6] = {40, 45, 50, 55, 59, 64};

constexpr const char* out_of_range = "One of the frets is out of range.";
constexpr const char* too_many = "The chord spans too many strings.";
constexpr const char* not_enough = "The chord does not span enough strings.";

std::string span_error(int m) {
    return "Tavrilo doesn't support chords spanning more than " + std::to_string(m) + " frets.";
}

class Fingering_notation_test : public ::testing::Test {
  protected:
    // chord_generator outlives each test and there is no matching SetUp, so a setting left behind
    // would change what the next test reads. Google Test calls this even after a failed ASSERT.
    void TearDown() override {
        chord_generator.set_tuning(std_tuning, 6);
        chord_generator.set_num_frets(12);
        chord_generator.set_capo(0);
        chord_generator.set_chord_max_num_frets(4);
    }

    // The reader's result: the extended text of the fingering, or the error message.
    static std::string read(std::string_view text) {
        // The marker text shows whether construct_chord wrote to err: it must do so on failure and
        // must leave err alone on success.
        std::string err = "untouched";
        std::unique_ptr<Basic_guitar_chord> chord(Basic_guitar_chord::construct_chord(text, err));
        if (!chord) {
            EXPECT_NE(err, "untouched");
            return err;
        }
        EXPECT_EQ(err, "untouched");
        // to_string returns a reference to a buffer inside the chord; returning std::string by
        // value copies it before the chord is destroyed.
        return chord->to_string(true);
    }
};

TEST_F(Fingering_notation_test, reading) {
    struct Row {
        std::string_view text;
        std::string expected;  // extended form of the result, or the error
    };
    // A space between entries selects the spaced form, where a fret may have several digits;
    // without one, each digit is a string of its own. Spaces at either end do not count, but one
    // before the closing bracket does: "[x32010 ]" reads 32010 as a single fret and is out of
    // range. Text after the closing bracket is ignored. The span counts both end frets and leaves
    // out open strings: 1 to 5 is five frets and fails with a span of 4, while in "[0 12 0 x x 9]"
    // 9 to 12 is four and passes.
    const Row rows[] = {
        // Spaced and compact forms, brackets optional, spaces around anything.
        {"[X 3R 2 0 1 0]", "[X 3R 2 0 1 0]"},
        {"[X 3 2 0 1 0]", "[X 3 2 0 1 0]"},
        {"x32010", "[X 3 2 0 1 0]"},
        {"[x32010]", "[X 3 2 0 1 0]"},
        {"  [  x32010  ", "[X 3 2 0 1 0]"},
        {"  [ x  3 2   0 1 0  ]  ", "[X 3 2 0 1 0]"},
        {"x 3 2 0 1 0", "[X 3 2 0 1 0]"},
        {"X 3 2 0 1 0 ]", "[X 3 2 0 1 0]"},
        {"[x32010]abc", "[X 3 2 0 1 0]"},
        {"[x 3 2 0 1 0] 7 7", "[X 3 2 0 1 0]"},
        {"[x32010 ]", out_of_range},
        {"x3r2010", "[X 3R 2 0 1 0]"},
        {"133211", "[1 3 3 2 1 1]"},
        // Marks: root, barre, in either order and either case; a later barre wins.
        {"[1RB 3 3 2 1 1]", "[1RB 3 3 2 1 1]"},
        {"[1BR 3 3 2 1 1]", "[1RB 3 3 2 1 1]"},
        {"[1rb 3 3 2 1 1]", "[1RB 3 3 2 1 1]"},
        {"[1br 3 3 2 1 1]", "[1RB 3 3 2 1 1]"},
        {"[1r 3 3 2 1 1]", "[1R 3 3 2 1 1]"},
        {"[1B 3 3 2 1 1]", "[1B 3 3 2 1 1]"},
        {"[1RBR 3 3 2 1 1]", "[1RB 3 3 2 1 1]"},
        {"[1B 3 3 2 1B 1]", "[1 3 3 2 1B 1]"},
        {"[X 3R 2 0 1R 0]", "[X 3R 2 0 1 0]"},  // the lower string is written as the root
        {"[0B 2 2 1 0 0]", "[0 2 2 1 0 0]"},    // a barre on an open string is none
        {"[1RBB 3 3 2 1 1]", "Invalid fret starting at: B 3 3 2 1 1]"},
        {"[1RR 3 3 2 1 1]", "[1R 3 3 2 1 1]"},
        {"[1R R 3 3 2 1 1]", "Invalid fret starting at: R 3 3 2 1 1]"},
        // Invalid entries.
        {"[x3a010]", "Invalid fret starting at: a010]"},
        {"[3 R 2 0 1 0 0]", "Invalid fret starting at: R 2 0 1 0 0]"},
        {"[x 3 2 0 1 -1]", "Invalid fret starting at: -1]"},
        {"[x\t3 2 0 1 0]", "Invalid fret starting at: \t3 2 0 1 0]"},
        {"[[x32010]", "Invalid fret starting at: [x32010]"},
        {"[xR 3 2 0 1 0]", "Invalid fret starting at: R 3 2 0 1 0]"},
        {"a", "Invalid fret starting at: a"},
        // String counts.
        {"x 3 2 0 1 0 1", too_many},
        {"[x x x x x x x]", too_many},
        {"xxxxxxx", too_many},
        {"x32010x", too_many},
        {"[x 3 2 0 1 0 a]", too_many},  // counted before the entry is read
        {"x 3 2 0 1", not_enough},
        {"x3201", not_enough},
        {"", not_enough},
        {"[]", not_enough},
        {"   ", not_enough},
        {"]x32010", not_enough},
        {"[x x x x x x]", "[X X X X X X]"},
        {"xxxxxx", "[X X X X X X]"},
        // Frets against the number of frets.
        {"[12 x x x x x]", "[12 X X X X X]"},
        {"[13 x x x x x]", out_of_range},
        {"[x 3 2 0 1 99]", out_of_range},
        {"[x 3 2 0 1 2147483647]", out_of_range},
        {"[x 3 2 0 1 2147483648]", out_of_range},
        {"[x 3 2 0 1 000000000000000000000000000001]", "[X 3 2 0 1 1]"},
        // The span: stopped notes only, the lowest one counting as the first fret.
        {"[1 3 3 2 1 1]", "[1 3 3 2 1 1]"},
        {"[1 x x x x 4]", "[1 X X X X 4]"},
        {"[1 5 x x x x]", span_error(4)},
        {"[0 5 x x x x]", "[0 5 X X X X]"},
        {"[0 1 x x x 5]", span_error(4)},
        {"[0 12 0 x x 9]", "[0 12 0 X X 9]"},
        {"[0 x x x x 12]", "[0 X X X X 12]"},
        // The first problem in reading order is reported; the span comes last.
        {"[1 5 x x x x x]", too_many},
        {"[1 5 x x]", not_enough},
        {"[1 13 x x x x]", out_of_range},
        {"[1 5 x x x b]", "Invalid fret starting at: b]"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(read(row.text), row.expected) << "text: " << row.text;
    }
}

// The capo, the number of frets and the hand span come from the guitar in force.
TEST_F(Fingering_notation_test, reading_against_the_instrument) {
    struct Row {
        // The span is measured above the capo, as strings at the capo ring open: with capo 2,
        // frets 3 to 6 are four and pass, 3 to 7 are five and fail.
        int capo, num_frets, span;
        std::string_view text;
        std::string expected;
    } const rows[] = {
        {2, 12, 4, "[2 3 x x x 6]", "[2 3 X X X 6]"},
        {2, 12, 4, "[2 3 x x x 7]", span_error(4)},
        {2, 12, 4, "[0 2 x x x 2]", "[0 2 X X X 2]"},  // below the capo: as written
        {2, 12, 4, "[0 3 x x x 6]", "[0 3 X X X 6]"},
        {0, 12, 5, "[1 x x x x 5]", "[1 X X X X 5]"},
        {0, 12, 5, "[1 x x x x 6]", span_error(5)},
        {0, 12, 2, "[1 x x x x 3]", span_error(2)},
        {0, 15, 4, "[x x 14 12 13 12]", "[X X 14 12 13 12]"},
        {0, 15, 4, "[x x 15 x x x]", "[X X 15 X X X]"},
        {0, 15, 4, "[x x 16 x x x]", out_of_range},
        {0, 36, 4, "[x x 36 x x x]", "[X X 36 X X X]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The three settings are given for each row, so no row inherits them from the one before.
        // The fret count goes in ahead of the capo, whose valid range depends on it.
        chord_generator.set_num_frets(row.num_frets);
        ASSERT_TRUE(chord_generator.set_capo(row.capo));
        chord_generator.set_chord_max_num_frets(row.span);
        EXPECT_EQ(read(row.text), row.expected);
    }

    // Seven strings change the required entry count: six entries are now too few and eight too
    // many. The last row's 36 frets, capo 0 and span 4 still apply.
    const int seven[7] = {35, 40, 45, 50, 55, 59, 64};
    chord_generator.set_tuning(seven, 7);
    EXPECT_EQ(read("x x 3 2 0 1 0"), "[X X 3 2 0 1 0]");
    EXPECT_EQ(read("xx32010"), "[X X 3 2 0 1 0]");
    EXPECT_EQ(read("x 3 2 0 1 0"), not_enough);
    EXPECT_EQ(read("x x 3 2 0 1 0 0"), too_many);
}

TEST_F(Fingering_notation_test, parsed_fingering_record) {
    std::string err;
    std::unique_ptr<Basic_guitar_chord> f(
        Basic_guitar_chord::construct_chord("[1RB 3 3 2 1 1]", err));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->get_barre0_fret(), 1);
    EXPECT_EQ(f->get_barre0_gstr(), 0);
    EXPECT_TRUE(f->use_barre0());
    EXPECT_EQ(f->get_start_fret(), 1);
    EXPECT_EQ(f->get_end_fret(), 3);
    EXPECT_EQ(f->get_num_notes(), 6);
    EXPECT_EQ(f->get_num_gstrings(), 6);
    // The text gives frets and marks but no chord formula, so there is no shape, the musical score
    // is 0 and the notes below have no chord degree.
    EXPECT_EQ(f->get_shape(), nullptr);
    EXPECT_FLOAT_EQ(f->get_mus_score(), 0.0f);
    // Open pitch plus fret, string by string: 40 + 1 = 41, 45 + 3 = 48, up to 64 + 1 = 65.
    const int pitches[6] = {41, 48, 53, 57, 60, 65};
    for (int i = 0; i < 6; ++i) {
        const Guitar_chord_note& note = *f->get_note(i);  // ascending string order
        EXPECT_EQ(note.get_gstring(), i);
        EXPECT_EQ(note.get_pitch(), pitches[i]);
        EXPECT_EQ(note.get_chord_info(), nullptr);
        EXPECT_EQ(note.is_root_note(), i == 0);
    }

    std::unique_ptr<Basic_guitar_chord> open(
        Basic_guitar_chord::construct_chord("[0B 2 2 1 0 0]", err));
    ASSERT_TRUE(open);
    // A barre marked on an open string is dropped. The start fret skips the open strings at 0 and
    // takes the lowest stopped one, 1.
    EXPECT_FALSE(open->use_barre0());
    EXPECT_EQ(open->get_start_fret(), 1);  // the lowest fret above the capo
    EXPECT_EQ(open->get_end_fret(), 2);

    std::unique_ptr<Basic_guitar_chord> silent(
        Basic_guitar_chord::construct_chord("[x x x x x x]", err));
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->get_num_notes(), 0);
    EXPECT_EQ(silent->get_start_fret(), 0);
    EXPECT_EQ(silent->get_end_fret(), 0);
    for (int s = 0; s < 6; ++s) EXPECT_FALSE(silent->has_gstring(s));

    // With the capo on 3, notes at fret 3 are open and nothing is stopped, so both ends of the
    // range fall back to the capo's fret. The pitch still counts from the nut: 40 + 3 = 43.
    ASSERT_TRUE(chord_generator.set_capo(3));
    std::unique_ptr<Basic_guitar_chord> all_open(
        Basic_guitar_chord::construct_chord("3 3 3 x x x", err));
    ASSERT_TRUE(all_open);
    EXPECT_EQ(all_open->get_capo_idx(), 3);
    EXPECT_EQ(all_open->get_start_fret(), 3);
    EXPECT_EQ(all_open->get_end_fret(), 3);
    EXPECT_EQ(all_open->get_note(0)->get_pitch(), 43);
}

// However long or strange, the input is read within its bounds (the sanitizer build checks
// that no byte outside the view is touched) and fails with one of the messages.
TEST_F(Fingering_notation_test, hostile_input) {
    const std::string megabyte(1 << 20, ' ');
    EXPECT_EQ(read(megabyte), not_enough);
    EXPECT_EQ(read(megabyte + "x32010" + megabyte), "[X 3 2 0 1 0]");
    EXPECT_EQ(read("[" + megabyte + "x" + megabyte + "3 2 0 1 0" + megabyte + "]"),
              "[X 3 2 0 1 0]");
    // Without a space each 9 is a string and the count fails. The " x" in the next check selects
    // the spaced form, where the same digits are one number far past int and must end as out of
    // range.
    EXPECT_EQ(read(std::string(1 << 20, '9')), too_many);             // compact: one digit each
    EXPECT_EQ(read(std::string(1 << 20, '9') + " x"), out_of_range);  // spaced: one fret
    EXPECT_EQ(read("[" + std::string(30, '9') + " x x x x x]"), out_of_range);
    EXPECT_EQ(read(std::string(1 << 20, 'x')), too_many);
    // The first bracket is accepted as the opening one and the second is the invalid entry, so the
    // message quotes the remaining 1048575.
    EXPECT_EQ(read(std::string(1 << 20, '[')),
              "Invalid fret starting at: " + std::string((1 << 20) - 1, '['));

    // NUL bytes are characters like any other.
    using namespace std::string_literals;
    // The s suffix keeps the NUL as part of the string, where a plain literal would end. It counts
    // as a seventh entry, hence too many.
    EXPECT_EQ(read("x32010\0"s), too_many);
    // The literal is split because an octal escape takes up to three digits: in one piece, the
    // escape would swallow the 2 and the 0 after the NUL.
    EXPECT_EQ(read("x3\0"
                   "2010"s),
              "Invalid fret starting at: \0"
              "2010"s);
    EXPECT_EQ(read("[x 3 2 0 1 0]\0garbage"s), "[X 3 2 0 1 0]");
    EXPECT_EQ(read("\0"s), "Invalid fret starting at: \0"s);

    // A view that stops short of its buffer, with no terminator: the digit after it is not read.
    const char text[] = "x32010";
    // The heap buffer is exactly five bytes, so the sanitizer catches a read past the view. The
    // second view, over text, is followed by a real 0; taking it in would give a valid six-string
    // fingering instead of the error.
    auto exact = std::make_unique<char[]>(5);
    std::memcpy(exact.get(), text, 5);
    EXPECT_EQ(read(std::string_view(exact.get(), 5)), not_enough);
    EXPECT_EQ(read(std::string_view(text, 5)), not_enough);
    auto marks = std::make_unique<char[]>(6);
    std::memcpy(marks.get(), "x3201R", 6);
    EXPECT_EQ(read(std::string_view(marks.get(), 6)), not_enough);
    EXPECT_EQ(read(std::string_view(marks.get(), 6 - 1)), not_enough);
    auto spaced = std::make_unique<char[]>(12);
    std::memcpy(spaced.get(), "x 3 2 0 1 1", 11);
    // The 2 lies just outside the 11-character view. Reading it would turn the last fret from 1
    // into 12.
    spaced[11] = '2';
    EXPECT_EQ(read(std::string_view(spaced.get(), 11)), "[X 3 2 0 1 1]");
}

// Every byte value in the last entry, spaced and compact.
TEST_F(Fingering_notation_test, every_byte_value) {
    for (int b = 0; b < 256; ++b) {
        const char ch = static_cast<char>(b);
        SCOPED_TRACE(b);
        std::string expected_spaced;
        std::string expected_compact;
        // The other strings are open or muted, so the last fret is the one note that can be
        // stopped, and no digit can exceed the span or the 12 frets.
        if (ch >= '0' && ch <= '9') {
            expected_spaced = std::string("[X 0 0 0 0 ") + ch + "]";
            expected_compact = expected_spaced;
        } else if (ch == 'x' || ch == 'X') {
            expected_spaced = "[X 0 0 0 0 X]";
            expected_compact = expected_spaced;
        } else if (ch == ' ' || ch == ']') {
            // Neither character adds a sixth entry: a space is padding and a bracket ends the
            // text, which leaves five strings.
            expected_spaced = not_enough;
            expected_compact = not_enough;
        } else if (ch == 'r' || ch == 'R' || ch == 'b' || ch == 'B') {
            // Directly after a fret in compact form it marks that fret's string.
            expected_spaced = std::string("Invalid fret starting at: ") + ch + "]";
            // In compact form the letter belongs to the fifth entry, so the count stays at five;
            // in spaced form the gap before it makes it an entry of its own.
            expected_compact = not_enough;
        } else {
            expected_spaced = std::string("Invalid fret starting at: ") + ch + "]";
            expected_compact = std::string("Invalid fret starting at: ") + ch;
        }
        auto exact = [](const std::string& s) {
            // Copied to a buffer of its exact size, so reading past it is caught.
            auto buf = std::make_unique<char[]>(s.size());
            std::memcpy(buf.get(), s.data(), s.size());
            return buf;
        };
        const std::string spaced = std::string("[x 0 0 0 0 ") + ch + "]";
        const std::string compact = std::string("x0000") + ch;
        auto spaced_buf = exact(spaced);
        auto compact_buf = exact(compact);
        EXPECT_EQ(read(std::string_view(spaced_buf.get(), spaced.size())), expected_spaced);
        EXPECT_EQ(read(std::string_view(compact_buf.get(), compact.size())), expected_compact);
        // Alone, and as the first character of an otherwise valid text.
        auto alone = exact(std::string(1, ch));
        // The result varies with the character and is not compared, but read still checks that err
        // is written exactly when no chord comes back.
        read(std::string_view(alone.get(), 1));
        const std::string first = std::string(1, ch) + "x32010";
        auto first_buf = exact(first);
        read(std::string_view(first_buf.get(), first.size()));
    }
}

TEST_F(Fingering_notation_test, append_fret_and_digit_to_char) {
    const std::pair<int, const char*> frets[] = {{-1, "X"},  {0, "0"},   {9, "9"},
                                                 {10, "10"}, {36, "36"}, {99, "99"}};
    for (const auto& [fret, text] : frets) {
        std::string s = "[1 ";
        append_fret(s, fret);
        EXPECT_EQ(s, std::string("[1 ") + text) << fret;
    }
    for (int d = 0; d < 10; ++d) EXPECT_EQ(digit_to_char(d), "0123456789"[d]);
}

TEST_F(Fingering_notation_test, writing_generated_fingerings) {
    Shape major(new Tetra_chord_shape(u"major", {u""}, "1,3,5"));
    // Matches on the unmarked text, so the test can name a fingering by its frets and then check
    // the marks separately. Gives null when the list lacks it.
    auto find = [](const Chord_generator::List_ptr& list,
                   const std::string& plain) -> Guitar_chord* {
        for (Guitar_chord* chord : *list) {
            if (chord->to_string(false) == plain) return chord;
        }
        return nullptr;
    };
    auto c_list = chord_generator.get_chords(48, major);
    Guitar_chord* open_c = find(c_list, "[X 3 2 0 1 0]");
    ASSERT_NE(open_c, nullptr);
    // Two roots (strings 1 and 4): the lower-pitched one is marked.
    EXPECT_EQ(open_c->to_string(true), "[X 3R 2 0 1 0]");
    const std::string& text = open_c->to_string(false);
    EXPECT_EQ(&text, &open_c->to_string(true));  // one buffer, rewritten by each call
    // text was bound to the unmarked form, yet now shows the marked one. A caller that needs both
    // must copy the first.
    EXPECT_EQ(text, "[X 3R 2 0 1 0]");

    auto f_list = chord_generator.get_chords(53, major);
    Guitar_chord* barre_f = find(f_list, "[1 3 3 2 1 1]");
    ASSERT_NE(barre_f, nullptr);
    EXPECT_EQ(barre_f->to_string(true), "[1RB 3 3 2 1 1]");

    // Barres above the lowest string.
    Guitar_chord* barre_c = find(c_list, "[X 3 5 5 5 3]");
    ASSERT_NE(barre_c, nullptr);
    EXPECT_EQ(barre_c->to_string(true), "[X 3RB 5 5 5 3]");
    Guitar_chord* barre_c5 = find(c_list, "[8 7 5 5 5 8]");
    ASSERT_NE(barre_c5, nullptr);
    // Root and barre can sit on different strings: the root is 40 + 8 = 48 on string 0, and the
    // barre at fret 5 starts on string 2.
    EXPECT_EQ(barre_c5->to_string(true), "[8R 7 5B 5 5 8]");

    // Two-digit frets.
    chord_generator.set_num_frets(15);
    auto high_list = chord_generator.get_chords(48, major);
    Guitar_chord* high = find(high_list, "[X X 14 12 13 12]");
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->to_string(true), "[X X 14 12 13R 12]");

    // The copy of a record writes the same text from its own buffer.
    Basic_guitar_chord copy(*high);
    EXPECT_EQ(copy.to_string(true), "[X X 14 12 13R 12]");
    EXPECT_NE(&copy.to_string(true), &high->to_string(true));
}

// Every fingering of a few chords, written in the extended form and read back, keeps its
// frets, root string and main barre.
TEST_F(Fingering_notation_test, round_trip) {
    struct Row {
        const char* name;
        const char* formula;
        int root;
        std::vector<int> tuning;
        int capo;
        int bass_pc;  // -1: none
    };
    const Row rows[] = {
        {"C major", "1,3,5", 48, {40, 45, 50, 55, 59, 64}, 0, -1},
        {"A minor seventh", "1,b3,5,b7", 57, {40, 45, 50, 55, 59, 64}, 0, -1},
        {"F major seventh, capo 2", "1,3,5,7", 53, {40, 45, 50, 55, 59, 64}, 2, -1},
        {"C major, seven strings", "1,3,5", 48, {35, 40, 45, 50, 55, 59, 64}, 0, -1},
        {"D over F sharp, drop D, capo 1", "1,3,5", 50, {38, 45, 50, 55, 59, 64}, 1, 6},
    };
    // Returns the string of the first root in note order, or -1. A generated chord may hold
    // several roots while the text marks one, so equality means the marked root is the chord's
    // first.
    auto root_gstring = [](const Basic_guitar_chord& chord) {
        for (int i = 0; i < chord.get_num_notes(); ++i) {
            if (chord.get_note(i)->is_root_note()) return chord.get_note(i)->get_gstring();
        }
        return -1;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        chord_generator.set_tuning(row.tuning.data(), static_cast<int>(row.tuning.size()));
        ASSERT_TRUE(chord_generator.set_capo(row.capo));
        // A raw pointer is kept because set_altered_bass must be called on the shape before it
        // goes to the handle and the generator.
        auto* shape = new Tetra_chord_shape(u"test", {u""}, row.formula);
        if (row.bass_pc >= 0) shape->set_altered_bass(row.bass_pc);
        Shape handle(shape);
        auto list = chord_generator.get_chords(row.root, handle);
        ASSERT_GT(list->size(), 10u);
        int with_barre = 0;
        for (Guitar_chord* chord : *list) {
            const std::string text = chord->to_string(true);
            std::string err;
            std::unique_ptr<Basic_guitar_chord> back(
                Basic_guitar_chord::construct_chord(text, err));
            ASSERT_TRUE(back) << text << ": " << err;
            // Indexed by string with -1 for muted ones, so the two chords compare equal whatever
            // order their notes are stored in.
            std::vector<int> frets(row.tuning.size(), -1), back_frets(row.tuning.size(), -1);
            for (int i = 0; i < chord->get_num_notes(); ++i) {
                frets[chord->get_note(i)->get_gstring()] = chord->get_note(i)->get_fret();
            }
            for (int i = 0; i < back->get_num_notes(); ++i) {
                back_frets[back->get_note(i)->get_gstring()] = back->get_note(i)->get_fret();
                EXPECT_EQ(
                    back->get_note(i)->get_pitch(),
                    row.tuning[back->get_note(i)->get_gstring()] + back->get_note(i)->get_fret());
            }
            EXPECT_EQ(back_frets, frets) << text;
            EXPECT_EQ(root_gstring(*back), root_gstring(*chord)) << text;
            EXPECT_EQ(back->get_barre0_fret(), chord->get_barre0_fret()) << text;
            EXPECT_EQ(back->get_barre0_gstr(), chord->get_barre0_gstr()) << text;
            EXPECT_EQ(back->get_capo_idx(), row.capo);
            EXPECT_EQ(back->get_end_fret(), chord->get_end_fret()) << text;
            EXPECT_EQ(back->to_string(true), text);
            // The bool adds 0 or 1. The check after the loop ensures that the row had at least one
            // barre, so the barre comparisons were not all on chords without one.
            with_barre += chord->use_barre0();
        }
        EXPECT_GT(with_barre, 0);
    }
}

}  // namespace
