/*
 * Keeps one paint plan for each line of a cell list. A plan is reread only when the line's stamp,
 * the list's version, the line's object or the points' generation differs from what the plan
 * recorded. Reading parses the line into one reusable record of the list's record class, copies
 * the record's style fields and classifies the parsed point lines with CellShapeOf. A line the
 * record cannot parse leaves the plan as LongWay with default style.
 */
#include "core/cell_paint_list.h"

#include "core/cell_list.h"

#include <algorithm>
#include <typeinfo>

// The checks run in order, so a list of count points alone is Symbols before the leading-move rule
// is tested. Example for an area: move, line, line, close, move, line is walked as one part ending
// at the close (i=4) and a second part from the move at 4 to the end, giving Outline. Move, line,
// point gives LongWay, because the point is reached where a part's move is required.
TCellShape CellShapeOf(const TPointLines &Lines, bool Area)
{
    if (Lines.empty())
        return TCellShape::Empty;
    if (std::all_of(Lines.begin(), Lines.end(), [](const TPointLine &l) { return l.Action == daPoint; }))
        return TCellShape::Symbols;
    const std::size_t n = Lines.size();
    // Both kinds need a move first; a list that starts any other way is painted figure by figure.
    if (Lines[0].Action != daMove)
        return TCellShape::LongWay;
    if (!Area) {
        for (const TPointLine &l : Lines)
            if (l.Action != daMove && l.Action != daLine && l.Action != daClose)
                return TCellShape::LongWay;
        return TCellShape::Run;
    }
    // Each part is a move, any number of lines and an optional close; anything else at a part's
    // start (a second close, an arc, a point) makes it LongWay.
    for (std::size_t i = 0; i < n;) {
        if (Lines[i].Action != daMove)
            return TCellShape::LongWay;
        ++i;
        while (i < n && Lines[i].Action == daLine)
            ++i;
        if (i < n && Lines[i].Action == daClose)
            ++i;
    }
    return TCellShape::Outline;
}

TCellPaintList::TCellPaintList() = default;
TCellPaintList::~TCellPaintList() = default;

void TCellPaintList::Clear()
{
    fPlans.clear();
    fRecord.reset();
}

TCellPaintPlan &TCellPaintList::Plan(const TNXWCustomCellList &List, int Index, const TNXWPointList *Points)
{
    // One plan a line: the plans of lines since removed go with them.
    if (fPlans.size() != static_cast<std::size_t>(List.Count()))
        fPlans.resize(static_cast<std::size_t>(List.Count()));
    // Index must lie in 0..Count-1; nothing here checks it.
    TCellPaintPlan &plan = fPlans[static_cast<std::size_t>(Index)];
    const TListObject *object = List.Objects(Index);
    // All four keys must still match for the cached plan to be reused; any one that differs
    // rereads it.
    if (plan.LineStamp != List.LineStamp(Index) || plan.Version != List.Version ||
        plan.Object != object || plan.PointsGeneration != (Points ? Points->Generation() : 0))
        read(plan, List, Index, Points);
    return plan;
}

void TCellPaintList::read(TCellPaintPlan &Plan, const TNXWCustomCellList &List, int Index,
                          const TNXWPointList *Points)
{
    const QString line = List.Strings(Index);
    Plan.LineStamp = List.LineStamp(Index);
    Plan.Version = List.Version;
    Plan.Object = List.Objects(Index);
    Plan.PointsGeneration = Points ? Points->Generation() : 0;
    // Reset before parsing, so an early return leaves a LongWay plan with default pen and fill and
    // no stroke runs from an earlier outline.
    Plan.Shape = TCellShape::LongWay;
    Plan.Pen = QPen();
    Plan.PenWidth = -1;
    Plan.Fill = QBrush();
    Plan.HasFill = false;
    Plan.StrokeShape.clear();
    Plan.StrokeRuns.clear();
    Plan.StrokeWidth = -1;
    // The record is kept between reads and replaced only when the list's record class differs from
    // it.
    if (!fRecord || !SameClass(*fRecord, List.CellInfo()))
        fRecord = List.CreateCellInfo(0);
    try {
        fRecord->ExtractFromString(List.Version, line);
    } catch (...) {
        // A line the record cannot read is painted as the current cell, which reports it as it always has.
        return;
    }
    Plan.Action = fRecord->TabletAction;
    Plan.Colour = fRecord->LineColor;
    Plan.Width = fRecord->LineWidth;
    Plan.LineStyle = fRecord->LineStyle;
    Plan.FillStyle = fRecord->FillStyle;
    Plan.PointStyle = fRecord->PointStyle;
    // A line that parsed but has no points is Empty and paints nothing.
    if (!Points || Points->Count() == 0) {
        Plan.Shape = TCellShape::Empty;
        return;
    }
    Plan.Shape = CellShapeOf(Points->Parsed(), Plan.Action == taArea);
}
