// Helpers shared by the fuzz targets, the truncation sweep and the soak test: loading the
// library without moving the process's folder, a reader that turns fuzz bytes into
// decisions, the text forms the targets feed the readers, and the self-consistency check of
// a published fingering record. A violated check prints what it saw and aborts, so that
// libFuzzer and ctest both report it as a failure.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "TavriloShared.h"
#include "facade/library_frame.h"
#include "guitar/chord_generator.h"
#include "guitar/guitar.h"

namespace tavrilo_fuzz {

[[noreturn]] inline void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "\n*** invariant violated: %s\n", what);
    if (!detail.empty()) std::fprintf(stderr, "    %s\n", detail.c_str());
    std::fflush(stderr);
    std::abort();
}

#define TAVRILO_CHECK(cond, detail)                                         \
    do {                                                                    \
        if (!(cond)) ::tavrilo_fuzz::fail(#cond " (" __FILE__ ")", detail); \
    } while (0)

inline std::string narrow(const std::u16string& text) {
    return Velmora::to_utf8(text);
}

// Reading the catalogue makes the program's folder the current directory; libFuzzer and the
// replay program still resolve their relative paths against the folder they started in.
inline void load_library() {
    if (Velmora::is_library_loaded()) return;
    std::vector<char> here(PATH_MAX + 1, '\0');
    const bool have_cwd = getcwd(here.data(), here.size()) != nullptr;
    try {
        Velmora::ensure_library_loaded();
    } catch (const char* msg) {
        fail("the shipped catalogue must load", msg);
    }
    if (have_cwd && chdir(here.data()) != 0) fail("cannot return to the starting folder");
}

// Turns the fuzz input into a stream of decisions. Past the end every read gives zero, so
// every input, however short, is a complete program.
class Byte_reader {
  public:
    Byte_reader(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    bool empty() const { return pos >= size; }
    std::size_t remaining() const { return size - pos; }

    std::uint8_t u8() { return pos < size ? data[pos++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
    bool flag() { return (u8() & 1) != 0; }
    // Uniform enough for fuzzing: a byte folded into [0, n).
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(u8() % static_cast<unsigned>(n)); }

    // An integer biased towards the values that break things: small ones, the edges of the
    // range, and whatever the input spells out in full.
    int any_int(int typical_lo, int typical_hi) {
        switch (u8() % 8) {
            case 0:
                return static_cast<int>(u32());
            case 1: {
                static constexpr int edges[] = {
                    INT_MIN, INT_MIN + 1, -1000001, -1000,   -13,         -1,     0,
                    1,       2,           7,        12,      13,          36,     37,
                    119,     120,         1000,     1000001, INT_MAX - 1, INT_MAX};
                return edges[u8() % (sizeof(edges) / sizeof(edges[0]))];
            }
            default: {
                const long long span = static_cast<long long>(typical_hi) - typical_lo + 1;
                return static_cast<int>(typical_lo + static_cast<long long>(u16()) % span);
            }
        }
    }

    // Up to `max_len` bytes, the length taken from the input.
    std::string_view bytes(std::size_t max_len) {
        std::size_t len = u8();
        if (len > max_len) len = max_len;
        if (len > remaining()) len = remaining();
        std::string_view out(reinterpret_cast<const char*>(data + pos), len);
        pos += len;
        return out;
    }
    std::string_view rest() {
        std::string_view out(reinterpret_cast<const char*>(data + pos), remaining());
        pos = size;
        return out;
    }

  private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};

// Wide text from fuzz bytes: bytes that open with the UTF-16LE byte order mark are taken as
// raw UTF-16 units (lone surrogates, U+0000 and all), anything else as UTF-8, so that corpus
// files stay readable ("C♯m7♭5/E").
inline std::u16string wide_text(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string out;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        }
        return out;
    }
    return Velmora::from_utf8(std::string(bytes));
}

// The instrument a fingering was made on, read from the generator's guitar.
struct Instrument {
    int strings = 0;
    int tuning[Velmora::max_num_gstrings] = {};
    int frets = 0;
    int capo = 0;
    int span = 0;

    static Instrument current() {
        const Velmora::Guitar& g = *Velmora::chord_generator.get_guitar();
        Instrument in;
        in.strings = g.get_num_gstrings();
        for (int s = 0; s < in.strings; ++s) in.tuning[s] = g.get_open_pitch(s);
        in.frets = g.get_num_frets();
        in.capo = g.get_capo_idx();
        in.span = g.get_chord_max_num_frets();
        return in;
    }

    std::string describe() const {
        std::string out = "instrument: strings " + std::to_string(strings) + " tuning";
        for (int s = 0; s < strings; ++s) out += " " + std::to_string(tuning[s]);
        out += " frets " + std::to_string(frets) + " capo " + std::to_string(capo) + " span " +
               std::to_string(span);
        return out;
    }
};

// A search enumerates every window of every string subset; on a long neck with the widest
// span and seven strings that takes a second or more. Harnesses search only where the enumeration
// stays small, so that they keep finding faults instead of timing out on a known slow path.
// TAVRILO_FUZZ_SLOW_SEARCHES=1 lifts the limit, to reproduce the slow path itself.
inline bool search_is_affordable(const Instrument& in, double budget = 3e6) {
    static const bool unlimited = std::getenv("TAVRILO_FUZZ_SLOW_SEARCHES") != nullptr;
    if (unlimited || in.strings < 4) return true;  // fewer strings: nothing is enumerated
    const int frets_above_capo = in.frets - in.capo;
    if (frets_above_capo <= 0 || in.span < 0) return true;
    const long long window =
        std::min<long long>(static_cast<long long>(in.span) + 1, frets_above_capo);
    // Candidates per string in one window: at most one per fret, at most every chord tone
    // (up to eight with an added bass) once per octave.
    const double per = std::min<double>(static_cast<double>(window), (window * 8 + 11) / 12 + 1);
    double est = frets_above_capo;
    for (int s = 0; s < in.strings; ++s) est *= per;
    return est <= budget;
}

enum class Record_origin { search, typed };

// One entry of a notation: fret (-1 silent) and its marks.
struct Notation_entry {
    int fret = -1;
    bool root = false;
    bool barre = false;
};

// Parses the extended notation the library writes: "[" entries separated by one space "]".
inline bool parse_written_notation(const std::u16string& text, std::vector<Notation_entry>& out) {
    out.clear();
    if (text.size() < 2 || text.front() != u'[' || text.back() != u']') return false;
    std::size_t pos = 1;
    const std::size_t end = text.size() - 1;
    if (pos == end) return true;
    while (true) {
        Notation_entry e;
        if (pos < end && text[pos] == u'X') {
            ++pos;
        } else {
            if (pos >= end || text[pos] < u'0' || text[pos] > u'9') return false;
            long long fret = 0;
            while (pos < end && text[pos] >= u'0' && text[pos] <= u'9') {
                fret = fret * 10 + (text[pos] - u'0');
                if (fret > INT_MAX) return false;
                ++pos;
            }
            e.fret = static_cast<int>(fret);
        }
        if (pos < end && text[pos] == u'R') {
            e.root = true;
            ++pos;
        }
        if (pos < end && text[pos] == u'B') {
            e.barre = true;
            ++pos;
        }
        out.push_back(e);
        if (pos == end) return true;
        if (text[pos] != u' ') return false;
        ++pos;
    }
}

// Everything a published record must satisfy on the instrument it was made on. `span_now`
// is the generator's span when the record was built.
inline void check_record(const Velmora::GuitarChord& r, const Instrument& in, Record_origin origin,
                         int span_now) {
    // Details are put together only when a check fails: records are checked by the thousand.
    auto where = [&] { return "record " + narrow(r.TextNotation()) + "; " + in.describe(); };
    const auto& notes = r.Notes();
    TAVRILO_CHECK(static_cast<int>(notes.size()) <= in.strings, where());
    bool used[Velmora::max_num_gstrings] = {};
    int fret_of[Velmora::max_num_gstrings];
    for (int& f : fret_of) f = -1;
    int first_root_string = -1;
    int highest_string = -1;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const Velmora::GuitarChordNote& n = notes[i];
        auto at = [&] {
            return where() + "; note " + std::to_string(i) + " string " +
                   std::to_string(n.GuitarString()) + " fret " + std::to_string(n.Fret()) +
                   " pitch " + std::to_string(n.Pitch());
        };
        TAVRILO_CHECK(n.GuitarString() >= 0 && n.GuitarString() < in.strings, at());
        TAVRILO_CHECK(!used[n.GuitarString()], at());
        used[n.GuitarString()] = true;
        fret_of[n.GuitarString()] = n.Fret();
        TAVRILO_CHECK(n.Fret() >= 0 && n.Fret() <= in.frets, at());
        TAVRILO_CHECK(n.Pitch() == in.tuning[n.GuitarString()] + n.Fret(), at());
        if (n.IsRoot() && first_root_string < 0) first_root_string = n.GuitarString();
        highest_string = std::max(highest_string, n.GuitarString());
        if (origin == Record_origin::search) {
            // Candidates lie between the capo and the last fret, sorted by pitch.
            TAVRILO_CHECK(n.Fret() >= in.capo && n.Fret() < in.frets, at());
            if (i > 0) TAVRILO_CHECK(notes[i - 1].Pitch() <= n.Pitch(), at());
        } else if (i > 0) {
            TAVRILO_CHECK(notes[i - 1].GuitarString() < n.GuitarString(), at());
        }
    }
    if (origin == Record_origin::search) TAVRILO_CHECK(notes.size() >= 4, where());

    std::vector<Notation_entry> entries;
    TAVRILO_CHECK(parse_written_notation(r.TextNotation(), entries), where());
    TAVRILO_CHECK(static_cast<int>(entries.size()) == in.strings, where());
    int roots = 0;
    int barres = 0;
    for (int s = 0; s < in.strings; ++s) {
        auto at = [&] { return where() + "; entry " + std::to_string(s); };
        TAVRILO_CHECK(entries[s].fret == fret_of[s], at());
        if (entries[s].root) {
            ++roots;
            TAVRILO_CHECK(s == first_root_string, at());
        }
        if (entries[s].barre) {
            ++barres;
            TAVRILO_CHECK(r.HasBarre() && s == r.BarreStartString(), at());
        }
    }
    TAVRILO_CHECK(roots <= 1, where());
    TAVRILO_CHECK(roots == (first_root_string >= 0 ? 1 : 0), where());
    TAVRILO_CHECK(barres == (r.HasBarre() ? 1 : 0), where());

    TAVRILO_CHECK(r.ToString() == r.TextNotation(), where());
    TAVRILO_CHECK(r.CapoFret() == in.capo, where());
    TAVRILO_CHECK(r.NumberOfFrets() == span_now, where());
    TAVRILO_CHECK(r.HasBarre() == (r.BarreFret() > 0), where());
    if (r.HasBarre()) {
        TAVRILO_CHECK(r.BarreStartString() >= 0 && r.BarreStartString() < in.strings, where());
        TAVRILO_CHECK(r.BarreEndString() == highest_string, where());
    } else {
        // The record documents all three as 0 without a barre.
        TAVRILO_CHECK(r.BarreFret() == 0 && r.BarreEndString() == 0, where());
        TAVRILO_CHECK(r.BarreStartString() == 0,
                      where() + "; barre start string " + std::to_string(r.BarreStartString()));
    }
    if (notes.empty()) {
        TAVRILO_CHECK(r.StartFret() == 0, where());
    } else if (origin == Record_origin::search) {
        int lowest = INT_MAX;
        for (const auto& n : notes) lowest = std::min(lowest, n.Fret());
        TAVRILO_CHECK(r.StartFret() == lowest, where());
    } else {
        // A typed fingering starts at its lowest fret above the capo, else at the capo.
        int lowest = INT_MAX;
        for (const auto& n : notes) {
            if (n.Fret() > in.capo) lowest = std::min(lowest, n.Fret());
        }
        TAVRILO_CHECK(r.StartFret() == (lowest == INT_MAX ? in.capo : lowest), where());
    }
}

}  // namespace tavrilo_fuzz
