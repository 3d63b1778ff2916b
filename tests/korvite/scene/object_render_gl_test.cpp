#include "korvite/scene/object.h"

#include "korvite/gfx_prog.h"
#include "korvite/glext.h"
#include "korvite/render_state.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/light.h"
#include "korvite/scene/primitives.h"
#include "korvite/sdrman.h"
#include "korvite/texman.h"
#include "korvite/texture.h"
#include "math/math_expect.h"
#include "math/scalar.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"
#include "support/gl_state.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// Objects drawn in the harness's 256x256 window and read back: culling, the
// texture stages and their units, blending, the state left behind, normals.
// The view looks down +z from the origin with a square 45 degree projection;
// lighting is on with a white ambient light and no lights, so a surface shows
// its material's ambient colour (and the diffuse alpha).

namespace {

class ObjectRenderTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        set_matrix(XFORM_VIEW, Matrix4x4());
        set_matrix(XFORM_PROJECTION, create_projection_matrix(quarter_pi, 1.0f, 1.0f, 100.0f));
        set_ambient_light(Color(1, 1, 1, 1));
        set_bump_light(nullptr);
        clear_to(black);
    }

    static void clear_to(std::uint32_t argb) {
        glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f,
                     (argb & 0xFF) / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Textures live as long as the test; their OpenGL objects as long as the
    // context.
    Texture* texture_2d(int w, int h, const std::vector<std::uint32_t>& pixels) {
        textures.push_back(std::make_unique<Texture>(w, h, TEX_2D));
        Texture* t = textures.back().get();
        t->set_pixel_data(pixels.data(), w, h, CUBE_POSITIVE_X);
        nearest(GL_TEXTURE_2D, t);
        return t;
    }
    Texture* solid_2d(std::uint32_t argb) { return texture_2d(2, 2, {argb, argb, argb, argb}); }
    // Faces in the order +X, -X, +Y, -Y, +Z, -Z.
    Texture* cube_map(const std::uint32_t (&faces)[6]) {
        textures.push_back(std::make_unique<Texture>(4, 4, TEX_CUBE_MAP));
        Texture* t = textures.back().get();
        for (int f = 0; f < 6; ++f) {
            const std::vector<std::uint32_t> pixels(16, faces[f]);
            t->set_pixel_data(pixels.data(), 4, 4, static_cast<CubeMapFace>(CUBE_POSITIVE_X + f));
        }
        return t;
    }
    Texture* solid_cube(std::uint32_t argb) {
        const std::uint32_t faces[6] = {argb, argb, argb, argb, argb, argb};
        return cube_map(faces);
    }

    static void nearest(GLenum target, const Texture* t) {
        glBindTexture(target, t->tex_id);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(target, 0);
    }

    std::vector<std::unique_ptr<Texture>> textures;
};

// A 2 x 2 square facing the camera at z: pixels 66 to 190 each way.
std::unique_ptr<ObjPlane> facing_plane(const Color& colour, float z = 5) {
    auto p = std::make_unique<ObjPlane>(Vector3(0, 0, -1), Vector2(2, 2), 0);
    p->set_position(Vector3(0, 0, z), time_none);
    p->set_material(Material(colour));
    return p;
}

GLint bound(int unit, GLenum binding) {
    select_texture_unit(unit);
    return get_int(binding);
}

// The state a culled object must not touch.
std::vector<float> state_snapshot() {
    std::vector<float> s;
    for (GLenum cap : {GL_BLEND, GL_NORMALIZE, GL_CULL_FACE, GL_COLOR_MATERIAL}) {
        s.push_back(glIsEnabled(cap));
    }
    for (GLenum name :
         {GL_DEPTH_WRITEMASK, GL_SHADE_MODEL, GL_ACTIVE_TEXTURE_ARB, GL_CURRENT_PROGRAM}) {
        s.push_back(static_cast<float>(get_int(name)));
    }
    for (int unit = 0; unit < 2; ++unit) {
        select_texture_unit(unit);
        s.push_back(glIsEnabled(GL_TEXTURE_2D));
        s.push_back(static_cast<float>(get_int(GL_TEXTURE_BINDING_2D)));
        s.push_back(static_cast<float>(get_int(GL_TEXTURE_BINDING_CUBE_MAP_ARB)));
    }
    select_texture_unit(0);
    for (float f : get_floats(GL_MODELVIEW_MATRIX)) {
        s.push_back(f);
    }
    for (const auto& row : korvite_state::world_matrix.m) {
        s.insert(s.end(), row, row + 4);
    }
    return s;
}

