/*
 * Checks, in a live OpenGL context from the GL test fixture, that each render-state setter leaves
 * the GL state it is meant to, reading it back with glGet queries through get_int, get_floats and
 * the two local helpers. The context and the engine's state tables persist from one case to the
 * next, so the tables of cases run in order and later checks rely on what earlier calls left
 * active. The tests cover plain switches, stencil operations the engine remembers between partial
 * setters, per-unit texture combiners, filters, addressing and target enables, units outside the
 * engine's tables, and the path of world, view, projection and texture matrices into GL through
 * either matrix loader.
 */
#include "korvite/render_state.h"

#include "korvite/draw.h"
#include "korvite/glext.h"
#include "korvite/texture.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"
#include "support/gl_state.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

// The setters read back through OpenGL's own queries, with the context of the
// GL test harness.

namespace {

using RenderStateTest = GLTest;

// Starting at -1 makes a query that wrote nothing show as a mismatch rather than a 0 that might
// pass; the query reads the active unit's environment.
GLint tex_env(GLenum name) {
    GLint v = -1;
    glGetTexEnviv(GL_TEXTURE_ENV, name, &v);
    return v;
}

GLint tex_param(GLenum target, GLenum name) {
    GLint v = -1;
    glGetTexParameteriv(target, name, &v);
    return v;
}

TEST_F(RenderStateTest, EachSetterMakesItsOwnCall) {
    struct Case {
        const char* name;
        std::function<void()> set;
        GLenum query;
        std::vector<float> expected;
    };
    // Cases run in this order on one context, so a case sees what earlier ones left, such as unit
    // 3 still being active when the texture-constant case begins.
    const Case cases[] = {
        {"culling off", [] { set_backface_culling(false); }, GL_CULL_FACE, {0}},
        {"culling on", [] { set_backface_culling(true); }, GL_CULL_FACE, {1}},
        {"front face", [] { set_front_face(ORDER_CCW); }, GL_FRONT_FACE, {GL_CCW}},
        {"normalize", [] { set_auto_normalize(true); }, GL_NORMALIZE, {1}},
        {"colour mask",
         [] { set_color_write(true, false, true, false); },
         GL_COLOR_WRITEMASK,
         {1, 0, 1, 0}},
        {"wireframe front only", [] { set_wireframe(true); }, GL_POLYGON_MODE, {GL_LINE, GL_FILL}},
        {"fill again",
         [] {
             // GL_POLYGON_MODE reports front then back. Wireframe changes only the front face, and
             // turning it off after it was on must return the front to fill.
             set_wireframe(true);
             set_wireframe(false);
         },
         GL_POLYGON_MODE,
         {GL_FILL, GL_FILL}},
        {"blending", [] { set_alpha_blending(true); }, GL_BLEND, {1}},
        {"blend source",
         [] { set_blend_func(BLEND_SRC_ALPHA, BLEND_ONE); },
         GL_BLEND_SRC,
         {GL_SRC_ALPHA}},
        {"blend destination",
         [] { set_blend_func(BLEND_SRC_ALPHA, BLEND_ONE); },
         GL_BLEND_DST,
         {GL_ONE}},
        {"depth test off", [] { set_zbuffering(false); }, GL_DEPTH_TEST, {0}},
        {"depth writes off", [] { set_zwrite(false); }, GL_DEPTH_WRITEMASK, {0}},
        {"depth function", [] { set_zfunc(CMP_GEQUAL); }, GL_DEPTH_FUNC, {GL_GEQUAL}},
        {"stencil test", [] { set_stencil_buffering(true); }, GL_STENCIL_TEST, {1}},
        {"point sprites", [] { set_point_sprites(true); }, GL_POINT_SPRITE_ARB, {1}},
        {"vertex colours", [] { use_vertex_colors(true); }, GL_COLOR_MATERIAL, {1}},
        {"lighting off", [] { set_lighting(false); }, GL_LIGHTING, {0}},
        {"ambient light",
         [] { set_ambient_light(Color(0.25f, 0.5f, 0.75f, 0.5f)); },
         GL_LIGHT_MODEL_AMBIENT,
         {0.25f, 0.5f, 0.75f, 0.5f}},
        {"flat shading", [] { set_shading_mode(SHADE_FLAT); }, GL_SHADE_MODEL, {GL_FLAT}},
        {"viewport", [] { set_viewport(1, 2, 30, 40); }, GL_VIEWPORT, {1, 2, 30, 40}},
        {"active unit", [] { select_texture_unit(3); }, GL_ACTIVE_TEXTURE_ARB, {GL_TEXTURE3_ARB}},
        {"active client unit",
         [] { select_texture_unit(3); },
         GL_CLIENT_ACTIVE_TEXTURE_ARB,
         {GL_TEXTURE3_ARB}},
        {"texture constant",
         [] {
             // Its query is 0, so the loop skips the generic readback; the colour is read after
             // the loop from unit 2, which must still be the active unit.
             set_texture_constant(2, Color(0.5f, 0.25f, 1, 0));
             // The colour belongs to unit 2, which stays active.
             EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE2_ARB);
         },
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        if (c.query) {
            // get_floats reads as many values as expected holds. Enum results such as GL_CCW and
            // the colours, all binary fractions, compare exactly as floats.
            EXPECT_EQ(get_floats(c.query, static_cast<int>(c.expected.size())), c.expected);
        }
        // Checking after every case ties a GL error to the setter that raised it instead of to a
        // later one.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    std::vector<float> env(4);
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, env.data());
    EXPECT_EQ(env, (std::vector<float>{0.5f, 0.25f, 1, 0}));

    // The point-sprite coordinate switch belongs to a unit, so the setter must leave unit 1 active
    // for the environment query that follows.
    set_point_sprite_coords(1, true);
    EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE1_ARB);
    GLint replace = -1;
    glGetTexEnviv(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, &replace);
    EXPECT_EQ(replace, 1);
}

