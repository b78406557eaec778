#pragma once
// The few things every painted control draws with: Windows colours turned into opaque colours, pens with the
// program's dash patterns, solid and hatch brushes chosen by a fill code, the count markers, a text label on a
// white box, the arc through three points as the painters draw it, the packed text of layer states, and the
// rescaling of icon lists to the screen resolution. All painting goes through a QPainter on any paint device; pens
// and brushes are values the caller owns.

#include "core/geometry.h"
#include "core/vocabulary.h"

#include <QBrush>
#include <QFont>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>

class QPainter;
class QWidget;
class TImageList;

// 0xFF000000 + the red, green and blue bytes of a Windows colour (red in its low byte); the high byte is ignored.
quint32 ColorToARGB(TColor colour);

// A pen of the colour and width; style code 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, any other code solid.
// Dashes are measured in pen widths; ends are flat, as the stored dash lengths assume.
QPen CreateStylePen(TColor colour, double width, int style);
// As CreateStylePen, in opaque white when white is set.
QPen CreateStylePenEx(TColor colour, double width, int style, bool white);
// The same pen, held for the caller: the reference is good until the next call on this thread. Handing it straight to
// QPainter::setPen spares copying and dropping a pen for every figure painted.
const QPen &SharedStylePen(TColor colour, double width, int style, bool white);

// The hatch style (0 .. 52) of a fill code: 0 and 1 give 0, 2 to 9 give code - 2, 255 gives 8, 10 to 53 give
// code - 1. Codes that name no hatch (negative, 54 to 254, above 255) fall back to 0, the pattern of codes 0 and 1.
int FillCodeToHatchStyle(int fillCode);
// A hatch brush of the fill code's style in the colour (opaque white when white is set) over transparent gaps.
QBrush CreateFillHatchBrush(TColor colour, int fillCode, bool white);
// The same brush, held for the caller: the reference is good until the next call on this thread.
const QBrush &SharedFillHatchBrush(TColor colour, int fillCode, bool white);
QBrush CreateFillSolidBrush(TColor colour, bool white);

QPoint MakeGdiPoint(int x, int y);

// Keeps a painter's pen and brush while one figure is drawn and puts them back at the end of the scope: the
// painters leave the canvas as they found it, without saving and restoring the painter's whole state.
class PenBrushKeeper
{
public:
    explicit PenBrushKeeper(QPainter &painter);
    ~PenBrushKeeper();
    PenBrushKeeper(const PenBrushKeeper &) = delete;
    PenBrushKeeper &operator=(const PenBrushKeeper &) = delete;

private:
    QPainter &fPainter;
    QPen fPen;
    QBrush fBrush;
};

// While alive, the painter draws without antialiasing and, where its device takes raster operations (a 32-bit
// image), in XOR mode, so that drawing an outline a second time erases it; elsewhere the outline is simply drawn.
// The painter's whole state comes back at the end of the scope.
class XorPaintScope
{
public:
    explicit XorPaintScope(QPainter &painter);
    ~XorPaintScope();
    XorPaintScope(const XorPaintScope &) = delete;
    XorPaintScope &operator=(const XorPaintScope &) = delete;

private:
    QPainter &fPainter;
};

// True when nothing painted inside bounds (logical coordinates, the pen's reach included) can show on the painter's
// image, pixmap or widget: such a figure need not be painted at all. Other devices (printers, PDF) always paint.
bool OutsidePaintDevice(const QPainter &painter, const QRect &bounds);

// The same judgement with the painter's device and transform looked up once, for a frame that asks it for thousands
// of figures while the painter's transform stays as it is.
class TPaintDeviceArea
{
public:
    explicit TPaintDeviceArea(const QPainter &painter);
    bool Outside(const QRect &bounds) const
    {
        if (!fJudges)
            return false;
        // The figures' boxes are moved and compared as they stand: the overlap test of two rectangles of some size.
        if (fMovesOnly && bounds.width() > 0 && bounds.height() > 0) {
            const qreal l = bounds.x() + fDx, t = bounds.y() + fDy;
            return !(l < fArea.right() && fArea.left() < l + bounds.width() && t < fArea.bottom() &&
                     fArea.top() < t + bounds.height());
        }
        return outsideMapped(bounds);
    }

private:
    bool outsideMapped(const QRect &bounds) const;

