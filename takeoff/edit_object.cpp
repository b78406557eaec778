/*
 * Edits one figure through a working copy of its lines. Initialize copies the figure's line range
 * from the cell list, and every later call works on that copy until FinishEdit writes it back or
 * drops it, so Initialize must come first. Each vertex step (add, move, delete, change to arc)
 * pushes one undo entry that lists every action it changed. Undo first reverses the insertion or
 * deletion and then restores those actions. GetIsSimple flattens the figure into FPoly and FLines
 * and records the first crossing, which repairPass reads; RepairComplexPoly alternates the two.
 * Whole-figure moves and turns rewrite the copy and move the figure's lines to the end of the cell
 * list.
 */
#include "takeoff/edit_object.h"

#include "core/geometry_rings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// Bounds the repair loop, so a figure that each pass changes but never makes simple still ends;
// reaching the bound reports the plain failure message even after some repairs.
constexpr int kMaxRepairPasses = 500;

QString invalidIndex()
{
    return QStringLiteral("Invalid Point List index");
}

// A point line with another action; the coordinate texts (and anything after them) are kept as they are.
QString withAction(const QString &line, TDrawAction action)
{
    // Only the action text before the first comma is replaced: a line "3,10,20" given the action
    // numbered 7 becomes "7,10,20", and a line without a comma becomes just the number.
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    return QString::number(static_cast<int>(action)) + (comma < 0 ? QString() : line.mid(comma));
}

bool isShapeStart(TDrawAction a)
{
    // A figure whose first action is one of these is not closed again on finish and admits no
    // inserted or deleted vertices.
    return a == daCircle1 || a == daRect1 || a == daNegCircle1 || a == daNegRect1;
}

TNXWUndoEntry undoEntry(TNXWUndoAction action, int index, TDrawAction lastAction, TNXWRealPoint point = {})
{
    // UChanged starts empty; changeAction fills it as the step changes its neighbours.
    TNXWUndoEntry entry;
    entry.UAction = action;
    entry.UIndex = index;
    entry.ULastAction = lastAction;
    entry.UPoint = point;
    return entry;
}

} // namespace

TNXWEditObject::TNXWEditObject() = default;
TNXWEditObject::~TNXWEditObject() = default;

bool TNXWEditObject::validVertex(int i) const
{
    // False for every index outside an edit, because the working list is null then; most steps
    // rely on this to do nothing instead of failing.
    return fWorkingPointList && i >= 0 && i < fWorkingPointList->Count();
}

int TNXWEditObject::PointCount() const
{
    return fWorkingPointList ? fWorkingPointList->Count() : 0;
}

// --- Start and end of an edit.

void TNXWEditObject::Initialize(TNXWPointList *APointList, int iIndex, TTabletAction AObjectType, bool AEditing)
{
    // Checked before any member changes, so a bad call leaves the current edit state as it was.
    if (!APointList || iIndex < 0 || iIndex >= APointList->Count())
        throw eCellRefException(invalidIndex());
    fPointList = APointList;
    fWorkingPointList = std::make_unique<TNXWEditPointList>();
    // FindFirst and FindLast give the line range of the figure that holds iIndex; FinishEdit and
    // replaceFigureAtEnd replace exactly this range.
    fStartIndex = fPointList->FindFirst(iIndex);
    fEndIndex = fPointList->FindLast(iIndex);
    fObjectType = AObjectType;
    fSelectedPoint = -1;
    fDragging = false;
    fBusy = false;
    fUndoStack.clear();
    FIntersectResult = 0;

    // The lines are copied as they are, so that an unchanged edit writes back the very same texts.
    TNXWEditPointList &w = *fWorkingPointList;
    for (int k = fStartIndex; k <= fEndIndex; ++k)
        w.AddView(fPointList->StringRef(k));
    // The point count is kept equal to the line count; every later insert and delete adjusts it by
    // one in step.
    w.SetPointCount(w.Count());
    w.SetIndex(w.Count() > 0 ? 0 : -1);
    if (w.Count() == 0)
        return;

    const TDrawAction first = w.getPointAction(0);
    // A first highlight action overrides the caller's type, and the later checks use the
    // overridden type.
    if (first == daHighlightStart || first == daHighlightLine || first == daHighlightEnd)
        fObjectType = taHighlight;
    // The crossing test feeds the edit menu's Repair Area: a figure only moved or turned has no use for it, and on a
    // large area it costs as much as the turn itself.
    if (AObjectType == taArea && AEditing)
        GetIsSimple();
    // Only a closing point that FinishEdit will put back is dropped.
    if (AEditing && reclosedOnFinish() && w.Count() >= 2) {
        const int last = w.Count() - 1;
        const TDrawAction closing = fObjectType == taHighlight ? daHighlightEnd : daClose;
        // The last line is dropped only if it has the closing action and repeats the first vertex,
        // so an area that was never closed keeps all its vertices.
        if (w.getPointAction(last) == closing && w.getPoint(0) == w.getPoint(last))
            deleteWorkingLine(last);
    }
    // Computed after the type override and from the first action, so circles and rectangles never
    // admit vertex insertion or deletion.
    fAllowDelete = (fObjectType == taContLine || fObjectType == taArea || fObjectType == taHighlight) &&
                   !isShapeStart(first);
}

