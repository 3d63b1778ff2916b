/*
 * Tests the screen-space image operations (overlay, negative, flash, radial and directional blur)
 * against a live GL context in the 256x256 test window. Each case clears the frame to black,
 * draws, reads pixels back and compares them with colours worked out from the inputs, mostly with
 * a tolerance of zero to three levels. Textures are built from a per-pixel function, with nearest
 * filtering where edges must land on known pixels. Several tests also check the GL state an
 * operation leaves behind (enabled caps, texture units, combiners, matrix stacks, current colour,
 * bound program), because drawing that follows relies on it. Cases run in loops under SCOPED_TRACE
 * so that a failure names its case.
 */
#include "korvite/image_ops.h"

#include "korvite/gfx_prog.h"
#include "korvite/render_state.h"
#include "korvite/render_target.h"
#include "korvite/sdrman.h"
#include "korvite/texture.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"
#include "support/gl_state.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The screen-space operations drawn into the 256x256 test window over a black
// frame and read back. Screen coordinates u map to pixel u * 256, counted
// from the top left.

namespace {

// The pixel holding screen coordinate u.
int px(float u) {
    // Truncates rather than rounds: 0.25 gives 64, 0.72 gives 184 (184.32) and 0.005 gives 1.
    return static_cast<int>(u * 256);
}

// Packs v into red, green and blue with full alpha, in the same 0xAARRGGBB layout as the other
// colour words; grey(128) is 0xFF808080. v is meant to be 0..255, since a larger value would spill
// into the neighbouring byte.
std::uint32_t grey(int v) {
    return 0xFF000000u | std::uint32_t(v) << 16 | std::uint32_t(v) << 8 | std::uint32_t(v);
}

// Every case starts from black, so a blended result is the source's share alone and can be worked
// out by hand.
void clear_black() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

// A w x h texture of the picture f(x, y) (y counted from the top); nearest
// filtering when sharp, so that edges stay on exact pixels when stretched.
std::unique_ptr<Texture> make_texture(int w, int h, const std::function<std::uint32_t(int, int)>& f,
                                      bool sharp = false) {
    // Row-major with row y at index y * w; row 0 is pushed first and is the top of the picture.
    std::vector<std::uint32_t> words;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            words.push_back(f(x, y));
        }
    }
    auto t = std::make_unique<Texture>(-1, -1, TEX_2D);
    t->set_pixel_data(words.data(), w, h, CUBE_POSITIVE_X);
    if (sharp) {
        // glTexParameteri acts on whatever texture is bound to GL_TEXTURE_2D, so the new texture
        // is bound first; it stays bound on the active unit afterwards.
        glBindTexture(GL_TEXTURE_2D, t->tex_id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    return t;
}

std::unique_ptr<Texture> solid_texture(std::uint32_t colour) {
    // A uniform 4x4 picture samples to the same colour under any filtering, so it needs no sharp
    // edges.
    return make_texture(4, 4, [=](int, int) { return colour; });
}

// Red, green over blue, white, sharp.
std::unique_ptr<Texture> quadrant_texture() {
    // Index y * 2 + x puts red at top left, green at top right, blue at bottom left and white at
    // bottom right; nearest filtering keeps each quadrant a single colour when stretched across
    // 256 pixels.
    const std::uint32_t q[] = {red, green, blue, white};
    return make_texture(
        2, 2, [&](int x, int y) { return q[y * 2 + x]; }, true);
}

// Whether any texture target is switched on for the unit.
bool unit_on(int unit) {
    // Leaves the given unit active, so a caller that queries unit 0 afterwards has to select it
    // again.
    select_texture_unit(unit);
    return glIsEnabled(GL_TEXTURE_1D) || glIsEnabled(GL_TEXTURE_2D) ||
           glIsEnabled(GL_TEXTURE_CUBE_MAP);
}

using ImageOpsTest = GLTest;

TEST_F(ImageOpsTest, OverlayCoversTheRectangleBetweenItsCornersInEitherOrder) {
    // Each pair spans 0.25..0.75 in both axes, which is pixels 64..191. The third pair starts from
    // the top right to show that only the spanned box matters for a plain quad.
    const Vector2 corners[][2] = {{{0.25f, 0.25f}, {0.75f, 0.75f}},
                                  {{0.75f, 0.75f}, {0.25f, 0.25f}},
                                  {{0.75f, 0.25f}, {0.25f, 0.75f}}};
    for (const auto& c : corners) {
        SCOPED_TRACE(testing::Message() << "from (" << c[0].x << ", " << c[0].y << ")");
        clear_black();
        dsys::overlay(nullptr, c[0], c[1], Color(1, 0, 0), nullptr, false);
        // The red square is 128 pixels a side; the four calls after it cover the bands above,
        // below, left and right of it, and together these tile the whole window.
        EXPECT_TRUE(region_is(64, 64, 128, 128, red, 0));
        EXPECT_TRUE(region_is(0, 0, 256, 64, black, 0));
        EXPECT_TRUE(region_is(0, 192, 256, 64, black, 0));
        EXPECT_TRUE(region_is(0, 64, 64, 128, black, 0));
        EXPECT_TRUE(region_is(192, 64, 64, 128, black, 0));
    }
}

TEST_F(ImageOpsTest, TexturedOverlayIsUprightFromTheTopLeftCorner) {
    struct Case {
        const char* name;
        Vector2 a, b;
        std::uint32_t top_left, top_right, bottom_left, bottom_right;
    };
    const Case cases[] = {
        {"full screen", {0, 0}, {1, 1}, red, green, blue, white},
        {"corners swapped: flipped both ways", {1, 1}, {0, 0}, white, blue, green, red},
        {"from the top right: mirrored", {1, 0}, {0, 1}, green, red, white, blue},
        {"middle quarter", {0.25f, 0.25f}, {0.75f, 0.75f}, red, green, blue, white},
        {"middle quarter swapped", {0.75f, 0.75f}, {0.25f, 0.25f}, white, blue, green, red},
    };
    std::unique_ptr<Texture> tex = quadrant_texture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_black();
        // The quad's colour gives way to the texture's.
        dsys::overlay(tex.get(), c.a, c.b, Color(0.2f, 0.3f, 0.4f), nullptr, false);
        // The quarter points sit at the middle of each texture quadrant, whatever way up it is
        // drawn. For the middle quarter, left = 0.25 + 0.5 / 4 = 0.375 (pixel 96) and right =
        // 0.625 (pixel 160).
        const float x0 = std::fmin(c.a.x, c.b.x), x1 = std::fmax(c.a.x, c.b.x);
        const float y0 = std::fmin(c.a.y, c.b.y), y1 = std::fmax(c.a.y, c.b.y);
        const float left = x0 + (x1 - x0) / 4, right = x1 - (x1 - x0) / 4;
        const float top = y0 + (y1 - y0) / 4, bottom = y1 - (y1 - y0) / 4;
        // Swapping the corners maps the texture's top left to the first corner, so the expected
        // colours are mirrored on one or both axes.
        EXPECT_TRUE(pixel_near(read_pixel(px(left), px(top)), c.top_left, 0));
        EXPECT_TRUE(pixel_near(read_pixel(px(right), px(top)), c.top_right, 0));
        EXPECT_TRUE(pixel_near(read_pixel(px(left), px(bottom)), c.bottom_left, 0));
        EXPECT_TRUE(pixel_near(read_pixel(px(right), px(bottom)), c.bottom_right, 0));
    }
}

