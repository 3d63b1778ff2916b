// The whole demo as a user renders it: a fresh data set from the generator,
// the real program playing the generated script start to end as a frame
// sequence (kelvara -r -m -f 2, frame n at n / 2 seconds), and the frames
// checked at the script's times for what a person sees there, not against
// stored pictures. The run must print no error.
//
// The thresholds were measured once on this machine's llvmpipe; beside each
// is what was measured and why the margin holds. -r renders by frame number,
// so nothing here depends on how fast the machine is.
#include "datagen/data_fixture.h"
#include "kelvara/frame_files.h"
#include "kelvara/temple_view.h"
#include "parts/parts_fixtures.h"
#include "support/child_process.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kelvara = KELVARA_EXE;

// The generated configuration asks for 800x600: 250 MB of frames a run, and
// llvmpipe's fill is most of the run's cost. A quarter of the pixels keeps
// the run short in both builds, at the 4:3 every camera and overlay assumes.
constexpr int win_w = 320, win_h = 240;
// The script's END is at 91 s: frames 0 to 181.
constexpr int frame_count = 182;
// Only a hang-catcher: the run takes seconds, but the sanitized build on a
// loaded two-core machine is many times slower.
constexpr int run_deadline_ms = 900000;

struct Rgb {
    double r = 0, g = 0, b = 0;

    double level() const { return (r + g + b) / 3; }
};

Rgb rgb_of(std::uint32_t p) {
    return {double(channel(p, 16)), double(channel(p, 8)), double(channel(p, 0))};
}

// A part of the window in fractions of its width and height, top first.
struct Area {
    float x0, y0, x1, y1;
};
const Area whole{0, 0, 1, 1};

// fn(x, y, pixel) for every pixel of the area.
void for_each_pixel(const Frame& f, const Area& a,
                    const std::function<void(int, int, std::uint32_t)>& fn) {
    const int x0 = int(a.x0 * f.w), x1 = int(a.x1 * f.w);
    const int y0 = int(a.y0 * f.h), y1 = int(a.y1 * f.h);
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
            fn(x, y, f.at(x, y));
        }
    }
}

Rgb mean_colour(const Frame& f, const Area& a) {
    Rgb sum;
    int n = 0;
    for_each_pixel(f, a, [&](int, int, std::uint32_t p) {
        const Rgb c = rgb_of(p);
        sum.r += c.r;
        sum.g += c.g;
        sum.b += c.b;
        n++;
    });
    return {sum.r / n, sum.g / n, sum.b / n};
}

int count(const Frame& f, const Area& a, const std::function<bool(std::uint32_t)>& pred) {
    int n = 0;
    for_each_pixel(f, a, [&](int, int, std::uint32_t p) { n += pred(p); });
    return n;
}

// Over the pixels, the lowest and the highest of a pixel's highest channel.
struct Levels {
    int darkest = 255, brightest = 0;
};

Levels max_channel_range(const Frame& f) {
    Levels m;
    for (std::uint32_t p : f.pixels) {
        m.darkest = std::min(m.darkest, max_channel(p));
        m.brightest = std::max(m.brightest, max_channel(p));
    }
    return m;
}

// Each channel's lowest value over the frame.
Rgb darkest_channels(const Frame& f) {
    Rgb m{255, 255, 255};
    for (std::uint32_t p : f.pixels) {
        const Rgb c = rgb_of(p);
        m = {std::min(m.r, c.r), std::min(m.g, c.g), std::min(m.b, c.b)};
    }
    return m;
}

std::string shot_name(int n) {
    char name[40];
    std::snprintf(name, sizeof name, "korvite_shot%04d.tga", n);
    return name;
}

struct Rendering {
    int status = -1;
    std::string err;
    std::vector<Frame> frames; // frame n at n / 2 seconds
};

