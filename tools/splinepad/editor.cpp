// The editing session: curve list, tools, view mapping, hit tests, the key and
// mouse commands, saving and the software repaint of the window.
#include "editor.h"

#include "cursors.h"
#include "draw.h"
#include "gfx/curve_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>

int xsz = 800, ysz = 600;
SDL_Surface* sdl_fb = nullptr;
bool done = false;
// Starts false, so the pass of the event loop that handles the first event also paints the window,
// even if that event changed nothing.
bool view_valid = false;
bool save_failed = false;
EditState state;
// Stays all null until the video mode and cursors exist; bn_handler skips SDL_SetCursor for a null
// entry.
SDL_Cursor* tool_cursors[3] = {nullptr, nullptr, nullptr};

const char help_text[] = "----- controls -----\n"
                         "[keyboard]\n"
                         "space - cycle through curves\n"
                         "right - cycle through curves forward\n"
                         "left  - cycle through curves backwards\n"
                         "esc   - deselect selected curve\n"
                         "enter - toggle curve type (bspline/catmull-rom)\n"
                         "q     - quit\n"
                         "s     - save all curves to current directory\n"
                         "[mouse]\n"
                         "left-button  - perform action (select tool also drags points around)\n"
                         "right-button - cycle through tools (select/insert/remove)\n"
                         "mousewheel   - zoom in/out\n";

