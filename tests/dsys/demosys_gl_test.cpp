/*
 * Runs the demo system's frame loop under a real graphics context and the fake clock. `frames_at`
 * moves the clock so each `update_graphics` call lands on a chosen demo time and collects the
 * results. In these tests the results are: 0 while the demo runs, -1 in the frame that ends it, 1
 * before the start or after the end, and -2 when a rendered sequence ends from a damaged script or
 * an unwritable frame. Parts record their draws as name@local-time, so the tests can check draw
 * order, command timing and the effects of renames. Sequence mode is driven through `render_demo`
 * and checked by step size and screenshot files. The last test reads back the frame buffer to
 * check how each frame starts.
 */
#include "dsys/demosys.h"

#include "demo_gl_fixture.h"
#include "korvite/texture.h"
#include "support/gl_pixels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

using DemoFrameTest = DemoGLTest;

// Frames at the given demo times of the running clock; the results of
// update_graphics.
std::vector<int> frames_at(const std::vector<std::uint32_t>& times) {
    std::vector<int> results;
    for (std::uint32_t t : times) {
        // The clock moves by the difference between `t` and the current demo time, so the frame
        // runs at exactly `t`.
        fake_clock_now += t - dsys::get_demo_time();
        results.push_back(dsys::update_graphics());
    }
    return results;
}

TEST_F(DemoFrameTest, InitSizesTheRenderTargetsToTheWindow) {
    // In both window sizes tested here, each expected size is the largest power of two not above
    // the window's side: 320 gives 256, 240 gives 128, 1024 stays 1024 and 768 gives 512.
    EXPECT_EQ(dsys::rtex_size_x, 256);
    EXPECT_EQ(dsys::rtex_size_y, 128);
    for (Texture* t : dsys::tex) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->x, 256);
        EXPECT_EQ(t->y, 128);
        EXPECT_EQ(t->get_type(), TEX_2D);
    }
    // After `clean_up` every slot is null; `TearDown` then calls `clean_up` a second time.
    dsys::clean_up();
    for (Texture* t : dsys::tex) {
        EXPECT_EQ(t, nullptr);
    }
}

class WideFrameTest : public DemoGLTest {
protected:
    std::string config() const override { return gl_test_config(1024, 768); }
};

TEST_F(WideFrameTest, InitSizesTheRenderTargetsToTheWindow) {
    EXPECT_EQ(dsys::rtex_size_x, 1024);
    EXPECT_EQ(dsys::rtex_size_y, 512);
    ASSERT_NE(dsys::tex[3], nullptr);
    EXPECT_EQ(dsys::tex[3]->x, 1024);
    EXPECT_EQ(dsys::tex[3]->y, 512);
}

TEST_F(DemoFrameTest, NothingRunsBeforeTheStart) {
    add("a");
    script("0 START_PART a\n");
    // Without `start_demo`, a frame returns 1 and no part draws.
    EXPECT_EQ(dsys::update_graphics(), 1);
    EXPECT_TRUE(draws.empty());
}

TEST_F(DemoFrameTest, RunningPartsDrawInNameOrder) {
    for (const char* n : {"space", "distort", "pipes", "Zebra"}) {
        add(n);
    }
    script("0 START_PART space\n0 START_PART distort\n0 START_PART pipes\n0 START_PART Zebra\n"
           "1000 END\n");
    ASSERT_TRUE(dsys::start_demo());
    CaptureStdout();
    EXPECT_EQ(dsys::update_graphics(), 0);
    GetCapturedStdout();
    // The draw order follows the byte order of the names, so the upper-case "Zebra" comes before
    // every lower-case name.
    EXPECT_EQ(draws, (std::vector<std::string>{"Zebra@0", "distort@0", "pipes@0", "space@0"}));
}

