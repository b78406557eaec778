/*
 * Tests the helpers that read and write a takeoff cell's text. RecogniseCellText sorts a cell's
 * text into three outcomes: a new cell (empty or plain text), a stored takeoff whose source it
 * accepts, or neither. ExtractDrawingData cuts out the lines behind the marker. CellTypeText,
 * FactorText and SummariseCell build what the sheet shows, and SummariseCell, ManagerScaleText and
 * CADFactorText are checked to show one factor alike. Most tests run over case tables, either
 * through parameterised suites or with plain loops, and the locale tests change process-wide
 * settings and put them back before they end.
 */
#include "control/cell_texts.h"
#include "core/cell_info.h"
#include "drawings/manager_rules.h"
#include "takeoff/os_takeoff_multi.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QLocale>

#include <clocale>
#include <string>

namespace {

// Every stored text begins with this marker and its CRLF, so the stored texts built here start
// their first line straight behind it.
const QString Marker = QStringLiteral("//Drawing Data//\r\n");

// A cell line with the given number of commas behind its "=".
QString cellLineWithCommas(int Commas)
{
    // With Commas 3 this gives "2,B7=,,,". The count puts an older source's cell line either side
    // of the point where it stops being taken: 25 commas are taken, 24 are not.
    return QStringLiteral("2,B7=") + QString(Commas, QLatin1Char(','));
}

// Builds a three-line stored text: a level-1 sheet line whose fifth field behind "=" is Source,
// then CellLine, then a level-3 line. Each line is ended with CRLF.
QString storedText(const QString &Source, const QString &CellLine)
{
    return Marker + QStringLiteral("1,Sheet1=1,1/8\" = 1',96,4,") + Source + QStringLiteral("\r\n") + CellLine +
           QStringLiteral("\r\n3,0,100,100\r\n");
}

// A level-2 cell line as an "OS" source writes it. When it is recognised, the result holds it
// without its "2," level prefix, which is why the cases compare against mid(2).
const QString OurCellLine = QStringLiteral("2,B7=0,0,10,10,1,255,5,0,0,4,0,0,1/8\" = 1',96,1,0,3");

// One row of the recognition table. Name doubles as the test's name, and CellLine is left empty
// wherever it goes unchecked.
struct RecognitionCase
{
    const char *Name;
    QString Text;
    bool Recognised;
    bool NewCell;
    QString CellLine; // checked when recognised as a stored takeoff
};

class RecognitionTest : public testing::TestWithParam<RecognitionCase>
{
};

TEST_P(RecognitionTest, AnswersAsTheCellTextSays)
{
    const RecognitionCase &c = GetParam();
    const TCellTextKind kind = RecogniseCellText(c.Text);
    EXPECT_EQ(kind.Recognised, c.Recognised);
    EXPECT_EQ(kind.NewCell, c.NewCell);
    // A new cell or an unrecognised text carries no stored cell line, so CellLine is compared only
    // for a recognised stored takeoff.
    if (c.Recognised && !c.NewCell) {
        EXPECT_EQ(kind.CellLine, c.CellLine);
    }
}

std::vector<RecognitionCase> recognitionCases()
{
    const QString ours = OurCellLine.mid(2);
    // Only the empty and plain texts are new cells. A stored text is taken from "OS", or from "V2"
    // with at least 25 commas, while "XL" is refused even with 40. Any break in the level order or
    // the line shapes refuses the text.
    return {
        {"Empty", QString(), true, true, {}},
        {"PlainText", QStringLiteral("Foundation walls"), true, true, {}},
        {"MarkerAlone", QStringLiteral("//Drawing Data//"), false, false, {}},
        {"MarkerAndLineBreak", Marker, false, false, {}},
        {"OneLine", Marker + QStringLiteral("1,Sheet1=1,1/8\" = 1',96,4,OS\r\n"), false, false, {}},
        {"OurSource", storedText(QStringLiteral("OS"), OurCellLine), true, false, ours},
        {"OtherProduct", storedText(QStringLiteral("XL"), cellLineWithCommas(40)), false, false, {}},
        {"OlderSource25Commas", storedText(QStringLiteral("V2"), cellLineWithCommas(25)), true, false,
         QStringLiteral("B7=") + QString(25, QLatin1Char(','))},
        {"OlderSource24Commas", storedText(QStringLiteral("V2"), cellLineWithCommas(24)), false, false, {}},
        // compared as written: "os" is some other source
        {"SourceInOtherCase", storedText(QStringLiteral("os"), cellLineWithCommas(3)), false, false, {}},
        {"FirstLineLevel2", Marker + QStringLiteral("2,x=1,2,3,4,OS\r\n") + OurCellLine, false, false, {}},
        {"SecondLineLevel3", Marker + QStringLiteral("1,Sheet1=1,s,96,4,OS\r\n3,0,1,1\r\n"), false, false, {}},
        {"LevelDigitWithoutComma", Marker + QStringLiteral("1Sheet1=1,s,96,4,OS\r\n") + OurCellLine, false, false, {}},
        // no "=" on the first line: no source, so the cell line must show its commas
        {"FirstLineWithoutEquals", Marker + QStringLiteral("1,1,s,96,4,OS\r\n") + OurCellLine, false, false, {}},
        {"CellLineWithoutEquals", storedText(QStringLiteral("V2"), QStringLiteral("2,") + QString(30, QLatin1Char(','))),
         false, false, {}},
        {"TextBeforeMarkerIgnored", QStringLiteral("1,a=b\r\n2,c\r\n") + storedText(QStringLiteral("OS"), OurCellLine),
         true, false, ours},
        {"BlankLinesDropped",
         Marker + QStringLiteral("\r\n  \r\n1,S=1,s,96,4,OS\r\n\t\r\n\r\n") + OurCellLine + QStringLiteral("\r\n"), true,
         false, ours},
        {"LineFeedsAlone", QStringLiteral("//Drawing Data//\r\n1,S=1,s,96,4,OS\n") + OurCellLine, true, false, ours},
        {"CarriageReturnsAlone", QStringLiteral("//Drawing Data//\r\n1,S=1,s,96,4,OS\r") + OurCellLine, true, false,
         ours},
        // the text starts 18 characters behind the marker: a lone line break there eats the first character
        {"MarkerWithLoneLineFeed", QStringLiteral("//Drawing Data//\n1,S=1,s,96,4,OS\n") + OurCellLine, false, false,
         {}},
        {"SourceIsTheFifthField", Marker + QStringLiteral("1,S=1,s,96,4,V2,OS\r\n") + cellLineWithCommas(2), false,
         false, {}},
    };
}

// The name generator gives each instance its row's Name, so a failing case is reported by name
// rather than by index.
INSTANTIATE_TEST_SUITE_P(Texts, RecognitionTest, testing::ValuesIn(recognitionCases()),
                         [](const testing::TestParamInfo<RecognitionCase> &i) { return std::string(i.param.Name); });

TEST(Recognition, ReadsOnlyTheStartOfAMillionLines)
{
    QString text = storedText(QStringLiteral("OS"), OurCellLine);
    // Each appended line is 7 characters, so a million of them plus the stored text fit the
    // 9,000,000 reserved without regrowing.
    text.reserve(text.size() + 9'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        text += QStringLiteral("3,1,2\r\n");
    // Only the marker and the two lines behind it decide the outcome, so the million level-3 lines
    // leave the result the same as for the short text.
    const TCellTextKind kind = RecogniseCellText(text);
    EXPECT_TRUE(kind.Recognised);
    EXPECT_EQ(kind.CellLine, OurCellLine.mid(2));
}

TEST(ExtractDrawingData, CutsBehindTheMarkerAndDropsBlankLines)
{
    const struct
    {
        QString Text, Body;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("no marker\r\n1,a\r\n"), QString()},
        {QStringLiteral("//Drawing Data//"), QString()},
        {QStringLiteral("before//Drawing Data//\r\n1,a\r\n\r\n \r\n2,b\n3,c\r3,d"),
         QStringLiteral("1,a\r\n2,b\r\n3,c\r\n3,d\r\n")},
        {QStringLiteral("//Drawing Data//\r\n1,a\r\n//Drawing Data//\r\n2,b"),
         QStringLiteral("1,a\r\n//Drawing Data//\r\n2,b\r\n")},
        // the line keeps its own blanks; only blank lines go
        {QStringLiteral("//Drawing Data//\r\n 1,a \r\n"), QStringLiteral(" 1,a \r\n")},
    };
    // The body starts behind the first marker only, so a second marker stays as an ordinary line.
    // Lone LF and lone CR both end a line, each kept line comes back ended with CRLF, and empty or
    // all-blank lines are dropped.
    for (const auto &c : cases)
        EXPECT_EQ(ExtractDrawingData(c.Text), c.Body) << c.Text.toStdString();
}

TEST(CellTypeText, NamesTheFourTakeoffKinds)
{
    EXPECT_EQ(CellTypeText(taCount), QStringLiteral("Count"));
    EXPECT_EQ(CellTypeText(taContLine), QStringLiteral("Cont. Ln."));
    EXPECT_EQ(CellTypeText(taSecLine), QStringLiteral("Sec. Ln."));
    EXPECT_EQ(CellTypeText(taArea), QStringLiteral("Area"));
    // Every action other than the four takeoff kinds, these four included, is named "None".
    for (TTabletAction other : {taNone, taScale, taDisplay, taMoveObject})
        EXPECT_EQ(CellTypeText(other), QStringLiteral("None"));
}

TEST(FactorText, TenSignificantDigitsThenFourDecimals)
{
    const struct
    {
        double Value;
        QChar Decimal;
        const char *Text;
    } cases[] = {
        {1234567.12345, QLatin1Char('.'), "1234567.1230"},
        {1234567.12345, QLatin1Char(','), "1234567,1230"},
        {1.0, QLatin1Char('.'), "1.0000"},
        {0.0, QLatin1Char('.'), "0.0000"},
        {-0.0, QLatin1Char('.'), "0.0000"},
        {96.0, QLatin1Char('.'), "96.0000"},
        {-2.5, QLatin1Char('.'), "-2.5000"},
        {0.00012345, QLatin1Char('.'), "0.0001"},
        // Either side of 10^5, where rounding to the decimals carries into a sixth digit.
        {99999.99996, QLatin1Char('.'), "100000.0000"},
        {-99999.99996, QLatin1Char(','), "-100000,0000"},
        {100000.5, QLatin1Char('.'), "100000.5000"},
        {999999.99999, QLatin1Char('.'), "1000000.0000"},
        {1.0 / 3.0, QLatin1Char('.'), "0.3333"},
        {123456789.987, QLatin1Char('.'), "123456790.0000"},
        {1234567890.4, QLatin1Char('.'), "1234567890.0000"},
        {12345678901.0, QLatin1Char('.'), "1.23456789E10"},
        {1e20, QLatin1Char(','), "1E20"},
    };
    // Worked numbers: 1234567.12345 has seven integer digits, so ten significant digits leave
    // 1234567.123, padded to "1234567.1230". 123456789.987 rounds to 123456790, shown with
    // ".0000". 12345678901.0 needs eleven digits and turns to "1.23456789E10".
    for (const auto &c : cases)
        EXPECT_EQ(FactorText(c.Value, c.Decimal), QString::fromLatin1(c.Text)) << c.Value;
}

// Qt takes the process's locale from the environment, and under a German one the C library writes numbers with a
// comma: the texts take their separator from Decimal alone.
TEST(FactorText, TheProcessLocaleChangesNothing)
{
    // The name is copied into a string because the pointer setlocale returns may be overwritten by
    // the next setlocale call.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/setup generates it)";
    // The destructor puts the saved LC_NUMERIC back when the test body ends, whichever way it
    // ends. The German locale therefore does not leak into later tests.
    struct Restore {
        std::string Locale;
        ~Restore() { std::setlocale(LC_NUMERIC, Locale.c_str()); }
    } restore{before};
    // Under this locale the C library's decimal point is a comma, yet the exponent forms and the
    // fixed form keep the point passed as Decimal.
    EXPECT_EQ(FactorText(1e12, QLatin1Char('.')), QStringLiteral("1E12"));
    EXPECT_EQ(FactorText(1.5e13, QLatin1Char('.')), QStringLiteral("1.5E13"));
    EXPECT_EQ(FactorText(1234567.12345, QLatin1Char('.')), QStringLiteral("1234567.1230"));
    EXPECT_EQ(FactorText(2.5, QLatin1Char(',')), QStringLiteral("2,5000"));
}

// The run under de_DE.UTF-8 (ctest's control_de_DE) must really have that locale, or it tests nothing new.
TEST(ProcessLocale, TheLocaleTheRunAsksForIsInEffect)
{
    // The variable names the locale this run was started under. When it is empty, the run keeps
    // its environment and the check is skipped.
    const QByteArray wanted = qgetenv("TVXL_TEST_LOCALE");
    if (wanted.isEmpty())
        GTEST_SKIP() << "this run keeps the environment's locale";
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), wanted.toStdString());
    // The point of the run is a comma decimal point, so localeconv must report one.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

