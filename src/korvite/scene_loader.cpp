// The 3DS scene reader is not in this build yet: every file fails to load.
#include "korvite/scene_loader.h"

#include "common/log.h"

Scene* load_scene(const char* fname) {
    error("load_scene: could not load %s", fname ? fname : "(null)");
    return nullptr;
}
