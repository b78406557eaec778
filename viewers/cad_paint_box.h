#pragma once
// A plain box in which its owner (the print preview) paints part of a drawing: a source rectangle in drawing units
// is mapped onto a destination rectangle in pixels with one factor, in CAD orientation (drawing Y up) or raster
// orientation (Y down), optionally turned by a quarter turn. The box draws nothing itself: it raises OnPaint, and
// the owner draws the drawing and the takeoffs through these conversions. A drag pans the source rectangle.

#include "core/vocabulary.h"
#include "platform/cad/cad_types.h"
#include "platform/vcl/notify_event.h"
#include "platform/vcl/rect.h"

#include <QWidget>

class TNXWCADPaintBox : public QWidget
{
    Q_OBJECT

public:
    explicit TNXWCADPaintBox(QWidget *parent = nullptr);
    ~TNXWCADPaintBox() override;

    TNotifyEvent OnPaint;

    double CnvFactor() const { return fCnvFactor; }
    TFRect DrawingRect() const { return fDrawingRect; }
    void SetDrawingRect(const TFRect &R);
    TFRect SourceRect() const { return fSourceRect; }
    void SetSourceRect(const TFRect &R);
    TFRect OriginalSourceRect() const { return fOriginalSourceRect; }
    TRect DestRect() const { return fDestRect; }
    void SetDestRect(const TRect &R) { fDestRect = R; }
    bool Rotated() const { return fRotated; }
    void SetRotated(bool V);
    bool RasterMode() const { return fRasterMode; }
    void SetRasterMode(bool V) { fRasterMode = V; }
    double Scale() const { return fScale; }
    void SetScale(double V) { fScale = V; }
    double DrawingWidth() const { return fDrawingWidth; }
    double DrawingHeight() const { return fDrawingHeight; }
    double Aspect() const { return fAspect; }
    TFRect IntDrawingRect() const { return fIntDrawingRect; }
    int SizeX() const;
    int SizeY() const;
    int PDFScale() const;
    // The pixel of the drawing origin in raster mode.
    QPoint RasterSourcePt() const;
    // The painter of the paint under way (valid inside OnPaint), else null.
    QPainter *Canvas() const { return fCanvas; }

    // Drawing point to box pixel.
    QPoint PrintDrawingToScreen(const TNXWRealPoint &InPoint, bool Rotated) const;
    // The box coordinate one drawing coordinate gives in PrintDrawingToScreen: when rotated, a drawing X gives the
    // pixel's y and a drawing Y its x.
    int XDrawingToScreen(double DwgX, bool Rotate) const;
    int YDrawingToScreen(double DwgY, bool Rotate) const;
    // Box pixel to drawing coordinate, the inverse of the unrotated mapping.
    double XScreenToDrawing(int ScrnX) const;
    double YScreenToDrawing(int ScrnY) const;
    void getCenter(int &X1, int &Y1) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void computeFactor();

    double fCnvFactor = 0;
    TFRect fDrawingRect;
    TFRect fIntDrawingRect;
    double fDrawingWidth = 0;
    double fDrawingHeight = 0;
    double fAspect = 0;
    TFRect fSourceRect;
    TFRect fOriginalSourceRect;
    TRect fDestRect;
    double fScale = 0;
    QPoint fPanStart{-1, -1};
    bool fRotated = false;
    TNXWRealPoint fCenter;
    bool fRasterMode = false;
    QPainter *fCanvas = nullptr;
};
