// The temple part's construction: camera, lights, sky, the building, the
// pillars with their exhibits, the blob, and the first frame that draws the
// reflections.
#include "parts/temple.h"

#include "common/color.h"
#include "common/log.h"
#include "common/timer.h"
#include "gfx/curve.h"
#include "gfx/curve_file.h"
#include "korvite/material.h"
#include "korvite/mesh_gen.h"
#include "korvite/render_state.h"
#include "korvite/scalar_field.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/light.h"
#include "korvite/scene/motion_ctrl.h"
#include "korvite/scene/primitives.h"
#include "korvite/scene/psys.h"
#include "korvite/scene/scene.h"
#include "korvite/scene/scene_loader.h"
#include "korvite/texman.h"
#include "korvite/texture.h"
#include "math/matrix.h"
#include "math/scalar.h"
#include "parts/managed_texture.h"
#include "parts/skycube.h"
#include "parts/wave_controller.h"

#include <cstdio>

namespace {

// Profiles turned about the y axis: radius along x, height along y.
const Vector3 column_profile[4] = {Vector3(8, 4, 0), Vector3(12, 40, 0), Vector3(11, 70, 0),
                                   Vector3(4, 106, 0)};
const Vector3 dome_profile[14] = {Vector3(90, 0, 0),  Vector3(92, 4, 0),    Vector3(98, 14, 0),
                                  Vector3(95, 20, 0), Vector3(60, 40, 0),   Vector3(20, 60, 0),
                                  Vector3(18, 64, 0), Vector3(23, 66, 0),   Vector3(26, 67, 0),
                                  Vector3(25, 70, 0), Vector3(10, 78, 0),   Vector3(4, 84, 0),
                                  Vector3(2, 90, 0),  Vector3(0.1f, 100, 0)};
const Vector3 centre_profile[5] = {Vector3(12, 0, 0), Vector3(9, 4, 0), Vector3(5, 6, 0),
                                   Vector3(2, 10, 0), Vector3(0.01f, 34, 0)};

const Vector3 column_pos[4] = {Vector3(-50, 0, -50), Vector3(-50, 0, 50), Vector3(50, 0, 50),
                               Vector3(50, 0, -50)};

// The models of the first three pillars: the file, its name in messages, the
// object taken from it and how it is placed on the pillar.
struct ExhibitModel {
    const char* path;
    const char* file;
    const char* object;
    float scale;
    Vector3 offset;
    Vector3 rotation; // Euler angles
};
const ExhibitModel exhibit_models[3] = {
    {"data/geom/dolphin.3ds", "dolphin.3ds", "Loft01", 0.14f, Vector3(0, 48, 0),
     Vector3(half_pi, half_pi, 0)},
    {"data/geom/duck.3ds", "duck.3ds", "Object03", 0.009f, Vector3(0, 50, 0),
     Vector3(0, quarter_pi, 0)},
    {"data/geom/chrmface.3ds", "chrmface.3ds", "0main01", 0.2f, Vector3(4, 58, 0),
     Vector3(0, half_pi, 0)},
};
const Vector3 teapot_offset(0, 43.7f, 0);

PointLight* white_light(const Vector3& position, float intensity) {
    PointLight* light = new PointLight(position, Color(1, 1, 1, 1));
    light->set_intensity(intensity);
    return light;
}

// A cube map for one object's reflection, freed with the graphics context.
Texture* new_reflection(int size) {
    Texture* texture = new Texture(size, size, TEX_CUBE_MAP);
    add_texture(texture, nullptr);
    return texture;
}

// Specular white and the stone image of the columns and pillars.
void set_stone(Material* m, Texture* stone) {
    m->specular_color = Color(1, 1, 1, 1);
    m->specular_power = 70;
    m->set_texture(stone, TEXTYPE_PRIMARY);
}

// Dark and shiny, showing mostly its reflection, drawn once.
void set_mirror(Material* m, Texture* reflection) {
    m->ambient_color = m->diffuse_color = Color(0.1f, 0.1f, 0.1f, 1);
    m->specular_color = Color(1, 1, 1, 1);
    m->specular_power = 80;
    m->set_texture(reflection, TEXTYPE_ENVMAP);
    m->auto_refl = false;
}

Object* revolved(const Vector3* profile, int count, int udiv, int vdiv) {
    TriMesh mesh;
    create_revolution(&mesh, profile, count, udiv, vdiv);
    return new Object(mesh);
}

// The named object of a model file, out of the file's scene and unlinked
// from it; null, logged, when the file does not load or lacks the object.
Object* load_exhibit(const ExhibitModel& model) {
    Scene* loaded = load_scene(model.path);
    if (!loaded) {
        error("failed to load %s", model.file);
        return nullptr;
    }
    Object* object = loaded->get_object(model.object);
    if (object) {
        loaded->remove_object(object);
    } else {
        error("%s has no object %s", model.file, model.object);
    }
    // The nodes it was linked to go with the scene and unlink themselves.
    delete loaded;
    return object;
}

} // namespace

