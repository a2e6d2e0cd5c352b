// Naming fingerings: the names musicians give common shapes, best first; the records; every
// name's text read back by Search; and every fingering a search finds named as the chord
// that was searched.
#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "facade_support.h"

namespace {

using namespace facade_test;

using NamingTest = FacadeTest;

const char* const chart_names[12] = {"C",  "C♯", "D",  "E♭", "E",  "F",
                                     "F♯", "G",  "A♭", "A",  "B♭", "B"};

// The pitch class a name's root or bass writes: a root may be spelled as the notes sound
// (D♯m♯5/B), a bass from its root (E/G♯).
int class_of(const std::u16string& note) {
    const int pitch = ChordFinder::GetPitch(note + u"4");
    return pitch < 0 ? -1 : pitch % 12;
}

std::vector<std::string> texts(const std::vector<ChordName>& names) {
    std::vector<std::string> out;
    for (const ChordName& name : names) out.push_back(to_utf8(name.Text()));
    return out;
}

GuitarChord typed(const std::u16string& notation) {
    std::optional<std::u16string> error;
    std::optional<GuitarChord> chord = ChordFinder::ConstructChord(notation, error);
    if (!chord) throw std::runtime_error(to_utf8(notation + u": " + error.value_or(u"")));
    return *chord;
}

std::vector<int> pitches_of(const GuitarChord& chord) {
    std::vector<int> pitches;
    for (const GuitarChordNote& note : chord.Notes()) pitches.push_back(note.Pitch());
    return pitches;
}

TEST_F(NamingTest, NamesFingeringsAsMusiciansDo) {
    struct Case {
        const char* fingering;
        std::vector<std::string> leading;  // the first names, in order
        bool all = false;                  // and no others
    };
    const Case cases[] = {
        // Triads and power chords, the most common family; the minor augmented and minor
        // flat sixth readings of a major triad come last.
        {"x32010", {"C", "Em♭6/C", "Em♯5/C"}, true},
        {"320003", {"G"}},
        {"xx0232", {"D"}},
        {"022100", {"E"}},
        {"x02220", {"A"}},
        {"x02210", {"Am", "C6/A"}, true},
        {"022000", {"Em", "G6/E"}, true},
        {"xx0231", {"Dm", "F6/D"}, true},
        {"133211", {"F"}},
        {"x13331", {"B♭"}},
        {"x24432", {"Bm", "D6/B"}, true},
        {"133111", {"Fm", "A♭6/F"}, true},
        {"x35543", {"Cm", "E♭6/C"}, true},
        {"x3454x", {"Cdim", "E♭m6/C"}, true},
        {"022xxx", {"E5"}, true},
        {"x355xx", {"C5"}, true},
        // Sevenths.
        {"320001", {"G7"}, true},
        {"020100", {"E7"}, true},
        {"x02020", {"A7", "C♯dim/A"}},
        {"xx0212", {"D7", "F♯dim/D"}},
        {"x21202", {"B7"}, true},
        {"131211", {"F7"}, true},
        {"x13131", {"B♭7", "Ddim/B♭"}},
        {"x32000", {"Cmaj7", "Em/C"}},
        {"xx3210", {"Fmaj7", "Am/F"}},
        {"022030", {"Em7", "G6/E"}, true},
        {"xx0211", {"Dm7", "F/D", "F6/D"}},
        {"x02010", {"Am7", "C/A", "C6/A"}},
        {"x35343", {"Cm7", "E♭/C", "E♭6/C"}},
        {"x2323x", {"Bm7♭5", "Dm/B", "Dm6/B"}},
        {"x3544x", {"CmMaj7"}},
        // A type is preferred to its twin short of degrees its name implies: the fifth, and
        // the ninth of an eleventh or thirteenth chord. Shells among them.
        {"x32310", {"C7", "C7no5"}, true},
        {"x5453x", {"D7", "D7no5"}, true},
        {"8x89xx", {"C7", "C7no5"}, true},
        {"3x34xx", {"G7", "G7no5"}, true},
        {"8x88xx", {"Cm7"}},
        {"x3x34x", {"Cm7"}},
        {"3x44xx", {"Gmaj7", "B5/G"}, true},
        {"x3233x", {"C9", "C9no5"}},
        {"x5455x", {"D9", "D9no5"}},
        {"3x3453", {"G13", "G7add6"}, true},
        {"x00010", {"Am11", "Am7add11"}},
        {"x31331", {"Cm11"}},
        {"57557x", {"Am13"}},
        {"x3232x", {"C7♭9", "Calt7"}},
        {"xx4353", {"F♯7♭9", "F♯alt7"}},
        {"x32332", {"C9♯11", "C9♭5"}},
        // Sixths and added notes.
        {"x32210", {"C6", "Am/C"}, true},
        {"8x798x", {"C6", "Am7/C"}},
        {"x02212", {"Am6", "F♯m7♭5/A"}},
        {"xx0201", {"Dm6", "Bm7♭5/D"}},
        {"x32030", {"Cadd9", "Em7/C"}},
        {"x02420", {"Aadd9", "C♯m7/A"}},
        {"x3223x", {"C6add9"}},
        // Suspended.
        {"x33011", {"Csus4", "Fsus2/C"}},
        {"xx0233", {"Dsus4", "Gsus2/D"}},
        {"xx0230", {"Dsus2", "Asus4/D"}},
        {"x02230", {"Asus4", "Dsus2/A"}},
        {"x02200", {"Asus2", "Esus4/A"}},
        {"x30013", {"Csus2", "Gsus4/C"}},
        {"x02030", {"A7sus4", "Em7/A"}},
        {"020200", {"E7sus4"}},
        {"x5x553", {"D9sus4", "D11", "C/D", "Cadd9/D"}},
        // Ninths, and the altered chords.
        {"020102", {"E9", "G♯m7♭5/E"}},
        {"x31333", {"Cm9", "E♭maj7/C"}},
        {"x32430", {"Cmaj9"}},
        {"x3234x", {"C7♯9"}, true},
        // Inversions: a triad or seventh chord over its own third, fifth or seventh before a
        // sixth chord with the same notes.
        {"032010", {"C/E", "Em♭6", "Em♯5"}, true},
        {"2x0232", {"D/F♯", "F♯m♭6", "F♯m♯5"}, true},
        {"x20033", {"G/B", "G5/B", "Bm♭6", "Bm♯5"}, true},
        {"x0x211", {"F/A", "Am♭6", "Am♯5"}},
        {"002210", {"Am/E", "C6/E"}, true},
        {"x0423x", {"D/A"}},
        {"x3x211", {"F/C"}},
        {"335343", {"Cm7/G", "E♭6/G"}, true},
        {"xx7768", {"Dm7/A", "F6/A"}},
        {"3x2210", {"Am7/G", "Am/G", "C6/G"}, true},
        {"xx5555", {"Am7/G", "Am/G", "C6/G"}, true},
        {"x30212", {"D7/C"}, true},
        {"1x0001", {"G7/F"}, true},
        // A triad over a foreign bass before an added-note chord over that bass.
        {"xx3010", {"C/F", "Cadd4/F"}},
        {"x57655", {"A/D", "Aadd4/D"}},
        {"2x2232", {"Dadd9/F♯"}},
        // Symmetric chords: the bass decides, then the roots upwards from it, each spelled
        // as the first name spells its notes.
        {"xx1212", {"E♭dim7", "Adim7/E♭", "Cdim7/E♭", "G♭dim7/E♭"}},
        {"xx2323", {"Edim7", "Gdim7/E", "B♭dim7/E", "D♭dim7/E"}},
        {"x32110", {"Caug", "Eaug/C", "G♯aug/C"}, true},
        // Roots and basses spelled as the notes sound: a minor chord's root as a minor
        // key's, the bass from the root, and the other readings after the first's spelling.
        {"466444", {"G♯m", "B6/G♯"}, true},
        {"4x2100", {"E/G♯", "G♯m♭6", "G♯m♯5"}, true},
        {"x24442", {"B", "D♯m♭6/B", "D♯m♯5/B"}, true},
        {"x68886", {"E♭", "Gm♭6/E♭", "Gm♯5/E♭"}, true},
        // A tritone alone is no chord of the catalogue.
        {"xxxx01", {}, true},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> names =
            texts(ChordFinder::NameChord(typed(from_utf8(c.fingering))));
        if (c.all) {
            EXPECT_EQ(names, c.leading) << c.fingering;
        } else {
            ASSERT_GE(names.size(), c.leading.size()) << c.fingering;
            EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + c.leading.size()),
                      c.leading)
                << c.fingering;
        }
    }
}

