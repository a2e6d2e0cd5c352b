#include "guitar/chord_evaluator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <utility>

namespace Velmora {

namespace {

// The places of the first notes, `note_at(i)` the note i. A note lies on one of the
// instrument's strings and at one of its frets; the bounds only keep the arithmetic defined
// for whatever a caller builds.
template <class Note_at>
std::array<std::int32_t, max_num_gstrings> places_of(int num_notes, Note_at note_at) {
    std::array<std::int32_t, max_num_gstrings> places{};
    for (int i = 0; i < std::min(num_notes, static_cast<int>(max_num_gstrings)); ++i) {
        const Guitar_chord_note& note = note_at(i);
        places[static_cast<std::size_t>(i)] = Chord_evaluator::place_of(
            std::clamp(note.get_fret(), -Guitar::max_num_frets - 1, Guitar::max_num_frets + 1),
            std::clamp(note.get_gstring(), 0, 7));
    }
    return places;
}

// Networks of comparisons that sort four to seven values: each pair (i, j) puts the lower
// of the values at i and j first.
using Network_step = std::pair<int, int>;
constexpr Network_step network_4[] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {1, 2}};
constexpr Network_step network_5[] = {{0, 1}, {3, 4}, {2, 4}, {2, 3}, {0, 3},
                                      {0, 2}, {1, 4}, {1, 3}, {1, 2}};
constexpr Network_step network_6[] = {{1, 2}, {4, 5}, {0, 2}, {3, 5}, {0, 1}, {3, 4},
                                      {2, 5}, {0, 3}, {1, 4}, {2, 4}, {1, 3}, {2, 3}};
constexpr Network_step network_7[] = {{1, 2}, {3, 4}, {5, 6}, {0, 2}, {3, 5}, {4, 6},
                                      {0, 1}, {4, 5}, {2, 6}, {0, 4}, {1, 5}, {0, 3},
                                      {2, 5}, {1, 3}, {2, 4}, {2, 3}};

// A bit for each string of the places, found while a sort reads them anyway.
constexpr unsigned gstring_bit(std::int32_t place) {
    return 1u << (place & 7);
}

// Puts the `n` values at `in` into `out` in ascending order by `network`: each step a
// minimum and a maximum, with no branch on the values. Returns their strings' bits.
template <int n, std::size_t steps>
unsigned sort_by_network(const std::int32_t* in, std::int32_t* out,
                         const Network_step (&network)[steps]) {
    std::int32_t v[n];
    unsigned bits = 0;
    for (int i = 0; i < n; ++i) {
        v[i] = in[i];
        bits |= gstring_bit(in[i]);
    }
    for (const auto& [i, j] : network) {
        const std::int32_t low = std::min(v[i], v[j]);
        v[j] = std::max(v[i], v[j]);
        v[i] = low;
    }
    std::copy(v, v + n, out);
    return bits;
}

// The same for any number of values up to seven: the fewest by insertion.
unsigned sort_places(const std::int32_t* in, std::int32_t* out, int n) {
    switch (n) {
        case 4:
            return sort_by_network<4>(in, out, network_4);
        case 5:
            return sort_by_network<5>(in, out, network_5);
        case 6:
            return sort_by_network<6>(in, out, network_6);
        case 7:
            return sort_by_network<7>(in, out, network_7);
        default:
            unsigned bits = 0;
            for (int i = 0; i < n; ++i) {
                const std::int32_t value = in[i];
                bits |= gstring_bit(value);
                int j = i;
                for (; j > 0 && value < out[j - 1]; --j) out[j] = out[j - 1];
                out[j] = value;
            }
            return bits;
    }
}

}  // namespace

Chord_evaluator::Chord_evaluator(const Guitar_note_handle* gl_notes, int num_notes_val,
                                 int capo_idx_val, const Reach_settings& reach,
                                 int max_finger_step_val)
    : Chord_evaluator(
          places_of(num_notes_val, [&](int i) -> const Guitar_chord_note& { return *gl_notes[i]; })
              .data(),
          num_notes_val, capo_idx_val, reach, max_finger_step_val) {}

Chord_evaluator::Chord_evaluator(const Guitar_note_handle* const* gl_notes, int num_notes_val,
                                 int capo_idx_val, const Reach_settings& reach,
                                 int max_finger_step_val)
    : Chord_evaluator(
          places_of(num_notes_val, [&](int i) -> const Guitar_chord_note& { return **gl_notes[i]; })
              .data(),
          num_notes_val, capo_idx_val, reach, max_finger_step_val) {}

