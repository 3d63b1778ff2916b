// The render state: global matrices, per-unit bookkeeping that OpenGL cannot
// be asked for cheaply, and the setters, each a thin layer over its own
// OpenGL calls.
#include "korvite/render_state.h"

#include "common/log.h"
#include "korvite/gfx_prog.h"
#include "korvite/glext.h"
#include "korvite/material.h"
#include "korvite/texture.h"
#include "math/scalar.h"

#include <GL/gl.h>
#include <cmath>
#include <cstring>

namespace korvite_state {

// The capabilities read here: max_texture_units by get_texture_unit_count, and point_params by
// set_default_states before it sets point sizes.
SysCaps sys_caps;
Matrix4x4 world_matrix;
Matrix4x4 view_matrix;
// Kept equal to the inverse of view_matrix, because set_matrix recomputes it each time XFORM_VIEW
// is set.
Matrix4x4 inv_view_matrix;
// Set to null whenever the view matrix is set through set_matrix, so a view loaded directly is
// tied to no camera.
Camera* view_mat_camera;
Matrix4x4 proj_matrix;
// Stores the pointer set_bump_light was given; the light itself is not copied, so it must outlive
// its use here.
const Light* bump_light;

} // namespace korvite_state

// Every matrix upload in load_xform_matrices goes through this pointer; it starts on the CPU
// transpose and can be switched to load_matrix_transpose_arb.
void (*load_matrix_gl)(const Matrix4x4& m) = load_matrix_transpose_manual;

namespace {

// The targets a unit can have enabled.
const GLenum unit_targets[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP_ARB};

// Recorded per unit by set_matrix and sent to OpenGL only by load_xform_matrices.
Matrix4x4 tex_matrix[max_state_units];
// Holds only 0 or 1, because set_texture_coord_index ignores any other value; static storage
// starts every unit at 0.
int coord_index[max_state_units];
// Only recorded and returned; nothing in this file passes it to OpenGL.
PrimitiveType primitive_type = PRIM_TRIANGLES;
// The three stencil operations are cached because glStencilOp takes them together, so changing one
// resends the other two.
StencilOp stencil_fail = STENCIL_ZERO;
StencilOp stencil_pzfail = STENCIL_ZERO;
StencilOp stencil_pass = STENCIL_ZERO;
// Read only when set_stencil_func runs, so a new reference reaches OpenGL only at the next
// set_stencil_func.
unsigned int stencil_ref = 0;
// The OpenGL target each unit last bound, used as the target of the unit's parameter calls and
// enables; it stays 0 until set_default_states or set_texture writes it.
int ttype[max_state_units];
// Whether enable_texture_unit left the unit's target enabled, so that a later
// bind of another type moves the enable with it.
bool unit_enabled[max_state_units];
bool mipmapping = true;

bool valid_unit(int unit) {
    return unit >= 0 && unit < max_state_units;
}

void enable(GLenum cap, bool on) {
    if (on) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
}

void apply_stencil_op() {
    glStencilOp(stencil_fail, stencil_pzfail, stencil_pass);
}

// Whether the texture bound to target has its smallest (1x1) mip level, taken
// as the sign of a complete chain; a 1x1 texture needs no other level. A cube
// map is judged by its first face.
bool has_mip_levels(GLenum target) {
    // Level parameters of a cube map are read from one of its faces, not from the cube target.
    GLenum image = target == GL_TEXTURE_CUBE_MAP_ARB ? GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB : target;
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(image, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(image, 0, GL_TEXTURE_HEIGHT, &h);
    // Counts the halvings from the larger side down to 1; for 256x64, last is 8, and level 8 is
    // 1x1.
    int last = 0;
    for (GLint side = w > h ? w : h; side > 1; side >>= 1) {
        ++last;
    }
    // A 1x1 level 0, or a width and height of 0, leaves last at 0.
    if (last == 0) {
        return true;
    }
    GLint last_w = 0;
    // An unspecified level reports width 0.
    glGetTexLevelParameteriv(image, last, GL_TEXTURE_WIDTH, &last_w);
    return last_w > 0;
}

void set_combiner(int unit, GLenum combine, const GLenum sources[3], TextureBlendFunction func,
                  TextureBlendArgument arg0, TextureBlendArgument arg1, TextureBlendArgument arg2) {
    if (!valid_unit(unit)) {
        return;
    }
    // glTexEnv acts on the active unit, so the unit is selected before the combiner is written.
    select_texture_unit(unit);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, combine, func);
    glTexEnvi(GL_TEXTURE_ENV, sources[0], arg0);
    glTexEnvi(GL_TEXTURE_ENV, sources[1], arg1);
    // With SOURCE_NONE the third source is not written, so it keeps whatever it held before.
    if (arg2 != SOURCE_NONE) {
        glTexEnvi(GL_TEXTURE_ENV, sources[2], arg2);
    }
}

} // namespace

