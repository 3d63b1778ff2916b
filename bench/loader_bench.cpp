// The mesh loaders on a 174 x 174 vertex grid (59858 triangles) against
// assimp's importer with triangulation and smooth normals (what the loaders
// do themselves), in one run; for the 3DS file also against lib3ds's own
// file load (its stdio reads, chunk by chunk) and frame-0 evaluation, which
// is no floor: the engine reads the file into memory at once and has lib3ds
// parse it from there, then builds its meshes too. Beneath the ASCII PLY
// reader, fgets and strtof over the text as the floor. Both files are written
// once at start-up, the 3DS one through lib3ds (the 3DS builder), into a
// scratch directory. Every side allocates from one heap that is warmed at
// start-up and gives nothing back (steady_heap.h), so that no figure depends
// on what ran before it; "faults" is the page faults per load.
#include "builder_3ds.h"
#include "korvite/scene/ply.h"
#include "korvite/scene/scene.h"
#include "korvite/scene/scene_loader.h"
#include "korvite/sys_caps.h"
#include "scratch_dir.h"
#include "steady_heap.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <lib3ds/file.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const int side = 174;
const int triangles = 2 * (side - 1) * (side - 1);

// A gently waved grid in the file's x-y plane, with texture coordinates.
Mesh3ds grid_mesh() {
    Mesh3ds m;
    m.name = "Grid";
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            m.points.push_back({float(x), float(y), std::sin(x * 0.1f) * std::cos(y * 0.1f)});
            m.texels.push_back({float(x) / (side - 1), float(y) / (side - 1)});
        }
    }
    for (int y = 0; y + 1 < side; ++y) {
        for (int x = 0; x + 1 < side; ++x) {
            const auto i = static_cast<std::uint16_t>(y * side + x);
            Face3ds a, b;
            a.points = {i, static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + side)};
            b.points = {static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + side + 1),
                        static_cast<std::uint16_t>(i + side)};
            a.material = b.material = "grey";
            m.faces.push_back(a);
            m.faces.push_back(b);
        }
    }
    return m;
}

void write_ply(const std::string& path, const Mesh3ds& m) {
    std::FILE* fp = std::fopen(path.c_str(), "w");
    if (!fp) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fprintf(fp,
                 "ply\nformat ascii 1.0\nelement vertex %zu\nproperty float x\n"
                 "property float y\nproperty float z\nelement face %zu\n"
                 "property list uchar int vertex_indices\nend_header\n",
                 m.points.size(), m.faces.size());
    for (const Float3& p : m.points) {
        std::fprintf(fp, "%g %g %g\n", p[0], p[1], p[2]);
    }
    for (const Face3ds& f : m.faces) {
        std::fprintf(fp, "3 %d %d %d\n", f.points[0], f.points[1], f.points[2]);
    }
    std::fclose(fp);
}

// The benchmark files, written on first use and removed at exit.
struct Files {
    std::string dir, scene_3ds, mesh_ply;

    Files() {
        dir = make_scratch_dir("loader-bench");
        scene_3ds = dir + "/grid.3ds";
        mesh_ply = dir + "/grid.ply";
        Scene3ds s;
        Material3ds grey;
        grey.name = "grey";
        s.materials.push_back(grey);
        s.meshes.push_back(grid_mesh());
        Node3ds node;
        node.name = "Grid";
        node.position = {{0, {0, 0, 0}}};
        node.rotation = {{0, {0, 0, 1}, 0}};
        node.scale = {{0, {1, 1, 1}}};
        s.nodes.push_back(node);
        std::string fault;
        if (!save_3ds(scene_3ds, s, &fault)) {
            std::fprintf(stderr, "%s\n", fault.c_str());
            std::exit(1);
        }
        write_ply(mesh_ply, s.meshes[0]);
        // Meshes stay in client memory: no graphics context is needed.
        set_system_capabilities(SysCaps{});
    }
    ~Files() { std::filesystem::remove_all(dir); }
};

const Files& files() {
    static const Files f;
    return f;
}

// Triangles per second and page faults per load since the count before the
// loop.
void set_rate(benchmark::State& state, long faults) {
    state.SetItemsProcessed(state.iterations() * triangles);
    report_faults(state, faults);
}

void BM_load_scene_3ds(benchmark::State& state) {
    const char* path = files().scene_3ds.c_str();
    const long faults = minor_faults();
    for (auto _ : state) {
        std::unique_ptr<Scene> scene(load_scene(path));
        if (!scene || scene->get_poly_count() != triangles) {
            state.SkipWithError("load_scene failed");
            break;
        }
    }
    set_rate(state, faults);
}
BENCHMARK(BM_load_scene_3ds)->Unit(benchmark::kMillisecond);

// The file of the format through assimp, which picks the reader by the
// file's extension.
void BM_assimp(benchmark::State& state, bool ply) {
    const std::string& path = ply ? files().mesh_ply : files().scene_3ds;
    Assimp::Importer importer;
    const long faults = minor_faults();
    for (auto _ : state) {
        const aiScene* scene =
            importer.ReadFile(path, aiProcess_Triangulate | aiProcess_GenSmoothNormals);
        if (!scene || scene->mNumMeshes != 1 || scene->mMeshes[0]->mNumFaces != triangles) {
            state.SkipWithError("assimp failed");
            break;
        }
        importer.FreeScene();
    }
    set_rate(state, faults);
}
BENCHMARK_CAPTURE(BM_assimp, 3ds, false)->Unit(benchmark::kMillisecond);

void BM_lib3ds_load_eval(benchmark::State& state) {
    const char* path = files().scene_3ds.c_str();
    const long faults = minor_faults();
    for (auto _ : state) {
        Lib3dsFile* file = lib3ds_file_load(path);
        if (!file) {
            state.SkipWithError("lib3ds failed");
            break;
        }
        lib3ds_file_eval(file, 0.0f);
        lib3ds_file_free(file);
    }
    set_rate(state, faults);
}
BENCHMARK(BM_lib3ds_load_eval)->Unit(benchmark::kMillisecond);

void BM_load_mesh_ply(benchmark::State& state) {
    const char* path = files().mesh_ply.c_str();
    const long faults = minor_faults();
    for (auto _ : state) {
        std::unique_ptr<TriMesh> mesh(load_mesh_ply(path));
        if (!mesh || mesh->get_triangle_array()->get_count() != triangles) {
            state.SkipWithError("load_mesh_ply failed");
            break;
        }
    }
    set_rate(state, faults);
}
BENCHMARK(BM_load_mesh_ply)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_assimp, ply, true)->Unit(benchmark::kMillisecond);

// Every line read and every number on it converted; nothing is kept.
void BM_fgets_strtof_floor(benchmark::State& state) {
    const char* path = files().mesh_ply.c_str();
    const long faults = minor_faults();
    for (auto _ : state) {
        std::FILE* fp = std::fopen(path, "r");
        char line[256];
        float sum = 0;
        while (std::fgets(line, sizeof line, fp)) {
            char* p = line;
            for (char* end;; p = end) {
                const float v = std::strtof(p, &end);
                if (end == p) {
                    break;
                }
                sum += v;
            }
        }
        std::fclose(fp);
        benchmark::DoNotOptimize(sum);
    }
    set_rate(state, faults);
}
BENCHMARK(BM_fgets_strtof_floor)->Unit(benchmark::kMillisecond);

} // namespace

STEADY_HEAP_BENCHMARK_MAIN(256 << 20)
