// Plays arbitrary bytes as a music track through the audio callback, with no
// device open; the main thread's reopen after a new bitstream is stood in for
// by clearing the flag, as reopening does.
#include "dsys/sdlvf.h"
#include "dsys/sdlvf_internal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int max_callbacks = 256;

// The track lives in an anonymous memory file, opened again by its /proc name.
int track_fd() {
    static const int fd = memfd_create("track", 0);
    return fd;
}

} // namespace

// libvorbisfile 1.3.7 loses a few bytes inside ov_open when it rejects some
// damaged files (OV_EREAD), after which nothing of the record is left to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = track_fd();
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) {
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (decoder_open(path.c_str()) == SDLVF_PLAYING) {
        // The smallest buffer a device asks for: 2048 mono samples.
        unsigned char stream[4096];
        for (int i = 0; i < max_callbacks && !audio_stopped.load(); ++i) {
            audio_callback(nullptr, stream, sizeof stream);
            audio_reopen.store(0);
        }
    }
    sdlvf_done();
    return 0;
}
