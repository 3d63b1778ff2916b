// The demo-script reader: a text file of timed command lines, handed out one
// command at a time. A line that is not yet due stays pending and is parsed
// again at the next call. Plain functions over a malloc'd reader record.
#ifndef DSYS_SCRIPT_H
#define DSYS_SCRIPT_H

#include <cstdint>
#include <cstdio>

// The command keywords, in the order of cmd_symb and of the command table.
enum CommandType {
    CMD_START_PART = 0,
    CMD_END_PART = 1,
    CMD_RENAME_PART = 2,
    CMD_SET_RTARGET = 3,
    CMD_SET_CLEAR = 4,
    CMD_END = 5,
    CMD_FX = 6,
    CMD_COUNT = 7
};

// The keyword of each CommandType, upper case, followed by a null entry.
extern const char* const cmd_symb[CMD_COUNT + 1];

// Lines are read in pieces of at most script_line_size - 1 characters; each
// piece counts as a line of its own.
inline constexpr int script_line_size = 1024;
// The largest script that is read: thousands of commands. A larger file is
// refused at once rather than read a line a frame for the whole run, each
// line that is no command reported.
inline constexpr std::int64_t max_script_size = 1 << 20;

struct DemoScript {
    char* fname; // own copy of the file name
    std::FILE* fp;
    char* buf;    // script_line_size bytes; buf[0] is 0 while no line is pending
    long line;    // lines read so far; the first line is 1
    char* text;   // script_line_size bytes: the line last read, as it was read
    long invalid; // lines reported as invalid so far
};

struct ScriptCommand {
    std::uint32_t time; // demo time in ms at which the command is due
    CommandType type;
    char** argv; // argc words, then a null entry; released by free_command_args
    int argc;
};

// Opens the file for reading; null (logged) when it cannot be opened, is
// not a regular file or holds more than max_script_size bytes.
DemoScript* open_script(const char* path);
// Closes the file and releases the reader; null is ignored.
void close_script(DemoScript* ds);

// 0: cmd holds a command due at now (time <= now), whose arguments the caller
// releases with free_command_args. 1: the next command is due later; it stays
// pending and cmd is not filled. -1: end of file. Comments and blank lines
// are dropped silently; invalid lines are reported on standard error,
// counted in ds->invalid and dropped, so one call may pass over any number
// of lines. After a 0, ds->line and ds->text are the command's line.
int get_next_command(DemoScript* ds, ScriptCommand* cmd, std::uint32_t now);
// Releases the arguments and leaves argv null and argc 0.
void free_command_args(ScriptCommand* cmd);

// The first character from s on that is not white space, or the newline or
// the terminating zero at which the scan stops.
char* skip_spaces(char* s);

// A time word: leading digits in ms, times 1000 when an 's' follows them
// ("500" 500, "2s" 2000, "2x" 2). time_none when the word does not begin with
// a digit or its value does not fit in 32 bits.
std::uint32_t str_to_time(const char* s);

#endif
