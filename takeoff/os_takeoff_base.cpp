// The second level's takeoff input: starting a takeoff or a scale, pointer events into points, snapping and the
// rubber band, the end of input (scale by a known distance, deskew, the result per action), the point sound, and
// closing with the save question.
#include "takeoff/os_takeoff_base.h"
#include "takeoff/snap_math.h"
#include "core/vocabulary.h"
#include "takeoff/dig_ctrl_vb_sets.h"
#include "takeoff/factor_dialogs.h"
#include "takeoff/local_numbers.h"

#include "core/drawing_list.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/sound/sound.h"
#include "platform/uipack/controls.h"
#include "platform/uipack/toolbar.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "ui/draw_list_os.h"
#include "viewers/custom_viewer.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>

#include <cmath>

using namespace tvxl::digctrl;

namespace {

// Actions that are not traced (scale, count, second line, deskew, copy and move of an object)
// place one point per fresh click. The others add points as the pointer moves by more than
// fMoveDelta; see HandleTakeoffButton.
bool tracedAction(TTabletAction a)
{
    return !(a == taScale || a == taCount || a == taSecLine || a == taDeskew || a == taCopyObject ||
             a == taMoveObject);
}

} // namespace

// Codes 1 to 7 pick a system sound alias from the table. 0 and every value outside 1..7 give an
// empty string, which PlayTakeoffSound treats as silence; code 8 is handled by the caller as a
// sound file.
QString TakeoffSoundAlias(int SoundAction)
{
    static const char *const aliases[] = {"",           "SystemAsterisk", "SystemQuestion",    "SystemHand",
                                          "SystemExit", "SystemStart",    "SystemExclamation", ".Default"};
    return SoundAction >= 1 && SoundAction <= 7 ? QString::fromLatin1(aliases[SoundAction]) : QString();
}

TfrmAdvOSTakeoff_Base::~TfrmAdvOSTakeoff_Base()
{
    fDestroying = true;
}

// Null both without a draw list and when the draw list is of another kind, so every caller checks
// the result.
TNXWAdvDrawListOS *TfrmAdvOSTakeoff_Base::OSDrawList() const
{
    return dynamic_cast<TNXWAdvDrawListOS *>(DrawList());
}

// --- start --------------------------------------------------------------------------------------------------------

int TfrmAdvOSTakeoff_Base::StartFunction(const QString &sCaption, TTabletAction tAction)
{
    sbDigitizer->setSizeGripEnabled(true);
    if (const auto panels = sbInfo->findChildren<QLabel *>(Qt::FindDirectChildrenOnly); panels.size() > 3)
        panels.at(3)->clear();
    // Any action other than taNone needs a drawing, and a failed load ends the start with 3 before
    // any toolbar is changed.
    if (tAction != taNone && !DrawingLoaded()) {
        // Reloading resets the view: the stored one is put back afterwards.
        TNXWAdvDrawListOS *os = OSDrawList();
        const QPoint origin = os ? os->ZoomOrigin() : QPoint();
        // The -1 is never applied: the zoom is restored only when os exists, and in that case the
        // real zoom was read.
        const double zoom = os ? os->Zoom() : -1;
        if (!LoadDrawingFile(FileName(), PageNo(), false))
            return 3;
        if (os) {
            os->SetZoomOrigin(origin);
            os->SetZoom(zoom);
        }
        RestoreDrawingZoom();
    }
    // Measuring covers every action except none, scale and rotate-deskew; it governs the
    // measurement, takeoff, rounding, snap and view toolbars below.
    const bool measuring = !(tAction == taNone || tAction == taScale || tAction == taRotateDeskew);
    for (QWidget *w : {static_cast<QWidget *>(edtArea), static_cast<QWidget *>(edtLength),
                       static_cast<QWidget *>(edtCurrent), static_cast<QWidget *>(lblArea),
                       static_cast<QWidget *>(lblLength), static_cast<QWidget *>(lblCurrent)}) {
        // A count keeps the room of the fields it does not show: the bars wrap as for the other kinds, so the
        // drawing keeps the same room and opens at the same place whatever the kind.
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        w->setVisible(tAction != taCount);
    }
    WaitForDrawing();
    mnuDrawing->menuAction()->setVisible(tAction == taNone);
    mnuOptions->setEnabled(tAction != taNone);
    PrepareViewOptions();
    fIgnoreViewChanges = false;
    atbSnap->setEnabled(tAction != taNone);
    atbMeasurement->setVisible(measuring);
    atbDrawing->setVisible(tAction == taNone || tAction == taRotateDeskew);
    atbScale->setVisible(tAction != taNone && tAction != taRotateDeskew);
    atbTakeoff->setVisible(measuring);
    atbRounding->setVisible(measuring && FatbRoundingVisible);
    atbSnap->setVisible(measuring && ShowSnapToolbar);
    atbView->setVisible(measuring && ShowViewToolbar);
    if (tAction == taScale || tAction == taDeskew)
        NXWRubberband.SetLineColor(255);
    // Scale leaves through StartScale here and never reaches the base StartFunction or the
    // clearing of edtCurrent below.
    if (tAction == taScale) {
        SetCaption(sCaption);
        return StartScale();
    }
    // The tablet context is opened before the base start, so the draw list's resolution and axis
    // units are set when the takeoff begins.
    if (tAction != taNone && DrawList()) {
        DrawList()->ChangeSRC(DrawList()->SRC());
        OpenTabletContext();
    }
    edtCurrent->clear();
    return TfrmAdvDigCtrl_VB::StartFunction(sCaption, tAction);
}

