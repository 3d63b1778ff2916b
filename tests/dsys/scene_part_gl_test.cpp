#include "dsys/scene_part.h"

#include "demo_gl_fixture.h"
#include "korvite/scene/scene_fixtures.h"
#include "korvite/texture.h"
#include "support/gl_pixels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Scene parts driven by the demo system on the fake clock: what they draw,
// at which time, which scene they delete, and a failed scene file.

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

class ScenePartTest : public DemoGLTest {
protected:
    // Scene parts go before the context: their scenes hold buffer objects.
    void TearDown() override {
        for (auto& p : scene_parts) {
            dsys::stop_part(p.get());
            dsys::remove_part(p.get());
        }
        scene_parts.clear();
        DemoGLTest::TearDown();
    }

    template <typename... Args>
    dsys::ScenePart* add_scene_part(Args... args) {
        scene_parts.push_back(std::make_unique<dsys::ScenePart>(args...));
        dsys::add_part(scene_parts.back().get());
        return scene_parts.back().get();
    }

    // A part drawn after the others that reads the window's middle and a
    // corner.
    void add_probe() {
        add("~probe")->on_draw = [this](TestPart&) {
            middle = read_pixel(160, 120);
            corner = read_pixel(5, 5);
        };
    }

    // One frame of the script's demo.
    void run_frame_at(std::uint32_t t) {
        CaptureStdout();
        EXPECT_EQ(frame_at(t), 0);
        GetCapturedStdout();
    }

    std::vector<std::unique_ptr<dsys::ScenePart>> scene_parts;
    std::uint32_t middle = 0, corner = 0;
};

// A scene whose camera looks at a square of the colour in the middle.
Scene* square_scene(const Color& colour, Object** square = nullptr) {
    auto* scene = new Scene;
    scene->add_camera(front_camera());
    Object* o = emissive_plane(Vector3(), Vector3(0, 0, -1), 4, colour);
    scene->add_object(o);
    if (square) {
        *square = o;
    }
    return scene;
}

TEST_F(ScenePartTest, WithoutASceneOnlyTheClearIsDrawn) {
    write_file("junk.3ds", "not a 3DS file\n");
    struct Case {
        const char* name;
        const char* file; // null: no scene given
        bool clear;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"null scene", nullptr, false, white},
        {"null scene, cleared", nullptr, true, black},
        {"missing file", "missing.3ds", false, white},
        {"non-3DS file, cleared", "junk.3ds", true, black},
    };
    add("a")->on_draw = [](TestPart&) { fill_rect(0, 0, 320, 240, 1, 1, 1); };
    add_probe();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureStderr();
        dsys::ScenePart* part = c.file ? add_scene_part("s", c.file)
                                       : add_scene_part("s", static_cast<Scene*>(nullptr));
        GetCapturedStderr();
        ASSERT_EQ(dsys::get_part("s"), part);
        script(std::string("0 SET_CLEAR s ") + (c.clear ? "true" : "false") +
               "\n0 START_PART a\n0 START_PART s\n0 START_PART ~probe\n1000 END\n");
        ASSERT_TRUE(dsys::start_demo());
        run_frame_at(0);
        EXPECT_EQ(dsys::get_running("s"), part);
        EXPECT_TRUE(pixel_near(middle, c.expected));
        EXPECT_TRUE(pixel_near(corner, c.expected));
        dsys::end_demo();
        dsys::stop_part(part);
        dsys::remove_part(part);
        scene_parts.clear();
    }
}

TEST_F(ScenePartTest, RendersAtThePartsLocalTime) {
    // The square is in the middle at 2500 ms only, far to either side just
    // before and after.
    Object* square = nullptr;
    Scene* scene = square_scene(Color(1, 0, 0, 1), &square);
    for (const auto& [t, x] : {std::pair{2499u, -100.0f}, {2500u, 0.0f}, {2501u, 100.0f}}) {
        square->add_keyframe(
            Keyframe(PRS(Vector3(x, 0, 0), Quaternion(), Vector3(1, 1, 1), Vector3()), t));
    }
    add_scene_part("s", scene);
    add_probe();
    script("0 START_PART ~probe\n10000 START_PART s\n20000 END\n");
    ASSERT_TRUE(dsys::start_demo());
    const struct {
        std::uint32_t demo_time;
        std::uint32_t expected;
    } frames[] = {{10000, black}, {12499, black}, {12500, red}, {12501, black}, {15000, black}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.demo_time);
        run_frame_at(f.demo_time);
        EXPECT_TRUE(pixel_near(middle, f.expected));
    }
}

