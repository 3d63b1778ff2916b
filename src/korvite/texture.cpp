// Textures over OpenGL 1.x: pixels go up and come back as GL_BGRA bytes, which
// on this little-endian host are the 0xAARRGGBB words. One- and
// two-dimensional pictures are stored bottom row first, so that texture
// coordinate t = 0 is the picture's bottom; cube faces are stored top row
// first, as OpenGL's cube-map faces expect.
#include "korvite/texture.h"

#include "common/log.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <new>

Buffer<std::uint32_t> undef_pbuf;

namespace {

constexpr GLint four_components = 4;
constexpr int cube_faces = 6;

// What one face, or the whole of a 1D or 2D texture, binds for upload and
// read-back.
GLenum image_target(TextureDim type, CubeMapFace face) {
    return type == TEX_CUBE_MAP ? static_cast<GLenum>(face) : static_cast<GLenum>(type);
}

// Level 0 of the bound texture; rows in OpenGL's order.
void upload(TextureDim type, CubeMapFace face, int w, int h, const std::uint32_t* pixels) {
    if (type == TEX_1D) {
        glTexImage1D(GL_TEXTURE_1D, 0, four_components, w, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    } else {
        glTexImage2D(image_target(type, face), 0, four_components, w, h, 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, pixels);
    }
}

} // namespace

void gen_undef_image(int w, int h) {
    if (w < 1 || h < 1 || (undef_pbuf.buf && undef_pbuf.x == w && undef_pbuf.y == h)) {
        return;
    }
    delete[] undef_pbuf.buf;
    undef_pbuf.x = w;
    undef_pbuf.y = h;
    undef_pbuf.pitch = 4 * w;
    undef_pbuf.buf = new std::uint32_t[std::size_t(w) * h];
    const int band_rows = h < 8 ? 1 : h / 8;
    for (int i = 0; i < h; i++) {
        std::uint32_t* row = undef_pbuf.buf + std::size_t(i) * w;
        std::fill(row, row + w, (i / band_rows) % 2 ? 0x00FF0000u : 0u);
    }
}

void invert_image(std::uint32_t* pixels, int w, int h) {
    for (int i = 0; i < h / 2; i++) {
        std::swap_ranges(pixels + std::size_t(i) * w, pixels + std::size_t(i + 1) * w,
                         pixels + std::size_t(h - 1 - i) * w);
    }
}

Texture::Texture(int w, int h, TextureDim type) : type(type) {
    x = w;
    y = type == TEX_1D ? 1 : h;
    if (w != -1 || h != -1) {
        add_placeholder_frame();
    }
}

Texture::Texture(int size, TextureDim type) : type(type) {
    x = size;
    y = type == TEX_1D ? 1 : size;
    add_placeholder_frame();
}

void Texture::add_placeholder_frame() {
    if (x < 1 || y < 1) {
        error("Texture: invalid size %dx%d, the texture has no frame", x, y);
        return;
    }
    gen_undef_image(x, y);
    add_frame(undef_pbuf);
}

void Texture::add_frame() {
    GLuint id;
    glGenTextures(1, &id);
    tex_id = id;
    glBindTexture(type, id);
    glTexParameteri(type, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(type, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = type == TEX_CUBE_MAP ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(type, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(type, GL_TEXTURE_WRAP_T, wrap);
    frame_tex_id.push_back(id);
}

void Texture::add_frame(const Buffer<std::uint32_t>& pixels) {
    add_frame();
    if (type != TEX_CUBE_MAP) {
        set_pixel_data(pixels, CUBE_POSITIVE_X);
        return;
    }
    for (int i = 0; i < cube_faces; i++) {
        set_pixel_data(pixels, static_cast<CubeMapFace>(CUBE_POSITIVE_X + i));
    }
}

void Texture::set_active_frame(unsigned int frame) {
    if (frame >= frame_tex_id.size()) {
        error("Texture::set_active_frame: assertion \"frame < frame_tex_id.size()\" failed "
              "(frame %u of %zu)",
              frame, frame_tex_id.size());
        std::abort();
    }
    active_frame = frame;
    tex_id = frame_tex_id[frame];
}

void Texture::set_pixel_data(const Buffer<std::uint32_t>& pixels, CubeMapFace face) {
    set_pixel_data(pixels.buf, pixels.x, pixels.y, face);
}

void Texture::set_pixel_data(const std::uint32_t* pixels, int w, int h, CubeMapFace face) {
    if (!pixels || w < 1 || h < 1) {
        error("Texture::set_pixel_data: no picture to upload (%dx%d)", w, h);
        return;
    }
    if (frame_tex_id.empty()) {
        add_frame();
    }
    x = w;
    y = type == TEX_1D ? 1 : h;
    glBindTexture(type, tex_id);
    if (type == TEX_CUBE_MAP) {
        upload(type, face, x, y, pixels);
        return;
    }
    // One pass that copies and turns the rows upside down; the caller's
    // pixels stay as they are.
    auto* bottom_first = new (std::nothrow) std::uint32_t[std::size_t(x) * y];
    if (!bottom_first) {
        error("Texture::set_pixel_data: out of memory for %dx%d pixels", x, y);
        return;
    }
    for (int i = 0; i < y; i++) {
        std::copy_n(pixels + std::size_t(i) * x, x, bottom_first + std::size_t(y - 1 - i) * x);
    }
    upload(type, face, x, y, bottom_first);
    delete[] bottom_first;
}

std::uint32_t* Texture::lock(CubeMapFace face) {
    if (frame_tex_id.empty()) {
        return nullptr;
    }
    glBindTexture(type, tex_id);
    // The frame's own size: frames can differ, and the last upload may have
    // been to another one.
    const GLenum target = image_target(type, face);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &h);
    if (w < 1 || h < 1) {
        return nullptr;
    }
    delete[] buf;
    buf = new (std::nothrow) std::uint32_t[std::size_t(w) * h];
    if (!buf) {
        error("Texture::lock: out of memory for %dx%d pixels", w, h);
        return nullptr;
    }
    x = w;
    y = h;
    glGetTexImage(target, 0, GL_BGRA, GL_UNSIGNED_BYTE, buf);
    if (type != TEX_CUBE_MAP) {
        invert_image(buf, x, y);
    }
    return buf;
}

void Texture::unlock(CubeMapFace face) {
    if (!buf) {
        return;
    }
    glBindTexture(type, tex_id);
    if (type != TEX_CUBE_MAP) {
        invert_image(buf, x, y);
    }
    upload(type, face, x, y, buf);
    delete[] buf;
    buf = nullptr;
}
