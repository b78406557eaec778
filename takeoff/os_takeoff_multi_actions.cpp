// The concrete takeoff window's actions that end, cancel or steer a takeoff: close with OK, cancel, close the figure,
// place a comment, align the drawing by two points and turn it, print the chosen cells, and save the changed raster
// page as PNG.
#include "takeoff/os_takeoff_multi.h"

#include "core/cell_list.h"
#include "core/drawing_list.h"
#include "core/point_list.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/interaction.h"
#include "platform/vcl/screen.h"
#include "takeoff/dig_ctrl_vb_sets.h"
#include "takeoff/open_drawing_dialog.h"
#include "ui/annotate_dialog.h"
#include "ui/style_palette.h"
#include "ui/style_sets.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>

namespace {

constexpr TColor kRotationFill = 0xFFFFFF;
constexpr int kRotateDialogHelpContext = 5660;

} // namespace

void TfrmAdvOSTakeoffMulti::createWindowActions()
{
    auto add = [this](const QString &caption, const QKeySequence &key, const QString &hint) {
        TAction *a = alMain->Add(caption);
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setToolTip(hint.isEmpty() ? caption : hint);
        addAction(a);
        return a;
    };
    actDeskew = add(QStringLiteral("Deskew..."), {}, {});
    actRotCCW90 = add(QStringLiteral("Counterclockwise 90"), {}, {});
    actRotCW90 = add(QStringLiteral("Clockwise 90"), {}, {});
    actRotCW180 = add(QStringLiteral("Clockwise 180"), {}, {});
    actRotOther = add(QStringLiteral("Other..."), {}, {});
    actRotReset = add(QStringLiteral("Reset"), {}, {});
    actFilePrint = add(QStringLiteral("Print..."), {}, {});
    actFilePrintSetup = add(QStringLiteral("Print Setup..."), {}, {});
    actSnap90 = add(QStringLiteral("90 Degree Snap"), QKeySequence(Qt::ALT | Qt::Key_9), {});
    actChangeStyles = add(QStringLiteral("Edit Styles"), {}, QStringLiteral("Add/Edit/Delete Styles"));
    actRotOther->setProperty("HelpContext", kRotateDialogHelpContext);

    OnExecute(actAnnotate, [this] { actAnnotateExecute(); });
    OnExecute(actDeskew, [this] { actDeskewExecute(); });
    // The turns are refused where the Rotate menu is not offered, however they are reached.
    for (const auto &[action, angle] : {std::pair{actRotCCW90, 9000}, std::pair{actRotCW90, -9000},
                                        std::pair{actRotCW180, 18000}}) {
        const int turn = angle;
        OnExecute(action, [this, turn] {
            if (ShownDrawingTurns())
                RotateDrawing(turn);
        });
    }
    OnExecute(actRotOther, [this] { actRotOtherExecute(); });
    OnExecute(actRotReset, [this] { actRotResetExecute(); });
    OnExecute(actFilePrint, [this] { actFilePrintExecute(); });
    OnExecute(actFilePrintSetup, [this] { actFilePrintSetupExecute(); });
    OnExecute(actFileSave, [this] { actFileSaveExecute(); });
    OnExecute(actFileSaveAs, [this] { actFileSaveAsExecute(); });
    OnExecute(actSnap90, [this] { actSnap90Execute(); });
    OnExecute(actChangeStyles, [this] { actChangeStylesExecute(); });
    // The lower levels' handlers of these run first (they were connected first); this level's step follows.
    connect(actNegative, &QAction::triggered, this, [this] { UpdateMouseAction(); });
    connect(actZoom, &QAction::triggered, this, [this] { actZoomExecute(); });
    for (TAction *a : {actViewTakeoffAll, actViewTakeoffCurrent, actViewTakeoffSelection})
        connect(a, &QAction::triggered, this, [this] { actViewTakeoffExecute(); });

    // No mnemonic: Alt+F belongs to Restore to Full Size, and a menu title on the same key would make both dead.
    mnuFile = new QMenu(QStringLiteral("File"), this);
    mnuFile->addActions({actFileSave, actFileSaveAs});
    mnuFile->addSeparator();
    mnuFile->addActions({createFilePrintEntry(), actFilePrintSetup});
    mnuMain->insertMenu(mnuEdit->menuAction(), mnuFile);
    connect(mnuFile, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::mnuFileClick);
    mnuDrawingRotate = new QMenu(QStringLiteral("&Rotate"), this);
    mnuDrawingRotate->addActions({actRotCCW90, actRotCW90, actRotCW180, actRotOther});
    mnuDrawingRotate->addSeparator();
    mnuDrawingRotate->addAction(actRotReset);
    mnuDrawing->insertMenu(mnuDrawingDeskew, mnuDrawingRotate);
    mnuOptions->addAction(actSnap90);

    NXWStyleSet1 = std::make_unique<TNXWAdvStyleSet>(this);
    NXWStyleSet1->SetChangeStylesAction(actChangeStyles);
    NXWStyleSet1->OnStyleMenuClick = [this](int StyleIndex, QObject *Sender) {
        NXWStyleSet1StyleMenuClick(StyleIndex, Sender);
    };
    StylePalette = new TNXWADVStylePalette(this);
    StylePalette->hide();
    connect(StylePalette, &TNXWADVStylePalette::OnStyleSelect, this, &TfrmAdvOSTakeoffMulti::StylePaletteStyleSelect);
    connect(StylePalette, &TNXWADVStylePalette::OnGroupSelect, this, &TfrmAdvOSTakeoffMulti::StylePaletteGroupSelect);
    connect(StylePalette, &TNXWADVStylePalette::OnHelpClick, this, &TfrmAdvOSTakeoffMulti::StylePaletteHelpClick);
}

