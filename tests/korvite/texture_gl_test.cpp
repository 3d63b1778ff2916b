/*
 * Tests Texture on a live context. A texture keeps one GL object per frame in frame_tex_id, and
 * tex_id names the object in use. A sized texture starts with a striped placeholder shared through
 * undef_pbuf. set_pixel_data uploads a caller's buffer, storing 2D pictures bottom row first but
 * cube faces unflipped. lock reads a frame back into buf top row first, and unlock writes any
 * changes back. gl_image reads level 0 straight from GL so the tests can see the stored row order.
 */
#include "korvite/texture.h"

#include "support/gl_fixture.h"
#include "support/gl_pixels.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// The colour of the odd-numbered placeholder bands; the even-numbered bands are 0.
constexpr std::uint32_t stripe_red = 0x00FF0000;

struct Pixels {
    Buffer<std::uint32_t> b;
    // Copies the words into a new buffer; the caller supplies w * h words.
    Pixels(int w, int h, std::vector<std::uint32_t> words) {
        b.x = w;
        b.y = h;
        b.buf = new std::uint32_t[words.size()];
        std::copy(words.begin(), words.end(), b.buf);
    }
};

// A 4x2 picture: an opaque red top row over an opaque blue bottom row, with
// one odd pixel per row so that a column swap shows too.
Pixels red_over_blue() {
    // The odd pixel is in column 3 of the top row but in column 2 of the bottom row, so a flip or
    // a column swap is easy to tell apart.
    return Pixels(4, 2, {red, red, red, 0x80102030, blue, blue, 0x40405060, blue});
}

// Level 0 as OpenGL holds it, rows in OpenGL's order.
std::vector<std::uint32_t> gl_image(const Texture& t, GLenum target, int w, int h) {
    std::vector<std::uint32_t> words(std::size_t(w) * h);
    // The Texture's type is used directly as the GL bind target.
    glBindTexture(t.type, t.tex_id);
    glGetTexImage(target, 0, GL_BGRA, GL_UNSIGNED_BYTE, words.data());
    return words;
}

using TextureTest = GLTest;

TEST_F(TextureTest, SizelessTextureGetsItsFrameFromTheFirstUpload) {
    Texture t(-1, -1, TEX_2D);
    EXPECT_TRUE(t.frame_tex_id.empty());
    EXPECT_EQ(t.tex_id, 0u);
    // With no frame there is nothing to lock, and unlocking afterwards must still be allowed.
    EXPECT_EQ(t.lock(CUBE_POSITIVE_X), nullptr);
    t.unlock(CUBE_POSITIVE_X);

    Pixels p = red_over_blue();
    t.set_pixel_data(p.b, CUBE_POSITIVE_X);
    ASSERT_EQ(t.frame_tex_id.size(), 1u);
    EXPECT_EQ(t.tex_id, t.frame_tex_id[0]);
    EXPECT_TRUE(glIsTexture(t.tex_id));
    EXPECT_EQ(t.x, 4);
    EXPECT_EQ(t.y, 2);
    // The upload leaves no locked copy behind.
    EXPECT_EQ(t.buf, nullptr);
}

TEST_F(TextureTest, TwoDimensionalPictureIsStoredBottomUpAndLocksTopFirst) {
    Texture t(-1, -1, TEX_2D);
    Pixels p = red_over_blue();
    const std::vector<std::uint32_t> given(p.b.buf, p.b.buf + 8);
    t.set_pixel_data(p.b, CUBE_POSITIVE_X);
    // The texture flips its own copy, never the caller's buffer.
    EXPECT_EQ(std::vector<std::uint32_t>(p.b.buf, p.b.buf + 8), given) << "caller's pixels changed";

    std::vector<std::uint32_t> stored = gl_image(t, GL_TEXTURE_2D, 4, 2);
    // GL holds the bottom row first.
    EXPECT_EQ(stored, (std::vector<std::uint32_t>{blue, blue, 0x40405060, blue, red, red, red,
                                                  0x80102030}));
    EXPECT_EQ(locked(t), given);
    // unlocking without changes leaves the texture as it was
    EXPECT_EQ(gl_image(t, GL_TEXTURE_2D, 4, 2), stored);
}

// Texture coordinate t = 1 at the top of the window shows the picture's top.
TEST_F(TextureTest, PictureDrawsUpright) {
    // Eight red rows over eight blue ones; linear filtering with repeat blends
    // near the edges and the middle, so only the bands between are checked.
    Texture t(-1, -1, TEX_2D);
    std::vector<std::uint32_t> words(2 * 16, blue);
    // The first 16 words are the top eight rows of the 2-wide picture, and they are red.
    std::fill_n(words.begin(), 16, red);
    Pixels p(2, 16, words);
    t.set_pixel_data(p.b, CUBE_POSITIVE_X);

    view_unit_square();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, t.tex_id);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(0, 1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(1, 0);
    glVertex2f(1, 0);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glEnd();
    glDisable(GL_TEXTURE_2D);

    EXPECT_TRUE(region_is(0, 16, 256, 96, red));
    EXPECT_TRUE(region_is(0, 144, 256, 96, blue));
}

