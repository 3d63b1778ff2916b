// The engine's graphics context: SDL window and OpenGL context from a request,
// signal handlers, capability probe, extension entry points, matrix loading
// and default render state, and the tear-down of all of it.
#ifndef KORVITE_GFX_CONTEXT_H
#define KORVITE_GFX_CONTEXT_H

#include "korvite/gfx_config.h"

// True from a successful start of OpenGL until destroy_graphics_context.
extern bool gc_valid;

// The whole start-up, in order: log files reset, video mode, signal handlers,
// OpenGL start, toolkit start. False (logged) on the first failure; nothing
// is undone then.
bool create_graphics_context(const GraphicsInitParameters& params);
// x by y, 32 colour, 32 depth and 8 stencil bits, any of them accepted.
bool create_graphics_context(int x, int y, bool fullscreen);
// Tears everything down once; does nothing without a valid context.
void destroy_graphics_context();

// The live copy of the request, as context creation adjusted it.
GraphicsInitParameters* get_graphics_init_parameters();

// A safe point: when SIGINT or SIGTERM arrived since the context was created,
// reports it, tears the context down and exits with status -1 (the program's
// exit handlers then run); otherwise returns at once. The handlers of those
// two signals only record them, so the event loop, each frame and each step
// of a long start-up call this.
void handle_pending_signal();

// The name of an OpenGL error code; "[INVALID ERROR NUMBER]" for unknown codes.
const char* get_glerror_string(unsigned int code);

#endif
