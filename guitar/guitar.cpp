#include "guitar/guitar.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <new>
#include <typeinfo>
#include <utility>

#include "filter/ok_shape.h"
#include "guitar/chord_evaluator.h"
#include "guitar/guitar_chord.h"
#include "guitar/small_sort.h"
#include "theory/internal_error.h"
#include "theory/pitch.h"

namespace Velmora {

// ---- Guitar_chord_list ----

Guitar_chord_list::~Guitar_chord_list() {
    destroy_all();
}

void Guitar_chord_list::destroy_all() {
    // Every fingering here is a Guitar_chord built in the list's own storage, so the end
    // needs no virtual call.
    for (std::size_t i = 0; i < size(); ++i) {
        if (borrowed.empty() || !borrowed[i]) (*this)[i]->Guitar_chord::~Guitar_chord();
    }
    clear();
    borrowed.clear();
    lenders.clear();
    blocks.clear();
    block_capacity = 0;
    block_used = 0;
}

namespace {
// Walk_rules::may_pass on a fingering.
bool may_pass(const Walk_rules& rules, const Guitar_chord& chord) {
    const int k = chord.get_num_notes();
    if (k == 0) return false;
    for (int i = 0; i < k; ++i) {
        if ((rules.silent_gstrings >> chord.get_note(i)->get_gstring() & 1u) != 0) return false;
    }
    const auto degree_of = [](const Guitar_note_handle& note) {
        const Chord_shape_note* info = note->get_chord_info();
        return info != nullptr ? info->get_degree() : 0;
    };
    return rules.may_pass(k, chord.get_bass_note()->get_pitch(), degree_of(chord.get_bass_note()),
                          chord.get_top_note()->get_pitch(), degree_of(chord.get_top_note()));
}
}  // namespace

void Guitar_chord_list::share_with(const std::shared_ptr<Guitar_chord_list>& ruled,
                                   const Walk_rules& rules) {
    if (!ruled || ruled.get() == this || !borrowed.empty()) return;
    // The ruled list holds the fingerings here that pass, in the same order: one for one.
    std::vector<bool> passing(size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < size(); ++i) {
        passing[i] = may_pass(rules, *(*this)[i]);
        count += passing[i] ? 1 : 0;
    }
    if (count != ruled->size()) return;
    std::size_t j = 0;
    for (std::size_t i = 0; i < size(); ++i) {
        if (!passing[i]) continue;
        (*this)[i]->Guitar_chord::~Guitar_chord();
        (*this)[i] = (*ruled)[j++];
    }
    borrowed = std::move(passing);
    lenders.push_back(ruled);
}

const std::size_t Guitar_chord_list::chord_size = sizeof(Guitar_chord);

void Guitar_chord_list::add_block() {
    // Blocks of one size, about what a common chord needs: a doubling block would leave the
    // last one up to half empty in every cached list, which is what bounds the peak memory.
    constexpr std::size_t block_size = 64;
    block_capacity = block_size;
    blocks.emplace_back(new std::byte[block_capacity * sizeof(Guitar_chord)]);
    block_used = 0;
    // Room for the block's fingerings in the list too, so that it does not grow by doubling
    // from one; past that it still doubles.
    if (capacity() < size() + block_capacity)
        reserve(std::max(2 * capacity(), size() + block_capacity));
}

// ---- Guitar ----

namespace {
// Keeps every pitch sum far from overflowing whatever tuning a host sends.
constexpr int max_abs_pitch = 1000000;
}  // namespace

void Guitar::set_tuning(const int* pitches, int num_pitches) {
    num_gstrings = std::clamp(num_pitches, 0, static_cast<int>(max_num_gstrings));
    for (int i = 0; i < num_gstrings; ++i) {
        tuning[i] = std::clamp(pitches[i], -max_abs_pitch, max_abs_pitch);
    }
}

void Guitar::set_num_frets(int val) {
    num_frets = val > 0 ? std::min(val, max_num_frets) : get_def_num_frets();
}

bool Guitar::set_capo(int idx) {
    if (idx < 0 || idx >= num_frets) return false;
    capo_idx = idx;
    return true;
}

int Guitar::get_pitch(int fret, int gstring) const {
    if (fret < 0 || fret > num_frets) throw Internal_error("invalid fret");
    if (gstring < 0 || gstring >= num_gstrings) throw Internal_error("invalid string");
    return tuning[gstring] + fret;
}

Classical_guitar::Classical_guitar() {
    std_tuning[0] = 40;
    constexpr int steps[5] = {5, 5, 5, 4, 5};
    for (int i = 0; i < 5; ++i) std_tuning[i + 1] = std_tuning[i] + steps[i];
    num_frets = 12;
    num_gstrings = 6;
    for (int i = 0; i < 6; ++i) tuning[i] = std_tuning[i];
}

// ---- Candidates ----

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

// ---- Enumeration ----

void Guitar::get_chords(int root_note, const Counted_handle<Chord_shape>& chord_shape,
                        const int* gstrings, int num_gstrings_val, Guitar_chord_list& res) const {
    Guitar_note_list notes[max_num_gstrings];
    int num_notes[max_num_gstrings] = {};
    get_chord_notes(root_note, chord_shape, notes, num_notes);
    get_chords(root_note, chord_shape, gstrings, num_gstrings_val, notes, num_notes, res);
}

namespace {

// The end of the lowest window, the one that holds the open strings with the stopped notes
// of the hand span above them.
int lowest_window_end(const Guitar& guitar) {
    const std::int64_t capo = guitar.get_capo_idx();
    const std::int64_t end = capo + guitar.get_chord_max_num_frets() + 1;
    return static_cast<int>(std::max(capo, std::min<std::int64_t>(end, guitar.get_num_frets())));
}

// The bits of a byte, the slots of the degrees a chord type requires.
constexpr auto byte_popcounts = [] {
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
    // What the note gives a walk that asks for more than the degrees (Subset_walk::need_bits).
    std::uint32_t need_bits;
};

using Walk_note_list = std::vector<Walk_note>;

// Each string's candidates as the walk reads them, and where they stand on the neck: for
// every fret f, the first candidate at f or above, so that the window loop finds a window's
// candidates without reading them.
class Candidate_index {
  public:
    Candidate_index(const Guitar& guitar, int root_note, const Chord_shape& shape,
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
                walk_notes[s].push_back(
                    {Ok_shape::get_voicing_note(note), note.get_fret(),
                     Chord_evaluator::place_of(note.get_fret(), note.get_gstring()), &notes[s][idx],
                     0, 0, 0, 0});
                Walk_note& added = walk_notes[s].back();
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

// A voicing with a note on each of its strings, in pitch order, that may_pass has judged
// with no further notes: the playability evaluation, then the rules of the voicing test on
// the degrees, which refuse far fewer of the voicings that reach them. True when it joined
// `res`.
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

// The walk of one window. The strings of the subset are the digits of an odometer whose
// first string turns fastest, so its combinations come in the order of nested loops over the
// strings from the last (outermost) to the first (innermost). Choosing the notes in that
// order, from the highest string down, lets the walk drop a choice with every combination
// under it as soon as the notes chosen so far must fail the voicing test, or hold no note at
// the window's first fret that the strings left could still supply.
class Window_walk {
  public:
    // `open_pass` keeps only the voicings that ring an open string under stopped notes
    // beyond the lowest window, the others being found by the ordinary walk.
    Window_walk(const Guitar& guitar_val, const Voicing_degree_test& degrees_val,
                const Chord_shape* shape_val, int start_fret_val, const int* gstrings_val,
                int num_gstrings_val, const Walk_note_list* notes_val,
                unsigned required_degree_bits_val, const int* from_val, const int* to_val,
                Guitar_chord_list& res_val, bool open_pass_val = false)
        : guitar(guitar_val),
          degrees(degrees_val),
          shape(shape_val),
          start_fret(start_fret_val),
          gstrings(gstrings_val),
          k(num_gstrings_val),
          notes(notes_val),
          from(from_val),
          to(to_val),
          res(res_val),
          required_degree_bits(required_degree_bits_val),
          rules(Voicing_rules::of(guitar_val.get_reach())),
          open_pass(open_pass_val) {
        // What the strings below each level can still offer: their highest pitch (each list
        // ascends in pitch) and whether one of them has a note at the first fret (the first
        // note of a window's range is its lowest, or in the open pass the one after the open
        // string).
        int highest = std::numeric_limits<int>::min();
        bool at_first = false;
        unsigned degrees = 0;
        for (int i = 0; i < k; ++i) {
            max_pitch_below[i] = highest;
            first_fret_below[i] = at_first;
            degrees_below[i] = degrees;
            const Walk_note* list = notes[gstrings[i]].data();
            highest = std::max(highest, list[to[gstrings[i]] - 1].pitch);
            for (int idx = from[gstrings[i]]; idx < to[gstrings[i]]; ++idx) {
                degrees |= list[idx].degree_bit;
            }
            int lowest = from[gstrings[i]];
            while (open_pass && lowest < to[gstrings[i]] &&
                   list[lowest].fret == guitar.get_capo_idx()) {
                ++lowest;
            }
            at_first = at_first || (lowest < to[gstrings[i]] && list[lowest].fret == start_fret);
        }
    }

    void walk() { choose(k - 1, false, required_degree_bits); }

  private:
    // Picks the note of the string at `level`, the strings above it already chosen and
    // leaving the required degrees `missing` unsounded.
    void choose(int level, bool has_first_fret, unsigned missing) {
        const int s = gstrings[level];
        const Walk_note* list = notes[s].data();
        const int m = k - 1 - level;  // notes chosen so far
        int at = -1;                  // where this string's note stands, once one is placed
        for (int idx = from[s]; idx < to[s]; ++idx) {
            const Walk_note& note = list[idx];
            const bool at_first = has_first_fret || note.fret == start_fret;
            if (!at_first && !first_fret_below[level]) continue;
            // A required degree that no string below can sound fails every voicing here.
            const unsigned still_missing = missing & ~note.degree_bit;
            if ((still_missing & ~degrees_below[level]) != 0) continue;
            at = place_in_pitch_order(chosen, m, at, note);
            if (ok_shape_p.may_pass(still_missing, chosen, m + 1, at, level, max_pitch_below[level],
                                    rules)) {
                if (level > 0) {
                    choose(level - 1, at_first, still_missing);
                } else {
                    try_chord();
                }
            }
        }
        take_out_of_pitch_order(chosen, m, at);
    }

    // Every string has its note: the voicing test, then the playability evaluation.
    void try_chord() {
        if (open_pass && !rings_open_outside_span()) return;
        try_voicing(guitar, shape, degrees, chosen, k, res);
    }

    // An open string, and a stopped note the lowest window cannot hold.
    bool rings_open_outside_span() const {
        bool has_open = false;
        int highest = 0;
        for (int i = 0; i < k; ++i) {
            has_open = has_open || chosen[i]->fret == guitar.get_capo_idx();
            highest = std::max(highest, chosen[i]->fret);
        }
        return has_open && highest >= lowest_window_end(guitar);
    }

    const Guitar& guitar;
    const Voicing_degree_test& degrees;
    const Chord_shape* shape;
    int start_fret;
    const int* gstrings;
    int k;
    const Walk_note_list* notes;
    const int* from;
    const int* to;
    Guitar_chord_list& res;
    unsigned required_degree_bits;
    Voicing_rules rules;
    bool open_pass;
    int max_pitch_below[max_num_gstrings];
    bool first_fret_below[max_num_gstrings];
    unsigned degrees_below[max_num_gstrings];  // the degree bits the strings below can sound
    // The notes chosen so far in pitch order, equal pitches in string order, as the
    // enumeration hands a voicing on.
    const Walk_note* chosen[max_num_gstrings];
};

// The fingerings of one string subset whose open strings ring under stopped notes beyond
// the lowest window: each later window again, with every string's open note before its
// stopped ones.
void walk_open_outside_span(const Guitar& guitar, const Chord_shape* shape, const int* gstrings,
                            int num_gstrings_val, const Candidate_index& index,
                            Guitar_chord_list& res) {
    const int num_frets = guitar.get_num_frets();
    const int capo_idx = guitar.get_capo_idx();
    const int lowest_end = lowest_window_end(guitar);
    for (int first = capo_idx + 1; first < num_frets; ++first) {
        const int end = static_cast<int>(std::max<std::int64_t>(
            first,
            std::min<std::int64_t>(
                static_cast<std::int64_t>(first) + guitar.get_chord_max_num_frets(), num_frets)));
        if (end <= lowest_end) continue;  // all of it lies in the lowest window
        Walk_note_list window[max_num_gstrings];
        int from[max_num_gstrings] = {};
        int to[max_num_gstrings] = {};
        bool given_up = false;
        bool at_first = false;
        for (int i = 0; i < num_gstrings_val && !given_up; ++i) {
            const int s = gstrings[i];
            const int* first_at = index.first_at[s];
            const Walk_note_list& list = index.walk_notes[s];
            for (int idx = first_at[capo_idx]; idx < first_at[capo_idx + 1]; ++idx) {
                window[s].push_back(list[static_cast<std::size_t>(idx)]);
            }
            for (int idx = first_at[first]; idx < first_at[end]; ++idx) {
                window[s].push_back(list[static_cast<std::size_t>(idx)]);
            }
            to[s] = static_cast<int>(window[s].size());
            given_up = to[s] == 0;
            at_first = at_first || first_at[first + 1] != first_at[first];
        }
        if (!given_up && at_first) {
            Window_walk(guitar, index.degrees, shape, first, gstrings, num_gstrings_val, window,
                        index.required_degree_bits, from, to, res, true)
                .walk();
        }
    }
}

// Every fingering of one string subset: the windows of the hand span up the neck.
void walk_windows(const Guitar& guitar, const Chord_shape* shape, const int* gstrings,
                  int num_gstrings_val, const Candidate_index& index, Guitar_chord_list& res) {
    const int num_frets = guitar.get_num_frets();
    const int capo_idx = guitar.get_capo_idx();
    const std::int64_t span = guitar.get_chord_max_num_frets();
    // Every candidate fret is below num_frets, so a window end beyond it is the same as
    // num_frets itself, and an end at or below the first fret holds nothing. A capo left
    // beyond fewer frets puts the first fret above num_frets, so no clamp range is assumed.
    auto bounded_end = [&](std::int64_t first, std::int64_t end) {
        return static_cast<int>(std::max(first, std::min<std::int64_t>(end, num_frets)));
    };
    int first = capo_idx;
    int end = bounded_end(first, first + span + 1);
    while (first < num_frets) {
        // A string without a candidate in the window gives it up; one of them at the first
        // fret is needed, as every combination comes from the window of its lowest fret.
        int from[max_num_gstrings] = {};
        int to[max_num_gstrings] = {};
        bool given_up = false;
        bool at_first = false;
        for (int i = 0; i < num_gstrings_val && !given_up; ++i) {
            const int* first_at = index.first_at[gstrings[i]];
            from[gstrings[i]] = first_at[first];
            to[gstrings[i]] = first_at[end];
            given_up = from[gstrings[i]] == to[gstrings[i]];
            at_first = at_first || first_at[first + 1] != first_at[first];
        }
        if (!given_up && at_first) {
            Window_walk(guitar, index.degrees, shape, first, gstrings, num_gstrings_val,
                        index.walk_notes, index.required_degree_bits, from, to, res)
                .walk();
        }
        ++first;
        end = bounded_end(first, first + span);
    }
    if (guitar.get_reach().open_outside_span) {
        walk_open_outside_span(guitar, shape, gstrings, num_gstrings_val, index, res);
    }
}

// The rank of every string subset of an instrument of `n` strings in the order their
// fingerings follow one another: more strings first, then the subsets of one size in the
// lexicographic order of their ascending strings (the order of the subset tables below).
// Among subsets of one size, the one holding the lowest string where two differ comes first.
using Subset_ranks = std::array<std::uint8_t, 1u << max_num_gstrings>;

constexpr Subset_ranks make_subset_ranks(int n) {
    Subset_ranks ranks{};
    const unsigned count = 1u << n;
    for (unsigned a = 0; a < count; ++a) {
        int rank = 0;
        for (unsigned b = 0; b < count; ++b) {
            const int size_a = popcount(a);
            const int size_b = popcount(b);
            const unsigned differ = a ^ b;
            if (size_b > size_a || (size_b == size_a && differ != 0 && (b & differ & -differ) != 0))
                ++rank;
        }
        ranks[a] = static_cast<std::uint8_t>(rank);
    }
    return ranks;
}

constexpr std::array<Subset_ranks, max_num_gstrings + 1> subset_ranks = [] {
    std::array<Subset_ranks, max_num_gstrings + 1> all{};
    for (int n = 0; n <= max_num_gstrings; ++n) all[n] = make_subset_ranks(n);
    return all;
}();

static_assert(subset_ranks[6][0b111111] == 0 && subset_ranks[6][0b011111] == 1 &&
              subset_ranks[6][0b111110] == 6 && subset_ranks[6][0b001111] == 7);

// Every fingering of every string subset at once: one walk per window over all the strings,
// from the highest down, where each string either sounds one of its candidates or stays
// silent, so that the choices of the upper strings are made once for all the subsets that
// hold them. The fingerings of one subset come in the order of its own walk (the silent
// strings only change which subset a choice belongs to); they are gathered per subset at the
// end. Every refusal holds for each subset still open: the strings below offer at most the
// union of what they hold, and at most as many notes as they have candidates in the window.
class Subset_walk {
  public:
    Subset_walk(const Guitar& guitar_val, const Chord_shape* shape_val,
                const Candidate_index& index_val, int fewest_val, const Walk_rules& rules_val,
                Guitar_chord_list& res_val)
        : guitar(guitar_val),
          shape(shape_val),
          index(index_val),
          n(guitar_val.get_num_gstrings()),
          fewest(std::max(fewest_val, 1)),
          rules(index_val.rules),
          by_bits(index_val.pitch_bits && !rules.unisons),
          may_clash(index_val.may_clash),
          walk_rules(rules_val),
          ruled(!rules_val.refuse_nothing()),
          bass_ruled(rules_val.rule_the_bass()),
          res(res_val) {
        // Room for the fingerings of a common chord at once, rather than a growth step each
        // few of them.
        ranks.reserve(256);
    }

    // Out of line: inlined into get_all_chords, the walk and its first levels of choices
    // came out more costly.
    [[gnu::noinline]] void walk() {
        const int num_frets = guitar.get_num_frets();
        const std::int64_t span = guitar.get_chord_max_num_frets();
        auto bounded_end = [&](std::int64_t first, std::int64_t end) {
            return static_cast<int>(std::max(first, std::min<std::int64_t>(end, num_frets)));
        };
        int first = guitar.get_capo_idx();
        int end = bounded_end(first, first + span + 1);
        while (first < num_frets) {
            walk_from(set_window(first,
                                 [&](int s) {
                                     const int* first_at = index.first_at[s];
                                     lists[s] = index.walk_notes[s].data();
                                     from[s] = first_at[first];
                                     to[s] = first_at[end];
                                     if (is_silenced(s)) to[s] = from[s];
                                     return to[s] != from[s] &&
                                            first_at[first + 1] != first_at[first];
                                 }),
                      index.required_degree_bits);
            ++first;
            end = bounded_end(first, first + span);
        }
        if (guitar.get_reach().open_outside_span) walk_open_outside_spans();
        gather_subsets();
    }

  private:
    // Beyond the degrees of a chord, a walk may ask for notes of other kinds, each one bit
    // above the degrees' 32 in `missing`, that a note gives through Walk_note::need_bits.
    static constexpr std::uint32_t open_need = 1;    // an open string
    static constexpr std::uint32_t beyond_need = 2;  // a fret the lowest window does not hold
    static std::uint64_t bits_of(const Walk_note& note) {
        return note.degree_bit | std::uint64_t{note.need_bits} << 32;
    }
    // The required degrees only: each needs a note of its own, where one note may meet a
    // need as well as sound a degree.
    static unsigned degrees_of(std::uint64_t missing) { return static_cast<unsigned>(missing); }

    // Walks the window set up, from its highest string `top` (none when negative).
    void walk_from(int top, std::uint64_t required) {
        if (top >= 0 && by_bits) {
            choose_bits(top, 0, false, required, 0, 0, 0);
        } else if (top >= 0) {
            choose(top, 0, false, required, 0);
        }
    }

    // The window from fret `first` and what the strings below each string offer in it, where
    // `range(s)` points string s at its candidates (lists, from, to) and tells whether one
    // lies at the first fret; the highest string with a candidate there, or -1 when no
    // fingering can come from it.
    template <class Range>
    int set_window(int first, Range range) {
        start_fret = first;
        int highest = std::numeric_limits<int>::min();
        bool at_first = false;
        std::uint64_t degrees = 0;
        int count = 0;
        int last = -1;
        int lowest_bass = std::numeric_limits<int>::max();
        for (int s = 0; s < n; ++s) {
            max_pitch_below[s] = highest;
            first_fret_below[s] = at_first;
            degrees_below[s] = degrees;
            num_below[s] = count;
            next_below[s] = last;
            lowest_bass_below[s] = lowest_bass;
            const bool at_fret = range(s);
            if (from[s] == to[s]) continue;
            // Each list ascends in pitch.
            const Walk_note* list = lists[s];
            highest = std::max(highest, list[to[s] - 1].pitch);
            for (int idx = from[s]; idx < to[s]; ++idx) degrees |= bits_of(list[idx]);
            if (bass_ruled) {
                for (int idx = from[s]; idx < to[s]; ++idx) {
                    if (!may_be_bass(list[idx])) continue;
                    lowest_bass = std::min(lowest_bass, list[idx].pitch);
                    break;
                }
            }
            at_first = at_first || at_fret;
            ++count;
            last = s;
        }
        return at_first && count >= fewest ? last : -1;
    }

    // Chooses what the string `s` plays, the `m` notes of the strings above in `chosen`
    // (those of `mask`), leaving the required degrees `missing` unsounded.
    void choose(int s, int m, bool has_first_fret, std::uint64_t missing, unsigned mask) {
        const Walk_note* list = lists[s];
        const int placed = m + 1;
        int at = -1;  // where this string's note stands, once one is placed
        for (int idx = from[s]; idx < to[s]; ++idx) {
            const Walk_note& note = list[idx];
            const auto [taken, at_first, still_missing] =
                may_take(s, note, has_first_fret, missing);
            if (!taken) continue;
            at = place_in_pitch_order(chosen, m, at, note);
            judge_placed(s, placed, at, at_first, still_missing, mask | 1u << s);
        }
        take_out_of_pitch_order(chosen, m, at);
        if (may_stay_silent(s, m, has_first_fret, missing) &&
            (m == 0 || bass_may_come(*chosen[0], s))) {
            choose(next_below[s], m, has_first_fret, missing, mask);
        }
    }

    // What the notes above hold with a note of string `s` added: a note at the window's first
    // fret, and the required degrees still unsounded. `taken` is false when the strings below
    // could not supply what the notes then lack.
    struct Taken {
        bool taken;
        bool at_first;
        std::uint64_t still_missing;
    };
    Taken may_take(int s, const Walk_note& note, bool has_first_fret, std::uint64_t missing) const {
        const bool at_first = has_first_fret || note.fret == start_fret;
        const std::uint64_t still_missing = missing & ~bits_of(note);
        return {(at_first || first_fret_below[s]) && (still_missing & ~degrees_below[s]) == 0,
                at_first, still_missing};
    }

    // The note of string `s` just placed at `at` among the `placed` notes of `chosen`, those of
    // the strings `mask`.
    void judge_placed(int s, int placed, int at, bool at_first, std::uint64_t still_missing,
                      unsigned mask) {
        // may_pass, its minor ninths judged once for both questions below.
        if (may_clash && Ok_shape::clashes_at(chosen, placed, at)) return;
        // The strings below all silent: a whole voicing of the subset `mask`.
        if (still_missing == 0 && at_first && placed >= fewest &&
            Ok_shape::may_pass_unclashed(0u, chosen, placed, 0, 0, rules)) {
            add_voicing(chosen, placed, mask);
        }
        const int below = num_below[s];
        if (below > 0 && placed + below >= fewest && bass_may_come(*chosen[0], s) &&
            Ok_shape::may_pass_unclashed(degrees_of(still_missing), chosen, placed, below,
                                         max_pitch_below[s], rules)) {
            choose(next_below[s], placed, at_first, still_missing, mask);
        }
    }

    // The string `s` silent, with `m` notes above it: only when the strings below can still
    // make a voicing of enough notes.
    bool may_stay_silent(int s, int m, bool has_first_fret, std::uint64_t missing) const {
        const int below = num_below[s];
        return below > 0 && m + below >= fewest && (missing & ~degrees_below[s]) == 0 &&
               (has_first_fret || first_fret_below[s]) && popcount(degrees_of(missing)) <= below;
    }

    // A string the rules keep silent offers no candidate.
    bool is_silenced(int s) const { return (walk_rules.silent_gstrings >> s & 1u) != 0; }

    static int degree_of(const Walk_note& note) {
        return note.info != nullptr ? note.info->get_degree() : 0;
    }
    bool may_be_bass(const Walk_note& note) const {
        return walk_rules.may_be_bass(note.pitch, degree_of(note));
    }
    // With `lowest` the lowest note chosen so far, whether the strings below the string `s`
    // leave a voicing whose lowest note the rules allow: that one, or one of theirs at or
    // below it.
    bool bass_may_come(const Walk_note& lowest, int s) const {
        return !bass_ruled || lowest_bass_below[s] <= lowest.pitch || may_be_bass(lowest);
    }

    void add_voicing(const Walk_note* const* notes, int k, unsigned mask) {
        // Under rules, what they refuse by its lowest and highest notes is never judged.
        if (ruled && !walk_rules.may_pass(k, notes[0]->pitch, degree_of(*notes[0]),
                                          notes[k - 1]->pitch, degree_of(*notes[k - 1]))) {
            return;
        }
        if (try_voicing(guitar, shape, index.degrees, notes, k, res)) {
            ranks.push_back(subset_ranks[n][mask]);
        }
    }

    // choose on the notes chosen so far as the set `pitches` of their pitch bits, each found
    // in at_pitch, and the pitches a minor ninth above those that would clash, `clashed`:
    // with no pitch twice, the voicing test reads the whole set in a few word operations,
    // and no order is kept until a voicing is whole. A note on a pitch already chosen hands
    // the choices under it to choose.
    void choose_bits(int s, int m, bool has_first_fret, std::uint64_t missing, unsigned mask,
                     std::uint64_t pitches, std::uint64_t clashed) {
        // The strings left silent one after another are a loop rather than a call each.
        while (true) {
            const Walk_note* list = lists[s];
            const int below = num_below[s];
            const int placed = m + 1;
            for (int idx = from[s]; idx < to[s]; ++idx) {
                const Walk_note& note = list[idx];
                const auto [taken, at_first, still_missing] =
                    may_take(s, note, has_first_fret, missing);
                if (!taken) continue;
                const std::uint64_t bit = note.pitch_bit;
                if ((pitches & bit) != 0) {
                    const int count = notes_of(pitches, chosen);
                    judge_placed(s, placed, place_in_pitch_order(chosen, count, -1, note), at_first,
                                 still_missing, mask | 1u << s);
                    continue;
                }
                // A minor ninth with a note above or below this one.
                if (may_clash && ((clashed & bit) != 0 || (note.clash_bit & pitches) != 0)) {
                    continue;
                }
                const std::uint64_t with = pitches | bit;
                at_pitch[note.pitch_place] = &note;
                if (still_missing == 0 && at_first && placed >= fewest &&
                    spacing_may_pass(with, placed, 0u, 0, 0)) {
                    const Walk_note* voicing[max_num_gstrings];
                    notes_of(with, voicing);
                    add_voicing(voicing, placed, mask | 1u << s);
                }
                if (below > 0 && placed + below >= fewest &&
                    bass_may_come(*at_pitch[std::countr_zero(with)], s) &&
                    spacing_may_pass(with, placed, degrees_of(still_missing), below,
                                     max_pitch_below[s])) {
                    choose_bits(next_below[s], placed, at_first, still_missing, mask | 1u << s,
                                with, clashed | note.clash_bit);
                }
            }
            if (!may_stay_silent(s, m, has_first_fret, missing)) return;
            if (m > 0 && !bass_may_come(*at_pitch[std::countr_zero(pitches)], s)) return;
            s = next_below[s];
        }
    }

    // The notes of the pitch set in ascending pitch; their number.
    int notes_of(std::uint64_t pitches, const Walk_note** notes) const {
        int count = 0;
        for (; pitches != 0; pitches &= pitches - 1)
            notes[count++] = at_pitch[std::countr_zero(pitches)];
        return count;
    }

    // Ok_shape::may_pass_unclashed on the `n` notes of a pitch set without a pitch twice.
    bool spacing_may_pass(std::uint64_t pitches, int n, unsigned missing_degree_bits, int num_more,
                          int max_more_pitch) const {
        if (popcount(missing_degree_bits) > num_more) return false;
        const int base = index.lowest_pitch;
        const int lowest = std::countr_zero(pitches);
        const bool lowest_is_bass_free = num_more > 0 && max_more_pitch <= base + lowest;
        // The notes whose steps down to the next note count: all but the bass.
        const std::uint64_t upper = lowest_is_bass_free ? pitches : pitches & (pitches - 1);
        const int top = 63 - std::countl_zero(pitches);
        const std::uint64_t highest_bit = std::uint64_t{1} << top;
        if (!rules.close && (upper & (upper >> 1)) != 0) return false;  // a semitone
        // The notes with another within an octave above them; a note of `upper` without one,
        // but the highest, starts a step of more than an octave.
        const std::uint64_t within_2 = (upper >> 1) | (upper >> 2);
        const std::uint64_t within_4 = within_2 | (within_2 >> 2);
        const std::uint64_t within_8 = within_4 | (within_4 >> 4);
        const std::uint64_t within_12 = within_8 | (within_4 >> 8);
        if ((upper & ~within_12 & ~highest_bit) != 0) {
            if (num_more == 0 || lowest_is_bass_free) return false;
            int needed = 0;
            for (std::uint64_t rest = upper; (rest & (rest - 1)) != 0; rest &= rest - 1) {
                const int low = std::countr_zero(rest);
                const int high = std::countr_zero(rest & (rest - 1));
                if (high - low <= 12) continue;
                if (base + high - std::max(base + low, max_more_pitch) > 12) return false;
                needed += (high - low + 11) / 12 - 1;
                if (needed > num_more) return false;
            }
        }
        // The top two notes, once final.
        if (n >= 2) {
            const std::uint64_t rest = pitches & ~highest_bit;
            const int second = 63 - std::countl_zero(rest);
            if ((num_more == 0 || max_more_pitch <= base + second) && top - second == 12) {
                return false;
            }
        }
        return true;
    }

    // The fingerings whose open strings ring beyond the span: each later window again, each
    // string's open notes before those of the window, walked for every subset at once like
    // the ordinary windows. A voicing needs an open note, one at the window's first fret and
    // one the lowest window cannot hold: the first and last as needs beside the degrees.
    // Gathered, each subset's come after its ordinary ones, window by window.
    void walk_open_outside_spans() {
        const int num_frets = guitar.get_num_frets();
        const int capo_idx = guitar.get_capo_idx();
        const int lowest_end = lowest_window_end(guitar);
        Walk_note_list window[max_num_gstrings];
        for (int first = capo_idx + 1; first < num_frets; ++first) {
            const int end = static_cast<int>(std::max<std::int64_t>(
                first, std::min<std::int64_t>(
                           static_cast<std::int64_t>(first) + guitar.get_chord_max_num_frets(),
                           num_frets)));
            if (end <= lowest_end) continue;  // all of it lies in the lowest window
            const int top = set_window(first, [&](int s) {
                const int* first_at = index.first_at[s];
                const Walk_note* list = index.walk_notes[s].data();
                Walk_note_list& notes = window[s];
                notes.clear();
                if (is_silenced(s)) {
                    from[s] = to[s] = 0;
                    return false;
                }
                notes.assign(list + first_at[capo_idx], list + first_at[capo_idx + 1]);
                for (Walk_note& note : notes) note.need_bits = open_need;
                const std::size_t opens = notes.size();
                notes.insert(notes.end(), list + first_at[first], list + first_at[end]);
                for (std::size_t i = opens; i < notes.size(); ++i) {
                    notes[i].need_bits = notes[i].fret >= lowest_end ? beyond_need : 0;
                }
                lists[s] = notes.data();
                from[s] = 0;
                to[s] = static_cast<int>(notes.size());
                return first_at[first + 1] != first_at[first];
            });
            walk_from(top,
                      index.required_degree_bits | std::uint64_t{open_need | beyond_need} << 32);
        }
    }

    // Puts the fingerings in the order of their subsets, each subset's in the order found.
    void gather_subsets() {
        if (std::is_sorted(ranks.begin(), ranks.end())) return;
        std::array<std::uint32_t, (1u << max_num_gstrings) + 1> starts{};
        for (std::uint8_t rank : ranks) ++starts[rank + 1u];
        for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
        const std::vector<Guitar_chord*> found(res.begin(), res.end());
        for (std::size_t i = 0; i < found.size(); ++i) res[starts[ranks[i]]++] = found[i];
    }

    const Guitar& guitar;
    const Chord_shape* shape;
    const Candidate_index& index;
    int n;
    int fewest;
    Voicing_rules rules;
    bool by_bits;  // choose_bits walks: the pitches fit in a word, and no two may be equal
    bool may_clash;
    const Walk_rules& walk_rules;
    bool ruled;       // walk_rules may refuse a voicing
    bool bass_ruled;  // and may refuse its lowest note
    Guitar_chord_list& res;
    std::vector<std::uint8_t> ranks;                // the subset rank of every fingering in `res`
    const Walk_note* lists[max_num_gstrings] = {};  // each string's candidates
    int start_fret = 0;
    int from[max_num_gstrings] = {};
    int to[max_num_gstrings] = {};
    // What the strings below each string offer in the window: their highest pitch, whether
    // one has a note at the first fret, the degree bits they can sound, how many have a
    // candidate, and the highest of those (-1 for none).
    int max_pitch_below[max_num_gstrings] = {};
    bool first_fret_below[max_num_gstrings] = {};
    std::uint64_t degrees_below[max_num_gstrings] = {};  // bits_of the notes they hold
    int num_below[max_num_gstrings] = {};
    int next_below[max_num_gstrings] = {};
    // Under rules for the lowest note, the lowest pitch the strings below offer that they
    // allow as the lowest note (INT_MAX for none).
    int lowest_bass_below[max_num_gstrings] = {};
    const Walk_note* chosen[max_num_gstrings] = {};
    const Walk_note* at_pitch[64] = {};  // the note chosen on each pitch of choose_bits' set
};

}  // namespace

void Guitar::get_chords(int root_note, const Counted_handle<Chord_shape>& chord_shape,
                        const int* gstrings, int num_gstrings_val, const Guitar_note_list* notes,
                        const int* num_notes, Guitar_chord_list& res) const {
    walk_windows(*this, chord_shape.get(), gstrings, num_gstrings_val,
                 Candidate_index(*this, root_note, *chord_shape, notes, num_notes), res);
}

void Guitar::get_chords(int root_note, const Counted_handle<Chord_shape>& chord_shape,
                        int start_fret, int end_fret, const int* gstrings, int num_gstrings_val,
                        const Guitar_note_list* notes, const int* num_notes,
                        const int* cur_note_idxs, Guitar_chord_list& res) const {
    if (num_gstrings_val <= 0) return;
    int from[max_num_gstrings] = {};
    int to[max_num_gstrings] = {};
    for (int i = 0; i < num_gstrings_val; ++i) {
        const int s = gstrings[i];
        from[s] = cur_note_idxs[s];
        to[s] = from[s];
        while (to[s] < num_notes[s] && notes[s][to[s]]->get_fret() < end_fret) ++to[s];
    }
    const Candidate_index index(*this, root_note, *chord_shape, notes, num_notes);
    Window_walk(*this, index.degrees, chord_shape.get(), start_fret, gstrings, num_gstrings_val,
                index.walk_notes, index.required_degree_bits, from, to, res)
        .walk();
}

std::vector<int> get_degrees_no_shape_holds(const Guitar& guitar, int root_note,
                                            const Counted_handle<Chord_shape>& chord_shape) {
    std::vector<int> unheld;
    if (!chord_shape) return unheld;
    const Chord_shape& shape = *chord_shape;
    if (typeid(shape) != typeid(Tetra_chord_shape)) return unheld;
    Guitar_chord_list list;
    get_all_chords(guitar, root_note, chord_shape, list);
    if (!list.empty()) return unheld;
    const Chord_shape_note* const* entries;
    int count;
    chord_shape->get_shape(entries, count);
    for (int i = 0; i < count; ++i) {
        const int degree = entries[i]->get_degree();
        if (chord_shape->is_degree_optional(degree)) continue;
        // The same chord with this degree optional; change_note leaves the root as it is.
        auto* copy = static_cast<Tetra_chord_shape*>(chord_shape->get_dyn_copy());
        const Counted_handle<Chord_shape> without(copy);
        if (!copy->change_note(degree, 0, true)) continue;
        get_all_chords(guitar, root_note, without, list);
        if (!list.empty()) unheld.push_back(degree);
    }
    return unheld;
}

bool get_next_vector(const int* start_vec, const int* end_vec, int* cur_vec, const int* idxs,
                     int num_idxs) {
    int i = 0;
    while (i < num_idxs && cur_vec[idxs[i]] == end_vec[idxs[i]] - 1) ++i;
    if (i == num_idxs) return false;
    ++cur_vec[idxs[i]];
    for (int j = 0; j < i; ++j) cur_vec[idxs[j]] = start_vec[idxs[j]];
    return true;
}

// ---- String subsets ----

namespace {

constexpr int binomial(int n, int k) {
    int r = 1;
    for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
    return r;
}

// Every combination of K of the strings 0..N-1, each ascending, in lexicographic order.
template <int N, int K>
constexpr std::array<std::array<int, K>, binomial(N, K)> make_gstring_table() {
    std::array<std::array<int, K>, binomial(N, K)> table{};
    std::array<int, K> cur{};
    for (int i = 0; i < K; ++i) cur[i] = i;
    for (int row = 0; row < binomial(N, K); ++row) {
        table[row] = cur;
        int i = K - 1;
        while (i >= 0 && cur[i] == N - K + i) --i;
        if (i < 0) break;
        ++cur[i];
        for (int j = i + 1; j < K; ++j) cur[j] = cur[j - 1] + 1;
    }
    return table;
}

}  // namespace

constexpr auto four_gstrings_4 = make_gstring_table<4, 4>();
constexpr auto five_gstrings_5 = make_gstring_table<5, 5>();
constexpr auto four_gstrings_5 = make_gstring_table<5, 4>();
constexpr auto six_gstrings_6 = make_gstring_table<6, 6>();
constexpr auto five_gstrings_6 = make_gstring_table<6, 5>();
constexpr auto four_gstrings_6 = make_gstring_table<6, 4>();
constexpr auto seven_gstrings_7 = make_gstring_table<7, 7>();
constexpr auto six_gstrings_7 = make_gstring_table<7, 6>();
constexpr auto five_gstrings_7 = make_gstring_table<7, 5>();
constexpr auto four_gstrings_7 = make_gstring_table<7, 4>();

static_assert(four_gstrings_5[3][0] == 0 && four_gstrings_5[3][1] == 2 &&
              four_gstrings_5[4][0] == 1);
static_assert(four_gstrings_7.size() == 35 && four_gstrings_7.back()[0] == 3);

namespace {
template <class Table>
void get_table_chords(const Guitar& guitar, const Chord_shape* shape, const Table& table,
                      const Candidate_index& index, Guitar_chord_list& res) {
    if (static_cast<int>(table.front().size()) < guitar.get_reach().min_num_gstrings) return;
    for (const auto& gstrings : table) {
        walk_windows(guitar, shape, gstrings.data(), static_cast<int>(gstrings.size()), index, res);
    }
}

// Every combination of `k` of the guitar's strings, in the order of the tables above.
void get_fewer_gstring_chords(const Guitar& guitar, const Chord_shape* shape, int k,
                              const Candidate_index& index, Guitar_chord_list& res) {
    const int n = guitar.get_num_gstrings();
    if (k < 1 || k > n) return;
    int gstrings[max_num_gstrings];
    for (int i = 0; i < k; ++i) gstrings[i] = i;
    while (true) {
        walk_windows(guitar, shape, gstrings, k, index, res);
        int i = k - 1;
        while (i >= 0 && gstrings[i] == n - k + i) --i;
        if (i < 0) return;
        ++gstrings[i];
        for (int j = i + 1; j < k; ++j) gstrings[j] = gstrings[j - 1] + 1;
    }
}
}  // namespace

void get_all_chords(const Guitar& guitar, int root_note,
                    const Counted_handle<Chord_shape>& chord_shape, Guitar_chord_list& res,
                    const Walk_rules& rules) {
    res.destroy_all();
    // The fingerings point at the chord type and read it again when first scored.
    res.shape = chord_shape;
    if (!chord_shape || rules.none) return;
    const int n = guitar.get_num_gstrings();
    const int fewest = guitar.get_reach().min_num_gstrings;
    if (n < std::min(4, fewest) || n > max_num_gstrings) return;
    // Built once: every subset draws the same candidates, which its fingerings share.
    Guitar_note_list notes[max_num_gstrings];
    int num_notes[max_num_gstrings] = {};
    guitar.get_chord_notes(root_note, chord_shape, notes, num_notes);
    const Candidate_index index(guitar, root_note, *chord_shape, notes, num_notes);
    Subset_walk(guitar, chord_shape.get(), index, fewest, rules, res).walk();
}

// The walk of every subset on its own, in the order of the tables: what Subset_walk does at
// once, kept as the plain form of the enumeration.
void get_all_chords_by_subset(const Guitar& guitar, int root_note,
                              const Counted_handle<Chord_shape>& chord_shape,
                              Guitar_chord_list& res) {
    res.destroy_all();
    res.shape = chord_shape;
    if (!chord_shape) return;
    const int n = guitar.get_num_gstrings();
    const int fewest = guitar.get_reach().min_num_gstrings;
    if (n < std::min(4, fewest) || n > max_num_gstrings) return;
    Guitar_note_list notes[max_num_gstrings];
    int num_notes[max_num_gstrings] = {};
    guitar.get_chord_notes(root_note, chord_shape, notes, num_notes);
    const Candidate_index index(guitar, root_note, *chord_shape, notes, num_notes);
    auto walk = [&](const auto& table) {
        get_table_chords(guitar, chord_shape.get(), table, index, res);
    };
    switch (n) {
        case 4:
            walk(four_gstrings_4);
            break;
        case 5:
            walk(five_gstrings_5);
            walk(four_gstrings_5);
            break;
        case 6:
            walk(six_gstrings_6);
            walk(five_gstrings_6);
            walk(four_gstrings_6);
            break;
        case 7:
            walk(seven_gstrings_7);
            walk(six_gstrings_7);
            walk(five_gstrings_7);
            walk(four_gstrings_7);
            break;
        default:
            break;
    }
    // Fewer than four strings only when the reach allows them, after every larger subset.
    for (int k = std::min(n, 3); k >= fewest; --k) {
        get_fewer_gstring_chords(guitar, chord_shape.get(), k, index, res);
    }
}

}  // namespace Velmora
