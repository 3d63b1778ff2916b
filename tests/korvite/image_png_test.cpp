/*
 * Tests the PNG loader on files made by ImageMagick through the image fixtures, some of them then
 * edited byte by byte. Each case first reads the IHDR colour type and bit depth to confirm that
 * the file is the intended kind. It then checks the loaded pixels or the refusal, together with
 * the exact lines written to stderr, which include libpng's own messages followed by a line naming
 * the file.
 */
#include "korvite/image_png.h"

#include "korvite/image.h"
#include "korvite/image_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// IHDR starts at byte 8: length, "IHDR", width, height, bit depth (24), colour type (25).
int png_bit_depth(const std::string& file) {
    // Byte 24 is 8 bytes of signature, plus 4 of length, 4 of chunk type, 4 of width and 4 of
    // height.
    return static_cast<unsigned char>(file[24]);
}
int png_color_type(const std::string& file) {
    return static_cast<unsigned char>(file[25]);
}

class PngTest : public testing::Test {
protected:
    TempDir dir{true};
};

TEST_F(PngTest, ReadsEightBitRgbAndRgba) {
    struct Case {
        const char* name;
        const char* channels;
        const char* output;
        const char* options;
        bool alpha;
        int color_type;
    };
    const Case cases[] = {
        {"RGB", "rgb", "PNG24:a.png", "", false, 2},
        {"RGBA", "rgba", "PNG32:a.png", "", true, 6},
        {"RGB interlaced", "rgb", "PNG24:a.png", "-interlace PNG", false, 2},
        {"RGBA interlaced", "rgba", "PNG32:a.png", "-interlace PNG", true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture given = test_pattern(9, 7, c.alpha);
        ASSERT_TRUE(magick_write(given, c.channels, c.output, c.options));
        std::string file = read_file("a.png");
        // Asserted before loading so that a file of an unexpected kind stops the case instead of
        // testing the wrong input. Type 2 is RGB and type 6 is RGBA.
        ASSERT_EQ(png_color_type(file), c.color_type);
        ASSERT_EQ(png_bit_depth(file), 8);
        EXPECT_TRUE(same_pixels(load_picture("a.png"), given));
    }
}

// Refused with a line that says which file and why.
TEST_F(PngTest, OtherKindsAreRefusedNamingTheirKind) {
    struct Case {
        const char* name;
        const char* channels;
        const char* output;
        int color_type, bit_depth;
    };
    const Case cases[] = {
        {"palette", "rgb", "PNG8:a.png", 3, 8},
        {"grey", "rgb",
         "-colorspace Gray -define png:color-type=0 -define png:bit-depth=8 PNG:a.png", 0, 8},
        {"grey with alpha", "rgba",
         "-colorspace Gray -define png:color-type=4 -define png:bit-depth=8 PNG:a.png", 4, 8},
        {"16-bit RGB", "rgb", "PNG48:a.png", 2, 16},
        {"16-bit RGBA", "rgba", "PNG64:a.png", 6, 16},
    };
    // Indexed by PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey with alpha and 6 RGBA. Types 1
    // and 5 are not defined, so their slots are empty.
    const char* const kinds[] = {"grey", "", "RGB", "palette", "grey with alpha", "", "RGBA"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(magick_write(test_pattern(5, 4, true), c.channels, c.output));
        std::string file = read_file("a.png");
        ASSERT_EQ(png_color_type(file), c.color_type);
        ASSERT_EQ(png_bit_depth(file), c.bit_depth);
        CaptureStderr();
        EXPECT_FALSE(load_picture("a.png").loaded);
        EXPECT_EQ(GetCapturedStderr(), "E: Image loading error: a.png is a PNG of colour type " +
                                           std::to_string(c.color_type) + " (" +
                                           kinds[c.color_type] + ") and bit depth " +
                                           std::to_string(c.bit_depth) +
                                           "; only 8-bit RGB and RGBA pictures are read\n");
    }
}

TEST_F(PngTest, TruncatedFileIsRefused) {
    ASSERT_TRUE(magick_write(test_pattern(64, 64, true), "rgba", "PNG32:a.png"));
    std::string file = read_file("a.png");
    std::size_t idat = file.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // The cuts fall inside the image data, just before the last 12 bytes (an empty IEND chunk:
    // length, type and CRC), and at byte 30, inside IHDR, which ends at byte 33.
    const std::size_t cuts[] = {idat + 20, file.size() - 12, 30};
    for (std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        write_file("cut.png", file.substr(0, cut));
        CaptureStderr();
        EXPECT_FALSE(load_picture("cut.png").loaded);
        const std::string err = GetCapturedStderr();
        // libpng's own error line must come first, and the loader's line naming the file must come
        // last.
        EXPECT_EQ(err.rfind("libpng error: ", 0), 0u) << err;
        const std::string named = "\nE: Image loading error: the message above is about cut.png, "
                                  "which gives no picture\n";
        ASSERT_GE(err.size(), named.size());
        EXPECT_EQ(err.substr(err.size() - named.size()), named);
    }
}

// ImageMagick will not make a picture this large, so the header of a small
// one is given the new size (and a matching checksum). Every size the format
// allows reaches the size check, which names the file and the size.
TEST_F(PngTest, PictureAboveTheSizeLimitIsRefused) {
    ASSERT_TRUE(magick("-size 2x1 xc:red PNG24:a.png"));
    const std::string small = read_file("a.png");
    struct Case {
        std::uint32_t width, height;
    };
    // 16385 is one over the side limit on each axis, and 0x7FFFFFFF is the largest size PNG allows
    // on either axis.
    for (const Case& c : {Case{16385, 1}, Case{1, 16385}, Case{0x7FFFFFFF, 0x7FFFFFFF}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::string file = small;
        for (int i = 0; i < 4; i++) {
            // Width is at bytes 16..19 and height at 20..23, both big-endian.
            file[16 + i] = static_cast<char>(c.width >> (24 - 8 * i));
            file[20 + i] = static_cast<char>(c.height >> (24 - 8 * i));
        }
        // The IHDR CRC covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and
        // is stored big-endian at bytes 29..32. Without it libpng would refuse the header before
        // the size check is reached.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + 12), 17);
        for (int i = 0; i < 4; i++) {
            file[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
        }
        write_file("large.png", file);
        CaptureStderr();
        EXPECT_FALSE(load_picture("large.png").loaded);
        EXPECT_EQ(GetCapturedStderr(),
                  "E: Image loading error: large.png: a picture of " + std::to_string(c.width) +
                      "x" + std::to_string(c.height) +
                      " pixels is not supported (at most 16384 a side and 67108864 in all)\n");
    }
}

// A damaged ancillary chunk is only a warning of libpng's: the picture
// loads, and the next line names the file.
TEST_F(PngTest, LibpngWarningIsFollowedByTheFilesName) {
    Picture given = test_pattern(4, 3, false);
    ASSERT_TRUE(magick_write(given, "rgb", "PNG24:a.png"));
    std::string file = read_file("a.png");
    // The length is given explicitly because the keyword and the text are separated by a NUL byte:
    // 7 + 1 + 5 = 13 bytes.
    const std::string text = std::string("Comment\0hello", 13);
    // The chunk's length field is big-endian; 13 fits in the last byte, so the first three are
    // zero.
    const std::string chunk = std::string("\0\0\0", 3) + static_cast<char>(text.size()) + "tEXt" +
                              text + "\xDE\xAD\xBE\xEF"; // not its checksum
    // IHDR ends at byte 33: 8 bytes of signature, 4 of length, 4 of type, 13 of data and 4 of CRC.
    // The new chunk goes straight after it.
    const std::size_t after_ihdr = 8 + 4 + 4 + 13 + 4;
    write_file("text.png", file.substr(0, after_ihdr) + chunk + file.substr(after_ihdr));
    CaptureStderr();
    EXPECT_TRUE(same_pixels(load_picture("text.png"), given));
    EXPECT_EQ(GetCapturedStderr(),
              "libpng warning: tEXt: CRC error\n"
              "W: Image loading warning: the message above is about text.png\n");
}

TEST_F(PngTest, SignatureNeedsEightBytes) {
    // An empty file, the first four signature bytes, and all eight; only the full eight-byte
    // signature is accepted.
    const std::string contents[] = {"", "\x89PNG", "\x89PNG\r\n\x1A\n"};
    const bool expected[] = {false, false, true};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        write_file("s.png", contents[i]);
        // Opened in binary mode so that the signature bytes are read unchanged.
        FILE* fp = std::fopen("s.png", "rb");
        ASSERT_NE(fp, nullptr);
        EXPECT_EQ(check_png(fp), expected[i]);
        std::fclose(fp);
    }
}

} // namespace
