// Object rendering against bare OpenGL in the same run: 1000 small static
// spheres drawn through Object::render, against a loop over the same buffer
// objects making the same OpenGL calls per object (material, texture
// matrices, projection and model-view, the five coordinate arrays, one
// indexed draw) and, for information, a minimal loop (one array, one draw);
// then the same with a base texture and a reflection cube map. Also the
// bump-light vectors of a 20k-vertex mesh. Needs a display (under Xvfb:
// with_display).
#include "bench_context.h"
#include "korvite/glext.h"
#include "korvite/mesh_gen.h"
#include "korvite/render_state.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/object.h"
#include "korvite/scene/primitives.h"
#include "korvite/texture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// 1000 objects fill a 40 × 25 grid exactly.
const int object_count = 1000;
// Five texture-coordinate arrays are enabled per draw, matching the five coordinate sets of an
// object's draw.
const int draw_units = 5;

// A few pixels each, all in view of the camera, 40 x 25 at depth 10.
struct Objects {
    // For each grid position, plain[i] and mapped[i] are spheres with the same size and position,
    // and modelview[i] serves both.
    std::vector<std::unique_ptr<ObjSphere>> plain, mapped;
    // Each object's model-view for the bare loops, as OpenGL takes it.
    std::vector<Matrix4x4> modelview;
    // Shared by every mapped sphere and owned here.
    std::unique_ptr<Texture> base, env;
};

// A camera at the origin with the identity rotation, built once and reused by all benchmarks.
Camera& bench_camera() {
    static Camera cam{Vector3(), Quaternion()};
    return cam;
}

// Built once, on the first call. This makes GL objects and textures, so the context must already
// exist, which main ensures. The camera is activated first so that korvite_state::view_matrix
// holds its view when the model-views are taken.
Objects& objects() {
    static Objects o = [] {
        Objects res;
        bench_camera().activate(time_none);
        res.base = std::make_unique<Texture>(16, 16, TEX_2D);
        res.env = std::make_unique<Texture>(16, 16, TEX_CUBE_MAP);
        for (int i = 0; i < object_count; ++i) {
            // Column i % 40 spans x from -3 to 3 and row i / 40 spans y from -2 to 2, at depth 10.
            // For example, i = 41 gives x ≈ -2.846 and y ≈ -1.833.
            const Vector3 at(-3.0f + 6.0f * (i % 40) / 39, -2.0f + 4.0f * (i / 40) / 24, 10);
            // Two spheres per grid position: a plain one and one with a base texture and an
            // environment map.
            for (bool textured : {false, true}) {
                auto s = std::make_unique<ObjSphere>(0.05f, 5);
                s->set_position(at, time_none);
                if (textured) {
                    s->get_material_ptr()->set_texture(res.base.get(), TEXTYPE_PRIMARY);
                    s->get_material_ptr()->set_texture(res.env.get(), TEXTYPE_ENVMAP);
                }
                (textured ? res.mapped : res.plain).push_back(std::move(s));
            }
            // Taken from the plain sphere. Its mapped twin has the same position, so one list of
            // model-views serves both bare loops.
            res.modelview.push_back(korvite_state::view_matrix *
                                    res.plain.back()->get_prs(time_none).get_xform_matrix());
        }
        return res;
    }();
    return o;
}

// render's result is summed into drawn. glFinish makes each iteration wait until the GPU has done
// the drawing, so the time is not just queuing. drawn keeps the last iteration's count.
void engine_render(benchmark::State& state, std::vector<std::unique_ptr<ObjSphere>>& list) {
    bench_camera().activate(time_none);
    int drawn = 0;
    for (auto _ : state) {
        drawn = 0;
        for (auto& o : list) {
            drawn += o->render(time_none);
        }
        glFinish();
    }
    // The bare loops always draw all 1000 objects, so a culled one would make the comparison
    // unequal. The result is then flagged instead of reported.
    if (drawn != object_count) {
        state.SkipWithError("objects were culled");
    }
}

void BM_object_render(benchmark::State& state) {
    engine_render(state, objects().plain);
}
BENCHMARK(BM_object_render)->Unit(benchmark::kMicrosecond);

