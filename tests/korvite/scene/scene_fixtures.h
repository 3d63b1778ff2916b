// Scene-test helpers: a scene whose bookkeeping the tests can read, objects,
// cameras, lights, curves and particle systems that count their deletions
// (the systems also their updates and draws), and emissive planes whose
// colour is exactly what they show when the scene has no lights.
#ifndef TESTS_KORVITE_SCENE_SCENE_FIXTURES_H
#define TESTS_KORVITE_SCENE_SCENE_FIXTURES_H

#include "common/color.h"
#include "gfx/curve.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/light.h"
#include "korvite/scene/primitives.h"
#include "korvite/scene/psys.h"
#include "korvite/scene/psys_globals.h"
#include "korvite/scene/scene.h"
#include "math/vector.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

class SceneView : public Scene {
public:
    using Scene::active_camera;
    using Scene::ambient_light;
    using Scene::auto_clear;
    using Scene::bg_color;
    using Scene::cube_cam;
    using Scene::first_render;
    using Scene::fog;
    using Scene::fog_color;
    using Scene::fog_far;
    using Scene::fog_near;
    using Scene::frame_count;
    using Scene::frame_poly_count;
    using Scene::halo_drawing;
    using Scene::halo_size;
    using Scene::lights;
};

// Each adds one to *deletions when it is destroyed.
class CountedPlane : public ObjPlane {
public:
    CountedPlane(int* deletions, float alpha = 1.0f)
        : ObjPlane(Vector3(0, 0, -1), Vector2(1, 1), 0), deletions(deletions) {
        get_material_ptr()->alpha = alpha;
    }
    ~CountedPlane() override { ++*deletions; }

private:
    int* deletions;
};

class CountedCamera : public TargetCamera {
public:
    explicit CountedCamera(int* deletions)
        : TargetCamera(Vector3(0, 0, -10), Vector3()), deletions(deletions) {}
    ~CountedCamera() override { ++*deletions; }

private:
    int* deletions;
};

class CountedLight : public PointLight {
public:
    explicit CountedLight(int* deletions, const Vector3& pos = Vector3())
        : PointLight(pos, Color(1, 1, 1, 1)), deletions(deletions) {}
    ~CountedLight() override { ++*deletions; }

private:
    int* deletions;
};

class CountedCurve : public CatmullRomSplineCurve {
public:
    explicit CountedCurve(int* deletions) : deletions(deletions) {}
    ~CountedCurve() override { ++*deletions; }

private:
    int* deletions;
};

// A system that counts its deletion and logs its updates, with the particle
// clock in ms, and its draws ("name update 1500", "name draw"), then goes on
// to the system's own; without a file it is empty until its parameters are
// set.
class CountedSystem : public ParticleSystem {
public:
    CountedSystem(int* deletions, std::vector<std::string>* log, const char* system_name)
        : ParticleSystem(nullptr), deletions(deletions), log(log) {
        name = system_name;
    }
    ~CountedSystem() override { ++*deletions; }

    void update(const Vector3& force) override {
        log->push_back(name + " update " + std::to_string(std::lround(psys::global_time * 1000)));
        ParticleSystem::update(force);
    }
    void draw() const override {
        log->push_back(name + " draw");
        ParticleSystem::draw();
    }

private:
    int* deletions;
    std::vector<std::string>* log;
};

// Long-lived, motionless, untextured camera-facing squares of side psize /
// 50, born 10 a second, whose colour replaces what lies behind them.
inline ParticleSysParams opaque_quads(float psize, const Color& colour) {
    ParticleSysParams p;
    p.life = Fuzzy(100, 0);
    p.friction = 1;
    p.big_particles = true;
    p.psize = Fuzzy(psize, 0);
    p.color_start = p.color_end = colour;
    p.blend_dest = BLEND_ZERO;
    p.birth_rate = Fuzzy(10, 0);
    return p;
}

// A square of side size at pos facing along normal, showing colour: its
// emission, with the rest of its material black.
inline Object* emissive_plane(const Vector3& pos, const Vector3& normal, float size,
                              const Color& colour) {
    Object* plane = new ObjPlane(normal, Vector2(size, size), 0);
    Material m(Color(0, 0, 0, 1));
    m.emissive_color = colour;
    plane->set_material(m);
    plane->set_position(pos, time_none);
    return plane;
}

// The camera of the pixel tests: from (0, 0, -10) at the origin, y up.
inline TargetCamera* front_camera() {
    return new TargetCamera(Vector3(0, 0, -10), Vector3());
}

// 0xAARRGGBB of an opaque colour, as an 8-bit frame buffer holds it.
inline std::uint32_t packed(const Color& c) {
    auto channel = [](float v) { return std::uint32_t(v * 255.0f + 0.5f); };
    return 0xFF000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

#endif
