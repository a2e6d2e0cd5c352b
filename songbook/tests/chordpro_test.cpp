/*
 * Checks the song reader on ChordPro text and on plain chord lists, and the edits applied to a
 * song's text. Each test reads a text with read_song, then compares the chords, directives,
 * definitions and problems that come back. Two kinds of position matter: line and character column
 * for people, and byte offsets for cutting and editing the text. The last tests feed truncated and
 * random input, where what must hold is that the offsets still match the text.
 */
#include "chordpro.h"

#include <gtest/gtest.h>

namespace Velmora::songbook {
namespace {

// Three tests share this text, and the positions they expect count its lines and characters, so a
// change here moves them.
const std::string song_text =
    "{title: Über den Wolken}\n"
    "{st:Reinhard}\n"
    "{key: G}\n"
    "# a comment [Xx]\n"
    "{define: Am base-fret 1 frets x 0 2 2 1 0 fingers 0 0 2 3 1 0}\n"
    "\n"
    "Wo[G]lken über [Em7]Meer [*leise] [N.C.]\n"
    "{soc}\n"
    "{transpose: -2}\n"
    "[ D/F# ]und [C]weiter [|]\n"
    "{eoc}\n";

// The chords exactly as they stand between the brackets, inner spaces included, in text order.
std::vector<std::string> written(const Song& song) {
    std::vector<std::string> out;
    for (const Chord_mark& mark : song.chords) out.push_back(mark.written);
    return out;
}

TEST(ChordPro, ReadsChordsInOrderWithLineAndCharacterColumn) {
    const Song song = read_song(song_text);
    EXPECT_EQ(song.format, Song_format::chordpro);
    EXPECT_TRUE(song.problems.empty());
    // Annotations, "N.C." and bar lines are no chords; a comment line holds none.
    ASSERT_EQ(written(song), (std::vector<std::string>{"G", "Em7", " D/F# ", "C"}));
    // Lines and columns count from 1, and the column is that of the chord, not of its bracket: W,
    // o and [ come first, so G is at 4.
    EXPECT_EQ(song.chords[0].where, (Text_position{7, 4}));
    // "ü" is one character of two bytes.
    EXPECT_EQ(song.chords[1].where, (Text_position{7, 17}));
    EXPECT_EQ(song.chords[2].where, (Text_position{10, 2}));
    // begin and end are byte offsets into song.text, with end just past the chord.
    EXPECT_EQ(song.text.substr(song.chords[1].begin, song.chords[1].end - song.chords[1].begin),
              "Em7");
    EXPECT_EQ(song.chords[1].transpose, 0);
    EXPECT_EQ(song.chords[3].transpose, -2);
}

TEST(ChordPro, KeepsEveryDirectiveAndReadsDefines) {
    const Song song = read_song(song_text);
    EXPECT_EQ(song.directive("title"), "Über den Wolken");
    // Short directive names are stored under their long ones, so {st:...} is found as "subtitle".
    EXPECT_EQ(song.directive("subtitle"), "Reinhard");
    EXPECT_EQ(song.directive("key"), "G");
    EXPECT_FALSE(song.directive("capo"));
    std::vector<std::string> names;
    for (const Directive& d : song.directives) names.push_back(d.name);
    EXPECT_EQ(names, (std::vector<std::string>{"title", "subtitle", "key", "define",
                                               "start_of_chorus", "transpose", "end_of_chorus"}));
    ASSERT_EQ(song.definitions.size(), 1u);
    const Chord_definition& am = song.definitions[0];
    EXPECT_EQ(am.name, "Am");
    EXPECT_EQ(am.base_fret, 1);
    // A muted string, written x, is stored as -1, which keeps it apart from 0, the open string.
    EXPECT_EQ(am.frets, (std::vector<int>{-1, 0, 2, 2, 1, 0}));
    EXPECT_EQ(am.fingers, (std::vector<int>{0, 0, 2, 3, 1, 0}));
    // Added lines go after the opening directives and comments, before the blank line.
    EXPECT_EQ(song.text.substr(song.header_end, 2), "\nW");
}

TEST(ChordPro, ReadsTheClassicDefineAndOneWithoutFrets) {
    // The classic form puts the colon after the name, and "-" mutes a string as x does. Frets stay
    // relative to the base fret, as written. A define without frets gives neither a definition nor
    // a problem.
    const Song song =
        read_song("{define Ab+: base-fret 3 frets x - 2 1 1 0}\n{define: Cadd9 copy C}\n[Ab+]x\n");
    EXPECT_TRUE(song.problems.empty());
    ASSERT_EQ(song.definitions.size(), 1u);
    EXPECT_EQ(song.definitions[0].name, "Ab+");
    EXPECT_EQ(song.definitions[0].base_fret, 3);
    EXPECT_EQ(song.definitions[0].frets, (std::vector<int>{-1, -1, 2, 1, 1, 0}));
}

TEST(ChordPro, ReportsWhatCannotBeReadAndReadsTheRest) {
    struct Case {
        std::string text;
        Text_position where;
        std::string reason;
        std::vector<std::string> chords;
    };
    // Each text holds one fault and must give exactly one problem, with the chords around it still
    // read. An unclosed bracket loses only its own chord: F goes, while C on the next line stays.
    // Faults inside a directive are placed at its opening brace.
    const Case cases[] = {
        {"[Am]la [F la la\n[C]x\n", {1, 8}, "'[' is not closed on its line", {"Am", "C"}},
        {"[Am]x\n  {title: open\n[G]y\n", {2, 3}, "'{' is not closed on its line", {"Am", "G"}},
        {"[Am]caf\xC3 [G]y\n", {1, 8}, "text is not UTF-8", {"Am", "G"}},
        {"[Am]\xED\xA0\x80 [G]\n", {1, 5}, "text is not UTF-8", {"Am", "G"}},  // a surrogate
        {"{define: X base-fret 0 frets 1 1 1 1 1 1}\n[C]\n",
         {1, 1},
         "base-fret needs a fret from 1 to 99",
         {"C"}},
        {"{define: X base-fret 1 frets 1 q 1 1 1 1}\n[C]\n",
         {1, 1},
         "invalid fret 'q' in define",
         {"C"}},
        {"{define: X base-fret 1 frets 1 1 1 fingers 1 1}\n[C]\n",
         {1, 1},
         "define has 2 fingers for 3 strings",
         {"C"}},
        {"{transpose: up}\n[C]\n",
         {1, 1},
         "transpose needs a number of semitones, not 'up'",
         {"C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Song song = read_song(c.text);
        ASSERT_EQ(song.problems.size(), 1u);
        EXPECT_EQ(song.problems[0].where, c.where);
        EXPECT_EQ(song.problems[0].reason, c.reason);
        EXPECT_EQ(written(song), c.chords);
    }
}

TEST(ChordPro, ReadsNoChordInTablature) {
    // The [3] between {sot} and {eot} is neither a chord nor a problem, and chords count again
    // after {eot}.
    const Song song = read_song("[Am]a\n{sot}\ne|--[3]--|\n{eot}\n[G]b\n");
    EXPECT_EQ(written(song), (std::vector<std::string>{"Am", "G"}));
    EXPECT_TRUE(song.problems.empty());
}

TEST(ChordPro, ReadsAPlainChordList) {
    const Song line = read_song("Am F  C G\n");
    EXPECT_EQ(line.format, Song_format::chord_list);
    EXPECT_EQ(written(line), (std::vector<std::string>{"Am", "F", "C", "G"}));
    EXPECT_EQ(line.chords[2].where, (Text_position{1, 7}));

    const Song lines = read_song("# verse\r\nAm\r\n| F | C |\r\nG7");
    EXPECT_EQ(written(lines), (std::vector<std::string>{"Am", "F", "C", "G7"}));
    EXPECT_EQ(lines.chords[3].where, (Text_position{4, 1}));
    EXPECT_EQ(line_break_of(lines.text), "\r\n");
}

TEST(ChordPro, EveryTruncationReadsWithoutFault) {
    // The cuts run from the empty text to the whole one, byte by byte, so some fall inside the two
    // bytes of "ü", a directive or a bracket.
    for (std::size_t n = 0; n <= song_text.size(); ++n) {
        const Song song = read_song(song_text.substr(0, n));
        for (const Chord_mark& mark : song.chords) {
            ASSERT_LE(mark.end, n);
            ASSERT_EQ(song.text.substr(mark.begin, mark.end - mark.begin), mark.written);
        }
        ASSERT_LE(song.header_end, n);
    }
}

TEST(ChordPro, AnyBytesReadWithoutFault) {
    static const char* const pieces[] = {"[",      "]",           "{",         "}",  ":", "#",
                                         "\n",     "\r\n",        " ",         "Am", "/", "*",
                                         "define", " base-fret ", "frets",     "x",  "7", "\xC3",
                                         "\xA9",   "\xF0\x9F",    "transpose", "-"};
    // The fixed seed gives the same texts on every run, so a failure can be repeated. Unsigned
    // overflow wraps, which the generator relies on.
    unsigned state = 1;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int k = 0; k < 12; ++k) {
            state = state * 1103515245u + 12345u;
            // The higher bits choose the piece, since the low bits of such a generator repeat
            // after short periods.
            text += pieces[(state >> 16) % std::size(pieces)];
        }
        const Song song = read_song(text);
        for (const Chord_mark& mark : song.chords) {
            ASSERT_EQ(song.text.substr(mark.begin, mark.end - mark.begin), mark.written);
        }
        for (const Song_problem& problem : song.problems) ASSERT_GE(problem.where.line, 1);
        // With no edits the text must come back byte for byte, malformed bytes included.
        ASSERT_EQ(apply_edits(song.text, {}), text);
    }
}

TEST(ChordPro, AppliesEditsInTextOrder) {
    // Offsets refer to the text before any edit, and the list may be out of order: F stays at 8 to
    // 9 although 7 bytes are inserted at 0. An edit with equal ends only inserts.
    EXPECT_EQ(apply_edits("[Am]la [F]lu", {{8, 9, "G"}, {1, 3, "Bm"}, {0, 0, "{t: x}\n"}}),
              "{t: x}\n[Bm]la [G]lu");
    EXPECT_EQ(apply_edits("abc", {}), "abc");
}

}  // namespace
}  // namespace Velmora::songbook
