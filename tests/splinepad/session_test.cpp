// The editor in a real X window, used as a person would: points clicked in
// with the insert tool, one dragged with the select tool, keys pressed, all as
// real X input events from xdotool; the saved curve files are then read back.
#include "process.h"

#include "gfx/curve_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto deadline_span = std::chrono::seconds(30);
constexpr auto poll_interval = std::chrono::milliseconds(20);

const char caption_pattern[] = "^splinepad - press h for usage help$";

// An X server of the test's own. XTEST input goes to whatever window lies
// under the pointer, so a display shared with other tests' windows could take
// the clicks.
class PrivateDisplay {
public:
    PrivateDisplay() {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes the number and its line feed separately, and
        // ends when the second write finds the pipe closed: read the line.
        std::string line;
        auto deadline = Clock::now() + deadline_span;
        while (pid > 0 && line.find('\n') == std::string::npos && Clock::now() < deadline) {
            struct pollfd p = {fds[0], POLLIN, 0};
            char buf[32];
            ssize_t got = poll(&p, 1, 1000) == 1 ? read(fds[0], buf, sizeof buf) : 0;
            if (got < 0 || (got == 0 && (p.revents & POLLHUP))) {
                break;
            }
            line.append(buf, got > 0 ? got : 0);
        }
        if (line.find('\n') != std::string::npos) {
            number = std::atoi(line.c_str());
        }
        close(fds[0]);
    }
    ~PrivateDisplay() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool ok() const { return number >= 0; }
    std::string variable() const { return "DISPLAY=:" + std::to_string(number); }

private:
    pid_t pid = -1;
    int number = -1;
};

class SplinepadSession : public ::testing::Test {
protected:
    void TearDown() override {
        if (editor > 0) {
            int status;
            wait_process(editor, 0, &status); // kills it when it is still running
        }
    }

    std::vector<std::string> env() const {
        // The editor neither deletes its curves nor closes X at exit, as
        // designed; leak reports of those would hide real failures.
        // The last setting of an option wins.
        std::string asan = "ASAN_OPTIONS=";
        if (const char* options = std::getenv("ASAN_OPTIONS")) {
            asan += std::string(options) + ":";
        }
        asan += "detect_leaks=0";
        return {display.variable(), "SDL_VIDEODRIVER=x11", asan};
    }

    ProcessResult xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_process(argv, env(), dir.path(), 20000);
    }
    void act(const std::vector<std::string>& args) {
        ProcessResult r = xdotool(args);
        ASSERT_TRUE(r.exited && r.status == 0) << r.err;
    }
    void click(int x, int y, int button = 1) {
        act({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click",
             std::to_string(button)});
    }

    // The editor's window id once its caption is set, "" when the deadline
    // passes or the editor ends first.
    std::string find_window() {
        auto deadline = Clock::now() + deadline_span;
        while (Clock::now() < deadline && process_running(editor)) {
            ProcessResult r = xdotool({"search", "--name", caption_pattern});
            if (r.exited && r.status == 0 && !r.out.empty()) {
                return r.out.substr(0, r.out.find('\n'));
            }
            std::this_thread::sleep_for(poll_interval);
        }
        return "";
    }

    bool wait_for_file(const std::string& name) {
        auto deadline = Clock::now() + deadline_span;
        while (Clock::now() < deadline) {
            if (file_exists(dir.file(name))) {
                return true;
            }
            std::this_thread::sleep_for(poll_interval);
        }
        return false;
    }

    TempDir dir{true};
    PrivateDisplay display;
    pid_t editor = -1;
    std::string window;
};

// The world position of a pixel of a 640 x 480 window: 133.33 x 100 units,
// the origin at the centre, y up.
Vector3 world(float px, float py) {
    const float w = 640.0f / 480.0f * 100;
    return Vector3(px / 640 * w - w / 2, -(py / 480 * 100 - 50), 0);
}

void expect_points(Curve* curve, const std::vector<Vector3>& expected) {
    ASSERT_EQ(curve->get_point_count(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE(i);
        Vector3 p = *curve->get_control_point(static_cast<int>(i));
        EXPECT_NEAR(p.x, expected[i].x, 1e-4);
        EXPECT_NEAR(p.y, expected[i].y, 1e-4);
        EXPECT_EQ(p.z, expected[i].z);
    }
}

TEST_F(SplinepadSession, InsertDragToggleSaveQuit) {
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    write_file(dir.file("path.curve"), "curve_korvite\n"
                                       "path\n"
                                       "catmullrom\n"
                                       "3\n"
                                       "1.500000 -2.250000 0.000000\n"
                                       "10.000000 20.000000 1.000000\n"
                                       "-30.000000 5.000000 0.000000\n");
    editor = start_process({SPLINEPAD_EXE, "-s", "640x480", "path.curve"}, env(),
                           dir.file("out.txt"), dir.file("err.txt"));
    ASSERT_GT(editor, 0);
    window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir.file("err.txt"));
    ProcessResult geometry = xdotool({"getwindowgeometry", window});
    EXPECT_NE(geometry.out.find("Geometry: 640x480"), std::string::npos) << geometry.out;
    xdotool({"windowfocus", window});

    click(320, 240, 3); // the insert tool
    const int points[][2] = {{160, 120}, {320, 360}, {480, 120}, {560, 300}};
    for (const auto& p : points) {
        click(p[0], p[1]);
    }
    click(320, 240, 3);
    click(320, 240, 3); // remove, then the select tool
    act({"mousemove", "--window", window, "320", "360", "mousedown", "1", "mousemove", "--window",
         window, "330", "400", "mouseup", "1"});
    act({"key", "Return"});
    act({"key", "h"});
    act({"key", "s"});
    ASSERT_TRUE(wait_for_file("curve01"));
    act({"key", "q"});

    int status = -1;
    ASSERT_TRUE(wait_process(editor, 30000, &status));
    editor = -1;
    EXPECT_EQ(status, 0);
    std::string out = read_file(dir.file("out.txt"));
    EXPECT_EQ(out.substr(0, 21), "----- controls -----\n");
    EXPECT_NE(out.find("mousewheel   - zoom in/out\n\n2 curves saved.\n"), std::string::npos)
        << out;
    EXPECT_EQ(read_file(dir.file("err.txt")), "");

    std::unique_ptr<Curve> loaded(load_curve(dir.file("curve00").c_str()));
    ASSERT_TRUE(loaded);
    EXPECT_NE(dynamic_cast<CatmullRomSplineCurve*>(loaded.get()), nullptr);
    EXPECT_STREQ(loaded->get_name(), "path");
    expect_points(loaded.get(), {{1.5f, -2.25f, 0}, {10, 20, 1}, {-30, 5, 0}});

    // Inserted as a Catmull-Rom curve, point 1 dragged, then toggled: a
    // B-spline with every z 0.
    std::unique_ptr<Curve> drawn(load_curve(dir.file("curve01").c_str()));
    ASSERT_TRUE(drawn);
    EXPECT_NE(dynamic_cast<BSplineCurve*>(drawn.get()), nullptr);
    EXPECT_STREQ(drawn->get_name(), "");
    expect_points(drawn.get(),
                  {world(160, 120), world(330, 400), world(480, 120), world(560, 300)});
    EXPECT_FALSE(file_exists(dir.file("curve02")));
}

} // namespace
