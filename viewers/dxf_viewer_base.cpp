#include "viewers/dxf_viewer_base.h"

#include "core/text_fields.h"
#include "platform/cad/render.h"
#include "platform/common/scope_guard.h"

#include <QPainter>

#include <cmath>

namespace {

// BeginUpdate of the view's navigator for a scope.
class TViewUpdate
{
public:
    explicit TViewUpdate(TNXWsgImage *view) : fNav(view ? view->Nav() : nullptr)
    {
        if (fNav)
            fNav->BeginUpdate();
    }
    ~TViewUpdate()
    {
        if (fNav)
            fNav->EndUpdate();
    }
    TViewUpdate(const TViewUpdate &) = delete;
    TViewUpdate &operator=(const TViewUpdate &) = delete;

private:
    cad::TDrawingNavigator *fNav;
};

bool isInsertLike(cad::TEntityKind k)
{
    return k == cad::TEntityKind::Insert || k == cad::TEntityKind::Proxy;
}

} // namespace

TNXWDXFViewer_Base::TNXWDXFViewer_Base(QWidget *parent) : TNXWCustomDXFViewer(parent) {}

TNXWDXFViewer_Base::~TNXWDXFViewer_Base() = default;

cad::TDrawingPtr TNXWDXFViewer_Base::CADGraphic() const
{
    return fDXFImage ? fDXFImage->Picture() : nullptr;
}

cad::TCADDrawing *TNXWDXFViewer_Base::CADImage() const
{
    return fDXFImage ? fDXFImage->Picture().get() : nullptr;
}

// --- Showing a drawing.

void TNXWDXFViewer_Base::setFileNamePaged(const QString &AFileName, int APage, TGraphic *ACADGraphic)
{
    if (!fDXFImage)
        return;
    if (AFileName == fFileName && APage == PageNo() && ACADGraphic == CADImage())
        return;
    fFileName.clear();
    SetPageNo(-1);
    fDrawingLoaded = false;
    const THourGlassScope busy;
    const tvxl::Temporarily<bool> loading(fLoading, true);
    TViewUpdate update(fDXFImage);
    fDXFImage->setGeometry(rect());
    fDXFImage->SetPicture(nullptr);
    fDXFImage->SetFullFileName(QString());
    fDXFImage->Nav()->FVportOpened = false;
    // The owning pointer of a drawing the caller holds; a graphic nobody shares cannot be kept.
    auto *cadGraphic = dynamic_cast<cad::TCADDrawing *>(ACADGraphic);
    const cad::TDrawingPtr drawing = cadGraphic ? cadGraphic->weak_from_this().lock() : nullptr;
    if (drawing) {
        fDXFImage->SetPicture(drawing);
        fFileName = AFileName;
        fDXFImage->SetFullFileName(AFileName);
        SetPageNo(APage);
    }
    cad::TCADDrawing *image = CADImage();
    if (!image)
        return;
    fDrawingLoaded = true;
    // For DWF a page is a layout: it is chosen before the layers' entities are counted, which count that layout.
    if (GetFileType(AFileName) == qzft_CAD2 && APage >= 0 && APage < int(image->Layouts.size()))
        image->CurrentLayout = APage;
    CountEntitiesByLayer();
    cad::TDisplaySettings &d = image->Display;
    d.Hatches = true;
    d.LineWeights = fDisplayWeighted;
    d.Colour = true;
    d.EllipseMode = 1;
    d.Background = 0xFFFFFF;
    d.DefaultColour = 0;
    d.CustomDraw = false;
    fDXFImage->Nav()->InvalidateDrawing();
}

// --- Layers.

int TNXWDXFViewer_Base::LayerCount() const
{
    const cad::TCADDrawing *image = CADImage();
    return image ? int(image->Layers.size()) : 0;
}

cad::TLayer *TNXWDXFViewer_Base::getLayer(int Index) const
{
    cad::TCADDrawing *image = CADImage();
    if (!image || Index < 0 || Index >= int(image->Layers.size()))
        return nullptr;
    return &image->Layers[size_t(Index)];
}

