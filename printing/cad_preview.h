#pragma once
// The CAD layer's parts of the takeoff preview: the viewers' CAD paint box behind the preview's box interface, and
// a hidden CAD view holding its own copy of the takeoff window's drawing, so that turning the page in the preview
// leaves the takeoff window's drawing as it was. RegisteredCADPreviewParts is the factory the preview starts with.

#include "printing/preview_paint_box.h"
#include "viewers/cad_paint_box.h"

#include <memory>

class TNXWsgImage;
namespace cad {
class TCADDrawing;
}

class TCADPreviewPaintBox : public TNXWCADPaintBox, public IPreviewPaintBox
{
    Q_OBJECT

public:
    explicit TCADPreviewPaintBox(QWidget *parent = nullptr);

    QWidget *Widget() override { return this; }
    TFRect DrawingRect() const override { return TNXWCADPaintBox::DrawingRect(); }
    void SetDrawingRect(const TFRect &Value) override { TNXWCADPaintBox::SetDrawingRect(Value); }
    TFRect SourceRect() const override { return TNXWCADPaintBox::SourceRect(); }
    void SetSourceRect(const TFRect &Value) override { TNXWCADPaintBox::SetSourceRect(Value); }
    TFRect OriginalSourceRect() const override { return TNXWCADPaintBox::OriginalSourceRect(); }
    QRect DestRect() const override;
    void SetDestRect(const QRect &Value) override;
    bool Rotated() const override { return TNXWCADPaintBox::Rotated(); }
    void SetRotated(bool Value) override { TNXWCADPaintBox::SetRotated(Value); }
    double Scale() const override { return TNXWCADPaintBox::Scale(); }
    void SetScale(double Value) override { TNXWCADPaintBox::SetScale(Value); }
    bool RasterMode() const override { return TNXWCADPaintBox::RasterMode(); }
    void SetRasterMode(bool Value) override { TNXWCADPaintBox::SetRasterMode(Value); }
    double CnvFactor() const override { return TNXWCADPaintBox::CnvFactor(); }
    QPoint PrintDrawingToScreen(const TNXWRealPoint &Point, bool Rotated) const override;
};

class TCADPreviewDrawing : public ICADPreviewDrawing
{
public:
    TCADPreviewDrawing();
    ~TCADPreviewDrawing() override;

    bool Load(TNXWCustomViewer *Viewer) override;
    TFRect Extents() const override;
    int Rotation() const override;
    void SetRotation(int Value) override;
    // The source fills the destination along one axis and may run past it along the other, as the paint box maps
    // the takeoffs; what runs past is clipped.
    void Paint(QPainter &Canvas, const TFRect &Source, const QRect &Dest) override;

    TNXWsgImage *View() const { return fView.get(); }

private:
    cad::TCADDrawing *image() const;

    std::unique_ptr<TNXWsgImage> fView;
};

TCADPreviewParts MakeCADPreviewParts(QWidget *Parent);
