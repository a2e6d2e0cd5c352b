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

namespace {

// A note a minor ninth below another clashes with it unless it is the root, or an added
// bass without a degree: that is the bass the chord was asked for, not a clash among its
// tones.
bool clashes_a_minor_ninth_below(const Guitar_chord_note& lower, const Guitar_chord_note& upper) {
    if (upper.get_pitch() - lower.get_pitch() != 13) return false;
    const Chord_shape_note* info = lower.get_chord_info();
    return info != nullptr && info->get_degree() != 1;
}

}  // namespace

bool Ok_shape::eval(int root_note, const Chord_shape* chord_shape, const Guitar_note_handle* notes,
                    int num_notes) const {
    const int n = num_notes;
    // The rules are independent; the cheapest, which refuse most voicings, come first.
    // The bass may lie any distance below the rest; the upper notes must be spread.
    for (int i = 2; i < n; ++i) {
        const int step = notes[i]->get_pitch() - notes[i - 1]->get_pitch();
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

bool Ok_shape::may_pass(unsigned missing_degree_bits, const Guitar_chord_note* const* notes,
                        int num_notes, int added, int num_more, int max_more_pitch) const {
    const int n = num_notes;
    // Each further note sounds one degree at most.
    int missing = 0;
    for (unsigned bits = missing_degree_bits; bits != 0; bits &= bits - 1) {
        if (++missing > num_more) return false;
    }
    // A minor ninth between two notes stays whatever joins them.
    for (int i = 0; i < added; ++i) {
        if (clashes_a_minor_ninth_below(*notes[i], *notes[added])) return false;
    }
    for (int i = added + 1; i < n; ++i) {
        if (clashes_a_minor_ninth_below(*notes[added], *notes[i])) return false;
    }
    // Every further note sorts before a note of at least its pitch (it lies on a lower
    // string), so when none can be higher than the lowest note here, that note is not the
    // bass, and no further note can come between two of these notes.
    const bool lowest_is_bass_free = num_more > 0 && max_more_pitch <= notes[0]->get_pitch();
    // Spacing from the first note that cannot be the bass: between two consecutive notes
    // here, every step of the final voicing is spread, so a gap below 2 stays one, and a gap
    // above 12 needs further notes inside it, which lie no higher than max_more_pitch.
    int needed = 0;
    for (int i = lowest_is_bass_free ? 1 : 2; i < n; ++i) {
        const int low = notes[i - 1]->get_pitch();
        const int high = notes[i]->get_pitch();
        if (high - low < 2) return false;
        if (high - low <= 12) continue;
        if (num_more == 0 || lowest_is_bass_free) return false;
        if (high - std::max(low, max_more_pitch) > 12) return false;
        needed += (high - low + 11) / 12 - 1;
        if (needed > num_more) return false;
    }
    // The top two notes are final once no further note can be higher than the lower one.
    if (n >= 2 && (num_more == 0 || max_more_pitch <= notes[n - 2]->get_pitch()) &&
        notes[n - 1]->get_pitch() - notes[n - 2]->get_pitch() == 12) {
        return false;
    }
    return true;
}

}  // namespace Velmora
