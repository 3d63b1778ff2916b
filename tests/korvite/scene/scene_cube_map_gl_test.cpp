#include "korvite/scene/scene.h"

#include "korvite/texture.h"
#include "scene_fixtures.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"
#include "support/gl_state.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Cube-map reflections: a reflective sphere at the origin inside a box of six
// emissive walls, each wall in two colours split along one axis. Every face of
// the sphere's cube map must hold its wall in OpenGL's cube-map orientation
// (the face's first row looking towards the wall's top as the convention puts
// it), darkened by the material's specular colour.

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

const float wall_distance = 5.0f;

struct Wall {
    const char* name;
    CubeMapFace face;
    Vector3 out;                  // from the centre to the wall
    Vector3 down;                 // the axis along which the wall is split
    Color pos_colour, neg_colour; // of the halves towards +down and -down
};

// The split axes alternate between the faces' rows and columns, so that both
// a mirrored and an upside-down face are caught.
const Wall walls[6] = {
    {"+x", CUBE_POSITIVE_X, Vector3(1, 0, 0), Vector3(0, 1, 0), Color(1, 0, 0, 1),
     Color(0, 1, 0, 1)},
    {"-x", CUBE_NEGATIVE_X, Vector3(-1, 0, 0), Vector3(0, 0, 1), Color(0, 0, 1, 1),
     Color(1, 1, 0, 1)},
    {"+y", CUBE_POSITIVE_Y, Vector3(0, 1, 0), Vector3(1, 0, 0), Color(1, 0, 1, 1),
     Color(0, 1, 1, 1)},
    {"-y", CUBE_NEGATIVE_Y, Vector3(0, -1, 0), Vector3(0, 0, 1), Color(1, 1, 1, 1),
     Color(1, 0.5f, 0, 1)},
    {"+z", CUBE_POSITIVE_Z, Vector3(0, 0, 1), Vector3(1, 0, 0), Color(0.5f, 1, 0, 1),
     Color(0, 0.5f, 1, 1)},
    {"-z", CUBE_NEGATIVE_Z, Vector3(0, 0, -1), Vector3(0, 1, 0), Color(0.5f, 0, 1, 1),
     Color(1, 0, 0.5f, 1)},
};

// The direction that OpenGL looks up at texel (s, t) of a face, each in
// 0..1: the inverse of the table that picks a face and (s, t) from a
// direction.
Vector3 face_direction(CubeMapFace face, float s, float t) {
    const float sc = 2 * s - 1, tc = 2 * t - 1;
    switch (face) {
    case CUBE_POSITIVE_X:
        return Vector3(1, -tc, -sc);
    case CUBE_NEGATIVE_X:
        return Vector3(-1, -tc, sc);
    case CUBE_POSITIVE_Y:
        return Vector3(sc, 1, tc);
    case CUBE_NEGATIVE_Y:
        return Vector3(sc, -1, -tc);
    case CUBE_POSITIVE_Z:
        return Vector3(sc, -tc, 1);
    default:
        return Vector3(-sc, -tc, -1);
    }
}

