// Writes small valid JFIF files with libjpeg into the directory given as the
// only argument: the seeds of the JPEG reader's fuzz target.
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// libjpeg's standard error handler ends this program on a failure, which is
// all a seed maker needs.
bool write_jpeg(const std::string& path, int width, int height, int components, bool progressive) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) {
        return false;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, fp);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 75, TRUE);
    if (progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(std::size_t(width) * components);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (std::size_t i = 0; i < row.size(); i++) {
            row[i] = static_cast<JSAMPLE>(i * 29 + cinfo.next_scanline * 51);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(fp) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = write_jpeg(dir + "/rgb_8x8.jpg", 8, 8, 3, false);
    ok = write_jpeg(dir + "/rgb_17x9.jpg", 17, 9, 3, false) && ok;
    ok = write_jpeg(dir + "/rgb_16x16_progressive.jpg", 16, 16, 3, true) && ok;
    ok = write_jpeg(dir + "/grey_5x3.jpg", 5, 3, 1, false) && ok;
    return ok ? 0 : 1;
}