// One summary row. CellScale and FactorString are the texts SummariseCell must produce for a cell
// built from the other fields.
struct SummaryCase
{
    const char *Name;
    TqzFileType Kind;
    int Units;
    double Factor;
    int DrawingIndex;
    bool Dual;
    QChar Decimal;
    const char *CellScale;
    const char *FactorString;
};

class SummaryTest : public testing::TestWithParam<SummaryCase>
{
};

TEST_P(SummaryTest, ShowsTheFactorDividedForCadDrawings)
{
    const SummaryCase &c = GetParam();
    TNXWCellInfoOS cell(c.Units);
    cell.Units = c.Units;
    cell.DrawingIndex = c.DrawingIndex;
    cell.Scale = QStringLiteral("1/8\" = 1'");
    cell.Factor = c.Factor;
    cell.DualScale = c.Dual;
    cell.ScaleY = QStringLiteral("1/4\" = 1'");
    // The second axis gets half the factor, so a dual cell shows both, joined by "-". For example,
    // 96 gives "96.0000-48.0000".
    cell.FactorY = c.Factor / 2;
    const TCellSummary s = SummariseCell(cell, c.Kind, c.Decimal);
    EXPECT_EQ(s.CellScale, QString::fromUtf8(c.CellScale));
    EXPECT_EQ(s.FactorString, QString::fromUtf8(c.FactorString));
}

