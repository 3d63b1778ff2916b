// Fuzz target: any bytes through the 3DS byte check and, when it passes,
// lib3ds's reader from memory, the scene built from the file and queried
// through every object's hierarchy, lib3ds's evaluation at every key frame of
// every node, then all freed. A crash inside lib3ds shows as a signal, a hang
// as a timeout. A preset capability record and texture look-ups that make no
// OpenGL call stand in for a graphics context.
#include "common/log.h"
#include "korvite/scene/check_3ds.h"
#include "korvite/scene/object.h"
#include "korvite/scene/scene.h"
#include "korvite/scene/scene_loader.h"
#include "korvite/sys_caps.h"
#include "korvite/texture.h"
#include "support/fixtures_3ds.h"

#include <lib3ds/file.h>

#include <cstdint>
#include <memory>

namespace {

// Textures without a frame, shared by every material that asks.
Texture* stub_texture(const char*) {
    static Texture texture(-1, -1, TEX_2D);
    return &texture;
}

Texture* stub_cube_map(int) {
    static Texture cube(-1, -1, TEX_CUBE_MAP);
    return &cube;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    set_system_capabilities(SysCaps{});
    set_scene_texture_lookup(stub_texture);
    set_scene_cube_map_maker(stub_cube_map);
    // Every malformed file is reported; the messages are formatted and dropped.
    set_verbosity(0);
    set_log_verbosity(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Read3dsResult result;
    Lib3dsFile* file = read_3ds(data, size, "fuzz", &result);
    if (!file) {
        return 0;
    }
    {
        std::unique_ptr<Scene> scene(scene_from_3ds(file));
        // Parents and keys are followed here; a loop would not end.
        for (Object* object : *scene->get_object_list()) {
            object->get_prs(0);
            object->get_prs(1000);
            object->get_prs(time_none);
        }
    }
    evaluate_3ds(file);
    lib3ds_file_free(file);
    return 0;
}
