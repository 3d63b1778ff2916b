// Music playback over SDL 1.2 audio and libvorbisfile. The audio thread decodes
// in the callback; the main thread opens, reopens and closes the device, and
// touches the decoder only while the device is closed or under the audio lock.
#include "dsys/sdlvf.h"
#include "dsys/sdlvf_internal.h"

#include "common/data_file.h"
#include "common/timer.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <SDL.h>
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int held_max = 4096; // also the most bytes asked of one decoder read
constexpr Uint16 device_samples = 2048;
// The rates a device plays. Outside them SDL would wait for buffers of hours
// (1 Hz) or of no time at all, so such a stream is refused as a device that
// cannot be opened.
constexpr long min_stream_rate = 8000;
constexpr long max_stream_rate = 192000;
constexpr int bytes_per_sample = 2;

const char* const audio_errors[] = {
    "playing audio",
    "audio playback has been stopped",
    "could not open input file for reading",
    "input file does not appear to be an valid bitstream",
    "unable to get information about the current logical bitstream",
    "unable to open the audio device",
};
constexpr int audio_error_count = sizeof(audio_errors) / sizeof(audio_errors[0]);

OggVorbis_File audio_vf; // zero while no track is open; ov_clear leaves it zero

// Why the last open of the track or the device failed; main thread only.
char failure[160];

// The open track's file ends inside its stream; main thread only.
bool track_cut = false;

// An Ogg page: a 27-byte header whose last byte counts the lacing values that
// follow it, which add up to the length of the body.
constexpr std::size_t page_header_size = 27;
constexpr std::int64_t max_page_size = page_header_size + 255 + 255 * 255;
// The span of the file searched for page starts per read of its tail.
constexpr std::int64_t tail_window = 1 << 20;

enum class PageKind {
    ends_stream,
    goes_on,
    none,       // the file holds no whole page
    gave_up,    // sdlvf_max_page_tries capture patterns started no page
    unreadable, // a read of the file failed
};

struct LastPage {
    PageKind kind;
    std::int64_t end; // where the page ends in the file, when one was found
};

// The length of the page whose header begins data[p..n), or 0 when the
// header or the page runs past n.
std::size_t page_length(const unsigned char* data, std::size_t p, std::size_t n) {
    if (n - p < page_header_size || n - p < page_header_size + data[p + 26]) {
        return 0;
    }
    const std::size_t segments = data[p + 26];
    std::size_t length = page_header_size + segments;
    for (std::size_t i = 0; i < segments; i++) {
        length += data[p + page_header_size + i];
    }
    return length <= n - p ? length : 0;
}

// The last whole page (one whose checksum holds) in the first end bytes of
// fp, and where it ends: each "OggS" from the end backwards that has room for
// its page is handed to libogg's page sync until one starts a page. A torn
// page at the end of a cut file is passed over, and so is whatever follows
// the track.
LastPage last_page(std::FILE* fp, std::int64_t end) {
    static const unsigned char capture[] = {'O', 'g', 'g', 'S'};
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::vector<unsigned char> data;
    LastPage found = {PageKind::none, 0};
    int tries = 0;
    // Page starts below hi are still to be tried; a page that starts there
    // lies within max_page_size bytes after it.
    for (std::int64_t hi = end;
         hi > 0 && found.kind == PageKind::none && tries < sdlvf_max_page_tries;) {
        const std::int64_t lo = std::max<std::int64_t>(0, hi - tail_window);
        data.resize(static_cast<std::size_t>(std::min(end, hi + max_page_size) - lo));
        if (fseeko(fp, static_cast<off_t>(lo), SEEK_SET) != 0 ||
            std::fread(data.data(), 1, data.size(), fp) != data.size()) {
            found.kind = PageKind::unreadable;
            break;
        }
        for (std::size_t p = static_cast<std::size_t>(hi - lo); p-- > 0;) {
            if (data[p] != 'O' || data.size() - p < sizeof capture ||
                std::memcmp(&data[p], capture, sizeof capture) != 0) {
                continue;
            }
            const std::size_t length = page_length(data.data(), p, data.size());
            if (length == 0) {
                continue;
            }
            if (tries == sdlvf_max_page_tries) {
                break;
            }
            char* in = ogg_sync_buffer(&sync, static_cast<long>(length));
            if (!in) {
                tries = sdlvf_max_page_tries;
                break;
            }
            tries++;
            std::memcpy(in, &data[p], length);
            ogg_sync_wrote(&sync, static_cast<long>(length));
            ogg_page page;
            if (ogg_sync_pageseek(&sync, &page) > 0) {
                found.kind = ogg_page_eos(&page) ? PageKind::ends_stream : PageKind::goes_on;
                found.end = lo + static_cast<std::int64_t>(p + length);
                break;
            }
            ogg_sync_reset(&sync);
        }
        hi = lo;
    }
    if (found.kind == PageKind::none && tries == sdlvf_max_page_tries) {
        found.kind = PageKind::gave_up;
    }
    ogg_sync_clear(&sync);
    return found;
}