TEST_F(TextureTest, CubeFaceIsStoredTopFirst) {
    // Each face of a new cube texture starts as the placeholder.
    Texture cube(4, 4, TEX_CUBE_MAP);
    Pixels p(4, 4, std::vector<std::uint32_t>(16, 0xFF00FF00));
    std::copy_n(red_over_blue().b.buf, 8, p.b.buf);
    const std::vector<std::uint32_t> given(p.b.buf, p.b.buf + 16);
    cube.set_pixel_data(p.b, CUBE_NEGATIVE_Y);

    // Unlike a 2D picture, a cube face is stored in the same row order as it was given.
    EXPECT_EQ(gl_image(cube, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 4, 4), given);
    EXPECT_EQ(locked(cube, CUBE_NEGATIVE_Y), given);
    // the other faces keep the placeholder
    EXPECT_EQ(locked(cube, CUBE_POSITIVE_X)[4], stripe_red);
}

TEST_F(TextureTest, OneDimensionalTextureHasOneRow) {
    // A 1D texture ignores the height it is given and has one row.
    Texture t(256, 7, TEX_1D);
    EXPECT_EQ(t.x, 256);
    EXPECT_EQ(t.y, 1);
    GLint h = 0;
    glBindTexture(GL_TEXTURE_1D, t.tex_id);
    glGetTexLevelParameteriv(GL_TEXTURE_1D, 0, GL_TEXTURE_WIDTH, &h);
    EXPECT_EQ(h, 256);

    // Only the first row of a 3x2 picture is kept, and the width becomes 3.
    Pixels p(3, 2, {red, blue, 0x11223344, 0, 0, 0});
    t.set_pixel_data(p.b, CUBE_POSITIVE_X);
    EXPECT_EQ(t.y, 1);
    EXPECT_EQ(locked(t), (std::vector<std::uint32_t>{red, blue, 0x11223344}));
}

