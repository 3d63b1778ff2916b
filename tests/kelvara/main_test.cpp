// The demo program run as a user runs it: the real binary as a child process
// in a scratch directory, with the data it needs made by the test.
#include "common/printable.h"
#include "datagen.h"
#include "frame_files.h"
#include "image_writer.h"
#include "korvite/ending.h"
#include "run_data.h"
#include "support/child_process.h"
#include "support/gl_fixture.h"
#include "support/private_display.h"
#include "support/special_files.h"
#include "support/temp_dir.h"
#include "support/vorbis_tones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kelvara = KELVARA_EXE;
const char* const help_text =
    "command line options\n"
    "------------------\n"
    "-r\trender the demo as a sequence of targa files\n"
    "-f <fps>\tset the rendering framerate for -r above\n"
    "-p <path>\tset the directory in which to render the sequnce for -r.\n"
    "-m\ttoggle music.\n"
    "-h\tthis help screen\n"
    "\n";
const char* const window_title = "Orvane Demos :: Kelvara";
// The environment entries added for the program.
std::vector<std::string> program_env(const std::string& display = "") {
    std::vector<std::string> env;
    if (!display.empty()) {
        env.push_back("DISPLAY=" + display);
    }
    return env;
}

// The seconds of the program's "ran for" line (minutes:seconds or seconds);
// -1 without one.
int ran_for_seconds(const std::string& out) {
    const std::string prefix = "ran for ";
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) != 0) {
            continue;
        }
        const std::string rest = line.substr(prefix.size());
        unsigned minutes = 0, seconds = 0;
        if (std::sscanf(rest.c_str(), "%u:%u", &minutes, &seconds) == 2) {
            return static_cast<int>(minutes * 60 + seconds);
        }
        if (std::sscanf(rest.c_str(), "%u", &seconds) == 1 &&
            rest == std::to_string(seconds) + " seconds") {
            return static_cast<int>(seconds);
        }
    }
    return -1;
}

// The run reported itself, with a run time within the process's life. The
// run timer starts at the end of the start-up, so even a short run may count
// whole seconds on a loaded machine.
testing::AssertionResult ran_within(const std::string& out, long lasted_ms) {
    const int ran = ran_for_seconds(out);
    if (ran < 0 || ran > lasted_ms / 1000) {
        return testing::AssertionFailure()
               << "no run time within the " << lasted_ms << " ms the process lived in:\n"
               << out;
    }
    return testing::AssertionSuccess();
}

std::vector<std::string> shots_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.rfind("korvite_shot", 0) == 0) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The names in the directory that begin with a dot: a frame's temporary file
// left behind would be one.
std::vector<std::string> hidden_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name[0] == '.') {
            names.push_back(name);
        }
    }
    return names;
}

// The file still holds the line "keep" that the test wrote into it; one
// written through a link would hold a frame, too long to show.
testing::AssertionResult kept(const std::string& path) {
    const std::string bytes = read_file(path);
    if (bytes == "keep\n") {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << path << " was written: " << bytes.size() << " bytes";
}

// The program with the arguments under a file-size limit below one frame,
// through the shell (which counts in blocks of 512 bytes): the shell's
// arguments.
std::vector<std::string> below_one_frame(const std::vector<std::string>& args) {
    std::vector<std::string> sh = {"-c", "ulimit -f 100 && exec \"$0\" \"$@\"", kelvara};
    sh.insert(sh.end(), args.begin(), args.end());
    return sh;
}

// Every byte is a printable character or a line feed: nothing that a
// terminal would take as a control. The failure shows the text escaped.
testing::AssertionResult terminal_safe(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); i++) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c != '\n' && (c < 0x20 || c > 0x7e)) {
            return testing::AssertionFailure() << "byte " << int(c) << " at " << i << " of "
                                               << Printable(text.data(), text.size()).c_str();
        }
    }
    return testing::AssertionSuccess();
}

// The run directory emptied and made again, for one of several runs in a test.
void renew(const TempDir& dir) {
    fs::remove_all(dir.path());
    fs::create_directory(dir.path());
}

// Every pixel of the captured frame is black; false with the first that is
// not, or when the file does not load.
testing::AssertionResult black_frame(const std::string& path, int width, int height) {
    const Frame f = load_frame(path);
    if (f.pixels.empty()) {
        return testing::AssertionFailure() << path << " does not load";
    }
    testing::AssertionResult result = testing::AssertionSuccess();
    if (f.w != width || f.h != height) {
        result = testing::AssertionFailure() << path << " is " << f.w << "x" << f.h;
    }
    for (std::size_t i = 0; result && i < f.pixels.size(); i++) {
        if ((f.pixels[i] & 0xFFFFFFu) != 0) {
            result = testing::AssertionFailure()
                     << path << ": pixel " << i << " is " << std::hex << f.pixels[i];
        }
    }
    return result;
}

class KelvaraRun : public testing::Test {
protected:
    // A 4:3 window, the images under data/img, the texture list and the script.
    void make_run_dir(const std::string& script,
                      const std::string& tex_list = "data/img/spark.png\n"
                                                    "data/img/star.png\n") {
        write_file(dir.file("korvite.conf"), gl_test_config(320, 240));
        fs::create_directory(dir.file("data"));
        fs::create_directory_symlink(image_data() + "/data/img", dir.file("data/img"));
        write_file(dir.file("data/tex_list"), tex_list);
        write_file(dir.file("demoscript"), script);
    }

    RunResult run(const std::vector<std::string>& args) {
        return run_program(kelvara, args, dir.path(), program_env(), run_deadline_ms);
    }

    // Runs the program as the user that unreadable files are unreadable to
    // (nobody, when the tests run as root), on a display that asks no
    // authorisation, in the run directory opened to every user.
    RunResult run_as_reader(const std::vector<std::string>& args, const std::string& display) {
        open_to_all(dir.path());
        open_to_all(image_data());
        const std::vector<std::string> line = as_reader(kelvara, args);
        return run_program(line[0], std::vector<std::string>(line.begin() + 1, line.end()),
                           dir.path(), program_env(display), run_deadline_ms);
    }

    TempDir dir;
};

TEST_F(KelvaraRun, CommandLineEndsWithTheHelpTextOrAnError) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"-h", {"-h"}, 0, help_text, ""},
        {"words after -h are not read", {"-h", "-f", "zz"}, 0, help_text, ""},
        {"another letter", {"-x"}, 1, help_text, ""},
        {"after a valid word", {"-r", "-q"}, 1, help_text, ""},
        {"no dash", {"x"}, 1, help_text, ""},
        {"a lone dash", {"-"}, 1, help_text, ""},
        {"two letters", {"-rr"}, 1, help_text, ""},
        {"an empty word", {""}, 1, help_text, ""},
        {"-f with a letter", {"-f", "abc"}, 1, "", "invalid argument -f abc\n"},
        {"-f with a minus sign", {"-f", "-3"}, 1, "", "invalid argument -f -3\n"},
        {"-f without a value", {"-m", "-f"}, 1, "", "invalid argument -f \n"},
        {"-f of 0", {"-f", "0"}, 1, "", "invalid argument -f 0\n"},
        {"-f above 1000", {"-r", "-f", "1001"}, 1, "", "invalid argument -f 1001\n"},
        {"-f far above",
         {"-f", "99999999999999999999"},
         1,
         "",
         "invalid argument -f 99999999999999999999\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    // None of them got as far as the graphics.
    EXPECT_FALSE(file_exists(dir.file("korvite.log")));
}

