#pragma once
// Drawing a CAD drawing with QPainter: a rectangle of the current layout, in drawing units, into a rectangle of any
// paint device (screen buffers, images, printers, PDF writers: vector output where the device keeps vectors). A
// spatial index per block and level of detail keep a million entities fast: what is smaller than a pixel becomes a
// dot, tiny text a bar, dense dashes solid, dense hatches a tint.

#include "platform/cad/drawing.h"

#include <QFont>
#include <QRectF>

#include <atomic>
#include <cstdint>

class QPainter;

namespace cad {

struct TRenderOptions
{
    double Dpi = 0;             // device pixels per inch for line weights in mm; 0: the painter's device's
    bool LevelOfDetail = true;  // false: every entity drawn in full (reference renders, tests)
    bool FillBackground = true; // paint the display settings' background first
    // Entities (and copies of inserted blocks) looked at, at most, before the copies still to come are drawn as
    // their extents rather than entity by entity; 0: no limit. Nested blocks and arrays can multiply a small file
    // into more copies than any paint could visit: the limit keeps what a paint costs bounded whatever the file.
    static constexpr uint64_t kDefaultVisitBudget = 2'000'000;
    uint64_t VisitBudget = kDefaultVisitBudget;
    // When it turns true the paint stops where it is (checked every few thousand entities).
    const std::atomic<bool> *Cancel = nullptr;
};

// What a paint did: the entities and copies it looked at, whether everything was drawn as it is (false when the
// visit budget made some copies their extents or thinned an array), and whether it was cancelled.
struct TRenderStats
{
    uint64_t Visits = 0;
    bool Complete = true;
    bool Cancelled = false;
};

// Draws `source` (drawing units; Left/Right, Bottom/Top in either order) of the drawing's current layout into
// `dest` (painter coordinates). Y grows upwards in the drawing and downwards on the device.
TRenderStats DrawRect(QPainter &painter, const TCADDrawing &d, const TFRect &source, const QRectF &dest,
                      const TRenderOptions &options = {});

// The font a text in `family` is drawn from: that family's when its font has every character of `text`, else the
// installed family that has them all (or most). Never with Qt's fallback fonts, whose search runs again for every
// family and script a drawing names.
QFont TextFont(const QString &family, const QString &text);

} // namespace cad
