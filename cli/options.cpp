#include "options.h"

#include <charconv>
#include <cstring>

#include "option_modes.h"
#include "pitch_names.h"
#include "text.h"

namespace Velmora::cli {

namespace {

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// A whole decimal number that fits an int, with an optional sign.
std::optional<int> to_int(const std::string& text) {
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || begin == end) return std::nullopt;
    return value;
}

int number_option(const std::string& name, const std::string& value) {
    const std::optional<int> number = to_int(value);
    if (!number) throw Usage_error("invalid number " + quoted(value) + " for " + name);
    return *number;
}

// A number the library takes as it is: it would quietly replace one outside [low, high].
int ranged_option(const std::string& name, const std::string& value, int low, int high) {
    const int number = number_option(name, value);
    if (number < low || number > high) {
        throw Usage_error(name + " " + value + " is out of range (" + std::to_string(low) + " to " +
                          std::to_string(high) + ")");
    }
    return number;
}

// The library's limits for the instrument.
constexpr int max_frets = 36;
constexpr int max_span = 8;

bool all_digits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A pitch class name without octave ("E", "F#", "Bb"), or -1.
int parse_note_class(const std::string& text) {
    const std::u16string name = name_from_typed(from_utf8(text));
    if (name.empty() || name.front() == u' ' || ChordFinder::GetRootNote(name) != name) return -1;
    return ChordFinder::GetPitch(name + u"4") % 12;
}

std::vector<int> parse_tuning(const std::string& value) {
    std::vector<int> pitches;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(',', start);
        const std::string item = trim(
            value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        const int pitch = read_pitch(item);
        if (pitch < 0) {
            throw Usage_error("invalid pitch " + quoted(item) +
                              " in --tuning (use names such as E2, F#3 or Bb1, or pitch numbers)");
        }
        pitches.push_back(pitch);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (pitches.size() < 3 || pitches.size() > 7) {
        throw Usage_error("--tuning needs 3 to 7 pitches, lowest string first, got " +
                          std::to_string(pitches.size()));
    }
    return pitches;
}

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

ChordOrder parse_order(const std::string& value) {
    if (value == "fret") return ChordOrder::ByFret;
    if (value == "ease") return ChordOrder::ByEaseOfPlay;
    if (value == "music") return ChordOrder::ByMusicalQuality;
    if (value == "natural") return ChordOrder::Natural;
    throw Usage_error("invalid order " + quoted(value) + " (use natural, fret, ease or music)");
}

// The comparison at the head of a rule value: "<=E4" gives NotHigherThan and "E4".
struct Comparison {
    int mode;  // the shared numbering of PitchComparisonChoice and FretComparisonChoice
    std::string operand;
};

Comparison parse_comparison(const std::string& value) {
    static const std::pair<const char*, int> operators[] = {{"<=", 3}, {">=", 4}, {"==", 2},
                                                            {"<", 1},  {">", 5},  {"=", 2}};
    for (const auto& [text, mode] : operators) {
        if (value.rfind(text, 0) == 0) return {mode, value.substr(std::strlen(text))};
    }
    return {2, value};
}

std::u16string comparison_text(int mode) {
    switch (mode) {
        case 1:
            return u"<";
        case 2:
            return u"=";
        case 3:
            return u"<=";
        case 4:
            return u">=";
        case 5:
            return u">";
        default:
            return u"?" + widen(std::to_string(mode)) + u"?";
    }
}

}  // namespace

std::shared_ptr<ChordRule> parse_rule(const std::string& text) {
    const std::size_t kind_end = text.find_first_not_of("abcdefghijklmnopqrstuvwxyz-");
    const std::string kind = text.substr(0, kind_end);
    const std::string rest = kind_end == std::string::npos ? std::string() : text.substr(kind_end);
    const bool compares =
        kind == "top-pitch" || kind == "bass-pitch" || kind == "start-fret" || kind == "end-fret";

    std::optional<std::string> value;
    if (!rest.empty()) {
        if (rest[0] == '=')
            value = rest.substr(1);
        else if (compares && (rest[0] == '<' || rest[0] == '>'))
            value = rest;
        else
            throw Usage_error("invalid rule " + quoted(text) + " (use KIND or KIND=VALUE)");
    }
    const auto bad_value = [&](const char* expected) {
        return Usage_error("invalid value " + quoted(*value) + " for rule " + kind + " (" +
                           expected + ")");
    };
    const auto need_value = [&](const char* example) {
        if (!value || value->empty()) {
            throw Usage_error("rule " + kind + " needs a value, for example " + example);
        }
    };
    const auto no_value = [&]() {
        if (value) throw Usage_error("rule " + kind + " takes no value");
    };

    if (kind == "inversion") {
        if (!value) return std::make_shared<InversionChordRule>();
        static const std::pair<const char*, InversionChoice> choices[] = {
            {"any", InversionChoice::Any},
            {"root", InversionChoice::Root},
            {"first", InversionChoice::First},
            {"second", InversionChoice::Second},
            {"third", InversionChoice::Third}};
        for (const auto& [name, choice] : choices) {
            if (*value == name) return std::make_shared<InversionChordRule>(choice);
        }
        throw bad_value("any, root, first, second or third");
    }
    if (kind == "top-note" || kind == "bass-note") {
        need_value("top-note=E");
        const int note = *value == "any" ? -1 : parse_note_class(*value);
        if (note < 0 && *value != "any") throw bad_value("a note name such as E, F# or Bb, or any");
        if (kind == "top-note") return std::make_shared<TopNoteClassChordRule>(note);
        return std::make_shared<BassNoteClassChordRule>(note);
    }
    if (kind == "complete") {
        no_value();
        return std::make_shared<CompleteChordRule>();
    }
    if (kind == "silent-strings") {
        if (!value) return std::make_shared<SilentStringsChordRule>();
        if (*value == "thumb") {
            return std::make_shared<SilentStringsChordRule>(
                SilentStringsChoice::BetweenForefingerAndThumb);
        }
        if (*value == "outside") {
            return std::make_shared<SilentStringsChordRule>(SilentStringsChoice::NotBetweenFingers);
        }
        throw bad_value("thumb or outside");
    }
    if (kind == "notes") {
        if (!value) return std::make_shared<NumberOfNotesChordRule>();
        if (*value == "4")
            return std::make_shared<NumberOfNotesChordRule>(NumberOfNotesChoice::Four);
        if (*value == "5" || *value == "5+") {
            return std::make_shared<NumberOfNotesChordRule>(NumberOfNotesChoice::NotLessThanFive);
        }
        throw bad_value("4 for exactly four notes, 5 for five or more");
    }
    if (kind == "no-barre") {
        no_value();
        return std::make_shared<NoBarreChordRule>();
    }
    if (kind == "top-degree") {
        need_value("top-degree=3");
        static const std::pair<const char*, int> degrees[] = {
            {"1", 1}, {"3", 3}, {"5", 5}, {"7", 7}, {"9", 9}, {"11", 11}, {"13", 13}};
        for (const auto& [name, degree] : degrees) {
            if (*value == name) return std::make_shared<TopNoteDegreeChordRule>(degree);
        }
        throw bad_value("1, 3, 5, 7, 9, 11 or 13");
    }
    if (kind == "top-pitch" || kind == "bass-pitch") {
        need_value("top-pitch<=E4");
        const Comparison comparison = parse_comparison(*value);
        const int pitch = read_pitch(comparison.operand);
        if (pitch < 0) throw bad_value("a comparison and a pitch, such as <=E4, >=C3 or =G2");
        const auto mode = static_cast<PitchComparisonChoice>(comparison.mode);
        if (kind == "top-pitch") return std::make_shared<TopNotePitchChordRule>(mode, pitch);
        return std::make_shared<BassNotePitchChordRule>(mode, pitch);
    }
    if (kind == "start-fret" || kind == "end-fret") {
        need_value("start-fret>=5");
        const Comparison comparison = parse_comparison(*value);
        const std::optional<int> fret =
            all_digits(comparison.operand) ? to_int(comparison.operand) : std::nullopt;
        if (!fret) throw bad_value("a comparison and a fret, such as >=5, <3 or =0");
        const auto mode = static_cast<FretComparisonChoice>(comparison.mode);
        if (kind == "start-fret") return std::make_shared<StartFretChordRule>(mode, *fret);
        return std::make_shared<EndFretChordRule>(mode, *fret);
    }
    throw Usage_error("unknown rule " + quoted(kind.empty() ? text : kind) +
                      " (see the rules in --help)");
}

std::u16string rule_to_text(const ChordRule& rule) {
    if (const auto* r = dynamic_cast<const InversionChordRule*>(&rule)) {
        switch (r->Inversion()) {
            case InversionChoice::Any:
                return u"inversion=any";
            case InversionChoice::Root:
                return u"inversion=root";
            case InversionChoice::First:
                return u"inversion=first";
            case InversionChoice::Second:
                return u"inversion=second";
            case InversionChoice::Third:
                return u"inversion=third";
        }
        return u"inversion=" + widen(std::to_string(static_cast<int>(r->Inversion())));
    }
    if (const auto* r = dynamic_cast<const NoteClassChordRule*>(&rule)) {
        const int note = static_cast<int>(r->Note());
        std::u16string name = u"any";
        if (note >= 0 && note < 12)
            name = *ChordFinder::GetPitchName(note, false);
        else if (note != -1)
            name = widen(std::to_string(note));
        const bool top = dynamic_cast<const TopNoteClassChordRule*>(r) != nullptr;
        return (top ? u"top-note=" : u"bass-note=") + name;
    }
    if (dynamic_cast<const CompleteChordRule*>(&rule)) return u"complete";
    if (const auto* r = dynamic_cast<const SilentStringsChordRule*>(&rule)) {
        return r->SilentStrings() == SilentStringsChoice::NotBetweenFingers
                   ? u"silent-strings=outside"
                   : u"silent-strings=thumb";
    }
    if (const auto* r = dynamic_cast<const NumberOfNotesChordRule*>(&rule)) {
        return r->NumberOfNotes() == NumberOfNotesChoice::Four ? u"notes=4" : u"notes=5";
    }
    if (dynamic_cast<const NoBarreChordRule*>(&rule)) return u"no-barre";
    if (const auto* r = dynamic_cast<const TopNoteDegreeChordRule*>(&rule)) {
        return u"top-degree=" + widen(std::to_string(r->TopNoteDegree()));
    }
    if (const auto* r = dynamic_cast<const NotePitchChordRule*>(&rule)) {
        const bool top = dynamic_cast<const TopNotePitchChordRule*>(r) != nullptr;
        return (top ? u"top-pitch" : u"bass-pitch") +
               comparison_text(static_cast<int>(r->PitchComparison())) + pitch_name(r->Pitch());
    }
    if (const auto* r = dynamic_cast<const FretChordRule*>(&rule)) {
        const bool start = dynamic_cast<const StartFretChordRule*>(r) != nullptr;
        return (start ? u"start-fret" : u"end-fret") +
               comparison_text(static_cast<int>(r->FretComparison())) +
               widen(std::to_string(r->Fret()));
    }
    return u"?";
}

Options parse_options(int argc, const char* const* argv) {
    Options options;
    bool parse_mode = false;
    bool name_mode = false;
    bool types_mode = false;
    bool instruments_mode = false;
    bool version = false;
    bool operands_only = false;
    bool reach = false;
    std::vector<std::string> given;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (operands_only || arg == "-" || arg.empty() || arg[0] != '-') {
            options.inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            operands_only = true;
            continue;
        }
        if (arg == "-h") {
            options.mode = Mode::help;
            return options;
        }
        if (arg.rfind("--", 0) != 0) {
            throw Usage_error("unknown option " + quoted(arg));
        }

        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        given.push_back(name);
        std::optional<std::string> inline_value;
        if (equals != std::string::npos) inline_value = arg.substr(equals + 1);

        static const char* const with_value[] = {
            "--tuning", "--frets",       "--capo",       "--span", "--order", "--rule",
            "--limit",  "--min-strings", "--instrument", "--svg",  "--labels"};
        bool takes_value = false;
        for (const char* option : with_value) takes_value = takes_value || name == option;

        std::string value;
        if (takes_value) {
            if (inline_value) {
                value = *inline_value;
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                throw Usage_error("option " + name + " needs a value");
            }
        } else if (inline_value) {
            static const char* const flags[] = {
                "--help",    "--version",           "--ascii",   "--json",        "--types",
                "--parse",   "--no-rules",          "--name",    "--no-fingers",  "--second-barre",
                "--unisons", "--open-outside-span", "--reach",   "--left-handed", "--rootless",
                "--close",   "--seconds",           "--no-reach"};
            bool known = false;
            for (const char* flag : flags) known = known || name == flag;
            if (known) throw Usage_error("option " + name + " takes no value");
            throw Usage_error("unknown option " + quoted(name));
        }

        if (name == "--help") {
            options.mode = Mode::help;
            return options;
        } else if (name == "--version") {
            version = true;
        } else if (name == "--ascii") {
            options.ascii = true;
        } else if (name == "--json") {
            options.json = true;
        } else if (name == "--no-fingers") {
            options.fingers = false;
        } else if (name == "--left-handed") {
            options.left_handed = true;
        } else if (name == "--svg") {
            if (value.empty())
                throw Usage_error("--svg needs a file name, or - for standard output");
            options.svg = value;
        } else if (name == "--labels") {
            options.labels = parse_labels(value);
        } else if (name == "--types") {
            types_mode = true;
        } else if (name == "--parse") {
            parse_mode = true;
        } else if (name == "--name") {
            name_mode = true;
        } else if (name == "--second-barre") {
            options.second_barre = true;
        } else if (name == "--unisons") {
            options.unisons = true;
        } else if (name == "--open-outside-span") {
            options.open_outside_span = true;
        } else if (name == "--reach") {
            reach = true;
        } else if (name == "--rootless") {
            options.rootless = true;
        } else if (name == "--close") {
            options.close = true;
        } else if (name == "--seconds") {
            options.seconds = true;
        } else if (name == "--no-reach") {
            options.no_reach = true;
        } else if (name == "--min-strings") {
            options.min_strings = ranged_option(name, value, 2, 7);
        } else if (name == "--no-rules") {
            if (options.rule_mode == Rule_mode::given) {
                throw Usage_error("--no-rules cannot be combined with --rule");
            }
            options.rule_mode = Rule_mode::none;
        } else if (name == "--rule") {
            if (options.rule_mode == Rule_mode::none) {
                throw Usage_error("--no-rules cannot be combined with --rule");
            }
            options.rule_mode = Rule_mode::given;
            options.rules.push_back(parse_rule(value));
        } else if (name == "--instrument") {
            if (value == "list") {
                instruments_mode = true;
            } else {
                options.instrument = parse_instrument(value);
            }
        } else if (name == "--tuning") {
            options.tuning = parse_tuning(value);
        } else if (name == "--frets") {
            options.frets = ranged_option(name, value, 1, max_frets);
        } else if (name == "--capo") {
            options.capo = ranged_option(name, value, 0, max_frets - 1);
        } else if (name == "--span") {
            options.span = ranged_option(name, value, 0, max_span);
        } else if (name == "--order") {
            options.order = parse_order(value);
        } else if (name == "--limit") {
            const int limit = number_option(name, value);
            if (limit < 0) throw Usage_error("--limit needs a number of 0 or more");
            options.limit = limit;
        } else {
            throw Usage_error("unknown option " + quoted(name));
        }
    }

