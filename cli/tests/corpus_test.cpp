// Replays the recorded command lines of corpus/cases.txt and compares what the program
// prints and how it exits with corpus/expected/, byte for byte. With TAVRILO_CORPUS_RECORD
// set it writes the expected files instead (see corpus/record.sh).
//
// A case is one line, "name: arguments", the arguments split at spaces, with '...' and
// "..." quoting as in a shell; "<<< text" at the end is standard input. In both, \n is a
// line break and \xHH a byte. The program runs in a scratch folder holding a copy of
// corpus/inputs/, so that files it writes land there.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_run.h"

namespace {

namespace fs = std::filesystem;

// One parsed line of cases.txt. The name doubles as the file name of the expected transcript, and
// line is kept so that a failure can point back to its place in cases.txt.
struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    int line = 0;
};

std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            if (next == 'x' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits like a small shell. A quote does not end a word, so a'b c'd is the single word "ab cd". A
// quoted part runs to the next quote of the same kind, whatever stands between, backslashes
// included. The line number serves only the error message.
std::vector<std::string> split_words(const std::string& text, int line) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else if (c == '\'' || c == '"') {
            const std::size_t close = text.find(c, i + 1);
            if (close == std::string::npos) {
                throw std::runtime_error("cases.txt:" + std::to_string(line) + ": unclosed quote");
            }
            word += text.substr(i + 1, close - i - 1);
            // Set even when the quotes hold nothing, so that '' yields an empty argument instead
            // of vanishing.
            in_word = true;
            i = close;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    // Escapes are resolved only after splitting, so \x20 puts a space inside a word and \x27 a
    // quote that opens nothing. Unlike in a shell, they work the same within both kinds of quotes.
    for (std::string& w : words) w = unescape(w);
    return words;
}

// Blank lines and lines starting with # are skipped but still counted, which keeps the reported
// numbers equal to those an editor shows. A malformed line throws and so ends the whole test, not
// just its case.
std::vector<Case> read_cases(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::vector<Case> cases;
    std::set<std::string> names;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) {
            throw std::runtime_error("cases.txt:" + std::to_string(number) + ": no 'name: '");
        }
        Case c;
        c.line = number;
        c.name = line.substr(0, colon);
        // Two cases of one name would share one expected file, so a repeated name is refused.
        if (!names.insert(c.name).second) {
            throw std::runtime_error("cases.txt:" + std::to_string(number) + ": " + c.name +
                                     " twice");
        }
        // Skips the colon and the space after it. The min covers "name:" with nothing behind it,
        // where colon + 2 lies past the end and substr would throw; such a case runs with no
        // arguments.
        std::string rest = line.substr(std::min(colon + 2, line.size()));
        // The marker needs a space on both sides, and the one after the colon is already gone, so
        // a case with input but no arguments takes two spaces after the colon. The search runs
        // before quotes are looked at, so the first " <<< " counts even within quotes. No newline
        // is added to the input; it must be written as \n.
        if (const std::size_t here = rest.find(" <<< "); here != std::string::npos) {
            c.input = unescape(rest.substr(here + 5));
            rest.resize(here);
        }
        c.args = split_words(rest, number);
        cases.push_back(std::move(c));
    }
    return cases;
}

// Lengths rather than separators, so that a missing final newline or a stray marker in
// the output shows as a difference.
std::string transcript(const program_run::Result& result) {
    std::ostringstream out;
    // The newline after each text is added in any case and not counted: output "ab" gives "stdout
    // 2" and "ab\n" gives "stdout 3".
    out << "exit " << result.status << "\n"
        << "stdout " << result.out.size() << "\n"
        << result.out << "\n"
        << "stderr " << result.err.size() << "\n"
        << result.err << "\n";
    return out.str();
}

// Binary mode keeps line endings as they are, which the byte comparison depends on. A file that
// cannot be opened reads as an empty string, so a case never recorded fails, since a transcript is
// never empty.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Corpus, EveryRecordedCommandLinePrintsWhatItDid) {
    const fs::path corpus = TAVRILO_CORPUS_DIR;
    const fs::path scratch = TAVRILO_CORPUS_SCRATCH;
    // Files left by an earlier run could change what the program does, so the folder starts
    // afresh. It is not reset between cases: a case sees what those above it wrote, and their
    // order in cases.txt can matter.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    // Without the recursive option fs::copy takes only the files directly in inputs/, not its
    // subfolders.
    if (fs::exists(corpus / "inputs")) fs::copy(corpus / "inputs", scratch);
    // Being set is enough; the value is not looked at, so even an empty one turns recording on.
    const bool record = std::getenv("TAVRILO_CORPUS_RECORD") != nullptr;
    if (record) fs::create_directories(corpus / "expected");

    const std::vector<Case> cases = read_cases(corpus / "cases.txt");
    int differing = 0;
    for (const Case& c : cases) {
        program_run::Run_options options;
        options.input = c.input;
        options.directory = scratch.string();
        const std::string got = transcript(program_run::run(c.args, options));
        const fs::path expected_file = corpus / "expected" / (c.name + ".txt");
        if (record) {
            std::ofstream(expected_file, std::ios::binary) << got;
            continue;
        }
        const std::string expected = read_file(expected_file);
        if (got != expected) {
            ++differing;
            // Does not stop the test, so one run reports every case that differs.
            ADD_FAILURE() << "cases.txt:" << c.line << " " << c.name << "\n--- expected\n"
                          << expected << "--- got\n"
                          << got;
        }
    }
    EXPECT_EQ(differing, 0) << "re-record with cli/tests/corpus/record.sh and review the diff";
}

