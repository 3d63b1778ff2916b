// Fuzzes the graphics-configuration reader: the input is a korvite.conf.
// Whatever it holds, the reader returns a record within the window bounds or
// null and never overruns.
#include "common/log.h"
#include "scratch_file.h"
#include "window/gfx_config.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static const std::string& input_path() {
    static const std::string path = make_scratch_file("gfx_config_fuzz");
    static const bool removed_at_exit = std::atexit([] { unlink(input_path().c_str()); }) == 0;
    (void)removed_at_exit;
    return path;
}

static void quiet_logger() {
    // The reader sets its own console verbosity and reports every malformed
    // file on stderr. libFuzzer keeps the stream it took at start-up and the
    // sanitizers write to descriptor 2, so only the logger's stream goes away.
    stderr = std::fopen("/dev/null", "w");
    if (!stderr) {
        std::abort();
    }
    set_log_verbosity(0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = input_path();
    static bool quiet = (quiet_logger(), true);
    (void)quiet;
    write_scratch_file(path, data, size);

    GraphicsInitParameters* p = load_graphics_context_config(path.c_str());
    if (p) {
        unsigned short known = DONT_CARE_BPP | DONT_CARE_DEPTH | DONT_CARE_STENCIL;
        if ((p->dont_care_flags & ~known) != 0 || p->x < 0 || p->y < 0 || p->bpp < 0 ||
            p->depth_bits < 0 || p->stencil_bits < 0 || p->x > max_window_side ||
            p->y > max_window_side || static_cast<long>(p->x) * p->y > max_window_pixels) {
            std::abort();
        }
    }
    return 0;
}