TEST_F(ScenePartTest, SetSceneDrawsTheNewSceneAndDeletesOnlyTheOneHeld) {
    int first_deleted = 0, second_deleted = 0;
    // Each with a hidden plane that counts its deletion.
    Scene* first = square_scene(Color(1, 0, 0, 1));
    Scene* second = square_scene(Color(0, 1, 0, 1));
    for (auto [scene, count] : {std::pair{first, &first_deleted}, {second, &second_deleted}}) {
        Object* counted = new CountedPlane(count);
        counted->set_hidden(true);
        scene->add_object(counted);
    }

    auto part = std::make_unique<dsys::ScenePart>("s", first);
    dsys::add_part(part.get());
    add_probe();
    script("0 START_PART s\n0 START_PART ~probe\n1000 END\n");
    ASSERT_TRUE(dsys::start_demo());
    run_frame_at(0);
    EXPECT_TRUE(pixel_near(middle, red));
    part->set_scene(second);
    run_frame_at(40);
    EXPECT_TRUE(pixel_near(middle, green));

    dsys::end_demo();
    dsys::stop_part(part.get());
    dsys::remove_part(part.get());
    part.reset();
    EXPECT_EQ(second_deleted, 1);
    EXPECT_EQ(first_deleted, 0);
    delete first;
    EXPECT_EQ(first_deleted, 1);
}

TEST_F(ScenePartTest, FailedSceneFileLogsTheLoaderThenOneError) {
    write_file("junk.3ds", "not a 3DS file\n");
    for (const char* file : {"missing.3ds", "junk.3ds"}) {
        SCOPED_TRACE(file);
        CaptureStderr();
        dsys::ScenePart part("exhibit", file);
        const std::string err = GetCapturedStderr();
        const std::string own = std::string("E: ScenePart: exhibit, failed loading scene: ") + file;
        const std::size_t loader = err.find("load_scene"), at = err.find(own);
        EXPECT_NE(loader, std::string::npos) << err;
        EXPECT_NE(at, std::string::npos) << err;
        EXPECT_LT(loader, at) << err;
        // The last line, and the only one of the part's.
        EXPECT_EQ(err.substr(at), own + "\n") << err;
        EXPECT_EQ(err.find("ScenePart:"), err.rfind("ScenePart:")) << err;
    }
}

TEST_F(ScenePartTest, PictureInATargetSurvivesTheCubePassNestedOverIt) {
    // The square fills the upper right quarter of the view; a reflective
    // sphere behind the camera is never seen but renders its cube map each
    // frame, over the part's target, in the same corner of the frame buffer.
    auto* scene = new Scene;
    scene->set_background(Color(0, 0, 0.5f, 1));
    scene->set_auto_clear(false);
    scene->add_camera(front_camera());
    scene->add_object(emissive_plane(Vector3(10, 10, 0), Vector3(0, 0, -1), 20, Color(1, 0, 0, 1)));
    Texture env(64, 64, TEX_CUBE_MAP);
    Object* sphere = new ObjSphere(1, 12);
    sphere->set_position(Vector3(0, 0, -20), time_none);
    Material* m = sphere->get_material_ptr();
    m->specular_color = Color(0.5f, 0.5f, 0.5f, 1);
    m->set_texture(&env, TEXTYPE_ENVMAP);
    scene->add_object(sphere);
    add_scene_part("s", scene);
    add_probe();

    script("0 SET_RTARGET s t0\n0 START_PART s\n0 START_PART ~probe\n1000 END\n");
    ASSERT_TRUE(dsys::start_demo());
    run_frame_at(0);

    // The face looking away from everything: the background, darkened.
    const std::vector<std::uint32_t> face = locked(env, CUBE_NEGATIVE_Z);
    ASSERT_EQ(face.size(), 64u * 64u);
    EXPECT_TRUE(pixel_near(face[32 * 64 + 32] | 0xFF000000u, 0xFF000040, 2));

    // The target holds the part's picture at its own size (256 x 128, rows
    // top first), not the face left in its corner.
    Texture* t0 = dsys::tex[0];
    const std::vector<std::uint32_t> target = locked(*t0);
    ASSERT_EQ(target.size(), 256u * 128u);
    auto at = [&](int x, int y) { return target[y * 256 + x] | 0xFF000000u; };
    EXPECT_TRUE(pixel_near(at(200, 30), red));
    EXPECT_TRUE(pixel_near(at(60, 30), 0xFF000080));
    EXPECT_TRUE(pixel_near(at(200, 100), 0xFF000080));
    for (int y : {70, 100, 127}) {
        for (int x : {0, 10, 40, 63}) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            EXPECT_TRUE(pixel_near(at(x, y), 0xFF000080));
        }
    }
}

} // namespace
