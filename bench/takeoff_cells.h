#pragma once
// The takeoffs the painting benchmarks draw: 1,000 cells on a 40 by 25 raster over one drawing (filled areas,
// lengths and counts with markers, by turns), in the cell list of a draw list.

#include "core/drawing_list.h"
#include "ui/draw_list_n.h"

#include <QString>

namespace tvxlbench {

// The cells are laid out for a 6800 x 4400 sheet and stretched by the drawing's size over that one, so they cover
// any drawing the same way. The drawing (file, page, resolution, size in drawing units) becomes the draw list's
// current one.
inline void FillThousandCells(TNXWAdvDrawListN &dl, const QString &file = QStringLiteral("/plans/bench.tif"),
                              int page = 0, int dpi = 200, int width = 6800, int height = 4400)
{
    dl.setDrawingFileInfo(file, page, dpi, dpi, width, height);
    const double sx = width / 6800.0, sy = height / 4400.0;
    for (int i = 0; i < 1000; ++i) {
        const double x0 = 50 + (i % 40) * 168.0, y0 = 50 + (i / 40) * 172.0;
        const auto at = [sx, sy](double x, double y) { return TNXWRealPoint{x * sx, y * sy}; };
        // Straight into the cell list: looking each new reference up in every drawing first is not what is measured.
        TNXWCustomCellList *cl = dl.DrawingList()->celllist();
        cl->newCellInfo(QStringLiteral("B%1").arg(i + 1));
        TNXWPointList *pl = cl->pointlist();
        cl->SetLineColor(TColor((quint32(i) * 2654435u) & 0xFFFFFFu));
        cl->SetLineWidth(1 + i % 3);
        switch (i % 3) {
        case 0:
            cl->SetTabletAction(taArea);
            cl->SetFillStyle(i % 7 == 0 ? 0 : 2 + i % 50);
            pl->AddPoint(daMove, at(x0, y0));
            pl->AddPoint(daLine, at(x0 + 120, y0));
            pl->AddPoint(daLine, at(x0 + 140, y0 + 60));
            pl->AddPoint(daLine, at(x0 + 120, y0 + 120));
            pl->AddPoint(daLine, at(x0, y0 + 120));
            pl->AddPoint(daClose, at(x0, y0));
            break;
        case 1:
            cl->SetTabletAction(taContLine);
            pl->AddPoint(daMove, at(x0, y0));
            for (int k = 1; k <= 6; ++k)
                pl->AddPoint(daLine, at(x0 + k * 20, y0 + (k % 2) * 100));
            break;
        default:
            cl->SetTabletAction(taCount);
            cl->SetPointStyle(TKVPointStyle(i % 12));
            for (int k = 0; k < 5; ++k)
                pl->AddPoint(daPoint, at(x0 + k * 25, y0 + k * 25));
            break;
        }
    }
}

} // namespace tvxlbench
