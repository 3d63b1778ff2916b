#include "korvite/render_target.h"

#include "korvite/render_state.h"
#include "korvite/texture.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"
#include "support/gl_state.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

// Render targets in the 256x256 test window: pictures are put into the frame
// buffer with scissored clears of the current viewport, so that what a
// texture receives shows both the copy and the viewport it was drawn in.

namespace {

using Viewport = std::array<GLint, 4>;

Viewport viewport() {
    Viewport v{};
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

const Viewport window_viewport{0, 0, 256, 256};

// Clears the current viewport to an opaque colour.
void fill_viewport(std::uint32_t colour) {
    Viewport v = viewport();
    glEnable(GL_SCISSOR_TEST);
    glScissor(v[0], v[1], v[2], v[3]);
    glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                 (colour & 0xFF) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

testing::AssertionResult all_of(const std::vector<std::uint32_t>& words, std::uint32_t colour) {
    for (std::size_t i = 0; i < words.size(); i++) {
        if (words[i] != colour) {
            return testing::AssertionFailure() << "word " << i << " is " << pixel_str(words[i])
                                               << ", expected " << pixel_str(colour);
        }
    }
    if (words.empty()) {
        return testing::AssertionFailure() << "no pixels";
    }
    return testing::AssertionSuccess();
}

GLint bound_2d_on_unit0() {
    select_texture_unit(0);
    return get_int(GL_TEXTURE_BINDING_2D);
}

using RenderTargetTest = GLTest;

TEST_F(RenderTargetTest, NestedTargetsAreSavedWhenLeftAndViewportFollowsTheStack) {
    Texture a(64, 32, TEX_2D), b(32, 16, TEX_2D);

    set_render_target(&a, CUBE_POSITIVE_X);
    EXPECT_EQ(viewport(), (Viewport{0, 0, 64, 32}));
    fill_viewport(red);

    set_render_target(&b, CUBE_POSITIVE_X);
    EXPECT_TRUE(all_of(locked(a), red)) << "A is saved when B takes over";
    EXPECT_EQ(viewport(), (Viewport{0, 0, 32, 16}));
    fill_viewport(green);

    set_render_target(nullptr, CUBE_POSITIVE_X);
    EXPECT_TRUE(all_of(locked(b), green));
    EXPECT_EQ(viewport(), (Viewport{0, 0, 64, 32})) << "back to A";

    // A is saved again from what the frame buffer holds now: its red with
    // B's green in the lower left corner, which lock lists in the bottom rows.
    set_render_target(nullptr, CUBE_POSITIVE_X);
    EXPECT_EQ(viewport(), window_viewport);
    std::vector<std::uint32_t> words = locked(a);
    ASSERT_EQ(words.size(), 64u * 32u);
    int wrong = 0;
    for (int row = 0; row < 32; row++) {
        for (int col = 0; col < 64; col++) {
            std::uint32_t expected = row >= 16 && col < 32 ? green : red;
            wrong += words[row * 64 + col] != expected;
        }
    }
    EXPECT_EQ(wrong, 0) << "top left " << pixel_str(words[0]) << ", bottom left "
                        << pixel_str(words[31 * 64]);
}

TEST_F(RenderTargetTest, SettingTheCurrentTargetAgainChangesNothing) {
    Texture a(64, 64, TEX_2D);
    set_render_target(&a, CUBE_POSITIVE_X);
    fill_viewport(green);
    set_render_target(&a, CUBE_POSITIVE_X);
    EXPECT_FALSE(all_of(locked(a), green)) << "no copy on the second set";
    EXPECT_EQ(viewport(), (Viewport{0, 0, 64, 64}));

    // One end returns to the window: the second set pushed nothing.
    set_render_target(nullptr, CUBE_POSITIVE_X);
    EXPECT_TRUE(all_of(locked(a), green));
    EXPECT_EQ(viewport(), window_viewport);
}

TEST_F(RenderTargetTest, EndingWithNoTargetChangesNothing) {
    Texture other(16, 16, TEX_2D);
    set_texture(0, &other);
    set_viewport(3, 5, 7, 11);
    set_render_target(nullptr, CUBE_POSITIVE_X);
    EXPECT_EQ(viewport(), (Viewport{3, 5, 7, 11}));
    EXPECT_EQ(bound_2d_on_unit0(), GLint(other.tex_id)) << "nothing was bound for a copy";
}

TEST_F(RenderTargetTest, CubeMapTargetFillsTheGivenFace) {
    Texture cube(32, TEX_CUBE_MAP);
    set_render_target(&cube, CUBE_NEGATIVE_Y);
    EXPECT_EQ(viewport(), (Viewport{0, 0, 32, 32}));
    fill_viewport(blue);
    set_render_target(nullptr, CUBE_POSITIVE_X);

    EXPECT_TRUE(all_of(locked(cube, CUBE_NEGATIVE_Y), blue));
    for (CubeMapFace face :
         {CUBE_POSITIVE_X, CUBE_NEGATIVE_X, CUBE_POSITIVE_Y, CUBE_POSITIVE_Z, CUBE_NEGATIVE_Z}) {
        std::vector<std::uint32_t> words = locked(cube, face);
        ASSERT_FALSE(words.empty());
        EXPECT_NE(words[0], blue) << "face 0x" << std::hex << face;
    }
    EXPECT_EQ(viewport(), window_viewport);
}

// A cube map below a 2D target (a part's target interrupted by a reflection
// face, and the other way round) gets its own face back when it is saved.
TEST_F(RenderTargetTest, CubeAndTwoDimensionalTargetsNest) {
    Texture cube(32, TEX_CUBE_MAP), flat(16, 16, TEX_2D);
    set_render_target(&cube, CUBE_POSITIVE_Z);
    fill_viewport(red);
    set_render_target(&flat, CUBE_POSITIVE_X);
    fill_viewport(green);
    set_render_target(nullptr, CUBE_POSITIVE_X);
    fill_viewport(blue);
    set_render_target(nullptr, CUBE_POSITIVE_X);

    EXPECT_TRUE(all_of(locked(flat), green));
    EXPECT_TRUE(all_of(locked(cube, CUBE_POSITIVE_Z), blue));
    EXPECT_FALSE(all_of(locked(cube, CUBE_POSITIVE_X), red)) << "nothing went to the first face";
}

// Saving binds the target on unit 0 and records its type there, but enables
// nothing: a unit that was off stays off for every target.
TEST_F(RenderTargetTest, SavingLeavesUnitZeroBoundAndSwitchedOff) {
    Texture cube(16, TEX_CUBE_MAP);
    disable_texture_unit(0);
    set_render_target(&cube, CUBE_POSITIVE_X);
    set_render_target(nullptr, CUBE_POSITIVE_X);

    GLint active = 0, cube_bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &cube_bound);
    EXPECT_EQ(cube_bound, GLint(cube.tex_id));
    EXPECT_EQ(get_texture_target(0), TEX_CUBE_MAP);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

} // namespace
