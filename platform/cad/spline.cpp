/*
 * Turns spline data into points for drawing. Fit points are copied when at least two exist;
 * otherwise the control points, knots and weights are checked and the curve is sampled evenly in
 * its parameter by de Boor's algorithm in homogeneous coordinates, which also evaluates rational
 * splines. Degrees, counts, knot order and weights that cannot give a curve return false.
 */
#include "platform/cad/spline.h"

#include <algorithm>
#include <cmath>

namespace cad {

namespace {

bool finite(const TFPoint &p) { return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z); }

} // namespace

bool SplinePoints(const TSplineData &s, std::vector<TFPoint> &out)
{
    if (s.Fit.size() >= 2) {
        for (const TFPoint &p : s.Fit)
            if (!finite(p))
                return false;
        out = s.Fit;
        return true;
    }
    const int p = s.Degree;
    const size_t n = s.Control.size();
    // Degree must be 1 to 11, with at least degree + 1 and at most 100000 control points.
    if (p < 1 || p > 11 || n < size_t(p) + 1 || n > 100000)
        return false;
    for (const TFPoint &c : s.Control)
        if (!finite(c))
            return false;
    std::vector<double> knots = s.Knots;
    if (knots.empty()) {
        // Clamped and uniform, as when a writer leaves the knots out.
        for (int i = 0; i <= p; ++i)
            knots.push_back(0);
        // For 5 control points at degree 3 this gives 0 0 0 0 1 2 2 2 2: nine knots, which is n +
        // p + 1.
        for (size_t i = 1; i < n - size_t(p); ++i)
            knots.push_back(double(i));
        for (int i = 0; i <= p; ++i)
            knots.push_back(double(n - size_t(p)));
    }
    if (knots.size() != n + size_t(p) + 1)
        return false;
    for (size_t i = 0; i < knots.size(); ++i)
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1]))
            return false;
    std::vector<double> w = s.Weights;
    // Weights that do not match the control points are replaced by 1, which makes the spline
    // non-rational.
    if (w.size() != n)
        w.assign(n, 1.0);
    for (double v : w)
        if (!(v > 0) || !std::isfinite(v))
            return false;
    // The drawn part runs from knot p to knot n: 0 to 2 in the example above.
    const double t0 = knots[size_t(p)], t1 = knots[n];
    if (!(t1 > t0))
        return false;
    // Eight samples per control point, at least 16 and at most 4000: 5 control points give 40
    // steps and 41 points.
    const size_t samples = std::min<size_t>(std::max<size_t>(n * 8, 16), 4000);
    std::vector<double> dx(size_t(p) + 1), dy(size_t(p) + 1), dz(size_t(p) + 1), dw(size_t(p) + 1);
    out.clear();
    for (size_t k = 0; k <= samples; ++k) {
        // The last sample is set to t1 exactly, so rounding cannot leave the curve short of its
        // end.
        const double t = k == samples ? t1 : t0 + (t1 - t0) * double(k) / double(samples);
        // Knot span: the last i with knots[i] <= t < knots[i+1], within [p, n-1].
        size_t span = size_t(std::upper_bound(knots.begin() + p, knots.begin() + long(n), t) - knots.begin()) - 1;
        // At t = t1 the search lands past the last span, and the clamp brings it back to n - 1 so
        // the end point is evaluated.
        span = std::clamp(span, size_t(p), n - 1);
        // de Boor in homogeneous coordinates.
        for (int j = 0; j <= p; ++j) {
            const TFPoint &c = s.Control[span - size_t(p) + size_t(j)];
            const double wj = w[span - size_t(p) + size_t(j)];
            dx[size_t(j)] = c.X * wj, dy[size_t(j)] = c.Y * wj, dz[size_t(j)] = c.Z * wj, dw[size_t(j)] = wj;
        }
        for (int r = 1; r <= p; ++r)
            for (int j = p; j >= r; --j) {
                const size_t i = span - size_t(p) + size_t(j);
                const double den = knots[i + size_t(p) + 1 - size_t(r)] - knots[i];
                // Repeated knots give a zero denominator, and the blend then keeps the earlier
                // point.
                const double a = den == 0 ? 0 : (t - knots[i]) / den;
                const size_t J = size_t(j);
                dx[J] = (1 - a) * dx[J - 1] + a * dx[J];
                dy[J] = (1 - a) * dy[J - 1] + a * dy[J];
                dz[J] = (1 - a) * dz[J - 1] + a * dz[J];
                dw[J] = (1 - a) * dw[J - 1] + a * dw[J];
            }
        const size_t P = size_t(p);
        if (dw[P] == 0)
            return false;
        // Dividing by the blended weight projects the homogeneous point back onto the plane of the
        // curve.
        out.push_back({dx[P] / dw[P], dy[P] / dw[P], dz[P] / dw[P]});
    }
    return true;
}

} // namespace cad
