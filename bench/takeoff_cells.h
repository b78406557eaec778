#pragma once
// The takeoffs the painting benchmarks draw: 1,000 cells (or any number) on a raster over one drawing (filled areas,
// lengths and counts with markers, by turns), in the cell list of a draw list.

#include "core/drawing_list.h"
#include "ui/draw_list_n.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace tvxlbench {

// The cells are laid out for a 6800 x 4400 sheet and stretched by the drawing's size over that one, so they cover
// any drawing the same way: Count cells on a raster of about 1.6 columns a row (40 x 25 for 1,000), each figure
// scaled to its raster cell. The drawing (file, page, resolution, size in drawing units) becomes the draw list's
// current one.
inline void FillCells(TNXWAdvDrawListN &dl, int Count, const QString &file = QStringLiteral("/plans/bench.tif"),
                      int page = 0, int dpi = 200, int width = 6800, int height = 4400)
{
    dl.setDrawingFileInfo(file, page, dpi, dpi, width, height);
    const int columns = std::max(1, static_cast<int>(std::lround(40 * std::sqrt(Count / 1000.0))));
    const int rows = (Count + columns - 1) / columns;
    // 1,000 cells keep the pitch of 168 x 172 units they always had.
    const double pitchX = 6720.0 / columns, pitchY = 4300.0 / std::max(rows, 25 * columns / 40);
    const double k = std::min(pitchX / 168, pitchY / 172);
    const double sx = width / 6800.0 * k, sy = height / 4400.0 * k;
    for (int i = 0; i < Count; ++i) {
        const double ox = (50 + (i % columns) * pitchX) * width / 6800.0;
        const double oy = (50 + (i / columns) * pitchY) * height / 4400.0;
        const auto at = [sx, sy, ox, oy](double x, double y) { return TNXWRealPoint{ox + x * sx, oy + y * sy}; };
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
            pl->AddPoint(daMove, at(0, 0));
            pl->AddPoint(daLine, at(120, 0));
            pl->AddPoint(daLine, at(140, 60));
            pl->AddPoint(daLine, at(120, 120));
            pl->AddPoint(daLine, at(0, 120));
            pl->AddPoint(daClose, at(0, 0));
            break;
        case 1:
            cl->SetTabletAction(taContLine);
            pl->AddPoint(daMove, at(0, 0));
            for (int j = 1; j <= 6; ++j)
                pl->AddPoint(daLine, at(j * 20, (j % 2) * 100));
            break;
        default:
            cl->SetTabletAction(taCount);
            cl->SetPointStyle(TKVPointStyle(i % 12));
            for (int j = 0; j < 5; ++j)
                pl->AddPoint(daPoint, at(j * 25, j * 25));
            break;
        }
    }
}

inline void FillThousandCells(TNXWAdvDrawListN &dl, const QString &file = QStringLiteral("/plans/bench.tif"),
                              int page = 0, int dpi = 200, int width = 6800, int height = 4400)
{
    FillCells(dl, 1000, file, page, dpi, width, height);
}

} // namespace tvxlbench
