// The generated images, loaded through the engine's image reader: formats
// and sizes, transparent backgrounds of the lettering and sprites, seamless
// sky cubes and tiling surface textures.
#include "datagen.h"
#include "sky.h"

#include "data_fixture.h"
#include "korvite/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

// Decoded pixels as load_image hands them over; px stays empty when the reader returns null.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> px; // 0xAARRGGBB, rows top first

    // Row-major index; casting y to size_t first keeps the product out of int arithmetic.
    std::uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
    // shift picks the byte of the 0xAARRGGBB word: 24 alpha, 16 red, 8 green, 0 blue; for
    // 0x80FF0000, shift 24 gives 128 / 255 ≈ 0.502.
    float channel(int x, int y, int shift) const {
        return static_cast<float>((at(x, y) >> shift) & 0xFF) / 255.0f;
    }
    float alpha(int x, int y) const { return channel(x, y, 24); }
};

// Copies width * height words out of the reader's buffer and frees that buffer at once, so the
// Picture owns its pixels.
Picture load(const std::string& path) {
    Picture p;
    void* data = load_image(path.c_str(), &p.width, &p.height);
    if (data) {
        const auto* words = static_cast<const std::uint32_t*>(data);
        p.px.assign(words, words + static_cast<size_t>(p.width) * p.height);
        free_image(data);
    }
    return p;
}

// Chunk types of a PNG file in order, and its header fields.
struct PngInfo {
    std::vector<std::string> chunks;
    int bit_depth = 0, colour_type = -1, interlace = -1;
};

// Starts after the 8-byte PNG signature; each chunk is a 4-byte big-endian length, a 4-byte type,
// the data and a 4-byte CRC, hence the step of 12 + len.
PngInfo png_info(const std::string& bytes) {
    PngInfo info;
    size_t pos = 8;
    // Stops once fewer than 8 bytes remain for a length and a type.
    while (pos + 8 <= bytes.size()) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
        const size_t len = (size_t(b[0]) << 24) | (size_t(b[1]) << 16) | (size_t(b[2]) << 8) | b[3];
        const std::string type = bytes.substr(pos + 4, 4);
        info.chunks.push_back(type);
        if (type == "IHDR" && len >= 13) {
            // b points at the chunk's length field, so the IHDR data starts at b[8]; width and
            // height fill its first 8 bytes, leaving bit depth at data byte 8, colour type at 9
            // and interlace at 12.
            info.bit_depth = b[8 + 8];
            info.colour_type = b[8 + 9];
            info.interlace = b[8 + 12];
        }
        pos += 12 + len;
    }
    return info;
}

class DataImagesTest : public testing::Test {
protected:
    // Generates only the images and the texture list, once for the whole suite; every test reads
    // the same directory.
    static void SetUpTestSuite() {
        dir = new TempDir();
        generate_into(*dir, {"data/img/", "data/tex_list"});
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static Picture picture(const std::string& path) { return load(dir->file(path)); }

    static TempDir* dir;
};

TempDir* DataImagesTest::dir = nullptr;

} // namespace

TEST_F(DataImagesTest, EveryImageHasItsFormatAndSize) {
    ASSERT_FALSE(image_catalogue().empty());
    for (const ImageInfo& info : image_catalogue()) {
        SCOPED_TRACE(info.path);
        const std::string bytes = read_file(dir->file(info.path));
        ASSERT_GT(bytes.size(), 16u);
        if (info.format == ImageFormat::jpeg) {
            // JFIF: APP0 right after the start of image.
            EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xD8\xFF\xE0", 4));
            // Bytes 4 and 5 hold the APP0 segment length, so the JFIF identifier with its
            // terminating zero starts at offset 6.
            EXPECT_EQ(bytes.substr(6, 5), std::string("JFIF\0", 5));
        } else {
            const PngInfo png = png_info(bytes);
            EXPECT_EQ(png.bit_depth, 8);
            // PNG colour type 6 is truecolour with alpha, 2 truecolour without.
            EXPECT_EQ(png.colour_type, info.format == ImageFormat::png_rgba ? 6 : 2);
            EXPECT_EQ(png.interlace, 0);
            // Nothing but the image itself: in particular no time stamp.
            for (const std::string& c : png.chunks) {
                EXPECT_TRUE(c == "IHDR" || c == "IDAT" || c == "IEND") << c;
            }
        }
        const Picture p = picture(info.path);
        EXPECT_EQ(p.width, info.width);
        EXPECT_EQ(p.height, info.height);
        // Powers of two keep the textures within what GL 1.x accepts.
        EXPECT_EQ(p.width & (p.width - 1), 0);
        EXPECT_EQ(p.height & (p.height - 1), 0);
    }
}