    if (reach) {
        options.second_barre = true;
        options.unisons = true;
        options.open_outside_span = true;
        options.rootless = true;
        options.close = true;
        options.seconds = true;
        if (!options.min_strings) options.min_strings = 3;
    }
    if (version) {
        options.mode = Mode::version;
        return options;
    }
    if (types_mode && parse_mode) throw Usage_error("--types and --parse cannot be combined");
    if (name_mode && (types_mode || parse_mode)) {
        throw Usage_error("--name cannot be combined with --parse or --types");
    }
    if (instruments_mode && (types_mode || parse_mode || name_mode)) {
        throw Usage_error("--instrument list cannot be combined with --types, --parse or --name");
    }
    if (instruments_mode) {
        options.mode = Mode::instruments;
    } else if (types_mode) {
        options.mode = Mode::types;
    } else if (parse_mode || name_mode) {
        options.mode = name_mode ? Mode::name : Mode::parse;
    }
    check_options_apply(options.mode, given);
    if (options.svg == "-" && options.json) {
        throw Usage_error("--svg - and --json cannot share standard output");
    }
    if (instruments_mode) {
        if (!options.inputs.empty()) throw Usage_error("--instrument list takes no chord");
    } else if (types_mode) {
        if (!options.inputs.empty()) throw Usage_error("--types takes no chord");
    } else if (parse_mode || name_mode) {
        if (options.inputs.empty()) throw Usage_error("no fingering given");
    } else if (options.inputs.empty()) {
        throw Usage_error("no chord given");
    }
    return options;
}

