// Curve evaluation: segment selection, the per-kind blends of the spline
// basis functions, and arc-length parametrisation through a lazily built
// table of 30 samples per segment, made in one walk along the points and
// searched by bisection.
#include "gfx/curve.h"

#include "math/spline_basis.h"

#include <cmath>

namespace {

// Each segment gets this many arc-length samples, so a curve of 4 segments builds a table of 120
// entries.
constexpr int samples_per_segment = 30;
// A lookup this close below a sample's length takes the sample's parameter.
constexpr scalar_t snap_distance = 0.0005f;

// Blends each coordinate on its own: the four points' x values go into one Vector4 for the basis
// function, and likewise y and z.
Vector3 bspline_point(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                      scalar_t f) {
    return Vector3(bspline(Vector4(p0.x, p1.x, p2.x, p3.x), f),
                   bspline(Vector4(p0.y, p1.y, p2.y, p3.y), f),
                   bspline(Vector4(p0.z, p1.z, p2.z, p3.z), f));
}

Vector3 catmull_rom_point(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                          const Vector3& p3, scalar_t f) {
    return Vector3(catmull_rom_spline(Vector4(p0.x, p1.x, p2.x, p3.x), f),
                   catmull_rom_spline(Vector4(p0.y, p1.y, p2.y, p3.y), f),
                   catmull_rom_spline(Vector4(p0.z, p1.z, p2.z, p3.z), f));
}

} // namespace

Curve::Curve() {
    set_ease_sample_count(100);
}

Curve::~Curve() = default;

void Curve::add_control_point(const Vector3& point) {
    control_points.push_back(point);
    samples.reset();
}

void Curve::remove_control_point(int index) {
    if (index < 0 || index >= control_points.size()) {
        return;
    }
    control_points.erase(point_node(index));
}

Vector3* Curve::get_control_point(int index) {
    int count = control_points.size();
    if (count == 0) {
        return nullptr;
    }
    // Any index is clamped, so -5 gives the first point and count + 3 the last; only an empty list
    // yields null.
    return &point_node(clamp(index, 0, count - 1))->data;
}

int Curve::get_point_count() const {
    return control_points.size();
}

void Curve::set_arc_parametrization(bool on) {
    arc_parametrize = on;
}

void Curve::set_ease_curve(Curve* curve) {
    ease_curve = curve;
}

void Curve::set_ease_sample_count(int count) {
    ease_sample_count = count;
    // The divisor is checked first, so a count of 0 leaves the step at 0 instead of dividing by
    // it.
    ease_step = count != 0 ? 1 / count : 0;
}

Vector3 Curve::operator()(scalar_t t) const {
    return interpolate(t);
}

void Curve::set_name(const char* new_name) {
    name = new_name ? new_name : "";
}

scalar_t Curve::nan_to_zero(scalar_t t) {
    return std::isnan(t) ? 0.0f : t;
}

// Costs index steps from the head; the caller keeps index below the count, or the walk runs off
// the list.
const ListNode<Vector3>* Curve::point_node(int index) const {
    const ListNode<Vector3>* node = control_points.begin();
    while (index-- > 0) {
        node = node->next;
    }
    return node;
}

ListNode<Vector3>* Curve::point_node(int index) {
    ListNode<Vector3>* node = control_points.begin();
    while (index-- > 0) {
        node = node->next;
    }
    return node;
}

void Curve::find_segment(scalar_t t, int* index, scalar_t* fraction) const {
    int segs = get_segment_count();
    // The parameter is scaled to segments. With 4 segments, t = 0.6 gives u = 2.4: segment 2 at
    // fraction 0.4. t = 1 gives u = 4, which the first branch turns into segment 3 at fraction 1.
    scalar_t u = nan_to_zero(segs * t);
    // u is converted to int only inside (-1, segs), where that is defined.
    if (u >= segs) {
        *index = segs - 1;
        *fraction = 1.0f;
    } else if (u <= -1.0f) {
        *index = 0;
        *fraction = std::isinf(u) ? 0.0f : u - std::floor(u);
    } else {
        *index = static_cast<int>(u);
        *fraction = u - std::floor(u);
    }
}

