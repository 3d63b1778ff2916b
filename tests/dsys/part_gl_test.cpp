/*
 * Checks dsys parts inside the demo fixture's GL context. Each test registers TestPart instances
 * with add, gives them on_draw callbacks, loads a script and drives single frames with frame_at.
 * The part named ~probe is drawn after the others, so it reads back what they left in the frame
 * buffer. The tests cover the local time a part is given, the lighting state left after a draw,
 * render targets copied into textures, and clearing.
 */
#include "dsys/part.h"

#include "demo_gl_fixture.h"
#include "korvite/texture.h"
#include "support/gl_pixels.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

using PartTest = DemoGLTest;

// Part a is started at 3000 and started again at 5000. No draw happens at 2999, and each draw
// records the demo time minus the latest start. So 4999 gives 1999, and 5250 gives 250 rather than
// 2250.
TEST_F(PartTest, LocalTimeCountsFromTheLastStart) {
    add("a");
    script("3000 START_PART a\n5000 START_PART a\n9000 END\n");
    ASSERT_TRUE(dsys::start_demo());
    CaptureStdout();
    for (std::uint32_t t : {2999u, 3000u, 3500u, 4999u, 5000u, 5250u}) {
        EXPECT_EQ(frame_at(t), 0);
    }
    GetCapturedStdout();
    EXPECT_EQ(draws, (std::vector<std::string>{"a@0", "a@500", "a@1999", "a@0", "a@250"}));
}