TEST_F(ImageOpsTest, OverlayDrawsThroughItsProgram) {
    // Samples unit 0, where the overlay binds its texture, and turns red into
    // blue, green into red and blue into green.
    const unsigned int fs = add_shader_string(
        "uniform sampler2D tex;\n"
        "void main() { gl_FragColor = vec4(texture2D(tex, gl_TexCoord[0].st).gbr, 1.0); }\n",
        GL_FRAGMENT_SHADER_ARB);
    ASSERT_NE(fs, 0u);
    GfxProg prog(0, fs);
    std::unique_ptr<Texture> tex = quadrant_texture();
    clear_black();
    dsys::overlay(tex.get(), Vector2(0, 0), Vector2(1, 1), Color(1, 1, 1), &prog, false);
    // The program is expected to be linked by the overlay call itself, since it was only
    // constructed before it.
    EXPECT_TRUE(prog.linked);
    EXPECT_TRUE(pixel_near(read_pixel(64, 64), blue, 0));
    EXPECT_TRUE(pixel_near(read_pixel(192, 64), red, 0));
    EXPECT_TRUE(pixel_near(read_pixel(64, 192), green, 0));
    EXPECT_TRUE(pixel_near(read_pixel(192, 192), white, 0));
    // The overlay is expected to unbind its program afterwards, leaving the fixed pipeline
    // current.
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);

    // A program that cannot link is not bound: the fixed pipeline draws.
    const unsigned int unresolved = add_shader_string(
        "void f(); void main() { f(); gl_FragColor = vec4(1.0); }\n", GL_FRAGMENT_SHADER_ARB);
    GfxProg broken(0, unresolved);
    clear_black();
    // The link log goes to stderr; it is captured and discarded so that it does not clutter the
    // test output.
    testing::internal::CaptureStderr();
    dsys::overlay(tex.get(), Vector2(0, 0), Vector2(1, 1), Color(1, 1, 1), &broken, false);
    testing::internal::GetCapturedStderr();
    // Top left shows the texture's own red, not the swizzled blue, which is the sign that the
    // fixed pipeline drew.
    EXPECT_TRUE(pixel_near(read_pixel(64, 64), red, 0));
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);
}

