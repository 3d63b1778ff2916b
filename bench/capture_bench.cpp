// Screen capture of a 640x480 frame against the bare calls in the same run:
// glReadPixels plus an fwrite of the bytes it gave, and the shortest way to
// the same TGA file (the driver packing BGR, header and footer written
// around it). Needs a display (under Xvfb: with_display); the files and the
// context's logs go to a scratch directory. On a shared machine compare runs
// with --benchmark_repetitions=12 --benchmark_enable_random_interleaving=true.
#include "bench_context.h"
#include "korvite/image.h"
#include "korvite/screen_capture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const int width = 640, height = 480;

// A frame that is not one colour, so that nothing is cheaper for being
// uniform.
void draw_frame() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_QUADS);
    glColor3f(1, 0, 0);
    glVertex2f(-1, -1);
    glColor3f(0, 1, 0);
    glVertex2f(1, -1);
    glColor3f(0, 0, 1);
    glVertex2f(1, 1);
    glColor3f(1, 1, 1);
    glVertex2f(-1, 1);
    glEnd();
    glFinish();
}

void BM_screen_capture(benchmark::State& state) {
    set_image_save_flags(0);
    for (auto _ : state) {
        if (!screen_capture("engine.tga", IMG_FMT_TGA)) {
            state.SkipWithError("screen_capture failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * width * height * 4);
}
BENCHMARK(BM_screen_capture)->Unit(benchmark::kMillisecond);

// The bytes glReadPixels gives, written as they are.
void BM_bare_read_fwrite(benchmark::State& state) {
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    for (auto _ : state) {
        glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        FILE* fp = std::fopen("bare.raw", "wb");
        if (!fp) {
            state.SkipWithError("cannot write bare.raw");
            break;
        }
        std::fwrite(pixels.data(), 4, pixels.size(), fp);
        std::fclose(fp);
    }
    state.SetBytesProcessed(state.iterations() * width * height * 4);
}
BENCHMARK(BM_bare_read_fwrite)->Unit(benchmark::kMillisecond);

// The capture's own file, byte for byte, with the least work: 24-bit rows
// straight from the driver.
void BM_bare_tga(benchmark::State& state) {
    const unsigned char header[18] = {
        0,           0,  2, 0, 0, 0, 0, 0, 0, 0, 0, 0, width & 0xFF, width >> 8, height & 0xFF,
        height >> 8, 24, 0};
    const char footer[26] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
    std::vector<unsigned char> pixels(std::size_t(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (auto _ : state) {
        glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
        FILE* fp = std::fopen("bare.tga", "wb");
        if (!fp) {
            state.SkipWithError("cannot write bare.tga");
            break;
        }
        std::fwrite(header, 1, sizeof header, fp);
        std::fwrite(pixels.data(), 1, pixels.size(), fp);
        std::fwrite(footer, 1, sizeof footer, fp);
        std::fclose(fp);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    state.SetBytesProcessed(state.iterations() * width * height * 4);
}
BENCHMARK(BM_bare_tga)->Unit(benchmark::kMillisecond);

std::string read_all(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BenchContext context("capture_bench", width, height);
    if (!context.is_open()) {
        return 1;
    }
    draw_frame();
    benchmark::RunSpecifiedBenchmarks();
    // The peer is fair only if both wrote the same file.
    if (read_all("engine.tga") != read_all("bare.tga")) {
        std::fprintf(stderr, "capture_bench: engine.tga and bare.tga differ\n");
    }
    benchmark::Shutdown();
    return 0;
}
