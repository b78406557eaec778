#include "core/point_list.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <iomanip>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double noDistance = std::numeric_limits<double>::max();

QStringList lines(const TStringList &l)
{
    return l.Lines();
}

// A list made of point lines given as text, e.g. {"1,0,0", "3,10,0"}.
template <typename List = TNXWPointList> void fill(List &l, const QStringList &text)
{
    l.Clear();
    for (const QString &t : text)
        l.Add(t);
}

TEST(PointList, WritesCoordinatesAsTheStoredTextExpects)
{
    struct Case
    {
        TDrawAction action;
        double x, y;
        const char *line;
    } cases[] = {
        {daLine, 100, 250.5, "3,100,250.500"},
        {daLine, 100.0, 7, "3,100,7"},
        {daMove, -12.25, 0.0004, "1,-12.250,0.000"},
        {daPoint, -0.0001, -3, "2,0.000,-3"},
        {daClose, 12345678.125, 1e12, "4,12345678.120,1000000000000"},
        {daArc3, 1234567890.5, 0, "7,1234567890.000,0"}, // ten significant digits (halves to even)
        {daBez4, 12345678901.5, 0, "36,1.234567890E+10,0"},
        {daLine, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), "3,0,0"},
    };
    for (const Case &c : cases) {
        TNXWPointList l;
        l.AddPoint(c.action, {c.x, c.y});
        EXPECT_EQ(l.Strings(0), QString::fromLatin1(c.line)) << c.line;
        EXPECT_EQ(l.PointCount(), 1);
        EXPECT_EQ(l.Index(), 0); // adding leaves Index alone; a new list starts at 0
    }
}

// Coordinates under 1e7 are written to three decimals by a quick path of their own; its text must be the exact
// value rounded to the nearest thousandth as the standard conversion writes it (a tie to the even thousandth, a
// negative zero without its sign). Exact binary halves of a thousandth, the doubles either side of a half, of a whole
// thousandth and of 1e7, and many values of every size, both signs.
TEST(PointList, ThreeDecimalCoordinatesAreTheExactValueRounded)
{
    const auto expected = [](double v) {
        char buf[80];
        const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
        QString text = QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
        if (text.startsWith(QLatin1Char('-')) && text.mid(1).count(QLatin1Char('0')) == text.size() - 2)
            text.remove(0, 1);
        return text;
    };
    std::vector<double> values{0.0625,  0.1875, -0.0625, 2.5e-4, -2.5e-4, 1e-300, -1e-300, 0.0005, 1.0005,
                               -1.0005, 9999999.9995, -9999999.9995, 9999999.99951, 4096.0625, 123.4565};
    for (int k = 1; k < 4000; k += 7) {
        for (const double base : {(k + 0.5) / 1000, k / 1000.0, k * 2501.0 + 0.0005, 9999999.0 + k / 4000.0}) {
            double v = base;
            for (int step = 0; step < 3; ++step)
                v = std::nextafter(v, 0.0);
            for (int step = 0; step < 7; ++step, v = std::nextafter(v, 1e300)) {
                values.push_back(v);
                values.push_back(-v);
            }
        }
    }
    std::mt19937_64 random(52);
    for (int k = 0; k < 200000; ++k) {
        const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-6, 7)(random));
        values.push_back(k % 2 ? magnitude : -magnitude);
    }
    for (const double v : values) {
        if (v == std::trunc(v) || std::fabs(v) >= 1e7)
            continue;
        ASSERT_EQ(TNXWPointList::CoordToStr(v), expected(v)) << std::setprecision(17) << v;
    }
}

TEST(PointList, ReadsMalformedLinesWithDefaults)
{
    struct Case
    {
        const char *line;
        TDrawAction action;
        double x, y;
    } cases[] = {
        {"3,abc", daLine, 0, 0},          {"x,1,2", daNone, 1, 2},         {"", daNone, 0, 0},
        {"2,1.5,-2.25,junk", daPoint, 1.5, -2.25}, {"37,1,1", daNone, 1, 1}, {"-1,1,1", daNone, 1, 1},
        {"99999999999999999999,4,5", daNone, 4, 5}, {"5, 1 ,2e3", daNegMove, 1, 2000},
        {"3,nan,inf", daLine, 0, 0},      {"3,1,2,", daLine, 1, 2},        {",,", daNone, 0, 0},
        {"36,1.234567890E+10,1e-3", daBez4, 12345678900, 0.001},
    };
    for (const Case &c : cases) {
        TNXWPointList l;
        l.Add(QString::fromLatin1(c.line));
        l.SetIndex(0);
        EXPECT_EQ(l.Action(), c.action) << c.line;
        EXPECT_EQ(l.RealPoint().X, c.x) << c.line;
        EXPECT_EQ(l.RealPoint().Y, c.y) << c.line;
    }
}

