#pragma once
// The box the takeoff preview shows a page's drawing and takeoffs in, and the seam through which CAD drawings come
// in. A part of the drawing (the source rectangle, drawing units) is mapped onto a destination rectangle (pixels of
// the box on screen, dots of the page when printing) with one factor; the preview paints into the box in its OnPaint
// and maps takeoff points through PrintDrawingToScreen, on screen and on paper alike.
//
// TRasterPreviewBox maps raster and PDF page images (Y down). CAD drawings need the CAD paint box and a hidden CAD
// view of the viewers' layer: TCADPreviewParts carries both, made by the registered factory (by default
// MakeCADPreviewParts, printing/cad_preview.h); with the factory cleared a CAD drawing cannot be previewed.

#include "core/vocabulary.h"
#include "platform/cad/cad_types.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class QPainter;
class TNXWCustomViewer;

class IPreviewPaintBox
{
public:
    virtual ~IPreviewPaintBox() = default;
    virtual QWidget *Widget() = 0;
    // The whole drawing; setting it also sets the source rectangle.
    virtual TFRect DrawingRect() const = 0;
    virtual void SetDrawingRect(const TFRect &Value) = 0;
    // Ignored while the destination is empty or for an area below 1e-10.
    virtual TFRect SourceRect() const = 0;
    virtual void SetSourceRect(const TFRect &Value) = 0;
    // The source rectangle as last set.
    virtual TFRect OriginalSourceRect() const = 0;
    // The factor is recomputed at the next source rectangle.
    virtual QRect DestRect() const = 0;
    virtual void SetDestRect(const QRect &Value) = 0;
    virtual bool Rotated() const = 0;
    virtual void SetRotated(bool Value) = 0;
    // Kept for the owner.
    virtual double Scale() const = 0;
    virtual void SetScale(double Value) = 0;
    virtual bool RasterMode() const = 0;
    virtual void SetRasterMode(bool Value) = 0;
    // Destination pixels per drawing unit.
    virtual double CnvFactor() const = 0;
    virtual QPoint PrintDrawingToScreen(const TNXWRealPoint &Point, bool Rotated) const = 0;
    // Raised on every paint of the box.
    std::function<void(QPainter &Canvas)> OnPaint;
};

// The drawing a CAD preview shows: the takeoff window's CAD drawing loaded again for painting.
class ICADPreviewDrawing
{
public:
    virtual ~ICADPreviewDrawing() = default;
    // Loads the file of the takeoff window's CAD viewer with its layout, layer visibility, line weights and colour
    // mode (rotation 0). False when it gives no CAD image.
    virtual bool Load(TNXWCustomViewer *Viewer) = 0;
    virtual TFRect Extents() const = 0;
    // Hundredths of a degree.
    virtual int Rotation() const = 0;
    virtual void SetRotation(int Value) = 0;
    virtual void Paint(QPainter &Canvas, const TFRect &Source, const QRect &Dest) = 0;
};

struct TCADPreviewParts {
    std::unique_ptr<IPreviewPaintBox> PaintBox; // serves raster drawings too
    std::unique_ptr<ICADPreviewDrawing> Drawing;
};
using TCADPreviewFactory = std::function<TCADPreviewParts(QWidget *Parent)>;
// The factory of the CAD parts; an empty one leaves the preview with TRasterPreviewBox alone.
void SetCADPreviewFactory(TCADPreviewFactory Factory);
const TCADPreviewFactory &CADPreviewFactory();

class TRasterPreviewBox : public QWidget, public IPreviewPaintBox
{
    Q_OBJECT

public:
    explicit TRasterPreviewBox(QWidget *parent = nullptr);

    QWidget *Widget() override { return this; }
    TFRect DrawingRect() const override { return fDrawingRect; }
    void SetDrawingRect(const TFRect &Value) override;
    TFRect SourceRect() const override { return fSourceRect; }
    void SetSourceRect(const TFRect &Value) override;
    TFRect OriginalSourceRect() const override { return fOriginalSourceRect; }
    QRect DestRect() const override { return fDestRect; }
    void SetDestRect(const QRect &Value) override { fDestRect = Value; }
    bool Rotated() const override { return fRotated; }
    void SetRotated(bool Value) override { fRotated = Value; }
    double Scale() const override { return fScale; }
    void SetScale(double Value) override { fScale = Value; }
    // The box maps only raster drawings.
    bool RasterMode() const override { return true; }
    void SetRasterMode(bool) override {}
    double CnvFactor() const override { return fCnvFactor; }
    QPoint PrintDrawingToScreen(const TNXWRealPoint &Point, bool Rotated) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TFRect fDrawingRect, fSourceRect, fOriginalSourceRect;
    QRect fDestRect;
    double fCnvFactor = 1;
    double fScale = 0;
    bool fRotated = false;
};
