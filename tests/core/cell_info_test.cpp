/*
 * Exercises the cell-info records TNXWCellInfoOS and TNXWCellInfo. Each turns a cell's settings
 * into one comma-separated line of the form reference=fields, and ExtractFromString reads such a
 * line back. The tests pin the exact default lines and a full round trip through
 * MakeCellInfoString. They also check the value each field falls back to when it is empty or
 * unreadable, the version-dependent remapping of fill codes and layer text, and how text fields
 * are kept from breaking the line. The last tests cover Initialize and assign, including which
 * record owns the point list it refers to.
 */
#include "core/cell_info.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// Text form of the largest double, which a new record holds in its minimum extents and, negated,
// in its maximum ones, as the Initialize test shows.
const QString MaxText = QStringLiteral("1.79769313486232E308");

// The line of a new on-screen cell A1 with units 1, as a workbook stores it.
QString defaultOSLine()
{
    // After "A1=" the fields run MinX, MaxX, MinY, MaxY, then line colour, tablet action and the
    // rest; the trailing 4 is the record's own version field, field 43.
    return QStringLiteral("A1=") + MaxText + QLatin1Char(',') + QLatin1Char('-') + MaxText + QLatin1Char(',') +
           MaxText + QStringLiteral(",-") + MaxText +
           QStringLiteral(",255,0,0,0,4,0,,0,2,RFU,,,-1.000,,,,,,0,,0,0,-1,1,,1,3,1,FF,,0,0,0,1,0,0,,0,4");
}

// A fully populated on-screen line: every field away from its default.
QString busyOSLine()
{
    // Field 31 holds 2 (ShowColors off, WhiteBackground on) and field 33 holds A5, the hex form of
    // the layer text 10100101.
    return QStringLiteral("B7=10,250,-20,300,16711680,5,3,2,9,4,1/4\",48,3,RFU,,,1.500,,,,,,1,,15,2,6,12,,2,2,0,"
                          "A5,,-40,85,1,0,1,0.25,1:50,96.5,4");
}

TEST(CellInfo, NewOnScreenCellWritesTheDefaultLine)
{
    TNXWCellInfoOS info(1);
    // Version 4 with units 1 must give exactly the default line, so any change to a default or to
    // the field order shows up here.
    EXPECT_EQ(info.MakeDefaultString(4, QStringLiteral("A1")), defaultOSLine());

    TNXWCellInfoOS back(0);
    // An empty return means every field was consumed; the workbook test shows that unread trailing
    // fields come back as text.
    EXPECT_EQ(back.ExtractFromString(4, defaultOSLine()), QString());
    EXPECT_EQ(back.CellRef, QStringLiteral("A1"));
    // The largest-double extents lie outside the 32-bit range, so they read back as -1, the unset
    // value, not as what was written.
    EXPECT_EQ(back.MinX, -1);
    EXPECT_EQ(back.MaxY, -1);
    EXPECT_EQ(back.LineColor, 255);
    EXPECT_EQ(back.FillStyle, 4);
    EXPECT_EQ(back.LineWidth, 2);
    EXPECT_EQ(back.Zoom, -1);
    EXPECT_EQ(back.DrawingIndex, -1);
    EXPECT_EQ(back.Units, 1);
    EXPECT_TRUE(back.ShowColors);
    EXPECT_TRUE(back.WhiteBackground);
    EXPECT_TRUE(back.ShowThickLines);
    EXPECT_TRUE(back.PDFConverted);
    // At version 4, "FF" in field 33 expands to one character per layer bit, eight in all.
    EXPECT_EQ(back.LayersVisible, QStringLiteral("11111111"));
    EXPECT_EQ(back.CellInfoVersion, 4);
}

TEST(CellInfo, NewWorkbookCellStopsAfterUnits)
{
    TNXWCellInfo info(2);
    const QString line = info.MakeDefaultString(4, QStringLiteral("C3"));
    // A workbook record writes no dual-scale fields: the line ends after line width 2, drawing
    // index 0, style 1, round-up 0 and units 2.
    EXPECT_TRUE(line.endsWith(QStringLiteral(",255,0,0,0,4,0,,0,2,0,1,0,2"))) << qPrintable(line);

    TNXWCellInfo back(0);
    // The dual-scale fields are set beforehand so the read can show they are reset when the line
    // lacks them, unlike Scale and Factor in the short-line test.
    back.DualScale = true;
    back.ScaleSkew = 3;
    back.ScaleY = QStringLiteral("x");
    back.FactorY = 7;
    back.ExtractFromString(4, line);
    EXPECT_EQ(back.Units, 2);
    EXPECT_FALSE(back.DualScale);
    EXPECT_EQ(back.ScaleSkew, 0);
    EXPECT_EQ(back.ScaleY, QString());
    EXPECT_EQ(back.FactorY, 0);
    EXPECT_EQ(back.DrawingName, QString());
}

