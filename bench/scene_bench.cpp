// Scene rendering against Irrlicht 1.8 in the same run: 2000 small spheres
// from the mesh generator, half of them outside the view, three point lights
// and a target camera, drawn and presented by Scene::render and flip against
// Irrlicht's OpenGL driver drawing the same meshes as mesh scene nodes
// (lighting on, bounding-box frustum culling, static hardware buffers,
// beginScene, drawAll, endScene) in a window of the same size. Both keep
// transforms per node, cull by bounding volume and draw one buffer per mesh
// through the same Mesa driver. Also the same scene with one automatically
// updated 64x64 cube-mapped sphere. Needs a display (under Xvfb:
// with_display).
//
// Irrlicht opens its own window and GLX context and never makes that context
// current again itself, so each side makes its own context current before it
// runs.
#include "bench_context.h"
#include "korvite/draw.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/light.h"
#include "korvite/scene/primitives.h"
#include "korvite/scene/scene.h"
#include "korvite/texture.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <benchmark/benchmark.h>
#include <irrlicht/irrlicht.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int width = 640, height = 480;
const int columns = 50, rows = 40;
const float sphere_radius = 0.05f;
const int sphere_subdivisions = 5;
const float depth = 20.0f;
// The view is about 22 wide and 16.6 high at that depth: twice as wide as it
// places half the spheres outside it.
const float grid_width = 44.0f, grid_height = 16.0f;
const Vector3 light_positions[3] = {Vector3(-10, 5, 5), Vector3(10, 5, 5), Vector3(0, -5, 15)};
const float fov = 0.7853982f, aspect = 1.33333f;
// The engine's projection spreads aspect times the vertical angle across the
// width; Irrlicht's spreads aspect times its tangent. This aspect gives
// Irrlicht the same view.
const float irrlicht_aspect = std::tan(fov * aspect / 2) / std::tan(fov / 2);

Vector3 grid_position(int i) {
    const int c = i % columns, r = i / columns;
    return Vector3(-grid_width / 2 + grid_width * c / (columns - 1),
                   -grid_height / 2 + grid_height * r / (rows - 1), depth);
}

// What one context draws over its background: the pixels that are not black.
long lit_pixels() {
    static std::vector<std::uint32_t> px(std::size_t(width) * height);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
    long n = 0;
    for (std::uint32_t p : px) {
        n += (p & 0x00FFFFFF) != 0;
    }
    return n;
}

struct GLXCurrent {
    Display* display = nullptr;
    GLXDrawable drawable = 0;
    GLXContext context = nullptr;

    static GLXCurrent current() {
        return {glXGetCurrentDisplay(), glXGetCurrentDrawable(), glXGetCurrentContext()};
    }
    bool make_current() const { return glXMakeCurrent(display, drawable, context); }
};

struct EngineSide {
    BenchContext context{"scene_bench", width, height};
    GLXCurrent glx;
    std::unique_ptr<Scene> plain, mapped;
    std::unique_ptr<Texture> env;
    unsigned long sphere_triangles = 0;

    static std::unique_ptr<Scene> make_scene() {
        auto scene = std::make_unique<Scene>();
        scene->add_camera(new TargetCamera(Vector3(), Vector3(0, 0, 1)));
        for (const Vector3& p : light_positions) {
            scene->add_light(new PointLight(p, Color(1, 1, 1, 1)));
        }
        for (int i = 0; i < columns * rows; i++) {
            Object* s = new ObjSphere(sphere_radius, sphere_subdivisions);
            s->set_position(grid_position(i), time_none);
            scene->add_object(s);
        }
        return scene;
    }

    EngineSide() {
        if (!context.is_open()) {
            return;
        }
        glx = GLXCurrent::current();
        plain = make_scene();
        mapped = make_scene();
        env = std::make_unique<Texture>(64, 64, TEX_CUBE_MAP);
        Object* mirror = new ObjSphere(1.0f, 16);
        mirror->set_position(Vector3(0, 0, depth - 2), time_none);
        mirror->get_material_ptr()->specular_color = Color(0.5f, 0.5f, 0.5f, 1);
        mirror->get_material_ptr()->set_texture(env.get(), TEXTYPE_ENVMAP);
        mapped->add_object(mirror);
        sphere_triangles = (*plain->get_object_list()->begin())->get_triangle_count();
    }
};

EngineSide& engine() {
    static EngineSide side;
    return side;
}

struct IrrlichtSide {
    irr::IrrlichtDevice* device = nullptr;
    GLXCurrent glx;
    std::vector<irr::scene::ISceneNode*> nodes;

