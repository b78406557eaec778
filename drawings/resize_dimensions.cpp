/*
 * Works out how far a raster must shrink before it is shown, trying fixed steps first and halving
 * after that.
 */
#include "drawings/resize_dimensions.h"

#include "platform/common/numbers.h"

namespace {

QSize scaled(QSize raster, double factor)
{
    return {RoundHalfEven(raster.width() * factor), RoundHalfEven(raster.height() * factor)};
}

bool fits(QSize s)
{
    return s.width() <= kMaxRasterSide && s.height() <= kMaxRasterSide;
}

} // namespace

QSize CalcResizeDimensions(QSize raster, double &factor)
{
    if (factor == -1) {
        bool found = false;
        // A raster that already fits still takes 0.9, since 0.9 of it fits too. Example: 60000 x
        // 40000 fails at 0.9 (54000) and fits at 0.8, giving 48000 x 32000.
        for (double f : {0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3})
            if (fits(scaled(raster, f))) {
                factor = f;
                found = true;
                break;
            }
        if (!found) {
            factor = 1;
            for (QSize s = raster; !fits(s); s = QSize(s.width() / 2, s.height() / 2))
                factor /= 2;
        }
    }
    return scaled(raster, factor);
}
