#include "guitar/window_walk.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "guitar/candidates.h"
#include "guitar/guitar.h"

namespace Velmora {

void Guitar::get_chords(int root_note, const Counted_handle<Chord_shape>& chord_shape,
                        const int* gstrings, int num_gstrings_val, Guitar_chord_list& res) const {
    Guitar_note_list notes[max_num_gstrings];
    int num_notes[max_num_gstrings] = {};
    get_chord_notes(root_note, chord_shape, notes, num_notes);
    get_chords(root_note, chord_shape, gstrings, num_gstrings_val, notes, num_notes, res);
}

namespace {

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

bool get_next_vector(const int* start_vec, const int* end_vec, int* cur_vec, const int* idxs,
                     int num_idxs) {
    int i = 0;
    while (i < num_idxs && cur_vec[idxs[i]] == end_vec[idxs[i]] - 1) ++i;
    if (i == num_idxs) return false;
    ++cur_vec[idxs[i]];
    for (int j = 0; j < i; ++j) cur_vec[idxs[j]] = start_vec[idxs[j]];
    return true;
}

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

// The walk of every subset on its own, in the order of the tables: what the subset walk does
// at once, kept as the oracle the tests compare it with.
void get_all_chords_by_subset(const Guitar& guitar, int root_note,
                              const Counted_handle<Chord_shape>& chord_shape,
                              Guitar_chord_list& res) {
    res.destroy_all();
    res.shape = chord_shape;
    if (!chord_shape) return;
    if (!walks_gstrings_of(guitar)) return;
    const int n = guitar.get_num_gstrings();
    const int fewest = guitar.get_reach().min_num_gstrings;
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
