// The pipes part built from fixture files and drawn at chosen local times on
// the fake clock: its scene, the title streams along their curves, the
// volcano, the logos, the decay of the streams, the state it leaves, and
// what it does when its files are missing.
#include "parts/pipes.h"

#include "gfx/curve.h"
#include "image_writer.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/object.h"
#include "korvite/scene/psys.h"
#include "korvite/scene/psys_file.h"
#include "korvite/scene/scene.h"
#include "math/scalar.h"
#include "parts_fixtures.h"
#include "scene_part_test.h"
#include "support/gl_pixels.h"
#include "support/gl_state.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

constexpr int win_w = 320, win_h = 240;

// The logos' halves.
const Rgba presents_top = rgb(1, 0, 0), presents_bottom = rgb(0, 1, 0);
const Rgba title_top = rgb(0, 0, 1), title_bottom = rgb(1, 1, 0);

// White sprites that stay where they are born and live a second.
const char* const still_sprites = "psize:40\n"
                                  "life:1\n"
                                  "birth-rate:600\n"
                                  "friction:1\n"
                                  "tex:data/img/spark.png\n"
                                  "color_start:1,1,1,1\n"
                                  "color_end:1,1,1,1\n";

// Four horizontal lines across the view, the first at the top.
std::vector<std::vector<Vector3>> straight_curves() {
    std::vector<std::vector<Vector3>> curves;
    for (int i = 0; i < 4; i++) {
        const float y = 30.0f - 20.0f * i;
        curves.push_back({Vector3(-60, y, 0), Vector3(-30, y, 0), Vector3(0, y, 0),
                          Vector3(30, y, 0), Vector3(60, y, 0)});
    }
    return curves;
}

// What the fixture writes; an empty text or list writes no file.
struct PipesData {
    Rgba sky = rgb(0, 0, 0);
    Rgba volcano = rgb(0, 0, 0); // the core's and the shells' image
    bool logos = true;
    bool dark_logos = false; // black, so that they hide nothing
    std::string psys = still_sprites;
    std::vector<std::vector<Vector3>> curves = straight_curves();
};

void write_data(const PipesData& d) {
    fs::create_directories("data/img");
    for (const char* code : {"py", "ny", "pz", "nz", "px", "nx"}) {
        // The loader goes by the signature, not the name.
        ASSERT_TRUE(
            write_png(std::string("data/img/nebula_") + code + ".jpg", Image(8, 8, d.sky), false));
    }
    ASSERT_TRUE(write_png("data/img/spark.png", Image(16, 16, rgb(1, 1, 1)), false));
    ASSERT_TRUE(write_png("data/img/volcano.jpg", Image(16, 16, d.volcano), false));
    ASSERT_TRUE(write_png("data/img/cracks.jpg", Image(16, 16, d.volcano), false));
    if (d.logos && d.dark_logos) {
        ASSERT_TRUE(write_png("data/img/presents.png", Image(64, 32, rgb(0, 0, 0)), false));
        ASSERT_TRUE(write_png("data/img/title.png", Image(64, 32, rgb(0, 0, 0)), false));
    } else if (d.logos) {
        ASSERT_TRUE(write_png("data/img/presents.png",
                              two_halves(64, 32, presents_top, presents_bottom), false));
        ASSERT_TRUE(
            write_png("data/img/title.png", two_halves(64, 32, title_top, title_bottom), false));
    }
    if (!d.psys.empty()) {
        write_file("data/orvane.psys", d.psys);
    }
    for (std::size_t i = 0; i < d.curves.size(); i++) {
        write_curve_file("data/curve0" + std::to_string(i), d.curves[i]);
    }
}

struct PipesProbe : PipesPart {
    using PipesPart::curves;
    using PipesPart::inner_sph;
    using PipesPart::kelvara;
    using PipesPart::presents;
    using PipesPart::ps;
    using PipesPart::psys_params;
    using PipesPart::scene;
    using PipesPart::vol_sph;

    TargetCamera* camera() const {
        return static_cast<TargetCamera*>(scene->get_camera_list()->front());
    }
};