namespace {

// The horizontal axis is filled bytewise with this colour's low byte, so it matches the vertical
// axis only because all three channels are equal.
constexpr unsigned int axis_colour = 0x181818;
constexpr unsigned int wire_colour = 0x404040;
constexpr unsigned int curve_colour = 0x0000FF;
constexpr unsigned int sel_curve_colour = 0x00FF00;
constexpr unsigned int point_colour = 0x808080;
constexpr unsigned int sel_curve_point_colour = 0xFF0000;
constexpr unsigned int sel_point_colour = 0xFFFF00;

// Curve steps drawn per segment.
constexpr int steps_per_segment = 12;

// The last left-button press pixel of the insert and of the remove tool.
struct PressPixel {
    int x = 0, y = 0;
};
// A click counts only when the release lands on the press pixel stored for the current tool. After
// a right-button tool change between press and release, the release is compared with the new
// tool's older press.
PressPixel insert_press, remove_press;

// The selected curve, or null when none is selected.
Curve* selected_curve() {
    // Covers -1 as well as any index at or past the end of the list.
    if (state.sel_curve < 0 || state.sel_curve >= static_cast<int>(state.curves.size())) {
        return nullptr;
    }
    return state.curves[state.sel_curve];
}

int pixel_coordinate(scalar_t v) {
    // Written as a negated comparison so that NaN also lands here and becomes -pixel_limit. Values
    // inside the range truncate toward zero: -3.7 gives -3, and 1e9 gives 1048576.
    if (!(v > -pixel_limit)) {
        return -pixel_limit;
    }
    if (v > pixel_limit) {
        return pixel_limit;
    }
    return static_cast<int>(v);
}

// A zoom step that would leave the normal float range (0 after many steps in,
// infinity after many out) is not taken: the mapping divides by the size.
void zoom(scalar_t factor) {
    // Wheel up passes 0.95, so the view shrinks and the curves grow: a 100-unit-high view becomes
    // 95.
    Vector2 size = state.view_size * factor;
    if (std::isnormal(size.x) && std::isnormal(size.y)) {
        state.view_size = size;
        view_valid = false;
    }
}

void select_next_curve() {
    int count = static_cast<int>(state.curves.size());
    if (count == 0) {
        state.sel_curve = -1;
    } else if (state.sel_curve < 0 || state.sel_curve >= count - 1) {
        state.sel_curve = 0;
    } else {
        state.sel_curve++;
    }
    // A point index is only meaningful for the curve it was picked on, so it is cleared.
    state.sel_pt = -1;
}

void select_previous_curve() {
    int count = static_cast<int>(state.curves.size());
    if (state.sel_curve >= 1 && state.sel_curve < count) {
        state.sel_curve--;
    } else {
        // Coming from no selection or from curve 0, this picks the last curve; with no curves it
        // gives count - 1 = -1.
        state.sel_curve = count - 1;
    }
    state.sel_pt = -1;
}

// Select tool press: the last point of the selected curve under the pixel
// becomes the selected point and starts a drag.
void pick_point(int x, int y) {
    Curve* curve = selected_curve();
    if (!curve) {
        return;
    }
    // With last set, the point drawn last wins, and that is the one on top under the cursor.
    int hit = hit_point(curve, x, y, true);
    if (hit >= 0) {
        state.sel_pt = hit;
        // A non-negative sel_x starts the drag that motion_handler follows. A miss leaves any
        // earlier drag state untouched.
        state.sel_x = x;
        state.sel_y = y;
        view_valid = false;
    }
}

// Insert tool click: appends the point to the selected curve, or starts a new
// Catmull-Rom curve with it when none is selected.
void insert_point(int x, int y) {
    // The pixel is mapped before any new curve is made, so the first point of a new curve lands
    // exactly under the cursor.
    Vector2 m = dev_to_world(Vector2(x, y));
    Curve* curve = selected_curve();
    if (!curve) {
        curve = new CatmullRomSplineCurve;
        state.curves.push_back(curve);
        state.sel_curve = static_cast<int>(state.curves.size()) - 1;
    }
    curve->add_control_point(Vector3(m.x, m.y, 0));
    // The new point is the last in the list, so it becomes the selected one.
    state.sel_pt = curve->get_point_count() - 1;
    view_valid = false;
}

// Remove tool click: removes the first point of the selected curve under the
// pixel; a curve left without points is deleted.
void remove_point(int x, int y) {
    Curve* curve = selected_curve();
    if (!curve) {
        return;
    }
    int hit = hit_point(curve, x, y, false);
    if (hit < 0) {
        return;
    }
    curve->remove_control_point(hit);
    // Keeps sel_pt on the same point after later indices shift down. sel_pt 3 with point 1 removed
    // gives 2. Removing the selected point itself moves the selection back one, so index 0 gives
    // -1.
    if (state.sel_pt >= hit) {
        state.sel_pt--;
    }
    if (curve->get_point_count() == 0) {
        delete curve;
        // The index is still valid because remove_point only acts on the selected curve.
        state.curves.erase(state.curves.begin() + state.sel_curve);
        state.sel_curve = -1;
        state.sel_pt = -1;
    }
    view_valid = false;
}

void draw_curve(Curve* curve, bool selected, unsigned int* pixels) {
    const LinkedList<Vector3>& points = curve->get_control_points();
    if (state.draw_wire) {
        // Joins consecutive control points. The loop condition skips an empty list and a single
        // point, which have no edge.
        for (const ListNode<Vector3>* n = points.begin(); n && n->next; n = n->next) {
            int x1, y1, x2, y2;
            world_to_pixel(Vector2(n->data), &x1, &y1);
            world_to_pixel(Vector2(n->next->data), &x2, &y2);
            draw_line(x1, y1, x2, y2, wire_colour, pixels, xsz);
        }
    }

    // With 3 segments this takes 37 samples at t = j / 36 and joins them with 36 lines. A curve
    // with no segments is skipped, which also keeps steps out of the divisor.
    int steps = steps_per_segment * curve->get_segment_count();
    int prev_x = 0, prev_y = 0;
    for (int j = 0; j <= steps && steps > 0; j++) {
        int x, y;
        world_to_pixel(Vector2((*curve)(static_cast<scalar_t>(j) / steps)), &x, &y);
        if (j > 0) {
            draw_line(prev_x, prev_y, x, y, selected ? sel_curve_colour : curve_colour, pixels,
                      xsz);
        }
        prev_x = x;
        prev_y = y;
    }

    // Points are drawn after the curve so they stay on top. Unselected curves get grey points; on
    // the selected curve, points are red and the selected point is yellow.
    if (state.draw_pt) {
        int k = 0;
        for (const ListNode<Vector3>* n = points.begin(); n; n = n->next, k++) {
            unsigned int colour = point_colour;
            if (selected) {
                colour = k == state.sel_pt ? sel_point_colour : sel_curve_point_colour;
            }
            int x, y;
            world_to_pixel(Vector2(n->data), &x, &y);
            draw_point(x, y, colour, pixels, xsz);
        }
    }
}

} // namespace

Vector2 window_view_size() {
    // For 800 x 600 this is (133.33, 100), so world units are square on screen.
    return Vector2(static_cast<scalar_t>(xsz) / ysz * 100, 100);
}

