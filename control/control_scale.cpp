// The scale of a drawing: the questions before it, the scale dialogs (CAD drawings get the drawing-unit dialog,
// every other kind the raster one), the memory of the last accepted scale, and the members that set the scale or
// the style without a dialog.
#include "control/cell_transaction.h"
#include "control/control_form.h"

#include "core/cell_info.h"
#include "core/drawing_list.h"
#include "core/text_fields.h"
#include "drawings/manager.h"
#include "drawings/open_dialog.h"
#include "platform/cad/load.h"
#include "platform/common/exception.h"
#include "platform/vcl/modal_result.h"
#include "takeoff/digitizer_adapter.h"
#include "takeoff/os_takeoff_multi.h"
#include "viewers/adv_dxf_viewer.h"
#include "takeoff/scale_dialogs.h"
#include "ui/draw_list_os.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kScaleFlowHelpContext = 121;

// A scale handed to the engine, which writes it into the cell and the drawing's record. A drawing of one scale
// measures both ways with it, so its vertical scale and factor are the same as the horizontal ones; the engine's
// vertical factor setter takes a value only for a dual-scale drawing, so that one is set on the draw list itself.
void applyScale(TNXWAdvDigitizer_InterfaceOSM &A, bool Dual, int Units, const QString &Scale, double Factor,
                const QString &ScaleY, double FactorY)
{
    // The dual-scale flag first: it decides whether the horizontal scale stands for the vertical one too.
    A.SetDualScale(Dual);
    A.SetUnits(Units);
    A.SetScale(Scale);
    A.SetFactor(Factor);
    A.SetScaleY(Dual ? ScaleY : Scale);
    A.SetFactorY(Dual ? FactorY : Factor);
    if (!Dual)
        if (TNXWAdvDrawListOS *dl = A.DrawList())
            dl->SetFactorY(Factor);
}

} // namespace

