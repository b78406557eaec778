/*
 * Supplies GDI-style drawing on top of Qt: the 8 by 8 bitmaps of the hatch styles, most computed
 * at compile time from a dither order or a diagonal rule and turned into tiled brushes, the dash
 * lengths of the pen styles, and drawing that inverts or XORs pixels. The two scopes save the
 * painter's state, switch off smoothing and set a raster operation only on 32-bit images,
 * restoring everything when they end. GdiRopPolyline writes the same XOR or NOT-XOR straight into
 * such an image with a square pen, clipping each segment with ClipSegment first and changing each
 * joint between segments once.
 */
#include "platform/gdi/gdi.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

namespace {

// Ordered-dither thresholds: the first k cells in this order spread k dots as evenly as an 8 by 8 tile allows,
// which gives the percentage patterns without hand-placing their dots.
constexpr int kDither[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

constexpr GdiHatchBits percent(int percentage)
{
    // Rounds to the nearest dot count: 25 % gives (1600 + 50) / 100 = 16 of 64 dots, 5 % gives 3
    // and 50 % gives 32.
    const int dots = (percentage * 64 + 50) / 100;
    GdiHatchBits bits{};
    // Each threshold from 0 to 63 occurs once, so exactly dots cells are set; column 0 is the
    // row's highest bit.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (kDither[r][c] < dots)
                bits[r] |= static_cast<std::uint8_t>(0x80 >> c);
    return bits;
}

// Diagonal lines from the top left to the bottom right, one every `period` pixels and `width` pixels wide; mirrored
// they run from the top right to the bottom left.
constexpr GdiHatchBits downward(int period, int width)
{
    GdiHatchBits bits{};
    // The double modulo keeps a negative c - r within 0 to period - 1: with period 4 and width 2,
    // cells where (c - r) mod 4 is 0 or 1 are set, a band two pixels wide every four columns.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (((c - r) % period + period) % period < width)
                bits[r] |= static_cast<std::uint8_t>(0x80 >> c);
    return bits;
}

constexpr GdiHatchBits mirrored(GdiHatchBits bits)
{
    for (auto &row : bits) {
        std::uint8_t m = 0;
        // Bit c counted from the lowest moves to bit c counted from the highest, which reverses
        // the row: 0b10000000 becomes 0b00000001.
        for (int c = 0; c < 8; ++c)
            if (row & (1 << c))
                m |= static_cast<std::uint8_t>(0x80 >> c);
        row = m;
    }
    return bits;
}

// Diagonals every four columns drawn in rows 0 to 3 only, so each dash is four pixels long with
// four empty rows after it.
constexpr GdiHatchBits kDashedDownward = {
    0b10001000, 0b01000100, 0b00100010, 0b00010001, 0, 0, 0, 0,
};

// The entries are in style-number order: GdiHatchPattern indexes this array with the style itself,
// so an entry added or moved shifts every style after it.
constexpr std::array<GdiHatchBits, GdiHatchStyleCount> kPatterns = {{
    // Horizontal
    {0b11111111, 0, 0, 0, 0, 0, 0, 0},
    // Vertical
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
    // ForwardDiagonal, BackwardDiagonal
    downward(8, 1),
    mirrored(downward(8, 1)),
    // Cross
    {0b11111111, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
    // DiagonalCross
    {0b10000001, 0b01000010, 0b00100100, 0b00011000, 0b00011000, 0b00100100, 0b01000010, 0b10000001},
    // 5 to 90 percent
    percent(5),
    percent(10),
    percent(20),
    percent(25),
    percent(30),
    percent(40),
    percent(50),
    percent(60),
    percent(70),
    percent(75),
    percent(80),
    percent(90),
    // Light, dark and wide diagonals: light and dark twice as dense as the plain diagonal, dark twice as wide,
    // wide three times as wide at the plain spacing.
    downward(4, 1),
    mirrored(downward(4, 1)),
    downward(4, 2),
    mirrored(downward(4, 2)),
    downward(8, 3),
    mirrored(downward(8, 3)),
    // LightVertical, LightHorizontal
    {0b10001000, 0b10001000, 0b10001000, 0b10001000, 0b10001000, 0b10001000, 0b10001000, 0b10001000},
    {0b11111111, 0, 0, 0, 0b11111111, 0, 0, 0},
    // NarrowVertical, NarrowHorizontal
    {0b10101010, 0b10101010, 0b10101010, 0b10101010, 0b10101010, 0b10101010, 0b10101010, 0b10101010},
    {0b11111111, 0, 0b11111111, 0, 0b11111111, 0, 0b11111111, 0},
    // DarkVertical, DarkHorizontal
    {0b11001100, 0b11001100, 0b11001100, 0b11001100, 0b11001100, 0b11001100, 0b11001100, 0b11001100},
    {0b11111111, 0b11111111, 0, 0, 0b11111111, 0b11111111, 0, 0},
    // DashedDownwardDiagonal, DashedUpwardDiagonal
    kDashedDownward,
    mirrored(kDashedDownward),
    // DashedHorizontal, DashedVertical
    {0b11110000, 0, 0, 0, 0b00001111, 0, 0, 0},
    {0b10000000, 0b10000000, 0b10000000, 0b10000000, 0b00001000, 0b00001000, 0b00001000, 0b00001000},
    // SmallConfetti
    {0b10000000, 0b00001000, 0b00000010, 0b00100000, 0b00000100, 0b01000000, 0b00000001, 0b00010000},
    // LargeConfetti
    {0b11000001, 0b11000000, 0b00001100, 0b00001100, 0b01100000, 0b01100011, 0b00000011, 0b00000000},
    // ZigZag
    {0b10000001, 0b01000010, 0b00100100, 0b00011000, 0, 0, 0, 0},
    // Wave
    {0, 0b01100000, 0b10010000, 0b00001001, 0b00000110, 0, 0, 0},
    // DiagonalBrick
    {0b00000001, 0b00000010, 0b00000100, 0b00001000, 0b10010000, 0b01100000, 0b01100000, 0b10010000},
    // HorizontalBrick
    {0b11111111, 0b10000000, 0b10000000, 0b10000000, 0b11111111, 0b00001000, 0b00001000, 0b00001000},
    // Weave
    {0b10001000, 0b01010100, 0b00100010, 0b01000101, 0b10001000, 0b00010100, 0b00100010, 0b01010001},
    // Plaid
    {0b10101010, 0b01010101, 0b10101010, 0b01010101, 0b11110000, 0b11110000, 0b11110000, 0b11110000},
    // Divot
    {0, 0b00100000, 0b00010000, 0b00100000, 0, 0b00000010, 0b00000001, 0b00000010},
    // DottedGrid
    {0b10101010, 0, 0b10000000, 0, 0b10000000, 0, 0b10000000, 0},
    // DottedDiamond
    {0b10000001, 0, 0b00100100, 0, 0b00011000, 0, 0b01000010, 0},
    // Shingle
    {0b11000000, 0b00110000, 0b00001100, 0b00000011, 0b00000001, 0b00000001, 0b00000001, 0b00000001},
    // Trellis
    {0b11111111, 0b01100110, 0b11111111, 0b10011001, 0b11111111, 0b01100110, 0b11111111, 0b10011001},
    // Sphere: a shaded ball with its highlight towards the top left
    {0, 0b00111100, 0b01001110, 0b01011110, 0b01111110, 0b01111110, 0b00111100, 0},
    // SmallGrid
    {0b11111111, 0b10001000, 0b10001000, 0b10001000, 0b11111111, 0b10001000, 0b10001000, 0b10001000},
    // SmallCheckerBoard, LargeCheckerBoard
    {0b11001100, 0b11001100, 0b00110011, 0b00110011, 0b11001100, 0b11001100, 0b00110011, 0b00110011},
    {0b11110000, 0b11110000, 0b11110000, 0b11110000, 0b00001111, 0b00001111, 0b00001111, 0b00001111},
    // OutlinedDiamond, SolidDiamond: one diamond per tile, apart from its neighbours
    {0b00010000, 0b00101000, 0b01000100, 0b10000010, 0b01000100, 0b00101000, 0b00010000, 0},
    {0b00010000, 0b00111000, 0b01111100, 0b11111110, 0b01111100, 0b00111000, 0b00010000, 0},
}};

} // namespace

const GdiHatchBits &GdiHatchPattern(int style)
{
    // An out-of-range style draws as horizontal lines; the reference is to constant data and stays
    // valid.
    if (style < 0 || style >= GdiHatchStyleCount)
        style = ghsHorizontal;
    return kPatterns[static_cast<std::size_t>(style)];
}

QBrush GdiHatchBrush(int style, const QColor &fore, const QColor &back)
{
    const GdiHatchBits &bits = GdiHatchPattern(style);
    // The format stores pixels premultiplied, so each colour goes through qPremultiply; a set bit
    // takes fore, a clear bit back.
    QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
    const QRgb f = fore.rgba();
    const QRgb b = back.rgba();
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            tile.setPixel(c, r, qPremultiply((bits[r] & (0x80 >> c)) ? f : b));
    // The brush repeats the 8 by 8 tile over whatever it fills.
    return QBrush(tile);
}

QList<qreal> GdiDashPattern(GdiDashStyle style)
{
    // Lengths are in units of the pen's width, as Qt's dash patterns are: Dash is 6 on and 2 off,
    // repeated.
    switch (style) {
    case GdiDashStyle::Dash:
        return {6, 2, 6, 2};
    case GdiDashStyle::Dot:
        return {2, 2, 2, 2};
    case GdiDashStyle::DashDot:
        return {6, 2, 2, 2};
    case GdiDashStyle::DashDotDot:
        return {6, 2, 2, 2, 2, 2};
    case GdiDashStyle::Solid:
        break;
    }
    // An empty list gives a solid line; Solid and any value outside the switch end here.
    return {};
}

bool GdiNotXorScope::Supported(const QPainter &painter)
{
    // Raster operations are used only for images in the three 32-bit formats; any other device or
    // format answers false, and the scopes then leave the composition mode as it was.
    const QPaintDevice *device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return false;
    switch (static_cast<const QImage *>(device)->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return true;
    default:
        return false;
    }
}

GdiNotXorScope::GdiNotXorScope(QPainter &painter) : fPainter(painter)
{
    // save() here and restore() in the destructor undo the hints and the composition mode together
    // when the scope ends. With smoothing off no pixel is blended partly, so drawing twice
    // restores the image: XOR twice gives back d, and so does NOT-XOR, since ~(s ^ ~(s ^ d)) is d.
    fPainter.save();
    fPainter.setRenderHint(QPainter::Antialiasing, false);
    fPainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (Supported(fPainter))
        fPainter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
}

GdiNotXorScope::~GdiNotXorScope()
{
    fPainter.restore();
}

GdiXorScope::GdiXorScope(QPainter &painter) : fPainter(painter)
{
    // The same as the NOT-XOR scope with plain XOR; the two differ only in the raster operation.
    fPainter.save();
    fPainter.setRenderHint(QPainter::Antialiasing, false);
    fPainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (Supported(fPainter))
        fPainter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
}

GdiXorScope::~GdiXorScope()
{
    fPainter.restore();
}

bool ClipSegment(double &ax, double &ay, double &bx, double &by, const QRectF &box)
{
    // Liang–Barsky clipping: the segment is a + t·(b − a) for t in 0 to 1, and each box edge
    // narrows that range; p[i] is the motion across an edge and q[i] the distance of a inside it.
    double t0 = 0, t1 = 1;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - box.left(), box.right() - ax, ay - box.top(), box.bottom() - ay};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: wholly outside when a lies beyond it, otherwise the edge clips
        // nothing.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // Moving inwards (p < 0) the edge is an entry and raises t0; otherwise it is an exit that
        // lowers t1.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        // An empty range means the segment misses the box.
        if (t0 > t1)
            return false;
    }
    // The new start is computed before a is overwritten, because the end uses the old a. Example:
    // (−10, 5) to (10, 5) in a box from (0, 0) to (20, 20) gives t0 = 0.5 and t1 = 1, so the
    // segment becomes (0, 5) to (10, 5).
    const double x0 = ax + t0 * dx, y0 = ay + t0 * dy;
    bx = ax + t1 * dx;
    by = ay + t1 * dy;
    ax = x0;
    ay = y0;
    return true;
}