TEST(CellInfo, EveryFieldReadsAndWritesBack)
{
    TNXWCellInfoOS info(0);
    info.ExtractFromString(4, busyOSLine());
    EXPECT_EQ(info.CellRef, QStringLiteral("B7"));
    EXPECT_EQ(info.MinX, 10);
    EXPECT_EQ(info.MaxX, 250);
    EXPECT_EQ(info.MinY, -20);
    EXPECT_EQ(info.MaxY, 300);
    EXPECT_EQ(info.LineColor, 16711680);
    EXPECT_EQ(info.TabletAction, taArea);
    EXPECT_EQ(info.PointStyle, kvpsCircle);
    EXPECT_EQ(info.LineStyle, 2);
    EXPECT_EQ(info.FillStyle, 9);
    EXPECT_EQ(info.Rounding, 4);
    EXPECT_EQ(info.Scale, QStringLiteral("1/4\""));
    EXPECT_EQ(info.Factor, 48);
    EXPECT_EQ(info.LineWidth, 3);
    EXPECT_EQ(info.Zoom, 1.5);
    EXPECT_TRUE(info.RoundUp);
    EXPECT_EQ(info.SnapAngle, 15);
    EXPECT_EQ(info.SnapGrid, 2);
    EXPECT_EQ(info.DrawingIndex, 6);
    EXPECT_EQ(info.Style, 12);
    EXPECT_EQ(info.Units, 2);
    EXPECT_FALSE(info.ShowColors);
    EXPECT_TRUE(info.WhiteBackground);
    EXPECT_FALSE(info.ShowThickLines);
    EXPECT_EQ(info.LayersVisible, QStringLiteral("10100101"));
    EXPECT_EQ(info.ZoomOrigin, QPoint(-40, 85));
    EXPECT_TRUE(info.SnapObject);
    EXPECT_FALSE(info.PDFConverted);
    EXPECT_TRUE(info.DualScale);
    EXPECT_EQ(info.ScaleSkew, 0.25);
    EXPECT_EQ(info.ScaleY, QStringLiteral("1:50"));
    EXPECT_EQ(info.FactorY, 96.5);
    // Writing the parsed record must reproduce the source text character for character, including
    // the 1.500 zoom and the A5 layer byte.
    EXPECT_EQ(info.MakeCellInfoString(), busyOSLine());
}

