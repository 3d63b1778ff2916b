// The arrangement of the music as note events placed on a 120 bpm grid
// (a bar is 2 s), with one-off hits at the moments the pictures mark: the
// particle burst, the volcano, the lift-off, the cuts between the parts.
#include "song.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double beat = 0.5, bar = 2.0, step = 0.125;

// Demo times of the events the music marks.
constexpr double t_burst = 12.566, t_volcano = 17.907, t_liftoff = 34.0, t_space = 37.0,
                 t_distort = 44.0, t_undistort = 53.425, t_temple = 58.0, t_greets = 76.0,
                 t_fade = 88.0, t_silence = 95.0;

struct Chord {
    float bass;
    float notes[4];
};

// i-VI-III-VII in A minor, one chord a bar.
const Chord minor_cycle[4] = {
    {45, {57, 60, 64, 67}}, {41, {57, 60, 64, 65}}, {48, {55, 60, 64, 67}}, {43, {55, 59, 62, 67}}};
// The space part's slower, darker cycle, one chord each two bars.
const Chord space_cycle[4] = {
    {38, {57, 62, 64, 65}}, {46, {58, 62, 65, 69}}, {43, {55, 58, 62, 65}}, {45, {57, 62, 64, 69}}};

struct Note {
    float midi;
    float beat, length; // in beats from the melody's start
};

// Eight bars of melody over minor_cycle.
const Note melody[] = {
    {76, 0, 1.5}, {74, 1.5, 0.5}, {72, 2, 1},      {76, 3, 1},    {81, 4, 2},      {79, 6, 1},
    {76, 7, 1},   {77, 8, 1.5},   {76, 9.5, 0.5},  {72, 10, 2},   {69, 12, 2},     {72, 14, 1},
    {74, 15, 1},  {76, 16, 1.5},  {79, 17.5, 0.5}, {76, 18, 1},   {72, 19, 1},     {67, 20, 2},
    {72, 22, 1},  {76, 23, 1},    {74, 24, 3},     {71, 27, 1},   {67, 28, 2},     {71, 30, 1},
    {74, 31, 1},  {76, 32, 1},    {81, 33, 1},     {84, 34, 2},   {83, 36, 1},     {81, 37, 1},
    {79, 38, 1},  {76, 39, 1},    {77, 40, 1},     {81, 41, 1},   {84, 42, 1.5},   {81, 43.5, 0.5},
    {77, 44, 2},  {76, 46, 1},    {77, 47, 1},     {79, 48, 1.5}, {76, 49.5, 0.5}, {72, 50, 1},
    {76, 51, 1},  {79, 52, 2},    {81, 54, 1},     {79, 55, 1},   {74, 56, 2},     {71, 58, 1},
    {74, 59, 1},  {79, 60, 4},
};

struct Buses {
    Track dry;   // drums and bass
    Track echo;  // plucks, leads, bells: delayed, then into the room
    Track space; // pads: reverberated
    Buses()
        : dry(music_rate, music_seconds), echo(music_rate, music_seconds),
          space(music_rate, music_seconds) {}
};

std::uint64_t seed_at(double t) {
    return static_cast<std::uint64_t>(t * 1000.0 + 0.5) * 2654435761u;
}

void pads(Buses& b, const Chord* cycle, double from, double to, double chord_len, float gain) {
    int k = 0;
    for (double t = from; t < to - 0.01; t += chord_len, ++k) {
        const Chord& c = cycle[k % 4];
        const double len = std::fmin(chord_len, to - t);
        for (int i = 0; i < 4; ++i) {
            play_pad(b.space, t, len, c.notes[i], gain, -0.6f + 0.4f * static_cast<float>(i));
        }
    }
}

// Sixteenth-note arpeggio over the chord tones, rising an octave each beat.
void arpeggio(Buses& b, const Chord* cycle, double from, double to, double chord_len,
              float gain_from, float gain_to, float bright_from, float bright_to) {
    for (double t = from; t < to - 0.01; t += step) {
        const int s = static_cast<int>((t - from) / step + 0.5);
        const Chord& c = cycle[static_cast<int>((t - from) / chord_len + 1e-6) % 4];
        const float x = static_cast<float>((t - from) / (to - from));
        const int idx = s % 4;
        const float octave = (s / 4) % 2 ? 12.0f : 0.0f;
        const float pan = (s % 2) ? 0.45f : -0.45f;
        play_pluck(b.echo, t, c.notes[idx] + octave, gain_from + (gain_to - gain_from) * x, pan,
                   bright_from + (bright_to - bright_from) * x);
    }
}

