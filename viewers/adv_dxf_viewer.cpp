/*
 * Extends the base DXF viewer with two tool windows, a pan window and a magnifier, both owned by
 * the viewer and set up alike in the constructor. Pan-window events go to the base's pan and zoom
 * handlers, and the window's frame is then refreshed from the main view by UpdatePanWindow.
 * Whenever the file, page or buffer changes, handDrawingToWindows passes the current drawing to
 * both windows. Most setters store the value in the base first and then forward it to each window;
 * some check for a null window because the base constructor calls them before the windows are
 * made.
 */
#include "viewers/adv_dxf_viewer.h"

#include <algorithm>

namespace {

const QString kPanSection = QStringLiteral("Pan Window");
const QString kMagSection = QStringLiteral("Mag Window");

} // namespace

TNXWAdvDXFViewer::TNXWAdvDXFViewer(QWidget *parent)
    : TNXWDXFViewer_Base(parent), fNXWCPan(std::make_unique<TNXWAdvCPan>(this)),
      fNXWCMag(std::make_unique<TNXWAdvCMag>(this))
{
    fNXWCPan->SetInvertVertical(false);
    fNXWCMag->SetInvertVertical(true);
    // ININame, AppColor and MagPanMessageHandle are read from the base once, here; later ININame
    // and handle changes reach the windows through SetININame and SetMagPanMessageHandle below.
    const auto setUp = [this](TNXWAdvCMagPan_Base &w, const QString &section) {
        w.SetINISection(section);
        w.SetINIFile(ININame());
        w.AppColor = static_cast<qint32>(AppColor());
        w.SetAllowCloseButton(true);
        w.SetMessageHandle(MagPanMessageHandle());
    };
    setUp(*fNXWCPan, kPanSection);
    setUp(*fNXWCMag, kMagSection);
    // Hands over the value the base already holds, which SetPanContDisplay skipped while the pan
    // window did not yet exist.
    fNXWCPan->SetContinuousPanning(PanContDisplay());
    // After the base handles a pan or zoom from the pan window, UpdatePanWindow sends the main
    // view's new visible area back, so the window's frame follows the view.
    fNXWCPan->OnPan = [this](const TFPoint &PanOrigin, void *) {
        NXWCPanPan(PanOrigin);
        UpdatePanWindow();
    };
    fNXWCPan->OnResize = [this](void *) { NXWCPanResize(); };
    fNXWCPan->OnZoom = [this](double Zoom, void *) {
        NXWCPanZoom(Zoom);
        UpdatePanWindow();
    };
}

TNXWAdvDXFViewer::~TNXWAdvDXFViewer()
{
    // The windows' views share the drawing; they go before the viewer's own view.
    fNXWCMag.reset();
    fNXWCPan.reset();
}

void TNXWAdvDXFViewer::Initialize()
{
    fNXWCMag->Caption = SubWindowCaption() + QStringLiteral(" Mag. Window");
    fNXWCPan->Caption = SubWindowCaption() + QStringLiteral(" Pan Window");
    TNXWDXFViewer_Base::Initialize();
}

void TNXWAdvDXFViewer::setFileNamePaged(const QString &AFileName, int APage, TGraphic *ACADGraphic)
{
    TNXWDXFViewer_Base::setFileNamePaged(AFileName, APage, ACADGraphic);
    // Open windows would otherwise go on showing the drawing before.
    handDrawingToWindows();
}

// File name and page are always re-sent. The graphic is passed only when it differs from the
// window's or the window has no CAD form yet, so an unchanged graphic on an existing form is not
// handed over again.
void TNXWAdvDXFViewer::handDrawingToWindows()
{
    for (TNXWAdvCMagPan_Base *w : {static_cast<TNXWAdvCMagPan_Base *>(fNXWCPan.get()),
                                   static_cast<TNXWAdvCMagPan_Base *>(fNXWCMag.get())}) {
        w->SetFileName(FileName());
        w->SetPage(PageNo());
        if (w->CADGraphic() != CADGraphic() || !w->CADForm())
            w->SetCADGraphic(CADGraphic());
    }
}

// --- Tool windows.

bool TNXWAdvDXFViewer::MagWindowVisible() const
{
    // False once the window has been released, as it is in the destructor.
    return fNXWCMag && fNXWCMag->Visible();
}

void TNXWAdvDXFViewer::SetMagWindowVisible(bool value)
{
    if (value == MagWindowVisible())
        return;
    if (fDXFImage)
        fNXWCMag->SetInitialScale(fDXFImage->Nav()->FInitScale);
    fNXWCMag->SetVisible(value);
}

double TNXWAdvDXFViewer::MagWindowZoom() const
{
    return fNXWCMag->Zoom();
}

void TNXWAdvDXFViewer::SetMagWindowZoom(double value)
{
    fNXWCMag->SetZoom(value);
}

bool TNXWAdvDXFViewer::PanWindowVisible() const
{
    return fNXWCPan && fNXWCPan->Visible();
}