class PipesTest : public ScenePartTest<PipesProbe> {
protected:
    // The part built from the data and started.
    void build(const PipesData& d = PipesData()) {
        write_data(d);
        if (HasFatalFailure()) {
            return;
        }
        start(std::make_unique<PipesProbe>());
    }
    // Frames every 40 ms over the second before ms, and at ms; the camera's
    // matrices of that moment are left loaded.
    void play_to(std::uint32_t ms) {
        for (std::uint32_t t = ms > 1000 ? ms - 1000 : 0; t < ms; t += 40) {
            draw_at(t);
        }
        draw_at(ms);
        part->camera()->activate(ms);
    }

    // Pixels of the window with a channel above 128.
    static int bright_pixels() {
        int n = 0;
        for (std::uint32_t p : read_pixels(0, 0, win_w, win_h)) {
            n += ((p >> 16) & 0xFF) > 128 || ((p >> 8) & 0xFF) > 128 || (p & 0xFF) > 128;
        }
        return n;
    }
};

TEST_F(PipesTest, SceneHoldsTheCameraTheLightAndTheSkyOnly) {
    PipesData d;
    // Unevenly spaced points: half the length lies far beyond half the
    // parameter.
    d.curves[0] = {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(100, 0, 0)};
    build(d);
    ASSERT_TRUE(part);
    Scene* scene = part->scene;
    EXPECT_EQ(scene->get_camera_list()->size(), 1u);
    EXPECT_EQ(scene->get_object_list()->size(), 6u);
    for (ParticleSystem* ps : part->ps) {
        ASSERT_NE(ps, nullptr);
        EXPECT_EQ(ps->name, "");
    }
    EXPECT_EQ(scene->get_particle_sys(""), nullptr);
    EXPECT_EQ(part->camera()->get_fov(), 0.87266463f);
    scene->render(0);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1)) << "one light";
    EXPECT_EQ(scene->get_ambient_light().r, 0.1f);

    ParticleSysParams file;
    ASSERT_TRUE(psys::load_particle_sys_params("data/orvane.psys", &file));
    const float factor[4] = {1, 1 / 6.0f, 1 / 1.5f, 1.3f};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(part->psys_params[i]->birth_rate.num, file.birth_rate.num * factor[i]);
        EXPECT_EQ(part->psys_params[i], part->ps[i]->get_params());
        ASSERT_NE(part->curves[i], nullptr);
        EXPECT_EQ(part->psys_params[i]->spawn_offset_curve, part->curves[i]);
    }
    // By arc length.
    EXPECT_NEAR((*part->curves[0])(0.5f).x, 50, 5);

    for (std::uint32_t ms : {0u, 2500u, 10000u, 31400u}) {
        SCOPED_TRACE(ms);
        const float t = ms / 1000.0f;
        const Vector3 eye = part->camera()->get_position(ms);
        EXPECT_NEAR(eye.x, 40 * std::cos(0.5f * t), 1e-3f);
        EXPECT_NEAR(eye.y, 20 + 20 * std::sin(0.35f * t), 1e-3f);
        EXPECT_NEAR(eye.z, -150, 1e-3f);
    }
}

// The streams start at each curve's first point and spread along it: by 5 s
// over the first two thirds, from 7.5 s along the whole; after the streams'
// end nothing is left of them.
TEST_F(PipesTest, StreamsSpreadAlongTheirCurves) {
    PipesData d;
    d.dark_logos = true;
    build(d);
    ASSERT_TRUE(part);
    struct Case {
        std::uint32_t ms;
        float lit_to;    // particles from the start up to here
        float dark_from; // and none from here on
    };
    const Case cases[] = {{5000, 0.6f, 0.8f}, {7600, 0.95f, 2}, {22000, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        play_to(c.ms);
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE("curve " + std::to_string(i));
            const Curve& curve = *part->curves[i];
            for (float f = 0.05f; f <= 1.0f; f += 0.05f) {
                const ScreenPoint p = project(curve(f), win_w, win_h);
                ASSERT_TRUE(p.visible);
                if (f <= c.lit_to) {
                    EXPECT_TRUE(bright_near(p, 3)) << "at " << f;
                } else if (f >= c.dark_from) {
                    EXPECT_FALSE(bright_near(p, 3)) << "at " << f;
                }
            }
        }
    }
}

