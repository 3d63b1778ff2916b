// Fixtures for the image tests; ImageMagick is called through the shell with
// paths the tests make themselves in their scratch directories.
#include "korvite/image_fixtures.h"

#include "korvite/image.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

// Pixels are built row by row, top row first, as 0xAARRGGBB words. Each channel uses its own
// multipliers for x and y, masked to 8 bits, so neighbouring pixels differ in every channel; at
// (0, 0), for example, r is 0x07, g is 0x80 and b is 0xC1. Alpha steps through 0x40, 0x60 and so
// on up to 0xE0 as (x + y) % 6 runs from 0 to 5.
Picture test_pattern(int width, int height, bool alpha) {
    Picture p;
    p.width = width;
    p.height = height;
    p.loaded = true;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            std::uint32_t a = alpha ? 0x40u + 0x20u * ((x + y) % 6) : 0xFFu;
            std::uint32_t r = (0x13u * x + 0x51u * y + 0x07u) & 0xFF;
            std::uint32_t g = (0x3Bu * x + 0x17u * y + 0x80u) & 0xFF;
            std::uint32_t b = (0x29u * x + 0x65u * y + 0xC1u) & 0xFF;
            p.pixels.push_back(a << 24 | r << 16 | g << 8 | b);
        }
    }
    return p;
}

Picture flipped_rows(const Picture& p) {
    Picture f = p;
    for (int y = 0; y < p.height; y++) {
        // Row height-1-y of the source is copied into row y; f starts as a copy, so its pixel
        // vector already has the right size.
        std::copy_n(&p.pixels[(p.height - 1 - y) * p.width], p.width, &f.pixels[y * p.width]);
    }
    return f;
}

Picture opaque(const Picture& p) {
    Picture o = p;
    for (auto& w : o.pixels) {
        // Only the alpha byte changes; the colour bytes are kept.
        w |= 0xFF000000u;
    }
    return o;
}

testing::AssertionResult same_pixels(const Picture& actual, const Picture& expected,
                                     int tolerance) {
    // Only actual is checked for loaded; expected is taken to be a valid picture.
    if (!actual.loaded) {
        return testing::AssertionFailure() << "no picture";
    }
    if (actual.width != expected.width || actual.height != expected.height) {
        return testing::AssertionFailure()
               << "size " << actual.width << "x" << actual.height << ", expected " << expected.width
               << "x" << expected.height;
    }
    for (std::size_t i = 0; i < expected.pixels.size(); i++) {
        std::uint32_t a = actual.pixels[i], e = expected.pixels[i];
        for (int shift = 0; shift < 32; shift += 8) {
            // Each of the four bytes is compared, blue at shift 0 up to alpha at shift 24, and a
            // difference of exactly tolerance still passes.
            int d = int(a >> shift & 0xFF) - int(e >> shift & 0xFF);
            if (d > tolerance || d < -tolerance) {
                return testing::AssertionFailure()
                       << "pixel (" << i % expected.width << ", " << i / expected.width << ") is "
                       << std::hex << a << ", expected " << e;
            }
        }
    }
    return testing::AssertionSuccess();
}

bool magick(const std::string& args) {
    // stderr is folded into stdout, so convert's own messages appear in the test output.
    std::string command = "convert " + args + " 2>&1";
    int status = std::system(command.c_str());
    // std::system returns the raw status, so any nonzero value counts as failure, including a
    // shell that could not run convert.
    if (status != 0) {
        ADD_FAILURE() << "ImageMagick failed (" << status << "): " << command;
        return false;
    }
    return true;
}

bool magick_write(const Picture& p, const std::string& channels, const std::string& out,
                  const std::string& options) {
    TempDir raw_dir;
    std::string raw;
    for (std::uint32_t w : p.pixels) {
        // Bytes go out as R, G, B, with alpha last only for "rgba". This matches the headerless
        // raw layout that the -size and -depth options below tell convert to expect.
        raw += static_cast<char>(w >> 16);
        raw += static_cast<char>(w >> 8);
        raw += static_cast<char>(w);
        if (channels == "rgba") {
            raw += static_cast<char>(w >> 24);
        }
    }
    std::string in = raw_dir.file("in.raw");
    write_file(in, raw);
    return magick("-size " + std::to_string(p.width) + "x" + std::to_string(p.height) +
                  " -depth 8 " + channels + ":" + in + " " + options + " " + out);
}

Picture magick_read(const std::string& path) {
    Picture p;
    TempDir raw_dir;
    std::string raw_path = raw_dir.file("out.rgba");
    std::string size_path = raw_dir.file("size.txt");
    // ImageMagick keeps a TGA file's row order as an orientation mark, which
    // -auto-orient applies.
    if (!magick(path + " -auto-orient -depth 8 rgba:" + raw_path) ||
        !magick(path + " -format \"%w %h\" info:" + size_path)) {
        // On any failure the picture is returned with loaded still false.
        return p;
    }
    std::string size = read_file(size_path);
    if (std::sscanf(size.c_str(), "%d %d", &p.width, &p.height) != 2) {
        ADD_FAILURE() << "no size from ImageMagick for " << path;
        return p;
    }
    std::string raw = read_file(raw_path);
    // The raw file must hold 4 bytes per pixel: a 16x16 picture needs 1024.
    if (raw.size() != std::size_t(p.width) * p.height * 4) {
        ADD_FAILURE() << "ImageMagick gave " << raw.size() << " bytes for " << path;
        return p;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(raw.data());
    for (std::size_t i = 0; i < raw.size(); i += 4) {
        // The file's R, G, B, A bytes are reordered into 0xAARRGGBB.
        p.pixels.push_back(std::uint32_t(b[i + 3]) << 24 | std::uint32_t(b[i]) << 16 |
                           std::uint32_t(b[i + 1]) << 8 | b[i + 2]);
    }
    p.loaded = true;
    return p;
}

Picture load_picture(const std::string& path) {
    Picture p;
    void* block = load_image(path.c_str(), &p.width, &p.height);
    if (block) {
        const auto* words = static_cast<const std::uint32_t*>(block);
        // Exactly width times height words are copied out before the engine's block is freed.
        p.pixels.assign(words, words + std::size_t(p.width) * p.height);
        p.loaded = true;
        free_image(block);
    }
    return p;
}

int open_fd_count() {
    int n = 0;
    // Linux only; the descriptor that the iterator itself holds open is part of the count, so only
    // differences between two calls are meaningful.
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        n++;
    }
    return n;
}
