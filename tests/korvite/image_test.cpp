#include "korvite/image.h"

#include "korvite/image_fixtures.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

class ImageTest : public testing::Test {
protected:
    void TearDown() override { set_image_save_flags(0); }

    TempDir dir{true};
};

TEST_F(ImageTest, MissingFileGivesMessage) {
    CaptureStderr();
    EXPECT_FALSE(load_picture("no/such.png").loaded);
    EXPECT_EQ(GetCapturedStderr(), "Image loading error: could not open file no/such.png\n");
}

// Also an empty file, and a TGA whose footer lacks its final zero byte.
TEST_F(ImageTest, UnrecognisedFilesGiveNullWithALineNamingThem) {
    const std::string contents[] = {"",
                                    "hello",
                                    std::string(17, 'x'),
                                    "TRUEVISION-XFILE.",
                                    "BM a bitmap of sorts, long enough",
                                    std::string(30, '\0') + "TRUEVISION-XFILE."};
    for (const std::string& bytes : contents) {
        SCOPED_TRACE(bytes);
        write_file("x.img", bytes);
        CaptureStderr();
        EXPECT_FALSE(load_picture("x.img").loaded);
        EXPECT_EQ(GetCapturedStderr(),
                  "E: Image loading error: x.img is not a PNG, JFIF JPEG or TGA 2.0 file\n");
    }
}

// Nothing but a regular file is read: the others are as good as missing,
// and none of them blocks.
TEST_F(ImageTest, FilesThatAreNotRegularAreMissingFiles) {
    for (const SpecialFileCase& c : non_regular_files()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(make_special_file("x.png", c.kind));
        CaptureStderr();
        EXPECT_FALSE(load_picture("x.png").loaded);
        EXPECT_EQ(GetCapturedStderr(), "Image loading error: could not open file x.png\n");
    }
}

// A PNG that also ends like a TGA file is read as the PNG it starts with.
TEST_F(ImageTest, PngSignatureIsTestedFirst) {
    Picture given = test_pattern(3, 2, true);
    ASSERT_TRUE(magick_write(given, "rgba", "PNG32:a.png"));
    write_file("a.png", read_file("a.png") + std::string(8, '\0') + "TRUEVISION-XFILE." +
                            std::string(1, '\0'));
    EXPECT_TRUE(same_pixels(load_picture("a.png"), given));
}

// Every path of the loader closes the file once: none is left open (and under
// AddressSanitizer a second close would show as a use after free).
TEST_F(ImageTest, EveryLoadClosesItsFile) {
    Picture given = test_pattern(16, 16, true);
    ASSERT_TRUE(magick_write(given, "rgba", "PNG32:rgba.png"));
    ASSERT_TRUE(magick_write(given, "rgba", "PNG8:palette.png"));
    ASSERT_TRUE(magick_write(given, "rgb", "JPEG:a.jpg"));
    std::string png = read_file("rgba.png");
    write_file("cut.png", png.substr(0, png.size() / 2));
    std::string jpeg = read_file("a.jpg");
    write_file("nojpeg.jpg", jpeg.substr(0, 20) + "\xFF\xD9");
    ASSERT_EQ(save_image("a.tga", given.pixels.data(), 16, 16, IMG_FMT_TGA), 0);
    std::string tga = read_file("a.tga");
    write_file("rle.tga", tga.substr(0, 2) + "\x0A" + tga.substr(3));
    write_file("big.tga", tga.substr(0, 12) + "\xFF\xFF\xFF\xFF" + tga.substr(16));
    write_file("text.txt", "not an image at all");

    const char* files[] = {"rgba.png", "palette.png", "cut.png", "a.jpg",   "nojpeg.jpg",
                           "a.tga",    "rle.tga",     "big.tga", "text.txt"};
    const int before = open_fd_count();
    for (const char* name : files) {
        SCOPED_TRACE(name);
        CaptureStderr();
        load_picture(name);
        GetCapturedStderr();
        EXPECT_EQ(open_fd_count(), before);
    }
}

TEST_F(ImageTest, FormatsThatCannotBeSavedLeaveAnEmptyFile) {
    struct Case {
        const char* name;
        int format;
        const char* message;
    };
    const Case cases[] = {
        {"a.png", IMG_FMT_PNG, "saving png files is not implemented yet"},
        {"a.jpg", IMG_FMT_JPEG, "saving jpeg files is not implemented yet\n"},
        {"a.xyz", 7, "Image saving error: error saving a.xyz, invalid format specification"},
        {"b.xyz", -1, "Image saving error: error saving b.xyz, invalid format specification"},
    };
    std::uint32_t pixels[4] = {1, 2, 3, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureStderr();
        EXPECT_EQ(save_image(c.name, pixels, 2, 2, c.format), 0);
        EXPECT_EQ(GetCapturedStderr(), c.message);
        EXPECT_TRUE(file_exists(c.name));
        EXPECT_EQ(read_file(c.name), "");
    }
}

TEST_F(ImageTest, UncreatableFileIsAFailure) {
    std::uint32_t pixel = 0;
    const int formats[] = {IMG_FMT_TGA, IMG_FMT_PNG};
    for (int format : formats) {
        SCOPED_TRACE(format);
        CaptureStderr();
        EXPECT_EQ(save_image("no/such/dir/a.tga", &pixel, 1, 1, format), -1);
        EXPECT_EQ(GetCapturedStderr(),
                  "Image saving error: could not open file no/such/dir/a.tga for writing\n");
    }
}

// A picture written only in part must not pass for a whole one later.
TEST_F(ImageTest, FileThatCannotBeWrittenWholeIsRemoved) {
    std::vector<std::uint32_t> pixels(64 * 64, 0xFF102030);
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = 1000;
            setrlimit(RLIMIT_FSIZE, &limit);
            int r = save_image("big.tga", pixels.data(), 64, 64, IMG_FMT_TGA);
            std::exit(r == -1 && !file_exists("big.tga") ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "^Image saving error: could not write file big.tga: File too large\n$");

    // A device is written to, never removed.
    CaptureStderr();
    EXPECT_EQ(save_image("/dev/full", pixels.data(), 64, 64, IMG_FMT_TGA), -1);
    EXPECT_EQ(GetCapturedStderr(),
              "Image saving error: could not write file /dev/full: No space left on device\n");
    EXPECT_TRUE(file_exists("/dev/full"));
}

TEST_F(ImageTest, SaveFlagsAreKept) {
    EXPECT_EQ(get_image_save_flags(), 0u);
    set_image_save_flags(IMG_SAVE_ALPHA | IMG_SAVE_INVERT);
    EXPECT_EQ(get_image_save_flags(), 5u);
}

} // namespace
