// A whole project goes through every text the workbook keeps of it (folder table, drawing records with their
// annotation lines, cell info strings, point lines) into a fresh model and out again unchanged.
#include "core/annotation.h"
#include "core/drawing_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// GoogleTest calls this to print a QString in a failure message, as quoted text converted with
// toStdString.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Every text a project writes, with Cells and Points indexed by drawing and then by cell; the
// defaulted comparison checks all four members, so one equality proves a whole round trip.
struct ProjectTexts
{
    QString Paths;
    QStringList Drawings;
    QList<QStringList> Cells;  // per drawing, the cell info strings
    QList<QStringList> Points; // per drawing, the point lines of each cell

    friend bool operator==(const ProjectTexts &, const ProjectTexts &) = default;
};

// Walks the drawings in order and their cells in list order, so the two lists it fills stay
// parallel with the drawing records.
ProjectTexts writeProject(const TNXWDrawingListOS &List)
{
    ProjectTexts t;
    t.Paths = List.PathData();
    for (int d = 0; d < List.DrawingCount(); ++d) {
        t.Drawings.append(List.getDrawingInfo(d));
        QStringList cells, points;
        const TNXWCellListOS *cl = List.getCells(d);
        // A drawing without a cell list still appends empty Cells and Points entries, keeping the
        // drawing indexes aligned.
        for (int k = 0; cl && k < cl->Count(); ++k) {
            cells.append(cl->Strings(k));
            // A cell object that is not a point list writes an empty text, so Points has one entry
            // for every cell string.
            const auto *pl = dynamic_cast<const TNXWPointList *>(cl->Objects(k));
            points.append(pl ? pl->Text() : QString());
        }
        t.Cells.append(cells);
        t.Points.append(points);
    }
    return t;
}

// Reads the texts as the workbook hands them back: folders first, then the records, then the cells of each drawing,
// each cell parsed and written again.
void readProject(const ProjectTexts &Texts, TNXWDrawingListOS &List)
{
    List.SetPathData(Texts.Paths);
    for (const QString &record : Texts.Drawings)
        List.LoadDrawingInfo_V3(record);
    // Assumes each record loaded above became the drawing at the same index; the ASSERT leaves
    // this helper at once if one did not.
    for (int d = 0; d < Texts.Drawings.size(); ++d) {
        TNXWCellListOS *cl = List.getCells(d);
        ASSERT_NE(cl, nullptr);
        for (int k = 0; k < Texts.Cells[d].size(); ++k) {
            // Each cell gets its own point list, whose ownership moves into the cell list.
            auto points = std::make_unique<TNXWPointList>();
            points->SetText(Texts.Points[d][k]);
            cl->AddObject(Texts.Cells[d][k], std::move(points));
            // The new cell is made current before UpdateCellString, so its string is rebuilt from
            // the parsed values rather than copied; k is its place only while the drawing's list
            // started empty.
            cl->SetCellIndex(k);
            cl->UpdateCellString();
        }
    }
}

// Markup of one comment, one arrow and three highlights (a polygon, a circle and a rectangle); the
// comment's X depends on Drawing, so each drawing's markup differs. The same reference is returned
// so the call can be passed straight to setDrawingAnnotation.
TAnnotation &drawingMarkup(TAnnotation &a, int Drawing)
{
    TCommentInfo c;
    c.X = 120.5 + Drawing;
    c.Y = 80;
    c.Width = 3;
    c.Style = psDash;
    c.Font.setFamily(QStringLiteral("Arial"));
    c.Font.setPointSize(11);
    c.Font.setItalic(true);
    c.FontExtras.Color = 16711680;
    c.Comment = {QStringLiteral("Verify with the architect"), QStringLiteral("Doors 1, 2 and 3")};
    a.AddComment(c);
    TArrowInfo arrow;
    arrow.PointList = {{0, 0}, {200.25, 310}, {260, 300}};
    // The arrow's colour, associated item and position reappear in the record line checked after
    // writing.
    arrow.Associated = 0;
    arrow.AssociatedPosition = 5;
    arrow.Color = 32768;
    a.AddArrow(arrow);
    THighlightInfo poly;
    poly.PointList = {{10, 10}, {60, 10}, {60, 40.75}, {10, 40}};
    a.AddHighlight(poly);
    THighlightInfo circle;
    circle.Action = daCircleCtr;
    circle.PointList = {{500, 500}, {525, 500}};
    circle.FillStyle = 12;
    a.AddHighlight(circle);
    THighlightInfo rect;
    rect.Action = daRect1;
    rect.PointList = {{1, 1}, {9, 1}, {9, 5}};
    a.AddHighlight(rect);
    return a;
}