// For CAD kinds with a drawing, the factor is divided by 1200 for English units and by 1200 ×
// 3.280833 for metric. So 2400 shows "2.0000", 1800 shows "1,5000" with a Y of "0,7500", and
// DwfMetric's five times the metric divisor shows "5.0000".
INSTANTIATE_TEST_SUITE_P(
    Cells, SummaryTest,
    testing::Values(
        SummaryCase{"RasterEnglish", qzft_LEAD, 1, 1200, 0, false, QLatin1Char('.'), "1/8\" = 1'", "1200.0000"},
        SummaryCase{"CadEnglish", qzft_CAD, 1, 1200, 0, false, QLatin1Char('.'), "1/8\" = 1'", "1.0000"},
        SummaryCase{"DwfEnglish", qzft_CAD2, 3, 2400, 2, false, QLatin1Char('.'), "1/8\" = 1'", "2.0000"},
        SummaryCase{"PdfMetric", qzft_PDF, 2, 100, 0, false, QLatin1Char('.'), "1/8\" = 1'", "100.0000"},
        SummaryCase{"CadMetric", qzft_CAD, 2, 3936.9995999999996, 0, false, QLatin1Char('.'), "1/8\" = 1'",
                    "1.0000"},
        SummaryCase{"DwfMetric", qzft_CAD2, 2, 3936.9995999999996 * 5, 1, false, QLatin1Char('.'), "1/8\" = 1'",
                    "5.0000"},
        // a cell without a drawing is never divided
        SummaryCase{"CadWithoutDrawing", qzft_CAD, 1, 1200, -1, false, QLatin1Char('.'), "1/8\" = 1'", "1200.0000"},
        SummaryCase{"DualRaster", qzft_LEAD, 1, 96, 0, true, QLatin1Char('.'), "1/8\" = 1'-1/4\" = 1'",
                    "96.0000-48.0000"},
        SummaryCase{"DualCad", qzft_CAD, 1, 2400, 0, true, QLatin1Char('.'), "1/8\" = 1'-1/4\" = 1'",
                    "2.0000-1.0000"},
        SummaryCase{"GermanSeparator", qzft_LEAD, 1, 1234567.12345, 0, false, QLatin1Char(','), "1/8\" = 1'",
                    "1234567,1230"},
        SummaryCase{"GermanDual", qzft_CAD, 1, 1800, 0, true, QLatin1Char(','), "1/8\" = 1'-1/4\" = 1'",
                    "1,5000-0,7500"}),
    [](const testing::TestParamInfo<SummaryCase> &i) { return std::string(i.param.Name); });

} // namespace

