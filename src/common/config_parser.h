// The option-file parser: lines of "name=value" with comments, blanks removed
// everywhere. Free functions over file-level state (settings, the cleaned text
// of one loaded file, a read position and one option record); not thread-safe.
#ifndef COMMON_CONFIG_PARSER_H
#define COMMON_CONFIG_PARSER_H

#include <cstdint>

// Bit of ConfigOption::flags: the value begins with a decimal digit.
inline constexpr unsigned short config_flag_number = 1;

// The largest option file that is read; real ones hold a few hundred bytes.
inline constexpr std::int64_t max_option_file_size = 4 << 20;

struct ConfigOption {
    char* option;    // the name; storage owned by the parser
    char* str_value; // the value text; storage owned by the parser
    int int_value;   // the leading integer of the value when it is a number, else 0
    float flt_value; // the value as a float when it is a number, else 0
    unsigned short flags;
};

// Settings, by number; they persist until changed, across files:
//   0 the assignment character (default '='), a character
//   1 the comment character (default ';'), a character
//   2 the characters removed everywhere (default blank and tab), a string of
//     at most 255 characters (a longer one is cut)
//   3 the read size of a line piece (default 100): accepted and kept, but lines
//     are always read whole, whatever their length
// A value of the wrong kind for its setting, or an unknown setting, is ignored.
void set_parser_state(int setting, int value);
void set_parser_state(int setting, const char* value);

// 0 when the file was loaded; -1 when the path is null, the file cannot be
// opened or read, is not a regular file, holds more than max_option_file_size
// bytes (an error naming the file and its size is logged), or memory runs out
// (then nothing is left to read), with errno saying why (data_file_strerror
// gives it in words). A load replaces any earlier text, starts reading at the
// top and clears the record.
int load_config_file(const char* path);

// The next option, or null at the end of the text or at a line that holds no
// assignment character (callers stop there; the next call goes on with the
// line after it). The record stays valid until the next call.
ConfigOption* get_next_option();

// The line of the file (from 1) at which the last get_next_option stopped
// without an option because the line holds no assignment character; 0 when
// it gave an option or reached the end of the text. Blank and comment lines
// are not stored, so they never stop the options.
long config_stop_line();

// The loaded file's last line has no line end, as a file cut off in the
// middle of a line leaves it (its text is read all the same). False for an
// empty file, and when nothing is loaded.
bool config_last_line_unended();

// Releases the loaded text and the record's strings.
void destroy_config_parser();

#endif