TEST_F(KelvaraRun, MissingConfigurationEndsWithoutStatistics) {
    RunResult r = run({"-m"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has_line(r.err, "E: load_graphics_context_config: could not load config file"))
        << r.err;
    EXPECT_EQ(r.out.find("ran for"), std::string::npos) << r.out;
}

TEST_F(KelvaraRun, MissingTextureListStopsTheStartUp) {
    make_run_dir("0 END\n");
    fs::remove(dir.file("data/tex_list"));
    RunResult r = run({"-m"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has_line(r.err, "E: couldn't find texture list, run this only from its directory"))
        << r.err;
    // The exit handler ran, with no frame drawn and the run timer never started.
    EXPECT_EQ(r.out.find("average frame time"), std::string::npos) << r.out;
    EXPECT_TRUE(has_line(r.out, "ran for 0 seconds")) << r.out;
    EXPECT_NE(read_file(dir.file("korvite.log"))
                  .find("E: couldn't find texture list, run this only from its directory"),
              std::string::npos);
}

TEST_F(KelvaraRun, ListedTextureThatDoesNotLoadStopsTheStartUp) {
    struct Case {
        const char* name;
        std::string list;
        std::string message;
    };
    const Case cases[] = {
        {"a missing file", "data/img/spark.png\ndata/img/missing.png\n",
         "E: failed to load texture: \"data/img/missing.png\""},
        {"a file that is no image", "data/tex_list\ndata/img/star.png\n",
         "E: failed to load texture: \"data/tex_list\""},
        {"an empty line", "data/img/spark.png\n\ndata/img/star.png\n",
         "E: failed to load texture: \"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.file("data"));
        make_run_dir("0 END\n", c.list);
        RunResult r = run({"-m"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has_line(r.err, c.message)) << r.err;
        EXPECT_EQ(r.out.find("average frame time"), std::string::npos) << r.out;
        EXPECT_TRUE(has_line(r.out, "ran for 0 seconds")) << r.out;
    }
}

TEST_F(KelvaraRun, SequenceModeWritesOneFramePerStepUntilTheScriptEnds) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int frames;
    };
    // The script ends at 200 ms: steps of 40 ms give frames at 0 to 160 ms,
    // steps of 20 ms frames at 0 to 180 ms.
    const Case cases[] = {
        {"the default 25 fps", {"-r", "-m"}, 5},
        {"50 fps", {"-m", "-f", "50", "-r"}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renew(dir);
        // A command for a part that does not exist fails and the demo goes on.
        make_run_dir("0 START_PART nosuchpart\n200 END\n");
        RunResult r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> expected;
        for (int i = 0; i < c.frames; i++) {
            char name[32];
            std::snprintf(name, sizeof name, "korvite_shot%04d.tga", i);
            expected.push_back(name);
        }
        EXPECT_EQ(shots_in(dir.path()), expected);
        // Each frame is cleared to black over the loading screen and nothing
        // draws on it.
        EXPECT_TRUE(black_frame(dir.file("korvite_shot0000.tga"), 320, 240));
        EXPECT_TRUE(black_frame(dir.file(expected.back()), 320, 240));
        EXPECT_TRUE(has_line(r.err, "E: error in demoscript command execution!")) << r.err;
        EXPECT_TRUE(has_line(r.err, "E: demoscript:1: 0 START_PART nosuchpart")) << r.err;
        // The statistics come last, the average line first.
        std::size_t avg = r.out.find("average frame time: ");
        std::size_t ran = r.out.rfind("\nran for ");
        ASSERT_NE(avg, std::string::npos) << r.out;
        ASSERT_NE(ran, std::string::npos) << r.out;
        EXPECT_LT(avg, ran);
        EXPECT_EQ(r.out.find('\n', ran + 1), r.out.size() - 1) << r.out;
        EXPECT_TRUE(ran_within(r.out, r.lasted_ms));
    }
}

TEST_F(KelvaraRun, DistortionWithoutAFeederShowsTheEmptyRenderTarget) {
    // Renamed so that it would draw after a feeder, as a demo script does.
    // With none, render target 0 still holds its red and black placeholder
    // bands, which the distortion spreads over the window.
    make_run_dir("0 RENAME_PART distort zdistort\n0 START_PART zdistort\n40 END\n");
    RunResult r = run({"-r", "-m"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has_line(r.err, "E: error in demoscript command execution!")) << r.err;
    EXPECT_EQ(shots_in(dir.path()), std::vector<std::string>{"korvite_shot0000.tga"});

    const Frame f = load_frame(dir.file("korvite_shot0000.tga"));
    ASSERT_FALSE(f.pixels.empty());
    ASSERT_EQ(f.w * f.h, 320 * 240);
    int red = 0, black = 0;
    for (std::uint32_t p : f.pixels) {
        const std::uint32_t rgb = p & 0xFFFFFFu;
        red += rgb == 0xFF0000u;
        black += rgb == 0;
    }
    EXPECT_GT(red, f.w * f.h * 2 / 5);
    EXPECT_GT(black, f.w * f.h * 2 / 5);
}

// The mean of the three channels over the middle 40 x 40 pixels.
double middle_brightness(const Frame& f) {
    double sum = 0;
    for (int y = f.h / 2 - 20; y < f.h / 2 + 20; y++) {
        for (int x = f.w / 2 - 20; x < f.w / 2 + 20; x++) {
            const std::uint32_t p = f.at(x, y);
            sum += channel(p, 16) + channel(p, 8) + channel(p, 0);
        }
    }
    return sum / (3 * 40 * 40);
}

// The share of the logo's inner opaque texels (those whose 5 x 5 texels
// around are opaque and alike, so that filtering keeps their colour) that the
// frame shows at the place of a logo centred at (cx, cy) of the given size
// in screen units (y down).
double logo_match(const Frame& f, const std::string& logo, float cx, float cy, float sw, float sh) {
    const Frame img = load_frame(logo);
    int inner = 0, matched = 0;
    for (int ty = 2; ty < img.h - 2; ty += 2) {
        for (int tx = 2; tx < img.w - 2; tx += 2) {
            const std::uint32_t t = img.at(tx, ty);
            bool alike = true;
            for (int dy = -2; dy <= 2 && alike; dy++) {
                for (int dx = -2; dx <= 2 && alike; dx++) {
                    const std::uint32_t n = img.at(tx + dx, ty + dy);
                    alike = channel(n, 24) == 255;
                    for (int shift : {16, 8, 0}) {
                        alike = alike && std::abs(channel(n, shift) - channel(t, shift)) < 12;
                    }
                }
            }
            if (!alike) {
                continue;
            }
            inner++;
            const int x = static_cast<int>((cx - sw / 2 + sw * (tx + 0.5f) / img.w) * f.w);
            const int y = static_cast<int>((cy - sh / 2 + sh * (ty + 0.5f) / img.h) * f.h);
            const std::uint32_t p = f.at(x, y);
            bool near = true;
            for (int shift : {16, 8, 0}) {
                near = near && std::abs(channel(p, shift) - channel(t, shift)) < 40;
            }
            matched += near;
        }
    }
    return inner > 50 ? double(matched) / inner : 0.0;
}

// The pipes part on the generated data, rendered at 2 frames a second: the
// streams at 5 s, both logos resting in the middle at 22.5 s, and the
// volcano over the middle of the screen at 30 s.
TEST_F(KelvaraRun, PipesPartPlaysFromTheGeneratedData) {
    ASSERT_TRUE(generate_data(dir.path(), 4));
    write_file(dir.file("korvite.conf"), gl_test_config(320, 240));
    write_file(dir.file("demoscript"), "0 START_PART pipes\n31s END\n");
    RunResult r = run({"-r", "-m", "-f", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("E: "), std::string::npos) << r.err;
    EXPECT_EQ(shots_in(dir.path()).size(), 62u);

    const Frame streams = load_frame(dir.file("korvite_shot0010.tga"));
    const Frame logos = load_frame(dir.file("korvite_shot0045.tga"));
    const Frame volcano = load_frame(dir.file("korvite_shot0060.tga"));
    for (const Frame* f : {&streams, &logos, &volcano}) {
        ASSERT_EQ(f->w * f->h, 320 * 240);
    }
    EXPECT_GT(warm_pixels(streams, 0, streams.h), 300);
    EXPECT_LT(middle_brightness(streams), 120);
    EXPECT_GT(logo_match(logos, dir.file("data/img/presents.png"), 0.5f, 0.3f, 0.35f, 0.12f), 0.8);
    EXPECT_GT(logo_match(logos, dir.file("data/img/title.png"), 0.5f, 0.7f, 0.55f, 0.12f), 0.8);
    EXPECT_GT(middle_brightness(volcano), 180);
}

// Space from the start with the generated sky, galaxies and stars, drawn
// through the distortion from 7 s until its rest at 16.425 s, as the demo's
// own script does from 44 s: the scene and the ornament, then the wobbling
// scene, then the plain scene again.
TEST_F(KelvaraRun, SpaceShowsThroughTheDistortionAndAfterIt) {
    ASSERT_TRUE(generate_data(dir.path(), 2, [](const std::string& path) {
        return path.rfind("data/img/nebula_", 0) == 0 || path == "data/img/star.png" ||
               path.rfind("data/galaxy", 0) == 0 || path == "data/stars.psys";
    }));
    write_file(dir.file("korvite.conf"), gl_test_config(320, 240));
    write_file(dir.file("data/tex_list"), "data/img/star.png\n");
    write_file(dir.file("demoscript"), "0 RENAME_PART distort zdistort\n"
                                       "0 START_PART space\n"
                                       "7000 SET_RTARGET space t0\n"
                                       "7000 START_PART zdistort\n"
                                       "16425 END_PART zdistort\n"
                                       "16425 SET_RTARGET space fb\n"
                                       "18000 END\n");
    RunResult r = run({"-r", "-m", "-f", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has_line(r.err, "E: error in demoscript command execution!")) << r.err;
    ASSERT_EQ(shots_in(dir.path()).size(), 36u);

    struct Look {
        int red;    // pure red pixels: render target 0's placeholder
        int bar;    // bright pixels along the top bar's row
        int above;  // and along a row of sky below it
        int centre; // the middle's brightness, round the origin
    };
    auto look = [&](int n) {
        char name[32];
        std::snprintf(name, sizeof name, "korvite_shot%04d.tga", n);
        const Frame f = load_frame(dir.file(name));
        Look l{};
        if (f.w * f.h != 320 * 240) {
            ADD_FAILURE() << name << " is not a whole frame";
            return l;
        }
        for (std::uint32_t c : f.pixels) {
            l.red += (c & 0xFFFFFFu) == 0xFF0000u;
        }
        for (int x = 16; x < 304; x++) {
            l.bar += max_channel(f.at(x, 19)) > 160;
            l.above += max_channel(f.at(x, 50)) > 160;
        }
        l.centre = static_cast<int>(middle_brightness(f));
        return l;
    };
    // Before the first update no particle is born yet.
    const int sky = look(0).centre;
    const Look grown = look(6);
    EXPECT_GT(grown.centre, 2 * sky + 30) << "sky " << sky;
    EXPECT_GT(grown.bar, 200);
    EXPECT_LT(grown.above, 30);
    for (int n = 18; n <= 30; n++) {
        SCOPED_TRACE(n);
        const Look l = look(n);
        EXPECT_EQ(l.red, 0);
        EXPECT_GT(l.centre, 2 * sky + 30) << "sky " << sky;
        EXPECT_LT(l.bar, 120) << "the bar straight";
    }
    const Look after = look(34);
    EXPECT_EQ(after.red, 0);
    EXPECT_GT(after.bar, 200);
    EXPECT_GT(after.centre, 2 * sky + 30) << "sky " << sky;
}

// The end of the music ends the program; a track that no device plays
// (1 Hz) is refused, and the demo runs silently to its END instead of
// waiting at the exit for one buffer of half an hour. A track that plays
// is reported at the end: when it started on the demo clock and how far it
// got.
TEST_F(KelvaraRun, EndOfTheMusicEndsTheProgram) {
    struct Case {
        const char* name;
        const char* script;
        ToneLink tone;
        bool music_ends;
        const char* played; // the end of the music line, or null for none
    };
    const Case cases[] = {
        {"a track shorter than the script",
         "600s END\n",
         {44100, 2, 4410},
         true,
         "; 0.100 s of the 0.100 s track played at the end"},
        {"a track at 1 Hz", "200 END\n", {1, 1, 4}, false, nullptr},
        {"a track longer than the script",
         "200 END\n",
         {22050, 1, 22050 * 60},
         false,
         " s of the 60.000 s track played at the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renew(dir);
        make_run_dir(c.script);
        fs::create_directory(dir.file("data/music"));
        write_file(dir.file("data/music/tidemoor.ogg"), encode_tones({c.tone}));
        RunResult r = run({});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("quit: audio playback has been stopped") != std::string::npos,
                  c.music_ends)
            << r.err;
        EXPECT_NE(r.out.find("average frame time: "), std::string::npos) << r.out;
        EXPECT_TRUE(ran_within(r.out, r.lasted_ms));
        const std::string music = "I: music: first buffer at demo time ";
        std::string line;
        std::istringstream lines(r.out);
        while (std::getline(lines, line) && line.rfind(music, 0) != 0) {
        }
        if (!c.played) {
            EXPECT_NE(line.rfind(music, 0), 0u) << r.out;
            continue;
        }
        // A track longer than the script may not have had its first buffer
        // asked for by the END on a loaded machine: that is reported too.
        if (!c.music_ends && has_line(r.out, "I: music: the track did not start")) {
            continue;
        }
        ASSERT_EQ(line.rfind(music, 0), 0u) << r.out;
        // The device opens after the demo clock has started.
        char* rest = nullptr;
        EXPECT_GE(std::strtol(line.c_str() + music.size(), &rest, 10), 0) << line;
        EXPECT_NE(std::string(rest).find(c.played), std::string::npos) << line;
    }
}

// Runs on a display of its own, where it is the only window with the title.
class KelvaraWindow : public KelvaraRun {
protected:
    // Starts the program and waits until its event loop runs: the script's
    // first command has then failed and been logged.
    void start(const std::vector<std::string>& args,
               const std::string& script = "0 START_PART nosuchpart\n600s END\n",
               const std::string& exe = kelvara) {
        ASSERT_FALSE(display.name().empty());
        make_run_dir(script);
        ASSERT_TRUE(program.start(exe, args, dir.path(), program_env(display.name())));
        ASSERT_TRUE(wait_until(
            [&] {
                return read_file(dir.file("korvite.log"))
                               .find("E: error in demoscript command execution!") !=
                           std::string::npos ||
                       !program.running();
            },
            run_deadline_ms));
        ASSERT_TRUE(program.running()) << program.err();
        window = find_window();
        ASSERT_NE(window, 0ul);
    }

    // Gives the window the keyboard focus and presses the key (xdotool's name).
    void press(const char* key) {
        xdotool({"windowfocus", "--sync", std::to_string(window), "key", key});
    }

    // Waits until the window's pixel, the centre unless given, shows the
    // colour (each channel within 8); false, with the last colour seen, when
    // it does not within the deadline.
    testing::AssertionResult shows(unsigned long rgb, int x = 160, int y = 120) {
        unsigned long seen = 0;
        auto close = [](unsigned long a, unsigned long b) {
            for (int shift = 0; shift < 24; shift += 8) {
                long d =
                    static_cast<long>((a >> shift) & 0xFF) - static_cast<long>((b >> shift) & 0xFF);
                if (d < -8 || d > 8) {
                    return false;
                }
            }
            return true;
        };
        bool ok = wait_until(
            [&] {
                if (!window) {
                    window = find_window();
                }
                return window && window_pixel(display.name(), window, x, y, &seen) &&
                       close(seen, rgb);
            },
            run_deadline_ms);
        if (ok) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "the window shows " << std::hex << seen;
    }

    // Runs xdotool on the private display; its standard output.
    std::string xdotool(const std::vector<std::string>& args) {
        RunResult r = run_program("/usr/bin/xdotool", args, dir.path(),
                                  {"DISPLAY=" + display.name()}, run_deadline_ms);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }

    // 0 while there is no such window.
    unsigned long find_window() {
        RunResult r = run_program("/usr/bin/xdotool",
                                  {"search", "--name", std::string("^") + window_title + "$"},
                                  dir.path(), {"DISPLAY=" + display.name()}, run_deadline_ms);
        return r.status == 0 ? std::strtoul(r.out.c_str(), nullptr, 10) : 0;
    }

    void expect_clean_end() {
        ASSERT_TRUE(program.wait(run_deadline_ms)) << "the program did not end";
        EXPECT_EQ(program.status(), 0) << program.err();
        std::string out = program.out();
        EXPECT_NE(out.find("average frame time: "), std::string::npos) << out;
        EXPECT_NE(out.find("ran for "), std::string::npos) << out;
    }

    PrivateDisplay display;
    ChildProcess program;
    unsigned long window = 0;
};

TEST_F(KelvaraWindow, EscapeEndsTheProgram) {
    // With the music on and no track: the demo runs silently.
    start({});
    press("Escape");
    expect_clean_end();
}

TEST_F(KelvaraWindow, ClosingTheWindowEndsTheProgram) {
    start({"-m"});
    ASSERT_TRUE(send_close_request(display.name(), window));
    expect_clean_end();
}

TEST_F(KelvaraWindow, LoadingScreenStaysWithoutADemoScript) {
    ASSERT_FALSE(display.name().empty());
    make_run_dir("");
    fs::remove(dir.file("demoscript"));
    // An orange picture in place of the generated one, stretched over the window.
    fs::remove(dir.file("data/img"));
    fs::create_directory(dir.file("data/img"));
    ASSERT_TRUE(write_jpeg(dir.file("data/img/loading.jpg"), Image(64, 32, rgb(1.0f, 0.5f, 0.0f))));
    write_file(dir.file("data/tex_list"), "data/img/loading.jpg\n");
    ASSERT_TRUE(program.start(kelvara, {"-m"}, dir.path(), program_env(display.name())));
    EXPECT_TRUE(shows(0xFF8000));
    press("Escape");
    // The driver ran without drawing, and counted each call as a frame.
    expect_clean_end();
}

// The file is a whole 320 x 240 TGA: its size, and the footer at its end.
testing::AssertionResult whole_frame(const std::string& path) {
    const std::size_t size = 18 + 3 * 320 * 240 + 26;
    const std::string signature("TRUEVISION-XFILE.\0", 18);
    const std::string bytes = read_file(path);
    if (bytes.size() != size || bytes.compare(size - 18, 18, signature) != 0) {
        return testing::AssertionFailure()
               << path << " is " << bytes.size() << " bytes, not a whole frame of " << size;
    }
    return testing::AssertionSuccess();
}

// Every frame file in the directory is whole.
testing::AssertionResult whole_frames(const std::string& dir) {
    for (const std::string& name : shots_in(dir)) {
        testing::AssertionResult whole = whole_frame(dir + "/" + name);
        if (!whole) {
            return whole;
        }
    }
    return testing::AssertionSuccess();
}

// Four quarters: red at the top left, green at the top right, blue at the
// bottom left and yellow at the bottom right.
Image quarters() {
    Image img(64, 64, rgb(1, 0, 0));
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            if (x >= 32 || y >= 32) {
                img.at(x, y) = x < 32 ? rgb(0, 0, 1) : y < 32 ? rgb(0, 1, 0) : rgb(1, 1, 0);
            }
        }
    }
    return img;
}

// The demo's screenshot key ('`') writes what the window shows. It reads the
// back buffer, which after a swap still holds the frame shown; the script
// draws the same picture in every frame, the quarters stretched over the
// window, so the file must match the window pixel for pixel.
class KelvaraScreenshot : public KelvaraWindow {
protected:
    void start_quarters(const std::vector<std::string>& args = {"-m"},
                        const std::string& exe = kelvara) {
        fs::create_directory(dir.file("data"));
        ASSERT_TRUE(write_png(dir.file("data/quarters.png"), quarters(), false));
        // An opaque fade from white to white over the picture, for ten minutes.
        start(args,
              "0 START_PART nosuchpart\n"
              "0 FX fade 0 600s <1,1,1> data/quarters.png\n"
              "600s END\n",
              exe);
    }

    // Waits until the file is a whole frame, then compares it with the
    // window's picture at every eighth pixel of every eighth row.
    testing::AssertionResult shot_shows_the_window(const std::string& name) {
        const std::string path = dir.file(name);
        if (!wait_until([&] { return file_exists(path) && whole_frame(path); }, run_deadline_ms)) {
            return testing::AssertionFailure() << name << " was not written whole";
        }
        const Frame f = load_frame(path);
        if (f.pixels.empty()) {
            return testing::AssertionFailure() << name << " does not load";
        }
        testing::AssertionResult result = testing::AssertionSuccess();
        if (f.w != 320 || f.h != 240) {
            result = testing::AssertionFailure() << name << " is " << f.w << "x" << f.h;
        }
        for (int y = 0; result && y < f.h; y += 8) {
            for (int x = 0; result && x < f.w; x += 8) {
                unsigned long shown = 0;
                if (!window_pixel(display.name(), window, x, y, &shown)) {
                    result = testing::AssertionFailure() << "the window cannot be read";
                } else if ((f.at(x, y) & 0xFFFFFFu) != shown) {
                    char colours[40];
                    std::snprintf(colours, sizeof colours, "%06x, the window %06lx",
                                  f.at(x, y) & 0xFFFFFFu, shown);
                    result = testing::AssertionFailure()
                             << name << " at " << x << ", " << y << ": the shot has " << colours;
                }
            }
        }
        return result;
    }
};

TEST_F(KelvaraScreenshot, GraveWritesTheWindowsPictureAsTheNextNumberedShot) {
    start_quarters();
    // Red at the top left: the picture is up.
    ASSERT_TRUE(shows(0xFF0000, 40, 30));
    ASSERT_TRUE(shows(0xFFFF00, 280, 210));
    press("grave");
    EXPECT_TRUE(shot_shows_the_window("korvite_shot0000.tga"));
    press("grave");
    EXPECT_TRUE(shot_shows_the_window("korvite_shot0001.tga"));
    EXPECT_EQ(shots_in(dir.path()),
              (std::vector<std::string>{"korvite_shot0000.tga", "korvite_shot0001.tga"}));
    press("Escape");
    expect_clean_end();
}

// Unlike a frame of a rendered sequence, a screenshot that cannot be written
// only says so: the demo goes on, and the next press takes the next number.
TEST_F(KelvaraScreenshot, ShotThatCannotBeWrittenLeavesTheDemoRunning) {
    start_quarters();
    ASSERT_TRUE(shows(0xFF0000, 40, 30));
    fs::create_directory(dir.file("korvite_shot0000.tga"));
    press("grave");
    const std::string message =
        "Image saving error: could not open file korvite_shot0000.tga for writing";
    const std::string reason = "E: Image saving error: korvite_shot0000.tga: Is a directory";
    ASSERT_TRUE(wait_until([&] { return has_line(program.err(), reason); }, run_deadline_ms))
        << program.err();
    EXPECT_TRUE(has_line(program.err(), message)) << program.err();
    ASSERT_TRUE(program.running());
    press("grave");
    EXPECT_TRUE(shot_shows_the_window("korvite_shot0001.tga"));
    press("Escape");
    expect_clean_end();
}

// A link at a shot's name, planted or unpacked with the data, is replaced by
// the shot; the file it names is never written, nor made when it is missing.
TEST_F(KelvaraScreenshot, ShotReplacesALinkAtItsName) {
    TempDir outside;
    const std::string victim = outside.file("victim.txt");
    const std::string missing = outside.file("missing.txt");
    write_file(victim, "keep\n");
    start_quarters();
    ASSERT_TRUE(shows(0xFF0000, 40, 30));
    fs::create_symlink(victim, dir.file("korvite_shot0000.tga"));
    fs::create_symlink(missing, dir.file("korvite_shot0001.tga"));
    press("grave");
    EXPECT_TRUE(shot_shows_the_window("korvite_shot0000.tga"));
    press("grave");
    EXPECT_TRUE(shot_shows_the_window("korvite_shot0001.tga"));
    EXPECT_FALSE(fs::is_symlink(dir.file("korvite_shot0000.tga")));
    EXPECT_FALSE(fs::is_symlink(dir.file("korvite_shot0001.tga")));
    EXPECT_TRUE(kept(victim));
    EXPECT_FALSE(file_exists(missing));
    press("Escape");
    expect_clean_end();
}

// A shot that cannot be written whole through a link leaves the link and the
// file it names as they were, and the demo running.
TEST_F(KelvaraScreenshot, ShotPastTheFileSizeLimitLeavesTheLinkAsItWas) {
    TempDir outside;
    const std::string victim = outside.file("victim.txt");
    write_file(victim, "keep\n");
    start_quarters(below_one_frame({"-m"}), "/bin/sh");
    ASSERT_TRUE(shows(0xFF0000, 40, 30));
    fs::create_symlink(victim, dir.file("korvite_shot0000.tga"));
    press("grave");
    const std::string message =
        "Image saving error: could not write file korvite_shot0000.tga: File too large";
    ASSERT_TRUE(wait_until([&] { return has_line(program.err(), message); }, run_deadline_ms))
        << program.err();
    ASSERT_TRUE(program.running());
    EXPECT_EQ(fs::read_symlink(dir.file("korvite_shot0000.tga")), victim);
    EXPECT_TRUE(kept(victim));
    EXPECT_EQ(hidden_in(dir.path()), std::vector<std::string>{});
    press("Escape");
    expect_clean_end();
}

// Long enough that only a program that hangs is still running after it.
constexpr int hang_limit_ms = 30000;

std::string signal_message(int sig) {
    return "E: It seems this is the end... caught signal " + std::to_string(sig) + ", exiting...";
}

// A fault's message is written where the fault struck, which may be inside a
// line half written: it then ends that line's first part.
bool reports_fault(const std::string& err, int sig) {
    return err.find(signal_message(sig) + "\n") != std::string::npos;
}

// Starts the program and waits until OpenGL has started, so that its signal
// handlers are installed.
testing::AssertionResult start_until_gl(ChildProcess& program, const std::string& dir,
                                        const std::vector<std::string>& args,
                                        const std::string& display = "") {
    if (!program.start(kelvara, args, dir, program_env(display))) {
        return testing::AssertionFailure() << "cannot start the program";
    }
    bool started = wait_until(
        [&] {
            return read_file(dir + "/korvite.log").find("Rendering System Information:") !=
                       std::string::npos ||
                   !program.running();
        },
        run_deadline_ms);
    if (!started || !program.running()) {
        return testing::AssertionFailure() << "the program did not start: " << program.err();
    }
    return testing::AssertionSuccess();
}

struct SignalCase {
    const char* name;
    int sig;
    bool render; // -r: every frame is written to a file
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

// Many runs, each with a window: on a display of their own, so that they do
// not come between the other tests' windows and the pointer.
class KelvaraAlone : public KelvaraRun {
protected:
    PrivateDisplay display;
};

class KelvaraSignal : public KelvaraAlone, public testing::WithParamInterface<SignalCase> {};

class KelvaraFault : public KelvaraAlone {};

// The handlers must not tear down while the interrupted code holds a lock,
// nor cut a frame file short: a signal at any moment, during the start-up
// or between and inside frames, ends every run with 255 and the message, and
// leaves whole frames only.
TEST_P(KelvaraSignal, EndsEveryRunWith255AndWholeFrames) {
    ASSERT_FALSE(display.name().empty());
    const SignalCase& c = GetParam();
    const std::string line =
        "E: It seems this is the end... caught signal " + std::to_string(c.sig) + ", exiting...";
    std::mt19937 seeded(static_cast<unsigned>(c.sig * 2 + c.render));
    std::uniform_int_distribution<int> delay_ms(0, 400);
    std::vector<std::string> args = {"-m"};
    if (c.render) {
        args.push_back("-r");
    }
    for (int run = 0; run < 20; run++) {
        const int delay = delay_ms(seeded);
        SCOPED_TRACE("run " + std::to_string(run) + ", " + std::to_string(delay) + " ms");
        renew(dir);
        make_run_dir("600s END\n");
        ChildProcess program;
        ASSERT_TRUE(start_until_gl(program, dir.path(), args, display.name()));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ASSERT_TRUE(program.send_signal(c.sig)) << "the program ended before the signal";
        ASSERT_TRUE(program.wait(hang_limit_ms)) << "the program hangs after the signal";
        EXPECT_EQ(program.status(), 255) << program.err();
        EXPECT_TRUE(has_line(program.err(), line)) << program.err();
        EXPECT_NE(read_file(dir.file("korvite.log")).find(line + "\n\n"), std::string::npos);
        EXPECT_TRUE(whole_frames(dir.path()));
        EXPECT_NE(program.out().find("ran for "), std::string::npos) << program.out();
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, KelvaraSignal,
                         testing::Values(SignalCase{"sigint_real_time", SIGINT, false},
                                         SignalCase{"sigint_render", SIGINT, true},
                                         SignalCase{"sigterm_real_time", SIGTERM, false},
                                         SignalCase{"sigterm_render", SIGTERM, true},
                                         SignalCase{"sighup_real_time", SIGHUP, false},
                                         SignalCase{"sighup_render", SIGHUP, true}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

// A fault may strike anywhere, the allocator and Xlib included, so nothing
// may enter that code again: at every moment the program ends where the
// fault struck, with the message and 255, whole frames only, and neither the
// tear-down nor the exit handlers (no statistics). Every other run it strikes
// in a thread other than the main one (the driver's), beside a frame being
// saved.
TEST_F(KelvaraFault, FaultSignalEndsTheProgramWith255) {
    ASSERT_FALSE(display.name().empty());
    std::mt19937 seeded(11);
    std::uniform_int_distribution<int> delay_ms(0, 1500);
    for (bool render : {false, true}) {
        for (int run = 0; run < 20; run++) {
            const int delay = delay_ms(seeded);
            const bool other_thread = run % 2 == 1;
            const unsigned int pick = seeded();
            SCOPED_TRACE(std::string(render ? "-r" : "real time") + ", " + std::to_string(delay) +
                         " ms" + (other_thread ? ", another thread" : ""));
            renew(dir);
            make_run_dir("600s END\n");
            ChildProcess program;
            std::vector<std::string> args = {"-m"};
            if (render) {
                args.push_back("-r");
            }
            ASSERT_TRUE(start_until_gl(program, dir.path(), args, display.name()));
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            const std::vector<pid_t> tids = program.threads();
            if (other_thread) {
                ASSERT_GT(tids.size(), 1u) << "the program runs one thread";
                ASSERT_TRUE(
                    program.send_signal_to_thread(tids[1 + pick % (tids.size() - 1)], SIGSEGV));
            } else {
                ASSERT_TRUE(program.send_signal(SIGSEGV));
            }
            ASSERT_TRUE(program.wait(hang_limit_ms)) << "the program hangs after the fault";
            EXPECT_EQ(program.status(), 255) << program.err();
            EXPECT_TRUE(reports_fault(program.err(), SIGSEGV)) << program.err();
            EXPECT_EQ(program.out().find("ran for"), std::string::npos) << program.out();
            EXPECT_EQ(read_file(dir.file("korvite.log")).find("shutting down"), std::string::npos);
            EXPECT_TRUE(whole_frames(dir.path()));
            EXPECT_EQ(hidden_in(dir.path()), std::vector<std::string>{});
        }
    }
}

// A rendered sequence with a frame missing is no rendering: the first frame
// that cannot be written ends the program with status 1, one message (with
// its reason) and no part of the frame left behind.
TEST_F(KelvaraRun, FrameThatCannotBeWrittenEndsTheRenderingWithStatus1) {
    struct Case {
        const char* name;
        std::string exe;
        std::vector<std::string> args;
        bool read_only_dir;
        std::string display; // "" for the tests' own
        std::string message;
        std::string reason; // the logged line that follows the message, or ""
    };
    const Case limit = {"a file-size limit",
                        "/bin/sh",
                        below_one_frame({"-m", "-r"}),
                        false,
                        "",
                        "Image saving error: could not write file korvite_shot0000.tga: File too "
                        "large",
                        ""};
    // Root writes anywhere, so the program runs as nobody, on a display of
    // its own that asks no authorisation (the tests' own may want a cookie
    // that only root can read).
    PrivateDisplay open_display;
    ASSERT_FALSE(open_display.name().empty());
    const std::vector<std::string> reader = as_reader(kelvara, {"-m", "-r"});
    const Case read_only = {
        "a read-only working directory",
        reader[0],
        std::vector<std::string>(reader.begin() + 1, reader.end()),
        true,
        open_display.name(),
        "Image saving error: could not open file korvite_shot0000.tga for writing",
        "E: Image saving error: korvite_shot0000.tga: Permission denied"};
    for (const Case& c : {limit, read_only}) {
        SCOPED_TRACE(c.name);
        renew(dir);
        make_run_dir("0 START_PART nosuchpart\n200 END\n");
        if (c.read_only_dir) {
            // Readable on the way in, for the user the program runs as.
            const fs::perms read_and_enter = fs::perms::owner_read | fs::perms::owner_exec |
                                             fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec;
            fs::permissions(image_data(), read_and_enter | fs::perms::owner_write);
            fs::permissions(dir.path(), read_and_enter);
        }
        RunResult r =
            run_program(c.exe, c.args, dir.path(), program_env(c.display), run_deadline_ms);
        fs::permissions(dir.path(), fs::perms::owner_all);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(has_line(r.err, c.message)) << r.err;
        if (!c.reason.empty()) {
            EXPECT_TRUE(has_line(r.err, c.reason)) << r.err;
        }
        const std::vector<std::string> lines = lines_of(r.err);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) {
                                    return l.find("Image saving error") != std::string::npos;
                                }),
                  c.reason.empty() ? 1 : 2)
            << r.err;
        EXPECT_EQ(shots_in(dir.path()), std::vector<std::string>{});
        EXPECT_TRUE(ran_within(r.out, r.lasted_ms));
    }
}

// A directory in place of the texture list or the script is as good as none.
TEST_F(KelvaraRun, DirectoryInPlaceOfTheListOrTheScriptIsAMissingFile) {
    make_run_dir("");
    fs::remove(dir.file("data/tex_list"));
    fs::create_directory(dir.file("data/tex_list"));
    RunResult r = run({"-m"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has_line(r.err, "E: couldn't find texture list, run this only from its directory"))
        << r.err;

    // Without a script the loading screen stays until the program is ended.
    renew(dir);
    make_run_dir("");
    fs::remove(dir.file("demoscript"));
    fs::create_directory(dir.file("demoscript"));
    ChildProcess program;
    ASSERT_TRUE(start_until_gl(program, dir.path(), {"-m"}));
    const std::string line = "E: couldn't open demo script demoscript: Is a directory";
    EXPECT_TRUE(wait_until(
        [&] { return read_file(dir.file("korvite.log")).find(line) != std::string::npos; },
        run_deadline_ms));
    ASSERT_TRUE(program.running()) << program.err();
    ASSERT_TRUE(program.send_signal(SIGTERM));
    ASSERT_TRUE(program.wait(hang_limit_ms));
    EXPECT_EQ(program.status(), 255);
    EXPECT_TRUE(has_line(program.err(), line)) << program.err();
}

// The environment that preloads kelvara_shim.cpp with the setting
// ("NAME=value", or none). A sanitized program wants its runtime first among
// the libraries, and the shim comes before it.
std::vector<std::string> shim_env(const std::string& display, const std::string& setting = "") {
    std::vector<std::string> env = program_env(display);
    env.push_back(std::string("LD_PRELOAD=") + KELVARA_SHIM);
    if (!setting.empty()) {
        env.push_back(setting);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back("ASAN_OPTIONS=" + std::string(asan && *asan ? std::string(asan) + ":" : "") +
                  "verify_asan_link_order=0");
    return env;
}

// SDL turns SIGINT and SIGTERM into a quit event, which ends the program with
// status 0, unless a handler of the program's own is already there: a signal
// right after SDL has started, or after the video mode is set, ends the run
// as at any other moment.
TEST_F(KelvaraAlone, SignalWhileSdlStartsEndsTheRunWith255) {
    ASSERT_FALSE(display.name().empty());
    struct Case {
        const char* after;
        int sig;
    };
    const Case cases[] = {{"SDL_Init", SIGINT},
                          {"SDL_Init", SIGTERM},
                          {"SDL_Init", SIGHUP},
                          {"SDL_SetVideoMode", SIGINT},
                          {"SDL_SetVideoMode", SIGTERM}};
    for (const Case& c : cases) {
        const std::string sig = std::to_string(c.sig);
        SCOPED_TRACE(std::string(c.after) + ", signal " + sig);
        renew(dir);
        make_run_dir("600s END\n");
        ChildProcess program;
        ASSERT_TRUE(program.start(
            kelvara, {"-m"}, dir.path(),
            shim_env(display.name(), "KELVARA_SHIM_RAISE=" + std::string(c.after) + ":" + sig)));
        ASSERT_TRUE(program.wait(hang_limit_ms)) << "the program hangs after the signal";
        EXPECT_EQ(program.status(), 255) << program.err();
        EXPECT_TRUE(
            has_line(program.err(), "kelvara_shim: raising signal " + sig + " after " + c.after))
            << program.err();
        EXPECT_TRUE(has_line(program.err(), signal_message(c.sig))) << program.err();
        EXPECT_NE(read_file(dir.file("korvite.log")).find(signal_message(c.sig) + "\n\n"),
                  std::string::npos);
        // The exit handler ran: the run reports itself.
        EXPECT_TRUE(has_line(program.out(), "ran for 0 seconds")) << program.out();
    }
}

// Moments of the start-up counted from the program's start. A signal that
// comes before main has its default action, which ends the run too, before
// anything was written; from main on, the program's handlers serve it.
TEST_F(KelvaraAlone, SignalAtAnyMomentOfTheStartUpEndsTheRunWith255) {
    ASSERT_FALSE(display.name().empty());
    std::mt19937 seeded(35);
    std::uniform_int_distribution<int> delay_ms(0, 1000);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        for (int run = 0; run < 8; run++) {
            const int delay = delay_ms(seeded);
            SCOPED_TRACE("signal " + std::to_string(sig) + ", run " + std::to_string(run) + ", " +
                         std::to_string(delay) + " ms");
            renew(dir);
            make_run_dir("600s END\n");
            ChildProcess program;
            const auto started = std::chrono::steady_clock::now();
            ASSERT_TRUE(program.start(kelvara, {"-m"}, dir.path(), program_env(display.name())));
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            ASSERT_TRUE(program.send_signal(sig)) << "the program ended before the signal";
            ASSERT_TRUE(program.wait(hang_limit_ms)) << "the program hangs after the signal";
            const auto lasted = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            if (program.status() == -1 && program.out().empty() && program.err().empty() &&
                !file_exists(dir.file("korvite.log"))) {
                continue; // before main
            }
            EXPECT_EQ(program.status(), 255) << program.err();
            EXPECT_TRUE(has_line(program.err(), signal_message(sig))) << program.err();
            // A loaded machine may have let the run timer start before the
            // signal.
            EXPECT_TRUE(ran_within(program.out(), lasted.count()));
        }
    }
}

// A standard output that nobody reads any more (the reader of a pipe gone, as
// with a pager quit early) fails the program's writes; it must not kill the
// run in the middle of a frame.
TEST_F(KelvaraRun, StandardOutputThatNobodyReadsLeavesTheRunWhole) {
    make_run_dir("0 START_PART nosuchpart\n200 END\n");
    // Not closed on exec: the program gets the write end as its output.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    const std::string w = std::to_string(fds[1]);
    RunResult r = run_program(
        "/bin/sh", {"-c", "exec \"$0\" \"$@\" >&" + w + " " + w + ">&-", kelvara, "-r", "-m"},
        dir.path(), program_env(), run_deadline_ms);
    close(fds[1]);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(shots_in(dir.path()).size(), 5u);
    EXPECT_TRUE(whole_frames(dir.path()));
}

// Two places where a run gets stuck, held there by the shim: the loading
// screen's buffer swap (an X server that does not answer), and the file of a
// frame two frames in; and the request that each case sends first.
struct StuckRun {
    const char* name;
    std::vector<std::string> args;
    std::string block;
    int sig;
    std::vector<std::string> frames; // what a run stuck there leaves
};
const StuckRun stuck_runs[] = {
    {"in the loading screen's buffer swap", {"-m"}, "SDL_GL_SwapBuffers", SIGTERM, {}},
    {"while a frame's file is written",
     {"-m", "-r"},
     "rename:korvite_shot0002.tga",
     SIGINT,
     {"korvite_shot0000.tga", "korvite_shot0001.tga"}},
};

// Starts the program in dir, with the further shim settings if any, and
// waits until the shim holds it where the case says.
testing::AssertionResult start_stuck(ChildProcess& program, const StuckRun& c,
                                     const std::string& dir, const std::string& display,
                                     const std::vector<std::string>& settings = {}) {
    std::vector<std::string> env = shim_env(display, "KELVARA_SHIM_BLOCK=" + c.block);
    env.insert(env.end(), settings.begin(), settings.end());
    if (!program.start(kelvara, c.args, dir, env)) {
        return testing::AssertionFailure() << "cannot start " << kelvara;
    }
    const std::string blocking =
        "kelvara_shim: blocking in " + c.block.substr(0, c.block.find(':'));
    if (!wait_until([&] { return has_line(program.err(), blocking) || !program.running(); },
                    run_deadline_ms) ||
        !program.running()) {
        return testing::AssertionFailure() << "not held: " << program.err();
    }
    return testing::AssertionSuccess();
}

// A termination request that no safe point serves, the program stuck in a
// call that does not return (as in the open of a FIFO): the run ends at the
// request's deadline, with the message and 255 but without the statistics,
// and leaves no part of a frame behind.
TEST_F(KelvaraAlone, RequestThatNoSafePointServesEndsTheRunAtItsDeadline) {
    ASSERT_FALSE(display.name().empty());
    for (const StuckRun& c : stuck_runs) {
        SCOPED_TRACE(c.name);
        renew(dir);
        make_run_dir("600s END\n");
        ChildProcess program;
        ASSERT_TRUE(start_stuck(program, c, dir.path(), display.name()));
        ASSERT_TRUE(program.send_signal(c.sig)) << program.err();
        ASSERT_TRUE(program.wait(hang_limit_ms)) << "the program hangs after the signal";
        EXPECT_EQ(program.status(), 255) << program.err();
        EXPECT_TRUE(has_line(program.err(), signal_message(c.sig))) << program.err();
        EXPECT_NE(read_file(dir.file("korvite.log")).find(signal_message(c.sig) + "\n\n"),
                  std::string::npos);
        EXPECT_EQ(program.out().find("ran for"), std::string::npos) << program.out();
        EXPECT_EQ(shots_in(dir.path()), c.frames);
        EXPECT_TRUE(whole_frames(dir.path()));
        EXPECT_EQ(hidden_in(dir.path()), std::vector<std::string>{});
    }
}

// Waits until the program has written the frame file (it is then past its
// start-up: the exit handler registered, the context valid) or has ended.
testing::AssertionResult rendered(ChildProcess& program, const std::string& path) {
    if (!wait_until([&] { return file_exists(path) || !program.running(); }, run_deadline_ms) ||
        !program.running()) {
        return testing::AssertionFailure() << "no " << path << ": " << program.err();
    }
    return testing::AssertionSuccess();
}

// Whether a tear-down ran, seen from outside: the shim marks each call of
// SDL_Quit. A fault, at whatever moment of the run, makes none; a request,
// which the next frame's end serves, makes one.
TEST_F(KelvaraAlone, FaultRunsNoTearDownWhereARequestRunsIt) {
    ASSERT_FALSE(display.name().empty());
    std::mt19937 seeded(44);
    std::uniform_int_distribution<int> delay_ms(0, 300);
    for (int sig : {SIGSEGV, SIGTERM}) {
        for (int run = 0; run < 3; run++) {
            const int delay = delay_ms(seeded);
            SCOPED_TRACE("signal " + std::to_string(sig) + ", " + std::to_string(delay) + " ms");
            renew(dir);
            make_run_dir("600s END\n");
            ChildProcess program;
            ASSERT_TRUE(program.start(kelvara, {"-m", "-r"}, dir.path(), shim_env(display.name())));
            ASSERT_TRUE(rendered(program, dir.file("korvite_shot0002.tga")));
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            ASSERT_TRUE(program.send_signal(sig));
            ASSERT_TRUE(program.wait(hang_limit_ms)) << "the program hangs after the signal";
            EXPECT_EQ(program.status(), 255) << program.err();
            EXPECT_TRUE(sig == SIGSEGV ? reports_fault(program.err(), sig)
                                       : has_line(program.err(), signal_message(sig)))
                << program.err();
            EXPECT_EQ(has_line(program.err(), "kelvara_shim: SDL_Quit"), sig == SIGTERM)
                << program.err();
        }
    }
}

// Waits until the program has taken every signal sent to it, none pending
// any more: the next one is then a request of its own, not merged with it.
testing::AssertionResult signals_taken(ChildProcess& program) {
    std::string last;
    auto taken = [&] {
        const std::vector<pid_t> tids = program.threads();
        if (tids.empty()) {
            return true;
        }
        std::istringstream status(read_file("/proc/" + std::to_string(tids[0]) + "/status"));
        bool pending = false;
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
                last += line + "\n";
                pending = pending || line.find_first_not_of("0\t ", 7) != std::string::npos;
            }
        }
        return !pending;
    };
    if (!wait_until(taken, run_deadline_ms)) {
        return testing::AssertionFailure() << "signals still pending: " << last;
    }
    return testing::AssertionSuccess();
}

// Waits until the program has taken every signal sent to it, then until a
// request from now on lies past the repeat window of those: it is then a
// request of its own, not the same one again. The program reads its clock as
// it takes a signal; a second window is the margin for a loaded machine that
// is slow to run the handler.
testing::AssertionResult past_the_repeat_window(ChildProcess& program) {
    testing::AssertionResult taken = signals_taken(program);
    if (taken) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * repeat_window_ms));
    }
    return taken;
}

// Stops the program, sends it the signals and lets it go on: they are all
// pending at once, and it takes them one right after the other, as the
// signals of one user action come.
testing::AssertionResult send_at_once(ChildProcess& program, const std::vector<int>& signals) {
    const std::vector<pid_t> tids = program.threads();
    if (tids.empty() || !program.send_signal(SIGSTOP)) {
        return testing::AssertionFailure() << "not running";
    }
    const std::string stat = "/proc/" + std::to_string(tids[0]) + "/stat";
    auto stopped = [&] {
        const std::string fields = read_file(stat);
        const std::size_t end = fields.rfind(')');
        return end != std::string::npos && fields.compare(end, 4, ") T ") == 0;
    };
    if (!wait_until(stopped, run_deadline_ms)) {
        return testing::AssertionFailure() << "the program did not stop";
    }
    for (int sig : signals) {
        if (!program.send_signal(sig)) {
            return testing::AssertionFailure() << "signal " << sig << " not sent";
        }
    }
    if (!program.send_signal(SIGCONT)) {
        return testing::AssertionFailure() << "not continued";
    }
    return testing::AssertionSuccess();
}

// A tear-down that never ends (SDL_Quit waiting for an X server that does not
// answer) is cut short at its own deadline, with the message and 255; a
// second request during it ends the run at once.
TEST_F(KelvaraAlone, TearDownThatNeverEndsIsCutShort) {
    ASSERT_FALSE(display.name().empty());
    struct Case {
        const char* name;
        int second; // a second request during the tear-down, or 0
        std::string line;
    };
    const Case cases[] = {
        {"one request", 0,
         "E: shutting down took longer than " + std::to_string(teardown_deadline_seconds) +
             " seconds, exiting at once"},
        {"a second request", SIGINT, "E: caught signal 2 while shutting down, exiting at once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renew(dir);
        make_run_dir("600s END\n");
        ChildProcess program;
        ASSERT_TRUE(program.start(kelvara, {"-m", "-r"}, dir.path(),
                                  shim_env(display.name(), "KELVARA_SHIM_BLOCK=SDL_Quit")));
        ASSERT_TRUE(rendered(program, dir.file("korvite_shot0010.tga")));
        ASSERT_TRUE(program.send_signal(SIGTERM));
        ASSERT_TRUE(wait_until(
            [&] {
                return has_line(program.err(), "kelvara_shim: blocking in SDL_Quit") ||
                       !program.running();
            },
            run_deadline_ms));
        if (c.second) {
            ASSERT_TRUE(past_the_repeat_window(program));
            ASSERT_TRUE(program.send_signal(c.second)) << program.err();
        }
        ASSERT_TRUE(program.wait(hang_limit_ms)) << "the program hangs in its tear-down";
        EXPECT_EQ(program.status(), 255) << program.err();
        EXPECT_TRUE(has_line(program.err(), signal_message(SIGTERM))) << program.err();
        EXPECT_TRUE(has_line(program.err(), c.line)) << program.err();
        EXPECT_EQ(program.out().find("ran for"), std::string::npos) << program.out();
        EXPECT_TRUE(whole_frames(dir.path()));
        EXPECT_EQ(hidden_in(dir.path()), std::vector<std::string>{});
    }
}

// A run stuck in a frame (an X server that does not answer): a second request
// ends it at once, as a user who presses Ctrl-C again expects, long before
// the first request's deadline. The message, 255, no statistics, and no part
// of a frame left.
TEST_F(KelvaraAlone, SecondRequestEndsAStuckRunAtOnce) {
    ASSERT_FALSE(display.name().empty());
    for (const StuckRun& c : stuck_runs) {
        SCOPED_TRACE(c.name);
        renew(dir);
        make_run_dir("600s END\n");
        ChildProcess program;
        ASSERT_TRUE(start_stuck(program, c, dir.path(), display.name()));
        const auto first = std::chrono::steady_clock::now();
        ASSERT_TRUE(program.send_signal(c.sig)) << program.err();
        ASSERT_TRUE(past_the_repeat_window(program));
        ASSERT_TRUE(program.send_signal(c.sig == SIGTERM ? SIGINT : SIGTERM)) << program.err();
        ASSERT_TRUE(program.wait(hang_limit_ms)) << "the program hangs after the signals";
        const auto lasted = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - first);
        EXPECT_LT(lasted.count(), termination_deadline_seconds * 1000)
            << "the run waited for the first request's deadline";
        EXPECT_EQ(program.status(), 255) << program.err();
        // The first request is the one reported.
        EXPECT_TRUE(has_line(program.err(), signal_message(c.sig))) << program.err();
        EXPECT_NE(read_file(dir.file("korvite.log")).find(signal_message(c.sig) + "\n\n"),
                  std::string::npos);
        EXPECT_EQ(program.out().find("ran for"), std::string::npos) << program.out();
        EXPECT_EQ(shots_in(dir.path()), c.frames);
        EXPECT_TRUE(whole_frames(dir.path()));
        EXPECT_EQ(hidden_in(dir.path()), std::vector<std::string>{});
    }
}

// Each path that ends the run at once removes the unfinished frame before
// it writes its message: a write that blocks (the log on a file server that
// stopped answering) is cut short by the last timer and leaves no part of a
// frame behind. The message still reaches standard error, written first.
TEST_F(KelvaraAlone, EndAtOnceRemovesTheUnfinishedFrameBeforeItsMessage) {
    ASSERT_FALSE(display.name().empty());
    struct Case {
        const char* name;
        std::vector<int> signals; // each sent past the repeat window of the one before
    };
    const Case cases[] = {
        {"a second request", {SIGTERM, SIGINT}},
        {"a fault", {SIGSEGV}},
        {"the request's deadline", {SIGTERM}},
    };
    const StuckRun& in_rename = stuck_runs[1];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renew(dir);
        make_run_dir("600s END\n");
        ChildProcess program;
        ASSERT_TRUE(start_stuck(program, in_rename, dir.path(), display.name(),
                                {"KELVARA_SHIM_BLOCK_WRITE=korvite.log"}));
        // The frame's file is written whole, waiting for its rename.
        ASSERT_EQ(hidden_in(dir.path()).size(), 1u);
        for (int sig : c.signals) {
            ASSERT_TRUE(program.send_signal(sig)) << program.err();
            ASSERT_TRUE(past_the_repeat_window(program));
        }
        ASSERT_TRUE(program.wait(hang_limit_ms)) << "the program hangs after the signal";
        EXPECT_EQ(program.status(), 255) << program.err();
        const std::string err = program.err();
        EXPECT_TRUE(has_line(err, "kelvara_shim: blocking in write")) << err;
        EXPECT_TRUE(c.signals[0] == SIGSEGV ? reports_fault(err, SIGSEGV)
                                            : has_line(err, signal_message(c.signals[0])))
            << err;
        EXPECT_EQ(program.out().find("ran for"), std::string::npos) << program.out();
        EXPECT_EQ(shots_in(dir.path()), in_rename.frames);
        EXPECT_EQ(hidden_in(dir.path()), std::vector<std::string>{});
    }
}