bool TNXWEditObject::reclosedOnFinish() const
{
    if (!fWorkingPointList || fWorkingPointList->Count() == 0)
        return false;
    if (fObjectType == taHighlight)
        return true;
    // Initialize and FinishEdit both ask this, so the closing point dropped on entry is the one
    // appended again on exit.
    return fObjectType == taArea && !isShapeStart(fWorkingPointList->getPointAction(0));
}

void TNXWEditObject::FinishEdit(bool SaveChanges)
{
    // Without SaveChanges, or outside an edit, the cell list is left untouched and the edit is
    // only ended.
    if (SaveChanges && fPointList && fWorkingPointList) {
        TNXWEditPointList &w = *fWorkingPointList;
        // A copy of the lines, so appending the closing line below leaves the working list as it
        // is.
        QStringList lines = w.Lines();
        // Closed again unless its last vertex already closes it: an area by daClose, a highlight by daHighlightEnd,
        // both at the first vertex.
        if (reclosedOnFinish()) {
            const TDrawAction closing = fObjectType == taHighlight ? daHighlightEnd : daClose;
            if (w.getPointAction(w.Count() - 1) != closing)
                lines.append(withAction(lines.first(), closing));
        }
        // Clamped in case the cell list shrank; deleting from the back keeps the lower indexes
        // valid while the range is removed.
        const int first = std::clamp(fStartIndex, 0, fPointList->Count());
        const int last = std::min(fEndIndex, fPointList->Count() - 1);
        for (int k = last; k >= first; --k) {
            fPointList->Delete(k);
            fPointList->SetPointCount(fPointList->PointCount() - 1);
        }
        for (int k = 0; k < lines.size(); ++k) {
            // Inserted where the old range began, so the figure keeps its place among the cell's
            // other figures.
            fPointList->Insert(first + k, lines[k]);
            fPointList->SetPointCount(fPointList->PointCount() + 1);
        }
        fPointList->SetIndex(fPointList->Count() > 0 ? std::min(first, fPointList->Count() - 1) : -1);
    }
    // From here on validVertex is false and the vertex steps do nothing, while AddPoint and
    // DeletePoint throw, until the next Initialize.
    fWorkingPointList.reset();
    fPointList = nullptr;
    fUndoStack.clear();
    fSelectedPoint = -1;
}

// --- Selection.

void TNXWEditObject::SetSelectedPoint(int Value)
{
    // The neighbours are read again even for the same index: the list may have changed around it.
    fSelectedPoint = Value;
    // An invalid index is still stored, but the neighbour fields then keep their earlier values.
    if (!validVertex(Value))
        return;
    const TNXWEditPointList &w = *fWorkingPointList;
    const int n = w.Count();
    // The neighbours wrap round: with n = 5, vertex 0 has prev 4 and next 1, and vertex 4 has next
    // 0; with n = 1 both neighbours are vertex 0.
    const int prev = Value == 0 ? n - 1 : Value - 1;
    const int next = Value == n - 1 ? 0 : Value + 1;
    FSelectedPoint_Prev = w.getPoint(prev);
    fSelectedAction_Prev = w.getPointAction(prev);
    FSelectedPoint_Next = w.getPoint(next);
    fSelectedAction_Next = w.getPointAction(next);
    fSelectedAction = w.getPointAction(Value);
}

