#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace Velmora::cli {

namespace {

// Removes the temporary file unless it has been renamed into place.
struct Temporary {
    std::string path;
    int fd = -1;
    bool kept = false;
    ~Temporary() {
        if (fd >= 0) close(fd);
        if (!kept) unlink(path.c_str());
    }
};

}  // namespace

void write_file_whole(const std::string& path, std::string_view content) {
    // Beside the target, so that the rename stays on one file system.
    std::vector<char> name(path.begin(), path.end());
    for (char c : std::string_view(".tmp-XXXXXX")) name.push_back(c);
    name.push_back('\0');
    Temporary temporary;
    temporary.fd = mkstemp(name.data());
    if (temporary.fd < 0) throw File_error{path, errno};
    temporary.path = name.data();

    // mkstemp makes the file private; give it what the umask allows any new file.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(temporary.fd, 0666 & ~mask) != 0) throw File_error{path, errno};

    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = write(temporary.fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw File_error{path, n < 0 ? errno : EIO};
        written += static_cast<std::size_t>(n);
    }
    if (fsync(temporary.fd) != 0) throw File_error{path, errno};
    const int fd = temporary.fd;
    temporary.fd = -1;
    if (close(fd) != 0) throw File_error{path, errno};
    if (std::rename(temporary.path.c_str(), path.c_str()) != 0) throw File_error{path, errno};
    temporary.kept = true;
}

}  // namespace Velmora::cli