TEST_F(DataImagesTest, LetteringHasTransparentBackgroundsAndVisibleText) {
    struct Case {
        const char* path;
        float band_top, band_bottom; // rows outside the band are fully transparent
    };
    const Case cases[] = {
        {"data/img/presents.png", 0.0f, 1.0f},       {"data/img/title.png", 0.0f, 1.0f},
        {"data/img/greets.png", 0.0f, 1.0f},         {"data/img/label_dolphin.png", 0.25f, 0.75f},
        {"data/img/label_duck.png", 0.25f, 0.75f},   {"data/img/label_face.png", 0.25f, 0.75f},
        {"data/img/label_teapot.png", 0.25f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Picture p = picture(c.path);
        ASSERT_GT(p.width, 0);
        float border = 0.0f, outside_band = 0.0f, peak = 0.0f, covered = 0.0f;
        double clear_rgb = 0.0;
        int clear = 0;
        for (int y = 0; y < p.height; ++y) {
            // fy is the row's centre as a fraction of the height; with the band 0.25 to 0.75 on a
            // 64-row label, rows 0 to 15 and 48 to 63 fall outside it.
            const float fy = (y + 0.5f) / p.height;
            for (int x = 0; x < p.width; ++x) {
                const float a = p.alpha(x, y);
                if (x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1) {
                    border = std::fmax(border, a);
                }
                if (fy < c.band_top || fy > c.band_bottom) {
                    outside_band = std::fmax(outside_band, a);
                }
                peak = std::fmax(peak, a);
                // Counts texels over half opacity; their share of the image must lie between 1%
                // and 50%.
                covered += a > 0.5f ? 1.0f : 0.0f;
                if (a == 0.0f) {
                    // Sums red, green and blue of fully transparent texels, so the mean per texel
                    // ranges from 0 to 3 and must exceed 0.3.
                    clear_rgb += p.channel(x, y, 16) + p.channel(x, y, 8) + p.channel(x, y, 0);
                    ++clear;
                }
            }
        }
        EXPECT_EQ(border, 0.0f) << "an opaque edge would show as a box";
        EXPECT_EQ(outside_band, 0.0f);
        EXPECT_EQ(peak, 1.0f) << "no solid lettering";
        const float share = covered / (p.width * p.height);
        EXPECT_GT(share, 0.01f);
        EXPECT_LT(share, 0.5f);
        // Transparent texels carry the glow's colour, not black, so linear
        // filtering gives the letters no dark fringe.
        ASSERT_GT(clear, 0);
        EXPECT_GT(clear_rgb / clear, 0.3);
    }
}

TEST_F(DataImagesTest, SpritesAreWhiteAndFadeToNothingAtTheBorder) {
    for (const char* path : {"data/img/spark.png", "data/img/star.png"}) {
        SCOPED_TRACE(path);
        const Picture p = picture(path);
        ASSERT_GT(p.width, 0);
        float border = 0.0f;
        // One pass covers all four edges: row 0, row height - 1, column 0 and column width - 1.
        for (int i = 0; i < p.width; ++i) {
            border = std::fmax(border, std::fmax(p.alpha(i, 0), p.alpha(0, i)));
            border =
                std::fmax(border, std::fmax(p.alpha(i, p.height - 1), p.alpha(p.width - 1, i)));
        }
        EXPECT_EQ(border, 0.0f);
        EXPECT_GT(p.alpha(p.width / 2, p.height / 2), 0.8f);
        for (std::uint32_t w : p.px) {
            // The low 24 bits (red, green, blue) must be all ones in every texel, transparent ones
            // included.
            ASSERT_EQ(w & 0xFFFFFF, 0xFFFFFFu);
        }
    }
}

TEST_F(DataImagesTest, OpaqueImagesLoadOpaque) {
    for (const ImageInfo& info : image_catalogue()) {
        if (info.format != ImageFormat::jpeg) {
            continue;
        }
        SCOPED_TRACE(info.path);
        const Picture p = picture(info.path);
        ASSERT_FALSE(p.px.empty());
        for (std::uint32_t w : p.px) {
            // The top byte of each word is alpha; every texel of a JPEG must come back with alpha
            // 255.
            ASSERT_EQ(w >> 24, 0xFFu);
        }
    }
}

namespace {

// Standard cross product out = a × b.
void cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - b[1] * a[2];
    out[1] = a[2] * b[0] - b[2] * a[0];
    out[2] = a[0] * b[1] - b[0] * a[1];
}

} // namespace