// Resolution is in dots per centimetre for metric units (300 dpi gives about 118.1) and in dots
// per inch otherwise. Without a viewer, or with a DPI of 0, the screen's pixels per inch are used
// and the axes stay in inches even for metric drawings. It always returns true.
bool TfrmAdvOSTakeoff_Base::OpenTabletContext()
{
    if (TNXWCustomDrawList *dl = DrawList()) {
        const int dpiX = fSelectedViewer ? fSelectedViewer->DpiX() : 0;
        const int dpiY = fSelectedViewer ? fSelectedViewer->DpiY() : 0;
        quint16 axis = kAxisInches;
        if (dpiX == 0 || dpiY == 0) {
            dl->XRes = dl->YRes = Screen().PixelsPerInch;
        } else if (dl->Units() == kUnitsMetric) {
            dl->XRes = dpiX / 2.54;
            dl->YRes = dpiY / 2.54;
            axis = kAxisCentimetres;
        } else {
            dl->XRes = dpiX;
            dl->YRes = dpiY;
        }
        dl->XAxis()->axUnits = axis;
        dl->YAxis()->axUnits = axis;
    }
    SetTabletOpen(true);
    return true;
}

// Empties the result fields and the current point list so the two scale points start from nothing.
// Setting fScaleState to 1 puts the scale in the state in which UpdateMouseAction lets the mouse
// draw.
int TfrmAdvOSTakeoff_Base::StartScale()
{
    for (QLineEdit *e : std::initializer_list<QLineEdit *>{edtCount, edtLength, edtArea, edtCurrent})
        e->clear();
    fScaleState = 1;
    SetTabletAction(taScale);
    if (DrawList() && DrawList()->CurrentList())
        DrawList()->CurrentList()->Clear();
    BeginTakeoff();
    OpenTabletContext();
    fButton = ba_NoButton;
    return 1;
}

void TfrmAdvOSTakeoff_Base::PrepareShow()
{
    TfrmAdvDigCtrl_VB::PrepareShow();
    actFileSave->setEnabled(TabletAction() == taNone);
    actFileSaveAs->setEnabled(TabletAction() == taNone);
    fMouseBusy = false;
    UpdateMouseAction();
    for (TAction *a : {actZoom, actPan, actZoomSelection})
        a->setChecked(false);
    ApplyCursorAction();
    RestoreTakeoffCursor();
    // The prompt is posted rather than shown here, so the message box comes up after the form is
    // shown and control is back in the event loop.
    if (TabletAction() == taScale)
        QCoreApplication::postEvent(this, new QEvent(WM_ScalePrompt));
}