// Each channel as the frame buffer holds it, multiplied as the blending does
// by a factor stored the same way.
std::uint32_t darkened(const Color& c, float factor) {
    auto byte = [](float v) { return int(std::lround(v * 255)); };
    auto channel = [&](float v) { return std::uint32_t(byte(v) * byte(factor) / 255); };
    return 0xFF000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

class CubeMapTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        env = std::make_unique<Texture>(64, 64, TEX_CUBE_MAP);
        scene = std::make_unique<SceneView>();
        scene->set_background(Color(0.2f, 0.2f, 0.2f, 1));
        for (const Wall& w : walls) {
            // Two squares of the wall's size, each reaching past the edge of
            // the box behind the walls beside it.
            const float side = 2 * wall_distance;
            halves.push_back(emissive_plane(w.out * wall_distance + w.down * wall_distance, -w.out,
                                            side, w.pos_colour));
            halves.push_back(emissive_plane(w.out * wall_distance - w.down * wall_distance, -w.out,
                                            side, w.neg_colour));
        }
        for (Object* o : halves) {
            scene->add_object(o);
        }
        sphere = new ObjSphere(1, 24);
        Material* m = sphere->get_material_ptr();
        *m = Material(Color(0, 0, 0, 1));
        m->specular_color = Color(0.5f, 0.5f, 0.5f, 1);
        m->env_intensity = 1;
        m->set_texture(env.get(), TEXTYPE_ENVMAP);
        scene->add_object(sphere);
        camera = new TargetCamera(Vector3(0, 0, -3), Vector3());
        scene->add_camera(camera);
    }

    // Sets every half of every wall to one colour.
    void paint_walls(const Color& c) {
        for (Object* o : halves) {
            o->get_material_ptr()->emissive_color = c;
        }
    }

    // The texels of the face that differ from the wall seen through them,
    // darkened by factor; names the first.
    testing::AssertionResult face_shows_wall(const Wall& w, float factor) {
        const std::vector<std::uint32_t> px = locked(*env, w.face);
        if (px.size() != 64u * 64u) {
            return testing::AssertionFailure() << "face " << w.name << " cannot be locked";
        }
        int mismatches = 0;
        std::string first;
        for (int r = 0; r < 64; r++) {
            for (int c = 0; c < 64; c++) {
                const Vector3 d = face_direction(w.face, (c + 0.5f) / 64, (r + 0.5f) / 64);
                const bool pos_half = dot_product(d, w.down) > 0;
                const std::uint32_t want = darkened(pos_half ? w.pos_colour : w.neg_colour, factor);
                const std::uint32_t got = px[r * 64 + c] | 0xFF000000u;
                if (!pixel_near(got, want, 3) && mismatches++ == 0) {
                    first = "(" + std::to_string(c) + ", " + std::to_string(r) + ") is " +
                            pixel_str(got) + ", not " + pixel_str(want);
                }
            }
        }
        if (mismatches) {
            return testing::AssertionFailure()
                   << "face " << w.name << ": " << mismatches << " texels differ, first " << first;
        }
        return testing::AssertionSuccess();
    }

    // The middle texel of each face.
    std::vector<std::uint32_t> face_middles() {
        std::vector<std::uint32_t> middles;
        for (const Wall& w : walls) {
            const std::vector<std::uint32_t> px = locked(*env, w.face);
            middles.push_back(px.empty() ? 0 : px[10 * 64 + 10] | 0xFF000000u);
        }
        return middles;
    }

    // Both made with the context and gone before it goes.
    void TearDown() override {
        scene.reset();
        env.reset();
        GLTest::TearDown();
    }

    std::unique_ptr<Texture> env;
    std::unique_ptr<SceneView> scene;
    std::vector<Object*> halves;
    Object* sphere = nullptr;
    Camera* camera = nullptr;
};

TEST_F(CubeMapTest, EachFaceHoldsItsWallDarkenedInTheCubeMapOrientation) {
    scene->render(0);
    for (const Wall& w : walls) {
        EXPECT_TRUE(face_shows_wall(w, 0.5f));
    }
    EXPECT_FALSE(sphere->get_render_params().hidden);
    EXPECT_EQ(scene->get_active_camera(), camera);
}

TEST_F(CubeMapTest, SphereSeenByTheCameraReflectsTheWallBehindTheCamera) {
    scene->render(0);
    // The camera looks along +z from inside the box: just above the
    // sphere's middle the reflection turns back and up to the -z wall's
    // upper half, just below it to the lower half.
    const Wall& behind = walls[5];
    EXPECT_TRUE(pixel_near(read_pixel(128, 118), darkened(behind.pos_colour, 0.5f), 3));
    EXPECT_TRUE(pixel_near(read_pixel(128, 138), darkened(behind.neg_colour, 0.5f), 3));
    // Beside the sphere, the +z wall itself, split along x at the middle.
    EXPECT_TRUE(pixel_near(read_pixel(8, 128), packed(walls[4].neg_colour), 2));
    EXPECT_TRUE(pixel_near(read_pixel(247, 128), packed(walls[4].pos_colour), 2));
}

TEST_F(CubeMapTest, FrameAfterCubeFacesIsClearedWithoutAutomaticClearing) {
    // The last face leaves its picture and depths in the window's lower left
    // corner; the frame over it must start afresh.
    scene->set_auto_clear(false);
    scene->render(0);
    EXPECT_TRUE(region_is(0, 256 - 64, 64, 64, packed(walls[4].neg_colour), 2));
}