void reset_state(EditState* es) {
    if (!es) {
        es = &state;
    }
    es->view_size = window_view_size();
    es->tool = TOOL_SELECT;
    // Clears the selection and ends any drag.
    es->sel_curve = es->sel_pt = -1;
    es->sel_x = es->sel_y = -1;
    es->draw_wire = false;
    es->draw_pt = true;
    // Curves are deleted before the list is cleared, since the list owns them.
    for (Curve* curve : es->curves) {
        delete curve;
    }
    es->curves.clear();
}

Vector2 dev_to_world(Vector2 const& pixel) {
    Vector2 window(xsz, ysz);
    // With an 800 x 600 window and view (133.33, 100), the centre pixel (400, 300) maps to (0, 0).
    // Pixel (0, 0) maps to (-66.67, 50), because pixel y grows downward while world y grows
    // upward.
    return ((pixel / window) * state.view_size - state.view_size / 2) * Vector2(1, -1);
}

Vector2 world_to_dev(Vector2 const& world) {
    Vector2 window(xsz, ysz);
    return ((Vector2(1, -1) * world + state.view_size / 2) / state.view_size) * window;
}

void world_to_pixel(Vector2 const& world, int* x, int* y) {
    Vector2 p = world_to_dev(world);
    *x = pixel_coordinate(p.x);
    *y = pixel_coordinate(p.y);
}

int hit_point(Curve* curve, int x, int y, bool last) {
    Vector2 m = dev_to_world(Vector2(x, y));
    // The radius scales with the view height, so it is a fixed size in pixels: 0.008 * ysz, which
    // is 4.8 pixels in a 600-pixel-high window. Only x and y are compared, and the test is strict.
    scalar_t radius = 0.008f * state.view_size.y;
    int hit = -1;
    int k = 0;
    for (const ListNode<Vector3>* n = curve->get_control_points().begin(); n; n = n->next, k++) {
        if ((Vector2(n->data.x, n->data.y) - m).length() < radius) {
            hit = k;
            if (!last) {
                break;
            }
        }
    }
    return hit;
}

void toggle_curve_type() {
    Curve* old_curve = selected_curve();
    if (!old_curve) {
        return;
    }
    Curve* new_curve;
    // A B-spline becomes Catmull-Rom; any other curve becomes a B-spline.
    if (dynamic_cast<BSplineCurve*>(old_curve)) {
        new_curve = new CatmullRomSplineCurve;
    } else {
        new_curve = new BSplineCurve;
    }
    for (const ListNode<Vector3>* n = old_curve->get_control_points().begin(); n; n = n->next) {
        new_curve->add_control_point(Vector3(n->data.x, n->data.y, 0));
    }
    // The new curve takes the old one's slot, so sel_curve and sel_pt still name the same curve
    // and point.
    state.curves[state.sel_curve] = new_curve;
    delete old_curve;
}

void save_curves() {
    size_t saved = 0;
    for (size_t i = 0; i < state.curves.size(); i++) {
        char name[32];
        // Index 0 gives "curve00" and 12 gives "curve12"; from 100 on the name grows to three
        // digits.
        std::snprintf(name, sizeof name, "curve%02zu", i);
        if (save_curve(name, state.curves[i])) {
            saved++;
        } else {
            save_failed = true;
        }
    }
    // Only successful writes are counted; failures show up only in the exit status.
    std::printf("%zu curves saved.\n", saved);
    std::fflush(stdout);
}

void key_handler(SDLKey key, bool pressed) {
    switch (key) {
    case SDLK_RETURN:
        // Most keys act on release. Escape, q and 1 act on both the press and the release.
        if (!pressed && selected_curve()) {
            toggle_curve_type();
            view_valid = false;
        }
        break;
    case SDLK_ESCAPE:
        state.sel_curve = state.sel_pt = -1;
        view_valid = false;
        break;
    case SDLK_SPACE:
    case SDLK_RIGHT:
        if (!pressed) {
            select_next_curve();
            view_valid = false;
        }
        break;
    case SDLK_LEFT:
        if (!pressed) {
            select_previous_curve();
            view_valid = false;
        }
        break;
    case SDLK_1:
        // Repaints at once, on both press and release, even when nothing changed.
        redraw();
        break;
    case SDLK_h:
        if (!pressed) {
            std::printf("%s\n", help_text);
            std::fflush(stdout);
        }
        break;
    case SDLK_p:
        if (!pressed) {
            state.draw_pt = !state.draw_pt;
            view_valid = false;
        }
        break;
    case SDLK_w:
        if (!pressed) {
            state.draw_wire = !state.draw_wire;
            view_valid = false;
        }
        break;
    case SDLK_q:
        done = true;
        break;
    case SDLK_s:
        if (!pressed) {
            save_curves();
        }
        break;
    default:
        break;
    }
}