// Any answer but OK ends the form with mrCancel. OK puts the scale back into drawing mode with
// state 1, and the retry from ScaleFromKnownDistance also comes through here.
void TfrmAdvOSTakeoff_Base::ScalePromptMessage()
{
    if (MessageDlg(QStringLiteral("Scale"), QStringLiteral("Digitize 2 points a known distance apart."),
                   mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk) {
        SetModalResult(mrCancel);
        return;
    }
    fScaleState = 1;
    if (fSelectedViewer)
        fSelectedViewer->setVisible(true);
    BeginTakeoff();
    OpenTabletContext();
    fMouseAction = osm_Draw;
}

int TfrmAdvOSTakeoff_Base::BeginTakeoff()
{
    SetTabletOpen(true);
    SetLastButtonAction(ba_NoButton);
    fButton = ba_NoButton;
    fOldPoint.reset();
    SetFirstPoint(true);
    return 0;
}

// During a scale the mouse draws only in state 1; ScaleFromKnownDistance sets state 0 while it
// asks again.
void TfrmAdvOSTakeoff_Base::UpdateMouseAction()
{
    const TTabletAction a = TabletAction();
    if (a == taNone || (a == taScale && fScaleState != 1))
        fMouseAction = osm_None;
    else
        fMouseAction = osm_Draw;
}

// --- pointer input ----------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoff_Base::HandleTakeoffButton(TButtonAction Button, Qt::KeyboardModifiers, int X, int Y)
{
    // There are three cases. While points are shown, a plain move or click tests a point and any
    // other button ends the display. A point button adds or moves a point. No button only snaps,
    // draws the rubber band and shows the running length.
    const TNXWRealPoint P = ScreenToDrawing(X, Y);
    TNXWCustomDrawList *dl = DrawList();
    if (fMouseAction != osm_Draw || !dl)
        return;
    const TButtonAction prev = GetLastButtonAction();
    SetLastButtonAction(Button);
    dl->SetCursor(-1, -1);
    const TTabletAction action = TabletAction();
    if (dl->ShowPoints() && action != taMovePoint) {
        if (Button == ba_NoAction || Button == ba_Point || Button == ba_NoButton) {
            dl->TestPoint(P.X, P.Y);
        } else {
            // The point display ends: the viewer's menu is the takeoff's own again.
            if (fSelectedViewer)
                fSelectedViewer->SetViewPopupMenu(popView);
            dl->SetShowPoints(false);
            RestoreTakeoffCursor();
        }
    } else if (Button == ba_Point) {
        RubberBandOff();
        edtCurrent->setText(QStringLiteral("0.0"));
        if (action == taMovePoint) {
            MoveSelectedPointTo(P.X, P.Y);
            dl->SetShowPoints(false);
            UpdateTakeoffActions();
            return;
        }
        // Non-traced actions add a point only when the previous action was no press, so holding
        // the button does not repeat the point.
        if (!tracedAction(action)) {
            if (prev == ba_NoAction || prev == ba_NoButton)
                AddTakeoffPoint(P.X, P.Y, false);
        } else if (!fOldPoint || std::hypot(P.X - fOldPoint->X, P.Y - fOldPoint->Y) > fMoveDelta) {
            AddTakeoffPoint(P.X, P.Y, false);
            fOldPoint = P;
        }
    } else if (Button == ba_NoButton) {
        TNXWRealPoint snapped;
        SnapAndBand(snapped, P.X, P.Y);
        fOldPoint.reset();
        if ((action == taContLine || action == taSecLine || action == taArea) && !GetFirstPoint()) {
            // The running length from the last point to the snapped position is shown with the
            // draw list's decimals, e.g. 12.5 with NumDecimals 2 reads 12.50 in the local
            // notation.
            const double d = dl->DualDistance(dl->PointRXY(dl->LastPoint()), dl->PointRXY(snapped));
            edtCurrent->setText(LocalFixedText(d, dl->NumDecimals));
        }
    }
    SetCursorPoint(P.X, P.Y);
}

void TfrmAdvOSTakeoff_Base::SnapAndBand(TNXWRealPoint &P, double X, double Y)
{
    P = {X, Y};
    const TTabletAction a = TabletAction();
    const bool started = !GetFirstPoint();
    // Snapping applies only once a line, area or highlight has its first point; scale and deskew
    // get a band without snapping.
    if ((a == taContLine || a == taSecLine || a == taArea || a == taHighlight) && started)
        P = SnapToAngleOrGrid(X, Y);
    if ((a == taScale || a == taContLine || a == taSecLine || a == taArea || a == taDeskew || a == taHighlight) &&
        started)
        DrawRubberBand(P, false);
}

// Both combos use index 0 for no snapping. The grid also needs a draw list for its units,
// resolution and axis.
TNXWRealPoint TfrmAdvOSTakeoff_Base::SnapToAngleOrGrid(double X, double Y)
{
    // Angle wins over grid, should both ever be chosen.
    if (cmbAngle->isEnabled() && cmbAngle->currentIndex() > 0)
        return ::SnapToAngle(X, Y, fRubberBand, cmbAngle->currentIndex());
    if (TNXWCustomDrawList *dl = DrawList(); dl && cmbGrid->isEnabled() && cmbGrid->currentIndex() > 0)
        return ::SnapToGrid(X, Y, fRubberBand, cmbGrid->currentIndex(), dl->Units(), dl->XRes,
                            dl->XAxis()->axUnits == kAxisCentimetres ? TSnapAxis::Centimetre : TSnapAxis::Inch);
    return {X, Y};
}

int TfrmAdvOSTakeoff_Base::BandCount() const
{
    switch (TabletAction()) {
    case taScale:
    // A scale or deskew pair has one band segment after its odd-numbered point and none once the
    // pair is complete.
    case taDeskew: return pointCount() % 2 == 1 ? 1 : 0;
    case taCount:
    case taSelectLayer: return 0;
    case taContLine:
    case taSecLine: return fFirstPoint ? 0 : 1;
    case taArea:
    case taHighlight: return openRunPoints();
    // -1 means no band at all, and DrawRubberBand then returns without drawing.
    default: return -1;
    }
}

void TfrmAdvOSTakeoff_Base::DrawRubberBand(const TNXWRealPoint &P, bool Snap)
{
    const int count = BandCount();
    if (count < 0 || !DrawList())
        return;
    NXWRubberband.Rubberband(fRubberBand, P, DrawList()->StartPoint, true, Snap, count);
}

void TfrmAdvOSTakeoff_Base::RubberBandOff()
{
    NXWRubberband.BandOff();
}

void TfrmAdvOSTakeoff_Base::PlayTakeoffSound()
{
    // Code 8 plays SoundFile and stays silent when no file is set; all other codes go through the
    // alias table.
    if (SoundAction == 8) {
        if (!SoundFile.isEmpty())
            PlaySoundFile(SoundFile);
    } else if (const QString alias = TakeoffSoundAlias(SoundAction); !alias.isEmpty()) {
        PlaySoundAlias(alias);
    }
}

void TfrmAdvOSTakeoff_Base::AddTakeoffPoint(double X, double Y, bool Closing)
{
    // Selecting a layer adds no point and plays no sound.
    if (TabletAction() == taSelectLayer)
        return;
    PlayTakeoffSound();
    if (TabletAction() == taDeskew) {
        AddMovePoint(X, Y);
        ShowPrompt(QStringLiteral("Digitize second point on horizontal line."));
        // Once two points are in, the end of input is posted once: fEndInputPending keeps further
        // clicks from posting it again.
        if (pointCount() >= 2 && !fEndInputPending) {
            fEndInputPending = true;
            QCoreApplication::postEvent(this, new QEvent(WM_EndInput));
        }
        SetFirstPoint(false);
        return;
    }
    TfrmAdvDigCtrl_VB::AddTakeoffPoint(X, Y, Closing);
    UpdateTakeoffActions();
}

void TfrmAdvOSTakeoff_Base::ShowPrompt(const QString &Prompt)
{
    // The prompt goes to the last direct label of the digitizer status bar; a highlight always
    // reads Highlighting instead.
    const QList<QLabel *> panels = sbDigitizer->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    if (!panels.isEmpty())
        panels.back()->setText(TabletAction() == taHighlight ? QStringLiteral("Highlighting") : Prompt);
}

int TfrmAdvOSTakeoff_Base::CalcSecLengthShow()
{
    const int r = TfrmAdvDigCtrl_VB::CalcSecLengthShow();
    edtCurrent->setText(QStringLiteral("0.0"));
    return r;
}

int TfrmAdvOSTakeoff_Base::CalcContLengthShow()
{
    const int r = TfrmAdvDigCtrl_VB::CalcContLengthShow();
    edtCurrent->setText(QStringLiteral("0.0"));
    return r;
}

// --- the end of input ---------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoff_Base::FinishFunction()
{
    // Finishing a takeoff whose input is already closed only cancels the form.
    if (!GetTabletOpen()) {
        SetModalResult(mrCancel);
        return;
    }
    SetTabletOpen(false);
    mnuEdit->setEnabled(false);
    switch (TabletAction()) {
    case taScale: ScaleFromKnownDistance(); break;
    case taCount: SetModalResult(mrOk); break;
    case taContLine:
    // A line of a single point measures nothing and ends as cancelled.
    case taSecLine: SetModalResult(pointCount() == 1 ? mrCancel : mrOk); break;
    case taArea:
        QCoreApplication::processEvents();
        // An area still open is closed by adding its first point again before the area is
        // computed; the result of CalcAreaShow becomes the modal result.
        if (!GetFirstPoint())
            AddTakeoffPoint(fFirst_X, fFirst_Y, true);
        SetModalResult(CalcAreaShow(false));
        break;
    case taDeskew: DeskewCompletion(); break;
    default: break;
    }
    fButton = ba_NoButton;
}

int TfrmAdvOSTakeoff_Base::ShowDistanceDialog(TdlgAdvScaleDist &Dialog)
{
    return Dialog.ShowModal();
}

bool TfrmAdvOSTakeoff_Base::ScaleFromKnownDistance()
{
    RubberBandOff();
    SetTabletAction(taNone);
    RestoreEntityOptions();
    TNXWCustomDrawList *dl = DrawList();
    TNXWPointList *pl = dl ? dl->CurrentList() : nullptr;
    if (!pl)
        return false;
    RXYCoord p1{}, p2{};
    if (pl->Count() >= 2) {
        p1 = dl->MakeRXY(pl->Strings(0));
        p2 = dl->MakeRXY(pl->Strings(1));
    }
    // Ordering the points by X keeps the run non-negative, so the skew angle stays between -90 and
    // 90 degrees. With fewer than two points both stay at the origin and the distance is 0.
    if (p1.X > p2.X)
        std::swap(p1, p2);
    const double d = std::hypot(p2.X - p1.X, p2.Y - p1.Y);
    if (!(d > 0)) {
        // Two clicks on one spot measure nothing: the scale entry starts again with its prompt.
        pl->Clear();
        fScaleState = 0;
        SetTabletAction(taScale);
        QCoreApplication::postEvent(this, new QEvent(WM_ScalePrompt));
        return false;
    }
    // Example: points (0,0) and (4,3) give a distance of 5 and a skew of atan2(3, 4), about 0.6435
    // radians.
    FSkew = p1.Y != p2.Y ? std::atan2(p2.Y - p1.Y, p2.X - p1.X) : 0.0;

    TdlgAdvScaleDist dlg(this);
    dlg.SetINIFile(INIFile());
    dlg.SetUseINI(!UseRegistry());
    dlg.HelpFile = HelpFile;
    dlg.SetUnits(dl->Units());
    dlg.SetAllowMillimeters(true);
    dlg.DialogFormStyler()->SetEnabled(true);
    dlg.SetTheme(Theme);
    dlg.setFont(font());
    double D = 0;
    // The dialog is shown again until it is cancelled or returns a finite distance above 0, and
    // each rejected entry shows its warning first.
    for (;;) {
        if (ShowDistanceDialog(dlg) != mrOk) {
            SetModalResult(mrCancel);
            return false;
        }
        if (!dlg.DistanceIsNumber()) {
            MessageDlg(QString(), QStringLiteral("Number can only contain digits and decimal."), mtWarning,
                       TMsgDlgButtons{mbOK}, 0);
            continue;
        }
        D = dlg.Distance();
        if (D > 0 && std::isfinite(D))
            break;
        MessageDlg(QString(), QStringLiteral("The distance must be greater than 0."), mtWarning,
                   TMsgDlgButtons{mbOK}, 0);
    }
    switch (dl->Units()) {
    case 1:
    case 3: dl->SetFactor(D / d * 12); break;
    case 2: dl->SetFactor(D / d * 100); break;
    default: throw eMyException(QStringLiteral("Units not set"));
    }
    pl->Clear();
    SetModalResult(mrOk);
    return true;
}

// Runs after two deskew points. With fewer than two the drawing is left as it is, and the draw
// list is cleared in either case.
void TfrmAdvOSTakeoff_Base::DeskewCompletion()
{
    QCoreApplication::processEvents();
    SetTabletAction(taNone);
    fMouseAction = osm_None;
    RestoreEntityOptions();
    TNXWCustomDrawList *dl = DrawList();
    if (!dl)
        return;
    if (TNXWPointList *pl = dl->CurrentList(); pl && pl->Count() > 1) {
        DeskewByPoints(dl->MakeRXY(pl->Strings(0)), dl->MakeRXY(pl->Strings(1)));
        ShowPrompt(QString());
    }
    dl->Clear();
}

bool TfrmAdvOSTakeoff_Base::closeSaveQuestion()
{
    TNXWAdvDrawListOS *os = OSDrawList();
    // A save is due only with no takeoff running, a drawing that can be saved, and either a
    // rotation or a resized raster to keep.
    const bool due = TabletAction() == taNone && CanSaveDrawing() &&
                     ((os && os->Rotation() != 0) || IsResizedRaster());
    if (!due)
        return true;
    if (ShowClosePrompt && OnSaveDrawingPrompt) {
        // The prompt works on copies of both settings, and they are written back only when closing
        // goes on.
        bool always = AlwaysSaveChanges, again = ShowClosePrompt;
        const int answer = OnSaveDrawingPrompt(always, again);
        // Yes saves, and a failed save blocks closing; No closes without saving; any other answer
        // blocks closing.
        if (answer == mrYes) {
            if (!SaveDrawingChanges())
                return false;
        } else if (answer != mrNo) {
            return false;
        }
        ShowClosePrompt = again;
        AlwaysSaveChanges = always;
        return true;
    }
    // Without a prompt, changes are saved silently only when AlwaysSaveChanges is set, and closing
    // then depends on the save succeeding.
    return !AlwaysSaveChanges || SaveDrawingChanges();
}

bool TfrmAdvOSTakeoff_Base::actCloseExecute()
{
    RubberBandOff();
    if (TNXWAdvDrawListOS *os = OSDrawList())
        os->UsingBlank_or_NameChanged = false;
    if (!closeSaveQuestion())
        return false;
    return TfrmAdvDigCtrl_VB::actCloseExecute();
}

void TfrmAdvOSTakeoff_Base::actCancelExecute()
{
    RubberBandOff();
    if (TNXWAdvDrawListOS *os = OSDrawList())
        os->UsingBlank_or_NameChanged = false;
    TfrmAdvDigCtrl_VB::actCancelExecute();
}

void TfrmAdvOSTakeoff_Base::actCloseArea_EndLineExecute()
{
    // Ignored before the first point, while a shape is in progress, and when the mouse is not in
    // drawing mode.
    if (GetFirstPoint() || (DrawList() && shapeInProgress(DrawList()->LastDrawAction)) || fMouseAction != osm_Draw)
        return;
    RubberBandOff();
    TfrmAdvDigCtrl_VB::actCloseArea_EndLineExecute();
    edtCurrent->setText(QStringLiteral("0.0"));
}

void TfrmAdvOSTakeoff_Base::actDeleteLastExecute()
{
    RubberBandOff();
    TfrmAdvDigCtrl_VB::actDeleteLastExecute();
}

void TfrmAdvOSTakeoff_Base::actDeleteAllExecute()
{
    RubberBandOff();
    TfrmAdvDigCtrl_VB::actDeleteAllExecute();
    edtCurrent->setText(QStringLiteral("0.0"));
}

void TfrmAdvOSTakeoff_Base::keyPressEvent(QKeyEvent *e)
{
    // End without modifiers closes the form and is not passed on to the base class.
    if (e->key() == Qt::Key_End && e->modifiers() == Qt::NoModifier) {
        e->accept();
        actCloseExecute();
        return;
    }
    TfrmAdvDigCtrl_VB::keyPressEvent(e);
}

bool TfrmAdvOSTakeoff_Base::event(QEvent *e)
{
    if (e->type() == WM_ScalePrompt) {
        ScalePromptMessage();
        return true;
    }
    if (e->type() == WM_RedrawTakeoffs) {
        const TTabletAction a = TabletAction();
        // Takeoffs are redrawn only during a takeoff other than deskew and not while scrolling;
        // the snap status is updated in every case.
        if (a != taNone && a != taDeskew && !fScrolling && DrawList())
            DrawList()->Draw();
        UpdateSnapStatus();
        return true;
    }
    if (e->type() == WM_EndInput) {
        // The end of input runs from a posted event: what it raises goes where every escaped exception goes, and
        // the takeoff ends as cancelled instead of leaving the window open with input closed.
        try {
            return TfrmAdvDigCtrl_VB::event(e);
        } catch (const std::exception &x) {
            Application().HandleException(this, x);
        }
        fEndInputPending = false;
        SetTabletOpen(false);
        SetModalResult(mrCancel);
        return true;
    }
    return TfrmAdvDigCtrl_VB::event(e);
}