// A request that comes while the program ends for another reason (after END,
// while the exit handler runs) is served once the run has reported itself:
// the message and 255; so is one that comes twice at once. A second one ends
// the run at once, after the first one's message.
TEST_F(KelvaraAlone, RequestDuringTheOrdinaryEndingIsServedAtItsEnd) {
    ASSERT_FALSE(display.name().empty());
    struct Case {
        const char* name;
        std::vector<int> requests;
        bool apart; // each past the repeat window of the one before, or all at once
        int status;
        bool reported; // the statistics and then the message
    };
    const Case cases[] = {
        {"no request", {}, false, 0, true},
        {"a request", {SIGTERM}, false, 255, true},
        {"a repeated request", {SIGTERM, SIGHUP}, false, 255, true},
        {"two requests", {SIGTERM, SIGHUP}, true, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renew(dir);
        make_run_dir("0 START_PART nosuchpart\n200 END\n");
        // SDL_Quit, in the exit handler, goes on once the file is there.
        const std::string go = dir.file("go");
        ChildProcess program;
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(program.start(kelvara, {"-m", "-r"}, dir.path(),
                                  shim_env(display.name(), "KELVARA_SHIM_WAIT=SDL_Quit:" + go)));
        ASSERT_TRUE(wait_until(
            [&] {
                return program.err().find("kelvara_shim: waiting in SDL_Quit") !=
                           std::string::npos ||
                       !program.running();
            },
            run_deadline_ms));
        ASSERT_TRUE(program.running()) << program.err();
        if (c.apart) {
            for (int sig : c.requests) {
                if (sig != c.requests.front()) {
                    ASSERT_TRUE(past_the_repeat_window(program));
                }
                ASSERT_TRUE(program.send_signal(sig));
            }
        } else {
            ASSERT_TRUE(send_at_once(program, c.requests));
        }
        write_file(go, "");
        ASSERT_TRUE(program.wait(hang_limit_ms)) << "the program hangs in its ending";
        EXPECT_EQ(program.status(), c.status) << program.err();
        EXPECT_EQ(shots_in(dir.path()).size(), 5u);
        EXPECT_TRUE(whole_frames(dir.path()));
        const auto lasted = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        if (c.reported) {
            EXPECT_TRUE(ran_within(program.out(), lasted.count()));
        } else {
            EXPECT_EQ(ran_for_seconds(program.out()), -1) << program.out();
        }
        const std::string err = program.err();
        if (c.requests.empty()) {
            EXPECT_EQ(err.find("caught signal"), std::string::npos) << err;
            continue;
        }
        // Sent at once, the two reach the program in an order of the kernel's
        // choice.
        const int first = !c.apart && has_line(err, signal_message(c.requests.back()))
                              ? c.requests.back()
                              : c.requests.front();
        EXPECT_TRUE(has_line(err, signal_message(first))) << err;
        EXPECT_NE(read_file(dir.file("korvite.log")).find(signal_message(first) + "\n\n"),
                  std::string::npos);
        EXPECT_EQ(has_line(err, "E: caught signal 1 while shutting down, exiting at once"), c.apart)
            << err;
    }
}

// One user action that delivers its request twice (a terminal closed, Ctrl-C
// under timeout --foreground) ends the run as one request does: the message
// once, the shut-down, the statistics and 255.
TEST_F(KelvaraAlone, RepeatedRequestEndsTheRunAsOne) {
    ASSERT_FALSE(display.name().empty());
    const std::vector<int> repeats[] = {{SIGHUP, SIGTERM}, {SIGINT, SIGTERM}};
    for (const std::vector<int>& signals : repeats) {
        SCOPED_TRACE(signals[0]);
        renew(dir);
        make_run_dir("600s END\n");
        ChildProcess program;
        ASSERT_TRUE(start_until_gl(program, dir.path(), {"-m"}, display.name()));
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(send_at_once(program, signals));
        ASSERT_TRUE(program.wait(hang_limit_ms)) << "the program hangs after the signals";
        const auto lasted = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - sent);
        EXPECT_EQ(program.status(), 255) << program.err();
        const std::string err = program.err();
        // Threads may take the two side by side: either is the first.
        const int first = has_line(err, signal_message(signals[1])) ? signals[1] : signals[0];
        EXPECT_TRUE(has_line(err, signal_message(first))) << err;
        EXPECT_EQ(err.find("caught signal"), err.rfind("caught signal")) << err;
        EXPECT_EQ(err.find("while shutting down"), std::string::npos) << err;
        EXPECT_LT(lasted.count(), termination_deadline_seconds * 1000)
            << "the request waited for its deadline";
        EXPECT_NE(read_file(dir.file("korvite.log")).find("3d engine shutting down"),
                  std::string::npos);
        EXPECT_NE(program.out().find("ran for "), std::string::npos) << program.out();
    }
}

