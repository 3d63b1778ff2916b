// splinepad: an interactive editor of 2D spline curves in an SDL software
// window. Help goes to standard output, errors to standard error.
#include "command_line.h"
#include "cursors.h"
#include "editor.h"
#include "gfx/curve_file.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

// Left to choose, SDL falls back to a text-mode driver where there is no
// display, which draws the editor as escape sequences on the terminal and
// takes its keys; so the X11 driver is asked for unless the user named one.
static void prefer_x11_driver() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || !*driver) {
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
}

int main(int argc, char** argv) {
    set_curve_message_sink(curve_message_to_stderr);
    reset_state(nullptr);
    int status = parse_command_line(argc, argv);
    if (status >= 0) {
        return status;
    }
    state.view_size = window_view_size();

    prefer_x11_driver();
    if (SDL_Init(SDL_INIT_VIDEO) == -1 || !(sdl_fb = SDL_SetVideoMode(xsz, ysz, 32, 0))) {
        std::fputs("failed to set initialize graphics\n", stderr);
        std::fprintf(stderr, "splinepad: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_WM_SetCaption("splinepad - press h for usage help", nullptr);
    init_cursors();
    tool_cursors[TOOL_SELECT] = cursor_std;
    tool_cursors[TOOL_INSERT] = cursor_cross;
    tool_cursors[TOOL_REMOVE] = cursor_x;

    run_event_loop();
    SDL_Quit();
    return save_failed ? 1 : 0;
}
