// Bringing the engine's graphics up and down: the start of OpenGL on top of
// the toolkit's video mode, and the signal handlers.
#include "korvite/gfx_context.h"

#include "common/log.h"
#include "korvite/gl_status.h"
#include "korvite/glext.h"
#include "korvite/image.h"
#include "korvite/render_state.h"
#include "korvite/sdrman.h"
#include "korvite/sys_caps.h"
#include "korvite/texman.h"
#include "window/quil_events.h"
#include "window/quil_video.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const log_name = "korvite.log";
const char* const ext_log_name = "gl_ext.log";

// Seconds that the tear-down after a fault may take before the process ends
// at once: the fault may have struck with a lock held that the tear-down
// needs.
constexpr unsigned int fault_shutdown_seconds = 5;

// The termination request (SIGINT, SIGTERM or SIGHUP) that the next safe
// point acts on; 0 while there is none.
volatile std::sig_atomic_t pending_signal = 0;

// Set once the program has begun to end on a signal; a fault that arrives
// after that (during the tear-down or the exit handlers, or in another
// thread) ends the process at once instead of running it all again.
std::atomic_flag ending_on_signal = ATOMIC_FLAG_INIT;

const int termination_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The report of a fault may interrupt any code, the logger's included, so
// it formats with these helpers and writes with write(2), both safe there.
std::size_t append(char* buf, std::size_t len, std::size_t cap, const char* s) {
    while (*s && len + 1 < cap) {
        buf[len++] = *s++;
    }
    buf[len] = '\0';
    return len;
}

std::size_t append_int(char* buf, std::size_t len, std::size_t cap, int v) {
    char digits[16];
    int n = 0;
    unsigned int u = v < 0 ? 0u - static_cast<unsigned int>(v) : static_cast<unsigned int>(v);
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u && n < 15);
    if (v < 0) {
        digits[n++] = '-';
    }
    char text[16];
    for (int i = 0; i < n; ++i) {
        text[i] = digits[n - 1 - i];
    }
    text[n] = '\0';
    return append(buf, len, cap, text);
}

void write_all(int fd, const char* buf, std::size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, buf, len);
        if (n <= 0) {
            return;
        }
        buf += n;
        len -= static_cast<std::size_t>(n);
    }
}

// The message exactly as error() would show and log it (its text carries a
// newline of its own, then the logger's), without the logger's shared buffer
// and stdio, which the interrupted code may be using.
void report_signal(int sig) {
    char line[128];
    std::size_t len = append(line, 0, sizeof line, "E: It seems this is the end... caught signal ");
    len = append_int(line, len, sizeof line, sig);
    len = append(line, len, sizeof line, ", exiting...\n\n");
    write_all(STDERR_FILENO, line, len);
    int fd = open(log_name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
        write_all(fd, line, len);
        close(fd);
    }
}

// A termination request that no safe point served in time: the program is
// stuck in a call that does not return (an open of a FIFO, the read of a
// huge file), so it ends here, without the tear-down.
void termination_deadline_handler(int) {
    report_signal(pending_signal);
    remove_unfinished_image();
    _exit(255);
}

// SIGINT, SIGTERM and SIGHUP: the interrupted code may hold any lock (Xlib's
// while it waits for the X server, the allocator's), so nothing is torn down
// here. The first request is the one reported, and its deadline stands.
void termination_handler(int sig) {
    if (pending_signal) {
        return;
    }
    pending_signal = sig;
    struct sigaction sa = {};
    sa.sa_handler = termination_deadline_handler;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
    alarm(termination_deadline_seconds);
}

void watchdog_handler(int) {
    const char text[] = "E: shutting down after a fault took too long, exiting at once\n";
    write_all(STDERR_FILENO, text, sizeof text - 1);
    _exit(255);
}

// SIGSEGV, SIGILL and SIGFPE: the interrupted code cannot go on, so the
// tear-down runs here, under a watchdog in case it waits for a lock that
// the interrupted code holds.
void fault_handler(int sig) {
    if (ending_on_signal.test_and_set()) {
        char line[96];
        std::size_t len = append(line, 0, sizeof line, "E: caught signal ");
        len = append_int(line, len, sizeof line, sig);
        len = append(line, len, sizeof line, " while shutting down, exiting at once\n");
        write_all(STDERR_FILENO, line, len);
        _exit(255);
    }
    report_signal(sig);
    remove_unfinished_image();
    struct sigaction sa = {};
    sa.sa_handler = watchdog_handler;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
    alarm(fault_shutdown_seconds);
    destroy_graphics_context();
    exit(-1);
}