// Standard error a pipe that nobody reads, filled by the script's invalid
// lines, so that the program waits in a write: a request still ends the run,
// at its deadline, with 255 and the message in the log.
TEST_F(KelvaraAlone, StandardErrorThatNobodyReadsHoldsUpNoRequest) {
    ASSERT_FALSE(display.name().empty());
    std::string script;
    for (int i = 0; i < 20000; i++) {
        script += "x\n";
    }
    make_run_dir(script + "600s END\n");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const int capacity = fcntl(fds[0], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    const std::string w = std::to_string(fds[1]);
    ChildProcess program;
    ASSERT_TRUE(program.start(
        "/bin/sh", {"-c", "exec \"$0\" \"$@\" 2>&" + w + " " + w + ">&-", kelvara, "-m", "-r"},
        dir.path(), program_env(display.name())));
    close(fds[1]);
    auto held = [&] {
        int queued = 0;
        return ioctl(fds[0], FIONREAD, &queued) == 0 && queued > capacity - 4096;
    };
    EXPECT_TRUE(wait_until([&] { return held() || !program.running(); }, run_deadline_ms));
    ASSERT_TRUE(program.running());
    ASSERT_TRUE(program.send_signal(SIGTERM));
    EXPECT_TRUE(program.wait(hang_limit_ms)) << "the program hangs after the signal";
    EXPECT_EQ(program.status(), 255);
    EXPECT_NE(read_file(dir.file("korvite.log")).find(signal_message(SIGTERM) + "\n\n"),
              std::string::npos);
    close(fds[0]);
}

// A link at a frame's name, planted or unpacked with the data, is replaced by
// the frame; the file it names is never written, nor made when it is missing.
// A frame that cannot be written whole leaves the link as it was.
TEST_F(KelvaraRun, FramesReplaceLinksAtTheirNames) {
    TempDir outside;
    const std::string victim = outside.file("victim.txt");
    const std::string missing = outside.file("missing.txt");
    write_file(victim, "keep\n");
    make_run_dir("0 START_PART nosuchpart\n200 END\n");
    fs::create_symlink(victim, dir.file("korvite_shot0001.tga"));
    fs::create_symlink(missing, dir.file("korvite_shot0003.tga"));
    RunResult r = run({"-r", "-m"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> shots = shots_in(dir.path());
    EXPECT_EQ(shots.size(), 5u);
    for (const std::string& name : shots) {
        EXPECT_FALSE(fs::is_symlink(dir.file(name))) << name;
    }
    EXPECT_TRUE(whole_frames(dir.path()));
    EXPECT_TRUE(kept(victim));
    EXPECT_FALSE(file_exists(missing));

    renew(dir);
    make_run_dir("0 START_PART nosuchpart\n200 END\n");
    fs::create_symlink(victim, dir.file("korvite_shot0000.tga"));
    r = run_program("/bin/sh", below_one_frame({"-m", "-r"}), dir.path(), program_env(),
                    run_deadline_ms);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has_line(
        r.err, "Image saving error: could not write file korvite_shot0000.tga: File too large"))
        << r.err;
    EXPECT_EQ(shots_in(dir.path()), std::vector<std::string>{"korvite_shot0000.tga"});
    EXPECT_EQ(fs::read_symlink(dir.file("korvite_shot0000.tga")), victim);
    EXPECT_TRUE(kept(victim));
    EXPECT_EQ(hidden_in(dir.path()), std::vector<std::string>{});
}

// The name is a regular file with no other name (no hard link elsewhere).
testing::AssertionResult own_regular_file(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        return testing::AssertionFailure() << path << " is no regular file of its own";
    }
    return testing::AssertionSuccess();
}

// Whatever is at a log's name before the run (a link, symbolic or hard, to
// another file, or a FIFO) is replaced by the run's own log before its first
// line: the other file gets nothing, nothing waits, and the log holds the
// run from its first line, the configuration's warning included.
TEST_F(KelvaraRun, WhateverIsAtTheLogsNamesIsReplacedBeforeTheFirstLine) {
    TempDir outside;
    const std::string victim = outside.file("victim.txt");
    struct Kind {
        const char* name;
        void (*plant)(const std::string& victim, const std::string& path);
    };
    const Kind kinds[] = {
        {"a symbolic link",
         [](const std::string& v, const std::string& p) { fs::create_symlink(v, p); }},
        {"a hard link",
         [](const std::string& v, const std::string& p) { fs::create_hard_link(v, p); }},
        {"a FIFO",
         [](const std::string&, const std::string& p) {
             ASSERT_TRUE(make_special_file(p, SpecialFile::fifo));
         }},
    };
    for (bool config : {false, true}) {
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(k.name) + (config ? ", a whole run" : ", no configuration"));
            renew(dir);
            make_run_dir("0 START_PART nosuchpart\n200 END\n");
            // A configuration whose last line has no line end: its warning is
            // the first line, before the context starts.
            std::string conf = gl_test_config(320, 240);
            conf.pop_back();
            write_file(dir.file("korvite.conf"), conf);
            if (!config) {
                fs::remove(dir.file("korvite.conf"));
            }
            write_file(victim, "keep\n");
            k.plant(victim, dir.file("korvite.log"));
            k.plant(victim, dir.file("gl_ext.log"));
            RunResult r =
                run_program(kelvara, {"-r", "-m"}, dir.path(), program_env(), hang_limit_ms);
            EXPECT_TRUE(kept(victim));
            EXPECT_EQ(r.err.find(".log for writing"), std::string::npos) << r.err;
            // Read only when a file of its own: a FIFO left there would wait.
            const testing::AssertionResult log_ok = own_regular_file(dir.file("korvite.log"));
            const testing::AssertionResult ext_ok =
                config ? own_regular_file(dir.file("gl_ext.log")) : testing::AssertionSuccess();
            EXPECT_TRUE(log_ok);
            EXPECT_TRUE(ext_ok);
            if (!log_ok || !ext_ok) {
                continue;
            }
            const std::string log = read_file(dir.file("korvite.log"));
            if (!config) {
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(log, "E: load_graphics_context_config: could not load config file\n"
                               "E: load_graphics_context_config: korvite.conf: No such file or "
                               "directory\n");
                continue;
            }
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(log.rfind("W: load_graphics_context_config: the last line of korvite.conf "
                                "has no line end: the file looks cut short\nI: Initializing SDL\n",
                                0),
                      0u)
                << log;
            EXPECT_NE(log.find("I: Rendering System Information:"), std::string::npos);
            EXPECT_NE(read_file(dir.file("gl_ext.log")).find("Supported extensions:"),
                      std::string::npos);
        }
    }
}