TEST(PointList, IndexStaysWithinTheLines)
{
    TNXWPointList l;
    l.Clear();
    EXPECT_EQ(l.Index(), -1);
    EXPECT_NO_THROW(l.SetIndex(-1));
    EXPECT_THROW(l.SetIndex(0), eCellRefException);
    try {
        l.SetIndex(0);
    } catch (const eCellRefException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid Point List index"));
    }
    l.AddPoint(daMove, {1, 2});
    l.AddPoint(daLine, {3, 4});
    l.SetIndex(1);
    EXPECT_THROW(l.SetIndex(2), eCellRefException);
    EXPECT_THROW(l.SetIndex(-2), eCellRefException);
    EXPECT_EQ(l.Index(), 1);
    EXPECT_EQ(l.Action(), daLine);
    EXPECT_EQ(l.RealPoint(), (TNXWRealPoint{3, 4}));
}

TEST(PointList, SettersRewriteTheCurrentLine)
{
    TNXWPointList l;
    l.AddPoint(daMove, {1, 2});
    l.AddPoint(daLine, {3, 4});
    l.SetIndex(1);
    l.SetAction(daClose);
    l.SetRealPoint({5.5, 6});
    EXPECT_EQ(lines(l), (QStringList{"1,1,2", "4,5.500,6"}));

    // Without a current line nothing can be stored, and the parsed fields stay as they were.
    l.SetIndex(-1);
    EXPECT_THROW(l.SetAction(daPoint), eCellRefException);
    EXPECT_THROW(l.SetRealPoint({9, 9}), eCellRefException);
    EXPECT_EQ(l.Action(), daClose);
    EXPECT_EQ(l.RealPoint(), (TNXWRealPoint{5.5, 6}));
    EXPECT_NO_THROW(l.SetAction(daClose)); // no change, nothing to store
    EXPECT_EQ(lines(l), (QStringList{"1,1,2", "4,5.500,6"}));
}

TEST(PointList, ClearAssignAndTextResetIndexAndCounter)
{
    TNXWPointList src;
    src.AddPoint(daMove, {1, 1});
    src.AddPoint(daLine, {2, 2});
    src.SetIndex(1);
    TNXWPointList l;
    l.AddPoint(daPoint, {7, 7});
    l.Assign(src);
    EXPECT_EQ(lines(l), lines(src));
    EXPECT_EQ(l.Index(), -1);
    EXPECT_EQ(l.PointCount(), 0);
    EXPECT_EQ(l.Action(), daLine);
    EXPECT_EQ(l.RealPoint(), (TNXWRealPoint{2, 2}));

    TStringList plain;
    plain.Add(QStringLiteral("2,3,4"));
    l.Assign(plain);
    EXPECT_EQ(lines(l), QStringList{"2,3,4"});
    l.Assign(l);
    EXPECT_EQ(lines(l), QStringList{"2,3,4"});

    l.AddPoint(daPoint, {1, 1});
    l.SetIndex(1);
    l.SetText(QStringLiteral("1,0,0\r\n3,1,1\r\n"));
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.Index(), -1);
    EXPECT_EQ(l.PointCount(), 0);
}

TEST(PointList, FindFirstAndFindLastBoundAFigure)
{
    TNXWPointList l;
    fill(l, {"1,0,0", "3,1,0", "3,1,1", "4,0,1", "1,5,5", "3,6,5", "3,6,6"});
    struct Case
    {
        int i, first, last;
    } cases[] = {
        {0, 0, 3}, {2, 0, 3}, {3, 0, 3}, // inside the first figure; its daClose ends it
        {4, 4, 6}, {5, 4, 6}, {6, 4, 6}, // the last figure runs to the end of the list
    };
    for (const Case &c : cases) {
        EXPECT_EQ(l.FindFirst(c.i), c.first) << c.i;
        EXPECT_EQ(l.Index(), c.i);
        EXPECT_EQ(l.FindLast(c.i), c.last) << c.i;
        EXPECT_EQ(l.Index(), c.i);
    }
    // Count points: each one a figure of its own; a negative point ends the one before it.
    fill(l, {"2,0,0", "2,1,1", "26,2,2", "3,3,3"});
    EXPECT_EQ(l.FindLast(0), 0);
    EXPECT_EQ(l.FindLast(1), 1);
    EXPECT_EQ(l.FindFirst(3), 1);
}

