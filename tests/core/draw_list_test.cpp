// The engine's model side: scale and style read through the drawing list, cell selection, point entry and the
// delete rules.
#include "draw_list_fixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace {

// ParseCellRef splits a reference at its last '!', so "A!B!$C$3" gives sheet "A!B", and drops the
// '$' signs from the key. With no '!' the sheet comes back empty, and an empty reference gives two
// empty strings.
TEST(DrawListCellRef, SheetAndKey)
{
    struct Case
    {
        const char *Ref, *Sheet, *Key;
    };
    const Case cases[] = {
        {"Sheet1!$B$12", "Sheet1", "B12"},
        {"A!B!$C$3", "A!B", "C3"},
        {"C3", "", "C3"},
        {"'My Sheet'!$AA$100", "'My Sheet'", "AA100"},
        {"$B$7", "", "B7"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        // The sheet starts as "stale" so each case also proves ParseCellRef overwrites it, even
        // with an empty sheet.
        QString sheet = QStringLiteral("stale"), key;
        TNXWCustomDrawList::ParseCellRef(QString::fromUtf8(c.Ref), sheet, key);
        EXPECT_EQ(sheet, QString::fromUtf8(c.Sheet)) << c.Ref;
        EXPECT_EQ(key, QString::fromUtf8(c.Key)) << c.Ref;
    }
}

using DrawList = DrawListTest;

// SetUp already selected B7, so one cell exists before the first check. A new reference creates
// and selects a cell and fires OnGetStyle once; an existing one is only selected. OnChangeCell
// fires for both, so C3 and the return to B7 make two.
TEST_F(DrawList, SRCSelectsOrCreatesTheCell)
{
    EXPECT_EQ(Cell().Count(), 1);
    EXPECT_EQ(Cell().CellRef(), QStringLiteral("B7"));
    int changes = 0, styles = 0;
    List.OnChangeCell = [&](void *) { ++changes; };
    List.OnGetStyle = [&](void *) { ++styles; };
    List.SetSRC(QStringLiteral("Sheet1!$C$3"));
    EXPECT_EQ(Cell().Count(), 2);
    EXPECT_EQ(Cell().CellRef(), QStringLiteral("C3"));
    EXPECT_EQ(styles, 1);
    List.SetSRC(QStringLiteral("Sheet1!$B$7")); // existing: selected, not created
    EXPECT_EQ(Cell().CellRef(), QStringLiteral("B7"));
    EXPECT_EQ(Cell().Count(), 2);
    EXPECT_EQ(styles, 1);
    EXPECT_EQ(changes, 2);
    // The same reference again is ignored; "**" is taken every time.
    List.SetSRC(QStringLiteral("Sheet1!$B$7"));
    EXPECT_EQ(changes, 2);
    // "**" counts as a change on each call, so these two calls raise the count from 2 to 4, while
    // the repeated B7 above added none.
    List.SetSRC(QStringLiteral("**"));
    List.SetSRC(QStringLiteral("**"));
    EXPECT_EQ(changes, 4);
}

// With Version at 1, the cell created for D4 takes the scale and factor set on the list just
// before.
TEST_F(DrawList, ChangeSRCCarriesScaleFromVersionOne)
{
    List.Version = 1;
    List.SetScale(QStringLiteral("1/8\""));
    List.SetFactor(96);
    List.SetSRC(QStringLiteral("D4"));
    EXPECT_EQ(Cell().Scale(), QStringLiteral("1/8\""));
    EXPECT_EQ(Cell().Factor(), 96);
}

// Each setter that changes a value raises OnSetEdit once. Units, scale, factor, line width, point
// style and rounding make six, and the repeated SetUnits(2) adds none. Each value reaches both the
// drawing list and its current cell.
TEST_F(DrawList, ScaleAndStyleGoThroughTheDrawingList)
{
    int edits = 0;
    List.OnSetEdit = [&](void *) { ++edits; };
    List.SetUnits(2);
    EXPECT_EQ(Drawings.Units(), 2);
    EXPECT_EQ(Cell().Units(), 2);
    List.SetUnits(2); // unchanged: no edit
    List.SetScale(QStringLiteral("1:50"));
    List.SetFactor(50);
    EXPECT_EQ(Cell().Scale(), QStringLiteral("1:50"));
    EXPECT_EQ(List.Factor(), 50);
    List.SetLineWidth(4);
    List.SetPointStyle(kvpsDiamond);
    List.SetRounding(3);
    EXPECT_EQ(Cell().LineWidth(), 4);
    EXPECT_EQ(Cell().PointStyle(), kvpsDiamond);
    EXPECT_EQ(List.Rounding(), 3);
    EXPECT_EQ(edits, 6);
    List.SetLineColor(List.LineColor()); // the colour writer always tells
    EXPECT_EQ(edits, 7);

    // Without a drawing list the draw list's own copies answer.
    TestDrawList alone;
    // A list with no drawing list keeps its own units and factor. Its other getters give empty
    // answers: rounding 0, no tablet action, no point list and a zero last point.
    alone.SetUnits(3);
    alone.SetFactor(12);
    EXPECT_EQ(alone.Units(), 3);
    EXPECT_EQ(alone.Factor(), 12);
    EXPECT_EQ(alone.Rounding(), 0);
    EXPECT_EQ(alone.TabletAction(), taNone);
    EXPECT_EQ(alone.CurrentList(), nullptr);
    EXPECT_EQ(alone.LastPoint(), (TNXWRealPoint{}));
}

// Without dual scale the Y factor follows the X factor and its own setter has no effect. Once dual
// scale is on, setting X to 2 leaves Y at the 8 set before.
TEST_F(DrawList, AdjustmentFactorsAndDualScale)
{
    List.SetAdjFactor(4);
    EXPECT_EQ(List.AdjFactorY(), 4);
    List.SetAdjFactorY(8); // ignored without dual scale
    EXPECT_EQ(List.AdjFactorY(), 4);
    List.SetDualScale(true);
    List.SetAdjFactorY(8);
    List.SetAdjFactor(2);
    EXPECT_EQ(List.AdjFactor(), 2);
    EXPECT_EQ(List.AdjFactorY(), 8);
}

TEST_F(DrawList, ResultTextFormats)
{
    List.NumDecimals = 2;
    // Separator 2 writes a comma and 1 a point. Two decimals pad 1234.5 to "1234.50", and with
    // none 2.5 reads as "2".
    List.SetDecimalSeparator(2);
    EXPECT_EQ(List.FormatResult(1234.5), QStringLiteral("1234,50"));
    List.SetDecimalSeparator(1);
    EXPECT_EQ(List.FormatResult(1234.5), QStringLiteral("1234.50"));
    List.NumDecimals = 0;
    EXPECT_EQ(List.FormatResult(2.5), QStringLiteral("2"));
}

// An object that notes whether its posted event was delivered.
class Probe : public QObject
{
public:
    bool Delivered = false;
    // Claims only the posted User event, returning true so it counts as handled; every other event
    // goes on to QObject.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User) {
            Delivered = true;
            return true;
        }
        return QObject::event(e);
    }
};

