#include "guitar/finger_assignment.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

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
        if (count > 1 && num_groups > 0) {
            // The finger of the second barre lies on down across the notes of its fret just
            // below it (C9 x32333 as x21333), as far as the strings run on unbroken.
            while (num_groups > 1 && groups[num_groups - 1].count == 1) {
                const Hand_note& below = sorted[groups[num_groups - 1].first];
                if (below.fret != note.fret || below.gstring + 1 != sorted[i].gstring) break;
                --i;
                ++count;
                --num_groups;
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

namespace {

// The strings of a set of outline notes, whatever their frets.
unsigned strings_of(std::uint64_t notes) {
    notes |= notes >> 32;
    notes |= notes >> 16;
    notes |= notes >> 8;
    return static_cast<unsigned>(notes & 0xffu);
}

int lowest_bit(std::uint64_t notes) {
    return std::countr_zero(notes);
}

bool single(std::uint64_t notes) {
    return (notes & (notes - 1)) == 0;
}

// The outline notes at the fret of `bit`.
std::uint64_t fret_of_bit(int bit) {
    return std::uint64_t{0xff} << (bit & ~7);
}

// index_across_lowest_fret on an outline, whose groups are sets of notes at one fret.
int index_across_lowest_fret(const Hand_outline& outline, const std::uint64_t* groups,
                             int num_groups) {
    const std::uint64_t at_lowest_fret = 0xff;
    const int lowest_gstr = lowest_bit(groups[0]);
    int run = 0;
    while (run < num_groups && single(groups[run]) && (groups[run] & at_lowest_fret) != 0) ++run;
    if (run < 2 || (run < num_groups && (groups[run] & at_lowest_fret) != 0)) return 1;
    const int top = lowest_bit(groups[run - 1]);
    // Only an open note lies lower than the lowest stopped one.
    if ((outline.open_gstrings >> (lowest_gstr + 1)) != 0) return 1;
    // A flat finger cannot leave a string silent.
    const unsigned under = ((2u << (top - lowest_gstr)) - 1u) << lowest_gstr;
    if ((outline.sounding_gstrings & under) != under) return 1;
    if (num_groups == 4) return run;
    if (run == num_groups) return 1;
    std::uint64_t rest = 0;
    for (int g = run; g < num_groups; ++g) rest |= groups[g];
    if ((strings_of(rest) >> (lowest_gstr + 1)) != 0) return 1;
    return run;
}

}  // namespace

Finger_assignment assign_fingers(const Hand_outline& outline, const Hand_barres& barres,
                                 int& spread) {
    spread = 0;
    const int base_fret = outline.base_fret;
    const int barre0_fret = barres.barre0_fret;
    const int barre1_fret = barres.barre1_fret;
    const int barre1_gstr = barres.barre1_gstr;

    // The groups as above, each a set of notes at one fret.
    std::uint64_t groups[max_num_gstrings];
    int num_groups = 0;
    for (std::uint64_t rest = outline.stopped; rest != 0;) {
        const int bit = lowest_bit(rest);
        const int fret = base_fret + (bit >> 3);
        std::uint64_t group = std::uint64_t{1} << bit;
        if (num_groups == 0 && barre0_fret > 0 && fret == barre0_fret) {
            group = rest & fret_of_bit(bit);
        } else if (num_groups > 0 && barre1_fret > 0 && fret == barre1_fret &&
                   (bit & 7) == barre1_gstr) {
            if ((rest & ~fret_of_bit(bit)) != 0) return {};  // not a hand of one finger per fret
            group = rest;
            // As above, down across the single notes of its fret just below it.
            while (num_groups > 1 && single(groups[num_groups - 1]) &&
                   (groups[num_groups - 1] << 1) == (group & -group)) {
                group |= groups[--num_groups];
            }
        }
        groups[num_groups++] = group;
        rest &= ~group;
    }
    if (num_groups == 0 || num_groups > 4) return {};
    if (single(groups[0])) {
        const int run = index_across_lowest_fret(outline, groups, num_groups);
        if (run > 1) {
            for (int g = 1; g < run; ++g) groups[0] |= groups[g];
            std::copy(groups + run, groups + num_groups, groups + 1);
            num_groups -= run - 1;
        }
    }

    // The fingers as above, gathered in one word, a byte per string, and the barres in
    // locals: a store into the result's bytes could alias the outline, which the compiler
    // would then read again.
    std::uint64_t fingers = 0;
    Finger_barre found[Finger_assignment::max_barres];
    int num_barres = 0;
    int finger = 0;
    int previous = 0;
    for (int g = 0; g < num_groups; ++g) {
        const int first = lowest_bit(groups[g]);
        const int wanted = 1 + (first >> 3);
        const int highest = 4 - (num_groups - 1 - g);
        finger = std::max(finger + 1, std::min(wanted, highest));
        // A byte of 1 for each string of the group (all at the fret of its first note),
        // times the finger.
        const std::uint64_t strings = (groups[g] >> (first & ~7)) & 0xffu;
        const std::uint64_t bytes =
            (strings * std::uint64_t{0x0002040810204081}) & 0x0101010101010101u;
        fingers |= bytes * static_cast<std::uint64_t>(finger);
        if (!single(groups[g])) {
            if (num_barres == Finger_assignment::max_barres) {
                spread = 0;
                return {};
            }
            found[num_barres++] = {base_fret + (first >> 3), first & 7,
                                   (63 - std::countl_zero(groups[g])) & 7, finger};
        }
        if (g > 0)
            spread += 2 * ((first >> 3) - (previous >> 3)) + std::abs((first & 7) - (previous & 7));
        previous = first;
    }
    Finger_assignment result;
    for (int s = 0; s < max_num_gstrings; ++s) {
        result.fingers[static_cast<std::size_t>(s)] = static_cast<std::int8_t>(fingers >> (8 * s));
    }
    for (int b = 0; b < num_barres; ++b) result.barres[static_cast<std::size_t>(b)] = found[b];
    result.num_barres = num_barres;
    result.num_fingers = num_groups;
    return result;
}

void place_lone_finger(Finger_assignment& hand, const Basic_guitar_chord& chord) {
    if (hand.num_fingers != 1 || hand.num_barres != 0 || chord.get_num_gstrings() > 4) return;
    for (int i = 0; i < chord.get_num_notes(); ++i) {
        const Guitar_chord_note& note = *chord.get_note(i);
        const int position = note.get_fret() - chord.get_capo_idx();
        const auto gstr = static_cast<std::size_t>(note.get_gstring());
        if (gstr < hand.fingers.size() && hand.fingers[gstr] != 0 && position >= 2 &&
            position <= 4) {
            hand.fingers[gstr] = static_cast<std::int8_t>(position);
        }
    }
}

Finger_assignment assign_fingers(const Basic_guitar_chord& chord) {
    Hand_note notes[max_num_gstrings];
    const int n = std::min(chord.get_num_notes(), static_cast<int>(max_num_gstrings));
    for (int i = 0; i < n; ++i) {
        const Guitar_chord_note& note = *chord.get_note(i);
        notes[i] = {note.get_fret(), note.get_gstring()};
    }
    Finger_assignment hand = assign_fingers(notes, n, chord.get_capo_idx(),
                                            {chord.get_barre0_fret(), chord.get_barre0_gstr(),
                                             chord.get_barre1_fret(), chord.get_barre1_gstr()});
    place_lone_finger(hand, chord);
    return hand;
}

std::optional<Finger_assignment> assign_typed_fingers(const Basic_guitar_chord& chord,
                                                      const Reach_settings& reach,
                                                      int chord_max_num_frets) {
    const Guitar_note_handle* notes;
    int count;
    chord.get_notes(notes, count);
    Chord_evaluator evaluator(
        notes, count, chord.get_capo_idx(), reach,
        Chord_evaluator::max_finger_step_of(chord.get_num_gstrings(), chord_max_num_frets));
    if (!evaluator.is_chord_playable()) return std::nullopt;
    const Guitar_chord judged(nullptr, notes, count, chord.get_capo_idx(), chord.get_num_gstrings(),
                              evaluator);
    return assign_fingers(judged);
}

}  // namespace Velmora
