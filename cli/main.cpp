// tavrilo: chord diagrams in the terminal and JSON for scripts, through the public facade
// only, the way any host uses the library.
#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "TavriloShared.h"
#include "command.h"
#include "files.h"
#include "formula.h"
#include "json.h"
#include "naming.h"
#include "option_table.h"
#include "options.h"
#include "picture_options.h"
#include "refusals.h"
#include "serve.h"
#ifdef TAVRILO_WITH_SITE
#include "site.h"
#endif
#include "song_command.h"
#include "svg.h"
#include "text.h"
#include "text_diagram.h"

#ifndef TAVRILO_VERSION
#define TAVRILO_VERSION "unknown"
#endif

namespace Velmora::cli {

namespace {

// Writing to standard output failed; `error` is the errno value.
struct Output_error {
    int error;
};

// Reading standard input failed.
struct Input_error {
    int error;
};

void write_out(std::string_view text) {
    if (text.empty()) return;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) throw Output_error{errno};
}

void write_out(const std::u16string& text) {
    write_out(to_utf8(text));
}

// `text` and a line end, without a copy of `text` to append it to.
void write_line(std::string_view text) {
    write_out(text);
    write_out("\n");
}

void flush_out() {
    if (std::fflush(stdout) != 0) throw Output_error{errno};
}

// One line on stderr, after what stdout holds so far, so that both read in order.
void report(const std::string& message) {
    std::fflush(stdout);
    const std::string line = "tavrilo: " + to_utf8(one_line(from_utf8(message))) + "\n";
    std::fputs(line.c_str(), stderr);
}

int terminal_width() {
    if (const char* columns = std::getenv("COLUMNS")) {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(columns, &end, 10);
        if (errno == 0 && end != columns && *end == '\0' && value > 0 && value <= 100000) {
            return static_cast<int>(value);
        }
    }
    winsize size{};
    if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

// Standard input line by line. What was written is flushed before every read, which may
// wait: a pipe reader sees each answer before the command waits for the next line, and
// input that is there already costs no write per line.
class Input_lines {
  public:
    // The next line with its line end, if any; false once the input has ended.
    bool next(std::string_view& line) {
        for (;;) {
            const char* const start = buffer.get() + begin;
            if (const void* end_of_line = std::memchr(start, '\n', end - begin)) {
                const std::size_t length = static_cast<const char*>(end_of_line) - start + 1;
                line = std::string_view(start, length);
                begin += length;
                return true;
            }
            if (ended) {
                line = std::string_view(start, end - begin);
                begin = end;
                return !line.empty();
            }
            read_more();
        }
    }

  private:
    void read_more() {
        std::memmove(buffer.get(), buffer.get() + begin, end - begin);
        end -= begin;
        begin = 0;
        if (end == capacity) {
            auto larger = std::unique_ptr<char[]>(new char[2 * capacity]);
            std::memcpy(larger.get(), buffer.get(), end);
            buffer = std::move(larger);
            capacity *= 2;
        }
        flush_out();
        ssize_t got;
        do {
            got = read(STDIN_FILENO, buffer.get() + end, capacity - end);
        } while (got < 0 && errno == EINTR);
        if (got < 0) throw Input_error{errno};
        if (got == 0) ended = true;
        end += static_cast<std::size_t>(got > 0 ? got : 0);
    }

    // Left uninitialised: zeroing it touched each of its pages at start-up, for input that
    // is mostly a few lines.
    std::size_t capacity = 64 * 1024;
    std::unique_ptr<char[]> buffer{new char[capacity]};
    std::size_t begin = 0;
    std::size_t end = 0;
    // Once ended, a later "-" reads nothing more, as a stream's end stays.
    bool ended = false;
};

// Calls `handle` for each operand in order; "-" stands for the lines of standard input,
// blank lines skipped.
void for_each_input(const std::vector<std::string>& inputs,
                    const std::function<void(const std::string&)>& handle) {
    std::optional<Input_lines> standard_input;
    for (const std::string& input : inputs) {
        if (input != "-") {
            handle(input);
            continue;
        }
        if (!standard_input) standard_input.emplace();
        std::string_view text;
        bool first = true;
        while (standard_input->next(text)) {
            // Editors on some systems begin a UTF-8 file with a byte-order mark.
            if (first && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
            first = false;
            const std::string line = trim(text);
            if (!line.empty()) handle(line);
        }
    }
}

// Options not given keep the named instrument's values, else the library's.
void set_instrument(ChordFinder& finder, const Options& options) {
    if (!options.instrument && !options.tuning && !options.frets && !options.capo &&
        !options.span) {
        return;
    }
    const InstrumentInfo* preset = options.instrument ? &*options.instrument : nullptr;
    const std::vector<int> tuning = options.tuning ? *options.tuning
                                    : preset       ? preset->Tuning()
                                                   : ChordFinder::GetStandardTuning();
    const GuitarSettings current = ChordFinder::CurrentGuitar();
    // A number of frets of 0 stands for the library's default.
    const GuitarSettings accepted = finder.SetGuitar(
        tuning, options.frets.value_or(preset ? preset->NumberOfFrets() : 0),
        options.capo.value_or(current.capoFret),
        options.span.value_or(preset ? preset->ChordMaxNumFrets() : current.chordMaxNumFrets));
    // The library keeps the capo it had instead of one at or beyond the last fret; results
    // without the capo asked for would be wrong, so say so.
    if (options.capo && accepted.capoFret != *options.capo) {
        throw Usage_error("--capo " + std::to_string(*options.capo) +
                          " is refused: the capo must lie on a fret below the last one");
    }
}

std::u16string shown(const std::u16string& text, bool ascii) {
    return ascii ? to_ascii(text) : text;
}

// `without_rules`: how many there are without the rules, when the rules left none; `unheld`:
// the degrees no shape holds with the others, when there are none at all.
std::u16string count_text(int count, int limit, std::optional<int> without_rules,
                          const std::vector<std::u16string>& unheld) {
    std::u16string text =
        count == 0 ? u"no fingerings"
                   : widen(std::to_string(count)) + (count == 1 ? u" fingering" : u" fingerings");
    if (limit < count) text += u", showing " + widen(std::to_string(limit));
    if (count == 0 && without_rules) {
        text += *without_rules == 0 ? u", none without the rules either"
                                    : u" with the rules, " + widen(std::to_string(*without_rules)) +
                                          u" without them (try --no-rules)";
    }
    if (unheld.size() == 1) {
        text += u": no shape holds its " + unheld[0] + u" with the other degrees";
    } else if (!unheld.empty()) {
        text += u": no shape holds all its degrees; without any one of ";
        for (std::size_t i = 0; i < unheld.size(); ++i) {
            text += (i == 0 ? u"" : i + 1 == unheld.size() ? u" or " : u", ") + unheld[i];
        }
        text += u" it has fingerings";
    }
    return text;
}

// One chord of the command line, searched.
struct Chord_result {
    std::u16string typed;       // as typed, for JSON and messages
    std::u16string chord_text;  // as the library reads it
    std::u16string heading;     // as headings write it
    std::optional<std::u16string> error;
    int count = 0;
    std::optional<int> count_without_rules;  // when rules left no fingering
    std::vector<std::u16string> unheld;      // ChordFinder::DegreesNoShapeHolds
    std::vector<GuitarChord> fingerings;     // the first `--limit` of them
    Chord_description description;
    std::vector<std::u16string> rules;
};

Chord_result search_chord(const Options& options, const std::string& typed_utf8) {
    Chord_result result;
    result.typed = from_utf8(typed_utf8);
    const ChordTextReading reading = ChordFinder::ReadChordText(result.typed);
    if (!reading.IsRead()) {
        result.error = reading.Message();
        return result;
    }
    result.chord_text = reading.Text();
    result.heading = heading_text(result.typed, result.chord_text);
    // A fresh finder for every chord: what one chord does to the rules (the library drops
    // root position for a chord over a bass) never reaches the next.
    ChordFinder finder;
    try {
        finder.SetChordOrder(options.order.value_or(ChordOrder::Natural));
        // Only the fingerings shown are made into records; the count still covers them all.
        if (options.limit && *options.limit > 0) finder.ResultLimit(*options.limit);
        const bool preset_rules =
            options.instrument && options.instrument->DefaultRules().has_value();
        if (options.rule_mode == Rule_mode::defaults && !preset_rules) {
            finder.ChordSpec(result.chord_text);
            finder.Search();
        } else {
            finder.DoSavedSearch(result.chord_text, options.rule_mode == Rule_mode::defaults
                                                        ? &*options.instrument->DefaultRules()
                                                        : &options.rules);
        }
    } catch (const InvalidChordSpecException& error) {
        result.error = error.Message();
        return result;
    }
    const ObservableCollection<GuitarChord>& found = finder.SearchResults();
    result.count = finder.ResultsFound();
    const int shown_count = options.limit ? std::min(*options.limit, found.Count()) : found.Count();
    result.fingerings.assign(found.begin(), found.begin() + shown_count);
    // The reading names the chord from its own notes, so that only the bass is left to add;
    // the finder's degrees are matched against the catalogue only for a chord it leaves
    // unnamed.
    if (!reading.Name().empty()) {
        const std::u16string bass = bass_note(result.chord_text);
        result.description.name = bass.empty() ? reading.Name() : reading.Name() + u" over " + bass;
        result.description.formula = reading.Formula();
    } else {
        result.description = describe_chord(finder, result.chord_text);
    }
    for (const std::shared_ptr<ChordRule>& rule : finder.Rules()) {
        result.rules.push_back(rule_to_text(*rule));
    }
    if (result.count == 0 && !result.rules.empty()) {
        const ChordFinder::RuleList none;
        finder.DoSavedSearch(result.chord_text, &none);
        result.count_without_rules = finder.ResultsFound();
    }
    if (result.count == 0 && result.count_without_rules.value_or(0) == 0) {
        result.unheld = finder.DegreesNoShapeHolds();
    }
    return result;
}

std::vector<render::Chart> charts_of(const Chord_result& result);

// `pictures`: each fingering with its diagram as an SVG document.
std::string chord_json(const Options& options, const Chord_result& result, bool pictures = false) {
    Json_writer json(options.ascii);
    json.begin_object().key("chord");
    if (result.error) {
        json.value(clipped(result.typed)).key("error").value(*result.error).end_object();
        return json.str();
    }
    json.value(result.typed);
    json.key("name").value(result.description.name);
    json.key("formula").value(result.description.formula);
    json.key("count").value(result.count);
    json.key("rules").begin_array();
    for (const std::u16string& rule : result.rules) json.value(rule);
    json.end_array();
    json.key("fingerings").begin_array();
    const std::vector<render::Chart> charts =
        pictures ? charts_of(result) : std::vector<render::Chart>();
    for (std::size_t i = 0; i < result.fingerings.size(); ++i) {
        json.begin_object();
        write_fingering_members(json, result.fingerings[i]);
        if (pictures) {
            json.key("svg").value(
                from_utf8(render::svg_diagram(charts[i], diagram_options(options))));
        }
        json.end_object();
    }
    json.end_array().end_object();
    return json.str();
}

// What each diagram of a searched chord shows. The interval names are worked out here, as
// only the diagrams show them.
std::vector<render::Chart> charts_of(const Chord_result& result) {
    std::vector<render::Chart> charts;
    if (result.fingerings.empty()) return charts;
    const int root = ChordFinder::GetRootPitchClass(result.chord_text);
    const std::array<std::u16string, 12> intervals =
        render::interval_names(root < 0 ? 0 : root, result.description.formula);
    for (const GuitarChord& fingering : result.fingerings) {
        charts.push_back({fingering, result.heading, result.description.name,
                          result.description.formula, intervals});
    }
    return charts;
}

// The header line, the rules line and the diagrams.
std::u16string chord_listing(const Options& options, const Chord_result& result, int width) {
    const std::u16string separator = options.ascii ? u" - " : u" · ";
    std::u16string header = result.heading;
    if (!result.description.name.empty()) header += separator + result.description.name;
    header += separator + result.description.formula;
    header += separator + count_text(result.count, static_cast<int>(result.fingerings.size()),
                                     result.count_without_rules, result.unheld);
    if (options.capo && *options.capo > 0) {
        header += u", capo " + widen(std::to_string(*options.capo));
    }
    std::u16string rules = u"rules:";
    if (result.rules.empty()) rules += u" none";
    for (std::size_t i = 0; i < result.rules.size(); ++i) {
        rules += (i == 0 ? u" " : u", ") + result.rules[i];
    }
    std::u16string text =
        shown(header, options.ascii) + u"\n" + shown(rules, options.ascii) + u"\n";
    if (!result.fingerings.empty()) {
        text += u"\n" + render::text_diagrams(charts_of(result), text_options(options, width));
    }
    return text;
}

// The instrument in words, for the sheet under its heading.
std::u16string instrument_line(const Options& options) {
    std::u16string line;
    if (options.instrument && !options.tuning) {
        line = options.instrument->Description();
    } else {
        line = u"tuning";
        const std::vector<int> tuning =
            options.tuning ? *options.tuning : ChordFinder::GetStandardTuning();
        for (int pitch : tuning) {
            line += u" " + ChordFinder::GetPitchName(pitch, false).value_or(u"?");
        }
    }
    if (options.capo && *options.capo > 0)
        line += u", capo " + widen(std::to_string(*options.capo));
    if (options.left_handed) line += u", left-handed";
    return line;
}

// The sheet of `charts` to the --svg file or standard output.
void write_sheet(const Options& options, const std::u16string& heading,
                 const std::vector<render::Chart>& charts) {
    const std::string sheet =
        render::svg_sheet(heading, instrument_line(options), charts, diagram_options(options));
    if (*options.svg == "-") {
        write_out(sheet);
    } else {
        write_file_whole(*options.svg, sheet);
    }
}

// The instrument and the reach of the fingerings the options give, for every finder.
void set_search(const Options& options) {
    ChordFinder finder;
    set_instrument(finder, options);
    // What the instrument's players expect; the standard guitar's unless one is named.
    const InstrumentInfo preset = options.no_reach     ? InstrumentInfo()
                                  : options.instrument ? *options.instrument
                                                       : *ChordFinder::Instrument(u"guitar");
    finder.SecondBarre(options.second_barre || preset.SecondBarre());
    finder.MinSoundingStrings(options.min_strings.value_or(preset.MinSoundingStrings()));
    finder.Unisons(options.unisons || preset.Unisons());
    finder.OpenStringsOutsideSpan(options.open_outside_span || preset.OpenStringsOutsideSpan());
    finder.Rootless(options.rootless || preset.Rootless());
    finder.CloseVoicings(options.close || preset.CloseVoicings());
    finder.Seconds(options.seconds || preset.Seconds());
}

int run_chords(const Options& options) {
    const int width = terminal_width();
    set_search(options);
    bool all_found = true;
    bool shown_before = false;
    const bool text_out = options.svg != "-";
    std::vector<render::Chart> charts;
    std::u16string heading;
    for_each_input(options.inputs, [&](const std::string& chord) {
        const Chord_result result = search_chord(options, chord);
        if (options.svg && !result.error) {
            heading += (heading.empty() ? u"" : u" \u00B7 ") + result.heading;
            for (render::Chart& chart : charts_of(result)) charts.push_back(std::move(chart));
        }
        if (options.json) {
            write_line(chord_json(options, result));
        } else if (!result.error && text_out) {
            write_out((shown_before ? u"\n" : u"") + chord_listing(options, result, width));
            shown_before = true;
        }
        if (result.error) {
            all_found = false;
            // An empty text has nothing to name in front of the message.
            report((result.typed.empty() ? std::string() : to_utf8(echoed(result.typed)) + ": ") +
                   to_utf8(*result.error));
        }
    });
    if (options.svg) write_sheet(options, heading, charts);
    return all_found ? 0 : 1;
}

// A fingering as typed, read on the instrument in force: the fingering, or why not.
struct Typed_fingering {
    std::optional<GuitarChord> chord;  // spelled as its best name spells it
    std::optional<std::u16string> error;
    std::vector<ChordName> names;
};

Typed_fingering read_fingering(const std::u16string& typed) {
    Typed_fingering read;
    read.chord = ChordFinder::ConstructChord(typed, read.error);
    if (read.error) read.error = fret_range_text(*read.error, typed);
    if (read.chord) {
        read.error = below_capo(*read.chord);
        if (read.error) read.chord.reset();
    }
    if (read.chord && !read.chord->Notes().empty()) {
        // The library starts a typed fingering at its lowest stopped fret; the command shows
        // it as it shows a search result, from the lowest fret that sounds, an open string's
        // (the capo's) included, so that x02210 starts at 0 either way.
        int lowest = read.chord->Notes().front().Fret();
        for (const GuitarChordNote& note : read.chord->Notes())
            lowest = std::min(lowest, note.Fret());
        read.chord->StartFret(lowest);
    }
    if (read.chord) {
        read.names = ChordFinder::NameChord(*read.chord);
        spell_as_named(*read.chord, read.names);
    }
    return read;
}

std::string fingering_json(const Options& options, const std::u16string& typed,
                           const Typed_fingering& read, bool pictures = false) {
    Json_writer json(options.ascii);
    json.begin_object().key("fingering").value(read.chord ? typed : clipped(typed));
    if (read.chord) {
        write_fingering_members(json, *read.chord);
        if (pictures) {
            json.key("svg").value(from_utf8(render::svg_diagram(
                named_chart(*read.chord, read.names), diagram_options(options))));
        }
        if (options.mode == Mode::name) write_names_member(json, read.names);
    } else {
        json.key("error").value(refusal_text(read.error.value_or(u""), false));
    }
    json.end_object();
    return json.str();
}

int run_parse(const Options& options) {
    // A typed fingering is fingered by the hand the search has.
    set_search(options);
    bool all_read = true;
    std::vector<render::Chart> charts;
    int named = 0;
    for_each_input(options.inputs, [&](const std::string& typed_utf8) {
        const std::u16string typed = from_utf8(typed_utf8);
        const Typed_fingering read = read_fingering(typed);
        const std::optional<GuitarChord>& chord = read.chord;
        const std::optional<std::u16string>& error = read.error;
        const std::vector<ChordName>& names = read.names;
        if (options.json) {
            write_line(fingering_json(options, typed, read));
        }
        if (!chord) {
            report(to_utf8(echoed(typed)) + ": " +
                   to_utf8(refusal_text(error.value_or(u""), true)));
            all_read = false;
        } else if (options.mode == Mode::name && !options.json) {
            // Each fingering with its list of names, as soon as it is read.
            write_out((named++ > 0 ? u"\n" : u"") +
                      name_listing(*chord, names, text_options(options, terminal_width())));
        } else if (!options.json || options.svg) {
            charts.push_back(named_chart(*chord, names));
        }
    });
    if (options.svg) {
        write_sheet(options, u"Fingerings", charts);
        if (*options.svg == "-") return all_read ? 0 : 1;
    }
    // Typed fingerings are drawn together, side by side, like the diagrams of one chord.
    if (!options.json) {
        render::Text_options text = text_options(options, terminal_width());
        text.headed = true;
        write_out(render::text_diagrams(charts, text));
    }
    return all_read ? 0 : 1;
}

int run_types(const Options& options) {
    ChordFinder finder;
    const std::vector<ChordTypeInfo>& types = finder.ChordTypes();
    if (options.json) {
        for (const ChordTypeInfo& type : types) write_line(chord_type_json(type, options.ascii));
        return 0;
    }
    const auto symbol = [&](const ChordTypeInfo& type) {
        return shown(type.Symbol().empty() ? u"(none)" : type.Symbol(), options.ascii);
    };
    int symbol_width = 6;
    int name_width = 4;
    for (const ChordTypeInfo& type : types) {
        symbol_width = std::max(symbol_width, display_width(symbol(type)));
        name_width = std::max(name_width, display_width(shown(type.Name(), options.ascii)));
    }
    const auto pad = [](std::u16string text, int width) {
        text.append(static_cast<std::size_t>(std::max(0, width - display_width(text))), u' ');
        return text;
    };
    std::u16string text =
        pad(u"SYMBOL", symbol_width + 2) + pad(u"NAME", name_width + 2) + u"FORMULA\n";
    for (const ChordTypeInfo& type : types) {
        text += pad(symbol(type), symbol_width + 2) +
                pad(shown(type.Name(), options.ascii), name_width + 2) +
                shown(type.Formula(), options.ascii) + u"\n";
    }
    write_out(text);
    return 0;
}

// The named instruments, one line each (JSON: one object per line).
int run_instruments(const Options& options) {
    const std::vector<InstrumentInfo> table = ChordFinder::Instruments();
    const auto names = [&](const InstrumentInfo& info) {
        std::u16string text;
        for (int pitch : info.Tuning()) {
            text += (text.empty() ? u"" : u" ") +
                    shown(ChordFinder::GetPitchName(pitch, false).value_or(u"?"), options.ascii);
        }
        return text;
    };
    const auto numbers = [](const InstrumentInfo& info) {
        std::u16string text;
        for (int pitch : info.Tuning()) {
            text += (text.empty() ? u"" : u",") + widen(std::to_string(pitch));
        }
        return text;
    };
    if (options.json) {
        for (const InstrumentInfo& info : table) {
            write_line(instrument_json(info, options.ascii));
        }
        return 0;
    }
    std::vector<std::vector<std::u16string>> rows = {
        {u"NAME", u"TUNING", u"PITCHES", u"FRETS", u"SPAN", u"DESCRIPTION"}};
    for (const InstrumentInfo& info : table) {
        std::u16string description = info.Description();
        if (!info.Notes().empty()) description += u"; " + info.Notes();
        rows.push_back({info.Name(), names(info), numbers(info),
                        widen(std::to_string(info.NumberOfFrets())),
                        widen(std::to_string(info.ChordMaxNumFrets())), description});
    }
    std::vector<int> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], display_width(row[c]));
        }
    }
    std::u16string text;
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            text += row[c];
            if (c + 1 < row.size()) {
                text.append(static_cast<std::size_t>(widths[c] + 2 - display_width(row[c])), u' ');
            }
        }
        text += u"\n";
    }
    write_out(shown(text, options.ascii));
    return 0;
}

