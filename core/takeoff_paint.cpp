// Painting and hit testing of the current cell: the base screen mapping and extents, the painting primitives, the
// incremental figures that point entry draws, the whole cell, the cross-hair and the point marks.
#include "core/draw_list.h"

#include "core/drawing_primitives.h"
#include "core/geometry_rings.h"
#include "core/point_figures.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/gdi/gdi.h"
#include "platform/vcl/screen.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

QRect boundsOf(const QPoint *points, int count)
{
    int left = points[0].x(), right = left, top = points[0].y(), bottom = top;
    for (int i = 1; i < count; ++i) {
        left = std::min(left, points[i].x());
        right = std::max(right, points[i].x());
        top = std::min(top, points[i].y());
        bottom = std::max(bottom, points[i].y());
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// A figure whose box lies off the canvas, with all its pen can reach (a miter join reaches twice the width past a
// corner), is left out: a zoomed-in view holds most of a drawing's takeoffs outside it.
bool outsideArea(const TPaintDeviceArea &area, const QRect &box, int width)
{
    const int reach = 2 * std::clamp(width, 1, kMaxLineWidth) + 2;
    return area.Outside(box.adjusted(-reach, -reach, reach, reach));
}

bool outsideCanvas(const QPainter &canvas, const QRect &box, int width)
{
    return outsideArea(TPaintDeviceArea(canvas), box, width);
}

// Count symbols come in a handful of shapes, sizes and colours and are painted by the thousand; stroking each one
// anew took most of a repaint. An opaque pen without antialiasing covers the same pixels wherever the symbol
// stands and whatever its colour, so the pixels a symbol painted once covers, written in the cell's colour into
// place, are the very pixels painting it there would give. That holds on a 32-bit image of one device pixel per
// pixel, in plain copy mode, fully opaque, moved by whole pixels and without clipping, with the symbol's square inside
// the image and inside the area the paint engine was told to paint (at the edges of that area Qt shortens thin lines
// before drawing them); anywhere else the symbol is painted directly. A widget's painter paints into the image of its
// window's back buffer, moved to the widget's place and limited to the area being repainted: that image is written
// to in the same way.
struct StampSurface
{
    QImage *Image = nullptr; // nullptr: no symbol can be written straight into the device
    QPoint Offset;           // from the painter's coordinates to the image's
    QRect Writable;          // where a symbol's square may lie, in the image's coordinates
};

StampSurface stampSurface(const QPainter &canvas)
{
    const QPaintEngine *engine = canvas.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return {};
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return {};
    auto *image = static_cast<QImage *>(device);
    const QImage::Format f = image->format();
    // Pixels are written into the image itself: its data must be its own, or writing would detach it from the
    // painter.
    if ((f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied) ||
        image->devicePixelRatio() != 1 || !image->isDetached())
        return {};
    if (canvas.testRenderHint(QPainter::Antialiasing) ||
        canvas.compositionMode() != QPainter::CompositionMode_SourceOver || canvas.opacity() != 1 ||
        canvas.hasClipping())
        return {};
    // The device transform holds the widget's place in its window and the screen's pixel ratio as well.
    const QTransform &t = canvas.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::trunc(t.dx()) || t.dy() != std::trunc(t.dy()) ||
        std::abs(t.dx()) > 1e6 || std::abs(t.dy()) > 1e6)
        return {};
    StampSurface s;
    s.Offset = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
    s.Writable = image->rect();
    const QRegion area = engine->systemClip();
    if (!area.isEmpty()) {
        if (area.rectCount() != 1)
            return {};
        s.Writable = s.Writable.intersected(area.boundingRect());
    }
    s.Image = image;
    return s;
}

QImage *stampTarget(const StampSurface &surface, const QRect &square, QPoint &offset)
{
    if (!surface.Image || !surface.Writable.contains(square.translated(surface.Offset)))
        return nullptr;
    offset = surface.Offset;
    return surface.Image;
}

// The pixels a symbol covers in its square, row by row as runs [x, x + length), relative to the square's corner.
struct SymbolRun {
    int Y, X, Length;
};
using SymbolMask = std::vector<SymbolRun>;

// The pixels a painter covered in a clear image, row by row as runs: Take(y, x, length) for each.
template <class Take>
void coveredRuns(const QImage &square, Take &&take)
{
    for (int y = 0; y < square.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(square.constScanLine(y));
        for (int x = 0; x < square.width();) {
            if (qAlpha(line[x]) == 0) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < square.width() && qAlpha(line[x]) != 0)
                ++x;
            take(y, from, x - from);
        }
    }
}

// The symbol of the style, half-sizes and pen width about the centre of a square of side 2m + 1. An opaque pen
// without antialiasing covers the same pixels whatever its colour, so one mask serves every cell's colour.
const SymbolMask &symbolMask(TKVPointStyle style, int a, int b, int m, int width)
{
    using Key = std::tuple<int, int, int, int, int>;
    struct Cache {
        std::map<Key, SymbolMask> Masks;
        std::size_t Runs = 0;
        // A cell's symbols all share one mask, and neighbouring cells mostly too: the last one found is asked first.
        Key LastKey{-1, 0, 0, 0, 0};
        const SymbolMask *Last = nullptr;
    };
    thread_local Cache cache;
    const Key key{style, a, b, m, width};
    if (cache.Last && key == cache.LastKey)
        return *cache.Last;
    if (const auto found = cache.Masks.find(key); found != cache.Masks.end()) {
        cache.LastKey = key;
        cache.Last = &found->second;
        return found->second;
    }
    // A handful of shapes, sizes and widths are on view at a time; a cache grown past that is simply emptied.
    if (cache.Runs > (1 << 18)) {
        cache.Masks.clear();
        cache.Runs = 0;
        cache.Last = nullptr;
    }
    QImage square(2 * m + 1, 2 * m + 1, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    {
        QPainter p(&square);
        DrawPointStyleMarkers(p, CreateStylePen(0, width, 0), style, m, m, a, b);
    }
    SymbolMask mask;
    coveredRuns(square, [&mask](int y, int x, int length) { mask.push_back({y, x, length}); });
    cache.Runs += mask.size();
    const SymbolMask &kept = cache.Masks.emplace(key, std::move(mask)).first->second;
    cache.LastKey = key;
    cache.Last = &kept;
    return kept;
}

// Most runs of a symbol are a few pixels (a thin stroke crossing a row), some are long (the side of a box, the arm of
// a cross); a symbol has dozens, and thousands of symbols are stamped in a repaint. Four pixels are written at a time,
// the last four of a longer run overlapping the ones before, and the shortest runs one by one.
inline void fillRun(QRgb *at, int length, QRgb pixel)
{
#if defined(__SSE2__)
    if (length >= 4) {
        const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
        QRgb *const last = at + length - 4;
        for (; at < last; at += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(at), four);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(last), four);
        return;
    }
#endif
    for (int i = 0; i < length; ++i)
        at[i] = pixel;
}

// Writes the covered pixels of the mask in the colour straight into the image the painter paints on (see
// stampTarget): the very pixels painting the symbol there would give.
void stampSymbol(QImage &image, const QRect &placed, const SymbolMask &mask, QRgb colour)
{
    const int ox = placed.x(), oy = placed.y();
    const QRgb pixel = 0xFF000000u | colour;
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (const SymbolRun &run : mask)
        fillRun(reinterpret_cast<QRgb *>(bits + (oy + run.Y) * stride) + ox + run.X, run.Length, pixel);
}