// kelvara -r -m -f 2 in the directory, its frames taken as it writes them:
// frame n is whole once frame n + 1 exists or the program has ended. Each is
// loaded and its file removed at once, so that the run leaves no more than
// two frames on the disk.
Rendering render(const TempDir& dir) {
    Rendering run;
    ChildProcess program;
    if (!program.start(kelvara, {"-r", "-m", "-f", "2"}, dir.path())) {
        return run;
    }
    auto take_ready = [&](bool ended) {
        for (;;) {
            const std::string path = dir.file(shot_name(int(run.frames.size())));
            if (!file_exists(path) ||
                (!ended && !file_exists(dir.file(shot_name(int(run.frames.size()) + 1))))) {
                return;
            }
            run.frames.push_back(load_frame(path));
            fs::remove(path);
        }
    };
    const bool ended = wait_until(
        [&] {
            const bool running = program.running();
            take_ready(!running);
            return !running;
        },
        run_deadline_ms);
    EXPECT_TRUE(ended) << "kelvara still running after " << run_deadline_ms << " ms";
    run.status = program.status();
    run.err = program.err();
    return run;
}

// No error or warning, nor a sanitizer's report; the GL errors Mesa reports
// have already failed the test (support/child_process.h).
void expect_clean_output(const Rendering& run) {
    for (const std::string& line : split_lines(run.err)) {
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
        EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
        EXPECT_EQ(line.find("Sanitizer"), std::string::npos) << line;
        EXPECT_EQ(line.find("runtime error"), std::string::npos) << line;
    }
}

void expect_whole_frames(const Rendering& run, int expected) {
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(int(run.frames.size()), expected);
    for (std::size_t n = 0; n < run.frames.size(); n++) {
        ASSERT_EQ(run.frames[n].w, win_w) << "frame " << n;
        ASSERT_EQ(run.frames[n].h, win_h) << "frame " << n;
    }
}

std::string at_time(float t) {
    char text[40];
    std::snprintf(text, sizeof text, "at %.1f s", t);
    return text;
}

class WholeDemo : public testing::Test {
protected:
    // The frame at t seconds of demo time.
    const Frame& at(float t) const { return run.frames[std::size_t(std::lround(t * 2))]; }

    void check_effects() const;
    void check_pipes() const;
    void check_space() const;
    void check_distortion(const Rendering& plain) const;
    void check_cross_fade() const;
    void check_temple() const;

    TempDir dir;
    Rendering run;
};

// Every image effect of the script inside its window, and not outside it.
void WholeDemo::check_effects() const {
    // A fade lays black at alpha a over the picture, so no channel is above
    // 255 (1 - a); every frame has full-bright pixels (stars, sparks,
    // clouds) that reach the bound when nothing fades (255 measured), and
    // under a fade the brightest pixel measured 0.89 to 1.0 of the bound, so
    // it is at least 0.6 of it.
    struct Fade {
        float time, alpha;
    };
    const Fade fades[] = {
        // fade in over 0-3 s
        {0, 1},
        {0.5f, 5 / 6.0f},
        {1.5f, 0.5f},
        {2.5f, 1 / 6.0f},
        {3, 0},
        // out over 35.5-37 s, the cut to space, and in again over 37-38.5 s
        {35.5f, 0},
        {36, 1 / 3.0f},
        {36.5f, 2 / 3.0f},
        {37, 1},
        {37.5f, 2 / 3.0f},
        {38, 1 / 3.0f},
        {38.5f, 0},
        // out over 88-91 s
        {88, 0},
        {88.5f, 1 / 6.0f},
        {89.5f, 0.5f},
        {90.5f, 5 / 6.0f},
    };
    for (const Fade& c : fades) {
        SCOPED_TRACE("fade " + at_time(c.time));
        const double bound = 255 * (1 - c.alpha);
        const int top = max_channel_range(at(c.time)).brightest;
        EXPECT_LE(top, std::ceil(bound) + 1);
        EXPECT_GE(top, 0.6 * bound);
    }

    // A flash lays its colour at alpha cos(2 pi dt / duration) over the
    // picture, dt from its peak: every channel is at least that share of the
    // colour (the darkest channels measured are within 0.5 of it). The
    // frames half a second either side are outside the part where the flash
    // shows: their darkest pixel stays below 40 (13 at most measured), where
    // a flash of the least alpha shown here would lift it above 80.
    struct Flash {
        float time, peak, duration;
        Rgb colour;
    };
    const Flash flashes[] = {
        {12.5f, 12.566f, 1, {1, 1, 1}},       // the streams burst
        {18, 17.907f, 0.6f, {1, 0.9f, 0.6f}}, // the volcano appears
        {44, 44, 0.8f, {1, 1, 1}},            // the distortion starts
        {76, 76, 0.6f, {1, 1, 1}},            // the greetings start
    };
    for (const Flash& c : flashes) {
        SCOPED_TRACE("flash " + at_time(c.time));
        const double a = std::cos(2 * M_PI * (c.time - c.peak) / c.duration);
        const Rgb least = darkest_channels(at(c.time));
        EXPECT_GE(least.r, 255 * a * c.colour.r - 2);
        EXPECT_GE(least.g, 255 * a * c.colour.g - 2);
        EXPECT_GE(least.b, 255 * a * c.colour.b - 2);
        for (float t : {c.time - 0.5f, c.time + 0.5f}) {
            EXPECT_LT(max_channel_range(at(t)).darkest, 40) << at_time(t);
        }
    }

    // The negative blip at 34 s for 120 ms: the dark sky in the corners
    // turns light and the glowing volcano in the middle dark (corners 220
    // to 250 against 5-38 in the frames either side, the middle 10 against
    // 240-245).
    SCOPED_TRACE("negative at 34 s");
    const Area corners[] = {
        {0, 0, 0.2f, 0.2f}, {0.8f, 0, 1, 0.2f}, {0, 0.8f, 0.2f, 1}, {0.8f, 0.8f, 1, 1}};
    const Area middle{0.4f, 0.4f, 0.6f, 0.6f};
    for (float t : {33.5f, 34.0f, 34.5f}) {
        const bool inverted = t == 34.0f;
        for (const Area& a : corners) {
            const double level = mean_colour(at(t), a).level();
            if (inverted) {
                EXPECT_GT(level, 180) << at_time(t);
            } else {
                EXPECT_LT(level, 70) << at_time(t);
            }
        }
        const double level = mean_colour(at(t), middle).level();
        if (inverted) {
            EXPECT_LT(level, 70) << at_time(t);
        } else {
            EXPECT_GT(level, 180) << at_time(t);
        }
    }
}

