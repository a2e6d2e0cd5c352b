// The voicing acceptance test the enumeration applies to every candidate before judging its
// playability: spacing, the top octave, minor ninths, the chord type's own test and the bass
// note of a chord over a bass.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "guitar/guitar_chord.h"
#include "guitar/reach.h"
#include "theory/pitch.h"

namespace Velmora {

// A candidate note as the choice-by-choice test reads it, made once per candidate, so that
// the enumeration reads no note through its handle at every choice.
struct Voicing_note {
    std::int32_t pitch = 0;
    // Ok_shape::degree_bit of the note.
    unsigned degree_bit = 0;
    // A note a minor ninth above this one clashes with it (Ok_shape::clashes_a_minor_ninth_below).
    bool clashes_below = false;
    // The degree it plays, null for an added bass.
    const Chord_shape_note* info = nullptr;
};

// What the test allows beyond its default rules; all off is the default test.
struct Voicing_rules {
    bool unisons = false;   // two notes may share a pitch
    bool close = false;     // two upper voices may lie a semitone apart
    bool seconds = false;   // a ninth may lie next to the root; no minor-ninth test
    bool rootless = false;  // see Reach_settings::rootless

    static Voicing_rules of(const Reach_settings& reach) {
        return {reach.allow_unisons, reach.close_voicings, reach.seconds, reach.rootless};
    }
    // The narrowest step between two upper voices other than a unison.
    int min_step() const { return close ? 1 : 2; }
};

// The chord type's own test of the degrees that sound, as the voicing rules relax it. Only
// the catalogue's chord type is relaxed; another judges voicings its own way.
class Relaxed_degrees {
  public:
    Relaxed_degrees() = default;
    Relaxed_degrees(const Tetra_chord_shape& shape, const Voicing_rules& rules);
    // The slots (Ok_shape::degree_bit) every voicing must sound under these rules.
    unsigned get_required_bits() const { return walk_required; }
    // 1 or 0 when the rules decide on the slots `sounding`, -1 when the chord type's own
    // test does.
    int judge(unsigned sounding) const;

  private:
    bool seconds = false;
    bool rootless = false;  // the chord type may go without its root
    unsigned required = 0;
    unsigned rootless_required = 0;
    unsigned walk_required = 0;
};

class Ok_shape {
  public:
    // True accepts the candidate. `notes` are sorted by ascending pitch; only the pitch
    // class of `root_note` matters. `allow_unisons` lets two notes share a pitch.
    bool eval(int root_note, const Chord_shape* chord_shape, const Guitar_note_handle* notes,
              int num_notes, bool allow_unisons = false) const;
    bool eval(int root_note, const Chord_shape* chord_shape, const Guitar_note_handle* notes,
              int num_notes, const Voicing_rules& rules) const;
    // The rules of eval on the degrees the notes play: the bass of a chord over a bass and
    // the chord type's own test. What may_pass leaves unjudged of a whole voicing (with no
    // further notes) is exactly this.
    bool eval_degrees(int root_note, const Chord_shape* chord_shape,
                      const Guitar_note_handle* notes, int num_notes,
                      const Voicing_rules& rules = {}) const;
    // The same on the notes of a voicing as may_pass takes them.
    bool eval_degrees(int root_note, const Chord_shape* chord_shape,
                      const Voicing_note* const* notes, int num_notes,
                      const Voicing_rules& rules = {}) const;
    // False when no voicing made of `notes` (sorted by ascending pitch, equal pitches by
    // ascending string) and `num_more` further notes can pass eval, where the further notes
    // lie on strings below those of `notes` and none is higher than `max_more_pitch`;
    // `missing_degree_bits` are the bits of get_required_degree_bits() of the chord type
    // that no note here sounds. The notes but the one at `added` are known to have passed
    // together. It refuses nothing eval could accept: the enumeration skips every voicing
    // under a choice it refuses, so each refusal here must follow from a rule of eval.
    template <class Note>
    bool may_pass(unsigned missing_degree_bits, const Note* const* notes, int num_notes, int added,
                  int num_more, int max_more_pitch, const Voicing_rules& rules = {}) const;
    // The parts of may_pass, for a caller that asks several questions of one choice: whether
    // the note at `added` makes a minor ninth that fails every voicing holding both notes,
    // and the rest of may_pass.
    template <class Note>
    static bool clashes_at(const Note* const* notes, int num_notes, int added);
    template <class Note>
    static bool may_pass_unclashed(unsigned missing_degree_bits, const Note* const* notes,
                                   int num_notes, int num_more, int max_more_pitch,
                                   const Voicing_rules& rules);
    // A note a minor ninth below another clashes with it unless it is the root, or an added
    // bass without a degree: that is the bass the chord was asked for, not a clash among
    // its tones.
    static bool clashes_a_minor_ninth_below(const Guitar_chord_note& lower,
                                            const Guitar_chord_note& upper) {
        if (upper.get_pitch() - lower.get_pitch() != 13) return false;
        const Chord_shape_note* info = lower.get_chord_info();
        return info != nullptr && info->get_degree() != 1;
    }
    static bool clashes_a_minor_ninth_below(const Voicing_note& lower, const Voicing_note& upper) {
        return lower.clashes_below && upper.pitch - lower.pitch == 13;
    }
    static Voicing_note get_voicing_note(const Guitar_chord_note& note) {
        const Chord_shape_note* info = note.get_chord_info();
        return {note.get_pitch(), degree_bit(note), info != nullptr && info->get_degree() != 1,
                info};
    }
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

