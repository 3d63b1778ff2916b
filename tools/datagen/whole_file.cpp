// The temporary file is made by mkostemp in the target's directory, so the
// rename that publishes it never crosses a file system.
#include "whole_file.h"

#include "report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// mkostemp makes the file private; a generated file is as readable as one
// made by fopen. The umask is read once: reading it means setting it, which
// would race with another thread creating a file.
mode_t new_file_mode() {
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return 0666 & ~mask;
    }();
    return mode;
}

// errno of the first failing step, 0 when all the bytes are on disk.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return fsync(fd) == 0 ? 0 : errno;
}

} // namespace

bool write_whole_file(const std::string& path, std::string_view bytes) {
    const mode_t mode = new_file_mode();
    std::string temp = path + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        report_error("failed to write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    int fault = fchmod(fd, mode) == 0 ? write_all(fd, bytes) : errno;
    if (close(fd) != 0 && fault == 0) {
        fault = errno;
    }
    if (fault == 0 && std::rename(temp.c_str(), path.c_str()) != 0) {
        fault = errno;
    }
    if (fault != 0) {
        unlink(temp.c_str());
        report_error("failed to write %s: %s", path.c_str(), std::strerror(fault));
        return false;
    }
    return true;
}