// The lines of a cell (an area's outline, a length's segments), written straight into the image of a surface (see
// stampSurface) like a count symbol: the pen, opaque and without antialiasing, covers the same pixels along the same
// points wherever they stand, so the pixels it covered once, kept with the plan, are the pixels stroking them again
// gives. A cell takes most of its painting time in Qt's stroking of a wide or dashed pen: a frame that shows the
// same takeoffs again writes their kept pixels. Stroke(painter, points) strokes the lines through the points as the
// cell's painting does. False, and nothing painted, the first time the points are seen (the caller strokes them),
// and where the points and all the pen reaches do not lie in the part of the image that may be written to.
template <class Stroke>
bool stampStroke(const StampSurface &surface, const QPoint *points, int count, TCellPaintPlan &plan, int width,
                 Stroke &&stroke)
{
    const QRgb colour = plan.Pen.color().rgba();
    if (!surface.Image || count < 2 || qAlpha(colour) != 255)
        return false;
    const int reach = 2 * std::clamp(width, 1, kMaxLineWidth) + 2;
    const QRect box = boundsOf(points, count).adjusted(-reach, -reach, reach, reach);
    QPoint offset;
    QImage *target = stampTarget(surface, box, offset);
    if (!target)
        return false;
    const QPoint first = points[0];
    bool same = plan.StrokeWidth == width && plan.StrokeShape.size() == static_cast<std::size_t>(count);
    for (int i = 0; same && i < count; ++i)
        same = plan.StrokeShape[static_cast<std::size_t>(i)] == points[i] - first;
    if (!same) {
        // Points seen for the first time are stroked in place; seen again unchanged (a repaint), they are worth
        // keeping.
        plan.StrokeShape.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            plan.StrokeShape[static_cast<std::size_t>(i)] = points[i] - first;
        plan.StrokeWidth = width;
        plan.StrokeRuns.clear();
        return false;
    }
    if (plan.StrokeRuns.empty()) {
        // Stroked once into a clear square of its own, as the painter would stroke it in place.
        QImage square(box.size(), QImage::Format_ARGB32_Premultiplied);
        square.fill(Qt::transparent);
        thread_local std::vector<QPoint> moved;
        moved.assign(points, points + count);
        for (QPoint &p : moved)
            p -= box.topLeft();
        {
            QPainter p(&square);
            stroke(p, moved.data());
        }
        plan.StrokeRuns.clear();
        const QPoint corner = box.topLeft() - first;
        coveredRuns(square, [&](int y, int x, int length) {
            plan.StrokeRuns.push_back({corner.y() + y, corner.x() + x, length});
        });
    }
    const QPoint at = first + offset;
    uchar *bits = target->bits();
    const qsizetype stride = target->bytesPerLine();
    for (const TCellPaintPlan::TStrokeRun &run : plan.StrokeRuns)
        fillRun(reinterpret_cast<QRgb *>(bits + (at.y() + run.Y) * stride) + at.x() + run.X, run.Length, colour);
    return true;
}

// The fill of an outline. Qt's aliased scan conversion keeps each row's crossings in a search tree that an outline
// walking along a row (the zig-zag of a long wavy boundary, thousands of short edges side by side) turns into a list,
// so that a 10,000-point area took 10 to 40 ms to fill; and each of thousands of small areas costs the engine's set-up
// of a fill. The same crossings are found here the way the engine finds them, and exactly the pixels it fills are
// filled: each edge from (x0, y0) to (x1, y1), y0 < y1, in 16.16 fixed point crosses the rows y0 .. y1 - 1 at
// x0 + 1/2 plus its slope (truncated to 16.16) times the distance from y0 to the row's centre, then one slope further
// per row; a crossing's whole part is where a span begins or ends, and between crossings the pixels are filled while
// the count of crossings to their left is odd. That holds when the painter only moves by whole pixels, without
// antialiasing, with the outline between the device's left and right sides (the engine clips crossings there). Above
// and below the device the engine only leaves rows out: an edge starting above it crosses its first row where
// stepping down from the edge's top would, so only rows Top .. Bottom are given.
void outlineRows(const QPoint *points, int count, std::vector<QRect> &rows, int Top = std::numeric_limits<int>::min(),
                 int Bottom = std::numeric_limits<int>::max())
{
    struct Edge
    {
        qint64 X, Slope;
        int Top, Bottom;
    };
    thread_local std::vector<Edge> edges;
    thread_local std::vector<int> crossings;
    thread_local std::vector<Edge *> active;
    edges.clear();
    active.clear();
    rows.clear();
    for (int i = 0; i < count; ++i) {
        QPoint a = points[i], b = points[i + 1 < count ? i + 1 : 0];
        if (a.y() == b.y())
            continue;
        if (a.y() > b.y())
            std::swap(a, b);
        Edge e{(qint64(a.x()) << 16) + 32768, 0, a.y(), b.y() - 1};
        if (e.Bottom < Top || e.Top > Bottom)
            continue;
        if (b.x() != a.x()) {
            const double slope = double(b.x() - a.x()) / double(b.y() - a.y());
            e.Slope = static_cast<qint64>(slope * 65536.);
            // The first row's centre lies half a pixel below the edge's top.
            e.X += (e.Slope * 32768) >> 16;
        }
        if (e.Top < Top) {
            e.X += e.Slope * (qint64(Top) - e.Top);
            e.Top = Top;
        }
        e.Bottom = std::min(e.Bottom, Bottom);
        edges.push_back(e);
    }
    if (edges.empty())
        return;
    std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) { return a.Top < b.Top; });
    std::size_t next = 0;
    for (int y = edges.front().Top; next < edges.size() || !active.empty(); ++y) {
        while (next < edges.size() && edges[next].Top == y)
            active.push_back(&edges[next++]);
        // The edges are kept in the order of their crossings, which changes little from one row to the next: put
        // back in order by insertion, or by a full sort where that would shift too many.
        std::size_t shifts = 0;
        const std::size_t budget = 8 * active.size() + 64;
        for (std::size_t i = 1; i < active.size() && shifts <= budget; ++i) {
            Edge *e = active[i];
            std::size_t j = i;
            for (; j > 0 && active[j - 1]->X > e->X; --j)
                active[j] = active[j - 1];
            active[j] = e;
            shifts += i - j;
        }
        if (shifts > budget)
            std::sort(active.begin(), active.end(), [](const Edge *a, const Edge *b) { return a->X < b->X; });
        crossings.clear();
        std::size_t kept = 0;
        for (Edge *e : active) {
            crossings.push_back(static_cast<int>(e->X >> 16));
            e->X += e->Slope;
            if (e->Bottom > y)
                active[kept++] = e;
        }
        active.resize(kept);
        // Crossings at one place add nothing to fill between them; spans that meet are one rectangle.
        const std::size_t first = rows.size();
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const int from = crossings[k], to = crossings[k + 1];
            if (to == from)
                continue;
            if (rows.size() > first && rows.back().right() + 1 == from)
                rows.back().setRight(to - 1);
            else
                rows.emplace_back(from, y, to - from, 1);
        }
    }
}

// The brush's pixel for each device pixel when it is one colour or a small tile, every pixel of it opaque or clear,
// laid from the device's origin moved by Phase; false for any other brush.
struct BrushPixels
{
    QRgb Solid = 0;
    QImage Tile;
    QPoint Phase;

