#pragma once
// Drawing a CAD drawing with QPainter: a rectangle of the current layout, in drawing units, into a rectangle of any
// paint device (screen buffers, images, printers, PDF writers: vector output where the device keeps vectors). A
// spatial index per block and level of detail keep a million entities fast: what is smaller than a pixel becomes a
// dot, tiny text a bar, dense dashes solid, dense hatches a tint.

#include "platform/cad/drawing.h"

#include <QFont>
#include <QRectF>

class QPainter;

namespace cad {

struct TRenderOptions
{
    double Dpi = 0;             // device pixels per inch for line weights in mm; 0: the painter's device's
    bool LevelOfDetail = true;  // false: every entity drawn in full (reference renders, tests)
    bool FillBackground = true; // paint the display settings' background first
};

// Draws `source` (drawing units; Left/Right, Bottom/Top in either order) of the drawing's current layout into
// `dest` (painter coordinates). Y grows upwards in the drawing and downwards on the device.
void DrawRect(QPainter &painter, const TCADDrawing &d, const TFRect &source, const QRectF &dest,
              const TRenderOptions &options = {});

// The font a text in `family` is drawn from: that family's when its font has every character of `text`, else the
// installed family that has them all (or most). Never with Qt's fallback fonts, whose search runs again for every
// family and script a drawing names.
QFont TextFont(const QString &family, const QString &text);

} // namespace cad
