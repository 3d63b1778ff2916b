/*
 * Reads rectangles of the window back through glReadPixels and compares them with expected colours
 * for drawing tests. read_pixels turns the caller's top-left coordinates into OpenGL's bottom-left
 * ones using the SDL video surface's height. It reads BGRA bytes, which the little-endian check
 * makes 0xAARRGGBB words, and flips the rows into top-first order. read_pixel, pixel_near and
 * region_is build on it, and all comparisons go through channels_near. locked copies a texture
 * face out between lock and unlock, and view_unit_square sets the fixed-function state for drawing
 * one full-window square.
 */
#include "support/gl_pixels.h"

#include <GL/gl.h>
#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

static_assert(SDL_BYTEORDER == SDL_LIL_ENDIAN,
              "BGRA bytes read as 32-bit words give 0xAARRGGBB only on little-endian hosts");

namespace {

// Zero when SDL has no video surface.
int window_height() {
    const SDL_Surface* screen = SDL_GetVideoSurface();
    return screen ? screen->h : 0;
}

// Compares the four bytes at shifts 0, 8, 16 and 24, alpha included: 0xFF102030 against 0xFF112030
// with tolerance 1 passes, since only red differs, by 1.
bool channels_near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        int ca = static_cast<int>((a >> shift) & 0xFF);
        int cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<std::uint32_t> read_pixels(int x, int y, int w, int h) {
    // A zero width or height returns here with an empty vector and never touches OpenGL.
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(w) * h);
    if (w <= 0 || h <= 0) {
        return rows;
    }
    // OpenGL counts rows from the bottom; the result lists them from the top.
    std::vector<std::uint32_t> gl_rows(rows.size());
    // A row of 4-byte pixels is always a multiple of 4 bytes, so this alignment adds no padding
    // and rows can be indexed by w.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The block's bottom row lies window_height - y - h rows up from the window's bottom: height
    // 256, y 10, h 20 gives 226.
    glReadPixels(x, window_height() - y - h, w, h, GL_BGRA, GL_UNSIGNED_BYTE, gl_rows.data());
    for (int row = 0; row < h; ++row) {
        // OpenGL's row h-1-row becomes row `row` of the top-first result.
        std::copy(gl_rows.begin() + static_cast<std::ptrdiff_t>(h - 1 - row) * w,
                  gl_rows.begin() + static_cast<std::ptrdiff_t>(h - row) * w,
                  rows.begin() + static_cast<std::ptrdiff_t>(row) * w);
    }
    return rows;
}

std::uint32_t read_pixel(int x, int y) {
    return read_pixels(x, y, 1, 1)[0];
}

std::string pixel_str(std::uint32_t p) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(p));
    return buf;
}

testing::AssertionResult pixel_near(std::uint32_t actual, std::uint32_t expected, int tolerance) {
    if (channels_near(actual, expected, tolerance)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "pixel " << pixel_str(actual) << ", expected " << pixel_str(expected) << " (+-"
           << tolerance << " per channel)";
}

testing::AssertionResult region_is(int x, int y, int w, int h, std::uint32_t expected,
                                   int tolerance) {
    std::vector<std::uint32_t> pixels = read_pixels(x, y, w, h);
    // first keeps the row-major index of the first mismatch; its position is x + first % w, y +
    // first / w, so w 4 and first 6 give (x+2, y+1).
    int bad = 0, first = -1;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (!channels_near(pixels[i], expected, tolerance)) {
            if (first < 0) {
                first = static_cast<int>(i);
            }
            ++bad;
        }
    }
    if (bad == 0) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << bad << " of " << pixels.size() << " pixels in (" << x << ", " << y << ") " << w << "x"
           << h << " differ from " << pixel_str(expected) << " (+-" << tolerance << "); first at ("
           << x + first % w << ", " << y + first / w << "): " << pixel_str(pixels[first]);
}

std::vector<std::uint32_t> locked(Texture& t, CubeMapFace face) {
    // unlock runs even when lock gives null; otherwise the copy takes t.x * t.y words.
    std::uint32_t* p = t.lock(face);
    std::vector<std::uint32_t> words;
    if (p) {
        words.assign(p, p + std::size_t(t.x) * t.y);
    }
    t.unlock(face);
    return words;
}

// The ortho range (0,0)-(1,1) is spread over the 256x256 viewport, so one unit is 256 pixels and a
// square from 0 to 1 fills the window.
void view_unit_square() {
    glViewport(0, 0, 256, 256);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
}
