// Writes small valid PNG files with libpng into the directory given as the
// only argument: the seeds of the PNG reader's fuzz target.
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Writes a width by height image with 8 bits per channel and made-up pixel values; returns false
// when the file cannot be opened, libpng fails, or closing fails.
bool write_png(const std::string& path, int width, int height, int color_type, int interlace) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // On a libpng error, any later libpng call jumps back here, so the structs are destroyed and
    // the file closed before returning false.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        return false;
    }
    // RGBA gives 4 bytes a pixel, and every other colour type is taken as 3.
    const int channels = color_type == PNG_COLOR_TYPE_RGBA ? 4 : 3;
    std::vector<png_byte> pixels(std::size_t(width) * height * channels);
    for (std::size_t i = 0; i < pixels.size(); i++) {
        // Byte i gets (i*37 + i/5) truncated to 8 bits, e.g. i=5 gives 185+1=186.
        pixels[i] = static_cast<png_byte>(i * 37 + i / 5);
    }
    // Each row points into the one pixel buffer, width*channels bytes apart: for 3x2 RGBA, row 1
    // starts at byte 12.
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; y++) {
        rows[y] = &pixels[std::size_t(y) * width * channels];
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, width, height, 8, color_type, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(fp) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // The call comes before && ok, so every seed is still written after an earlier one fails.
    bool ok = write_png(dir + "/rgb_1x1.png", 1, 1, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE);
    ok = write_png(dir + "/rgba_3x2.png", 3, 2, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE) && ok;
    ok = write_png(dir + "/rgb_9x7_adam7.png", 9, 7, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7) && ok;
    ok = write_png(dir + "/rgba_16x4_adam7.png", 16, 4, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7) &&
         ok;
    return ok ? 0 : 1;
}
