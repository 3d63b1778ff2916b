// The option-file parser. A load cleans the whole file into memory, one stored
// line per kept line; get_next_option then splits one stored line per call.
// Lines are read whole, whatever their length.
#include "common/config_parser.h"

#include "common/data_file.h"
#include "common/log.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// The separator string is kept to this many characters.
static constexpr std::size_t max_separators = 255;

using SeparatorSet = std::array<bool, 256>; // indexed by the character as an unsigned byte

static constexpr SeparatorSet make_separators(const char* chars) {
    SeparatorSet set{};
    for (std::size_t i = 0; i < max_separators && chars[i]; i++) {
        set[static_cast<unsigned char>(chars[i])] = true;
    }
    return set;
}

static char sym_assign = '=';
static char sym_comment = ';';
static SeparatorSet seperators = make_separators(" \t");

static std::string config_file; // the cleaned text, every kept line ending in '\n'
static std::size_t cfgptr;      // read position in config_file
// The file's line number of each stored line, the lines taken so far, and
// the line at which the last get_next_option stopped without an option.
static std::vector<std::uint32_t> config_lines;
static std::size_t lines_taken;
static long stop_line;
static bool last_line_unended; // the file does not end with a newline
static std::string cfg_name, cfg_value;
static ConfigOption cfg_opt;

static bool is_separator(char c) {
    return seperators[static_cast<unsigned char>(c)];
}

static void clear_option() {
    cfg_opt = ConfigOption{};
    cfg_name.clear();
    cfg_value.clear();
}

// Cleans the text of one file into config_file, fed in chunks of any size.
// A kept line is stored without separators and without its comment; a line
// that holds nothing else (empty, blanks only, a comment, with or without
// blanks before it) is not stored at all.
class LineCleaner {
public:
    void feed(const char* data, std::size_t len) {
        if (len > 0) {
            last_ = data[len - 1];
        }
        for (std::size_t i = 0; i < len; i++) {
            char c = data[i];
            if (c == '\n') {
                end_line();
                line_++;
            } else if (in_comment_) {
                continue;
            } else if (c == sym_comment) {
                in_comment_ = true;
            } else if (!is_separator(c)) {
                // A stored line bears the number of the line it begins in
                // (several join when the newline is a separator).
                if (config_file.empty() || config_file.back() == '\n') {
                    config_lines.push_back(line_);
                }
                config_file.push_back(c);
                kept_++;
            }
        }
    }

    // The last line may have no newline of its own.
    void finish() { end_line(); }
    bool ends_inside_line() const { return last_ != '\n'; }

private:
    void end_line() {
        // The line's own newline is a separator like any other character; a
        // comment always leaves a newline in its place.
        if (kept_ > 0 && (in_comment_ || !is_separator('\n'))) {
            config_file.push_back('\n');
        }
        kept_ = 0;
        in_comment_ = false;
    }

    std::size_t kept_ = 0;
    bool in_comment_ = false;
    std::uint32_t line_ = 1;
    char last_ = '\n'; // the last character fed; an empty file ends no line
};

// Reads at most max_option_file_size bytes; false on a read error or when
// the file holds more (it may have grown since it was measured).
static bool read_and_clean(std::FILE* fp, std::int64_t* read) {
    LineCleaner cleaner;
    char chunk[4096];
    std::size_t n;
    *read = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, fp)) > 0) {
        *read += static_cast<std::int64_t>(n);
        if (*read > max_option_file_size) {
            return false;
        }
        cleaner.feed(chunk, n);
    }
    if (std::ferror(fp)) {
        return false;
    }
    cleaner.finish();
    last_line_unended = cleaner.ends_inside_line();
    return true;
}

static void report_too_large(const char* path, std::int64_t size) {
    error("%s: %lld bytes, more than an option file may hold (%lld bytes)", path,
          static_cast<long long>(size), static_cast<long long>(max_option_file_size));
}

// The leading decimal integer of text, which begins with a digit; a number too
// large for an int gives the largest int.
static int leading_int(const char* text) {
    errno = 0;
    long v = std::strtol(text, nullptr, 10);
    if (errno == ERANGE || v > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(v);
}

void set_parser_state(int setting, int value) {
    // A character may arrive sign-extended from a plain char.
    if (value < CHAR_MIN || value > UCHAR_MAX) {
        return;
    }
    char c = static_cast<char>(value);
    switch (setting) {
    case 0:
        sym_assign = c;
        break;
    case 1:
        sym_comment = c;
        break;
    default:
        // Setting 3 (the piece size) changes nothing: lines are read whole.
        break;
    }
}

void set_parser_state(int setting, const char* value) {
    if (setting != 2 || !value) {
        return;
    }
    seperators = make_separators(value);
}

int load_config_file(const char* path) {
    destroy_config_parser();
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    std::int64_t size = 0;
    std::FILE* fp = open_data_file(path, &size);
    if (!fp) {
        return -1;
    }
    // Measured first, so that a huge file costs neither memory nor time.
    if (size > max_option_file_size) {
        std::fclose(fp);
        report_too_large(path, size);
        errno = EFBIG;
        return -1;
    }
    bool ok;
    std::int64_t read = 0;
    errno = 0;
    try {
        ok = read_and_clean(fp, &read);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        ok = false;
    }
    int reason = errno != 0 ? errno : EIO;
    std::fclose(fp);
    if (!ok) {
        destroy_config_parser();
        if (read > max_option_file_size) {
            report_too_large(path, read);
            reason = EFBIG;
        }
        errno = reason;
        return -1;
    }
    return 0;
}

ConfigOption* get_next_option() {
    stop_line = 0;
    if (cfgptr >= config_file.size()) {
        return nullptr;
    }
    const std::size_t taken = lines_taken++;
    std::size_t end = config_file.find('\n', cfgptr);
    if (end == std::string::npos) {
        end = config_file.size();
    }
    std::size_t line = cfgptr;
    cfgptr = end < config_file.size() ? end + 1 : end;

    const char* text = config_file.data();
    const void* found = std::memchr(text + line, sym_assign, end - line);
    if (!found) {
        stop_line = taken < config_lines.size() ? config_lines[taken] : 0;
        return nullptr;
    }
    std::size_t assign = static_cast<const char*>(found) - text;
    try {
        cfg_name.assign(config_file, line, assign - line);
        cfg_value.assign(config_file, assign + 1, end - assign - 1);
    } catch (const std::bad_alloc&) {
        clear_option();
        return nullptr;
    }
    cfg_opt.option = cfg_name.data();
    cfg_opt.str_value = cfg_value.data();
    cfg_opt.flags = 0;
    cfg_opt.int_value = 0;
    cfg_opt.flt_value = 0.0f;
    if (cfg_value[0] >= '0' && cfg_value[0] <= '9') {
        cfg_opt.flags |= config_flag_number;
        cfg_opt.int_value = leading_int(cfg_opt.str_value);
        cfg_opt.flt_value = std::strtof(cfg_opt.str_value, nullptr);
    }
    return &cfg_opt;
}

long config_stop_line() {
    return stop_line;
}

bool config_last_line_unended() {
    return last_line_unended;
}

void destroy_config_parser() {
    std::string().swap(config_file);
    std::vector<std::uint32_t>().swap(config_lines);
    lines_taken = 0;
    stop_line = 0;
    last_line_unended = false;
    std::string().swap(cfg_name);
    std::string().swap(cfg_value);
    cfgptr = 0;
    clear_option();
}
