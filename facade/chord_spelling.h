// Library-internal: the spelled names the finder's records carry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "theory/chord_shape.h"

namespace Velmora {

// The name of a fingering's note in a chord whose root is written `root`: by the degree it
// plays, or, for a bass outside the chord, `bass` as written (by its interval when `bass` is
// empty).
std::u16string spell_chord_note(const Chord_note& note, std::u16string_view root,
                                std::u16string_view bass);

// The names of the notes of many fingerings of one chord, each worked out once: a name
// depends only on the degree a note plays, or, for a note without one, on its pitch class.
// Spells as spell_chord_note, or, with an empty root, as charts name a pitch class.
class Note_namer {
  public:
    Note_namer(std::u16string_view root_val, std::u16string_view bass_val)
        : root(root_val), bass(bass_val) {}
    // Valid until the next call. Inline: a search publishes thousands of notes, nearly all
    // of them of a degree already spelled.
    const std::u16string& name(const Chord_note& note) {
        const Chord_shape_note* degree = note.get_chord_info();
        // Only degrees spelled from a root are kept, so a null degree or root never matches.
        if (degree != nullptr && degrees[slot_of(degree)] == degree) {
            return degree_names[slot_of(degree)];
        }
        return spell(note);
    }

  private:
    static constexpr unsigned max_degrees = Tetra_chord_shape::num_slots;

    // A chord type's degrees lie in one array, so their addresses, counted in degrees, differ
    // modulo its size: a slot from the address alone, without reading the degree.
    static unsigned slot_of(const Chord_shape_note* degree) {
        return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(degree) /
                                     sizeof(Chord_shape_note) % max_degrees);
    }

    const std::u16string& spell(const Chord_note& note);

    std::u16string_view root;
    std::u16string_view bass;
    // By slot_of the degree.
    const Chord_shape_note* degrees[max_degrees] = {};
    std::u16string degree_names[max_degrees];
    // A degree whose slot another degree holds (a note of another chord type), spelled each
    // time.
    std::u16string other_name;
    bool has_class_name[12] = {};
    std::u16string class_names[12];
};

// The note that plays `degree` of a chord whose root is written `root`.
std::u16string spell_degree_note(const Chord_shape_note& degree, std::u16string_view root);

// The bass note after the last "/" of a chord text that names one ("F♯" of "D/F♯"), or "".
std::u16string written_bass(std::u16string_view chord_text);

}  // namespace Velmora
