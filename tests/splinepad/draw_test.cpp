// Point images, line clipping and Bresenham lines against expected pixels, on
// buffers with guard bands around the window so that stray writes show.
#include "draw.h"
#include "editor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace {

using Pixel = std::pair<int, int>;

// An xsz x ysz window inside a larger buffer: pad_rows rows above and below,
// and pad_cols extra pixels at the end of each row (which also lie left of
// the next row's first pixel).
class Canvas {
public:
    static constexpr int pad_rows = 3;

    // The buffer holds (ysz + 6) * row_length zeroed pixels. Any nonzero value then marks a write;
    // for 800 x 600 with the default padding that is 816 * 606 pixels.
    explicit Canvas(int pad_cols = 16)
        : row_length(xsz + pad_cols),
          pixels(static_cast<size_t>(ysz + 2 * pad_rows) * row_length, 0) {}

    // The pointer returned is at window row 0. A write to a negative y lands in the top band, and
    // one past row ysz - 1 lands in the bottom band.
    unsigned int* buffer() { return pixels.data() + pad_rows * row_length; }
    // x is not bounds-checked, so padding columns (xsz and up) are read like any other pixel.
    unsigned int at(int x, int y) const { return pixels[(y + pad_rows) * row_length + x]; }

    // Every written pixel as (x, y) relative to the window, padding included.
    std::set<Pixel> written() const {
        std::set<Pixel> result;
        for (size_t i = 0; i < pixels.size(); i++) {
            if (pixels[i]) {
                // A write into the row-end padding shows with x >= xsz, and one into a guard band
                // shows with y < 0 or y >= ysz. in_window then rejects either kind.
                result.insert({static_cast<int>(i % row_length),
                               static_cast<int>(i / row_length) - pad_rows});
            }
        }
        return result;
    }

    const int row_length;

private:
    std::vector<unsigned int> pixels;
};

bool in_window(const Pixel& p) {
    return p.first >= 0 && p.first < xsz && p.second >= 0 && p.second < ysz;
}

class SplinepadDraw : public ::testing::Test {
protected:
    // xsz and ysz are the editor's globals, which clip_line uses as the window. They are reset
    // here because ClipUsesTheWindowSize changes them.
    void SetUp() override {
        xsz = 800;
        ysz = 600;
    }
};

// The point image in its palette: '.' untouched, 'c' colour, 'w' white,
// 'd' darkened colour.
const char* const point_rows[9] = {
    "....c....", "..ccccc..", ".cwwcccd.", ".cwccccd.", "cccccccdd",
    ".cccccdd.", ".ccccddd.", "..ddddd..", "....d....",
};
// This is the count of non-'.' entries in point_rows: 1 + 5 + 7 + 7 + 9 + 7 + 7 + 5 + 1 = 49.
const size_t point_pixels = 49;

