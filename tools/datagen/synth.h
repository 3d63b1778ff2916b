// The music synthesiser: a stereo track of float samples and the
// instruments that play notes into it (pads, bass, plucks, leads, bells,
// drums and noise effects), plus the delay and reverb of its buses.
#ifndef DATAGEN_SYNTH_H
#define DATAGEN_SYNTH_H

#include <cstdint>
#include <vector>

class Track {
public:
    Track(int rate, double seconds);
    int rate() const { return rate_; }
    int frames() const { return static_cast<int>(left_.size()); }
    float* left() { return left_.data(); }
    float* right() { return right_.data(); }
    const float* left() const { return left_.data(); }
    const float* right() const { return right_.data(); }
    // Adds a sample at a frame (ignored outside the track) with the
    // channel gains of pan_gains.
    void add(int frame, float value, const float gains[2]) {
        if (frame >= 0 && frame < frames()) {
            left_[frame] += value * gains[0];
            right_[frame] += value * gains[1];
        }
    }
    // Adds another track of the same length, scaled.
    void mix_in(const Track& other, float gain);
    int frame_at(double seconds) const { return static_cast<int>(seconds * rate_ + 0.5); }

private:
    int rate_;
    std::vector<float> left_, right_;
};

// Left and right gains of a position from -1 (left) to 1 (right), at
// constant power.
void pan_gains(float pan, float gains[2]);

// Frequency of a MIDI note number (69 is A 440 Hz).
float note_freq(float midi);

// Each instrument plays one note starting at `start` seconds; gain is the
// note's loudness (about 0..1).
void play_pad(Track& t, double start, double length, float midi, float gain, float pan);
void play_bass(Track& t, double start, double length, float midi, float gain, float cutoff,
               float wobble_hz = 0.0f);
void play_pluck(Track& t, double start, float midi, float gain, float pan, float brightness);
void play_lead(Track& t, double start, double length, float midi, float gain, float pan);
void play_bell(Track& t, double start, float midi, float gain, float pan);
void play_kick(Track& t, double start, float gain);
void play_snare(Track& t, double start, float gain);
void play_hat(Track& t, double start, float gain, bool open, std::uint64_t seed);
void play_crash(Track& t, double start, float gain, std::uint64_t seed);
void play_boom(Track& t, double start, float gain);
// Noise swelling up over `length` seconds with a rising band.
void play_riser(Track& t, double start, double length, float gain, std::uint64_t seed);

// Bus effects, in place: a ping-pong echo and a small room reverb.
void apply_delay(Track& t, double delay_seconds, float feedback, float wet);
void apply_reverb(Track& t, float wet);

#endif
