#pragma once
// The drawing viewer every window holds its viewers through: one page of one drawing on screen, conversions between
// screen pixels and drawing units, zoom, pan and rotation, layers and entity snapping, and the events through which
// the host paints its takeoffs over the drawing (OnDraw, on DrawCanvas, in screen points from PointDrawingToScreen).
// Nearly everything is virtual: this class answers the plain stored properties and the neutral "not supported"
// values; what only a concrete viewer can answer raises eAbstractError here.

#include "core/vocabulary.h"
#include "core/screen_const.h"
#include "platform/cad/cad_types.h"
#include "platform/common/exception.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/input.h"
#include "platform/vcl/notify_event.h"
#include "platform/vcl/rect.h"

#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;
class QPainter;
class QRegion;
class TGraphic; // a CAD drawing loaded elsewhere, shown by the CAD viewers

// What the current takeoff wants to pick on the viewer.
enum TViewerTakeoffMode : quint8 { tm_None, tm_Line, tm_Point, tm_Area, tm_SelectLayer };

// A pointer-tool code (0 to 32767); the raster viewer maps 1 and 4 to zoom, 2 to zoom to a rectangle, 3 and 5 to
// pan.
using TTool = int;
// The codes hosts hand to setAllTools; any other code leaves the pointer to the host's takeoff cursor.
enum : TTool { ttNone = 0, ttZoom = 1, ttZoomRectangle = 2, ttPan = 3, ttZoomAlso = 4, ttPanAlso = 5 };

// The screen cursors of the pointer tools, registered at start-up; the raster and CAD viewers show the same ones.
constexpr TCursor crZoomTool = 1785;
constexpr TCursor crHandTool = 1787;
constexpr TCursor crZoomSelectionTool = 1788;

// Raised after each cursor update: whether the cursor now shown is the host's takeoff cursor.
using TOnUpdateCursorEvent = std::function<void(bool IsTakeoffCursor, void *Sender)>;

using TNXWDrawSelectedPointEvent = std::function<void(const TFPoint &P0, void *Sender)>;
using TNXWDrawSelectedLineEvent = std::function<void(const TFPoint &P0, const TFPoint &P1, void *Sender)>;
// P0 and P1 are the end points, A0 and A1 the control points of a cubic segment.
using TNXWDrawSelectedCurveEvent =
    std::function<void(const TFPoint &P0, const TFPoint &P1, const TFPoint &A0, const TFPoint &A1, void *Sender)>;
// PointType is a TNXWEntityPointType ordinal.
using TIteratePointEvent =
    std::function<void(TFPoint thePoint, bool FirstPoint, bool LastPoint, int PointType, void *Sender)>;

// An operation a concrete viewer refuses.
TVXL_DECLARE_EXCEPTION(eInvalidMethod);
// An operation that only a concrete viewer can answer, called on one that does not: a programming fault.
TVXL_DECLARE_EXCEPTION(eAbstractError);

class TNXWCustomViewer : public QWidget
{
    Q_OBJECT

public:
    explicit TNXWCustomViewer(QWidget *parent = nullptr);
    ~TNXWCustomViewer() override;

    // Events. Mouse events carry the drawing area's pixel coordinates.
    TNotifyEvent OnDraw;
    TNotifyEvent OnStatusChange;
    TNotifyEvent OnSizeChange;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseExit;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnPaint;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    // A key press that gives a character; a handler that sets Key to null has used the key.
    std::function<void(void *Sender, QChar &Key)> OnKeyPress;
    TNXWDrawSelectedCurveEvent OnDrawSelectedCurve;
    TNXWDrawSelectedLineEvent OnDrawSelectedLine;
    TNXWDrawSelectedPointEvent OnDrawSelectedPoint;
    TIteratePointEvent OnIteratePoint;

