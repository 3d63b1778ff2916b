// The demo-script reader. Invalid lines are reported straight to standard
// error, not through the logger, and reading goes on with the next line.
#include "dsys/script.h"

#include "common/data_file.h"
#include "common/log.h"
#include "common/printable.h"
#include "common/timer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

const char* const cmd_symb[CMD_COUNT + 1] = {
    "START_PART", "END_PART", "RENAME_PART", "SET_RTARGET", "SET_CLEAR", "END", "FX", nullptr,
};

namespace {

// The range of a time field: atoi's negative values (which wrap to times that
// never come) and every unsigned 32-bit time.
constexpr std::int64_t field_min = -2147483648LL;
constexpr std::int64_t field_max = 0xFFFFFFFFLL;

const char* const arg_separators = " \t\n";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The C locale's white space, without depending on the current locale.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The time field at s: the value of atoi's number (optional sign, digits),
// then a scan over digits and white space in which each 's' right after a
// digit multiplies the value by 1000. Returns where the scan stopped, or null
// when the value leaves the field's range.
char* read_time_field(char* s, std::uint32_t* time) {
    const char* d = s;
    bool negative = *d == '-';
    if (*d == '+' || *d == '-') {
        d++;
    }
    std::int64_t v = 0;
    for (; is_digit(*d); d++) {
        v = v * 10 + (*d - '0');
        if (v > field_max) {
            return nullptr;
        }
    }
    if (negative) {
        v = -v;
    }
    char* p = s;
    for (; *p; p++) {
        if (is_digit(*p) || is_space(*p)) {
            continue;
        }
        if (*p != 's' || p == s || !is_digit(p[-1])) {
            break;
        }
        v *= 1000;
        if (v > field_max) {
            return nullptr;
        }
    }
    if (v < field_min) {
        return nullptr;
    }
    *time = static_cast<std::uint32_t>(v);
    return p;
}

int find_keyword(const char* word, std::size_t len) {
    for (int i = 0; cmd_symb[i]; i++) {
        if (std::strlen(cmd_symb[i]) == len && std::memcmp(cmd_symb[i], word, len) == 0) {
            return i;
        }
    }
    return -1;
}

// Splits s at blanks, tabs and newlines into one block: the pointer array
// (argc entries and a null) followed by the words. False when out of memory.
bool split_args(const char* s, ScriptCommand* cmd) {
    int argc = 0;
    std::size_t chars = 0;
    for (const char* p = s + std::strspn(s, arg_separators); *p;
         p += std::strspn(p, arg_separators)) {
        std::size_t len = std::strcspn(p, arg_separators);
        chars += len + 1;
        argc++;
        p += len;
    }
    std::size_t table = (static_cast<std::size_t>(argc) + 1) * sizeof(char*);
    char** argv = static_cast<char**>(std::malloc(table + chars));
    if (!argv) {
        return false;
    }
    char* out = reinterpret_cast<char*>(argv) + table;
    int i = 0;
    for (const char* p = s + std::strspn(s, arg_separators); *p;
         p += std::strspn(p, arg_separators)) {
        std::size_t len = std::strcspn(p, arg_separators);
        std::memcpy(out, p, len);
        out[len] = '\0';
        argv[i++] = out;
        out += len + 1;
        p += len;
    }
    argv[argc] = nullptr;
    cmd->argv = argv;
    cmd->argc = argc;
    return true;
}

} // namespace

DemoScript* open_script(const char* path) {
    if (!path) {
        return nullptr;
    }
    std::int64_t size = 0;
    std::FILE* fp = open_data_file(path, &size);
    if (!fp) {
        error("couldn't open demo script %s: %s", path, data_file_strerror(errno));
        return nullptr;
    }
    // Measured on the descriptor that is read.
    if (size > max_script_size) {
        std::fclose(fp);
        error("couldn't open demo script %s: %lld bytes, more than a demo script may hold (%lld "
              "bytes)",
              path, static_cast<long long>(size), static_cast<long long>(max_script_size));
        return nullptr;
    }
    auto* ds = static_cast<DemoScript*>(std::malloc(sizeof(DemoScript)));
    char* fname = static_cast<char*>(std::malloc(std::strlen(path) + 1));
    char* buf = static_cast<char*>(std::malloc(script_line_size));
    char* text = static_cast<char*>(std::malloc(script_line_size));
    if (!ds || !fname || !buf || !text) {
        error("open_script: out of memory");
        std::free(ds);
        std::free(fname);
        std::free(buf);
        std::free(text);
        std::fclose(fp);
        return nullptr;
    }
    std::strcpy(fname, path);
    buf[0] = '\0';
    text[0] = '\0';
    *ds = DemoScript{fname, fp, buf, 0, text, 0};
    return ds;
}

void close_script(DemoScript* ds) {
    if (!ds) {
        return;
    }
    std::fclose(ds->fp);
    std::free(ds->fname);
    std::free(ds->buf);
    std::free(ds->text);
    std::free(ds);
}

int get_next_command(DemoScript* ds, ScriptCommand* cmd, std::uint32_t now) {
    char* buf = ds->buf;
    for (;; buf[0] = '\0') {
        if (!buf[0]) {
            if (!std::fgets(buf, script_line_size, ds->fp)) {
                buf[0] = '\0';
                return -1;
            }
            ds->line++;
            // Kept for the messages about the command: the parse below
            // changes buf.
            std::memcpy(ds->text, buf, std::strlen(buf) + 1);
        }
        char* p = skip_spaces(buf);
        if (*p == '\n' || *p == '#') {
            continue;
        }
        std::uint32_t time = 0;
        char* word = read_time_field(p, &time);
        if (!word || !*word) {
            std::fprintf(stderr, "Skipping invalid line %ld: %s\n", ds->line,
                         Printable::line(buf).c_str());
            ds->invalid++;
            continue;
        }
        if (time > now) {
            return 1;
        }

        std::size_t len = 0;
        for (; word[len] && !is_space(word[len]); len++) {
            if (word[len] >= 'a' && word[len] <= 'z') {
                word[len] = static_cast<char>(word[len] - 'a' + 'A');
            }
        }
        int type = find_keyword(word, len);
        if (type < 0) {
            std::fprintf(stderr, "Skipping invalid line %ld: Unrecognized command %s\n", ds->line,
                         Printable(word, len).c_str());
            ds->invalid++;
            continue;
        }
        const char* rest = word[len] ? word + len + 1 : word + len;
        if (!split_args(rest, cmd)) {
            error("get_next_command: out of memory");
            buf[0] = '\0';
            return -1;
        }
        cmd->time = time;
        cmd->type = static_cast<CommandType>(type);
        buf[0] = '\0';
        return 0;
    }
}

void free_command_args(ScriptCommand* cmd) {
    std::free(cmd->argv);
    cmd->argv = nullptr;
    cmd->argc = 0;
}

char* skip_spaces(char* s) {
    while (*s != '\n' && is_space(*s)) {
        s++;
    }
    return s;
}

std::uint32_t str_to_time(const char* s) {
    if (!s || !is_digit(*s)) {
        return time_none;
    }
    std::uint64_t v = 0;
    for (; is_digit(*s); s++) {
        v = v * 10 + static_cast<std::uint64_t>(*s - '0');
        if (v > field_max) {
            return time_none;
        }
    }
    if (*s == 's') {
        v *= 1000;
        if (v > field_max) {
            return time_none;
        }
    }
    return static_cast<std::uint32_t>(v);
}
