// The temple part's frame: the labels' rise, the blob's new surface, the
// scene, and the greetings over it.
#include "parts/temple.h"

#include "common/color.h"
#include "korvite/image_ops.h"
#include "korvite/render_state.h"
#include "korvite/scalar_field.h"
#include "korvite/scene/fuzzy.h"
#include "korvite/scene/object.h"
#include "korvite/scene/psys.h"
#include "korvite/scene/scene.h"
#include "math/matrix.h"
#include "math/scalar.h"
#include "parts/metaballs.h"

#include <algorithm>
#include <cmath>

void TemplePart::draw_part() {
    const float t = time / 1000.0f;

    // Each label's particles are born at a point that climbs 25 units a
    // second above its emitter until it stands 150 above it.
    const float h = std::min(25 * t, 150.0f);
    for (ParticleSysParams* p : pp) {
        if (p) {
            p->spawn_offset = FuzzyVec3(Fuzzy(0, 0), Fuzzy(h, 0), Fuzzy(0, 0));
        }
    }

    move_blobs(t);
    sfield->triangulate(blob->get_mesh_ptr(), 1.0f, t, true);
    scene->render(time);

    if (t > greets_time) {
        draw_greetings(greets, t);
    }
}

void draw_greetings(Texture* greets, float t) {
    // Faintest where |sin u| is 1, flickering brighter in between.
    const float u = 1.8f * t;
    Color colour(1, 1, 1, 0.4f + (0.2f + frand(0.8f)) * (1 - std::fabs(std::sin(u))));

    // A billboard or halo drawn before may have left the texture matrix
    // turned.
    set_matrix(XFORM_TEXTURE, Matrix4x4::identity_matrix, 0);
    load_xform_matrices();
    // The overlay leaves blending as it finds it: one additive setting
    // serves all the layers.
    set_alpha_blending(true);
    set_blend_func(BLEND_SRC_ALPHA, BLEND_ONE);
    for (int k = 0; k < 10; k++) {
        colour.a *= 0.8f;
        const float e = 0.0025f * k;
        dsys::overlay(greets, Vector2(-e, -e), Vector2(1 + e, 1 + e), colour, nullptr, false);
    }
    set_alpha_blending(false);
}
