// Lights: transform nodes with ambient, diffuse and specular colours, an
// intensity and distance attenuation, each mapping itself onto one of
// OpenGL's eight fixed-function lights per frame.
#ifndef KORVITE_SCENE_LIGHT_H
#define KORVITE_SCENE_LIGHT_H

#include "common/color.h"
#include "korvite/scene/xform_node.h"
#include "math/matrix.h"
#include "math/vector.h"

#include <cstdint>

// Colour masks of set_color and get_color: 1 ambient, 2 diffuse, 4 specular.
class Light : public XFormNode {
public:
    Light() = default;
    // A deleted light stops being the bump-mapping light; the render state
    // then has none.
    ~Light() override;

    // Copies c into each colour whose bit is set in mask.
    virtual void set_color(const Color& c, unsigned short mask);
    virtual void set_color(const Color& ambient, const Color& diffuse, const Color& specular);
    // The ambient colour for 1, the specular for 4, the diffuse for any other
    // value.
    virtual Color get_color(unsigned short which) const;
    // Multiplies the red, green and blue of all three colours when sent.
    virtual void set_intensity(float intensity);
    virtual float get_intensity() const;
    virtual void set_attenuation(float constant, float linear, float quadratic);
    // Constant, linear and quadratic for 0, 1 and 2; 0 for any other index.
    virtual float get_attenuation(int index) const;
    virtual Vector3 get_attenuation_vector() const;
    // Becomes GL_LIGHT0 + index (0..7) at time t and the bump-mapping light
    // when there is none yet. Another index is logged and sends nothing.
    virtual void set_gl_light(int index, std::uint32_t t) const = 0;

protected:
    // The shared part of set_gl_light: position under the given model-view
    // (which is pushed and popped), the three colours, the attenuation when
    // asked for, the enable and the bump light.
    void send_gl_light(int index, const Matrix4x4& modelview, const Vector4& position,
                       bool attenuated) const;

    Color ambient_color{0, 0, 0, 1};
    Color diffuse_color{1, 1, 1, 1};
    Color specular_color{1, 1, 1, 1};
    float intensity = 1.0f;
    float attenuation[3] = {1.0f, 0.0f, 0.0f}; // constant, linear, quadratic
};

// A light at the node's position.
class PointLight : public Light {
public:
    // pos becomes the static position, col the diffuse and specular colours.
    PointLight(const Vector3& pos, const Color& col);

    // At time_none the static position, without the parent.
    void set_gl_light(int index, std::uint32_t t) const override;
};

// A light at infinity shining along its direction, turned by the node's
// rotation at every time, time_none included. No attenuation is sent.
class DirLight : public Light {
public:
    DirLight(const Vector3& dir, const Color& col);

    void set_gl_light(int index, std::uint32_t t) const override;

protected:
    Vector3 direction; // in the node's own frame
};

#endif