// --- the end of a takeoff -----------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::endObjectEdit(bool Keep)
{
    actTOEditFinishExecute(Keep ? actTOEditFinish : actTOEditCancel);
}

void TfrmAdvOSTakeoffMulti::leaveObjectModes(bool KeepEdit)
{
    if (NXWDrawListOS1.EditObject())
        endObjectEdit(KeepEdit);
    if (TabletAction() == taCopyObject || TabletAction() == taMoveObject)
        EndMoveMode();
}

bool TfrmAdvOSTakeoffMulti::actCloseExecute()
{
    leaveObjectModes(true);
    actZoomPanOff->trigger();
    NXWDrawListOS1.SetRotation(fSelectedViewer->Rotation());
    if (auto *os = drawings()) {
        os->SetPanWindowHeight(fSelectedViewer->PanWindowHeight());
        os->SetPanWindowWidth(fSelectedViewer->PanWindowWidth());
    }
    // A turned or resized page is drawn from its bitmap again before a PNG copy of it may be written.
    if (fSelectedViewer == LEADViewer && TabletAction() == taNone && CanSaveDrawing() &&
        (LEADViewer->Rotation() != 0 || IsResizedRaster()) && LEADViewer->LEADImage())
        LEADViewer->LEADImage()->UpdateDrawingBitmap();
    return TfrmAdvOSTakeoff_Base::actCloseExecute();
}

void TfrmAdvOSTakeoffMulti::actCancelExecute()
{
    leaveObjectModes(false);
    TfrmAdvOSTakeoff_Base::actCancelExecute();
}

void TfrmAdvOSTakeoffMulti::actCloseArea_EndLineExecute()
{
    // Between the points of an arc, circle or rectangle the figure cannot be closed: Enter waits for the shape.
    if (GetFirstPoint() || tvxl::digctrl::shapeInProgress(NXWDrawListOS1.LastDrawAction))
        return;
    if (fMouseAction == osm_Draw) {
        TfrmAdvOSTakeoff_Base::actCloseArea_EndLineExecute();
        if (TabletAction() == taArea) {
            RubberBandOff();
            fSelectedViewer->InvalidateControl();
        }
    }
    CheckTakeoffSize();
}

void TfrmAdvOSTakeoffMulti::actDeleteLastExecute()
{
    TfrmAdvOSTakeoff_Base::actDeleteLastExecute();
    fSelectedViewer->InvalidateControl();
}

void TfrmAdvOSTakeoffMulti::actDeleteAllExecute()
{
    TfrmAdvOSTakeoff_Base::actDeleteAllExecute();
    fSelectedViewer->InvalidateControl();
}

