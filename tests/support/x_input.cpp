/*
 * Runs a GL test against a private X server. SetUp points DISPLAY at that server before the base
 * fixture makes the window, and TearDown puts the caller's DISPLAY back afterwards, or unsets it.
 * A motion handler keeps SDL's last reported pointer position in file-scope variables.
 * move_pointer sends a move with xdotool, then pumps quil::loop_pass until that position matches.
 * An empty idle handler stays registered so each pass drains the queue and returns instead of
 * blocking.
 */
#include "support/x_input.h"

#include "support/child_process.h"
#include "window/quil_events.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>

namespace {

// Bounds both each xdotool run and each pump, so a hang fails the test instead of stopping the
// run.
constexpr int deadline_ms = 20000;

// Where SDL last reported the pointer; (-1, -1) before the first motion.
int seen_x = -1, seen_y = -1;

void record_motion(int x, int y) {
    seen_x = x;
    seen_y = y;
}

// Does nothing on purpose: having any idle handler is what keeps loop_pass from waiting for an
// event.
void keep_passes_from_waiting() {}

} // namespace

void XInputTest::SetUp() {
    // The window must be made on the private server, so DISPLAY is set before GLTest::SetUp runs.
    ASSERT_FALSE(display.name().empty()) << "the private X server did not start";
    if (const char* d = std::getenv("DISPLAY")) {
        had_display_ = true;
        saved_display_ = d;
    }
    setenv("DISPLAY", display.name().c_str(), 1);
    GLTest::SetUp();
    if (HasFatalFailure()) {
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWMInfo(&info), 1) << SDL_GetError();
    window = info.info.x11.window;
    top_window = info.info.x11.wmwindow;

    // The recorded position outlives each test, so a stale match from an earlier test could end
    // move_pointer at once.
    seen_x = seen_y = -1;
    quil::set_motion_handler(record_motion);
    quil::set_idle_handler(keep_passes_from_waiting);
    // The top-level window is the one that gets the keys, so it takes the focus; --sync makes
    // xdotool return only once it has.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(top_window)}));
    // The second move always makes a motion event, wherever the pointer was.
    ASSERT_TRUE(move_pointer(1, 1));
    ASSERT_TRUE(move_pointer(0, 0));
}

void XInputTest::TearDown() {
    quil::remove_motion_handler(record_motion);
    quil::remove_idle_handler(keep_passes_from_waiting);
    GLTest::TearDown();
    if (had_display_) {
        setenv("DISPLAY", saved_display_.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

bool XInputTest::xdotool(std::vector<std::string> args) {
    for (std::string& a : args) {
        if (a == "%w") {
            a = std::to_string(window);
        }
    }
    RunResult r = run_program("/usr/bin/xdotool", args, dir.path(), {"DISPLAY=" + display.name()},
                              deadline_ms);
    EXPECT_EQ(r.status, 0) << "xdotool failed: " << r.err;
    return r.status == 0;
}

bool XInputTest::move_pointer(int x, int y) {
    // A move to the spot already reached brings no motion event, so pumping for one would only run
    // into the deadline.
    if (seen_x == x && seen_y == y) {
        return true;
    }
    return xdotool({"mousemove", "--window", "%w", std::to_string(x), std::to_string(y)}) &&
           pump_until([=] { return seen_x == x && seen_y == y; });
}

bool XInputTest::pump_until(const std::function<bool()>& condition) {
    bool held = wait_until(
        [&] {
            quil::loop_pass();
            return condition();
        },
        deadline_ms);
    EXPECT_TRUE(held) << "the expected events did not arrive within " << deadline_ms << " ms";
    return held;
}