int run_options(const Options& options) {
    switch (options.mode) {
        case Mode::help:
            write_out(help_text());
            return 0;
        case Mode::version:
            write_out("tavrilo " TAVRILO_VERSION "\n");
            return 0;
        case Mode::types:
            return run_types(options);
        case Mode::instruments:
            return run_instruments(options);
        case Mode::parse:
        case Mode::name:
            return run_parse(options);
        case Mode::chords:
            return run_chords(options);
        case Mode::serve:
            break;  // its own command line, read by run_serve
    }
    return 0;
}

// A subcommand of the command's own modes: its arguments read with the mode it names; ""
// for a command line without one, whose options choose the mode.
int run_mode(const std::string& subcommand, const std::vector<std::string>& args) {
    Reading reading;
    reading.name_mode = subcommand == "name";
    reading.types_mode = subcommand == "types";
    reading.instruments_mode = subcommand == "instruments";
    read_arguments(reading, args);
    const Options options = finish_reading(reading);
    if (subcommand == "search" && options.mode != Mode::chords && options.mode != Mode::help &&
        options.mode != Mode::version) {
        throw Usage_error("search takes no other mode");
    }
    return run_options(options);
}

// `tavrilo SUBCOMMAND ARGS...`; anything else is a search, as `tavrilo CHORD...` always was.
int run(int argc, const char* const* argv) {
    try {
        CLI::App app("Chord diagrams and fingerings", "tavrilo");
        // Every message and the help are the command's own, and each subcommand reads its
        // arguments itself.
        app.set_help_flag();
        app.prefix_command();
        std::vector<std::string> subcommands = {"search",      "name", "types",
                                                "instruments", "song", "serve"};
#ifdef TAVRILO_WITH_SITE
        subcommands.push_back("site");
#endif
        for (const std::string& name : subcommands) {
            app.add_subcommand(name)->prefix_command()->set_help_flag();
        }
        const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
        const std::vector<CLI::App*> chosen = app.get_subcommands();
        // Only the first argument names a subcommand: a chord never does, and a later word
        // is an operand. CLI11 drops a "--" right after the subcommand, so its arguments are
        // passed on as typed.
        if (chosen.empty() || chosen.front()->get_name() != args.front()) {
            return run_mode("", args);
        }
        const std::string& subcommand = args.front();
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (subcommand == "song") return run_song(rest, terminal_width());
        if (subcommand == "serve") return run_serve(argc - 1, argv + 1);
#ifdef TAVRILO_WITH_SITE
        if (subcommand == "site") return run_site(argc - 1, argv + 1);
#endif
        return run_mode(subcommand, rest);
    } catch (const CLI::ParseError& error) {
        report(error.what());
        std::fputs("Try 'tavrilo --help'.\n", stderr);
        return 2;
    } catch (const Usage_error& error) {
        report(error.what());
        std::fputs("Try 'tavrilo --help'.\n", stderr);
        return 2;
    }
}

