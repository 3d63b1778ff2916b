// Band-limited oscillators (polyBLEP), a zero-delay state-variable filter
// and exponential envelopes; every noise source draws from a seeded Rng, so
// the same song renders to the same samples on every run.
#include "synth.h"

#include "rng.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float pi_f = 3.14159265f;

// t is the phase in 0..1 and dt the phase step of one sample. The residual is non-zero only within
// one step of the wrap. Just after the wrap it rises from −1 at t = 0 to 0 at t = dt. Just before
// the wrap it is ((t − 1)/dt + 1)², rising from 0 to 1. Example: dt = 0.01 and t = 0.995 give
// 0.25.
float poly_blep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

struct Saw {
    float phase = 0.0f;
    float next(float dt) {
        // The naive ramp 2·phase − 1 drops from +1 to −1 at the wrap, and subtracting the residual
        // rounds that drop over the samples around it. The value is taken before the phase
        // advances. A single subtraction of 1 keeps the phase in 0..1 only while dt is below 1.
        float v = 2.0f * phase - 1.0f - poly_blep(phase, dt);
        phase += dt;
        if (phase >= 1.0f) {
            phase -= 1.0f;
        }
        return v;
    }
};

struct Square {
    float phase = 0.0f;
    float next(float dt) {
        float p2 = phase + 0.5f;
        if (p2 >= 1.0f) {
            p2 -= 1.0f;
        }
        // The wave rises at phase 0 and falls at 0.5. So the residual is added for the rise and
        // subtracted for the fall, the fall's residual taken on the phase shifted by half.
        float v = (phase < 0.5f ? 1.0f : -1.0f) + poly_blep(phase, dt) - poly_blep(p2, dt);
        phase += dt;
        if (phase >= 1.0f) {
            phase -= 1.0f;
        }
        return v;
    }
};

// Topology-preserving state-variable filter: stable under fast cutoff
// changes, which the filter envelopes and the wobble bass need.
struct Svf {
    float ic1 = 0, ic2 = 0, a1 = 0, a2 = 0, a3 = 0, k = 1;
    void set(float cutoff, float q, float rate) {
        // The tangent grows without bound as the cutoff nears half the rate, so the cutoff is
        // capped at 0.45 of the rate: at 44100 Hz a request of 30000 Hz becomes 19845 Hz. k = 1/q,
        // so a higher q means less damping.
        cutoff = std::min(cutoff, 0.45f * rate);
        const float g = std::tan(pi_f * cutoff / rate);
        k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // One sample through the filter: the band-pass and low-pass outputs.
    void tick(float v0, float* v1, float* v2) {
        const float v3 = v0 - ic2;
        *v1 = a1 * ic1 + a2 * v3;
        *v2 = ic2 + a2 * ic1 + a3 * v3;
        // ic1 and ic2 are the integrator states, carried from sample to sample. One Svf must
        // therefore filter one signal, ticked once per sample.
        ic1 = 2.0f * *v1 - ic1;
        ic2 = 2.0f * *v2 - ic2;
    }
    float low(float v0) {
        float v1, v2;
        tick(v0, &v1, &v2);
        return v2;
    }
    float band(float v0) {
        float v1, v2;
        tick(v0, &v1, &v2);
        return v1;
    }
    float high(float v0) {
        float v1, v2;
        tick(v0, &v1, &v2);
        return v0 - k * v1 - v2;
    }
};

// Attack-hold-release amplitude over a note of `length` seconds.
float ahr(float t, float attack, float length, float release) {
    // attack must be above zero. The release starts at length, so the attack lies inside the note.
    // Example: attack 0.8, length 2, release 1.2 give 0.5 at t = 0.4 and again at t = 2.6, and 0
    // from t = 3.2 on.
    if (t < attack) {
        return t / attack;
    }
    if (t < length) {
        return 1.0f;
    }
    return std::max(0.0f, 1.0f - (t - length) / release);
}

float white(Rng& rng) {
    return rng.uniform() * 2.0f - 1.0f;
}

// Filter coefficients are refreshed every few samples, not every one.
constexpr int coef_step = 8;

} // namespace

// Both channels start silent with seconds × rate frames, truncated: 97 s at 44100 Hz gives 4277700
// frames.
Track::Track(int rate, double seconds)
    : rate_(rate), left_(static_cast<size_t>(seconds * rate), 0.0f),
      right_(static_cast<size_t>(seconds * rate), 0.0f) {}

