/*
 * Turns a ChordPro song and a set of options into diagrams, JSON, ChordPro or an SVG sheet. Two
 * entries share the work: run_song takes command-line words and reads and writes files,
 * song_output takes name and value pairs with the song as text. Both collect options in a
 * Song_reading, close it with finish_song_reading, and hand the result to plan_text, which reads
 * the song, plans it and renders the output in memory. Problems travel back beside the output, so
 * each entry decides how to report them.
 */
#include "song_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "TavriloShared.h"
#include "files.h"
#include "host_text.h"
#include "json.h"
#include "option_table.h"
#include "options.h"
#include "picture_options.h"
#include "song_plan.h"
#include "svg.h"
#include "text.h"
#include "text_diagram.h"

namespace Velmora::cli {

namespace {

using namespace songbook;

// Songs are a few kilobytes; a larger input is not one.
constexpr std::size_t largest_song = 8 * 1024 * 1024;

// Exit status of a song planned and written with warnings (chords left as written).
constexpr int song_warnings = 3;

enum class Output_format { diagrams, json, chordpro };

// What one run needs once its options are read. plan.rules is not pointed at the rules member
// here: plan_text does that on its own copy of the plan options, so this struct can be returned by
// value without leaving a pointer into the old object.
struct Song_options {
    std::string input;  // a file name, or "-" for standard input
    Output_format format = Output_format::diagrams;
    // Used only when the format is chordpro; with the other formats the choice is accepted and has
    // no effect.
    Chordpro_form form = Chordpro_form::current;
    std::optional<std::string> output;  // -o
    Plan_options plan;
    ChordFinder::RuleList rules;
    // Tells a rule list that was chosen, even an empty one, from no choice at all. Only when it is
    // set does plan_text give the planner a list.
    bool has_rules = false;
    // The options the chord command reads too: instrument, rules, diagrams, --svg.
    Options shared;
};

// A failure to read the song or write the output; the message is one line.
struct Song_io_error {
    std::string message;
};

using host_text::quoted;

// Both bounds are included, and text that is no number gets the same message as a number out of
// range: "--transpose 25" is answered with "a number from -24 to 24".
int whole_number(const std::string& option, const std::string& value, int low, int high) {
    const std::optional<int> number = host_text::whole_number(value);
    if (!number || *number < low || *number > high) {
        throw Usage_error("invalid value " + quoted(value) + " for " + option + " (a number from " +
                          std::to_string(low) + " to " + std::to_string(high) + ")");
    }
    return *number;
}

// The options the chord command reads too, each with its value, in the order given.
using Shared_options = std::vector<std::pair<const Option_row*, std::string>>;

// Reads the collected options through the chord command's own reader, then copies what the planner
// needs into plan.instrument. The order of the steps below sets the precedence: the named
// instrument first, single settings after it. With an instrument of 15 frets and "--frets 12" the
// plan uses 12, wherever the two stood on the command line.
void read_shared_options(const Shared_options& shared, Song_options& options) {
    Reading reading;
    for (const auto& [option, value] : shared) take_option(reading, *option, value);
    // The chords are the song's.
    options.shared = finish_reading(reading, false);
    const Options& read = options.shared;
    Instrument& instrument = options.plan.instrument;
    // A named instrument gives what --tuning, --frets and --span do not.
    if (read.instrument) {
        instrument.tuning = read.instrument->Tuning();
        instrument.frets = read.instrument->NumberOfFrets();
        instrument.span = read.instrument->ChordMaxNumFrets();
        if (read.instrument->DefaultRules()) {
            options.rules = *read.instrument->DefaultRules();
            options.has_rules = true;
        }
    }
    instrument.second_barre = read.second_barre;
    // Without --min-strings the value already in the instrument stays, unlike the plain
    // assignments around it, which overwrite.
    instrument.min_strings = read.min_strings.value_or(instrument.min_strings);
    // A re-entrant instrument's usual shapes sound one pitch on two strings.
    instrument.unisons = read.unisons || (read.instrument && read.instrument->Unisons());
    instrument.open_strings_outside_span = read.open_outside_span;
    if (read.tuning) instrument.tuning = *read.tuning;
    if (read.frets) instrument.frets = *read.frets;
    if (read.span) instrument.span = *read.span;
    // Comes after the instrument's default rules because a rule mode set by the user replaces them
    // entirely; the two lists are not merged.
    if (read.rule_mode != Rule_mode::defaults) {
        options.rules = read.rules;
        options.has_rules = true;
    }
}

// A song's options so far. Those the chord command reads too (the instrument, the rules,
// the diagrams, --svg) are read last, once the song's file is known, as the chord command
// reads them: a missing file is reported before their values.
struct Song_reading {
    Song_options options;
    Shared_options shared;
    // Needed because diagrams is also the starting value of the format: without the flag, the
    // first --json would look like a clash with it.
    bool format_given = false;
};

// Naming the same format twice is accepted; two different ones are refused. The name passed in is
// the option being read now, so "--json --chordpro" is reported with --chordpro in the brackets.
void set_format(Song_reading& reading, Output_format format, const char* name) {
    if (reading.format_given && reading.options.format != format) {
        throw Usage_error(std::string("--json and --chordpro cannot be combined (") + name + ")");
    }
    reading.format_given = true;
    reading.options.format = format;
}

// The song's own options, in the order of its help.
struct Song_row {
    // Spelled with its dashes, as song_option_named compares it.
    std::string_view name;
    bool takes_value;
    // Empty for a second spelling such as --output, which then works but adds no line to the help.
    std::vector<Option_row::Help_form> help;
    // A plain function pointer, so the lambdas in the table cannot capture: all they change goes
    // through the Song_reading. Options without a value are called with an empty string.
    void (*apply)(Song_reading&, const std::string& value);
};

using Help = std::vector<Option_row::Help_form>;

// The dash is stored as no output file, so "-o a.txt -o -" ends on standard output again. An empty
// name is kept here and refused in finish_song_reading.
void take_output(Song_reading& reading, const std::string& value) {
    std::optional<std::string>& output = reading.options.output;
    output = value;
    if (*output == "-") output.reset();  // standard output
}

// The order of the rows is the order of the help. Unless a row checks for a clash, as the formats
// do, a repeated option simply overwrites the earlier one.
const std::vector<Song_row> song_rows = {
    {"--capo", true,
     Help{{"--capo auto",
           "try capo 0 to 7 and take the easiest (the shapes it implies),\n"
           "never one that leaves a chord without a fingering, and a capo\n"
           "only when it saves a tenth of the cost"},
          {"--capo N", "play with the capo at fret N (default: the song's {capo}, else none)"}},
     [](Song_reading& r, const std::string& value) {
         Plan_options& plan = r.options.plan;
         // Assigned on every use, so in "--capo auto --capo 3" the later number switches the
         // search off again.
         plan.auto_capo = value == "auto";
         if (!plan.auto_capo) plan.capo = whole_number("--capo", value, 0, 35);
     }},
    {"--transpose", true,
     Help{{"--transpose N",
           "move every chord N semitones (-24 to 24), spelled for the song's\n"
           "{key}, which moves with them"}},
     [](Song_reading& r, const std::string& value) {
         r.options.plan.transpose = whole_number("--transpose", value, -24, 24);
     }},
    {"--per-chord", false,
     Help{{"--per-chord",
           "one fingering for each chord of the song (the default: a chord\n"
           "sheet shows one diagram per chord)"}},
     [](Song_reading& r, const std::string&) {
         r.options.plan.scope = Fingering_scope::per_chord;
     }},
    {"--per-occurrence", false,
     Help{{"--per-occurrence", "a fingering for each occurrence, when that flows better"}},
     [](Song_reading& r, const std::string&) {
         r.options.plan.scope = Fingering_scope::per_occurrence;
     }},
    {"--json", false,
     Help{{"--json",
           "one JSON object: capo, cost, chords with fingerings, the song's\n"
           "chords in order, problems"}},
     [](Song_reading& r, const std::string&) { set_format(r, Output_format::json, "--json"); }},
    {"--chordpro", false,
     Help{{"--chordpro", "the song again, with a {define} for each fingering chosen"}},
     [](Song_reading& r, const std::string&) {
         set_format(r, Output_format::chordpro, "--chordpro");
     }},
    {"--define-fingers", false,
     Help{{"--define-fingers",
           "{define}s with finger numbers, and {capo} (the default: what current\n"
           "ChordPro formatters and apps read)"}},
     [](Song_reading& r, const std::string&) { r.options.form = Chordpro_form::current; }},
    {"--no-define-fingers", false,
     Help{{"--no-define-fingers",
           "{define}s without fingers and the capo as a comment, the classic\n"
           "form older formatters such as chordii read without a warning"}},
     [](Song_reading& r, const std::string&) { r.options.form = Chordpro_form::classic; }},
    {"-o", true,
     Help{{"-o FILE",
           "write the output to FILE, whole or not at all (- for standard\n"
           "output); never onto the song itself"}},
     take_output},
    {"--output", true, {}, take_output},
};

// Where the help's text starts.
constexpr std::size_t song_help_column = 22;

// A song's option: its own, or one the chord command reads for a song too.
struct Song_option {
    // Exactly one of the two pointers is set, as song_option_named guarantees by throwing for an
    // unknown name. takes_value and take_song_option rely on it and follow shared whenever own is
    // null.
    const Song_row* own = nullptr;
    const Option_row* shared = nullptr;
    bool takes_value() const { return own ? own->takes_value : shared->takes_value; }
};

// The song's own rows are searched first, so a name known to both tables has the song's meaning.
// An option of the chord command counts only if its row is marked for songs; the others are
// refused like unknown names.
Song_option song_option_named(const std::string& name) {
    for (const Song_row& row : song_rows) {
        if (row.name == name) return {&row, nullptr};
    }
    if (const Option_row* option = find_option(name); option && (option->hosts & song_option)) {
        return {nullptr, option};
    }
    throw Usage_error("song does not take " + quoted(name) + " (see 'tavrilo song --help')");
}

// The song's own options take effect, and may throw, at once. Shared ones are only queued in the
// order given, so a bad value among them shows up later, in finish_song_reading.
void take_song_option(Song_reading& reading, const Song_option& option, const std::string& value) {
    if (option.own) {
        option.own->apply(reading, value);
    } else {
        reading.shared.emplace_back(option.shared, value);
    }
}

// Must run once, after the last option: it reads the queued shared options and then makes the
// checks that depend on several options together.
Song_options finish_song_reading(Song_reading& reading) {
    Song_options& options = reading.options;
    read_shared_options(reading.shared, options);
    // Reached by "--output=" or by an empty argument after -o; "-o -" has already been turned into
    // no output at all.
    if (options.output && options.output->empty()) throw Usage_error("-o needs a file name");
    // With "--svg -" the sheet takes the place of the diagrams on standard output, so it can stand
    // beside neither another format nor -o. "-o -" passes, since it asks for nothing different.
    if (options.shared.svg == "-" &&
        (options.format != Output_format::diagrams || options.output)) {
        throw Usage_error("--svg - and the song's other output cannot share standard output");
    }
    return options;
}

Song_options parse_song_options(const std::vector<std::string>& args) {
    Song_reading reading;
    std::vector<std::string> operands;
    bool operands_only = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone dash is an operand, the song on standard input. The test for an empty argument
        // must precede the look at its first character, and after "--" even a name such as
        // "-x.cho" is taken as a file.
        if (operands_only || arg == "-" || arg.empty() || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            operands_only = true;
            continue;
        }
        // Splits at the first equals sign, so "--svg=a=b.svg" gives the name --svg and the value
        // "a=b.svg". Without one, find returns npos and substr yields the whole argument.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const Song_option option = song_option_named(name);
        std::string value;
        if (equals != std::string::npos) {
            if (!option.takes_value()) throw Usage_error("option " + name + " takes no value");
            value = arg.substr(equals + 1);
        } else if (option.takes_value()) {
            if (i + 1 >= args.size()) throw Usage_error("option " + name + " needs a value");
            // The next argument is taken even if it starts with a dash, which is what lets
            // "--transpose -2" work.
            value = args[++i];
        }
        take_song_option(reading, option, value);
    }
    if (operands.size() != 1) {
        throw Usage_error(operands.empty()
                              ? "song needs a file (or - for standard input)"
                              : "song reads one file, got " + std::to_string(operands.size()));
    }
    reading.options.input = operands.front();
    return finish_song_reading(reading);
}

// Reads the song into memory from a file or standard input, and throws Song_io_error for a
// failure. Only a file opened here is closed; standard input is left open.
std::string read_input(const std::string& input) {
    const bool from_stdin = input == "-";
    std::FILE* file = from_stdin ? stdin : std::fopen(input.c_str(), "rb");
    if (!file) throw Song_io_error{"cannot read " + input + ": " + std::strerror(errno)};
    std::string text;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
        // Checked after each block, so an endless input stops at most 64 KiB past the limit. A
        // song of exactly 8 MiB is still accepted.
        if (text.size() > largest_song) {
            if (!from_stdin) std::fclose(file);
            throw Song_io_error{input + " is too large for a song (over 8 MiB)"};
        }
    }
    // The state and errno are saved before fclose, which may overwrite errno and ends the use of
    // the handle.
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    if (!from_stdin) std::fclose(file);
    if (failed) throw Song_io_error{"cannot read " + input + ": " + std::strerror(error)};
    return text;
}

