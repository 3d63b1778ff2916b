// JPEG files through libjpeg. The decoder writes B, G, R and an opaque alpha
// byte per pixel straight into the pixel block, which are the bytes of the
// pixel's 0xAARRGGBB word. libjpeg's errors jump back here instead of ending
// the program, and its messages go to the front end, which names the file.
// libjpeg fills whatever a file lacks with grey, so a file far too short for
// the picture it declares is refused before anything is decoded.
#include "korvite/image_jpeg.h"

#include "common/log.h"
#include "common/printable.h"
#include "korvite/image.h"

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include <jpeglib.h>

#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo's extended colour spaces are needed"
#endif

namespace {

constexpr std::size_t jpeg_signature_size = 10;
// SOI followed by an APP0 marker
constexpr unsigned char jfif_start[] = {0xFF, 0xD8, 0xFF, 0xE0};
// Scanlines handed to libjpeg per call; it fills as many as its row group has.
constexpr JDIMENSION rows_per_read = 16;
// A progressive file needs about ten scans; every scan, even an empty one,
// costs a pass over the whole picture, so a file of thousands is refused.
constexpr int max_scans = 1000;

struct JpegError {
    jpeg_error_mgr mgr; // first, so that libjpeg's pointer to it is one to this
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX]; // the last message libjpeg gave, or ""
};

// Keeps libjpeg's message instead of printing it: the standard manager hands
// over its first warning and its error here.
void keep_message(j_common_ptr cinfo) {
    (*cinfo->err->format_message)(cinfo, reinterpret_cast<JpegError*>(cinfo->err)->text);
}

void error_exit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Called by libjpeg before each piece of input it takes in, so also at the
// start of every scan.
void limit_scans(j_common_ptr cinfo) {
    const int scan = reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number;
    if (scan > max_scans) {
        error("Image loading error: a JPEG file of more than %d scans is not supported", max_scans);
        std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
    }
}

// The size in bytes of the file the stream reads, or -1 when it is not known.
// A memory stream has no descriptor: it is measured by seeking to its end and
// back, which libjpeg's own buffer of what it has read does not mind.
long long stream_size(FILE* fp) {
    const int fd = fileno(fp);
    if (fd >= 0) {
        struct stat st;
        return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
    }
    const off_t here = ftello(fp);
    if (here < 0 || fseeko(fp, 0, SEEK_END) != 0) {
        return -1;
    }
    const off_t end = ftello(fp);
    return fseeko(fp, here, SEEK_SET) == 0 ? end : -1;
}

// Huffman coding spends at least one bit on the DC of every 8x8 block, in a
// sequential scan as in a progressive file's first DC scan, and the component
// of full resolution has ceil(W/8) x ceil(H/8) blocks: a shorter file cannot
// hold the picture. Arithmetic coding may end its data anywhere and decode
// the rest as zeros, so no length bounds what such a file costs, and it is
// refused.
bool file_holds_picture(j_decompress_ptr cinfo, FILE* fp) {
    if (cinfo->arith_code) {
        error("Image loading error: %s: arithmetic-coded JPEG files are not supported",
              Printable(image_file_name()).c_str());
        return false;
    }
    const long long size = stream_size(fp);
    const unsigned long long blocks =
        static_cast<unsigned long long>((cinfo->image_width + 7) / 8) *
        ((cinfo->image_height + 7) / 8);
    if (size >= 0 && static_cast<unsigned long long>(size) * 8 < blocks) {
        error("Image loading error: %s: a JPEG file of %lld bytes cannot hold the %ux%u pixels it "
              "declares (at least %llu bytes)",
              Printable(image_file_name()).c_str(), size, cinfo->image_width, cinfo->image_height,
              (blocks + 7) / 8);
        return false;
    }
    return true;
}

// The decoder's state lives in the caller's frame, so that it is still known
// after error_exit has jumped back into decode().
struct JpegDecode {
    FILE* fp;
    jpeg_decompress_struct cinfo;
    JpegError err;
    jpeg_progress_mgr progress;
    std::uint32_t* pixels;
};

// This frame holds no object with a destructor: error_exit jumps into it.
bool decode(JpegDecode* d) {
    j_decompress_ptr cinfo = &d->cinfo;
    cinfo->err = jpeg_std_error(&d->err.mgr);
    d->err.mgr.error_exit = error_exit;
    d->err.mgr.output_message = keep_message;
    if (setjmp(d->err.jump)) {
        return false;
    }
    jpeg_create_decompress(cinfo);
    d->progress.progress_monitor = limit_scans;
    cinfo->progress = &d->progress;
    jpeg_stdio_src(cinfo, d->fp);
    jpeg_read_header(cinfo, TRUE);
    if (!image_size_ok(cinfo->image_width, cinfo->image_height) ||
        !file_holds_picture(cinfo, d->fp)) {
        return false;
    }
    cinfo->out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(cinfo);

    const std::size_t w = cinfo->output_width;
    d->pixels = static_cast<std::uint32_t*>(std::malloc(w * cinfo->output_height * 4));
    if (!d->pixels) {
        return false;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW rows[rows_per_read];
        JDIMENSION n = cinfo->output_height - cinfo->output_scanline;
        n = n < rows_per_read ? n : rows_per_read;
        for (JDIMENSION k = 0; k < n; k++) {
            rows[k] = reinterpret_cast<JSAMPROW>(d->pixels + (cinfo->output_scanline + k) * w);
        }
        jpeg_read_scanlines(cinfo, rows, n);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

} // namespace

bool check_jpeg(FILE* fp) {
    unsigned char head[jpeg_signature_size];
    if (std::fseek(fp, 0, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, fp) != sizeof head) {
        return false;
    }
    // Byte 6, the first letter of "JFIF", is not looked at.
    return std::memcmp(head, jfif_start, sizeof jfif_start) == 0 && head[7] == 'F' &&
           head[8] == 'I' && head[9] == 'F';
}

void* load_jpeg(FILE* fp, int* width, int* height) {
    // Zeroed, so that destroying a decompressor that was never made is safe.
    JpegDecode d{};
    d.fp = fp;
    const bool ok = std::fseek(fp, 0, SEEK_SET) == 0 && decode(&d);
    // The first warning (such as a premature end of the file), or the error.
    if (d.err.text[0]) {
        note_image_library_text(d.err.text);
    }
    if (ok) {
        *width = static_cast<int>(d.cinfo.output_width);
        *height = static_cast<int>(d.cinfo.output_height);
    } else {
        std::free(d.pixels);
        d.pixels = nullptr;
    }
    jpeg_destroy_decompress(&d.cinfo);
    std::fclose(fp);
    return d.pixels;
}

void save_jpeg(FILE*, void*, int, int) {
    std::fputs("saving jpeg files is not implemented yet\n", stderr);
}
