// The takeoffs the workbook asks for: the current cell gets a drawing and a scale if it lacks them, goes into the
// engine, is measured in the modal takeoff window and is read back; a cell text that outgrew a worksheet cell is
// refused after the fact (the engine keeps the takeoff, so the estimator can reopen and shorten it).
#include "control/cell_transaction.h"
#include "control/control_form.h"

#include "core/cell_info.h"
#include "core/cell_list.h"
#include "core/drawing_list.h"
#include "core/stored_text.h"
#include "platform/common/exception.h"
#include "platform/vcl/modal_result.h"
#include "takeoff/digitizer_adapter.h"
#include "ui/draw_list_os.h"

namespace {

constexpr int kDigitizeHelpContext = 376;

} // namespace

int TTallyvane_IF_Adv::digitize_Area(double &Area)
{
    return digitize(taArea, &TNXWAdvDigitizer_InterfaceOSM::Digitize_Area, Area);
}

int TTallyvane_IF_Adv::digitize_ContLen(double &Length)
{
    return digitize(taContLine, &TNXWAdvDigitizer_InterfaceOSM::Digitize_ContLength, Length);
}

int TTallyvane_IF_Adv::digitize_Count(double &Count)
{
    return digitize(taCount, &TNXWAdvDigitizer_InterfaceOSM::Digitize_Count, Count);
}

int TTallyvane_IF_Adv::digitize_SecLen(double &Length)
{
    return digitize(taSecLine, &TNXWAdvDigitizer_InterfaceOSM::Digitize_SecLength, Length);
}

bool TTallyvane_IF_Adv::digitize_Test()
{
    return fIF_Takeoff->Digitize_Test();
}

int TTallyvane_IF_Adv::digitize(TTabletAction Kind, int (TNXWAdvDigitizer_InterfaceOSM::*Operation)(double &),
                                double &Value)
{
    int result = 2;
    try {
        if (CheckDrawingLoaded() && CheckScaleSet()) {
            // Only a takeoff closed with OK, and shown and measured on its cell's own drawing, is kept.
            TCellTransaction transaction(*fIF_Takeoff, *fCurrentCell_Info);
            SyncCurrentCell();
            result = (fIF_Takeoff.get()->*Operation)(Value);
            if (result == 1 && !CheckTakeoffOnItsDrawing())
                result = 3;
            transaction.Finish(result == 1);
        }
        UpdateCellAfterTakeoff(result, Kind);
        // Whatever the outcome: the text the workbook will read must still fit a cell (this raises when not).
        MakeDrawingData(fIF_Takeoff->compressDrawing());
    } catch (const std::exception &e) {
        const auto *own = dynamic_cast<const Exception *>(&e);
        ShowMessage(QString(), own ? own->Message() : QString::fromUtf8(e.what()), mtError, TMsgDlgButtons{mbOK},
                    kDigitizeHelpContext);
        result = 3;
    }
    return result;
}