// Compares device and inode instead of names, so another spelling of the path, a symbolic link or
// a hard link to the song is recognised too. If either file cannot be examined the answer is
// false, which is the normal case for an output that does not exist yet.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::u16string shown(const std::string& utf8, bool ascii) {
    const std::u16string text = from_utf8(utf8);
    return ascii ? to_ascii(text) : text;
}

std::string scope_name(Fingering_scope scope) {
    return scope == Fingering_scope::per_chord ? "per chord" : "per occurrence";
}

// One digit after the point, for the lines people read: 12.34 becomes "12.3". The JSON does not go
// through here.
std::string decimal(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

// A reason supplied by the planner replaces the whole line, transposition included. Otherwise it
// is put together here: capo 2 with a transposition of 3 gives "capo 2, transposed +3". The plus
// is added by hand, since to_string writes a sign only for negative numbers.
std::string capo_line(const Song_plan& plan, const Song_options& options) {
    if (!plan.why.empty()) return plan.why;
    std::string line = plan.capo == 0 ? "no capo" : "capo " + std::to_string(plan.capo);
    if (options.plan.transpose != 0) {
        line += ", transposed " + std::string(options.plan.transpose > 0 ? "+" : "") +
                std::to_string(options.plan.transpose);
    }
    return line;
}

// Gives, for example, "cost 12.5 = difficulty 9.0 + movement 3.5, 4 chords, per chord". Each
// figure is rounded by itself, so the printed sum can be off in the last digit: 1.04 and 1.04 with
// a total of 2.08 print as 1.0, 1.0 and 2.1. The count is of chords in the song that got a
// fingering, repeats included.
std::string cost_line(const Song_plan& plan, const Song_options& options, std::size_t played) {
    return "cost " + decimal(plan.total) + " = difficulty " + decimal(plan.difficulty) +
           " + movement " + decimal(plan.movement) + ", " + std::to_string(played) +
           (played == 1 ? " chord" : " chords") + ", " + scope_name(options.plan.scope) +
           (plan.exact ? "" : " (best found; too many chords for the exact minimum)");
}

// The planned chords as the pictures draw them, each headed by its name as played.
std::vector<render::Chart> charts_of(const Song_plan& plan) {
    std::vector<render::Chart> charts;
    for (const Planned_chord& chord : plan.chords) {
        charts.push_back({chord.fingering, from_utf8(display_name(chord.name)), u"", u"", {}});
    }
    return charts;
}

std::string diagrams_text(const Song& song, const Song_plan& plan, const Song_options& options,
                          std::size_t played, int width) {
    std::u16string text;
    if (const std::optional<std::string> title = song.directive("title")) {
        text += shown(*title, options.shared.ascii) + u"\n";
    }
    text += shown(capo_line(plan, options), options.shared.ascii) + u"\n";
    text += shown(cost_line(plan, options, played), options.shared.ascii) + u"\n";
    // Without planned chords the text ends after the capo and cost lines, with no blank line or
    // empty drawing.
    if (!plan.chords.empty()) {
        render::Text_options drawing = text_options(options.shared, width);
        drawing.headed = true;
        text += u"\n" + render::text_diagrams(charts_of(plan), drawing);
    }
    return to_utf8(text);
}

std::string file_name(const std::string& input) {
    return input == "-" ? "<stdin>" : input;
}

// Writes the whole answer as one object. Members that have no value are written as null instead of
// being left out, so a reader finds the same keys for each song.
std::string json_text(const Song& song, const Song_plan& plan, const Song_options& options,
                      const std::vector<Song_problem>& problems) {
    Json_writer json(options.shared.ascii);
    json.begin_object().key("title");
    if (const std::optional<std::string> title = song.directive("title"))
        json.value(from_utf8(*title));
    else
        json.null();
    json.key("key").value(
        from_utf8(note_name(plan.key.tonic, plan.key) + (plan.key.minor ? "m" : "")));
    json.key("capo").value(plan.capo);
    // Always filled: capo_line falls back to a plain description when the planner gave no reason.
    json.key("why").value(from_utf8(capo_line(plan, options)));
    json.key("transpose").value(options.plan.transpose);
    // Hyphenated like the option names, unlike the wording scope_name gives for people; the two
    // must not be swapped.
    json.key("scope").value(from_utf8(
        options.plan.scope == Fingering_scope::per_chord ? "per-chord" : "per-occurrence"));
    json.key("cost").number(plan.total);
    json.key("difficulty").number(plan.difficulty);
    json.key("movement").number(plan.movement);
    json.key("exact").value(plan.exact);
    json.key("chords").begin_array();
    // The position of an entry in this array is its identity: the sequence below refers to it by
    // index, so entries must stay in the plan's order with none skipped.
    for (const Planned_chord& chord : plan.chords) {
        json.begin_object();
        json.key("name").value(from_utf8(chord.name));
        json.key("sounding").value(from_utf8(chord.sounding));
        json.key("occurrences").value(chord.occurrences);
        json.key("difficulty").number(chord.difficulty);
        json.key("defined").value(chord.defined);
        write_fingering_members(json, chord.fingering);
        json.end_object();
    }
    json.end_array();
    // Each chord of the song in order: where it stands and which entry of "chords" plays it.
    json.key("sequence").begin_array();
    // plan.played runs parallel to song.chords, one entry for each chord of the song. A negative
    // entry marks a chord without a fingering and becomes null.
    for (std::size_t m = 0; m < song.chords.size(); ++m) {
        json.begin_object();
        json.key("line").value(song.chords[m].where.line);
        json.key("column").value(song.chords[m].where.column);
        json.key("written").value(from_utf8(song.chords[m].written));
        json.key("chord");
        if (plan.played[m] >= 0)
            json.value(plan.played[m]);
        else
            json.null();
        json.end_object();
    }
    json.end_array();
    json.key("problems").begin_array();
    for (const Song_problem& problem : problems) {
        json.begin_object();
        // The same name that report_problem prints, "<stdin>" for a dash, so an entry matches its
        // line on standard error.
        json.key("file").value(from_utf8(file_name(options.input)));
        json.key("line").value(problem.where.line);
        json.key("column").value(problem.where.column);
        json.key("reason").value(from_utf8(problem.reason));
        json.end_object();
    }
    json.end_array().end_object();
    return json.str() + "\n";
}

// The sheet: the song's title, the capo and the cost, and a diagram for each chord.
std::string svg_text(const Song& song, const Song_plan& plan, const Song_options& options,
                     std::size_t played) {
    const std::u16string heading = from_utf8(song.directive("title").value_or("Song"));
    const std::u16string subheading =
        from_utf8(capo_line(plan, options) + " \u00B7 " + cost_line(plan, options, played));
    return render::svg_sheet(heading, subheading, charts_of(plan), diagram_options(options.shared));
}

// A song planned: the output its options ask for, the sheet, and every problem in order.
struct Song_result {
    std::string out;
    // Filled only when --svg names a file. For "--svg -" the sheet is in out instead, and this
    // stays empty.
    std::string svg;
    std::vector<Song_problem> problems;
    bool fatal = false;  // the text is no ChordPro: only the problems that say why
};

// Does the whole job in memory, touching neither files nor streams, which is why both entries can
// use it. Problems of the song end up in the result; a plan the options make impossible is thrown
// as Usage_error. The width matters only to the text diagrams.
Song_result plan_text(const Song_options& options, const std::string& text, int width) {
    Song_result result;
    const Song song = read_song(text);
    std::vector<Song_problem>& problems = result.problems;
    if (has_fatal(song.problems)) {
        // Written from a text it cannot read, a song would come out garbled.
        result.fatal = true;
        // The lesser problems are dropped, so the report holds just what made the text unreadable.
        for (const Song_problem& problem : song.problems) {
            if (problem.fatal) problems.push_back(problem);
        }
        return result;
    }
    Song_plan plan;
    Plan_options plan_options = options.plan;
    // Points into the caller's options, which outlive this call; the copy holding the pointer is
    // gone when the function returns.
    if (options.has_rules) plan_options.rules = &options.rules;
    try {
        plan = plan_song(song, plan_options);
    } catch (const Plan_error& error) {
        // The dashes are put before the planner's message, so that message has to begin with the
        // bare name of an option for the line to read properly.
        throw Usage_error(std::string("--") + error.what());
    }
    problems = song.problems;
    problems.insert(problems.end(), plan.problems.begin(), plan.problems.end());
    if (song.chords.empty()) problems.push_back({{1, 1}, "the song has no chords"});
    // Merges the problems of reading and of planning into the order of the text. The sort is
    // stable, so at one position a reading problem stays ahead of a planning one.
    std::stable_sort(problems.begin(), problems.end(), [](const auto& a, const auto& b) {
        return std::tie(a.where.line, a.where.column) < std::tie(b.where.line, b.where.column);
    });
    std::size_t played = 0;
    // Each comparison adds 0 or 1: played entries 0, 1, -1, 0 give 3.
    for (int chord : plan.played) played += chord >= 0;

    switch (options.format) {
        // "--svg -" can arrive with this format alone, because finish_song_reading refuses it with
        // the others.
        case Output_format::diagrams:
            result.out = options.shared.svg == "-"
                             ? svg_text(song, plan, options, played)
                             : diagrams_text(song, plan, options, played, width);
            break;
        case Output_format::json:
            result.out = json_text(song, plan, options, problems);
            break;
        case Output_format::chordpro:
            result.out = write_chordpro(song, plan, options.form);
            break;
    }
    if (options.shared.svg && *options.shared.svg != "-") {
        result.svg = svg_text(song, plan, options, played);
    }
    return result;
}

// Standard output is flushed first so that the two streams keep their order when they share a
// terminal. one_line is applied to the finished line, input name included, and the newline is
// added afterwards, so each problem takes one line.
void report_problem(const std::string& input, const Song_problem& problem) {
    std::fflush(stdout);
    const std::string name = file_name(input);
    std::string line = name + ":" + std::to_string(problem.where.line) + ":" +
                       std::to_string(problem.where.column) + ": " + problem.reason;
    line = to_utf8(one_line(from_utf8(line))) + "\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace

// The entry for hosts that have no command line: names come without dashes, and --help is not
// handled. Each pair carries a value, so an option that takes none must come with an empty one.
Song_output song_output(const Option_pairs& pairs, const std::string& text, int width) {
    Song_reading reading;
    for (const auto& [name, value] : pairs) {
        const Song_option option = song_option_named("--" + name);
        if (!option.takes_value() && !value.empty()) {
            throw Usage_error("option --" + name + " takes no value");
        }
        take_song_option(reading, option, value);
    }
    reading.options.input = "-";
    const Song_options options = finish_song_reading(reading);
    // A host without files hands the song over as text: nothing is read or written.
    if (options.input != "-" || options.output ||
        (options.shared.svg && *options.shared.svg != "-")) {
        // "-o -" and "--svg -" do pass this test, since both only send the result to the answer
        // itself.
        throw Usage_error("the song comes as text here (-), and goes nowhere but the answer");
    }
    Song_result result = plan_text(options, text, width);
    if (result.fatal) {
        throw Usage_error("the song cannot be read as ChordPro: " + result.problems.front().reason);
    }
    // result.svg need not be looked at: a sheet meant for a file was refused above, so it is empty
    // here. Problems are copied into a plainer form without the fatal flag.
    Song_output output{std::move(result.out), {}};
    for (const Song_problem& problem : result.problems) {
        output.problems.push_back({problem.where.line, problem.where.column, problem.reason});
    }
    return output;
}

int run_song(const std::vector<std::string>& args, int width) {
    // Looked for before parsing, so help is shown even beside a bad option, and also where the
    // word stands as another option's value, as in "-o --help". After "--" it is a file name.
    for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            const std::string help = song_help_text();
            std::fwrite(help.data(), 1, help.size(), stdout);
            return 0;
        }
    }
    const Song_options options = parse_song_options(args);
    // Checked before the song is read. Standard input has no name to compare, so it is left out.
    if (options.output && options.input != "-" && same_file(options.input, *options.output)) {
        throw Usage_error("-o names the song itself; the input is never changed in place");
    }
    try {
        const Song_result result = plan_text(options, read_input(options.input), width);
        const std::vector<Song_problem>& problems = result.problems;
        if (result.fatal) {
            for (const Song_problem& problem : problems) report_problem(options.input, problem);
            // Thrown to the handler below after the individual problems are printed, so the run
            // ends with this summary and status 1 before any output is written.
            throw Song_io_error{file_name(options.input) +
                                " cannot be read as ChordPro; nothing written"};
        }
        const std::string& out = result.out;
        for (const Song_problem& problem : problems) report_problem(options.input, problem);
        // Warnings leave the song as written where they stand; the rest is planned and
        // written, and the exit status tells them apart from a clean run.
        if (options.shared.svg && *options.shared.svg != "-") {
            write_file_whole(*options.shared.svg, result.svg);
        }
        if (options.output) {
            write_file_whole(*options.output, out);
        } else {
            std::fwrite(out.data(), 1, out.size(), stdout);
        }
        // Any problem at all, even one that cost no chord its fingering, turns the status into 3.
        return problems.empty() ? 0 : song_warnings;
    } catch (const Song_io_error& error) {
        std::fflush(stdout);
        std::fputs(("tavrilo: " + error.message + "\n").c_str(), stderr);
        return 1;
    }
}