TEST_F(NamingTest, RecordsCarryRootBassTypeAndMissingDegrees) {
    ChordFinder finder;
    const auto type = [&](const std::u16string& name) {
        for (const ChordTypeInfo& info : finder.ChordTypes()) {
            if (info.Name() == name) return info;
        }
        throw std::runtime_error("no chord type " + to_utf8(name));
    };
    // C A E G: C sixth, and A minor seventh over C.
    const std::vector<ChordName> sixth = ChordFinder::NameNotes({48, 57, 64, 67});
    ASSERT_GE(sixth.size(), 2u);
    EXPECT_EQ(sixth[0].Text(), u"C6");
    EXPECT_EQ(sixth[0].Root(), u"C");
    EXPECT_EQ(sixth[0].Bass(), std::nullopt);
    EXPECT_EQ(sixth[0].ChordType(), type(u"sixth"));
    EXPECT_TRUE(sixth[0].MissingDegrees().empty());
    EXPECT_EQ(sixth[1].Text(), u"Am7/C");
    EXPECT_EQ(sixth[1].Root(), u"A");
    EXPECT_EQ(sixth[1].Bass(), u"C");
    EXPECT_EQ(sixth[1].ChordType(), type(u"minor seventh"));
    EXPECT_EQ(sixth[1].ChordType().Formula(), u"1, ♭3, (5), ♭7");
    EXPECT_TRUE(sixth[1].MissingDegrees().empty());

    // The optional degrees that do not sound, as the formula labels them.
    const std::vector<ChordName> shell = ChordFinder::NameChord(typed(u"8x89xx"));
    ASSERT_EQ(shell.size(), 2u);
    EXPECT_EQ(shell[0].MissingDegrees(), std::vector<std::u16string>{u"5"});
    EXPECT_TRUE(shell[1].MissingDegrees().empty());
    const std::vector<ChordName> eleventh = ChordFinder::NameChord(typed(u"x00010"));
    ASSERT_GE(eleventh.size(), 2u);
    EXPECT_EQ(eleventh[0].MissingDegrees(), std::vector<std::u16string>{u"9"});
    // A♭ is spelled with the flat, as charts do; so is the bass.
    const std::vector<ChordName> flat = ChordFinder::NameNotes({44, 48, 51});
    ASSERT_FALSE(flat.empty());
    EXPECT_EQ(flat[0].Text(), u"A♭");
    EXPECT_EQ(ChordFinder::NameNotes({46, 50, 53, 56})[0].Text(), u"B♭7");

    // The bass is spelled from the root; a later name's root and bass as the first name
    // spells the notes, and its notes from that root.
    const std::vector<ChordName> inverted = ChordFinder::NameChord(typed(u"4x2100"));
    ASSERT_FALSE(inverted.empty());
    EXPECT_EQ(inverted[0].Bass(), u"G♯");
    const std::vector<ChordName> major = ChordFinder::NameChord(typed(u"x24442"));
    ASSERT_EQ(major.size(), 3u);
    EXPECT_EQ(major[2].Root(), u"D♯");
    EXPECT_EQ(major[2].Bass(), u"B");
    EXPECT_EQ(major[2].SpelledNotes(),
              (std::vector<std::u16string>{u"B", u"F♯", u"B", u"D♯", u"F♯"}));
    // A foreign bass keeps the first name's spelling too (C, not the B♯ of E's ♯5).
    for (const ChordName& name : ChordFinder::NameChord(typed(u"x32030"))) {
        if (name.Bass()) {
            EXPECT_EQ(*name.Bass(), u"C") << to_utf8(name.Text());
        }
    }
}