bool TTallyvane_IF_Adv::CheckDrawingLoaded()
{
    if (fCurrentCell_Info->DrawingIndex >= 0)
        return true;
    if (ShowMessage(QStringLiteral("Load Drawing"), QStringLiteral("Please load a drawing before digitizing."),
                    mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk)
        return false;
    return digitize_OpenDwgFile();
}

bool TTallyvane_IF_Adv::CheckScaleSet()
{
    const TNXWCellInfoOS &c = *fCurrentCell_Info;
    if (!c.Scale.isEmpty() && IsUnitsCode(c.Units) && c.Factor != 0)
        return true;
    if (ShowMessage(QStringLiteral("Set Scale"), QStringLiteral("Please set scale before digitizing."),
                    mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk)
        return false;
    return ExecuteScaleFlow(false, c.DualScale, false) == mrOk;
}

void TTallyvane_IF_Adv::SyncCurrentCell()
{
    TNXWCellInfoOS &c = *fCurrentCell_Info;
    TNXWDrawingListOS *drawings = fIF_Takeoff->DrawingList();
    // The engine looks a reference up on whichever drawing holds it: a line of the cell left on another drawing
    // would take the takeoff there, at this drawing's scale.
    if (drawings && c.DrawingIndex >= 0 && c.DrawingIndex < drawings->Count())
        for (int d = 0; d < drawings->Count(); ++d)
            if (TNXWCellListOS *cells = d != c.DrawingIndex ? drawings->getCells(d) : nullptr)
                if (const int found = cells->IndexOfName(c.CellRef); found != -1)
                    cells->Delete(found);
    fIF_Takeoff->SetDrawingIndex(c.DrawingIndex);
    fIF_Takeoff->SetSRC(c.CellRef);
    TNXWAdvDrawListOS *dl = fIF_Takeoff->DrawList();
    // The cell made current on its drawing even when the engine already had its reference: another drawing's
    // current cell must not take this cell's line.
    if (dl && !c.CellRef.isEmpty())
        dl->ChangeSRC(c.CellRef);
    fIF_Takeoff->SetShowHint(ShowHints());
    if (TNXWCustomCellList *cells = drawings ? drawings->celllist() : nullptr)
        cells->SetCellString(c.MakeCellInfoString());
    if (dl)
        dl->ApplySettings();
}

namespace {

// The same scale text, and factors equal to the digits a record keeps.
bool sameScale(const QString &ScaleA, double FactorA, const QString &ScaleB, double FactorB)
{
    return ScaleA == ScaleB && TTallyvane_IF_Adv::SameFactor(FactorA, FactorB);
}

} // namespace

bool TTallyvane_IF_Adv::CheckTakeoffOnItsDrawing()
{
    const TNXWCellInfoOS &c = *fCurrentCell_Info;
    TNXWDrawingListOS *drawings = fIF_Takeoff->DrawingList();
    const int d = c.DrawingIndex;
    if (!drawings || d < 0 || d >= drawings->Count())
        return true;
    const auto name = [this](int I) {
        const QString page = fIF_Takeoff->getDrawing_Page(I);
        return page.isEmpty() ? QStringLiteral("%1").arg(I) : page;
    };
    QString problem;
    const int shown = fIF_Takeoff->DrawingIndex();
    const int holder = drawings->FindDrawingNo(c.CellRef);
    TNXWCellListOS *cells = holder >= 0 ? drawings->getCells(holder) : nullptr;
    TNXWCellInfoOS taken(c.Units);
    if (cells && cells->IndexOfName(c.CellRef) >= 0)
        taken.ExtractFromString(4, cells->StringRef(cells->IndexOfName(c.CellRef)));
    if (shown != d || holder != d) {
        problem = QStringLiteral("the takeoff window showed drawing \"%1\", but cell %2 belongs to drawing \"%3\".")
                      .arg(name(shown >= 0 ? shown : holder), c.CellRef, name(d));
    } else if (!sameScale(taken.Scale, taken.Factor, drawings->getDrawingScale(d), drawings->getDrawingFactor(d)) ||
               (drawings->getDrawingDualScale(d) && !sameScale(taken.ScaleY, taken.FactorY,
                                                               drawings->getDrawingScaleY(d),
                                                               drawings->getDrawingFactorY(d)))) {
        problem = QStringLiteral("it was measured at %1 (factor %2), but its drawing \"%3\" is at %4 (factor %5).")
                      .arg(taken.Scale)
                      .arg(taken.Factor)
                      .arg(name(d), drawings->getDrawingScale(d))
                      .arg(drawings->getDrawingFactor(d));
    }
    if (problem.isEmpty())
        return true;
    ShowMessage(QStringLiteral("Takeoff Not Stored"),
                QStringLiteral("The takeoff of cell %1 was not stored: ").arg(c.CellRef) + problem +
                    QStringLiteral("\n\nNothing was changed. Please take it off again."),
                mtError, TMsgDlgButtons{mbOK}, kDigitizeHelpContext);
    return false;
}

void TTallyvane_IF_Adv::UpdateCellAfterTakeoff(int Result, TTabletAction Kind)
{
    if (Result != 1)
        return;
    TNXWDrawingListOS *drawings = fIF_Takeoff->DrawingList();
    TNXWCustomCellList *cells = drawings ? drawings->celllist() : nullptr;
    if (!cells)
        return;
    fCurrentCell_Info->ExtractFromString(4, cells->CellString());
    fCurrentCell_Info->TabletAction = Kind;
    drawings->SetLastTakeoffCell(fCurrentCell_Info->CellRef);
}
