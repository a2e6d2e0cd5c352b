// tavrilo song: the chords of a ChordPro song (or a plain chord list) as diagrams, JSON or
// ChordPro with a {define} for each fingering chosen.
#pragma once

#include <string>

namespace Velmora::cli {

// Runs "tavrilo song ARGS..." (argv[0] is "song"), diagrams filling `width` columns.
// Returns the exit status; throws Usage_error for a command line it cannot run.
int run_song(int argc, const char* const* argv, int width);

std::string song_help_text();

}  // namespace Velmora::cli
