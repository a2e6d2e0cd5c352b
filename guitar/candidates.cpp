#include "guitar/candidates.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "guitar/chord_evaluator.h"
#include "guitar/guitar_chord.h"
#include "guitar/small_sort.h"
#include "theory/pitch.h"

namespace Velmora {

namespace {
// A note falls on each string once per octave of the frets above the capo.
std::size_t octaves_above_capo(int num_frets, int capo_idx) {
    return static_cast<std::size_t>(std::max(num_frets - capo_idx, 0) + 11) / 12;
}

// The first fret at or above the nut where `open` sounds the pitch class of `pitch`.
int first_fret_of(int pitch, int open) {
    return (pitch_class(pitch) + 12 - pitch_class(open)) % 12;
}
}  // namespace

void Guitar::get_gh_notes(const Chord_note& note, Guitar_note_list* notes) const {
    Counted_pool<Guitar_chord_note> pool(static_cast<std::size_t>(num_gstrings) *
                                         octaves_above_capo(num_frets, capo_idx));
    const int p = note.get_pitch();
    for (int s = 0; s < num_gstrings; ++s) {
        const int open = tuning[s];
        for (int f = first_fret_of(p, open); f < num_frets; f += 12) {
            if (f >= capo_idx) notes[s].push_back(pool.make(note.get_chord_info(), open + f, f, s));
        }
    }
}

void Guitar::get_chord_notes(int root_note, const Counted_handle<Chord_shape>& chord_shape,
                             Guitar_note_list* notes, int* num_notes) const {
    const Chord_shape_note* const* entries;
    int count;
    chord_shape->get_shape(entries, count);
    count = std::max(count, 0);
    // The notes a candidate may play, each degree and then the added bass unless it is a chord
    // tone, in the order of their pitch classes, ties in that order.
    struct Class_note {
        int pitch_class;
        const Chord_shape_note* info;
    };
    constexpr int max_local = 16;
    Class_note local[max_local];
    std::vector<Class_note> spilled;
    Class_note* by_class = local;
    if (count + 1 > max_local) {
        spilled.resize(static_cast<std::size_t>(count) + 1);
        by_class = spilled.data();
    }
    int n = 0;
    bool bass_is_chord_tone = false;
    for (int i = 0; i < count; ++i) {
        const int pitch = root_note + static_cast<int>(entries[i]->get_root_dist());
        by_class[n++] = {pitch_class(pitch), entries[i]};
        if (same_pitch_class(pitch, chord_shape->get_altered_bass())) bass_is_chord_tone = true;
    }
    if (chord_shape->use_altered_bass() && !bass_is_chord_tone) {
        by_class[n++] = {pitch_class(chord_shape->get_altered_bass()), nullptr};
    }
    small_stable_sort(by_class, by_class + n, [](const Class_note& a, const Class_note& b) {
        return a.pitch_class < b.pitch_class;
    });

    const std::size_t per_gstring =
        octaves_above_capo(num_frets, capo_idx) * static_cast<std::size_t>(n);
    // One allocation for the whole table, whose notes go together with the search's list.
    Counted_pool<Guitar_chord_note> pool(per_gstring * static_cast<std::size_t>(num_gstrings));
    for (int s = 0; s < max_num_gstrings; ++s) {
        notes[s].clear();
        if (s >= num_gstrings) {
            num_notes[s] = 0;
            continue;
        }
        notes[s].reserve(per_gstring);
        const int open = tuning[s];
        const int open_class = pitch_class(open);
        // Within an octave of frets the notes come from the first class at or above the open
        // string's, round the octave: in the order of their frets, which on one string is the
        // order of their pitches, ties in the order above.
        int first = 0;
        while (first < n && by_class[first].pitch_class < open_class) ++first;
        for (int octave = 0; octave < num_frets; octave += 12) {
            for (int j = 0; j < n; ++j) {
                const bool wraps = first + j >= n;
                const Class_note& note = by_class[wraps ? first + j - n : first + j];
                const int f = octave + note.pitch_class - open_class + (wraps ? 12 : 0);
                if (f >= num_frets) break;
                if (f < capo_idx) continue;
                notes[s].push_back(pool.make(note.info, open + f, f, s));
            }
        }
        num_notes[s] = static_cast<int>(notes[s].size());
    }
}

Candidate_index::Candidate_index(const Guitar& guitar, int root_note, const Chord_shape& shape,
                                 const Guitar_note_list* notes, const int* num_notes)
    : rules(Voicing_rules::of(guitar.get_reach())),
      degrees(root_note, &shape, rules),
      required_degree_bits(degrees.get_required_bits()) {
    const int frets = std::clamp(guitar.get_num_frets(), 0, Guitar::max_num_frets);
    // A minor ninth needs a clashing note a semitone's pitch class below another note.
    unsigned clashing = 0;
    unsigned classes = 0;
    int lowest = std::numeric_limits<int>::max();
    int highest = std::numeric_limits<int>::min();
    for (int s = 0; s < guitar.get_num_gstrings(); ++s) {
        walk_notes[s].reserve(static_cast<std::size_t>(num_notes[s]));
        for (int idx = 0; idx < num_notes[s]; ++idx) {
            const Guitar_chord_note& note = *notes[s][idx];
            walk_notes[s].push_back({Ok_shape::get_voicing_note(note), note.get_fret(),
                                     Chord_evaluator::place_of(note.get_fret(), note.get_gstring()),
                                     &notes[s][idx], 0, 0, 0, 0});
            Walk_note& added = walk_notes[s].back();
            added.walk_bits = added.degree_bit;
            // Without the minor-ninth test no note clashes.
            if (rules.seconds) added.clashes_below = false;
            const unsigned bit = 1u << pitch_class(added.pitch);
            classes |= bit;
            if (added.clashes_below) clashing |= bit;
            lowest = std::min(lowest, added.pitch);
            highest = std::max(highest, added.pitch);
        }
        // Each candidate is the first at or above the frets from just above the one before
        // it up to its own.
        int f = 0;
        for (int idx = 0; idx < num_notes[s]; ++idx) {
            for (const int fret = walk_notes[s][idx].fret; f <= fret && f <= frets; ++f) {
                first_at[s][f] = idx;
            }
        }
        for (; f <= frets; ++f) first_at[s][f] = num_notes[s];
    }
    may_clash = (((clashing << 1) | (clashing >> 11)) & classes) != 0;
    pitch_bits = lowest <= highest && highest - lowest < 64;
    if (!pitch_bits) return;
    lowest_pitch = lowest;
    for (Walk_note_list& list : walk_notes) {
        for (Walk_note& note : list) {
            note.pitch_place = note.pitch - lowest;
            note.pitch_bit = std::uint64_t{1} << note.pitch_place;
            note.clash_bit = note.clashes_below ? note.pitch_bit << 13 : 0;
        }
    }
}

namespace {
// True for a voicing the evaluator must refuse at its first step, found without building
// one: beyond four fretted notes a finger must lie across the notes of the lowest fretted
// fret and leave at most three notes to the other fingers, else only the second barre
// remains, which the default reach refuses.
bool lacks_a_barre(const Walk_note* const* chosen, int k, int capo) {
    if (k <= 4) return false;
    int fretted = 0;
    int lowest = std::numeric_limits<int>::max();
    int at_lowest = 0;
    for (int i = 0; i < k; ++i) {
        const int fret = chosen[i]->fret;
        if (fret == capo) continue;
        ++fretted;
        if (fret < lowest) {
            lowest = fret;
            at_lowest = 1;
        } else if (fret == lowest) {
            ++at_lowest;
        }
    }
    return fretted > 4 && (at_lowest == 1 || k - at_lowest > 3);
}
}  // namespace

bool try_voicing(const Guitar& guitar, const Chord_shape* shape, const Voicing_degree_test& degrees,
                 const Walk_note* const* chosen, int k, Guitar_chord_list& res) {
    const int capo = guitar.get_capo_idx();
    if (!guitar.get_reach().playable_if_barre1 && lacks_a_barre(chosen, k, capo)) return false;
    std::int32_t places[max_num_gstrings] = {};
    for (int i = 0; i < k; ++i) places[i] = chosen[i]->place;
    Chord_evaluator evaluator(places, k, capo, guitar.get_reach(),
                              Chord_evaluator::max_finger_step_of(
                                  guitar.get_num_gstrings(), guitar.get_chord_max_num_frets()));
    if (!evaluator.is_chord_playable()) return false;
    if (!degrees.passes(chosen, k)) return false;
    const Guitar_note_handle* handles[max_num_gstrings];
    for (int i = 0; i < k; ++i) handles[i] = chosen[i]->handle;
    void* storage = res.allocate_chord();
    res.push_back(new (storage)
                      Guitar_chord(shape, handles, k, capo, guitar.get_num_gstrings(), evaluator));
    return true;
}

}  // namespace Velmora