TEST_F(DemoFrameTest, RenamingARunningPartMovesItInTheDrawOrder) {
    add("a");
    add("b");
    script("0 START_PART a\n0 START_PART b\n100 RENAME_PART a c\n200 END_PART c\n1000 END\n");
    ASSERT_TRUE(dsys::start_demo());
    CaptureStdout();
    // From 100 on, the renamed part draws as c after b. Its local time continues, so it draws as
    // c@100 and c@150.
    EXPECT_EQ(frames_at({0, 100, 150}), (std::vector<int>{0, 0, 0}));
    // At 200, c has ended, so only b draws.
    EXPECT_EQ(frames_at({200}), (std::vector<int>{0}));
    GetCapturedStdout();
    // The rename keeps the local time running: the part is not restarted.
    EXPECT_EQ(draws, (std::vector<std::string>{"a@0", "b@0", "b@100", "c@100", "b@150", "c@150",
                                               "b@200"}));
}

TEST_F(DemoFrameTest, EveryCommandDueRunsInTheFrameInFileOrder) {
    TestPart* a = add("a");
    TestPart* b = add("b");
    add("c");
    // A long load: the first frame comes at 7000 ms.
    script("0 START_PART a\n5000 START_PART b\n5000 END_PART a\n5000 START_PART c\n9000 END\n");
    ASSERT_TRUE(dsys::start_demo());
    CaptureStdout();
    // The single frame at 7000 runs all four due commands in file order. `a` is started and ended
    // within it and never draws, while `b` and `c` start at 7000 with local time 0.
    EXPECT_EQ(frames_at({7000}), (std::vector<int>{0}));
    EXPECT_EQ(GetCapturedStdout(), "I: start_part(a)\nI: start_part(b)\nI: end_part(a)\n"
                                   "I: start_part(c)\n");
    EXPECT_EQ(draws, (std::vector<std::string>{"b@0", "c@0"}));
    EXPECT_EQ(a->starts, 1);
    EXPECT_EQ(a->stops, 1);
    EXPECT_EQ(b->started_at(), 7000u);
}

TEST_F(DemoFrameTest, EndOfTheDemo) {
    add("a");
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::uint32_t> times;
        std::vector<int> results;
        const char* errors;
    };
    const Case cases[] = {
        {"END",
         "0 START_PART a\n300 END\n400 START_PART a\n",
         {0, 299, 300, 301, 500},
         {0, 0, -1, 1, 1},
         ""},
        {"END with an argument fails and the demo goes on",
         "0 END now\n100 END\n",
         {0, 50, 100, 150},
         {0, 0, -1, 1},
         "E: error in demoscript command execution!\nE: demoscript:1: 0 END now\n"},
        {"the end of the file ends the demo in the frame of the last command",
         "0 START_PART a\n",
         {0, 40},
         {-1, 1},
         "W: demo script demoscript ends at line 1 without END\n"},
        {"an empty script ends at once",
         "",
         {0, 40},
         {-1, 1},
         "W: demo script demoscript ends at line 0 without END\n"},
        {"a negative time holds everything back",
         "-1 END\n0 END\n",
         {0, 1000, 100000},
         {0, 0, 0},
         ""},
        {"an unknown effect logs two errors",
         "0 FX NEG 0 1000\n10 END\n",
         {0, 10},
         {0, -1},
         "E: unknown effect: NEG, ignoring\nE: error in demoscript command execution!\n"
         "E: demoscript:1: 0 FX NEG 0 1000\n"},
        {"a Windows line end is part of the last argument",
         "0 START_PART a\r\n10 END\n",
         {0, 10},
         {0, -1},
         "E: error in demoscript command execution!\nE: demoscript:1: 0 START_PART a\\x0d\n"},
        {"an escape sequence in the effect name is shown escaped",
         "0 FX \x1b[31mneg 0 1000\n10 END\n",
         {0, 10},
         {0, -1},
         "E: unknown effect: \\x1b[31mneg, ignoring\nE: error in demoscript command execution!\n"
         "E: demoscript:1: 0 FX \\x1b[31mneg 0 1000\n"},
        {"invalid effect arguments log two errors",
         "0 FX flash 0 1000 <1,1>\n10 END\n",
         {0, 10},
         {0, -1},
         "E: fx(flash): invalid syntax\nE: error in demoscript command execution!\n"
         "E: demoscript:1: 0 FX flash 0 1000 <1,1>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script(c.text);
        ASSERT_TRUE(dsys::start_demo());
        CaptureStdout();
        CaptureStderr();
        // `END` at 300 returns -1 in the frame at 300 and not at 299; later frames return 1, and
        // the `START_PART` at 400 never runs. After "-1 END", no later command runs, not even "0
        // END".
        EXPECT_EQ(frames_at(c.times), c.results);
        GetCapturedStdout();
        EXPECT_EQ(GetCapturedStderr(), c.errors);
        // The demo is ended and `a` stopped, so the next case starts clean.
        dsys::end_demo();
        dsys::stop_part(dsys::get_part("a"));
    }
}