void pan_gains(float pan, float gains[2]) {
    // The angle runs from 0 at pan −1 to a quarter turn at +1, so the squared gains add to 1. Pan
    // 0 gives about 0.707 on both sides.
    const float a = (pan + 1.0f) * 0.25f * pi_f;
    gains[0] = std::cos(a);
    gains[1] = std::sin(a);
}

void Track::mix_in(const Track& other, float gain) {
    // Only the frames both tracks have are mixed; the rest of the longer one is left out.
    const int n = std::min(frames(), other.frames());
    for (int i = 0; i < n; ++i) {
        left_[i] += other.left_[i] * gain;
        right_[i] += other.right_[i] * gain;
    }
}

float note_freq(float midi) {
    // MIDI note 69 is 440 Hz, and each semitone multiplies the frequency by the twelfth root of 2,
    // so note 57 gives 220 Hz.
    return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f);
}

void play_pad(Track& t, double start, double length, float midi, float gain, float pan) {
    const float rate = static_cast<float>(t.rate());
    const float attack = 0.8f, release = 1.2f;
    // The voice runs for the note plus its release, so it sounds up to 1.2 s past length.
    const int n = static_cast<int>((length + release) * rate);
    const int f0 = t.frame_at(start);
    const float freq = note_freq(midi);
    Saw saws[3];
    const float detune[3] = {1.0f, 1.0059f, 0.9942f};
    // Spread start phases so the voices of a chord do not click in together.
    for (int i = 0; i < 3; ++i) {
        saws[i].phase = 0.31f * static_cast<float>(i) + 0.13f * std::fmod(midi, 7.0f);
        saws[i].phase -= std::floor(saws[i].phase);
    }
    Svf lp;
    const float a = (pan + 1.0f) * 0.25f * pi_f;
    for (int i = 0; i < n; ++i) {
        const float tt = static_cast<float>(i) / rate;
        if (i % coef_step == 0) {
            // The cutoff drifts slowly between 400 and 1400 Hz. Adding midi to the sine's argument
            // puts each note of a chord at a different point of that drift.
            lp.set(900.0f + 500.0f * std::sin(tt * 0.7f + midi), 0.8f, rate);
        }
        const float env = ahr(tt, attack, static_cast<float>(length), release);
        const float s0 = saws[0].next(freq * detune[0] / rate);
        const float s1 = saws[1].next(freq * detune[1] / rate);
        const float s2 = saws[2].next(freq * detune[2] / rate);
        // The difference of the two detuned saws, unfiltered, is added to the left channel and
        // subtracted from the right. This widens the pad while cancelling in a mono sum.
        const float v = lp.low(s0 + 0.7f * s1 + 0.7f * s2) * env * gain * 0.25f;
        // The detuned voices spread a little across the stereo field.
        const float l = v * std::cos(a) + 0.08f * (s1 - s2) * env * gain;
        const float r = v * std::sin(a) - 0.08f * (s1 - s2) * env * gain;
        const int f = f0 + i;
        if (f >= 0 && f < t.frames()) {
            t.left()[f] += l * 0.5f;
            t.right()[f] += r * 0.5f;
        }
    }
}

void play_bass(Track& t, double start, double length, float midi, float gain, float cutoff,
               float wobble_hz) {
    float gains[2];
    pan_gains(0.0f, gains);
    const float rate = static_cast<float>(t.rate());
    const int n = static_cast<int>((length + 0.05) * rate);
    const int f0 = t.frame_at(start);
    const float freq = note_freq(midi);
    Saw saw;
    float sub_phase = 0.0f;
    Svf lp;
    for (int i = 0; i < n; ++i) {
        const float tt = static_cast<float>(i) / rate;
        if (i % coef_step == 0) {
            // Without wobble, the cutoff falls from its full value to 0.35 of it with a 1/14 s
            // time constant. With wobble, it follows a squared raised cosine that starts at its
            // minimum: for cutoff 700 and 4 Hz it is 120 Hz at t = 0 and 1660 Hz at t = 0.125 s.
            float fc = cutoff * (0.35f + 0.65f * std::exp(-tt * 14.0f));
            if (wobble_hz > 0.0f) {
                const float lfo = 0.5f - 0.5f * std::cos(2.0f * pi_f * wobble_hz * tt);
                fc = 120.0f + cutoff * 2.2f * lfo * lfo;
            }
            // Adding the note's frequency makes the filter open relative to the pitch.
            lp.set(fc + freq, 2.2f, rate);
        }
        const float env = ahr(tt, 0.004f, static_cast<float>(length), 0.05f);
        const float sub = std::sin(2.0f * pi_f * sub_phase);
        // The sine sub runs at half the note's frequency, an octave down.
        sub_phase += freq * 0.5f / rate;
        sub_phase -= std::floor(sub_phase);
        const float v = (lp.low(saw.next(freq / rate)) * 0.6f + sub * 0.5f) * env * gain;
        t.add(f0 + i, v * 0.55f, gains);
    }
}