    bool fJudges = false;    // an image, pixmap or widget
    bool fMovesOnly = false; // the painter only moves what it paints, by (fDx, fDy)
    qreal fDx = 0, fDy = 0;
    QTransform fTransform;
    QRectF fArea;
};

// Count markers around (cx, cy) with half-sizes a (across) and b (down), drawn with the pen; the painter's pen and
// brush are left as they were. The cross and the X reach one pixel past the far end so that they cover the same
// number of pixels on both sides of the centre.
void DrawMarkerCross(QPainter &surface, const QPen &pen, int cx, int cy, int a, int b);
void DrawMarkerX(QPainter &surface, const QPen &pen, int cx, int cy, int a, int b);
void DrawMarkerBox(QPainter &surface, const QPen &pen, int cx, int cy, int a, int b);
void DrawMarkerCircle(QPainter &surface, const QPen &pen, int cx, int cy, int a, int b);
void DrawMarkerTriangle(QPainter &surface, const QPen &pen, int cx, int cy, int a, int b);
void DrawMarkerDiamond(QPainter &surface, const QPen &pen, int cx, int cy, int a, int b);
// The markers of a count symbol style about (cx, cy), the second over the first for the combined styles. The custom
// style is a text label, not a marker: nothing is drawn for it.
void DrawPointStyleMarkers(QPainter &surface, const QPen &pen, TKVPointStyle style, int cx, int cy, int a, int b);

// The font a text label is drawn in: the font's family, or "Arial" when no such family is installed; bold; the
// point size taken as a size in pixels.
QFont TextLabelFont(const QFont &font);
// The text in the colour on a light box whose bottom left corner is the anchor; with cross, a cross of the box's
// height centred on the anchor. Nothing for an empty text. The box lightens what lies under it, so that a plan's own
// text there stays readable, and a white rim around the letters keeps the label readable over any plan.
constexpr int kTextLabelBackingAlpha = 120;
void DrawTextLabel(QPainter &surface, QPointF anchor, const QString &text, const QFont &font, TColor colour,
                   bool withCross);

// The arc from P1 through P2 to P3 for painting: circle, segment count (145 per full turn, truncated, at least 3),
// start and end angles and sweep in radians (positive counter-clockwise). Collinear or coincident points give the
// circle a radius of -1 and leave every other output unchanged.
void ArcFromThreePoints(RXYCoord p1, RXYCoord p2, RXYCoord p3, RCircle &circle, int &segments, double &startAngle,
                        double &endAngle, double &sweep);

// When the point (in the coordinates of the control's parent) lies on the control, both edges included (the right
// edge at left + width, the bottom at top + height), makes it local to the control and returns true; otherwise
// returns false and leaves it.
bool ControlPointToLocal(const QWidget *control, QPoint &point);

// Layer-state texts: one "1"/"0" per layer, packed as two upper-case hexadecimal digits per eight layers, the first
// layer in the most significant bit. Any character but "1" counts as 0; a short last group is padded with 0. A
// pair (or last single character) that is not hexadecimal unpacks as eight "1" (all shown).
QString ByteToBitString(quint8 value);
QString BitStringToHex(const QString &bits);
QString HexToBitString(const QString &hex);

// Rescales the icons of a list drawn for inputDpi to outputDpi (-1: the primary screen's). Only enlarges: up to
// twice the resolution the old icons are centred in the larger size, beyond it they are stretched over it. With
// showSizes the sizes are first told through onMessage (an information message; nothing when it is not assigned),
// since core shows nothing itself.
void ScaleImageListDpi(TImageList &list, int inputDpi, int outputDpi, bool showSizes,
                       const TNXWMessageDialogEvent &onMessage = {});
