// The draw calls against bare OpenGL doing the same work in the same run: a
// 10k-triangle mesh from a buffer object and from client memory, 100 small
// meshes (the per-draw matrix loads), and 1000 camera-facing points against
// immediate-mode quads. Needs a display (under Xvfb: with_display); the
// context's log files go to a scratch directory.
#include "korvite/draw.h"

#include "bench_context.h"
#include "grid.h"
#include "korvite/glext.h"
#include "korvite/render_state.h"
#include "korvite/trimesh.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// side x side vertices in a small patch of the screen, so that the draws
// rather than the rasteriser are measured.
TriMesh make_grid(int side, float extent) {
    std::vector<Vertex> v;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            float fx = extent * x / (side - 1), fy = extent * y / (side - 1);
            v.emplace_back(Vector3(fx, fy, 0.5f), fx, fy, Color(1, 0.5f, 0.25f));
        }
    }
    std::vector<Triangle> t = grid_triangles(side);
    return TriMesh(v.data(), v.size(), t.data(), t.size());
}

// 71 x 71 vertices: 9800 triangles.
TriMesh& big_mesh(bool dynamic) {
    static TriMesh meshes[2] = {make_grid(71, 0.2f), make_grid(71, 0.2f)};
    TriMesh& m = meshes[dynamic ? 1 : 0];
    m.get_mod_vertex_array()->set_dynamic(dynamic);
    m.get_mod_triangle_array()->set_dynamic(dynamic);
    return m;
}

void engine_draw(benchmark::State& state, bool dynamic) {
    TriMesh& mesh = big_mesh(dynamic);
    GeometryArray<unsigned short>& indices = *mesh.get_index_array();
    for (auto _ : state) {
        draw(*mesh.get_vertex_array(), indices);
        glFinish();
    }
}

void BM_draw_buffer_object(benchmark::State& state) {
    engine_draw(state, false);
}
BENCHMARK(BM_draw_buffer_object)->Unit(benchmark::kMicrosecond);

void BM_draw_client_arrays(benchmark::State& state) {
    engine_draw(state, true);
}
BENCHMARK(BM_draw_client_arrays)->Unit(benchmark::kMicrosecond);

// The same buffer, indices and arrays (five coordinate sets included), set
// up once.
void BM_bare_buffer_object(benchmark::State& state) {
    TriMesh& mesh = big_mesh(false);
    const GeometryArray<unsigned short>& indices = *mesh.get_index_array();
    load_xform_matrices();
    glext::glBindBuffer(GL_ARRAY_BUFFER_ARB, mesh.get_vertex_array()->get_buffer_object());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, pos)));
    glNormalPointer(GL_FLOAT, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glColorPointer(4, GL_FLOAT, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
    for (int unit = 0; unit < 5; ++unit) {
        select_texture_unit(unit);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, tex)));
    }
    for (auto _ : state) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.get_count()), GL_UNSIGNED_SHORT,
                       indices.get_data());
        glFinish();
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    for (int unit = 0; unit < 5; ++unit) {
        select_texture_unit(unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glext::glBindBuffer(GL_ARRAY_BUFFER_ARB, 0);
}
BENCHMARK(BM_bare_buffer_object)->Unit(benchmark::kMicrosecond);

const int small_count = 100;

TriMesh& small_mesh() {
    static TriMesh mesh = make_grid(2, 0.02f);
    return mesh;
}

// Each draw loads the texture, projection and model-view matrices.
void BM_draw_small_meshes(benchmark::State& state) {
    TriMesh& mesh = small_mesh();
    GeometryArray<unsigned short>& indices = *mesh.get_index_array();
    for (auto _ : state) {
        for (int i = 0; i < small_count; ++i) {
            korvite_state::world_matrix[0][3] = 0.001f * i;
            draw(*mesh.get_vertex_array(), indices);
        }
        glFinish();
    }
}
BENCHMARK(BM_draw_small_meshes)->Unit(benchmark::kMicrosecond);

// One model-view load per mesh, the arrays set up once.
void BM_bare_small_meshes(benchmark::State& state) {
    TriMesh& mesh = small_mesh();
    const GeometryArray<unsigned short>& indices = *mesh.get_index_array();
    const Vertex* v = mesh.get_vertex_array()->get_data();
    load_xform_matrices();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &v->pos);
    glColorPointer(4, GL_FLOAT, sizeof(Vertex), &v->color);
    Matrix4x4 world;
    for (auto _ : state) {
        for (int i = 0; i < small_count; ++i) {
            world[0][3] = 0.001f * i;
            load_matrix_gl(world);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.get_count()),
                           GL_UNSIGNED_SHORT, indices.get_data());
        }
        glFinish();
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}
BENCHMARK(BM_bare_small_meshes)->Unit(benchmark::kMicrosecond);

const int point_count = 1000;

Vector3 point_pos(int i) {
    return Vector3(-0.5f + 0.001f * i, 0.2f * ((i * 37) % 11) / 11.0f, 0.5f);
}

void BM_draw_points(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < point_count; ++i) {
            set_matrix(XFORM_WORLD, Matrix4x4());
            draw_point(Vertex(point_pos(i), 0, 0, Color(1.0f)), 0.005f);
        }
        glFinish();
    }
}
BENCHMARK(BM_draw_points)->Unit(benchmark::kMicrosecond);

// The quads a renderer without billboards would send: one model-view load
// and four immediate-mode corners each.
void BM_bare_immediate_quads(benchmark::State& state) {
    load_xform_matrices();
    const float s = 0.005f;
    for (auto _ : state) {
        for (int i = 0; i < point_count; ++i) {
            Matrix4x4 world;
            Vector3 p = point_pos(i);
            world.set_translation(p);
            load_matrix_gl(world);
            glBegin(GL_QUADS);
            glColor4f(1, 1, 1, 1);
            glVertex3f(-s, -s, 0);
            glVertex3f(-s, s, 0);
            glVertex3f(s, s, 0);
            glVertex3f(s, -s, 0);
            glEnd();
        }
        glFinish();
    }
}
BENCHMARK(BM_bare_immediate_quads)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BenchContext context("draw_bench", 256, 256);
    if (!context.is_open()) {
        return 1;
    }
    set_lighting(false);
    set_matrix(XFORM_PROJECTION, Matrix4x4());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
