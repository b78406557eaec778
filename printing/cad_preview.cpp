/*
 * Adapts the CAD viewer classes to the print preview. TCADPreviewPaintBox wraps the CAD paint box:
 * it forwards the box's paint callback and converts its destination rectangle and its points on
 * turned pages. TCADPreviewDrawing rereads the takeoff window's file into a hidden image view and
 * copies that window's layout, layer and viewport settings onto the copy. It then paints a source
 * rectangle of the drawing into a destination. MakeCADPreviewParts creates one of each.
 */
#include "printing/cad_preview.h"

#include "platform/cad/drawing.h"
#include "platform/cad/render.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "viewers/cad_view.h"
#include "viewers/dxf_viewer_base.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

TCADPreviewPaintBox::TCADPreviewPaintBox(QWidget *parent) : TNXWCADPaintBox(parent)
{
    // With opaque painting Qt does not erase the background before a paint event, so each paint
    // has to cover the whole box.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The base box's paint event is passed on to the preview's handler with the canvas, and
    // dropped while either one is missing.
    TNXWCADPaintBox::OnPaint = [this](void *) {
        if (IPreviewPaintBox::OnPaint && Canvas())
            IPreviewPaintBox::OnPaint(*Canvas());
    };
}

QRect TCADPreviewPaintBox::DestRect() const
{
    return ToQRect(TNXWCADPaintBox::DestRect());
}

void TCADPreviewPaintBox::SetDestRect(const QRect &Value)
{
    // Right and bottom are exclusive here: QRect(10, 20, 100, 50) becomes left 10, top 20, right
    // 110, bottom 70.
    TNXWCADPaintBox::SetDestRect(Rect(Value.left(), Value.top(), Value.left() + Value.width(),
                                      Value.top() + Value.height()));
}

QPoint TCADPreviewPaintBox::PrintDrawingToScreen(const TNXWRealPoint &Point, bool Rotated) const
{
    const QPoint p = TNXWCADPaintBox::PrintDrawingToScreen(Point, Rotated);
    // The box leaves the destination's offset out of turned CAD pages; on paper the view need not start at the
    // page's corner, and the drawing is painted from the destination's corner.
    if (Rotated && !RasterMode()) {
        const TRect d = TNXWCADPaintBox::DestRect();
        return QPoint(ToDeviceCoord(double(p.x()) + d.Left), ToDeviceCoord(double(p.y()) + d.Top));
    }
    return p;
}

TCADPreviewDrawing::TCADPreviewDrawing() : fView(std::make_unique<TNXWsgImage>())
{
    fView->hide();
}

TCADPreviewDrawing::~TCADPreviewDrawing() = default;

cad::TCADDrawing *TCADPreviewDrawing::image() const
{
    return fView->Picture().get();
}

namespace {

// The layers each viewport of the shown layout freezes, as the takeoff window has them, for the copy read from the
// same file (so of the same layers and viewports).
void copyViewportFreezing(const cad::TCADDrawing &shown, cad::TCADDrawing &copy)
{
    // Copies only when the copy shows the same layout and both layout blocks exist with equally
    // many viewports, since viewports are matched by index.
    if (shown.CurrentLayout < 0 || shown.CurrentLayout >= int(shown.Layouts.size()) ||
        copy.CurrentLayout != shown.CurrentLayout)
        return;
    const int from = shown.Layouts[size_t(shown.CurrentLayout)].Block;
    const int to = copy.Layouts[size_t(copy.CurrentLayout)].Block;
    if (from < 0 || from >= int(shown.Blocks.size()) || to < 0 || to >= int(copy.Blocks.size()))
        return;
    const std::vector<cad::TViewport> &source = shown.Blocks[size_t(from)].Viewports;
    std::vector<cad::TViewport> &target = copy.Blocks[size_t(to)].Viewports;
    if (source.size() != target.size())
        return;
    for (size_t i = 0; i < source.size(); ++i) {
        target[i].FrozenLayers.clear();
        // Layer indices outside the copy's layer list are dropped.
        for (const int32_t layer : source[i].FrozenLayers)
            if (layer >= 0 && layer < int(copy.Layers.size()))
                target[i].FrozenLayers.push_back(layer);
    }
    copy.Invalidate();
}

} // namespace

