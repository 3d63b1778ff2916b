// The command line: the size parser and the argument reader in the process,
// and the program's messages and exit statuses as a user sees them.
#include "command_line.h"
#include "editor.h"
#include "support/child_process.h"

#include "gfx/curve_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Each case gives an argument, whether parse_size accepts it, and the size it yields. Accepted
// sides run from 1 to 16384, and text after the height is ignored, so "640x480 and more" gives
// 640x480. A leading space or sign, a capital X, a zero side and an overlong number are all
// refused.
TEST(SplinepadSize, Table) {
    struct Case {
        const char* arg;
        bool ok;
        int w, h;
    };
    const Case cases[] = {
        {"1000x500", true, 1000, 500},
        {"1x1", true, 1, 1},
        {"16384x16384", true, 16384, 16384},
        {"640x480 and more", true, 640, 480},
        {"12abcx34", true, 12, 34},
        {"1000", false, 0, 0},
        {"x500", false, 0, 0},
        {"", false, 0, 0},
        {"1000x", false, 0, 0},
        {"1000xx500", false, 0, 0},
        {"1000X500", false, 0, 0},
        {" 1000x500", false, 0, 0},
        {"-5x5", false, 0, 0},
        {"5x-5", false, 0, 0},
        {"+5x5", false, 0, 0},
        {"0x0", false, 0, 0},
        {"0x600", false, 0, 0},
        {"800x0", false, 0, 0},
        {"16385x600", false, 0, 0},
        {"800x16385", false, 0, 0},
        {"4294968096x600", false, 0, 0}, // 800 after a 32-bit wrap
        {"99999999999999999999999x600", false, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.arg);
        // Both outputs start at -7, so a refused argument is shown to leave them untouched rather
        // than zeroed.
        int w = -7, h = -7;
        ASSERT_EQ(parse_size(k.arg, &w, &h), k.ok);
        EXPECT_EQ(w, k.ok ? k.w : -7);
        EXPECT_EQ(h, k.ok ? k.h : -7);
    }
    int w, h;
    // A null argument is refused; w and h stay unset because only the return value is checked.
    EXPECT_FALSE(parse_size(nullptr, &w, &h));
}

// parse_command_line writes the globals xsz, ysz and state, so each test starts and ends from an
// 800x600 window and a state emptied by reset_state(nullptr).
class SplinepadCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        xsz = 800;
        ysz = 600;
        reset_state(nullptr);
    }
    void TearDown() override { reset_state(nullptr); }

    // Takes args by value and puts the program name in front as argv[0], so the char pointers
    // point into this copy, which outlives the call. argv ends with a null pointer, as main's
    // does.
    static int parse(std::vector<std::string> args) {
        args.insert(args.begin(), "splinepad");
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        return parse_command_line(static_cast<int>(args.size()), argv.data());
    }
};

TEST_F(SplinepadCommandLine, SizeAndCurvesLeftToRight) {
    TempDir dir{true};
    BSplineCurve a;
    a.set_name("a");
    CatmullRomSplineCurve b;
    b.set_name("b");
    b.add_control_point(Vector3(1, 2, 3));
    ASSERT_TRUE(save_curve("a.curve", &a));
    ASSERT_TRUE(save_curve("b.curve", &b));

    // A return of -1 means the program goes on, unlike the exit statuses 0 and 1 below. Curves
    // load in argument order and the last size wins: 1000x500 and then 1200x500 leave 1200x500.
    EXPECT_EQ(parse({"b.curve", "-s", "1000x500", "a.curve", "--size", "1200x500"}), -1);
    EXPECT_EQ(xsz, 1200);
    EXPECT_EQ(ysz, 500);
    ASSERT_EQ(state.curves.size(), 2u);
    EXPECT_STREQ(state.curves[0]->get_name(), "b");
    EXPECT_NE(dynamic_cast<CatmullRomSplineCurve*>(state.curves[0]), nullptr);
    EXPECT_STREQ(state.curves[1]->get_name(), "a");
    EXPECT_NE(dynamic_cast<BSplineCurve*>(state.curves[1]), nullptr);
    // Loading selects nothing.
    EXPECT_EQ(state.sel_curve, -1);

    // The size is reset so the view depends only on -s 1000x500. The view height stays 100 and its
    // width is 100 times the aspect, so 1000/500 = 2 gives 200x100.
    xsz = 800;
    ysz = 600;
    EXPECT_EQ(parse({"-s", "1000x500"}), -1);
    Vector2 view = window_view_size();
    EXPECT_EQ(view.x, 200.0f);
    EXPECT_EQ(view.y, 100.0f);
}

