/*
 * Tests load_graphics_context_config on small files written as korvite.conf. It checks which
 * values an accepted file yields, which files are refused, and the exact warning and error lines
 * on stderr and in korvite.log. The load helper captures stderr around each call so a test can
 * compare the whole text. Most tests run tables of cases under SCOPED_TRACE, one fresh file per
 * case. Values persist between loads, and loading changes where log lines go, so both are reset
 * around the cases.
 */
#include "window/gfx_config.h"

#include "common/log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

class ConfigTest : public testing::Test {
protected:
    // Loading switches logging to korvite.log and keeps information off the console (see the last
    // test), so the verbosity and the log name are put back for the next test.
    void TearDown() override {
        set_verbosity(3);
        set_log_filename("");
    }

    // Loads text as the configuration; err receives what reached stderr.
    GraphicsInitParameters* load(const std::string& text, std::string* err = nullptr) {
        write_file("korvite.conf", text);
        CaptureStderr();
        GraphicsInitParameters* p = load_graphics_context_config("korvite.conf");
        std::string e = GetCapturedStderr();
        if (err) {
            *err = e;
        }
        return p;
    }

    TempDir dir{true};
};

struct Expected {
    // The fields compared against GraphicsInitParameters; dont_care is compared with
    // dont_care_flags.
    int x, y, bpp, depth, stencil;
    bool fullscreen;
    unsigned short dont_care;
};

// What a file that sets nothing yields: 640x480, 16 bits of colour and depth, 8 of stencil,
// windowed.
const Expected defaults = {640, 480, 16, 16, 8, false, 0};

// Expected values with fullscreen off and no dont-care flags unless given.
Expected with(int x, int y, int bpp, int depth, int stencil, bool fs = false,
              unsigned short dc = 0) {
    return Expected{x, y, bpp, depth, stencil, fs, dc};
}

