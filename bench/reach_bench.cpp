// Cost of the shapes beyond the default fingering model, and of the natural order: the
// enumeration of C, C13 and Cm7b5 on the standard guitar with each reach setting, and the
// sort of their fingerings by each order. Counter: the fingerings listed.
//
//   bin/reach_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

#include "filter/guitar_chord_coln.h"
#include "guitar/guitar.h"
#include "guitar/guitar_chord.h"
#include "guitar/natural_order.h"
#include "theory/chord_shape.h"

namespace {

using namespace Velmora;

constexpr int root_c = 48;
const char* const formulas[] = {"1,3,5", "1,3,(5),b7,(9),13", "1,b3,b5,b7"};

Reach_settings reach_setting(int which) {
    Reach_settings reach;
    switch (which) {
        case 1:
            reach.playable_if_barre1 = true;
            break;
        case 2:
            reach.min_num_gstrings = 3;
            break;
        case 3:
            reach.allow_unisons = true;
            break;
        case 4:
            reach.open_outside_span = true;
            break;
        case 5:
            reach = {true, 3, true, true};
            break;
        case 6:
            reach.rootless = true;
            break;
        case 7:
            reach.close_voicings = true;
            break;
        case 8:
            reach.seconds = true;
            break;
        case 9:
            reach = {true, 3, true, true, true, true, true};
            break;
        default:
            break;
    }
    return reach;
}

// Arguments: the chord (0 C, 1 C13, 2 Cm7b5), then the setting (0 none, 1 second barre,
// 2 three strings, 3 unisons, 4 open strings outside the span, 5 all of those, 6 rootless,
// 7 close voicings, 8 seconds, 9 every setting).
void BM_enumerate(benchmark::State& state) {
    Classical_guitar g;
    g.set_reach(reach_setting(static_cast<int>(state.range(1))));
    const Counted_handle<Chord_shape> shape(
        new Tetra_chord_shape(u"bench", {u""}, formulas[state.range(0)]));
    Guitar_chord_list list;
    for (auto _ : state) {
        get_all_chords(g, root_c, shape, list);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["fingerings"] = static_cast<double>(list.size());
}

// Arguments: the chord, then the order (0 music, 1 ease, 2 fret, 3 natural).
void BM_sort(benchmark::State& state) {
    Classical_guitar g;
    const Counted_handle<Chord_shape> shape(
        new Tetra_chord_shape(u"bench", {u""}, formulas[state.range(0)]));
    Guitar_chord_list list;
    get_all_chords(g, root_c, shape, list);
    std::vector<Guitar_chord*> chords;
    for (auto _ : state) {
        state.PauseTiming();
        chords.assign(list.rbegin(), list.rend());
        state.ResumeTiming();
        switch (state.range(1)) {
            case 0:
                std::sort(chords.begin(), chords.end(), less_by_mus_score);
                break;
            case 1:
                std::sort(chords.begin(), chords.end(), less_by_pl_score);
                break;
            case 2:
                std::sort(chords.begin(), chords.end(), less_by_fret);
                break;
            default:
                std::sort(chords.begin(), chords.end(), less_by_natural_score);
                break;
        }
        benchmark::DoNotOptimize(chords.data());
    }
    state.counters["fingerings"] = static_cast<double>(list.size());
}

BENCHMARK(BM_enumerate)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sort)->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}})->Unit(benchmark::kMicrosecond);

}  // namespace
