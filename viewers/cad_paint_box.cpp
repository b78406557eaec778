/*
 * Maps between a drawing rectangle (the source) and the widget's pixel rectangle (the destination)
 * with one scale factor. In CAD mode drawing Y points up and screen Y points down; in raster mode
 * the two agree. SetDrawingRect records the drawing's size and aspect and sets the source. The
 * source is used only once the destination has a width, and computeFactor then derives pixels per
 * drawing unit. Painting goes to OnPaint with fCanvas set for that call only. A left-drag and
 * release shifts the source rectangle by the distance dragged.
 */
#include "viewers/cad_paint_box.h"

#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A drawing rectangle of no height takes the aspect of a letter sheet on its side.
constexpr double kDefaultAspect = 22.0 / 17.0;

} // namespace

TNXWCADPaintBox::TNXWCADPaintBox(QWidget *parent) : QWidget(parent)
{
    resize(105, 105);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
}

TNXWCADPaintBox::~TNXWCADPaintBox() = default;

// fIntDrawingRect starts as a copy of the rectangle, and SetRotated later swaps its corners.
void TNXWCADPaintBox::SetDrawingRect(const TFRect &R)
{
    fDrawingRect = R;
    fIntDrawingRect = R;
    fDrawingWidth = std::abs(R.Right - R.Left);
    fDrawingHeight = std::abs(R.Bottom - R.Top);
    fAspect = fDrawingHeight == 0 ? kDefaultAspect : fDrawingWidth / fDrawingHeight;
    SetSourceRect(R);
}

void TNXWCADPaintBox::SetSourceRect(const TFRect &R)
{
    // Before the destination has a width, the source rectangle is not set at all.
    if (fDestRect.Width() == 0)
        return;
    // A line or a point has no area to show: the view before stays.
    if (!(std::abs((R.Right - R.Left) * (R.Bottom - R.Top)) >= 1e-10))
        return;
    fOriginalSourceRect = R;
    fSourceRect = R;
    fCenter = TNXWRealPoint{(fDestRect.Left + fDestRect.Right) / 2.0, (fDestRect.Top + fDestRect.Bottom) / 2.0};
    computeFactor();
}

void TNXWCADPaintBox::computeFactor()
{
    const TFRect &S = fSourceRect;
    const TRect &D = fDestRect;
    // A source or drawing of no size keeps the old factor, which avoids a division by zero.
    if (S.Right - S.Left == 0 || S.Top - S.Bottom == 0 || fDrawingWidth == 0)
        return;
    double f = std::abs(double(D.Right - D.Left) / (S.Right - S.Left));
    // CAD mode: the source fills the destination and may overflow it along one axis.
    if (!fRasterMode)
        f = std::max(f, std::abs(double(D.Bottom - D.Top) / (S.Top - S.Bottom)));
    fCnvFactor = f;
}

void TNXWCADPaintBox::SetRotated(bool V)
{
    // The corners are swapped only when the value changes, so setting the same value twice does
    // not swap them back.
    if (V == fRotated)
        return;
    fRotated = V;
    std::swap(fIntDrawingRect.Left, fIntDrawingRect.Bottom);
    std::swap(fIntDrawingRect.Top, fIntDrawingRect.Right);
}

int TNXWCADPaintBox::SizeX() const { return RoundHalfEven(fDrawingWidth); }
int TNXWCADPaintBox::SizeY() const { return RoundHalfEven(fDrawingHeight); }
// The factor as a rounded percentage: 1.5 gives 150.
int TNXWCADPaintBox::PDFScale() const { return RoundHalfEven(fCnvFactor * 100); }

QPoint TNXWCADPaintBox::RasterSourcePt() const
{
    return QPoint(ToDeviceCoord(fDestRect.Left + fSourceRect.Left * fCnvFactor),
                  ToDeviceCoord(fDestRect.Top + fSourceRect.Top * fCnvFactor));
}

