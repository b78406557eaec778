/*
 * Paints previews of a style: a fill swatch, a line swatch drawn as a rectangle outline, a point
 * marker or its custom text, and the whole swatch that combines them. PaintStyleSwatch calls the
 * others in turn over a white ground, so each later stroke lies on top of the earlier ones.
 */
#include "ui/style_swatch.h"

#include "core/drawing_primitives.h"
#include "platform/common/scope_guard.h"

#include <QPainter>
#include <QPolygon>

namespace {

// The area a fill covers: from the left and top corner up to, not including, the right and bottom coordinates, so
// that an outline through the corners frames it.
QRect fillArea(const QRect &r)
{
    // Width and height come out one less than the QRect's own, since right() is left plus width
    // minus one. For corners (0,0) and (10,6) the fill covers x 0..9 and y 0..5.
    return QRect(r.left(), r.top(), r.right() - r.left(), r.bottom() - r.top());
}

void fillByCode(QPainter &p, const QRect &r, int code, TColor color)
{
    // Code 0 is a solid fill and 1 leaves the area empty; any other code is passed on as the hatch
    // pattern.
    if (code == 0)
        p.fillRect(fillArea(r), CreateFillSolidBrush(color, false));
    else if (code != 1)
        p.fillRect(fillArea(r), CreateFillHatchBrush(color, code, false));
}

void outline(QPainter &p, const QRect &r, const QPen &pen)
{
    // Restores the painter's state on return, so the caller's pen and brush stay as they were.
    const tvxl::PainterState state(p);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygon{QPoint(r.left(), r.top()), QPoint(r.right(), r.top()), QPoint(r.right(), r.bottom()),
                           QPoint(r.left(), r.bottom())});
}

} // namespace

void DrawFillSwatch(QPainter &Painter, const QRect &Rect, int FillCode, TColor Color)
{
    Painter.fillRect(fillArea(Rect), Qt::white);
    fillByCode(Painter, Rect, FillCode, Color);
}

void DrawLineSwatch(QPainter &Painter, const QRect &Rect, TColor Color, int Width, int LineStyle)
{
    outline(Painter, Rect, CreateStylePen(Color, Width, LineStyle));
}

int SwatchMarkerHalfSize(int LineWidth, int Dpi)
{
    // Grows with line width and resolution: width 1 at 96 dpi gives 2*96/32 = 6.
    return (LineWidth + 1) * Dpi / 32;
}

void DrawStyleMarker(QPainter &Painter, const TNXWStyleInfo &Style, int Cx, int Cy, int S, const QFont &Font)
{
    if (Style.PointStyle == kvpsCustom) {
        // The text sits in the box of half-width 3s/2 and half-height s round the marker's place.
        DrawTextLabel(Painter, QPointF(Cx - 3 * S / 2, Cy + S), Style.PointText, Font, Style.LineColor, false);
        return;
    }
    // The marker's pen always has line style 0, whatever the style's own line style is.
    DrawPointStyleMarkers(Painter, CreateStylePen(Style.LineColor, Style.LineWidth, 0), Style.PointStyle, Cx, Cy, S,
                          S);
}

void DrawStyleAreaBox(QPainter &Painter, const QRect &Box, const TNXWStyleInfo &Style)
{
    fillByCode(Painter, Box, Style.FillStyle, Style.LineColor);
    outline(Painter, Box, CreateStylePen(Style.LineColor, Style.LineWidth, Style.LineStyle));
}

void PaintStyleSwatch(QPainter &Painter, const QRect &Rect, const TNXWStyleInfo &Style,
                      const TStyleSwatchOptions &Options)
{
    const int l = Rect.left(), t = Rect.top(), r = Rect.right(), b = Rect.bottom();
    const int w = r - l, h = b - t;
    const tvxl::PainterState state(Painter);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    // Adding 1 to w and h covers the rectangle up to and including its right and bottom
    // coordinates.
    Painter.fillRect(QRect(l, t, w + 1, h + 1), Qt::white);
    // A large swatch sizes the marker from the height alone: h 19 gives 8.
    const int s = Options.Large ? h / 2 - 1 : SwatchMarkerHalfSize(Style.LineWidth, Options.Dpi);
    DrawStyleMarker(Painter, Style, l + w / 4, (t + b) / 2, s, Options.Font);
    DrawLineSwatch(Painter, Rect, Style.LineColor, Style.LineWidth, Style.LineStyle);
    QRect box;
    if (Options.Large) {
        box = QRect(QPoint((l + r) / 2 + 1, t + 1), QPoint(r - 1, b - 1));
    } else {
        // From (0,0) with right 79 and bottom 19, w is 79 and h is 19, so the box runs from (49,4)
        // to (68,13).
        const QPoint corner(l + 5 * w / 8, t + h / 4);
        box = QRect(corner, QPoint(corner.x() + w / 4, corner.y() + h / 2));
    }
    DrawStyleAreaBox(Painter, box, Style);
}
