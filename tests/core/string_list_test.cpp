#include "core/string_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct Counted : TListObject
{
    explicit Counted(int *alive) : alive(alive) { ++*alive; }
    ~Counted() override { --*alive; }
    int *alive;
};

TEST(StringList, NamesAreFoundWithoutRegardToCase)
{
    TStringList l;
    l.Add(QStringLiteral("plain line"));
    l.Add(QStringLiteral("Job Name=Tower A"));
    l.Add(QStringLiteral("job name=second"));
    l.Add(QStringLiteral("Key & Spaces=x=y"));
    EXPECT_EQ(l.IndexOfName(QStringLiteral("JOB NAME")), 1);
    EXPECT_EQ(l.Values(QStringLiteral("job name")), QStringLiteral("Tower A"));
    EXPECT_EQ(l.Values(QStringLiteral("key & spaces")), QStringLiteral("x=y"));
    EXPECT_EQ(l.IndexOfName(QStringLiteral("plain line")), -1);
    EXPECT_EQ(l.Names(3), QStringLiteral("Key & Spaces"));
    EXPECT_EQ(l.Values(QStringLiteral("missing")), QString());
}

// The look-up by name rules lines out by the place of their separator: each row is a name sought and the line it
// must find (-1: none), among names that are prefixes of one another, differ in case (also beyond ASCII) or hold
// the separator.
TEST(StringList, NamesAreFoundByTheWholeNameBeforeTheFirstSeparator)
{
    TStringList l;
    for (const char *line : {"B1=first", "b10=second", "B100", "Ärger=umlaut", "a=b=c", "=empty name", "B1=again"})
        l.Add(QString::fromUtf8(line));
    const struct
    {
        const char *name;
        int found;
    } rows[] = {{"B1", 0},     {"b1", 0},      {"B10", 1},    {"B100", -1}, {"B", -1},     {"ärger", 3},
                {"ÄRGER", 3},  {"Ärge", -1},   {"a", 4},      {"a=b", -1},  {"", 5},       {"B1=first", -1},
                {"c1", -1},    {"B1 ", -1}};
    for (const auto &row : rows)
        EXPECT_EQ(l.IndexOfName(QString::fromUtf8(row.name)), row.found) << row.name;
    l.SetNameValueSeparator(QLatin1Char(':'));
    l.Add(QStringLiteral("Key:value"));
    EXPECT_EQ(l.IndexOfName(QStringLiteral("KEY")), 7);
    EXPECT_EQ(l.IndexOfName(QStringLiteral("B1")), -1) << "'=' is no separator now";
}

TEST(StringList, SetValueRewritesAppendsAndDeletes)
{
    TStringList l;
    l.SetValue(QStringLiteral("A"), QStringLiteral("1"));
    l.SetValue(QStringLiteral("b"), QStringLiteral("2"));
    l.SetValue(QStringLiteral("a"), QStringLiteral("3"));
    EXPECT_EQ(l.Lines(), (QStringList{QStringLiteral("a=3"), QStringLiteral("b=2")}));
    l.SetValue(QStringLiteral("A"), QString());
    EXPECT_EQ(l.Lines(), QStringList{QStringLiteral("b=2")});
}

TEST(StringList, TextSplitsEveryLineBreakKind)
{
    struct Case
    {
        const char *text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\n", {""}},
        // Breaks before, at and past the eighth character, and a line longer than sixteen.
        {"abcdefg\r\nhijklmnopq\nrstuvwxyz0123456\r\r\n01234567\n",
         {"abcdefg", "hijklmnopq", "rstuvwxyz0123456", "", "01234567"}},
        {"0123456789abcdefghij", {"0123456789abcdefghij"}},
        {"0123456789abcde\r", {"0123456789abcde"}},
    };
    for (const Case &c : cases) {
        TStringList l;
        l.SetText(QString::fromLatin1(c.text));
        EXPECT_EQ(l.Lines(), c.lines) << c.text;
    }
    TStringList l;
    l.SetText(QStringLiteral("x\ny"));
    EXPECT_EQ(l.Text(), QStringLiteral("x\r\ny\r\n"));
}

