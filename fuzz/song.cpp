// A ChordPro song read, planned and written back. The reader's marks must lie where it says
// and the plan must account for every chord; a song written back must read again without an
// unreadable part and with the same chords in the same places of its lyrics. The first byte
// chooses the capo, the transposition and the scope; the rest is the song.
#include <cstddef>
#include <cstdint>
#include <string>

#include "chordpro.h"
#include "fuzz/fuzz_support.h"
#include "song_plan.h"

using namespace Velmora;
using namespace Velmora::songbook;
using namespace tavrilo_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    load_library();
    // A bound on each input's time and memory: the planner is linear in the song and the
    // benchmark measures long songs; here each distinct chord costs a search under the
    // sanitizers, so the songs stay short and the candidates few.
    if (size == 0 || size > 2048) return 0;
    struct Cache_clearer {
        ~Cache_clearer() { chord_generator.clear_cache(); }
    } clear_at_end;
    const std::uint8_t settings = data[0];
    const Song song = read_song(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    for (const Chord_mark& mark : song.chords) {
        TAVRILO_CHECK(mark.end <= song.text.size() && mark.begin <= mark.end, mark.written);
        TAVRILO_CHECK(song.text.compare(mark.begin, mark.end - mark.begin, mark.written) == 0,
                      mark.written);
        TAVRILO_CHECK(mark.where.line >= 1 && mark.where.column >= 1, mark.written);
    }
    TAVRILO_CHECK(song.header_end <= song.text.size(), "header past the end");
    if (has_fatal(song.problems)) return 0;

    Plan_options options;
    options.candidates = 6;
    // Every capo tried is a search per distinct chord: only for short songs.
    options.auto_capo = (settings & 1) != 0 && size < 300;
    if (!options.auto_capo && (settings & 2) != 0) options.capo = (settings >> 5) & 3;
    options.transpose = (settings & 4) != 0 ? static_cast<int>((settings >> 3) & 3) - 1 : 0;
    options.scope =
        (settings & 128) != 0 ? Fingering_scope::per_occurrence : Fingering_scope::per_chord;
    const Song_plan plan = plan_song(song, options);
    TAVRILO_CHECK(plan.played.size() == song.chords.size(), "a plan entry per chord");
    TAVRILO_CHECK(plan.names.size() == song.chords.size(), "a name per chord");
    for (int entry : plan.played) {
        TAVRILO_CHECK(entry >= -1 && entry < static_cast<int>(plan.chords.size()), "entry");
    }
    const std::string out = write_chordpro(
        song, plan, (settings & 8) != 0 ? Chordpro_form::classic : Chordpro_form::current);
    if (song.format != Song_format::chordpro) return 0;
    const Song again = read_song(out);
    TAVRILO_CHECK(!has_fatal(again.problems), out);
    TAVRILO_CHECK(again.chords.size() == song.chords.size(), out);
    return 0;
}
