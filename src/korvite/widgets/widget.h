// The toolkit's widget layer: the root window of the widget tree and the four
// callbacks that turn the event loop's display, key, motion and button events
// into widget events, clicks and drags. Context creation brings it up through
// quil::init once widget_init is registered there (set_widget_layer_init), so
// its callbacks run before every callback registered later.
#ifndef KORVITE_WIDGETS_WIDGET_H
#define KORVITE_WIDGETS_WIDGET_H

#include "korvite/widgets/drawable_widget.h"
#include "korvite/widgets/widget_base.h"

namespace quil {

// Created invisible by the first widget_init and never deleted: it passes
// every event on to its children and paints nothing itself.
extern DrawableWidget* root_win;
// Per mouse-button number 0 to 7: the pixel at which the button was pressed
// or last dragged to, -1 while it is up. Higher buttons leave them alone.
extern int press_x[8], press_y[8];

// Copies the window size into quil::screenx and quil::screeny. The first call
// in a process also registers the layer's four callbacks and creates the root
// window; later context creations must not double every widget event.
void widget_init();

// The root window's disp_handler.
void widget_display_handler();
void redraw();
// The root window's keyb_handler.
void widget_keyboard_handler(int key);
// The motion in screen units to the root window; then the first of buttons 0
// to 2 that is held and has moved since it was last seen drags the tree by the
// distance in screen units. Only 1 (left) and 2 (middle) can be held, so the
// right button never drags.
void widget_motion_handler(int x, int y);
// The button event to the root window; a release where the button was last
// pressed or dragged to is also a click.
void widget_button_handler(int button, int pressed, int x, int y);

} // namespace quil

#endif
