// Cost of enumerating every fingering of a chord: C, C13 and Cm7b5 on the standard guitar
// and on a seven-string guitar with 24 frets, and a sweep of 12 roots over catalogue chord
// types. Counters: the candidates that reached the voicing test, those that reached the
// evaluator, the fingerings kept, and the time per candidate (and per chord for the sweep).
//
//   bin/enumeration_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "filter/ok_shape.h"
#include "guitar/chord_evaluator.h"
#include "guitar/guitar.h"
#include "guitar/guitar_chord.h"
#include "theory/chord_shape.h"
#include "theory/chord_shape_mgr.h"

namespace {

using namespace Velmora;

using Shape_handle = Counted_handle<Chord_shape>;

// The sweep starts here and adds 0 to 11, so it covers the roots 48 to 59, one octave.
constexpr int root_c = 48;

// Each count is a subset of the one before it, so candidates >= voiced >= kept.
struct Work {
    std::int64_t candidates = 0;  // reached the voicing test
    std::int64_t voiced = 0;      // passed it and reached the evaluator
    // Passed the evaluator's playability test. enumerate_one requires this to equal the length of
    // the list from get_all_chords.
    std::int64_t kept = 0;
};

// Walks the same string subsets, windows and combinations as the enumeration, counting
// instead of building fingerings; run once per benchmark, outside the timed loop.
Work count_work(const Guitar& g, int root, const Shape_handle& shape) {
    Work work;
    const int n = g.get_num_gstrings();
    const int capo = g.get_capo_idx();
    const std::int64_t span = g.get_chord_max_num_frets();
    const int frets = g.get_num_frets();
    // Clamps a window's exclusive end to the fret count, and never below its first fret. The sums
    // are made in 64 bits, so a large span cannot overflow before the clamp. With 12 frets and a
    // span of 4, a window starting at 10 ends at 12 and holds frets 10 and 11.
    auto bounded = [&](std::int64_t first, std::int64_t end) {
        return static_cast<int>(std::max(first, std::min<std::int64_t>(end, frets)));
    };
    // Goes from the full set of strings down to subsets of four. The k true values start at the
    // front, the greatest arrangement in lexicographic order, so prev_permutation visits each
    // subset once and then ends the loop. Six strings give 1 + 6 + 15 = 22 subsets.
    for (int k = n; k >= 4; --k) {
        std::vector<bool> pick(static_cast<std::size_t>(n), false);
        std::fill(pick.begin(), pick.begin() + k, true);
        do {
            int gstrings[max_num_gstrings];
            int m = 0;
            for (int s = 0; s < n; ++s) {
                if (pick[static_cast<std::size_t>(s)]) gstrings[m++] = s;
            }
            Guitar_note_list notes[max_num_gstrings];
            int num_notes[max_num_gstrings];
            g.get_chord_notes(root, shape, notes, num_notes);
            // The window at the capo is one fret wider than the others, so that open strings leave
            // a full span beside them. With capo 0, a span of 4 and 12 frets, the windows are
            // frets 0-4, 1-4, 2-5 and so on, down to fret 11 alone.
            for (int first = capo, end = bounded(first, first + span + 1); first < frets;
                 ++first, end = bounded(first, first + span)) {
                // These are indexed by string number, like notes, and not by position in gstrings.
                // For a chosen string, [from, to) is the run of its notes inside the window and
                // pos is the one currently picked. The scans below rely on each string's notes
                // being in ascending fret order.
                int from[max_num_gstrings] = {}, to[max_num_gstrings] = {},
                    pos[max_num_gstrings] = {};
                bool ok = true, at_first = false;
                for (int i = 0; i < m && ok; ++i) {
                    const int s = gstrings[i];
                    int idx = 0;
                    while (idx < num_notes[s] && notes[s][idx]->get_fret() < first) ++idx;
                    ok = idx < num_notes[s] && notes[s][idx]->get_fret() < end;
                    if (!ok) break;
                    at_first = at_first || notes[s][idx]->get_fret() == first;
                    from[s] = pos[s] = to[s] = idx;
                    while (to[s] < num_notes[s] && notes[s][to[s]]->get_fret() < end) ++to[s];
                }
                // A string without a note in the window rules out the whole subset here. If no
                // string has a note at the first fret, no combination can start there, and a later
                // window will count them.
                if (!ok || !at_first) continue;
                do {
                    Guitar_note_handle chord[max_num_gstrings];
                    bool starts = false;
                    for (int i = 0; i < m; ++i) {
                        chord[i] = notes[gstrings[i]][pos[gstrings[i]]];
                        starts = starts || chord[i]->get_fret() == first;
                    }
                    // Keeps a combination from being counted in two windows: frets 3, 3, 4, 5
                    // count only in the window starting at 3. In a do-while, continue jumps to the
                    // condition, so get_next_vector still advances to the next combination.
                    if (!starts) continue;
                    ++work.candidates;
                    // Sorted before the voicing test and the evaluator, which both receive the
                    // notes in this order. Notes that compare equal stay in string order.
                    std::stable_sort(chord, chord + m);
                    if (!ok_shape_p.eval(root, shape.get(), chord, m)) continue;
                    ++work.voiced;
                    Chord_evaluator evaluator(chord, m, capo);
                    if (evaluator.is_chord_playable()) ++work.kept;
                } while (get_next_vector(from, to, pos, gstrings, m));
            }
        } while (std::prev_permutation(pick.begin(), pick.end()));
    }
    return work;
}

Classical_guitar standard_guitar() {
    return Classical_guitar();
}

// The standard tuning with one more string five semitones below the lowest, 24 frets and a span of
// 5. A wider span and more strings multiply the combinations in each window.
Classical_guitar seven_string_guitar() {
    Classical_guitar g;
    const int tuning[] = {35, 40, 45, 50, 55, 59, 64};
    g.set_tuning(tuning, 7);
    g.set_num_frets(24);
    g.set_chord_max_num_frets(5);
    return g;
}

void set_counters(benchmark::State& state, const Work& work, std::int64_t chords) {
    using benchmark::Counter;
    state.counters["candidates"] = static_cast<double>(work.candidates);
    state.counters["voiced"] = static_cast<double>(work.voiced);
    state.counters["kept"] = static_cast<double>(work.kept);
    // An inverted iteration-invariant rate reports time divided by items. If one iteration takes 2
    // ms over 1000 candidates, this shows 2 microseconds.
    state.counters["per_candidate"] =
        Counter(static_cast<double>(work.candidates),
                Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["per_chord"] =
        Counter(static_cast<double>(chords), Counter::kIsIterationInvariantRate | Counter::kInvert);
}

void enumerate_one(benchmark::State& state, const Guitar& g, const char* formula) {
    const Shape_handle shape(new Tetra_chord_shape(u"bench", {u""}, formula));
    const Work work = count_work(g, root_c, shape);
    Guitar_chord_list list;
    get_all_chords(g, root_c, shape, list);
    // Guards the per-candidate figure: a change to the enumeration's rules has to be made in
    // count_work too, or the benchmark stops with this error. Only the number of kept fingerings
    // is compared.
    if (static_cast<std::int64_t>(list.size()) != work.kept) {
        state.SkipWithError("the counting walk disagrees with the enumeration");
        return;
    }
    for (auto _ : state) {
        get_all_chords(g, root_c, shape, list);
        benchmark::DoNotOptimize(list.data());
    }
    set_counters(state, work, 1);
}

// The benchmark argument indexes this array, so its order has to match the argument list given at
// the registrations, and a new formula needs a wider DenseRange.
const char* const formulas[] = {"1,3,5", "1,3,(5),b7,(9),13", "1,b3,b5,b7"};

void BM_standard(benchmark::State& state) {
    // The temporary guitar lives until enumerate_one returns, so the reference stays valid through
    // the timed loop.
    enumerate_one(state, standard_guitar(), formulas[state.range(0)]);
}
void BM_seven_strings_24_frets(benchmark::State& state) {
    enumerate_one(state, seven_string_guitar(), formulas[state.range(0)]);
}

// Every catalogue chord type at a stride that keeps at least 24 of them.
std::vector<Shape_handle> sweep_shapes() {
    // The catalogue in the resource path is preferred, and the one in the source tree is used when
    // that cannot be opened.
    const std::string beside = get_resource_path() + "chord_types.xml";
    const std::string path = std::ifstream(beside).good()
                                 ? beside
                                 : std::string(TAVRILO_SOURCE_DIR) + "/data/chord_types.xml";
    std::vector<Shape_handle> shapes;
    try {
        const Chord_shape_mgr mgr(path);
        // A catalogue of 100 types gives a stride of 4 and keeps 25 of them. With fewer than 48
        // types the stride is 1 and the whole catalogue is used.
        const int stride = std::max(1, mgr.get_num_shapes() / 24);
        for (int i = 0; i < mgr.get_num_shapes(); i += stride)
            shapes.push_back(mgr.get_chord_shape(i));
    } catch (const char*) {
        // A failed read returns an empty list, which the caller's size check turns into a skipped
        // benchmark.
        shapes.clear();
    }
    return shapes;
}

void BM_sweep_12_roots(benchmark::State& state) {
    const std::vector<Shape_handle> shapes = sweep_shapes();
    if (shapes.size() < 20) {
        state.SkipWithError("catalogue not found or too small");
        return;
    }
    const Classical_guitar g = standard_guitar();
    // Totals over the same shapes and roots as the timed loop, gathered beforehand so that
    // counting costs no measured time.
    Work work;
    for (const Shape_handle& shape : shapes) {
        for (int root = root_c; root < root_c + 12; ++root) {
            const Work w = count_work(g, root, shape);
            work.candidates += w.candidates;
            work.voiced += w.voiced;
            work.kept += w.kept;
        }
    }
    Guitar_chord_list list;
    for (auto _ : state) {
        for (const Shape_handle& shape : shapes) {
            for (int root = root_c; root < root_c + 12; ++root) {
                get_all_chords(g, root, shape, list);
                benchmark::DoNotOptimize(list.data());
            }
        }
    }
    state.counters["chord_types"] = static_cast<double>(shapes.size());
    set_counters(state, work, static_cast<std::int64_t>(shapes.size()) * 12);
}

// Arguments: 0 = C, 1 = C13, 2 = Cm7b5.
BENCHMARK(BM_standard)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_seven_strings_24_frets)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
// One iteration enumerates at least 20 x 12 = 240 chords, hence milliseconds.
BENCHMARK(BM_sweep_12_roots)->Unit(benchmark::kMillisecond);

}  // namespace