// GL sets the three stencil operations together, so each single-operation setter must resend the
// other two from what the engine remembers.
TEST_F(RenderStateTest, StencilSettersRememberTheOtherOperationsAndTheReference) {
    set_stencil_op(STENCIL_KEEP, STENCIL_INCR, STENCIL_REPLACE);
    set_stencil_fail_op(STENCIL_INVERT);
    EXPECT_EQ(get_int(GL_STENCIL_FAIL), GL_INVERT);
    EXPECT_EQ(get_int(GL_STENCIL_PASS_DEPTH_FAIL), GL_INCR);
    EXPECT_EQ(get_int(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
    set_stencil_pass_zfail_op(STENCIL_DECR);
    set_stencil_pass_op(STENCIL_ZERO);
    EXPECT_EQ(get_int(GL_STENCIL_FAIL), GL_INVERT);
    EXPECT_EQ(get_int(GL_STENCIL_PASS_DEPTH_FAIL), GL_DECR);
    EXPECT_EQ(get_int(GL_STENCIL_PASS_DEPTH_PASS), GL_ZERO);

    // The reference does not reach GL alone: glStencilFunc takes function, reference and mask
    // together, so the value of 5 appears only once set_stencil_func sends it.
    set_stencil_reference(5);
    EXPECT_EQ(get_int(GL_STENCIL_REF), 0);
    set_stencil_func(CMP_EQUAL);
    EXPECT_EQ(get_int(GL_STENCIL_REF), 5);
    EXPECT_EQ(get_int(GL_STENCIL_FUNC), GL_EQUAL);
    // Only the low eight bits are compared, since the returned mask may be all ones of a wider
    // width.
    EXPECT_EQ(get_int(GL_STENCIL_VALUE_MASK) & 0xFF, 0xFF);
}

TEST_F(RenderStateTest, CombinerSetsModeFunctionAndSourcesButNotOperands) {
    select_texture_unit(1);
    // Raw GL calls put known values into unit 1 first, so the test can see which fields the
    // setters leave untouched.
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, GL_CONSTANT_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_ALPHA_ARB, GL_CONSTANT_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_ONE_MINUS_SRC_COLOR);
    select_texture_unit(0);

    // SOURCE_NONE writes no third source, so GL_CONSTANT_ARB set above survives, as does the
    // operand, which no setter writes.
    set_texture_unit_color(1, COMBINE_MODULATE, SOURCE_TEXTURE, SOURCE_PREVIOUS, SOURCE_NONE);
    EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE1_ARB);
    EXPECT_EQ(tex_env(GL_TEXTURE_ENV_MODE), GL_COMBINE_ARB);
    EXPECT_EQ(tex_env(GL_COMBINE_RGB_ARB), GL_MODULATE);
    EXPECT_EQ(tex_env(GL_SOURCE0_RGB_ARB), GL_TEXTURE);
    EXPECT_EQ(tex_env(GL_SOURCE1_RGB_ARB), GL_PREVIOUS_ARB);
    EXPECT_EQ(tex_env(GL_SOURCE2_RGB_ARB), GL_CONSTANT_ARB);
    EXPECT_EQ(tex_env(GL_OPERAND0_RGB_ARB), GL_ONE_MINUS_SRC_COLOR);

    set_texture_unit_alpha(1, COMBINE_ADD, SOURCE_PRIMARY_COLOR, SOURCE_CONSTANT, SOURCE_NONE);
    EXPECT_EQ(tex_env(GL_COMBINE_ALPHA_ARB), GL_ADD);
    EXPECT_EQ(tex_env(GL_SOURCE0_ALPHA_ARB), GL_PRIMARY_COLOR_ARB);
    EXPECT_EQ(tex_env(GL_SOURCE1_ALPHA_ARB), GL_CONSTANT_ARB);
    EXPECT_EQ(tex_env(GL_SOURCE2_ALPHA_ARB), GL_CONSTANT_ARB);

    // A real third source, as interpolation needs, is written and replaces the constant.
    set_texture_unit_color(1, COMBINE_INTERPOLATE, SOURCE_TEXTURE, SOURCE_PREVIOUS,
                           SOURCE_PRIMARY_COLOR);
    EXPECT_EQ(tex_env(GL_SOURCE2_RGB_ARB), GL_PRIMARY_COLOR_ARB);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A 2D texture of side 4 with level 0 alone, or with every level down to 1x1.
void upload_levels(const Texture& tex, bool all_levels) {
    // The 16 words are enough for level 0 at 4x4; smaller levels read a prefix of them.
    std::vector<std::uint32_t> pixels(16, 0xFFFFFFFF);
    glBindTexture(GL_TEXTURE_2D, tex.tex_id);
    // With all_levels the loop uploads side 4 at level 0, side 2 at level 1 and side 1 at level 2,
    // then stops as side becomes 0; without it, the loop stops after level 0.
    for (int level = 0, side = 4; side >= 1 && (level == 0 || all_levels); ++level, side /= 2) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, side, side, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     pixels.data());
    }
}

