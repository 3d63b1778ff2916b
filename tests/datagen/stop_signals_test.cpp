// A run ended by a signal while its files are in flight: the generator with
// every writer held once its temporary file exists, so the moment of the
// signal is known without any timing.
#include "data_fixture.h"
#include "datagen_main.h"
#include "launch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int deadline_ms = 300000; // generous: a loaded machine, a sanitizer build

// Up to count lines from the descriptor, fewer when it ends or the deadline
// passes first.
std::vector<std::string> read_lines(int fd, size_t count) {
    std::vector<std::string> lines;
    std::string partial;
    while (lines.size() < count) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, deadline_ms) <= 0) {
            break;
        }
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        partial.append(buf, static_cast<size_t>(n));
        for (size_t end; (end = partial.find('\n')) != std::string::npos;) {
            lines.push_back(partial.substr(0, end));
            partial.erase(0, end + 1);
        }
    }
    return lines;
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The held generator with pipes on its standard input and output; killed
// and reaped on destruction when it is still running.
class HeldRun {
public:
    HeldRun(const std::string& out, const std::string& work, int ignored_signal) {
        int in[2], from[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0) {
            return;
        }
        Launch how;
        how.argv = {HELD_DATAGEN_EXE, out};
        how.dir = work;
        how.ignored_signal = ignored_signal;
        how.stdin_fd = in[0];
        how.stdout_fd = from[1];
        pid = launch(how);
        close(in[0]);
        close(from[1]);
        release_fd = in[1];
        output_fd = from[0];
    }
    ~HeldRun() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(release_fd);
        close(output_fd);
    }
    HeldRun(const HeldRun&) = delete;
    HeldRun& operator=(const HeldRun&) = delete;

    // The wait status, or -1 when it did not end by the deadline.
    int wait() {
        const int status = wait_for(pid, deadline_ms);
        pid = -1;
        return status;
    }

    pid_t pid = -1;
    int release_fd = -1; // closing it lets the held writers go on
    int output_fd = -1;  // the temporaries' names, a line each
};

} // namespace

// Every writer holds its temporary file when the signal comes, so no file is
// complete: whatever the run leaves in the set is a temporary it failed to
// remove. It ends by that signal itself (a shell's status 128 + its number).
// A signal ignored from the start, as under nohup, stays ignored.
TEST(StopSignalsTest, ASignalRemovesEveryTemporaryInFlight) {
    struct Case {
        const char* name;
        std::vector<int> sent;
        int ignored;
        int ending;
    };
    const Case cases[] = {
        {"SIGINT", {SIGINT}, 0, SIGINT},
        {"SIGTERM", {SIGTERM}, 0, SIGTERM},
        {"SIGHUP", {SIGHUP}, 0, SIGHUP},
        {"SIGHUP ignored from the start, then SIGTERM", {SIGHUP, SIGTERM}, SIGHUP, SIGTERM},
    };
    const size_t writers = static_cast<size_t>(worker_threads());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir out, work;
        HeldRun run(out.path(), work.path(), c.ignored);
        ASSERT_GT(run.pid, 0);

        const std::vector<std::string> temps = read_lines(run.output_fd, writers);
        ASSERT_EQ(temps.size(), writers) << read_file(work.file("stderr"));
        for (const std::string& t : temps) {
            EXPECT_EQ(t.rfind(out.path() + "/", 0), 0u) << t;
            EXPECT_TRUE(exists(t)) << t;
        }
        for (int sig : c.sent) {
            ASSERT_EQ(kill(run.pid, sig), 0) << std::strerror(errno);
        }
        const int status = run.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.ending)
            << "wait status " << status << "\n"
            << read_file(work.file("stderr"));
        for (const std::string& t : temps) {
            EXPECT_FALSE(exists(t)) << t;
        }
        EXPECT_TRUE(files_under(out.path()).empty());
        EXPECT_EQ(read_file(work.file("stderr")), "");
    }
}