TEST_F(PartTest, DrawingLeavesTheLightsOffAndTheAmbientBlack) {
    TestPart* a = add("a");
    bool lit = false;
    // The callback turns on all eight fixed-function lights and sets a grey ambient. lit proves
    // GL_LIGHT7 really was on during the draw, so the checks below show that update_graphics
    // switches the lights off and resets the ambient to opaque black afterwards.
    a->on_draw = [&](TestPart&) {
        for (int i = 0; i < 8; i++) {
            glEnable(GL_LIGHT0 + i);
        }
        const float grey[] = {0.5f, 0.25f, 0.75f, 0.5f};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, grey);
        lit = glIsEnabled(GL_LIGHT7);
    };
    dsys::start_part(a);
    a->update_graphics();
    EXPECT_TRUE(lit);
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i));
    }
    std::array<float, 4> ambient{};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient.data());
    EXPECT_EQ(ambient, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(PartTest, TargetTextureReceivesWhatThePartDrew) {
    // a draws a red square into t2, b a green one into the frame buffer, and
    // the probe, drawn last, reads the frame buffer.
    TestPart* a = add("a");
    std::array<GLint, 4> target_viewport{};
    a->on_draw = [&](TestPart&) {
        glGetIntegerv(GL_VIEWPORT, target_viewport.data());
        fill_rect(0, 0, 32, 32, 1.0f, 0.0f, 0.0f);
    };
    TestPart* b = add("b");
    std::array<GLint, 4> fb_viewport{};
    b->on_draw = [&](TestPart&) {
        glGetIntegerv(GL_VIEWPORT, fb_viewport.data());
        fill_rect(200, 150, 40, 40, 0.0f, 1.0f, 0.0f);
    };
    TestPart* probe = add("~probe");
    std::vector<std::uint32_t> window;
    probe->on_draw = [&](TestPart&) { window = read_pixels(0, 0, 320, 240); };

    script("0 SET_RTARGET a t2\n0 START_PART a\n0 START_PART b\n0 START_PART ~probe\n1000 END\n");
    ASSERT_TRUE(dsys::start_demo());
    CaptureStdout();
    EXPECT_EQ(frame_at(0), 0);
    GetCapturedStdout();
    // Part a, which draws into t2, sees the target's 256 x 128 viewport. Part b sees the window's
    // full 320 x 240.
    EXPECT_EQ(target_viewport, (std::array<GLint, 4>{0, 0, 256, 128}));
    EXPECT_EQ(fb_viewport, (std::array<GLint, 4>{0, 0, 320, 240}));

    // The picture stays in the frame buffer under the parts drawn after it.
    ASSERT_EQ(window.size(), 320u * 240u);
    auto at = [&](int x, int y) { return window[static_cast<std::size_t>(y) * 320 + x]; };
    // Red covers columns 0 to 31 and rows 208 to 239 of the read-back window. These are the same
    // 32 rows as texture rows 96 to 127 in the check below, and column 32 is already black.
    EXPECT_TRUE(pixel_near(at(0, 239), red));
    EXPECT_TRUE(pixel_near(at(31, 208), red));
    EXPECT_TRUE(pixel_near(at(32, 208), black));
    EXPECT_TRUE(pixel_near(at(220, 70), green));
    EXPECT_TRUE(pixel_near(at(160, 10), black));

    // The frame's black and the square, not the texture's placeholder stripes.
    Texture* t = dsys::tex[2];
    const std::uint32_t* px = t->lock(CUBE_POSITIVE_X);
    ASSERT_NE(px, nullptr);
    int mismatches = 0;
    for (int y = 0; y < 128; y++) {
        for (int x = 0; x < 256; x++) {
            std::uint32_t expected = (x < 32 && y >= 96) ? red : black;
            if (!pixel_near(px[y * 256 + x], expected)) {
                // Only the first wrong texel is reported, so a broken target gives one message
                // plus the count.
                if (mismatches++ == 0) {
                    ADD_FAILURE() << "texel (" << x << ", " << y << ") is "
                                  << pixel_str(px[y * 256 + x]);
                }
            }
        }
    }
    t->unlock(CUBE_POSITIVE_X);
    EXPECT_EQ(mismatches, 0);
    // The other targets were not drawn into.
    const std::uint32_t* other = dsys::tex[0]->lock(CUBE_POSITIVE_X);
    ASSERT_NE(other, nullptr);
    // Masking drops the alpha byte. Row 16 of t0 still holds its placeholder stripe value, which
    // shows that only t2 was written.
    EXPECT_EQ(other[16 * 256] & 0x00FFFFFF, 0x00FF0000u);
    dsys::tex[0]->unlock(CUBE_POSITIVE_X);
}

TEST_F(PartTest, ClearWipesTheWholeFrameBuffer) {
    struct Case {
        const char* target;
        bool clear;
        std::uint32_t inside, outside;
    };
    // Part b draws nothing itself, so its clear is seen through a's white fill. Without the clear
    // the white stays. With it the window goes black both inside and beyond the 256 x 128 corner,
    // even when b renders into t0.
    const Case cases[] = {
        {"fb", false, white, white},
        {"fb", true, black, black},
        {"t0", true, black, black},
    };
    TestPart* a = add("a");
    a->on_draw = [](TestPart&) { fill_rect(0, 0, 320, 240, 1.0f, 1.0f, 1.0f); };
    add("b");
    TestPart* probe = add("~probe");
    std::uint32_t inside = 0, outside = 0;
    probe->on_draw = [&](TestPart&) {
        inside = read_pixel(10, 230);  // within a 256 x 128 target
        outside = read_pixel(300, 10); // beyond it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + (c.clear ? " clear" : ""));
        script(std::string("0 SET_RTARGET b ") + c.target + "\n0 SET_CLEAR b " +
               (c.clear ? "true" : "false") + "\n0 START_PART a\n0 START_PART b\n" +
               "0 START_PART ~probe\n1000 END\n");
        ASSERT_TRUE(dsys::start_demo());
        CaptureStdout();
        EXPECT_EQ(frame_at(0), 0);
        GetCapturedStdout();
        EXPECT_TRUE(pixel_near(inside, c.inside));
        EXPECT_TRUE(pixel_near(outside, c.outside));
    }
}

} // namespace
