// Drawing the random settings of the particle systems.
#include "korvite/scene/fuzzy.h"

#include "math/scalar.h"

float Fuzzy::operator()() const {
    if (range == 0.0f) {
        return num;
    }
    return frand(range) + num - range * 0.5f;
}

// The draws are sequenced: the order of a call's arguments is unspecified.
Vector3 FuzzyVec3::operator()() const {
    const float vz = z();
    const float vy = y();
    const float vx = x();
    return Vector3(vx, vy, vz);
}