TEST_F(ImageOpsTest, OverlayAlphaIsTextureAlphaTimesQuadAlpha) {
    std::unique_ptr<Texture> half = solid_texture(0x80FFFFFF);
    std::unique_ptr<Texture> opaque_red = solid_texture(red);
    struct Case {
        const char* name;
        Texture* texture;
        Color color;
        bool blend;
        std::uint32_t expected;
    };
    // Over black with source-alpha blending, alpha 0.5 on white gives 127.5, rounded to 128.
    // Texture alpha 0x80 is 128/255; times 0.5 it is about 0.251, giving 64. Without blending,
    // alpha has no effect and the quad stays white.
    const Case cases[] = {
        {"plain, half alpha, blended", nullptr, Color(1, 1, 1, 0.5f), true, grey(128)},
        {"plain, half alpha, not blended", nullptr, Color(1, 1, 1, 0.5f), false, white},
        {"texture alpha 0x80", half.get(), Color(1, 1, 1, 1), true, grey(128)},
        {"texture alpha 0x80 times quad alpha 0.5", half.get(), Color(1, 1, 1, 0.5f), true,
         grey(64)},
        {"texture alpha, not blended", half.get(), Color(1, 1, 1, 0.5f), false, white},
        {"texture colour replaces the quad's", opaque_red.get(), Color(0, 1, 0, 1), true, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_black();
        dsys::overlay(c.texture, Vector2(0, 0), Vector2(1, 1), c.color, nullptr, c.blend);
        // A tolerance of 1 allows for the 127.5 and 64.0 cases rounding either way.
        EXPECT_TRUE(region_is(0, 0, 256, 256, c.expected, 1));
    }
}

TEST_F(ImageOpsTest, OverlayLeavesTheStateItDocuments) {
    std::unique_ptr<Texture> tex = solid_texture(green);
    std::unique_ptr<Texture> dark = solid_texture(black);
    // A second unit that would darken the quad if it stayed on.
    set_texture(1, dark.get());
    enable_texture_unit(1);
    // These are switched off first so the checks further down show that the overlay turns
    // lighting, depth testing and culling on, rather than keeping the values they had before.
    set_lighting(false);
    set_zbuffering(false);
    set_backface_culling(false);
    // Recorded so that the depth checks further down show every matrix push during the overlay was
    // popped.
    const GLint modelview_depth = get_int(GL_MODELVIEW_STACK_DEPTH);
    const GLint projection_depth = get_int(GL_PROJECTION_STACK_DEPTH);

    clear_black();
    dsys::overlay(tex.get(), Vector2(0, 0), Vector2(1, 1), Color(0.25f, 0.5f, 0.75f, 1), nullptr,
                  true);
    // Green, not the quad's bluish colour: the texture replaces it, and unit 1 takes no part.
    EXPECT_TRUE(region_is(0, 0, 256, 256, green, 0));

    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(unit_on(0));
    EXPECT_FALSE(unit_on(1));
    // unit_on(1) left unit 1 active; the matrix-mode query, the texture-environment queries and
    // the bind below act on the active unit, so unit 0 is selected again.
    select_texture_unit(0);
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(get_int(GL_MODELVIEW_STACK_DEPTH), modelview_depth);
    EXPECT_EQ(get_int(GL_PROJECTION_STACK_DEPTH), projection_depth);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[1], 0.5f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);

    // Unit 0 keeps its combiner; the texture is back to repeating.
    GLint env = 0;
    // RGB is replaced by the texture and alpha is the texture's multiplied by the primary colour,
    // which matches what OverlayAlphaIsTextureAlphaTimesQuadAlpha measures.
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, &env);
    EXPECT_EQ(env, GL_REPLACE);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, &env);
    EXPECT_EQ(env, GL_TEXTURE);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, &env);
    EXPECT_EQ(env, GL_MODULATE);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_ARB, &env);
    EXPECT_EQ(env, GL_PRIMARY_COLOR_ARB);
    // The wrap mode belongs to the texture object, so the overlay's texture is bound before it is
    // queried.
    glBindTexture(GL_TEXTURE_2D, tex->tex_id);
    EXPECT_TRUE(bound_texture_repeats());
}

