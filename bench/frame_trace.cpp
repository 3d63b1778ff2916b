// A preload module that timestamps every buffer swap of an SDL program, for
// measuring a whole run of the demo from outside without changing it:
//   LD_PRELOAD=libframe_trace.so FRAME_TRACE=trace.txt kelvara ...
// After each swap it appends one line to the file: the monotonic clock (ns),
// the process's CPU time over all its threads (ns), its resident size and
// the part of it that maps files (kB: code pages that a new path, a newly
// compiled shader say, reads in), and the bytes that malloc has handed out
// and not had back (kB), which tell a heap that holds more from one that
// only spreads. Swap n ends frame n; the demo's first swap shows the loading
// screen.
//
// The heap is counted by wrapping the C library's allocator, so the count
// does not disturb it: asking malloc for its statistics would merge its free
// chunks and hide how the program's own pattern spreads the heap.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<long long> heap_bytes{0};

void* counted(void* p) {
    if (p) {
        heap_bytes.fetch_add(static_cast<long long>(malloc_usable_size(p)),
                             std::memory_order_relaxed);
    }
    return p;
}

void uncount(void* p) {
    if (p) {
        heap_bytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)),
                             std::memory_order_relaxed);
    }
}

long long nanoseconds(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The resident and file-backed (shared) sizes from /proc/self/statm, in kB;
// -1 when they cannot be read.
void resident_kb(int statm, long* resident, long* shared) {
    *resident = *shared = -1;
    char text[128];
    const ssize_t n = pread(statm, text, sizeof text - 1, 0);
    if (n <= 0) {
        return;
    }
    text[n] = '\0';
    long size = 0, pages = 0, file_pages = 0;
    if (std::sscanf(text, "%ld %ld %ld", &size, &pages, &file_pages) == 3) {
        const long page_kb = sysconf(_SC_PAGESIZE) / 1024;
        *resident = pages * page_kb;
        *shared = file_pages * page_kb;
    }
}

// Opened at the first swap, so that other programs that inherit the
// preload (an X server started around the program, say) leave the file alone.
struct Trace {
    ~Trace() {
        if (out) {
            std::fclose(out);
        }
        if (statm >= 0) {
            close(statm);
        }
    }
    bool open() {
        if (!opened) {
            opened = true;
            const char* name = std::getenv("FRAME_TRACE");
            if (name && *name) {
                out = std::fopen(name, "w");
                if (!out) {
                    std::perror(name);
                }
            }
            statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
        }
        return out != nullptr;
    }
    bool opened = false;
    std::FILE* out = nullptr;
    int statm = -1;
};

Trace trace;

} // namespace

extern "C" {

void* malloc(size_t size) {
    return counted(__libc_malloc(size));
}

void* calloc(size_t count, size_t size) {
    return counted(__libc_calloc(count, size));
}

void* realloc(void* p, size_t size) {
    const long long before = p ? static_cast<long long>(malloc_usable_size(p)) : 0;
    void* q = __libc_realloc(p, size);
    if (q || size == 0) {
        heap_bytes.fetch_sub(before, std::memory_order_relaxed);
        counted(q);
    }
    return q;
}

void free(void* p) {
    uncount(p);
    __libc_free(p);
}

void* memalign(size_t alignment, size_t size) {
    return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(size_t alignment, size_t size) {
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    void* p = counted(__libc_memalign(alignment, size));
    if (!p) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}

void* valloc(size_t size) {
    return counted(__libc_memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size));
}

void SDL_GL_SwapBuffers() {
    using Swap = void (*)();
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
    if (real) {
        real();
    }
    if (trace.open()) {
        const long long now = nanoseconds(CLOCK_MONOTONIC);
        const long long cpu = nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
        long resident, shared;
        resident_kb(trace.statm, &resident, &shared);
        std::fprintf(trace.out, "%lld %lld %ld %ld %lld\n", now, cpu, resident, shared,
                     heap_bytes.load(std::memory_order_relaxed) / 1024);
    }
}

} // extern "C"
