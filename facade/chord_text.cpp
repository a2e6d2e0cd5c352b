// The tolerant chord-text reader. What it accepts beyond the strict form:
// - spaces anywhere;
// - "#" for ♯ and "b" or "!" for ♭: a "b" right after the root letter is its flat
//   ("Bb7"), elsewhere after the root it is always a flat (no symbol uses the letter b);
// - "+" and "-" before a degree number after the first character of the type: "C7-9" is
//   C7♭9 (at the start they keep their meaning: "C-7" is minor, "C+" augmented);
// - alterations and added degrees in parentheses: "C7(b9)", "C7(b9,#11)", "Cm7(11)" (a bare
//   number is an added degree), "C(add9)", "Am(maj7)";
// - the signs ° (diminished), ø (half-diminished) and Δ (major seventh; Δ9 is maj9), with
//   or without a 7;
// - "mi" and "min" for "m" and "Maj", "MAJ", "Ma7", "ma9" for "maj" at the head of the type;
// - a bass letter in lower case ("C/g");
// - written 2, 4 and 6 for the 9th, 11th and 13th in alterations ("C7b6");
// - the aliases below, songbook spellings whose notes are those of a catalogue entry.
// It invents no chord type: every text it reads names a catalogue entry, possibly altered
// and over a bass, exactly as Search reads it. A degree altered twice is refused, because a
// formula holds one note per degree and the second alteration would silently replace the
// first.
#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "facade/chord_text_reader.h"
#include "theory/chord_shape.h"
#include "theory/chord_shape_mgr.h"
#include "theory/pitch.h"