// The frustum is the active camera's when there is one, else that of the
// projection times the view. The view is turned half round behind the
// camera's back (without set_matrix, which would forget the camera), so the
// two disagree about which side is in front.
TEST_F(ObjectRenderTest, CullingUsesTheCameraOrElseProjectionTimesView) {
    struct Case {
        const char* name;
        bool camera;
        bool turned_view;
        float z;
        bool drawn;
    } cases[] = {
        {"in front, no camera", false, false, 5, true},
        {"behind, no camera", false, false, -5, false},
        {"behind the turned view, no camera", false, true, 5, false},
        {"in front of the turned view, no camera", false, true, -5, true},
        {"in front of the camera, view turned", true, true, 5, true},
        {"behind the camera, view turned", true, true, -5, false},
    };
    Matrix4x4 half_turn;
    half_turn.set_rotation(Vector3(0, 1, 0), pi);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera cam{Vector3(), Quaternion()};
        set_matrix(XFORM_VIEW, Matrix4x4());
        if (c.camera) {
            cam.activate(time_none);
            set_matrix(XFORM_PROJECTION, create_projection_matrix(quarter_pi, 1.0f, 1.0f, 100.0f));
        }
        if (c.turned_view) {
            korvite_state::view_matrix = half_turn;
        }
        ASSERT_EQ(korvite_state::view_mat_camera, c.camera ? &cam : nullptr);
        auto plane = facing_plane(Color(1, 0, 0), c.z);
        EXPECT_EQ(plane->render(time_none), c.drawn);
        set_matrix(XFORM_VIEW, Matrix4x4());
    }
}

// A culled object returns before any state is set: nothing is drawn and the
// blending, depth, shading, texture and matrix state is as it was.
TEST_F(ObjectRenderTest, CulledObjectChangesNothing) {
    clear_to(blue);
    auto plane = facing_plane(Color(1, 0, 0), -5);
    Material* m = plane->get_material_ptr();
    m->alpha = 0.5f;
    m->shading = SHADE_FLAT;
    m->two_sided = true;
    m->set_texture(solid_2d(red), TEXTYPE_PRIMARY);
    m->set_texture(solid_cube(red), TEXTYPE_ENVMAP);
    plane->set_zwrite(false);
    plane->set_auto_normalize(true);
    plane->set_use_vertex_color(true);

    const std::vector<float> before = state_snapshot();
    EXPECT_FALSE(plane->render(time_none));
    EXPECT_EQ(state_snapshot(), before);
    EXPECT_TRUE(region_is(0, 0, 256, 256, blue));
}

// The base texture goes through the material's texture matrix (here
// coordinates doubled) and the object's addressing: a 2 x 2 checker repeats
// into 4 x 4 cells, or clamps, so the cells past u = 1 keep the edge texel.
TEST_F(ObjectRenderTest, BaseTextureThroughItsMatrixAndAddressing) {
    Texture* checker = texture_2d(2, 2, {0xFFFFFFFF, black, black, 0xFFFFFFFF});
    for (TextureAddressing addressing : {ADDR_REPEAT, ADDR_CLAMP_TO_EDGE}) {
        SCOPED_TRACE(addressing == ADDR_REPEAT ? "repeat" : "clamp to edge");
        clear_to(blue);
        auto plane = facing_plane(Color(1, 1, 1));
        plane->get_material_ptr()->set_texture(checker, TEXTYPE_PRIMARY);
        plane->get_material_ptr()->tex_mat[TEXTYPE_PRIMARY].set_scaling(Vector4(2, 2, 1, 1));
        plane->set_texture_addressing(addressing);
        ASSERT_TRUE(plane->render(time_none));

        // Cell centres along the bottom row (v from 0 to 0.5).
        std::uint32_t cell[4];
        for (int i = 0; i < 4; ++i) {
            cell[i] = read_pixel(82 + 31 * i, 175);
            EXPECT_TRUE(cell[i] == black || cell[i] == 0xFFFFFFFF) << pixel_str(cell[i]);
        }
        EXPECT_NE(cell[0], cell[1]);
        if (addressing == ADDR_REPEAT) {
            EXPECT_NE(cell[1], cell[2]);
            EXPECT_NE(cell[2], cell[3]);
        } else {
            EXPECT_EQ(cell[2], cell[1]);
            EXPECT_EQ(cell[3], cell[1]);
        }
    }
}

