// Cost of naming the fingers of a fingering: from the barres an enumerated fingering
// records, and for a typed one, which the evaluator judges first. The fingerings are every
// fingering of C, C13 and Cm7b5 on a seven-string guitar with 24 frets; the counter gives the
// time per fingering.
//
//   bin/finger_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "guitar/finger_assignment.h"
#include "guitar/guitar.h"
#include "guitar/guitar_chord.h"
#include "theory/chord_shape.h"

namespace {

using namespace Velmora;

const char* const formulas[] = {"1,3,5", "1,3,(5),b7,(9),13", "1,b3,b5,b7"};

// Enumerated once, outside the timed loop.
void fingerings(Guitar_chord_list& list, int formula) {
    Classical_guitar g;
    const int tuning[] = {35, 40, 45, 50, 55, 59, 64};
    g.set_tuning(tuning, 7);
    g.set_num_frets(24);
    g.set_chord_max_num_frets(5);
    const Counted_handle<Chord_shape> shape(
        new Tetra_chord_shape(u"bench", {u""}, formulas[formula]));
    get_all_chords(g, 48, shape, list);
}

void per_fingering(benchmark::State& state, const Guitar_chord_list& list) {
    state.counters["fingerings"] = static_cast<double>(list.size());
    state.counters["per_fingering"] = benchmark::Counter(
        static_cast<double>(list.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_assign_fingers(benchmark::State& state) {
    Guitar_chord_list list;
    fingerings(list, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const Guitar_chord* chord : list) benchmark::DoNotOptimize(assign_fingers(*chord));
    }
    per_fingering(state, list);
}

void BM_assign_typed_fingers(benchmark::State& state) {
    Guitar_chord_list list;
    fingerings(list, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const Guitar_chord* chord : list)
            benchmark::DoNotOptimize(assign_typed_fingers(*chord));
    }
    per_fingering(state, list);
}

// Arguments: 0 = C, 1 = C13, 2 = Cm7b5.
BENCHMARK(BM_assign_fingers)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_assign_typed_fingers)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