int TTallyvane_IF_Adv::ExecuteScaleFlow(bool ForNewDrawing, bool DualScale, bool ForManager)
{
    TNXWAdvDigitizer_InterfaceOSM &a = *fIF_Takeoff;
    // The manager's caller has made its drawing current; the cell reference below must not move the engine off it.
    const int managerDrawing = ForManager ? a.DrawingIndex() : -1;
    if (!ForNewDrawing)
        a.SetSRC(ForManager ? TNXWAdvCustomDigitizerInterface::kNoCell : fCurrentCell_Info->CellRef);
    if (a.UseAutoScale() && !a.SuppressAutoscale()) {
        const int answer = ShowMessage(
            QStringLiteral("AutoScale"),
            QStringLiteral("This drawing format does not provide enough information to guarantee that the scales "
                           "shown on the drawing are correct.\n\nPlease use autoscaling to set the scale from a "
                           "known dimension."),
            mtInformation, TMsgDlgButtons{mbOK, mbCancel}, 0);
        if (answer != mrOk)
            return answer;
    }
    bool dual = DualScale;
    if (dual && !ForManager) {
        const int answer = ShowMessage(
            QStringLiteral("Multiple Scales"),
            QStringLiteral("This drawing is specified as using separate horizontal and vertical scales. Do you want "
                           "to set both scales?\nIf you only set one, it will be used for both the horizontal and "
                           "the vertical scales.\n\nPress Yes to set both scales, Press No to set a single scale."),
            mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel}, 0);
        if (answer == mrCancel)
            return mrCancel;
        dual = answer == mrYes;
    }
    if (ForManager)
        a.SetDrawingIndex(managerDrawing);

    // DWF drawings are measured like raster pages: only real CAD drawings have drawing units.
    const bool cad = GetFileType(a.FileName()) == qzft_CAD;
    const auto run = [&](int &Units, QString &Scale, double &Factor, double &Skew, bool XScale) {
        return cad ? RunCADScaleDialog(Units, Scale, Factor, Skew, XScale, dual)
                   : RunRasterScaleDialog(Units, Scale, Factor, Skew, XScale, dual);
    };

    // Each dialog starts on the scale of the drawing it scales (the manager's or the new drawing, which the engine
    // shows, else the current cell's), so that OK without a choice changes nothing. A drawing without a scale starts
    // on the dialog's default, or on the unit a CAD file states; never on another drawing's scale.
    const TNXWDrawingListOS *drawings = a.DrawingList();
    const int d = ForManager || ForNewDrawing ? a.DrawingIndex() : fCurrentCell_Info->DrawingIndex;
    const bool known = drawings && d >= 0 && d < drawings->Count();
    int units = fProject.ProjectUnits;
    QString scale;
    double factor = 0;
    double skew = 0;
    if (known && !drawings->getDrawingScale(d).isEmpty()) {
        const int own = drawings->getDrawingUnits(d);
        // The manager asks in the units of its Drawings page: a scale in other units is no start there.
        if (!ForManager || own == units) {
            if (IsUnitsCode(own))
                units = own;
            scale = drawings->getDrawingScale(d);
            factor = drawings->getDrawingFactor(d);
            skew = drawings->getDrawingScaleSkew(d);
        }
    }
    int result = run(units, scale, factor, skew, true);
    if (result != mrOk)
        return result;
    QString scaleY = scale;
    double factorY = factor;
    if (dual) {
        // The vertical scale starts on the drawing's own, else on the horizontal one just chosen.
        if (known && !scale.isEmpty() && !drawings->getDrawingScaleY(d).isEmpty() &&
            drawings->getDrawingUnits(d) == units) {
            scaleY = drawings->getDrawingScaleY(d);
            factorY = drawings->getDrawingFactorY(d);
        }
        result = run(units, scaleY, factorY, skew, false);
        if (result != mrOk)
            return result;
    }
    applyScale(a, dual, units, scale, factor, scaleY, factorY);
    a.SetScaleSkew(skew);
    if (!ForManager) {
        TNXWCellInfoOS &c = *fCurrentCell_Info;
        c.Units = units;
        c.Scale = scale;
        c.Factor = factor;
        c.ScaleSkew = skew;
        c.DualScale = dual;
        c.ScaleY = scaleY;
        c.FactorY = factorY;
    }
    if (TNXWDrawingListOS *drawings = a.DrawingList())
        drawings->SetLastTakeoffCell(TNXWAdvCustomDigitizerInterface::kNoCell);
    return result;
}

int TTallyvane_IF_Adv::RunRasterScaleDialog(int &Units, QString &Scale, double &Factor, double &Skew, bool XScale,
                                            bool DualScales)
{
    return RunScaleDialog(*fScaleDlg, Units, Scale, Factor, Skew, XScale, DualScales);
}

int TTallyvane_IF_Adv::RunCADScaleDialog(int &Units, QString &Scale, double &Factor, double &Skew, bool XScale,
                                         bool DualScales)
{
    fScaleDlg_CAD->DPI = 100;
    // A drawing not scaled yet (the flow starts on the drawing's own scale, so an empty one) starts from the unit
    // its file states: the drawing's when a CAD viewer shows the one being scaled (the takeoff window's, or the
    // manager's, which shows the drawing it scales), else the file's header (a drawing entered into the project
    // and scaled before anything opens it).
    const TfrmAdvOSTakeoffMulti *window = fIF_Takeoff ? fIF_Takeoff->Window() : nullptr;
    const cad::TCADDrawing *drawing = nullptr;
    if (window && window->DXFViewer && window->DXFViewer->FileName() == fIF_Takeoff->FileName())
        drawing = window->DXFViewer->CADImage();
    else if (fDwgMgr && fDwgMgr->isVisible() && fDwgMgr->DXFViewer &&
             fDwgMgr->DXFViewer->FileName() == fIF_Takeoff->FileName())
        drawing = fDwgMgr->DXFViewer->CADImage();
    cad::TFileUnit unit;
    const auto stated = [&] {
        return drawing ? cad::FileUnit(*drawing, unit) : cad::FileUnitOfFile(fIF_Takeoff->FileName(), unit);
    };
    if (Scale.isEmpty() && stated()) {
        Units = unit.Family;
        Scale = unit.Name;
        Factor = TdlgAdvScale_cad::OwnerFactor(unit.Family, unit.RealPerUnit);
    }
    return RunScaleDialog(*fScaleDlg_CAD, Units, Scale, Factor, Skew, XScale, DualScales);
}

