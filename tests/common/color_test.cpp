/*
 * Checks Color: its components clamped to [0, 1] on construction and after arithmetic, its packing
 * into 32-, 16- and 15-bit integers, and the search for the nearest entry of a 256-colour palette.
 * Most tests walk a table of cases, each named with SCOPED_TRACE so a failure shows which case
 * broke. Palette builds the array of row pointers that the palette search takes.
 */
#include "common/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Rgba {
    float r, g, b, a;
};

// EXPECT_FLOAT_EQ allows a few units in the last place, so sums such as 0.8f + 0.1f compare equal
// to 0.9f.
void expect_color(const Color& c, Rgba want) {
    EXPECT_FLOAT_EQ(c.r, want.r);
    EXPECT_FLOAT_EQ(c.g, want.g);
    EXPECT_FLOAT_EQ(c.b, want.b);
    EXPECT_FLOAT_EQ(c.a, want.a);
}

// 256 entries, all `fill` unless set otherwise.
struct Palette {
    // ptr points into this object's own rgb rows, so later set() calls show through ptr; a copied
    // Palette would still point at the source's rows.
    explicit Palette(unsigned char fill) {
        for (int i = 0; i < 256; i++) {
            rgb[i][0] = rgb[i][1] = rgb[i][2] = fill;
        }
        for (int i = 0; i < 256; i++) {
            ptr[i] = rgb[i];
        }
    }
    void set(int i, unsigned char r, unsigned char g, unsigned char b) {
        rgb[i][0] = r;
        rgb[i][1] = g;
        rgb[i][2] = b;
    }
    unsigned char rgb[256][3];
    const unsigned char* ptr[256];
};

} // namespace

