#include "dsys/image_fx.h"

#include "demo_gl_fixture.h"
#include "dsys/cmd.h"
#include "korvite/gfx_prog.h"
#include "korvite/image.h"
#include "korvite/render_state.h"
#include "korvite/texture.h"
#include "math/scalar.h"
#include "support/gl_pixels.h"
#include "support/gl_state.h"
#include "text_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The image effects drawn into the 320 x 240 window of the demo fixture over
// a known frame and read back, each inside and outside its window; effects
// are made by the FX command as the script makes them.

namespace {

using testing::HasSubstr;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

std::uint32_t rgb(int r, int g, int b) {
    return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

// A channel value of a colour component, as OpenGL rounds it.
int channel(float v) {
    return static_cast<int>(std::lround(clamp(v, 0.0f, 1.0f) * 255.0f));
}

// The whole frame in a colour, with the depth buffer cleared as the demo
// clears it before its parts draw.
void fill(std::uint32_t c) {
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    fill_rect(0, 0, 320, 240, ((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f,
              (c & 0xFF) / 255.0f);
}

// Left half one colour, right half another.
void fill_halves(std::uint32_t left, std::uint32_t right) {
    fill(left);
    fill_rect(160, 0, 160, 240, ((right >> 16) & 0xFF) / 255.0f, ((right >> 8) & 0xFF) / 255.0f,
              (right & 0xFF) / 255.0f);
}

std::uint32_t inverse(std::uint32_t c) {
    return 0xFF000000u | (~c & 0x00FFFFFF);
}

// Red, green over blue, white, rows top first, in w x h pixels.
std::vector<std::uint32_t> quadrants(int w, int h) {
    std::vector<std::uint32_t> p;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            p.push_back(bottom ? (right ? white : blue) : (right ? green : red));
        }
    }
    return p;
}

// The centres of the window's four quarters, in reading order.
testing::AssertionResult shows_quadrants() {
    const std::uint32_t expected[] = {red, green, blue, white};
    const int xs[] = {80, 240, 80, 240}, ys[] = {60, 60, 180, 180};
    for (int i = 0; i < 4; i++) {
        testing::AssertionResult r = pixel_near(read_pixel(xs[i], ys[i]), expected[i], 1);
        if (!r) {
            return r << " in quarter " << i;
        }
    }
    return testing::AssertionSuccess();
}

class ImageFxTest : public DemoGLTest {
protected:
    void SetUp() override {
        DemoGLTest::SetUp();
        cmd::register_commands();
    }

    // The effect that one FX command makes, or null when it fails.
    dsys::ImageFx* fx(std::vector<const char*> words) {
        words.push_back(nullptr);
        const std::size_t before = dsys::fx_list.size();
        CaptureStdout();
        const bool ok = cmd::command(CMD_FX, words[0], words.data() + 1);
        GetCapturedStdout();
        if (!ok || dsys::fx_list.size() == before) {
            return nullptr;
        }
        return dsys::fx_list.back();
    }

    // Render target n holding a picture of its own size.
    void fill_target(int n, const std::vector<std::uint32_t>& pixels) {
        dsys::tex[n]->set_pixel_data(pixels.data(), dsys::rtex_size_x, dsys::rtex_size_y,
                                     CUBE_POSITIVE_X);
    }
    void fill_target(int n, std::uint32_t colour) {
        fill_target(n, std::vector<std::uint32_t>(
                           std::size_t(dsys::rtex_size_x) * dsys::rtex_size_y, colour));
    }
};

TEST_F(ImageFxTest, NegativeInvertsTheWholeFrameWithinItsWindow) {
    dsys::ImageFx* neg = fx({"neg", "1000", "500"});
    ASSERT_NE(neg, nullptr);
    const std::uint32_t left = rgb(0x20, 0x60, 0x90), right = rgb(0xC0, 0xC0, 0xC0);
    struct Case {
        std::uint32_t t;
        bool drawn;
    };
    const Case cases[] = {{999, false}, {1000, true}, {1250, true}, {1500, true}, {1501, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        fill_halves(left, right);
        neg->apply(c.t);
        EXPECT_TRUE(region_is(0, 0, 160, 240, c.drawn ? inverse(left) : left, 0));
        EXPECT_TRUE(region_is(160, 0, 160, 240, c.drawn ? inverse(right) : right, 0));
    }

    // A zero duration leaves a single millisecond.
    dsys::ImageFx* blip = fx({"neg", "3000", "0"});
    ASSERT_NE(blip, nullptr);
    for (std::uint32_t t : {2999u, 3000u, 3001u}) {
        SCOPED_TRACE(t);
        fill(left);
        blip->apply(t);
        EXPECT_TRUE(region_is(0, 0, 320, 240, t == 3000 ? inverse(left) : left, 0));
    }
}

TEST_F(ImageFxTest, FlashIsOpaqueAtItsStartAndFadesOutByAQuarter) {
    dsys::ImageFx* flash = fx({"flash", "5000", "1000", "<1,0.5,0>"});
    ASSERT_NE(flash, nullptr);
    const float a = std::cos(0.2f * pi); // at 5100 ms
    struct Case {
        std::uint32_t t;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {4499, black},
        {4600, black}, // alpha clamped at 0
        {5000, rgb(255, 128, 0)},
        {5100, rgb(channel(a), channel(0.5f * a), 0)},
        {5249,
         rgb(channel(std::cos(two_pi * 0.249f)), channel(0.5f * std::cos(two_pi * 0.249f)), 0)},
        {5500, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        fill(black);
        flash->apply(c.t);
        EXPECT_TRUE(region_is(0, 0, 320, 240, c.expected, 2));
    }

    // Without a colour word the flash is white.
    dsys::ImageFx* white_flash = fx({"flash", "100", "400"});
    ASSERT_NE(white_flash, nullptr);
    fill(black);
    white_flash->apply(100);
    EXPECT_TRUE(region_is(0, 0, 320, 240, white, 1));
}

TEST_F(ImageFxTest, FadeColoursAtStartMiddleAndEnd) {
    struct Case {
        const char* name;
        std::vector<const char*> words;
        std::uint32_t under;
        std::uint32_t at_0, at_500, at_999, at_1000;
    };
    const Case cases[] = {
        {"transparent to opaque black over white",
         {"fade", "0", "1000", "<0,0,0,0>", "0", "<0,0,0,1>"},
         white,
         white,
         rgb(128, 128, 128),
         black,
         white},
        {"opaque red to the default white",
         {"fade", "0", "1000", "<1,0,0>"},
         black,
         red,
         rgb(255, 128, 128),
         rgb(255, 255, 255),
         black},
        {"the defaults: black to white",
         {"fade", "0", "1000"},
         blue,
         black,
         rgb(128, 128, 128),
         white,
         blue},
        // The clamped step keeps white; only the alpha falls.
        {"white to transparent black stays white",
         {"fade", "0", "1000", "<1,1,1,1>", "0", "<0,0,0,0>"},
         black,
         white,
         rgb(128, 128, 128),
         black,
         black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dsys::ImageFx* fade = fx(c.words);
        ASSERT_NE(fade, nullptr);
        const std::uint32_t times[] = {0, 500, 999, 1000};
        const std::uint32_t expected[] = {c.at_0, c.at_500, c.at_999, c.at_1000};
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(times[i]);
            fill(c.under);
            fade->apply(times[i]);
            EXPECT_TRUE(region_is(0, 0, 320, 240, expected[i], 1));
        }
        // Leaves lighting on and blending off.
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        dsys::remove_image_fx(fade);
        delete fade;
    }
}

// Every fade quad lies at the same depth; the later one must still draw over
// the earlier one, and the depth test is on again afterwards.
TEST_F(ImageFxTest, ALaterFadeDrawsOverAnEarlierOne) {
    dsys::ImageFx* first = fx({"fade", "0", "10", "<1,0,0>"});
    dsys::ImageFx* second = fx({"fade", "0", "10", "<0,0,1>"});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    fill(black);
    dsys::apply_image_fx(0);
    EXPECT_TRUE(region_is(0, 0, 320, 240, blue, 1));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    for (dsys::ImageFx* f : {first, second}) {
        dsys::remove_image_fx(f);
        delete f;
    }
}

TEST_F(ImageFxTest, FadeTexturesComeFromTheirUnits) {
    fill_target(0, quadrants(dsys::rtex_size_x, dsys::rtex_size_y));
    fill_target(1, blue);

    // The first texture modulated by an opaque white quad: the picture
    // upright over the whole screen.
    dsys::ImageFx* textured = fx({"fade", "0", "1000", "<1,1,1>", "t0", "<1,1,1>"});
    ASSERT_NE(textured, nullptr);
    fill(black);
    textured->apply(500);
    EXPECT_TRUE(shows_quadrants());
    select_texture_unit(0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // The second texture shows fully at the start and gives way to the quad's
    // colour by the end.
    dsys::ImageFx* cross = fx({"fade", "0", "1000", "<1,1,1>", "0", "<1,1,1>", "t1"});
    ASSERT_NE(cross, nullptr);
    const std::uint32_t times[] = {0, 500, 999, 1000};
    const std::uint32_t expected[] = {blue, rgb(128, 128, 255), white, black};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(times[i]);
        fill(black);
        cross->apply(times[i]);
        EXPECT_TRUE(region_is(0, 0, 320, 240, expected[i], 1));
    }
    select_texture_unit(1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(ImageFxTest, OverlayShowsARenderTargetWithinItsWindow) {
    fill_target(2, quadrants(dsys::rtex_size_x, dsys::rtex_size_y));
    dsys::ImageFx* overlay = fx({"overlay", "1000", "500", "t2"});
    ASSERT_NE(overlay, nullptr);
    for (std::uint32_t t : {999u, 1000u, 1499u, 1500u}) {
        SCOPED_TRACE(t);
        fill(black);
        overlay->apply(t);
        if (t >= 1000 && t < 1500) {
            EXPECT_TRUE(shows_quadrants());
        } else {
            EXPECT_TRUE(region_is(0, 0, 320, 240, black, 0));
        }
    }
}

TEST_F(ImageFxTest, OverlayShaderParametersFollowTheWindow) {
    write_file("params.glsl", "uniform float t; uniform float ease; uniform float ease_sin;\n"
                              "void main() { gl_FragColor = vec4(t, ease, ease_sin, 1.0); }\n");
    fill_target(0, black);
    auto* overlay =
        dynamic_cast<dsys::FxOverlay*>(fx({"overlay", "2000", "1000", "t0", "params.glsl"}));
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(overlay->shader, nullptr);
    EXPECT_TRUE(overlay->shader->linked);

    for (float u : {0.0f, 0.1f, 0.25f, 0.5f, 0.74f, 0.8f, 0.999f}) {
        SCOPED_TRACE(u);
        const float ease = u >= 0.25f && u < 0.75f ? 1.0f : std::fabs(std::sin(two_pi * u));
        fill(white);
        overlay->apply(2000 + static_cast<std::uint32_t>(std::lround(u * 1000)));
        EXPECT_TRUE(region_is(0, 0, 320, 240,
                              rgb(channel(u), channel(ease), channel(std::sin(pi * u))), 2));
    }
    // After the window the shader draws nothing.
    fill(white);
    overlay->apply(3000);
    EXPECT_TRUE(region_is(0, 0, 320, 240, white, 0));
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);

    // "time" counts seconds from the start.
    write_file("time.glsl", "uniform float time;\n"
                            "void main() { gl_FragColor = vec4(time / 4.0, 0.0, 0.0, 1.0); }\n");
    dsys::ImageFx* timed = fx({"overlay", "1000", "4s", "t0", "time.glsl"});
    ASSERT_NE(timed, nullptr);
    fill(black);
    timed->apply(2000);
    EXPECT_TRUE(region_is(0, 0, 320, 240, rgb(64, 0, 0), 1));
}

TEST_F(ImageFxTest, OverlayOfARenderTargetThroughTheCrossFadeShader) {
    write_file("xfade.glsl", xfade_shader());
    fill_target(1, red);
    dsys::ImageFx* overlay = fx({"overlay", "58000", "2000", "t1", "xfade.glsl"});
    ASSERT_NE(overlay, nullptr);
    struct Case {
        std::uint32_t t;
        float alpha; // of the target over the frame
    };
    const Case cases[] = {{58000, 1.0f}, {58500, 0.75f}, {59000, 0.5f}, {59500, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        fill(green);
        overlay->apply(c.t);
        EXPECT_TRUE(region_is(0, 0, 320, 240, rgb(channel(c.alpha), channel(1 - c.alpha), 0), 2));
    }
    fill(green);
    overlay->apply(60000);
    EXPECT_TRUE(region_is(0, 0, 320, 240, green, 0));
}

TEST_F(ImageFxTest, ImageFilesAndShaderFilesAsWords) {
    const std::vector<std::uint32_t> picture = quadrants(8, 8);
    set_image_save_flags(0);
    ASSERT_EQ(save_image("pic.tga", const_cast<std::uint32_t*>(picture.data()), 8, 8, IMG_FMT_TGA),
              0);
    write_file("broken.glsl", "void main() { gl_FragColor = vec4(1.0, }\n");

    // An image file is loaded into a texture of its own.
    auto* overlay = dynamic_cast<dsys::FxOverlay*>(fx({"overlay", "0", "1000", "pic.tga"}));
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(overlay->texture, nullptr);
    // Nobody registers it, and the effect never deletes it: once the test
    // deletes the effect, the texture is the test's.
    std::unique_ptr<Texture> overlay_texture(overlay->texture);
    for (Texture* t : dsys::tex) {
        EXPECT_NE(overlay->texture, t);
    }
    fill(black);
    overlay->apply(0);
    EXPECT_TRUE(shows_quadrants());

    auto* fade = dynamic_cast<dsys::FxFade*>(
        fx({"fade", "0", "1000", "<1,1,1>", "pic.tga", "<1,1,1>", "t3"}));
    ASSERT_NE(fade, nullptr);
    ASSERT_NE(fade->tex0, nullptr);
    std::unique_ptr<Texture> fade_texture(fade->tex0);
    // Each line loads its own copy of the file.
    EXPECT_NE(fade->tex0, overlay->texture);
    EXPECT_EQ(fade->tex1, dsys::tex[3]);

    struct Case {
        std::vector<const char*> words;
        std::vector<std::string> errors; // in order
    };
    const Case cases[] = {
        {{"overlay", "0", "1000", "missing.png"}, {"E: fx(overlay): invalid syntax\n"}},
        {{"overlay", "0", "1000", "t0", "missing.glsl"},
         {"E: Failed loading GLSL shader missing.glsl: No such file or directory",
          "E: failed loading shader missing.glsl\n", "E: fx(overlay): invalid syntax\n"}},
        {{"overlay", "0", "1000", "t0", "broken.glsl"},
         {"E: broken.glsl compile failed", "E: failed loading shader broken.glsl\n",
          "E: fx(overlay): invalid syntax\n"}},
        {{"fade", "0", "1000", "<1,1,1>", "missing.jpg"}, {"E: fx(fade): invalid syntax\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        CaptureStderr();
        EXPECT_EQ(fx(c.words), nullptr);
        const std::string err = GetCapturedStderr();
        std::size_t at = 0;
        for (const std::string& e : c.errors) {
            at = err.find(e, at);
            EXPECT_NE(at, std::string::npos) << "no \"" << e << "\" in order in:\n" << err;
        }
    }
}

TEST_F(ImageFxTest, AShaderThatDoesNotLinkLeavesAPlainOverlay) {
    // Compiles, but calls a function that nothing defines.
    write_file("unlinked.glsl", "void f(); void main() { f(); gl_FragColor = vec4(0.0); }\n");
    fill_target(0, red);
    CaptureStderr();
    auto* overlay =
        dynamic_cast<dsys::FxOverlay*>(fx({"overlay", "0", "1000", "t0", "unlinked.glsl"}));
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(overlay->shader, nullptr);
    EXPECT_FALSE(overlay->shader->linked);
    fill(black);
    overlay->apply(0);
    const std::string err = GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("E: linking failed"));
    EXPECT_TRUE(region_is(0, 0, 320, 240, red, 1));
}

// An effect that reads the frame as the effects before it left it.
class FrameProbe : public dsys::ImageFx {
public:
    void apply(std::uint32_t t) override {
        times.push_back(t);
        centre = read_pixel(160, 120);
    }
    std::vector<std::uint32_t> times;
    std::uint32_t centre = 0;
};

TEST_F(ImageFxTest, TheFrameAppliesEffectsAfterThePartsInScriptOrder) {
    TestPart* a = add("a");
    a->on_draw = [](TestPart&) { fill(red); };
    script("0 START_PART a\n"
           "0 FX neg 0 1000\n"
           "0 FX fade 0 1000 <0,0,0,0> 0 <0,0,0,1>\n"
           "5000 END\n");
    ASSERT_TRUE(dsys::start_demo());
    CaptureStdout();
    EXPECT_EQ(dsys::update_graphics(), 0);
    EXPECT_EQ(dsys::fx_list.size(), 2u);
    FrameProbe probe;
    dsys::add_image_fx(&probe);
    advance(40);
    EXPECT_EQ(dsys::update_graphics(), 0);
    GetCapturedStdout();
    dsys::remove_image_fx(&probe);

    EXPECT_EQ(probe.times, std::vector<std::uint32_t>{40});
    // Red inverted to cyan, then 4 % of the way to black; the other order
    // would give (10, 255, 255).
    EXPECT_TRUE(pixel_near(probe.centre, rgb(0, 245, 245), 1));
}

} // namespace
