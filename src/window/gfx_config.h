// The graphics request: the record that "korvite.conf" is parsed into and
// that context creation adjusts, the reader of that file, and the live copy
// that the toolkit and the engine read the window's size from.
#ifndef WINDOW_GFX_CONFIG_H
#define WINDOW_GFX_CONFIG_H

// Bits of GraphicsInitParameters::dont_care_flags: accept any colour, z-buffer
// or stencil depth.
enum {
    DONT_CARE_BPP = 1,
    DONT_CARE_DEPTH = 2,
    DONT_CARE_STENCIL = 4
};

// The widest and tallest window that may be asked for: the largest texture
// and viewport side of the software renderer, and above any display's. The
// X11 and GL libraries overrun their image buffers on a window of twice that.
inline constexpr int max_window_side = 16384;
// The most pixels a window may have, as many as an image may. 8192x8192
// costs about a gigabyte and ten seconds before its first frame; 16384x16384
// costs three gigabytes and half a minute or more.
inline constexpr long max_window_pixels = 1l << 26;

struct GraphicsInitParameters {
    int x;            // window width in pixels
    int y;            // window height in pixels
    int bpp;          // 16 or 32; in a window the desktop's value replaces it
    int depth_bits;   // z-buffer bits
    int stencil_bits; // stencil bits
    bool fullscreen;
    unsigned short dont_care_flags; // DONT_CARE_* bits
};

// Parses an option file ("=" assigns, ";" comments) with the keys fullscreen,
// resolution, bpp, zbuffer and stencil. Also names the log "korvite.log" and
// sets the console verbosity 2. Returns a function-static record that the next
// call overwrites, or null (logged) when the file is missing or malformed, or
// asks for a window side above max_window_side or more than
// max_window_pixels in all.
GraphicsInitParameters* load_graphics_context_config(const char* path);

// The live copy of the request: context creation copies its request here and
// adjusts it as the video mode is set.
GraphicsInitParameters* get_graphics_init_parameters();

#endif
