/*
 * Tests for the project header and project data text that the control stores in a workbook cell.
 * `WriteProjectHeader` turns project fields and texts into marker-led key lines, and
 * `ReadProjectHeader` reads them back over the current fields and the program defaults.
 * `ReadProjectData` splits a full stored text into the default header before the marker, the
 * header keys, and the folder lines and drawing records after the part 2 marker. The cases pin
 * down key order, the case rules for keys, which of two duplicate lines counts, the fallbacks for
 * missing or unreadable values, and which index a count overrun reports.
 */
#include "control/project_texts.h"
#include "core/cell_list.h"

#include <gtest/gtest.h>

namespace {

// The control's own version: written as "Updated With Version", and it becomes the creation
// version of a text without the marker.
const QString Ctl = QStringLiteral("10.0.0.0");

// The program defaults the reader falls back on; the tests below expect units 3, rounding 2 and
// the report titles whenever a key is missing.
TProjectDefaults programDefaults()
{
    TProjectDefaults d;
    d.DefaultUnits = 3;
    d.DefaultLengthRounding = 2;
    d.DefaultRoundUp = true;
    d.UseDualScaleDefault = true;
    d.DualScaleDefault = false;
    d.DefaultCADColor = false;
    d.DefaultCADBonW = false;
    d.DefaultCADThickLines = true;
    d.ReportTitle1 = QStringLiteral("Job");
    d.ReportTitle2 = QStringLiteral("Sheet");
    d.ReportTitle3 = QStringLiteral("Estimator");
    return d;
}

// A header as the workbook hands it back: the marker, then key lines.
QString header(const QString &Lines)
{
    // The marker line must come first or the reader treats the text as a new project; the Source
    // line stands before the keys under test.
    return QStringLiteral("//Drawing Data//\r\nSource=OS\r\n") + Lines;
}

TProjectHeaderRead read(const QString &Lines)
{
    // Read over empty current fields, so every value comes from the lines or from programDefaults.
    return ReadProjectHeader(header(Lines), TProjectFields(), programDefaults(), Ctl);
}

// Version is written as 3 although the texts hold 2; LastDrawing 4 and DrawingCount 7 come from
// the arguments, and booleans are written as 1 or 0.
TEST(ProjectHeader, IsWrittenWithItsKeysInTheirOrder)
{
    TProjectFields f;
    f.CreationVersion = QStringLiteral("9.0.1.14");
    f.DwgMgrVisibleTab = 1;
    f.DualScale = true;
    f.ProjectUnits = 2;
    f.ProjectCADColor = true;
    f.ProjectCADBonW = false;
    f.ProjectCADThickLines = true;
    f.ProjectLengthRounding = 3;
    f.ProjectRoundUp = true;
    f.UseDualScaleProject = false;
    f.DualScaleProject = true;
    f.PrintCaption2 = QStringLiteral("Level 2");
    f.ShowPrintTitleDialog = false;
    TProjectTexts t;
    t.Job = QStringLiteral("Hall");
    t.Location = QStringLiteral("Main St");
    t.Measurement = QStringLiteral("MT");
    t.Version = 2;
    // The empty PrintCaption1 and PrintCaption3 are still written because PrintCaption2 is set;
    // CaptionRules shows that no caption key appears when all three are empty.
    EXPECT_EQ(WriteProjectHeader(f, t, 4, 7, Ctl),
              QStringLiteral("//Drawing Data//\r\nSource=OS\r\nJob=Hall\r\nLocation=Main St\r\nMeasurement=MT\r\n"
                             "Version=3\r\nCreated With Version=9.0.1.14\r\nUpdated With Version=10.0.0.0\r\n"
                             "LastDrawing=4\r\nLast Manager Tab=1\r\nDualScale=1\r\nProjectUnits=2\r\n"
                             "DrawingCount=7\r\nDefaultCADColor=1\r\nCADWhiteBackground=0\r\n"
                             "DefaultCADThickLines=1\r\nDefaultLengthRounding=3\r\nDefaultRound Up=1\r\n"
                             "DefaultUseDualScale=0\r\nDefaultDualScale=1\r\nPrintCaption1=\r\n"
                             "PrintCaption2=Level 2\r\nPrintCaption3=\r\nShowPrintTitleDialog=0\r\n"));
}

// A round trip keeps the text unchanged because the read fields and texts carry every written
// value back.
TEST(ProjectHeader, WrittenReadAndWrittenAgainIsTheSameText)
{
    TProjectFields f;
    f.CreationVersion = QStringLiteral("9.0.1.20");
    f.DwgMgrVisibleTab = 2;
    f.DualScale = true;
    f.ProjectUnits = 1;
    f.ProjectCADColor = false;
    f.ProjectCADBonW = false;
    f.ProjectCADThickLines = false;
    f.ProjectLengthRounding = 5;
    f.ProjectRoundUp = true;
    f.UseDualScaleProject = true;
    f.DualScaleProject = true;
    f.PrintCaption1 = QStringLiteral("A");
    f.PrintCaption3 = QStringLiteral("C");
    f.ShowPrintTitleDialog = true;
    TProjectTexts t{QStringLiteral("J"), QStringLiteral("L"), QStringLiteral("M"), 3, 0};
    const QString first = WriteProjectHeader(f, t, 1, 2, Ctl);
    const TProjectHeaderRead r = ReadProjectHeader(first, TProjectFields(), programDefaults(), Ctl);
    EXPECT_EQ(r.Fields.LastDrawing, 1);
    EXPECT_EQ(r.Texts.CreationVersion, 0x09000114u);
    EXPECT_FALSE(r.Fields.UpdateRequired);
    EXPECT_EQ(WriteProjectHeader(r.Fields, r.Texts, r.Fields.LastDrawing, 2, Ctl), first);
}

// An empty creator value and a missing key are read the same way, and the fallback text is written
// back as it is.
TEST(ProjectHeader, UnknownCreatorReadsAsEarlierAndIsWrittenSo)
{
    for (const QString &lines : {QStringLiteral("Created With Version=\r\n"), QStringLiteral("Job=x\r\n")}) {
        const TProjectHeaderRead r = read(lines);
        EXPECT_EQ(r.Fields.CreationVersion, QStringLiteral("Earlier than 9.0.1.14"));
        EXPECT_EQ(r.Texts.CreationVersion, 0u);
        EXPECT_TRUE(WriteProjectHeader(r.Fields, r.Texts, -1, 0, Ctl)
                        .contains(QStringLiteral("\r\nCreated With Version=Earlier than 9.0.1.14\r\n")));
    }
}

// Captions missing from the header fall back to the program's report titles.
TEST(ProjectHeader, CaptionRules)
{
    // All captions empty: only the flag, written 1, and read back from the report titles.
    TProjectFields f;
    // Set false, yet written as 1, because no caption is present.
    f.ShowPrintTitleDialog = false;
    const QString written = WriteProjectHeader(f, TProjectTexts(), -1, 0, Ctl);
    EXPECT_TRUE(written.endsWith(QStringLiteral("DefaultDualScale=0\r\nShowPrintTitleDialog=1\r\n")));
    EXPECT_FALSE(written.contains(QStringLiteral("PrintCaption")));
    TProjectHeaderRead r = ReadProjectHeader(written, TProjectFields(), programDefaults(), Ctl);
    EXPECT_EQ(r.Fields.PrintCaption1, QStringLiteral("Job"));
    EXPECT_EQ(r.Fields.PrintCaption2, QStringLiteral("Sheet"));
    EXPECT_EQ(r.Fields.PrintCaption3, QStringLiteral("Estimator"));
    EXPECT_TRUE(r.Fields.ShowPrintTitleDialog);

    // Captions with the flag 0, and captions without the flag: both False; a present empty caption stays empty.
    r = read(QStringLiteral("PrintCaption1=A\r\nPrintCaption2=\r\nShowPrintTitleDialog=0\r\n"));
    EXPECT_EQ(r.Fields.PrintCaption1, QStringLiteral("A"));
    EXPECT_EQ(r.Fields.PrintCaption2, QString());
    EXPECT_EQ(r.Fields.PrintCaption3, QStringLiteral("Estimator"));
    EXPECT_FALSE(r.Fields.ShowPrintTitleDialog);
    r = read(QStringLiteral("PrintCaption1=A\r\n"));
    EXPECT_FALSE(r.Fields.ShowPrintTitleDialog);
    // "true" is not read as set, so the flag stays False here.
    r = read(QStringLiteral("PrintCaption1=A\r\nShowPrintTitleDialog=true\r\n"));
    EXPECT_FALSE(r.Fields.ShowPrintTitleDialog);
}

// Each row gives the header lines and then the expected flags: DualScale, CAD colour, white
// background, thick lines, round up, use dual scale, dual scale.
TEST(ProjectHeader, FlagRules)
{
    // DualScale has no program default: a missing or unreadable value gives false, while the other
    // flags take programDefaults.
    const struct
    {
        const char *Lines;
        bool DualScale, CADColor, CADBonW, ThickLines, RoundUp, UseDual, Dual;
    } cases[] = {
        // missing keys: the program defaults
        {"", false, false, false, true, true, true, false},
        // only "1" sets the dual-scale flag; the integer flags read " 1" as 1 too
        {"DualScale=1\r\n", true, false, false, true, true, true, false},
        {"DualScale=true\r\n", false, false, false, true, true, true, false},
        {"DualScale= 1\r\n", false, false, false, true, true, true, false},
        {"DefaultCADColor=1\r\nCADWhiteBackground=1\r\nDefaultCADThickLines=0\r\n", false, true, true, false, true,
         true, false},
        // the white background is read like the colour flag, so 0 means colours on black
        {"CADWhiteBackground=0\r\n", false, false, false, true, true, true, false},
        {"DefaultRound Up=0\r\nDefaultUseDualScale=0\r\nDefaultDualScale=1\r\n", false, false, false, true, false,
         false, true},
        // "DefaultRoundUp" without the space is another key
        {"DefaultRoundUp=0\r\n", false, false, false, true, true, true, false},
        {"DefaultCADColor=yes\r\nDefaultRound Up=2\r\n", false, false, false, true, false, true, false},
    };
    for (const auto &c : cases) {
        const TProjectFields f = read(QString::fromLatin1(c.Lines)).Fields;
        SCOPED_TRACE(c.Lines);
        EXPECT_EQ(f.DualScale, c.DualScale);
        EXPECT_EQ(f.ProjectCADColor, c.CADColor);
        EXPECT_EQ(f.ProjectCADBonW, c.CADBonW);
        EXPECT_EQ(f.ProjectCADThickLines, c.ThickLines);
        EXPECT_EQ(f.ProjectRoundUp, c.RoundUp);
        EXPECT_EQ(f.UseDualScaleProject, c.UseDual);
        EXPECT_EQ(f.DualScaleProject, c.Dual);
    }
}

// With a default of true, an explicit 0 gives false while a missing key gives true, so the key's
// value is read and not only its default.
TEST(ProjectHeader, CADWhiteBackgroundIsRead)
{
    TProjectDefaults d = programDefaults();
    d.DefaultCADBonW = true;
    EXPECT_FALSE(ReadProjectHeader(header(QStringLiteral("CADWhiteBackground=0\r\n")), TProjectFields(), d, Ctl)
                     .Fields.ProjectCADBonW);
    EXPECT_TRUE(ReadProjectHeader(header(QString()), TProjectFields(), d, Ctl).Fields.ProjectCADBonW);
}

// Each row gives the lines and the expected Version, LastDrawing, manager tab, units, rounding and
// whether an update is required.
TEST(ProjectHeader, NumbersAndVersion)
{
    const struct
    {
        const char *Lines;
        int Version, LastDrawing, Tab, Units, Rounding;
        // UpdateRequired is set for versions below 3, including a missing, unreadable or
        // overflowing Version that reads as 0.
        bool UpdateRequired;
    } cases[] = {
        {"", 0, -1, 0, 3, 2, true},
        {"Version=2\r\n", 2, -1, 0, 3, 2, true},
        {"Version=3\r\nLastDrawing=4\r\nLast Manager Tab=1\r\nProjectUnits=2\r\nDefaultLengthRounding=0\r\n", 3, 4,
         1, 2, 0, false},
        {"version=3\r\nLASTDRAWING=2\r\n", 3, 2, 0, 3, 2, false},
        // the first line of a name wins
        {"Version=3\r\nVersion=1\r\nLastDrawing=x\r\nLastDrawing=5\r\n", 3, -1, 0, 3, 2, false},
        {"Version=three\r\nProjectUnits=\r\n", 0, -1, 0, 3, 2, true},
        {"Version=99999999999\r\n", 0, -1, 0, 3, 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Lines);
        const TProjectHeaderRead r = read(QString::fromLatin1(c.Lines));
        EXPECT_EQ(r.Texts.Version, c.Version);
        EXPECT_EQ(r.Fields.LastDrawing, c.LastDrawing);
        EXPECT_EQ(r.Fields.DwgMgrVisibleTab, c.Tab);
        EXPECT_EQ(r.Fields.ProjectUnits, c.Units);
        EXPECT_EQ(r.Fields.ProjectLengthRounding, c.Rounding);
        EXPECT_EQ(r.Fields.UpdateRequired, c.UpdateRequired);
    }
}

// A key's value is everything after the first '=', with spaces kept and an empty value read as
// empty.
TEST(ProjectHeader, TextsAreTheValuesBehindTheFirstEquals)
{
    const TProjectHeaderRead r = read(QStringLiteral("JOB=A=B\r\nLocation=\r\nMeasurement= m \r\n"));
    EXPECT_EQ(r.Texts.Job, QStringLiteral("A=B"));
    EXPECT_EQ(r.Texts.Location, QString());
    EXPECT_EQ(r.Texts.Measurement, QStringLiteral(" m "));
}

// The current fields carry a drawing index, dual scale and a cleared title flag that must all be
// replaced.
TEST(ProjectHeader, WithoutTheMarkerIsANewProjectOfThisControl)
{
    TProjectFields current;
    current.LastDrawing = 6;
    current.DualScale = true;
    current.UpdateRequired = true;
    current.DwgMgrVisibleTab = 2;
    current.ShowPrintTitleDialog = false;
    // No marker is present, so the Job and Version lines are ignored.
    const TProjectHeaderRead r = ReadProjectHeader(QStringLiteral("Job=x\r\nVersion=1"), current, programDefaults(), Ctl);
    EXPECT_EQ(r.Texts.Job, QString());
    EXPECT_EQ(r.Texts.Version, 3);
    EXPECT_EQ(r.Texts.CreationVersion, 0x0A000000u);
    EXPECT_EQ(r.Fields.CreationVersion, Ctl);
    EXPECT_EQ(r.Fields.LastDrawing, -1);
    EXPECT_FALSE(r.Fields.DualScale);
    EXPECT_TRUE(r.Fields.ShowPrintTitleDialog);
    EXPECT_EQ(r.Fields.ProjectUnits, 3);
    EXPECT_EQ(r.Fields.PrintCaption3, QStringLiteral("Estimator"));
    EXPECT_FALSE(r.Fields.ProjectCADColor);
    // Not part of a header without the marker.
    EXPECT_TRUE(r.Fields.UpdateRequired);
    EXPECT_EQ(r.Fields.DwgMgrVisibleTab, 2);
}

// A full stored text: one default header line, the marker, the keys, then whatever Part2 holds.
QString data(const QString &Keys, const QString &Part2)
{
    return QStringLiteral("Project sheet\r\n//Drawing Data//\r\n") + Keys + Part2;
}

const QString Part2 = QStringLiteral("//Drawing Data Part 2//\r\n");

// Two folder lines follow the part 2 marker, then the three drawing records; LastDrawing selects
// the current record.
TEST(ProjectData, HandsOverFolderLinesAndDrawingRecordsAfterThePart2Marker)
{
    const TProjectData d =
        ReadProjectData(data(QStringLiteral("Job=J\r\nVersion=3\r\nPathCount=2\r\nDrawingCount=3\r\nLastDrawing=1\r\n"
                                            "Created With Version=9.0.1.14\r\n"),
                             Part2 + QStringLiteral("p0\r\np1\r\nd0\r\nd1\r\nd2\r\n")));
    EXPECT_TRUE(d.HasMarker);
    EXPECT_EQ(d.DefaultHeader, QStringLiteral("Project sheet\r\n"));
    EXPECT_EQ(d.Texts.Job, QStringLiteral("J"));
    EXPECT_EQ(d.Texts.CreationVersion, 0x0900010Eu);
    EXPECT_EQ(d.PathLines, (QStringList{QStringLiteral("p0"), QStringLiteral("p1")}));
    EXPECT_EQ(d.DrawingLines, (QStringList{QStringLiteral("d0"), QStringLiteral("d1"), QStringLiteral("d2")}));
    EXPECT_EQ(d.DrawingIndex, 1);
    EXPECT_FALSE(d.UpdateRequired);
}

// Without the marker, the whole text is the default header and no key or record is taken from it.
TEST(ProjectData, WithoutMarkerIsOnlyTheDefaultHeader)
{
    const QString text = QStringLiteral("Job=J\r\nVersion=3\r\nDrawingCount=1\r\nd0\r\n");
    const TProjectData d = ReadProjectData(text);
    EXPECT_FALSE(d.HasMarker);
    EXPECT_EQ(d.DefaultHeader, text);
    EXPECT_TRUE(d.DrawingLines.isEmpty());
}

// Version 1 requires an update, and no folder lines, drawing records or current drawing are read
// even though the counts and lines are present.
TEST(ProjectData, VersionOneLoadsNoLines)
{
    const TProjectData d =
        ReadProjectData(data(QStringLiteral("Version=1\r\nPathCount=1\r\nDrawingCount=1\r\n"), Part2 + "p\r\nd\r\n"));
    EXPECT_TRUE(d.UpdateRequired);
    EXPECT_TRUE(d.PathLines.isEmpty());
    EXPECT_TRUE(d.DrawingLines.isEmpty());
    EXPECT_FALSE(d.DrawingIndex.has_value());
}

// With three records, 5, -1, an unreadable value and 3 all fall outside 0 to 2, so the first
// record becomes current.
TEST(ProjectData, LastDrawingOutsideTheDrawingsMakesTheFirstCurrent)
{
    for (const char *last : {"5", "-1", "x", "3"}) {
        const TProjectData d = ReadProjectData(
            data(QStringLiteral("Version=2\r\nDrawingCount=3\r\nLastDrawing=") + QLatin1String(last) + "\r\n",
                 Part2 + "d0\r\nd1\r\nd2\r\n"));
        EXPECT_EQ(d.DrawingIndex, 0) << last;
    }
    // With no drawings there is no current index at all.
    const TProjectData none = ReadProjectData(data(QStringLiteral("Version=2\r\nDrawingCount=0\r\n"), Part2));
    EXPECT_FALSE(none.DrawingIndex.has_value());
}

// The counts are present but there is no part 2 marker, so no lines are handed over; the texts are
// still read.
TEST(ProjectData, WithoutThePart2MarkerNoRecordsAreTakenFromTheKeyLines)
{
    const TProjectData d =
        ReadProjectData(data(QStringLiteral("Version=3\r\nPathCount=1\r\nDrawingCount=2\r\nJob=J\r\nLocation=L\r\n"),
                             QString()));
    EXPECT_TRUE(d.PathLines.isEmpty());
    EXPECT_TRUE(d.DrawingLines.isEmpty());
    EXPECT_FALSE(d.DrawingIndex.has_value());
    EXPECT_EQ(d.Texts.Job, QStringLiteral("J"));
}

// The part 2 marker matches in any case, like the header keys.
TEST(ProjectData, Part2MarkerInAnyCase)
{
    const TProjectData d = ReadProjectData(
        data(QStringLiteral("Version=3\r\nDrawingCount=1\r\n"), QStringLiteral("//drawing data PART 2//\r\nd0\r\n")));
    EXPECT_EQ(d.DrawingLines, QStringList{QStringLiteral("d0")});
}

// Each row gives the keys, the lines after the part 2 marker and the expected error message.
TEST(ProjectData, CountsBeyondTheLinesFailBeforeAnyLineIsHandedOver)
{
    // Lines: 0 "Project sheet", 1 marker, 2-4 keys, 5 part 2 marker, then the lines present.
    const struct
    {
        const char *Keys;
        const char *Rest;
        const char *Message;
    } cases[] = {
        {"Version=3\r\nPathCount=3\r\nDrawingCount=0\r\n", "p0\r\np1\r\n", "List index out of bounds (8)"},
        {"Version=3\r\nPathCount=1\r\nDrawingCount=3\r\n", "p0\r\nd0\r\nd1\r\n", "List index out of bounds (9)"},
        {"Version=3\r\nPathCount=0\r\nDrawingCount=999999999\r\n", "d0\r\n", "List index out of bounds (7)"},
        // the part 2 marker is the last line: no folder lines, and the records would start beyond the end
        {"Version=3\r\nPathCount=2\r\nDrawingCount=1\r\n", "", "List index out of bounds (8)"},
    };
    // The reader must throw rather than return partial lines, so reaching ADD_FAILURE means no
    // error was raised.
    for (const auto &c : cases) {
        try {
            ReadProjectData(data(QString::fromLatin1(c.Keys), Part2 + QString::fromLatin1(c.Rest)));
            ADD_FAILURE() << "no error for " << c.Keys;
        } catch (const EListIndexError &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message)) << c.Keys;
        }
    }
}