TEST_F(RenderStateTest, FilteringChoosesMipFiltersOnlyForTexturesWithLevels) {
    struct Case {
        const char* name;
        bool mipmapping, all_levels;
        TextureFilteringType filter;
        GLint min, mag;
    };
    // A mip filter is chosen only when mip-mapping is on and the texture has its levels; the
    // out-of-range filter value 3 falls through to trilinear.
    const Case cases[] = {
        {"point, mip levels", true, true, FILTER_POINT, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
        {"bilinear, mip levels", true, true, FILTER_BILINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
        {"trilinear, mip levels", true, true, FILTER_TRILINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {"any other value is trilinear", true, true, static_cast<TextureFilteringType>(3),
         GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {"mip-mapping off", false, true, FILTER_TRILINEAR, GL_LINEAR, GL_LINEAR},
        {"point, mip-mapping off", false, true, FILTER_POINT, GL_NEAREST, GL_NEAREST},
        // Level 0 alone would make a mip filter leave the texture incomplete.
        {"bilinear, level 0 alone", true, false, FILTER_BILINEAR, GL_LINEAR, GL_LINEAR},
        {"point, level 0 alone", true, false, FILTER_POINT, GL_NEAREST, GL_NEAREST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture tex(-1, -1, TEX_2D);
        // The texture gets 4x4 contents through the engine first; upload_levels then decides with
        // raw GL how many levels the bound object holds.
        tex.set_pixel_data(std::vector<std::uint32_t>(16).data(), 4, 4, CUBE_POSITIVE_X);
        set_texture(2, &tex);
        upload_levels(tex, c.all_levels);
        set_mip_mapping(c.mipmapping);
        set_texture_filtering(2, c.filter);
        // tex_param reads the 2D texture bound on the active unit, which upload_levels left as
        // tex.
        EXPECT_EQ(tex_param(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), c.min);
        EXPECT_EQ(tex_param(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), c.mag);
    }
    // Mip-mapping is a switch outside any unit, so it is set back to true after the loop.
    set_mip_mapping(true);

    Texture tex(2, TEX_2D);
    set_texture(0, &tex);
    // The two axes are set independently: S clamps while T repeats.
    set_texture_addressing(0, ADDR_CLAMP_TO_EDGE, ADDR_REPEAT);
    EXPECT_EQ(tex_param(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(tex_param(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), GL_REPEAT);
    set_texture_border_color(0, Color(1, 0.5f, 0, 0.25f));
    std::vector<float> border(4);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border.data());
    EXPECT_EQ(border, (std::vector<float>{1, 0.5f, 0, 0.25f}));
}

TEST_F(RenderStateTest, BindingAnotherTypeMovesTheUnitsEnable) {
    Texture cube(4, TEX_CUBE_MAP), flat(4, TEX_2D);
    set_texture(0, &cube);
    EXPECT_EQ(get_texture_target(0), TEX_CUBE_MAP);
    EXPECT_EQ(get_int(GL_TEXTURE_BINDING_CUBE_MAP_ARB), static_cast<GLint>(cube.tex_id));
    // Enabling uses the target recorded for the unit when the cube map was bound.
    enable_texture_unit(0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB));

    // Enabled before the bind, as drawing code often does: the enable follows.
    set_texture(0, &flat);
    // Binding a 2D texture onto the enabled unit moves the enable from the cube target to the 2D
    // target.
    EXPECT_EQ(get_texture_target(0), TEX_2D);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    // Enabling switches the unit's other targets off.
    glEnable(GL_TEXTURE_1D);
    // GL_TEXTURE_1D was switched on behind the engine's back; enabling leaves only the recorded
    // target on.
    enable_texture_unit(0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_1D));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    glEnable(GL_TEXTURE_CUBE_MAP_ARB);
    // Disabling clears all three targets, whatever the recorded one is.
    disable_texture_unit(0);
    for (GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP_ARB}) {
        EXPECT_FALSE(glIsEnabled(target)) << target;
    }

    // A disabled unit binds without enabling anything.
    set_texture(0, &cube);
    // Neither the new nor the old target is switched on by a bind onto a disabled unit.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(RenderStateTest, UnitsOutsideTheTablesAreIgnored) {
    Texture tex(2, TEX_2D);
    // Unit 7 is the last entry of the engine's tables, so it is valid and holds values the
    // out-of-range calls must not disturb.
    set_texture(7, &tex);
    set_texture_coord_index(7, 1);
    // Unit 5 is made active so the test can later prove no out-of-range call changed the active
    // unit.
    select_texture_unit(5);
    Matrix4x4 m;
    m.set_translation(Vector3(1, 2, 3));
    // These units lie below the table, just past it, and far past it.
    for (int unit : {-1, 8, 1000}) {
        SCOPED_TRACE(unit);
        set_matrix(XFORM_TEXTURE, m, unit);
        set_texture_coord_index(unit, 1);
        set_texture(unit, &tex);
        enable_texture_unit(unit);
        disable_texture_unit(unit);
        select_texture_unit(unit);
        set_texture_filtering(unit, FILTER_POINT);
        set_texture_addressing(unit, ADDR_REPEAT, ADDR_REPEAT);
        set_texture_border_color(unit, Color());
        set_texture_unit_color(unit, COMBINE_ADD, SOURCE_TEXTURE, SOURCE_TEXTURE, SOURCE_NONE);
        set_texture_unit_alpha(unit, COMBINE_ADD, SOURCE_TEXTURE, SOURCE_TEXTURE, SOURCE_NONE);
        set_texture_constant(unit, Color());
        set_point_sprite_coords(unit, true);
        // Reads outside the tables return defaults: a 2D target, coordinate set 0 and the identity
        // matrix.
        EXPECT_EQ(get_texture_target(unit), TEX_2D);
        EXPECT_EQ(get_texture_coord_index(unit), 0);
        EXPECT_EQ(get_matrix(XFORM_TEXTURE, unit).m[0][3], 0) << "identity expected";
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE5_ARB);
    EXPECT_EQ(get_texture_coord_index(7), 1);
    // Only the two coordinate sets a vertex has.
    set_texture_coord_index(7, 2);
    set_texture_coord_index(7, -1);
    EXPECT_EQ(get_texture_coord_index(7), 1);
    EXPECT_EQ(get_texture_target(7), TEX_2D);
}

// Each argument gives a different rotation and translation, so swapped or misordered matrices
// cannot pass by coincidence.
Matrix4x4 sample(float a) {
    Matrix4x4 m;
    m.set_rotation(Vector3(0.3f * a, -0.2f, 0.7f));
    m.translate(Vector3(a, 2.0f, -3.0f));
    return m;
}

// OpenGL's column-major matrix as the engine's row-major one.
Matrix4x4 gl_matrix(GLenum name) {
    std::vector<float> v = get_floats(name, 16);
    Matrix4x4 m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // GL stores column by column, so row r, column c sits at index c*4+r; for example,
            // v[1] is row 1, column 0.
            m[r][c] = v[c * 4 + r];
        }
    }
    return m;
}

void expect_matrix_near(const Matrix4x4& a, const Matrix4x4& b) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // A tolerance of 1e-5 absorbs float rounding in the products and in the round trip
            // through GL.
            EXPECT_NEAR(a[r][c], b[r][c], 1e-5f) << r << "," << c;
        }
    }
}

