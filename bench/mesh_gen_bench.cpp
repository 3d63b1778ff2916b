// Mesh generation against Irrlicht 1.8's geometry creator (null video
// driver, no window) at about equal vertex counts, and the teapot against a
// direct Bernstein evaluation of its 32 patches, in the same run. Each
// iteration builds a fresh mesh, as Irrlicht does. "per_vertex" is the time
// per vertex made, "faults" the page faults per mesh; both sides allocate from
// one heap that is warmed at start-up and gives nothing back (steady_heap.h),
// so that no figure depends on what ran before it.
#include "irrlicht_null.h"
#include "korvite/mesh_gen.h"
#include "korvite/teapot.h"
#include "steady_heap.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace irr;

const int sphere_subdiv = 16; // 33 x 65 = 2145 vertices
const int irr_sphere_x = 64;  // 65 x 33 + 2 = 2147
const int irr_sphere_y = 33;
const int cylinder_udiv = 512; // 2 x 513 + 2 x 514 = 2054 with caps
const int plane_subdiv = 62;   // 64 x 64 = 4096
const int teapot_subdiv = 5;   // 32 x 11 x 11 = 3872

void per_vertex(benchmark::State& state, unsigned long vertices) {
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["per_vertex"] = benchmark::Counter(
        static_cast<double>(vertices),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const scene::IGeometryCreator* geometry() {
    static IrrlichtDevice* device = [] {
        IrrlichtDevice* d = create_null_device();
        if (!d) {
            std::fprintf(stderr, "mesh_gen_bench: no Irrlicht null device\n");
            std::exit(1);
        }
        return d;
    }();
    return device->getSceneManager()->getGeometryCreator();
}

unsigned long irr_vertices(scene::IMesh* mesh) {
    unsigned long n = 0;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        n += mesh->getMeshBuffer(b)->getVertexCount();
    }
    return n;
}

template <typename Make>
void run_ours(benchmark::State& state, Make make) {
    unsigned long n = 0;
    const long faults = minor_faults();
    for (auto _ : state) {
        TriMesh mesh;
        if (!make(&mesh)) {
            state.SkipWithError("refused");
            return;
        }
        n = mesh.get_vertex_array()->get_count();
        benchmark::DoNotOptimize(mesh.get_vertex_array()->get_data());
    }
    report_faults(state, faults);
    per_vertex(state, n);
}

template <typename Make>
void run_irrlicht(benchmark::State& state, Make make) {
    const scene::IGeometryCreator* creator = geometry();
    unsigned long n = 0;
    const long faults = minor_faults();
    for (auto _ : state) {
        scene::IMesh* mesh = make(creator);
        n = irr_vertices(mesh);
        benchmark::DoNotOptimize(mesh->getMeshBuffer(0)->getVertices());
        mesh->drop();
    }
    report_faults(state, faults);
    per_vertex(state, n);
}

void BM_create_sphere(benchmark::State& state) {
    run_ours(state, [](TriMesh* m) { return create_sphere(m, 5, sphere_subdiv); });
}
BENCHMARK(BM_create_sphere);

void BM_irrlicht_sphere(benchmark::State& state) {
    run_irrlicht(state, [](const scene::IGeometryCreator* g) {
        return g->createSphereMesh(5, irr_sphere_x, irr_sphere_y);
    });
}
BENCHMARK(BM_irrlicht_sphere);

void BM_create_cylinder(benchmark::State& state) {
    run_ours(state, [](TriMesh* m) { return create_cylinder(m, 1, 4, true, cylinder_udiv, 0); });
}
BENCHMARK(BM_create_cylinder);

void BM_irrlicht_cylinder(benchmark::State& state) {
    run_irrlicht(state, [](const scene::IGeometryCreator* g) {
        return g->createCylinderMesh(1, 4, cylinder_udiv, video::SColor(0xFFFFFFFF), true);
    });
}
BENCHMARK(BM_irrlicht_cylinder);

void BM_create_plane(benchmark::State& state) {
    run_ours(state, [](TriMesh* m) {
        return create_plane(m, Vector3(0, 1, 0), Vector2(10, 10), plane_subdiv);
    });
}
BENCHMARK(BM_create_plane);

void BM_irrlicht_plane(benchmark::State& state) {
    const u32 tiles = plane_subdiv + 1;
    run_irrlicht(state, [tiles](const scene::IGeometryCreator* g) {
        return g->createPlaneMesh(core::dimension2df(10.0f / tiles, 10.0f / tiles),
                                  core::dimension2du(tiles, tiles));
    });
}
BENCHMARK(BM_irrlicht_plane);

void BM_create_teapot(benchmark::State& state) {
    run_ours(state, [](TriMesh* m) { return create_teapot(m, 1, teapot_subdiv); });
}
BENCHMARK(BM_create_teapot);

// The reference: each patch evaluated straight from its 16 control points
// with the cubic Bernstein weights and their derivatives, tabulated once per
// parameter step, into the same vertex and triangle layout.
struct Bernstein {
    float b[4], d[4];

    explicit Bernstein(float t) {
        float s = 1 - t;
        b[0] = s * s * s;
        b[1] = 3 * t * s * s;
        b[2] = 3 * t * t * s;
        b[3] = t * t * t;
        d[0] = -3 * s * s;
        d[1] = 3 * s * s - 6 * t * s;
        d[2] = 6 * t * s - 3 * t * t;
        d[3] = 3 * t * t;
    }
};

bool bernstein_teapot(TriMesh* mesh, float size, int subdiv) {
    const int n = 2 * subdiv, m = n + 1;
    std::vector<Bernstein> w;
    for (int k = 0; k < m; ++k) {
        w.emplace_back(static_cast<float>(k) / n);
    }
    std::vector<Vertex> verts;
    std::vector<Triangle> tris;
    verts.reserve(teapot_patch_count * m * m);
    tris.reserve(teapot_patch_count * 2 * n * n);
    for (int p = 0; p < teapot_patch_count; ++p) {
        // Rows reversed, y and z exchanged, as the generator's convention.
        Vector3 cp[4][4];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                const float* v = teapot_vertices[teapot_patches[p][4 * r + c] - 1];
                cp[r][3 - c] = Vector3(size * v[0], size * v[2], size * v[1]);
            }
        }
        const auto base = static_cast<std::uint16_t>(verts.size());
        for (int i = 0; i < m; ++i) {
            const Bernstein& bv = w[i];
            for (int j = 0; j < m; ++j) {
                const Bernstein& bu = w[j];
                Vector3 pos, du, dv;
                for (int r = 0; r < 4; ++r) {
                    for (int c = 0; c < 4; ++c) {
                        pos += (bv.b[r] * bu.b[c]) * cp[r][c];
                        du += (bv.b[r] * bu.d[c]) * cp[r][c];
                        dv += (bv.d[r] * bu.b[c]) * cp[r][c];
                    }
                }
                Vector3 normal = cross_product(du, dv);
                float len = normal.length();
                Vertex vert(pos, j / static_cast<float>(n), 1 - i / static_cast<float>(n),
                            Color(1.0f));
                vert.normal = len > 0 ? normal / len : Vector3(0, 1, 0);
                verts.push_back(vert);
            }
        }
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                auto g = static_cast<std::uint16_t>(base + i * m + j);
                tris.emplace_back(g, g + 1, g + m + 1);
                tris.emplace_back(g, g + m + 1, g + m);
            }
        }
    }
    // Handed over as the generator hands its patches over: one join.
    TriMesh patches(verts.data(), verts.size(), tris.data(), tris.size());
    return join_tri_mesh(mesh, mesh, &patches);
}

void BM_bernstein_teapot(benchmark::State& state) {
    run_ours(state, [](TriMesh* m) { return bernstein_teapot(m, 1, teapot_subdiv); });
}
BENCHMARK(BM_bernstein_teapot);

} // namespace

STEADY_HEAP_BENCHMARK_MAIN(64 << 20)