// The event is posted before the first AddPoint and checked right after it; had AddPoint pumped
// the event loop, the probe would already be marked. The first point causes one full Draw. The
// second is painted straight onto the canvas as a segment, so Draws stays 1 while each point
// raises OnChangeLastPoint and OnSetEdit.
TEST_F(DrawList, AddPointAppendsDrawsAndNeverPumpsEvents)
{
    QWidget control;
    control.resize(400, 300);
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    List.SetLinkedControl(&control);
    List.SetDrawCanvas(&painter);
    // With identity mapping, drawing coordinates are pixel coordinates, so the segment from
    // (10,10) to (100,10) crosses pixel (50,10), which is checked below.
    List.IdentityScreen = true;
    List.SetTabletAction(taContLine);
    List.SetLineWidth(1);
    int changes = 0, edits = 0;
    List.OnChangeLastPoint = [&](void *) { ++changes; };
    List.OnSetEdit = [&](void *) { ++edits; };

    Probe probe;
    QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
    List.AddPoint(10, 10, daMove);
    EXPECT_FALSE(probe.Delivered); // a repaint must not run inside point entry
    EXPECT_EQ(List.Draws, 1);      // the linked control flagged a redraw, and the first point widened the extents
    List.AddPoint(100, 10, daLine);
    EXPECT_EQ(List.Draws, 1); // drawn as a piece
    EXPECT_EQ(Points().Count(), 2);
    // The line action is stored as 3 ahead of the coordinates, and the point list's index moves to
    // the new line.
    EXPECT_EQ(Points().Strings(1), QStringLiteral("3,100,10"));
    EXPECT_EQ(Points().Index(), 1);
    EXPECT_EQ(List.LastDrawAction, daLine);
    EXPECT_EQ(List.LastPoint(), (TNXWRealPoint{100, 10}));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(edits, 2);
    // Painting is ended before any pixel of the image is read.
    painter.end();
    EXPECT_EQ(image.pixel(50, 10), qRgb(255, 0, 0)); // the cell's default colour is red (255)
    // Only now is the posted event delivered, which shows it stayed queued through both AddPoint
    // calls.
    QCoreApplication::processEvents();
    EXPECT_TRUE(probe.Delivered);
}