TEST_F(NamingTest, TheLowestPitchIsTheBassWhateverTheOrder) {
    const GuitarChord chord = typed(u"x02010");
    const std::vector<ChordName> names = ChordFinder::NameChord(chord);
    EXPECT_EQ(ChordFinder::NameNotes(pitches_of(chord)), names);
    EXPECT_EQ(texts(ChordFinder::NameNotes({64, 55, 45, 60, 52, 45})), texts(names));
    // The same notes over another bass name another chord.
    EXPECT_EQ(texts(ChordFinder::NameNotes({48, 57, 64, 67}))[0], "C6");
    // Octaves apart, or far out of the guitar's range, pitch classes are what count.
    EXPECT_EQ(ChordFinder::NameNotes({-12 * 1000 + 9, 12 * 1000, 12 * 1000 + 4, 12 * 1000 + 7}),
              ChordFinder::NameNotes({45, 48, 52, 55}));
}

TEST_F(NamingTest, EachNameSpellsTheNotesInTheOrderGiven) {
    const auto spelled = [](const ChordName& name) {
        std::vector<std::string> notes;
        for (const std::u16string& note : name.SpelledNotes()) notes.push_back(to_utf8(note));
        return notes;
    };
    using Notes = std::vector<std::string>;
    EXPECT_EQ(spelled(ChordFinder::NameChord(typed(u"022100"))[0]),
              (Notes{"E", "B", "E", "G♯", "B", "E"}));
    EXPECT_EQ(spelled(ChordFinder::NameChord(typed(u"x32310"))[1]),
              (Notes{"C", "E", "B♭", "C", "E"}));
    // C/D: the bass outside the chord keeps the name the root's spelling gives it.
    const std::vector<ChordName> names = ChordFinder::NameNotes({50, 48, 52, 55});
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(spelled(names[0]).front(), "D");
    // Fourths of a suspended chord are spelled by their written degree.
    EXPECT_EQ(spelled(ChordFinder::NameChord(typed(u"x68896"))[0]),
              (Notes{"E♭", "B♭", "E♭", "A♭", "B♭"}));
}

