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
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_run.h"

namespace {

namespace fs = std::filesystem;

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
            in_word = true;
            i = close;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    for (std::string& w : words) w = unescape(w);
    return words;
}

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
        if (!names.insert(c.name).second) {
            throw std::runtime_error("cases.txt:" + std::to_string(number) + ": " + c.name +
                                     " twice");
        }
        std::string rest = line.substr(std::min(colon + 2, line.size()));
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
    out << "exit " << result.status << "\n"
        << "stdout " << result.out.size() << "\n"
        << result.out << "\n"
        << "stderr " << result.err.size() << "\n"
        << result.err << "\n";
    return out.str();
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Corpus, EveryRecordedCommandLinePrintsWhatItDid) {
    const fs::path corpus = TAVRILO_CORPUS_DIR;
    const fs::path scratch = TAVRILO_CORPUS_SCRATCH;
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    if (fs::exists(corpus / "inputs")) fs::copy(corpus / "inputs", scratch);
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
            ADD_FAILURE() << "cases.txt:" << c.line << " " << c.name << "\n--- expected\n"
                          << expected << "--- got\n"
                          << got;
        }
    }
    EXPECT_EQ(differing, 0) << "re-record with cli/tests/corpus/record.sh and review the diff";
}

}  // namespace