// Unit 0 last held a cube map (a cube-map target saved into, or a reflection
// drawn with it on): a 2D overlay must sample its own texture and leave no
// cube map switched on for the drawing after it.
TEST_F(ImageOpsTest, TwoDimensionalOverlayAfterACubeMapOnUnitZero) {
    struct Case {
        const char* name;
        std::function<void(Texture*)> leave_cube;
    };
    const Case cases[] = {
        {"saved into as a render target",
         [](Texture* cube) {
             // The cube map is left bound or enabled on unit 0 by a render-target switch, with the
             // default target restored after it.
             set_render_target(cube, CUBE_NEGATIVE_Y);
             set_render_target(nullptr, CUBE_POSITIVE_X);
         }},
        {"bound and enabled",
         [](Texture* cube) {
             set_texture(0, cube);
             enable_texture_unit(0);
         }},
        {"enabled directly in OpenGL",
         [](Texture* cube) {
             set_texture(0, cube);
             glEnable(GL_TEXTURE_CUBE_MAP);
         }},
    };
    // One cube texture serves every case; each case begins with whatever state the previous case's
    // overlays left.
    Texture cube(16, TEX_CUBE_MAP);
    std::unique_ptr<Texture> flat = solid_texture(green);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.leave_cube(&cube);
        clear_black();
        dsys::overlay(flat.get(), Vector2(0, 0), Vector2(1, 1), Color(1, 1, 1), nullptr, false);
        EXPECT_TRUE(region_is(0, 0, 256, 256, green, 0));
        // The cube-map and 2D enable flags are queried for the active unit, so unit 0 is selected
        // explicitly.
        select_texture_unit(0);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

        // And a plain overlay after it samples nothing.
        dsys::overlay(nullptr, Vector2(0, 0), Vector2(1, 1), Color(0, 0, 1), nullptr, false);
        // Only a plain quad with no texture sampled comes out pure blue; a 2D or cube texture
        // still on would change the colour.
        EXPECT_TRUE(region_is(0, 0, 256, 256, blue, 0));
    }
}

