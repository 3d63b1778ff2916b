// The engine's message facility: "E: ", "W: " and "I: " messages to the console
// and to the current log file, each filtered by a verbosity level of its own.
// Not thread-safe: the three functions share one line buffer.
#ifndef COMMON_LOG_H
#define COMMON_LOG_H

#define KORVITE_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

// Console: errors above 0, warnings above 1, information above 2 (standard
// error, standard error, standard output). Log file: errors from 1, warnings
// from 2, information from 3. Each message is cut to 4092 characters of text.
void error(const char* fmt, ...) KORVITE_PRINTF(1, 2);
void warning(const char* fmt, ...) KORVITE_PRINTF(1, 2);
void info(const char* fmt, ...) KORVITE_PRINTF(1, 2);

// At most 255 characters are kept; an empty name means "program.log". The
// name takes effect with the next logged message.
void set_log_filename(const char* name);
void set_verbosity(int level);
void set_log_verbosity(int level);

// 0 when the log file is open, -1 when it cannot be opened (reported as a
// warning that is itself never logged).
int open_log_file();
void close_log_file();

#endif
