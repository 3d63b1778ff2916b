// The math library's hot operations against the same operations in GLM, on
// the same data in one run: 4x4 product, point transform, 4x4 inverse and
// quaternion slerp. Each benchmark runs over an array of inputs so that no
// result can be folded at compile time. GLM is used as Debian ships it, with
// its default (portable, compiler-vectorised) code paths.
#include "math/matrix.h"
#include "math/quaternion.h"
#include "math/vector.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <random>
#include <vector>

namespace {

// Each timed pass runs over all 1024 inputs; the item count below multiplies passes by it, so the
// reported rate is per single operation, not per pass.
const int count = 1024;

// Parallel arrays: entry i of each engine array and of its GLM twin hold the same values, so both
// sides do the same work on the same numbers; params holds the slerp fractions.
struct Inputs {
    std::vector<Matrix4x4> mats_a, mats_b;
    std::vector<glm::mat4> glm_a, glm_b;
    std::vector<Vector3> points;
    std::vector<glm::vec3> glm_points;
    std::vector<Quaternion> quats_a, quats_b;
    std::vector<glm::quat> glm_quats_a, glm_quats_b;
    std::vector<scalar_t> params;
};

// GLM stores columns: element (row, col) of ours is glm[col][row].
glm::mat4 to_glm(const Matrix4x4& mat) {
    // All sixteen elements are written below, so the starting value of res does not matter.
    glm::mat4 res;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            res[c][r] = mat.m[r][c];
        }
    }
    return res;
}

// Rotation, scaling and translation: the matrices the engine composes.
Matrix4x4 random_affine(std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Matrix4x4 mat;
    mat.set_translation(Vector3(10 * unit(rng), 10 * unit(rng), 10 * unit(rng)));
    mat.rotate(Vector3(unit(rng), unit(rng), unit(rng)).normalized(), 3 * unit(rng));
    // Each scale factor lies in [0.5, 2.5) and is never zero.
    mat.scale(Vector3(1.5f + unit(rng), 1.5f + unit(rng), 1.5f + unit(rng)));
    return mat;
}

Quaternion random_rotation(std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    return Quaternion(Vector3(unit(rng), unit(rng), unit(rng)).normalized(), 3 * unit(rng));
}

const Inputs& inputs() {
    // Built once, on the first call, by the lambda; since the seed is fixed, every run gets the
    // same inputs. Each loop pass draws from rng in a fixed order, so reordering the draws changes
    // every later input.
    static const Inputs in = [] {
        Inputs res;
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (int i = 0; i < count; i++) {
            res.mats_a.push_back(random_affine(rng));
            res.mats_b.push_back(random_affine(rng));
            res.glm_a.push_back(to_glm(res.mats_a.back()));
            res.glm_b.push_back(to_glm(res.mats_b.back()));
            res.points.emplace_back(100 * unit(rng), 100 * unit(rng), 100 * unit(rng));
            res.glm_points.emplace_back(res.points.back().x, res.points.back().y,
                                        res.points.back().z);
            // Pairs of nearby orientations, as between neighbouring keyframes.
            Quaternion qa = random_rotation(rng);
            // qb starts as qa and is turned by an angle from [-1, 1) about a random axis, so each
            // pair stays close.
            Quaternion qb = qa;
            qb.rotate(Vector3(unit(rng), unit(rng), unit(rng)).normalized(), unit(rng));
            res.quats_a.push_back(qa);
            res.quats_b.push_back(qb);
            // GLM's quat constructor takes the scalar part first, so s leads, then the vector
            // part.
            res.glm_quats_a.emplace_back(qa.s, qa.v.x, qa.v.y, qa.v.z);
            res.glm_quats_b.emplace_back(qb.s, qb.v.x, qb.v.y, qb.v.z);
            // Fractions in [0, 1): 0 gives the first quaternion of the pair.
            res.params.push_back(0.5f + 0.5f * unit(rng));
        }
        return res;
    }();
    return in;
}