TEST_F(ConfigTest, AcceptedFiles) {
    struct Case {
        const char* name;
        const char* text;
        Expected expected;
    };
    // A dontcare value raises bpp and zbuffer to 32 and sets its flag, while stencil stays 8; all
    // three together expect flags 7. Names are matched with their case, so FULLSCREEN and Bpp
    // change nothing. In 800x600x2 the height ends at its last digit and the rest is ignored.
    const Case cases[] = {
        {"empty file", "", defaults},
        {"comments only", "; korvite\n;\n; more\n", defaults},
        {"the machine's configuration",
         "; korvite graphics configuration\nfullscreen = false\nresolution = 640x480\n"
         "bpp = 32\nzbuffer = 24\nstencil = 8\n",
         with(640, 480, 32, 24, 8)},
        {"blanks around x and =", "resolution = 1024 x 768\n", with(1024, 768, 16, 16, 8)},
        {"tabs are removed too", "resolution\t=\t800x600\n", with(800, 600, 16, 16, 8)},
        {"height stops at its digits", "resolution=800x600x2\n", with(800, 600, 16, 16, 8)},
        {"full HD", "resolution=1920x1080\n", with(1920, 1080, 16, 16, 8)},
        {"the largest square window", "resolution=8192x8192\n", with(8192, 8192, 16, 16, 8)},
        {"the widest window of the most pixels", "resolution=16384x4096\n",
         with(16384, 4096, 16, 16, 8)},
        {"fullscreen true", "fullscreen=true\n", with(640, 480, 16, 16, 8, true)},
        {"bpp dontcare", "bpp=dontcare\n", with(640, 480, 32, 16, 8, false, DONT_CARE_BPP)},
        {"zbuffer dontcare", "zbuffer=dontcare\n",
         with(640, 480, 16, 32, 8, false, DONT_CARE_DEPTH)},
        {"stencil dontcare", "stencil=dontcare\n",
         with(640, 480, 16, 16, 8, false, DONT_CARE_STENCIL)},
        {"all dontcare", "bpp=dontcare\nzbuffer=dontcare\nstencil=dontcare\n",
         with(640, 480, 32, 32, 8, false, 7)},
        {"bpp 24 passes the parser", "bpp=24\n", with(640, 480, 24, 16, 8)},
        {"stencil 0", "stencil=0\n", with(640, 480, 16, 16, 0)},
        {"trailing comment", "bpp = 32 ; colour\nzbuffer=24\n", with(640, 480, 32, 24, 8)},
        {"names in capitals are ignored", "FULLSCREEN=true\nBpp=32\n", defaults},
        {"unknown names are ignored", "gamma=2.2\nbpp=32\n", with(640, 480, 32, 16, 8)},
        {"trailing blank and comment lines", "bpp=32\n\n  \n; end\n\n", with(640, 480, 32, 16, 8)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Fullscreen carries over from the previous load, so a load of fullscreen=false puts it
        // back before each case; without it the "fullscreen true" case would reach every case
        // after it.
        ASSERT_NE(load("fullscreen=false\n"), nullptr);
        std::string err;
        GraphicsInitParameters* p = load(k.text, &err);
        ASSERT_NE(p, nullptr) << err;
        // An accepted file must also be silent, with no warning at all.
        EXPECT_EQ(err, "");
        EXPECT_EQ(p->x, k.expected.x);
        EXPECT_EQ(p->y, k.expected.y);
        EXPECT_EQ(p->bpp, k.expected.bpp);
        EXPECT_EQ(p->depth_bits, k.expected.depth);
        EXPECT_EQ(p->stencil_bits, k.expected.stencil);
        EXPECT_EQ(p->fullscreen, k.expected.fullscreen);
        EXPECT_EQ(p->dont_care_flags, k.expected.dont_care);
    }
}

// Compared in full, including the file name and the trailing line end.
const std::string cut_warning = "W: load_graphics_context_config: the last line of korvite.conf "
                                "has no line end: the file looks cut short\n";

// A line without '=' ends the options: what follows is not read, and a
// warning names the file and the line.
TEST_F(ConfigTest, OptionsThatEndBeforeTheEndOfTheFileAreReported) {
    struct Case {
        const char* name;
        std::string text;
        int line;
        Expected expected;
        bool cut; // the last line has no line end
    };
    const Case cases[] = {
        {"a line without =", "bpp=32\nzbuffer\nstencil=0\n", 2, with(640, 480, 32, 16, 8), false},
        {"after comments and blank lines", "; conf\n\nbpp=32\n  \nstencil 0\n", 5,
         with(640, 480, 32, 16, 8), false},
        {"a file cut in half", "bpp=32\nzbuf", 2, with(640, 480, 32, 16, 8), true},
        {"random bytes", std::string("\x9C\x01\xFF\0\x7Fz", 6), 1, defaults, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::string err;
        GraphicsInitParameters* p = load(k.text, &err);
        ASSERT_NE(p, nullptr) << err;
        // The cut warning, when due, comes before the line report.
        EXPECT_EQ(err, (k.cut ? cut_warning : "") +
                           "W: load_graphics_context_config: the options of korvite.conf end at "
                           "line " +
                           std::to_string(k.line) + ", before the end of the file\n");
        EXPECT_EQ(p->bpp, k.expected.bpp);
        EXPECT_EQ(p->stencil_bits, k.expected.stencil);
    }
}

// A file whose last line has no line end was most likely cut: it is said, and
// the line is read all the same.
TEST_F(ConfigTest, LastLineWithoutLineEndIsReportedAndRead) {
    struct Case {
        const char* name;
        const char* text;
        Expected expected;
    };
    // In the last case the carriage return is not taken as a line end, yet the 4 before it still
    // parses.
    const Case cases[] = {
        {"one line", "zbuffer=24", with(640, 480, 16, 24, 8)},
        {"after others", "bpp=32\nresolution=320x240", with(320, 240, 32, 16, 8)},
        {"cut inside a value", "bpp=32\nresolution=1024x7", with(1024, 7, 32, 16, 8)},
        {"a comment", "stencil=0\n; the end", with(640, 480, 16, 16, 0)},
        {"a carriage return", "stencil=4\r", with(640, 480, 16, 16, 4)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::string err;
        GraphicsInitParameters* p = load(k.text, &err);
        ASSERT_NE(p, nullptr) << err;
        EXPECT_EQ(err, cut_warning);
        // The warning also reaches the log file; the file is removed after each case so the next
        // comparison starts from an empty log.
        EXPECT_EQ(read_file("korvite.log"), cut_warning);
        EXPECT_EQ(p->x, k.expected.x);
        EXPECT_EQ(p->y, k.expected.y);
        EXPECT_EQ(p->bpp, k.expected.bpp);
        EXPECT_EQ(p->depth_bits, k.expected.depth);
        EXPECT_EQ(p->stencil_bits, k.expected.stencil);
        unlink("korvite.log");
    }
}

TEST_F(ConfigTest, MalformedValuesAreParseErrors) {
    // One bad value refuses the whole file, even after a valid line as in the last case. Values
    // are matched with their case, so TRUE and DontCare fail although true and dontcare pass.
    const char* const cases[] = {
        "resolution=1024\n", "resolution=1024x\n", "resolution=x768\n",    "resolution=1024xabc\n",
        "resolution=big\n",  "fullscreen=yes\n",   "fullscreen=TRUE\n",    "bpp=deep\n",
        "zbuffer=-5\n",      "stencil=DontCare\n", "bpp=32\nzbuffer=.5\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        std::string err;
        EXPECT_EQ(load(text, &err), nullptr);
        EXPECT_EQ(err, "E: load_graphics_context_config: error parsing config file korvite.conf\n");
    }
}

// Sides or areas beyond the bounds are refused, the value quoted as the file
// gives it (blanks removed), however large its numbers.
TEST_F(ConfigTest, WindowsLargerThanTheBoundAreRefused) {
    struct Case {
        const char* text;
        const char* size;
    };
    // The limits are 16384 a side and 67108864 pixels, which 8192x8192 and 16384x4096 just reach.
    // 8193x8192 is 67117056 pixels and 12000x6000 is 72000000, both over. 4294967616 exceeds 2^32
    // by 320, and the 2147483647 sides are INT_MAX; all must still be refused. The last case shows
    // a control byte quoted as \x1b.
    const Case cases[] = {
        {"resolution=16385x600\n", "16385x600"},
        {"resolution=800x16385\n", "800x16385"},
        {"resolution=16384x16384\n", "16384x16384"},
        {"resolution=8193x8192\n", "8193x8192"},
        {"resolution=16384x4097\n", "16384x4097"},
        {"resolution = 12000 x 6000\n", "12000x6000"},
        {"resolution=99999999999x1\n", "99999999999x1"},
        {"resolution=4294967616x240\n", "4294967616x240"},
        {"resolution=2147483647x2147483647\n", "2147483647x2147483647"},
        {"resolution=20000x600\x1b[31m\n", "20000x600\\x1b[31m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string err;
        EXPECT_EQ(load(c.text, &err), nullptr);
        EXPECT_EQ(err, std::string("E: load_graphics_context_config: a resolution of ") + c.size +
                           " is more than a window may have (at most 16384 a side and 67108864 "
                           "pixels in all)\n"
                           "E: load_graphics_context_config: error parsing config file "
                           "korvite.conf\n");
    }
}

// The line of the file's own, then the file and the reason.
TEST_F(ConfigTest, FileThatCannotBeLoadedIsReportedWithItsReason) {
    // A directory under a .conf name gives the system's "Is a directory" reason.
    ASSERT_EQ(mkdir("a-directory.conf", 0755), 0);
    struct Case {
        const char* path;
        const char* reason;
    };
    const Case cases[] = {
        {"no-such.conf", "No such file or directory"},
        {"a-directory.conf", "Is a directory"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        // Each case compares the whole log, so the previous case's lines are removed first.
        unlink("korvite.log");
        CaptureStderr();
        EXPECT_EQ(load_graphics_context_config(k.path), nullptr);
        const std::string lines = "E: load_graphics_context_config: could not load config file\n"
                                  "E: load_graphics_context_config: " +
                                  std::string(k.path) + ": " + k.reason + "\n";
        EXPECT_EQ(GetCapturedStderr(), lines);
        EXPECT_EQ(read_file("korvite.log"), lines);
    }
}

// Too large a file is refused before it is read, with a line of its own.
TEST_F(ConfigTest, HugeFileIsRefused) {
    write_file("korvite.conf", "bpp=32\n");
    // Extends the seven-byte file to 2 << 30 = 2147483648 bytes, past the 4194304-byte limit; the
    // size is checked before reading, so no data need be written.
    ASSERT_EQ(truncate("korvite.conf", std::int64_t(2) << 30), 0);
    CaptureStderr();
    EXPECT_EQ(load_graphics_context_config("korvite.conf"), nullptr);
    // The size line comes first, then the same two lines as for any file that cannot be loaded,
    // with "File too large" as the reason.
    EXPECT_EQ(GetCapturedStderr(),
              "E: korvite.conf: 2147483648 bytes, more than an option file may hold (4194304 "
              "bytes)\nE: load_graphics_context_config: could not load config file\n"
              "E: load_graphics_context_config: korvite.conf: File too large\n");
}

TEST_F(ConfigTest, FullscreenKeepsTheLastParsedValue) {
    ASSERT_NE(load("fullscreen=true\n"), nullptr);
    // This file does not set fullscreen, so the true from the previous load survives.
    GraphicsInitParameters* p = load("bpp=32\n");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->fullscreen);
    EXPECT_FALSE(load("fullscreen=false\n")->fullscreen);
}

TEST_F(ConfigTest, LoadingNamesTheLogAndKeepsInformationOffTheConsole) {
    // An empty file loads with defaults and still switches the log; afterwards information lines
    // go only to korvite.log, with an "I: " prefix.
    ASSERT_NE(load(""), nullptr);
    CaptureStdout();
    info("after loading");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(read_file("korvite.log"), "I: after loading\n");
}

} // namespace
