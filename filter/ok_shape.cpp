#include "filter/ok_shape.h"

#include <algorithm>
#include <bit>
#include <typeinfo>

#include "theory/pitch.h"

namespace Velmora {

const Ok_shape ok_shape_p;

namespace {

// The catalogue's chord type, whose test the voicing rules may relax; else null.
const Tetra_chord_shape* relaxable(const Chord_shape* chord_shape) {
    return chord_shape != nullptr && typeid(*chord_shape) == typeid(Tetra_chord_shape)
               ? static_cast<const Tetra_chord_shape*>(chord_shape)
               : nullptr;
}

bool relaxes_degrees(const Voicing_rules& rules) {
    return rules.seconds || rules.rootless;
}

// The rules of the test on degrees, over notes read through `info_at` and `pitch_at`; with
// `whole` false only the chord type's own test.
template <class Info, class Pitch>
bool degrees_pass(int root_note, const Chord_shape* chord_shape, int num_notes, Info info_at,
                  Pitch pitch_at, bool whole, const Voicing_rules& rules = {}) {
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
    if (relaxes_degrees(rules)) {
        if (const Tetra_chord_shape* shape = relaxable(chord_shape)) {
            unsigned sounding = 0;
            for (int j = 0; j < count; ++j) {
                if (degrees[j] >= 0 && degrees[j] < 2 * Tetra_chord_shape::num_slots)
                    sounding |= 1u << (degrees[j] / 2);
            }
            const int judged = Relaxed_degrees(*shape, rules).judge(sounding);
            if (judged >= 0) return judged != 0;
        }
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
    Voicing_rules rules;
    rules.unisons = allow_unisons;
    return eval(root_note, chord_shape, notes, num_notes, rules);
}

bool Ok_shape::eval(int root_note, const Chord_shape* chord_shape, const Guitar_note_handle* notes,
                    int num_notes, const Voicing_rules& rules) const {
    const int n = num_notes;
    // The rules are independent; the cheapest, which refuse most voicings, come first.
    // The bass may lie any distance below the rest; the upper notes must be spread.
    // Both this test and the top-octave test stay in force for two and three strings: above
    // a bass, two notes a semitone apart or more than an octave apart are no more a voicing
    // there than in a larger chord, and two notes an octave apart on top (or alone) double a
    // note instead of sounding the chord.
    for (int i = 2; i < n; ++i) {
        const int step = notes[i]->get_pitch() - notes[i - 1]->get_pitch();
        if (step == 0 && rules.unisons) continue;
        if (step < rules.min_step() || step > 12) return false;
    }
    if (n >= 2 && notes[n - 1]->get_pitch() - notes[n - 2]->get_pitch() == 12) return false;
    for (int i = 0; i < n && !rules.seconds; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (clashes_a_minor_ninth_below(*notes[i], *notes[j])) return false;
        }
    }
    return eval_degrees(root_note, chord_shape, notes, n, rules);
}

bool Ok_shape::eval_degrees(int root_note, const Chord_shape* chord_shape,
                            const Guitar_note_handle* notes, int num_notes,
                            const Voicing_rules& rules) const {
    return degrees_pass(
        root_note, chord_shape, num_notes, [&](int i) { return notes[i]->get_chord_info(); },
        [&](int i) { return notes[i]->get_pitch(); }, true, rules);
}

bool Ok_shape::eval_degrees(int root_note, const Chord_shape* chord_shape,
                            const Voicing_note* const* notes, int num_notes,
                            const Voicing_rules& rules) const {
    return degrees_pass(
        root_note, chord_shape, num_notes, [&](int i) { return notes[i]->info; },
        [&](int i) { return notes[i]->pitch; }, true, rules);
}

namespace {
constexpr unsigned slot_bit(int degree) {
    return 1u << (degree / 2);
}
}  // namespace

Relaxed_degrees::Relaxed_degrees(const Tetra_chord_shape& shape, const Voicing_rules& rules)
    : seconds(rules.seconds), required(shape.get_required_degree_bits()) {
    walk_required = required;
    if (!rules.rootless) return;
    const Chord_shape_note* const* entries;
    int count;
    shape.get_shape(entries, count);
    // A rootless voicing names the chord by its third and seventh; a suspended "third"
    // (stored as an altered 3) names nothing.
    bool third = false;
    bool seventh = false;
    unsigned fifth = 0;
    for (int i = 0; i < count; ++i) {
        const int degree = entries[i]->get_degree();
        const unsigned dist = entries[i]->get_root_dist();
        third = third || (degree == 3 && (dist == 3 || dist == 4));
        seventh = seventh || degree == 7;
        if (degree == 5 && dist == 7) fifth = slot_bit(5);
    }
    rootless = count >= 4 && third && seventh;
    if (!rootless) return;
    rootless_required = (required & ~slot_bit(1) & ~fifth) | slot_bit(3) | slot_bit(7);
    walk_required = required & rootless_required;
}

int Relaxed_degrees::judge(unsigned sounding) const {
    if (rootless && (sounding & slot_bit(1)) == 0) {
        // Two degrees alone (a third and a seventh) leave the chord unnamed. Three name it
        // as charts print it, even where they also make another chord: A7 as 2020 on the
        // baritone ukulele, E G C♯ E.
        return (rootless_required & ~sounding) == 0 && std::popcount(sounding) >= 3 ? 1 : 0;
    }
    // The chord type's own test less its distance between the root and a ninth.
    if (seconds) return (required & ~sounding) == 0 ? 1 : 0;
    return -1;
}

Voicing_degree_test::Voicing_degree_test(int root_note_val, const Chord_shape* chord_shape_val,
                                         const Voicing_rules& rules_val)
    : root_note(root_note_val),
      chord_shape(chord_shape_val),
      // A type derived from it may judge voicings its own way.
      by_slots(relaxable(chord_shape_val)),
      rules(rules_val) {
    if (by_slots != nullptr) relaxed = Relaxed_degrees(*by_slots, rules);
}

unsigned Voicing_degree_test::get_required_bits() const {
    return by_slots != nullptr      ? relaxed.get_required_bits()
           : chord_shape != nullptr ? chord_shape->get_required_degree_bits()
                                    : 0;
}

}  // namespace Velmora
