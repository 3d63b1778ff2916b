// The music track, decoded with libvorbisfile: its format and length, and an
// arrangement that changes with the demo's parts.
#include "song.h"
#include "text_files.h"

#include "data_fixture.h"

#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Root mean square of both channels over [from, to) seconds.
double rms(const std::vector<short>& pcm, int rate, double from, double to) {
    const size_t a = static_cast<size_t>(from * rate) * 2, b = static_cast<size_t>(to * rate) * 2;
    double sum = 0.0;
    for (size_t i = a; i < b && i < pcm.size(); ++i) {
        sum += double(pcm[i]) * pcm[i];
    }
    return std::sqrt(sum / double(b - a)) / 32768.0;
}

} // namespace

TEST(DataMusicTest, TrackIsLongerThanTheScriptAndFollowsTheParts) {
    TempDir dir;
    generate_into(dir, {"data/music/"});
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(dir.file("data/music/tidemoor.ogg").c_str(), &vf), 0);
    EXPECT_EQ(ov_streams(&vf), 1) << "one logical bitstream";
    const vorbis_info* vi = ov_info(&vf, -1);
    ASSERT_NE(vi, nullptr);
    EXPECT_EQ(vi->rate, 44100);
    EXPECT_EQ(vi->channels, 2);
    const double length = ov_time_total(&vf, -1);
    EXPECT_GE(length, demo_end_ms / 1000.0 + 3.0) << "the track ending ends the demo";
    EXPECT_LE(length, demo_end_ms / 1000.0 + 10.0);
    EXPECT_NEAR(length, music_seconds, 0.05);

    std::vector<short> pcm;
    char buf[8192];
    int section = 0;
    long n;
    while ((n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section)) > 0) {
        const short* s = reinterpret_cast<const short*>(buf);
        pcm.insert(pcm.end(), s, s + n / 2);
    }
    ov_clear(&vf);
    ASSERT_EQ(n, 0);
    ASSERT_NEAR(pcm.size() / 2.0 / 44100.0, length, 0.01);

    int clipped = 0;
    for (short s : pcm) {
        clipped += (s == 32767 || s == -32768);
    }
    EXPECT_LT(clipped, 100);

    // The demo script's parts, in seconds of demo time.
    const double intro = rms(pcm, 44100, 1.0, 11.0);    // pipes before the burst
    const double groove = rms(pcm, 44100, 20.0, 32.0);  // pipes in full
    const double ambient = rms(pcm, 44100, 38.5, 43.5); // space
    const double temple = rms(pcm, 44100, 60.0, 75.0);
    const double tail = rms(pcm, 44100, 95.5, length - 0.1); // after the fade
    EXPECT_GT(intro, 0.01);
    EXPECT_GT(groove, intro * 1.5);
    EXPECT_LT(ambient, groove * 0.8);
    EXPECT_GT(temple, ambient * 1.25);
    EXPECT_LT(tail, 1e-3) << "the music fades out with the picture";
}