bool GdiRopPolyline(QPainter &painter, const QPoint *points, int count, QRgb color, int width, GdiPenMode mode)
{
    // False means nothing was drawn, for a device Supported refuses or for no points, so the
    // caller can draw another way.
    if (!GdiNotXorScope::Supported(painter) || count <= 0)
        return false;
    auto *image = static_cast<QImage *>(painter.device());
    // Writing through bits() of a shared image would detach it from the painter's buffer.
    if (!image->isDetached())
        return false;
    // An image of more pixels than the painter's units (a back buffer at 200 %): the line goes where the painter
    // would put it, as thick as it would be there.
    const double ratio = image->devicePixelRatio();
    std::vector<QPoint> scaled;
    if (ratio != 1) {
        scaled.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            scaled.push_back((QPointF(points[i]) * ratio).toPoint());
        points = scaled.data();
        // The width is at least 1 before scaling: width 1 at ratio 2 becomes 2 device pixels, and
        // the point (3, 4) becomes (6, 8).
        width = static_cast<int>(std::lround(std::max(width, 1) * ratio));
    }
    const int w = image->width(), h = image->height();
    const qsizetype bpl = image->bytesPerLine();
    uchar *bits = image->bits();
    // The colour's alpha is dropped and each pixel keeps its own alpha, so only the RGB bits
    // change.
    const quint32 src = color & 0x00FFFFFFu;
    const bool notXor = mode == GdiPenMode::NotXor;
    width = std::max(width, 1);
    // The square pen spans before pixels on one side and after on the other: width 3 gives −1 to
    // 1, width 2 gives 0 to 1.
    const int before = (width - 1) / 2, after = width / 2;
    const auto plot = [&](int x, int y) {
        // Pixels outside the image are skipped one by one, since a pen run may stick out of it.
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        // Each pixel is one 32-bit word, as the formats Supported accepts guarantee.
        auto *px = reinterpret_cast<quint32 *>(bits + y * bpl) + x;
        const quint32 d = *px;
        // NOT-XOR inverts the XOR of pen and pixel, so a black pen inverts the pixel and a white
        // pen leaves it as it was.
        const quint32 rgb = notXor ? ~(src ^ d) : (src ^ d);
        *px = (rgb & 0x00FFFFFFu) | (d & 0xFF000000u);
    };
    const auto segment = [&](QPoint a, QPoint b, bool skipFirst, bool skipLast) {
        double ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
        // Only a start inside the clip box is the previous segment's end; a start clipped away is
        // a new point and is never skipped.
        const bool startInside = a.x() >= -width && a.y() >= -width && a.x() < w + width && a.y() < h + width;
        // The box reaches width pixels beyond the image, so pen runs of a line just outside still
        // reach its edge pixels.
        if (!ClipSegment(ax, ay, bx, by, QRectF(QPointF(-width, -width), QPointF(w - 1.0 + width, h - 1.0 + width))))
            return;
        int x = static_cast<int>(std::lround(ax)), y = static_cast<int>(std::lround(ay));
        const int x1 = static_cast<int>(std::lround(bx)), y1 = static_cast<int>(std::lround(by));
        // Bresenham's error term with dy kept negative: a step in x when 2·err ≥ dy, in y when
        // 2·err ≤ dx, both on a diagonal step.
        const int dx = std::abs(x1 - x), dy = -std::abs(y1 - y);
        const int sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
        // The pen run goes across the major axis: a mostly horizontal line gets vertical runs.
        const bool xMajor = dx >= -dy;
        int err = dx + dy;
        bool first = true;
        for (;;) {
            const bool last = x == x1 && y == y1;
            // A shared start was already changed as the previous segment's end, and a second XOR
            // would undo it; the closing segment also skips its end, the figure's first point. A
            // one-pixel segment is never skipped as last.
            if (!(first && skipFirst && startInside) && !(last && skipLast && !first)) {
                // A square pen: a run across the line's minor axis.
                for (int k = -before; k <= after; ++k) {
                    if (xMajor)
                        plot(x, y + k);
                    else
                        plot(x + k, y);
                }
            }
            first = false;
            if (x == x1 && y == y1)
                break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    };
    // A closed figure's last pixel is its first: changed once.
    const bool closed = count > 2 && points[count - 1] == points[0];
    // A single point is drawn as a segment of length zero.
    if (count == 1)
        segment(points[0], points[0], false, false);
    // For a closed square A, B, C, D, A, the first segment draws A to B whole, later ones skip
    // their start, and the last also skips A.
    for (int i = 0; i + 1 < count; ++i)
        segment(points[i], points[i + 1], i > 0, closed && i + 2 == count);
    return true;
}
