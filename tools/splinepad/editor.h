// The curve editor's state and behaviour: the curve list and selection, the
// mouse tools, the view mapping between pixels and curve units, the key and
// mouse commands, saving, and the repaint of the window.
#ifndef SPLINEPAD_EDITOR_H
#define SPLINEPAD_EDITOR_H

#include "gfx/curve.h"
#include "math/vector.h"

#include <SDL.h>
#include <vector>

enum {
    TOOL_SELECT = 0,
    TOOL_INSERT = 1,
    TOOL_REMOVE = 2,
};

struct EditState {
    // The world extent shown across the window (width, height), curve units.
    Vector2 view_size;
    unsigned int tool = TOOL_SELECT;
    // Owned, in creation and load order. Not deleted at exit.
    std::vector<Curve*> curves;
    // -1 for none.
    int sel_curve = -1;
    int sel_pt = -1;
    // The last pixel of a drag in progress; -1 when no drag is in progress.
    int sel_x = -1;
    int sel_y = -1;
    // Draw each curve's control polygon, and its control points.
    bool draw_wire = false;
    bool draw_pt = true;
};

// The window size in pixels: 800 x 600 unless the command line changes it.
extern int xsz, ysz;
// The window's surface; null until the video mode is set.
extern SDL_Surface* sdl_fb;
// Ends the event loop.
extern bool done;
// False while a repaint is due.
extern bool view_valid;
extern EditState state;
// The window cursor of each tool, indexed by tool.
extern SDL_Cursor* tool_cursors[3];

// Pixel coordinates are clamped to this before they become integers, so no
// zoom or far-away point overflows them; the clipper handles the rest.
constexpr int pixel_limit = 1 << 20;

// Defaults for a new session: a view 100 units high and as wide as the
// window's aspect, the select tool, nothing selected or dragged, points on,
// the control polygon off. Deletes every curve. Null means state.
void reset_state(EditState* es);
// (xsz / ysz * 100, 100).
Vector2 window_view_size();

// The world origin sits at the window centre with y up.
Vector2 dev_to_world(Vector2 const& pixel);
Vector2 world_to_dev(Vector2 const& world);
// world_to_dev truncated toward zero, within +-pixel_limit; NaN maps to
// -pixel_limit.
void world_to_pixel(Vector2 const& world, int* x, int* y);

// Index of the first (or with last set, the last) control point of the
// curve within the hit radius of the pixel, -1 for none.
int hit_point(Curve* curve, int x, int y, bool last);

// Replaces the selected curve by one of the other kind with the same points
// at z = 0; nothing without a selection.
void toggle_curve_type();
// Writes curve i to "curve%02d" in the working directory and prints how many
// were written; a failed one sets save_failed.
void save_curves();
// A save failed during the session: the program's exit status is 1, so a
// script that drives the editor sees that a curve was not written.
extern bool save_failed;
// The thirteen lines of the key and mouse help.
extern const char help_text[];

void key_handler(SDLKey key, bool pressed);
void bn_handler(int x, int y, int button, bool pressed);
void motion_handler(int x, int y);
// Repaints the window when it exists.
void redraw();

// Hands one SDL event to its handler.
void handle_event(SDL_Event const& event);
// Until done: waits for an event, handles it and every further pending one,
// then repaints when due. Ends early when waiting fails.
void run_event_loop();

#endif