// The third circle point, far off at (100000,-100000), leaves the extents where the first two
// circle points put them. A plain point at the same X afterwards widens MaxX.
TEST_F(DrawList, CircleThirdPointDoesNotWidenExtents)
{
    List.AddPoint(0, 0, daCircle1);
    List.AddPoint(10, 0, daCircle2);
    const double maxX = Cell().MaxX(), minY = Cell().MinY(), maxY = Cell().MaxY();
    List.AddPoint(100000, -100000, daCircle3);
    EXPECT_EQ(Cell().MaxX(), maxX);
    EXPECT_EQ(Cell().MinY(), minY);
    EXPECT_EQ(Cell().MaxY(), maxY);
    List.AddPoint(100000, 0, daPoint);
    EXPECT_GT(Cell().MaxX(), maxX);
}

// The lines from action 20 to the closing 22 form an annotation. When its end is the last line,
// DeleteLast leaves the text as it was and sends one warning instead.
TEST_F(DrawList, DeleteLastRefusesCommentLines)
{
    SetPoints({"1,0,0", "3,10,0", "20,5,5,2,0", "27,0,0,font", "21,0,0,hello", "22,0,0"});
    const QString before = Points().Text();
    List.DeleteLast();
    EXPECT_EQ(Points().Text(), before);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("Annotation"));
    EXPECT_EQ(Messages[0].Text, QStringLiteral("You can not delete an annotation or highlight using delete last "
                                               "point. Select the annotation or highlight and use Delete Object."));
    EXPECT_EQ(Messages[0].Type, mtWarning);

    // On plain lines each DeleteLast drops one line, takes LastDrawAction from the new last line
    // (3 gives daLine) and redraws once. Deleting the rest leaves daNone, and one more call on the
    // empty list changes nothing.
    SetPoints({"1,0,0", "3,10,0", "3,10,10"});
    const int draws = List.Draws;
    List.DeleteLast();
    EXPECT_EQ(Points().Count(), 2);
    EXPECT_EQ(List.LastDrawAction, daLine);
    EXPECT_EQ(List.Draws, draws + 1);
    List.DeleteLast();
    List.DeleteLast();
    EXPECT_EQ(List.LastDrawAction, daNone);
    List.DeleteLast(); // empty: nothing
    EXPECT_EQ(Points().Count(), 0);
}

// Removing the close line at index 3 of an area cell still leaves daClose as the last action, and
// the selection is reset to -1.
TEST_F(DrawList, DeleteSelectedPointRules)
{
    // Area cells end on a close whatever the new last line is.
    SetPoints({"1,0,0", "3,10,0", "3,10,10", "2,500,500"});
    List.SetTabletAction(taArea);
    List.SelectedPoint = 3;
    List.DeleteSelectedPoint();
    EXPECT_EQ(Points().Count(), 3);
    EXPECT_EQ(List.LastDrawAction, daClose);
    EXPECT_EQ(List.SelectedPoint, -1);

    // A count cell takes the action of its new last line.
    SetPoints({"2,1,1", "2,2,2", "2,3,3"});
    List.SetTabletAction(taCount);
    List.SelectedPoint = 2;
    List.DeleteSelectedPoint();
    EXPECT_EQ(List.LastDrawAction, daPoint);
    // A selection outside the list deletes nothing but still tells.
    int changes = 0;
    List.OnChangeLastPoint = [&](void *) { ++changes; };
    // Index 7 is past the two remaining lines, so nothing is removed, yet OnChangeLastPoint still
    // fires once.
    List.SelectedPoint = 7;
    List.DeleteSelectedPoint();
    EXPECT_EQ(Points().Count(), 2);
    EXPECT_EQ(changes, 1);
}

