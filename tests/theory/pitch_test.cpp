// Note names, pitch reading and the small text scanners shared by the readers.
#include "theory/pitch.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

namespace Velmora {
namespace {

// Readable trace text for wide strings: the signs as "b"/"#" in brackets.
std::string show(std::u16string_view s) {
    // The two signs are tested before the ASCII range and get brackets, so a musical sharp shows
    // as [#] while a typed '#' stays bare. Each input character leaves a mark in the trace, if
    // only a "?".
    std::string out;
    for (char16_t ch : s) {
        if (ch == flat_sign) {
            out += "[b]";
        } else if (ch == sharp_sign) {
            out += "[#]";
        } else if (ch < 0x80) {
            out += static_cast<char>(ch);
        } else {
            out += "?";
        }
    }
    return out;
}

// Each row runs through both overloads, the one that fills a caller's buffer and the one that
// returns a string, and both must give the same name.
TEST(PitchName, Table) {
    struct Case {
        int pitch;
        bool use_sharp;
        bool use_octave_id;
        std::u16string name;
    };
    // The octave digit is pitch / 12 and the letter comes from pitch % 12: 61 = 5 * 12 + 1 gives C
    // sharp 5 or D flat 5. The short form has no upper limit, so 1000 = 83 * 12 + 4 is still E. A
    // negative pitch has no name in either form, not even -12, which is a whole number of octaves
    // from C.
    const Case cases[] = {
        {0, true, true, u"C0"},
        {12, true, true, u"C1"},
        {40, true, true, u"E3"},
        {40, true, false, u"E"},
        {13, true, true, u"C\u266F1"},
        {61, true, true, u"C\u266F5"},
        {61, false, true, u"D\u266D5"},
        {64, false, true, u"E5"},
        {119, true, true, u"B9"},
        {119, false, false, u"B"},
        // Octave 10 needs two digits: the long form writes nothing, the short one still names.
        {120, true, true, u""},
        {131, false, true, u""},
        {120, true, false, u"C"},
        {1000, false, false, u"E"},
        {-1, true, false, u""},
        {-1, true, true, u""},
        {-12, false, false, u""},
        {INT_MIN, true, true, u""},
        {INT_MAX, true, true, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " sharp " << c.use_sharp
                                        << " octave " << c.use_octave_id);
        // Exactly the documented buffer size, so that an overrun shows under the sanitizer.
        char16_t buf[max_pitch_name_len + 1];
        // The filler makes a missing terminator visible: buf[len] can only be zero if the call
        // wrote it, and that holds for the empty names too.
        for (char16_t& ch : buf) ch = u'?';
        const int len = get_pitch_name(buf, c.pitch, c.use_sharp, c.use_octave_id);
        EXPECT_EQ(len, static_cast<int>(c.name.size()));
        // The string is built from the returned length and not from the terminator, so the length,
        // the text and the terminator are each checked on their own.
        EXPECT_EQ(std::u16string(buf, static_cast<std::size_t>(len)), c.name);
        EXPECT_EQ(buf[len], u'\0');
        EXPECT_EQ(get_pitch_name(c.pitch, c.use_sharp, c.use_octave_id), c.name);
    }
}

// The base 48 is 4 * 12, so adding 0 to 11 walks through all classes while the octave digit stays
// 4. The two tables differ at classes 1, 3, 6, 8 and 10 only.
TEST(PitchName, EveryClassWithSharpsAndFlats) {
    const char16_t* sharps[12] = {u"C",       u"C\u266F", u"D",       u"D\u266F", u"E",       u"F",
                                  u"F\u266F", u"G",       u"G\u266F", u"A",       u"A\u266F", u"B"};
    const char16_t* flats[12] = {u"C",       u"D\u266D", u"D",       u"E\u266D", u"E",       u"F",
                                 u"G\u266D", u"G",       u"A\u266D", u"A",       u"B\u266D", u"B"};
    for (int cls = 0; cls < 12; ++cls) {
        SCOPED_TRACE(cls);
        EXPECT_EQ(get_pitch_name(48 + cls, true, false), sharps[cls]);
        EXPECT_EQ(get_pitch_name(48 + cls, false, false), flats[cls]);
        EXPECT_EQ(get_pitch_name(48 + cls, true, true), std::u16string(sharps[cls]) + u"4");
    }
}

// Writes each pitch that has a long name in both spellings and reads it back, so the writer and
// the reader must agree on octave numbering and signs. The loop starts at 0 to cover the refused
// octave as well.
TEST(PitchName, LongNamesReadBackForOctavesOneToNine) {
    for (int pitch = 0; pitch < 120; ++pitch) {
        for (bool use_sharp : {true, false}) {
            SCOPED_TRACE(testing::Message() << "pitch " << pitch << " sharp " << use_sharp);
            const std::u16string name = get_pitch_name(pitch, use_sharp, true);
            int res = -1;
            int len = -1;
            // The last argument says that the pitch must fill the whole text, so a name with
            // something left over would be refused here.
            const bool ok = get_pitch(res, name, true, len, true);
            // Octave 0 has the digit "0", which the reader refuses.
            EXPECT_EQ(ok, pitch >= 12);
            if (ok) {
                // Both variables started at -1, which is no valid answer, so a success that left
                // them unwritten would fail here.
                EXPECT_EQ(res, pitch);
                EXPECT_EQ(len, static_cast<int>(name.size()));
            }
        }
    }
}

// The two flags pick the reading: use_octave_id demands a digit after the note, and one_pitch_str
// together with it refuses whatever follows the digit. Without the octave, trailing text is
// accepted with either value of the second flag.
TEST(GetPitch, Table) {
    struct Case {
        std::u16string text;
        bool use_octave_id;
        bool one_pitch_str;
        bool ok;
        int pitch;
        int len;
    };
    // The length counts the skipped leading spaces, so two spaces and D flat 4 give 5. With an
    // octave the sign is simply added and may cross the octave: C flat 1 is 12 - 1 = 11, and B
    // sharp 9 is 9 * 12 + 11 + 1 = 120, a pitch that has no long name. Without an octave the
    // result wraps into 0 to 11, so C flat is 11 and B sharp is 0. A typed '#' is not taken as a
    // sign here: "C#" reads as C with length 1.
    const Case cases[] = {
        // A pitch given alone.
        {u"E3", true, true, true, 40, 2},
        {u"  E3", true, true, true, 40, 4},
        {u"C1", true, true, true, 12, 2},
        {u"C\u266D1", true, true, true, 11, 3},
        {u"B\u266F3", true, true, true, 48, 3},
        {u"B\u266F9", true, true, true, 120, 3},
        {u"  D\u266D4", true, true, true, 49, 5},
        {u"G9", true, true, true, 115, 2},
        {u"E", true, true, false, 0, 0},
        {u"E3 ", true, true, false, 0, 0},
        {u"e3", true, true, false, 0, 0},
        {u"E0", true, true, false, 0, 0},
        {u"E#3", true, true, false, 0, 0},
        {u"E!3", true, true, false, 0, 0},
        {u"C\u266F4x", true, true, false, 0, 0},
        {u"C\u266F\u266F4", true, true, false, 0, 0},
        {u"\tE3", true, true, false, 0, 0},
        {u"", true, true, false, 0, 0},
        {u"   ", true, true, false, 0, 0},
        // A pitch inside a longer text.
        {u"E3 ", true, false, true, 40, 2},
        {u"C\u266F4x", true, false, true, 49, 3},
        {u"E3 A3", true, false, true, 40, 2},
        {u"Ex", true, false, false, 0, 0},
        {u"C\u266F\u266F", true, false, false, 0, 0},
        // A root or bass: pitch class only, the rest is the caller's.
        {u"C\u266Fm7", false, true, true, 1, 2},
        {u"Cm", false, true, true, 0, 1},
        {u" Am", false, true, true, 9, 2},
        {u"C#", false, true, true, 0, 1},
        {u"C\u266F\u266F", false, true, true, 1, 2},
        {u"C\u266D", false, true, true, 11, 2},
        {u"B\u266F", false, true, true, 0, 2},
        {u"E3", false, true, true, 4, 1},
        {u"B", false, false, true, 11, 1},
        {u"c", false, true, false, 0, 0},
        {u"H", false, true, false, 0, 0},
        {u"m7", false, true, false, 0, 0},
        {u"\u266F", false, true, false, 0, 0},
        {u"", false, true, false, 0, 0},
        {u" ", false, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << show(c.text) << "\" octave " << c.use_octave_id
                                        << " alone " << c.one_pitch_str);
        int res = -1;
        int len = -1;
        // A wrong outcome ends the test at that row, as pitch and length mean something only after
        // a success. Rows that expect a refusal make no demand on either of them.
        ASSERT_EQ(get_pitch(res, c.text, c.use_octave_id, len, c.one_pitch_str), c.ok);
        if (c.ok) {
            EXPECT_EQ(res, c.pitch);
            EXPECT_EQ(len, c.len);
        }
    }
}

TEST(GetPitch, ReadsOnlyWithinTheView) {
    // The view ends before the digit: the reader must not look past it.
    const std::u16string text = u"E3";
    int res = -1;
    int len = -1;
    // The string behind the view does hold the digit 3, so a reader that ran past the end of the
    // view would succeed here.
    EXPECT_FALSE(get_pitch(res, std::u16string_view(text).substr(0, 1), true, len, false));
    // The same one-letter view is enough once no octave is asked for, which shows that the missing
    // digit alone caused the refusal above.
    EXPECT_TRUE(get_pitch(res, std::u16string_view(text).substr(0, 1), false, len, true));
    EXPECT_EQ(res, 4);
    EXPECT_EQ(len, 1);
}

// The second argument of is_flat_key_symbol marks generic text, where 'b' is an ordinary letter
// and '!' stands for the flat. In plain text both count as flats.
TEST(AccidentalSymbols, FlatAndSharp) {
    struct Case {
        char16_t ch;
        bool flat_generic;
        bool flat_plain;
        bool sharp;
    };
    // '-' and '+' are no key symbols, although is_degree_modifier accepts them before a degree
    // number.
    const Case cases[] = {
        {u'b', false, true, false},       {u'!', true, true, false},
        {flat_sign, true, true, false},   {u'#', false, false, true},
        {sharp_sign, false, false, true}, {u'B', false, false, false},
        {u'-', false, false, false},      {u'+', false, false, false},
        {u'\0', false, false, false},
    };
    for (const Case& c : cases) {
        // The trace gives the character code, which stays readable for the zero character and for
        // the signs outside ASCII.
        SCOPED_TRACE(static_cast<int>(c.ch));
        EXPECT_EQ(is_flat_key_symbol(c.ch, true), c.flat_generic);
        EXPECT_EQ(is_flat_key_symbol(c.ch, false), c.flat_plain);
        EXPECT_EQ(is_sharp_key_symbol(c.ch), c.sharp);
    }
}

// Each sign is replaced by exactly one character, so positions in the text stay valid. Signs that
// are already Unicode pass unchanged, and the generic flag spares 'b' but not '!' or '#'.
TEST(ReplaceMusSymbols, Table) {
    struct Case {
        std::u16string in;
        bool gen_str;
        std::u16string out;
    };
    const Case cases[] = {
        {u"Bb!#", false, u"B\u266D\u266D\u266F"},
        {u"Bb!#", true, u"Bb\u266D\u266F"},
        {u"m7b5", true, u"m7b5"},
        {u"m7b5", false, u"m7\u266D5"},
        {u"\u266D\u266F", false, u"\u266D\u266F"},
        {u"", false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << show(c.in) << " generic " << c.gen_str);
        std::u16string str = c.in;
        replace_mus_symbols_with_unicode(str, c.gen_str);
        EXPECT_EQ(str, c.out);

        // The zero-terminated form keeps length and terminator.
        std::u16string buf = c.in + u'\0' + u"#";
        // The '#' placed behind the zero would turn into a sharp if the pointer form ran on past
        // the terminator. For the empty row the terminator is the very first character, so nothing
        // may change at all.
        replace_mus_symbols_with_unicode(buf.data(), c.gen_str);
        EXPECT_EQ(buf, c.out + u'\0' + u"#");
    }
}

TEST(Assign, WidensAndConvertsSigns) {
    struct Case {
        std::string in;
        bool is_generic;
        std::u16string out;
    };
    // Only accidentals are converted: outer spaces stay and "&amp;" is not decoded. As in the
    // replacement test, 'b' becomes a flat only when the text is not generic.
    const Case cases[] = {
        {"m7!5", true, u"m7\u266D5"},
        {"#11", true, u"\u266F11"},
        {"b5", true, u"b5"},
        {"b5", false, u"\u266D5"},
        {" major ", true, u" major "},
        {"&amp;", true, u"&amp;"},
        {"", true, u""},
        // Bytes above 0x7F are taken as Latin-1, never sign-extended.
        {"\xe9\xff", true, u"\u00e9\u00ff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " generic " << c.is_generic);
        // The old content must be gone afterwards, also when the input is empty, so an assign that
        // appended or returned early would fail.
        std::u16string var = u"previous content";
        assign(var, c.in, c.is_generic);
        EXPECT_EQ(var, c.out);
    }
}

// On success the function returns the position behind the last digit it used, and it writes the
// degree and an alteration of -1 or 1.
TEST(DegreeModifier, Table) {
    struct Case {
        std::u16string text;
        std::size_t pos;
        bool ok;
        std::size_t next;
        int degree;
        int alteration;
    };
    // At most two digits are taken, so a sharp before "123" gives degree 12 and stops at 3,
    // leaving the last digit to the caller. A leading zero uses up one of the two: "+05" is degree
    // 5 and also stops at 3. Typed '#' and 'b' are refused, so the signs have to be converted
    // beforehand. A start at or beyond the end is a plain refusal.
    const Case cases[] = {
        {u"\u266D9", 0, true, 2, 9, -1},
        {u"+11x", 0, true, 3, 11, 1},
        {u"\u266F123", 0, true, 3, 12, 1},
        {u"-5", 0, true, 2, 5, -1},
        {u"m7\u266D5/E", 2, true, 4, 5, -1},
        {u"+05", 0, true, 3, 5, 1},
        {u"+", 0, false, 0, 0, 0},
        {u"\u266Dx", 0, false, 0, 0, 0},
        {u"\u266D 5", 0, false, 0, 0, 0},
        {u"#5", 0, false, 0, 0, 0},
        {u"b5", 0, false, 0, 0, 0},
        {u"5", 0, false, 0, 0, 0},
        {u"", 0, false, 0, 0, 0},
        {u"+5", 2, false, 0, 0, 0},
        {u"+5", 7, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << show(c.text) << " at " << c.pos);
        // No row expects -7, so an output left unwritten after a success is noticed.
        int degree = -7;
        int alteration = -7;
        const std::optional<std::size_t> next =
            get_degree_modifier(c.text, c.pos, degree, alteration);
        // This has to stop the test on a mismatch, because reading *next from an empty optional is
        // undefined.
        ASSERT_EQ(next.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*next, c.next);
            EXPECT_EQ(degree, c.degree);
            EXPECT_EQ(alteration, c.alteration);
        }
    }
    for (char16_t ch : {sharp_sign, u'+', flat_sign, u'-'}) EXPECT_TRUE(is_degree_modifier(ch));
    for (char16_t ch : {u'#', u'!', u'b', u'/', u' '}) EXPECT_FALSE(is_degree_modifier(ch));
}

// Reads an unsigned run of digits starting exactly at pos. Neither a sign nor a space is skipped
// first, so callers have to do that themselves.
TEST(ParsePosInt, Table) {
    // A thousand digits overflow every built-in integer type, so the reader has to saturate while
    // it goes and cannot just use a wider type.
    const std::string many_nines(1000, '9');
    struct Case {
        std::string text;
        std::size_t pos;
        bool ok;
        int value;
        std::size_t stop;
    };
    const Case cases[] = {
        {"12-3", 0, true, 12, 2},
        {"-3", 0, false, 0, 0},
        {"ab42", 2, true, 42, 4},
        {"007", 0, true, 7, 3},
        {"0", 0, true, 0, 1},
        {"2147483647", 0, true, INT_MAX, 10},
        // Too large for an int: the value saturates, the whole run is still consumed.
        {"2147483648", 0, true, INT_MAX, 10},
        {"99999999999999999999x", 0, true, INT_MAX, 20},
        {many_nines, 0, true, INT_MAX, 1000},
        {"", 0, false, 0, 0},
        {"5", 1, false, 0, 1},
        {"5", 3, false, 0, 3},
        {" 5", 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Cut to 30 characters so that the row of a thousand nines does not flood the trace.
        SCOPED_TRACE(testing::Message() << "\"" << c.text.substr(0, 30) << "\" at " << c.pos);
        // The function advances the position it is given, so each row works on a copy.
        std::size_t pos = c.pos;
        int value = -7;
        ASSERT_EQ(parse_pos_int(c.text, pos, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(pos, c.stop);
        } else {
            // A refusal leaves both arguments as they were, even for a position beyond the end, so
            // a caller can try another reading from the same place.
            EXPECT_EQ(value, -7);
            EXPECT_EQ(pos, c.pos);
        }
    }
}

TEST(SkipWhitespace, TextSkipsSpacesOnly) {
    struct Case {
        std::string text;
        std::size_t pos;
        std::size_t stop;
    };
    // Tab and newline stop the skip: " \n" ends at 1. A position already at the end stays there.
    const Case cases[] = {
        {"  x", 0, 2}, {"\tx", 0, 0}, {" \n", 0, 1}, {"x  y", 1, 3},
        {"   ", 0, 3}, {"", 0, 0},    {"ab", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" at " << c.pos);
        std::size_t narrow = c.pos;
        skip_whitespace(std::string_view(c.text), narrow);
        EXPECT_EQ(narrow, c.stop);

        std::u16string wide;
        // Widening gives one character for each byte, so the same stop position holds for the
        // narrow and the wide overload.
        assign(wide, c.text, true);
        std::size_t wide_pos = c.pos;
        skip_whitespace(std::u16string_view(wide), wide_pos);
        EXPECT_EQ(wide_pos, c.stop);
    }
}

TEST(SkipWhitespace, StreamSkipsEveryIsspaceCharacter) {
    std::istringstream in(" \t\n\v\f\rx y");
    skip_whitespace(in);
    EXPECT_EQ(in.get(), 'x');
    skip_whitespace(in);
    EXPECT_EQ(in.get(), 'y');

    // At the end it stops quietly.
    std::istringstream blank(" \n\t");
    skip_whitespace(blank);
    EXPECT_EQ(blank.get(), std::char_traits<char>::eof());
    // The get() above has hit the end and left the stream failed, so this call covers a skip on a
    // stream that is already used up.
    skip_whitespace(blank);

    // A failed stream is left as it is.
    std::istringstream failed("  z");
    failed.setstate(std::ios::failbit);
    skip_whitespace(failed);
    // Without the clear, get() would return end of file whatever the skip had done. The first
    // space coming out proves that nothing was consumed.
    failed.clear();
    EXPECT_EQ(failed.get(), ' ');
}

TEST(SamePitchClass, Table) {
    struct Case {
        int p1;
        int p2;
        bool same;
    };
    // Two pitches match when their distance is a multiple of 12, whatever their signs: -13 and 11
    // lie 24 apart. INT_MAX and INT_MIN lie 4294967295 = 12 * 357913941 + 3 apart, so they differ,
    // but a plain int subtraction would overflow before finding that out.
    const Case cases[] = {
        {40, 64, true},
        {40, 41, false},
        {4, -8, true},
        {-1, 11, true},
        {0, 0, true},
        {-13, 11, true},
        {-13, 10, false},
        {INT_MAX, INT_MAX - 12, true},
        // Differences beyond the int range are no reason to misbehave.
        {INT_MIN, INT_MAX, false},
        {INT_MAX, INT_MIN, false},
        {INT_MIN, INT_MIN + 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p1 << " " << c.p2);
        EXPECT_EQ(same_pitch_class(c.p1, c.p2), c.same);
    }
}

}  // namespace
}  // namespace Velmora