TEST_F(TextureTest, PlaceholderShowsStripes) {
    struct Case {
        const char* name;
        int w, h;
        TextureDim type;
        int band_rows;
    };
    // band_rows follows h / 8 with a minimum of 1: 64 gives 8, 4 gives 1, 20 gives 2 (ten bands),
    // and 8 gives 1.
    const Case cases[] = {
        {"64x64: eight bands of 8", 64, 64, TEX_2D, 8},
        {"16x4: one-row bands", 16, 4, TEX_2D, 1},
        {"3x20: bands of 2, the remainder continuing", 3, 20, TEX_2D, 2},
        {"cube face 8x8", 8, 8, TEX_CUBE_MAP, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture t(c.w, c.h, c.type);
        ASSERT_EQ(t.frame_tex_id.size(), 1u);
        // The -Z face is read in every case; the 2D cases still return their single picture.
        std::vector<std::uint32_t> words = locked(t, CUBE_NEGATIVE_Z);
        ASSERT_EQ(words.size(), std::size_t(c.w) * c.h);
        for (int i = 0; i < c.h; i++) {
            // Even-numbered bands are 0 and odd-numbered bands are stripe_red.
            std::uint32_t expected = (i / c.band_rows) % 2 ? stripe_red : 0;
            for (int j = 0; j < c.w; j++) {
                ASSERT_EQ(words[i * c.w + j], expected) << "row " << i << " column " << j;
            }
        }
    }
}

TEST_F(TextureTest, PlaceholderIsMadeOncePerSize) {
    Texture a(32, 16, TEX_2D);
    // A second texture of the same size reuses the placeholder block, and a new size rebuilds it.
    const std::uint32_t* block = undef_pbuf.buf;
    Texture b(32, 16, TEX_2D);
    EXPECT_EQ(undef_pbuf.buf, block);
    Texture c(8, 8, TEX_2D);
    EXPECT_EQ(undef_pbuf.x, 8);
    EXPECT_EQ(undef_pbuf.y, 8);
    // A pitch of 32 is 8 words of 4 bytes each.
    EXPECT_EQ(undef_pbuf.pitch, 32);
}

TEST_F(TextureTest, FramesSwitchTheObjectInUse) {
    Texture t(4, 2, TEX_2D);
    const unsigned int first = t.tex_id;
    // add_frame makes a new GL object and tex_id points at it, but the active frame index stays 0.
    t.add_frame();
    EXPECT_NE(t.tex_id, first);
    EXPECT_EQ(t.get_active_frame(), 0u); // add_frame does not move it
    ASSERT_EQ(t.frame_tex_id.size(), 2u);
    EXPECT_EQ(t.tex_id, t.frame_tex_id[1]);

    Pixels p = red_over_blue();
    t.add_frame(p.b);
    EXPECT_EQ(t.frame_tex_id.size(), 3u);
    // Frame 2 holds red_over_blue, so its first word is red.
    t.set_active_frame(2);
    EXPECT_EQ(locked(t)[0], red);
    t.set_active_frame(0);
    EXPECT_EQ(t.tex_id, first);
    EXPECT_EQ(locked(t)[4], stripe_red);
}

// Locking a frame of another size than the newest gives that frame's own
// pixels and size.
TEST_F(TextureTest, LockingAnOlderFrameOfAnotherSize) {
    Texture t(64, 64, TEX_2D);
    Pixels small = red_over_blue();
    t.add_frame(small.b);
    EXPECT_EQ(t.x, 4);
    t.set_active_frame(0);
    std::vector<std::uint32_t> words = locked(t);
    EXPECT_EQ(t.x, 64);
    EXPECT_EQ(t.y, 64);
    ASSERT_EQ(words.size(), 64u * 64u);
    // Word 64 * 63 is the first texel of row 63, which is in band 63 / 8 = 7, an odd band.
    EXPECT_EQ(words[64 * 63], stripe_red);
}

TEST_F(TextureTest, LockedPixelsAreWrittenBackOnUnlock) {
    Texture t(-1, -1, TEX_2D);
    Pixels p = red_over_blue();
    t.set_pixel_data(p.b, CUBE_POSITIVE_X);
    std::uint32_t* words = t.lock(CUBE_POSITIVE_X);
    ASSERT_NE(words, nullptr);
    // The changed words must survive unlock, and an unchanged word must keep its value.
    words[0] = 0xFF123456;
    words[7] = 0x7F654321;
    t.unlock(CUBE_POSITIVE_X);
    EXPECT_EQ(t.buf, nullptr);
    std::vector<std::uint32_t> again = locked(t);
    EXPECT_EQ(again[0], 0xFF123456u);
    EXPECT_EQ(again[7], 0x7F654321u);
    EXPECT_EQ(again[1], red);
}

TEST_F(TextureTest, InvalidSizesMakeNoFrame) {
    struct Case {
        const char* name;
        int w, h;
    };
    // Zero or negative sizes other than the sizeless -1, -1 are reported and create no frame.
    const Case cases[] = {{"0x0", 0, 0}, {"-1x5", -1, 5}, {"-2x-2", -2, -2}, {"7x0", 7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        Texture t(c.w, c.h, TEX_2D);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("invalid size"), std::string::npos);
        EXPECT_TRUE(t.frame_tex_id.empty());
        EXPECT_EQ(t.lock(CUBE_POSITIVE_X), nullptr);
    }
    testing::internal::CaptureStderr();
    // The one-size constructor rejects -1 as well.
    Texture square(-1, TEX_2D);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("invalid size"), std::string::npos);
    EXPECT_TRUE(square.frame_tex_id.empty());
}

TEST_F(TextureTest, EmptyPictureIsNotUploaded) {
    Texture t(-1, -1, TEX_2D);
    // A default Buffer holds no picture, so nothing is uploaded and the texture stays without a
    // frame.
    Buffer<std::uint32_t> none;
    testing::internal::CaptureStderr();
    t.set_pixel_data(none, CUBE_POSITIVE_X);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no picture"), std::string::npos);
    EXPECT_TRUE(t.frame_tex_id.empty());
}

TEST_F(TextureTest, FrameOutOfRangeStopsTheProgram) {
    // The threadsafe style runs the death statement in a re-executed child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            // abort skips the fixture's clean-up
            std::filesystem::remove_all(dir.path());
            Texture t(4, 4, TEX_2D);
            t.set_active_frame(1);
        },
        "frame < frame_tex_id.size\\(\\)");
}

TEST(InvertImage, SwapsRowsAroundTheMiddle) {
    struct Case {
        const char* name;
        int w, h;
        std::vector<std::uint32_t> before, after;
    };
    // Rows i and h - 1 - i are swapped, and the middle row of an odd height stays where it is.
    const Case cases[] = {
        {"three rows", 2, 3, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4, 1, 2}},
        {"two rows", 3, 2, {1, 2, 3, 4, 5, 6}, {4, 5, 6, 1, 2, 3}},
        {"one row", 3, 1, {1, 2, 3}, {1, 2, 3}},
        {"four rows", 1, 4, {1, 2, 3, 4}, {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> p = c.before;
        invert_image(p.data(), c.w, c.h);
        EXPECT_EQ(p, c.after);
    }
}

} // namespace
