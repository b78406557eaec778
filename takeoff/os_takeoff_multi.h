#pragma once
// The concrete takeoff window: the raster and PDF viewer on its takeoff panel, its on-screen engine, the rubber band
// on the viewer's back buffer, the object editor and the auto-scroll and draw timers. The viewer's pointer, paint,
// status and size events come through here and become the second level's points, the editor's drags, or a redraw
// of the takeoffs over the drawing. Loading drawings, the CAD viewer, entity snapping and the window's actions and
// settings give their meaning to the operations left empty here.

#include "core/annotation.h"
#include "takeoff/edit_object.h"
#include "takeoff/os_takeoff_base.h"
#include "platform/vcl/input.h"
#include "ui/draw_list_n.h"
#include "viewers/custom_viewer.h"

#include <QTimer>

class TNXWAdvVectorViewer;

// Shows the tool windows and sets the viewer's takeoff mode once the window is on screen.
constexpr QEvent::Type WM_ShowToolWindows = MessageEventType(WM_USER + 25);
// A magnifier or pan window the user closed.
constexpr QEvent::Type WM_MagPanClosed = MessageEventType(WM_USER + 32);

// The pointer-tool codes of the drawing mode: plain, Shift, Ctrl, Ctrl+Shift (pan with Ctrl, as the middle button).
constexpr TTool kDrawModeTools[4] = {ttNone, ttZoom, ttPan, ttZoom};

// The window's engine: a full redraw asked for outside the viewer's paint has no canvas to go to, so it becomes a
// repaint of the viewer, whose paint draws the takeoffs again; the pieces of new points go straight onto the
// viewer's buffer.
class TNXWTakeoffDrawListN : public TNXWAdvDrawListN
{
public:
    using TNXWAdvDrawListN::TNXWAdvDrawListN;
    void Draw() override;
};

class TfrmAdvOSTakeoffMulti : public TfrmAdvOSTakeoff_Base
{
    Q_OBJECT

public:
    explicit TfrmAdvOSTakeoffMulti(QWidget *parent = nullptr);
    ~TfrmAdvOSTakeoffMulti() override;

    QWidget *pnlTakeoff;
    TNXWAdvVectorViewer *LEADViewer;
    TNXWTakeoffDrawListN NXWDrawListOS1;
    TNXWEditObject *EditObjectEditor() { return &fEditObject; }
    QTimer timScroll, timDraw;
    // The drawing's comments, arrows and highlights, painted over the drawing.
    TAnnotation Annotation1;
    QAction *mnuViewDrawingComments, *actPanWindow, *actMagWindow;

    bool EnableAutoScroll = true;
    bool EnableTrace = true;
    int TraceResolution = 1;

    // --- the window's steps of a takeoff -------------------------------------------------------------------------
    int StartFunction(const QString &sCaption, TTabletAction tAction) override;
    int StartScale() override;
    int ShowTakeoffModal() override;
    void FinishFunction() override;
    TNXWRealPoint ScreenToDrawing(int X, int Y) override;
    // The new piece is drawn on the viewer's buffer.
    void AddTakeoffPoint(double X, double Y, bool Closing) override;
    void RestoreTakeoffCursor() override;
    void UpdateSnapStatus() override;
    void AngleSnapChanged() override;
    void GridSnapChanged() override;
    void SelectMouseTool(TAction *Action, TOSMouseAction MouseAction, int Tool) override;
    TNXWRealPoint SnapPoint(double X, double Y, bool Closing, TTabletAction Action) override;
    void RedrawTakeoffs() override;
    void UpdateMoveDelta();
    void UpdateAutoScroll(int X, int Y);
    TNXWScrollMode ScrollMode() const { return fScrollMode; }
    // Screen coordinates over the raster/PDF viewer's drawing area.
    bool IsOverViewer(QPoint &P);
    // The viewer in use is set up for a takeoff: cursors, tools, the band's canvas and the engine's canvas.
    void ActivateViewer();
    void StartAutoScrollTimer();
    void timScrollTimer();
    void timDrawTimer();

    // --- viewer events ------------------------------------------------------------------------------------------
    void ViewerMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    void ViewerMouseMove(TShiftState Shift, int X, int Y);
    void ViewerMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    void ViewerMouseEnter();
    void ViewerMouseExit();
    void ViewerDraw();
    void ViewerStatusChange();
    void ViewerResize();
    void LEADViewerDrawSelectedLine(const TFPoint &P0, const TFPoint &P1);
    void LEADViewerDrawSelectedCurve(const TFPoint &P0, const TFPoint &P1, const TFPoint &A0, const TFPoint &A1);
    void NXWDrawListOS1ChangeLastPoint();

    // --- what drawing loading, the CAD viewer and the window's actions give their meaning -------------------------
    QString FileName() const override;
    int PageNo() const override;
    bool DrawingLoaded() const override;
    int DPI() const override;
    int DrawingIndex() const override;
    void SetDrawingIndex(int Value) override;
    double DrawingScale() const override;
    bool EnableAcrobat() const override { return false; }
    void ShowDrawingInfo() override {}
    void RestoreDrawingZoom() override {}
    void WaitForDrawing() override {}
    void PrepareViewOptions() override;
    void DeskewByPoints(const RXYCoord &, const RXYCoord &) override {}
    bool SaveDrawingChanges() override { return false; }
    void UpdateViewActions() override {}
    bool CanSaveDrawing() override { return false; }
    bool IsResizedRaster() override { return false; }
    bool SnapEntityPoint() const override { return false; }
    void SetSnapEntityPoint(bool) override {}
    void RestoreEntityOptions() override {}
    int BrowseDrawingFile(QString &, int &, bool, bool) override { return 2; }
    bool DoReplaceDrawing() override { return false; }
    void doRestoretoFullSize() override;
    bool LoadBlank(const QString &, const QString &, int) override { return false; }
    bool LoadDrawingFile(const QString &, int, bool) override { return false; }
    bool LoadDrawing(const QString &, int) override { return false; }
    bool UseStyles() const override { return NXWDrawListOS1.UseStyles; }
    int Style() const override { return NXWDrawListOS1.Style(); }
    QString DrawingData() const override { return NXWDrawListOS1.DrawingData(); }
    QString DrawingName() const override;
    TNXWCustomDrawingList *DrawingList() const override { return NXWDrawListOS1.DrawingList(); }
    void SetStyle(int Value) override { NXWDrawListOS1.SetStyle(Value); }
    void ApplyCellStyle() override {}
    using TfrmAdvOSTakeoff_Base::get_CellInfo;
    void get_CellInfo(const QString &Cell, QString &DwgName, QString &CellType, TColor &LineColor, bool &NewCell,
                      int &Drawing_Index) override;
    // The "Delete Point" action of object editing.
    virtual void DeletePointAction() {}
    // The takeoff size check before a count or section line is shown.
    virtual void CheckTakeoffSize() {}

protected:
    bool event(QEvent *e) override;

    TNXWEditObject fEditObject;
    bool fMouseBusy = false;
    TNXWScrollMode fScrollMode;
    bool fSuppressAlt = false;
    bool fRestoring = false;

private:
    // The engine paints on the viewer's back buffer only inside the viewer's paint. A piece that is to show at once
    // (a new point's segment, a highlighted entity) borrows the buffer for the call.
    void onViewerCanvas(const std::function<void()> &Paint);
    void bindViewer();
    bool sizingCursor() const;
    // The band from the edited vertex's neighbours to the pointer.
    void editBand(const TNXWRealPoint &P);
    TNXWRealPoint editSnap(int X, int Y);
};
