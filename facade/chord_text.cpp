// The tolerant chord-text reader: a chord as real books, lead sheets and chord sites write
// it, turned into the text Search reads, with the name and formula of its notes. The whole
// grammar, with the choice made for each ambiguous form, is in docs/chord-symbols.md.
//
// How a text is read:
// 1. The root (a capital A to G, then ♯, #, ♭, b or !) and a bass after the last "/" that
//    begins a note, in either case ("C/g").
// 2. A type that is exactly a catalogue symbol or one of the aliases below keeps that
//    entry, save the symbols lead sheets mean otherwise (read_otherwise).
// 3. Otherwise the lead-sheet words, spaces ignored: a quality (m, mi, min, MI, MIN, -;
//    maj, Maj, MA, ma, M, Δ, ^; dim, °, o; ø, h; aug, +; alt), a number (2, 4, 5, 6, 6/9,
//    7, 9, 11, 13), a major-seventh word after a minor, diminished or augmented quality
//    (mMaj7, m(maj7), CmiMa7, dim(maj7), +M7), then changes in any order, inside or
//    outside parentheses, separated by commas, spaces or nothing: alterations (♭5, #9, +5,
//    -9; a written 2, 4, 6 stands for 9, 11, 13), added degrees (add9, add♭9, and a bare
//    number inside parentheses: C7(13)), suspensions (sus, sus2, sus4, sus24) and
//    omissions (no3, omit5, no5). The quality and number give a catalogue entry (Cm9 is
//    m9, C4 is sus4, Am4 is madd4); each change then acts on its notes: an alteration
//    replaces the plain degree of its number if the chord has one (C9♭5, C13♭9), else adds
//    a note (C7♭5♯5 has both fifths, C7♭9♯9 both ninths). The same alteration written twice,
//    or one the symbol already makes (Cm7♭5♭5), is refused, and so are two degrees on one
//    pitch (Cm13♯9: the ♭3 and the ♯9).
// 4. The notes are written as Search reads them (resolve): the catalogue entry with these
//    notes (exactly, or leaving out more of them); else an entry whose plain fifth the text
//    alters (C7♭9♭5); else a composed chord: the base entry (base_symbols, the plain
//    qualities, sevenths and extensions) that needs the fewest changes, with the changes in
//    parentheses after its symbol, Cm7(♭9), C7(♭9,♯9), Cadd9(no3). A composed chord is named
//    from its parts ("minor seventh flat ninth"), its formula printed from its notes; Search
//    reads exactly these texts through the composer installed below, and nothing else.
//    Calt, C7alt, C7alt. and Calt7 are the altered dominant (altered_dominant), written Calt.
// 5. A catalogue symbol the words above do not know, followed by changes ("Cphryg♭13"),
//    is that entry changed, written as in 4 (C7sus4♭9♭13).
#include <algorithm>
#include <cstdlib>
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
char16_t folded_at(std::u16string_view text, std::size_t i) {
    const bool digit_next = i + 1 < text.size() && is_digit(text[i + 1]);
    if (is_flat(text[i]) || (i > 0 && text[i] == u'-' && digit_next)) return u'b';
    if (is_sharp(text[i]) || (i > 0 && text[i] == u'+' && digit_next)) return u'#';
    return text[i];
}

std::u16string fold(std::u16string_view text) {
    std::u16string out(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = folded_at(text, i);
    return out;
}

// fold(text) == key, without making the folded text: asked of every symbol of an entry.
bool folds_to(std::u16string_view text, std::u16string_view key) {
    if (text.size() != key.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (folded_at(text, i) != key[i]) return false;
    }
    return true;
}

struct Failure {
    ChordTextPart part;
    std::u16string message;
};

const char16_t* const type_hint =
    u": use a symbol of the chord types (such as m, 7, maj7, m7♭5, dim7, sus4, add9), then "
    u"alterations such as ♭5 or (♯9) and a bass such as /E";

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
    // Counts the catalogues indexed, so that what else is kept of one is made again too.
    unsigned generation = 0;
};