TNXWRealPoint TNXWEditObject::SelectedPointReal() const
{
    // With no vertex selected, a default point is returned.
    return validVertex(fSelectedPoint) ? fWorkingPointList->getPoint(fSelectedPoint) : TNXWRealPoint{};
}

bool TNXWEditObject::AllowDelete() const
{
    if (!validVertex(fSelectedPoint) || !fAllowDelete)
        return false;
    const int n = fWorkingPointList->Count();
    // The closing point was dropped on entry, so these are vertex counts: an area of 4 vertices
    // may lose one and stop at 3, and a line may not go below 2.
    switch (fObjectType) {
    case taContLine:
        return n > 2;
    case taArea:
    case taHighlight:
        return n > 3;
    default:
        return false;
    }
}

bool TNXWEditObject::AllowArc() const
{
    // The first vertex can never be an arc's middle, because an arc needs a vertex before it to
    // start from.
    if (!validVertex(fSelectedPoint) || fSelectedPoint == 0)
        return false;
    const TNXWEditPointList &w = *fWorkingPointList;
    if (w.getPointAction(fSelectedPoint) != daLine)
        return false;
    const bool last = fSelectedPoint == w.Count() - 1;
    switch (fObjectType) {
    case taArea:
        // On an area the last vertex qualifies, because ChangeToArc then appends the arc's end at
        // the figure's start; on a line the arc must end at a following line vertex.
        return last || w.getPointAction(fSelectedPoint + 1) == daLine;
    case taContLine:
        return !last && w.getPointAction(fSelectedPoint + 1) == daLine;
    default:
        return false;
    }
}

// --- Vertex steps.

void TNXWEditObject::changeAction(TNXWUndoEntry &entry, int i, TDrawAction action)
{
    // Out-of-range indexes are ignored, so callers may name i + 1 or i - 3 near the ends without
    // checking.
    if (!validVertex(i))
        return;
    const TDrawAction old = fWorkingPointList->getPointAction(i);
    if (old == action)
        return;
    // Only a real change is recorded, so undo never writes back an action that the step did not
    // alter.
    entry.UChanged.push_back(TNXWActionChange{i, old});
    fWorkingPointList->setPointAction(i, action);
}

void TNXWEditObject::deleteWorkingLine(int i)
{
    TNXWEditPointList &w = *fWorkingPointList;
    w.Delete(i);
    w.SetPointCount(w.PointCount() - 1);
    // Keeps the list's current index inside the shortened list, or sets it to -1 once the list is
    // empty.
    w.SetIndex(w.Count() > 0 ? std::min(i, w.Count() - 1) : -1);
}

void TNXWEditObject::restoreActions(const TNXWUndoEntry &entry)
{
    // Walked backwards, so when a step changed the same vertex twice, the action from before the
    // first change is the one that remains.
    for (auto it = entry.UChanged.rbegin(); it != entry.UChanged.rend(); ++it)
        if (validVertex(it->Index))
            fWorkingPointList->setPointAction(it->Index, it->OldAction);
}

void TNXWEditObject::AddPoint(TDrawAction AAction, const TNXWRealPoint &APoint)
{
    // With no vertex selected the index is -1, and insertRecorded throws.
    AddPoint(AAction, APoint, fSelectedPoint);
}

void TNXWEditObject::AddPoint(TDrawAction AAction, const TNXWRealPoint &APoint, int AIndex)
{
    insertRecorded(AIndex, AAction, APoint, {});
}

void TNXWEditObject::insertRecorded(int index, TDrawAction action, const TNXWRealPoint &point,
                                    const std::vector<std::pair<int, TDrawAction>> &changes)
{
    // An index equal to Count is allowed and appends.
    if (!fWorkingPointList || index < 0 || index > fWorkingPointList->Count())
        throw eCellRefException(invalidIndex());
    TNXWUndoEntry entry = undoEntry(uaAddPoint, index, action, point);
    // The changes are made before the insertion, so their indexes are the old ones; Undo deletes
    // the inserted line first, and those indexes fit again.
    for (const auto &[i, a] : changes)
        changeAction(entry, i, a);
    fWorkingPointList->InsertPoint(action, point, index);
    fUndoStack.push_back(std::move(entry));
}

