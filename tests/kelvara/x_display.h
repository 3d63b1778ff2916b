// A private X server for the tests that send the demo window real X events,
// so that parallel tests on one shared display cannot reach each other's
// windows; and the events a window manager would send.
#ifndef TESTS_KELVARA_X_DISPLAY_H
#define TESTS_KELVARA_X_DISPLAY_H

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