bool TCADPreviewDrawing::Load(TNXWCustomViewer *Viewer)
{
    // Only DXF-based viewers with a loaded drawing can be previewed; any other viewer returns
    // false.
    const auto *source = dynamic_cast<const TNXWDXFViewer_Base *>(Viewer);
    if (!source || !source->CADImage())
        return false;
    try {
        fView->LoadFromFile(source->FullFileName(), false);
    } catch (const std::exception &) {
        // A file gone or changed since the takeoff window read it: the preview says it cannot load the drawing.
        fView->SetPicture(nullptr);
        return false;
    }
    cad::TCADDrawing *d = image();
    if (!d)
        return false;
    d->StopReaders();
    // The copy starts unturned. Then the current layout, per-layer visibility and freezing up to
    // the smaller layer count, and the display options follow the takeoff window.
    fView->SetRotation(0);
    const cad::TCADDrawing &shown = *source->CADImage();
    if (shown.CurrentLayout >= 0 && shown.CurrentLayout < int(d->Layouts.size()))
        d->CurrentLayout = shown.CurrentLayout;
    const int layers = std::min(source->LayerCount(), int(d->Layers.size()));
    for (int i = 0; i < layers; ++i) {
        d->Layers[size_t(i)].Visible = source->getLayerVisible(i);
        d->Layers[size_t(i)].Frozen = source->getIsFrozen(i);
    }
    copyViewportFreezing(shown, *d);
    d->Display.LineWeights = source->DisplayWeighted();
    d->Display.Colour = source->DisplayColor();
    return true;
}

TFRect TCADPreviewDrawing::Extents() const
{
    const cad::TCADDrawing *d = image();
    return d ? d->Extents() : TFRect{};
}

int TCADPreviewDrawing::Rotation() const
{
    return fView->Rotation();
}

void TCADPreviewDrawing::SetRotation(int Value)
{
    // The navigator turns the drawing by a step; only a return to 0 is set outright.
    if (Value == 0)
        fView->SetRotation(0);
    else if (Value != fView->Rotation())
        fView->DoRotation(Value - fView->Rotation());
}

void TCADPreviewDrawing::Paint(QPainter &Canvas, const TFRect &Source, const QRect &Dest)
{
    const cad::TCADDrawing *d = image();
    // abs() accepts the source edges in either order, and !(w > 0) also rejects NaN.
    const double w = std::abs(Source.Right - Source.Left), h = std::abs(Source.Top - Source.Bottom);
    if (!d || !(w > 0) || !(h > 0) || Dest.isEmpty())
        return;
    // The larger scale makes the source cover Dest on both axes, and the clip cuts off the
    // overflow. A 200 by 100 source into a 400 by 100 Dest gives f = 2, so it is drawn 400 by 200
    // and clipped to 100 high.
    const double f = std::max(Dest.width() / w, Dest.height() / h);
    const tvxl::PainterState keep(&Canvas);
    Canvas.setClipRect(Dest, Qt::IntersectClip);
    cad::TRenderOptions options;
    // No background fill, so the page already painted under Dest shows through.
    options.FillBackground = false;
    cad::DrawRect(Canvas, *d, Source, QRectF(Dest.left(), Dest.top(), w * f, h * f), options);
}

TCADPreviewParts MakeCADPreviewParts(QWidget *Parent)
{
    TCADPreviewParts parts;
    parts.PaintBox = std::make_unique<TCADPreviewPaintBox>(Parent);
    parts.Drawing = std::make_unique<TCADPreviewDrawing>();
    return parts;
}
