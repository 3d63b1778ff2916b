// The music module's internals, for its tests, benchmark and fuzz target: the
// decoder opened without the audio device, and the callback driven by hand.
#ifndef DSYS_SDLVF_INTERNAL_H
#define DSYS_SDLVF_INTERNAL_H

#include <atomic>
#include <cstdint>

// Decoder errors in a row after which the track counts as ended.
constexpr int sdlvf_max_decode_errors = 32;
// Page headers (capture patterns with room for their page) tried, from the
// end of the file back, in search of its last whole page before the file is
// refused: a real file's tail holds a torn page at most, and each try costs
// a checksum over up to a whole page.
constexpr int sdlvf_max_page_tries = 256;

// Written by the callback, read by the main thread: the track has ended; a new
// logical bitstream began and the device must be reopened for it.
extern std::atomic<int> audio_stopped;
extern std::atomic<int> audio_reopen;
// sys_get_msec at the first callback since decoder_open, time_none until then.
extern std::atomic<std::uint32_t> audio_first_callback;

// Opens the track for decoding and resets the callback's state and the two
// flags, with the device closed: 0, 2 or 3.
int decoder_open(const char* path);
// Where the decoder's view of the open track's file ends: with the last
// whole page within what it may read of the file. -1 when nothing is open.
std::int64_t decoder_end();
// SDL's audio callback: fills len bytes of stream with 16-bit little-endian
// samples, or leaves them as they are once the track has ended.
void audio_callback(void* userdata, unsigned char* stream, int len);

#endif
