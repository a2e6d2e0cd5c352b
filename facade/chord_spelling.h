// Library-internal: the spelled names the finder's records carry.
#pragma once

#include <string>
#include <string_view>

namespace Velmora {

class Chord_shape_note;
class Guitar_chord_note;

// The name of a fingering's note in a chord whose root is written `root`: by the degree it
// plays, or, for a bass outside the chord, `bass` as written (by its interval when `bass` is
// empty).
std::u16string spell_chord_note(const Guitar_chord_note& note, std::u16string_view root,
                                std::u16string_view bass);

// The names of the notes of many fingerings of one chord, each worked out once: a name
// depends only on the degree a note plays, or, for a note without one, on its pitch class.
// Spells as spell_chord_note, or, with an empty root, as charts name a pitch class.
class Note_namer {
  public:
    Note_namer(std::u16string_view root_val, std::u16string_view bass_val)
        : root(root_val), bass(bass_val) {}
    const std::u16string& name(const Guitar_chord_note& note);

  private:
    static constexpr int max_degrees = 8;

    std::u16string_view root;
    std::u16string_view bass;
    const Chord_shape_note* degrees[max_degrees] = {};
    std::u16string degree_names[max_degrees];
    int num_degrees = 0;
    bool has_class_name[12] = {};
    std::u16string class_names[12];
};

// The note that plays `degree` of a chord whose root is written `root`.
std::u16string spell_degree_note(const Chord_shape_note& degree, std::u16string_view root);

// The bass note after the last "/" of a chord text that names one ("F♯" of "D/F♯"), or "".
std::u16string written_bass(std::u16string_view chord_text);

}  // namespace Velmora
