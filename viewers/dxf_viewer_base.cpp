/*
 * Shows a CAD drawing in the viewer's navigated view and answers the window's questions about it:
 * layers, layouts, display settings, snapped entities, external references and what could not be
 * shown. Members reach the drawing through CADImage, the drawing held by fDXFImage, and answer a
 * neutral default when none is shown. setFileNamePaged installs a drawing the caller owns, applies
 * fixed display settings and counts entities per layer. Members that change the drawing call
 * StopReaders first and then invalidate the navigator, often inside a TViewUpdate so that the
 * changes repaint once. Snap results from GetDrawingCoords are kept in fClosestPt and fLastEntity
 * and pass liveEntity before any use.
 */
#include "viewers/dxf_viewer_base.h"

#include "core/text_fields.h"
#include "platform/cad/render.h"
#include "platform/common/scope_guard.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

// BeginUpdate of the view's navigator for a scope.
class TViewUpdate
{
public:
    // A null view or a view without a navigator makes the guard do nothing; otherwise each
    // BeginUpdate is paired with one EndUpdate in the destructor, and copying is deleted so that
    // pairing holds.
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

// Kinds whose Data indexes their block's Inserts; EntitiesCount follows them into the inserted
// block, and IterateEntities never flags them as usable.
bool isInsertLike(cad::TEntityKind k)
{
    return k == cad::TEntityKind::Insert || k == cad::TEntityKind::Proxy;
}

} // namespace

TNXWDXFViewer_Base::TNXWDXFViewer_Base(QWidget *parent) : TNXWCustomDXFViewer(parent)
{
    SetViewerType(tv_CAD);
}

TNXWDXFViewer_Base::~TNXWDXFViewer_Base() = default;

// Shares ownership with the view; null when there is no view or nothing is shown. CADImage is the
// same drawing as a raw pointer, which most members use.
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
    // The same file, page and drawing object again is a no-op, so selecting what is already shown
    // leaves the view as it is.
    if (AFileName == fFileName && APage == PageNo() && ACADGraphic == CADImage())
        return;
    // State is cleared before anything else, so a drawing that cannot be taken leaves the viewer
    // showing nothing, with an empty file name and page -1.
    fFileName.clear();
    SetPageNo(-1);
    fDrawingLoaded = false;
    // The entity under the snap lives in the drawing shown until now, which its owner may free once this returns.
    fClosestPt = TCADClosestPoint{};
    fLastEntity = TCADClosestPoint{};
    // The busy cursor, the loading flag and the navigator update all end when the function
    // returns, on every path.
    const THourGlassScope busy;
    const tvxl::Temporarily<bool> loading(fLoading, true);
    TViewUpdate update(fDXFImage);
    fDXFImage->setGeometry(rect());
    fDXFImage->SetPicture(nullptr);
    fDXFImage->SetFullFileName(QString());
    fDXFImage->Nav()->FVportOpened = false;
    // The owning pointer of a drawing the caller holds; a graphic nobody shares cannot be kept.
    auto *cadGraphic = dynamic_cast<cad::TCADDrawing *>(ACADGraphic);
    // weak_from_this yields null for a drawing not held by a shared pointer; such a graphic is not
    // shown, and the CADImage check below ends the call.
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
    if (GetFileType(AFileName) == qzft_CAD2 && APage >= 0 && APage < int(image->Layouts.size())) {
        image->StopReaders();
        image->CurrentLayout = APage;
    }
    CountEntitiesByLayer();
    // The settings are built on a copy and compared, so StopReaders and invalidation happen only
    // when one actually differs; line weights follow fDisplayWeighted, which SetDisplayWeighted
    // keeps even while no drawing is shown.
    cad::TDisplaySettings d = image->Display;
    d.Hatches = true;
    d.LineWeights = fDisplayWeighted;
    d.Colour = true;
    d.EllipseMode = 1;
    d.Background = 0xFFFFFF;
    d.DefaultColour = 0;
    d.CustomDraw = false;
    // A drawing shown again as it was shown before keeps what its view kept of it.
    if (!(d == image->Display)) {
        image->StopReaders();
        image->Display = d;
        fDXFImage->Nav()->InvalidateDrawing();
    }
}

// --- Layers.

int TNXWDXFViewer_Base::LayerCount() const
{
    const cad::TCADDrawing *image = CADImage();
    return image ? int(image->Layers.size()) : 0;
}

