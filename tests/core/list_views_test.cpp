// What the lists keep beside their lines stays true: a point list's parsed view after single lines change, the
// stamp of a line rewritten by name, and the cell and drawing lists' hold on their own lines.
#include "core/cell_list.h"
#include "core/drawing_list.h"
#include "core/point_list.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <type_traits>

namespace {

// The cell and drawing lists keep their current cell or drawing (and what goes with each line) in step with their
// lines: no plain list's function may reach those lines past them.
static_assert(!std::is_base_of_v<TStringList, TNXWCustomCellList>);
static_assert(!std::is_base_of_v<TStringList, TNXWCustomDrawingList>);
static_assert(!std::is_convertible_v<TNXWCellListOS *, TStringList *>);
static_assert(!std::is_convertible_v<TNXWDrawingListOS *, TStringList *>);
static_assert(!std::is_convertible_v<TNXWCellListOS &, TStringList &>);
static_assert(!std::is_convertible_v<TNXWDrawingListOS &, TStringList &>);

// Every line of the view as a fresh list reads it.
void expectViewIsFresh(const TNXWPointList &l)
{
    TNXWPointList fresh;
    fresh.SetText(l.Text());
    const TPointLines &view = l.Parsed();
    const TPointLines &expected = fresh.Parsed();
    ASSERT_EQ(view.size(), expected.size());
    for (std::size_t i = 0; i < view.size(); ++i) {
        EXPECT_EQ(view[i].Action, expected[i].Action) << i;
        EXPECT_EQ(view[i].Point.X, expected[i].Point.X) << i;
        EXPECT_EQ(view[i].Point.Y, expected[i].Point.Y) << i;
    }
}

TEST(PointListView, FollowsEachChangeOfItsLines)
{
    TNXWPointList l;
    for (int k = 0; k < 8; ++k)
        l.AddPoint(k == 0 ? daMove : daLine, {k * 10.5, k * -2.25});
    l.Parsed();
    const struct
    {
        const char *what;
        void (*change)(TNXWPointList &);
    } cases[] = {
        {"a line set", [](TNXWPointList &p) { p.SetStrings(3, QStringLiteral("2,77.125,-8")); }},
        {"a line set to an unreadable text", [](TNXWPointList &p) { p.SetStrings(2, QStringLiteral("x,,1e400")); }},
        {"a line added", [](TNXWPointList &p) { p.AddPoint(daLine, {1, 2}); }},
        {"a line inserted", [](TNXWPointList &p) { p.Insert(1, QStringLiteral("2,5.5,6.25")); }},
        {"the first line deleted", [](TNXWPointList &p) { p.Delete(0); }},
        {"the last line deleted", [](TNXWPointList &p) { p.Delete(p.Count() - 1); }},
        {"two lines exchanged", [](TNXWPointList &p) { p.Exchange(0, 2); }},
        {"a line moved", [](TNXWPointList &p) { p.Move(0, 3); }},
        {"a value set by name", [](TNXWPointList &p) { p.SetValue(QStringLiteral("2,1"), QStringLiteral("9")); }},
        {"the text replaced", [](TNXWPointList &p) { p.SetText(QStringLiteral("1,1,1\r\n2,2,2\n2,3,3")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.change(l);
        expectViewIsFresh(l);
    }
}

// The reader's own fast path gives what the general reader gives, exactly, for the texts the writer makes and for
// the forms it leaves to the general reader.
TEST(PointListView, ReadsCoordinatesAsTheGeneralReaderDoes)
{
    for (const char *text : {"0", "-0", "12", "-7.125", "0.1", "1234567.891", "9999999.999", "123456789012.345",
                             "0.000000000000000000001", "1.5E20", "-2e-3", "+4", ".5", "5.", "1234567890123456789",
                             "00012.500", "-", "", "1,5"}) {
        SCOPED_TRACE(text);
        TDrawAction a = daNone;
        TNXWRealPoint p;
        TNXWPointList::SplitPointLine(QStringLiteral("2,%1,%1").arg(QString::fromLatin1(text)), a, p);
        const double general = TNXWPointList::getCoord(QString::fromLatin1(text).section(QLatin1Char(','), 0, 0));
        EXPECT_EQ(p.X, general);
        EXPECT_EQ(std::signbit(p.X), std::signbit(general));
        double exact = 0;
        const std::string s(text);
        if (const auto r = std::from_chars(s.data(), s.data() + s.size(), exact);
            r.ec == std::errc() && r.ptr == s.data() + s.size() && s.find_first_of("eE") == std::string::npos) {
            EXPECT_EQ(p.X, exact);
        }
    }
}

TEST(StringListStamp, ChangesWhenALineIsRewrittenByName)
{
    TStringList l;
    l.Add(QStringLiteral("Scale=1:50"));
    const quint64 before = l.Generation();
    l.SetValue(QStringLiteral("scale"), QStringLiteral("1:100"));
    EXPECT_EQ(l.Strings(0), QStringLiteral("scale=1:100"));
    EXPECT_NE(l.Generation(), before);
}

TEST(CellListLines, ARewrittenCurrentLineIsReadIntoTheRecord)
{
    TNXWCellListOS cells;
    cells.newCellInfo(QStringLiteral("B7"));
    cells.newCellInfo(QStringLiteral("B8"));
    ASSERT_EQ(cells.CellIndex(), 1);
    QString line = cells.Strings(1);
    line.replace(QStringLiteral("B8"), QStringLiteral("C9"));
    cells.SetStrings(1, line);
    EXPECT_EQ(cells.CellRef(), QStringLiteral("C9"));
    // A later setter writes the record back: the rewritten line is not lost under a stale record.
    cells.SetFactor(12.5);
    EXPECT_TRUE(cells.Strings(1).startsWith(QStringLiteral("C9=")));
    // Reading the lines as a plain list changes nothing.
    const TStringList &plain = cells;
    EXPECT_EQ(plain.Count(), 2);
    EXPECT_EQ(plain.Strings(0), cells.Strings(0));
}

} // namespace
