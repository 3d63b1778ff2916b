// Fuzzes the curve editor's software drawing and its window-size argument:
// lines and point images with any coordinates in windows of any small size
// must write only the window's own pixels (the buffer holds exactly those),
// and the size parser must accept only sizes within its limits.
#include "command_line.h"
#include "draw.h"
#include "editor.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Four coordinates, spread over the whole int range or kept near the window
// as the kind byte says, so that both far and edge cases come up.
int coordinate(const uint8_t* p, bool near_window, int side) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return near_window ? static_cast<int>(v % (3 * side)) - side : v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    xsz = 1 + data[0] % 64;
    ysz = 1 + data[1] % 64;
    std::vector<unsigned int> pixels(static_cast<size_t>(xsz) * ysz);
    size_t pos = 2;
    constexpr size_t record = 1 + 4 * 4;
    for (; pos + record <= size && data[pos] != '\n'; pos += record) {
        uint8_t kind = data[pos];
        const uint8_t* c = data + pos + 1;
        bool near_window = kind & 2;
        int x1 = coordinate(c, near_window, xsz);
        int y1 = coordinate(c + 4, near_window, ysz);
        int x2 = coordinate(c + 8, near_window, xsz);
        int y2 = coordinate(c + 12, near_window, ysz);
        if (kind & 1) {
            draw_point(x1, y1, 0xFFFFFF, pixels.data(), xsz);
            continue;
        }
        int cx1 = x1, cy1 = y1, cx2 = x2, cy2 = y2;
        if (clip_line(&cx1, &cy1, &cx2, &cy2)) {
            for (int v : {cx1, cx2}) {
                if (v < 0 || v >= xsz) {
                    std::abort();
                }
            }
            for (int v : {cy1, cy2}) {
                if (v < 0 || v >= ysz) {
                    std::abort();
                }
            }
        } else if (cx1 != x1 || cy1 != y1 || cx2 != x2 || cy2 != y2) {
            std::abort(); // a rejected line keeps its ends
        }
        draw_line(x1, y1, x2, y2, 0x00FF00, pixels.data(), xsz);
    }

    // What follows a line feed is a size argument.
    std::string arg(reinterpret_cast<const char*>(data) + pos, size - pos);
    if (!arg.empty()) {
        arg.erase(0, 1);
    }
    int w = 0, h = 0;
    if (parse_size(arg.c_str(), &w, &h) && (w < min_window_side || w > max_window_side ||
                                            h < min_window_side || h > max_window_side)) {
        std::abort();
    }
    return 0;
}
