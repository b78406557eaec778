#pragma once
// The viewer of PDF pages (and of raster pages shown through the PDF page image): the raster viewer completed with
// zoom limits from the page, wheel zoom collected over 200 ms, auto-scroll, the page's layers, and snapping to the
// page's vector entities through a grid of screen cells that is rebuilt 250 ms after the last paint.

#include "viewers/mag_pan_windows.h"
#include "viewers/raster_viewer.h"
#include "viewers/vector_image.h"

#include <QTimer>

#include <memory>

#include <vector>

// One cell of the snap grid: the entity point that lies in that screen pixel.
struct TNXWSnapMatrixEntry
{
    qint32 Layer = -1; // -1: empty cell
    qint32 EntityNo = 0;
    TNXWRealPoint DrawingPoint;
};

// One cell per screen pixel of the drawing area; a later point in the same cell replaces an earlier one.
class TNXWSnapMatrix
{
public:
    TNXWSnapMatrix() = default;

    int ColCount() const { return fColCount; }
    int RowCount() const { return fRowCount; }
    // Resizing empties every cell.
    void SetSize(int ACols, int ARows);
    void SetColCount(int value) { SetSize(value, fRowCount); }
    void SetRowCount(int value) { SetSize(fColCount, value); }
    int FindRadius() const { return fFindRadius; }
    void SetFindRadius(int value) { fFindRadius = value; }
    bool Valid() const { return fValid; }
    void SetValid(bool value) { fValid = value; }

    // Cells outside the grid are ignored. Inline: a rebuild sets a cell for every entity point in view.
    void SetCell(int ACol, int ARow, const TNXWSnapMatrixEntry &AEntry)
    {
        if (ACol < 0 || ARow < 0 || ACol >= fColCount || ARow >= fRowCount)
            return;
        qint32 &slot = fSlots[static_cast<size_t>(ACol) + static_cast<size_t>(ARow) * static_cast<size_t>(fColCount)];
        if (slot >= 0) {
            fEntries[static_cast<size_t>(slot)] = AEntry;
            return;
        }
        slot = static_cast<qint32>(fEntries.size());
        fEntries.push_back(AEntry);
    }
    TNXWSnapMatrixEntry Cell(int ACol, int ARow) const;
    // The closest filled cell within FindRadius pixels (Euclidean); ties go to the lower column, then the lower row.
    // Layer -1 when none.
    TNXWSnapMatrixEntry FindClosest(int ACol, int ARow) const;

private:
    qint32 slotAt(int ACol, int ARow) const
    {
        return fSlots[static_cast<size_t>(ACol) + static_cast<size_t>(ARow) * static_cast<size_t>(fColCount)];
    }

    int fRowCount = 0;
    int fColCount = 0;
    // A grid the size of the drawing area is mostly empty: each cell holds the index of its entry in fEntries
    // (-1 empty), so emptying it for a rebuild and scanning it for the pointer touch four bytes a cell.
    std::vector<qint32> fSlots;
    std::vector<TNXWSnapMatrixEntry> fEntries;
    int fFindRadius = 10;
    bool fValid = false;
};

template <> struct TEnumHigh<TNXWPDFEntityType> { static constexpr int value = pde_XObject; };
using TNXWPDFEntitySet = TEnumSet<TNXWPDFEntityType, quint16>;

// The entity under the pointer and its snap point.
struct TFClosestPoint
{
    double X = 0;
    double Y = 0;
    TNXWPDFEntity Entity;
};

TVXL_DECLARE_EXCEPTION(eVectorViewerException);

class TNXWVectorViewer_Base : public TNXWLEADViewer
{
    Q_OBJECT

public:
    explicit TNXWVectorViewer_Base(QWidget *parent = nullptr);
    ~TNXWVectorViewer_Base() override;

    // The page image; the viewer shows only PDF page images.
    TNXWVectorImage *VectorImage() const;
    void SetLEADImage(TNXWLEADImage *value) override;