// --- comments ------------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::actAnnotateExecute()
{
    NXWDrawListOS1.SetCursor(-1, -1);
    actCloseArea_EndLineExecute();
    actAnnotate->setChecked(true);
    TNXWAdvAnnotateDlg *dlg = AnnotateDlg();
    dlg->Clear();
    dlg->LineColor = NXWDrawListOS1.LineColor();
    dlg->TakeoffCell = true;
    // The comment keeps its size on paper: the raster viewer's scale is a percentage, the CAD viewer's a factor.
    const double z =
        fSelectedViewer == DXFViewer ? fSelectedViewer->Scale() * 0.5 : fSelectedViewer->Scale() / 100 * 2;
    dlg->Zoom = z * fSelectedViewer->DpiX() / Screen().PixelsPerInch;
    if (dlg->Execute() && dlg->Count() > 0) {
        fSavedTabletAction = TabletAction();
        SetTabletAction(taAnnotate);
        UpdateMouseAction();
    }
    if (TabletAction() == taAnnotate) {
        NXWDrawListOS1.AnnotateCursor = QRect(QPoint(0, 0), dlg->AnnotateRect().size());
        NXWDrawListOS1.DrawAnnotateCursor = true;
    }
    actAnnotate->setChecked(TabletAction() == taAnnotate);
}

// --- deskew and rotation ------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::mnuDrawingDeskewClick()
{
    actDeskew->trigger();
}

void TfrmAdvOSTakeoffMulti::actDeskewExecute()
{
    if (!ShownDrawingTurns())
        return;
    if (MessageDlg(QStringLiteral("Align Drawing"),
                   QStringLiteral("Digitize two points on a horizontal line. A large distance between the points "
                                  "results in the best alignment."),
                   mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk)
        return;
    // The two points go into a cell of no workbook cell, so no takeoff takes them.
    NXWDrawListOS1.ChangeSRC(QStringLiteral("**"));
    if (TNXWPointList *pl = NXWDrawListOS1.CurrentList())
        pl->Clear();
    fScaleState = 1;
    ShowPrompt(QStringLiteral("Digitize first point on horizontal line."));
    SetTabletAction(taDeskew);
    fMouseAction = osm_Draw;
    RestoreTakeoffCursor();
    OpenTabletContext();
    BeginTakeoff();
}

void TfrmAdvOSTakeoffMulti::DeskewByPoints(const RXYCoord &P1, const RXYCoord &P2)
{
    const double dY = P2.Y - P1.Y, dX = P2.X - P1.X;
    if (std::abs(dY) < 0.0001)
        return;
    int A = static_cast<int>(RoundHalfEven((90 - std::atan2(dX, dY) * 180 / M_PI) * 100));
    // The line's direction does not matter, only its slope: points taken right to left give the angle of the
    // opposite direction, which would turn the drawing upside down. Half a turn either way is the same line.
    while (A > 9000)
        A -= 18000;
    while (A <= -9000)
        A += 18000;
    RotateDrawing(A);
}

void TfrmAdvOSTakeoffMulti::RotateDrawing(int AAngle)
{
    if (AAngle == 0 || fbtnBusy)
        return;
    fbtnBusy = true;
    const THourGlassScope hourglass;
    const tvxl::ScopeExit done([this] {
        ShowPrompt(QString());
        fbtnBusy = false;
    });
    ShowPrompt(QStringLiteral("Rotating Image"));
    // The prompt is shown before the turn, which may take a while; what the estimator does meanwhile is handled
    // here, and a second rotation is refused by the busy flag.
    QCoreApplication::processEvents();
    fSelectedViewer->doRotate(AAngle, kRotationFill);
    doRestoretoFullSize();
    fSelectedViewer->InvalidateControl();
    if (TabletAction() != taRotateDeskew && OnAfterRotate)
        OnAfterRotate(this);
    NXWDrawListOS1.SetRotation(fSelectedViewer->Rotation());
    const TNXWRealPoint extents = fSelectedViewer->DrawingExtents();
    NXWDrawListOS1.SetSizeX(ToDeviceCoord(extents.X));
    NXWDrawListOS1.SetSizeY(ToDeviceCoord(extents.Y));
    if (fSelectedViewer == DXFViewer) {
        const TRect r = DXFViewer->PictureRect();
        NXWDrawListOS1.GridStart = ScreenToDrawing(r.Left, r.Top);
        NXWDrawListOS1.GridEnd = ScreenToDrawing(r.Right, r.Bottom);
    } else {
        NXWDrawListOS1.GridStart = {0, 0};
        NXWDrawListOS1.GridEnd = {static_cast<double>(LEADViewer->SizeX()), static_cast<double>(LEADViewer->SizeY())};
    }
}

bool TfrmAdvOSTakeoffMulti::ShownDrawingTurns() const
{
    return File_Type() != qzft_CAD2 && !(LEADViewer->isVisible() && LEADViewer->IsVector());
}

void TfrmAdvOSTakeoffMulti::actRotOtherExecute()
{
    if (!ShownDrawingTurns())
        return;
    int rotation = 0;
    TDrawingDialogSettings settings = DrawingDialogSettings();
    settings.HelpContext = kRotateDialogHelpContext;
    if (OnRotateDialog && OnRotateDialog(settings, rotation) == mrOk)
        RotateDrawing(rotation);
}

void TfrmAdvOSTakeoffMulti::actRotResetExecute()
{
    fSelectedViewer->ResetDrawing();
}

// --- printing -------------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::actFilePrintExecute()
{
    fCurrentPrintCell = 0;
    if (OnPrintFromTakeoff)
        OnPrintFromTakeoff(this);
}

void TfrmAdvOSTakeoffMulti::actFilePrintSetupExecute()
{
    ShowPrinterSetupDialog();
}

void TfrmAdvOSTakeoffMulti::ShowPrinterSetupDialog()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    interaction::RequireInteractive();
    dialog.exec();
}