// Everything written must reach its reader: a failed write or final flush is an error.
int finish(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw Output_error{errno};
    if (std::fclose(stdout) != 0) throw Output_error{errno};
    return status;
}

}  // namespace

std::string instrument_json(const InstrumentInfo& info, bool ascii) {
    Json_writer json(ascii);
    json.begin_object().key("name").value(info.Name());
    json.key("description").value(info.Description());
    json.key("tuning").begin_array();
    for (int pitch : info.Tuning()) json.value(pitch);
    json.end_array();
    json.key("frets").value(info.NumberOfFrets());
    json.key("span").value(info.ChordMaxNumFrets());
    json.key("rules");
    if (info.DefaultRules()) {
        json.begin_array();
        for (const std::shared_ptr<ChordRule>& rule : *info.DefaultRules()) {
            json.value(rule_to_text(*rule));
        }
        json.end_array();
    } else {
        json.null();
    }
    json.key("unisons").value(info.Unisons());
    json.key("secondBarre").value(info.SecondBarre());
    json.key("minStrings").value(info.MinSoundingStrings());
    json.key("openOutsideSpan").value(info.OpenStringsOutsideSpan());
    json.key("rootless").value(info.Rootless());
    json.key("close").value(info.CloseVoicings());
    json.key("seconds").value(info.Seconds());
    json.key("notes").value(info.Notes());
    json.end_object();
    return json.str();
}