// With a select radius of 5, (201,199) is within reach of the point at (200,200) and removes it,
// while (300,300) hits nothing. ShowPoints is off after the deletion.
TEST_F(DrawList, DeletePointAtPosition)
{
    SetPoints({"2,100,100", "2,200,200"});
    List.SetTabletAction(taCount);
    List.SetSelectRadius(5);
    List.DeletePoint(300, 300); // nothing there
    EXPECT_EQ(Points().Count(), 2);
    List.DeletePoint(201, 199);
    EXPECT_EQ(Points().Count(), 1);
    EXPECT_EQ(Points().Strings(0), QStringLiteral("2,100,100"));
    EXPECT_EQ(List.LastDrawAction, daPoint);
    EXPECT_FALSE(List.ShowPoints());
}

TEST_F(DrawList, DeleteAllClearsEveryResult)
{
    SetPoints({"1,0,0", "3,300,0"});
    // CalcContLength fills the length and its texts first, so DeleteAll is seen to clear computed
    // results as well as points.
    List.CalcContLength();
    List.DeleteAll();
    EXPECT_EQ(Points().Count(), 0);
    EXPECT_EQ(List.digLength, 0);
    EXPECT_TRUE(List.digLengthString.isEmpty());
    EXPECT_TRUE(List.digSegmentString.isEmpty());
}

TEST_F(DrawList, CommentBlocks)
{
    SetPoints({"1,0,0", "20,5,5,2,0", "27,0,0,Tahoma", "21,0,0,first, with a comma", "21,0,0,second", "22,0,0",
               "2,9,9"});
    bool more = false;
    // GetAnnotateLine returns everything after the third comma, so commas inside the text survive.
    // It sets more when the next line is also a text line.
    EXPECT_EQ(List.GetAnnotateLine(3, more), QStringLiteral("first, with a comma"));
    EXPECT_TRUE(more);
    EXPECT_EQ(List.GetAnnotateLine(4, more), QStringLiteral("second"));
    EXPECT_FALSE(more);
    EXPECT_EQ(List.GetAnnotateLine(6, more), QString()); // the last line has no next one
    EXPECT_EQ(List.GetAction(1), 20);
    EXPECT_EQ(List.GetAction(99), 0);
    // DeleteAnnotation(1) removes the five lines from the opening line through the end line,
    // leaving two of the seven.
    List.DeleteAnnotation(1);
    EXPECT_EQ(Points().Count(), 2);
    EXPECT_EQ(Points().Strings(1), QStringLiteral("2,9,9"));
}

// A comment without its end line is deleted up to the next comment, which stays whole.
TEST_F(DrawList, DeletingACommentWithoutItsEndKeepsTheNextComment)
{
    SetPoints({"1,0,0", "20,5,5", "27,0,0,Tahoma", "21,0,0,first", "20,8,8", "27,0,0,Tahoma", "21,0,0,second",
               "22,0,0"});
    List.DeleteAnnotation(1);
    EXPECT_EQ(Points().Lines(),
              (QStringList{"1,0,0", "20,8,8", "27,0,0,Tahoma", "21,0,0,second", "22,0,0"}));
}

TEST_F(DrawList, SelectedPointQueriesAndMove)
{
    SetPoints({"1,0,0", "3,10,0"});
    // No point is selected yet, so the type is daNone.
    EXPECT_EQ(List.SelectedPointType(), daNone);
    List.SelectedPoint = 1;
    EXPECT_EQ(List.SelectedPointType(), daLine);
    EXPECT_EQ(List.SelectedPointXY(), (TNXWRealPoint{10, 0}));
    Points().SetIndex(0);
    List.ChangeSelectedPointXY({12.5, 3});
    EXPECT_EQ(Points().Strings(1), QStringLiteral("3,12.500,3"));
    EXPECT_EQ(Points().Index(), 0);
    List.SelectedPoint = 5;
    EXPECT_EQ(List.SelectedPointXY(), (TNXWRealPoint{}));
}

