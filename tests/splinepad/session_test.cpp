// The editor in a real X window, used as a person would: points clicked in
// with the insert tool, one dragged with the select tool, keys pressed, all as
// real X input events from xdotool; the saved curve files are then read back.
#include "gfx/curve_file.h"
#include "support/child_process.h"
#include "support/private_display.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int deadline_ms = 30000;

const char caption_pattern[] = "^splinepad - press h for usage help$";

class SplinepadSession : public ::testing::Test {
protected:
    std::vector<std::string> env() const {
        // The editor neither deletes its curves nor closes X at exit, as
        // designed; leak reports of those would hide real failures.
        // The last setting of an option wins.
        std::string asan = "ASAN_OPTIONS=";
        if (const char* options = std::getenv("ASAN_OPTIONS")) {
            asan += std::string(options) + ":";
        }
        asan += "detect_leaks=0";
        return {"DISPLAY=" + display.name(), "SDL_VIDEODRIVER=x11", asan};
    }

    RunResult xdotool(const std::vector<std::string>& args) {
        return run_program("/usr/bin/xdotool", args, dir.path(), env(), 20000);
    }
    void act(const std::vector<std::string>& args) {
        RunResult r = xdotool(args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    void click(int x, int y, int button = 1) {
        act({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click",
             std::to_string(button)});
    }

    // The editor's window id once its caption is set, "" when the deadline
    // passes or the editor ends first.
    std::string find_window() {
        std::string id;
        wait_until(
            [&] {
                RunResult r = xdotool({"search", "--name", caption_pattern});
                if (r.status == 0 && !r.out.empty()) {
                    id = r.out.substr(0, r.out.find('\n'));
                }
                return !id.empty() || !editor.running();
            },
            deadline_ms);
        return id;
    }

    // Starts the editor on the arguments and finds and focuses its window.
    void start(const std::vector<std::string>& args) {
        ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
        ASSERT_TRUE(editor.start(SPLINEPAD_EXE, args, dir.path(), env()));
        window = find_window();
        ASSERT_FALSE(window.empty()) << editor.err();
        xdotool({"windowfocus", window});
    }

    bool wait_for_file(const std::string& name) {
        return wait_until([&] { return file_exists(dir.file(name)); }, deadline_ms);
    }

    TempDir dir{true};
    PrivateDisplay display;
    ChildProcess editor; // killed with the fixture when still running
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

const char path_curve[] = "curve_korvite\n"
                          "path\n"
                          "catmullrom\n"
                          "3\n"
                          "1.500000 -2.250000 0.000000\n"
                          "10.000000 20.000000 1.000000\n"
                          "-30.000000 5.000000 0.000000\n";

TEST_F(SplinepadSession, InsertDragToggleSaveQuit) {
    write_file(dir.file("path.curve"), path_curve);
    ASSERT_NO_FATAL_FAILURE(start({"-s", "640x480", "path.curve"}));
    RunResult geometry = xdotool({"getwindowgeometry", window});
    EXPECT_NE(geometry.out.find("Geometry: 640x480"), std::string::npos) << geometry.out;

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

    ASSERT_TRUE(editor.wait(30000));
    EXPECT_EQ(editor.status(), 0);
    std::string out = editor.out();
    EXPECT_EQ(out.substr(0, 21), "----- controls -----\n");
    EXPECT_NE(out.find("mousewheel   - zoom in/out\n\n2 curves saved.\n"), std::string::npos)
        << out;
    EXPECT_EQ(editor.err(), "");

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

// A curve that could not be saved is not counted, and the session ends with
// status 1 however it goes on.
TEST_F(SplinepadSession, AFailedSaveEndsTheSessionWithStatus1) {
    write_file(dir.file("path.curve"), path_curve);
    write_file(dir.file("second.curve"), "curve_korvite\nsecond\nbspline\n1\n1 2 0\n");
    // Nobody, root included, can replace a directory by a file.
    ASSERT_EQ(mkdir(dir.file("curve00").c_str(), 0755), 0);
    ASSERT_NO_FATAL_FAILURE(start({"path.curve", "second.curve"}));
    act({"key", "s"});
    ASSERT_TRUE(
        wait_until([&] { return editor.out().find("saved.") != std::string::npos; }, deadline_ms))
        << editor.err();
    act({"key", "q"});

    ASSERT_TRUE(editor.wait(30000));
    EXPECT_EQ(editor.status(), 1);
    EXPECT_EQ(editor.out(), "1 curves saved.\n");
    EXPECT_EQ(editor.err(), "failed to save the curve path\ncurve00: Is a directory\n");
    std::unique_ptr<Curve> second(load_curve(dir.file("curve01").c_str()));
    ASSERT_TRUE(second);
    EXPECT_STREQ(second->get_name(), "second");
}

} // namespace
