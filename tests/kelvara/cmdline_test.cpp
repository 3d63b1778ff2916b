// The command-line parser: the settings each command line leaves, and whether
// the program goes on to start.
#include "cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// status starts at -1 so a case where the parser never sets it still shows; go_on holds
// parse_command_line's return value.
struct Parsed {
    bool go_on;
    int status;
    CommandLine cl;
    std::string path; // the path, copied while the words live
};

// The words are taken by value and kept alive for the whole call, because argv points into their
// buffers; argv[0] is the program name and the final nullptr is not counted in argc.
Parsed parse(std::vector<std::string> words) {
    std::vector<char*> argv{const_cast<char*>("kelvara")};
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    Parsed p{false, -1, CommandLine(), ""};
    // Help and error text is captured and thrown away so the test output stays readable.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    p.go_on = parse_command_line(static_cast<int>(argv.size()) - 1, argv.data(), &p.cl, &p.status);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    p.path = p.cl.render_path;
    return p;
}

TEST(CommandLine, SettingsOfTheWordsThatStartTheProgram) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        bool music;
        bool render;
        int fps;
        std::string path;
    };
    // Defaults are music on, no rendering, 25 fps and path "frames"; each -m flips music; -f reads
    // leading digits and takes 1 to 1000; -p takes the next word even if it starts with a dash,
    // and is ignored as the last word.
    const Case cases[] = {
        {"nothing", {}, true, false, 25, "frames"},
        {"-r", {"-r"}, true, true, 25, "frames"},
        {"-m once turns the music off", {"-m"}, false, false, 25, "frames"},
        {"-m twice leaves it on", {"-m", "-m"}, true, false, 25, "frames"},
        {"digits followed by letters", {"-f", "30abc"}, true, false, 30, "frames"},
        {"leading zeros", {"-f", "007"}, true, false, 7, "frames"},
        {"the bounds", {"-f", "1", "-f", "1000"}, true, false, 1000, "frames"},
        {"-p takes a word with a dash", {"-p", "-r"}, true, false, 25, "-r"},
        {"-p as the last word", {"-r", "-p"}, true, true, 25, "frames"},
        {"all of them", {"-r", "-f", "50", "-p", "out", "-m"}, false, true, 50, "out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p = parse(c.words);
        EXPECT_TRUE(p.go_on);
        EXPECT_EQ(p.cl.music, c.music);
        EXPECT_EQ(p.cl.render, c.render);
        EXPECT_EQ(p.cl.render_fps, c.fps);
        EXPECT_EQ(p.path, c.path);
    }
}

TEST(CommandLine, WordsThatEndTheProgram) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        int status;
    };
    // Words are handled in order: -h ends the program with status 0 before a bad -f is seen, while
    // a bad word before -h ends it with status 1.
    const Case cases[] = {
        {"-h", {"-h"}, 0},
        {"-h before a bad -f", {"-h", "-f", "x"}, 0},
        {"a bad word before -h", {"-q", "-h"}, 1},
        {"-f 0", {"-f", "0"}, 1},
        {"-f 1001", {"-f", "1001"}, 1},
        {"-f missing", {"-f"}, 1},
        {"-f empty", {"-f", ""}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p = parse(c.words);
        EXPECT_FALSE(p.go_on);
        EXPECT_EQ(p.status, c.status);
        // Every refused rate must leave the default of 25.
        EXPECT_EQ(p.cl.render_fps, 25) << "a refused rate is not kept";
    }
}

} // namespace