TEST(CellInfo, MissingOrGarbledFieldsTakeTheirDefaults)
{
    struct Case
    {
        int field; // 1-based field after "="
        QString text;
        std::function<void(const TNXWCellInfoOS &)> check;
    };
    // Each case replaces one field of the busy line and checks its fallback. Extents take whole
    // numbers only, so 12.5 and 1e3 give -1. Unknown codes fall back, 99 to taNone and -3 to
    // kvpsCross. Widths are held between 0 and kMaxLineWidth. An empty field 32 keeps thick lines
    // shown, while 2 does not. An empty field 38 gives PDFConverted false, though a new record
    // sets it true.
    const std::vector<Case> cases = {
        {1, QStringLiteral("12.5"), [](const auto &i) { EXPECT_EQ(i.MinX, -1); }},
        {1, QStringLiteral("1e3"), [](const auto &i) { EXPECT_EQ(i.MinX, -1); }},
        {2, QStringLiteral("12"), [](const auto &i) { EXPECT_EQ(i.MaxX, 12); }},
        {5, QStringLiteral("red"), [](const auto &i) { EXPECT_EQ(i.LineColor, 0); }},
        {6, QStringLiteral("99"), [](const auto &i) { EXPECT_EQ(i.TabletAction, taNone); }},
        {7, QStringLiteral("-3"), [](const auto &i) { EXPECT_EQ(i.PointStyle, kvpsCross); }},
        {9, QString(), [](const auto &i) { EXPECT_EQ(i.FillStyle, 0); }},
        {13, QStringLiteral("x"), [](const auto &i) { EXPECT_EQ(i.LineWidth, 1); }},
        // A width from a hand-edited text is held to what a pen can paint without overflowing its reach.
        {13, QStringLiteral("2000000000"), [](const auto &i) { EXPECT_EQ(i.LineWidth, kMaxLineWidth); }},
        {13, QStringLiteral("-7"), [](const auto &i) { EXPECT_EQ(i.LineWidth, 0); }},
        {17, QStringLiteral("fast"), [](const auto &i) { EXPECT_EQ(i.Zoom, -1); }},
        {23, QStringLiteral("2"), [](const auto &i) { EXPECT_FALSE(i.RoundUp); }},
        {27, QString(), [](const auto &i) { EXPECT_EQ(i.DrawingIndex, 0); }},
        {28, QStringLiteral("?"), [](const auto &i) { EXPECT_EQ(i.Style, 1); }},
        {30, QString(), [](const auto &i) { EXPECT_EQ(i.Units, 1); }},
        {31, QString(), [](const auto &i) {
             // An empty field 31 turns both switches on; the next case shows that 1 is the
             // ShowColors bit, which leaves the busy line's 2 as the WhiteBackground bit.
             EXPECT_TRUE(i.ShowColors);
             EXPECT_TRUE(i.WhiteBackground);
         }},
        {31, QStringLiteral("1"), [](const auto &i) {
             EXPECT_TRUE(i.ShowColors);
             EXPECT_FALSE(i.WhiteBackground);
         }},
        {32, QString(), [](const auto &i) { EXPECT_TRUE(i.ShowThickLines); }},
        {32, QStringLiteral("2"), [](const auto &i) { EXPECT_FALSE(i.ShowThickLines); }},
        {38, QString(), [](const auto &i) { EXPECT_FALSE(i.PDFConverted); }},
        {40, QStringLiteral("0,5"), [](const auto &i) { EXPECT_EQ(i.ScaleSkew, 0); }},
        {42, QStringLiteral("n"), [](const auto &i) { EXPECT_EQ(i.FactorY, 0); }},
        {43, QStringLiteral("four"), [](const auto &i) { EXPECT_EQ(i.CellInfoVersion, 0); }},
    };
    for (const Case &c : cases) {
        // mid(3) drops "B7=", so index field - 1 of the split is the field being replaced.
        QString values = busyOSLine().mid(3);
        QStringList fields = values.split(QLatin1Char(','));
        fields[c.field - 1] = c.text;
        TNXWCellInfoOS info(0);
        // A replacement that holds a comma, as in the field 40 case, becomes two fields, so the
        // skew reads only the "0" before it.
        info.ExtractFromString(4, QStringLiteral("B7=") + fields.join(QLatin1Char(',')));
        SCOPED_TRACE(c.field);
        c.check(info);
    }
}

TEST(CellInfo, ShortLinesLeaveTheRestAtDefaults)
{
    TNXWCellInfoOS info(0);
    info.Scale = QStringLiteral("kept");
    info.Factor = 12;
    // A text with no "=" still sets the reference and every field takes its read default, yet
    // Scale and Factor keep what the record held.
    EXPECT_EQ(info.ExtractFromString(4, QStringLiteral("Z9")), QString());
    EXPECT_EQ(info.CellRef, QStringLiteral("Z9"));
    EXPECT_EQ(info.MinX, -1);
    EXPECT_EQ(info.LineWidth, 1);
    EXPECT_EQ(info.Scale, QStringLiteral("kept"));
    EXPECT_EQ(info.Factor, 12);
    EXPECT_EQ(info.Zoom, -1);
    EXPECT_EQ(info.Style, 1);
    EXPECT_EQ(info.LayersVisible, QString());
    EXPECT_EQ(info.CellInfoVersion, 0);

    // A scale text with an empty factor gives factor 0.
    info.ExtractFromString(4, QStringLiteral("Z9=0,0,0,0,0,0,0,0,0,0,1:20,,2"));
    // Field 11 is the scale and field 12 the empty factor.
    EXPECT_EQ(info.Scale, QStringLiteral("1:20"));
    EXPECT_EQ(info.Factor, 0);
}

TEST(CellInfo, OldFillCodesAreRemapped)
{
    struct Case
    {
        int version;
        int stored;
        int read;
    };
    // For version 1, fill codes move down by one with 0 wrapping to 52 (0 to 52, 1 to 0, 5 to 4);
    // version 0 maps 53 to 52; version 2 leaves codes alone. The argument decides here, since the
    // line stops at field 13 and has no version field of its own.
    for (const Case &c : {Case{1, 0, 52}, Case{1, 1, 0}, Case{1, 5, 4}, Case{0, 53, 52}, Case{2, 0, 0},
                          Case{2, 1, 1}, Case{2, 5, 5}}) {
        TNXWCellInfoOS info(0);
        info.ExtractFromString(c.version, QStringLiteral("A1=0,0,0,0,0,2,0,0,%1,0,,0,2").arg(c.stored));
        EXPECT_EQ(info.FillStyle, c.read) << "version " << c.version << " stored " << c.stored;
    }
}

