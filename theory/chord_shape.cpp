/*
 * Turns a chord formula into numbered degree slots, then uses them to match descriptions, test
 * sets of notes and score voicings. A formula is parsed or composed into notes held by slot, while
 * a list of pointers into those notes keeps the order written. The printed formula and the
 * required-slot bits are derived from these, so the slots must be initialised first and the
 * derived data built last. Scoring sums terms for gap shape, intervals, distinct pitch classes and
 * doubled degrees. Malformed formulas raise bare string messages, which composing turns into a
 * null result.
 */
#include "theory/chord_shape.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "theory/pitch.h"
#include "theory/xml_parser.h"

namespace Velmora {

// These strings must outlive the chord types, because a Chord_shape_note stores the address of its
// label and not a copy.
const std::u16string third_flat = u"\u266D3";
const std::u16string fifth_flat = u"\u266D5";
const std::u16string fifth_sharp = u"\u266F5";
const std::u16string seventh_flat = u"\u266D7";
const std::u16string seventh_double_flat = u"\u266D\u266D7";
const std::u16string seventh_sharp = u"\u266F7";
const std::u16string nineth_flat = u"\u266D9";
const std::u16string nineth_sharp = u"\u266F9";
const std::u16string eleventh_flat = u"\u266D11";
const std::u16string eleventh_sharp = u"\u266F11";
const std::u16string thirteenth_flat = u"\u266D13";
const std::u16string thirteenth_sharp = u"\u266F13";

namespace {

// Returned by reference wherever there is no label or symbol, so callers get a valid string
// without a null check.
const std::u16string empty_text;
const std::u16string label_1 = u"1";
const std::u16string label_2 = u"2";
const std::u16string label_3 = u"3";
const std::u16string label_4 = u"4";
const std::u16string label_5 = u"5";
const std::u16string label_6 = u"6";
const std::u16string label_7 = u"7";
const std::u16string label_9 = u"9";
const std::u16string label_11 = u"11";
const std::u16string label_13 = u"13";

// Slot of a stored degree, or -1 for a value that names no slot.
int slot_of(int stored_degree) {
    // The lower bound is tested explicitly because integer division would turn -1 into slot 0.
    // Stored degrees 1, 3, 5 up to 15 map to slots 0 to 7, for example 9 / 2 = 4.
    return stored_degree >= 0 && stored_degree < 2 * Tetra_chord_shape::num_slots
               ? stored_degree / 2
               : -1;
}

// Contents of a slot for a written degree and alteration.
struct Note_spec {
    unsigned dist;
    int stored_degree;
    const std::u16string* label;
};

// Maps a written degree to its semitones above the root, its stored degree and its label. A
// written 2, 4 or 6 is stored as 9, 11 or 13 with the distance an octave up, but keeps its own
// label. Throws a string message for a degree or alteration the table doesn't list.
Note_spec note_spec(int degree, int alteration) {
    // A null label argument marks an alteration that the degree doesn't accept, so it ends in the
    // same throw as an alteration outside -2 to 1.
    auto by_alteration = [&](unsigned base, int stored, const std::u16string& plain,
                             const std::u16string* sharp, const std::u16string* flat,
                             const std::u16string* double_flat) -> Note_spec {
        const std::u16string* label = nullptr;
        switch (alteration) {
            case 0:
                label = &plain;
                break;
            case 1:
                label = sharp;
                break;
            case -1:
                label = flat;
                break;
            case -2:
                label = double_flat;
                break;
            default:
                break;
        }
        if (label == nullptr) throw "unhandled alteration";
        // The sum is made in signed arithmetic because the alteration may be negative: a
        // double-flat seventh gives 11 - 2 = 9.
        return {static_cast<unsigned>(static_cast<int>(base) + alteration), stored, label};
    };
    auto plain_only = [&](unsigned dist, int stored, const std::u16string& label) -> Note_spec {
        if (alteration != 0) throw "unhandled alteration";
        return {dist, stored, &label};
    };
    switch (degree) {
        case 1:
            return {0, 1, &label_1};
        case 2:
            return plain_only(14, 9, label_2);
        case 3:
            // A raised third is printed as 4 and a doubly lowered one as 2, the way suspended
            // chords are written. Both still count as degree 3, with distances 5 and 2.
            return by_alteration(4, 3, label_3, &label_4, &third_flat, &label_2);
        case 4:
            return plain_only(17, 11, label_4);
        case 5:
            return by_alteration(7, 5, label_5, &fifth_sharp, &fifth_flat, nullptr);
        case 6:
            return plain_only(21, 13, label_6);
        case 7:
            return by_alteration(11, 7, label_7, &seventh_sharp, &seventh_flat,
                                 &seventh_double_flat);
        case 9:
            return by_alteration(14, 9, label_9, &nineth_sharp, &nineth_flat, nullptr);
        case 11:
            return by_alteration(17, 11, label_11, &eleventh_sharp, &eleventh_flat, nullptr);
        case 13:
            return by_alteration(21, 13, label_13, &thirteenth_sharp, &thirteenth_flat, nullptr);
        default:
            throw "invalid degree";
    }
}

}  // namespace

const std::u16string& Chord_shape_note::get_mus_notation() const {
    return mus_notation != nullptr ? *mus_notation : empty_text;
}

// ---- Chord_shape ----

float Chord_shape::calc_mus_score_doubles(const Chord_note* const*, int) const {
    return 0.0f;
}

bool Chord_shape::is_degree_optional(int) const {
    return false;
}

const std::u16string& Chord_shape::get_mus_notation() const {
    return symbols.empty() ? empty_text : symbols.front();
}

void Chord_shape::set_altered_bass(int pitch) {
    has_altered_bass = true;
    altered_bass = pitch_class(pitch);
}

bool Chord_shape::descr_starts_with_sym(std::u16string_view descr, std::u16string_view sym,
                                        std::size_t& modifier) {
    // substr clamps to the end of the description, so a symbol longer than the text compares
    // unequal instead of reading past it. An empty symbol matches any text and gives position 0.
    if (descr.substr(0, sym.size()) != sym) return false;
    modifier = sym.size();
    return true;
}

bool Chord_shape::fits_descr(std::u16string_view descr, std::size_t& modifier) const {
    bool found = false;
    for (const std::u16string& sym : symbols) {
        std::size_t end;
        // The strict comparison keeps the earlier of two equally long matches, and the found flag
        // keeps the caller's initial modifier out of the comparison. With symbols "m" and "m7",
        // the text "m7b5" gives 2. Without a match, modifier is left untouched.
        if (descr_starts_with_sym(descr, sym, end) && (!found || end > modifier)) {
            modifier = end;
            found = true;
        }
    }
    return found;
}

int Chord_shape::get_num_shape_notes() const {
    const Chord_shape_note* const* entries;
    int count;
    get_shape(entries, count);
    return count;
}

const Chord_shape_note& Chord_shape::get_shape_note(int idx) const {
    const Chord_shape_note* const* entries;
    int count;
    get_shape(entries, count);
    return *entries[idx];
}

// Searches by stored degree, so an entry that a formula writes as 2 is found under 9.
int Chord_shape::get_degree_idx(int degree) const {
    const Chord_shape_note* const* entries;
    int count;
    get_shape(entries, count);
    for (int i = 0; i < count; ++i) {
        if (entries[i]->get_degree() == degree) return i;
    }
    return -1;
}

// Reads the entries and their optional flags through virtual calls, so both must be complete
// before this runs. The formula "1,b3,(5),b7" prints as 1, ♭3, (5), ♭7. The first entry is printed
// without parentheses whatever its flag.
void Chord_shape::init_formula() {
    const Chord_shape_note* const* entries;
    int count;
    get_shape(entries, count);
    // Room for the longest labels ("♭♭7") and their separators: grown label by label it
    // would reallocate two or three times.
    formula.reserve(formula.size() + 8 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::u16string& label = entries[i]->get_mus_notation();
        if (i == 0) {
            formula += label;
        } else if (is_degree_optional(entries[i]->get_degree())) {
            formula.append(u", (").append(label).append(u")");
        } else {
            formula.append(u", ").append(label);
        }
    }
}

namespace {

// The score terms over any reader of the i-th pitch, so that a whole score reads the
// pitches out of the notes once and each term alone reads the notes directly.
template <class Pitch_at>
float mus_score_dist(Pitch_at pitch, int num_notes) {
    constexpr int max_gaps = 7;
    // Notes above the eighth are left out of this term.
    if (num_notes > max_gaps + 1) num_notes = max_gaps + 1;
    const int m = num_notes - 1;
    // A comparison needs two gaps, so fewer than three notes score zero.
    if (m < 2) return 0.0f;
    const int half = (m + 1) / 2;
    float w = 64.0f;
    float score = 0.0f;
    int gap_before = pitch(1) - pitch(0);
    for (int i = 1; i < m; ++i) {
        const int gap_after = pitch(i + 1) - pitch(i);
        score += static_cast<float>(gap_before - gap_after) * w;
        gap_before = gap_after;
        if (i < half) {
            w /= 2.0f;
        } else {
            w *= 2.0f;
        }
    }
    return score;
}

// What one interval between neighbouring notes costs: a tritone, a whole tone or a minor
// seventh.
void charge_interval(float& score, int gap) {
    switch (gap) {
        case 6:
            score -= 300.0f;
            break;
        case 10:
        case 2:
            score -= 100.0f;
            break;
        default:
            break;
    }
}

// Adds 100 for each semitone between the lowest and highest note, less the charges for
// neighbouring intervals. Pitches 0, 4, 10 give 1000 for the span and -300 for the gap of 6, hence
// 700.
template <class Pitch_at>
float mus_score_intervals(Pitch_at pitch, int num_notes) {
    if (num_notes <= 0) return 0.0f;
    float score = 0.0f;
    for (int i = 1; i < num_notes; ++i) charge_interval(score, pitch(i) - pitch(i - 1));
    score += 100.0f * static_cast<float>(pitch(num_notes - 1) - pitch(0));
    return score;
}

// The bit of each MIDI pitch's class, so that the count of classes needs no division.
constexpr auto pitch_class_bits = [] {
    std::array<std::uint16_t, 128> bits{};
    for (int p = 0; p < 128; ++p) bits[static_cast<std::size_t>(p)] = 1u << (p % 12);
    return bits;
}();

unsigned pitch_class_bit(int p) {
    // The range test guards the table index; other pitches take the slower route through
    // pitch_class.
    return p >= 0 && p < 128 ? pitch_class_bits[static_cast<std::size_t>(p)] : 1u << pitch_class(p);
}

// The term of `seen`, one bit per pitch class sounding. Counted in the register: the portable
// build has no popcount instruction, and the library call costs more than these few steps on
// twelve bits.
float num_diff_notes_term(unsigned seen) {
    seen = seen - (seen >> 1 & 0x555u);
    seen = (seen & 0x333u) + (seen >> 2 & 0x333u);
    seen = (seen + (seen >> 4)) & 0xf0fu;
    const unsigned count = (seen + (seen >> 8)) & 0x1fu;
    return 100.0f * static_cast<float>(count);
}

template <class Pitch_at>
float mus_score_num_diff_notes(Pitch_at pitch, int num_notes) {
    unsigned seen = 0;
    for (int i = 0; i < num_notes; ++i) seen |= pitch_class_bit(pitch(i));
    return num_diff_notes_term(seen);
}

// The returned reader holds the array's address, so the array must stay alive while the reader is
// used.
auto pitch_of(const Chord_note* const* notes) {
    return [notes](int i) { return notes[i]->get_pitch(); };
}

// The three terms above over at most eight pitches in one pass: each term is summed in the
// order its own function sums it, and the three are added in the same order, so that the
// total is the same to the bit.
float pitch_terms_in_one_pass(const int* pitch, int num_notes) {
    // An empty voicing must return before the first and last pitches are read.
    if (num_notes <= 0) return 0.0f;
    const int half = num_notes / 2;  // that of mus_score_dist's num_notes - 1 gaps
    float w = 64.0f;
    float dist = 0.0f;
    float intervals = 0.0f;
    unsigned seen = pitch_class_bit(pitch[0]);
    int gap_before = 0;
    for (int i = 1; i < num_notes; ++i) {
        const int gap = pitch[i] - pitch[i - 1];
        charge_interval(intervals, gap);
        // Gap i - 1 against gap i is mus_score_dist's comparison i - 1.
        if (i >= 2) {
            // Kept in a separate sum, since adding the terms in another order could round
            // differently.
            dist += static_cast<float>(gap_before - gap) * w;
            if (i - 1 < half) {
                w /= 2.0f;
            } else {
                w *= 2.0f;
            }
        }
        gap_before = gap;
        seen |= pitch_class_bit(pitch[i]);
    }
    intervals += 100.0f * static_cast<float>(pitch[num_notes - 1] - pitch[0]);
    float score = dist;
    score += intervals;
    score += num_diff_notes_term(seen);
    return score;
}

}  // namespace

float Chord_shape::calc_mus_score(const Chord_note* const* notes, int num_notes) const {
    // A fingering has at most seven notes, read once; a longer list is read where it lies.
    constexpr int max_read = 8;
    float score;
    // Both branches must give the same score for the same notes. The limit of eight equals the
    // number of notes mus_score_dist takes into account; raising it would let further gaps into
    // the one-pass sum.
    if (num_notes <= max_read) {
        int pitches[max_read];
        for (int i = 0; i < num_notes; ++i) pitches[i] = notes[i]->get_pitch();
        score = pitch_terms_in_one_pass(pitches, num_notes);
    } else {
        score = mus_score_dist(pitch_of(notes), num_notes);
        score += mus_score_intervals(pitch_of(notes), num_notes);
        score += mus_score_num_diff_notes(pitch_of(notes), num_notes);
    }
    // A virtual call, so each concrete chord type can set its own price for doubled degrees.
    score += calc_mus_score_doubles(notes, num_notes);
    return score;
}

float Chord_shape::calc_mus_score_dist(const Chord_note* const* notes, int num_notes) const {
    return mus_score_dist(pitch_of(notes), num_notes);
}

float Chord_shape::calc_mus_score_intervals(const Chord_note* const* notes, int num_notes) const {
    return mus_score_intervals(pitch_of(notes), num_notes);
}

float Chord_shape::calc_mus_score_num_diff_notes(const Chord_note* const* notes,
                                                 int num_notes) const {
    return mus_score_num_diff_notes(pitch_of(notes), num_notes);
}

// ---- Tetra_chord_shape ----

Tetra_chord_shape::Tetra_chord_shape() {
    // The used, optional and shape arrays have no default initialisers, so init gives them their
    // first values.
    init();
}

Tetra_chord_shape::Tetra_chord_shape(std::u16string name_val,
                                     std::vector<std::u16string> symbols_val,
                                     std::string_view formula_val) {
    // Must come before parse_formula, which reads the used flags to detect a repeated degree.
    init();
    name = std::move(name_val);
    symbols = std::move(symbols_val);
    parse_formula(formula_val);
}

// Child elements may come in any order, symbols may repeat, and elements with other tags are
// ignored.
Tetra_chord_shape::Tetra_chord_shape(XML_text& in) {
    init();
    bool has_formula = false;
    std::string_view tag;
    std::string_view content;
    while (XML_parser::get_basic_element(in, tag, content)) {
        if (tag == "name") {
            assign(name, content, true);
        } else if (tag == "symbol") {
            symbols.emplace_back();
            assign(symbols.back(), content, true);
        } else if (tag == "formula") {
            if (has_formula) throw "chord type with two formulas";
            parse_formula(content);
            has_formula = true;
        }
    }
    // The loop stops at the first thing that isn't a basic element, and tag then holds what
    // stopped it, which has to be the closing chord_type.
    if (tag != "chord_type") throw "expected </chord_type>";
    if (symbols.empty()) throw "chord type without a symbol";
    if (!has_formula) throw "chord type without a formula";
}

// The entry list points into the object's own notes, so a memberwise copy would point into the
// source and dangle once that is destroyed. The printed formula comes over with the base class and
// isn't rebuilt.
Tetra_chord_shape::Tetra_chord_shape(const Tetra_chord_shape& other)
    : Chord_shape(other),
      num_notes(other.num_notes),
      required_bits(other.required_bits),
      one_of_bits(other.one_of_bits) {
    for (int i = 0; i < num_slots; ++i) {
        notes[i] = other.notes[i];
        used[i] = other.used[i];
        optional[i] = other.optional[i];
    }
    repoint_shape(other);
}

std::unique_ptr<Tetra_chord_shape> Tetra_chord_shape::compose(
    std::u16string name_val, std::u16string symbol, const std::vector<Composed_note>& notes_val,
    unsigned one_of_slots) {
    auto shape = std::make_unique<Tetra_chord_shape>();
    shape->name = std::move(name_val);
    shape->symbols.push_back(std::move(symbol));
    for (const Composed_note& note : notes_val) {
        // The root in slot 0 and nothing else there; the last slot stays empty as ever.
        const int lowest = shape->num_notes == 0 ? 0 : 1;
        const int highest = shape->num_notes == 0 ? 0 : num_slots - 2;
        // The range is checked first, so the used array is never indexed with a bad slot.
        if (note.slot < lowest || note.slot > highest || shape->used[note.slot] != 0) {
            return nullptr;
        }
        Note_spec entry{};
        try {
            // note_spec reports a refused degree by throwing a string literal, which becomes null
            // for the caller here.
            entry = note_spec(note.degree, note.alteration);
        } catch (const char*) {
            return nullptr;
        }
        shape->used[note.slot] = 1;
        shape->shape[shape->num_notes++] = &shape->notes[note.slot];
        // The stored degree follows the slot, not the written degree, so slot_of leads back to the
        // right place. A ♯9 held in slot 5 is stored as degree 11 with distance 15 and the label
        // ♯9.
        shape->notes[note.slot].set(entry.dist, 2 * note.slot + 1, *entry.label);
        shape->optional[note.slot] = note.optional;
    }
    // An empty list passes through the loop and is refused here.
    if (shape->num_notes == 0 || shape->notes[0].get_degree() != 1) return nullptr;
    shape->update_required_bits();
    shape->one_of_bits = one_of_slots;
    // Runs after all optional flags are set, since they decide the parentheses.
    shape->init_formula();
    return shape;
}

void Tetra_chord_shape::repoint_shape(const Tetra_chord_shape& other) {
    for (int i = 0; i < num_slots; ++i) {
        // Subtracting the source's array start gives the slot number, which is then applied to
        // this object's array.
        shape[i] = i < other.num_notes ? &notes[other.shape[i] - other.notes] : nullptr;
    }
}

void Tetra_chord_shape::init() {
    for (int i = 0; i < num_slots; ++i) {
        used[i] = 0;
        // Unused slots count as optional, so is_degree_optional is true for a degree the chord
        // type doesn't have.
        optional[i] = true;
        shape[i] = nullptr;
    }
    num_notes = 0;
    required_bits = 0;
}

Chord_shape* Tetra_chord_shape::get_dyn_copy() const {
    return new Tetra_chord_shape(*this);
}

void Tetra_chord_shape::get_shape(const Chord_shape_note* const*& pnotes, int& pcount) const {
    // The caller receives the object's own array, valid only while this object lives.
    pnotes = shape;
    pcount = num_notes;
}

bool Tetra_chord_shape::is_degree_optional(int degree) const {
    const int slot = slot_of(degree);
    return slot < 0 || optional[slot];
}

// Reads blanks, an opening parenthesis, sharps, flats, digits and a closing parenthesis, each of
// them optional. "(b7)" gives degree 7, alteration -1 and optional true. Text without digits gives
// degree 0, which note_spec later rejects.
void Tetra_chord_shape::parse_note_degree(std::string_view formula_str, std::size_t& idx,
                                          int& degree, int& alteration, bool& optional_val) {
    const std::size_t n = formula_str.size();
    // isspace is undefined for negative values, which a plain char may hold, hence the cast.
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(formula_str[i]); };
    while (idx < n && std::isspace(at(idx))) ++idx;
    optional_val = false;
    if (idx < n && at(idx) == '(') {
        optional_val = true;
        ++idx;
    }
    alteration = 0;
    while (idx < n && at(idx) == '#') {
        ++alteration;
        ++idx;
    }
    // An exclamation mark counts as a flat just like the letter b, and each one lowers by another
    // semitone.
    while (idx < n && (at(idx) == '!' || at(idx) == 'b')) {
        --alteration;
        ++idx;
    }
    degree = 0;
    while (idx < n && is_digit(at(idx))) {
        // Anything this long is no degree; stop growing so that it cannot overflow.
        if (degree < 1000) degree = degree * 10 + get_digit(at(idx));
        ++idx;
    }
    if (idx < n && at(idx) == ')') ++idx;
}

