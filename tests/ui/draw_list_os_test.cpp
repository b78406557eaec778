// The on-screen draw list's model side: a cell made current takes over its settings, new references create the
// drawing and cell they need, questions about cells, file entries, and the one-time conversion of document-viewer
// coordinates.

#include "draw_list_fixture.h"

#include <gtest/gtest.h>
#include <QWidget>

#include <QWidget>

#include <QWidget>

#include <QWidget>

namespace {

using namespace tvxltest;

// One row of the adjusted-factor table: the cell's units code, its factor, whether it has a second
// Y factor, and the adjusted factors expected back. In the rows, the expected value is the factor
// divided by 12 for units 1 and 3 and by 100 for units 2, for example 240 / 12 = 20 and 250 / 100
// = 2.5.
struct FactorCase {
    const char *name;
    int units;
    double factor;
    bool dual;
    double factorY;
    double adj, adjY;
};

TEST(DrawListOSApplySettings, AdjustedFactorsFollowTheCellsUnitsAndScale)
{
    // Without a dual scale the Y factor is not set, so the expected Y value equals the X value.
    const FactorCase cases[] = {
        {"English", 1, 96, false, 0, 8, 8},
        {"engineering", 3, 240, false, 0, 20, 20},
        {"metric", 2, 50, false, 0, 0.5, 0.5},
        {"English dual", 1, 96, true, 48, 8, 4},
        {"metric dual", 2, 100, true, 250, 1, 2.5},
    };
    for (const FactorCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh draw list per row, so the event counters and the cell's settings never carry
        // over from the row before.
        TNXWAdvDrawListN dl;
        OpenDrawing(dl);
        // AddCell leaves B2 current, and the settings below are written to that cell, which
        // ApplySettings then takes over.
        AddCell(dl, "B2", taContLine, {{daMove, {0, 0}}, {daLine, {10, 0}}});
        TNXWCustomCellList *cl = dl.CurrentCellList();
        cl->SetUnits(c.units);
        cl->SetScale("1:1");
        cl->SetFactor(c.factor);
        cl->SetDualScale(c.dual);
        if (c.dual)
            cl->SetFactorY(c.factorY);
        int loadedAsked = 0, changed = 0;
        // Answering that the drawing is loaded lets ApplySettings go on to raise the cell event.
        dl.OnTestDrawingLoaded = [&](bool &loaded, void *) {
            ++loadedAsked;
            loaded = true;
        };
        dl.OnChangeCell = [&](void *) { ++changed; };
        dl.ApplySettings();
        EXPECT_DOUBLE_EQ(dl.AdjFactor(), c.adj);
        EXPECT_DOUBLE_EQ(dl.AdjFactorY(), c.adjY);
        // The resolutions come from the drawing opened at 100 dots per inch, not from the cell.
        EXPECT_EQ(dl.XRes, 100);
        EXPECT_EQ(dl.YRes, 100);
        // ApplySettings asks about the drawing exactly once and raises the cell change exactly
        // once.
        EXPECT_EQ(loadedAsked, 1);
        EXPECT_EQ(changed, 1);
    }
}

TEST(DrawListOSApplySettings, CellEventsOnlyWhenTheDrawingLoaded)
{
    TNXWAdvDrawListN dl;
    OpenDrawing(dl);
    AddCell(dl, "B2", taCount, {{daPoint, {1, 1}}});
    int changed = 0, styled = 0;
    dl.OnChangeCell = [&](void *) { ++changed; };
    dl.OnGetStyle = [&](void *) { ++styled; };
    // With the drawing reported as not loaded, neither the change nor the style event may fire.
    dl.OnTestDrawingLoaded = [](bool &loaded, void *) { loaded = false; };
    dl.ApplySettings();
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(styled, 0);
}

TEST(DrawListOSChangeSRC, MissingDrawingsAndCellsAreCreatedWhereTheyBelong)
{
    {
        SCOPED_TRACE("no drawing, the blank reference");
        TNXWAdvDrawListN dl;
        // With no drawing open, the blank reference creates neither a drawing nor a cell.
        dl.SetSRC("**");
        EXPECT_EQ(dl.DrawingListOS()->Count(), 0);
        EXPECT_EQ(dl.DrawingIndex(), -1);
    }
    {
        SCOPED_TRACE("no drawing, a real reference");
        TNXWAdvDrawListN dl;
        dl.setFileInfo("/plans/a.tif", 0, true); // remembered, not added
        ASSERT_EQ(dl.DrawingListOS()->Count(), 0);
        // A real reference creates the drawing from the remembered file and its cell, stored as
        // "C7": the sheet name and dollar signs are dropped.
        dl.SetSRC("Sheet1!$C$7");
        ASSERT_EQ(dl.DrawingListOS()->Count(), 1);
        EXPECT_EQ(dl.DrawingIndex(), 0);
        EXPECT_EQ(dl.DrawingListOS()->FileName(), "/plans/a.tif");
        ASSERT_NE(dl.CurrentCellList(), nullptr);
        EXPECT_EQ(dl.CurrentCellList()->CellRef(), "C7");
    }
    {
        SCOPED_TRACE("a drawing, the blank reference");
        TNXWAdvDrawListN dl;
        OpenDrawing(dl);
        // Once a drawing is open, even the blank reference gets a cell of its own.
        dl.SetSRC("**");
        ASSERT_NE(dl.CurrentCellList(), nullptr);
        EXPECT_EQ(dl.CurrentCellList()->CellRef(), "**");
    }
    {
        SCOPED_TRACE("a cell of another drawing");
        TNXWAdvDrawListN dl;
        OpenDrawing(dl);
        AddCell(dl, "D4", taCount, {{daPoint, {5, 5}}, {daPoint, {6, 6}}});
        dl.setDrawingFileInfo("/plans/second.tif", 0, 200, 200, 500, 500);
        ASSERT_EQ(dl.DrawingIndex(), 1);
        // A new reference goes into the current drawing, here the second one.
        dl.SetSRC("E5");
        EXPECT_EQ(dl.DrawingListOS()->getCellCount(1), 1);
        dl.SetSRC("$D$4");
        EXPECT_EQ(dl.DrawingIndex(), 0);
        EXPECT_EQ(dl.CurrentCellList()->CellRef(), "D4");
        EXPECT_EQ(dl.CurrentList()->Index(), 0);
        EXPECT_EQ(dl.DrawingListOS()->getCellCount(0), 1);
    }
}

TEST(DrawListOSCellQueries, CellsOfNoDrawingAndOfAnotherDrawing)
{
    TNXWAdvDrawListN dl;
    OpenDrawing(dl);
    AddCell(dl, "A1", taArea, {{daMove, {0, 0}}, {daLine, {10, 0}}, {daLine, {10, 10}}, {daClose, {0, 0}}},
            0x123456);
    dl.CurrentCellList()->SetScale("1/4\" = 1'");
    dl.setDrawingFileInfo("/plans/second.tif", 0, 200, 200, 500, 500);
    AddCell(dl, "B1", taSecLine, {{daMove, {0, 0}}, {daLine, {10, 0}}});

    // IsNewCell searches every drawing, not only the current one, and matches the reference with
    // sheet name and dollar signs present.
    EXPECT_FALSE(dl.IsNewCell("Sheet1!$A$1")); // held by a drawing that is not current
    EXPECT_TRUE(dl.IsNewCell("Z9"));
    EXPECT_TRUE(dl.IsNewCell(""));

    QString scale, file, kind;
    // The outputs start at values no answer gives, so the asserts show each one is overwritten.
    TColor colour = 1;
    bool isNew = false;
    int drawing = 5;
    dl.get_CellInfo("Z9", scale, file, kind, colour, isNew, drawing);
    EXPECT_EQ(kind, "None");
    EXPECT_TRUE(scale.isEmpty());
    EXPECT_TRUE(file.isEmpty());
    EXPECT_EQ(colour, 0);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(drawing, -1);
    // Asking about an unknown cell leaves no drawing current.
    EXPECT_EQ(dl.DrawingIndex(), -1);

    // A known cell reports its kind, scale, colour and drawing, and the file it belongs to, even
    // while no drawing is current.
    dl.get_CellInfo("$A$1", scale, file, kind, colour, isNew, drawing);
    EXPECT_EQ(kind, "Area");
    EXPECT_EQ(scale, "1/4\" = 1'");
    EXPECT_EQ(colour, 0x123456);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(drawing, 0);
    EXPECT_TRUE(file.contains("floor.tif"));
    dl.get_CellInfo("B1", scale, file, kind, colour, isNew, drawing);
    EXPECT_EQ(kind, "Sec. Ln.");
    EXPECT_EQ(drawing, 1);

    // A known cell names its own drawing with the page number.
    EXPECT_EQ(dl.ExtDrawingName("A1"), "floor.tif, Page 0");
    dl.SetDrawingIndex(1);
    // An unknown reference falls back to the current drawing, so the name follows SetDrawingIndex.
    EXPECT_EQ(dl.ExtDrawingName("Z9"), "second.tif, Page 0");
    EXPECT_TRUE(dl.ExtDescription("Z9").isEmpty());
}

TEST(DrawListOSFileEntries, DrawingFoundUnderItsOldPageKeepsThePage)
{
    TNXWAdvDrawListN dl;
    dl.setDrawingFileInfo("/plans/floor.tif", 0, 100, 100, 1000, 1000);
    // The same file under another page is found as the existing entry. It takes the new resolution
    // and size but keeps page 0, and no second entry is added.
    dl.setDrawingFileInfo("/plans/floor.tif", 3, 300, 300, 3000, 3000);
    TNXWDrawingListOS *dwg = dl.DrawingListOS();
    ASSERT_EQ(dwg->Count(), 1);
    EXPECT_EQ(dwg->DpiX(), 300);
    EXPECT_EQ(dwg->SizeY(), 3000);
    EXPECT_EQ(dwg->Page(), 0);
    EXPECT_EQ(dl.XRes, 300);
    EXPECT_EQ(dl.FullDrawingFileName(), "/plans/floor.tif");
}

// With false, each new file is added and made current. With true, the name is only remembered.
TEST(DrawListOSFileEntries, SetFileInfoFindsOrAddsTheDrawing)
{
    TNXWAdvDrawListN dl;
    dl.setFileInfo("/plans/a.tif", 2, false);
    dl.setFileInfo("/other/b.tif", 0, false);
    ASSERT_EQ(dl.DrawingListOS()->Count(), 2);
    EXPECT_EQ(dl.DrawingIndex(), 1);
    // An existing file and page is found again and made current without adding an entry.
    dl.setFileInfo("/plans/a.tif", 2, false);
    EXPECT_EQ(dl.DrawingListOS()->Count(), 2);
    EXPECT_EQ(dl.DrawingIndex(), 0);
    EXPECT_EQ(dl.DpiX(), 200);
    EXPECT_EQ(dl.SizeY(), 22000);
    // The remembered name shows as the full file name while the count stays at 2.
    dl.setFileInfo("/plans/c.tif", 0, true);
    EXPECT_EQ(dl.DrawingListOS()->Count(), 2);
    EXPECT_EQ(dl.FullDrawingFileName(), "/plans/c.tif");
}

TEST(DrawListOSForwarding, OriginSettersTouchOneAxisOfTheZoomOrigin)
{
    TNXWAdvDrawListN dl;
    OpenDrawing(dl);
    dl.SetOrgX(40.4);
    dl.SetOrgY(12.6);
    // Each setter rounds to the nearest whole point: 40.4 gives 40 and 12.6 gives 13.
    EXPECT_EQ(dl.DrawingListOS()->ZoomOrigin(), QPoint(40, 13));
    // Setting Y alone leaves X at 40.
    dl.SetOrgY(99);
    EXPECT_EQ(dl.DrawingListOS()->ZoomOrigin(), QPoint(40, 99));
    EXPECT_DOUBLE_EQ(dl.OrgY(), 99);
}

TEST(DrawListOSConvertPDF, EachCellAndTheDrawingAreConvertedOnce)
{
    TNXWAdvDrawListN dl;
    OpenDrawing(dl);
    dl.SetViewerType(tv_Acrobat);
    dl.SetAcrobat_Multiplier(2);
    AddCell(dl, "A1", taContLine, {{daMove, {10.4, 20}}, {daLine, {30.25, 40}}});
    // Marking the cell unconverted is what makes ConvertPDF take it.
    static_cast<TNXWCellListOS *>(dl.CurrentCellList())->SetPDFConverted(false);

    dl.ConvertPDF();
    TNXWCellListOS *cl = static_cast<TNXWCellListOS *>(dl.CurrentCellList());
    // Each line is the action followed by the coordinates, each multiplied by 2 and rounded: 10.4
    // becomes 21 and 20 becomes 40.
    EXPECT_EQ(cl->pointlist()->Strings(0), "1,21,40");
    EXPECT_EQ(cl->pointlist()->Strings(1), "3,60,80"); // 60.5 rounds to the even 60
    // The drawing is rescaled by the same multiplier, from 1000 to 2000 and from 100 to 200 dots
    // per inch.
    EXPECT_EQ(dl.SizeX(), 2000);
    EXPECT_EQ(dl.DpiX(), 200);

    // A second call changes nothing: the cell and the drawing are both already converted.
    dl.ConvertPDF();
    EXPECT_EQ(cl->pointlist()->Strings(0), "1,21,40");
    EXPECT_EQ(dl.SizeX(), 2000);
    EXPECT_EQ(dl.DpiY(), 200);

    // A cell from an old text appended later is converted, the drawing is not rescaled again.
    AddCell(dl, "A2", taCount, {{daPoint, {5, 7}}});
    static_cast<TNXWCellListOS *>(dl.CurrentCellList())->SetPDFConverted(false);
    dl.ConvertPDF();
    // The appended cell's point (5, 7) becomes (10, 14).
    EXPECT_EQ(dl.CurrentList()->Strings(0), "2,10,14");
    EXPECT_EQ(dl.SizeX(), 2000);
    EXPECT_EQ(dl.DpiX(), 200);
}

// A drawing is rescaled once, known by its number in the project: not again when its record is read once more after
// a drawing before it was deleted (its number no longer its position), nor when the project is loaded again. Another
// drawing under the same number that was never rescaled still is.
TEST(DrawListOSConvertPDF, ADrawingIsRescaledOnceWhereverItStandsAndAcrossAReload)
{
    TNXWAdvDrawListN dl;
    OpenDrawing(dl);
    dl.setDrawingFileInfo(QStringLiteral("/plans/plan.pdf"), 0, 100, 100, 1000, 1000);
    TNXWDrawingListOS *drawings = dl.DrawingListOS();
    // After the delete, plan.pdf stands at position 0 but keeps 1 as its number in the project.
    drawings->Delete(0);
    dl.SetDrawingIndex(0);
    ASSERT_EQ(drawings->StoredDrawingIndex(), 1);
    dl.SetViewerType(tv_Acrobat);
    dl.SetAcrobat_Multiplier(2);
    const auto oldCell = [&](const char *ref) {
        AddCell(dl, QLatin1String(ref), taCount, {{daPoint, {5, 7}}});
        static_cast<TNXWCellListOS *>(dl.CurrentCellList())->SetPDFConverted(false);
    };
    oldCell("A1");
    dl.ConvertPDF();
    ASSERT_EQ(dl.DpiX(), 200);
    ASSERT_EQ(dl.SizeX(), 2000);

    // Leaving the drawing and selecting it again reads its record once more, which must not
    // trigger a second rescale.
    dl.SetDrawingIndex(-1);
    dl.SetDrawingIndex(0);
    oldCell("A2");
    dl.ConvertPDF();
    EXPECT_EQ(dl.CurrentList()->Strings(0), "2,10,14");
    EXPECT_EQ(dl.DpiX(), 200) << "read again";
    EXPECT_EQ(dl.SizeX(), 2000);

    // The record is kept so the same drawing can be loaded back after the project is emptied.
    const QString record = drawings->getDrawingInfo(0);
    dl.Empty();
    drawings->setDrawingInfo(0, record);
    oldCell("A3");
    dl.ConvertPDF();
    EXPECT_EQ(dl.CurrentList()->Strings(0), "2,10,14");
    EXPECT_EQ(dl.DpiX(), 200) << "loaded again";
    EXPECT_EQ(dl.DpiY(), 200);

    // The same number on a drawing with the size and resolution it had before any rescale.
    dl.Empty();
    QString fresh = record;
    // The record with the pre-rescale values put back. The assert checks that the replacement
    // really matched.
    fresh.replace(QStringLiteral(",200,200,2000,2000,"), QStringLiteral(",100,100,1000,1000,"));
    ASSERT_NE(fresh, record);
    drawings->setDrawingInfo(0, fresh);
    oldCell("A4");
    dl.ConvertPDF();
    // The same number with unscaled values is still rescaled, from 100 to 200.
    EXPECT_EQ(dl.DpiX(), 200) << "another project's drawing";
}

// Only coordinates are in drawing units: colours, fills, widths, styles, texts and an arrow's link to its comment
// come through the conversion as they stand.
TEST(DrawListOSConvertPDF, FieldsAfterTheCoordinatesAreKept)
{
    TNXWAdvDrawListN dl;
    OpenDrawing(dl);
    dl.SetViewerType(tv_Acrobat);
    dl.SetAcrobat_Multiplier(2);
    // A cell without points; its lines are added raw below to cover every line layout.
    AddCell(dl, "A1", taHighlight, {});
    TNXWPointList *pl = dl.CurrentList();
    // Each line's first field stays. Only the next two numbers are coordinates; every later field,
    // including a text holding a comma, must survive unchanged.
    const QStringList before{"23,200,200,1,0,16711680,7", "28,1,1,2,0,255,0,3", "21,10.5,3,hello, world",
                             "20,5,5,2,0", "1,3,4"};
    for (const QString &line : before)
        pl->Add(line);
    static_cast<TNXWCellListOS *>(dl.CurrentCellList())->SetPDFConverted(false);
    dl.ConvertPDF();
    pl = dl.CurrentList();
    const QStringList after{"23,400,400,1,0,16711680,7", "28,2,2,2,0,255,0,3", "21,21,6,hello, world",
                            "20,10,10,2,0", "1,6,8"};
    // The count is asserted first so the loop never reads past either list.
    ASSERT_EQ(pl->Count(), after.size());
    for (int k = 0; k < pl->Count(); ++k)
        EXPECT_EQ(pl->Strings(k), after[k]);
}

// The owner, the engine and the print code read one CAD flag.
TEST(DrawListOSFlags, OneCADFlag)
{
    TNXWAdvDrawListN dl;
    dl.IsCAD = true;
    // The owner and the base class share one flag: a write through either is seen through the
    // other.
    EXPECT_TRUE(static_cast<TNXWCustomDrawList &>(dl).IsCAD);
    static_cast<TNXWCustomDrawList &>(dl).IsCAD = false;
    EXPECT_FALSE(dl.IsCAD);
}

TEST(DrawListOSConvertPDF, OnlyDocumentViewerDrawingsAreConverted)
{
    TNXWAdvDrawListN dl;
    OpenDrawing(dl);
    // This viewer type is not the document viewer, so the multiplier is ignored: points and size
    // stay as entered.
    dl.SetViewerType(tv_RasterPDF);
    dl.SetAcrobat_Multiplier(2);
    AddCell(dl, "A1", taCount, {{daPoint, {10, 20}}});
    static_cast<TNXWCellListOS *>(dl.CurrentCellList())->SetPDFConverted(false);
    dl.ConvertPDF();
    EXPECT_EQ(dl.CurrentList()->Strings(0), "2,10,20");
    EXPECT_EQ(dl.SizeX(), 1000);
}

TEST(DrawListOSChangeStyle, WithoutStyleSetsNothingChanges)
{
    TNXWAdvDrawListN dl;
    OpenDrawing(dl);
    AddCell(dl, "A1", taCount, {{daPoint, {1, 1}}});
    dl.UseStyles = true;
    const int before = dl.Style();
    const QString cell = dl.CurrentCellList()->CellString();
    // With styles in use but none defined, ChangeStyle returns 3 and leaves the style number and
    // the cell's text as they were.
    EXPECT_EQ(dl.ChangeStyle(before + 4), 3);
    EXPECT_EQ(dl.Style(), before);
    EXPECT_EQ(dl.CurrentCellList()->CellString(), cell);
}

TEST(DrawListOSExtents, ExtentsGrowByATenthOfTheValueOnBothSidesOfZero)
{
    QWidget control;
    control.resize(800, 600);
    TNXWAdvDrawListN dl;
    // The linked control's 800 by 600 size sets the size of a freshly laid-out extent.
    dl.SetLinkedControl(&control);
    OpenDrawing(dl);
    AddCell(dl, "A1", taCount, {{daPoint, {1, 1}}});
    TNXWCustomCellList *cl = dl.CurrentCellList();
    // With the maximum at -1, the extent is laid out afresh around the value: 200 below it, and
    // one view width or height wide. That gives 800 to 1600 for 1000 and 700 to 1300 for 900.
    cl->SetMaxX(-1);
    dl.ExtendExtentX(1000);
    EXPECT_EQ(cl->MaxX(), 1600);
    EXPECT_EQ(cl->MinX(), 800);
    cl->SetMaxY(-1);
    dl.ExtendExtentY(900);
    EXPECT_EQ(cl->MaxY(), 1300);
    EXPECT_EQ(cl->MinY(), 700);

    // CAD coordinates below zero: the maximum must end above the value, the minimum below it.
    cl->SetMaxX(-1200);
    cl->SetMinX(-1100);
    // Below zero the margin is a tenth of the value's size: -1000 lifts the maximum to -900, and
    // -2000 lowers the minimum to -2200.
    dl.ExtendExtentX(-1000);
    EXPECT_EQ(cl->MaxX(), -900);
    dl.ExtendExtentX(-2000);
    EXPECT_EQ(cl->MinX(), -2200);
    // Widening the minimum must not pull the maximum back below the point entered before.
    EXPECT_GE(cl->MaxX(), -1000);
}

// Points entered one by one into a new cell: the extents must hold every point, whatever its sign or size.
TEST(DrawListOSExtents, EnteredPointsStayInsideTheExtents)
{
    // Each row gives the x values entered in order and the x extent expected afterwards. Every
    // point lies at y = 900, so the y extent is always 700 to 1300.
    const struct {
        const char *name;
        std::vector<double> xs;
        double minX, maxX;
    } cases[] = {
        {"a new cell starts with the view-sized box", {1000}, 800, 1600},
        {"a maximum grown to -1 is not taken for unset", {-5000, -1, -3000}, -5200, -1},
        {"growth near the int range saturates", {1e9, 2e9}, 1e9 - 200, 2147483647},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget control;
        control.resize(800, 600);
        TNXWAdvDrawListN dl;
        dl.SetLinkedControl(&control);
        OpenDrawing(dl);
        AddCell(dl, "A1", taCount, {});
        for (double x : c.xs)
            dl.AddPoint(x, 900, daPoint);
        TNXWCustomCellList *cl = dl.CurrentCellList();
        EXPECT_EQ(cl->MinX(), c.minX);
        EXPECT_EQ(cl->MaxX(), c.maxX);
        EXPECT_EQ(cl->MinY(), 700);
        EXPECT_EQ(cl->MaxY(), 1300);
    }
}

} // namespace
