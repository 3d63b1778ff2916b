// The generated text files, read through the engine's option parser where
// the engine reads them so: the graphics configuration, the particle-system
// files; and the texture list, the demo script and the shader.
#include "datagen.h"
#include "text_files.h"

#include "common/config_parser.h"
#include "data_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace {

using Options = std::map<std::string, std::string>;

// Every option of an option file, with the given assignment and comment
// characters; also records whether reading stopped before the end.
Options read_options(const std::string& path, char assign, char comment, int* count) {
    set_parser_state(0, assign);
    set_parser_state(1, comment);
    Options opts;
    *count = 0;
    if (load_config_file(path.c_str()) != 0) {
        return opts;
    }
    while (ConfigOption* o = get_next_option()) {
        opts[o->option] = o->str_value;
        ++*count;
    }
    destroy_config_parser();
    set_parser_state(0, '=');
    set_parser_state(1, ';');
    return opts;
}

// Option lines of a file: those that are not empty and not comments.
int option_lines(const std::string& text, char comment) {
    int n = 0;
    for (const std::string& line : split_lines(text)) {
        if (!line.empty() && line[0] != comment) {
            ++n;
        }
    }
    return n;
}

class DataTextTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        generate_into(*dir,
                      {"korvite.conf", "demoscript", "data/tex_list", "data/sdr/", "data/orvane",
                       "data/galaxy.psys", "data/stars", "data/exibit", "data/test2"});
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static TempDir* dir;
};

TempDir* DataTextTest::dir = nullptr;

bool is_number(const std::string& v) {
    return !v.empty() && std::isdigit((unsigned char)v[0]);
}

int components(const std::string& v) {
    return 1 + static_cast<int>(std::count(v.begin(), v.end(), ','));
}

} // namespace

TEST_F(DataTextTest, GraphicsConfigurationAsksForThisMachinesVisual) {
    int count = 0;
    const Options o = read_options(dir->file("korvite.conf"), '=', ';', &count);
    EXPECT_EQ(count, option_lines(read_file(dir->file("korvite.conf")), ';'));
    EXPECT_EQ(o.at("fullscreen"), "false");
    const std::string res = o.at("resolution");
    const size_t x = res.find('x');
    ASSERT_NE(x, std::string::npos);
    const int w = std::atoi(res.c_str()), h = std::atoi(res.c_str() + x + 1);
    EXPECT_EQ(w * 3, h * 4) << "every camera and overlay assumes 4:3";
    EXPECT_LE(w, 1024) << "the window must fit the 1024x768 test screen";
    EXPECT_EQ(o.at("bpp"), "32");
    EXPECT_EQ(o.at("zbuffer"), "24");
    EXPECT_EQ(o.at("stencil"), "8");
}

TEST_F(DataTextTest, ParticleFilesUseOnlyValidKeysAndValues) {
    const std::set<std::string> numbers = {"psize",   "psize-r",    "psize_end",    "life",
                                           "life-r",  "birth-rate", "birth-rate-r", "friction",
                                           "rot",     "glob_rot",   "halo_size",    "halo_size-r",
                                           "halo_rot"};
    const std::set<std::string> vectors = {"grav", "shoot", "shoot-r", "spawn_off", "spawn_off-r"};
    const std::set<std::string> colours = {"color", "color_start", "color_end", "halo_color"};
    const std::set<std::string> others = {"tex",       "halo",       "big_particles",
                                          "blend_src", "blend_dest", "spawn_offset_curve"};
    const std::string tex_list = read_file(dir->file("data/tex_list"));
    ASSERT_EQ(particle_files().size(), 5u);
    for (const TextFile& f : particle_files()) {
        SCOPED_TRACE(f.path);
        const std::string text = read_file(dir->file(f.path));
        EXPECT_EQ(text, f.contents);
        for (const std::string& line : split_lines(text)) {
            EXPECT_LE(line.size(), 98u) << "the parser reads lines in pieces of 99";
        }
        int count = 0;
        const Options o = read_options(dir->file(f.path), ':', '#', &count);
        EXPECT_EQ(count, option_lines(text, '#')) << "reading stopped early";
        for (const auto& [key, value] : o) {
            SCOPED_TRACE(key);
            if (numbers.count(key)) {
                EXPECT_TRUE(is_number(value)) << value << ": the parser reads no sign or point";
            } else if (vectors.count(key)) {
                EXPECT_EQ(components(value), 3);
            } else if (colours.count(key)) {
                EXPECT_EQ(components(value), 4) << "a missing alpha is 0: invisible";
            } else if (key == "tex" || key == "halo") {
                EXPECT_NE(tex_list.find(value + "\n"), std::string::npos) << "not in the list";
            } else {
                EXPECT_TRUE(others.count(key)) << "unknown key";
            }
        }
        EXPECT_TRUE(o.count("tex"));
    }
    // The label systems draw their halo; at size 0 it would not show.
    int count = 0;
    const Options labels = read_options(dir->file("data/exibit.psys"), ':', '#', &count);
    EXPECT_GT(std::atof(labels.at("halo_size").c_str()), 0.0);
    // The pipes part sets the title systems' spawn curve itself.
    const Options title = read_options(dir->file("data/orvane.psys"), ':', '#', &count);
    EXPECT_EQ(title.count("spawn_offset_curve"), 0u);
}