namespace {

// The digits of a "Factor: 0.0100" label, or of a summary's factor.
QString factorDigits(const QString &Label)
{
    // "Factor: " is 8 characters, so mid(8) leaves just the digits, and a summary's factor passes
    // through as it is.
    return Label.startsWith(QStringLiteral("Factor: ")) ? Label.mid(8) : Label;
}

// One drawing's factor reads the same in the takeoff window, the drawing manager and the sheet: real units (feet or
// metres) per drawing unit for CAD drawings, the stored factor for raster and PDF drawings.
TEST(FactorShown, TheWindowTheManagerAndTheSheetShowOneFactorAlike)
{
    // The default QLocale is saved and set to C so that every factor is written with a point; it
    // is put back after the loop.
    const QLocale was;
    QLocale::setDefault(QLocale::c());
    const struct
    {
        const char *Name;
        TqzFileType Kind;
        int Units;
        double Factor;
        const char *Shown;
    } cases[] = {
        {"metre", qzft_CAD, 2, 1200 * 3.280833, "1.0000"},
        {"centimetre", qzft_CAD, 2, 1200 * 3.280833 * 0.01, "0.0100"},
        {"millimetre", qzft_CAD, 2, 1200 * 3.280833 * 0.001, "0.0010"},
        {"foot", qzft_CAD, 1, 1200, "1.0000"},
        {"inch", qzft_CAD, 1, 100, "0.0833"},
        {"DWF sheet", qzft_CAD2, 1, 1, "0.0008"},
        {"raster", qzft_LEAD, 1, 96, "96.0000"},
        {"PDF metric", qzft_PDF, 2, 100, "100.0000"},
    };
    // Worked numbers: centimetre is 0.01 × the metric divisor, so it shows "0.0100". Inch is 100 /
    // 1200 = 0.0833…, shown as "0.0833", and the DWF sheet's 1 / 1200 shows "0.0008". Raster and
    // PDF factors are shown undivided.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const bool cad = c.Kind == qzft_CAD || c.Kind == qzft_CAD2;
        TNXWCellInfoOS cell(c.Units);
        cell.Units = c.Units;
        cell.DrawingIndex = 0;
        cell.Factor = c.Factor;
        const QString sheet = SummariseCell(cell, c.Kind, QLatin1Char('.')).FactorString;
        // The manager's label starts with "Factor: ", which factorDigits strips before the
        // comparison.
        const QString manager =
            factorDigits(ManagerScaleText(QString(), QString(), c.Factor, 0, cad, c.Units, false).Factor);
        EXPECT_EQ(sheet.toStdString(), c.Shown);
        EXPECT_EQ(manager.toStdString(), c.Shown);
        // Only the two CAD kinds have a CAD factor text, so the third view is checked only for
        // them.
        if (cad) {
            EXPECT_EQ(factorDigits(CADFactorText(c.Factor, c.Units)).toStdString(), c.Shown);
        }
    }
    QLocale::setDefault(was);
}

