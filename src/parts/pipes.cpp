// The pipes part: its scene, the title streams along the curve files, the
// volcano's shells drawn inside out and then outside in, and the logos.
#include "parts/pipes.h"

#include "common/color.h"
#include "common/timer.h"
#include "gfx/curve.h"
#include "gfx/curve_file.h"
#include "korvite/draw.h"
#include "korvite/image_ops.h"
#include "korvite/render_state.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/light.h"
#include "korvite/scene/motion_ctrl.h"
#include "korvite/scene/primitives.h"
#include "korvite/scene/psys.h"
#include "korvite/scene/scene.h"
#include "math/matrix.h"
#include "parts/managed_texture.h"
#include "parts/skycube.h"
#include "parts/wave_controller.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Birth rates of the four streams against the file's.
const float birth_factor[4] = {1.0f, 1.0f / 6.0f, 1.0f / 1.5f, 1.3f};

// The decay of the birth rates, by 0.8 at most this often.
const float drop_interval_ms = 33.3333f;

// At an opacity this close to 1 the core leaves blending as it finds it: off,
// it replaces what lies beneath it.
bool core_is_opaque(float alpha) {
    return !(alpha < 1.0f - small_number);
}

// Without a stencil buffer the stencil test passes everything.
bool have_stencil() {
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    return bits > 0;
}

// A logo of that size centred at centre, blended over the frame.
void draw_logo(Texture* texture, const Vector2& centre, const Vector2& size) {
    dsys::overlay(texture, centre - size / 2, centre + size / 2, Color(1, 1, 1, 1), nullptr, true);
}

} // namespace

PipesPart::PipesPart() : dsys::ScenePart("pipes", new Scene) {
    TargetCamera* camera = new TargetCamera(Vector3(0, 20, -150), Vector3(0, 0, 0));
    camera->set_fov(50 * pi / 180);
    scene->add_camera(camera);
    scene->add_light(new PointLight(Vector3(10, 100, -100), Color(1, 1, 1, 1)));
    scene->set_ambient_light(Color(0.1f));

    make_skycube(scene, 1000, nebula_sky_images, true);
    make_title();
    make_vol();

    presents = load_managed_texture("data/img/presents.png");
    kelvara = load_managed_texture("data/img/title.png");

    // The eye sways about (0, 20, -150), still aimed at the origin.
    camera->add_controller(wave_controller(CTRL_COS, 0.5f, 40, 0, 1), CTRL_TRANSLATION);
    camera->add_controller(wave_controller(CTRL_SIN, 0.35f, 20, 0, 2), CTRL_TRANSLATION);

    scene->set_background(Color(0.5f));
}

PipesPart::~PipesPart() {
    for (ParticleSystem* system : ps) {
        delete system;
    }
    for (Object* shell : vol_sph) {
        delete shell;
    }
    delete inner_sph;
    for (Curve* curve : curves) {
        delete curve;
    }
}

void PipesPart::make_title() {
    for (int i = 0; i < 4; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "data/curve%02d", i);
        // A curve that does not load leaves the stream at its emitter.
        curves[i] = load_curve(name);
        if (curves[i]) {
            curves[i]->set_arc_parametrization(true);
        }
        ps[i] = new ParticleSystem("data/orvane.psys");
        psys_params[i] = ps[i]->get_params();
        psys_params[i]->spawn_offset_curve = curves[i];
        psys_params[i]->birth_rate.num *= birth_factor[i];
    }
}

void PipesPart::make_vol() {
    // A steady turn about x and y, and a swing about y and z.
    MotionController turn(CTRL_LIN, TIME_FREE);
    turn.set_slope(1.08f);
    turn.set_control_axis(3);
    const MotionController swing = wave_controller(CTRL_SIN, 1.5f, 1.5f, 0, 6);

    inner_sph = new ObjSphere(30, 4);
    inner_sph->get_material_ptr()->set_texture(load_managed_texture("data/img/volcano.jpg"),
                                               TEXTYPE_PRIMARY);
    inner_sph->add_controller(turn, CTRL_ROTATION);
    inner_sph->add_controller(swing, CTRL_ROTATION);

    // One picture for all the shells.
    Texture* cracks = load_managed_texture("data/img/cracks.jpg");
    for (int i = 0; i < vol_shells; i++) {
        const float s = static_cast<float>(i) / vol_shells;
        Object* shell = new ObjSphere(30 + 40 * s, 3);
        vol_sph[i] = shell;
        vol_alpha[i] = 1 - s;
        Material* m = shell->get_material_ptr();
        m->set_texture(cracks, TEXTYPE_PRIMARY);
        m->alpha = 1 - s;
        m->emissive_color = Color(1 - s);
        shell->set_handle_blending(false);
        shell->set_blending_mode(BLEND_SRC_ALPHA, BLEND_ONE);
        shell->set_blending(true);
        shell->add_controller(turn, CTRL_ROTATION);
        shell->add_controller(swing, CTRL_ROTATION);
        shell->set_zwrite(false);
    }
}

