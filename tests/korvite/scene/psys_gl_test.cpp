#include "korvite/scene/psys.h"

#include "common/config_parser.h"
#include "gfx/curve.h"
#include "korvite/draw.h"
#include "korvite/glext.h"
#include "korvite/render_state.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/psys_globals.h"
#include "korvite/texture.h"
#include "math/scalar.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"
#include "support/gl_state.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Particle systems updated on a driven particle clock and drawn into the
// 256x256 test window. The camera is at (0, 0, -10) looking at the origin with
// a 90 degree view: at depth 0 the window spans -10..10 in x and y, 12.8
// pixels a unit, and a point sprite of size s is s pixels wide.

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

const float px_per_unit = 12.8f;

// The protected state, for the tests to read.
struct Probe : ParticleSystem {
    Probe() : ParticleSystem(nullptr) {}
    explicit Probe(const char* file) : ParticleSystem(file) {}
    using ParticleSystem::curr_pos;
    using ParticleSystem::fraction;
    using ParticleSystem::last_update;
    using ParticleSystem::particles;
    using ParticleSystem::ready;
};

void at(ParticleSystem& ps, std::uint32_t msec) {
    psys::set_global_time(msec);
    ps.update(Vector3());
}

// The emitter moves from `from` (its first update, at 1 s) to `to` (its
// second, at 1.1 s), which gives birth to n particles evenly spaced from
// `from` towards `to`; the birth rate is then set to 0.
void born_along(Probe& ps, const Vector3& from, const Vector3& to, int n) {
    ps.set_position(from, time_none);
    ps.get_params()->birth_rate = Fuzzy(n * 10.0f, 0);
    at(ps, 1000);
    ps.set_position(to, time_none);
    at(ps, 1100);
    ps.get_params()->birth_rate = Fuzzy(0, 0);
}

// Long-lived, motionless particles.
ParticleSysParams still() {
    ParticleSysParams p;
    p.life = Fuzzy(100, 0);
    p.friction = 1;
    return p;
}

std::unique_ptr<Texture> white_texture() {
    std::vector<std::uint32_t> pixels(16 * 16, 0xFFFFFFFF);
    auto t = std::make_unique<Texture>(-1, -1, TEX_2D);
    t->set_pixel_data(pixels.data(), 16, 16, CUBE_POSITIVE_X);
    return t;
}

// Pixels in row y, columns [x0, x1), that are not the background.
int lit(int y, int x0, int x1, std::uint32_t background = black) {
    std::vector<std::uint32_t> line = read_pixels(x0, y, x1 - x0, 1);
    return static_cast<int>(line.size() - std::count(line.begin(), line.end(), background));
}

// The same down column x, rows [y0, y1).
int lit_column(int x, int y0, int y1, std::uint32_t background = black) {
    std::vector<std::uint32_t> column = read_pixels(x, y0, 1, y1 - y0);
    return static_cast<int>(column.size() - std::count(column.begin(), column.end(), background));
}

int screen_x(float x) {
    return static_cast<int>(std::lround(128 + x * px_per_unit));
}

class PsysTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        caps = korvite_state::sys_caps;
        std::srand(1);
        psys::set_global_time(0);
        camera = std::make_unique<TargetCamera>(Vector3(0, 0, -10), Vector3(0, 0, 0));
        camera->set_fov(half_pi);
        camera->set_aspect(1);
        camera->set_clipping_planes(1, 100);
        camera->activate(0);
        clear(Color(0, 0, 0));
        clear_zbuffer(1);
    }
    void TearDown() override {
        korvite_state::sys_caps = caps;
        // A particle-system file leaves the parser at ':' and '#'.
        set_parser_state(0, '=');
        set_parser_state(1, ';');
        GLTest::TearDown();
    }

    SysCaps caps;
    std::unique_ptr<TargetCamera> camera;
};

TEST_F(PsysTest, BirthsCarryTheirFractionBetweenUpdates) {
    Probe ps;
    ParticleSysParams p = still();
    p.birth_rate = Fuzzy(6, 0);
    ps.set_params(p);
    struct Step {
        std::uint32_t msec;
        std::size_t born; // in this update
        float fraction;
    };
    const Step steps[] = {{1000, 0, 0}, {1250, 2, -0.5f}, {1500, 2, -1.0f}, {1750, 1, -0.5f}};
    std::size_t total = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.msec);
        at(ps, s.msec);
        total += s.born;
        EXPECT_EQ(ps.particles.size(), total);
        EXPECT_FLOAT_EQ(ps.fraction, s.fraction);
        EXPECT_FLOAT_EQ(ps.last_update, s.msec / 1000.0f);
    }
}

