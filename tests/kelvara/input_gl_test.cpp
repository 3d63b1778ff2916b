// The input handlers on the render state's camera: one table of user
// actions, played by calling the handlers as the event loop does and again as
// real X input that the event loop hands to them.
#include "input.h"

#include "common/timer.h"
#include "korvite/render_state.h"
#include "korvite/scene/camera.h"
#include "math/math_expect.h"
#include "support/gl_fixture.h"
#include "support/x_input.h"
#include "window/quil_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// One user action, as the handlers get it and as xdotool makes it.
struct Action {
    enum Kind {
        key,
        notch,
        drag,
        move
    } kind;
    int code;           // key: the SDL key symbol; notch and drag: the button
    const char* x_name; // key: xdotool's name for it
    int x0, y0, x1, y1; // drag and move: from, to (pixels)
};

Action key(int sym, const char* x_name) {
    return {Action::key, sym, x_name, 0, 0, 0, 0};
}
// A press and a release of the button.
Action notch(int button) {
    return {Action::notch, button, nullptr, 0, 0, 0, 0};
}
// Pressed at the first pixel, moved to the second and released there.
Action drag(int button, int x0, int y0, int x1, int y1) {
    return {Action::drag, button, nullptr, x0, y0, x1, y1};
}
// Motion with no button held.
Action move(int x0, int y0, int x1, int y1) {
    return {Action::move, 0, nullptr, x0, y0, x1, y1};
}

// The camera that the render state holds when a case starts.
enum class Active {
    target,  // a target camera at (0, 0, -10) aimed at the origin
    plain,   // a camera that is not a target camera, at the same place
    none,    // no camera activated
    deleted, // a target camera activated and then deleted
};

struct Case {
    const char* name;
    Active camera;
    std::vector<Action> actions;
    float zoom_factor;
    // The camera's static position and rotation afterwards (when one is left).
    Vector3 position;
    Quaternion rotation;
};

const Vector3 start(0, 0, -10);
const Quaternion unturned;

std::vector<Case> cases() {
    const Action a = key(SDLK_a, "a"), z = key(SDLK_z, "z");
    const std::vector<Action> every_move = {a, z, notch(SDL_BUTTON_WHEELUP),
                                            notch(SDL_BUTTON_WHEELDOWN),
                                            drag(SDL_BUTTON_RIGHT, 50, 100, 150, 110)};
    return {
        {"'a' twice", Active::target, {a, a}, 0.64f, {0, 0, -6.4f}, unturned},
        {"'a' then 'z'", Active::target, {a, z}, 0.96f, {0, 0, -9.6f}, unturned},
        {"a wheel notch up",
         Active::target,
         {notch(SDL_BUTTON_WHEELUP)},
         0.81f,
         {0, 0, -8.1f},
         unturned},
        {"a wheel notch down",
         Active::target,
         {notch(SDL_BUTTON_WHEELDOWN)},
         1.21f,
         {0, 0, -12.1f},
         unturned},
        {"a right drag of 100 px to the right",
         Active::target,
         {drag(SDL_BUTTON_RIGHT, 50, 100, 150, 100)},
         1,
         start,
         Quaternion(Vector3(0, 1, 0), -1)},
        {"a right drag of 10 px down",
         Active::target,
         {drag(SDL_BUTTON_RIGHT, 50, 100, 50, 110)},
         1,
         {0, -10, -10},
         unturned},
        {"a right drag of 10 px down after 'a'",
         Active::target,
         {a, drag(SDL_BUTTON_RIGHT, 50, 100, 50, 110)},
         0.8f,
         {0, -8, -8},
         unturned},
        {"motion without the right button",
         Active::target,
         {move(50, 100, 150, 110), drag(SDL_BUTTON_LEFT, 50, 100, 150, 110),
          drag(SDL_BUTTON_MIDDLE, 50, 100, 150, 110)},
         1,
         start,
         unturned},
        {"other keys and buttons",
         Active::target,
         {key(SDLK_q, "q"), key(SDLK_SPACE, "space"), key(SDLK_1, "1"), notch(SDL_BUTTON_LEFT),
          notch(SDL_BUTTON_MIDDLE)},
         1,
         start,
         unturned},
        {"no camera", Active::none, every_move, 1, start, unturned},
        {"a camera that is not a target camera", Active::plain, every_move, 1, start, unturned},
        {"the active camera deleted", Active::deleted, every_move, 1, start, unturned},
    };
}

// Resets the handlers' state and activates the case's camera; null when none
// is left.
std::unique_ptr<Camera> activate(Active kind) {
    zoom_factor = 1;
    prev_x = prev_y = -1;
    korvite_state::view_mat_camera = nullptr;
    std::unique_ptr<Camera> cam;
    if (kind == Active::plain) {
        cam = std::make_unique<Camera>(start, Quaternion());
    } else if (kind != Active::none) {
        cam = std::make_unique<TargetCamera>(start, Vector3());
    }
    if (cam) {
        cam->activate(time_none);
        EXPECT_EQ(korvite_state::view_mat_camera, cam.get());
    }
    if (kind == Active::deleted) {
        cam.reset();
    }
    return cam;
}

