// A small seeded random generator (splitmix64) for the data generator: the
// same seed gives the same stream on every run, unlike rand().
#ifndef DATAGEN_RNG_H
#define DATAGEN_RNG_H

#include <cstdint>

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    float uniform() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }
    // Uniform in [lo, hi).
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    // Uniform integer in [0, n).
    int below(int n) { return static_cast<int>((next() >> 33) % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

// A stateless hash of integer coordinates and a seed, for noise lattices and
// star fields that must give the same value wherever they are evaluated.
inline std::uint32_t hash3(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed) {
    std::uint32_t h = seed * 0x27D4EB2Du;
    h ^= static_cast<std::uint32_t>(x) * 0x8DA6B343u;
    h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
    h ^= static_cast<std::uint32_t>(y) * 0xD8163841u;
    h = (h ^ (h >> 12)) * 0x297A2D39u;
    h ^= static_cast<std::uint32_t>(z) * 0xCB1AB31Fu;
    h = (h ^ (h >> 15)) * 0x85EBCA6Bu;
    return h ^ (h >> 16);
}

// hash3 as a float in [0, 1).
inline float hash3f(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed) {
    return static_cast<float>(hash3(x, y, z, seed) >> 8) * (1.0f / 16777216.0f);
}

#endif