// Four on the floor with snare on two and four and off-beat hats; `full`
// adds sixteenth hats and an open hat at the end of each bar.
void groove(Buses& b, double from, double to, bool snare, bool full, float gain) {
    for (double t = from; t < to - 0.01; t += step) {
        const int s = static_cast<int>((t - from) / step + 0.5) % 16;
        if (s % 4 == 0) {
            play_kick(b.dry, t, gain);
        }
        if (snare && (s == 4 || s == 12)) {
            play_snare(b.dry, t, gain * 0.9f);
        }
        if (s % 4 == 2) {
            play_hat(b.dry, t, gain, full && s == 14, seed_at(t));
        } else if (full) {
            play_hat(b.dry, t, gain * 0.45f, false, seed_at(t));
        }
    }
}

// Eighth-note bass: root, root, octave, root, fifth...
void bassline(Buses& b, const Chord* cycle, double from, double to, double chord_len, float gain,
              float cutoff) {
    const float pattern[8] = {0, 0, 12, 0, 7, 0, 12, 10};
    for (double t = from; t < to - 0.01; t += beat * 0.5) {
        const int s = static_cast<int>((t - from) / (beat * 0.5) + 0.5);
        const Chord& c = cycle[static_cast<int>((t - from) / chord_len + 1e-6) % 4];
        play_bass(b.dry, t, beat * 0.4, c.bass + pattern[s % 8], gain, cutoff);
    }
}

void melody_line(Buses& b, double from, double to, float transpose, float gain, float pan) {
    for (const Note& n : melody) {
        const double t = from + n.beat * beat;
        if (t >= to - 0.01) {
            break;
        }
        play_lead(b.echo, t, std::fmin(n.length * beat * 0.9, to - t), n.midi + transpose, gain,
                  pan);
    }
}

void pipes_section(Buses& b) {
    // Intro: pads and a plucked arpeggio opening up towards the burst.
    pads(b, minor_cycle, 0.0, t_space - 1.0, bar, 0.55f);
    arpeggio(b, minor_cycle, 0.0, 12.0, bar, 0.25f, 0.6f, 0.05f, 0.6f);
    for (double t = 8.0; t < 12.0; t += beat) {
        play_hat(b.dry, t + beat * 0.5, 0.6f, false, seed_at(t));
    }
    play_riser(b.echo, 10.0, t_burst - 10.0, 0.8f, 11u);
    // The burst: beat and a pulsing bass come in.
    play_crash(b.dry, t_burst, 1.0f, 12u);
    play_boom(b.dry, t_burst, 0.8f);
    groove(b, 12.0, 18.0, false, false, 0.8f);
    bassline(b, minor_cycle, 12.0, 18.0, bar, 0.6f, 500.0f);
    arpeggio(b, minor_cycle, 12.0, 18.0, bar, 0.5f, 0.6f, 0.6f, 0.8f);
    // The volcano: the full groove until the lift-off.
    play_crash(b.dry, t_volcano, 1.0f, 13u);
    play_boom(b.dry, t_volcano, 1.0f);
    groove(b, 18.0, 32.0, true, true, 1.0f);
    bassline(b, minor_cycle, 18.0, 32.0, bar, 0.8f, 900.0f);
    arpeggio(b, minor_cycle, 18.0, 34.0, bar, 0.55f, 0.55f, 0.8f, 1.0f);
    // Two bars of build-up: a snare roll and a riser into the lift-off.
    groove(b, 32.0, 34.0, false, true, 1.0f);
    for (double t = 32.0; t < t_liftoff - 0.01; t += step) {
        play_snare(b.dry, t, 0.25f + 0.6f * static_cast<float>((t - 32.0) / 2.0));
    }
    play_riser(b.echo, 31.0, t_liftoff - 31.0, 1.0f, 14u);
    play_crash(b.dry, t_liftoff, 1.0f, 15u);
    play_boom(b.dry, t_liftoff, 1.0f);
}

