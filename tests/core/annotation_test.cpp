/*
 * Checks the line-based text form of an annotation and the list operations on its comments, arrows
 * and highlights. Text writes each item as comma-separated lines, each ending in CRLF, whose first
 * field is an item code; SetText reads such text back, replacing whatever the annotation held.
 * Most tests write with Text, read the result into a fresh TAnnotation, compare fields, and then
 * require that writing again gives the same text. Other tests cover index checks on the getters
 * and setters, the selection being cleared when items are added, and how deleting a comment
 * removes or renumbers the arrows tied to it.
 */
#include "core/annotation.h"

#include <gtest/gtest.h>

#include <ostream>

// gtest uses this overload to print QString values as quoted text when it reports a failed
// comparison.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Associated -1 matches the value read back when the field is missing.
TArrowInfo arrow(std::initializer_list<TNXWRealPoint> Points, int Associated = -1, int Position = 0)
{
    TArrowInfo a;
    a.PointList = Points;
    a.Associated = Associated;
    a.AssociatedPosition = Position;
    return a;
}

TCommentInfo comment(double X, double Y, QStringList Lines, TColor Colour = 0)
{
    TCommentInfo c;
    c.X = X;
    c.Y = Y;
    c.Comment = std::move(Lines);
    c.FontExtras.Color = Colour;
    return c;
}

THighlightInfo highlight(TDrawAction Action, std::initializer_list<TNXWRealPoint> Points)
{
    THighlightInfo h;
    h.Action = Action;
    h.PointList = Points;
    return h;
}

// Puts CRLF after each line, the same ending that Text writes.
QString lines(std::initializer_list<const char *> Lines)
{
    QString out;
    for (const char *l : Lines)
        out += QString::fromUtf8(l) + QStringLiteral("\r\n");
    return out;
}