TEST_F(ImageOpsTest, NegativeInvertsTheRectangleAndTwiceRestoresIt) {
    const std::unique_ptr<Texture> picture = make_texture(256, 256, [](int x, int y) {
        // Red holds x and green holds y, so each pixel differs from all the others, and a shifted
        // or flipped rectangle would not match.
        return 0xFF000000u | std::uint32_t(x) << 16 | std::uint32_t(y) << 8 |
               std::uint32_t((x * 3 + y) & 0xFF);
    });
    clear_black();
    // The texture is the size of the window, so it is drawn one texel per pixel.
    dsys::overlay(picture.get(), Vector2(0, 0), Vector2(1, 1), Color(1, 1, 1), nullptr, false);
    const std::vector<std::uint32_t> before = read_pixels(0, 0, 256, 256);

    dsys::negative(Vector2(0.25f, 0.25f), Vector2(0.75f, 0.75f));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    const std::vector<std::uint32_t> once = read_pixels(0, 0, 256, 256);
    int wrong = 0;
    for (int y = 0; y < 256; y++) {
        for (int x = 0; x < 256; x++) {
            // 0.25..0.75 covers pixels 64..191, the same box as in the overlay test.
            const bool inside = x >= 64 && x < 192 && y >= 64 && y < 192;
            const std::uint32_t b = before[y * 256 + x];
            // Inverts the colour and keeps alpha opaque; for example 0xFF102030 becomes
            // 0xFFEFDFCF.
            const std::uint32_t expected = inside ? (0xFF000000u | (~b & 0xFFFFFF)) : b;
            wrong += !pixel_near(once[y * 256 + x], expected, 1);
        }
    }
    EXPECT_EQ(wrong, 0);

    // Inverting twice gives back each value within one level.
    dsys::negative(Vector2(0.25f, 0.25f), Vector2(0.75f, 0.75f));
    const std::vector<std::uint32_t> twice = read_pixels(0, 0, 256, 256);
    wrong = 0;
    for (std::size_t i = 0; i < before.size(); i++) {
        wrong += !pixel_near(twice[i], before[i], 1);
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ImageOpsTest, FlashFollowsItsWindow) {
    struct Case {
        std::uint32_t time, start, duration;
        bool drawn;
        float alpha;
    };
    const float cos02 = std::cos(0.2f * 3.14159265f);
    // Drawn exactly for start ± duration / 2, from 4500 to 5499. The alphas fit cos(2π · d /
    // duration), where d is the distance from start, with values at or below zero showing as
    // black. d = 100 gives cos(0.2π), about 0.81; d = 250 gives 0; d = 400 gives a negative value
    // that leaves the frame black.
    const Case cases[] = {
        {4499, 5000, 1000, false, 0},
        {4500, 5000, 1000, true, 0},
        {4600, 5000, 1000, true, 0},
        {4750, 5000, 1000, true, 0},
        {5000, 5000, 1000, true, 1},
        {5100, 5000, 1000, true, cos02},
        {4900, 5000, 1000, true, cos02},
        {5499, 5000, 1000, true, 0},
        {5500, 5000, 1000, false, 0},
        // A start earlier than half the duration does not wrap.
        {0, 100, 1000, true, cos02},
        {0, 0, 1000, true, 1},
        {4000000000u, 100, 1000, false, 0},
        // Too short to have a window.
        {5000, 5000, 1, false, 0},
        {5000, 5000, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "time " << c.time << ", start " << c.start << ", duration " << c.duration);
        clear_black();
        // Only a drawn flash switches lighting back on.
        set_lighting(false);
        dsys::flash(c.time, c.start, c.duration, Color(1, 0.5f, 0));
        // Lighting being back on is the only sign that a flash with alpha 0 was drawn at all.
        EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, c.drawn);
        // The colour (1, 0.5, 0) scaled by alpha over black: at alpha 1, red is 255 and green is
        // lround(127.5), which is 128.
        const int r = static_cast<int>(std::lround(c.alpha * 255));
        const int g = static_cast<int>(std::lround(c.alpha * 127.5f));
        EXPECT_TRUE(region_is(0, 0, 256, 256,
                              0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8, 2));
    }
}

