// The input callbacks. Ending the program goes through exit, so the exit
// handler registered at start-up prints the statistics.
#include "input.h"

#include "common/timer.h"
#include "korvite/ending.h"
#include "korvite/image.h"
#include "korvite/render_state.h"
#include "korvite/scene/camera.h"
#include "korvite/screen_capture.h"
#include "math/vector.h"

#include <SDL.h>

#include <cstdlib>

float zoom_factor = 1.0f;
int prev_x = -1, prev_y = -1;

namespace {

// Closer than this the look-at view loses its direction, and zooming out
// could not bring the camera back from its target.
constexpr float min_target_distance = 0.01f;

TargetCamera* target_camera() {
    return dynamic_cast<TargetCamera*>(korvite_state::view_mat_camera);
}

// Scales the camera's distance to its target by f, unless that would put it
// within min_target_distance of the target.
void zoom_camera(float f) {
    TargetCamera* cam = target_camera();
    if (!cam) {
        return;
    }
    const Vector3 offset = cam->get_position(time_none) - cam->get_target(time_none);
    if (offset.length() * f < min_target_distance) {
        return;
    }
    cam->zoom(f, time_none);
    zoom_factor *= f;
}

} // namespace

void key_handler(int key) {
    switch (key) {
    case SDLK_ESCAPE:
        // A termination signal that came first ends the run as such.
        handle_pending_signal();
        std::exit(0);
    case SDLK_BACKQUOTE:
        // A screenshot that cannot be written has said why; the demo goes on.
        screen_capture(nullptr, IMG_FMT_TGA);
        break;
    case SDLK_a:
        zoom_camera(0.8f);
        break;
    case SDLK_z:
        zoom_camera(1.2f);
        break;
    default:
        break;
    }
}

void bn_handler(int button, int pressed, int x, int y) {
    switch (button) {
    case SDL_BUTTON_RIGHT:
        prev_x = pressed ? x : -1;
        prev_y = pressed ? y : -1;
        break;
    // SDL reports a wheel notch as a press and a release: it zooms twice.
    case SDL_BUTTON_WHEELUP:
        zoom_camera(0.9f);
        break;
    case SDL_BUTTON_WHEELDOWN:
        zoom_camera(1.1f);
        break;
    default:
        break;
    }
}

void motion_handler(int x, int y) {
    if (prev_x == -1) {
        return;
    }
    TargetCamera* cam = target_camera();
    if (!cam) {
        return;
    }
    const float dx = static_cast<float>(x - prev_x) * 0.01f;
    const int dy = y - prev_y;
    cam->rotate(Vector3(0, -dx, 0), time_none);
    // Screen y grows downwards.
    cam->translate(Vector3(0, static_cast<float>(-dy) * zoom_factor, 0), time_none);
    prev_x = x;
    prev_y = y;
}