// Ten births a second, each moving one unit along x a step (three steps in
// 0.1 s).
class StepTest : public PsysTest {
protected:
    void SetUp() override {
        PsysTest::SetUp();
        // Made with the context: the constructor reads the capabilities.
        system = std::make_unique<Probe>();
        ParticleSysParams p = still();
        p.birth_rate = Fuzzy(10, 0);
        p.shoot = FuzzyVec3(Fuzzy(1, 0), Fuzzy(0, 0), Fuzzy(0, 0));
        ps().set_params(p);
        at(ps(), 1000);
        at(ps(), 1100);
        ASSERT_EQ(ps().particles.size(), 1u);
        ASSERT_FLOAT_EQ(x(0), 3);
    }
    Probe& ps() { return *system; }
    float x(int i) { return ps().particles[i]->get_position(time_none).x; }

    std::unique_ptr<Probe> system;
};

TEST_F(StepTest, UnderHalfAStepNothingHappensAndTheTimeAccumulates) {
    at(ps(), 1110);
    EXPECT_EQ(ps().particles.size(), 1u);
    EXPECT_FLOAT_EQ(x(0), 3);
    EXPECT_FLOAT_EQ(ps().last_update, 1.1f);
    // The next update covers the whole 0.1 s since 1.1 s.
    at(ps(), 1200);
    ASSERT_EQ(ps().particles.size(), 2u);
    EXPECT_FLOAT_EQ(x(0), 6);
    EXPECT_FLOAT_EQ(x(1), 3);
}

// A part started again sets its clock back: what was born after the new time
// belongs to a play that is over.
TEST_F(StepTest, ClockSetBackGivesNoBirthsAndNoStepsAndDropsTheLaterBorn) {
    // Back to a time after the particle's birth: it stays, unmoved.
    at(ps(), 1050);
    ASSERT_EQ(ps().particles.size(), 1u);
    EXPECT_FLOAT_EQ(x(0), 3);
    EXPECT_FLOAT_EQ(ps().last_update, 1.05f);
    // Back before its birth at 1 s: it is removed.
    at(ps(), 500);
    EXPECT_TRUE(ps().particles.empty());
    EXPECT_FLOAT_EQ(ps().last_update, 0.5f);
    // From the new time on it runs again.
    at(ps(), 600);
    ASSERT_EQ(ps().particles.size(), 1u);
    EXPECT_FLOAT_EQ(ps().particles[0]->birth_time, 0.5f);
    EXPECT_FLOAT_EQ(x(0), 3);
}

TEST_F(PsysTest, ParticleLivesUntilItsAgeReachesItsLifespan) {
    Probe ps;
    ParticleSysParams p = still();
    p.life = Fuzzy(1, 0);
    ps.set_params(p);
    ps.get_params()->birth_rate = Fuzzy(10, 0);
    at(ps, 2000);
    at(ps, 2100);
    ps.get_params()->birth_rate = Fuzzy(0, 0);
    ASSERT_EQ(ps.particles.size(), 1u);
    EXPECT_FLOAT_EQ(ps.particles[0]->birth_time, 2);

    at(ps, 2999);
    EXPECT_EQ(ps.particles.size(), 1u);
    EXPECT_TRUE(ps.particles[0]->alive());
    // Less than half a step later: no update happens, so it is not removed
    // yet, though no longer alive.
    at(ps, 3000);
    ASSERT_EQ(ps.particles.size(), 1u);
    EXPECT_FALSE(ps.particles[0]->alive());
    at(ps, 3020);
    EXPECT_TRUE(ps.particles.empty());
}

TEST_F(PsysTest, LifeZeroParticlesDieBeforeTheyAreDrawn) {
    Probe ps;
    ParticleSysParams p = still();
    p.life = Fuzzy(0, 0);
    p.psize = Fuzzy(40, 0);
    p.birth_rate = Fuzzy(100, 0);
    ps.set_params(p);
    for (std::uint32_t t = 1000; t <= 1500; t += 100) {
        at(ps, t);
        EXPECT_TRUE(ps.particles.empty()) << t;
        ps.draw();
    }
    EXPECT_TRUE(region_is(0, 0, 256, 256, black));
}

