// The candidates of a search: each string's notes of the chord as the walks read them,
// indexed by fret so that a window finds its notes without reading the others, and what both
// walks do with a choice of them (the pitch order of the notes chosen, and the judging and
// building of a whole voicing). Internal to the enumeration.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "filter/ok_shape.h"
#include "guitar/guitar.h"

namespace Velmora {

// The end of the lowest window, the one that holds the open strings with the stopped notes
// of the hand span above them.
inline int lowest_window_end(const Guitar& guitar) {
    const std::int64_t capo = guitar.get_capo_idx();
    const std::int64_t end = capo + guitar.get_chord_max_num_frets() + 1;
    return static_cast<int>(std::max(capo, std::min<std::int64_t>(end, guitar.get_num_frets())));
}

// The bits of a byte, the slots of the degrees a chord type requires.
inline constexpr auto byte_popcounts = [] {
    std::array<std::uint8_t, 256> counts{};
    for (unsigned b = 1; b < 256; ++b)
        counts[b] = static_cast<std::uint8_t>(counts[b >> 1] + (b & 1));
    return counts;
}();

// The bits set in `bits`, a handful at most here: a table and a loop, where std::popcount
// may become a library call on a target without the instruction.
constexpr int popcount(unsigned bits) {
    int count = byte_popcounts[bits & 0xffu];
    for (bits >>= 8; bits != 0; bits &= bits - 1) ++count;
    return count;
}

// Whether the walks enumerate on the strings of `guitar`: at least four, or as few as its
// reach allows, and no more than the per-string arrays hold.
inline bool walks_gstrings_of(const Guitar& guitar) {
    const int n = guitar.get_num_gstrings();
    return n >= std::min(4, guitar.get_reach().min_num_gstrings) && n <= max_num_gstrings;
}

// A candidate as the walk reads it: what the voicing test asks of it, its fret, its place
// for the evaluator, and the handle a fingering that takes it shares.
struct Walk_note : Voicing_note {
    std::int32_t fret;
    std::int32_t place;  // Chord_evaluator::place_of
    const Guitar_note_handle* handle;
    // Its pitch as one bit of a set of the search's pitches (Candidate_index::pitch_bits),
    // and the place of that bit; the bit of the pitch a minor ninth above, which would clash
    // with it, or 0.
    std::uint64_t pitch_bit;
    std::uint64_t clash_bit;
    std::int32_t pitch_place;
    // What the note gives the subset walk: its degree bit, and in the top bits the needs
    // beyond the degrees it meets (Subset_walk::open_need), made once for every choice.
    std::uint32_t walk_bits;
};

using Walk_note_list = std::vector<Walk_note>;

// Each string's candidates as the walk reads them, and where they stand on the neck: for
// every fret f, the first candidate at f or above, so that the window loop finds a window's
// candidates without reading them.
class Candidate_index {
  public:
    Candidate_index(const Guitar& guitar, int root_note, const Chord_shape& shape,
                    const Guitar_note_list* notes, const int* num_notes);

    Voicing_rules rules;
    Voicing_degree_test degrees;
    unsigned required_degree_bits;
    bool may_clash = true;  // false when no two candidates can make a clashing minor ninth
    // Every candidate pitch lies less than 64 semitones above lowest_pitch, so that a set of
    // pitches fits in one word.
    bool pitch_bits = false;
    int lowest_pitch = 0;
    Walk_note_list walk_notes[max_num_gstrings];
    int first_at[max_num_gstrings][Guitar::max_num_frets + 1];
};

// A voicing with a note on each of its strings, in pitch order, that may_pass has judged
// with no further notes: the playability evaluation, then the rules of the voicing test on
// the degrees, which refuse far fewer of the voicings that reach them. True when it joined
// `res`.
bool try_voicing(const Guitar& guitar, const Chord_shape* shape, const Voicing_degree_test& degrees,
                 const Walk_note* const* chosen, int k, Guitar_chord_list& res);

// Puts `note` into the `m` notes above it in `chosen`, kept in pitch order, before the equal
// pitches above (it lies on a lower string), in place of the same string's previous note at
// `at` (-1 for none): as a string's list ascends, its note moves up past the notes now below
// it. Returns where it stands.
inline int place_in_pitch_order(const Walk_note** chosen, int m, int at, const Walk_note& note) {
    if (at < 0) at = m;
    while (at < m && chosen[at + 1]->pitch < note.pitch) {
        chosen[at] = chosen[at + 1];
        ++at;
    }
    while (at > 0 && chosen[at - 1]->pitch >= note.pitch) {
        chosen[at] = chosen[at - 1];
        --at;
    }
    chosen[at] = &note;
    return at;
}

// Takes the note at `at` back out, the notes above as they were: swaps of a handful of
// entries, cheaper than the copy a loop of plain moves becomes.
inline void take_out_of_pitch_order(const Walk_note** chosen, int m, int at) {
    for (int i = at; i >= 0 && i < m; ++i) std::swap(chosen[i], chosen[i + 1]);
}

}  // namespace Velmora
