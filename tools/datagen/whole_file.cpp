// The temporary file is made by mkostemp in the target's directory, so the
// rename that publishes it never crosses a file system. Making, publishing
// and removing a temporary happen under one lock with the list of those in
// flight, so remove_temporaries never misses one that exists nor removes a
// name that has already been renamed.
#include "whole_file.h"

#include "report.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::mutex temporaries_mutex;
// The temporaries that exist, guarded by temporaries_mutex.
std::vector<std::string> temporaries;

std::atomic<TemporaryHook> temporary_hook{nullptr};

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

// A new temporary beside the path, on the list; -1 with errno otherwise.
int make_temporary(std::string* temp) {
    std::lock_guard<std::mutex> lock(temporaries_mutex);
    const int fd = mkostemp(temp->data(), O_CLOEXEC);
    if (fd >= 0) {
        temporaries.push_back(*temp);
    }
    return fd;
}

void forget(const std::string& temp) {
    temporaries.erase(std::find(temporaries.begin(), temporaries.end(), temp));
}

// Renames the temporary over the path, or removes it when fault is set;
// errno of a failed rename, else fault.
int publish_or_remove(const std::string& temp, const std::string& path, int fault) {
    std::lock_guard<std::mutex> lock(temporaries_mutex);
    if (fault == 0 && std::rename(temp.c_str(), path.c_str()) != 0) {
        fault = errno;
    }
    if (fault != 0) {
        unlink(temp.c_str());
    }
    forget(temp);
    return fault;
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
    const int fd = make_temporary(&temp);
    if (fd < 0) {
        report_error("failed to write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    if (TemporaryHook hook = temporary_hook) {
        hook(temp.c_str());
    }
    int fault = fchmod(fd, mode) == 0 ? write_all(fd, bytes) : errno;
    if (close(fd) != 0 && fault == 0) {
        fault = errno;
    }
    fault = publish_or_remove(temp, path, fault);
    if (fault != 0) {
        report_error("failed to write %s: %s", path.c_str(), std::strerror(fault));
        return false;
    }
    return true;
}

void remove_temporaries() {
    // Held for good: no writer makes, renames or removes a temporary after
    // this, whatever it was doing; each waits for the end of the process.
    temporaries_mutex.lock();
    for (const std::string& temp : temporaries) {
        unlink(temp.c_str());
    }
    temporaries.clear();
}

void set_temporary_hook(TemporaryHook hook) {
    temporary_hook = hook;
}
