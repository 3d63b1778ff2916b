// Reading "korvite.conf" into a GraphicsInitParameters request with the
// option-file parser's default settings, and the live copy of the request.
#include "window/gfx_config.h"

#include "common/config_parser.h"
#include "common/data_file.h"
#include "common/log.h"
#include "common/printable.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

const char* const fname = "load_graphics_context_config";

GraphicsInitParameters gparams;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The leading integer of text, which begins with a digit; too large a number
// gives the largest int, as the parser's own numbers do.
int leading_int(const char* text) {
    errno = 0;
    long v = strtol(text, nullptr, 10);
    if (errno == ERANGE || v > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(v);
}

bool is_number(const ConfigOption& opt) {
    return (opt.flags & config_flag_number) != 0;
}

// A number, or "dontcare", which gives dont_care_value and sets flag.
bool parse_bits(const ConfigOption& opt, int dont_care_value, unsigned short flag, int* bits,
                unsigned short* flags) {
    if (is_number(opt)) {
        *bits = opt.int_value;
        return true;
    }
    if (strcmp(opt.str_value, "dontcare") == 0) {
        *bits = dont_care_value;
        *flags |= flag;
        return true;
    }
    return false;
}

// False when the option's value is malformed; unknown names are ignored.
bool apply_option(const ConfigOption& opt, GraphicsInitParameters* p) {
    const char* name = opt.option;
    if (strcmp(name, "fullscreen") == 0) {
        if (strcmp(opt.str_value, "true") == 0) {
            p->fullscreen = true;
        } else if (strcmp(opt.str_value, "false") == 0) {
            p->fullscreen = false;
        } else {
            return false;
        }
        return true;
    }
    if (strcmp(name, "resolution") == 0) {
        const char* sep = strchr(opt.str_value, 'x');
        if (!is_number(opt) || !sep || !is_digit(sep[1])) {
            return false;
        }
        p->x = opt.int_value;
        p->y = leading_int(sep + 1);
        // The value as the file gives it: a number too large for an int
        // reads as the largest one.
        if (p->x > max_window_side || p->y > max_window_side ||
            static_cast<long>(p->x) * p->y > max_window_pixels) {
            error("%s: a resolution of %s is more than a window may have (at most %d a side and "
                  "%ld pixels in all)",
                  fname, Printable(opt.str_value).c_str(), max_window_side, max_window_pixels);
            return false;
        }
        return true;
    }
    if (strcmp(name, "bpp") == 0) {
        return parse_bits(opt, 32, DONT_CARE_BPP, &p->bpp, &p->dont_care_flags);
    }
    if (strcmp(name, "zbuffer") == 0) {
        return parse_bits(opt, 32, DONT_CARE_DEPTH, &p->depth_bits, &p->dont_care_flags);
    }
    if (strcmp(name, "stencil") == 0) {
        return parse_bits(opt, 8, DONT_CARE_STENCIL, &p->stencil_bits, &p->dont_care_flags);
    }
    return true;
}

} // namespace

GraphicsInitParameters* load_graphics_context_config(const char* path) {
    // fullscreen is not reset: it keeps the last parsed value.
    static GraphicsInitParameters gip;
    gip.x = 640;
    gip.y = 480;
    gip.bpp = 16;
    gip.depth_bits = 16;
    gip.stencil_bits = 8;
    gip.dont_care_flags = 0;

    set_log_filename("korvite.log");
    set_verbosity(2);

    if (load_config_file(path) == -1) {
        const int reason = errno;
        error("%s: could not load config file", fname);
        error("%s: %s: %s", fname, path ? path : "(null)", data_file_strerror(reason));
        return nullptr;
    }
    if (config_last_line_unended()) {
        warning("%s: the last line of %s has no line end: the file looks cut short", fname, path);
    }
    while (const ConfigOption* opt = get_next_option()) {
        if (!apply_option(*opt, &gip)) {
            error("%s: error parsing config file %s", fname, path);
            destroy_config_parser();
            return nullptr;
        }
    }
    // A line without '=' ends the options: what follows it is not read.
    if (const long line = config_stop_line()) {
        warning("%s: the options of %s end at line %ld, before the end of the file", fname, path,
                line);
    }
    destroy_config_parser();
    return &gip;
}

GraphicsInitParameters* get_graphics_init_parameters() {
    return &gparams;
}
