// Chord symbols as real books, lead sheets, chord sites and worship charts write them: the
// notes a musician reads from each, the symbols refused with their messages, and a sweep
// showing that every reading names itself as its notes are.
#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "facade_support.h"

namespace {

using namespace facade_test;

using ChordSymbolTest = FacadeTest;

// The semitones above the root (0 to 11) of every note of the chord Search makes of `text`.
std::set<int> intervals_of(const std::u16string& text) {
    ChordFinder finder;
    finder.ChordSpec(text);
    finder.Search();
    const std::vector<int> classes = note_classes(finder);
    std::set<int> out;
    // Entry 0 is skipped and entry 1 serves as the root. Adding 12 before the second % 12 brings a
    // negative difference back into 0 to 11: for B♭7 the third is class 2 and the root 10, so 2 -
    // 10 = -8 becomes 4.
    for (std::size_t i = 1; i < classes.size(); ++i) {
        out.insert(((classes[i] - classes[1]) % 12 + 12) % 12);
    }
    return out;
}

// The numbers may stand in any order, since the set sorts them and merges repeats. Reading stops
// at the first thing that is not a number, so a typo in a table row shortens the expected set
// instead of raising an error.
std::set<int> parse_intervals(const char* text) {
    std::istringstream in(text);
    std::set<int> out;
    for (int n; in >> n;) out.insert(n);
    return out;
}

// A set runs in ascending order, so equal sets give equal strings, and comparing the strings makes
// a failed expectation print both note lists, such as "0 4 7".
std::string shown(const std::set<int>& intervals) {
    std::string out;
    for (int n : intervals) out += (out.empty() ? "" : " ") + std::to_string(n);
    return out;
}

// One row of the tables below. The intervals count from the chord's own root, so F#m and Cm have
// the same list, 0 3 7.
struct Symbol_case {
    const char* typed;
    const char* intervals;  // semitones above the root, as a musician reads the symbol
};

// Each symbol reads as a text whose chord has the notes the symbol names, with a name and
// a formula.
template <std::size_t N>
void expect_notes(const Symbol_case (&cases)[N]) {
    for (const Symbol_case& c : cases) {
        const ChordTextReading reading = ChordFinder::ReadChordText(from_utf8(c.typed));
        // ASSERT leaves this helper at the first symbol that is refused, because there is no text
        // to search for then; the rows after it go unchecked in that run. The EXPECT checks below
        // let the loop go on.
        ASSERT_TRUE(reading.IsRead()) << c.typed << ": " << to_utf8(reading.Message());
        // Two steps are tested together: the reader turns the typed symbol into a text, and Search
        // makes a chord of that text. The message gives the text in between, which tells the two
        // apart when the notes differ.
        EXPECT_EQ(shown(intervals_of(reading.Text())), shown(parse_intervals(c.intervals)))
            << c.typed << " read as " << to_utf8(reading.Text());
        EXPECT_FALSE(reading.Name().empty()) << c.typed;
        EXPECT_FALSE(reading.Formula().empty()) << c.typed;
    }
}

// Letter case decides between CM (major) and Cm (minor), but the longer forms CMI, CMIN and CMin
// are minor while CMA and CMAJ are major. An altered fifth replaces the natural one: C(b5) is 0 4
// 6, with no 7. C5 and C(no3) meet in the same two notes.
TEST_F(ChordSymbolTest, TriadsAndPowerChords) {
    const Symbol_case cases[] = {
        {"C", "0 4 7"},      {"CM", "0 4 7"},     {"Cmaj", "0 4 7"},   {"CMAJ", "0 4 7"},
        {"CMA", "0 4 7"},    {"Cma", "0 4 7"},    {"Cm", "0 3 7"},     {"Cmi", "0 3 7"},
        {"Cmin", "0 3 7"},   {"CMI", "0 3 7"},    {"CMIN", "0 3 7"},   {"CMin", "0 3 7"},
        {"C-", "0 3 7"},     {"Cdim", "0 3 6"},   {"CDIM", "0 3 6"},   {"C°", "0 3 6"},
        {"Co", "0 3 6"},     {"Cmb5", "0 3 6"},   {"Cm(b5)", "0 3 6"}, {"Caug", "0 4 8"},
        {"CAUG", "0 4 8"},   {"C+", "0 4 8"},     {"C+5", "0 4 8"},    {"C(#5)", "0 4 8"},
        {"C(b5)", "0 4 6"},  {"CM(b5)", "0 4 6"}, {"C5", "0 7"},       {"C(no3)", "0 7"},
        {"Cm(#5)", "0 3 8"}, {"F#m", "0 3 7"},    {"Bbaug", "0 4 8"},  {"Ebdim", "0 3 6"},
    };
    expect_notes(cases);
}

// A sus drops the third, while an add keeps it: Csus4 is 0 5 7 and Cadd4 is 0 4 5 7. A bare 4
// after the root counts as a sus (D4 is 0 5 7), but a bare 2 adds to the triad (C2 is 0 2 4 7),
// and after m the 4 adds too (Am4 is 0 3 5 7). In C7sus4add3 the add puts the third back beside
// the 4.
TEST_F(ChordSymbolTest, SuspensionsAndTheNumbersTwoAndFour) {
    const Symbol_case cases[] = {
        {"Csus", "0 5 7"},
        {"Csus4", "0 5 7"},
        {"CSUS", "0 5 7"},
        {"CSUS4", "0 5 7"},
        {"Csus2", "0 2 7"},
        {"CSUS2", "0 2 7"},
        {"Csus2sus4", "0 2 5 7"},
        {"Csus24", "0 2 5 7"},
        {"Csus4(add9)", "0 2 5 7"},
        {"C7sus", "0 5 7 10"},
        {"C7SUS", "0 5 7 10"},
        {"C7sus4", "0 5 7 10"},
        {"C9sus4", "0 2 5 7 10"},
        {"C9sus", "0 2 5 7 10"},
        {"C13sus4", "0 2 5 7 9 10"},
        {"C7sus2", "0 2 7 10"},
        {"Cmaj7sus4", "0 5 7 11"},
        {"CMA7SUS4", "0 5 7 11"},
        {"C6sus4", "0 5 7 9"},
        {"C7sus4(b9)", "0 1 5 7 10"},
        {"C7susb9", "0 1 5 7 10"},
        {"CΔsus(b5)", "0 5 6 11"},
        {"D4", "0 5 7"},
        {"A4", "0 5 7"},
        {"E4", "0 5 7"},
        {"C2", "0 2 4 7"},
        {"Am4", "0 3 5 7"},
        {"Cm(add4)", "0 3 5 7"},
        {"Cadd4", "0 4 5 7"},
        {"C(add11)", "0 4 5 7"},
        {"C7sus4add3", "0 4 5 7 10"},
    };
    expect_notes(cases);
}

// An added degree brings no seventh: C(9) is 0 2 4 7, where C9 has the 10 as well. A ♯11 joins the
// natural fifth, so C(#11) is 0 4 6 7, but a ♭5 takes its place, so C6(b5) is 0 4 6 9. Both put a
// note on 6; the degree written decides whether the 7 stays.
TEST_F(ChordSymbolTest, SixthsAndAddedDegrees) {
    const Symbol_case cases[] = {
        {"C6", "0 4 7 9"},        {"CM6", "0 4 7 9"},     {"Cmaj6", "0 4 7 9"},
        {"CMA6", "0 4 7 9"},      {"Cm6", "0 3 7 9"},     {"CMI6", "0 3 7 9"},
        {"C-6", "0 3 7 9"},       {"C6/9", "0 2 4 7 9"},  {"C69", "0 2 4 7 9"},
        {"C6add9", "0 2 4 7 9"},  {"Cm6/9", "0 2 3 7 9"}, {"Cm69", "0 2 3 7 9"},
        {"CMI6/9", "0 2 3 7 9"},  {"Cadd9", "0 2 4 7"},   {"C(add9)", "0 2 4 7"},
        {"CADD9", "0 2 4 7"},     {"Cadd2", "0 2 4 7"},   {"C(9)", "0 2 4 7"},
        {"Cm(add9)", "0 2 3 7"},  {"Cmadd9", "0 2 3 7"},  {"CMI(ADD9)", "0 2 3 7"},
        {"Cm(9)", "0 2 3 7"},     {"Cm2", "0 2 3 7"},     {"Cadd9(no3)", "0 2 7"},
        {"C(addb9)", "0 1 4 7"},  {"C(#11)", "0 4 6 7"},  {"C(add#11)", "0 4 6 7"},
        {"C6(#11)", "0 4 6 7 9"}, {"C6(b5)", "0 4 6 9"},  {"Cm(b6)", "0 3 7 8"},
        {"Cmb6", "0 3 7 8"},      {"C(b13)", "0 4 7 8"},
    };
    expect_notes(cases);
}

// The seventh is 11 for maj7, 10 for 7 and m7, and 9 for dim7, which sets Cdim7 (0 3 6 9) apart
// from Cø7 (0 3 6 10). The slash in Cm/maj7 belongs to the quality and does not start a bass. A +
// or - before the 5 means ♯ or ♭, so C7+5 equals C7#5 and C7-5 equals C7b5, and a lone + before or
// after the 7 raises the fifth too.
TEST_F(ChordSymbolTest, SeventhsInEveryQuality) {
    const Symbol_case cases[] = {
        {"C7", "0 4 7 10"},         {"Cdom", "0 4 7 10"},      {"Cmaj7", "0 4 7 11"},
        {"CMaj7", "0 4 7 11"},      {"CMAJ7", "0 4 7 11"},     {"CMA7", "0 4 7 11"},
        {"Cma7", "0 4 7 11"},       {"CM7", "0 4 7 11"},       {"CΔ", "0 4 7 11"},
        {"CΔ7", "0 4 7 11"},        {"C^", "0 4 7 11"},        {"C^7", "0 4 7 11"},
        {"Cm7", "0 3 7 10"},        {"Cmi7", "0 3 7 10"},      {"Cmin7", "0 3 7 10"},
        {"CMI7", "0 3 7 10"},       {"CMIN7", "0 3 7 10"},     {"C-7", "0 3 7 10"},
        {"Cm7b5", "0 3 6 10"},      {"Cm7(b5)", "0 3 6 10"},   {"Cmi7b5", "0 3 6 10"},
        {"CMI7(b5)", "0 3 6 10"},   {"C-7b5", "0 3 6 10"},     {"Cø", "0 3 6 10"},
        {"Cø7", "0 3 6 10"},        {"Ch7", "0 3 6 10"},       {"Cdim7", "0 3 6 9"},
        {"C°7", "0 3 6 9"},         {"Co7", "0 3 6 9"},        {"CDIM7", "0 3 6 9"},
        {"CmMaj7", "0 3 7 11"},     {"CmM7", "0 3 7 11"},      {"Cm(maj7)", "0 3 7 11"},
        {"Cm(ma7)", "0 3 7 11"},    {"CmiMa7", "0 3 7 11"},    {"CMI(MA7)", "0 3 7 11"},
        {"Cm/maj7", "0 3 7 11"},    {"C-Δ7", "0 3 7 11"},      {"CmΔ", "0 3 7 11"},
        {"Cdim(maj7)", "0 3 6 11"}, {"C°(maj7)", "0 3 6 11"},  {"C+7", "0 4 8 10"},
        {"C7+", "0 4 8 10"},        {"Caug7", "0 4 8 10"},     {"C7#5", "0 4 8 10"},
        {"C7(#5)", "0 4 8 10"},     {"C7+5", "0 4 8 10"},      {"C+maj7", "0 4 8 11"},
        {"C+(maj7)", "0 4 8 11"},   {"Cmaj7#5", "0 4 8 11"},   {"C+M7", "0 4 8 11"},
        {"C7b5", "0 4 6 10"},       {"C7(b5)", "0 4 6 10"},    {"C7-5", "0 4 6 10"},
        {"Cmaj7b5", "0 4 6 11"},    {"C7no5", "0 4 10"},       {"C7(no5)", "0 4 10"},
        {"C7(no3)", "0 7 10"},      {"CMI7(omit5)", "0 3 10"}, {"Cm7(no5)", "0 3 10"},
        {"C7(omit3)", "0 7 10"},    {"Bb7", "0 4 7 10"},       {"F#m7b5", "0 3 6 10"},
    };
    expect_notes(cases);
}

// A plain 13 brings the ninth with it and an added one does not: C13 is 0 2 4 7 9 10, C7(13) is 0
// 4 7 9 10. C11 leaves out the major third (0 2 5 7 10), but Cm11 and Cmaj11 keep theirs, and C13
// goes without the eleventh. Cmaj#11 takes a major seventh although no 7 is written.
TEST_F(ChordSymbolTest, NinthsEleventhsAndThirteenths) {
    const Symbol_case cases[] = {
        {"C9", "0 2 4 7 10"},           {"C7(9)", "0 2 4 7 10"},      {"C7add9", "0 2 4 7 10"},
        {"Cmaj9", "0 2 4 7 11"},        {"CM9", "0 2 4 7 11"},        {"CMA9", "0 2 4 7 11"},
        {"CΔ9", "0 2 4 7 11"},          {"C^9", "0 2 4 7 11"},        {"Cmaj7(9)", "0 2 4 7 11"},
        {"Cm9", "0 2 3 7 10"},          {"CMI9", "0 2 3 7 10"},       {"Cm7(9)", "0 2 3 7 10"},
        {"CmMaj9", "0 2 3 7 11"},       {"Cm(maj9)", "0 2 3 7 11"},   {"Cø9", "0 2 3 6 10"},
        {"Cm9b5", "0 2 3 6 10"},        {"C9b5", "0 2 4 6 10"},       {"C9(b5)", "0 2 4 6 10"},
        {"C9#5", "0 2 4 8 10"},         {"C+9", "0 2 4 8 10"},        {"Caug9", "0 2 4 8 10"},
        {"C9#11", "0 2 4 6 7 10"},      {"C9(#11)", "0 2 4 6 7 10"},  {"C11", "0 2 5 7 10"},
        {"Cm11", "0 2 3 5 7 10"},       {"CMI11", "0 2 3 5 7 10"},    {"Cm7(11)", "0 3 5 7 10"},
        {"Cm7add11", "0 3 5 7 10"},     {"Cmaj11", "0 2 4 5 7 11"},   {"CM11", "0 2 4 5 7 11"},
        {"C13", "0 2 4 7 9 10"},        {"C7(13)", "0 4 7 9 10"},     {"C7add13", "0 4 7 9 10"},
        {"Cmaj13", "0 2 4 7 9 11"},     {"CM13", "0 2 4 7 9 11"},     {"CMA13", "0 2 4 7 9 11"},
        {"Cm13", "0 2 3 7 9 10"},       {"CMI13", "0 2 3 7 9 10"},    {"C13#11", "0 2 4 6 7 9 10"},
        {"C13(#11)", "0 2 4 6 7 9 10"}, {"Cmaj9#11", "0 2 4 6 7 11"}, {"Cmaj7#11", "0 4 6 7 11"},
        {"Cmaj7(#11)", "0 4 6 7 11"},   {"CΔ(#11)", "0 4 6 7 11"},    {"Cmaj#11", "0 4 6 7 11"},
        {"C13sus", "0 2 5 7 9 10"},     {"Cm11b5", "0 2 3 5 6 10"},   {"Cø11", "0 2 3 5 6 10"},
    };
    expect_notes(cases);
}

// Order, commas, spaces and separate parentheses make no difference to the notes, as the six
// spellings of 0 1 4 6 10 show. A ♭9 and a ♯9 can stand together on 1 and 3, and a ♭5 and a ♯5 on
// 6 and 8. The natural fifth drops out beside an altered one; C7b6 and C7(b9,b13) keep it where
// C7b13 does not.
TEST_F(ChordSymbolTest, AlteredDominantsInAnyOrder) {
    const Symbol_case cases[] = {
        {"C7b9", "0 1 4 7 10"},
        {"C7(b9)", "0 1 4 7 10"},
        {"C7-9", "0 1 4 7 10"},
        {"C7#9", "0 3 4 7 10"},
        {"C7(#9)", "0 3 4 7 10"},
        {"C7+9", "0 3 4 7 10"},
        {"C7b5b9", "0 1 4 6 10"},
        {"C7b9b5", "0 1 4 6 10"},
        {"C7(b5,b9)", "0 1 4 6 10"},
        {"C7(b9,b5)", "0 1 4 6 10"},
        {"C7(b5)(b9)", "0 1 4 6 10"},
        {"C7 b5 b9", "0 1 4 6 10"},
        {"C7b13b9", "0 1 4 7 8 10"},
        {"C7b9b13", "0 1 4 7 8 10"},
        {"C7(b9,b13)", "0 1 4 7 8 10"},
        {"C7#5b9", "0 1 4 8 10"},
        {"C7b9#5", "0 1 4 8 10"},
        {"C7(#5,b9)", "0 1 4 8 10"},
        {"C7#5#9", "0 3 4 8 10"},
        {"C7#9#5", "0 3 4 8 10"},
        {"C7(#9,#5)", "0 3 4 8 10"},
        {"C7#9b5", "0 3 4 6 10"},
        {"C7b5#9", "0 3 4 6 10"},
        {"C7#9b13", "0 3 4 7 8 10"},
        {"C7b9#11", "0 1 4 6 7 10"},
        {"C7#11b9", "0 1 4 6 7 10"},
        {"C7(b9,#11)", "0 1 4 6 7 10"},
        {"C7#9#11", "0 3 4 6 7 10"},
        {"C7#11", "0 4 6 7 10"},
        {"C7(#11)", "0 4 6 7 10"},
        // The catalogue's 7♭13 leaves the fifth out, as players do beside the ♭13.
        {"C7b13", "0 4 8 10"},
        {"C7(b13)", "0 4 8 10"},
        {"C7b6", "0 4 7 8 10"},
        {"C13b9", "0 1 4 7 9 10"},
        {"C13(b9)", "0 1 4 7 9 10"},
        {"C13#9", "0 3 4 7 9 10"},
        {"C7b9#9", "0 1 3 4 7 10"},
        {"C7#9b9", "0 1 3 4 7 10"},
        {"C7(b9,#9)", "0 1 3 4 7 10"},
        {"C13(b9,#9)", "0 1 3 4 7 9 10"},
        {"C7#5b5", "0 4 6 8 10"},
        {"C7b5#5", "0 4 6 8 10"},
        {"C7(b5,#5)", "0 4 6 8 10"},
        {"C7b9#9#5", "0 1 3 4 8 10"},
        {"C9b13", "0 2 4 8 10"},
        {"C7#5(#11)", "0 4 6 8 10"},
    };
    expect_notes(cases);
}

// Unlike C7b13, Cm7b13 and Cmaj7(b13) keep the 7 beside the 8. An altered degree replaces the one
// the number implies, so Cmaj11+9 has a 3 for its ninth and no 2, while in Cm7b9 the alteration
// adds a degree the 7 did not bring.
TEST_F(ChordSymbolTest, AlterationsOnOtherSevenths) {
    const Symbol_case cases[] = {
        {"Cm7b9", "0 1 3 7 10"},
        {"Cm7(b9)", "0 1 3 7 10"},
        {"CMI7b9", "0 1 3 7 10"},
        {"Cm7(#11)", "0 3 6 7 10"},
        {"Cm9(#11)", "0 2 3 6 7 10"},
        {"Cm7b13", "0 3 7 8 10"},
        {"Cm7(b6)", "0 3 7 8 10"},
        {"Cm7b5b9", "0 1 3 6 10"},
        {"Cø7(b9)", "0 1 3 6 10"},
        {"Cmaj7b9", "0 1 4 7 11"},
        {"Cmaj7(b9)", "0 1 4 7 11"},
        {"Cmaj7#9", "0 3 4 7 11"},
        {"Cmaj7(b13)", "0 4 7 8 11"},
        {"Cmaj7#5", "0 4 8 11"},
        {"CΔ#5", "0 4 8 11"},
        {"Cmaj11+9", "0 3 4 5 7 11"},
        {"CmMaj7(9)", "0 2 3 7 11"},
        {"Cdim7(b13)", "0 3 6 8 9"},
        {"C6(b9)", "0 1 4 7 9"},
        {"Cm6(9)", "0 2 3 7 9"},
        {"C7sus4(b9,b13)", "0 1 5 7 8 10"},
        // A catalogue symbol of its own, then changes.
        {"Cphrygb13", "0 1 5 7 8 10"},
        {"Cdom#9", "0 3 4 7 10"},
        {"Cm11A(b9)", "0 1 3 5 8 10"},
    };
    expect_notes(cases);
}

// An altered chord has two fifths and two ninths but no natural fifth, hence no 7 in its seven
// notes. The basses here are notes of their chords, so they leave the set unchanged: the F♯ of
// D/F# is the 4 above D. The intervals still count from the root, not from the bass.
TEST_F(ChordSymbolTest, AlteredChordsAndBasses) {
    const Symbol_case cases[] = {
        {"Calt", "0 1 3 4 6 8 10"},
        {"C7alt", "0 1 3 4 6 8 10"},
        {"C7alt.", "0 1 3 4 6 8 10"},
        {"CALT", "0 1 3 4 6 8 10"},
        {"C7ALT", "0 1 3 4 6 8 10"},
        {"Calt7", "0 1 3 4 6 8 10"},
        {"Bb7alt", "0 1 3 4 6 8 10"},
        {"C/E", "0 4 7"},
        {"C/g", "0 4 7"},
        {"D/F#", "0 4 7"},
        {"Am7/G", "0 3 7 10"},
        {"Cm7b9/Bb", "0 1 3 7 10"},
        {"C7(b9,#9)/E", "0 1 3 4 7 10"},
        {"C7alt/E", "0 1 3 4 6 8 10"},
    };
    expect_notes(cases);
}

// Texts the reader writes, with their names: a catalogue entry keeps its own, an entry
// whose fifth the text alters adds it, and a composed chord is named from its parts.
TEST_F(ChordSymbolTest, ReadingsAreWrittenAndNamedFromTheirNotes) {
    // The text is what the reader writes for Search, with ♭ and ♯ for the typed signs. In the
    // formula, parentheses mark a note that a fingering may leave out: the (5) of Cmaj7 may be
    // missing, while the ♭5 of C7♭9♭5 has to sound.
    const struct {
        const char* typed;
        const char* text;
        const char* name;
        const char* formula;
    } cases[] = {
        {"CMA7", "Cmaj7", "major seventh", "1, 3, (5), 7"},
        {"CM13", "Cmaj13", "major thirteenth", "1, 3, (5), 7, (9), 13"},
        {"C7SUS", "C7sus4", "suspended fourth seventh", "1, 4, (5), ♭7"},
        {"D4", "Dsus4", "suspended fourth", "1, 4, 5"},
        {"C^", "Cmaj7", "major seventh", "1, 3, (5), 7"},
        {"Am4", "Amadd4", "minor added fourth", "1, ♭3, 4, (5)"},
        {"Csus2sus4", "Csus24", "suspended second fourth", "1, 4, (5), 9"},
        {"C7b5b9", "C7♭9♭5", "dominant flat ninth flat fifth", "1, 3, ♭5, ♭7, ♭9"},
        {"Cm7b9", "Cm7(♭9)", "minor seventh flat ninth", "1, ♭3, (5), ♭7, ♭9"},
        {"C7b9#9", "C7(♭9,♯9)", "dominant seventh flat ninth sharp ninth", "1, 3, (5), ♭7, ♭9, ♯9"},
        {"C7#5b5", "C7♯5(♭5)", "seventh augmented fifth flat fifth", "1, 3, ♭5, ♯5, ♭7"},
        {"Cmaj11+9", "Cmaj11(♯9)", "major eleventh sharp ninth", "1, 3, (5), 7, ♯9, 11"},
        {"C7(no3)", "C7(no3)", "dominant seventh no third", "1, (5), ♭7"},
        {"C6sus4", "C6(sus4)", "sixth suspended fourth", "1, 4, (5), 6"},
        {"C(no3)", "C5", "fifth", "1, 5"},
        {"C7alt", "Calt", "altered dominant", "1, 3, (♭5), (♯5), ♭7, (♭9), (♯9)"},
        {"Cm7b9/Bb", "Cm7(♭9)/B♭", "minor seventh flat ninth", "1, ♭3, (5), ♭7, ♭9"},
    };
    // The text has to match to the character, because Search refuses another spelling of a
    // composed chord.
    for (const auto& c : cases) {
        const ChordTextReading reading = ChordFinder::ReadChordText(from_utf8(c.typed));
        ASSERT_TRUE(reading.IsRead()) << c.typed << ": " << to_utf8(reading.Message());
        EXPECT_EQ(to_utf8(reading.Text()), c.text) << c.typed;
        EXPECT_EQ(to_utf8(reading.Name()), c.name) << c.typed;
        EXPECT_EQ(to_utf8(reading.Formula()), c.formula) << c.typed;
    }
}

// The pitch clashes follow from counting semitones: ♭3 and ♯9 are both 3, ♭5 and ♯11 both 6, ♯5
// and ♭13 both 8, 4 and 11 both 5, 6 and 13 both 9. A pair on different pitches passes, which is
// why C7b9#9 is read in the tables above and C7b5#11 is refused here.
TEST_F(ChordSymbolTest, RefusedSymbolsSayWhy) {
    const struct {
        const char* typed;
        // The part of the text the reader blames: Alteration for a single sign or degree,
        // ChordType for add, no, sus and alt and for the symbol as a whole.
        ChordTextPart part;
        const char* message;
    } cases[] = {
        // Two degrees on one pitch.
        {"Cm13(#9)", ChordTextPart::Alteration,
         "Invalid alteration \"#9\" in Cm13(#9): the ♭3 and the ♯9 are one pitch"},
        {"Cm7#9", ChordTextPart::Alteration,
         "Invalid alteration \"#9\" in Cm7#9: the ♭3 and the ♯9 are one pitch"},
        {"C7#5b13", ChordTextPart::Alteration,
         "Invalid alteration \"b13\" in C7#5b13: the ♯5 and the ♭13 are one pitch"},
        {"C7b5#11", ChordTextPart::Alteration,
         "Invalid alteration \"#11\" in C7b5#11: the ♭5 and the ♯11 are one pitch"},
        {"C11sus4", ChordTextPart::ChordType,
         "Invalid chord type \"C11sus4\": the 4 and the 11 are one pitch"},
        {"C13(add6)", ChordTextPart::ChordType,
         "Invalid chord type \"C13(add6)\": the 6 and the 13 are one pitch"},
        // The same alteration twice, or one the symbol already makes.
        {"C7b9b9", ChordTextPart::Alteration,
         "Invalid alteration \"b9\" in C7b9b9: the chord already has its ♭9"},
        {"C7(#9,#9)", ChordTextPart::Alteration,
         "Invalid alteration \"#9\" in C7(#9,#9): the chord already has its ♯9"},
        {"Cm7b5(b5)", ChordTextPart::Alteration,
         "Invalid alteration \"b5\" in Cm7b5(b5): the chord already has its ♭5"},
        {"C7#5+5", ChordTextPart::Alteration,
         "Invalid alteration \"+5\" in C7#5+5: the chord already has its ♯5"},
        {"Cadd9add9", ChordTextPart::ChordType,
         "Invalid chord type \"add9\" in Cadd9add9: the chord already has its 9"},
        // Degrees that cannot be altered, added or left out.
        {"C7b", ChordTextPart::Alteration,
         "Invalid alteration \"b\" in C7b: a sign needs a degree after it, such as ♭5, ♯9 or "
         "♯11"},
        {"C6(#1)", ChordTextPart::Alteration,
         "Invalid alteration \"#1\" in C6(#1): the root cannot be altered"},
        {"C7#3", ChordTextPart::Alteration,
         "Invalid alteration \"#3\" in C7#3: alterations change the 5th, 9th, 11th or 13th"},
        {"C6(#8)", ChordTextPart::Alteration,
         "Invalid alteration \"#8\" in C6(#8): alterations change the 5th, 9th, 11th or 13th"},
        {"C(7)", ChordTextPart::Alteration,
         "Invalid alteration \"7\" in C(7): a degree in parentheses is an added 2, 4, 6, 9, 11 "
         "or 13"},
        {"Cadd8", ChordTextPart::ChordType,
         "Invalid chord type \"add8\": add takes 2, 4, 6, 9, 11 or 13 (add9, add♭9)"},
        {"C7(no9)", ChordTextPart::ChordType,
         "Invalid chord type \"7(no9)\": only the 3rd or the 5th can be left out (no3, omit5)"},
        {"C5(no3)", ChordTextPart::ChordType,
         "Invalid chord type \"no3\" in C5(no3): the chord has no 3rd to leave out"},
        {"Csus4sus4", ChordTextPart::ChordType,
         "Invalid chord type \"sus4\" in Csus4sus4: the chord is suspended so twice"},
        // Qualities and numbers that make no chord.
        {"Cm5", ChordTextPart::ChordType,
         "Invalid chord type \"Cm5\": no chord has that quality with that number (such as m7, "
         "maj9, dim7, ø7, +7)"},
        {"Cdim9", ChordTextPart::ChordType,
         "Invalid chord type \"Cdim9\": no chord has that quality with that number (such as m7, "
         "maj9, dim7, ø7, +7)"},
        {"C7alt(b9)", ChordTextPart::ChordType,
         "Invalid chord type \"7alt(b9)\": alt already stands for the altered 5th and 9th"},
        {"Cmalt", ChordTextPart::ChordType,
         "Invalid chord type \"malt\": alt stands alone or after a 7 (C7alt)"},
        {"C7(b9)(#11", ChordTextPart::ChordType,
         "Invalid chord type \"7(b9)(#11\": each opening parenthesis needs a closing one"},
        {"C7((b9))", ChordTextPart::ChordType,
         "Invalid chord type \"7((b9))\": each opening parenthesis needs a closing one"},
        {"C7(b9,#9,#11,b13,13)", ChordTextPart::ChordType,
         "Invalid chord type \"C7(b9,#9,#11,b13,13)\": more than seven notes"},
    };
    // The last row holds the root, the third and the ♭7 with five more degrees, which makes at
    // least eight notes against a limit of seven.
    for (const auto& c : cases) {
        const ChordTextReading reading = ChordFinder::ReadChordText(from_utf8(c.typed));
        EXPECT_FALSE(reading.IsRead()) << c.typed << " read as " << to_utf8(reading.Text());
        EXPECT_EQ(reading.FailedPart(), c.part) << c.typed;
        EXPECT_EQ(to_utf8(reading.Message()), c.message) << c.typed;
    }
}

// C7alt is an altered dominant a guitarist plays: every fingering the command's defaults
// give sounds the root, the 3rd and the ♭7 with a ♭9 or a ♯9, and nothing outside ♭5, ♯5.
TEST_F(ChordSymbolTest, AlteredDominantHasPlayableShapesWithAnAlteredNinth) {
    const ChordTextReading reading = ChordFinder::ReadChordText(u"C7alt");
    ASSERT_TRUE(reading.IsRead());
    ChordFinder finder;
    finder.SetChordOrder(ChordOrder::Natural);
    finder.ChordSpec(reading.Text());
    finder.Search();
    // The loop below would pass trivially on an empty result, so a fair number of fingerings is
    // demanded first.
    ASSERT_GT(finder.SearchResults().Count(), 5);
    for (const GuitarChord& chord : finder.SearchResults()) {
        std::set<int> sounding;
        // Pitch % 12 counts from C, and the root here is C, so the classes are also the intervals
        // above the root; another root would need its own offset.
        for (const GuitarChordNote& note : chord.Notes()) sounding.insert(note.Pitch() % 12);
        const std::string where = to_utf8(chord.TextNotation());
        EXPECT_TRUE(sounding.count(0) && sounding.count(4) && sounding.count(10)) << where;
        // Either ninth will do, since the formula marks both as optional. Without this check a
        // bare C, E and B♭ would pass as an altered chord.
        EXPECT_TRUE(sounding.count(1) || sounding.count(3)) << where;
        // The natural fifth, 7, is missing from this list, so a shape that sounds a G fails.
        for (int pc : sounding) EXPECT_TRUE(parse_intervals("0 1 3 4 6 8 10").count(pc)) << where;
    }
}

// Search reads the composed texts the reader writes and nothing else beyond its own form.
TEST_F(ChordSymbolTest, SearchReadsComposedTextsOnlyAsTheReaderWritesThem) {
    for (const char16_t* text : {u"Cm7(♭9)", u"C7(♭9,♯9)", u"Calt", u"Calt/E", u"C7(no3)"}) {
        ChordFinder finder;
        finder.ChordSpec(text);
        EXPECT_NO_THROW(finder.Search()) << to_utf8(text);
    }
    // Another spelling of a composed chord, or a composed form of a catalogue entry.
    for (const char16_t* text : {u"Cm7(b9)", u"Cm7♭9", u"Cm7( ♭9)", u"C7(♯9,♭9)", u"C7(♭9)",
                                 u"Cm7(♭9", u"Calt(♭9)", u"Calt♭9",
                                 // the reader takes it as 13no5, whose ninth is required
                                 u"C13(no5)"}) {
        ChordFinder finder;
        finder.ChordSpec(text);
        // The refusals pin down the exact form: signs are ♭ and ♯, the extra degrees stand in
        // closed parentheses without spaces, the ♭9 comes before the ♯9, and a chord the catalogue
        // has (C7♭9) takes no parentheses. Accepting near misses would give one chord several
        // texts; free spelling is the business of ReadChordText.
        EXPECT_THROW(finder.Search(), InvalidChordSpecException) << to_utf8(text);
    }
}

}  // namespace
