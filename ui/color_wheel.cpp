/*
 * Converts between colour values and integer hue (0 to 359), saturation and value (0 to 255), and
 * draws the wheel and value strip images. It also maps clicks on those images back to colours and
 * maps a colour to marker positions. The pick functions read pixels from the drawn images, so a
 * picked colour is whatever was painted there.
 */
#include "ui/color_wheel.h"

#include "platform/common/numbers.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

// V is the largest byte and S is the spread scaled to 255 over V. Red is tested first, so ties
// between bytes pick the earlier branch. For bytes 255, 0, 128, the hue is (0 - 128) * 60 / 255 =
// -30.1, which rounds to -30 and wraps to 330. Greys return with H untouched.
THSVColor RGBToHSV(TColor color)
{
    const int r = ColorRed(color), g = ColorGreen(color), b = ColorBlue(color);
    THSVColor hsv;
    hsv.V = std::max({r, g, b});
    const int delta = hsv.V - std::min({r, g, b});
    hsv.S = hsv.V == 0 ? 0 : RoundHalfEven(delta * 255.0 / hsv.V);
    if (hsv.S == 0)
        return hsv;
    double h;
    if (r == hsv.V)
        h = (g - b) * 60.0 / delta;
    else if (g == hsv.V)
        h = (b - r) * 60.0 / delta + 120;
    else
        h = (r - g) * 60.0 / delta + 240;
    hsv.H = RoundHalfEven(h);
    if (hsv.H < 0)
        hsv.H += 360;
    return hsv;
}

// Integer HSV with sectors of 60 degrees. 15300 is 255 * 60, so s * v * f / 15300 applies s / 255
// and f / 60 together. For h 90, s 255 and v 255, f is 30 and q is 255 - 127 = 128. Sector 1 then
// gives red 128, green 255 and blue 0.
TColor HSVToRGB(int h, int s, int v)
{
    if (s == 0)
        return RGBToColor(v, v, v);
    if (h == 360)
        h = 0;
    const int f = h % 60;
    const int p = (v - s * v / 255) & 0xFF;
    const int q = (v - s * v * f / 15300) & 0xFF;
    const int t = (v - s * v * (60 - f) / 15300) & 0xFF;
    const int vv = v & 0xFF;
    // A negative hue must not land in sector 0 through truncating division.
    switch (h < 0 ? -1 : h / 60) {
    case 0: return RGBToColor(vv, t, p);
    case 1: return RGBToColor(q, vv, p);
    case 2: return RGBToColor(p, vv, t);
    case 3: return RGBToColor(p, q, vv);
    case 4: return RGBToColor(t, p, vv);
    case 5: return RGBToColor(vv, p, q);
    default: return 0;
    }
}

// Each pixel within radius n / 2 of the centre gets a saturation that grows from 0 at the centre
// to 255 at the rim. Its hue comes from its angle. A pixel straight right of the centre has atan2
// equal to pi / 2, so a is 270 and h is 360, which HSVToRGB wraps to 0. Pixels outside the radius
// keep the background.
QImage CreateColorWheelBitmap(int n, int v, const QColor &background)
{
    QImage img(std::max(n, 0), std::max(n, 0), QImage::Format_RGB32);
    img.fill(background);
    const int r = n / 2;
    if (r <= 0)
        return img;
    for (int y = 0; y < n; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        const int dy = y - r;
        for (int x = 0; x < n; ++x) {
            const int dx = x - r;
            if (dx * dx + dy * dy > r * r)
                continue;
            const int s = RoundHalfEven(std::sqrt(double(dx * dx + dy * dy)) * 255 / r);
            // atan2(dx, dy), not atan2(dy, dx): hue 0 lies to the right and hues run counter-clockwise.
            const int a = RoundHalfEven((std::atan2(double(dx), double(dy)) / std::numbers::pi + 1) * 180);
            const int h = a + 90 > 360 ? a - 270 : a + 90;
            const TColor c = HSVToRGB(h, s, v);
            line[x] = qRgb(ColorRed(c), ColorGreen(c), ColorBlue(c));
        }
    }
    return img;
}

// Column x gets grey x * 255 / w, so the last column stays below 255: with w 128, it is 253. A
// width of 0 gives an empty image and the loop never divides.
QImage CreateGreyRamp(int w, int h)
{
    QImage img(std::max(w, 0), std::max(h, 0), QImage::Format_RGB32);
    for (int x = 0; x < img.width(); ++x) {
        const int g = x * 255 / w;
        for (int y = 0; y < img.height(); ++y)
            img.setPixel(x, y, qRgb(g, g, g));
    }
    return img;
}