// ---- The examples of the README and of --help ----

struct Example {
    std::string command;  // as the text writes it, "./" dropped: "tavrilo Am7 --limit 3"
    std::string block;    // the README's code block that follows it, if any
};

std::string trim_right(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
    return text;
}

// The README's `./tavrilo ...` code spans and indented command lines, each with the fenced
// block that follows it before the next example (its indentation taken off).
std::vector<Example> readme_examples(const std::string& readme) {
    // Code spans are paired outside the fenced blocks, which are blanked (offsets kept).
    std::string prose = readme;
    // Blanking with spaces while keeping the line breaks leaves each offset in prose valid in
    // readme, where the blocks are read later. It also hides command lines inside a fenced block
    // from both searches below. An unclosed fence blanks the rest of the text.
    for (std::size_t fence = prose.find("```"); fence != std::string::npos;) {
        const std::size_t close = prose.find("```", fence + 3);
        const std::size_t end = close == std::string::npos ? prose.size() : close + 3;
        for (std::size_t i = fence; i < end; ++i) {
            if (prose[i] != '\n') prose[i] = ' ';
        }
        fence = prose.find("```", end);
    }
    // Each entry holds the offset just past the example and its text. Sorting by that offset
    // merges code spans and indented lines into the order of the README.
    std::vector<std::pair<std::size_t, std::string>> found;
    for (std::size_t at = prose.find('`'); at != std::string::npos;) {
        const std::size_t end = prose.find('`', at + 1);
        if (end == std::string::npos) break;
        const std::string span = prose.substr(at + 1, end - at - 1);
        // The program may stand anywhere in the span, which lets "printf ... | ./tavrilo ..."
        // through. A span that is passed over still uses up both its backticks, so the pairing
        // stays in step.
        if (span.find('\n') == std::string::npos && span.find("./tavrilo") != std::string::npos) {
            found.emplace_back(end + 1, span);
        }
        at = prose.find('`', end + 1);
    }
    std::istringstream lines(prose);
    std::size_t offset = 0;
    // offset is the start of the current line; the 1 added is the line break that getline removes.
    for (std::string line; std::getline(lines, line); offset += line.size() + 1) {
        if (line.starts_with("    ./tavrilo"))
            found.emplace_back(offset + line.size(), line.substr(4));
    }
    std::sort(found.begin(), found.end());
    std::vector<Example> examples;
    for (std::size_t i = 0; i < found.size(); ++i) {
        Example example;
        example.command = found[i].second;
        for (std::size_t dot; (dot = example.command.find("./tavrilo")) != std::string::npos;) {
            example.command.erase(dot, 2);
        }
        const std::size_t next = i + 1 < found.size() ? found[i + 1].first : readme.size();
        const std::size_t fence = readme.find("```", found[i].first);
        // A block belongs to the example only if it opens before the next one ends. With no fence
        // left, find gives npos, which is never below next.
        if (fence < next) {
            // The column of the opening fence is the indentation to take off: behind two spaces,
            // each line of the block loses two characters. On the first line of the text rfind
            // gives npos, and adding 1 wraps it to 0.
            const std::size_t line_start = readme.rfind('\n', fence) + 1;
            const std::size_t indent = fence - line_start;
            const std::size_t body = readme.find('\n', fence) + 1;
            const std::size_t close = readme.find("```", body);
            // Takes whole lines, from the one after the opening fence, whose language tag is thus
            // dropped, up to the start of the line with the closing fence.
            std::istringstream block(readme.substr(body, readme.rfind('\n', close) + 1 - body));
            for (std::string text; std::getline(block, text);) {
                // The min lets a blank line shorter than the indentation through as an empty one.
                example.block += text.substr(std::min(indent, text.size())) + "\n";
            }
        }
        examples.push_back(std::move(example));
    }
    return examples;
}

// The commands under "Examples:" in --help, each up to the gap before its description.
std::vector<Example> help_examples(const std::string& help) {
    std::vector<Example> examples;
    const std::size_t start = help.find("\nExamples:\n");
    if (start == std::string::npos) return examples;
    // 11 is the length of "\nExamples:\n". Reading goes on to the end of the help, so a later line
    // indented by exactly two spaces counts as a command too.
    std::istringstream lines(help.substr(start + 11));
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  ") || line.starts_with("   ")) continue;
        line.erase(0, 2);
        // Three spaces in a row end the command: "tavrilo Am7   text" gives "tavrilo Am7". Without
        // such a gap the whole line is taken, less its trailing blanks. The block stays empty.
        examples.push_back({trim_right(line.substr(0, line.find("   "))), {}});
    }
    return examples;
}

