// The sky cube drawn for real from its centre: which image each face shows
// and which way up, that neighbouring generated faces meet without a seam,
// the turned cube, and faces whose image is missing.
#include "parts/skycube.h"

#include "datagen/data_fixture.h"
#include "image_writer.h"
#include "korvite/material.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/object.h"
#include "korvite/scene/scene.h"
#include "korvite/texman.h"
#include "korvite/texture.h"
#include "math/quaternion.h"
#include "math/scalar.h"
#include "parts_fixtures.h"
#include "sky.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

constexpr int win_w = 320, win_h = 240;

// The faces in building order: the direction from the centre to each, and
// the up vector of a camera looking that way (as the scene's cube cameras).
struct FaceView {
    const char* code;
    Vector3 out, up;
};
const FaceView face_views[6] = {
    {"py", Vector3(0, 1, 0), Vector3(0, 0, -1)}, {"ny", Vector3(0, -1, 0), Vector3(0, 0, 1)},
    {"pz", Vector3(0, 0, 1), Vector3(0, 1, 0)},  {"nz", Vector3(0, 0, -1), Vector3(0, 1, 0)},
    {"px", Vector3(1, 0, 0), Vector3(0, 1, 0)},  {"nx", Vector3(-1, 0, 0), Vector3(0, 1, 0)},
};

const Rgba face_colours[6] = {rgb(0.8f, 0, 0),    rgb(0, 0.8f, 0),    rgb(0, 0, 0.8f),
                              rgb(0.8f, 0.8f, 0), rgb(0.8f, 0, 0.8f), rgb(0, 0.8f, 0.8f)};
const Rgba marker = rgb(1, 1, 1);

class SkyCubeTest : public GLTest {
protected:
    std::string config() const override { return gl_test_config(win_w, win_h); }

    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        scene = std::make_unique<Scene>();
        camera = new TargetCamera(Vector3(0, 0, 0), Vector3(0, 0, 1));
        camera->set_fov(half_pi);
        camera->set_aspect(1);
        camera->set_clipping_planes(1, 10000);
        scene->add_camera(camera);
    }
    // The faces' buffers go with the context.
    void TearDown() override {
        scene.reset();
        GLTest::TearDown();
    }

    // Six marked faces under "data/img/f_<code>.png"; their names.
    std::vector<std::string> write_marked_faces() {
        std::vector<std::string> names;
        for (int i = 0; i < 6; i++) {
            names.push_back(dir.file("f_" + std::string(face_views[i].code) + ".png"));
            EXPECT_TRUE(write_png(names.back(), marked_face(64, face_colours[i], marker), false));
        }
        return names;
    }

    // The frame from the centre looking along dir.
    void look(const Vector3& dir, const Vector3& up) {
        camera->set_target(dir);
        camera->set_up_vector(up);
        scene->render(0);
    }

    std::vector<Object*> faces() const {
        return {scene->get_object_list()->begin(), scene->get_object_list()->end()};
    }

    std::unique_ptr<Scene> scene;
    TargetCamera* camera = nullptr;
};

std::vector<const char*> c_names(const std::vector<std::string>& names) {
    std::vector<const char*> c;
    for (const std::string& n : names) {
        c.push_back(n.c_str());
    }
    return c;
}

// Each face seen from the centre: its own colour in the middle, and the
// marker of its image's top left quadrant where the generator's face mapping
// puts that point.
TEST_F(SkyCubeTest, EachFaceShowsItsImageTheWayTheGeneratorMapsIt) {
    const std::vector<std::string> names = write_marked_faces();
    const float edge = 100;
    make_skycube(scene.get(), edge, c_names(names).data(), false);
    for (int i = 0; i < 6; i++) {
        const FaceView& f = face_views[i];
        SCOPED_TRACE(f.code);
        look(f.out, f.up);
        EXPECT_TRUE(pixel_near(read_pixel(win_w / 2, win_h / 2), packed(face_colours[i]), 2));
        const ScreenPoint m =
            project(sky_face_direction(f.code, 0.25f, 0.75f) * edge, win_w, win_h);
        ASSERT_TRUE(m.visible);
        EXPECT_TRUE(pixel_near(read_pixel(m.x, m.y), packed(marker), 2))
            << "at " << m.x << ", " << m.y;
        // The other three quadrants hold no marker.
        for (const Vector2& q :
             {Vector2(0.75f, 0.75f), Vector2(0.25f, 0.25f), Vector2(0.75f, 0.25f)}) {
            const ScreenPoint o =
                project(sky_face_direction(f.code, q.x, q.y) * edge, win_w, win_h);
            EXPECT_TRUE(pixel_near(read_pixel(o.x, o.y), packed(face_colours[i]), 2));
        }
    }
}

