// tavrilo song: the chords of a ChordPro song (or a plain chord list) as diagrams, JSON or
// ChordPro with a {define} for each fingering chosen.
#pragma once

#include <string>
#include <vector>

#include "option_table.h"

namespace Velmora::cli {

// Runs "tavrilo song ARGS..." (`args` after "song"), diagrams filling `width` columns.
// Returns the exit status; throws Usage_error for a command line it cannot run.
int run_song(const std::vector<std::string>& args, int width);

std::string song_help_text();

// What `tavrilo song ... -` writes for a song given as `text`, with its problems in order.
// `options` are the song's, named as `tavrilo song` names them without the dashes
// ("transpose", "json", "rule"); -o and --svg FILE are refused.
struct Song_output {
    struct Problem {
        int line;
        int column;
        std::string reason;
    };
    std::string text;
    std::vector<Problem> problems;
};
Song_output song_output(const Option_pairs& options, const std::string& text, int width);

}  // namespace Velmora::cli
