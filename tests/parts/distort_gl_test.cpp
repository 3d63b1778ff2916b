// The distortion drawn for real: a feeder part fills render target 0 with a
// known picture, the distortion draws it over the window, and the window is
// read back before any swap.
#include "parts/distort.h"

#include "dsys/demo_gl_fixture.h"
#include "korvite/draw.h"
#include "korvite/render_state.h"
#include "korvite/texture.h"
#include "support/gl_pixels.h"
#include "support/gl_state.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int win_w = 320, win_h = 240; // the demo fixture's window
constexpr int tex_w = 256, tex_h = 128; // render target 0 at that size

// At 3 pi seconds the wobble's strength is 0.
constexpr std::uint32_t at_rest_ms = 9425;

// What the feeder leaves behind after its own drawing.
enum class Leaves {
    tidy,
    // An environment-mapped object's adding combiner on unit 0, and additive
    // blending on.
    adding_and_blending
};

const char* leaves_name(Leaves l) {
    return l == Leaves::tidy ? "tidy feeder" : "feeder leaves COMBINE_ADD and blending";
}

// A tex_w x tex_h picture, rows top first.
std::vector<std::uint32_t> picture(std::uint32_t (*pixel)(int x, int y)) {
    std::vector<std::uint32_t> p;
    for (int y = 0; y < tex_h; y++) {
        for (int x = 0; x < tex_w; x++) {
            p.push_back(pixel(x, y));
        }
    }
    return p;
}

std::uint32_t quadrant(int x, int y) {
    if (y < tex_h / 2) {
        return x < tex_w / 2 ? red : green;
    }
    return x < tex_w / 2 ? blue : white;
}

// Red counts the texel columns, green twice the texel rows from the bottom.
std::uint32_t ramp(int x, int y) {
    const std::uint32_t g = 2u * static_cast<std::uint32_t>(tex_h - 1 - y);
    return 0xFF000000u | static_cast<std::uint32_t>(x) << 16 | g << 8;
}

// The ramp's red and green sampled linearly at (u, v), clamped to the edge
// texels.
double ramp_red(double u) {
    return std::clamp(tex_w * u - 0.5, 0.0, tex_w - 1.0);
}
double ramp_green(double v) {
    return 2 * std::clamp(tex_h * v - 0.5, 0.0, tex_h - 1.0);
}