void play_pluck(Track& t, double start, float midi, float gain, float pan, float brightness) {
    float gains[2];
    pan_gains(pan, gains);
    const float rate = static_cast<float>(t.rate());
    const float decay = 0.35f;
    // A pluck lasts 2.5 decay times, 0.875 s, whatever the note.
    const int n = static_cast<int>(decay * 2.5f * rate);
    const int f0 = t.frame_at(start);
    const float freq = note_freq(midi);
    Square sq;
    Svf lp;
    for (int i = 0; i < n; ++i) {
        const float tt = static_cast<float>(i) / rate;
        if (i % coef_step == 0) {
            // The filter opens to (1 + 10 × brightness) times the note frequency, then closes back
            // towards the note frequency.
            lp.set(freq * (1.0f + brightness * 10.0f * std::exp(-tt * 12.0f)), 1.2f, rate);
        }
        // A 2.5 ms linear attack ahead of the exponential decay avoids a click.
        const float env = std::exp(-tt / decay) * std::min(1.0f, tt * 400.0f);
        t.add(f0 + i, lp.low(sq.next(freq / rate)) * env * gain * 0.22f, gains);
    }
}

void play_lead(Track& t, double start, double length, float midi, float gain, float pan) {
    float gains[2];
    pan_gains(pan, gains);
    const float rate = static_cast<float>(t.rate());
    const float release = 0.25f;
    const int n = static_cast<int>((length + release) * rate);
    const int f0 = t.frame_at(start);
    Saw a, b;
    b.phase = 0.37f;
    Svf lp;
    for (int i = 0; i < n; ++i) {
        const float tt = static_cast<float>(i) / rate;
        // Vibrato fades in after the attack, as a player would do it.
        const float vib = 0.12f * std::min(1.0f, tt * 2.0f) * std::sin(2.0f * pi_f * 5.5f * tt);
        // The vibrato is in semitones, at most 0.12, so the frequency is recomputed every sample.
        const float freq = note_freq(midi + vib);
        if (i % coef_step == 0) {
            lp.set(1800.0f + 2600.0f * std::exp(-tt * 5.0f), 1.4f, rate);
        }
        const float env = ahr(tt, 0.015f, static_cast<float>(length), release);
        const float v = lp.low(a.next(freq / rate) + b.next(freq * 1.007f / rate)) * env;
        t.add(f0 + i, v * gain * 0.18f, gains);
    }
}

void play_bell(Track& t, double start, float midi, float gain, float pan) {
    float gains[2];
    pan_gains(pan, gains);
    const float rate = static_cast<float>(t.rate());
    const int n = static_cast<int>(3.0f * rate);
    const int f0 = t.frame_at(start);
    const float freq = note_freq(midi);
    for (int i = 0; i < n; ++i) {
        const float tt = static_cast<float>(i) / rate;
        // This is FM with the modulator at 3.5 times the carrier. The index decays faster than the
        // envelope, so the bright partials fade before the tone does.
        const float index = 2.5f * std::exp(-tt * 3.0f);
        const float mod = std::sin(2.0f * pi_f * freq * 3.5f * tt) * index;
        const float env = std::exp(-tt * 1.6f) * std::min(1.0f, tt * 300.0f);
        t.add(f0 + i, std::sin(2.0f * pi_f * freq * tt + mod) * env * gain * 0.2f, gains);
    }
}

