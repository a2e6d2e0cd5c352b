// Every prefix of valid chord texts, fingering notations, formulas and of the shipped
// catalogue, each copied into a heap buffer of exactly its own length, must give an answer
// or one of the documented errors, never a crash or a read past its end (which the
// sanitizer build reports). The catalogue must be refused exactly until its closing tag.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "guitar/guitar_chord.h"
#include "theory/chord_shape_mgr.h"
#include "theory/pitch.h"

using namespace Velmora;
using namespace tavrilo_fuzz;

namespace {

// A stream over a buffer it does not copy.
class Span_buf : public std::streambuf {
  public:
    // The buffer must outlive the stream. The cast is needed because setg takes non-const
    // pointers, but nothing is written through them. underflow is not overridden, so reading past
    // the last byte gives end of file.
    Span_buf(const char* data, std::size_t size) {
        char* p = const_cast<char*>(data);
        setg(p, p, p + size);
    }
};

// The block has no terminator and no spare room, so reading element n is already outside it. n may
// be 0: new then still returns a pointer that can be deleted. Char must be trivially copyable
// because of the memcpy.
template <class Char>
std::unique_ptr<Char[]> exact_copy(const Char* data, std::size_t n) {
    std::unique_ptr<Char[]> out(new Char[n]);
    std::memcpy(out.get(), data, n * sizeof(Char));
    return out;
}

// Puts each prefix through the pitch, chord shape and degree readers, and through a whole search
// when asked. Returns the number of prefixes tried.
std::size_t sweep_chord_texts(const std::vector<std::u16string>& texts, bool search) {
    ChordFinder finder;
    std::size_t prefixes = 0;
    for (const std::u16string& text : texts) {
        // Includes the empty prefix and the full text, so "Cmaj7" with its 5 characters gives 6
        // prefixes.
        for (std::size_t n = 0; n <= text.size(); ++n, ++prefixes) {
            const std::unique_ptr<char16_t[]> buf = exact_copy(text.data(), n);
            const std::u16string_view view(buf.get(), n);
            int root;
            int len;
            // root and len are uninitialised and are read only after success. The check on len
            // must come before the substr calls, which throw when the start lies beyond n; len
            // equal to n is fine and leaves an empty rest.
            if (get_pitch(root, view, false, len, true)) {
                TAVRILO_CHECK(
                    root >= 0 && root < 12 && len > 0 && static_cast<std::size_t>(len) <= n,
                    narrow(std::u16string(view)));
                (void)chord_shape_mgr.get_chord_shape(view.substr(static_cast<std::size_t>(len)),
                                                      true);
                (void)chord_shape_mgr.get_chord_shape(view.substr(static_cast<std::size_t>(len)),
                                                      false);
            }
            // Starts at every position, including pos == n where nothing is left to read. The
            // answers are ignored; what counts is that the reader stays inside the buffer.
            for (std::size_t pos = 0; pos <= n; ++pos) {
                int degree;
                int alteration;
                (void)get_degree_modifier(view, pos, degree, alteration);
            }
            if (!search) continue;
            // The finder gets a string copied from the view, so the exact buffer itself is
            // exercised by the direct calls above. Any exception other than
            // InvalidChordSpecException escapes and ends the sweep.
            finder.ChordSpec(std::u16string(view));
            try {
                finder.Search();
            } catch (const InvalidChordSpecException&) {
            }
        }
    }
    return prefixes;
}

std::size_t sweep_notations(const std::vector<std::string>& texts) {
    std::size_t prefixes = 0;
    for (const std::string& text : texts) {
        for (std::size_t n = 0; n <= text.size(); ++n, ++prefixes) {
            const std::unique_ptr<char[]> buf = exact_copy(text.data(), n);
            std::string err;
            std::unique_ptr<Basic_guitar_chord> chord(
                Basic_guitar_chord::construct_chord(std::string_view(buf.get(), n), err));
            // A refusal must bring a message. The facade is then given the same prefix as wide
            // text and has to accept or refuse it just as the core reader did.
            TAVRILO_CHECK(chord != nullptr || !err.empty(), text.substr(0, n));
            std::u16string wide(buf.get(), buf.get() + n);
            std::optional<std::u16string> error;
            const std::optional<GuitarChord> record = ChordFinder::ConstructChord(wide, error);
            TAVRILO_CHECK(record.has_value() == (chord != nullptr), text.substr(0, n));
        }
    }
    return prefixes;
}

// Only the formula varies; the name and the single symbol stay empty. A refused formula is thrown
// as a const char*, which counts as an answer.
std::size_t sweep_formulas(const std::vector<std::string>& formulas) {
    std::size_t prefixes = 0;
    for (const std::string& formula : formulas) {
        for (std::size_t n = 0; n <= formula.size(); ++n, ++prefixes) {
            const std::unique_ptr<char[]> buf = exact_copy(formula.data(), n);
            try {
                Tetra_chord_shape shape(u"", {u""}, std::string_view(buf.get(), n));
            } catch (const char*) {
            }
        }
    }
    // Without this, a catalogue in which formulas_of finds nothing would pass with no formula
    // tried.
    TAVRILO_CHECK(!formulas.empty(), "the catalogue has formulas");
    return prefixes;
}

// Prefixes n with n % shards == shard: reading a prefix costs its length, so interleaved
// shards take equal time.
std::size_t sweep_catalogue(const std::string& file, std::size_t shard, std::size_t shards) {
    // The catalogue is complete once its closing tag has been read; nothing after it counts.
    const std::string closing = "</chord_types>";
    const std::size_t complete = file.rfind(closing);
    TAVRILO_CHECK(complete != std::string::npos, "the catalogue has a closing tag");
    std::size_t prefixes = 0;
    // Shard 1 of 3 takes n = 1, 4, 7 and so on, so the shards together cover each length exactly
    // once.
    for (std::size_t n = shard; n <= file.size(); n += shards, ++prefixes) {
        const std::unique_ptr<char[]> buf = exact_copy(file.data(), n);
        Span_buf sb(buf.get(), n);
        std::istream in(&sb);
        bool accepted = true;
        try {
            // A manager of its own, built from the prefix alone, is compared with the global one,
            // so load_library must have run before.
            Chord_shape_mgr mgr(in);
            if (n == file.size()) {
                TAVRILO_CHECK(mgr.get_num_shapes() == chord_shape_mgr.get_num_shapes(),
                              "full catalogue");
            }
        } catch (const char* msg) {
            accepted = false;
            TAVRILO_CHECK(*msg != '\0', "an empty message");
        }
        // The tag is 14 characters long. If it starts at offset 1000, the prefix of 1013 bytes
        // must be refused and that of 1014 accepted, as must every longer one.
        TAVRILO_CHECK(
            accepted == (n >= complete + closing.size()),
            "prefix of " + std::to_string(n) + " bytes " + (accepted ? "accepted" : "refused"));
    }
    return prefixes;
}

std::string read_file(const std::string& path) {
    // Binary mode keeps the bytes as they are on disk, so prefix lengths count file bytes.
    std::ifstream in(path, std::ios::binary);
    TAVRILO_CHECK(in.good(), path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A plain text scan, not an XML parse: "<formula>1 3 5</formula>" yields "1 3 5", entities stay
// undecoded, and an opening tag with no later '<' ends the scan.
std::vector<std::string> formulas_of(const std::string& file) {
    std::vector<std::string> out;
    const std::string open = "<formula>";
    for (std::size_t pos = file.find(open); pos != std::string::npos; pos = file.find(open, pos)) {
        pos += open.size();
        const std::size_t end = file.find('<', pos);
        if (end == std::string::npos) break;
        out.push_back(file.substr(pos, end - pos));
    }
    return out;
}

std::size_t sweep_texts(const std::string& file) {
    // Chord texts: every catalogue entry on a root, then a few with alterations and basses.
    ChordFinder finder;
    std::vector<std::u16string> catalogue_texts;
    const char16_t* roots[] = {u"C", u"F\u266F", u"B\u266D"};
    // The roots take turns, so entry 0 is put on C, entry 1 on F sharp, entry 2 on B flat and
    // entry 3 on C again.
    for (std::size_t i = 0; i < finder.ChordTypes().size(); ++i) {
        catalogue_texts.push_back(roots[i % 3] + finder.ChordTypes()[i].Symbol());
    }
    const std::vector<std::u16string> rich_texts = {
        u"C\u266Fm7\u266D5/E",
        u"  B\u266D13 +11",
        u"F\u266F7\u266F9\u266D13/A\u266D",
        u"Dm7-5 -9 / G",
        u"Gsus4  ",
        u"E/G\u266F",
        u"A\u266D7+5-9+11/C\u266D  ",
        u"Cmaj7",
    };
    // The catalogue texts go through the readers only; the few rich texts are also searched at
    // every prefix.
    std::size_t total = sweep_chord_texts(catalogue_texts, false);
    total += sweep_chord_texts(rich_texts, true);

    // Notations: the examples of the notation, and everything a few searches write.
    std::vector<std::string> notations = {
        "[X 3R 2 0 1 0]",          "x32010",          "[x32010]",
        "  [  X  3R 2 0  1 0 ]  ", "[1RB 3 3 2 1 1]", "[X X 10 12 11 12]",
        "[0B 2 2 1 0 0]",          "[x32010]abc",     "[3r 2b 0 0 3 3]",
        "[X X X X X X]",           "[1 3 3 2 1 1]",   "[0 5 x x x x]",
        "[12 12 12 12 12 12]",
    };
    for (const char16_t* chord : {u"C", u"Am7", u"F\u266F7\u266D9", u"G/B"}) {
        finder.ChordSpec(std::u16string(chord));
        finder.Search();
        for (const GuitarChord& r : finder.SearchResults())
            notations.push_back(narrow(r.TextNotation()));
    }
    total += sweep_notations(notations);

    total += sweep_formulas(formulas_of(file));
    return total;
}

}  // namespace

// Usage: fuzz_truncation_sweep [texts | catalogue SHARD SHARDS]; without arguments, all.
int main(int argc, char** argv) {
    // Must come first: the sweeps use the loaded chord types and the global shape manager.
    load_library();
    const std::string file = read_file(std::string(TAVRILO_SOURCE_DIR) + "/data/chord_types.xml");
    const std::string what = argc > 1 ? argv[1] : "all";
    std::size_t total = 0;
    if (what == "all" || what == "texts") total += sweep_texts(file);
    if (what == "all") total += sweep_catalogue(file, 0, 1);
    if (what == "catalogue") {
        // strtoul gives 0 for text that is no number, and the check below refuses 0 shards before
        // it could become a step of zero in the sweep. With no numbers given, the whole catalogue
        // is one shard.
        const std::size_t shards = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1;
        const std::size_t shard = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 0;
        TAVRILO_CHECK(shards > 0 && shard < shards, "shard SHARD of SHARDS");
        total += sweep_catalogue(file, shard, shards);
    }
    // An unknown first argument starts no sweep and leaves the total at 0, so it ends here with
    // the usage text.
    TAVRILO_CHECK(total > 0, "usage: fuzz_truncation_sweep [texts | catalogue SHARD SHARDS]");
    std::printf("truncation sweep (%s): %zu prefixes, every one answered or refused\n",
                what.c_str(), total);
    return 0;
}
