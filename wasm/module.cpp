// The module's entry points for JavaScript. Each call takes the command's own options as name
// and value pairs and answers with the command's own JSON (host_calls.h), so that the module
// and `tavrilo --json` never differ; the JavaScript API (package/index.js) turns its options
// objects into those pairs.
#include <emscripten/emscripten.h>
#include <malloc.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host_calls.h"

namespace {

using Velmora::cli::Host_answer;

// The first byte of every answer.
constexpr char answered = '0';
constexpr char refused = '1';  // the rest is the command's JSON for the refusal
constexpr char usage = '2';    // the rest is a message, as the command's usage error
constexpr char failed = '3';   // the rest is a message from the library

// The last answer: JavaScript copies it out before the next call replaces it.
std::string answer;

const char* reply(const Host_answer& result) {
    using Status = Host_answer::Status;
    const char status = result.status == Status::answered  ? answered
                        : result.status == Status::refused ? refused
                        : result.status == Status::usage   ? usage
                                                           : failed;
    answer.assign(1, status);
    answer.append(result.body);
    return answer.c_str();
}

// NUL-terminated strings one after another: `pairs` option pairs (a name, then its value),
// then `operands` operands.
struct Texts {
    Velmora::cli::Option_pairs options;
    std::vector<std::string> operands;
};

Texts split(const char* data, int pairs, int operands) {
    const auto next = [&data] {
        std::string text(data);
        data += text.size() + 1;
        return text;
    };
    Texts texts;
    for (int i = 0; i < pairs; ++i) {
        std::string name = next();
        texts.options.emplace_back(std::move(name), next());
    }
    for (int i = 0; i < operands; ++i) texts.operands.push_back(next());
    return texts;
}

}  // namespace

extern "C" {

// A chord search: `texts` hold the option pairs, then the chord.
EMSCRIPTEN_KEEPALIVE const char* tavrilo_search(const char* texts, int pairs, int pictures) {
    const Texts given = split(texts, pairs, 1);
    return reply(Velmora::cli::host_search(given.options, given.operands[0], pictures != 0));
}

// A typed fingering named (--name), or drawn (--parse) unless `named`: the pairs, then the
// fingering.
EMSCRIPTEN_KEEPALIVE const char* tavrilo_name(const char* texts, int pairs, int named,
                                              int pictures) {
    const Texts given = split(texts, pairs, 1);
    return reply(
        Velmora::cli::host_name(given.options, given.operands[0], named != 0, pictures != 0));
}

// The sheet of typed fingerings (--parse): the pairs, then the fingerings.
EMSCRIPTEN_KEEPALIVE const char* tavrilo_sheet(const char* texts, int pairs, int fingerings) {
    const Texts given = split(texts, pairs, fingerings);
    return reply(Velmora::cli::host_sheet(given.options, given.operands));
}

// A chord text read as the library reads it for a search.
EMSCRIPTEN_KEEPALIVE const char* tavrilo_read_chord_text(const char* text) {
    return reply(Velmora::cli::host_read_chord_text(text));
}

EMSCRIPTEN_KEEPALIVE const char* tavrilo_instruments() {
    return reply(Velmora::cli::host_instruments());
}

EMSCRIPTEN_KEEPALIVE const char* tavrilo_chord_types() {
    return reply(Velmora::cli::host_chord_types());
}

// A song planned: `texts` hold the song's option pairs; the answer is the output, a NUL,
// then the problems as JSON.
EMSCRIPTEN_KEEPALIVE const char* tavrilo_song(const char* texts, int pairs, const char* text,
                                              int text_size) {
    Host_answer result = Velmora::cli::host_song(
        split(texts, pairs, 0).options, std::string(text, static_cast<std::size_t>(text_size)));
    if (result.status == Host_answer::Status::answered) {
        result.body += '\0';
        result.body += result.problems;
    }
    return reply(result);
}

// The song's answer holds a NUL, so its length is needed to read it whole.
EMSCRIPTEN_KEEPALIVE int tavrilo_answer_size() {
    return static_cast<int>(answer.size());
}

// Bytes the allocator hands out now, for the tests that check nothing leaks.
EMSCRIPTEN_KEEPALIVE int tavrilo_heap_in_use() {
    return static_cast<int>(mallinfo().uordblks);
}

}  // extern "C"
