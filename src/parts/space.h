// "space": two turning galaxies of particles and a field of stars inside the
// nebula sky, seen by a camera orbiting the origin, under a flat ornament of
// pulsing, turning square frames and two growing bars that invert the
// colours beneath them.
#ifndef PARTS_SPACE_H
#define PARTS_SPACE_H

#include "dsys/scene_part.h"

class Scene;

// Everything is built here; drawing only animates, so a restart replays the
// part from the beginning.
class SpacePart : public dsys::ScenePart {
public:
    SpacePart();

protected:
    // The scene at the local time, then the ornament over it.
    void draw_part() override;
};

// Two galaxies from "data/galaxy.psys" turning about y at one radian per
// second, the second a quarter turn ahead of the first, then the stars of
// "data/stars.psys"; added to the scene in that order. A file that does not
// load leaves its system drawing nothing.
void make_particles(Scene* scene);

// The ornament at t seconds of the part, over the whole viewport: it grows
// in over the first 3 s and recedes from 19 s to 23 s. Leaves blending off,
// lighting and the depth test on, GL_MODELVIEW current holding the last
// frame's turn.
void draw_design(float t);

#endif
