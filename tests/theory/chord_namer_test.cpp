// Naming pitches against small catalogues: which names explain them, their ranking, their
// missing degrees, and the chord texts chosen so that the lookup reads them back.
#include "theory/chord_namer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "theory/pitch.h"

namespace Velmora {
namespace {

struct Fixture_type {
    std::string name;
    std::vector<std::string> symbols;
    std::string formula;
};

Chord_shape_mgr make_catalogue(const std::vector<Fixture_type>& types) {
    std::string xml = "<?xml version=\"1.0\"?>\n<chord_types>\n";
    for (const Fixture_type& type : types) {
        xml += "<chord_type><name>" + type.name + "</name>";
        for (const std::string& symbol : type.symbols) xml += "<symbol>" + symbol + "</symbol>";
        xml += "<formula>" + type.formula + "</formula></chord_type>\n";
    }
    xml += "</chord_types>\n";
    std::istringstream in(xml);
    return Chord_shape_mgr(in);
}

std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t ch : text) {
        if (ch == flat_sign)
            out += "b";
        else if (ch == sharp_sign)
            out += "#";
        else
            out += static_cast<char>(ch);
    }
    return out;
}

std::vector<std::string> texts(const std::vector<Chord_name>& names) {
    std::vector<std::string> out;
    for (const Chord_name& name : names) out.push_back(narrow(name.text));
    return out;
}

const std::vector<Fixture_type> small_catalogue = {
    {"major", {"", "M"}, "1,3,5"},
    {"minor", {"m"}, "1,b3,5"},
    {"sixth", {"6"}, "1,3,(5),6"},
    {"minor seventh", {"m7"}, "1,b3,(5),b7"},
    {"diminished seventh", {"dim7"}, "1,b3,b5,bb7"},
    {"seventh", {"7"}, "1,3,(5),b7"},
    {"ninth", {"9"}, "1,3,(5),b7,(9)"},
};