    bool Read(const QBrush &brush, QPoint phase)
    {
        if (brush.style() == Qt::SolidPattern) {
            Solid = brush.color().rgba();
            return qAlpha(Solid) == 255;
        }
        if (brush.style() != Qt::TexturePattern || !brush.transform().isIdentity())
            return false;
        Tile = brush.textureImage();
        Phase = phase;
        // Thousands of areas of a frame share a handful of tiles: the last one looked at is remembered.
        thread_local qint64 lastKey = 0;
        thread_local bool lastUsable = false;
        if (Tile.isNull())
            return false;
        if (Tile.cacheKey() == lastKey)
            return lastUsable;
        lastKey = Tile.cacheKey();
        lastUsable = false;
        if (Tile.width() > 64 || Tile.height() > 64 ||
            (Tile.format() != QImage::Format_ARGB32_Premultiplied && Tile.format() != QImage::Format_ARGB32))
            return false;
        for (int y = 0; y < Tile.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(Tile.constScanLine(y));
            for (int x = 0; x < Tile.width(); ++x)
                if (qAlpha(line[x]) != 0 && qAlpha(line[x]) != 255)
                    return false;
        }
        lastUsable = true;
        return true;
    }

    // Writes the rows (in the device's pixels) into the image: over an opaque pixel of the brush the painter's plain
    // copy mode leaves the brush's colour, over a clear one the image as it was.
    void Write(QImage &image, const std::vector<QRect> &rows, QPoint offset) const
    {
        uchar *bits = image.bits();
        const qsizetype stride = image.bytesPerLine();
        const int tw = Tile.width(), th = Tile.height();
        // A hatch covers a few columns of each tile row: those are stepped through a tile's width at a time, not
        // every pixel of the row looked at. A pixel is written or left alike in any order.
        thread_local std::vector<int> opaque;
        thread_local std::vector<int> rowStart;
        // Areas one after another mostly share their tile: its opaque pixels are listed once for them.
        thread_local qint64 listedKey = 0;
        if (!Tile.isNull() && Tile.cacheKey() != listedKey) {
            listedKey = Tile.cacheKey();
            opaque.clear();
            rowStart.assign(1, 0);
            for (int ty = 0; ty < th; ++ty) {
                const auto *tile = reinterpret_cast<const QRgb *>(Tile.constScanLine(ty));
                for (int tx = 0; tx < tw; ++tx)
                    if (qAlpha(tile[tx]) != 0)
                        opaque.push_back(tx);
                rowStart.push_back(static_cast<int>(opaque.size()));
            }
        }
        for (const QRect &r : rows) {
            const int y = r.y() + offset.y(), x0 = r.x() + offset.x();
            auto *line = reinterpret_cast<QRgb *>(bits + y * stride);
            if (Tile.isNull()) {
                fillRun(line + x0, r.width(), Solid);
                continue;
            }
            const int ty = ((y - Phase.y()) % th + th) % th;
            const auto *tile = reinterpret_cast<const QRgb *>(Tile.constScanLine(ty));
            const int c = ((x0 - Phase.x()) % tw + tw) % tw;
            const int x1 = x0 + r.width();
            const int from = rowStart[static_cast<std::size_t>(ty)], to = rowStart[static_cast<std::size_t>(ty) + 1];
            if (2 * (to - from) <= tw && r.width() >= tw) {
                for (int k = from; k < to; ++k) {
                    const int tx = opaque[static_cast<std::size_t>(k)];
                    const QRgb pixel = tile[tx];
                    for (int x = x0 + (tx - c + tw) % tw; x < x1; x += tw)
                        line[x] = pixel;
                }
                continue;
            }
            int cc = c;
            for (int x = x0; x < x1; ++x) {
                if (qAlpha(tile[cc]) != 0)
                    line[x] = tile[cc];
                if (++cc == tw)
                    cc = 0;
            }
        }
    }
};

// Fills the outline straight into the image of a surface (see stampSurface) on which the brush is laid from the
// image's origin moved by the surface's offset; false, and nothing painted, where the outline or the brush does not
// allow it. The engine clips crossings at the image's left and right sides: the outline keeps a pixel away from
// them. Above and below the part that may be written to, rows are left out as the engine leaves them out.
bool fillOutlineInto(const StampSurface &surface, const QPoint *points, int count, const QBrush &brush)
{
    if (!surface.Image || count < 3)
        return false;
    const QRect box = boundsOf(points, count).translated(surface.Offset);
    const QRect writable = surface.Image->rect().intersected(surface.Writable);
    const QRect inside = surface.Image->rect().adjusted(1, 0, -1, 0).intersected(writable);
    BrushPixels pixels;
    if (inside.isEmpty() || box.left() < inside.left() || box.right() > inside.right() ||
        !pixels.Read(brush, surface.Offset))
        return false;
    thread_local std::vector<QRect> rows;
    outlineRows(points, count, rows, writable.top() - surface.Offset.y(), writable.bottom() - surface.Offset.y());
    pixels.Write(*surface.Image, rows, surface.Offset);
    return true;
}

// Outlines of this many vertices and more are filled from their rows even where the rows cannot be written straight
// into the device: the engine fills them as the clip of one rectangle.
constexpr int kClippedFillVertices = 64;

// Fills the outline with the brush exactly as QPainter::drawPolygon would (odd-even): written straight into the image
// the painter paints on where that may be done (see stampSurface), or as a clip for an outline of many vertices.
// False, and nothing painted, where neither holds: the caller paints it with Qt.
bool fillOutline(QPainter &canvas, const QPoint *points, int count, const QBrush &brush)
{
    if (count < 3 || brush.style() == Qt::NoBrush)
        return false;
    const QPaintEngine *engine = canvas.paintEngine();
    const QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    if (!device || engine->type() != QPaintEngine::Raster || canvas.testRenderHint(QPainter::Antialiasing) ||
        canvas.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform t = canvas.combinedTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::trunc(t.dx()) || t.dy() != std::trunc(t.dy()) ||
        std::abs(t.dx()) > 1e6 || std::abs(t.dy()) > 1e6)
        return false;
    const QPoint shift(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
    const QRect box = boundsOf(points, count).translated(shift);
    const int deviceWidth = static_cast<int>(device->width() * device->devicePixelRatio());
    const int deviceHeight = static_cast<int>(device->height() * device->devicePixelRatio());
    if (box.left() < 1 || box.right() >= deviceWidth - 1 || deviceHeight <= 0)
        return false;

    // Straight into the image: the painter's own transform is the device's (a widget's place in its window), the
    // brush is laid from the device's origin.
    if (canvas.deviceTransform() == t && canvas.brushOrigin().isNull() &&
        fillOutlineInto(stampSurface(canvas), points, count, brush))
        return true;
    if (count < kClippedFillVertices)
        return false;
    std::vector<QRect> rows;
    outlineRows(points, count, rows, -shift.y(), deviceHeight - 1 - shift.y());
    if (rows.empty())
        return true;
    QRegion area;
    area.setRects(rows.data(), static_cast<int>(rows.size()));
    const tvxl::PainterState keep(&canvas);
    canvas.setClipRegion(area, Qt::IntersectClip);
    canvas.fillRect(area.boundingRect(), brush);
    return true;
}

QPen whiteXorPen()
{
    QPen pen(QColor(255, 255, 255));
    pen.setWidth(1);
    return pen;
}

} // namespace

// --- screen mapping and extents -------------------------------------------------------------------------------------

int TNXWCustomDrawList::ScreenX(double X)
{
    const TNXWCustomCellList *cl = CurrentCellList();
    const double minX = cl ? cl->MinX() : 0;
    return ToDeviceCoord(std::trunc(fOrgX + (X - minX) * fDrawScale));
}

int TNXWCustomDrawList::ScreenY(double Y)
{
    const TNXWCustomCellList *cl = CurrentCellList();
    const double minY = cl ? cl->MinY() : 0;
    const int h = fLinkedControl ? fLinkedControl->height() : 0;
    return ToDeviceCoord(std::trunc(h - fOrgY + (Y - minY) * fDrawScale));
}