TEST(CellInfo, LayerStringsArePaddedWithShownLayers)
{
    TNXWCellInfoOS info(1);
    info.CellRef = QStringLiteral("A1");
    info.LayersVisible = QStringLiteral("1");
    // Layer text is padded with 1 to a multiple of eight, and each eight characters become two hex
    // digits with the first layer as the high bit: "1" gives 11111111 = FF, "0" gives 01111111 =
    // 7F, and "111111110" pads to sixteen characters and gives FF7F.
    EXPECT_TRUE(info.MakeCellInfoString().contains(QStringLiteral(",FF,,")));
    info.LayersVisible = QStringLiteral("0");
    EXPECT_TRUE(info.MakeCellInfoString().contains(QStringLiteral(",7F,,")));
    info.LayersVisible = QStringLiteral("111111110");
    EXPECT_TRUE(info.MakeCellInfoString().contains(QStringLiteral(",FF7F,,")));

    // Texts written before still read as they always did: "80" is layer 0 shown and layers 1 to 7 hidden.
    QString stored = defaultOSLine();
    stored.replace(QStringLiteral(",FF,,"), QStringLiteral(",80,,"));
    TNXWCellInfoOS back(0);
    back.ExtractFromString(4, stored);
    EXPECT_EQ(back.LayersVisible, QStringLiteral("10000000"));

    // Before version 4 the layer text is taken as it is.
    stored.chop(1);
    stored.append(QLatin1Char('3'));
    back.ExtractFromString(4, stored);
    EXPECT_EQ(back.LayersVisible, QStringLiteral("80"));
}

TEST(CellInfo, LayerAccessGrowsWithShownLayers)
{
    TNXWCellInfoOS info(0);
    info.LayersVisible = QStringLiteral("1");
    // Layers past the end of the text, and negative indexes, read as shown.
    EXPECT_TRUE(info.getLayerVisible(10));
    EXPECT_TRUE(info.getLayerVisible(-1));
    info.setLayerVisible(3, false);
    // Clearing layer 3 of "1" grows the text to "11101", with the added places filled by shown
    // layers.
    EXPECT_EQ(info.LayersVisible, QStringLiteral("11101"));
    EXPECT_FALSE(info.getLayerVisible(3));
    info.setLayerVisible(-2, false);
    info.setLayerVisible(MaxLayerIndex, false);
    // A negative index and MaxLayerIndex both leave the text unchanged.
    EXPECT_EQ(info.LayersVisible, QStringLiteral("11101"));
}

TEST(CellInfo, TextFieldsCannotSplitTheLine)
{
    TNXWCellInfoOS info(1);
    info.CellRef = QStringLiteral("A1");
    // A comma in Scale is written as a semicolon and each CR or LF in ScaleY as a space, so the
    // line still splits into the same fields and rereads to the same text.
    info.Scale = QStringLiteral("1:1,000");
    info.ScaleY = QStringLiteral("a\r\nb");
    info.Factor = 1000;
    info.MinX = info.MinY = 0;
    info.MaxX = info.MaxY = 10;
    const QString line = info.MakeCellInfoString();
    TNXWCellInfoOS back(0);
    back.ExtractFromString(4, line);
    EXPECT_EQ(back.Scale, QStringLiteral("1:1;000"));
    EXPECT_EQ(back.Factor, 1000);
    EXPECT_EQ(back.ScaleY, QStringLiteral("a  b"));
    EXPECT_EQ(back.CellInfoVersion, 4);
    EXPECT_EQ(back.MakeCellInfoString(), line);
}

TEST(CellInfo, LargeWholeExtentsAreWrittenInFull)
{
    TNXWCellInfoOS info(1);
    info.CellRef = QStringLiteral("A1");
    info.MinX = 16711680;
    info.MaxX = 999999999999999;
    info.MinY = -30000000;
    info.MaxY = 1e15;
    const QString line = info.MakeCellInfoString();
    // Whole extents are written without an exponent up to 999999999999999, while 1e15 is written
    // as 1E15.
    EXPECT_TRUE(line.startsWith(QStringLiteral("A1=16711680,999999999999999,-30000000,1E15,"))) << qPrintable(line);
    TNXWCellInfoOS back(0);
    back.ExtractFromString(4, line);
    EXPECT_EQ(back.MinX, 16711680);
    EXPECT_EQ(back.MaxX, -1); // beyond the 32-bit range extents read as unset
    EXPECT_EQ(back.MinY, -30000000);
}