const ListNode<Vector3>* Curve::segment_start(scalar_t t, scalar_t* fraction) const {
    if (arc_parametrize) {
        t = ease(parametrize(t));
    }
    int seg;
    find_segment(t, &seg, fraction);
    // Segment i starts stride * i points into the list: 4i for Bezier, i for the other two kinds.
    return point_node(segment_stride() * seg);
}

// The samples' parameters only grow, so their segments come in list order:
// one walk along the points serves the whole table, where an evaluation per
// sample would walk from the head each time. Each point is the one that
// interpolate gives at the sample's parameter by the curve's own parameter
// (a last parameter a rounding above 1 selects the end of the last segment
// either way).
void Curve::sample_arc_lengths() const {
    // Both callers check the point count first, so there is at least one segment and at least 30
    // samples; the step below never divides by zero.
    sample_count = samples_per_segment * get_segment_count();
    samples.reset(new Vector2[sample_count]);

    const int stride = segment_stride();
    const ListNode<Vector3>* first = control_points.begin();
    int at = 0;
    scalar_t step = 1.0f / (sample_count - 1);
    Vector3 prev;
    for (int i = 0; i < sample_count; i++) {
        scalar_t x = i * step;
        int seg;
        scalar_t f;
        find_segment(x, &seg, &f);
        // Moves forward only by the segments passed since the last sample, one stride of nodes
        // each, so the whole table costs one walk along the list.
        for (; at < seg; at++) {
            for (int k = 0; k < stride; k++) {
                first = first->next;
            }
        }
        Vector3 p = segment_point(first, f);
        samples[i].x = x;
        // Adds the straight-line distance from the previous sample, so y is the chord length from
        // the start of the curve.
        samples[i].y = i == 0 ? 0.0f : samples[i - 1].y + (p - prev).length();
        prev = p;
    }

    // Dividing by the last entry's length maps y onto 0..1, with the final sample at exactly 1.
    scalar_t total = samples[sample_count - 1].y;
    if (total > 0.0f && std::isfinite(total)) {
        for (int i = 0; i < sample_count; i++) {
            samples[i].y /= total;
        }
    } else {
        // No usable length (all points in one place, or non-finite points):
        // map length to parameter one to one.
        for (int i = 0; i < sample_count; i++) {
            samples[i].y = samples[i].x;
        }
    }
}

