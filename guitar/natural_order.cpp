#include "guitar/natural_order.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>

#include "guitar/finger_assignment.h"

namespace Velmora {

namespace {

using W = Natural_weights;

// The tones of the chord type, or for a typed fingering the pitch classes it sounds.
int count_chord_tones(const Basic_guitar_chord& chord) {
    if (const Chord_shape* shape = chord.get_shape()) {
        const Chord_shape_note* const* entries;
        int count;
        shape->get_shape(entries, count);
        return count;
    }
    unsigned classes = 0;
    for (int i = 0; i < chord.get_num_notes(); ++i) {
        classes |= 1u << (((chord.get_note(i)->get_pitch() % 12) + 12) % 12);
    }
    return std::popcount(classes);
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

    // One pass over the notes, in note order, gathers every fact the terms read: the score
    // runs for every fingering a list shows, so the notes are not walked once per term.
    unsigned sounding = 0;  // bit s: string s sounds
    int open_pitch[max_num_gstrings];
    int lowest_gstr = max_num_gstrings;
    int highest_gstr = -1;
    int num_open = 0;
    int lowest_stopped = std::numeric_limits<int>::max();
    int highest_stopped = -1;
    const Guitar_chord_note* bass = nullptr;
    int above_bass_pitch = 0;  // the lowest pitch of the notes other than the bass
    bool any_root = false;
    // Where each finger presses: the fret of its first note and its lowest string.
    Hand_note finger_at[5];
    bool finger_used[5] = {};
    for (int i = 0; i < num_notes; ++i) {
        const Guitar_chord_note& note = *chord.get_note(i);
        const int gstr = note.get_gstring();
        const int fret = note.get_fret();
        const int pitch = note.get_pitch();
        if (gstr >= 0 && gstr < max_num_gstrings) {
            sounding |= 1u << gstr;
            open_pitch[gstr] = pitch - fret;
            const int finger = hand.fingers[static_cast<std::size_t>(gstr)];
            if (finger >= 1 && finger <= 4) {
                if (!finger_used[finger]) {
                    finger_used[finger] = true;
                    finger_at[finger] = {fret, gstr};
                }
                finger_at[finger].gstring = std::min(finger_at[finger].gstring, gstr);
            }
        }
        lowest_gstr = std::min(lowest_gstr, gstr);
        highest_gstr = std::max(highest_gstr, gstr);
        if (fret == capo) {
            ++num_open;
        } else {
            lowest_stopped = std::min(lowest_stopped, fret);
            highest_stopped = std::max(highest_stopped, fret);
        }
        if (bass == nullptr || pitch < bass->get_pitch()) {
            if (bass != nullptr) above_bass_pitch = bass->get_pitch();
            bass = &note;
        } else if (i == 1 || pitch < above_bass_pitch) {
            above_bass_pitch = pitch;
        }
        any_root = any_root || note.is_root_note();
    }
    const auto sounds = [&](int s) {
        return s >= 0 && s < max_num_gstrings && (sounding >> s & 1u);
    };

    int score = 0;
    score += W::silent_below * std::max(0, lowest_gstr);
    // A power chord (two chord tones) is played on the low strings with the rest muted, so
    // it is not charged for leaving the high strings out or for sounding few of them.
    const bool power_chord = count_chord_tones(chord) < 3;
    if (!power_chord) score += W::silent_above * std::max(0, num_gstrings - 1 - highest_gstr);
    // The strings strictly between the lowest and the highest that do not sound.
    int silent_inside = 0;
    if (lowest_gstr >= 0 && highest_gstr < max_num_gstrings && highest_gstr - lowest_gstr > 1) {
        const unsigned between = ((1u << (highest_gstr - lowest_gstr - 1)) - 1u)
                                 << (lowest_gstr + 1);
        silent_inside = highest_gstr - lowest_gstr - 1 - std::popcount(sounding & between);
    }
    score += W::silent_inside * silent_inside;
    if (!power_chord) score += W::thin_voicing * std::max(0, 4 - num_notes);

    // A string tuned below a lower-numbered one (the ukulele's high G): the lowest pitch then
    // often lies in the middle of the hand, so the bass says little about the shape.
    bool re_entrant = false;
    int highest_open = 0;
    bool any_open = false;
    for (int s = 0; s < max_num_gstrings && !re_entrant; ++s) {
        if (!(sounding >> s & 1u)) continue;
        re_entrant = any_open && open_pitch[s] < highest_open;
        highest_open = any_open ? std::max(highest_open, open_pitch[s]) : open_pitch[s];
        any_open = true;
    }
    if (!re_entrant) {
        // Over a named bass the voicing test has already put that bass at the bottom.
        const Chord_shape* shape = chord.get_shape();
        const bool named_bass = shape != nullptr && shape->use_altered_bass();
        if (any_root && !named_bass && !bass->is_root_note()) score += W::bass_not_root;
        if (bass->get_fret() != capo) score += W::bass_stopped;
        if (num_notes > 1) {
            const int interval = (above_bass_pitch - bass->get_pitch()) % 12;
            if (interval == 1 || interval == 2 || interval == 5 || interval == 6) {
                score += W::close_above_bass;
            }
        }
    }

    const bool first_position = highest_stopped < 0 || highest_stopped <= capo + 3;
    const bool any_stopped = num_open < num_notes;
    if (any_stopped && lowest_stopped > capo) score += W::position * (lowest_stopped - capo - 1);
    const bool open_chord = num_open > 0 && first_position;
    const bool full_barre = chord.use_barre0() && chord.get_barre0_gstr() == lowest_gstr;
    if (!open_chord) score += W::not_open_chord;
    if (!open_chord && !full_barre) score += W::neither_open_nor_barre;
    if (!first_position) score += W::open_string_up_the_neck * num_open;

    // Stretch from each finger in use to the next, index first.
    int num_fingers = 0;
    int spread = 0;
    const Hand_note* previous = nullptr;
    for (int finger = 1; finger <= 4; ++finger) {
        if (!finger_used[finger]) continue;
        const Hand_note& at = finger_at[finger];
        if (previous != nullptr) {
            spread +=
                2 * std::abs(at.fret - previous->fret) + std::abs(at.gstring - previous->gstring);
        }
        previous = &at;
        ++num_fingers;
    }
    score += W::finger * num_fingers;
    score += W::stretch * spread;

    if (chord.use_barre0() && !full_barre) score += W::partial_barre;
    const auto over_silent = [&](int barre_gstr) {
        for (int s = barre_gstr + 1; s < highest_gstr; ++s) {
            if (s >= 0 && !sounds(s)) return true;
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