// The figure before the list's last line ends where that line begins something else: the line is not taken along
// when the figure is selected, edited or deleted.
TEST(PointList, AFigureEndsBeforeAStartOnTheLastLine)
{
    struct Case
    {
        const char *what;
        QStringList text;
        int i, last;
        QStringList afterDelete;
    } cases[] = {
        {"highlight, then a count point", {"23,0,0", "24,5,0", "25,5,5", "2,9,9"}, 1, 2, {"2,9,9"}},
        {"open run, then the next run's first point", {"1,0,0", "3,5,0", "3,5,5", "1,9,9"}, 1, 2, {"1,9,9"}},
        {"open run, then a count point", {"1,0,0", "3,5,0", "2,9,9"}, 0, 1, {"2,9,9"}},
        {"open run, then a negative count point", {"1,0,0", "3,5,0", "26,9,9"}, 0, 1, {"26,9,9"}},
        {"run to the end of the list", {"1,0,0", "3,5,0", "3,9,9"}, 0, 2, {}},
    };
    for (const Case &c : cases) {
        TNXWPointList l;
        fill(l, c.text);
        EXPECT_EQ(l.FindLast(c.i), c.last) << c.what;
        l.DeletePoint(c.i);
        EXPECT_EQ(lines(l), c.afterDelete) << c.what;
    }
}

TEST(PointList, DeletePointRemovesWhatTheActionHolds)
{
    const QStringList area = {"1,0,0", "3,10,0", "3,10,10", "4,0,10"};
    const QStringList rect = {"11,0,0", "12,5,0", "13,5,5"};
    const QStringList counts = {"2,1,1", "26,2,2", "2,3,3"};
    struct Case
    {
        const char *what;
        QStringList before;
        int i;
        QStringList after;
        int pointCount; // starting from 5
        int index;
    } cases[] = {
        {"middle of a rectangle", QStringList{"2,9,9"} + rect, 2, {"2,9,9"}, 0, 0},
        {"rectangle start", rect + QStringList{"2,9,9"}, 0, {"2,9,9"}, 0, 0},
        {"rectangle end", rect, 2, {}, 0, -1},
        {"line of a closed area", area + rect, 1, rect, 0, 1},
        {"close of an area", rect + area, 6, rect, 0, 2},
        {"count point", counts, 1, {"2,1,1", "2,3,3"}, 4, 1},
        {"last count point", counts, 2, {"2,1,1", "26,2,2"}, 4, 1},
        {"circle middle at the top", {"9,1,1", "10,2,2", "2,7,7"}, 0, {"2,7,7"}, 0, 0},
        {"circle end short of lines", {"10,1,1", "2,7,7"}, 0, {"2,7,7"}, 0, 0},
        {"circle start past the end", {"2,7,7", "8,1,1", "9,2,2"}, 1, {"2,7,7"}, 0, 0},
        {"font line is kept", {"20,1,1", "27,0,0,1,255", "22,0,0"}, 1, {"20,1,1", "27,0,0,1,255", "22,0,0"}, 5, 1},
        {"comment block", {"2,1,1", "20,1,1", "21,0,0,text", "22,0,0"}, 2, {"2,1,1"}, 0, 0},
    };
    for (const Case &c : cases) {
        TNXWPointList l;
        fill(l, c.before);
        l.SetPointCount(5);
        l.DeletePoint(c.i);
        EXPECT_EQ(lines(l), c.after) << c.what;
        EXPECT_EQ(l.PointCount(), c.pointCount) << c.what;
        EXPECT_EQ(l.Index(), c.index) << c.what;
        if (l.Index() >= 0) {
            EXPECT_NO_THROW(l.SetAction(daLine)) << c.what; // the current line exists
        }
    }
    TNXWPointList l;
    fill(l, counts);
    l.SetPointCount(0);
    l.DeletePoint(0);
    EXPECT_EQ(l.PointCount(), 0);
    EXPECT_THROW(l.DeletePoint(-1), eCellRefException);
    EXPECT_THROW(l.DeletePoint(2), eCellRefException);
    EXPECT_EQ(l.Count(), 2);
}