// The environment stage adds: a red base (modulating the white surface) plus
// a cube map of (0, 0, 0.5) everywhere, or that alone on a black surface.
TEST_F(ObjectRenderTest, EnvironmentIsAddedToTheBase) {
    struct Case {
        const char* name;
        Color surface;
        bool base;
        std::uint32_t expected;
    } cases[] = {
        {"base and environment", Color(1, 1, 1), true, 0xFFFF0080},
        {"environment on black", Color(0, 0, 0), false, 0xFF000080},
        {"environment on grey", Color(0.5f, 0.5f, 0.5f), false, 0xFF8080FF},
    };
    Texture* env = solid_cube(0xFF000080);
    Texture* base = solid_2d(red);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_to(black);
        auto plane = facing_plane(c.surface);
        plane->get_material_ptr()->set_texture(env, TEXTYPE_ENVMAP);
        if (c.base) {
            plane->get_material_ptr()->set_texture(base, TEXTYPE_PRIMARY);
        }
        ASSERT_TRUE(plane->render(time_none));
        EXPECT_TRUE(region_is(100, 100, 56, 56, c.expected, 2));
    }
}

// A mirror facing the camera reflects what lies behind the camera: the cube
// face opposite the view direction, in world space whichever way the view
// turns (the texture matrix undoes the view's rotation).
TEST_F(ObjectRenderTest, CubeReflectionFollowsTheViewIntoWorldSpace) {
    const std::uint32_t faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                    0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF};
    Texture* env = cube_map(faces);
    struct Case {
        const char* name;
        Vector3 eye;
        Vector3 right, up, forward; // the view's rows
        Vector3 normal;             // the mirror's, towards the eye
        std::uint32_t expected;
    } cases[] = {
        {"looking down +z", Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1),
         Vector3(0, 0, -1), faces[5]},
        {"orbited to look down +x", Vector3(-5, 0, 5), Vector3(0, 0, -1), Vector3(0, 1, 0),
         Vector3(1, 0, 0), Vector3(-1, 0, 0), faces[1]},
        {"orbited to look down -y", Vector3(0, 5, 5), Vector3(1, 0, 0), Vector3(0, 0, 1),
         Vector3(0, -1, 0), Vector3(0, 1, 0), faces[2]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_to(black);
        Matrix4x4 turn;
        turn.set_row_vector(Vector4(c.right.x, c.right.y, c.right.z, 0), 0);
        turn.set_row_vector(Vector4(c.up.x, c.up.y, c.up.z, 0), 1);
        turn.set_row_vector(Vector4(c.forward.x, c.forward.y, c.forward.z, 0), 2);
        Matrix4x4 move;
        move.set_translation(-c.eye);
        set_matrix(XFORM_VIEW, turn * move);

        ObjPlane mirror(c.normal, Vector2(2, 2), 0);
        mirror.set_position(Vector3(0, 0, 5), time_none);
        mirror.set_material(Material(Color(0, 0, 0)));
        mirror.get_material_ptr()->two_sided = true;
        mirror.get_material_ptr()->set_texture(env, TEXTYPE_ENVMAP);
        ASSERT_TRUE(mirror.render(time_none));
        EXPECT_TRUE(region_is(118, 118, 20, 20, c.expected, 1));
    }
}

