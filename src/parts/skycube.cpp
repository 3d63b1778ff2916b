// The sky cube's faces: planes built towards the centre, placed half an edge
// out, emissive white with their image as base texture, clamped at the edges
// so that neighbouring faces meet without a seam.
#include "parts/skycube.h"

#include "common/timer.h"
#include "korvite/material.h"
#include "korvite/scene/primitives.h"
#include "korvite/scene/scene.h"
#include "math/scalar.h"
#include "parts/managed_texture.h"

// Entry i is loaded for face i in make_skycube, whose normals and centres follow the same order,
// so each name's axis must match its place.
const char* const nebula_sky_images[6] = {"data/img/nebula_py.jpg", "data/img/nebula_ny.jpg",
                                          "data/img/nebula_pz.jpg", "data/img/nebula_nz.jpg",
                                          "data/img/nebula_px.jpg", "data/img/nebula_nx.jpg"};

const char* const temple_sky_images[6] = {"data/img/py.jpg", "data/img/ny.jpg", "data/img/pz.jpg",
                                          "data/img/nz.jpg", "data/img/px.jpg", "data/img/nx.jpg"};

void make_skycube(Scene* scene, float edge, const char* const images[6], bool turned) {
    // With edge 1000, pos is 500 and neg is -500, so each face lies half an edge from the origin.
    const float pos = edge / 2, neg = edge * -0.5f;
    // Each normal points from its face back at the origin, so the face at (0, 500, 0) has normal
    // (0, -1, 0) and shows its image to a camera inside.
    const Vector3 normals[6] = {Vector3(0, -1, 0), Vector3(0, 1, 0),  Vector3(0, 0, -1),
                                Vector3(0, 0, 1),  Vector3(-1, 0, 0), Vector3(1, 0, 0)};
    const Vector3 centres[6] = {Vector3(0, pos, 0), Vector3(0, neg, 0), Vector3(0, 0, pos),
                                Vector3(0, 0, neg), Vector3(pos, 0, 0), Vector3(neg, 0, 0)};

    Object* faces[6];
    Texture* textures[6];
    for (int i = 0; i < 6; i++) {
        faces[i] = new ObjPlane(normals[i], Vector2(edge, edge), 0);
        faces[i]->translate(centres[i], time_none);
        textures[i] = load_managed_texture(images[i]);
    }
    for (int i = 0; i < 6; i++) {
        Object* face = faces[i];
        if (turned) {
            // The translation is baked into the mesh before the rotation is set, so the quarter
            // turn swings each face about the origin: the +z face's centre (0, 0, 500) ends about
            // 354 units along both x and z.
            face->apply_xform(time_none);
            face->set_rotation(Vector3(0, quarter_pi, 0), time_none);
        }
        face->get_material_ptr()->emissive_color = Color(1, 1, 1, 1);
        if (textures[i]) {
            face->get_material_ptr()->set_texture(textures[i], TEXTYPE_PRIMARY);
        }
        face->set_texture_addressing(ADDR_CLAMP_TO_EDGE);
        scene->add_object(face);
    }
}
