#pragma once
// Pixel logic of the colour dialog's hue/saturation wheel and value strip. The conversions are integer ones on
// purpose: a colour picked on the wheel must give back the same hue and saturation whenever the dialog converts it
// again, which QColor's floating-point HSV does not promise. Colours are Windows colour values (red in the low byte).

#include "core/vocabulary.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <optional>

// Windows colour value from its three bytes, and the bytes back (the high byte is ignored: system colours are
// resolved by the painter, not here).
constexpr TColor RGBToColor(int r, int g, int b)
{
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}
constexpr int ColorRed(TColor c) { return int(c & 0xFF); }
constexpr int ColorGreen(TColor c) { return int((c >> 8) & 0xFF); }
constexpr int ColorBlue(TColor c) { return int((c >> 16) & 0xFF); }
// The painting colour of a Windows colour value.
inline QColor ColorToQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }
inline TColor QColorToColor(const QColor &c) { return RGBToColor(c.red(), c.green(), c.blue()); }

struct THSVColor
{
    int H = 0; // whole degrees, 0 to 359
    int S = 0; // 0 to 255
    int V = 0; // 0 to 255
    bool operator==(const THSVColor &) const = default;
};

THSVColor RGBToHSV(TColor color);
// Hue 360 counts as 0; a hue outside 0..360 gives black.
TColor HSVToRGB(int h, int s, int v);

// The n by n wheel for value v on a background: hue round the centre, saturation growing outwards.
QImage CreateColorWheelBitmap(int n, int v, const QColor &background);
// The w by h ramp from black towards white, column by column.
QImage CreateGreyRamp(int w, int h);

// Geometry of the dialog's two pictures.
namespace colorwheel {
constexpr int ImageSize = 144;     // the wheel picture is ImageSize by ImageSize
constexpr int WheelSize = 129;     // the wheel bitmap inside it, at (WheelOffset, WheelOffset)
constexpr int WheelOffset = 8;
constexpr int PickCentre = 72;     // a click within PickRadius of (PickCentre, PickCentre) picks a colour
constexpr int PickRadius = 64;
constexpr int StripWidth = 144;
constexpr int StripHeight = 24;
constexpr int RampWidth = 128;
} // namespace colorwheel

// The wheel picture: button-face fill, black outline, the wheel for value v at (8, 8), and optionally a cross
// (white on dark wheels, else black) at a point.
QImage DrawWheelImage(int v, const QColor &buttonFace, std::optional<QPoint> cross);
// The value strip: button-face fill, black outline, black left part, the grey ramp, and optionally a marker line.
QImage DrawStripImage(const QColor &buttonFace, std::optional<int> markerX);

// The colour a left-button release on the wheel picks: the pixel under the pointer when it lies within the pick
// radius, nothing otherwise.
std::optional<TColor> WheelPick(const QImage &wheelImage, QPoint p);
// The colour a release on the strip picks: black left of x = 8, white right of x = 136, else the pixel.
TColor StripPick(const QImage &stripImage, QPoint p);

// Where the markers go for a selection: a grey puts the strip marker and clears the cross; any other colour sets the
// value bar and puts the cross at the colour's hue and saturation.
struct TColorMarkers
{
    std::optional<QPoint> Cross;
    std::optional<int> StripX;
    std::optional<int> TrackValue;
};
TColorMarkers PlaceColorMarkers(TColor color, int wheelImageWidth = colorwheel::ImageSize,
                                int stripWidth = colorwheel::StripWidth);
