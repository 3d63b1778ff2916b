#include "frame_files.h"

#include "korvite/image.h"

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