TEST(AnnotationText, CommentWithACommaReadsBackWithItsFont)
{
    TAnnotation a;
    TCommentInfo c = comment(100, 200, {QStringLiteral("First line"), QStringLiteral("Second, with a comma")},
                             16711680);
    c.Font.setFamily(QStringLiteral("Arial"));
    c.Font.setPointSize(10);
    c.Font.setBold(true);
    a.AddComment(c);
    const QString text = a.Text();
    // A comment is code 20 with X, Y, width and style, then a 27 line for the font, a 21 line for
    // each text line and 22 to end. The comma inside a text line survives because the text is the
    // last field.
    EXPECT_TRUE(text.startsWith(QStringLiteral("20,100,200,2,0\r\n27,0,0,")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("21,0,0,First line\r\n21,0,0,Second, with a comma\r\n22\r\n")));

    TAnnotation b;
    b.SetText(text);
    ASSERT_EQ(b.CommentCount(), 1);
    const TCommentInfo r = b.getCommentInfo(0);
    EXPECT_EQ(r.Action, daAnnotateStart);
    EXPECT_EQ(r.X, 100);
    EXPECT_EQ(r.Y, 200);
    EXPECT_EQ(r.Width, 2);
    EXPECT_EQ(r.Style, psSolid);
    EXPECT_EQ(r.Comment, c.Comment);
    EXPECT_EQ(r.Font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(r.Font.pointSize(), 10);
    EXPECT_TRUE(r.Font.bold());
    EXPECT_EQ(r.Color(), 16711680);
    // Box is not written, so a comment that has been read back has a null Box.
    EXPECT_TRUE(r.Box.isNull());
    EXPECT_EQ(b.Text(), text);
}

TEST(AnnotationText, ArrowIsWrittenAsThreeLines)
{
    TAnnotation a;
    a.AddArrow(arrow({{0, 0}, {10, 5}}));
    // Code 28 carries the first point, width, style, colour, Associated and AssociatedPosition.
    // Each further point gets a 29 line, and 30 ends the arrow.
    EXPECT_EQ(a.Text(), lines({"28,0,0,2,0,255,-1,0", "29,10,5,", "30"}));
}

TEST(AnnotationText, EveryHighlightKindIsWrittenAndReadBack)
{
    TAnnotation a;
    a.AddHighlight(highlight(daHighlightStart, {{0, 0}, {10, 0}, {10, 10.5}, {0, 10}}));
    THighlightInfo circle = highlight(daCircle1, {{0, 0}, {2, 2}, {4, 0}});
    circle.Color = 65280;
    circle.Style = psDot;
    circle.Width = 3;
    circle.FillStyle = 7;
    a.AddHighlight(circle);
    a.AddHighlight(highlight(daRect1, {{1, 1}, {5, 1}, {5, 4}}));
    a.AddHighlight(highlight(daCircleCtr, {{3, 3}, {3, 8}}));
    const QString text = a.Text();
    // A freehand highlight is 23 for the first point with width, style, colour and fill, 24 for
    // middle points and 25 for the last. The three-point circle uses 8, 9 and 10, the rectangle
    // 11, 12 and 13, and the centre-and-radius circle 31 and 32. Non-integer coordinates such as
    // 10.5 are kept.
    EXPECT_EQ(text, lines({"23,0,0,2,0,255,255", "24,10,0,", "24,10,10.5,", "25,0,10",
                           "8,0,0,3,2,65280,7", "9,2,2", "10,4,0",
                           "11,1,1,2,0,255,255", "12,5,1", "13,5,4",
                           "31,3,3,2,0,255,255", "32,3,8"}));

    TAnnotation b;
    b.SetText(text);
    ASSERT_EQ(b.HighlightCount(), 4);
    EXPECT_EQ(b.getHighlightInfo(0).PointList, a.getHighlightInfo(0).PointList);
    const THighlightInfo c = b.getHighlightInfo(1);
    EXPECT_EQ(c.Action, daCircle1);
    EXPECT_EQ(c.PointList, circle.PointList);
    EXPECT_EQ(c.Color, 65280);
    EXPECT_EQ(c.Style, psDot);
    EXPECT_EQ(c.Width, 3);
    EXPECT_EQ(c.FillStyle, 7);
    EXPECT_EQ(b.getHighlightInfo(2).Action, daRect1);
    EXPECT_EQ(b.getHighlightInfo(3).PointList.size(), 2u);
    EXPECT_EQ(b.Text(), text);
}

TEST(AnnotationText, ListsAreWrittenCommentsArrowsHighlights)
{
    TAnnotation a;
    a.AddHighlight(highlight(daCircleCtr, {{3, 3}, {3, 8}}));
    a.AddArrow(arrow({{1, 1}, {2, 2}}));
    a.AddComment(comment(1, 1, {QStringLiteral("x")}));
    const QStringList written = a.Text().split(QStringLiteral("\r\n"));
    EXPECT_EQ(written.at(0), QStringLiteral("20,1,1,2,0"));
    EXPECT_EQ(written.at(4), QStringLiteral("28,1,1,2,0,255,-1,0"));
    EXPECT_EQ(written.at(7), QStringLiteral("31,3,3,2,0,255,255"));
}

// Missing and unreadable fields of a start line take their defaults; coordinates that are not numbers read as 0.
TEST(AnnotationText, MissingFieldsTakeTheirDefaults)
{
    TAnnotation a;
    // Here x reads as 0 and 1e1 as 10. The bare 23 gives the point (0, 0), and 20,,,junk gives a
    // comment with default fields and no text.
    a.SetText(lines({"28,1.5,x", "29,1e1,", "30", "23", "25,4,4", "20,,,junk", "22"}));
    ASSERT_EQ(a.ArrowCount(), 1);
    const TArrowInfo r = a.getArrowInfo(0);
    EXPECT_EQ(r.PointList, (TRealPointVector{{1.5, 0}, {10, 0}}));
    EXPECT_EQ(r.Width, 2);
    EXPECT_EQ(r.Style, psSolid);
    EXPECT_EQ(r.Color, 255);
    EXPECT_EQ(r.Associated, -1);
    EXPECT_EQ(r.AssociatedPosition, 0);
    ASSERT_EQ(a.HighlightCount(), 1);
    const THighlightInfo h = a.getHighlightInfo(0);
    EXPECT_EQ(h.PointList, (TRealPointVector{{0, 0}, {4, 4}}));
    EXPECT_EQ(h.Width, 2);
    EXPECT_EQ(h.Color, 255);
    EXPECT_EQ(h.FillStyle, 255);
    ASSERT_EQ(a.CommentCount(), 1);
    EXPECT_EQ(a.getCommentInfo(0).Width, 2);
    EXPECT_TRUE(a.getCommentInfo(0).Comment.isEmpty());
}

TEST(AnnotationText, ReadingSkipsWhatIsNoAnnotationAndKeepsUnfinishedItems)
{
    struct Case
    {
        const char *name;
        QString text;
        int comments, arrows, highlights;
    };
    // Lines before any start code are ignored. A highlight left open by the end of the text still
    // counts, and a lone CR and a lone LF each end a line.
    const Case cases[] = {
        {"empty", QString(), 0, 0, 0},
        {"unknown code outside a block", lines({"99,1,2", "hello", "29,1,1,", "22"}), 0, 0, 0},
        {"unknown code inside a block", lines({"28,0,0", "99,1,1", "29,1,1,", "30"}), 0, 1, 0},
        {"text ends inside a block", lines({"23,0,0", "24,1,1,"}), 0, 0, 1},
        {"bare CR and LF", QStringLiteral("28,0,0\r29,1,1,\n30\n20,0,0\r22"), 1, 1, 0},
        // A line without an integer code spoils its own item only; the items after it are read.
        {"bad code in a comment", lines({"20,0,0,2,0", "x21,0,0,lost", "22", "28,0,0", "30"}), 0, 1, 0},
        {"bad code in an arrow", lines({"28,0,0", "2.5,1,1", "30", "20,0,0", "21,0,0,kept", "22"}), 1, 0, 0},
        {"bad code in a highlight", lines({"23,0,0", ",1,1", "25,2,2", "31,0,0", "32,1,1"}), 0, 0, 1},
        // An item that lost its end line does not swallow the items after it.
        {"comment without end", lines({"20,0,0", "21,0,0,a", "28,0,0", "29,1,1,", "30", "31,0,0", "32,1,1"}), 1, 1,
         1},
        {"arrow without end", lines({"28,0,0", "29,1,1,", "20,0,0", "22"}), 1, 1, 0},
    };
    for (const Case &c : cases) {
        TAnnotation a;
        // Each case starts from one existing comment, so a count of 0 also shows that SetText
        // dropped the old content.
        a.AddComment(comment(0, 0, {QStringLiteral("old")}));
        a.SetText(c.text);
        EXPECT_EQ(a.CommentCount(), c.comments) << c.name;
        EXPECT_EQ(a.ArrowCount(), c.arrows) << c.name;
        EXPECT_EQ(a.HighlightCount(), c.highlights) << c.name;
        EXPECT_EQ(a.Count(), c.comments + c.arrows + c.highlights) << c.name;
    }
}

TEST(AnnotationText, ItemsThatCannotBeWrittenAreLeftOutAndTheRestKept)
{
    TAnnotation a;
    a.AddComment(comment(1, 2, {QStringLiteral("kept")}));
    // The pointless arrow, the circles and rectangles short of points, the empty highlight and the
    // daLine highlight are all left out. Only the comment and the two-point freehand highlight
    // come back.
    a.AddArrow(arrow({}));
    a.AddHighlight(highlight(daCircle1, {{0, 0}, {1, 1}}));
    a.AddHighlight(highlight(daRect1, {{0, 0}}));
    a.AddHighlight(highlight(daCircleCtr, {{0, 0}}));
    a.AddHighlight(highlight(daHighlightStart, {}));
    a.AddHighlight(highlight(daLine, {{0, 0}, {1, 1}}));
    a.AddHighlight(highlight(daHighlightStart, {{0, 0}, {4, 4}}));
    const QString text = a.Text();
    TAnnotation b;
    b.SetText(text);
    EXPECT_EQ(b.CommentCount(), 1);
    EXPECT_EQ(b.ArrowCount(), 0);
    ASSERT_EQ(b.HighlightCount(), 1);
    EXPECT_EQ(b.getHighlightInfo(0).PointList, (TRealPointVector{{0, 0}, {4, 4}}));
}

TEST(AnnotationText, LineBreaksInsideACommentLineBecomeLinesOfTheirOwn)
{
    TAnnotation a;
    // The embedded CRLF splits into two lines, and the empty entry survives as an empty line.
    a.AddComment(comment(0, 0, {QStringLiteral("one\r\ntwo"), QString(), QStringLiteral("three")}));
    TAnnotation b;
    b.SetText(a.Text());
    EXPECT_EQ(b.getCommentInfo(0).Comment,
              (QStringList{QStringLiteral("one"), QStringLiteral("two"), QString(), QStringLiteral("three")}));
}

TEST(AnnotationText, CommentLinesGiveColourAndFirstLinePerComment)
{
    TAnnotation a;
    EXPECT_EQ(a.CommentLines(), QString());
    a.AddComment(comment(0, 0, {QStringLiteral("Blue note"), QStringLiteral("more")}, 16711680));
    a.AddComment(comment(0, 0, {QStringLiteral("Black, note")}, 0));
    a.AddComment(comment(0, 0, {}, 255));
    // Each comment gives its colour and only its first line, with commas unescaped. A comment
    // without lines gives its colour and an empty text.
    EXPECT_EQ(a.CommentLines(), lines({"16711680,Blue note", "0,Black, note", "255,"}));
}

TEST(AnnotationItems, IndexOutsideAListRaisesAndChangesNothing)
{
    TAnnotation a;
    // With one arrow, arrow index 1 and every comment index are out of range.
    a.AddArrow(arrow({{1, 1}}));
    EXPECT_THROW(a.getCommentInfo(0), EArgumentOutOfRangeException);
    EXPECT_THROW(a.getArrowInfo(1), EArgumentOutOfRangeException);
    EXPECT_THROW(a.getHighlightInfo(-1), EArgumentOutOfRangeException);
    EXPECT_THROW(a.setCommentInfo(0, TCommentInfo()), EArgumentOutOfRangeException);
    EXPECT_THROW(a.setArrowInfo(-1, TArrowInfo()), EArgumentOutOfRangeException);
    EXPECT_THROW(a.setHighlightInfo(0, THighlightInfo()), EArgumentOutOfRangeException);
    // None of the failed calls changed the single arrow.
    EXPECT_EQ(a.Count(), 1);

    a.setArrowInfo(0, arrow({{3, 4}, {5, 6}}));
    EXPECT_EQ(a.getArrowInfo(0).PointList.size(), 2u);
    a.Clear();
    EXPECT_EQ(a.Count(), 0);
}

TEST(AnnotationItems, AddingClearsTheSelectionAndTellsTheOwner)
{
    TAnnotation a;
    int events = 0;
    a.OnSelectionChange = [&events](void *) { ++events; };
    a.SelectionRadius = 1;
    a.AddHighlight(highlight(daHighlightStart, {{0, 0}, {5, 5}}));
    // Adding fires OnSelectionChange even though nothing was selected before.
    EXPECT_EQ(events, 1);
    a.TestSelection({5, 5});
    EXPECT_EQ(a.Selected(), ats_Highlight);
    EXPECT_EQ(events, 2);
    a.AddComment(comment(9, 9, {QStringLiteral("c")}));
    EXPECT_EQ(a.Selected(), ats_None);
    EXPECT_EQ(a.SelectedIndex(), -1);
    EXPECT_EQ(a.SelectedPoint(), -1);
    EXPECT_EQ(events, 3);
}

TEST(AnnotationItems, DeletingACommentTakesItsArrowsAndRelinksTheOthers)
{
    TAnnotation a;
    a.SelectionRadius = 0.5;
    a.AddComment(comment(100, 100, {QStringLiteral("zero")}));
    a.AddComment(comment(200, 200, {QStringLiteral("one")}));
    a.AddComment(comment(300, 300, {QStringLiteral("two")}));
    // These arrows are tied to comment 0, comment 1, no comment and comment 2.
    a.AddArrow(arrow({{0, 0}, {10, 10}}, 0, 3));
    a.AddArrow(arrow({{0, 0}, {20, 20}}, 1, 5));
    a.AddArrow(arrow({{0, 0}, {30, 30}}, -1));
    a.AddArrow(arrow({{0, 0}, {40, 40}}, 2));
    int events = 0;
    a.OnSelectionChange = [&events](void *) { ++events; };

    // A radius of 0.5 lets only comment 0's origin be hit at (100, 100).
    a.TestSelection({100, 100});
    ASSERT_EQ(a.Selected(), ats_Comment);
    a.DeleteSelected();
    // One event for the selection and one for its clearing by DeleteSelected.
    EXPECT_EQ(events, 2);
    EXPECT_EQ(a.Selected(), ats_None);
    ASSERT_EQ(a.CommentCount(), 2);
    EXPECT_EQ(a.getCommentInfo(0).Comment.value(0), QStringLiteral("one"));
    ASSERT_EQ(a.ArrowCount(), 3);
    // The arrow of the deleted comment is gone. The arrow of comment 1 moves to index 0, is retied
    // to comment 0 and keeps position 5; the arrow of comment 2 now points at comment 1.
    EXPECT_EQ(a.getArrowInfo(0).PointList.back(), (TNXWRealPoint{20, 20}));
    EXPECT_EQ(a.getArrowInfo(0).Associated, 0);
    EXPECT_EQ(a.getArrowInfo(0).AssociatedPosition, 5);
    EXPECT_EQ(a.getArrowInfo(1).Associated, -1);
    EXPECT_EQ(a.getArrowInfo(2).Associated, 1);

    // (30, 30) is the head of the unattached arrow.
    a.TestSelection({30, 30});
    ASSERT_EQ(a.Selected(), ats_Arrow);
    a.DeleteSelected();
    EXPECT_EQ(a.ArrowCount(), 2);

    a.AddHighlight(highlight(daHighlightStart, {{7, 7}}));
    a.TestSelection({7, 7});
    a.DeleteSelected();
    EXPECT_EQ(a.HighlightCount(), 0);

    events = 0;
    a.DeleteSelected(); // nothing selected
    // Two comments and two arrows remain.
    EXPECT_EQ(a.Count(), 4);
    EXPECT_EQ(events, 0);
}

} // namespace