void TNXWEditObject::NewPoint(const TNXWRealPoint &APoint)
{
    if (!fWorkingPointList)
        return;
    int start = -1, end = -1;
    // The maximum distance means no edge was found, and nothing is inserted.
    if (fWorkingPointList->ClosestLineDistance(APoint, start, end, fObjectType) ==
        std::numeric_limits<double>::max())
        return;
    const TDrawAction lineAction = fObjectType == taHighlight ? daHighlightLine : daLine;
    if (end != 0) {
        // Inserting at end puts the new vertex between the edge's two ends.
        AddPoint(lineAction, APoint, end);
    } else {
        // The closing edge: the new vertex starts the figure, and the old start (recorded, so undo gives it back)
        // becomes an ordinary vertex.
        const TDrawAction startAction = fWorkingPointList->getPointAction(0);
        // The new vertex takes the start action and the old start becomes a line point, both
        // within one undo entry.
        insertRecorded(0, startAction, APoint, {{0, lineAction}});
    }
    // After either insertion the new vertex sits at index end, so this selects it.
    SetSelectedPoint(end);
}

void TNXWEditObject::UpdateSelectedPoint(const TNXWRealPoint &APoint)
{
    if (!validVertex(fSelectedPoint))
        return;
    TNXWEditPointList &w = *fWorkingPointList;
    // Every call pushes its own entry holding the position before the call, so a run of N updates
    // needs N undos to go back.
    fUndoStack.push_back(
        undoEntry(uaMovePoint, fSelectedPoint, w.getPointAction(fSelectedPoint), w.getPoint(fSelectedPoint)));
    w.setPoint(fSelectedPoint, APoint);
}

void TNXWEditObject::DeletePoint(int AIndex)
{
    if (!validVertex(AIndex))
        throw eCellRefException(invalidIndex());
    // Selecting first refreshes the neighbour fields; the selection is -1 afterwards.
    SetSelectedPoint(AIndex);
    DeleteSelectedPoint();
}

void TNXWEditObject::DeleteSelectedPoint()
{
    if (!validVertex(fSelectedPoint))
        return;
    TNXWEditPointList &w = *fWorkingPointList;
    const int i = fSelectedPoint;
    const TDrawAction action = w.getPointAction(i);
    TNXWUndoEntry entry = undoEntry(uaDeletePoint, i, action, w.getPoint(i));
    const auto set = [&](int k, TDrawAction a) { changeAction(entry, k, a); };
    // The deleted vertex's role passes to a neighbour: a start moves to the next vertex, and a
    // lost arc middle or end turns the remaining arc point into a line point.
    switch (action) {
    case daMove: set(i + 1, daMove); break;
    case daNegMove: set(i + 1, daNegMove); break;
    case daArc2: set(i + 1, daLine); break;
    case daArc3: set(i - 1, daLine); break;
    case daArc0:
        // All indexes here are from before the deletion: with daArc0 at vertex 0, vertex 1 becomes
        // the start and vertex 2 a line point, and after the deletion they sit at 0 and 1.
        if (i != 0)
            set(i + 1, daLine);
        else
            set(1, daMove);
        set(i + 2, daLine);
        break;
    case daCloseArea: set(i - 1, daClose); break;
    case daHighlightStart: set(i + 1, daHighlightStart); break;
    case daHighlightEnd: set(i - 1, daHighlightEnd); break;
    case daArrowStart: set(i + 1, daArrowStart); break;
    case daArrowEnd: set(i - 1, daArrowEnd); break;
    case daBez1:
        // The rest of the curve becomes plain lines, its next point the start when the curve began the figure.
        set(i + 1, i == 0 ? daMove : daLine);
        set(i + 2, daLine);
        set(i + 3, daLine);
        break;
    case daBez2:
        set(i - 1, i == 1 ? daMove : daLine);
        set(i + 1, daLine);
        set(i + 2, daLine);
        break;
    case daBez3:
        set(i - 2, i == 2 ? daMove : daLine);
        set(i - 1, daLine);
        set(i + 1, daLine);
        break;
    case daBez4:
        set(i - 3, i == 3 ? daMove : daLine);
        set(i - 2, daLine);
        set(i - 1, daLine);
        break;
    default:
        break;
    }
    // The entry is pushed before the line goes, so its recorded indexes match the list that Undo
    // rebuilds by inserting it again.
    fUndoStack.push_back(std::move(entry));
    fSelectedPoint = -1;
    deleteWorkingLine(i);
}

