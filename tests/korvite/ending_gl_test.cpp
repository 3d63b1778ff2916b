#include "korvite/ending.h"

#include "common/log.h"
#include "korvite/gfx_context.h"
#include "korvite/gl_status.h"
#include "support/gl_fixture.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

// The tests run with a context, so that a tear-down has something to tear
// down and says so.
using EndingTest = GLTest;

// What destroying the context logs: both resource managers, then SDL.
const char teardown_lines[] = "I: 3d engine shutting down...\n"
                              "I: Shutting down texture manager, destroying all textures...\n"
                              "I: Shutting down shader manager, destroying all shaders...\n"
                              "I: Shutting down SDL...\n";

// For the death tests that end the process at once: no exit handler runs to
// remove the working directory, so it goes first.
void remove_working_dir() {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::current_path(), ec);
}

// For the death tests: at exit, show the log on stderr.
void dump_log() {
    fprintf(stderr, "LOG<%s>\n", read_file("korvite.log").c_str());
}

void say_exit_handler_ran() {
    fputs("an exit handler ran\n", stderr);
}

void fault_at_exit() {
    raise(SIGSEGV);
}

void hang_at_exit() {
    for (;;) {
        pause();
    }
}

const char signal_line[] = "E: It seems this is the end... caught signal 15, exiting...\n\n";

// Called only after a request: sleeps until any request from now on lies
// past the repeat window of the first, and is a request of its own.
void wait_past_the_repeat_window() {
    std::this_thread::sleep_for(std::chrono::milliseconds(repeat_window_ms + 100));
}

} // namespace

// A request that the next call of alarm() raises once the timer is set: the
// ending arms its deadlines with alarm(), so this lands a request at the
// moment the safe point arms the tear-down's deadline, before its message.
// 0 for none.
static int request_in_alarm = 0;

extern "C" unsigned int alarm(unsigned int seconds) {
    using Alarm = unsigned int (*)(unsigned int);
    static const Alarm real = reinterpret_cast<Alarm>(dlsym(RTLD_NEXT, "alarm"));
    const int sig = request_in_alarm;
    request_in_alarm = 0;
    const unsigned int left = real(seconds);
    if (sig) {
        raise(sig);
    }
    return left;
}

namespace {

// The handler only records the request: the program goes on to its next safe
// point, which reports it, tears down and exits with 255.
TEST_F(EndingTest, TerminationSignalEndsTheProgramAtTheNextSafePoint) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            remove_dir_at_exit();
            atexit(dump_log);
            handle_pending_signal(); // nothing pending: returns
            raise(SIGTERM);
            fputs("still running\n", stderr);
            handle_pending_signal();
            fputs("after the safe point\n", stderr);
        },
        testing::ExitedWithCode(255),
        AllOf(HasSubstr(std::string("still running\n") + signal_line),
              HasSubstr(std::string(signal_line) + teardown_lines + ">"),
              Not(HasSubstr("after the safe point"))));
}

TEST_F(EndingTest, FaultDuringTheExitHandlersDoesNotReenterTheHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            atexit(fault_at_exit);
            remove_dir_at_exit();
            atexit(dump_log); // runs first
            raise(SIGTERM);
            handle_pending_signal();
        },
        testing::ExitedWithCode(255),
        AllOf(HasSubstr(signal_line),
              HasSubstr("E: caught signal 11 while shutting down, exiting at once\n"),
              Not(HasSubstr("caught signal 11, exiting")),
              HasSubstr(std::string(teardown_lines) + ">")));
}

TEST_F(EndingTest, EachInstalledSignalIsHandled) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int sig : {SIGSEGV, SIGILL, SIGTERM, SIGFPE, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        std::string line = "caught signal " + std::to_string(sig) + ", exiting...";
        EXPECT_EXIT(
            {
                remove_dir_at_exit();
                raise(sig);
                // Only the termination requests come back here.
                if (sig == SIGTERM || sig == SIGINT || sig == SIGHUP) {
                    handle_pending_signal();
                }
                exit(3);
            },
            testing::ExitedWithCode(255), HasSubstr(line));
    }
}

