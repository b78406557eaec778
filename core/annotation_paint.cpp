// Painting of comments, arrows and highlights through the owner's drawing-to-canvas mapping, and the hit test that
// selects the item under the pointer.

#include "core/annotation.h"

#include "core/drawing_primitives.h"
#include "core/geometry.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/screen.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

// Builds the QColor from the ARGB value that ColorToARGB gives for the stored colour, alpha
// included.
QColor opaque(TColor Colour)
{
    return QColor::fromRgba(ColorToARGB(Colour));
}

// A copy of Font sized in pixels; a size of 0 or less, which a small font or zoom can give,
// becomes 1 because QFont ignores pixel sizes below 1.
QFont pixelFont(const QFont &Font, int PixelSize)
{
    QFont f(Font);
    f.setPixelSize(std::max(1, PixelSize));
    return f;
}

// Rounded, with the right and bottom edges kept as the coordinates they are (not one short, as QRect(x, y, w, h)
// would give).
QRect edgeRect(double Left, double Top, double Right, double Bottom)
{
    // For example edgeRect(9.6, 20, 50.4, 30.5) gives left 10, right 50 and bottom 30 (half to
    // even), so width() is 41.
    return QRect(QPoint(RoundHalfEven(Left), RoundHalfEven(Top)), QPoint(RoundHalfEven(Right), RoundHalfEven(Bottom)));
}

bool inBox(const TNXWRealPoint &P, const TNXWRealPoint &Centre, double Radius)
{
    // A square test with inclusive edges: a point Radius away along both axes still counts, though
    // it lies about 1.41 times Radius from Centre; a radius of 0 needs an exact match.
    return P.X >= Centre.X - Radius && P.X <= Centre.X + Radius && P.Y >= Centre.Y - Radius &&
           P.Y <= Centre.Y + Radius;
}

} // namespace

double CommentFontSize(const QFont &Font)
{
    // A font given in points keeps its size; one given in pixels is converted at 96 pixels per
    // inch, so 12 px gives 9 pt; a font with neither falls back to 8.
    if (Font.pointSizeF() > 0)
        return Font.pointSizeF();
    if (Font.pixelSize() > 0)
        return Font.pixelSize() * 72.0 / 96.0;
    return 8;
}

QPoint CommentAttachmentPoint(const QRect &Box, int Position)
{
    // Uses right() and bottom(), the stored edges, so a box from (10, 20) to (31, 41) puts
    // position 3 at (20, 41) and position 5 at (31, 30).
    const int l = Box.left(), t = Box.top(), r = Box.right(), b = Box.bottom();
    const int mx = (l + r) / 2, my = (t + b) / 2; // C++ division truncates toward zero, as the stored boxes assume
    switch (Position) {
    case 0:
        return QPoint(l, t);
    case 1:
        return QPoint(l, my);
    case 2:
        return QPoint(l, b);
    case 3:
        return QPoint(mx, b);
    case 4:
        return QPoint(r, b);
    case 5:
        return QPoint(r, my);
    case 6:
        return QPoint(r, t);
    case 7:
        return QPoint(mx, t);
    default:
        return QPoint(0, 0);
    }
}

QRectF MeasureCommentText(const QFont &Font, int PixelSize, const QStringList &Lines)
{
    const QFontMetricsF metrics(pixelFont(Font, PixelSize));
    // The lines are joined with newlines so that QFontMetricsF::size measures them stacked: the
    // widest line's width and the height of all lines together.
    return QRectF(QPointF(0, 0), metrics.size(0, Lines.join(QLatin1Char('\n'))));
}

QPoint TAnnotation::canvasPoint(double X, double Y)
{
    QPoint p;
    // OffsetScalePointEvent must be set, since calling an empty std::function throws
    // std::bad_function_call; the draw helpers that use this are called from Draw, which checks it
    // first.
    OffsetScalePointEvent(X, Y, p, this);
    return p;
}

QPoint TAnnotation::canvasPoint(const TNXWRealPoint &P)
{
    return canvasPoint(P.X, P.Y);
}