// glLoadTransposeMatrix reads the array row by row.
void load_matrix_transpose_arb(const Matrix4x4& m) {
    glext::glLoadTransposeMatrix(m.opengl_matrix());
}

void load_matrix_transpose_manual(const Matrix4x4& m) {
    // glLoadMatrixf reads the array column by column, so the matrix is transposed on the CPU
    // first.
    glLoadMatrixf(m.transposed().opengl_matrix());
}

void set_primitive_type(PrimitiveType pt) {
    primitive_type = pt;
}

PrimitiveType get_primitive_type() {
    return primitive_type;
}

void set_backface_culling(bool enable_culling) {
    enable(GL_CULL_FACE, enable_culling);
}

void set_front_face(FaceOrder order) {
    glFrontFace(order);
}

FaceOrder get_front_face() {
    GLint order = GL_CW;
    glGetIntegerv(GL_FRONT_FACE, &order);
    // Any answer other than GL_CCW is reported as ORDER_CW.
    return order == GL_CCW ? ORDER_CCW : ORDER_CW;
}

void set_auto_normalize(bool enable_normalize) {
    enable(GL_NORMALIZE, enable_normalize);
}

void set_color_write(bool r, bool g, bool b, bool a) {
    glColorMask(r, g, b, a);
}

void set_wireframe(bool enable_wireframe) {
    // Only front faces change mode; back faces keep theirs.
    glPolygonMode(GL_FRONT, enable_wireframe ? GL_LINE : GL_FILL);
}

void set_alpha_blending(bool enable_blending) {
    enable(GL_BLEND, enable_blending);
}

void set_blend_func(BlendingFactor src, BlendingFactor dst) {
    glBlendFunc(src, dst);
}

void set_zbuffering(bool enable_depth) {
    enable(GL_DEPTH_TEST, enable_depth);
}

void set_zwrite(bool enable_write) {
    glDepthMask(enable_write);
}

void set_zfunc(CmpFunc func) {
    glDepthFunc(func);
}

void set_stencil_buffering(bool enable_stencil) {
    enable(GL_STENCIL_TEST, enable_stencil);
}

void set_stencil_fail_op(StencilOp op) {
    // Each single-op setter resends all three cached operations.
    stencil_fail = op;
    apply_stencil_op();
}

void set_stencil_pass_zfail_op(StencilOp op) {
    stencil_pzfail = op;
    apply_stencil_op();
}

void set_stencil_pass_op(StencilOp op) {
    stencil_pass = op;
    apply_stencil_op();
}

void set_stencil_op(StencilOp fail, StencilOp pass_zfail, StencilOp pass) {
    stencil_fail = fail;
    stencil_pzfail = pass_zfail;
    stencil_pass = pass;
    apply_stencil_op();
}

void set_stencil_func(CmpFunc func) {
    // Compares all bits of the stencil value, using the reference cached at this moment.
    glStencilFunc(func, static_cast<GLint>(stencil_ref), 0xFFFFFFFF);
}

void set_stencil_reference(unsigned int ref) {
    stencil_ref = ref;
}

void set_point_sprites(bool enable_sprites) {
    enable(GL_POINT_SPRITE_ARB, enable_sprites);
}