// The track as the decoder sees it: the file up to the end of its last whole
// page, within the first sdlvf_max_music_size bytes. libvorbisfile's open
// searches back from the end for the last page and rescans all that follows
// each page header it meets, so what followed the track would cost time up to
// the square of its size.
struct MusicFile {
    FILE* fp; // owned
    std::int64_t end;
};

std::size_t music_read(void* ptr, std::size_t size, std::size_t nmemb, void* source) {
    auto* m = static_cast<MusicFile*>(source);
    const std::int64_t pos = ftello(m->fp);
    if (size == 0 || pos < 0 || pos >= m->end) {
        return 0;
    }
    const std::int64_t left = m->end - pos;
    std::size_t want = size * nmemb;
    if (static_cast<std::int64_t>(want) > left) {
        want = static_cast<std::size_t>(left);
    }
    // libvorbisfile takes a short read with errno set for a read error.
    errno = 0;
    const std::size_t got = std::fread(ptr, 1, want, m->fp);
    if (got < want && std::ferror(m->fp) && errno == 0) {
        errno = EIO;
    }
    return got / size;
}

int music_seek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<MusicFile*>(source);
    if (whence == SEEK_END) {
        offset += m->end;
        whence = SEEK_SET;
    }
    return fseeko(m->fp, static_cast<off_t>(offset), whence);
}

long music_tell(void* source) {
    return static_cast<long>(ftello(static_cast<MusicFile*>(source)->fp));
}

int music_close(void* source) {
    auto* m = static_cast<MusicFile*>(source);
    const int r = std::fclose(m->fp);
    delete m;
    return r;
}

const ov_callbacks music_callbacks = {music_read, music_seek, music_close, music_tell};

// libvorbisfile's codes for a stream it cannot open, in words.
const char* stream_error_text(int code) {
    switch (code) {
    case OV_EREAD:
        return "a read from the file failed";
    case OV_ENOTVORBIS:
        return "the file holds no Vorbis data";
    case OV_EVERSION:
        return "the Vorbis version does not match";
    case OV_EBADHEADER:
        return "the Vorbis bitstream header is invalid";
    case OV_EFAULT:
        return "internal fault of libvorbisfile";
    default:
        return "libvorbisfile gave an unknown error";
    }
}

// The audio thread's own state. The main thread resets it in decoder_open,
// while the device is closed.
unsigned char buf[held_max]; // the first bytes of a new bitstream, held back
int buflen = 0;
int curr = -1; // libvorbisfile's section number of the last read
int stopped = 0;
int reopen = 0;

