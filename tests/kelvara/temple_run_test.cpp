// The demo program rendering the generated data set as its frame sequence
// (-r -m -f 2), run as a child process: the temple part's frames show the
// temple where its camera puts it, and its greetings only add light where
// their image has lettering.
#include "frame_files.h"
#include "image_writer.h"
#include "run_data.h"
#include "support/child_process.h"
#include "support/gl_fixture.h"
#include "support/temp_dir.h"
#include "temple_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kelvara = KELVARA_EXE;
constexpr int win_w = 320, win_h = 240;

// The run's directory: the generated data, script and configuration, at a
// 4:3 window.
void make_run_dir(const TempDir& dir) {
    fs::copy(demo_data(), dir.path(), fs::copy_options::recursive);
    write_file(dir.file("korvite.conf"), gl_test_config(win_w, win_h));
}

// The demo rendered into the directory at 2 frames a second to the
// script's end.
void render(const TempDir& dir) {
    RunResult r = run_program(kelvara, {"-r", "-m", "-f", "2"}, dir.path(), {}, run_deadline_ms);
    ASSERT_EQ(r.status, 0) << r.err;
}

// Frame n, written at n / 2 seconds of demo time; empty unless it loads at
// the window's size.
std::vector<std::uint32_t> frame(const TempDir& dir, int n) {
    char name[40];
    std::snprintf(name, sizeof name, "korvite_shot%04d.tga", n);
    Frame f = load_frame(dir.file(name));
    return f.w == win_w && f.h == win_h ? f.pixels : std::vector<std::uint32_t>();
}

// Landmarks of the temple, projected through the camera's path: the columns'
// shafts, the dome and the roof ring's rim nearest the eye, the blob where it
// is not behind something, and the sky in the top left corner.
TEST(TempleRun, FramesShowTheTempleWhereItsCameraPutsIt) {
    TempDir dir;
    make_run_dir(dir);
    render(dir);
    if (testing::Test::HasFatalFailure()) {
        return;
    }
    struct Frame {
        int n;
        bool dome_in_view, blob_in_view;
    };
    for (const Frame& c : {Frame{128, false, false}, Frame{140, true, true}}) {
        SCOPED_TRACE("frame " + std::to_string(c.n));
        const std::vector<std::uint32_t> f = frame(dir, c.n);
        ASSERT_EQ(f.size(), static_cast<std::size_t>(win_w * win_h));
        expect_temple_landmarks(f, win_w, win_h, c.n / 2.0f - temple_start, c.dome_in_view,
                                c.blob_in_view);
    }
}

// The greetings' image where the layers sample it: the least and the most
// of colour times alpha (0..1) over the texels round the spot that each of
// the first layers shows at window pixel (x, y).
struct Lettering {
    const std::uint32_t* texels;
    int w, h;

    void range(int x, int y, int layers, int reach, float* least, float* most) const {
        *least = 1;
        *most = 0;
        const float sx = (x + 0.5f) / win_w, sy = (y + 0.5f) / win_h;
        for (int k = 0; k < layers; k++) {
            const float e = 0.0025f * k;
            const int u = static_cast<int>((sx + e) / (1 + 2 * e) * w);
            const int v = static_cast<int>((sy + e) / (1 + 2 * e) * h);
            for (int j = std::max(0, v - reach); j <= std::min(h - 1, v + reach); j++) {
                for (int i = std::max(0, u - reach); i <= std::min(w - 1, u + reach); i++) {
                    const std::uint32_t p = texels[j * w + i];
                    const float a = channel(p, 24) / 255.0f;
                    const int c = max_channel(p);
                    *least = std::min(*least, a * c / 255.0f);
                    *most = std::max(*most, a * c / 255.0f);
                }
            }
        }
    }
};

// Frame 153 (76.5 s, local 18.5 s) is the first with the greetings. Against
// a run whose greetings image is black (it adds nothing) the frame is
// brighter on the lettering and the same where the image is black; the
// frames before are the same.
TEST(TempleRun, GreetingsAddLightOnlyOnTheirLettering) {
    TempDir lit, dark;
    make_run_dir(lit);
    make_run_dir(dark);
    ASSERT_TRUE(write_png(dark.file("data/img/greets.png"), Image(1024, 512, rgb(0, 0, 0)), false));
    render(lit);
    render(dark);
    if (testing::Test::HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(frame(lit, 150), frame(dark, 150));
    const std::vector<std::uint32_t> with = frame(lit, 153), without = frame(dark, 153);
    ASSERT_EQ(with.size(), static_cast<std::size_t>(win_w * win_h));
    ASSERT_EQ(without.size(), with.size());

    const Frame image = load_frame(lit.file("data/img/greets.png"));
    ASSERT_FALSE(image.pixels.empty());
    const Lettering greets{image.pixels.data(), image.w, image.h};
    int blank = 0, letters = 0, brighter = 0;
    for (int y = 0; y < win_h; y++) {
        for (int x = 0; x < win_w; x++) {
            // Nothing under any layer; lettering under the strongest.
            float least, most, strongest, unused;
            greets.range(x, y, 10, 3, &least, &most);
            greets.range(x, y, 1, 1, &strongest, &unused);
            const std::uint32_t a = with[y * win_w + x], b = without[y * win_w + x];
            if (most == 0) {
                blank++;
                EXPECT_EQ(a, b) << "at " << x << ", " << y;
            } else if (strongest > 0.25f && max_channel(b) < 200) {
                letters++;
                const int gain = channel(a, 16) + channel(a, 8) + channel(a, 0) - channel(b, 16) -
                                 channel(b, 8) - channel(b, 0);
                brighter += gain > 30;
            }
        }
    }
    EXPECT_GT(blank, win_w * win_h / 3);
    EXPECT_GT(letters, 200);
    EXPECT_GE(brighter, letters * 95 / 100) << "of " << letters;
}

} // namespace