std::string chord_type_json(const ChordTypeInfo& type, bool ascii) {
    return Json_writer(ascii)
        .begin_object()
        .key("symbol")
        .value(type.Symbol())
        .key("name")
        .value(type.Name())
        .key("formula")
        .value(type.Formula())
        .end_object()
        .str();
}

std::string chord_search_json(const Options& options, const std::string& chord, bool pictures,
                              bool& found) {
    return chord_search(options, chord, pictures, found)();
}

std::function<std::string()> chord_search(const Options& options, const std::string& chord,
                                          bool pictures, bool& found) {
    set_search(options);
    auto result = std::make_shared<const Chord_result>(search_chord(options, chord));
    found = !result->error;
    return [options, result, pictures] { return chord_json(options, *result, pictures); };
}

std::string fingering_search_json(const Options& options, const std::string& fingering,
                                  bool pictures, bool& found) {
    set_search(options);
    const std::u16string typed = from_utf8(fingering);
    const Typed_fingering read = read_fingering(typed);
    found = read.chord.has_value();
    return fingering_json(options, typed, read, pictures);
}

std::string fingering_sheet_svg(const Options& options, std::string& refusal) {
    {
        ChordFinder finder;
        set_instrument(finder, options);
    }
    std::vector<render::Chart> charts;
    for (const std::string& typed_utf8 : options.inputs) {
        const std::u16string typed = from_utf8(typed_utf8);
        const Typed_fingering read = read_fingering(typed);
        if (read.chord) {
            charts.push_back(named_chart(*read.chord, read.names));
        } else if (refusal.empty()) {
            refusal = to_utf8(echoed(typed)) + ": " +
                      to_utf8(refusal_text(read.error.value_or(u""), true));
        }
    }
    return render::svg_sheet(u"Fingerings", instrument_line(options), charts,
                             diagram_options(options));
}

}  // namespace Velmora::cli

int main(int argc, char** argv) {
    using namespace Velmora::cli;
    try {
        return finish(run(argc, argv));
    } catch (const Output_error& error) {
        // A reader that went away (SIGPIPE ignored) is no fault worth a message.
        if (error.error != EPIPE) {
            std::fprintf(stderr, "tavrilo: write error: %s\n",
                         std::strerror(error.error != 0 ? error.error : EIO));
        }
    } catch (const File_error& error) {
        report("cannot write " + error.path + ": " +
               std::strerror(error.error != 0 ? error.error : EIO));
    } catch (const Input_error& error) {
        std::fprintf(stderr, "tavrilo: error reading standard input: %s\n",
                     std::strerror(error.error != 0 ? error.error : EIO));
    } catch (const Velmora::LibraryLoadException& error) {
        report("cannot load the chord catalogue " + error.CataloguePath() + ": " + error.what());
    } catch (const Velmora::Exception& error) {
        report(error.what());
    } catch (const char* message) {
        report(std::string("engine error: ") + message);
    } catch (const std::bad_alloc&) {
        report("out of memory");
    } catch (const std::exception& error) {
        report(std::string("error: ") + error.what());
    }
    return 1;
}