void expect_outcome(const Case& c, const Camera* cam) {
    EXPECT_NEAR(zoom_factor, c.zoom_factor, 1e-6);
    // Every drag ended with its release.
    EXPECT_EQ(prev_x, -1);
    EXPECT_EQ(prev_y, -1);
    EXPECT_EQ(korvite_state::view_mat_camera, cam);
    if (cam) {
        EXPECT_TRUE(near(cam->get_position(time_none), c.position, 1e-4));
        EXPECT_TRUE(near(cam->get_rotation(time_none), c.rotation));
    }
    if (const TargetCamera* target = dynamic_cast<const TargetCamera*>(cam)) {
        EXPECT_TRUE(near(target->get_target(time_none), Vector3()));
    }
}

// In process: the handlers called with what the event loop would pass.
class InputHandlers : public GLTest {
protected:
    static void perform(const Action& a) {
        switch (a.kind) {
        case Action::key:
            key_handler(a.code);
            break;
        case Action::notch:
            bn_handler(a.code, 1, 20, 20);
            bn_handler(a.code, 0, 20, 20);
            break;
        case Action::drag:
            bn_handler(a.code, 1, a.x0, a.y0);
            motion_handler(a.x1, a.y1);
            bn_handler(a.code, 0, a.x1, a.y1);
            break;
        case Action::move:
            motion_handler(a.x0, a.y0);
            motion_handler(a.x1, a.y1);
            break;
        }
    }
};

TEST_F(InputHandlers, ZoomTurnAndMoveTheActiveTargetCamera) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Camera> cam = activate(c.camera);
        for (const Action& a : c.actions) {
            perform(a);
        }
        expect_outcome(c, cam.get());
    }
}

// Held with key repeat, 'a' or the wheel would put the eye on the target:
// the view would have no direction and no zoom could take it back.
TEST_F(InputHandlers, HeldZoomStopsShortOfTheTarget) {
    std::unique_ptr<Camera> cam = activate(Active::target);
    for (int i = 0; i < 600; i++) {
        key_handler(SDLK_a);
    }
    // 30 zooms by 0.8 are done; the 31st would come within 0.01.
    const float reached = 10 * std::pow(0.8f, 30.0f);
    EXPECT_GE(cam->get_position(time_none).length(), 0.01f);
    EXPECT_NEAR(cam->get_position(time_none).length(), reached, 1e-6);
    EXPECT_NEAR(zoom_factor, std::pow(0.8f, 30.0f), 1e-7);

    cam->activate(time_none);
    Matrix4x4 view;
    view.m[2][3] = reached;
    EXPECT_TRUE(near(get_matrix(XFORM_VIEW), view, 1e-5));
    // Zooming out still works.
    key_handler(SDLK_z);
    EXPECT_NEAR(cam->get_position(time_none).length(), reached * 1.2f, 1e-6);
    EXPECT_NEAR(zoom_factor, std::pow(0.8f, 30.0f) * 1.2f, 1e-7);

    // 300 notches: 65 steps by 0.9 are done.
    cam = activate(Active::target);
    for (int i = 0; i < 300; i++) {
        bn_handler(SDL_BUTTON_WHEELUP, 1, 20, 20);
        bn_handler(SDL_BUTTON_WHEELUP, 0, 20, 20);
    }
    EXPECT_NEAR(cam->get_position(time_none).length(), 10 * std::pow(0.9f, 65.0f), 1e-6);
    EXPECT_NEAR(zoom_factor, std::pow(0.9f, 65.0f), 1e-7);
}

// Real X input: the handlers registered as the program registers them, the
// events made by xdotool and dispatched by the event loop.
class InputHandlersX : public XInputTest {
protected:
    void SetUp() override {
        XInputTest::SetUp();
        keys = buttons = 0;
        quil::set_keyboard_handler(key_handler);
        quil::set_motion_handler(motion_handler);
        quil::set_button_handler(bn_handler);
        // After the handlers: counted once the handlers have had the event.
        quil::set_keyboard_handler(count_key);
        quil::set_button_handler(count_button);
    }
    void TearDown() override {
        quil::remove_keyboard_handler(key_handler);
        quil::remove_motion_handler(motion_handler);
        quil::remove_button_handler(bn_handler);
        quil::remove_keyboard_handler(count_key);
        quil::remove_button_handler(count_button);
        XInputTest::TearDown();
    }

    static void count_key(int) { keys++; }
    static void count_button(int, int, int, int) { buttons++; }

    // Sends the action and pumps until the handlers have had all of it.
    bool perform(const Action& a) {
        const int k = keys, b = buttons;
        const std::string button = std::to_string(a.code);
        switch (a.kind) {
        case Action::key:
            return xdotool({"key", a.x_name}) && pump_until([&] { return keys == k + 1; });
        case Action::notch:
            return xdotool({"click", button}) && pump_until([&] { return buttons == b + 2; });
        case Action::drag:
            return move_pointer(a.x0, a.y0) &&
                   xdotool({"mousedown", button, "mousemove", "--window", "%w",
                            std::to_string(a.x1), std::to_string(a.y1), "mouseup", button}) &&
                   pump_until([&] { return buttons == b + 2; });
        case Action::move:
            return move_pointer(a.x0, a.y0) && move_pointer(a.x1, a.y1);
        }
        return false;
    }

    static int keys, buttons;
};

int InputHandlersX::keys, InputHandlersX::buttons;

TEST_F(InputHandlersX, ZoomTurnAndMoveTheActiveTargetCamera) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Camera> cam = activate(c.camera);
        for (const Action& a : c.actions) {
            ASSERT_TRUE(perform(a));
        }
        expect_outcome(c, cam.get());
    }
}

} // namespace
