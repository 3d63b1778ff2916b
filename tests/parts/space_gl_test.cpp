// The space part built from fixture files and drawn at chosen local times on
// the fake clock: its scene and orbiting eye, the galaxies' turn, the
// ornament drawn alone and read back pixel by pixel, the scene from the
// generated data, and what it does when its particle files are missing.
#include "parts/space.h"

#include "datagen/data_fixture.h"
#include "image_writer.h"
#include "korvite/render_state.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/object.h"
#include "korvite/scene/psys.h"
#include "korvite/scene/scene.h"
#include "math/quaternion.h"
#include "math/scalar.h"
#include "parts_fixtures.h"
#include "scene_part_test.h"
#include "support/expect_values.h"
#include "support/gl_pixels.h"
#include "support/gl_state.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

constexpr int win_w = 320, win_h = 240;

// White sprites that stay where they are born, all at the emitter.
const char* const still_sprites = "psize:40\n"
                                  "life:1\n"
                                  "birth-rate:600\n"
                                  "friction:1\n"
                                  "tex:data/img/star.png\n"
                                  "color_start:1,1,1,1\n"
                                  "color_end:1,1,1,1\n";

// The six nebula faces in one colour.
void write_sky(const Rgba& colour) {
    fs::create_directories("data/img");
    for (const char* code : {"py", "ny", "pz", "nz", "px", "nx"}) {
        // The loader goes by the signature, not the name.
        ASSERT_TRUE(
            write_png(std::string("data/img/nebula_") + code + ".jpg", Image(8, 8, colour), false));
    }
    ASSERT_TRUE(write_png("data/img/star.png", Image(16, 16, rgb(1, 1, 1)), false));
}

struct SpaceProbe : SpacePart {
    using SpacePart::scene;

    TargetCamera* camera() const {
        return static_cast<TargetCamera*>(scene->get_camera_list()->front());
    }
};

// A scene that shows its particle systems.
struct ParticleScene : Scene {
    using Scene::psys;
};

class SpaceTest : public ScenePartTest<SpaceProbe> {
protected:
    // The part built from the files in the working directory, and started.
    void build() { start(std::make_unique<SpaceProbe>()); }
    // Frames every 40 ms from 0 up to ms, and at ms; the camera's matrices of
    // that moment are left loaded.
    void play_to(std::uint32_t ms) {
        for (std::uint32_t t = 0; t < ms; t += 40) {
            draw_at(t);
        }
        draw_at(ms);
        part->camera()->activate(ms);
    }
};

TEST_F(SpaceTest, SceneHoldsTheOrbitingCameraALightAndTheUnturnedSky) {
    write_sky(rgb(0, 0, 0));
    write_file("data/galaxy.psys", still_sprites);
    write_file("data/stars.psys", still_sprites);
    build();
    Scene* scene = part->scene;
    EXPECT_EQ(scene->get_camera_list()->size(), 1u);
    EXPECT_EQ(part->camera()->get_fov(), 0.87266463f);
    expect_vec_eq(part->camera()->get_target(0), Vector3(0, 0, 0));
    EXPECT_EQ(scene->get_ambient_light().r, 0.1f);
    scene->render(0);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1)) << "one light";

    // Each face half an edge out along its axis, none turned.
    std::set<std::vector<float>> places;
    ASSERT_EQ(scene->get_object_list()->size(), 6u);
    for (const Object* face : *scene->get_object_list()) {
        const PRS prs = face->get_prs(time_none);
        const Quaternion q = prs.rotation;
        EXPECT_EQ(q.s, 1.0f);
        expect_vec_eq(q.v, Vector3(0, 0, 0));
        places.insert({prs.position.x, prs.position.y, prs.position.z});
    }
    const std::set<std::vector<float>> faces = {{0, 500, 0},  {0, -500, 0}, {0, 0, 500},
                                                {0, 0, -500}, {500, 0, 0},  {-500, 0, 0}};
    EXPECT_EQ(places, faces);

    for (std::uint32_t ms : {0u, 1300u, 4000u, 17450u, 31400u}) {
        SCOPED_TRACE(ms);
        const float t = ms / 1000.0f;
        const Vector3 eye = part->camera()->get_position(ms);
        EXPECT_NEAR(eye.x, 250 * std::cos(0.7f * t), 1e-2f);
        EXPECT_NEAR(eye.y, 15 + 40 * std::sin(0.5f * t), 1e-3f);
        EXPECT_NEAR(eye.z, -5 + 120 * std::sin(0.9f * t), 1e-2f);
        expect_vec_eq(part->camera()->get_target(ms), Vector3(0, 0, 0));
    }
}

