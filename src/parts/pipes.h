// "pipes", the demo's opening: a camera swaying before a nebula sky, four
// streams of sparks flowing along the title's curves that burst outwards and
// die away, a glowing volcano of translucent shells that grows from nothing
// and later flies up, and the two logos sliding through the middle of the
// screen. The scene holds only the camera, a light and the sky; the part
// updates and draws the rest itself every frame.
#ifndef PARTS_PIPES_H
#define PARTS_PIPES_H

#include "dsys/scene_part.h"
#include "math/scalar.h"
#include "math/vector.h"

#include <cstdint>

class Curve;
class Object;
class ParticleSystem;
class Texture;
struct ParticleSysParams;

// The part's timeline, in seconds of its local time.
const float pexpl_time = 8 * half_pi;                      // the streams burst
const float pexpl_full_time = pexpl_time + 3.4f * half_pi; // the volcano appears
const float pstop_time = pexpl_time + 6 * half_pi;         // the streams end
const float leave_time = 34;                               // the volcano flies up
const int vol_shells = 50;

// Built once at start-up; the state it keeps between frames (the decayed
// birth rates, the launch spread, the last decay) is not reset by a restart.
class PipesPart : public dsys::ScenePart {
public:
    PipesPart();
    ~PipesPart() override;

protected:
    void draw_part() override;

    // The title streams, owned, and the parameters each system lets the part
    // change; not in the scene.
    ParticleSystem* ps[4] = {};
    ParticleSysParams* psys_params[4] = {};
    Curve* curves[4] = {}; // owned; null where the file did not load
    // The volcano: the core and its shells, innermost first; owned, drawn by
    // the part.
    Object* inner_sph = nullptr;
    Object* vol_sph[vol_shells] = {};
    float vol_alpha[vol_shells]; // each shell's opacity at full size
    // The logos; the texture manager's, null when they did not load.
    Texture* presents = nullptr;
    Texture* kelvara = nullptr;
    std::uint32_t prev_drop = 0; // local time of the last birth-rate decay
    // The logos start sliding in here, and rest in the middle 5 s later.
    float pres_start = pexpl_full_time - 0.5f;
    const Vector2 pres_sz = Vector2(0.35f, 0.12f);
    const Vector2 kelvara_sz = Vector2(0.55f, 0.12f);

private:
    void make_title();
    void make_vol();
    void render_vol(std::uint32_t time);
    void render_presents(float t);
};

#endif
