#pragma once
// Attaches to one drawing viewer, takes over its mouse events and turns them into point events for its owner (the
// drawing manager): a press, a move and a release of the left button while points are taken, with Shift or Ctrl
// suspending the rubber band. It keeps the viewer's takeoff cursor, draws the outline of an area being copied at
// the pointer, and snaps points to angles, to a grid and to the drawing's entities.

#include "core/geometry.h"
#include "core/vocabulary.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/input.h"
#include "platform/vcl/notify_event.h"

#include <QPoint>
#include <QPointer>

#include <functional>

class QMenu;
class TNXWCustomViewer;

// Button is 1 for the left button, 0 otherwise; Moved tells the pointer went further than the move threshold.
using TMousePointEvent =
    std::function<void(int Button, TShiftState Shift, int X, int Y, bool Moved, void *Sender)>;
using TOnOpenChange = std::function<void(bool Open, void *Sender)>;

// The button scheme; both give the left button as Button 1.
enum TNXWButtonType : quint8 { btTallyvane, btVantrope };

class TNXWViewerMouseIF
{
public:
    TNXWViewerMouseIF();
    // Hands the viewer's mouse events back (those still pointing here): a viewer that outlives this component
    // must not call into it.
    ~TNXWViewerMouseIF();
    TNXWViewerMouseIF(const TNXWViewerMouseIF &) = delete;
    TNXWViewerMouseIF &operator=(const TNXWViewerMouseIF &) = delete;

    TNotifyEvent OnRubberBandOff;
    TMousePointEvent OnMousePoint;
    TMousePointEvent OnMouseUp;
    TMousePointEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TOnOpenChange OnOpenChange;
    TNotifyEvent OnMouseEnter; // Sender: the viewer
    TNotifyEvent OnMouseExit;  // Sender: the viewer

    TNXWCustomViewer *Viewer() const { return fViewer; }
    // Points the viewer's five mouse events here; the previous viewer's events that point here are cleared.
    void SetViewer(TNXWCustomViewer *Value);

    int Button() const { return fButton; }
    void ResetButton() { fButton = 0; }
    bool MouseBusy() const { return fMouseBusy; }
    TNXWButtonType ButtonType() const { return fButtonType; }
    void SetButtonType(TNXWButtonType Value) { fButtonType = Value; }

    bool SnapObject() const { return fSnapObject; }
    void SetSnapObject(bool Value) { fSnapObject = Value; }
    int SnapAngleIndex() const { return fSnapAngleIndex; }
    void SetSnapAngleIndex(int Value) { fSnapAngleIndex = Value; }
    int SnapGridIndex() const { return fSnapGridIndex; }
    void SetSnapGridIndex(int Value) { fSnapGridIndex = Value; }
    int Units() const { return fUnits; }
    void SetUnits(int Value) { fUnits = Value; }
    // The reference point of angle and grid snapping: the last point placed.
    TNXWRealPoint RubberBand() const { return fRubberBand; }
    void SetRubberBand(const TNXWRealPoint &Value) { fRubberBand = Value; }

    // Kept for the owner.
    bool FirstPoint() const { return fFirstPoint; }
    void SetFirstPoint(bool Value) { fFirstPoint = Value; }
    int LastButtonAction() const { return fLastButtonAction; }
    void SetLastButtonAction(int Value) { fLastButtonAction = Value; }
    TNXWRealPoint Origin() const { return fOrigin; }
    void SetOrigin(const TNXWRealPoint &Value) { fOrigin = Value; }

