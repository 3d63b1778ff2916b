// Random settings of the particle systems: a scalar drawn uniformly about its
// centre, and a vector of three. Every draw goes through frand, so srand makes
// a run repeatable.
#ifndef KORVITE_SCENE_FUZZY_H
#define KORVITE_SCENE_FUZZY_H

#include "math/vector.h"

struct Fuzzy {
    float num;   // centre
    float range; // full width of the interval

    Fuzzy(float num = 0, float range = 0) : num(num), range(range) {}

    // Uniform in [num - range / 2, num + range / 2]; num itself, with no
    // draw, when the range is exactly 0. Each call draws anew.
    float operator()() const;
};

struct FuzzyVec3 {
    Fuzzy x, y, z;

    FuzzyVec3() = default;
    FuzzyVec3(const Fuzzy& x, const Fuzzy& y, const Fuzzy& z) : x(x), y(y), z(z) {}

    // Draws z first, then y, then x.
    Vector3 operator()() const;
};

#endif
