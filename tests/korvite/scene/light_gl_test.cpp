#include "korvite/scene/light.h"

#include "korvite/draw.h"
#include "korvite/render_state.h"
#include "korvite/scene/camera.h"
#include "math/math_expect.h"
#include "math/scalar.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"
#include "support/gl_state.h"
#include "world_quad.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Lights sent to OpenGL and read back with glGetLight, under a view that
// turns and moves, and drawn onto a quad.

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

class LightTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        set_bump_light(nullptr);
        view.set_rotation(Vector3(1, 2, 3).normalized(), 0.8f);
        view.m[0][3] = 1;
        view.m[1][3] = -2;
        view.m[2][3] = 3;
        set_matrix(XFORM_VIEW, view);
    }

    Matrix4x4 view;
};

Vector4 light_vector(int index, GLenum name) {
    Vector4 v(-1, -1, -1, -1);
    glGetLightfv(GL_LIGHT0 + index, name, &v.x);
    return v;
}

float light_float(int index, GLenum name) {
    float f = -1;
    glGetLightfv(GL_LIGHT0 + index, name, &f);
    return f;
}

std::vector<bool> enabled_lights() {
    std::vector<bool> on;
    for (int i = 0; i < 8; ++i) {
        on.push_back(glIsEnabled(GL_LIGHT0 + i));
    }
    return on;
}

// OpenGL keeps a light's position in eye space: the view applied at the call.
TEST_F(LightTest, PositionsAreSentInEyeSpace) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(7, 8, 9);
    std::vector<float> before = get_floats(GL_MODELVIEW_MATRIX);

    PointLight point(Vector3(4, 5, 6), Color(1, 1, 1, 1));
    point.set_gl_light(2, time_none);
    EXPECT_TRUE(
        near(light_vector(2, GL_POSITION), Vector4(Vector3(4, 5, 6).transformed(view)), 1e-4));

    // The light shines along its direction turned by its rotation: a
    // quarter turn about y takes +z to +x. OpenGL's position points back at
    // the light.
    DirLight dir(Vector3(0, 0, 1), Color(1, 1, 1, 1));
    dir.set_rotation(Quaternion(Vector3(0, 1, 0), half_pi), time_none);
    Vector4 expected = Vector4(-1, 0, 0, 0).transformed(view);
    for (std::uint32_t t : {time_none, 500u}) {
        SCOPED_TRACE(t);
        dir.set_gl_light(5, t);
        EXPECT_TRUE(near(light_vector(5, GL_POSITION), expected, 1e-5));
    }

    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(get_floats(GL_MODELVIEW_MATRIX), before);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(LightTest, ColoursAreScaledByTheIntensityAndClamped) {
    struct Case {
        const char* name;
        Color color;
        float intensity;
        Vector4 sent;
    } cases[] = {
        {"white at half", Color(1, 1, 1, 1), 0.5f, Vector4(0.5f, 0.5f, 0.5f, 1)},
        {"grey at twice, clamped", Color(0.6f, 0.6f, 0.6f, 1), 2, Vector4(1, 1, 1, 1)},
        {"alpha as it is", Color(0.2f, 0.4f, 0.6f, 0.5f), 0.5f, Vector4(0.1f, 0.2f, 0.3f, 0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointLight light(Vector3(), Color(1, 1, 1, 1));
        light.set_color(c.color, 7);
        light.set_intensity(c.intensity);
        light.set_gl_light(1, 0);
        for (GLenum name : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR}) {
            EXPECT_TRUE(near(light_vector(1, name), c.sent, 1e-6)) << name;
        }
    }
}

TEST_F(LightTest, PointLightSendsAttenuationAndEnablesItsLight) {
    PointLight light(Vector3(), Color(1, 1, 1, 1));
    light.set_attenuation(0.5f, 0.25f, 0.125f);
    for (int index : {0, 7}) {
        SCOPED_TRACE(index);
        glDisable(GL_LIGHT0 + index);
        light.set_gl_light(index, time_none);
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + index));
        EXPECT_EQ(light_float(index, GL_CONSTANT_ATTENUATION), 0.5f);
        EXPECT_EQ(light_float(index, GL_LINEAR_ATTENUATION), 0.25f);
        EXPECT_EQ(light_float(index, GL_QUADRATIC_ATTENUATION), 0.125f);
    }
    DirLight dir(Vector3(0, 0, 1), Color(1, 1, 1, 1));
    glDisable(GL_LIGHT3);
    dir.set_gl_light(3, time_none);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
}

