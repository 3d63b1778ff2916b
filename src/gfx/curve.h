// Spline curves over a list of control points, evaluated at a parameter t in
// 0..1: uniform cubic B-splines, Catmull-Rom splines and chains of cubic
// Bezier segments, each optionally by arc length and through an ease curve.
#ifndef GFX_CURVE_H
#define GFX_CURVE_H

#include "common/linked_list.h"
#include "math/scalar.h"
#include "math/vector.h"

#include <memory>
#include <string>

class Curve {
public:
    Curve();
    virtual ~Curve();

    // A curve owns its nodes and sample table; curves are handled through
    // pointers and never copied.
    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;

    // Appends a copy and drops the arc-length table, so the next parametrised
    // evaluation rebuilds it for the new shape.
    virtual void add_control_point(const Vector3& point);
    // An index outside 0..count - 1 does nothing; the arc-length table stays.
    virtual void remove_control_point(int index);
    // The stored point at the index clamped to 0..count - 1, which the caller
    // may change (the arc-length table stays); null when the curve is empty.
    virtual Vector3* get_control_point(int index);
    virtual int get_point_count() const;
    // Can be 0 or negative with too few points.
    virtual int get_segment_count() const = 0;

    // Builds nothing: the table is made by the first parametrised evaluation.
    virtual void set_arc_parametrization(bool on);
    // Not owned; null switches easing off. Easing applies only by arc length.
    virtual void set_ease_curve(Curve* curve);
    // Stored for the callers' use; no evaluation reads it.
    virtual void set_ease_sample_count(int count);

    virtual Vector3 interpolate(scalar_t t) const = 0;
    virtual Vector3 operator()(scalar_t t) const;

    void set_name(const char* new_name);
    const char* get_name() const { return name.c_str(); }

    // The points in curve order, for readers that walk them all at once.
    const LinkedList<Vector3>& get_control_points() const { return control_points; }

protected:
    // A NaN parameter evaluates as 0.
    static scalar_t nan_to_zero(scalar_t t);
    // The curve parameter at which a fraction s of the whole length is
    // reached; builds the table when it is absent.
    scalar_t parametrize(scalar_t s) const;
    // The ease curve's y at t, clamped to 0..1; t itself without one.
    scalar_t ease(scalar_t t) const;
    // The segment and the fraction within it for t; t = 1 is the end of the
    // last segment, and a t far outside 0..1 selects the first or last one.
    void find_segment(scalar_t t, int* index, scalar_t* fraction) const;
    // The first control point of the segment at t, after the arc-length and
    // ease mapping when that is on, with the fraction within the segment;
    // segment i starts at point segment_stride() * i.
    const ListNode<Vector3>* segment_start(scalar_t t, scalar_t* fraction) const;
    // The control points from one segment's first to the next one's.
    virtual int segment_stride() const = 0;
    // The point at fraction f of the segment that starts at the node.
    virtual Vector3 segment_point(const ListNode<Vector3>* first, scalar_t f) const = 0;
    // The node of point index (0 <= index < count), walking from the head.
    const ListNode<Vector3>* point_node(int index) const;
    ListNode<Vector3>* point_node(int index);

    LinkedList<Vector3> control_points;
    // Arc-length table: x = curve parameter, y = length from the start over
    // the whole length. A cache, built inside const evaluation.
    mutable std::unique_ptr<Vector2[]> samples;
    mutable int sample_count = 0;
    bool arc_parametrize = false;
    Curve* ease_curve = nullptr; // not owned
    int ease_sample_count = 0;
    int ease_step = 0;
    std::string name;

private:
    void sample_arc_lengths() const;
};

// Uniform cubic B-spline: count - 3 segments, each blending four consecutive
// points; it does not pass through its points.
class BSplineCurve : public Curve {
public:
    BSplineCurve() = default;
    ~BSplineCurve() override;

    int get_segment_count() const override;
    Vector3 interpolate(scalar_t t) const override;

protected:
    int segment_stride() const override;
    Vector3 segment_point(const ListNode<Vector3>* first, scalar_t f) const override;
};

// Catmull-Rom spline through every point: count - 1 segments, the first and
// last points doubled as their own outer neighbours.
class CatmullRomSplineCurve : public Curve {
public:
    CatmullRomSplineCurve() = default;
    ~CatmullRomSplineCurve() override;

    int get_segment_count() const override;
    Vector3 interpolate(scalar_t t) const override;

protected:
    int segment_stride() const override;
    Vector3 segment_point(const ListNode<Vector3>* first, scalar_t f) const override;
};

// Independent cubic Bezier segments of four points each (count / 4; points
// after the last full set are ignored). The parameter is not clamped.
class BezierSpline : public Curve {
public:
    BezierSpline() = default;
    ~BezierSpline() override;

    int get_segment_count() const override;
    Vector3 interpolate(scalar_t t) const override;

    // One third of the derivative, not normalised.
    Vector3 get_tangent(scalar_t t) const;

    using Curve::get_control_point;
    // A copy, for callers that hold the spline as a constant: (0, 0, 0) past
    // the last point or for an empty curve, the first point for a negative
    // index.
    Vector3 get_control_point(int index) const;

protected:
    int segment_stride() const override;
    Vector3 segment_point(const ListNode<Vector3>* first, scalar_t f) const override;
};

#endif