// AddCopyPoint stores each point relative to the first: point 2 at (20,30) less point 0 at (10,10)
// gives (10,20). Index 3 is past the three-point edit list and is dropped. Turning copy off frees
// the cursor and resets its count to 0.
TEST_F(DrawList, CopyCursor)
{
    TNXWEditPointList edit;
    edit.AddPoint(daMove, {0, 0});
    edit.AddPoint(daLine, {1, 1});
    edit.AddPoint(daLine, {2, 2});
    TNXWEditPointList *held = &edit;
    // EditPointList takes the address of a pointer to the edit list, not the list itself.
    List.EditPointList = &held;
    List.SetCopyObject(true);
    List.InitCopyCursor();
    List.AddCopyPoint(0, QPoint(10, 10));
    List.AddCopyPoint(1, QPoint(15, 12));
    List.AddCopyPoint(2, QPoint(20, 30));
    List.AddCopyPoint(3, QPoint(99, 99)); // outside: ignored
    List.FinalizeCopyCursor();
    ASSERT_EQ(List.CopyCursor().Count, 3);
    EXPECT_TRUE(List.CopyCursor().Allocated);
    EXPECT_EQ(List.CopyCursor().Cursor[2], QPoint(10, 20));
    List.SetCopyObject(false);
    EXPECT_FALSE(List.CopyCursor().Allocated);
    EXPECT_EQ(List.CopyCursor().Count, 0);
}

// Turning points on resets ShowPointAction to taNone, fires OnStatusChange once and redraws once.
// Turning it on again fires nothing more.
TEST_F(DrawList, ShowPointsRedrawsAndTells)
{
    int status = 0;
    List.OnStatusChange = [&](void *) { ++status; };
    List.ShowPointAction = taMovePoint;
    List.SetShowPoints(true);
    EXPECT_EQ(List.ShowPointAction, taNone);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(List.Draws, 1);
    List.SetShowPoints(true);
    EXPECT_EQ(status, 1);
}

} // namespace

namespace {

using DrawListCounter = DrawListTest;

// The takeoff window's state machine reads the counter after every point: one point entered counts one, and a
// full redraw in between leaves it where it was.
TEST_F(DrawListCounter, EachEnteredPointCountsOnce)
{
    struct Step {
        double X, Y;
        TDrawAction Action;
        int Expected;
    };
    const std::vector<Step> run{{0, 0, daMove, 1}, {100, 0, daLine, 2}, {100, 100, daLine, 3}, {0, 0, daClose, 4}};
    const std::vector<Step> arc{{0, 0, daMove, 1}, {50, 50, daArc2, 2}, {100, 0, daArc3, 3}, {0, 0, daClose, 4}};
    // A count cell keeps PointCount at 1 as more points are added, while line, arc and circle
    // points each add one.
    const std::vector<Step> counts{{0, 0, daPoint, 1}, {10, 10, daPoint, 1}};
    const std::vector<Step> circle{{0, 0, daCircle1, 1}, {10, 0, daCircle2, 2}, {5, 5, daCircle3, 3}};
    const struct {
        const char *Name;
        TTabletAction Kind;
        const std::vector<Step> *Steps;
    } cases[] = {
        {"line", taContLine, &run}, {"area", taArea, &run},     {"area with an arc", taArea, &arc},
        {"count", taCount, &counts}, {"circle", taArea, &circle},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from an empty cell, so the counter starts again at the first step.
        Points().Clear();
        List.SetTabletAction(c.Kind);
        for (const Step &s : *c.Steps) {
            List.AddPoint(s.X, s.Y, s.Action);
            EXPECT_EQ(List.PointCount(), s.Expected) << s.Action;
            // A full Draw between points must leave the counter where AddPoint put it.
            List.Draw();
            EXPECT_EQ(List.PointCount(), s.Expected) << "after a redraw, " << s.Action;
        }
    }
}

TEST_F(DrawListCounter, DeleteLastLeavesTheCountOfTheOpenFigure)
{
    List.SetTabletAction(taContLine);
    List.AddPoint(0, 0, daMove);
    List.AddPoint(10, 0, daLine);
    List.AddPoint(10, 10, daLine);
    ASSERT_EQ(List.PointCount(), 3);
    // After three line points, DeleteLast brings the counter to 2, the point count of the figure
    // still open.
    List.DeleteLast();
    EXPECT_EQ(List.PointCount(), 2);
}

// A new cell belongs to the drawing whose list holds it: the stored text names its drawing by this, so a cell
// created without it would come back on another drawing.
TEST_F(DrawList, NewCellTakesTheCurrentDrawingsIndex)
{
    Drawings.AddDrawingEntry(QStringLiteral("second.tif"), 1, 100, 100, 1000, 1000, -1);
    // The second drawing is made current before E5 is created, so the new cell must record drawing
    // index 1.
    Drawings.SetDrawingIndex(1);
    List.SetSRC(QStringLiteral("Sheet1!$E$5"));
    ASSERT_EQ(Cell().CellRef(), QStringLiteral("E5"));
    EXPECT_EQ(Cell().DrawingIndex(), 1);
}

} // namespace
