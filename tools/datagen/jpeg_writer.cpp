// JPEG writer over libjpeg's compression interface. The default settings
// write a JFIF APP0 marker first, which is what the engine's reader tests for.
#include "image_writer.h"

#include "report.h"

#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <vector>

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void jpeg_error_exit(j_common_ptr cinfo) {
    char msg[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, msg);
    report_error("jpeg: %s", msg);
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

bool compress(FILE* fp, const Image& img, int quality, std::vector<unsigned char>& rowbuf) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpeg_error_exit;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, fp);
    cinfo.image_width = static_cast<JDIMENSION>(img.width);
    cinfo.image_height = static_cast<JDIMENSION>(img.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        unsigned char* out = rowbuf.data();
        for (int x = 0; x < img.width; ++x) {
            const Rgba& p = img.at(x, y);
            *out++ = to_byte(p.r);
            *out++ = to_byte(p.g);
            *out++ = to_byte(p.b);
        }
        JSAMPROW row = rowbuf.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

bool write_jpeg(const std::string& path, const Image& img, int quality) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) {
        report_error("could not create %s", path.c_str());
        return false;
    }
    std::vector<unsigned char> rowbuf(static_cast<size_t>(img.width) * 3);
    bool ok = compress(fp, img, quality, rowbuf);
    if (std::fclose(fp) != 0) {
        ok = false;
    }
    if (!ok) {
        report_error("failed to write %s", path.c_str());
    }
    return ok;
}
