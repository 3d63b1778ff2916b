// load_image of 1024x1024 PNG and JPEG files against stb_image and against
// bare libpng and libjpeg decoding of the same files, in one run. The files
// are written once with libpng and libjpeg into a scratch directory. Each
// decode allocates and frees blocks of megabytes (the picture; for stb_image
// also the compressed data and the inflated rows), so every side allocates
// from one heap that is warmed at start-up and gives nothing back
// (steady_heap.h): no figure then depends on what ran before it. "faults" is
// the page faults per decode.
#include "korvite/image.h"
#include "scratch_dir.h"
#include "steady_heap.h"

#include <benchmark/benchmark.h>

#include <png.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

constexpr int side = 1024;

// A smooth picture with some noise, like a texture rather than a flat fill
// that compresses to nothing.
std::vector<unsigned char> picture(int channels) {
    std::vector<unsigned char> p(std::size_t(side) * side * channels);
    std::uint32_t noise = 12345;
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            noise = noise * 1664525u + 1013904223u;
            int n = static_cast<int>(noise >> 28);
            unsigned char* px = &p[(std::size_t(y) * side + x) * channels];
            px[0] = static_cast<unsigned char>(x / 4 + n);
            px[1] = static_cast<unsigned char>(y / 4 + n);
            px[2] = static_cast<unsigned char>((x + y) / 8 + n);
            if (channels == 4) {
                px[3] = static_cast<unsigned char>(255 - x / 8);
            }
        }
    }
    return p;
}

void write_png(const std::string& path, int color_type) {
    const int channels = color_type == PNG_COLOR_TYPE_RGBA ? 4 : 3;
    std::vector<unsigned char> pixels = picture(channels);
    std::vector<png_bytep> rows(side);
    for (int y = 0; y < side; y++) {
        rows[y] = &pixels[std::size_t(y) * side * channels];
    }
    FILE* fp = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!fp || !info || setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, side, side, 8, color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
}

void write_jpeg(const std::string& path) {
    std::vector<unsigned char> pixels = picture(3);
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, fp);
    cinfo.image_width = side;
    cinfo.image_height = side;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &pixels[std::size_t(cinfo.next_scanline) * side * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(fp);
}

// The benchmark files, written on first use and removed at exit.
struct Files {
    std::string dir, png_rgb, png_rgba, jpeg;

    Files() {
        dir = make_scratch_dir("image-bench");
        png_rgb = dir + "/rgb.png";
        png_rgba = dir + "/rgba.png";
        jpeg = dir + "/rgb.jpg";
        write_png(png_rgb, PNG_COLOR_TYPE_RGB);
        write_png(png_rgba, PNG_COLOR_TYPE_RGBA);
        write_jpeg(jpeg);
    }
    ~Files() { std::filesystem::remove_all(dir); }
};

const Files& files() {
    static const Files f;
    return f;
}

const std::string& file_of(int which) {
    const Files& f = files();
    return which == 0 ? f.png_rgb : which == 1 ? f.png_rgba : f.jpeg;
}

// libpng in its own format: rows straight into one block, no transforms.
void* bare_png(const char* path) {
    FILE* fp = std::fopen(path, "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    unsigned char* pixels = nullptr;
    png_bytep* rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        std::abort();
    }
    png_init_io(png, fp);
    png_read_info(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const std::size_t pitch = png_get_rowbytes(png, info);
    pixels = static_cast<unsigned char*>(std::malloc(pitch * h));
    rows = static_cast<png_bytep*>(std::malloc(h * sizeof(png_bytep)));
    for (png_uint_32 i = 0; i < h; i++) {
        rows[i] = pixels + i * pitch;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    std::fclose(fp);
    return pixels;
}

// libjpeg in its own format: RGB scanlines straight into one block.
void* bare_jpeg(const char* path) {
    FILE* fp = std::fopen(path, "rb");
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, fp);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const std::size_t pitch = std::size_t(cinfo.output_width) * 3;
    auto* pixels = static_cast<unsigned char*>(std::malloc(pitch * cinfo.output_height));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[16];
        JDIMENSION n = cinfo.output_height - cinfo.output_scanline;
        n = n < 16 ? n : 16;
        for (JDIMENSION k = 0; k < n; k++) {
            rows[k] = pixels + (cinfo.output_scanline + k) * pitch;
        }
        jpeg_read_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(fp);
    return pixels;
}

// Pixels per second and page faults per decode since the count before the
// loop.
void set_rate(benchmark::State& state, long faults) {
    state.SetItemsProcessed(state.iterations() * side * side);
    report_faults(state, faults);
}

void BM_load_image(benchmark::State& state, int which) {
    const std::string& path = file_of(which);
    const long faults = minor_faults();
    for (auto _ : state) {
        int w, h;
        void* pixels = load_image(path.c_str(), &w, &h);
        if (!pixels) {
            state.SkipWithError("load_image failed");
            return;
        }
        benchmark::DoNotOptimize(pixels);
        free_image(pixels);
    }
    set_rate(state, faults);
}

// stb_image asked for the same four channels that load_image gives.
void BM_stb_image(benchmark::State& state, int which) {
    const std::string& path = file_of(which);
    const long faults = minor_faults();
    for (auto _ : state) {
        int w, h, n;
        stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
        if (!pixels) {
            state.SkipWithError("stbi_load failed");
            return;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    set_rate(state, faults);
}

void BM_bare_decoder(benchmark::State& state, int which) {
    const std::string& path = file_of(which);
    const long faults = minor_faults();
    for (auto _ : state) {
        void* pixels = which == 2 ? bare_jpeg(path.c_str()) : bare_png(path.c_str());
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
    set_rate(state, faults);
}

// The fastest of the repetitions, which other work on the machine disturbs
// least; run with --benchmark_repetitions to get it.
double fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

} // namespace

// The files: 0 the RGB PNG, 1 the RGBA PNG, 2 the JPEG.
#define IMAGE_BENCHMARKS(fn)                                                                       \
    BENCHMARK_CAPTURE(fn, png_rgb, 0)                                                              \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->ComputeStatistics("min", fastest);                                                       \
    BENCHMARK_CAPTURE(fn, png_rgba, 1)                                                             \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->ComputeStatistics("min", fastest);                                                       \
    BENCHMARK_CAPTURE(fn, jpeg, 2)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest)

IMAGE_BENCHMARKS(BM_load_image);
IMAGE_BENCHMARKS(BM_stb_image);
IMAGE_BENCHMARKS(BM_bare_decoder);

// A decode holds well under 16 MB at once; 64 MB leaves room to spare.
STEADY_HEAP_BENCHMARK_MAIN(64 << 20)