TEST(CellInfo, WorkbookRecordRoundTrips)
{
    const QString line = QStringLiteral("D4=1,2,3,4,255,2,1,0,4,0,1:100,1200,2,3,5,1,3,1,0.5,1:200,2400");
    TNXWCellInfo info(0);
    // Fields past FactorY are not parsed; ExtractFromString returns them joined as they were.
    EXPECT_EQ(info.ExtractFromString(4, line + QStringLiteral(",extra,more")), QStringLiteral("extra,more"));
    EXPECT_EQ(info.DrawingIndex, 3);
    EXPECT_EQ(info.Style, 5);
    EXPECT_TRUE(info.RoundUp);
    EXPECT_EQ(info.Units, 3);
    EXPECT_TRUE(info.DualScale);
    EXPECT_EQ(info.ScaleSkew, 0.5);
    EXPECT_EQ(info.ScaleY, QStringLiteral("1:200"));
    EXPECT_EQ(info.FactorY, 2400);
    EXPECT_EQ(info.MakeCellInfoString(), line);
}

TEST(CellInfo, InitializeGivesEachClassItsDefaults)
{
    TNXWCellInfoOS os(3);
    os.CellInfoVersion = 4;
    os.ExtractFromString(4, busyOSLine());
    // Initialize resets fields to the class defaults for the given units.
    os.Initialize(2);
    EXPECT_EQ(os.CellRef, QString());
    EXPECT_EQ(os.MinX, std::numeric_limits<double>::max());
    EXPECT_EQ(os.MaxX, -std::numeric_limits<double>::max());
    EXPECT_EQ(os.Units, 2);
    EXPECT_EQ(os.DrawingIndex, -1);
    EXPECT_EQ(os.Zoom, -1);
    EXPECT_EQ(os.LayersVisible, QStringLiteral("1"));
    EXPECT_TRUE(os.PDFConverted);
    EXPECT_EQ(os.CellInfoVersion, 4); // not touched
    TNXWCellInfo wb(1);
    // A workbook record starts at drawing index 0, where the on-screen record starts at -1, and it
    // has no point list.
    EXPECT_EQ(wb.DrawingIndex, 0);
    EXPECT_EQ(wb.PointList(), nullptr);
}

TEST(CellInfo, AssignCopiesFieldsAndOwnsACopyOfThePoints)
{
    TNXWPointList shared;
    shared.AddPoint(daMove, {1, 2});
    shared.AddPoint(daLine, {3, 4});

    TNXWCellInfoOS source(0);
    source.ExtractFromString(4, busyOSLine());
    // SetPointList only points at the caller's list, so assign must give the copy a list of its
    // own.
    source.SetPointList(&shared);

    TNXWCellInfoOS copy(1);
    copy.TakePointList(std::make_unique<TNXWPointList>()); // freed by the assignment
    // The copy gets its own deep copy of the points, so later edits to either list stay apart.
    copy.assign(source);
    ASSERT_NE(copy.PointList(), nullptr);
    EXPECT_NE(copy.PointList(), &shared);
    EXPECT_TRUE(copy.OwnsPointList());
    EXPECT_EQ(copy.PointList()->Lines(), shared.Lines());
    EXPECT_EQ(copy.MakeCellInfoString(), source.MakeCellInfoString());
    EXPECT_EQ(copy.LayersVisible, source.LayersVisible);

    // A record that refers to the very list it copies from must copy before letting go.
    TNXWCellInfoOS same(0);
    same.SetPointList(&shared);
    TNXWCellInfoOS other(0);
    other.SetPointList(&shared);
    // Both records refer to shared, so the copy has to be taken from it before same lets go of its
    // old list; shared keeps its two points.
    same.assign(other);
    EXPECT_EQ(same.PointList()->Count(), 2);
    EXPECT_EQ(shared.Count(), 2);

    // From a record without points: an empty list; from itself: nothing changes.
    TNXWCellInfo bare(0);
    // A source with no points still leaves an owned empty list, not a null one.
    copy.assign(bare);
    ASSERT_NE(copy.PointList(), nullptr);
    EXPECT_EQ(copy.PointList()->Count(), 0);
    copy.assign(copy);
    EXPECT_EQ(copy.PointList()->Count(), 0);
    // Initialize drops the point list altogether.
    copy.Initialize(1);
    EXPECT_EQ(copy.PointList(), nullptr);
}

} // namespace
