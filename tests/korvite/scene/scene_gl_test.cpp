#include "korvite/scene/scene.h"

#include "common/log.h"
#include "korvite/draw.h"
#include "korvite/image.h"
#include "korvite/render_state.h"
#include "korvite/scene/psys_globals.h"
#include "math/math_expect.h"
#include "math/scalar.h"
#include "scene_fixtures.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Scenes under the GL harness (objects read the capability record): what
// they hold and own, and what a frame draws.

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using SceneTest = GLTest;

TEST_F(SceneTest, NewSceneDefaultsAndCubeCameras) {
    SceneView scene;
    for (const Light* light : scene.lights) {
        EXPECT_EQ(light, nullptr);
    }
    EXPECT_EQ(scene.get_active_camera(), nullptr);
    EXPECT_TRUE(scene.get_object_list()->empty());
    EXPECT_TRUE(scene.get_camera_list()->empty());
    for (const Color& c : {scene.get_ambient_light(), scene.bg_color}) {
        EXPECT_TRUE(near(Vector4(c.r, c.g, c.b, c.a), Vector4(0, 0, 0, 1), 0));
    }
    EXPECT_TRUE(scene.auto_clear);
    EXPECT_TRUE(scene.first_render);
    EXPECT_EQ(scene.frame_count, 0u);
    EXPECT_EQ(scene.get_frame_poly_count(), 0u);
    EXPECT_EQ(scene.get_poly_count(), 0u);
    EXPECT_FALSE(scene.halo_drawing);
    EXPECT_EQ(scene.halo_size, 10.0f);
    EXPECT_FALSE(scene.fog);
    for (const auto& cam : scene.cube_cam) {
        ASSERT_NE(cam, nullptr);
        EXPECT_EQ(cam->get_fov(), half_pi);
        EXPECT_EQ(cam->get_aspect(), 1.0f);
        EXPECT_TRUE(near(cam->get_position(time_none), Vector3(0, 0, -10), 0));
        EXPECT_TRUE(near(cam->get_target(time_none), Vector3(0, 0, 0), 0));
    }
}

