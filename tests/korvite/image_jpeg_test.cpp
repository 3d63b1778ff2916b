#include "korvite/image_jpeg.h"

#include "common/log.h"
#include "korvite/image.h"
#include "korvite/image_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Flat 8x8 blocks of two colours, top half and bottom half, which JPEG at full
// quality keeps within a step or two.
Picture two_colours(int width, int height, std::uint32_t top, std::uint32_t bottom) {
    Picture p;
    p.width = width;
    p.height = height;
    p.loaded = true;
    for (int i = 0; i < width * height; i++) {
        p.pixels.push_back(i / width < height / 2 ? top : bottom);
    }
    return p;
}

Picture grey_of(const Picture& p) {
    Picture g = p;
    for (auto& w : g.pixels) {
        std::uint32_t v = w & 0xFF;
        w = 0xFF000000u | v << 16 | v << 8 | v;
    }
    return g;
}

// The scan script of the longest progressive file libjpeg's encoder writes for
// three components: the DC of all of them, then each AC coefficient of each
// component alone, every one sent bit by bit from the highest point transform
// an 8-bit file allows (10) down to 0. 11 + 3 * 63 * 11 = 2090 scans.
std::vector<jpeg_scan_info> longest_scan_script() {
    constexpr int top_bit = 10;
    std::vector<jpeg_scan_info> scans;
    for (int al = top_bit; al >= 0; al--) {
        jpeg_scan_info s{};
        s.comps_in_scan = 3;
        s.component_index[0] = 0;
        s.component_index[1] = 1;
        s.component_index[2] = 2;
        s.Ah = al == top_bit ? 0 : al + 1;
        s.Al = al;
        scans.push_back(s);
    }
    for (int c = 0; c < 3; c++) {
        for (int k = 1; k < 64; k++) {
            for (int al = top_bit; al >= 0; al--) {
                jpeg_scan_info s{};
                s.comps_in_scan = 1;
                s.component_index[0] = c;
                s.Ss = k;
                s.Se = k;
                s.Ah = al == top_bit ? 0 : al + 1;
                s.Al = al;
                scans.push_back(s);
            }
        }
    }
    return scans;
}

// A JFIF file of the picture written by libjpeg: with a script, its first
// scan_count scans (any prefix that holds the DC is a valid file), else one
// sequential scan; Huffman-coded, or arithmetic-coded with arith.
std::string libjpeg_jfif(const Picture& p, const std::vector<jpeg_scan_info>* script,
                         int scan_count, bool arith = false) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    jpeg_mem_dest(&cinfo, &out, &out_size);
    cinfo.image_width = p.width;
    cinfo.image_height = p.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (script) {
        cinfo.scan_info = script->data();
        cinfo.num_scans = scan_count;
    }
    cinfo.arith_code = arith;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(p.width * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < p.width; x++) {
            std::uint32_t w = p.pixels[cinfo.next_scanline * p.width + x];
            row[x * 3] = static_cast<unsigned char>(w >> 16);
            row[x * 3 + 1] = static_cast<unsigned char>(w >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(w);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(out), out_size);
    std::free(out);
    return bytes;
}

// The file with the width and height of its frame header (SOF0 to SOF15)
// replaced; the segments before it are walked, so no marker-like byte of a
// table is taken for it.
std::string with_frame_size(std::string jfif, int width, int height) {
    std::size_t at = 2;
    while (at + 9 <= jfif.size() && static_cast<unsigned char>(jfif[at]) == 0xFF) {
        const unsigned char marker = static_cast<unsigned char>(jfif[at + 1]);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            // marker, length, precision, then height and width, big-endian
            jfif[at + 5] = static_cast<char>(height >> 8);
            jfif[at + 6] = static_cast<char>(height);
            jfif[at + 7] = static_cast<char>(width >> 8);
            jfif[at + 8] = static_cast<char>(width);
            return jfif;
        }
        at += 2 + (static_cast<unsigned char>(jfif[at + 2]) << 8 |
                   static_cast<unsigned char>(jfif[at + 3]));
    }
    ADD_FAILURE() << "no frame header";
    return jfif;
}

