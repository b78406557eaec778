#pragma once
// The CAD viewer the takeoff window and the drawing manager hold: the CAD viewer with its magnifier and pan
// window, each showing the viewer's drawing in a view of its own, and the viewer's settings forwarded to both.

#include "viewers/cad_mag_pan_windows.h"
#include "viewers/dxf_viewer_base.h"

#include <memory>

class TNXWAdvDXFViewer : public TNXWDXFViewer_Base
{
    Q_OBJECT

public:
    explicit TNXWAdvDXFViewer(QWidget *parent = nullptr);
    ~TNXWAdvDXFViewer() override;

    TNXWAdvCMag *MagWindow() const { return fNXWCMag.get(); }
    TNXWAdvCPan *PanWindow() const { return fNXWCPan.get(); }

    void Initialize() override;
    using TNXWDXFViewer_Base::setFileNamePaged;
    void setFileNamePaged(const QString &AFileName, int APage, TGraphic *ACADGraphic) override;

    // --- Tool windows.
    bool MagWindowVisible() const override;
    void SetMagWindowVisible(bool value) override;
    double MagWindowZoom() const override;
    void SetMagWindowZoom(double value) override;
    bool PanWindowVisible() const override;
    void SetPanWindowVisible(bool value) override;
    int PanWindowHeight() const override;
    void SetPanWindowHeight(int value) override;
    int PanWindowWidth() const override;
    void SetPanWindowWidth(int value) override;
    void HideWindows() override;
    void RestoreWindows() override;
    void CloseWindows() override;
    void UpdatePanWindow() override;
    void UpdateMagWindow(const TNXWRealPoint &AMagCenter) override;
    void CenterMagWindow(const TNXWRealPoint &APoint) override;
    void ChangeBuffer() override;
    // The windows show the drawing's layers as the viewer does.
    void UpdateLayout() override;

    // --- Settings forwarded to both windows.
    void SetFont(const QFont &value) override;
    void SetININame(const QString &value) override;
    void SetMagPanMessageHandle(QObject *value) override;
    void SetUseRegistry(bool value) override;
    void SetRegistryKey(const QString &value) override;
    void SetPanContDisplay(bool value) override;
    void SetEntitySnap(bool value) override;
    void SetSelectEntityEnable(bool value) override;
    void SetFormStyler(TAdvFormStyler *value) override;

    // Zooms to the screen bounding box of the drawing rectangle from AOrigin spanning AExtents (drawing units): of
    // its two corners, or of all four when ADrawingIndex is 1 or more.
    void ZoomProject(const TNXWRealPoint &AOrigin, const TNXWRealPoint &AExtents, int ADrawingIndex);
    // The Z of an entity's reference point (an insert's position, else its first point) in its block; 0 for none.
    double getEntityElevation(const cad::TBlock *ABlock, const cad::TEntity *AEntity) const;
    // The same for the entity under the snap, carried through the inserts it was reached by; 0 for none.
    double getSelectedEntityElevation() const;

private:
    void handDrawingToWindows();

    std::unique_ptr<TNXWAdvCPan> fNXWCPan;
    std::unique_ptr<TNXWAdvCMag> fNXWCMag;
};