QPoint TAnnotation::getArrowStart(int Comment, int ArrowStartPoint) const
{
    // Box is whatever the last drawComment stored; before the first painting it is an empty QRect
    // running from (0, 0) to (-1, -1), so the start lands at the canvas origin or one pixel off
    // it.
    if (Comment < 0 || Comment >= CommentCount())
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    return CommentAttachmentPoint(fComments[static_cast<size_t>(Comment)].Box, ArrowStartPoint);
}

QRect TAnnotation::CommentBox(const TCommentInfo &Comment) const
{
    QPoint origin;
    // Without a mapping the origin stays at (0, 0) instead of throwing.
    if (OffsetScalePointEvent)
        OffsetScalePointEvent(Comment.X, Comment.Y, origin, const_cast<TAnnotation *>(this));
    const QRectF r =
        MeasureCommentText(Comment.Font, static_cast<int>(std::trunc(CommentFontSize(Comment.Font))), Comment.Comment);
    return edgeRect(origin.x(), origin.y(), origin.x() + r.width(), origin.y() + r.height());
}

void TAnnotation::Draw()
{
    // Comments are painted first because the Box each drawComment stores is where attached arrows
    // start; painting arrows first would use the boxes of the previous painting.
    if (!OffsetScalePointEvent || !Canvas)
        return;
    for (int i = 0; i < CommentCount(); ++i)
        drawComment(i);
    for (int i = 0; i < ArrowCount(); ++i)
        drawArrow(i);
    for (int i = 0; i < HighlightCount(); ++i)
        drawHighlight(i);
    // After all items the canvas pen is set one pixel wide for whatever the owner paints next.
    QPen pen = Canvas->pen();
    pen.setWidth(1);
    Canvas->setPen(pen);
}

void TAnnotation::drawComment(int i)
{
    TCommentInfo &c = fComments[static_cast<size_t>(i)];
    // LineColor is a shared field that each helper overwrites, so after Draw it holds the colour
    // of the last item painted. A selected comment is painted in SelectionColor without touching
    // its own colour; in a cell annotation an unselected comment's stored colour is overwritten
    // with LineColor, so it is saved that way too.
    if (fSelected == ats_Comment && fSelectedIndex == i)
        LineColor = SelectionColor;
    else if (CellAnnotation)
        c.FontExtras.Color = LineColor;
    else
        LineColor = c.Color();
    CADCanvas = false;

    QPainter &p = *Canvas;
    const tvxl::PainterState keep(p);
    const QPoint origin = canvasPoint(c.X, c.Y);
    const double size = CommentFontSize(c.Font);
    // Points are used as pixels, scaled by Zoom and truncated: an 8 pt font at zoom 0.7 gives 5
    // and falls to the strokes below, while at zoom 1 it gives 8 and the text is drawn.
    const int a = static_cast<int>(std::trunc(size * Zoom));
    QRectF box;
    if (a >= 6) {
        const QRectF text = MeasureCommentText(c.Font, a, c.Comment).translated(origin);
        // The box reaches Width + 2 pixels past the text on each side, 4 for the default width of
        // 2.
        const double grow = c.Width + 2;
        box = text.adjusted(-grow, -grow, grow, grow);
        // White fill so the drawing does not show through the text.
        p.fillRect(box, Qt::white);
        p.setFont(pixelFont(c.Font, a));
        p.setPen(opaque(LineColor));
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop, c.Comment.join(QLatin1Char('\n')));
    } else {
        // Too small to read: the lines of text are suggested by strokes.
        const QRectF text = MeasureCommentText(c.Font, static_cast<int>(std::trunc(size)), c.Comment);
        // Measured unzoomed and then scaled by Zoom, with no margin: 40 by 12 pixels at zoom 0.5
        // gives a 20 by 6 box.
        box = QRectF(origin, QSizeF(text.width() * Zoom, text.height() * Zoom));
        p.fillRect(box, Qt::white);
        const int lines = static_cast<int>(c.Comment.size());
        // Strokes are spaced a (lines + 1)th of the box height apart and lines + 1 of them are
        // drawn, the last on the bottom edge: 2 lines in a 12-pixel box give strokes at 4, 8 and
        // 12. A box too short gives e of 0 and no strokes.
        const int e = static_cast<int>(std::trunc(box.height() / (lines + 1)));
        if (e > 0) {
            p.setPen(CreateStylePen(LineColor, c.Width, c.Style));
            for (int k = 1; k <= lines + 1; ++k)
                p.drawLine(QPointF(origin.x() + 4, origin.y() + k * e),
                           QPointF(origin.x() + box.width() - 6, origin.y() + k * e));
        }
    }
    // Both branches end with the frame, drawn without a brush so the white fill stays.
    p.setBrush(Qt::NoBrush);
    p.setPen(CreateStylePen(LineColor, c.Width, c.Style));
    p.drawRect(box);
    // The painted box is stored with its edges rounded; getArrowStart reads it, so attached arrows
    // follow the comment's size at this zoom.
    c.Box = edgeRect(box.left(), box.top(), box.left() + box.width(), box.top() + box.height());
}

