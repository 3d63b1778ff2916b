// Culling and camera activation against peers in the same run: the bounding
// sphere's frustum test over 10,000 transformed spheres, half of them in
// view, against the same test over flat arrays without a virtual call; and a
// target camera's activation against GLM's look-at, projection, inverse,
// product and plane extraction. Activation sets the front face, so this needs
// a display (under Xvfb: with_display).
#include "bench_context.h"
#include "korvite/render_state.h"
#include "korvite/scene/bounding_volume.h"
#include "korvite/scene/camera.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

const int sphere_count = 10000;

// The camera of both tests: 50 units back from the origin, looking at it.
TargetCamera& bench_camera() {
    static TargetCamera cam(Vector3(5, 10, -50), Vector3());
    return cam;
}

// Each sphere sits at a point of its own space moved into place by a
// transform that also scales it; the spheres and their flat copy.
struct Spheres {
    std::vector<std::unique_ptr<BoundingVolume>> volumes;
    // The flat copy: local centres, radii and the transforms' top three rows.
    std::vector<float> cx, cy, cz, radius;
    std::vector<float> xform; // 12 per sphere, row-major
};

bool inside_all(const FrustumPlane* planes, const Vector3& w, float r) {
    for (int i = 0; i < 6; ++i) {
        const FrustumPlane& p = planes[i];
        if (p.a * w.x + p.b * w.y + p.c * w.z + p.d < r) {
            return false;
        }
    }
    return true;
}

// Half wholly inside the view, half outside one plane or more, shuffled.
const Spheres& spheres() {
    static const Spheres s = [] {
        Spheres res;
        bench_camera().activate(time_none);
        const FrustumPlane* planes = bench_camera().get_frustum();
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> coord(-150.0f, 150.0f);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        int in_view = 0, out_of_view = 0;
        while (in_view + out_of_view < sphere_count) {
            Vector3 local(unit(rng), unit(rng), unit(rng));
            float r = 0.5f + unit(rng);
            float scale = 0.5f + unit(rng) * 1.5f;
            Matrix4x4 m;
            m.set_rotation(Vector3(0, 1, 0), unit(rng) * 6.0f);
            m.scale(Vector4(scale, scale, scale, 1));
            m.m[0][3] = coord(rng);
            m.m[1][3] = coord(rng);
            m.m[2][3] = coord(rng) + 100.0f;
            Vector3 w = local.transformed(m);
            float wr = r * scale;
            bool in = inside_all(planes, w, wr);
            bool out = false;
            for (int i = 0; i < 6 && !in; ++i) {
                const FrustumPlane& p = planes[i];
                out = out || p.a * w.x + p.b * w.y + p.c * w.z + p.d < -wr;
            }
            if ((in && in_view == sphere_count / 2) || (out && out_of_view == sphere_count / 2) ||
                (!in && !out)) {
                continue;
            }
            (in ? in_view : out_of_view)++;
            auto sphere = std::make_unique<BoundingSphere>(local, r);
            sphere->set_transform(m);
            res.volumes.push_back(std::move(sphere));
            res.cx.push_back(local.x);
            res.cy.push_back(local.y);
            res.cz.push_back(local.z);
            res.radius.push_back(r);
            for (int row = 0; row < 3; ++row) {
                res.xform.insert(res.xform.end(), m.m[row], m.m[row] + 4);
            }
        }
        return res;
    }();
    return s;
}

int engine_visible_count(const FrustumPlane* planes) {
    int visible = 0;
    for (const auto& v : spheres().volumes) {
        visible += v->visible(planes);
    }
    return visible;
}

