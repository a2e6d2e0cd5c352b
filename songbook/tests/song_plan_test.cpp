#include "song_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "TavriloShared.h"

namespace Velmora::songbook {
namespace {

std::string frets_of(const GuitarChord& chord) {
    std::string out;
    for (char16_t ch : chord.TextNotation()) {
        if (ch != u'R' && ch != u'B') out += static_cast<char>(ch);
    }
    return out;
}

// Lowest and highest stopped fret of a fingering, from the nut; 0, 0 for open strings.
std::pair<int, int> fret_range(const GuitarChord& chord) {
    int low = 0;
    int high = 0;
    for (const GuitarChordNote& note : chord.Notes()) {
        if (note.Fret() <= chord.CapoFret()) continue;
        low = low == 0 ? note.Fret() : std::min(low, note.Fret());
        high = std::max(high, note.Fret());
    }
    return {low, high};
}

const Planned_chord& chord_named(const Song_plan& plan, const std::string& name) {
    for (const Planned_chord& chord : plan.chords) {
        if (chord.name == name) return chord;
    }
    throw std::runtime_error("no planned chord " + name);
}

std::string without_lines_starting(const std::string& text, const std::string& start) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(start, 0) != 0) out += line + "\n";
    }
    return out;
}

Song_plan plan_of(const std::string& text, Plan_options options = {}) {
    return plan_song(read_song(text), options);
}

// The progressions a player knows, with the choice expected and why.
TEST(SongPlan, FingersWellKnownProgressionsAsPlayersDo) {
    // Am F C G: all in the first position, the open shapes; F with or without the full
    // barre, both first-position Fs.
    {
        const Song_plan plan = plan_of("Am F C G Am F C G");
        ASSERT_EQ(plan.chords.size(), 4u);
        EXPECT_EQ(frets_of(chord_named(plan, "Am").fingering), "[X 0 2 2 1 0]");
        EXPECT_EQ(frets_of(chord_named(plan, "C").fingering), "[X 3 2 0 1 0]");
        EXPECT_EQ(frets_of(chord_named(plan, "G").fingering), "[3 2 0 0 0 3]");
        const std::string f = frets_of(chord_named(plan, "F").fingering);
        EXPECT_TRUE(f == "[1 3 3 2 1 1]" || f == "[X X 3 2 1 1]") << f;
        for (const Planned_chord& chord : plan.chords) {
            EXPECT_LE(fret_range(chord.fingering).second, 3) << chord.name;
        }
        EXPECT_EQ(plan.capo, 0);
        EXPECT_TRUE(plan.exact);
    }
    // A blues in A: A7, D7 and E7 in one region of the neck, here the open position.
    {
        const Song_plan plan = plan_of("A7 A7 A7 A7 D7 D7 A7 A7 E7 D7 A7 E7");
        ASSERT_EQ(plan.chords.size(), 3u);
        int highest = 0;
        for (const Planned_chord& chord : plan.chords) {
            highest = std::max(highest, fret_range(chord.fingering).second);
        }
        EXPECT_LE(highest, 3);
        EXPECT_EQ(frets_of(chord_named(plan, "A7").fingering), "[X 0 2 0 2 0]");
        EXPECT_EQ(frets_of(chord_named(plan, "D7").fingering), "[X X 0 2 1 2]");
    }
    // A ii-V-I in B flat: shapes near one another, no position more than three frets from
    // another, so the hand hardly shifts.
    {
        const Song_plan plan = plan_of("Cm7 F7 Bbmaj7 Bbmaj7 Cm7 F7 Bbmaj7");
        ASSERT_EQ(plan.chords.size(), 3u);
        int low = 99;
        int high = 0;
        for (const Planned_chord& chord : plan.chords) {
            low = std::min(low, fret_range(chord.fingering).first);
            high = std::max(high, fret_range(chord.fingering).first);
        }
        EXPECT_LE(high - low, 3);
        EXPECT_LT(plan.movement, plan.difficulty);
    }
    // A song in E flat: the automatic capo takes a capo, and the shapes it implies are
    // open-position chords without flats.
    {
        Plan_options options;
        options.auto_capo = true;
        const Song_plan plan =
            plan_of("{key: Eb}\n[Eb]a [Ab]b [Bb7]c [Cm]d [Eb]e [Ab]f [Bb7]g [Eb]h\n", options);
        EXPECT_GT(plan.capo, 0);
        ASSERT_EQ(plan.trials.size(), 8u);
        const double without = plan.trials[0].cost;
        EXPECT_LT(plan.total, without);
        for (const Planned_chord& chord : plan.chords) {
            EXPECT_EQ(chord.name.find('b'), std::string::npos) << chord.name;
            EXPECT_EQ(chord.fingering.CapoFret(), plan.capo);
        }
        EXPECT_EQ(plan.why.rfind("capo " + std::to_string(plan.capo) + ": ", 0), 0u) << plan.why;
        EXPECT_NE(plan.why.find(" shapes (cost "), std::string::npos) << plan.why;
        EXPECT_EQ(chord_named(plan, plan.chords.front().name).sounding, "Eb");
    }
}

