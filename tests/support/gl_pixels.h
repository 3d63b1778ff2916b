// Reading the window's pixels back for drawing tests: 0xAARRGGBB words, rows
// top first, with (x, y) measured from the window's top left corner, and
// comparisons that explain a mismatch.
#ifndef TESTS_SUPPORT_GL_PIXELS_H
#define TESTS_SUPPORT_GL_PIXELS_H

#include "korvite/texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Opaque colours as the window holds them.
constexpr std::uint32_t black = 0xFF000000, white = 0xFFFFFFFF, red = 0xFFFF0000,
                        green = 0xFF00FF00, blue = 0xFF0000FF;

// The w by h block whose top left pixel is (x, y), read from the current read
// buffer (the back buffer unless changed), which holds the frame until the
// next swap. The window has no alpha channel, so alpha reads as 0xFF.
std::vector<std::uint32_t> read_pixels(int x, int y, int w, int h);
std::uint32_t read_pixel(int x, int y);

// "0xAARRGGBB".
std::string pixel_str(std::uint32_t p);

// Each channel of actual within tolerance of expected.
testing::AssertionResult pixel_near(std::uint32_t actual, std::uint32_t expected,
                                    int tolerance = 1);
// Every pixel of the block near expected; names the first mismatch and counts
// them.
testing::AssertionResult region_is(int x, int y, int w, int h, std::uint32_t expected,
                                   int tolerance = 1);

// A texture face's pixels as lock gives them, rows top first; empty when the
// face cannot be locked.
std::vector<std::uint32_t> locked(Texture& t, CubeMapFace face = CUBE_POSITIVE_X);

// The harness's 256x256 window mapped to the unit square, with lighting,
// depth test and culling off, for drawing a square that covers it.
void view_unit_square();

#endif