void TfrmAdvOSTakeoffMulti::GetNextPrintCell(QString &APrintCell, QString &ACellRef)
{
    APrintCell.clear();
    TNXWCustomDrawingList *list = NXWDrawListOS1.DrawingList();
    TNXWCustomCellList *cells = list ? list->celllist() : nullptr;
    if (!cells)
        return;
    const CellIndexKeeper back(cells);
    const auto take = [&] {
        APrintCell = NXWDrawListOS1.compressDrawing();
        ACellRef = cells->CellRef();
        ++fCurrentPrintCell;
    };
    if (actViewTakeoffAll->isChecked()) {
        if (fCurrentPrintCell >= 0 && fCurrentPrintCell < cells->Count()) {
            cells->SetCellIndex(fCurrentPrintCell);
            take();
        }
    } else if (actViewTakeoffSelection->isChecked()) {
        const QStringList &selection = NXWDrawListOS1.CellSelection;
        // A selected cell of another drawing is passed over: the selected cells after it still print.
        while (fCurrentPrintCell >= 0 && fCurrentPrintCell < selection.size()) {
            if (cells->FindCellInfo(selection.at(fCurrentPrintCell)) >= 0) {
                take();
                return;
            }
            ++fCurrentPrintCell;
        }
    } else if (fCurrentPrintCell <= 0 && cells->HasCurrentCell()) {
        take();
    }
}

// --- the PNG copy ---------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::mnuFileClick()
{
    actFileSaveAs->setEnabled(CanSaveDrawing());
    actFileSave->setEnabled(actFileSaveAs->isEnabled() && fFileSaved);
}

void TfrmAdvOSTakeoffMulti::actFileSaveAsExecute()
{
    if (!fOpenDialog)
        return;
    QString name = fOpenDialog->LoadedDrawing();
    // SaveDialog answers true also when the file dialog was cancelled; only a written copy sets fHaveSaved.
    const bool savedBefore = std::exchange(fHaveSaved, false);
    const bool written = SaveDialog(name) && fHaveSaved;
    fHaveSaved = savedBefore || written;
    if (written)
        fFileSaved = true;
}

void TfrmAdvOSTakeoffMulti::actFileSaveExecute()
{
    // A page never saved is not overwritten: its first save asks for a name.
    if (!fHaveSaved) {
        actFileSaveAsExecute();
        return;
    }
    if (!fOpenDialog)
        return;
    const QString name = fOpenDialog->LoadedDrawing();
    const tvxl::ScopeExit arrow([] { SetScreenCursor(crDefault); });
    SetScreenCursor(crHourGlass);
    const bool written = WritePNGCopy(name);
    SetScreenCursor(crDefault);
    if (!written) {
        MessageDlg(QStringLiteral("Save"), QStringLiteral("The drawing could not be saved to ") + name + '.',
                   mtError, TMsgDlgButtons{mbOK}, 0);
        return;
    }
    fOpenDialog->SetLoadedRaster(name, 1);
    LEADViewer->SetRotation(0);
    fPaletteModified = false;
}
