// A ray for the surface intersection tests: the point at parameter t is
// origin + t dir, so t counts in lengths of dir (which need not be unit).
#ifndef MATH_RAY_H
#define MATH_RAY_H

#include "math/vector.h"

#include <stack>
#include <vector>

class Ray {
public:
    // Carried for the ray's users; no intersection test reads it. Backed by a
    // vector so that an empty stack allocates nothing.
    std::stack<float, std::vector<float>> float_stack;
    Vector3 origin;
    Vector3 dir;
    // Likewise carried for the users; never read here.
    float extra_value = 0.0f;
    // Copied into the hit record.
    int tag = 0;
};

#endif
