// What the drawing code and the start-up both read of OpenGL's state: whether
// a context is valid, and the names of OpenGL's error codes.
#ifndef KORVITE_GL_STATUS_H
#define KORVITE_GL_STATUS_H

// True from a successful start of OpenGL until destroy_graphics_context.
extern bool gc_valid;

// The name of an OpenGL error code; "[INVALID ERROR NUMBER]" for unknown codes.
const char* get_glerror_string(unsigned int code);

#endif