TEST_F(DataTextTest, DemoScriptPlaysThePartsInOrderAndEndsBeforeTheMusic) {
    const std::string text = read_file(dir->file("demoscript"));
    ASSERT_FALSE(text.empty());
    const std::set<std::string> keywords = {"START_PART", "END_PART", "RENAME_PART", "SET_RTARGET",
                                            "SET_CLEAR",  "END",      "FX"};
    std::set<std::string> parts = {"pipes", "space", "temple", "distort"};
    std::vector<std::string> started, effects;
    std::set<std::string> running;
    long prev = -1, end_time = -1;
    for (const std::string& line : split_lines(text)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        SCOPED_TRACE(line);
        ASSERT_TRUE(std::isdigit((unsigned char)line[0]));
        ASSERT_LT(end_time, 0) << "a line after END";
        size_t pos = 0;
        long t = std::strtol(line.c_str(), nullptr, 10);
        while (pos < line.size() && std::isdigit((unsigned char)line[pos])) {
            ++pos;
        }
        if (line[pos] == 's') {
            t *= 1000;
            ++pos;
        }
        ASSERT_EQ(line[pos], ' ') << "a blank must follow the time";
        EXPECT_GE(t, prev) << "lines must come in time order";
        prev = t;
        std::vector<std::string> words;
        for (size_t i = pos; i < line.size();) {
            const size_t j = line.find(' ', i);
            const std::string w =
                line.substr(i, j == std::string::npos ? std::string::npos : j - i);
            if (!w.empty()) {
                words.push_back(w);
            }
            if (j == std::string::npos) {
                break;
            }
            i = j + 1;
        }
        ASSERT_FALSE(words.empty());
        const std::string& cmd = words[0];
        ASSERT_TRUE(keywords.count(cmd)) << cmd;
        if (cmd == "END") {
            EXPECT_EQ(words.size(), 1u);
            end_time = t;
        } else if (cmd == "FX") {
            ASSERT_GE(words.size(), 4u);
            effects.push_back(words[1]);
            EXPECT_GE(std::atol(words[2].c_str()), t)
                << "the effect's window starts before its line";
            if (words[1] == "overlay" && words.size() > 5) {
                EXPECT_TRUE(file_exists(dir->file(words[5]))) << words[5];
            }
        } else {
            ASSERT_GE(words.size(), 2u);
            ASSERT_TRUE(parts.count(words[1])) << "unknown part " << words[1];
            if (cmd == "RENAME_PART") {
                ASSERT_EQ(words.size(), 3u);
                EXPECT_FALSE(running.count(words[1])) << "a running part is never renamed";
                parts.erase(words[1]);
                parts.insert(words[2]);
            } else if (cmd == "START_PART") {
                started.push_back(words[1]);
                running.insert(words[1]);
            } else if (cmd == "END_PART") {
                EXPECT_TRUE(running.erase(words[1]));
            } else if (cmd == "SET_RTARGET") {
                const std::set<std::string> targets = {"fb", "t0", "t1", "t2", "t3"};
                EXPECT_TRUE(targets.count(words[2]));
            }
        }
        // The distortion shows render target 0 and must draw after its
        // feeder, so it runs under a name sorting after the scene parts.
        if (running.count("zdistort")) {
            EXPECT_GT(std::string("zdistort"), std::string("temple"));
        }
    }
    EXPECT_EQ(end_time, static_cast<long>(demo_end_ms));
    EXPECT_EQ(started, (std::vector<std::string>{"pipes", "space", "zdistort", "temple"}));
    EXPECT_TRUE(running.empty());
    for (const char* fx : {"fade", "flash", "neg", "overlay"}) {
        EXPECT_NE(std::find(effects.begin(), effects.end(), fx), effects.end()) << fx;
    }
}

TEST_F(DataTextTest, CrossFadeShaderIsAFragmentProgram) {
    const std::string text = read_file(dir->file("data/sdr/xfade.glsl"));
    EXPECT_EQ(text, xfade_shader());
    EXPECT_NE(text.find("void main()"), std::string::npos);
    EXPECT_NE(text.find("uniform float t;"), std::string::npos);
    EXPECT_NE(text.find("gl_FragColor"), std::string::npos);
}
