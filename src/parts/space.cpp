// The space part: its scene (orbiting camera, light, sky, galaxies and stars)
// and the inverting ornament drawn over it in screen space.
#include "parts/space.h"

#include "common/color.h"
#include "korvite/draw.h"
#include "korvite/render_state.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/light.h"
#include "korvite/scene/motion_ctrl.h"
#include "korvite/scene/psys.h"
#include "korvite/scene/scene.h"
#include "math/scalar.h"
#include "math/vector.h"
#include "parts/skycube.h"
#include "parts/wave_controller.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

const Color white(1, 1, 1, 1);

// One square frame: the outer square inverts what lies beneath it and the
// inner one inverts its middle back. Both turn by angle degrees about the
// frame's centre p, in the unit square of the screen.
void draw_frame(const Vector2& p, float angle, const Vector2& outer, const Vector2& inner) {
    // draw_scr_quad without its own model-view leaves GL_PROJECTION current.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(p.x, p.y, 0);
    glRotatef(angle, 0, 0, 1);
    glTranslatef(-p.x, -p.y, 0);
    draw_scr_quad(p - outer, p + outer, white, false);
    draw_scr_quad(p - inner, p + inner, white, false);
}

} // namespace

SpacePart::SpacePart() : dsys::ScenePart("space", new Scene) {
    TargetCamera* camera = new TargetCamera(Vector3(0, 15, -5), Vector3(0, 0, 0));
    camera->set_fov(pi / 180 * 50);
    scene->add_camera(camera);
    scene->add_light(new PointLight(Vector3(10, 100, -100), Color(1, 1, 1, 1)));
    scene->set_ambient_light(Color(0.1f));

    make_skycube(scene, 1000, nebula_sky_images, false);
    make_particles(scene);

    // The eye orbits the origin, still aimed at it.
    camera->add_controller(wave_controller(CTRL_COS, 0.7f, 250, 0, 1), CTRL_TRANSLATION);
    camera->add_controller(wave_controller(CTRL_SIN, 0.9f, 120, 0, 4), CTRL_TRANSLATION);
    camera->add_controller(wave_controller(CTRL_SIN, 0.5f, 40, 0, 2), CTRL_TRANSLATION);

    scene->set_background(Color(0.5f));
}

void SpacePart::draw_part() {
    const float t = time / 1000.0f;
    dsys::ScenePart::draw_part();
    draw_design(t);
}

void make_particles(Scene* scene) {
    MotionController turn(CTRL_LIN, TIME_FREE);
    turn.set_slope(1);
    turn.set_control_axis(2);

    ParticleSystem* galaxy = new ParticleSystem("data/galaxy.psys");
    galaxy->add_controller(turn, CTRL_ROTATION);
    scene->add_particle_sys(galaxy);

    // The node keeps its own copy of the controller.
    ParticleSystem* ahead = new ParticleSystem("data/galaxy.psys");
    turn.set_origin(half_pi);
    ahead->add_controller(turn, CTRL_ROTATION);
    scene->add_particle_sys(ahead);

    scene->add_particle_sys(new ParticleSystem("data/stars.psys"));
}

void draw_design(float t) {
    const float des_fill = 3;
    const float leave_start = 19;
    const float leave_dur = 4;
    const float x = 0.1f;
    const float yoffs = 0.08f;
    const float bar_len = 0.95f;
    const Vector2 szvec(0.05f, 0.05f);
    const float phase_offs = half_pi;

    // Negative once the ornament has receded: no frame is left then.
    const float f =
        t < leave_start ? std::min(t / des_fill, 1.0f) : 1 - (t - leave_start) / leave_dur;

    set_zbuffering(false);
    set_lighting(false);
    set_alpha_blending(true);
    set_blend_func(BLEND_ONE_MINUS_DST_COLOR, BLEND_ZERO);

    for (int i = 0; i < 9 && static_cast<float>(i) / 9 <= f; i++) {
        const float r = 0.25f * std::sin(4 * t + i * phase_offs) + 0.5f;
        const float a = 100 * std::cos(3 * t + i * phase_offs);
        const Vector2 p(x * i + x, yoffs);
        const Vector2 outer = szvec * r, inner = szvec * (0.7f * r);
        draw_frame(p, a, outer, inner);
        draw_frame(Vector2(1, 1) - p, a, outer, inner);
    }

    // Held at its start once receded: a bar running backwards would show
    // wherever back faces are drawn.
    const float w = bar_len * std::max(f, 0.0f) + 0.025f;
    draw_scr_quad(Vector2(0.025f, 0.078f), Vector2(w, 0.082f), white);
    draw_scr_quad(Vector2(0.975f, 0.922f), Vector2(1 - w, 0.918f), white);

    set_alpha_blending(false);
    set_lighting(true);
    set_zbuffering(true);
}
