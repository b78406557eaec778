/*
 * Paints a style sample off-screen into an image and shows it on the panel. paintEvent first emits
 * OnPaint so the owner can copy values in and call showExample, then draws the last image. The
 * fPainting flag keeps showExample from requesting another repaint while inside paintEvent.
 * TNXWPrintStyleExample paints the line, area or marker part straight onto a given painter.
 */
#include "ui/style_example.h"

#include "core/drawing_primitives.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/screen.h"
#include "ui/style_swatch.h"

#include <QPainter>

TNXWStyleExample::TNXWStyleExample(QWidget *parent) : QWidget(parent)
{
    // The background is filled before paintEvent, which draws nothing until a picture exists.
    setAutoFillBackground(true);
}

TNXWStyleInfo TNXWStyleExample::Style() const
{
    // The example carries no style number, so StyleIndex is 0.
    return TNXWStyleInfo{0, LineColor, PointStyle, LineStyle, LineWidth, FillStyle, PointText};
}

// Only copies the fields; showExample must be called to repaint.
void TNXWStyleExample::SetStyle(const TNXWStyleInfo &Style)
{
    LineColor = Style.LineColor;
    PointStyle = Style.PointStyle;
    LineStyle = Style.LineStyle;
    LineWidth = Style.LineWidth;
    FillStyle = Style.FillStyle;
    PointText = Style.PointText;
}

void TNXWStyleExample::PaintExample(QPainter &Canvas, const QRect &Rect)
{
    TStyleSwatchOptions o;
    // Markers are sized for the screen the user picks styles on, whatever device the example is painted to.
    o.Dpi = Screen().PixelsPerInch;
    o.Large = LargeExample;
    o.Font = Canvas.font();
    PaintStyleSwatch(Canvas, Rect, Style(), o);
}

void TNXWStyleExample::showExample()
{
    const qreal ratio = devicePixelRatioF();
    // The image has device pixels, and its ratio lets painting use logical coordinates.
    fPicture = QImage(size() * ratio, QImage::Format_RGB32);
    fPicture.setDevicePixelRatio(ratio);
    fPicture.fill(Qt::white);
    QPainter p(&fPicture);
    QFont f = font();
    // The marker text grows with the line width, as the takeoff's own count labels do.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(std::max(1.0, f.pointSizeF() + 2 * LineWidth - 2));
    p.setFont(f);
    // The rectangle's right and bottom are inclusive, hence width()-1 and height()-1.
    PaintExample(p, QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1)));
    p.end();
    // Inside paintEvent the new picture is drawn right after OnPaint returns; calling update()
    // there would cause another repaint.
    if (!fPainting)
        update();
}

void TNXWStyleExample::PaintStyle()
{
    showExample();
}

void TNXWStyleExample::paintEvent(QPaintEvent *)
{
    fPainting = true;
    Q_EMIT OnPaint();
    fPainting = false;
    if (fPicture.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, fPicture);
}

void TNXWPrintStyleExample::PaintExample(QPainter &Canvas, const QRect &theRect, const QRect &theClearRect)
{
    const tvxl::PainterState state(Canvas);
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.fillRect(theClearRect, Qt::white);
    const int l = theRect.left(), t = theRect.top(), r = theRect.right(), b = theRect.bottom();
    const int w = r - l, h = b - t;
    const TNXWStyleInfo style = Style();
    if (TOType == 1) {
        Canvas.setPen(CreateStylePen(LineColor, LineWidth, LineStyle));
        Canvas.drawLine(l + 1, (t + b) / 2, r - 1, (t + b) / 2);
    } else if (TOType == 2) {
        const QRect inner(QPoint(l + 1, t + 1), QPoint(r - 1, b - 1));
        const int iw = inner.right() - inner.left(), ih = inner.bottom() - inner.top();
        QRect box;
        if (LargeExample) {
            box = QRect(QPoint((inner.left() + inner.right()) / 2 + 1, inner.top() + 1),
                        QPoint(inner.right() - 1, inner.bottom() - 1));
        } else {
            // A small box that starts at 5/8 of the width and 1/4 of the height, a quarter of the
            // width wide and half the height tall.
            const QPoint corner(inner.left() + 5 * iw / 8, inner.top() + ih / 4);
            box = QRect(corner, QPoint(corner.x() + iw / 4, corner.y() + ih / 2));
        }
        DrawStyleAreaBox(Canvas, box, style);
    } else if (PointStyle == kvpsCustom) {
        // Custom point styles show their text, starting a sixth across and two thirds down.
        DrawTextLabel(Canvas, QPointF(l + w / 6, b - h / 3), PointText, Canvas.font(), LineColor, false);
    } else {
        DrawStyleMarker(Canvas, style, l + w / 2, (t + b) / 2, h / 2 - 1, Canvas.font());
    }
}
