/*
 * Extends the on-screen draw list with a grid painted under the takeoffs, point mapping for
 * printing through the owner's handlers, a hit radius kept apart from the base class, and
 * drawing-image printing done by the owner. The grid switch and size are read from and written to
 * the attached drawing list, falling back to off and 1 when there is none. Draw paints the grid
 * first and then the base drawing, so takeoffs lie on top of the lines.
 */
#include "ui/draw_list_n.h"

#include "core/drawing_list.h"
#include "core/drawing_primitives.h"
#include "platform/common/scope_guard.h"

#include <QPainter>

#include <cmath>

TNXWAdvDrawListN::TNXWAdvDrawListN(QWidget *Owner) : TNXWAdvDrawListOS(Owner)
{
    GridColor = 0xC0DCC0;
}

bool TNXWAdvDrawListN::DrawGrid() const
{
    return DrawingListOS() && DrawingListOS()->DrawGrid();
}

void TNXWAdvDrawListN::SetDrawGrid(bool Value)
{
    if (DrawingListOS())
        DrawingListOS()->SetDrawGrid(Value);
}

double TNXWAdvDrawListN::GridSize() const
{
    return DrawingListOS() ? DrawingListOS()->GridSize() : 1;
}

void TNXWAdvDrawListN::SetGridSize(double Value)
{
    if (DrawingListOS())
        DrawingListOS()->SetGridSize(Value);
}

void TNXWAdvDrawListN::Draw()
{
    if (!DrawingList())
        return;
    if (DrawGrid())
        paintGrid();
    TNXWAdvDrawListOS::Draw();
}

bool TNXWAdvDrawListN::GridSpacing(double &dx, double &dy) const
{
    // Grid step from resolution, grid size and scale factor: 200 dpi, grid size 1 and AdjFactor 1
    // give a step of 200; in metric units the step is divided by 2.54, giving about 78.7.
    dx = DpiX() * GridSize() / AdjFactor();
    dy = DpiY() * GridSize() / AdjFactorY();
    if (Units() == kUnitsMetric) {
        dx /= 2.54;
        dy /= 2.54;
    }
    // A spacing of zero, below zero or not a number would never end the grid's loops.
    return std::isfinite(dx) && std::isfinite(dy) && dx > 0 && dy > 0;
}

void TNXWAdvDrawListN::paintGrid()
{
    QPainter *c = DrawCanvas();
    double dx = 0, dy = 0;
    if (!c || !GridSpacing(dx, dy))
        return;
    const double spanX = GridEnd.X - GridStart.X, spanY = GridEnd.Y - GridStart.Y;
    // A grid needing more than MaxGridLines lines in either direction is skipped whole, e.g. a
    // span of 10000 with a step of 4 needs 2500.
    if (spanX / dx > MaxGridLines || spanY / dy > MaxGridLines)
        return;
    const tvxl::PainterState keep(c);
    c->setPen(CreateStylePenEx(GridColor, 1, 0, false));
    // Counted steps rather than repeated sums, so rounding cannot add or lose a line.
    for (int k = 0;; ++k) {
        const double x = GridStart.X + k * dx;
        if (!(x < GridEnd.X))
            break;
        c->drawLine(ScreenPoint(x, GridStart.Y), ScreenPoint(x, GridEnd.Y));
    }
    for (int k = 0;; ++k) {
        const double y = GridStart.Y + k * dy;
        if (!(y < GridEnd.Y))
            break;
        c->drawLine(ScreenPoint(GridStart.X, y), ScreenPoint(GridEnd.X, y));
    }
}

QPoint TNXWAdvDrawListN::PrintPoint(double x, double y)
{
    int px = 0, py = 0;
    // The owner's viewer maps the point; a missing handler for the current drawing kind throws
    // instead of returning (0, 0).
    if (IsCAD) {
        if (!OnGetCADPoint)
            throw eMyException(QStringLiteral("OnGetCADPoint event not assigned"));
        OnGetCADPoint(px, py, x, y, this);
    } else {
        if (!OnGetRasterPoint)
            throw eMyException(QStringLiteral("OnGetRasterPoint event not assigned"));
        OnGetRasterPoint(px, py, x, y, this);
    }
    return QPoint(px, py);
}

void TNXWAdvDrawListN::TestPoint(double X, double Y)
{
    // Copies this list's own radius into the base class before each hit test, so the base radius
    // always matches SelectRadius when the test runs.
    TNXWCustomDrawList::SetSelectRadius(fOwnSelectRadius);
    TNXWAdvDrawListOS::TestPoint(X, Y);
}

void TNXWAdvDrawListN::PrintDrawingImage(int lPageWidth, int lPageHeight, double nPixelX, double nPixelY,
                                         bool bRotate, double OriginX, double OriginY, QRect View)
{
    // Nothing is printed unless both a handler and a print canvas are present.
    if (OnPrintDrawing && fPrintCanvas)
        OnPrintDrawing(fPrintCanvas, lPageWidth, lPageHeight, nPixelX, nPixelY, bRotate, OriginX, OriginY, View,
                       this);
}
