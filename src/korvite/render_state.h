// The engine's render state over OpenGL's fixed-function state: the global
// matrices and capability record, the matrix loader, and the setters the
// context start needs for its default state.
#ifndef KORVITE_RENDER_STATE_H
#define KORVITE_RENDER_STATE_H

#include "korvite/render_enums.h"
#include "korvite/sys_caps.h"
#include "math/matrix.h"

class Camera;
class Light;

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

// Texture units that the per-unit state covers.
const int max_state_units = 8;

void set_primitive_type(PrimitiveType pt);
void set_backface_culling(bool enable);
void set_front_face(FaceOrder order);
void set_auto_normalize(bool enable);
void set_zbuffering(bool enable);
void set_lighting(bool enable);
// Which of a vertex's two texture-coordinate sets feeds a unit; units outside
// 0..7 are ignored.
void set_texture_coord_index(int unit, int index);
int get_texture_unit_count();

// XFORM_WORLD, XFORM_VIEW (also its inverse; clears view_mat_camera),
// XFORM_PROJECTION or XFORM_TEXTURE of a unit; no OpenGL call. Other types,
// and texture units outside 0..7, change nothing.
void set_matrix(TransformType type, const Matrix4x4& mat, int unit = 0);
// A copy; the projection for any type other than the four.
Matrix4x4 get_matrix(TransformType type, int unit = 0);
// Perspective: horizontal field of view vfov * aspect, looking down +z,
// view depths near..far mapped to 0..1 after the divide by w = z.
Matrix4x4 create_projection_matrix(float vfov, float aspect, float near_clip, float far_clip);

// The engine's state at context start: triangles, clockwise front faces, back
// faces culled, z-buffer and lighting on, no automatic normalisation, local
// viewer with separate specular colour, identity world and view, a 45 degree
// 4:3 projection from 1 to 1000, coordinate set 0 on units 0..4, 2D targets on
// every unit, and point-size limits and attenuation when point parameters
// exist.
void set_default_states();

#endif