// A 2D environment map is a sphere map: s follows the reflection's x and t
// its y, whatever the mesh's own coordinates (here all at one texel).
TEST_F(ObjectRenderTest, SphereMapCoordinatesComeFromTheReflection) {
    // OpenGL rows, t = 0 first: A B / C D.
    const std::uint32_t a = 0xFFFF0000, b = 0xFF00FF00, c = 0xFF0000FF, d = 0xFFFFFF00;
    textures.push_back(std::make_unique<Texture>(2, 2, TEX_2D));
    Texture* env = textures.back().get();
    const std::uint32_t rgba[] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF00FFFF}; // A B C D
    glBindTexture(GL_TEXTURE_2D, env->tex_id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindTexture(GL_TEXTURE_2D, 0);
    nearest(GL_TEXTURE_2D, env);

    auto plane = facing_plane(Color(0, 0, 0));
    Vertex* v = plane->get_mod_vertex_data();
    for (unsigned long i = 0; i < plane->get_vertex_count(); ++i) {
        v[i].tex[0] = v[i].tex[1] = TexCoord(0.75f, 0.75f);
    }
    plane->get_material_ptr()->set_texture(env, TEXTYPE_ENVMAP);
    ASSERT_TRUE(plane->render(time_none));
    // Window rows run top first: the lower left quadrant has x < 0, y < 0.
    EXPECT_TRUE(pixel_near(read_pixel(88, 168), a));
    EXPECT_TRUE(pixel_near(read_pixel(168, 168), b));
    EXPECT_TRUE(pixel_near(read_pixel(88, 88), c));
    EXPECT_TRUE(pixel_near(read_pixel(168, 88), d));
}

// The dot3 stage's output for colour encodings a and b of two unit vectors:
// 4 ((a - 0.5) . (b - 0.5)), clamped.
float dot3(const Vector3& a, const Vector3& b) {
    const Vector3 ca = (a + Vector3(1, 1, 1)) * 0.5f, cb = (b + Vector3(1, 1, 1)) * 0.5f;
    const Vector3 h(0.5f, 0.5f, 0.5f);
    return std::clamp(4 * dot_product(ca - h, cb - h), 0.0f, 1.0f);
}

// A uniform normal map lit by the bump light from three directions: each
// pixel is the dot product of the map's normal with the light vector in set
// 1, which holds the vectors of the light's position in object space after
// the draw.
TEST_F(ObjectRenderTest, Dot3BumpFollowsTheLightVectors) {
    const Vector3 map_normal(0.6f, 0, 0.8f);
    const Color encoded = vec_to_color(map_normal);
    Texture* bump = solid_2d(encoded.get_packed32());
    for (Vector3 light_pos : {Vector3(0, 0, -995), Vector3(0, 1000, 5), Vector3(800, 0, -595)}) {
        SCOPED_TRACE(testing::Message() << "light at " << light_pos);
        clear_to(blue);
        PointLight light(light_pos, Color(1, 1, 1, 1));
        set_bump_light(&light);
        auto plane = facing_plane(Color(1, 1, 1));
        plane->get_material_ptr()->set_texture(bump, TEXTYPE_BUMPMAP);
        ASSERT_TRUE(plane->render(time_none));

        TriMesh expected = plane->get_mesh();
        set_bump_light_vectors(&expected, light_pos - Vector3(0, 0, 5));
        Vector3 sum;
        const Vertex* got = plane->get_vertex_data();
        const Vertex* want = expected.get_vertex_array()->get_data();
        for (unsigned long i = 0; i < plane->get_vertex_count(); ++i) {
            const Vector3 g(got[i].tex[1].u, got[i].tex[1].v, got[i].tex[1].w);
            EXPECT_TRUE(near(g, Vector3(want[i].tex[1].u, want[i].tex[1].v, want[i].tex[1].w)));
            sum += g;
        }
        const float shade = dot3(map_normal, sum.normalized());
        const auto level = static_cast<std::uint32_t>(std::lround(shade * 255));
        EXPECT_TRUE(region_is(110, 110, 36, 36, 0xFF000000 | level << 16 | level << 8 | level, 8))
            << "expected shade " << shade;
        set_bump_light(nullptr);
    }
}