// Null when no drawing is shown or the index is outside 0 .. LayerCount - 1; the layer getters
// below build on it and fall back to a default.
cad::TLayer *TNXWDXFViewer_Base::getLayer(int Index) const
{
    cad::TCADDrawing *image = CADImage();
    if (!image || Index < 0 || Index >= int(image->Layers.size()))
        return nullptr;
    return &image->Layers[size_t(Index)];
}

// Matches by address, so only a pointer into this drawing's own layers is found; an equal layer
// held elsewhere gives -1.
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

// An unknown layer reads as white, 0xFFFFFF.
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

// Setting the visibility a layer already has does nothing; while FLayerChangeInhibit is set the
// repaint is left to SetLayerChangeInhibit(false).
void TNXWDXFViewer_Base::setLayerVisible(int Index, bool value)
{
    cad::TLayer *l = getLayer(Index);
    if (!l || l->Visible == value)
        return;
    if (cad::TCADDrawing *image = CADImage())
        image->StopReaders();
    l->Visible = value;
    if (!FLayerChangeInhibit)
        UpdateLayout();
}

bool TNXWDXFViewer_Base::getIsFrozen(int Index) const
{
    const cad::TLayer *l = getLayer(Index);
    return l && l->Frozen;
}

// CADImage is non-null here because getLayer found the layer. No repaint happens here:
// FreezeLayers repaints once for the whole set.
void TNXWDXFViewer_Base::FreezeLayer(int ALayer, bool AFreeze)
{
    if (cad::TLayer *l = getLayer(ALayer); l && l->Frozen != AFreeze) {
        CADImage()->StopReaders();
        l->Frozen = AFreeze;
    }
}

// FEntitiesByLayer comes from the last CountEntitiesByLayer, so a layer beyond its size, or one
// not flagged InUse, reports no entities.
bool TNXWDXFViewer_Base::getHasEntities(int ALayer) const
{
    const cad::TLayer *l = getLayer(ALayer);
    return l && ALayer < int(FEntitiesByLayer.size()) && l->InUse && FEntitiesByLayer[size_t(ALayer)] > 0;
}

// One character per layer, '1' for frozen: three layers with only the second frozen give "010".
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
    // A string that names fewer layers says nothing of the rest: they keep what they are, which for a drawing just
    // read is what the file says.
    for (int i = int(s.size()); i < n; ++i)
        s += getIsFrozen(i) ? QLatin1Char('1') : QLatin1Char('0');
    // Example: three layers, none frozen, and the string "1" pad to "100", which differs at layer
    // 0, so layer 0 is frozen and the layout updated once; characters beyond the layer count are
    // ignored.
    bool differs = false;
    for (int i = 0; i < n && !differs; ++i)
        differs = getIsFrozen(i) != (s[i] == QLatin1Char('1'));
    if (!differs)
        return; // nothing changes, nothing repaints
    TViewUpdate update(fDXFImage);
    for (int i = 0; i < n; ++i)
        FreezeLayer(i, s[i] == QLatin1Char('1'));
    UpdateLayout();
}

// Changes the caller's string in place, then applies it layer by layer.
void TNXWDXFViewer_Base::UpdateLayersVisible(QString &AVisibility)
{
    const int n = LayerCount();
    // Layers the string does not reach keep their visibility (a layer switched off in the file stays off).
    for (int i = int(AVisibility.size()); i < n; ++i)
        AVisibility += getLayerVisible(i) ? QLatin1Char('1') : QLatin1Char('0');
    // The string ends at least one character longer than the layer count, the extra one '1': with
    // two layers, "0" and layer 1 visible becomes "01" and then "011", hiding layer 0. Each
    // setLayerVisible repaints unless changes are inhibited.
    if (AVisibility.size() < n + 1)
        AVisibility += QLatin1Char('1');
    for (int i = 0; i < n; ++i)
        setLayerVisible(i, AVisibility[i] == QLatin1Char('1'));
}

// Turning the inhibit off repaints once for everything setLayerVisible changed meanwhile.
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
    // Always sized to LayerCount and zero-filled first, so getHasEntities reads a consistent array
    // even with no drawing.
    FEntitiesByLayer.assign(size_t(LayerCount()), 0);
    const cad::TCADDrawing *image = CADImage();
    if (!image)
        return;
    // By block, not by walking every copy: a drawing of nested blocks can expand to billions of entities.
    const std::vector<uint64_t> counts = image->LayerCounts(image->CurrentLayout);
    for (size_t i = 0; i < counts.size() && i < FEntitiesByLayer.size(); ++i)
        FEntitiesByLayer[i] = int(std::min<uint64_t>(counts[i], uint64_t(INT_MAX)));
}

