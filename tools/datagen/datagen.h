// The data generator's catalogue and driver: every file of the demo's data
// set, where it goes under the output directory and how it is made.
#ifndef DATAGEN_DATAGEN_H
#define DATAGEN_DATAGEN_H

#include <functional>
#include <string>
#include <vector>

enum class ImageFormat {
    jpeg,    // JFIF, RGB
    png_rgb, // 8-bit RGB
    png_rgba // 8-bit RGBA with straight alpha
};

struct Image;

struct ImageInfo {
    const char* path; // relative to the output directory
    ImageFormat format;
    int width, height;
    bool listed;                          // loaded by the parts, so named in data/tex_list
    Image (*make)(int width, int height); // draws the picture
};

// Every image of the set, in the order of data/tex_list.
const std::vector<ImageInfo>& image_catalogue();

// The contents of data/tex_list: the listed images, one path a line.
std::string texture_list();

// Picks files by their path relative to the output directory.
using FileFilter = std::function<bool(const std::string& path)>;

// Every file of the set, by path relative to the output directory.
std::vector<std::string> generated_files();

// Writes the set into `outdir`, which must exist, creating the folders under
// it; with a filter only the files it picks. Runs on up to `threads`
// threads; the output does not depend on their number. False after one
// message per failed file.
bool generate_data(const std::string& outdir, int threads, const FileFilter& select = {});

#endif