// The first entry is read outside the loop, so an empty formula is refused as an invalid degree
// instead of giving a chord type without notes.
void Tetra_chord_shape::parse_formula(std::string_view val) {
    std::size_t idx = 0;
    int degree;
    int alteration;
    bool optional_val;
    parse_note_degree(val, idx, degree, alteration, optional_val);
    add_note(degree, alteration, optional_val);
    while (idx < val.size()) {
        // Steps over one character whatever it is. A trailing comma therefore leads to one more,
        // empty entry, which is rejected as an invalid degree.
        ++idx;  // the separator
        parse_note_degree(val, idx, degree, alteration, optional_val);
        add_note(degree, alteration, optional_val);
    }
    init_formula();
}

void Tetra_chord_shape::add_note(int degree, int alteration, bool optional_val) {
    const Note_spec entry = note_spec(degree, alteration);  // validates before anything is stored
    // The degrees note_spec accepts fall in slots 0 to 6, so the index is in range and the entry
    // list can't overflow.
    const int slot = get_degree_index(degree);
    // A written 2 and 9 share slot 4, so a formula naming both is refused, as are 4 with 11 and 6
    // with 13.
    if (used[slot] != 0) throw "degree named twice";
    used[slot] = 1;
    // Notes are stored by slot, while this list keeps the order in which the formula names them.
    shape[num_notes++] = &notes[slot];
    notes[slot].set(entry.dist, entry.stored_degree, *entry.label);
    optional[slot] = optional_val;
    update_required_bits();
}

