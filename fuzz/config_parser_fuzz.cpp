// Fuzzes the option-file loader and reader. The first byte picks the settings
// (the graphics-configuration '=' ';' or the particle-file ':' '#', and the
// separators); the rest is the file.
#include "common/config_parser.h"
#include "scratch_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

static void configure(std::uint8_t mode) {
    set_parser_state(0, (mode & 1) ? ':' : '=');
    set_parser_state(1, (mode & 1) ? '#' : ';');
    static const char* const separators[] = {" \t", "", " \t,", " \t\n"};
    set_parser_state(2, separators[(mode >> 1) & 3]);
}

static const std::string& input_path() {
    static const std::string path = make_scratch_file("config_parser_fuzz");
    static const bool removed_at_exit = std::atexit([] { unlink(input_path().c_str()); }) == 0;
    (void)removed_at_exit;
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = input_path();
    if (size == 0) {
        return 0;
    }
    configure(data[0]);
    write_scratch_file(path, data + 1, size - 1);

    if (load_config_file(path.c_str()) != 0) {
        std::abort();
    }
    // A stop line names a line of the file.
    const long lines = 1 + static_cast<long>(std::count(data + 1, data + size, '\n'));
    // Every call consumes at least one stored line, so this reaches the end.
    for (std::size_t i = 0; i <= size; i++) {
        ConfigOption* o = get_next_option();
        const long stop = config_stop_line();
        if (stop < 0 || stop > lines || (o && stop != 0)) {
            std::abort();
        }
        if (!o) {
            continue;
        }
        std::size_t name_len = std::strlen(o->option);
        std::size_t value_len = std::strlen(o->str_value);
        if (name_len + value_len >= size || std::memchr(o->option, '\n', name_len) ||
            std::memchr(o->str_value, '\n', value_len)) {
            std::abort();
        }
        bool number = o->str_value[0] >= '0' && o->str_value[0] <= '9';
        if (number != ((o->flags & config_flag_number) != 0) ||
            (!number && (o->int_value != 0 || o->flt_value != 0.0f))) {
            std::abort();
        }
    }
    if (get_next_option()) {
        std::abort();
    }
    destroy_config_parser();
    return 0;
}