// Without lights and with black ambient light a face still shows its image's
// colour, at full brightness.
TEST_F(SkyCubeTest, UnlitFacesShowTheirImagesOwnColour) {
    const std::vector<std::string> names = write_marked_faces();
    scene->set_ambient_light(Color(0, 0, 0, 1));
    make_skycube(scene.get(), 1000, c_names(names).data(), false);
    look(Vector3(0, 0, 1), Vector3(0, 1, 0));
    EXPECT_TRUE(pixel_near(read_pixel(win_w / 2, win_h / 2), packed(face_colours[2]), 2));
}

TEST_F(SkyCubeTest, FacesInBuildingOrderWithTheirPlacesAndSettings) {
    const std::vector<std::string> names = write_marked_faces();
    make_skycube(scene.get(), 1000, c_names(names).data(), false);
    const std::vector<Object*> list = faces();
    ASSERT_EQ(list.size(), 6u);
    for (int i = 0; i < 6; i++) {
        // Each is put in front of those before it: the first built is last.
        const Object* face = list[5 - i];
        SCOPED_TRACE(face_views[i].code);
        const Vector3 pos = face->get_position(time_none), want = face_views[i].out * 500;
        EXPECT_TRUE(pos.x == want.x && pos.y == want.y && pos.z == want.z);
        EXPECT_EQ(face->get_rotation(time_none).s, 1.0f);
        EXPECT_EQ(face->get_render_params().texture_addressing, ADDR_CLAMP_TO_EDGE);
        const Material m = face->get_material();
        EXPECT_EQ(m.emissive_color.r + m.emissive_color.g + m.emissive_color.b, 3.0f);
        ASSERT_NE(m.tex[TEXTYPE_PRIMARY], nullptr);
        EXPECT_EQ(face->get_triangle_count(), 2u);
    }
}

// The pipes cube: each face's place is in its mesh, its node only turned; so
// looking along +z the middle column is the edge of the two sides the turn
// brings there.
TEST_F(SkyCubeTest, TurnedCubeHasItsPlacesInTheMeshesAndTheTurnInTheNodes) {
    const std::vector<std::string> names = write_marked_faces();
    make_skycube(scene.get(), 1000, c_names(names).data(), true);
    const std::vector<Object*> list = faces();
    ASSERT_EQ(list.size(), 6u);
    XFormNode turned;
    turned.set_rotation(Vector3(0, quarter_pi, 0), time_none);
    const Quaternion expected = turned.get_rotation(time_none);
    int left = -1, right = -1;
    for (int i = 0; i < 6; i++) {
        Object* face = list[5 - i];
        SCOPED_TRACE(face_views[i].code);
        const Vector3 pos = face->get_position(time_none);
        EXPECT_EQ(pos.x, 0.0f);
        EXPECT_EQ(pos.y, 0.0f);
        EXPECT_EQ(pos.z, 0.0f);
        const Quaternion q = face->get_rotation(time_none);
        EXPECT_EQ(q.s, expected.s);
        EXPECT_EQ(q.v.x, 0.0f);
        EXPECT_EQ(q.v.y, expected.v.y);
        EXPECT_EQ(q.v.z, 0.0f);
        EXPECT_NE(q.s, 1.0f);
        const Vector3& out = face_views[i].out;
        for (std::size_t v = 0; v < face->get_vertex_count(); v++) {
            const Vector3 p = face->get_vertex_data()[v].pos;
            EXPECT_NEAR(dot_product(p, out), 500, 1e-3f);
        }
        // Where the node's turn takes the face.
        const Vector3 world = (out * 500).transformed(face->get_prs(time_none).get_xform_matrix());
        if (world.z > 1) {
            (world.x < 0 ? left : right) = i;
        }
    }
    ASSERT_NE(left, -1);
    ASSERT_NE(right, -1);
    look(Vector3(0, 0, 1), Vector3(0, 1, 0));
    EXPECT_TRUE(pixel_near(read_pixel(win_w / 2 - 4, win_h / 2), packed(face_colours[left]), 2));
    EXPECT_TRUE(pixel_near(read_pixel(win_w / 2 + 3, win_h / 2), packed(face_colours[right]), 2));
}