// Bright, warm (the sparks of the title streams, the volcano).
bool warm_spark(std::uint32_t p) {
    return channel(p, 16) >= 200 && channel(p, 8) >= 100 && channel(p, 0) < channel(p, 16) - 40;
}
// The "presents" logo's pale blue lettering.
bool pale_blue(std::uint32_t p) {
    return channel(p, 0) > 150 && channel(p, 0) > channel(p, 16) + 25;
}
// The title logo's gold to orange lettering.
bool orange(std::uint32_t p) {
    return channel(p, 16) > 180 && channel(p, 8) < 0.62 * channel(p, 16) &&
           channel(p, 0) < 0.4 * channel(p, 16);
}

// Where the pixels of a kind lie across a band of rows: how many, their
// mean column and the columns that 2 % of them lie left and right of, in
// fractions of the width.
struct Spread {
    int count = 0;
    double middle = 0, left = 0, right = 0;
};

Spread spread(const Frame& f, const Area& band, const std::function<bool(std::uint32_t)>& pred) {
    std::vector<int> xs;
    for_each_pixel(f, band, [&](int x, int, std::uint32_t p) {
        if (pred(p)) {
            xs.push_back(x);
        }
    });
    Spread s;
    s.count = int(xs.size());
    if (xs.empty()) {
        return s;
    }
    std::sort(xs.begin(), xs.end());
    double sum = 0;
    for (int x : xs) {
        sum += x;
    }
    s.middle = sum / xs.size() / f.w;
    s.left = double(xs[xs.size() / 50]) / f.w;
    s.right = double(xs[xs.size() - 1 - xs.size() / 50]) / f.w;
    return s;
}