void bn_handler(int x, int y, int button, bool pressed) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        if (state.tool == TOOL_SELECT) {
            if (pressed) {
                pick_point(x, y);
            } else {
                // Releasing the button ends the drag; the moved point stays selected.
                state.sel_x = state.sel_y = -1;
            }
        } else if (state.tool == TOOL_INSERT || state.tool == TOOL_REMOVE) {
            PressPixel& press = state.tool == TOOL_INSERT ? insert_press : remove_press;
            if (pressed) {
                press.x = x;
                press.y = y;
            } else if (x == press.x && y == press.y) {
                if (state.tool == TOOL_INSERT) {
                    insert_point(x, y);
                } else {
                    remove_point(x, y);
                }
            }
        }
        break;
    case SDL_BUTTON_RIGHT:
        if (pressed) {
            // Cycles select, insert, remove and back to select.
            state.tool = (state.tool + 1) % 3;
            if (tool_cursors[state.tool]) {
                SDL_SetCursor(tool_cursors[state.tool]);
            }
        }
        break;
    case SDL_BUTTON_WHEELUP:
        if (pressed) {
            zoom(0.95f);
        }
        break;
    case SDL_BUTTON_WHEELDOWN:
        if (pressed) {
            zoom(1.05f);
        }
        break;
    default:
        break;
    }
}

// A drag stays in progress through Escape, curve cycling, tool changes and
// type toggles; it then moves nothing while no curve with points is selected.
void motion_handler(int x, int y) {
    // Nothing happens without a drag, and nothing happens for an event at the same pixel as the
    // last one.
    if (state.sel_x == -1 || (x == state.sel_x && y == state.sel_y)) {
        return;
    }
    Curve* curve = selected_curve();
    if (curve && curve->get_point_count() > 0) {
        Vector2 m = dev_to_world(Vector2(x, y));
        *curve->get_control_point(state.sel_pt) = Vector3(m.x, m.y, 1);
        view_valid = false;
    }
    // The last pixel is tracked even when no point moved, so the drag resumes from here once a
    // curve is selected.
    state.sel_x = x;
    state.sel_y = y;
}

void redraw() {
    if (!sdl_fb) {
        return;
    }
    SDL_FillRect(sdl_fb, nullptr, 0);
    // When the lock fails, view_valid stays false, so a later pass of the event loop tries the
    // repaint again.
    if (SDL_MUSTLOCK(sdl_fb) && SDL_LockSurface(sdl_fb) == -1) {
        return;
    }
    unsigned int* pixels = static_cast<unsigned int*>(sdl_fb->pixels);

    // The row is filled bytewise, so the free top byte of its pixels is 0x18 too.
    std::memset(pixels + static_cast<size_t>(ysz / 2) * xsz, axis_colour & 0xFF,
                static_cast<size_t>(xsz) * sizeof *pixels);
    // A vertical line at x = xsz / 2, which is x = 400 in an 800-pixel-wide window.
    draw_line(xsz / 2, 0, xsz / 2, ysz - 1, axis_colour, pixels, xsz);

    // Curves are drawn in list order, so later curves cover earlier ones where they cross; the
    // selected curve is not brought to the front.
    for (size_t i = 0; i < state.curves.size(); i++) {
        draw_curve(state.curves[i], static_cast<int>(i) == state.sel_curve, pixels);
    }

    if (SDL_MUSTLOCK(sdl_fb)) {
        SDL_UnlockSurface(sdl_fb);
    }
    SDL_Flip(sdl_fb);
    // Set only after a complete frame has been flipped.
    view_valid = true;
}

void handle_event(SDL_Event const& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        key_handler(event.key.keysym.sym, event.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEMOTION:
        motion_handler(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        bn_handler(event.button.x, event.button.y, event.button.button,
                   event.button.state == SDL_PRESSED);
        break;
    case SDL_QUIT:
        done = true;
        break;
    default:
        break;
    }
}

void run_event_loop() {
    while (!done) {
        SDL_Event event;
        // A return of 0 from SDL_WaitEvent is an error, not a timeout, so the loop ends.
        if (!SDL_WaitEvent(&event)) {
            break;
        }
        // Draining every pending event first means that a burst of motion events costs a single
        // repaint.
        do {
            handle_event(event);
        } while (SDL_PollEvent(&event));
        if (!view_valid) {
            redraw();
        }
    }
}