// Born at 1 s, seen at 2 s with a life of 2 s: half way.
TEST_F(PsysTest, ColourSizeAndAngleAtHalfAge) {
    struct Case {
        const char* name;
        float psize_end;
        float size;
    };
    const Case cases[] = {
        {"end size -1 keeps the birth size", -1, 20},
        {"end size 0 shrinks to nothing", 0, 10},
        {"end size above", 40, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe ps;
        ParticleSysParams p = still();
        p.life = Fuzzy(2, 0);
        p.psize = Fuzzy(20, 0);
        p.psize_end = c.psize_end;
        p.color_start = Color(1, 0, 0, 1);
        p.color_end = Color(0, 0.5f, 1, 0);
        p.rot = 2;
        p.glob_rot = 0.25f;
        ps.set_params(p);
        born_along(ps, Vector3(), Vector3(), 1);
        at(ps, 2000);
        ASSERT_EQ(ps.particles.size(), 1u);
        const BillboardParticle& b = *ps.particles[0];
        EXPECT_FLOAT_EQ(b.start_size, 20);
        EXPECT_FLOAT_EQ(b.size, c.size);
        EXPECT_FLOAT_EQ(b.color.r, 0.5f);
        EXPECT_FLOAT_EQ(b.color.g, 0.25f);
        EXPECT_FLOAT_EQ(b.color.b, 0.5f);
        EXPECT_FLOAT_EQ(b.color.a, 0.5f);
        // The start angle is the system angle at birth: 1 s at 0.25 rad/s.
        EXPECT_FLOAT_EQ(b.start_angle, 0.25f);
        EXPECT_FLOAT_EQ(b.angle, 1 * 2 + 0.25f);
    }
}

// The draws of one update: the birth rate; then per birth the spawn offset
// (z, y, x), the curve parameter (only with a curve), the size, the velocity
// (z, y, x) and the life.
TEST_F(PsysTest, RandomDrawsComeInTheirOrder) {
    CatmullRomSplineCurve curve;
    curve.add_control_point(Vector3(0, 0, 0));
    curve.add_control_point(Vector3(10, 0, 0));
    for (bool with_curve : {true, false}) {
        SCOPED_TRACE(with_curve ? "with a curve" : "without a curve");
        ParticleSysParams p;
        p.friction = 1;
        p.birth_rate = Fuzzy(20, 0.001f);
        p.spawn_offset = FuzzyVec3(Fuzzy(1, 0.5f), Fuzzy(2, 0.25f), Fuzzy(3, 0.125f));
        p.spawn_offset_curve = with_curve ? &curve : nullptr;
        p.psize = Fuzzy(20, 4);
        p.shoot = FuzzyVec3(Fuzzy(0.1f, 0.02f), Fuzzy(0.2f, 0.04f), Fuzzy(0.3f, 0.08f));
        p.life = Fuzzy(50, 10);

        // Each draw as Fuzzy makes it.
        auto draw = [](float num, float range) { return frand(range) + num - range * 0.5f; };
        std::srand(1234);
        draw(20, 0.001f);
        draw(20, 0.001f);
        struct Birth {
            Vector3 position, velocity;
            float size, life;
        };
        std::vector<Birth> expected;
        for (int k = 0; k < 2; ++k) {
            const float oz = draw(3, 0.125f), oy = draw(2, 0.25f), ox = draw(1, 0.5f);
            Vector3 off(ox, oy, oz);
            if (with_curve) {
                off += curve(draw(0.5f, 1));
            }
            const float size = draw(20, 4);
            const float vz = draw(0.3f, 0.08f), vy = draw(0.2f, 0.04f), vx = draw(0.1f, 0.02f);
            const Vector3 v(vx, vy, vz);
            // Three steps of the velocity.
            const float life = draw(50, 10);
            expected.push_back({off + v * 3, v, size, life});
        }

        std::srand(1234);
        Probe ps;
        ps.set_params(p);
        at(ps, 1000);
        at(ps, 1100);
        ASSERT_EQ(ps.particles.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            const BillboardParticle& b = *ps.particles[k];
            const Vector3 pos = b.get_position(time_none);
            EXPECT_NEAR(pos.x, expected[k].position.x, 1e-5);
            EXPECT_NEAR(pos.y, expected[k].position.y, 1e-5);
            EXPECT_NEAR(pos.z, expected[k].position.z, 1e-5);
            EXPECT_FLOAT_EQ(b.velocity.x, expected[k].velocity.x);
            EXPECT_FLOAT_EQ(b.velocity.y, expected[k].velocity.y);
            EXPECT_FLOAT_EQ(b.velocity.z, expected[k].velocity.z);
            EXPECT_FLOAT_EQ(b.start_size, expected[k].size);
            EXPECT_FLOAT_EQ(b.lifespan, expected[k].life);
        }
        EXPECT_FLOAT_EQ(ps.particles[0]->birth_time, 1.0f);
        EXPECT_FLOAT_EQ(ps.particles[1]->birth_time, 1.05f);
    }
}

// A quarter turn about y from a rotation controller: x goes to -z, z to x.
TEST_F(PsysTest, EmitterRotationTurnsOffsetAndVelocity) {
    MotionController turn(CTRL_LIN, TIME_FREE);
    turn.set_origin(Vector3(0, half_pi, 0));
    turn.set_slope(Vector3(0, 0, 0));
    Probe ps;
    ps.add_controller(turn, CTRL_ROTATION);
    ParticleSysParams p = still();
    p.spawn_offset = FuzzyVec3(Fuzzy(2, 0), Fuzzy(1, 0), Fuzzy(0, 0));
    p.shoot = FuzzyVec3(Fuzzy(0, 0), Fuzzy(0, 0), Fuzzy(0.5f, 0));
    ps.set_params(p);
    born_along(ps, Vector3(5, 0, 0), Vector3(5, 0, 0), 1);
    ASSERT_EQ(ps.particles.size(), 1u);
    const BillboardParticle& b = *ps.particles[0];
    EXPECT_NEAR(b.velocity.x, 0.5f, 1e-6);
    EXPECT_NEAR(b.velocity.y, 0, 1e-6);
    EXPECT_NEAR(b.velocity.z, 0, 1e-6);
    // Born at the emitter plus the turned offset, then three steps.
    const Vector3 pos = b.get_position(time_none);
    EXPECT_NEAR(pos.x, 5 + 1.5f, 1e-5);
    EXPECT_NEAR(pos.y, 1, 1e-5);
    EXPECT_NEAR(pos.z, -2, 1e-5);
    // The particle takes the emitter's rotation.
    const Quaternion q = b.get_rotation(time_none), e = ps.get_rotation(1100);
    EXPECT_FLOAT_EQ(q.s, e.s);
    EXPECT_FLOAT_EQ(q.v.y, e.v.y);
}

TEST_F(PsysTest, BirthsAreSpreadAlongThePathAndInTime) {
    Probe ps;
    ps.set_params(still());
    born_along(ps, Vector3(-4, 2, 0), Vector3(4, -2, 8), 4);
    ASSERT_EQ(ps.particles.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const Vector3 pos = ps.particles[k]->get_position(time_none);
        EXPECT_NEAR(pos.x, -4 + 2 * k, 1e-5);
        EXPECT_NEAR(pos.y, 2 - k, 1e-5);
        EXPECT_NEAR(pos.z, 2 * k, 1e-5);
        EXPECT_NEAR(ps.particles[k]->birth_time, 1 + 0.025f * k, 1e-6);
    }
}

TEST_F(PsysTest, SpawnCurvePointIsAddedToTheOffset) {
    CatmullRomSplineCurve curve;
    curve.add_control_point(Vector3(0, 0, 0));
    curve.add_control_point(Vector3(0, 6, 0));
    Probe ps;
    ParticleSysParams p = still();
    p.spawn_offset_curve = &curve;
    p.spawn_curve_t = Fuzzy(1, 0); // the curve's end
    p.spawn_offset = FuzzyVec3(Fuzzy(1, 0), Fuzzy(0, 0), Fuzzy(0, 0));
    ps.set_params(p);
    born_along(ps, Vector3(), Vector3(), 1);
    ASSERT_EQ(ps.particles.size(), 1u);
    const Vector3 pos = ps.particles[0]->get_position(time_none);
    EXPECT_NEAR(pos.x, 1, 1e-5);
    EXPECT_NEAR(pos.y, 6, 1e-5);
}

TEST_F(PsysTest, OtherParticleTypeEndsTheProgramAtABirth) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            remove_dir_at_exit();
            Probe ps;
            ps.set_params(still());
            ps.set_particle_type(static_cast<ParticleType>(2));
            born_along(ps, Vector3(), Vector3(), 1);
        },
        testing::ExitedWithCode(255), "Only billboarded particles implemented currently");
}