TEST(Color, ConstructionAndArithmeticClamp) {
    struct Case {
        const char* name;
        Color c;
        Rgba want;
    };
    const Color grey(0.5f, 0.5f, 0.5f, 0.5f);
    // Sum trace: 0.8 + 0.5 = 1.3 clamps to 1, 0.8 + 0.1 = 0.9, and alpha 0.8 + 0.5 clamps to 1.
    // Scaling by 4 turns 0.5 into 2, clamped to 1, while alpha stays 0.5.
    const Case cases[] = {
        {"default", Color(), {0, 0, 0, 1}},
        {"grey above 1", Color(2.0f), {1, 1, 1, 1}},
        {"grey below 0", Color(-3.0f), {0, 0, 0, 1}},
        {"four components", Color(-0.5f, 0.5f, 1.5f, 0.3f), {0, 0.5f, 1, 0.3f}},
        {"alpha defaults to opaque", Color(0.25f, 0.5f, 0.75f), {0.25f, 0.5f, 0.75f, 1}},
        {"alpha clamped", Color(0, 0, 0, 7), {0, 0, 0, 1}},
        {"sum adds and clamps alpha",
         Color(0.8f, 0.8f, 0.8f, 0.8f) + Color(0.5f, 0.1f, 0.0f, 0.5f),
         {1, 0.9f, 0.8f, 1}},
        {"difference",
         Color(0.2f, 0.5f, 1, 1) - Color(0.5f, 0.25f, 0, 0.75f),
         {0, 0.25f, 1, 0.25f}},
        {"product", Color(0.5f, 1, 0.2f, 0.5f) * Color(0.5f, 0, 1, 0.5f), {0.25f, 0, 0.2f, 0.25f}},
        {"scale keeps alpha", grey * 4.0f, {1, 1, 1, 0.5f}},
        {"negative scale", grey * -1.0f, {0, 0, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_color(c.c, c.want);
    }
}

TEST(Color, CompoundOperatorsStoreBack) {
    Color c(0.5f, 0.5f, 0.5f, 0.5f);
    // The first step clamps 0.5 + 0.75 = 1.25 to 1; later steps build on the stored, already
    // clamped values.
    c += Color(0.75f, 0.25f, 0, 0.25f);
    expect_color(c, {1, 0.75f, 0.5f, 0.75f});
    c -= Color(0.25f, 1, 0, 0);
    expect_color(c, {0.75f, 0, 0.5f, 0.75f});
    c *= Color(0.5f, 1, 0.5f, 0.5f);
    expect_color(c, {0.375f, 0, 0.25f, 0.375f});
    // 0.375 × 4 = 1.5 and 0.25 × 4 = 1 both end at 1, while alpha stays 0.375 because scaling
    // leaves it alone.
    c *= 4.0f;
    expect_color(c, {1, 0, 1, 0.375f});
}

TEST(Color, ClampLetsNaNThrough) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Every comparison with NaN is false, so neither bound catches it and it comes out unchanged.
    EXPECT_TRUE(std::isnan(clamp(nan, 0.0f, 1.0f)));
    Color c(nan, 0.5f, 1, 1);
    EXPECT_TRUE(std::isnan(c.r));
    // Packing stays defined: the NaN channel packs as 0.
    EXPECT_EQ(c.get_packed32(), 0xFF007FFFu);
}

TEST(Color, Packing) {
    struct Case {
        const char* name;
        Color c;
        std::uint32_t p32;
        std::uint16_t p16, p15;
    };
    const Case cases[] = {
        {"white", Color(1, 1, 1, 1), 0xFFFFFFFFu, 0xFFFF, 0x7FFF},
        {"transparent black", Color(0, 0, 0, 0), 0x00000000u, 0x0000, 0x0000},
        {"red", Color(1, 0, 0, 1), 0xFFFF0000u, 0xF800, 0x7C00},
        {"green", Color(0, 1, 0, 0), 0x0000FF00u, 0x07E0, 0x03E0},
        {"blue", Color(0, 0, 1, 0), 0x000000FFu, 0x001F, 0x001F},
        {"half truncates", Color(1, 0.5f, 0, 1), 0xFFFF7F00u, 0xFBE0, 0x7DE0},
        {"just below a step", Color(0.999f, 0.999f, 0.999f, 0.999f), 0xFEFEFEFEu,
         30 << 11 | 62 << 5 | 30, 30 << 10 | 30 << 5 | 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.c.get_packed32(), c.p32);
        EXPECT_EQ(c.c.get_packed16(), c.p16);
        EXPECT_EQ(c.c.get_packed15(), c.p15);
    }
}

TEST(Color, NearestPaletteEntry) {
    {
        SCOPED_TRACE("identical entries: the lowest index");
        Palette p(77);
        EXPECT_EQ(match_nearest8(Color(1, 0, 0, 1), p.ptr), 0);
    }
    {
        SCOPED_TRACE("one exact match");
        Palette p(128);
        p.set(200, 255, 0, 51);
        // 255, 0 and 51 are exactly 1, 0 and 0.2 on the 0–255 scale; alpha 0.3 plays no part in
        // the match.
        EXPECT_EQ(Color(1, 0, 0.2f, 0.3f).get_nearest8(p.ptr), 200);
    }
    {
        SCOPED_TRACE("ties go to the first of the equal entries");
        Palette p(0);
        p.set(10, 255, 255, 255);
        p.set(20, 255, 255, 255);
        EXPECT_EQ(Color(1.0f).get_nearest8(p.ptr), 10);
    }
    {
        SCOPED_TRACE("nearest, not exact");
        Palette p(0);
        for (int i = 0; i < 256; i++) {
            p.set(i, static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i), 0);
        }
        // (0.6, 0.4, 0) lies between entries 153 (0.6, 0.4) and 154.
        EXPECT_EQ(Color(0.6f, 0.4f, 0).get_nearest8(p.ptr), 153);
        // No entry has any blue, so (0, 1, 1) is nearest to entry 0, which is (0, 255, 0).
        EXPECT_EQ(Color(0.0f, 1.0f, 1.0f).get_nearest8(p.ptr), 0);
    }
}
