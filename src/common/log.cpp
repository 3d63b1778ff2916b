// Logging: every message is formatted once into a shared line buffer, written
// to the console, and appended to the log file, which is opened and closed for
// each message so that it is on disk as soon as the call returns.
#include "common/log.h"

#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char default_log_name[] = "program.log";

int verbosity = 3;
int log_verbosity = 4;
char log_fname[256];
FILE* log_file;
char err_buf[4096];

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
    snprintf(log_fname, sizeof log_fname, "%s", name);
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
    // Never through a symbolic link at the name: the messages would go to
    // whatever file it names.
    int fd = open(log_fname, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    log_file = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (!log_file) {
        if (fd >= 0) {
            close(fd);
        }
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