// Hostile settings cost bounded work: births are limited per update and in
// number, each limit reported once; a NaN rate gives no births.
TEST_F(PsysTest, BirthsAreLimited) {
    Probe ps;
    ParticleSysParams p = still();
    p.life = Fuzzy(1e30f, 0);
    p.birth_rate = Fuzzy(1e30f, 0);
    ps.set_params(p);
    CaptureStderr();
    // A busy system's first update counts from -1 s, but makes nothing: no
    // limit is reached there.
    Probe busy;
    ParticleSysParams b = still();
    b.birth_rate = Fuzzy(6000, 0);
    busy.set_params(b);
    at(busy, 5000);
    at(busy, 5100);
    EXPECT_EQ(busy.particles.size(), 600u);

    at(ps, 1000);
    at(ps, 1100);
    EXPECT_EQ(ps.particles.size(), 10000u);
    std::uint32_t t = 1100;
    while (ps.particles.size() < max_live_particles && t < 5000) {
        t += 100;
        at(ps, t);
    }
    at(ps, t + 100);
    std::string err = GetCapturedStderr();
    EXPECT_EQ(ps.particles.size(), max_live_particles);
    EXPECT_TRUE(std::isfinite(ps.fraction));
    auto count = [&err](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = err.find(text); at != std::string::npos;
             at = err.find(text, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count("W: particle system: "), 2u) << err;
    EXPECT_EQ(count("limited to 10000"), 1u) << err;
    EXPECT_EQ(count("further births skipped"), 1u) << err;

    Probe nan_rate;
    p.birth_rate = Fuzzy(NAN, 0);
    nan_rate.set_params(p);
    at(nan_rate, 1000);
    at(nan_rate, 1100);
    EXPECT_TRUE(nan_rate.particles.empty());
    EXPECT_FALSE(std::isnan(nan_rate.fraction));
}

// Sizes are born as the file gives them up to a limit far beyond any that a
// system draws, which only keeps the arithmetic finite; beyond it they are
// born at the limit, reported once per system however many particles it
// touches. A NaN stays. Lives have no limit: any life is born as given.
TEST_F(PsysTest, SizesBeyondTheLimitAreLimitedAndLivesAreNot) {
    const float size = max_particle_size;
    EXPECT_GE(size, 240000);
    struct Case {
        const char* name;
        float psize, psize_end, life;
        float start_size, end_size;
        const char* warnings;
    };
    const Case cases[] = {
        {"the largest of the data and beyond", 2400, 300, 1000, 2400, 300, ""},
        {"at the limit", size, size, 600, size, size, ""},
        {"far beyond", 1e38f, -1, 1e38f, size, size,
         "W: particle system: particle size 1e+38 limited to 1e+06\n"},
        {"end size beyond", 20, 3e38f, 5, 20, size,
         "W: particle system: particle size 3e+38 limited to 1e+06\n"},
        {"negative beyond", -1e38f, 0, 5, -size, 0,
         "W: particle system: particle size -1e+38 limited to 1e+06\n"},
        {"not a number", NAN, -1, 5, NAN, NAN, ""},
        {"an endless life", 20, -1, INFINITY, 20, 20, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe ps;
        ParticleSysParams p = still();
        p.psize = Fuzzy(c.psize, 0);
        p.psize_end = c.psize_end;
        p.life = Fuzzy(c.life, 0);
        p.birth_rate = Fuzzy(20, 0);
        ps.set_params(p);
        CaptureStderr();
        for (std::uint32_t t = 1000; t <= 1200; t += 100) {
            at(ps, t);
        }
        EXPECT_EQ(GetCapturedStderr(), c.warnings);
        ASSERT_EQ(ps.particles.size(), 4u);
        auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        for (const std::unique_ptr<BillboardParticle>& b : ps.particles) {
            EXPECT_TRUE(same(b->start_size, c.start_size)) << b->start_size;
            EXPECT_TRUE(same(b->end_size, c.end_size)) << b->end_size;
            EXPECT_EQ(b->lifespan, c.life);
        }
    }

    // A negative or NaN life dies at once, as any life of 0 or less.
    for (float life : {-1e38f, -1.0f, NAN}) {
        SCOPED_TRACE(life);
        Probe ps;
        ParticleSysParams p = still();
        p.life = Fuzzy(life, 0);
        p.birth_rate = Fuzzy(20, 0);
        ps.set_params(p);
        CaptureStderr();
        at(ps, 1000);
        at(ps, 1100);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_TRUE(ps.particles.empty());
    }
}

// A clock set back, as when the script starts a part again, gives a negative
// count of births: nothing is born, and there is no flood to report.
TEST_F(PsysTest, ClockSetBackMakesNoBirthsAndNoWarning) {
    Probe ps;
    ParticleSysParams p = still();
    p.life = Fuzzy(100, 0);
    p.birth_rate = Fuzzy(1e6f, 0);
    ps.set_params(p);
    at(ps, 20000);
    CaptureStderr();
    at(ps, 100);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_TRUE(ps.particles.empty());
    EXPECT_TRUE(std::isfinite(ps.fraction));
}

// The end of the millisecond clock: the emitter's time stays a keyed time.
TEST_F(PsysTest, LastClockTimeUpdates) {
    Probe ps;
    ParticleSysParams p = still();
    p.birth_rate = Fuzzy(10, 0);
    ps.set_params(p);
    ps.set_position(Vector3(1, 2, 3), time_none);
    at(ps, 0xFFFFF000u);
    at(ps, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(ps.curr_pos.y, 2);
    EXPECT_FALSE(ps.particles.empty());
}

// Sprites and the batch they share.

TEST_F(PsysTest, TexturedSpriteIsItsSizeInPixels) {
    ASSERT_TRUE(korvite_state::sys_caps.point_sprites);
    std::unique_ptr<Texture> white = white_texture();
    Probe ps;
    ParticleSysParams p = still();
    p.tex = white.get();
    p.psize = Fuzzy(20, 0);
    p.color_start = p.color_end = Color(1, 0, 0, 1);
    ps.set_params(p);
    born_along(ps, Vector3(), Vector3(), 1);
    ps.draw();
    EXPECT_TRUE(pixel_near(read_pixel(128, 128), red));
    EXPECT_NEAR(lit(128, 0, 256), 20, 2);
    EXPECT_NEAR(lit_column(128, 0, 256), 20, 2);
}

// Two particles 6 units apart, born half a second apart with sizes growing
// from 10 to 30 over 2 s: 20 and 15 at 2 s. Without a rotation or size range
// the batch takes the oldest particle's size for both.
TEST_F(PsysTest, VolatileParticlesHaveSizesOfTheirOwn) {
    struct Case {
        const char* name;
        float rot;
        int left, right; // pixel widths
    };
    const Case cases[] = {{"one batch", 0, 20, 20}, {"volatile", 1, 20, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(Color(0, 0, 0));
        Probe ps;
        ParticleSysParams p = still();
        p.psize = Fuzzy(10, 0);
        p.psize_end = 30;
        p.life = Fuzzy(2, 0);
        p.rot = c.rot;
        p.birth_rate = Fuzzy(2, 0);
        p.color_start = p.color_end = Color(0, 1, 0, 1);
        ps.set_params(p);
        ps.set_position(Vector3(-3, 0, 0), time_none);
        at(ps, 1000);
        ps.set_position(Vector3(3, 0, 0), time_none);
        at(ps, 1500);
        at(ps, 2000);
        ASSERT_EQ(ps.particles.size(), 2u);
        ps.draw();
        EXPECT_NEAR(lit(128, 0, 128), c.left, 1);
        EXPECT_NEAR(lit(128, 128, 256), c.right, 1);
        EXPECT_TRUE(pixel_near(read_pixel(screen_x(-3), 128), green));
        EXPECT_TRUE(pixel_near(read_pixel(screen_x(3), 128), green));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(PsysTest, UntexturedParticlesDrawInTheirColours) {
    struct Case {
        const char* name;
        bool big;
    };
    for (const Case& c : {Case{"points", false}, Case{"quads", true}}) {
        SCOPED_TRACE(c.name);
        clear(Color(0, 0, 0));
        Probe ps;
        ParticleSysParams p = still();
        p.psize = Fuzzy(100, 0);
        p.big_particles = c.big;
        p.color_start = p.color_end = Color(0, 0, 1, 1);
        ps.set_params(p);
        born_along(ps, Vector3(), Vector3(), 1);
        ps.draw();
        EXPECT_TRUE(pixel_near(read_pixel(128, 128), blue));
        // A point is its size in pixels (clamped), a quad psize / 50 units wide.
        EXPECT_NEAR(lit(128, 0, 256), c.big ? 2 * px_per_unit : 100, 2);
    }
}

// Quads: each faces the camera whatever was drawn before it.

// Three quads of side 5 at x = -6, 0 and 6: the middle one is 64 pixels
// square, and the outer two, each turned towards the camera, are mirror
// images of each other.
TEST_F(PsysTest, BillboardsAreEqualCameraFacingSquares) {
    std::unique_ptr<Texture> white = white_texture();
    struct Case {
        const char* name;
        bool big_particles, point_caps;
    };
    const Case cases[] = {
        {"big particles", true, true},
        {"no point sprites nor point parameters", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(Color(0, 0, 0));
        korvite_state::sys_caps.point_sprites = c.point_caps;
        korvite_state::sys_caps.point_params = c.point_caps;
        Probe ps;
        ParticleSysParams p = still();
        p.tex = white.get();
        p.psize = Fuzzy(250, 0);
        p.big_particles = c.big_particles;
        p.color_start = p.color_end = Color(1, 0, 0, 1);
        ps.set_params(p);
        born_along(ps, Vector3(-6, 0, 0), Vector3(12, 0, 0), 3);
        ASSERT_EQ(ps.particles.size(), 3u);
        ps.draw();
        const int left = lit(128, 0, 96), middle = lit(128, 96, 160), right = lit(128, 160, 256);
        EXPECT_NEAR(middle, 64, 2);
        EXPECT_NEAR(lit_column(128, 0, 256), 64, 2);
        EXPECT_NEAR(left, right, 1);
        EXPECT_GT(left, 40);
        EXPECT_NEAR(lit_column(screen_x(-6), 0, 256), lit_column(screen_x(6), 0, 256), 1);
        EXPECT_TRUE(pixel_near(read_pixel(128, 128), red));
    }
}

// The halo sits at the emitter, turned to the camera after a quad drawn
// elsewhere, also with no particles at all.
TEST_F(PsysTest, HaloIsDrawnAtTheEmitter) {
    std::unique_ptr<Texture> white = white_texture();
    for (int particles : {0, 1}) {
        SCOPED_TRACE(particles);
        clear(Color(0, 0, 0));
        Probe ps;
        ParticleSysParams p = still();
        p.big_particles = true;
        p.psize = Fuzzy(125, 0);
        p.color_start = p.color_end = Color(1, 0, 0, 1);
        p.halo = white.get();
        p.halo_size = Fuzzy(250, 0);
        p.halo_color = Color(0, 0, 1, 1);
        ps.set_params(p);
        born_along(ps, Vector3(-6, 0, 0), Vector3(0, 0, 0), particles);
        ASSERT_EQ(ps.particles.size(), std::size_t(particles));
        ps.draw();
        EXPECT_TRUE(pixel_near(read_pixel(128, 128), blue));
        EXPECT_NEAR(lit(128, 96, 160), 64, 2);
        EXPECT_NEAR(lit_column(128, 0, 256), 64, 2);
        EXPECT_EQ(lit(128, 0, 64) > 0, particles > 0);
    }
}

TEST_F(PsysTest, BlendFactorsMixWithTheBackground) {
    struct Case {
        const char* name;
        BlendingFactor dest;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"additive", BLEND_ONE, 0xFFFF8080},
        {"one minus source alpha", BLEND_ONE_MINUS_SRC_ALPHA, 0xFFBF4040},
    };
    std::unique_ptr<Texture> white = white_texture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(Color(0.5f, 0.5f, 0.5f));
        Probe ps;
        ParticleSysParams p = still();
        p.tex = white.get();
        p.psize = Fuzzy(20, 0);
        p.color_start = p.color_end = Color(1, 0, 0, 0.5f);
        p.blend_dest = c.dest;
        ps.set_params(p);
        born_along(ps, Vector3(), Vector3(), 1);
        ps.draw();
        EXPECT_TRUE(pixel_near(read_pixel(128, 128), c.expected, 2));
        EXPECT_TRUE(pixel_near(read_pixel(20, 20), 0xFF808080, 1));
    }
}

// What a draw leaves: the drawers after it set their own state, but rely on
// these.
TEST_F(PsysTest, DrawLeavesTheStateItPromises) {
    std::unique_ptr<Texture> white = white_texture();
    struct Case {
        const char* name;
        bool tex, big, volatile_sizes, halo;
    };
    const Case cases[] = {
        {"textured sprites", true, false, false, false},
        {"textured quads", true, true, false, false},
        {"untextured volatile sprites", false, false, true, false},
        {"untextured volatile quads", false, true, true, false},
        {"halo only", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe ps;
        ParticleSysParams p = still();
        p.tex = c.tex ? white.get() : nullptr;
        p.big_particles = c.big;
        p.psize = Fuzzy(20, c.volatile_sizes ? 1 : 0);
        p.rot = c.volatile_sizes ? 1 : 0;
        p.glob_rot = 1;
        p.halo = c.halo ? white.get() : nullptr;
        p.halo_size = Fuzzy(100, 0);
        p.halo_rot = 1;
        ps.set_params(p);
        born_along(ps, Vector3(), Vector3(1, 0, 0), c.halo ? 0 : 2);
        ps.draw();
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_EQ(get_int(GL_DEPTH_WRITEMASK), GL_TRUE);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_POINT_SPRITE_ARB));
        EXPECT_EQ(get_float(GL_POINT_SIZE), 1.0f);
        glext::glActiveTexture(GL_TEXTURE0_ARB);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        const Matrix4x4 m = get_matrix(XFORM_TEXTURE, 0);
        for (int r = 0; r < 4; ++r) {
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(m[r][k], r == k ? 1 : 0) << r << "," << k;
            }
        }
        // The texture's addressing is back to repeat, on the texture itself.
        glBindTexture(GL_TEXTURE_2D, white->tex_id);
        EXPECT_TRUE(bound_texture_repeats());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// Particles with an age below 0 (a birth time ahead of the clock) shrink
// below size 0: they draw nothing, and no negative point size or turned-over
// quad reaches OpenGL.
TEST_F(PsysTest, NegativeSizesDrawNothing) {
    struct Case {
        const char* name;
        bool big;
        float psize_range;
    };
    const Case cases[] = {
        {"one batch", false, 0},
        {"volatile sprites", false, 0.01f},
        {"quads", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(Color(0, 0, 0));
        Probe ps;
        ParticleSysParams p = still();
        p.psize = Fuzzy(10, c.psize_range);
        p.psize_end = 100;
        p.life = Fuzzy(1, 0);
        p.big_particles = c.big;
        ps.set_params(p);
        ps.get_params()->birth_rate = Fuzzy(10, 0);
        at(ps, 2000);
        at(ps, 2100);
        ps.get_params()->birth_rate = Fuzzy(0, 0);
        ASSERT_EQ(ps.particles.size(), 1u);
        ps.particles[0]->birth_time = 3;
        at(ps, 2200);
        ASSERT_EQ(ps.particles.size(), 1u);
        ASSERT_LT(ps.particles[0]->size, 0);
        while (glGetError() != GL_NO_ERROR) {
        }
        ps.draw();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_TRUE(region_is(0, 0, 256, 256, black));
    }
}

TEST_F(PsysTest, UnreadableFileLeavesTheSystemInert) {
    std::unique_ptr<Texture> white = white_texture();
    CaptureStderr();
    Probe ps("missing.psys");
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("E: Error loading particle file: missing.psys\n"), std::string::npos) << err;
    EXPECT_FALSE(ps.ready);
    ParticleSysParams* p = ps.get_params();
    p->birth_rate = Fuzzy(100, 0);
    p->life = Fuzzy(10, 0);
    p->psize = Fuzzy(40, 0);
    p->halo = white.get();
    p->halo_size = Fuzzy(500, 0);
    at(ps, 1000);
    at(ps, 1500);
    EXPECT_TRUE(ps.particles.empty());
    ps.draw();
    EXPECT_TRUE(region_is(0, 0, 256, 256, black));
}

} // namespace
