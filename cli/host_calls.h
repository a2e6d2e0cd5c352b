// The command's answers for a program that embeds it (the WebAssembly and Python modules):
// each call takes the options of a server's request, as name and value pairs, and answers
// with the command's own JSON, so that an embedding host and `tavrilo --json` read, answer
// and refuse a request alike.
#pragma once

#include <string>
#include <vector>

#include "option_table.h"

namespace Velmora::cli {

struct Host_answer {
    enum class Status {
        answered,       // `body` is the answer
        refused,        // `body` is the command's JSON for the refused chord or fingering
        usage,          // `body` is the message of the command's usage error
        load_failed,    // `body` says why the catalogue could not be read
        failed,         // `body` is the library's message
        out_of_memory,  // `body` says so
    };
    Status status = Status::answered;
    std::string body;
    // A song's problems as JSON ([{"line", "column", "reason"}, ...]); empty otherwise.
    std::string problems;
};

// Every call takes the library's lock for its whole run and starts from the instrument and
// reach the library came up with, so that nothing one call sets reaches the next and calls
// from several threads never see each other's settings. `options` are read as the
// command's options of the same names (option_table.h), in the order given.

// A chord search (`tavrilo --json ... CHORD`); `pictures` adds each diagram.
Host_answer host_search(const Option_pairs& options, const std::string& chord, bool pictures);

// A typed fingering as `--name --json` answers it, or as `--parse --json` without `named`.
Host_answer host_name(const Option_pairs& options, const std::string& fingering, bool named,
                      bool pictures);

// The `--parse --svg -` sheet of the typed fingerings; a refused fingering's message as a
// usage answer.
Host_answer host_sheet(const Option_pairs& options, const std::vector<std::string>& fingerings);

// A chord text read as a search reads it: {"chord", "text"}, or refused with {"chord",
// "error", "part"}.
Host_answer host_read_chord_text(const std::string& text);

// The --instrument list and --types --json objects, as one array each.
Host_answer host_instruments();
Host_answer host_chord_types();

// A song planned (`song ... -`): `body` is what the command writes, `problems` its problems.
// `options` are the song's as `tavrilo song` names them ("transpose", "json", "rule").
Host_answer host_song(const Option_pairs& options, const std::string& text);

}  // namespace Velmora::cli
