// The cells the takeoff window hands to printing, one at a time, by the view choice: every cell of the drawing, the
// selected cells, or the current cell once.
#include "takeoff/os_takeoff_multi.h"

#include "core/cell_list.h"
#include "core/drawing_list.h"

void TfrmAdvOSTakeoffMulti::GetNextPrintCell(QString &APrintCell, QString &ACellRef)
{
    APrintCell.clear();
    TNXWCustomDrawingList *drawings = NXWDrawListOS1.DrawingList();
    TNXWCustomCellList *cl = drawings ? drawings->celllist() : nullptr;
    if (!cl)
        return;
    const CellIndexKeeper keep(cl);
    const auto take = [&] {
        APrintCell = NXWDrawListOS1.compressDrawing();
        ACellRef = cl->CellRef();
        ++fCurrentPrintCell;
    };
    if (actViewTakeoffAll->isChecked()) {
        if (fCurrentPrintCell < cl->Count()) {
            cl->SetCellIndex(fCurrentPrintCell);
            take();
        }
    } else if (actViewTakeoffSelection->isChecked()) {
        // A selected cell that is not on this drawing is passed over: stopping there would drop every selected
        // cell after it.
        const QStringList &selection = NXWDrawListOS1.CellSelection;
        while (fCurrentPrintCell < selection.size()) {
            if (cl->FindCellInfo(TNXWCustomDrawList::CellKey(selection.at(fCurrentPrintCell))) != -1) {
                take();
                return;
            }
            ++fCurrentPrintCell;
        }
    } else if (fCurrentPrintCell <= 0 && cl->HasCurrentCell()) {
        take();
    }
}
