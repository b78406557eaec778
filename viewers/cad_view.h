#pragma once
// The CAD drawing view: the navigator that shows one CAD drawing (TNXWCustomNav: cursors by tool, wheel zoom, fit
// and viewport opening, the initial picture rectangle that bounds scrolling) and the panel around it
// (TNXWsgImage: loading, two scroll bars of its own kept in step with the navigator, clamped panning, and the paint
// event through which its owner draws takeoffs over the drawing). The CAD viewer, the open-drawing dialog's preview,
// the print preview and the CAD tool windows each hold one.

#include "core/vocabulary.h"
#include "platform/cad/navigator.h"
#include "viewers/custom_viewer.h"
#include "viewers/raster_view_math.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QScrollBar;
class QTimer;

// The two constructors of the shared real point: from two coordinates, and from a CAD point (Z dropped).
TNXWRealPoint MakeNXWRealPoint(double X, double Y);
TNXWRealPoint FPointToNXWRealPoint(const TFPoint &P);

// Resolvers asked while a drawing is read: a missing external reference (answer true with the file found) and a
// missing font (answer true with the family to use). The open-drawing dialog sets them.
using TCADXRefResolveEvent = std::function<bool(QString &fileName)>;
using TCADSHXResolveEvent = std::function<bool(const QString &style, bool bigFont, QString &fontName)>;

// The scroll codes of a scroll-bar event.
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };

class TNXWCustomNav : public cad::TDrawingNavigator
{
    Q_OBJECT

public:
    explicit TNXWCustomNav(QWidget *parent = nullptr);
    ~TNXWCustomNav() override;

    // --- Tools and cursors.
    TTool fTool = 0, fToolShift = 0, fToolControl = 0, fToolControlShift = 0;
    TCursor fTakeoffCursor = crDefault;
    TOnUpdateCursorEvent fOnUpdateCursor;
    bool fMouseRect = false;
    // The cursor of a tool code: the takeoff cursor for 0, the zoom, rectangle and hand cursors for 1 to 5; any
    // other code keeps the current one.
    static TCursor CursorForTool(TTool tool, TCursor takeoffCursor, TCursor current);
    void UpdateCursor(TShiftState KeyState);

    // --- Wheel. The relative factor of one wheel notch for the modifiers held, 0 for no zoom.
    static double WheelFactor(TShiftState Shift, bool up, bool scalingOnMouseWheel, float zoomInChange,
                              float zoomOutChange);
    // One notch at a client point, as the wheel does it.
    void WheelNotch(bool up, TShiftState Shift, const QPointF &at);
    bool FAllowWheelZoom = true;
    bool ScalingOnMouseWheel = true;
    float ZoomInChange = 1.25f;
    float ZoomOutChange = 0.8f;
    double fMinZoom = 0;

    // --- View bounds.
    int fPageNo = 1, fPages = 1;
    int fDpiX = 0, fDpiY = 0;
    QString FFullFileName;
    bool FVportOpened = false;
    TFRect FInitPictureRect;
    TFRect FInitPictureRectExp;
    double FInitScale = 0;
    QPoint ptInversion{1, 1};
    bool FUsingFit = false;
    // The view is as the last fit left it (nothing zoomed, panned or rotated since): a new size fits again.
    bool FFitted = false;
    bool FContinuousPanning = true;
    int fRotate = 0;
    TNotifyEvent FOnSetScrollsRange;
    TNotifyEvent FOnSetScrollsPosition;

    void FitToSize() override;
    bool OpenVPort() override;
    void AlterScale(double factor, bool absolute, const QPointF &position) override;
    void DoRotation(int N);
    void SetRotation(int V);
    int Rotation() const { return fRotate; }
    // The screen rectangle of FInitPictureRectExp.
    TRect GetNXWPictureRect() const;
    // The drawing rectangle of the client area, normalised.
    TFRect ClientDrawingRect() const;
    // The image extents after a fit, else the viewport's rectangle.
    TFRect ViewingRect() const;
    void UnFreezeAllLayers();
    void SetScrollsPosition();
    TNXWRealPoint PointScreenToDrawing(const QPoint &p) const;
    bool ResizePending() const;

