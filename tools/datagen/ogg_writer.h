// Ogg Vorbis encoding of a stereo track through libvorbisenc: one logical
// bitstream with a fixed serial number and no dates in its comments, so the
// same track always gives the same file.
#ifndef DATAGEN_OGG_WRITER_H
#define DATAGEN_OGG_WRITER_H

#include "synth.h"

#include <string>

// Variable bit rate at the given quality (-0.1 .. 1). False after a message.
bool write_ogg_vorbis(const std::string& path, const Track& track, float quality = 0.4f);

#endif
