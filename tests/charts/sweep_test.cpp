// Every catalogue chord type on every root, on every named instrument: how many find no
// fingering with the library's model alone and with the settings the instrument's players
// expect. The settings only add shapes, so they never leave a chord with fewer.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../facade/facade_support.h"

namespace facade_test {
namespace {

const char16_t* const roots[] = {u"C",  u"C♯", u"D",  u"E♭", u"E",  u"F",
                                 u"F♯", u"G",  u"A♭", u"A",  u"B♭", u"B"};

// The chords of the catalogue that list nothing, with the instrument's rules.
std::vector<std::u16string> chords_without_fingering(ChordFinder& finder,
                                                     const InstrumentInfo& info) {
    std::vector<std::u16string> missing;
    for (const ChordTypeInfo& type : finder.ChordTypes()) {
        for (const char16_t* root : roots) {
            const std::u16string chord = root + type.Symbol();
            if (info.DefaultRules()) {
                finder.DoSavedSearch(chord, &*info.DefaultRules());
            } else {
                finder.ChordSpec(chord);
                finder.Search();
            }
            if (finder.ResultsFound() == 0) missing.push_back(chord);
        }
    }
    return missing;
}

void set_reach(ChordFinder& finder, const InstrumentInfo& info, bool players) {
    const InstrumentInfo plain;
    const InstrumentInfo& reach = players ? info : plain;
    finder.SecondBarre(reach.SecondBarre());
    finder.MinSoundingStrings(reach.MinSoundingStrings());
    // Unisons were the re-entrant ukulele's before the voicings were.
    finder.Unisons(info.Unisons());
    finder.OpenStringsOutsideSpan(reach.OpenStringsOutsideSpan());
    finder.Rootless(reach.Rootless());
    finder.CloseVoicings(reach.CloseVoicings());
    finder.Seconds(reach.Seconds());
}

class SweepTest : public FacadeTest {};

TEST_F(SweepTest, ChordsWithoutFingeringOnEveryInstrument) {
    ChordFinder finder;
    finder.ResultLimit(1);  // whether any fingering passes, not the records
    const int chords = static_cast<int>(finder.ChordTypes().size()) * 12;
    std::printf("%-18s %8s %8s   of %d chords\n", "instrument", "model", "players", chords);
    for (const InstrumentInfo& info : ChordFinder::Instruments()) {
        finder.SetGuitar(info.Tuning(), info.NumberOfFrets(), 0, info.ChordMaxNumFrets());
        set_reach(finder, info, false);
        const std::vector<std::u16string> before = chords_without_fingering(finder, info);
        set_reach(finder, info, true);
        const std::vector<std::u16string> after = chords_without_fingering(finder, info);
        std::printf("%-18s %8zu %8zu  ", to_utf8(info.Name()).c_str(), before.size(), after.size());
        const std::size_t shown = std::getenv("SWEEP_ALL") ? after.size() : 6;
        for (std::size_t i = 0; i < after.size() && i < shown; ++i)
            std::printf(" %s", to_utf8(after[i]).c_str());
        std::printf("%s\n", after.size() > shown ? " ..." : "");
        // Every chord the players' settings leave without a shape had none before either.
        for (const std::u16string& chord : after) {
            EXPECT_NE(std::find(before.begin(), before.end(), chord), before.end())
                << to_utf8(info.Name()) << " " << to_utf8(chord);
        }
        EXPECT_LE(after.size(), before.size()) << to_utf8(info.Name());
    }
}

// With the command's standard guitar every chord of the catalogue has a fingering, or the
// finder says which degree no shape holds with the others.
TEST_F(SweepTest, EveryChordHasAFingeringOrADegreeToBlame) {
    ChordFinder finder;
    finder.ResultLimit(1);
    const InstrumentInfo info = *ChordFinder::Instrument(u"guitar");
    finder.SetGuitar(info.Tuning(), info.NumberOfFrets(), 0, info.ChordMaxNumFrets());
    set_reach(finder, info, true);
    const ChordFinder::RuleList none;
    for (const ChordTypeInfo& type : finder.ChordTypes()) {
        for (const char16_t* root : roots) {
            const std::u16string chord = root + type.Symbol();
            finder.DoSavedSearch(chord, &none);
            if (finder.ResultsFound() > 0) continue;
            EXPECT_FALSE(finder.DegreesNoShapeHolds().empty()) << to_utf8(chord);
        }
    }
    // A chord with fingerings blames nothing.
    finder.DoSavedSearch(u"C", &none);
    EXPECT_TRUE(finder.DegreesNoShapeHolds().empty());
    EXPECT_TRUE(ChordFinder().DegreesNoShapeHolds().empty()) << "before a search";
}

}  // namespace
}  // namespace facade_test
