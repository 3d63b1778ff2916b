/*
 * Checks a Material's default values and its colour constructor, then its texture slots: storing
 * and reading pointers, the texture count, refusal of slots outside the five with an error line on
 * stderr, and what a copy shares with its source. Each test builds its own Material, and the
 * Textures are created with -1 sizes, used only as addresses to store and compare.
 */
#include "korvite/material.h"

#include "korvite/texture.h"
#include "support/expect_values.h"

#include <gtest/gtest.h>

#include <string>

// The material's fields and texture slots, without OpenGL (set_glmaterial is
// read back in material_gl_test.cpp).

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(Material, Defaults) {
    Material m;
    EXPECT_EQ(m.name, "");
    expect_color(m.ambient_color, 1, 1, 1, 1);
    expect_color(m.diffuse_color, 1, 1, 1, 1);
    expect_color(m.specular_color, 0, 0, 0, 1);
    expect_color(m.emissive_color, 0, 0, 0, 1);
    EXPECT_EQ(m.specular_power, 1.0f);
    EXPECT_EQ(m.env_intensity, 1.0f);
    EXPECT_EQ(m.alpha, 1.0f);
    // Each of the slots starts with no texture and a 4x4 identity texture matrix, checked element
    // by element with r == c picking the diagonal ones.
    for (int slot = 0; slot < material_texture_slots; ++slot) {
        EXPECT_EQ(m.tex[slot], nullptr);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(m.tex_mat[slot][r][c], r == c ? 1.0f : 0.0f);
            }
        }
    }
    EXPECT_EQ(m.get_texture_count(), 0);
    EXPECT_FALSE(m.wireframe);
    EXPECT_EQ(m.shading, SHADE_SMOOTH);
    EXPECT_TRUE(m.auto_refl);
    EXPECT_EQ(m.auto_refl_upd, 1);
    EXPECT_FALSE(m.two_sided);
}

TEST(Material, FromColorSetsAmbientAndDiffuseOnly) {
    Material m(Color(0.2f, 0.4f, 0.6f, 1));
    expect_color(m.ambient_color, 0.2f, 0.4f, 0.6f, 1);
    expect_color(m.diffuse_color, 0.2f, 0.4f, 0.6f, 1);
    expect_color(m.specular_color, 0, 0, 0, 1);
    expect_color(m.emissive_color, 0, 0, 0, 1);
    EXPECT_EQ(m.alpha, 1.0f);
    EXPECT_FALSE(m.two_sided);
}

// The count goes up on each non-null set, not per occupied slot: PRIMARY is set twice, so 2,
// though only one slot holds a texture. The null ENVMAP set adds nothing.
TEST(Material, TextureCountGrowsWithEveryNonNullTextureSet) {
    Texture a(-1, -1, TEX_2D), b(-1, -1, TEX_2D);
    Material m;
    m.set_texture(&a, TEXTYPE_PRIMARY);
    m.set_texture(&b, TEXTYPE_PRIMARY);
    m.set_texture(nullptr, TEXTYPE_ENVMAP);
    EXPECT_EQ(m.get_texture(TEXTYPE_PRIMARY), &b);
    EXPECT_EQ(m.get_texture(TEXTYPE_ENVMAP), nullptr);
    EXPECT_EQ(m.get_texture_count(), 2);

    // Clearing a slot does not count down.
    m.set_texture(nullptr, TEXTYPE_PRIMARY);
    EXPECT_EQ(m.get_texture(TEXTYPE_PRIMARY), nullptr);
    EXPECT_EQ(m.get_texture_count(), 2);
}

TEST(Material, SlotOutsideTheFiveIsRefused) {
    Texture a(-1, -1, TEX_2D);
    Material m;
    // -1 and 1000 lie far outside the slots, and 5 is one past the last. Each must print an error
    // naming the slot, store nothing, and read back as nullptr.
    for (int slot : {-1, 5, 1000}) {
        SCOPED_TRACE(slot);
        CaptureStderr();
        m.set_texture(&a, static_cast<TextureType>(slot));
        std::string err = GetCapturedStderr();
        EXPECT_NE(err.find("E: Material::set_texture: no texture slot " + std::to_string(slot)),
                  std::string::npos)
            << err;
        EXPECT_EQ(m.get_texture(static_cast<TextureType>(slot)), nullptr);
    }
    EXPECT_EQ(m.get_texture_count(), 0);
    for (int slot = 0; slot < material_texture_slots; ++slot) {
        EXPECT_EQ(m.tex[slot], nullptr);
    }
}

TEST(Material, CopiesShareTexturesButNotColours) {
    Texture a(-1, -1, TEX_2D);
    Material m;
    m.set_texture(&a, TEXTYPE_BUMPMAP);
    // The copy keeps the same texture address and count, while its colour and texture matrix
    // change independently of m's.
    Material copy = m;
    copy.diffuse_color = Color(0.5f, 0, 0, 1);
    copy.tex_mat[TEXTYPE_BUMPMAP][0][3] = 2;
    EXPECT_EQ(copy.get_texture(TEXTYPE_BUMPMAP), &a);
    EXPECT_EQ(copy.get_texture_count(), 1);
    expect_color(m.diffuse_color, 1, 1, 1, 1);
    EXPECT_EQ(m.tex_mat[TEXTYPE_BUMPMAP][0][3], 0.0f);
}

} // namespace
