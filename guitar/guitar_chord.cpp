/*
 * Turns fingerings into bracketed text and back, and works out a fingering's hand, natural score
 * and completeness. Text is parsed against the guitar held by the chord generator, while a
 * Guitar_chord gets its details from the evaluator as the last step of its construction. Hand,
 * score and completeness are computed on first request and then kept in the object, even by const
 * getters. Hand and score share one walk over the notes where possible, so asking for either may
 * fill both.
 */
#include "guitar/guitar_chord.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "guitar/chord_evaluator.h"
#include "guitar/chord_generator.h"
#include "guitar/finger_assignment.h"
#include "guitar/natural_order.h"
#include "theory/pitch.h"

namespace Velmora {

// ---- Basic_guitar_chord ----

Basic_guitar_chord::Basic_guitar_chord(const Basic_guitar_chord& other)
    : Chord(other),
      start_fret(other.start_fret),
      end_fret(other.end_fret),
      num_gstrings(other.num_gstrings),
      capo_idx(other.capo_idx),
      barre0_fret(other.barre0_fret),
      barre0_gstr(other.barre0_gstr),
      barre1_fret(other.barre1_fret),
      barre1_gstr(other.barre1_gstr),
      num_notes(other.num_notes) {}

// A start_fret of -1 means the range is still unknown and is taken from the notes, open ones
// included: frets 3, 2, 0 give 0 to 3. A range already given is kept, as for typed chords, whose
// range leaves open notes out. The barres are zeroed in every case, so they have to be set after
// this has run.
void Basic_guitar_chord::calc_chord_info() {
    if (num_notes == 0) {
        start_fret = 0;
        end_fret = 0;
    } else if (start_fret == -1) {
        start_fret = notes[0]->get_fret();
        end_fret = notes[0]->get_fret();
        for (int i = 1; i < num_notes; ++i) {
            start_fret = std::min<int>(start_fret, notes[i]->get_fret());
            end_fret = std::max<int>(end_fret, notes[i]->get_fret());
        }
    }
    barre0_fret = 0;
    barre0_gstr = 0;
    barre1_fret = 0;
    barre1_gstr = 0;
}

bool Basic_guitar_chord::has_gstring(int gstring) const {
    for (int i = 0; i < num_notes; ++i) {
        if (notes[i]->get_gstring() == gstring) return true;
    }
    return false;
}

// ---- Notation ----

char digit_to_char(int d) {
    // Valid for 0 to 9 only; larger frets need the multi-digit path of the callers.
    return static_cast<char>('0' + d);
}

void append_fret(std::string& str, int fret) {
    if (fret == -1) {
        str += 'X';
    } else if (fret >= 0 && fret < 10) {
        str += digit_to_char(fret);  // nearly every fret, without a temporary text
    } else {
        str += std::to_string(fret);
    }
}

// The reference is to the chord's own text, which the next call rewrites in either format; copy it
// to keep both.
const std::string& Basic_guitar_chord::to_string(bool extended_format) {
    char buf[max_notation_len];
    text.assign(buf, static_cast<std::size_t>(write_notation(buf, extended_format)));
    return text;
}

// Notes may come in any order: they are first spread over the strings, and a string without one
// stays -1 and prints X. Frets 1 3 3 2 1 1 with root and barre on the lowest string give [1RB 3 3
// 2 1 1] in the extended format and [1 3 3 2 1 1] otherwise.
int Basic_guitar_chord::write_notation(char* out, bool extended_format) const {
    int frets[max_num_gstrings] = {-1, -1, -1, -1, -1, -1, -1};
    int root_gstr = -1;
    for (int i = 0; i < num_notes; ++i) {
        const Guitar_chord_note& note = *notes[i];
        const int gstr = note.get_gstring();
        if (gstr >= 0 && gstr < max_num_gstrings) frets[gstr] = note.get_fret();
        // The first root in note order gets the mark; further roots go unmarked.
        if (root_gstr < 0 && note.is_root_note()) root_gstr = gstr;
    }
    // Marks only where the extended notation shows them: no string matches -1.
    if (!extended_format) root_gstr = -1;
    // The fret decides whether there is a barre, because string 0 is a real string and cannot
    // stand for none.
    const int barre_gstr = extended_format && barre0_fret != 0 ? barre0_gstr : -1;
    const int count = std::clamp<int>(num_gstrings, 0, max_num_gstrings);
    char* p = out;
    *p++ = '[';
    for (int s = 0; s < count; ++s) {
        const int fret = frets[s];
        if (fret == -1) {
            *p++ = 'X';
        } else if (static_cast<unsigned>(fret) < 10u) {
            *p++ = digit_to_char(fret);  // nearly every fret
        } else {
            p = std::to_chars(p, out + max_notation_len, fret).ptr;
        }
        if (s == root_gstr) *p++ = 'R';
        if (s == barre_gstr) *p++ = 'B';
        *p++ = ' ';
    }
    // The space after the last string becomes the closing bracket.
    if (count > 0) --p;
    *p++ = ']';
    // No terminating zero is written, so callers must use this length.
    return static_cast<int>(p - out);
}

// Returns a new chord that the caller takes over, or null with the reason in `err`; on success
// `err` is left as it was. The brackets are optional, and reading stops at a closing one.
Basic_guitar_chord* Basic_guitar_chord::construct_chord(std::string_view string_val,
                                                        std::string& err) {
    const Guitar& guitar = *chord_generator.get_guitar();
    const int num_strings = guitar.get_num_gstrings();
    const int capo = guitar.get_capo_idx();
    const std::string_view s = string_val;
    std::size_t pos = 0;
    auto at_end = [&] { return pos >= s.size() || s[pos] == ']'; };
    auto fail = [&](std::string message) -> Basic_guitar_chord* {
        err = std::move(message);
        return nullptr;
    };

    skip_whitespace(s, pos);
    if (pos < s.size() && s[pos] == '[') ++pos;
    skip_whitespace(s, pos);

    // Compact form: one word, one character per string.
    std::size_t word_end = pos;
    while (word_end < s.size() && s[word_end] != ' ') ++word_end;
    std::size_t after_word = word_end;
    skip_whitespace(s, after_word);
    // In "x32010" nothing follows the first word, so each digit is a fret of its own; "10 12 12 11
    // 10 10" has more words, so whole numbers are read.
    const bool compact = after_word == s.size();

    Guitar_note_handle notes_val[max_num_gstrings];
    int num_notes_val = 0;
    int gstr = 0;
    // Being equal to the capo doubles as "no stopped note seen yet" for `lowest`.
    int lowest = capo;
    int highest = capo;
    int barre_fret = 0;
    int barre_gstr = 0;
    // After an entry: the counter has reached the last string and something but the end
    // follows.
    auto too_many_strings = [&] { return gstr >= num_strings && !at_end(); };

    while (!at_end()) {
        if (s[pos] == 'x' || s[pos] == 'X') {
            ++pos;
            ++gstr;
            skip_whitespace(s, pos);
            if (too_many_strings()) return fail("The chord spans too many strings.");
            continue;
        }
        int fret = 0;
        if (compact) {
            if (!is_digit(static_cast<unsigned char>(s[pos]))) {
                return fail("Invalid fret starting at: " + std::string(s.substr(pos)));
            }
            fret = get_digit(s[pos++]);
        } else if (!parse_pos_int(s, pos, fret)) {
            return fail("Invalid fret starting at: " + std::string(s.substr(pos)));
        }
        // This and the string check must precede get_pitch, which throws on bad values, whereas
        // typed mistakes should end in a message. The string check also keeps notes_val within its
        // bounds.
        if (fret > guitar.get_num_frets()) return fail("One of the frets is out of range.");
        // A guitar without strings has no string for even the first entry.
        if (gstr >= num_strings) return fail("The chord spans too many strings.");

        bool is_root = false;
        auto mark = [&](char upper) {
            if (pos < s.size() && (s[pos] == upper || s[pos] == upper - 'A' + 'a')) {
                ++pos;
                return true;
            }
            return false;
        };
        if (mark('R')) is_root = true;
        // A later B replaces an earlier one, so a single barre is kept.
        if (mark('B')) {
            barre_fret = fret;
            barre_gstr = gstr;
        }
        // R is tried on both sides of B, so "1RB" and "1BR" read the same.
        if (mark('R')) is_root = true;

        // Open notes never lower the range: with the capo at 0, frets 0 2 3 give lowest 2 and
        // highest 3.
        if (fret > capo && (fret < lowest || lowest == capo)) lowest = fret;
        if (fret > highest) highest = fret;

        auto* note = new Guitar_chord_note(nullptr, guitar.get_pitch(fret, gstr), fret, gstr);
        if (is_root) note->make_root_note();
        notes_val[num_notes_val++] = Guitar_note_handle(note);
        ++gstr;
        skip_whitespace(s, pos);
        if (too_many_strings()) return fail("The chord spans too many strings.");
    }
    // Silent strings have to be typed as x; they are not filled in.
    if (gstr < num_strings) return fail("The chord does not span enough strings.");

    // 64 bits keep m - 1 from overflowing, since a negative span is stored as given.
    const std::int64_t m = guitar.get_chord_max_num_frets();
    const std::int64_t spread = static_cast<std::int64_t>(highest) - lowest;
    // A span of m covers m frets counting both ends: with m = 4, frets 2 to 5 pass (spread 3) and
    // 2 to 6 fail. If `lowest` is still the capo, nothing is stopped above it and the spread is 0,
    // so only a negative m refuses the chord.
    if ((lowest > capo && spread > m - 1) || (lowest == capo && spread > m)) {
        return fail("Tavrilo doesn't support chords spanning more than " + std::to_string(m) +
                    " frets.");
    }
    auto* chord = new Basic_guitar_chord(nullptr, notes_val, num_notes_val, capo, num_strings, true,
                                         lowest, highest);
    // Comes after construction because calc_chord_info clears the barres.
    chord->set_barre(barre_fret, barre_gstr);
    return chord;
}

// ---- Guitar_chord ----

Guitar_chord::Guitar_chord(const Chord_shape* shape_val, const Guitar_note_handle* notes_val,
                           int num_notes_val, int capo_idx_val, int num_gstrings_val,
                           const Chord_evaluator& chord_evaluator)
    : Basic_guitar_chord(shape_val, notes_val, num_notes_val, capo_idx_val, num_gstrings_val, false,
                         -1, -1) {
    chord_evaluator.get_chord_info(*this);
}

Guitar_chord::Guitar_chord(const Chord_shape* shape_val, const Guitar_note_handle* const* notes_val,
                           int num_notes_val, int capo_idx_val, int num_gstrings_val,
                           const Chord_evaluator& chord_evaluator)
    : Basic_guitar_chord(shape_val, notes_val, num_notes_val, capo_idx_val, num_gstrings_val, false,
                         -1, -1) {
    chord_evaluator.get_chord_info(*this);
}

float Guitar_chord::get_natural_score() const {
    // When the score is missing, get_hand usually stores it on the way, and the overload then just
    // returns it.
    return has_natural_score ? natural_score : get_natural_score(get_hand());
}

// The hand is kept packed in signed bytes and widened again on later calls. The assertion guards
// both the fret's fit in a byte and the loops over exactly two barres.
Finger_assignment Guitar_chord::get_hand() const {
    static_assert(Guitar::max_num_frets <= 127 && Finger_assignment::max_barres == 2);
    if (!has_hand) {
        // The score is kept too, as both come from one walk over the notes.
        Finger_assignment full;
        if (has_natural_score) {
            // This overload places the lone finger itself, unlike the other branch, which has to
            // do it separately.
            full = assign_fingers(*this);
        } else {
            // The score is taken before place_lone_finger can change the hand, so that charting
            // habit does not affect it.
            natural_score = calc_natural_score_and_hand(*this, full);
            has_natural_score = true;
            place_lone_finger(full, *this);
        }
        std::copy(full.fingers.begin(), full.fingers.end(), hand.fingers);
        for (int i = 0; i < 2; ++i) {
            const Finger_barre& barre = full.barres[static_cast<std::size_t>(i)];
            hand.barres[i][0] = static_cast<std::int8_t>(barre.fret);
            hand.barres[i][1] = static_cast<std::int8_t>(barre.first_gstr);
            hand.barres[i][2] = static_cast<std::int8_t>(barre.last_gstr);
            hand.barres[i][3] = static_cast<std::int8_t>(barre.finger);
        }
        hand.num_barres = static_cast<std::int8_t>(full.num_barres);
        hand.num_fingers = static_cast<std::int8_t>(full.num_fingers);
        has_hand = true;
        return full;
    }
    Finger_assignment full;
    std::copy(hand.fingers, hand.fingers + max_num_gstrings, full.fingers.begin());
    for (int i = 0; i < 2; ++i) {
        full.barres[static_cast<std::size_t>(i)] = {hand.barres[i][0], hand.barres[i][1],
                                                    hand.barres[i][2], hand.barres[i][3]};
    }
    full.num_barres = hand.num_barres;
    full.num_fingers = hand.num_fingers;
    return full;
}

// `hand` matters only until a score is stored; after that it is ignored, so pass this chord's own
// hand.
float Guitar_chord::get_natural_score(const Finger_assignment& hand) const {
    if (!has_natural_score) {
        natural_score = calc_natural_score(*this, hand);
        has_natural_score = true;
    }
    return natural_score;
}

bool Guitar_chord::is_complete() {
    // -1 means not yet computed; 0 and 1 are the kept answer.
    if (complete_state != -1) return complete_state == 1;
    if (shape == nullptr) {
        complete_state = 0;
        return false;
    }
    int degrees[max_notes];
    int count = 0;
    // With an altered bass, notes[0] is left out, so four notes supply at most three degrees.
    // Notes without chord info are skipped too.
    for (int i = shape->use_altered_bass() ? 1 : 0; i < num_notes; ++i) {
        const Chord_shape_note* info = notes[i]->get_chord_info();
        if (info != nullptr) degrees[count++] = info->get_degree();
    }
    complete_state = shape->is_complete(degrees, count) ? 1 : 0;
    return complete_state == 1;
}

// All three comparisons go through the order keys, so the ordering rules live in Chord_order_keys
// alone and a change there applies here as well.
bool Guitar_chord::less_by_pl_score(const Guitar_chord& chord1, const Guitar_chord& chord2) {
    return Chord_order_keys::less_by_pl_score(chord1.get_order_keys(), chord2.get_order_keys());
}

bool Guitar_chord::less_by_mus_score(const Guitar_chord& chord1, const Guitar_chord& chord2) {
    return Chord_order_keys::less_by_mus_score(chord1.get_order_keys(), chord2.get_order_keys());
}

bool Guitar_chord::less_by_fret(const Guitar_chord& chord1, const Guitar_chord& chord2) {
    return Chord_order_keys::less_by_fret(chord1.get_order_keys(), chord2.get_order_keys());
}

}  // namespace Velmora
