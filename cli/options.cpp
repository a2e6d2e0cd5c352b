/*
 * Turns the text of a --rule into one of the library's rule objects and turns such objects back
 * into text. parse_rule splits the text into a kind and an optional value, finds the kind in
 * rule_kinds, checks whether a value may or must be there, and calls the row's make, which reads
 * the value and builds the rule or throws a Usage_error. rule_help takes its lines from the same
 * rows. rule_to_text goes the other way, choosing by the rule's Kind.
 */
#include "options.h"

#include <cstring>

#include "host_text.h"
#include "option_table.h"
#include "pitch_names.h"
#include "text.h"

namespace Velmora::cli {

namespace {

using host_text::quoted;

// Keeps an empty operand, a sign or a space out of a fret, so "start-fret>=-1" and "start-fret>="
// are both refused.
bool all_digits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The comparison at the head of a rule value: "<=E4" gives NotHigherThan and "E4".
struct Comparison {
    // 1 is <, 2 is =, 3 is <=, 4 is >= and 5 is >. The rule templates cast this number straight to
    // the library's enums, so it must keep matching them.
    int mode;  // the shared numbering of PitchComparisonChoice and FretComparisonChoice
    std::string operand;
};

Comparison parse_comparison(const std::string& value) {
    // The two-character operators come first, as the first match wins: with "<" ahead of "<=", the
    // value "<=E4" would leave "=E4" as its operand.
    static const std::pair<const char*, int> operators[] = {{"<=", 3}, {">=", 4}, {"==", 2},
                                                            {"<", 1},  {">", 5},  {"=", 2}};
    for (const auto& [text, mode] : operators) {
        if (value.rfind(text, 0) == 0) return {mode, value.substr(std::strlen(text))};
    }
    // No operator means equality. This is the usual way for "top-pitch=E4", whose "=" parse_rule
    // has already removed.
    return {2, value};
}

// The reverse of the table in parse_comparison. A number outside 1 to 5 is shown between question
// marks, 7 as "?7?", instead of failing.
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

// A rule's text split: its kind and the value after "=" (or the comparison), if any.
struct Rule_text {
    // Both members refer to parse_rule's local variables, so a Rule_text must not be kept beyond
    // the make call it is passed to.
    const std::string& kind;
    const std::optional<std::string>& value;

