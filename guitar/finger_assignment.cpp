#include "guitar/finger_assignment.h"

#include <algorithm>

#include "guitar/chord_evaluator.h"

namespace Velmora {

namespace {

// The notes under one finger: a run of the stopped notes in fret order.
struct Group {
    int first;
    int count;
};

// Without a main barre the evaluator gives every note of the lowest fret a finger of its
// own. Teachers lay the index across them instead where it lies flat (nothing above its
// lowest string sounds lower, no string under it is silent) and either frees fingers from a full
// hand (C7 x3535x played x1314x) or lies across top strings side by side, above every other finger
// (Dm7 xx0211, the small F xx3211), so that no finger reaches under another. Returns the notes the
// index then takes, or 1 to keep the evaluator's hand.
int index_across_lowest_fret(const Hand_note* sorted, int n, const Group* groups, int num_groups) {
    const Hand_note& lowest = sorted[groups[0].first];
    int run = 0;
    while (run < num_groups && groups[run].count == 1 &&
           sorted[groups[run].first].fret == lowest.fret) {
        ++run;
    }
    if (run < 2 || (run < num_groups && sorted[groups[run].first].fret == lowest.fret)) return 1;
    const int top = sorted[groups[run - 1].first].gstring;
    bool sounds[max_num_gstrings] = {};
    for (int i = 0; i < n; ++i) {
        if (sorted[i].gstring > lowest.gstring && sorted[i].fret < lowest.fret) return 1;
        sounds[sorted[i].gstring] = true;
    }
    // A flat finger cannot leave a string silent.
    for (int gstr = lowest.gstring; gstr <= top; ++gstr) {
        if (!sounds[gstr]) return 1;
    }
    if (num_groups == 4) return run;
    if (run == num_groups) return 1;
    for (int i = groups[run].first; i < n; ++i) {
        if (sorted[i].gstring > lowest.gstring) return 1;
    }
    return run;
}

}  // namespace

Finger_assignment assign_fingers(const Hand_note* notes, int num_notes, int capo_idx,
                                 const Hand_barres& barres) {
    Finger_assignment result;
    const int n = std::clamp(num_notes, 0, static_cast<int>(max_num_gstrings));
    // Insertion into fret order, then string order: seven notes at most, each as one number
    // (fret * 8 + string) so that the sort compares plain integers.
    int keys[max_num_gstrings];
    for (int i = 0; i < n; ++i) {
        if (notes[i].gstring < 0 || notes[i].gstring >= max_num_gstrings) return result;
        const int key = notes[i].fret * 8 + notes[i].gstring;
        int j = i;
        for (; j > 0 && key < keys[j - 1]; --j) keys[j] = keys[j - 1];
        keys[j] = key;
    }
    Hand_note sorted[max_num_gstrings];
    for (int i = 0; i < n; ++i) sorted[i] = {keys[i] >> 3, keys[i] & 7};

    // The evaluator's hand: open notes first and fingerless; the index takes the first
    // stopped note, or every note at its fret under the main barre; the second barre takes
    // the notes from its lowest string on; every other note has a finger of its own.
    int i = 0;
    while (i < n && sorted[i].fret == capo_idx) ++i;
    Group groups[max_num_gstrings];
    int num_groups = 0;
    while (i < n) {
        const Hand_note& note = sorted[i];
        int count = 1;
        if (num_groups == 0 && barres.barre0_fret > 0 && note.fret == barres.barre0_fret) {
            while (i + count < n && sorted[i + count].fret == note.fret) ++count;
        } else if (num_groups > 0 && barres.barre1_fret > 0 && note.fret == barres.barre1_fret &&
                   note.gstring == barres.barre1_gstr) {
            count = n - i;
            for (int j = i; j < n; ++j) {
                if (sorted[j].fret != note.fret)
                    return result;  // not a hand of one finger per fret
            }
        }
        groups[num_groups++] = {i, count};
        i += count;
    }
    if (num_groups == 0 || num_groups > 4) return result;
    if (groups[0].count == 1) {
        const int run = index_across_lowest_fret(sorted, n, groups, num_groups);
        if (run > 1) {
            groups[0].count = run;
            std::copy(groups + run, groups + num_groups, groups + 1);
            num_groups -= run - 1;
        }
    }

    // Fingers rise with the fret and, on one fret, with the string. Charts also keep one
    // finger per fret above the index where the hand has fingers to spare: the E-form minor
    // barre takes ring and little two frets up (1 3 4 1 1 1), not middle and ring.
    const int index_fret = sorted[groups[0].first].fret;
    int finger = 0;
    for (int g = 0; g < num_groups; ++g) {
        const Hand_note& first = sorted[groups[g].first];
        const Hand_note& last = sorted[groups[g].first + groups[g].count - 1];
        const int wanted = 1 + first.fret - index_fret;
        const int highest = 4 - (num_groups - 1 - g);
        finger = std::max(finger + 1, std::min(wanted, highest));
        for (int j = groups[g].first; j < groups[g].first + groups[g].count; ++j) {
            result.fingers[static_cast<std::size_t>(sorted[j].gstring)] =
                static_cast<std::int8_t>(finger);
        }
        if (groups[g].count > 1) {
            if (result.num_barres == Finger_assignment::max_barres) return Finger_assignment{};
            result.barres[static_cast<std::size_t>(result.num_barres++)] = {
                first.fret, first.gstring, last.gstring, finger};
        }
    }
    result.num_fingers = num_groups;
    return result;
}

Finger_assignment assign_fingers(const Basic_guitar_chord& chord) {
    Hand_note notes[max_num_gstrings];
    const int n = std::min(chord.get_num_notes(), static_cast<int>(max_num_gstrings));
    for (int i = 0; i < n; ++i) {
        const Guitar_chord_note& note = *chord.get_note(i);
        notes[i] = {note.get_fret(), note.get_gstring()};
    }
    return assign_fingers(notes, n, chord.get_capo_idx(),
                          {chord.get_barre0_fret(), chord.get_barre0_gstr(),
                           chord.get_barre1_fret(), chord.get_barre1_gstr()});
}

std::optional<Finger_assignment> assign_typed_fingers(const Basic_guitar_chord& chord) {
    const Guitar_note_handle* notes;
    int count;
    chord.get_notes(notes, count);
    Chord_evaluator evaluator(notes, count, chord.get_capo_idx());
    if (!evaluator.is_chord_playable()) return std::nullopt;
    const Guitar_chord judged(nullptr, notes, count, chord.get_capo_idx(), chord.get_num_gstrings(),
                              evaluator);
    return assign_fingers(judged);
}

}  // namespace Velmora
