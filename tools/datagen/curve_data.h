// Control points of the demo's curve files: the four title streams of the
// pipes part, the spiral arm of the galaxies and the temple's pillar
// profile. All are Catmull-Rom curves, which pass through their points.
#ifndef DATAGEN_CURVE_DATA_H
#define DATAGEN_CURVE_DATA_H

#include "math/vector.h"

#include <string>
#include <vector>

struct CurveData {
    std::string path; // relative to the output directory
    std::string name;
    std::vector<Vector3> points;
};

std::vector<CurveData> curve_data();

#endif