TemplePart::TemplePart() : dsys::ScenePart("temple", new Scene) {
    TargetCamera* camera = new TargetCamera(Vector3(0, 52, 0), Vector3(0, 50, 0));
    camera->set_fov(50 * pi / 180);
    scene->add_camera(camera);

    scene->add_light(white_light(Vector3(-200, 250, -400), 0.9f));
    scene->add_light(white_light(Vector3(200, 20, 0), 0.6f));
    scene->add_light(white_light(Vector3(20, 500, -400), 0.5f));
    scene->set_ambient_light(Color(0.1f));

    make_skycube(scene, 5000, temple_sky_images, false);
    make_temple(scene);
    // A pillar that failed is logged; the part runs with what was built.
    make_pillars(scene);
    make_blobs(scene);

    // The eye wanders round the temple, always aimed at its middle.
    camera->add_controller(wave_controller(CTRL_COS, 0.58f, 250, 0, 1), CTRL_TRANSLATION);
    camera->add_controller(wave_controller(CTRL_SIN, 1.17f, 125, 0, 1), CTRL_TRANSLATION);
    camera->add_controller(wave_controller(CTRL_SIN, 0.49f, 220, 0, 4), CTRL_TRANSLATION);
    camera->add_controller(wave_controller(CTRL_COS, 0.99f, 105, 0, 4), CTRL_TRANSLATION);
    camera->add_controller(wave_controller(CTRL_SIN, 0.45f, 50, 0, 2), CTRL_TRANSLATION);

    greets = load_managed_texture("data/img/greets.png");
    scene->set_background(Color(0.5f));

    // The only frame that draws the reflections that are not updated; it
    // stays in the back buffer.
    scene->render(0);
    leave_fresh_state();
}

// The construction render comes before the demo's first frame, which must
// start as without it: the lights off as after any part's draw, and the
// texture units that objects combine with (bump map, base, reflection)
// modulating again as in a fresh context, which drawers that only enable a
// unit, such as a textured fade, rely on.
void TemplePart::leave_fresh_state() {
    post_draw();
    // Unit 0 last, so that it is the active unit again.
    for (int unit = 3; unit >= 0; unit--) {
        set_texture_unit_color(unit, COMBINE_MODULATE, SOURCE_TEXTURE, SOURCE_PREVIOUS,
                               SOURCE_NONE);
        set_texture_unit_alpha(unit, COMBINE_MODULATE, SOURCE_TEXTURE, SOURCE_PREVIOUS,
                               SOURCE_NONE);
    }
}

TemplePart::~TemplePart() = default;

void TemplePart::make_temple(Scene* scene) {
    TriMesh column;
    create_revolution(&column, column_profile, 4, 16, 10);
    Material stone;
    set_stone(&stone, load_managed_texture("data/img/tavisko.jpg"));

    const float part_height[5] = {0, 6, 2, 102, 105};
    for (const Vector3& at : column_pos) {
        Object* parts[5] = {new Object(column), new ObjCylinder(13, 5, true, 16, 0),
                            new ObjCylinder(16, 5, true, 16, 0), new ObjTorus(2, 5, 5),
                            new ObjTorus(2, 7, 5)};
        for (int k = 0; k < 5; k++) {
            parts[k]->set_material(stone);
            parts[k]->set_position(at + Vector3(0, part_height[k], 0), time_none);
            scene->add_object(parts[k]);
        }
    }

    const float floor_radius[2] = {95, 103}, floor_height[2] = {-2.5f, -7.5f};
    for (int k = 0; k < 2; k++) {
        Object* disc = new ObjCylinder(floor_radius[k], 5, true, 25, 0);
        disc->set_position(Vector3(0, floor_height[k], 0), time_none);
        disc->get_material_ptr()->set_texture(load_managed_texture("data/img/brick1_base1.jpg"),
                                              TEXTYPE_PRIMARY);
        scene->add_object(disc);
    }

    Object* dome = revolved(dome_profile, 14, 24, 28);
    dome->set_position(Vector3(0, 110, 0), time_none);
    dome->calculate_normals();
    Material* gold = dome->get_material_ptr();
    gold->ambient_color = gold->diffuse_color = Color(0.937255f, 0.745098f, 0.145098f, 1) * 0.8f;
    gold->specular_color = Color(1, 0.776471f, 0.168627f, 1);
    gold->specular_power = 40;
    gold->set_texture(load_managed_texture("data/img/brick1_base1.jpg"), TEXTYPE_PRIMARY);
    gold->set_texture(new_reflection(64), TEXTYPE_ENVMAP);
    gold->auto_refl = false;
    gold->env_intensity = 0.3f;
    scene->add_object(dome);

    // The same cube map as the dome's.
    Object* roof = new ObjCylinder(94, 5, true, 25, 0);
    roof->set_position(Vector3(0, 107.5f, 0), time_none);
    roof->set_material(*gold);
    scene->add_object(roof);

    Object* centre = revolved(centre_profile, 5, 10, 10);
    set_mirror(centre->get_material_ptr(), new_reflection(16));
    scene->add_object(centre);

    Object* ground = new ObjPlane(Vector3(0, 1, 0), Vector2(1200, 1200), 6);
    ground->set_position(Vector3(0, -10, 0), time_none);
    Material* mud = ground->get_material_ptr();
    mud->set_texture(load_managed_texture("data/img/mud.jpg"), TEXTYPE_PRIMARY);
    // The image repeats four times along each side.
    mud->tex_mat[TEXTYPE_PRIMARY].set_scaling(Vector4(4, 4, 4, 1));
    scene->add_object(ground);
}

