#pragma once
// The CAD implementation of the viewer interface: one CAD drawing view (TNXWsgImage) filling the viewer, the
// viewer's properties and operations mapped onto it, clicks and drags turned into zoom and pan by the tool cursor,
// every other mouse action passed to the host, and OnDraw raised after each paint so that the host draws its
// takeoffs over the drawing. Layers, layouts, loading and snapping come with the derived CAD viewer.

#include "viewers/cad_view.h"
#include "viewers/custom_viewer.h"

#include <QPointer>

class QMenu;

// An operation the CAD viewer refuses outright.
TVXL_DECLARE_EXCEPTION(eNoGoException);

using TOnUpdatePanWindowEventCAD = std::function<void(double Scale, const TFRect &PanRect, void *Sender)>;
using TOnChangePanWindowBufferEventCAD = std::function<void(const TFRect &Extents, void *Sender)>;
using TRotateImageEvent = std::function<void(int Rotation, void *Sender)>;

class TNXWCustomDXFViewer : public TNXWCustomViewer
{
    Q_OBJECT

public:
    explicit TNXWCustomDXFViewer(QWidget *parent = nullptr);
    ~TNXWCustomDXFViewer() override;

    TOnUpdatePanWindowEventCAD OnUpdatePanWindow;
    TOnChangePanWindowBufferEventCAD OnChangePanBuffer;
    TRotateImageEvent OnRotateImage;

    // The drawing view; replacing it frees the old one.
    TNXWsgImage *NXWImage() const { return fDXFImage; }
    virtual void SetNXWImage(TNXWsgImage *value);
    TFRect Extents() const;

    // --- Own operations.
    // The magnifier follows the last click; the derived viewer that has one centres it there.
    virtual void CenterMagWindow(const TNXWRealPoint &APoint);
    // Pans by the mouse movement from (X1, Y1) to (X0, Y0) when it moved.
    void DoMousePan(int X0, int Y0, int X1, int Y1);
    // The pan window's handlers: centre a drawing point, zoom to an absolute scale, repaint after a resize.
    void NXWCPanPan(const TFPoint &PanOrigin);
    void NXWCPanZoom(double AFactor);
    void NXWCPanResize();

    // --- The viewer interface.
    bool SupportsEntitySnap() const override;
    bool SupportsZoomRectangle() const override;
    bool Allow_Rotation() const override;
    bool Enable_ScrollBars() const override;
    bool DrawingLoadError() const override;
    QString FileName() const override;
    void SetFileName(const QString &value) override;
    QString FullFileName() const override;
    void SetFullFileName(const QString &value) override;
    void ReloadDrawing() override;
    double Scale() const override;
    void SetScale(double value) override;
    void SetMinZoom(double value) override;
    int PageNo() const override;
    void SetPageNo(int value) override;
    int Pages() const override;
    void SetPages(int value) override;
    int Rotation() const override;
    void SetRotation(int value) override;
    TCursor TakeoffCursor() const override;
    void SetTakeoffCursor(TCursor value) override;
    bool ShowTakeoffWhilePanning() const override;
    void SetShowTakeoffWhilePanning(bool value) override;
    QMenu *ViewPopupMenu() const override;
    void SetViewPopupMenu(QMenu *value) override;
    bool ViewScrollBars() const override;
    void SetViewScrollBars(bool value) override;
    bool ZoomRectangle() const override;
    void SetZoomRectangle(bool value) override;
    void SetPanContDisplay(bool value) override;
    TRect PictureRect() const override;
    void SetPictureRect(const TRect &value) override;
    QPoint PictureRectCenter() const override;
    QPoint ZoomOrigin() const override;
    int OriginX() const override;
    int OriginY() const override;
    int LogicalWidth() const override;
    int LogicalHeight() const override;
    int ImageWidth() const override;
    int ImageHeight() const override;
    int SizeX() const override;
    int SizeY() const override;
    QPainter *DrawCanvas() override;
    QPainter *DrawCanvasPart(const QRegion &Changed) override;
    QPoint PointDrawingToScreen(const TNXWRealPoint &inPoint) const override;
    TNXWRealPoint PointScreenToDrawing(const QPoint &InPoint) const override;
    QPoint GetPoint(const TFPoint &P) override;
    QPoint FindTracePoint(double x, double y, TColor BackColor) override;
    void KeyPressed(TShiftState Shift) override;
    void InvalidateControl() override;
    void Invalidate() override;
    void StatusChange() override;
    void Initialize() override;
    void ChangeTakeoffCursor(TCursor Value) override;
    void SaveToBMP(const QString &AFileName);
    void ZoomAt(double OrgX, double OrgY, double newZoom) override;
    void ZoomAtScreen(int OrgX, int OrgY, double newZoom) override;
    void ZoomCenter(double CtrX, double CtrY, double Zoom) override;
    void ResetDrawing() override;
    void RestoreToFullSize() override;
    void doRotate(int newRotation, TColor Color) override;
    void setAllTools(TTool newTool, TTool newToolShift, TTool newToolControl, TTool newToolControlShift) override;
    void UpdatePanWindow() override;

    // The state of a drag, for those who check it.
    int PanX() const { return fPanX; }
    int PanY() const { return fPanY; }
    bool MiddleDown() const { return fMiddleDown; }

protected:
    // Creates the drawing view and wires its events to the viewer.
    virtual void NewImage();
    void resizeEvent(QResizeEvent *event) override;

    // The view's mouse events.
    void ImageMouseDown(void *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImageMouseMove(void *Sender, TShiftState Shift, int X, int Y);
    void ImageMouseUp(void *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    TNXWsgImage *fDXFImage = nullptr;
    int fPanX = -1;
    int fPanY = -1;
    bool fMousing = false;
    bool fMiddleDown = false;
    QString fFileName;
    int fPage = 0;
    bool fLoading = false;
    QPointer<QMenu> fPopupMenu;
    bool fPopupAuto = true;

private:
    void wireImage();
};