TEST(SongPlan, CapoAndTranspositionSpellTheChordsPlayed) {
    Plan_options options;
    options.capo = 3;
    Song_plan plan = plan_of("{key: Eb}\n[Eb]a [Cm]b [Ab/C]c\n", options);
    std::vector<std::string> names;
    for (const Planned_chord& chord : plan.chords) names.push_back(chord.name);
    EXPECT_EQ(names, (std::vector<std::string>{"C", "Am", "F/A"}));
    EXPECT_EQ(plan.key.tonic_name, "C");

    options = {};
    options.transpose = 1;  // E flat to E: sharps
    plan = plan_of("{key: Eb}\n[Eb]a [Cm]b [Ab/C]c\n", options);
    names.clear();
    for (const Planned_chord& chord : plan.chords) names.push_back(chord.name);
    EXPECT_EQ(names, (std::vector<std::string>{"E", "C#m", "A/C#"}));

    options.transpose = -2;  // A major down to G... of C# minor down to B minor
    plan = plan_of("[C#m]a [A]b [E]c\n", options);
    EXPECT_EQ(plan.chords[0].name, "Bm");
    EXPECT_EQ(plan.chords[2].name, "D");
}

TEST(SongPlan, HonoursTheSongsOwnDefine) {
    const Song_plan plan = plan_of(
        "{define: G base-fret 1 frets 3 2 0 0 3 3}\n"
        "{define: D base-fret 5 frets x 1 3 3 3 1}\n"
        "[G]a [D]b [C]c\n");
    EXPECT_EQ(frets_of(chord_named(plan, "G").fingering), "[3 2 0 0 3 3]");
    EXPECT_TRUE(chord_named(plan, "G").defined);
    EXPECT_EQ(frets_of(chord_named(plan, "D").fingering), "[X 5 7 7 7 5]");
    EXPECT_FALSE(chord_named(plan, "C").defined);
    // Moved by a capo, the song's G is no longer the chord played, and is planned anew.
    Plan_options options;
    options.transpose = 2;
    EXPECT_FALSE(
        plan_of("{define: G base-fret 1 frets 3 2 0 0 3 3}\n[G]a\n", options).chords[0].defined);
}

TEST(SongPlan, ReportsChordsItCannotPlayAndPlansTheOthers) {
    const Song_plan plan = plan_of(
        "[Am]a [Xq7]b [F]c\n"
        "[Cfoo]d [Xq7]e\n"
        "{define: G base-fret 9 frets 1 1 1 1 1 5}\n[G]\n");
    ASSERT_EQ(plan.problems.size(), 4u);
    EXPECT_EQ(plan.problems[0].where, (Text_position{1, 8}));
    // The library's reader names the part that failed.
    EXPECT_EQ(plan.problems[0].reason.rfind("unknown chord 'Xq7': Invalid root note \"X\"", 0), 0u)
        << plan.problems[0].reason;
    EXPECT_EQ(plan.problems[1].where, (Text_position{2, 2}));
    EXPECT_EQ(plan.problems[1].reason.rfind("unknown chord 'Cfoo': Invalid chord type \"foo\"", 0),
              0u)
        << plan.problems[1].reason;
    EXPECT_EQ(plan.problems[2].where, (Text_position{2, 10}));
    EXPECT_EQ(plan.problems[3].where, (Text_position{3, 1}));
    EXPECT_EQ(plan.problems[3].reason.rfind("define of 'G' does not fit the instrument: ", 0), 0u);
    // The unknown chords are left out: Am and F follow each other, G is planned anew.
    EXPECT_EQ(plan.played, (std::vector<int>{0, -1, 1, -1, -1, 2}));
    EXPECT_EQ(plan.chords.size(), 3u);
}

TEST(SongPlan, RefusesACapoTheInstrumentCannotTake) {
    Plan_options options;
    options.capo = 12;
    EXPECT_THROW(plan_of("[C]a", options), Plan_error);
}

TEST(SongPlan, PerOccurrenceCostsNoMoreThanPerChord) {
    const std::string song = "C G Am F C G F C Dm G C";
    Plan_options options;
    const Song_plan per_chord = plan_of(song, options);
    options.scope = Fingering_scope::per_occurrence;
    const Song_plan per_occurrence = plan_of(song, options);
    EXPECT_LE(per_occurrence.total, per_chord.total + 1e-9);
    EXPECT_GE(per_occurrence.chords.size(), per_chord.chords.size());
}

