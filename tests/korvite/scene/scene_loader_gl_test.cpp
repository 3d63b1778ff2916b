#include "korvite/scene/scene_loader.h"

#include "builder_3ds.h"
#include "korvite/image.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/object.h"
#include "korvite/scene/scene.h"
#include "korvite/texman.h"
#include "korvite/texture.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// 3DS scenes with texture maps and automatic reflections, loaded under the
// graphics context with the loader's own texture look-ups: images from the
// data path, registered with the texture manager, and cube maps.

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// A square of side 2 in the file's x-z plane, winding counter-clockwise seen
// from -y, with a still node at the origin.
void add_square(Scene3ds* s, const char* name, const char* material) {
    Mesh3ds m;
    m.name = name;
    m.points = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    m.texels = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const std::array<std::uint16_t, 3>& f :
         {std::array<std::uint16_t, 3>{0, 1, 2}, std::array<std::uint16_t, 3>{0, 2, 3}}) {
        Face3ds face;
        face.points = f;
        face.material = material;
        m.faces.push_back(face);
    }
    s->meshes.push_back(m);
    Node3ds n;
    n.name = name;
    n.id = static_cast<std::uint16_t>(s->nodes.size());
    s->nodes.push_back(n);
}

class SceneLoaderGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        std::filesystem::create_directories("data/img");
        set_scene_data_path("data/img");
    }
    void TearDown() override {
        set_scene_data_path(nullptr);
        GLTest::TearDown();
    }

    // A w x h image of one colour as an uncompressed TGA file.
    void write_image(const char* path, int w, int h, std::uint32_t colour) {
        std::vector<std::uint32_t> pixels(std::size_t(w) * h, colour);
        ASSERT_EQ(save_image(path, pixels.data(), w, h, IMG_FMT_TGA), 0);
    }

    std::unique_ptr<Scene> load(const Scene3ds& records, std::string* err) {
        std::string fault;
        EXPECT_TRUE(save_3ds("scene.3ds", records, &fault)) << fault;
        CaptureStderr();
        std::unique_ptr<Scene> scene(load_scene("scene.3ds"));
        *err = GetCapturedStderr();
        return scene;
    }
};

TEST_F(SceneLoaderGLTest, MapsAreLoadedFromTheDataPathAndRegisteredThere) {
    write_image("data/img/brick.tga", 4, 2, 0xFFFF0000u);
    write_image("data/img/detail.tga", 2, 2, 0xFF00FF00u);
    write_image("data/img/bump.tga", 8, 8, 0xFF808080u);
    Scene3ds s;
    Material3ds m;
    m.name = "brick";
    m.texture1.name = "MAPS\\BRICK.TGA";
    m.texture2.name = "Detail.tga";
    m.self_illum_map.name = "GLOW.TGA";
    m.bump.name = "maps\\bump.tga";
    s.materials.push_back(m);
    add_square(&s, "Front", "brick");
    add_square(&s, "Back", "brick");
    std::string err;
    std::unique_ptr<Scene> scene = load(s, &err);
    ASSERT_TRUE(scene);
    // The texture manager reports the image that is not there.
    EXPECT_NE(err.find("data/img/glow.tga"), std::string::npos) << err;

    Texture* brick = find_texture("data/img/brick.tga");
    Texture* detail = find_texture("data/img/detail.tga");
    Texture* bump = find_texture("data/img/bump.tga");
    ASSERT_TRUE(brick && detail && bump);
    EXPECT_EQ(brick->x, 4);
    EXPECT_EQ(brick->y, 2);
    EXPECT_EQ(find_texture("data/img/glow.tga"), nullptr);
    // Both objects share the registered textures.
    for (const char* name : {"Front", "Back"}) {
        SCOPED_TRACE(name);
        const Material& mat = *scene->get_object(name)->get_material_ptr();
        EXPECT_EQ(mat.tex[TEXTYPE_PRIMARY], brick);
        EXPECT_EQ(mat.tex[TEXTYPE_SECONDARY], detail);
        EXPECT_EQ(mat.tex[TEXTYPE_ENVMAP], nullptr);
        EXPECT_EQ(mat.tex[TEXTYPE_SELF_ILLUM], nullptr);
        EXPECT_EQ(mat.tex[TEXTYPE_BUMPMAP], nullptr);
    }
    // The manager keeps them when the scene goes.
    scene.reset();
    EXPECT_EQ(find_texture("data/img/brick.tga"), brick);
}

// It takes the place of the reflection map.
TEST_F(SceneLoaderGLTest, AutomaticReflectionIsACubeMapOfItsOwn) {
    write_image("data/img/env.tga", 2, 2, 0xFF0000FFu);
    Scene3ds s;
    Material3ds m;
    m.name = "chrome";
    m.reflection = {"ENV.TGA", 0.5f};
    m.auto_reflection = AutoReflection3ds{0, 5, 64, 1};
    s.materials.push_back(m);
    add_square(&s, "Front", "chrome");
    add_square(&s, "Back", "chrome");
    std::string err;
    std::unique_ptr<Scene> scene = load(s, &err);
    EXPECT_EQ(err, "");
    ASSERT_TRUE(scene);
    Texture* cubes[2];
    for (int i = 0; i < 2; ++i) {
        const Material& mat = *scene->get_object(i ? "Back" : "Front")->get_material_ptr();
        cubes[i] = mat.tex[TEXTYPE_ENVMAP];
        ASSERT_TRUE(cubes[i]);
        EXPECT_EQ(cubes[i]->get_type(), TEX_CUBE_MAP);
        EXPECT_EQ(locked(*cubes[i], CUBE_NEGATIVE_Z).size(), 64u * 64u);
        EXPECT_FALSE(mat.auto_refl);
        EXPECT_FLOAT_EQ(mat.env_intensity, 0.5f);
    }
    EXPECT_NE(cubes[0], cubes[1]);
    // Registered: the manager frees them with the context (the leak check
    // of the sanitized build sees one that it does not).
}

// The file's camera looks at a self-illuminated textured square: it shows
// only when the axes, the face order and the texture come through.
TEST_F(SceneLoaderGLTest, SquareSeenThroughTheFilesCameraShowsItsTexture) {
    write_image("data/img/brick.tga", 2, 2, 0xFFFF0000u);
    Scene3ds s;
    Material3ds m;
    m.name = "glow";
    m.ambient = m.diffuse = m.specular = {0, 0, 0};
    m.self_illum = true;
    m.texture1.name = "MAPS\\BRICK.TGA";
    s.materials.push_back(m);
    add_square(&s, "Square", "glow");
    Camera3ds c;
    c.name = "Camera01";
    c.position = {0, -10, 0};
    c.fov = 60;
    s.cameras.push_back(c);
    std::string err;
    std::unique_ptr<Scene> scene = load(s, &err);
    EXPECT_EQ(err, "self illuminating material: glow\n");
    ASSERT_TRUE(scene);
    scene->render(0);
    EXPECT_TRUE(region_is(112, 112, 32, 32, 0xFFFF0000u));
    EXPECT_TRUE(pixel_near(read_pixel(4, 4), 0xFF000000u));

    // Seen from behind, the square is culled.
    scene->get_camera("Camera01")->set_position(Vector3(0, 0, 10), time_none);
    scene->render(0);
    EXPECT_TRUE(region_is(112, 112, 32, 32, 0xFF000000u));
}

} // namespace
