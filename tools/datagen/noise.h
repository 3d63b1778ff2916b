// Procedural noise for the generated images: gradient noise and its fractal
// sum in three dimensions (optionally periodic, for tiling textures), and a
// periodic cellular noise for cracks, veins and cobbles.
#ifndef DATAGEN_NOISE_H
#define DATAGEN_NOISE_H

#include <cstdint>

// Lattice periods per axis; 0 means the axis does not repeat.
struct Period {
    int x = 0, y = 0, z = 0;
};

// Gradient noise in about [-1, 1]; with a period p on an axis the noise
// repeats every p units along it.
float gradient_noise(float x, float y, float z, std::uint32_t seed, Period period = {});

// Sum of `octaves` gradient noises, each of twice the frequency (and period)
// and `gain` times the amplitude of the one before, normalised to about [-1, 1].
float fbm(float x, float y, float z, int octaves, std::uint32_t seed, Period period = {},
          float gain = 0.5f);

// Cellular noise on the plane with one jittered feature point per unit cell,
// repeating every `period` cells on both axes: f1 and f2 are the distances to
// the nearest and second-nearest points, id a hash of the nearest one's cell.
struct Cells {
    float f1, f2;
    std::uint32_t id;
};
Cells cellular(float x, float y, int period, std::uint32_t seed);

#endif
