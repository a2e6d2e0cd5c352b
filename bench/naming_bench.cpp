// Cost of naming one fingering, as a fretboard editor does on every click: the facade's
// NameChord on an open chord, a barre, a jazz voicing and a shape nothing names, and the
// first naming of a shape, which also finds the chord texts of its names.
//
//   bin/naming_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "TavriloShared.h"

namespace {

using namespace Velmora;

GuitarChord typed(const std::u16string& notation) {
    std::optional<std::u16string> error;
    std::optional<GuitarChord> chord = ChordFinder::ConstructChord(notation, error);
    if (!chord) throw std::runtime_error(to_utf8(error.value_or(u"")));
    return *chord;
}

const char16_t* const fingerings[] = {u"x32010", u"133211", u"x3233x", u"xxxx01"};

void BM_NameChord(benchmark::State& state) {
    const GuitarChord chord = typed(fingerings[state.range(0)]);
    std::size_t names = ChordFinder::NameChord(chord).size();
    for (auto _ : state) benchmark::DoNotOptimize(ChordFinder::NameChord(chord));
    state.SetLabel(to_utf8(chord.TextNotation()));
    state.counters["names"] = static_cast<double>(names);
}
BENCHMARK(BM_NameChord)->DenseRange(0, 3);

// Every shape of a barre chord up the neck, each on every root in turn: the clicks of a
// player sliding a shape along, each one naming a chord the editor showed before.
void BM_NameChordAlongTheNeck(benchmark::State& state) {
    std::vector<GuitarChord> chords;
    for (int fret = 0; fret < 9; ++fret) {
        const std::u16string f = from_utf8(std::to_string(fret));
        const std::u16string f2 = from_utf8(std::to_string(fret + 2));
        const std::u16string f1 = from_utf8(std::to_string(fret + 1));
        chords.push_back(
            typed(u"[" + f + u" " + f2 + u" " + f2 + u" " + f1 + u" " + f + u" " + f + u"]"));
        chords.push_back(typed(u"[X " + f + u" " + f2 + u" " + f2 + u" " + f1 + u" " + f + u"]"));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ChordFinder::NameChord(chords[i]));
        i = (i + 1) % chords.size();
    }
}
BENCHMARK(BM_NameChordAlongTheNeck);

}  // namespace

BENCHMARK_MAIN();