// Where the x axis points after the rotation.
Vector3 turned_x(const ParticleSystem* ps, std::uint32_t ms) {
    return Vector3(1, 0, 0).transformed(ps->get_prs(ms).rotation);
}

TEST_F(SpaceTest, GalaxiesTurnAboutTheVerticalTheSecondAQuarterTurnAhead) {
    write_file("data/galaxy.psys", still_sprites);
    write_file("data/stars.psys", still_sprites);
    ParticleScene scene;
    make_particles(&scene);
    ASSERT_EQ(scene.psys.size(), 3u);
    const ParticleSystem* first = scene.psys.front();
    const ParticleSystem* second = *std::next(scene.psys.begin());
    const ParticleSystem* stars = scene.psys.back();
    // A quarter turn is 1570.8 ms of the first galaxy's turn.
    for (std::uint32_t ms : {0u, 700u, 2500u, 10000u, 31400u}) {
        SCOPED_TRACE(ms);
        const Vector3 a = turned_x(first, ms), b = turned_x(second, ms);
        EXPECT_NEAR(a.y, 0, 1e-6f);
        EXPECT_NEAR(b.y, 0, 1e-6f);
        // One radian per second.
        const float angle = std::atan2(-a.z, a.x), step = std::atan2(-b.z, b.x) - angle;
        EXPECT_NEAR(std::remainder(angle - ms / 1000.0f, two_pi), 0, 1e-3f);
        EXPECT_NEAR(std::remainder(step - half_pi, two_pi), 0, 1e-5f);
        const Vector3 later = turned_x(first, ms + 1571);
        EXPECT_NEAR((later - b).length(), 0, 1e-3f);
        const Quaternion still = stars->get_prs(ms).rotation;
        EXPECT_EQ(still.s, 1.0f);
        expect_vec_eq(still.v, Vector3(0, 0, 0));
    }
}

// The ornament, drawn alone over a plain clear, against the picture its
// shapes make: every shape inverts what is beneath it, so a pixel is
// inverted where an odd number of shapes covers its centre. Pixels whose
// centre lies within a quarter pixel of an edge are left out.
struct Shape {
    Vector2 centre, half; // in the unit square of the screen, y down
    float degrees;        // turned about the centre
};

const float edge_margin = 0.25f / win_h; // a quarter pixel at most, in either axis

enum Cover {
    COVER_NONE,
    COVER_ODD,
    COVER_EDGE
};

Cover cover(const std::vector<Shape>& shapes, float x, float y) {
    bool odd = false;
    for (const Shape& s : shapes) {
        const float a = -s.degrees * pi / 180;
        const float dx = x - s.centre.x, dy = y - s.centre.y;
        const float u = std::fabs(dx * std::cos(a) - dy * std::sin(a));
        const float v = std::fabs(dx * std::sin(a) + dy * std::cos(a));
        const bool inside = u < s.half.x && v < s.half.y;
        const float to_edge =
            inside ? std::min(s.half.x - u, s.half.y - v) : std::max(u - s.half.x, v - s.half.y);
        if (to_edge < edge_margin) {
            return COVER_EDGE;
        }
        odd ^= inside;
    }
    return odd ? COVER_ODD : COVER_NONE;
}