TEST_F(NamingTest, NothingToNameGivesNoNames) {
    EXPECT_TRUE(ChordFinder::NameNotes({}).empty());
    EXPECT_TRUE(ChordFinder::NameNotes({60}).empty());
    EXPECT_TRUE(ChordFinder::NameNotes({60, 61, 62, 63, 64, 65, 66}).empty());
    EXPECT_TRUE(ChordFinder::NameNotes({INT_MIN, INT_MAX}).empty());
    EXPECT_TRUE(ChordFinder::NameChord(typed(u"xxxxxx")).empty());
}

// For every catalogue type on every root, over every bass of the chord and one outside it:
// the name is given, and its text, read by Search, selects that root and chord type, with a
// bass exactly when the name has one. Searched on a three-string guitar, which gives no
// fingerings, so that reading the texts costs no enumeration.
TEST_F(NamingTest, EveryTextReadsBackAsItsRootAndChordType) {
    ChordFinder finder;
    finder.SetGuitar({40, 45, 50}, 12, 0, 4);
    const std::vector<ChordTypeInfo> types = finder.ChordTypes();
    struct Reading {
        std::vector<int> degrees;
        std::vector<int> classes;
        int rules = 0;
    };
    std::map<std::u16string, Reading> reference;  // by root name and symbol
    // A fresh finder each time, so that the rules show what this text alone installs.
    const auto read = [&](const std::u16string& chord_text) {
        ChordFinder reader;
        search(reader, chord_text);
        return Reading{reader.ChordNoteDegrees(), note_classes(reader), reader.Rules().Count()};
    };
    std::set<std::u16string> checked;
    int names_checked = 0;
    for (std::size_t t = 0; t < types.size(); ++t) {
        for (int root = 0; root < 12; ++root) {
            const std::u16string root_name = from_utf8(chart_names[root]);
            const Reading& plain =
                reference
                    .try_emplace(root_name + types[t].Symbol(), read(root_name + types[t].Symbol()))
                    .first->second;
            std::set<int> chord(plain.classes.begin() + 1, plain.classes.end());
            std::vector<int> basses(chord.begin(), chord.end());
            for (int c = 0; c < 12; ++c) {
                if (!chord.count(c)) {
                    basses.push_back(c);
                    break;
                }
            }
            for (int bass : basses) {
                std::vector<int> pitches{36 + bass};
                for (int c : chord) pitches.push_back(48 + c);
                const std::vector<ChordName> names = ChordFinder::NameNotes(pitches);
                const auto found = std::find_if(names.begin(), names.end(), [&](const auto& n) {
                    return class_of(n.Root()) == root && n.ChordType() == types[t];
                });
                ASSERT_NE(found, names.end())
                    << to_utf8(root_name + types[t].Symbol()) << " over " << chart_names[bass];
                EXPECT_EQ(found->Bass().has_value(), bass != root);
                if (found->Bass()) {
                    EXPECT_EQ(class_of(*found->Bass()), bass) << to_utf8(found->Text());
                }
                for (const ChordName& name : names) {
                    if (!checked.insert(name.Text()).second) continue;
                    ++names_checked;
                    const std::u16string key =
                        from_utf8(chart_names[class_of(name.Root())]) + name.ChordType().Symbol();
                    auto known = reference.find(key);
                    if (known == reference.end()) known = reference.emplace(key, read(key)).first;
                    const Reading expected = known->second;
                    const Reading got = read(name.Text());
                    EXPECT_EQ(got.degrees, expected.degrees) << to_utf8(name.Text());
                    EXPECT_EQ(got.classes, expected.classes) << to_utf8(name.Text());
                    // Without a bass the first search installs root position too.
                    EXPECT_EQ(got.rules, name.Bass() ? 1 : 2) << to_utf8(name.Text());
                }
            }
        }
    }
    EXPECT_GT(names_checked, 12 * static_cast<int>(types.size()));
}

