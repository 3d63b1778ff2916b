// Ogg Vorbis fixtures for the music tests, benchmark and fuzz seeds: steady
// tones encoded with libvorbisenc, one logical bitstream per link.
#ifndef TESTS_SUPPORT_VORBIS_TONES_H
#define TESTS_SUPPORT_VORBIS_TONES_H

#include <string>
#include <vector>

struct ToneLink {
    int rate;
    int channels;
    int frames; // samples per channel
};

// The bytes of an Ogg Vorbis file holding the links one after another (a
// chained file when there is more than one); "" when the encoder fails. Each
// channel is a cosine of its own pitch, so the first samples are far from 0.
std::string encode_tones(const std::vector<ToneLink>& links);

// One link whose page sequence breaks after its first `after` audio packets:
// `pages` pages follow, each one past a gap in the page numbers and holding a
// packet that is not audio, then the rest of the audio. A decoder reports one
// hole per such page.
std::string encode_tone_with_holes(const ToneLink& link, int after, int pages);

#endif
