// The engine's graphics context for a benchmark that needs one: created in a
// scratch working directory (its log files go there), and destroyed with the
// directory when the object goes. Needs a display (under Xvfb: with_display).
#ifndef BENCH_BENCH_CONTEXT_H
#define BENCH_BENCH_CONTEXT_H

#include "korvite/gfx_context.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class BenchContext {
public:
    // name prefixes the scratch directory and the message when the context
    // cannot be had.
    BenchContext(const char* name, int width, int height) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(name) + "_XXXXXX")).string();
        if (mkdtemp(pattern.data())) {
            dir = pattern;
            std::error_code ec;
            std::filesystem::current_path(dir, ec);
            open = !ec && create_graphics_context(width, height, false);
        }
        if (!open) {
            std::fprintf(stderr, "%s: no graphics context (is there a display?)\n", name);
        }
    }
    ~BenchContext() {
        if (open) {
            destroy_graphics_context();
        }
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        if (!dir.empty()) {
            std::filesystem::remove_all(dir, ec);
        }
    }
    BenchContext(const BenchContext&) = delete;
    BenchContext& operator=(const BenchContext&) = delete;

    bool is_open() const { return open; }

private:
    std::string dir;
    bool open = false;
};

#endif