// The cube cameras turn the front face round; a plain Camera, which leaves
// the front face alone, draws the main view with the one it found, so the
// walls beside the sphere show the same with a cube map as without one.
TEST_F(CubeMapTest, PlainCameraDrawsWithTheFrontFaceItFound) {
    auto* plain = new Camera(Vector3(0, 0, -3), Quaternion());
    scene->add_camera(plain);
    scene->set_active_camera(plain);
    ASSERT_EQ(get_int(GL_FRONT_FACE), GL_CW);
    std::uint32_t beside[2][2];
    for (int cube_mapped = 0; cube_mapped < 2; cube_mapped++) {
        SCOPED_TRACE(cube_mapped ? "with a cube map" : "without");
        sphere->get_material_ptr()->set_texture(cube_mapped ? env.get() : nullptr, TEXTYPE_ENVMAP);
        scene->render(0);
        EXPECT_EQ(get_int(GL_FRONT_FACE), GL_CW);
        beside[cube_mapped][0] = read_pixel(8, 128);
        beside[cube_mapped][1] = read_pixel(247, 128);
        EXPECT_TRUE(pixel_near(beside[cube_mapped][0], packed(walls[4].neg_colour), 2));
        EXPECT_TRUE(pixel_near(beside[cube_mapped][1], packed(walls[4].pos_colour), 2));
    }
    EXPECT_EQ(beside[1][0], beside[0][0]);
    EXPECT_EQ(beside[1][1], beside[0][1]);
    EXPECT_TRUE(face_shows_wall(walls[4], 0.5f));
}

TEST_F(CubeMapTest, ReflectionStrengthIsSpecularTimesEnvironmentIntensity) {
    Material* m = sphere->get_material_ptr();
    m->specular_color = Color(1, 0.5f, 1, 1);
    m->env_intensity = 0.5f;
    paint_walls(Color(1, 1, 0.5f, 1));
    scene->render(0);
    for (std::uint32_t p : face_middles()) {
        EXPECT_TRUE(pixel_near(p, 0xFF804040, 3)) << pixel_str(p);
    }
}