TEST_F(SceneTest, SettingsAreStored) {
    SceneView scene;
    scene.set_poly_count(1234);
    EXPECT_EQ(scene.get_poly_count(), 1234u);
    scene.set_ambient_light(Color(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(scene.get_ambient_light().g, 0.5f);
    scene.set_halo_drawing(true);
    scene.set_halo_size(3);
    EXPECT_TRUE(scene.halo_drawing);
    EXPECT_EQ(scene.halo_size, 3.0f);
    // The fog's colour and range are kept only when it is switched on.
    scene.set_fog(false, Color(1, 0, 0, 1), 5, 50);
    EXPECT_FALSE(scene.fog);
    EXPECT_EQ(scene.fog_color.g, 1.0f);
    EXPECT_EQ(scene.fog_far, 0.0f);
    scene.set_fog(true, Color(1, 0, 0, 1), 5, 50);
    EXPECT_TRUE(scene.fog);
    EXPECT_EQ(scene.fog_color.g, 0.0f);
    EXPECT_EQ(scene.fog_near, 5.0f);
    EXPECT_EQ(scene.fog_far, 50.0f);
}

TEST_F(SceneTest, FirstCameraStaysActive) {
    Scene scene;
    Camera* first = front_camera();
    Camera* second = front_camera();
    scene.add_camera(first);
    scene.add_camera(second);
    EXPECT_EQ(scene.get_active_camera(), first);
    EXPECT_EQ(*scene.get_camera_list(), (std::list<Camera*>{first, second}));
    scene.set_active_camera(second);
    EXPECT_EQ(scene.get_active_camera(), second);
}

TEST_F(SceneTest, OpaqueObjectsGoFirstInReverseAndTranslucentLastInOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, float>> added; // name, alpha
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"opaque A, B, translucent T, U",
         {{"A", 1.0f}, {"B", 1.0f}, {"T", 0.5f}, {"U", 0.5f}},
         {"B", "A", "T", "U"}},
        {"interleaved", {{"T", 0.5f}, {"A", 1.0f}, {"U", 0.5f}, {"B", 1.0f}}, {"B", "A", "T", "U"}},
        {"0.99995 counts as opaque, 0.9998 not",
         {{"A", 0.99995f}, {"T", 0.9998f}, {"B", 1.0f}},
         {"B", "A", "T"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        int deletions = 0;
        for (const auto& [name, alpha] : c.added) {
            Object* o = new CountedPlane(&deletions, alpha);
            o->name = name;
            scene.add_object(o);
        }
        std::vector<std::string> order;
        for (const Object* o : *scene.get_object_list()) {
            order.push_back(o->name);
        }
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(SceneTest, LightSlotsBecomeGLLightsInOrderAndOnlyTheNextIsSwitchedOff) {
    Scene scene;
    scene.add_camera(front_camera());
    int deletions = 0;
    std::vector<Light*> added;
    for (int i = 0; i < 6; i++) {
        added.push_back(new CountedLight(&deletions, Vector3(float(i), 1, 2)));
        ASSERT_TRUE(scene.add_light(added.back()));
    }
    for (int slot : {1, 3, 4}) {
        ASSERT_TRUE(scene.remove_light(added[slot]));
        delete added[slot];
    }
    EXPECT_FALSE(scene.remove_light(added[1]));

    // Left on by something drawn before: GL light 3 follows the last one used
    // and is switched off; 4 is not touched.
    glEnable(GL_LIGHT3);
    glEnable(GL_LIGHT4);
    scene.render(0);
    const int used_slot[] = {0, 2, 5};
    for (int j = 0; j < 3; j++) {
        SCOPED_TRACE(j);
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + j));
        // The slot's light by its position: x is the slot's number (the
        // modelview in force was the view, which moves z only).
        std::array<float, 4> pos{};
        glGetLightfv(GL_LIGHT0 + j, GL_POSITION, pos.data());
        EXPECT_NEAR(pos[0], float(used_slot[j]), 1e-4f);
    }
    EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT4));
    glDisable(GL_LIGHT4);

    // A slot freed in the middle is the next one filled.
    Light* refill = new CountedLight(&deletions);
    ASSERT_TRUE(scene.add_light(refill));
    EXPECT_EQ(scene.get_light(nullptr), nullptr);
    refill->name = "refill";
    EXPECT_EQ(scene.get_light("refill"), refill);
    // The scene renders it as GL light 1 now, between slots 0 and 2.
    scene.render(0);
    std::array<float, 4> pos{};
    glGetLightfv(GL_LIGHT1, GL_POSITION, pos.data());
    EXPECT_NEAR(pos[0], 0.0f, 1e-4f);
    glGetLightfv(GL_LIGHT2, GL_POSITION, pos.data());
    EXPECT_NEAR(pos[0], 2.0f, 1e-4f);
}

TEST_F(SceneTest, NinthLightIsRefusedAndStaysTheCallers) {
    int owned = 0, refused = 0;
    {
        Scene scene;
        for (int i = 0; i < 8; i++) {
            EXPECT_TRUE(scene.add_light(new CountedLight(&owned)));
        }
        CountedLight ninth(&refused);
        ninth.name = "ninth";
        EXPECT_FALSE(scene.add_light(&ninth));
        EXPECT_EQ(scene.get_light("ninth"), nullptr);
        // All eight lights used: none is switched off.
        scene.add_camera(front_camera());
        scene.render(0);
        EXPECT_TRUE(glIsEnabled(GL_LIGHT7));
        glDisable(GL_LIGHT7);
    }
    EXPECT_EQ(owned, 8);
    EXPECT_EQ(refused, 1); // by its own scope, not the scene
}