QPoint TNXWCustomDrawList::ScreenPoint(double X, double Y)
{
    if (fPrintRotate)
        return QPoint(ScreenY(Y), ScreenX(X));
    return QPoint(ScreenX(X), ScreenY(Y));
}

void TNXWCustomDrawList::ExtendExtentX(int X)
{
    TNXWCustomCellList *cl = CurrentCellList();
    if (cl && cl->ExtendExtent(Qt::Horizontal, X, fLinkedControl ? fLinkedControl->width() : 0))
        Redraw = true;
}

void TNXWCustomDrawList::ExtendExtentY(int Y)
{
    TNXWCustomCellList *cl = CurrentCellList();
    if (cl && cl->ExtendExtent(Qt::Vertical, Y, fLinkedControl ? fLinkedControl->height() : 0))
        Redraw = true;
}

// --- primitives -----------------------------------------------------------------------------------------------------

void TNXWCustomDrawList::SetPenStyle(QPainter *Canvas, bool Xor, TColor Colour, int Width, int Style)
{
    if (!Canvas)
        return;
    Canvas->setPen(SharedStylePen(Colour, Width, Style, false));
    if (Xor && GdiNotXorScope::Supported(*Canvas))
        Canvas->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    else
        Canvas->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TNXWCustomDrawList::ResetCanvas(QPainter *Canvas)
{
    if (!Canvas)
        return;
    // Every filled figure ends here: the pen and brush are built once.
    thread_local const QPen pen = [] {
        QPen p(Qt::black);
        p.setWidth(1);
        p.setStyle(Qt::SolidLine);
        return p;
    }();
    thread_local const QBrush brush(Qt::black, Qt::NoBrush);
    Canvas->setPen(pen);
    Canvas->setCompositionMode(QPainter::CompositionMode_SourceOver);
    Canvas->setBrush(brush);
}

void TNXWCustomDrawList::PaintLineTo(int X, int Y, TColor Colour, int Style, int Width, QPainter *Canvas, bool White)
{
    const QPoint to(X, Y);
    if (Canvas && !outsideCanvas(*Canvas, QRect(fPenPos, to).normalized(), Width)) {
        if (fCellPenKept && Canvas == fDrawCanvas) {
            // DrawCell gives the painter's pen back once for the whole cell: the segments of a run share one pen,
            // which the painter then takes without any work.
            Canvas->setPen(SharedStylePen(Colour, Width, Style, White));
            Canvas->drawLine(fPenPos, to);
        } else {
            PenBrushKeeper keep(*Canvas);
            Canvas->setPen(SharedStylePen(Colour, Width, Style, White));
            Canvas->drawLine(fPenPos, to);
        }
    }
    fPenPos = to;
}

void TNXWCustomDrawList::PaintPolyline(const std::vector<QPoint> &Points, TColor Colour, int Style, int Width,
                                       int Count, QPainter *Canvas, bool White)
{
    const int n = std::min(Count, static_cast<int>(Points.size()));
    if (!Canvas || n < 2 || outsideCanvas(*Canvas, boundsOf(Points.data(), n), Width))
        return;
    PenBrushKeeper keep(*Canvas);
    Canvas->setPen(SharedStylePen(Colour, Width, Style, White));
    Canvas->setBrush(Qt::NoBrush);
    Canvas->drawPolyline(Points.data(), n);
}

void TNXWCustomDrawList::PaintPolygon(const std::vector<QPoint> &Points, TColor Colour, bool White, bool Fill,
                                      int Style, int FillStyle, int Width, int Count, QPainter *Canvas)
{
    const int n = std::min(Count, static_cast<int>(Points.size()));
    if (!Canvas || n < 4 || outsideCanvas(*Canvas, boundsOf(Points.data(), n), Width))
        return;
    PenBrushKeeper keep(*Canvas);
    if (Fill) {
        const int how = this->FillStyle();
        if (how != 1) {
            Canvas->setPen(Qt::NoPen);
            const QBrush brush =
                how == 0 ? CreateFillSolidBrush(Colour, White) : SharedFillHatchBrush(Colour, FillStyle, White);
            if (!fillOutline(*Canvas, Points.data(), n, brush)) {
                Canvas->setBrush(brush);
                Canvas->drawPolygon(Points.data(), n);
            }
        }
    }
    Canvas->setPen(SharedStylePen(Colour, Width, Style, false));
    Canvas->setBrush(Qt::NoBrush);
    Canvas->drawPolygon(Points.data(), n);
}

void TNXWCustomDrawList::PaintCircle(QPoint P1, QPoint P2, QPoint P3, TColor Colour, int Style, int Width,
                                     QPainter *Canvas, bool Fill, bool White, int FillStyle, int &CX, int &CY, int &R)
{
    RCircle c;
    CircleEquation(1, RXYCoord{double(P1.x()), double(P1.y())}, RXYCoord{double(P2.x()), double(P2.y())},
                   RXYCoord{double(P3.x()), double(P3.y())}, c);
    if (GetGeoError() != geoNoError) {
        // Three points on a line (or on one pixel) have no circle to paint.
        CX = CY = R = 0;
        return;
    }
    CX = ToDeviceCoord(c.X);
    CY = ToDeviceCoord(c.Y);
    R = ToDeviceCoord(c.R);
    if (!Canvas)
        return;
    const int size = ToDeviceCoord(2 * c.R);
    const QRect box(ToDeviceCoord(std::trunc(c.X - c.R)), ToDeviceCoord(std::trunc(c.Y - c.R)), size, size);
    if (outsideCanvas(*Canvas, box, Width))
        return;
    PenBrushKeeper keep(*Canvas);
    if (Fill && FillStyle != 1) {
        Canvas->setPen(Qt::NoPen);
        Canvas->setBrush(FillStyle == 0 ? CreateFillSolidBrush(Colour, White)
                                        : CreateFillHatchBrush(Colour, FillStyle, White));
        Canvas->drawEllipse(box);
    }
    Canvas->setPen(SharedStylePen(Colour, Width, Style, false));
    Canvas->setBrush(Qt::NoBrush);
    Canvas->drawEllipse(box);
}

void TNXWCustomDrawList::PaintBezier(TColor Colour, int Style, int Width, QPainter *Canvas, bool White)
{
    // The curve stays inside the box of its control points.
    if (!Canvas || outsideCanvas(*Canvas, boundsOf(fBezier, 4), Width))
        return;
    QPainterPath path(fBezier[0]);
    path.cubicTo(fBezier[1], fBezier[2], fBezier[3]);
    PenBrushKeeper keep(*Canvas);
    Canvas->setPen(SharedStylePen(Colour, Width, Style, White));
    Canvas->setBrush(Qt::NoBrush);
    Canvas->drawPath(path);
}

void TNXWCustomDrawList::PaintPointSymbol(int X, int Y, int HalfWidth, int HalfHeight, TColor Colour,
                                          TKVPointStyle PointStyle, int Width, QPainter *Canvas, const QString &Text,
                                          bool Numbered)
{
    if (!Canvas)
        return;
    const int a = HalfWidth, b = HalfHeight;
    const bool labelled = PointStyle == kvpsCustom || (Numbered && NumberPoints);
    if (!labelled && outsideCanvas(*Canvas, QRect(X - a, Y - b, 2 * a + 2, 2 * b + 2), Width))
        return;
    if (PointStyle == kvpsCustom) {
        QFont font = Canvas->font();
        const int grow = 2 * (Width - 1);
        if (font.pointSizeF() > 0)
            font.setPointSizeF(std::max(1.0, font.pointSizeF() + grow));
        else if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, font.pixelSize() + grow));
        DrawTextLabel(*Canvas, QPointF(X, Y), Text, font, Colour, true);
    } else {
        // The square that holds the symbol and all its pen reaches (a miter spike runs up to twice the width past a
        // corner).
        const int m = std::max(a, b) + 3 * std::max(Width, 1) + 2;
        const QRect square(X - m, Y - m, 2 * m + 1, 2 * m + 1);
        QPoint offset;
        QImage *target = a >= 0 && b >= 0 ? stampTarget(stampSurface(*Canvas), square, offset) : nullptr;
        // The pen's colour is always opaque.
        if (target)
            stampSymbol(*target, square.translated(offset), symbolMask(PointStyle, a, b, m, Width),
                        ColorToARGB(Colour));
        else
            DrawPointStyleMarkers(*Canvas, SharedStylePen(Colour, Width, 0, false), PointStyle, X, Y, a, b);
    }
    if (Numbered && NumberPoints)
        DrawTextLabel(*Canvas, QPointF(X + a + 2, Y + b), QString::number(fPointNumber), Canvas->font(), Colour,
                      false);
}

