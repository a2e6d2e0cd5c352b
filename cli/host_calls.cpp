/*
 * Answers one request of an embedding host at a time by building the command's Options in memory
 * and handing them to the functions that produce its output. Each host call wraps its work in a
 * lambda for guarded, which takes the library lock, resets the shared finder settings and turns
 * exceptions into statuses. A chord or fingering that cannot be read is no exception here: the
 * producing function reports it through an out parameter, so the refusal keeps its own body. The
 * lambdas capture by reference, which holds because guarded runs them before the host call
 * returns.
 */
#include "host_calls.h"

#include <cstddef>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "TavriloShared.h"
#include "command.h"
#include "json.h"
#include "options.h"
#include "song_command.h"

namespace Velmora::cli {

namespace {

using Status = Host_answer::Status;

// A request's options as the command reads them with its mode and `operands`.
Options options_of(Reading reading, const Option_pairs& pairs,
                   const std::vector<std::string>& operands) {
    // The operands are assigned, not appended, so they replace inputs the pairs may have left.
    // finish_reading comes last because it makes the final Options out of the completed reading.
    take_pairs(reading, pairs);
    reading.options.inputs = operands;
    return finish_reading(reading);
}

// The command's reading with --json, for the calls that answer with its JSON.
Reading json_reading() {
    Reading reading;
    reading.options.json = true;
    return reading;
}

// The instrument and the reach are process-wide; each call starts from what the library came
// up with.
class Initial_state {
  public:
    // Just these two values are read from the library; the rest of what restore sets is fixed
    // there.
    Initial_state()
        : tuning(ChordFinder::GetStandardTuning()),
          min_strings(ChordFinder().MinSoundingStrings()) {}
    void restore() const {
        ChordFinder finder;
        // The arguments after the tuning are frets, capo and span: 0 frets asks for the library's
        // default, capo 0 is none, and the span is 4. The reset matters because set_instrument
        // returns early when a request names no instrument, tuning, frets, capo or span, and would
        // then answer on the previous request's guitar.
        finder.SetGuitar(tuning, 0, 0, 4);
        finder.MinSoundingStrings(min_strings);
        // fingering_sheet_svg sets the instrument but none of these switches, so a sheet is
        // fingered with the values given here.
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

// Taken before the first call changes anything; a failed load leaves it unbuilt, so the next
// call tries again.
const Initial_state& initial_state() {
    static const Initial_state initial;
    return initial;
}

// Leaves `problems` empty; host_song fills it in afterwards.
Host_answer answer(Status status, std::string body) {
    Host_answer result;
    result.status = status;
    result.body = std::move(body);
    return result;
}

// Runs `call` under the library's lock, from the initial state; whatever it throws becomes
// the answer the command would give for it.
template <class Call>
Host_answer guarded(Call call) {
    try {
        // Lock and reset stand inside the try so that a catalogue failing to load on the first
        // call becomes an answer too. The lock comes first because the reset already writes shared
        // settings, and it is released before a handler below runs.
        const auto lock = library_lock();
        initial_state().restore();
        return call();
    } catch (const Usage_error& error) {
        return answer(Status::usage, error.what());
    } catch (const LibraryLoadException& error) {
        // As the command says it; a built-in catalogue has no path.
        const std::string& path = error.CataloguePath();
        return answer(Status::load_failed, "cannot load the chord catalogue" +
                                               (path.empty() ? "" : " " + path) + ": " +
                                               error.what());
    } catch (const Velmora::Exception& error) {
        return answer(Status::failed, error.what());
    } catch (const char* message) {
        return answer(Status::failed, std::string("engine error: ") + message);
    } catch (const std::bad_alloc&) {
        // Must stay ahead of the std::exception handler, which would otherwise catch
        // std::bad_alloc, a class derived from it, and answer with `failed`.
        return answer(Status::out_of_memory, "out of memory");
    } catch (const std::exception& error) {
        return answer(Status::failed, std::string("error: ") + error.what());
    }
}

}  // namespace

Host_answer host_search(const Option_pairs& options, const std::string& chord, bool pictures) {
    return guarded([&] {
        bool found = false;
        // The chord goes in twice: as the operand the options are read with, and as the text to
        // search. The search uses the second, so it does not treat "-" as standard input the way
        // the command's operand loop does.
        std::string json =
            chord_search_json(options_of(json_reading(), options, {chord}), chord, pictures, found);
        // `found` is read in a statement of its own, after the search has set it.
        return answer(found ? Status::answered : Status::refused, std::move(json));
    });
}

Host_answer host_name(const Option_pairs& options, const std::string& fingering, bool named,
                      bool pictures) {
    return guarded([&] {
        // The mode shows in the answer: fingering_json adds the names member in name mode only.
        Reading reading = json_reading();
        (named ? reading.name_mode : reading.parse_mode) = true;
        bool found = false;
        std::string json = fingering_search_json(
            options_of(std::move(reading), options, {fingering}), fingering, pictures, found);
        return answer(found ? Status::answered : Status::refused, std::move(json));
    });
}

Host_answer host_sheet(const Option_pairs& options, const std::vector<std::string>& fingerings) {
    return guarded([&] {
        Reading reading;
        reading.parse_mode = true;
        // The sheet comes back as a string; fingering_sheet_svg itself writes to no file or
        // stream.
        reading.options.svg = "-";
        std::string refusal;
        std::string sheet =
            fingering_sheet_svg(options_of(std::move(reading), options, fingerings), refusal);
        // One refused fingering withholds the whole sheet, and the first refusal is the one kept:
        // with the second and third of three refused, the body is the second's message.
        return refusal.empty() ? answer(Status::answered, std::move(sheet))
                               : answer(Status::usage, std::move(refusal));
    });
}

Host_answer host_read_chord_text(const std::string& text) {
    return guarded([&] {
        const std::u16string typed = from_utf8(text);
        const ChordTextReading reading = ChordFinder::ReadChordText(typed);
        Json_writer json(false);
        json.begin_object().key("chord").value(typed);
        if (reading.IsRead()) {
            json.key("text").value(reading.Text()).end_object();
            return answer(Status::answered, json.str());
        }
        // Indexed by the number of the failed part, so the order must match that enumeration. A
        // number past 4, or a negative one made huge by the cast, is reported as "none".
        static constexpr const char16_t* parts[] = {u"none", u"root", u"type", u"alteration",
                                                    u"bass"};
        const auto part = static_cast<std::size_t>(reading.FailedPart());
        json.key("error").value(reading.Message());
        json.key("part").value(part < std::size(parts) ? parts[part] : u"none").end_object();
        return answer(Status::refused, json.str());
    });
}

Host_answer host_instruments() {
    return guarded([&] {
        std::string json = "[";
        for (const InstrumentInfo& info : ChordFinder::Instruments()) {
            // The opening bracket makes the size 1, so a larger size means an object is already
            // there and a comma is due. No entries at all give "[]".
            json += (json.size() > 1 ? ", " : "") + instrument_json(info, false);
        }
        return answer(Status::answered, json + "]");
    });
}

Host_answer host_chord_types() {
    return guarded([&] {
        ChordFinder finder;
        std::string json = "[";
        for (const ChordTypeInfo& type : finder.ChordTypes()) {
            json += (json.size() > 1 ? ", " : "") + chord_type_json(type, false);
        }
        return answer(Status::answered, json + "]");
    });
}

Host_answer host_song(const Option_pairs& options, const std::string& text) {
    return guarded([&] {
        // The width of a terminal, for the text form's diagrams.
        Song_output output = song_output(options, text, 80);
        Json_writer problems(false);
        problems.begin_array();
        for (const Song_output::Problem& problem : output.problems) {
            problems.begin_object().key("line").value(problem.line);
            problems.key("column").value(problem.column);
            problems.key("reason").value(from_utf8(problem.reason)).end_object();
        }
        problems.end_array();
        // A song with problems still counts as answered, so a host has to look at `problems`,
        // which is "[]" rather than empty when the song had none.
        Host_answer result = answer(Status::answered, std::move(output.text));
        result.problems = problems.str();
        return result;
    });
}

}  // namespace Velmora::cli
