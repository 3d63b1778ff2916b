// Writes the 3DS fuzz target's seeds into the directory given, through the 3DS
// builder: a full scene (maps, automatic reflections, lights, a camera, keyed
// and parented nodes), a single still box, and the full scene without its
// keyframer nodes.
#include "support/fixtures_3ds.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 1;
    }
    Scene3ds unlinked = rich_scene_3ds();
    unlinked.nodes.clear();
    const struct {
        const char* name;
        Scene3ds scene;
    } seeds[] = {
        {"scene.3ds", rich_scene_3ds()},
        {"box.3ds", box_scene_3ds()},
        {"no_nodes.3ds", unlinked},
    };
    for (const auto& seed : seeds) {
        std::string fault;
        if (!save_3ds(std::string(argv[1]) + "/" + seed.name, seed.scene, &fault)) {
            std::fprintf(stderr, "%s: %s\n", seed.name, fault.c_str());
            return 1;
        }
    }
    return 0;
}
