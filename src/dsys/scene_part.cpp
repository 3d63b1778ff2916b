// dsys::ScenePart: a part that owns a scene and renders it at its local time.
#include "dsys/scene_part.h"

#include "common/log.h"
#include "korvite/scene/scene.h"
#include "korvite/scene/scene_loader.h"

namespace dsys {

ScenePart::ScenePart(const char* name, Scene* scene) : Part(name), scene(scene) {}

ScenePart::ScenePart(const char* name, const char* scene_file)
    : Part(name), scene(load_scene(scene_file)) {
    if (!scene) {
        error("ScenePart: %s, failed loading scene: %s", name ? name : "(null)",
              scene_file ? scene_file : "(null)");
    }
}

ScenePart::~ScenePart() {
    delete scene;
}

void ScenePart::set_scene(Scene* new_scene) {
    scene = new_scene;
}

void ScenePart::draw_part() {
    if (scene) {
        scene->render(time);
    }
}

} // namespace dsys
