// The toolkit's event loop: SDL events dispatched to five ordered lists of
// callbacks (display, idle, keyboard, mouse motion, mouse button), the mouse
// button state, the window size, the buffer swap and the window caption.
#ifndef WINDOW_QUIL_EVENTS_H
#define WINDOW_QUIL_EVENTS_H

#include "math/vector.h"
#include "window/handler_list.h"

#include <SDL.h>

namespace quil {

extern HandlerList<void (*)()> disp_handlers;           // each window-expose event
extern HandlerList<void (*)()> idle_handlers;           // once per loop pass, after the queue
extern HandlerList<void (*)(int)> keyb_handlers;        // each key press: SDL key symbol
extern HandlerList<void (*)(int, int)> motion_handlers; // pointer x, y in pixels
extern HandlerList<void (*)(int, int, int, int)> button_handlers; // button, pressed, x, y

// Indexed by SDL button number (1 left, 2 middle, 3 right, 4 and 5 wheel):
// true while held. Numbers from 8 up have no entry.
extern bool button_state[8];
// Window size in pixels, copied from the live graphics parameters by init().
extern int screenx, screeny;

// Runs as the last step of context creation: text stub, the widget layer's
// start-up when one is registered, then the window size.
void init();
// The widget layer's start-up for init() to run; whoever brings the layer up
// registers it before creating the context, so that the layer's callbacks
// stand first in the lists. Null for none.
void set_widget_layer_init(void (*widget_init)());
// Called before each loop pass, between the looks at an empty queue and before
// a quit event ends the program: the engine registers the one that serves a
// termination signal. Null for none.
void set_safe_point(void (*point)());

void set_display_handler(void (*handler)());
void set_idle_handler(void (*handler)());
void set_keyboard_handler(void (*handler)(int));
void set_motion_handler(void (*handler)(int, int));
void set_button_handler(void (*handler)(int, int, int, int));
// Each removes every entry equal to the handler; nothing when it is absent.
void remove_display_handler(void (*handler)());
void remove_idle_handler(void (*handler)());
void remove_keyboard_handler(void (*handler)(int));
void remove_motion_handler(void (*handler)(int, int));
void remove_button_handler(void (*handler)(int, int, int, int));

// False for buttons outside 0..7.
bool mouse_button_pressed(int button);
// The pointer position divided by the window size: (0, 0) top left, (1, 1)
// bottom right.
Vector2 get_mouse_pos_normalized();
void set_window_title(const char* title);
// Presents the frame, then yields the rest of the time slice.
void swap_buffers();

// Sends one event to its list; a quit event ends the program with status 0.
void dispatch(const SDL_Event& event);
// One pass of the loop: without idle callbacks, waits for one event and
// dispatches it; otherwise dispatches every pending event, then calls the idle
// callbacks. False when waiting for an event failed (logged). A termination
// signal that arrives before or during the wait ends the program there (the
// safe point).
bool loop_pass();
// Console verbosity 3, key repeat after 300 ms every 20 ms, then loop passes
// for ever: it returns only when waiting for events fails.
void main_loop();

} // namespace quil

#endif