TEST_F(RenderStateTest, LoadedMatricesMapVectorsAsTheEngineMatricesDo) {
    struct Case {
        const char* name;
        void (*loader)(const Matrix4x4&);
    };
    const Case cases[] = {{"transposed load", load_matrix_transpose_arb},
                          {"manual transpose", load_matrix_transpose_manual}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // load_matrix_gl is the function pointer through which load_xform_matrices sends every
        // matrix; each loader must give the same GL state.
        load_matrix_gl = c.loader;
        set_matrix(XFORM_WORLD, sample(1));
        set_matrix(XFORM_VIEW, sample(2));
        set_matrix(XFORM_PROJECTION, sample(3));
        set_matrix(XFORM_TEXTURE, sample(4), 2);
        load_xform_matrices();

        // Loading ends in modelview mode, ready for drawing code.
        EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
        // Texture matrices are loaded for units up to the smaller of the hardware count and the
        // table size, leaving the last of them active.
        int last = std::min(get_texture_unit_count(), max_state_units) - 1;
        EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE_ARB), GLint(GL_TEXTURE0_ARB + last));
        // The modelview matrix is view times world, so world is applied to a vertex first.
        expect_matrix_near(gl_matrix(GL_MODELVIEW_MATRIX), sample(2) * sample(1));
        expect_matrix_near(gl_matrix(GL_PROJECTION_MATRIX), sample(3));
        select_texture_unit(2);
        expect_matrix_near(gl_matrix(GL_TEXTURE_MATRIX), sample(4));
        select_texture_unit(1);
        // Unit 1 was never set, so it receives the identity.
        expect_matrix_near(gl_matrix(GL_TEXTURE_MATRIX), Matrix4x4());
        // Unit 2's texture matrix is reset so the next case and later tests start from identity;
        // the other three are overwritten anyway.
        set_matrix(XFORM_TEXTURE, Matrix4x4(), 2);
    }
}

} // namespace
