// Material: texture slots and the front material sent to OpenGL.
#include "korvite/material.h"

#include "common/log.h"

#include <GL/gl.h>

namespace {

// Every int cast to a slot arrives here, so anything outside 0 to 4 is refused before it can index
// tex.
bool valid_slot(TextureType slot) {
    return slot >= 0 && slot < material_texture_slots;
}

// The colour comes by value, so scaling its alpha leaves the material's own colour unchanged;
// glMaterialfv reads four floats starting at r.
void apply(GLenum which, Color color, float alpha) {
    color.a *= alpha;
    glMaterialfv(GL_FRONT, which, &color.r);
}

} // namespace

Material::Material(const Color& color) : ambient_color(color), diffuse_color(color) {}

void Material::set_texture(Texture* texture, TextureType slot) {
    if (!valid_slot(slot)) {
        error("Material::set_texture: no texture slot %d (0 to %d)", static_cast<int>(slot),
              material_texture_slots - 1);
        return;
    }
    tex[slot] = texture;
    // A texture set twice counts twice, so the count can exceed five.
    if (texture) {
        ++tex_count;
    }
}

Texture* Material::get_texture(TextureType slot) const {
    return valid_slot(slot) ? tex[slot] : nullptr;
}

// A diffuse alpha of 1 with alpha 0.5 reaches OpenGL as 0.5.
void Material::set_glmaterial() const {
    apply(GL_AMBIENT, ambient_color, alpha);
    apply(GL_DIFFUSE, diffuse_color, alpha);
    apply(GL_SPECULAR, specular_color, alpha);
    apply(GL_EMISSION, emissive_color, alpha);
    glMaterialf(GL_FRONT, GL_SHININESS, specular_power);
}
