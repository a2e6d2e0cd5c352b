// Note names as musicians read them in a chord: every note is spelled from the root as
// written and the degree it plays, so that B♭ major reads B♭ D F and C7 has a B♭, not an A♯.
// Names are a letter and at most one ♯ or ♭; no octave.
#pragma once

#include <string>
#include <string_view>

#include "host_contract.h"

namespace Velmora {

// The note `semitones` above `root` (a name such as "B♭", "F#" or "C") that plays the
// written degree `degree` (1 to 13; 2, 4 and 6 are the 9th, 11th and 13th an octave down):
// its letter lies degree - 1 letters above the root's, so the 3rd of B♭ is D, the ♭7 of C is
// B♭ and the 4th of Csus4 is F. Where that letter would need a double sharp or flat, the
// simpler enharmonic is given (the ♭♭7 of C is A). Empty when `root` is no note name or
// `degree` is out of range.
TAVRILO_API std::u16string SpellDegree(std::u16string_view root, int degree, int semitones);

// A note that plays no degree of the chord (a bass, or a note of a fingering typed without
// a chord), spelled as the interval `semitones` above `root` is usually written: ♭2, 2, ♭3,
// 3, 4, ♯4 (♭5 above a flat or F root), 5, ♭6, 6, ♭7, 7.
TAVRILO_API std::u16string SpellInterval(std::u16string_view root, int semitones);

// How chord charts spell a root known only by its pitch class (0 = C): D♭ E♭ F♯ A♭ B♭ for
// a major chord, C♯ E♭ F♯ G♯ B♭ for a minor one, after the key with fewer accidentals.
TAVRILO_API std::u16string ChartRootName(int pitchClass, bool minor);

}  // namespace Velmora