std::string help_text() {
    return R"(Usage: tavrilo [OPTION]... CHORD...
       tavrilo [OPTION]... -            (one chord per line from standard input)
       tavrilo --parse [OPTION]... FINGERING...
       tavrilo --name [OPTION]... FINGERING...
       tavrilo --types [--json] [--ascii]
       tavrilo --instrument list [--json] [--ascii]
       tavrilo song [OPTION]... FILE    (fingerings for a ChordPro song: song --help)
       tavrilo serve [--host HOST] [--port PORT]   (the chord finder in a browser)
       tavrilo site FOLDER              (the chord finder as static files: site --help)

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

Output:
  --ascii             plain ASCII diagrams and names (JSON: \u escapes)
  --json              one JSON object per chord, on one line: chord (as typed), name,
                      formula, count, rules, and fingerings, each with notation,
                      startFret, capo, barre (null or fret, fromString, toString,
                      finger), notes (string, fret, pitch, name, root, finger) and
                      barres (every finger across strings: fret, fromString, toString,
                      finger); a refused chord gives chord and error
  --no-fingers        diagrams without finger numbers
  --svg FILE          also write the diagrams as one SVG chord sheet to FILE (- for
                      standard output, instead of the text); the file is written whole
                      or not at all
  --left-handed       mirror every diagram: the lowest string on the right
  --labels WHAT       under the strings: notes (the default), intervals (1, b3, 5 ...)
                      or none
  --limit N           show the first N fingerings of each chord
  --order ORDER       natural (the shapes a chord chart prints first: open chords,
                      then barres up the neck; the default), fret (by position on
                      the neck), ease (easiest first) or music (best sounding first)

Instrument (defaults: the library's standard six-string guitar, 12 frets, no capo, span 4):
  --instrument NAME   a named instrument: its tuning, frets, span and what it needs
                      beyond them (four strings allow any inversion, the re-entrant
                      ukulele unisons); --tuning, --frets, --span and --rule still
                      override
  --instrument list   list the named instruments
  --tuning P,P,...    open string pitches, lowest string first, 3 to 7 strings, as
                      names with octave (E2,A2,D3,G3,B3,E4) or pitch numbers (40 = E2)
  --frets N           number of frets, 1 to 36
  --capo N            capo fret (below the number of frets; 0: none); frets are
                      still counted from the nut, in typed fingerings as in results
  --span N            widest fret span of one fingering, 0 to 8

Reach (shapes beyond the library's fingering model; each is off unless given or the
instrument's players expect it, see --instrument list):
  --second-barre      a second finger laid across the two highest notes (C6 as x35555,
                      Dm9 as x53555)
  --min-strings N     the fewest sounding strings, 2 to 7 (default 4): 3 lists power
                      chords (E5 as 022xxx), three-note shells and top-string triads,
                      and is what a three-string instrument needs
  --unisons           one pitch may sound on two strings, as on a re-entrant ukulele
                      (Am as 2000 with --tuning G4,C4,E4,A4)
  --open-outside-span open strings do not count toward the span, so they may ring under
                      a shape up the neck (E7#9 as 076780)
  --rootless          a chord of four or more degrees with its third and seventh may
                      leave out its root, and then its fifth (C9 as xx2333: E Bb D G)
  --close             two upper voices may lie a semitone apart (Amaj7 1100 on a ukulele)
  --seconds           a ninth may sound next to the root, as a second (Gadd9 300003),
                      and a minor ninth between two voices is allowed (Emaj7 021100)
  --reach             all of the above, with --min-strings 3 unless given
  --no-reach          none of what the instrument's players expect: the library's own
                      model (the flags above still add theirs)

Rules (without these, the library's defaults apply: root position, and silent strings
only between thumb and forefinger, or the named instrument's own defaults; every --rule
replaces them, in the order given):
  --no-rules                  no rules at all: every fingering
  --rule inversion=WHICH      any, root, first, second or third (the bass note's degree)
  --rule top-note=NOTE        the highest note is this note (E, F#, Bb ...) or any
  --rule bass-note=NOTE       the lowest note is this note
  --rule complete             every degree of the chord, optional ones included
  --rule silent-strings=WHERE outside: silent strings only below or above the chord;
                              thumb: also between thumb and forefinger
  --rule notes=N              4: exactly four strings sound; 5: five or more
  --rule no-barre             no barre
  --rule top-degree=D         the highest note plays degree 1, 3, 5, 7, 9, 11 or 13
  --rule top-pitch=CMP        the highest note compared with a pitch: <E4, <=E4, =E4,
                              >=E4 or >E4 (also written top-pitch<=E4; E4 is the open
                              high E string, 64 as a pitch number)
  --rule bass-pitch=CMP       the lowest note compared with a pitch
  --rule start-fret=CMP       the lowest fret compared with a number: >=5, <3, =0 ...
  --rule end-fret=CMP         the highest fret compared with a number

Other modes:
  --parse             read each operand as a fingering in text notation ("[X 3R 2 0 1 0]"
                      or x32010; R marks the root, B the lowest string of a barre) on the
                      instrument given, and draw it headed by the chord it plays, with the fingers
                      that play it
  --name              read each operand as a fingering like --parse, draw it and list
                      every chord of the catalogue its notes play, best first: the root
                      in the bass before a slash chord, a bass in the chord before one
                      outside it, fewer missing optional degrees, the simpler type
                      (--json: fingering, notation, startFret, capo, barre, notes, and
                      names, each with chord, root, bass, name, formula and missing)
  --types             list the chord types: symbol, name and formula
  -h, --help          show this help
  --version           show the version

Several chords are searched one after another with the same options; what one chord does
to the rules never carries over to the next. Diagrams fill the width of the terminal
(COLUMNS, else the terminal's, else 80).

Exit status: 0 on success, 1 if a chord or fingering was refused (the others are still
shown) or output failed, 2 for a usage error (an option that does not apply to the mode
and a value out of range are usage errors too).

Examples:
  tavrilo Am7                         diagrams of A minor seventh
  tavrilo C#m7 --limit 4 --order ease the four easiest
  tavrilo F --rule no-barre           F without a barre
  tavrilo G --rule inversion=any --rule 'top-pitch<=E4'
  tavrilo Dm --tuning D2,A2,D3,G3,B3,E4 --capo 2
  tavrilo C Am F G --instrument ukulele
  tavrilo Am F C G --json             one JSON line per chord
  printf 'Am\nDm\nE7\n' | tavrilo -   chords from a file or a pipe
  tavrilo --parse x32010              draw a fingering typed in text notation
  tavrilo --name x02210 x32030        what chords these fingerings play
)";
}

}  // namespace Velmora::cli
