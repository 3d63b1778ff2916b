// Writes small valid TGA files with the engine's writer into the directory
// given as the only argument: the seeds of the TGA reader's fuzz target.
#include "korvite/image.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    struct Seed {
        const char* name;
        int width, height;
        unsigned int flags;
    };
    const Seed seeds[] = {
        {"rgb_1x1.tga", 1, 1, 0},
        {"rgb_4x3_bottom_up.tga", 4, 3, IMG_SAVE_INVERT},
        {"rgba_3x2.tga", 3, 2, IMG_SAVE_ALPHA},
        {"rgba_5x4_bottom_up.tga", 5, 4, IMG_SAVE_ALPHA | IMG_SAVE_INVERT},
    };
    int status = 0;
    for (const Seed& s : seeds) {
        std::vector<std::uint32_t> pixels(std::size_t(s.width) * s.height);
        for (std::size_t i = 0; i < pixels.size(); i++) {
            pixels[i] = static_cast<std::uint32_t>(0x80402010u * (i + 1) + i);
        }
        set_image_save_flags(s.flags);
        if (save_image((dir + "/" + s.name).c_str(), pixels.data(), s.width, s.height,
                       IMG_FMT_TGA) != 0) {
            status = 1;
        }
    }
    return status;
}
