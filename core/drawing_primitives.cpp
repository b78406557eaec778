#include "core/drawing_primitives.h"

#include "core/geometry_rings.h"
#include "platform/gdi/gdi.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/image_list.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <numbers>
#include <unordered_map>

namespace {

QColor argbColour(TColor colour, bool white)
{
    return white ? QColor::fromRgba(0xFFFFFFFFu) : QColor::fromRgba(ColorToARGB(colour));
}

// The marker's pen and no brush, the painter's own pen and brush back afterwards.
class MarkerPen
{
public:
    MarkerPen(QPainter &p, const QPen &pen) : fKeep(p)
    {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    }

private:
    PenBrushKeeper fKeep;
};

// A closed outline (the painter's brush is off), joined at its corners.
void outline(QPainter &p, std::initializer_list<QPoint> points)
{
    p.drawPolygon(QPolygon(QList<QPoint>(points)));
}

// The platform's multiply-then-divide: rounded, halves away from zero.
int mulDiv(int value, int numerator, int denominator)
{
    return static_cast<int>(std::llround(static_cast<double>(value) * numerator / denominator));
}

// The value of a hexadecimal digit, -1 for any other character (signs, blanks and non-ASCII digits included).
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

quint32 ColorToARGB(TColor colour)
{
    const auto c = static_cast<quint32>(colour);
    const quint32 red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
    return 0xFF000000u + red * 0x10000u + green * 0x100u + blue;
}

QPen CreateStylePen(TColor colour, double width, int style)
{
    return CreateStylePenEx(colour, width, style, false);
}

QPen CreateStylePenEx(TColor colour, double width, int style, bool white)
{
    return SharedStylePen(colour, width, style, white);
}

const QPen &SharedStylePen(TColor colour, double width, int style, bool white)
{
    // A cell asks for the same pen figure after figure: handing out one shared pen spares building it again and
    // lets the painter see at once that its pen did not change.
    struct Last {
        quint32 argb = 0;
        double width = -1;
        int style = 0;
        QPen pen;
    };
    thread_local Last last;
    const quint32 argb = argbColour(colour, white).rgba();
    if (argb == last.argb && width == last.width && style == last.style)
        return last.pen;
    QPen pen(QColor::fromRgba(argb));
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    GdiDashStyle dash = GdiDashStyle::Solid;
    switch (style) {
    case 1:
        dash = GdiDashStyle::Dash;
        break;
    case 2:
        dash = GdiDashStyle::Dot;
        break;
    case 3:
        dash = GdiDashStyle::DashDot;
        break;
    case 4:
        dash = GdiDashStyle::DashDotDot;
        break;
    default:
        break;
    }
    if (dash != GdiDashStyle::Solid)
        pen.setDashPattern(GdiDashPattern(dash));
    last = Last{argb, width, style, pen};
    return last.pen;
}

int FillCodeToHatchStyle(int fillCode)
{
    if (fillCode == 0 || fillCode == 1)
        return ghsHorizontal;
    if (fillCode >= 2 && fillCode <= 9)
        return fillCode - 2;
    if (fillCode == 255)
        return ghs20Percent;
    if (fillCode >= 10 && fillCode <= GdiHatchStyleCount)
        return fillCode - 1;
    return ghsHorizontal;
}

QBrush CreateFillHatchBrush(TColor colour, int fillCode, bool white)
{
    return SharedFillHatchBrush(colour, fillCode, white);
}

const QBrush &SharedFillHatchBrush(TColor colour, int fillCode, bool white)
{
    // Every filled area of a repaint asks for its brush; building the pattern tile each time showed in the paint
    // time, so brushes are kept by style and colour. A drawing of thousands of takeoffs may give each its own colour,
    // and emptying the cache every frame would build them all again: it holds that many (a brush is a few hundred
    // bytes) and is simply emptied when it fills up.
    const int style = FillCodeToHatchStyle(fillCode);
    const quint32 argb = argbColour(colour, white).rgba();
    const quint64 key = (quint64(style) << 32) | argb;
    thread_local std::unordered_map<quint64, QBrush> brushes;
    // A cell's parts all ask for the same brush.
    thread_local quint64 lastKey = 0;
    thread_local const QBrush *last = nullptr;
    if (last && key == lastKey)
        return *last;
    if (const auto found = brushes.find(key); found != brushes.end()) {
        lastKey = key;
        last = &found->second;
        return found->second;
    }
    if (brushes.size() >= 16384)
        brushes.clear();
    last = &brushes.emplace(key, GdiHatchBrush(style, QColor::fromRgba(argb), QColor::fromRgba(0x00FFFFFFu)))
                .first->second;
    lastKey = key;
    return *last;
}

QBrush CreateFillSolidBrush(TColor colour, bool white)
{
    return QBrush(argbColour(colour, white));
}

QPoint MakeGdiPoint(int x, int y)
{
    return QPoint(x, y);
}

PenBrushKeeper::PenBrushKeeper(QPainter &painter) : fPainter(painter), fPen(painter.pen()), fBrush(painter.brush()) {}

PenBrushKeeper::~PenBrushKeeper()
{
    fPainter.setPen(fPen);
    fPainter.setBrush(fBrush);
}

XorPaintScope::XorPaintScope(QPainter &painter) : fPainter(painter)
{
    fPainter.save();
    fPainter.setRenderHint(QPainter::Antialiasing, false);
    if (GdiNotXorScope::Supported(fPainter))
        fPainter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
}

XorPaintScope::~XorPaintScope()
{
    fPainter.restore();
}

bool OutsidePaintDevice(const QPainter &painter, const QRect &bounds)
{
    return TPaintDeviceArea(painter).Outside(bounds);
}

TPaintDeviceArea::TPaintDeviceArea(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    if (!device)
        return;
    switch (device->devType()) {
    case QInternal::Image:
    case QInternal::Pixmap:
    case QInternal::Widget:
        break;
    default:
        return;
    }
    fJudges = true;
    // Nearly always the painter only moves what it paints (or not even that): the combined transform is built from
    // the world and view transforms only when it does more.
    const QTransform &world = painter.worldTransform();
    fMovesOnly = !painter.viewTransformEnabled() && world.type() <= QTransform::TxTranslate &&
                 device->devicePixelRatio() == 1;
    if (fMovesOnly) {
        fDx = world.dx();
        fDy = world.dy();
    } else {
        fTransform = painter.combinedTransform();
    }
    // Device pixels; a margin of a pixel keeps rounding at the edge on the painting side.
    fArea = QRectF(-1, -1, device->width() + 2, device->height() + 2);
}

bool TPaintDeviceArea::outsideMapped(const QRect &bounds) const
{
    QRectF onDevice;
    if (fMovesOnly)
        onDevice = QRectF(bounds).translated(fDx, fDy);
    else
        onDevice = fTransform.isIdentity() ? QRectF(bounds) : fTransform.mapRect(QRectF(bounds));
    return !onDevice.intersects(fArea);
}

void DrawMarkerCross(QPainter &surface, const QPen &pen, int cx, int cy, int a, int b)
{
    MarkerPen keep(surface, pen);
    surface.drawLine(QPoint(cx - a, cy), QPoint(cx + a + 1, cy));
    surface.drawLine(QPoint(cx, cy - b), QPoint(cx, cy + b + 1));
}

void DrawMarkerX(QPainter &surface, const QPen &pen, int cx, int cy, int a, int b)
{
    MarkerPen keep(surface, pen);
    surface.drawLine(QPoint(cx - a, cy - b), QPoint(cx + a + 1, cy + b + 1));
    // Qt leaves out the right-hand end pixel of a thin line whichever way the line is given, so the rising stroke
    // is given from its lower left end to cover (cx - a, cy + b) .. (cx + a, cy - b).
    surface.drawLine(QPoint(cx - a, cy + b), QPoint(cx + a + 1, cy - b - 1));
}

void DrawMarkerBox(QPainter &surface, const QPen &pen, int cx, int cy, int a, int b)
{
    MarkerPen keep(surface, pen);
    surface.drawRect(QRectF(cx - a, cy - b, 2 * a, 2 * b));
}

void DrawMarkerCircle(QPainter &surface, const QPen &pen, int cx, int cy, int a, int b)
{
    MarkerPen keep(surface, pen);
    surface.drawEllipse(QRectF(cx - a, cy - b, 2 * a, 2 * b));
}

void DrawMarkerTriangle(QPainter &surface, const QPen &pen, int cx, int cy, int a, int b)
{
    MarkerPen keep(surface, pen);
    outline(surface, {QPoint(cx, cy - b), QPoint(cx + a, cy + b), QPoint(cx - a, cy + b)});
    // A thin stroke leaves out the last pixel of each side in Qt's own order (rightmost, else lowest), and the
    // lower right corner is the last pixel of both sides that meet there.
    if (pen.widthF() <= 1)
        surface.drawPoint(cx + a, cy + b);
}

void DrawMarkerDiamond(QPainter &surface, const QPen &pen, int cx, int cy, int a, int b)
{
    MarkerPen keep(surface, pen);
    outline(surface, {QPoint(cx, cy + b), QPoint(cx + a, cy), QPoint(cx, cy - b), QPoint(cx - a, cy)});
}

void DrawPointStyleMarkers(QPainter &surface, const QPen &pen, TKVPointStyle style, int cx, int cy, int a, int b)
{
    switch (style) {
    case kvpsCross: DrawMarkerCross(surface, pen, cx, cy, a, b); break;
    case kvpsX: DrawMarkerX(surface, pen, cx, cy, a, b); break;
    case kvpsBox: DrawMarkerBox(surface, pen, cx, cy, a, b); break;
    case kvpsCircle: DrawMarkerCircle(surface, pen, cx, cy, a, b); break;
    case kvpsTriangle: DrawMarkerTriangle(surface, pen, cx, cy, a, b); break;
    case kvpsDiamond: DrawMarkerDiamond(surface, pen, cx, cy, a, b); break;
    case kvpsBoxCross:
        DrawMarkerBox(surface, pen, cx, cy, a, b);
        DrawMarkerCross(surface, pen, cx, cy, a, b);
        break;
    case kvpsBoxX:
        DrawMarkerBox(surface, pen, cx, cy, a, b);
        DrawMarkerX(surface, pen, cx, cy, a, b);
        break;
    case kvpsCircleCross:
        DrawMarkerCircle(surface, pen, cx, cy, a, b);
        DrawMarkerCross(surface, pen, cx, cy, a, b);
        break;
    case kvpsCircleX:
        DrawMarkerCircle(surface, pen, cx, cy, a, b);
        DrawMarkerX(surface, pen, cx, cy, a, b);
        break;
    case kvpsDiamondCross:
        DrawMarkerDiamond(surface, pen, cx, cy, a, b);
        DrawMarkerCross(surface, pen, cx, cy, a, b);
        break;
    case kvpsDiamondX:
        DrawMarkerDiamond(surface, pen, cx, cy, a, b);
        DrawMarkerX(surface, pen, cx, cy, a, b);
        break;
    case kvpsCustom: break;
    }
}

QFont TextLabelFont(const QFont &font)
{
    QFont f;
    const QString family = font.family();
    f.setFamily(QFontDatabase::families().contains(family, Qt::CaseInsensitive) ? family
                                                                                : QStringLiteral("Arial"));
    f.setBold(true);
    const int size = font.pointSize() > 0 ? font.pointSize() : font.pixelSize();
    f.setPixelSize(std::max(size, 1));
    return f;
}

void DrawTextLabel(QPainter &surface, QPointF anchor, const QString &text, const QFont &font, TColor colour,
                   bool withCross)
{
    if (text.isEmpty())
        return;
    const QFont labelFont = TextLabelFont(font);
    const QFontMetricsF metrics(labelFont, surface.device());
    const QSizeF size = metrics.size(0, text);
    // The text sits above the anchor.
    const QRectF box(anchor.x(), anchor.y() - size.height(), size.width(), size.height());
    const QColor c = QColor::fromRgba(ColorToARGB(colour));

    const tvxl::PainterState keep(surface);
    surface.fillRect(box, QColor(255, 255, 255, kTextLabelBackingAlpha));
    // The rim: the letters' outlines stroked in white, about a pixel and a half beyond each side of a stroke.
    QPainterPath letters;
    letters.addText(QPointF(box.left(), box.top() + metrics.ascent()), labelFont, text);
    {
        const tvxl::PainterState rim(surface);
        surface.setClipRect(box, Qt::IntersectClip);
        surface.setRenderHint(QPainter::Antialiasing, true);
        surface.strokePath(letters, QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    surface.setFont(labelFont);
    surface.setPen(c);
    surface.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
    if (withCross) {
        QPen pen(c);
        pen.setWidth(1);
        surface.setPen(pen);
        const double h = size.height() / 2;
        surface.drawLine(QPointF(anchor.x() - h, anchor.y()), QPointF(anchor.x() + h, anchor.y()));
        surface.drawLine(QPointF(anchor.x(), anchor.y() - h), QPointF(anchor.x(), anchor.y() + h));
    }
}

void ArcFromThreePoints(RXYCoord p1, RXYCoord p2, RXYCoord p3, RCircle &circle, int &segments, double &startAngle,
                        double &endAngle, double &sweep)
{
    int n = 0;
    double t1 = 0, t3 = 0, s = 0;
    ArcSweep(p1, p2, p3, circle, n, t1, t3, s);
    if (circle.R == -1)
        return;
    startAngle = t1;
    endAngle = t3;
    sweep = s;
    segments = std::max(3, static_cast<int>(std::trunc(std::abs(s * 145 / (2 * std::numbers::pi)))));
}

bool ControlPointToLocal(const QWidget *control, QPoint &point)
{
    if (!control)
        return false;
    const QRect g = control->geometry();
    const int right = g.x() + g.width();
    const int bottom = g.y() + g.height();
    if (point.x() < g.x() || point.x() > right || point.y() < g.y() || point.y() > bottom)
        return false;
    point -= g.topLeft();
    return true;
}

QString ByteToBitString(quint8 value)
{
    QString s(8, QLatin1Char('0'));
    for (int i = 0; i < 8; ++i)
        if (value & (0x80 >> i))
            s[i] = QLatin1Char('1');
    return s;
}

QString BitStringToHex(const QString &bits)
{
    QString out;
    out.reserve((bits.size() + 7) / 8 * 2);
    for (qsizetype at = 0; at < bits.size(); at += 8) {
        int value = 0;
        for (int i = 0; i < 8; ++i) {
            const qsizetype k = at + i;
            value = value * 2 + ((k < bits.size() && bits[k] == QLatin1Char('1')) ? 1 : 0);
        }
        out += QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString HexToBitString(const QString &hex)
{
    QString out;
    out.reserve((hex.size() + 1) / 2 * 8);
    for (qsizetype at = 0; at < hex.size(); at += 2) {
        const qsizetype len = std::min<qsizetype>(2, hex.size() - at);
        int value = 0;
        for (qsizetype k = at; k < at + len && value >= 0; ++k) {
            const int digit = hexValue(hex[k]);
            value = digit < 0 ? -1 : value * 16 + digit;
        }
        out += ByteToBitString(value < 0 ? 0xFF : static_cast<quint8>(value));
    }
    return out;
}

void ScaleImageListDpi(TImageList &list, int inputDpi, int outputDpi, bool showSizes,
                       const TNXWMessageDialogEvent &onMessage)
{
    if (outputDpi == -1) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        outputDpi = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
    }
    if (showSizes && onMessage) {
        qint32 answer = 0;
        onMessage(QString(),
                  QStringLiteral("Input ImageSize: %1 X %2\nInputDPI: %3\nOutputDPI: %4")
                      .arg(list.Height())
                      .arg(list.Width())
                      .arg(inputDpi)
                      .arg(outputDpi),
                  mtInformation, TMsgDlgButtons{mbOK}, 0, mbOK, answer, nullptr);
    }
    if (inputDpi == outputDpi || inputDpi <= 0 || outputDpi <= 0)
        return;
    const int oldW = list.Width(), oldH = list.Height();
    const int newW = mulDiv(oldW, outputDpi, inputDpi);
    const int newH = mulDiv(oldH, outputDpi, inputDpi);
    if (newH <= oldH)
        return;

    std::vector<QImage> images;
    for (int i = 0; i < list.Count(); ++i)
        images.push_back(list.Image(i));
    // The ratio is a whole-number quotient: icons up to twice the resolution keep their pixels and are centred,
    // which keeps 125 % and 150 % screens crisp.
    const bool centre = outputDpi / inputDpi <= 1;
    list.SetSize(newW, newH);
    for (const QImage &source : images) {
        QImage target(newW, newH, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        {
            QPainter p(&target);
            if (centre)
                p.drawImage((newW - source.width()) / 2, (newH - source.height()) / 2, source);
            else
                p.drawImage(QRect(0, 0, newW, newH), source);
        }
        list.Add(target);
    }
}
