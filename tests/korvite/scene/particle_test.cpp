/*
 * Checks the particle clock and stepping without a display. The global clock is set in
 * milliseconds and read in seconds, and particles take their birth time from it. update and
 * advance then step velocity and position, and for billboards size, colour and angle, from the
 * particle's age against its lifespan. Each test sets the clock before making or stepping
 * particles, because birth and age are read from it, and the fixture puts the clock back to zero
 * afterwards. A texture rotation about the texture centre is checked as well.
 */
#include "korvite/scene/particle.h"

#include "korvite/scene/psys_globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Particles need no display: their steps only move nodes.

namespace {

// A particle whose draw does nothing, so the tests reach only the constructors and the steps.
struct Plain : Particle {
    using Particle::Particle;
    void draw() const override {}
};

class ParticleTest : public testing::Test {
protected:
    // The clock is shared by every test; setting it back keeps one test's time from leaking into
    // the next.
    void TearDown() override { psys::set_global_time(0); }
};

TEST_F(ParticleTest, ClockIsMillisecondsInSeconds) {
    psys::set_global_time(1250);
    EXPECT_EQ(psys::global_time, 1.25f);
    // The largest 32-bit count, 4294967295 ms, must come out as the float nearest 4294967.295 s,
    // with no wrap.
    psys::set_global_time(0xFFFFFFFFu);
    EXPECT_EQ(psys::global_time, static_cast<float>(4294967.295));
}

TEST_F(ParticleTest, MadeNowAtItsPosition) {
    psys::set_global_time(2500);
    // Arguments run position, velocity, friction, lifespan; the birth time is read from the clock,
    // 2500 ms giving 2.5 s.
    Plain p(Vector3(1, 2, 3), Vector3(0, 1, 0), 0.5f, 4);
    EXPECT_EQ(p.birth_time, 2.5f);
    EXPECT_EQ(p.lifespan, 4);
    EXPECT_EQ(p.friction, 0.5f);
    EXPECT_EQ(p.get_position(time_none).z, 3);
}

TEST_F(ParticleTest, StepAddsTheForceThenAppliesFriction) {
    psys::set_global_time(1000);
    Plain p(Vector3(0, 0, 0), Vector3(1, 0, 0), 0.5f, 1);
    // One step adds the force to the velocity, scales the sum by the friction, then moves by the
    // result: (1, 0) + (1, 2) = (2, 2), halved to (1, 1).
    p.update(Vector3(1, 2, 0));
    EXPECT_EQ(p.velocity.x, 1);
    EXPECT_EQ(p.velocity.y, 1);
    // Second step: (1, 1) + (1, 2) = (2, 3), halved to (1, 1.5); the position is the sum of both
    // velocities, (2, 2.5).
    p.update(Vector3(1, 2, 0));
    EXPECT_EQ(p.velocity.x, 1);
    EXPECT_EQ(p.velocity.y, 1.5f);
    const Vector3 pos = p.get_position(time_none);
    EXPECT_EQ(pos.x, 2);
    EXPECT_EQ(pos.y, 2.5f);
}

TEST_F(ParticleTest, AliveUntilTheAgeReachesTheLifespanAndThenStill) {
    psys::set_global_time(2000);
    // Born at 2 s with a lifespan of 1 s and friction 1, so each step moves it by its velocity
    // plus the force.
    Plain p(Vector3(0, 0, 0), Vector3(1, 0, 0), 1, 1);
    psys::set_global_time(2999);
    EXPECT_TRUE(p.alive());
    psys::set_global_time(3000);
    // At 3 s the age, 1 s, equals the lifespan, and alive() is already false.
    EXPECT_FALSE(p.alive());
    // At an age equal to the lifespan it still steps; beyond it, not.
    p.update(Vector3());
    EXPECT_EQ(p.get_position(time_none).x, 1);
    psys::set_global_time(3001);
    p.update(Vector3());
    EXPECT_EQ(p.get_position(time_none).x, 1);
}

TEST_F(ParticleTest, BillboardFadesOverItsLifeAndKeepsItsLastLook) {
    BillboardParticle b;
    b.birth_time = 1;
    b.lifespan = 4;
    b.start_size = 10;
    b.end_size = 30;
    b.start_color = Color(1, 0, 0, 1);
    b.end_color = Color(0, 0, 1, 0);
    b.rot = 0.5f;
    b.start_angle = 1;
    psys::set_global_time(2000);
    // At 2 s the age is 1 s of 4, a quarter of the life: size 10 + 0.25 * 20 = 15, each colour
    // channel a quarter of the way, angle 1 + 0.5 * 1 = 1.5.
    b.update(Vector3());
    EXPECT_FLOAT_EQ(b.size, 15);
    EXPECT_FLOAT_EQ(b.color.r, 0.75f);
    EXPECT_FLOAT_EQ(b.color.b, 0.25f);
    EXPECT_FLOAT_EQ(b.color.a, 0.75f);
    EXPECT_FLOAT_EQ(b.angle, 1.5f);
    psys::set_global_time(5000);
    b.update(Vector3());
    EXPECT_FLOAT_EQ(b.size, 30);
    EXPECT_FLOAT_EQ(b.color.a, 0);
    // Past the lifespan update changes nothing: the angle stays 1 + 0.5 * 4 = 3 from the 5 s step,
    // not 3.5.
    psys::set_global_time(6000);
    b.update(Vector3());
    EXPECT_FLOAT_EQ(b.size, 30);
    EXPECT_FLOAT_EQ(b.angle, 3);
}

// advance(force, n) is n updates that stop once the particle is dead, bit
// for bit: young, at exactly its lifespan (one step), past it (none), with
// no steps or a negative count (the clock set back), and over many steps.
TEST_F(ParticleTest, AdvanceIsThatManyUpdatesStoppingAtDeath) {
    struct Case {
        float now;
        long count;
    };
    // The clock stays put during the steps. Born at 1 s with 4 s to live, the particle is young at
    // 2 s and 1.5 s, exactly at its lifespan at 5 s, and past it at 5.5 s.
    const Case cases[] = {{2.0f, 1}, {2.0f, 3},  {5.0f, 2}, {5.5f, 2},
                          {2.0f, 0}, {2.0f, -2}, {1.5f, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.now << " s, " << c.count << " steps");
        // Two particles built alike, so any difference comes from the two ways of stepping.
        auto made = [] {
            BillboardParticle b;
            b.set_position(Vector3(1, 2, 3), time_none);
            b.velocity = Vector3(0.3f, -0.1f, 0.7f);
            b.friction = 0.9f;
            b.birth_time = 1;
            b.lifespan = 4;
            b.start_size = 10;
            b.end_size = 30;
            b.start_color = Color(1, 0.2f, 0, 1);
            b.end_color = Color(0, 0, 1, 0);
            b.rot = 0.5f;
            b.start_angle = 1;
            return b;
        };
        const Vector3 gravity(0, -0.01f, 0.002f);
        psys::set_global_time(static_cast<std::uint32_t>(c.now * 1000));
        BillboardParticle stepped = made(), advanced = made();
        for (long s = 0; s < c.count; ++s) {
            stepped.update(gravity);
            if (!stepped.alive()) {
                break;
            }
        }
        // advance returns whether the particle is still alive after its steps.
        EXPECT_EQ(advanced.advance(gravity, c.count), stepped.alive());
        auto bits = [](const BillboardParticle& b) {
            const Vector3 p = b.get_position(time_none);
            return std::vector<float>{p.x,          p.y,          p.z,       b.velocity.x,
                                      b.velocity.y, b.velocity.z, b.size,    b.angle,
                                      b.color.r,    b.color.g,    b.color.b, b.color.a};
        };
        const std::vector<float> want = bits(stepped), got = bits(advanced);
        // Bytes are compared, not values, so advance must run the same float operations in the
        // same order; a rounding difference or a differently signed zero would fail.
        EXPECT_EQ(std::memcmp(want.data(), got.data(), want.size() * sizeof(float)), 0);
    }
}

TEST(TextureRotation, TurnsAboutTheTextureCentre) {
    const Matrix4x4 m = texture_rotation(half_pi);
    const Vector3 centre = Vector3(0.5f, 0.5f, 0).transformed(m);
    EXPECT_NEAR(centre.x, 0.5f, 1e-6);
    EXPECT_NEAR(centre.y, 0.5f, 1e-6);
    // A quarter turn about (0.5, 0.5) moves (1, 0.5) to a point at the same distance straight
    // above or below the centre; the direction of the turn is not checked.
    const Vector3 corner = Vector3(1, 0.5f, 0).transformed(m);
    EXPECT_NEAR(std::fabs(corner.x - 0.5f) + std::fabs(corner.y - 0.5f), 0.5f, 1e-6);
    EXPECT_NEAR(corner.x, 0.5f, 1e-6);
}

} // namespace