// The faces' directions are those of the sky cube's planes: a plane of edge
// 1 facing the cube's centre (its normal n), its image's u along the plane's
// local x and v along local y, turned by the frame k = -n, i = (1, 0, 0) or
// j = (0, 1, 0) that the plane generator uses, and moved to the face's place.
TEST(SkyCubeTest, FaceDirectionsAreThoseOfTheCubesPlanes) {
    struct Face {
        const char* code;
        float normal[3];
    };
    const Face faces[6] = {{"py", {0, -1, 0}}, {"ny", {0, 1, 0}},  {"pz", {0, 0, -1}},
                           {"nz", {0, 0, 1}},  {"px", {-1, 0, 0}}, {"nx", {1, 0, 0}}};
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(faces[f].code);
        EXPECT_STREQ(sky_faces[f], faces[f].code) << "faces in the cube's building order";
        const float* n = faces[f].normal;
        // For "py", n = (0, -1, 0) gives k = (0, 1, 0), then j = k × i = (0, 0, -1) and i = j × k
        // = (1, 0, 0), so u = 1, v = 0 must give (0.5, 0.5, 0.5).
        const float k[3] = {-n[0], -n[1], -n[2]};
        float i[3] = {1, 0, 0}, j[3] = {0, 1, 0};
        // When n lies along x, k would be parallel to the default i, so j is kept and i is built
        // from it instead.
        if (std::fabs(n[0]) < 0.9999f) {
            cross(k, i, j);
            cross(j, k, i);
        } else {
            cross(j, k, i);
            cross(k, i, j);
        }
        for (float u : {0.0f, 0.25f, 1.0f}) {
            for (float v : {0.0f, 0.5f, 1.0f}) {
                const Vector3 d = sky_face_direction(faces[f].code, u, v);
                for (int c = 0; c < 3; ++c) {
                    // The face's centre lies half an edge from the cube's, against its normal.
                    const float want = (u - 0.5f) * i[c] + (v - 0.5f) * j[c] - 0.5f * n[c];
                    EXPECT_NEAR(d[c], want, 1e-6f) << "u " << u << " v " << v << " axis " << c;
                }
            }
        }
    }
}

// Along every edge the cube's faces share, the texels of both faces that
// look in the same direction have the same colour.
TEST_F(DataImagesTest, SkyCubeFacesMeetWithoutSeams) {
    // Checks both sky sets; each face must be 512 wide, since the edge walk below indexes face b
    // with face a's width.
    for (const char* prefix : {"data/img/nebula_", "data/img/"}) {
        SCOPED_TRACE(prefix);
        std::map<std::string, Picture> faces;
        for (const char* f : sky_faces) {
            faces[f] = picture(std::string(prefix) + f + ".jpg");
            ASSERT_EQ(faces[f].width, 512);
        }
        int shared_edges = 0;
        for (const char* fa : sky_faces) {
            for (const char* fb : sky_faces) {
                if (std::strcmp(fa, fb) == 0) {
                    continue;
                }
                // The face b's plane as origin + u du + v dv.
                const Vector3 o = sky_face_direction(fb, 0, 0);
                const Vector3 du = sky_face_direction(fb, 1, 0) - o;
                const Vector3 dv = sky_face_direction(fb, 0, 1) - o;
                const Picture& a = faces[fa];
                const Picture& b = faces[fb];
                // n is the last texel index, so texel t sits at t / n on the face.
                const int n = a.width - 1;
                double diff = 0.0;
                int matched = 0;
                for (int i = 0; i <= n; ++i) {
                    // The four edges of face a as texel coordinates: top row, bottom row, left
                    // column, right column.
                    const int edge[4][2] = {{i, 0}, {i, n}, {0, i}, {n, i}};
                    for (const auto& e : edge) {
                        const Vector3 d =
                            sky_face_direction(fa, e[0] / float(n), 1.0f - e[1] / float(n));
                        // By the frames checked in the test above, du and dv are orthonormal, so
                        // the dot products give d's coordinates in b's plane.
                        const float u = dot_product(d - o, du), v = dot_product(d - o, dv);
                        // On b's plane and within its square?
                        const Vector3 off = o + u * du + v * dv - d;
                        // Rejects directions off b's plane or outside its square; the 1e-4 margin
                        // keeps texels on the square's boundary.
                        if (off.length() > 1e-4f || u < -1e-4f || u > 1.0001f || v < -1e-4f ||
                            v > 1.0001f) {
                            continue;
                        }
                        // Back to b's texels; for n = 511, u = 1, v = 0.5 gives bx 511 and by =
                        // lround(255.5) = 256.
                        const int bx = static_cast<int>(std::lround(u * n));
                        const int by = static_cast<int>(std::lround((1.0f - v) * n));
                        for (int shift : {16, 8, 0}) {
                            diff +=
                                std::fabs(a.channel(e[0], e[1], shift) - b.channel(bx, by, shift));
                        }
                        ++matched;
                    }
                }
                // Opposite faces share no edge, so nothing matches and the pair is skipped.
                if (matched == 0) {
                    continue;
                }
                SCOPED_TRACE(std::string(fa) + "/" + fb);
                EXPECT_GE(matched, a.width); // one whole edge (corners counted twice)
                // diff adds three channels per texel, hence the division by 3 * matched for a mean
                // step per channel.
                EXPECT_LT(diff / (3.0 * matched), 0.02) << "mean colour step across the seam";
                ++shared_edges;
            }
        }
        EXPECT_EQ(shared_edges, 24); // 12 edges, seen from both faces
    }
}

