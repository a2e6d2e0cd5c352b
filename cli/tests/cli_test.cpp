// Runs the built tavrilo program with arguments and standard input, and checks what it
// prints on stdout and stderr and how it exits.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "program_run.h"

#ifdef TAVRILO_HAVE_LIBXML2
#include "svg_support.h"
#endif

namespace {

using program_run::Result;
using program_run::run;
using program_run::Run_options;
using program_run::with_input;

// ---- The program's JSON, read with a JSON library ----

// Members keep the order the program wrote them in.
using Json = nlohmann::ordered_json;

// Parsing is strict: malformed text, or a second value after the first, makes the library throw,
// and the test then fails with that exception. A trailing newline is accepted as blank space, so a
// whole one-line stdout can be passed in as it is.
Json parse_json(std::string_view line) {
    return Json::parse(line);
}

// Gives the member names in the order of the text, which works because `Json` is the ordered
// variant. With the plain type the names would come back sorted, and the comparisons with lists
// such as {"notation", "startFret", "capo", ...} would fail.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& member : object.items()) keys.push_back(member.key());
    return keys;
}

// Every stdout line of a --json run, parsed.
std::vector<Json> json_lines(const Result& result) {
    // A line that is not JSON, an empty one included, throws in parse_json instead of being
    // skipped, so stray text on stdout of a --json run fails the test.
    std::vector<Json> values;
    for (const std::string& line : result.out_lines()) values.push_back(parse_json(line));
    return values;
}

// The one chord object of a --json run.
Json json_chord(const std::vector<std::string>& args) {
    std::vector<std::string> with_json = args;
    // The flag goes last, after the chord and its options, so callers pass the same arguments they
    // would use for a text run.
    with_json.push_back("--json");
    const Result result = run(with_json);
    // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot stand in a function that returns one. The check on the number of lines below throws
    // for the same reason, and gtest reports the exception as a failure of the running test.
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<Json> values = json_lines(result);
    if (values.size() != 1) throw std::runtime_error("expected one JSON line, got:\n" + result.out);
    return values[0];
}

// Keeps the program's order, so entry i belongs to chord["fingerings"][i]; the order and limit
// tests rest on that. The object must have a "fingerings" member: indexing a const Json with a
// missing key is undefined, so an error object must not be passed.
std::vector<std::string> notations(const Json& chord) {
    std::vector<std::string> texts;
    for (const Json& fingering : chord["fingerings"])
        texts.push_back(fingering["notation"].get<std::string>());
    return texts;
}

// (string, fret, pitch, root) of each note, in string order.
std::vector<std::tuple<int, int, int, bool>> notes_by_string(const Json& fingering) {
    std::vector<std::tuple<int, int, int, bool>> notes;
    for (const Json& note : fingering["notes"]) {
        notes.emplace_back(note["string"].get<int>(), note["fret"].get<int>(),
                           note["pitch"].get<int>(), note["root"].get<bool>());
    }
    // Tuples compare from the left, so the string number decides the order and the other values
    // follow along. Lists taken from a search result and from a typed fingering can then be
    // compared directly.
    std::sort(notes.begin(), notes.end());
    return notes;
}

// Entries of a notation "[X 3R 2 0 1 0]".
std::vector<std::string> entries(const std::string& notation) {
    // Cuts off the two brackets and splits at blanks: "[X 3R 2 0 1 0]" has 14 characters, of which
    // the middle 12 give X, 3R, 2, 0, 1, 0. Index i is string i, lowest first, and silent strings
    // keep their place. The text must have both brackets, since the length is reduced by 2 without
    // a check.
    std::istringstream in(notation.substr(1, notation.size() - 2));
    std::vector<std::string> parts;
    for (std::string part; in >> part;) parts.push_back(part);
    return parts;
}

int pitch_class(int pitch) {
    // In C++ the remainder of a negative number is negative, hence the second step: -1 gives -1,
    // then 11. For ordinary pitches it changes nothing: 58 gives 10 and 64 gives 4.
    return ((pitch % 12) + 12) % 12;
}

class Cli : public ::testing::Test {
  protected:
    // Without this, writing to a program that has already exited would kill the whole test process
    // with SIGPIPE. With it the write fails with EPIPE, and the check on its return value reports
    // that.
    static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }
};

// ---- Diagrams ----

struct Diagram_case {
    // Given without --no-fingers: the test runs these arguments once as they are and once with
    // that option appended.
    std::vector<std::string> args;
    std::string expected;    // with --no-fingers
    std::string finger_row;  // what the fingers add, above the note names
    // The grid line of a barre that only the fingers show, when there is one.
    std::optional<std::pair<std::string, std::string>> hand_barre = std::nullopt;
};

// `diagram` with `row` inserted before its last two lines, the note names and the notation.
std::string with_row(const std::string& diagram, const std::string& row) {
    // Starts at the newline that ends the text and steps back over two more: the first ends the
    // line of note names, the second ends the line above it. The row goes in right after that one.
    // The diagram must end in a newline and have at least three lines, or the search runs off the
    // front.
    std::size_t at = diagram.size() - 1;
    for (int lines = 0; lines < 2; ++lines) at = diagram.rfind('\n', at - 1);
    return diagram.substr(0, at + 1) + row + "\n" + diagram.substr(at + 1);
}

// One expected picture serves two runs: as stored for --no-fingers, and with the finger row and
// any barre of the hand added for the plain run. The comparisons are exact, so blanks at the end
// of a line would fail too.
TEST_F(Cli, DrawsDiagramsAsExpected) {
    // String s stands in column 3*s, and the finger digits use the same columns. For x32010 the
    // row "   3  2     1" has its digits in columns 3, 6 and 12, so fingers 3, 2 and 1 are on
    // strings 1, 2 and 4. Lines carry no trailing blanks, which is why the row of marks is an
    // empty line for the F barre, where no string is open or silent.
    const Diagram_case cases[] = {
        {{"--parse", "x32010"},
         "C\n"
         "×        ○     ○\n"
         "╒══╤══╤══╤══╤══╕\n"
         "│  │  │  │  ●  │\n"
         "├──┼──┼──┼──┼──┤\n"
         "│  │  ●  │  │  │\n"
         "├──┼──┼──┼──┼──┤\n"
         "│  ●  │  │  │  │\n"
         "├──┼──┼──┼──┼──┤\n"
         "│  │  │  │  │  │\n"
         "└──┴──┴──┴──┴──┘\n"
         "   C  E  G  C  E\n"
         "[X 3 2 0 1 0]\n",
         "   3  2     1"},
        {{"--parse", "x32010", "--ascii"},
         "C\n"
         "x        o     o\n"
         "+==+==+==+==+==+\n"
         "|  |  |  |  *  |\n"
         "+--+--+--+--+--+\n"
         "|  |  *  |  |  |\n"
         "+--+--+--+--+--+\n"
         "|  *  |  |  |  |\n"
         "+--+--+--+--+--+\n"
         "|  |  |  |  |  |\n"
         "+--+--+--+--+--+\n"
         "   C  E  G  C  E\n"
         "[X 3 2 0 1 0]\n",
         "   3  2     1"},
        // The root marked, on a stopped and on an open string.
        {{"--parse", "[X 3R 2 0 1 0]"},
         "C\n"
         "×        ○     ○\n"
         "╒══╤══╤══╤══╤══╕\n"
         "│  │  │  │  ●  │\n"
         "├──┼──┼──┼──┼──┤\n"
         "│  │  ●  │  │  │\n"
         "├──┼──┼──┼──┼──┤\n"
         "│  ◆  │  │  │  │\n"
         "├──┼──┼──┼──┼──┤\n"
         "│  │  │  │  │  │\n"
         "└──┴──┴──┴──┴──┘\n"
         "   C  E  G  C  E\n"
         "[X 3R 2 0 1 0]\n",
         "   3  2     1"},
        {{"--parse", "[X 0R 2 2 1 0]", "--ascii"},
         "Am\n"
         "x  R           o\n"
         "+==+==+==+==+==+\n"
         "|  |  |  |  *  |\n"
         "+--+--+--+--+--+\n"
         "|  |  *  *  |  |\n"
         "+--+--+--+--+--+\n"
         "|  |  |  |  |  |\n"
         "+--+--+--+--+--+\n"
         "|  |  |  |  |  |\n"
         "+--+--+--+--+--+\n"
         "   A  E  A  C  E\n"
         "[X 0R 2 2 1 0]\n",
         "      2  3  1"},
        // A barre across all six strings.
        {{"--parse", "[1RB 3 3 2 1 1]"},
         "F\n"
         "\n"
         "╒══╤══╤══╤══╤══╕\n"
         "◆━━━━━━━━━━━●━━●\n"
         "├──┼──┼──┼──┼──┤\n"
         "│  │  │  ●  │  │\n"
         "├──┼──┼──┼──┼──┤\n"
         "│  ●  ●  │  │  │\n"
         "├──┼──┼──┼──┼──┤\n"
         "│  │  │  │  │  │\n"
         "└──┴──┴──┴──┴──┘\n"
         "F  C  F  A  C  F\n"
         "[1RB 3 3 2 1 1]\n",
         "1  3  4  2  1  1"},
        // Away from the nut: the first fret's number beside the grid.
        {{"--parse", "[X X 10R 9 8 8]", "--ascii"},
         "C\n"
         "x  x\n"
         "+--+--+--+--+--+\n"
         "|  |  |  |  *  * 8\n"
         "+--+--+--+--+--+\n"
         "|  |  |  *  |  |\n"
         "+--+--+--+--+--+\n"
         "|  |  R  |  |  |\n"
         "+--+--+--+--+--+\n"
         "|  |  |  |  |  |\n"
         "+--+--+--+--+--+\n"
         "      C  E  G  C\n"
         "[X X 10R 9 8 8]\n",
         "      3  2  1  1",
         std::pair<std::string, std::string>("|  |  |  |  *  * 8", "|  |  |  |  *==* 8")},
        // With a capo, open marks sound at the capo fret.
        {{"--capo", "2", "--parse", "[X 5R 4 2 3 2]"},
         "D\n"
         "×        ○     ○\n"
         "╒══╤══╤══╤══╤══╕ capo 2\n"
         "│  │  │  │  ●  │\n"
         "├──┼──┼──┼──┼──┤\n"
         "│  │  ●  │  │  │\n"
         "├──┼──┼──┼──┼──┤\n"
         "│  ◆  │  │  │  │\n"
         "├──┼──┼──┼──┼──┤\n"
         "│  │  │  │  │  │\n"
         "└──┴──┴──┴──┴──┘\n"
         "   D  F♯ A  D  F♯\n"
         "[X 5R 4 2 3 2]\n",
         "   3  2     1"},
    };
    // Each diagram is headed by the best name of its notes.
    for (const Diagram_case& c : cases) {
        const Result result = run(c.args);
        EXPECT_EQ(result.status, 0) << c.args.back() << "\n" << result.err;
        // Rebuilds what the run with fingers should print from the picture without them, so the
        // two cannot drift apart in the table.
        std::string fingered = with_row(c.expected, c.finger_row);
        if (c.hand_barre) {
            // Replaces the first grid line equal to the stored one, here "|  |  |  |  *  * 8" by
            // "|  |  |  |  *==* 8". A line that does not occur makes find return npos and replace
            // throw, so a mistyped case cannot pass unnoticed.
            fingered.replace(fingered.find(c.hand_barre->first), c.hand_barre->first.size(),
                             c.hand_barre->second);
        }
        EXPECT_EQ(result.out, fingered) << c.args.back();
        EXPECT_EQ(result.err, "");
        std::vector<std::string> plain = c.args;
        // The second run must give back the stored picture, which shows that the option takes away
        // the finger row and the hand's barre and leaves the rest as it was.
        plain.push_back("--no-fingers");
        EXPECT_EQ(run(plain).out, c.expected) << c.args.back();
    }
}

