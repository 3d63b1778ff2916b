#include "korvite/screen_capture.h"

#include "common/log.h"
#include "korvite/image.h"
#include "korvite/image_fixtures.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"
#include "window/gfx_config.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Captures of known frames, read back as files: by ImageMagick (a reader
// independent of the engine) and by the engine's own loader.

namespace {

// Puts the picture (rows top first) into the whole window, unchanged by any
// fragment state the defaults leave on.
void draw_frame(const Picture& p) {
    glViewport(0, 0, p.width, p.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glRasterPos2f(-1, -1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(p.width, p.height, GL_BGRA, GL_UNSIGNED_BYTE, flipped_rows(p).pixels.data());
}

std::vector<unsigned char> bytes_of(const std::string& path) {
    std::string s = read_file(path);
    return std::vector<unsigned char>(s.begin(), s.end());
}

class CaptureTest : public GLTest, public testing::WithParamInterface<std::pair<int, int>> {
protected:
    std::string config() const override {
        return gl_test_config(GetParam().first, GetParam().second);
    }
    int w() const { return GetParam().first; }
    int h() const { return GetParam().second; }
};

// An odd width makes rows of 3 bytes a pixel end off a 4-byte boundary.
INSTANTIATE_TEST_SUITE_P(Windows, CaptureTest,
                         testing::Values(std::make_pair(256, 256), std::make_pair(250, 131)),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

TEST_P(CaptureTest, FrameReadsBackPixelForPixelUpright) {
    const Picture frame = test_pattern(w(), h(), false);
    draw_frame(frame);
    Picture screen;
    screen.width = w();
    screen.height = h();
    screen.pixels = read_pixels(0, 0, w(), h());
    screen.loaded = true;
    ASSERT_TRUE(same_pixels(screen, frame)) << "the frame itself";

    ASSERT_TRUE(screen_capture("frame.tga", IMG_FMT_TGA));
    EXPECT_TRUE(same_pixels(magick_read("frame.tga"), frame)) << "ImageMagick";
    EXPECT_TRUE(same_pixels(load_picture("frame.tga"), frame)) << "load_image";

    // 24 bits a pixel, stored bottom row first: origin bit clear.
    std::vector<unsigned char> file = bytes_of("frame.tga");
    ASSERT_EQ(file.size(), 18u + 3u * w() * h() + 26u);
    EXPECT_EQ(file[16], 24);
    EXPECT_EQ(file[17], 0x00);
    // The first stored pixel is the bottom left one, bytes B, G, R.
    const std::uint32_t bottom_left = frame.pixels[std::size_t(h() - 1) * w()];
    EXPECT_EQ(file[18], bottom_left & 0xFF);
    EXPECT_EQ(file[19], (bottom_left >> 8) & 0xFF);
    EXPECT_EQ(file[20], (bottom_left >> 16) & 0xFF);
}

using CaptureFilesTest = GLTest;

// The only test in this executable that captures without a name, so the
// numbering starts at 0 here even when every test runs in one process.
TEST_F(CaptureFilesTest, UnnamedCapturesAreNumberedInTurn) {
    glClearColor(0.5f, 0.25f, 0.125f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    set_image_save_flags(0);

    struct Step {
        const char* name;
        image_file_format format;
        bool ok;
        const char* written;
    };
    const Step steps[] = {
        {nullptr, IMG_FMT_TGA, true, "korvite_shot0000.tga"},
        {"named.tga", IMG_FMT_TGA, true, "named.tga"},
        // 3 is the one value past the formats that the enumeration holds.
        {nullptr, image_file_format(3), false, nullptr},
        {nullptr, IMG_FMT_TGA, true, "korvite_shot0001.tga"},
        // No writer for PNG: an empty file, and still a success.
        {nullptr, IMG_FMT_PNG, true, "korvite_shot0002.png"},
        {"no_such_dir/shot.tga", IMG_FMT_TGA, false, nullptr},
        {nullptr, IMG_FMT_TGA, true, "korvite_shot0003.tga"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.written ? s.written : "refused");
        testing::internal::CaptureStderr();
        EXPECT_EQ(screen_capture(s.name, s.format), s.ok);
        std::string err = testing::internal::GetCapturedStderr();
        if (s.written) {
            EXPECT_TRUE(file_exists(s.written));
        } else {
            EXPECT_FALSE(err.empty()) << "a refusal says why";
        }
        EXPECT_EQ(get_image_save_flags(), 0u);
    }
    EXPECT_EQ(read_file("korvite_shot0002.png"), "");
    EXPECT_FALSE(file_exists("korvite_shot0004.tga"));
    EXPECT_TRUE(
        same_pixels(load_picture("korvite_shot0003.tga"), load_picture("korvite_shot0000.tga")));
}

TEST_F(CaptureFilesTest, AlphaFlagIsKeptAndInvertIsNotLeftBehind) {
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    set_image_save_flags(IMG_SAVE_ALPHA);
    ASSERT_TRUE(screen_capture("alpha.tga", IMG_FMT_TGA));
    EXPECT_EQ(get_image_save_flags(), IMG_SAVE_ALPHA);
    set_image_save_flags(0);

    std::vector<unsigned char> file = bytes_of("alpha.tga");
    ASSERT_EQ(file.size(), 18u + 4u * 256 * 256 + 26u);
    EXPECT_EQ(file[16], 32);
    EXPECT_EQ(file[17], 0x08) << "8 alpha bits, bottom row first";
    // The window has no alpha channel: it reads as opaque.
    Picture p = load_picture("alpha.tga");
    ASSERT_TRUE(p.loaded);
    EXPECT_TRUE(pixel_near(p.pixels[0], 0xFF00FF00, 0));
}

// Window sizes that no frame buffer has are refused before anything is
// allocated or read: 32768 x 32768 x 4 bytes is 2^32, nothing in 32 bits.
TEST_F(CaptureFilesTest, ImpossibleWindowSizesAreRefused) {
    GraphicsInitParameters* window = get_graphics_init_parameters();
    const GraphicsInitParameters real = *window;
    const std::pair<int, int> sizes[] = {{32768, 32768}, {1 << 30, 4}, {0, 256}, {256, -1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.first << "x" << size.second);
        window->x = size.first;
        window->y = size.second;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(screen_capture("huge.tga", IMG_FMT_TGA));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot capture"), std::string::npos);
        EXPECT_FALSE(file_exists("huge.tga"));
    }
    *window = real;
    EXPECT_TRUE(screen_capture("real.tga", IMG_FMT_TGA));
}

} // namespace
