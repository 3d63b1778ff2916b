// PNG writer over libpng's write interface, encoding into memory; errors
// come back through setjmp, so a failure is reported instead of ending the
// program.
#include "image_writer.h"

#include "report.h"
#include "whole_file.h"

#include <png.h>

#include <csetjmp>
#include <string>
#include <vector>

namespace {

// libpng's error handler must not return. This one logs the message and jumps back to the setjmp
// in encode.
void png_error_fn(png_structp png, png_const_charp msg) {
    report_error("png: %s", msg);
    png_longjmp(png, 1);
}

// Warnings are dropped.
void png_warning_fn(png_structp, png_const_charp) {}

// This is the write callback. It appends to the std::string that png_set_write_fn registered as
// the io pointer.
void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), length);
}

// The output lives in memory, so there is nothing to flush.
void no_flush(png_structp) {}

// Encodes through pointers held outside the setjmp frame, so nothing that
// longjmp skips over needs a destructor.
bool encode(std::string* out, const Image& img, bool alpha, std::vector<unsigned char>& rowbuf) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_fn, png_warning_fn);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // setjmp returns nonzero when png_error_fn jumps back. The handler then destroys both structs
    // and reports the failure to the caller.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, append_bytes, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(img.width),
                 static_cast<png_uint_32>(img.height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int channels = alpha ? 4 : 3;
    for (int y = 0; y < img.height; ++y) {
        // One row is packed into the caller's buffer. RGB uses 3 * width of its bytes, and RGBA
        // uses all of them.
        unsigned char* out = rowbuf.data();
        for (int x = 0; x < img.width; ++x) {
            const Rgba& p = img.at(x, y);
            *out++ = to_byte(p.r);
            *out++ = to_byte(p.g);
            *out++ = to_byte(p.b);
            if (channels == 4) {
                *out++ = to_byte(p.a);
            }
        }
        png_write_row(png, rowbuf.data());
    }
    // This writes the chunks that close the file after the image data.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool write_png(const std::string& path, const Image& img, bool alpha) {
    std::string bytes;
    // Allocating width * 4 bytes covers the four-channel case, so one buffer serves both formats.
    std::vector<unsigned char> rowbuf(static_cast<size_t>(img.width) * 4);
    if (!encode(&bytes, img, alpha, rowbuf)) {
        report_error("failed to write %s", path.c_str());
        return false;
    }
    return write_whole_file(path, bytes);
}
