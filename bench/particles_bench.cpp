// A particle system of about 10,000 live particles against Irrlicht 1.8's
// particle system doing the same in the same run: 2000 births a second living
// 4 to 6 s in a box of side 10, shot upwards at 30 units a second under a
// slight gravity and fading out. Each iteration advances both by 16 ms of
// simulated time after a warm-up of 10 s, and "per_sim_s" is the time per
// simulated second: ours steps every 1/30 s (about every other call), the
// peer every call. The updates compare alike: ours alone, the peer's
// doParticleSystem alone (emission, affectors and motion, no vertices).
// Update and draw compare unlike work, for information only: ours draws point
// sprites into the GL harness's context (under Xvfb: with_display), while
// the peer's drawAll on its null driver only builds four camera-facing
// vertices per particle. The context's log files and the particle-system
// file go to a scratch directory.
#include "korvite/scene/psys.h"

#include "bench_context.h"
#include "irrlicht_null.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/psys_globals.h"
#include "korvite/texture.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::uint32_t frame_ms = 16;
const std::uint32_t warm_up_ms = 10000;

// Velocities are per 1/30 s step: 1 a step is Irrlicht's 0.03 a millisecond.
// A size of 10 draws one-pixel sprites 100 units away, so that the
// rasteriser, which the null driver does not have, costs next to nothing.
const char* const psys_text = "birth-rate:2000\n"
                              "life:5\n"
                              "life-r:2\n"
                              "spawn_off-r:10,10,10\n"
                              "shoot:0,1,0\n"
                              "grav:0,-0.01,0\n"
                              "psize:10\n"
                              "color_start:1,1,1,1\n"
                              "color_end:1,1,1,0\n";

struct Counted : ParticleSystem {
    explicit Counted(const char* file) : ParticleSystem(file) {}
    double live() const { return static_cast<double>(particles.size()); }
};

Texture* white_texture() {
    static std::unique_ptr<Texture> t = [] {
        std::vector<std::uint32_t> pixels(16 * 16, 0xFFFFFFFF);
        auto tex = std::make_unique<Texture>(-1, -1, TEX_2D);
        tex->set_pixel_data(pixels.data(), 16, 16, CUBE_POSITIVE_X);
        return tex;
    }();
    return t.get();
}

std::unique_ptr<Counted> make_system() {
    std::FILE* fp = std::fopen("bench.psys", "w");
    if (!fp) {
        return nullptr;
    }
    std::fputs(psys_text, fp);
    std::fclose(fp);
    auto ps = std::make_unique<Counted>("bench.psys");
    ps->get_params()->tex = white_texture();
    return ps;
}

// Seconds of the benchmark per second of simulated time.
void per_simulated_second(benchmark::State& state) {
    state.counters["per_sim_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frame_ms / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void step(Counted& ps, std::uint32_t t, bool draw) {
    psys::set_global_time(t);
    ps.update(Vector3());
    if (draw) {
        ps.draw();
        glFinish();
    }
}

void ours(benchmark::State& state, bool draw) {
    std::unique_ptr<Counted> ps = make_system();
    if (!ps) {
        state.SkipWithError("cannot write the particle-system file");
        return;
    }
    std::uint32_t t = 0;
    for (; t < warm_up_ms; t += frame_ms) {
        step(*ps, t, draw);
    }
    for (auto _ : state) {
        t += frame_ms;
        step(*ps, t, draw);
    }
    state.counters["live"] = ps->live();
    per_simulated_second(state);
}

void BM_korvite_update_draw(benchmark::State& state) {
    ours(state, true);
}
BENCHMARK(BM_korvite_update_draw)->Unit(benchmark::kMicrosecond);

void BM_korvite_update(benchmark::State& state) {
    ours(state, false);
}
BENCHMARK(BM_korvite_update)->Unit(benchmark::kMicrosecond);

// The peer's device, camera and system; update alone runs the system's own
// step, doParticleSystem, as drawAll runs it before building the vertices.
void irrlicht(benchmark::State& state, bool draw) {
    using namespace irr;
    IrrlichtDevice* device = create_null_device();
    if (!device) {
        state.SkipWithError("no Irrlicht null device");
        return;
    }
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* smgr = device->getSceneManager();
    smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, -100), core::vector3df(0, 0, 0));
    scene::IParticleSystemSceneNode* ps = smgr->addParticleSystemSceneNode(false);
    scene::IParticleEmitter* emitter = ps->createBoxEmitter(
        core::aabbox3df(-5, -5, -5, 5, 5, 5), core::vector3df(0, 0.03f, 0), 2000, 2000,
        video::SColor(255, 255, 255, 255), video::SColor(255, 255, 255, 255), 4000, 6000);
    ps->setEmitter(emitter);
    emitter->drop();
    scene::IParticleAffector* fade = ps->createFadeOutParticleAffector();
    ps->addAffector(fade);
    fade->drop();
    scene::IParticleAffector* gravity = ps->createGravityAffector(core::vector3df(0, -0.01f, 0));
    ps->addAffector(gravity);
    gravity->drop();

    ITimer* timer = device->getTimer();
    timer->stop();
    u32 t = 0;
    auto draw_all = [&] {
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        smgr->drawAll();
        driver->endScene();
    };
    auto frame = [&] {
        t += frame_ms;
        timer->setTime(t);
        if (draw) {
            draw_all();
        } else {
            ps->doParticleSystem(t);
        }
    };
    while (t < warm_up_ms) {
        frame();
    }
    for (auto _ : state) {
        frame();
    }
    // Two triangles a particle; drawAll at the same time moves nothing.
    if (!draw) {
        draw_all();
    }
    state.counters["live"] = driver->getPrimitiveCountDrawn() / 2.0;
    per_simulated_second(state);
    device->drop();
}

void BM_irrlicht_update(benchmark::State& state) {
    irrlicht(state, false);
}
BENCHMARK(BM_irrlicht_update)->Unit(benchmark::kMicrosecond);

void BM_irrlicht_draw_all(benchmark::State& state) {
    irrlicht(state, true);
}
BENCHMARK(BM_irrlicht_draw_all)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BenchContext context("particles_bench", 256, 256);
    if (!context.is_open()) {
        return 1;
    }
    // The peer's camera: 100 units in front of the origin, looking at it.
    TargetCamera camera(Vector3(0, 0, -100), Vector3(0, 0, 0));
    camera.set_aspect(1);
    camera.activate(0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