// The ornament at t with that many frames a row and its top bar reaching
// bar_end: each frame's squares at half size 0.05 r and 0.035 r, pulsing
// and turning with their place i in the row.
std::vector<Shape> design_shapes(float t, int frames, float bar_end) {
    std::vector<Shape> shapes;
    for (int i = 0; i < frames; i++) {
        const float r = 0.25f * std::sin(4 * t + i * half_pi) + 0.5f;
        const float a = 100 * std::cos(3 * t + i * half_pi);
        const Vector2 p(0.1f * i + 0.1f, 0.08f);
        for (const Vector2& c : {p, Vector2(1, 1) - p}) {
            shapes.push_back({c, Vector2(0.05f, 0.05f) * r, a});
            shapes.push_back({c, Vector2(0.035f, 0.035f) * r, a});
        }
    }
    const float bar = (bar_end - 0.025f) / 2;
    shapes.push_back({Vector2(0.025f + bar, 0.08f), Vector2(bar, 0.002f), 0});
    shapes.push_back({Vector2(0.975f - bar, 0.92f), Vector2(bar, 0.002f), 0});
    return shapes;
}

TEST_F(SpaceTest, DesignInvertsItsFramesAndBarsOverWhatLiesBeneath) {
    const Color clear(0.2f, 0.4f, 0.6f, 1);
    const std::uint32_t plain = 0xFF336699, inverted = 0xFFCC9966;
    struct Case {
        float t;
        int frames; // a row
        float bar_end;
    };
    const Case cases[] = {{0, 1, 0.025f}, {1.5f, 5, 0.5f}, {3, 9, 0.975f},     {19, 9, 0.975f},
                          {21, 5, 0.5f},  {23, 1, 0.025f}, {23.5f, 0, 0.025f}, {30, 0, 0.025f}};
    for (bool culling : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(culling ? "culling, " : "no culling, ") + "at " +
                         std::to_string(c.t));
            glClearColor(clear.r, clear.g, clear.b, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            set_backface_culling(culling);
            // As draw_scr_quad leaves it when it keeps the model-view.
            glMatrixMode(GL_PROJECTION);
            draw_design(c.t);

            const std::vector<Shape> shapes = design_shapes(c.t, c.frames, c.bar_end);
            const std::vector<std::uint32_t> pixels = read_pixels(0, 0, win_w, win_h);
            int wrong = 0, checked_odd = 0;
            std::string first;
            for (int y = 0; y < win_h; y++) {
                for (int x = 0; x < win_w; x++) {
                    const Cover k = cover(shapes, (x + 0.5f) / win_w, (y + 0.5f) / win_h);
                    if (k == COVER_EDGE) {
                        continue;
                    }
                    checked_odd += k == COVER_ODD;
                    const std::uint32_t want = k == COVER_ODD ? inverted : plain;
                    if (!pixel_near(pixels[y * win_w + x], want) && wrong++ == 0) {
                        first = std::to_string(x) + ", " + std::to_string(y) + " is " +
                                pixel_str(pixels[y * win_w + x]) + ", not " + pixel_str(want);
                    }
                }
            }
            EXPECT_EQ(wrong, 0) << first;
            if (c.frames > 0) {
                EXPECT_GT(checked_odd, 8 * c.frames);
            } else {
                EXPECT_EQ(checked_odd, 0);
            }

            EXPECT_FALSE(glIsEnabled(GL_BLEND));
            EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
            EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
            EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
        }
    }
    set_backface_culling(true);
}

// At 1.5 s, read where the shapes leave no doubt: the bars between the
// frames (rows 19 and 220 at this size), each frame's centre just off the
// bar's row, and ring pixels round the five frames of each row and none
// round a sixth.
TEST_F(SpaceTest, DesignHalfGrownAtOneAndAHalfSeconds) {
    const std::uint32_t plain = 0xFF336699, inverted = 0xFFCC9966;
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_design(1.5f);
    const int top_bar = 19, bottom_bar = 220;
    auto column = [](float x) { return static_cast<int>(x * win_w); };
    for (float x : {0.05f, 0.15f, 0.25f, 0.35f, 0.45f}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(pixel_near(read_pixel(column(x), top_bar), inverted));
        EXPECT_TRUE(pixel_near(read_pixel(column(1 - x), bottom_bar), inverted));
    }
    for (float x : {0.55f, 0.65f, 0.75f, 0.85f, 0.95f}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(pixel_near(read_pixel(column(x), top_bar), plain));
        EXPECT_TRUE(pixel_near(read_pixel(column(1 - x), bottom_bar), plain));
    }
    // Some pixel inverted within a frame's reach, off the bar's row.
    auto ring_near = [&](int cx, int cy, int bar) {
        for (int y = cy - 12; y <= cy + 12; y++) {
            for (int x = cx - 12; x <= cx + 12; x++) {
                if (y != bar && pixel_near(read_pixel(x, y), inverted)) {
                    return true;
                }
            }
        }
        return false;
    };
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        const float x = 0.1f * i + 0.1f;
        EXPECT_TRUE(pixel_near(read_pixel(column(x), top_bar - 1), plain));
        EXPECT_TRUE(pixel_near(read_pixel(column(1 - x), bottom_bar + 1), plain));
        EXPECT_EQ(ring_near(column(x), top_bar, top_bar), i < 5);
        EXPECT_EQ(ring_near(column(1 - x), bottom_bar, bottom_bar), i < 5);
    }
}

