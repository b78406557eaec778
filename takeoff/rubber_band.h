#pragma once
// The elastic lines between the last placed point and the pointer while a takeoff is digitized. They are drawn on
// the viewer's back buffer, which keeps the pixels under them, so the drawing is never repainted for a band move:
// erasing the band puts those pixels back (except where something else was painted over the band meanwhile). The
// band is drawn to show on any plan without hiding it: a light halo, then the line multiplied into the plan, so
// that paper takes the band's colour and a dark line of the plan under it stays dark. The owner converts drawing
// points to screen points for it and hands it the buffer's painter; the band tells which part of the buffer it
// changes, so that the viewer shows only that part.

#include "core/vocabulary.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <functional>
#include <vector>

class QPainter;

// Converts a drawing point to a screen point of the canvas (the draw list's own converter also says whether the
// point is rotated; the band has nothing to rotate).
using TBandScaledPointEvent = std::function<void(double X, double Y, QPoint &P, void *Sender)>;

// The painter of the back buffer the band draws on, asked for just before each drawing: first with an empty
// region (to learn the buffer), then with the region of the buffer the drawing changes, which is then all that
// needs showing. A painter on a QImage of 32 bits a pixel whose pixels are its own: on anything else the pixels
// under the band could not be kept, and a band that could not be erased is not drawn at all. nullptr: nothing is
// drawn.
using TBandCanvasEvent = std::function<QPainter *(const QRegion &Changed)>;

// The pixels a polyline of the given pen width can touch within a buffer of the given size: small rectangles
// along each segment, so a long diagonal line names far fewer pixels than its bounding box holds.
QRegion PolylineRegion(const QPoint *Points, int Count, int Width, const QSize &Bounds);

class TNXWRubberband
{
public:
    TNXWRubberband() = default;
    TNXWRubberband(const TNXWRubberband &) = delete;
    TNXWRubberband &operator=(const TNXWRubberband &) = delete;

    TBandScaledPointEvent OnGetScaledPoint;

    void SetCanvas(TBandCanvasEvent Canvas) { fCanvas = std::move(Canvas); }
    bool HasCanvas() const { return static_cast<bool>(fCanvas); }

    // Erases the band on screen and, when bShow (and Enabled), draws the band pT1 → pT2 (Count ≥ 1) → pT3
    // (Count ≥ 2), with a square around pT2 when bSnap. A call that would draw exactly the band on screen does
    // nothing; a call made while another band operation runs is ignored.
    void Rubberband(const TNXWRealPoint &pT1, const TNXWRealPoint &pT2, const TNXWRealPoint &pT3, bool bShow,
                    bool bSnap, int Count);
    // Erases the band on screen, if any; the snap flag becomes bSnap.
    void BandOff(bool bSnap = false);
    // The buffer was painted anew and the band went with it: it is forgotten without being drawn again (erasing
    // it now would draw it onto the fresh buffer).
    void BufferRepainted();
    // The screen point of a drawing point through OnGetScaledPoint, kept within the device-coordinate range; (0, 0)
    // without a handler.
    QPoint OffsetScalePoint(double X, double Y);

    bool RubberBandOn() const { return fRubberBandOn; }
    int BandCount() const { return fBandCount; }
    // A band begun on another view starts again from no segment; one still on screen is erased as it was drawn.
    void ResetBandCount() { fBandCount = 0; }
    bool Snap() const { return FSnap; }
    TNXWRealPoint RubberBand1() const { return fRubberBand1; }
    TNXWRealPoint RubberBand2() const { return fRubberBand2; }
    TNXWRealPoint RubberBand3() const { return fRubberBand3; }

    // Changing the colour or the width erases the band on screen first.
    TColor LineColor() const { return fLineColor; }
    void SetLineColor(TColor Value);
    int LineWidth() const { return FLineWidth; }
    void SetLineWidth(int Value);
    // While false a call only erases.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }

    // Kept for the owner; the band itself does not use them.
    TNXWRealPoint RubberbandStart() const { return fRubberbandStart; }
    void SetRubberbandStart(const TNXWRealPoint &Value) { fRubberbandStart = Value; }
    TNXWRealPoint RubberbandEnd() const { return fRubberbandEnd; }
    void SetRubberbandEnd(const TNXWRealPoint &Value) { fRubberbandEnd = Value; }
    bool SnapBand() const { return fSnapBand; }
    void SetSnapBand(bool Value) { fSnapBand = Value; }

private:
    // A band as it goes onto the buffer.
    struct Drawn
    {
        QPoint P[3];
        int Count = 0;
        bool Snap = false;
        TColor Color = 0;
        int Width = 1;
    };
    // One rectangle of the buffer the band on screen covers: its pixels before and after the band was drawn.
    struct Saved
    {
        QRect Rect;   // in the painter's units
        QRect Pixels; // the same in the buffer's pixels (twice as many each way at 200 %)
        QImage Under;
        QImage Over;
    };
    QRegion regionOf(const Drawn &Band, const QSize &Bounds) const;
    static void draw(QPainter &Canvas, const Drawn &Band);
    // Puts back the pixels under the band on screen, where the band's own pixels are still there.
    void restoreUnder(QImage &Image);
    // Erases the band on screen (when `erase` is set) and draws `show` (when given) in one showing. Returns whether
    // `show` went on.
    bool paint(const Drawn *erase, const Drawn *show);
    void erase();

    TBandCanvasEvent fCanvas;
    bool fRubberBandOn = false;
    bool fRubberBanding = false;
    TNXWRealPoint fRubberBand1;
    TNXWRealPoint fRubberBand2;
    TNXWRealPoint fRubberBand3;
    int fBandCount = 0;
    bool FSnap = false;
    Drawn fDrawn;
    std::vector<Saved> fSaved;
    TColor fLineColor = 0;
    int FLineWidth = 1;
    bool FEnabled = true;
    TNXWRealPoint fRubberbandStart;
    TNXWRealPoint fRubberbandEnd;
    bool fSnapBand = false;
};