// A negative PathCount means no folder lines, so the records start right after the part 2 marker.
TEST(ProjectData, NegativeCountsAnnounceNoLines)
{
    const TProjectData d = ReadProjectData(
        data(QStringLiteral("Version=3\r\nPathCount=-3\r\nDrawingCount=1\r\n"), Part2 + QStringLiteral("d0\r\n")));
    EXPECT_TRUE(d.PathLines.isEmpty());
    EXPECT_EQ(d.DrawingLines, QStringList{QStringLiteral("d0")});
    const TProjectData none = ReadProjectData(
        data(QStringLiteral("Version=3\r\nDrawingCount=-2\r\n"), Part2 + QStringLiteral("d0\r\n")));
    EXPECT_TRUE(none.DrawingLines.isEmpty());
}

// The fallback text is kept as the creation version string, while the packed number becomes 0.
TEST(ProjectData, CreationVersionEarlierIsZero)
{
    const TProjectData d = ReadProjectData(
        data(QStringLiteral("Version=3\r\nCreated With Version=Earlier than 9.0.1.14\r\n"), QString()));
    EXPECT_EQ(d.CreationVersion, QStringLiteral("Earlier than 9.0.1.14"));
    EXPECT_EQ(d.Texts.CreationVersion, 0u);
}

} // namespace