TEST_F(Cli, DrawsTheBarresOfTheHand) {
    // The index across the top strings, which the typed text does not mark as a barre.
    const std::vector<std::string> dm7 = run({"--parse", "xx0211"}).out_lines();
    // Fourteen lines: the name, the marks over the strings, the nut, four frets with three lines
    // between them, the bottom edge, the fingers, the note names and the notation. So index 3 is
    // the first fret and index 11 the finger row. The assertion also guards the indexing that
    // follows.
    ASSERT_EQ(dm7.size(), 14u);
    EXPECT_EQ(dm7[3], "│  │  │  │  ●━━●");
    EXPECT_EQ(dm7[11], "         2  1  1");
    // Without the fingers the two stopped strings are separate dots again, because the typed text
    // has no B to mark a barre. at() throws on short output where [] would read past the end.
    EXPECT_EQ(run({"--parse", "xx0211", "--no-fingers"}).out_lines().at(3), "│  │  │  │  ●  ●");
    // A typed fingering the hand cannot play has no fingers.
    const std::vector<std::string> unplayable = run({"--parse", "[X 3 5 5 0 3]"}).out_lines();
    ASSERT_EQ(unplayable.size(), 14u);
    // The finger row stays as an empty line when there are no fingers, so the diagram keeps its 14
    // lines and the note names stay at index 12.
    EXPECT_EQ(unplayable[11], "");
}

TEST_F(Cli, PutsDiagramsSideBySideToFillTheWidth) {
    const std::vector<std::string> args = {"--parse", "x32010", "x02210", "022000"};
    // Each diagram is 16 columns wide, with 3 between diagrams.
    Run_options wide;
    // The exact fit for three diagrams: 16 + 3 + 16 + 3 + 16 = 54.
    wide.columns = "54";
    const std::vector<std::string> three = run(args, wide).out_lines();
    ASSERT_EQ(three.size(), 14u);
    // The second diagram starts in column 19 and the third in column 38, whatever the length of
    // the name before them: shorter lines are padded up to the next diagram, but not after the
    // last one.
    EXPECT_EQ(three[0], "C                  Am                 Em");
    EXPECT_EQ(three[1], "×        ○     ○   ×  ○           ○   ○        ○  ○  ○");
    EXPECT_EQ(three[11], "   3  2     1            2  3  1         1  2");
    EXPECT_EQ(three[13], "[X 3 2 0 1 0]      [X 0 2 2 1 0]      [0 2 2 0 0 0]");

    Run_options narrow;
    // One column short of three diagrams, so two are placed (16 + 3 + 16 = 35) and the third
    // starts a new row.
    narrow.columns = "53";
    const std::vector<std::string> two_then_one = run(args, narrow).out_lines();
    // Two blocks of 14 lines and the blank line make 29. The second block therefore begins at
    // index 15 and its notation is at index 28.
    ASSERT_EQ(two_then_one.size(), 29u);  // a blank line between the rows of diagrams
    EXPECT_EQ(two_then_one[13], "[X 3 2 0 1 0]      [X 0 2 2 1 0]");
    EXPECT_EQ(two_then_one[14], "");
    EXPECT_EQ(two_then_one[15], "Em");
    EXPECT_EQ(two_then_one[28], "[0 2 2 0 0 0]");
}

TEST_F(Cli, HeaderNamesChordFormulaCountAndRules) {
    const Json chord = json_chord({"Am7"});
    // Taken from a run without a limit and put into the expected heading below, so the test does
    // not depend on how many fingerings the search finds.
    const int count = chord["count"].get<int>();
    // With three or fewer fingerings, --limit 3 would cut nothing and the part "showing 3" would
    // not be tested.
    ASSERT_GT(count, 3);
    const std::vector<std::string> lines = run({"Am7", "--limit", "3"}).out_lines();
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Am7 · minor seventh · 1, ♭3, (5), ♭7 · " + std::to_string(count) +
                            " fingerings, showing 3");
    EXPECT_EQ(lines[1], "rules: inversion=root, silent-strings=thumb");
    EXPECT_EQ(lines[2], "");

    const std::vector<std::string> ascii = run({"C#m7", "--limit", "0", "--ascii"}).out_lines();
    // A limit of 0 leaves the heading and one line after it, without the blank line and the
    // diagrams.
    ASSERT_EQ(ascii.size(), 2u);
    // rfind with position 0 can match at the start and nowhere else, so a result of 0 means
    // "begins with"; the tests below use the same form. The count that follows the last dash is
    // left open on purpose. In ASCII the middle dots turn into dashes and ♭ into b.
    EXPECT_EQ(ascii[0].rfind("C#m7 - minor seventh - 1, b3, (5), b7 - ", 0), 0u) << ascii[0];

    // Altered degrees are shown as they sound; a bass note is named.
    EXPECT_EQ(json_chord({"C6(b5)"})["formula"].get<std::string>(), "1, 3, ♭5, 6");
    EXPECT_EQ(json_chord({"C/E"})["name"].get<std::string>(), "major over E");
    // A minus sign after the root is read as minor, so C-7 is the same type as Cm7.
    EXPECT_EQ(json_chord({"C-7"})["name"].get<std::string>(), "minor seventh");
}

// ---- JSON ----

TEST_F(Cli, JsonShapeOfABarreChord) {
    const Json chord = json_chord({"F"});
    // Just these three members are required of the chord object, so others may be added to it. The
    // fingerings and their notes below are held to an exact list of members.
    const std::vector<std::string> keys = keys_of(chord);
    for (const char* key : {"chord", "formula", "fingerings"}) {
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
    }
    EXPECT_EQ(chord["chord"].get<std::string>(), "F");
    EXPECT_EQ(chord["formula"].get<std::string>(), "1, 3, 5");
    ASSERT_TRUE(chord["fingerings"].is_array());

    // The full barre at the first fret, exactly as printed.
    const std::string expected =
        R"({"notation": "[1RB 3 3 2 1 1]", "startFret": 1, "capo": 0, )"
        R"("barre": {"fret": 1, "fromString": 0, "toString": 5, "finger": 1}, "notes": [)"
        R"({"string": 0, "fret": 1, "pitch": 41, "name": "F2", "root": true, "finger": 1}, )"
        R"({"string": 1, "fret": 3, "pitch": 48, "name": "C3", "root": false, "finger": 3}, )"
        R"({"string": 2, "fret": 3, "pitch": 53, "name": "F3", "root": true, "finger": 4}, )"
        R"({"string": 3, "fret": 2, "pitch": 57, "name": "A3", "root": false, "finger": 2}, )"
        R"({"string": 4, "fret": 1, "pitch": 60, "name": "C4", "root": false, "finger": 1}, )"
        R"({"string": 5, "fret": 1, "pitch": 65, "name": "F4", "root": true, "finger": 1}], )"
        R"("barres": [{"fret": 1, "fromString": 0, "toString": 5, "finger": 1}]})";
    // The raw text is searched, not the parsed value, so spacing and member order count as well.
    // The numbers follow from the standard tuning: fret 1 on string 0 is 40 + 1 = 41, F2, and fret
    // 3 on string 1 is 45 + 3 = 48, C3.
    const Result result = run({"F", "--json"});
    EXPECT_NE(result.out.find(expected), std::string::npos) << result.out;

    // Both forms must turn up among the F fingerings: the full barre found above and at least one
    // whose "barre" is null. The check on the keys inside the loop shows that the member is still
    // written when it is null.
    bool without_barre = false;
    for (const Json& fingering : chord["fingerings"]) {
        EXPECT_EQ(keys_of(fingering), (std::vector<std::string>{"notation", "startFret", "capo",
                                                                "barre", "notes", "barres"}));
        if (fingering["barre"].is_null()) without_barre = true;
        for (const Json& note : fingering["notes"]) {
            EXPECT_EQ(keys_of(note), (std::vector<std::string>{"string", "fret", "pitch", "name",
                                                               "root", "finger"}));
        }
    }
    EXPECT_TRUE(without_barre) << "a fingering without a barre has \"barre\": null";
}

TEST_F(Cli, JsonShapeOfAnError) {
    const Result result = run({"Cxyz", "--json"});
    EXPECT_EQ(result.status, 1);
    // An error object has these two members and no others: no count and no empty list of
    // fingerings that a reader could take for a result.
    EXPECT_EQ(keys_of(parse_json(result.out)), (std::vector<std::string>{"chord", "error"}));
    EXPECT_EQ(parse_json(result.out)["chord"].get<std::string>(), "Cxyz");
    EXPECT_EQ(parse_json(result.out)["error"].get<std::string>(),
              "Invalid chord type \"xyz\": use a symbol of the chord types (such as m, 7, maj7, "
              "m7♭5, dim7, sus4, add9), then alterations such as ♭5 or (♯9) and a bass such as /E");
    // The same reason goes to both streams. On stderr it follows the program's name and the chord
    // text, so a person sees which chord was refused while the JSON on stdout stays complete.
    EXPECT_EQ(result.err,
              "tavrilo: Cxyz: " + parse_json(result.out)["error"].get<std::string>() + "\n");
    // Just the start is compared, up to the colon; the advice that follows may be reworded without
    // breaking this test.
    EXPECT_EQ(parse_json(run({"H7", "--json"}).out)["error"].get<std::string>().rfind(
                  "Invalid root note \"H\": ", 0),
              0u);
}

TEST_F(Cli, AsciiJsonEscapesTheSameText) {
    const Result unicode = run({"F#m7b5", "--json"});
    const Result ascii = run({"F#m7b5", "--json", "--ascii"});
    // The cast matters where char is signed: a UTF-8 byte such as 0xE2 would then be negative,
    // count as less than 0x80 and slip through.
    EXPECT_TRUE(std::all_of(ascii.out.begin(), ascii.out.end(),
                            [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }));
    // The formula of this chord holds a flat sign, U+266D, written as an escape with lower-case
    // digits. Finding it shows that the sign was escaped and not swapped for a plain b, as the
    // text output does under --ascii.
    EXPECT_NE(ascii.out.find("\\u266d"), std::string::npos);
    // After parsing, the escapes are the same characters as the raw UTF-8, so the two runs must be
    // equal value for value.
    EXPECT_EQ(json_lines(unicode), json_lines(ascii));
}

// ---- Several chords ----

TEST_F(Cli, BatchGoesOnAfterABadChord) {
    const Result from_args = run({"Am", "Cxyz", "G", "--json"});
    // The input mixes a CR LF ending, an empty line, a line of blanks and a chord with blanks
    // around it. It must give the same three results as the arguments do: blank lines are passed
    // over, and the CR and outer blanks are not part of the chord.
    const Result from_stdin = run({"--json", "-"}, with_input("Am\r\n\n   \nCxyz\n  G  \n"));
    for (const Result& result : {from_args, from_stdin}) {
        // One refused chord is enough for status 1, even though the two others were answered.
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.rfind("tavrilo: Cxyz: Invalid chord type \"xyz\": ", 0), 0u);
        const std::vector<Json> lines = json_lines(result);
        // The refused chord takes its own line, between the other two, so a reader can match
        // answers to questions by position.
        ASSERT_EQ(lines.size(), 3u) << result.out;
        EXPECT_EQ(lines[0]["chord"].get<std::string>(), "Am");
        EXPECT_GT(lines[0]["count"].get<int>(), 0);
        EXPECT_EQ(lines[1]["error"].get<std::string>().rfind("Invalid chord type \"xyz\": ", 0),
                  0u);
        EXPECT_EQ(lines[2]["chord"].get<std::string>(), "G");
        EXPECT_GT(lines[2]["count"].get<int>(), 0);
    }
    const Result text = run({"Am", "Cxyz", "G"});
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find("Am · minor"), std::string::npos);
    // The newline in the searched text makes sure that the heading for G starts a line of its own.
    EXPECT_NE(text.out.find("\nG · major"), std::string::npos);
}

