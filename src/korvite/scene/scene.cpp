// Scene: the containers, the frame (cube maps, particle updates, clear,
// camera, lights, objects, particles), the cube-map faces rendered into the frame buffer and copied
// into their textures through the render-target stack, and offline sequences captured through
// screen capture.
#include "korvite/scene/scene.h"

#include "common/log.h"
#include "gfx/curve.h"
#include "korvite/draw.h"
#include "korvite/image_ops.h"
#include "korvite/render_state.h"
#include "korvite/render_target.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/light.h"
#include "korvite/scene/object.h"
#include "korvite/scene/psys.h"
#include "korvite/scene/psys_globals.h"
#include "korvite/screen_capture.h"
#include "korvite/texture.h"
#include "math/scalar.h"
#include "window/gfx_config.h"

#include <GL/gl.h>
#include <algorithm>
#include <cstring>

namespace {

// The faces in the order of the cube cameras, and their aiming directions.
const CubeMapFace cube_face[6] = {CUBE_POSITIVE_X, CUBE_NEGATIVE_X, CUBE_POSITIVE_Y,
                                  CUBE_NEGATIVE_Y, CUBE_POSITIVE_Z, CUBE_NEGATIVE_Z};
const Vector3 targets[6] = {Vector3(1, 0, 0),  Vector3(-1, 0, 0), Vector3(0, 1, 0),
                            Vector3(0, -1, 0), Vector3(0, 0, 1),  Vector3(0, 0, -1)};

// -1 outside any render, 0 in a top-level render, 1 in a cube-map face.
int level = -1;

bool has_name(const XFormNode* node, const char* name) {
    return node->name == name;
}

bool has_name(const Curve* curve, const char* name) {
    return std::strcmp(curve->get_name(), name) == 0;
}

// The first item of that name in a list or in the light slots (whose empty
// slots are skipped); null for a null name.
template <typename T, typename Items>
T* find_named(const Items& items, const char* name) {
    if (!name) {
        return nullptr;
    }
    for (T* item : items) {
        if (item && has_name(item, name)) {
            return item;
        }
    }
    return nullptr;
}

// Unlinks the first entry that is item; false when there is none.
template <typename T>
bool remove_first(std::list<T*>& items, const T* item) {
    auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end()) {
        return false;
    }
    items.erase(it);
    return true;
}

bool is_hidden(const Object* object) {
    return object->get_render_params().hidden;
}

// The environment map of the object's material when it is a cube map.
Texture* cube_env_map(Object* object) {
    Texture* env = object->get_material_ptr()->tex[TEXTYPE_ENVMAP];
    return env && env->get_type() == TEX_CUBE_MAP ? env : nullptr;
}

} // namespace

Scene::Scene() {
    for (int i = 0; i < 6; i++) {
        cube_cam[i] = std::make_unique<TargetCamera>(Vector3(0, 0, -10), Vector3(0, 0, 0));
        cube_cam[i]->set_fov(half_pi);
        cube_cam[i]->set_aspect(1.0f);
        // The frame buffer's bottom row becomes the face's first row, which
        // the cube-map convention takes as the top of the view.
        cube_cam[i]->flip(false, true, false);
    }
    cube_cam[2]->set_up_vector(Vector3(0, 0, -1));
    cube_cam[3]->set_up_vector(Vector3(0, 0, 1));
}

Scene::~Scene() {
    for (Object* object : objects) {
        delete object;
    }
    for (Camera* camera : cameras) {
        delete camera;
    }
    for (Light* light : lights) {
        delete light;
    }
    for (Curve* curve : curves) {
        delete curve;
    }
    for (ParticleSystem* ps : psys) {
        delete ps;
    }
}

void Scene::add_camera(Camera* camera) {
    cameras.push_back(camera);
    if (!active_camera) {
        active_camera = camera;
    }
}

bool Scene::add_light(Light* light) {
    for (Light*& slot : lights) {
        if (!slot) {
            slot = light;
            return true;
        }
    }
    return false;
}

void Scene::add_object(Object* object) {
    if (object->get_material_ptr()->alpha < 1.0f - small_number) {
        objects.push_back(object);
    } else {
        objects.push_front(object);
    }
}

void Scene::add_curve(Curve* curve) {
    curves.push_back(curve);
}

void Scene::add_particle_sys(ParticleSystem* ps) {
    psys.push_back(ps);
}

bool Scene::remove_light(const Light* light) {
    for (Light*& slot : lights) {
        if (slot && slot == light) {
            slot = nullptr;
            return true;
        }
    }
    return false;
}

bool Scene::remove_object(const Object* object) {
    return remove_first(objects, object);
}

bool Scene::remove_particle_sys(const ParticleSystem* ps) {
    return remove_first(psys, ps);
}

Camera* Scene::get_camera(const char* name) const {
    return find_named<Camera>(cameras, name);
}

Light* Scene::get_light(const char* name) const {
    return find_named<Light>(lights, name);
}

Object* Scene::get_object(const char* name) const {
    return find_named<Object>(objects, name);
}

Curve* Scene::get_curve(const char* name) const {
    return find_named<Curve>(curves, name);
}

ParticleSystem* Scene::get_particle_sys(const char* name) const {
    return find_named<ParticleSystem>(psys, name);
}

XFormNode* Scene::get_node(const char* name) const {
    if (XFormNode* node = get_object(name)) {
        return node;
    }
    if (XFormNode* node = get_light(name)) {
        return node;
    }
    return get_camera(name);
}

void Scene::set_fog(bool enable, Color color, float near_dist, float far_dist) {
    fog = enable;
    if (enable) {
        fog_color = color;
        fog_near = near_dist;
        fog_far = far_dist;
    }
}

