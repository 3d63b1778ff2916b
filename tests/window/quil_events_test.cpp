/*
 * Tests quil::dispatch with SDL_Event values built by hand, so each event reaches the handlers
 * without SDL's queue. The four handlers append to calls. The button handler also asks
 * mouse_button_pressed during the call, which shows that button_state is set before handlers run.
 * DispatchTest registers all four handlers in SetUp. TearDown removes them, clears button_state
 * and empties calls, since all three are global. The last two tests run without a fixture: a quit
 * event ends the process, and main_loop without SDL started gives up with an error.
 */
#include "window/quil_events.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

// Events built by hand go straight to dispatch; SDL itself is not started.

namespace {

std::string calls;

void on_display() {
    calls += "display;";
}
void on_key(int key) {
    calls += "key " + std::to_string(key) + ";";
}
void on_motion(int x, int y) {
    calls += "motion " + std::to_string(x) + "," + std::to_string(y) + ";";
}
// The "held" part reads button_state while the handler runs, after dispatch has set or cleared it.
void on_button(int button, int pressed, int x, int y) {
    calls += "button " + std::to_string(button) + " " + std::to_string(pressed) + " " +
             std::to_string(x) + "," + std::to_string(y) + " held " +
             (quil::mouse_button_pressed(button) ? "yes" : "no") + ";";
}

SDL_Event key_event(Uint8 type, SDLKey sym) {
    SDL_Event e = {};
    e.type = type;
    e.key.type = type;
    // The state follows the type, as in a real key event.
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event motion_event(Uint16 x, Uint16 y) {
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event button_event(Uint8 type, Uint8 button, Uint16 x, Uint16 y) {
    SDL_Event e = {};
    e.type = type;
    e.button.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event plain_event(Uint8 type) {
    SDL_Event e = {};
    e.type = type;
    return e;
}

class DispatchTest : public testing::Test {
protected:
    void SetUp() override {
        quil::set_display_handler(on_display);
        quil::set_keyboard_handler(on_key);
        quil::set_motion_handler(on_motion);
        quil::set_button_handler(on_button);
    }
    void TearDown() override {
        quil::remove_display_handler(on_display);
        quil::remove_keyboard_handler(on_key);
        quil::remove_motion_handler(on_motion);
        quil::remove_button_handler(on_button);
        // A press left in button_state would show as held in the next test.
        for (bool& held : quil::button_state) {
            held = false;
        }
        calls.clear();
    }
};

TEST_F(DispatchTest, EachEventReachesItsList) {
    struct Case {
        const char* name;
        SDL_Event event;
        const char* expected;
    };
    // Only key presses reach the keyboard handlers; key releases, focus changes and resizes call
    // none of the registered handlers. The cases share one fixture, so the release case comes
    // after the press of the same button.
    const Case cases[] = {
        {"key press", key_event(SDL_KEYDOWN, SDLK_ESCAPE), "key 27;"},
        {"key release", key_event(SDL_KEYUP, SDLK_ESCAPE), ""},
        {"motion", motion_event(12, 34), "motion 12,34;"},
        {"button press sets the state first", button_event(SDL_MOUSEBUTTONDOWN, 1, 5, 6),
         "button 1 1 5,6 held yes;"},
        {"button release clears it first", button_event(SDL_MOUSEBUTTONUP, 1, 7, 8),
         "button 1 0 7,8 held no;"},
        {"button 9 has no state but still calls", button_event(SDL_MOUSEBUTTONDOWN, 9, 1, 2),
         "button 9 1 1,2 held no;"},
        {"expose", plain_event(SDL_VIDEOEXPOSE), "display;"},
        {"focus change", plain_event(SDL_ACTIVEEVENT), ""},
        {"resize", plain_event(SDL_VIDEORESIZE), ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        calls.clear();
        quil::dispatch(k.event);
        EXPECT_EQ(calls, k.expected);
    }
}

TEST_F(DispatchTest, DoubleRegistrationRunsTwicePerExpose) {
    // SetUp has already registered on_display once, so this second copy makes two calls per
    // expose.
    quil::set_display_handler(on_display);
    quil::dispatch(plain_event(SDL_VIDEOEXPOSE));
    EXPECT_EQ(calls, "display;display;");
}

TEST_F(DispatchTest, ButtonStateFollowsPressAndRelease) {
    quil::dispatch(button_event(SDL_MOUSEBUTTONDOWN, 3, 0, 0));
    EXPECT_TRUE(quil::mouse_button_pressed(3));
    EXPECT_FALSE(quil::mouse_button_pressed(1));
    quil::dispatch(button_event(SDL_MOUSEBUTTONUP, 3, 0, 0));
    EXPECT_FALSE(quil::mouse_button_pressed(3));
    // Numbers outside the tracked buttons, negative or large, read as not held.
    for (int outside : {-1, 8, 255}) {
        EXPECT_FALSE(quil::mouse_button_pressed(outside)) << outside;
    }
}

TEST(QuitEvent, EndsTheProgramWithStatus0) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // EXPECT_EXIT runs the dispatch in a child process, so the exit ends only the child.
    EXPECT_EXIT(quil::dispatch(plain_event(SDL_QUIT)), testing::ExitedWithCode(0), "");
}

TEST(MainLoop, FailedWaitEndsTheLoopWithAnError) {
    // Without SDL's event queue the wait fails at once: the loop must end
    // instead of dispatching an unset event or spinning.
    TempDir dir{true};
    testing::internal::CaptureStderr();
    // Must return instead of blocking or spinning; the error line is searched for, not compared
    // whole.
    quil::main_loop();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("E: main_loop: waiting for events failed"), std::string::npos) << err;
}

} // namespace