void TNXWEditObject::ChangeToArc(int Index)
{
    if (!validVertex(Index))
        throw eCellRefException(invalidIndex());
    TNXWEditPointList &w = *fWorkingPointList;
    // The vertex's own old action is restored on undo through UChanged, which changeAction fills
    // on the next line.
    TNXWUndoEntry entry = undoEntry(uaChangeToArc, Index, w.getPointAction(Index));
    const bool last = Index == w.Count() - 1;
    changeAction(entry, Index, daArc2);
    if (!last) {
        entry.ULastActionNext = w.getPointAction(Index + 1);
        changeAction(entry, Index + 1, daArc3);
    } else {
        // The arc ends on the figure's start.
        entry.UAppended = true;
        // Appended without changeAction: Undo removes this line through UAppended before it
        // restores the actions.
        w.InsertPoint(daArc3, w.getPoint(0), w.Count());
    }
    fUndoStack.push_back(std::move(entry));
}

void TNXWEditObject::Undo()
{
    if (fUndoStack.empty() || !fWorkingPointList)
        return;
    const TNXWUndoEntry entry = std::move(fUndoStack.back());
    fUndoStack.pop_back();
    TNXWEditPointList &w = *fWorkingPointList;
    // The line count is put back first, and only then the actions, whose recorded indexes refer to
    // that count.
    switch (entry.UAction) {
    case uaAddPoint:
        if (validVertex(entry.UIndex))
            deleteWorkingLine(entry.UIndex);
        break;
    case uaMovePoint:
        if (validVertex(entry.UIndex))
            w.setPoint(entry.UIndex, entry.UPoint);
        break;
    case uaDeletePoint:
        // The deleted vertex returns at its old index with its old action and position.
        if (entry.UIndex >= 0 && entry.UIndex <= w.Count())
            w.InsertPoint(entry.ULastAction, entry.UPoint, entry.UIndex);
        break;
    case uaChangeToArc:
        if (entry.UAppended && validVertex(entry.UIndex + 1))
            deleteWorkingLine(entry.UIndex + 1);
        break;
    }
    restoreActions(entry);
    // The selected index may now point past the list, so it is cleared.
    if (!validVertex(fSelectedPoint))
        fSelectedPoint = -1;
}

// --- Crossing test and repair.

int TNXWEditObject::FindPoint(const TNXWRealPoint &APoint, int AStartIndex) const
{
    // A start index must lie within both the cell list and the working list, or the result is -1.
    if (!fWorkingPointList || !fPointList || AStartIndex < 0 || AStartIndex >= fPointList->Count() ||
        AStartIndex >= fWorkingPointList->Count())
        return -1;
    // SameRealPoint compares within a tolerance, so a vertex close to APoint matches as well.
    for (int k = AStartIndex; k < fWorkingPointList->Count(); ++k)
        if (SameRealPoint(fWorkingPointList->getPoint(k), APoint))
            return k;
    return -1;
}