scalar_t Curve::parametrize(scalar_t s) const {
    if (!samples) {
        sample_arc_lengths();
    }

    // A lower-bound bisection. It stops at the first sample whose length reaches s, or at once on
    // an exact match.
    int lo = 0;
    int hi = sample_count;
    while (lo != hi) {
        int mid = lo + (hi - lo) / 2;
        if (samples[mid].y == s) {
            lo = mid;
            break;
        }
        if (samples[mid].y > s) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    // Past every length (only a parameter above 1 gets there): the last entry.
    int k = lo < sample_count ? lo : sample_count - 1;

    // Also covers an exact hit, because the difference is then 0.
    if (samples[k].y - s < snap_distance) {
        return samples[k].x;
    }
    // Only an s at or below the first length, which is 0, lands here.
    if (k == 0) {
        return samples[0].x;
    }
    const Vector2& a = samples[k - 1];
    const Vector2& b = samples[k];
    // Linear interpolation between the two samples around s. With a = (0.5, 0.4), b = (0.6, 0.6)
    // and s = 0.5, the result is 0.5 + 0.1 / 0.2 * 0.1 = 0.55.
    return a.x + (s - a.y) / (b.y - a.y) * (b.x - a.x);
}

scalar_t Curve::ease(scalar_t t) const {
    if (!ease_curve) {
        return t;
    }
    // The ease curve is itself read by arc length, so its y comes from an even walk along its
    // shape.
    ease_curve->set_arc_parametrization(true);
    // Only y is used; x and z of the ease curve play no part.
    scalar_t y = ease_curve->interpolate(t).y;
    if (y <= 0.0f) {
        return 0.0f;
    }
    if (y >= 1.0f) {
        return 1.0f;
    }
    return y;
}

BSplineCurve::~BSplineCurve() = default;

int BSplineCurve::get_segment_count() const {
    // Each segment needs four consecutive points. With 6 points that gives 3 segments, which start
    // at points 0, 1 and 2.
    return get_point_count() - 3;
}

Vector3 BSplineCurve::interpolate(scalar_t t) const {
    t = clamp(nan_to_zero(t), 0.0f, 1.0f);
    // Below four points there is no segment at all, and the result is the zero vector.
    if (get_point_count() < 4) {
        return Vector3();
    }
    scalar_t f;
    const ListNode<Vector3>* n = segment_start(t, &f);
    return segment_point(n, f);
}

int BSplineCurve::segment_stride() const {
    return 1;
}

Vector3 BSplineCurve::segment_point(const ListNode<Vector3>* n, scalar_t f) const {
    return bspline_point(n->data, n->next->data, n->next->next->data, n->next->next->next->data, f);
}

CatmullRomSplineCurve::~CatmullRomSplineCurve() = default;

int CatmullRomSplineCurve::get_segment_count() const {
    // One segment per adjacent pair, so 5 points give 4 segments.
    return get_point_count() - 1;
}

Vector3 CatmullRomSplineCurve::interpolate(scalar_t t) const {
    t = clamp(nan_to_zero(t), 0.0f, 1.0f);
    if (get_point_count() < 2) {
        return Vector3();
    }
    scalar_t f;
    const ListNode<Vector3>* n1 = segment_start(t, &f);
    return segment_point(n1, f);
}

int CatmullRomSplineCurve::segment_stride() const {
    return 1;
}

Vector3 CatmullRomSplineCurve::segment_point(const ListNode<Vector3>* n1, scalar_t f) const {
    const ListNode<Vector3>* n2 = n1->next;
    // At the first point there is no previous node, so the point stands in for its own outer
    // neighbour.
    const Vector3& p0 = n1->prev ? n1->prev->data : n1->data;
    // The last pair has no point after it, so the end point is doubled in the same way.
    const Vector3& p3 = n2->next ? n2->next->data : n2->data;
    return catmull_rom_point(p0, n1->data, n2->data, p3, f);
}

BezierSpline::~BezierSpline() = default;

int BezierSpline::get_segment_count() const {
    int count = get_point_count();
    // Whole sets of four only. With 9 points this gives 2 segments, and the ninth point is never
    // read.
    return count > 0 ? count / 4 : 0;
}

Vector3 BezierSpline::interpolate(scalar_t t) const {
    // There is no clamp here: a parameter outside 0..1 goes to find_segment, which keeps it on the
    // first or last segment.
    t = nan_to_zero(t);
    if (get_segment_count() < 1) {
        return Vector3();
    }
    scalar_t f;
    const ListNode<Vector3>* n = segment_start(t, &f);
    return segment_point(n, f);
}

int BezierSpline::segment_stride() const {
    // Segments share no points, so segment i starts at point 4i.
    return 4;
}

Vector3 BezierSpline::segment_point(const ListNode<Vector3>* n, scalar_t f) const {
    return bezier(n->data, n->next->data, n->next->next->data, n->next->next->next->data, f);
}

Vector3 BezierSpline::get_tangent(scalar_t t) const {
    t = nan_to_zero(t);
    if (get_segment_count() < 1) {
        return Vector3();
    }
    scalar_t f;
    const ListNode<Vector3>* n = segment_start(t, &f);
    // Uses the same four points and fraction as interpolate, so the tangent matches the point
    // returned for the same t.
    return bezier_tangent(n->data, n->next->data, n->next->next->data, n->next->next->next->data,
                          f);
}

Vector3 BezierSpline::get_control_point(int index) const {
    if (get_point_count() == 0 || index >= get_point_count()) {
        return Vector3();
    }
    // A negative index is treated as 0, so it gives the first point.
    return point_node(index < 0 ? 0 : index)->data;
}
