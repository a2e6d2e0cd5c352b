// The natural order: fingerings ranked by how familiar their shape is to a guitarist, the
// way a chord chart lists them: the full open chords of the first position, then the
// movable barre shapes up the neck, then everything else.
//
// The natural score is a cost in whole points, lower being more familiar. It depends on the
// fingering alone, never on the rest of its list, so a host may add the scores of the shapes of a
// whole progression. Each term below says what it rewards and why; the weights were tuned on
// chord-chart fixtures of the standard guitar (tests/charts/guitar_first.txt).
//
// The jazz and altered chords' chart shapes are closed four-string grips with the top string
// damped (C7♯9 x3234x, D9 x5455x, Cdim x3454x): closed_grip_silent_above puts them ahead of
// shapes with a silent string inside or a barre high up. The suspended and diminished grips
// keep a fourth or tritone fretted right above the bass (Csus4 x33011): the fretted cases of
// close_above_bass cost little or nothing, and an open chord's small barre on its top strings
// is no partial barre.
#pragma once

#include "guitar/finger_assignment.h"
#include "guitar/guitar_chord.h"

namespace Velmora {

struct Natural_weights {
    // Every silent string below the bass. Charts mute the low strings often (x32010,
    // xx0232), so this costs little, but a shape that uses them sounds fuller.
    static constexpr int silent_below = 3;
    // Every silent string above the top note: charts rarely leave the high strings out.
    // Neither this nor the next term applies to a power chord (two chord tones), which is
    // played on the low strings with the rest muted (E5 022xxx).
    static constexpr int silent_above = 25;
    // The first silent string above a closed grip instead: at least four strings next to
    // each other from the root in the bass, none open, of a chord of four or more tones or
    // a diminished or augmented triad. The fretting fingers damp the top string, and charts
    // print these grips first (C7♯9 x3234x, D9 x5455x, Cdim x3454x, Bm7♭5 x2323x); a
    // major or minor triad still wants its full shape (Bm x24432 before x2443x).
    static constexpr int closed_grip_silent_above = 8;
    // Every sounding string short of four: charts print the full chord first, and the
    // three-note shapes (power chords, shells, triads on the top strings) after it.
    static constexpr int thin_voicing = 20;
    // Every silent string between two sounding strings: it must be damped by a finger
    // that is also fretting, the hardest way to silence a string.
    static constexpr int silent_inside = 16;
    // A bass that is not the root: the chart's first shape is in root position. A chord
    // over a named bass is never charged, as the voicing test has put that bass lowest.
    // This and the next two terms judge the lowest note; on a re-entrant instrument (the
    // ukulele's high G) that note lies inside the shape, so they are left out there.
    static constexpr int bass_not_root = 20;
    // A bass that is not an open string: the open chords of the first position are built
    // on a ringing open bass (E 022100 over xx2100).
    static constexpr int bass_stopped = 4;
    // A second, fourth or tritone right above the bass on an open string: it rings on
    // against the bass, muddy low in the chord, and charts voice it higher (Asus4 x02230
    // over x00230).
    static constexpr int close_above_bass = 10;
    // A second or fourth fretted: part of a compact grip that charts print as it is (Csus4
    // x33011 over x3x011), so it costs less; a fretted tritone costs nothing, being the
    // fifth of every diminished grip (Cdim x3454x, Cdim7 x3424x).
    static constexpr int close_above_bass_fretted = 6;
    // Every fret the hand sits above the first: charts climb the neck from the nut.
    static constexpr int position = 3;
    // A shape that is not an open chord (open strings with every stopped note within the
    // three frets above the nut or capo): open chords are the first shapes players learn.
    static constexpr int not_open_chord = 8;
    // A shape that is neither an open chord nor a full barre (the main barre from the
    // lowest sounding string): charts list the open chords, then the E-form and A-form
    // barres up the neck, then the rest (F 133211 before the small F xx3211).
    static constexpr int neither_open_nor_barre = 6;
    // Every open string under a hand above the first position: ringing open strings with a
    // shape up the neck make an unusual voicing (Bm x20432 is not the chart's Bm).
    static constexpr int open_string_up_the_neck = 6;
    // Every finger the shape needs (a barre counts once): fewer fingers, simpler shape.
    static constexpr int finger = 5;
    // Stretch, per unit of the hand's spread: between each finger and the next (a barre
    // taken at its lowest string), each fret apart counts 2 and each string apart 1.
    static constexpr int stretch = 1;
    // A main barre that does not start at the lowest sounding string: the E-form and
    // A-form barres lie from the bass up; a barre that begins higher, with fingers on lower
    // strings at higher frets, is awkward. An open chord's barre (Csus4 x33011, F xx3211)
    // is the index across its top strings, as charts have it, and is not charged.
    static constexpr int partial_barre = 10;
    // A barre laid across a string that must stay silent (Bb as x1x331): the barre sounds
    // it, so the shape is all but unplayable as written.
    static constexpr int barre_over_silent = 60;
    // A second finger laid flat across strings: harder than single fingers, and rarer.
    static constexpr int second_barre = 8;
};

// The natural score of a fingering (see Natural_weights). A fingering that marks no root
// (a typed one without R) is not charged for its bass.
float calc_natural_score(const Basic_guitar_chord& chord);
// The same, given the fingers assign_fingers(chord) gives it, for a caller that has them.
float calc_natural_score(const Basic_guitar_chord& chord, const Finger_assignment& hand);
// The same, setting `hand` to assign_fingers(chord): both come from one walk over the notes.
float calc_natural_score_and_hand(const Basic_guitar_chord& chord, Finger_assignment& hand);
// Floors of the natural score, never above calc_natural_score(chord) and cheaper to work out,
// so that a selection of the most natural few computes the full score only of the fingerings
// whose floor can still beat them. Both take the least the fingers and their stretch can
// cost; the cheaper one leaves out the terms of the bass and of a barre over a silent string.
float natural_score_floor(const Basic_guitar_chord& chord);
float cheap_natural_score_floor(const Basic_guitar_chord& chord);

// The natural order: by natural score, ties by ease of play (playability, then musical
// score, then lowest fret), then by the fret of each string from the lowest, then by the
// degree each string plays, so that no two different fingerings are held equal.
bool is_more_natural(const Guitar_chord& chord1, const Guitar_chord& chord2);

struct Less_by_natural_score {
    bool operator()(const Guitar_chord* chord1, const Guitar_chord* chord2) const {
        return is_more_natural(*chord1, *chord2);
    }
};

inline constexpr Less_by_natural_score less_by_natural_score{};

}  // namespace Velmora