    // FInitPictureRectExp from FInitPictureRect: half its width more on each side, half its height at each end.
    static TFRect Expanded(const TFRect &r);
    // Swaps edges so that Left <= Right and Top >= Bottom.
    static TFRect Normalised(TFRect r);

protected:
    void Change(bool scaled) override;
    TFRect ScaleLimitRect() const override;
    void ResizeDelayed() override;
    bool RenderDeferred() const override;
    std::vector<double> LikelyZoomFactors() const override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    void setInitPictureRect();
    void growInitPictureRect();

    QTimer *FTimResize = nullptr;
    int fWheelDelta = 0;
};

class TNXWsgImage : public QWidget
{
    Q_OBJECT

public:
    explicit TNXWsgImage(QWidget *parent = nullptr);
    ~TNXWsgImage() override;

    TNXWCustomNav *Nav() const { return FNav; }
    QScrollBar *HScrollBar() const { return FHScrollBar; }
    QScrollBar *VScrollBar() const { return FVScrollBar; }

    // --- Loading. Raises what the CAD readers raise; the cursor and the update are released first.
    void LoadFromFile(const QString &AFileName, bool ADraw);
    bool OpenDrawing();
    cad::TDrawingPtr Picture() const { return FNav->Drawing(); }
    void SetPicture(const cad::TDrawingPtr &drawing);
    QStringList *XRefSearchPath() const { return fXRefSearchPath; }
    void SetXRefSearchPath(QStringList *value) { fXRefSearchPath = value; }
    TCADSHXResolveEvent CADSHXResolver;
    TCADXRefResolveEvent CADXRefResolver;
    QString FullFileName() const { return FFullFileName; }
    void SetFullFileName(const QString &value) { FFullFileName = value; }

    // --- The view, forwarded to the navigator.
    bool OpenVPort();
    void FitToSize();
    void AlterScale(double AFactor, bool AIsAbsolute, const QPointF &APosition);
    void MovePictureRect(int ADeltaX, int ADeltaY);
    void MovePictureRect2D(double ADeltaX, double ADeltaY);
    void DoRotation(int NewRotation);
    int Rotation() const { return FNav->Rotation(); }
    void SetRotation(int value) { FNav->SetRotation(value); }
    double Scale() const { return FNav->Scale(); }
    void SetScale(double value);
    TNXWRealPoint PointScreenToDrawing(const QPoint &inPoint) const { return FNav->PointScreenToDrawing(inPoint); }
    QPoint NXWGetPoint(const TFPoint &APoint) const { return FNav->GetPoint(APoint); }
    QPoint IntGetPoint(const TFPoint &Pt) const { return FNav->GetPoint(Pt); }
    TFPoint GetDrawingCoords(int ACoordX, int ACoordY, QString &AUnits)
    {
        return FNav->GetDrawingCoords(ACoordX, ACoordY, AUnits);
    }
    void UpdateCursor(TShiftState KeyState) { FNav->UpdateCursor(KeyState); }
    TCursor Cursor() const { return FNav->CursorId(); }
    TCursor TakeoffCursor() const { return FNav->fTakeoffCursor; }
    void SetTakeoffCursor(TCursor value);
    bool ContinuousPanning() const { return FNav->FContinuousPanning; }
    void SetContinuousPanning(bool value) { FNav->FContinuousPanning = value; }
    bool RectZooming() const { return FNav->RectZooming; }
    void SetRectZooming(bool value) { FNav->RectZooming = value; }
    bool ShowScrollBars() const { return FShowScrollBars; }
    void SetShowScrollBars(bool value);
    // A fitted view fits again when the panel is resized; a window that fits its view itself turns this off.
    bool RefitOnResize = true;
    bool ShowTakeoffWhilePanning() const { return FShowTakeoffWhilePanning; }
    void SetShowTakeoffWhilePanning(bool value) { FShowTakeoffWhilePanning = value; }
    bool VportOpened() const { return FNav->FVportOpened; }
    TFRect InitPictureRect() const { return FNav->FInitPictureRect; }
    TRect PictureRect() const { return FNav->PictureRect(); }
    TFRect PictureRect2D() const { return FNav->PictureRect2D(); }
    QPoint PictureRectCenter() const { return FNav->PictureRectCenter(); }
    int OriginX() const { return FNav->PictureRect().Left; }
    int OriginY() const { return FNav->PictureRect().Top; }
    int PictureWidth() const { return FNav->PictureWidth(); }
    int PictureHeight() const { return FNav->PictureHeight(); }
    double AbsWidth() const { return FNav->AbsWidth(); }
    double AbsHeight() const { return FNav->AbsHeight(); }
    int ImageWidth() const;
    int ImageHeight() const;
    TFRect Extents() const { return FNav->Extents(); }
    QPainter *Canvas() { return FNav->Canvas(); }