// Blending stays on from the blur itself for every copy: a zoom at amount 0
// stacks 20 full-screen copies with alpha 19/20 down to 0, and the result is
// the same stack worked out here.
TEST_F(ImageOpsTest, RadialBlurStacksFadingCopies) {
    std::unique_ptr<Texture> tex = solid_texture(white);
    clear_black();
    dsys::radial_blur(tex.get(), 0.0f, Vector2(0.5f, 0.5f), false);
    // The blur is expected to switch blending off again when it finishes.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    float c = 0;
    // Redoes 8-bit source-alpha blending copy by copy: the first copy, at alpha 19/20, gives
    // round(0.95 * 255) = 242. Each later copy moves the value towards 255 by its alpha, and the
    // value is rounded at every step as the framebuffer does.
    for (int i = 0; i < 20; i++) {
        const float a = float(20 - i - 1) / 20;
        c = std::round((a + (1 - a) * c / 255) * 255);
    }
    EXPECT_TRUE(region_is(0, 0, 256, 256, grey(int(c)), 3));

    // Amount -1 makes no copies.
    clear_black();
    // Switched off so that the check below can tell whether any overlay ran, since a drawn overlay
    // turns lighting back on.
    set_lighting(false);
    dsys::radial_blur(tex.get(), -1.0f, Vector2(0.5f, 0.5f), false);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING)) << "no overlay drawn";
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(region_is(0, 0, 256, 256, black, 0));
}

// About the left edge, copies up to scale 1.5 stretch a white left half to the
// right: 30 copies added with alpha 29/30 down to 0, so a point at 0.72 is
// reached by the last three only (alphas 2/30, 1/30, 0).
TEST_F(ImageOpsTest, AdditiveRadialBlurStretchesAwayFromTheCentre) {
    std::unique_ptr<Texture> tex = make_texture(
        256, 256, [](int x, int) { return x < 128 ? white : black; }, true);
    clear_black();
    dsys::radial_blur(tex.get(), 0.5f, Vector2(0, 0.5f), true);
    // At 0.25 even the first, unscaled copy at alpha 29/30 is white, and every copy after it keeps
    // it white, so it ends at full white.
    EXPECT_TRUE(pixel_near(read_pixel(px(0.25f), 128), white, 0));
    // The three copies add up to 3/30 * 255 = 25.5, so grey(25) is expected, within 3.
    EXPECT_TRUE(pixel_near(read_pixel(px(0.72f), 128), grey(25), 3));
    // The white half is a vertical band, so a row near the top shows the same value as the middle
    // row.
    EXPECT_TRUE(pixel_near(read_pixel(px(0.72f), 5), grey(25), 3)) << "the whole height";
    // 0.8 lies beyond even the widest copy's stretch, so it stays black.
    EXPECT_TRUE(pixel_near(read_pixel(px(0.8f), 128), black, 0));
}

// Amount 0.2: five copies 0.02 apart with alphas 1, 0.8, 0.6, 0.4 and 0.2,
// upside down compared with an overlay.
TEST_F(ImageOpsTest, DirectionalBlurSmearsAlongItsAxis) {
    struct Sample {
        float x, y;
        int value;
    };
    struct Case {
        const char* name;
        int vertical;
        std::function<std::uint32_t(int, int)> picture;
        std::vector<Sample> samples;
    };
    const Case cases[] = {
        {"across: white left half",
         0,
         [](int x, int) { return x < 128 ? white : black; },
         {{0.25f, 0.5f, 255}, {0.005f, 0.5f, 255}, {0.53f, 0.5f, 206}, {0.62f, 0.5f, 0}}},
        {"down: white top half shown at the bottom",
         1,
         [](int, int y) { return y < 128 ? white : black; },
         {{0.5f, 0.9f, 255}, {0.5f, 0.25f, 0}, {0.5f, 0.005f, 0}, {0.5f, 0.53f, 49}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Texture> tex = make_texture(256, 256, c.picture, true);
        clear_black();
        dsys::dir_blur(tex.get(), 0.2f, c.vertical);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        for (const Sample& s : c.samples) {
            SCOPED_TRACE(testing::Message() << "at (" << s.x << ", " << s.y << ")");
            EXPECT_TRUE(pixel_near(read_pixel(px(s.x), px(s.y)), grey(s.value), 3));
        }
    }

    // Below 0.04 there is nothing to draw.
    std::unique_ptr<Texture> tex = solid_texture(white);
    clear_black();
    // As in the radial test, lighting staying off shows that no copy was drawn.
    set_lighting(false);
    dsys::dir_blur(tex.get(), 0.039f, 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING)) << "no overlay drawn";
    EXPECT_TRUE(region_is(0, 0, 256, 256, black, 0));
}

} // namespace
