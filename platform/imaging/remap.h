#pragma once
// Inside the imaging folder only: exact quarter turns and mirrors of a page, used for view perspectives and for
// rotations by multiples of 90 degrees.

#include <QImage>

namespace imaging::detail {

enum class Turn { None, MirrorH, MirrorV, Rot90, Rot180, Rot270, Transpose, Transverse };

// Rot90 and Rot270 are clockwise on screen. A 1-bit page stays at 1 bit (MonoLSB comes back as Mono).
int ApplyTurn(QImage &image, Turn turn);
// From the stored order of a view perspective to top-left, and back.
int ToTopLeft(QImage &image, int viewPerspective);
int FromTopLeft(QImage &image, int viewPerspective);

} // namespace imaging::detail
