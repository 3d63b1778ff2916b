// The toolkit's video mode: SDL start-up, an OpenGL window matching a
// GraphicsInitParameters request within stated tolerances, and shut-down.
// The tolerance and retry rules are pure functions so they can be checked
// for results this driver never gives.
#ifndef WINDOW_QUIL_VIDEO_H
#define WINDOW_QUIL_VIDEO_H

#include "window/gfx_config.h"

namespace quil {

// Sizes of the OpenGL buffers that a video mode obtained.
struct VideoModeBits {
    int r, g, b;
    int depth;
    int stencil;
};

enum VideoModeCheck {
    MODE_OK,
    MODE_BAD_COLOR,   // all three channels miss the request by 2 or more
    MODE_BAD_DEPTH,   // neither equal nor the 24/32 pair
    MODE_BAD_STENCIL, // not equal
};

// Channel sizes requested for a colour depth: 16 gives 5-6-5, 32 gives 8-8-8;
// false for any other depth.
bool channel_sizes(int bpp, int* r, int* g, int* b);
// The z-buffer depth of the one retry after a refused mode: 32 becomes 24.
int retry_depth_bits(int depth_bits);
// The first failing check (colour, depth, stencil) of what a mode obtained
// against the request, skipping those whose dont-care bit is set. The request's
// bpp must be one that channel_sizes accepts.
VideoModeCheck check_video_mode(const GraphicsInitParameters& req, const VideoModeBits& got);

// SDL for video, audio and timer, then the OpenGL video mode. In a window the
// desktop's colour depth replaces p->bpp; a refused 32-bit z-buffer lowers
// p->depth_bits to 24. False (logged) on failure; SDL stays initialised.
bool init_graphics(GraphicsInitParameters* p);
void destroy_graphics();

} // namespace quil

#endif
