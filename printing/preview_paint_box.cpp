/*
 * Keeps the one factory the preview asks for CAD parts, and implements the raster preview box. The
 * box stores the drawing, source and destination rectangles and derives one factor from the
 * destination's width over the source's. PrintDrawingToScreen carries points through that factor,
 * and paintEvent hands its painter to OnPaint. Set the destination before the drawing or source
 * rectangle, since a source set against an empty destination is dropped.
 */
#include "printing/preview_paint_box.h"

#include "printing/cad_preview.h"

#include "platform/common/numbers.h"

#include <QPainter>

#include <cmath>

namespace {

// A function-local static, so the default is in place on first use and any replacement holds for
// the rest of the program.
TCADPreviewFactory &factory()
{
    // The viewers' CAD box and a hidden CAD view unless someone registers other parts.
    static TCADPreviewFactory f = MakeCADPreviewParts;
    return f;
}

} // namespace

void SetCADPreviewFactory(TCADPreviewFactory Factory)
{
    factory() = std::move(Factory);
}

const TCADPreviewFactory &CADPreviewFactory()
{
    return factory();
}

TRasterPreviewBox::TRasterPreviewBox(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TRasterPreviewBox::SetDrawingRect(const TFRect &Value)
{
    fDrawingRect = Value;
    SetSourceRect(Value);
}

void TRasterPreviewBox::SetSourceRect(const TFRect &Value)
{
    const double w = Value.Right - Value.Left, h = Value.Bottom - Value.Top;
    // Nothing changes, not even the original source, so the last accepted rectangle stays in
    // force.
    if (fDestRect.width() == 0 || std::abs(w * h) < 1e-10)
        return;
    fOriginalSourceRect = Value;
    fSourceRect = Value;
    if (w == 0 || h == 0 || fDrawingRect.Right == fDrawingRect.Left)
        return;
    // Raster pages map by their width alone: the preview keeps the source in the destination's shape.
    fCnvFactor = std::abs(fDestRect.width() / w);
}

QPoint TRasterPreviewBox::PrintDrawingToScreen(const TNXWRealPoint &Point, bool Rotated) const
{
    const double f = fCnvFactor;
    const TFRect &s = fSourceRect;
    if (!Rotated)
        return QPoint(fDestRect.left() + ToDeviceCoord(std::nearbyint((Point.X - s.Left) * f)),
                      fDestRect.top() + ToDeviceCoord(std::nearbyint((Point.Y - s.Top) * f)));
    const double height = std::abs(fDrawingRect.Bottom - fDrawingRect.Top);
    // Rotated pages take X from the point's Y and Y from the point's distance to the drawing's far
    // edge along X.
    return QPoint(fDestRect.left() + ToDeviceCoord(std::nearbyint((Point.Y - s.Left) * f)),
                  fDestRect.top() + ToDeviceCoord(std::nearbyint((height - Point.X - s.Top) * f)));
}

void TRasterPreviewBox::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    if (OnPaint)
        OnPaint(canvas);
    else
        canvas.fillRect(rect(), Qt::white);
}