TEST_F(SplinepadDraw, PointImageAndPalette) {
    const unsigned int colour = 0x123456;
    // 0x12 - 0x12 / 4 = 0x0E, 0x34 - 0x34 / 4 = 0x27 and 0x56 - 0x56 / 4 = 0x41, using integer
    // division.
    const unsigned int darkened = 0x0E2741; // each channel c - c / 4
    // With no padding, row_length equals xsz, so the row-length bound checked by draw_point
    // coincides with the window.
    Canvas canvas(0);
    // The image is 9 x 9 and centred on the given point, so (4, 4) puts its top-left corner at (0,
    // 0).
    draw_point(4, 4, colour, canvas.buffer(), canvas.row_length);
    // The scan starts in the top guard band and runs three columns and rows past the image, to
    // catch stray writes on every side.
    for (int y = -Canvas::pad_rows; y < 12; y++) {
        for (int x = 0; x < 12; x++) {
            char kind = x < 9 && y >= 0 && y < 9 ? point_rows[y][x] : '.';
            unsigned int expected = kind == 'c'   ? colour
                                    : kind == 'w' ? 0xFFFFFFu
                                    : kind == 'd' ? darkened
                                                  : 0u;
            ASSERT_EQ(canvas.at(x, y), expected) << "pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(canvas.written().size(), point_pixels);
}

TEST_F(SplinepadDraw, PointDarkensEachChannelByAQuarter) {
    struct Case {
        unsigned int colour, darkened;
    };
    // Integer division gives 0x80 - 0x20 = 0x60 and 0xFF - 0x3F = 0xC0; a zero channel stays zero.
    const Case cases[] = {{0x808080, 0x606060}, {0xFF0000, 0xC00000}, {0xFFFF00, 0xC0C000}};
    for (const Case& k : cases) {
        Canvas canvas(0);
        draw_point(10, 10, k.colour, canvas.buffer(), canvas.row_length);
        EXPECT_EQ(canvas.at(10, 14), k.darkened) << std::hex << k.colour; // row 8, column 4
        EXPECT_EQ(canvas.at(10, 6), k.colour) << std::hex << k.colour;    // row 0, column 4
    }
}

// Drawn only when the whole image lies inside: 3 < x < row_length - 4 and
// 3 < y < ysz - 4.
TEST_F(SplinepadDraw, PointOnlyWhenWholeImageFits) {
    struct Case {
        int x, y;
        bool drawn;
    };
    // The limits are x from 4 to 795 (row_length 800 - 5) and y from 4 to 595. A point one pixel
    // beyond any limit draws nothing at all rather than a partial image.
    const Case cases[] = {
        {4, 300, true},   {3, 300, false},   {795, 300, true}, {796, 300, false},
        {400, 4, true},   {400, 3, false},   {400, 595, true}, {400, 596, false},
        {-4, 300, false}, {900, 300, false}, {4, 4, true},     {795, 595, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
        Canvas canvas(0);
        draw_point(k.x, k.y, 0x808080, canvas.buffer(), canvas.row_length);
        std::set<Pixel> written = canvas.written();
        EXPECT_EQ(written.size(), k.drawn ? point_pixels : 0u);
        for (const Pixel& p : written) {
            EXPECT_TRUE(in_window(p)) << p.first << "," << p.second;
        }
    }
}

struct ClipCase {
    const char* name;
    int x1, y1, x2, y2;
    // accepted uses int, matching clip_line's return value, so the two can be compared directly.
    int accepted;
    int cx1, cy1, cx2, cy2; // the clipped ends when accepted
};

// Clipped ends are integers that truncate. For "left edge truncates", y at x = 0 is 3.5, which
// becomes 3. For "top-left corner falls back", y = -1 + 101 * 100 / 200 = 49.5, which becomes 49.
// For the "int extremes" case, the huge ends must not overflow while the line is cut at row 599.
const ClipCase clip_cases[] = {
    {"inside", 10, 20, 30, 40, 1, 10, 20, 30, 40},
    {"left end", -10, 5, 10, 5, 1, 0, 5, 10, 5},
    {"top-left corner meets the top edge at x 0", -10, -10, 30, 30, 1, 0, 0, 30, 30},
    {"both left", -5, 10, -1, 300, 0, 0, 0, 0, 0},
    {"both above", 10, -5, 500, -1, 0, 0, 0, 0, 0},
    {"both right", 800, 10, 900, 500, 0, 0, 0, 0, 0},
    {"both below", 10, 600, 700, 650, 0, 0, 0, 0, 0},
    {"vertical left of the window", -1, -50, -1, 700, 0, 0, 0, 0, 0},
    {"just outside the corner", -4, 3, 4, -5, 1, 0, 0, 0, 0},
    {"outside the corner", -10, 5, 5, -10, 0, 0, 0, 0, 0},
    {"left edge truncates", -10, 0, 10, 7, 1, 0, 3, 10, 7},
    {"right edge", 790, 10, 810, 30, 1, 790, 10, 799, 19},
    {"bottom edge", 100, 590, 120, 610, 1, 100, 590, 109, 599},
    {"bottom-right corner", 790, 590, 810, 610, 1, 790, 590, 799, 599},
    {"across the width", -100, 300, 900, 300, 1, 0, 300, 799, 300},
    {"across the height", 400, -50, 400, 700, 1, 400, 0, 400, 599},
    {"top-left corner falls back to the left edge", -100, -1, 100, 100, 1, 0, 49, 100, 100},
    {"top-right corner falls back to the right edge", 900, -1, 700, 100, 1, 799, 50, 700, 100},
    {"bottom-left corner", -20, 610, 20, 570, 1, 0, 590, 20, 570},
    {"int extremes", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1, 0, 0, 599, 599},
    {"far ends", -1048576, 300, 1048576, 301, 1, 0, 300, 799, 301},
    {"far ends rounding onto the top row", INT_MIN, 0, INT_MAX, -1, 1, 0, 0, 799, 0},
};

TEST_F(SplinepadDraw, ClipLine) {
    for (const ClipCase& k : clip_cases) {
        SCOPED_TRACE(k.name);
        int x1 = k.x1, y1 = k.y1, x2 = k.x2, y2 = k.y2;
        // ASSERT rather than EXPECT: when the result is wrong, the end checks that follow would
        // only add noise.
        ASSERT_EQ(clip_line(&x1, &y1, &x2, &y2), k.accepted);
        if (k.accepted) {
            EXPECT_EQ(x1, k.cx1);
            EXPECT_EQ(y1, k.cy1);
            EXPECT_EQ(x2, k.cx2);
            EXPECT_EQ(y2, k.cy2);
        } else {
            // Unchanged.
            EXPECT_EQ(x1, k.x1);
            EXPECT_EQ(y1, k.y1);
            EXPECT_EQ(x2, k.x2);
            EXPECT_EQ(y2, k.y2);
        }
    }
}

// Whatever the ends, a line writes only window pixels: both clipped ends and
// one pixel per step along the major axis.
TEST_F(SplinepadDraw, LinesStayInsideTheWindow) {
    for (const ClipCase& k : clip_cases) {
        SCOPED_TRACE(k.name);
        Canvas canvas;
        draw_line(k.x1, k.y1, k.x2, k.y2, 0xFFFFFF, canvas.buffer(), canvas.row_length);
        std::set<Pixel> written = canvas.written();
        for (const Pixel& p : written) {
            EXPECT_TRUE(in_window(p)) << p.first << "," << p.second;
        }
        // A rejected line must not write even a single clipped pixel.
        if (!k.accepted) {
            EXPECT_TRUE(written.empty());
            continue;
        }
        EXPECT_EQ(written.count({k.cx1, k.cy1}), 1u);
        EXPECT_EQ(written.count({k.cx2, k.cy2}), 1u);
        // Bresenham writes exactly one pixel per step of the longer axis. The set size therefore
        // also rules out writes beside the line.
        size_t steps = std::max(std::abs(k.cx2 - k.cx1), std::abs(k.cy2 - k.cy1));
        EXPECT_EQ(written.size(), steps + 1);
    }
}

TEST_F(SplinepadDraw, BresenhamPixels) {
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        std::set<Pixel> pixels;
    };
    const Case cases[] = {
        {"x major", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {"x major backwards", 5, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {"y major", 0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {"y major upwards",
         12,
         25,
         10,
         20,
         {{12, 25}, {12, 24}, {11, 23}, {11, 22}, {10, 21}, {10, 20}}},
        {"diagonal", 7, 3, 3, 7, {{7, 3}, {6, 4}, {5, 5}, {4, 6}, {3, 7}}},
        {"single pixel", 9, 9, 9, 9, {{9, 9}}},
        {"clipped on the left", -10, 5, 10, 5, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas canvas;
        draw_line(k.x1, k.y1, k.x2, k.y2, 0x00FF00, canvas.buffer(), canvas.row_length);
        std::set<Pixel> expected = k.pixels;
        // The empty set stands for the expected pixels (0..10, 5), which are what clipping (-10,
        // 5)-(10, 5) leaves.
        if (expected.empty()) {
            for (int x = 0; x <= 10; x++) {
                expected.insert({x, 5});
            }
        }
        EXPECT_EQ(canvas.written(), expected);
    }
}

TEST_F(SplinepadDraw, DiagonalOfTenWritesElevenPixels) {
    Canvas canvas;
    draw_line(100, 200, 110, 210, 0x0000FF, canvas.buffer(), canvas.row_length);
    std::set<Pixel> written = canvas.written();
    // A 10-step diagonal gives 11 pixels, counting both ends.
    EXPECT_EQ(written.size(), 11u);
    for (int i = 0; i <= 10; i++) {
        EXPECT_EQ(canvas.at(100 + i, 200 + i), 0x0000FFu);
    }
}

// The clip window follows the editor's window size, not the row length.
TEST_F(SplinepadDraw, ClipUsesTheWindowSize) {
    xsz = 20;
    ysz = 10;
    // With xsz 20 and row_length 28, a line reaching x = 40 must stop at column 19 rather than run
    // on into the padding columns 20 to 27.
    Canvas canvas(8);
    draw_line(-5, 4, 40, 4, 0xFFFFFF, canvas.buffer(), canvas.row_length);
    std::set<Pixel> expected;
    for (int x = 0; x < 20; x++) {
        expected.insert({x, 4});
    }
    EXPECT_EQ(canvas.written(), expected);
}

} // namespace
