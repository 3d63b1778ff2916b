// Command-line parsing: the window size, the help and the curve files to load.
// Messages go straight to standard output and standard error.
#include "command_line.h"

#include "common/printable.h"
#include "editor.h"
#include "gfx/curve_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char usage_text[] = "splinepad [-s(--size) WxH] [curve(s) to load]\n";

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The leading decimal number of text (which starts with a digit), when it
// lies within the window side limits.
bool parse_side(const char* text, int* side) {
    errno = 0;
    long value = std::strtol(text, nullptr, 10);
    if (errno == ERANGE || value < min_window_side || value > max_window_side) {
        return false;
    }
    *side = static_cast<int>(value);
    return true;
}

} // namespace

bool parse_size(const char* arg, int* width, int* height) {
    if (!arg || !is_digit(arg[0])) {
        return false;
    }
    const char* x = std::strchr(arg, 'x');
    if (!x || !is_digit(x[1])) {
        return false;
    }
    int w, h;
    if (!parse_side(arg, &w) || !parse_side(x + 1, &h)) {
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

int parse_command_line(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-s") == 0 || std::strcmp(arg, "--size") == 0) {
            const char* value = i + 1 < argc ? argv[++i] : "";
            if (!parse_size(value, &xsz, &ysz)) {
                std::fprintf(stderr, "invalid size argument: %s\n", value);
                return 1;
            }
        } else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            std::fputs(usage_text, stdout);
            return 0;
        } else if (arg[0] == '-') {
            std::fputs(usage_text, stderr);
            return 1;
        } else {
            Curve* curve = load_curve(arg);
            if (!curve) {
                std::fprintf(stderr, "failed to load curve: %s\n", Printable(arg).c_str());
                return 1;
            }
            state.curves.push_back(curve);
        }
    }
    return -1;
}
