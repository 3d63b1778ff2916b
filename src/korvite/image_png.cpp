// PNG files through libpng. 8-bit RGB and RGBA pictures decode straight into
// the pixel block: libpng swaps each pixel to B, G, R order and gives RGB an
// opaque alpha byte, so the bytes of a pixel are its 0xAARRGGBB word.
#include "korvite/image_png.h"

#include "common/log.h"
#include "common/printable.h"
#include "korvite/image.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::size_t png_signature_size = 8;

// The decoder's resources live in the caller's frame, so that they are still
// known after libpng's error handler has jumped back into decode().
struct PngDecode {
    FILE* fp;
    png_structp png;
    png_infop info;
    std::uint32_t* pixels;
    png_bytep* rows;
    png_uint_32 width;
    png_uint_32 height;
};

// libpng's default warning, and a note of it for load_image.
void warn(png_structp, png_const_charp message) {
    // A warning can quote the file, such as the name of a colour profile.
    std::fprintf(stderr, "libpng warning: %s\n", Printable(message).c_str());
    note_image_library_message();
}

const char* color_type_name(int color_type) {
    switch (color_type) {
    case PNG_COLOR_TYPE_GRAY:
        return "grey";
    case PNG_COLOR_TYPE_PALETTE:
        return "palette";
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return "grey with alpha";
    case PNG_COLOR_TYPE_RGB:
        return "RGB";
    case PNG_COLOR_TYPE_RGBA:
        return "RGBA";
    default:
        return "unknown";
    }
}

// libpng reports an error on standard error and jumps back to the setjmp
// here; this frame holds no object with a destructor.
bool decode(PngDecode* d) {
    if (setjmp(png_jmpbuf(d->png))) {
        note_image_library_message();
        return false;
    }
    png_init_io(d->png, d->fp);
    png_set_sig_bytes(d->png, png_signature_size);
    // Every size the format allows passes libpng's header check, so that the
    // size check below, which runs before anything is allocated for the
    // picture, refuses it with the size.
    png_set_user_limits(d->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(d->png, d->info);

    int bit_depth, color_type;
    png_get_IHDR(d->png, d->info, &d->width, &d->height, &bit_depth, &color_type, nullptr, nullptr,
                 nullptr);
    if (bit_depth != 8 || (color_type != PNG_COLOR_TYPE_RGB && color_type != PNG_COLOR_TYPE_RGBA)) {
        error("Image loading error: %s is a PNG of colour type %d (%s) and bit depth %d; only "
              "8-bit RGB and RGBA pictures are read",
              Printable(image_file_name()).c_str(), color_type, color_type_name(color_type),
              bit_depth);
        return false;
    }
    if (!image_size_ok(d->width, d->height)) {
        return false;
    }
    png_set_bgr(d->png);
    if (color_type == PNG_COLOR_TYPE_RGB) {
        png_set_filler(d->png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(d->png);
    png_read_update_info(d->png, d->info);

    const std::size_t w = d->width;
    d->pixels = static_cast<std::uint32_t*>(std::malloc(w * d->height * 4));
    d->rows = static_cast<png_bytep*>(std::malloc(d->height * sizeof(png_bytep)));
    if (!d->pixels || !d->rows) {
        return false;
    }
    for (png_uint_32 i = 0; i < d->height; i++) {
        d->rows[i] = reinterpret_cast<png_bytep>(d->pixels + i * w);
    }
    png_read_image(d->png, d->rows);
    png_read_end(d->png, nullptr);
    return true;
}

} // namespace

bool check_png(FILE* fp) {
    png_byte signature[png_signature_size];
    return std::fread(signature, 1, sizeof signature, fp) == sizeof signature &&
           png_sig_cmp(signature, 0, sizeof signature) == 0;
}

void* load_png(FILE* fp, int* width, int* height) {
    PngDecode d = {fp, nullptr, nullptr, nullptr, nullptr, 0, 0};
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, warn);
    if (d.png) {
        d.info = png_create_info_struct(d.png);
    }
    const bool ok = d.info && decode(&d);
    png_destroy_read_struct(&d.png, &d.info, nullptr);
    std::free(d.rows);
    std::fclose(fp);
    if (!ok) {
        std::free(d.pixels);
        return nullptr;
    }
    *width = static_cast<int>(d.width);
    *height = static_cast<int>(d.height);
    return d.pixels;
}

void save_png(FILE*, void*, int, int) {
    std::fputs("saving png files is not implemented yet", stderr);
}
