// How far the fingering model reaches: the shapes players use that the model leaves out by
// default. Every setting is off by default, and then every list stays exactly as the model
// makes it; a host (or an instrument preset) switches on what its players need.
#pragma once

namespace Velmora {

struct Reach_settings {
    // A fingering that needs a second finger laid across the two highest notes (C6 as
    // x35555) is playable, subject to the same barre test as the main barre.
    bool playable_if_barre1 = false;
    // The fewest strings a fingering sounds, 2 up to the seven an instrument may have; 4
    // leaves out power chords, three-note shells and every shape of a three-string
    // instrument.
    int min_num_gstrings = 4;
    // One pitch may sound on two strings, as it does in the standard shapes of re-entrant
    // instruments (Am as 2000 on a ukulele).
    bool allow_unisons = false;
    // Open strings do not count toward the hand span, so they may ring under a shape up the
    // neck (E7 sharp nine as 076780).
    bool open_outside_span = false;

    // The voicing test's guitar habits, which four-string instruments and jazz shells break.
    // A chord of four or more degrees with a third and a seventh may leave out its root, and
    // then its perfect fifth, when at least three of its degrees still sound (C9 as E B♭ D).
    bool rootless = false;
    // Two upper voices may lie a semitone apart (the ukulele's Amaj7 as 1100).
    bool close_voicings = false;
    // A ninth may sound within a tone of the root (Gadd9 as 300003, Aadd9 as 2102 on a
    // ukulele), and no minor ninth between two voices refuses a voicing (Emaj7 as 021100).
    bool seconds = false;

    static constexpr int min_min_num_gstrings = 2;

    friend bool operator==(const Reach_settings&, const Reach_settings&) = default;
};

}  // namespace Velmora