void play_kick(Track& t, double start, float gain) {
    float gains[2];
    pan_gains(0.0f, gains);
    const float rate = static_cast<float>(t.rate());
    const int n = static_cast<int>(0.45f * rate);
    const int f0 = t.frame_at(start);
    float phase = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float tt = static_cast<float>(i) / rate;
        // The pitch falls from 155 Hz towards 45 Hz. The phase is accumulated, so the changing
        // frequency never makes it jump.
        const float freq = 45.0f + 110.0f * std::exp(-tt * 30.0f);
        phase += freq / rate;
        const float env = std::exp(-tt * 7.0f);
        const float click = std::exp(-tt * 600.0f) * 0.4f;
        t.add(f0 + i, (std::sin(2.0f * pi_f * phase) * env + click) * gain * 0.8f, gains);
    }
}

void play_snare(Track& t, double start, float gain) {
    float gains[2];
    pan_gains(0.05f, gains);
    const float rate = static_cast<float>(t.rate());
    const int n = static_cast<int>(0.3f * rate);
    const int f0 = t.frame_at(start);
    // Seeding from the start frame makes every render repeat the same noise, while hits at other
    // times get different noise.
    Rng rng(static_cast<std::uint64_t>(f0) * 31u + 7u);
    Svf bp;
    bp.set(2500.0f, 0.7f, rate);
    for (int i = 0; i < n; ++i) {
        const float tt = static_cast<float>(i) / rate;
        const float tone = std::sin(2.0f * pi_f * 185.0f * tt) * std::exp(-tt * 30.0f);
        const float noise = bp.band(white(rng)) * std::exp(-tt * 16.0f);
        t.add(f0 + i, (tone * 0.5f + noise * 1.1f) * gain * 0.5f, gains);
    }
}

void play_hat(Track& t, double start, float gain, bool open, std::uint64_t seed) {
    float gains[2];
    pan_gains(0.3f, gains);
    const float rate = static_cast<float>(t.rate());
    // A hit lasts six decay times: 0.72 s when open, 0.15 s when closed.
    const float decay = open ? 0.12f : 0.025f;
    const int n = static_cast<int>(decay * 6.0f * rate);
    const int f0 = t.frame_at(start);
    Rng rng(seed);
    Svf hp;
    hp.set(7000.0f, 0.9f, rate);
    for (int i = 0; i < n; ++i) {
        const float tt = static_cast<float>(i) / rate;
        t.add(f0 + i, hp.high(white(rng)) * std::exp(-tt / decay) * gain * 0.18f, gains);
    }
}

void play_crash(Track& t, double start, float gain, std::uint64_t seed) {
    const float rate = static_cast<float>(t.rate());
    const int n = static_cast<int>(2.5f * rate);
    const int f0 = t.frame_at(start);
    Rng rng(seed);
    // Separate filters, cutoffs and noise draws per channel make the two sides decorrelated.
    Svf hl, hr;
    hl.set(4000.0f, 0.7f, rate);
    hr.set(4500.0f, 0.7f, rate);
    for (int i = 0; i < n; ++i) {
        const float tt = static_cast<float>(i) / rate;
        const float env = std::exp(-tt * 1.8f) * gain * 0.22f;
        const int f = f0 + i;
        if (f >= 0 && f < t.frames()) {
            t.left()[f] += hl.high(white(rng)) * env;
            t.right()[f] += hr.high(white(rng)) * env;
        }
    }
}

void play_boom(Track& t, double start, float gain) {
    float gains[2];
    pan_gains(0.0f, gains);
    const float rate = static_cast<float>(t.rate());
    const int n = static_cast<int>(2.5f * rate);
    const int f0 = t.frame_at(start);
    Rng rng(static_cast<std::uint64_t>(f0) + 99u);
    Svf lp;
    lp.set(300.0f, 0.7f, rate);
    float phase = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float tt = static_cast<float>(i) / rate;
        // The body is a sine sweeping from 92 Hz down to 32 Hz, under low-passed noise with the
        // same envelope.
        phase += (32.0f + 60.0f * std::exp(-tt * 8.0f)) / rate;
        const float env = std::exp(-tt * 1.5f);
        const float v = std::sin(2.0f * pi_f * phase) * env + lp.low(white(rng)) * env * 0.8f;
        t.add(f0 + i, v * gain * 0.7f, gains);
    }
}