// The pipes part, 0-37 s.
void WholeDemo::check_pipes() const {
    const Area top_band{0, 0, 1, 0.2f}, bottom_band{0, 0.8f, 1, 1};
    const Area streams{0.1f, 0.25f, 0.9f, 0.75f};
    const Area middle{0.45f, 0.45f, 0.55f, 0.55f};

    // The nebula sky above and below the title: blue, and black only
    // between its clouds (0.5-37 % of the pixels measured; the mean blue
    // 15-32 against red 9-12, above it by 4.7 at the least).
    for (float t : {7.0f, 15.0f}) {
        SCOPED_TRACE("sky " + at_time(t));
        for (const Area& a : {top_band, bottom_band}) {
            const int black = count(at(t), a, [](std::uint32_t p) { return max_channel(p) < 6; });
            EXPECT_LT(black, 0.5 * win_w * win_h / 5);
            const Rgb c = mean_colour(at(t), a);
            EXPECT_GT(c.b, 10);
            EXPECT_GT(c.b, c.r + 2);
        }
    }

    // The title's streams of sparks across the middle before the burst
    // (860-1080 warm bright pixels measured), none above or below them.
    for (float t : {4.0f, 7.0f, 10.0f}) {
        SCOPED_TRACE("title streams " + at_time(t));
        EXPECT_GT(count(at(t), streams, warm_spark), 400);
        EXPECT_LE(count(at(t), top_band, warm_spark), 20);
        EXPECT_LE(count(at(t), bottom_band, warm_spark), 20);
    }

    // The volcano: nothing in the middle before it appears at 17.9 s (a
    // level of 35 measured), a glow filling it at its full size (210-228)
    // until it flies up from 34 s; at 35.5 s it is high above the middle
    // (the top of the window 230, the middle 60).
    EXPECT_LT(mean_colour(at(15), middle).level(), 100) << "before the volcano";
    for (float t : {25.0f, 30.0f, 33.0f}) {
        EXPECT_GT(mean_colour(at(t), middle).level(), 180) << "volcano " << at_time(t);
    }
    const double high = mean_colour(at(35.5f), {0.4f, 0, 0.6f, 0.2f}).level();
    EXPECT_GT(high, mean_colour(at(35.5f), middle).level() + 80) << "volcano flying up";

    // The logos slide in from either side and rest in the middle at
    // 22.4 s: "presents" at 0.3 of the height, 0.35 wide (its lettering
    // measured from 0.344 to 0.653, centred at 0.499), the title at 0.7,
    // 0.55 wide (0.256 to 0.747, centred at 0.49: the volcano's orange
    // glow round the middle adds a few pixels). At 20 s "presents" is still
    // right of the middle (0.609) and by 28 s gone.
    const Area presents_band{0, 0.22f, 1, 0.38f}, title_band{0, 0.62f, 1, 0.78f};
    {
        SCOPED_TRACE("logos at 22.5 s");
        const Spread presents = spread(at(22.5f), presents_band, pale_blue);
        EXPECT_GT(presents.count, 600);
        EXPECT_NEAR(presents.middle, 0.5, 0.03);
        EXPECT_GT(presents.left, 0.3);
        EXPECT_LT(presents.right, 0.7);
        EXPECT_GT(presents.right - presents.left, 0.25);
        const Spread title = spread(at(22.5f), title_band, orange);
        EXPECT_GT(title.count, 500);
        EXPECT_NEAR(title.middle, 0.5, 0.04);
        EXPECT_GT(title.left, 0.2);
        EXPECT_LT(title.right, 0.8);
    }
    EXPECT_GT(spread(at(20), presents_band, pale_blue).middle, 0.56) << "presents at 20 s";
    EXPECT_LT(spread(at(28), presents_band, pale_blue).count, 50) << "presents at 28 s";
}

// The row among those of the area with the most pixels bright (a channel of
// 128 or more) in the columns x0 to x1 (fractions of the width); its share
// of them.
double brightest_row(const Frame& f, float y0, float y1, float x0 = 0, float x1 = 1,
                     int* row = nullptr) {
    double best = 0;
    for (int y = int(y0 * f.h); y < int(y1 * f.h); y++) {
        const int c = count(f, {x0, float(y) / f.h, x1, float(y + 1) / f.h},
                            [](std::uint32_t p) { return max_channel(p) >= 128; });
        const double share = double(c) / (int(x1 * f.w) - int(x0 * f.w));
        if (share > best) {
            best = share;
            if (row) {
                *row = y;
            }
        }
    }
    return best;
}

// Points of light: pixels at least 30 levels above the mean of the ring of
// pixels 3 away.
int spots(const Frame& f, const Area& a) {
    auto level = [&](int x, int y) { return rgb_of(f.at(x, y)).level(); };
    int n = 0;
    for_each_pixel(f, a, [&](int x, int y, std::uint32_t) {
        if (x < 3 || y < 3 || x >= f.w - 3 || y >= f.h - 3) {
            return;
        }
        double ring = 0;
        for (int d = -3; d < 3; d++) {
            ring += level(x + d, y - 3) + level(x + 3, y + d) + level(x - d, y + 3) +
                    level(x - 3, y - d);
        }
        n += level(x, y) >= ring / 24 + 30;
    });
    return n;
}

