// How a program on the engine ends on a signal. A termination request
// (SIGINT, SIGTERM, SIGHUP) is only recorded by its handler and served by a
// safe point of the main thread: the message, the tear-down, status 255; the
// same request again (within repeat_window_ms) is dropped. What cannot wait
// for one (a fault, a request past its deadline, a second request, one after
// the end) ends the process at once, from the main thread: an unfinished
// frame removed before anything is written, the message, status 255, nothing
// else, and a timer bounds its last writes. The handlers touch nothing but
// lock-free atomics and calls that are safe in them.
#include "korvite/ending.h"

#include "common/log.h"
#include "common/timer.h"
#include "korvite/image.h"
#include "window/quil_events.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace {

// Seconds that the last writes of a process ending at once may take (a
// terminal that takes no output, a file system that hangs) before it ends
// without them.
constexpr unsigned int last_write_seconds = 2;

// How far the program is on its way out. A termination request is served
// by a safe point while running; during an ending for another reason (the exit
// handlers run) at that ending's end; after that, and during the tear-down on
// a request, by nothing: a request then ends the process at once.
enum Stage {
    running,
    ending,
    tearing_down,
    ended
};
std::atomic<int> stage{running};

// The termination request (SIGINT, SIGTERM or SIGHUP) being served; 0 while
// there is none. The first request is the one reported.
std::atomic<int> pending_signal{0};
// When the first request came, on the monotonic clock; time_none before.
std::atomic<std::uint32_t> first_request_ms{time_none};
// Set once the request's message was given (or is being given).
std::atomic<bool> reported{false};
// The seconds of the deadline armed last, which its message names.
std::atomic<unsigned int> deadline_seconds{0};

// Set by the first fault; a fault after that (inside the handler, or in
// another thread) ends the process at once with a short line.
std::atomic_flag fault_seen = ATOMIC_FLAG_INIT;

// The handlers read and change these: only lock-free atomics are safe there.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<unsigned int>::is_always_lock_free &&
              std::atomic<std::uint32_t>::is_always_lock_free);

const int termination_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The lines written from a handler may interrupt any code, the logger's
// included, so they are formatted with these helpers and written by
// log_line_from_signal, both safe there.
std::size_t append(char* buf, std::size_t len, std::size_t cap, const char* s) {
    while (*s && len + 1 < cap) {
        buf[len++] = *s++;
    }
    buf[len] = '\0';
    return len;
}

std::size_t append_uint(char* buf, std::size_t len, std::size_t cap, unsigned int u) {
    char digits[16];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u && n < 15);
    char text[16];
    for (int i = 0; i < n; ++i) {
        text[i] = digits[n - 1 - i];
    }
    text[n] = '\0';
    return append(buf, len, cap, text);
}

// "<before><number><after>" to standard error and the log.
void say(const char* before, unsigned int number, const char* after) {
    char line[128];
    std::size_t len = append(line, 0, sizeof line, before);
    len = append_uint(line, len, sizeof line, number);
    len = append(line, len, sizeof line, after);
    log_line_from_signal(line, len);
}

// The message exactly as error() shows and logs it: its text carries a
// newline of its own, then the logger's.
void say_signal(int sig) {
    say("E: It seems this is the end... caught signal ", static_cast<unsigned int>(sig),
        ", exiting...\n\n");
}

void say_at_once(int sig) {
    say("E: caught signal ", static_cast<unsigned int>(sig),
        " while shutting down, exiting at once\n");
}

// What a safe point tears down before it exits (not owned); null for none.
void (*registered_teardown)() = nullptr;

// The thread that installed the handlers: the program's main thread, the
// only one that saves frames.
pthread_t main_thread;

// The fault's message, chosen where it is written: the first fault of a
// running program gives the termination message, any other the short line.
void say_fault(int sig) {
    if (fault_seen.test_and_set() || stage != running) {
        say_at_once(sig);
    } else {
        say_signal(sig);
    }
}

