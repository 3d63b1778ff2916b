// The editor with a real software surface and event queue, from SDL's dummy
// video driver: repaint pixels, cursors and the event loop.
#include "cursors.h"
#include "editor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

class SplinepadWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        xsz = 800;
        ysz = 600;
        reset_state(nullptr);
        done = false;
        view_valid = false;
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        sdl_fb = SDL_SetVideoMode(xsz, ysz, 32, 0);
        ASSERT_NE(sdl_fb, nullptr) << SDL_GetError();
        ASSERT_EQ(sdl_fb->format->BytesPerPixel, 4);
        ASSERT_EQ(sdl_fb->pitch, 4 * xsz);
        ASSERT_EQ(sdl_fb->format->Rmask, 0xFF0000u);
    }
    void TearDown() override {
        reset_state(nullptr);
        for (SDL_Cursor*& c : tool_cursors) {
            c = nullptr;
        }
        SDL_Quit();
        sdl_fb = nullptr;
    }

    static unsigned int pixel(int x, int y) {
        return static_cast<const unsigned int*>(sdl_fb->pixels)[y * xsz + x];
    }
    static void pixel_of(const Vector3& p, int* x, int* y) { world_to_pixel(Vector2(p), x, y); }

    static Curve* add_curve(Curve* curve, std::vector<Vector3> points) {
        for (const Vector3& p : points) {
            curve->add_control_point(p);
        }
        state.curves.push_back(curve);
        return curve;
    }

    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 0); }
    static void push_button(int x, int y, int button, bool pressed) {
        SDL_Event e = {};
        e.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = static_cast<Uint8>(button);
        e.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<Uint16>(x);
        e.button.y = static_cast<Uint16>(y);
        push(e);
    }
    static void push_click(int x, int y, int button = SDL_BUTTON_LEFT) {
        push_button(x, y, button, true);
        push_button(x, y, button, false);
    }
    static void push_motion(int x, int y) {
        SDL_Event e = {};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<Uint16>(x);
        e.motion.y = static_cast<Uint16>(y);
        push(e);
    }
    static void push_key(SDLKey key, bool pressed) {
        SDL_Event e = {};
        e.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        push(e);
    }
    static void push_keystroke(SDLKey key) {
        push_key(key, true);
        push_key(key, false);
    }
};

TEST_F(SplinepadWindow, EmptyViewShowsTheAxes) {
    redraw();
    EXPECT_TRUE(view_valid);
    EXPECT_EQ(pixel(10, 300), 0x18181818u); // the row is filled bytewise
    EXPECT_EQ(pixel(799, 300), 0x18181818u);
    EXPECT_EQ(pixel(400, 0), 0x181818u);
    EXPECT_EQ(pixel(400, 599), 0x181818u);
    EXPECT_EQ(pixel(400, 300), 0x181818u); // the column is drawn last
    int lit = 0;
    for (int y = 0; y < ysz; y++) {
        for (int x = 0; x < xsz; x++) {
            lit += pixel(x, y) != 0;
        }
    }
    EXPECT_EQ(lit, 800 + 600 - 1);
}

TEST_F(SplinepadWindow, OddWindowSizeHalvesDown) {
    SDL_Quit();
    xsz = 301;
    ysz = 201;
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    sdl_fb = SDL_SetVideoMode(xsz, ysz, 32, 0);
    ASSERT_NE(sdl_fb, nullptr);
    reset_state(nullptr);
    redraw();
    EXPECT_EQ(pixel(0, 100), 0x18181818u);
    EXPECT_EQ(pixel(150, 0), 0x181818u);
    EXPECT_EQ(pixel(151, 0), 0u);
    EXPECT_EQ(pixel(0, 101), 0u);
}