Chord_evaluator::Chord_evaluator(const std::int32_t* places_val, int num_notes_val,
                                 int capo_idx_val, const Reach_settings& reach,
                                 int max_finger_step_val)
    : capo_idx(capo_idx_val),
      playable_if_barre1(reach.playable_if_barre1),
      max_finger_step(max_finger_step_val),
      num_notes(std::clamp(num_notes_val, 0, static_cast<int>(max_num_gstrings))) {
    const unsigned gstring_bits = sort_places(places_val, places, num_notes);
    num_open_notes = 0;
    while (num_open_notes < num_notes && fret_at(num_open_notes) == capo_idx) {
        open_gstring_bits |= 1u << gstr_at(num_open_notes);
        ++num_open_notes;
    }
    num_fretted_notes = num_notes - num_open_notes;
    const Verdict quick = judge_finger_per_note();
    notes_info_ok =
        quick == Verdict::playable || (quick == Verdict::undecided && calc_notes_info());
    if (!notes_info_ok) return;
    calc_gstrings_info(gstring_bits);
    // A finger for each fretted note: the fingers' notes are the fretted ones, in order.
    const bool finger_per_note = quick == Verdict::playable && !has_barre0;
    pl_score = calc_pl_score(finger_per_note ? steps_between(num_open_notes, num_notes)
                                             : calc_finger_steps());
}

void Chord_evaluator::calc_gstrings_info(unsigned gstring_bits) {
    gstring_bits &= (1u << max_num_gstrings) - 1;
    // Lowest and highest sounding string, both 0 when none sounds; then the next one up
    // from the lowest.
    int lo = 0;
    int hi = 0;
    int second = 1;
    if (gstring_bits != 0) {
        lo = std::countr_zero(gstring_bits);
        hi = std::bit_width(gstring_bits) - 1;
        const unsigned above = gstring_bits >> (lo + 1);
        second = above != 0 ? lo + 1 + std::countr_zero(above) : hi + 1;
    }
    num_silent_gstrings_outside_chord = lo + (max_num_gstrings - 1 - hi);
    num_silent_gstrings_btw_index_n_thumb = second <= hi ? second - lo - 1 : 0;
    num_silent_gstrings = max_num_gstrings - num_notes;
}

Chord_evaluator::Verdict Chord_evaluator::judge_finger_per_note() {
    // What calc_notes_info finds, without its steps, for most voicings: at most four fretted
    // notes, a finger each, the three highest close enough for the middle, ring and little.
    const int i = num_open_notes;
    if (num_fretted_notes > 4) return judge_barre0_and_fingers();
    if (num_fretted_notes == 4 && (fret_at(i + 2) - fret_at(i + 1) > max_finger_step ||
                                   fret_at(i + 3) - fret_at(i + 2) > max_finger_step)) {
        // Too far apart: only a barre over the two lowest or the two highest notes frees a
        // finger, and without either the finger step refuses the voicing.
        const bool may_barre = fret_at(i) == fret_at(i + 1) || fret_at(i + 2) == fret_at(i + 3);
        return may_barre ? Verdict::undecided : Verdict::refused;
    }
    for (int finger = 0; finger < num_fretted_notes; ++finger) {
        top_pl_fret_notes[finger] = i + finger;
    }
    num_top_pl_fret_notes = num_fretted_notes;
    return Verdict::playable;
}

Chord_evaluator::Verdict Chord_evaluator::judge_barre0_and_fingers() {
    // The same beyond four fretted notes where the main barre leaves at most three notes, one
    // finger each: the barre step then needs no second barre, and its barre test reads only
    // the open strings. Any other case takes every step.
    calc_barre0_info();
    const int above = num_notes - barre0_num_notes;
    if (!has_barre0 || above > 3) return Verdict::undecided;
    if ((open_gstring_bits >> barre0_gstr) > 1) return Verdict::refused;
    const int first = num_open_notes + barre0_num_notes;
    top_pl_fret_notes[0] = num_open_notes;
    num_top_pl_fret_notes = 1;
    for (int j = first; j < num_notes; ++j) top_pl_fret_notes[num_top_pl_fret_notes++] = j;
    if (num_top_pl_fret_notes == 4 && (fret_at(first + 1) - fret_at(first) > max_finger_step ||
                                       fret_at(first + 2) - fret_at(first + 1) > max_finger_step)) {
        return Verdict::undecided;  // the finger step's retries
    }
    return Verdict::playable;
}

bool Chord_evaluator::calc_notes_info() {
    num_fretted_notes = num_notes - num_open_notes;
    if (!calc_barre_info()) return false;
    return calc_top_pl_fret_notes_info();
}

bool Chord_evaluator::calc_barre_info() {
    has_barre1 = false;
    has_barre0 = false;
    if (num_fretted_notes <= 4) return true;  // four fingers suffice
    calc_barre0_info();
    if (num_notes - barre0_num_notes > 3) calc_barre1_info();
    if (has_barre1 && !playable_if_barre1) return false;
    return test_barre();
}