TEST(ProjectRoundTrip, EveryTextReadsIntoAFreshModelAndWritesTheSame)
{
    TNXWDrawingListOS project;
    project.AddDrawing(QStringLiteral("C:\\Plans\\A101.pdf"), 1, 4, 4);
    project.AddDrawing(QStringLiteral("C:\\Plans\\A102.pdf"), 2, 4, 4);
    project.AddDrawing(QStringLiteral("/srv/plans/S-1.tif"), 0, 4, 4);
    project.AddDrawing(QStringLiteral("C:\\Other\\E1.dxf"), 0, 4, 3);
    for (int d = 0; d < project.DrawingCount(); ++d) {
        project.SetDrawingIndex(d);
        project.SetDpiX(150 + d);
        project.SetRotation(90 * d);
        project.setDescription(d, QStringLiteral("Level %1, east wing").arg(d));
        project.setLayerVisible(d + 1, false);
        TNXWCellListOS *cells = project.getCells(d);
        for (int k = 0; k < 3; ++k) {
            cells->newCellInfo(QStringLiteral("B%1").arg(10 * d + k));
            cells->SetTabletAction(k == 0 ? taCount : (k == 1 ? taContLine : taArea));
            cells->SetScale(QStringLiteral("1/8\" = 1'-0\""));
            cells->SetFactor(96);
            cells->SetLineColor(255 * (k + 1));
            TNXWPointList *points = cells->pointlist();
            for (int p = 0; p < 5; ++p)
                points->AddPoint(p == 0 ? daMove : daLine, {p * 10.5 + d, p * 3.25 - k});
            cells->updateMinMax();
        }
        if (d != 2) { // a drawing without markup too
            TAnnotation markup;
            project.setDrawingAnnotation(d, drawingMarkup(markup, d));
        }
    }

    const ProjectTexts first = writeProject(project);
    ASSERT_EQ(first.Drawings.size(), 4);
    // Each folder is listed once, in order of first use: A101 and A102 share C:\Plans\, so four
    // drawings give three lines.
    EXPECT_EQ(first.Paths, QStringLiteral("C:\\Plans\\\r\n/srv/plans/\r\nC:\\Other\\\r\n"));
    EXPECT_TRUE(first.Drawings[0].contains(QStringLiteral("\r\n28,0,0,2,0,32768,0,5\r\n")));
    // Drawing 2 has no markup, so its record ends after its first line with no annotation lines.
    EXPECT_EQ(first.Drawings[2].count(QStringLiteral("\r\n")), 1);
    EXPECT_EQ(first.Cells[3].size(), 3);

    TNXWDrawingListOS fresh;
    readProject(first, fresh);
    const ProjectTexts second = writeProject(fresh);
    EXPECT_EQ(second.Paths, first.Paths);
    for (int d = 0; d < first.Drawings.size(); ++d) {
        // value(d) yields an empty default when the reread project is short, so a missing drawing
        // fails here instead of indexing out of range.
        EXPECT_EQ(second.Drawings.value(d), first.Drawings[d]) << d;
        EXPECT_EQ(second.Cells.value(d), first.Cells[d]) << d;
        EXPECT_EQ(second.Points.value(d), first.Points[d]) << d;
    }
    // Also catches extra drawings in the reread project, which the loop over the first project's
    // size never visits.
    EXPECT_TRUE(second == first);

    // The markup of a drawing comes back item for item.
    TAnnotation back;
    fresh.getDrawingAnnotation(1, back);
    EXPECT_EQ(back.CommentCount(), 1);
    EXPECT_EQ(back.ArrowCount(), 1);
    EXPECT_EQ(back.HighlightCount(), 3);
    EXPECT_EQ(back.getCommentInfo(0).Comment.value(1), QStringLiteral("Doors 1, 2 and 3"));
    EXPECT_EQ(back.getArrowInfo(0).Associated, 0);
    fresh.getDrawingAnnotation(2, back);
    // Reusing back shows that the call replaces its content; drawing 2 holds no markup, and index
    // 9 is past the last drawing.
    EXPECT_EQ(back.Count(), 0);
    fresh.getDrawingAnnotation(9, back);
    EXPECT_EQ(back.Count(), 0);

    // Looking cells up works on the read project.
    EXPECT_EQ(fresh.FindDrawingNo(QStringLiteral("b21")), 2);
    // The lookup of b21 above found drawing 2's B21 (cell 1 of d = 2) despite the lower case; no
    // drawing holds B99, so the result is -1.
    EXPECT_EQ(fresh.FindDrawingNo(QStringLiteral("B99")), -1);
}

} // namespace