void TNXWCustomDrawList::ClearCanvas()
{
    if (fDrawCanvas && fLinkedControl)
        fDrawCanvas->fillRect(QRect(0, 0, fLinkedControl->width(), fLinkedControl->height()), Qt::white);
    fCursor = QPoint(-1, -1);
}

// --- incremental figures --------------------------------------------------------------------------------------------

int TNXWCustomDrawList::FontCharWidth() const
{
    // Without a canvas nothing is painted, and no font may be asked for (there may be no GUI application).
    if (!fDrawCanvas)
        return 0;
    // Every count point asks; looking the font up each time showed in the paint time.
    const QFont font = fDrawCanvas->font();
    if (fCharWidth < 0 || font != fCharWidthFont) {
        fCharWidthFont = font;
        fCharWidth = QFontMetrics(font).horizontalAdvance(QLatin1Char('G'));
    }
    return fCharWidth;
}

void TNXWCustomDrawList::DrawMoveTo(const TNXWRealPoint &P)
{
    fPenPos = ScreenPoint(P.X, P.Y);
    StartPoint = P;
    if (TNXWPointList *pl = CurrentList())
        pl->SetPointCount(1);
}

void TNXWCustomDrawList::DrawCountPoint(const TNXWRealPoint &P, bool Numbered)
{
    const QPoint sp = ScreenPoint(P.X, P.Y);
    const int half = RoundHalfEven(1.5 * FontCharWidth());
    QString text;
    const TKVPointStyle style = PointStyle();
    if (style == kvpsCustom && OnGetPointText) {
        const TNXWCustomCellList *cl = CurrentCellList();
        OnGetPointText(cl ? cl->Style() : 0, text, this);
    }
    PaintPointSymbol(sp.x(), sp.y(), half, half, paintColour(), style, paintWidth(), fDrawCanvas, text, Numbered);
    if (TNXWPointList *pl = CurrentList())
        pl->SetPointCount(1);
}

void TNXWCustomDrawList::DrawLineTo(const TNXWRealPoint &P, bool White)
{
    const QPoint sp = ScreenPoint(P.X, P.Y);
    PaintLineTo(sp.x(), sp.y(), paintColour(), LineStyle(), paintWidth(), fDrawCanvas, White);
    if (TNXWPointList *pl = CurrentList())
        pl->SetPointCount(pl->PointCount() + 1);
}

void TNXWCustomDrawList::DrawMiddlePoint(const TNXWRealPoint &P)
{
    fMiddle = ScreenPoint(P.X, P.Y);
    if (TNXWPointList *pl = CurrentList())
        pl->SetPointCount(pl->PointCount() + 1);
}

std::vector<QPoint> TNXWCustomDrawList::ArcScreenPoints(const TNXWRealPoint &P1, const TNXWRealPoint &P2,
                                                        const TNXWRealPoint &P3)
{
    std::vector<QPoint> pts;
    pts.push_back(ScreenPoint(P1.X, P1.Y));
    RCircle c;
    int n = 0;
    double start = 0, end = 0, sweep = 0, step = 0;
    ArcStep(PointRXY(P1), PointRXY(P2), PointRXY(P3), c, n, start, end, sweep, step);
    if (c.R != -1) {
        pts.reserve(static_cast<std::size_t>(n));
        for (int k = 1; k <= n - 2; ++k) {
            const double t = WrapAngle(start + k * step);
            double dx = 0, dy = 0;
            unRXY(c.X + c.R * std::cos(t), c.Y + c.R * std::sin(t), dx, dy);
            pts.push_back(ScreenPoint(dx, dy));
        }
    }
    pts.push_back(ScreenPoint(P3.X, P3.Y));
    return pts;
}

void TNXWCustomDrawList::DrawArcTo(int iLine, bool White)
{
    if (iLine < 2)
        return;
    const std::vector<QPoint> pts = ArcScreenPoints(linePoint(iLine - 2), linePoint(iLine - 1), linePoint(iLine));
    PaintPolyline(pts, paintColour(), LineStyle(), paintWidth(), static_cast<int>(pts.size()), fDrawCanvas, White);
    fPenPos = pts.back();
    if (TNXWPointList *pl = CurrentList())
        pl->SetPointCount(pl->PointCount() + 1);
}

void TNXWCustomDrawList::DrawCircleTo(const TNXWRealPoint &P, bool Fill, bool White)
{
    int cx = 0, cy = 0, r = 0;
    PaintCircle(fPenPos, fMiddle, ScreenPoint(P.X, P.Y), paintColour(), LineStyle(), paintWidth(), fDrawCanvas, Fill,
                White, FillStyle(), cx, cy, r);
    if (fCircleHook)
        CircleHook(cx, cy, r);
    if (TNXWPointList *pl = CurrentList())
        pl->SetPointCount(3);
}

void TNXWCustomDrawList::DrawRectangleTo(const TNXWRealPoint &P, bool Fill, bool White)
{
    const QPoint first = fPenPos;
    const QPoint second = fMiddle;
    const QPoint third = ScreenPoint(P.X, P.Y);
    // The fourth corner mirrors the second through the middle of the diagonal.
    const QPoint fourth = first + third - second;
    const std::vector<QPoint> pts{first, second, third, fourth, first};
    if (Fill)
        PaintPolygon(pts, paintColour(), White, true, LineStyle(), FillStyle(), paintWidth(), 5, fDrawCanvas);
    else
        PaintPolyline(pts, paintColour(), LineStyle(), paintWidth(), 5, fDrawCanvas, White);
    if (TNXWPointList *pl = CurrentList())
        pl->SetPointCount(3);
}

void TNXWCustomDrawList::DrawBezierTo(const TNXWRealPoint &P, TDrawAction Action, bool White)
{
    const QPoint sp = ScreenPoint(P.X, P.Y);
    TNXWPointList *pl = CurrentList();
    switch (Action) {
    case daBez1:
    case daBez2:
    case daBez3:
        fBezier[Action - daBez1] = sp;
        if (pl)
            pl->SetPointCount(pl->PointCount() + 1);
        break;
    case daBez4:
        fBezier[3] = sp;
        PaintBezier(paintColour(), LineStyle(), paintWidth(), fDrawCanvas, White);
        fPenPos = sp;
        break;
    default:
        break;
    }
}

TColor TNXWCustomDrawList::paintColour() const
{
    return fShowPoints ? SelectionColor : LineColor();
}

int TNXWCustomDrawList::paintWidth() const
{
    return fShowPoints ? 1 : LineWidth();
}

// --- the whole cell -------------------------------------------------------------------------------------------------