namespace {

// Draws a one-pixel frame on the image's outer edge.
void outline(QImage &img, QColor c)
{
    QPainter p(&img);
    p.setPen(c);
    p.drawRect(0, 0, img.width() - 1, img.height() - 1);
}

} // namespace

// The wheel is drawn over the already outlined face at WheelOffset. The cross is 9 pixels each way
// and turns white when the value is below 128, so it stays visible on a dark wheel.
QImage DrawWheelImage(int v, const QColor &buttonFace, std::optional<QPoint> cross)
{
    using namespace colorwheel;
    QImage img(ImageSize, ImageSize, QImage::Format_RGB32);
    img.fill(buttonFace);
    outline(img, Qt::black);
    QPainter p(&img);
    p.drawImage(WheelOffset, WheelOffset, CreateColorWheelBitmap(WheelSize, v, buttonFace));
    if (cross) {
        p.setPen(v < 128 ? Qt::white : Qt::black);
        p.drawLine(cross->x() - 4, cross->y(), cross->x() + 4, cross->y());
        p.drawLine(cross->x(), cross->y() - 4, cross->x(), cross->y() + 4);
    }
    return img;
}

// Each ramp column samples the grey ramp at (x - 8) * RampWidth / ramp.width(), which stretches
// RampWidth greys across the ramp. The marker is white over the black left half.
QImage DrawStripImage(const QColor &buttonFace, std::optional<int> markerX)
{
    using namespace colorwheel;
    QImage img(StripWidth, StripHeight, QImage::Format_RGB32);
    img.fill(buttonFace);
    outline(img, Qt::black);
    QPainter p(&img);
    p.fillRect(QRect(1, 1, StripWidth / 2 - 1, StripHeight - 2), Qt::black);
    // The ramp is stretched into (8, 1)-(width - 15, height - 2), right and bottom edges exclusive.
    const QRect ramp(QPoint(8, 1), QPoint(StripWidth - 16, StripHeight - 3));
    const QImage grey = CreateGreyRamp(RampWidth, 1);
    for (int x = ramp.left(); x <= ramp.right(); ++x) {
        const int column = (x - ramp.left()) * RampWidth / ramp.width();
        p.setPen(QColor(grey.pixel(column, 0)));
        p.drawLine(x, ramp.top(), x, ramp.bottom());
    }
    if (markerX) {
        p.setPen(*markerX < StripWidth / 2 ? Qt::white : Qt::black);
        p.drawLine(*markerX, 1, *markerX, StripHeight - 2);
    }
    return img;
}

std::optional<TColor> WheelPick(const QImage &wheelImage, QPoint p)
{
    using namespace colorwheel;
    const int dx = p.x() - PickCentre, dy = p.y() - PickCentre;
    if (dx * dx + dy * dy > PickRadius * PickRadius || !wheelImage.valid(p))
        return std::nullopt;
    return QColorToColor(QColor(wheelImage.pixel(p)));
}

// Presses left of the ramp give black and presses right of it give white. Other points are clamped
// into the image and read back as pixels.
TColor StripPick(const QImage &stripImage, QPoint p)
{
    if (p.x() < 8)
        return 0;
    if (p.x() > 136)
        return 0xFFFFFF;
    if (stripImage.isNull())
        return 0;
    const QPoint q(std::clamp(p.x(), 0, stripImage.width() - 1), std::clamp(p.y(), 0, stripImage.height() - 1));
    return QColorToColor(QColor(stripImage.pixel(q)));
}

// Greys only move the strip marker: StripX is r / 255 * stripWidth, so r 128 on a 200-wide strip
// gives 100. Other colours set the value bar, plus a cross at angle 360 - H, at a distance scaled
// by S up to (width - 17) / 2. With H 0, S 255 and width 100, the cross x is 49.5 + 41.5 = 91.
TColorMarkers PlaceColorMarkers(TColor color, int wheelImageWidth, int stripWidth)
{
    TColorMarkers m;
    const int r = ColorRed(color);
    if (r == ColorGreen(color) && r == ColorBlue(color)) {
        m.StripX = RoundHalfEven(r / 255.0 * stripWidth);
        return m;
    }
    const THSVColor hsv = RGBToHSV(color);
    m.TrackValue = hsv.V;
    const double angle = (360 - hsv.H) * std::numbers::pi / 180;
    const double distance = ((wheelImageWidth - 17) / 2.0) * hsv.S / 255.0;
    const double centre = (wheelImageWidth - 1) / 2.0;
    m.Cross = QPoint(RoundHalfEven(centre + distance * std::cos(angle)),
                     RoundHalfEven(centre + distance * std::sin(angle)));
    return m;
}
