#include "filter/ok_shape.h"

#include <algorithm>
#include <typeinfo>

#include "theory/pitch.h"

namespace Velmora {

const Ok_shape ok_shape_p;

namespace {

// The rules of the test on degrees, over notes read through `info_at` and `pitch_at`; with
// `whole` false only the chord type's own test.
template <class Info, class Pitch>
bool degrees_pass(int root_note, const Chord_shape* chord_shape, int num_notes, Info info_at,
                  Pitch pitch_at, bool whole) {
    if (whole && num_notes > 0 && chord_shape->use_altered_bass()) {
        const Chord_shape_note* info = info_at(0);
        if (info != nullptr &&
            !same_pitch_class(root_note + static_cast<int>(info->get_root_dist()),
                              chord_shape->get_altered_bass())) {
            return false;
        }
    }
    int pitches[max_num_gstrings];
    int degrees[max_num_gstrings];
    int count = 0;
    int i = 0;
    if (chord_shape->use_altered_bass() && num_notes > 0 && info_at(0) == nullptr) {
        i = 1;  // the added bass is no degree of the chord type
    }
    for (; i < num_notes && count < max_num_gstrings; ++i) {
        const Chord_shape_note* info = info_at(i);
        if (info == nullptr) return false;
        pitches[count] = pitch_at(i);
        degrees[count] = info->get_degree();
        ++count;
    }
    return chord_shape->is_ok(pitches, degrees, count);
}

}  // namespace

bool Ok_shape::is_ok_chord_shape(const Chord_shape* chord_shape, const Guitar_note_handle* notes,
                                 int num_notes) const {
    return degrees_pass(
        0, chord_shape, num_notes, [&](int i) { return notes[i]->get_chord_info(); },
        [&](int i) { return notes[i]->get_pitch(); }, false);
}

bool Ok_shape::eval(int root_note, const Chord_shape* chord_shape, const Guitar_note_handle* notes,
                    int num_notes, bool allow_unisons) const {
    const int n = num_notes;
    // The rules are independent; the cheapest, which refuse most voicings, come first.
    // The bass may lie any distance below the rest; the upper notes must be spread.
    // Both this test and the top-octave test stay in force for two and three strings: above
    // a bass, two notes a semitone apart or more than an octave apart are no more a voicing
    // there than in a larger chord, and two notes an octave apart on top (or alone) double a
    // note instead of sounding the chord.
    for (int i = 2; i < n; ++i) {
        const int step = notes[i]->get_pitch() - notes[i - 1]->get_pitch();
        if (step == 0 && allow_unisons) continue;
        if (step < 2 || step > 12) return false;
    }
    if (n >= 2 && notes[n - 1]->get_pitch() - notes[n - 2]->get_pitch() == 12) return false;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (clashes_a_minor_ninth_below(*notes[i], *notes[j])) return false;
        }
    }
    return eval_degrees(root_note, chord_shape, notes, n);
}

bool Ok_shape::eval_degrees(int root_note, const Chord_shape* chord_shape,
                            const Guitar_note_handle* notes, int num_notes) const {
    return degrees_pass(
        root_note, chord_shape, num_notes, [&](int i) { return notes[i]->get_chord_info(); },
        [&](int i) { return notes[i]->get_pitch(); }, true);
}

bool Ok_shape::eval_degrees(int root_note, const Chord_shape* chord_shape,
                            const Voicing_note* const* notes, int num_notes) const {
    return degrees_pass(
        root_note, chord_shape, num_notes, [&](int i) { return notes[i]->info; },
        [&](int i) { return notes[i]->pitch; }, true);
}

Voicing_degree_test::Voicing_degree_test(int root_note_val, const Chord_shape* chord_shape_val)
    : root_note(root_note_val),
      chord_shape(chord_shape_val),
      // A type derived from it may judge voicings its own way.
      by_slots(chord_shape_val != nullptr && typeid(*chord_shape_val) == typeid(Tetra_chord_shape)
                   ? static_cast<const Tetra_chord_shape*>(chord_shape_val)
                   : nullptr) {}

}  // namespace Velmora
