// Sky cubes: six squares facing inwards round a scene's centre, each showing
// one image at full brightness whatever the scene's lights, so that the
// camera inside sees a seamless sky.
#ifndef PARTS_SKYCUBE_H
#define PARTS_SKYCUBE_H

class Scene;

// The faces' images, in the order the cube is built: top (py), bottom (ny),
// then the sides at +z, -z, +x and -x.
extern const char* const nebula_sky_images[6];
extern const char* const temple_sky_images[6];

// Adds the six faces of a cube of that edge, centred on the origin, to the
// scene, which owns them; the texture manager owns their images. A turned
// cube stands rotated by a quarter of pi about the vertical axis: its faces
// hold their places in their meshes and the turn in their nodes; otherwise
// each face's place is its node's static translation. A face whose image does
// not load is built untextured and shows plain white.
void make_skycube(Scene* scene, float edge, const char* const images[6], bool turned);

#endif
