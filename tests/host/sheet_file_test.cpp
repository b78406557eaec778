// The workbook's sheet file without the control: what it writes reads back whole, the project data it hands the
// control carries the folder table and the drawings, and the references of new rows.
#include "host/sheet_file.h"

#include <gtest/gtest.h>

namespace {

TEST(SheetFile, WhatIsWrittenReadsBackWholeUpToTheCellLimit)
{
    TSheetProject p;
    p.Header = QStringLiteral("//Drawing Data//\r\nSource=OS\r\nJob=Gr\u00fcn \"Haus\"\r\n");
    p.Folders = QStringLiteral("/plans/\r\n/plans/old/\r\n");
    p.Drawings << QStringLiteral("a.tif,1,0=0,200\r\ncomment line\r\n") << QStringLiteral("b.pdf,2,1=1,72\r\n");
    // A cell as full as a cell gets, with characters outside the BMP (two units each).
    QString full = QString::fromUtf8("\xF0\x9F\x93\x90").repeated(100);
    full += QString(kSheetTextLimit - full.size(), QLatin1Char('x'));
    ASSERT_EQ(full.size(), kSheetTextLimit);
    p.Rows << TSheetRow{QStringLiteral("C5"), full, 405.6624, QStringLiteral("Area"), QStringLiteral("1/4\""),
                        QStringLiteral("48.0000"), QStringLiteral("//Drawing Data//\r\n1,=1,1/4\",48,4,OS\r\n")}
           << TSheetRow{QStringLiteral("C6"), QStringLiteral("Not measured yet"), {}, {}, {}, {}, {}}
           << TSheetRow{QStringLiteral("AB12"), {}, 0.1 + 0.2, {}, {}, {}, {}};
    const TSheetRead r = ReadSheet(WriteSheet(p), QStringLiteral("x.json"));
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Project.Header, p.Header);
    EXPECT_EQ(r.Project.Folders, p.Folders);
    EXPECT_EQ(r.Project.Drawings, p.Drawings);
    ASSERT_EQ(r.Project.Rows.size(), 3);
    EXPECT_EQ(r.Project.Rows[0].Description, full);
    EXPECT_EQ(r.Project.Rows[0].Quantity, 405.6624);
    EXPECT_EQ(r.Project.Rows[0].StoredText, p.Rows[0].StoredText);
    EXPECT_FALSE(r.Project.Rows[1].Quantity.has_value());
    // Doubles come back to the bit.
    EXPECT_EQ(r.Project.Rows[2].Quantity, 0.1 + 0.2);
}

// The counts are those of the texts handed back, the header's own are dropped; each drawing gives its descriptor
// line, its comment lines go with its record.
TEST(SheetFile, ProjectDataCarriesTheFolderTableAndEachDrawingsDescriptor)
{
    TSheetProject p;
    p.Header = QStringLiteral("//Drawing Data//\r\nSource=OS\r\nJob=J\r\nDrawingCount=7\r\nLastDrawing=1\r\n");
    p.Folders = QStringLiteral("/plans/\r\n/plans/old/\r\n");
    p.Drawings << QStringLiteral("a.tif,1,0=0,200\r\ncomment line\r\n") << QStringLiteral("b.pdf,2,1=1,72\r\n");
    EXPECT_EQ(ProjectDataText(p), QStringLiteral("//Drawing Data//\r\nSource=OS\r\nJob=J\r\nLastDrawing=1\r\n"
                                                 "PathCount=2\r\nDrawingCount=2\r\n//Drawing Data Part 2//\r\n"
                                                 "/plans/\r\n/plans/old/\r\na.tif,1,0=0,200\r\nb.pdf,2,1=1,72\r\n"));
    // A sheet without a header still hands the marker.
    EXPECT_EQ(ProjectDataText(TSheetProject()),
              QStringLiteral("//Drawing Data//\r\nPathCount=0\r\nDrawingCount=0\r\n//Drawing Data Part 2//\r\n"));
}

TEST(SheetFile, TheNewRowFollowsTheLastRowsColumn)
{
    const auto rows = [](QStringList refs) {
        QList<TSheetRow> out;
        for (const QString &r : refs)
            out << TSheetRow{r, {}, {}, {}, {}, {}, {}};
        return out;
    };
    const struct
    {
        QStringList Refs;
        const char *Next;
    } cases[] = {
        {{}, "C5"},
        {{"C5", "C6", "C7"}, "C8"},
        {{"C9", "C6"}, "C10"},
        {{"C5", "d3"}, "D4"},
        {{"C999999"}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NextSheetReference(rows(c.Refs)), QString::fromLatin1(c.Next)) << c.Refs.join(',').toStdString();
    EXPECT_TRUE(IsSheetReference(QStringLiteral("XFD1048")));
    EXPECT_FALSE(IsSheetReference(QStringLiteral("C0")));
    EXPECT_FALSE(IsSheetReference(QStringLiteral("$C$5")));
    EXPECT_FALSE(IsSheetReference(QString()));
}

// A row's quantity is shown with its unit, which its kind and the units of its takeoff text tell.
TEST(SheetFile, AQuantitysUnitComesFromItsKindAndItsTakeoffsUnits)
{
    EXPECT_EQ(TakeoffUnits(QStringLiteral("//Drawing Data//\r\n1,=2,1:50,50,4,OS\r\n2,C5=1\r\n")), 2);
    EXPECT_EQ(TakeoffUnits(QStringLiteral("//Drawing Data//\r\n1,=3,1:10,120,4,OS\r\n")), 3);
    EXPECT_EQ(TakeoffUnits(QString()), 0);
    EXPECT_EQ(TakeoffUnits(QStringLiteral("//Drawing Data//\r\n1,=x,1:50\r\n")), 0);
    const TTakeoffScale s = StoredTakeoffScale(QStringLiteral("//Drawing Data//\r\n1,=1,1/4\",48,4,OS\r\n"));
    EXPECT_EQ(s.Units, 1);
    EXPECT_EQ(s.Scale, QStringLiteral("1/4\""));
    EXPECT_EQ(s.Factor, 48);
    const struct
    {
        const char *Kind;
        int Units;
        const char16_t *Unit;
    } cases[] = {
        {"Area", 1, u"sq ft"},     {"Area", 3, u"sq ft"}, {"Area", 2, u"m\u00b2"}, {"Area", 0, u"sq ft"},
        {"Cont. Ln.", 1, u"ft"},   {"Sec. Ln.", 2, u"m"}, {"Count", 2, u"count"},  {"None", 1, u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuantityUnit(QString::fromLatin1(c.Kind), c.Units), QString::fromUtf16(c.Unit))
            << c.Kind << " " << c.Units;
}

} // namespace
