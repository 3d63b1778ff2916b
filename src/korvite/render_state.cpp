// The render state: global matrices, per-unit bookkeeping that OpenGL cannot
// be asked for cheaply, and the setters, each making exactly its own calls.
#include "korvite/render_state.h"

#include "korvite/glext.h"
#include "math/scalar.h"

#include <GL/gl.h>
#include <cmath>

namespace korvite_state {

SysCaps sys_caps;
Matrix4x4 world_matrix;
Matrix4x4 view_matrix;
Matrix4x4 inv_view_matrix;
Camera* view_mat_camera;
Matrix4x4 proj_matrix;
const Light* bump_light;

} // namespace korvite_state

void (*load_matrix_gl)(const Matrix4x4& m) = load_matrix_transpose_manual;

namespace {

Matrix4x4 tex_matrix[max_state_units];
int coord_index[max_state_units];
PrimitiveType primitive_type = PRIM_TRIANGLES;
int ttype[max_state_units];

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

} // namespace

void load_matrix_transpose_arb(const Matrix4x4& m) {
    glext::glLoadTransposeMatrix(m.opengl_matrix());
}

void load_matrix_transpose_manual(const Matrix4x4& m) {
    glLoadMatrixf(m.transposed().opengl_matrix());
}

void set_primitive_type(PrimitiveType pt) {
    primitive_type = pt;
}

void set_backface_culling(bool enable_culling) {
    enable(GL_CULL_FACE, enable_culling);
}

void set_front_face(FaceOrder order) {
    glFrontFace(order);
}

void set_auto_normalize(bool enable_normalize) {
    enable(GL_NORMALIZE, enable_normalize);
}

void set_zbuffering(bool enable_depth) {
    enable(GL_DEPTH_TEST, enable_depth);
}

void set_lighting(bool enable_lighting) {
    enable(GL_LIGHTING, enable_lighting);
}

void set_texture_coord_index(int unit, int index) {
    if (valid_unit(unit)) {
        coord_index[unit] = index;
    }
}

int get_texture_unit_count() {
    return korvite_state::sys_caps.max_texture_units;
}

void set_matrix(TransformType type, const Matrix4x4& mat, int unit) {
    switch (type) {
    case XFORM_WORLD:
        korvite_state::world_matrix = mat;
        break;
    case XFORM_VIEW:
        korvite_state::view_matrix = mat;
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
        return valid_unit(unit) ? tex_matrix[unit] : Matrix4x4();
    default:
        return korvite_state::proj_matrix;
    }
}

Matrix4x4 create_projection_matrix(float vfov, float aspect, float near_clip, float far_clip) {
    float q = far_clip / (far_clip - near_clip);
    Matrix4x4 m;
    m[0][0] = 1.0f / std::tan(vfov * aspect * 0.5f);
    m[1][1] = 1.0f / std::tan(vfov * 0.5f);
    m[2][2] = q;
    m[2][3] = -q * near_clip;
    m[3][2] = 1.0f;
    m[3][3] = 0.0f;
    return m;
}

void set_default_states() {
    set_primitive_type(PRIM_TRIANGLES);
    set_front_face(ORDER_CW);
    set_backface_culling(true);
    set_zbuffering(true);
    set_lighting(true);
    set_auto_normalize(false);

    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);

    set_matrix(XFORM_WORLD, Matrix4x4());
    set_matrix(XFORM_VIEW, Matrix4x4());
    // 4:3 whatever the window's shape.
    set_matrix(XFORM_PROJECTION, create_projection_matrix(quarter_pi, 1.333333f, 1.0f, 1000.0f));

    for (int unit = 0; unit < 5; ++unit) {
        set_texture_coord_index(unit, 0);
    }
    for (int& target : ttype) {
        target = TEX_2D;
    }

    if (korvite_state::sys_caps.point_params) {
        const GLfloat attenuation[] = {0.0f, 0.0f, 0.01f};
        glext::glPointParameterf(GL_POINT_SIZE_MIN_ARB, 1.0f);
        glext::glPointParameterf(GL_POINT_SIZE_MAX_ARB, 256.0f);
        glext::glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION_ARB, attenuation);
    }
}