TEST_F(Cli, ChordOverABassDoesNotChangeTheNextChordsRules) {
    // The library drops root position for a chord over a bass; C must get it back.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{},
          std::vector<std::string>{"--rule", "inversion=root", "--rule", "no-barre"}}) {
        // The same chord alone and after C/E, under the same options. The first set is empty and
        // tests the defaults; the second gives root position explicitly, which must survive the
        // chord over a bass as well.
        std::vector<std::string> alone = {"C", "--json"};
        std::vector<std::string> batch = {"C/E", "C", "--json"};
        alone.insert(alone.end(), options.begin(), options.end());
        batch.insert(batch.end(), options.begin(), options.end());
        const std::vector<std::string> single = run(alone).out_lines();
        const std::vector<std::string> both = run(batch).out_lines();
        ASSERT_EQ(single.size(), 1u);
        ASSERT_EQ(both.size(), 2u);
        // Compared as raw text, so the rules, the count, the fingerings and their order must be
        // the same as for C alone.
        EXPECT_EQ(both[1], single[0]);
    }
    const Json after_bass = json_lines(run({"C/E", "C", "--json"}))[1];
    EXPECT_EQ(after_bass["rules"][0].get<std::string>(), "inversion=root");
}

// ---- Typed text ----

TEST_F(Cli, AsciiSignsReadLikeTheMusicalSigns) {
    const std::pair<const char*, const char*> cases[] = {
        {"C#m7", "C♯m7"},     {"Bb7", "B♭7"},   {"Ebmaj7", "E♭maj7"},
        {"F#m7b5", "F♯m7b5"}, {"A/C#", "A/C♯"}, {"D/Bb", "D/B♭"},
    };
    for (const auto& [ascii, unicode] : cases) {
        const Json typed = json_chord({ascii});
        const Json signs = json_chord({unicode});
        // The JSON repeats the chord as it was typed, ASCII signs included; the text headings are
        // where # and b turn into ♯ and ♭.
        EXPECT_EQ(typed["chord"].get<std::string>(), ascii);
        // Guards the next comparison: two empty lists would be equal too.
        EXPECT_GT(typed["count"].get<int>(), 0) << ascii;
        EXPECT_EQ(typed["fingerings"], signs["fingerings"]) << ascii;
        EXPECT_EQ(typed["formula"].get<std::string>(), signs["formula"].get<std::string>())
            << ascii;
    }
    // Bb is B flat: its root notes are pitch class 10.
    const Json b_flat = json_chord({"Bb7"});
    for (const Json& fingering : b_flat["fingerings"]) {
        for (const Json& note : fingering["notes"]) {
            // Other notes of the chord may have any pitch, so the check is limited to those marked
            // as roots. For example 58, the B♭ below middle C, is 4 * 12 + 10.
            if (note["root"].get<bool>()) {
                EXPECT_EQ(pitch_class(note["pitch"].get<int>()), 10);
            }
        }
    }
}

// ---- Rules ----

TEST_F(Cli, NoRulesGivesMoreFingeringsThanTheDefaults) {
    const Json defaults = json_chord({"C"});
    const Json none = json_chord({"C", "--no-rules"});
    // Together with the loop below this says that the defaults pick a smaller part of what is
    // there: something is left out, and nothing appears that a search without rules does not find.
    EXPECT_GT(none["count"].get<int>(), defaults["count"].get<int>());
    EXPECT_TRUE(none["rules"].empty());
    for (const std::string& notation : notations(defaults)) {
        const std::vector<std::string> all = notations(none);
        EXPECT_NE(std::find(all.begin(), all.end(), notation), all.end()) << notation;
    }
}

// One rule with an independent test of its effect. `shown` may differ from what was typed:
// bass-pitch=>=C3 is listed as bass-pitch>=C3, and bass-pitch<48 as bass-pitch<C3.
struct Rule_case {
    std::string chord;
    std::string rule;
    std::string shown;  // as the rule list reports it
    // A plain function pointer, so the lambdas in the table may not capture anything. They judge a
    // fingering from its JSON alone, without asking the program again.
    bool (*holds)(const Json& fingering);
};

int lowest_pitch(const Json& f) {
    // Starts above any pitch a string can have here, so the first note replaces it. A fingering
    // without notes would give 1000.
    int low = 1000;
    for (const Json& n : f["notes"]) low = std::min(low, n["pitch"].get<int>());
    return low;
}
int highest_pitch(const Json& f) {
    // Starts below the lowest pitch, so the first note replaces it; without notes the result is
    // -1.
    int high = -1;
    for (const Json& n : f["notes"]) high = std::max(high, n["pitch"].get<int>());
    return high;
}
int highest_fret(const Json& f) {
    // Starting at 0 is right for fingerings of open strings as well: their highest fret is 0.
    // Under a capo the frets still count from the nut.
    int high = 0;
    for (const Json& n : f["notes"]) high = std::max(high, n["fret"].get<int>());
    return high;
}
std::set<int> classes(const Json& f) {
    // A set, because a chord sounds the same note in several octaves: 48 and 60 both add 0. What
    // remains is which notes occur, not how often.
    std::set<int> found;
    for (const Json& n : f["notes"]) found.insert(pitch_class(n["pitch"].get<int>()));
    return found;
}
// Whether a silent string lies between two sounding ones.
bool silent_inside(const Json& f) {
    const std::vector<std::string> parts = entries(f["notation"].get<std::string>());
    // Starts with an empty range, first beyond last. "[8 X 7 9 8 X]" gives first = 0 and last = 4,
    // and the X at 1 lies inside; the one at 5 does not count. "[X 3R 2 0 1 0]" gives 1 to 5 with
    // nothing silent between. With no sounding string the range stays empty and the answer is
    // false.
    std::size_t first = parts.size(), last = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] != "X") {
            first = std::min(first, i);
            last = i;
        }
    }
    for (std::size_t i = first; i < last; ++i) {
        if (parts[i] == "X") return true;
    }
    return false;
}

TEST_F(Cli, EachRuleKindFilters) {
    // C major: C = 0, E = 4, G = 7; C7 adds B flat = 10 and may leave out the fifth.
    const Rule_case cases[] = {
        {"C", "inversion=first", "inversion=first",
         [](const Json& f) { return pitch_class(lowest_pitch(f)) == 4; }},
        {"C", "inversion=root", "inversion=root",
         [](const Json& f) { return pitch_class(lowest_pitch(f)) == 0; }},
        {"C", "top-note=E", "top-note=E",
         [](const Json& f) { return pitch_class(highest_pitch(f)) == 4; }},
        {"C", "bass-note=G", "bass-note=G",
         [](const Json& f) { return pitch_class(lowest_pitch(f)) == 7; }},
        {"C7", "complete", "complete",
         [](const Json& f) {
             // Equality of the sets asks for the fifth, 7, which a C7 may otherwise do without: a
             // fingering with just 0, 4 and 10 fails, and so would one with a foreign note.
             return classes(f) == std::set<int>{0, 4, 7, 10};
         }},
        {"C", "silent-strings=outside", "silent-strings=outside",
         [](const Json& f) { return !silent_inside(f); }},
        {"C", "notes=4", "notes=4", [](const Json& f) { return f["notes"].size() == 4; }},
        {"C", "notes=5", "notes=5", [](const Json& f) { return f["notes"].size() >= 5; }},
        {"C", "no-barre", "no-barre", [](const Json& f) { return f["barre"].is_null(); }},
        {"C", "top-degree=5", "top-degree=5",
         [](const Json& f) { return pitch_class(highest_pitch(f)) == 7; }},
        {"C", "top-pitch<=E4", "top-pitch<=E4",
         [](const Json& f) { return highest_pitch(f) <= 64; }},
        {"C", "top-pitch=G3", "top-pitch=G3", [](const Json& f) { return highest_pitch(f) == 55; }},
        {"C", "bass-pitch=>=C3", "bass-pitch>=C3",
         [](const Json& f) { return lowest_pitch(f) >= 48; }},
        {"C", "bass-pitch<48", "bass-pitch<C3", [](const Json& f) { return lowest_pitch(f) < 48; }},
        {"C", "start-fret>=5", "start-fret>=5",
         [](const Json& f) { return f["startFret"].get<int>() >= 5; }},
        {"C", "end-fret<=3", "end-fret<=3", [](const Json& f) { return highest_fret(f) <= 3; }},
    };
    for (const Rule_case& c : cases) {
        // The yardstick for the two comparisons below: a rule has to keep some of these fingerings
        // and drop some. One that is read but has no effect, or that rejects everything, fails
        // even if the predicate holds for what is left.
        const int all = json_chord({c.chord, "--no-rules"})["count"].get<int>();
        const Json chord = json_chord({c.chord, "--rule", c.rule});
        // A single entry shows that a rule given on the command line replaces the default rules
        // and is not added to them.
        ASSERT_EQ(chord["rules"].size(), 1u) << c.rule;
        EXPECT_EQ(chord["rules"][0].get<std::string>(), c.shown);
        const int count = chord["count"].get<int>();
        EXPECT_GT(count, 0) << c.rule;
        EXPECT_LT(count, all) << c.rule;
        for (const Json& fingering : chord["fingerings"]) {
            // The predicates follow the rules' own meaning, which is not always plain equality:
            // notes=4 wants exactly four notes, while notes=5 accepts five or more.
            EXPECT_TRUE(c.holds(fingering))
                << c.rule << " " << fingering["notation"].get<std::string>();
        }
    }
    // Several rules apply together, in the order given.
    const Json both = json_chord({"C", "--rule", "no-barre", "--rule", "top-note=E"});
    ASSERT_EQ(both["rules"].size(), 2u);
    EXPECT_EQ(both["rules"][0].get<std::string>(), "no-barre");
    for (const Json& fingering : both["fingerings"]) {
        EXPECT_TRUE(fingering["barre"].is_null());
        EXPECT_EQ(pitch_class(highest_pitch(fingering)), 4);
    }
}

TEST_F(Cli, PitchNamesCountOctavesAsMusiciansDo) {
    // The open high E string is E4: the rule keeps the fingerings that reach it, and no higher.
    const Json capped = json_chord({"C", "--rule", "top-pitch<=E4"});
    EXPECT_EQ(capped["rules"][0].get<std::string>(), "top-pitch<=E4");
    // The limit on its own would also hold if the cap were a step too low. Finding a fingering
    // that reaches exactly 64 shows that <= includes the pitch it names.
    bool reaches_open_e = false;
    for (const Json& fingering : capped["fingerings"]) {
        EXPECT_LE(highest_pitch(fingering), 64) << fingering["notation"].get<std::string>();
        reaches_open_e = reaches_open_e || highest_pitch(fingering) == 64;
    }
    EXPECT_TRUE(reaches_open_e);
    // The whole objects are equal, the rule lists included, so a rule typed with 64 is listed as
    // E4.
    EXPECT_EQ(capped, json_chord({"C", "--rule", "top-pitch<=64"}));

    // The standard tuning by name, and pitch numbers, give the library's own instrument.
    EXPECT_EQ(json_chord({"C", "--tuning", "E2,A2,D3,G3,B3,E4"}), json_chord({"C"}));
    // A tuning typed in full gives the same object as no --tuning at all: numbers and names lead
    // to the same strings, and the default rules stay in force.
    EXPECT_EQ(json_chord({"C", "--tuning", "40,45,50,55,59,64"}), json_chord({"C"}));

    // Octaves change at C, and a pitch is 12 * (octave + 1) plus its place above C: E2 is 12 * 3 +
    // 4 = 40, and C-1 is 0, where the minus belongs to the octave. The listing writes black keys
    // as sharps, so Bb3 comes back as A♯3.
    const std::pair<const char*, const char*> shown[] = {
        {"bass-pitch>=40", "bass-pitch>=E2"}, {"top-pitch<C#4", "top-pitch<C♯4"},
        {"top-pitch=Bb3", "top-pitch=A♯3"},   {"bass-pitch>C-1", "bass-pitch>C-1"},
        {"top-pitch<=B9", "top-pitch<=B9"},
    };
    for (const auto& [rule, text] : shown) {
        // The limit of 0 keeps the output small, as the list of rules is the one thing read here.
        EXPECT_EQ(json_chord({"C", "--rule", rule, "--limit", "0"})["rules"][0].get<std::string>(),
                  text);
    }
    // Just outside the accepted names: C-2 would be -12. The next line does the same above B9,
    // with E10 in a tuning. Both count as usage errors, status 2, and not as a rule or an
    // instrument that finds nothing.
    EXPECT_EQ(run({"C", "--rule", "top-pitch<=C-2"}).status, 2);
    EXPECT_EQ(run({"C", "--tuning", "E2,A2,D3,G3,B3,E10"}).status, 2);
}