// The pieces of `text` between the separators.
std::vector<std::string> split_at(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string::npos;
         from = at + separator.size()) {
        parts.push_back(text.substr(from, at - from));
    }
    // The rest is added even when empty, so the result has at least one piece and callers may use
    // front() unchecked.
    parts.push_back(text.substr(from));
    return parts;
}

// Whether `out` holds the pieces of "A ... B" one after another.
bool holds_in_order(const std::string& out, const std::string& wanted) {
    std::size_t at = 0;
    for (const std::string& part : split_at(wanted, " ... ")) {
        at = out.find(part, at);
        if (at == std::string::npos) return false;
        // Moving past each match keeps pieces from overlapping, so "A ... A" needs two As. What
        // comes before, between and after the pieces is free.
        at += part.size();
    }
    return true;
}

TEST(Corpus, EveryExampleOfTheReadmeAndTheHelpDoesWhatTheTextSays) {
    const fs::path corpus = TAVRILO_CORPUS_DIR;
    const fs::path scratch = std::string(TAVRILO_CORPUS_SCRATCH) + "-examples";
    fs::remove_all(scratch);
    fs::create_directories(scratch);

    std::vector<Example> examples = readme_examples(read_file(corpus / "../../../README.md"));
    // Should the layout change so that no example is found, the test must fail here instead of
    // passing with nothing checked; the same goes for the help below.
    ASSERT_FALSE(examples.empty());
    const program_run::Result help = program_run::run({"--help"});
    const std::vector<Example> from_help = help_examples(help.out);
    ASSERT_FALSE(from_help.empty());
    // The README's examples come first, so that for a command found in both the one with the block
    // is kept by the check for duplicates below.
    examples.insert(examples.end(), from_help.begin(), from_help.end());

    std::map<std::string, std::vector<std::string>> checks;
    std::istringstream table(read_file(corpus / "examples.txt"));
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> parts = split_at(line, " :: ");
        // A line reads "command :: check :: check", the command spelled exactly as extracted. One
        // without checks still demands exit status 0, and a repeated command replaces the earlier
        // line.
        checks[parts.front()] = std::vector<std::string>(parts.begin() + 1, parts.end());
    }

    std::set<std::string> seen;
    for (const Example& example : examples) {
        if (!seen.insert(example.command).second) continue;
        SCOPED_TRACE(example.command);
        const auto row = checks.find(example.command);
        if (row == checks.end()) {
            ADD_FAILURE() << "no line in examples.txt for: " << example.command;
            continue;
        }
        // Only the first check can be a skip; the rest of it may give a reason.
        if (!row->second.empty() && row->second.front().starts_with("skip")) continue;

        // "printf 'TEXT' | tavrilo ARGS" feeds TEXT on standard input.
        std::string command = example.command;
        program_run::Run_options options;
        options.directory = scratch.string();
        if (command.starts_with("printf ")) {
            const std::size_t pipe = command.find(" | ");
            ASSERT_NE(pipe, std::string::npos);
            // No shell runs here: the 7 characters of "printf " are cut off and the first word up
            // to the pipe becomes the input. split_words already resolves escapes, and unescape
            // then goes over the result once more.
            options.input = unescape(split_words(command.substr(7, pipe - 7), 0).at(0));
            command.erase(0, pipe + 3);
        }
        std::vector<std::string> args = split_words(command, 0);
        ASSERT_EQ(args.at(0), "tavrilo");
        args.erase(args.begin());
        const program_run::Result result = program_run::run(args, options);

        // Compared only after all checks are read, so "exit 2" may stand anywhere in the line;
        // without it the run must end with 0.
        int exit = 0;
        for (const std::string& check : row->second) {
            if (check.starts_with("exit ")) {
                exit = std::stoi(check.substr(5));
            } else if (check.starts_with("prints ")) {
                EXPECT_TRUE(holds_in_order(result.out, check.substr(7))) << check << "\n"
                                                                         << result.out;
            } else if (check.starts_with("says ")) {
                EXPECT_TRUE(holds_in_order(result.err, check.substr(5))) << check << "\n"
                                                                         << result.err;
            } else if (check == "block") {
                EXPECT_FALSE(example.block.empty()) << "the README shows no block after it";
                if (!example.block.empty()) {
                    EXPECT_EQ(result.out, example.block);
                }
            } else if (check.starts_with("file ")) {
                // The path is relative to the scratch folder, which all examples share, so a later
                // one can use a file that an earlier one wrote.
                EXPECT_TRUE(fs::exists(scratch / check.substr(5))) << check;
            } else {
                ADD_FAILURE() << "unknown check: " << check;
            }
        }
        EXPECT_EQ(result.status, exit) << result.err;
    }
}

}  // namespace
