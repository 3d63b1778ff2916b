// The temple's metaball blob triangulated every frame: ScalarField against
// textbook marching cubes that does the same work (each grid point sampled
// once into a flat array, each crossed grid edge's vertex made once and
// shared through a per-edge index), the bare evaluation of the grid as the
// floor, and, for information, the per-cell textbook form that does more
// (eight evaluations per cell, every crossed edge interpolated anew in each
// cell, three fresh vertices per triangle). All extractions use the same
// tables, iso level 1 and the same normal function, and hand their arrays to
// a TriMesh.
#include "korvite/marching_cubes_tables.h"
#include "korvite/scalar_field.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Four centres of strength 30, 28, 24 and 15 on their paths.
Vector3 pos[4];
const float bint[4] = {30, 28, 24, 15};

void move_blobs(float t) {
    const Vector3 c(0, 2.25f + 2.75f * std::cos(1.5f * t), 0);
    pos[0] = c + 8 * Vector3(std::sin(t), std::cos(t), 0);
    pos[1] =
        c + 8 * Vector3(std::sin(2 * t) + 0.5f * std::cos(4 * t), std::sin(1.5f * t), std::cos(t));
    pos[2] = c + 8 * Vector3(0.25f * std::sin(t) + 0.5f * std::cos(1.8f * t),
                             std::sin(t) + std::cos(2 * t), std::sin(1.3f * t));
    pos[3] = c + 7 * Vector3(std::sin(1.2f * t) / 3 + std::cos(1.8f * t) / 3.5f,
                             1.5f * std::sin(t + std::cos(2 * t)), 0.5f * std::cos(2 * t));
}

long evaluations = 0;

float eval_func(const Vector3& p, float) {
    ++evaluations;
    float sum = 0;
    for (int i = 0; i < 4; ++i) {
        sum += 0.75f * bint[i] / (p - pos[i]).length_sq();
    }
    return sum;
}

Vector3 eval_normals(const Vector3& p, float) {
    Vector3 n;
    for (int i = 0; i < 4; ++i) {
        Vector3 d = p - pos[i];
        float d2 = d.length_sq();
        n += 2 * bint[i] * d / (d2 * d2);
    }
    return n.normalized();
}

const Vector3 box_from(-20, -20, -20), box_to(20, 20, 20);
const float frame_time = 1.0f / 60;

// Per-cell marching cubes as textbooks give it, with lists kept between
// frames as the field keeps its own.
class TextbookCubes {
public:
    explicit TextbookCubes(int dim) : dim(dim), cell((box_to - box_from) / (dim - 1.0f)) {}

    void triangulate(TriMesh* mesh, float iso, float t) {
        verts.clear();
        tris.clear();
        for (int z = 0; z + 1 < dim; ++z) {
            for (int y = 0; y + 1 < dim; ++y) {
                for (int x = 0; x + 1 < dim; ++x) {
                    polygonise(x, y, z, iso, t);
                }
            }
        }
        verts.reserve(1);
        tris.reserve(1);
        mesh->set_data(verts.data(), verts.size(), tris.data(), tris.size());
    }

private:
    void polygonise(int x, int y, int z, float iso, float t) {
        Vector3 p[8];
        float s[8];
        unsigned configuration = 0;
        for (int c = 0; c < 8; ++c) {
            const MarchingCubesCorner& k = cube_corners[c];
            p[c] =
                box_from + Vector3((x + k.dx) * cell.x, (y + k.dy) * cell.y, (z + k.dz) * cell.z);
            s[c] = eval_func(p[c], t);
            if (s[c] < iso) {
                configuration |= 1u << c;
            }
        }
        const std::uint32_t flags = cube_edge_flags[configuration];
        if (!flags) {
            return;
        }
        Vector3 on_edge[12];
        for (int e = 0; e < 12; ++e) {
            if (flags & (1u << e)) {
                int a = cube_edges[e].first, b = cube_edges[e].second;
                float f = (iso - s[a]) / (s[b] - s[a]);
                on_edge[e] = p[a] + (p[b] - p[a]) * f;
            }
        }
        const std::int32_t* row = tri_table[configuration];
        for (int k = 0; row[k] != -1; k += 3) {
            auto first = static_cast<std::uint16_t>(verts.size());
            for (int e : {row[k + 1], row[k], row[k + 2]}) {
                Vertex v(on_edge[e], 0, 0, Color(1, 1, 1, 1));
                v.normal = eval_normals(v.pos, t);
                verts.push_back(v);
            }
            tris.emplace_back(first, static_cast<std::uint16_t>(first + 1),
                              static_cast<std::uint16_t>(first + 2));
        }
    }

    int dim;
    Vector3 cell;
    std::vector<Vertex> verts;
    std::vector<Triangle> tris;
};

// The same extraction as textbooks give it with shared vertices: the grid
// sampled into one array, then per cell the eight corners read from it and
// each crossed edge's vertex looked up in the index of its grid edge (three
// per grid point, one per axis), made and recorded when absent.
class SharedTextbookCubes {
public:
    explicit SharedTextbookCubes(int dim)
        : dim(dim), cell((box_to - box_from) / (dim - 1.0f)),
          values(static_cast<std::size_t>(dim) * dim * dim), edge_index(3 * values.size()) {}

