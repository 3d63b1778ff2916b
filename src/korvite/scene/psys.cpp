// The particle system's update (births spread along the emitter's path,
// fixed steps, removal of the dead) and its drawing over the render state.
#include "korvite/scene/psys.h"

#include "common/log.h"
#include "common/timer.h"
#include "gfx/curve.h"
#include "korvite/draw.h"
#include "korvite/geometry.h"
#include "korvite/render_state.h"
#include "korvite/scene/point_batch.h"
#include "korvite/scene/psys_file.h"
#include "korvite/scene/psys_globals.h"
#include "korvite/sys_caps.h"
#include "math/scalar.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

// The float nearest to 1/30 s.
const float step_seconds = 1.0f / 30.0f;

// The largest keyed time; time_none would select the static transform.
const double last_key_time = 4294967294.0;

// The clock in milliseconds, truncated; near the end of the 32-bit clock the
// float product can pass the largest time.
std::uint32_t clock_msec(float t) {
    const double ms = std::trunc(t * 1000.0f);
    return static_cast<std::uint32_t>(ms < last_key_time ? ms : last_key_time);
}

} // namespace

ParticleSystem::ParticleSystem(const char* file) {
    const SysCaps caps = get_system_capabilities();
    no_psprites = !caps.point_sprites && !caps.point_params;
    if (file && !psys::load_particle_sys_params(file, &params)) {
        error("Error loading particle file: %s", file);
        ready = false;
    }
}

ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::set_params(const ParticleSysParams& p) {
    params = p;
}

ParticleSysParams* ParticleSystem::get_params() {
    return &params;
}

void ParticleSystem::set_particle_type(ParticleType type) {
    ptype = type;
}

void ParticleSystem::update(const Vector3&) {
    if (!ready) {
        return;
    }
    const float gt = psys::global_time;
    update_time = gt;

    // Under half a step nothing happens and the time accumulates.
    const long count = std::lround((gt - last_update) / step_seconds);
    if (count == 0) {
        return;
    }

    const PRS emitter = get_prs(clock_msec(gt));
    curr_pos = emitter.position;
    halo_angle = params.halo_rot * gt;
    global_angle = std::fmod(params.glob_rot * gt, two_pi);

    float e = (gt - last_update) * params.birth_rate();
    if (std::isnan(e)) {
        e = 0;
    }
    if (std::fabs(e) > max_births_per_update) {
        // The first update counts from time -1 s and makes nothing; a
        // negative count (the clock set back) makes nothing either.
        if (!births_limited && last_update >= 0 && e > 0) {
            warning("particle system: %g births in one update, limited to %g", e,
                    max_births_per_update);
            births_limited = true;
        }
        e = std::copysign(max_births_per_update, e);
    }
    long n = std::lround(e);
    fraction += e - static_cast<float>(n);
    if (fraction > 1) {
        fraction -= 1;
        n += 1;
    } else if (fraction < -1) {
        fraction += 1;
        n -= 1;
    }

    if (last_update < 0) {
        prev_pos = curr_pos;
        last_update = update_time;
        return;
    }

    if (count < 0) {
        // Born at a time that has not come again, they would otherwise live
        // on until the clock reached their birth once more: a part played
        // again would keep the particles of every earlier play.
        drop_born_after(gt);
    }
    if (n > 0) {
        give_births(n, emitter);
    }
    step_particles(count);

    last_update = gt;
    prev_pos = curr_pos;
}

// The births of one update, spread evenly from the previous emitter position
// and time towards the current ones. The random draws of a birth come in the
// order spawn offset (z, y, x), curve parameter (with a curve only), size,
// velocity (z, y, x), life.
void ParticleSystem::give_births(long n, const PRS& emitter) {
    const float gt = psys::global_time;
    const Vector3 step = (curr_pos - prev_pos) / static_cast<float>(n);
    const float dt = (gt - last_update) / static_cast<float>(n);
    Vector3 pos = prev_pos;
    float tb = last_update;

    for (long i = 0; i < n; ++i) {
        if (ptype != PTYPE_BILLBOARD) {
            error("Only billboarded particles implemented currently");
            std::exit(-1);
        }
        if (particles.size() >= max_live_particles) {
            if (!live_limited) {
                warning("particle system: %zu live particles; further births skipped",
                        max_live_particles);
                live_limited = true;
            }
            return;
        }
        std::unique_ptr<BillboardParticle> p;
        if (spare.empty()) {
            p = std::make_unique<BillboardParticle>();
        } else {
            // Every field it shows is set below or by its first step.
            p = std::move(spare.back());
            spare.pop_back();
        }

        global_angle = std::fmod(tb * params.glob_rot, two_pi);
        p->texture = params.tex;
        p->start_color = params.color_start;
        p->end_color = params.color_end;
        p->rot = params.rot;
        p->start_angle = global_angle;

        Vector3 off = params.spawn_offset();
        if (params.spawn_offset_curve) {
            off += (*params.spawn_offset_curve)(params.spawn_curve_t());
        }
        p->set_position(pos + off.transformed(emitter.rotation), time_none);
        p->set_rotation(emitter.rotation, time_none);
        p->set_scaling(emitter.scale, time_none);

        p->start_size = limited_size(params.psize());
        p->end_size = params.psize_end < 0 ? p->start_size : limited_size(params.psize_end);
        p->velocity = params.shoot().transformed(emitter.rotation);
        p->friction = params.friction;
        p->birth_time = tb;
        p->lifespan = params.life();
        particles.push_back(std::move(p));

        pos += step;
        tb += dt;
    }
}

