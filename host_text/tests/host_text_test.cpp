#include "host_text.h"
#include "note_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace Velmora::host_text;

TEST(HostText, WholeNumbersAreDigitsWithASignAndNothingElse) {
    struct Case {
        const char* text;
        bool plus_sign;
        std::optional<int> number;
    };
    const Case cases[] = {
        {"12", true, 12},
        {"+12", true, 12},
        {"-3", true, -3},
        {"+12", false, std::nullopt},
        {" 5", true, std::nullopt},
        {"5 ", true, std::nullopt},
        {"", true, std::nullopt},
        {"+", true, std::nullopt},
        {"1e3", true, std::nullopt},
        {"2147483648", true, std::nullopt},
        {"2147483647", true, 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(whole_number(c.text, c.plus_sign), c.number) << "'" << c.text << "'";
    }
}

TEST(HostText, Utf8IsWellFormedOnly) {
    EXPECT_TRUE(is_utf8("A\xE2\x99\xAF C\xF0\x9D\x84\x9E"));
    for (const char* bad : {"\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                            "\xE2\x99", "\xFF"}) {
        EXPECT_FALSE(is_utf8(bad)) << bad;
    }
}

TEST(HostText, QuotingKeepsAMessageOnOneLine) {
    EXPECT_EQ(quoted("F#m"), "'F#m'");
    EXPECT_EQ(quoted("a\nb\tc\rd\x01\x7F"), "'a\\nb\\tc\\rd\\x01\\x7F'");
    EXPECT_EQ(quoted("\xC2\x85x"), "'\\x85x'");                // a C1 line break
    EXPECT_EQ(quoted("\xFFok"), "'\\xFFok'");                  // not UTF-8
    EXPECT_EQ(quoted("A\xE2\x99\xAF", 2), "'A\xE2\x99\xAF'");  // a sign is one character
    EXPECT_EQ(quoted("abcdef", 3), "'abc\xE2\x80\xA6'");
    EXPECT_EQ(quoted("ab\ncd", 3), "'ab\xE2\x80\xA6'");  // an escape is not split
}

TEST(HostText, NoteNamesReadAsEachHostsGrammarSays) {
    constexpr Note_grammar plain{};
    constexpr Note_grammar command{.bang_flat = true};
    constexpr Note_grammar song{.solfege = true};
    constexpr Note_grammar song_bass{.lower_case = true, .solfege = true};
    struct Case {
        std::string_view text;
        Note_grammar grammar;
        int pitch_class;  // -1: no note
        std::size_t length;
        bool syllable = false;
    };
    const Case cases[] = {
        {"C", plain, 0, 1},
        {"F#m7", plain, 6, 2},
        {"Bb3", plain, 10, 2},
        {"E\u266D", plain, 3, 4},
        {"G\u266F", plain, 8, 4},
        {"Cb", plain, 11, 2},  // the B below, by its letter
        {"B#", plain, 0, 2},
        {"E#", plain, 5, 2},
        {"C##", plain, 1, 2},  // one sign, the rest is the caller's
        {"E!4", plain, 4, 1},
        {"E!4", command, 3, 2},
        {"H", command, -1, 0},  // no German B
        {"c", plain, -1, 0},
        {"c", song, -1, 0},
        {"f#", song_bass, 6, 2},
        {"bb", song_bass, 10, 2},
        {" C", command, -1, 0},
        {"", plain, -1, 0},
        {"Do", plain, 2, 1},  // a D, of quality "o", where no syllable is read
        {"Do", song, 0, 2, true},
        {"Sol#", song, 8, 4, true},
        {"Sib", song, 10, 3, true},
        {"Ti", song, 11, 2, true},
        {"Mi\u266D", song, 3, 5, true},
        {"sol", song, -1, 0},
        {"sol", song_bass, 7, 3, true},
        {"Fa7", song, 5, 2, true},
        {"Fadd9", song, 5, 1},  // F with an added ninth
        {"Faug", song, 5, 1},
        {"Re!", song, 2, 2, true},  // "!" is the command's flat only
    };
    for (const Case& c : cases) {
        const std::optional<Note> note = read_note(c.text, 0, c.grammar);
        EXPECT_EQ(note ? note->pitch_class() : -1, c.pitch_class) << c.text;
        if (!note) continue;
        EXPECT_EQ(note->length, c.length) << c.text;
        EXPECT_EQ(note->syllable, c.syllable) << c.text;
    }
    // At a position, as after a song's "/".
    EXPECT_EQ(read_note("Am/f#", 3, song_bass)->pitch_class(), 6);
    EXPECT_FALSE(read_note("Am", 2, song_bass));
    // Semitones keep the letter's octave, for pitches: C♭ lies below its C, B♯ above its B.
    EXPECT_EQ(read_note("Cb")->semitones(), -1);
    EXPECT_EQ(read_note("B#")->semitones(), 12);
    EXPECT_FALSE(read_whole_note("C#m", command));
    EXPECT_EQ(read_whole_note("C#", command)->pitch_class(), 1);
    EXPECT_EQ(solfege_syllable('G', false), "Sol");
    EXPECT_EQ(solfege_syllable('B', false), "Si");
    EXPECT_EQ(solfege_syllable('B', true), "Ti");
}

}  // namespace