// A log that cannot be replaced (a FIFO in a directory the user may not
// write) is said once, and the run goes on without it; nothing waits.
TEST_F(KelvaraRun, LogThatCannotBeMadeIsSaidOnce) {
    PrivateDisplay open_display;
    ASSERT_FALSE(open_display.name().empty());
    make_run_dir("0 START_PART nosuchpart\n200 END\n");
    ASSERT_TRUE(make_special_file(dir.file("korvite.log"), SpecialFile::fifo));
    fs::permissions(dir.file("korvite.log"), fs::perms::all & ~fs::perms::owner_exec &
                                                 ~fs::perms::group_exec & ~fs::perms::others_exec);
    open_to_all(image_data());
    // Entered and read by every user, written by none (root aside).
    const fs::perms read_and_enter = fs::perms::owner_read | fs::perms::owner_exec |
                                     fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(dir.path(), read_and_enter);
    const std::vector<std::string> line = as_reader(kelvara, {"-m"});
    RunResult r = run_program(line[0], std::vector<std::string>(line.begin() + 1, line.end()),
                              dir.path(), program_env(open_display.name()), hang_limit_ms);
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string warning = "W: could not open korvite.log for writing\n";
    const std::size_t first = r.err.find(warning);
    EXPECT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(warning, first + 1), std::string::npos) << r.err;
    EXPECT_TRUE(has_line(r.err, "E: error in demoscript command execution!")) << r.err;
    EXPECT_TRUE(ran_within(r.out, r.lasted_ms));
    struct stat st;
    ASSERT_EQ(lstat(dir.file("korvite.log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The files of the start-up whose absence stops it stop it the same way when
// they are no regular file, or unreadable; none of them blocks the program.
TEST_F(KelvaraRun, StartUpFileThatIsNoRegularFileStopsTheStartUp) {
    PrivateDisplay open_display;
    ASSERT_FALSE(open_display.name().empty());
    struct File {
        const char* path;
        std::vector<std::string> messages;
    };
    const File files[] = {
        {"korvite.conf", {"E: load_graphics_context_config: could not load config file"}},
        {"data/tex_list", {"E: couldn't find texture list, run this only from its directory"}},
        {"data/odd.png",
         {"Image loading error: could not open file data/odd.png",
          "E: failed to load texture: \"data/odd.png\""}},
    };
    std::vector<SpecialFileCase> kinds = non_regular_files();
    kinds.push_back({"an unreadable file", SpecialFile::unreadable});
    for (const File& f : files) {
        for (const SpecialFileCase& k : kinds) {
            SCOPED_TRACE(std::string(f.path) + ", " + k.name);
            renew(dir);
            make_run_dir("0 END\n", "data/img/spark.png\ndata/odd.png\n");
            ASSERT_TRUE(make_special_file(dir.file(f.path), k.kind));
            RunResult r =
                k.kind == SpecialFile::unreadable
                    ? run_as_reader({"-m"}, open_display.name())
                    : run_program(kelvara, {"-m"}, dir.path(), program_env(), hang_limit_ms);
            EXPECT_EQ(r.status, 1) << r.err;
            for (const std::string& m : f.messages) {
                EXPECT_TRUE(has_line(r.err, m)) << r.err;
            }
            // The texture list's message has the reason on a line of its own.
            if (std::string(f.path) == "data/tex_list") {
                const char* reason = k.kind == SpecialFile::directory    ? "Is a directory"
                                     : k.kind == SpecialFile::unreadable ? "Permission denied"
                                                                         : "not a regular file";
                EXPECT_TRUE(has_line(r.err, std::string("E: data/tex_list: ") + reason)) << r.err;
            }
        }
    }
}

// A texture list or a script of random bytes, escape sequences and carriage
// returns among them, puts no control byte on the terminal (nor in the log):
// every byte of a file that the messages quote and that is no printable
// character shows as \xNN.
TEST_F(KelvaraRun, FileBytesReachTheTerminalEscaped) {
    std::mt19937 seeded(45);
    auto random_bytes = [&](std::size_t n) {
        std::string bytes(n, '\0');
        for (char& b : bytes) {
            b = static_cast<char>(seeded());
        }
        return bytes;
    };
    std::string script = "0 FX \x1b]0;owned\x07 0 1000\r\n0 START_PART pipes\r\n0\r\n"
                         "\x1b[2J\x9b"
                         "31m\n";
    // Each line is due at once, so that the END at the end comes.
    for (int i = 0; i < 20; i++) {
        std::string line = random_bytes(30);
        std::replace(line.begin(), line.end(), '\n', '\x1b');
        script += "0 " + line + "\n";
    }
    script += "0 END\n";
    struct Case {
        const char* name;
        std::string tex_list;
        std::string script;
        int status;
        std::vector<std::string> messages; // parts of the standard error
    };
    const Case cases[] = {
        {"a texture list of random bytes",
         "\x1b]0;owned\x07\x1b[2J\r" + random_bytes(400),
         "0 END\n",
         1,
         {"E: failed to load texture: \"\\x1b]0;owned\\x07\\x1b[2J\\x0d"}},
        {"a script of random bytes",
         "data/img/spark.png\n",
         script,
         0,
         {"E: unknown effect: \\x1b]0;owned\\x07, ignoring\n",
          "E: demoscript:2: 0 START_PART pipes\\x0d\n", "Skipping invalid line 3: 0\\x0d\n\n",
          "Skipping invalid line 4: Unrecognized command \\x1b[2J\\x9b31M\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renew(dir);
        make_run_dir(c.script, c.tex_list);
        RunResult r = run({"-m"});
        EXPECT_EQ(r.status, c.status) << Printable(r.err.c_str()).c_str();
        EXPECT_TRUE(terminal_safe(r.err));
        EXPECT_TRUE(terminal_safe(r.out));
        EXPECT_TRUE(terminal_safe(read_file(dir.file("korvite.log"))));
        for (const std::string& m : c.messages) {
            EXPECT_NE(r.err.find(m), std::string::npos) << m;
        }
    }
}

// A rendering without a script it can read would never write a frame: it
// ends at once with status 1, after the message. (In real time the loading
// screen stays, as the test of a directory in place of the script shows.)
TEST_F(KelvaraRun, RenderingWithoutAReadableScriptEndsWithStatus1) {
    PrivateDisplay open_display;
    ASSERT_FALSE(open_display.name().empty());
    struct Case {
        const char* name;
        bool missing;
        SpecialFile kind;
        const char* reason;
    };
    const Case cases[] = {
        {"no script", true, SpecialFile::fifo, "No such file or directory"},
        {"a directory", false, SpecialFile::directory, "Is a directory"},
        {"a FIFO", false, SpecialFile::fifo, "not a regular file"},
        {"an unreadable script", false, SpecialFile::unreadable, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renew(dir);
        make_run_dir("");
        fs::remove(dir.file("demoscript"));
        if (!c.missing) {
            ASSERT_TRUE(make_special_file(dir.file("demoscript"), c.kind));
        }
        RunResult r = run_as_reader({"-r", "-m"}, open_display.name());
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(
            has_line(r.err, std::string("E: couldn't open demo script demoscript: ") + c.reason))
            << r.err;
        EXPECT_EQ(shots_in(dir.path()), std::vector<std::string>{});
    }
}

// A damaged script is rendered as far as it goes, and the rendering then
// ends with status 1: it is not the whole demo. Each frame written is whole.
TEST_F(KelvaraRun, RenderingOfADamagedScriptEndsWithStatus1) {
    const std::string whole = "0 FX flash 0 400\n80 SET_CLEAR pipes true\n160 END_PART pipes\n"
                              "240 START_PART distort\n320 END_PART distort\n400 END\n";
    std::string random(300, '\0');
    std::mt19937 seeded(36);
    for (char& b : random) {
        b = static_cast<char>(seeded());
    }
    struct Case {
        const char* name;
        std::string script;
        int frames; // -1: any number
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"an empty script", "", 0, {"W: demo script demoscript ends at line 0 without END"}},
        {"random bytes", random, -1, {}},
        // The cut leaves "160 END_PART pi", a command that fails.
        {"cut in half",
         whole.substr(0, whole.size() / 2),
         4,
         {"E: demoscript:3: 160 END_PART pi",
          "W: demo script demoscript ends at line 3 without END"}},
        {"an invalid line in the middle",
         "0 FX flash 0 400\n80 SET_CLEAR pipes yes please\n120 FX flash\n160 STOP\n200 END\n",
         5,
         {"Skipping invalid line 4: Unrecognized command STOP",
          "E: demoscript:2: 80 SET_CLEAR pipes yes please", "E: demoscript:3: 120 FX flash"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renew(dir);
        make_run_dir(c.script);
        RunResult r = run({"-r", "-m"});
        EXPECT_EQ(r.status, 1) << r.err;
        for (const std::string& m : c.messages) {
            EXPECT_TRUE(has_line(r.err, m)) << r.err;
        }
        const bool reported = r.err.find("Skipping invalid line") != std::string::npos ||
                              r.err.find("without END") != std::string::npos;
        EXPECT_TRUE(reported) << r.err;
        if (c.frames >= 0) {
            EXPECT_EQ(shots_in(dir.path()).size(), static_cast<std::size_t>(c.frames));
        }
        EXPECT_TRUE(whole_frames(dir.path()));
        EXPECT_TRUE(ran_within(r.out, r.lasted_ms));
    }
}

// A music file that cannot be played is reported with its reason, and the
// demo plays on without it.
TEST_F(KelvaraRun, MusicThatCannotBePlayedIsReported) {
    PrivateDisplay open_display;
    ASSERT_FALSE(open_display.name().empty());
    const std::string line = "E: data/music/tidemoor.ogg: ";
    struct Case {
        const char* name;
        bool made;
        SpecialFile kind;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"removed", false, SpecialFile::fifo, "",
         "could not open input file for reading: No such file or directory"},
        {"empty", false, SpecialFile::fifo, "",
         "input file does not appear to be an valid bitstream: the file holds no Vorbis data"},
        {"a directory", true, SpecialFile::directory, "",
         "could not open input file for reading: Is a directory"},
        {"unreadable", true, SpecialFile::unreadable, "",
         "could not open input file for reading: Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renew(dir);
        make_run_dir("0 START_PART pipes\n200 END\n");
        fs::create_directory(dir.file("data/music"));
        const std::string music = dir.file("data/music/tidemoor.ogg");
        if (c.made) {
            ASSERT_TRUE(make_special_file(music, c.kind));
        } else if (std::string(c.name) == "empty") {
            write_file(music, "");
        }
        open_to_all(dir.file("data/music"));
        RunResult r = run_as_reader({"-r"}, open_display.name());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has_line(r.err, line + c.message + "; the demo plays on without music"))
            << r.err;
        EXPECT_EQ(shots_in(dir.path()).size(), 5u);
    }
}

// Files of 2 GB (sparse: they take no room) cost neither gigabytes nor
// minutes: start-up goes on, or stops cleanly, within the limit of a hang,
// and the program's peak resident size stays under twice a normal run's.
TEST_F(KelvaraRun, HugeFilesCostNeitherMemoryNorTime) {
    const std::int64_t huge = std::int64_t(2) << 30;
    const std::string track = encode_tones({{22050, 1, 22050}});
    auto prepare = [&] {
        renew(dir);
        make_run_dir("0 START_PART space\n200 END\n");
        fs::create_directory(dir.file("data/music"));
        write_file(dir.file("data/music/tidemoor.ogg"), track);
    };
    prepare();
    RunResult normal = run({"-r"});
    ASSERT_EQ(normal.status, 0) << normal.err;
    ASSERT_GT(normal.peak_rss_kb, 0);

    struct Case {
        const char* name;
        const char* path;
        int status;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"korvite.conf",
         "korvite.conf",
         1,
         {"E: korvite.conf: 2147483648 bytes, more than an option file may hold (4194304 bytes)",
          "E: load_graphics_context_config: could not load config file"}},
        {"a particle file",
         "data/stars.psys",
         0,
         {"E: data/stars.psys: 2147483648 bytes, more than an option file may hold (4194304 "
          "bytes)",
          "E: Error loading particle file: data/stars.psys"}},
        {"the music after its track", "data/music/tidemoor.ogg", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        const std::string path = dir.file(c.path);
        if (!file_exists(path)) {
            write_file(path, "psize:1\n");
        }
        ASSERT_EQ(truncate(path.c_str(), huge), 0);
        RunResult r = run_program(kelvara, {"-r"}, dir.path(), program_env(), hang_limit_ms);
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string& m : c.messages) {
            EXPECT_TRUE(has_line(r.err, m)) << r.err;
        }
        EXPECT_EQ(r.err.find("tidemoor.ogg: "), std::string::npos) << r.err;
        EXPECT_LT(r.peak_rss_kb, 2 * normal.peak_rss_kb) << "a normal run: " << normal.peak_rss_kb;
    }
}

} // namespace
