/*
 * Checks the point-list editor against text point lines of the form "action,x,y". Each test loads
 * lines into a TNXWPointList and hands it to TNXWEditObject::Initialize with a line index and a
 * figure type. When the last Initialize argument is true, edits go to a working copy: tests read
 * it through WorkingPointList and check what FinishEdit writes back or discards. Deletes, inserts,
 * arc changes and complex-area repairs are each checked together with Undo restoring the earlier
 * lines. Rotation, mirroring, move and copy are checked on the cell itself with that argument
 * false, and bad indexes are expected to raise eCellRefException.
 */
#include "takeoff/edit_object.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <numbers>

namespace {

// Point lines use the action ordinals: 1 move, 3 line, 4 close, 5 negative move, 6 arc middle, 7 arc end,
// 8 circle start, 16 arc pending, 19 close area, 23/24/25 highlight start/line/end, 28/29/30 arrow start/point/end,
// 33..36 curve points.
QStringList L(std::initializer_list<const char *> lines)
{
    // Builds a QStringList from Latin-1 literals so each case table can spell its point lines
    // inline.
    QStringList out;
    for (const char *l : lines)
        out << QString::fromLatin1(l);
    return out;
}

class EditObjectTest : public ::testing::Test
{
protected:
    // The tolerance the control sets when it starts.
    void SetUp() override { SetTolerance(1e-5); }

    // The fixture's cell and editor are reused across loop iterations, so every case reloads the
    // cell before calling Initialize again.
    void load(const QStringList &lines)
    {
        cell.Clear();
        for (const QString &l : lines)
            cell.Add(l);
        // PointCount is made equal to the line count; several tests check that edits keep the two
        // equal.
        cell.SetPointCount(cell.Count());
    }
    QStringList working() const
    {
        // After FinishEdit the working list is null (the first test checks this), so this falls
        // back to an empty list rather than dereferencing it.
        return editor.WorkingPointList() ? editor.WorkingPointList()->Lines() : QStringList();
    }
    void watchMessages()
    {
        // Records the caption, text and type of each message the editor raises instead of showing
        // a dialog; the other arguments are ignored, so a repair pass runs on without waiting for
        // an answer.
        editor.OnMessage = [this](const QString &caption, const QString &text, TMsgDlgType type, TMsgDlgButtons,
                                  qint32, TMsgDlgBtn, qint32 &, void *) {
            captions << caption;
            messages << text;
            types.push_back(type);
        };
    }