bool TNXWEditObject::GetIsSimple()
{
    // The ring grows with what it holds: a flattened arc adds many entries for one vertex.
    FPoly.clear();
    FPoly.reserve(static_cast<std::size_t>(PointCount()) + 2);
    // Entry 0 is a placeholder; real points start at 1, and next is always one past the last
    // filled entry.
    FPoly.resize(1);
    int next = 1;
    bool haveMiddle = false;
    RXYCoord middle;
    const int n = PointCount();
    for (int k = 0; k < n; ++k) {
        TDrawAction action;
        TNXWRealPoint p;
        TNXWPointList::SplitPointLine(fWorkingPointList->Strings(k), action, p);
        // Rounded with Round4, so points that differ only beyond that rounding count as the same
        // in the duplicate test below.
        p = TNXWRealPoint{Round4(p.X), Round4(p.Y)};
        // An arc middle is held back until its end arrives; it adds no entry by itself.
        if (action == daArc2) {
            middle = p;
            haveMiddle = true;
            continue;
        }
        // The arc is flattened from the previous ring point through the middle to p; an arc end
        // without a held middle or a previous point is taken as an ordinary point.
        if (action == daArc3 && haveMiddle && next > 1) {
            FlattenArc(FPoly, next, FPoly[static_cast<std::size_t>(next - 1)].Coord, middle, p);
            FPoly.resize(static_cast<std::size_t>(next));
            haveMiddle = false;
            continue;
        }
        const TPolyArrayEntry entry{p, false};
        // Consecutive equal points are kept once, so a repeated vertex forms no zero-length edge.
        if (next == 1 || !SamePolyPoint(FPoly[static_cast<std::size_t>(next - 1)], entry)) {
            FPoly.push_back(entry);
            ++next;
        }
    }
    // With fewer than 3 edges there is nothing to cross, and the figure counts as simple.
    if (BuildPolygonEdges(FLines, FPoly, next - 1) < 3) {
        FIntersectResult = 0;
        return true;
    }
    // Fills FLines and the two edge indexes that repairPass reads; result 0 means no crossing was
    // found.
    FIntersectResult = FindEdgeCrossing(FLines, FIntersectIndex1, FintersectIndex2);
    return FIntersectResult == 0;
}

bool TNXWEditObject::testClosed()
{
    TNXWEditPointList &w = *fWorkingPointList;
    // The figure counts as open when its last vertex differs from the first; closing it adds the
    // closing edge that the test must see.
    const bool open = w.Count() > 0 && !(w.getPoint(w.Count() - 1) == w.getPoint(0));
    if (open)
        w.InsertPoint(daClose, w.getPoint(0), w.Count());
    const bool simple = GetIsSimple();
    if (open)
        deleteWorkingLine(w.Count() - 1);
    return simple;
}

bool TNXWEditObject::repairPass()
{
    TNXWEditPointList &w = *fWorkingPointList;
    // Reads the crossing recorded by the last GetIsSimple, so a testClosed must run before every
    // pass.
    if (FIntersectResult == 1) {
        // An edge that retraces its neighbour: the spike's tip and its return point go.
        const TNXWRealPoint tip = FLines[static_cast<std::size_t>(FIntersectIndex1)].pt1;
        const TNXWRealPoint back = FLines[static_cast<std::size_t>(FintersectIndex2)].pt0;
        const int i = FindPoint(tip, 0);
        // The return point is searched from the tip on, and may be the tip's own index.
        const int j = i < 0 ? -1 : FindPoint(back, i);
        if (i < 0 || j < 0)
            return false;
        // The higher index goes first, so the tip's index i stays valid; both deletions are undo
        // entries, so a repair can be undone step by step.
        DeletePoint(j);
        if (validVertex(i))
            DeletePoint(i);
        return true;
    }
    // Kinds of crossing other than 1 and 3 are not repaired, and the loop stops.
    if (FIntersectResult != 3)
        return false;
    const int edges = static_cast<int>(FLines.size());
    const TNXWLine &a = FLines[static_cast<std::size_t>(FIntersectIndex1)];
    const TNXWLine &b = FLines[static_cast<std::size_t>(FintersectIndex2)];
    // A spike inside the outline (A, B, A) is first found as the edges before and after it touching at A; it is
    // the spike's own edges that retrace each other, and those are what the repair takes out.
    if (FintersectIndex2 == FIntersectIndex1 + 2) {
        const TNXWLine &out = FLines[static_cast<std::size_t>(FIntersectIndex1 + 1)];
        if (SameRealPoint(out.pt1, b.pt0) && SameRealPoint(b.pt1, out.pt0)) {
            FIntersectResult = 1;
            // Treated as the retracing case on the middle edge, so its end is the spike's tip.
            ++FIntersectIndex1;
            return repairPass();
        }
    }
    // When the first edge crosses the one before the last, the last vertex is dropped; with 6
    // edges, that is the pair 0 and 4.
    if (FIntersectIndex1 == 0 && FintersectIndex2 == edges - 2) {
        DeletePoint(w.Count() - 1);
        return true;
    }
    const TNXWRealPoint A1 = a.pt0, A2 = a.pt1, B2 = b.pt1;
    const int iA1 = FindPoint(A1, 0), iA2 = FindPoint(A2, 0);
    const int iB1 = FindPoint(b.pt0, 0), iB2 = FindPoint(B2, 0);
    // One of b's ends is no vertex, which is the case for a point from a flattened arc, so the fix
    // has to be made at a's end.
    if ((iB1 == -1 || iB2 == -1) && iA1 != -1 && iA1 < edges - 1) {
        // B2 goes after A2 and takes over its action; without A2 among the vertices (a point of a flattened arc)
        // there is nowhere to put it, and this pass repairs nothing.
        if (iA2 == -1)
            return false;
        insertRecorded(iA2 + 1, w.getPointAction(iA2), B2, {{iA2, daLine}});
        return true;
    }
    if ((iA1 == -1 || iA2 == -1) && iB2 >= 1) {
        // A1 goes before the vertex at iB2 - 1 and takes over its action; that vertex becomes a line point.
        insertRecorded(iB2 - 1, w.getPointAction(iB2 - 1), A1, {{iB2 - 1, daLine}});
        return true;
    }
    // If A1 or A2 is no vertex and b ends at vertex 0, A2 is inserted as vertex 1 and vertex 0
    // becomes a start.
    if ((iA1 == -1 || iA2 == -1) && iB2 == 0) {
        insertRecorded(1, daLine, A2, {{0, daMove}});
        return true;
    }
    return false;
}

