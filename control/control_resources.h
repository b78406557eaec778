#pragma once
// The control's own bitmaps, looked up by resource name as the control file keeps them: the mask and colour
// bitmaps of the takeoff cursors and the twenty pictures the workbook copies for its ribbon. They are drawn here
// rather than stored, so every size is sharp and the set needs no binary files.
//
// Cursor bitmaps: <base>_MASK<size> and <base>_XOR<size><colour>, where base is one of TakeoffCursorBaseNames,
// size is "" (32 pixels), "_48" or "_64" and colour is "" (black) or "_B" (blue). A mask is a one-bit image whose
// set pixels are the cursor's shape; the colour bitmap paints those pixels.
// Pictures: "BITMAP_0" to "BITMAP_19", 32 x 32 on the transparent colour $FF00FF.

#include <QImage>
#include <QString>
#include <QStringList>

// The nine cursors the control builds, in the order of their ids (1781 onward).
const QStringList &TakeoffCursorBaseNames();

// The bitmap of that name; a null image for a name the control does not hold.
QImage ControlBitmapResource(const QString &Name);

constexpr int ControlPictureCount = 20;
// The transparent colour of the pictures.
constexpr unsigned ControlPictureMaskColor = 0xFF00FF;
