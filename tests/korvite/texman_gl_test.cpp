/*
 * Tests the texture manager on a live context. Images written to disk as PNG, JPEG and TGA are
 * loaded through get_texture and compared pixel by pixel after locking. The registry textures is
 * created lazily by find_texture, filled by add_texture and emptied by destroy_textures.
 * get_texture reuses a texture only after it is registered. make_cube_map builds a cube from six
 * square 2D textures of one size, and get_normal_cube builds a direction cube once and keeps it.
 */
#include "korvite/texman.h"

#include "korvite/image.h"
#include "korvite/image_fixtures.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Copies the +X face of a locked texture into a Picture. unlock is called even when lock gave
// null; a null lock leaves the Picture unloaded, so the comparison fails.
Picture locked_picture(Texture* t) {
    Picture p;
    std::uint32_t* words = t->lock(CUBE_POSITIVE_X);
    if (words) {
        p.width = t->x;
        p.height = t->y;
        p.pixels.assign(words, words + std::size_t(t->x) * t->y);
        p.loaded = true;
    }
    t->unlock(CUBE_POSITIVE_X);
    return p;
}

// A sizeless texture takes its size from the first buffer uploaded into it.
Texture* solid_texture(int w, int h, std::uint32_t colour) {
    Buffer<std::uint32_t> b;
    b.x = w;
    b.y = h;
    b.buf = new std::uint32_t[std::size_t(w) * h];
    std::fill_n(b.buf, w * h, colour);
    auto* t = new Texture(-1, -1, TEX_2D);
    t->set_pixel_data(b, CUBE_POSITIVE_X);
    return t;
}

using TexManTest = GLTest;

TEST_F(TexManTest, LoadsEveryImageFormatIntoATexture) {
    const Picture rgba = test_pattern(8, 5, true);
    const Picture rgb = test_pattern(8, 5, false);
    ASSERT_TRUE(magick_write(rgb, "rgb", "PNG24:rgb.png"));
    ASSERT_TRUE(magick_write(rgba, "rgba", "PNG32:rgba.png"));
    Picture flat;
    flat.width = 16;
    flat.height = 8;
    flat.pixels.assign(16 * 8, 0xFF3060C0);
    flat.loaded = true;
    // Quality 100 with stripped metadata keeps the flat JPEG within the tolerance of 3 given
    // below.
    ASSERT_TRUE(magick_write(flat, "rgb", "JPEG:flat.jpg", "-quality 100 -strip"));
    // Alpha is saved only for the RGBA TGA. The flags are reset to 0 afterwards, so later saves
    // write no alpha.
    set_image_save_flags(0);
    ASSERT_EQ(
        save_image("rgb.tga", const_cast<std::uint32_t*>(rgb.pixels.data()), 8, 5, IMG_FMT_TGA), 0);
    set_image_save_flags(IMG_SAVE_ALPHA);
    ASSERT_EQ(
        save_image("rgba.tga", const_cast<std::uint32_t*>(rgba.pixels.data()), 8, 5, IMG_FMT_TGA),
        0);
    set_image_save_flags(0);

    struct Case {
        const char* path;
        const Picture* expected;
        int tolerance;
    };
    const Case cases[] = {
        {"rgb.png", &rgb, 0}, {"rgba.png", &rgba, 0}, {"flat.jpg", &flat, 3},
        {"rgb.tga", &rgb, 0}, {"rgba.tga", &rgba, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Texture* t = get_texture(c.path);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->get_type(), TEX_2D);
        // A loaded image is a plain 2D texture with a single frame.
        EXPECT_EQ(t->frame_tex_id.size(), 1u);
        EXPECT_TRUE(same_pixels(locked_picture(t), *c.expected, c.tolerance));
        delete_texture(t);
    }
}

TEST_F(TexManTest, FilesThatCannotBeLoadedGiveNull) {
    write_file("text.png", "not an image");
    CaptureStderr();
    EXPECT_EQ(get_texture("text.png"), nullptr);
    EXPECT_EQ(get_texture("missing.png"), nullptr);
    // A missing file gives two lines, and only the second of them carries the "E: " prefix.
    EXPECT_EQ(GetCapturedStderr(),
              "E: Image loading error: text.png is not a PNG, JFIF JPEG or TGA 2.0 file\n"
              "Image loading error: could not open file missing.png\n"
              "E: Image loading error: missing.png: No such file or directory\n");
}

