// Glyph table and stroke renderer of the generator's bitmap font. Every
// glyph was drawn by hand on the 5 x 7 grid.
#include "font.h"

#include <cctype>
#include <cmath>
#include <vector>

namespace {

// A character paired with its seven row strings, each glyph_cols characters of '#' (lit) or '.'
// (dark); glyph_rows_of matches only upper-case letters against `c`.
struct Glyph {
    char c;
    const char* rows[glyph_rows];
};

// Searched front to back by glyph_rows_of, so the first entry for a character wins. The space has
// no lit cells: glyph_segments gives it no segments, and draw_text skips it while still advancing
// the pen.
const Glyph glyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".....", "..#.."}},
    {',', {".....", ".....", ".....", ".....", ".....", "..#..", ".#..."}},
    {':', {".....", "..#..", ".....", ".....", ".....", "..#..", "....."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'-', {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'&', {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"}},
    {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
    {'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
};

// A stroke of the glyph between two lit cell centres (equal for a lone dot),
// in cell units.
struct Segment {
    // Cell units with the origin at the glyph's top-left corner, x to the right and y downwards; a
    // cell's centre lies at its index plus 0.5.
    float x0, y0, x1, y1;
};

// Cells outside the 5 x 7 grid count as dark, so the neighbour tests in glyph_segments need no
// edge cases.
bool lit(const char* const* rows, int col, int row) {
    return col >= 0 && col < glyph_cols && row >= 0 && row < glyph_rows && rows[row][col] == '#';
}

// Joins each lit cell to its lit neighbours to the right and below, and
// diagonally where the two cells between them are dark (a staircase there
// is a slanted stroke, not a corner).
std::vector<Segment> glyph_segments(const char* const* rows) {
    // Joins go only right, down or diagonally down, so each neighbouring pair is joined once, from
    // its upper or left cell.
    std::vector<Segment> segs;
    for (int r = 0; r < glyph_rows; ++r) {
        for (int c = 0; c < glyph_cols; ++c) {
            if (!lit(rows, c, r)) {
                continue;
            }
            const float x = static_cast<float>(c) + 0.5f, y = static_cast<float>(r) + 0.5f;
            bool joined = false;
            auto join = [&](int dc, int dr) {
                segs.push_back({x, y, x + static_cast<float>(dc), y + static_cast<float>(dr)});
                joined = true;
            };
            if (lit(rows, c + 1, r)) {
                join(1, 0);
            }
            if (lit(rows, c, r + 1)) {
                join(0, 1);
            }
            // For example, in 'A' the lit cell (1,0) reaches the lit (0,1) with dc = -1, because
            // (0,0) and (1,1) are both dark.
            for (int dc : {-1, 1}) {
                if (lit(rows, c + dc, r + 1) && !lit(rows, c + dc, r) && !lit(rows, c, r + 1)) {
                    join(dc, 1);
                }
            }
            // The left, upper and upper-diagonal cells are where a join into this cell could have
            // started. A cell with none of them and no join of its own, like the one dot of '.',
            // gets a zero-length segment, which draws as a round dot.
            bool has_neighbour = joined || lit(rows, c - 1, r) || lit(rows, c, r - 1) ||
                                 lit(rows, c - 1, r - 1) || lit(rows, c + 1, r - 1);
            if (!has_neighbour) {
                segs.push_back({x, y, x, y});
            }
        }
    }
    return segs;
}

// Projects the point onto the stroke with t clamped to 0..1, so the ends measure like round caps.
// A zero-length segment keeps t at 0 and gives the distance to its point.
float segment_distance(const Segment& s, float px, float py) {
    const float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const float len_sq = dx * dx + dy * dy;
    float t = 0.0f;
    if (len_sq > 0.0f) {
        t = clamp01(((px - s.x0) * dx + (py - s.y0) * dy) / len_sq);
    }
    const float ex = px - (s.x0 + t * dx), ey = py - (s.y0 + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

} // namespace

// The cast to unsigned char keeps std::toupper defined for negative chars; unsupported characters
// return null.
const char* const* glyph_rows_of(char c) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : glyphs) {
        if (g.c == u) {
            return g.rows;
        }
    }
    return nullptr;
}

// Each character takes glyph_cols cells plus tracking, less one tracking after the last;
// characters without a glyph count too. For "AB" at cell 10, stretch 1, tracking 1: 2 * 6 - 1 = 11
// cells, 110 pixels.
float text_width(const std::string& text, const TextStyle& style) {
    if (text.empty()) {
        return 0.0f;
    }
    const float cells =
        static_cast<float>(text.size()) * (glyph_cols + style.tracking) - style.tracking;
    return cells * style.cell * style.stretch;
}

void draw_text(Mask& mask, const std::string& text, float cx, float cy, const TextStyle& style) {
    // Only the horizontal size takes the stretch; the glyph height stays glyph_rows cells.
    const float cell_w = style.cell * style.stretch, cell_h = style.cell;
    const float left = cx - 0.5f * text_width(text, style);
    const float top = cy - 0.5f * glyph_rows * cell_h;
    // One pixel in cell units along the finer axis: the antialiasing ramp.
    const float aa = 1.0f / std::fmax(cell_w, cell_h) + 0.5f / std::fmin(cell_w, cell_h);
    // How far past the grid, in cells, any coverage can reach: the stroke radius plus the ramp. It
    // bounds the pixel box of each glyph.
    const float reach = style.stroke + aa;

    for (size_t i = 0; i < text.size(); ++i) {
        const char* const* rows = glyph_rows_of(text[i]);
        if (!rows) {
            continue;
        }
        const std::vector<Segment> segs = glyph_segments(rows);
        if (segs.empty()) {
            continue;
        }
        // Left edge of glyph i; it uses the index, so glyphless characters keep their place in the
        // line.
        const float gx = left + static_cast<float>(i) * (glyph_cols + style.tracking) * cell_w;
        // The box is clipped to the mask; a glyph wholly outside it gives an empty range and the
        // loops do nothing.
        const int x0 = std::max(0, static_cast<int>(std::floor(gx - reach * cell_w)));
        const int x1 = std::min(mask.width - 1,
                                static_cast<int>(std::ceil(gx + (glyph_cols + reach) * cell_w)));
        const int y0 = std::max(0, static_cast<int>(std::floor(top - reach * cell_h)));
        const int y1 = std::min(mask.height - 1,
                                static_cast<int>(std::ceil(top + (glyph_rows + reach) * cell_h)));
        for (int y = y0; y <= y1; ++y) {
            const float py = (static_cast<float>(y) + 0.5f - top) / cell_h;
            for (int x = x0; x <= x1; ++x) {
                const float px = (static_cast<float>(x) + 0.5f - gx) / cell_w;
                // Nearest distance to any stroke of the glyph; the cost per pixel grows with the
                // glyph's segment count.
                float d = 1e9f;
                for (const Segment& s : segs) {
                    d = std::fmin(d, segment_distance(s, px, py));
                }
                // Coverage is 0.5 exactly at the stroke radius and ramps over `aa`. At cell 10 and
                // stretch 1, aa = 0.15, so with stroke 0.46 a pixel at d = 0.385 is fully covered
                // and one at d = 0.535 is empty.
                const float cover = clamp01((style.stroke - d) / aa + 0.5f);
                float& m = mask.at(x, y);
                // Taking the maximum instead of the sum keeps overlapping strokes and earlier
                // drawing from going above their own coverage.
                m = std::fmax(m, cover);
            }
        }
    }
}
