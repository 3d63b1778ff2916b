/*
 * Helpers for the drawing tests: project maps a world point to a window pixel through the loaded
 * projection and view matrices, bright_near reads the pixels around it, and the rest build fixture
 * pictures, curve files and packed pixel values.
 */
#include "parts_fixtures.h"

#include "korvite/render_state.h"
#include "support/gl_pixels.h"
#include "support/temp_dir.h"

#include <cmath>
#include <cstdio>

ScreenPoint project(const Vector3& p, int width, int height) {
    const Matrix4x4 pv = get_matrix(XFORM_PROJECTION) * get_matrix(XFORM_VIEW);
    const Vector4 clip = Vector4(p.x, p.y, p.z, 1).transformed(pv);
    // A point at or behind the camera has w <= 0 and is reported invisible instead of being
    // divided.
    if (clip.w <= 0) {
        return {0, 0, false};
    }
    const float nx = clip.x / clip.w, ny = clip.y / clip.w;
    const int x = static_cast<int>(std::floor((nx * 0.5f + 0.5f) * width));
    // Y is flipped so row 0 is the top: in 320 x 240 the centre (0, 0) lands on (160, 120), and nx
    // = 1 on x = 320, which counts as outside.
    const int y = static_cast<int>(std::floor((0.5f - ny * 0.5f) * height));
    return {x, y, x >= 0 && x < width && y >= 0 && y < height};
}

bool bright_near(const ScreenPoint& s, int r, int level) {
    if (!s.visible) {
        return false;
    }
    // Only the low edges are clamped; the block keeps its 2r + 1 size, alpha is ignored, and a
    // channel must exceed level.
    const int x0 = std::max(0, s.x - r), y0 = std::max(0, s.y - r);
    std::vector<std::uint32_t> block = read_pixels(x0, y0, 2 * r + 1, 2 * r + 1);
    for (std::uint32_t p : block) {
        for (int shift : {16, 8, 0}) {
            if (static_cast<int>((p >> shift) & 0xFF) > level) {
                return true;
            }
        }
    }
    return false;
}

Image marked_face(int size, const Rgba& colour, const Rgba& marker) {
    Image img(size, size, colour);
    // For size 64, c = 16 and half = 8, so the marker fills pixels 8 to 23 both ways.
    const int c = size / 4, half = size / 8;
    for (int y = c - half; y < c + half; y++) {
        for (int x = c - half; x < c + half; x++) {
            img.at(x, y) = marker;
        }
    }
    return img;
}

Image two_halves(int width, int height, const Rgba& top, const Rgba& bottom) {
    Image img(width, height, top);
    // With an odd height the bottom gets the extra row: height 5 puts rows 2 to 4 in the bottom
    // colour.
    for (int y = height / 2; y < height; y++) {
        for (int x = 0; x < width; x++) {
            img.at(x, y) = bottom;
        }
    }
    return img;
}

void write_curve_file(const std::string& path, const std::vector<Vector3>& points) {
    std::string text =
        "curve_korvite\nfixture\ncatmullrom\n" + std::to_string(points.size()) + "\n";
    for (const Vector3& p : points) {
        char line[96];
        std::snprintf(line, sizeof line, "%f %f %f\n", p.x, p.y, p.z);
        text += line;
    }
    write_file(path, text);
}

std::uint32_t packed(const Rgba& c) {
    // Rounds to nearest, so 0.6 gives 153 and 1.0 gives 255; alpha is always 0xFF.
    auto channel = [](float v) { return static_cast<std::uint32_t>(v * 255.0f + 0.5f); };
    return 0xFF000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}