// Makes the results of a pass observable, so the loop cannot be dropped.
template <typename T>
void keep(std::vector<T>& out) {
    // The pointer is marked as used and the barrier makes all prior writes count as observed.
    // Without it, the compiler could drop the stores to out, and the whole inner loop with them.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
}

void engine_mat4_product(benchmark::State& state) {
    const Inputs& in = inputs();
    // Allocated once, outside the timed loop; each pass overwrites every entry, so no allocation
    // is timed.
    std::vector<Matrix4x4> out(count);
    for (auto _ : state) {
        for (int i = 0; i < count; i++) {
            out[i] = in.mats_a[i] * in.mats_b[i];
        }
        keep(out);
    }
    // For example, 500 passes count as 512000 products.
    state.SetItemsProcessed(state.iterations() * count);
}

void glm_mat4_product(benchmark::State& state) {
    const Inputs& in = inputs();
    std::vector<glm::mat4> out(count);
    for (auto _ : state) {
        for (int i = 0; i < count; i++) {
            out[i] = in.glm_a[i] * in.glm_b[i];
        }
        keep(out);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void engine_mat4_transform(benchmark::State& state) {
    const Inputs& in = inputs();
    std::vector<Vector3> out(count);
    for (auto _ : state) {
        // One matrix for all points, fetched once per pass; only the per-point work is compared.
        const Matrix4x4& mat = in.mats_a[0];
        for (int i = 0; i < count; i++) {
            out[i] = in.points[i].transformed(mat);
        }
        keep(out);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void glm_mat4_transform(benchmark::State& state) {
    const Inputs& in = inputs();
    std::vector<glm::vec3> out(count);
    for (auto _ : state) {
        const glm::mat4& mat = in.glm_a[0];
        for (int i = 0; i < count; i++) {
            // The point is widened with w = 1 so the translation column applies; the resulting w
            // is dropped, not divided by.
            out[i] = glm::vec3(mat * glm::vec4(in.glm_points[i], 1.0f));
        }
        keep(out);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void engine_mat4_inverse(benchmark::State& state) {
    const Inputs& in = inputs();
    std::vector<Matrix4x4> out(count);
    for (auto _ : state) {
        for (int i = 0; i < count; i++) {
            // The inputs are affine matrices built by random_affine.
            out[i] = in.mats_a[i].inverse();
        }
        keep(out);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void glm_mat4_inverse(benchmark::State& state) {
    const Inputs& in = inputs();
    std::vector<glm::mat4> out(count);
    for (auto _ : state) {
        for (int i = 0; i < count; i++) {
            out[i] = glm::inverse(in.glm_a[i]);
        }
        keep(out);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void engine_quat_slerp(benchmark::State& state) {
    const Inputs& in = inputs();
    std::vector<Quaternion> out(count);
    for (auto _ : state) {
        for (int i = 0; i < count; i++) {
            // Each pair is nearby orientations, with its own fraction from params.
            out[i] = slerp(in.quats_a[i], in.quats_b[i], in.params[i]);
        }
        keep(out);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void glm_quat_slerp(benchmark::State& state) {
    const Inputs& in = inputs();
    std::vector<glm::quat> out(count);
    for (auto _ : state) {
        for (int i = 0; i < count; i++) {
            out[i] = glm::slerp(in.glm_quats_a[i], in.glm_quats_b[i], in.params[i]);
        }
        keep(out);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

// Engine and GLM side by side, in the order the report pairs them.
BENCHMARK(engine_mat4_product);
// Each GLM benchmark directly follows its engine twin.
BENCHMARK(glm_mat4_product);
BENCHMARK(engine_mat4_transform);
BENCHMARK(glm_mat4_transform);
BENCHMARK(engine_mat4_inverse);
BENCHMARK(glm_mat4_inverse);
BENCHMARK(engine_quat_slerp);
BENCHMARK(glm_quat_slerp);

BENCHMARK_MAIN();
