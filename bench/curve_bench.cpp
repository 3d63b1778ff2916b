// Curve evaluation over the linked list of control points against the same
// evaluation over a std::vector, in one run: by parameter, by arc length
// (table built beforehand), and the arc-length table build itself. The peer
// uses the same basis functions, segment rule and table layout; only the
// point storage differs, which is what the list design costs.
#include "gfx/curve.h"
#include "math/spline_basis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Each benchmark evaluates these 256 parameters once per iteration, which is the item count that
// SetItemsProcessed reports.
const int param_count = 256;

// Control point i: x grows with i so the points advance steadily, while y and z wave with a sine
// and a cosine; both curves get identical points.
Vector3 sample_point(int i) {
    return Vector3(static_cast<scalar_t>(i), std::sin(i * 0.7f) * 5.0f, std::cos(i * 0.3f));
}

// Parameters spread over the curve, in an order that defeats prediction.
std::vector<scalar_t> params() {
    std::vector<scalar_t> ts(param_count);
    for (int i = 0; i < param_count; i++) {
        // Because 97 is odd and param_count is a power of two, i*97 mod 256 visits each of 0..255
        // once, so the values are every k/255 from 0 to 1 inclusive; i = 1 gives 97/255, about
        // 0.38.
        ts[i] = static_cast<scalar_t>((i * 97) % param_count) / (param_count - 1);
    }
    return ts;
}

// A Catmull-Rom curve over a vector, with the library's segment and table rules.
class VectorCatmullRom {
public:
    explicit VectorCatmullRom(int n) {
        for (int i = 0; i < n; i++) {
            points.push_back(sample_point(i));
        }
    }

    Vector3 by_parameter(scalar_t t) const {
        t = clamp(t, 0.0f, 1.0f);
        // segs segments join the points, so at least two points are needed.
        int segs = static_cast<int>(points.size()) - 1;
        scalar_t u = segs * t;
        int i = static_cast<int>(u);
        scalar_t f = u - std::floor(u);
        // Only t equal to 1 reaches i == segs; it is moved to the end of the last segment, e.g. 10
        // points and t = 1 give u = 9, then i = 8 and f = 1.
        if (i >= segs) {
            i = segs - 1;
            f = 1.0f;
        }
        const Vector3& p1 = points[i];
        const Vector3& p2 = points[i + 1];
        // At either end the missing outer neighbour is replaced by the segment's own end point.
        const Vector3& p0 = i > 0 ? points[i - 1] : p1;
        const Vector3& p3 = i + 2 < static_cast<int>(points.size()) ? points[i + 2] : p2;
        return Vector3(catmull_rom_spline(Vector4(p0.x, p1.x, p2.x, p3.x), f),
                       catmull_rom_spline(Vector4(p0.y, p1.y, p2.y, p3.y), f),
                       catmull_rom_spline(Vector4(p0.z, p1.z, p2.z, p3.z), f));
    }

    void build_table() {
        // Thirty samples per segment, spaced so that the first lies at 0 and the last at exactly
        // 1: 10 points give 270 samples and a step of 1/269.
        int count = 30 * (static_cast<int>(points.size()) - 1);
        table.assign(count, Vector2());
        scalar_t step = 1.0f / (count - 1);
        Vector3 prev;
        for (int i = 0; i < count; i++) {
            scalar_t x = i * step;
            Vector3 p = by_parameter(x);
            // Each entry pairs a parameter with the chord length summed up to it; the first
            // entry's length is 0, so prev is read only after it has been set.
            table[i] = Vector2(x, i == 0 ? 0.0f : table[i - 1].y + (p - prev).length());
            prev = p;
        }
        // Dividing by the total makes the lengths run from 0 to 1, so the last entry's y is 1.
        scalar_t total = table.back().y;
        for (Vector2& e : table) {
            e.y /= total;
        }
    }