  private:
    static int pitch_of(const Guitar_chord_note& note) { return note.get_pitch(); }
    static int pitch_of(const Voicing_note& note) { return note.pitch; }
};

extern const Ok_shape ok_shape_p;

// Ok_shape::eval_degrees on the voicings of one chord type on one root, set up once per
// search: for the catalogue's chord type its own test reads the degree bits the notes carry,
// and their degrees and pitches only when a root and a ninth both sound.
class Voicing_degree_test {
  public:
    Voicing_degree_test(int root_note, const Chord_shape* chord_shape,
                        const Voicing_rules& rules = {});
    // The degree bits every voicing must sound, which the walk may prune by.
    unsigned get_required_bits() const;
    // On notes of a type derived from Voicing_note, so that the enumeration hands over its
    // own records.
    template <class Note>
    bool passes(const Note* const* notes, int num_notes) const;

  private:
    int root_note;
    const Chord_shape* chord_shape;
    // The chord type when it is exactly the catalogue's, whose test is known here; else null.
    const Tetra_chord_shape* by_slots;
    Voicing_rules rules;
    Relaxed_degrees relaxed;
};

// Inline: the enumeration asks it at every choice.
template <class Note>
inline bool Ok_shape::may_pass(unsigned missing_degree_bits, const Note* const* notes,
                               int num_notes, int added, int num_more, int max_more_pitch,
                               const Voicing_rules& rules) const {
    return (rules.seconds || !clashes_at(notes, num_notes, added)) &&
           may_pass_unclashed(missing_degree_bits, notes, num_notes, num_more, max_more_pitch,
                              rules);
}

template <class Note>
inline bool Ok_shape::clashes_at(const Note* const* notes, int num_notes, int added) {
    // A minor ninth between two notes stays whatever joins them.
    for (int i = 0; i < added; ++i) {
        if (clashes_a_minor_ninth_below(*notes[i], *notes[added])) return true;
    }
    for (int i = added + 1; i < num_notes; ++i) {
        if (clashes_a_minor_ninth_below(*notes[added], *notes[i])) return true;
    }
    return false;
}

template <class Note>
inline bool Ok_shape::may_pass_unclashed(unsigned missing_degree_bits, const Note* const* notes,
                                         int num_notes, int num_more, int max_more_pitch,
                                         const Voicing_rules& rules) {
    const int n = num_notes;
    // Each further note sounds one degree at most.
    int missing = 0;
    for (unsigned bits = missing_degree_bits; bits != 0; bits &= bits - 1) {
        if (++missing > num_more) return false;
    }
    // Every further note sorts before a note of at least its pitch (it lies on a lower
    // string), so when none can be higher than the lowest note here, that note is not the
    // bass, and no further note can come between two of these notes.
    const bool lowest_is_bass_free = num_more > 0 && max_more_pitch <= pitch_of(*notes[0]);
    // Spacing from the first note that cannot be the bass: between two consecutive notes
    // here, every step of the final voicing is spread, so a gap below 2 stays one, and a gap
    // above 12 needs further notes inside it, which lie no higher than max_more_pitch. A
    // unison, where allowed, stays one too: a note that joins it has its pitch.
    int needed = 0;
    for (int i = lowest_is_bass_free ? 1 : 2; i < n; ++i) {
        const int low = pitch_of(*notes[i - 1]);
        const int high = pitch_of(*notes[i]);
        if (high == low && rules.unisons) continue;
        if (high - low < rules.min_step()) return false;
        if (high - low <= 12) continue;
        if (num_more == 0 || lowest_is_bass_free) return false;
        if (high - std::max(low, max_more_pitch) > 12) return false;
        needed += (high - low + 11) / 12 - 1;
        if (needed > num_more) return false;
    }
    // The top two notes are final once no further note can be higher than the lower one.
    if (n >= 2 && (num_more == 0 || max_more_pitch <= pitch_of(*notes[n - 2])) &&
        pitch_of(*notes[n - 1]) - pitch_of(*notes[n - 2]) == 12) {
        return false;
    }
    return true;
}

template <class Note>
inline bool Voicing_degree_test::passes(const Note* const* notes, int num_notes) const {
    if (by_slots == nullptr || num_notes > max_num_gstrings) {
        if constexpr (std::is_same_v<Note, Voicing_note>) {
            return ok_shape_p.eval_degrees(root_note, chord_shape, notes, num_notes, rules);
        } else {
            const std::vector<const Voicing_note*> voicing(notes, notes + std::max(num_notes, 0));
            return ok_shape_p.eval_degrees(root_note, chord_shape, voicing.data(), num_notes,
                                           rules);
        }
    }
    // The rules of eval_degrees in the same terms: an added bass without a degree only at
    // the bottom, a degree in the bass of a chord over a bass only the bass asked for.
    int first = 0;
    if (num_notes > 0 && by_slots->use_altered_bass()) {
        const Chord_shape_note* info = notes[0]->info;
        if (info == nullptr) {
            first = 1;
        } else if (!same_pitch_class(root_note + static_cast<int>(info->get_root_dist()),
                                     by_slots->get_altered_bass())) {
            return false;
        }
    }
    unsigned sounding = 0;
    for (int i = first; i < num_notes; ++i) {
        if (notes[i]->info == nullptr) return false;
        sounding |= notes[i]->degree_bit;
    }
    // degree_bit sets bits beyond the chord type's slots for no degree it stores; its test
    // reads only the slots.
    sounding &= (1u << Tetra_chord_shape::num_slots) - 1;
    if (const int judged = relaxed.judge(sounding); judged >= 0) return judged != 0;
    return by_slots->is_ok_sounding(
        sounding, num_notes - first, [&](int i) { return notes[first + i]->info->get_degree(); },
        [&](int i) { return notes[first + i]->pitch; });
}

}  // namespace Velmora
