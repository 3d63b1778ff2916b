// The sine and cosine motions the parts give their cameras and objects.
#ifndef PARTS_WAVE_CONTROLLER_H
#define PARTS_WAVE_CONTROLLER_H

#include "korvite/scene/motion_ctrl.h"

// A sine or cosine (cls) of frequency freq, amplitude ampl and phase phase in
// free time, on the axes of the mask axis.
MotionController wave_controller(ControllerClass cls, float freq, float ampl, float phase,
                                 unsigned axis);

#endif
