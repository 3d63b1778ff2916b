// Motion controller evaluation: the time is mapped onto the controller's
// range first, then the class's formula is applied and the axis mask zeroes
// the components it does not drive.
#include "korvite/scene/motion_ctrl.h"

#include "gfx/curve.h"
#include "math/scalar.h"

#include <cmath>

MotionController::MotionController(ControllerClass cls, TimelineMode mode)
    : timeline_mode(mode), ctrl_class(cls) {}

MotionController::MotionController(Curve* curve, std::uint32_t start, std::uint32_t end,
                                   TimelineMode mode)
    : curve(curve), start_time(start), end_time(end), timeline_mode(mode), ctrl_class(CTRL_CURVE) {}

void MotionController::set_sin_func(float freq, float ampl, float phase) {
    this->freq = freq;
    this->ampl = ampl;
    this->phase = phase;
}

void MotionController::set_sin_func(float (*freq_func)(float), float (*ampl_func)(float)) {
    this->freq_func = freq_func;
    this->ampl_func = ampl_func;
}

void MotionController::set_timing(std::uint32_t start, std::uint32_t end) {
    start_time = start;
    end_time = end;
}

Vector3 MotionController::masked(const Vector3& v) const {
    return Vector3(control_axis & 1 ? v.x : 0.0f, control_axis & 2 ? v.y : 0.0f,
                   control_axis & 4 ? v.z : 0.0f);
}

// Without a curve there is nothing to follow: (0, 0, 0). The curve parameter
// is the signed distance from the start over the range, clamped to 0..1, so
// a time before the start (possible in TIME_FREE and TIME_WRAP) gives the
// curve's start rather than a wrapped, huge parameter; an empty range jumps
// from the start to the end at end_time.
Vector3 MotionController::curve_value(std::uint32_t tt) const {
    if (!curve) {
        return Vector3();
    }
    scalar_t u;
    if (end_time <= start_time) {
        u = tt >= end_time ? 1.0f : 0.0f;
    } else {
        double since = static_cast<double>(static_cast<std::int64_t>(tt) - start_time);
        u = clamp(static_cast<scalar_t>(since / (end_time - start_time)), 0.0f, 1.0f);
    }
    return masked(curve->interpolate(u));
}

Vector3 MotionController::operator()(std::uint32_t t) const {
    std::uint32_t tt = get_timeline_time(t, start_time, end_time, timeline_mode);
    // In double: a float holds milliseconds exactly only up to 2^24.
    auto s = static_cast<float>(tt / 1000.0);
    switch (ctrl_class) {
    case CTRL_CURVE:
        return curve_value(tt);
    case CTRL_SIN:
    case CTRL_COS: {
        // The frequency function is called first.
        float f = freq_func ? freq_func(s) : freq;
        float a = ampl_func ? ampl_func(s) : ampl;
        float arg = (s + phase) * f;
        float w = (ctrl_class == CTRL_SIN ? std::sin(arg) : std::cos(arg)) * a;
        return masked(Vector3(w, w, w));
    }
    case CTRL_LIN:
        return masked(origin + slope * s);
    default:
        return Vector3();
    }
}
