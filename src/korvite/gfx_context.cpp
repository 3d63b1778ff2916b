// Bringing the engine's graphics up and down: the start of OpenGL on top of
// the toolkit's video mode.
#include "korvite/gfx_context.h"

#include "common/log.h"
#include "korvite/ending.h"
#include "korvite/gl_status.h"
#include "korvite/glext.h"
#include "korvite/render_state.h"
#include "korvite/sdrman.h"
#include "korvite/sys_caps.h"
#include "korvite/texman.h"
#include "window/quil_events.h"
#include "window/quil_video.h"

namespace {

const char* const log_name = "korvite.log";

// Each step must succeed before gc_valid is set, so after a failure destroy_graphics_context
// returns at once and no buffer deletion reaches OpenGL.
bool start_gl() {
    const char* fname = "start_gl";
    SysCaps caps = get_system_capabilities();
    if (!meets_min_requirements(caps)) {
        error("%s: Your system does not meet the minimum requirements (at least 2 texture units)",
              fname);
        return false;
    }
    if (!glext::fetch_multitexture()) {
        error("%s: OpenGL implementation less than 1.3 and could not load multitexturing ARB "
              "extensions",
              fname);
        return false;
    }
    // load_matrix_gl uses the ARB transpose-matrix entry points when the capability record reports
    // them, and transposes by hand otherwise.
    if (caps.transpose_matrix) {
        glext::fetch_transpose_matrix();
        load_matrix_gl = load_matrix_transpose_arb;
    } else {
        load_matrix_gl = load_matrix_transpose_manual;
    }
    if (!glext::fetch_optional(caps)) {
        return false;
    }
    gc_valid = true;
    set_verbosity(3);
    set_default_states();
    return true;
}

} // namespace

bool create_graphics_context(const GraphicsInitParameters& params) {
    GraphicsInitParameters* live = get_graphics_init_parameters();
    *live = params;
    // Started afresh at its next line, unless the program already did that
    // itself and lines went to it since (the configuration's): they stay.
    restart_log_file(log_name);
    set_verbosity(2);

    if (!quil::init_graphics(live)) {
        return false;
    }
    // The tear-down is registered before the handlers go in, so a request served at any later safe
    // point finds destroy_graphics_context to run; it does nothing while gc_valid is still false.
    set_teardown(destroy_graphics_context);
    install_signal_handlers();
    if (!start_gl()) {
        return false;
    }
    // Reached only when start_gl succeeded; every earlier failure returns false before this.
    quil::init();
    return true;
}

bool create_graphics_context(int x, int y, bool fullscreen) {
    GraphicsInitParameters params;
    params.x = x;
    params.y = y;
    params.bpp = 32;
    params.depth_bits = 32;
    params.stencil_bits = 8;
    params.fullscreen = fullscreen;
    params.dont_care_flags = DONT_CARE_BPP | DONT_CARE_DEPTH | DONT_CARE_STENCIL;
    return create_graphics_context(params);
}

void destroy_graphics_context() {
    if (!gc_valid) {
        return;
    }
    // Cleared first, so a second call (the safe point's tear-down, then an exit path) returns at
    // once, and later array destruction skips glDeleteBuffers.
    gc_valid = false;
    info("3d engine shutting down...");
    destroy_textures();
    destroy_shaders();
    quil::destroy_graphics();
}