QPoint TNXWCADPaintBox::PrintDrawingToScreen(const TNXWRealPoint &InPoint, bool Rotated) const
{
    const TNXWRealPoint &P = InPoint;
    const TFRect &S = fSourceRect;
    const TRect &D = fDestRect;
    const double f = fCnvFactor;
    // Rounded in double first, handed over to the device once: far points saturate instead of overflowing.
    const auto px = [](double offset, double v) { return ToDeviceCoord(offset + std::nearbyint(v)); };
    if (!Rotated) {
        if (fRasterMode)
            return QPoint(px(D.Left, (P.X - S.Left) * f), px(D.Top, (P.Y - S.Top) * f));
        // In CAD mode, Y is measured down from the source's top, which flips the drawing's upward
        // Y.
        return QPoint(px(D.Left, (P.X - S.Left) * f), px(D.Top, (S.Top - P.Y) * f));
    }
    if (fRasterMode)
        return QPoint(px(D.Left, (P.Y - S.Left) * f), px(D.Top, (fDrawingHeight - P.X - S.Top) * f));
    // Rotated CAD mode adds no destination offset: the print preview relies on it.
    return QPoint(px(0, (-S.Left - P.Y) * f), px(0, (S.Top - P.X) * f));
}

int TNXWCADPaintBox::XDrawingToScreen(double DwgX, bool Rotate) const
{
    // The coordinate PrintDrawingToScreen gives a point with this X (any Y).
    const QPoint p = PrintDrawingToScreen(TNXWRealPoint{DwgX, 0}, Rotate);
    // When rotated, the drawing's X lands on the screen's vertical axis.
    return Rotate ? p.y() : p.x();
}

int TNXWCADPaintBox::YDrawingToScreen(double DwgY, bool Rotate) const
{
    const QPoint p = PrintDrawingToScreen(TNXWRealPoint{0, DwgY}, Rotate);
    return Rotate ? p.x() : p.y();
}

double TNXWCADPaintBox::XScreenToDrawing(int ScrnX) const
{
    // The inverse of the unrotated mapping, apart from rounding. It relies on a nonzero factor.
    return (ScrnX - fDestRect.Left) / fCnvFactor + fSourceRect.Left;
}

double TNXWCADPaintBox::YScreenToDrawing(int ScrnY) const
{
    if (fRasterMode)
        return (ScrnY - fDestRect.Top) / fCnvFactor + fSourceRect.Top;
    return fSourceRect.Top - (ScrnY - fDestRect.Top) / fCnvFactor;
}

void TNXWCADPaintBox::getCenter(int &X1, int &Y1) const
{
    X1 = RoundHalfEven((fSourceRect.Left + fSourceRect.Right) / 2);
    Y1 = RoundHalfEven((fSourceRect.Top + fSourceRect.Bottom) / 2);
}

void TNXWCADPaintBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // fCanvas points at this painter only for the duration of OnPaint.
    const tvxl::Temporarily<QPainter *> canvas(fCanvas, &painter);
    if (OnPaint)
        OnPaint(this);
}

void TNXWCADPaintBox::mousePressEvent(QMouseEvent *event)
{
    fPanStart = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void TNXWCADPaintBox::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Nothing pans before there is a factor, or when the start point is (-1, -1).
    if (!(fCnvFactor > 0) || fPanStart == QPoint(-1, -1))
        return;
    const QPoint at = event->position().toPoint();
    // A 20-pixel drag right at a factor of 2 takes 10 units off Left and Right, so the drawing
    // follows the pointer. The vertical sign flips in raster mode, where screen Y grows with
    // drawing Y.
    const double dx = (at.x() - fPanStart.x()) / fCnvFactor, dy = (at.y() - fPanStart.y()) / fCnvFactor;
    fSourceRect.Left -= dx;
    fSourceRect.Right -= dx;
    const double sy = fRasterMode ? -dy : dy;
    fSourceRect.Top += sy;
    fSourceRect.Bottom += sy;
    // The panned rectangle becomes the new base view.
    fOriginalSourceRect = fSourceRect;
    update();
}