    void triangulate(TriMesh* mesh, float iso, float t) {
        verts.clear();
        tris.clear();
        std::fill(edge_index.begin(), edge_index.end(), -1);
        float* v = values.data();
        for (int z = 0; z < dim; ++z) {
            for (int y = 0; y < dim; ++y) {
                for (int x = 0; x < dim; ++x) {
                    *v++ = eval_func(point(x, y, z), t);
                }
            }
        }
        for (int z = 0; z + 1 < dim; ++z) {
            for (int y = 0; y + 1 < dim; ++y) {
                for (int x = 0; x + 1 < dim; ++x) {
                    polygonise(x, y, z, iso);
                }
            }
        }
        for (Vertex& vert : verts) {
            vert.normal = eval_normals(vert.pos, t);
        }
        verts.reserve(1);
        tris.reserve(1);
        mesh->set_data(verts.data(), verts.size(), tris.data(), tris.size());
    }

private:
    Vector3 point(int x, int y, int z) const {
        return box_from + Vector3(x * cell.x, y * cell.y, z * cell.z);
    }
    std::size_t index(int x, int y, int z) const {
        return static_cast<std::size_t>(x) +
               (static_cast<std::size_t>(y) + static_cast<std::size_t>(z) * dim) * dim;
    }

    void polygonise(int x, int y, int z, float iso) {
        float s[8];
        unsigned configuration = 0;
        for (int c = 0; c < 8; ++c) {
            const MarchingCubesCorner& k = cube_corners[c];
            s[c] = values[index(x + k.dx, y + k.dy, z + k.dz)];
            if (s[c] < iso) {
                configuration |= 1u << c;
            }
        }
        const std::uint32_t flags = cube_edge_flags[configuration];
        if (!flags) {
            return;
        }
        std::int32_t on_edge[12];
        for (int e = 0; e < 12; ++e) {
            if (!(flags & (1u << e))) {
                continue;
            }
            const MarchingCubesEdge& edge = cube_edges[e];
            std::int32_t& entry =
                edge_index[3 * index(x + edge.at.dx, y + edge.at.dy, z + edge.at.dz) + edge.axis];
            if (entry < 0) {
                const MarchingCubesCorner& a = cube_corners[edge.first];
                const MarchingCubesCorner& b = cube_corners[edge.second];
                Vector3 p0 = point(x + a.dx, y + a.dy, z + a.dz);
                Vector3 p1 = point(x + b.dx, y + b.dy, z + b.dz);
                float f = (iso - s[edge.first]) / (s[edge.second] - s[edge.first]);
                entry = static_cast<std::int32_t>(verts.size());
                verts.emplace_back(p0 + (p1 - p0) * f, 0, 0, Color(1, 1, 1, 1));
            }
            on_edge[e] = entry;
        }
        const std::int32_t* row = tri_table[configuration];
        for (int k = 0; row[k] != -1; k += 3) {
            tris.emplace_back(static_cast<std::uint16_t>(on_edge[row[k + 1]]),
                              static_cast<std::uint16_t>(on_edge[row[k]]),
                              static_cast<std::uint16_t>(on_edge[row[k + 2]]));
        }
    }

    int dim;
    Vector3 cell;
    std::vector<float> values;
    std::vector<std::int32_t> edge_index;
    std::vector<Vertex> verts;
    std::vector<Triangle> tris;
};

// Frames 1/60 s apart, each moving the centres and extracting into one mesh.
// The counters come from one untimed second of frames from t = 0, the same
// for every extraction: vertices, triangles and evaluator calls per frame.
template <typename Extract>
void run_frames(benchmark::State& state, Extract extract) {
    TriMesh mesh;
    float t = 0;
    for (auto _ : state) {
        move_blobs(t);
        extract(&mesh, t);
        t += frame_time;
    }

    const int frames = 60;
    double vertices = 0, triangles = 0;
    evaluations = 0;
    for (int i = 0; i < frames; ++i) {
        move_blobs(i * frame_time);
        extract(&mesh, i * frame_time);
        vertices += mesh.get_vertex_array()->get_count();
        triangles += mesh.get_triangle_array()->get_count();
    }
    state.counters["vertices"] = vertices / frames;
    state.counters["triangles"] = triangles / frames;
    state.counters["evaluations"] = static_cast<double>(evaluations) / frames;
}

void BM_ScalarField(benchmark::State& state) {
    ScalarField field(static_cast<unsigned long>(state.range(0)), box_from, box_to);
    field.set_evaluator(eval_func);
    field.set_normal_evaluator(eval_normals);
    run_frames(state, [&field](TriMesh* mesh, float t) { field.triangulate(mesh, 1.0f, t, true); });
}

void BM_Textbook(benchmark::State& state) {
    TextbookCubes cubes(static_cast<int>(state.range(0)));
    run_frames(state, [&cubes](TriMesh* mesh, float t) { cubes.triangulate(mesh, 1.0f, t); });
}

void BM_SharedTextbook(benchmark::State& state) {
    SharedTextbookCubes cubes(static_cast<int>(state.range(0)));
    run_frames(state, [&cubes](TriMesh* mesh, float t) { cubes.triangulate(mesh, 1.0f, t); });
}

// The grid's dim³ evaluations alone.
void BM_EvaluateOnly(benchmark::State& state) {
    ScalarField field(static_cast<unsigned long>(state.range(0)), box_from, box_to);
    field.set_evaluator(eval_func);
    run_frames(state, [&field](TriMesh*, float t) { field.evaluate_all(t); });
}

BENCHMARK(BM_ScalarField)->Arg(23)->Arg(32)->Arg(48)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SharedTextbook)->Arg(23)->Arg(32)->Arg(48)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Textbook)->Arg(23)->Arg(32)->Arg(48)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateOnly)->Arg(23)->Arg(32)->Arg(48)->Arg(64)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
