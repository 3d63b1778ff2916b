// The image front end: opens the file, tests the signatures in the order PNG,
// JPEG, TGA and hands the file to the first reader that recognises it; saving
// dispatches on the format. Each reader and the TGA writer close the file they
// are given, so the front end closes it only where none of them ran. Only
// regular files are read.
#include "korvite/image.h"

#include "common/data_file.h"
#include "common/log.h"
#include "korvite/image_jpeg.h"
#include "korvite/image_png.h"
#include "korvite/image_tga.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

unsigned int save_flags = 0;

// The file that load_image is reading, and whether a decoding library has
// printed a message about it.
const char* loading_path = nullptr;
bool library_message = false;

// The readers close the file they are given.
void* read_image(FILE* fp, const char* path, int* width, int* height) {
    if (check_png(fp)) {
        return load_png(fp, width, height);
    }
    if (check_jpeg(fp)) {
        return load_jpeg(fp, width, height);
    }
    if (check_tga(fp)) {
        return load_tga(fp, width, height);
    }
    std::fclose(fp);
    error("Image loading error: %s is not a PNG, JFIF JPEG or TGA 2.0 file", path);
    return nullptr;
}

} // namespace

const char* image_file_name() {
    return loading_path ? loading_path : "the image file";
}

void note_image_library_message() {
    library_message = true;
}

bool image_size_ok(unsigned long width, unsigned long height) {
    if (width >= 1 && height >= 1 && width <= max_image_side && height <= max_image_side &&
        width * height <= max_image_pixels) {
        return true;
    }
    error("Image loading error: a picture of %lux%lu pixels is not supported", width, height);
    return false;
}

void* load_image(const char* path, int* width, int* height) {
    FILE* fp = open_data_file(path);
    if (!fp) {
        std::fprintf(stderr, "Image loading error: could not open file %s\n", path);
        return nullptr;
    }
    loading_path = path;
    library_message = false;
    void* pixels = read_image(fp, path, width, height);
    // libpng's and libjpeg's own messages name no file.
    if (library_message && pixels) {
        warning("Image loading warning: the message above is about %s", path);
    } else if (library_message) {
        error("Image loading error: the message above is about %s, which gives no picture", path);
    }
    loading_path = nullptr;
    return pixels;
}

void free_image(void* pixels) {
    std::free(pixels);
}

int save_image(const char* path, void* pixels, int width, int height, int format) {
    FILE* fp = std::fopen(path, "wb");
    if (!fp) {
        std::fprintf(stderr, "Image saving error: could not open file %s for writing\n", path);
        return -1;
    }
    switch (format) {
    case IMG_FMT_TGA: {
        // Only a file of our own making is removed again, not a device.
        struct stat st;
        const bool regular = fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode);
        if (save_tga(fp, pixels, width, height) == -1) {
            // A full disk or the file-size limit: no part of the picture is
            // left to pass for a whole one.
            const int reason = errno;
            if (regular) {
                std::remove(path);
            }
            std::fprintf(stderr, "Image saving error: could not write file %s: %s\n", path,
                         std::strerror(reason));
            return -1;
        }
        return 0;
    }
    case IMG_FMT_PNG:
        save_png(fp, pixels, width, height);
        break;
    case IMG_FMT_JPEG:
        save_jpeg(fp, pixels, width, height);
        break;
    default:
        std::fprintf(stderr, "Image saving error: error saving %s, invalid format specification",
                     path);
        break;
    }
    std::fclose(fp);
    return 0;
}

void set_image_save_flags(unsigned int flags) {
    save_flags = flags;
}

unsigned int get_image_save_flags() {
    return save_flags;
}
