/*
 * Builds TGA files byte by byte from a TgaHeader through tga_bytes, writes them into the fixture's
 * temporary directory, loads them with load_picture and compares the result with same_pixels
 * against a picture built by hand. The writer is checked the other way round: save_image output is
 * matched byte for byte against the TGA layout, then loaded back and also read by ImageMagick. The
 * save flags are process-wide state, so each test that sets them relies on TearDown clearing them
 * before the next test runs.
 */
#include "korvite/image_tga.h"

#include "korvite/image.h"
#include "korvite/image_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// The 26-byte TGA 2.0 footer: two zero 4-byte offsets for the extension and developer areas, then
// the signature with its closing zero byte; without it the loader does not recognise the file at
// all.
const std::string footer = std::string(8, '\0') + "TRUEVISION-XFILE." + std::string(1, '\0');

// Fields of the 18-byte TGA header that the tests vary; the defaults describe an uncompressed
// true-colour (type 2), 24-bit, bottom-row-first picture of zero size with no image ID and no
// colour map.
struct TgaHeader {
    int id_length = 0;
    int color_map_type = 0;
    int image_type = 2;
    int color_map_length = 0;
    int color_map_bits = 0;
    int width = 0;
    int height = 0;
    int depth = 24;
    int descriptor = 0;
};