int audio_open() {
    audio_stopped.store(0, std::memory_order_relaxed);
    audio_reopen.store(0, std::memory_order_relaxed);
    vorbis_info* vi = ov_info(&audio_vf, -1);
    if (!vi) {
        std::snprintf(failure, sizeof failure, "the stream gives no information");
        return SDLVF_ERR_INFO;
    }
    if (vi->rate < min_stream_rate || vi->rate > max_stream_rate) {
        std::snprintf(failure, sizeof failure, "a sample rate of %ld Hz is outside %ld..%ld Hz",
                      vi->rate, min_stream_rate, max_stream_rate);
        return SDLVF_ERR_DEVICE;
    }
    SDL_AudioSpec desired;
    std::memset(&desired, 0, sizeof desired);
    desired.freq = static_cast<int>(vi->rate);
    desired.format = AUDIO_S16LSB;
    desired.channels = static_cast<Uint8>(vi->channels);
    desired.samples = device_samples;
    desired.callback = audio_callback;
    desired.userdata = nullptr;
    // No obtained format: SDL converts when the hardware differs.
    if (SDL_OpenAudio(&desired, nullptr) < 0) {
        std::snprintf(failure, sizeof failure, "%s", SDL_GetError());
        return SDLVF_ERR_DEVICE;
    }
    SDL_PauseAudio(0);
    return SDLVF_PLAYING;
}

// Bytes of one frame (a sample of every channel) of the link being decoded.
int next_frame_bytes() {
    vorbis_info* vi = ov_info(&audio_vf, -1);
    return vi ? vi->channels * bytes_per_sample : 0;
}

// The callback has returned for good once this is done.
void audio_close() {
    SDL_CloseAudio();
}

} // namespace

std::atomic<int> audio_stopped{0};
std::atomic<int> audio_reopen{0};
std::atomic<std::uint32_t> audio_first_callback{time_none};

int decoder_open(const char* path) {
    buflen = 0;
    curr = -1;
    stopped = 0;
    reopen = 0;
    audio_stopped.store(0, std::memory_order_relaxed);
    audio_reopen.store(0, std::memory_order_relaxed);
    audio_first_callback.store(time_none, std::memory_order_relaxed);
    track_cut = false;

    std::int64_t size = 0;
    FILE* file = open_data_file(path, &size);
    if (!file) {
        std::snprintf(failure, sizeof failure, "%s", data_file_strerror(errno));
        return SDLVF_ERR_FILE;
    }
    const LastPage last = last_page(file, std::min(size, sdlvf_max_music_size));
    // Without its last page the decoder's view could end only at the bound,
    // and libvorbisfile's open would search back over all that follows the
    // track.
    if (last.kind != PageKind::ends_stream && last.kind != PageKind::goes_on) {
        if (last.kind == PageKind::gave_up) {
            std::snprintf(failure, sizeof failure,
                          "no whole Ogg page among the last %d page headers in the file: their "
                          "checksums fail",
                          sdlvf_max_page_tries);
        } else {
            std::snprintf(
                failure, sizeof failure, "%s",
                stream_error_text(last.kind == PageKind::none ? OV_ENOTVORBIS : OV_EREAD));
        }
        std::fclose(file);
        return SDLVF_ERR_STREAM;
    }
    // On success the decoder owns the file and closes it in ov_clear; on a
    // failure it leaves it to us.
    auto* music = new MusicFile{file, last.end};
    // The search leaves the file anywhere; the decoder reads on from where the
    // file stands.
    if (fseeko(file, 0, SEEK_SET) != 0) {
        std::snprintf(failure, sizeof failure, "%s", data_file_strerror(errno));
        music_close(music);
        return SDLVF_ERR_FILE;
    }
    const int opened = ov_open_callbacks(music, &audio_vf, nullptr, 0, music_callbacks);
    if (opened < 0) {
        std::snprintf(failure, sizeof failure, "%s", stream_error_text(opened));
        music_close(music);
        return SDLVF_ERR_STREAM;
    }
    track_cut = last.kind == PageKind::goes_on;
    return SDLVF_PLAYING;
}