    // --- Properties: capabilities and plain settings.
    virtual int PaletteSize() const;
    virtual int ViewBufferID() const;
    virtual bool SupportsEntitySnap() const;
    virtual bool SupportsTrace() const;
    virtual bool SupportsZoomRectangle() const;
    virtual bool EntitySnap() const;
    virtual void SetEntitySnap(bool value);
    virtual bool ZoomRectangle() const;
    virtual void SetZoomRectangle(bool value);
    virtual bool Allow_Anti_Aliasing() const;
    virtual bool Anti_Aliasing() const;
    virtual void SetAnti_Aliasing(bool value);
    virtual bool Allow_Dithering() const;
    virtual bool Dithering() const;
    virtual void SetDithering(bool value);
    virtual bool Allow_Deskew() const;
    virtual bool Allow_Rotation() const;
    // Hundredths of a degree, positive counter-clockwise.
    virtual int Rotation() const;
    virtual void SetRotation(int value);
    virtual bool Allow_Save() const;
    virtual int ColorCount() const;
    virtual void SetColorCount(int value);
    const QFont &Font() const { return fFont; }
    virtual void SetFont(const QFont &value);
    QString SubWindowCaption() const { return fSubWindowCaption; }
    virtual void SetSubWindowCaption(const QString &value);
    TViewerTakeoffMode TakeoffMode() const { return fTakeoffMode; }
    virtual void SetTakeoffMode(TViewerTakeoffMode value);
    // The window told (WM_USER + 32 posted as an event) when the user closes a tool window.
    QObject *MagPanMessageHandle() const { return fMagPanMessageHandle; }
    virtual void SetMagPanMessageHandle(QObject *value);
    virtual void SetDrawingLoaded(bool value);
    virtual bool DrawingLoaded() const;
    virtual bool PanEnable() const;
    virtual QPoint ViewerSize() const;
    bool SelectEntityEnable() const { return fSelectEntityEnable; }
    virtual void SetSelectEntityEnable(bool value);
    virtual bool PaintInhibit() const;
    virtual void SetPaintInhibit(bool value);
    QString ININame() const { return fININame; }
    virtual void SetININame(const QString &value);
    QString RegistryKey() const { return fRegistryKey; }
    virtual void SetRegistryKey(const QString &value);
    bool UseRegistry() const { return fUseRegistry; }
    virtual void SetUseRegistry(bool value);
    bool PanContDisplay() const { return fPanContDisplay; }
    virtual void SetPanContDisplay(bool value);
    virtual TNXWViewerType ViewerType() const;
    void SetViewerType(TNXWViewerType value) { fViewerType = value; }
    double MinZoom() const { return fMinZoom; }
    virtual void SetMinZoom(double value);
    int DrawingIndex() const { return fDrawingIndex; }
    void SetDrawingIndex(int value) { fDrawingIndex = value; }
    bool AddFileInfo() const { return fAddFileInfo; }
    void SetAddFileInfo(bool value) { fAddFileInfo = value; }
    bool AllowShowHide() const { return fAllowShowHide; }
    void SetAllowShowHide(bool value) { fAllowShowHide = value; }
    TColor AppColor() const { return FAppColor; }
    void SetAppColor(TColor value) { FAppColor = value; }
    QString HelpFile() const { return fHelpFile; }
    void SetHelpFile(const QString &value) { fHelpFile = value; }
    bool HideEmptyLayers() const { return FHideEmptyLayers; }
    void SetHideEmptyLayers(bool value) { FHideEmptyLayers = value; }
    // Set whenever the viewer moved or rescaled the view; the host clears it to hear of the next resize.
    bool Resized() const { return FResized; }
    void SetResized(bool value) { FResized = value; }
    int SelectEntity() const { return fSelectEntity; }
    void SetSelectEntity(int value) { fSelectEntity = value; }
    bool ShowMagPanCloseButton() const { return FShowMagPanCloseButton; }
    void SetShowMagPanCloseButton(bool value) { FShowMagPanCloseButton = value; }

    // --- Properties only a concrete viewer answers.
    virtual bool ShowTakeoffWhilePanning() const;
    virtual void SetShowTakeoffWhilePanning(bool value);
    virtual TFRect DrawingRectangle() const;
    // The painter the host draws takeoffs with, in the drawing area's pixels.
    virtual QPainter *DrawCanvas();
    // The same painter, for a drawing outside a paint that changes only the pixels of Changed (a rubber band, an
    // outline at the pointer): only that part of the drawing area is shown again, not all of it as after
    // DrawCanvas.
    virtual QPainter *DrawCanvasPart(const QRegion &Changed);
    virtual int DpiX() const;
    virtual void SetDpiX(int value);
    virtual int DpiY() const;
    virtual void SetDpiY(int value);
    virtual QString DrawingInfo() const;
    virtual bool DrawingLoadError() const;
    virtual bool Enable_ScrollBars() const;
    virtual QString EntityType() const;
    virtual QString FileName() const;
    virtual void SetFileName(const QString &value);
    virtual double FitScale() const;
    virtual int LogicalHeight() const;
    virtual int LogicalWidth() const;
    virtual bool MagWindowVisible() const;
    virtual void SetMagWindowVisible(bool value);
    virtual double MagWindowZoom() const;
    virtual void SetMagWindowZoom(double value);
    virtual int OriginX() const;
    virtual int OriginY() const;
    virtual bool PanWindowVisible() const;
    virtual void SetPanWindowVisible(bool value);
    virtual int Pages() const;
    virtual void SetPages(int value);
    virtual int PageNo() const;
    virtual void SetPageNo(int value);
    // Zoom in percent; for raster drawings 100 shows one drawing pixel per screen pixel.
    virtual double Scale() const;
    virtual void SetScale(double value);
    virtual int SizeX() const;
    virtual int SizeY() const;
    virtual bool ViewScrollBars() const;
    virtual void SetViewScrollBars(bool value);
    virtual QMenu *ViewPopupMenu() const;
    virtual void SetViewPopupMenu(QMenu *value);
    virtual TCursor TakeoffCursor() const;
    virtual void SetTakeoffCursor(TCursor value);
    virtual void InvalidateControl();
    virtual QPoint ZoomOrigin() const;
    virtual TNXWRealPoint DrawingExtents() const;
    virtual TNXWRealPoint DrawingOrigin() const;
    virtual TRect PictureRect() const;
    virtual void SetPictureRect(const TRect &value);
    virtual QPoint PictureRectCenter() const;
    virtual int LayerCount() const;
    virtual QString getLayerName(int Index) const;
    virtual bool getLayerVisible(int Index) const;
    virtual void setLayerVisible(int Index, bool value);
    virtual int EntityCount() const;
    virtual QString FullFileName() const;
    virtual void SetFullFileName(const QString &value);
    virtual int PanWindowHeight() const;
    virtual void SetPanWindowHeight(int value);
    virtual int PanWindowWidth() const;
    virtual void SetPanWindowWidth(int value);
    virtual bool getHasEntities(int ALayer) const;
    virtual TColor getLayerColor(int Index) const;
    virtual int ImageHeight() const;
    virtual int ImageWidth() const;

