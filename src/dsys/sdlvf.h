// Music playback: one Ogg Vorbis track decoded by libvorbisfile inside SDL's
// audio callback. The main thread polls once per frame for the end of the
// track and for a new logical bitstream that needs the device reopened.
#ifndef DSYS_SDLVF_H
#define DSYS_SDLVF_H

#include <cstdint>

// The decoder reads no further into a file: a quarter of an hour of music
// or more. The search for the track's last page reads back over whatever
// follows the track up to here.
inline constexpr std::int64_t sdlvf_max_music_size = 16 << 20;

// The status codes; sdlvf_strerror gives their texts.
enum {
    SDLVF_PLAYING = 0,
    SDLVF_STOPPED = 1,
    SDLVF_ERR_FILE = 2,
    SDLVF_ERR_STREAM = 3,
    SDLVF_ERR_INFO = 4,
    SDLVF_ERR_DEVICE = 5
};

// Opens the track and the audio device and starts playback: 0, or 2 to 5.
// The decoder sees at most the first sdlvf_max_music_size bytes of the file,
// and nothing after the last whole page among them; a file in which that
// page is not found is refused as a stream (3).
// A track that is already playing is stopped and released first.
int sdlvf_init(const char* path);
// Main thread, once per frame: 0 while playing, 1 once the track has ended,
// or the result of reopening the device after a change of bitstream.
int sdlvf_check();
// Moves the playback position (lapped time seek) with the audio thread locked
// out; libvorbisfile's result (0, or negative when nothing is open).
int sdlvf_seek(double seconds);
// Closes the device, then releases the decoder; harmless when nothing is open.
void sdlvf_done();
// How far the open track has played, for the report at the end of a run.
struct SdlvfProgress {
    // sys_get_msec at the first callback since sdlvf_init; time_none before it.
    std::uint32_t first_callback;
    double position; // seconds decoded for the device so far
    double length;   // seconds of the whole track
};
// Reads the progress with the audio thread locked out; false when no track is
// open.
bool sdlvf_progress(SdlvfProgress* progress);
// The open track's file was cut short: the last page in it that is whole
// (its checksum holds) does not end the stream, so the music stops where the
// file does. A track followed by other bytes is not cut. False when no track
// is open.
bool sdlvf_track_cut();
// Why the last sdlvf_init (or reopening of the device) failed, in words: the
// system's text for a file that cannot be opened ("Is a directory" for a
// directory), libvorbisfile's code for a stream it refuses or why no last
// page was found, SDL's text for the device. "" before any failure.
const char* sdlvf_reason();
// The text of a status code; codes outside 0..5 get "unknown audio error".
const char* sdlvf_strerror(int code);

#endif