TEST(PointList, GetMinMax)
{
    double minX, minY, maxX, maxY;
    TNXWPointList l;
    l.Clear();
    l.GetMinMax(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, noDistance);
    EXPECT_EQ(maxY, -noDistance);

    // A circle through (0,0), (10,0), (5,5): centre (5,0) radius 5; box from the circle, not the third point.
    fill(l, {"8,0,0", "9,10,0", "10,5,5"});
    l.GetMinMax(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(minY, -5);
    EXPECT_EQ(maxX, 10);
    EXPECT_EQ(maxY, 5);

    // Centre (0.5, 0) and radius 2.5 stay as they are (no rounding to whole units).
    fill(l, {"8,-2,0", "9,3,0", "10,0.5,2.5"});
    l.GetMinMax(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, -2);
    EXPECT_EQ(maxX, 3);
    EXPECT_EQ(minY, -2.5);
    EXPECT_EQ(maxY, 2.5);

    // A circle far smaller than one unit (CAD drawings in metres): centre (0.1, 0.2), radius 0.05.
    fill(l, {"8,0.05,0.2", "9,0.15,0.2", "10,0.1,0.25"});
    l.GetMinMax(minX, minY, maxX, maxY);
    EXPECT_NEAR(minX, 0.05, 1e-9);
    EXPECT_NEAR(maxX, 0.15, 1e-9);
    EXPECT_NEAR(minY, 0.15, 1e-9);
    EXPECT_NEAR(maxY, 0.25, 1e-9);

    // Collinear circle points and comment lines: the points count, the comment text lines do not.
    fill(l, {"8,0,0", "9,1,1", "10,2,2", "20,-1,7", "21,-50,-50,text", "27,99,99", "22,0,0", "0,500,500"});
    l.SetIndex(1);
    l.GetMinMax(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, -1);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxX, 2);
    EXPECT_EQ(maxY, 7);
    EXPECT_EQ(l.Index(), 1);
    EXPECT_EQ(l.RealPoint(), (TNXWRealPoint{1, 1}));

    l.SetIndex(-1);
    l.GetMinMax(minX, minY, maxX, maxY);
    EXPECT_EQ(l.Index(), -1);
    EXPECT_EQ(l.RealPoint(), (TNXWRealPoint{500, 500}));
}