int TTallyvane_IF_Adv::RunScaleDialog(TNXWAdvScaleDlg_base &Dialog, int &Units, QString &Scale, double &Factor,
                                      double &Skew, bool XScale, bool DualScales)
{
    Dialog.HelpContext = kScaleFlowHelpContext;
    Dialog.ShowHints = ShowHints();
    // The takeoff window's look when it is there (the manager's scale is set without it), else the control's.
    Dialog.SetFormStyler(fIF_Takeoff->Window() ? fIF_Takeoff->FormStyler() : fAfsMain);
    // The units first: they choose the wrapper's starting scale, which the values that follow replace.
    Dialog.SetUnits(Units);
    Dialog.SetScale(Scale);
    Dialog.SetFactor(Factor);
    Dialog.ScaleSkew = Skew;
    Dialog.DualScales = DualScales;
    Dialog.XScale = XScale;
    const int result = Dialog.Execute_Int();
    if (result == mrOk) {
        Units = Dialog.Units();
        Scale = Dialog.Scale();
        Factor = Dialog.Factor();
        Skew = Dialog.ScaleSkew;
    }
    return result;
}

int TTallyvane_IF_Adv::ScaleDlgDigitizeScale(TdlgAdvScale_base *Sender)
{
    try {
        fIF_Takeoff->SetUnits(Sender->Units());
        int units = fIF_Takeoff->Units();
        QString scale = Sender->Scale();
        double factor = Sender->Factor();
        double skew = Sender->ScaleSkew();
        const int result = fIF_Takeoff->Digitize_Scale_N(units, scale, factor, skew);
        if (result == 1) {
            Sender->SetUnits(units);
            Sender->SetScale(scale);
            Sender->SetAutoScaleFactor(factor);
            if (Sender->DualScales() && Sender->XScale())
                Sender->SetScaleSkew(skew);
        }
        return result;
    } catch (const std::exception &e) {
        ShowException(e);
        return 3;
    }
}

void TTallyvane_IF_Adv::ScaleDlgChangeUnits(void *Sender, int Units)
{
    Q_UNUSED(Sender);
    fIF_Takeoff->SetUnits(Units);
}

int TTallyvane_IF_Adv::digitize_Scale()
{
    int result = 3;
    try {
        if (CheckDrawingLoaded()) {
            TCellTransaction transaction(*fIF_Takeoff, *fCurrentCell_Info);
            // The drawing's own flag, read before the cell's settings reach the engine.
            TNXWDrawingListOS *drawings = fIF_Takeoff->DrawingList();
            const int d = fCurrentCell_Info->DrawingIndex;
            const bool dual = drawings && d >= 0 && d < drawings->Count() && drawings->getDrawingDualScale(d);
            // OK on the scale the drawing has, for a cell already at it, changes nothing: nothing is written then.
            const bool known = drawings && d >= 0 && d < drawings->Count();
            const auto atDrawingsScale = [&, units = known ? drawings->getDrawingUnits(d) : 0,
                                          scale = known ? drawings->getDrawingScale(d) : QString(),
                                          factor = known ? drawings->getDrawingFactor(d) : 0.0,
                                          skew = known ? drawings->getDrawingScaleSkew(d) : 0.0,
                                          scaleY = known ? drawings->getDrawingScaleY(d) : QString(),
                                          factorY = known ? drawings->getDrawingFactorY(d) : 0.0](
                                             const TNXWCellInfoOS &C) {
                return known && !scale.isEmpty() && C.Units == units && C.Scale == scale &&
                       SameFactor(C.Factor, factor) && SameFactor(C.ScaleSkew, skew) && C.DualScale == dual &&
                       (!dual || (C.ScaleY == scaleY && SameFactor(C.FactorY, factorY)));
            };
            const bool cellAtIt = atDrawingsScale(*fCurrentCell_Info);
            TNXWAdvDrawListOS *dl = fIF_Takeoff->DrawList();
            if (dl)
                fCurrentCell_Info->TabletAction = dl->TabletAction();
            SyncCurrentCell();
            if (dl)
                dl->SetTabletAction(fCurrentCell_Info->TabletAction);
            result = ExecuteScaleFlow(false, dual, false);
            transaction.Finish(result == mrOk && !(cellAtIt && atDrawingsScale(*fCurrentCell_Info)));
            if (drawings)
                drawings->PurgePhantoms();
        }
    } catch (const std::exception &e) {
        ShowException(e);
        result = 3;
    }
    return result;
}