TEST_F(SceneTest, LookupsByExactName) {
    Scene scene;
    int deletions = 0;
    Object* object = new CountedPlane(&deletions);
    object->name = "shared";
    Light* light = new CountedLight(&deletions);
    light->name = "shared";
    Light* lamp = new CountedLight(&deletions);
    lamp->name = "lamp";
    Camera* camera = new CountedCamera(&deletions);
    camera->name = "shared";
    Camera* eye = new CountedCamera(&deletions);
    eye->name = "eye";
    Curve* path = new CountedCurve(&deletions);
    path->set_name("path");
    std::vector<std::string> log;
    ParticleSystem* sparks = new CountedSystem(&deletions, &log, "sparks");
    ParticleSystem* twin = new CountedSystem(&deletions, &log, "sparks");
    scene.add_particle_sys(sparks);
    scene.add_particle_sys(twin);
    scene.add_camera(camera);
    scene.add_camera(eye);
    scene.add_light(light);
    scene.add_light(lamp);
    scene.add_object(object);
    scene.add_curve(path);

    EXPECT_EQ(scene.get_object("shared"), object);
    EXPECT_EQ(scene.get_light("shared"), light);
    EXPECT_EQ(scene.get_light("lamp"), lamp);
    EXPECT_EQ(scene.get_camera("shared"), camera);
    EXPECT_EQ(scene.get_camera("eye"), eye);
    EXPECT_EQ(scene.get_curve("path"), path);
    EXPECT_EQ(scene.get_particle_sys("sparks"), sparks); // the first of two
    EXPECT_EQ(scene.get_particle_sys("shared"), nullptr);
    EXPECT_EQ(scene.get_node("sparks"), nullptr); // systems are looked up on their own
    // An object before a light before a camera.
    EXPECT_EQ(scene.get_node("shared"), object);
    EXPECT_EQ(scene.get_node("lamp"), lamp);
    EXPECT_EQ(scene.get_node("eye"), eye);
    EXPECT_EQ(scene.get_node("path"), nullptr); // curves are no nodes
    for (const char* name : {"Shared", "shared ", "", "absent"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(scene.get_object(name), nullptr);
        EXPECT_EQ(scene.get_node(name), nullptr);
        EXPECT_EQ(scene.get_curve(name), nullptr);
        EXPECT_EQ(scene.get_particle_sys(name), nullptr);
    }
    // A null name finds nothing instead of crashing.
    EXPECT_EQ(scene.get_object(nullptr), nullptr);
    EXPECT_EQ(scene.get_light(nullptr), nullptr);
    EXPECT_EQ(scene.get_camera(nullptr), nullptr);
    EXPECT_EQ(scene.get_curve(nullptr), nullptr);
    EXPECT_EQ(scene.get_particle_sys(nullptr), nullptr);
    EXPECT_EQ(scene.get_node(nullptr), nullptr);
}

TEST_F(SceneTest, DeletingTheSceneDeletesWhatItHoldsOnce) {
    int objects = 0, cameras = 0, lights = 0, curves = 0, systems = 0, removed = 0;
    std::vector<std::string> log;
    auto scene = std::make_unique<Scene>();
    for (int i = 0; i < 3; i++) {
        scene->add_object(new CountedPlane(&objects, i == 1 ? 0.5f : 1.0f));
        scene->add_camera(new CountedCamera(&cameras));
        scene->add_curve(new CountedCurve(&curves));
        scene->add_particle_sys(new CountedSystem(&systems, &log, "ps"));
    }
    for (int i = 0; i < 4; i++) {
        scene->add_light(new CountedLight(&lights));
    }
    // Taken out: the caller's again. Its parent in the scene goes with the
    // scene and leaves it without one.
    Object* parent = *scene->get_object_list()->begin();
    auto taken = std::make_unique<CountedPlane>(&removed);
    taken->parent = parent;
    parent->children.push_back(taken.get());
    scene->add_object(taken.get());
    auto light = std::make_unique<CountedLight>(&removed);
    scene->add_light(light.get());
    auto system = std::make_unique<CountedSystem>(&removed, &log, "taken");
    scene->add_particle_sys(system.get());
    ASSERT_TRUE(scene->remove_object(taken.get()));
    ASSERT_TRUE(scene->remove_light(light.get()));
    ASSERT_TRUE(scene->remove_particle_sys(system.get()));
    EXPECT_FALSE(scene->remove_object(taken.get()));
    EXPECT_FALSE(scene->remove_particle_sys(system.get()));

    scene.reset();
    EXPECT_EQ(objects, 3);
    EXPECT_EQ(cameras, 3);
    EXPECT_EQ(lights, 4);
    EXPECT_EQ(curves, 3);
    EXPECT_EQ(systems, 3);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(taken->parent, nullptr);
}

// One frame of a scene that draws a red square in the middle over a blue
// background.
class ScenePixelTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        scene = std::make_unique<SceneView>();
        scene->set_background(Color(0, 0, 1, 1));
        square = emissive_plane(Vector3(), Vector3(0, 0, -1), 4, Color(1, 0, 0, 1));
        scene->add_object(square);
    }
    // The objects' buffers go with the context.
    void TearDown() override {
        scene.reset();
        GLTest::TearDown();
    }
    std::unique_ptr<SceneView> scene;
    Object* square = nullptr;
};

