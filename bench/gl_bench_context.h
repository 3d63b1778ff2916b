// Shared by the benchmarks that draw: the engine's graphics context (which
// needs a display; under Xvfb, with_display) opened in a scratch working
// directory that takes its log files, and both removed afterwards.
#ifndef BENCH_GL_BENCH_CONTEXT_H
#define BENCH_GL_BENCH_CONTEXT_H

#include "korvite/gfx_context.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class GLBenchContext {
public:
    // name: the benchmark's, for the directory and the failure message.
    GLBenchContext(const char* name, int width, int height) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string("korvite_") + name + "_XXXXXX"))
                .string();
        const char* made = mkdtemp(pattern.data());
        std::error_code ec;
        if (made) {
            dir = made;
            std::filesystem::current_path(dir, ec);
        }
        open = made && !ec && create_graphics_context(width, height, false);
        if (!open) {
            std::fprintf(stderr, "%s: no graphics context (is there a display?)\n", name);
        }
    }
    ~GLBenchContext() {
        if (open) {
            destroy_graphics_context();
        }
        std::error_code ec;
        if (!dir.empty()) {
            std::filesystem::current_path("/", ec);
            std::filesystem::remove_all(dir, ec);
        }
    }
    GLBenchContext(const GLBenchContext&) = delete;
    GLBenchContext& operator=(const GLBenchContext&) = delete;

    bool open = false;

private:
    std::string dir;
};

#endif
