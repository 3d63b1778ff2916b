// Screen capture: glReadPixels of the whole window as 0xAARRGGBB words,
// bottom row first, handed to the image writer with the rows marked as
// inverted. The pixel block is kept between captures, since capturing every
// frame is how the demo is rendered to files.
#include "korvite/screen_capture.h"

#include "common/log.h"
#include "window/gfx_config.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

namespace {

const char* const suffix[] = {"png", "jpg", "tga"}; // by image_file_format

// A block of at least count pixels, reused while it is large enough; null
// when it cannot be had.
std::uint32_t* pixel_block(std::size_t count) {
    static std::unique_ptr<std::uint32_t[]> block;
    static std::size_t capacity = 0;
    if (count > capacity) {
        block.reset(new (std::nothrow) std::uint32_t[count]);
        capacity = block ? count : 0;
    }
    return block.get();
}

} // namespace

bool screen_capture(const char* name, image_file_format format) {
    static int scr_num = 0;
    static char fname_buf[80];

    if (format < IMG_FMT_PNG || format > IMG_FMT_TGA) {
        error("screen_capture: unknown image format %d", int(format));
        return false;
    }
    const GraphicsInitParameters* window = get_graphics_init_parameters();
    const int w = window->x, h = window->y;
    // No frame buffer is larger than OpenGL can draw into, which also keeps
    // the block's size far from overflowing.
    GLint max_dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, max_dims);
    if (w < 1 || h < 1 || w > max_dims[0] || h > max_dims[1]) {
        error("screen_capture: cannot capture a %dx%d window", w, h);
        return false;
    }
    std::uint32_t* pixels = pixel_block(std::size_t(w) * std::size_t(h));
    if (!pixels) {
        error("screen_capture: no memory for a %dx%d picture", w, h);
        return false;
    }
    // Four bytes a pixel: rows are packed whatever the pack alignment.
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);

    if (!name) {
        std::snprintf(fname_buf, sizeof fname_buf, "korvite_shot%04d.%s", scr_num++,
                      suffix[format]);
        name = fname_buf;
    }
    const unsigned int flags = get_image_save_flags();
    set_image_save_flags(flags | IMG_SAVE_INVERT);
    const int result = save_image(name, pixels, w, h, format);
    set_image_save_flags(flags);
    return result != -1;
}