void set_texture_filtering(int unit, TextureFilteringType filter) {
    if (!valid_unit(unit)) {
        return;
    }
    const GLenum target = ttype[unit];
    GLint mag = GL_LINEAR, min = GL_LINEAR;
    // A mipmapped minification filter is chosen only when mipmapping is on and the bound texture
    // has its last level. In OpenGL, a texture whose minification filter samples missing levels is
    // incomplete.
    bool mip = mipmapping && has_mip_levels(target);
    switch (filter) {
    case FILTER_POINT:
        mag = GL_NEAREST;
        min = mip ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
        break;
    case FILTER_BILINEAR:
        min = mip ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
        break;
    // Covers FILTER_TRILINEAR and every value other than 0 and 1.
    default:
        min = mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
        break;
    }
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mag);
}

void set_texture_addressing(int unit, TextureAddressing s, TextureAddressing t) {
    if (!valid_unit(unit)) {
        return;
    }
    glTexParameteri(ttype[unit], GL_TEXTURE_WRAP_S, s);
    glTexParameteri(ttype[unit], GL_TEXTURE_WRAP_T, t);
}

void set_texture_border_color(int unit, const Color& color) {
    if (!valid_unit(unit)) {
        return;
    }
    const GLfloat rgba[] = {color.r, color.g, color.b, color.a};
    glTexParameterfv(ttype[unit], GL_TEXTURE_BORDER_COLOR, rgba);
}

void set_texture(int unit, const Texture* tex) {
    if (!valid_unit(unit)) {
        return;
    }
    // A null texture is logged and leaves the unit's binding and target unchanged.
    if (!tex) {
        error("set_texture: no texture for unit %d", unit);
        return;
    }
    select_texture_unit(unit);
    const int type = tex->get_type();
    // When the unit is enabled for another target, the enable moves to the new texture's type;
    // otherwise the old target would stay the one sampled.
    if (unit_enabled[unit] && type != ttype[unit]) {
        glDisable(ttype[unit]);
        glEnable(type);
    }
    glBindTexture(type, tex->tex_id);
    // Recorded so that later filtering, addressing and enable calls use the new target.
    ttype[unit] = type;
}

int get_texture_target(int unit) {
    // An out-of-range unit reports TEX_2D.
    return valid_unit(unit) ? ttype[unit] : TEX_2D;
}

void set_mip_mapping(bool enable_mipmaps) {
    // Takes effect only at the next set_texture_filtering call.
    mipmapping = enable_mipmaps;
}

void use_vertex_colors(bool enable_colors) {
    enable(GL_COLOR_MATERIAL, enable_colors);
}

void select_texture_unit(int unit) {
    if (!valid_unit(unit)) {
        return;
    }
    // Both the server and client active units are set, so glTexEnv, glBindTexture and
    // texture-coordinate array calls all address the same unit.
    glext::glActiveTexture(GL_TEXTURE0_ARB + unit);
    glext::glClientActiveTexture(GL_TEXTURE0_ARB + unit);
}

void enable_texture_unit(int unit) {
    if (!valid_unit(unit)) {
        return;
    }
    select_texture_unit(unit);
    // Fixed-function OpenGL samples the highest-priority enabled target, so the other targets are
    // disabled and only the recorded one stays enabled.
    for (GLenum target : unit_targets) {
        if (target != static_cast<GLenum>(ttype[unit])) {
            glDisable(target);
        }
    }
    glEnable(ttype[unit]);
    unit_enabled[unit] = true;
}

void disable_texture_unit(int unit) {
    if (!valid_unit(unit)) {
        return;
    }
    select_texture_unit(unit);
    for (GLenum target : unit_targets) {
        glDisable(target);
    }
    unit_enabled[unit] = false;
}

void set_texture_unit_color(int unit, TextureBlendFunction func, TextureBlendArgument arg0,
                            TextureBlendArgument arg1, TextureBlendArgument arg2) {
    static const GLenum sources[] = {GL_SOURCE0_RGB_ARB, GL_SOURCE1_RGB_ARB, GL_SOURCE2_RGB_ARB};
    set_combiner(unit, GL_COMBINE_RGB_ARB, sources, func, arg0, arg1, arg2);
}

