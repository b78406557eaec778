#include "control/cell_transaction.h"

#include "core/cell_info.h"
#include "core/cell_list.h"
#include "core/draw_list.h"
#include "core/drawing_list.h"
#include "core/point_list.h"
#include "takeoff/digitizer_adapter.h"

#include <algorithm>

TCellTransaction::TCellTransaction(TNXWAdvDigitizer_InterfaceOSM &Engine, TNXWCellInfoOS &Current)
    : fEngine(Engine), fCurrent(Current), fCurrentBefore(std::make_unique<TNXWCellInfoOS>())
{
    fCurrentBefore->assign(Current);
    fSRC = Engine.SRC();
    for (const QString &key : {Current.CellRef, TNXWCustomDrawList::CellKey(fSRC),
                               TNXWAdvCustomDigitizerInterface::kNoCell})
        if (!key.isEmpty() && !fKeys.contains(key, Qt::CaseInsensitive))
            fKeys << key;
    const TNXWDrawingListOS *drawings = Engine.DrawingList();
    if (!drawings)
        return;
    fPathData = drawings->PathData();
    fLastTakeoffCell = drawings->LastTakeoffCell();
    fDrawingNo = drawings->DrawingIndex();
    fDrawings.reserve(static_cast<size_t>(drawings->Count()));
    for (int d = 0; d < drawings->Count(); ++d) {
        TNXWCellListOS *cells = drawings->getCells(d);
        fDrawings.push_back({drawings->getDrawingInfo(d), drawings->getXRefSearchPaths(d),
                             cells ? cells->CellIndex() : -1});
        if (!cells)
            continue;
        for (const QString &key : fKeys) {
            const int at = cells->IndexOfName(key);
            if (at < 0)
                continue;
            auto points = std::make_shared<TNXWPointList>();
            if (TListObject *object = cells->Objects(at))
                if (const TNXWPointList *kept = object->AsPointList())
                    points->Assign(*kept);
            fLines.push_back({d, key, at, cells->StringRef(at), std::move(points)});
        }
    }
    // Put back in the order of their places, so that each goes where it was among those put back before it.
    std::sort(fLines.begin(), fLines.end(), [](const TLine &a, const TLine &b) {
        return a.Drawing != b.Drawing ? a.Drawing < b.Drawing : a.Position < b.Position;
    });
}

TCellTransaction::~TCellTransaction()
{
    // A destructor must not throw: a put-back that fails here leaves the engine as the failed flow left it.
    try {
        Rollback();
    } catch (...) {
    }
}

void TCellTransaction::Finish(bool Ok)
{
    if (Ok)
        Commit();
    else
        Rollback();
}

void TCellTransaction::Rollback()
{
    if (!fOpen)
        return;
    fOpen = false;
    putBack();
}

void TCellTransaction::putBack()
{
    fCurrent.assign(*fCurrentBefore);
    TNXWDrawingListOS *drawings = fEngine.DrawingList();
    if (!drawings)
        return;
    const int count = static_cast<int>(fDrawings.size());
    // Drawings added meanwhile go again, from the last.
    while (drawings->Count() > count)
        drawings->Delete(drawings->Count() - 1);
    if (drawings->PathData() != fPathData)
        drawings->SetPathData(fPathData);
    // The current drawing first, so that the reference the engine held is looked up where it was.
    drawings->SetDrawingIndex(fDrawingNo < drawings->Count() ? fDrawingNo : -1);
    if (fEngine.SRC() != fSRC)
        fEngine.SetSRC(fSRC);
    putBackLines();
    for (int d = 0; d < std::min(count, drawings->Count()); ++d) {
        const TDrawing &was = fDrawings[static_cast<size_t>(d)];
        if (drawings->getXRefSearchPaths(d) != was.XRefSearchPaths)
            drawings->setXRefSearchPaths(d, was.XRefSearchPaths);
        if (TNXWCellListOS *cells = drawings->getCells(d))
            cells->SetCellIndex(was.CellIndex < cells->Count() ? was.CellIndex : -1);
    }
    drawings->SetDrawingIndex(fDrawingNo < drawings->Count() ? fDrawingNo : -1);
    if (drawings->LastTakeoffCell() != fLastTakeoffCell)
        drawings->SetLastTakeoffCell(fLastTakeoffCell);
    // The records last: every setter above may have written into the current drawing's record. Setting a record
    // makes its drawing current, so the current drawing is made current again after them.
    bool rewritten = false;
    for (int d = 0; d < std::min(count, drawings->Count()); ++d) {
        const TDrawing &was = fDrawings[static_cast<size_t>(d)];
        if (drawings->getDrawingInfo(d) != was.Record) {
            drawings->setDrawingInfo(d, was.Record);
            rewritten = true;
        }
    }
    if (rewritten)
        drawings->SetDrawingIndex(fDrawingNo < drawings->Count() ? fDrawingNo : -1);
}

void TCellTransaction::putBackLines()
{
    TNXWDrawingListOS *drawings = fEngine.DrawingList();
    const int count = std::min(static_cast<int>(fDrawings.size()), drawings->Count());
    for (int d = 0; d < count; ++d) {
        TNXWCellListOS *cells = drawings->getCells(d);
        if (!cells)
            continue;
        // No cell current while lines come and go: the record of the current cell must not be written into one.
        cells->SetCellIndex(-1);
        for (const QString &key : fKeys)
            for (int at = cells->IndexOfName(key); at >= 0; at = cells->IndexOfName(key))
                cells->Delete(at);
    }
    for (const TLine &line : fLines) {
        if (line.Drawing >= count)
            continue;
        TNXWCellListOS *cells = drawings->getCells(line.Drawing);
        if (!cells)
            continue;
        auto points = std::make_unique<TNXWPointList>();
        points->Assign(*line.Points);
        cells->InsertObject(line.Position, line.Text, std::move(points));
    }
}