int TNXWDXFViewer_Base::getLayerIndex(const cad::TLayer *ALayer) const
{
    const cad::TCADDrawing *image = CADImage();
    if (!image || !ALayer)
        return -1;
    for (size_t i = 0; i < image->Layers.size(); ++i)
        if (&image->Layers[i] == ALayer)
            return int(i);
    return -1;
}

QString TNXWDXFViewer_Base::getLayerName(int Index) const
{
    const cad::TLayer *l = getLayer(Index);
    return l ? l->Name : QString();
}

TColor TNXWDXFViewer_Base::getLayerColor(int Index) const
{
    const cad::TLayer *l = getLayer(Index);
    return l ? TColor(l->WindowsColour()) : TColor(0xFFFFFF);
}

bool TNXWDXFViewer_Base::getLayerVisible(int Index) const
{
    const cad::TLayer *l = getLayer(Index);
    return l ? l->Visible : true;
}

void TNXWDXFViewer_Base::setLayerVisible(int Index, bool value)
{
    cad::TLayer *l = getLayer(Index);
    if (!l || l->Visible == value)
        return;
    l->Visible = value;
    if (!FLayerChangeInhibit)
        UpdateLayout();
}

bool TNXWDXFViewer_Base::getIsFrozen(int Index) const
{
    const cad::TLayer *l = getLayer(Index);
    return l && l->Frozen;
}

void TNXWDXFViewer_Base::FreezeLayer(int ALayer, bool AFreeze)
{
    if (cad::TLayer *l = getLayer(ALayer))
        l->Frozen = AFreeze;
}

bool TNXWDXFViewer_Base::getHasEntities(int ALayer) const
{
    const cad::TLayer *l = getLayer(ALayer);
    return l && ALayer < int(FEntitiesByLayer.size()) && l->InUse && FEntitiesByLayer[size_t(ALayer)] > 0;
}

