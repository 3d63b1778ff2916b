// JPEG writer over libjpeg's compression interface, encoding into memory.
// The default settings write a JFIF APP0 marker first, which is what the
// engine's reader tests for.
#include "image_writer.h"

#include "report.h"
#include "whole_file.h"

#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <string>
#include <vector>

namespace {

// `pub` comes first so that the cinfo->err pointer can be cast back to the whole struct.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg requires this handler not to return: it reports the message, then jumps back into
// compress.
void jpeg_error_exit(j_common_ptr cinfo) {
    char msg[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, msg);
    report_error("jpeg: %s", msg);
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Collects the compressed bytes in a string, a buffer at a time.
struct StringDestination {
    // As with ErrorManager, `pub` comes first so that cinfo->dest can be cast back to this struct.
    jpeg_destination_mgr pub;
    std::string* out;
    JOCTET buffer[4096];
};

void init_destination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<StringDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = sizeof dest->buffer;
}

// Called when the buffer is full, so all of it is appended; returning TRUE tells libjpeg the space
// was made and no suspension is needed.
boolean empty_output_buffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<StringDestination*>(cinfo->dest);
    dest->out->append(reinterpret_cast<const char*>(dest->buffer), sizeof dest->buffer);
    init_destination(cinfo);
    return TRUE;
}

// Appends only the bytes used, the buffer size less what is still free.
void term_destination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<StringDestination*>(cinfo->dest);
    dest->out->append(reinterpret_cast<const char*>(dest->buffer),
                      sizeof dest->buffer - dest->pub.free_in_buffer);
}

// Holds its buffers outside the setjmp frame, so nothing that longjmp skips
// over needs a destructor.
bool compress(StringDestination* dest, const Image& img, int quality,
              std::vector<unsigned char>& rowbuf) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpeg_error_exit;
    // A nonzero return means jpeg_error_exit jumped here; destroying cinfo releases what libjpeg
    // had allocated.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    dest->pub.init_destination = init_destination;
    dest->pub.empty_output_buffer = empty_output_buffer;
    dest->pub.term_destination = term_destination;
    cinfo.dest = &dest->pub;
    cinfo.image_width = static_cast<JDIMENSION>(img.width);
    cinfo.image_height = static_cast<JDIMENSION>(img.height);
    // Only r, g and b go in; alpha is dropped.
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // Rows go in top first, one scanline per call, reusing the same row buffer.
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
    std::string bytes;
    StringDestination dest;
    dest.out = &bytes;
    // Sized for one row of three bytes a pixel, as the loop in compress fills it.
    std::vector<unsigned char> rowbuf(static_cast<size_t>(img.width) * 3);
    if (!compress(&dest, img, quality, rowbuf)) {
        report_error("failed to write %s", path.c_str());
        return false;
    }
    // The file is written only once the whole picture has been encoded into memory.
    return write_whole_file(path, bytes);
}
