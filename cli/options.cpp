#include "options.h"

#include <cstring>

#include "host_text.h"
#include "pitch_names.h"
#include "text.h"

namespace Velmora::cli {

namespace {

using host_text::quoted;

bool all_digits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A pitch class name without octave ("E", "F#", "Bb"), or -1.
int parse_note_class(const std::string& text) {
    const std::u16string name = name_from_typed(from_utf8(text));
    if (name.empty() || name.front() == u' ' || ChordFinder::GetRootNote(name) != name) return -1;
    return ChordFinder::GetRootPitchClass(name);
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
        const std::optional<int> fret = all_digits(comparison.operand)
                                            ? host_text::whole_number(comparison.operand)
                                            : std::nullopt;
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

}  // namespace Velmora::cli