// The same test written out over the flat arrays.
int flat_visible_count(const FrustumPlane* planes) {
    const Spheres& s = spheres();
    int visible = 0;
    for (int k = 0; k < sphere_count; ++k) {
        const float* m = &s.xform[12 * k];
        float x = s.cx[k], y = s.cy[k], z = s.cz[k];
        float wx = m[0] * x + m[1] * y + m[2] * z + m[3];
        float wy = m[4] * x + m[5] * y + m[6] * z + m[7];
        float wz = m[8] * x + m[9] * y + m[10] * z + m[11];
        float col0 = m[0] * m[0] + m[4] * m[4] + m[8] * m[8];
        float col1 = m[1] * m[1] + m[5] * m[5] + m[9] * m[9];
        float col2 = m[2] * m[2] + m[6] * m[6] + m[10] * m[10];
        float r = s.radius[k] * std::sqrt(std::max(col0, std::max(col1, col2)));
        bool in = true;
        for (int i = 0; i < 6; ++i) {
            const FrustumPlane& p = planes[i];
            float d = p.a * wx + p.b * wy + p.c * wz + p.d;
            if (r > std::fabs(d)) {
                break;
            }
            if (d < -r) {
                in = false;
                break;
            }
        }
        visible += in;
    }
    return visible;
}

// Both culls over all the spheres, per iteration.
void cull(benchmark::State& state, int (*visible_count)(const FrustumPlane*)) {
    const FrustumPlane* planes = bench_camera().get_frustum();
    for (auto _ : state) {
        benchmark::DoNotOptimize(visible_count(planes));
    }
    state.SetItemsProcessed(state.iterations() * sphere_count);
}
BENCHMARK_CAPTURE(cull, sphere_visible, engine_visible_count)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(cull, flat_visible, flat_visible_count)->Unit(benchmark::kMicrosecond);

// Argument 1: a new time every activation, as in a frame, so the camera and
// its target work out their transforms each time; 0: the static time, which
// their caches answer, leaving the matrices and planes alone. Against the
// peer the engine does more: it evaluates two nodes (the camera and its
// target) where the peer is handed eye and target, and it sets the front
// face, a glFrontFace call into the driver.
void BM_target_camera_activate(benchmark::State& state) {
    TargetCamera& cam = bench_camera();
    bool new_times = state.range(0) != 0;
    std::uint32_t t = 0;
    for (auto _ : state) {
        cam.activate(new_times ? t++ : time_none);
        benchmark::DoNotOptimize(cam.get_frustum()[5].d);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_target_camera_activate)->Arg(1)->Arg(0);

// GLM's left-handed look-at and 0..1 depth projection, the inverse of the
// view, their product and the six planes normalised, all stored.
void BM_glm_activate(benchmark::State& state) {
    TargetCamera& cam = bench_camera();
    glm::vec3 eye(5, 10, -50), target(0, 0, 0), up(0, 1, 0);
    float fov = cam.get_fov(), aspect = cam.get_aspect();
    float near_clip = cam.get_clipping_plane(CLIP_NEAR),
          far_clip = cam.get_clipping_plane(CLIP_FAR);
    struct {
        glm::mat4 view, inv_view, proj;
        glm::vec4 planes[6];
    } out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(eye);
        out.view = glm::lookAtLH(eye, target, up);
        out.proj = glm::perspectiveLH_ZO(fov, aspect, near_clip, far_clip);
        out.inv_view = glm::inverse(out.view);
        glm::mat4 pv = out.proj * out.view;
        glm::vec4 row3(pv[0][3], pv[1][3], pv[2][3], pv[3][3]);
        for (int i = 0; i < 6; ++i) {
            int r = i / 2;
            glm::vec4 row(pv[0][r], pv[1][r], pv[2][r], pv[3][r]);
            glm::vec4 p = i % 2 == 0 ? row3 + row : row3 - row;
            out.planes[i] = p / glm::length(glm::vec3(p));
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_glm_activate);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BenchContext context("cull_bench", 256, 256);
    if (!context.is_open()) {
        return 1;
    }
    // The two culls are comparable only if they agree.
    const FrustumPlane* planes = bench_camera().get_frustum();
    int engine = engine_visible_count(planes), flat = flat_visible_count(planes);
    if (engine != flat) {
        std::fprintf(stderr, "cull_bench: %d spheres visible against %d in the flat copy\n", engine,
                     flat);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
