#include "takeoff/rubber_band.h"

#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/gdi/gdi.h"
#include "platform/uipack/win_color.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Along a segment the region is made of pieces this long: small enough that a diagonal names little more than the
// pixels it covers, large enough that a line across the screen needs only a few dozen.
constexpr double kPieceLength = 48;

// Straight into the back buffer where it can be (a painter's raster operations are slow on slanted lines), else
// through the painter in not-xor mode.
void polyline(QPainter &canvas, const QPoint *points, int count, QRgb colour, int width)
{
    if (GdiRopPolyline(canvas, points, count, colour, width, GdiPenMode::NotXor))
        return;
    const GdiNotXorScope notXor(canvas);
    canvas.resetTransform();
    canvas.setClipping(false);
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(QPen(QColor::fromRgb(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    canvas.drawPolyline(points, count);
}

QPoint deviceLimited(QPoint p)
{
    return QPoint(std::clamp(p.x(), -kDeviceCoordLimit, kDeviceCoordLimit),
                  std::clamp(p.y(), -kDeviceCoordLimit, kDeviceCoordLimit));
}

} // namespace

QRegion PolylineRegion(const QPoint *Points, int Count, int Width, const QSize &Bounds)
{
    QRegion region;
    if (Count <= 0 || Bounds.isEmpty())
        return region;
    const int m = std::max(Width, 1) / 2 + 2;
    const QRect area(QPoint(0, 0), Bounds);
    const QRectF box(-m, -m, Bounds.width() + 2.0 * m, Bounds.height() + 2.0 * m);
    const auto addPiece = [&](double x0, double y0, double x1, double y1) {
        const QRect r(QPoint(static_cast<int>(std::floor(std::min(x0, x1))) - m,
                             static_cast<int>(std::floor(std::min(y0, y1))) - m),
                      QPoint(static_cast<int>(std::ceil(std::max(x0, x1))) + m,
                             static_cast<int>(std::ceil(std::max(y0, y1))) + m));
        region += r & area;
    };
    if (Count == 1)
        addPiece(Points[0].x(), Points[0].y(), Points[0].x(), Points[0].y());
    for (int i = 0; i + 1 < Count; ++i) {
        double ax = Points[i].x(), ay = Points[i].y(), bx = Points[i + 1].x(), by = Points[i + 1].y();
        if (!ClipSegment(ax, ay, bx, by, box))
            continue;
        const double length = std::max(std::abs(bx - ax), std::abs(by - ay));
        const int pieces = std::max(1, static_cast<int>(std::ceil(length / kPieceLength)));
        for (int k = 0; k < pieces; ++k) {
            const double s = static_cast<double>(k) / pieces, e = static_cast<double>(k + 1) / pieces;
            addPiece(ax + (bx - ax) * s, ay + (by - ay) * s, ax + (bx - ax) * e, ay + (by - ay) * e);
        }
    }
    return region;
}

QPoint TNXWRubberband::OffsetScalePoint(double X, double Y)
{
    QPoint p(0, 0);
    if (OnGetScaledPoint)
        OnGetScaledPoint(X, Y, p, this);
    return deviceLimited(p);
}

QRegion TNXWRubberband::regionOf(const Drawn &Band, const QSize &Bounds) const
{
    QRegion region;
    if (Band.Snap) {
        const QPoint c = Band.P[1];
        const int h = 5 * Band.Width;
        const QPoint square[5] = {c + QPoint(-h, -h), c + QPoint(h, -h), c + QPoint(h, h), c + QPoint(-h, h),
                                  c + QPoint(-h, -h)};
        region += PolylineRegion(square, 5, Band.Width, Bounds);
    }
    if (Band.Count > 0)
        region += PolylineRegion(Band.P, Band.Count > 1 ? 3 : 2, Band.Width, Bounds);
    return region;
}

void TNXWRubberband::draw(QPainter &Canvas, const Drawn &Band)
{
    const QRgb colour = WinColor(Band.Color).rgb();
    if (Band.Snap) {
        const QPoint c = Band.P[1];
        const int h = 5 * Band.Width;
        const QPoint square[5] = {c + QPoint(-h, -h), c + QPoint(h, -h), c + QPoint(h, h), c + QPoint(-h, h),
                                  c + QPoint(-h, -h)};
        polyline(Canvas, square, 5, colour, Band.Width);
    }
    if (Band.Count > 0)
        polyline(Canvas, Band.P, Band.Count > 1 ? 3 : 2, colour, Band.Width);
}

bool TNXWRubberband::paint(const Drawn *erase, const Drawn *show)
{
    if (!erase && !show)
        return false;
    QPainter *canvas = fCanvas ? fCanvas(QRegion()) : nullptr;
    if (!canvas || !canvas->isActive() || !GdiNotXorScope::Supported(*canvas))
        return false;
    const QSize bounds(canvas->device()->width(), canvas->device()->height());
    QRegion changed;
    if (erase)
        changed += regionOf(*erase, bounds);
    if (show)
        changed += regionOf(*show, bounds);
    canvas = fCanvas(changed);
    if (!canvas || !canvas->isActive() || !GdiNotXorScope::Supported(*canvas))
        return false;
    if (erase)
        draw(*canvas, *erase);
    if (show)
        draw(*canvas, *show);
    return show != nullptr;
}

void TNXWRubberband::Rubberband(const TNXWRealPoint &pT1, const TNXWRealPoint &pT2, const TNXWRealPoint &pT3,
                                bool bShow, bool bSnap, int Count)
{
    if (fRubberBanding)
        return;
    const tvxl::Temporarily busy(fRubberBanding, true);
    // The band on screen is left alone only when it is exactly the band asked for: the same points, the same count
    // and the same marker.
    if (bShow && fRubberBandOn && pT1 == fRubberBand1 && pT2 == fRubberBand2 && pT3 == fRubberBand3 &&
        Count == fBandCount && bSnap == FSnap)
        return;
    Drawn next;
    const bool wantShow = FEnabled && bShow;
    if (wantShow) {
        // Converted before anything is drawn: a failing conversion leaves the buffer and the state as they were.
        next.P[0] = OffsetScalePoint(pT1.X, pT1.Y);
        next.P[1] = OffsetScalePoint(pT2.X, pT2.Y);
        next.P[2] = OffsetScalePoint(pT3.X, pT3.Y);
        next.Count = Count;
        next.Snap = bSnap;
        next.Color = fLineColor;
        next.Width = std::max(FLineWidth, 1);
    }
    const Drawn old = fDrawn;
    const bool wasOn = fRubberBandOn;
    if (wasOn) {
        fRubberBandOn = false;
        fRubberBand1 = fRubberBand2 = fRubberBand3 = TNXWRealPoint{};
    }
    if (FEnabled)
        FSnap = bSnap;
    const bool shown = paint(wasOn ? &old : nullptr, wantShow ? &next : nullptr);
    if (shown) {
        fDrawn = next;
        fRubberBand1 = pT1;
        fRubberBand2 = pT2;
        fRubberBand3 = pT3;
        fBandCount = Count;
        fRubberBandOn = true;
    }
}

void TNXWRubberband::erase()
{
    if (!fRubberBandOn)
        return;
    const Drawn old = fDrawn;
    fRubberBandOn = false;
    fRubberBand1 = fRubberBand2 = fRubberBand3 = TNXWRealPoint{};
    paint(&old, nullptr);
}

void TNXWRubberband::BufferRepainted()
{
    if (fRubberBanding)
        return;
    fRubberBandOn = false;
    fRubberBand1 = fRubberBand2 = fRubberBand3 = TNXWRealPoint{};
}

void TNXWRubberband::BandOff(bool bSnap)
{
    if (fRubberBanding)
        return;
    const tvxl::Temporarily busy(fRubberBanding, true);
    erase();
    FSnap = bSnap;
}

void TNXWRubberband::SetLineColor(TColor Value)
{
    // Inside another band operation the band is not touched; the value still counts for the next band (the one
    // on screen is erased with the pen it was drawn with, whatever this one becomes).
    if (!fRubberBanding) {
        const tvxl::Temporarily busy(fRubberBanding, true);
        erase();
    }
    fLineColor = Value;
}

void TNXWRubberband::SetLineWidth(int Value)
{
    // Inside another band operation the band is not touched; the value still counts for the next band (the one
    // on screen is erased with the pen it was drawn with, whatever this one becomes).
    if (!fRubberBanding) {
        const tvxl::Temporarily busy(fRubberBanding, true);
        erase();
    }
    FLineWidth = Value;
}
