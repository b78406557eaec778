/*
 * Exercises the cell lists TNXWCellListOS and TNXWCellList, which hold one cell-info line per cell
 * in Strings and that cell's point list in Objects at the same index. One cell at a time is
 * current: FindCellInfo, SetCellIndex and newCellInfo choose it, and its record backs the getters.
 * Every setter updates that record and at once rewrites the current line, and no other. The tests
 * check that the current index and its point list follow their cell through deletes, inserts,
 * moves, exchanges, purges and wholesale text changes. They also check that point lists are copied
 * or freed as they change hands, and that a record kept between visits matches a fresh read of its
 * line.
 */
#include "core/cell_list.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A list with the cells given, each with one point per cell so the point lists can be told apart.
void addCells(TNXWCustomCellList &List, const QStringList &Refs, TTabletAction Kind = taCount)
{
    // newCellInfo makes the new cell current, so the tablet action and the point go to it; the
    // point's x is the count after adding, which gives each list a distinct point.
    for (const QString &ref : Refs) {
        List.newCellInfo(ref);
        List.SetTabletAction(Kind);
        List.pointlist()->AddPoint(daPoint, {double(List.Count()), 0});
    }
}

TEST(CellList, FindsCellsWithoutRegardToCase)
{
    TNXWCellListOS list;
    // On an empty list a search finds nothing and returns -1.
    EXPECT_EQ(list.FindCellInfo(QStringLiteral("A1")), -1);
    addCells(list, {QStringLiteral("A1"), QStringLiteral("B2")});
    // The lookup ignores case and makes the found cell current, with its point list taken from
    // Objects at that index.
    EXPECT_EQ(list.FindCellInfo(QStringLiteral("a1")), 0);
    EXPECT_EQ(list.CellRef(), QStringLiteral("A1"));
    EXPECT_EQ(list.pointlist(), list.Objects(0));
    EXPECT_EQ(list.FindCellInfo(QStringLiteral("C3")), -1);
    // A failed search leaves no cell current.
    EXPECT_EQ(list.CellIndex(), -1);
}

TEST(CellList, IndexErrorsChangeNothing)
{
    TNXWCellListOS list;
    // -1 means no current cell and is accepted even on an empty list; any index outside the lines
    // throws, with the index in the message.
    EXPECT_NO_THROW(list.SetCellIndex(-1));
    try {
        list.SetCellIndex(0);
        FAIL() << "no exception";
    } catch (const eCellRefException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid Cell List index: 0"));
    }
    addCells(list, {QStringLiteral("A1")});
    // A rejected index leaves the current cell as it was.
    EXPECT_THROW(list.SetCellIndex(-2), eCellRefException);
    EXPECT_EQ(list.CellIndex(), 0);
    // Delete past the end throws eCellRefException, but a negative index throws EListIndexError
    // instead.
    EXPECT_THROW(list.Delete(1), eCellRefException);
    EXPECT_THROW(list.Delete(-1), EListIndexError);
    EXPECT_EQ(list.Count(), 1);
    list.SetCellIndex(-1);
    // Reading the record into the line and copying a cell both need a current cell.
    EXPECT_THROW(list.extractCellInfo(), eCellRefException);
    EXPECT_THROW(list.AddCell(list, QStringLiteral("B1")), eCellRefException);
}