// What an object's draw sends: the material, depth mask and shading, the
// texture matrices of every unit, projection and model-view, the arrays of
// the buffer object with five coordinate sets, one indexed draw and the
// arrays switched off again.
void bare_material(const Material& m) {
    // Each of the four colours is sent with its alpha multiplied by the material alpha, front
    // faces only, followed by the shininess.
    const float alpha = m.alpha;
    const Color* colours[] = {&m.ambient_color, &m.diffuse_color, &m.specular_color,
                              &m.emissive_color};
    const GLenum names[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
    for (int i = 0; i < 4; ++i) {
        const GLfloat c[] = {colours[i]->r, colours[i]->g, colours[i]->b, colours[i]->a * alpha};
        glMaterialfv(GL_FRONT, names[i], c);
    }
    glMaterialf(GL_FRONT, GL_SHININESS, m.specular_power);
}

// Texture matrices are loaded for units 0 to units - 1 only. The projection and model-view use the
// transposed load, a capability that main requires before any benchmark runs.
void bare_draw(ObjSphere& o, const Matrix4x4& modelview, const Matrix4x4* tex, int units,
               const int* components) {
    for (int u = 0; u < units; ++u) {
        glext::glActiveTexture(GL_TEXTURE0_ARB + u);
        glext::glClientActiveTexture(GL_TEXTURE0_ARB + u);
        glMatrixMode(GL_TEXTURE);
        glext::glLoadTransposeMatrix(tex[u].opengl_matrix());
    }
    glMatrixMode(GL_PROJECTION);
    glext::glLoadTransposeMatrix(korvite_state::proj_matrix.opengl_matrix());
    glMatrixMode(GL_MODELVIEW);
    glext::glLoadTransposeMatrix(modelview.opengl_matrix());

    TriMesh& mesh = o.get_mesh();
    // With the buffer object bound, the pointer arguments below are byte offsets into it, given by
    // offsetof into Vertex.
    glext::glBindBuffer(GL_ARRAY_BUFFER_ARB, mesh.get_vertex_array()->get_buffer_object());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    const GLsizei stride = sizeof(Vertex);
    glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(Vertex, pos)));
    glNormalPointer(GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glColorPointer(4, GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
    // All five units read the same tex field of Vertex. Only the component count per unit differs.
    for (int u = 0; u < draw_units; ++u) {
        glext::glActiveTexture(GL_TEXTURE0_ARB + u);
        glext::glClientActiveTexture(GL_TEXTURE0_ARB + u);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(components[u], GL_FLOAT, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, tex)));
    }
    const GeometryArray<unsigned short>& indices = *mesh.get_index_array();
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.get_count()), GL_UNSIGNED_SHORT,
                   indices.get_data());
    // Unbinding and disabling every array leaves the client state as it was for the next object.
    glext::glBindBuffer(GL_ARRAY_BUFFER_ARB, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    for (int u = 0; u < draw_units; ++u) {
        glext::glActiveTexture(GL_TEXTURE0_ARB + u);
        glext::glClientActiveTexture(GL_TEXTURE0_ARB + u);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

void BM_bare_same_calls(benchmark::State& state) {
    Objects& o = objects();
    // Capped at 8 to fit the eight-element matrix arrays.
    const int units = get_texture_unit_count() < 8 ? get_texture_unit_count() : 8;
    // Eight default-constructed matrices, one per possible texture unit.
    const Matrix4x4 identity[8];
    // Two coordinates for every unit, since no stage here is a cube map.
    const int components[draw_units] = {2, 2, 2, 2, 2};
    for (auto _ : state) {
        for (int i = 0; i < object_count; ++i) {
            ObjSphere& s = *o.plain[i];
            bare_material(*s.get_material_ptr());
            // The per-object material, normalize, depth-mask and shading calls, made before every
            // draw.
            glDisable(GL_NORMALIZE);
            glDepthMask(GL_TRUE);
            glShadeModel(GL_SMOOTH);
            bare_draw(s, o.modelview[i], identity, units, components);
        }
        glFinish();
    }
}
BENCHMARK(BM_bare_same_calls)->Unit(benchmark::kMicrosecond);

// One array set once; a model-view load and a draw per object.
void BM_bare_minimal(benchmark::State& state) {
    Objects& o = objects();
    // Every sphere was built with the same radius and detail, so the first one's mesh stands in
    // for all of them.
    TriMesh& mesh = o.plain[0]->get_mesh();
    const GeometryArray<unsigned short>& indices = *mesh.get_index_array();
    glMatrixMode(GL_PROJECTION);
    // The projection and the model-view mode are set once, so the inner loop is only a matrix load
    // and a draw.
    load_matrix_gl(korvite_state::proj_matrix);
    glMatrixMode(GL_MODELVIEW);
    glext::glBindBuffer(GL_ARRAY_BUFFER_ARB, mesh.get_vertex_array()->get_buffer_object());
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, pos)));
    for (auto _ : state) {
        for (int i = 0; i < object_count; ++i) {
            glext::glLoadTransposeMatrix(o.modelview[i].opengl_matrix());
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.get_count()),
                           GL_UNSIGNED_SHORT, indices.get_data());
        }
        glFinish();
    }
    // Restores the array and buffer state after timing.
    glDisableClientState(GL_VERTEX_ARRAY);
    glext::glBindBuffer(GL_ARRAY_BUFFER_ARB, 0);
}
BENCHMARK(BM_bare_minimal)->Unit(benchmark::kMicrosecond);