TEST_F(TexManTest, LoadedTexturesAreSharedOnlyOnceRegistered) {
    Picture p = test_pattern(4, 4, false);
    ASSERT_EQ(save_image("a.tga", p.pixels.data(), 4, 4, IMG_FMT_TGA), 0);
    Texture* first = get_texture("a.tga");
    Texture* second = get_texture("a.tga");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Until the texture is registered, each get_texture call loads a separate texture.
    EXPECT_NE(first, second);
    delete_texture(second);

    add_texture(first, "a.tga");
    EXPECT_EQ(get_texture("a.tga"), first);
    EXPECT_EQ(get_texture("a.tga"), first);
    EXPECT_EQ(find_texture("a.tga"), first);
    // another spelling of the same file is another name
    Texture* other = get_texture("./a.tga");
    EXPECT_NE(other, first);
    delete_texture(other);
}

TEST_F(TexManTest, RegistryComesWithTheFirstLookupAndGoesWithDestroy) {
    // A null name returns null before the registry is created; the first real lookup is what
    // creates it.
    EXPECT_EQ(get_texture(nullptr), nullptr);
    EXPECT_EQ(textures, nullptr) << "a null name touched the registry";
    EXPECT_EQ(find_texture("nothing"), nullptr);
    EXPECT_NE(textures, nullptr);
    EXPECT_EQ(find_texture(nullptr), nullptr);

    add_texture(new Texture(4, 4, TEX_2D), "t");
    destroy_textures();
    EXPECT_EQ(textures, nullptr);
    // After destroying, a lookup starts a new, empty registry.
    EXPECT_EQ(find_texture("t"), nullptr); // a new, empty registry

    Texture* again = new Texture(4, 4, TEX_2D);
    add_texture(again, "t");
    EXPECT_EQ(find_texture("t"), again);
}

TEST_F(TexManTest, DestroyLogsAndDeletesEachTextureOnce) {
    Texture* t = new Texture(8, 8, TEX_2D);
    // The same texture is registered twice with no name and twice as "shared", and destroying must
    // delete it only once.
    add_texture(t, nullptr);
    add_texture(t, nullptr);
    add_texture(t, "shared");
    add_texture(t, "shared");
    add_texture(new Texture(4, 4, TEX_2D), "shared"); // found after the first
    EXPECT_EQ(find_texture("shared"), t);
    // Under AddressSanitizer a second delete of t would stop the test here.
    testing::internal::CaptureStdout();
    destroy_textures();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "I: Shutting down texture manager, destroying all textures...\n");
}

TEST_F(TexManTest, GeneratedNamesAreNotPaths) {
    Texture* t = new Texture(4, 4, TEX_2D);
    add_texture(t, nullptr);
    // Neither numbers, plausible labels nor paths find a texture registered without a name.
    const char* guesses[] = {"1", "0", "texture 1", "unnamed texture 1", "/tmp/tex1"};
    for (const char* name : guesses) {
        EXPECT_EQ(find_texture(name), nullptr) << name;
    }
}

TEST_F(TexManTest, CubeMapFromSixTextures) {
    const std::uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                      0xFFFFFF00, 0xFF00FFFF, 0x80FF00FF};
    Texture* faces[6];
    for (int i = 0; i < 6; i++) {
        faces[i] = solid_texture(8, 8, colours[i]);
    }
    Texture* cube = make_cube_map(faces);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->get_type(), TEX_CUBE_MAP);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        auto face = static_cast<CubeMapFace>(CUBE_POSITIVE_X + i);
        std::uint32_t* words = cube->lock(face);
        ASSERT_NE(words, nullptr);
        // Words 0 and 63 are the first and last texel of an 8x8 face.
        EXPECT_EQ(words[0], colours[i]);
        EXPECT_EQ(words[63], colours[i]);
        cube->unlock(face);
    }
    delete_texture(cube);
    // The test deletes the faces after deleting the cube, so deleting the cube must leave them
    // untouched.
    for (Texture* f : faces) {
        delete_texture(f);
    }
}

