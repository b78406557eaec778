#pragma once
// A small project for the draw-list tests: one drawing of 1000 by 1000 dots at 100 dots per inch, cells added
// point by point, and a screen mapping that multiplies drawing units by a zoom factor.

#include "core/drawing_list.h"
#include "ui/draw_list_n.h"

#include <QPainter>

#include <cmath>
#include <utility>
#include <vector>

namespace tvxltest {

using PointSpec = std::pair<TDrawAction, TNXWRealPoint>;

// Windows colour values (red in the low byte).
constexpr TColor WinRed = 0x0000FF;
constexpr TColor WinBlue = 0xFF0000;
constexpr TColor WinGreen = 0x00FF00;

template <typename DrawList> void AddCell(DrawList &dl, const QString &ref, TTabletAction kind,
                                          const std::vector<PointSpec> &points, TColor colour = WinRed, int width = 1,
                                          int fill = 0)
{
    dl.SetSRC(ref);
    dl.SetTabletAction(kind);
    TNXWCustomCellList *cl = dl.CurrentCellList();
    cl->SetLineColor(colour);
    cl->SetLineWidth(width);
    cl->SetFillStyle(fill);
    cl->SetPointStyle(kvpsBox);
    for (const PointSpec &p : points)
        dl.CurrentList()->AddPoint(p.first, p.second);
}

// A square area, a horizontal length and a count point, in the drawing "/plans/floor.tif".
template <typename DrawList> void AddThreeCells(DrawList &dl)
{
    AddCell(dl, QStringLiteral("A1"), taArea,
            {{daMove, {100, 100}}, {daLine, {300, 100}}, {daLine, {300, 300}}, {daLine, {100, 300}},
             {daClose, {100, 100}}},
            WinRed, 1, 0);
    AddCell(dl, QStringLiteral("A2"), taContLine, {{daMove, {500, 100}}, {daLine, {900, 100}}}, WinBlue, 3);
    AddCell(dl, QStringLiteral("A3"), taCount, {{daPoint, {700, 700}}}, WinGreen, 2);
}

template <typename DrawList> void OpenDrawing(DrawList &dl)
{
    dl.setDrawingFileInfo(QStringLiteral("/plans/floor.tif"), 0, 100, 100, 1000, 1000);
}

// Drawing point times zoom, rounded.
template <typename DrawList> void MapByZoom(DrawList &dl, double zoom)
{
    dl.OnGetScaledPoint = [zoom](double x, double y, bool, QPoint &p, void *) {
        p = QPoint(int(std::lround(x * zoom)), int(std::lround(y * zoom)));
    };
}

inline bool IsColour(QRgb pixel, TColor winColour)
{
    return qRed(pixel) == (winColour & 0xFF) && qGreen(pixel) == ((winColour >> 8) & 0xFF) &&
           qBlue(pixel) == ((winColour >> 16) & 0xFF);
}

} // namespace tvxltest
