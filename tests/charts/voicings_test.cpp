// The voicing settings as the facade offers them: off from load, each lists the chart shapes
// it describes when on and only then, and a change takes effect at the next search like an
// instrument change.
#include <string>
#include <vector>

#include "../facade/facade_support.h"

namespace facade_test {
namespace {

// A string with no note keeps its 'x', and a sounding one gets '0' plus its fret, so a digit
// stands for frets 0 to 9. text.at throws if a note lies on a string past num_strings.
std::string shape_of(const GuitarChord& chord, std::size_t num_strings) {
    std::string text(num_strings, 'x');
    for (const GuitarChordNote& note : chord.Notes()) {
        text.at(static_cast<std::size_t>(note.GuitarString())) =
            static_cast<char>('0' + note.Fret());
    }
    return text;
}

// Searches afresh with an empty rule list and scans the results, so the answer reflects the
// finder's settings at the moment of the call. The length of shape gives the string count, six for
// the guitar cases and four for the ukulele, and so must match the tuning set before.
bool lists(ChordFinder& finder, const std::u16string& chord, const std::string& shape) {
    const ChordFinder::RuleList none;
    finder.DoSavedSearch(chord, &none);
    for (const GuitarChord& result : finder.SearchResults()) {
        if (shape_of(result, shape.size()) == shape) return true;
    }
    return false;
}

class VoicingsTest : public FacadeTest {};

TEST_F(VoicingsTest, OffFromLoad) {
    ChordFinder finder;
    EXPECT_FALSE(finder.Rootless());
    EXPECT_FALSE(finder.CloseVoicings());
    EXPECT_FALSE(finder.Seconds());
}

TEST_F(VoicingsTest, EachSettingListsItsShapesOnlyWhenOn) {
    enum Setting { rootless, close, seconds };
    struct Case {
        const char16_t* chord;
        std::vector<int> tuning;
        int span;
        const char* shape;
        Setting setting;
    };
    const std::vector<int> ukulele = {67, 60, 64, 69};
    const Case cases[] = {
        {u"C9", standard_tuning, 4, "xx2333", rootless},
        {u"C9", ukulele, 5, "0201", rootless},
        {u"Amaj7", ukulele, 5, "1100", close},
        {u"Gmaj7", ukulele, 5, "0222", close},
        {u"Aadd9", ukulele, 5, "2102", seconds},
        {u"Gadd9", standard_tuning, 4, "300003", seconds},
        {u"Emaj7", standard_tuning, 4, "021100", seconds},
        {u"Cmaj9", standard_tuning, 4, "x30000", seconds},
    };
    ChordFinder finder;
    const auto set = [&](Setting setting, bool value) {
        switch (setting) {
            case rootless:
                finder.Rootless(value);
                break;
            case close:
                finder.CloseVoicings(value);
                break;
            case seconds:
                finder.Seconds(value);
                break;
        }
    };
    // One finder serves every case, so a setting switched on has to be switched off again, or it
    // would leak into the next case's first check.
    for (const Case& c : cases) {
        SCOPED_TRACE(to_utf8(c.chord) + " " + c.shape);
        finder.SetGuitar(c.tuning, 12, 0, c.span);
        EXPECT_FALSE(lists(finder, c.chord, c.shape));
        for (Setting other : {rootless, close, seconds}) {
            if (other == c.setting) continue;
            set(other, true);
            EXPECT_FALSE(lists(finder, c.chord, c.shape)) << "with setting " << other;
            set(other, false);
        }
        set(c.setting, true);
        EXPECT_TRUE(lists(finder, c.chord, c.shape));
        set(c.setting, false);
        // Same chord and tuning as the search just before, so a result list kept without regard to
        // the settings would still hold the shape here.
        EXPECT_FALSE(lists(finder, c.chord, c.shape)) << "the cached list outlived the setting";
    }
}

}  // namespace
}  // namespace facade_test
