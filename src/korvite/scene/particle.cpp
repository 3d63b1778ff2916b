// Particle steps and the drawing of one billboard particle, over the render
// state and the engine's point billboard.
#include "korvite/scene/particle.h"

#include "common/timer.h"
#include "korvite/draw.h"
#include "korvite/geometry.h"
#include "korvite/render_state.h"
#include "korvite/scene/point_batch.h"
#include "korvite/scene/psys_globals.h"

#include <GL/gl.h>

Particle::Particle(const Vector3& position, const Vector3& velocity, float friction, float lifespan)
    : velocity(velocity), friction(friction), birth_time(psys::global_time), lifespan(lifespan) {
    set_position(position, time_none);
}

bool Particle::alive() const {
    return lifespan > psys::global_time - birth_time;
}

void Particle::update(const Vector3& force) {
    if (psys::global_time - birth_time > lifespan) {
        return;
    }
    velocity = (velocity + force) * friction;
    translate(velocity, time_none);
}

void BillboardParticle::update(const Vector3& force) {
    Particle::update(force);
    const float age = psys::global_time - birth_time;
    if (age > lifespan) {
        return;
    }
    fade(age);
}

bool BillboardParticle::advance(const Vector3& force, long count) {
    const float age = psys::global_time - birth_time;
    if (age > lifespan || count <= 0) {
        return alive();
    }
    // At the end of its life one step, and then it is dead.
    const long steps = lifespan > age ? count : 1;
    for (long s = 0; s < steps; ++s) {
        velocity = (velocity + force) * friction;
        translate(velocity, time_none);
    }
    fade(age);
    return lifespan > age;
}

void BillboardParticle::fade(float age) {
    const float f = age / lifespan;
    color = Color(start_color.r + (end_color.r - start_color.r) * f,
                  start_color.g + (end_color.g - start_color.g) * f,
                  start_color.b + (end_color.b - start_color.b) * f,
                  start_color.a + (end_color.a - start_color.a) * f);
    size = start_size + (end_size - start_size) * f;
    angle = age * rot + start_angle;
}

void BillboardParticle::draw() const {
    const Vector3 p = get_position(time_none);
    if (psys::use_psprites && !psys::volatile_particles) {
        // Drawn with the batch that the system opened, at its point size.
        psys::add_batch_point(p, color);
        return;
    }
    // A negative size comes from an age below 0 (the clock went back); it
    // would be an OpenGL error as a point size and a turned-over quad.
    if (!(size > 0)) {
        return;
    }
    if (psys::volatile_particles) {
        set_matrix(XFORM_TEXTURE, texture_rotation(angle), 0);
    }
    if (psys::use_psprites) {
        glPointSize(size);
        glBegin(GL_POINTS);
        glColor4f(color.r, color.g, color.b, color.a);
        glVertex3f(p.x, p.y, p.z);
        glEnd();
        return;
    }
    // draw_point turns the world matrix it finds, so each quad starts afresh.
    set_matrix(XFORM_WORLD, Matrix4x4());
    draw_point(Vertex(p, 0, 0, color), size / 100);
}

Matrix4x4 texture_rotation(float angle) {
    Matrix4x4 m;
    m.translate(Vector3(0.5f, 0.5f, 0));
    m.rotate(Vector3(0, 0, angle));
    m.translate(Vector3(-0.5f, -0.5f, 0));
    return m;
}
