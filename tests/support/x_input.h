// XInputTest: a GL test whose window receives real X input. The window lives
// on a private X server (DISPLAY is set before it is made), so no other
// window can take the events; xdotool sends them through the XTEST extension
// like a person's keyboard and mouse. The toolkit's queue is pumped with
// quil::loop_pass, an idle callback keeping each pass from waiting, until the
// events the test expects have been dispatched: xdotool returns before SDL
// has read them, and one pass may miss them on a loaded machine. The deadline
// only catches hangs.
//
// The window takes the keyboard focus and the pointer is inside it when a
// test starts. Events that never come cannot be waited for: wait for a later
// event that does come (the release after a drag, say) and check then.
#ifndef TESTS_SUPPORT_X_INPUT_H
#define TESTS_SUPPORT_X_INPUT_H

#include "support/gl_fixture.h"
#include "support/private_display.h"

#include <functional>
#include <string>
#include <vector>

class XInputTest : public GLTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs xdotool with the arguments on the private display; false, with a
    // test failure, when it fails. An argument "%w" stands for the window's id.
    bool xdotool(std::vector<std::string> args);
    // Moves the pointer to the window's pixel (x, y) and pumps until SDL has
    // reported the motion there.
    bool move_pointer(int x, int y);
    // Pumps the queue until the condition holds; false, with a test failure,
    // when the deadline passes first.
    bool pump_until(const std::function<bool()>& condition);

    PrivateDisplay display;
    // The SDL window that draws and gets the pointer events, and its
    // top-level window, which gets the keys.
    unsigned long window = 0, top_window = 0;

private:
    std::string saved_display_;
    bool had_display_ = false;
};

#endif
