// Lights sent to OpenGL through the view matrix of the render state, which
// also records the first light ever sent for bump mapping.
#include "korvite/scene/light.h"

#include "common/log.h"
#include "korvite/render_state.h"

#include <GL/gl.h>

namespace {

const int max_gl_lights = 8;

} // namespace

Light::~Light() {
    if (korvite_state::bump_light == this) {
        set_bump_light(nullptr);
    }
}

// The bits are independent: mask 3 sets ambient and diffuse, mask 7 sets all three, and mask 0
// changes nothing.
void Light::set_color(const Color& c, unsigned short mask) {
    if (mask & 1) {
        ambient_color = c;
    }
    if (mask & 2) {
        diffuse_color = c;
    }
    if (mask & 4) {
        specular_color = c;
    }
}

void Light::set_color(const Color& ambient, const Color& diffuse, const Color& specular) {
    ambient_color = ambient;
    diffuse_color = diffuse;
    specular_color = specular;
}

// Only the exact values 1 and 4 pick ambient and specular, so 3 gives the diffuse colour even
// though its ambient bit is set.
Color Light::get_color(unsigned short which) const {
    switch (which) {
    case 1:
        return ambient_color;
    case 4:
        return specular_color;
    default:
        return diffuse_color;
    }
}

void Light::set_intensity(float intensity) {
    this->intensity = intensity;
}

float Light::get_intensity() const {
    return intensity;
}

void Light::set_attenuation(float constant, float linear, float quadratic) {
    attenuation[0] = constant;
    attenuation[1] = linear;
    attenuation[2] = quadratic;
}

float Light::get_attenuation(int index) const {
    return index >= 0 && index < 3 ? attenuation[index] : 0.0f;
}

Vector3 Light::get_attenuation_vector() const {
    return Vector3(attenuation[0], attenuation[1], attenuation[2]);
}

void Light::send_gl_light(int index, const Matrix4x4& modelview, const Vector4& position,
                          bool attenuated) const {
    if (index < 0 || index >= max_gl_lights) {
        error("set_gl_light: light index %d is outside 0..%d", index, max_gl_lights - 1);
        return;
    }
    GLenum light = GL_LIGHT0 + static_cast<GLenum>(index);

    // OpenGL transforms GL_POSITION by the model-view matrix current at the call, so the matrix
    // must be loaded before the position is sent. The push and pop give the caller back its own
    // model-view.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    load_matrix_gl(modelview);

    // Color's product scales r, g and b only and clamps them to 0..1.
    Color ambient = ambient_color * intensity;
    Color diffuse = diffuse_color * intensity;
    Color specular = specular_color * intensity;
    glLightfv(light, GL_POSITION, &position.x);
    glLightfv(light, GL_AMBIENT, &ambient.r);
    glLightfv(light, GL_DIFFUSE, &diffuse.r);
    glLightfv(light, GL_SPECULAR, &specular.r);
    if (attenuated) {
        glLightf(light, GL_CONSTANT_ATTENUATION, attenuation[0]);
        glLightf(light, GL_LINEAR_ATTENUATION, attenuation[1]);
        glLightf(light, GL_QUADRATIC_ATTENUATION, attenuation[2]);
    }
    glEnable(light);
    glPopMatrix();

    // Once a bump light is set, later sends by other lights leave it in place until it is cleared.
    if (!korvite_state::bump_light) {
        set_bump_light(this);
    }
}

PointLight::PointLight(const Vector3& pos, const Color& col) {
    set_position(pos, time_none);
    // The ambient colour keeps its default of opaque black.
    diffuse_color = col;
    specular_color = col;
}

void PointLight::set_gl_light(int index, std::uint32_t t) const {
    Vector3 p = t == time_none ? local_prs.position : get_prs(t).position;
    // The light sits at the origin of view * T(p), so OpenGL stores it at p
    // in eye space.
    Matrix4x4 modelview = korvite_state::view_matrix;
    modelview.translate(p);
    send_gl_light(index, modelview, Vector4(0, 0, 0, 1), true);
}

DirLight::DirLight(const Vector3& dir, const Color& col) : direction(dir) {
    diffuse_color = col;
    specular_color = col;
}

void DirLight::set_gl_light(int index, std::uint32_t t) const {
    // Sending under the view matrix turns the world direction into eye space. With no rotation, a
    // direction of (0, -1, 0), shining down, is sent as (0, 1, 0, 0).
    Vector3 d = direction.transformed(get_prs(t).rotation);
    // OpenGL's directional position points towards the light.
    send_gl_light(index, korvite_state::view_matrix, Vector4(-d.x, -d.y, -d.z, 0), false);
}
