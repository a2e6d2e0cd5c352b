#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
        if (!kept && !path.empty()) unlink(path.c_str());
    }
};

void write_all(int fd, std::string_view content, const std::string& path) {
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw File_error{path, n < 0 ? errno : EIO};
        written += static_cast<std::size_t>(n);
    }
}

// A pipe, a terminal or another device: nothing to rename over, so the text goes straight in.
void write_to_device(const std::string& path, std::string_view content) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw File_error{path, errno};
    try {
        write_all(fd, content, path);
    } catch (...) {
        close(fd);
        throw;
    }
    if (close(fd) != 0) throw File_error{path, errno};
}

}  // namespace

void write_file_whole(const std::string& path, std::string_view content) {
    // A link is followed, so that the link stays and the file it names gets the text; a file
    // that is replaced keeps its permissions.
    std::string target = path;
    mode_t mode = 0;
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) return write_to_device(path, content);
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    // Beside the target, so that the rename stays on one file system.
    std::vector<char> name(target.begin(), target.end());
    for (char c : std::string_view(".tmp-XXXXXX")) name.push_back(c);
    name.push_back('\0');
    Temporary temporary;
    temporary.fd = mkostemp(name.data(), O_CLOEXEC);
    if (temporary.fd < 0) throw File_error{path, errno};
    temporary.path = name.data();
    // mkostemp makes the file private.
    if (fchmod(temporary.fd, mode) != 0) throw File_error{path, errno};
    write_all(temporary.fd, content, path);
    if (fsync(temporary.fd) != 0) throw File_error{path, errno};
    const int fd = temporary.fd;
    temporary.fd = -1;
    if (close(fd) != 0) throw File_error{path, errno};
    if (std::rename(temporary.path.c_str(), target.c_str()) != 0) throw File_error{path, errno};
    temporary.kept = true;
}

}  // namespace Velmora::cli