    // --- Entities.
    void DrawSelectedEntity(const TNXWPDFEntity &theEntity);
    void SetWorkingEntity();
    void AddSelectedPath();
    void NextEntity(qint32 Value);
    void ResetEntitySelection();
    int FirstEntity() const { return fFirstEntity; }
    void SetFirstEntity(int value);
    const TNXWPDFEntity &LastEntity() const { return fLastEntity; }
    void SetLastEntity(const TNXWPDFEntity &value);
    TNXWPDFEntity SelectedEntity() const { return fClosestPt.Entity; }
    const TNXWPDFEntity &WorkingEntity() const { return fWorkingEntity; }
    const std::vector<qint32> &EntityList() const { return fEntityList; }
    TNXWPDFEntitySet EntitySet() const { return fEntitySet; }
    bool IsVector() const;
    bool HasLayers() const;
    int PDFDocument() const;
    void SetPDFDocument(int value);
    bool PDFPaintInhibit() const;
    void SetPDFPaintInhibit(bool value);
    TNXWSnapMatrix &SnapMatrix() { return fSnapMatrix; }
    bool SnapMatrixValid() const { return fSnapMatrix.Valid(); }
    void SetSnapMatrixValid(bool value) { fSnapMatrix.SetValid(value); }
    bool EnableResizeTimer() const { return FEnableResizeTimer; }
    void SetEnableResizeTimer(bool value) { FEnableResizeTimer = value; }
    void SetZooming(bool value) { FZooming = value; }
    int GetPageLayerCount(int APage) const;
    QString GetPageLayerName(int APage, int ALayer) const;
    int GetPageLayerLayer(int APage, int ALayer) const;
    int GetPageLayerOCG(int APage, int ALayer) const;
    int GetPDFOCGItemID(int Layer) const;
    void DeleteDrawing(const QString &AFileName, int APage);

    // --- Snapping. The build runs when the rebuild timer fires (250 ms after a paint); tests and the benchmark call
    // it directly.
    void BuildSnapMatrix();
    TNXWSnapMatrixEntry FindClosest(int ACol, int ARow) const { return fSnapMatrix.FindClosest(ACol, ARow); }
    QTimer *SnapTimer() const { return fTimPanZoom; }

    // --- Wheel: steps collected for 200 ms, then one zoom by 1.2 per step.
    void WheelUp(const QPoint &MousePos);
    void WheelDown(const QPoint &MousePos);
    // What the wheel timer does when it fires.
    void WheelTimerFired();
    QTimer *WheelTimer() const { return fWheelTimer; }
    int WheelCount() const { return fWheelCount; }
    QPoint WheelMousePos() const { return fWheelMousePos; }

    // --- View changes.
    double MaxZoom() const override;
    void ZoomFinish(const TNXWRealPoint &ANewCenter, double AZoom, bool AIsPan, bool AScrollBars,
                    bool ANoCursor) override;
    using TNXWLEADViewer::ZoomAt;
    void ZoomAt(double OrgX, double OrgY, double newZoom, bool ANoCursor) override;
    void ZoomAtScreen(int OrgX, int OrgY, double newZoom) override;
    void ZoomCenter(double CtrX, double CtrY, double Zoom) override;
    void ZoomCenterScreen(int CtrX, int CtrY, double Zoom) override;
    // Zooms so that a rectangle in drawing units fills the drawing area.
    void ZoomProjectRect(const TFRect &AProjRect);
    void PaintDrawing() override;