void set_texture_unit_alpha(int unit, TextureBlendFunction func, TextureBlendArgument arg0,
                            TextureBlendArgument arg1, TextureBlendArgument arg2) {
    static const GLenum sources[] = {GL_SOURCE0_ALPHA_ARB, GL_SOURCE1_ALPHA_ARB,
                                     GL_SOURCE2_ALPHA_ARB};
    set_combiner(unit, GL_COMBINE_ALPHA_ARB, sources, func, arg0, arg1, arg2);
}

void set_texture_coord_index(int unit, int index) {
    // Other indices and bad units are ignored without a message.
    if (valid_unit(unit) && (index == 0 || index == 1)) {
        coord_index[unit] = index;
    }
}

int get_texture_coord_index(int unit) {
    return valid_unit(unit) ? coord_index[unit] : 0;
}

void set_texture_constant(int unit, const Color& color) {
    if (!valid_unit(unit)) {
        return;
    }
    select_texture_unit(unit);
    const GLfloat rgba[] = {color.r, color.g, color.b, color.a};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, rgba);
}

void set_point_sprite_coords(int unit, bool enable_coords) {
    if (!valid_unit(unit)) {
        return;
    }
    select_texture_unit(unit);
    // Replaces the texture coordinates across a point sprite on this unit only.
    glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, enable_coords ? 1 : 0);
}

void set_gfx_program(GfxProg* prog) {
    // Without GLSL support there is nothing to unbind, and no program links.
    if (!glext::glUseProgramObject) {
        return;
    }
    if (!prog) {
        glext::glUseProgramObject(0);
        return;
    }
    // A program links on first use; if linking fails, the function returns and the previously
    // bound program stays bound.
    if (!prog->linked && !prog->link()) {
        return;
    }
    glext::glUseProgramObject(prog->prog);
    if (prog->update_handler) {
        prog->update_handler(prog);
        // The handler refreshes parameters through set_parameter, which
        // leaves no program bound.
        glext::glUseProgramObject(prog->prog);
    }
}

void set_lighting(bool enable_lighting) {
    enable(GL_LIGHTING, enable_lighting);
}

void set_ambient_light(const Color& color) {
    const GLfloat rgba[] = {color.r, color.g, color.b, color.a};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, rgba);
}

void set_shading_mode(ShadeMode mode) {
    glShadeModel(mode);
}

void set_material(const Material& mat) {
    mat.set_glmaterial();
}

void set_bump_light(const Light* light) {
    korvite_state::bump_light = light;
}

void set_viewport(unsigned int x, unsigned int y, unsigned int w, unsigned int h) {
    glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w),
               static_cast<GLsizei>(h));
}

int get_texture_unit_count() {
    // This count can exceed max_state_units; load_xform_matrices clamps it.
    return korvite_state::sys_caps.max_texture_units;
}

// unit matters only for XFORM_TEXTURE, and an invalid unit is ignored there.
void set_matrix(TransformType type, const Matrix4x4& mat, int unit) {
    switch (type) {
    case XFORM_WORLD:
        korvite_state::world_matrix = mat;
        break;
    case XFORM_VIEW:
        korvite_state::view_matrix = mat;
        // The inverse is recomputed on every view change.
        korvite_state::inv_view_matrix = mat.inverse();
        korvite_state::view_mat_camera = nullptr;
        break;
    case XFORM_PROJECTION:
        korvite_state::proj_matrix = mat;
        break;
    case XFORM_TEXTURE:
        if (valid_unit(unit)) {
            tex_matrix[unit] = mat;
        }
        break;
    default:
        break;
    }
}