// A tiling texture continues across its wrap as smoothly as between any two
// neighbouring columns (or rows).
TEST_F(DataImagesTest, SurfaceTexturesTile) {
    struct Case {
        const char* path;
        bool vertical;
    };
    const Case cases[] = {{"data/img/tavisko.jpg", true},
                          {"data/img/brick1_base1.jpg", true},
                          {"data/img/mud.jpg", true},
                          {"data/img/volcano.jpg", false},
                          {"data/img/cracks.jpg", false}};
    // Sum of absolute channel differences between two texels, from 0 to 3.
    auto step = [](const Picture& p, int x0, int y0, int x1, int y1) {
        double s = 0.0;
        for (int shift : {16, 8, 0}) {
            s += std::fabs(p.channel(x0, y0, shift) - p.channel(x1, y1, shift));
        }
        return s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Picture p = picture(c.path);
        ASSERT_GT(p.width, 2);
        double wrap = 0.0, inner = 0.0;
        for (int y = 0; y < p.height; ++y) {
            // The wrap pairs the last column with the first; the seam between the two middle
            // columns is the reference for an ordinary step.
            wrap += step(p, p.width - 1, y, 0, y);
            inner += step(p, p.width / 2 - 1, y, p.width / 2, y);
        }
        // The wrap may be up to 1.6 times the middle seam plus 0.02 per row, so a nearly flat
        // texture whose middle seam is close to zero can still pass.
        EXPECT_LT(wrap, inner * 1.6 + 0.02 * p.height) << "horizontal wrap";
        // Only the textures marked vertical must also tile from the bottom row to the top.
        if (c.vertical) {
            wrap = inner = 0.0;
            for (int x = 0; x < p.width; ++x) {
                wrap += step(p, x, p.height - 1, x, 0);
                inner += step(p, x, p.height / 2 - 1, x, p.height / 2);
            }
            EXPECT_LT(wrap, inner * 1.6 + 0.02 * p.width) << "vertical wrap";
        }
    }
}

TEST_F(DataImagesTest, TextureListNamesExactlyTheImagesThePartsLoad) {
    const std::string text = read_file(dir->file("data/tex_list"));
    ASSERT_FALSE(text.empty());
    // The list must end with a line feed and use no carriage returns.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::set<std::string> names;
    for (const std::string& line : split_lines(text)) {
        SCOPED_TRACE(line);
        ASSERT_FALSE(line.empty()) << "an empty line fails the start-up";
        EXPECT_LT(line.size(), 512u);
        // A listed line must hold no space or tab.
        EXPECT_EQ(line.find_first_of(" \t"), std::string::npos);
        EXPECT_TRUE(names.insert(line).second) << "listed twice";
        int w = 0, h = 0;
        // Each listed path must load through the engine's image reader.
        void* px = load_image(dir->file(line).c_str(), &w, &h);
        EXPECT_NE(px, nullptr);
        free_image(px);
    }
    std::set<std::string> expected;
    for (const ImageInfo& info : image_catalogue()) {
        if (info.listed) {
            expected.insert(info.path);
        }
    }
    // The list must equal the catalogue's listed images: none missing, none extra.
    EXPECT_EQ(names, expected);
    EXPECT_EQ(names.count("data/img/loading.jpg"), 0u) << "the loading screen is no part's";
    for (const char* face : {"py", "ny", "pz", "nz", "px", "nx"}) {
        EXPECT_EQ(names.count(std::string("data/img/") + face + ".jpg"), 1u);
        EXPECT_EQ(names.count(std::string("data/img/nebula_") + face + ".jpg"), 1u);
    }
}