void TNXWCustomDrawList::DrawCell()
{
    TNXWPointList *pl = CurrentList();
    if (!pl || pl->Count() == 0)
        return;
    const TPointLines &lines = pl->Parsed();
    const bool area = TabletAction() == taArea;
    // A count point inside a part comes before the part; its number is still its place among the cell's points.
    std::vector<int> numbers;
    const auto notes = std::count_if(lines.begin(), lines.end(),
                                     [](const TPointLine &l) { return IsAnnotationAction(l.Action); });
    if (NumberPoints && notes > 0) {
        numbers.reserve(lines.size());
        int n = 0;
        for (const TPointLine &l : lines)
            numbers.push_back(IsAnnotationAction(l.Action) ? n : ++n);
    }
    std::optional<PenBrushKeeper> keep;
    if (fDrawCanvas)
        keep.emplace(*fDrawCanvas);
    const tvxl::Temporarily<bool> penKept(fCellPenKept, fDrawCanvas != nullptr);
    CellPass pass;
    ForEachFigure(lines, TFigureRules::Painting(), [&](const TFigure &f) {
        if (f.Kind == TFigureKind::Annotation) {
            for (int j = f.First; j <= f.Last; ++j)
                pass.Annotation += pl->Strings(j) + QStringLiteral("\r\n");
            return;
        }
        for (int j = f.First; j <= f.Last; ++j) {
            const TPointLine &line = lines[static_cast<std::size_t>(j)];
            // Comment lines and count points within a part are figures of their own.
            if (IsAnnotationAction(line.Action) ||
                (f.Kind == TFigureKind::Path && (line.Action == daPoint || line.Action == daNegPoint)))
                continue;
            fPointNumber = numbers.empty() ? j + 1 : numbers[static_cast<std::size_t>(j)];
            if (area)
                drawAreaLine(j, line.Action, line.Point, pass);
            else
                drawFigureLine(j, line.Action, line.Point, pass);
        }
        // A part that the next one (or a circle or rectangle) ends is painted closed.
        if (area && f.Kind == TFigureKind::Path && f.End == TPathEnd::NextPart && !pass.Poly.empty())
            paintAreaOutline(pass, true);
    });
    if (area && pass.Poly.size() >= 2)
        paintAreaOutline(pass, false);
    fPointNumber = static_cast<int>(static_cast<qsizetype>(lines.size()) - notes);
    if (!pass.Annotation.isEmpty())
        PaintAnnotationLines(pass.Annotation);
}

// --- plain cells straight from their plans --------------------------------------------------------------------------

TNXWCustomDrawList::TPlainCellFrame::TPlainCellFrame(TNXWCustomDrawList &Owner, QPainter &Canvas)
    : Canvas(Canvas), Device(Canvas), Pen(Canvas.pen()), Brush(Canvas.brush())
{
    Refresh(Owner);
}

void TNXWCustomDrawList::TPlainCellFrame::Refresh(TNXWCustomDrawList &Owner)
{
    Device = TPaintDeviceArea(Canvas);
    const StampSurface surface = stampSurface(Canvas);
    Image = surface.Image;
    Offset = surface.Offset;
    Writable = surface.Writable;
    FillImage = Canvas.brushOrigin().isNull() && Canvas.deviceTransform() == Canvas.combinedTransform() ? Image : nullptr;
    SymbolHalf = RoundHalfEven(1.5 * Owner.FontCharWidth());
}

void TNXWCustomDrawList::endPlainCells(TPlainCellFrame &Frame)
{
    if (!Frame.Changed)
        return;
    Frame.Canvas.setPen(Frame.Pen);
    Frame.Canvas.setBrush(Frame.Brush);
    Frame.Changed = false;
}

bool TNXWCustomDrawList::paintPlainCell(TPlainCellFrame &Frame, TNXWPointList &Points, TCellPaintPlan &Plan,
                                        int Width)
{
    if (Plan.Shape != TCellShape::Outline && Plan.Shape != TCellShape::Run && Plan.Shape != TCellShape::Symbols)
        return false;
    // A custom symbol is a text, and numbered points carry labels: those are painted the long way.
    if (Plan.Shape == TCellShape::Symbols && (Plan.PointStyle == kvpsCustom || NumberPoints))
        return false;
    const TPointLines &lines = Points.Parsed();
    if (lines.empty())
        return false;
    // Making the cell current puts its point list on its first line.
    const TPointLine &first = lines.front();
    if (Points.Index() != 0 || Points.Action() != first.Action || !(Points.RealPoint() == first.Point))
        Points.SetIndex(0);
    QPainter &canvas = Frame.Canvas;
    const TColor colour = Plan.Colour;
    int count = Points.PointCount();
    QPoint penPos = fPenPos;
    if (Plan.Shape != TCellShape::Symbols && Plan.PenWidth != Width) {
        Plan.Pen = SharedStylePen(colour, Width, Plan.LineStyle, false);
        Plan.PenWidth = Width;
    }
    switch (Plan.Shape) {
    case TCellShape::Symbols: {
        const int a = Frame.SymbolHalf;
        const int m = a + 3 * std::max(Width, 1) + 2;
        const QRgb argb = ColorToARGB(colour);
        const SymbolMask *mask = nullptr;
        const StampSurface surface{Frame.Image, Frame.Offset, Frame.Writable};
        for (const TPointLine &l : lines) {
            const QPoint sp = ScreenPoint(l.Point.X, l.Point.Y);
            count = 1;
            if (outsideArea(Frame.Device, QRect(sp.x() - a, sp.y() - a, 2 * a + 2, 2 * a + 2), Width))
                continue;
            const QRect square(sp.x() - m, sp.y() - m, 2 * m + 1, 2 * m + 1);
            QPoint offset;
            if (QImage *target = a >= 0 ? stampTarget(surface, square, offset) : nullptr) {
                if (!mask)
                    mask = &symbolMask(Plan.PointStyle, a, a, m, Width);
                stampSymbol(*target, square.translated(offset), *mask, argb);
            } else {
                endPlainCells(Frame);
                PaintPointSymbol(sp.x(), sp.y(), a, a, colour, Plan.PointStyle, Width, &canvas, QString(), true);
            }
        }
        break;
    }
    case TCellShape::Run: {
        // The segments of a solid run of a pen two pixels or wider are handed to the painter together: it
        // rasterises each on its own as it would one at a time, without setting up a stroke for each. One-pixel
        // segments stay one at a time: a batch of them lands a pixel differently at some joins.
        thread_local std::vector<QLine> segments;
        const bool together = Plan.Pen.style() == Qt::SolidLine && Plan.PenWidth >= 2;
        thread_local std::vector<QPoint> screen;
        screen.clear();
        for (const TPointLine &l : lines) {
            screen.push_back(ScreenPoint(l.Point.X, l.Point.Y));
            if (l.Action == daMove) {
                StartPoint = l.Point;
                count = 1;
            } else {
                ++count;
            }
        }
        // Each line after the first (a move) that is not a move is a segment from the point before; where Cull,
        // those that lie off the device are left out. True when a segment was painted.
        const auto paintRun = [&](QPainter &On, const QPoint *P, bool Cull) {
            bool penSet = false;
            segments.clear();
            for (std::size_t i = 1; i < lines.size(); ++i) {
                if (lines[i].Action == daMove)
                    continue;
                const QPoint from = P[i - 1], to = P[i];
                if (Cull && outsideArea(Frame.Device, QRect(from, to).normalized(), Width))
                    continue;
                if (!penSet) {
                    On.setPen(Plan.Pen);
                    penSet = true;
                }
                if (together)
                    segments.emplace_back(from, to);
                else
                    On.drawLine(from, to);
            }
            if (!segments.empty())
                On.drawLines(segments.data(), static_cast<int>(segments.size()));
            return penSet;
        };
        // A run is written from the pixels its pen covered before, as an outline is.
        if (!stampStroke(StampSurface{Frame.Image, Frame.Offset, Frame.Writable}, screen.data(),
                         static_cast<int>(screen.size()), Plan, Width,
                         [&](QPainter &On, const QPoint *P) { paintRun(On, P, false); }) &&
            paintRun(canvas, screen.data(), true))
            Frame.Changed = true;
        fPenPos = screen.back();
        break;
    }
    case TCellShape::Outline: {
        std::vector<QPoint> &poly = Frame.Poly;
        poly.clear();
        const auto parts =
            std::count_if(lines.begin(), lines.end(), [](const TPointLine &l) { return l.Action == daMove; });
        const auto closed = [&] {
            if (poly.size() >= 2 && poly.back() != poly.front())
                poly.push_back(poly.front());
            const int n = static_cast<int>(poly.size());
            if (n >= 4 && !outsideArea(Frame.Device, boundsOf(poly.data(), n), Width)) {
                if (Plan.FillStyle != 1) {
                    if (!Plan.HasFill) {
                        Plan.Fill = Plan.FillStyle == 0 ? CreateFillSolidBrush(colour, false)
                                                        : SharedFillHatchBrush(colour, Plan.FillStyle, false);
                        Plan.HasFill = true;
                    }
                    const StampSurface surface{Frame.FillImage, Frame.Offset, Frame.Writable};
                    if (!fillOutlineInto(surface, poly.data(), n, Plan.Fill) &&
                        !fillOutline(canvas, poly.data(), n, Plan.Fill)) {
                        canvas.setPen(Qt::NoPen);
                        canvas.setBrush(Plan.Fill);
                        canvas.drawPolygon(poly.data(), n);
                    }
                }
                const auto stroke = [&](QPainter &On, const QPoint *P) {
                    On.setPen(Plan.Pen);
                    On.setBrush(Qt::NoBrush);
                    On.drawPolygon(P, n);
                };
                // The outline of an area of one part is written from the pixels its pen covered before.
                if (parts != 1 || !stampStroke(StampSurface{Frame.Image, Frame.Offset, Frame.Writable}, poly.data(),
                                               n, Plan, Width, stroke)) {
                    stroke(canvas, poly.data());
                    Frame.Changed = true;
                }
            }
            poly.clear();
        };
        for (const TPointLine &l : lines) {
            const QPoint sp = ScreenPoint(l.Point.X, l.Point.Y);
            switch (l.Action) {
            case daMove:
                // The part before ends where this one begins, and is painted closed.
                if (!poly.empty())
                    closed();
                StartPoint = l.Point;
                count = 1;
                poly.push_back(sp);
                break;
            case daClose:
                poly.push_back(sp);
                ++count;
                closed();
                break;
            default:
                poly.push_back(sp);
                ++count;
                break;
            }
            penPos = sp;
        }
        // A last part left open is painted as a line.
        const int n = static_cast<int>(poly.size());
        if (n >= 2 && !outsideArea(Frame.Device, boundsOf(poly.data(), n), Width)) {
            canvas.setPen(Plan.Pen);
            canvas.setBrush(Qt::NoBrush);
            canvas.drawPolyline(poly.data(), n);
            Frame.Changed = true;
        }
        fPenPos = penPos;
        break;
    }
    default:
        break;
    }
    Points.SetPointCount(count);
    fPointNumber = static_cast<int>(lines.size());
    return true;
}