TEST_F(ScenePixelTest, ObjectInFrontOfTheBackground) {
    scene->add_camera(front_camera());
    scene->render(0);
    EXPECT_TRUE(pixel_near(read_pixel(128, 128), red));
    EXPECT_TRUE(pixel_near(read_pixel(2, 2), blue));
    EXPECT_TRUE(pixel_near(read_pixel(253, 253), blue));
    EXPECT_EQ(scene->get_frame_poly_count(), square->get_triangle_count());
}

TEST_F(ScenePixelTest, HiddenObjectIsNotDrawn) {
    scene->add_camera(front_camera());
    square->set_hidden(true);
    scene->render(0);
    EXPECT_TRUE(region_is(0, 0, 256, 256, blue));
    EXPECT_EQ(scene->get_frame_poly_count(), 0u);
}

TEST_F(ScenePixelTest, WithoutACameraNothingIsDrawnButFramesCount) {
    scene->render(0);
    scene->render(40);
    EXPECT_TRUE(region_is(0, 0, 256, 256, blue));
    EXPECT_EQ(scene->frame_count, 2u);
    EXPECT_FALSE(scene->first_render);
    // Once a camera is there, the frames go on counting.
    scene->add_camera(front_camera());
    scene->render(80);
    EXPECT_EQ(scene->frame_count, 3u);
    EXPECT_TRUE(pixel_near(read_pixel(128, 128), red));
}

TEST_F(ScenePixelTest, ParticleSystemsAdvanceAtTheTopLevelAlsoWithoutACamera) {
    int deletions = 0;
    std::vector<std::string> log;
    scene->add_particle_sys(new CountedSystem(&deletions, &log, "a"));
    scene->add_particle_sys(new CountedSystem(&deletions, &log, "b"));
    scene->render(1000);
    scene->render(1500);
    EXPECT_EQ(log, (std::vector<std::string>{"a update 1000", "b update 1000", "a update 1500",
                                             "b update 1500"}));
    EXPECT_EQ(psys::global_time, 1.5f);
    scene.reset(); // before the counter goes
    EXPECT_EQ(deletions, 2);
}

// After the objects, in the order they were added: a blue quad 2 units wide
// in front of the red square (4 units) covers its middle.
TEST_F(ScenePixelTest, ParticleSystemsAreDrawnAfterTheObjects) {
    int deletions = 0;
    std::vector<std::string> log;
    auto* quad = new CountedSystem(&deletions, &log, "quad");
    quad->set_params(opaque_quads(100, Color(0, 0, 1, 1))); // 2 units wide
    quad->set_position(Vector3(0, 0, -1), time_none);
    scene->add_particle_sys(quad);
    scene->add_particle_sys(new CountedSystem(&deletions, &log, "empty"));
    scene->add_camera(front_camera());
    scene->render(1000);
    scene->render(1100); // one birth
    EXPECT_EQ(log, (std::vector<std::string>{"quad update 1000", "empty update 1000", "quad draw",
                                             "empty draw", "quad update 1100", "empty update 1100",
                                             "quad draw", "empty draw"}));
    EXPECT_TRUE(pixel_near(read_pixel(128, 128), blue));
    // Near the square's edge, outside the quad, it stays red.
    EXPECT_TRUE(pixel_near(read_pixel(128 + 36, 128), red));
    EXPECT_TRUE(pixel_near(read_pixel(128 - 36, 128), red));
    scene.reset(); // before the counter goes
    EXPECT_EQ(deletions, 2);
}