    // --- Scrolling and panning.
    void UpdateScrollBars();
    void NavSetScrollsRange();
    void NavSetScrollsPosition();
    void HScrollBarScroll(TScrollCode ScrollCode, int &ScrollPos);
    void VScrollBarScroll(TScrollCode ScrollCode, int &ScrollPos);
    // Pans by the mouse movement from (X1, Y1) to (X0, Y0), clamped to the scroll area.
    void DoMousePan(int X0, int Y0, int X1, int Y1);
    const TScrollBarModel &HBar() const { return fHBar; }
    const TScrollBarModel &VBar() const { return fVBar; }
    bool HBarShown() const { return fHBarShown; }
    bool VBarShown() const { return fVBarShown; }
    bool FHScrollVisible = false, FVScrollVisible = false;
    int FHScrollOffset = 0, FVScrollOffset = 0;
    int FHTrackPos = -1, FVTrackPos = -1;
    bool FPanning = false;

    // --- Painting: the drawing, then OnPaint on the navigator's buffer.
    void Invalidate();
    void RaisePaint();

    int fPageNo = 1, fPages = 1;
    double FMinZoom = 0;
    bool fMouseRect = false;

    cad::TNavigatorPaintEvent OnPaint;
    TNotifyEvent OnStatusChange;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseExit;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void NavPictureChanged();
    void OnImagePaint(QPainter &canvas, const QRect &clientRect);
    // Lays the navigator and the shown bars out; the navigator's size changes at once.
    void layoutChildren();
    void ensureLayout();
    void showBar(bool horizontal, bool shown);
    void syncBar(bool horizontal);
    void barAction(bool horizontal, int action);
    void barReleased(bool horizontal);
    // The scroll-bar move of (from, to) along one axis, clamped so the scroll area's edge never enters the client.
    void moveBy(bool horizontal, int from, int to);
    void scrollBarScroll(bool horizontal, TScrollCode ScrollCode, int &ScrollPos);
    void scrollTrack(bool horizontal, TScrollCode code, int &ScrollPos);
    void scrollStep(bool horizontal, TScrollCode code);
    int barExtent() const;

    TNXWCustomNav *FNav = nullptr;
    QScrollBar *FHScrollBar = nullptr;
    QScrollBar *FVScrollBar = nullptr;
    TScrollBarModel fHBar, fVBar;
    bool fHBarShown = false, fVBarShown = false;
    bool fSyncing = false;
    bool FShowScrollBars = true;
    bool FShowTakeoffWhilePanning = true;
    const TGraphic *FGraphic = nullptr;
    cad::TCADDrawing *FImage = nullptr;
    QStringList *fXRefSearchPath = nullptr;
    QString FFullFileName;
};
