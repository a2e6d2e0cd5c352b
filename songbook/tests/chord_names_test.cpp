/*
 * Checks how chord and key names are read and respelled, mostly through tables of inputs with the
 * result expected. A written chord becomes the text the search takes; a key's text becomes a Key,
 * which then decides whether a note or a transposed chord is spelled with sharps or flats. The
 * spelling and transposing tables build their keys with read_key and use the result directly, so
 * each key named there must be one it accepts.
 */
#include "chord_names.h"

#include <gtest/gtest.h>

#include "TavriloShared.h"

namespace Velmora::songbook {
namespace {

TEST(ChordNames, ReadsSongbookSpellingsForTheSearch) {
    const std::pair<const char*, const char*> cases[] = {
        {"Am", "Am"},           {"Bb7", "B\u266D7"},     {"F#m7b5", "F\u266Fm7\u266D5"},
        {"C7#9", "C7\u266F9"},  {" D/F# ", "D/F\u266F"}, {"B\u266Dmaj7", "B\u266Dmaj7"},
        {"Am(maj7)", "Ammaj7"}, {"C\u00B07", "Cdim7"},
    };
    for (const auto& [written, expected] : cases) {
        std::string error;
        const std::optional<std::u16string> text = chord_for_search(written, error);
        ASSERT_TRUE(text) << written;
        EXPECT_EQ(to_utf8(*text), expected) << written;
    }
    std::string error;
    // A name of nothing but spaces counts as empty, because surrounding spaces are dropped, as in
    // " D/F# " above.
    EXPECT_FALSE(chord_for_search("  ", error));
    EXPECT_EQ(error, "empty chord");
    // The library's reader says which part failed.
    EXPECT_FALSE(chord_for_search("C7b9b9", error));
    EXPECT_EQ(error, "Invalid alteration \"b9\" in C7b9b9: the chord already has its \u266D9");
}

TEST(ChordNames, ReadsKeys) {
    struct Case {
        const char* text;
        int tonic;
        bool minor;
        const char* name;
    };
    // The tonic is a pitch class counted from C = 0, so G is 7. A lower-case "c" is still C major:
    // only the suffix makes a key minor.
    const Case cases[] = {{"G", 7, false, "G"},        {"Ebm", 3, true, "Eb"},
                          {"F# minor", 6, true, "F#"}, {"B\u266D", 10, false, "Bb"},
                          {"c", 0, false, "C"},        {"Cmaj", 0, false, "C"},
                          {"G#", 8, false, "Ab"}};  // G# major would need F double sharp
    for (const Case& c : cases) {
        const std::optional<Key> key = read_key(c.text);
        ASSERT_TRUE(key) << c.text;
        EXPECT_EQ(key->tonic, c.tonic) << c.text;
        EXPECT_EQ(key->minor, c.minor) << c.text;
        EXPECT_EQ(key->tonic_name, c.name) << c.text;
    }
    EXPECT_FALSE(read_key("none"));
    EXPECT_EQ(key_of_chord("F#m7").tonic_name, "F#");
    EXPECT_TRUE(key_of_chord("F#m7").minor);
    EXPECT_FALSE(key_of_chord("Cmaj7").minor);
}

TEST(ChordNames, SpellsNotesAsChartsOfTheKeyDo) {
    struct Case {
        const char* key;
        int pitch_class;
        const char* name;
    };
    // The same pitch class changes name with the key: 10 is Bb in F but A# in B. C mixes both
    // kinds, with F# for 6 but Ab for 8.
    const Case cases[] = {
        {"F", 10, "Bb"},  {"B", 10, "A#"},  {"Eb", 8, "Ab"}, {"E", 8, "G#"}, {"Dm", 10, "Bb"},
        {"F#m", 1, "C#"}, {"Gb", 11, "Cb"}, {"C", 10, "Bb"}, {"C", 6, "F#"}, {"C", 8, "Ab"},
        {"G", 3, "Eb"},   {"E", 3, "D#"},   {"Bb", 6, "Gb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(note_name(c.pitch_class, *read_key(c.key)), c.name)
            << c.pitch_class << " in " << c.key;
    }
}

TEST(ChordNames, TransposesRootAndBassKeepingTheChordType) {
    struct Case {
        const char* chord;
        int semitones;
        const char* key;  // the key the chord lands in
        const char* moved;
    };
    // Root and bass move separately, modulo 12: D/F# down 2 takes 2 to 0 and 6 to 4, giving C/E.
    // "N.C." has no root and stays as it is.
    const Case cases[] = {
        {"C", 3, "Eb", "Eb"},
        {"Am7", 1, "Bbm", "Bbm7"},
        {"D/F#", -2, "C", "C/E"},
        {"G7(b9)", 4, "B", "B7(b9)"},
        {"Bb", 2, "C", "C"},
        {"Eb", -3, "C", "C"},
        {"F#m", 12, "F#m", "F#m"},
        {"N.C.", 2, "D", "N.C."},
        {"C/g", 2, "D", "D/A"},
        {"Am(maj7)", 2, "Bm", "Bm(maj7)"},
        {"C\u00B07", -1, "B", "B\u00B07"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(transpose_chord(c.chord, c.semitones, *read_key(c.key)), c.moved) << c.chord;
    }
    EXPECT_EQ(transposed(*read_key("Eb"), -3).tonic_name, "C");
    // A whole octave keeps the key's own spelling, Gb rather than F#.
    EXPECT_EQ(transposed(*read_key("Gb"), 12).tonic_name, "Gb");
    EXPECT_EQ(display_name("Bb/F#"), "B\u266D/F\u266F");
}

}  // namespace
}  // namespace Velmora::songbook