TEST_F(ScenePixelTest, ClearingOnlyWhenAutomatic) {
    scene->add_camera(front_camera());
    scene->set_auto_clear(false);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene->render(0);
    EXPECT_TRUE(pixel_near(read_pixel(128, 128), red));
    EXPECT_TRUE(pixel_near(read_pixel(2, 2), 0xFF00FF00));
    scene->set_auto_clear(true);
    scene->render(0);
    EXPECT_TRUE(pixel_near(read_pixel(2, 2), blue));
}

TEST_F(ScenePixelTest, FramePolyCountLeavesOutCulledAndHiddenObjects) {
    scene->add_camera(front_camera());
    // Behind the camera, off to the side, and hidden in view.
    Object* behind = emissive_plane(Vector3(0, 0, -20), Vector3(0, 0, -1), 4, Color(0, 1, 0, 1));
    Object* aside = emissive_plane(Vector3(500, 0, 0), Vector3(0, 0, -1), 4, Color(0, 1, 0, 1));
    Object* hidden = new ObjSphere(1, 8);
    hidden->set_hidden(true);
    Object* sphere = new ObjSphere(1, 8);
    sphere->set_position(Vector3(3, 0, 0), time_none);
    for (Object* o : {behind, aside, hidden, sphere}) {
        scene->add_object(o);
    }
    scene->render(0);
    EXPECT_EQ(scene->get_frame_poly_count(),
              square->get_triangle_count() + sphere->get_triangle_count());
    // Counted afresh each frame.
    sphere->set_hidden(true);
    scene->render(0);
    EXPECT_EQ(scene->get_frame_poly_count(), square->get_triangle_count());
}

// Sequences write into the test's working directory.
class SequenceTest : public ScenePixelTest {
protected:
    static bool exists(const std::string& name) { return std::filesystem::exists(name); }
    static int shots() {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            n += entry.path().filename().string().rfind("korvite_shot", 0) == 0;
        }
        return n;
    }
    // The shots in the directory, in their numbers' order (the numbering
    // goes on from the process's earlier shots).
    static std::vector<std::string> shot_names() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("korvite_shot", 0) == 0) {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string shot_name(int i) {
        char name[32];
        std::snprintf(name, sizeof name, "korvite_shot%04d.tga", i);
        return name;
    }
    // The shot of the square: the rows across the middle, where the bar
    // goes, the same as rows above them that no bar reaches.
    static testing::AssertionResult shows_no_bar(const std::string& name) {
        int w = 0, h = 0;
        auto* pixels = static_cast<std::uint32_t*>(load_image(name.c_str(), &w, &h));
        if (!pixels || w != 256 || h != 256) {
            free_image(pixels);
            return testing::AssertionFailure() << name << " is not a 256x256 picture";
        }
        int mismatches = 0;
        std::string first;
        for (int x = 0; x < 256; x++) {
            const std::uint32_t bar = pixels[128 * w + x] | 0xFF000000u;
            const std::uint32_t above = pixels[100 * w + x] | 0xFF000000u;
            if (!pixel_near(bar, above) && mismatches++ == 0) {
                first = "(" + std::to_string(x) + ", 128) is " + pixel_str(bar) + ", above it " +
                        pixel_str(above);
            }
        }
        const bool square = pixel_near(pixels[128 * w + 128] | 0xFF000000u, red) &&
                            pixel_near(pixels[128 * w + 2] | 0xFF000000u, blue);
        free_image(pixels);
        if (mismatches) {
            return testing::AssertionFailure()
                   << name << ": " << mismatches << " pixels of the bar's row differ, first "
                   << first;
        }
        if (!square) {
            return testing::AssertionFailure() << name << " does not show the red square on blue";
        }
        return testing::AssertionSuccess();
    }
};

