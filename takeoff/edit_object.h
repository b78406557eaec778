#pragma once
// The editor of one figure of a takeoff cell: the run of point lines from the figure's start action to its last
// point. It works on a copy of the figure, lets the takeoff window insert, move and delete vertices and turn one
// into the middle of an arc, undoes those steps, tests whether an area crosses itself and repairs it, and finally
// writes the copy back into the cell or drops it. It also moves, copies, rotates and mirrors a whole figure.

#include "core/geometry.h"
#include "core/point_list.h"
#include "core/vocabulary.h"

#include <memory>
#include <vector>

enum TNXWUndoAction : quint8 { uaAddPoint, uaMovePoint, uaDeletePoint, uaChangeToArc };

// A vertex action that a step changed: the vertex's index in the working list as it was before the step, and the
// action it had.
struct TNXWActionChange
{
    int Index = 0;
    TDrawAction OldAction = daNone;
};

// One undoable step. Every action the step changed is listed in UChanged, so undoing it puts back exactly those
// and nothing else, whatever the neighbours' actions are now.
struct TNXWUndoEntry
{
    TNXWUndoAction UAction = uaAddPoint;
    int UIndex = 0;
    TDrawAction ULastAction = daNone;
    TNXWRealPoint UPoint;
    TDrawAction ULastActionNext = daNone; // change to arc: the next vertex's action before it
    bool UAppended = false;               // change to arc on the last vertex: the arc's end was appended
    std::vector<TNXWActionChange> UChanged;
};
using TNXWUndoArray = std::vector<TNXWUndoEntry>;

class TNXWEditObject
{
public:
    TNXWEditObject();
    ~TNXWEditObject();
    TNXWEditObject(const TNXWEditObject &) = delete;
    TNXWEditObject &operator=(const TNXWEditObject &) = delete;

    // Copies the figure holding line iIndex of APointList (not owned) into the working list. While AEditing an
    // area's or a highlight's closing point is dropped (FinishEdit puts it back). An index that is no line of the
    // list raises "Invalid Point List index".
    void Initialize(TNXWPointList *APointList, int iIndex, TTabletAction AObjectType, bool AEditing);
    // With SaveChanges the figure's lines are replaced by the working list, an area closed again by daClose and a
    // highlight by daHighlightEnd at its first vertex. Always ends the edit.
    void FinishEdit(bool SaveChanges);

    // A press on an edge: a vertex is inserted there (on the closing edge it becomes the figure's first vertex) and
    // selected.
    void NewPoint(const TNXWRealPoint &APoint);
    void AddPoint(TDrawAction AAction, const TNXWRealPoint &APoint);
    void AddPoint(TDrawAction AAction, const TNXWRealPoint &APoint, int AIndex);
    void DeletePoint(int AIndex);
    void DeleteSelectedPoint();
    void UpdateSelectedPoint(const TNXWRealPoint &APoint);
    void ChangeToArc(int Index);
    void Undo();

    // The first working vertex from AStartIndex on equal to APoint within the tolerance, else -1.
    int FindPoint(const TNXWRealPoint &APoint, int AStartIndex) const;
    // True when the working figure's edges do not cross.
    bool GetIsSimple();
    // 0 simple already, 1 repaired, 2 not (fully) repaired; reported through OnMessage when assigned.
    int RepairComplexPoly();

    void MoveObject(double AX, double AY);
    void CopyObject(double AX, double AY);
    // AAngle in radians, counter-clockwise about the mean of the vertices.
    void RotateObject(double AAngle, bool AMirrorHoriz, bool AMirrorVert);

    TTabletAction ObjectType() const { return fObjectType; }
    void SetObjectType(TTabletAction Value) { fObjectType = Value; }
    int SelectedPoint() const { return fSelectedPoint; }
    void SetSelectedPoint(int Value);
    TNXWRealPoint SelectedPointReal() const;
    TNXWRealPoint SelectedPoint_Next() const { return FSelectedPoint_Next; }
    TNXWRealPoint SelectedPoint_Prev() const { return FSelectedPoint_Prev; }
    TDrawAction SelectedAction() const { return fSelectedAction; }
    TDrawAction SelectedAction_Next() const { return fSelectedAction_Next; }
    TDrawAction SelectedAction_Prev() const { return fSelectedAction_Prev; }
    int PointCount() const;
    bool AllowDelete() const;
    // The figure admits inserted and deleted vertices at all (AllowDelete also asks for a vertex that may go).
    bool AllowInsertDelete() const { return fAllowDelete; }
    bool AllowArc() const;
    bool AllowUndo() const { return !fUndoStack.empty(); }
    bool IsSimple() { return GetIsSimple(); }
    bool Dragging() const { return fDragging; }
    void SetDragging(bool Value) { fDragging = Value; }
    bool Busy() const { return fBusy; }
    void SetBusy(bool Value) { fBusy = Value; }
    int StartIndex() const { return fStartIndex; }
    int EndIndex() const { return fEndIndex; }
    // The working copy of the figure; nullptr outside an edit.
    const TNXWEditPointList *WorkingPointList() const { return fWorkingPointList.get(); }
    const TNXWUndoArray &UndoStack() const { return fUndoStack; }
    int IntersectResult() const { return FIntersectResult; }

    TNXWMessageDialogEvent OnMessage;

private:
    bool validVertex(int i) const;
    // Sets a vertex's action and lists the change in entry (only when the vertex exists and the action differs).
    void changeAction(TNXWUndoEntry &entry, int i, TDrawAction action);
    // Inserts a vertex as one undoable step; `changes` (indexes before the insertion) are made first.
    void insertRecorded(int index, TDrawAction action, const TNXWRealPoint &point,
                        const std::vector<std::pair<int, TDrawAction>> &changes);
    void deleteWorkingLine(int i);
    void restoreActions(const TNXWUndoEntry &entry);
    // The crossing test as the repair runs it: an open figure is closed for the test only.
    bool testClosed();
    bool repairPass();
    void message(const QString &text, TMsgDlgType type);
    // Removes the figure's lines from the cell list and appends the working vertices as the figure, at its end.
    void replaceFigureAtEnd();
    bool reclosedOnFinish() const;

    int fEndIndex = -1;
    TTabletAction fObjectType = taNone;
    int fStartIndex = -1;
    TNXWPointList *fPointList = nullptr;
    std::unique_ptr<TNXWEditPointList> fWorkingPointList;
    bool fAllowDelete = false;
    bool fDragging = false;
    int fSelectedPoint = -1;
    TNXWRealPoint FSelectedPoint_Next;
    TNXWRealPoint FSelectedPoint_Prev;
    TDrawAction fSelectedAction_Next = daNone;
    TDrawAction fSelectedAction = daNone;
    TDrawAction fSelectedAction_Prev = daNone;
    bool fBusy = false;
    TNXWUndoArray fUndoStack;
    TNewPolyArray FPoly;
    TLineArray FLines;
    int FIntersectResult = 0;
    int FIntersectIndex1 = -1;
    int FintersectIndex2 = -1;
};
