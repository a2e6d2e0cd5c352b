// Times planning a 200-chord song: the dynamic programming over each chord's candidates
// alone, and the whole plan with the searches that find the candidates; then songs of 1k to
// 1M chords, to show that planning grows linearly with the song.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "TavriloShared.h"
#include "progression.h"
#include "song_plan.h"

namespace {

using namespace Velmora;
using namespace Velmora::songbook;

// Verse, chorus and bridge of a pop song, repeated to 200 chords over 9 distinct chords.
std::vector<std::string> song_chords() {
    // Each section has eight chords, so 25 of them, taken in rotation, make exactly 200.
    const std::vector<std::string> sections[] = {
        {"C", "G", "Am", "F", "C", "G", "F", "C"},
        {"F", "G", "Em", "Am", "Dm", "G", "C", "C"},
        {"Am", "E7", "Am", "D7", "G7", "C", "Bb", "G"},
    };
    std::vector<std::string> chords;
    for (std::size_t i = 0; chords.size() < 200; ++i) {
        for (const std::string& chord : sections[i % 3]) {
            // The outer condition is tested only between sections, so this one holds the length at
            // 200 if a section's size changes.
            if (chords.size() < 200) chords.push_back(chord);
        }
    }
    return chords;
}

std::string song_text() {
    std::string text;
    for (const std::string& chord : song_chords()) text += chord + " ";
    return text;
}

// Builds the planner's input without the planner: one candidate list per distinct chord, and a
// sequence of indexes into those lists. C G Am F C becomes 0 1 2 3 0, so a repeated chord is
// searched only once.
Progression progression() {
    Progression out;
    std::vector<std::string> distinct;
    ChordFinder finder;
    finder.SetGuitar(ChordFinder::GetStandardTuning(), 12, 0, 4);
    for (const std::string& chord : song_chords()) {
        auto it = std::find(distinct.begin(), distinct.end(), chord);
        if (it == distinct.end()) {
            std::string error;
            finder.ChordSpec(*chord_for_search(chord, error));
            finder.Search();
            std::vector<GuitarChord> found(finder.SearchResults().begin(),
                                           finder.SearchResults().end());
            // Lowest difficulty first, so the cut below drops the hardest. Being stable, the sort
            // leaves equally difficult fingerings in search order, which settles which of them
            // survive the cut.
            std::stable_sort(found.begin(), found.end(),
                             [](const GuitarChord& a, const GuitarChord& b) {
                                 return difficulty(a) < difficulty(b);
                             });
            if (found.size() > default_candidates) {
                found.erase(found.begin() + default_candidates, found.end());
            }
            out.chords.push_back(found);
            distinct.push_back(chord);
            // push_back may have moved the vector's storage, so the iterator is taken anew before
            // the index is computed from it.
            it = distinct.end() - 1;
        }
        out.sequence.push_back(static_cast<std::size_t>(it - distinct.begin()));
    }
    return out;
}

// The searches finish before the loop starts, so only the planning is timed. The argument is cast
// straight to Fingering_scope.
void BM_PlanProgression(benchmark::State& state) {
    const Progression song = progression();
    const auto scope = static_cast<Fingering_scope>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(plan_progression(song, scope).total);
    state.SetLabel(scope == Fingering_scope::per_chord ? "per chord" : "per occurrence");
}
BENCHMARK(BM_PlanProgression)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The text is parsed once outside the loop, while the candidate searches run inside plan_song and
// are timed with it.
void BM_PlanSong(benchmark::State& state) {
    const Song song = read_song(song_text());
    Plan_options options;
    options.auto_capo = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(plan_song(song, options).total);
    state.SetLabel(options.auto_capo ? "capo auto" : "no capo");
}
BENCHMARK(BM_PlanSong)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A song of N chords drawn at random from eight, one line of eight chords each: every chord
// follows every other, the hardest shape for the planner. Read and planned, per chord; the
// time grows linearly with N (the label gives the time per thousand chords).
std::string random_song(std::int64_t chords) {
    static const char* const names[] = {"C", "G", "Am", "F", "Dm", "Em", "E7", "D"};
    std::string text;
    unsigned state = 1;
    for (std::int64_t i = 0; i < chords; ++i) {
        state = state * 1103515245u + 12345u;
        text += "[";
        text += names[(state >> 16) % 8];
        text += i % 8 == 7 ? "]la\n" : "]la ";
    }
    return text;
}

void BM_PlanLongSong(benchmark::State& state) {
    const std::string text = random_song(state.range(0));
    for (auto _ : state) {
        const Song song = read_song(text);
        benchmark::DoNotOptimize(plan_song(song, {}).total);
    }
    state.SetComplexityN(state.range(0));
    state.SetLabel(std::to_string(text.size() / 1024) + " KiB");
}
BENCHMARK(BM_PlanLongSong)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
