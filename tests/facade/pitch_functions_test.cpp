// The finder's static pitch functions: naming, whole-name reading, reading at a position,
// and splitting the root off a chord text. None of them raises.
#include <optional>
#include <string>

#include "facade_support.h"

namespace {

using namespace facade_test;

TEST(PitchFunctions, GetPitchName) {
    struct Case {
        int pitch;
        bool long_name;
        std::optional<std::u16string> name;
    };
    const Case cases[] = {
        {40, true, u"E3"},         {40, false, u"E"},
        {13, true, u"C\u266F1"},  // black keys take the sharp
        {13, false, u"C\u266F"},   {0, false, u"C"},
        {12, true, u"C1"},         {119, true, u"B9"},
        {120, true, std::nullopt},                             // no octave digit left
        {120, false, u"C"},        {-1, false, std::nullopt},  // none, not an empty string
        {-13, true, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChordFinder::GetPitchName(c.pitch, c.long_name), c.name)
            << c.pitch << " long " << c.long_name;
    }
}

TEST(PitchFunctions, GetPitch) {
    struct Case {
        std::u16string text;
        int pitch;
    };
    const Case cases[] = {
        {u"E3", 40},       {u"  E3", 40}, {u"C1", 12}, {u"C\u266F1", 13},
        {u"C\u266D2", 23}, {u"B9", 119},  {u"E", -1},  // no octave digit
        {u"E3 ", -1},                                  // nothing may follow
        {u"e3", -1},                                   // upper case only
        {u"E0", -1},                                   // octave 1 to 9
        {u"E#3", -1},                                  // only U+266F is a sharp here
        {u"Eb3", -1},      {u"\tE3", -1},              // only U+0020 is a space
        {u"", -1},         {u"   ", -1},  {u"H3", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChordFinder::GetPitch(c.text), c.pitch) << to_utf8(c.text);
}

TEST(PitchFunctions, ParsePitch) {
    struct Case {
        std::u16string text;
        int start;
        int pitch;
        int stop;  // -7: left untouched
    };
    const std::u16string text = u"E3 A3";
    const Case cases[] = {
        {text, 0, 40, 2},   {text, 2, 45, 5},            // the leading space counts as read
        {text, 3, 45, 5},   {u"G\u266F2xyz", 0, 32, 3},  // any text may follow
        {text, 5, -1, -7},                               // the end of the text
        {text, 6, -1, -7},                               // beyond it
        {text, -1, -1, -7}, {text, 1, -1, -7},          {u"", 0, -1, -7},
    };
    for (const Case& c : cases) {
        int stop = -7;
        EXPECT_EQ(ChordFinder::ParsePitch(c.text, c.start, stop), c.pitch)
            << to_utf8(c.text) << " at " << c.start;
        EXPECT_EQ(stop, c.stop) << to_utf8(c.text) << " at " << c.start;
    }
}

TEST(PitchFunctions, GetRootNote) {
    struct Case {
        std::u16string chord_text;
        std::u16string root;
    };
    const Case cases[] = {
        {u"C\u266Fm7", u"C\u266F"},
        {u" Am", u" A"},
        {u"B\u266D", u"B\u266D"},
        {u"G7/B", u"G"},
        {u"Cb", u"C"},  // "b" is not a flat in a chord text
        {u"m7", u""},
        {u"", u""},
        {u"  ", u""},
        {u"am7", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChordFinder::GetRootNote(c.chord_text), c.root) << to_utf8(c.chord_text);
}

}  // namespace