TEST_F(SplinepadWindow, CurvesAndPointsInTheirColours) {
    // A horizontal Catmull-Rom segment (selected, second point selected) and
    // an unselected one below it.
    add_curve(new CatmullRomSplineCurve, {{-40, 20, 0}, {40, 20, 0}});
    add_curve(new CatmullRomSplineCurve, {{-40, -20, 0}, {40, -20, 0}});
    state.sel_curve = 0;
    state.sel_pt = 1;
    redraw();

    int x0, y0, x1, y1, x2, y2;
    pixel_of(Vector3(-40, 20, 0), &x0, &y0);
    pixel_of(Vector3(40, 20, 0), &x1, &y1);
    pixel_of(Vector3(0, -20, 0), &x2, &y2);
    EXPECT_EQ(pixel((x0 + x1) / 2 + 20, y0), 0x00FF00u); // selected curve: green
    EXPECT_EQ(pixel(x2 + 20, y2), 0x0000FFu);            // others: blue
    EXPECT_EQ(pixel(x0, y0), 0xFF0000u);                 // points of the selected curve: red
    EXPECT_EQ(pixel(x1, y1), 0xFFFF00u);                 // the selected point: yellow
    EXPECT_EQ(pixel(x1 - 2, y1 - 2), 0xFFFFFFu);         // its highlight
    EXPECT_EQ(pixel(x1 + 3, y1 + 2), 0xC0C000u);         // its shade
    int gx, gy;
    pixel_of(Vector3(-40, -20, 0), &gx, &gy);
    EXPECT_EQ(pixel(gx, gy), 0x808080u); // points of other curves: grey
    EXPECT_EQ(pixel(gx, gy + 4), 0x606060u);

    state.draw_pt = false;
    redraw();
    EXPECT_EQ(pixel(x1, y1), 0x00FF00u); // the curve's own end pixel
    EXPECT_EQ(pixel(x1 - 2, y1 - 2), 0u);
}

TEST_F(SplinepadWindow, ControlPolygonAndCurveSteps) {
    // A B-spline of four points passes below the segment between its middle
    // points, which shows only with draw_wire (off the vertical axis).
    add_curve(new BSplineCurve, {{-60, -30, 0}, {-30, 30, 0}, {30, 30, 0}, {60, -30, 0}});
    state.draw_pt = false;
    int ax, ay, bx, by;
    pixel_of(Vector3(-30, 30, 0), &ax, &ay);
    pixel_of(Vector3(30, 30, 0), &bx, &by);
    redraw();
    EXPECT_EQ(pixel((ax + bx) / 2 + 30, ay), 0u);
    state.draw_wire = true;
    redraw();
    EXPECT_EQ(pixel((ax + bx) / 2 + 30, ay), 0x404040u);

    // The curve's drawn ends are the curve's values at 0 and 1.
    Vector3 start = (*state.curves[0])(0), end = (*state.curves[0])(1);
    int sx, sy, ex, ey;
    pixel_of(start, &sx, &sy);
    pixel_of(end, &ex, &ey);
    EXPECT_EQ(pixel(sx, sy), 0x0000FFu);
    EXPECT_EQ(pixel(ex, ey), 0x0000FFu);
}

TEST_F(SplinepadWindow, CurvesWithoutSegmentsDrawOnlyTheirPoints) {
    add_curve(new BSplineCurve, {{-10, 0, 0}, {0, 10, 0}, {10, 0, 0}}); // no segment
    add_curve(new CatmullRomSplineCurve, {});                           // as a file of 0 points
    state.draw_wire = true;
    redraw();
    int lit_other = 0;
    for (int y = 0; y < ysz; y++) {
        for (int x = 0; x < xsz; x++) {
            unsigned int p = pixel(x, y);
            if (p && p != 0x18181818u && p != 0x181818u && p != 0x404040u && p != 0x808080u &&
                p != 0x606060u && p != 0xFFFFFFu) {
                lit_other++;
            }
        }
    }
    EXPECT_EQ(lit_other, 0);
}

TEST_F(SplinepadWindow, ExtremeZoomRedraws) {
    add_curve(new CatmullRomSplineCurve, {{-50, 40, 0}, {0, 0.001f, 0}, {50, -40, 0}});
    add_curve(new BSplineCurve,
              {{3e38f, 3e38f, 0}, {-3e38f, -3e38f, 0}, {3e38f, -3e38f, 0}, {-3e38f, 3e38f, 0}});
    state.draw_wire = true;
    for (int i = 0; i < 3000; i++) {
        bn_handler(0, 0, SDL_BUTTON_WHEELUP, true);
        if (i % 100 == 0) {
            redraw();
        }
    }
    redraw();
    EXPECT_EQ(pixel(10, 300), 0x18181818u);
    for (int i = 0; i < 6000; i++) {
        bn_handler(0, 0, SDL_BUTTON_WHEELDOWN, true);
        if (i % 100 == 0) {
            redraw();
        }
    }
    redraw();
    EXPECT_TRUE(view_valid);
}

