// Leak checking in GL test processes. X, SDL and Mesa keep allocations that
// they never free; LeakSanitizer reports them at exit. Those come from the
// system's libraries, so they are suppressed by library, which works only while
// the library is still mapped: unloading is switched off for the process.
#include <dlfcn.h>

// Takes the place of the C library's dlclose for every library in the process.
extern "C" int dlclose(void*) {
    return 0;
}

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libX11.so\n"
           "leak:libX11-xcb.so\n"
           "leak:libxcb.so\n"
           "leak:libSDL-1.2.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libGLX.so\n"
           "leak:libGL.so\n"
           "leak:libGLdispatch.so\n"
           "leak:libglapi.so\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM-15.so\n";
}
