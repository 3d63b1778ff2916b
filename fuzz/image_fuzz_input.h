// Shared by the image reader fuzz targets: the fuzzer's bytes as a read-only
// stdio stream, with the engine's messages silenced.
#ifndef FUZZ_IMAGE_FUZZ_INPUT_H
#define FUZZ_IMAGE_FUZZ_INPUT_H

#include "common/log.h"
#include "korvite/image.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Null for an empty input, which fmemopen does not take.
inline FILE* open_fuzz_input(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (set_verbosity(0), set_log_verbosity(0), true);
    (void)quiet;
    if (size == 0) {
        return nullptr;
    }
    return fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
}

// Reads the first and the last pixel of a decoded picture, so that a block
// shorter than its size shows under AddressSanitizer, and releases it.
inline void consume_picture(void* pixels, int width, int height) {
    if (!pixels) {
        return;
    }
    if (width < 1 || height < 1 || std::size_t(width) * height > max_image_pixels) {
        std::abort();
    }
    const auto* words = static_cast<const volatile std::uint32_t*>(pixels);
    std::uint32_t ends = words[0] + words[std::size_t(width) * height - 1];
    (void)ends;
    free_image(pixels);
}

#endif
