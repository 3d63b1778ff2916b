// Preloaded into kelvara by the tests (LD_PRELOAD) to reach moments that no
// outside signal can hit reliably:
//   KELVARA_SHIM_RAISE=<function>:<signal>  raises the signal as soon as the
//       function (SDL_Init or SDL_SetVideoMode) has returned, once;
//   KELVARA_SHIM_BLOCK=<function>[:<name>]  the function (SDL_GL_SwapBuffers,
//       SDL_Quit, or rename to the given name) never returns, as a read of a
//       FIFO that nobody writes would not;
//   KELVARA_SHIM_WAIT=SDL_Quit:<path>  SDL_Quit waits until the file exists,
//       then goes on: the test chooses what happens in the meantime.
// Each says so on standard error first. Every call of SDL_Quit is marked on
// standard error ("kelvara_shim: SDL_Quit"), so a test sees whether a
// tear-down ran.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

void say(const std::string& text) {
    const std::string line = "kelvara_shim: " + text + "\n";
    const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    static_cast<void>(written);
}

// The value of the variable when it names the function: what follows the
// function's name and a colon ("" when nothing does); null otherwise.
const char* argument_for(const char* variable, const char* function) {
    const char* value = std::getenv(variable);
    const std::size_t len = std::strlen(function);
    if (!value || std::strncmp(value, function, len) != 0 ||
        (value[len] != '\0' && value[len] != ':')) {
        return nullptr;
    }
    return value[len] == ':' ? value + len + 1 : value + len;
}

void raise_after(const char* function) {
    static bool raised = false;
    const char* sig = argument_for("KELVARA_SHIM_RAISE", function);
    if (!sig || raised) {
        return;
    }
    raised = true;
    say("raising signal " + std::string(sig) + " after " + function);
    std::raise(std::atoi(sig));
}

// A read of a pipe whose write end stays open here: it never returns, and a
// handler installed with SA_RESTART resumes it.
[[noreturn]] void block_in(const char* function) {
    say(std::string("blocking in ") + function);
    int fds[2];
    if (pipe(fds) != 0) {
        std::abort();
    }
    for (;;) {
        char c;
        if (read(fds[0], &c, 1) == 0) {
            std::abort();
        }
    }
}

// Sleeps in steps of 10 ms until the file exists; a signal handled meanwhile
// only cuts a step short.
void wait_for(const char* function, const char* path) {
    say(std::string("waiting in ") + function + " for " + path);
    struct stat st;
    while (stat(path, &st) != 0) {
        const timespec step = {0, 10 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
    say(std::string("going on in ") + function);
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int SDL_Init(std::uint32_t flags) {
    static auto real = next<int (*)(std::uint32_t)>("SDL_Init");
    int result = real(flags);
    raise_after("SDL_Init");
    return result;
}

void* SDL_SetVideoMode(int width, int height, int bpp, std::uint32_t flags) {
    static auto real = next<void* (*)(int, int, int, std::uint32_t)>("SDL_SetVideoMode");
    void* result = real(width, height, bpp, flags);
    raise_after("SDL_SetVideoMode");
    return result;
}

void SDL_GL_SwapBuffers() {
    static auto real = next<void (*)()>("SDL_GL_SwapBuffers");
    if (argument_for("KELVARA_SHIM_BLOCK", "SDL_GL_SwapBuffers")) {
        block_in("SDL_GL_SwapBuffers");
    }
    real();
}

void SDL_Quit() {
    static auto real = next<void (*)()>("SDL_Quit");
    say("SDL_Quit");
    if (argument_for("KELVARA_SHIM_BLOCK", "SDL_Quit")) {
        block_in("SDL_Quit");
    }
    if (const char* path = argument_for("KELVARA_SHIM_WAIT", "SDL_Quit")) {
        wait_for("SDL_Quit", path);
    }
    real();
}

int rename(const char* from, const char* to) noexcept {
    static auto real = next<int (*)(const char*, const char*)>("rename");
    const char* name = argument_for("KELVARA_SHIM_BLOCK", "rename");
    if (name && std::strcmp(name, to) == 0) {
        block_in("rename");
    }
    return real(from, to);
}
}