void TNXWEditObject::message(const QString &text, TMsgDlgType type)
{
    if (!OnMessage)
        return;
    qint32 result = 0;
    // A modal report with the OK button only; the result is not read, and without OnMessage
    // nothing is shown.
    OnMessage(QStringLiteral("Repair Complex Area"), text, type, TMsgDlgButtons{mbOK}, 0, mbOK, result, this);
}

int TNXWEditObject::RepairComplexPoly()
{
    // Returns 0 when the figure is already simple; that test also fills the crossing data that the
    // first pass needs.
    if (!fWorkingPointList || testClosed())
        return 0;
    int repairs = 0, passes = 0;
    bool simple = false;
    while (passes < kMaxRepairPasses) {
        ++passes;
        if (!repairPass())
            break;
        ++repairs;
        // Each successful pass is counted, then tested again; a figure that became simple ends the
        // loop.
        if ((simple = testClosed()))
            break;
    }
    // The ring and edge buffers are freed, while IntersectResult keeps the last value found.
    FLines.clear();
    FPoly.clear();
    if (simple) {
        message(QStringLiteral("Complex area repaired."), mtConfirmation);
        return 1;
    }
    // Three repairs followed by a failed pass report "Fixed 3 problems"; a loop that reached the
    // pass limit gets the plain failure message.
    if (repairs > 0 && passes < kMaxRepairPasses)
        message(QStringLiteral("Fixed ") + QString::number(repairs) +
                    QStringLiteral(" problems, but unable to completely repair complex area."),
                mtWarning);
    else
        message(QStringLiteral("Unable to repair complex area."), mtWarning);
    return 2;
}

// --- Whole figures.

void TNXWEditObject::replaceFigureAtEnd()
{
    TNXWEditPointList &w = *fWorkingPointList;
    // Same removal as in FinishEdit: the clamped range is deleted from the back.
    const int first = std::clamp(fStartIndex, 0, fPointList->Count());
    const int last = std::min(fEndIndex, fPointList->Count() - 1);
    for (int k = last; k >= first; --k) {
        fPointList->Delete(k);
        fPointList->SetPointCount(fPointList->PointCount() - 1);
    }
    for (int k = 0; k < w.Count(); ++k) {
        // The working lines are appended by view, so lines the move or turn did not change keep
        // their exact texts.
        fPointList->AddView(w.StringRef(k));
        fPointList->SetPointCount(fPointList->PointCount() + 1);
    }
    // The figure now lies at the end: a second move or turn takes these lines, not whatever slid into its place.
    fStartIndex = fPointList->Count() - w.Count();
    fEndIndex = fPointList->Count() - 1;
    fPointList->SetIndex(fPointList->Count() > 0 ? fStartIndex : -1);
}

