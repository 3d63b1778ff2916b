// The engine's graphics context: SDL window and OpenGL context from a request,
// capability probe, extension entry points, matrix loading and default render
// state, and the tear-down of all of it. The signal handlers that it installs
// are ending.h's, and it hands them that tear-down for their safe point.
#ifndef KORVITE_GFX_CONTEXT_H
#define KORVITE_GFX_CONTEXT_H

#include "window/gfx_config.h"

// The whole start-up, in order: log files reset, video mode, signal handlers
// (again, for programs that have not installed them first) with the tear-down
// below as their safe point's, OpenGL start, toolkit start. False (logged) on
// the first failure; nothing is undone then.
bool create_graphics_context(const GraphicsInitParameters& params);
// x by y, 32 colour, 32 depth and 8 stencil bits, any of them accepted.
bool create_graphics_context(int x, int y, bool fullscreen);
// Tears everything down once; does nothing without a valid context.
void destroy_graphics_context();

#endif