// A size beyond the limit is born at the limit; a NaN stays, as it draws
// nothing and dies at once.
float ParticleSystem::limited_size(float size) {
    if (!(std::fabs(size) > max_particle_size)) {
        return size;
    }
    if (!size_limited) {
        warning("particle system: particle size %g limited to %g", size, max_particle_size);
        size_limited = true;
    }
    return std::copysign(max_particle_size, size);
}

// Up to count steps each, newborns included, so that every particle gets the
// same number whenever it was born; all steps see the same clock. The dead
// leave the list in the same pass, which keeps the others' order. The
// particles lie apart in memory, and waiting for each in turn is most of the
// time of a step: the ones a few places ahead are asked for meanwhile.
void ParticleSystem::step_particles(long count) {
    const std::size_t ahead = 8;
    const std::size_t total = particles.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < total; ++i) {
        if (i + ahead < total) {
            particles[i + ahead]->prefetch();
        }
        std::unique_ptr<BillboardParticle>& p = particles[i];
        if (p->advance(params.gravity, count)) {
            if (kept != i) {
                particles[kept] = std::move(p);
            }
            ++kept;
        } else {
            spare.push_back(std::move(p));
        }
    }
    particles.resize(kept);
}

// The others keep their order. The dropped are freed, not kept for the next
// births: a play that starts again would otherwise hold the whole of the
// last play's particles from its start on, a step above the first play.
void ParticleSystem::drop_born_after(float t) {
    particles.erase(std::stable_partition(particles.begin(), particles.end(),
                                          [t](const std::unique_ptr<BillboardParticle>& p) {
                                              return p->birth_time <= t;
                                          }),
                    particles.end());
}

void ParticleSystem::draw() const {
    if (!ready) {
        return;
    }
    psys::use_psprites = !params.big_particles && !no_psprites;
    psys::volatile_particles = params.rot > small_number || params.psize.range > small_number;

    set_matrix(XFORM_WORLD, Matrix4x4());
    load_xform_matrices();
    if (!particles.empty()) {
        draw_particles();
    }
    if (params.halo) {
        draw_halo();
    }
}

// Sprites show no texture rotation: the texture matrix reaches OpenGL only
// with the matrix load at the start of the draw. Quads, which load the
// matrices themselves, show it.
void ParticleSystem::draw_particles() const {
    const bool billboard = ptype == PTYPE_BILLBOARD;
    const bool sprites = psys::use_psprites;
    const bool vol = psys::volatile_particles;
    if (billboard) {
        set_lighting(false);
        set_zwrite(false);
        set_alpha_blending(true);
        set_blend_func(params.blend_src, params.blend_dest);
        if (params.tex) {
            enable_texture_unit(0);
            disable_texture_unit(1);
            set_texture(0, params.tex);
            set_texture_addressing(0, ADDR_CLAMP_TO_EDGE, ADDR_CLAMP_TO_EDGE);
            if (sprites) {
                set_point_sprites(true);
                set_point_sprite_coords(0, true);
            }
            if (!vol) {
                set_matrix(XFORM_TEXTURE, texture_rotation(global_angle), 0);
            }
        }
        set_texture_unit_color(0, COMBINE_MODULATE, SOURCE_TEXTURE, SOURCE_PREVIOUS, SOURCE_NONE);
        set_texture_unit_alpha(0, COMBINE_MODULATE, SOURCE_TEXTURE, SOURCE_PREVIOUS, SOURCE_NONE);
    }

    // The batch takes the oldest particle's size for all; at a size of 0 or
    // less (an age below 0) it draws nothing, as a point size there would
    // be an OpenGL error.
    bool batch = false, skip = false;
    if (billboard && sprites && !vol) {
        const float size = particles.front()->size;
        if (size > 0) {
            glPointSize(size);
            psys::begin_point_batch();
            batch = true;
        } else {
            skip = true;
        }
    }
    if (!skip) {
        for (const std::unique_ptr<BillboardParticle>& p : particles) {
            p->draw();
        }
    }

    if (billboard) {
        if (sprites) {
            if (batch) {
                psys::end_point_batch();
            }
            glPointSize(1);
        }
        if (params.tex) {
            if (sprites) {
                set_point_sprites(false);
                set_point_sprite_coords(0, false);
            }
            // The quads' draws leave another unit active, and the addressing
            // acts on the active unit's texture.
            select_texture_unit(0);
            set_texture_addressing(0, ADDR_REPEAT, ADDR_REPEAT);
            disable_texture_unit(0);
        }
        // Also set per particle without a texture.
        if (params.tex || vol) {
            set_matrix(XFORM_TEXTURE, Matrix4x4(), 0);
        }
        set_alpha_blending(false);
        set_zwrite(true);
        set_lighting(true);
    }
}

void ParticleSystem::draw_halo() const {
    set_matrix(XFORM_TEXTURE, texture_rotation(halo_angle), 0);
    set_alpha_blending(true);
    set_blend_func(BLEND_SRC_ALPHA, BLEND_ONE);
    enable_texture_unit(0);
    disable_texture_unit(1);
    set_texture(0, params.halo);
    set_zwrite(false);
    const float size = params.halo_size() / 100;
    if (size > 0) {
        // After billboards the world matrix is left turned.
        set_matrix(XFORM_WORLD, Matrix4x4());
        draw_point(Vertex(curr_pos, 0, 0, params.halo_color), size);
    }
    set_zwrite(true);
    disable_texture_unit(0);
    set_alpha_blending(false);
    set_matrix(XFORM_TEXTURE, Matrix4x4(), 0);
}
