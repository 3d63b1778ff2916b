// Particles: transform nodes that move under a force with friction in fixed
// steps and live for a span of the particle clock; billboard particles also
// fade their colour, size and texture angle over their life and draw as a
// point sprite or a camera-facing quad.
#ifndef KORVITE_SCENE_PARTICLE_H
#define KORVITE_SCENE_PARTICLE_H

#include "common/color.h"
#include "korvite/scene/xform_node.h"
#include "math/matrix.h"
#include "math/vector.h"

class Texture;

// Fixed to int, so that any value a caller passes is one (and is refused at
// the next birth).
enum ParticleType : int {
    PTYPE_BILLBOARD = 1
};

// Times are seconds of psys::global_time; the position is the node's static
// position.
class Particle : public XFormNode {
public:
    Particle() = default;
    // Placed at the static position, born now.
    Particle(const Vector3& position, const Vector3& velocity, float friction, float lifespan);

    // While the age is below the lifespan.
    virtual bool alive() const;
    // One simulation step: velocity = (velocity + force) * friction, then the
    // node moves by it; nothing once the age exceeds the lifespan.
    virtual void update(const Vector3& force);
    virtual void draw() const = 0;

    Vector3 velocity; // displacement per step
    float friction = 1;
    float size = 0;
    float start_size = 0;
    float end_size = 0;
    float birth_time = 0;
    float lifespan = 0;
};

// Final: the system's step loop then calls it without a virtual look-up.
class BillboardParticle final : public Particle {
public:
    // The step, then colour, size and angle at the current age.
    void update(const Vector3& force) override;
    // What count calls of update give, stopping once it is no longer alive,
    // with colour, size and angle worked out once: all steps of one update
    // see the same clock. True while it is alive afterwards.
    bool advance(const Vector3& force, long count);
    // Asks for the memory that advance reads and writes: the static
    // transform, the cache flag and the particle's own fields.
    void prefetch() const {
        __builtin_prefetch(this, 1);
        __builtin_prefetch(&cache_valid, 1);
        __builtin_prefetch(&velocity, 1);
        __builtin_prefetch(&color, 1);
    }
    // One vertex of the batch that the system opened, or a point or quad of
    // its own at its size (see ParticleSystem::draw), which draws nothing for
    // a size of 0 or less.
    void draw() const override;

    Texture* texture = nullptr; // the system's texture at birth; not owned, never bound here
    Color start_color = Color(1.0f);
    Color end_color = Color(1.0f);
    float rot = 0; // texture rotation, radians per second
    float start_angle = 0;
    Color color = Color(1.0f);
    float angle = 0;

private:
    // Colour, size and angle at that age.
    void fade(float age);
};

// The texture matrix that turns a texture by the angle about its centre.
Matrix4x4 texture_rotation(float angle);

#endif
