/*
 * Runs a private Xvfb server for as long as a PrivateDisplay lives, and sends that server requests
 * through Xlib. The constructor forks Xvfb with its output sent to /dev/null, reads the display
 * number that Xvfb writes into a pipe, and stores ":N". The destructor terminates the child and
 * reaps it. send_close_request and window_pixel each open their own connection to the named
 * display, act on one window and close the connection again.
 */
#include "support/private_display.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each poll waits this long for the next byte of the number, so the limit applies per byte, not to
// the whole read.
constexpr int start_timeout_ms = 20000;

} // namespace

PrivateDisplay::PrivateDisplay() {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    // Xvfb picks a free display number itself and writes it to the pipe once
    // it accepts clients. -noreset: SDL opens and closes a probing connection
    // before its real one.
    std::string fd_arg = std::to_string(fds[1]);
    // The child keeps only the write end and the parent only the read end, so the parent sees end
    // of file if Xvfb exits without writing.
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd_arg.c_str(), "-screen", "0", "1024x768x24",
              "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit skips the exit handlers and static destructors of
        // the forked copy.
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    char c;
    // Reads one byte at a time up to the newline; a timeout, end of file or error ends the loop
    // with whatever digits have arrived.
    while (poll(&p, 1, start_timeout_ms) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    // pid_ stays set on this path, so the destructor still stops the child.
    if (number.empty()) {
        ADD_FAILURE() << "Xvfb did not start";
        return;
    }
    name_ = ":" + number;
}

PrivateDisplay::~PrivateDisplay() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool send_close_request(const std::string& display, unsigned long window) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) {
        return false;
    }
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes only to the window's own client; XSync waits for the
    // server to handle the request before the connection closes.
    Status sent = XSendEvent(dpy, window, False, NoEventMask, &ev);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return sent != 0;
}

bool window_pixel(const std::string& display, unsigned long window, int x, int y,
                  unsigned long* rgb) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) {
        return false;
    }
    // The window's picture includes what its child windows (SDL's drawing
    // window) show.
    XImage* image = XGetImage(dpy, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image) {
        *rgb = XGetPixel(image, 0, 0) & 0xFFFFFFul;
        XDestroyImage(image);
    }
    XCloseDisplay(dpy);
    return image != nullptr;
}
