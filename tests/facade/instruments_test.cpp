// The named instruments: every tuning against a reference written in scientific pitch
// names, the lookup by name, and each preset applied and searched the way a host does it.
#include <map>
#include <set>
#include <string>

#include "facade_support.h"

namespace {

using namespace facade_test;

// Scientific pitch ("E2", "F#3", "Bb1") in the library's numbering, where middle C (C4) is
// 60; worked out here, independently of the library's own names, which put C4 an octave up.
int scientific(const std::string& name) {
    static const std::map<char, int> classes = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                                {'G', 7}, {'A', 9}, {'B', 11}};
    int pitch = classes.at(name[0]);
    std::size_t i = 1;
    if (name[i] == '#') ++pitch, ++i;
    if (name[i] == 'b') --pitch, ++i;
    return pitch + 12 * (std::stoi(name.substr(i)) + 1);
}

std::vector<int> pitches(const std::vector<std::string>& names) {
    std::vector<int> out;
    for (const std::string& name : names) out.push_back(scientific(name));
    return out;
}

using InstrumentTest = FacadeTest;

TEST_F(InstrumentTest, TuningsMatchTheReference) {
    ASSERT_EQ(scientific("E2"), 40);
    ASSERT_EQ(scientific("C4"), 60);
    struct Reference {
        std::u16string name;
        std::vector<std::string> strings;
        int span;
    };
    const Reference references[] = {
        {u"guitar", {"E2", "A2", "D3", "G3", "B3", "E4"}, 4},
        {u"drop-d", {"D2", "A2", "D3", "G3", "B3", "E4"}, 4},
        {u"double-drop-d", {"D2", "A2", "D3", "G3", "B3", "D4"}, 4},
        {u"dadgad", {"D2", "A2", "D3", "G3", "A3", "D4"}, 4},
        {u"open-d", {"D2", "A2", "D3", "F#3", "A3", "D4"}, 4},
        {u"open-e", {"E2", "B2", "E3", "G#3", "B3", "E4"}, 4},
        {u"open-g", {"D2", "G2", "D3", "G3", "B3", "D4"}, 4},
        {u"open-c", {"C2", "G2", "C3", "G3", "C4", "E4"}, 4},
        {u"half-step-down", {"Eb2", "Ab2", "Db3", "Gb3", "Bb3", "Eb4"}, 4},
        {u"full-step-down", {"D2", "G2", "C3", "F3", "A3", "D4"}, 4},
        {u"seven-string", {"B1", "E2", "A2", "D3", "G3", "B3", "E4"}, 4},
        {u"baritone", {"B1", "E2", "A2", "D3", "F#3", "B3"}, 4},
        {u"ukulele", {"G4", "C4", "E4", "A4"}, 5},
        {u"ukulele-low-g", {"G3", "C4", "E4", "A4"}, 5},
        {u"baritone-ukulele", {"D3", "G3", "B3", "E4"}, 5},
        {u"mandolin", {"G3", "D4", "A4", "E5"}, 5},
        {u"tenor-banjo", {"C3", "G3", "D4", "A4"}, 5},
        {u"tenor-guitar", {"C3", "G3", "D4", "A4"}, 5},
    };
    const std::vector<InstrumentInfo> table = ChordFinder::Instruments();
    ASSERT_EQ(table.size(), std::size(references));
    std::set<std::u16string> names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Reference& reference = references[i];
        const std::string name = to_utf8(reference.name);
        EXPECT_EQ(table[i].Name(), reference.name);
        EXPECT_EQ(table[i].Tuning(), pitches(reference.strings)) << name;
        EXPECT_EQ(table[i].NumberOfFrets(), 12) << name;
        EXPECT_EQ(table[i].ChordMaxNumFrets(), reference.span) << name;
        EXPECT_FALSE(table[i].Description().empty()) << name;
        EXPECT_TRUE(names.insert(table[i].Name()).second) << name;
    }
    // The standard guitar is exactly the instrument the library comes up with.
    EXPECT_EQ(table[0].Tuning(), ChordFinder::GetStandardTuning());
}

TEST_F(InstrumentTest, FourStringInstrumentsAllowAnyInversion) {
    for (const InstrumentInfo& info : ChordFinder::Instruments()) {
        const std::string name = to_utf8(info.Name());
        const bool four = info.Tuning().size() == 4;
        EXPECT_EQ(info.DefaultRules().has_value(), four) << name;
        EXPECT_EQ(info.Unisons(), info.Name() == u"ukulele") << name;
        EXPECT_FALSE(info.Notes().empty()) << name;
        // Four strings: the voicings of their charts; guitars: the power chords, the second
        // barre and seconds.
        EXPECT_EQ(info.Rootless(), four) << name;
        EXPECT_EQ(info.CloseVoicings(), four) << name;
        EXPECT_TRUE(info.Seconds()) << name;
        EXPECT_EQ(info.SecondBarre(), !four) << name;
        EXPECT_EQ(info.OpenStringsOutsideSpan(), !four) << name;
        EXPECT_EQ(info.MinSoundingStrings(), four ? 4 : 3) << name;
        if (!info.DefaultRules()) continue;
        // Any inversion, and silent strings only between thumb and forefinger.
        std::vector<std::string> rules;
        for (const auto& rule : *info.DefaultRules()) rules.push_back(describe(*rule));
        EXPECT_EQ(rules, (std::vector<std::string>{"Inversion:0", "SilentStrings:0"})) << name;
    }
    // Each lookup hands out rules of its own, so a host may edit them.
    EXPECT_NE(ChordFinder::Instrument(u"ukulele")->DefaultRules()->front(),
              ChordFinder::Instrument(u"ukulele")->DefaultRules()->front());
}

