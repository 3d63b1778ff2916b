#include "korvite/mesh_gen.h"

#include "korvite/draw.h"
#include "korvite/render_state.h"
#include "korvite/texture.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

// Generated meshes drawn into the 256x256 test window and read back. The
// matrices are identities, so positions are normalised device coordinates:
// x right, y up, z into the screen, which is the engine's view down +z with
// clockwise front faces.

namespace {

class MeshGenTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        set_matrix(XFORM_WORLD, Matrix4x4());
        set_matrix(XFORM_VIEW, Matrix4x4());
        set_matrix(XFORM_PROJECTION, Matrix4x4());
        set_lighting(false);
        set_backface_culling(true);
        // No depth test: only culling keeps the far side out of the picture.
        set_zbuffering(false);
        clear(Color(0, 0, 0));
    }

    static void draw_mesh(TriMesh& mesh) {
        draw(*mesh.get_vertex_array(), *mesh.get_index_array());
    }
};

std::uint32_t packed(const Vector3& n) {
    return Color((n.x + 1) / 2, (n.y + 1) / 2, (n.z + 1) / 2).get_packed32();
}

// Coloured by its normals, the sphere shows its near side: (0.5, 0.5, 0) in
// the middle, where the normal is (0, 0, -1). Reversed triangles would be
// culled there and show the far side's (0.5, 0.5, 1).
TEST_F(MeshGenTest, SphereShowsItsNearSide) {
    TriMesh sphere;
    ASSERT_TRUE(create_sphere(&sphere, 0.8f, 16));
    GeometryArray<Vertex>* va = sphere.get_mod_vertex_array();
    Vertex* v = va->get_mod_data();
    for (unsigned long k = 0; k < va->get_count(); ++k) {
        const Vector3& n = v[k].normal;
        v[k].color = Color((n.x + 1) / 2, (n.y + 1) / 2, (n.z + 1) / 2);
    }
    draw_mesh(sphere);

    EXPECT_TRUE(pixel_near(read_pixel(128, 128), 0xFF7F7F00, 2));
    // Half way to the right edge, a quarter up: the near side's normal there.
    const float x = 0.4f, y = 0.2f, r = 0.8f;
    const Vector3 n(x / r, y / r, -std::sqrt(r * r - x * x - y * y) / r);
    EXPECT_TRUE(pixel_near(read_pixel(128 + 51, 128 - 26), packed(n), 4));
    EXPECT_TRUE(pixel_near(read_pixel(4, 4), 0xFF000000, 0));
}

// A 2x2 checker on a plane facing the viewer: each quarter of the window
// shows the texel its u and v select (v = 1 at the top).
TEST_F(MeshGenTest, PlaneMapsTextureByUV) {
    const std::uint32_t yellow = 0xFFFFFF00;
    const std::uint32_t texels[] = {red, green, blue, yellow}; // rows top first
    Texture tex(-1, -1, TEX_2D);
    tex.set_pixel_data(texels, 2, 2, CUBE_POSITIVE_X);
    set_texture(0, &tex);
    set_texture_filtering(0, FILTER_POINT);
    enable_texture_unit(0);

    TriMesh plane;
    ASSERT_TRUE(create_plane(&plane, Vector3(0, 0, -1), Vector2(2, 2), 3));
    draw_mesh(plane);
    disable_texture_unit(0);

    EXPECT_TRUE(region_is(0, 0, 128, 128, red));
    EXPECT_TRUE(region_is(128, 0, 128, 128, green));
    EXPECT_TRUE(region_is(0, 128, 128, 128, blue));
    EXPECT_TRUE(region_is(128, 128, 128, 128, yellow));
}

} // namespace