// Every fingering of every catalogue chord type on every root, on the standard guitar with
// no rules, is named as the chord that was searched, over its lowest note. One test per
// root, so that they run side by side.
class NamingRoundTrip : public NamingTest, public ::testing::WithParamInterface<int> {};

TEST_P(NamingRoundTrip, EveryFingeringFoundIsNamedAsTheChordSearched) {
    const int root = GetParam();
    const std::u16string root_name = from_utf8(chart_names[root]);
    ChordFinder finder;
    const ChordFinder::RuleList no_rules;
    int fingerings = 0;
    for (const ChordTypeInfo& type : finder.ChordTypes()) {
        finder.DoSavedSearch(root_name + type.Symbol(), &no_rules);
        for (const GuitarChord& chord : finder.SearchResults()) {
            ++fingerings;
            const std::vector<ChordName> names = ChordFinder::NameChord(chord);
            const auto found = std::find_if(names.begin(), names.end(), [&](const auto& n) {
                return class_of(n.Root()) == root && n.ChordType() == type;
            });
            ASSERT_NE(found, names.end())
                << to_utf8(root_name + type.Symbol()) << " " << to_utf8(chord.TextNotation());
            const int bass = ((bass_pitch(chord) % 12) + 12) % 12;
            EXPECT_EQ(found->Bass().has_value(), bass != root) << to_utf8(chord.TextNotation());
        }
    }
    EXPECT_GT(fingerings, 1000);
}

std::string root_test_name(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[12] = {"C",      "Csharp", "D",     "Eflat", "E",     "F",
                                          "Fsharp", "G",      "Aflat", "A",     "Bflat", "B"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(EveryRoot, NamingRoundTrip, ::testing::Range(0, 12), root_test_name);

}  // namespace
