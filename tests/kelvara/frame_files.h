// The pictures the demo program writes (frames, screenshots) and the images
// it reads, loaded back for the program's tests.
#ifndef TESTS_KELVARA_FRAME_FILES_H
#define TESTS_KELVARA_FRAME_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// 0xAARRGGBB pixels, rows top first.
struct Frame {
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * w + x]; }
};

// Empty when the file does not load.
Frame load_frame(const std::string& path);

// The 8-bit channel of a pixel at that shift: 24 alpha, 16 red, 8 green, 0
// blue.
int channel(std::uint32_t p, int shift);
// The highest of its red, green and blue.
int max_channel(std::uint32_t p);

// The pixels of the warm colours of the pipes part's sparks in rows y0 up to
// y1 (excluded).
int warm_pixels(const Frame& f, int y0, int y1);

#endif
