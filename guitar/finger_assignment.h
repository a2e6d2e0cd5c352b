// Which finger presses each note of a playable fingering, on the hand the evaluator judged
// playable: its barres and the notes it puts under each finger (save where a teacher lays
// the index across notes it gives fingers of their own), numbered the way a chord chart
// prints them (1 index, 2 middle, 3 ring, 4 little).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "guitar/guitar_chord.h"

namespace Velmora {

// One finger laid flat across several strings at one fret.
struct Finger_barre {
    std::int32_t fret = 0;
    std::int32_t first_gstr = 0;  // the lowest string it stops a note on
    std::int32_t last_gstr = 0;   // the highest
    std::int32_t finger = 0;

    friend bool operator==(const Finger_barre&, const Finger_barre&) = default;
};

struct Finger_assignment {
    static constexpr int max_barres = 2;

    // Per string position: the finger on it, 0 for an open or silent string.
    std::array<std::int8_t, max_num_gstrings> fingers{};
    // Fingers stopping more than one string, lowest fret first.
    std::array<Finger_barre, max_barres> barres{};
    std::int32_t num_barres = 0;
    // Distinct fingers in use, 0 to 4.
    std::int32_t num_fingers = 0;

    friend bool operator==(const Finger_assignment&, const Finger_assignment&) = default;
};

// A note as the hand sees it.
struct Hand_note {
    std::int32_t fret;
    std::int32_t gstring;
};

// The barres the evaluator chose for a fingering, as its record keeps them: a fret of 0
// for none, and the lowest string the barre covers.
struct Hand_barres {
    std::int32_t barre0_fret = 0;
    std::int32_t barre0_gstr = 0;
    std::int32_t barre1_fret = 0;
    std::int32_t barre1_gstr = 0;
};

// The fingers of `num_notes` notes (at most seven, one per string, any order) that the
// evaluator accepted with `barres`; notes at `capo_idx` are open. Hands the evaluator would
// not build (more than four fingers) get no fingers at all.
Finger_assignment assign_fingers(const Hand_note* notes, int num_notes, int capo_idx,
                                 const Hand_barres& barres);

// The notes of a fingering as the hand sees them, for a caller that walks the notes anyway
// and has one note per string with its stopped notes within eight frets. The stopped notes
// are a bit set in fret order, then string order: bit 8 * (fret - base_fret) + string.
struct Hand_outline {
    std::uint64_t stopped = 0;
    std::int32_t base_fret = 0;      // the lowest stopped fret
    unsigned sounding_gstrings = 0;  // bit s: string s sounds
    unsigned open_gstrings = 0;      // bit s: string s sounds open
};

// The same fingers as assign_fingers above, chosen on the outline's bits without sorting
// the notes. Sets `spread` to the hand's spread: between each finger in use and the next
// (a barre taken at its lowest string), 2 for each fret and 1 for each string apart.
Finger_assignment assign_fingers(const Hand_outline& outline, const Hand_barres& barres,
                                 int& spread);

// The fingers of a fingering from the barres it records: those the evaluator chose for one
// the enumeration produced, the typed barre for a typed one. Then place_lone_finger.
Finger_assignment assign_fingers(const Basic_guitar_chord& chord);

// On four strings a chart plays a lone stopped note with the finger of its fret in the first
// position, the hand in place for the chords around it: the ring finger on the ukulele's C
// 0003, the middle on its Am 2000. Guitar charts vary, and keep the index.
void place_lone_finger(Finger_assignment& hand, const Basic_guitar_chord& chord);

// Fingers that `chord` needs: a barre counts once.
inline int count_fingers(const Basic_guitar_chord& chord) {
    return assign_fingers(chord).num_fingers;
}

// The fingers of a typed fingering, on the hand the evaluator finds for its notes with the
// search's `reach` on an instrument of hand span `chord_max_num_frets`; none when the
// evaluator finds the fingering unplayable.
std::optional<Finger_assignment> assign_typed_fingers(const Basic_guitar_chord& chord,
                                                      const Reach_settings& reach = {},
                                                      int chord_max_num_frets = 4);

}  // namespace Velmora