const Spelling_index& spellings() {
    static unsigned long made_for = 0;
    static Spelling_index made;
    if (made.spellings.empty() || made_for != chord_shape_mgr.revision()) {
        made_for = chord_shape_mgr.revision();
        made.first_of_key.clear();
        ++made.generation;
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

// Moves the items `pred` holds for to the front, each part in its order, as
// std::stable_partition does but without the buffer it takes: the lists are of a few symbols.
template <class It, class Pred>
void stable_front(It first, It last, Pred pred) {
    for (It out = first; first != last; ++first) {
        if (pred(*first)) std::rotate(out++, first, first + 1);
    }
}

// The strict text for the reading: the entry's symbols are tried in turn (the one typed
// first) until Search reads the text as the same chord. An empty symbol before an
// alteration would make the sign part of the root ("C♭5"), so another symbol serves there.
std::optional<std::u16string> strict_text(const Reading& reading) {
    const Counted_handle<Chord_shape> intended = intended_shape(reading);
    if (!intended) return std::nullopt;
    const Counted_handle<Chord_shape>& entry = entry_of(reading);
    // Views of the entry's own symbols, which outlive the call: the candidates are tried
    // for every chord read, and copies of them were most of the cost.
    std::vector<std::u16string_view> symbols;
    symbols.reserve(2 * entry->get_symbols().size() + 1);
    const std::u16string& printed = entry->get_mus_notation();
    if (reading.symbol_typed) {
        for (const std::u16string& symbol : entry->get_symbols()) {
            if (folds_to(symbol, reading.spelling->key)) symbols.push_back(symbol);
        }
        // Prefer the musical signs of an equal spelling ("m7♭5" over "m7b5"); a spelling
        // that has them in no form gives way to the printed symbol ("7b9♯5" to "7♯5♭9").
        stable_front(symbols.begin(), symbols.end(), [](std::u16string_view symbol) {
            return symbol.find(flat) != std::u16string_view::npos;
        });
        if (symbols.front().find(u'b') != std::u16string_view::npos &&
            printed.find(u'b') == std::u16string::npos) {
            symbols.insert(symbols.begin(), printed);
        }
    } else {
        // An alias names its symbol.
        const bool alias = !folds_to(reading.spelling->symbol, reading.spelling->key);
        symbols.push_back(alias ? std::u16string_view(reading.spelling->symbol)
                                : std::u16string_view(printed));
    }
    // Then the others, words first: "Cmaj♭5" reads better than "C^♭5".
    const std::size_t others = symbols.size();
    for (const std::u16string& symbol : entry->get_symbols()) symbols.push_back(symbol);
    stable_front(
        symbols.begin() + static_cast<std::ptrdiff_t>(others), symbols.end(),
        [](std::u16string_view symbol) { return symbol.find(u'^') == std::u16string_view::npos; });

    std::u16string tail;
    for (const Alteration& a : reading.alterations) tail += a.text;
    if (reading.bass) tail += u"/" + reading.bass_name;

    std::u16string text;
    for (const bool same_name : {true, false}) {
        for (const std::u16string_view symbol : symbols) {
            text.assign(reading.root).append(symbol).append(tail);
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

// ---- Lead-sheet grammar ----

// A chord tone as a lead sheet writes it: 2, 4 and 6 stay themselves (a sus2's 2, a sixth),
// alterations of them are taken as of 9, 11 and 13.
struct Tone {
    int degree;
    int alteration;
    bool optional;
    bool operator==(const Tone&) const = default;
};

int natural_distance(int degree) {
    switch (degree) {
        case 1:
            return 0;
        case 2:
            return 2;
        case 3:
            return 4;
        case 4:
            return 5;
        case 5:
            return 7;
        case 6:
            return 9;
        case 7:
            return 11;
        case 9:
            return 14;
        case 11:
            return 17;
        case 13:
            return 21;
        default:
            return -1;
    }
}

int tone_class(const Tone& tone) {
    return ((natural_distance(tone.degree) + tone.alteration) % 12 + 12) % 12;
}

// The degree a written 2, 4 or 6 stands for among the extensions.
int family(int degree) {
    return degree == 2 ? 9 : degree == 4 ? 11 : degree == 6 ? 13 : degree;
}

std::u16string tone_label(const Tone& tone) {
    std::u16string out(static_cast<std::size_t>(std::abs(tone.alteration)),
                       tone.alteration < 0 ? flat : sharp);
    return out + number_text(tone.degree);
}

// Formula order: by the written degree's distance, then its alteration.
bool tone_before(const Tone& a, const Tone& b) {
    const int da = natural_distance(a.degree);
    const int db = natural_distance(b.degree);
    return da != db ? da < db : a.alteration < b.alteration;
}

std::u16string formula_of(std::vector<Tone> tones) {
    std::stable_sort(tones.begin() + 1, tones.end(), tone_before);
    std::u16string out;
    for (std::size_t i = 0; i < tones.size(); ++i) {
        const std::u16string label = tone_label(tones[i]);
        out += i == 0 ? label : tones[i].optional ? u", (" + label + u")" : u", " + label;
    }
    return out;
}

// The tones of a chord type, read from its labels ("4" of a sus4 is a written 4).
std::vector<Tone> tones_of(const Chord_shape& shape) {
    std::vector<Tone> out;
    for (int i = 0; i < shape.get_num_shape_notes(); ++i) {
        const Chord_shape_note& note = shape.get_shape_note(i);
        Tone tone{0, 0, i > 0 && shape.is_degree_optional(note.get_degree())};
        for (char16_t ch : note.get_mus_notation()) {
            if (ch == flat) --tone.alteration;
            if (ch == sharp) ++tone.alteration;
            if (is_digit(ch)) tone.degree = tone.degree * 10 + (ch - u'0');
        }
        // An alteration moved the note away from its label (a catalogue entry altered).
        const int moved = static_cast<int>(note.get_root_dist()) % 12 - tone_class(tone);
        tone.alteration += ((moved % 12) + 18) % 12 - 6;
        out.push_back(tone);
    }
    return out;
}

// What a chord sounds like, for comparing two readings: pitch classes, the degree each is
// written as (a ♯5 is no ♭13, a 2 is a 9), and which may be left out.
struct Key_tone {
    int pitch_class;
    int family;
    bool optional;
    auto operator<=>(const Key_tone&) const = default;
};
using Chord_key = std::vector<Key_tone>;

Chord_key key_of(const std::vector<Tone>& tones) {
    Chord_key key;
    for (const Tone& tone : tones) {
        key.push_back({tone_class(tone), family(tone.degree), tone.optional});
    }
    std::sort(key.begin(), key.end());
    return key;
}

const char16_t* degree_word(int degree) {
    switch (degree) {
        case 2:
            return u"second";
        case 3:
            return u"third";
        case 4:
            return u"fourth";
        case 5:
            return u"fifth";
        case 6:
            return u"sixth";
        case 7:
            return u"seventh";
        case 9:
            return u"ninth";
        case 11:
            return u"eleventh";
        default:
            return u"thirteenth";
    }
}

// One written change to a chord: an altered or added tone, a suspension or an omission.
struct Part {
    enum Kind { altered, added, sus, omitted } kind;
    Tone tone;             // altered, added: the tone; sus: degree 2 or 4; omitted: 3 or 5
    std::u16string typed;  // as typed, for messages
};

std::u16string part_text(const Part& part) {
    switch (part.kind) {
        case Part::altered:
            return tone_label(part.tone);
        case Part::added:
            return u"add" + tone_label(part.tone);
        case Part::sus:
            return u"sus" + number_text(part.tone.degree);
        case Part::omitted:
            return u"no" + number_text(part.tone.degree);
    }
    return {};
}

std::u16string part_words(const Part& part) {
    const std::u16string degree = degree_word(part.tone.degree);
    switch (part.kind) {
        case Part::altered:
            return (part.tone.alteration < 0 ? u"flat " : u"sharp ") + degree;
        case Part::added:
            return (part.tone.alteration < 0   ? u"added flat "
                    : part.tone.alteration > 0 ? u"added sharp "
                                               : u"added ") +
                   degree;
        case Part::sus:
            return u"suspended " + degree;
        case Part::omitted:
            return u"no " + degree;
    }
    return {};
}

// Applies `part` to `tones`: an alteration replaces the plain tone of its degree when the
// chord has one (C9♭5, C13♭9), else it adds a tone (C7♭5♯5, C7♭9♯9); a suspension puts
// its degree in place of the third. `chord` is the typed chord, for messages.
std::optional<Failure> apply_part(std::vector<Tone>& tones, const Part& part,
                                  std::u16string_view chord) {
    const auto refuse = [&](ChordTextPart where, std::u16string why) {
        return where == ChordTextPart::Alteration
                   ? Failure{where, u"Invalid alteration " + quoted(part.typed) + u" in " +
                                        shown(chord) + u": " + std::move(why)}
                   : Failure{where, u"Invalid chord type " + quoted(part.typed) + u" in " +
                                        shown(chord) + u": " + std::move(why)};
    };
    const auto same_family = [&](const Tone& tone) {
        return family(tone.degree) == family(part.tone.degree) && tone.degree != 1;
    };
    switch (part.kind) {
        case Part::omitted: {
            const auto it = std::find_if(tones.begin() + 1, tones.end(), [&](const Tone& t) {
                return t.degree == part.tone.degree && (t.degree == 3 || t.alteration == 0);
            });
            if (it == tones.end()) {
                return refuse(ChordTextPart::ChordType,
                              u"the chord has no " + ordinal(part.tone.degree) + u" to leave out");
            }
            tones.erase(it);
            return std::nullopt;
        }
        case Part::sus: {
            const auto third = std::find_if(tones.begin() + 1, tones.end(),
                                            [](const Tone& t) { return t.degree == 3; });
            if (third != tones.end()) tones.erase(third);
            if (std::find(tones.begin(), tones.end(), Tone{part.tone.degree, 0, false}) !=
                tones.end()) {
                return refuse(ChordTextPart::ChordType, u"the chord is suspended so twice");
            }
            tones.push_back({part.tone.degree, 0, false});
            return std::nullopt;
        }
        case Part::altered: {
            for (Tone& tone : tones) {
                if (same_family(tone) && tone.alteration == part.tone.alteration) {
                    return refuse(ChordTextPart::Alteration,
                                  u"the chord already has its " + tone_label(tone));
                }
            }
            // The plain 5th, 9th, 11th or 13th of the chord is the one altered (a 6 of a
            // sixth chord or the 4 of a sus4 is a tone of its own).
            const auto plain = std::find_if(tones.begin(), tones.end(), [&](const Tone& t) {
                return t.degree == part.tone.degree && t.alteration == 0;
            });
            if (plain != tones.end()) {
                *plain = part.tone;
            } else {
                tones.push_back(part.tone);
            }
            return std::nullopt;
        }
        case Part::added: {
            for (Tone& tone : tones) {
                if (tone.degree == part.tone.degree && tone.alteration == part.tone.alteration) {
                    if (!tone.optional) {
                        return refuse(ChordTextPart::ChordType,
                                      u"the chord already has its " + tone_label(tone));
                    }
                    tone.optional = false;
                    return std::nullopt;
                }
            }
            tones.push_back(part.tone);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Two tones on one pitch class, which no chord type holds, in formula order.
std::optional<std::pair<Tone, Tone>> colliding(const std::vector<Tone>& tones) {
    for (std::size_t i = 0; i < tones.size(); ++i) {
        for (std::size_t j = i + 1; j < tones.size(); ++j) {
            if (tone_class(tones[i]) == tone_class(tones[j])) {
                return tone_before(tones[i], tones[j]) ? std::pair(tones[i], tones[j])
                                                       : std::pair(tones[j], tones[i]);
            }
        }
    }
    return std::nullopt;
}

bool collision(const std::vector<Tone>& tones) {
    return colliding(tones).has_value();
}

// ---- Reading the words of a lead sheet ----

enum class Quality { major, minor, diminished, half_diminished, augmented, altered };

// A chord type as written: its quality, whether a major-seventh word (maj, M, Δ) appeared,
// the number after them (0 for none; 69 for 6/9), and the changes after them.
struct Written_type {
    Quality quality = Quality::major;
    bool major_seventh = false;
    int number = 0;
    std::vector<Part> parts;
};

bool is_lower(char16_t ch) {
    return ch >= u'a' && ch <= u'z';
}

char16_t lower(char16_t ch) {
    return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch - u'A' + u'a') : ch;
}

// Does `text` at `pos` hold `word` (lower case) in any case?
bool word_at(std::u16string_view text, std::size_t pos, std::u16string_view word) {
    if (text.size() - pos < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lower(text[pos + i]) != word[i]) return false;
    }
    return true;
}

bool is_separator(char16_t ch) {
    return ch == u'(' || ch == u')' || ch == u',' || ch == u'/';
}

// The number of a degree at `pos` (two digits only for 11 and 13), or 0.
int degree_at(std::u16string_view text, std::size_t& pos) {
    if (pos >= text.size() || !is_digit(text[pos])) return 0;
    int number = text[pos] - u'0';
    if (pos + 1 < text.size() && is_digit(text[pos + 1])) {
        const int two = number * 10 + (text[pos + 1] - u'0');
        if (two == 11 || two == 13 || number == 0 || number == 1) {
            pos += 2;
            return two;
        }
    }
    ++pos;
    return number;
}

// A major-seventh word at `pos`: its length, or 0. "ma" stands only before something that
// is not a letter, so that "madd9" stays minor, and "MI" is minor.
std::size_t major_word_at(std::u16string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    if (text[pos] == u'\u0394' || text[pos] == u'\u2206' || text[pos] == u'^') return 1;
    if (word_at(text, pos, u"maj")) return 3;
    const std::u16string_view two = text.substr(pos, 2);
    const bool letter_after = pos + 2 < text.size() && is_lower(lower(text[pos + 2]));
    if ((two == u"ma" || two == u"Ma" || two == u"MA") && !letter_after) return 2;
    if (text[pos] == u'M' && !(pos + 1 < text.size() && lower(text[pos + 1]) == u'i')) return 1;
    return 0;
}

// A minor word at `pos`: its length, or 0.
std::size_t minor_word_at(std::u16string_view text, std::size_t pos) {
    if (word_at(text, pos, u"min")) return 3;
    if (word_at(text, pos, u"mi")) return 2;
    if (pos < text.size() && (text[pos] == u'm' || text[pos] == u'-')) return 1;
    return 0;
}

// Reads the type (the text after the root, without the bass) as lead sheets write it.
std::optional<Written_type> read_written(std::u16string_view text, std::u16string_view chord,
                                         Failure& failure) {
    Written_type type;
    std::size_t pos = 0;
    const auto fail = [&](std::u16string why) {
        failure = {ChordTextPart::ChordType,
                   u"Invalid chord type " + quoted(text) + u": " + std::move(why)};
        return std::nullopt;
    };
    const auto unknown = [&]() {
        failure = {ChordTextPart::ChordType, u"Invalid chord type " + quoted(text) + type_hint};
        return std::nullopt;
    };

    // The quality.
    if (word_at(text, pos, u"alt")) {
        type.quality = Quality::altered;
        pos += 3;
        if (pos < text.size() && text[pos] == u'.') ++pos;
    } else if (std::size_t len = major_word_at(text, pos); len > 0) {
        type.major_seventh = true;
        // Δ and ^ alone are a major seventh; maj and M alone the major triad.
        if (len == 1 && text[pos] != u'M') type.number = 7;
        pos += len;
    } else if (word_at(text, pos, u"dim") ||
               (pos < text.size() && !word_at(text, pos, u"omit") &&
                (text[pos] == u'o' || text[pos] == u'\u00B0' || text[pos] == u'\u00BA'))) {
        type.quality = Quality::diminished;
        pos += text[pos] == u'o' || text[pos] == u'\u00B0' || text[pos] == u'\u00BA' ? 1 : 3;
    } else if (pos < text.size() &&
               (text[pos] == u'\u00F8' || text[pos] == u'\u00D8' || text[pos] == u'h')) {
        type.quality = Quality::half_diminished;
        ++pos;
    } else if (word_at(text, pos, u"aug") || (pos < text.size() && text[pos] == u'+')) {
        type.quality = Quality::augmented;
        pos += text[pos] == u'+' ? 1 : 3;
    } else if (std::size_t len = minor_word_at(text, pos); len > 0) {
        type.quality = Quality::minor;
        pos += len;
    }

    // The number, and a major-seventh word after a minor, diminished or augmented quality
    // ("mMaj7", "m(maj7)", "-Δ7", "dim(maj7)", "+M7").
    const auto read_number = [&]() {
        if (pos < text.size() && is_digit(text[pos])) {
            type.number = degree_at(text, pos);
            if (type.number == 6 && pos + 1 < text.size() &&
                (text[pos] == u'/' || text[pos] == u'9') &&
                (text[pos] == u'9' || text[pos + 1] == u'9')) {
                pos += text[pos] == u'9' ? 1 : 2;
                type.number = 69;
            }
        }
    };
    if (type.quality != Quality::altered) read_number();
    int depth = 0;
    while (!type.major_seventh && type.quality != Quality::altered &&
           (type.number == 0 || (type.number == 7 && type.quality == Quality::diminished))) {
        std::size_t at = pos;
        int opened = 0;
        while (at < text.size() && is_separator(text[at]) && text[at] != u')') {
            if (text[at++] == u'(') ++opened;
        }
        const std::size_t len = major_word_at(text, at);
        if (len == 0) break;
        depth += opened;
        type.major_seventh = true;
        pos = at + len;
        const int before = type.number;
        type.number = 0;
        read_number();
        if (type.number == 0) type.number = 7;
        if (before == 7 && type.number != 7) return unknown();
    }
    if (type.quality == Quality::altered) {
        // "7alt" was read as a seventh before it.
    } else if (pos < text.size() && word_at(text, pos, u"alt")) {
        if (type.quality != Quality::major || type.major_seventh ||
            (type.number != 0 && type.number != 7)) {
            return fail(u"alt stands alone or after a 7 (C7alt)");
        }
        type.quality = Quality::altered;
        pos += 3;
        if (pos < text.size() && text[pos] == u'.') ++pos;
        if (pos < text.size() && text[pos] == u'7' && type.number == 0) ++pos;
    }
    if (type.quality == Quality::altered && pos < text.size() && text[pos] == u'7') ++pos;

    // The changes, in any order, with or without parentheses and commas.
    while (pos < text.size()) {
        const char16_t ch = text[pos];
        if (ch == u'(') {
            if (++depth > 1) return fail(u"parentheses inside parentheses");
            ++pos;
            continue;
        }
        if (ch == u')') {
            if (--depth < 0) return fail(u"a closing parenthesis without an opening one");
            ++pos;
            continue;
        }
        if (ch == u',' || ch == u'/' || ch == u'.') {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        Part part{};
        const auto typed = [&]() { return std::u16string(text.substr(start, pos - start)); };
        if (word_at(text, pos, u"sus")) {
            pos += 3;
            int number = 4;
            if (pos < text.size() && (text[pos] == u'2' || text[pos] == u'4')) {
                number = text[pos++] - u'0';
            }
            part = {Part::sus, {number, 0, false}, typed()};
            type.parts.push_back(part);
            // sus24 and sus42: both.
            if (pos < text.size() && (text[pos] == u'2' || text[pos] == u'4') &&
                text[pos] - u'0' != number) {
                type.parts.push_back({Part::sus, {text[pos] - u'0', 0, false}, typed()});
                ++pos;
                type.parts.back().typed = typed();
            }
            continue;
        }
        if (word_at(text, pos, u"add")) {
            pos += 3;
            int alteration = 0;
            if (pos < text.size() && (is_flat(text[pos]) || text[pos] == u'-')) {
                alteration = -1;
                ++pos;
            } else if (pos < text.size() && (is_sharp(text[pos]) || text[pos] == u'+')) {
                alteration = 1;
                ++pos;
            }
            const int number = degree_at(text, pos);
            if (number != 2 && number != 4 && number != 6 && number != 9 && number != 11 &&
                number != 13) {
                failure = {ChordTextPart::ChordType, u"Invalid chord type " + quoted(text) +
                                                         u": add takes 2, 4, 6, 9, 11 "
                                                         u"or 13 (add9, add♭9)"};
                return std::nullopt;
            }
            const int degree = alteration != 0 ? family(number) : number;
            type.parts.push_back({Part::added, {degree, alteration, false}, typed()});
            continue;
        }
        if (word_at(text, pos, u"no") || word_at(text, pos, u"omit")) {
            pos += word_at(text, pos, u"no") ? 2 : 4;
            const int number = degree_at(text, pos);
            if (word_at(text, pos, u"rd") || word_at(text, pos, u"th")) pos += 2;
            if (number != 3 && number != 5) {
                return fail(u"only the 3rd or the 5th can be left out (no3, omit5)");
            }
            type.parts.push_back({Part::omitted, {number, 0, false}, typed()});
            continue;
        }
        const int alteration = is_sharp(ch) || ch == u'+' ? 1 : is_flat(ch) || ch == u'-' ? -1 : 0;
        if (alteration != 0 || (depth > 0 && is_digit(ch))) {
            if (alteration != 0) ++pos;
            const int number = degree_at(text, pos);
            const std::u16string written = typed();
            const auto bad = [&](std::u16string why) {
                failure = {ChordTextPart::Alteration, u"Invalid alteration " + quoted(written) +
                                                          u" in " + shown(chord) + u": " +
                                                          std::move(why)};
                return std::nullopt;
            };
            if (number == 0) return bad(u"a sign needs a degree after it, such as ♭5, ♯9 or ♯11");
            if (number == 1) return bad(u"the root cannot be altered");
            if (alteration == 0) {
                // A bare number in parentheses is an added degree: C7(13), Cm7(11).
                if (number != 2 && number != 4 && number != 6 && number != 9 && number != 11 &&
                    number != 13) {
                    return bad(u"a degree in parentheses is an added 2, 4, 6, 9, 11 or 13");
                }
                type.parts.push_back({Part::added, {number, 0, false}, written});
                continue;
            }
            const int degree = family(number);
            if (degree != 5 && degree != 9 && degree != 11 && degree != 13) {
                return bad(u"alterations change the 5th, 9th, 11th or 13th");
            }
            type.parts.push_back({Part::altered, {degree, alteration, false}, written});
            continue;
        }
        return unknown();
    }
    if (depth != 0) return fail(u"each opening parenthesis needs a closing one");
    return type;
}

// The catalogue symbol of a quality and number, with changes it implies (ø11 is m11♭5).
struct Head {
    const char16_t* symbol;
    std::vector<Part> implied;
};

std::optional<Head> head_of(const Written_type& type) {
    const bool maj = type.major_seventh;
    const int n = type.number;
    const Part flat5{Part::altered, {5, -1, false}, u"♭5"};
    const Part sharp5{Part::altered, {5, 1, false}, u"♯5"};
    switch (type.quality) {
        case Quality::major:
            switch (n) {
                case 0: {
                    // "maj" before an altered extension is a major seventh, as the
                    // catalogue's maj♯4 is: Cmaj♯11.
                    const bool extension_next = !type.parts.empty() &&
                                                type.parts.front().kind == Part::altered &&
                                                type.parts.front().tone.degree >= 9;
                    return Head{maj && extension_next ? u"maj7" : u"", {}};
                }
                case 2:
                    return Head{u"Madd9", {}};
                case 4:
                    // Songbooks mean a sus4 by D4, not the quartal chord.
                    if (!maj) return Head{u"sus4", {}};
                    break;
                case 5:
                    if (!maj) return Head{u"5", {}};
                    break;
                case 6:
                    return Head{u"6", {}};
                case 69:
                    return Head{u"69", {}};
                case 7:
                    return Head{maj ? u"maj7" : u"7", {}};
                case 9:
                    return Head{maj ? u"maj9" : u"9", {}};
                case 11:
                    return Head{maj ? u"maj11" : u"11", {}};
                case 13:
                    return Head{maj ? u"maj13" : u"13", {}};
                default:
                    break;
            }
            break;
        case Quality::minor:
            switch (n) {
                case 0:
                    if (!maj) return Head{u"m", {}};
                    break;
                case 2:
                    if (!maj) return Head{u"madd9", {}};
                    break;
                case 4:
                    // Am4 keeps the minor third it names: A minor with the fourth added.
                    if (!maj) return Head{u"madd4", {}};
                    break;
                case 6:
                    if (!maj) return Head{u"m6", {}};
                    break;
                case 69:
                    if (!maj) return Head{u"m69", {}};
                    break;
                case 7:
                    return Head{maj ? u"mMaj7" : u"m7", {}};
                case 9:
                    return Head{maj ? u"mM9" : u"m9", {}};
                case 11:
                    return Head{maj ? u"mMaj11" : u"m11", {}};
                case 13:
                    return Head{maj ? u"mMaj13" : u"m13", {}};
                default:
                    break;
            }
            break;
        case Quality::diminished:
            if (n == 0 && !maj) return Head{u"dim", {}};
            if (n == 7) return Head{maj ? u"oM7" : u"dim7", {}};
            break;
        case Quality::half_diminished:
            if (maj) break;
            if (n == 0 || n == 7) return Head{u"m7♭5", {}};
            if (n == 9) return Head{u"m9♭5", {}};
            if (n == 11 || n == 13) return Head{n == 11 ? u"m11" : u"m13", {flat5}};
            break;
        case Quality::augmented:
            if (n == 0 && !maj) return Head{u"aug", {}};
            if (n == 7) return Head{maj ? u"maj7♯5" : u"7♯5", {}};
            if (n == 9) return Head{maj ? u"maj9♯5" : u"9♯5", {}};
            if (n == 11 || n == 13) {
                return Head{maj ? (n == 11 ? u"maj11" : u"maj13") : (n == 11 ? u"11" : u"13"),
                            {sharp5}};
            }
            break;
        case Quality::altered:
            break;
    }
    return std::nullopt;
}

// The tones and keys of the catalogue's entries, and each symbol's first entry, made once
// per catalogue like its spellings.
struct Catalogue_notes {
    std::vector<std::vector<Tone>> tones;
    std::vector<Chord_key> keys;
    std::unordered_map<std::u16string, int> first_of_symbol;
};

const Catalogue_notes& catalogue_notes() {
    static Catalogue_notes made;
    static unsigned made_for = 0;
    const Spelling_index& index = spellings();
    if (made_for != index.generation) {
        made = {};
        for (int i = 0; i < chord_shape_mgr.get_num_shapes(); ++i) {
            const Chord_shape& entry = *chord_shape_mgr.get_chord_shape(i);
            made.tones.push_back(tones_of(entry));
            made.keys.push_back(key_of(made.tones.back()));
            for (const std::u16string& symbol : entry.get_symbols()) {
                made.first_of_symbol.try_emplace(symbol, i);
            }
        }
        made_for = index.generation;
    }
    return made;
}

// The first catalogue entry holding `symbol` as one of its own, or -1.
int entry_with_symbol(std::u16string_view symbol) {
    const Catalogue_notes& notes = catalogue_notes();
    const auto it = notes.first_of_symbol.find(std::u16string(symbol));
    return it == notes.first_of_symbol.end() ? -1 : it->second;
}

// The entries a composed chord is built on: the plain qualities, sevenths and extensions,
// whose names say no more than their notes (a base's name opens the composed name).
constexpr const char16_t* base_symbols[] = {
    u"",    u"m",     u"aug",   u"dim",    u"sus2",  u"sus4",   u"5",     u"6",
    u"m6",  u"7",     u"7sus4", u"maj7",   u"m7",    u"m7♭5",   u"mMaj7", u"dim7",
    u"oM7", u"7♯5",   u"7♭5",   u"maj7♯5", u"9",     u"maj9",   u"m9",    u"mM9",
    u"11",  u"maj11", u"m11",   u"mMaj11", u"13",    u"maj13",  u"m13",   u"mMaj13",
    u"69",  u"m69",   u"Madd9", u"madd9",  u"9sus4", u"13sus4", u"M7sus4"};

// What a reading made of a chord: the type as Search reads it, its name and formula.
struct Resolved {
    std::u16string type;  // composed: the text after the root, without the bass
    std::u16string name;
    std::u16string formula;
    Counted_handle<Chord_shape> composed;  // for a chord beyond the catalogue
    int entry = -1;                        // else the catalogue entry
    int fifth = 0;                         // and the alteration of its plain fifth
};

constexpr const char16_t* altered_symbol = u"alt";

// The altered dominant a guitarist plays for C7alt: root, 3rd and ♭7, with whichever of ♭5,
// ♯5, ♭9 and ♯9 the shape allows, at least one of the ninths sounding. The second fifth and
// ninth sit in the free slots of the 13th and 11th.
Counted_handle<Chord_shape> altered_dominant() {
    using Note = Tetra_chord_shape::Composed_note;
    const std::vector<Note> notes = {{1, 0, 0, false}, {3, 0, 1, false},  {5, -1, 2, true},
                                     {5, 1, 6, true},  {7, -1, 3, false}, {9, -1, 4, true},
                                     {9, 1, 5, true}};
    return Counted_handle<Chord_shape>(
        Tetra_chord_shape::compose(u"altered dominant", altered_symbol, notes, 1u << 4 | 1u << 5)
            .release());
}

// Slots for the tones of a composed chord: each degree in its own slot where it is free, a
// suspended 2 or 4 in the third's, and a second fifth or ninth in a free one.
std::optional<std::vector<Tetra_chord_shape::Composed_note>> place(const std::vector<Tone>& tones) {
    std::vector<Tetra_chord_shape::Composed_note> out;
    bool taken[Tetra_chord_shape::num_slots] = {};
    const bool has_third =
        std::any_of(tones.begin(), tones.end(), [](const Tone& t) { return t.degree == 3; });
    std::vector<Tone> ordered = tones;
    std::stable_sort(ordered.begin() + 1, ordered.end(), tone_before);
    for (const Tone& tone : ordered) {
        int degree = tone.degree;
        int alteration = tone.alteration;
        std::vector<int> slots;
        if (degree == 1) {
            slots = {0};
        } else if ((degree == 2 || degree == 4) && !has_third && !taken[1]) {
            // Written as the catalogue writes a sus: a lowered or raised third.
            alteration = degree == 2 ? -2 : 1;
            degree = 3;
            slots = {1};
        } else {
            slots = {family(degree) / 2};
            if (degree == 5) slots.push_back(6);
            if (family(degree) == 9) slots.push_back(5);
            for (int s = 1; s < Tetra_chord_shape::num_slots - 1; ++s) slots.push_back(s);
        }
        const auto free =
            std::find_if(slots.begin(), slots.end(), [&](int s) { return !taken[s]; });
        if (free == slots.end()) return std::nullopt;
        taken[*free] = true;
        out.push_back({degree, alteration, *free, tone.optional});
    }
    return out;
}

// Catalogue symbols the reader takes as lead sheets mean them, not as the catalogue does:
// D4 is a sus4 (not quartal), C^ and C^♯5 a major seventh (plain and with a ♯5), and 7alt
// and alt7 the playable altered dominant.
bool read_otherwise(std::u16string_view key) {
    return key == u"4" || key == u"^" || key == u"^#5" || key == u"7alt" || key == u"alt7";
}

// Whether `spelling`, the longest that begins the folded type `folded`, is all of it and
// names its entry as the reader takes it: the type then reads as that catalogue entry.
bool spells_entry(const Spelling* spelling, std::u16string_view folded) {
    return spelling != nullptr && spelling->key.size() == folded.size() &&
           !read_otherwise(spelling->key);
}

// Writes `tones` as Search reads them, with a name and formula from their notes: the
// catalogue entry with these very notes; else an entry whose plain fifth the text alters
// (C7♭9♭5); else a base entry with its changes in parentheses (Cm7(♭9)), a chord type
// composed here and read back by the composer. None when no base fits.
std::optional<Resolved> resolve(const std::vector<Tone>& tones) {
    const Catalogue_notes& notes = catalogue_notes();
    const Chord_key key = key_of(tones);
    const int count = static_cast<int>(notes.keys.size());
    for (int i = 0; i < count; ++i) {
        const Chord_shape& entry = *chord_shape_mgr.get_chord_shape(i);
        if (notes.keys[static_cast<std::size_t>(i)] == key) {
            return Resolved{{}, entry.get_name(), entry.get_formula(), {}, i, 0};
        }
    }
    // Then an entry with these notes that may leave out more of them (Csus2sus4 as sus24,
    // whose fifth is optional).
    const auto classes = [](const Chord_key& k, bool required_only) {
        std::vector<std::pair<int, int>> out;
        for (const Key_tone& tone : k) {
            if (!required_only || !tone.optional) out.emplace_back(tone.pitch_class, tone.family);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto written = classes(key, true);
    const auto sounding = classes(key, false);
    for (int i = 0; i < count; ++i) {
        const Chord_shape& entry = *chord_shape_mgr.get_chord_shape(i);
        const Chord_key& entry_key = notes.keys[static_cast<std::size_t>(i)];
        const auto required = classes(entry_key, true);
        if (classes(entry_key, false) == sounding &&
            std::includes(written.begin(), written.end(), required.begin(), required.end())) {
            return Resolved{{}, entry.get_name(), entry.get_formula(), {}, i, 0};
        }
    }
    const std::u16string formula = formula_of(tones);
    for (int i = 0; i < count; ++i) {
        const Chord_shape& entry = *chord_shape_mgr.get_chord_shape(i);
        std::vector<Tone> entry_tones = notes.tones[static_cast<std::size_t>(i)];
        const auto fifth = std::find(entry_tones.begin(), entry_tones.end(), Tone{5, 0, false});
        const auto optional_fifth =
            std::find(entry_tones.begin(), entry_tones.end(), Tone{5, 0, true});
        const auto at = fifth != entry_tones.end() ? fifth : optional_fifth;
        if (at == entry_tones.end() || entry_tones.size() < 3) continue;
        for (const int alteration : {-1, 1}) {
            *at = {5, alteration, false};
            if (key_of(entry_tones) != key) continue;
            return Resolved{
                {},      entry.get_name() + (alteration < 0 ? u" flat fifth" : u" sharp fifth"),
                formula, {},
                i,       alteration};
        }
    }

    // A base: every tone of it kept, or changed by a written part.
    std::optional<Resolved> best;
    std::size_t fewest = 0;
    for (const char16_t* base_symbol : base_symbols) {
        const int index = entry_with_symbol(base_symbol);
        if (index < 0) continue;
        const Chord_shape& base = *chord_shape_mgr.get_chord_shape(index);
        const std::vector<Tone>& base_tones = notes.tones[static_cast<std::size_t>(index)];
        std::vector<Part> parts;
        std::vector<Tone> left = tones;  // the tones the base does not yet give
        bool fits = true;
        std::vector<int> replaced;  // plain degrees of the base that an alteration took
        for (const Tone& tone : base_tones) {
            const auto same = std::find(left.begin(), left.end(), tone);
            if (same != left.end()) {
                left.erase(same);
                continue;
            }
            // A plain tone the base may lose: its optional extension or fifth, altered; its
            // third, suspended or left out; its fifth left out.
            if (tone.alteration != 0) {
                fits = false;
                break;
            }
            if (tone.degree == 3) {
                const auto sus = std::find_if(left.begin(), left.end(), [](const Tone& t) {
                    return (t.degree == 2 || t.degree == 4) && t.alteration == 0 && !t.optional;
                });
                if (sus != left.end()) {
                    parts.push_back({Part::sus, {sus->degree, 0, false}, {}});
                    left.erase(sus);
                } else {
                    parts.push_back({Part::omitted, {3, 0, false}, {}});
                }
                continue;
            }
            const auto altered = std::find_if(left.begin(), left.end(), [&](const Tone& t) {
                return t.degree == tone.degree && t.alteration != 0 && !t.optional;
            });
            if (altered != left.end() && (tone.optional || tone.degree == 5)) {
                parts.push_back({Part::altered, *altered, {}});
                replaced.push_back(tone.degree);
                left.erase(altered);
                continue;
            }
            if (tone.degree == 5) {
                parts.push_back({Part::omitted, {5, 0, false}, {}});
                continue;
            }
            fits = false;
            break;
        }
        if (!fits) continue;
        std::stable_sort(left.begin(), left.end(), tone_before);
        for (const Tone& tone : left) {
            if (tone.optional) {
                fits = false;
                break;
            }
            // An altered tone whose plain degree the base still has would replace it.
            const bool plain_kept =
                std::find(replaced.begin(), replaced.end(), tone.degree) == replaced.end() &&
                std::any_of(base_tones.begin(), base_tones.end(), [&](const Tone& t) {
                    return t.degree == tone.degree && t.alteration == 0;
                });
            if (tone.alteration != 0 && !plain_kept) {
                parts.push_back({Part::altered, tone, {}});
            } else if (tone.alteration == 0) {
                parts.push_back({Part::added, tone, {}});
            } else {
                fits = false;
                break;
            }
        }
        if (!fits || parts.empty()) continue;
        // Omissions last, as they are written ("Cadd9(no3)").
        std::stable_partition(parts.begin(), parts.end(),
                              [](const Part& p) { return p.kind != Part::omitted; });
        // The parts must give back these very notes when read.
        std::vector<Tone> rebuilt = base_tones;
        for (const Part& part : parts) {
            if (apply_part(rebuilt, part, u"")) {
                fits = false;
                break;
            }
        }
        if (!fits || key_of(rebuilt) != key) continue;
        if (best && parts.size() >= fewest) continue;
        std::u16string type = std::u16string(base.get_mus_notation()) + u"(";
        std::u16string name = base.get_name();
        for (std::size_t p = 0; p < parts.size(); ++p) {
            type += (p == 0 ? u"" : u",") + part_text(parts[p]);
            name += u" " + part_words(parts[p]);
        }
        type += u")";
        best = Resolved{type, name, formula, {}};
        fewest = parts.size();
    }
    if (!best) return std::nullopt;
    // A composed text that is a catalogue spelling once its parentheses go ("13(no5)" is
    // 13no5) is read as that entry, so it is written as the entry: Search must not read the
    // same text as another chord.
    Failure unused{};
    if (const std::optional<std::u16string> flat_type = normalize_type(best->type, unused)) {
        const std::u16string folded = fold(*flat_type);
        const Spelling* spelling = longest_spelling(folded);
        if (spells_entry(spelling, folded)) {
            const Chord_shape& entry = *chord_shape_mgr.get_chord_shape(spelling->shape);
            return Resolved{{}, entry.get_name(), entry.get_formula(), {}, spelling->shape, 0};
        }
    }
    const std::optional<std::vector<Tetra_chord_shape::Composed_note>> placed = place(tones);
    if (!placed) return std::nullopt;
    best->composed = Counted_handle<Chord_shape>(
        Tetra_chord_shape::compose(best->name, best->type, *placed, 0).release());
    if (!best->composed) return std::nullopt;
    return best;
}

// The tones of a written type, its quality and number read through the catalogue.
std::optional<std::vector<Tone>> tones_of_written(const Written_type& type,
                                                  std::u16string_view chord, Failure& failure) {
    const std::optional<Head> head = head_of(type);
    if (!head) {
        failure = {ChordTextPart::ChordType,
                   u"Invalid chord type " + quoted(chord) +
                       u": no chord has that quality with that number (such as m7, maj9, "
                       u"dim7, ø7, +7)"};
        return std::nullopt;
    }
    const int index = entry_with_symbol(head->symbol);
    if (index < 0) {
        failure = {ChordTextPart::ChordType, u"Invalid chord type " + quoted(chord) +
                                                 u": the catalogue lacks " + quoted(head->symbol)};
        return std::nullopt;
    }
    std::vector<Tone> tones = tones_of(*chord_shape_mgr.get_chord_shape(index));
    for (const std::vector<Part>* parts : {&head->implied, &type.parts}) {
        for (const Part& part : *parts) {
            if (std::optional<Failure> f = apply_part(tones, part, chord)) {
                failure = *f;
                return std::nullopt;
            }
        }
    }
    // Judged once every change is made, as a later omission may take one of the two away.
    if (const std::optional<std::pair<Tone, Tone>> same = colliding(tones)) {
        const std::u16string why = u"the " + tone_label(same->first) + u" and the " +
                                   tone_label(same->second) + u" are one pitch";
        // The alteration written last that made one of them, if one did.
        const auto made = [&](const Part& p, const Tone& t) {
            return p.kind == Part::altered && p.tone.degree == t.degree &&
                   p.tone.alteration == t.alteration;
        };
        const auto culprit = std::find_if(
            type.parts.rbegin(), type.parts.rend(),
            [&](const Part& p) { return made(p, same->first) || made(p, same->second); });
        failure = culprit != type.parts.rend()
                      ? Failure{ChordTextPart::Alteration, u"Invalid alteration " +
                                                               quoted(culprit->typed) + u" in " +
                                                               shown(chord) + u": " + why}
                      : Failure{ChordTextPart::ChordType,
                                u"Invalid chord type " + quoted(chord) + u": " + why};
        return std::nullopt;
    }
    if (tones.size() > static_cast<std::size_t>(Tetra_chord_shape::num_slots - 1)) {
        failure = {ChordTextPart::ChordType,
                   u"Invalid chord type " + quoted(chord) + u": more than seven notes"};
        return std::nullopt;
    }
    return tones;
}

// Guards the composer against the lookups it makes itself.
thread_local bool composing = false;

// Search's reading of a composed type: exactly the text the reader writes for it.
Counted_handle<Chord_shape> compose_strict(std::u16string_view descr) {
    if (composing) return Counted_handle<Chord_shape>(nullptr);
    composing = true;
    struct Done {
        ~Done() { composing = false; }
    } done;
    std::optional<int> bass;
    const std::size_t slash = descr.rfind(u'/');
    std::u16string_view type = descr;
    if (slash != std::u16string_view::npos) {
        int pitch;
        int len;
        const std::u16string_view after = descr.substr(slash + 1);
        if (!get_pitch(pitch, after, false, len, true) ||
            static_cast<std::size_t>(len) != after.size()) {
            return Counted_handle<Chord_shape>(nullptr);
        }
        bass = pitch;
        type = descr.substr(0, slash);
    }
    Counted_handle<Chord_shape> shape;
    if (type == altered_symbol) {
        shape = altered_dominant();
    } else {
        const std::size_t open = type.find(u'(');
        if (open == std::u16string_view::npos || type.back() != u')') return shape;
        const int index = entry_with_symbol(type.substr(0, open));
        if (index < 0) return shape;
        Failure failure{};
        const std::optional<Written_type> parts =
            read_written(u"M" + std::u16string(type.substr(open)), u"", failure);
        if (!parts) return shape;
        std::vector<Tone> tones = tones_of(*chord_shape_mgr.get_chord_shape(index));
        for (const Part& part : parts->parts) {
            if (apply_part(tones, part, u"")) return shape;
        }
        if (collision(tones)) return shape;
        std::optional<Resolved> resolved = resolve(tones);
        if (!resolved || !resolved->composed || resolved->type != type) return shape;
        shape = resolved->composed;
    }
    if (!bass || !shape) return shape;
    std::unique_ptr<Chord_shape> over(shape->get_dyn_copy());
    over->set_altered_bass(*bass);
    return Counted_handle<Chord_shape>(over.release());
}

[[maybe_unused]] const bool composer_installed =
    (Chord_shape_mgr::set_composer(&compose_strict), true);

// The spelling of catalogue entry `index` by its printed symbol.
const Spelling* printed_spelling(int index) {
    const Spelling_index& index_of = spellings();
    const std::u16string key = fold(chord_shape_mgr.get_chord_shape(index)->get_mus_notation());
    for (const Spelling& spelling : index_of.spellings) {
        if (spelling.shape == index && spelling.key == key) return &spelling;
    }
    return nullptr;
}

ChordTextReading reading_of(const std::u16string& text, const Resolved& resolved) {
    return ChordTextReading(text, resolved.name, resolved.formula);
}

// The strict text of a resolved chord on the root and bass of `reading`.
std::optional<ChordTextReading> written(Reading reading, const Resolved& resolved) {
    const std::u16string bass = reading.bass ? u"/" + reading.bass_name : u"";
    if (resolved.composed) {
        const std::u16string text = reading.root + resolved.type + bass;
        if (!chord_shape_mgr.get_chord_shape(resolved.type + bass, true)) return std::nullopt;
        return reading_of(text, resolved);
    }
    reading.spelling = printed_spelling(resolved.entry);
    if (reading.spelling == nullptr) return std::nullopt;
    reading.symbol_typed = false;
    reading.alterations.clear();
    if (resolved.fifth != 0) {
        reading.alterations.push_back({5, resolved.fifth, resolved.fifth < 0 ? u"♭5" : u"♯5"});
    }
    const std::optional<std::u16string> text = strict_text(reading);
    if (!text) return std::nullopt;
    return reading_of(*text, resolved);
}

}  // namespace

static ChordTextReading read_once(const std::u16string& typed) {
    std::u16string text;
    text.reserve(typed.size());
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
    const std::u16string chord = reading.root + std::u16string(rest);

    // A catalogue spelling as it stands keeps its entry and, where Search reads it, the
    // symbol typed.
    Failure failure{};
    const std::optional<std::u16string> type = normalize_type(rest, failure);
    if (!type) return refused(failure);
    const std::u16string folded = fold(*type);
    const Spelling* spelling = longest_spelling(folded);
    if (spells_entry(spelling, folded)) {
        reading.spelling = spelling;
        std::u16string unbracketed;
        for (char16_t ch : rest) {
            if (ch != u'(' && ch != u')' && ch != u',') unbracketed += ch;
        }
        reading.symbol_typed = folds_to(spelling->symbol, spelling->key) &&
                               starts_with(fold(unbracketed), spelling->key);
        if (std::optional<std::u16string> strict = strict_text(reading)) {
            const Chord_shape& entry = *entry_of(reading);
            return ChordTextReading(*strict, entry.get_name(), entry.get_formula());
        }
    }

    // The words of a lead sheet.
    Failure grammar_failure{};
    if (const std::optional<Written_type> written_type =
            read_written(rest, chord, grammar_failure)) {
        if (written_type->quality == Quality::altered) {
            if (!written_type->parts.empty()) {
                return refused({ChordTextPart::ChordType,
                                u"Invalid chord type " + quoted(rest) +
                                    u": alt already stands for the altered 5th and 9th"});
            }
            const Counted_handle<Chord_shape> altered = altered_dominant();
            const std::u16string bass = reading.bass ? u"/" + reading.bass_name : u"";
            return ChordTextReading(reading.root + altered_symbol + bass, altered->get_name(),
                                    altered->get_formula());
        }
        if (const std::optional<std::vector<Tone>> tones =
                tones_of_written(*written_type, chord, grammar_failure)) {
            if (const std::optional<Resolved> resolved = resolve(*tones)) {
                if (std::optional<ChordTextReading> out = written(reading, *resolved)) {
                    return *out;
                }
            }
            grammar_failure = {ChordTextPart::ChordType,
                               u"Invalid chord type " + quoted(rest) +
                                   u": no chord type of the catalogue can be the base of it"};
        }
    }

    // A catalogue symbol the words above do not know, with changes after it ("phryg♭13").
    // A number right after it would be a number of its own (Cdim9), which no entry has.
    const std::u16string after =
        spelling != nullptr
            ? std::u16string(std::u16string_view(*type).substr(spelling->key.size()))
            : std::u16string();
    if (spelling != nullptr && !after.empty() && !is_digit(after[0])) {
        Failure ignored{};
        if (const std::optional<Written_type> changes =
                read_written(u"M(" + after + u")", chord, ignored)) {
            std::vector<Tone> tones =
                catalogue_notes().tones[static_cast<std::size_t>(spelling->shape)];
            bool applied = true;
            for (const Part& part : changes->parts) {
                applied = applied && !apply_part(tones, part, chord);
            }
            if (applied && !collision(tones) &&
                tones.size() < static_cast<std::size_t>(Tetra_chord_shape::num_slots)) {
                if (const std::optional<Resolved> resolved = resolve(tones)) {
                    if (std::optional<ChordTextReading> out = written(reading, *resolved)) {
                        return *out;
                    }
                }
            }
        }
    }
    return refused(grammar_failure);
}

// Read twice: what the first reading matched may differ from what its own text matches
// ("C7(b9,#05)" matches 7♭9 and then ♯5, its text C7♭9♯5 the longer symbol 7b9♯5), and a
// text must read as itself.
ChordTextReading read_chord_text(const std::u16string& typed) {
    ChordTextReading first = read_once(typed);
    // A text that reads as itself would only be read the same way again.
    if (!first.IsRead() || first.Text() == typed) return first;
    ChordTextReading second = read_once(first.Text());
    return second.IsRead() ? second : first;
}

}  // namespace Velmora
