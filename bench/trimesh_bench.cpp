// Mesh algorithms on a 256x256 vertex grid (130050 triangles) against the
// textbook forms in the same run: edges through an ordered map of vertex
// pairs, and vertex normals through per-vertex lists of triangles.
#include "grid.h"
#include "korvite/trimesh.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// 256 vertices a side gives 65536 vertices and 255 * 255 * 2 = 130050 triangles. The loops below
// read indices as 16-bit values, and 256 is the largest side whose top index, 65535, still fits.
const int side = 256;

TriMesh make_grid() {
    std::vector<Vertex> v;
    // The vertices are stored row by row, so the vertex at (x, y) has index y * side + x.
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            Vertex vert;
            // The heights vary from 0 to 0.4 so that face normals differ. For example, (1, 0)
            // gives 7 % 5 = 2, a height of 0.2, while (1, 1) gives 10 % 5 = 0, a height of 0.
            vert.pos = Vector3(x, 0.1f * ((x * 7 + y * 3) % 5), y);
            v.push_back(vert);
        }
    }
    std::vector<Triangle> t = grid_triangles(side);
    return TriMesh(v.data(), v.size(), t.data(), t.size());
}

// The grid is built once, on first use, and shared. The edge and normal benchmarks write their
// results into it in place, while the listed-normals and index benchmarks work on copies.
TriMesh& grid() {
    static TriMesh mesh = make_grid();
    return mesh;
}

void BM_calculate_edges(benchmark::State& state) {
    TriMesh& mesh = grid();
    // The extraction announces itself on stderr: still written, but to
    // /dev/null, so that the report stays readable.
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDERR_FILENO);
    for (auto _ : state) {
        mesh.calculate_edges();
        benchmark::DoNotOptimize(mesh.get_edge_array()->get_data());
    }
    // This flush sends text buffered during the loop to /dev/null before the saved descriptor is
    // put back.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(null_fd);
    close(saved);
    state.counters["edges"] = static_cast<double>(mesh.get_edge_array()->get_count());
}
BENCHMARK(BM_calculate_edges)->Unit(benchmark::kMillisecond);

void BM_map_edges(benchmark::State& state) {
    const GeometryArray<Triangle>& tris = *grid().get_triangle_array();
    std::size_t n = 0;
    for (auto _ : state) {
        // The map is rebuilt each iteration so that its allocations are timed.
        std::map<std::pair<std::uint32_t, std::uint32_t>, Edge> edges;
        for (unsigned long t = 0; t < tris.get_count(); ++t) {
            for (int k = 0; k < 3; ++k) {
                std::uint32_t a = tris.get_data()[t].vertices[k];
                std::uint32_t b = tris.get_data()[t].vertices[(k + 1) % 3];
                // Ordering the pair gives both triangles that share an edge the same key. The
                // first one becomes adjfaces[0], with no_face as the second face, and the next one
                // fills adjfaces[1].
                auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
                auto found = edges.find(key);
                if (found == edges.end()) {
                    edges.emplace(key, Edge(key.first, key.second, t, no_face));
                } else {
                    found->second.adjfaces[1] = t;
                }
            }
        }
        // The output comes out in key order, sorted by the lower vertex index and then the higher.
        std::vector<Edge> out;
        out.reserve(edges.size());
        for (const auto& e : edges) {
            out.push_back(e.second);
        }
        n = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["edges"] = static_cast<double>(n);
}
BENCHMARK(BM_map_edges)->Unit(benchmark::kMillisecond);

void BM_calculate_normals(benchmark::State& state) {
    TriMesh& mesh = grid();
    for (auto _ : state) {
        mesh.calculate_normals();
        benchmark::DoNotOptimize(mesh.get_vertex_array()->get_data());
    }
}
BENCHMARK(BM_calculate_normals)->Unit(benchmark::kMillisecond);

void BM_listed_normals(benchmark::State& state) {
    // The copy keeps the shared grid's normals as calculate_normals left them.
    TriMesh copy = grid();
    GeometryArray<Vertex>& verts = *copy.get_mod_vertex_array();
    GeometryArray<Triangle>& tris = *copy.get_mod_triangle_array();
    for (auto _ : state) {
        Vertex* v = verts.get_mod_data();
        Triangle* t = tris.get_mod_data();
        std::vector<std::vector<std::uint32_t>> lists(verts.get_count());
        for (unsigned long i = 0; i < tris.get_count(); ++i) {
            for (std::uint16_t index : t[i].vertices) {
                lists[index].push_back(static_cast<std::uint32_t>(i));
            }
        }
        for (unsigned long i = 0; i < tris.get_count(); ++i) {
            t[i].calculate_normal(v, false);
        }
        for (unsigned long i = 0; i < verts.get_count(); ++i) {
            Vector3 sum;
            for (std::uint32_t tri : lists[i]) {
                sum += t[tri].normal;
            }
            // A zero sum is left at zero rather than normalized.
            v[i].normal = sum.length_sq() > 0 ? sum.normalized() : sum;
        }
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_listed_normals)->Unit(benchmark::kMillisecond);

// The index cache rebuilt every frame (as a per-frame mesh needs it) against
// a bare copy loop into a reused vector.
void BM_index_array(benchmark::State& state) {
    // The copy's index cache is rebuilt every iteration without touching the shared grid.
    TriMesh mesh = grid();
    const Triangle* t = mesh.get_triangle_array()->get_data();
    for (auto _ : state) {
        // Writing triangle 0 back through the mutable accessor changes no index. It stands for the
        // per-frame edit that makes get_index_array rebuild.
        mesh.get_mod_triangle_array()->get_mod_data()[0] = t[0];
        benchmark::DoNotOptimize(mesh.get_index_array()->get_data());
    }
}
BENCHMARK(BM_index_array)->Unit(benchmark::kMicrosecond);

void BM_bare_index_copy(benchmark::State& state) {
    const GeometryArray<Triangle>& tris = *grid().get_triangle_array();
    // The buffer is allocated once and reused: 130050 * 3 = 390150 indices.
    std::vector<unsigned short> out(tris.get_count() * 3);
    for (auto _ : state) {
        unsigned short* o = out.data();
        for (unsigned long i = 0; i < tris.get_count(); ++i) {
            *o++ = tris.get_data()[i].vertices[0];
            *o++ = tris.get_data()[i].vertices[1];
            *o++ = tris.get_data()[i].vertices[2];
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_bare_index_copy)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