bool start_gl() {
    const char* fname = "start_gl";
    SysCaps caps = get_system_capabilities();
    if (!meets_min_requirements(caps)) {
        error("%s: Your system does not meet the minimum requirements (at least 2 texture units)",
              fname);
        return false;
    }
    if (!glext::fetch_multitexture()) {
        error("%s: OpenGL implementation less than 1.3 and could not load multitexturing ARB "
              "extensions",
              fname);
        return false;
    }
    if (caps.transpose_matrix) {
        glext::fetch_transpose_matrix();
        load_matrix_gl = load_matrix_transpose_arb;
    } else {
        load_matrix_gl = load_matrix_transpose_manual;
    }
    if (!glext::fetch_optional(caps)) {
        return false;
    }
    gc_valid = true;
    set_verbosity(3);
    set_default_states();
    return true;
}

} // namespace

// SIGSEGV, SIGILL, SIGTERM, SIGFPE and SIGINT, in this order, then SIGHUP.
void install_signal_handlers() {
    struct sigaction fault = {};
    fault.sa_handler = fault_handler;
    sigemptyset(&fault.sa_mask);
    // Not deferred, so that a fault inside the handler reaches its guard
    // instead of being held blocked (which would kill the process outright).
    fault.sa_flags = SA_NODEFER;
    struct sigaction termination = {};
    termination.sa_handler = termination_handler;
    sigemptyset(&termination.sa_mask);
    // One request at a time in a thread, so that only the first arms the
    // deadline.
    for (int sig : termination_signals) {
        sigaddset(&termination.sa_mask, sig);
    }
    termination.sa_flags = SA_RESTART;
    for (int sig : {SIGSEGV, SIGILL, SIGTERM, SIGFPE, SIGINT}) {
        bool is_termination = sig == SIGTERM || sig == SIGINT;
        sigaction(sig, is_termination ? &termination : &fault, nullptr);
    }
    // Closing the terminal asks the program to end like SIGTERM; a program
    // started with SIGHUP ignored (nohup) was asked to outlive it.
    struct sigaction hangup = {};
    if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN) {
        sigaction(SIGHUP, &termination, nullptr);
    }
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    sigaction(SIGPIPE, &ignore, nullptr);
    // The event loop serves a recorded request between its waits.
    quil::set_safe_point(handle_pending_signal);
}

bool create_graphics_context(const GraphicsInitParameters& params) {
    GraphicsInitParameters* live = get_graphics_init_parameters();
    *live = params;
    remove(log_name);
    remove(ext_log_name);
    set_log_filename(log_name);
    set_verbosity(2);

    if (!quil::init_graphics(live)) {
        return false;
    }
    install_signal_handlers();
    if (!start_gl()) {
        return false;
    }
    quil::init();
    return true;
}

bool create_graphics_context(int x, int y, bool fullscreen) {
    GraphicsInitParameters params;
    params.x = x;
    params.y = y;
    params.bpp = 32;
    params.depth_bits = 32;
    params.stencil_bits = 8;
    params.fullscreen = fullscreen;
    params.dont_care_flags = DONT_CARE_BPP | DONT_CARE_DEPTH | DONT_CARE_STENCIL;
    return create_graphics_context(params);
}

void destroy_graphics_context() {
    if (!gc_valid) {
        return;
    }
    gc_valid = false;
    info("3d engine shutting down...");
    destroy_textures();
    destroy_shaders();
    quil::destroy_graphics();
}

void handle_pending_signal() {
    const int sig = pending_signal;
    // A fault handler in another thread may already be ending the program.
    if (!sig || ending_on_signal.test_and_set()) {
        return;
    }
    // The tear-down runs to its end however long it takes (a sanitized
    // build's is slow), so that the run still reports itself.
    alarm(0);
    error("It seems this is the end... caught signal %d, exiting...\n", sig);
    destroy_graphics_context();
    exit(-1);
}
