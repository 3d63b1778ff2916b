// The toolkit's event loop and handler lists over SDL's event queue.
#include "window/quil_events.h"

#include "common/log.h"
#include "window/gfx_config.h"
#include "window/quil_text.h"

#include <cstdlib>
#include <sched.h>

namespace quil {

// One list per event kind, each called in the order its handlers were added; a handler may remove
// itself while its list is being called.
HandlerList<void (*)()> disp_handlers;
HandlerList<void (*)()> idle_handlers;
HandlerList<void (*)(int)> keyb_handlers;
HandlerList<void (*)(int, int)> motion_handlers;
HandlerList<void (*)(int, int, int, int)> button_handlers;

// Indexed by SDL button number; dispatch writes it before the button handlers run, and only
// buttons below 8 are recorded.
bool button_state[8];
// The window size taken from the live graphics request by init; zero until then, and
// get_mouse_pos_normalized divides by it.
int screenx, screeny;

namespace {

const int button_count = sizeof button_state / sizeof button_state[0];
// How long the wait for an event sleeps between looks at the queue.
const Uint32 event_poll_ms = 10;

// Called by init after the text layer is set up, when one has been set.
void (*widget_layer_init)() = nullptr;
// Run at every loop pass, between the polls of a wait, and before the exit on a quit event.
void (*safe_point)() = nullptr;

void run_safe_point() {
    if (safe_point) {
        safe_point();
    }
}

// The next event, waited for as SDL_WaitEvent waits (pump, look, sleep), but
// with a look for a termination signal between the polls: SDL_WaitEvent
// sleeps through signals. False when the queue cannot be read.
bool wait_event(SDL_Event* event) {
    for (;;) {
        SDL_PumpEvents();
        // SDL_PeepEvents returns how many events it took, or a negative count when the queue
        // cannot be read; zero means the queue is empty.
        int n = SDL_PeepEvents(event, 1, SDL_GETEVENT, SDL_ALLEVENTS);
        if (n != 0) {
            return n > 0;
        }
        // An empty queue: look for a signal, then sleep 10 ms before pumping again.
        run_safe_point();
        SDL_Delay(event_poll_ms);
    }
}

} // namespace

void init() {
    text_init();
    if (widget_layer_init) {
        widget_layer_init();
    }
    // Read once here; later changes to the live request are not seen.
    screenx = get_graphics_init_parameters()->x;
    screeny = get_graphics_init_parameters()->y;
}

void set_widget_layer_init(void (*widget_init)()) {
    widget_layer_init = widget_init;
}

void set_safe_point(void (*point)()) {
    safe_point = point;
}

void set_display_handler(void (*handler)()) {
    disp_handlers.add(handler);
}

void set_idle_handler(void (*handler)()) {
    idle_handlers.add(handler);
}

void set_keyboard_handler(void (*handler)(int)) {
    keyb_handlers.add(handler);
}

void set_motion_handler(void (*handler)(int, int)) {
    motion_handlers.add(handler);
}

void set_button_handler(void (*handler)(int, int, int, int)) {
    button_handlers.add(handler);
}

void remove_display_handler(void (*handler)()) {
    disp_handlers.remove(handler);
}

void remove_idle_handler(void (*handler)()) {
    idle_handlers.remove(handler);
}

void remove_keyboard_handler(void (*handler)(int)) {
    keyb_handlers.remove(handler);
}

void remove_motion_handler(void (*handler)(int, int)) {
    motion_handlers.remove(handler);
}

void remove_button_handler(void (*handler)(int, int, int, int)) {
    button_handlers.remove(handler);
}

bool mouse_button_pressed(int button) {
    // Numbers outside 0 to 7 read as not pressed.
    return button >= 0 && button < button_count && button_state[button];
}

Vector2 get_mouse_pos_normalized() {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    // A pointer at x 320 in a 640 wide window gives 0.5.
    return Vector2(static_cast<scalar_t>(x) / screenx, static_cast<scalar_t>(y) / screeny);
}

void set_window_title(const char* title) {
    SDL_WM_SetCaption(title, nullptr);
}

void swap_buffers() {
    SDL_GL_SwapBuffers();
    // Gives up the processor after each frame.
    sched_yield();
}

void dispatch(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
        keyb_handlers.call(static_cast<int>(event.key.keysym.sym));
        break;
    case SDL_MOUSEMOTION:
        motion_handlers.call(static_cast<int>(event.motion.x), static_cast<int>(event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // The state changes first, so the callbacks already see it.
        int pressed = event.type == SDL_MOUSEBUTTONDOWN ? 1 : 0;
        // Buttons numbered 8 or more still reach the handlers but leave no state.
        if (event.button.button < button_count) {
            button_state[event.button.button] = pressed != 0;
        }
        button_handlers.call(static_cast<int>(event.button.button), pressed,
                             static_cast<int>(event.button.x), static_cast<int>(event.button.y));
        break;
    }
    case SDL_VIDEOEXPOSE:
        disp_handlers.call();
        break;
    case SDL_QUIT:
        // A termination signal that came first ends the run as such.
        run_safe_point();
        exit(0);
    default:
        break;
    }
}

bool loop_pass() {
    run_safe_point();
    SDL_Event event;
    // Without idle handlers a pass blocks for one event; with them it drains the queue and then
    // calls every idle handler once.
    if (idle_handlers.empty()) {
        if (!wait_event(&event)) {
            error("main_loop: waiting for events failed: %s", SDL_GetError());
            return false;
        }
        dispatch(event);
        return true;
    }
    while (SDL_PollEvent(&event)) {
        dispatch(event);
    }
    idle_handlers.call();
    return true;
}

void main_loop() {
    set_verbosity(3);
    // Held keys repeat after 300 ms, then every 20 ms.
    SDL_EnableKeyRepeat(300, 20);
    // Ends only when waiting for an event fails; a quit event exits from dispatch.
    while (loop_pass()) {
    }
}

} // namespace quil
