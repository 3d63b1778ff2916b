/*
 * Each case is applied to a fresh Material, then the resulting GL_FRONT and GL_BACK material state
 * is queried with glGetMaterialfv on the context the GLTest fixture provides. The second test
 * draws a lit, blended quad and samples its pixels to show that the applied diffuse alpha reaches
 * the framebuffer.
 */
#include "korvite/material.h"

#include "korvite/draw.h"
#include "korvite/render_state.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The front material that set_glmaterial and set_material leave in OpenGL,
// read back, and what it draws.

namespace {

using MaterialTest = GLTest;

// The four slots start at -1, so any slot OpenGL leaves unwritten shows in the comparison; n = 1
// keeps only the single value GL_SHININESS returns.
std::vector<float> front(GLenum name, int n = 4) {
    std::vector<float> v(4, -1.0f);
    glGetMaterialfv(GL_FRONT, name, v.data());
    v.resize(n);
    return v;
}

// All four slots are kept, so for GL_SHININESS only the first one means anything.
std::vector<float> back(GLenum name) {
    std::vector<float> v(4, -1.0f);
    glGetMaterialfv(GL_BACK, name, v.data());
    return v;
}

TEST_F(MaterialTest, AppliesColoursAndShininessToTheFront) {
    struct Case {
        const char* name;
        std::function<void(Material*)> change;
        std::vector<float> ambient, diffuse, specular, emission;
        float shininess;
    };
    // Material(Color) sets both ambient and diffuse to that colour, and each applied alpha is the
    // colour's own alpha times m.alpha: the defaults at alpha 0.5 give 1 × 0.5 = 0.5 in every
    // colour.
    const Case cases[] = {
        {"defaults", [](Material*) {}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 1},
        {"alpha 0.5 scales every alpha",
         [](Material* m) { m->alpha = 0.5f; },
         {1, 1, 1, 0.5f},
         {1, 1, 1, 0.5f},
         {0, 0, 0, 0.5f},
         {0, 0, 0, 0.5f},
         1},
        {"colours and shininess",
         [](Material* m) {
             *m = Material(Color(0.2f, 0.4f, 0.6f, 1));
             m->specular_color = Color(0.5f, 0.25f, 0.125f, 0.5f);
             m->emissive_color = Color(0.1f, 0.2f, 0.3f, 1);
             m->specular_power = 70;
         },
         {0.2f, 0.4f, 0.6f, 1},
         {0.2f, 0.4f, 0.6f, 1},
         {0.5f, 0.25f, 0.125f, 0.5f},
         {0.1f, 0.2f, 0.3f, 1},
         70},
    };
    // The back material is set apart, so that any write to it shows.
    const float back_colour[] = {0.3f, 0.3f, 0.3f, 0.3f};
    for (GLenum name : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION}) {
        glMaterialfv(GL_BACK, name, back_colour);
    }
    glMaterialf(GL_BACK, GL_SHININESS, 5);
    const std::vector<float> grey(back_colour, back_colour + 4);

    // Both entry points must leave the same GL state for every case.
    for (bool through_state : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (through_state ? ", set_material" : ""));
            Material m;
            c.change(&m);
            const Material before = m;
            if (through_state) {
                set_material(m);
            } else {
                m.set_glmaterial();
            }
            EXPECT_EQ(front(GL_AMBIENT), c.ambient);
            EXPECT_EQ(front(GL_DIFFUSE), c.diffuse);
            EXPECT_EQ(front(GL_SPECULAR), c.specular);
            EXPECT_EQ(front(GL_EMISSION), c.emission);
            EXPECT_EQ(front(GL_SHININESS, 1), std::vector<float>{c.shininess});
            // The material itself keeps its colours.
            EXPECT_EQ(m.diffuse_color.a, before.diffuse_color.a);
            EXPECT_EQ(m.ambient_color.a, before.ambient_color.a);
            for (GLenum name : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION}) {
                EXPECT_EQ(back(name), grey) << name;
            }
            EXPECT_EQ(back(GL_SHININESS)[0], 5);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }
}

// Lit, the alpha of a vertex is the diffuse alpha: an emissive white material
// at alpha 0.5 blended over blue gives the half mix.
TEST_F(MaterialTest, LitAlphaIsTheAppliedDiffuseAlpha) {
    // Identity transforms leave the quad's corners at the corners of clip space, so it covers the
    // whole viewport.
    set_matrix(XFORM_WORLD, Matrix4x4());
    set_matrix(XFORM_VIEW, Matrix4x4());
    set_matrix(XFORM_PROJECTION, Matrix4x4());
    clear(Color(0, 0, 1));
    set_zbuffering(false);
    set_lighting(true);
    use_vertex_colors(false);
    set_alpha_blending(true);
    // Source alpha 0.5 gives 0.5 × white + 0.5 × blue = (0.5, 0.5, 1), read back as 0xFF8080FF
    // within a tolerance of 2.
    set_blend_func(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA);

    Material m;
    m.emissive_color = Color(1, 1, 1, 1);
    m.alpha = 0.5f;
    set_material(m);
    // The window, wound clockwise and facing the viewer.
    const Color white(1.0f);
    Vertex corners[] = {
        Vertex(Vector3(-1, -1, 0), 0, 0, white), Vertex(Vector3(-1, 1, 0), 0, 1, white),
        Vertex(Vector3(1, 1, 0), 1, 1, white), Vertex(Vector3(1, -1, 0), 1, 0, white)};
    for (Vertex& v : corners) {
        v.normal = Vector3(0, 0, -1);
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2 cover the quad.
    const unsigned short indices[] = {0, 1, 2, 0, 2, 3};
    draw(GeometryArray<Vertex>(corners, 4), GeometryArray<unsigned short>(indices, 6));
    EXPECT_TRUE(region_is(0, 0, 256, 256, 0xFF8080FF, 2));

    set_alpha_blending(false);
    set_lighting(false);
}

} // namespace