bool TemplePart::make_pillars(Scene* scene) {
    static const Vector3 ppos[4] = {Vector3(-150, -7.5f, 0), Vector3(0, -7.5f, 150),
                                    Vector3(150, -7.5f, 0), Vector3(0, -7.5f, -150)};
    static const char* const label_tex[4] = {"data/img/label_dolphin.png",
                                             "data/img/label_duck.png", "data/img/label_face.png",
                                             "data/img/label_teapot.png"};

    // Without a profile (logged by the loader) the pillars themselves are
    // left out; everything they carry is still built.
    Curve* profile = load_curve("data/pillar.curve");
    TriMesh pillar_mesh;
    const bool have_pillars = profile && create_revolution(&pillar_mesh, *profile, 16, 10);
    delete profile;

    for (int i = 0; i < 4; i++) {
        const Vector3& p = ppos[i];
        if (have_pillars) {
            Object* pillar = new Object(pillar_mesh);
            char name[32];
            std::snprintf(name, sizeof name, "pillar%02d", i);
            pillar->name = name;
            pillar->set_scaling(Vector3(2.3f, 1.8f, 2.3f), time_none);
            pillar->apply_xform(time_none);
            pillar->normalize_normals();
            pillar->set_position(p, time_none);
            set_stone(pillar->get_material_ptr(), load_managed_texture("data/img/tavisko.jpg"));
            scene->add_object(pillar);
        }

        Object* plinth = new ObjCylinder(14, 3, true, 12, 0);
        plinth->set_position(p, time_none);
        set_stone(plinth->get_material_ptr(), load_managed_texture("data/img/tavisko.jpg"));
        scene->add_object(plinth);

        Texture* reflection = new_reflection(64);
        Object* exhibit;
        if (i < 3) {
            const ExhibitModel& model = exhibit_models[i];
            exhibit = load_exhibit(model);
            if (!exhibit) {
                return false;
            }
            exhibit->set_scaling(Vector3(model.scale, model.scale, model.scale), time_none);
            exhibit->set_auto_normalize(true);
            exhibit->set_position(p + model.offset, time_none);
            exhibit->set_rotation(model.rotation, time_none);
            // The face is an open mask.
            if (i == 2) {
                exhibit->get_material_ptr()->two_sided = true;
            }
        } else {
            exhibit = new ObjTeapot(6, 5);
            exhibit->set_position(p + teapot_offset, time_none);
        }
        set_mirror(exhibit->get_material_ptr(), reflection);

        // Up and down between its place and 6 units above; the phase is
        // drawn before the frequency.
        const float phase = frand(pi);
        const float freq = 2.3f + frand(0.5f);
        exhibit->add_controller(wave_controller(CTRL_SIN, freq, 3, phase, 2), CTRL_TRANSLATION);
        exhibit->translate(Vector3(0, 3, 0), time_none);
        scene->add_object(exhibit);

        // The label image is the halo at the emitter.
        ParticleSystem* label = new ParticleSystem("data/exibit.psys");
        pp[i] = label->get_params();
        pp[i]->halo = load_managed_texture(label_tex[i]);
        label->set_position(p + Vector3(0, 80, 0), time_none);
        scene->add_particle_sys(label);

        // Circling the exhibit at radius 30 while rising and falling.
        ParticleSystem* sparks = new ParticleSystem("data/test2.psys");
        sparks->set_position(p + Vector3(0, 50, 0), time_none);
        const float turn = i * half_pi;
        sparks->add_controller(wave_controller(CTRL_SIN, 5, 30, turn, 1), CTRL_TRANSLATION);
        sparks->add_controller(wave_controller(CTRL_COS, 5, 30, turn, 4), CTRL_TRANSLATION);
        sparks->add_controller(wave_controller(CTRL_SIN, 1.8f, 25, turn, 2), CTRL_TRANSLATION);
        scene->add_particle_sys(sparks);
    }
    return true;
}