TEST_F(DemoFrameTest, SequenceModeStepsByTheFrameRate) {
    struct Case {
        int fps;
        std::uint32_t end;
        std::vector<std::string> draws;
    };
    const Case cases[] = {
        {25,
         400,
         {"a@0", "a@40", "a@80", "a@120", "a@160", "a@200", "a@240", "a@280", "a@320", "a@360"}},
        {30, 100, {"a@0", "a@33", "a@66", "a@99"}},
        {1000, 3, {"a@0", "a@1", "a@2"}},
    };
    add("a");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        draws.clear();
        // In sequence mode each frame advances demo time by 1000/fps, truncated. At 30 fps the
        // step is 33, giving draws at 0, 33, 66 and 99; the frame at 132 runs `END` at 100.
        script("0 START_PART a\n" + std::to_string(c.end) + " END\n");
        ASSERT_TRUE(dsys::render_demo(c.fps, nullptr));
        std::vector<int> results;
        CaptureStdout();
        for (std::size_t i = 0; i < c.draws.size() + 3; i++) {
            // The real clock plays no part.
            advance(1234);
            results.push_back(dsys::update_graphics());
        }
        GetCapturedStdout();
        std::vector<int> expected(c.draws.size(), 0);
        // One 0 per drawn frame, -1 for the frame that runs `END`, then 1 afterwards.
        expected.insert(expected.end(), {-1, 1, 1});
        EXPECT_EQ(results, expected);
        EXPECT_EQ(draws, c.draws);
        dsys::stop_part(dsys::get_part("a"));
    }
}

TEST_F(DemoFrameTest, SequenceModeCapturesEveryFrame) {
    add("a");
    script("0 START_PART a\n400 END\n");
    ASSERT_TRUE(dsys::render_demo(25, nullptr));
    CaptureStdout();
    while (dsys::update_graphics() == 0) {
    }
    GetCapturedStdout();
    for (int i = 0; i < 10; i++) {
        char name[32];
        // Shots are numbered from 0 in four digits: the frames at 0 to 360 ms give 0000 to 0009.
        // The frame at 400 runs `END` and writes no shot.
        std::snprintf(name, sizeof name, "korvite_shot%04d.tga", i);
        EXPECT_TRUE(file_exists(name)) << name;
    }
    EXPECT_FALSE(file_exists("korvite_shot0010.tga"));
}

// A sequence with a frame missing is no rendering of the demo: the first
// frame that cannot be written ends it.
TEST_F(DemoFrameTest, SequenceModeEndsAtAFrameThatCannotBeWritten) {
    add("a");
    script("0 START_PART a\n400 END\n");
    // A directory takes the name of frame 2's file, so writing that frame fails.
    std::filesystem::create_directory("korvite_shot0002.tga");
    ASSERT_TRUE(dsys::render_demo(25, nullptr));
    CaptureStdout();
    CaptureStderr();
    std::vector<int> results;
    for (int i = 0; i < 5; i++) {
        results.push_back(dsys::update_graphics());
    }
    GetCapturedStdout();
    EXPECT_EQ(GetCapturedStderr(),
              "Image saving error: could not open file korvite_shot0002.tga for writing\n"
              "E: Image saving error: korvite_shot0002.tga: Is a directory\n");
    // Frames 0 and 1 are written, frame 2 returns -2, and later frames return 1.
    EXPECT_EQ(results, (std::vector<int>{0, 0, -2, 1, 1}));
    EXPECT_TRUE(file_exists("korvite_shot0001.tga"));
    EXPECT_FALSE(file_exists("korvite_shot0003.tga"));
}

