// Fixtures for the image tests: pictures as 0xAARRGGBB words, files written by
// ImageMagick (an encoder independent of the engine) and read back by it, and
// the engine's loader wrapped to give a picture.
#ifndef TESTS_KORVITE_IMAGE_FIXTURES_H
#define TESTS_KORVITE_IMAGE_FIXTURES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // rows top first
    bool loaded = false;
};

// A picture of distinct colours and alphas, so that a swapped channel, row or
// column shows; opaque when alpha is false.
Picture test_pattern(int width, int height, bool alpha);
Picture flipped_rows(const Picture& p);
Picture opaque(const Picture& p);

// Same size and every channel of every pixel within tolerance; names the
// first pixel that differs.
testing::AssertionResult same_pixels(const Picture& actual, const Picture& expected,
                                     int tolerance = 0);

// Runs ImageMagick's convert with the arguments; true when it succeeded.
bool magick(const std::string& args);
// Writes the picture with convert: channels "rgba" or "rgb" (alpha dropped),
// out an output such as "PNG32:/tmp/x/a.png" plus any options placed before it.
bool magick_write(const Picture& p, const std::string& channels, const std::string& out,
                  const std::string& options = "");
// The picture in the file as ImageMagick decodes it.
Picture magick_read(const std::string& path);

// load_image of the path, copied out; loaded is false when it returned null.
Picture load_picture(const std::string& path);

// The number of open file descriptors of this process.
int open_fd_count();

#endif