// A text given whole is split when its lines are first needed: whatever comes first after it, a read or a change,
// sees the lines of that text.
TEST(StringList, WhatComesFirstAfterATextGivenWholeSeesItsLines)
{
    const QString text = QStringLiteral("a\r\nb\nc");
    struct Case
    {
        const char *name;
        std::function<void(TStringList &)> change;
        QStringList lines;
    } cases[] = {
        {"nothing", [](TStringList &) {}, {"a", "b", "c"}},
        {"add", [](TStringList &l) { l.Add(QStringLiteral("d")); }, {"a", "b", "c", "d"}},
        {"insert", [](TStringList &l) { l.Insert(1, QStringLiteral("z")); }, {"a", "z", "b", "c"}},
        {"append", [](TStringList &l) { l.Append({QStringLiteral("d"), QStringLiteral("e")}); },
         {"a", "b", "c", "d", "e"}},
        {"set", [](TStringList &l) { l.SetStrings(2, QStringLiteral("x")); }, {"a", "b", "x"}},
        {"delete", [](TStringList &l) { l.Delete(0); }, {"b", "c"}},
        {"move", [](TStringList &l) { l.Move(0, 2); }, {"b", "c", "a"}},
        {"set value", [](TStringList &l) { l.SetValue(QStringLiteral("k"), QStringLiteral("v")); },
         {"a", "b", "c", "k=v"}},
        {"clear", [](TStringList &l) { l.Clear(); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TStringList l;
        l.Add(QStringLiteral("old"));
        l.SetText(text);
        EXPECT_FALSE(l.IsEmpty());
        c.change(l);
        EXPECT_EQ(l.Lines(), c.lines);
        EXPECT_EQ(l.IsEmpty(), c.lines.isEmpty());
    }
    TStringList l;
    l.SetText(text);
    EXPECT_EQ(l.Text(), QStringLiteral("a\r\nb\r\nc\r\n"));
    EXPECT_NE(l.LineStamp(0), l.LineStamp(1));
    TStringList empty;
    empty.SetText(QString());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.Count(), 0);
}

TEST(StringList, OwnedObjectsAreFreedWithTheirLines)
{
    int alive = 0;
    {
        TStringList l;
        l.AddObject(QStringLiteral("one"), std::make_unique<Counted>(&alive));
        l.AddObject(QStringLiteral("two"), std::make_unique<Counted>(&alive));
        l.AddObject(QStringLiteral("three"), std::make_unique<Counted>(&alive));
        EXPECT_EQ(alive, 3);
        l.Delete(0);
        EXPECT_EQ(alive, 2);
        l.SetObject(0, std::make_unique<Counted>(&alive));
        EXPECT_EQ(alive, 2);
        auto taken = l.TakeObject(1);
        EXPECT_EQ(l.Objects(1), nullptr);
        EXPECT_EQ(alive, 2);
        taken.reset();
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}

TEST(StringList, MoveAndExchangeCarryObjectsAndTags)
{
    int alive = 0;
    TStringList l;
    for (const char *t : {"a", "b", "c"})
        l.AddObject(QString::fromLatin1(t), std::make_unique<Counted>(&alive));
    TListObject *b = l.Objects(1);
    l.SetTag(1, 42);
    l.Move(1, 2);
    EXPECT_EQ(l.Lines(), (QStringList{"a", "c", "b"}));
    EXPECT_EQ(l.Objects(2), b);
    EXPECT_EQ(l.Tag(2), 42);
    l.Exchange(0, 2);
    EXPECT_EQ(l.Strings(0), QStringLiteral("b"));
    EXPECT_EQ(l.Objects(0), b);
}

// List objects of one size come from shared slabs: every object keeps its own bytes however many are made, sizes a
// slab does not serve still work, and the slabs go back to the system once their objects are gone (one empty slab of
// a size is kept until the free memory is released).
template <std::size_t N>
struct Sized : TListObject
{
    explicit Sized(unsigned char mark) { std::memset(bytes, mark, N); }
    bool intact(unsigned char mark) const
    {
        for (unsigned char b : bytes)
            if (b != mark)
                return false;
        return true;
    }
    unsigned char bytes[N];
};

template <std::size_t N>
void makeAndCheck(int count, std::size_t slabsAtLeast)
{
    SCOPED_TRACE(N);
    const std::size_t before = TListObject::SlabBytes();
    if (!TListObject::InSlabs())
        slabsAtLeast = 0;
    std::vector<std::unique_ptr<TListObject>> objects;
    for (int i = 0; i < count; ++i)
        objects.push_back(std::make_unique<Sized<N>>(static_cast<unsigned char>(i)));
    EXPECT_GE(TListObject::SlabBytes(), before + slabsAtLeast * (std::size_t(2) << 20));
    // Every other one freed and made again: the places freed are handed out again without touching the others.
    for (int i = 0; i < count; i += 2)
        objects[static_cast<std::size_t>(i)] = std::make_unique<Sized<N>>(static_cast<unsigned char>(i + 7));
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(static_cast<Sized<N> &>(*objects[static_cast<std::size_t>(i)])
                        .intact(static_cast<unsigned char>(i % 2 ? i : i + 7)))
            << i;
    objects.clear();
    EXPECT_LE(TListObject::SlabBytes(), before + (std::size_t(2) << 20)) << "only one empty slab is kept";
    TListObject::ReleaseFreeMemory();
    EXPECT_LE(TListObject::SlabBytes(), before);
}

TEST(StringList, ListObjectsComeFromSlabsThatGoBackWhenEmpty)
{
    makeAndCheck<8>(400000, 3);   // the smallest place: 16 bytes
    makeAndCheck<1000>(5000, 2);  // the largest a slab serves
    makeAndCheck<5000>(100, 0);   // larger objects come from the heap
    // An object freed through a list and its base class goes back to its slab.
    const std::size_t before = TListObject::SlabBytes();
    {
        TStringList l;
        for (int i = 0; i < 20000; ++i)
            l.AddObject(QString::number(i), std::make_unique<Sized<200>>(1));
        EXPECT_GE(TListObject::SlabBytes(), before + (TListObject::InSlabs() ? std::size_t(2) << 20 : 0));
    }
    TListObject::ReleaseFreeMemory();
    EXPECT_LE(TListObject::SlabBytes(), before);
}

TEST(StringList, OutOfRangeIsHarmless)
{
    TStringList l;
    l.Add(QStringLiteral("x"));
    EXPECT_EQ(l.Strings(-1), QString());
    EXPECT_EQ(l.Strings(5), QString());
    EXPECT_EQ(l.Objects(5), nullptr);
    l.SetStrings(7, QStringLiteral("y"));
    l.Delete(9);
    l.Move(0, 4);
    EXPECT_EQ(l.Lines(), QStringList{"x"});
    l.Insert(99, QStringLiteral("end"));
    l.Insert(-3, QStringLiteral("start"));
    EXPECT_EQ(l.Lines(), (QStringList{"start", "x", "end"}));
}

} // namespace