// At time_none the static position alone; at any other time the node's
// transform with its keys and parent.
TEST_F(LightTest, StaticTimeIgnoresKeysAndParent) {
    XFormNode parent;
    parent.set_position(Vector3(100, 0, 0), time_none);
    PointLight light(Vector3(1, 2, 3), Color(1, 1, 1, 1));
    light.parent = &parent;
    parent.children.push_back(&light);
    light.add_keyframe(
        Keyframe(PRS(Vector3(9, 9, 9), Quaternion(), Vector3(1, 1, 1), Vector3()), 1000));

    light.set_gl_light(0, time_none);
    EXPECT_TRUE(
        near(light_vector(0, GL_POSITION), Vector4(Vector3(1, 2, 3).transformed(view)), 1e-4));
    light.set_gl_light(0, 1000);
    Vector3 keyed = light.get_prs(1000).position;
    ASSERT_FALSE(near(keyed, Vector3(1, 2, 3)));
    EXPECT_TRUE(near(light_vector(0, GL_POSITION), Vector4(keyed.transformed(view)), 1e-3));
}

// The first light sent stays the bump light through later lights and
// scenes, until it is deleted; then the next light sent takes its place.
TEST_F(LightTest, BumpLightIsTheFirstLightSent) {
    EXPECT_EQ(korvite_state::bump_light, nullptr);
    auto* first = new PointLight(Vector3(), Color(1, 1, 1, 1));
    PointLight second(Vector3(1, 0, 0), Color(1, 1, 1, 1));
    DirLight third(Vector3(0, 0, 1), Color(1, 1, 1, 1));
    first->set_gl_light(0, time_none);
    second.set_gl_light(1, time_none);
    third.set_gl_light(0, 0);
    second.set_gl_light(0, 0);
    EXPECT_EQ(korvite_state::bump_light, first);

    delete first;
    EXPECT_EQ(korvite_state::bump_light, nullptr);
    third.set_gl_light(0, 0);
    second.set_gl_light(1, 0);
    EXPECT_EQ(korvite_state::bump_light, &third);
}

TEST_F(LightTest, IndexOutsideTheEightLightsIsLoggedAndSendsNothing) {
    PointLight point(Vector3(1, 2, 3), Color(1, 1, 1, 1));
    DirLight dir(Vector3(0, 0, 1), Color(1, 1, 1, 1));
    std::vector<bool> before = enabled_lights();
    std::vector<float> matrix = get_floats(GL_MODELVIEW_MATRIX);
    for (int index : {-1, 8, 100}) {
        SCOPED_TRACE(index);
        for (const Light* light :
             {static_cast<const Light*>(&point), static_cast<const Light*>(&dir)}) {
            CaptureStderr();
            light->set_gl_light(index, time_none);
            std::string messages = GetCapturedStderr();
            EXPECT_NE(messages.find("light index " + std::to_string(index)), std::string::npos)
                << messages;
        }
    }
    EXPECT_EQ(enabled_lights(), before);
    EXPECT_EQ(get_floats(GL_MODELVIEW_MATRIX), matrix);
    EXPECT_EQ(korvite_state::bump_light, nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A white quad facing the camera with no ambient light anywhere: at its
// centre the light's diffuse colour times the intensity times the
// material's diffuse colour, and black with the light behind it. The light
// is far enough that the quad's corners see it straight on as well, since
// lighting is worked out at the vertices.
TEST_F(LightTest, LitQuadShowsDiffuseTimesIntensityTimesMaterial) {
    TargetCamera cam(Vector3(0, 0, -10), Vector3());
    cam.activate(time_none);
    set_lighting(true);
    set_ambient_light(Color(0, 0, 0, 1));
    glDisable(GL_COLOR_MATERIAL);
    const float black[] = {0, 0, 0, 1};
    const float material[] = {0.5f, 1, 0.75f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);

    PointLight light(Vector3(0, 0, -1000), Color(1, 0.5f, 0.8f, 1));
    light.set_intensity(0.75f);
    struct Case {
        const char* name;
        Vector3 position;
        std::uint32_t pixel;
    } cases[] = {
        // (0.75 x 0.5, 0.375 x 1, 0.6 x 0.75) x 255
        {"in front", Vector3(0, 0, -1000), 0xFF5F5F73},
        {"behind", Vector3(0, 0, 1000), 0xFF000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        light.set_position(c.position, time_none);
        clear(Color(0, 0, 1, 1));
        clear_zbuffer(1);
        light.set_gl_light(0, time_none);
        glColor3f(1, 1, 1);
        draw_world_quad(-1, -1, 1, 1, 0);
        EXPECT_TRUE(pixel_near(read_pixel(128, 128), c.pixel, 2));
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
