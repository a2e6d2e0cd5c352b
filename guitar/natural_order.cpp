#include "guitar/natural_order.h"

#include <algorithm>
#include <cstdlib>

#include "guitar/finger_assignment.h"

namespace Velmora {

namespace {

using W = Natural_weights;

// Where each finger in use presses, index first: its fret and the lowest string it stops.
int finger_positions(const Basic_guitar_chord& chord, const Finger_assignment& hand,
                     Hand_note* out) {
    int count = 0;
    for (int finger = 1; finger <= 4; ++finger) {
        Hand_note* position = nullptr;
        for (int i = 0; i < chord.get_num_notes(); ++i) {
            const Guitar_chord_note& note = *chord.get_note(i);
            const int gstr = note.get_gstring();
            if (gstr < 0 || gstr >= max_num_gstrings) continue;
            if (hand.fingers[static_cast<std::size_t>(gstr)] != finger) continue;
            if (position == nullptr) {
                position = &out[count++];
                *position = {note.get_fret(), gstr};
            }
            position->gstring = std::min(position->gstring, gstr);
        }
    }
    return count;
}

// The tones of the chord type, or for a typed fingering the pitch classes it sounds.
int count_chord_tones(const Basic_guitar_chord& chord) {
    if (const Chord_shape* shape = chord.get_shape()) {
        const Chord_shape_note* const* entries;
        int count;
        shape->get_shape(entries, count);
        return count;
    }
    bool sounds[12] = {};
    int count = 0;
    for (int i = 0; i < chord.get_num_notes(); ++i) {
        const int pc = ((chord.get_note(i)->get_pitch() % 12) + 12) % 12;
        if (!sounds[pc]) ++count;
        sounds[pc] = true;
    }
    return count;
}

// A string tuned above a higher-numbered one (the ukulele's high G): the lowest pitch then
// often lies in the middle of the hand, so the bass says little about the shape.
bool is_re_entrant(const Basic_guitar_chord& chord) {
    int open[max_num_gstrings];
    bool sounds[max_num_gstrings] = {};
    for (int i = 0; i < chord.get_num_notes(); ++i) {
        const Guitar_chord_note& note = *chord.get_note(i);
        const int gstr = note.get_gstring();
        if (gstr < 0 || gstr >= max_num_gstrings) continue;
        open[gstr] = note.get_pitch() - note.get_fret();
        sounds[gstr] = true;
    }
    int highest_open = 0;
    bool any = false;
    for (int s = 0; s < max_num_gstrings; ++s) {
        if (!sounds[s]) continue;
        if (any && open[s] < highest_open) return true;
        highest_open = any ? std::max(highest_open, open[s]) : open[s];
        any = true;
    }
    return false;
}

// The terms about the lowest note and the interval above it.
int calc_bass_score(const Basic_guitar_chord& chord, const Guitar_chord_note& bass, bool any_root) {
    int score = 0;
    // Over a named bass the voicing test has already put that bass at the bottom.
    const Chord_shape* shape = chord.get_shape();
    const bool named_bass = shape != nullptr && shape->use_altered_bass();
    if (any_root && !named_bass && !bass.is_root_note()) score += W::bass_not_root;
    if (bass.get_fret() != chord.get_capo_idx()) score += W::bass_stopped;
    const Guitar_chord_note* above_bass = nullptr;
    for (int i = 0; i < chord.get_num_notes(); ++i) {
        const Guitar_chord_note& note = *chord.get_note(i);
        if (&note == &bass) continue;
        if (above_bass == nullptr || note.get_pitch() < above_bass->get_pitch()) {
            above_bass = &note;
        }
    }
    if (above_bass != nullptr) {
        const int interval = (above_bass->get_pitch() - bass.get_pitch()) % 12;
        if (interval == 1 || interval == 2 || interval == 5 || interval == 6) {
            score += W::close_above_bass;
        }
    }
    return score;
}

}  // namespace

float calc_natural_score(const Basic_guitar_chord& chord) {
    return calc_natural_score(chord, assign_fingers(chord));
}

float calc_natural_score(const Basic_guitar_chord& chord, const Finger_assignment& hand) {
    const int num_notes = chord.get_num_notes();
    if (num_notes == 0) return 0.0f;
    const int capo = chord.get_capo_idx();
    const int num_gstrings = std::clamp(chord.get_num_gstrings(), 0, max_num_gstrings);

    bool sounds[max_num_gstrings] = {};
    int lowest_gstr = max_num_gstrings;
    int highest_gstr = -1;
    int num_open = 0;
    int lowest_stopped = -1;
    int highest_stopped = -1;
    const Guitar_chord_note* bass = nullptr;
    bool any_root = false;
    for (int i = 0; i < num_notes; ++i) {
        const Guitar_chord_note& note = *chord.get_note(i);
        const int gstr = note.get_gstring();
        if (gstr >= 0 && gstr < max_num_gstrings) sounds[gstr] = true;
        lowest_gstr = std::min(lowest_gstr, gstr);
        highest_gstr = std::max(highest_gstr, gstr);
        if (note.get_fret() == capo) {
            ++num_open;
        } else {
            if (lowest_stopped < 0 || note.get_fret() < lowest_stopped) {
                lowest_stopped = note.get_fret();
            }
            highest_stopped = std::max(highest_stopped, note.get_fret());
        }
        if (bass == nullptr || note.get_pitch() < bass->get_pitch()) bass = &note;
        any_root = any_root || note.is_root_note();
    }

    int score = 0;
    score += W::silent_below * std::max(0, lowest_gstr);
    // A power chord (two chord tones) is played on the low strings with the rest muted, so
    // it is not charged for leaving the high strings out or for sounding few of them.
    const bool power_chord = count_chord_tones(chord) < 3;
    if (!power_chord) score += W::silent_above * std::max(0, num_gstrings - 1 - highest_gstr);
    int silent_inside = 0;
    for (int s = lowest_gstr + 1; s < highest_gstr; ++s) silent_inside += sounds[s] ? 0 : 1;
    score += W::silent_inside * silent_inside;
    if (!power_chord) score += W::thin_voicing * std::max(0, 4 - num_notes);

    if (!is_re_entrant(chord)) score += calc_bass_score(chord, *bass, any_root);

    const bool first_position = highest_stopped < 0 || highest_stopped <= capo + 3;
    if (lowest_stopped > capo) score += W::position * (lowest_stopped - capo - 1);
    const bool open_chord = num_open > 0 && first_position;
    const bool full_barre = chord.use_barre0() && chord.get_barre0_gstr() == lowest_gstr;
    if (!open_chord) score += W::not_open_chord;
    if (!open_chord && !full_barre) score += W::neither_open_nor_barre;
    if (!first_position) score += W::open_string_up_the_neck * num_open;

    Hand_note fingers[4];
    const int num_fingers = finger_positions(chord, hand, fingers);
    score += W::finger * num_fingers;
    int spread = 0;
    for (int i = 1; i < num_fingers; ++i) {
        spread += 2 * std::abs(fingers[i].fret - fingers[i - 1].fret) +
                  std::abs(fingers[i].gstring - fingers[i - 1].gstring);
    }
    score += W::stretch * spread;

    if (chord.use_barre0() && !full_barre) score += W::partial_barre;
    const auto over_silent = [&](int barre_gstr) {
        for (int s = barre_gstr + 1; s < highest_gstr; ++s) {
            if (s >= 0 && !sounds[s]) return true;
        }
        return false;
    };
    if ((chord.use_barre0() && over_silent(chord.get_barre0_gstr())) ||
        (chord.use_barre1() && over_silent(chord.get_barre1_gstr()))) {
        score += W::barre_over_silent;
    }
    if (chord.use_barre1()) score += W::second_barre;
    return static_cast<float>(score);
}

float Basic_guitar_chord::get_natural_score() const {
    return calc_natural_score(*this);
}

namespace {

// Fret of every string from the lowest, -1 for a silent one, then the degree it plays.
void string_keys(const Guitar_chord& chord, int* frets, int* degrees) {
    std::fill(frets, frets + max_num_gstrings, -1);
    std::fill(degrees, degrees + max_num_gstrings, 0);
    for (int i = 0; i < chord.get_num_notes(); ++i) {
        const Guitar_chord_note& note = *chord.get_note(i);
        const int gstr = note.get_gstring();
        if (gstr < 0 || gstr >= max_num_gstrings) continue;
        frets[gstr] = note.get_fret();
        const Chord_shape_note* info = note.get_chord_info();
        degrees[gstr] = info != nullptr ? info->get_degree() : 0;
    }
}

}  // namespace

bool is_more_natural(const Guitar_chord& chord1, const Guitar_chord& chord2) {
    if (chord1.get_natural_score() != chord2.get_natural_score()) {
        return chord1.get_natural_score() < chord2.get_natural_score();
    }
    if (Guitar_chord::less_by_pl_score(chord1, chord2)) return true;
    if (Guitar_chord::less_by_pl_score(chord2, chord1)) return false;
    int frets1[max_num_gstrings];
    int degrees1[max_num_gstrings];
    int frets2[max_num_gstrings];
    int degrees2[max_num_gstrings];
    string_keys(chord1, frets1, degrees1);
    string_keys(chord2, frets2, degrees2);
    for (int s = 0; s < max_num_gstrings; ++s) {
        if (frets1[s] != frets2[s]) return frets1[s] < frets2[s];
    }
    for (int s = 0; s < max_num_gstrings; ++s) {
        if (degrees1[s] != degrees2[s]) return degrees1[s] < degrees2[s];
    }
    return false;
}

}  // namespace Velmora
