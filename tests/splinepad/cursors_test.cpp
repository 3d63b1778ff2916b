// The cursor text images turned into SDL's data and mask bitmaps.
#include "cursors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs build_cursor_bitmaps once when constructed. The hotspot fields start at -1, so a test can
// tell whether the call wrote them.
struct Bitmaps {
    Uint8 data[cursor_bitmap_bytes];
    Uint8 mask[cursor_bitmap_bytes];
    int hot_x = -1, hot_y = -1;

    // image must outlive only this call. The bitmaps are copied into data and mask, which the
    // tests read afterwards.
    explicit Bitmaps(char const** image) {
        build_cursor_bitmaps(image, data, mask, &hot_x, &hot_y);
    }

    bool bit(const Uint8* bits, int x, int y) const {
        // Each row takes 4 bytes, or 32 pixels, with the leftmost pixel in the most significant
        // bit. For example, pixel (9, 2) is byte 2 * 4 + 9 / 8 = 9, bit 0x80 >> 1 = 0x40.
        return bits[y * 4 + x / 8] & (0x80 >> (x % 8));
    }
    // 'X' black (data and mask), '.' white (mask only), ' ' transparent.
    char pixel(int x, int y) const {
        bool d = bit(data, x, y), m = bit(mask, x, y);
        // '?' marks a data bit without its mask bit. No test expects one, but it keeps such a
        // pixel apart from a transparent one.
        return m ? (d ? 'X' : '.') : (d ? '?' : ' ');
    }
    std::string row(int y) const {
        std::string s;
        for (int x = 0; x < 32; x++) {
            s += pixel(x, y);
        }
        return s;
    }
};

// A blank image with a few marked pixels and the given hotspot line.
std::vector<std::string> blank_image(const char* hotspot) {
    std::vector<std::string> lines = {"    32    32        3            1", "X c #000000",
                                      ". c #ffffff", "  c None"};
    for (int i = 0; i < 32; i++) {
        lines.push_back(std::string(32, ' '));
    }
    lines.push_back(hotspot);
    return lines;
}

// The pointers point into the strings of lines, so lines must stay alive and unchanged while they
// are used.
std::vector<const char*> pointers(const std::vector<std::string>& lines) {
    std::vector<const char*> result;
    for (const std::string& s : lines) {
        result.push_back(s.c_str());
    }
    return result;
}

TEST(SplinepadCursorBitmaps, BitOrderAndCharacters) {
    std::vector<std::string> lines = blank_image("7,9");
    lines[4][0] = 'X';
    lines[4][31] = 'X';
    lines[5][8] = '.';
    lines[6][3] = '#'; // any other character is transparent
    lines[35][15] = '.';
    std::vector<const char*> image = pointers(lines);
    Bitmaps b(image.data());
    std::vector<Uint8> data(b.data, b.data + cursor_bitmap_bytes);
    std::vector<Uint8> mask(b.mask, b.mask + cursor_bitmap_bytes);
    std::vector<Uint8> want_data(cursor_bitmap_bytes, 0), want_mask(cursor_bitmap_bytes, 0);
    want_data[0] = want_mask[0] = 0x80; // row 0, column 0: leftmost pixel in the top bit
    want_data[3] = want_mask[3] = 0x01; // row 0, column 31
    // A '.' pixel sets only the mask bit, never the data bit.
    want_mask[4 + 1] = 0x80;            // row 1, column 8
    // Byte 31 * 4 + 15 / 8 = 125, with bit 0x80 >> 7 = 0x01.
    want_mask[31 * 4 + 1] = 0x01;       // row 31, column 15
    EXPECT_EQ(data, want_data);
    EXPECT_EQ(mask, want_mask);
    EXPECT_EQ(b.hot_x, 7);
    EXPECT_EQ(b.hot_y, 9);
}