// The volcano: nothing before 17.907 s, growing until 21.991 s, over the
// middle of the screen at full size, and gone upwards by 37 s.
TEST_F(PipesTest, VolcanoGrowsThenFliesUp) {
    PipesData d;
    d.volcano = rgb(1, 0.6f, 0.2f);
    d.psys = "birth-rate:0\n";
    d.dark_logos = true;
    build(d);
    ASSERT_TRUE(part);
    draw_at(17900);
    EXPECT_TRUE(region_is(0, 0, win_w, win_h, black));
    draw_at(19000);
    const int at_19 = bright_pixels();
    draw_at(20500);
    const int at_20 = bright_pixels();
    draw_at(21991);
    const int full = bright_pixels();
    EXPECT_GT(at_19, 0);
    EXPECT_LT(at_19, at_20);
    EXPECT_LT(at_20, full);
    play_to(25000);
    EXPECT_NEAR(bright_pixels(), full, full / 5);
    // Between the logos' rows.
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(45, 0, 0), Vector3(-45, 0, 0),
                             Vector3(0, 15, 0), Vector3(0, -15, 0)}) {
        EXPECT_TRUE(bright_near(project(p, win_w, win_h), 0)) << p.x << ", " << p.y;
    }
    draw_at(37000);
    EXPECT_TRUE(region_is(0, 0, win_w, win_h, black));
}