QString TNXWDXFViewer_Base::CreateFrozenLayerString() const
{
    QString s;
    for (int i = 0; i < LayerCount(); ++i)
        s += getIsFrozen(i) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

void TNXWDXFViewer_Base::FreezeLayers(const QString &ALayersFrozen)
{
    const int n = LayerCount();
    QString s = ALayersFrozen;
    if (s.size() < n)
        s += QString(n - s.size(), QLatin1Char('0'));
    bool differs = false;
    for (int i = 0; i < n && !differs; ++i)
        differs = getIsFrozen(i) != (s[i] == QLatin1Char('1'));
    if (!differs)
        return; // nothing changes, nothing repaints
    TViewUpdate update(fDXFImage);
    for (int i = 0; i < n; ++i)
        FreezeLayer(i, s[i] == QLatin1Char('1'));
    fDXFImage->Nav()->InvalidateDrawing();
}

void TNXWDXFViewer_Base::UpdateLayersVisible(QString &AVisibility)
{
    const int n = LayerCount();
    if (AVisibility.size() < n)
        AVisibility += QString(n + 1 - AVisibility.size(), QLatin1Char('1'));
    for (int i = 0; i < n; ++i)
        setLayerVisible(i, AVisibility[i] == QLatin1Char('1'));
}

void TNXWDXFViewer_Base::SetLayerChangeInhibit(bool value)
{
    if (value == FLayerChangeInhibit)
        return;
    FLayerChangeInhibit = value;
    if (!value)
        UpdateLayout();
}

void TNXWDXFViewer_Base::UpdateLayout()
{
    // Extents include hidden and frozen layers, so what changes is only what is drawn.
    if (fDXFImage && CADImage())
        fDXFImage->Nav()->InvalidateDrawing();
}

void TNXWDXFViewer_Base::CountEntitiesByLayer()
{
    FEntitiesByLayer.assign(size_t(LayerCount()), 0);
    const cad::TCADDrawing *image = CADImage();
    if (!image)
        return;
    image->ForEach(image->CurrentLayout, true, [this](const cad::TEntityVisit &v) {
        if (!isInsertLike(v.Entity->Kind) && v.Layer >= 0 && v.Layer < int(FEntitiesByLayer.size()))
            ++FEntitiesByLayer[size_t(v.Layer)];
        return cad::TWalk::Continue;
    });
}

int TNXWDXFViewer_Base::EntitiesCount()
{
    const cad::TCADDrawing *image = CADImage();
    const cad::TLayout *layout = CurrentLayout();
    if (!image || !layout || layout->Block < 0 || layout->Block >= int(image->Blocks.size())) {
        fEntityCount = 0;
        return 0;
    }
    // The layout's own entities, and those of each block one of them inserts, counted by block.
    const cad::TBlock &b = image->Blocks[size_t(layout->Block)];
    qint64 n = qint64(b.Entities.size());
    for (const cad::TEntity &e : b.Entities) {
        if (!isInsertLike(e.Kind) || e.Data >= b.Inserts.size())
            continue;
        const int child = b.Inserts[e.Data].Block;
        if (child >= 0 && child < int(image->Blocks.size()))
            n += qint64(image->Blocks[size_t(child)].Entities.size());
    }
    fEntityCount = int(std::min<qint64>(n, INT_MAX));
    return fEntityCount;
}

// --- Layouts.

int TNXWDXFViewer_Base::LayoutCount() const
{
    const cad::TCADDrawing *image = CADImage();
    return image ? int(image->Layouts.size()) : 0;
}

int TNXWDXFViewer_Base::DefaultLayoutIndex() const
{
    const cad::TCADDrawing *image = CADImage();
    return image ? image->DefaultLayout() : 0;
}

const cad::TLayout *TNXWDXFViewer_Base::CurrentLayout() const
{
    const cad::TCADDrawing *image = CADImage();
    return image ? image->Current() : nullptr;
}

const cad::TLayout *TNXWDXFViewer_Base::getLayouts(int Index) const
{
    const cad::TCADDrawing *image = CADImage();
    if (!image || Index < 0 || Index >= int(image->Layouts.size()))
        return nullptr;
    return &image->Layouts[size_t(Index)];
}

void TNXWDXFViewer_Base::ChangeLayout(const cad::TLayout *newLayout)
{
    cad::TCADDrawing *image = CADImage();
    const cad::TLayout *current = CurrentLayout();
    if (!image || !newLayout || (current && current->Name == newLayout->Name))
        return;
    int index = -1;
    for (size_t i = 0; i < image->Layouts.size(); ++i)
        if (&image->Layouts[i] == newLayout)
            index = int(i);
    if (index < 0)
        return; // a layout of another drawing
    {
        TViewUpdate update(fDXFImage);
        image->CurrentLayout = index;
        fDXFImage->Nav()->FVportOpened = false;
        fDXFImage->OpenDrawing();
        fDXFImage->Nav()->InvalidateDrawing();
    }
    // The layers' entities are those of the layout shown.
    CountEntitiesByLayer();
}

// --- Display.

bool TNXWDXFViewer_Base::DisplayColor() const
{
    const cad::TCADDrawing *image = CADImage();
    return image ? image->Display.Colour : true;
}

void TNXWDXFViewer_Base::SetDisplayColor(bool value)
{
    if (cad::TCADDrawing *image = CADImage(); image && image->Display.Colour != value) {
        image->Display.Colour = value;
        fDXFImage->Nav()->InvalidateDrawing();
    }
}

bool TNXWDXFViewer_Base::DisplayWeighted() const
{
    const cad::TCADDrawing *image = CADImage();
    return image ? image->Display.LineWeights : fDisplayWeighted;
}

void TNXWDXFViewer_Base::SetDisplayWeighted(bool value)
{
    fDisplayWeighted = value;
    if (cad::TCADDrawing *image = CADImage(); image && image->Display.LineWeights != value) {
        image->Display.LineWeights = value;
        fDXFImage->Nav()->InvalidateDrawing();
    }
}

void TNXWDXFViewer_Base::SetDisplayWhiteBackground(bool value)
{
    TViewUpdate update(fDXFImage);
    fWhiteBackground = value;
    if (cad::TCADDrawing *image = CADImage()) {
        image->Display.Background = value ? 0xFFFFFF : 0;
        image->Display.DefaultColour = value ? 0 : 0xFFFFFF;
        fDXFImage->Nav()->InvalidateDrawing();
    }
}

bool TNXWDXFViewer_Base::EnableHatches() const
{
    const cad::TCADDrawing *image = CADImage();
    return image ? image->Display.Hatches : true;
}

void TNXWDXFViewer_Base::SetEnableHatches(bool value)
{
    cad::TCADDrawing *image = CADImage();
    if (!image || image->Display.Hatches == value)
        return;
    TViewUpdate update(fDXFImage);
    image->Display.Hatches = value;
    fDXFImage->Nav()->InvalidateDrawing();
}

bool TNXWDXFViewer_Base::CustomDraw() const
{
    const cad::TCADDrawing *image = CADImage();
    return image && image->Display.CustomDraw;
}

void TNXWDXFViewer_Base::SetCustomDraw(bool value)
{
    if (cad::TCADDrawing *image = CADImage())
        image->Display.CustomDraw = value;
}

TFRect TNXWDXFViewer_Base::DrawingRectangle() const
{
    return Extents();
}

TNXWRealPoint TNXWDXFViewer_Base::DrawingExtents() const
{
    const cad::TCADDrawing *image = CADImage();
    if (!image)
        return {0, 0};
    const TFRect e = image->Extents();
    return {std::abs(e.Right - e.Left), std::abs(e.Bottom - e.Top)};
}

TNXWRealPoint TNXWDXFViewer_Base::DrawingOrigin() const
{
    const cad::TCADDrawing *image = CADImage();
    if (!image)
        return {0, 0};
    const TFRect e = image->Extents();
    return {e.Left, e.Bottom};
}

int TNXWDXFViewer_Base::DpiX() const { return 100; }
void TNXWDXFViewer_Base::SetDpiX(int) {}
int TNXWDXFViewer_Base::DpiY() const { return 100; }
void TNXWDXFViewer_Base::SetDpiY(int) {}
double TNXWDXFViewer_Base::FitScale() const { return 1; }

QPoint TNXWDXFViewer_Base::ViewerSize() const
{
    return fDXFImage ? QPoint(fDXFImage->Nav()->width(), fDXFImage->Nav()->height()) : QPoint(0, 0);
}

void TNXWDXFViewer_Base::DrawRect(QPainter &theCanvas, const TFRect &SourceRect, const QRect &DestRect, bool)
{
    if (const cad::TCADDrawing *image = CADImage())
        cad::DrawRect(theCanvas, *image, SourceRect, QRectF(DestRect));
}

// --- View.

void TNXWDXFViewer_Base::ResetDrawing()
{
    if (fDXFImage)
        fDXFImage->DoRotation(-fDXFImage->Rotation());
    if (OnRotateImage)
        OnRotateImage(0, this);
    RestoreToFullSize();
}

void TNXWDXFViewer_Base::DoAutoScroll(TNXWScrollMode AScrollMode)
{
    if (!fDXFImage)
        return;
    // A twentieth of the view per step, towards the side named; the pan is clamped to the scroll area.
    const int stepX = fDXFImage->Nav()->width() / 20, stepY = fDXFImage->Nav()->height() / 20;
    int dx = 0, dy = 0;
    if (AScrollMode.Contains(sm_Left))
        dx += stepX;
    if (AScrollMode.Contains(sm_Right))
        dx -= stepX;
    if (AScrollMode.Contains(sm_Up))
        dy += stepY;
    if (AScrollMode.Contains(sm_Down))
        dy -= stepY;
    DoMousePan(dx, dy, 0, 0);
}

void TNXWDXFViewer_Base::BeginUpdate()
{
    if (fDXFImage)
        fDXFImage->Nav()->BeginUpdate();
}

void TNXWDXFViewer_Base::EndUpdate()
{
    if (fDXFImage)
        fDXFImage->Nav()->EndUpdate();
}