void TNXWCustomDrawList::countPoint()
{
    // The point counter follows the figure being entered as the incremental pieces count it, so a full redraw in
    // the middle of entering an area leaves it where point entry had it.
    if (TNXWPointList *pl = CurrentList())
        pl->SetPointCount(pl->PointCount() + 1);
}

void TNXWCustomDrawList::paintAreaOutline(CellPass &Pass, bool Closed)
{
    std::vector<QPoint> &poly = Pass.Poly;
    if (Closed && poly.size() >= 2 && poly.back() != poly.front())
        poly.push_back(poly.front());
    if (Closed)
        PaintPolygon(poly, paintColour(), Pass.PolyNegative, true, LineStyle(), FillStyle(), paintWidth(),
                     static_cast<int>(poly.size()), fDrawCanvas);
    else
        PaintPolyline(poly, paintColour(), LineStyle(), paintWidth(), static_cast<int>(poly.size()), fDrawCanvas,
                      Pass.PolyNegative);
    poly.clear();
}

// An area cell gathers each part into one outline, painted filled when the part closes (or, by DrawCell, when the next
// begins); circles, rectangles, curves and count points are painted as they come.
void TNXWCustomDrawList::drawAreaLine(int i, TDrawAction a, const TNXWRealPoint &p, CellPass &Pass)
{
    const QPoint sp = ScreenPoint(p.X, p.Y);
    switch (a) {
    case daMove:
    case daNegMove:
        Pass.Poly.push_back(sp);
        Pass.PolyNegative = a == daNegMove;
        DrawMoveTo(p);
        break;
    case daLine:
        Pass.Poly.push_back(sp);
        fPenPos = sp;
        countPoint();
        break;
    case daClose:
        Pass.Poly.push_back(sp);
        fPenPos = sp;
        countPoint();
        paintAreaOutline(Pass, true);
        break;
    case daArc2:
    case daCircle2:
    case daRect2:
        DrawMiddlePoint(p);
        break;
    case daArc3:
        if (i >= 2) {
            const std::vector<QPoint> arc = ArcScreenPoints(linePoint(i - 2), linePoint(i - 1), p);
            Pass.Poly.insert(Pass.Poly.end(), arc.begin() + 1, arc.end());
        }
        fPenPos = sp;
        countPoint();
        break;
    case daCircle1:
    case daRect1:
    case daNegCircle1:
    case daNegRect1:
        Pass.Negative = a == daNegCircle1 || a == daNegRect1;
        DrawMoveTo(p);
        break;
    case daCircle3:
        DrawCircleTo(p, true, Pass.Negative);
        break;
    case daRect3:
        DrawRectangleTo(p, true, Pass.Negative);
        break;
    case daBez1:
    case daBez2:
    case daBez3:
    case daBez4:
        DrawBezierTo(p, a, Pass.PolyNegative);
        break;
    case daPoint:
    case daNegPoint:
        DrawCountPoint(p, true);
        break;
    default:
        break;
    }
}

// Every other cell paints each line as the piece point entry would have drawn for it.
void TNXWCustomDrawList::drawFigureLine(int i, TDrawAction a, const TNXWRealPoint &p, CellPass &Pass)
{
    if (fShowPoints)
        PaintPointMark(p, false);
    switch (a) {
    case daMove:
    case daHighlightStart:
    case daCircle1:
    case daRect1:
        Pass.Negative = false;
        DrawMoveTo(p);
        break;
    case daNegMove:
    case daNegCircle1:
    case daNegRect1:
        Pass.Negative = true;
        DrawMoveTo(p);
        break;
    case daPoint:
    case daNegPoint:
        DrawCountPoint(p, true);
        break;
    case daLine:
    case daClose:
        DrawLineTo(p, Pass.Negative);
        break;
    case daArc2:
    case daCircle2:
    case daRect2:
        DrawMiddlePoint(p);
        break;
    case daArc3:
        DrawArcTo(i, Pass.Negative);
        break;
    case daCircle3:
        DrawCircleTo(p, false, Pass.Negative);
        break;
    case daRect3:
        DrawRectangleTo(p, false, Pass.Negative);
        break;
    case daBez1:
    case daBez2:
    case daBez3:
    case daBez4:
        DrawBezierTo(p, a, Pass.Negative);
        break;
    default:
        break;
    }
}

