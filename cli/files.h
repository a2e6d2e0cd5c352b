// Files the command writes.
#pragma once

#include <string>
#include <string_view>

namespace Velmora::cli {

// A file that could not be written; `error` is the errno value.
struct File_error {
    std::string path;
    int error;
};

// Writes `content` to `path` whole or not at all: into a new file beside it, flushed to disk,
// then renamed over it, so that a reader never sees half a file and a failure leaves what
// was there. A replaced file keeps its permissions, a new one gets those the umask allows;
// a link is followed, and a pipe or device (/dev/stdout) is written to directly. Throws
// File_error.
void write_file_whole(const std::string& path, std::string_view content);

}  // namespace Velmora::cli
