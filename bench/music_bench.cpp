// Decoding a 60 s stereo 44.1 kHz track through the music module's audio
// callback, against bare ov_read into the same buffer.
#include "dsys/sdlvf.h"
#include "dsys/sdlvf_internal.h"

#include "support/vorbis_tones.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// 2048 stereo sample frames of 16-bit samples: 2048 × 2 channels × 2 bytes = 8192 bytes. This
// matches the 16-bit, signed request that ov_read makes below.
constexpr int buffer_bytes = 2048 * 2 * 2; // one callback of 2048 stereo samples

// The track, encoded once into a private temporary file.
class Track {
public:
    // The template is placed under TMPDIR, or under /tmp when that variable is unset or empty.
    // mkstemp creates the file and rewrites the XXXXXX in path_ in place. If it fails, path_ is
    // cleared, so path() returns null and both benchmarks skip.
    Track() {
        const char* base = std::getenv("TMPDIR");
        path_ = std::string(base && *base ? base : "/tmp") + "/music-bench-XXXXXX";
        const int fd = mkstemp(path_.data());
        if (fd < 0) {
            path_.clear();
            return;
        }
        // 44100 Hz, 2 channels and 44100 × 60 frames give the 60 s stereo track.
        const std::string bytes = encode_tones({{44100, 2, 44100 * 60}});
        // The write counts only if encoding produced bytes and a single write stored all of them.
        // A short or failed write deletes the file, so no partial track is ever decoded.
        const bool written =
            !bytes.empty() && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        close(fd);
        if (!written) {
            unlink(path_.c_str());
            path_.clear();
        }
    }
    // The file is removed only if it was fully written; otherwise path_ is already empty.
    ~Track() {
        if (!path_.empty()) {
            unlink(path_.c_str());
        }
    }
    const char* path() const { return path_.empty() ? nullptr : path_.c_str(); }

private:
    std::string path_;
};

// Function-local static: the track is encoded once on the first call, shared by both benchmarks,
// and deleted at program exit.
const char* track_path() {
    static Track track;
    return track.path();
}

void BM_callback_path(benchmark::State& state) {
    const char* path = track_path();
    if (!path) {
        state.SkipWithError("cannot write the track");
        return;
    }
    unsigned char stream[buffer_bytes];
    int64_t bytes = 0;
    for (auto _ : state) {
        // Opening the decoder is kept out of the timing, so only decoding is measured.
        state.PauseTiming();
        if (decoder_open(path) != SDLVF_PLAYING) {
            state.SkipWithError("cannot open the track");
            return;
        }
        state.ResumeTiming();
        // Each callback asks for one full buffer. bytes adds the whole buffer size every time,
        // however much of it the decoder filled.
        while (sdlvf_check() == SDLVF_PLAYING) {
            audio_callback(nullptr, stream, buffer_bytes);
            benchmark::DoNotOptimize(stream);
            bytes += buffer_bytes;
        }
        state.PauseTiming();
        // Closing the decoder is also excluded from the timing.
        sdlvf_done();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_callback_path)->Unit(benchmark::kMillisecond);

void BM_bare_ov_read(benchmark::State& state) {
    const char* path = track_path();
    if (!path) {
        state.SkipWithError("cannot write the track");
        return;
    }
    char buffer[buffer_bytes];
    int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OggVorbis_File vf;
        if (ov_fopen(path, &vf) != 0) {
            state.SkipWithError("cannot open the track");
            return;
        }
        state.ResumeTiming();
        int section = 0;
        for (;;) {
            // The arguments ask for little-endian (0), 16-bit (2), signed (1) samples. The return
            // is the number of bytes, 0 at end of stream and negative on error; both of the last
            // two end the loop.
            const long got = ov_read(&vf, buffer, buffer_bytes, 0, 2, 1, &section);
            if (got <= 0) {
                break;
            }
            benchmark::DoNotOptimize(buffer);
            bytes += got;
        }
        state.PauseTiming();
        // Frees the decoder state and closes the file that ov_fopen opened.
        ov_clear(&vf);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_bare_ov_read)->Unit(benchmark::kMillisecond);

} // namespace