    // --- Operations.
    virtual void BeginUpdate();
    virtual void ChangeBuffer();
    virtual void EndUpdate();
    virtual bool Error(QString &ErrorMess);
    virtual TNXWRealPoint GetObjectPoint(const TNXWRealPoint &InPoint);
    // The modifier keys changed: the viewer and its host re-evaluate the cursor where the pointer is.
    virtual void KeyPressed(TShiftState Shift);
    virtual void RegisterCallbacks();
    virtual void ResetDrawing();
    virtual void ResetView();
    virtual void RestoreToFullSize();
    virtual void SizeChange();
    virtual void StatusChange();
    virtual void ZoomAt(double OrgX, double OrgY, double newZoom);
    virtual void ZoomAtScreen(int OrgX, int OrgY, double newZoom);
    virtual void ZoomCenter(double CtrX, double CtrY, double Zoom);
    virtual void ZoomCenterScreen(int CtrX, int CtrY, double Zoom);
    virtual void ChangeTakeoffCursor(TCursor Value);
    virtual void CloseWindows();
    virtual void DoAutoScroll(TNXWScrollMode AScrollMode);
    virtual QPoint FindTracePoint(double x, double y, TColor BackColor);
    virtual TFPoint GetDrawingCoords(int ACoordX, int ACoordY, QString &AUnits);
    virtual QPoint GetPoint(const TFPoint &P);
    virtual void HideWindows();
    virtual void Initialize();
    virtual void IterateEntityPoints();
    virtual QPoint PointDrawingToScreen(const TNXWRealPoint &inPoint) const;
    // The same through the meta-object, for a host or a test that sees the viewer only as a QObject: the drawing
    // area's pixel where drawing point (X, Y) shows (the raster viewer's drawing area is its child "PaintBox").
    Q_INVOKABLE QPoint PointDrawingToScreen(double X, double Y) const { return PointDrawingToScreen(TNXWRealPoint{X, Y}); }
    virtual TNXWRealPoint PointScreenToDrawing(const QPoint &InPoint) const;
    virtual void ReloadDrawing();
    virtual void ResetSelectedEntity(bool APaint);
    virtual void RestoreWindows();
    virtual void doRotate(int newRotation, TColor Color);
    virtual void setAllTools(TTool newTool, TTool newToolShift, TTool newToolControl, TTool newToolControlShift);
    virtual void setFileNamePaged(const QString &AFileName, int APage);
    virtual void setFileNamePaged(const QString &AFileName, int APage, TGraphic *ACADGraphic);
    virtual void UpdateLayersVisible(QString &AVisibility);
    virtual void UpdatePanWindow();
    virtual void UpdateMagWindow(const TNXWRealPoint &AMagCenter);

    // Sum of two angles in hundredths of a degree, wrapped once each way into -18000..18000.
    static int addRotations(int Angle1, int Angle2);

    // Repaints the viewer. A viewer that paints the drawing into a buffer of its own renders it again (and with
    // it the host's OnDraw), so that what the host drew since shows.
    virtual void Invalidate();

protected:
    // Raises the abstract-method error for `member`.
    [[noreturn]] void Abstract(const char *member) const;

    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

    bool fAnti_Aliasing = true;
    bool fDithering = false;
    bool fZoomRectangle = false;
    bool fAddFileInfo = true;
    int fColorCount = 0;
    QFont fFont;
    QString fHelpFile;
    bool fPanContDisplay = true;
    bool FShowMagPanCloseButton = false;
    QPointer<QObject> fMagPanMessageHandle;
    int fDrawingIndex = 0;
    TColor FAppColor = 0;
    TNXWViewerType fViewerType = tv_Default;
    bool fPaintInhibit = false;
    bool fDrawingLoaded = false;
    int fSelectEntity = 0;
    bool fSelectEntityEnable = false;
    bool fMouseWheelBusy = false;
    bool fUseRegistry = false;
    QString fRegistryKey;
    QString fININame;
    QString fSubWindowCaption;
    bool fAllowShowHide = true;
    TViewerTakeoffMode fTakeoffMode = tm_None;
    bool fEntitySnap = false;
    double fMinZoom = 0;
    bool FHideEmptyLayers = false;
    bool FResized = false;
};