// The last timer of a thread that gave up waiting for the main thread.
void given_up_timer_handler(int) {
    _exit(255);
}

// Safe here: the timer is armed only once the main thread is inside a path
// that ends the process at once, never while it creates a frame's file.
void last_timer_handler(int) {
    remove_unfinished_image();
    _exit(255);
}

// Armed before the last writes of a path that ends the process at once: the
// writes are made not to block, and whatever still does, the process ends.
// It replaces any deadline, which the path no longer needs.
void arm_last_timer(void (*handler)(int)) {
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
    alarm(last_write_seconds);
}

// A path that ends the process at once removes the unfinished frame, and
// from another thread (a signal sent to the process may land on any, a fault
// may strike in the driver's) that removal would race the frame's creation.
// There the signal goes on to the main thread, and this thread waits for the
// end it brings. Should the main thread never take it (held in the kernel),
// the process ends all the same, with the last words given (or none), and
// without the removal, which the main thread may be in the middle of.
void hand_to_main_thread(int sig, void (*last_words)(int)) {
    if (pthread_equal(pthread_self(), main_thread)) {
        return;
    }
    pthread_kill(main_thread, sig);
    struct timespec left = {last_write_seconds + 1, 0};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    if (last_words) {
        arm_last_timer(given_up_timer_handler);
        last_words(sig);
    }
    _exit(255);
}

// The start of every path that ends the process at once, on the main thread:
// the unfinished frame goes before anything is written, since a write may
// hold the path until the last timer ends it.
void begin_end_at_once() {
    remove_unfinished_image();
    arm_last_timer(last_timer_handler);
}

// The request was not served in time: before a safe point, the program is
// stuck in a call that does not return (an open of a FIFO, the read of a huge
// file); after one, the tear-down is (an X server that does not answer). It
// ends here, without the rest.
void deadline_handler(int sig) {
    hand_to_main_thread(sig, nullptr);
    begin_end_at_once();
    if (!reported.exchange(true)) {
        say_signal(pending_signal);
    }
    if (stage != running) {
        say("E: shutting down took longer than ", deadline_seconds, " seconds, exiting at once\n");
    }
    _exit(255);
}

void arm_deadline(unsigned int seconds) {
    struct sigaction sa = {};
    sa.sa_handler = deadline_handler;
    sigemptyset(&sa.sa_mask);
    // Not deferred, so that the last timer, armed inside the handler, can
    // still interrupt it.
    sa.sa_flags = SA_NODEFER;
    sigaction(SIGALRM, &sa, nullptr);
    deadline_seconds = seconds;
    alarm(seconds);
}

// A request that no safe point will serve: a second one (the user insists,
// the program may be stuck), or one after the program's end.
[[noreturn]] void end_on_request(int sig) {
    hand_to_main_thread(sig, nullptr);
    begin_end_at_once();
    const int now = stage;
    if (now == ended) {
        say_signal(sig);
        _exit(255);
    }
    // The first request's message, unless given already: a tear-down that
    // has just begun may not have written it yet.
    if (!reported.exchange(true)) {
        say_signal(pending_signal);
    }
    if (now != running) {
        say_at_once(sig);
    }
    _exit(255);
}

// The engine's millisecond clock, which a handler may read (the monotonic
// clock); never time_none, which stands for no request.
std::uint32_t request_time_ms() {
    const std::uint32_t ms = sys_get_msec();
    return ms == time_none ? ms - 1 : ms;
}