    Vector3 by_arc_length(scalar_t s) const {
        // Binary search for the first entry whose length is not below s, stopping early on an
        // exact match.
        int lo = 0, hi = static_cast<int>(table.size());
        while (lo != hi) {
            int mid = lo + (hi - lo) / 2;
            if (table[mid].y == s) {
                lo = mid;
                break;
            }
            if (table[mid].y > s) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        // An s above every entry leaves lo past the end, so the last entry is used.
        int k = lo < static_cast<int>(table.size()) ? lo : static_cast<int>(table.size()) - 1;
        scalar_t t = table[k].x;
        // Unless the found entry is within 0.0005 of s, or is the first, the parameter is
        // interpolated linearly between it and the entry before it.
        if (table[k].y - s >= 0.0005f && k > 0) {
            const Vector2& a = table[k - 1];
            t = a.x + (s - a.y) / (table[k].y - a.y) * (table[k].x - a.x);
        }
        return by_parameter(t);
    }

private:
    std::vector<Vector3> points;
    std::vector<Vector2> table;
};

void fill(CatmullRomSplineCurve& curve, int n) {
    for (int i = 0; i < n; i++) {
        curve.add_control_point(sample_point(i));
    }
}

void BM_CurveByParameter(benchmark::State& state) {
    CatmullRomSplineCurve curve;
    fill(curve, static_cast<int>(state.range(0)));
    std::vector<scalar_t> ts = params();
    for (auto _ : state) {
        for (scalar_t t : ts) {
            benchmark::DoNotOptimize(curve.interpolate(t));
        }
    }
    state.SetItemsProcessed(state.iterations() * param_count);
}

void BM_VectorByParameter(benchmark::State& state) {
    VectorCatmullRom curve(static_cast<int>(state.range(0)));
    std::vector<scalar_t> ts = params();
    for (auto _ : state) {
        for (scalar_t t : ts) {
            benchmark::DoNotOptimize(curve.by_parameter(t));
        }
    }
    state.SetItemsProcessed(state.iterations() * param_count);
}

void BM_CurveByArcLength(benchmark::State& state) {
    CatmullRomSplineCurve curve;
    fill(curve, static_cast<int>(state.range(0)));
    curve.set_arc_parametrization(true);
    // This first evaluation builds the table before the timed loop, so the loop measures lookups
    // only.
    curve.interpolate(0.0f);
    std::vector<scalar_t> ts = params();
    for (auto _ : state) {
        for (scalar_t t : ts) {
            benchmark::DoNotOptimize(curve.interpolate(t));
        }
    }
    state.SetItemsProcessed(state.iterations() * param_count);
}

void BM_VectorByArcLength(benchmark::State& state) {
    VectorCatmullRom curve(static_cast<int>(state.range(0)));
    curve.build_table();
    std::vector<scalar_t> ts = params();
    for (auto _ : state) {
        for (scalar_t t : ts) {
            benchmark::DoNotOptimize(curve.by_arc_length(t));
        }
    }
    state.SetItemsProcessed(state.iterations() * param_count);
}

// Adding a point drops the table and removing it keeps the table absent, so
// every evaluation below rebuilds it.
void BM_CurveTableBuild(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    CatmullRomSplineCurve curve;
    fill(curve, n);
    curve.set_arc_parametrization(true);
    for (auto _ : state) {
        // The added point goes to index n and its removal brings the curve back to n points, so
        // every iteration rebuilds the same table.
        curve.add_control_point(Vector3());
        curve.remove_control_point(n);
        benchmark::DoNotOptimize(curve.interpolate(0.5f));
    }
}

void BM_VectorTableBuild(benchmark::State& state) {
    VectorCatmullRom curve(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Rebuilt every iteration, followed by one lookup to match the engine's evaluation that
        // triggers its rebuild.
        curve.build_table();
        benchmark::DoNotOptimize(curve.by_arc_length(0.5f));
    }
}

} // namespace

// The arguments are control-point counts, so the cost of the list can be seen growing with its
// length.
BENCHMARK(BM_CurveByParameter)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_VectorByParameter)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_CurveByArcLength)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_VectorByArcLength)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_CurveTableBuild)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorTableBuild)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
