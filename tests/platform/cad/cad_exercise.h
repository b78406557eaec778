#pragma once
// What every CAD fuzz target does with a drawing once read: walk it with inserts expanded, count it (in all and by
// layer), take its extents, draw it into a small image with and without level of detail, and snap at its centre.
// Only the full walk stops after a number of visits (it visits every copy by design); counting, drawing and
// snapping run as the program runs them, so a file that makes them visit every copy of a huge array hangs here.
#include "platform/cad/drawing.h"
#include "platform/cad/render.h"
#include "platform/cad/snap.h"

#include <QImage>
#include <QPainter>

inline void ExerciseDrawing(const cad::TCADDrawing &d)
{
    for (int layout = 0; layout < int(d.Layouts.size()) && layout < 4; ++layout) {
        size_t visits = 0;
        d.ForEach(layout, true, [&](const cad::TEntityVisit &v) {
            (void)d.Outline(*v.Block, *v.Entity);
            return ++visits > 200000 ? cad::TWalk::Stop : cad::TWalk::Continue;
        });
        (void)d.ExpandedCount(d.Layouts[size_t(layout)].Block);
        (void)d.LayerCounts(layout);
    }
    TFRect ext = d.Extents();
    if (ext.Right <= ext.Left || ext.Top <= ext.Bottom)
        ext.Left = 0, ext.Bottom = 0, ext.Right = 10, ext.Top = 10;
    QImage img(64, 48, QImage::Format_RGB32);
    for (bool lod : {true, false}) {
        QPainter p(&img);
        cad::TRenderOptions o;
        o.LevelOfDetail = lod;
        cad::DrawRect(p, d, ext, QRectF(0, 0, 64, 48), o);
    }
    (void)cad::Snap(d, {(ext.Left + ext.Right) / 2, (ext.Top + ext.Bottom) / 2, 0},
                    (ext.Right - ext.Left) / 10 + 1e-9);
}