// In a process that is to end at once: the working directory goes first; an
// exit handler, were one to run, says so; and the tear-down's information,
// were it to run, shows on standard error.
void watch_the_ending() {
    remove_working_dir();
    atexit(say_exit_handler_ran);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    setvbuf(stdout, nullptr, _IONBF, 0);
}

// A fault may strike inside the allocator or with a lock held: the process
// ends where it struck, with the message and 255, and neither the tear-down
// nor the exit handlers (which would free, lock and draw again) run.
TEST_F(EndingTest, FaultEndsTheProcessWithoutTearDownOrExitHandlers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int sig : {SIGSEGV, SIGILL, SIGFPE}) {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(
            {
                watch_the_ending();
                raise(sig);
                fputs("still running\n", stderr);
            },
            testing::ExitedWithCode(255),
            AllOf(HasSubstr("E: It seems this is the end... caught signal " + std::to_string(sig) +
                            ", exiting...\n\n"),
                  Not(HasSubstr("shutting down")), Not(HasSubstr("an exit handler ran")),
                  Not(HasSubstr("still running"))));
    }
}

// A second request before a safe point served the first (the program may be
// stuck in a frame) ends the process at once, as a user who insists expects:
// the first request's message, 255, and neither the tear-down nor the exit
// handlers.
TEST_F(EndingTest, SecondRequestBeforeASafePointEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            watch_the_ending();
            raise(SIGTERM);
            fputs("after the first request\n", stderr);
            wait_past_the_repeat_window();
            raise(SIGINT);
            fputs("after the second request\n", stderr);
            handle_pending_signal();
        },
        testing::ExitedWithCode(255),
        AllOf(HasSubstr(std::string("after the first request\n") + signal_line),
              Not(HasSubstr("after the second request")), Not(HasSubstr("shutting down")),
              Not(HasSubstr("an exit handler ran"))));
}

// One action that delivers its request twice (a closed terminal, Ctrl-C
// under timeout) is one request: the repeat is dropped without a trace (errno
// as it was, the first request's deadline left alone), and the safe point
// ends the run as for one request, its exit handlers included.
TEST_F(EndingTest, RepeatWithinTheWindowIsTheSameRequest) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int repeat : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(repeat);
        EXPECT_EXIT(
            {
                remove_dir_at_exit();
                atexit(say_exit_handler_ran);
                dup2(STDERR_FILENO, STDOUT_FILENO);
                setvbuf(stdout, nullptr, _IONBF, 0);
                raise(SIGTERM);
                // A deadline of a length that no request arms, so that a
                // repeat that armed one shows.
                alarm(100);
                errno = EDOM;
                raise(repeat);
                fprintf(stderr, "after the repeat: errno %s, deadline in %u s\n",
                        errno == EDOM ? "kept" : "changed", alarm(100));
                handle_pending_signal();
            },
            testing::ExitedWithCode(255),
            AllOf(HasSubstr("after the repeat: errno kept, deadline in 100 s\n" +
                            std::string(signal_line) + teardown_lines),
                  HasSubstr("an exit handler ran"), Not(HasSubstr("while shutting down"))));
    }
}

// A write past the file-size limit, or to a pipe that nobody reads any more,
// fails (and is reported) instead of killing the program.
TEST_F(EndingTest, WriteSignalsAreIgnored) {
    for (int sig : {SIGXFSZ, SIGPIPE}) {
        SCOPED_TRACE(sig);
        struct sigaction sa = {};
        ASSERT_EQ(sigaction(sig, nullptr, &sa), 0);
        EXPECT_EQ(sa.sa_handler, SIG_IGN);
    }
}

// A program started with SIGHUP ignored (nohup) was asked to outlive its
// terminal; installing the handlers again changes nothing either.
TEST_F(EndingTest, IgnoredHangupStaysIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            remove_dir_at_exit();
            signal(SIGHUP, SIG_IGN);
            install_signal_handlers();
            install_signal_handlers();
            raise(SIGHUP);
            handle_pending_signal();
            fputs("still running\n", stderr);
            exit(3);
        },
        testing::ExitedWithCode(3), AllOf(HasSubstr("still running"), Not(HasSubstr("caught"))));
}

void say_deadline_at_exit() {
    fprintf(stderr, "deadline in %u s\n", alarm(0));
}

