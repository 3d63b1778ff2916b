// The control-point image, region-code line clipping with integer edge
// projection, and Bresenham lines. Pure integer work on the caller's pixels.
#include "draw.h"

#include "editor.h"

#include <cstddef>
#include <cstdlib>

namespace {

// Palette indices: 0 keeps the pixel, 1 the point's colour, 2 white, 3 the
// colour darkened by a quarter.
const unsigned char pt_img[9][9] = {
    {0, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 1, 1, 0, 0}, {0, 1, 2, 2, 1, 1, 1, 3, 0},
    {0, 1, 2, 1, 1, 1, 1, 3, 0}, {1, 1, 1, 1, 1, 1, 1, 3, 3}, {0, 1, 1, 1, 1, 1, 3, 3, 0},
    {0, 1, 1, 1, 1, 3, 3, 3, 0}, {0, 0, 3, 3, 3, 3, 3, 0, 0}, {0, 0, 0, 0, 3, 0, 0, 0, 0},
};

enum {
    CLIP_LEFT = 1,
    CLIP_RIGHT = 2,
    CLIP_BOTTOM = 4,
    CLIP_TOP = 8,
};

// Coordinates of the clipper: wide enough that no difference of two ints
// overflows.
struct ClipPoint {
    long long x, y;
};

unsigned int darken(unsigned int colour) {
    unsigned int result = colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        unsigned int c = (colour >> shift) & 0xFF;
        result |= (c - c / 4) << shift;
    }
    return result;
}

int region_code(ClipPoint p) {
    int code = 0;
    if (p.y < 0) {
        code |= CLIP_TOP;
    } else if (p.y > ysz - 1) {
        code |= CLIP_BOTTOM;
    }
    if (p.x < 0) {
        code |= CLIP_LEFT;
    } else if (p.x > xsz - 1) {
        code |= CLIP_RIGHT;
    }
    return code;
}

// a * b / c truncated toward zero. The product of two coordinate differences
// can pass 63 bits, so it is formed in 128.
long long mul_div(long long a, long long b, long long c) {
    return static_cast<long long>(static_cast<__int128>(a) * b / c);
}

// The edge coordinate is q + e + 0.5 truncated toward zero, with q + e an
// integer: a negative sum moves one step toward zero (-1 becomes 0).
long long toward_zero_half(long long v) {
    return v < 0 ? v + 1 : v;
}

ClipPoint onto_horizontal(ClipPoint e, ClipPoint o, long long edge_y) {
    long long q = mul_div(edge_y - e.y, o.x - e.x, o.y - e.y);
    return {toward_zero_half(q + e.x), edge_y};
}

ClipPoint onto_vertical(ClipPoint e, ClipPoint o, long long edge_x) {
    long long q = mul_div(edge_x - e.x, o.y - e.y, o.x - e.x);
    return {edge_x, toward_zero_half(q + e.y)};
}

// End e (region code non-zero) moved onto the window edge its code names,
// computed from the two input ends. A corner code tries its horizontal edge
// first and falls back to the vertical one when that crossing misses the
// window's width. The other end never shares a bit with e, so no divisor is 0.
ClipPoint move_onto_edge(int code, ClipPoint e, ClipPoint o) {
    if (code & (CLIP_TOP | CLIP_BOTTOM)) {
        ClipPoint p = onto_horizontal(e, o, code & CLIP_TOP ? 0 : ysz - 1);
        if (!(code & (CLIP_LEFT | CLIP_RIGHT)) || (p.x >= 0 && p.x <= xsz - 1)) {
            return p;
        }
    }
    return onto_vertical(e, o, code & CLIP_LEFT ? 0 : xsz - 1);
}

bool inside(ClipPoint p) {
    return p.x >= 0 && p.x <= xsz - 1 && p.y >= 0 && p.y <= ysz - 1;
}

// One run of Bresenham's algorithm along the major axis: n + 1 pixels, a
// minor step whenever the error is not negative.
void bresenham(unsigned int* pix, int n, int minor, std::ptrdiff_t major_step,
               std::ptrdiff_t minor_step, unsigned int colour) {
    int err = 2 * minor - n;
    for (int i = 0;; i++) {
        *pix = colour;
        if (i == n) {
            break;
        }
        if (err >= 0) {
            pix += minor_step;
            err -= 2 * n;
        }
        err += 2 * minor;
        pix += major_step;
    }
}

} // namespace

void draw_point(int x, int y, unsigned int colour, unsigned int* buffer, int row_length) {
    if (!(x > 3 && x < row_length - 4 && y > 3 && y < ysz - 4)) {
        return;
    }
    const unsigned int palette[4] = {0, colour, 0xFFFFFF, darken(colour)};
    unsigned int* row = buffer + static_cast<std::ptrdiff_t>(y - 4) * row_length + (x - 4);
    for (int r = 0; r < 9; r++, row += row_length) {
        for (int c = 0; c < 9; c++) {
            if (pt_img[r][c]) {
                row[c] = palette[pt_img[r][c]];
            }
        }
    }
}

int clip_line(int* x1, int* y1, int* x2, int* y2) {
    ClipPoint a = {*x1, *y1};
    ClipPoint b = {*x2, *y2};
    int code_a = region_code(a);
    int code_b = region_code(b);
    if (code_a & code_b) {
        return 0;
    }
    if (!code_a && !code_b) {
        return 1;
    }
    ClipPoint ca = code_a ? move_onto_edge(code_a, a, b) : a;
    ClipPoint cb = code_b ? move_onto_edge(code_b, b, a) : b;
    if (!inside(ca) || !inside(cb)) {
        return 0;
    }
    *x1 = static_cast<int>(ca.x);
    *y1 = static_cast<int>(ca.y);
    *x2 = static_cast<int>(cb.x);
    *y2 = static_cast<int>(cb.y);
    return 1;
}

void draw_line(int x1, int y1, int x2, int y2, unsigned int colour, unsigned int* buffer,
               int row_length) {
    if (!clip_line(&x1, &y1, &x2, &y2)) {
        return;
    }
    int dx = x2 - x1;
    int dy = y2 - y1;
    unsigned int* pix = buffer + static_cast<std::ptrdiff_t>(y1) * row_length + x1;
    std::ptrdiff_t x_step = dx < 0 ? -1 : 1;
    std::ptrdiff_t y_step = dy < 0 ? -row_length : row_length;
    int adx = std::abs(dx);
    int ady = std::abs(dy);
    if (adx > ady) {
        bresenham(pix, adx, ady, x_step, y_step, colour);
    } else {
        bresenham(pix, ady, adx, y_step, x_step, colour);
    }
}