TEST_F(Cli, NotesAreSpelledFromTheChord) {
    // Names under the diagram and in JSON follow the chord's spelling of its root.
    const std::vector<std::string> flat = run({"Bb", "--limit", "1"}).out_lines();
    // Needed before the index below: size() is unsigned, so taking 2 from a shorter list would
    // wrap round to a huge number.
    ASSERT_GE(flat.size(), 3u);
    // The line before the last holds the note names; the last is the notation.
    const std::string names = flat[flat.size() - 2];
    EXPECT_NE(names.find("B♭"), std::string::npos) << names;
    EXPECT_EQ(names.find("A♯"), std::string::npos) << names;
    const std::vector<std::string> sharp = run({"A#", "--limit", "1"}).out_lines();
    EXPECT_NE(sharp[sharp.size() - 2].find("A♯"), std::string::npos) << sharp[sharp.size() - 2];

    // The octave goes with the letter: C♭4 sounds as B3, B♯3 as C4.
    const auto names_of = [](const Json& chord, int pitch) {
        // Collects the names given to one pitch in the fingerings of a chord. The tests expect a
        // set of exactly one name, so the pitch must occur and must be spelled the same way
        // throughout.
        std::set<std::string> found;
        for (const Json& fingering : chord["fingerings"]) {
            for (const Json& note : fingering["notes"]) {
                if (note["pitch"].get<int>() == pitch)
                    found.insert(note["name"].get<std::string>());
            }
        }
        return found;
    };
    // The minor third of A♭ is written with the letter C, so pitch 59 is C♭4 although it sounds as
    // B3. The next line is the reverse case: the major third of G♯ takes the letter B, so 60 is
    // B♯3.
    EXPECT_EQ(names_of(json_chord({"Abm", "--no-rules"}), 59), std::set<std::string>{"C♭4"});
    EXPECT_EQ(names_of(json_chord({"G#", "--no-rules"}), 60), std::set<std::string>{"B♯3"});
    EXPECT_EQ(names_of(json_chord({"C7", "--no-rules"}), 58), std::set<std::string>{"B♭3"});
    EXPECT_EQ(names_of(json_chord({"D/F#", "--no-rules"}), 42), std::set<std::string>{"F♯2"});
}

// ---- Instrument ----

TEST_F(Cli, FourStringTuning) {
    // The same four strings as in the --tuning text below, as pitch numbers, for checking the
    // arithmetic of the notes.
    const int tuning[] = {40, 45, 50, 55};
    const Json chord = json_chord({"C", "--tuning", "E2,A2,D3,G3", "--no-rules"});
    ASSERT_GT(chord["count"].get<int>(), 0);
    for (const Json& fingering : chord["fingerings"]) {
        // Silent strings are entries too, so a fingering that leaves one out still has four.
        EXPECT_EQ(entries(fingering["notation"].get<std::string>()).size(), 4u)
            << fingering["notation"].get<std::string>();
        for (const Json& note : fingering["notes"]) {
            const int s = note["string"].get<int>();
            // The string number is used as an index into the table on the next lines, so a value
            // outside 0 to 3 has to stop the test here.
            ASSERT_GE(s, 0);
            ASSERT_LT(s, 4);
            EXPECT_EQ(note["pitch"].get<int>(), tuning[s] + note["fret"].get<int>());
        }
    }
    // Names with ASCII signs and pitch numbers are read too; diagrams have four strings.
    const Json drop =
        json_chord({"D", "--tuning", "D2,A2,D3,F#3,Bb3,50", "--no-rules", "--limit", "1"});
    // The tuning in this run mixes names and a number and ends on a string lower than the one
    // before it: 50 after B♭3, which is 58. So the strings need not rise in pitch.
    ASSERT_EQ(drop["fingerings"].size(), 1u);
    const std::vector<std::string> lines =
        run({"C", "--tuning", "E2,A2,D3,G3", "--limit", "1"}).out_lines();
    ASSERT_GE(lines.size(), 5u);
    // The lengths are in bytes, and the box characters take three bytes each, so the top edge of
    // the grid has the same length as this text whichever of them it uses: ten characters, for
    // four strings with two columns between neighbours.
    EXPECT_EQ(lines[4].size(), std::string("┌──┬──┬──┐").size()) << lines[4];
}

TEST_F(Cli, FretsCapoAndSpanReachTheInstrument) {
    const Json five_frets = json_chord({"C", "--frets", "5", "--no-rules"});
    for (const Json& f : five_frets["fingerings"]) {
        EXPECT_LE(highest_fret(f), 5) << f["notation"].get<std::string>();
    }
    const Json capo = json_chord({"C", "--capo", "3", "--no-rules"});
    ASSERT_GT(capo["count"].get<int>(), 0);
    for (const Json& f : capo["fingerings"]) {
        EXPECT_EQ(f["capo"].get<int>(), 3);
        // Frets are counted from the nut and not from the capo, so an open string sounding at the
        // capo is reported as fret 3, and nothing lower may appear.
        for (const Json& note : f["notes"]) EXPECT_GE(note["fret"].get<int>(), 3);
    }
    EXPECT_NE(run({"C", "--capo", "3", "--limit", "0"}).out.find(", capo 3\n"), std::string::npos);
    const int wide = json_chord({"C", "--span", "5", "--no-rules"})["count"].get<int>();
    const int narrow = json_chord({"C", "--span", "3", "--no-rules"})["count"].get<int>();
    // Strictly fewer: some C fingerings need a span of more than 3, so the option must reach the
    // search and not just be accepted.
    EXPECT_LT(narrow, wide);
}

TEST_F(Cli, NamedInstrumentSetsTuningSpanAndRules) {
    // The re-entrant ukulele: its own pitches, a span of five and any inversion.
    const Json uke = json_chord({"C", "--instrument", "ukulele"});
    // The order of the entries matters in this comparison, as it does in the output. The first
    // rule differs from the guitar's inversion=root.
    EXPECT_EQ(uke["rules"], parse_json(R"(["inversion=any", "silent-strings=thumb"])"));
    ASSERT_GT(uke["count"].get<int>(), 0);
    // The top string at fret 3 gives 69 + 3 = 72, a C, and the others sound open as G, C and E.
    // The R stands on the second string, the C at 60.
    EXPECT_EQ(uke["fingerings"][0]["notation"].get<std::string>(), "[0 0R 0 3]");
    // By string, not by pitch: string 0 is 67 and higher than string 1 at 60. Sorting this list
    // would break the check on the notes.
    const int ukulele[] = {67, 60, 64, 69};
    for (const Json& f : uke["fingerings"]) {
        for (const Json& note : f["notes"]) {
            EXPECT_EQ(note["pitch"].get<int>(),
                      ukulele[note["string"].get<int>()] + note["fret"].get<int>());
        }
    }
    // --tuning, --span and --rule override the preset's values; an instrument without rules
    // of its own keeps the library's defaults.
    const Json retuned = json_chord(
        {"C", "--instrument", "ukulele", "--tuning", "55,60,64,69", "--rule", "no-barre"});
    // A rule on the command line takes the place of the preset's two rules; it does not join them.
    EXPECT_EQ(retuned["rules"], parse_json(R"(["no-barre"])"));
    ASSERT_GT(retuned["count"].get<int>(), 0);
    // The tuning given replaces the preset's: string 0 is now 55, an octave below the ukulele's
    // 67.
    const int low_g[] = {55, 60, 64, 69};
    for (const Json& f : retuned["fingerings"]) {
        for (const Json& note : f["notes"]) {
            EXPECT_EQ(note["pitch"].get<int>(),
                      low_g[note["string"].get<int>()] + note["fret"].get<int>());
        }
    }
    EXPECT_LT(json_chord({"C", "--instrument", "ukulele", "--span", "3"})["count"].get<int>(),
              uke["count"].get<int>());
    EXPECT_EQ(json_chord({"D", "--instrument", "drop-d", "--limit", "1"})["rules"],
              parse_json(R"(["inversion=root", "silent-strings=thumb"])"));
    // The guitar preset is the default instrument, so naming it changes nothing in the whole
    // object.
    EXPECT_EQ(json_chord({"C", "--instrument", "guitar"}), json_chord({"C"}));

    const Result list = run({"--instrument", "list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("\nukulele           G C E A            67,60,64,69"),
              std::string::npos)
        << list.out;
    const std::vector<Json> rows = json_lines(run({"--instrument", "list", "--json"}));
    // The number of presets, and the place of seven-string at index 10, are fixed here. Adding or
    // moving a preset means changing these lines as well.
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_EQ(rows[10]["name"].get<std::string>(), "seven-string");
    EXPECT_EQ(rows[10]["tuning"], parse_json("[35, 40, 45, 50, 55, 59, 64]"));

    // An unknown name, a missing value, and the listing combined with a chord or with --types:
    // usage errors, so status 2 and nothing on stdout.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"C", "--instrument", "banjo"},
          {"C", "--instrument"},
          {"--instrument", "list", "C"},
          {"--instrument", "list", "--types"}}) {
        const Result bad = run(args);
        EXPECT_EQ(bad.status, 2) << args.back();
        EXPECT_EQ(bad.out, "");
    }
    EXPECT_NE(run({"C", "--instrument", "banjo"}).err.find("unknown instrument 'banjo'"),
              std::string::npos);
}

// Left-handed diagrams mirror the strings, barres and labels but not the text; labels may
// be intervals, which widen the strings' spacing when one needs three columns.
TEST_F(Cli, TerminalDiagramsMirrorAndLabel) {
    // Left-handed, string s of six stands in column 3 * (5 - s). The finger row of the F barre, "1
    // 3  4  2  1  1" for the right hand, becomes "1  1  2  4  3  1". The notation is unchanged and
    // still starts with the lowest string.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--parse", "[1RB 3 3 2 1 1]", "--left-handed"},
         "F\n"
         "\n"
         "╒══╤══╤══╤══╤══╕\n"
         "●━━●━━━━━━━━━━━◆\n"
         "├──┼──┼──┼──┼──┤\n"
         "│  │  ●  │  │  │\n"
         "├──┼──┼──┼──┼──┤\n"
         "│  │  │  ●  ●  │\n"
         "├──┼──┼──┼──┼──┤\n"
         "│  │  │  │  │  │\n"
         "└──┴──┴──┴──┴──┘\n"
         "1  1  2  4  3  1\n"
         "F  C  A  F  C  F\n"
         "[1RB 3 3 2 1 1]\n"},
        {{"--parse", "[X 3R 2 3 3 4]", "--labels", "intervals", "--left-handed", "--ascii",
          "--no-fingers"},
         "C9#5\n"
         "               x\n"
         "+==+==+==+==+==+\n"
         "|  |  |  |  |  |\n"
         "+--+--+--+--+--+\n"
         "|  |  |  *  |  |\n"
         "+--+--+--+--+--+\n"
         "|  *  *  |  R  |\n"
         "+--+--+--+--+--+\n"
         "*  |  |  |  |  |\n"
         "+--+--+--+--+--+\n"
         "#5 9  b7 3  1\n"
         "[X 3R 2 3 3 4]\n"},
        {{"--parse", "[X 3R 2 0 1 0]", "--labels", "none", "--ascii"},
         "C\n"
         "x        o     o\n"
         "+==+==+==+==+==+\n"
         "|  |  |  |  *  |\n"
         "+--+--+--+--+--+\n"
         "|  |  *  |  |  |\n"
         "+--+--+--+--+--+\n"
         "|  R  |  |  |  |\n"
         "+--+--+--+--+--+\n"
         "|  |  |  |  |  |\n"
         "+--+--+--+--+--+\n"
         "   3  2     1\n"
         "\n"
         "[X 3R 2 0 1 0]\n"},
    };
    for (const auto& [args, expected] : cases) {
        const Result result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        // args[1] is the typed fingering, which tells the cases apart in a failure message.
        EXPECT_EQ(result.out, expected) << args[1];
    }
    // A three-column label spaces the strings four apart.
    const std::vector<std::string> lines =
        run({"C7#11", "--limit", "1", "--order", "fret", "--labels", "intervals", "--ascii",
             "--rule", "end-fret<=4", "--rule", "inversion=root", "--rule", "silent-strings=thumb"})
            .out_lines();
    ASSERT_GE(lines.size(), 5u);
    // "#11" is three characters and needs a blank after it, so the strings stand 4 columns apart
    // instead of 3, for the whole grid and not just at that label.
    EXPECT_EQ(lines[4], "+===+===+===+===+===+") << lines[0];
    // Fingers and labels follow the wider spacing: the digits are in columns 4, 8, 12 and 16. The
    // last string, in column 20, has a label but no finger.
    EXPECT_EQ(lines[lines.size() - 3], "    2   4   3   1");
    EXPECT_EQ(lines[lines.size() - 2], "    1   #11 b7  1   3");
}

