// The engine's render state over OpenGL's fixed-function state: the global
// matrices and capability record, the matrix loader, per-unit bookkeeping that
// OpenGL cannot be asked for cheaply, and one setter per piece of state.
#ifndef KORVITE_RENDER_STATE_H
#define KORVITE_RENDER_STATE_H

#include "common/color.h"
#include "korvite/render_enums.h"
#include "korvite/sys_caps.h"
#include "math/matrix.h"

class Camera;
class GfxProg;
class Light;
class Material;
class Texture;

namespace korvite_state {

extern SysCaps sys_caps;          // filled when the context starts
extern Matrix4x4 world_matrix;    // object to world
extern Matrix4x4 view_matrix;     // world to view
extern Matrix4x4 inv_view_matrix; // inverse of view_matrix, kept by set_matrix
extern Camera* view_mat_camera;   // not owned: the camera that set the view, or null
extern Matrix4x4 proj_matrix;     // projection
extern const Light* bump_light;   // not owned: the light for bump mapping, or null

} // namespace korvite_state

// Loads a row-major engine matrix into OpenGL's current matrix; chosen when
// the context starts (load_matrix_transpose_arb with the transposed-matrix
// extension, load_matrix_transpose_manual without).
extern void (*load_matrix_gl)(const Matrix4x4& m);
// Both leave the same matrix current: OpenGL stores column-major, the engine
// row-major.
void load_matrix_transpose_arb(const Matrix4x4& m);
void load_matrix_transpose_manual(const Matrix4x4& m);

// Texture units that the per-unit state covers. Every call that takes a unit
// ignores units outside 0..7.
const int max_state_units = 8;

// Primitive drawn by draw(); stored only.
void set_primitive_type(PrimitiveType pt);
PrimitiveType get_primitive_type();

void set_backface_culling(bool enable);
void set_front_face(FaceOrder order);
// Read back from OpenGL, so that it holds whoever set it.
FaceOrder get_front_face();
void set_auto_normalize(bool enable);
void set_color_write(bool r, bool g, bool b, bool a);
// Front faces only.
void set_wireframe(bool enable);
void set_alpha_blending(bool enable);
void set_blend_func(BlendingFactor src, BlendingFactor dst);
void set_zbuffering(bool enable);
void set_zwrite(bool enable);
void set_zfunc(CmpFunc func);

// The three stencil operations are remembered, so each single setter passes
// the other two unchanged; the reference takes effect at the next
// set_stencil_func (mask 0xFFFFFFFF).
void set_stencil_buffering(bool enable);
void set_stencil_fail_op(StencilOp op);
void set_stencil_pass_zfail_op(StencilOp op);
void set_stencil_pass_op(StencilOp op);
void set_stencil_op(StencilOp fail, StencilOp pass_zfail, StencilOp pass);
void set_stencil_func(CmpFunc func);
void set_stencil_reference(unsigned int ref);

void set_point_sprites(bool enable);

// These three act on the texture bound to the unit's last bound target on the
// active unit: they select no unit. With mip-mapping on, the mipmapped
// minification filter is chosen only for a texture that has its mip levels;
// one with level 0 alone gets the plain filter, since it would be incomplete.
void set_texture_filtering(int unit, TextureFilteringType filter);
void set_texture_addressing(int unit, TextureAddressing s, TextureAddressing t);
void set_texture_border_color(int unit, const Color& color);

// Selects the unit and binds the texture's current frame; the unit's target
// becomes the texture's type, and an enabled unit moves its enable to that
// target. A null texture is refused (logged).
void set_texture(int unit, const Texture* tex);
// The target (TextureDim value) last bound on a unit; TEX_2D for a bad unit.
int get_texture_target(int unit);
void set_mip_mapping(bool enable);
void use_vertex_colors(bool enable);

// Makes the unit both the active and the active client texture unit.
void select_texture_unit(int unit);
// Select the unit; enabling switches the unit's other targets off, so that a
// cube map enabled earlier cannot outrank a 2D texture; disabling switches
// every target off.
void enable_texture_unit(int unit);
void disable_texture_unit(int unit);
// Select the unit and set the combiner: GL_COMBINE_ARB, the function and the
// sources (SOURCE_NONE leaves source 2 as it was); operands are not touched.
void set_texture_unit_color(int unit, TextureBlendFunction func, TextureBlendArgument arg0,
                            TextureBlendArgument arg1, TextureBlendArgument arg2);
void set_texture_unit_alpha(int unit, TextureBlendFunction func, TextureBlendArgument arg0,
                            TextureBlendArgument arg1, TextureBlendArgument arg2);
// Which of a vertex's two texture-coordinate sets (0 or 1) feeds a unit in
// draw(); other sets are ignored.
void set_texture_coord_index(int unit, int index);
int get_texture_coord_index(int unit);
void set_texture_constant(int unit, const Color& color);
void set_point_sprite_coords(int unit, bool enable);

// Null returns to the fixed-function pipeline. A program that is not linked
// is linked first, and stays unbound when that fails; a bound program's update
// handler then runs with it, and the program is current when the call returns
// even when the handler set parameters.
void set_gfx_program(GfxProg* prog);

void set_lighting(bool enable);
void set_ambient_light(const Color& color);
void set_shading_mode(ShadeMode mode);
// The material's colours and shininess (Material::set_glmaterial).
void set_material(const Material& mat);
// Stored only.
void set_bump_light(const Light* light);
void set_viewport(unsigned int x, unsigned int y, unsigned int w, unsigned int h);
int get_texture_unit_count();

// XFORM_WORLD, XFORM_VIEW (also its inverse; clears view_mat_camera),
// XFORM_PROJECTION or XFORM_TEXTURE of a unit; no OpenGL call. Other types
// change nothing.
void set_matrix(TransformType type, const Matrix4x4& mat, int unit = 0);
// A copy; the projection for any type other than the four.
Matrix4x4 get_matrix(TransformType type, int unit = 0);
// Perspective: horizontal field of view vfov * aspect, looking down +z,
// view depths near..far mapped to 0..1 after the divide by w = z.
Matrix4x4 create_projection_matrix(float vfov, float aspect, float near_clip, float far_clip);
// Texture matrices of the units that exist (up to 8), the projection, then
// view * world as the model-view. Leaves GL_MODELVIEW current and the last
// unit loaded active.
void load_xform_matrices();

// The engine's state at context start: triangles, clockwise front faces, back
// faces culled, z-buffer and lighting on, no automatic normalisation, local
// viewer with separate specular colour, identity world and view, a 45 degree
// 4:3 projection from 1 to 1000, coordinate set 0 on units 0..4, 2D targets on
// every unit, and point-size limits and attenuation when point parameters
// exist.
void set_default_states();

#endif
