// Logging: every message is formatted once into a shared line buffer, written
// to the console, and appended to the log file, which is opened and closed for
// each message so that it is on disk as soon as the call returns. The log is
// opened so that nothing at its name can hold the program up or redirect it.
#include "common/log.h"

#include "common/data_file.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char default_log_name[] = "program.log";

int verbosity = 3;
int log_verbosity = 4;
char log_fname[256];
FILE* log_file;
char err_buf[4096];

// The name that restart_log_file asked to start afresh, and how far that is:
// it may be done by a signal handler too, so the state is claimed atomically.
enum Restart {
    restart_none,
    restart_pending,
    restart_done
};
char restart_fname[256];
std::atomic<int> restart_state{restart_none};

// Set when the log could not be opened: said once, then left alone until it is
// named anew. A signal handler reads it.
std::atomic<bool> given_up{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

struct Kind {
    const char* prefix;
    int console_above; // shown when verbosity > this
    int log_from;      // logged when log_verbosity >= this
    bool to_stdout;
};

const Kind error_kind = {"E: ", 0, 1, false};
const Kind warning_kind = {"W: ", 1, 2, false};
const Kind info_kind = {"I: ", 2, 3, true};

// The text is always written as data, never used as a format.
void write_line(FILE* stream, const char* line) {
    fputs(line, stream);
    fputc('\n', stream);
}

KORVITE_PRINTF(2, 0) void emit(const Kind& kind, const char* fmt, va_list ap) {
    int len = snprintf(err_buf, sizeof err_buf, "%s", kind.prefix);
    vsnprintf(err_buf + len, sizeof err_buf - len, fmt, ap);

    if (verbosity > kind.console_above) {
        write_line(kind.to_stdout ? stdout : stderr, err_buf);
    }
    if (log_verbosity >= kind.log_from && open_log_file() == 0) {
        write_line(log_file, err_buf);
        close_log_file();
    }
}

// strcmp without the library, for a signal handler.
bool same_name(const char* a, const char* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The current log's descriptor, started afresh when that is still to be done
// for its name. Safe in a signal handler.
int open_current_log() {
    const char* name = log_fname[0] ? log_fname : default_log_name;
    int pending = restart_pending;
    const bool afresh = same_name(name, restart_fname) &&
                        restart_state.compare_exchange_strong(pending, restart_done);
    return open_log_name(name, afresh);
}

// Whatever of the text the descriptor takes at once; a descriptor that would
// block (a pipe nobody reads, a terminal on hold) gets the rest never. Pieces
// of at most PIPE_BUF bytes, which a pipe with room takes whole.
void write_unblocked(int fd, const char* text, std::size_t len) {
    while (len > 0) {
        pollfd p = {};
        p.fd = fd;
        p.events = POLLOUT;
        const int ready = poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready != 1 || !(p.revents & POLLOUT)) {
            return;
        }
        const ssize_t n = write(fd, text, len < PIPE_BUF ? len : PIPE_BUF);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        text += n;
        len -= static_cast<std::size_t>(n);
    }
}

} // namespace

void error(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    emit(error_kind, fmt, ap);
    va_end(ap);
}

void warning(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    emit(warning_kind, fmt, ap);
    va_end(ap);
}

void info(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    emit(info_kind, fmt, ap);
    va_end(ap);
}

void set_log_filename(const char* name) {
    char fname[sizeof log_fname];
    snprintf(fname, sizeof fname, "%s", name);
    if (strcmp(fname, log_fname) != 0) {
        given_up = false;
    }
    memcpy(log_fname, fname, sizeof log_fname);
}

void restart_log_file(const char* name) {
    set_log_filename(name);
    if (restart_state != restart_done) {
        memcpy(restart_fname, log_fname, sizeof restart_fname);
        restart_state = restart_pending;
    }
}

void set_verbosity(int level) {
    verbosity = level;
}

void set_log_verbosity(int level) {
    log_verbosity = level;
}

int open_log_file() {
    if (log_fname[0] == '\0') {
        set_log_filename(default_log_name);
    }
    if (given_up) {
        return -1;
    }
    const int fd = open_current_log();
    log_file = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (!log_file) {
        if (fd >= 0) {
            close(fd);
        }
        given_up = true;
        // The warning must not try to log itself: that would recurse.
        int saved = log_verbosity;
        log_verbosity = 0;
        warning("could not open %s for writing", log_fname);
        log_verbosity = saved;
        return -1;
    }
    setvbuf(log_file, nullptr, _IONBF, 0);
    return 0;
}

void close_log_file() {
    if (log_file) {
        fclose(log_file);
        log_file = nullptr;
    }
}

int open_log_name(const char* name, bool afresh) {
    if (afresh && unlink(name) != 0 && errno != ENOENT) {
        return -1;
    }
    // A FIFO without a reader fails the open at once instead of waiting for
    // one; with a reader, or for a device, the check below refuses it.
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY |
                      O_CLOEXEC | (afresh ? O_EXCL : 0);
    const int fd = open(name, flags, 0666);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = data_file_not_regular;
        return -1;
    }
    return fd;
}

void log_line_from_signal(const char* line, std::size_t len) {
    const int saved_errno = errno;
    write_unblocked(STDERR_FILENO, line, len);
    if (!given_up) {
        const int fd = open_current_log();
        if (fd >= 0) {
            write_unblocked(fd, line, len);
            close(fd);
        }
    }
    errno = saved_errno;
}
