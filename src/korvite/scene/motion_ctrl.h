// Motion controllers: procedural Vector3 sources of time (along a curve, a
// sine or cosine, or linear), which transform nodes hold by value in their
// position, rotation and scaling channels.
#ifndef KORVITE_SCENE_MOTION_CTRL_H
#define KORVITE_SCENE_MOTION_CTRL_H

#include "korvite/scene/timeline.h"
#include "math/vector.h"

#include <cstdint>

class Curve;

// Any other value yields (0, 0, 0).
enum ControllerClass : int {
    CTRL_CURVE = 0,
    CTRL_SIN = 1,
    CTRL_COS = 2,
    CTRL_LIN = 3 // origin + slope * seconds
};

// A plain value record: copying it copies the settings, evaluation changes
// nothing.
class MotionController {
public:
    MotionController(ControllerClass cls, TimelineMode mode);
    // A CTRL_CURVE controller over [start, end] ms.
    MotionController(Curve* curve, std::uint32_t start, std::uint32_t end, TimelineMode mode);

    void set_curve(Curve* curve) { this->curve = curve; }
    Curve* get_curve() const { return curve; }

    void set_sin_func(float freq, float ampl, float phase);
    // Each function, when set, replaces the number (called with the time in
    // seconds); null clears one. The numbers and the phase stay.
    void set_sin_func(float (*freq_func)(float), float (*ampl_func)(float));

    void set_origin(float v) { origin = Vector3(v, v, v); }
    void set_origin(const Vector3& v) { origin = v; }
    void set_slope(float v) { slope = Vector3(v, v, v); }
    void set_slope(const Vector3& v) { slope = v; }

    void set_timing(std::uint32_t start, std::uint32_t end);
    std::uint32_t get_start_time() const { return start_time; }
    std::uint32_t get_end_time() const { return end_time; }

    void set_timeline_mode(TimelineMode mode) { timeline_mode = mode; }
    TimelineMode get_timeline_mode() const { return timeline_mode; }

    void set_controller_type(ControllerClass cls) { ctrl_class = cls; }

    // Bit 1 drives x, 2 y, 4 z; the other components are 0.
    void set_control_axis(unsigned int mask) { control_axis = mask; }
    unsigned int get_control_axis() const { return control_axis; }

    Vector3 operator()(std::uint32_t t) const;

private:
    Curve* curve = nullptr; // not owned
    float freq = 1;
    float ampl = 1;
    float phase = 0; // seconds added to the time before the frequency factor
    float (*freq_func)(float) = nullptr;
    float (*ampl_func)(float) = nullptr;
    Vector3 origin;
    Vector3 slope{1, 1, 1};
    std::uint32_t start_time = 0; // ms
    std::uint32_t end_time = 0;   // ms
    TimelineMode timeline_mode;
    ControllerClass ctrl_class;
    unsigned int control_axis = 7;

    Vector3 curve_value(std::uint32_t tt) const;
    Vector3 masked(const Vector3& v) const;
};

#endif