void BM_object_render_env_mapped(benchmark::State& state) {
    engine_render(state, objects().mapped);
}
BENCHMARK(BM_object_render_env_mapped)->Unit(benchmark::kMicrosecond);

// The RGB combine always takes the texture and the previous stage as sources. The alpha function
// and its two sources are given by the caller.
void bare_combiner(GLenum rgb_func, GLenum alpha_func, GLenum alpha_src0, GLenum alpha_src1) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, rgb_func);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, alpha_func);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, alpha_src0);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_ARB, alpha_src1);
}

void select_unit(int u) {
    glext::glActiveTexture(GL_TEXTURE0_ARB + u);
    glext::glClientActiveTexture(GL_TEXTURE0_ARB + u);
}

// The binds, enables, combiners, wrap modes, reflection texgen and texture
// matrices of a base and a cube environment stage, then their undo.
void BM_bare_same_calls_env_mapped(benchmark::State& state) {
    Objects& o = objects();
    const int units = get_texture_unit_count() < 8 ? get_texture_unit_count() : 8;
    // The raw GL names of the two shared textures, bound directly below.
    const GLuint base = o.base->tex_id, env = o.env->tex_id;
    // Unit 1 reads three coordinates, because the cube-map stage needs a third coordinate.
    const int components[draw_units] = {2, 3, 2, 2, 2};
    Matrix4x4 tex[8];
    // Zeroing the [0..2][3] entries keeps only the rotation part of the view. For an orthonormal
    // rotation, the transpose in unit 1's texture matrix is its inverse.
    Matrix4x4 inverse_turn = korvite_state::view_matrix;
    inverse_turn[0][3] = inverse_turn[1][3] = inverse_turn[2][3] = 0;
    tex[1] = inverse_turn.transposed();
    for (auto _ : state) {
        for (int i = 0; i < object_count; ++i) {
            ObjSphere& s = *o.mapped[i];
            bare_material(*s.get_material_ptr());
            glDisable(GL_NORMALIZE);

            // Unit 0: the base 2D texture modulates the incoming colour and alpha, with repeat
            // wrapping.
            select_unit(0);
            glBindTexture(GL_TEXTURE_2D, base);
            glDisable(GL_TEXTURE_1D);
            glDisable(GL_TEXTURE_CUBE_MAP_ARB);
            glEnable(GL_TEXTURE_2D);
            bare_combiner(GL_MODULATE, GL_MODULATE, GL_TEXTURE, GL_PREVIOUS_ARB);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

            // Unit 1: the cube map is added to the previous colour, alpha is taken from the
            // previous stage, and S, T and R come from reflection texgen, with clamp-to-edge
            // wrapping.
            select_unit(1);
            glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, env);
            glDisable(GL_TEXTURE_1D);
            glDisable(GL_TEXTURE_2D);
            glEnable(GL_TEXTURE_CUBE_MAP_ARB);
            bare_combiner(GL_ADD, GL_REPLACE, GL_PREVIOUS_ARB, GL_TEXTURE);
            for (GLenum coord : {GL_S, GL_T, GL_R}) {
                glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
            }
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
            glEnable(GL_TEXTURE_GEN_R);
            glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

            glDepthMask(GL_TRUE);
            glShadeModel(GL_SMOOTH);
            bare_draw(s, o.modelview[i], tex, units, components);

            // Undoes both stages: every target and texgen is disabled, the texture matrix is
            // reset, the mode goes back to model-view and repeat wrapping is restored. Each object
            // then starts from the same state.
            const GLenum targets[] = {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP_ARB};
            for (int u = 0; u < 2; ++u) {
                select_unit(u);
                glDisable(GL_TEXTURE_1D);
                glDisable(GL_TEXTURE_2D);
                glDisable(GL_TEXTURE_CUBE_MAP_ARB);
                glDisable(GL_TEXTURE_GEN_S);
                glDisable(GL_TEXTURE_GEN_T);
                glDisable(GL_TEXTURE_GEN_R);
                glMatrixMode(GL_TEXTURE);
                glLoadIdentity();
                glMatrixMode(GL_MODELVIEW);
                glTexParameteri(targets[u], GL_TEXTURE_WRAP_S, GL_REPEAT);
                glTexParameteri(targets[u], GL_TEXTURE_WRAP_T, GL_REPEAT);
            }
        }
        glFinish();
    }
}
BENCHMARK(BM_bare_same_calls_env_mapped)->Unit(benchmark::kMicrosecond);

