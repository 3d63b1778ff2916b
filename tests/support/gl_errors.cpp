// The GL error check of the GL test processes: Mesa logs into an anonymous
// file of the process, which a test event listener reads around each test.
#include "support/gl_errors.h"

#include "support/mesa_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Mesa's log, read up to log_read. MESA_LOG_FILE names it through /proc by
// this process's id, so that a process inheriting the variable reaches this
// file and no file of its own. Plain values: the exit handler reads them.
int log_fd = -1;
off_t log_read = 0;
// Standard error as the process started: the copies of the reports get past
// a capture of standard error that a test may hold.
int console_fd = STDERR_FILENO;

// Why there is no log; empty when there is one.
std::string& log_failure() {
    static std::string why;
    return why;
}

// The reports of GL errors in the running test that it did not expect.
std::vector<std::string>& unexpected() {
    static std::vector<std::string> lines;
    return lines;
}

void write_console(const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(console_fd, p, left);
        if (n <= 0) {
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

std::string read_log() {
    std::string text;
    char buf[4096];
    ssize_t n;
    while (log_fd >= 0 && (n = pread(log_fd, buf, sizeof buf, log_read)) > 0) {
        text.append(buf, static_cast<std::size_t>(n));
        log_read += n;
    }
    return text;
}

// Copies what Mesa logged since the last call to standard error. GL error
// reports that contain `expected` (when not empty) are counted and copied as
// expected at `where`, no longer in Mesa's form; the others are kept as
// unexpected.
int read_reports(const std::string& expected = "", const std::string& where = "") {
    std::istringstream log(read_log());
    int count = 0;
    std::string line;
    while (std::getline(log, line)) {
        if (!is_mesa_error(line)) {
            write_console(line + "\n");
        } else if (!expected.empty() && line.find(expected) != std::string::npos) {
            write_console("expected by the test at " + where + ": " +
                          line.substr(mesa_error_prefix.size()) + "\n");
            count++;
        } else {
            write_console(line + "\n");
            unexpected().push_back(line);
        }
    }
    return count;
}

void open_log() {
    setenv("MESA_DEBUG", "1", 1);
    const int console = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (console >= 0) {
        console_fd = console;
    }
    log_fd = memfd_create("mesa-log", MFD_CLOEXEC);
    if (log_fd < 0) {
        log_failure() = std::string("memfd_create: ") + std::strerror(errno);
        return;
    }
    const std::string path = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(log_fd);
    // Mesa opens the log by its name, and writes to standard error when it
    // cannot.
    const int check = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (check < 0) {
        log_failure() = path + ": " + std::strerror(errno);
        close(log_fd);
        log_fd = -1;
        return;
    }
    close(check);
    setenv("MESA_LOG_FILE", path.c_str(), 1);
    // Reports made after the last test, by exit handlers, are copied too.
    std::atexit([] { write_console(read_log()); });
}

class GLErrorCheck : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        // Reports made between tests belong to none of them.
        read_reports();
        unexpected().clear();
    }

    // Listeners end a test in the reverse order of their start, so the
    // failure is in place before the result printer reports the test.
    void OnTestEnd(const testing::TestInfo&) override {
        read_reports();
        if (!log_failure().empty()) {
            ADD_FAILURE() << "GL errors cannot be checked: Mesa's log is not set up: "
                          << log_failure();
        }
        if (!unexpected().empty()) {
            std::string lines;
            for (const std::string& line : unexpected()) {
                lines += "\n  " + line;
            }
            ADD_FAILURE() << "the test made GL errors (one made on purpose belongs in an "
                             "ExpectGLError, support/gl_errors.h):"
                          << lines;
            unexpected().clear();
        }
    }
};

// Before main, so that Mesa finds the variables when it first reports.
[[maybe_unused]] const bool check_installed = [] {
    open_log();
    testing::UnitTest::GetInstance()->listeners().Append(new GLErrorCheck);
    return true;
}();

} // namespace

ExpectGLError::ExpectGLError(std::string report, const char* file, int line)
    : report_(std::move(report)), file_(file), line_(line) {
    // What came before is the test's own.
    read_reports();
}

ExpectGLError::~ExpectGLError() {
    if (read_reports(report_, std::string(file_) + ":" + std::to_string(line_)) == 0) {
        ADD_FAILURE_AT(file_, line_)
            << "expected a GL error \"" << report_ << "\", but Mesa reported no such error";
    }
}
