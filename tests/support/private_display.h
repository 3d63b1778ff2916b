// A private X server for the tests that send a program's window real X
// events: XTEST input goes to whatever window lies under the pointer, so on a
// display shared with other tests' windows the events could reach another
// program. Also the requests a window manager would send.
#ifndef TESTS_SUPPORT_PRIVATE_DISPLAY_H
#define TESTS_SUPPORT_PRIVATE_DISPLAY_H

#include <string>
#include <sys/types.h>

class PrivateDisplay {
public:
    // Starts an Xvfb screen like the one the GL tests use; name() is empty
    // (with a test failure) when it does not come up.
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N", the value for DISPLAY.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// Asks the window to close as a window manager does: a WM_DELETE_WINDOW
// client message. False when the display or the window cannot be reached.
bool send_close_request(const std::string& display, unsigned long window);

// The colour 0xRRGGBB of the window's pixel at (x, y), as the X server shows
// it; false when it cannot be read.
bool window_pixel(const std::string& display, unsigned long window, int x, int y,
                  unsigned long* rgb);

#endif
