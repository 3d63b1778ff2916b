// The generated text files, read through the engine's readers where the
// engine has them: the graphics configuration, the particle-system files and
// the curves they name; and the texture list, the demo script and the shader.
#include "datagen.h"
#include "text_files.h"

#include "common/config_parser.h"
#include "common/log.h"
#include "data_fixture.h"
#include "gfx/curve.h"
#include "gfx/curve_file.h"
#include "window/gfx_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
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
    if (load_config_file(path.c_str()) == 0) {
        while (ConfigOption* o = get_next_option()) {
            opts[o->option] = o->str_value;
            ++*count;
        }
        destroy_config_parser();
    }
    // The settings persist; the graphics configuration is read with these.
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
                       "data/galaxy", "data/stars", "data/exibit", "data/test2"});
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

// The largest of the comma-separated parts of a vector value, by magnitude.
float largest_component(const std::string& v) {
    float largest = 0.0f;
    for (size_t i = 0; i <= v.size();) {
        largest = std::fmax(largest, std::fabs(std::strtof(v.c_str() + i, nullptr)));
        const size_t comma = v.find(',', i);
        i = comma == std::string::npos ? v.size() + 1 : comma + 1;
    }
    return largest;
}

// A value "x,y,z" of a particle file; missing parts are 0.
Vector3 vector_value(const Options& o, const std::string& key) {
    Vector3 v;
    const auto it = o.find(key);
    if (it != o.end()) {
        const char* p = it->second.c_str();
        for (int i = 0; i < 3 && *p; i++) {
            char* end = nullptr;
            v[i] = std::strtof(p, &end);
            p = *end == ',' ? end + 1 : end;
        }
    }
    return v;
}

float number_value(const Options& o, const std::string& key) {
    const auto it = o.find(key);
    return it == o.end() ? 0.0f : std::strtof(it->second.c_str(), nullptr);
}

} // namespace

TEST_F(DataTextTest, GraphicsConfigurationAsksForThisMachinesVisual) {
    const std::string conf = dir->file("korvite.conf");
    int count = 0;
    const Options o = read_options(conf, '=', ';', &count);
    EXPECT_EQ(count, option_lines(read_file(conf), ';')) << "reading stopped early";
    // The reader keeps the last file's full-screen flag when a file omits it.
    EXPECT_EQ(o.count("fullscreen"), 1u);

    const GraphicsInitParameters* p = load_graphics_context_config(conf.c_str());
    // The reader also names the engine's log and raises the console level.
    set_log_filename("");
    set_verbosity(3);
    ASSERT_NE(p, nullptr);
    // The one visual of an Xvfb depth-24 screen, in a window that fits the
    // 1024x768 test screen at the 4:3 every camera and overlay assumes.
    EXPECT_FALSE(p->fullscreen);
    EXPECT_EQ(p->x, 800);
    EXPECT_EQ(p->y, 600);
    EXPECT_EQ(p->bpp, 32);
    EXPECT_EQ(p->depth_bits, 24);
    EXPECT_EQ(p->stencil_bits, 8);
    EXPECT_EQ(p->dont_care_flags, 0);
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

TEST_F(DataTextTest, SpawnCurvesOfParticleFilesLoadAndStayInsideTheSky) {
    for (const TextFile& f : particle_files()) {
        SCOPED_TRACE(f.path);
        int count = 0;
        const Options o = read_options(dir->file(f.path), ':', '#', &count);
        const auto it = o.find("spawn_offset_curve");
        if (it == o.end()) {
            continue;
        }
        SCOPED_TRACE(it->second);
        // Paths in particle files are relative to the demo's directory.
        std::unique_ptr<Curve> curve(load_curve(dir->file(it->second).c_str()));
        ASSERT_NE(curve, nullptr);
        EXPECT_GE(curve->get_segment_count(), 1) << "too few points: every birth at the origin";
        const auto range = o.find("spawn_off-r");
        const float spread = range == o.end() ? 0.0f : largest_component(range->second) / 2;
        // Sampled uniformly, as births pick the parameter. Everything stays
        // well inside the sky faces at 500, with which particles are
        // depth-tested, whichever way the emitter turns.
        float extent = 0.0f, length = 0.0f;
        Vector3 prev = (*curve)(0.0f);
        for (int k = 0; k <= 200; ++k) {
            const Vector3 p = (*curve)(k / 200.0f);
            ASSERT_TRUE(std::isfinite(p.length())) << k;
            extent = std::fmax(extent, p.length());
            length += (p - prev).length();
            prev = p;
        }
        EXPECT_LE(extent + spread * std::sqrt(3.0f), 450.0f);
        EXPECT_GT(length, 0.0f);
    }
    // The galaxies take their arm shape from their curve.
    int count = 0;
    EXPECT_EQ(
        read_options(dir->file("data/galaxy.psys"), ':', '#', &count).count("spawn_offset_curve"),
        1u);
}

// The star field has no curve: its births fill a box about the emitter at
// the origin, and they drift for at most their longest life of 1/30 s
// steps. The whole box stays inside the sky faces at 500.
TEST_F(DataTextTest, StarsSpawnAndDriftInsideTheSky) {
    int count = 0;
    const Options o = read_options(dir->file("data/stars.psys"), ':', '#', &count);
    ASSERT_GT(count, 0);
    EXPECT_EQ(o.count("spawn_offset_curve"), 0u);
    const Vector3 off = vector_value(o, "spawn_off"), off_range = vector_value(o, "spawn_off-r");
    const Vector3 shoot = vector_value(o, "shoot"), shoot_range = vector_value(o, "shoot-r");
    const Vector3 grav = vector_value(o, "grav");
    const float steps = 30 * (number_value(o, "life") + number_value(o, "life-r") / 2);
    ASSERT_GT(steps, 0.0f);
    // So friction never speeds a particle up.
    EXPECT_LE(number_value(o, "friction"), 1.0f);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const float speed = std::fabs(shoot[i]) + shoot_range[i] / 2 + steps * std::fabs(grav[i]);
        EXPECT_LE(std::fabs(off[i]) + off_range[i] / 2 + steps * speed, 450.0f);
    }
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