TEST(PointList, CurrentPointCountOfTheOpenFigure)
{
    struct Case
    {
        QStringList text;
        int count;
    } cases[] = {
        {{}, 0},
        {{"1,0,0", "3,1,0", "3,1,1"}, 3},
        {{"1,0,0", "3,1,0", "3,1,1", "4,0,1"}, 0},
        {{"2,0,0", "2,1,1"}, 0},
        {{"1,0,0", "4,1,1", "11,0,0", "12,1,0"}, 2},
        {{"3,0,0", "3,1,1"}, 0}, // no start line: nothing open
        {{"23,0,0", "24,1,1"}, 2},
    };
    for (const Case &c : cases) {
        TNXWPointList l;
        fill(l, c.text);
        EXPECT_EQ(l.GetCurrentPointCount(), c.count) << c.text.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(PointList, DrawActionCaptions)
{
    const std::pair<TDrawAction, const char *> cases[] = {
        {daMove, " - Move"},         {daNegMove, " - Move"},        {daLine, " - Line"},
        {daArc3, " - Arc 3"},        {daCircle2, " - Circle 2"},    {daRect3, " - Rectangle 3"},
        {daHighlightEnd, " - Highlight End"}, {daArrowStart, " - Arrow Start"},
        {daArrowPoint, "Arrow Line"}, {daArrowEnd, "Arrow End"}, {daBez2, " - Bezier 2"},
        {daBez1, " - Other"},        {daPoint, " - Other"},         {daNone, " - Other"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DrawActionCaption(c.first), QString::fromLatin1(c.second)) << c.first;
}

TEST(EditPointList, IndexedAccessLeavesTheCurrentLineAlone)
{
    TNXWEditPointList l;
    fill(l, {"1,0,0", "3,10.5,0", "21,0,0,comment, with comma", "3"});
    l.SetIndex(0);
    EXPECT_EQ(l.getPoint(1), (TNXWRealPoint{10.5, 0}));
    EXPECT_EQ(l.getPointAction(2), daAnnotateLine);
    EXPECT_EQ(l.Index(), 0);
    EXPECT_EQ(l.RealPoint(), (TNXWRealPoint{0, 0}));
    for (int bad : {-2, -1, 4}) {
        EXPECT_THROW(l.getPoint(bad), eCellRefException) << bad;
        EXPECT_THROW(l.getPointAction(bad), eCellRefException) << bad;
        EXPECT_THROW(l.setPoint(bad, {}), eCellRefException) << bad;
        EXPECT_THROW(l.setPointAction(bad, daLine), eCellRefException) << bad;
    }

    l.setPoint(1, {11, 2.25});
    l.setPointAction(1, daClose);
    l.setPoint(2, {1, 1});
    l.setPointAction(3, daLine);
    EXPECT_EQ(lines(l), (QStringList{"1,0,0", "4,11,2.250", "21,1,1,comment, with comma", "3"}));

    // Rewriting the current line keeps the parsed fields in step, so a later store does not undo it.
    l.SetIndex(1);
    l.setPoint(1, {20, 20});
    l.SetAction(daLine);
    EXPECT_EQ(l.Strings(1), QStringLiteral("3,20,20"));
    l.setPointAction(1, daMove);
    l.SetRealPoint({21, 21});
    EXPECT_EQ(l.Strings(1), QStringLiteral("1,21,21"));
}

TEST(EditPointList, InsertPointMakesTheNewLineCurrent)
{
    TNXWEditPointList l;
    fill(l, {"1,0,0", "4,1,1"});
    l.InsertPoint(daLine, {5, 5}, 1);
    l.InsertPoint(daLine, {6, 6}, 3);
    EXPECT_EQ(lines(l), (QStringList{"1,0,0", "3,5,5", "4,1,1", "3,6,6"}));
    EXPECT_EQ(l.Index(), 3);
    EXPECT_EQ(l.PointCount(), 2);
    EXPECT_THROW(l.InsertPoint(daLine, {}, 5), eCellRefException);
    EXPECT_THROW(l.InsertPoint(daLine, {}, -1), eCellRefException);
    EXPECT_EQ(l.Count(), 4);
}

TEST(EditPointList, NearestSegmentAndPoint)
{
    TNXWEditPointList l;
    fill(l, {"1,0,0", "3,10,0", "3,10,10", "3,0,10"});
    EXPECT_EQ(l.PointLineDistance({15, 3}, 0, 1), noDistance); // beyond both ends
    EXPECT_EQ(l.PointLineDistance({5, 3}, 0, 1), 3);
    EXPECT_EQ(l.PointLineDistance({10, 3}, 0, 1), noDistance); // on an end: not strictly inside

    int s = -7, e = -7;
    // Nearest to the closing edge (0,10)-(0,0), which only areas and highlights test.
    const TNXWRealPoint p{-1, 5};
    EXPECT_EQ(l.ClosestLineDistance(p, s, e, taContLine), 11); // the edge (10,0)-(10,10)
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 2);
    EXPECT_EQ(l.ClosestLineDistance(p, s, e, taArea), 1);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(e, 0);
    s = e = -7;
    EXPECT_EQ(l.ClosestLineDistance({50, 50}, s, e, taArea), noDistance);
    EXPECT_EQ(s, -7);

    // Rectangle corners are not path points, so they make no segments.
    fill(l, {"11,0,0", "12,10,0", "1,0,0", "3,10,0"});
    EXPECT_EQ(l.ClosestLineDistance({5, 4}, s, e, taArea), 4);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 3);
    // Ties keep the earlier segment.
    fill(l, {"1,0,-5", "3,0,5", "3,10,5", "3,10,-5"});
    EXPECT_EQ(l.ClosestLineDistance({5, 0}, s, e, taArea), 5);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 1);

    int index = -7;
    EXPECT_EQ(l.ClosestPointDistance({9, 4}, index), std::sqrt(2.0));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(l.ClosestPointDistance({5, 0}, index), std::sqrt(50.0));
    EXPECT_EQ(index, 0); // four points at the same distance: the first wins
    l.Clear();
    index = -7;
    EXPECT_EQ(l.ClosestPointDistance({0, 0}, index), noDistance);
    EXPECT_EQ(index, -7);
    EXPECT_EQ(l.ClosestLineDistance({0, 0}, s, e, taArea), noDistance);
}

} // namespace