TEST_F(SkyCubeTest, PipesAndSpaceCubesHoldTwelveTexturesOfTheirOwn) {
    generate_into(dir, {"data/img/nebula_"});
    Scene space;
    make_skycube(scene.get(), 1000, nebula_sky_images, true);
    make_skycube(&space, 1000, nebula_sky_images, false);
    std::set<const Texture*> textures;
    for (Scene* s : {scene.get(), &space}) {
        for (const Object* o : *s->get_object_list()) {
            textures.insert(o->get_material().tex[TEXTYPE_PRIMARY]);
        }
    }
    textures.erase(nullptr);
    EXPECT_EQ(textures.size(), 12u);
    // Registered under generated names: the file names find none of them.
    for (const char* name : nebula_sky_images) {
        EXPECT_EQ(find_texture(name), nullptr);
    }
}

TEST_F(SkyCubeTest, FaceWhoseImageIsMissingIsBuiltWhite) {
    std::vector<std::string> names = write_marked_faces();
    names[2] = dir.file("missing.png");
    CaptureStderr();
    make_skycube(scene.get(), 1000, c_names(names).data(), false);
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("missing.png"), std::string::npos) << err;
    const std::vector<Object*> list = faces();
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[3]->get_material().tex[TEXTYPE_PRIMARY], nullptr);
    look(Vector3(0, 0, 1), Vector3(0, 1, 0));
    EXPECT_TRUE(pixel_near(read_pixel(win_w / 2, win_h / 2), 0xFFFFFFFF, 2));
    look(Vector3(1, 0, 0), Vector3(0, 1, 0));
    EXPECT_TRUE(pixel_near(read_pixel(win_w / 2, win_h / 2), packed(face_colours[4]), 2));
}

// The mean colour of the 5 x 5 pixels around the point, each channel 0..255.
Vector3 mean_around(const ScreenPoint& p) {
    Vector3 sum;
    for (std::uint32_t c : read_pixels(p.x - 2, p.y - 2, 5, 5)) {
        sum += Vector3((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    }
    return sum / 25;
}

float channel_diff(const Vector3& a, const Vector3& b) {
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}

float median(std::vector<float> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The generated skies, looked at closely across each of the cube's twelve
// edges: just inside one face and just inside the other the colours agree
// (stars aside, which the median leaves out).
TEST_F(SkyCubeTest, GeneratedFacesMeetAtEveryEdge) {
    generate_into(dir, {"data/img/nebula_", "data/img/py.jpg", "data/img/ny.jpg", "data/img/pz.jpg",
                        "data/img/nz.jpg", "data/img/px.jpg", "data/img/nx.jpg"});
    const float edge = 1000, inside = 0.496f * edge; // 8 pixels from the edge
    for (const char* const* images : {nebula_sky_images, temple_sky_images}) {
        SCOPED_TRACE(images[0]);
        scene = std::make_unique<Scene>();
        camera = new TargetCamera(Vector3(0, 0, 0), Vector3(0, 0, 1));
        camera->set_fov(0.2f);
        camera->set_clipping_planes(1, 10000);
        scene->add_camera(camera);
        make_skycube(scene.get(), edge, images, false);
        // The edge along axis k, at the signs si on axis i and sj on axis j.
        for (int k = 0; k < 3; k++) {
            const int i = (k + 1) % 3, j = (k + 2) % 3;
            for (float si : {-1.0f, 1.0f}) {
                for (float sj : {-1.0f, 1.0f}) {
                    SCOPED_TRACE("edge along axis " + std::to_string(k) + " at " +
                                 std::to_string(si) + ", " + std::to_string(sj));
                    std::vector<float> steps;
                    for (int aim = -4; aim <= 4; aim++) {
                        Vector3 towards;
                        towards[i] = si * edge / 2;
                        towards[j] = sj * edge / 2;
                        towards[k] = aim * 0.1f * edge;
                        look(towards, Vector3(0, 1, 0));
                        for (int n = -1; n <= 1; n++) {
                            Vector3 a = towards, b = towards;
                            a[k] = b[k] = towards[k] + n * 0.005f * edge;
                            a[j] = sj * inside;
                            b[i] = si * inside;
                            const ScreenPoint pa = project(a, win_w, win_h),
                                              pb = project(b, win_w, win_h);
                            ASSERT_TRUE(pa.visible && pb.visible);
                            steps.push_back(channel_diff(mean_around(pa), mean_around(pb)));
                        }
                    }
                    // Faces out of place give steps of 10 and more.
                    EXPECT_LT(median(steps), 8.0f);
                }
            }
        }
    }
}

} // namespace
