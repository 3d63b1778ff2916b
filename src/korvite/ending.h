// How a program on the engine ends on a signal: the handlers of the
// termination requests and of the faults, the safe point that serves a
// request, and the bracket of the program's own ending.
#ifndef KORVITE_ENDING_H
#define KORVITE_ENDING_H

#include <cstdint>

// SIGINT, SIGTERM and SIGHUP (unless it is ignored, as under nohup) are
// recorded for the next safe point; SIGSEGV, SIGILL and SIGFPE end the
// program at once; SIGPIPE and SIGXFSZ are ignored, so that such a write
// fails and is reported instead of killing the program mid-frame. A program
// calls this first, before SDL starts: SDL then keeps these handlers instead
// of turning the termination signals into a quit event. Also makes
// handle_pending_signal the event loop's safe point.
//
// A fault ends the process where it struck: an unfinished image file
// removed, the message, status 255, and nothing else (no tear-down, no exit
// handlers), since the code it interrupted (the allocator's, Xlib's) cannot
// be entered again. Whatever thread a signal lands on, the main thread, which
// saves the frames, is the one that ends the process at once; one that does
// not take it within 3 s (held in the kernel) is not waited for: the thread
// that took the signal ends the process, with a fault's message but without
// the removal, which could race the creation of that file.
void install_signal_handlers();

// A safe point: when a termination signal has arrived, reports it, runs the
// tear-down that set_teardown registered and exits with status -1 (the
// program's exit handlers then run); otherwise returns at once. The event
// loop, each frame, each step of a long start-up and every ending of the
// program call this. A request that no safe point serves within
// termination_deadline_seconds (a call that never returns) ends the process
// at once: an unfinished image file removed, the message, status 255, no
// tear-down; so does a second request before that (the user insists). Once
// served, the tear-down and the exit handlers have teardown_deadline_seconds;
// a second request during them ends the process at once with 255. A request
// within repeat_window_ms of the first is that request again and is dropped.
void handle_pending_signal();
constexpr unsigned int termination_deadline_seconds = 15;
// About twenty times the slowest tear-down of a sanitized build on a loaded
// machine (0.5 s, leak check included); with the request's deadline, below
// the 30 s after which the tests take a program for hung.
constexpr unsigned int teardown_deadline_seconds = 10;
// One user action may deliver its request twice within milliseconds (a
// closed terminal: bash passes SIGHUP on to its job and the kernel sends it
// too; Ctrl-C under `timeout --foreground`, which passes SIGINT on), while a
// deliberate second Ctrl-C comes a good deal later.
constexpr std::uint32_t repeat_window_ms = 500;

// The tear-down that a safe point runs before it exits: the graphics context
// registers its own when it installs the handlers, so that the ending knows
// nothing of what it tears down. Null for none.
void set_teardown(void (*teardown)());

// The program's exit handler calls these first and last. A termination
// request that arrives in between, while the program ends for another reason,
// is served at the end: the message and status 255 (a second one, or one that
// comes after the end, ends the process at once). Nothing when the program
// is ending on a request already.
void begin_ending();
void finish_ending();

#endif
