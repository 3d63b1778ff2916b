// The command-line parser: single-letter options, read left to right; the
// first word that is not one ends the reading with the help text.
#include "cmdline.h"

#include <cstdio>

const char* const help_str = "command line options\n"
                             "------------------\n"
                             "-r\trender the demo as a sequence of targa files\n"
                             "-f <fps>\tset the rendering framerate for -r above\n"
                             "-p <path>\tset the directory in which to render the sequnce for -r.\n"
                             "-m\ttoggle music.\n"
                             "-h\tthis help screen\n"
                             "\n";

namespace {

constexpr int max_fps = 1000; // above it 1000 / fps is a step of 0 ms

// The leading digits of the value as a frame rate in 1..max_fps; the value
// must begin with a digit, and what follows the digits is ignored.
bool parse_fps(const char* value, int* fps) {
    if (!value || *value < '0' || *value > '9') {
        return false;
    }
    int n = 0;
    for (const char* s = value; *s >= '0' && *s <= '9'; s++) {
        n = n * 10 + (*s - '0');
        if (n > max_fps) {
            return false;
        }
    }
    if (n < 1) {
        return false;
    }
    *fps = n;
    return true;
}

} // namespace

bool parse_command_line(int argc, char** argv, CommandLine* cl, int* status) {
    for (int i = 1; i < argc; i++) {
        const char* word = argv[i];
        if (word[0] != '-' || word[1] == '\0' || word[2] != '\0') {
            std::fputs(help_str, stdout);
            *status = 1;
            return false;
        }
        switch (word[1]) {
        case 'r':
            cl->render = true;
            break;
        case 'f': {
            const char* value = i + 1 < argc ? argv[++i] : nullptr;
            if (!parse_fps(value, &cl->render_fps)) {
                std::fprintf(stderr, "invalid argument -f %s\n", value ? value : "");
                *status = 1;
                return false;
            }
            break;
        }
        case 'p':
            // Taken even when it begins with a dash; without a next word the
            // path stays as it was.
            if (i + 1 < argc) {
                cl->render_path = argv[++i];
            }
            break;
        case 'm':
            cl->music = !cl->music;
            break;
        default:
            std::fputs(help_str, stdout);
            *status = word[1] == 'h' ? 0 : 1;
            return false;
        }
    }
    return true;
}