TEST_F(TexManTest, CubeMapNeedsSixSquareFacesOfOneSize) {
    Texture* good[6];
    for (Texture*& f : good) {
        f = solid_texture(4, 4, 0xFF808080);
    }
    Texture* wide = solid_texture(8, 4, 0xFF808080);
    Texture* bigger = solid_texture(8, 8, 0xFF808080);
    Texture* line = new Texture(4, 1, TEX_1D);
    Texture* sizeless = new Texture(-1, -1, TEX_2D);
    struct Case {
        const char* name;
        int index;
        Texture* face;
    };
    // Each case puts one bad face into an otherwise good set of six.
    const Case cases[] = {
        {"a null face", 3, nullptr},           {"a wide first face", 0, wide},
        {"a bigger face", 5, bigger},          {"a one-dimensional face", 2, line},
        {"a face with no frame", 1, sizeless},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture* faces[6];
        std::copy(good, good + 6, faces);
        faces[c.index] = c.face;
        CaptureStderr();
        EXPECT_EQ(make_cube_map(faces), nullptr);
        // The refusal must name make_cube_map on stderr.
        EXPECT_NE(GetCapturedStderr().find("make_cube_map"), std::string::npos);
    }
    for (Texture* t : {wide, bigger, line, sizeless}) {
        delete_texture(t);
    }
    for (Texture* f : good) {
        delete_texture(f);
    }
}

TEST_F(TexManTest, NormalCubeMapHoldsTheTexelDirections) {
    Texture* cube = get_normal_cube();
    ASSERT_NE(cube, nullptr);
    // A second call returns the same cached cube, which is also held in normal_cubemap.
    EXPECT_EQ(get_normal_cube(), cube);
    EXPECT_EQ(cube, normal_cubemap);
    EXPECT_EQ(cube->get_type(), TEX_CUBE_MAP);

    std::uint32_t* px = cube->lock(CUBE_POSITIVE_X);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(cube->x, 32);
    // Reads row 15, column 31 of the 32-wide +X face. That texel's centre is (31.5, 15.5), which
    // in OpenGL's +X orientation is the direction (16, 16 - 15.5, 16 - 31.5) = (16, 0.5, -15.5).
    const std::uint32_t texel = px[15 * 32 + 31];
    cube->unlock(CUBE_POSITIVE_X);
    EXPECT_EQ(texel, vec_to_color(Vector3(16, 0.5f, -15.5f).normalized()).get_packed32());
}

// Sampled by OpenGL in a direction, the map gives that direction as a colour:
// each face is in OpenGL's own orientation.
TEST_F(TexManTest, NormalCubeMapSamplesAsTheDirection) {
    Texture* cube = get_normal_cube();
    view_unit_square();
    glEnable(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube->tex_id);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    // Each direction has a different major axis, so each of the six faces is sampled once.
    const Vector3 directions[] = {{1, 0.3f, -0.2f},  {-1, -0.4f, 0.6f}, {0.2f, 1, 0.5f},
                                  {-0.5f, -1, 0.1f}, {0.3f, -0.2f, 1},  {0.4f, 0.6f, -1}};
    for (const Vector3& d : directions) {
        SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z);
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_QUADS);
        glTexCoord3f(d.x, d.y, d.z);
        glVertex2f(0, 0);
        glVertex2f(1, 0);
        glVertex2f(1, 1);
        glVertex2f(0, 1);
        glEnd();
        Color c = vec_to_color(d.normalized());
        std::uint32_t expected = c.get_packed32();
        // The pixel at the centre of the window must match the direction's colour within 4.
        EXPECT_TRUE(pixel_near(read_pixel(128, 128), expected, 4));
    }
    glDisable(GL_TEXTURE_CUBE_MAP);
}

TEST(VecToColor, MapsMinusOneToOneOntoZeroToOne) {
    // vec_to_color maps each component v to (v + 1) / 2 and sets alpha to 1, so -1, 0 and 1 become
    // 0, 0.5 and 1.
    Color c = vec_to_color(Vector3(-1, 0, 1));
    EXPECT_FLOAT_EQ(c.r, 0.0f);
    EXPECT_FLOAT_EQ(c.g, 0.5f);
    EXPECT_FLOAT_EQ(c.b, 1.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

} // namespace
