// The fingering notation: Basic_guitar_chord::construct_chord on the raw bytes and
// ChordFinder::ConstructChord on wide text, on an instrument chosen by the first byte. The
// two readers must agree, every error must be one of the documented messages, and a
// fingering read back from the text it writes must be the same fingering.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "fuzz/fuzz_support.h"
#include "guitar/guitar_chord.h"

using namespace Velmora;
using namespace tavrilo_fuzz;

namespace {

struct Setup {
    std::vector<int> tuning;
    int frets;
    int capo;
    int span;
};

// Instruments whose edges the reader must respect: the standard guitar, more and fewer
// strings, a capo, the longest neck, a capo left above a shortened neck, no span at all.
const Setup setups[] = {
    {{40, 45, 50, 55, 59, 64}, 12, 0, 4},
    {{35, 40, 45, 50, 55, 59, 64}, 24, 2, 5},
    {{28, 33, 38, 43}, 20, 0, 4},
    {{40, 45, 50, 55, 59}, 36, 7, 1000},
    {{-1000000, 0, 1000000, 64, 64, 64}, 12, 11, 0},
    {{40}, 5, 0, -3},
    {{}, 12, 0, 4},
    {{40, 45, 50, 55, 59, 64}, 3, 9, 4},  // capo 9 set first, then the neck shortened to 3
};

void set_instrument(const Setup& setup, bool capo_before_frets) {
    chord_generator.set_tuning(setup.tuning.data(), static_cast<int>(setup.tuning.size()));
    chord_generator.set_capo(0);
    if (capo_before_frets) {
        chord_generator.set_num_frets(36);
        chord_generator.set_capo(setup.capo);
        chord_generator.set_num_frets(setup.frets);
    } else {
        chord_generator.set_num_frets(setup.frets);
        chord_generator.set_capo(setup.capo);
    }
    chord_generator.set_chord_max_num_frets(setup.span);
}

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

void check_error(const std::string& err, std::string_view input, const Instrument& in,
                 const std::string& where) {
    static const std::string invalid = "Invalid fret starting at: ";
    if (starts_with(err, invalid)) {
        // The rest of the text from the offending character on.
        const std::string tail = err.substr(invalid.size());
        TAVRILO_CHECK(!tail.empty() && tail.size() <= input.size() &&
                          input.substr(input.size() - tail.size()) == tail,
                      where + ": " + err);
        return;
    }
    const std::string span_msg =
        "Tavrilo doesn't support chords spanning more than " + std::to_string(in.span) + " frets.";
    TAVRILO_CHECK(err == "One of the frets is out of range." ||
                      err == "The chord spans too many strings." ||
                      err == "The chord does not span enough strings." || err == span_msg,
                  where + ": " + err);
}

std::string frets_of(const Basic_guitar_chord& chord) {
    std::string out;
    for (int i = 0; i < chord.get_num_notes(); ++i) {
        const Guitar_chord_note& n = *chord.get_note(i);
        out += std::to_string(n.get_gstring()) + ":" + std::to_string(n.get_fret()) + " ";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    load_library();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    load_library();
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    set_instrument(setups[choice % std::size(setups)], (choice & 0x80) != 0);
    const Instrument in = Instrument::current();
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string where = "notation \"" + std::string(text) + "\"; " + in.describe();

    std::string err;
    std::unique_ptr<Basic_guitar_chord> chord(Basic_guitar_chord::construct_chord(text, err));
    if (!chord) {
        check_error(err, text, in, where);
    } else {
        TAVRILO_CHECK(err.empty(), where);
        TAVRILO_CHECK(chord->get_num_gstrings() == in.strings, where);
        const GuitarChord record(*chord);
        check_record(record, in, Record_origin::typed, in.span);

        // What it writes reads back as the same frets, root string and main barre.
        const std::string written = chord->to_string(true);
        std::string err2;
        std::unique_ptr<Basic_guitar_chord> again(
            Basic_guitar_chord::construct_chord(written, err2));
        TAVRILO_CHECK(again != nullptr, where + " wrote " + written + ", read back: " + err2);
        TAVRILO_CHECK(again->to_string(true) == written, where + " wrote " + written);
        TAVRILO_CHECK(frets_of(*again) == frets_of(*chord), where + " wrote " + written);
        TAVRILO_CHECK(again->use_barre0() == chord->use_barre0(), where);
        if (chord->use_barre0()) {
            TAVRILO_CHECK(again->get_barre0_fret() == chord->get_barre0_fret() &&
                              again->get_barre0_gstr() == chord->get_barre0_gstr(),
                          where);
        }
    }

    // The facade widens nothing and refuses what has no 8-bit form: byte for byte it must
    // answer as the core reader does.
    std::u16string latin1;
    for (char c : text) latin1.push_back(static_cast<unsigned char>(c));
    std::optional<std::u16string> error = u"unset";
    const std::optional<GuitarChord> typed = ChordFinder::ConstructChord(latin1, error);
    TAVRILO_CHECK(typed.has_value() == (chord != nullptr), where);
    if (typed) {
        TAVRILO_CHECK(!error.has_value(), where);
        TAVRILO_CHECK(*typed == GuitarChord(*chord), where);
    } else {
        std::u16string wide_err;
        for (char c : err) wide_err.push_back(static_cast<unsigned char>(c));
        TAVRILO_CHECK(error.has_value() && *error == wide_err, where);
    }

    // The same bytes as wide text (UTF-8, or raw UTF-16 after a byte order mark).
    const std::u16string wide = wide_text(text);
    error = u"unset";
    const std::optional<GuitarChord> from_wide = ChordFinder::ConstructChord(wide, error);
    bool beyond_latin1 = false;
    std::string narrowed;
    for (char16_t ch : wide) {
        if (ch > 0xFF) beyond_latin1 = true;
        narrowed.push_back(static_cast<char>(ch));
    }
    if (beyond_latin1) {
        TAVRILO_CHECK(!from_wide && error == u"The chord string representation is invalid.", where);
    } else {
        std::string err3;
        std::unique_ptr<Basic_guitar_chord> direct(
            Basic_guitar_chord::construct_chord(narrowed, err3));
        TAVRILO_CHECK(from_wide.has_value() == (direct != nullptr), where);
        if (from_wide) {
            check_record(*from_wide, in, Record_origin::typed, in.span);
            TAVRILO_CHECK(*from_wide == GuitarChord(*direct), where);
        } else {
            check_error(err3, narrowed, in, where);
        }
    }
    return 0;
}