    // The list under edit; the editor reaches it only through the pointer given to Initialize.
    TNXWPointList cell;
    TNXWEditObject editor;
    QStringList captions, messages;
    std::vector<TMsgDlgType> types;
};

TEST_F(EditObjectTest, UnchangedEditsWriteBackTheSameLines)
{
    struct Case
    {
        const char *name;
        QStringList figure;
        TTabletAction type;
        int workingCount; // the closing point is dropped while editing
    };
    // Worked counts: the area's five lines give four working vertices because the closing "4" line
    // is dropped; the highlight drops its "25" end line, 4 to 3. An area closed at (1,1) rather
    // than its start still drops that line and is still written back word for word.
    const Case cases[] = {
        {"area", L({"1,0,0", "3,10.5,0", "3,10,10", "3,0,10.25", "4,0,0"}), taArea, 4},
        {"line", L({"1,0,0", "3,10.5,0", "3,20,5"}), taContLine, 3},
        {"highlight", L({"23,0,0", "24,10,0", "24,10,10", "25,0,0"}), taArea, 3},
        {"area not closed at its start", L({"1,0,0", "3,10,0", "3,10,10", "4,1,1"}), taArea, 4},
        {"rectangle area", L({"11,0,0", "12,10,0", "13,10,10"}), taArea, 3},
    };
    for (const Case &c : cases) {
        // Another figure before and after: only this one's lines are touched.
        const QStringList all = QStringList{"2,5,5"} + c.figure + QStringList{"1,100,100", "3,110,100"};
        // Index 2 points at the figure's second line, yet StartIndex is 1: the editor finds the
        // figure's first line after the "2,5,5" line before it.
        load(all);
        editor.Initialize(&cell, 2, c.type, true);
        EXPECT_EQ(editor.StartIndex(), 1) << c.name;
        EXPECT_EQ(editor.PointCount(), c.workingCount) << c.name;
        // With no edits, writing back must restore the dropped closing line and keep every
        // coordinate text as written, such as "10.5" and "10.25".
        editor.FinishEdit(true);
        EXPECT_EQ(cell.Lines(), all) << c.name;
        EXPECT_EQ(cell.PointCount(), cell.Count()) << c.name;
        EXPECT_EQ(editor.WorkingPointList(), nullptr) << c.name;
    }
}

TEST_F(EditObjectTest, AHighlightIsRecognisedAndClosedAtItsFirstVertex)
{
    // Loaded as taArea but reported as taHighlight; after vertex 1 moves to (12,0), the end line
    // "25,0,0" still matches the first vertex.
    load(L({"23,0,0", "24,10,0", "24,10,10", "25,0,0"}));
    editor.Initialize(&cell, 0, taArea, true);
    EXPECT_EQ(editor.ObjectType(), taHighlight);
    editor.SetSelectedPoint(1);
    editor.UpdateSelectedPoint(TNXWRealPoint{12, 0});
    editor.FinishEdit(true);
    EXPECT_EQ(cell.Lines(), L({"23,0,0", "24,12,0", "24,10,10", "25,0,0"}));
}

TEST_F(EditObjectTest, EveryDeleteAndItsUndo)
{
    struct Case
    {
        const char *name;
        QStringList figure;
        TTabletAction type;
        int index;
        QStringList after;
    };
    // Worked deletes: removing an arc middle (6) turns its arc end (7) into a line (3); removing
    // the arc end turns the middle into a line at (5,5). When the first point goes, the next point
    // becomes the start with its own start action (1, 5, 23 or 28). Removing any curve point
    // (33..36) turns the rest of that curve into lines, and removing a "19" makes the point before
    // it a close (4).
    const Case cases[] = {
        {"move starts the next", L({"1,0,0", "3,10,0", "3,20,0"}), taContLine, 0, L({"1,10,0", "3,20,0"})},
        {"negative move", L({"5,0,0", "3,10,0", "3,10,10", "3,0,10", "4,0,0"}), taArea, 0,
         L({"5,10,0", "3,10,10", "3,0,10"})},
        {"arc middle", L({"1,0,0", "6,5,5", "7,10,0", "3,20,0"}), taContLine, 1, L({"1,0,0", "3,10,0", "3,20,0"})},
        {"arc end", L({"1,0,0", "6,5,5", "7,10,0", "3,20,0"}), taContLine, 2, L({"1,0,0", "3,5,5", "3,20,0"})},
        {"pending arc inside", L({"1,0,0", "16,5,5", "6,7,7", "7,10,0"}), taContLine, 1,
         L({"1,0,0", "3,7,7", "3,10,0"})},
        {"pending arc first", L({"16,0,0", "6,5,5", "7,10,0", "3,20,0"}), taContLine, 0,
         L({"1,5,5", "3,10,0", "3,20,0"})},
        {"close area", L({"1,0,0", "3,10,0", "3,10,10", "19,0,10"}), taContLine, 3, L({"1,0,0", "3,10,0", "4,10,10"})},
        {"highlight start", L({"23,0,0", "24,10,0", "24,10,10", "24,0,10"}), taArea, 0,
         L({"23,10,0", "24,10,10", "24,0,10"})},
        {"highlight end", L({"23,0,0", "24,10,0", "24,10,10", "25,5,10"}), taArea, 3,
         L({"23,0,0", "24,10,0", "25,10,10"})},
        {"arrow start", L({"28,0,0", "29,5,5", "30,10,0"}), taContLine, 0, L({"28,5,5", "30,10,0"})},
        {"arrow end", L({"28,0,0", "29,5,5", "30,10,0"}), taContLine, 2, L({"28,0,0", "30,5,5"})},
        {"curve start first", L({"33,0,0", "34,1,1", "35,2,2", "36,3,3", "3,5,5"}), taContLine, 0,
         L({"1,1,1", "3,2,2", "3,3,3", "3,5,5"})},
        {"curve start inside", L({"1,0,0", "33,1,1", "34,2,2", "35,3,3", "36,4,4"}), taContLine, 1,
         L({"1,0,0", "3,2,2", "3,3,3", "3,4,4"})},
        {"curve 2", L({"33,0,0", "34,1,1", "35,2,2", "36,3,3"}), taContLine, 1, L({"1,0,0", "3,2,2", "3,3,3"})},
        {"curve 3", L({"33,0,0", "34,1,1", "35,2,2", "36,3,3"}), taContLine, 2, L({"1,0,0", "3,1,1", "3,3,3"})},
        {"curve 4", L({"33,0,0", "34,1,1", "35,2,2", "36,3,3"}), taContLine, 3, L({"1,0,0", "3,1,1", "3,2,2"})},
        {"curve 2 inside", L({"1,9,9", "33,0,0", "34,1,1", "35,2,2", "36,3,3"}), taContLine, 2,
         L({"1,9,9", "3,0,0", "3,2,2", "3,3,3"})},
        {"plain line point", L({"1,0,0", "3,10,0", "3,20,0"}), taContLine, 1, L({"1,0,0", "3,20,0"})},
        {"the last vertex left", L({"1,0,0"}), taContLine, 0, QStringList()},
    };
    for (const Case &c : cases) {
        load(c.figure);
        editor.Initialize(&cell, 0, c.type, true);
        const QStringList before = working();
        // Each case checks that a delete clears the selection, allows exactly one undo, and that
        // after Undo the working list's PointCount agrees with the editor's again.
        editor.DeletePoint(c.index);
        EXPECT_EQ(working(), c.after) << c.name;
        EXPECT_EQ(editor.SelectedPoint(), -1) << c.name;
        EXPECT_TRUE(editor.AllowUndo()) << c.name;
        editor.Undo();
        EXPECT_EQ(working(), before) << c.name;
        EXPECT_FALSE(editor.AllowUndo()) << c.name;
        EXPECT_EQ(editor.WorkingPointList()->PointCount(), editor.PointCount()) << c.name;
        // FinishEdit(false) drops the working copy, so the cell must still hold the figure exactly
        // as loaded.
        editor.FinishEdit(false);
        EXPECT_EQ(cell.Lines(), c.figure) << c.name;
    }
}

TEST_F(EditObjectTest, APressOnTheClosingEdgeStartsTheFigureAndUndoGivesTheStartBack)
{
    load(L({"1,0,0", "3,10,0", "3,10,10", "3,0,10", "4,0,0"}));
    editor.Initialize(&cell, 0, taArea, true);
    const QStringList before = working();
    // (0.5,5) lies near the closing edge from (0,10) back to (0,0): the new point becomes the
    // start with action 1 and the old start turns into a line. New coordinates are written with
    // three decimals ("0.500"), while untouched ones keep their text.
    editor.NewPoint(TNXWRealPoint{0.5, 5});
    EXPECT_EQ(working(), L({"1,0.500,5", "3,0,0", "3,10,0", "3,10,10", "3,0,10"}));
    EXPECT_EQ(editor.SelectedPoint(), 0);
    editor.Undo();
    EXPECT_EQ(working(), before);

    // (5,0.5) lies near the edge from vertex 0 to vertex 1, so it goes in as vertex 1 and is
    // selected.
    editor.NewPoint(TNXWRealPoint{5, 0.5}); // the first edge: an ordinary vertex after vertex 0
    EXPECT_EQ(working(), L({"1,0,0", "3,5,0.500", "3,10,0", "3,10,10", "3,0,10"}));
    EXPECT_EQ(editor.SelectedPoint(), 1);
    editor.NewPoint(TNXWRealPoint{0.5, 5});
    editor.FinishEdit(true);
    // The restored closing line repeats the new first vertex, (0.500,5), not the old start (0,0).
    EXPECT_EQ(cell.Lines(), L({"1,0.500,5", "3,0,0", "3,5,0.500", "3,10,0", "3,10,10", "3,0,10", "4,0.500,5"}));
}

TEST_F(EditObjectTest, AHighlightsClosingEdgeGivesAHighlightStart)
{
    load(L({"23,0,0", "24,10,0", "24,10,10", "24,0,10", "25,0,0"}));
    editor.Initialize(&cell, 0, taArea, true);
    // In a highlight the new start takes the highlight-start action 23 and the old start becomes
    // 24.
    editor.NewPoint(TNXWRealPoint{0.5, 5});
    EXPECT_EQ(working(), L({"23,0.500,5", "24,0,0", "24,10,0", "24,10,10", "24,0,10"}));
}

TEST_F(EditObjectTest, ChangeToArcAndUndo)
{
    struct Case
    {
        const char *name;
        int index;
        QStringList after;
    };
    // From the last vertex of an area the arc closes back on the start: vertex 3 becomes an arc
    // middle and a new arc end "7,0,0" follows. Inside the figure, vertex 1 becomes the middle and
    // vertex 2 the end.
    const Case cases[] = {
        {"last vertex of an area: the arc ends on the start", 3,
         L({"1,0,0", "3,10,0", "3,10,10", "6,0,10", "7,0,0"})},
        {"inside", 1, L({"1,0,0", "6,10,0", "7,10,10", "3,0,10"})},
    };
    for (const Case &c : cases) {
        load(L({"1,0,0", "3,10,0", "3,10,10", "3,0,10", "4,0,0"}));
        editor.Initialize(&cell, 0, taArea, true);
        const QStringList before = working();
        editor.SetSelectedPoint(c.index);
        ASSERT_TRUE(editor.AllowArc()) << c.name;
        editor.ChangeToArc(c.index);
        EXPECT_EQ(working(), c.after) << c.name;
        editor.Undo();
        EXPECT_EQ(working(), before) << c.name;
    }
}

TEST_F(EditObjectTest, AllowArcAndAllowDelete)
{
    // Vertex 1 here is a line followed by an arc point, and AllowArc is false for it; in the
    // three-line figure below, vertex 1 has a line after it and AllowArc is true. Indexes -1 and 9
    // lie outside the figure and allow nothing.
    load(L({"1,0,0", "3,10,0", "6,10,10", "7,0,10", "3,-5,5"}));
    editor.Initialize(&cell, 0, taContLine, true);
    struct Case
    {
        int selected;
        bool arc, del;
    };
    // Vertex 0 never; an arc point is no line; the last vertex of a line has no next.
    const Case cases[] = {{-1, false, false}, {0, false, true}, {1, false, true},
                          {2, false, true},   {4, false, true}, {9, false, false}};
    for (const Case &c : cases) {
        editor.SetSelectedPoint(c.selected);
        EXPECT_EQ(editor.AllowArc(), c.arc) << c.selected;
        EXPECT_EQ(editor.AllowDelete(), c.del) << c.selected;
    }
    load(L({"1,0,0", "3,10,0", "3,20,0"}));
    editor.Initialize(&cell, 0, taContLine, true);
    editor.SetSelectedPoint(1);
    EXPECT_TRUE(editor.AllowArc());
    // Deleting vertex 1 of three leaves two, the least a line keeps, so deleting again is refused.
    editor.DeletePoint(1);
    editor.SetSelectedPoint(1);
    EXPECT_FALSE(editor.AllowDelete()); // two vertices are the least a line keeps

    load(L({"8,0,0", "9,10,0", "10,10,10"}));
    editor.Initialize(&cell, 0, taArea, true);
    editor.SetSelectedPoint(1);
    EXPECT_FALSE(editor.AllowDelete()); // a circle is deleted whole or not at all
}

TEST_F(EditObjectTest, RepairOutcomesAndTheirMessages)
{
    struct Case
    {
        const char *name;
        QStringList figure;
        int result;
        const char *message; // nullptr: none
        QStringList after;
    };
    // Result 0 means simple, 1 repaired, 2 not repaired. The outward spike is repaired by removing
    // (20,20) and the repeated (0,0); the bow tie by removing its last vertex (0,10). The
    // figure-eight is left as loaded. In every case the working list has no closing line.
    const Case cases[] = {
        {"simple", L({"1,0,0", "3,10,0", "3,10,10", "3,0,10", "4,0,0"}), 0, nullptr,
         L({"1,0,0", "3,10,0", "3,10,10", "3,0,10"})},
        {"spike out to B and back", L({"1,0,0", "3,20,20", "3,0,0", "3,10,0", "3,10,10", "4,0,0"}), 1,
         "Complex area repaired.", L({"1,0,0", "3,10,0", "3,10,10"})},
        {"bow tie through the first and second-to-last edges", L({"1,0,0", "3,10,10", "3,10,0", "3,0,10", "4,0,0"}),
         1, "Complex area repaired.", L({"1,0,0", "3,10,10", "3,10,0"})},
        {"spike inside the outline", L({"1,0,0", "3,10,0", "3,10,10", "3,20,20", "3,10,10", "3,0,10", "4,0,0"}), 1,
         "Complex area repaired.", L({"1,0,0", "3,10,0", "3,10,10", "3,0,10"})},
        // Edge a runs from vertex 0 to the first point of a flattened arc, edge b is a piece of another arc: B2 would
        // go after A2, which is no vertex; the pass repairs nothing (and raises nothing).
        {"an arc across the first piece of another",
         L({"1,0,0", "6,5,0.1", "7,10,0", "3,10,5", "3,0.6,5", "6,0.65,0", "7,0.6,-5", "3,0,-5", "4,0,0"}), 2,
         "Unable to repair complex area.",
         L({"1,0,0", "6,5,0.1", "7,10,0", "3,10,5", "3,0.6,5", "6,0.65,0", "7,0.6,-5", "3,0,-5"})},
        {"figure-eight the rules cannot fix", L({"1,0,0", "3,10,0", "3,0,10", "3,10,10", "4,0,0"}), 2,
         "Unable to repair complex area.", L({"1,0,0", "3,10,0", "3,0,10", "3,10,10"})},
    };
    for (const Case &c : cases) {
        load(c.figure);
        editor.Initialize(&cell, 0, taArea, true);
        // The records are cleared and the handler set again for each case, so the checks below
        // count only this case's messages.
        captions.clear();
        messages.clear();
        types.clear();
        watchMessages();
        EXPECT_EQ(editor.RepairComplexPoly(), c.result) << c.name;
        EXPECT_EQ(working(), c.after) << c.name;
        if (!c.message) {
            EXPECT_TRUE(messages.isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(messages.size(), 1) << c.name;
        EXPECT_EQ(captions[0], QStringLiteral("Repair Complex Area"));
        EXPECT_EQ(messages[0], QString::fromLatin1(c.message)) << c.name;
        // A successful repair is reported as a confirmation, a failed one as a warning.
        EXPECT_EQ(types[0], c.result == 1 ? mtConfirmation : mtWarning) << c.name;
    }
}

TEST_F(EditObjectTest, UndoingARepairStepByStepGivesBackTheFigure)
{
    // The spike is taken out by deletions; the arc that dips through the bottom edge by an insertion that also
    // changes an action.
    const QStringList figures[] = {
        L({"1,0,0", "3,20,20", "3,0,0", "3,10,0", "3,10,10", "4,0,0"}),
        L({"1,0,0", "3,10,0", "3,10,10", "6,5,-2", "7,0,10", "4,0,0"}),
    };
    for (const QStringList &figure : figures) {
        load(figure);
        editor.Initialize(&cell, 0, taArea, true);
        const QStringList before = working();
        editor.RepairComplexPoly();
        ASSERT_TRUE(editor.AllowUndo()) << figure.join(' ').toStdString();
        // A repair can push several undo entries, so all of them are undone before the lines are
        // compared.
        while (editor.AllowUndo())
            editor.Undo();
        EXPECT_EQ(working(), before) << figure.join(' ').toStdString();
    }
}

TEST_F(EditObjectTest, AnArcThatCrossesAnEdgeIsRepairedByInsertions)
{
    // The arc middle (5,-2) lies below the bottom edge y=0, so the figure is not simple; the
    // repair must record at least one uaAddPoint entry.
    load(L({"1,0,0", "3,10,0", "3,10,10", "6,5,-2", "7,0,10", "4,0,0"}));
    editor.Initialize(&cell, 0, taArea, true);
    EXPECT_FALSE(editor.GetIsSimple());
    const int result = editor.RepairComplexPoly();
    EXPECT_NE(result, 0);
    bool inserted = false;
    for (const TNXWUndoEntry &e : editor.UndoStack())
        inserted = inserted || e.UAction == uaAddPoint;
    EXPECT_TRUE(inserted);
}

TEST_F(EditObjectTest, RotateKeepsTheMeanAndMirroringTwiceGivesTheStart)
{
    const QStringList figure = L({"1,0,0", "3,40,0", "3,40,20", "3,0,20", "4,0,0"});
    // Averages every line from index from onward, the closing line included. For the 40 by 20
    // rectangle, (0,0) is counted twice: X=(0+40+40+0+0)/5=16 and Y=(0+0+20+20+0)/5=8.
    const auto mean = [](const TNXWPointList &list, int from) {
        TNXWRealPoint m;
        int n = 0;
        for (int k = from; k < list.Count(); ++k) {
            TDrawAction a;
            TNXWRealPoint p;
            TNXWPointList::SplitPointLine(list.Strings(k), a, p);
            m.X += p.X;
            m.Y += p.Y;
            ++n;
        }
        return TNXWRealPoint{m.X / n, m.Y / n};
    };
    load(QStringList{"2,1,1"} + figure);
    const TNXWRealPoint before = mean(cell, 1);
    editor.Initialize(&cell, 1, taArea, false);
    editor.RotateObject(std::numbers::pi / 2, false, false);
    ASSERT_EQ(cell.Count(), 6);
    EXPECT_EQ(cell.Strings(0), QStringLiteral("2,1,1"));
    const TNXWRealPoint after = mean(cell, 1);
    EXPECT_NEAR(after.X, before.X, 1e-3);
    EXPECT_NEAR(after.Y, before.Y, 1e-3);
    TDrawAction a;
    TNXWRealPoint first;
    TNXWPointList::SplitPointLine(cell.Strings(1), a, first);
    EXPECT_EQ(a, daMove);
    // (0,0) lies at offset (-16,-8) from the mean (16,8); the quarter turn puts it at (16+8, 8-16)
    // = (24,-8), the same text checked below.
    EXPECT_NEAR(first.X, before.X + (before.Y - 0), 1e-3); // (0,0) turned a quarter about the mean
    EXPECT_NEAR(first.Y, before.Y - (before.X - 0), 1e-3);

    // Quarter and half turns land on whole numbers exactly, and four quarter turns give back the very texts.
    load(QStringList{"2,1,1"} + figure);
    editor.Initialize(&cell, 1, taArea, false);
    editor.RotateObject(std::numbers::pi / 2, false, false);
    EXPECT_EQ(cell.Strings(1), QStringLiteral("1,24,-8"));
    editor.RotateObject(std::numbers::pi, false, false);
    // A half turn of (24,-8) about (16,8) maps offset (8,-16) to (-8,16), which gives (8,24).
    EXPECT_EQ(cell.Strings(1), QStringLiteral("1,8,24"));
    editor.RotateObject(-std::numbers::pi / 2, false, false);
    // These turns cancel the earlier quarter and half turns; since every step lands on whole
    // numbers, the texts come back exactly.
    editor.RotateObject(-std::numbers::pi, false, false);
    EXPECT_EQ(cell.Lines(), QStringList{"2,1,1"} + figure);

    for (bool horizontal : {true, false}) {
        load(QStringList{"2,1,1"} + figure);
        editor.Initialize(&cell, 1, taArea, false);
        // An angle of 0 with one flag set mirrors the figure; doing the same twice must restore
        // the lines and keep PointCount equal to Count.
        editor.RotateObject(0, horizontal, !horizontal);
        EXPECT_NE(cell.Lines().mid(1), figure);
        editor.RotateObject(0, horizontal, !horizontal);
        EXPECT_EQ(cell.Lines(), QStringList{"2,1,1"} + figure);
        EXPECT_EQ(cell.PointCount(), cell.Count());
    }
}

TEST_F(EditObjectTest, MoveAndCopyShiftTheFigureToThePoint)
{
    load(L({"2,5,5", "1,0,0", "3,10,0"}));
    editor.Initialize(&cell, 1, taContLine, false);
    // Copy keeps the original and appends a shifted copy whose first vertex is (100,50).
    editor.CopyObject(100, 50);
    EXPECT_EQ(cell.Lines(), L({"2,5,5", "1,0,0", "3,10,0", "1,100,50", "3,110,50"}));
    // Move takes the original out of its place and appends it with its first vertex at (-10,-10),
    // so the copy now sits at indexes 1 and 2.
    editor.MoveObject(-10, -10);
    EXPECT_EQ(cell.Lines(), L({"2,5,5", "1,100,50", "3,110,50", "1,-10,-10", "3,0,-10"}));
    // A second move takes the figure where it now lies.
    editor.MoveObject(0, 0);
    EXPECT_EQ(cell.Lines(), L({"2,5,5", "1,100,50", "3,110,50", "1,0,0", "3,10,0"}));
    EXPECT_EQ(cell.PointCount(), cell.Count());
}

TEST_F(EditObjectTest, FindPointBounds)
{
    load(L({"1,0,0", "3,10,0", "3,10,10", "3,0,10", "4,0,0"}));
    editor.Initialize(&cell, 0, taArea, true);
    struct Case
    {
        TNXWRealPoint p;
        int start, expect;
    };
    const Case cases[] = {
        {{10, 10}, 0, 2}, {{10, 10.00001}, 0, 2}, {{10, 10}, 3, -1}, {{10, 10.1}, 0, -1},
        {{0, 0}, -1, -1}, {{0, 0}, 5, -1},        {{0, 0}, 4, -1},   {{0, 10}, 3, 3},
    };
    // The match tolerance is the 1e-5 set in SetUp: (10,10.00001) still finds vertex 2 and
    // (10,10.1) does not. The search runs forward from start and includes it, so from 3 it finds
    // (0,10) at 3 but not vertex 2. Starts of -1, 4 and 5 fall outside the four working vertices
    // and give -1.
    for (const Case &c : cases)
        EXPECT_EQ(editor.FindPoint(c.p, c.start), c.expect) << c.p.X << "," << c.p.Y << " from " << c.start;
}

TEST_F(EditObjectTest, BadInputGivesTheListsIndexErrorOrNothing)
{
    load(L({"1,0,0", "3,10,0"}));
    EXPECT_THROW(editor.Initialize(&cell, 2, taContLine, true), eCellRefException);
    EXPECT_THROW(editor.Initialize(&cell, -1, taContLine, true), eCellRefException);
    TNXWPointList empty;
    EXPECT_THROW(editor.Initialize(&empty, 0, taArea, true), eCellRefException);
    editor.Initialize(&cell, 1, taContLine, true);
    try {
        editor.DeletePoint(7);
        ADD_FAILURE() << "no error";
    } catch (const eCellRefException &e) {
        EXPECT_STREQ(e.what(), "Invalid Point List index");
    }
    EXPECT_THROW(editor.ChangeToArc(-1), eCellRefException);
    EXPECT_THROW(editor.AddPoint(daLine, TNXWRealPoint{}, 9), eCellRefException);
    // Index 5 is no vertex, so the delete and the update that follow leave the lines alone, and
    // the selected point reads as a default TNXWRealPoint.
    editor.SetSelectedPoint(5);
    editor.DeleteSelectedPoint(); // no valid vertex: nothing
    editor.UpdateSelectedPoint(TNXWRealPoint{1, 1});
    EXPECT_EQ(working(), L({"1,0,0", "3,10,0"}));
    EXPECT_EQ(editor.SelectedPointReal(), TNXWRealPoint{});

    // Figures of one and two vertices, equal vertices, zero-length edges, unreadable coordinates.
    const QStringList small[] = {
        L({"1,0,0"}),
        L({"1,0,0", "3,5,5"}),
        L({"1,3,3", "3,3,3", "3,3,3", "4,3,3"}),
        L({"1,0,0", "3,0,0", "3,10,0", "3,10,0", "3,10,10", "4,0,0"}),
        L({"1,abc,nan", "3,inf,1e999", "3,10,10", "4,x,y"}),
    };
    // Each degenerate figure must count as simple and need no repair; the insert and the
    // discarding finish must not throw.
    for (const QStringList &f : small) {
        load(f);
        editor.Initialize(&cell, 0, taArea, true);
        EXPECT_TRUE(editor.GetIsSimple()) << f.join(' ').toStdString();
        EXPECT_EQ(editor.RepairComplexPoly(), 0) << f.join(' ').toStdString();
        editor.NewPoint(TNXWRealPoint{1, 1});
        editor.FinishEdit(false);
    }
}

TEST_F(EditObjectTest, TenThousandVerticesWithArcs)
{
    // A ring of 10,000 vertices, every tenth pair an outward arc: the crossing test's ring grows far beyond the
    // line count as the arcs are flattened.
    QStringList lines;
    const int n = 10000;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * std::numbers::pi * k / n;
        const double r = (k % 10 == 1) ? 1000.05 : 1000;
        // With k%10 picking the action, k=11 is an arc middle at radius 1000.05, k=12 its arc end
        // and k=13 a line; k=0 is the move.
        const int action = k == 0 ? 1 : (k % 10 == 1 ? 6 : (k % 10 == 2 ? 7 : 3));
        lines << QStringLiteral("%1,%2,%3").arg(action).arg(r * std::cos(a), 0, 'f', 4).arg(r * std::sin(a), 0, 'f', 4);
    }
    lines << QStringLiteral("4,1000.0000,0.0000");
    load(lines);
    editor.Initialize(&cell, 0, taArea, true);
    // Ten thousand vertices remain, because the appended closing line is not counted.
    EXPECT_EQ(editor.PointCount(), n);
    EXPECT_TRUE(editor.GetIsSimple());
    editor.FinishEdit(true);
    EXPECT_EQ(cell.Lines(), lines);
}

} // namespace
