#pragma once
// Splines as points: their fit points when the file has them, else points of the B-spline (rational when weighted)
// from its control points and knots. Knot vectors that are not usable refuse the spline.

#include "platform/cad/cad_types.h"

#include <vector>

namespace cad {

struct TSplineData
{
    int Degree = 3;
    std::vector<double> Knots;
    std::vector<double> Weights;
    std::vector<TFPoint> Control;
    std::vector<TFPoint> Fit;
};

// False when the spline cannot be drawn: bad degree, knots out of order, too few or too many, weights not positive.
bool SplinePoints(const TSplineData &s, std::vector<TFPoint> &out);

} // namespace cad
