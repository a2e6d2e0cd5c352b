// Digests of every fingering list the engine gives for the catalogue's chord types on a few
// instruments, so that work on the enumeration can show that no list, order or score moved.
#pragma once

#include <string>
#include <vector>

#include "theory/chord_shape_mgr.h"

namespace Velmora::golden {

struct Instrument {
    const char* name;
    std::vector<int> tuning;
    int num_frets;
    int span;
};

// Standard guitar, drop D, a seven-string guitar on a long neck, a re-entrant four-string.
const std::vector<Instrument>& instruments();

// The shipped catalogue, read from the source tree.
const Chord_shape_mgr& catalogue();

// One line per chord type and root, for the chord types first, first + step, ... of the
// catalogue: the fingering count and digest of the list in enumeration order, then of the
// filtered, sorted list for each rule set (none, the defaults) and each order (musical,
// ease, fret). Sets the generator's instrument and the result order, and restores neither.
std::vector<std::string> digest_lines(const Instrument& instrument, int first = 0, int step = 1);

// The head of a line that names its list: instrument, chord type index, symbol and root.
std::string line_key(const std::string& line);

}  // namespace Velmora::golden
