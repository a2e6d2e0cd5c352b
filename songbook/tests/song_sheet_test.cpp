// Chord sheets as found in the wild: what a guitarist would play, the automatic capo, what
// is no chord, transposition, fixed do and grids.
#include <gtest/gtest.h>

#include <sstream>

#include "TavriloShared.h"
#include "song_plan.h"

namespace Velmora::songbook {
namespace {

// "022100" for a fingering, frets from the capo, "x" for a silent string.
std::string shape(const GuitarChord& chord) {
    std::string out(static_cast<std::size_t>(string_count(chord)), 'x');
    for (const GuitarChordNote& note : chord.Notes()) {
        const int fret = note.Fret() - std::max(0, chord.CapoFret());
        out[static_cast<std::size_t>(note.GuitarString())] =
            fret < 10 ? static_cast<char>('0' + fret) : static_cast<char>('a' + fret - 10);
    }
    return out;
}

const Planned_chord& chord_named(const Song_plan& plan, const std::string& name) {
    for (const Planned_chord& chord : plan.chords) {
        if (chord.name == name) return chord;
    }
    throw std::runtime_error("no planned chord " + name);
}

std::string without_defines(const std::string& text) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("{define:", 0) != 0) out += line + "\n";
    }
    return out;
}

std::vector<std::string> written_of(const Song& song) {
    std::vector<std::string> written;
    for (const Chord_mark& mark : song.chords) written.push_back(mark.written);
    return written;
}

Plan_options auto_capo() {
    Plan_options options;
    options.auto_capo = true;
    return options;
}

TEST(SongSheet, AutomaticCapoNeverLeavesAChordWithoutAFingering) {
    // E7#9 plays open (020103) and under no capo above 4: a capo that drops it costs less
    // only because the dropped chord costs nothing.
    const Song_plan plan = plan_song(read_song("[C]a [G]b [Am]c [F]d [E7#9]e\n"), auto_capo());
    EXPECT_EQ(plan.capo, 0);
    EXPECT_EQ(plan.unfingered, 0);
    EXPECT_TRUE(plan.problems.empty());
    EXPECT_EQ(shape(chord_named(plan, "E7#9").fingering), "020103");
    EXPECT_NE(plan.why.find("would leave a chord without a fingering"), std::string::npos)
        << plan.why;
}

TEST(SongSheet, AutomaticCapoPrefersOpenShapesWithoutOne) {
    // A blues in A is open already; the E7, A7 and B7 shapes at capo 5 are no easier.
    const Song_plan blues =
        plan_song(read_song("A7 A7 A7 A7 D7 D7 A7 A7 E7 D7 A7 E7\n"), auto_capo());
    EXPECT_EQ(blues.capo, 0) << blues.why;
    EXPECT_EQ(shape(chord_named(blues, "A7").fingering), "x02020");
    EXPECT_EQ(shape(chord_named(blues, "E7").fingering), "020100");
    // In E flat the barres cost far more than the open shapes under a capo.
    const Song_plan flat = plan_song(
        read_song("{key: Eb}\n[Eb]a [Ab]b [Bb7]c [Cm]d [Eb]e [Ab]f [Bb7]g\n"), auto_capo());
    EXPECT_GT(flat.capo, 0) << flat.why;
}

TEST(SongSheet, PlaysWhatAGuitaristWouldPlay) {
    // House of the Rising Sun: the open E, not the thinner xx2100 that shares a finger with Am.
    const Song_plan house = plan_song(
        read_song("{key: Am}\n[Am]There [C]is a [D]house in [F]New Or[Am]leans they [C]call "
                  "the [E]Rising [E]Sun\n[Am]And it's [C]been the [D]ruin of [F]many a poor "
                  "[Am]boy and [E]God I [Am]know I'm [E]one\n"),
        {});
    EXPECT_EQ(shape(chord_named(house, "E").fingering), "022100");
    EXPECT_EQ(shape(chord_named(house, "Am").fingering), "x02210");
    // D9 in a blues: not x5x552, a string damped inside and the little finger three frets
    // above the index.
    const Song_plan blues = plan_song(read_song("A7 D9 A7 A7 D9 D9 A7 A7 E7 D9 A7 E7\n"), {});
    EXPECT_NE(shape(chord_named(blues, "D9").fingering), "x5x552");
    const auto [low, high] = stopped_range(chord_named(blues, "D9").fingering);
    EXPECT_LE(high - low, 2);
}

