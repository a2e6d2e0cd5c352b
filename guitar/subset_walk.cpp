#include "guitar/subset_walk.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <typeinfo>
#include <vector>

#include "guitar/candidates.h"
#include "guitar/guitar.h"
#include "theory/chord_shape.h"

namespace Velmora {

namespace {

// The rank of every string subset of an instrument of `n` strings in the order their
// fingerings follow one another: more strings first, then the subsets of one size in the
// lexicographic order of their ascending strings (the order of the window walk's subset tables).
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
          frets_ruled(rules_val.rule_the_frets()),
          required(index_val.required_degree_bits | rules_val.degree_bits),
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
            // Every voicing of a window starts at its first fret and ends before its end.
            if (!walk_rules.may_start_at(first) || first > walk_rules.end_high ||
                end <= walk_rules.end_low) {
                ++first;
                end = bounded_end(first, first + span);
                continue;
            }
            walk_from(set_window(first,
                                 [&](int s) {
                                     const int* first_at = index.first_at[s];
                                     lists[s] = index.walk_notes[s].data();
                                     from[s] = first_at[first];
                                     to[s] = first_at[fret_end(end)];
                                     if (is_silenced(s)) to[s] = from[s];
                                     return to[s] != from[s] &&
                                            first_at[first + 1] != first_at[first];
                                 }),
                      required);
            ++first;
            end = bounded_end(first, first + span);
        }
        // Those voicings have an open string, and start at the capo.
        if (guitar.get_reach().open_outside_span &&
            walk_rules.may_start_at(guitar.get_capo_idx())) {
            walk_open_outside_spans();
        }
        gather_subsets();
    }

  private:
    // Beyond the degrees of a chord, a walk may ask for notes of other kinds, each a bit
    // above the degrees' slots in `missing`, that a note gives through Walk_note::walk_bits.
    static constexpr unsigned open_need = 1u << 30;    // an open string
    static constexpr unsigned beyond_need = 1u << 31;  // a fret the lowest window does not hold
    static constexpr unsigned needs = open_need | beyond_need;
    static_assert(Tetra_chord_shape::num_slots <= 30, "the needs lie above every degree's slot");
    static unsigned bits_of(const Walk_note& note) { return note.walk_bits; }
    // The required degrees only: each needs a note of its own, where one note may meet a
    // need as well as sound a degree.
    static unsigned degrees_of(unsigned missing) { return missing & ~needs; }

    // Walks the window set up, from its highest string `top` (none when negative).
    void walk_from(int top, unsigned required) {
        if (top >= 0 && by_bits) {
            // Apart with and without rules, whose tests on every choice are then left out.
            if (ruled) {
                choose_bits<true>(top, 0, false, required, 0, 0, 0);
            } else {
                choose_bits<false>(top, 0, false, required, 0, 0, 0);
            }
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
        unsigned degrees = 0;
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
    void choose(int s, int m, bool has_first_fret, unsigned missing, unsigned mask) {
        const Walk_note* list = lists[s];
        const int placed = m + 1;
        int at = -1;  // where this string's note stands, once one is placed
        const int end = walk_rules.may_sound(mask | 1u << s) ? to[s] : from[s];
        for (int idx = from[s]; idx < end; ++idx) {
            const Walk_note& note = list[idx];
            const auto [taken, at_first, still_missing] =
                may_take(s, note, has_first_fret, missing);
            if (!taken) continue;
            at = place_in_pitch_order(chosen, m, at, note);
            judge_placed(s, placed, at, at_first, still_missing, mask | 1u << s);
        }
        take_out_of_pitch_order(chosen, m, at);
        if (may_stay_silent(s, m, has_first_fret, missing) && walk_rules.may_skip_below(mask) &&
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
        unsigned still_missing;
    };
    Taken may_take(int s, const Walk_note& note, bool has_first_fret, unsigned missing) const {
        const bool at_first = has_first_fret || note.fret == start_fret;
        const unsigned still_missing = missing & ~bits_of(note);
        return {(at_first || first_fret_below[s]) && (still_missing & ~degrees_below[s]) == 0,
                at_first, still_missing};
    }

    // The note of string `s` just placed at `at` among the `placed` notes of `chosen`, those of
    // the strings `mask`.
    void judge_placed(int s, int placed, int at, bool at_first, unsigned still_missing,
                      unsigned mask) {
        // may_pass, its minor ninths judged once for both questions below.
        if (may_clash && Ok_shape::clashes_at(chosen, placed, at)) return;
        // The strings below all silent: a whole voicing of the subset `mask`.
        if (still_missing == 0 && at_first && placed >= fewest && may_be_lowest(*chosen[0]) &&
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
    bool may_stay_silent(int s, int m, bool has_first_fret, unsigned missing) const {
        const int below = num_below[s];
        return below > 0 && m + below >= fewest && (missing & ~degrees_below[s]) == 0 &&
               (has_first_fret || first_fret_below[s]) && popcount(degrees_of(missing)) <= below;
    }

    // Whether, with the strings `mask` sounding down to `s`, the rules on silent strings let
    // one below `s` sound: the next with a candidate, or one after a silence.
    bool may_go_below(unsigned mask, int s) const {
        return walk_rules.may_skip_below(mask) || walk_rules.may_sound(mask | 1u << next_below[s]);
    }

    // Where the candidates of a window that ends at fret `end` end for the rules: a fret
    // beyond the highest they allow offers none. Only for a window whose first fret they allow.
    int fret_end(int end) const {
        return walk_rules.end_high < end ? static_cast<int>(walk_rules.end_high) + 1 : end;
    }

    // A string the rules keep silent offers no candidate.
    bool is_silenced(int s) const { return (walk_rules.silent_gstrings >> s & 1u) != 0; }

    static int degree_of(const Walk_note& note) {
        return note.info != nullptr ? note.info->get_degree() : 0;
    }
    bool may_be_bass(const Walk_note& note) const {
        return walk_rules.may_be_bass(note.pitch, degree_of(note));
    }
    // Whether the rules may pass a voicing whose lowest note is `lowest`: asked before its
    // spacing, as under a bass rule most voicings fail here.
    template <bool rules_apply = true>
    bool may_be_lowest(const Walk_note& lowest) const {
        return !rules_apply || !bass_ruled || may_be_bass(lowest);
    }
    // With `lowest` the lowest note chosen so far, whether the strings below the string `s`
    // leave a voicing whose lowest note the rules allow: that one, or one of theirs at or
    // below it.
    template <bool rules_apply = true>
    bool bass_may_come(const Walk_note& lowest, int s) const {
        return !rules_apply || !bass_ruled || lowest_bass_below[s] <= lowest.pitch ||
               may_be_bass(lowest);
    }

    void add_voicing(const Walk_note* const* notes, int k, unsigned mask) {
        // Under rules, what they refuse by its lowest and highest notes or frets is never judged.
        if (ruled && !walk_rules.may_pass(k, notes[0]->pitch, degree_of(*notes[0]),
                                          notes[k - 1]->pitch, degree_of(*notes[k - 1]))) {
            return;
        }
        if (frets_ruled) {
            int start = notes[0]->fret;
            int end = start;
            for (int i = 1; i < k; ++i) {
                start = std::min(start, notes[i]->fret);
                end = std::max(end, notes[i]->fret);
            }
            if (!walk_rules.may_start_at(start) || !walk_rules.may_end_at(end)) return;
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
    template <bool rules_apply>
    void choose_bits(int s, int m, bool has_first_fret, unsigned missing, unsigned mask,
                     std::uint64_t pitches, std::uint64_t clashed) {
        // The strings left silent one after another are a loop rather than a call each.
        while (true) {
            const Walk_note* list = lists[s];
            const int below = num_below[s];
            const int placed = m + 1;
            const int end = !rules_apply || walk_rules.may_sound(mask | 1u << s) ? to[s] : from[s];
            for (int idx = from[s]; idx < end; ++idx) {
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
                    may_be_lowest<rules_apply>(lowest_of(with)) &&
                    spacing_may_pass(with, placed, 0u, 0, 0)) {
                    const Walk_note* voicing[max_num_gstrings];
                    notes_of(with, voicing);
                    add_voicing(voicing, placed, mask | 1u << s);
                }
                if (below > 0 && placed + below >= fewest &&
                    (!rules_apply || may_go_below(mask | 1u << s, s)) &&
                    bass_may_come<rules_apply>(lowest_of(with), s) &&
                    spacing_may_pass(with, placed, degrees_of(still_missing), below,
                                     max_pitch_below[s])) {
                    choose_bits<rules_apply>(next_below[s], placed, at_first, still_missing,
                                             mask | 1u << s, with, clashed | note.clash_bit);
                }
            }
            if (!may_stay_silent(s, m, has_first_fret, missing)) return;
            if (rules_apply && !walk_rules.may_skip_below(mask)) return;
            if (m > 0 && !bass_may_come<rules_apply>(lowest_of(pitches), s)) return;
            s = next_below[s];
        }
    }

    // The lowest note of a pitch set that is not empty.
    const Walk_note& lowest_of(std::uint64_t pitches) const {
        return *at_pitch[std::countr_zero(pitches) & 63];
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
            if (first > walk_rules.end_high || end <= walk_rules.end_low) continue;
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
                for (Walk_note& note : notes) note.walk_bits = note.degree_bit | open_need;
                const std::size_t opens = notes.size();
                notes.insert(notes.end(), list + first_at[first], list + first_at[fret_end(end)]);
                for (std::size_t i = opens; i < notes.size(); ++i) {
                    notes[i].walk_bits =
                        notes[i].degree_bit | (notes[i].fret >= lowest_end ? beyond_need : 0u);
                }
                lists[s] = notes.data();
                from[s] = 0;
                to[s] = static_cast<int>(notes.size());
                return first_at[first + 1] != first_at[first];
            });
            walk_from(top, required | needs);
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
    bool ruled;         // walk_rules may refuse a voicing
    bool bass_ruled;    // and may refuse its lowest note
    bool frets_ruled;   // or its lowest or highest fret
    unsigned required;  // the degree bits every voicing sounds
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
    unsigned degrees_below[max_num_gstrings] = {};  // bits_of the notes they hold
    int num_below[max_num_gstrings] = {};
    int next_below[max_num_gstrings] = {};
    // Under rules for the lowest note, the lowest pitch the strings below offer that they
    // allow as the lowest note (INT_MAX for none).
    int lowest_bass_below[max_num_gstrings] = {};
    const Walk_note* chosen[max_num_gstrings] = {};
    const Walk_note* at_pitch[64] = {};  // the note chosen on each pitch of choose_bits' set
};

}  // namespace

void get_all_chords(const Guitar& guitar, int root_note,
                    const Counted_handle<Chord_shape>& chord_shape, Guitar_chord_list& res,
                    const Walk_rules& rules) {
    res.destroy_all();
    // The fingerings point at the chord type and read it again when first scored.
    res.shape = chord_shape;
    if (!chord_shape || rules.none) return;
    if (!walks_gstrings_of(guitar)) return;
    // Built once: every subset draws the same candidates, which its fingerings share.
    Guitar_note_list notes[max_num_gstrings];
    int num_notes[max_num_gstrings] = {};
    guitar.get_chord_notes(root_note, chord_shape, notes, num_notes);
    const Candidate_index index(guitar, root_note, *chord_shape, notes, num_notes);
    Subset_walk(guitar, chord_shape.get(), index, guitar.get_reach().min_num_gstrings, rules, res)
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

}  // namespace Velmora