#ifdef TAVRILO_HAVE_LIBXML2
// ---- SVG sheets ----

std::string scratch_dir() {
    // mkdtemp writes the name it chose over the X's, so this must be an array that can be changed
    // and not a pointer to the literal. The directory is created by the call; the test that asked
    // for it removes it.
    char name[] = "/tmp/tavrilo-svg-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    return name;
}

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is read in no particular order, so the names are sorted for comparison with a
    // fixed list. Hidden files are listed too, which lets the tests notice a temporary file left
    // behind.
    std::sort(names.begin(), names.end());
    return names;
}

std::string file_text(const std::string& path) {
    // Binary, so the bytes arrive unchanged. A file that cannot be opened gives an empty string,
    // not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The x of each string line, string 0 first, in a diagram of the sheet.
std::vector<double> string_xs(const svg_test::Svg& svg, xmlNode* diagram) {
    // Pairs of string number and x, sorted by the number, so the result does not depend on the
    // order of the lines in the SVG. A left-handed diagram then shows up as falling x values.
    std::vector<std::pair<int, double>> lines;
    for (xmlNode* line : svg.with_class("string", diagram, "line")) {
        lines.emplace_back(svg_test::Svg::class_number(line, "s"),
                           svg_test::Svg::number_attr(line, "x1"));
    }
    std::sort(lines.begin(), lines.end());
    std::vector<double> xs;
    for (const auto& [s, x] : lines) xs.push_back(x);
    return xs;
}

TEST_F(Cli, SvgSheetOfTheDiagramsShown) {
    // On standard output, instead of the text: one diagram per fingering shown.
    const Result out = run({"C", "G", "--limit", "2", "--svg", "-"});
    // The rest parses this output as SVG, so a failed run has to stop the test here, with the
    // program's own message.
    ASSERT_EQ(out.status, 0) << out.err;
    const svg_test::Svg sheet(out.out);
    svg_test::expect_valid(sheet);
    const std::vector<xmlNode*> diagrams = sheet.with_class("diagram", nullptr, "g");
    // Two chords with two fingerings each. The diagrams follow the order of the chords, so index 2
    // is the first one for G.
    ASSERT_EQ(diagrams.size(), 4u);
    EXPECT_EQ(svg_test::Svg::content(sheet.with_class("name", diagrams[2])[0]), "G");
    EXPECT_EQ(svg_test::Svg::content(sheet.with_class("heading")[0]), "C \u00B7 G");
    const std::vector<double> right = string_xs(sheet, diagrams[0]);
    ASSERT_EQ(right.size(), 6u);
    // String 0, the lowest, is on the left for the right hand. These values are kept for the
    // comparison with the mirrored sheet below.
    EXPECT_LT(right.front(), right.back());
    // One label for every string that sounds, open ones included; a silent string gets none.
    EXPECT_EQ(sheet.with_class("label", diagrams[0]).size(),
              notes_by_string(json_chord({"C", "--limit", "1"})["fingerings"][0]).size());

    // Mirrored and without labels; the file is written whole beside the text output.
    const std::string dir = scratch_dir();
    const std::string path = dir + "/sheet.svg";
    const Result file =
        run({"C", "G", "--limit", "2", "--svg", path, "--left-handed", "--labels", "none"});
    EXPECT_EQ(file.status, 0) << file.err;
    // With a file name the usual text still goes to stdout; with "-" the sheet takes its place.
    EXPECT_NE(file.out.find("rules:"), std::string::npos);
    // Nothing but the sheet may be in the directory, so a helper file used while writing must be
    // gone by the end of the run.
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"sheet.svg"});
    const svg_test::Svg mirrored(file_text(path));
    svg_test::expect_valid(mirrored);
    const std::vector<double> left =
        string_xs(mirrored, mirrored.with_class("diagram", nullptr, "g")[0]);
    // The same six positions in reverse order, compared exactly: string 0 is now where string 5
    // was. Leaving out the labels must not move the grid sideways either, or the values would
    // differ.
    EXPECT_EQ(left, std::vector<double>(right.rbegin(), right.rend()));
    EXPECT_TRUE(mirrored.with_class("label").empty());

    // A refused chord leaves the others on the sheet; a typed fingering draws too.
    const Result refused = run({"C", "Hm", "--limit", "1", "--svg", path});
    // The refused chord sets the status to 1, but the sheet is still written, with the one diagram
    // for C.
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(svg_test::Svg(file_text(path)).with_class("diagram", nullptr, "g").size(), 1u);
    const Result typed = run({"--parse", "x32010", "--svg", "-"});
    EXPECT_EQ(typed.status, 0) << typed.err;
    // x32010 has three stopped strings, at frets 3, 2 and 1. The two open strings and the silent
    // one are not drawn as notes.
    EXPECT_EQ(svg_test::Svg(typed.out).with_class("note", nullptr, "g").size(), 3u);

    // A replaced file keeps its permissions; a link stays a link, its file gets the sheet;
    // a pipe is written to as it is.
    chmod(path.c_str(), 0640);
    // The target is relative, so it is looked up in the link's own directory and means the sheet
    // written above.
    std::filesystem::create_symlink("sheet.svg", dir + "/link.svg");
    EXPECT_EQ(run({"G", "--limit", "1", "--svg", dir + "/link.svg"}).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.svg"));
    // Read through the file's own path: the new sheet, for G, must have gone to the link's target.
    // Had the link been replaced by a file, this would still show the chord C.
    EXPECT_EQ(svg_test::Svg::content(svg_test::Svg(file_text(path)).with_class("name")[0]), "G");
    // The same as mode 0640. The owner's and the group's rights must survive a rewrite, and the
    // rest must not gain any.
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
    // Taken away so that the listing after the failed write below can expect the sheet alone.
    std::filesystem::remove(dir + "/link.svg");
    const Result piped = run({"C", "--limit", "1", "--svg", "/dev/stdout"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_NE(piped.out.find("</svg>"), std::string::npos);

    // A file that cannot be written: an error, and nothing left behind.
    const Result nowhere = run({"C", "--svg", dir + "/missing/sheet.svg"});
    // Status 1 and not 2: the command line was in order and the writing failed.
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_NE(nowhere.err.find("cannot write " + dir + "/missing/sheet.svg"), std::string::npos)
        << nowhere.err;
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"sheet.svg"});
    std::filesystem::remove_all(dir);

    // The ways to misuse these options: --svg without a value or with an empty one, SVG and JSON
    // both meant for stdout, a sheet for a listing that draws nothing, an unknown kind of label,
    // and a value for a flag that takes none.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"C", "--svg"},
                                                 {"C", "--svg", ""},
                                                 {"C", "--svg", "-", "--json"},
                                                 {"--types", "--svg", "-"},
                                                 {"C", "--labels", "degrees"},
                                                 {"C", "--left-handed=yes"}}) {
        const Result bad = run(args);
        EXPECT_EQ(bad.status, 2) << args.back() << ": " << bad.err;
        EXPECT_EQ(bad.out, "");
    }
}

#endif  // TAVRILO_HAVE_LIBXML2

// ---- Typed fingerings ----

TEST_F(Cli, ParseReadsBackEveryFingeringOfAChord) {
    // Under a capo too: typed frets count from the nut, as results print them.
    for (const char* capo : {"0", "3"}) {
        // Adds the capo to the message of a failure inside this pass, since both passes share the
        // checks.
        SCOPED_TRACE(capo);
        const Json chord = json_chord({"C", "--no-rules", "--capo", capo});
        std::string input;
        // The notations go back in through standard input, one to a line, exactly as the search
        // printed them.
        for (const std::string& notation : notations(chord)) input += notation + "\n";
        const Result parsed = run({"--parse", "--json", "--capo", capo, "-"}, with_input(input));
        EXPECT_EQ(parsed.status, 0) << parsed.err;
        const std::vector<Json> lines = json_lines(parsed);
        // The lists are walked side by side from here on, so their lengths have to agree first.
        ASSERT_EQ(lines.size(), chord["fingerings"].size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Json& found = chord["fingerings"][i];
            EXPECT_EQ(lines[i]["fingering"].get<std::string>(),
                      found["notation"].get<std::string>());
            EXPECT_EQ(lines[i]["notation"].get<std::string>(),
                      found["notation"].get<std::string>());
            EXPECT_EQ(lines[i]["barre"], found["barre"]) << found["notation"].get<std::string>();
            // A typed fingering marks only the root its notation names.
            auto expected = notes_by_string(found);
            const std::vector<std::string> parts = entries(found["notation"].get<std::string>());
            for (auto& [string, fret, pitch, root] : expected) {
                // Rewrites the flag in the list taken from the search, which marks the roots in
                // other octaves as well. For "[X 3R 2 0 1 0]" string 1 stays true, while string 4,
                // fret 1, is also a C but carries no R and becomes false. The order is not
                // disturbed, since the string number comes first in the tuple.
                root = parts[static_cast<std::size_t>(string)].find('R') != std::string::npos;
            }
            EXPECT_EQ(notes_by_string(lines[i]), expected) << found["notation"].get<std::string>();
            EXPECT_EQ(lines[i]["capo"].get<int>(), std::stoi(capo));
            // It is played with the same fingers.
            const auto fingers = [](const Json& fingering) {
                // Keyed by string, so the comparison does not depend on the order in which the
                // notes are listed.
                std::map<int, int> by_string;
                for (const Json& note : fingering["notes"])
                    by_string[note["string"].get<int>()] = note["finger"].get<int>();
                return by_string;
            };
            EXPECT_EQ(fingers(lines[i]), fingers(found)) << found["notation"].get<std::string>();
            EXPECT_EQ(lines[i]["barres"], found["barres"]) << found["notation"].get<std::string>();
        }
    }
}

TEST_F(Cli, ParsePrintsTheLibrarysMessage) {
    // One good fingering between two bad ones: both errors come out in the order of the operands,
    // and the good one is still drawn.
    const Result result = run({"--parse", "x3a010", "x32010", "[1 5 x x x x]"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        result.err,
        "tavrilo: x3a010: Invalid fret starting at: a010\n"
        "tavrilo: [1 5 x x x x]: Tavrilo doesn't support chords spanning more than 4 frets.\n");
    EXPECT_NE(result.out.find("[X 3 2 0 1 0]"), std::string::npos);
    // Compared as text, so the spacing and the closing newline are part of what is promised.
    EXPECT_EQ(run({"--parse", "x3a010", "--json"}).out,
              "{\"fingering\": \"x3a010\", \"error\": \"Invalid fret starting at: a010\"}\n");
}

TEST_F(Cli, AFretOutOfRangeIsNamedWithItsStringAndTheLastFret) {
    // The string is counted from the lowest, starting at 1, and silent strings count. In "[X 13 12
    // 10 11 10]" the 13 is the second entry, and 12 is still allowed. In "x32019" the 9 is the
    // sixth character, so the sixth string.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--parse", "[X 13 12 10 11 10]"},
         "tavrilo: [X 13 12 10 11 10]: fret 13 on the 2nd string from the lowest is beyond the "
         "last fret, 12\n"},
        // The compact form: one character a string.
        {{"--parse", "x32019", "--frets", "5"},
         "tavrilo: x32019: fret 9 on the 6th string from the lowest is beyond the last fret, 5\n"},
        // A fret of any length is quoted short.
        {{"--parse", "[x 3 2 0 1 " + std::string(40, '9') + "]"},
         "tavrilo: [x 3 2 0 1 " + std::string(40, '9') +
             "]: fret 999999999999… on the 6th string from the lowest is beyond the last fret, "
             "12\n"},
    };
    for (const auto& c : cases) {
        const Result result = run(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
    }
}

