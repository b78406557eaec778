/*
 * Paints the control's cursor and ribbon bitmaps with QPainter from a resource name.
 * ControlBitmapResource sends "BITMAP_n" names to pictureBitmap, which draws picture n on a
 * 32-pixel RGB image. Every other name is split by parseCursorName into a base-name index, a mask
 * or XOR kind, a size and a blue variant, and cursorBitmap draws it. A cursor is painted in up to
 * two passes on a grid centred on its hot spot: the halo pass gives the white border and the ink
 * pass the shape. A mask gets only the halo and becomes a one-bit image. Names that match nothing
 * give a null QImage.
 */
#include "control/control_resources.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace {

enum class TPass { Halo, Ink };

// The cursor shapes on a 32-unit grid whose origin is the hot spot; the halo pass paints the white border that
// keeps a cursor visible on a dark drawing, the ink pass the shape itself.
void arrowAt(QPainter &p, QPointF tip)
{
    // Points relative to the tip, which sits on the hot spot. The polygon is filled white in both
    // passes, so only the pen set by the caller tells the halo from the ink.
    const QPointF pts[] = {{0, 0}, {0, 16}, {4, 12}, {7, 19}, {10, 18}, {7, 11}, {12, 11}};
    QPolygonF arrow;
    for (const QPointF &q : pts)
        arrow << q + tip;
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
}

// A ring of radius 7 round the hot spot, with a handle toward the lower right. The handle has its
// own pen: in the halo it is 2 wider than the current pen (3 becomes 5), in the ink it is 3 wide
// in the ink colour. save and restore hand the caller's pen back for the marks drawn after it.
void lens(QPainter &p, TPass pass, const QPen &ink)
{
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), 7, 7);
    QPen handle = p.pen();
    handle.setWidthF(pass == TPass::Halo ? handle.widthF() + 2 : 3);
    handle.setColor(pass == TPass::Halo ? Qt::white : ink.color());
    p.save();
    p.setPen(handle);
    p.drawLine(QPointF(5.5, 5.5), QPointF(13, 13));
    p.restore();
}

// Index is the position in TakeoffCursorBaseNames. The caller sets the pen, and an unknown index
// draws nothing.
void paintCursor(QPainter &p, int index, TPass pass, const QPen &ink)
{
    switch (index) {
    case 0: // shadow cross: arms that leave the point itself free
        p.drawLine(QPointF(-15, 0), QPointF(-3, 0));
        p.drawLine(QPointF(3, 0), QPointF(15, 0));
        p.drawLine(QPointF(0, -15), QPointF(0, -3));
        p.drawLine(QPointF(0, 3), QPointF(0, 15));
        // Marks the hot spot itself between the four arms.
        p.drawPoint(QPointF(0, 0));
        break;
    case 1: // cross in a ring
        p.drawLine(QPointF(-12, 0), QPointF(12, 0));
        p.drawLine(QPointF(0, -12), QPointF(0, 12));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), 5, 5);
        break;
    case 2: // full cross with a box
        p.drawLine(QPointF(-15, 0), QPointF(15, 0));
        p.drawLine(QPointF(0, -15), QPointF(0, 15));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(-4, -4, 8, 8));
        break;
    case 3: // select
        arrowAt(p, QPointF(0, 0));
        break;
    case 4: // zoom in
    case 5: // zoom out
        lens(p, pass, ink);
        p.drawLine(QPointF(-3.5, 0), QPointF(3.5, 0));
        if (index == 4)
            p.drawLine(QPointF(0, -3.5), QPointF(0, 3.5));
        break;
    case 6: { // hand: palm and four fingers
        p.setBrush(Qt::white);
        QPainterPath hand;
        hand.addRoundedRect(QRectF(-6, -2, 13, 11), 3, 3);
        // Fingers start at x -6, -2.7, 0.6 and 3.9. The outer two (f 0 and 3) begin 2 lower, at y
        // -8.
        for (int f = 0; f < 4; ++f)
            hand.addRoundedRect(QRectF(-6 + f * 3.3, -10 + (f == 0 || f == 3 ? 2 : 0), 3, 10), 1.5, 1.5);
        hand.addRoundedRect(QRectF(-10, 0, 5, 3), 1.5, 1.5);
        // simplified merges the overlapping palm, finger and thumb rectangles into one outline, so
        // no inner edges are stroked.
        p.drawPath(hand.simplified());
        break;
    }
    case 7: // zoom to selection
        lens(p, pass, ink);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(-3.5, -2.5, 7, 5));
        break;
    case 8: // edit: pointer with a grip
        arrowAt(p, QPointF(0, 0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 13, 6, 6));
        break;
    default:
        break;
    }
}