void TNXWAdvDXFViewer::SetPanWindowVisible(bool value)
{
    if (value == PanWindowVisible())
        return;
    // Showing always happens, but hiding happens only under AllowShowHide, so a hide request can
    // leave the window visible. The frame is refreshed in both cases.
    if (value)
        fNXWCPan->SetVisible(true);
    else if (AllowShowHide())
        fNXWCPan->SetVisible(false);
    UpdatePanWindow();
}

int TNXWAdvDXFViewer::PanWindowHeight() const
{
    // -1 when there is no pan window.
    return fNXWCPan ? fNXWCPan->SavedHeight() : -1;
}

void TNXWAdvDXFViewer::SetPanWindowHeight(int value)
{
    fNXWCPan->SetSavedHeight(value);
}

int TNXWAdvDXFViewer::PanWindowWidth() const
{
    return fNXWCPan ? fNXWCPan->SavedWidth() : -1;
}

void TNXWAdvDXFViewer::SetPanWindowWidth(int value)
{
    fNXWCPan->SetSavedWidth(value);
}

void TNXWAdvDXFViewer::HideWindows()
{
    // Minimizing and restoring both depend on AllowShowHide; CloseWindows does not.
    if (!AllowShowHide())
        return;
    fNXWCMag->Minimize();
    fNXWCPan->Minimize();
}

void TNXWAdvDXFViewer::RestoreWindows()
{
    if (!AllowShowHide())
        return;
    fNXWCMag->Restore();
    fNXWCPan->Restore();
}

void TNXWAdvDXFViewer::CloseWindows()
{
    fNXWCMag->CloseWindow();
    fNXWCPan->CloseWindow();
}

void TNXWAdvDXFViewer::UpdatePanWindow()
{
    // Called from the base's paints too, before the windows exist.
    if (!fNXWCPan || !fDXFImage)
        return;
    // The frame is the main view's visible area: screen points (0,0) and (width,height) mapped
    // into drawing coordinates, with Z set to 0. Initial scale and zoom are set before the
    // rectangle.
    TNXWCustomNav *nav = fDXFImage->Nav();
    const TFPoint a = nav->ScreenToDrawing(QPointF(0, 0));
    const TFPoint b = nav->ScreenToDrawing(QPointF(nav->width(), nav->height()));
    const TFRect panRect{a.X, a.Y, 0, b.X, b.Y, 0};
    fNXWCPan->SetInitialScale(nav->FInitScale);
    fNXWCPan->SetZoom(fDXFImage->Scale());
    fNXWCPan->SetPanRect(panRect);
    if (OnUpdatePanWindow)
        OnUpdatePanWindow(fDXFImage->Scale(), panRect, this);
}

void TNXWAdvDXFViewer::UpdateMagWindow(const TNXWRealPoint &AMagCenter)
{
    if (fNXWCMag)
        fNXWCMag->PanTo(AMagCenter.X, AMagCenter.Y);
}

void TNXWAdvDXFViewer::CenterMagWindow(const TNXWRealPoint &APoint)
{
    // Centering is the same as UpdateMagWindow: the magnifier pans to the point.
    UpdateMagWindow(APoint);
}

void TNXWAdvDXFViewer::ChangeBuffer()
{
    TNXWDXFViewer_Base::ChangeBuffer();
    handDrawingToWindows();
    // The callback gets the initial picture rectangle flattened to Z = 0.
    if (OnChangePanBuffer && fDXFImage) {
        TFRect r = fDXFImage->InitPictureRect();
        r.Z1 = 0;
        r.Z2 = 0;
        OnChangePanBuffer(r, this);
    }
}

void TNXWAdvDXFViewer::UpdateLayout()
{
    TNXWDXFViewer_Base::UpdateLayout();
    // Each window draws the shared drawing into a buffer of its own, which still holds the layers as they were.
    for (const TNXWAdvCMagPan_Base *w : {static_cast<const TNXWAdvCMagPan_Base *>(fNXWCPan.get()),
                                         static_cast<const TNXWAdvCMagPan_Base *>(fNXWCMag.get())})
        if (w && w->CADForm())
            w->CADForm()->PaintBox1->Nav()->InvalidateDrawing();
}

// --- Settings forwarded to both windows.

void TNXWAdvDXFViewer::SetFont(const QFont &value)
{
    TNXWDXFViewer_Base::SetFont(value);
    // Both windows get a pointer to the viewer's own font member, after the base has updated it.
    fNXWCMag->SetFont(&fFont);
    fNXWCPan->SetFont(&fFont);
}

void TNXWAdvDXFViewer::SetININame(const QString &value)
{
    TNXWDXFViewer_Base::SetININame(value);
    fNXWCMag->SetINIFile(value);
    fNXWCPan->SetINIFile(value);
}

void TNXWAdvDXFViewer::SetMagPanMessageHandle(QObject *value)
{
    TNXWDXFViewer_Base::SetMagPanMessageHandle(value);
    fNXWCMag->SetMessageHandle(value);
    fNXWCPan->SetMessageHandle(value);
}

void TNXWAdvDXFViewer::SetUseRegistry(bool value)
{
    TNXWDXFViewer_Base::SetUseRegistry(value);
    fNXWCMag->SetUseRegistry(value);
    fNXWCPan->SetUseRegistry(value);
}

