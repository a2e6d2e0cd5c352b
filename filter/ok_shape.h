// The voicing acceptance test the enumeration applies to every candidate before judging its
// playability: spacing, the top octave, minor ninths, the chord type's own test and the bass
// note of a chord over a bass.
#pragma once

#include "guitar/guitar_chord.h"

namespace Velmora {

class Ok_shape {
  public:
    // True accepts the candidate. `notes` are sorted by ascending pitch; only the pitch
    // class of `root_note` matters. `allow_unisons` lets two notes share a pitch.
    bool eval(int root_note, const Chord_shape* chord_shape, const Guitar_note_handle* notes,
              int num_notes, bool allow_unisons = false) const;
    // The part of the test that the chord type judges.
    bool is_ok_chord_shape(const Chord_shape* chord_shape, const Guitar_note_handle* notes,
                           int num_notes) const;
};

extern const Ok_shape ok_shape_p;

}  // namespace Velmora
