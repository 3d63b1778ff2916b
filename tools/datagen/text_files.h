// The demo's text files: the graphics configuration, the demo script, the
// cross-fade shader and the particle-system descriptions.
#ifndef DATAGEN_TEXT_FILES_H
#define DATAGEN_TEXT_FILES_H

#include <string>
#include <vector>

// A windowed 800 x 600 mode with 24-bit depth and 8-bit stencil: the one
// visual an Xvfb screen of depth 24 offers.
std::string korvite_conf();

// The demo script: pipes, space (partly through the distortion), temple,
// with fades, flashes and a shader cross-fade; it ends at demo_end_ms.
std::string demoscript();
constexpr unsigned demo_end_ms = 91000;

// Fragment shader of the overlay effect that fades a render target out.
std::string xfade_shader();

// "data/..." file name and contents of each particle-system file.
struct TextFile {
    std::string path;
    std::string contents;
};
std::vector<TextFile> particle_files();

// Writes the text exactly as given (LF line ends); false after a message.
bool write_text_file(const std::string& path, const std::string& contents);

#endif
