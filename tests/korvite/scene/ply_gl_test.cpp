#include "korvite/scene/ply.h"

#include "korvite/scene/camera.h"
#include "korvite/scene/object.h"
#include "korvite/scene/primitives.h"
#include "korvite/scene/scene.h"
#include "scene_fixtures.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The faces' winding decided with a real closed mesh: PLY/cube.ply of
// Debian's assimp-testmodels (the unit cube, its faces counter-clockwise seen
// from outside), drawn with back faces culled under a default target camera.
// A red ball sits inside the cube: the cube's outside hides it, while a cube
// turned inside out would show its far faces from within, behind the ball.

namespace {

using PlyGLTest = GLTest;

Material shining(const Color& colour) {
    Material m(Color(0, 0, 0, 1));
    m.emissive_color = colour;
    return m;
}

TEST_F(PlyGLTest, ClosedMeshShowsItsOutsideFromEverySide) {
    const std::string path = std::string(ASSIMP_TEST_MODELS) + "/PLY/cube.ply";
    std::unique_ptr<TriMesh> mesh(load_mesh_ply(path.c_str()));
    ASSERT_TRUE(mesh) << path;
    ASSERT_EQ(mesh->get_vertex_array()->get_count(), 8u);
    ASSERT_EQ(mesh->get_triangle_array()->get_count(), 12u);
    // The cube's middle, the file's (0.5, 0.5, 0.5) with z turned round.
    const Vector3 middle(0.5f, 0.5f, -0.5f);
    for (unsigned long i = 0; i < 8; ++i) {
        const Vertex& v = mesh->get_vertex_array()->get_data()[i];
        EXPECT_GT(dot_product(v.normal, v.pos - middle), 0) << "vertex " << i;
    }

    Scene scene;
    auto* cube = new Object(*mesh);
    cube->set_material(shining(Color(1, 1, 1, 1)));
    // Three units across, round the origin.
    cube->set_scaling(Vector3(3, 3, 3), time_none);
    cube->set_position(middle * -3.0f, time_none);
    scene.add_object(cube);
    auto* ball = new ObjSphere(1, 16);
    ball->set_material(shining(Color(1, 0, 0, 1)));
    scene.add_object(ball);

    const struct {
        const char* name;
        Vector3 eye, up;
    } views[] = {
        {"from -z", Vector3(0, 0, -10), Vector3(0, 1, 0)},
        {"from +z", Vector3(0, 0, 10), Vector3(0, 1, 0)},
        {"from -x", Vector3(-10, 0, 0), Vector3(0, 1, 0)},
        {"from +x", Vector3(10, 0, 0), Vector3(0, 1, 0)},
        {"from -y", Vector3(0, -10, 0), Vector3(0, 0, 1)},
        {"from +y", Vector3(0, 10, 0), Vector3(0, 0, 1)},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.name);
        auto* camera = new TargetCamera(view.eye, Vector3());
        camera->set_up_vector(view.up);
        scene.add_camera(camera);
        scene.set_active_camera(camera);
        scene.render(0);
        // Either side of the face's diagonal, inside the ball's outline.
        for (const auto& [x, y] :
             {std::pair{112, 120}, std::pair{144, 136}, std::pair{120, 144}, std::pair{136, 112}}) {
            EXPECT_TRUE(pixel_near(read_pixel(x, y), white))
                << "(" << x << ", " << y << ") is " << pixel_str(read_pixel(x, y));
        }
    }
}

} // namespace