// SIGINT, SIGTERM and SIGHUP: the interrupted code may hold any lock (Xlib's
// while it waits for the X server, the allocator's), so nothing is torn down
// here; the first request is recorded with its deadline, one within
// repeat_window_ms of it is the same request and dropped, and any later one
// ends the process at once. The stage is read after the request is recorded:
// an ending that begins before that sees the request. The first request's
// time is set before the request itself, so that a request on another thread
// that finds one recorded also finds its time. After the end nothing is
// dropped: a request there ends the process, and one that another thread
// recorded comes to the main thread again, handed on, and is no repeat.
void termination_handler(int sig) {
    const int saved_errno = errno;
    const std::uint32_t arrived = request_time_ms();
    std::uint32_t no_time = time_none;
    first_request_ms.compare_exchange_strong(no_time, arrived);
    int none = 0;
    const bool first = pending_signal.compare_exchange_strong(none, sig);
    const int now = stage;
    if (!first && now != ended && arrived - first_request_ms < repeat_window_ms) {
        errno = saved_errno;
        return;
    }
    if (!first || now == ended) {
        end_on_request(sig);
    }
    arm_deadline(now == running ? termination_deadline_seconds : teardown_deadline_seconds);
    errno = saved_errno;
}

// SIGSEGV, SIGILL and SIGFPE: the interrupted code cannot go on, and what it
// held (the allocator's state, Xlib's lock) cannot be used again, so the
// process ends here: no tear-down and no exit handlers, which would free,
// lock or draw through it.
void fault_handler(int sig) {
    hand_to_main_thread(sig, say_fault);
    begin_end_at_once();
    say_fault(sig);
    _exit(255);
}

sigset_t termination_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : termination_signals) {
        sigaddset(&set, sig);
    }
    return set;
}

} // namespace

// SIGSEGV, SIGILL, SIGTERM, SIGFPE and SIGINT, in this order, then SIGHUP.
void install_signal_handlers() {
    main_thread = pthread_self();
    struct sigaction fault = {};
    fault.sa_handler = fault_handler;
    sigemptyset(&fault.sa_mask);
    // Not deferred, so that a fault inside the handler reaches its guard
    // instead of being held blocked (which would kill the process outright).
    fault.sa_flags = SA_NODEFER;
    struct sigaction termination = {};
    termination.sa_handler = termination_handler;
    // One request at a time in a thread, so that only the first arms the
    // deadline.
    termination.sa_mask = termination_set();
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

void handle_pending_signal() {
    const int sig = pending_signal;
    int from = running;
    // During an ending for another reason, its end serves the request.
    if (!sig || !stage.compare_exchange_strong(from, tearing_down)) {
        return;
    }
    // The tear-down and the exit handlers may take long (a sanitized build's
    // do) and still report the run, but not for ever.
    arm_deadline(teardown_deadline_seconds);
    // The logger's message, written so that a standard error or a log that
    // would block cannot hold it up.
    reported = true;
    say_signal(sig);
    if (registered_teardown) {
        registered_teardown();
    }
    exit(-1);
}

void set_teardown(void (*teardown)()) {
    registered_teardown = teardown;
}

void begin_ending() {
    int from = running;
    if (stage.compare_exchange_strong(from, ending) && pending_signal) {
        // A request that came after the last safe point: the ending is now
        // its tear-down.
        arm_deadline(teardown_deadline_seconds);
    }
}

void finish_ending() {
    // The look at the request and the change of stage are one step for this
    // thread: a request comes either before (served here) or after (ends at
    // once).
    const sigset_t requests = termination_set();
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &requests, &old);
    int sig = pending_signal;
    int from = ending;
    if (!sig && stage.compare_exchange_strong(from, ended)) {
        // Another thread takes requests meanwhile: one that it recorded
        // after the look above may have seen the stage before its change.
        sig = pending_signal;
        from = ended;
    }
    // Past "ending", the program is ending on the request already.
    const bool serve = sig && stage.compare_exchange_strong(from, tearing_down);
    if (!serve) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return;
    }
    reported = true;
    say_signal(sig);
    // Inside exit: what was printed is flushed here, since the exit cannot
    // be called again and its own flush does not come.
    std::fflush(nullptr);
    _exit(255);
}