// Pitches: C4 = 48.
TEST(ChordNamer, RanksAsTheHeaderSays) {
    Chord_shape_mgr catalogue = make_catalogue(small_catalogue);
    const Chord_namer namer(catalogue);
    struct Case {
        std::vector<int> pitches;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // The root in the bass first.
        {{48, 57, 64, 67}, {"C6", "Am7/C"}},
        // A triad over a foreign bass before a sixth over its sixth (C/A: A is no degree of
        // C major).
        {{45, 48, 52, 55}, {"Am7", "C/A", "C6/A"}},
        // Fewer missing optional degrees, then the simpler type.
        {{48, 52, 58}, {"C7", "C9"}},
        {{48, 52, 55, 58}, {"C7", "C9"}},
        // Over a bass of the chord, a seventh chord before a sixth.
        {{40, 48, 57, 67}, {"Am7/E", "C6/E"}},
        // One type on four roots: the bass, then the roots upwards from it.
        {{50, 53, 56, 59}, {"Ddim7", "Fdim7/D", "Abdim7/D", "Bdim7/D"}},
        {{47, 50, 53, 56}, {"Bdim7", "Ddim7/B", "Fdim7/B", "Abdim7/B"}},
        // Order does not matter, the lowest pitch is the bass; the bass doubled higher up
        // rules out C over a foreign A.
        {{67, 45, 64, 48, 52, 57}, {"Am7", "C6/A"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texts(namer.get_names(c.pitches)), c.names)
            << ::testing::PrintToString(c.pitches);
    }
}

// Families and twins come from the formulas, whatever the catalogue's order or symbols.
TEST(ChordNamer, RanksTypesByWhatTheirFormulasSay) {
    Chord_shape_mgr catalogue = make_catalogue({
        {"sixth", {"6"}, "1,3,(5),6"},
        {"seventh no fifth", {"7no5"}, "1,3,b7"},
        {"seventh", {"7"}, "1,3,(5),b7"},
        {"minor seventh", {"m7"}, "1,b3,(5),b7"},
        {"minor seventh added sixth", {"m7add6"}, "1,b3,(5),b7,13"},
        {"minor thirteenth", {"m13"}, "1,b3,(5),b7,(9),13"},
        {"minor ninth flat sixth", {"m9b6"}, "1,b3,(5),b13,b7,(9)"},
        {"minor seventh flat sixth", {"m7b6"}, "1,b3,(5),b13,b7"},
        {"major added ninth", {"Madd9", "add9"}, "1,3,(5),9"},
    });
    const Chord_namer namer(catalogue);
    struct Case {
        std::vector<int> pitches;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // The type short of an implied fifth comes second, though listed first and smaller.
        {{48, 52, 58}, {"C7", "C7no5"}},
        // A thirteenth chord without its ninth is still one.
        {{48, 51, 57, 58}, {"Cm13", "Cm7add6"}},
        // A ninth chord without its ninth is not (both after the major chord over its
        // third, a minor third and sixth being how that looks from the bass).
        {{48, 51, 56, 58}, {"Abadd9/C", "Cm7b6", "Cm9b6"}},
        // Over its fifth, the seventh chord before the sixth that shares its notes.
        {{43, 48, 51, 55, 58}, {"Cm7/G", "Eb6/G"}},
        // "Madd9" is written "add9".
        {{48, 52, 55, 62}, {"Cadd9"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> got = texts(namer.get_names(c.pitches));
        ASSERT_GE(got.size(), c.names.size()) << ::testing::PrintToString(c.pitches);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + c.names.size()), c.names)
            << ::testing::PrintToString(c.pitches);
    }
}

TEST(ChordNamer, ABassOutsideTheChordSoundsOnlyAtTheBottom) {
    Chord_shape_mgr catalogue = make_catalogue({{"major", {""}, "1,3,5"}});
    const Chord_namer namer(catalogue);
    EXPECT_EQ(texts(namer.get_names({50, 60, 64, 67})), std::vector<std::string>{"C/D"});
    // The same bass again at the unison is still the bass; an octave up it is not.
    EXPECT_EQ(texts(namer.get_names({50, 50, 60, 64, 67})), std::vector<std::string>{"C/D"});
    EXPECT_TRUE(namer.get_names({50, 62, 60, 64, 67}).empty());
    // The chord above the bass must be whole by itself.
    EXPECT_TRUE(namer.get_names({50, 60, 64}).empty());
    Chord_name name = namer.get_names({50, 60, 64, 67}).front();
    EXPECT_EQ(name.root, 0);
    EXPECT_EQ(name.bass, 2);
    EXPECT_FALSE(name.bass_in_chord);
}

TEST(ChordNamer, ListsTheOptionalDegreesThatDoNotSound) {
    Chord_shape_mgr catalogue = make_catalogue(small_catalogue);
    const Chord_namer namer(catalogue);
    const std::vector<Chord_name> names = namer.get_names({48, 52, 58, 62});  // C E Bb D
    ASSERT_EQ(texts(names), std::vector<std::string>{"C9"});
    ASSERT_EQ(names[0].missing.size(), 1u);
    EXPECT_EQ(names[0].missing[0]->get_degree(), 5);
    EXPECT_EQ(names[0].shape.get(), catalogue.get_chord_shape(6).get());
    EXPECT_EQ(names[0].shape_idx, 6);
    const std::vector<Chord_name> shell = namer.get_names({48, 52, 58});
    ASSERT_EQ(texts(shell), (std::vector<std::string>{"C7", "C9"}));
    std::vector<int> degrees;
    for (const Chord_shape_note* note : shell[1].missing) degrees.push_back(note->get_degree());
    EXPECT_EQ(degrees, (std::vector<int>{5, 9}));  // formula order
}

TEST(ChordNamer, PicksAChordTextTheLookupReadsBack) {
    // "M" is major's, so the power chord is written with its second symbol; the bare "m/E"
    // of another type would swallow "Am/E", so the slash is set apart; the last type's
    // only symbol is major's, so nothing can name it.
    Chord_shape_mgr catalogue = make_catalogue({
        {"major", {"", "M"}, "1,3,5"},
        {"minor", {"m"}, "1,b3,5"},
        {"odd", {"m/E"}, "1,#3,5"},
        {"power", {"M", "5"}, "1,5"},
        {"shadowed", {""}, "1,3,5,7"},
    });
    const Chord_namer namer(catalogue);
    EXPECT_EQ(texts(namer.get_names({48, 55})), std::vector<std::string>{"C5"});
    EXPECT_EQ(texts(namer.get_names({40, 45, 48})), std::vector<std::string>{"Am /E"});
    EXPECT_EQ(texts(namer.get_names({45, 48, 52})), std::vector<std::string>{"Am"});
    EXPECT_EQ(texts(namer.get_names({48, 52, 55, 59})), std::vector<std::string>{"Em/C"});
    // Every text read back: the root, then the lookup of the rest.
    for (const std::vector<int>& pitches :
         {std::vector<int>{48, 55}, {40, 45, 48}, {43, 48, 52}, {50, 60, 64, 67}}) {
        for (const Chord_name& name : namer.get_names(pitches)) {
            int root;
            int len;
            ASSERT_TRUE(get_pitch(root, name.text, false, len, true)) << narrow(name.text);
            EXPECT_EQ(root, name.root);
            const Counted_handle<Chord_shape> read = catalogue.get_chord_shape(
                std::u16string_view(name.text).substr(static_cast<std::size_t>(len)), true);
            ASSERT_TRUE(read) << narrow(name.text);
            EXPECT_EQ(read->get_name(), name.shape->get_name());
            EXPECT_EQ(read->use_altered_bass(), name.bass >= 0);
            if (name.bass >= 0) {
                EXPECT_EQ(read->get_altered_bass(), name.bass);
            }
        }
    }
}

TEST(ChordNamer, NamesNothingWithoutPitchesOrWithoutACatalogue) {
    Chord_shape_mgr catalogue = make_catalogue(small_catalogue);
    EXPECT_TRUE(Chord_namer(catalogue).get_names({}).empty());
    Chord_shape_mgr empty;
    EXPECT_TRUE(Chord_namer(empty).get_names({48, 52, 55}).empty());
}

TEST(ChordNamer, SpellsNotesAsChordChartsDo) {
    std::vector<std::string> names;
    for (int pitch = 36; pitch < 48; ++pitch) names.push_back(narrow(get_chart_name(pitch)));
    EXPECT_EQ(names, (std::vector<std::string>{"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A",
                                               "Bb", "B"}));
    EXPECT_EQ(get_chart_name(-1), u"B");
}

}  // namespace
}  // namespace Velmora