    // Events are passed on only while enabled. Changing it applies the cursor and the pop-up menu to the viewer
    // and raises OnOpenChange.
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool Value);
    // A temporary switch without those side effects: Enable undoes only a Disable.
    void Disable();
    void Enable();

    TCopyAreaCursor &CopyAreaCursor() { return fCopyAreaCursor; }
    bool CopyArea() const { return fCopyArea; }
    // Turning it off erases an outline on screen and empties it.
    void SetCopyArea(bool Value);
    bool AllowTrace() const { return fAllowTrace; }
    void SetAllowTrace(bool Value) { fAllowTrace = Value; }
    TCursor SelectionCursor() const { return fSelectionCursor; }
    void SetSelectionCursor(TCursor Value) { fSelectionCursor = Value; }
    TCursor TakeOffCursor() const { return fTakeOffCursor; }
    void SetTakeOffCursor(TCursor Value);
    void ChangeTakeoffCursor(TCursor Value);
    bool ShowCursor() const { return fShowCursor; }
    void SetShowCursor(bool Value) { fShowCursor = Value; }
    QPoint CursorXY() const { return fCursor; }
    // Moves the outline of the area being copied to P (erasing it where it was).
    void SetCursorXY(const QPoint &P);

    int MinimumMove() const { return fMinMove; }
    void SetMinimumMove(int Value);
    bool AutoMinMove() const { return fAutoMinMove; }
    void SetAutoMinMove(bool Value);
    // The move threshold in drawing dots: 1/MinimumMove inch of paper.
    double MoveThreshold() const { return dMinMove; }
    int Old_X() const { return fOld_X; }
    int Old_Y() const { return fOld_Y; }
    void setOld(int X, int Y);

    QMenu *PopupMenu() const;
    void SetPopupMenu(QMenu *Value);

    double XRes() const { return fXRes; }
    void SetXRes(double Value) { fXRes = Value; }
    double YRes() const { return fYRes; }
    void SetYRes(double Value) { fYRes = Value; }
    TOSMouseAction MouseAction() const { return FMouseAction; }
    void SetMouseAction(TOSMouseAction Value);
    bool EditMode() const { return FEditMode; }
    void SetEditMode(bool Value) { FEditMode = Value; }
    // Drawing dots per screen pixel: 100 / the viewer's zoom in percent, 1 at zoom 0 or without a viewer.
    double Zoom() const;

    TNXWRealPoint PointScreenToDrawing(const QPoint &P) const;
    TNXWRealPoint PointScreenToDrawingSnap(const QPoint &P) const { return PointScreenToDrawing(P); }
    QPoint PointDrawingToScreen(const TNXWRealPoint &P) const;
    // Paper units of a drawing point: divided by XRes and YRes, by 200 without a viewer or a resolution.
    RXYCoord MakeRXY(const TNXWRealPoint &P) const;
    // The pointer snapped: to an angle from the band start, else to a grid through it, else to the nearest entity
    // point; the magnifier follows.
    TNXWRealPoint TestRubberBand(double X, double Y);
    void ZoomAt(int OrgX, int OrgY, double Zoom);
    // The viewer renders again now, and the outline at the pointer is drawn again over it.
    void Invalidate();
    void TransferInformation(const TNXWViewerMouseIF &Source);

private:
    struct Hooks;
    void attach();
    void detach();
    void recomputeThreshold();
    void applyCursor();
    void outlinePoints(const QPoint &At, std::vector<QPoint> &Points) const;
    // Erases the outline at `erase` and draws it at `show` (either may be absent) in one showing.
    void paintOutline(const QPoint *erase, const QPoint *show);

    void viewerMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    void viewerMouseMove(TShiftState Shift, int X, int Y);
    void viewerMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    void viewerMouseEnter();
    void viewerMouseExit();

    QPointer<TNXWCustomViewer> fViewer;
    int fButton = 0;
    TNXWRealPoint fRubberBand;
    bool fMouseBusy = false;
    TNXWButtonType fButtonType = btTallyvane;
    bool fSnapObject = false;
    int fSnapAngleIndex = 0;
    int fSnapGridIndex = 0;
    int fUnits = 1;
    bool fFirstPoint = false;
    int fLastButtonAction = 0;
    TNXWRealPoint fOrigin;
    bool fEnabled = false;
    TCopyAreaCursor fCopyAreaCursor;
    bool fCopyArea = false;
    bool fAllowTrace = true;
    TCursor fSelectionCursor = crDefault;
    TCursor fTakeOffCursor = crDefault;
    bool fShowCursor = false;
    QPoint fCursor{-1, -1};
    int fMinMove = 10;
    double dMinMove = 0;
    bool fAutoMinMove = false;
    int fOld_X = -1;
    int fOld_Y = -1;
    int fLast_X = -1;
    int fLast_Y = -1;
    QPointer<QMenu> fPopupMenu;
    double fXRes = 0;
    double fYRes = 0;
    TOSMouseAction FMouseAction = osm_None;
    bool FEditMode = false;
    bool FTempDisable = false;
};