// Index -1 marks a name that gives no cursor. Size 32 is used when the name carries no size
// suffix.
struct TCursorName
{
    int Index = -1;
    bool Mask = false;
    int Size = 32;
    bool Blue = false;
};

TCursorName parseCursorName(const QString &Name)
{
    // The lazy base name stops at the first "_MASK" or "_XOR" that lets the rest match. For
    // example "NXWCURSOR_ZOOMIN_XOR_48_B" gives index 4, an XOR image, size 48 and blue.
    static const QRegularExpression re(
        QStringLiteral("^(NXWCURSOR[A-Z0-9_]*?)_(MASK|XOR)(_48|_64)?(_B)?$"));
    const QRegularExpressionMatch m = re.match(Name);
    TCursorName n;
    if (!m.hasMatch())
        return n;
    // indexOf gives -1 for a base name not in the list, so the name is refused.
    n.Index = static_cast<int>(TakeoffCursorBaseNames().indexOf(m.captured(1)));
    n.Mask = m.captured(2) == QLatin1String("MASK");
    // mid(1) drops the underscore, so "_64" becomes 64.
    n.Size = m.captured(3).isEmpty() ? 32 : m.captured(3).mid(1).toInt();
    n.Blue = !m.captured(4).isEmpty();
    // A mask has no colour variant.
    if (n.Mask && n.Blue)
        n.Index = -1;
    return n;
}

QImage cursorBitmap(const TCursorName &n)
{
    // k maps the 32-unit grid onto the bitmap. hot is 15 for 32, 23 for 48 and 31 for 64.
    const double k = n.Size / 32.0;
    const int hot = n.Size / 2 - 1;
    const QPen ink(n.Blue ? QColor(0, 0, 255) : QColor(Qt::black), 1.0, Qt::SolidLine, Qt::SquareCap);
    QPen halo(Qt::white, 3.0, Qt::SolidLine, Qt::SquareCap);

    QImage image(n.Size, n.Size, QImage::Format_ARGB32);
    // A mask starts transparent, so only pixels the halo pass paints count. An XOR image starts
    // white.
    image.fill(n.Mask ? Qt::transparent : Qt::white);
    QPainter p(&image);
    // The extra half pixel puts one-pixel lines on pixel centres. The halo pen is scaled with
    // everything else, so it is 6 pixels wide at size 64.
    p.translate(hot + 0.5, hot + 0.5);
    p.scale(k, k);
    p.setPen(halo);
    paintCursor(p, n.Index, TPass::Halo, ink);
    if (!n.Mask) {
        p.setPen(ink);
        paintCursor(p, n.Index, TPass::Ink, ink);
    }
    p.end();
    // The painted image has no transparency left to keep, so alpha is dropped.
    if (!n.Mask)
        return image.convertToFormat(QImage::Format_RGB32);
    QImage mask(n.Size, n.Size, QImage::Format_Mono);
    mask.setColor(0, qRgb(255, 255, 255));
    mask.setColor(1, qRgb(0, 0, 0));
    // Any pixel with some alpha becomes index 1 (black), every other pixel index 0 (white).
    for (int y = 0; y < n.Size; ++y)
        for (int x = 0; x < n.Size; ++x)
            mask.setPixel(x, y, qAlpha(image.pixel(x, y)) > 0 ? 1 : 0);
    return mask;
}

