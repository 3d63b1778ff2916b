/*
 * Loads an image into a Frame, copying its w by h pixels from the loader's buffer before freeing
 * it, and classifies pixels by channel.
 */
#include "frame_files.h"

#include "korvite/image.h"

#include <algorithm>

Frame load_frame(const std::string& path) {
    Frame f;
    void* pixels = load_image(path.c_str(), &f.w, &f.h);
    if (pixels) {
        const auto* p = static_cast<const std::uint32_t*>(pixels);
        f.pixels.assign(p, p + std::size_t(f.w) * f.h);
        free_image(pixels);
    }
    return f;
}

int channel(std::uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

int max_channel(std::uint32_t p) {
    return std::max({channel(p, 16), channel(p, 8), channel(p, 0)});
}

int warm_pixels(const Frame& f, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; y++) {
        for (int x = 0; x < f.w; x++) {
            const std::uint32_t p = f.at(x, y);
            // Counts red above 180, green above 80 and red over blue by more than 60, each test
            // adding 1 or 0: red 200, green 100, blue 32 counts.
            n += channel(p, 16) > 180 && channel(p, 8) > 80 && channel(p, 16) > channel(p, 0) + 60;
        }
    }
    return n;
}
