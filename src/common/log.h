// The engine's message facility: "E: ", "W: " and "I: " messages to the console
// and to the current log file, each filtered by a verbosity level of its own.
// Not thread-safe: the three functions share one line buffer.
#ifndef COMMON_LOG_H
#define COMMON_LOG_H

#include <cstddef>

#define KORVITE_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

// Console: errors above 0, warnings above 1, information above 2 (standard
// error, standard error, standard output). Log file: errors from 1, warnings
// from 2, information from 3. Each message is cut to 4092 characters of text.
void error(const char* fmt, ...) KORVITE_PRINTF(1, 2);
void warning(const char* fmt, ...) KORVITE_PRINTF(1, 2);
void info(const char* fmt, ...) KORVITE_PRINTF(1, 2);

// At most 255 characters are kept; an empty name means "program.log". The
// name takes effect with the next logged message. The file is appended to.
void set_log_filename(const char* name);
// Names the log file as set_log_filename does, and has this process start it
// afresh: before the first line the process writes to it, whatever is at the
// name is removed and a new file is created exclusively, so that no file it
// named (a link, hard or symbolic) receives a line. Once per process: a later
// call only names the file, and the lines already written stay.
void restart_log_file(const char* name);
void set_verbosity(int level);
void set_log_verbosity(int level);

// 0 when the log file is open, -1 when it cannot be opened. The first failure
// is reported as a warning on the console (never logged itself); messages
// then go to the console only, until the log is named anew.
int open_log_file();
void close_log_file();

// A descriptor of the named log open for appending, or -1 (errno set): never
// through a symbolic link, never blocking (a FIFO or a device at the name is
// refused, with errno ENOTSUP for anything but a regular file). afresh
// removes the name first and creates the file exclusively. Safe in a signal
// handler.
int open_log_name(const char* name, bool afresh);

// For a signal handler, which may have interrupted any code, this module's
// own included: writes the line as it is (newlines included) with write(2)
// alone, to standard error when that takes it without blocking and to the
// log file unless it was given up. No stdio, no allocation, no blocking.
void log_line_from_signal(const char* line, std::size_t len);

#endif