bool Tetra_chord_shape::change_note(int degree, int alteration, bool optional_val) {
    // Rejecting values up to 1 also keeps negative degrees from producing a negative slot.
    if (degree <= 1 || degree % 2 == 0) return false;
    const int slot = get_degree_index(degree);
    if (slot >= num_slots || used[slot] == 0) return false;
    optional[slot] = optional_val;
    // The alteration is added to the current distance, not to the unaltered degree: a flat seventh
    // at 10 altered by -1 moves to 9. The printed formula isn't rebuilt.
    notes[slot].change(alteration);
    update_required_bits();
    return true;
}

// The first note on a degree is free and each further one costs the slot's price. Three roots and
// two thirds give -(2 * 500) - (1 * 2000) = -3000.
float Tetra_chord_shape::calc_mus_score_doubles(const Chord_note* const* notes_val,
                                                int num_notes_val) const {
    // Slots of 1, 3, 5, 7; the extensions double for free.
    constexpr int num_costly = 4;
    int counts[num_costly] = {};
    for (int i = 0; i < num_notes_val; ++i) {
        const Chord_shape_note* info = notes_val[i]->get_chord_info();
        // A note without chord information, such as an added bass, plays no degree and can't
        // double one.
        if (info == nullptr) continue;
        const unsigned slot = static_cast<unsigned>(slot_of(info->get_degree()));
        // A slot of -1 turns into a huge unsigned value, so one comparison drops both invalid
        // degrees and the extensions.
        if (slot < num_costly) ++counts[slot];
    }
    constexpr float cost[num_costly] = {500.0f, 2000.0f, 1000.0f, 4000.0f};
    float score = 0.0f;
    for (int slot = 0; slot < 4; ++slot) {
        if (counts[slot] > 1) score -= cost[slot] * static_cast<float>(counts[slot] - 1);
    }
    return score;
}

