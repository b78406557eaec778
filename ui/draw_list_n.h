#pragma once
// The draw list the takeoff window, the drawing manager and the print preview create: the on-screen draw list with
// a measuring grid painted under the takeoffs, printed points mapped by the owner's viewer (one event for CAD
// drawings, one for raster and PDF drawings), a hit radius of its own, and the drawing image printed by the owner.

#include "ui/draw_list_os.h"

#include <QRectF>

// Drawing point to device point.
using TGetCADPointEvent = std::function<void(int &X, int &Y, double dwgX, double dwgY, void *Sender)>;

class TNXWAdvDrawListN : public TNXWAdvDrawListOS
{
public:
    explicit TNXWAdvDrawListN(QWidget *Owner = nullptr);

    // The current drawing's grid switch and spacing (real-world units of its scale).
    bool DrawGrid() const;
    void SetDrawGrid(bool Value);
    double GridSize() const;
    void SetGridSize(double Value);
    TColor GridColor = 0xC0DCC0;
    TNXWRealPoint GridStart;
    TNXWRealPoint GridEnd;
    // A grid denser than this many lines across is not painted: it would only grey the drawing and take long.
    static constexpr int MaxGridLines = 2000;

    // Hit radius of TestPoint, in drawing units.
    double SelectRadius() const { return fOwnSelectRadius; }
    void SetSelectRadius(double Value) { fOwnSelectRadius = Value; }
    bool IsPDF = false;
    QRectF SourceRect;
    TGetCADPointEvent OnGetCADPoint;
    TGetCADPointEvent OnGetRasterPoint;

    void ChangeDrawingIndex() {}
    void Draw() override;
    QPoint PrintPoint(double x, double y) override;
    void TestPoint(double X, double Y) override;
    void PrintDrawingImage(int lPageWidth, int lPageHeight, double nPixelX, double nPixelY, bool bRotate,
                           double OriginX, double OriginY, QRect View) override;

    // Spacing of the grid in drawing units; false for a spacing that is not a positive number.
    bool GridSpacing(double &dx, double &dy) const;

protected:
    void paintGrid();

private:
    double fOwnSelectRadius = 5;
};
