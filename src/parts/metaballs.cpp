// The metaball field, its normals, the centres' paths, and the blob object
// that shows the field's surface in the temple.
#include "parts/metaballs.h"

#include "common/color.h"
#include "common/timer.h"
#include "korvite/material.h"
#include "korvite/scalar_field.h"
#include "korvite/scene/object.h"
#include "korvite/scene/scene.h"
#include "korvite/texman.h"
#include "korvite/texture.h"
#include "parts/temple.h"

#include <cmath>

// eval_func and eval_normals read these centres as they stand, so move_blobs has to run before the
// field is sampled for a frame to get that frame's blob.
Vector3 pos[4];
// A lone strength-30 centre gives a surface radius of sqrt(22.5) ≈ 4.74, and strength 15 gives
// sqrt(11.25) ≈ 3.35.
const float bint[4] = {30, 28, 24, 15};

namespace {

// Added to every squared distance, so that a sample on a centre stays finite.
const float centre_guard = 1e-6f;

} // namespace

ScalarField* make_blob_field() {
    ScalarField* field = new ScalarField(23, Vector3(-20, -20, -20), Vector3(20, 20, 20));
    field->set_evaluator(eval_func);
    field->set_normal_evaluator(eval_normals);
    return field;
}

void move_blobs(float t) {
    // The lift is 2.25 ± 2.75, between -0.5 and 5, and moves all four centres up and down
    // together.
    const Vector3 lift(0, 2.25f + 2.75f * std::cos(1.5f * t), 0);
    // pos[0] circles the lifted origin in the xy-plane with radius 8.
    pos[0] = lift + 8 * Vector3(std::sin(t), std::cos(t), 0);
    pos[1] = lift +
             8 * Vector3(std::sin(2 * t) + 0.5f * std::cos(4 * t), std::sin(1.5f * t), std::cos(t));
    pos[2] = lift + 8 * Vector3(0.25f * std::sin(t) + 0.5f * std::cos(1.8f * t),
                                std::sin(t) + std::cos(2 * t), std::sin(1.3f * t));
    pos[3] = lift + 7 * Vector3(std::sin(1.2f * t) / 3 + std::cos(1.8f * t) / 3.5f,
                                1.5f * std::sin(t + std::cos(2 * t)), 0.5f * std::cos(2 * t));
}

float eval_func(const Vector3& p, float) {
    float sum = 0;
    for (int i = 0; i < 4; i++) {
        // At distance 5 from the strength-30 centre this term is 22.5 / 25 = 0.9, just inside
        // level 1 before the other centres add to it.
        sum += 0.75f * bint[i] / ((p - pos[i]).length_sq() + centre_guard);
    }
    return sum;
}

Vector3 eval_normals(const Vector3& p, float) {
    Vector3 n;
    for (int i = 0; i < 4; i++) {
        const Vector3 d = p - pos[i];
        const float d2 = d.length_sq() + centre_guard;
        // Each term is 4/3 of the negative gradient of its eval_func term, which is 1.5 b d / d⁴.
        // The factor is the same for every centre, so normalising gives the exact direction.
        n += d * (2 * bint[i] / (d2 * d2));
    }
    const float len = n.length();
    // Written as a negated test so that a NaN length also falls back to straight up.
    if (!(len > 0)) {
        return Vector3(0, 1, 0);
    }
    return n / len;
}

void TemplePart::make_blobs(Scene* scene) {
    sfield.reset(make_blob_field());

    Texture* reflection = new Texture(64, 64, TEX_CUBE_MAP);
    // Registered with the texture manager like the loaded images, so nothing here frees the cube
    // map.
    add_texture(reflection, nullptr);

    blob = new Object();
    blob->name = "blob";
    blob->set_dynamic(true);
    blob->set_position(Vector3(0, 50, 0), time_none);
    // The field's 40-unit cube spans 112 x 104 x 112 units in the scene.
    blob->set_scaling(Vector3(2.8f, 2.6f, 2.8f), time_none);
    // The non-uniform scaling stretches normals, so they are brought back to unit length for
    // lighting.
    blob->set_auto_normalize(true);

    Material* m = blob->get_material_ptr();
    // Ambient and diffuse both get the base colour at 40 percent, (0.28, 0.16, 0.08) in RGB.
    m->ambient_color = m->diffuse_color = Color(0.7f, 0.4f, 0.2f, 1) * 0.4f;
    m->specular_color = Color(0.9f, 0.7f, 0.6f, 1);
    m->specular_power = 60;
    m->set_texture(reflection, TEXTYPE_ENVMAP);
    m->env_intensity = 0.6f;
    // Drawn once, in the scene's first frame, before the blob has a surface.
    m->auto_refl = false;
    m->two_sided = true;
    scene->add_object(blob);
}