// The sheet names a raster or PDF row's scale by its factor; a CAD row's drawing unit stands.
TEST(ScaleShown, TheSheetNamesTheScaleTheFactorIs)
{
    const struct
    {
        TqzFileType Kind;
        int Units;
        const char *Stored;
        double Factor;
        const char *Shown;
    } cases[] = {
        {qzft_PDF, 1, "1/8\"", 88.79, "1\" = 7.4'"},   // AutoScaled before names told the truth
        {qzft_PDF, 1, "1/8\"", 96, "1/8\""},
        {qzft_LEAD, 1, "Nonstandard", 59.46, "1\" = 4.96'"},
        {qzft_PDF, 2, "1:100", 100, "1:100"},
        {qzft_CAD, 2, "centimeter", 1200 * 3.280833 * 0.01, "centimeter"},
        {qzft_CAD, 1, "foot", 1200, "foot"},
    };
    // A raster or PDF row whose factor fits its stored name keeps that name, as 96 does with 1/8".
    // Other factors are named as an inch-to-feet scale, while CAD rows always show their stored
    // unit.
    for (const auto &c : cases) {
        TNXWCellInfoOS cell(c.Units);
        cell.Units = c.Units;
        cell.DrawingIndex = 0;
        cell.Scale = QString::fromUtf8(c.Stored);
        cell.Factor = c.Factor;
        EXPECT_EQ(SummariseCell(cell, c.Kind, QLatin1Char('.')).CellScale.toStdString(), c.Shown) << c.Stored;
        // What is stored is read as it was.
        EXPECT_EQ(cell.Scale.toStdString(), c.Stored);
    }
}

} // namespace
