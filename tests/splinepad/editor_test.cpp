// The editing session without a window: view mapping, hit tests, the tools,
// curve cycling, type toggling, drags, keys and saving.
#include "editor.h"

#include "gfx/curve_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class SplinepadEditor : public ::testing::Test {
protected:
    // The editor's state and flags are globals, so each test starts from the same 800 x 600 window
    // and a fresh reset_state.
    void SetUp() override {
        xsz = 800;
        ysz = 600;
        reset_state(nullptr);
        done = false;
        view_valid = true;
        save_failed = false;
    }
    // reset_state empties state.curves, so curves created by one test do not reach the next.
    void TearDown() override { reset_state(nullptr); }

    // A tool acts only when the release comes on the press pixel (see
    // ClickMustReleaseOnThePressPixel), so both halves go to the same pixel.
    static void click(int x, int y, int button = SDL_BUTTON_LEFT) {
        bn_handler(x, y, button, true);
        bn_handler(x, y, button, false);
    }
    // Most keys act on release (space, arrows, enter, p, h, s), while escape and q already act on
    // the press. Sending both halves covers either kind.
    static void key(SDLKey k) {
        key_handler(k, true);
        key_handler(k, false);
    }
    static void use_tool(unsigned int tool) {
        // A right-button press steps the tool SELECT, INSERT, REMOVE and back to SELECT, so this
        // ends within three clicks. Right clicks never add or remove points, so clicking at (0, 0)
        // does no harm.
        while (state.tool != tool) {
            click(0, 0, SDL_BUTTON_RIGHT);
        }
    }
    // The control point is dereferenced without a check, so index must lie within the curve's
    // point count.
    static Vector3 point(int curve, int index) {
        return *state.curves[curve]->get_control_point(index);
    }
    // The pixel mapping written out: the origin at the window centre, y up,
    // view_size units across.
    static Vector2 expected_world(float px, float py) {
        Vector2 v = state.view_size;
        // For the default 800 x 600 window with a view of 133.33 x 100, pixel (200, 150) maps to x
        // = 0.25 * 133.33 - 66.67 = -33.33 and y = -(0.25 * 100 - 50) = 25.
        return Vector2(px / xsz * v.x - v.x / 2, -(py / ysz * v.y - v.y / 2));
    }
    static void expect_point(const Vector3& p, Vector2 world, float z) {
        EXPECT_NEAR(p.x, world.x, 1e-4);
        EXPECT_NEAR(p.y, world.y, 1e-4);
        // z is compared exactly, because the editor only ever writes 0 or 1 there, with no
        // arithmetic.
        EXPECT_EQ(p.z, z);
    }
};

TEST_F(SplinepadEditor, ResetGivesTheDefaults) {
    state.tool = TOOL_REMOVE;
    state.sel_curve = state.sel_pt = state.sel_x = state.sel_y = 3;
    state.draw_wire = true;
    state.draw_pt = false;
    state.curves.push_back(new BSplineCurve);
    reset_state(nullptr);
    // The view height resets to 100 and the width to 100 * xsz / ysz, which is 133.33 for 800 x
    // 600.
    EXPECT_NEAR(state.view_size.x, 133.3333f, 1e-3);
    EXPECT_EQ(state.view_size.y, 100.0f);
    EXPECT_EQ(state.tool, unsigned(TOOL_SELECT));
    EXPECT_EQ(state.sel_curve, -1);
    EXPECT_EQ(state.sel_pt, -1);
    EXPECT_EQ(state.sel_x, -1);
    EXPECT_EQ(state.sel_y, -1);
    EXPECT_FALSE(state.draw_wire);
    EXPECT_TRUE(state.draw_pt);
    EXPECT_TRUE(state.curves.empty());

    // A fresh EditState has a zero view until it is reset. Passing it to reset_state works on it
    // instead of the global state.
    EditState other;
    EXPECT_EQ(other.view_size.x, 0.0f);
    other.curves.push_back(new CatmullRomSplineCurve);
    reset_state(&other);
    EXPECT_TRUE(other.curves.empty());
    EXPECT_EQ(other.view_size.y, 100.0f);
}

