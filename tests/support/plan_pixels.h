#pragma once
// How a pixel of a takeoff or a band reads on a plan drawn in black on white: the tests of what the estimator sees
// on real drawings share the one measure.

#include <QColor>

#include <algorithm>
#include <cmath>

namespace tvxltest {

// Relative luminance: 0 for black, 1 for white.
inline double Luminance(QRgb c)
{
    const auto light = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * light(qRed(c)) + 0.7152 * light(qGreen(c)) + 0.0722 * light(qBlue(c));
}

// Told apart from the plan's black lines and from its white paper at a glance: bright enough against black, dark
// enough against white, and of a clear hue.
inline bool StandsOutOnPlan(QRgb c)
{
    const int chroma = std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
    const double l = Luminance(c);
    return l >= 0.1 && l <= 0.6 && chroma >= 100;
}

// Still reads as a line of the plan.
inline bool StaysDark(QRgb c)
{
    return Luminance(c) < 0.2;
}

} // namespace tvxltest
