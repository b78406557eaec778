#include "takeoff/rubber_band.h"

#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/gdi/gdi.h"
#include "platform/uipack/win_color.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Along a segment the region is made of pieces this long: small enough that a diagonal names little more than the
// pixels it covers, large enough that a line across the screen needs only a few dozen.
constexpr double kPieceLength = 48;

// The light halo each side of the band's line, in pixels, and how much it lightens what it covers: enough that the
// band stands out on hatching and dense linework, little enough that a wall under it stays a dark line.
constexpr int kHaloSide = 2;
constexpr int kHaloAlpha = 100;

// The band's pixels with its halo: the line's width plus the halo on both sides.
int outerWidth(int width)
{
    return std::max(width, 1) + 2 * kHaloSide;
}

double channelLight(int c)
{
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Relative luminance, 0 for black and 1 for white.
double luminance(QRgb c)
{
    return 0.2126 * channelLight(qRed(c)) + 0.7152 * channelLight(qGreen(c)) + 0.0722 * channelLight(qBlue(c));
}

// A band colour that shows against black lines as well as against white paper. The band is multiplied into the
// plan (white paper takes its colour, a black line stays black), so a colour as dark as the lines would vanish on
// them and one as light as the paper on that: such a colour is drawn in a brighter or darker shade of its own hue,
// and black, white or grey in red.
QRgb visibleColour(QRgb c)
{
    constexpr double kDarkest = 0.1, kLightest = 0.5;
    const double l = luminance(c);
    if (l >= kDarkest && l <= kLightest)
        return c;
    const int high = std::max({qRed(c), qGreen(c), qBlue(c)});
    const int low = std::min({qRed(c), qGreen(c), qBlue(c)});
    if (high - low < 48)
        return qRgb(255, 0, 0);
    // The hue at full strength first: a dark colour scaled up, a pale one with its grey taken out; then towards
    // white or towards black, a few steps, into the range.
    const double base = l < kDarkest ? 0 : low, up = 255.0 / (high - base);
    double r = (qRed(c) - base) * up, g = (qGreen(c) - base) * up, b = (qBlue(c) - base) * up;
    for (int step = 0; step < 16; ++step) {
        const double now = luminance(qRgb(int(std::lround(r)), int(std::lround(g)), int(std::lround(b))));
        if (now >= kDarkest && now <= kLightest)
            break;
        if (now < kDarkest) {
            r += (255 - r) / 4;
            g += (255 - g) / 4;
            b += (255 - b) / 4;
        } else {
            r *= 0.8;
            g *= 0.8;
            b *= 0.8;
        }
    }
    return qRgb(int(std::lround(r)), int(std::lround(g)), int(std::lround(b)));
}

// The 32-bit image a painter paints on, or nullptr when it paints on anything else or on an image whose pixels are
// shared (writing them would detach the image from the painter's buffer).
QImage *bufferOf(QPainter *canvas)
{
    if (!canvas || !canvas->isActive() || !GdiNotXorScope::Supported(*canvas))
        return nullptr;
    auto *image = static_cast<QImage *>(canvas->device());
    return image->isDetached() ? image : nullptr;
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

namespace {

// The snap marker: a square around the band's middle point, five line widths each side.
void snapSquare(QPoint c, int width, QPoint (&square)[5])
{
    const int h = 5 * width;
    square[0] = c + QPoint(-h, -h);
    square[1] = c + QPoint(h, -h);
    square[2] = c + QPoint(h, h);
    square[3] = c + QPoint(-h, h);
    square[4] = square[0];
}

} // namespace

QRegion TNXWRubberband::regionOf(const Drawn &Band, const QSize &Bounds) const
{
    QRegion region;
    const int outer = outerWidth(Band.Width);
    if (Band.Snap) {
        QPoint square[5];
        snapSquare(Band.P[1], Band.Width, square);
        region += PolylineRegion(square, 5, outer, Bounds);
    }
    if (Band.Count > 0)
        region += PolylineRegion(Band.P, Band.Count > 1 ? 3 : 2, outer, Bounds);
    return region;
}

void TNXWRubberband::draw(QPainter &Canvas, const Drawn &Band)
{
    const tvxl::PainterState keep(Canvas);
    Canvas.resetTransform();
    Canvas.setClipping(false);
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setBrush(Qt::NoBrush);
    QPoint square[5];
    if (Band.Snap)
        snapSquare(Band.P[1], Band.Width, square);
    const int lineCount = Band.Count > 1 ? 3 : 2;
    const auto stroke = [&](const QPen &pen) {
        Canvas.setPen(pen);
        if (Band.Snap)
            Canvas.drawPolyline(square, 5);
        if (Band.Count > 0)
            Canvas.drawPolyline(Band.P, lineCount);
    };
    // First a light halo, so that the band shows on hatching and dense linework; then the line multiplied into
    // what is there: on paper it has the band's colour, and a dark line of the plan under it stays dark.
    Canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Round ends and corners: a sharp turn of the band stays within half a pen width of its points.
    stroke(QPen(QColor(255, 255, 255, kHaloAlpha), outerWidth(Band.Width), Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin));
    Canvas.setCompositionMode(QPainter::CompositionMode_Multiply);
    stroke(QPen(QColor::fromRgb(visibleColour(WinColor(Band.Color).rgb())), Band.Width, Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin));
}

void TNXWRubberband::restoreUnder(QImage &Image)
{
    // A pixel that something else painted after the band went on keeps that painting.
    const QRect area = Image.rect();
    for (const Saved &s : fSaved) {
        if (!area.contains(s.Pixels))
            continue;
        for (int y = 0; y < s.Pixels.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(Image.scanLine(s.Pixels.y() + y)) + s.Pixels.x();
            const auto *under = reinterpret_cast<const QRgb *>(s.Under.constScanLine(y));
            const auto *over = reinterpret_cast<const QRgb *>(s.Over.constScanLine(y));
            for (int x = 0; x < s.Pixels.width(); ++x)
                if (line[x] == over[x])
                    line[x] = under[x];
        }
    }
    fSaved.clear();
}

bool TNXWRubberband::paint(const Drawn *erase, const Drawn *show)
{
    if (!erase && !show)
        return false;
    QImage *image = bufferOf(fCanvas ? fCanvas(QRegion()) : nullptr);
    if (!image) {
        if (erase)
            fSaved.clear();
        return false;
    }
    QRegion changed;
    if (erase)
        for (const Saved &s : fSaved)
            changed += s.Rect;
    const QRegion shown = show ? regionOf(*show, image->deviceIndependentSize().toSize()) : QRegion();
    changed += shown;
    QPainter *canvas = fCanvas(changed);
    image = bufferOf(canvas);
    if (!image) {
        if (erase)
            fSaved.clear();
        return false;
    }
    if (erase)
        restoreUnder(*image);
    if (!show)
        return false;
    fSaved.clear();
    const double ratio = image->devicePixelRatio();
    for (const QRect &r : shown) {
        const QRect pixels = QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio).toAlignedRect() &
                             image->rect();
        fSaved.push_back(Saved{r, pixels, image->copy(pixels), QImage()});
    }
    draw(*canvas, *show);
    for (Saved &s : fSaved)
        s.Over = image->copy(s.Pixels);
    return true;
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
    fSaved.clear();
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