    // Reads the value without a test, so it may be used only where there is one. It returns the
    // error for the caller to throw.
    Usage_error bad_value(const char* expected) const {
        return Usage_error("invalid value " + quoted(*value) + " for rule " + kind + " (" +
                           expected + ")");
    }
};

// Looks the value up in a short list of words and builds a Rule from the choice beside it. Choice
// may be an enum or, for top-degree, a plain int. The caller must make sure that a value is
// present.
template <class Rule, class Choice, std::size_t count>
std::shared_ptr<ChordRule> chosen(const Rule_text& rule,
                                  const std::pair<const char*, Choice> (&choices)[count],
                                  const char* expected) {
    for (const auto& [name, choice] : choices) {
        if (*rule.value == name) return std::make_shared<Rule>(choice);
    }
    throw rule.bad_value(expected);
}

template <class Rule>
std::shared_ptr<ChordRule> note_class_rule(const Rule_text& rule) {
    // -1 means "any" to the rule, while a negative result from read_note_class means an unreadable
    // name. Testing the word again below keeps the two apart.
    const int note = *rule.value == "any" ? -1 : read_note_class(*rule.value);
    if (note < 0 && *rule.value != "any") {
        throw rule.bad_value("a note name such as E, F# or Bb, or any");
    }
    return std::make_shared<Rule>(note);
}

template <class Rule>
std::shared_ptr<ChordRule> pitch_rule(const Rule_text& rule) {
    const Comparison comparison = parse_comparison(*rule.value);
    const int pitch = read_pitch(comparison.operand);
    if (pitch < 0) throw rule.bad_value("a comparison and a pitch, such as <=E4, >=C3 or =G2");
    // For "<=E4" this is mode 3 with pitch 64.
    return std::make_shared<Rule>(static_cast<PitchComparisonChoice>(comparison.mode), pitch);
}

template <class Rule>
std::shared_ptr<ChordRule> fret_rule(const Rule_text& rule) {
    const Comparison comparison = parse_comparison(*rule.value);
    // whole_number is asked only about plain digits; if it refuses them all the same, the user
    // gets the same message.
    const std::optional<int> fret =
        all_digits(comparison.operand) ? host_text::whole_number(comparison.operand) : std::nullopt;
    if (!fret) throw rule.bad_value("a comparison and a fret, such as >=5, <3 or =0");
    return std::make_shared<Rule>(static_cast<FretComparisonChoice>(comparison.mode), *fret);
}

// Every kind of --rule: how its value is read, and its line in the help.
struct Rule_kind {
    // Whether a value is forbidden, may be left out or must be given; parse_rule enforces this
    // before make runs, so the make functions of needed kinds read the value without testing it.
    enum Value { none, optional, needed };
    std::string_view name;
    Value value;
    bool compares;              // also written with "<" or ">" after the kind
    std::string_view example;   // for a needed value missing
    std::string_view help_arg;  // "WHICH" in "--rule inversion=WHICH"
    std::string_view help;
    // Called with a value unless the value is optional and not given.
    std::shared_ptr<ChordRule> (*make)(const Rule_text&);
};

// Being constexpr, the table is ready before any code runs, which rule_help relies on when the
// option table calls it during program start.
constexpr Rule_kind rule_kinds[] = {
    {"inversion", Rule_kind::optional, false, "", "WHICH",
     "any, root, first, second or third (the bass note's degree)",
     [](const Rule_text& rule) -> std::shared_ptr<ChordRule> {
         // Without a value the library's default for the rule applies. "inversion=" is not that
         // case: its value is present but empty, matches no word and is refused.
         if (!rule.value) return std::make_shared<InversionChordRule>();
         static const std::pair<const char*, InversionChoice> choices[] = {
             {"any", InversionChoice::Any},
             {"root", InversionChoice::Root},
             {"first", InversionChoice::First},
             {"second", InversionChoice::Second},
             {"third", InversionChoice::Third}};
         return chosen<InversionChordRule>(rule, choices, "any, root, first, second or third");
     }},
    {"top-note", Rule_kind::needed, false, "top-note=E", "NOTE",
     "the highest note is this note (E, F#, Bb ...) or any",
     note_class_rule<TopNoteClassChordRule>},
    {"bass-note", Rule_kind::needed, false, "top-note=E", "NOTE", "the lowest note is this note",
     note_class_rule<BassNoteClassChordRule>},
    {"complete", Rule_kind::none, false, "", "",
     "every degree of the chord, optional ones included",
     [](const Rule_text&) -> std::shared_ptr<ChordRule> {
         return std::make_shared<CompleteChordRule>();
     }},
    {"silent-strings", Rule_kind::optional, false, "", "WHERE",
     "outside: silent strings only below or above the chord;\n"
     "thumb: also between thumb and forefinger",
     [](const Rule_text& rule) -> std::shared_ptr<ChordRule> {
         if (!rule.value) return std::make_shared<SilentStringsChordRule>();
         static const std::pair<const char*, SilentStringsChoice> choices[] = {
             {"thumb", SilentStringsChoice::BetweenForefingerAndThumb},
             {"outside", SilentStringsChoice::NotBetweenFingers}};
         return chosen<SilentStringsChordRule>(rule, choices, "thumb or outside");
     }},
    {"notes", Rule_kind::optional, false, "", "N", "4: exactly four strings sound; 5: five or more",
     [](const Rule_text& rule) -> std::shared_ptr<ChordRule> {
         if (!rule.value) return std::make_shared<NumberOfNotesChordRule>();
         static const std::pair<const char*, NumberOfNotesChoice> choices[] = {
             {"4", NumberOfNotesChoice::Four},
             {"5", NumberOfNotesChoice::NotLessThanFive},
             {"5+", NumberOfNotesChoice::NotLessThanFive}};
         // "5" and "5+" build the same rule, and rule_to_text writes both as "notes=5".
         return chosen<NumberOfNotesChordRule>(rule, choices,
                                               "4 for exactly four notes, 5 for five or more");
     }},
    {"no-barre", Rule_kind::none, false, "", "",
     "no barre, not even a finger laid across two strings",
     [](const Rule_text&) -> std::shared_ptr<ChordRule> {
         return std::make_shared<NoBarreChordRule>();
     }},
    {"top-degree", Rule_kind::needed, false, "top-degree=3", "D",
     "the highest note plays degree 1, 3, 5, 7, 9, 11 or 13",
     [](const Rule_text& rule) -> std::shared_ptr<ChordRule> {
         static const std::pair<const char*, int> degrees[] = {
             {"1", 1}, {"3", 3}, {"5", 5}, {"7", 7}, {"9", 9}, {"11", 11}, {"13", 13}};
         return chosen<TopNoteDegreeChordRule>(rule, degrees, "1, 3, 5, 7, 9, 11 or 13");
     }},
    {"top-pitch", Rule_kind::needed, true, "top-pitch<=E4", "CMP",
     "the highest note compared with a pitch: <E4, <=E4, =E4,\n"
     ">=E4 or >E4 (also written top-pitch<=E4; E4 is the open\n"
     "high E string, 64 as a pitch number)",
     pitch_rule<TopNotePitchChordRule>},
    {"bass-pitch", Rule_kind::needed, true, "top-pitch<=E4", "CMP",
     "the lowest note compared with a pitch", pitch_rule<BassNotePitchChordRule>},
    {"start-fret", Rule_kind::needed, true, "start-fret>=5", "CMP",
     "the lowest fret compared with a number: >=5, <3, =0 ...", fret_rule<StartFretChordRule>},
    {"end-fret", Rule_kind::needed, true, "start-fret>=5", "CMP",
     "the highest fret compared with a number", fret_rule<EndFretChordRule>},
};

}  // namespace

// The kind is the leading run of small letters and hyphens: "inversion=root" gives "inversion" and
// the value "root", and "top-pitch<=E4" gives "top-pitch" and the value "<=E4", operator included.
std::shared_ptr<ChordRule> parse_rule(const std::string& text) {
    const std::size_t kind_end = text.find_first_not_of("abcdefghijklmnopqrstuvwxyz-");
    const std::string kind = text.substr(0, kind_end);
    // A text that is all kind, such as "complete", has no rest; calling substr with npos would
    // throw.
    const std::string rest = kind_end == std::string::npos ? std::string() : text.substr(kind_end);
    const Rule_kind* found = nullptr;
    for (const Rule_kind& candidate : rule_kinds) {
        if (candidate.name == kind) found = &candidate;
    }

    std::optional<std::string> value;
    // "complete=" yields an empty value, not a missing one, so it is still refused for a kind that
    // takes none.
    if (!rest.empty()) {
        if (rest[0] == '=')
            value = rest.substr(1);
        else if (found && found->compares && (rest[0] == '<' || rest[0] == '>'))
            value = rest;
        else
            throw Usage_error("invalid rule " + quoted(text) + " (use KIND or KIND=VALUE)");
    }
    // Tested after the split, so an unknown kind followed by "<" is reported as an invalid rule
    // and one followed by "=" as unknown. A text without a kind, such as "=3", is quoted whole.
    if (!found) {
        throw Usage_error("unknown rule " + quoted(kind.empty() ? text : kind) +
                          " (see the rules in --help)");
    }
    if (found->value == Rule_kind::none && value) {
        throw Usage_error("rule " + kind + " takes no value");
    }
    if (found->value == Rule_kind::needed && (!value || value->empty())) {
        throw Usage_error("rule " + kind + " needs a value, for example " +
                          std::string(found->example));
    }
    return found->make(Rule_text{kind, value});
}

// Gives the --rule row one help form for each kind, in table order: "--rule inversion=WHICH", or
// just "--rule complete" where there is no argument to show.
std::vector<Option_row::Help_form> rule_help() {
    std::vector<Option_row::Help_form> forms;
    for (const Rule_kind& kind : rule_kinds) {
        std::string label = "--rule " + std::string(kind.name);
        if (!kind.help_arg.empty()) label += "=" + std::string(kind.help_arg);
        forms.push_back({std::move(label), kind.help});
    }
    return forms;
}

std::u16string rule_to_text(const ChordRule& rule) {
    // The kind names the class: every rule here was made by make_rule, so this is a
    // switch where a chain of casts would test each class in turn.
    const std::optional<ChordRuleChoice> kind = rule.Kind();
    // The casts below have no check of their own and rest on this kind, so a rule without one is
    // shown as "?".
    if (!kind) return u"?";
    switch (*kind) {
        case ChordRuleChoice::Inversion: {
            const auto& r = static_cast<const InversionChordRule&>(rule);
            switch (r.Inversion()) {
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
            // Reached only by a value outside the named choices, which is written as its number.
            return u"inversion=" + widen(std::to_string(static_cast<int>(r.Inversion())));
        }
        case ChordRuleChoice::TopNoteClass:
        case ChordRuleChoice::BassNoteClass: {
            const int note = static_cast<int>(static_cast<const NoteClassChordRule&>(rule).Note());
            std::u16string name = u"any";
            // Only 0 to 11 are looked up as note names; -1 keeps "any", and other numbers are
            // written as they are.
            if (note >= 0 && note < 12)
                name = *ChordFinder::GetPitchName(note, false);
            else if (note != -1)
                name = widen(std::to_string(note));
            return (*kind == ChordRuleChoice::TopNoteClass ? u"top-note=" : u"bass-note=") + name;
        }
        case ChordRuleChoice::CompleteChord:
            return u"complete";
        case ChordRuleChoice::SilentStrings:
            return static_cast<const SilentStringsChordRule&>(rule).SilentStrings() ==
                           SilentStringsChoice::NotBetweenFingers
                       ? u"silent-strings=outside"
                       : u"silent-strings=thumb";
        case ChordRuleChoice::NumberOfNotes:
            return static_cast<const NumberOfNotesChordRule&>(rule).NumberOfNotes() ==
                           NumberOfNotesChoice::Four
                       ? u"notes=4"
                       : u"notes=5";
        case ChordRuleChoice::NoBarre:
            return u"no-barre";
        case ChordRuleChoice::TopNoteDegree:
            return u"top-degree=" +
                   widen(std::to_string(
                       static_cast<const TopNoteDegreeChordRule&>(rule).TopNoteDegree()));
        case ChordRuleChoice::TopNotePitch:
        case ChordRuleChoice::BassNotePitch: {
            const auto& r = static_cast<const NotePitchChordRule&>(rule);
            // The comparison supplies the sign between kind and pitch, so equality gives
            // "top-pitch=" and mode 3 gives "top-pitch<=".
            return (*kind == ChordRuleChoice::TopNotePitch ? u"top-pitch" : u"bass-pitch") +
                   comparison_text(static_cast<int>(r.PitchComparison())) + pitch_name(r.Pitch());
        }
        case ChordRuleChoice::StartFret:
        case ChordRuleChoice::EndFret: {
            const auto& r = static_cast<const FretChordRule&>(rule);
            return (*kind == ChordRuleChoice::StartFret ? u"start-fret" : u"end-fret") +
                   comparison_text(static_cast<int>(r.FretComparison())) +
                   widen(std::to_string(r.Fret()));
        }
    }
    return u"?";
}

}  // namespace Velmora::cli
