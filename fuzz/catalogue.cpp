// The catalogue reader on arbitrary bytes. Only bare message texts may leave it; what it
// accepts must be a catalogue whose lookups find their own symbols and whose chord types
// the enumeration can take.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "guitar/guitar_chord.h"
#include "theory/chord_shape_mgr.h"

using namespace Velmora;
using namespace tavrilo_fuzz;

namespace {

void check_shape(const Chord_shape& shape, const std::string& where) {
    TAVRILO_CHECK(!shape.get_symbols().empty(), where);
    TAVRILO_CHECK(shape.get_mus_notation() == shape.get_symbols().front(), where);
    const Chord_shape_note* const* entries;
    int count;
    shape.get_shape(entries, count);
    TAVRILO_CHECK(count >= 1 && count <= 7, where);
    for (int i = 0; i < count; ++i) {
        const int degree = entries[i]->get_degree();
        TAVRILO_CHECK(degree >= 1 && degree <= 13 && degree % 2 == 1, where);
        TAVRILO_CHECK(entries[i]->get_root_dist() <= 22, where);
        TAVRILO_CHECK(!entries[i]->get_mus_notation().empty(), where);
        for (int j = 0; j < i; ++j) TAVRILO_CHECK(entries[j] != entries[i], where);
        TAVRILO_CHECK(shape.get_degree_idx(degree) == i, where);
    }
    const ChordTypeInfo info(Counted_handle<Chord_shape>(shape.get_dyn_copy()));
    TAVRILO_CHECK(info.Name() == shape.get_name() && info.Formula() == shape.get_formula(), where);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<Chord_shape_mgr> mgr;
    try {
        mgr = std::make_unique<Chord_shape_mgr>(in);
    } catch (const char* msg) {
        TAVRILO_CHECK(msg != nullptr && *msg != '\0', "an empty message");
        return 0;
    }

    const int n = mgr->get_num_shapes();
    for (int i = 0; i < n; ++i) {
        const Chord_shape& shape = *mgr->get_chord_shape(i);
        const std::string where =
            "chord type " + std::to_string(i) + " " + narrow(shape.get_name());
        check_shape(shape, where);
        // A symbol looks up the first chord type that has exactly that symbol.
        for (const std::u16string& sym : shape.get_symbols()) {
            const Counted_handle<Chord_shape> found = mgr->get_chord_shape(sym, false);
            TAVRILO_CHECK(found, where + " symbol " + narrow(sym));
            int first = -1;
            for (int j = 0; j < n && first < 0; ++j) {
                for (const std::u16string& other : mgr->get_chord_shape(j)->get_symbols()) {
                    if (other == sym) first = j;
                }
            }
            TAVRILO_CHECK(found.get() == mgr->get_chord_shape(first).get(),
                          where + " symbol " + narrow(sym));
            // Custom forms of it may or may not exist; they must not break anything.
            for (const char16_t* suffix :
                 {u" ", u"\u266D5", u"+9 -13", u"/E", u"/F\u266F ", u"-5/"}) {
                const Counted_handle<Chord_shape> custom = mgr->get_chord_shape(sym + suffix, true);
                if (custom && custom.get() != found.get()) check_shape(*custom, where);
            }
        }
    }

    // The chord type most likely to be new, enumerated on a small guitar of our own.
    if (n > 0) {
        Classical_guitar guitar;
        const int tuning[5] = {40, 45, 50, 55, 59};
        guitar.set_tuning(tuning, 5);
        guitar.set_chord_max_num_frets(chord_generator.get_chord_max_num_frets());
        Instrument inst;
        inst.strings = 5;
        for (int s = 0; s < 5; ++s) inst.tuning[s] = tuning[s];
        inst.frets = guitar.get_num_frets();
        inst.capo = guitar.get_capo_idx();
        inst.span = guitar.get_chord_max_num_frets();
        const Counted_handle<Chord_shape>& shape = mgr->get_chord_shape(n - 1);
        Guitar_chord_list list;
        get_all_chords(guitar, static_cast<int>(size % 12), shape, list);
        for (Guitar_chord* chord : list) {
            TAVRILO_CHECK(chord->get_shape() == shape.get(), "fingering of another chord type");
            check_record(GuitarChord(*chord), inst, Record_origin::search, inst.span);
        }
    }
    return 0;
}
