// The widget layer over the event loop's handler lists.
#include "korvite/widgets/widget.h"

#include "window/gfx_config.h"
#include "window/quil_events.h"

namespace quil {

DrawableWidget* root_win = nullptr;
// The stored values are pixels, not screen units.
int press_x[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
int press_y[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

namespace {

const int press_count = sizeof press_x / sizeof press_x[0];
// Only these can drag, in this order.
const int drag_buttons = 3;

Vector2 screen_units(int x, int y) {
    // Divides by the window size that widget_init copies; x = 400 in an 800-pixel window gives
    // 0.5.
    return Vector2(static_cast<scalar_t>(x) / screenx, static_cast<scalar_t>(y) / screeny);
}

} // namespace

void widget_init() {
    // The size is copied on every call, even when the root already exists, so a new context's
    // window size takes effect.
    screenx = get_graphics_init_parameters()->x;
    screeny = get_graphics_init_parameters()->y;
    if (root_win) {
        return;
    }
    set_display_handler(widget_display_handler);
    set_keyboard_handler(widget_keyboard_handler);
    set_motion_handler(widget_motion_handler);
    set_button_handler(widget_button_handler);
    // Built while root_win is still null, so it has no parent.
    root_win = new DrawableWidget(Color(1.0f, 1.0f, 1.0f, 1.0f), nullptr, nullptr);
    // A relative size (1, 1) with no parent covers the whole screen.
    root_win->set_size(Vector2(1, 1), false);
    // Invisible, the root paints nothing, yet DrawableWidget::disp_handler still passes the event
    // to its children.
    root_win->set_visible(false);
}

void widget_display_handler() {
    root_win->disp_handler();
}

void redraw() {
    root_win->disp_handler();
}

void widget_keyboard_handler(int key) {
    root_win->keyb_handler(key);
}

void widget_motion_handler(int x, int y) {
    root_win->motion_handler(screen_units(x, y));
    for (int b = 0; b < drag_buttons; ++b) {
        // The return after the first button that drags allows at most one drag per motion;
        // updating the press point makes the next drag measure only the step since this one.
        if (mouse_button_pressed(b) && (press_x[b] != x || press_y[b] != y)) {
            root_win->drag_handler(screen_units(x, y) - screen_units(press_x[b], press_y[b]));
            press_x[b] = x;
            press_y[b] = y;
            return;
        }
    }
}

void widget_button_handler(int button, int pressed, int x, int y) {
    Vector2 p = screen_units(x, y);
    root_win->button_handler(button, pressed != 0, p);
    // Buttons outside 0 to 7 still reach the root window but get no click tracking.
    if (button < 0 || button >= press_count) {
        return;
    }
    if (pressed) {
        press_x[button] = x;
        press_y[button] = y;
        return;
    }
    if (press_x[button] == x && press_y[button] == y) {
        root_win->click_handler(button, p);
    }
    // Releasing marks the button as up again, whether or not the release was a click.
    press_x[button] = -1;
    press_y[button] = -1;
}

} // namespace quil
