// Preloaded into kelvara by the tests (LD_PRELOAD) to reach moments that no
// outside signal can hit reliably:
//   KELVARA_SHIM_RAISE=<function>:<signal>  raises the signal as soon as the
//       function (SDL_Init or SDL_SetVideoMode) has returned, once;
//   KELVARA_SHIM_BLOCK=<function>[:<name>]  the function (SDL_GL_SwapBuffers,
//       SDL_Quit, or rename to the given name) never returns, as a read of a
//       FIFO that nobody writes would not;
//   KELVARA_SHIM_WAIT=SDL_Quit:<path>  SDL_Quit waits until the file exists,
//       then goes on: the test chooses what happens in the meantime;
//   KELVARA_SHIM_BLOCK_WRITE=<name>  a write() to a file of that name (the
//       log's, which only a signal's message writes so) never returns, as on
//       a file server that stopped answering.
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

// Set at load, since write may be called from a signal handler, where
// nothing may be looked up or allocated.
using WriteFunction = ssize_t (*)(int, const void*, std::size_t);
WriteFunction real_write;
const char* write_blocked_name;

__attribute__((constructor)) void find_write() {
    real_write = next<WriteFunction>("write");
    write_blocked_name = std::getenv("KELVARA_SHIM_BLOCK_WRITE");
}

// The descriptor is open on a file of that name (in any directory).
bool names_file(int fd, const char* name) {
    char link[32] = "/proc/self/fd/";
    std::size_t len = std::strlen(link);
    char digits[16];
    int n = 0;
    for (unsigned int u = static_cast<unsigned int>(fd); n == 0 || u; u /= 10) {
        digits[n++] = static_cast<char>('0' + u % 10);
    }
    while (n > 0) {
        link[len++] = digits[--n];
    }
    link[len] = '\0';
    char path[4096];
    const ssize_t got = readlink(link, path, sizeof path - 1);
    if (got <= 0) {
        return false;
    }
    path[got] = '\0';
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash ? slash + 1 : path, name) == 0;
}

// Like block_in, with only what a signal handler may call; a signal whose
// handler returns only cuts a wait short.
[[noreturn]] void block_write() {
    static const char line[] = "kelvara_shim: blocking in write\n";
    const ssize_t written = real_write(STDERR_FILENO, line, sizeof line - 1);
    static_cast<void>(written);
    for (;;) {
        pause();
    }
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

ssize_t write(int fd, const void* data, std::size_t len) {
    if (!real_write) {
        find_write(); // a write from a constructor that ran before this one's
    }
    if (write_blocked_name && fd != STDERR_FILENO && names_file(fd, write_blocked_name)) {
        block_write();
    }
    return real_write(fd, data, len);
}
}