int TNXWDXFViewer_Base::EntitiesCount() const
{
    const cad::TCADDrawing *image = CADImage();
    const cad::TLayout *layout = CurrentLayout();
    if (!image || !layout || layout->Block < 0 || layout->Block >= int(image->Blocks.size())) {
        fEntityCount = 0;
        return 0;
    }
    // The layout's own entities, and those of each block one of them inserts, counted by block.
    const cad::TBlock &b = image->Blocks[size_t(layout->Block)];
    // One level deep: the layout block's entities, inserts included, plus those of each block an
    // insert names directly; inserts inside those blocks are not followed. Example: 10 entities of
    // which 2 insert a 5-entity block give 10 + 5 + 5 = 20.
    qint64 n = qint64(b.Entities.size());
    for (const cad::TEntity &e : b.Entities) {
        // An insert-like entity whose Data lies outside the Inserts, or whose block index is
        // invalid, counts only as itself.
        if (!isInsertLike(e.Kind) || e.Data >= b.Inserts.size())
            continue;
        const int child = b.Inserts[e.Data].Block;
        if (child >= 0 && child < int(image->Blocks.size()))
            n += qint64(image->Blocks[size_t(child)].Entities.size());
    }
    // Clamped to INT_MAX and remembered in fEntityCount; with no drawing or an invalid layout
    // block fEntityCount is reset to 0.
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
    // Layout 0 when nothing is shown.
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
    // A layout with the current one's name counts as the same and changes nothing; otherwise it
    // must be an element of this drawing's Layouts, found by address below.
    if (!image || !newLayout || (current && current->Name == newLayout->Name))
        return;
    int index = -1;
    for (size_t i = 0; i < image->Layouts.size(); ++i)
        if (&image->Layouts[i] == newLayout)
            index = int(i);
    if (index < 0)
        return; // a layout of another drawing
    {
        // Within one update scope the viewport state is reset and the drawing reopened for the new
        // layout before a single invalidation.
        TViewUpdate update(fDXFImage);
        image->StopReaders();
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
        image->StopReaders();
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
    // The wanted weighting is stored even without a drawing, so that setFileNamePaged applies it
    // to the next drawing shown.
    fDisplayWeighted = value;
    if (cad::TCADDrawing *image = CADImage(); image && image->Display.LineWeights != value) {
        image->StopReaders();
        image->Display.LineWeights = value;
        fDXFImage->Nav()->InvalidateDrawing();
    }
}

void TNXWDXFViewer_Base::SetDisplayWhiteBackground(bool value)
{
    TViewUpdate update(fDXFImage);
    fWhiteBackground = value;
    if (cad::TCADDrawing *image = CADImage()) {
        image->StopReaders();
        // Black on white or white on black: the default entity colour is always the opposite of
        // the background.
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
    image->StopReaders();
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
    if (cad::TCADDrawing *image = CADImage(); image && image->Display.CustomDraw != value) {
        image->StopReaders();
        image->Display.CustomDraw = value;
    }
}

TFRect TNXWDXFViewer_Base::DrawingRectangle() const
{
    return Extents();
}

// Width and height of the drawing's extents, never negative; (0, 0) without a drawing.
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
    // The extents' left and bottom edges.
    const TFRect e = image->Extents();
    return {e.Left, e.Bottom};
}

// Fixed values: 100 dots per inch both ways and a fit scale of 1; the setters ignore their
// argument.
int TNXWDXFViewer_Base::DpiX() const { return 100; }
void TNXWDXFViewer_Base::SetDpiX(int) {}
int TNXWDXFViewer_Base::DpiY() const { return 100; }
void TNXWDXFViewer_Base::SetDpiY(int) {}
double TNXWDXFViewer_Base::FitScale() const { return 1; }

QPoint TNXWDXFViewer_Base::ViewerSize() const
{
    // The navigator's width and height in pixels, carried as a point.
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
    // Turning by the negative of the current rotation brings the view back to no rotation before
    // the listener is told and the view is fitted again.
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
    // Example: an 800-pixel-wide view gives steps of 40; left alone gives dx = +40, left and right
    // together cancel to 0.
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

// --- Snapping and the entity under it.

void TNXWDXFViewer_Base::SetEntitySnap(bool value)
{
    TNXWCustomDXFViewer::SetEntitySnap(value);
    updateSnapMask();
}

void TNXWDXFViewer_Base::SetSelectEntityEnable(bool value)
{
    TNXWCustomDXFViewer::SetSelectEntityEnable(value);
    updateSnapMask();
}

void TNXWDXFViewer_Base::updateSnapMask()
{
    // Runs after either flag changes; nothing happens without a drawing or when the mask would
    // stay the same, so fSnapMaskChanges counts real changes only.
    if (!fDXFImage || !CADImage())
        return;
    cad::TDrawingNavigator *nav = fDXFImage->Nav();
    const bool on = EntitySnap() || SelectEntityEnable();
    const unsigned mask = on ? kSnapMaskOn : kSnapMaskOff;
    if (fSnapMask == mask)
        return;
    TViewUpdate update(fDXFImage);
    fSnapMask = mask;
    ++fSnapMaskChanges;
    nav->SnapEnabled = on;
    nav->SnapMask = cad::smAll;
    if (on) {
        // Half an inch of the screen around the pointer.
        const QScreen *screen = nav->screen();
        // Logical dots per inch halved: 96 dpi, also the fallback without a screen, gives a
        // 48-pixel radius.
        nav->SnapRadiusPixels = (screen ? int(screen->logicalDotsPerInchX()) : 96) / 2;
    }
}

const cad::TEntity *TNXWDXFViewer_Base::liveEntity(const TCADClosestPoint &c) const
{
    // The snap's pointers are trusted only while they still point into the drawing shown: an edit of the drawing
    // (entities added or removed) moves its arrays.
    const cad::TCADDrawing *image = CADImage();
    if (!image || !c.Entity || !c.Block || image->Blocks.empty())
        return nullptr;
    // std::less gives a total order over pointers, so comparing a stale pointer with arrays it no
    // longer belongs to is well defined, unlike the built-in < on unrelated objects.
    const std::less<const void *> before;
    const cad::TBlock *blocks = image->Blocks.data();
    // The block must lie within the drawing's Blocks array, and then the entity within that
    // block's Entities.
    if (before(c.Block, blocks) || !before(c.Block, blocks + image->Blocks.size()))
        return nullptr;
    const std::vector<cad::TEntity> &entities = c.Block->Entities;
    if (entities.empty() || before(c.Entity, entities.data()) || !before(c.Entity, entities.data() + entities.size()))
        return nullptr;
    return c.Entity;
}

bool TNXWDXFViewer_Base::layerShown(int layer) const
{
    const cad::TLayer *l = getLayer(layer);
    return l && l->Visible;
}

TFPoint TNXWDXFViewer_Base::GetDrawingCoords(int ACoordX, int ACoordY, QString &AUnits)
{
    if (!fDXFImage) {
        AUnits.clear();
        return TFPoint{};
    }
    // The point under the pixel in drawing units is returned whatever the snap; the snap is only
    // recorded when it is enabled and entity snap or selection wants it.
    const TFPoint p = fDXFImage->GetDrawingCoords(ACoordX, ACoordY, AUnits);
    if (!fDXFImage->Nav()->SnapEnabled || !(SelectEntityEnable() || EntitySnap()))
        return p;
    const cad::TSnapResult &snap = fDXFImage->Nav()->LastSnap();
    TCADClosestPoint now;
    now.Point = p;
    now.Entity = snap.Found() ? snap.Entity : nullptr;
    now.Block = snap.Found() ? snap.Block : nullptr;
    now.Matrix = snap.Transform;
    now.Layer = snap.Layer;
    // A new entity under the snap erases the old highlight by drawing it again, then highlights
    // the new one; the same entity again draws nothing.
    if (now.Entity != fLastEntity.Entity && SelectEntityEnable()) {
        ResetSelectedEntity(true);
        drawSelected(now);
    }
    // Both records hold the same snap afterwards: fClosestPt is what the entity queries read,
    // fLastEntity what the next call compares with and erases.
    fClosestPt = now;
    fLastEntity = now;
    return p;
}

std::vector<TFPoint> TNXWDXFViewer_Base::entityPoints(const TCADClosestPoint &c, bool &closed) const
{
    // closed is reset first, so callers see false for every kind that yields no points.
    closed = false;
    std::vector<TFPoint> pts;
    const cad::TCADDrawing *image = CADImage();
    // Checked before c.Entity and c.Block are dereferenced; image is non-null whenever this
    // passes.
    if (!liveEntity(c))
        return pts;
    const cad::TEntity &e = *c.Entity;
    using K = cad::TEntityKind;
    switch (e.Kind) {
    case K::Circle:
    case K::Arc:
    case K::Ellipse:
        pts = image->Outline(*c.Block, e);
        break;
    case K::Point:
    case K::Line:
    case K::Polyline:
    case K::Spline:
    case K::Solid:
    case K::Hatch:
        // The raw vertices, e.Count of them; closed for a polyline flagged efClosed and always for
        // a hatch.
        pts.assign(c.Block->PointsOf(e), c.Block->PointsOf(e) + e.Count);
        closed = (e.Kind == K::Polyline && (e.Flags & cad::efClosed)) || e.Kind == K::Hatch;
        break;
    default:
        return pts;
    }
    // Block to layout, then turned as the drawing is shown.
    const double a = image->Rotation * 3.14159265358979323846 / 180, cs = std::cos(a), sn = std::sin(a);
    // Each point goes through the insert's matrix, then the drawing's Rotation in degrees about
    // the origin: at 90, (1, 0) becomes (0, 1); Z is kept.
    for (TFPoint &q : pts) {
        q = c.Matrix.Apply(q);
        q = TFPoint{cs * q.X - sn * q.Y, sn * q.X + cs * q.Y, q.Z};
    }
    return pts;
}

void TNXWDXFViewer_Base::drawSelected(const TCADClosestPoint &c)
{
    // All three drawing handlers must be set, the entity still live and its layer shown, or
    // nothing is drawn.
    if (!OnDrawSelectedPoint || !OnDrawSelectedLine || !OnDrawSelectedCurve || !liveEntity(c) || !layerShown(c.Layer))
        return;
    // The pen of the entity's line weight on this screen; 3 pixels when it has none.
    const cad::TCADDrawing *image = CADImage();
    // A negative weight is taken from the entity's layer; weight / 100 is millimetres, turned into
    // pixels: 50 at 96 dpi is 0.5 mm, about 1.89 pixels, rounded up to 2.
    int16_t weight = c.Entity->LineWeight;
    if (weight < 0 && c.Layer >= 0)
        weight = image->Layers[size_t(c.Layer)].LineWeight;
    const QScreen *screen = fDXFImage->Nav()->screen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96;
    FPenWidth = weight > 0 ? int(std::ceil(weight / 100.0 * dpi / 25.4)) : 3;
    bool closed = false;
    const std::vector<TFPoint> pts = entityPoints(c, closed);
    if (c.Entity->Kind == cad::TEntityKind::Point) {
        if (!pts.empty())
            OnDrawSelectedPoint(pts[0], this);
        return;
    }
    if (c.Entity->Kind == cad::TEntityKind::Solid)
        return; // solids are not drawn
    // Consecutive points are joined; a closed shape of more than two points also gets the segment
    // back to its start.
    for (size_t i = 1; i < pts.size(); ++i)
        OnDrawSelectedLine(pts[i - 1], pts[i], this);
    if (closed && pts.size() > 2)
        OnDrawSelectedLine(pts.back(), pts.front(), this);
}

void TNXWDXFViewer_Base::ResetSelectedEntity(bool APaint)
{
    // With APaint false the highlight stays on screen; either way both records forget their
    // entity, so a later reset draws nothing.
    if (fLastEntity.Entity && APaint)
        drawSelected(fLastEntity); // a second not-xor drawing removes the highlight
    fLastEntity.Entity = nullptr;
    fClosestPt.Entity = nullptr;
}

QString TNXWDXFViewer_Base::EntityType() const
{
    const cad::TEntity *e = liveEntity(fClosestPt);
    if (!e)
        return QStringLiteral("No Entity Selected");
    // The snapped Z with two decimals is appended only when FShowElevation is set and the entity's
    // layer is shown, and only for the kinds below that add it.
    const QString elevation = FShowElevation && layerShown(fClosestPt.Layer)
                                  ? QStringLiteral(" - ") + QString::number(fClosestPt.Point.Z, 'f', 2)
                                  : QString();
    using K = cad::TEntityKind;
    switch (e->Kind) {
    case K::Point:
        return QStringLiteral("Point Entity") + elevation;
    case K::Line:
        return QStringLiteral("Line Entity") + elevation;
    case K::Solid:
        return QStringLiteral("Solid Entity");
    case K::Circle:
    case K::Arc:
    case K::Ellipse:
        return QStringLiteral("Curve Entity") + elevation;
    case K::Polyline:
        return QStringLiteral("PolyLine Entity") + elevation;
    case K::Spline:
        return QStringLiteral("Spline Entity");
    case K::Insert:
        return QStringLiteral("Insert Entity");
    case K::Text:
    case K::MText:
        return QStringLiteral("Text Entity");
    case K::Hatch:
        return QStringLiteral("Polygon Entity") + elevation;
    default:
        return QStringLiteral("Unknown Entity");
    }
}

int TNXWDXFViewer_Base::EntityCount() const
{
    // Fixed counts for points, lines and solids, the vertex count for splines and polylines, the
    // outline's size for circles and arcs; 0 for any other kind or no live entity.
    const cad::TEntity *e = liveEntity(fClosestPt);
    if (!e)
        return 0;
    using K = cad::TEntityKind;
    switch (e->Kind) {
    case K::Point:
        return 1;
    case K::Line:
        return 2;
    case K::Solid:
        return 4;
    case K::Spline:
    case K::Polyline:
        return int(e->Count);
    case K::Circle:
    case K::Arc: {
        bool closed = false;
        return int(entityPoints(fClosestPt, closed).size());
    }
    default:
        return 0;
    }
}

void TNXWDXFViewer_Base::IterateEntityPoints()
{
    const cad::TEntity *e = liveEntity(fClosestPt);
    const cad::TLayer *layer = getLayer(fClosestPt.Layer);
    // Only a live entity on a visible, unfrozen layer, with a handler set; hatches, ellipses,
    // texts and inserts are not iterated.
    if (!OnIteratePoint || !e || !layer || !layer->Visible || layer->Frozen)
        return;
    using K = cad::TEntityKind;
    if (e->Kind != K::Point && e->Kind != K::Line && e->Kind != K::Solid && e->Kind != K::Circle && e->Kind != K::Arc &&
        e->Kind != K::Polyline && e->Kind != K::Spline)
        return;
    bool closed = false;
    std::vector<TFPoint> pts = entityPoints(fClosestPt, closed);
    if (pts.empty())
        return;
    if (e->Kind == K::Solid)
        pts.resize(4, pts.back()); // a triangle's fourth corner is its third
    // A closed polyline repeats its first vertex and flags no point as the last.
    const bool closedPolyline = e->Kind == K::Polyline && closed;
    if (closedPolyline)
        pts.push_back(pts.front());
    // Index 0 is flagged first and the final point last: a closed three-vertex polyline sends four
    // points with no last flag, an open one flags its third.
    for (size_t i = 0; i < pts.size(); ++i)
        OnIteratePoint(pts[i], i == 0, !closedPolyline && i + 1 == pts.size(), 0, this);
}

void TNXWDXFViewer_Base::SetTakeoffMode(TViewerTakeoffMode value)
{
    TNXWCustomDXFViewer::SetTakeoffMode(value);
    // Forgetting the last entity makes the next snap count as new, so it is highlighted without an
    // erase of the old highlight first.
    fLastEntity.Entity = nullptr;
}

void TNXWDXFViewer_Base::InvalidateControl()
{
    // As in SetTakeoffMode, the last entity is forgotten before the control is invalidated.
    fLastEntity.Entity = nullptr;
    TNXWCustomDXFViewer::InvalidateControl();
}

// --- What the drawing refers to and holds.

QString TNXWDXFViewer_Base::XRefSearchPaths() const
{
    const cad::TCADDrawing *image = CADImage();
    // The drawing's search folders, one per line.
    return image ? image->SearchFolders.join(QLatin1Char('\n')) : QString();
}

namespace {

// Splits a stored path at its last separator (either kind): the folder keeps its separator.
TXRefInfo splitPath(const QString &path, bool loaded)
{
    // The later of the last '/' and the last '\': "dir/sub/part.dwg" splits into "part.dwg" and
    // "dir/sub/"; a path with neither gives the whole path as the name and an empty folder.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return TXRefInfo{path.mid(cut + 1), loaded, cut >= 0 ? path.left(cut + 1) : QString()};
}

// Fixed point with one decimal, exponent form past eight digits; no thousands separators, whatever the locale.
QString infoNumber(double v)
{
    // 12345.67 gives "12345.7"; 2e9 gives "2.0000000E+09".
    return std::abs(v) < 1e8 ? QString::number(v, 'f', 1) : QString::number(v, 'E', 7);
}

} // namespace

const TXRefCollection &TNXWDXFViewer_Base::ExternalReferences()
{
    // Rebuilt on each call; empty unless the drawing's format is DWG, case ignored. Xref blocks
    // come first, then image definitions.
    fXRefCollection.clear();
    const cad::TCADDrawing *image = CADImage();
    if (!image || image->Format.compare(QStringLiteral("DWG"), Qt::CaseInsensitive) != 0)
        return fXRefCollection;
    for (const cad::TBlock &b : image->Blocks) {
        if (!b.IsXRef)
            continue;
        // The resolved path is used only when the xref was loaded and that path is known;
        // otherwise the stored path is reported as not loaded.
        const bool resolved = b.XRefLoaded && !b.XRefResolvedPath.isEmpty();
        fXRefCollection.push_back(splitPath(resolved ? b.XRefResolvedPath : b.XRefPath, resolved));
    }
    const QString drawingFolder = QFileInfo(image->FileName).absolutePath();
    for (const cad::TImageDef &def : image->ImageDefs) {
        TXRefInfo info = splitPath(def.FileName, def.Loaded);
        // An image that was not loaded reports no folder.
        info.Path.clear();
        if (def.Loaded) {
            const QString resolved = def.ResolvedPath.isEmpty() ? def.FileName : def.ResolvedPath;
            QString folder = splitPath(resolved, true).Path;
            // ".\" and the folder relative to the drawing's, when that is shorter.
            QString relative = QDir(drawingFolder).relativeFilePath(QFileInfo(resolved).absolutePath());
            // Example: with the drawing in /d and the image in /d/img, the relative part is "img\"
            // and the dotted form ".\img\", six characters against seven for "/d/img/", so the
            // dotted form wins; an image beside the drawing gives ".\".
            relative = relative == QLatin1String(".") ? QString() : relative.replace(QLatin1Char('/'), QLatin1Char('\\')) + QLatin1Char('\\');
            const QString dotted = QStringLiteral(".\\") + relative;
            info.Path = dotted.size() < folder.size() ? dotted : folder;
        }
        fXRefCollection.push_back(info);
    }
    return fXRefCollection;
}

QString TNXWDXFViewer_Base::DrawingInfo() const
{
    QString s;
    if (AddFileInfo())
        s += QStringLiteral("File: ") + FileName() + QStringLiteral("\n\n");
    s += ViewerTypeName(ViewerType(), false) + QStringLiteral("\n\n");
    const cad::TCADDrawing *image = CADImage();
    // Without a drawing only the file and viewer type lines and this note are returned.
    if (!image)
        return s + QStringLiteral("\nNot a DXF/DWG File\n");
    const cad::TLayout *layout = image->Current();
    s += QStringLiteral("Layout: ") + (layout ? layout->Name : QString()) + QLatin1Char('\n');
    s += (layout && layout->IsModel ? QStringLiteral("  Model: True") : QStringLiteral("  Model: False")) + QLatin1Char('\n');
    const TFRect e = image->Extents();
    s += QStringLiteral("Extents (drawing units)\n");
    s += QStringLiteral("  ((") + infoNumber(e.Left) + QStringLiteral(", ") + infoNumber(e.Top) + QStringLiteral("), (") +
         infoNumber(e.Right) + QStringLiteral(", ") + infoNumber(e.Bottom) + QStringLiteral("))\n");
    s += QStringLiteral("  Width: ") + infoNumber(std::abs(e.Left - e.Right)) + QLatin1Char('\n');
    s += QStringLiteral("  Height: ") + infoNumber(std::abs(e.Bottom - e.Top)) + QLatin1Char('\n');
    s += QStringLiteral("Layers: ") + QString::number(LayerCount()) + QLatin1Char('\n');
    // EntitiesCount also refreshes fEntityCount.
    s += QStringLiteral("Entities: ") + QString::number(EntitiesCount()) +
         QStringLiteral("\n\n");
    return s;
}

QString TNXWDXFViewer_Base::NotShownText() const
{
    const cad::TCADDrawing *image = CADImage();
    // Empty when nothing was skipped and nothing noted; TakeNotShownText marks a file as told only
    // for a non-empty text.
    if (!image || (image->SkippedKinds.empty() && image->SkippedEntities == 0 && image->LoadNotes.isEmpty()))
        return {};
    QStringList parts;
    if (image->SkippedEntities > 0) {
        // The most frequent kinds first; the rest are behind the details.
        std::vector<std::pair<int, QString>> kinds;
        for (const auto &[kind, n] : image->SkippedKinds)
            kinds.emplace_back(n, kind);
        // Descending by count; the stable sort keeps SkippedKinds' order among ties. At most three
        // kinds are named, "..." following when there are more or when entities were skipped with
        // no kind recorded, as in "5 entities not shown (3 A, 2 B)".
        std::stable_sort(kinds.begin(), kinds.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        QStringList named;
        for (size_t i = 0; i < kinds.size() && i < 3; ++i)
            named << QString::number(kinds[i].first) + QLatin1Char(' ') + kinds[i].second;
        if (kinds.size() > 3 || kinds.empty())
            named << QStringLiteral("...");
        parts << QStringLiteral("%1 %2 not shown (%3)")
                     .arg(image->SkippedEntities)
                     .arg(image->SkippedEntities == 1 ? QStringLiteral("entity") : QStringLiteral("entities"))
                     .arg(named.join(QStringLiteral(", ")));
    }
    if (!image->LoadNotes.isEmpty())
        parts << QStringLiteral("%1 %2 from reading the drawing")
                     .arg(image->LoadNotes.size())
                     .arg(image->LoadNotes.size() == 1 ? QStringLiteral("note") : QStringLiteral("notes"));
    // The skipped part and the notes part, each present only when it has something, joined by ";
    // ".
    return parts.join(QStringLiteral("; "));
}

QString TNXWDXFViewer_Base::NotShownDetails() const
{
    const cad::TCADDrawing *image = CADImage();
    if (!image)
        return {};
    QStringList lines;
    if (!image->SkippedKinds.empty()) {
        lines << QStringLiteral("Not shown, by kind:");
        int listed = 0;
        for (const auto &[kind, n] : image->SkippedKinds) {
            lines << QStringLiteral("  ") + kind + QStringLiteral(": ") + QString::number(n);
            listed += n;
        }
        // Skipped entities that no recorded kind accounts for are listed as other kinds.
        if (listed < image->SkippedEntities)
            lines << QStringLiteral("  other kinds: ") + QString::number(image->SkippedEntities - listed);
    }
    if (!image->LoadNotes.isEmpty()) {
        lines << QStringLiteral("Noted while reading:");
        for (const QString &note : image->LoadNotes)
            lines << QStringLiteral("  ") + note;
    }
    return lines.join(QLatin1Char('\n'));
}

QString TNXWDXFViewer_Base::TakeNotShownText()
{
    const cad::TCADDrawing *image = CADImage();
    if (!image)
        return {};
    // Keyed on the drawing's file name, or the viewer's when the drawing has none; a key is marked
    // only once a non-empty text is handed out, so each file's text comes back at most once.
    const QString key = image->FileName.isEmpty() ? fFileName : image->FileName;
    if (fNotShownTold.contains(key))
        return {};
    const QString text = NotShownText();
    if (!text.isEmpty())
        fNotShownTold.insert(key);
    return text;
}

void TNXWDXFViewer_Base::SetPaintInhibit(bool value)
{
    if (value == fPaintInhibit)
        return;
    fPaintInhibit = value;
    // Lifting the inhibit lets the OnPaint listener run before the control is invalidated; setting
    // it only records the flag.
    if (!value) {
        if (OnPaint)
            OnPaint(this);
        InvalidateControl();
    }
}

void TNXWDXFViewer_Base::IterateEntities()
{
    const cad::TCADDrawing *image = CADImage();
    if (!OnImportEntity || !image)
        return;
    // The current layout's entities are visited with their block, transform and layer; each is
    // offered to OnImportEntity, flagged usable only on a visible, unfrozen layer and when not
    // insert-like.
    image->ForEach(image->CurrentLayout, true, [this](const cad::TEntityVisit &v) {
        const cad::TLayer *layer = getLayer(v.Layer);
        bool use = layer && layer->Visible && !layer->Frozen && !isInsertLike(v.Entity->Kind);
        OnImportEntity(v.Entity, use, this);
        if (use) {
            // fClosestPt is overwritten with each usable entity, keeping the last point, because
            // IterateEntityPoints reads the entity from it; when the walk ends it still names the
            // last usable entity.
            fClosestPt = TCADClosestPoint{v.Block, v.Entity, v.Transform, v.Layer, fClosestPt.Point};
            IterateEntityPoints();
            if (OnAfterImportEntity)
                OnAfterImportEntity(v.Entity, -1, this);
        }
        return cad::TWalk::Continue;
    });
}
