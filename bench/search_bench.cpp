// Cost of a search, as a host meets it:
//   (a) every catalogue chord type on 12 roots on the standard guitar, without rules: the
//       enumeration, filtering and sorting of the engine, per search and per candidate;
//   (b) 12 roots of ten common chord types through ChordFinder::Search, every result
//       published as a record, with the default rules and without rules, and with the
//       default rules from a fresh finder for each search, as the command makes them;
//   (c) C13 on a seven-string guitar with 24 frets and a span of 5, per candidate, with and
//       without reading every fingering's musical score;
//   (d) reading the catalogue, the start-up cost of every process.
// It uses only entry points that have been stable from the first release of the engine, so
// that bench/compare.sh can build it against an older engine.
//
//   bin/search_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "filter/guitar_chord_coln.h"
#include "guitar/chord_generator.h"
#include "guitar/guitar.h"
#include "guitar/guitar_chord.h"
// Older engines kept the public headers beside the sources.
#if __has_include("tavrilo/chord_finder.h")
#include "tavrilo/chord_finder.h"
#else
#include "facade/chord_finder.h"
#endif
#include "theory/chord_shape.h"
#include "theory/chord_shape_mgr.h"

namespace {

using namespace Velmora;

using Shape_handle = Counted_handle<Chord_shape>;

struct Instrument {
    std::vector<int> tuning;
    int num_frets;
    int span;
};

const Instrument standard = {{40, 45, 50, 55, 59, 64}, 12, 4};
const Instrument seven_strings = {{35, 40, 45, 50, 55, 59, 64}, 24, 5};

void use_instrument(const Instrument& instrument) {
    chord_generator.set_tuning(instrument.tuning.data(),
                               static_cast<int>(instrument.tuning.size()));
    chord_generator.set_num_frets(instrument.num_frets);
    chord_generator.set_capo(0);
    chord_generator.set_chord_max_num_frets(instrument.span);
}

// The candidates a walk over every string subset, window and combination visits that has
// a note at the window's first fret, counted from the chord's pitch classes alone: the same
// workload whatever an engine prunes, so that time per candidate compares engines.
std::int64_t count_candidates(const Instrument& g, int root, const Chord_shape& shape) {
    const int n = static_cast<int>(g.tuning.size());
    const Chord_shape_note* const* entries;
    int count;
    shape.get_shape(entries, count);
    // frets[s]: candidate frets of string s, ascending, one per degree that sounds there.
    std::vector<std::vector<int>> frets(static_cast<std::size_t>(n));
    for (int s = 0; s < n; ++s) {
        for (int f = 0; f < g.num_frets; ++f) {
            for (int i = 0; i < count; ++i) {
                const int pitch = root + static_cast<int>(entries[i]->get_root_dist());
                if ((g.tuning[s] + f - pitch) % 12 == 0) frets[s].push_back(f);
            }
        }
    }
    std::int64_t total = 0;
    for (unsigned mask = 0; mask < (1u << n); ++mask) {
        if (__builtin_popcount(mask) < 4) continue;
        for (int first = 0; first < g.num_frets; ++first) {
            const int end = std::min(g.num_frets, first + g.span + (first == 0 ? 1 : 0));
            std::int64_t all = 1;
            std::int64_t none_at_first = 1;
            for (int s = 0; s < n; ++s) {
                if ((mask & (1u << s)) == 0) continue;
                std::int64_t in = 0;
                std::int64_t at = 0;
                for (int f : frets[s]) {
                    in += f >= first && f < end;
                    at += f == first;
                }
                all *= in;
                none_at_first *= in - at;
            }
            total += all - none_at_first;
        }
    }
    return total;
}

std::vector<Shape_handle> catalogue_shapes() {
    const Chord_shape_mgr mgr(get_resource_path() + "chord_types.xml");
    std::vector<Shape_handle> shapes;
    for (int i = 0; i < mgr.get_num_shapes(); ++i) shapes.push_back(mgr.get_chord_shape(i));
    return shapes;
}

void set_rate(benchmark::State& state, const char* name, double per_iteration) {
    state.counters[name] = benchmark::Counter(
        per_iteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void set_peak_memory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
}

// (a) Each search misses the generator's cache of three chords, as every key is new.
void BM_catalogue_standard_no_rules(benchmark::State& state) {
    const std::vector<Shape_handle> shapes = catalogue_shapes();
    if (shapes.empty()) {
        state.SkipWithError("catalogue not found");
        return;
    }
    use_instrument(standard);
    std::int64_t candidates = 0;
    std::int64_t fingerings = 0;
    for (const Shape_handle& shape : shapes) {
        for (int root = 0; root < 12; ++root) {
            candidates += count_candidates(standard, root, *shape);
        }
    }
    for (auto _ : state) {
        fingerings = 0;
        for (const Shape_handle& shape : shapes) {
            for (int root = 0; root < 12; ++root) {
                Guitar_chord_coln coln(root, shape);
                coln.clear();
                fingerings += static_cast<std::int64_t>(coln.get_chords()->size());
            }
        }
        benchmark::DoNotOptimize(fingerings);
    }
    const auto searches = static_cast<double>(shapes.size() * 12);
    state.counters["searches"] = searches;
    state.counters["fingerings"] = static_cast<double>(fingerings);
    set_rate(state, "per_search", searches);
    set_rate(state, "per_candidate", static_cast<double>(candidates));
    set_peak_memory(state);
}

// (b) The chord texts of ten common chord types on 12 roots.
std::vector<std::u16string> batch_120() {
    const char16_t* const roots[] = {u"C", u"C\u266F", u"D", u"D\u266F", u"E", u"F", u"F\u266F",
                                     u"G", u"G\u266F", u"A", u"A\u266F", u"B"};
    const char16_t* const types[] = {u"",    u"m",   u"7",    u"maj7", u"m7",
                                     u"dim", u"aug", u"sus4", u"9",    u"m7b5"};
    std::vector<std::u16string> texts;
    for (const char16_t* root : roots) {
        for (const char16_t* type : types) texts.push_back(std::u16string(root) + type);
    }
    return texts;
}

void BM_batch_120(benchmark::State& state, bool default_rules) {
    ChordFinder finder;
    finder.SetGuitar(standard.tuning, standard.num_frets, 0, standard.span);
    const std::vector<std::u16string> texts = batch_120();
    const ChordFinder::RuleList no_rules;
    std::int64_t records = 0;
    for (auto _ : state) {
        records = 0;
        for (const std::u16string& text : texts) {
            if (default_rules) {
                finder.ChordSpec(text);
                finder.Search();
            } else {
                finder.DoSavedSearch(text, &no_rules);
            }
            records += finder.SearchResults().Count();
        }
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = static_cast<double>(records);
    set_rate(state, "per_search", static_cast<double>(texts.size()));
}

// (b) A host that makes a finder for each search and drops it with its records.
void BM_batch_120_fresh_finder(benchmark::State& state) {
    ChordFinder().SetGuitar(standard.tuning, standard.num_frets, 0, standard.span);
    const std::vector<std::u16string> texts = batch_120();
    std::int64_t records = 0;
    for (auto _ : state) {
        records = 0;
        for (const std::u16string& text : texts) {
            ChordFinder finder;
            finder.ChordSpec(text);
            finder.Search();
            records += finder.SearchResults().Count();
        }
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = static_cast<double>(records);
    set_rate(state, "per_search", static_cast<double>(texts.size()));
}

// (c)
// With `scored`, every fingering's musical score is read as a sort reads it: an engine that
// works it out only when asked pays for it there.
void BM_seven_strings_c13(benchmark::State& state) {
    const bool scored = state.range(0) != 0;
    const Shape_handle shape(new Tetra_chord_shape(u"thirteenth", {u"13"}, "1,3,(5),b7,(9),13"));
    const int root_c = 0;
    use_instrument(seven_strings);
    Classical_guitar guitar;
    guitar.set_tuning(seven_strings.tuning.data(), static_cast<int>(seven_strings.tuning.size()));
    guitar.set_num_frets(seven_strings.num_frets);
    guitar.set_chord_max_num_frets(seven_strings.span);
    Guitar_chord_list list;
    for (auto _ : state) {
        get_all_chords(guitar, root_c, shape, list);
        float sum = 0.0f;
        for (const Guitar_chord* chord : list) {
            if (scored) sum += chord->get_mus_score();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["fingerings"] = static_cast<double>(list.size());
    set_rate(state, "per_candidate",
             static_cast<double>(count_candidates(seven_strings, root_c, *shape)));
}

// (d)
void BM_catalogue_read(benchmark::State& state) {
    const std::string path = get_resource_path() + "chord_types.xml";
    for (auto _ : state) {
        const Chord_shape_mgr mgr(path);
        benchmark::DoNotOptimize(mgr.get_num_shapes());
    }
}

BENCHMARK(BM_catalogue_standard_no_rules)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_batch_120, default_rules, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_batch_120, no_rules, false)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_batch_120_fresh_finder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_seven_strings_c13)->ArgName("scored")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_catalogue_read)->Unit(benchmark::kMicrosecond);

}  // namespace