TEST_F(SplinepadCommandLine, NothingToReadGoesOn) {
    EXPECT_EQ(parse({}), -1);
    EXPECT_EQ(xsz, 800);
    EXPECT_EQ(ysz, 600);
    Vector2 view = window_view_size();
    EXPECT_NEAR(view.x, 133.33333f, 1e-4); // a float division, not 800 / 600 = 1
}

// A refused size returns 1 and prints one line naming the argument, and xsz and ysz keep 800x600.
TEST_F(SplinepadCommandLine, ARefusedSizeKeepsTheWindowSize) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse({"-s", "0x0"}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "invalid size argument: 0x0\n");
    EXPECT_EQ(xsz, 800);
    EXPECT_EQ(ysz, 600);
}

// The program itself, run as a user runs it. None of these reaches the
// window: with the dummy video driver a program that did would wait for
// events until the deadline.
class SplinepadProgram : public ::testing::Test {
protected:
    // Runs the built program in this test's temporary directory with the dummy video driver and
    // leak detection off. The deadline is 10000.
    RunResult run(const std::vector<std::string>& args) {
        return run_program(SPLINEPAD_EXE, args, dir.path(),
                           {"SDL_VIDEODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"}, 10000);
    }

    TempDir dir{true};
};

// Help goes to stdout with status 0 even when a bad option follows it, because reading stops
// there. An unknown option prints the usage to stderr with status 1. After -s the next word is
// always taken as the size, even -h.
TEST_F(SplinepadProgram, MessagesAndStatuses) {
    const std::string usage = "splinepad [-s(--size) WxH] [curve(s) to load]\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {{"-h"}, 0, usage, ""},
        {{"--help"}, 0, usage, ""},
        {{"-s", "640x480", "--help", "-x"}, 0, usage, ""},
        {{"-x"}, 1, "", usage},
        {{"--sizes", "640x480"}, 1, "", usage},
        {{"-"}, 1, "", usage},
        {{"-s"}, 1, "", "invalid size argument: \n"},
        {{"--size", "1000"}, 1, "", "invalid size argument: 1000\n"},
        {{"-s", "x500"}, 1, "", "invalid size argument: x500\n"},
        {{"-s", "0x0"}, 1, "", "invalid size argument: 0x0\n"},
        {{"-s", "-640x480"}, 1, "", "invalid size argument: -640x480\n"},
        {{"-s", "100000x100000"}, 1, "", "invalid size argument: 100000x100000\n"},
        {{"-s", "-h"}, 1, "", "invalid size argument: -h\n"},
        // Each message on lines of its own, the file and the reason too.
        {{"nosuch"},
         1,
         "",
         "failed to open file nosuch\nnosuch: No such file or directory\n"
         "failed to load curve: nosuch\n"},
        {{"notacurve", "-h"},
         1,
         "",
         "load_curve failed, notacurve is not a curve file\n"
         "failed to load curve: notacurve\n"},
        {{"fifo"},
         1,
         "",
         "failed to open file fifo\nfifo: not a regular file\nfailed to load curve: fifo\n"},
        // A control byte in the name is shown, not sent to the terminal.
        {{"ctl\x1b[31mname"},
         1,
         "",
         "failed to open file ctl\\x1b[31mname\nctl\\x1b[31mname: No such file or directory\n"
         "failed to load curve: ctl\\x1b[31mname\n"},
    };
    // notacurve is plain text and fifo is a named pipe, giving the "not a curve file" and "not a
    // regular file" cases. The failed load of notacurve comes before -h is read, so that run exits
    // 1.
    write_file(dir.file("notacurve"), "hello\n");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    for (const Case& k : cases) {
        std::string line;
        for (const std::string& a : k.args) {
            line += " " + a;
        }
        SCOPED_TRACE("splinepad" + line);
        RunResult r = run(k.args);
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(r.out, k.out);
        EXPECT_EQ(r.err, k.err);
    }
}

// A curve that loads before -h still gives status 0 and no error output.
TEST_F(SplinepadProgram, LoadedCurvesBeforeHelp) {
    CatmullRomSplineCurve curve;
    curve.add_control_point(Vector3(1, 1, 0));
    ASSERT_TRUE(save_curve(dir.file("ok").c_str(), &curve));
    RunResult r = run({"ok", "-h"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

} // namespace
