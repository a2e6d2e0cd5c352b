#include "golden/fingering_digests.h"

#include <bit>
#include <cstdint>
#include <cstdio>

#include "filter/chord_predicate.h"
#include "filter/guitar_chord_coln.h"
#include "guitar/chord_generator.h"
#include "guitar/guitar_chord.h"
#include "tavrilo/host_contract.h"

namespace Velmora::golden {

namespace {

// FNV-1a, 64 bits.
class Digest {
  public:
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 1099511628211ull;
        }
    }
    std::uint64_t get() const { return value; }

  private:
    std::uint64_t value = 14695981039346656037ull;
};

// Count and digest of a list: each fingering's extended notation and the exact bits of
// both scores, in list order.
std::string list_digest(const std::vector<Guitar_chord*>& chords) {
    Digest digest;
    for (Guitar_chord* chord : chords) {
        const std::string& text = chord->to_string(true);
        digest.add(text.data(), text.size() + 1);
        const std::uint32_t mus = std::bit_cast<std::uint32_t>(chord->get_mus_score());
        const std::uint32_t pl = std::bit_cast<std::uint32_t>(chord->get_pl_score());
        digest.add(&mus, sizeof mus);
        digest.add(&pl, sizeof pl);
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, " %zu:%016llx", chords.size(),
                  static_cast<unsigned long long>(digest.get()));
    return buf;
}

const char* const root_names[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                    "F#", "G",  "G#", "A",  "A#", "B"};

}  // namespace

const std::vector<Instrument>& instruments() {
    static const std::vector<Instrument> all = {
        {"standard", {40, 45, 50, 55, 59, 64}, 12, 4},
        {"drop-d", {38, 45, 50, 55, 59, 64}, 12, 4},
        {"seven-string", {35, 40, 45, 50, 55, 59, 64}, 24, 5},
        {"re-entrant-four", {67, 60, 64, 69}, 15, 4},
    };
    return all;
}

const Chord_shape_mgr& catalogue() {
    static const Chord_shape_mgr mgr(std::string(TAVRILO_SOURCE_DIR) + "/data/chord_types.xml");
    return mgr;
}

std::vector<std::string> digest_lines(const Instrument& instrument, int first, int step) {
    chord_generator.set_tuning(instrument.tuning.data(),
                               static_cast<int>(instrument.tuning.size()));
    chord_generator.set_num_frets(instrument.num_frets);
    chord_generator.set_capo(0);
    chord_generator.set_chord_max_num_frets(instrument.span);
    // The library's own model: every reach and voicing setting off, as the digests were taken.
    chord_generator.set_reach(Reach_settings());

    const Chord_shape_mgr& mgr = catalogue();
    std::vector<std::string> lines;
    for (int t = first; t < mgr.get_num_shapes(); t += step) {
        const Counted_handle<Chord_shape>& shape = mgr.get_chord_shape(t);
        for (int root = 0; root < 12; ++root) {
            // One enumeration serves every rule set and order: the collection filters and
            // sorts the generator's cached list anew each time.
            Guitar_chord_coln coln(root, shape);
            std::string line = std::string(instrument.name) + " " + std::to_string(t) + " \"" +
                               to_utf8(shape->get_mus_notation()) + "\" " + root_names[root];
            line += list_digest(*coln.get_all_chords());
            for (const bool default_rules : {false, true}) {
                for (const Chord_comparator_id order :
                     {by_mus_score_id, by_pl_score_id, by_fret_id}) {
                    // Installing the rules makes the list stale, so each order filters the
                    // list in enumeration order and sorts it, as a fresh search does.
                    if (default_rules) {
                        coln.set_default_predicates();
                    } else {
                        coln.clear();
                    }
                    chord_comparator_id = order;
                    line += list_digest(*coln.get_chords());
                }
            }
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

std::string line_key(const std::string& line) {
    // The symbol is quoted and holds no quote; the root follows it.
    const std::size_t close = line.find('"', line.find('"') + 1);
    if (close == std::string::npos) return line;
    return line.substr(0, line.find(' ', close + 2));
}

}  // namespace Velmora::golden