// The space part, 37-60 s, where it is drawn into the window.
void WholeDemo::check_space() const {
    // The galaxies at the middle and the star field round them on the
    // nebula: points of light cover 8.5-12.7 % of the middle, 3.3 to 8 times
    // as dense as at the sides, where 63-266 of them were counted on a sky
    // bluer than red (by 3.5 to 27 levels).
    const Area middle{0.3f, 0.3f, 0.7f, 0.7f};
    const Area sides[] = {{0, 0.2f, 0.15f, 0.8f}, {0.85f, 0.2f, 1, 0.8f}};
    const double middle_px = 0.16 * win_w * win_h, side_px = 0.09 * win_w * win_h;
    for (float t : {41.0f, 43.0f, 54.0f, 55.0f}) {
        SCOPED_TRACE("space " + at_time(t));
        const double core = spots(at(t), middle) / middle_px;
        EXPECT_GT(core, 0.05);
        for (const Area& a : sides) {
            const int stars = spots(at(t), a);
            EXPECT_GT(stars, 30);
            EXPECT_GT(core, 2 * stars / side_px);
            const Rgb c = mean_colour(at(t), a);
            EXPECT_GT(c.b, c.r + 1);
        }
    }

    // The ornament's bars along the top and bottom edges, drawn inverting:
    // over the dark blue sky they are light and yellowish, not white (rows
    // 19 and 220 measured: 79-82 % of each row light, its mean red 1.8 to
    // 17 above its blue, at most 14 of its 250-odd light pixels pure white;
    // bars drawn plain white would fail both).
    for (float t : {41.0f, 43.0f, 54.0f, 55.0f}) {
        SCOPED_TRACE("ornament " + at_time(t));
        for (const Area& band : {Area{0, 0, 1, 0.15f}, Area{0, 0.85f, 1, 1}}) {
            int row = 0;
            EXPECT_GT(brightest_row(at(t), band.y0, band.y1, 0, 1, &row), 0.7);
            const Area line{0, float(row) / win_h, 1, float(row + 1) / win_h};
            const int light =
                count(at(t), line, [](std::uint32_t p) { return max_channel(p) >= 128; });
            const int white = count(at(t), line, [](std::uint32_t p) {
                return std::min({channel(p, 16), channel(p, 8), channel(p, 0)}) > 250;
            });
            EXPECT_LT(white, light / 4);
            const Rgb c = mean_colour(at(t), line);
            EXPECT_GE(c.r, c.b);
        }
    }

    // Inside its window: nothing of it in the pipes part (the best top row
    // 28-32 % light there, from stars); the bars grow from the left over the
    // part's first 3 s (at 38.5 s the left half of the top row 80 % light,
    // the right 3 %) and recede to the left from 19 s of the part (at
    // 57.5 s: 74 % and 22 %).
    EXPECT_LT(brightest_row(at(30), 0, 0.15f), 0.5) << "pipes at 30 s";
    EXPECT_GT(brightest_row(at(38.5f), 0, 0.15f, 0, 0.45f), 0.6) << "growing at 38.5 s";
    EXPECT_LT(brightest_row(at(38.5f), 0, 0.15f, 0.55f, 1), 0.15) << "growing at 38.5 s";
    EXPECT_GT(brightest_row(at(57.5f), 0, 0.15f, 0, 0.45f), 0.6) << "receding at 57.5 s";
    EXPECT_LT(brightest_row(at(57.5f), 0, 0.15f, 0.55f, 1), 0.45) << "receding at 57.5 s";
}

// The generated script without the distortion, to its frame at 54 s: space
// stays in the window while it would be drawn through render target 0.
std::string undistorted_script(const std::string& script) {
    std::string out;
    for (const std::string& line : split_lines(script)) {
        if (line.find("zdistort") != std::string::npos &&
            line.find("RENAME_PART") == std::string::npos) {
            continue;
        }
        if (line.find("SET_RTARGET") != std::string::npos) {
            continue;
        }
        if (line[0] != '#' && std::atol(line.c_str()) >= 54000) {
            break;
        }
        out += line + "\n";
    }
    return out + "54000 END\n";
}