void TAnnotation::drawArrow(int i)
{
    const TArrowInfo &a = fArrows[static_cast<size_t>(i)];
    // An arrow with no points paints nothing.
    if (a.PointList.empty())
        return;
    LineColor = fSelected == ats_Arrow && fSelectedIndex == i ? SelectionColor : a.Color;

    QPolygon points;
    points.reserve(static_cast<qsizetype>(a.PointList.size()));
    // An arrow linked to an existing comment starts on that comment's box instead of its stored
    // tail; a link out of range falls back to the stored first point.
    if (a.Associated >= 0 && a.Associated < CommentCount())
        points.append(getArrowStart(a.Associated, a.AssociatedPosition));
    else
        points.append(canvasPoint(a.PointList.front()));
    for (size_t k = 1; k < a.PointList.size(); ++k)
        points.append(canvasPoint(a.PointList[k]));

    QPainter &p = *Canvas;
    const tvxl::PainterState keep(p);
    p.setBrush(Qt::NoBrush);
    p.setPen(CreateStylePen(LineColor, a.Width, a.Style));
    p.drawPolyline(points);

    // A single point paints no head; a last segment of zero length gives no direction, so no head
    // either.
    if (points.size() < 2)
        return;
    const QPointF last = points.at(points.size() - 1);
    const QPointF previous = points.at(points.size() - 2);
    const double length = std::hypot(last.x() - previous.x(), last.y() - previous.y());
    if (length == 0)
        return;
    const double ppi = std::max(1, Screen().PixelsPerInch);
    // Head length in pixels: 25 at Scale 100 on a target as fine as the screen, 156.25 when
    // printing at 600 dpi against a 96 ppi screen, and never under 6, so Scale 0 gives 6.
    // PixelsPerInch is kept at least 1 so the division stays defined.
    const double b = std::max(6.0, 25.0 * (Scale / 100.0) * (DpiX / ppi));
    // d is the unit direction of the last segment and n its perpendicular; the wings lie b back
    // from the tip and b/2 to either side. A tip at (100, 0) reached from (0, 0) with b of 10
    // gives wings at (90, -5) and (90, 5).
    const QPointF d((last.x() - previous.x()) / length, (last.y() - previous.y()) / length);
    const QPointF base = last - b * d;
    const QPointF n(d.y(), -d.x());
    const QPointF w1 = base + (b / 2) * n;
    const QPointF w2 = base - (b / 2) * n;
    const QPolygon head({last.toPoint(), QPoint(RoundHalfEven(w1.x()), RoundHalfEven(w1.y())),
                         QPoint(RoundHalfEven(w2.x()), RoundHalfEven(w2.y())), last.toPoint()});
    // The head has no outline and is filled in the arrow's own colour, not in LineColor.
    p.setPen(Qt::NoPen);
    p.setBrush(CreateFillSolidBrush(a.Color, false));
    p.drawPolygon(head);
}