void play_riser(Track& t, double start, double length, float gain, std::uint64_t seed) {
    const float rate = static_cast<float>(t.rate());
    const int n = static_cast<int>(length * rate);
    const int f0 = t.frame_at(start);
    Rng rng(seed);
    Svf bl, br;
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(n);
        if (i % coef_step == 0) {
            // The band centres rise exponentially by a factor of 30 across the riser, 300 to 9000
            // Hz on the left. Halfway, at x = 0.5, the left centre is near 1643 Hz and the level
            // is a quarter of its final value.
            bl.set(300.0f * std::pow(30.0f, x), 3.0f, rate);
            br.set(320.0f * std::pow(30.0f, x), 3.0f, rate);
        }
        const float env = x * x * gain * 0.5f;
        const int f = f0 + i;
        if (f >= 0 && f < t.frames()) {
            t.left()[f] += bl.band(white(rng)) * env;
            t.right()[f] += br.band(white(rng)) * env;
        }
    }
}

void apply_delay(Track& t, double delay_seconds, float feedback, float wet) {
    // The delay is at least one frame: 0.375 s at 44100 Hz gives 16537 frames.
    const int d = std::max(1, static_cast<int>(delay_seconds * t.rate()));
    std::vector<float> bl(static_cast<size_t>(d), 0.0f), br(static_cast<size_t>(d), 0.0f);
    float* l = t.left();
    float* r = t.right();
    int pos = 0;
    for (int i = 0; i < t.frames(); ++i) {
        // The slot read now was written d frames ago. Each buffer takes in the opposite channel,
        // so every repeat changes side and is feedback times the one before. Only the echoes are
        // scaled by wet.
        const float el = bl[pos], er = br[pos];
        // Ping-pong: each echo crosses to the other side.
        bl[pos] = r[i] + er * feedback;
        br[pos] = l[i] + el * feedback;
        l[i] += el * wet;
        r[i] += er * wet;
        if (++pos == d) {
            pos = 0;
        }
    }
}

void apply_reverb(Track& t, float wet) {
    // Four damped combs in parallel, then two allpasses, per channel, with
    // slightly different lengths left and right for width.
    const int comb_len[2][4] = {{1557, 1617, 1491, 1422}, {1580, 1640, 1514, 1445}};
    const int ap_len[2][2] = {{556, 441}, {579, 464}};
    // The buffer lengths are set for 44100 Hz and scaled to the track's rate; the +1 keeps every
    // buffer at least one sample long.
    const float scale = static_cast<float>(t.rate()) / 44100.0f;
    float* chan[2] = {t.left(), t.right()};
    for (int c = 0; c < 2; ++c) {
        std::vector<float> comb[4], ap[2];
        int cpos[4] = {0, 0, 0, 0}, apos[2] = {0, 0};
        float damp[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            comb[k].assign(static_cast<size_t>(comb_len[c][k] * scale) + 1, 0.0f);
        }
        for (int k = 0; k < 2; ++k) {
            ap[k].assign(static_cast<size_t>(ap_len[c][k] * scale) + 1, 0.0f);
        }
        float* x = chan[c];
        for (int i = 0; i < t.frames(); ++i) {
            // The input is quartered because the four combs' outputs are summed.
            const float in = x[i] * 0.25f;
            float out = 0.0f;
            for (int k = 0; k < 4; ++k) {
                const float y = comb[k][cpos[k]];
                // A one-pole low-pass inside each comb's loop makes high frequencies die faster,
                // and the loop gain of 0.84 sets how long the tail lasts.
                damp[k] = y * 0.7f + damp[k] * 0.3f;
                comb[k][cpos[k]] = in + damp[k] * 0.84f;
                if (++cpos[k] == static_cast<int>(comb[k].size())) {
                    cpos[k] = 0;
                }
                out += y;
            }
            for (int k = 0; k < 2; ++k) {
                const float b = ap[k][apos[k]];
                ap[k][apos[k]] = out + b * 0.5f;
                out = b - out * 0.5f;
                if (++apos[k] == static_cast<int>(ap[k].size())) {
                    apos[k] = 0;
                }
            }
            // The wet signal is added in place, so the dry signal remains. Each channel runs its
            // own network.
            x[i] += out * wet;
        }
    }
}