namespace Velmora {

namespace {

constexpr char16_t flat = u'\u266D';
constexpr char16_t sharp = u'\u266F';

// Songbook spellings, each followed by a catalogue symbol with the same notes.
constexpr const char16_t* aliases[][2] = {
    {u"add11", u"add4"},      {u"Madd11", u"Madd4"}, {u"madd11", u"madd4"}, {u"-add11", u"-add4"},
    {u"addb9", u"Madd♭9"},    {u"7add9", u"9"},      {u"m7add9", u"m9"},    {u"maj7add9", u"maj9"},
    {u"M7add9", u"maj9"},     {u"mb5", u"dim"},      {u"maj6", u"6"},       {u"m6add9", u"m69"},
    {u"7sus4b9", u"7♭9sus4"}, {u"m6/9", u"m69"}};

bool is_letter(char16_t ch) {
    return ch >= u'A' && ch <= u'G';
}

bool is_lower_letter(char16_t ch) {
    return ch >= u'a' && ch <= u'g';
}

bool is_digit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

bool is_flat(char16_t ch) {
    return ch == flat || ch == u'b' || ch == u'!';
}

bool is_sharp(char16_t ch) {
    return ch == sharp || ch == u'#';
}

bool starts_with(std::u16string_view text, std::u16string_view head) {
    return text.substr(0, head.size()) == head;
}

// Typed text as a message shows it: one line, and a long text cut short.
std::u16string shown(std::u16string_view text) {
    constexpr std::size_t limit = 24;
    std::u16string out;
    for (char16_t ch : text.substr(0, limit)) out += ch < 0x20 || ch == 0x7F ? u'?' : ch;
    if (text.size() > limit) out += u'…';
    return out;
}

std::u16string quoted(std::u16string_view text) {
    return u"\"" + shown(text) + u"\"";
}

std::u16string number_text(int number) {
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string ordinal(int degree) {
    return number_text(degree) + (degree == 3 ? u"rd" : u"th");
}

// One spelling of a type for matching: signs in one form, and "+" or "-" before a digit
// after the first character read as ♯ or ♭. Character for character, so that positions
// match the text folded.
std::u16string fold(std::u16string_view text) {
    std::u16string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool digit_next = i + 1 < out.size() && is_digit(out[i + 1]);
        if (is_flat(out[i]) || (i > 0 && out[i] == u'-' && digit_next)) {
            out[i] = u'b';
        } else if (is_sharp(out[i]) || (i > 0 && out[i] == u'+' && digit_next)) {
            out[i] = u'#';
        }
    }
    return out;
}

struct Failure {
    ChordTextPart part;
    std::u16string message;
};

const char16_t* const type_hint =
    u": use a symbol of the chord types (such as m, 7, maj7, m7♭5, dim7, sus4, add9), then "
    u"alterations such as ♭5 or (♯9) and a bass such as /E";

Failure type_failure(std::u16string_view type) {
    return {ChordTextPart::ChordType, u"Invalid chord type " + quoted(type) + type_hint};
}

// Parentheses dropped, a bare number inside them made an added degree, and the signs and
// head forms musicians write turned into catalogue spellings.
std::optional<std::u16string> normalize_type(std::u16string_view type, Failure& failure) {
    std::u16string flat_text;
    for (std::size_t i = 0; i < type.size(); ++i) {
        if (type[i] == u')') {
            failure = {ChordTextPart::ChordType,
                       u"Invalid chord type " + quoted(type) +
                           u": a closing parenthesis without an opening one"};
            return std::nullopt;
        }
        if (type[i] != u'(') {
            flat_text += type[i];
            continue;
        }
        const std::size_t close = type.find(u')', i + 1);
        const std::size_t open = type.find(u'(', i + 1);
        if (close == std::u16string_view::npos || open < close) {
            failure = {ChordTextPart::ChordType,
                       u"Invalid chord type " + quoted(type) +
                           u": each opening parenthesis needs a closing one"};
            return std::nullopt;
        }
        std::u16string inner;
        for (char16_t ch : type.substr(i + 1, close - i - 1)) {
            if (ch != u',') inner += ch;
        }
        if (!inner.empty() && std::all_of(inner.begin(), inner.end(), is_digit)) {
            inner = u"add" + inner;
        }
        flat_text += inner;
        i = close;
    }

    std::u16string out;
    for (std::size_t i = 0; i < flat_text.size(); ++i) {
        const char16_t ch = flat_text[i];
        const bool digit_next = i + 1 < flat_text.size() && is_digit(flat_text[i + 1]);
        if (ch == u'\u00B0' || ch == u'\u00BA') {
            out += u'o';
        } else if (ch == u'\u00F8' || ch == u'\u00D8') {
            out += u'h';
        } else if (ch == u'\u0394' || ch == u'\u2206') {
            out += digit_next ? u"maj" : u"maj7";
        } else {
            out += ch;
        }
    }

    std::u16string_view view(out);
    std::u16string head;
    if (starts_with(view, u"min")) {
        head = u"m";
        view.remove_prefix(3);
    } else if (starts_with(view, u"mi")) {
        head = u"m";
        view.remove_prefix(2);
    } else if (starts_with(view, u"Maj") || starts_with(view, u"MAJ")) {
        head = u"maj";
        view.remove_prefix(3);
    } else if ((starts_with(view, u"Ma") || starts_with(view, u"ma")) && view.size() > 2 &&
               is_digit(view[2])) {
        head = u"maj";
        view.remove_prefix(2);
    }
    return head + std::u16string(view);
}

// A spelling that names a catalogue entry: one of its symbols, or an alias of it.
struct Spelling {
    std::u16string key;     // folded
    int shape;              // index in the catalogue
    std::u16string symbol;  // the catalogue symbol to write first
};

std::vector<Spelling> make_spellings() {
    std::vector<Spelling> out;
    const int count = chord_shape_mgr.get_num_shapes();
    for (int i = 0; i < count; ++i) {
        const Counted_handle<Chord_shape>& shape = chord_shape_mgr.get_chord_shape(i);
        for (const std::u16string& symbol : shape->get_symbols()) {
            out.push_back({fold(symbol), i, symbol});
        }
    }
    // Aliases come last, so that a catalogue symbol of the same length wins.
    for (const auto& [alias, target] : aliases) {
        for (int i = 0; i < count; ++i) {
            const Counted_handle<Chord_shape>& shape = chord_shape_mgr.get_chord_shape(i);
            const std::vector<std::u16string>& symbols = shape->get_symbols();
            if (std::find(symbols.begin(), symbols.end(), target) != symbols.end()) {
                out.push_back({fold(alias), i, target});
                break;
            }
        }
    }
    return out;
}

// The spellings of the catalogue in force, with each key's first spelling, made again only
// when that is another catalogue (the library reads its catalogue once; tests of the engine
// swap in their own).
struct Spelling_index {
    std::vector<Spelling> spellings;
    std::unordered_map<std::u16string_view, const Spelling*> first_of_key;
    std::size_t longest_key = 0;
};

const Spelling_index& spellings() {
    static std::vector<const Chord_shape*> made_for;
    static Spelling_index made;
    const int count = chord_shape_mgr.get_num_shapes();
    bool same = !made.spellings.empty() && made_for.size() == static_cast<std::size_t>(count);
    for (int i = 0; same && i < count; ++i) {
        same = made_for[static_cast<std::size_t>(i)] == chord_shape_mgr.get_chord_shape(i).get();
    }
    if (!same) {
        made_for.clear();
        for (int i = 0; i < count; ++i)
            made_for.push_back(chord_shape_mgr.get_chord_shape(i).get());
        made.first_of_key.clear();
        made.spellings = make_spellings();
        made.longest_key = 0;
        for (const Spelling& spelling : made.spellings) {
            made.first_of_key.try_emplace(spelling.key, &spelling);
            made.longest_key = std::max(made.longest_key, spelling.key.size());
        }
    }
    return made;
}

// The longest spelling whose key begins `folded`, the first of its key among equals.
const Spelling* longest_spelling(std::u16string_view folded) {
    const Spelling_index& index = spellings();
    for (std::size_t len = std::min(folded.size(), index.longest_key) + 1; len-- > 0;) {
        const auto it = index.first_of_key.find(folded.substr(0, len));
        if (it != index.first_of_key.end()) return it->second;
    }
    return nullptr;
}

struct Alteration {
    int degree;
    int alteration;
    std::u16string text;  // as it is written for the search: "♯9"
};

// The chord the text names, before it is written in the strict form.
struct Reading {
    std::u16string root;  // letter and sign
    const Spelling* spelling = nullptr;
    // The type was typed as one of the entry's symbols, which the strict text then keeps;
    // otherwise it is written with the entry's printed symbol ("C°7" as Cdim7).
    bool symbol_typed = false;
    std::vector<Alteration> alterations;
    std::optional<int> bass;
    std::u16string bass_name;
};

const Counted_handle<Chord_shape>& entry_of(const Reading& reading) {
    return chord_shape_mgr.get_chord_shape(reading.spelling->shape);
}

// The label of the degree `degree` (stored form) in `shape`, or none.
const std::u16string* label_of(const Chord_shape& shape, int degree) {
    const int idx = shape.get_degree_idx(degree);
    return idx < 0 ? nullptr : &shape.get_shape_note(idx).get_mus_notation();
}

std::u16string alterable_degrees(const Chord_shape& shape) {
    std::u16string out;
    for (int i = 0; i < shape.get_num_shape_notes(); ++i) {
        const int degree = shape.get_shape_note(i).get_degree();
        if (degree == 1) continue;
        out += (out.empty() ? u"" : u", ") + ordinal(degree);
    }
    return out.empty() ? u"none" : out;
}

// Reads the alterations in `rest`, the text after the symbol matched in `chord`, onto
// `reading`. A failure of part None means `rest` holds something else: the type goes on.
std::optional<Failure> read_alterations(std::u16string_view rest, std::u16string_view chord,
                                        Reading& reading) {
    const Chord_shape& shape = *entry_of(reading);
    std::size_t pos = 0;
    while (pos < rest.size()) {
        const char16_t sign = rest[pos];
        const int alteration = is_sharp(sign) || sign == u'+'  ? 1
                               : is_flat(sign) || sign == u'-' ? -1
                                                               : 0;
        if (alteration == 0) return Failure{};
        std::size_t end = pos + 1;
        while (end < rest.size() && end < pos + 3 && is_digit(rest[end])) ++end;
        const std::u16string written(rest.substr(pos, end - pos));
        const auto bad = [&](std::u16string why) {
            return Failure{ChordTextPart::Alteration, u"Invalid alteration " + quoted(written) +
                                                          u" in " + shown(chord) + u": " +
                                                          std::move(why)};
        };
        if (end == pos + 1) {
            return bad(u"a sign needs a degree after it, such as ♭5, ♯9 or ♯11");
        }
        int degree = 0;
        for (std::size_t i = pos + 1; i < end; ++i) degree = degree * 10 + (rest[i] - u'0');
        if (degree == 2 || degree == 4 || degree == 6) degree += 7;
        if (degree == 1) return bad(u"the root cannot be altered");
        if (degree != 3 && degree != 5 && degree != 7 && degree != 9 && degree != 11 &&
            degree != 13) {
            return bad(u"alterations change the 3rd, 5th, 7th, 9th, 11th or 13th");
        }
        const std::u16string* label = label_of(shape, degree);
        if (label == nullptr) {
            return bad(u"the chord has no " + ordinal(degree) + u" to alter (it has: " +
                       alterable_degrees(shape) + u")");
        }
        const bool altered_before =
            label->find_first_of(u"\u266D\u266F") != std::u16string::npos ||
            std::any_of(reading.alterations.begin(), reading.alterations.end(),
                        [&](const Alteration& a) { return a.degree == degree; });
        if (altered_before) return bad(u"the " + ordinal(degree) + u" is altered twice");
        reading.alterations.push_back(
            {degree, alteration, (alteration > 0 ? u"♯" : u"♭") + number_text(degree)});
        pos = end;
    }
    return std::nullopt;
}

// The bass after the last "/" that begins a note (or anything but a digit, "m" or "M",
// which belong to symbols such as 6/9 and m/maj7); npos when there is none.
std::size_t bass_slash(std::u16string_view text) {
    const std::size_t slash = text.rfind(u'/');
    if (slash == std::u16string_view::npos) return slash;
    const std::u16string_view after = text.substr(slash + 1);
    if (!after.empty() && (is_digit(after[0]) || after[0] == u'm' || after[0] == u'M')) {
        return std::u16string_view::npos;
    }
    return slash;
}

std::optional<Failure> read_bass(std::u16string_view bass, Reading& reading) {
    const Failure failure{ChordTextPart::Bass,
                          u"Invalid bass note " + quoted(bass) +
                              u": after \"/\" comes a note A to G, optionally with ♯ (#) or ♭ "
                              u"(b), and nothing after it"};
    if (bass.empty() || bass.size() > 2) return failure;
    char16_t letter = bass[0];
    if (is_lower_letter(letter)) letter = static_cast<char16_t>(letter - u'a' + u'A');
    if (!is_letter(letter)) return failure;
    reading.bass_name = std::u16string(1, letter);
    if (bass.size() == 2) {
        if (is_sharp(bass[1]))
            reading.bass_name += sharp;
        else if (is_flat(bass[1]))
            reading.bass_name += flat;
        else
            return failure;
    }
    int pitch;
    int len;
    get_pitch(pitch, reading.bass_name, false, len, true);
    reading.bass = pitch;
    return std::nullopt;
}

// Do two chord types hold the same notes (and, with `same_name`, come from one entry)?
bool same_chord(const Chord_shape& a, const Chord_shape& b, bool same_name) {
    if (same_name && a.get_name() != b.get_name()) return false;
    if (a.get_num_shape_notes() != b.get_num_shape_notes()) return false;
    if (a.use_altered_bass() != b.use_altered_bass()) return false;
    if (a.use_altered_bass() && a.get_altered_bass() != b.get_altered_bass()) return false;
    for (int i = 0; i < a.get_num_shape_notes(); ++i) {
        const Chord_shape_note& x = a.get_shape_note(i);
        const Chord_shape_note& y = b.get_shape_note(i);
        if (x.get_degree() != y.get_degree() || x.get_root_dist() != y.get_root_dist() ||
            a.is_degree_optional(x.get_degree()) != b.is_degree_optional(y.get_degree())) {
            return false;
        }
    }
    return true;
}

// The chord type the reading names, built the way the search builds it.
Counted_handle<Chord_shape> intended_shape(const Reading& reading) {
    const Counted_handle<Chord_shape>& entry = entry_of(reading);
    if (reading.alterations.empty() && !reading.bass) return entry;
    std::unique_ptr<Chord_shape> copy(entry->get_dyn_copy());
    auto* tetra = dynamic_cast<Tetra_chord_shape*>(copy.get());
    if (tetra == nullptr) return Counted_handle<Chord_shape>(nullptr);
    for (const Alteration& a : reading.alterations)
        tetra->change_note(a.degree, a.alteration, false);
    if (reading.bass) tetra->set_altered_bass(*reading.bass);
    return Counted_handle<Chord_shape>(copy.release());
}

// The strict text for the reading: the entry's symbols are tried in turn (the one typed
// first) until Search reads the text as the same chord. An empty symbol before an
// alteration would make the sign part of the root ("C♭5"), so another symbol serves there.
std::optional<std::u16string> strict_text(const Reading& reading) {
    const Counted_handle<Chord_shape> intended = intended_shape(reading);
    if (!intended) return std::nullopt;
    const Counted_handle<Chord_shape>& entry = entry_of(reading);
    std::vector<std::u16string> symbols;
    const std::u16string& printed = entry->get_mus_notation();
    if (reading.symbol_typed) {
        for (const std::u16string& symbol : entry->get_symbols()) {
            if (fold(symbol) == reading.spelling->key) symbols.push_back(symbol);
        }
        // Prefer the musical signs of an equal spelling ("m7♭5" over "m7b5"); a spelling
        // that has them in no form gives way to the printed symbol ("7b9♯5" to "7♯5♭9").
        std::stable_sort(symbols.begin(), symbols.end(), [](const auto& a, const auto& b) {
            return a.find(flat) != std::u16string::npos && b.find(flat) == std::u16string::npos;
        });
        if (symbols.front().find(u'b') != std::u16string::npos &&
            printed.find(u'b') == std::u16string::npos) {
            symbols.insert(symbols.begin(), printed);
        }
    } else {
        // An alias names its symbol.
        const bool alias = reading.spelling->key != fold(reading.spelling->symbol);
        symbols.push_back(alias ? reading.spelling->symbol : printed);
    }
    // Then the others, words first: "Cmaj♭5" reads better than "C^♭5".
    const std::size_t others = symbols.size();
    for (const std::u16string& symbol : entry->get_symbols()) symbols.push_back(symbol);
    std::stable_partition(
        symbols.begin() + static_cast<std::ptrdiff_t>(others), symbols.end(),
        [](const std::u16string& symbol) { return symbol.find(u'^') == std::u16string::npos; });

    std::u16string tail;
    for (const Alteration& a : reading.alterations) tail += a.text;
    if (reading.bass) tail += u"/" + reading.bass_name;

    for (const bool same_name : {true, false}) {
        for (const std::u16string& symbol : symbols) {
            const std::u16string text = reading.root + symbol + tail;
            int root;
            int len;
            if (!get_pitch(root, text, false, len, true) ||
                static_cast<std::size_t>(len) != reading.root.size()) {
                continue;
            }
            const Counted_handle<Chord_shape> found = chord_shape_mgr.get_chord_shape(
                std::u16string_view(text).substr(reading.root.size()), true);
            if (!found) continue;
            const bool same = intended.get() == entry.get()
                                  ? found.get() == entry.get()
                                  : same_chord(*found, *intended, same_name);
            if (same) return text;
        }
    }
    return std::nullopt;
}

}  // namespace

static ChordTextReading read_once(const std::u16string& typed) {
    std::u16string text;
    for (char16_t ch : typed) {
        if (ch != u' ' && ch != u'\t' && ch != u'\u00A0') text += ch;
    }
    const auto refused = [](const Failure& f) { return ChordTextReading(f.part, f.message); };
    const char16_t* const root_hint =
        u": a chord starts with a capital A to G, then ♯ or ♭ (# or b) if any";
    if (text.empty()) {
        return refused({ChordTextPart::Root, u"Missing chord name" + std::u16string(root_hint)});
    }
    if (!is_letter(text[0])) {
        return refused(
            {ChordTextPart::Root, u"Invalid root note " + quoted(text.substr(0, 1)) + root_hint});
    }

    Reading reading;
    reading.root = std::u16string(1, text[0]);
    std::size_t pos = 1;
    if (pos < text.size() && is_sharp(text[pos])) {
        reading.root += sharp;
        ++pos;
    } else if (pos < text.size() && is_flat(text[pos])) {
        reading.root += flat;
        ++pos;
    }

    std::u16string_view rest = std::u16string_view(text).substr(pos);
    const std::size_t slash = bass_slash(rest);
    if (slash != std::u16string_view::npos) {
        if (std::optional<Failure> failure = read_bass(rest.substr(slash + 1), reading)) {
            return refused(*failure);
        }
        rest = rest.substr(0, slash);
    }

    Failure failure{};
    const std::optional<std::u16string> type = normalize_type(rest, failure);
    if (!type) return refused(failure);

    reading.spelling = longest_spelling(fold(*type));
    if (reading.spelling == nullptr) return refused(type_failure(rest));
    std::u16string unbracketed;
    for (char16_t ch : rest) {
        if (ch != u'(' && ch != u')' && ch != u',') unbracketed += ch;
    }
    reading.symbol_typed = reading.spelling->key == fold(reading.spelling->symbol) &&
                           starts_with(fold(unbracketed), reading.spelling->key);

    const std::u16string chord = reading.root + std::u16string(rest);
    const std::u16string_view after =
        std::u16string_view(*type).substr(reading.spelling->key.size());
    if (std::optional<Failure> f = read_alterations(after, chord, reading)) {
        if (f->part == ChordTextPart::None) return refused(type_failure(rest));
        return refused(*f);
    }

    if (std::optional<std::u16string> strict = strict_text(reading)) {
        return ChordTextReading(*strict);
    }
    return refused(type_failure(rest));
}

// Read twice: what the first reading matched may differ from what its own text matches
// ("C7(b9,#05)" matches 7♭9 and then ♯5, its text C7♭9♯5 the longer symbol 7b9♯5), and a
// text must read as itself.
ChordTextReading read_chord_text(const std::u16string& typed) {
    const ChordTextReading first = read_once(typed);
    if (!first.IsRead()) return first;
    ChordTextReading second = read_once(first.Text());
    return second.IsRead() ? second : first;
}

}  // namespace Velmora
