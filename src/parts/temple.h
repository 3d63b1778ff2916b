// "temple", the demo's last scene: a round temple of four columns under a
// golden dome on a brick floor, a reflective piece at its centre, four
// pillars round it each showing a bobbing exhibit with its name rising above
// it and a swarm of sparks circling it, all on muddy ground inside a sky
// cube; a metaball blob floats under the dome, and from 18 s on the
// greetings glow over the whole screen. Everything is built, and the
// reflections drawn once, when the part is constructed.
#ifndef PARTS_TEMPLE_H
#define PARTS_TEMPLE_H

#include "dsys/scene_part.h"

#include <memory>

class Object;
class ScalarField;
class Scene;
class Texture;
struct ParticleSysParams;

// The greetings show after this much of the part's local time, in seconds.
const float greets_time = 18;

class TemplePart : public dsys::ScenePart {
public:
    // Builds the scene and renders its first frame into the back buffer,
    // which fills the reflections that are never updated afterwards; leaves
    // the GL lights off, the ambient light black and texture units 0 to 3
    // modulating.
    TemplePart();
    ~TemplePart() override;

protected:
    void draw_part() override;

    // The temple's building, its centre piece and the ground.
    void make_temple(Scene* scene);
    // The pillars with their exhibits, labels and sparks; false when a model
    // did not load or lacks its object, and then that pillar's exhibit and
    // everything of the later pillars is missing.
    bool make_pillars(Scene* scene);
    // The blob's field and its object (metaballs.cpp).
    void make_blobs(Scene* scene);
    void leave_fresh_state();

    // The label systems' parameters, pillar by pillar; the systems' own, null
    // for a pillar that was not built.
    ParticleSysParams* pp[4] = {};
    // The texture manager's; null when the image did not load.
    Texture* greets = nullptr;
    std::unique_ptr<ScalarField> sfield;
    Object* blob = nullptr; // the scene's
};

// The greetings over the whole frame at t seconds of the part: ten layers
// added on top of each other, each reaching a little further beyond the
// screen's edges and fainter than the one before, their strength flickering
// with one random draw. Leaves blending off and unit 0's texture matrix the
// identity. Without an image the layers are plain white.
void draw_greetings(Texture* greets, float t);

#endif