TEST_F(SplinepadEditor, ViewMapping) {
    struct Case {
        int w, h;
        float px, py;
        float wx, wy;
    };
    // For 1000 x 500 the view is 200 x 100, so pixel 250 maps to 250 / 1000 * 200 - 100 = -50.
    // Each case is also mapped back to check that the two functions invert each other.
    const Case cases[] = {
        {800, 600, 0, 0, -66.66667f, 50}, {800, 600, 800, 600, 66.66667f, -50},
        {800, 600, 400, 300, 0, 0},       {800, 600, 200, 450, -33.33333f, -25},
        {1000, 500, 0, 0, -100, 50},      {1000, 500, 250, 375, -50, -25},
        {1000, 500, 1000, 0, 100, 50},    {640, 480, 320, 0, 0, 50},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " " << k.px << "," << k.py);
        xsz = k.w;
        ysz = k.h;
        reset_state(nullptr);
        Vector2 world = dev_to_world(Vector2(k.px, k.py));
        EXPECT_NEAR(world.x, k.wx, 1e-4);
        EXPECT_NEAR(world.y, k.wy, 1e-4);
        Vector2 back = world_to_dev(Vector2(k.wx, k.wy));
        EXPECT_NEAR(back.x, k.px, 1e-3);
        EXPECT_NEAR(back.y, k.py, 1e-3);
    }
}

TEST_F(SplinepadEditor, WheelZoomsAboutTheCentre) {
    // Zoom acts on the press: one wheel-up step scales both view sides by 0.95 and marks the view
    // for redrawing.
    bn_handler(0, 0, SDL_BUTTON_WHEELUP, true);
    EXPECT_FALSE(view_valid);
    bn_handler(0, 0, SDL_BUTTON_WHEELUP, false); // releases do nothing
    EXPECT_NEAR(state.view_size.y, 95.0f, 1e-4);
    EXPECT_NEAR(state.view_size.x, 133.33333f * 0.95f, 1e-3);
    Vector2 corner = dev_to_world(Vector2(0, 0));
    // The top-left corner now lies at half of 95, and the centre pixel still maps to the origin,
    // so the zoom keeps the centre fixed.
    EXPECT_NEAR(corner.y, 47.5f, 1e-4);
    Vector2 centre = dev_to_world(Vector2(400, 300));
    EXPECT_NEAR(centre.x, 0.0f, 1e-5);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5);

    bn_handler(0, 0, SDL_BUTTON_WHEELDOWN, true);
    bn_handler(0, 0, SDL_BUTTON_WHEELDOWN, false);
    // Wheel-down scales by 1.05, which does not exactly undo the previous 0.95.
    EXPECT_NEAR(state.view_size.y, 95.0f * 1.05f, 1e-4);
    bn_handler(0, 0, SDL_BUTTON_MIDDLE, true);
    EXPECT_NEAR(state.view_size.y, 95.0f * 1.05f, 1e-4);
}

