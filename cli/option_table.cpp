/*
 * Reads command-line arguments and request pairs into a Reading by looking each name up in one
 * table of rows, and builds the help's option list from the same rows. read_arguments and
 * take_pairs both go through take_option, which notes the name and runs the row's apply on the
 * shared Reading, where a single value is checked. Whatever depends on several options waits for
 * finish_reading, since options may come in any order: it settles the mode, expands --reach and
 * checks the options against the mode and the operands. It therefore has to run after the last
 * option is taken, as parse_options does. Bad input leaves as a Usage_error.
 */
#include "option_table.h"

#include <algorithm>

#include "host_text.h"
#include "option_modes.h"
#include "pitch_names.h"
#include "text.h"

namespace Velmora::cli {

namespace {

using host_text::quoted;

// No range is checked here, only that the text is a number: --limit tests its own lower end, and
// ranged_option tests both ends.
int number_option(const std::string& name, const std::string& value) {
    const std::optional<int> number = host_text::whole_number(value);
    if (!number) throw Usage_error("invalid number " + quoted(value) + " for " + name);
    return *number;
}

// A number the library takes as it is: it would quietly replace one outside [low, high].
int ranged_option(const std::string& name, const std::string& value, int low, int high) {
    const int number = number_option(name, value);
    // Both ends are allowed: --frets takes 1 and 36 and refuses 0 and 37.
    if (number < low || number > high) {
        throw Usage_error(name + " " + value + " is out of range (" + std::to_string(low) + " to " +
                          std::to_string(high) + ")");
    }
    return number;
}

// The library's limits for the instrument.
constexpr int max_frets = 36;
constexpr int max_span = 8;

// Cuts the value at its commas and reads each piece as a pitch. "D2,A2,D3" has commas at 2 and 5,
// so the pieces start at 0, 3 and 6, and the last one runs to the end of the text.
std::vector<int> parse_tuning(const std::string& value) {
    std::vector<int> pitches;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(',', start);
        // Spaces around a piece are dropped, so "E2, A2, D3" works when quoted. Two commas in a
        // row, or one at the end, give an empty piece that still goes to read_pitch.
        const std::string item = trim(
            value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        const int pitch = read_pitch(item);
        if (pitch < 0) {
            throw Usage_error("invalid pitch " + quoted(item) +
                              " in --tuning (use names such as E2, F#3 or Bb1, or pitch numbers)");
        }
        pitches.push_back(pitch);
        // The loop ends after the piece that has no comma behind it, not before it, so a value
        // without commas still yields one pitch.
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Counted once the pieces are read, so a misspelled pitch is reported before a wrong number of
    // strings.
    if (pitches.size() < 3 || pitches.size() > 7) {
        throw Usage_error("--tuning needs 3 to 7 pitches, lowest string first, got " +
                          std::to_string(pitches.size()));
    }
    return pitches;
}

// The text is converted from UTF-8 for the library's lookup, and a name it does not find becomes a
// usage error that points to the list. The value "list" is handled by the option itself and does
// not come here.
InstrumentInfo parse_instrument(const std::string& value) {
    if (std::optional<InstrumentInfo> info = ChordFinder::Instrument(from_utf8(value))) {
        return *info;
    }
    throw Usage_error("unknown instrument " + quoted(value) + " (see --instrument list)");
}

render::Labels parse_labels(const std::string& value) {
    if (value == "notes") return render::Labels::notes;
    if (value == "intervals") return render::Labels::intervals;
    if (value == "none") return render::Labels::none;
    throw Usage_error("invalid labels " + quoted(value) + " (use notes, intervals or none)");
}

// Matches the exact lower-case words; an empty or capitalised value falls through to the error,
// which lists the accepted words.
ChordOrder parse_order(const std::string& value) {
    if (value == "fret") return ChordOrder::ByFret;
    if (value == "ease") return ChordOrder::ByEaseOfPlay;
    if (value == "music") return ChordOrder::ByMusicalQuality;
    if (value == "natural") return ChordOrder::Natural;
    throw Usage_error("invalid order " + quoted(value) + " (use natural, fret, ease or music)");
}

// The modes an option applies to.
constexpr unsigned every_mode = ~0u;
constexpr unsigned searching = in(Mode::chords);
constexpr unsigned on_the_instrument = in(Mode::chords) | in(Mode::parse) | in(Mode::name);
// The two list modes print text or JSON but draw no diagram, so --ascii and --json apply to them
// while --labels or --left-handed do not.
constexpr unsigned printing = on_the_instrument | in(Mode::types) | in(Mode::instruments);
constexpr unsigned drawing = on_the_instrument;
// Mode::name is left out, so --svg given with --name is refused by check_options_apply.
constexpr unsigned sheets = in(Mode::chords) | in(Mode::parse);
constexpr unsigned serving = in(Mode::serve);
// The modes the command's own reader takes options for; serve reads its own.
constexpr unsigned command_modes = every_mode & ~serving;

// The reach changes what a search finds, so a request and a song take it; a typed
// fingering is read as it is.
constexpr unsigned search_hosts = request_parameter | song_option;

// A section of the option list: its heading and the width kept for the labels of its rows.
struct Help_section {
    std::string_view heading;
    std::size_t column;  // where the help's text starts
};

// The values index `sections`, so the two must keep the same order. A row that the help leaves out
// has -1 instead of one of these.
enum Section { output, instrument, reach, rules, other_modes };

// A column must be wider than the longest label with its two-space indent, or that label gets a
// line of its own. "--open-outside-span" takes 21 characters and fits in 22; "--rule
// silent-strings=WHERE" takes 29, which is why the rules start at 30.
constexpr Help_section sections[] = {
    {"Output:", 22},
    {"Instrument (defaults: the library's standard six-string guitar, 12 frets, no capo, "
     "span 4):",
     22},
    {"Reach (shapes beyond the library's fingering model; each is off unless given or the\n"
     "instrument's players expect it, see --instrument list):",
     22},
    {"Rules (without these, the library's defaults apply: root position, and silent strings\n"
     "only between thumb and forefinger, or the named instrument's own defaults; every --rule\n"
     "replaces them, in the order given):",
     30},
    {"Other modes:", 22},
};

// Called from both options, so the same message appears whichever of the two comes first.
void no_rules_with_rule() {
    throw Usage_error("--no-rules cannot be combined with --rule");
}

using Help = std::vector<Option_row::Help_form>;

// Each row gives the name, whether a value follows, the modes, the other hosts, the help section,
// the help forms and the function that stores the value. The help prints rows in this order and
// starts a heading when the section changes, so the rows of one section must stay together. The
// table is filled at program start, when it calls rule_help, so static initialisers elsewhere must
// not depend on it.
const std::vector<Option_row> table = {
    {"--ascii", false, printing, song_option, output,
     Help{{"--ascii", "plain ASCII diagrams and names (JSON: \\u escapes)"}},
     [](Reading& r, const std::string&) { r.options.ascii = true; }},
    {"--json", false, printing, 0, output,
     Help{{"--json",
           "one JSON object per chord, on one line: chord (as typed), name,\n"
           "formula, count, rules, and fingerings, each with notation,\n"
           "startFret, capo, barre (null or fret, fromString, toString,\n"
           "finger), notes (string, fret, pitch, name, root, finger) and\n"
           "barres (every finger across strings: fret, fromString, toString,\n"
           "finger); a refused chord gives chord and error"}},
     [](Reading& r, const std::string&) { r.options.json = true; }},
    {"--no-fingers", false, drawing, search_hosts, output,
     Help{{"--no-fingers", "diagrams without finger numbers"}},
     [](Reading& r, const std::string&) { r.options.fingers = false; }},
    {"--svg", true, sheets, song_option, output,
     Help{{"--svg FILE",
           "also write the diagrams as one SVG chord sheet to FILE (- for\n"
           "standard output, instead of the text); the file is written whole\n"
           "or not at all"}},
     [](Reading& r, const std::string& value) {
         // An empty value can arrive from "--svg=" or from an empty argument.
         if (value.empty()) throw Usage_error("--svg needs a file name, or - for standard output");
         r.options.svg = value;
     }},
    {"--left-handed", false, drawing, search_hosts, output,
     Help{{"--left-handed", "mirror every diagram: the lowest string on the right"}},
     [](Reading& r, const std::string&) { r.options.left_handed = true; }},
    {"--labels", true, drawing, search_hosts, output,
     Help{{"--labels WHAT",
           "under the strings: notes (the default), intervals (1, b3, 5 ...)\n"
           "or none"}},
     [](Reading& r, const std::string& value) { r.options.labels = parse_labels(value); }},
    {"--limit", true, searching, request_parameter, output,
     Help{{"--limit N", "show the first N fingerings of each chord"}},
     [](Reading& r, const std::string& value) {
         const int limit = number_option("--limit", value);
         // There is no upper limit, and 0 is accepted.
         if (limit < 0) throw Usage_error("--limit needs a number of 0 or more");
         r.options.limit = limit;
     }},
    {"--order", true, searching, request_parameter, output,
     Help{{"--order ORDER",
           "natural (the shapes a chord chart prints first: open chords,\n"
           "then barres up the neck; the default), fret (by position on\n"
           "the neck), ease (easiest first) or music (best sounding first)"}},
     [](Reading& r, const std::string& value) { r.options.order = parse_order(value); }},

    {"--instrument", true, on_the_instrument | in(Mode::instruments), search_hosts, instrument,
     Help{{"--instrument NAME",
           "a named instrument: its tuning, frets, span and what it needs\n"
           "beyond them (four strings allow any inversion, the re-entrant\n"
           "ukulele unisons); --tuning, --frets, --span and --rule still\n"
           "override"},
          {"--instrument list", "list the named instruments"}},
     [](Reading& r, const std::string& value) {
         // "list" asks for a mode and leaves any instrument chosen earlier as it is;
         // finish_reading turns the flag into Mode::instruments and refuses it next to the other
         // mode options.
         if (value == "list")
             r.instruments_mode = true;
         else
             r.options.instrument = parse_instrument(value);
     }},
    {"--tuning", true, on_the_instrument, search_hosts, instrument,
     Help{{"--tuning P,P,...",
           "open string pitches, lowest string first, 3 to 7 strings, as\n"
           "names with octave (E2,A2,D3,G3,B3,E4) or pitch numbers (40 = E2)"}},
     [](Reading& r, const std::string& value) { r.options.tuning = parse_tuning(value); }},
    {"--frets", true, on_the_instrument, search_hosts, instrument,
     Help{{"--frets N", "number of frets, 1 to 36"}},
     [](Reading& r, const std::string& value) {
         r.options.frets = ranged_option("--frets", value, 1, max_frets);
     }},
    // A song reads its own --capo, which may be "auto".
    {"--capo", true, on_the_instrument, request_parameter, instrument,
     Help{{"--capo N",
           "capo fret (below the number of frets; 0: none); frets are\n"
           "still counted from the nut, in typed fingerings as in results"}},
     [](Reading& r, const std::string& value) {
         // The bound comes from the largest fret count, 36, so the highest capo is 35. It does not
         // use this reading's --frets, which may still follow on the line.
         r.options.capo = ranged_option("--capo", value, 0, max_frets - 1);
     }},
    {"--span", true, on_the_instrument, search_hosts, instrument,
     Help{{"--span N", "widest fret span of one fingering, 0 to 8"}},
     [](Reading& r, const std::string& value) {
         r.options.span = ranged_option("--span", value, 0, max_span);
     }},

    {"--second-barre", false, searching, search_hosts, reach,
     Help{{"--second-barre",
           "a second finger laid across the two highest notes (C6 as x35555,\n"
           "Dm9 as x53555)"}},
     [](Reading& r, const std::string&) { r.options.second_barre = true; }},
    {"--min-strings", true, searching, search_hosts, reach,
     Help{{"--min-strings N",
           "the fewest sounding strings, 2 to 7 (default 4): 3 lists power\n"
           "chords (E5 as 022xxx), three-note shells and top-string triads,\n"
           "and is what a three-string instrument needs"}},
     [](Reading& r, const std::string& value) {
         // Kept apart from "not given", since finish_reading fills in 3 for --reach only when this
         // option left no number, in whichever order the two come.
         r.options.min_strings = ranged_option("--min-strings", value, 2, 7);
     }},
    {"--unisons", false, searching, search_hosts, reach,
     Help{{"--unisons",
           "one pitch may sound on two strings, as on a re-entrant ukulele\n"
           "(Am as 2000 with --tuning G4,C4,E4,A4)"}},
     [](Reading& r, const std::string&) { r.options.unisons = true; }},
    {"--open-outside-span", false, searching, search_hosts, reach,
     Help{{"--open-outside-span",
           "open strings do not count toward the span, so they may ring under\n"
           "a shape up the neck (E7#9 as 076780)"}},
     [](Reading& r, const std::string&) { r.options.open_outside_span = true; }},
    // The voicings came after songs, whose planner does not take them.
    {"--rootless", false, searching, request_parameter, reach,
     Help{{"--rootless",
           "a chord of four or more degrees with its third and seventh may\n"
           "leave out its root, and then its fifth (C9 as xx2333: E Bb D G)"}},
     [](Reading& r, const std::string&) { r.options.rootless = true; }},
    {"--close", false, searching, request_parameter, reach,
     Help{{"--close", "two upper voices may lie a semitone apart (Amaj7 1100 on a ukulele)"}},
     [](Reading& r, const std::string&) { r.options.close = true; }},
    {"--seconds", false, searching, request_parameter, reach,
     Help{{"--seconds",
           "a ninth may sound next to the root, as a second (Gadd9 300003),\n"
           "and a minor ninth between two voices is allowed (Emaj7 021100)"}},
     [](Reading& r, const std::string&) { r.options.seconds = true; }},
    {"--reach", false, searching, search_hosts, reach,
     Help{{"--reach", "all of the above, with --min-strings 3 unless given"}},
     [](Reading& r, const std::string&) { r.reach = true; }},
    {"--no-reach", false, searching, 0, reach,
     Help{{"--no-reach",
           "none of what the instrument's players expect: the library's own\n"
           "model (the flags above still add theirs)"}},
     [](Reading& r, const std::string&) { r.options.no_reach = true; }},

    {"--no-rules", false, searching, search_hosts, rules,
     Help{{"--no-rules", "no rules at all: every fingering"}},
     [](Reading& r, const std::string&) {
         // rule_mode is the memory between the two options: --no-rules sets none and --rule sets
         // given, and each refuses to run after the other. Repeating either one by itself is fine.
         if (r.options.rule_mode == Rule_mode::given) no_rules_with_rule();
         r.options.rule_mode = Rule_mode::none;
     }},
    {"--rule", true, searching, search_hosts, rules, rule_help(),
     [](Reading& r, const std::string& value) {
         if (r.options.rule_mode == Rule_mode::none) no_rules_with_rule();
         r.options.rule_mode = Rule_mode::given;
         // Rules add up in the order typed, where most other options keep just their last value.
         r.options.rules.push_back(parse_rule(value));
     }},

    {"--parse", false, every_mode, 0, other_modes,
     Help{{"--parse",
           "read each operand as a fingering in text notation (\"[X 3R 2 0 1 0]\"\n"
           "or x32010; R marks the root, B the lowest string of a barre) on the\n"
           "instrument given, and draw it headed by the chord it plays, with the fingers\n"
           "that play it"}},
     [](Reading& r, const std::string&) { r.parse_mode = true; }},
    {"--name", false, every_mode, 0, other_modes,
     Help{{"--name",
           "read each operand as a fingering like --parse, draw it and list\n"
           "every chord of the catalogue its notes play, best first: the root\n"
           "in the bass before a slash chord, a bass in the chord before one\n"
           "outside it, fewer missing optional degrees, the simpler type\n"
           "(--json: fingering, notation, startFret, capo, barre, notes, and\n"
           "names, each with chord, root, bass, name, formula and missing)"}},
     [](Reading& r, const std::string&) { r.name_mode = true; }},
    {"--types", false, every_mode, 0, other_modes,
     Help{{"--types", "list the chord types: symbol, name and formula"}},
     [](Reading& r, const std::string&) { r.types_mode = true; }},
    {"--help", false, every_mode, 0, other_modes, Help{{"-h, --help", "show this help"}},
     [](Reading& r, const std::string&) { r.help = true; }},
    {"--version", false, every_mode, 0, other_modes, Help{{"--version", "show the version"}},
     [](Reading& r, const std::string&) { r.version = true; }},

    // Read by serve's own reader; here so that the other modes refuse them by name.
    {"--host", true, serving, 0, -1, {}, nullptr},
    {"--port", true, serving, 0, -1, {}, nullptr},
};

// Ends in an empty line, so that the first heading of option_list, which has no line break before
// it, stands apart from this text.
const std::string_view help_usage = R"(Usage: tavrilo [OPTION]... CHORD...
       tavrilo [OPTION]... -            (one chord per line from standard input)
       tavrilo --parse [OPTION]... FINGERING...
       tavrilo --name [OPTION]... FINGERING...
       tavrilo --types [--json] [--ascii]
       tavrilo --instrument list [--json] [--ascii]
       tavrilo song [OPTION]... FILE    (fingerings for a ChordPro song: song --help)
       tavrilo serve [--host HOST] [--port PORT]   (the chord finder in a browser)
       tavrilo site FOLDER              (the chord finder as static files: site --help)
       tavrilo search|name|types|instruments [OPTION]... [OPERAND]...
                                        (the modes as subcommands: a chord search,
                                        --name, --types, --instrument list)

Finds the playable fingerings of each CHORD on a guitar and draws them as chord diagrams:
strings from the lowest on the left, frets from the top, a mark above each string
(× muted, ○ open), root notes drawn as diamonds (R in --ascii), barres across the strings
they cover, the number of the first fret when the diagram does not start at the nut or
capo, the finger on each stopped string (1 index, 2 middle, 3 ring, 4 little), the note
names under the strings, and the fingering in text notation.

A chord is a root (C, C#, Db ...) and a chord type as real books and lead sheets write
it, optionally with a bass note after "/": "#" is a sharp and "b" a flat (C#m7, Bb7,
F#m7b5, A/C#, D/Bb); quality words in any case (CMA7, CMI7, C7SUS, CmiMa7), M as major
before a number (CM9), the signs ° ø Δ ^; alterations and added degrees in any order,
in or out of parentheses (C7b5b9, C7(b9,#11), Cm7b9, Cmaj7(b13), C(add9)), both ninths or
fifths of an altered dominant (C7b9#9, C7#5b5), omissions (C7(no3), Cm7(omit5)), alt
(C7alt), and songbook forms such as D4 for Dsus4. A chord the catalogue lacks is made
from the nearest chord type and the degrees written, and named from them (Cm7(♭9),
"minor seventh flat ninth"); two degrees on one pitch (Cm13(#9)) are refused. A "b"
right after the root letter is its flat (C7b9sus, not Cb9sus). The whole grammar is in
docs/chord-symbols.md. Text in and out is UTF-8.

Note names are spelled from the chord (B♭ major shows B♭ D F, C7 its B♭). Pitch names
count octaves as musicians do: middle C is C4, and the open strings of a guitar are
E2 A2 D3 G3 B3 E4.

)";

// Begins with a line break of its own, as option_list ends right after its last option line.
const std::string_view help_closing = R"(
Several chords are searched one after another with the same options; what one chord does
to the rules never carries over to the next. Diagrams fill the width of the terminal
(COLUMNS, else the terminal's, else 80).

Exit status: 0 on success, 1 if a chord or fingering was refused (the others are still
shown) or output failed, 2 for a usage error (an option that does not apply to the mode
and a value out of range are usage errors too).

Examples:
  tavrilo Am7                         diagrams of A minor seventh
  tavrilo C#m7 --limit 4 --order ease
                                      the four easiest
  tavrilo F --rule no-barre --rule inversion=root
                                      F without a barre, root in the bass (a --rule
                                      replaces the default rules: give each one wanted)
  tavrilo G --rule inversion=any --rule 'top-pitch<=E4'
  tavrilo Dm --tuning D2,A2,D3,G3,B3,E4 --capo 2
  tavrilo C Am F G --instrument ukulele
  tavrilo Am F C G --json             one JSON line per chord
  printf 'Am\nDm\nE7\n' | tavrilo -   chords from a file or a pipe
  tavrilo --parse x32010              draw a fingering typed in text notation
  tavrilo --name x02210 x32030        what chords these fingerings play
)";

// Lays out the table's visible rows, writing a heading whenever the section differs from that of
// the row before. The start value -1 matches no visible row, so the first one gets its heading
// without a blank line in front.
std::string option_list() {
    std::string text;
    int section = -1;
    for (const Option_row& option : table) {
        // This also protects the lookup below, where -1 would index before the start of
        // `sections`.
        if (option.section < 0) continue;
        const Help_section& where = sections[option.section];
        if (option.section != section) {
            text += std::string(section < 0 ? "" : "\n") + std::string(where.heading) + "\n";
            section = option.section;
        }
        // One row can have several forms: --instrument has one for a name and one for the list,
        // and --rule has one for each kind of rule.
        for (const Option_row::Help_form& form : option.help)
            text += help_lines(form, where.column);
    }
    return text;
}

}  // namespace

// `line` holds the left part of the line being built: the padded label at first, then blanks up to
// the column. For "--ascii" at column 22 the label with its indent is 9 characters and gets 13
// spaces.
std::string help_lines(const Option_row::Help_form& form, std::size_t column) {
    std::string text;
    std::string line = "  " + std::string(form.label);
    if (line.size() < column) {
        line.resize(column, ' ');
    } else {
        // A label that reaches the column stands on a line of its own.
        text += line + "\n";
        line.assign(column, ' ');
    }
    std::string_view rest = form.text;
    // The loop has no step of its own: removing the line just written from `rest` moves it on. A
    // text without a line break skips the loop and is written whole by the return.
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;) {
        text += line + std::string(rest.substr(0, end)) + "\n";
        line.assign(column, ' ');
        rest.remove_prefix(end + 1);
    }
    return text + line + std::string(rest) + "\n";
}

const std::vector<Option_row>& option_table() {
    return table;
}

// Names must match in full, so "--lim" is not taken for "--limit". The pointer leads into the
// constant table and stays valid while the program runs.
const Option_row* find_option(std::string_view name) {
    for (const Option_row& option : table) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

// Noting the name here, for the command line and for request pairs alike, is what lets
// check_options_apply see each option later. The row must have an apply function; --host and
// --port have none, and the lookups in read_arguments and take_pairs turn them away before this
// point.
void take_option(Reading& reading, const Option_row& option, const std::string& value) {
    reading.given.emplace_back(option.name);
    option.apply(reading, value);
}

// The dashes are added here, so "capo" finds --capo while "--capo" finds nothing. Rows without the
// request bit, such as --svg and --json, count as unknown.
const Option_row* request_option(std::string_view name) {
    const Option_row* option = find_option("--" + std::string(name));
    return option && (option->hosts & request_parameter) ? option : nullptr;
}

// Fills the Reading but does not settle the mode, so finish_reading must follow, as it does after
// read_arguments.
void take_pairs(Reading& reading, const Option_pairs& pairs) {
    for (const auto& [name, value] : pairs) {
        const Option_row* option = request_option(name);
        if (!option) throw Usage_error("unknown option " + quoted("--" + name));
        // As "--reach=0" is refused, so that a flag is never set by a value meant to clear it.
        if (!option->takes_value && !value.empty()) {
            throw Usage_error("option " + std::string(option->name) + " takes no value");
        }
        // An option that needs a value gets an empty one as it is, and its own reader judges it:
        // "labels" with an empty value ends in the invalid labels message.
        take_option(reading, *option, value);
    }
}

// Options are applied as they are met, so the first bad one throws even if a help option stands
// further on, while a help option met first ends the reading before later arguments are looked at.
void read_arguments(Reading& reading, const std::vector<std::string>& args) {
    bool operands_only = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is an operand (standard input), and so is an empty argument, which has to be
        // tested before its first character is read. After "--" each argument is an operand, even
        // "-h" or a second "--".
        if (operands_only || arg == "-" || arg.empty() || arg[0] != '-') {
            reading.options.inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            operands_only = true;
            continue;
        }
        // Handled apart because the table knows this option only as --help.
        if (arg == "-h") {
            reading.help = true;
            return;
        }
        if (arg.rfind("--", 0) != 0) throw Usage_error("unknown option " + quoted(arg));

        // The first "=" divides name and value, so later ones stay in the value:
        // "--rule=top-pitch<=E4" gives "--rule" and "top-pitch<=E4". Without one, substr takes the
        // whole argument as the name.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const Option_row* option = find_option(name);
        // A row that applies to serve alone is treated as unknown here, which also keeps its null
        // apply from being called.
        if (option && (option->modes & command_modes) == 0) option = nullptr;
        if (!option) throw Usage_error("unknown option " + quoted(name));
        std::string value;
        if (equals != std::string::npos) {
            if (!option->takes_value) throw Usage_error("option " + name + " takes no value");
            value = arg.substr(equals + 1);
        } else if (option->takes_value) {
            if (i + 1 == args.size()) throw Usage_error("option " + name + " needs a value");
            // The next argument is taken whatever it looks like, so "--svg -" works and "--limit
            // --json" complains about the number "--json". Advancing `i` keeps it from being read
            // again as an operand or option.
            value = args[++i];
        }
        take_option(reading, *option, value);
        if (reading.help) return;
    }
}

// The order of the steps decides which message wins: help, then version, then clashes between
// modes, then options that do not fit the mode, then the operands. The result is a copy of
// reading.options, which is itself updated too.
Options finish_reading(Reading& reading, bool with_operands) {
    Options& options = reading.options;
    if (reading.help) {
        options.mode = Mode::help;
        return options;
    }
    // Expanded here and not when the option is read, so that --min-strings keeps its number on
    // either side of --reach: with --min-strings 4 the result is 4, without it 3.
    if (reading.reach) {
        options.second_barre = true;
        options.unisons = true;
        options.open_outside_span = true;
        options.rootless = true;
        options.close = true;
        options.seconds = true;
        if (!options.min_strings) options.min_strings = 3;
    }
    // Returning here skips the checks below, so --version next to --types or an unfitting --limit
    // still shows the version. Unlike help, it does not stop the reading of later arguments, which
    // can still be refused.
    if (reading.version) {
        options.mode = Mode::version;
        return options;
    }
    const bool types = reading.types_mode;
    const bool parse = reading.parse_mode;
    const bool name = reading.name_mode;
    const bool instruments = reading.instruments_mode;
    if (types && parse) throw Usage_error("--types and --parse cannot be combined");
    if (name && (types || parse)) {
        throw Usage_error("--name cannot be combined with --parse or --types");
    }
    if (instruments && (types || parse || name)) {
        throw Usage_error("--instrument list cannot be combined with --types, --parse or --name");
    }
    // The checks above leave at most one of the four flags set, so the order of these tests does
    // not matter. With none set it is a chord search.
    options.mode = instruments ? Mode::instruments
                   : types     ? Mode::types
                   : name      ? Mode::name
                   : parse     ? Mode::parse
                               : Mode::chords;
    // Needs the settled mode: in "--limit 3 --types" the limit is read before the mode is known.
    check_options_apply(options.mode, reading.given);
    // Both would write to standard output; an SVG sheet sent to a file may go with --json.
    if (options.svg == "-" && options.json) {
        throw Usage_error("--svg - and --json cannot share standard output");
    }
    // False when the caller has no operands to give, which reads as "some were given": the
    // missing-chord errors cannot occur then, and --types and --instrument list are refused as if
    // a chord stood beside them.
    const bool no_operands = with_operands && options.inputs.empty();
    if (instruments) {
        if (!no_operands) throw Usage_error("--instrument list takes no chord");
    } else if (types) {
        if (!no_operands) throw Usage_error("--types takes no chord");
    } else if (parse || name) {
        if (no_operands) throw Usage_error("no fingering given");
    } else if (no_operands) {
        throw Usage_error("no chord given");
    }
    return options;
}

Options parse_options(const std::vector<std::string>& args) {
    Reading reading;
    read_arguments(reading, args);
    return finish_reading(reading);
}

Options parse_options(int argc, const char* const* argv) {
    // Skips the program's name; with an argc of 0 the minimum keeps the start from passing the
    // end, and the list is empty.
    return parse_options(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
}

std::string help_text() {
    return std::string(help_usage) + option_list() + std::string(help_closing);
}

}  // namespace Velmora::cli