bool Tetra_chord_shape::is_ok(const int* pitches, const int* degrees, int num_notes_val) const {
    unsigned sounding = 0;  // one bit per slot
    for (int i = 0; i < num_notes_val; ++i) {
        const unsigned degree = static_cast<unsigned>(degrees[i]);
        // The conversion to unsigned makes negative degrees large, so this single test rejects
        // them along with those above 15.
        if (degree < 2 * num_slots) sounding |= 1u << (degree / 2);
    }
    // The arrays are passed as readers so that callers with other note layouts can share the same
    // test.
    return is_ok_sounding(
        sounding, num_notes_val, [&](int i) { return degrees[i]; },
        [&](int i) { return pitches[i]; });
}

unsigned Tetra_chord_shape::get_required_degree_bits() const {
    return required_bits;
}

// Rebuilt from scratch, because change_note can make a required slot optional as well as the
// reverse. For "1,b3,(5),b7" slots 0, 1 and 3 are required, giving 1 + 2 + 8 = 11.
void Tetra_chord_shape::update_required_bits() {
    // The slots is_ok finds empty; a stored degree d lies in slot d / 2.
    required_bits = 0;
    for (int slot = 0; slot < num_slots; ++slot) {
        if (used[slot] != 0 && !optional[slot]) required_bits |= 1u << slot;
    }
}

// Degrees outside the formula don't matter here; the result is false as soon as one used slot has
// no note.
bool Tetra_chord_shape::is_complete(const int* degrees, int num_degrees) const {
    int counts[num_slots] = {};
    for (int i = 0; i < num_degrees; ++i) {
        const int slot = slot_of(degrees[i]);
        if (slot >= 0) ++counts[slot];
    }
    for (int slot = 0; slot < num_slots; ++slot) {
        if (used[slot] != 0 && counts[slot] == 0) return false;
    }
    return true;
}

}  // namespace Velmora