    // --- The viewer interface.
    bool SupportsEntitySnap() const override;
    bool SupportsZoomRectangle() const override;
    bool EntitySnap() const override;
    void SetTakeoffMode(TViewerTakeoffMode value) override;
    void SetPageNo(int value) override;
    QPoint ZoomOrigin() const override;
    QString EntityType() const override;
    int EntityCount() const override;
    int LayerCount() const override;
    QString getLayerName(int Index) const override;
    bool getLayerVisible(int Index) const override;
    void setLayerVisible(int Index, bool value) override;
    TColor getLayerColor(int Index) const override;
    bool getHasEntities(int ALayer) const override;
    void UpdateLayersVisible(QString &AVisibility) override;
    TFPoint GetDrawingCoords(int ACoordX, int ACoordY, QString &AUnits) override;
    // The entity point the snap grid finds around the point's screen position, else the point itself. Unlike
    // GetDrawingCoords it selects nothing and paints nothing: it answers every pointer move.
    TNXWRealPoint GetObjectPoint(const TNXWRealPoint &InPoint) override;
    void IterateEntityPoints() override;
    void DoAutoScroll(TNXWScrollMode AScrollMode) override;
    void RestoreToFullSize() override;
    void StatusChange() override;
    void InvalidateControl() override;
    void Invalidate() override;
    void ResetSelectedEntity(bool APaint) override;
    QString DrawingInfo() const override;

protected:
    void wheelEvent(QWheelEvent *event) override;
    // Wheel events of the drawing area are taken where they arrive: Qt hands on only the window system's own. A
    // resize of the drawing area makes the snap grid invalid.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void takeWheel(QWheelEvent *event, const QPoint &at);
    // One wheel step (+1 up, -1 down): collected over the drawing area, a scroll-bar step over a scroll bar.
    void wheelStep(const QPoint &MousePos, int Step);
    // The highlight follows the selected entity (host draws it inverting, so drawing twice erases it).
    void updateHighlight();
    void addToMatrix(const TNXWPDFEntity &theEntity);

    TFClosestPoint fClosestPt;
    TNXWPDFEntitySet fEntitySet;
    bool fGetting = false;
    int fFirstEntity = -1;
    TNXWPDFEntity fLastEntity;
    std::vector<qint32> fEntityList;
    TNXWPDFEntity fWorkingEntity;
    TNXWSnapMatrix fSnapMatrix;
    QTimer *fWheelTimer = nullptr;
    QTimer *fTimPanZoom = nullptr;
    bool FEnableResizeTimer = false;
    QPoint fWheelMousePos{-1, -1};
    int fWheelCount = 0;
    int fWheelRemainder = 0; // eighths of a degree not yet a whole step
};

// The viewer the takeoff window and the drawing manager place: the PDF viewer with its magnifier and pan window.
class TNXWAdvVectorViewer : public TNXWVectorViewer_Base
{
    Q_OBJECT

public:
    explicit TNXWAdvVectorViewer(QWidget *parent = nullptr);
    ~TNXWAdvVectorViewer() override;

    TNXWAdvLMag *MagWindow() const { return FMagWindow.get(); }
    TNXWAdvLPan *PanWindow() const { return FPanWindow.get(); }

    bool MagWindowVisible() const override;
    void SetMagWindowVisible(bool value) override;
    bool PanWindowVisible() const override;
    void SetPanWindowVisible(bool value) override;
    double MagWindowZoom() const override;
    void SetMagWindowZoom(double value) override;
    int PanWindowHeight() const override;
    void SetPanWindowHeight(int value) override;
    int PanWindowWidth() const override;
    void SetPanWindowWidth(int value) override;
    void HideWindows() override;
    void RestoreWindows() override;
    void SetININame(const QString &value) override;
    void SetMagPanMessageHandle(QObject *value) override;
    void UpdateMagWindow(const TNXWRealPoint &AMagCenter) override;
    void UpdatePanWindow() override;
    void SetLEADImage(TNXWLEADImage *value) override;

private:
    void paintPart(QPainter &Canvas, const TRect &SrcRect, const TRect &DestRect);

    std::unique_ptr<TNXWAdvLMag> FMagWindow;
    std::unique_ptr<TNXWAdvLPan> FPanWindow;
    QMetaObject::Connection fMagnifiedPartDrawn;
};
