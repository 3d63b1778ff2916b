// Gradient noise with a quintic fade over a hashed integer lattice; periodic
// forms wrap the lattice coordinates, so every octave tiles exactly.
#include "noise.h"

#include "rng.h"

#include <cmath>

static const float grad_table[12][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0},
                                        {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
                                        {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}};

// With a period of 0 or less the coordinate is left as it is. C++ `%` keeps the sign of the
// dividend, so -1 % 4 is -1, which is moved up to 3; lattice points -1 and 3 then share a
// gradient.
static int wrap(int i, int period) {
    if (period <= 0) {
        return i;
    }
    int m = i % period;
    return m < 0 ? m + period : m;
}

// The quintic 6t^5 - 15t^4 + 10t^3 runs from 0 at t = 0 to 1 at t = 1. Its first and second
// derivatives vanish at both ends, so the blended noise stays smooth across cell faces.
static float fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

static float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Gives the gradient picked for the wrapped lattice point, dotted with the offset from that point
// to the sample. It is zero at the lattice point itself.
static float corner(int ix, int iy, int iz, float fx, float fy, float fz, std::uint32_t seed,
                    const Period& p) {
    const float* g = grad_table[hash3(wrap(ix, p.x), wrap(iy, p.y), wrap(iz, p.z), seed) % 12];
    return g[0] * fx + g[1] * fy + g[2] * fz;
}

float gradient_noise(float x, float y, float z, std::uint32_t seed, Period period) {
    // The code uses floor, not a cast. For x = -0.25, floor gives -1 and fx = 0.75, keeping the
    // fraction in [0, 1). A cast would give 0 and a negative fraction.
    float flx = std::floor(x), fly = std::floor(y), flz = std::floor(z);
    int ix = static_cast<int>(flx), iy = static_cast<int>(fly), iz = static_cast<int>(flz);
    float fx = x - flx, fy = y - fly, fz = z - flz;
    float u = fade(fx), v = fade(fy), w = fade(fz);

    // Each of the eight cell corners gets the offset measured from itself. That is why the +1
    // corners use fx - 1 and so on.
    float n000 = corner(ix, iy, iz, fx, fy, fz, seed, period);
    float n100 = corner(ix + 1, iy, iz, fx - 1, fy, fz, seed, period);
    float n010 = corner(ix, iy + 1, iz, fx, fy - 1, fz, seed, period);
    float n110 = corner(ix + 1, iy + 1, iz, fx - 1, fy - 1, fz, seed, period);
    float n001 = corner(ix, iy, iz + 1, fx, fy, fz - 1, seed, period);
    float n101 = corner(ix + 1, iy, iz + 1, fx - 1, fy, fz - 1, seed, period);
    float n011 = corner(ix, iy + 1, iz + 1, fx, fy - 1, fz - 1, seed, period);
    float n111 = corner(ix + 1, iy + 1, iz + 1, fx - 1, fy - 1, fz - 1, seed, period);

    // The corners are blended with the faded weights, along x first, then y, then z.
    float x00 = lerp(n000, n100, u), x10 = lerp(n010, n110, u);
    float x01 = lerp(n001, n101, u), x11 = lerp(n011, n111, u);
    return lerp(lerp(x00, x10, v), lerp(x01, x11, v), w);
}

// Each octave takes seed + 101 * o, so the octaves are not copies of one another. Because the
// period doubles with the frequency, every octave repeats over the same span. Dividing by the
// summed amplitudes normalises the result: with gain 0.5 and 3 octaves, norm is 1.75.
float fbm(float x, float y, float z, int octaves, std::uint32_t seed, Period period, float gain) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * gradient_noise(x, y, z, seed + static_cast<std::uint32_t>(o) * 101u, period);
        norm += amp;
        amp *= gain;
        x *= 2.0f;
        y *= 2.0f;
        z *= 2.0f;
        period.x *= 2;
        period.y *= 2;
        period.z *= 2;
    }
    return sum / norm;
}

Cells cellular(float x, float y, int period, std::uint32_t seed) {
    float flx = std::floor(x), fly = std::floor(y);
    int ix = static_cast<int>(flx), iy = static_cast<int>(fly);
    // The starting distances of 1e9 make sure the first candidate becomes f1.
    Cells c{1e9f, 1e9f, 0};
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            int cx = wrap(ix + dx, period), cy = wrap(iy + dy, period);
            // The jitter is hashed from the wrapped cell, but it is added to the unwrapped cell
            // position. Feature points therefore repeat every period cells, while distances stay
            // continuous across the seam.
            float px = static_cast<float>(ix + dx) + hash3f(cx, cy, 0, seed);
            float py = static_cast<float>(iy + dy) + hash3f(cx, cy, 1, seed);
            float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            if (d < c.f1) {
                // A nearer point pushes the old nearest down to second place. The id is hashed on
                // channel 2, apart from the jitter channels 0 and 1.
                c.f2 = c.f1;
                c.f1 = d;
                c.id = hash3(cx, cy, 2, seed);
            } else if (d < c.f2) {
                c.f2 = d;
            }
        }
    }
    return c;
}