// Where the logo centred at (x, y) of the overlay's screen (y down) shows
// its top colour above its middle and its bottom colour below.
testing::AssertionResult logo_at(float x, float y, const Rgba& top, const Rgba& bottom) {
    const int px = static_cast<int>(x * win_w), py = static_cast<int>(y * win_h);
    const std::uint32_t above = read_pixel(px, py - 7), below = read_pixel(px, py + 7);
    if (pixel_near(above, packed(top), 8) && pixel_near(below, packed(bottom), 8)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "above " << pixel_str(above) << ", below " << pixel_str(below);
}

TEST_F(PipesTest, LogosRestInTheMiddleUpright) {
    build();
    ASSERT_TRUE(part);
    draw_at(17300);
    EXPECT_FALSE(logo_at(0.5f, 0.3f, presents_top, presents_bottom));
    EXPECT_EQ(bright_pixels(), 0);
    play_to(22407);
    EXPECT_TRUE(logo_at(0.5f, 0.3f, presents_top, presents_bottom));
    EXPECT_TRUE(logo_at(0.5f, 0.7f, title_top, title_bottom));
}

// Billboards turning their texture leave OpenGL's texture matrix turned; the
// logos are upright all the same.
TEST_F(PipesTest, LogosStayUprightAfterTurningBillboards) {
    PipesData d;
    d.psys = std::string(still_sprites) + "big_particles:true\nglob_rot:1\n";
    build(d);
    ASSERT_TRUE(part);
    play_to(21000);
    EXPECT_GT(bright_pixels(), 0);
    EXPECT_TRUE(logo_at(0.522f, 0.3f, presents_top, presents_bottom));
    EXPECT_TRUE(logo_at(0.478f, 0.7f, title_top, title_bottom));
}

// From the volcano's start the birth rates fall by 0.8 at most every
// 33.3 ms: every second frame at 20 ms, every frame at 40 ms. A restart
// brings nothing back.
TEST_F(PipesTest, BirthRatesDecayAndStayDecayedAfterARestart) {
    build();
    ASSERT_TRUE(part);
    float rate[4];
    for (int i = 0; i < 4; i++) {
        rate[i] = part->psys_params[i]->birth_rate.num;
    }
    play_to(17900);
    auto expect_decays = [&](int n) {
        for (int i = 0; i < 4; i++) {
            EXPECT_FLOAT_EQ(part->psys_params[i]->birth_rate.num,
                            rate[i] * std::pow(0.8f, static_cast<float>(n)));
        }
    };
    expect_decays(0);
    int decays = 0;
    for (int frame = 1; frame <= 10; frame++) {
        SCOPED_TRACE(frame);
        draw_at(17900 + 20 * frame);
        decays += frame % 2;
        expect_decays(decays);
    }
    for (int frame = 1; frame <= 5; frame++) {
        SCOPED_TRACE(frame);
        draw_at(18100 + 40 * frame);
        expect_decays(++decays);
    }
    restart();
    play_to(1000);
    expect_decays(decays);
}

TEST_F(PipesTest, DrawingLeavesDepthTestClockwiseFacesNoBlendingNoStencil) {
    PipesData d;
    d.volcano = rgb(1, 0.6f, 0.2f);
    build(d);
    ASSERT_TRUE(part);
    for (std::uint32_t ms : {5000u, 21000u, 25000u}) {
        SCOPED_TRACE(ms);
        play_to(ms);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(get_int(GL_FRONT_FACE), GL_CW);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    }
}

// Missing files: each gives its loader's message and the part runs on.
TEST_F(PipesTest, CurvesThatDoNotLoadLeaveTheStreamsAtTheirEmitters) {
    PipesData d;
    d.curves.clear();
    CaptureStderr();
    build(d);
    const std::string err = GetCapturedStderr();
    ASSERT_TRUE(part);
    for (int i = 0; i < 4; i++) {
        const std::string name = "data/curve0" + std::to_string(i);
        EXPECT_NE(err.find("failed to open file " + name), std::string::npos) << err;
        EXPECT_EQ(part->curves[i], nullptr);
        EXPECT_EQ(part->psys_params[i]->spawn_offset_curve, nullptr);
    }
    play_to(5000);
    EXPECT_TRUE(bright_near(project(Vector3(0, 0, 0), win_w, win_h), 2));
    EXPECT_FALSE(bright_near(project(Vector3(-40, 30, 0), win_w, win_h), 3));
}

TEST_F(PipesTest, ParticleFileThatDoesNotLoadLeavesTheStreamsUndrawn) {
    PipesData d;
    d.psys.clear();
    CaptureStderr();
    build(d);
    const std::string err = GetCapturedStderr();
    ASSERT_TRUE(part);
    EXPECT_NE(err.find("Error loading particle file: data/orvane.psys"), std::string::npos) << err;
    for (std::uint32_t ms : {5000u, 15000u}) {
        play_to(ms);
        EXPECT_EQ(bright_pixels(), 0);
    }
}

TEST_F(PipesTest, LogosThatDoNotLoadAreWhiteRectangles) {
    PipesData d;
    d.logos = false;
    CaptureStderr();
    build(d);
    const std::string err = GetCapturedStderr();
    ASSERT_TRUE(part);
    EXPECT_NE(err.find("data/img/presents.png"), std::string::npos) << err;
    EXPECT_NE(err.find("data/img/title.png"), std::string::npos) << err;
    EXPECT_EQ(part->presents, nullptr);
    EXPECT_EQ(part->kelvara, nullptr);
    play_to(22407);
    EXPECT_TRUE(logo_at(0.5f, 0.3f, rgb(1, 1, 1), rgb(1, 1, 1)));
    EXPECT_TRUE(logo_at(0.5f, 0.7f, rgb(1, 1, 1), rgb(1, 1, 1)));
}

// Nothing at all to load: the part is built and plays through.
TEST_F(PipesTest, WithoutAnyFileThePartStillPlays) {
    CaptureStderr();
    auto built = std::make_unique<PipesProbe>();
    GetCapturedStderr();
    start(std::move(built));
    for (std::uint32_t ms : {5000u, 18000u, 22407u, 36000u}) {
        play_to(ms);
    }
    EXPECT_EQ(part->scene->get_object_list()->size(), 6u);
    // An untextured sky is plain white.
    EXPECT_TRUE(pixel_near(read_pixel(5, 5), white, 2));
}

} // namespace