// The mean level of each 8 x 8 block of pixels: the picture's larger shapes,
// without the single pixels that a render target's coarser raster moves.
std::vector<double> blocks(const Frame& f) {
    std::vector<double> b;
    for (int by = 0; by < f.h / 8; by++) {
        for (int bx = 0; bx < f.w / 8; bx++) {
            b.push_back(mean_colour(f, {bx * 8.0f / f.w, by * 8.0f / f.h, (bx + 1) * 8.0f / f.w,
                                        (by + 1) * 8.0f / f.h})
                            .level());
        }
    }
    return b;
}

double block_difference(const Frame& a, const Frame& b) {
    const std::vector<double> x = blocks(a), y = blocks(b);
    double sum = 0;
    for (std::size_t i = 0; i < x.size(); i++) {
        sum += std::fabs(x[i] - y[i]);
    }
    return sum / x.size();
}

// The distortion, 44-53.4 s, against the same frames of a run whose script
// leaves it out and draws space into the window.
// The mean difference of the 4 x 4 blocks in the rows of the ornament, the
// top and bottom 15 % of the window.
double band_difference(const Frame& a, const Frame& b) {
    double sum = 0;
    int n = 0;
    for (float y0 : {0.0f, 0.85f}) {
        for (int by = 0; by < int(0.15f * a.h) / 4; by++) {
            for (int bx = 0; bx < a.w / 4; bx++) {
                const Area block{bx * 4.0f / a.w, y0 + by * 4.0f / a.h, (bx + 1) * 4.0f / a.w,
                                 y0 + (by + 1) * 4.0f / a.h};
                sum += std::fabs(mean_colour(a, block).level() - mean_colour(b, block).level());
                n++;
            }
        }
    }
    return sum / n;
}

void WholeDemo::check_distortion(const Rendering& plain) const {
    auto plain_at = [&](float t) -> const Frame& {
        return plain.frames[std::size_t(std::lround(t * 2))];
    };
    // Outside it both runs draw the same picture.
    for (float t : {43.5f, 53.5f}) {
        EXPECT_LT(block_difference(at(t), plain_at(t)), 1) << at_time(t);
    }
    for (float t = 44.5f; t <= 53.01f; t += 0.5f) {
        SCOPED_TRACE("distortion " + at_time(t));
        const Frame& f = at(t);
        // Render target 0 holds space, not its red and black placeholder
        // (none of its red measured in any frame).
        EXPECT_LT(count(f, whole,
                        [](std::uint32_t p) {
                            return channel(p, 16) > 150 && channel(p, 8) < 40 && channel(p, 0) < 40;
                        }),
                  win_w * win_h / 1000);
        // The same colours as the plain picture: each channel's share of the
        // sum within 0.02 of it, blue the largest (measured). The target has
        // half the window's rows and a smaller raster, so its particles
        // cover more of the window: 7 to 64 % brighter.
        const Rgb c = mean_colour(f, whole), d = mean_colour(plain_at(t), whole);
        EXPECT_NEAR(c.r / (3 * c.level()), d.r / (3 * d.level()), 0.05);
        EXPECT_NEAR(c.b / (3 * c.level()), d.b / (3 * d.level()), 0.05);
        EXPECT_GT(c.b, std::max(c.r, c.g));
        EXPECT_GT(c.level(), 0.8 * d.level());
        EXPECT_LT(c.level(), 2 * d.level());
        // Displaced: the ornament's rows along the edges, sharp shapes on the
        // dark sky, lie elsewhere than in the plain picture while the wobble
        // is strong (differences of 21-29 levels in 4 x 4 blocks), and
        // nearly where they are when it has died down at 53 s (9.3).
        const double moved = band_difference(f, plain_at(t));
        if (t <= 50.5f) {
            EXPECT_GT(moved, 16);
        } else if (t == 53.0f) {
            EXPECT_LT(moved, 14);
        }
    }
}

// The pillars round the temple, where their bases stand.
const Vector3 pillar_base[4] = {Vector3(-150, -7.5f, 0), Vector3(0, -7.5f, 150),
                                Vector3(150, -7.5f, 0), Vector3(0, -7.5f, -150)};

