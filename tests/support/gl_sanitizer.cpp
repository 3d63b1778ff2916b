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

// Mesa's driver uses dynamic TLS; with __tls_get_addr tracked, LeakSanitizer's
// record of those blocks can hold a bogus range at exit, and the leak check
// then crashes reading it (about one exit in two, in processes that drew
// textured fades).
// Without the tracking the driver's TLS is not scanned, which only matters
// for the driver's own blocks, and those are suppressed above.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