std::string song_help_text() {
    std::string text =
        R"(Usage: tavrilo song [OPTION]... FILE     (- reads the song from standard input)

Chooses a fingering for every chord of a ChordPro song, so that each is easy and the hand
moves little from chord to chord, and shows the chords in order of first appearance as
diagrams, with the capo and the song's cost. A file without brackets or directives is a
plain chord list ("Am F C G", or one chord per line).

)";
    // Rows with an empty help list, such as --output, add nothing.
    for (const Song_row& row : song_rows) {
        for (const Option_row::Help_form& form : row.help)
            text += help_lines(form, song_help_column);
    }
    // The shared options are described by hand here, not from their table, so marking another one
    // for songs also means adding it to this text.
    return text +
           R"(  --svg FILE          also a sheet of the diagrams as SVG (- : the sheet alone, on
                      standard output)
  --ascii, --left-handed, --labels notes|intervals|none, --no-fingers   the diagrams,
                      as for chords
  --instrument NAME, --tuning, --frets, --span, --rule, --no-rules, --reach and the
                      other reach options   the instrument, the rules and the hand, as for
                      chords

The cost of a song is the difficulty of each chord's fingering plus the movement between
consecutive chords (frets the hand shifts, fingers that move, are put down or lifted).

Bracket texts that are no chord (N.C., NC, x, %, /, |, -, [*annotations]) stay as they
are; [/D] plays the chord before over D. Grids ({start_of_grid}) are planned like the rest.

Warnings (an unknown chord, a chord without a fingering, an unclosed [, a {define} or
{transpose} that cannot be read, a song without chords) are reported as
FILE:LINE:COLUMN: reason and in the JSON's "problems"; the chord stays as written, without
a {define}, and the rest is planned and written. A text that is not UTF-8 or an unclosed {
makes the song unreadable: nothing is written.

Exit status: 0 planned and written; 3 written with warnings; 1 the song is unreadable or
a file cannot be read or written; 2 a usage error.
)";
}

}  // namespace Velmora::cli
