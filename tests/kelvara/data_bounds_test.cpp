// The demo program given a 3DS model or a shader file that declares or holds
// more than a sane one: the file is refused with its name and the sizes, or
// read to its format's own end, and the run costs no more than twice a
// normal run's peak memory. The models and the shader are read at start-up
// (every part builds its scene there) and when the script's overlay starts.
#include "run_data.h"
#include "support/child_process.h"
#include "support/gl_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kelvara = KELVARA_EXE;
const std::int64_t two_gb = std::int64_t(2) << 30;
const char* const model = "data/geom/duck.3ds";
const char* const shader = "data/sdr/xfade.glsl";

void put32(std::string* bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        (*bytes)[at + i] = static_cast<char>(value >> (8 * i));
    }
}

std::uint32_t get32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return v;
}

class DataBounds : public testing::Test {
protected:
    // The data set in the run directory at a small window, with a script that
    // shows the temple through the overlay for one second.
    void make_run_dir() {
        fs::remove_all(dir.path());
        fs::copy(demo_data(), dir.path(), fs::copy_options::recursive);
        write_file(dir.file("korvite.conf"), gl_test_config(160, 120));
        write_file(dir.file("demoscript"),
                   "0 START_PART temple\n0 FX overlay 0 1000 t1 data/sdr/xfade.glsl\n1000 END\n");
    }

    RunResult run() {
        return run_program(kelvara, {"-r", "-m", "-f", "2"}, dir.path(), {}, run_deadline_ms);
    }

    // A run of the undamaged set, whose peak the damaged runs are held to.
    long normal_peak_kb() {
        make_run_dir();
        RunResult r = run();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_GT(r.peak_rss_kb, 0);
        return r.peak_rss_kb;
    }

    TempDir dir;
};

struct Case {
    const char* name;
    const char* file;
    // Damages the file's bytes, then it is truncated to `size` when that is
    // not 0; gives the lines expected on standard error.
    std::function<std::vector<std::string>(std::string* bytes)> damage;
    std::int64_t size;
};

TEST_F(DataBounds, DamagedModelsAndShadersAreRefusedOrReadToTheirEnd) {
    const long normal = normal_peak_kb();
    const std::string not_loaded = std::string("E: load_scene: could not load ") + model;
    const Case cases[] = {
        {"a model of 2 GB whose main chunk declares 0xFFFFFFF0 bytes", model,
         [&](std::string* b) -> std::vector<std::string> {
             put32(b, 2, 0xFFFFFFF0u);
             return {std::string("E: 3ds(") + model +
                         "): chunk 0x4d4d at offset 0 declares 4294967280 bytes, more than the "
                         "file's 2147483648",
                     not_loaded};
         },
         two_gb},
        {"a model whose main chunk declares the most it can", model,
         [&](std::string* b) -> std::vector<std::string> {
             const std::string size = std::to_string(b->size());
             put32(b, 2, 0xFFFFFFFFu);
             return {std::string("E: 3ds(") + model +
                         "): chunk 0x4d4d at offset 0 declares 4294967295 bytes, more than the "
                         "file's " +
                         size,
                     not_loaded};
         },
         0},
        {"a model whose first chunk declares the most it can", model,
         [&](std::string* b) -> std::vector<std::string> {
             const std::size_t left = get32(*b, 2) - 6;
             char id[8];
             std::snprintf(id, sizeof id, "%04x", get32(*b, 6) & 0xFFFF);
             put32(b, 8, 0xFFFFFFFFu);
             return {std::string("E: 3ds(") + model + "): chunk 0x" + id +
                         " at offset 6 declares 4294967295 bytes, more than the " +
                         std::to_string(left) + " left in its parent; the file holds " +
                         std::to_string(b->size()) + " bytes",
                     not_loaded};
         },
         0},
        {"a model followed by zeros to 2 GB", model,
         [](std::string*) { return std::vector<std::string>(); }, two_gb},
        {"a shader of 2 GB", shader,
         [](std::string*) -> std::vector<std::string> {
             return {std::string("E: Failed loading GLSL shader ") + shader +
                         ": 2147483648 bytes, more than a shader file may hold (262144 bytes)",
                     std::string("E: failed loading shader ") + shader};
         },
         two_gb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make_run_dir();
        const std::string path = dir.file(c.file);
        std::string bytes = read_file(path);
        ASSERT_GT(bytes.size(), 16u);
        const std::vector<std::string> lines = c.damage(&bytes);
        write_file(path, bytes);
        if (c.size) {
            ASSERT_EQ(truncate(path.c_str(), c.size), 0);
        }
        RunResult r = run();
        EXPECT_EQ(r.status, 0) << r.err;
        for (const std::string& line : lines) {
            EXPECT_TRUE(has_line(r.err, line)) << line << "\nnot in:\n" << r.err;
        }
        if (lines.empty()) {
            EXPECT_EQ(r.err.find(c.file), std::string::npos) << r.err;
        }
        EXPECT_LT(r.peak_rss_kb, 2 * normal) << "a normal run: " << normal << " kB";
    }
}

} // namespace
