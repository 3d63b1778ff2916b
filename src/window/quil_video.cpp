// SDL start-up and the OpenGL video mode of the toolkit: one request, one
// retry with a lowered z-buffer, then the obtained sizes checked against the
// request.
#include "window/quil_video.h"

#include "common/log.h"

#include <SDL.h>
#include <cstdlib>

namespace quil {

namespace {

// Prefix for every error message logged by init_graphics.
const char* const fname = "init_graphics";

// Reads back a size the current OpenGL context obtained; the value starts at 0, so a query that
// writes nothing yields 0.
int gl_attribute(SDL_GLattr attr) {
    int value = 0;
    SDL_GL_GetAttribute(attr, &value);
    return value;
}

// True when the two sizes are 2 or more apart: a request of 8 with 6 obtained misses, with 7
// obtained it does not.
bool misses_by_2(int requested, int obtained) {
    return std::abs(requested - obtained) >= 2;
}

// OpenGL windows come only from SDL's X11 driver. Left to choose, SDL falls
// back to a text-mode driver where there is no display, which gives no
// OpenGL and leaves the terminal full of escape sequences; so the X11 driver
// is asked for unless the user named one.
void prefer_x11_driver() {
    // An empty SDL_VIDEODRIVER counts as unset, so only an unset or empty variable is overwritten.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || !*driver) {
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
}

} // namespace

// On false the three outputs are left as they were.
bool channel_sizes(int bpp, int* r, int* g, int* b) {
    switch (bpp) {
    case 16:
        *r = 5;
        *g = 6;
        *b = 5;
        return true;
    case 32:
        *r = *g = *b = 8;
        return true;
    default:
        return false;
    }
}

// Only 32 changes, so a refused 24- or 16-bit request is retried with the same depth.
int retry_depth_bits(int depth_bits) {
    return depth_bits == 32 ? 24 : depth_bits;
}

// Colour fails only when all three channels miss: a 32-bit request (8-8-8) against 5-6-5 misses by
// 3, 2 and 3 and fails, while 8-8-6 passes because red and green match.
VideoModeCheck check_video_mode(const GraphicsInitParameters& req, const VideoModeBits& got) {
    if (!(req.dont_care_flags & DONT_CARE_BPP)) {
        int r = 0, g = 0, b = 0;
        // The sizes start at 0, so a bpp that channel_sizes refuses is compared against 0-0-0.
        channel_sizes(req.bpp, &r, &g, &b);
        if (misses_by_2(r, got.r) && misses_by_2(g, got.g) && misses_by_2(b, got.b)) {
            return MODE_BAD_COLOR;
        }
    }
    if (!(req.dont_care_flags & DONT_CARE_DEPTH)) {
        // The pair is accepted either way round, so a 32-bit request served with 24 bits passes,
        // and so does 24 served with 32.
        bool pair_24_32 =
            (req.depth_bits == 32 && got.depth == 24) || (req.depth_bits == 24 && got.depth == 32);
        if (got.depth != req.depth_bits && !pair_24_32) {
            return MODE_BAD_DEPTH;
        }
    }
    if (!(req.dont_care_flags & DONT_CARE_STENCIL) && got.stencil != req.stencil_bits) {
        return MODE_BAD_STENCIL;
    }
    return MODE_OK;
}

bool init_graphics(GraphicsInitParameters* p) {
    info("Initializing SDL");
    prefer_x11_driver();
    // No parachute: the engine installs its own signal handlers.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_TIMER | SDL_INIT_NOPARACHUTE) == -1) {
        error("%s: Could not initialize SDL library.", fname);
        error("%s: %s", fname, SDL_GetError());
        return false;
    }
    // In a window the desktop depth wins, so a desktop at 24 bpp is then refused below as an
    // unsupported pixel format.
    if (!p->fullscreen) {
        const SDL_VideoInfo* vi = SDL_GetVideoInfo();
        if (vi && vi->vfmt) {
            p->bpp = vi->vfmt->BitsPerPixel;
        }
    }
    info("Trying to set video mode %dx%dx%d, d:%d s:%d %s", p->x, p->y, p->bpp, p->depth_bits,
         p->stencil_bits, p->fullscreen ? "fullscreen" : "windowed");

    int r, g, b;
    if (!channel_sizes(p->bpp, &r, &g, &b)) {
        error("%s: Tried to set unsupported pixel format: %d bpp", fname, p->bpp);
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, r);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, g);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, b);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, p->depth_bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, p->stencil_bits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_OPENGL | (p->fullscreen ? SDL_FULLSCREEN : 0);
    // One retry only; p->depth_bits keeps the lowered value even when the second attempt fails
    // too.
    if (!SDL_SetVideoMode(p->x, p->y, p->bpp, flags)) {
        p->depth_bits = retry_depth_bits(p->depth_bits);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, p->depth_bits);
        if (!SDL_SetVideoMode(p->x, p->y, p->bpp, flags)) {
            error("%s: Could not set requested video mode", fname);
            return false;
        }
    }

    VideoModeBits got = {gl_attribute(SDL_GL_RED_SIZE), gl_attribute(SDL_GL_GREEN_SIZE),
                         gl_attribute(SDL_GL_BLUE_SIZE), gl_attribute(SDL_GL_DEPTH_SIZE),
                         gl_attribute(SDL_GL_STENCIL_SIZE)};
    info("Initialized video mode:");
    // The reported bpp is the sum of the channel sizes, e.g. 5+6+5 gives 16.
    info("    bpp: %d (%d%d%d)", got.r + got.g + got.b, got.r, got.g, got.b);
    info("zbuffer: %d", got.depth);
    info("stencil: %d", got.stencil);

    // The check compares against *p, which after a retry holds the lowered depth: a 32 lowered to
    // 24 is then compared as 24.
    switch (check_video_mode(*p, got)) {
    case MODE_BAD_COLOR:
        error("%s: Could not set requested exact bpp mode", fname);
        return false;
    case MODE_BAD_DEPTH:
        error("%s: Could not set requested exact zbuffer depth", fname);
        error("%s: requested %d depth bits, obtained %d", fname, p->depth_bits, got.depth);
        return false;
    case MODE_BAD_STENCIL:
        error("%s: Could not set exact stencil format", fname);
        return false;
    case MODE_OK:
        break;
    }
    return true;
}

void destroy_graphics() {
    info("Shutting down SDL...");
    SDL_Quit();
}

} // namespace quil
