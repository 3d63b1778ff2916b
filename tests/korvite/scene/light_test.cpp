/*
 * Checks PointLight and DirLight without drawing: the colours a new light starts with, how
 * get_color picks one colour by an exact selector value while set_color writes every colour named
 * in a bit mask, lookup of the three attenuation factors, and the global bump-light pointer being
 * cleared when that light is deleted. Every test makes its own lights, and the last one leaves
 * korvite_state::bump_light null again.
 */
#include "korvite/scene/light.h"

#include "korvite/render_state.h"
#include "support/expect_values.h"

#include <gtest/gtest.h>

// The light settings, which need no graphics context.

namespace {

TEST(Light, PointLightStartsWithTheDefaultsAndItsColour) {
    PointLight light(Vector3(10, 100, -100), Color(1, 1, 1, 1));
    expect_vec_eq(light.get_position(time_none), Vector3(10, 100, -100));
    // The colour given to the constructor becomes the diffuse and specular colours. Ambient reads
    // opaque black.
    expect_color(light.get_color(1), 0, 0, 0, 1);
    expect_color(light.get_color(2), 1, 1, 1, 1);
    expect_color(light.get_color(4), 1, 1, 1, 1);
    EXPECT_EQ(light.get_intensity(), 1.0f);
    expect_vec_eq(light.get_attenuation_vector(), Vector3(1, 0, 0));

    DirLight dir(Vector3(0, -1, 0), Color(0.5f, 0.25f, 1, 0.75f));
    expect_color(dir.get_color(1), 0, 0, 0, 1);
    expect_color(dir.get_color(2), 0.5f, 0.25f, 1, 0.75f);
    expect_color(dir.get_color(4), 0.5f, 0.25f, 1, 0.75f);
}

// get_color compares the selector by value rather than by bits: only 1 (ambient) and 4 (specular)
// differ, so 3, 6 and 0xFFFF all give diffuse, even though they contain those bits.
TEST(Light, GetColorGivesDiffuseForEveryValueButAmbientAndSpecular) {
    PointLight light(Vector3(), Color(0, 0, 0, 1));
    // The three colours are ambient, diffuse and specular in that order. The greys 0.1, 0.2 and
    // 0.4 tell them apart, and alpha reads 1.
    light.set_color(Color(0.1f, 0.1f, 0.1f), Color(0.2f, 0.2f, 0.2f), Color(0.4f, 0.4f, 0.4f));
    struct Case {
        unsigned short which;
        float grey;
    } cases[] = {{0, 0.2f}, {1, 0.1f}, {2, 0.2f}, {3, 0.2f}, {4, 0.4f}, {6, 0.2f}, {0xFFFF, 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        expect_color(light.get_color(c.which), c.grey, c.grey, c.grey, 1);
    }
}

// Unlike get_color, set_color reads its argument as bits: 1 ambient, 2 diffuse, 4 specular. So 6
// writes two colours, while 0 and 8, which hold none of those bits, write nothing.
TEST(Light, SetColorChangesTheColoursOfTheMask) {
    struct Case {
        unsigned short mask;
        float ambient, diffuse, specular; // grey levels afterwards
    } cases[] = {{0, 0.1f, 0.2f, 0.4f},
                 {1, 0.9f, 0.2f, 0.4f},
                 {6, 0.1f, 0.9f, 0.9f},
                 {7, 0.9f, 0.9f, 0.9f},
                 {8, 0.1f, 0.2f, 0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        PointLight light(Vector3(), Color(0, 0, 0, 1));
        light.set_color(Color(0.1f), Color(0.2f), Color(0.4f));
        light.set_color(Color(0.9f), c.mask);
        expect_color(light.get_color(1), c.ambient, c.ambient, c.ambient, 1);
        expect_color(light.get_color(2), c.diffuse, c.diffuse, c.diffuse, 1);
        expect_color(light.get_color(4), c.specular, c.specular, c.specular, 1);
    }
}

TEST(Light, AttenuationHasThreeFactorsAndZeroForAnyOtherIndex) {
    PointLight light(Vector3(), Color(1, 1, 1, 1));
    light.set_attenuation(0.5f, 0.25f, 0.125f);
    EXPECT_EQ(light.get_attenuation(0), 0.5f);
    EXPECT_EQ(light.get_attenuation(1), 0.25f);
    EXPECT_EQ(light.get_attenuation(2), 0.125f);
    // Negative and large indices, including 1 << 30, give 0 and do not read past the three
    // factors.
    EXPECT_EQ(light.get_attenuation(-1), 0.0f);
    EXPECT_EQ(light.get_attenuation(3), 0.0f);
    EXPECT_EQ(light.get_attenuation(1 << 30), 0.0f);
    expect_vec_eq(light.get_attenuation_vector(), Vector3(0.5f, 0.25f, 0.125f));
}

TEST(Light, DeletingTheBumpLightClearsItAndNoOtherLightDoes) {
    auto* bump = new PointLight(Vector3(), Color(1, 1, 1, 1));
    Light* other = new DirLight(Vector3(0, 0, 1), Color(1, 1, 1, 1));
    set_bump_light(bump);
    // Deleting a light that is not the bump light must leave the pointer alone. Deleting the bump
    // light itself resets the pointer to null, so it does not dangle.
    delete other;
    EXPECT_EQ(korvite_state::bump_light, bump);
    delete bump;
    EXPECT_EQ(korvite_state::bump_light, nullptr);
}

} // namespace