TEST_F(SplinepadWindow, CursorsFollowTheTool) {
    init_cursors();
    ASSERT_NE(cursor_std, nullptr);
    ASSERT_NE(cursor_cross, nullptr);
    ASSERT_NE(cursor_x, nullptr);
    tool_cursors[TOOL_SELECT] = cursor_std;
    tool_cursors[TOOL_INSERT] = cursor_cross;
    tool_cursors[TOOL_REMOVE] = cursor_x;
    SDL_Cursor* initial = SDL_GetCursor();
    EXPECT_NE(initial, cursor_std); // SDL's own until the first tool change
    bn_handler(5, 5, SDL_BUTTON_RIGHT, true);
    EXPECT_EQ(SDL_GetCursor(), cursor_cross);
    bn_handler(5, 5, SDL_BUTTON_RIGHT, true);
    EXPECT_EQ(SDL_GetCursor(), cursor_x);
    bn_handler(5, 5, SDL_BUTTON_RIGHT, true);
    EXPECT_EQ(SDL_GetCursor(), cursor_std);
    SDL_SetCursor(initial);
    SDL_FreeCursor(cursor_std);
    SDL_FreeCursor(cursor_cross);
    SDL_FreeCursor(cursor_x);
    cursor_std = cursor_cross = cursor_x = nullptr;
}

// A session through the event queue: insert three points, drag one, toggle
// the type, quit. The loop repaints after each batch.
TEST_F(SplinepadWindow, EventLoopSession) {
    push_click(0, 0, SDL_BUTTON_RIGHT); // insert tool
    push_click(200, 300);
    push_click(400, 150);
    push_click(600, 300);
    push_click(0, 0, SDL_BUTTON_RIGHT);
    push_click(0, 0, SDL_BUTTON_RIGHT); // select tool
    push_button(400, 150, SDL_BUTTON_LEFT, true);
    push_motion(410, 200);
    push_motion(420, 250);
    push_button(420, 250, SDL_BUTTON_LEFT, false);
    push_motion(500, 500); // after the release: no drag
    push_keystroke(SDLK_RETURN);
    push_keystroke(SDLK_q);
    run_event_loop();

    EXPECT_TRUE(done);
    EXPECT_TRUE(view_valid);
    ASSERT_EQ(state.curves.size(), 1u);
    Curve* curve = state.curves[0];
    EXPECT_NE(dynamic_cast<BSplineCurve*>(curve), nullptr);
    ASSERT_EQ(curve->get_point_count(), 3);
    Vector2 moved = dev_to_world(Vector2(420, 250));
    EXPECT_NEAR(curve->get_control_point(1)->x, moved.x, 1e-4);
    EXPECT_NEAR(curve->get_control_point(1)->y, moved.y, 1e-4);
    EXPECT_EQ(curve->get_control_point(1)->z, 0.0f); // the toggle came after the drag
    EXPECT_EQ(state.sel_pt, 1);
    EXPECT_EQ(state.sel_x, -1);

    // The repaint after the last batch shows the selected point.
    int px, py;
    pixel_of(*curve->get_control_point(1), &px, &py);
    EXPECT_EQ(pixel(px, py), 0xFFFF00u);
}

TEST_F(SplinepadWindow, QuitEventEndsTheLoop) {
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    push(quit);
    run_event_loop();
    EXPECT_TRUE(done);
    EXPECT_TRUE(view_valid); // the first repaint follows the first event
}

// Escape during a drag: the motion that follows moves nothing, and the loop
// goes on.
TEST_F(SplinepadWindow, DragAfterEscapeThroughTheLoop) {
    add_curve(new CatmullRomSplineCurve, {{0, 0, 0}, {10, 10, 0}});
    state.sel_curve = 0;
    push_button(400, 300, SDL_BUTTON_LEFT, true);
    push_keystroke(SDLK_ESCAPE);
    push_motion(450, 350);
    push_motion(460, 360);
    push_keystroke(SDLK_RIGHT);
    push_keystroke(SDLK_LEFT); // curve 0 again, point -1 clamps to 0
    push_keystroke(SDLK_q);
    run_event_loop();
    EXPECT_EQ(state.sel_x, 460);
    Vector3 p0 = *state.curves[0]->get_control_point(0);
    EXPECT_EQ(p0.x, 0.0f);
    EXPECT_EQ(p0.y, 0.0f);
    EXPECT_EQ(p0.z, 0.0f);
}

} // namespace