// The light vectors of a 20k-vertex sphere (101 x 201 vertices, 20000
// triangles), as a bump-mapped object writes them each frame it is drawn.
void BM_bump_light_vectors_20k(benchmark::State& state) {
    // 50 is the detail that gives the 20k-vertex sphere. It is marked dynamic, as a bump-mapped
    // object's mesh is, and the light stays at a fixed position.
    ObjSphere sphere(1, 50);
    sphere.set_dynamic(true);
    TriMesh* mesh = sphere.get_mesh_ptr();
    const Vector3 light(3, 4, -5);
    for (auto _ : state) {
        set_bump_light_vectors(mesh, light);
        benchmark::DoNotOptimize(mesh->get_vertex_array()->get_data());
    }
    state.counters["vertices"] = static_cast<double>(mesh->get_vertex_array()->get_count());
}
BENCHMARK(BM_bump_light_vectors_20k)->Unit(benchmark::kMillisecond);

// Copying meshes of two sizes into an object in turn, so that every copy
// allocates new arrays (client memory only: the meshes are dynamic).
void BM_set_mesh_20k(benchmark::State& state) {
    TriMesh meshes[2];
    create_sphere(&meshes[0], 1, 50);
    create_sphere(&meshes[1], 1, 49);
    Object o;
    int next = 0;
    for (auto _ : state) {
        o.set_mesh(meshes[next]);
        // Alternates 0, 1, 0, ... so consecutive copies always differ in size.
        next ^= 1;
        benchmark::DoNotOptimize(o.get_vertex_data());
    }
}
BENCHMARK(BM_set_mesh_20k)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Initialize runs first so that it takes the benchmark flags out of argv.
    benchmark::Initialize(&argc, argv);
    // A 256 × 256 context must exist before objects() or any texture is created.
    BenchContext context("object_bench", 256, 256);
    if (!context.is_open()) {
        return 1;
    }
    // bare_draw depends on both capabilities, so without them the comparison cannot run at all.
    if (!korvite_state::sys_caps.vertex_buffers || !korvite_state::sys_caps.transpose_matrix) {
        std::fprintf(stderr, "object_bench: the bare loops need buffer objects and transposed "
                             "matrix loads\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The spheres are destroyed here, while the context still exists, before it goes out of scope
    // at the end of main.
    objects().plain.clear();
    objects().mapped.clear();
    return 0;
}
