/*
 * Builds a free-time sine or cosine motion controller from frequency, amplitude, phase and axis
 * mask.
 */
#include "parts/wave_controller.h"

MotionController wave_controller(ControllerClass cls, float freq, float ampl, float phase,
                                 unsigned axis) {
    MotionController c(cls, TIME_FREE);
    c.set_sin_func(freq, ampl, phase);
    c.set_control_axis(axis);
    return c;
}
