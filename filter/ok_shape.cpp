#include "filter/ok_shape.h"

#include <algorithm>

#include "theory/pitch.h"

namespace Velmora {

const Ok_shape ok_shape_p;

bool Ok_shape::is_ok_chord_shape(const Chord_shape* chord_shape, const Guitar_note_handle* notes,
                                 int num_notes) const {
    int pitches[max_num_gstrings];
    int degrees[max_num_gstrings];
    int count = 0;
    int i = 0;
    if (chord_shape->use_altered_bass() && num_notes > 0 && notes[0]->get_chord_info() == nullptr) {
        i = 1;  // the added bass is no degree of the chord type
    }
    for (; i < num_notes && count < max_num_gstrings; ++i) {
        const Chord_shape_note* info = notes[i]->get_chord_info();
        if (info == nullptr) return false;
        pitches[count] = notes[i]->get_pitch();
        degrees[count] = info->get_degree();
        ++count;
    }
    return chord_shape->is_ok(pitches, degrees, count);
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
    if (num_notes > 0 && chord_shape->use_altered_bass()) {
        const Chord_shape_note* info = notes[0]->get_chord_info();
        if (info != nullptr &&
            !same_pitch_class(root_note + static_cast<int>(info->get_root_dist()),
                              chord_shape->get_altered_bass())) {
            return false;
        }
    }
    return is_ok_chord_shape(chord_shape, notes, num_notes);
}

}  // namespace Velmora