// Units in stage order, each stage taking the next: bump map and the
// normalisation cube, base, environment. Without a bump light (the first
// light sent is gone) the bump stage is left out. Every unit used is off
// afterwards, its texture still bound.
TEST_F(ObjectRenderTest, StagesTakeUnitsInOrder) {
    Texture* bump = solid_2d(0xFF8080FF);
    Texture* base = solid_2d(red);
    Texture* env = solid_cube(0xFF000080);
    const GLint normal_cube = static_cast<GLint>(get_normal_cube()->tex_id);
    const GLint b = static_cast<GLint>(bump->tex_id), t = static_cast<GLint>(base->tex_id),
                e = static_cast<GLint>(env->tex_id);
    struct Case {
        const char* name;
        bool bump, base, light;
        GLint binding_2d[4], binding_cube[4];
    } cases[] = {
        {"environment only", false, false, true, {0, 0, 0, 0}, {e, 0, 0, 0}},
        {"base and environment", false, true, true, {t, 0, 0, 0}, {0, e, 0, 0}},
        {"bump, base and environment", true, true, true, {b, 0, t, 0}, {0, normal_cube, 0, e}},
        {"bump without a light", true, true, false, {t, 0, 0, 0}, {0, e, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int unit = 0; unit < 4; ++unit) {
            select_texture_unit(unit);
            glBindTexture(GL_TEXTURE_2D, 0);
            glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 0);
        }
        // The first light sent becomes the bump light, and stops being it
        // when deleted.
        auto light = std::make_unique<PointLight>(Vector3(0, 0, -100), Color(1, 1, 1, 1));
        light->set_gl_light(0, time_none);
        glDisable(GL_LIGHT0);
        ASSERT_EQ(korvite_state::bump_light, light.get());
        if (!c.light) {
            light.reset();
            ASSERT_EQ(korvite_state::bump_light, nullptr);
        }
        auto plane = facing_plane(Color(1, 1, 1));
        Material* m = plane->get_material_ptr();
        if (c.bump) {
            m->set_texture(bump, TEXTYPE_BUMPMAP);
        }
        if (c.base) {
            m->set_texture(base, TEXTYPE_PRIMARY);
        }
        m->set_texture(env, TEXTYPE_ENVMAP);
        ASSERT_TRUE(plane->render(time_none));
        for (int unit = 0; unit < 4; ++unit) {
            SCOPED_TRACE(testing::Message() << "unit " << unit);
            EXPECT_EQ(bound(unit, GL_TEXTURE_BINDING_2D), c.binding_2d[unit]);
            EXPECT_EQ(bound(unit, GL_TEXTURE_BINDING_CUBE_MAP_ARB), c.binding_cube[unit]);
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB));
        }
        set_bump_light(nullptr);
    }
}

