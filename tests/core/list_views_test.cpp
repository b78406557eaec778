// What the lists keep beside their lines stays true: a point list's parsed view after single lines change, the
// stamp of a line rewritten by name, and the cell and drawing lists' hold on their own lines.
#include "core/cell_list.h"
#include "core/drawing_list.h"
#include "core/point_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <vector>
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
        {"the list cleared", [](TNXWPointList &p) { p.Clear(); }},
        // An empty view: the clear names no line of it (the sanitizer once caught an iterator made before its start).
        {"the empty list cleared again", [](TNXWPointList &p) { p.Clear(); }},
        {"a line added to the empty list", [](TNXWPointList &p) { p.AddPoint(daMove, {3, 4}); }},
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

// The lines kept in one buffer: texts set again and again (the unused part dropped from time to time), a text taken
// from the list itself, objects and tags that only some lines have, and reordering, all read back as a plain
// vector of lines that does the same.
TEST(StringListStore, KeepsEveryLineThroughManyChanges)
{
    TStringList l;
    std::vector<QString> expected;
    std::vector<int> tags;
    int alive = 0;
    struct Counted : TListObject
    {
        explicit Counted(int *a) : alive(a) { ++*alive; }
        ~Counted() override { --*alive; }
        int *alive;
    };
    const auto check = [&](const char *what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(l.Count(), static_cast<int>(expected.size()));
        for (int i = 0; i < l.Count(); ++i) {
            EXPECT_EQ(l.Strings(i), expected[static_cast<std::size_t>(i)]) << i;
            EXPECT_EQ(l.Tag(i), tags[static_cast<std::size_t>(i)]) << i;
        }
    };
    for (int i = 0; i < 50; ++i) {
        expected.push_back(QStringLiteral("line %1").arg(i));
        tags.push_back(0);
        l.Add(expected.back());
    }
    check("added");
    for (int round = 0; round < 400; ++round) {
        const int i = (round * 7) % 50;
        expected[static_cast<std::size_t>(i)] = QStringLiteral("line %1 round %2 ").arg(i).arg(round).repeated(3);
        l.SetStrings(i, expected[static_cast<std::size_t>(i)]);
    }
    check("set many times");
    l.SetStrings(3, l.Text());
    expected[3] = l.Strings(3);
    EXPECT_TRUE(expected[3].startsWith(expected[0] + QStringLiteral("\r\n")));
    check("set from its own text");
    l.SetObject(10, std::make_unique<Counted>(&alive));
    l.SetTag(20, 42);
    tags[20] = 42;
    l.InsertObject(0, QStringLiteral("first"), std::make_unique<Counted>(&alive));
    expected.insert(expected.begin(), QStringLiteral("first"));
    tags.insert(tags.begin(), 0);
    EXPECT_EQ(alive, 2);
    ASSERT_NE(l.Objects(11), nullptr);
    EXPECT_EQ(l.Objects(10), nullptr);
    check("objects and tags");
    l.Move(11, 2);
    std::rotate(expected.begin() + 2, expected.begin() + 11, expected.begin() + 12);
    std::rotate(tags.begin() + 2, tags.begin() + 11, tags.begin() + 12);
    EXPECT_NE(l.Objects(2), nullptr);
    l.Exchange(2, 21);
    std::swap(expected[2], expected[21]);
    std::swap(tags[2], tags[21]);
    EXPECT_NE(l.Objects(21), nullptr);
    EXPECT_EQ(l.Tag(2), 42);
    check("reordered");
    l.Delete(21);
    expected.erase(expected.begin() + 21);
    tags.erase(tags.begin() + 21);
    EXPECT_EQ(alive, 1);
    check("deleted");
    l.SetText(QStringLiteral("a\r\nb\nc\rd"));
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(l.Lines(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(l.Text(), QStringLiteral("a\r\nb\r\nc\r\nd\r\n"));
    const QString whole = QStringLiteral("x\r\ny\r\n");
    l.SetText(whole);
    EXPECT_EQ(l.Text(), whole);
    l.SetStrings(0, QStringLiteral("z"));
    EXPECT_EQ(l.Text(), QStringLiteral("z\r\ny\r\n"));
}

} // namespace