// The pictures of the workbook's ribbon: one for each family of members.
void paintPicture(QPainter &p, int index)
{
    // Drawn straight on the 32-pixel grid with no scaling. sheet is the page shape shared by
    // pictures 8, 9, 14, 15 and 16.
    const QColor ink(0x20, 0x30, 0x50);
    p.setPen(QPen(ink, 1.5));
    p.setBrush(Qt::NoBrush);
    const QRectF sheet(7, 4, 18, 24);
    switch (index) {
    case 0: // area
        p.setBrush(QColor(0x6c, 0xb0, 0x5a));
        p.drawPolygon(QPolygonF({{4, 24}, {10, 6}, {26, 10}, {28, 26}}));
        break;
    case 1: // continuous length
        p.drawPolyline(QPolygonF({{4, 26}, {12, 10}, {20, 20}, {28, 6}}));
        for (QPointF q : {QPointF(4, 26), QPointF(12, 10), QPointF(20, 20), QPointF(28, 6)})
            p.drawEllipse(q, 1.5, 1.5);
        break;
    case 2: // section length
        p.drawLine(QPointF(4, 26), QPointF(12, 14));
        p.drawLine(QPointF(16, 22), QPointF(28, 8));
        break;
    case 3: // count
        for (QPointF q : {QPointF(8, 8), QPointF(22, 10), QPointF(12, 22), QPointF(24, 24)}) {
            p.drawLine(q + QPointF(-3, -3), q + QPointF(3, 3));
            p.drawLine(q + QPointF(-3, 3), q + QPointF(3, -3));
        }
        break;
    case 4: // scale
    case 5: // change scale
        p.setBrush(QColor(0xf0, 0xd0, 0x60));
        p.drawRect(QRectF(3, 12, 26, 8));
        // Ticks at 6, 10 … 26. Those where t % 8 == 2 (10, 18, 26) reach 17, the rest 15.
        for (int t = 6; t < 28; t += 4)
            p.drawLine(QPointF(t, 12), QPointF(t, t % 8 == 2 ? 17 : 15));
        if (index == 5) {
            p.drawLine(QPointF(8, 6), QPointF(24, 6));
            p.drawLine(QPointF(24, 6), QPointF(20, 3));
            p.drawLine(QPointF(24, 6), QPointF(20, 9));
        }
        break;
    case 6: // change style
        p.setBrush(QColor(0xd0, 0x40, 0x40));
        p.drawRect(QRectF(4, 4, 10, 10));
        p.setBrush(QColor(0x40, 0x70, 0xd0));
        p.drawRect(QRectF(18, 4, 10, 10));
        p.setBrush(QColor(0x40, 0xa0, 0x50));
        p.drawRect(QRectF(4, 18, 10, 10));
        p.setBrush(QColor(0xe0, 0xc0, 0x40));
        p.drawRect(QRectF(18, 18, 10, 10));
        break;
    case 7: // open drawing
        p.setBrush(QColor(0xf0, 0xc8, 0x60));
        p.drawPolygon(QPolygonF({{3, 8}, {12, 8}, {14, 11}, {29, 11}, {29, 27}, {3, 27}}));
        break;
    case 8: // select drawing
    case 9: // manage drawings
    case 14: // replace drawing
    case 15: // new project
    case 16: // reference file
        p.setBrush(Qt::white);
        if (index == 9)
            p.drawRect(sheet.translated(4, -2));
        p.drawRect(sheet);
        if (index == 8)
            p.drawPolygon(QPolygonF({{14, 12}, {14, 24}, {17, 21}, {20, 26}, {22, 25}, {19, 20}, {23, 20}}));
        if (index == 14) {
            p.drawLine(QPointF(11, 12), QPointF(21, 12));
            p.drawLine(QPointF(21, 20), QPointF(11, 20));
        }
        if (index == 15) {
            p.drawLine(QPointF(16, 10), QPointF(16, 22));
            p.drawLine(QPointF(10, 16), QPointF(22, 16));
        }
        if (index == 16) {
            p.drawEllipse(QRectF(10, 12, 7, 5));
            p.drawEllipse(QRectF(15, 16, 7, 5));
        }
        break;
    case 10: // print
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 4, 14, 8));
        p.setBrush(QColor(0xb0, 0xb8, 0xc8));
        p.drawRect(QRectF(4, 12, 24, 10));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 20, 14, 8));
        break;
    case 11: // setup
        for (int t = 0; t < 8; ++t) {
            // Eight spokes, one every 45 degrees, from radius 8 to 13. The body circle drawn next
            // covers their inner ends.
            const double a = t * M_PI / 4;
            p.drawLine(QPointF(16 + 8 * std::cos(a), 16 + 8 * std::sin(a)),
                       QPointF(16 + 13 * std::cos(a), 16 + 13 * std::sin(a)));
        }
        p.setBrush(QColor(0xb0, 0xb8, 0xc8));
        p.drawEllipse(QPointF(16, 16), 8, 8);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 16), 3, 3);
        break;
    case 12: // about
    case 13: { // help
        p.setBrush(QColor(0x40, 0x70, 0xd0));
        p.drawEllipse(QPointF(16, 16), 13, 13);
        QFont f = p.font();
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        // The pen turns white only for the letter. The disc above keeps the ink outline.
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, index == 12 ? QStringLiteral("i") : QStringLiteral("?"));
        break;
    }
    case 17: // display takeoffs
        p.drawEllipse(QRectF(3, 9, 26, 14));
        p.setBrush(ink);
        p.drawEllipse(QPointF(16, 16), 4, 4);
        break;
    case 18: // clear
        p.setPen(QPen(QColor(0xc0, 0x30, 0x30), 3));
        p.drawLine(QPointF(7, 7), QPointF(25, 25));
        p.drawLine(QPointF(7, 25), QPointF(25, 7));
        break;
    case 19: // legend
        for (int r = 0; r < 3; ++r) {
            const QColor c[] = {QColor(0xd0, 0x40, 0x40), QColor(0x40, 0x70, 0xd0), QColor(0x40, 0xa0, 0x50)};
            p.setPen(QPen(c[r], 3));
            p.drawLine(QPointF(4, 8 + r * 8), QPointF(12, 8 + r * 8));
            p.setPen(QPen(ink, 1.5));
            p.drawLine(QPointF(16, 8 + r * 8), QPointF(28, 8 + r * 8));
        }
        break;
    default:
        break;
    }
}