void TNXWCustomDrawList::DrawEditObject()
{
    const TNXWEditPointList *edit = EditPointList ? *EditPointList : nullptr;
    if (!edit || edit->Count() == 0)
        return;
    const TPointLines &lines = edit->Parsed();
    const auto point = [&lines](int i) -> const TNXWRealPoint & { return lines[static_cast<std::size_t>(i)].Point; };
    // One outline through the points of every figure in line order, whatever the figure (the object is edited
    // vertex by vertex); comments and arrows stand apart from it. Under the selection rules a highlight is a path,
    // so its outline and vertices show while it is edited.
    std::vector<QPoint> pts;
    std::vector<int> vertices;
    pts.reserve(lines.size());
    vertices.reserve(lines.size());
    ForEachFigure(lines, TFigureRules::Selection(), [&](const TFigure &f) {
        if (f.Kind == TFigureKind::Annotation)
            return;
        for (int i = f.First; i <= f.Last; ++i) {
            const TDrawAction a = lines[static_cast<std::size_t>(i)].Action;
            vertices.push_back(i);
            if (a == daArc3 && i >= 2) {
                const std::vector<QPoint> arc = ArcScreenPoints(point(i - 2), point(i - 1), point(i));
                pts.insert(pts.end(), arc.begin() + 1, arc.end());
            } else if (a != daArc2) {
                pts.push_back(ScreenPoint(point(i).X, point(i).Y));
            }
        }
    });
    const TTabletAction ta = TabletAction();
    if ((ta == taArea || ta == taHighlight) && !pts.empty())
        pts.push_back(pts.front());
    PaintPolyline(pts, LineColor(), LineStyle(), LineWidth(), static_cast<int>(pts.size()), fDrawCanvas, false);
    for (const int i : vertices)
        PaintPointMark(point(i), false);
}

// --- cross-hair -----------------------------------------------------------------------------------------------------

void TNXWCustomDrawList::SetCursor(double X, double Y)
{
    if (fCursor != QPoint(-1, -1))
        DrawCursor();
    if (X != -1 && Y != -1) {
        fCursor = ScreenPoint(X, Y);
        DrawCursor();
    } else {
        fCursor = QPoint(-1, -1);
    }
}

void TNXWCustomDrawList::DrawCursor()
{
    if (!fDrawCanvas || fCursor == QPoint(-1, -1))
        return;
    const int x = fCursor.x(), y = fCursor.y();
    // Drawn in XOR with a white pen, the cross-hair and the copy outline invert what they cover and erase
    // themselves when drawn again.
    XorPaintScope xorScope(*fDrawCanvas);
    fDrawCanvas->setPen(whiteXorPen());
    fDrawCanvas->setBrush(Qt::NoBrush);
    if (fCopyObject) {
        if (fCopyCursor.Allocated && fCopyCursor.Count > 1) {
            std::vector<QPoint> outline;
            outline.reserve(fCopyCursor.Cursor.size());
            for (const QPoint &p : fCopyCursor.Cursor)
                outline.push_back(p + fCursor);
            fDrawCanvas->drawPolyline(outline.data(), static_cast<int>(outline.size()));
        }
        return;
    }
    if (fShowPoints && ShowPointAction != taMovePoint) {
        fDrawCanvas->drawRect(QRect(QPoint(x - 15, y - 15), QPoint(x + 15, y + 15)));
    } else {
        fDrawCanvas->drawLine(x, y - 15, x, y + 15);
        fDrawCanvas->drawLine(x - 15, y, x + 15, y);
    }
}

// --- point marks and hit testing ------------------------------------------------------------------------------------

void TNXWCustomDrawList::PaintPointMark(const TNXWRealPoint &P, bool Selected)
{
    const int e = std::max(1, Screen().PixelsPerInch / 16);
    const int s = std::max(e, RoundHalfEven(e * fZoom / 200));
    const int w = std::max(1, RoundHalfEven(double(s) * LineWidth() / e));
    const QPoint sp = ScreenPoint(P.X, P.Y);
    PaintPointSymbol(sp.x(), sp.y(), s, s, Selected ? TColor(0x0000FF) : SelectionColor, kvpsCross, w, fDrawCanvas,
                     QString(), false);
}

int TNXWCustomDrawList::PointMarkSize() const
{
    const int e = std::max(1, Screen().PixelsPerInch / 16);
    return std::max(e, RoundHalfEven(e * fZoom / 200));
}

void TNXWCustomDrawList::MarkRange(int First, int Last, bool Selected)
{
    const TNXWPointList *pl = CurrentList();
    if (!pl)
        return;
    for (int k = std::max(First, 0); k <= Last && k < pl->Count(); ++k)
        PaintPointMark(linePoint(k), Selected);
}

namespace {

// A vertex of a run, a part, a highlight or a shape selects the whole figure; count points, comments, curve points
// and the markers no figure starts with select themselves alone.
bool selectsItsFigure(TDrawAction a)
{
    switch (a) {
    case daMove:
    case daLine:
    case daClose:
    case daNegMove:
    case daArc2:
    case daArc3:
    case daHighlightStart:
    case daHighlightLine:
    case daHighlightEnd:
    case daCircle1:
    case daCircle2:
    case daCircle3:
    case daRect1:
    case daRect2:
    case daRect3:
    case daNegCircle1:
    case daNegRect1:
        return true;
    default:
        return false;
    }
}

} // namespace

void TNXWCustomDrawList::TestPoint(double X, double Y)
{
    TNXWPointList *pl = CurrentList();
    if (!pl) {
        SelectedPoint = -1;
        return;
    }
    int hit = -1;
    const TPointLines &lines = pl->Parsed();
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const TNXWRealPoint &p = lines[static_cast<std::size_t>(i)].Point;
        if (std::abs(p.X - X) < fSelectRadius && std::abs(p.Y - Y) < fSelectRadius)
            hit = i;
    }
    if (hit == SelectedPoint)
        return;
    if (SelectedPoint != -1)
        MarkRange(SelectedPolyStart, SelectedPolyEnd, false);
    if (hit != -1) {
        SelectedPolyStart = SelectedPolyEnd = hit;
        if (selectsItsFigure(lines[static_cast<std::size_t>(hit)].Action)) {
            const TFigure f = FigureAt(lines, hit, TFigureRules::Selection());
            SelectedPolyStart = f.First;
            SelectedPolyEnd = f.Last;
        }
        MarkRange(SelectedPolyStart, SelectedPolyEnd, true);
    }
    SelectedPoint = hit;
}

void TNXWCustomDrawList::TestEditPoint(double X, double Y)
{
    const TNXWEditPointList *edit = EditPointList ? *EditPointList : nullptr;
    if (!edit) {
        SelectedPoint = -1;
        return;
    }
    int hit = -1;
    const TPointLines &lines = edit->Parsed();
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const TNXWRealPoint &p = lines[static_cast<std::size_t>(i)].Point;
        if (std::abs(p.X - X) < fSelectRadius && std::abs(p.Y - Y) < fSelectRadius)
            hit = i;
    }
    if (hit == SelectedPoint)
        return;
    if (SelectedPoint >= 0 && SelectedPoint < edit->Count())
        PaintPointMark(edit->getPoint(SelectedPoint), false);
    if (hit != -1)
        PaintPointMark(edit->getPoint(hit), true);
    SelectedPoint = hit;
}

void TNXWCustomDrawList::PaintAnnotationLines(const QString &Lines)
{
    if (!fAnnotation || !fDrawCanvas)
        return;
    fAnnotation->Canvas = fDrawCanvas;
    fAnnotation->CADCanvas = IsCAD;
    fAnnotation->LineColor = paintColour();
    fAnnotation->SetText(Lines);
    fAnnotation->Draw();
}
