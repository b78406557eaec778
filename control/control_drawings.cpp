// The drawing members of the control form: choosing the current cell's drawing, the visible and absolute drawing
// indexes, and the drawing list as the workbook reads and writes it (records, folders, reference folders, names).
#include "control/control_form.h"

#include "core/cell_info.h"
#include "core/drawing_list.h"
#include "platform/common/exception.h"
#include "takeoff/digitizer_adapter.h"
#include "takeoff/os_takeoff_multi.h"

bool TTallyvane_IF_Adv::digitize_SelectDrawing(int &Drawing)
{
    try {
        TfrmAdvOSTakeoffMulti *window = fIF_Takeoff->Window();
        const int chosen = window ? window->SelectDrawing() : -1;
        // The window's choice is taken only when it names a drawing of the project: a record pointing past the
        // list would send the next takeoff nowhere.
        if (chosen < 0 || chosen >= DrawingCount())
            return false;
        fCurrentCell_Info->DrawingIndex = chosen;
        Drawing = fIF_Takeoff->AbsoluteToVisible(chosen);
        return true;
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
}

bool TTallyvane_IF_Adv::ReplaceDrawing()
{
    return fIF_Takeoff->ReplaceDrawing();
}

bool TTallyvane_IF_Adv::IsSameDrawingType(int &OldType)
{
    return fIF_Takeoff->IsSameDrawingType(OldType);
}

int TTallyvane_IF_Adv::VisibleDrawingIndex() const
{
    return fIF_Takeoff->AbsoluteToVisible(fCurrentCell_Info->DrawingIndex);
}

void TTallyvane_IF_Adv::SetVisibleDrawingIndex(int Value)
{
    // An index past the drawings would file the cell against a drawing that does not exist, which the project then
    // refuses when it is opened again.
    const int count = VisibleDrawingCount();
    if (count == 0)
        throw Exception(QStringLiteral("There is no drawing %1: the project shows no drawings.").arg(Value));
    if (Value < 0 || Value >= count)
        throw Exception(QStringLiteral("There is no drawing %1: the project shows %2 drawing%3 (0 to %4).")
                            .arg(Value)
                            .arg(count)
                            .arg(count == 1 ? QString() : QStringLiteral("s"))
                            .arg(count - 1));
    moveCurrentCellTo(fIF_Takeoff->VisibleToAbsolute(Value));
}

void TTallyvane_IF_Adv::moveCurrentCellTo(int A)
{
    TNXWCellInfoOS &cell = *fCurrentCell_Info;
    if (A == cell.DrawingIndex) {
        // Already the cell's drawing: the engine shows it as current too, so that its readers agree.
        if (TNXWDrawingListOS *drawings = fIF_Takeoff->DrawingList(); drawings && A >= 0 && A < drawings->Count())
            drawings->SetDrawingNo(A);
        return;
    }
    const QString reference = cell.CellRef;
    cell.Initialize(cell.Units);
    if (TNXWDrawingListOS *drawings = fIF_Takeoff->DrawingList())
        drawings->SetDrawingNo(A);
    InitCellFromDrawingSettings(cell);
    cell.CellRef = reference;
    cell.DrawingIndex = A;
    cell.TabletAction = taNone;
}

void TTallyvane_IF_Adv::InitCellFromDrawingSettings(TNXWCustomCellInfo &C) const
{
    InitCellFromDrawing(C);
    const TNXWDrawingListOS *d = fIF_Takeoff->DrawingList();
    if (!d)
        return;
    // The style follows the drawing's current cell, as the last takeoff there left it. The scale does not: that
    // cell may have been taken at an earlier scale, or be a cell without one, and a new takeoff is measured at the
    // drawing's own scale, which InitCellFromDrawing has already read.
    C.LineColor = d->LineColor();
    C.FillStyle = d->FillStyle();
    C.LineStyle = d->LineStyle();
    C.LineWidth = d->LineWidth();
    C.PointStyle = d->PointStyle();
    C.Style = d->Style();
}

int TTallyvane_IF_Adv::AbsoluteDrawingIndex() const
{
    return fIF_Takeoff->DrawingIndex();
}

int TTallyvane_IF_Adv::DrawingCount() const
{
    return fIF_Takeoff->DrawingCount();
}

QString TTallyvane_IF_Adv::DrawingInfo(int DrawingNo) const
{
    return fIF_Takeoff->getDrawingInfo(DrawingNo);
}

void TTallyvane_IF_Adv::SetDrawingInfo(int DrawingNo, const QString &Value)
{
    fIF_Takeoff->setDrawingInfo(DrawingNo, Value);
}

QString TTallyvane_IF_Adv::PathData() const
{
    return fIF_Takeoff->PathData();
}

void TTallyvane_IF_Adv::SetPathData(const QString &Value)
{
    fIF_Takeoff->SetPathData(Value);
}

QString TTallyvane_IF_Adv::XRefSearchPaths(int DrawingNo) const
{
    return fIF_Takeoff->getXRefSearchPaths(DrawingNo);
}

void TTallyvane_IF_Adv::SetXRefSearchPaths(int DrawingNo, const QString &Value)
{
    fIF_Takeoff->setXRefSearchPaths(DrawingNo, Value);
}

bool TTallyvane_IF_Adv::Hidden(int DrawingNo) const
{
    return fIF_Takeoff->getHidden(DrawingNo);
}

int TTallyvane_IF_Adv::VisibleDrawingCount() const
{
    const TNXWDrawingListOS *d = fIF_Takeoff->DrawingList();
    return d ? d->VisibleDrawingCount() : 0;
}

QString TTallyvane_IF_Adv::VisibleDescription(int Index) const
{
    return fIF_Takeoff->getDrawingDescription(fIF_Takeoff->VisibleToAbsolute(Index));
}

QString TTallyvane_IF_Adv::VisibleDrawingName(int Index) const
{
    return fIF_Takeoff->getDrawing_Page(fIF_Takeoff->VisibleToAbsolute(Index));
}

QString TTallyvane_IF_Adv::VisibleFullDrawingName(int Index) const
{
    return AbsoluteFullDrawingName(fIF_Takeoff->VisibleToAbsolute(Index));
}

QString TTallyvane_IF_Adv::AbsoluteFullDrawingName(int Index) const
{
    const TNXWDrawingListOS *d = fIF_Takeoff->DrawingList();
    return d ? d->getFullDrawingFileName(Index) : QString();
}

bool TTallyvane_IF_Adv::DrawingListItemChange() const
{
    return fIF_Takeoff->getDrawingListItemChange();
}

// --- thin readers ---------------------------------------------------------------------------------------------------

QString TTallyvane_IF_Adv::CurrentDrawingName() const
{
    return fIF_Takeoff->getDrawing_Page(fCurrentCell_Info->DrawingIndex);
}

QString TTallyvane_IF_Adv::CurrentFileName() const
{
    const TNXWDrawingListOS *d = fIF_Takeoff->DrawingList();
    return d ? d->getDrawingAndPath(fCurrentCell_Info->DrawingIndex) : QString();
}

QString TTallyvane_IF_Adv::CurrentFullDrawingName() const
{
    return AbsoluteFullDrawingName(fCurrentCell_Info->DrawingIndex);
}

QString TTallyvane_IF_Adv::CurrentDescription() const
{
    return DrawingDescription(fCurrentCell_Info->DrawingIndex);
}

QString TTallyvane_IF_Adv::DrawingDescription(int I) const
{
    return fIF_Takeoff->getDrawingDescription(I);
}

QString TTallyvane_IF_Adv::DrawingScaleText(int I) const
{
    const TNXWDrawingListOS *d = fIF_Takeoff->DrawingList();
    return d && I >= 0 && I < d->Count() ? d->getDrawingScale(I) : QString();
}

bool TTallyvane_IF_Adv::UseStyles() const
{
    return fIF_Takeoff->UseStyles();
}