TEST(SongPlan, WritesDefinesAsFormattersReadThem) {
    const auto chord = [](const std::u16string& notation, int capo) {
        ChordFinder finder;
        finder.SetGuitar(ChordFinder::GetStandardTuning(), 12, capo, 4);
        std::optional<std::u16string> error;
        return *ChordFinder::ConstructChord(notation, error);
    };
    EXPECT_EQ(define_directive("Am", chord(u"x02210", 0), Chordpro_form::classic),
              "{define: Am base-fret 1 frets x 0 2 2 1 0}");
    // High on the neck the grid starts at the lowest stopped fret.
    EXPECT_EQ(define_directive("D", chord(u"[X 5 7 7 7 5]", 0), Chordpro_form::classic),
              "{define: D base-fret 5 frets x 1 3 3 3 1}");
    // With a capo, frets count from it: the C shape at capo 3.
    EXPECT_EQ(define_directive("C", chord(u"[X 6 5 3 4 3]", 3), Chordpro_form::classic),
              "{define: C base-fret 1 frets x 3 2 0 1 0}");
    EXPECT_EQ(define_directive("G", chord(u"[3 2 0 0 0 3]", 0), Chordpro_form::current)
                  .rfind("{define: G base-fret 1 frets 3 2 0 0 0 3", 0),
              0u);
}

const std::string song_text =
    "{title: Flow}\r\n"
    "{define: G base-fret 1 frets 3 2 0 0 3 3}\r\n"
    "\r\n"
    "[Am]Hello [F]world, [C]hello [G]sun\r\n"
    "{c: again}\r\n"
    "[Am]Hel[F]lo";

TEST(SongPlan, WritingBackAddsOnlyDefines) {
    const Song song = read_song(song_text);
    const Song_plan plan = plan_song(song, {});
    const std::string out = write_chordpro(song, plan, Chordpro_form::classic);
    // The song's own G stays; the others are defined after the opening directives.
    EXPECT_NE(out.find("{title: Flow}\r\n{define: G base-fret 1 frets 3 2 0 0 3 3}\r\n"
                       "{define: Am base-fret 1 frets x 0 2 2 1 0}\r\n"),
              std::string::npos)
        << out;
    const Song again = read_song(out);
    EXPECT_EQ(again.problems.size(), 0u);
    ASSERT_EQ(again.chords.size(), song.chords.size());
    for (std::size_t i = 0; i < song.chords.size(); ++i) {
        EXPECT_EQ(again.chords[i].written, song.chords[i].written);
    }
    // Removing the added lines gives the song back byte for byte.
    std::string stripped = out;
    for (const Planned_chord& chord : plan.chords) {
        if (chord.defined) continue;
        const std::string line =
            define_directive(chord.name, chord.fingering, Chordpro_form::classic) + "\r\n";
        const std::size_t at = stripped.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        stripped.erase(at, line.size());
    }
    EXPECT_EQ(stripped, song_text);
    // Planned again, the written song keeps its fingerings: each is a define now.
    const Song_plan replanned = plan_song(again, {});
    for (const Planned_chord& chord : replanned.chords) {
        EXPECT_TRUE(chord.defined) << chord.name;
        EXPECT_EQ(frets_of(chord.fingering), frets_of(chord_named(plan, chord.name).fingering));
    }
}

TEST(SongPlan, WritingWithACapoRenamesChordsAndSaysTheCapo) {
    const std::string text = "{title: X}\n{transpose: 2}\n[C]a [G/B]b\n";
    const Song song = read_song(text);
    Plan_options options;
    options.capo = 2;
    const Song_plan plan = plan_song(song, options);
    // Up two and capo 2: the shapes are the chords as written; the transpose is applied.
    const std::string current = write_chordpro(song, plan, Chordpro_form::current);
    EXPECT_EQ(without_lines_starting(current, "{define:"), "{title: X}\n{capo: 2}\n[C]a [G/B]b\n");
    const std::string classic = write_chordpro(song, plan, Chordpro_form::classic);
    EXPECT_EQ(without_lines_starting(classic, "{define:"),
              "{title: X}\n{comment: Capo 2}\n[C]a [G/B]b\n");

    options.capo = 0;
    const Song_plan open = plan_song(song, options);
    EXPECT_EQ(
        without_lines_starting(write_chordpro(song, open, Chordpro_form::current), "{define:"),
        "{title: X}\n[D]a [A/C#]b\n");
}

TEST(SongPlan, WritesAChordListAsASong) {
    const Song song = read_song("Am F\nC G\n");
    const std::string out = write_chordpro(song, plan_song(song, {}), Chordpro_form::classic);
    EXPECT_EQ(without_lines_starting(out, "{define:"), "[Am] [F]\n[C] [G]\n");
    EXPECT_EQ(read_song(out).definitions.size(), 4u);
}

}  // namespace
}  // namespace Velmora::songbook
