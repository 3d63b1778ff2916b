// The round trip a user makes with a title curve: the generated curve opened
// in the editor in a real X window, saved with its key (xdotool sends the
// keys as a keyboard would), and the demo playing the pipes part from the
// saved file.
#include "datagen.h"
#include "frame_files.h"
#include "run_data.h"
#include "support/child_process.h"
#include "support/gl_fixture.h"
#include "support/private_display.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Saves the curve file in the editor, unchanged: the editor loads it, the
// file is removed, and the s key writes it again where it was (the editor
// saves into its working directory).
void save_in_editor(const std::string& dir, const std::string& name) {
    PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    // The editor neither deletes its curves nor closes X at exit, as
    // designed; the last setting of an option wins.
    std::string asan = "ASAN_OPTIONS=";
    if (const char* options = std::getenv("ASAN_OPTIONS")) {
        asan += std::string(options) + ":";
    }
    asan += "detect_leaks=0";
    const std::vector<std::string> env = {"DISPLAY=" + display.name(), "SDL_VIDEODRIVER=x11", asan};
    auto xdotool = [&](const std::vector<std::string>& args) {
        return run_program("/usr/bin/xdotool", args, dir, env, 20000);
    };

    ChildProcess editor;
    ASSERT_TRUE(editor.start(SPLINEPAD_EXE, {"-s", "640x480", name}, dir, env));
    // The caption is set once the curve files are loaded.
    std::string window;
    wait_until(
        [&] {
            RunResult r = xdotool({"search", "--name", "^splinepad - press h for usage help$"});
            if (r.status == 0 && !r.out.empty()) {
                window = r.out.substr(0, r.out.find('\n'));
            }
            return !window.empty() || !editor.running();
        },
        run_deadline_ms);
    ASSERT_FALSE(window.empty()) << editor.err();
    const std::string path = dir + "/" + name;
    ASSERT_EQ(std::remove(path.c_str()), 0);

    xdotool({"windowfocus", window});
    ASSERT_EQ(xdotool({"key", "s"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return file_exists(path); }, run_deadline_ms));
    ASSERT_EQ(xdotool({"key", "q"}).status, 0);
    ASSERT_TRUE(editor.wait(run_deadline_ms));
    EXPECT_EQ(editor.status(), 0);
    EXPECT_EQ(editor.out(), "1 curves saved.\n");
    EXPECT_EQ(editor.err(), "");
}

// The generated title curve, saved unchanged by the editor, is read by the
// demo, whose first title stream then flows along it across the upper part
// of the picture (rows 50 to 100 of 240); without the file the stream stays
// at its emitter in the middle and that band holds no title.
TEST(CurveRoundTrip, DemoPlaysTheTitleAlongACurveSavedInTheEditor) {
    TempDir dir;
    ASSERT_TRUE(generate_data(dir.path(), 4));
    write_file(dir.file("korvite.conf"), gl_test_config(320, 240));
    write_file(dir.file("demoscript"), "0 START_PART pipes\n7s END\n");
    const std::string curve = dir.file("data/curve00");
    const std::string generated = read_file(curve);

    save_in_editor(dir.file("data"), "curve00");
    EXPECT_EQ(read_file(curve), generated);

    // The frame at 6 s, with the curve and then without it.
    int upper[2];
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run == 0 ? "the saved curve" : "no curve file");
        if (run == 1) {
            ASSERT_EQ(std::remove(curve.c_str()), 0);
        }
        RunResult r =
            run_program(KELVARA_EXE, {"-r", "-m", "-f", "2"}, dir.path(), {}, run_deadline_ms);
        ASSERT_EQ(r.status, 0) << r.err;
        const bool curve_error =
            r.err.find("E: failed to open file data/curve00") != std::string::npos;
        EXPECT_EQ(curve_error, run == 1) << r.err;
        if (run == 0) {
            EXPECT_EQ(r.err.find("E: "), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("W: "), std::string::npos) << r.err;
        }
        const Frame f = load_frame(dir.file("korvite_shot0012.tga"));
        ASSERT_EQ(f.w * f.h, 320 * 240);
        upper[run] = warm_pixels(f, 50, 100);
    }
    // About 400 and 1 on llvmpipe: the stream's sparks against the few warm
    // stars of the sky.
    EXPECT_GT(upper[0], 200);
    EXPECT_LT(upper[1], 50);
}

} // namespace