void TNXWEditObject::MoveObject(double AX, double AY)
{
    if (!fPointList || PointCount() == 0)
        return;
    TNXWEditPointList &w = *fWorkingPointList;
    const TNXWRealPoint origin = w.getPoint(0);
    // The offset carries the first vertex to (AX, AY): from (10, 5) to (12, 5) every vertex moves
    // by (2, 0).
    const double dX = AX - origin.X, dY = AY - origin.Y;
    for (int k = 0; k < w.Count(); ++k) {
        const TNXWRealPoint p = w.getPoint(k);
        w.setPoint(k, TNXWRealPoint{p.X + dX, p.Y + dY});
    }
    replaceFigureAtEnd();
}

void TNXWEditObject::CopyObject(double AX, double AY)
{
    if (!fPointList || PointCount() == 0)
        return;
    const TNXWEditPointList &w = *fWorkingPointList;
    const TNXWRealPoint origin = w.getPoint(0);
    const double dX = AX - origin.X, dY = AY - origin.Y;
    for (int k = 0; k < w.Count(); ++k) {
        const TNXWRealPoint p = w.getPoint(k);
        // The copy is appended through the cell list with the same actions; the edited figure, its
        // range and the working list stay as they were.
        fPointList->AddPoint(w.getPointAction(k), TNXWRealPoint{p.X + dX, p.Y + dY});
    }
}

void TNXWEditObject::RotateObject(double AAngle, bool AMirrorHoriz, bool AMirrorVert)
{
    if (!fPointList || PointCount() == 0)
        return;
    TNXWEditPointList &w = *fWorkingPointList;
    const int n = w.Count();
    // Each line is read once: a large figure is turned as often as the estimator clicks.
    std::vector<TNXWRealPoint> points(static_cast<std::size_t>(n));
    TNXWRealPoint c;
    for (int k = 0; k < n; ++k) {
        const TNXWRealPoint p = w.getPoint(k);
        points[static_cast<std::size_t>(k)] = p;
        c.X += p.X;
        c.Y += p.Y;
    }
    // The centre is the plain mean of the lines' points, so a closing point that repeats the first
    // vertex weighs that vertex twice.
    c.X /= n;
    c.Y /= n;
    // Quarter and half turns are exact, so turning a figure back and forth never lets it drift.
    double cosA = std::cos(AAngle), sinA = std::sin(AAngle);
    const double quarters = AAngle / (std::numbers::pi / 2);
    if (std::abs(quarters - std::nearbyint(quarters)) < 1e-12) {
        // AAngle = -pi/2 gives quarters = -1 and q = ((-1 % 4) + 4) % 4 = 3, that is cos 0 and sin
        // -1; the double modulo keeps negative turns in 0 to 3.
        const int q = ((static_cast<int>(std::nearbyint(quarters)) % 4) + 4) % 4;
        constexpr double kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
        cosA = kCos[q];
        sinA = kSin[q];
    }
    for (int k = 0; k < n; ++k) {
        TNXWRealPoint p = points[static_cast<std::size_t>(k)];
        // A mirror replaces the turn and ignores AAngle; the horizontal mirror flips Y about the
        // centre and wins over the vertical one, which flips X.
        if (AMirrorHoriz) {
            p.Y = c.Y - (p.Y - c.Y);
        } else if (AMirrorVert) {
            p.X = c.X - (p.X - c.X);
        } else {
            const double dX = p.X - c.X, dY = p.Y - c.Y;
            p = TNXWRealPoint{c.X + dX * cosA - dY * sinA, c.Y + dX * sinA + dY * cosA};
        }
        w.setPoint(k, p);
    }
    replaceFigureAtEnd();
}
