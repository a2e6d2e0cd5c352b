#include "guitar/guitar.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "filter/ok_shape.h"
#include "guitar/chord_evaluator.h"
#include "guitar/guitar_chord.h"
#include "theory/internal_error.h"
#include "theory/pitch.h"

namespace Velmora {

// ---- Guitar_chord_list ----

Guitar_chord_list::~Guitar_chord_list() {
    destroy_all();
}

void Guitar_chord_list::destroy_all() {
    for (Guitar_chord* chord : *this) delete chord;
    clear();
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

void Guitar::get_gh_notes(const Chord_note& note, Guitar_note_list* notes) const {
    const int p = note.get_pitch();
    for (int s = 0; s < num_gstrings; ++s) {
        const int open = tuning[s];
        for (int f = (pitch_class(p) + 12 - pitch_class(open)) % 12; f < num_frets; f += 12) {
            if (f >= capo_idx) {
                notes[s].emplace_back(new Guitar_chord_note(note.get_chord_info(), open + f, f, s));
            }
        }
    }
}

void Guitar::get_chord_notes(int root_note, const Counted_handle<Chord_shape>& chord_shape,
                             Guitar_note_list* notes, int* num_notes) const {
    for (int s = 0; s < max_num_gstrings; ++s) notes[s].clear();
    const Chord_shape_note* const* entries;
    int count;
    chord_shape->get_shape(entries, count);
    bool bass_is_chord_tone = false;
    for (int i = 0; i < count; ++i) {
        const int pitch = root_note + static_cast<int>(entries[i]->get_root_dist());
        get_gh_notes(Chord_note(entries[i], pitch), notes);
        if (same_pitch_class(pitch, chord_shape->get_altered_bass())) bass_is_chord_tone = true;
    }
    if (chord_shape->use_altered_bass() && !bass_is_chord_tone) {
        get_gh_notes(Chord_note(nullptr, chord_shape->get_altered_bass()), notes);
    }
    for (int s = 0; s < max_num_gstrings; ++s) {
        std::stable_sort(notes[s].begin(), notes[s].end());
        num_notes[s] = static_cast<int>(notes[s].size());
    }
}

// ---- Enumeration ----

void Guitar::get_chords(int root_note, const Counted_handle<Chord_shape>& chord_shape,
                        const int* gstrings, int num_gstrings_val, Guitar_chord_list& res) const {
    Guitar_note_list notes[max_num_gstrings];
    int num_notes[max_num_gstrings] = {};
    get_chords(root_note, chord_shape, gstrings, num_gstrings_val, notes, num_notes, res);
}

void Guitar::get_chords(int root_note, const Counted_handle<Chord_shape>& chord_shape,
                        const int* gstrings, int num_gstrings_val, Guitar_note_list* notes,
                        int* num_notes, Guitar_chord_list& res) const {
    get_chord_notes(root_note, chord_shape, notes, num_notes);
    int cur_note_idxs[max_num_gstrings] = {};
    const std::int64_t span = chord_max_num_frets;
    // Every candidate fret is below num_frets, so a window end beyond it is the same as
    // num_frets itself, and an end at or below the first fret holds nothing. A capo left
    // beyond fewer frets puts the first fret above num_frets, so no clamp range is assumed.
    auto bounded_end = [&](std::int64_t first, std::int64_t end) {
        return static_cast<int>(std::max(first, std::min<std::int64_t>(end, num_frets)));
    };
    int first = capo_idx;
    int end = bounded_end(first, first + span + 1);
    while (first < num_frets) {
        bool given_up = false;
        bool at_first = false;
        for (int i = 0; i < num_gstrings_val && !given_up; ++i) {
            const int s = gstrings[i];
            int idx = 0;
            while (idx < num_notes[s] && notes[s][idx]->get_fret() < first) ++idx;
            if (idx == num_notes[s] || notes[s][idx]->get_fret() >= end) {
                given_up = true;
            } else {
                cur_note_idxs[s] = idx;
                if (notes[s][idx]->get_fret() == first) at_first = true;
            }
        }
        if (!given_up && at_first) {
            get_chords(root_note, chord_shape, first, end, gstrings, num_gstrings_val, notes,
                       num_notes, cur_note_idxs, res);
        }
        ++first;
        end = bounded_end(first, first + span);
    }
    if (reach.open_outside_span) {
        get_open_outside_span_chords(root_note, chord_shape, gstrings, num_gstrings_val, notes,
                                     res);
    }
}

void Guitar::get_chords(int root_note, const Counted_handle<Chord_shape>& chord_shape,
                        int start_fret, int end_fret, const int* gstrings, int num_gstrings_val,
                        const Guitar_note_list* notes, const int* num_notes,
                        const int* cur_note_idxs, Guitar_chord_list& res, bool open_pass) const {
    int from[max_num_gstrings] = {};
    int to[max_num_gstrings] = {};
    int pos[max_num_gstrings] = {};
    for (int i = 0; i < num_gstrings_val; ++i) {
        const int s = gstrings[i];
        from[s] = cur_note_idxs[s];
        to[s] = from[s];
        while (to[s] < num_notes[s] && notes[s][to[s]]->get_fret() < end_fret) ++to[s];
        pos[s] = from[s];
    }
    const Chord_shape* shape = chord_shape.get();
    Guitar_note_handle chord_notes[max_num_gstrings];
    do {
        bool at_first = false;
        for (int i = 0; i < num_gstrings_val; ++i) {
            const int s = gstrings[i];
            if (notes[s][pos[s]]->get_fret() == start_fret) at_first = true;
        }
        if (!at_first) continue;
        if (open_pass && !is_open_outside_span(notes, pos, gstrings, num_gstrings_val)) continue;
        for (int i = 0; i < num_gstrings_val; ++i) {
            const int s = gstrings[i];
            chord_notes[i] = notes[s][pos[s]];
        }
        std::stable_sort(chord_notes, chord_notes + num_gstrings_val);
        if (!ok_shape_p.eval(root_note, shape, chord_notes, num_gstrings_val,
                             reach.allow_unisons)) {
            continue;
        }
        Chord_evaluator evaluator(chord_notes, num_gstrings_val, capo_idx, reach);
        if (!evaluator.is_chord_playable()) continue;
        res.push_back(new Guitar_chord(shape, chord_notes, num_gstrings_val, capo_idx, num_gstrings,
                                       evaluator));
    } while (get_next_vector(from, to, pos, gstrings, num_gstrings_val));
}

int Guitar::get_lowest_window_end() const {
    const std::int64_t end = static_cast<std::int64_t>(capo_idx) + chord_max_num_frets + 1;
    return static_cast<int>(
        std::max<std::int64_t>(capo_idx, std::min<std::int64_t>(end, num_frets)));
}

bool Guitar::is_open_outside_span(const Guitar_note_list* notes, const int* pos,
                                  const int* gstrings, int num_gstrings_val) const {
    bool has_open = false;
    int highest = capo_idx;
    for (int i = 0; i < num_gstrings_val; ++i) {
        const int fret = notes[gstrings[i]][pos[gstrings[i]]]->get_fret();
        has_open = has_open || fret == capo_idx;
        highest = std::max(highest, fret);
    }
    return has_open && highest >= get_lowest_window_end();
}

void Guitar::get_open_outside_span_chords(int root_note,
                                          const Counted_handle<Chord_shape>& chord_shape,
                                          const int* gstrings, int num_gstrings_val,
                                          const Guitar_note_list* notes,
                                          Guitar_chord_list& res) const {
    const int lowest_end = get_lowest_window_end();
    for (int first = capo_idx + 1; first < num_frets; ++first) {
        const int end = static_cast<int>(std::max<std::int64_t>(
            first, std::min<std::int64_t>(static_cast<std::int64_t>(first) + chord_max_num_frets,
                                          num_frets)));
        if (end <= lowest_end) continue;  // all of it lies in the lowest window
        // Each string's open note, then its stopped notes in the window.
        Guitar_note_list window[max_num_gstrings];
        int counts[max_num_gstrings] = {};
        bool at_first = false;
        bool empty = false;
        for (int i = 0; i < num_gstrings_val && !empty; ++i) {
            const int s = gstrings[i];
            for (const Guitar_note_handle& note : notes[s]) {
                const int fret = note->get_fret();
                if (fret == capo_idx || (fret >= first && fret < end)) window[s].push_back(note);
                at_first = at_first || fret == first;
            }
            counts[s] = static_cast<int>(window[s].size());
            empty = counts[s] == 0;
        }
        if (empty || !at_first) continue;
        const int starts[max_num_gstrings] = {};
        get_chords(root_note, chord_shape, first, end, gstrings, num_gstrings_val, window, counts,
                   starts, res, true);
    }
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
void get_table_chords(const Guitar& guitar, int root_note,
                      const Counted_handle<Chord_shape>& chord_shape, const Table& table,
                      Guitar_chord_list& res) {
    if (static_cast<int>(table.front().size()) < guitar.get_reach().min_num_gstrings) return;
    for (const auto& gstrings : table) {
        guitar.get_chords(root_note, chord_shape, gstrings.data(),
                          static_cast<int>(gstrings.size()), res);
    }
}

// Every combination of `k` of the guitar's strings, in the order of the tables above.
void get_fewer_gstring_chords(const Guitar& guitar, int root_note,
                              const Counted_handle<Chord_shape>& chord_shape, int k,
                              Guitar_chord_list& res) {
    const int n = guitar.get_num_gstrings();
    if (k < 1 || k > n) return;
    int gstrings[max_num_gstrings];
    for (int i = 0; i < k; ++i) gstrings[i] = i;
    while (true) {
        guitar.get_chords(root_note, chord_shape, gstrings, k, res);
        int i = k - 1;
        while (i >= 0 && gstrings[i] == n - k + i) --i;
        if (i < 0) return;
        ++gstrings[i];
        for (int j = i + 1; j < k; ++j) gstrings[j] = gstrings[j - 1] + 1;
    }
}

}  // namespace

void get_all_chords(const Guitar& guitar, int root_note,
                    const Counted_handle<Chord_shape>& chord_shape, Guitar_chord_list& res) {
    res.destroy_all();
    if (!chord_shape) return;
    const int fewest = guitar.get_reach().min_num_gstrings;
    switch (guitar.get_num_gstrings()) {
        case 4:
            get_table_chords(guitar, root_note, chord_shape, four_gstrings_4, res);
            break;
        case 5:
            get_table_chords(guitar, root_note, chord_shape, five_gstrings_5, res);
            get_table_chords(guitar, root_note, chord_shape, four_gstrings_5, res);
            break;
        case 6:
            get_table_chords(guitar, root_note, chord_shape, six_gstrings_6, res);
            get_table_chords(guitar, root_note, chord_shape, five_gstrings_6, res);
            get_table_chords(guitar, root_note, chord_shape, four_gstrings_6, res);
            break;
        case 7:
            get_table_chords(guitar, root_note, chord_shape, seven_gstrings_7, res);
            get_table_chords(guitar, root_note, chord_shape, six_gstrings_7, res);
            get_table_chords(guitar, root_note, chord_shape, five_gstrings_7, res);
            get_table_chords(guitar, root_note, chord_shape, four_gstrings_7, res);
            break;
        default:
            break;
    }
    // Fewer than four strings only when the reach allows them, after every larger subset.
    for (int k = std::min(guitar.get_num_gstrings(), 3); k >= fewest; --k) {
        get_fewer_gstring_chords(guitar, root_note, chord_shape, k, res);
    }
}

}  // namespace Velmora
