// Plays arbitrary bytes as a music track through the audio callback, with no
// device open and buffers of varying sizes; the main thread's reopen after a
// new bitstream is stood in for by clearing the flag, as reopening does.
#include "dsys/sdlvf.h"
#include "dsys/sdlvf_internal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int max_callbacks = 256;
// Buffer sizes a device asks for: 2048 samples of 1, 2, 4 or 6 channels,
// and sizes that are no whole number of frames of any link. Each input
// starts at a place of its own in the list.
constexpr int callback_sizes[] = {4096, 8192, 16384, 24576, 4094, 8190, 10, 6, 2};
constexpr int callback_size_count = sizeof callback_sizes / sizeof callback_sizes[0];
constexpr int largest_callback = 24576;

// The track lives in an anonymous memory file, opened again by its /proc name.
int track_fd() {
    static const int fd = memfd_create("track", 0);
    return fd;
}

} // namespace

// libvorbisfile 1.3.7 loses a few bytes inside ov_open when it rejects some
// damaged files (OV_EREAD), after which nothing of the record is left to free.
// Most of them are allocated by libvorbis's header parsing, whose frames the
// fast unwinder cannot get past to libvorbisfile's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile.so\n"
           "leak:libvorbis.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = track_fd();
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) {
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (decoder_open(path.c_str()) == SDLVF_PLAYING) {
        static unsigned char stream[largest_callback];
        for (int i = 0; i < max_callbacks && !audio_stopped.load(); ++i) {
            const int len = callback_sizes[(i + size) % callback_size_count];
            audio_callback(nullptr, stream, len);
            audio_reopen.store(0);
        }
    }
    sdlvf_done();
    return 0;
}