Matrix4x4 get_matrix(TransformType type, int unit) {
    switch (type) {
    case XFORM_WORLD:
        return korvite_state::world_matrix;
    case XFORM_VIEW:
        return korvite_state::view_matrix;
    case XFORM_TEXTURE:
        // An invalid unit returns a default-constructed matrix.
        return valid_unit(unit) ? tex_matrix[unit] : Matrix4x4();
    // XFORM_PROJECTION and any unknown type return the projection.
    default:
        return korvite_state::proj_matrix;
    }
}

Matrix4x4 create_projection_matrix(float vfov, float aspect, float near_clip, float far_clip) {
    // Cameras ask for the same lens at every activation: the last one is
    // kept, told apart by its bits.
    static float last_lens[4];
    static Matrix4x4 last;
    static bool have_last = false;
    const float lens[4] = {vfov, aspect, near_clip, far_clip};
    // The lens is compared by bytes, so 0.0f and -0.0f count as different lenses.
    if (have_last && std::memcmp(lens, last_lens, sizeof lens) == 0) {
        return last;
    }
    // After the divide by w = z, depth is q(z - near) / z, which is 0 at near and 1 at far; with
    // near 1 and far 1000, q is about 1.001.
    float q = far_clip / (far_clip - near_clip);
    Matrix4x4 m;
    // The horizontal half-angle is vfov * aspect / 2. For vfov pi/4 and aspect 1.333, m[0][0] is
    // about 1.73 and m[1][1] about 2.41.
    m[0][0] = 1.0f / std::tan(vfov * aspect * 0.5f);
    m[1][1] = 1.0f / std::tan(vfov * 0.5f);
    m[2][2] = q;
    m[2][3] = -q * near_clip;
    // Copies view-space z into w for the perspective divide.
    m[3][2] = 1.0f;
    m[3][3] = 0.0f;
    std::memcpy(last_lens, lens, sizeof lens);
    last = m;
    have_last = true;
    return m;
}

void load_xform_matrices() {
    int units = get_texture_unit_count();
    // Never touches more texture matrices than this file stores.
    if (units > max_state_units) {
        units = max_state_units;
    }
    for (int unit = 0; unit < units; ++unit) {
        select_texture_unit(unit);
        glMatrixMode(GL_TEXTURE);
        load_matrix_gl(tex_matrix[unit]);
    }
    glMatrixMode(GL_PROJECTION);
    load_matrix_gl(korvite_state::proj_matrix);
    // Leaves OpenGL in modelview mode with the last unit active; the modelview is view times
    // world, so world is applied first.
    glMatrixMode(GL_MODELVIEW);
    load_matrix_gl(korvite_state::view_matrix * korvite_state::world_matrix);
}

void set_default_states() {
    set_primitive_type(PRIM_TRIANGLES);
    set_front_face(ORDER_CW);
    set_backface_culling(true);
    set_zbuffering(true);
    set_lighting(true);
    set_auto_normalize(false);

    // Specular highlights are computed from the real eye position and added after texturing.
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);

    set_matrix(XFORM_WORLD, Matrix4x4());
    set_matrix(XFORM_VIEW, Matrix4x4());
    // 4:3 whatever the window's shape.
    set_matrix(XFORM_PROJECTION, create_projection_matrix(quarter_pi, 1.333333f, 1.0f, 1000.0f));

    for (int unit = 0; unit < 5; ++unit) {
        set_texture_coord_index(unit, 0);
    }
    // A fresh context has every unit disabled.
    for (int unit = 0; unit < max_state_units; ++unit) {
        // Each unit is recorded as 2D, so the first enable_texture_unit enables GL_TEXTURE_2D.
        ttype[unit] = TEX_2D;
        unit_enabled[unit] = false;
    }

    if (korvite_state::sys_caps.point_params) {
        // With only the quadratic term at 0.01, point size scales by 10 / distance: half size at
        // distance 20, clamped to 1 to 256 pixels.
        const GLfloat attenuation[] = {0.0f, 0.0f, 0.01f};
        glext::glPointParameterf(GL_POINT_SIZE_MIN_ARB, 1.0f);
        glext::glPointParameterf(GL_POINT_SIZE_MAX_ARB, 256.0f);
        glext::glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION_ARB, attenuation);
    }
}