// Once a safe point serves the request, its deadline gives way to the
// tear-down's own: a slow tear-down runs to its end, but not for ever.
TEST_F(EndingTest, SafePointGivesTheTearDownADeadlineOfItsOwn) {
    static_assert(teardown_deadline_seconds < termination_deadline_seconds,
                  "the test tells the deadlines apart by their length");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            atexit(say_deadline_at_exit);
            remove_dir_at_exit();
            raise(SIGTERM);
            handle_pending_signal();
        },
        testing::ExitedWithCode(255),
        AllOf(HasSubstr(signal_line), testing::ContainsRegex("deadline in ([1-9]|10) s\n")));
}

void request_at_exit() {
    wait_past_the_repeat_window();
    raise(SIGINT);
    fputs("still running after the second request\n", stderr);
}

// After a safe point served a request: a tear-down that never ends is cut
// short at its deadline, and a second request ends the process at once.
TEST_F(EndingTest, TearDownOnARequestIsBounded) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        void (*at_exit)();
        const char* line;
    };
    const Case cases[] = {
        {"a tear-down that hangs", hang_at_exit,
         "E: shutting down took longer than 10 seconds, exiting at once\n"},
        {"a second request", request_at_exit,
         "E: caught signal 2 while shutting down, exiting at once\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                remove_working_dir();
                atexit(c.at_exit);
                raise(SIGTERM);
                handle_pending_signal();
            },
            testing::ExitedWithCode(255),
            AllOf(HasSubstr(signal_line), HasSubstr(c.line), Not(HasSubstr("still running"))));
    }
}

// A second request that lands after the safe point has moved to the
// tear-down, before its message, ends the process at once; the first
// request's message still comes, once and before that line.
TEST_F(EndingTest, SecondRequestAsTheTearDownBeginsFollowsTheFirstRequestsMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            watch_the_ending();
            raise(SIGTERM);
            wait_past_the_repeat_window();
            request_in_alarm = SIGINT;
            handle_pending_signal();
        },
        testing::ExitedWithCode(255),
        AllOf(HasSubstr(std::string(signal_line) +
                        "E: caught signal 2 while shutting down, exiting at once\n"),
              Not(HasSubstr(std::string(signal_line) + signal_line)),
              Not(HasSubstr("shutting down...")), Not(HasSubstr("an exit handler ran"))));
}

// The program's exit handler brackets its work with begin_ending and
// finish_ending: a request that comes in between is served at the end, one
// more ends the process at once, and so does one after the end.
TEST_F(EndingTest, RequestDuringAnOrdinaryEndingIsServedAtItsEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::vector<int> during; // requests between the two calls
        bool apart;              // each past the repeat window of the first
        int after;               // a request after finish_ending, or 0
        int status;
        std::string output;
    };
    const Case cases[] = {
        {"no request", {}, false, 0, 4, "statistics\nafter the end\n"},
        {"a request", {SIGTERM}, false, 0, 255, std::string("statistics\n") + signal_line},
        {"two requests",
         {SIGTERM, SIGINT},
         true,
         0,
         255,
         std::string(signal_line) + "E: caught signal 2 while shutting down, exiting at once\n"},
        {"a repeated request",
         {SIGTERM, SIGINT},
         false,
         0,
         255,
         std::string("statistics\n") + signal_line},
        {"a request after the end",
         {},
         false,
         SIGHUP,
         255,
         "statistics\nE: It seems this is the end... caught signal 1, exiting...\n\n"},
    };
    // The log's directory is gone (no exit handler would remove it), which
    // the logger may add a line about; what comes after the expected output
    // tells whether the program went on.
    auto ended = [](bool goes_on) -> testing::Matcher<const std::string&> {
        if (goes_on) {
            return HasSubstr("after the end");
        }
        return Not(HasSubstr("after the end"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                remove_working_dir();
                begin_ending();
                // A safe point leaves the request to the end of the ending.
                for (std::size_t i = 0; i < c.during.size(); ++i) {
                    if (c.apart && i > 0) {
                        wait_past_the_repeat_window();
                    }
                    raise(c.during[i]);
                    handle_pending_signal();
                }
                fputs("statistics\n", stderr);
                finish_ending();
                if (c.after) {
                    raise(c.after);
                }
                fputs("after the end\n", stderr);
                exit(4);
            },
            testing::ExitedWithCode(c.status), AllOf(HasSubstr(c.output), ended(c.status != 255)));
    }
}