TEST(SplinepadCursorBitmaps, UnreadableHotspotIsTheCorner) {
    // The hotspot line cannot be read as two numbers, so the hotspot falls back to (0, 0).
    std::vector<std::string> lines = blank_image("none");
    std::vector<const char*> image = pointers(lines);
    Bitmaps b(image.data());
    EXPECT_EQ(b.hot_x, 0);
    EXPECT_EQ(b.hot_y, 0);
}

TEST(SplinepadCursorBitmaps, ArrowTipAndHotspot) {
    Bitmaps b(cur_std);
    EXPECT_EQ(b.hot_x, 0);
    EXPECT_EQ(b.hot_y, 0);
    // Rows 0 to 3: white edge, black inside.
    EXPECT_EQ(b.row(0), "." + std::string(31, ' '));
    EXPECT_EQ(b.row(1), ".." + std::string(30, ' '));
    EXPECT_EQ(b.row(2), ".X." + std::string(29, ' '));
    EXPECT_EQ(b.row(3), ".XX." + std::string(28, ' '));
    // For row 3, ".XX.", the mask holds the four leftmost bits (0xF0) and the data only the middle
    // two (0x60). These are the raw bytes behind the row(3) string.
    EXPECT_EQ(b.mask[3 * 4], 0xF0);
    EXPECT_EQ(b.data[3 * 4], 0x60);
    EXPECT_EQ(b.row(10), ".XXXXX....." + std::string(21, ' '));
    EXPECT_EQ(b.row(18), "       .." + std::string(23, ' '));
    for (int y = 19; y < 32; y++) {
        EXPECT_EQ(b.row(y), std::string(32, ' ')) << "row " << y;
    }
}

TEST(SplinepadCursorBitmaps, CrossBarsWithOpenCentre) {
    Bitmaps b(cur_cross);
    EXPECT_EQ(b.hot_x, 15);
    EXPECT_EQ(b.hot_y, 15);
    // The 3 x 3 block around the hotspot stays transparent, so the exact point under the cursor is
    // left visible.
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
            EXPECT_EQ(b.pixel(15 + dx, 15 + dy), ' ') << dx << "," << dy;
        }
    }
    // Along each bar the centre line is black, with a white pixel on either side, from one end
    // through to the gap.
    for (int i : {1, 12, 18, 29}) {
        EXPECT_EQ(b.pixel(15, i), 'X') << i;
        EXPECT_EQ(b.pixel(14, i), '.') << i;
        EXPECT_EQ(b.pixel(16, i), '.') << i;
        EXPECT_EQ(b.pixel(i, 15), 'X') << i;
        EXPECT_EQ(b.pixel(i, 14), '.') << i;
        EXPECT_EQ(b.pixel(i, 16), '.') << i;
    }
    // The white caps sit at both ends of each bar (0 and 30) and at both edges of the open centre
    // (13 and 17).
    for (int i : {0, 13, 17, 30}) {
        EXPECT_EQ(b.pixel(15, i), '.') << i;
        EXPECT_EQ(b.pixel(i, 15), '.') << i;
    }
    EXPECT_EQ(b.row(31), std::string(32, ' '));
}

TEST(SplinepadCursorBitmaps, RemoveCrossIsSymmetricAboutRow15) {
    Bitmaps b(cur_x);
    EXPECT_EQ(b.hot_x, 15);
    EXPECT_EQ(b.hot_y, 15);
    // Rows 2 to 28 mirror about row 15; the rows outside that band are checked as blank below.
    for (int k = 1; k <= 13; k++) {
        EXPECT_EQ(b.row(15 + k), b.row(15 - k)) << k;
    }
    for (int y : {0, 1, 29, 30, 31}) {
        EXPECT_EQ(b.row(y), std::string(32, ' ')) << y;
    }
    EXPECT_EQ(b.row(2), "  ..                       ..   ");
    EXPECT_EQ(b.row(10), "         .X. .XXX. .X.          ");
    EXPECT_EQ(b.row(15), "         .X.       .X.          ");
}

} // namespace