QImage pictureBitmap(int index)
{
    QImage image(32, 32, QImage::Format_RGB32);
    // Every pixel the picture leaves unpainted keeps ControlPictureMaskColor.
    image.fill(QColor::fromRgb(ControlPictureMaskColor));
    QPainter p(&image);
    // With antialiasing off, no edge pixel blends a drawn colour with the background colour.
    p.setRenderHint(QPainter::Antialiasing, false);
    paintPicture(p, index);
    return image;
}

} // namespace

const QStringList &TakeoffCursorBaseNames()
{
    // The order fixes the index paintCursor switches on: NXWCURSOR1 is 0 and NXWCURSOR_EDIT is 8.
    static const QStringList names = {
        QStringLiteral("NXWCURSOR1"),       QStringLiteral("NXWCURSOR2"),        QStringLiteral("NXWCURSOR3"),
        QStringLiteral("NXWCURSOR_SEL"),    QStringLiteral("NXWCURSOR_ZOOMIN"),  QStringLiteral("NXWCURSOR_ZOOMOUT"),
        QStringLiteral("NXWCURSOR_HAND"),   QStringLiteral("NXWCURSOR_ZOOM_SEL"), QStringLiteral("NXWCURSOR_EDIT"),
    };
    return names;
}

QImage ControlBitmapResource(const QString &Name)
{
    if (Name.startsWith(QLatin1String("BITMAP_"))) {
        bool ok = false;
        const int index = Name.mid(7).toInt(&ok);
        // Rebuilding the name from the number refuses forms that toInt still accepts, such as
        // "BITMAP_07".
        if (ok && index >= 0 && index < ControlPictureCount && Name == QStringLiteral("BITMAP_%1").arg(index))
            return pictureBitmap(index);
        return QImage();
    }
    const TCursorName n = parseCursorName(Name);
    // Unknown names, and masks asked for in blue, give a null image.
    return n.Index < 0 ? QImage() : cursorBitmap(n);
}