// A sequence rendered from a damaged script is not the whole demo: what it
// gives is rendered, and the end says so (-2). A command that fails is not
// damage of the script.
TEST_F(DemoFrameTest, SequenceFromADamagedScriptEndsWithMinusTwo) {
    add("a");
    struct Case {
        const char* name;
        const char* text;
        std::vector<int> results;
        int frames;
    };
    const Case cases[] = {
        {"a whole script", "0 START_PART a\n80 END\n", {0, 0, -1}, 2},
        {"a failing command", "0 START_PART b\n80 END\n", {0, 0, -1}, 2},
        {"an invalid line", "0 START_PART a\n40 START PART a\n120 END\n", {0, 0, 0, -2}, 3},
        {"a line without a command", "0 START_PART a\n40\n120 END\n", {0, 0, 0, -2}, 3},
        {"no END", "0 START_PART a\n80 END_PART a\n", {0, 0, -2}, 2},
        {"cut in half", "0 START_PART a\n80 EN", {0, 0, -2}, 2},
        {"empty", "", {-2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("frames");
        std::filesystem::create_directory("frames");
        // Each case works inside a fresh "frames" directory, so the script and the shots land
        // there; the directory is restored after the case.
        std::filesystem::current_path("frames");
        script(c.text);
        ASSERT_TRUE(dsys::render_demo(25, nullptr));
        std::vector<int> results;
        CaptureStdout();
        CaptureStderr();
        for (int r = 0; r == 0;) {
            results.push_back(r = dsys::update_graphics());
        }
        GetCapturedStdout();
        GetCapturedStderr();
        // An invalid line or a line without a command is skipped, yet `END` still runs, and the
        // end reports -2. A script without `END` ends after its last command with -2, and an empty
        // script ends at once with no shots.
        EXPECT_EQ(results, c.results);
        int frames = 0;
        for (const auto& e : std::filesystem::directory_iterator(".")) {
            frames += e.path().extension() == ".tga";
        }
        EXPECT_EQ(frames, c.frames);
        std::filesystem::current_path("..");
        dsys::stop_part(dsys::get_part("a"));
    }
    // In real time the same script only says so.
    script("0 START_PART a\n40 START PART a\n80 END_PART a\n");
    ASSERT_TRUE(dsys::start_demo());
    CaptureStdout();
    CaptureStderr();
    EXPECT_EQ(frames_at({0, 40, 80}), (std::vector<int>{0, 0, -1}));
    GetCapturedStdout();
    EXPECT_EQ(GetCapturedStderr(), "Skipping invalid line 2: Unrecognized command START\n"
                                   "W: demo script demoscript ends at line 3 without END\n");
}

TEST_F(DemoFrameTest, FrameStartsBlackWithDepthOneAndStencilZero) {
    TestPart* a = add("a");
    a->on_draw = [](TestPart&) {
        fill_rect(0, 0, 320, 240, 1.0f, 1.0f, 1.0f);
        glClearDepth(0.25);
        glClearStencil(7);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    };
    // '~' sorts after the letters, so the probe draws after `a` and reads what `a` left.
    TestPart* probe = add("~probe");
    std::vector<std::uint32_t> colour;
    float depth = -1.0f;
    GLint stencil = -1;
    probe->on_draw = [&](TestPart&) {
        colour = read_pixels(0, 0, 320, 240);
        glReadPixels(160, 120, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        glReadPixels(160, 120, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
    };
    script("0 START_PART a\n0 START_PART ~probe\n100 END_PART a\n1000 END\n");
    ASSERT_TRUE(dsys::start_demo());
    CaptureStdout();
    EXPECT_EQ(frames_at({0}), (std::vector<int>{0}));
    // In frame 0 the probe sees `a`'s white fill.
    EXPECT_TRUE(pixel_near(colour[0], 0xFFFFFFFF));
    // a no longer draws: the frame's clear shows.
    EXPECT_EQ(frames_at({100}), (std::vector<int>{0}));
    GetCapturedStdout();
    for (std::uint32_t p : colour) {
        ASSERT_TRUE(pixel_near(p, 0xFF000000));
    }
    EXPECT_FLOAT_EQ(depth, 1.0f);
    // Each frame clears to black, depth 1 and stencil 0, even after `a` changed the clear values
    // in an earlier frame.
    EXPECT_EQ(stencil, 0);
}

} // namespace
