// The takeoffs the workbook asks for: the current cell gets a drawing and a scale if it lacks them, goes into the
// engine, is measured in the modal takeoff window and is read back; a cell text that outgrew a worksheet cell is
// refused after the fact (the engine keeps the takeoff, so the estimator can reopen and shorten it).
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

// The takeoff and scale flows hand the cell's settings and style to the engine before the window opens the drawing's
// file, and the engine writes them into the cell's line and the drawing's record as it goes. When the file never
// opens (it is missing and the estimator cancels) nothing was taken off or scaled, so both are put back as they were:
// a workbook that compares what it reads back must not find a change.
TTallyvane_IF_Adv::TCellBefore TTallyvane_IF_Adv::cellBeforeOpening() const
{
    TCellBefore b;
    const TNXWCellInfoOS &cell = *fCurrentCell_Info;
    TNXWDrawingListOS *drawings = fIF_Takeoff->DrawingList();
    if (!drawings || cell.DrawingIndex < 0 || cell.DrawingIndex >= drawings->Count())
        return b;
    b.Drawing = cell.DrawingIndex;
    b.Record = fIF_Takeoff->getDrawingInfo(b.Drawing);
    b.Reference = cell.CellRef;
    if (TNXWCellListOS *cells = drawings->getCells(b.Drawing)) {
        const int current = cells->CellIndex();
        if (cells->FindCellInfo(cell.CellRef) >= 0) {
            b.Existed = true;
            b.Line = cells->CellString();
        }
        // Kept as it was: an index past the cells (none current) is kept as none.
        cells->SetCellIndex(current >= 0 && current < cells->Count() ? current : -1);
    }
    return b;
}

void TTallyvane_IF_Adv::putBackUnopened(const TCellBefore &Before, int Result)
{
    if (Result == 1 || fIF_Takeoff->DrawingLoaded())
        return;
    TNXWDrawingListOS *drawings = fIF_Takeoff->DrawingList();
    if (!drawings || Before.Drawing < 0 || Before.Drawing >= drawings->Count())
        return;
    fIF_Takeoff->setDrawingInfo(Before.Drawing, Before.Record);
    TNXWCellListOS *cells = drawings->getCells(Before.Drawing);
    if (!cells)
        return;
    const int i = cells->FindCellInfo(Before.Reference);
    if (i < 0)
        return;
    if (Before.Existed) {
        cells->SetCellString(Before.Line);
    } else {
        cells->SetCellIndex(-1);
        cells->Delete(i);
    }
}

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
            const TCellBefore before = cellBeforeOpening();
            SyncCurrentCell();
            result = (fIF_Takeoff.get()->*Operation)(Value);
            putBackUnopened(before, result);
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
    fIF_Takeoff->SetDrawingIndex(c.DrawingIndex);
    fIF_Takeoff->SetSRC(c.CellRef);
    fIF_Takeoff->SetShowHint(ShowHints());
    TNXWDrawingListOS *drawings = fIF_Takeoff->DrawingList();
    if (TNXWCustomCellList *cells = drawings ? drawings->celllist() : nullptr)
        cells->SetCellString(c.MakeCellInfoString());
    if (TNXWAdvDrawListOS *dl = fIF_Takeoff->DrawList())
        dl->ApplySettings();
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