    IrrlichtSide() {
        using namespace irr;
        if (!engine().plain) {
            return;
        }
        const Object* first = *engine().plain->get_object_list()->begin();
        SIrrlichtCreationParameters params;
        params.DriverType = video::EDT_OPENGL;
        params.WindowSize = core::dimension2d<u32>(width, height);
        params.Bits = 24;
        params.ZBufferBits = 24;
        params.Stencilbuffer = true;
        params.Vsync = false;
        params.LoggingLevel = ELL_NONE;
        device = createDeviceEx(params);
        if (!device) {
            return;
        }
        const video::SExposedVideoData& data = device->getVideoDriver()->getExposedVideoData();
        glx.display = static_cast<Display*>(data.OpenGLLinux.X11Display);
        glx.drawable = data.OpenGLLinux.X11Window;
        glx.context = static_cast<GLXContext>(data.OpenGLLinux.X11Context);
        glx.make_current();

        scene::ISceneManager* smgr = device->getSceneManager();
        smgr->setAmbientLight(video::SColorf(0, 0, 0, 1));
        for (const Vector3& p : light_positions) {
            scene::ILightSceneNode* light = smgr->addLightSceneNode(
                nullptr, core::vector3df(p.x, p.y, p.z), video::SColorf(1, 1, 1, 1));
            // Constant attenuation only, as the engine's lights have.
            light->getLightData().Attenuation = core::vector3df(1, 0, 0);
            light->getLightData().AmbientColor = video::SColorf(0, 0, 0, 1);
        }
        scene::ICameraSceneNode* cam =
            smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, 1));
        cam->setFOV(fov);
        cam->setAspectRatio(irrlicht_aspect);
        cam->setNearValue(1.0f);
        cam->setFarValue(10000.0f);

        for (int i = 0; i < columns * rows; i++) {
            // A mesh of its own for every node, as every object has.
            scene::SMeshBuffer* buffer = new scene::SMeshBuffer;
            const Vertex* v = first->get_vertex_data();
            for (unsigned long k = 0; k < first->get_vertex_count(); k++) {
                buffer->Vertices.push_back(video::S3DVertex(
                    v[k].pos.x, v[k].pos.y, v[k].pos.z, v[k].normal.x, v[k].normal.y, v[k].normal.z,
                    video::SColor(255, 255, 255, 255), v[k].tex[0].u, v[k].tex[0].v));
            }
            const Triangle* t = first->get_triangle_data();
            for (unsigned long k = 0; k < first->get_triangle_count(); k++) {
                for (int j = 0; j < 3; j++) {
                    buffer->Indices.push_back(t[k].vertices[j]);
                }
            }
            buffer->recalculateBoundingBox();
            buffer->Material.Lighting = true;
            buffer->Material.SpecularColor = video::SColor(255, 0, 0, 0);
            scene::SMesh* mesh = new scene::SMesh;
            mesh->addMeshBuffer(buffer);
            buffer->drop();
            mesh->recalculateBoundingBox();
            mesh->setHardwareMappingHint(scene::EHM_STATIC);
            const Vector3 p = grid_position(i);
            scene::IMeshSceneNode* node =
                smgr->addMeshSceneNode(mesh, nullptr, -1, core::vector3df(p.x, p.y, p.z));
            mesh->drop();
            nodes.push_back(node);
            // Irrlicht 1.8's sphere culling culls nothing.
            node->setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
        }
    }
    ~IrrlichtSide() {
        if (device) {
            device->drop();
        }
    }
};

IrrlichtSide& irrlicht() {
    static IrrlichtSide side;
    return side;
}

void engine_frames(benchmark::State& state, bool cube_mapped) {
    EngineSide& e = engine();
    if (!e.plain) {
        state.SkipWithError("no graphics context");
        return;
    }
    e.glx.make_current();
    Scene& scene = cube_mapped ? *e.mapped : *e.plain;
    std::uint32_t t = 0;
    scene.render(t);
    state.counters["pixels"] = double(lit_pixels());
    for (auto _ : state) {
        t += 16;
        scene.render(t);
        flip();
    }
    if (!cube_mapped) {
        state.counters["drawn"] = double(scene.get_frame_poly_count() / e.sphere_triangles);
    }
}

void BM_scene_render(benchmark::State& state) {
    engine_frames(state, false);
}
BENCHMARK(BM_scene_render)->Unit(benchmark::kMillisecond);

void BM_irrlicht_draw_all(benchmark::State& state) {
    IrrlichtSide& irr = irrlicht();
    if (!irr.device) {
        state.SkipWithError("no Irrlicht OpenGL device");
        return;
    }
    irr.glx.make_current();
    irr::video::IVideoDriver* driver = irr.device->getVideoDriver();
    irr::scene::ISceneManager* smgr = irr.device->getSceneManager();
    const irr::video::SColor black(255, 0, 0, 0);
    driver->beginScene(true, true, black);
    smgr->drawAll();
    state.counters["pixels"] = double(lit_pixels());
    driver->endScene();
    for (auto _ : state) {
        driver->beginScene(true, true, black);
        smgr->drawAll();
        driver->endScene();
    }
    int drawn = 0;
    for (const irr::scene::ISceneNode* node : irr.nodes) {
        drawn += !smgr->isCulled(node);
    }
    state.counters["drawn"] = drawn;
}
BENCHMARK(BM_irrlicht_draw_all)->Unit(benchmark::kMillisecond);

void BM_scene_render_cube_mapped(benchmark::State& state) {
    engine_frames(state, true);
}
BENCHMARK(BM_scene_render_cube_mapped)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // The engine's context first: Irrlicht's sides are made from its meshes.
    engine();
    benchmark::RunSpecifiedBenchmarks();
    // Irrlicht's device goes while the engine's context is still there, and
    // the engine's objects while their context is current.
    if (irrlicht().device) {
        irrlicht().device->drop();
        irrlicht().device = nullptr;
    }
    engine().glx.make_current();
    engine().plain.reset();
    engine().mapped.reset();
    benchmark::Shutdown();
    return 0;
}