bool TTallyvane_IF_Adv::SameFactor(double A, double B)
{
    return std::abs(A - B) <= 1e-9 * std::max(std::abs(A), std::abs(B));
}

void TTallyvane_IF_Adv::CheckScaleFactor(double Factor, const QString &Which)
{
    if (std::isfinite(Factor) && Factor >= kMinScaleFactor && Factor <= kMaxScaleFactor)
        return;
    throw Exception(QStringLiteral("The %1 %2 is not a scale factor: a factor is a number from %3 to %4. Nothing "
                                   "was changed.")
                        .arg(Which, QString::number(Factor, 'g', 17), QString::number(kMinScaleFactor, 'g', 17),
                             QString::number(kMaxScaleFactor, 'f', 0)));
}

double TTallyvane_IF_Adv::digitize_ChangeScale(int Units, const QString &Scale, const QString &ScaleY, double Factor,
                                               double FactorY)
{
    if (!CheckDrawingLoaded() || !CheckScaleSet())
        return 2.0;
    // A factor that is no scale would be stored in the record and the cell's text, and every quantity taken from
    // it would be wrong or infinite: it is refused before anything changes.
    CheckScaleFactor(Factor, QStringLiteral("factor"));
    const TNXWDrawingListOS *drawings = fIF_Takeoff->DrawingList();
    const int d = fCurrentCell_Info->DrawingIndex;
    // A dual-scale cell keeps its vertical scale apart; a cell of one scale measures both ways with the one given.
    const bool dual = fCurrentCell_Info->DualScale ||
                      (drawings && d >= 0 && d < drawings->Count() && drawings->getDrawingDualScale(d));
    if (dual)
        CheckScaleFactor(FactorY, QStringLiteral("vertical factor"));
    TCellTransaction transaction(*fIF_Takeoff, *fCurrentCell_Info);
    const TTabletAction kind = fCurrentCell_Info->TabletAction;
    SyncCurrentCell();
    if (TNXWAdvDrawListOS *dl = fIF_Takeoff->DrawList())
        dl->SetTabletAction(kind);
    applyScale(*fIF_Takeoff, dual, Units, Scale, Factor, ScaleY, FactorY);
    const double quantity = fIF_Takeoff->Digitize_ChangeScale();
    transaction.Commit();
    return quantity;
}

void TTallyvane_IF_Adv::digitize_ChangeStyle(int &Style)
{
    if (CheckDrawingLoaded() && CheckScaleSet())
        fCurrentCell_Info->Style = Style;
    fIF_Takeoff->SetSRC(fCurrentCell_Info->CellRef);
    if (TNXWDrawingListOS *drawings = fIF_Takeoff->DrawingList())
        drawings->SetStyle(fCurrentCell_Info->Style);
}

bool TTallyvane_IF_Adv::IsSameScaleType(int &OldType)
{
    const int dual = fCurrentCell_Info->DualScale ? 1 : 0;
    if (OldType == -1) {
        OldType = dual;
        return true;
    }
    return dual == OldType;
}
