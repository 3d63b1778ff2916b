#include "korvite/scalar_field.h"

#include "korvite/draw.h"
#include "korvite/render_state.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

// A metaball surface and the debug drawing rendered into the 256x256 test
// window. The view is orthographic: the field's coordinates divided by 25, so
// the box +-20 spans the device coordinates +-0.8 and one unit is 5.12
// pixels.

namespace {

float ball(const Vector3& p, float) {
    float d = p.length_sq();
    return d > 0 ? 22.5f / d : 1e30f;
}
Vector3 ball_normal(const Vector3& p, float) {
    return p.normalized();
}

// The window column or row (from the top left) of a field coordinate.
int column(float x) {
    return static_cast<int>((x / 25 + 1) * 128);
}
int row(float y) {
    return static_cast<int>((1 - y / 25) * 128);
}

class ScalarFieldGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        Matrix4x4 ortho;
        ortho.set_scaling(Vector4(1.0f / 25, 1.0f / 25, 1.0f / 25, 1));
        set_matrix(XFORM_PROJECTION, ortho);
        clear(Color(0, 0, 0, 1));
        clear_zbuffer(1);
        field.set_evaluator(ball);
        field.set_normal_evaluator(ball_normal);
    }

    ScalarField field{23, Vector3(-20, -20, -20), Vector3(20, 20, 20)};
};

// Lines may land a pixel off their exact column or row.
bool white_near(int x, int y) {
    for (std::uint32_t p : read_pixels(x - 1, y - 1, 3, 3)) {
        if (p == white) {
            return true;
        }
    }
    return false;
}

// Non-black pixels from the centre outwards along a direction.
int lit_run(int dx, int dy) {
    int n = 0;
    while (n < 128 && read_pixel(128 + dx * n, 128 + dy * n) != black) {
        ++n;
    }
    return n;
}

TEST_F(ScalarFieldGLTest, MetaballIsALitDisc) {
    TriMesh mesh;
    field.triangulate(&mesh, 1, 0, true);

    // One white light from the viewer, nothing ambient; the faces look
    // inwards, so culling is off.
    const GLfloat towards_viewer[] = {0, 0, -1, 0}, white_light[] = {1, 1, 1, 1},
                  none[] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, towards_viewer);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white_light);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glEnable(GL_LIGHT0);
    set_ambient_light(Color(0, 0, 0, 1));
    use_vertex_colors(false);
    set_lighting(true);
    set_backface_culling(false);
    draw(*mesh.get_vertex_array(), *mesh.get_index_array());

    // The default material's diffuse 0.8, facing the light at the centre.
    EXPECT_TRUE(pixel_near(read_pixel(128, 128), 0xFFCCCCCC, 8)) << pixel_str(read_pixel(128, 128));
    // Radius sqrt(22.5) is 24.3 pixels.
    const int expected = static_cast<int>(std::lround(std::sqrt(22.5f) * 5.12f));
    for (auto [dx, dy] : {std::pair(1, 0), std::pair(-1, 0), std::pair(0, 1), std::pair(0, -1)}) {
        SCOPED_TRACE(testing::Message() << "direction " << dx << ", " << dy);
        EXPECT_NEAR(lit_run(dx, dy), expected, 2);
    }
    // Darker towards the rim, where the normals turn away from the light.
    EXPECT_LT(read_pixel(128 + expected - 3, 128) & 0xFF, read_pixel(128, 128) & 0xFF);
    EXPECT_TRUE(region_is(0, 0, 256, 90, black, 0));
}

TEST_F(ScalarFieldGLTest, BoxEdgesOrGridLinesInWhite) {
    struct Case {
        const char* name;
        bool grid;
        bool second_grid_line; // lit where the grid's second vertical line is
    };
    const Case cases[] = {{"box", false, false}, {"grid", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(Color(0, 0, 0, 1));
        clear_zbuffer(1);
        set_lighting(true);
        field.draw_field(c.grid);
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));

        // The box's left and top edges, a point between the grid lines, and
        // the grid's second vertical line (x = -20 + 40/22).
        const int between_x = column(2.7f), between_y = row(2.7f);
        EXPECT_TRUE(white_near(column(-20), between_y));
        EXPECT_TRUE(white_near(between_x, row(20)));
        EXPECT_EQ(read_pixel(between_x, between_y), black);
        EXPECT_EQ(read_pixel(column(-20) - 3, between_y), black);
        EXPECT_EQ(white_near(column(-20 + 40.0f / 22), between_y), c.second_grid_line);
    }
}

} // namespace
