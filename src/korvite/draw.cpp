// The draw calls over OpenGL client arrays and ARB buffer objects, and the
// billboards, which reuse one four-vertex array so that drawing allocates
// nothing.
#include "korvite/draw.h"

#include "korvite/glext.h"
#include "korvite/render_state.h"
#include "math/basis.h"
#include "math/matrix.h"
#include "window/quil_events.h"

#include <GL/gl.h>
#include <cstddef>
#include <cstdint>

namespace {

// draw() always feeds this many units.
const int draw_units = 5;

// The four corners of the last billboard.
GeometryArray<Vertex> billboard(true);

// A member of vertex 0: inside client memory, or an offset into the bound
// buffer object when base is null.
const void* member_at(const char* base, std::size_t offset) {
    // With a buffer bound, OpenGL takes the pointer arguments of the array calls as byte offsets
    // into that buffer, so the offset itself is passed as the pointer.
    return base ? static_cast<const void*>(base + offset) : reinterpret_cast<const void*>(offset);
}

// 1D textures take one coordinate, 3D and cube-map textures three, every other target two.
int texcoord_components(int target) {
    switch (target) {
    case TEX_1D:
        return 1;
    case GL_TEXTURE_3D:
    case TEX_CUBE_MAP:
        return 3;
    default:
        return 2;
    }
}

void draw_arrays(const GeometryArray<Vertex>& varray, const GeometryArray<unsigned short>* iarray) {
    load_xform_matrices();

    unsigned int buffer = 0;
    // Only static arrays use a buffer object, and only where the system has vertex buffers; a
    // buffer id of 0 falls back to the array's client memory.
    if (!varray.get_dynamic() && korvite_state::sys_caps.vertex_buffers) {
        buffer = varray.get_buffer_object();
    }
    const char* base = nullptr;
    if (buffer) {
        glext::glBindBuffer(GL_ARRAY_BUFFER_ARB, buffer);
    } else {
        base = reinterpret_cast<const char*>(varray.get_data());
    }

    const GLsizei stride = sizeof(Vertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, member_at(base, offsetof(Vertex, pos)));
    glNormalPointer(GL_FLOAT, stride, member_at(base, offsetof(Vertex, normal)));
    glColorPointer(4, GL_FLOAT, stride, member_at(base, offsetof(Vertex, color)));
    for (int unit = 0; unit < draw_units; ++unit) {
        select_texture_unit(unit);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // Each unit reads the coordinate set its index names: for set 2 the pointer is at
        // offsetof(Vertex, tex) + 2 * sizeof(TexCoord) within each vertex.
        std::size_t set = offsetof(Vertex, tex) + get_texture_coord_index(unit) * sizeof(TexCoord);
        glTexCoordPointer(texcoord_components(get_texture_target(unit)), GL_FLOAT, stride,
                          member_at(base, set));
    }

    // Without vertices the pointers lead nowhere, whatever the indices say.
    if (varray.get_count()) {
        if (iarray) {
            // Only GL_ARRAY_BUFFER is bound, so the indices are always read from the index array's
            // client memory, even when the vertices come from a buffer object.
            glDrawElements(get_primitive_type(), static_cast<GLsizei>(iarray->get_count()),
                           GL_UNSIGNED_SHORT, iarray->get_data());
        } else {
            glDrawArrays(get_primitive_type(), 0, static_cast<GLsizei>(varray.get_count()));
        }
    }

    // Unbinding here keeps a later client-memory draw from having its pointers taken as buffer
    // offsets.
    if (buffer) {
        glext::glBindBuffer(GL_ARRAY_BUFFER_ARB, 0);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    for (int unit = 0; unit < draw_units; ++unit) {
        select_texture_unit(unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

Vector3 camera_position() {
    // The origin taken through the inverse view matrix is the camera's position in world space.
    return Vector3().transformed(korvite_state::inv_view_matrix);
}

// Moves the world matrix's origin to pos and turns it by the basis; then the
// four corners in that frame, unlit, as one quad.
void draw_billboard(const Vector3& pos, const Basis& basis, const Vertex (&corners)[4]) {
    Matrix4x4& world = korvite_state::world_matrix;
    // Only the translation column is written, and the rotation is multiplied on the right, so
    // world_matrix's existing 3x3 part is kept and composed with the basis.
    world[0][3] = pos.x;
    world[1][3] = pos.y;
    world[2][3] = pos.z;
    world = world * Matrix4x4(basis.create_rotation_matrix());

    billboard.set_data(corners, 4);
    set_lighting(false);
    // Quads with lighting off for the billboard, then triangles and lighting on again, whatever
    // they were before the call.
    set_primitive_type(PRIM_QUADS);
    draw(billboard);
    set_primitive_type(PRIM_TRIANGLES);
    set_lighting(true);
}

} // namespace

void clear(const Color& color) {
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void clear_zbuffer(float depth) {
    glClearDepth(depth);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void clear_stencil(unsigned char value) {
    glClearStencil(value);
    glClear(GL_STENCIL_BUFFER_BIT);
}

void clear_zbuffer_stencil(float depth, unsigned char value) {
    glClearDepth(depth);
    glClearStencil(value);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void flip() {
    quil::swap_buffers();
}

void draw(const GeometryArray<Vertex>& varray) {
    draw_arrays(varray, nullptr);
}

void draw(const GeometryArray<Vertex>& varray, const GeometryArray<unsigned short>& iarray) {
    draw_arrays(varray, &iarray);
}

void draw_line(const Vertex& a, const Vertex& b, float width_a, float width_b) {
    if (width_b < 0) {
        width_b = width_a;
    }
    const Vector3 p1 = a.pos, p2 = b.pos;
    const Vector3 d = p2 - p1;
    const float len = d.length();
    const Vector3 to_camera = camera_position() - (p1 + p2) * 0.5f;
    // Equal ends give no direction along the line, and a camera on the midpoint no direction to
    // face, so nothing is drawn.
    if (len < xsmall_number || to_camera.length() < xsmall_number) {
        return;
    }
    // For a line along +y seen from +z: k = (0, 0, -1), j = (0, 1, 0), i = j x k = (-1, 0, 0), and
    // k = i x j stays (0, 0, -1); the final cross product makes k square to j.
    Vector3 k = -to_camera.normalized();
    const Vector3 j = d / len;
    Vector3 i = cross_product(j, k);
    // i vanishes when the line points at the camera (j parallel to k).
    if (i.length() < xsmall_number) {
        return;
    }
    i.normalize();
    k = cross_product(i, j).normalized();

    const float ta = a.tex[0].u, tb = b.tex[0].u;
    const Color white(1, 1, 1, 1);
    // In the billboard's frame x runs across the strip, from -width to +width with u from 0 to 1,
    // and y along it, from 0 at a to len at b.
    const Vertex corners[4] = {
        Vertex(Vector3(-width_a, 0, 0), 0, ta, white),
        Vertex(Vector3(-width_b, len, 0), 0, tb, white),
        Vertex(Vector3(width_b, len, 0), 1, tb, white),
        Vertex(Vector3(width_a, 0, 0), 1, ta, white),
    };
    draw_billboard(p1, Basis(i, j, k), corners);
}

void draw_point(const Vertex& v, float size) {
    const Vector3 to_camera = camera_position() - v.pos;
    if (to_camera.length() < xsmall_number) {
        return;
    }
    const Vector3 k = -to_camera.normalized();
    // i = up x k is zero when the view is straight along the y axis; that is the collapse the
    // header names, and it is not tested here.
    const Vector3 i = cross_product(Vector3(0, 1, 0), k);
    const Vector3 j = cross_product(k, i);

    const float s = size;
    const Vertex corners[4] = {
        Vertex(Vector3(-s, -s, 0), 0, 0, v.color),
        Vertex(Vector3(-s, s, 0), 0, 1, v.color),
        Vertex(Vector3(s, s, 0), 1, 1, v.color),
        Vertex(Vector3(s, -s, 0), 1, 0, v.color),
    };
    draw_billboard(v.pos, Basis(i, j, k), corners);
}

void draw_scr_quad(const Vector2& start, const Vector2& end, const Color& color,
                   bool reset_modelview) {
    if (reset_modelview) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // x runs 0..1 left to right, and y runs 0..1 from the top down; z = -0.5 lies halfway between
    // the near plane at 0 and the far plane at 1.
    glOrtho(0, 1, 1, 0, 0, 1);

    glBegin(GL_QUADS);
    glColor4f(color.r, color.g, color.b, color.a);
    // The texture's v is 1 at start.y and 0 at end.y, and u runs from 0 at start.x to 1 at end.x.
    glTexCoord2f(0, 1);
    glVertex3f(start.x, start.y, -0.5f);
    glTexCoord2f(1, 1);
    glVertex3f(end.x, start.y, -0.5f);
    glTexCoord2f(1, 0);
    glVertex3f(end.x, end.y, -0.5f);
    glTexCoord2f(0, 0);
    glVertex3f(start.x, end.y, -0.5f);
    glEnd();

    // This pops the projection; the mode is left GL_PROJECTION unless the model-view branch below
    // switches it back.
    glPopMatrix();
    if (reset_modelview) {
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
}