TEST_F(SequenceTest, FramesAreCapturedWithoutTheProgressBar) {
    scene->add_camera(front_camera());
    CaptureStderr();
    EXPECT_TRUE(scene->render_sequence(0, 1000, 25, "ignored"));
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("Sequence rendering is experimental"), std::string::npos) << err;
    EXPECT_EQ(scene->frame_count, 25u);
    EXPECT_EQ(shots(), 25);
    for (int i = 0; i < 25; i++) {
        EXPECT_TRUE(exists(shot_name(i))) << shot_name(i);
    }
    EXPECT_FALSE(exists("ignored"));
    // The last frame, drawn after 24 progress bars.
    EXPECT_TRUE(shows_no_bar(shot_name(24)));
}

// Without automatic clearing each frame is drawn over the one before, so a
// bar drawn after a capture would be in the next capture. This relies on the
// back buffer keeping its picture across the swap, as it does on Xvfb with
// llvmpipe; OpenGL leaves the back buffer undefined after a swap, so on
// another driver the test may pass without showing anything.
TEST_F(SequenceTest, FramesWithoutAutomaticClearingHoldNoProgressBar) {
    scene->add_camera(front_camera());
    scene->set_auto_clear(false);
    // The frames' background, which no frame clears again.
    clear(Color(0, 0, 1, 1));
    clear_zbuffer_stencil(1.0f, 0);
    CaptureStderr();
    EXPECT_TRUE(scene->render_sequence(0, 200, 25, nullptr));
    GetCapturedStderr();
    const std::vector<std::string> names = shot_names();
    ASSERT_EQ(names.size(), 5u);
    for (const std::string& name : names) {
        EXPECT_TRUE(shows_no_bar(name));
    }
}

TEST_F(SequenceTest, FrameRatesOutsideOneToAThousandAreRefused) {
    scene->add_camera(front_camera());
    for (int fps : {0, -25, 1001}) {
        SCOPED_TRACE(fps);
        CaptureStderr();
        EXPECT_FALSE(scene->render_sequence(0, 1000, fps, nullptr));
        const std::string err = GetCapturedStderr();
        EXPECT_NE(err.find("render_sequence: " + std::to_string(fps) + " frames per second"),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find("experimental"), std::string::npos);
    }
    EXPECT_EQ(scene->frame_count, 0u);
    EXPECT_EQ(shots(), 0);
    // The ends are allowed: 1000 fps gives a frame a millisecond.
    CaptureStderr();
    EXPECT_TRUE(scene->render_sequence(0, 3, 1000, nullptr));
    EXPECT_TRUE(scene->render_sequence(0, 1000, 1, nullptr));
    GetCapturedStderr();
    EXPECT_EQ(shots(), 4);
}

TEST_F(SequenceTest, EndNearTheLastMillisecondStillEnds) {
    scene->add_camera(front_camera());
    CaptureStderr();
    // Frames at end - 50 and end - 10; the next would wrap past 2^32.
    EXPECT_TRUE(scene->render_sequence(0xFFFFFFFFu - 50, 0xFFFFFFFFu, 25, nullptr));
    GetCapturedStderr();
    EXPECT_EQ(scene->frame_count, 2u);
    EXPECT_EQ(shots(), 2);
}

TEST_F(SequenceTest, AFrameThatCannotBeSavedEndsTheSequence) {
    scene->add_camera(front_camera());
    std::filesystem::create_directory("korvite_shot0001.tga");
    CaptureStderr();
    EXPECT_FALSE(scene->render_sequence(0, 1000, 25, nullptr));
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("render_sequence: frame at 40 ms not saved"), std::string::npos) << err;
    EXPECT_EQ(scene->frame_count, 2u);
    EXPECT_TRUE(exists("korvite_shot0000.tga"));
    EXPECT_FALSE(exists("korvite_shot0002.tga"));
}

} // namespace