void space_section(Buses& b) {
    pads(b, space_cycle, t_space, t_temple + 2.0, 2.0 * bar, 0.6f);
    // Sparse bells over the slow chords.
    const float bells[] = {69, 72, 74, 77, 76, 74, 72, 69, 65, 69, 74, 72};
    int k = 0;
    for (double t = t_space + 1.0; t < t_distort - 0.5; t += 1.5, ++k) {
        play_bell(b.echo, t, bells[k % 12], 0.6f, k % 2 ? 0.5f : -0.5f);
    }
    for (double t = t_space; t < t_distort; t += bar) {
        play_kick(b.dry, t, 0.5f);
    }
    // The distortion: half-time beat under a wobbling bass.
    play_crash(b.dry, t_distort, 0.9f, 16u);
    for (double t = t_distort; t < t_undistort; t += bar) {
        play_kick(b.dry, t, 0.9f);
        play_kick(b.dry, t + 5 * step * 2, 0.7f);
        play_snare(b.dry, t + beat * 2, 0.8f);
        for (int s = 0; s < 8; ++s) {
            play_hat(b.dry, t + s * beat * 0.5 + beat * 0.25, 0.5f, s == 7, seed_at(t + s));
        }
        const int chord = static_cast<int>((t - t_distort) / (2.0 * bar)) % 4;
        play_bass(b.dry, t, bar * 0.98, space_cycle[chord].bass, 0.9f, 700.0f, 4.0f);
    }
    // Back to the calm until the temple.
    for (double t = 54.0; t < t_temple - 0.01; t += 1.5, ++k) {
        play_bell(b.echo, t, bells[k % 12] + 12.0f, 0.45f, k % 2 ? 0.4f : -0.4f);
    }
    play_riser(b.echo, 55.0, t_temple - 55.0, 0.7f, 17u);
}

void temple_section(Buses& b) {
    play_crash(b.dry, t_temple, 1.0f, 18u);
    play_boom(b.dry, t_temple, 0.8f);
    pads(b, minor_cycle, t_temple, t_silence, bar, 0.5f);
    groove(b, t_temple, t_fade + 4.0, true, true, 1.0f);
    bassline(b, minor_cycle, t_temple, t_fade + 4.0, bar, 0.8f, 1000.0f);
    arpeggio(b, minor_cycle, t_temple, t_fade + 4.0, bar, 0.35f, 0.35f, 0.9f, 0.9f);
    melody_line(b, t_temple + bar, t_greets, 0.0f, 0.9f, 0.0f);
    // The greetings: the melody again an octave up with a third below it.
    play_crash(b.dry, t_greets, 1.0f, 19u);
    melody_line(b, t_greets, t_fade + 4.0, 12.0f, 0.7f, 0.2f);
    melody_line(b, t_greets, t_fade + 4.0, 8.0f, 0.5f, -0.3f);
}

// Soft limiting: linear for small values, approaching +-1.
float soft_clip(float x) {
    const float ax = std::fabs(x);
    return ax < 0.6f ? x : std::copysign(0.6f + 0.4f * std::tanh((ax - 0.6f) / 0.4f), x);
}

} // namespace

Track render_song() {
    Buses b;
    pipes_section(b);
    space_section(b);
    temple_section(b);
    apply_delay(b.echo, 3 * step, 0.38f, 0.45f);
    b.space.mix_in(b.echo, 1.0f);
    apply_reverb(b.space, 0.35f);
    b.dry.mix_in(b.space, 1.0f);

    // The fade-out of the picture, then silence to the end of the track.
    Track& out = b.dry;
    const int fade0 = out.frame_at(t_fade), fade1 = out.frame_at(t_silence);
    for (int i = 0; i < out.frames(); ++i) {
        float g = 0.7f;
        if (i >= fade1) {
            g = 0.0f;
        } else if (i > fade0) {
            const float x = static_cast<float>(i - fade0) / static_cast<float>(fade1 - fade0);
            g *= (1.0f - x) * (1.0f - x);
        }
        out.left()[i] = soft_clip(out.left()[i] * g);
        out.right()[i] = soft_clip(out.right()[i] * g);
    }
    return std::move(b.dry);
}
