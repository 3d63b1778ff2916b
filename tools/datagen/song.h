// The demo's music, "tidemoor": a piece in A minor at 120 beats a minute
// whose arrangement follows the demo script: a building intro and groove
// for the pipes, an ambient stretch with a wobbling middle for space and
// the distortion, a full groove with a melody for the temple, then a fade.
#ifndef DATAGEN_SONG_H
#define DATAGEN_SONG_H

#include "synth.h"

constexpr int music_rate = 44100;
constexpr double music_seconds = 97.0;

// The whole piece, rendered and mastered (peaks within -1..1).
Track render_song();

#endif