void Scene::render(std::uint32_t time) const {
    level++;
    ::set_ambient_light(ambient_light);

    // Cube faces are drawn in the frame buffer, so a frame that drew one must
    // be cleared whatever auto_clear says.
    bool cube_drawn = false;
    if (level == 0) {
        frame_poly_count = 0;
        cube_drawn = render_all_cube_maps(time);
        first_render = false;
        frame_count++;
        psys::set_global_time(time);
        for (ParticleSystem* ps : psys) {
            ps->update(Vector3(0, 0, 0));
        }
    }

    if (auto_clear || cube_drawn) {
        clear(bg_color);
        clear_zbuffer_stencil(1.0f, 0);
    }

    if (active_camera) {
        active_camera->activate(time);
        setup_lights(time);
        for (Object* object : objects) {
            if (is_hidden(object)) {
                continue;
            }
            if (object->render(time) && level == 0) {
                frame_poly_count += object->get_triangle_count();
            }
        }
        for (const ParticleSystem* ps : psys) {
            ps->draw();
        }
    }
    level--;
}

void Scene::setup_lights(std::uint32_t time) const {
    int j = 0;
    for (const Light* light : lights) {
        if (light) {
            light->set_gl_light(j, time);
            j++;
        }
    }
    if (j < scene_light_slots) {
        glDisable(GL_LIGHT0 + j);
    }
}

bool Scene::render_all_cube_maps(std::uint32_t time) const {
    bool rendered = false;
    for (Object* object : objects) {
        if (is_hidden(object)) {
            continue;
        }
        const Material* m = object->get_material_ptr();
        const bool due = m->auto_refl ? m->auto_refl_upd < 2 || frame_count % m->auto_refl_upd == 0
                                      : first_render;
        if (due && cube_env_map(object)) {
            render_cube_map(object, time);
            rendered = true;
        }
    }
    return rendered;
}

void Scene::render_cube_map(Object* object, std::uint32_t time) const {
    Texture* tex = cube_env_map(object);
    if (!tex) {
        warning("tried to render_cube_map() on a non-cubemapped object");
        return;
    }
    if (is_hidden(object)) {
        return;
    }
    // Each face is drawn in the frame buffer's lower left corner at the
    // texture's size and copied from there: a larger face would take pixels
    // that are not in the frame buffer.
    const GraphicsInitParameters* window = get_graphics_init_parameters();
    if (tex->x < 1 || tex->y < 1 || tex->x > window->x || tex->y > window->y) {
        if (std::find(unfit_cube_maps.begin(), unfit_cube_maps.end(), tex) ==
            unfit_cube_maps.end()) {
            unfit_cube_maps.push_back(tex);
            warning("render_cube_map: cannot render into a %dx%d cube map in a %dx%d window",
                    tex->x, tex->y, window->x, window->y);
        }
        return;
    }

    const Material* m = object->get_material_ptr();
    // Multiplying each face by the reflection's colour sets its strength and
    // tint.
    const Color k = m->specular_color * m->env_intensity;
    place_cube_camera(object->get_prs(time).position + object->get_pivot());

    // The cube cameras turn the front face round; a camera that does not set
    // its own (a plain Camera) would draw the main view with theirs.
    const Camera* saved_camera = active_camera;
    const FaceOrder saved_front_face = get_front_face();
    object->set_hidden(true);
    for (int i = 0; i < 6; i++) {
        set_render_target(tex, cube_face[i]);
        active_camera = cube_cam[i].get();
        clear(bg_color);
        clear_zbuffer_stencil(1.0f, 0);
        render(time);

        set_alpha_blending(true);
        set_blend_func(BLEND_ZERO, BLEND_SRC_COLOR);
        dsys::overlay(nullptr, Vector2(0, 0), Vector2(1, 1), k, nullptr, false);
        set_alpha_blending(false);

        set_render_target(nullptr, CUBE_POSITIVE_X);
    }
    active_camera = saved_camera;
    set_front_face(saved_front_face);
    setup_lights(time);
    object->set_hidden(false);
}

void Scene::place_cube_camera(const Vector3& pos) const {
    for (int i = 0; i < 6; i++) {
        cube_cam[i]->set_position(pos, time_none);
        cube_cam[i]->set_target(pos + targets[i]);
    }
}

bool Scene::render_sequence(std::uint32_t start, std::uint32_t end, int fps, const char*) {
    if (fps < 1 || fps > 1000) {
        error("render_sequence: %d frames per second is outside 1 to 1000, nothing rendered", fps);
        return false;
    }
    warning("Sequence rendering is experimental; this may make the program unresponsive while "
            "it renders, be patient.");
    const std::uint32_t step = 1000 / std::uint32_t(fps);
    // A 64-bit time cannot wrap past an end near 2^32.
    for (std::uint64_t t = start; t < end; t += step) {
        render(std::uint32_t(t));
        if (!screen_capture(nullptr, IMG_FMT_TGA)) {
            error("render_sequence: frame at %u ms not saved, sequence ended", unsigned(t));
            return false;
        }

        // Drawn after the capture, so that it is not in this frame's picture,
        // and only when every frame starts with a clear: a scene that draws
        // over its last frame would capture the bar in the next one.
        if (auto_clear) {
            const float p = float(t - start) / float(end - start);
            set_zbuffering(false);
            set_lighting(false);
            set_alpha_blending(true);
            set_blend_func(BLEND_ONE_MINUS_DST_COLOR, BLEND_ZERO);
            draw_scr_quad(Vector2(0.0f, 0.49f), Vector2(p, 0.51f), Color(1, 1, 1, 1));
            set_blend_func(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA);
            set_alpha_blending(false);
            set_lighting(true);
            set_zbuffering(true);
        }

        flip();
    }
    return true;
}
