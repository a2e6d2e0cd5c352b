// Chord texts as people write them (ReadChordText), and notes spelled as the chord spells
// them (SpelledName, SpellDegree, SpellInterval, ChartRootName).
#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "facade_support.h"

namespace {

using namespace facade_test;

using ChordTextTest = FacadeTest;

std::string read_as(const std::string& typed) {
    const ChordTextReading reading = ChordFinder::ReadChordText(from_utf8(typed));
    return reading.IsRead() ? to_utf8(reading.Text()) : "refused: " + to_utf8(reading.Message());
}

// Degrees and note classes of the chord Search makes of `text`, and its rules (which show
// a bass); an instrument of three strings keeps the search from enumerating anything.
struct Searched {
    std::vector<int> degrees;
    std::vector<int> classes;
    std::vector<std::string> rules;
    // Equality needs the degrees, note classes and rules to agree in the same order, so two chords
    // with the same notes but another bass count as different.
    bool operator==(const Searched&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Searched& s) {
        out << "degrees";
        for (int d : s.degrees) out << " " << d;
        out << ", classes";
        for (int c : s.classes) out << " " << c;
        out << ", rules";
        for (const std::string& r : s.rules) out << " " << r;
        return out;
    }
};

// Search throws InvalidChordSpecException for a text outside its strict form, so a call also
// checks that the text is accepted. No instrument is set here; that is left to the caller.
Searched search(const std::u16string& text) {
    ChordFinder finder;
    finder.ChordSpec(text);
    finder.Search();
    return {finder.ChordNoteDegrees(), note_classes(finder), describe_rules(finder)};
}

// Left is what is typed, right the text written for Search. C7 (b9, #05) loses its spaces, its
// parentheses and the leading zero of 05, and the ♯5 moves before the ♭9 to give C7♯5♭9. A natural
// degree in parentheses can change the number, as C7(9) becomes C9, or stay an add, as Cm7(11)
// becomes Cm7add11, because Cm11 would bring a ninth too.
TEST_F(ChordTextTest, SongbookSpellingsReadAsTheStrictText) {
    const std::pair<const char*, const char*> cases[] = {
        // Parentheses around alterations and added degrees.
        {"Am(maj7)", "Ammaj7"},
        {"C(add9)", "Cadd9"},
        {"Em(add9)", "Emadd9"},
        {"C7(b9)", "C7♭9"},
        {"C7(#9)", "C7♯9"},
        {"Cm7(11)", "Cm7add11"},
        {"Cm(M7)", "CmM7"},
        {"Cm(maj9)", "Cmmaj9"},
        {"C7(b9,#11)", "C7♭9♯11"},
        {"C9(#11)", "C9♯11"},
        {"C13(b9)", "C13♭9"},
        {"C7(b13)", "C7♭13"},
        {"C7(#5)", "C7♯5"},
        {"Cm7(b5)", "Cm7♭5"},
        {"C7sus4(b9)", "C7♭9sus4"},
        {"C7(b9,#5)", "C7♯5♭9"},
        {"C7 (b9, #05)", "C7♯5♭9"},
        {"C7(9)", "C9"},
        {"Cm7(9)", "Cm9"},
        {"Cmaj7(9)", "Cmaj9"},
        {"C6(b5)", "C6♭5"},
        // An alteration right after the root would read as the root's sign ("C♭5").
        {"C(b5)", "CM♭5"},
        {"C(#5)", "Caug"},
        // The signs, with or without a 7.
        {"C°7", "Cdim7"},
        {"C°", "Cdim"},
        {"C#°7", "C♯dim7"},
        {"Cø", "Cm7♭5"},
        {"Cø7", "Cm7♭5"},
        {"Cø9", "Cm9♭5"},
        {"CΔ", "Cmaj7"},
        {"CΔ7", "Cmaj7"},
        {"CΔ9", "Cmaj9"},
        {"CmΔ7", "CmMaj7"},
        // mi, min and Maj forms.
        {"Cmi", "Cm"},
        {"Cmi7", "Cm7"},
        {"Cmin", "Cm"},
        {"Cmin7", "Cm7"},
        {"CMaj", "C"},
        {"CMaj7", "Cmaj7"},
        {"CMa7", "Cmaj7"},
        {"Cma9", "Cmaj9"},
        {"CMAJ9", "Cmaj9"},
        // ASCII signs in the root, the type and the bass; the root keeps its spelling.
        {"C#m7", "C♯m7"},
        {"Bb7", "B♭7"},
        {"A#7", "A♯7"},
        {"Ebmaj7", "E♭maj7"},
        {"F#m7b5", "F♯m7♭5"},
        {"Abm", "A♭m"},
        {"Dbmaj9", "D♭maj9"},
        {"Gbsus4", "G♭sus4"},
        {"Bm7-5", "Bm7♭5"},
        {"C7+5", "C7♯5"},
        {"C7-9", "C7♭9"},
        {"C7+9", "C7♯9"},
        {"C7b6", "C7♭6"},
        {"C9b5", "C9♭5"},
        // Bass notes, in either case.
        {"D/F#", "D/F♯"},
        {"C/g", "C/G"},
        {"Am/c", "Am/C"},
        {"G/b", "G/B"},
        {"C/bb", "C/B♭"},
        {"Dm7/c", "Dm7/C"},
        {"Cm7/Bb", "Cm7/B♭"},
        {"F#7/A#", "F♯7/A♯"},
        {"Bbm/Db", "B♭m/D♭"},
        // Spaces.
        {"C / E", "C/E"},
        {"A m 7", "Am7"},
        {"C7 (b9)", "C7♭9"},
        // Aliases of catalogue entries.
        {"Cadd11", "Cadd4"},
        {"C(add11)", "Cadd4"},
        {"Cm(add11)", "Cmadd4"},
        {"Cmb5", "Cdim"},
        {"Cmaj6", "C6"},
        {"Cm6/9", "Cm69"},
        // Strict texts stay as they are.
        {"C", "C"},
        {"C-7", "C-7"},
        {"C+", "C+"},
        {"C6/9", "C6/9"},
        {"Cm/maj7", "Cm/maj7"},
        {"B♭m7♭5/F", "B♭m7♭5/F"},
    };
    for (const auto& [typed, strict] : cases) {
        EXPECT_EQ(read_as(typed), strict) << typed;
        // Reading a strict text again must leave it as it is, so a text can be read repeatedly
        // without drifting.
        EXPECT_EQ(read_as(strict), strict) << typed;
        EXPECT_NO_THROW(search(from_utf8(strict))) << strict;
    }
}

TEST_F(ChordTextTest, RefusedTextsNameThePartAndWhatItAccepts) {
    // These three rules end most of the messages below, each after its own quoted piece; the
    // parenthesis errors have wording of their own.
    const std::u16string root_rule =
        u"a chord starts with a capital A to G, then ♯ or ♭ (# or b) if any";
    const std::u16string type_rule =
        u"use a symbol of the chord types (such as m, 7, maj7, m7♭5, dim7, sus4, add9), then "
        u"alterations such as ♭5 or (♯9) and a bass such as /E";
    const std::u16string bass_rule =
        u"after \"/\" comes a note A to G, optionally with ♯ (#) or ♭ (b), and nothing after it";
    // The quoted piece is what remains once the part before it has been read: Cxyz blames xyz
    // after the root, and C/E7 blames E7 after the slash. In C/Ebb the second b is left over after
    // E♭, so the whole bass is refused. Text made of spaces counts as missing.
    const struct {
        const char* typed;
        ChordTextPart part;
        std::u16string message;
    } cases[] = {
        {"", ChordTextPart::Root, u"Missing chord name: " + root_rule},
        {"   ", ChordTextPart::Root, u"Missing chord name: " + root_rule},
        {"am7", ChordTextPart::Root, u"Invalid root note \"a\": " + root_rule},
        {"H7", ChordTextPart::Root, u"Invalid root note \"H\": " + root_rule},
        {"Cxyz", ChordTextPart::ChordType, u"Invalid chord type \"xyz\": " + type_rule},
        {"C(b9", ChordTextPart::ChordType,
         u"Invalid chord type \"(b9\": each opening parenthesis needs a closing one"},
        {"C7b9)", ChordTextPart::ChordType,
         u"Invalid chord type \"7b9)\": a closing parenthesis without an opening one"},
        {"C/", ChordTextPart::Bass, u"Invalid bass note \"\": " + bass_rule},
        {"C/H", ChordTextPart::Bass, u"Invalid bass note \"H\": " + bass_rule},
        {"C/E7", ChordTextPart::Bass, u"Invalid bass note \"E7\": " + bass_rule},
        {"C/Ebb", ChordTextPart::Bass, u"Invalid bass note \"Ebb\": " + bass_rule},
        // Typed text is quoted on one line, and cut short.
        {"Cx\x01y", ChordTextPart::ChordType, u"Invalid chord type \"x?y\": " + type_rule},
        {"C7b9xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", ChordTextPart::ChordType,
         u"Invalid chord type \"7b9xxxxxxxxxxxxxxxxxxxxx…\": " + type_rule},
    };
    for (const auto& c : cases) {
        const ChordTextReading reading = ChordFinder::ReadChordText(from_utf8(c.typed));
        EXPECT_FALSE(reading.IsRead()) << c.typed;
        EXPECT_EQ(reading.FailedPart(), c.part) << c.typed;
        EXPECT_EQ(to_utf8(reading.Message()), to_utf8(c.message)) << c.typed;
        // A refused reading carries no text, so a caller who overlooks IsRead() has no half-read
        // chord to search for.
        EXPECT_TRUE(reading.Text().empty()) << c.typed;
    }
    // Search itself stays strict: it adds a second alteration of one degree up.
    ChordFinder finder;
    // This shows that the text is accepted, not that both ninths are in the chord; the reader
    // writes that chord as C7(♭9,♯9) to keep the two apart.
    finder.ChordSpec(u"C7♭9♯9");
    EXPECT_NO_THROW(finder.Search());
    finder.ChordSpec(u"C7(♭9)");
    EXPECT_THROW(finder.Search(), InvalidChordSpecException);
}

TEST_F(ChordTextTest, ReadsOnSeveralThreadsAsOnOne) {
    const std::u16string texts[] = {u"Bb7", u"Am(maj7)", u"C7b9#9", u"D/f#", u"Cxyz", u"C°7"};
    std::vector<ChordTextReading> expected;
    for (const std::u16string& text : texts) expected.push_back(ChordFinder::ReadChordText(text));
    // One counter per thread: a thread writes only its own element and the vector keeps its size,
    // so no lock is needed.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        // t is copied because the loop goes on changing it; the rest is captured by reference and
        // outlives the threads, which are joined before the test ends.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Each thread starts one text further on, so at step 0 they read texts 0, 1, 2 and
                // 3. The 300 steps go 50 times round the six texts.
                const std::size_t k = (t + static_cast<std::size_t>(i)) % std::size(texts);
                if (!(ChordFinder::ReadChordText(texts[k]) == expected[k])) ++mismatches[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// Every symbol of the catalogue file, as the catalogue holds it.
std::vector<std::u16string> catalogue_symbols() {
    // If the file cannot be opened the list comes back empty without an error; the minimum counts
    // in the two tests that use it catch that.
    std::ifstream in(TAVRILO_SOURCE_DIR "/data/chord_types.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    std::vector<std::u16string> symbols;
    for (std::size_t at = xml.find("<symbol>"); at != std::string::npos;
         at = xml.find("<symbol>", at + 1)) {
        // 8 is the length of the opening tag. The symbol runs to the next angle bracket, so an
        // element with nothing in it gives an empty symbol, which the tests allow for.
        const std::size_t begin = at + 8;
        std::u16string symbol;
        for (char ch : xml.substr(begin, xml.find('<', begin) - begin)) {
            // The file writes ♭ as ! and ♯ as #. Other characters are widened byte by byte, which
            // holds for ASCII; a multi-byte character would come apart.
            symbol += ch == '!' ? u'♭' : ch == '#' ? u'♯' : static_cast<char16_t>(ch);
        }
        symbols.push_back(symbol);
    }
    return symbols;
}

std::u16string ascii(std::u16string text) {
    for (char16_t& ch : text) {
        if (ch == u'♭') ch = u'b';
        if (ch == u'♯') ch = u'#';
    }
    return text;
}

// The symbols lead sheets mean otherwise than the catalogue (D4, C^, C7alt), which the
// reader takes as lead sheets do.
bool read_otherwise(const std::u16string& symbol) {
    return symbol == u"4" || symbol == u"^" || symbol == u"^♯5" || symbol == u"7alt" ||
           symbol == u"alt7";
}

TEST_F(ChordTextTest, EverySymbolOnEveryRootReadsAsSearchReadsIt) {
    // Set through a temporary, so this relies on finders sharing the instrument: search() builds
    // its own finder and sets none.
    ChordFinder().SetGuitar({40, 45, 50}, 12, 0, 4);
    const std::u16string roots[] = {u"C",  u"C♯", u"D♭", u"D",  u"D♯", u"E♭", u"E",  u"F", u"F♯",
                                    u"G♭", u"G",  u"G♯", u"A♭", u"A",  u"A♯", u"B♭", u"B"};
    const std::vector<std::u16string> symbols = catalogue_symbols();
    ASSERT_GT(symbols.size(), 250u);
    int compared = 0;
    for (const std::u16string& root : roots) {
        for (const std::u16string& symbol : symbols) {
            const std::u16string unicode = root + symbol;
            const Searched strict = search(unicode);
            // A "b" right after a natural root is the root's flat, so a symbol that begins
            // with the letter b ("b9sus") reads otherwise there: "Cb9sus" is C♭9sus.
            if (root.size() == 1 && !symbol.empty() && symbol[0] == u'b') continue;
            if (read_otherwise(symbol)) continue;
            const std::u16string forms[] = {unicode, ascii(unicode)};
            for (const std::u16string& typed : forms) {
                const ChordTextReading reading = ChordFinder::ReadChordText(typed);
                ASSERT_TRUE(reading.IsRead())
                    << to_utf8(typed) << ": " << to_utf8(reading.Message());
                // The root must keep its own spelling: a C♯ that came back as D♭ would have the
                // same note classes and could slip past the next check.
                EXPECT_EQ(reading.Text().substr(0, root.size()), root) << to_utf8(typed);
                EXPECT_EQ(search(reading.Text()), strict)
                    << to_utf8(typed) << " read as " << to_utf8(reading.Text());
                ++compared;
            }
        }
    }
    // The floor of 8500 is 17 roots times 500 readings, so skips that grew too wide would fail the
    // test instead of quietly emptying it.
    EXPECT_GT(compared, 17 * 500);
}

std::string shown(const std::set<int>& classes) {
    std::string out;
    for (int n : classes) out += (out.empty() ? "" : " ") + std::to_string(n);
    return out;
}

// Every reading agrees with itself: the notes of the chord Search makes of its text, the
// formula it reports and the first fingering found. Every catalogue symbol and its ASCII
// spelling on twelve roots, and composed forms (chord_symbols_test.cpp has them all).
TEST_F(ChordTextTest, EveryReadingNamesItsOwnNotes) {
    ChordFinder finder;
    std::vector<std::u16string> types;
    for (const std::u16string& symbol : catalogue_symbols()) {
        types.push_back(symbol);
        if (ascii(symbol) != symbol) types.push_back(ascii(symbol));
    }
    for (const char16_t* composed :
         {u"m7b9",  u"7b9#9",    u"13(b9,#9)", u"7#5b5",   u"7(no3)",  u"add9(no3)", u"MI7(omit5)",
          u"alt",   u"maj7sus4", u"Δsus(b5)",  u"6sus4",   u"maj11+9", u"m7(#11)",   u"maj7(b13)",
          u"7sus2", u"(#11)",    u"m9(#11)",   u"7b9#9#5", u"m7b5b9",  u"6(b9)"}) {
        types.push_back(composed);
    }
    // The roots rise by semitones from C, so the index r is also the root's pitch class, which the
    // formula arithmetic below depends on.
    const std::u16string roots[] = {u"C",  u"D♭", u"D",  u"E♭", u"E",  u"F",
                                    u"F♯", u"G",  u"A♭", u"A",  u"B♭", u"B"};
    int checked = 0;
    int fingered = 0;
    for (int r = 0; r < 12; ++r) {
        for (const std::u16string& type : types) {
            // A symbol that begins with b reads as the root's flat after a natural root.
            if (!type.empty() && type[0] == u'b' && roots[r].size() == 1) continue;
            const ChordTextReading reading = ChordFinder::ReadChordText(roots[r] + type);
            ASSERT_TRUE(reading.IsRead()) << to_utf8(roots[r] + type);
            ChordFinder search_finder;
            search_finder.ResultLimit(1);
            search_finder.ChordSpec(reading.Text());
            search_finder.Search();
            // The formula's labels against the chord's notes, degree by degree.
            std::set<int> formula_classes;
            std::set<int> required;
            std::u16string formula = reading.Formula() + u",";
            for (std::size_t start = 0, comma;
                 (comma = formula.find(u',', start)) != std::u16string::npos; start = comma + 1) {
                std::u16string label = formula.substr(start, comma - start);
                label.erase(std::remove(label.begin(), label.end(), u' '), label.end());
                // A label in parentheses, such as (5), is a note the fingering may leave out. The
                // spaces had to go first, or one could hide the parenthesis.
                const bool optional = label.front() == u'(';
                int alteration = 0;
                int degree = 0;
                // Signs count down or up and digits build the degree, so ♭13 gives -1 and 1 * 10 +
                // 3 = 13; parentheses match no branch.
                for (char16_t ch : label) {
                    if (ch == u'♭') --alteration;
                    if (ch == u'♯') ++alteration;
                    if (ch >= u'0' && ch <= u'9') degree = degree * 10 + (ch - u'0');
                }
                // Semitones of the natural degrees, indexed by degree: the 3 is 4 and the 7 is 11,
                // while 9, 11 and 13 have the values of 2, 4 and 6. The zeros at 0, 8, 10 and 12
                // only fill the gaps.
                static constexpr int natural[] = {0, 0, 2, 4, 5, 7, 9, 11, 0, 2, 0, 5, 0, 9};
                // The ♭7 of B♭ (r = 10) gives 11 - 1 + 10 = 20, which wraps to 8, an A♭.
                const int pc = ((natural[degree] + alteration + r) % 12 + 12) % 12;
                formula_classes.insert(pc);
                if (!optional) required.insert(pc);
            }
            const std::vector<int> classes = note_classes(search_finder);
            const std::set<int> chord_classes(classes.begin() + 1, classes.end());
            EXPECT_EQ(shown(chord_classes), shown(formula_classes))
                << to_utf8(roots[r] + type) << " read as " << to_utf8(reading.Text()) << ", "
                << to_utf8(reading.Formula());
            if (search_finder.SearchResults().Count() > 0) {
                ++fingered;
                std::set<int> sounding;
                for (const GuitarChordNote& note : search_finder.SearchResults()[0].Notes()) {
                    sounding.insert(note.Pitch() % 12);
                }
                // A slash may bring a bass that the formula does not list, so for such a text
                // extra notes are let pass; the required ones are checked all the same.
                const bool bass_outside = reading.Text().find(u'/') != std::u16string::npos;
                for (int pc : required) {
                    EXPECT_TRUE(sounding.count(pc)) << to_utf8(reading.Text()) << " lacks " << pc;
                }
                for (int pc : sounding) {
                    EXPECT_TRUE(formula_classes.count(pc) || bass_outside)
                        << to_utf8(reading.Text()) << " sounds " << pc;
                }
            }
            // A catalogue entry keeps its name and formula; anything else is named anew.
            for (const ChordTypeInfo& info : finder.ChordTypes()) {
                // Sharing a name with a catalogue entry obliges a reading to share its formula
                // too, so an altered chord cannot go by the name of the plain one.
                EXPECT_FALSE(info.Name() == reading.Name() && info.Formula() != reading.Formula())
                    << to_utf8(roots[r] + type) << ": a catalogue name for other notes";
            }
            ++checked;
        }
    }
    // Floors against an empty run: more than 12 * 350 = 4200 readings, and fingerings for more
    // than three quarters of them.
    EXPECT_GT(checked, 12 * 350);
    EXPECT_GT(fingered, checked * 3 / 4);
}

// ---- Spelling ----

TEST(NoteSpelling, DegreesTakeTheirLetterFromTheRootAsWritten) {
    // The degree fixes the letter, the semitones fix the pitch, and a sign makes up the
    // difference. For G♯ and degree 3 the letter is B and the pitch 8 + 4 = 12, class 0; B is 11,
    // so the name is B♯. For C, degree 7 and 9 semitones, B would need two flats, so the name is
    // A.
    const struct {
        const char16_t* root;
        int degree;
        int semitones;
        const char16_t* name;
    } cases[] = {
        {u"B♭", 3, 4, u"D"},
        {u"C", 7, 10, u"B♭"},
        {u"F♯", 3, 3, u"A"},
        {u"B", 5, 6, u"F"},
        {u"C", 4, 5, u"F"},
        {u"C", 2, 2, u"D"},
        {u"C", 9, 13, u"D♭"},
        {u"C", 11, 18, u"F♯"},
        {u"C", 13, 20, u"A♭"},
        {u"G♯", 3, 4, u"B♯"},
        {u"F", 5, 6, u"C♭"},
        {u"D♭", 3, 3, u"F♭"},
        {u"C♯", 7, 9, u"B♭"},
        {u"Bb", 3, 4, u"D"},
        {u"F#", 7, 10, u"E"},
        // A double sign becomes the simpler name: the natural, else one sign the same way.
        {u"C", 7, 9, u"A"},
        {u"G♯", 7, 11, u"G"},
        {u"A♯", 3, 4, u"D"},
        {u"G♭", 7, 9, u"E♭"},
        {u"D♯", 7, 11, u"D"},
        {u"B♯", 3, 4, u"E"},
        // Not a root, or not a degree.
        {u"c", 3, 4, u""},
        {u"H", 3, 4, u""},
        {u"C", 0, 0, u""},
        {u"C", 14, 4, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_utf8(SpellDegree(c.root, c.degree, c.semitones)), to_utf8(c.name))
            << to_utf8(c.root) << " " << c.degree;
    }
    // With semitones alone the letter has to be chosen too: six come out as a raised fourth from C
    // (F♯) but as a lowered fifth from F (C♭) and B♭ (F♭). A negative count wraps, so -2 from C is
    // B♭, as 10 is.
    EXPECT_EQ(SpellInterval(u"C", 6), u"F♯");
    EXPECT_EQ(SpellInterval(u"F", 6), u"C♭");
    EXPECT_EQ(SpellInterval(u"B♭", 6), u"F♭");
    EXPECT_EQ(SpellInterval(u"D", 4), u"F♯");
    EXPECT_EQ(SpellInterval(u"C", 10), u"B♭");
    EXPECT_EQ(SpellInterval(u"G", 11), u"F♯");
    EXPECT_EQ(SpellInterval(u"C", -2), u"B♭");
    // The flag leans towards sharps without forcing them: 1 and 8 turn from D♭ and A♭ into C♯ and
    // G♯, while 3 and 10 stay E♭ and B♭ with it, and 6 is F♯ without it. -1 wraps to 11, B.
    EXPECT_EQ(ChartRootName(1, false), u"D♭");
    EXPECT_EQ(ChartRootName(1, true), u"C♯");
    EXPECT_EQ(ChartRootName(8, false), u"A♭");
    EXPECT_EQ(ChartRootName(8, true), u"G♯");
    EXPECT_EQ(ChartRootName(6, false), u"F♯");
    EXPECT_EQ(ChartRootName(3, true), u"E♭");
    EXPECT_EQ(ChartRootName(10, true), u"B♭");
    EXPECT_EQ(ChartRootName(-1, false), u"B");
}

// The names a chart prints for a chord: each chord note's spelled name in formula order, then
// a bass outside the chord; every result must name a pitch class the same way.
std::string chart_names(const std::u16string& chord) {
    ChordFinder finder;
    finder.ChordSpec(chord);
    finder.Search();
    std::map<int, std::u16string> by_class;
    for (const GuitarChord& result : finder.SearchResults()) {
        for (const GuitarChordNote& note : result.Notes()) {
            // emplace leaves an existing entry alone, so it->second is the first name seen for the
            // class, and the next line compares later ones with it. Octaves share a class and so
            // must share a name.
            const auto [it, added] = by_class.emplace(note.Pitch() % 12, note.SpelledName());
            if (it->second != note.SpelledName()) return "two names for one note";
        }
    }
    std::string names;
    std::set<int> chord_classes;
    // The order comes from the chord's own note list, past entry 0. A class that no result sounds
    // would print as an empty name and fail the comparison.
    for (std::size_t i = 1; i < finder.ChordNoteClasses().size(); ++i) {
        const int pc = static_cast<int>(finder.ChordNoteClasses()[i]);
        chord_classes.insert(pc);
        names += (names.empty() ? "" : " ") + to_utf8(by_class[pc]);
    }
    // What is left in the map sounds but is not in the chord, which for C/B♭ is the bass: C E G
    // /B♭.
    for (const auto& [pc, name] : by_class) {
        if (!chord_classes.contains(pc)) names += " /" + to_utf8(name);
    }
    return names;
}

// The names follow the chord's root and not the pitch alone: class 10 is B♭ in B♭ but A♯ in A♯,
// whose fifth is E♯ and whose third, a C with two sharps, is written D.
TEST_F(ChordTextTest, ResultsSpellTheirNotesFromTheChord) {
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"C", "C E G"},          {u"B♭", "B♭ D F"},       {u"A♯", "A♯ D E♯"},
        {u"E♭m7", "E♭ G♭ B♭ D♭"}, {u"F♯m7♭5", "F♯ A C E"}, {u"A♭maj7", "A♭ C E♭ G"},
        {u"D♭7", "D♭ F A♭ C♭"},   {u"B7", "B D♯ F♯ A"},    {u"C♯dim7", "C♯ E G B♭"},
        {u"G♭", "G♭ B♭ D♭"},      {u"Cm", "C E♭ G"},       {u"C7", "C E G B♭"},
        {u"Csus4", "C F G"},      {u"D/F♯", "D F♯ A"},     {u"C/B♭", "C E G /B♭"},
        {u"C7♭5", "C E G♭ B♭"},
    };
    for (const auto& [chord, names] : cases) {
        EXPECT_EQ(chart_names(chord), names) << to_utf8(chord);
    }
}

TEST_F(ChordTextTest, TypedFingeringsAreSpelledFromTheRootTheyMark) {
    // Takes notations that parse. Each sounding string gives its name in turn, so repeated notes
    // are printed again, and an X string gives none.
    const auto names = [](const char16_t* notation) {
        std::optional<std::u16string> error;
        const std::optional<GuitarChord> chord = ChordFinder::ConstructChord(notation, error);
        std::string out;
        for (const GuitarChordNote& note : chord->Notes()) {
            out += (out.empty() ? "" : " ") + to_utf8(note.SpelledName());
        }
        return out;
    };
    // R marks the string with the root. From F♯ the fifth is C♯ and the third A♯; without the mark
    // the same frets print D♭ and B♭.
    EXPECT_EQ(names(u"[2R 4 4 3 2 2]"), "F♯ C♯ F♯ A♯ C♯ F♯");
    // Without a root, each note as charts name it alone.
    EXPECT_EQ(names(u"[2 4 4 3 2 2]"), "F♯ D♭ F♯ B♭ D♭ F♯");
    EXPECT_EQ(names(u"[X 1R 3 3 3 1]"), "B♭ F B♭ D F");
}

}  // namespace
