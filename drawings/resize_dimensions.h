#pragma once
// The size a large raster is reduced to before it is shown: the imaging layer handles no side beyond 50000 pixels.

#include <QSize>

constexpr int kMaxRasterSide = 50000;

// The reduced size of a raster of `raster` pixels for `factor`. A factor of -1 asks for the first of 0.9, 0.8 ... 0.3
// that keeps both sides within kMaxRasterSide; when none does, 1 is halved until one does. The factor used is left
// in `factor`. Any other factor is applied as it is.
QSize CalcResizeDimensions(QSize raster, double &factor);
