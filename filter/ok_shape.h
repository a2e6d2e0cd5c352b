// The voicing acceptance test the enumeration applies to every candidate before judging its
// playability: spacing, the top octave, minor ninths, the chord type's own test and the bass
// note of a chord over a bass.
#pragma once

#include "guitar/guitar_chord.h"

namespace Velmora {

class Ok_shape {
  public:
    // True accepts the candidate. `notes` are sorted by ascending pitch; only the pitch
    // class of `root_note` matters.
    bool eval(int root_note, const Chord_shape* chord_shape, const Guitar_note_handle* notes,
              int num_notes) const;
    // The rules of eval on the degrees the notes play: the bass of a chord over a bass and
    // the chord type's own test. What may_pass leaves unjudged of a whole voicing (with no
    // further notes) is exactly this.
    bool eval_degrees(int root_note, const Chord_shape* chord_shape,
                      const Guitar_note_handle* notes, int num_notes) const;
    // False when no voicing made of `notes` (sorted by ascending pitch, equal pitches by
    // ascending string) and `num_more` further notes can pass eval, where the further notes
    // lie on strings below those of `notes` and none is higher than `max_more_pitch`;
    // `missing_degree_bits` are the bits of get_required_degree_bits() of the chord type
    // that no note here sounds. The notes but the one at `added` are known to have passed
    // together. It refuses nothing eval could accept: the enumeration skips every voicing
    // under a choice it refuses, so each refusal here must follow from a rule of eval.
    bool may_pass(unsigned missing_degree_bits, const Guitar_chord_note* const* notes,
                  int num_notes, int added, int num_more, int max_more_pitch) const;
    // The bit a note sets in get_required_degree_bits(), 0 for a note without a degree.
    static unsigned degree_bit(const Guitar_chord_note& note) {
        const Chord_shape_note* info = note.get_chord_info();
        return info != nullptr && info->get_degree() >= 0 && info->get_degree() < 64
                   ? 1u << (info->get_degree() / 2)
                   : 0;
    }
    // The part of the test that the chord type judges.
    bool is_ok_chord_shape(const Chord_shape* chord_shape, const Guitar_note_handle* notes,
                           int num_notes) const;
};

extern const Ok_shape ok_shape_p;

}  // namespace Velmora