// Sky brightness around the projected origin: the mean of the largest
// channel over the 21-pixel square.
float brightness_around(const ScreenPoint& p) {
    float sum = 0;
    int n = 0;
    for (std::uint32_t c : read_pixels(p.x - 10, p.y - 10, 21, 21)) {
        sum += std::max({(c >> 16) & 0xFFu, (c >> 8) & 0xFFu, c & 0xFFu});
        n++;
    }
    return sum / n;
}

TEST_F(SpaceTest, GeneratedGalaxiesBrightenTheOriginWellAboveTheSky) {
    generate_into(dir, {"data/img/nebula_", "data/img/star.png", "data/galaxy", "data/stars"});
    build();
    play_to(3000);
    const ScreenPoint origin = project(Vector3(0, 0, 0), win_w, win_h);
    ASSERT_TRUE(origin.visible);
    const float with_galaxies = brightness_around(origin);

    // The same view with the stars only.
    drop();
    fs::remove("data/galaxy.psys");
    CaptureStderr();
    build();
    GetCapturedStderr();
    play_to(3000);
    const float sky = brightness_around(project(Vector3(0, 0, 0), win_w, win_h));
    // The stars alone give about 60 there, the galaxies over them 180.
    EXPECT_GT(with_galaxies, 2 * sky) << "sky " << sky;
    EXPECT_GT(with_galaxies - sky, 60) << "sky " << sky;
}

TEST_F(SpaceTest, MissingParticleFilesLeaveTheSkyAndTheOrnament) {
    write_sky(rgb(0.2f, 0.2f, 0.2f));
    CaptureStderr();
    build();
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("Error loading particle file: data/galaxy.psys"), std::string::npos) << err;
    EXPECT_NE(err.find("Error loading particle file: data/stars.psys"), std::string::npos) << err;
    for (std::uint32_t ms : {3000u, 12000u}) {
        SCOPED_TRACE(ms);
        play_to(ms);
        // Between the ornament's rows only the sky is left.
        EXPECT_TRUE(region_is(0, 40, win_w, win_h - 80, 0xFF333333));
        EXPECT_TRUE(pixel_near(read_pixel(win_w / 4, 19), 0xFFCCCCCC)) << "the top bar";
    }
}

TEST_F(SpaceTest, GalaxyCurveThatDoesNotLoadLeavesTheParticlesAtTheEmitter) {
    write_sky(rgb(0, 0, 0));
    write_file("data/galaxy.psys",
               std::string(still_sprites) + "spawn_offset_curve:data/nosuch.curve\n");
    write_file("data/stars.psys", "birth-rate:0\n");
    CaptureStderr();
    build();
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("psys: could not load spawn offset curve: data/nosuch.curve"),
              std::string::npos)
        << err;
    play_to(3000);
    EXPECT_TRUE(bright_near(project(Vector3(0, 0, 0), win_w, win_h), 2));
    for (const Vector3& p : {Vector3(40, 0, 0), Vector3(-40, 0, 0), Vector3(0, 0, 40)}) {
        EXPECT_FALSE(bright_near(project(p, win_w, win_h), 3)) << p.x << ", " << p.z;
    }
}

} // namespace
