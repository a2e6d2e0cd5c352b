/*
 * Stores the instrument's settings, clamping or refusing values out of range as they come in, so
 * that get_pitch needs just two range checks and one addition.
 */
#include "guitar/guitar.h"

#include <algorithm>

#include "theory/internal_error.h"

namespace Velmora {

namespace {
// Keeps every pitch sum far from overflowing whatever tuning a host sends.
constexpr int max_abs_pitch = 1000000;
}  // namespace

void Guitar::set_tuning(const int* pitches, int num_pitches) {
    num_gstrings = std::clamp(num_pitches, 0, static_cast<int>(max_num_gstrings));
    for (int i = 0; i < num_gstrings; ++i) {
        tuning[i] = std::clamp(pitches[i], -max_abs_pitch, max_abs_pitch);
    }
}

void Guitar::set_num_frets(int val) {
    num_frets = val > 0 ? std::min(val, max_num_frets) : get_def_num_frets();
}

bool Guitar::set_capo(int idx) {
    if (idx < 0 || idx >= num_frets) return false;
    capo_idx = idx;
    return true;
}

int Guitar::get_pitch(int fret, int gstring) const {
    // Fret 0 is the open string, so num_frets itself is valid: 12 frets give 13 positions.
    if (fret < 0 || fret > num_frets) throw Internal_error("invalid fret");
    if (gstring < 0 || gstring >= num_gstrings) throw Internal_error("invalid string");
    return tuning[gstring] + fret;
}

Classical_guitar::Classical_guitar() {
    std_tuning[0] = 40;
    constexpr int steps[5] = {5, 5, 5, 4, 5};
    // Each string adds its step to the one below it: 40, 45, 50, 55, 59, 64.
    for (int i = 0; i < 5; ++i) std_tuning[i + 1] = std_tuning[i] + steps[i];
    num_frets = 12;
    num_gstrings = 6;
    for (int i = 0; i < 6; ++i) tuning[i] = std_tuning[i];
}

}  // namespace Velmora