// The highest of a pillar's label sparks in view: its height above the
// label, from 30 up in steps of 5; 0 when none shows.
float beam_top(const Frame& f, int pillar) {
    const Vector3 label = pillar_base[pillar] + Vector3(0, 80, 0);
    float top = 0;
    for (float h = 30; h < 180; h += 5) {
        const ScreenPoint lo = project(label + Vector3(0, h, 0), f.w, f.h);
        const ScreenPoint hi = project(label + Vector3(0, h + 5, 0), f.w, f.h);
        if (!lo.visible || !hi.visible) {
            continue;
        }
        const Area a{float(lo.x - 3) / f.w, float(hi.y) / f.h, float(lo.x + 4) / f.w,
                     float(lo.y + 1) / f.h};
        if (spots(f, a) > 0) {
            top = h;
        }
    }
    return top;
}

// The greetings image's lettering under each window pixel, as the first of
// its layers lays it over the whole window: colour times alpha, 0 to 1.
std::vector<float> lettering(const Frame& image, int w, int h) {
    std::vector<float> cover(std::size_t(w) * h);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const std::uint32_t p = image.at(x * image.w / w, y * image.h / h);
            cover[std::size_t(y) * w + x] = channel(p, 24) / 255.0f * max_channel(p) / 255.0f;
        }
    }
    return cover;
}

// How much brighter the frame is on the greetings' lettering than off it.
double lettering_gain(const Frame& f, const std::vector<float>& cover) {
    double on = 0, off = 0;
    int n_on = 0, n_off = 0;
    for (std::size_t i = 0; i < f.pixels.size(); i++) {
        const double level = rgb_of(f.pixels[i]).level();
        if (cover[i] > 0.25f) {
            on += level;
            n_on++;
        } else if (cover[i] == 0) {
            off += level;
            n_off++;
        }
    }
    return on / n_on - off / n_off;
}

// Bright, and at least as blue as red: the label lettering and its sparks.
bool pale(std::uint32_t p) {
    return std::min({channel(p, 16), channel(p, 8), channel(p, 0)}) >= 170 &&
           channel(p, 0) >= channel(p, 16);
}

// The spread of levels over the (2r + 1)-square round the point: a shiny
// exhibit shows dark mirror next to bright reflections.
int contrast(const Frame& f, const ScreenPoint& s, int r) {
    int lo = 255, hi = 0;
    for (int y = std::max(0, s.y - r); y <= std::min(f.h - 1, s.y + r); y++) {
        for (int x = std::max(0, s.x - r); x <= std::min(f.w - 1, s.x + r); x++) {
            const int level = int(rgb_of(f.at(x, y)).level());
            lo = std::min(lo, level);
            hi = std::max(hi, level);
        }
    }
    return hi - lo;
}

// From space into the temple, 58-60 s: the space part's picture is laid
// over the temple from render target 1 and fades out. The top third of the
// window, the night sky of space then the temple's daylight sky, grows
// lighter at every frame (levels 32, 49, 82, 107 measured, then 109 with
// the temple alone).
void WholeDemo::check_cross_fade() const {
    const Area top{0, 0, 1, 1 / 3.0f};
    const Rgb first = mean_colour(at(58), top);
    EXPECT_LT(first.level(), 45) << "space at 58 s";
    EXPECT_GT(first.b, first.r + 8) << "space at 58 s";
    for (float t : {58.5f, 59.0f, 59.5f}) {
        EXPECT_GT(mean_colour(at(t), top).level(), mean_colour(at(t - 0.5f), top).level() + 10)
            << at_time(t);
    }
    EXPECT_GT(mean_colour(at(60), top).level(), 80) << "the temple at 60 s";
}