void PipesPart::draw_part() {
    const float t = time / 1000.0f;
    dsys::ScenePart::draw_part();
    render_vol(time);

    if (t < pstop_time) {
        if (t > pexpl_time) {
            const bool drop_due = static_cast<float>(time - prev_drop) > drop_interval_ms;
            const bool drop = drop_due && t > pexpl_full_time;
            const float v = 1.75f * std::sin(std::fmod(t / 4, half_pi));
            for (ParticleSysParams* p : psys_params) {
                p->shoot = FuzzyVec3(Fuzzy(0, v), Fuzzy(0, v), Fuzzy(0, v));
                if (drop) {
                    p->birth_rate.num *= 0.8f;
                }
            }
            if (drop) {
                prev_drop = time;
            }
        }
        // The streams spread from the curves' first points until they start
        // anywhere along them.
        const float e = std::min(t / 15, 0.5f);
        for (int i = 0; i < 4; i++) {
            psys_params[i]->spawn_curve_t = Fuzzy(e, 2 * e);
            ps[i]->update(Vector3(0, 0, 0));
            ps[i]->draw();
        }
    }

    render_presents(t);
}

void PipesPart::render_vol(std::uint32_t time) {
    const float t = time / 1000.0f;
    if (t < pexpl_full_time) {
        return;
    }
    float s = (t - pexpl_full_time) / (pstop_time - pexpl_full_time);
    if (t > pstop_time) {
        s = 1;
    }
    const Vector3 lift(0, (5 * (t - leave_time)) * (5 * (t - leave_time)), 0);
    auto place = [&](Object* o, float alpha) {
        o->set_scaling(Vector3(s, s, s), time_none);
        o->get_material_ptr()->alpha = alpha;
        if (t > leave_time) {
            o->set_position(lift, time_none);
        }
    };
    for (int i = 0; i < vol_shells; i++) {
        place(vol_sph[i], s * vol_alpha[i]);
    }
    place(inner_sph, s);

    // The shells' far sides, the core, then the shells' near sides over it.
    // An opaque core replaces whatever lies beneath it, so the far sides
    // need not be filled where it covers them: it goes first and marks its
    // pixels in the stencil buffer, and the far sides then pass only where
    // it left no mark, adding up there in the same order as before.
    const bool core_first = core_is_opaque(s) && have_stencil();
    if (core_first) {
        set_zbuffering(true);
        set_front_face(ORDER_CW);
        set_alpha_blending(false);
        clear_stencil(0);
        set_stencil_buffering(true);
        set_stencil_reference(1);
        set_stencil_func(CMP_ALWAYS);
        set_stencil_op(STENCIL_KEEP, STENCIL_KEEP, STENCIL_REPLACE);
        inner_sph->render(time);
        set_stencil_func(CMP_NOTEQUAL);
        set_stencil_op(STENCIL_KEEP, STENCIL_KEEP, STENCIL_KEEP);
    }
    set_front_face(ORDER_CCW);
    set_zbuffering(false);
    for (Object* shell : vol_sph) {
        shell->render(time);
    }
    set_front_face(ORDER_CW);
    if (core_first) {
        set_stencil_buffering(false);
    } else {
        set_zbuffering(true);
        inner_sph->render(time);
        set_zbuffering(false);
    }
    for (Object* shell : vol_sph) {
        shell->render(time);
    }
    set_zbuffering(true);
}

void PipesPart::render_presents(float t) {
    const float u = t - pres_start;
    // The logos leave the screen long before this bound.
    if (u < 0 || u > pres_start + 5) {
        return;
    }
    const double x = std::pow(0.2 * u - 1, 3);
    // A billboard or halo drawn before may have left the texture matrix
    // turned.
    set_matrix(XFORM_TEXTURE, Matrix4x4(), 0);
    load_xform_matrices();
    draw_logo(presents, Vector2(static_cast<float>(0.5 - x), 0.3f), pres_sz);
    draw_logo(kelvara, Vector2(static_cast<float>(0.5 + x), 0.7f), kelvara_sz);
}
