// DistFx: the grid comes from the mesh generators' plane, the picture from
// render target 0 of the demo system, the drawing from the render state and
// immediate-mode OpenGL.
#include "parts/distort.h"

#include "common/log.h"
#include "dsys/demosys.h"
#include "korvite/mesh_gen.h"
#include "korvite/render_state.h"
#include "korvite/trimesh.h"
#include "math/matrix.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

const int grid_cells = DistFx::grid_side - 1;

// One batch of the grid's triangles; coord(i) is vertex i's texture coordinate.
template <typename Coord>
void draw_grid(const std::vector<unsigned short>& indices, const std::vector<Vertex>& verts,
               Coord coord) {
    glBegin(GL_TRIANGLES);
    for (unsigned short i : indices) {
        const TexCoord& c = coord(i);
        glTexCoord2f(c.u, c.v);
        glVertex3f(verts[i].pos.x, verts[i].pos.y, verts[i].pos.z);
    }
    glEnd();
}

} // namespace

DistWave dist_wave(float t) {
    return {std::cos(2.0 * t), std::sin(2.0 * t), 0.003 * std::sin(0.5 * t) + 0.003};
}

DistOffset dist_offset(const DistWave& w, double u, double v) {
    const double x = 4.0 * u;
    const double y = 4.0 * v;
    const double a = w.a;
    const double b = w.b;
    // The second and fourth terms of dy are the same wave; both are summed.
    const double dx = w.k * (10.0 * std::sin(x + a) + 5.0 * std::cos(2.0 * (x + b)) +
                             3.33 * std::sin(3.0 * (x + a)) + 5.0 * std::cos(2.0 * (y + b)) +
                             10.0 * std::sin(y + a));
    const double dy = w.k * (10.0 * std::cos(y + b) + 5.0 * std::sin(2.0 * (y + a)) +
                             3.33 * std::cos(3.0 * (x + b)) + 6.0 * std::sin(2.0 * (y + a)));
    return {dx, dy};
}

DistFx::DistFx() : Part("distort"), vcount(0), icount(0) {
    set_clear(false);
    TriMesh plane;
    if (!create_plane(&plane, Vector3(0, 0, -1), Vector2(1, 1), grid_side - 2)) {
        error("distort: no grid, the part draws nothing");
        return;
    }
    const GeometryArray<Vertex>* verts = plane.get_vertex_array();
    const GeometryArray<unsigned short>* indices = plane.get_index_array();
    vcount = static_cast<int>(verts->get_count());
    icount = static_cast<int>(indices->get_count());

    // From -0.5..0.5 onto the unit square.
    varray.assign(verts->get_data(), verts->get_data() + vcount);
    for (Vertex& v : varray) {
        v.pos += Vector3(0.5f, 0.5f, 0.0f);
    }
    iarray.assign(indices->get_data(), indices->get_data() + icount);

    tc.reserve(static_cast<std::size_t>(vcount));
    for (int i = 0; i < grid_side; i++) {
        for (int j = 0; j < grid_side; j++) {
            tc.emplace_back(static_cast<float>(j) / grid_cells,
                            1.0f - static_cast<float>(i) / grid_cells, 0.0f);
        }
    }
}

void DistFx::draw_part() {
    if (varray.empty()) {
        return;
    }
    const DistWave wave = dist_wave(static_cast<float>(time) / 1000.0f);
    for (int i = 0; i < grid_side; i++) {
        for (int j = 0; j < grid_side; j++) {
            const double u = static_cast<double>(j) / grid_cells;
            const double v = 1.0 - static_cast<double>(i) / grid_cells;
            const DistOffset d = dist_offset(wave, u, v);
            TexCoord& c = varray[static_cast<std::size_t>(i * grid_side + j)].tex[0];
            c.u = static_cast<float>(std::clamp(u + d.dx, 0.0, 1.0));
            c.v = static_cast<float>(std::clamp(v + d.dy, 0.0, 1.0));
        }
    }

    set_matrix(XFORM_TEXTURE, Matrix4x4(), 0);
    load_xform_matrices();
    // The unit square over the whole screen, y up: the grid's top row at the
    // top. The grid's z = 0 lies on the near plane, which keeps it.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, 0, 1);

    set_lighting(false);
    set_zbuffering(false);
    set_backface_culling(false);
    set_texture(0, dsys::tex[0]);
    enable_texture_unit(0);
    // The picture must not depend on the part drawn before: an environment
    // map leaves its unit adding, and blending may have been left on. Edge
    // texels are clamped so that the screen's borders do not blend in the
    // opposite edge of the target.
    set_texture_unit_color(0, COMBINE_MODULATE, SOURCE_TEXTURE, SOURCE_PRIMARY_COLOR, SOURCE_NONE);
    set_texture_unit_alpha(0, COMBINE_MODULATE, SOURCE_TEXTURE, SOURCE_PRIMARY_COLOR, SOURCE_NONE);
    set_texture_addressing(0, ADDR_CLAMP_TO_EDGE, ADDR_CLAMP_TO_EDGE);
    set_alpha_blending(false);

    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    draw_grid(iarray, varray, [this](unsigned short i) -> const TexCoord& { return tc[i]; });

    set_alpha_blending(true);
    set_blend_func(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 0.7f);
    draw_grid(iarray, varray,
              [this](unsigned short i) -> const TexCoord& { return varray[i].tex[0]; });

    // Other users of render target 0 expect the texture's own wrapping.
    set_texture_addressing(0, ADDR_REPEAT, ADDR_REPEAT);
    set_alpha_blending(false);
    disable_texture_unit(0);
    set_lighting(true);
    set_zbuffering(true);
    set_backface_culling(true);
}