class JpegTest : public testing::Test {
protected:
    // A JFIF file from ImageMagick, which must begin with APP0.
    std::string write_jfif(const Picture& p, const std::string& options = "") {
        EXPECT_TRUE(magick_write(p, "rgb", "JPEG:a.jpg", "-quality 100 -strip " + options));
        std::string file = read_file("a.jpg");
        EXPECT_EQ(file.substr(0, 4), "\xFF\xD8\xFF\xE0");
        EXPECT_EQ(file.substr(6, 4), "JFIF");
        return file;
    }

    TempDir dir{true};
};

TEST_F(JpegTest, ReadsJfifFilesAsOpaqueRgb) {
    const Picture colours = two_colours(16, 16, 0xFFC03010, 0xFF2080E0);
    const Picture grey = two_colours(16, 16, 0xFF404040, 0xFFD0D0D0);
    struct Case {
        const char* name;
        const Picture* given;
        const char* options;
    };
    const Case cases[] = {
        {"baseline", &colours, ""},
        {"progressive", &colours, "-interlace JPEG"},
        {"grey", &grey, "-colorspace Gray"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_jfif(*c.given, c.options);
        EXPECT_TRUE(same_pixels(load_picture("a.jpg"), *c.given, 3));
    }
}

TEST_F(JpegTest, OddSizeKeepsItsRows) {
    Picture given = grey_of(two_colours(13, 11, 0xFF202020, 0xFFE0E0E0));
    write_jfif(given, "-colorspace Gray");
    Picture p = load_picture("a.jpg");
    ASSERT_EQ(p.width, 13);
    ASSERT_EQ(p.height, 11);
    // the rows away from the edge between the halves
    for (int x = 0; x < 13; x++) {
        EXPECT_NEAR(int(p.pixels[x] & 0xFF), 0x20, 6) << x;
        EXPECT_NEAR(int(p.pixels[10 * 13 + x] & 0xFF), 0xE0, 6) << x;
        EXPECT_EQ(p.pixels[10 * 13 + x] >> 24, 0xFFu);
    }
}

// The same data with an Exif APP1 segment in place of APP0 is a valid JPEG that
// the signature test does not accept.
TEST_F(JpegTest, ExifFirstFileIsNotRecognised) {
    std::string jfif = write_jfif(two_colours(8, 8, 0xFF808080, 0xFF808080));
    std::size_t app0_length =
        static_cast<unsigned char>(jfif[4]) << 8 | static_cast<unsigned char>(jfif[5]);
    std::string tiff = std::string("II*\0\x08\0\0\0\0\0\0\0\0\0", 14);
    std::string app1_body = std::string("Exif\0\0", 6) + tiff;
    std::string app1 = std::string("\xFF\xE1") + static_cast<char>((app1_body.size() + 2) >> 8) +
                       static_cast<char>(app1_body.size() + 2) + app1_body;
    std::string exif = jfif.substr(0, 2) + app1 + jfif.substr(4 + app0_length);
    write_file("exif.jpg", exif);

    CaptureStderr();
    EXPECT_FALSE(load_picture("exif.jpg").loaded);
    EXPECT_EQ(GetCapturedStderr(),
              "E: Image loading error: exif.jpg is not a PNG, JFIF JPEG or TGA 2.0 file\n");

    FILE* fp = std::fopen("exif.jpg", "rb");
    ASSERT_NE(fp, nullptr);
    EXPECT_FALSE(check_jpeg(fp));
    int w = 0, h = 0;
    void* pixels = load_jpeg(fp, &w, &h);
    EXPECT_NE(pixels, nullptr);
    EXPECT_EQ(w, 8);
    free_image(pixels);
}

TEST_F(JpegTest, DamagedFileGivesLibjpegMessageAndNoPicture) {
    std::string jfif = write_jfif(two_colours(16, 16, 0xFF102030, 0xFF405060));
    std::size_t app0_end =
        4 + (static_cast<unsigned char>(jfif[4]) << 8 | static_cast<unsigned char>(jfif[5]));
    std::size_t sof = jfif.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    std::string bad_sof = jfif;
    bad_sof[sof + 3] = 3; // a frame header that is far too short
    const Case cases[] = {
        {"no image", jfif.substr(0, app0_end) + "\xFF\xD9", "JPEG datastream contains no image"},
        {"bad frame header", bad_sof, "Bogus marker length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("bad.jpg", c.bytes);
        CaptureStderr();
        EXPECT_FALSE(load_picture("bad.jpg").loaded);
        // libjpeg's message names no file: the logged line holds both.
        EXPECT_EQ(GetCapturedStderr(), "E: Image loading error: bad.jpg: " +
                                           std::string(c.message) + "; it gives no picture\n");
    }
}

// The warning is given once per file, however often the file is decoded (a
// listed image is decoded at start-up and again by its part), and it is in
// the log as on the console.
TEST_F(JpegTest, TruncatedScanStillGivesThePicture) {
    set_log_filename("jpeg.log");
    std::string jfif = write_jfif(test_pattern(64, 64, false));
    write_file("cut_scan.jpg", jfif.substr(0, jfif.size() * 2 / 3));
    write_file("half.jpg", jfif.substr(0, jfif.size() / 2));
    const std::string warned =
        "W: Image loading warning: cut_scan.jpg: Premature end of JPEG file\n";
    const std::string warned2 = "W: Image loading warning: half.jpg: Premature end of JPEG file\n";
    struct Case {
        const char* path;
        std::string err;
    };
    const Case cases[] = {{"cut_scan.jpg", warned},
                          {"cut_scan.jpg", ""},
                          {"half.jpg", warned2},
                          {"cut_scan.jpg", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CaptureStderr();
        Picture p = load_picture(c.path);
        std::string err = GetCapturedStderr();
        ASSERT_TRUE(p.loaded);
        EXPECT_EQ(p.width, 64);
        EXPECT_EQ(p.height, 64);
        EXPECT_EQ(err, c.err);
    }
    EXPECT_EQ(read_file("jpeg.log"), warned + warned2);
    set_log_filename("");
}

TEST_F(JpegTest, ForgedFrameSizeIsRefusedBeforeAllocating) {
    write_file("big.jpg", with_frame_size(write_jfif(two_colours(16, 16, 0xFF102030, 0xFF405060)),
                                          20000, 20000));
    CaptureStderr();
    EXPECT_FALSE(load_picture("big.jpg").loaded);
    EXPECT_NE(GetCapturedStderr().find("20000x20000 pixels is not supported"), std::string::npos);
}

// A Huffman-coded file spends at least a bit on every 8x8 block, so an 8x8
// file that declares a large picture is refused before libjpeg fills it with
// grey, sequential or progressive; one just long enough for what it declares
// is decoded (the rest of it grey). A stream without a descriptor is
// measured too.
TEST_F(JpegTest, FileTooShortForItsFrameIsRefused) {
    const Picture p = two_colours(8, 8, 0xFF406080, 0xFF406080);
    for (const char* options : {"", "-interlace JPEG"}) {
        SCOPED_TRACE(options);
        const std::string jfif = write_jfif(p, options);
        const std::string size = std::to_string(jfif.size());
        // 64 rows are 8 rows of blocks, and a width of 8 x size pixels is
        // size columns of them: 8 x size blocks, one for each bit of the file.
        const int fits = 8 * static_cast<int>(jfif.size());
        ASSERT_LE(fits + 1, 16384);
        struct Case {
            int width, height;
            std::string message; // "" when the picture loads
        };
        const Case cases[] = {
            {16384, 4096,
             "a JPEG file of " + size +
                 " bytes cannot hold the 16384x4096 pixels it declares (at least 131072 bytes)"},
            {fits + 1, 64,
             "a JPEG file of " + size + " bytes cannot hold the " + std::to_string(fits + 1) +
                 "x64 pixels it declares (at least " + std::to_string(jfif.size() + 1) + " bytes)"},
            {fits, 64, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.width);
            const std::string forged = with_frame_size(jfif, c.width, c.height);
            write_file("short.jpg", forged);
            CaptureStderr();
            Picture got = load_picture("short.jpg");
            std::string err = GetCapturedStderr();
            if (c.message.empty()) {
                ASSERT_TRUE(got.loaded) << err;
                EXPECT_EQ(got.width, c.width);
                EXPECT_EQ(got.height, c.height);
                continue;
            }
            EXPECT_FALSE(got.loaded);
            EXPECT_EQ(err, "E: Image loading error: short.jpg: " + c.message + "\n");

            FILE* fp = fmemopen(const_cast<char*>(forged.data()), forged.size(), "rb");
            ASSERT_NE(fp, nullptr);
            int w = 0, h = 0;
            CaptureStderr();
            EXPECT_EQ(load_jpeg(fp, &w, &h), nullptr);
            EXPECT_EQ(GetCapturedStderr(),
                      "E: Image loading error: the image file: " + c.message + "\n");
        }
    }
}

// Arithmetic coding may stop its data anywhere and decode the rest as zeros,
// so no length bounds what a file costs: such files are refused, whatever
// their size.
TEST_F(JpegTest, ArithmeticCodedFileIsRefused) {
    // One colour, which libjpeg's chroma subsampling keeps.
    const Picture p = two_colours(16, 16, 0xFFC03010, 0xFFC03010);
    struct Case {
        const char* name;
        bool arith;
    };
    const Case cases[] = {{"huffman", false}, {"arithmetic", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("coded.jpg", libjpeg_jfif(p, nullptr, 0, c.arith));
        CaptureStderr();
        Picture got = load_picture("coded.jpg");
        std::string err = GetCapturedStderr();
        EXPECT_EQ(got.loaded, !c.arith);
        EXPECT_EQ(err, c.arith ? "E: Image loading error: coded.jpg: arithmetic-coded JPEG "
                                 "files are not supported\n"
                               : "");
        if (!c.arith) {
            EXPECT_TRUE(same_pixels(got, p, 8));
        }
    }
}

// Every scan costs a pass over the picture, so a file of thousands of them is
// refused when its scans are read, before it is decoded.
TEST_F(JpegTest, FileOfMoreThanAThousandScansIsRefused) {
    const std::vector<jpeg_scan_info> script = longest_scan_script();
    ASSERT_EQ(script.size(), 2090u);
    // One colour, which the DC alone gives back.
    const Picture p = two_colours(32, 32, 0xFF406080, 0xFF406080);
    struct Case {
        int scans;
        bool loads;
    };
    const Case cases[] = {{11, true}, {1000, true}, {1001, false}, {2090, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scans);
        write_file("scans.jpg", libjpeg_jfif(p, &script, c.scans));
        CaptureStderr();
        Picture got = load_picture("scans.jpg");
        std::string err = GetCapturedStderr();
        EXPECT_EQ(got.loaded, c.loads) << err;
        if (c.loads) {
            EXPECT_EQ(err, "");
            EXPECT_TRUE(same_pixels(got, p, 8));
        } else {
            EXPECT_EQ(err, "E: Image loading error: a JPEG file of more than 1000 scans is not "
                           "supported\n");
        }
    }
}

TEST_F(JpegTest, SignatureNeedsTenBytes) {
    struct Case {
        std::string bytes;
        bool recognised;
    };
    const Case cases[] = {
        {"", false},
        {"\xFF\xD8\xFF\xE0", false},
        {std::string("\xFF\xD8\xFF\xE0\0\x10JFI", 9), false},
        {std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), true},
        {std::string("\xFF\xD8\xFF\xE0\0\x10XFIF", 10), true}, // byte 6 is not looked at
        {std::string("\xFF\xD8\xFF\xE1\0\x10JFIF", 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        write_file("s.jpg", c.bytes);
        FILE* fp = std::fopen("s.jpg", "rb");
        ASSERT_NE(fp, nullptr);
        EXPECT_EQ(check_jpeg(fp), c.recognised);
        std::fclose(fp);
    }
}

} // namespace
