#include "window/quil_events.h"

#include "support/gl_fixture.h"
#include "support/x_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <unistd.h>

// The loop with a real SDL window: events pushed onto SDL's own queue.

namespace {

std::string calls;

void on_key(int key) {
    calls += "key " + std::to_string(key) + ";";
}
void on_motion(int x, int y) {
    calls += "motion " + std::to_string(x) + "," + std::to_string(y) + ";";
}
void on_button(int button, int pressed, int, int) {
    calls += "button " + std::to_string(button) + " " + std::to_string(pressed) + ";";
}
void on_idle() {
    calls += "idle;";
}
void register_idle(int) {
    calls += "register;";
    quil::set_idle_handler(on_idle);
}

void push_key(SDLKey sym) {
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

void push_motion(Uint16 x, Uint16 y) {
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

void push_button(Uint8 button) {
    SDL_Event e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    e.button.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

class LoopTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Whatever the window system queued at start-up is not under test.
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        calls.clear();
    }
    void TearDown() override {
        quil::remove_keyboard_handler(on_key);
        quil::remove_keyboard_handler(register_idle);
        quil::remove_motion_handler(on_motion);
        quil::remove_button_handler(on_button);
        quil::remove_idle_handler(on_idle);
        GLTest::TearDown();
    }
};

TEST_F(LoopTest, InitCopiesTheWindowSize) {
    EXPECT_EQ(quil::screenx, 256);
    EXPECT_EQ(quil::screeny, 256);
}

TEST_F(LoopTest, WithIdleHandlersOnePassDrainsTheQueueThenRunsIdle) {
    quil::set_keyboard_handler(on_key);
    quil::set_motion_handler(on_motion);
    quil::set_button_handler(on_button);
    quil::set_idle_handler(on_idle);
    push_key(SDLK_a);
    push_motion(10, 20);
    push_button(SDL_BUTTON_LEFT);
    ASSERT_TRUE(quil::loop_pass());
    EXPECT_EQ(calls, "key 97;motion 10,20;button 1 1;idle;");
    EXPECT_TRUE(quil::mouse_button_pressed(SDL_BUTTON_LEFT));
    calls.clear();
    ASSERT_TRUE(quil::loop_pass());
    EXPECT_EQ(calls, "idle;");
}

TEST_F(LoopTest, WithoutIdleHandlersEachPassWaitsForOneEvent) {
    quil::set_keyboard_handler(on_key);
    push_key(SDLK_a);
    push_key(SDLK_b);
    ASSERT_TRUE(quil::loop_pass());
    EXPECT_EQ(calls, "key 97;");
    ASSERT_TRUE(quil::loop_pass());
    EXPECT_EQ(calls, "key 97;key 98;");
}

// SDL's own wait sleeps through signals; the loop's wait must not.
TEST_F(LoopTest, TerminationSignalDuringTheWaitEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            remove_dir_at_exit();
            alarm(60); // a wait that never ends fails the test instead of hanging it
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                kill(getpid(), SIGTERM);
            }).detach();
            // Window events may end a wait before the signal comes; the
            // signal must end the loop at the latest in the wait after them.
            while (quil::loop_pass()) {
            }
            exit(3);
        },
        testing::ExitedWithCode(255), "caught signal 15, exiting");
}

TEST_F(LoopTest, IdleHandlerRegisteredByACallbackRunsFromTheNextPass) {
    quil::set_keyboard_handler(register_idle);
    push_key(SDLK_a);
    ASSERT_TRUE(quil::loop_pass());
    EXPECT_EQ(calls, "register;");
    ASSERT_TRUE(quil::loop_pass());
    EXPECT_EQ(calls, "register;idle;");
}

void quit_if_repeat_is_set() {
    int delay = 0, interval = 0;
    SDL_GetKeyRepeat(&delay, &interval);
    if (delay != 300 || interval != 20) {
        exit(3);
    }
    SDL_Event e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

TEST_F(LoopTest, MainLoopSetsKeyRepeatAndEndsWithStatus0OnQuit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            remove_dir_at_exit();
            quil::set_idle_handler(quit_if_repeat_is_set);
            quil::main_loop();
        },
        testing::ExitedWithCode(0), "");
}

// On a display of its own: on a shared one another test's window may lie
// under the pointer and take the motion.
using PointerTest = XInputTest;

TEST_F(PointerTest, MousePositionIsNormalisedToTheWindow) {
    ASSERT_TRUE(move_pointer(64, 192));
    Vector2 p = quil::get_mouse_pos_normalized();
    EXPECT_FLOAT_EQ(p.x, 0.25f);
    EXPECT_FLOAT_EQ(p.y, 0.75f);
}

TEST_F(LoopTest, WindowTitleIsTheCaptionWithoutIconTitle) {
    quil::set_window_title("Orvane Demos :: test");
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "Orvane Demos :: test");
    EXPECT_EQ(icon, nullptr);
}

} // namespace