// Little-endian, low byte first; only the low 16 bits of v survive, so 16384 gives the bytes 0x00,
// 0x40.
std::string le16(int v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

// Lays the header out in file order: ID length, colour map type, image type, first map index
// (always 0), map length, map entry bits, x and y origin (always 0), width, height, depth and
// descriptor, 18 bytes in all. The body must already hold any image ID, colour map and pixels, in
// that order.
std::string tga_bytes(const TgaHeader& h, const std::string& body, bool with_footer = true) {
    std::string s;
    s += static_cast<char>(h.id_length);
    s += static_cast<char>(h.color_map_type);
    s += static_cast<char>(h.image_type);
    s += le16(0) + le16(h.color_map_length);
    s += static_cast<char>(h.color_map_bits);
    s += le16(0) + le16(0) + le16(h.width) + le16(h.height);
    s += static_cast<char>(h.depth);
    s += static_cast<char>(h.descriptor);
    return s + body + (with_footer ? footer : "");
}

// TGA stores a true-colour pixel blue first, so bgr(0x10, 0x20, 0x30) reads back as 0xFF102030
// when opaque.
std::string bgr(unsigned r, unsigned g, unsigned b) {
    return {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
}

// A loaded Picture to compare against, its pixels packed as 0xAARRGGBB in top-row-first order, as
// the expectations below give them.
Picture picture(int w, int h, std::vector<std::uint32_t> pixels) {
    Picture p;
    p.width = w;
    p.height = h;
    p.pixels = std::move(pixels);
    p.loaded = true;
    return p;
}

class TgaTest : public testing::Test {
protected:
    void TearDown() override { set_image_save_flags(0); }

    // Returns the full path, so that load_picture and a direct fopen reach the same file.
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = dir.file(name);
        write_file(path, bytes);
        return path;
    }

    // Relative names such as out.tga given to save_image are read back through dir.file, so the
    // tests take this directory to be the working one.
    TempDir dir{true};
};

TEST_F(TgaTest, SavedFileHasExactLayoutAndLoadsBack) {
    struct Case {
        const char* name;
        int width, height;
        unsigned int flags;
        int bytes_per_pixel, depth, descriptor;
    };
    const Case cases[] = {
        {"1x1 plain", 1, 1, 0, 3, 24, 0x20},
        {"3x2 plain", 3, 2, 0, 3, 24, 0x20},
        {"5x3 alpha", 5, 3, IMG_SAVE_ALPHA, 4, 32, 0x28},
        {"5x3 invert", 5, 3, IMG_SAVE_INVERT, 3, 24, 0x00},
        {"3x2 alpha invert", 3, 2, IMG_SAVE_ALPHA | IMG_SAVE_INVERT, 4, 32, 0x08},
        // more pixels than the writer packs at once
        {"1500x1 plain", 1500, 1, 0, 3, 24, 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture given = test_pattern(c.width, c.height, true);
        set_image_save_flags(c.flags);
        ASSERT_EQ(save_image("out.tga", given.pixels.data(), c.width, c.height, IMG_FMT_TGA), 0);
        // A save must leave the global flags exactly as they were set.
        EXPECT_EQ(get_image_save_flags(), c.flags);

        std::string file = read_file("out.tga");
        // Three bytes a pixel without alpha and four with it: 5x3 with alpha gives 60 bytes, so
        // the file is 18 + 60 + 26 = 104 bytes.
        std::size_t pixel_bytes = std::size_t(c.width) * c.height * c.bytes_per_pixel;
        ASSERT_EQ(file.size(), 18 + pixel_bytes + 26);
        // ID length 0, no colour map, image type 2, then a zeroed colour map spec and origin.
        EXPECT_EQ(file.substr(0, 12), std::string("\0\0\2\0\0\0\0\0\0\0\0\0", 12));
        EXPECT_EQ(file.substr(12, 4), le16(c.width) + le16(c.height));
        EXPECT_EQ(file[16], c.depth);
        // Bit 0x20 marks top row first and the low four bits count alpha bits: 0x28 is top first
        // with 8 alpha bits, while 0x00, as the invert flag alone gives, is bottom first without
        // alpha.
        EXPECT_EQ(file[17], c.descriptor);
        EXPECT_EQ(file.substr(18 + pixel_bytes), footer);

        // Without alpha the file stores none and the reader makes it opaque; the
        // inverted rows go out bottom row first and come back top row first.
        Picture expected = c.flags & IMG_SAVE_ALPHA ? given : opaque(given);
        if (c.flags & IMG_SAVE_INVERT) {
            expected = flipped_rows(expected);
        }
        EXPECT_TRUE(same_pixels(load_picture("out.tga"), expected));
    }
}

// ImageMagick serves as an independent reader: the expectations that hold for the loader must hold
// for it too, for each of the four flag combinations.
TEST_F(TgaTest, SavedFileReadsPixelForPixelInImageMagick) {
    const unsigned int flag_sets[] = {0, IMG_SAVE_ALPHA, IMG_SAVE_INVERT,
                                      IMG_SAVE_ALPHA | IMG_SAVE_INVERT};
    for (unsigned int flags : flag_sets) {
        SCOPED_TRACE(flags);
        Picture given = test_pattern(7, 4, true);
        set_image_save_flags(flags);
        ASSERT_EQ(save_image("out.tga", given.pixels.data(), 7, 4, IMG_FMT_TGA), 0);
        Picture expected = flags & IMG_SAVE_ALPHA ? given : opaque(given);
        if (flags & IMG_SAVE_INVERT) {
            expected = flipped_rows(expected);
        }
        EXPECT_TRUE(same_pixels(magick_read(dir.file("out.tga")), expected));
    }
}

// ImageMagick writes no TGA 2.0 footer: its files are refused as they are and
// read once the footer is appended. It takes the row order of the file from
// the picture's orientation, so both orders are asked for explicitly.
TEST_F(TgaTest, ReadsImageMagickFilesOnceTheyHaveTheFooter) {
    struct Case {
        const char* name;
        const char* channels;
        const char* options;
        const char* output;
        bool alpha;
        int descriptor;
    };
    const Case cases[] = {
        {"24 bit, top row first", "rgb", "-orient TopLeft", "TGA:im24.tga", false, 0x20},
        {"24 bit, bottom row first", "rgb", "-flip -orient BottomLeft", "TGA:im24b.tga", false, 0},
        {"32 bit, top row first", "rgba", "-orient TopLeft", "TGA:im32.tga", true, 0x28},
        {"32 bit, bottom row first", "rgba", "-flip -orient BottomLeft", "TGA:im32b.tga", true,
         0x08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture given = test_pattern(6, 5, c.alpha);
        ASSERT_TRUE(magick_write(given, c.channels, c.output, c.options));
        // Drops the four-character TGA: prefix to get the file name.
        std::string path = std::string(c.output).substr(4);
        std::string bytes = read_file(path);
        // Checks that ImageMagick really wrote the depth and row order each case asks for before
        // the loader is judged on it.
        ASSERT_EQ(bytes[16], c.alpha ? 32 : 24);
        ASSERT_EQ(bytes[17], c.descriptor);

        CaptureStderr();
        EXPECT_FALSE(load_picture(path).loaded);
        EXPECT_EQ(GetCapturedStderr(),
                  "E: Image loading error: " + path + " is not a PNG, JFIF JPEG or TGA 2.0 file\n");

        // Appending the footer is all the same bytes need in order to load.
        write(path, bytes + footer);
        EXPECT_TRUE(same_pixels(load_picture(path), given));
    }
}

TEST_F(TgaTest, BottomUpFileWithoutAlpha) {
    TgaHeader h;
    h.width = 2;
    h.height = 2;
    // Descriptor 0 means the first row in the file is the bottom one, so the loader puts it last.
    std::string body = bgr(0x10, 0x20, 0x30) + bgr(0x40, 0x50, 0x60) + // bottom row
                       bgr(0x70, 0x80, 0x90) + bgr(0xA0, 0xB0, 0xC0);
    std::string path = write("a.tga", tga_bytes(h, body));
    EXPECT_TRUE(same_pixels(load_picture(path), picture(2, 2,
                                                        {0xFF708090, 0xFFA0B0C0, // top row
                                                         0xFF102030, 0xFF405060})));
}

TEST_F(TgaTest, SkipsImageIdAndColourMap) {
    TgaHeader h;
    h.id_length = 5;
    h.color_map_type = 1;
    h.color_map_length = 3;
    h.color_map_bits = 24;
    h.width = 2;
    h.height = 1;
    h.depth = 32;
    h.descriptor = 0x28;
    // Five ID bytes, then three 24-bit map entries (9 bytes) that the loader must skip; each
    // 32-bit pixel carries its alpha after blue, green and red, so 0x80 becomes the top byte of
    // 0x80010203.
    std::string body = std::string("ident") + std::string(9, '\x55') + bgr(1, 2, 3) + "\x80" +
                       bgr(4, 5, 6) + "\xFF";
    std::string path = write("a.tga", tga_bytes(h, body));
    EXPECT_TRUE(same_pixels(load_picture(path), picture(2, 1, {0x80010203, 0xFF040506})));
}

TEST_F(TgaTest, RunLengthEncodedFileIsRefusedWithMessage) {
    TgaHeader h;
    h.image_type = 10;
    h.width = 1;
    h.height = 1;
    // Image type 10 is run-length true colour; the body holds one run packet (high bit set) of a
    // single pixel.
    std::string path = write("rle.tga", tga_bytes(h, "\x80" + bgr(1, 2, 3)));
    CaptureStderr();
    EXPECT_FALSE(load_picture(path).loaded);
    EXPECT_EQ(GetCapturedStderr(), "only true color tga images supported\n");
}

TEST_F(TgaTest, FileWithoutFooterIsNotRecognised) {
    TgaHeader h;
    h.width = 1;
    h.height = 1;
    // The same header and pixel as a file that loads, only without the footer, so recognition
    // alone refuses it.
    std::string path = write("a.tga", tga_bytes(h, bgr(1, 2, 3), false));
    CaptureStderr();
    EXPECT_FALSE(load_picture(path).loaded);
    EXPECT_EQ(GetCapturedStderr(),
              "E: Image loading error: " + path + " is not a PNG, JFIF JPEG or TGA 2.0 file\n");
}

// Only a crafted file keeps its footer without its pixels: each is refused
// before anything is allocated for the picture.
TEST_F(TgaTest, FileShorterThanItsPictureIsRefused) {
    struct Case {
        const char* name;
        TgaHeader header;
        std::string body;
        const char* message;
    };
    auto sized = [](int w, int h, int descriptor) {
        TgaHeader t;
        t.width = w;
        t.height = h;
        t.descriptor = descriptor;
        return t;
    };
    // 16384x4096 is within the sizes the loader accepts, so only the missing 16384 × 4096 × 3
    // bytes of pixels can refuse it.
    const TgaHeader huge = sized(16384, 4096, 0);
    const TgaHeader small = sized(4, 4, 0x20);
    // Descriptor 0x28 claims 8 alpha bits, so four bytes a pixel are needed: 64, where the body
    // gives 48.
    const TgaHeader with_alpha = sized(4, 4, 0x28);
    TgaHeader long_map = sized(1, 1, 0);
    long_map.color_map_type = 1;
    // 65535 entries of 4 bytes is 262140 bytes of map before the pixels, far past the 3-byte body
    // and the footer.
    long_map.color_map_length = 0xFFFF;
    long_map.color_map_bits = 32;
    TgaHeader long_id = sized(1, 1, 0);
    // 255 ID bytes against 3 bytes of body and 26 of footer.
    long_id.id_length = 255;
    const char* const too_short = "is too short for its";
    const char* const map_past_end = "ends inside its image ID or colour map";
    const Case cases[] = {
        {"header and footer only, 16384x4096", huge, "", too_short},
        {"two of sixteen pixels", small, bgr(1, 2, 3) + bgr(4, 5, 6), too_short},
        {"one byte short", small, std::string(4 * 4 * 3 - 1, '\x10'), too_short},
        {"pixels of three bytes where the descriptor says four", with_alpha,
         std::string(4 * 4 * 3, '\x10'), too_short},
        {"colour map past the end", long_map, bgr(1, 2, 3), map_past_end},
        {"image ID past the end", long_id, bgr(1, 2, 3), map_past_end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = write("short.tga", tga_bytes(c.header, c.body));
        CaptureStderr();
        EXPECT_FALSE(load_picture(path).loaded);
        std::string err = GetCapturedStderr();
        EXPECT_NE(err.find(std::string("E: Image loading error: ")), std::string::npos) << err;
        // The case's phrase tells the short-pixels refusal apart from the one for a map or ID
        // running past the end.
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // Exactly long enough loads.
    std::string path = write("whole.tga", tga_bytes(small, std::string(4 * 4 * 3, '\x10')));
    Picture p = load_picture(path);
    ASSERT_TRUE(p.loaded);
    // The last of 48 bytes of 0x10, read as blue, green, red with no alpha, gives 0xFF101010.
    EXPECT_EQ(p.pixels[15], 0xFF101010u);
}

TEST_F(TgaTest, ForgedSizesAreRefusedBeforeAllocating) {
    struct Case {
        const char* name;
        int width, height;
    };
    // The side limit is 16384, and the pixel limit admits 16384 × 4096 (loaded past this check in
    // the test above) but not 16384 × 8192; zero sides are refused with the same message.
    const Case cases[] = {
        {"65535 x 65535", 0xFFFF, 0xFFFF},
        {"side above the limit", 16385, 1},
        {"too many pixels", 16384, 8192},
        {"zero width", 0, 4},
        {"zero height", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TgaHeader h;
        h.width = c.width;
        h.height = c.height;
        std::string path = write("big.tga", tga_bytes(h, bgr(1, 2, 3)));
        CaptureStderr();
        EXPECT_FALSE(load_picture(path).loaded);
        EXPECT_NE(GetCapturedStderr().find("is not supported"), std::string::npos);
    }
}

TEST_F(TgaTest, HeaderCutShortIsRefused) {
    // Ten of the 18 header bytes; load_tga is called directly, so the check is that it returns
    // null without writing the width out.
    std::string path = write("cut.tga", std::string("\0\0\2\0\0\0\0\0\0\0", 10));
    FILE* fp = std::fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    int w = -1, h = -1;
    EXPECT_EQ(load_tga(fp, &w, &h), nullptr);
    EXPECT_EQ(w, -1);
}

TEST_F(TgaTest, SignatureNeedsEighteenBytes) {
    // The signature without its last byte: the test must not read past the
    // start of the file.
    const std::string contents[] = {"", "TRUEV", "TRUEVISION-XFILE."};
    for (const std::string& bytes : contents) {
        SCOPED_TRACE(bytes.size());
        std::string path = write("s.tga", bytes);
        FILE* fp = std::fopen(path.c_str(), "rb");
        ASSERT_NE(fp, nullptr);
        EXPECT_FALSE(check_tga(fp));
        std::fclose(fp);
    }
}

TEST_F(TgaTest, SizeThatTheHeaderCannotHoldIsNotSaved) {
    std::uint32_t pixel = 0;
    CaptureStderr();
    // 0x10000 needs 17 bits, one more than the header's width field holds; the save fails with
    // EINVAL and leaves no file behind.
    EXPECT_EQ(save_image("wide.tga", &pixel, 0x10000, 1, IMG_FMT_TGA), -1);
    EXPECT_EQ(GetCapturedStderr(),
              "Image saving error: could not write file wide.tga: Invalid argument\n");
    EXPECT_FALSE(file_exists("wide.tga"));
}

} // namespace