// The temple part, 58-91 s, through its camera's path.
void WholeDemo::check_temple() const {
    // The columns, the roof ring and the dome, the blob among them and the
    // sky, where the camera shows them all unhidden.
    for (float t : {73.0f, 74.0f}) {
        SCOPED_TRACE("temple " + at_time(t));
        expect_temple_landmarks(at(t).pixels, win_w, win_h, t - temple_start, true, true);
    }

    // The four exhibits on their pillars, each with its name above it: the
    // pillar's shaft is stone, the exhibit a shiny spot (levels spread over
    // 112-215 in a 7 x 7 square measured, where sky or ground alone spread
    // less than 40), its label bright lettering (135-403 pixels in a
    // 31 x 13 box; the sky there has none).
    for (float t : {62.0f, 63.5f}) {
        view_temple_at(t - temple_start);
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE("pillar " + std::to_string(i) + " " + at_time(t));
            const Frame& f = at(t);
            const ScreenPoint shaft = project(pillar_base[i] + Vector3(0, 20, 0), win_w, win_h);
            const ScreenPoint exhibit = project(pillar_base[i] + Vector3(0, 52, 0), win_w, win_h);
            const ScreenPoint label = project(pillar_base[i] + Vector3(0, 80, 0), win_w, win_h);
            ASSERT_TRUE(shaft.visible && exhibit.visible && label.visible);
            EXPECT_TRUE(stone(f.at(shaft.x, shaft.y))) << pixel_str(f.at(shaft.x, shaft.y));
            EXPECT_GT(contrast(f, exhibit, 3), 80);
            const Area box{float(label.x - 15) / win_w, float(label.y - 6) / win_h,
                           float(label.x + 16) / win_w, float(label.y + 7) / win_h};
            EXPECT_GT(count(f, box, pale), 60);
        }
    }

    // The labels' sparks are born at a point that climbs 25 units a second
    // above each label for the part's first 6 s: the highest of them follows
    // it, over the two pillars whose sparks have the plain sky behind them
    // then (0 to 25 units below it measured, in steps of 5, and never above
    // it). From 62 s to 63 s the highest rose by 25.
    float first_top = 0, last_top = 0;
    for (float t : {62.0f, 62.5f, 63.0f}) {
        const float local = t - temple_start;
        view_temple_at(local);
        float highest = 0;
        for (int i : {1, 3}) {
            SCOPED_TRACE("label sparks of pillar " + std::to_string(i) + " " + at_time(t));
            const float top = beam_top(at(t), i);
            EXPECT_GE(top, 25 * local - 35);
            EXPECT_LE(top, 25 * local + 10);
            highest = std::max(highest, top);
        }
        (t == 62.0f ? first_top : last_top) = highest;
    }
    EXPECT_GE(last_top, first_top + 15) << "the label sparks rising from 62 s to 63 s";

    // The blob moves: in each of two frames a second apart it is round the
    // middle of its centres at that time and not round their middle at the
    // other, 29 units away (copper shares 0.95 and 0.46 measured, against
    // 0.20 and 0.00).
    const float times[2] = {69, 70};
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE("blob " + at_time(times[k]));
        const Vector3 here = blob_middle(times[k] - temple_start);
        const Vector3 there = blob_middle(times[1 - k] - temple_start);
        ASSERT_GT((here - there).length(), 20);
        view_temple_at(times[k] - temple_start);
        const float own = copper_share_round(at(times[k]).pixels, win_w, win_h, here);
        EXPECT_GT(own, 0.3f);
        EXPECT_LT(copper_share_round(at(times[k]).pixels, win_w, win_h, there), own / 2);
    }

    // The greetings from 18 s of the part: the frames are brighter on their
    // image's lettering than off it (by 49-159 levels measured from 76.5 s
    // to the fade at 88 s), where before them the picture has no such
    // pattern (-32 to +14).
    const std::vector<float> cover =
        lettering(load_frame(dir.file("data/img/greets.png")), win_w, win_h);
    for (float t = 60; t < 88.01f; t += 0.5f) {
        const double gain = lettering_gain(at(t), cover);
        if (t < 76) {
            EXPECT_LT(gain, 25) << "before the greetings " << at_time(t);
        } else if (t > 76) {
            EXPECT_GT(gain, 40) << "the greetings " << at_time(t);
        }
    }
}

TEST_F(WholeDemo, PlaysTheGeneratedScriptStartToEnd) {
    generate_into(dir);
    write_file(dir.file("korvite.conf"), gl_test_config(win_w, win_h));
    run = render(dir);
    expect_clean_output(run);
    expect_whole_frames(run, frame_count);
    if (HasFatalFailure()) {
        return;
    }
    check_effects();
    check_pipes();
    check_space();
    check_cross_fade();
    check_temple();

    const std::string script = read_file(dir.file("demoscript"));
    write_file(dir.file("demoscript"), undistorted_script(script));
    const Rendering plain = render(dir);
    expect_clean_output(plain);
    expect_whole_frames(plain, 108);
    if (HasFatalFailure()) {
        return;
    }
    check_distortion(plain);
}

} // namespace