// Writes the picture into the lower left corner of the frame buffer, texel for
// pixel.
void draw_picture(const std::vector<std::uint32_t>& top_first) {
    std::vector<std::uint32_t> bottom_first;
    for (int y = tex_h - 1; y >= 0; y--) {
        bottom_first.insert(bottom_first.end(), top_first.begin() + y * tex_w,
                            top_first.begin() + (y + 1) * tex_w);
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, tex_w, 0, tex_h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    disable_texture_unit(0);
    set_alpha_blending(false);
    set_zbuffering(false);
    glRasterPos2i(0, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(tex_w, tex_h, GL_BGRA, GL_UNSIGNED_BYTE, bottom_first.data());
}

class DistortTest : public DemoGLTest {
protected:
    void SetUp() override {
        DemoGLTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(dsys::rtex_size_x, tex_w);
        ASSERT_EQ(dsys::rtex_size_y, tex_h);
        distort = std::make_unique<DistFx>();
        dsys::add_part(distort.get());
        feeder = add("feeder");
        feeder->set_target(dsys::RT_TEX0);
        feeder->on_draw = [this](TestPart&) { feed(); };
        script("600s END\n");
        ASSERT_TRUE(dsys::start_demo());
    }
    void TearDown() override {
        if (distort) {
            dsys::stop_part(distort.get());
            dsys::remove_part(distort.get());
            distort.reset();
        }
        DemoGLTest::TearDown();
    }

    // One frame as the demo system draws it, without the swap: black, then the
    // feeder into render target 0, then the distortion at local time ms.
    void draw_at(std::uint32_t ms) {
        dsys::start_part(feeder);
        dsys::start_part(distort.get());
        advance(ms);
        clear(Color(0.0f, 0.0f, 0.0f, 1.0f));
        feeder->update_graphics();
        distort->update_graphics();
    }

    void feed() {
        draw_picture(image);
        if (leaves == Leaves::adding_and_blending) {
            set_texture_unit_color(0, COMBINE_ADD, SOURCE_TEXTURE, SOURCE_PRIMARY_COLOR,
                                   SOURCE_NONE);
            set_texture_unit_alpha(0, COMBINE_ADD, SOURCE_TEXTURE, SOURCE_PRIMARY_COLOR,
                                   SOURCE_NONE);
            set_alpha_blending(true);
            set_blend_func(BLEND_ONE, BLEND_ONE);
        }
    }

    std::vector<std::uint32_t> image; // what the feeder draws
    Leaves leaves = Leaves::tidy;
    std::unique_ptr<DistFx> distort;
    TestPart* feeder = nullptr;
};

TEST_F(DistortTest, AtRestTheTargetFillsTheWindowUprightWithPureEdges) {
    image = picture(quadrant);
    for (Leaves l : {Leaves::tidy, Leaves::adding_and_blending}) {
        SCOPED_TRACE(leaves_name(l));
        leaves = l;
        draw_at(at_rest_ms);
        // Each quadrant up to the window's edges, which show the target's own
        // edge texels and nothing of the opposite edge; a few pixels along the
        // middle lines blend two quadrants.
        const int w = win_w / 2 - 3, h = win_h / 2 - 3;
        EXPECT_TRUE(region_is(0, 0, w, h, red));
        EXPECT_TRUE(region_is(win_w - w, 0, w, h, green));
        EXPECT_TRUE(region_is(0, win_h - h, w, h, blue));
        EXPECT_TRUE(region_is(win_w - w, win_h - h, w, h, white));
    }
}

TEST_F(DistortTest, WobbledPictureFollowsTheOffsets) {
    struct Case {
        std::uint32_t ms;
        Leaves leaves;
    };
    const Case cases[] = {
        {0, Leaves::tidy},          // k = 0.003
        {3142, Leaves::tidy},       // k at its largest
        {15000, Leaves::tidy},      // near it again, a period later
        {at_rest_ms, Leaves::tidy}, // k = 0
        {0, Leaves::adding_and_blending},
    };
    image = picture(ramp);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ms) + " ms, " + leaves_name(c.leaves));
        leaves = c.leaves;
        draw_at(c.ms);
        const std::vector<std::uint32_t> window = read_pixels(0, 0, win_w, win_h);

        // The first pass shows the plain picture opaquely, the second the
        // wobbled one at 0.7 over it.
        const DistWave wave = dist_wave(c.ms / 1000.0f);
        int bad = 0;
        double moved = 0;
        for (int y = 0; y < win_h; y++) {
            for (int x = 0; x < win_w; x++) {
                const double u = (x + 0.5) / win_w, v = 1 - (y + 0.5) / win_h;
                const DistOffset d = dist_offset(wave, u, v);
                const double wu = std::clamp(u + d.dx, 0.0, 1.0);
                const double wv = std::clamp(v + d.dy, 0.0, 1.0);
                const double r = 0.3 * ramp_red(u) + 0.7 * ramp_red(wu);
                const double g = 0.3 * ramp_green(v) + 0.7 * ramp_green(wv);
                const std::uint32_t p = window[std::size_t(y) * win_w + x];
                const int pr = (p >> 16) & 0xFF, pg = (p >> 8) & 0xFF;
                if (std::abs(pr - r) > 2 || std::abs(pg - g) > 2 || (p & 0xFF) != 0) {
                    if (bad++ == 0) {
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << pixel_str(p)
                                      << ", expected red " << r << " and green " << g;
                    }
                }
                moved = std::max({moved, std::abs(pr - ramp_red(u)), std::abs(pg - ramp_green(v))});
            }
        }
        EXPECT_EQ(bad, 0);
        if (wave.k > 1e-3) {
            EXPECT_GT(moved, 10) << "the picture is not displaced";
        } else {
            EXPECT_LT(moved, 3);
        }
    }
}

TEST_F(DistortTest, DrawingLeavesTheStateItPromises) {
    image = picture(quadrant);
    for (Leaves l : {Leaves::tidy, Leaves::adding_and_blending}) {
        SCOPED_TRACE(leaves_name(l));
        leaves = l;
        set_lighting(false);
        set_backface_culling(false);
        draw_at(0);
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        select_texture_unit(0);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        set_texture(0, dsys::tex[0]);
        EXPECT_TRUE(bound_texture_repeats());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

} // namespace