TEST(SongSheet, JazzProgressionsAreSetAsShells) {
    // A ii-V-I in B flat: root, third and seventh, the other strings damped.
    const Song_plan plan = plan_song(read_song("Cm7 F7 Bbmaj7 Bbmaj7 Cm7 F7 Bbmaj7\n"), {});
    for (const Planned_chord& chord : plan.chords) {
        EXPECT_EQ(chord.fingering.Notes().size(), 3u)
            << chord.name << " " << shape(chord.fingering);
    }
    // Dominants alone, extended or not, are a blues, not jazz: no shells.
    const Song_plan blues = plan_song(read_song("A7 D7 A7 E7 D9 A7\n"), {});
    for (const Planned_chord& chord : blues.chords) {
        EXPECT_GE(chord.fingering.Notes().size(), 4u) << chord.name;
    }
}

// Real progressions of every kind; those in the open position keep their open chords.
TEST(SongSheet, OpenPositionSongsKeepTheirOpenChords) {
    struct Case {
        const char* name;
        const char* song;
        std::vector<std::pair<std::string, std::string>> open;  // chord, shape
    };
    const Case cases[] = {
        {"folk: Am F C G",
         "Am F C G Am F C G",
         {{"Am", "x02210"}, {"C", "x32010"}, {"G", "320003"}}},
        {"folk: G C D", "G C G D G C D G", {{"G", "320003"}, {"C", "x32010"}, {"D", "xx0232"}}},
        {"folk: House of the Rising Sun",
         "Am C D F Am C E E Am C D F Am E Am E",
         {{"Am", "x02210"}, {"C", "x32010"}, {"D", "xx0232"}, {"E", "022100"}}},
        {"blues in E",
         "E7 E7 E7 E7 A7 A7 E7 E7 B7 A7 E7 B7",
         {{"E7", "020100"}, {"A7", "x02020"}, {"B7", "x21202"}}},
        {"pop: I V vi IV in G",
         "G D Em C G D Em C",
         {{"G", "320003"}, {"D", "xx0232"}, {"Em", "022000"}, {"C", "x32010"}}},
        {"pop: C G Am F", "C G Am F C G Am F", {{"C", "x32010"}, {"Am", "x02210"}}},
        {"worship: G Em C D",
         "G Em C D G Em C D",
         {{"G", "320003"}, {"Em", "022000"}, {"D", "xx0232"}}},
        {"worship: D A Bm G", "D A Bm G D A Bm G", {{"D", "xx0232"}, {"A", "x02220"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Song_plan plan = plan_song(read_song(c.song), {});
        EXPECT_EQ(plan.capo, 0);
        for (const auto& [name, expected] : c.open) {
            EXPECT_EQ(shape(chord_named(plan, name).fingering), expected) << name;
        }
    }
}

TEST(SongSheet, WhatIsNoChordStaysAsWrittenAndTheRestIsPlanned) {
    const std::string text =
        "{title: Marks}\n"
        "[C]la [N.C.]la [NC]la [x]la [%]la [/]la [|]la [-]la [x2]la [*Coda] [/B]la [Am]la\n"
        "[Xq7]bad [G]la [C";
    const Song song = read_song(text);
    EXPECT_EQ(written_of(song), (std::vector<std::string>{"C", "/B", "Am", "Xq7", "G"}));
    EXPECT_TRUE(song.chords[1].bass_change);
    ASSERT_EQ(song.problems.size(), 1u);
    EXPECT_FALSE(song.problems[0].fatal);  // the unclosed "[" is a warning

    const Song_plan plan = plan_song(song, {});
    // The bass change plays the chord before over its bass; the unknown chord is reported.
    EXPECT_EQ(plan.chords[static_cast<std::size_t>(plan.played[1])].name, "C/B");
    EXPECT_EQ(plan.played[3], -1);
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_EQ(plan.problems[0].where, (Text_position{3, 2}));
    // Written back byte for byte but for the defines, none for the unknown chord.
    const std::string out = write_chordpro(song, plan, Chordpro_form::current);
    EXPECT_EQ(without_defines(out), text + "\n");
    EXPECT_EQ(out.find("{define: Xq7"), std::string::npos);
}

TEST(SongSheet, ReadsPastAByteOrderMark) {
    const std::string text = "\xEF\xBB\xBF{title: Windows}\n[Am]a [C]b\n";
    const Song song = read_song(text);
    EXPECT_EQ(song.directive("title"), "Windows");
    EXPECT_EQ(song.chords[0].where, (Text_position{2, 2}));
    const std::string out = write_chordpro(song, plan_song(song, {}), Chordpro_form::current);
    EXPECT_EQ(out.rfind("\xEF\xBB\xBF{title: Windows}\n{define: Am ", 0), 0u) << out;
    EXPECT_EQ(without_defines(out), text);
    // A chord list too: the defines go after the mark.
    const Song list = read_song(
        "\xEF\xBB\xBF"
        "Am C\n");
    EXPECT_EQ(list.format, Song_format::chord_list);
    const std::string written = write_chordpro(list, plan_song(list, {}), Chordpro_form::current);
    EXPECT_EQ(written.rfind("\xEF\xBB\xBF{define: Am ", 0), 0u) << written;
    EXPECT_EQ(written.substr(written.rfind('\n', written.size() - 2) + 1), "[Am] [C]\n");
}

TEST(SongSheet, UnreadableTextIsFatalAndTheRestAWarning) {
    EXPECT_TRUE(has_fatal(read_song("[C]x\n{title: open\n").problems));
    EXPECT_TRUE(has_fatal(read_song("[C]caf\xC3\n").problems));
    EXPECT_FALSE(has_fatal(read_song("{transpose: G}\n[C]x [Xq\n{define: C frets q}\n").problems));
}

TEST(SongSheet, TranspositionMovesTheKeyAndTheCapoItChanges) {
    const Song song = read_song("{title: T}\n{key: Am}\n[Am]a [C]b [E]c\n");
    Plan_options options;
    options.transpose = 3;
    const std::string out = write_chordpro(song, plan_song(song, options), Chordpro_form::current);
    EXPECT_EQ(without_defines(out), "{title: T}\n{key: Cm}\n[Cm]a [Eb]b [G]c\n");
    // A capo alone leaves the key heard as it is and says the capo.
    options = {};
    options.capo = 2;
    const Song capoed = read_song("{key: A}\n{capo: 0}\n[A]a [D]b\n");
    EXPECT_EQ(
        without_defines(write_chordpro(capoed, plan_song(capoed, options), Chordpro_form::current)),
        "{key: A}\n{capo: 2}\n[G]a [C]b\n");
}

TEST(SongSheet, ReadsFixedDoAsNotes) {
    const Song song = read_song("{key: Do}\n[Do]a [Sol7]b [Lam]c [Fadd9]d [Sib/Re]e\n");
    const Song_plan plan = plan_song(song, {});
    EXPECT_TRUE(plan.problems.empty());
    EXPECT_EQ(chord_named(plan, "Do").sounding, "Do");
    EXPECT_EQ(shape(chord_named(plan, "Do").fingering), "x32010");  // C, not D diminished
    EXPECT_EQ(shape(chord_named(plan, "Sol7").fingering), "320001");
    EXPECT_EQ(shape(chord_named(plan, "Lam").fingering), "x02210");
    EXPECT_EQ(in_letters("Fadd9"), "Fadd9");  // a letter chord, moved as one
    // Transposed, the song stays in fixed do.
    Plan_options options;
    options.transpose = 2;
    EXPECT_EQ(
        without_defines(write_chordpro(song, plan_song(song, options), Chordpro_form::current)),
        "{key: Re}\n[Re]a [La7]b [Sim]c [Gadd9]d [Do/Mi]e\n");
}

TEST(SongSheet, GridsArePlannedAndWrittenBackInPlace) {
    const std::string text =
        "{title: G}\n"
        "{start_of_grid}\n"
        "Intro || Am . . . | F . C . | G . x2 . :|| repeat twice\n"
        "| % | /D . . . |\n"
        "{end_of_grid}\n";
    const Song song = read_song(text);
    // The label before the first bar line and the comment after the last are no chords.
    EXPECT_EQ(written_of(song), (std::vector<std::string>{"Am", "F", "C", "G", "/D"}));
    EXPECT_TRUE(song.problems.empty());
    const Song_plan plan = plan_song(song, {});
    EXPECT_EQ(plan.chords.size(), 5u);
    EXPECT_EQ(without_defines(write_chordpro(song, plan, Chordpro_form::current)), text);
    Plan_options options;
    options.transpose = 2;
    EXPECT_EQ(
        without_defines(write_chordpro(song, plan_song(song, options), Chordpro_form::current)),
        "{title: G}\n{start_of_grid}\nIntro || Bm . . . | G . D . | A . x2 . :|| repeat "
        "twice\n| % | /E . . . |\n{end_of_grid}\n");
}

TEST(SongSheet, LongSongsArePlannedOverTheirDistinctChords) {
    // Eight chords in a random order, every pair following another: too entangled for the
    // exact minimum, planned by the local search in time linear in the song.
    const char* const chords[] = {"C", "G", "Am", "F", "Dm", "Em", "E7", "D"};
    std::string text;
    unsigned state = 7;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1103515245u + 12345u;
        text += chords[(state >> 16) % 8];
        text += i % 8 == 7 ? "\n" : " ";
    }
    const Song_plan plan = plan_song(read_song(text), {});
    EXPECT_EQ(plan.chords.size(), 8u);
    EXPECT_TRUE(plan.problems.empty());
    EXPECT_EQ(shape(chord_named(plan, "C").fingering), "x32010");
}

}  // namespace
}  // namespace Velmora::songbook
