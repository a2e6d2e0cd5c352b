// The module's entry points for JavaScript. Each call takes the command's own arguments and
// answers with the command's own JSON (host_calls.h), so that the module and `tavrilo --json`
// never differ; the JavaScript API (package/index.js) turns its options objects into those
// arguments.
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

// `count` NUL-terminated strings one after another.
std::vector<std::string> split(const char* data, int count) {
    std::vector<std::string> parts;
    for (int i = 0; i < count; ++i) {
        parts.emplace_back(data);
        data += parts.back().size() + 1;
    }
    return parts;
}

}  // namespace

extern "C" {

// A chord search: `args` are the command's (from "tavrilo"), with one chord.
EMSCRIPTEN_KEEPALIVE const char* tavrilo_search(const char* args, int count, int pictures) {
    return reply(Velmora::cli::host_search(split(args, count), pictures != 0));
}

// A typed fingering named (--name), with one fingering.
EMSCRIPTEN_KEEPALIVE const char* tavrilo_name(const char* args, int count, int pictures) {
    return reply(Velmora::cli::host_name(split(args, count), pictures != 0));
}

// The sheet of typed fingerings (--parse).
EMSCRIPTEN_KEEPALIVE const char* tavrilo_sheet(const char* args, int count) {
    return reply(Velmora::cli::host_sheet(split(args, count)));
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

// A song planned: `args` are "song ..." with the operand "-"; the answer is the output, a
// NUL, then the problems as JSON.
EMSCRIPTEN_KEEPALIVE const char* tavrilo_song(const char* args, int count, const char* text,
                                              int text_size) {
    Host_answer result = Velmora::cli::host_song(
        split(args, count), std::string(text, static_cast<std::size_t>(text_size)));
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