// Automatic blending below alpha 0.9999, or the object's own switch and
// factors; blending is off after an object that turned it on.
TEST_F(ObjectRenderTest, Blending) {
    struct Case {
        const char* name;
        float alpha;
        bool handle, blending;
        BlendingFactor src, dest;
        bool blend_before;
        std::uint32_t expected;
        bool blend_after;
    } cases[] = {
        {"alpha 0.5 mixes", 0.5f, true, false, BLEND_ZERO, BLEND_ZERO, false, 0xFF800080, false},
        {"alpha 0.99995 is opaque", 0.99995f, true, false, BLEND_ZERO, BLEND_ZERO, false, red,
         false},
        {"opaque leaves blending on", 1.0f, true, false, BLEND_ZERO, BLEND_ZERO, true, 0xFFFF00FF,
         true},
        {"own factors one, one", 1.0f, false, true, BLEND_ONE, BLEND_ONE, false, 0xFFFF00FF, false},
        {"own switch off", 0.5f, false, false, BLEND_ONE, BLEND_ONE, true, red, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_to(blue);
        set_alpha_blending(c.blend_before);
        set_blend_func(BLEND_ONE, BLEND_ONE);
        auto plane = facing_plane(Color(1, 0, 0));
        plane->get_material_ptr()->alpha = c.alpha;
        plane->set_handle_blending(c.handle);
        plane->set_blending(c.blending);
        plane->set_blending_mode(c.src, c.dest);
        ASSERT_TRUE(plane->render(time_none));
        EXPECT_TRUE(region_is(100, 100, 56, 56, c.expected, 2));
        EXPECT_EQ(glIsEnabled(GL_BLEND), c.blend_after);
        if (c.handle && c.alpha < 0.9999f) {
            EXPECT_EQ(get_int(GL_BLEND_SRC), GL_SRC_ALPHA);
            EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
        }
        set_alpha_blending(false);
    }
}

// Every switch on at once, then what OpenGL holds after the draw.
TEST_F(ObjectRenderTest, LeavesTheStateItPromises) {
    GfxProg prog(0, add_shader_string("void main() { gl_FragColor = vec4(1.0); }\n",
                                      GL_FRAGMENT_SHADER_ARB));
    auto plane = facing_plane(Color(1, 0, 0));
    Material* m = plane->get_material_ptr();
    m->alpha = 0.5f;
    m->shading = SHADE_FLAT;
    m->two_sided = true;
    m->wireframe = true;
    Texture* base = solid_2d(red);
    Texture* env = solid_cube(blue);
    m->set_texture(base, TEXTYPE_PRIMARY);
    m->set_texture(env, TEXTYPE_ENVMAP);
    m->tex_mat[TEXTYPE_PRIMARY].set_scaling(Vector4(2, 2, 1, 1));
    plane->set_zwrite(false);
    plane->set_auto_normalize(true);
    plane->set_use_vertex_color(true);
    plane->set_texture_addressing(ADDR_CLAMP_TO_EDGE);
    plane->set_gfx_program(&prog);
    set_backface_culling(true);

    ASSERT_TRUE(plane->render(time_none));
    EXPECT_EQ(get_int(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_EQ(get_int(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint polygon_mode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, polygon_mode);
    EXPECT_EQ(polygon_mode[0], GL_FILL);
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);

    const struct {
        int unit;
        GLenum target;
        const Texture* tex;
    } units[] = {{0, GL_TEXTURE_2D, base}, {1, GL_TEXTURE_CUBE_MAP_ARB, env}};
    for (const auto& u : units) {
        SCOPED_TRACE(testing::Message() << "unit " << u.unit);
        select_texture_unit(u.unit);
        EXPECT_EQ(get_int(u.target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D
                                                    : GL_TEXTURE_BINDING_CUBE_MAP_ARB),
                  static_cast<GLint>(u.tex->tex_id));
        for (GLenum gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R}) {
            EXPECT_FALSE(glIsEnabled(gen));
        }
        std::vector<float> tm = get_floats(GL_TEXTURE_MATRIX);
        const float one[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        EXPECT_EQ(tm, std::vector<float>(one, one + 16));
        EXPECT_TRUE(near(get_matrix(XFORM_TEXTURE, u.unit), Matrix4x4(), 0));
        for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
            GLint mode = 0;
            glGetTexParameteriv(u.target, wrap, &mode);
            EXPECT_EQ(mode, GL_REPEAT);
        }
    }
}

// Normals drawn as white lines from each vertex, as long as the stored normal
// times the scale times the mean vertex distance (0.5 x 2 here): a normal of
// length 1.5 from (2, 0) at depth 10 ends 1.5 higher.
TEST_F(ObjectRenderTest, NormalsAreDrawnToScale) {
    std::vector<Vertex> v(4);
    const Vector3 at[4] = {Vector3(2, 0, 0), Vector3(-2, 0, 0), Vector3(0, 2, 0),
                           Vector3(0, -2, 0)};
    for (int i = 0; i < 4; ++i) {
        v[i].pos = at[i];
        v[i].normal = Vector3();
    }
    v[0].normal = Vector3(0, 1.5f, 0);
    TriMesh mesh(v.data(), v.size(), nullptr, 0);
    ASSERT_FLOAT_EQ(mesh.get_vertex_stats().avg_dist, 2);
    Object o(mesh);
    o.set_position(Vector3(0, 0, 10), time_none);
    o.set_show_normals(true);
    o.set_show_normals_scale(0.5f);
    ASSERT_TRUE(o.render(time_none));

    // At depth 10 one unit is 128 / (10 tan 22.5) = 30.9 pixels: the line
    // runs up from (189.8, 128) to (189.8, 81.6).
    auto white_in_row = [](int y) {
        for (std::uint32_t p : read_pixels(186, y, 8, 1)) {
            if (p == 0xFFFFFFFF) {
                return true;
            }
        }
        return false;
    };
    for (int y = 85; y <= 125; y += 4) {
        EXPECT_TRUE(white_in_row(y)) << "row " << y;
    }
    for (int y : {76, 70, 132}) {
        EXPECT_FALSE(white_in_row(y)) << "row " << y;
    }
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

} // namespace