void TAnnotation::drawHighlight(int i)
{
    const THighlightInfo &h = fHighlights[static_cast<size_t>(i)];
    // The fill colour is chosen before LineColor changes, so a selected highlight gets a
    // SelectionColor outline but keeps its own fill, or LineColor in a cell annotation.
    const TColor painted = CellAnnotation ? LineColor : h.Color;
    if (fSelected == ats_Highlight && fSelectedIndex == i)
        LineColor = SelectionColor;
    else if (!CellAnnotation)
        LineColor = h.Color;
    const QPen outline = CreateStylePen(LineColor, h.Width, h.Style);
    const auto &pts = h.PointList;

    QPainter &p = *Canvas;
    const tvxl::PainterState keep(p);
    p.setPen(outline);
    // The circle's bounding square in drawing units, converted corner by corner.
    const auto drawCircle = [&](double left, double top, double right, double bottom) {
        // Normalised so the square keeps a positive size when the mapping flips an axis.
        const QRectF square = QRectF(QPointF(canvasPoint(left, top)), QPointF(canvasPoint(right, bottom))).normalized();
        // Circles and polygons use hatch code 255 whatever FillStyle holds; only rectangles use
        // FillStyle.
        p.setBrush(CreateFillHatchBrush(painted, 255, false));
        p.drawEllipse(square);
    };

    switch (h.Action) {
    case daHighlightStart: {
        if (pts.empty())
            return;
        QPolygon polygon;
        for (const TNXWRealPoint &pt : pts)
            polygon.append(canvasPoint(pt));
        p.setBrush(CreateFillHatchBrush(painted, 255, false));
        p.drawPolygon(polygon);
        break;
    }
    case daCircle1: {
        if (pts.size() < 3)
            return;
        RCircle circle;
        // The error flag is cleared first so an error left by an earlier geometry call cannot
        // suppress this circle.
        SetGeoError(geoNoError);
        CircleEquation(1, pts[0], pts[1], pts[2], circle);
        // Three points in a line make no circle: nothing is painted for it.
        if (GetGeoError() != geoNoError)
            return;
        // The square's edges are rounded to whole drawing units before mapping: X 10.4 and R 2.3
        // give left 8 and right 13.
        drawCircle(RoundHalfEven(circle.X - circle.R), RoundHalfEven(circle.Y - circle.R),
                   RoundHalfEven(circle.X + circle.R), RoundHalfEven(circle.Y + circle.R));
        break;
    }
    case daCircleCtr: {
        if (pts.size() < 2)
            return;
        // The radius is the distance from the centre to the second point; further points are
        // ignored.
        const double r = RealPointDistance(pts[0], pts[1]);
        drawCircle(pts[0].X - r, pts[0].Y - r, pts[0].X + r, pts[0].Y + r);
        break;
    }
    case daRect1: {
        if (pts.size() < 3)
            return;
        const QPoint A = canvasPoint(pts[0]), B = canvasPoint(pts[1]), C = canvasPoint(pts[2]);
        // The fourth corner completes a parallelogram on the canvas points: A (0, 0), B (10, 0)
        // and C (10, 5) give D (0, 5).
        const QPoint D = C - (B - A);
        p.setBrush(CreateFillHatchBrush(painted, h.FillStyle, false));
        p.drawPolygon(QPolygon({A, B, C, D, A}));
        break;
    }
    default:
        break;
    }
}

void TAnnotation::TestSelection(const TNXWRealPoint &ptTest1, const TNXWRealPoint &ptTest2)
{
    // Arrows win over comments and comments over highlights; within a kind the first item and its
    // first point in list order win.
    Q_UNUSED(ptTest2);
    const double r = SelectionRadius;
    for (int i = 0; i < ArrowCount(); ++i) {
        // An attached arrow is tested at its stored points, stored tail included, not at the
        // attachment point it is painted from.
        const auto &pts = fArrows[static_cast<size_t>(i)].PointList;
        for (size_t k = 0; k < pts.size(); ++k)
            if (inBox(pts[k], ptTest1, r)) {
                setSelection(ats_Arrow, i, static_cast<int>(k));
                return;
            }
    }
    for (int i = 0; i < CommentCount(); ++i) {
        const TCommentInfo &c = fComments[static_cast<size_t>(i)];
        // A comment is hit at its anchor only, not anywhere inside its box, and selects point 0.
        if (inBox(TNXWRealPoint{c.X, c.Y}, ptTest1, r)) {
            setSelection(ats_Comment, i, 0);
            return;
        }
    }
    for (int i = 0; i < HighlightCount(); ++i) {
        const auto &pts = fHighlights[static_cast<size_t>(i)].PointList;
        for (size_t k = 0; k < pts.size(); ++k)
            if (inBox(pts[k], ptTest1, r)) {
                setSelection(ats_Highlight, i, static_cast<int>(k));
                return;
            }
    }
    // Nothing within reach clears the selection.
    setSelection(ats_None, -1, -1);
}
