// Data files are opened without blocking, so that a FIFO without a writer or
// a device cannot hold up the open, and are tested with fstat on the very
// descriptor that is read (no race with a file swapped in between).
#include "common/data_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* open_data_file(const char* path, std::int64_t* size) {
    if (!path) {
        errno = ENOENT;
        return nullptr;
    }
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0) {
        err = errno;
    } else if (S_ISDIR(st.st_mode)) {
        err = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        err = data_file_not_regular;
    } else {
        const int flags = fcntl(fd, F_GETFL);
        if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
            err = errno;
        }
    }
    std::FILE* fp = err ? nullptr : fdopen(fd, "r");
    if (!fp) {
        err = err ? err : errno;
        close(fd);
        errno = err;
        return nullptr;
    }
    if (size) {
        *size = st.st_size;
    }
    return fp;
}

const char* data_file_strerror(int err) {
    return err == data_file_not_regular ? "not a regular file" : std::strerror(err);
}