TEST_F(InstrumentTest, LookupByExactName) {
    EXPECT_EQ(ChordFinder::Instrument(u"drop-d")->Tuning(),
              (std::vector<int>{38, 45, 50, 55, 59, 64}));
    for (const char16_t* unknown : {u"", u"Drop-D", u"drop d", u"guitar ", u"banjo"}) {
        EXPECT_FALSE(ChordFinder::Instrument(unknown)) << to_utf8(unknown);
    }
}

// Every preset, set as a host would set it, finds a C major with its own default rules, on
// exactly its strings.
TEST_F(InstrumentTest, EveryPresetFindsAMajorChord) {
    for (const InstrumentInfo& info : ChordFinder::Instruments()) {
        const std::string name = to_utf8(info.Name());
        ChordFinder finder;
        finder.SetGuitar(info.Tuning(), info.NumberOfFrets(), 0, info.ChordMaxNumFrets());
        if (info.DefaultRules()) {
            finder.DoSavedSearch(u"C", &*info.DefaultRules());
        } else {
            search(finder, u"C");
        }
        ASSERT_GT(finder.SearchResults().Count(), 0) << name;
        for (const GuitarChord& chord : finder.SearchResults()) {
            EXPECT_EQ(chord.NumberOfFrets(), info.ChordMaxNumFrets()) << name;
            for (const GuitarChordNote& note : chord.Notes()) {
                ASSERT_LT(note.GuitarString(), static_cast<int>(info.Tuning().size())) << name;
                EXPECT_EQ(note.Pitch(), info.Tuning()[note.GuitarString()] + note.Fret()) << name;
                EXPECT_TRUE(note.Pitch() % 12 == 0 || note.Pitch() % 12 == 4 ||
                            note.Pitch() % 12 == 7)
                    << name;
            }
        }
    }
}

// A preset applied as a host applies it: its instrument, its unisons and its rules.
std::vector<std::string> first_natural(const std::u16string& instrument,
                                       const std::vector<std::u16string>& chords) {
    const InstrumentInfo info = *ChordFinder::Instrument(instrument);
    ChordFinder finder;
    finder.SetGuitar(info.Tuning(), info.NumberOfFrets(), 0, info.ChordMaxNumFrets());
    finder.Unisons(info.Unisons());
    finder.SetChordOrder(ChordOrder::Natural);
    std::vector<std::string> first;
    for (const std::u16string& chord : chords) {
        finder.DoSavedSearch(chord, info.DefaultRules() ? &*info.DefaultRules() : nullptr);
        first.push_back(finder.SearchResults().Count() > 0
                            ? to_utf8(finder.SearchResults()[0].TextNotation())
                            : "none");
    }
    finder.Unisons(false);
    return first;
}

// The shape a chord chart prints first leads in the natural order.
TEST_F(InstrumentTest, FamiliarShapesComeFirst) {
    EXPECT_EQ(first_natural(u"ukulele", {u"C", u"Am", u"F", u"G", u"G7", u"C7", u"Dm", u"D"}),
              (std::vector<std::string>{"[0 0R 0 3]", "[2R 0 0 0]", "[2 0 1R 0]", "[0R 2 3 2]",
                                        "[0R 2 1 2]", "[0 0R 0 1]", "[2 2R 1 0]", "[2 2R 2 0]"}));
    EXPECT_EQ(first_natural(u"mandolin", {u"G", u"C", u"D", u"Am", u"Em"}),
              (std::vector<std::string>{"[0R 0 2 3]", "[0 2 3R 0]", "[2 0R 0 2]", "[2R 2 3 0]",
                                        "[0 2R 2 0]"}));
    EXPECT_EQ(first_natural(u"baritone-ukulele", {u"G", u"C", u"D"}),
              (std::vector<std::string>{"[0 0R 0 3]", "[2 0 1R 0]", "[0R 2 3 2]"}));
    EXPECT_EQ(first_natural(u"guitar", {u"C", u"G", u"Am"}),
              (std::vector<std::string>{"[X 3R 2 0 1 0]", "[3R 2 0 0 0 3]", "[X 0R 2 2 1 0]"}));
}

}  // namespace
