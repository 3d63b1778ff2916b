// Particle systems: an emitter node that, as it moves along its animation,
// gives birth to billboard particles, steps them in fixed 1/30 s steps under
// gravity and friction, removes the dead ones and draws the living ones as
// point sprites or camera-facing quads, with an optional halo at the emitter.
// Its settings come from a particle-system file (psys_file.h) and can be
// changed at any time through get_params.
#ifndef KORVITE_SCENE_PSYS_H
#define KORVITE_SCENE_PSYS_H

#include "common/color.h"
#include "korvite/render_enums.h"
#include "korvite/scene/fuzzy.h"
#include "korvite/scene/particle.h"
#include "math/vector.h"

#include <cstddef>
#include <memory>
#include <vector>

class Curve;
class Texture;

// Field names follow the file's keys. Velocities, offsets and gravity are per
// step and in the emitter's frame; sizes are in the units of point sizes.
struct ParticleSysParams {
    Fuzzy psize;
    float psize_end = -1; // negative: particles keep their birth size
    Fuzzy life;           // seconds
    Fuzzy birth_rate;     // births per second
    Vector3 gravity;
    FuzzyVec3 shoot;
    float friction = 0.95f;
    FuzzyVec3 spawn_offset;
    Curve* spawn_offset_curve = nullptr;  // not owned; its point at spawn_curve_t() is added
    Fuzzy spawn_curve_t = Fuzzy(0.5f, 1); // by default uniform over 0 to 1
    Texture* tex = nullptr;               // not owned
    Color color_start = Color(1, 1, 1, 1);
    Color color_end = Color(1, 1, 1, 1);
    float rot = 0;      // per-particle texture rotation, radians per second
    float glob_rot = 0; // system-wide texture rotation, radians per second
    BlendingFactor blend_src = BLEND_SRC_ALPHA;
    BlendingFactor blend_dest = BLEND_ONE;
    Texture* halo = nullptr; // not owned; null: no halo
    Color halo_color = Color(1, 1, 1, 1);
    Fuzzy halo_size; // drawn anew every frame
    float halo_rot = 0;
    bool big_particles = false; // never point sprites
};

// Births in one update beyond this (either way) are not made, nor particles
// beyond the live limit; a size beyond the size limit (either way) is born
// at the limit. Each limit is reported once per system. A life is born as
// the file gives it.
// The data's systems hold up to some 6,300 particles (the stars) of sizes up
// to 110 that live up to 7 s; the largest halo is 2400. A size is a sprite's
// width in pixels at 10 units from the eye, attenuated with the distance
// (and clamped by OpenGL to its largest point size), or, for a big particle,
// a quad of half side size / 100 units that nothing clamps: the size limit,
// over 400 times the data's largest size or halo, changes no size a file
// would plausibly give and only keeps the arithmetic finite. Lives have no
// limit, since colour and size follow age / life from a particle's birth;
// a life that outlasts the demo simply never ends. The live limit, ten times
// the data's largest system, bounds the memory and the number of sprites;
// a file whose values are all beyond the limits fills each of its systems
// to it with sprites of OpenGL's largest point size, and costs what it draws.
const float max_births_per_update = 10000;
const std::size_t max_live_particles = 65536;
const float max_particle_size = 1e6f;

// The system uses none of its base's particle fields. It owns its particles,
// and not the textures or the curve of its parameters.
class ParticleSystem : public Particle {
public:
    // The defaults, then the file when one is named; a file that cannot be
    // read is reported and leaves the system inert (no updates, no drawing).
    explicit ParticleSystem(const char* file);
    ~ParticleSystem() override;
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // Advances the system to psys::global_time; the force is ignored (the
    // particles get the parameters' gravity). The first update only records
    // the emitter's position and the time. When the clock has gone back (a
    // part started again), the particles born after the new time are removed.
    void update(const Vector3& force) override;
    // The particles, oldest first, then the halo, also with no particles.
    // Leaves lighting and depth writes on and blending off; unit 0 disabled
    // after a texture or halo, and its texture matrix the identity whenever
    // it was set; after sprites, point sprites off and the point size 1.
    void draw() const override;

    virtual void set_params(const ParticleSysParams& p);
    virtual ParticleSysParams* get_params();
    // A type other than PTYPE_BILLBOARD ends the program at the next birth.
    virtual void set_particle_type(ParticleType type);

protected:
    bool ready = true;
    bool no_psprites;
    // The living particles, oldest first; owned. Only billboards are made.
    std::vector<std::unique_ptr<BillboardParticle>> particles;
    ParticleSysParams params;
    ParticleType ptype = PTYPE_BILLBOARD;
    float fraction = 0;     // birth remainder carried between updates
    float last_update = -1; // negative: no update yet
    Vector3 prev_pos;
    float update_time = 0;
    Vector3 curr_pos;
    float global_angle = 0;
    float halo_angle = 0;

private:
    // Dead particles kept for the next births; owned.
    std::vector<std::unique_ptr<BillboardParticle>> spare;
    bool births_limited = false; // reported
    bool live_limited = false;   // reported
    bool size_limited = false;   // reported

    void give_births(long n, const PRS& emitter);
    float limited_size(float size);
    void step_particles(long count);
    void drop_born_after(float t);
    void draw_particles() const;
    void draw_halo() const;
};

#endif
