// The part that shows a 3D scene: it owns a scene and renders it at the
// part's local time. Parts with a scene of their own derive from it, build the
// scene and hand it over, and draw their extras after this part's drawing.
#ifndef DSYS_SCENE_PART_H
#define DSYS_SCENE_PART_H

#include "dsys/part.h"

class Scene;

namespace dsys {

class ScenePart : public Part {
protected:
    Scene* scene; // owned; may be null

    // The scene at the local time; nothing without a scene.
    void draw_part() override;

public:
    // Takes the scene, which may be null.
    ScenePart(const char* name, Scene* scene);
    // The scene read from a 3DS file; without one when it fails to load
    // (logged), and then the part draws nothing.
    ScenePart(const char* name, const char* scene_file);
    // Deletes the scene it holds.
    ~ScenePart() override;

    // Replaces the scene without deleting the one it held, which stays the
    // caller's.
    void set_scene(Scene* scene);
};

} // namespace dsys

#endif
