// The module's entry points for JavaScript. Each call takes the command's own arguments and
// answers with the command's own JSON, so that the module and `tavrilo --json` never differ;
// the JavaScript API (package/index.js) turns its options objects into those arguments.
#include <emscripten/emscripten.h>
#include <malloc.h>

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "TavriloShared.h"
#include "command.h"
#include "json.h"
#include "options.h"
#include "song_command.h"

namespace {

using namespace Velmora;
using namespace Velmora::cli;

// The first byte of every answer.
constexpr char answered = '0';
constexpr char refused = '1';  // the rest is the command's JSON for the refusal
constexpr char usage = '2';    // the rest is a message, as the command's usage error
constexpr char failed = '3';   // the rest is a message from the library

// The last answer: JavaScript copies it out before the next call replaces it.
std::string answer;

const char* reply(char status, std::string_view body) {
    answer.assign(1, status);
    answer.append(body);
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

Options options_of(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return parse_options(static_cast<int>(argv.size()), argv.data());
}

// The instrument and the reach are process-wide; every call starts from what the library
// came up with, so that nothing one call sets reaches the next.
class Initial_state {
  public:
    Initial_state()
        : tuning(ChordFinder::GetStandardTuning()),
          min_strings(ChordFinder().MinSoundingStrings()) {}
    void restore() const {
        ChordFinder finder;
        finder.SetGuitar(tuning, 0, 0, 4);
        finder.MinSoundingStrings(min_strings);
        finder.SecondBarre(false);
        finder.Unisons(false);
        finder.OpenStringsOutsideSpan(false);
        finder.Rootless(false);
        finder.CloseVoicings(false);
        finder.Seconds(false);
    }

  private:
    std::vector<int> tuning;
    int min_strings;
};

// One for every entry point, taken before the first call changes anything.
const Initial_state& initial_state() {
    static const Initial_state initial;
    return initial;
}

template <class Call>
const char* guarded(Call call) {
    try {
        initial_state().restore();
        return call();
    } catch (const Usage_error& error) {
        return reply(usage, error.what());
    } catch (const LibraryLoadException& error) {
        return reply(failed, std::string("cannot load the chord catalogue: ") + error.what());
    } catch (const Velmora::Exception& error) {
        return reply(failed, error.what());
    } catch (const char* message) {
        return reply(failed, std::string("engine error: ") + message);
    } catch (const std::bad_alloc&) {
        return reply(failed, "out of memory");
    } catch (const std::exception& error) {
        return reply(failed, std::string("error: ") + error.what());
    }
}

std::string one_operand(const Options& options, const char* what) {
    if (options.inputs.size() != 1) throw Usage_error(std::string("one ") + what + " per call");
    return options.inputs.front();
}

}  // namespace

extern "C" {

// A chord search: `args` are the command's (from "tavrilo"), with one chord.
EMSCRIPTEN_KEEPALIVE const char* tavrilo_search(const char* args, int count, int pictures) {
    return guarded([&] {
        const Options options = options_of(split(args, count));
        bool found = false;
        const std::string json =
            chord_search_json(options, one_operand(options, "chord"), pictures != 0, found);
        return reply(found ? answered : refused, json);
    });
}

// A typed fingering named (--name), with one fingering.
EMSCRIPTEN_KEEPALIVE const char* tavrilo_name(const char* args, int count, int pictures) {
    return guarded([&] {
        const Options options = options_of(split(args, count));
        bool found = false;
        const std::string json =
            fingering_search_json(options, one_operand(options, "fingering"), pictures != 0, found);
        return reply(found ? answered : refused, json);
    });
}

// The sheet of typed fingerings (--parse).
EMSCRIPTEN_KEEPALIVE const char* tavrilo_sheet(const char* args, int count) {
    return guarded([&] {
        std::string refusal;
        const std::string sheet = fingering_sheet_svg(options_of(split(args, count)), refusal);
        return refusal.empty() ? reply(answered, sheet) : reply(usage, refusal);
    });
}

// A chord text read as the library reads it for a search.
EMSCRIPTEN_KEEPALIVE const char* tavrilo_read_chord_text(const char* text) {
    return guarded([&] {
        const std::u16string typed = from_utf8(text);
        const ChordTextReading reading = ChordFinder::ReadChordText(typed);
        Json_writer json(false);
        json.begin_object().key(u"chord").value(typed);
        if (reading.IsRead()) {
            json.key(u"text").value(reading.Text()).end_object();
            return reply(answered, json.str());
        }
        static constexpr const char16_t* parts[] = {u"none", u"root", u"type", u"alteration",
                                                    u"bass"};
        const auto part = static_cast<std::size_t>(reading.FailedPart());
        json.key(u"error").value(reading.Message());
        json.key(u"part").value(part < std::size(parts) ? parts[part] : u"none").end_object();
        return reply(refused, json.str());
    });
}

EMSCRIPTEN_KEEPALIVE const char* tavrilo_instruments() {
    return guarded([&] {
        std::string json = "[";
        for (const InstrumentInfo& info : ChordFinder::Instruments()) {
            json += (json.size() > 1 ? ", " : "") + instrument_json(info, false);
        }
        return reply(answered, json + "]");
    });
}

EMSCRIPTEN_KEEPALIVE const char* tavrilo_chord_types() {
    return guarded([&] {
        ChordFinder finder;
        std::string json = "[";
        for (const ChordTypeInfo& type : finder.ChordTypes()) {
            json += (json.size() > 1 ? ", " : "") + chord_type_json(type, false);
        }
        return reply(answered, json + "]");
    });
}

// A song planned: `args` are "song ..." with the operand "-"; the answer is the output, a
// NUL, then the problems as JSON.
EMSCRIPTEN_KEEPALIVE const char* tavrilo_song(const char* args, int count, const char* text,
                                              int text_size) {
    return guarded([&] {
        const std::vector<std::string> parts = split(args, count);
        std::vector<const char*> argv;
        for (const std::string& arg : parts) argv.push_back(arg.c_str());
        const Song_output output =
            song_output(static_cast<int>(argv.size()), argv.data(),
                        std::string(text, static_cast<std::size_t>(text_size)), 80);
        Json_writer problems(false);
        problems.begin_array();
        for (const Song_output::Problem& problem : output.problems) {
            problems.begin_object().key(u"line").value(problem.line);
            problems.key(u"column").value(problem.column);
            problems.key(u"reason").value(from_utf8(problem.reason)).end_object();
        }
        problems.end_array();
        std::string body = output.text;
        body += '\0';
        body += problems.str();
        answer.assign(1, answered);
        answer.append(body);
        return answer.c_str();
    });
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
