// Writes the music fuzz target's seeds into the directory given: short, chained,
// damaged and truncated Ogg Vorbis tracks.
#include "support/vorbis_tones.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 1;
    }
    // Kept in a variable because the last seed truncates it: size() * 3 / 4 keeps the first three
    // quarters, so 4000 bytes would leave 3000.
    const std::string stereo = encode_tones({{44100, 2, 6000}});
    const std::vector<std::string> seeds = {
        stereo,
        encode_tones({{22050, 1, 3000}, {44100, 2, 3000}}),
        encode_tones({{44100, 2, 3000}, {44100, 3, 3000}}),
        encode_tones({{22050, 1, 2045}, {48000, 6, 3000}, {22050, 1, 2000}}),
        encode_tone_with_holes({22050, 1, 6000}, 2, 40),
        stereo.substr(0, stereo.size() * 3 / 4),
    };
    for (size_t i = 0; i < seeds.size(); ++i) {
        // Each seed is named after its index, track0.ogg through track5.ogg, and "wb" truncates an
        // existing file, so a rerun replaces the earlier seeds.
        const std::string name = std::string(argv[1]) + "/track" + std::to_string(i) + ".ogg";
        FILE* out = std::fopen(name.c_str(), "wb");
        // A short write fails the run just like a failed open, and any seeds already written stay
        // in the directory.
        if (!out || std::fwrite(seeds[i].data(), 1, seeds[i].size(), out) != seeds[i].size()) {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            if (out) {
                std::fclose(out);
            }
            return 1;
        }
        std::fclose(out);
    }
    return 0;
}