TEST_F(CubeMapTest, UpdatesArePacedByTheMaterial) {
    struct Case {
        const char* name;
        bool automatic;
        int interval;
        std::vector<int> updated; // frames 0..7 that render the faces
    };
    const Case cases[] = {
        {"automatic update off: the first frame only", false, 1, {0}},
        {"every third frame", true, 3, {0, 3, 6}},
        {"every frame", true, 1, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"an interval below 1 is every frame", true, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    const Color frame_colour[8] = {Color(1, 0, 0, 1),    Color(0, 1, 0, 1), Color(0, 0, 1, 1),
                                   Color(1, 1, 0, 1),    Color(1, 0, 1, 1), Color(0, 1, 1, 1),
                                   Color(1, 0.5f, 0, 1), Color(1, 1, 1, 1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As a new scene would start.
        scene->frame_count = 0;
        scene->first_render = true;
        sphere->set_auto_global(c.automatic);
        sphere->get_material_ptr()->auto_refl_upd = c.interval;
        int last_update = -1;
        for (int frame = 0; frame < 8; frame++) {
            SCOPED_TRACE(frame);
            paint_walls(frame_colour[frame]);
            scene->render(frame * 40);
            for (int u : c.updated) {
                last_update = u == frame ? frame : last_update;
            }
            for (std::uint32_t p : face_middles()) {
                EXPECT_TRUE(pixel_near(p, darkened(frame_colour[last_update], 0.5f), 3))
                    << pixel_str(p);
            }
            EXPECT_FALSE(sphere->get_render_params().hidden);
        }
    }
}

// The six faces' texels.
std::vector<std::vector<std::uint32_t>> faces_of(Texture& env) {
    std::vector<std::vector<std::uint32_t>> faces;
    for (const Wall& w : walls) {
        faces.push_back(locked(env, w.face));
    }
    return faces;
}

TEST_F(CubeMapTest, HiddenObjectIsNeitherDrawnNorRenderedInto) {
    sphere->get_material_ptr()->set_texture(nullptr, TEXTYPE_ENVMAP);
    scene->render(0);
    const unsigned long with_sphere = scene->get_frame_poly_count();

    sphere->get_material_ptr()->set_texture(env.get(), TEXTYPE_ENVMAP);
    scene->first_render = true;
    const auto before = faces_of(*env);
    sphere->set_hidden(true);
    scene->render(0);
    EXPECT_EQ(faces_of(*env), before);
    // The +z wall where the sphere would be.
    EXPECT_TRUE(pixel_near(read_pixel(120, 128), packed(walls[4].neg_colour), 2));
    EXPECT_EQ(scene->get_frame_poly_count(), with_sphere - sphere->get_triangle_count());
}

TEST_F(CubeMapTest, NestedRendersAddNoTrianglesAndNoFrames) {
    sphere->get_material_ptr()->set_texture(nullptr, TEXTYPE_ENVMAP);
    scene->render(0);
    const unsigned long top_level = scene->get_frame_poly_count();
    EXPECT_GT(top_level, sphere->get_triangle_count());

    sphere->get_material_ptr()->set_texture(env.get(), TEXTYPE_ENVMAP);
    scene->render(40);
    EXPECT_EQ(scene->frame_count, 2u);
    EXPECT_EQ(scene->get_frame_poly_count(), top_level);
}

// A particle between the sphere and the +x wall shows in that face only; the
// systems are drawn in every face, then updated once, then drawn in the frame.
TEST_F(CubeMapTest, ParticleSystemsAreDrawnIntoTheFaces) {
    int deletions = 0;
    std::vector<std::string> log;
    auto* quad = new CountedSystem(&deletions, &log, "quad");
    quad->set_params(opaque_quads(250, Color(0, 0, 1, 1))); // 5 units wide
    quad->set_position(Vector3(3, 0, 0), time_none);
    scene->add_particle_sys(quad);
    scene->render(1000);
    scene->render(1100); // the birth comes after this frame's faces
    log.clear();
    scene->render(1100);
    std::vector<std::string> expected(6, "quad draw");
    expected.push_back("quad update 1100");
    expected.push_back("quad draw");
    EXPECT_EQ(log, expected);
    const std::vector<std::uint32_t> px = locked(*env, CUBE_POSITIVE_X);
    ASSERT_EQ(px.size(), 64u * 64u);
    EXPECT_TRUE(pixel_near(px[32 * 64 + 32] | 0xFF000000u, darkened(Color(0, 0, 1, 1), 0.5f), 3))
        << pixel_str(px[32 * 64 + 32]);
    EXPECT_TRUE(face_shows_wall(walls[1], 0.5f));
    scene.reset(); // before the counter goes
    EXPECT_EQ(deletions, 1);
}

TEST_F(CubeMapTest, RenderingIntoAnObjectWithoutACubeMapWarns) {
    Texture flat(64, 64, TEX_2D);
    const struct {
        const char* name;
        Texture* env;
    } cases[] = {{"no environment map", nullptr}, {"a 2D environment map", &flat}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sphere->get_material_ptr()->set_texture(c.env, TEXTYPE_ENVMAP);
        CaptureStderr();
        scene->render_cube_map(sphere, 0);
        EXPECT_NE(
            GetCapturedStderr().find("W: tried to render_cube_map() on a non-cubemapped object"),
            std::string::npos);
        // A frame renders no such map, and does not warn.
        CaptureStderr();
        scene->render(0);
        EXPECT_EQ(GetCapturedStderr(), "");
    }
}

// A window smaller than the cube map in one side.
class SmallWindowCubeMapTest : public CubeMapTest {
protected:
    std::string config() const override { return gl_test_config(128, 48); }
};

TEST_F(SmallWindowCubeMapTest, CubeMapThatDoesNotFitTheWindowIsLeftAsItWas) {
    CaptureStderr();
    Texture sizeless(0, 0, TEX_CUBE_MAP); // has no frame to copy into
    GetCapturedStderr();
    const struct {
        const char* name;
        Texture* env;
        const char* warning;
    } cases[] = {
        {"higher than the window", env.get(),
         "W: render_cube_map: cannot render into a 64x64 cube map in a 128x48 window\n"},
        {"without a size", &sizeless,
         "W: render_cube_map: cannot render into a 0x0 cube map in a 128x48 window\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sphere->get_material_ptr()->set_texture(c.env, TEXTYPE_ENVMAP);
        const auto before = faces_of(*c.env);
        // A cube map that fits is rendered into beside it.
        Texture fits(32, 32, TEX_CUBE_MAP);
        Object* small = new ObjSphere(1, 8);
        small->set_position(Vector3(2, 0, 0), time_none);
        small->get_material_ptr()->set_texture(&fits, TEXTYPE_ENVMAP);
        scene->add_object(small);
        const auto small_before = faces_of(fits);

        CaptureStderr();
        scene->render(0);
        scene->render(40);
        // Once for the texture, naming its size.
        EXPECT_EQ(GetCapturedStderr(), c.warning);
        EXPECT_EQ(faces_of(*c.env), before);
        EXPECT_NE(faces_of(fits), small_before);
        EXPECT_FALSE(sphere->get_render_params().hidden);
        ASSERT_TRUE(scene->remove_object(small));
        delete small;
    }
}

} // namespace