void TNXWAdvDXFViewer::SetRegistryKey(const QString &value)
{
    TNXWDXFViewer_Base::SetRegistryKey(value);
    // Each window's settings sit under a subkey of the viewer's registry key.
    fNXWCPan->SetRegKey(value + QStringLiteral("\\Pan Window"));
    fNXWCMag->SetRegKey(value + QStringLiteral("\\Mag Window"));
}

void TNXWAdvDXFViewer::SetPanContDisplay(bool value)
{
    TNXWDXFViewer_Base::SetPanContDisplay(value);
    // The base constructor sets it before the windows exist.
    if (fNXWCPan)
        fNXWCPan->SetContinuousPanning(value);
}

void TNXWAdvDXFViewer::SetEntitySnap(bool value)
{
    TNXWDXFViewer_Base::SetEntitySnap(value);
    // The magnifier snaps to objects when entity snap or entity selection is on. Both setters
    // recompute this from the two values after the base has stored the new one.
    if (fNXWCMag)
        fNXWCMag->SetObjectSnap(EntitySnap() || SelectEntityEnable());
}

void TNXWAdvDXFViewer::SetSelectEntityEnable(bool value)
{
    TNXWDXFViewer_Base::SetSelectEntityEnable(value);
    if (fNXWCMag)
        fNXWCMag->SetObjectSnap(EntitySnap() || SelectEntityEnable());
}

void TNXWAdvDXFViewer::SetFormStyler(TAdvFormStyler *value)
{
    TNXWDXFViewer_Base::SetFormStyler(value);
    fNXWCMag->SetFormStyler(value);
    fNXWCPan->SetFormStyler(value);
}

// --- Zoom to a drawing rectangle, elevations.

void TNXWAdvDXFViewer::ZoomProject(const TNXWRealPoint &AOrigin, const TNXWRealPoint &AExtents, int ADrawingIndex)
{
    // Without an image, nothing is zoomed.
    if (!fDXFImage || !CADImage())
        return;
    TNXWCustomNav *nav = fDXFImage->Nav();
    const double x0 = AOrigin.X, y0 = AOrigin.Y, x1 = AOrigin.X + AExtents.X, y1 = AOrigin.Y + AExtents.Y;
    std::vector<QPointF> corners{nav->DrawingToScreen(TFPoint{x0, y0, 0}), nav->DrawingToScreen(TFPoint{x1, y1, 0})};
    // Two opposite corners are always projected. From index 1 on, the other two are added, so the
    // screen bounding box covers the whole rectangle even when the view does not keep drawing axes
    // parallel to the screen.
    if (ADrawingIndex >= 1) {
        corners.push_back(nav->DrawingToScreen(TFPoint{x1, y0, 0}));
        corners.push_back(nav->DrawingToScreen(TFPoint{x0, y1, 0}));
    }
    // The smallest x and the smallest y may come from different corners. With corners projected to
    // (10,40) and (60,5), the box runs from (10,5) to (60,40) before it is mapped back to the
    // drawing.
    const auto [minX, maxX] = std::minmax_element(corners.begin(), corners.end(),
                                                  [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
    const auto [minY, maxY] = std::minmax_element(corners.begin(), corners.end(),
                                                  [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
    const TFPoint a = nav->ScreenToDrawing(QPointF(minX->x(), minY->y()));
    const TFPoint b = nav->ScreenToDrawing(QPointF(maxX->x(), maxY->y()));
    nav->ZoomToRect(TFRect{a.X, a.Y, 0, b.X, b.Y, 0});
    // After zooming, the scroll bars and SizeChange follow the navigator's new view.
    fDXFImage->UpdateScrollBars();
    SizeChange();
}

double TNXWAdvDXFViewer::getEntityElevation(const cad::TBlock *ABlock, const cad::TEntity *AEntity) const
{
    // Returns 0 for a null block or entity, an out-of-range insert index, or an entity with no
    // points.
    if (!ABlock || !AEntity)
        return 0;
    // For these kinds, Data indexes the block's Inserts and the insert position's Z is used; for
    // every other kind, the Z of the entity's first point is used.
    if (AEntity->Kind == cad::TEntityKind::Insert || AEntity->Kind == cad::TEntityKind::Dimension ||
        AEntity->Kind == cad::TEntityKind::Table || AEntity->Kind == cad::TEntityKind::Proxy) {
        return AEntity->Data < ABlock->Inserts.size() ? ABlock->Inserts[AEntity->Data].Position.Z : 0;
    }
    if (AEntity->Count == 0 || size_t(AEntity->First) >= ABlock->Points.size())
        return 0;
    return ABlock->PointsOf(*AEntity)->Z;
}

double TNXWAdvDXFViewer::getSelectedEntityElevation() const
{
    const TCADClosestPoint &c = ClosestPoint();
    // 0 when nothing is picked.
    if (!c.Block || !c.Entity)
        return 0;
    // The matrix carries the reference point's Z through every insert above the entity.
    return c.Matrix.Apply(TFPoint{0, 0, getEntityElevation(c.Block, c.Entity)}).Z;
}