TEST_F(Cli, ATypedFingeringStartsAtTheLowestFretThatSoundsAsAResultDoes) {
    // x02210 as typed and as the first result for Am; 133211 starts at 1 either way.
    EXPECT_EQ(parse_json(run({"--parse", "x02210", "--json"}).out)["startFret"].get<double>(), 0);
    const Json am = json_chord({"Am", "--limit", "1"});
    EXPECT_EQ(am["fingerings"][0u]["notation"].get<std::string>(), "[X 0R 2 2 1 0]");
    // The open A string sounds, so the lowest fret is 0 and not 1, the lowest one stopped by a
    // finger. In 133211 no string is open, and the lowest is 1.
    EXPECT_EQ(am["fingerings"][0u]["startFret"].get<double>(), 0);
    EXPECT_EQ(parse_json(run({"--parse", "133211", "--json"}).out)["startFret"].get<double>(), 1);
    // Under a capo the open strings sound at its fret.
    EXPECT_EQ(
        parse_json(run({"--parse", "[X 4 4 2 3 2]", "--capo", "2", "--json"}).out)["startFret"]
            .get<double>(),
        2);
}

// ---- Naming typed fingerings ----

TEST_F(Cli, NameDrawsEachFingeringWithItsNamesBestFirst) {
    const Result result = run({"--name", "x02210", "xxxx01"});
    // xxxx01 fits no chord type, and that is an answer and not an error, so the status stays 0.
    EXPECT_EQ(result.status, 0) << result.err;
    // The name on top of a diagram is the first of the names listed under it. For the second
    // fingering that line is empty, and a sentence takes the place of the list. "(no 5)" tells
    // that a degree put in brackets in the formula is not sounded.
    EXPECT_EQ(result.out,
              "Am\n"
              "×  ○           ○\n"
              "╒══╤══╤══╤══╤══╕\n"
              "│  │  │  │  ●  │\n"
              "├──┼──┼──┼──┼──┤\n"
              "│  │  ●  ●  │  │\n"
              "├──┼──┼──┼──┼──┤\n"
              "│  │  │  │  │  │\n"
              "├──┼──┼──┼──┼──┤\n"
              "│  │  │  │  │  │\n"
              "└──┴──┴──┴──┴──┘\n"
              "      2  3  1\n"
              "   A  E  A  C  E\n"
              "[X 0 2 2 1 0]\n"
              "Am    minor  1, ♭3, 5\n"
              "C6/A  sixth  1, 3, (5), 6  (no 5)\n"
              "\n"
              "\n"
              "×  ×  ×  ×  ○\n"
              "╒══╤══╤══╤══╤══╕\n"
              "│  │  │  │  │  ●\n"
              "├──┼──┼──┼──┼──┤\n"
              "│  │  │  │  │  │\n"
              "├──┼──┼──┼──┼──┤\n"
              "│  │  │  │  │  │\n"
              "├──┼──┼──┼──┼──┤\n"
              "│  │  │  │  │  │\n"
              "└──┴──┴──┴──┴──┘\n"
              "               1\n"
              "            B  F\n"
              "[X X X X 0 1]\n"
              "no chord type of the catalogue fits these notes\n");
    const std::vector<std::string> ascii = run({"--name", "--ascii", "2x0232"}).out_lines();
    // The 14 lines of the diagram and three names. The names are padded to a common width, so the
    // columns line up under each other.
    ASSERT_EQ(ascii.size(), 17u);
    EXPECT_EQ(ascii[0], "D/F#");
    EXPECT_EQ(ascii[14], "D/F#   major             1, 3, 5");
    EXPECT_EQ(ascii[15], "F#mb6  minor flat sixth  1, b3, (5), b13  (no 5)");
    EXPECT_EQ(ascii[16], "F#m#5  minor augmented   1, b3, #5");
}

