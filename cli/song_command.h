// tavrilo song: the chords of a ChordPro song (or a plain chord list) as diagrams, JSON or
// ChordPro with a {define} for each fingering chosen.
#pragma once

#include <string>
#include <vector>

namespace Velmora::cli {

// Runs "tavrilo song ARGS..." (argv[0] is "song"), diagrams filling `width` columns.
// Returns the exit status; throws Usage_error for a command line it cannot run.
int run_song(int argc, const char* const* argv, int width);

std::string song_help_text();

// What "tavrilo song ARGS... -" writes for a song given as `text` (argv[0] is "song", the
// one operand "-"; -o and --svg FILE are refused), with its problems in order.
struct Song_output {
    struct Problem {
        int line;
        int column;
        std::string reason;
    };
    std::string text;
    std::vector<Problem> problems;
};
Song_output song_output(int argc, const char* const* argv, const std::string& text, int width);

}  // namespace Velmora::cli