void Chord_evaluator::calc_barre0_info() {
    const int i = num_open_notes;
    barre0_fret = fret_at(i);
    barre0_gstr = gstr_at(i);
    barre0_num_notes = 0;
    for (int j = i; j < num_notes && fret_at(j) == barre0_fret; ++j) {
        ++barre0_num_notes;
    }
    has_barre0 = barre0_num_notes > 1;
}

void Chord_evaluator::calc_barre1_info() {
    const int n = num_notes;
    barre1_fret = fret_at(n - 1);
    int j = n - 2;
    while (j >= num_open_notes + barre0_num_notes && fret_at(j) == barre1_fret && (n - 1 - j) < 2) {
        --j;
    }
    barre1_first_idx = j + 1;
    barre1_gstr = gstr_at(j + 1);
    barre1_num_notes = n - 1 - j;
    has_barre1 = barre1_num_notes > 1;
}

bool Chord_evaluator::test_barre() const {
    const int n = num_notes;
    if (has_barre0 && !has_barre1 && n - barre0_num_notes > 3) return false;
    if (!has_barre0 && has_barre1 && n - barre1_num_notes > 3) return false;
    if (has_barre0 && has_barre1 && n - barre0_num_notes - barre1_num_notes > 2) return false;
    if (!has_barre0 && !has_barre1) return false;
    // A barre presses every string from its lowest one up, open strings included. The main
    // barre lies at the lowest fretted fret, so only the open strings lie below it.
    if (has_barre0 && (open_gstring_bits >> barre0_gstr) > 1) return false;
    if (!has_barre1) return true;
    for (int i = 0; i < n; ++i) {
        if (gstr_at(i) > barre1_gstr && fret_at(i) < barre1_fret) return false;
    }
    return true;
}

void Chord_evaluator::calc_top_pl_fret_notes() {
    const int n = num_notes;
    int count = 0;
    int i = num_open_notes;
    if (i < n) {
        top_pl_fret_notes[count++] = i;
        i += has_barre0 ? barre0_num_notes : 1;
        for (int finger = 1; finger < 4 && i < n; ++finger, ++i) {
            top_pl_fret_notes[count++] = i;
            if (finger > 1 && has_barre1 && i >= barre1_first_idx) break;
        }
    }
    num_top_pl_fret_notes = count;
}

bool Chord_evaluator::test_top_pl_fret_notes() const {
    if (num_top_pl_fret_notes < 4) return true;
    const int middle = fret_at(top_pl_fret_notes[1]);
    const int ring = fret_at(top_pl_fret_notes[2]);
    const int little = fret_at(top_pl_fret_notes[3]);
    return ring - middle <= max_finger_step && little - ring <= max_finger_step;
}

bool Chord_evaluator::calc_top_pl_fret_notes_info() {
    calc_top_pl_fret_notes();
    if (test_top_pl_fret_notes()) return true;
    if (has_barre0 && has_barre1) return false;
    if (!has_barre0) {
        calc_barre0_info();
        if (has_barre0 && test_barre()) {
            calc_top_pl_fret_notes();
            if (test_top_pl_fret_notes()) return true;
            if (has_barre0 && has_barre1) return false;
        }
    }
    if (!has_barre1) {
        calc_barre1_info();
        if (has_barre1 && test_barre()) {
            calc_top_pl_fret_notes();
            if (test_top_pl_fret_notes()) return true;
        }
    }
    return false;
}

// The fingers' notes ascend by fret, so their steps along the frets add up to the span of
// them.
int Chord_evaluator::calc_finger_steps() const {
    int dist = 0;
    if (num_top_pl_fret_notes > 1) {
        dist = 2 * (fret_at(top_pl_fret_notes[num_top_pl_fret_notes - 1]) -
                    fret_at(top_pl_fret_notes[0]));
    }
    for (int i = 1; i < num_top_pl_fret_notes; ++i) {
        dist += std::abs(gstr_at(top_pl_fret_notes[i]) - gstr_at(top_pl_fret_notes[i - 1]));
    }
    return dist;
}

int Chord_evaluator::steps_between(int first, int end) const {
    if (end - first < 2) return 0;
    int dist = 2 * (fret_at(end - 1) - fret_at(first));
    for (int i = first + 1; i < end; ++i) dist += std::abs(gstr_at(i) - gstr_at(i - 1));
    return dist;
}

float Chord_evaluator::calc_pl_score(int dist) const {
    // Every term is a whole number far below 2^24, so the sum in integers is the sum the
    // score always had in floats, bit for bit.
    const int score = (has_barre0 ? 10000 : 0) + (has_barre1 ? 50000 : 0) +
                      100 * num_fretted_notes +
                      20 * (num_silent_gstrings - num_silent_gstrings_outside_chord) + 50 * dist;
    return static_cast<float>(score);
}

}  // namespace Velmora