TEST_F(Cli, NameJsonGivesTheFingeringItsNotesAndItsNames) {
    // The "-" stands for the lines of standard input at that place among the operands, so the two
    // lines read come before xxxx01 in the output.
    const Result result = run({"--name", "--json", "-", "xxxx01"}, with_input("8x798x\nx3a010\n"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tavrilo: x3a010: Invalid fret starting at: a010\n");
    const std::vector<Json> lines = json_lines(result);
    ASSERT_EQ(lines.size(), 3u);
    const Json& sixth = lines[0];
    EXPECT_EQ(sixth["fingering"].get<std::string>(), "8x798x");
    EXPECT_EQ(sixth["notation"].get<std::string>(), "[8 X 7 9 8 X]");
    EXPECT_EQ(sixth["notes"].size(), 4u);
    ASSERT_GE(sixth["names"].size(), 2u);
    // Notes 48, 57, 64 and 67 are C, A, E and G. Read from C that is a sixth chord with its root
    // in the bass, hence "bass": null; read from A it is a minor seventh over C, the second name.
    // The fifth is in brackets as optional, but it sounds, so nothing is missing.
    EXPECT_EQ(sixth["names"][0], parse_json(R"({"chord": "C6", "root": "C", "bass": null,)"
                                            R"( "name": "sixth", "formula": "1, 3, (5), 6",)"
                                            R"( "missing": []})"));
    EXPECT_EQ(sixth["names"][1],
              parse_json(R"({"chord": "Am7/C", "root": "A", "bass": "C", "name": "minor seventh",)"
                         R"( "formula": "1, ♭3, (5), ♭7", "missing": []})"));
    EXPECT_EQ(lines[1], parse_json(R"({"fingering": "x3a010",)"
                                   R"( "error": "Invalid fret starting at: a010"})"));
    EXPECT_EQ(lines[2]["fingering"].get<std::string>(), "xxxx01");
    // The member is present as an empty array, so a reader can loop over it without a special
    // case.
    EXPECT_TRUE(lines[2]["names"].empty());
    EXPECT_TRUE(lines[2]["names"].is_array());
    // Missing degrees as the formula labels them.
    EXPECT_EQ(json_lines(run({"--name", "--json", "8x89xx"}))[0]["names"][0]["missing"],
              parse_json(R"(["5"])"));
}

TEST_F(Cli, NameReadsFingeringsOnTheInstrumentGiven) {
    const Result dropped =
        run({"--tuning", "D3,A3,D4,G4,B4,E5", "--name", "--json", "000232", "[0 0 0 2 3 2]"});
    EXPECT_EQ(dropped.status, 0) << dropped.err;
    // With these strings 000232 sounds D, A, D, A, D, F♯, from the lowest up. On the standard
    // guitar the lowest string would add an E. The compact and the bracketed form must lead to the
    // same name.
    for (const Json& line : json_lines(dropped))
        EXPECT_EQ(line["names"][0]["chord"].get<std::string>(), "D");
}

TEST_F(Cli, HeadingsKeepTheSpellingFamilyTyped) {
    // Typed text and the heading it gets. The signs turn into ♯ and ♭, while the way the type is
    // written is kept: Δ stays Δ, and maj7 stays maj7. CΔ is completed to CΔ7, and the M in Madd9
    // is dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"Ebm(maj7)", "E♭m(maj7)"},
        {"EbmΔ7", "E♭mΔ7"},
        {"Ebmmaj7", "E♭m(maj7)"},
        {"EbmMaj7", "E♭mMaj7"},
        {"Ebm(maj9)", "E♭m(maj9)"},
        {"Ebm(maj7)/G", "E♭m(maj7)/G"},
        {"CΔ7", "CΔ7"},
        {"CΔ", "CΔ7"},
        {"Cmaj7", "Cmaj7"},
        {"F#add9", "F♯add9"},
        {"F#Madd9", "F♯add9"},
        {"Cm7b5", "Cm7♭5"},
    };
    for (const auto& [typed, heading] : cases) {
        const std::vector<std::string> lines = run({typed, "--limit", "1"}).out_lines();
        ASSERT_FALSE(lines.empty()) << typed;
        // The heading is what stands before the first middle dot. If the dot were missing, find
        // would return npos and substr would give the whole line, which then fails the comparison.
        EXPECT_EQ(lines[0].substr(0, lines[0].find(" \u00B7 ")), heading) << typed;
    }
    // A named fingering is headed by its first name, without the major chord's "M".
    EXPECT_EQ(run({"--name", "xx4324"}).out_lines().at(0), "F♯add9");
}

// ---- Order and limit ----

TEST_F(Cli, OrderSortsTheSameFingerings) {
    const std::vector<std::string> by_fret = notations(json_chord({"G", "--order", "fret"}));
    const Json fret_chord = json_chord({"G", "--order", "fret"});
    for (std::size_t i = 1; i < fret_chord["fingerings"].size(); ++i) {
        EXPECT_LE(fret_chord["fingerings"][i - 1]["startFret"].get<int>(),
                  fret_chord["fingerings"][i]["startFret"].get<int>());
    }
    // Sorted as text, the list stands for the set of fingerings. Each other order must differ
    // before sorting and be the same after it: it rearranges the shapes without adding or losing
    // any.
    std::vector<std::string> sorted_fret = by_fret;
    std::sort(sorted_fret.begin(), sorted_fret.end());
    for (const char* order : {"ease", "music", "natural"}) {
        std::vector<std::string> other = notations(json_chord({"G", "--order", order}));
        EXPECT_NE(other, by_fret) << order;
        std::sort(other.begin(), other.end());
        EXPECT_EQ(other, sorted_fret) << order;
    }
}

TEST_F(Cli, TheDefaultOrderIsNatural) {
    EXPECT_EQ(notations(json_chord({"G"})), notations(json_chord({"G", "--order", "natural"})));
    const std::pair<const char*, const char*> first[] = {
        {"C", "[X 3R 2 0 1 0]"}, {"G", "[3R 2 0 0 0 3]"}, {"E7", "[0R 2 0 1 0 0]"}};
    for (const auto& [chord, notation] : first) {
        EXPECT_EQ(notations(json_chord({chord, "--limit", "1"})),
                  std::vector<std::string>{notation});
    }
}

TEST_F(Cli, SecondBarreAddsTheShapesThatNeedIt) {
    // The standard guitar's players expect it, so the flag adds nothing there.
    const std::string c6 = "[X 3R 5 5 5 5]";
    const std::vector<std::string> without = notations(json_chord({"C6"}));
    const std::vector<std::string> with = notations(json_chord({"C6", "--second-barre"}));
    EXPECT_NE(std::find(without.begin(), without.end(), c6), without.end());
    // Equal lists, so neither the choice of shapes nor their order may change when the flag is
    // given.
    EXPECT_EQ(with, without);
}

TEST_F(Cli, AChordNoShapePlaysSaysWhichDegreeStandsInTheWay) {
    const std::vector<std::string> lines = run({"C13b9#11", "--instrument", "ukulele"}).out_lines();
    ASSERT_FALSE(lines.empty());
    // Four strings can sound no more than four different degrees. The heading therefore names
    // those that could each be left out to make the chord playable, instead of reporting just an
    // empty result.
    EXPECT_NE(lines[0].find("none without the rules either: no shape holds all its degrees; "
                            "without any one of ♭9, ♯11 or 13 it has fingerings"),
              std::string::npos)
        << lines[0];
}

TEST_F(Cli, ReachOptionsListTheShapesBeyondTheModel) {
    struct Case {
        std::vector<std::string> args;  // the setting last
        std::string notation;
    };
    // For each setting, a shape that is absent without it and must appear both with the flag
    // itself and with --reach in its place.
    const Case cases[] = {
        {{"Am", "--tuning", "G4,C4,E4,A4", "--no-rules", "--unisons"}, "[2R 0 0 0]"},
        {{"Amaj7", "--tuning", "G4,C4,E4,A4", "--no-rules", "--close"}, "[1 1 0 0R]"},
        {{"C9", "--no-rules", "--rootless"}, "[X X 2 3 3 3]"},
    };
    // The standard guitar's players expect three strings, open strings outside the span, the
    // second barre and seconds, so the command lists those shapes without a word.
    for (const auto& [chord, notation] :
         {std::pair{"E5", "[0R 2 2 X X X]"}, std::pair{"E7#9", "[0R 7 6 7 8 0]"},
          std::pair{"C7#5#9", "[X 3R 2 3 4 4]"}, std::pair{"Emaj7", "[0R 2 1 1 0 0]"}}) {
        const std::vector<std::string> plain = notations(json_chord({chord}));
        EXPECT_NE(std::find(plain.begin(), plain.end(), notation), plain.end()) << notation;
    }
    const auto with_reach = [](std::vector<std::string> args) {
        // The list was passed by value, so the caller's arguments stay as they were.
        args.push_back("--reach");
        return args;
    };
    for (const Case& c : cases) {
        // Drops the last argument, which is the setting under test. A case that put it elsewhere
        // would lose the wrong word here.
        std::vector<std::string> without(c.args.begin(), c.args.end() - 1);
        const std::vector<std::string> plain = notations(json_chord(without));
        EXPECT_EQ(std::find(plain.begin(), plain.end(), c.notation), plain.end()) << c.notation;
        for (const std::vector<std::string>& args : {c.args, with_reach(without)}) {
            const std::vector<std::string> reached = notations(json_chord(args));
            EXPECT_NE(std::find(reached.begin(), reached.end(), c.notation), reached.end())
                << c.notation;
        }
    }
    // --reach means three strings at least, unless told otherwise.
    const std::vector<std::string> two =
        notations(json_chord({"E5", "--reach", "--min-strings", "2"}));
    // Allowing two strings has to add shapes to those found with three or more, so the explicit
    // number wins over the one that --reach brings.
    EXPECT_GT(two.size(), notations(json_chord({"E5", "--reach"})).size());
}

TEST_F(Cli, NoReachGivesTheLibrarysOwnModel) {
    for (const auto& [chord, notation] :
         {std::pair{"E5", "[0R 2 2 X X X]"}, std::pair{"E7#9", "[0R 7 6 7 8 0]"},
          std::pair{"C7#5#9", "[X 3R 2 3 4 4]"}, std::pair{"Emaj7", "[0R 2 1 1 0 0]"}}) {
        const std::vector<std::string> plain = notations(json_chord({chord, "--no-reach"}));
        // The same four shapes as in the test above, where the plain command lists them. Here they
        // must be gone, so the wider model is a default of the command that this option switches
        // off.
        EXPECT_EQ(std::find(plain.begin(), plain.end(), notation), plain.end()) << notation;
    }
    // A flag given still adds its shapes, and a named instrument keeps its rules.
    const std::vector<std::string> open =
        notations(json_chord({"E7#9", "--no-reach", "--open-outside-span"}));
    // The order of strength is that a single flag still counts beside --no-reach: this one brings
    // back the shape whose two outer strings are open while the hand is at frets 6 to 8.
    EXPECT_NE(std::find(open.begin(), open.end(), "[0R 7 6 7 8 0]"), open.end());
    const std::vector<std::string> ukulele =
        notations(json_chord({"C", "--instrument", "ukulele", "--no-reach"}));
    EXPECT_NE(std::find(ukulele.begin(), ukulele.end(), "[0 0R 0 3]"), ukulele.end());
}

TEST_F(Cli, LimitShowsTheFirstFingerings) {
    const std::vector<std::string> all = notations(json_chord({"G"}));
    // The range begin() + 3 below needs at least three entries; a fourth makes sure that the limit
    // cuts something.
    ASSERT_GT(all.size(), 3u);
    const Json limited = json_chord({"G", "--limit", "3"});
    EXPECT_EQ(notations(limited), std::vector<std::string>(all.begin(), all.begin() + 3));
    // The count is the number found, not the number shown, so a reader can tell that the list was
    // cut.
    EXPECT_EQ(limited["count"].get<int>(), static_cast<int>(all.size()));
    EXPECT_TRUE(json_chord({"G", "--limit", "0"})["fingerings"].empty());
    const std::string text = run({"G", "--limit", "3", "--order", "ease"}).out;
    // A diagram prints one opening bracket, in its notation, and the heading has none, so counting
    // them counts the diagrams.
    EXPECT_EQ(std::count(text.begin(), text.end(), '['), 3);
}

// ---- Catalogue and help ----

TEST_F(Cli, TypesListsTheCatalogue) {
    const Result json = run({"--types", "--json"});
    EXPECT_EQ(json.status, 0);
    const std::vector<Json> types = json_lines(json);
    ASSERT_GT(types.size(), 10u);
    EXPECT_EQ(types[0], parse_json(R"({"symbol": "", "name": "major", "formula": "1, 3, 5"})"));
    EXPECT_EQ(types[1], parse_json(R"({"symbol": "m", "name": "minor", "formula": "1, ♭3, 5"})"));

    const std::vector<std::string> lines = run({"--types"}).out_lines();
    // One row for each type, under a header. Row i of the text is therefore type i - 1, which is
    // why minor, type 1, is looked for in lines[2].
    ASSERT_EQ(lines.size(), types.size() + 1);
    EXPECT_EQ(lines[0].rfind("SYMBOL", 0), 0u);
    EXPECT_NE(lines[0].find("NAME"), std::string::npos);
    EXPECT_NE(lines[0].find("FORMULA"), std::string::npos);
    EXPECT_EQ(lines[2].rfind("m ", 0), 0u);
    EXPECT_NE(lines[2].find("minor"), std::string::npos);
    EXPECT_NE(lines[2].find("1, ♭3, 5"), std::string::npos);
    // Every symbol the catalogue lists is a chord text the search accepts.
    std::string input;
    // The symbol of the major chord is empty, so its line is just "C".
    for (const Json& type : types) input += "C" + type["symbol"].get<std::string>() + "\n";
    const Result all = run({"--json", "--limit", "0", "-"}, with_input(input));
    // Status 0 means that not one of the lines was refused. The limit of 0 leaves out the
    // fingerings, which are not needed to see that.
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(json_lines(all).size(), types.size());
}

TEST_F(Cli, HelpDescribesEveryOption) {
    const Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: tavrilo", 0), 0u);
    for (const char* word : {"--ascii",         "--json",         "--limit",
                             "--order",         "--tuning",       "--frets",
                             "--capo",          "--span",         "--no-rules",
                             "--rule",          "--parse",        "--types",
                             "--name",          "--no-fingers",   "inversion=",
                             "top-note=",       "bass-note=",     "complete",
                             "silent-strings=", "notes=",         "no-barre",
                             "top-degree=",     "top-pitch=",     "bass-pitch=",
                             "start-fret=",     "end-fret=",      "Examples:",
                             "Exit status",     "--second-barre", "natural",
                             "--min-strings",   "--unisons",      "--open-outside-span",
                             "--reach"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    // The request for help wins over the chord before it: the same text comes out, and no search
    // output with it.
    EXPECT_EQ(run({"C", "-h"}).out, help.out);
}

// ---- Exit codes and errors ----

TEST_F(Cli, ExitCodes) {
    EXPECT_EQ(run({"C"}).status, 0);
    // One refused chord beside a good one gives 1; a command line that cannot be run at all, as in
    // the table below, gives 2.
    EXPECT_EQ(run({"C", "Cxyz"}).status, 1);
    EXPECT_EQ(run({""}).err.rfind("tavrilo: Missing chord name: ", 0), 0u);

    // A usage error: one line and the hint on stderr, nothing on stdout, exit 2.
    const std::pair<std::vector<std::string>, std::string> usage[] = {
        {{}, "no chord given"},
        {{"--bogus", "C"}, "unknown option '--bogus'"},
        {{"-x", "C"}, "unknown option '-x'"},
        {{"--json=yes", "C"}, "option --json takes no value"},
        {{"--no-fingers=no", "C"}, "option --no-fingers takes no value"},
        {{"C", "--limit"}, "option --limit needs a value"},
        {{"--limit", "-1", "C"}, "--limit needs a number of 0 or more"},
        {{"--limit", "3x", "C"}, "invalid number '3x' for --limit"},
        {{"--frets", "99999999999", "C"}, "invalid number '99999999999' for --frets"},
        {{"--span", "", "C"}, "invalid number '' for --span"},
        {{"--order", "random", "C"}, "invalid order 'random' (use natural, fret, ease or music)"},
        {{"--min-strings", "1", "C"}, "--min-strings 1 is out of range (2 to 7)"},
        {{"--min-strings", "8", "C"}, "--min-strings 8 is out of range (2 to 7)"},
        {{"--parse", "--reach", "x32010"}, "--reach does not apply to --parse"},
        {{"--reach=yes", "C"}, "option --reach takes no value"},
        {{"--tuning", "E2,A2", "C"}, "--tuning needs 3 to 7 pitches, lowest string first, got 2"},
        {{"--tuning", "E2,H2,D3,G3", "C"},
         "invalid pitch 'H2' in --tuning (use names such as E2, F#3 or Bb1, or pitch numbers)"},
        {{"--capo", "12", "C"},
         "--capo 12 is refused: the capo must lie on a fret below the last one"},
        {{"--rule", "sideways", "C"}, "unknown rule 'sideways' (see the rules in --help)"},
        {{"--rule", "inversion=sideways", "C"},
         "invalid value 'sideways' for rule inversion (any, root, first, second or third)"},
        {{"--rule", "top-degree=8", "C"},
         "invalid value '8' for rule top-degree (1, 3, 5, 7, 9, 11 or 13)"},
        {{"--rule", "top-note", "C"}, "rule top-note needs a value, for example top-note=E"},
        {{"--rule", "no-barre=yes", "C"}, "rule no-barre takes no value"},
        {{"--no-rules", "--rule", "no-barre", "C"}, "--no-rules cannot be combined with --rule"},
        {{"--parse"}, "no fingering given"},
        {{"--name"}, "no fingering given"},
        {{"--name", "--parse", "x32010"}, "--name cannot be combined with --parse or --types"},
        {{"--types", "--name"}, "--name cannot be combined with --parse or --types"},
        {{"--types", "C"}, "--types takes no chord"},
    };
    for (const auto& [args, message] : usage) {
        const Result result = run(args);
        EXPECT_EQ(result.status, 2) << message;
        // The complete text of stderr: the message, then the hint on a line of its own. Anything
        // else written there would fail.
        EXPECT_EQ(result.err, "tavrilo: " + message + "\nTry 'tavrilo --help'.\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(Cli, TextInAndOutIsUtf8) {
    const Result bad = run({"C\xff", "--json"});
    EXPECT_EQ(bad.status, 1);
    // The byte 0xFF cannot occur in UTF-8. It comes back as U+FFFD, the replacement character,
    // whose UTF-8 form is EF BF BD, so the JSON stays valid.
    EXPECT_EQ(parse_json(bad.out)["chord"].get<std::string>(), "C\xef\xbf\xbd");
    EXPECT_EQ(parse_json(bad.out)["error"].get<std::string>().rfind(
                  "Invalid chord type \"\xef\xbf\xbd\": ", 0),
              0u);
    // Two-byte and four-byte forms (a pair of UTF-16 units) are echoed whole, and escaped
    // unit by unit for ASCII.
    EXPECT_EQ(
        parse_json(run({"C\xc3\xa9\xf0\x9d\x84\x9e", "--json"}).out)["chord"].get<std::string>(),
        "C\xc3\xa9\xf0\x9d\x84\x9e");
    // U+1D11E does not fit in four hex digits. Less 0x10000 it is 0xD11E: the upper bits, 0x34,
    // give D834, and the lower ten, 0x11E, give DD1E. The é needs just one escape.
    EXPECT_NE(run({"C\xc3\xa9\xf0\x9d\x84\x9e", "--json", "--ascii"})
                  .out.find("\"chord\": \"C\\u00e9\\ud834\\udd1e\""),
              std::string::npos);
    // A line break in an operand stays out of the one-line message.
    const Result broken = run({"--parse", "x3\n010"});
    EXPECT_EQ(broken.status, 1);
    // The one newline allowed is the one that ends the message; the break typed inside the
    // fingering must not come through as a second.
    EXPECT_EQ(std::count(broken.err.begin(), broken.err.end(), '\n'), 1) << broken.err;
}

// ---- Output ----

TEST_F(Cli, OutputThroughAPipeIsComplete) {
    const char* chords[] = {"C", "G", "Am", "F", "Dm7", "E7"};
    std::string input;
    int expected = 0;
    for (const char* chord : chords) {
        input += std::string(chord) + "\n";
        // The total comes from separate JSON runs, one for each chord, and is compared with the
        // number of diagrams drawn in a single text run.
        expected += json_chord({chord, "--no-rules"})["count"].get<int>();
    }
    const Result result = run({"--no-rules", "-"}, with_input(input));
    EXPECT_EQ(result.status, 0);
    int drawn = 0;
    for (const std::string& line : result.out_lines()) {
        std::size_t at = 0;
        // Diagrams stand side by side, so one line can hold several notations. Moving one past the
        // bracket found keeps the search from finding the same one again.
        while ((at = line.find('[', at)) != std::string::npos) {
            ++drawn;
            ++at;
        }
    }
    EXPECT_EQ(drawn, expected);
    // 64 KiB is the usual size of a pipe on Linux. With more output than that the program has to
    // wait for the reader and go on, which is where a short write could lose text.
    EXPECT_GT(result.out.size(), 65536u);  // more than one pipe buffer
}

TEST_F(Cli, WriteErrorsAreReported) {
    Run_options full;
    // This Linux device can be opened but refuses what is written to it with "no space left". The
    // failure therefore shows up at writing and not at opening, and must still reach the exit
    // status.
    full.stdout_path = "/dev/full";
    const Result result = run({"C"}, full);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tavrilo: write error: No space left on device\n");

    // A reader that went away ends the program quietly.
    Run_options gone;
    gone.close_stdout_early = true;
    const Result closed = run({"--no-rules", "C", "G", "Am"}, gone);
    // Just "not 0", so that the test holds whether the program is ended by the signal or notices
    // the failed write itself. The empty stderr below is the quiet part.
    EXPECT_NE(closed.status, 0);
    EXPECT_EQ(closed.err, "");
}

// ---- What the command refuses, and how it says so ----

struct Refusal_case {
    std::vector<std::string> args;
    std::string input;  // standard input
    // Also decides how `err` is read: for 2 the test adds "tavrilo: " in front and the hint after
    // it; for 0 and 1 the text is taken as the complete stderr.
    int status;
    std::string err;  // all of stderr, the usage hint left out
};

TEST_F(Cli, RefusalsSayWhatWasWrongInOneShortLine) {
    // 100 characters, beyond the 60 that a message quotes: the C and 59 of the x's remain, then an
    // ellipsis. The type inside the reason is cut sooner, after 24.
    const std::string long_chord = "C" + std::string(99, 'x');
    // Cut in the same way: x3 and 58 of the a's make up the 60. The reason quotes the text from
    // the bad character on, and that is cut to 60 as well.
    const std::string long_fingering = "x3" + std::string(100, 'a');
    const std::string type_hint =
        "use a symbol of the chord types (such as m, 7, maj7, m7♭5, dim7, sus4, add9), then "
        "alterations such as ♭5 or (♯9) and a bass such as /E\n";
    const Refusal_case cases[] = {
        // Values the library would quietly replace with others.
        {{"C", "--frets", "37"}, "", 2, "--frets 37 is out of range (1 to 36)"},
        {{"C", "--frets", "0"}, "", 2, "--frets 0 is out of range (1 to 36)"},
        {{"C", "--span", "100"}, "", 2, "--span 100 is out of range (0 to 8)"},
        {{"C", "--span", "-1"}, "", 2, "--span -1 is out of range (0 to 8)"},
        {{"C", "--capo", "-1"}, "", 2, "--capo -1 is out of range (0 to 35)"},
        // Rule values outside their set.
        {{"C", "--rule", "top-degree=4"},
         "",
         2,
         "invalid value '4' for rule top-degree (1, 3, 5, 7, 9, 11 or 13)"},
        // Options that do not apply to the mode chosen.
        {{"--types", "--capo", "2"}, "", 2, "--capo does not apply to --types"},
        {{"--types", "--limit", "1"}, "", 2, "--limit does not apply to --types"},
        {{"--parse", "x32010", "--rule", "no-barre"}, "", 2, "--rule does not apply to --parse"},
        {{"--parse", "x32010", "--no-rules"}, "", 2, "--no-rules does not apply to --parse"},
        {{"--order", "ease", "--parse", "x32010"}, "", 2, "--order does not apply to --parse"},
        {{"--parse", "x32010", "--limit", "1"}, "", 2, "--limit does not apply to --parse"},
        // Refused input, quoted in at most 60 characters, control characters escaped.
        {{"Cx\ty\x01\x7f"},
         "",
         1,
         "tavrilo: Cx\\ty\\x01\\x7F: Invalid chord type \"xy??\": " + type_hint},
        {{long_chord},
         "",
         1,
         "tavrilo: C" + std::string(59, 'x') + "\u2026: Invalid chord type \"" +
             std::string(24, 'x') + "\u2026\": " + type_hint},
        {{"--parse", long_fingering},
         "",
         1,
         "tavrilo: x3" + std::string(58, 'a') +
             "\u2026: Invalid fret starting at: " + std::string(60, 'a') + "\u2026\n"},
        // A typed fret below the capo cannot sound.
        {{"--parse", "x32010", "--capo", "2"},
         "",
         1,
         "tavrilo: x32010: fret 0 lies below the capo at fret 2 (frets count from the nut)\n"},
        // A byte-order mark before the first chord is no part of it.
        {{"-", "--limit", "0"},
         "\xEF\xBB\xBF"
         "Am\nC\n",
         0,
         ""},
    };
    for (const Refusal_case& c : cases) {
        const Result result = run(c.args, with_input(c.input));
        // The table keeps just the message for usage errors, since the program's name and the hint
        // are the same for them. For the others it already holds the line as printed, or nothing
        // for the run that succeeds.
        const std::string expected =
            c.status == 2 ? "tavrilo: " + c.err + "\nTry 'tavrilo --help'.\n" : c.err;
        EXPECT_EQ(result.status, c.status) << c.args[0] << " " << expected;
        EXPECT_EQ(result.err, expected);
        if (c.status == 2) {
            EXPECT_EQ(result.out, "");
        }
    }
}

TEST_F(Cli, AHugeRefusedLineGivesAShortMessage) {
    // 1,048,576 characters without a break: a single refused line must not be echoed in full,
    // neither on stderr nor in the JSON.
    const std::string line(1 << 20, 'Q');
    const Result chords = run({"-"}, with_input(line + "\n"));
    EXPECT_EQ(chords.status, 1);
    EXPECT_LT(chords.err.size(), 200u) << chords.err.substr(0, 300);
    const Result json = run({"-", "--json"}, with_input(line + "\n"));
    EXPECT_LT(json.out.size(), 200u);
    // The chord in the JSON is shortened as well: 60 characters and an ellipsis, the same limit as
    // in the messages.
    EXPECT_EQ(parse_json(json.out)["chord"].get<std::string>(), std::string(60, 'Q') + "\u2026");

    const Result fingering = run({"--parse", "--json", "-"}, with_input("x3" + line + "\n"));
    EXPECT_EQ(fingering.status, 1);
    EXPECT_LT(fingering.err.size(), 200u) << fingering.err.substr(0, 300);
    EXPECT_LT(fingering.out.size(), 300u);
}

// A program that writes a line and waits for the answer before the next: each answer must
// reach it while the command waits for more input.
TEST_F(Cli, AnswersEachLineBeforeWaitingForTheNext) {
    // Two questions and the beginning of the first answer. The runs cover both searching and typed
    // fingerings, as text and as JSON, since each has to send out its answer before it reads on.
    const struct {
        std::vector<std::string> args;
        std::string first, second;
        std::string answer;  // the start of the first answer
    } cases[] = {
        {{"--json", "--limit", "1", "-"}, "C", "Am", "{\"chord\": \"C\""},
        {{"--limit", "1", "-"}, "C", "Am", "C \u00B7 major"},
        {{"--parse", "--json", "-"}, "x32010", "022000", "{\"fingering\": \"x32010\""},
        {{"--name", "-"}, "x32010", "022000", ""},
    };
    for (const auto& c : cases) {
        int in[2], out[2];
        // Close-on-exec on both pipes, so that the child keeps just the ends put on 0 and 1 below,
        // where dup2 clears the flag. If it inherited the writing end of its own input, it would
        // not see that input end when the test closes its side.
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> store = {TAVRILO_PROGRAM};
        store.insert(store.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of `store`, so it must stay alive and unchanged until
        // the program has been started.
        for (std::string& arg : store) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid;
        ASSERT_EQ(posix_spawn(&pid, TAVRILO_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up the ends that the child uses. Above all the writing end of the
        // output: while it is open here, the last loop of reads would not come to an end.
        close(in[0]);
        close(out[1]);
        const std::string first = c.first + "\n";
        ASSERT_EQ(write(in[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
        // The first answer, with the input still open.
        std::string answer;
        // Stops at the first bytes, so the second question is sent after the answer has begun to
        // arrive. A program that held its answer back would run into the limit of 30 seconds,
        // leave `answer` empty and fail the check instead of hanging the tests.
        while (answer.empty()) {
            pollfd fd = {out[0], POLLIN, 0};
            if (poll(&fd, 1, 30000) <= 0) break;
            char buffer[4096];
            const ssize_t got = read(out[0], buffer, sizeof buffer);
            if (got <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(got));
        }
        EXPECT_EQ(answer.rfind(c.answer, 0), 0u) << c.args[0] << ": " << answer;
        const std::string second = c.second + "\n";
        EXPECT_EQ(write(in[1], second.data(), second.size()), static_cast<ssize_t>(second.size()));
        // Ends the program's input; without this it would go on waiting, and so would the reads
        // below.
        close(in[1]);
        char buffer[4096];
        std::string rest;
        // Reads until the program closes its output. Emptying the pipe before waitpid matters: a
        // program still blocked on a full pipe would not exit.
        for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
            rest.append(buffer, static_cast<std::size_t>(got));
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        // It must have ended by itself with status 0; a death by signal fails as well.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.args[0];
        EXPECT_FALSE(rest.empty()) << c.args[0];
    }
}

TEST_F(Cli, AByteOrderMarkIsSkipped) {
    // The literal is in two parts because a hex escape takes in as many hex digits as follow: in
    // "\xBFAm" the A would become part of the number.
    const Result result = run({"-", "--json", "--limit", "0"}, with_input("\xEF\xBB\xBF"
                                                                          "Am\n"));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(json_lines(result).at(0)["chord"].get<std::string>(), "Am");
}

TEST_F(Cli, RulesThatLeaveNothingSayWhatIsThereWithoutThem) {
    const int all = json_chord({"C", "--no-rules"})["count"].get<int>();
    ASSERT_GT(all, 0);
    // The lowest open string is 40, so no note can lie below 30: the rule is valid but leaves
    // nothing.
    const std::vector<std::string> lines = run({"C", "--rule", "top-pitch<30"}).out_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "C · major · 1, 3, 5 · no fingerings with the rules, " +
                            std::to_string(all) + " without them (try --no-rules)");
    // Without rules there is nothing to suggest.
    const Result none = run({"C", "--no-rules", "--span", "0"});
    // Finding nothing is a normal answer, with status 0. The text searched for below ends in a
    // newline right after "fingerings", so no suggestion to drop the rules follows when there are
    // none.
    EXPECT_EQ(none.status, 0);
    EXPECT_NE(none.out.find("no fingerings\n"), std::string::npos) << none.out;
}

TEST_F(Cli, UnderACapoATypedFretSoundsAsItDoesInResults) {
    // The G string at the capo sounds A; the diagram draws it open under the capo.
    const Json chord = json_chord({"--parse", "[X 4 4 2 3 2]", "--capo", "2"});
    // String 0 is silent and has no note, so index 2 is string 3, the G string. It sounds 55 + 2 =
    // 57, an A: the fret counts from the nut, and the capo is not added a second time.
    const Json& g_string = chord["notes"][2];
    EXPECT_EQ(g_string["fret"].get<int>(), 2);
    EXPECT_EQ(g_string["pitch"].get<int>(), 57);
    EXPECT_EQ(g_string["name"].get<std::string>(), "A3");
}

}  // namespace