void audio_callback(void* /*userdata*/, unsigned char* stream, int len) {
    if (audio_first_callback.load(std::memory_order_relaxed) == time_none) {
        audio_first_callback.store(sys_get_msec(), std::memory_order_relaxed);
    }
    // Events found by the previous callback reach the main thread now.
    if (stopped || reopen) {
        audio_stopped.store(stopped, std::memory_order_relaxed);
        audio_reopen.store(reopen, std::memory_order_relaxed);
        stopped = 0;
        reopen = 0;
    }
    if (audio_stopped.load(std::memory_order_relaxed) ||
        audio_reopen.load(std::memory_order_relaxed)) {
        return;
    }

    int filled = 0;
    if (buflen > 0) {
        filled = std::min(buflen, len);
        std::memcpy(stream, buf, filled);
        std::memmove(buf, buf + filled, buflen - filled);
        buflen -= filled;
    }

    int errors = 0;
    while (filled < len) {
        const int last = curr;
        char* out = reinterpret_cast<char*>(stream) + filled;
        const int want = std::min(len - filled, held_max);
        const long got = ov_read(&audio_vf, out, want, 0, bytes_per_sample, 1, &curr);
        if (got == OV_EINVAL && filled > 0 && want < next_frame_bytes()) {
            // The next link has more channels and the rest of this buffer
            // holds less than one of its frames; libvorbisfile still reports
            // the old link. The rest plays as silence and the next buffer
            // starts with the new link.
            std::memset(out, 0, want);
            return;
        }
        if (got < 0) {
            // A hole or bad data; a stream that yields nothing else ends here.
            if (++errors >= sdlvf_max_decode_errors) {
                stopped = 1;
                return;
            }
            continue;
        }
        errors = 0;
        if (got == 0) {
            stopped = 1;
            return;
        }
        if (curr != last && last != -1) {
            // A new bitstream, maybe in another format: its first bytes wait
            // for the device that the main thread reopens for it.
            std::memcpy(buf, out, got);
            buflen = static_cast<int>(got);
            std::memset(out, 0, got);
            reopen = 1;
            return;
        }
        filled += static_cast<int>(got);
    }
}

int sdlvf_init(const char* path) {
    sdlvf_done();
    const int status = decoder_open(path);
    if (status != SDLVF_PLAYING) {
        return status;
    }
    const int opened = audio_open();
    if (opened != SDLVF_PLAYING) {
        ov_clear(&audio_vf);
        track_cut = false;
    }
    return opened;
}

int sdlvf_check() {
    if (audio_stopped.load(std::memory_order_relaxed)) {
        return SDLVF_STOPPED;
    }
    if (!audio_reopen.load(std::memory_order_relaxed)) {
        return SDLVF_PLAYING;
    }
    // The held-back bytes play first on the reopened device.
    audio_close();
    return audio_open();
}

int sdlvf_seek(double seconds) {
    SDL_LockAudio();
    const int result = ov_time_seek_lap(&audio_vf, seconds);
    SDL_UnlockAudio();
    return result;
}

void sdlvf_done() {
    audio_close();
    ov_clear(&audio_vf);
    track_cut = false;
}

bool sdlvf_progress(SdlvfProgress* progress) {
    SDL_LockAudio();
    const double position = ov_time_tell(&audio_vf);
    const double length = ov_time_total(&audio_vf, -1);
    SDL_UnlockAudio();
    // Negative error codes when nothing is open. At the start of a chained
    // track the position may come out a rounding error below 0.
    if (length < 0) {
        return false;
    }
    progress->first_callback = audio_first_callback.load(std::memory_order_relaxed);
    progress->position = std::max(position, 0.0);
    progress->length = length;
    return true;
}

std::int64_t decoder_end() {
    const auto* music = static_cast<const MusicFile*>(audio_vf.datasource);
    return music ? music->end : -1;
}

bool sdlvf_track_cut() {
    return track_cut;
}

const char* sdlvf_reason() {
    return failure;
}

const char* sdlvf_strerror(int code) {
    if (code < 0 || code >= audio_error_count) {
        return "unknown audio error";
    }
    return audio_errors[code];
}
