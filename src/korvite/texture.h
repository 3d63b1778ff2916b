// Textures: one OpenGL texture (1D, 2D or cube map) with one or more frames,
// each its own texture object, and the plain pixel block that carries 32-bit
// 0xAARRGGBB pixels, rows top first, into and out of it.
#ifndef KORVITE_TEXTURE_H
#define KORVITE_TEXTURE_H

#include "korvite/render_enums.h"

#include <cstdint>
#include <vector>

// A block of pixels: buf holds x * y of them (new[], owned) or is null.
template <typename T>
class Buffer {
public:
    T* buf = nullptr;
    int x = 0;
    int y = 0;
    int pitch = 0; // bytes per row; set by the placeholder, read by nobody here

    Buffer() = default;
    ~Buffer() { delete[] buf; }
    // The block is owned: a copy would free it twice.
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
};

// x and y are the size of the frame last uploaded or locked; buf holds pixels
// only between lock and unlock. The texture objects are never deleted: they
// live as long as the OpenGL context.
class Texture : public Buffer<std::uint32_t> {
public:
    std::vector<unsigned int> frame_tex_id; // every frame's texture object, oldest first
    unsigned int active_frame = 0;
    TextureDim type;
    unsigned int tex_id = 0; // the object in use; 0 while there is no frame

    // With a size (height 1 for TEX_1D) the first frame holds the placeholder;
    // Texture(-1, -1, type) has no frame until the first set_pixel_data. Any
    // other size below 1 is an error and gives no frame.
    Texture(int w, int h, TextureDim type);
    Texture(int size, TextureDim type);

    // A new texture object, bound and in use, with linear filtering and
    // repeat (clamp to edge for a cube map) addressing; active_frame is kept.
    void add_frame();
    // A new frame holding the picture, on every face of a cube map.
    void add_frame(const Buffer<std::uint32_t>& pixels);

    // Stops the program when frame is not below the number of frames.
    void set_active_frame(unsigned int frame);
    unsigned int get_active_frame() const { return active_frame; }
    TextureDim get_type() const { return type; }

    // Uploads the picture into the frame in use (that face of a cube map; the
    // face is ignored otherwise), making the first frame when there is none.
    void set_pixel_data(const Buffer<std::uint32_t>& pixels, CubeMapFace face);
    void set_pixel_data(const std::uint32_t* pixels, int w, int h, CubeMapFace face);

    // Reads the frame in use (that face of a cube map) into buf, sized to
    // that frame, and returns buf; null when there is no frame.
    std::uint32_t* lock(CubeMapFace face);
    // Uploads buf into the same face and frees it.
    void unlock(CubeMapFace face);

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

private:
    // The first frame, holding the placeholder of the texture's size.
    void add_placeholder_frame();
};

// The placeholder picture, red and black stripes with alpha 0; regenerated
// only when another size is asked for.
extern Buffer<std::uint32_t> undef_pbuf;
void gen_undef_image(int w, int h);

// Turns the rows of a w x h picture upside down in place.
void invert_image(std::uint32_t* pixels, int w, int h);

#endif