// After the end nothing serves a request: one that another thread takes is
// handed on to the main thread, which ends the process with its message
// rather than take it for a repeat of itself (the thread that took it would
// then end the process silently, seconds later).
TEST_F(EndingTest, RequestAfterTheEndOnAnotherThreadEndsTheProcessWithItsMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            remove_working_dir();
            begin_ending();
            finish_ending();
            std::thread([] { raise(SIGHUP); }).join();
            fputs("after the end\n", stderr);
            exit(4);
        },
        testing::ExitedWithCode(255),
        AllOf(HasSubstr("E: It seems this is the end... caught signal 1, exiting...\n\n"),
              Not(HasSubstr("after the end"))));
}

// A request that no safe point serves (the program waits for good, as on a
// FIFO that nobody opens) still ends it, within the deadline: the message,
// status 255, and no tear-down, which may be what hangs.
TEST_F(EndingTest, RequestThatNoSafePointServesEndsTheProgramAtItsDeadline) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            remove_working_dir();
            atexit(dump_log);
            int fds[2];
            if (pipe(fds) != 0) {
                exit(3);
            }
            raise(SIGTERM);
            // A wait far past the deadline, for a program that would hang.
            pollfd never = {};
            never.fd = fds[0];
            never.events = POLLIN;
            poll(&never, 1, 60000);
            exit(3);
        },
        testing::ExitedWithCode(255), AllOf(HasSubstr(signal_line), Not(HasSubstr("LOG<"))));
}

// Ends the process with status 7 after the seconds, from a thread that takes
// no signal: a death test whose code hangs fails instead of running on.
void end_a_hang_after(unsigned int seconds) {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    std::thread([seconds] {
        sleep(seconds);
        _exit(7);
    }).detach();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// A fault in another thread is handed to the main thread, which ends the
// process; one that the main thread does not take (held in the kernel; here
// it blocks the signal) is still reported, by the thread the fault struck,
// and the process ends with 255.
TEST_F(EndingTest, FaultThatTheMainThreadDoesNotTakeIsStillReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            remove_working_dir();
            end_a_hang_after(30);
            int go[2];
            if (pipe(go) != 0) {
                exit(3);
            }
            // Started before the main thread blocks the fault, which it
            // would inherit.
            std::thread struck([&go] {
                char c;
                if (read(go[0], &c, 1) == 1) {
                    raise(SIGSEGV);
                }
            });
            sigset_t fault;
            sigemptyset(&fault);
            sigaddset(&fault, SIGSEGV);
            pthread_sigmask(SIG_BLOCK, &fault, nullptr);
            if (write(go[1], "g", 1) != 1) {
                exit(3);
            }
            struck.join();
            exit(3);
        },
        testing::ExitedWithCode(255),
        HasSubstr("E: It seems this is the end... caught signal 11, exiting...\n\n"));
}

// The deadline's own path cannot block: not on a standard error that nobody
// reads (a full pipe), nor on a FIFO at the log's name that nobody opens.
TEST_F(EndingTest, DeadlineEndsTheProgramWhateverItsOutputsAre) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::error_code ec;
            std::filesystem::remove("korvite.log", ec);
            if (mkfifo("korvite.log", 0666) != 0) {
                exit(3);
            }
            int full[2];
            int never_written[2];
            if (pipe(full) != 0 || pipe(never_written) != 0) {
                exit(3);
            }
            fcntl(full[1], F_SETFL, O_NONBLOCK);
            const char block[4096] = {};
            while (write(full[1], block, sizeof block) > 0) {
            }
            fcntl(full[1], F_SETFL, 0);
            dup2(full[1], STDERR_FILENO);
            end_a_hang_after(termination_deadline_seconds + 30);
            raise(SIGTERM);
            pollfd never = {};
            never.fd = never_written[0];
            never.events = POLLIN;
            poll(&never, 1, 120000);
            exit(3);
        },
        testing::ExitedWithCode(255), "");
}

} // namespace
