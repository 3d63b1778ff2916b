// The surface description objects carry: lighting colours, shininess and
// opacity, five texture slots with a texture matrix each, and the switches the
// object renderer and the scene's reflections read. Only the colours reach
// OpenGL here (set_glmaterial); the rest is read by the renderer.
#ifndef KORVITE_MATERIAL_H
#define KORVITE_MATERIAL_H

#include "common/color.h"
#include "korvite/render_enums.h"
#include "math/matrix.h"

#include <string>

class Texture;

// A fixed underlying type, so that any int cast to a slot is a value the
// setters can refuse.
enum TextureType : int {
    TEXTYPE_PRIMARY = 0,
    TEXTYPE_SECONDARY = 1,
    TEXTYPE_ENVMAP = 2, // sphere map or cube map
    TEXTYPE_SELF_ILLUM = 3,
    TEXTYPE_BUMPMAP = 4
};

const int material_texture_slots = 5;

// A value type: copies share the texture pointers, nothing else.
class Material {
public:
    std::string name;
    Color ambient_color = Color(1, 1, 1, 1);
    Color diffuse_color = Color(1, 1, 1, 1);
    Color specular_color = Color(0, 0, 0, 1);
    Color emissive_color = Color(0, 0, 0, 1);
    float specular_power = 1.0f; // OpenGL shininess
    float env_intensity = 1.0f;
    // Scales the alpha of the four colours as they are applied.
    float alpha = 1.0f;
    Texture* tex[material_texture_slots] = {}; // by TextureType; not owned
    Matrix4x4 tex_mat[material_texture_slots];
    // Non-null textures ever set; never decremented.
    int tex_count = 0;
    bool wireframe = false;
    ShadeMode shading = SHADE_SMOOTH;
    bool auto_refl = true; // the scene re-renders the environment cube map
    int auto_refl_upd = 1; // every this many frames (1 or less: every frame)
    bool two_sided = false;

    Material() = default;
    // Ambient and diffuse both the colour; the rest at the defaults.
    explicit Material(const Color& color);

    // Replaces the slot's texture; a slot outside the five is refused
    // (logged) and changes nothing.
    void set_texture(Texture* texture, TextureType slot);
    // Null for an empty slot or one outside the five.
    Texture* get_texture(TextureType slot) const;
    int get_texture_count() const { return tex_count; }

    // The four colours, their alpha times alpha, and the shininess, to the
    // front material.
    void set_glmaterial() const;
};

#endif