TEST(CellList, EverySetterWritesTheCurrentLineAtOnce)
{
    struct Case
    {
        const char *name;
        std::function<void(TNXWCellListOS &)> set;
        std::function<bool(const TNXWCellInfoOS &)> holds;
    };
    // Each case changes one value through the list. Compound setters show their argument order:
    // setZoomInfo takes the origin x and y before the zoom, and setCADInfo pads the layer text
    // "0101" with shown layers to "01011111".
    const std::vector<Case> cases = {
        {"Scale", [](auto &l) { l.SetScale(QStringLiteral("1:50")); }, [](auto &i) { return i.Scale == "1:50"; }},
        {"Factor", [](auto &l) { l.SetScale(QStringLiteral("1:50")); l.SetFactor(600); }, [](auto &i) { return i.Factor == 600; }},
        {"FactorY", [](auto &l) { l.SetFactorY(4.5); }, [](auto &i) { return i.FactorY == 4.5; }},
        {"ScaleY", [](auto &l) { l.SetScaleY(QStringLiteral("1:5")); }, [](auto &i) { return i.ScaleY == "1:5"; }},
        {"ScaleSkew", [](auto &l) { l.SetScaleSkew(0.5); }, [](auto &i) { return i.ScaleSkew == 0.5; }},
        {"DualScale", [](auto &l) { l.SetDualScale(true); }, [](auto &i) { return i.DualScale; }},
        {"MinX", [](auto &l) { l.SetMinX(7); }, [](auto &i) { return i.MinX == 7; }},
        {"MaxY", [](auto &l) { l.SetMaxY(70); }, [](auto &i) { return i.MaxY == 70; }},
        {"Rounding", [](auto &l) { l.SetRounding(3); }, [](auto &i) { return i.Rounding == 3; }},
        {"RoundUp", [](auto &l) { l.SetRoundUp(true); }, [](auto &i) { return i.RoundUp; }},
        {"Style", [](auto &l) { l.SetStyle(9); }, [](auto &i) { return i.Style == 9; }},
        {"TabletAction", [](auto &l) { l.SetTabletAction(taArea); }, [](auto &i) { return i.TabletAction == taArea; }},
        {"Units", [](auto &l) { l.SetUnits(3); }, [](auto &i) { return i.Units == 3; }},
        {"LineColor", [](auto &l) { l.SetLineColor(65280); }, [](auto &i) { return i.LineColor == 65280; }},
        {"PointStyle", [](auto &l) { l.SetPointStyle(kvpsDiamond); }, [](auto &i) { return i.PointStyle == kvpsDiamond; }},
        {"LineStyle", [](auto &l) { l.SetLineStyle(3); }, [](auto &i) { return i.LineStyle == 3; }},
        {"LineWidth", [](auto &l) { l.SetLineWidth(5); }, [](auto &i) { return i.LineWidth == 5; }},
        {"FillStyle", [](auto &l) { l.SetFillStyle(12); }, [](auto &i) { return i.FillStyle == 12; }},
        {"DrawingIndex", [](auto &l) { l.SetDrawingIndex(4); }, [](auto &i) { return i.DrawingIndex == 4; }},
        {"PDFConverted", [](auto &l) { l.SetPDFConverted(false); }, [](auto &i) { return !i.PDFConverted; }},
        {"SnapAngle", [](auto &l) { l.SetSnapAngle(45); }, [](auto &i) { return i.SnapAngle == 45; }},
        {"SnapGrid", [](auto &l) { l.SetSnapGrid(2); }, [](auto &i) { return i.SnapGrid == 2; }},
        {"SnapObject", [](auto &l) { l.SetSnapObject(true); }, [](auto &i) { return i.SnapObject; }},
        {"Zoom", [](auto &l) { l.SetZoom(2.5); }, [](auto &i) { return i.Zoom == 2.5; }},
        {"ZoomOrigin", [](auto &l) { l.SetZoomOrigin({3, -4}); }, [](auto &i) { return i.ZoomOrigin == QPoint(3, -4); }},
        {"ShowColors", [](auto &l) { l.SetShowColors(false); }, [](auto &i) { return !i.ShowColors; }},
        {"ShowThickLines", [](auto &l) { l.SetShowThickLines(false); }, [](auto &i) { return !i.ShowThickLines; }},
        {"WhiteBackground", [](auto &l) { l.SetWhiteBackground(false); }, [](auto &i) { return !i.WhiteBackground; }},
        {"setZoomInfo", [](auto &l) { l.setZoomInfo(1, 2, 3); }, [](auto &i) { return i.Zoom == 3 && i.ZoomOrigin == QPoint(1, 2); }},
        {"setSnapInfo", [](auto &l) { l.setSnapInfo(5, 6, true); }, [](auto &i) { return i.SnapGrid == 6 && i.SnapObject; }},
        {"setCADInfo", [](auto &l) { l.setCADInfo(false, false, QStringLiteral("0101")); },
         [](auto &i) { return i.LayersVisible == "01011111" && !i.ShowColors; }},
        {"setLayerVisible", [](auto &l) { l.setLayerVisible(9, false); }, [](auto &i) { return !i.getLayerVisible(9); }},
        {"setScaleInfo", [](auto &l) { l.setScaleInfo(2, QStringLiteral("1:20"), 20); },
         [](auto &i) { return i.Units == 2 && i.Scale == "1:20" && i.Factor == 20; }},
        {"setRoundingInfo", [](auto &l) { l.setRoundingInfo(2, true); }, [](auto &i) { return i.Rounding == 2 && i.RoundUp; }},
        {"setStyleInfo", [](auto &l) { l.setStyleInfo(7, 1, 2, 3, kvpsBox); },
         [](auto &i) { return i.FillStyle == 7 && i.PointStyle == kvpsBox && i.LineWidth == 3; }},
        {"CellRef", [](auto &l) { l.SetCellRef(QStringLiteral("Q9")); }, [](auto &i) { return i.CellRef == "Q9"; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TNXWCellListOS list;
        addCells(list, {QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3")});
        // The middle cell is current, so a write to the wrong line shows up on either neighbour.
        list.SetCellIndex(1);
        const QString before0 = list.Strings(0);
        const QString before2 = list.Strings(2);
        c.set(list);
        // The line alone must carry the change: read it into a fresh record.
        TNXWCellInfoOS reread(0);
        // Reading the line into a fresh record proves the setter wrote the line, not only the
        // list's record.
        reread.ExtractFromString(4, list.Strings(1));
        EXPECT_TRUE(c.holds(reread)) << qPrintable(list.Strings(1));
        EXPECT_EQ(list.Strings(0), before0);
        EXPECT_EQ(list.Strings(2), before2);
    }
}

TEST(CellList, UnchangedValuesWriteNothingExceptTheDisplaySwitches)
{
    TNXWCellListOS list;
    addCells(list, {QStringLiteral("A1")});
    list.SetScale(QStringLiteral("1:10"));
    list.SetStrings(0, list.Strings(0) + QStringLiteral(",marker"));
    // Setting a scale equal to the present one leaves the line alone, which the appended marker
    // shows.
    list.SetScale(QStringLiteral("1:10"));
    EXPECT_TRUE(list.Strings(0).endsWith(QStringLiteral(",marker")));
    // A display switch rewrites the line even when its value does not change, which drops the
    // marker.
    list.SetShowColors(list.ShowColors());
    EXPECT_FALSE(list.Strings(0).endsWith(QStringLiteral(",marker")));
}

TEST(CellList, WithoutCurrentCellSettersChangeTheRecordOnly)
{
    TNXWCellListOS list;
    addCells(list, {QStringLiteral("A1")});
    const QString line = list.Strings(0);
    list.SetCellIndex(-1);
    // With no current cell the setter still changes the list's record, which the getter reads
    // back, but no line is written.
    list.SetLineColor(123);
    EXPECT_EQ(list.LineColor(), 123);
    EXPECT_EQ(list.Strings(0), line);
    // CellString is empty without a current cell, and SetCellString is ignored.
    EXPECT_EQ(list.CellString(), QString());
    list.SetCellString(QStringLiteral("X=1"));
    EXPECT_EQ(list.Strings(0), line);
}

TEST(CellList, NewCellTakesThePresentStyle)
{
    TNXWCellListOS list;
    list.newCellInfo(QStringLiteral("A1"));
    list.SetTabletAction(taArea);
    list.SetLineColor(16711680);
    list.SetStyle(4);
    list.setScaleInfo(2, QStringLiteral("1:100"), 100);
    // The new cell copies the current record's style, colour, units, scale and factor, but its
    // tablet action starts at taNone.
    list.newCellInfo(QStringLiteral("B2"));
    EXPECT_EQ(list.CellIndex(), 1);
    EXPECT_EQ(list.CellRef(), QStringLiteral("B2"));
    EXPECT_EQ(list.TabletAction(), taNone);
    EXPECT_EQ(list.LineColor(), 16711680);
    EXPECT_EQ(list.Style(), 4);
    EXPECT_EQ(list.Units(), 2);
    EXPECT_EQ(list.Scale(), QStringLiteral("1:100"));
    EXPECT_EQ(list.Factor(), 100);
    // It also gets a point list of its own, stored at its new index.
    ASSERT_NE(list.pointlist(), nullptr);
    EXPECT_NE(list.pointlist(), list.Objects(0));
    EXPECT_EQ(list.pointlist(), list.Objects(1));
}

TEST(CellList, PurgeRemovesPhantomsAndKeepsTheCurrentCell)
{
    TNXWCellListOS list;
    // The "**" cell and the cell left at taNone are both removed by the purge, while A1 starts
    // between them at index 1.
    addCells(list, {QStringLiteral("**"), QStringLiteral("A1")});
    addCells(list, {QStringLiteral("A2")}, taNone);
    list.FindCellInfo(QStringLiteral("A1"));
    list.PurgePhantoms();
    ASSERT_EQ(list.Count(), 1);
    // A1 moves from index 1 to 0 and stays current, with its own point list.
    EXPECT_EQ(list.CellIndex(), 0);
    EXPECT_EQ(list.CellRef(), QStringLiteral("A1"));
    EXPECT_EQ(list.pointlist(), list.Objects(0));
}

TEST(CellList, StyleChangedByHandIsMarkedOnWorkbookCells)
{
    TNXWCellList list;
    list.newCellInfo(QStringLiteral("A1"));
    list.setStyleInfo(3, 77, 1, 2, kvpsX);
    // setStyleInfo, whose second argument is the line colour, does not mark the style as changed;
    // neither does setting the same colour again, while a different colour does.
    EXPECT_FALSE(list.StyleModified());
    list.SetLineColor(77);
    EXPECT_FALSE(list.StyleModified());
    list.SetLineColor(78);
    EXPECT_TRUE(list.StyleModified());
    // getCellInfo returns the point list of the cell found without regard to case, or nullptr.
    EXPECT_EQ(list.getCellInfo(QStringLiteral("a1")), list.pointlist());
    EXPECT_EQ(list.getCellInfo(QStringLiteral("zz")), nullptr);

    // A workbook cell without a reference keeps its drawing.
    list.SetCellRef(QString());
    list.SetDrawingIndex(5);
    // The drawing index stays 0 for a workbook cell whose reference is empty.
    EXPECT_EQ(list.DrawingIndex(), 0);
}

TEST(CellList, AddCellCopiesTheOthersCurrentCell)
{
    TNXWCellListOS from;
    addCells(from, {QStringLiteral("A1")}, taContLine);
    from.pointlist()->AddPoint(daLine, {5, 6});
    from.SetLineColor(4242);

    TNXWCellListOS to;
    // AddCell appends the other list's current cell under the new reference and makes it current
    // here.
    to.AddCell(from, QStringLiteral("Z1"));
    ASSERT_EQ(to.Count(), 1);
    EXPECT_EQ(to.CellRef(), QStringLiteral("Z1"));
    EXPECT_EQ(to.TabletAction(), taContLine);
    EXPECT_EQ(to.LineColor(), 4242);
    ASSERT_EQ(to.pointlist(), to.Objects(0));
    EXPECT_EQ(to.pointlist()->Lines(), from.pointlist()->Lines());
    // The points were copied: adding to this list leaves the source with its two points.
    to.pointlist()->AddPoint(daLine, {9, 9});
    EXPECT_EQ(from.pointlist()->Count(), 2);
    EXPECT_TRUE(to.Strings(0).startsWith(QStringLiteral("Z1=")));

    // Assigning a list copies its current cell into ours, points included.
    TNXWCellListOS third;
    addCells(third, {QStringLiteral("Q1")});
    // Assign writes the source's current cell over this list's current line, Q1, along with its
    // three points.
    third.Assign(to);
    EXPECT_EQ(third.CellRef(), QStringLiteral("Z1"));
    EXPECT_EQ(third.pointlist()->Count(), 3);
    EXPECT_EQ(third.pointlist(), third.Objects(0));
}

TEST(CellList, DeleteKeepsTheCurrentCellOnTheSameCell)
{
    TNXWCellListOS list;
    addCells(list, {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")});
    list.FindCellInfo(QStringLiteral("A3"));
    const QString a2 = list.Strings(1);
    // Deleting a line before the current one moves the index down from 2 to 1, so it still names
    // A3 and the next setter writes A3's line, not A2's.
    list.Delete(0);
    EXPECT_EQ(list.CellIndex(), 1);
    list.SetScale(QStringLiteral("1:5"));
    EXPECT_EQ(list.Strings(0), a2);
    EXPECT_TRUE(list.Strings(1).startsWith(QStringLiteral("A3=")));
    EXPECT_TRUE(list.Strings(1).contains(QStringLiteral("1:5")));

    // Deleting the current line leaves no cell current, so the later setter touches no line.
    list.Delete(1);
    EXPECT_EQ(list.CellIndex(), -1);
    EXPECT_EQ(list.pointlist(), nullptr);
    list.SetScale(QStringLiteral("1:6"));
    EXPECT_EQ(list.Strings(0), a2);
}

TEST(CellList, ClearFreesEveryLineEvenWithoutPoints)
{
    TNXWCellListOS list;
    addCells(list, {QStringLiteral("A1"), QStringLiteral("A2")});
    // A line added without a point list is dropped by Clear as well.
    list.Add(QStringLiteral("bare=1"));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.pointlist(), nullptr);
    EXPECT_TRUE(list.IsEmpty());
    // After Clear, a new cell becomes current at index 0.
    list.newCellInfo(QStringLiteral("B1"));
    EXPECT_EQ(list.CellIndex(), 0);
}

TEST(CellList, PointListsChangeHandsWithoutLeaks)
{
    TNXWCellListOS list;
    addCells(list, {QStringLiteral("A1")});
    auto replacement = std::make_unique<TNXWPointList>();
    replacement->AddPoint(daMove, {1, 1});
    replacement->AddPoint(daLine, {4, 5});
    TNXWPointList *raw = replacement.get();
    // The list takes ownership and puts the new list at the current index, in place of the cell's
    // old one.
    list.SetPointList(std::move(replacement));
    EXPECT_EQ(list.Objects(0), raw);
    EXPECT_EQ(list.pointlist(), raw);
    EXPECT_FALSE(list.IsEmpty());
    // updateMinMax derives the extents from the points (1,1) and (4,5), giving MinX 1 and MaxY 5.
    list.updateMinMax();
    EXPECT_EQ(list.MinX(), 1);
    EXPECT_EQ(list.MaxY(), 5);

    list.SetCellIndex(-1);
    // With no current cell, Objects is left as it was and the list reports itself empty.
    list.SetPointList(std::make_unique<TNXWPointList>());
    EXPECT_EQ(list.Objects(0), raw);
    EXPECT_TRUE(list.IsEmpty());

    TNXWPointList standPoints;
    standPoints.AddPoint(daPoint, {8, 8});
    TNXWCellInfoOS stand(0);
    stand.CellRef = QStringLiteral("S1");
    stand.SetPointList(&standPoints);
    list.SetCellIndex(0);
    // SetCellInfo also rewrites the line from the record, so it now carries the reference S1.
    list.SetCellInfo(stand);
    // The line's old list was freed and a copy of the record's points took its place.
    EXPECT_EQ(list.pointlist(), list.Objects(0));
    EXPECT_NE(list.pointlist(), &standPoints);
    EXPECT_EQ(list.pointlist()->Lines(), standPoints.Lines());
    EXPECT_TRUE(list.Strings(0).startsWith(QStringLiteral("S1=")));
}

} // namespace

namespace {

// Replacing the lines wholesale frees every point list: the record must not keep pointing at one of them.
TEST(CellList, SetTextLeavesNoCellCurrentAndNoFreedPoints)
{
    TNXWCellListOS list;
    addCells(list, {QStringLiteral("A1"), QStringLiteral("A2")});
    ASSERT_NE(list.pointlist(), nullptr);
    // CR LF separated text gives two lines; the trailing break adds none.
    list.SetText(QStringLiteral("B1=1\r\nB2=2\r\n"));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.CellIndex(), -1);
    EXPECT_EQ(list.pointlist(), nullptr);
    list.SetScale(QStringLiteral("1:9")); // no cell current: the lines stay as they were
    EXPECT_EQ(list.Strings(0), QStringLiteral("B1=1"));
    EXPECT_EQ(list.Strings(1), QStringLiteral("B2=2"));
}

// Insert, Move and Exchange shift lines under the current cell: the index follows the cell, so the next setter
// writes the cell it was meant for.
TEST(CellList, ReorderingKeepsTheCurrentIndexOnTheSameCell)
{
    struct Case {
        const char *name;
        std::function<void(TNXWCellListOS &)> change;
        int expected;
    };
    // A2 is current at index 1, and each expected value is where A2 stands afterwards: Move(2, 0)
    // gives A3, A1, A2, so index 2, and Move(0, 2) gives A2, A3, A1, so index 0.
    const Case cases[] = {
        {"insert before", [](TNXWCellListOS &l) { l.Insert(0, QStringLiteral("X=")); }, 2},
        {"insert after", [](TNXWCellListOS &l) { l.Insert(2, QStringLiteral("X=")); }, 1},
        {"move the current cell", [](TNXWCellListOS &l) { l.Move(1, 2); }, 2},
        {"move a cell across it", [](TNXWCellListOS &l) { l.Move(2, 0); }, 2},
        {"move a cell from before it", [](TNXWCellListOS &l) { l.Move(0, 2); }, 0},
        {"exchange it", [](TNXWCellListOS &l) { l.Exchange(0, 1); }, 0},
        {"exchange others", [](TNXWCellListOS &l) { l.Exchange(0, 2); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TNXWCellListOS list;
        addCells(list, {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")});
        list.FindCellInfo(QStringLiteral("A2"));
        TNXWPointList *points = list.pointlist();
        c.change(list);
        EXPECT_EQ(list.CellIndex(), c.expected);
        // The point list must move with the cell and stay paired with its line.
        EXPECT_EQ(list.pointlist(), points);
        EXPECT_EQ(list.Objects(c.expected), points);
        // A setter used after the change must land on A2's line.
        list.SetScale(QStringLiteral("1:7"));
        EXPECT_TRUE(list.Strings(c.expected).startsWith(QStringLiteral("A2=")));
        EXPECT_TRUE(list.Strings(c.expected).contains(QStringLiteral("1:7")));
    }
}

} // namespace

// A cell's record is kept as read from its line and copied on the next visit: what a visit gives must be what
// reading the line afresh gives, for both record classes, after the line changed, and with a line that gives no
// scale (which leaves the scale of the cell visited before).
template <typename List, typename Record> void checkKeptRecords()
{
    List list;
    addCells(list, {QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3")});
    // A1 gets a full set of values and B2 a different scale and fill, so every visit changes the
    // record.
    list.SetCellIndex(0);
    list.setScaleInfo(1, QStringLiteral("1/4\"=1'"), 48);
    list.setStyleInfo(9, 0x123456, 2, 5, kvpsX);
    list.setRoundingInfo(3, true);
    list.SetTabletAction(taArea);
    list.SetDrawingIndex(4);
    list.SetStyle(6);
    list.SetDualScale(true);
    list.SetScaleSkew(12.5);
    list.SetScaleY(QStringLiteral("1\"=20'"));
    list.SetFactorY(240);
    list.SetCellIndex(1);
    list.setScaleInfo(1, QStringLiteral("1\"=10'"), 120);
    list.SetFillStyle(7);
    // C3 with an empty scale field.
    list.SetCellIndex(2);
    QString line = list.Strings(2);
    QStringList fields = line.split(QLatin1Char(','));
    // Index 11 of this split is the twelfth field, the factor, because the reference shares the
    // first piece with field 1.
    fields[11] = QString();
    list.SetStrings(2, fields.join(QLatin1Char(',')));

    // Builds the expected text: a fresh record is seeded with the scale and factor of the cell
    // visited before, since a line without them leaves those values in place, and is then read
    // with the list's version.
    const auto fresh = [&list](int i, const QString &previousScale, double previousFactor) {
        Record r;
        r.Scale = previousScale;
        r.Factor = previousFactor;
        r.ExtractFromString(list.Version, list.Strings(i));
        return r.MakeCellInfoString();
    };
    for (int round = 0; round < 2; ++round) {
        // The order visits each cell from each of the others, so a kept record would show any
        // value left over from the cell before.
        for (const int order : {0, 1, 2, 1, 0, 2}) {
            const QString scaleBefore = list.CellInfo().Scale;
            const double factorBefore = list.CellInfo().Factor;
            list.SetCellIndex(order);
            EXPECT_EQ(list.CellInfo().MakeCellInfoString(), fresh(order, scaleBefore, factorBefore))
                << "round " << round << " cell " << order;
        }
        // A changed line is read again.
        list.SetCellIndex(1);
        // After B2's line changes, moving away and back must give the new colour, so a kept record
        // is not used once its line has changed.
        list.SetLineColor(0x00FF00);
        list.SetCellIndex(0);
        list.SetCellIndex(1);
        EXPECT_EQ(list.CellInfo().LineColor, TColor(0x00FF00));
    }
}

TEST(CellList, KeptRecordsReadAsTheLineReadsAfresh)
{
    // Both list classes are checked, each with its own record class.
    checkKeptRecords<TNXWCellListOS, TNXWCellInfoOS>();
    checkKeptRecords<TNXWCellList, TNXWCellInfo>();
}