// However far the wheel turns, the view keeps a usable size and pixel
// coordinates stay integers in range.
TEST_F(SplinepadEditor, ExtremeZoomNeverOverflows) {
    // 0.95 to the 5000th power is far below the smallest float, so a view that is still normal
    // after this means the zoom stops shrinking somewhere.
    for (int i = 0; i < 5000; i++) {
        bn_handler(0, 0, SDL_BUTTON_WHEELUP, true);
    }
    EXPECT_TRUE(std::isnormal(state.view_size.x) && std::isnormal(state.view_size.y));
    EXPECT_GT(state.view_size.y, 0.0f);
    int x, y;
    // At that zoom, (50, 40) lies far off screen. Its pixel is clamped to +/- pixel_limit, with y
    // flipped.
    world_to_pixel(Vector2(50, 40), &x, &y);
    EXPECT_EQ(x, pixel_limit);
    EXPECT_EQ(y, -pixel_limit);
    world_to_pixel(Vector2(-50, -40), &x, &y);
    EXPECT_EQ(x, -pixel_limit);
    EXPECT_EQ(y, pixel_limit);
    // A NaN x comes out as -pixel_limit, while y 0 still maps to the centre row.
    world_to_pixel(Vector2(NAN, 0), &x, &y);
    EXPECT_EQ(x, -pixel_limit);
    EXPECT_EQ(y, 300);

    reset_state(nullptr);
    for (int i = 0; i < 5000; i++) {
        bn_handler(0, 0, SDL_BUTTON_WHEELDOWN, true);
    }
    EXPECT_TRUE(std::isfinite(state.view_size.x) && std::isfinite(state.view_size.y));
    // Zoomed out, the view stays finite but so wide that even 1e30 lands within a pixel of the
    // centre.
    world_to_pixel(Vector2(1e30f, -1e30f), &x, &y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
}

TEST_F(SplinepadEditor, PointPixelsTruncateTowardZero) {
    int x, y;
    // Pixels truncate toward zero rather than flooring: 10.75 gives 10, -10.75 gives -10 and -0.5
    // gives 0.
    world_to_pixel(expected_world(10.75f, 20.5f), &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    world_to_pixel(expected_world(-10.75f, -0.5f), &x, &y);
    EXPECT_EQ(x, -10);
    EXPECT_EQ(y, 0);
}

// The hit radius is 0.8 % of the view height, so 4.8 pixels of a 600-pixel
// window at every zoom.
TEST_F(SplinepadEditor, HitRadiusFollowsTheZoom) {
    use_tool(TOOL_INSERT);
    click(400, 300);
    // After 30 zoom steps the world radius has shrunk with the view. The pixel radius stays 4.8,
    // so 4 pixels still hit and 5 miss.
    for (int zoom_steps : {0, 30}) {
        SCOPED_TRACE(zoom_steps);
        for (int i = 0; i < zoom_steps; i++) {
            bn_handler(0, 0, SDL_BUTTON_WHEELUP, true);
        }
        EXPECT_EQ(hit_point(state.curves[0], 404, 300, false), 0);
        EXPECT_EQ(hit_point(state.curves[0], 400, 296, false), 0);
        EXPECT_EQ(hit_point(state.curves[0], 405, 300, false), -1);
        EXPECT_EQ(hit_point(state.curves[0], 400, 305, false), -1);
    }
}

TEST_F(SplinepadEditor, InsertStartsACurveOrAppendsToTheSelectedOne) {
    // With no curves, the cycling keys leave the selection at -1.
    for (SDLKey k : {SDLK_SPACE, SDLK_RIGHT, SDLK_LEFT}) {
        key(k);
        EXPECT_EQ(state.sel_curve, -1);
    }
    use_tool(TOOL_INSERT);
    click(200, 150);
    ASSERT_EQ(state.curves.size(), 1u);
    // The insert tool starts new curves as Catmull-Rom curves, with z 0.
    EXPECT_NE(dynamic_cast<CatmullRomSplineCurve*>(state.curves[0]), nullptr);
    EXPECT_EQ(state.sel_curve, 0);
    EXPECT_EQ(state.sel_pt, 0);
    expect_point(point(0, 0), expected_world(200, 150), 0);
    EXPECT_FALSE(view_valid);

    click(600, 450);
    ASSERT_EQ(state.curves[0]->get_point_count(), 2);
    EXPECT_EQ(state.sel_pt, 1);
    expect_point(point(0, 1), expected_world(600, 450), 0);

    // Escape clears the selection, so the next insert starts a new curve instead of extending
    // curve 0.
    key(SDLK_ESCAPE);
    click(400, 300);
    ASSERT_EQ(state.curves.size(), 2u);
    EXPECT_EQ(state.sel_curve, 1);
    EXPECT_EQ(state.sel_pt, 0);
    EXPECT_EQ(state.curves[0]->get_point_count(), 2);
}

TEST_F(SplinepadEditor, ClickMustReleaseOnThePressPixel) {
    use_tool(TOOL_INSERT);
    bn_handler(100, 100, SDL_BUTTON_LEFT, true);
    // The release comes one pixel off the press, so the insert is dropped and no curve is made.
    bn_handler(101, 100, SDL_BUTTON_LEFT, false);
    EXPECT_TRUE(state.curves.empty());
    click(100, 100);
    ASSERT_EQ(state.curves.size(), 1u);

    use_tool(TOOL_REMOVE);
    bn_handler(100, 100, SDL_BUTTON_LEFT, true);
    // The same rule holds for remove: the single point survives.
    bn_handler(100, 101, SDL_BUTTON_LEFT, false);
    ASSERT_EQ(state.curves.size(), 1u);
    EXPECT_EQ(state.curves[0]->get_point_count(), 1);
}

TEST_F(SplinepadEditor, RemovingTheLastPointDeletesTheCurve) {
    use_tool(TOOL_INSERT);
    click(100, 100);
    key(SDLK_ESCAPE);
    click(300, 300);
    click(500, 300);
    key(SDLK_SPACE); // from curve 1 back to curve 0
    ASSERT_EQ(state.sel_curve, 0);

    use_tool(TOOL_REMOVE);
    // The click at (102, 101) is about 2.24 pixels from the point at (100, 100), inside the
    // 4.8-pixel radius.
    click(102, 101);
    // Curve 0 had one point, so removing it deleted the curve. The old curve 1 moved down to index
    // 0, and the selection was cleared.
    ASSERT_EQ(state.curves.size(), 1u);
    EXPECT_EQ(state.sel_curve, -1);
    EXPECT_EQ(state.sel_pt, -1);
    EXPECT_EQ(state.curves[0]->get_point_count(), 2);

    // Without a selection the remove tool does nothing.
    click(300, 300);
    EXPECT_EQ(state.curves[0]->get_point_count(), 2);

    use_tool(TOOL_INSERT);
    // New curves go at the end of the list, here index 1.
    click(700, 500);
    ASSERT_EQ(state.curves.size(), 2u);
    EXPECT_EQ(state.sel_curve, 1);
    expect_point(point(1, 0), expected_world(700, 500), 0);
}

// Two points within the hit radius of the click: the select tool takes the
// later one, the remove tool removes the earlier one.
TEST_F(SplinepadEditor, OverlappingPoints) {
    use_tool(TOOL_INSERT);
    click(300, 300);
    click(302, 300);
    click(500, 300);
    use_tool(TOOL_SELECT);
    // The select tool acts on the press. It records the press pixel in sel_x and sel_y as the drag
    // origin, and the release sets both back to -1.
    bn_handler(301, 300, SDL_BUTTON_LEFT, true);
    EXPECT_EQ(state.sel_pt, 1);
    EXPECT_EQ(state.sel_x, 301);
    EXPECT_EQ(state.sel_y, 300);
    bn_handler(301, 300, SDL_BUTTON_LEFT, false);
    EXPECT_EQ(state.sel_x, -1);
    EXPECT_EQ(state.sel_y, -1);

    use_tool(TOOL_REMOVE);
    click(301, 300);
    ASSERT_EQ(state.curves[0]->get_point_count(), 2);
    // The remaining first point is the one inserted at 302, which shows that the earlier point was
    // removed. sel_pt dropped from 1 to 0.
    expect_point(point(0, 0), expected_world(302, 300), 0);
    EXPECT_EQ(state.sel_pt, 0); // it followed its point

    // Removing a point after the selected one leaves the selection alone.
    click(500, 300);
    EXPECT_EQ(state.curves[0]->get_point_count(), 1);
    EXPECT_EQ(state.sel_pt, 0);
}

TEST_F(SplinepadEditor, SelectPressWithoutHitOrCurveChangesNothing) {
    use_tool(TOOL_INSERT);
    click(300, 300);
    use_tool(TOOL_SELECT);
    // A press that hits no point keeps sel_pt as it was and starts no drag.
    bn_handler(600, 100, SDL_BUTTON_LEFT, true);
    EXPECT_EQ(state.sel_pt, 0);
    EXPECT_EQ(state.sel_x, -1);
    key(SDLK_ESCAPE);
    bn_handler(300, 300, SDL_BUTTON_LEFT, true); // curves are selected by key only
    EXPECT_EQ(state.sel_curve, -1);
    EXPECT_EQ(state.sel_x, -1);
}

TEST_F(SplinepadEditor, CurveCycling) {
    struct Case {
        int curves;
        int from;
        SDLKey key;
        int to;
    };
    // Cycling wraps in both directions. From no selection, space and right pick the first curve
    // and left picks the last. Every cycle clears sel_pt.
    const Case cases[] = {
        {0, -1, SDLK_SPACE, -1}, {0, -1, SDLK_LEFT, -1}, {1, -1, SDLK_RIGHT, 0},
        {1, 0, SDLK_RIGHT, 0},   {1, 0, SDLK_LEFT, 0},   {3, -1, SDLK_SPACE, 0},
        {3, 0, SDLK_RIGHT, 1},   {3, 1, SDLK_SPACE, 2},  {3, 2, SDLK_RIGHT, 0},
        {3, -1, SDLK_LEFT, 2},   {3, 0, SDLK_LEFT, 2},   {3, 2, SDLK_LEFT, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.curves << " curves, from " << k.from << " key " << k.key);
        reset_state(nullptr);
        for (int i = 0; i < k.curves; i++) {
            state.curves.push_back(new CatmullRomSplineCurve);
        }
        state.sel_curve = k.from;
        state.sel_pt = 0;
        key_handler(k.key, true); // acts on release
        EXPECT_EQ(state.sel_curve, k.from);
        // view_valid is set again here so that the check below proves the release itself
        // invalidated the view.
        view_valid = true;
        key_handler(k.key, false);
        EXPECT_EQ(state.sel_curve, k.to);
        EXPECT_EQ(state.sel_pt, -1);
        EXPECT_FALSE(view_valid);
    }
}

TEST_F(SplinepadEditor, TypeToggleKeepsPointsAtZeroDepth) {
    Curve* loaded = new CatmullRomSplineCurve;
    loaded->set_name("path");
    loaded->add_control_point(Vector3(1, 2, 3));
    loaded->add_control_point(Vector3(-4, 5, -6));
    loaded->add_control_point(Vector3(7, -8, 9));
    state.curves.push_back(loaded);
    // With no curve selected, enter leaves the curve object as it is.
    key(SDLK_RETURN); // nothing selected
    EXPECT_EQ(state.curves[0], loaded);

    state.sel_curve = 0;
    state.sel_pt = 2;
    key_handler(SDLK_RETURN, true);
    EXPECT_EQ(state.curves[0], loaded);
    key_handler(SDLK_RETURN, false);
    // The toggle replaces the curve with a new object of the other type. It keeps x, y and sel_pt,
    // but drops the name and sets every z to 0.
    Curve* toggled = state.curves[0];
    ASSERT_NE(dynamic_cast<BSplineCurve*>(toggled), nullptr);
    EXPECT_STREQ(toggled->get_name(), "");
    EXPECT_EQ(state.sel_pt, 2);
    ASSERT_EQ(toggled->get_point_count(), 3);
    const Vector3 expected[] = {{1, 2, 0}, {-4, 5, 0}, {7, -8, 0}};
    for (int i = 0; i < 3; i++) {
        Vector3 p = point(0, i);
        EXPECT_EQ(p.x, expected[i].x);
        EXPECT_EQ(p.y, expected[i].y);
        EXPECT_EQ(p.z, 0.0f);
    }
    key(SDLK_RETURN);
    EXPECT_NE(dynamic_cast<CatmullRomSplineCurve*>(state.curves[0]), nullptr);
    EXPECT_EQ(state.curves[0]->get_point_count(), 3);
}

TEST_F(SplinepadEditor, DragMovesTheSelectedPointToDepthOne) {
    use_tool(TOOL_INSERT);
    click(300, 300);
    click(500, 300);
    use_tool(TOOL_SELECT);
    bn_handler(500, 300, SDL_BUTTON_LEFT, true);
    ASSERT_EQ(state.sel_pt, 1);
    view_valid = true;
    motion_handler(500, 300); // the same pixel moves nothing
    EXPECT_TRUE(view_valid);
    motion_handler(520, 200);
    // A dragged point takes z 1, while the undragged point keeps z 0.
    expect_point(point(0, 1), expected_world(520, 200), 1);
    expect_point(point(0, 0), expected_world(300, 300), 0);
    EXPECT_FALSE(view_valid);
    // The drag origin follows the pointer.
    EXPECT_EQ(state.sel_x, 520);
    EXPECT_EQ(state.sel_y, 200);

    bn_handler(520, 200, SDL_BUTTON_LEFT, false);
    // After the release, motion no longer moves the point.
    motion_handler(100, 100);
    expect_point(point(0, 1), expected_world(520, 200), 1);
}

// A drag left in progress while the selection, the tool or the curve type
// changes: later motion moves point sel_pt (clamped) of whatever curve is then
// selected, and nothing while no curve with points is selected.
TEST_F(SplinepadEditor, StaleDrag) {
    struct Moved {
        int curve, point;
    };
    struct Case {
        const char* name;
        std::function<void()> action;
        bool moves;
        Moved moved;
    };
    // At the start, curve 1 point 2 is selected and dragged. In "cycle to another curve", sel_pt
    // becomes -1, so the clamp moves point 0 of curve 0. After the three removals curve 1 is
    // deleted and the selection cleared. The toggle keeps sel_pt 2 on the new curve 1.
    const Case cases[] = {
        {"escape", [] { key(SDLK_ESCAPE); }, false, {}},
        {"cycle to another curve", [] { key(SDLK_LEFT); }, true, {0, 0}},
        {"cycle to a curve without points", [] { key(SDLK_RIGHT); }, false, {}},
        {"tool change, then the curve removed",
         [] {
             use_tool(TOOL_REMOVE);
             for (int px : {200, 300, 400}) {
                 click(px, 400);
             }
         },
         false,
         {}},
        {"type toggle", [] { key(SDLK_RETURN); }, true, {1, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        reset_state(nullptr);
        use_tool(TOOL_INSERT);
        click(100, 100);
        click(150, 100);
        key(SDLK_ESCAPE);
        for (int px : {200, 300, 400}) {
            click(px, 400);
        }
        state.curves.push_back(new CatmullRomSplineCurve); // as a file of 0 points loads
        use_tool(TOOL_SELECT);
        bn_handler(400, 400, SDL_BUTTON_LEFT, true);
        ASSERT_EQ(state.sel_curve, 1);
        ASSERT_EQ(state.sel_pt, 2);

        k.action();
        // The snapshot is taken after the action, so points it removed or replaced are already in
        // the baseline.
        std::vector<std::vector<Vector3>> before;
        for (Curve* c : state.curves) {
            before.emplace_back();
            for (int i = 0; i < c->get_point_count(); i++) {
                before.back().push_back(*c->get_control_point(i));
            }
        }
        // Two motions are sent, so a moved point must end at the second pixel and not at the
        // first.
        motion_handler(600, 500);
        motion_handler(610, 520);
        ASSERT_EQ(before.size(), state.curves.size());
        for (size_t c = 0; c < before.size(); c++) {
            ASSERT_EQ(static_cast<int>(before[c].size()), state.curves[c]->get_point_count());
            for (size_t i = 0; i < before[c].size(); i++) {
                SCOPED_TRACE(testing::Message() << "curve " << c << " point " << i);
                Vector3 now = point(c, i);
                if (k.moves && int(c) == k.moved.curve && int(i) == k.moved.point) {
                    expect_point(now, expected_world(610, 520), 1);
                } else {
                    EXPECT_EQ(now.x, before[c][i].x);
                    EXPECT_EQ(now.y, before[c][i].y);
                    EXPECT_EQ(now.z, before[c][i].z);
                }
            }
        }
    }
}

TEST_F(SplinepadEditor, RightButtonCyclesTools) {
    // The cycle starts from SELECT. It acts on the press, and the release leaves the tool
    // unchanged.
    const unsigned int order[] = {TOOL_INSERT, TOOL_REMOVE, TOOL_SELECT, TOOL_INSERT};
    for (unsigned int tool : order) {
        bn_handler(10, 10, SDL_BUTTON_RIGHT, true);
        EXPECT_EQ(state.tool, tool);
        bn_handler(10, 10, SDL_BUTTON_RIGHT, false);
        EXPECT_EQ(state.tool, tool);
    }
}

TEST_F(SplinepadEditor, Keys) {
    // p toggles point drawing on release; w toggles the wireframe the same way.
    key_handler(SDLK_p, true);
    EXPECT_TRUE(state.draw_pt);
    key_handler(SDLK_p, false);
    EXPECT_FALSE(state.draw_pt);
    EXPECT_FALSE(view_valid);
    key(SDLK_w);
    EXPECT_TRUE(state.draw_wire);
    key(SDLK_w);
    EXPECT_FALSE(state.draw_wire);

    view_valid = true;
    key(SDLK_a);
    key(SDLK_1); // repaints at once, and there is no window here
    EXPECT_TRUE(view_valid);
    EXPECT_FALSE(done);

    // q sets done on the press, and again on the release.
    key_handler(SDLK_q, true);
    EXPECT_TRUE(done);
    done = false;
    key_handler(SDLK_q, false);
    EXPECT_TRUE(done);

    state.curves.push_back(new BSplineCurve);
    state.sel_curve = 0;
    state.sel_pt = 0;
    // Escape clears the selection already on the press.
    key_handler(SDLK_ESCAPE, true);
    EXPECT_EQ(state.sel_curve, -1);
    EXPECT_EQ(state.sel_pt, -1);
}

TEST_F(SplinepadEditor, HelpText) {
    CaptureStdout();
    // Help is printed on the release only.
    key_handler(SDLK_h, true);
    EXPECT_EQ(GetCapturedStdout(), "");
    CaptureStdout();
    key_handler(SDLK_h, false);
    EXPECT_EQ(GetCapturedStdout(),
              "----- controls -----\n"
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
              "mousewheel   - zoom in/out\n"
              "\n");
}

class SplinepadSave : public SplinepadEditor {
protected:
    void SetUp() override {
        SplinepadEditor::SetUp();
        // Save failures are reported through the curve message sink. Sending it to stderr lets a
        // test capture the messages, and TearDown removes it again.
        set_curve_message_sink(curve_message_to_stderr);
    }
    void TearDown() override {
        set_curve_message_sink(nullptr);
        SplinepadEditor::TearDown();
    }

    std::string save() {
        CaptureStdout();
        // The press prints nothing; the release saves and prints the count.
        key_handler(SDLK_s, true);
        EXPECT_EQ(GetCapturedStdout(), "");
        CaptureStdout();
        key_handler(SDLK_s, false);
        return GetCapturedStdout();
    }

    static std::unique_ptr<Curve> load(const char* name) {
        return std::unique_ptr<Curve>(load_curve(name));
    }

    // The text lines of a file.
    static std::vector<std::string> lines(const std::string& path) {
        std::vector<std::string> result;
        std::string text = read_file(path), line;
        // Text after the last newline is dropped, so a file with no final newline loses its last
        // line.
        for (char c : text) {
            if (c == '\n') {
                result.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return result;
    }
};

TEST_F(SplinepadSave, EveryCurveToItsNumberedFile) {
    TempDir dir{true};
    write_file("curve00", "not a curve\n"); // overwritten
    use_tool(TOOL_INSERT);
    click(300, 300);
    click(400, 200);
    key(SDLK_ESCAPE);
    click(500, 500);
    click(600, 500);
    use_tool(TOOL_SELECT);
    bn_handler(600, 500, SDL_BUTTON_LEFT, true);
    motion_handler(650, 450);
    bn_handler(650, 450, SDL_BUTTON_LEFT, false);
    key(SDLK_ESCAPE);
    use_tool(TOOL_INSERT);
    click(100, 100);
    // Curve 2 gets a second point with z 7. The toggle then zeroes that z, so all three curves
    // hold two points.
    state.curves[2]->add_control_point(Vector3(5, 5, 7));
    key(SDLK_RETURN); // curve 2 becomes a B-spline, all z 0

    EXPECT_EQ(save(), "3 curves saved.\n");
    EXPECT_FALSE(save_failed);
    const char* kinds[] = {"catmullrom", "catmullrom", "bspline"};
    // Curve 1's second point was dragged, so it is saved with z 1.
    const char* depths[3][2] = {
        {"0.000000", "0.000000"}, {"0.000000", "1.000000"}, {"0.000000", "0.000000"}};
    for (int i = 0; i < 3; i++) {
        std::string name = "curve0" + std::to_string(i);
        SCOPED_TRACE(name);
        std::vector<std::string> text = lines(name);
        // Each file has six lines: a tag line, the name (empty for these unnamed curves), the
        // kind, the point count and one line per point with z as its last field.
        ASSERT_EQ(text.size(), 6u);
        EXPECT_EQ(text[0], "curve_korvite");
        EXPECT_EQ(text[1], "");
        EXPECT_EQ(text[2], kinds[i]);
        EXPECT_EQ(text[3], "2");
        for (int k = 0; k < 2; k++) {
            const std::string& line = text[4 + k];
            EXPECT_EQ(line.substr(line.rfind(' ') + 1), depths[i][k]) << line;
        }
        std::unique_ptr<Curve> curve = load(name.c_str());
        ASSERT_TRUE(curve);
        for (int k = 0; k < 2; k++) {
            Vector3 saved = *curve->get_control_point(k);
            Vector3 held = point(i, k);
            EXPECT_NEAR(saved.x, held.x, 1e-5);
            EXPECT_NEAR(saved.y, held.y, 1e-5);
            EXPECT_EQ(saved.z, held.z);
        }
    }
    EXPECT_FALSE(file_exists("curve03"));
}

TEST_F(SplinepadSave, NamesGrowPastTwoDigits) {
    TempDir dir{true};
    // Names are zero-padded to two digits and grow to three from curve100 on.
    for (int i = 0; i < 101; i++) {
        state.curves.push_back(new CatmullRomSplineCurve);
    }
    EXPECT_EQ(save(), "101 curves saved.\n");
    for (const char* name : {"curve00", "curve09", "curve10", "curve99", "curve100"}) {
        EXPECT_TRUE(file_exists(name)) << name;
    }
    EXPECT_FALSE(file_exists("curve101"));
}

// A failed save is not counted as saved and is remembered for the exit
// status, even when a later save succeeds.
TEST_F(SplinepadSave, AFailedSaveDoesNotStopTheOthersAndIsNotCounted) {
    TempDir dir{true};
    // A directory at curve00 makes the first curve fail to save.
    ASSERT_EQ(mkdir("curve00", 0755), 0);
    for (int i = 0; i < 2; i++) {
        Curve* curve = new BSplineCurve;
        curve->set_name(i == 0 ? "first" : "second");
        state.curves.push_back(curve);
    }
    EXPECT_FALSE(save_failed);
    testing::internal::CaptureStderr();
    // Only the successful save is counted, and the failing curve's message names the curve and the
    // reason for its path.
    EXPECT_EQ(save(), "1 curves saved.\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "failed to save the curve first\ncurve00: Is a directory\n");
    EXPECT_TRUE(save_failed);
    // The failure did not stop the next curve from saving.
    std::unique_ptr<Curve> second = load("curve01");
    ASSERT_TRUE(second);
    EXPECT_STREQ(second->get_name(), "second");

    ASSERT_EQ(rmdir("curve00"), 0);
    EXPECT_EQ(save(), "2 curves saved.\n");
    // save_failed stays set after a later full success.
    EXPECT_TRUE(save_failed);
}

// A FIFO under a save name, or a link to one, would hold the editor in its
// open until some reader came: it is refused with the save's message, while
// a dangling link gets the file it names.
TEST_F(SplinepadSave, ANameThatIsNoRegularFileIsRefused) {
    TempDir dir{true};
    ASSERT_EQ(mkfifo("curve00", 0644), 0);
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    ASSERT_EQ(symlink("pipe", "curve01"), 0);
    ASSERT_EQ(symlink("elsewhere", "curve02"), 0);
    // Readers keep a save that opened a FIFO from waiting: it would then
    // pass, and the test fail rather than hang.
    const int readers[] = {open("curve00", O_RDONLY | O_NONBLOCK),
                           open("pipe", O_RDONLY | O_NONBLOCK)};
    ASSERT_GE(readers[0], 0);
    ASSERT_GE(readers[1], 0);
    for (const char* name : {"first", "second", "third"}) {
        Curve* curve = new CatmullRomSplineCurve;
        curve->set_name(name);
        curve->add_control_point(Vector3(1, 2, 0));
        state.curves.push_back(curve);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(save(), "1 curves saved.\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "failed to save the curve first\ncurve00: not a regular file\n"
              "failed to save the curve second\ncurve01: not a regular file\n");
    EXPECT_TRUE(save_failed);
    for (int fd : readers) {
        char byte;
        // read returns 0 only when no data was written before the FIFO lost its writers.
        EXPECT_EQ(read(fd, &byte, 1), 0) << "nothing was written into a FIFO";
        close(fd);
    }
    std::unique_ptr<Curve> third = load("elsewhere");
    ASSERT_TRUE(third);
    EXPECT_STREQ(third->get_name(), "third");
    struct stat st;
    // The save wrote through the dangling link to create elsewhere, and left curve02 itself a
    // link.
    ASSERT_EQ(lstat("curve02", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
}

} // namespace
