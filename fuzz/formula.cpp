// The formula reader on arbitrary bytes, and the small wide-text scanners on text made from
// the same bytes: the alteration reader and the note-name reader. Only bare message texts
// may leave the formula reader; whatever it accepts must be a well-formed chord type whose
// copies are independent of it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "theory/chord_shape.h"
#include "theory/pitch.h"

using namespace Velmora;
using namespace tavrilo_fuzz;

namespace {

void check_formula(std::string_view formula) {
    const std::string where = "formula \"" + std::string(formula) + "\"";
    std::unique_ptr<Tetra_chord_shape> shape;
    try {
        shape = std::make_unique<Tetra_chord_shape>(u"", std::vector<std::u16string>{u""}, formula);
    } catch (const char* msg) {
        TAVRILO_CHECK(msg != nullptr && *msg != '\0', where);
        return;
    }
    const Chord_shape_note* const* entries;
    int count;
    shape->get_shape(entries, count);
    TAVRILO_CHECK(count >= 1 && count <= 7, where);
    int degrees[7];
    int pitches[7];
    for (int i = 0; i < count; ++i) {
        degrees[i] = entries[i]->get_degree();
        pitches[i] = 48 + static_cast<int>(entries[i]->get_root_dist());
        TAVRILO_CHECK(degrees[i] % 2 == 1 && degrees[i] >= 1 && degrees[i] <= 13, where);
        TAVRILO_CHECK(entries[i]->get_root_dist() <= 22, where);
        for (int j = 0; j < i; ++j) TAVRILO_CHECK(degrees[j] != degrees[i], where);
    }
    // Every degree sounding makes the chord complete and acceptable, unless a ninth crowds
    // the root.
    TAVRILO_CHECK(shape->is_complete(degrees, count), where);
    (void)shape->is_ok(pitches, degrees, count);
    (void)shape->is_ok(pitches, degrees, 0);
    TAVRILO_CHECK(count == 1 || !shape->is_complete(degrees + 1, count - 1), where);

    // The printed formula has one label per entry.
    std::size_t labels = 1;
    for (char16_t ch : shape->get_formula()) labels += ch == u',' ? 1 : 0;
    TAVRILO_CHECK(labels == static_cast<std::size_t>(count),
                  where + " printed " + narrow(shape->get_formula()));

    std::unique_ptr<Chord_shape> copy(shape->get_dyn_copy());
    auto& tetra = static_cast<Tetra_chord_shape&>(*copy);
    for (int i = 0; i < count; ++i) {
        const bool changed = tetra.change_note(degrees[i], 1, false);
        TAVRILO_CHECK(changed == (degrees[i] != 1), where);
    }
    for (int i = 0; i < count; ++i) {
        const unsigned before = entries[i]->get_root_dist();
        const unsigned after = copy->get_shape_note(i).get_root_dist();
        TAVRILO_CHECK(after == before + (degrees[i] != 1 ? 1u : 0u), where);
    }
    TAVRILO_CHECK(copy->get_formula() == shape->get_formula(), where);

    // A voicing of every degree in formula order can be scored.
    Chord_note notes[7];
    const Chord_note* list[7];
    for (int i = 0; i < count; ++i) {
        notes[i].init(entries[i], pitches[i]);
        list[i] = &notes[i];
    }
    (void)shape->calc_mus_score(list, count);
}

void check_scanners(const std::u16string& text) {
    const std::string where = "text \"" + narrow(text) + "\"";
    for (std::size_t pos = 0; pos <= text.size(); ++pos) {
        int degree = -7;
        int alteration = -7;
        const std::optional<std::size_t> next = get_degree_modifier(text, pos, degree, alteration);
        if (next) {
            TAVRILO_CHECK(*next == pos + 2 || *next == pos + 3, where);
            TAVRILO_CHECK(*next <= text.size(), where);
            TAVRILO_CHECK(degree >= 0 && degree <= 99, where);
            TAVRILO_CHECK(alteration == 1 || alteration == -1, where);
            TAVRILO_CHECK(is_degree_modifier(text[pos]), where);
        }
    }
    for (int mode = 0; mode < 4; ++mode) {
        const bool octave = (mode & 1) != 0;
        const bool whole = (mode & 2) != 0;
        int pitch = -1;
        int len = -1;
        if (!get_pitch(pitch, text, octave, len, whole)) continue;
        TAVRILO_CHECK(len > 0 && static_cast<std::size_t>(len) <= text.size(), where);
        if (!octave) {
            TAVRILO_CHECK(pitch >= 0 && pitch < 12, where);
            continue;
        }
        TAVRILO_CHECK(pitch >= 11 && pitch <= 120, where);
        if (whole) TAVRILO_CHECK(static_cast<std::size_t>(len) == text.size(), where);
        // Names of the readable octaves read back as the pitch they name.
        const std::optional<std::u16string> name = ChordFinder::GetPitchName(pitch, true);
        if (pitch >= 12 && pitch < 120) {
            TAVRILO_CHECK(name && ChordFinder::GetPitch(*name) == pitch, where);
        }
        int stop = -1;
        TAVRILO_CHECK(ChordFinder::ParsePitch(text, 0, stop) == pitch && stop == len, where);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check_formula(bytes);
    check_scanners(wide_text(bytes));
    return 0;
}
