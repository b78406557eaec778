// The stored takeoff text: what the workbook keeps of a cell, read back into the project and written again.
#include "draw_list_fixture.h"

#include "core/drawing_numbers.h"
#include "core/stored_text.h"
#include "platform/vcl/interaction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

const QString CRLF = QStringLiteral("\r\n");

class StoredText : public DrawListTest
{
protected:
    void SetUp() override
    {
        DrawListTest::SetUp();
        List.Version = 4;
        List.SetScale(QStringLiteral("1/4\""));
        List.SetFactor(48);
        List.SetTabletAction(taContLine);
        List.AddPoint(0, 0, daMove);
        List.AddPoint(300, 0, daLine);
        List.AddPoint(300, 12.25, daLine);
    }

    // A second engine on a project that holds the same drawing.
    struct Reader
    {
        TNXWDrawingListOS Drawings;
        TestDrawList List;
        std::vector<QString> Missing;
        Reader()
        {
            Drawings.AddDrawingEntry(QStringLiteral("plan.tif"), 1, 100, 100, 1000, 1000, -1);
            List.SetDrawingList(&Drawings);
            List.SetOnMessageEvent([this](const QString &Caption, const QString &Text, TMsgDlgType, TMsgDlgButtons,
                                          qint32, TMsgDlgBtn, qint32 &, void *) {
                Missing.push_back(Caption + QLatin1Char('|') + Text);
            });
        }
        TNXWCustomCellList &Cells() { return *Drawings.celllist(); }
    };
};

TEST_F(StoredText, CompressWritesOneBlockOfTheCurrentCell)
{
    const QString body = List.compressDrawing();
    const QStringList lines = body.split(CRLF);
    ASSERT_EQ(lines.size(), 6); // four lines and the empty text after the last CR LF
    EXPECT_EQ(lines[0], QStringLiteral("1,=1,1/4\",48,4,OS"));
    EXPECT_EQ(lines[1], QStringLiteral("2,") + Cell().CellInfo().MakeCellInfoString());
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2,B7=")));
    EXPECT_EQ(lines[2], QStringLiteral("3,1,0,0"));
    EXPECT_EQ(lines[4], QStringLiteral("3,3,300,12.250"));
    EXPECT_TRUE(body.endsWith(CRLF));
}

TEST_F(StoredText, CompressEdgeCases)
{
    // A cell without points: the level-1 and level-2 lines only.
    List.SetSRC(QStringLiteral("C3"));
    EXPECT_EQ(List.compressDrawing().count(CRLF), 2);
    // A drawing without cells: the level-1 line alone.
    Cell().Clear();
    EXPECT_EQ(List.compressDrawing(), QStringLiteral("1,=1,1/4\",48,4,OS\r\n"));
    // No current drawing: nothing.
    TNXWDrawingListOS empty;
    List.SetDrawingList(&empty);
    EXPECT_EQ(List.compressDrawing(), QString());
    List.SetDrawingList(nullptr);
    EXPECT_EQ(List.compressDrawing(), QString());
}

TEST_F(StoredText, RoundTripKeepsCellAndPoints)
{
    const QString body = List.compressDrawing();
    Reader r;
    r.List.Append(body, QStringLiteral("Sheet1!$B$7"));
    ASSERT_EQ(r.Cells().Count(), 1);
    EXPECT_EQ(r.Cells().CellString(), Cell().CellString());
    EXPECT_EQ(r.List.CurrentList()->Text(), Points().Text());
    EXPECT_EQ(r.List.Version, 4);
    r.List.SetFactor(48);
    EXPECT_EQ(r.List.compressDrawing(), body);
    // Appending it again outside ClearCells/CellsLoaded replaces the cell.
    r.List.Append(body, QStringLiteral("Sheet1!$B$7"));
    EXPECT_EQ(r.Cells().Count(), 1);
    EXPECT_EQ(r.List.CurrentList()->Count(), 3);
    // Between them every appended cell is added.
    r.List.ListCleared = true;
    r.List.Append(body, QStringLiteral("Sheet1!$B$7"));
    EXPECT_EQ(r.Cells().Count(), 2);
}

TEST_F(StoredText, ReplacedCellIsParsedAtOnce)
{
    // The same cell stored again in green: a later setter must not write the old red back over the new line.
    Reader r;
    r.List.Append(List.compressDrawing(), QStringLiteral("B7"));
    List.SetLineColor(0x00FF00);
    r.List.Append(List.compressDrawing(), QStringLiteral("B7"));
    EXPECT_EQ(r.Cells().LineColor(), 0x00FF00);
    r.List.SetRounding(2);
    EXPECT_EQ(r.Cells().LineColor(), 0x00FF00);
    r.Cells().SetCellIndex(0);
    EXPECT_EQ(r.Cells().LineColor(), 0x00FF00);
    EXPECT_EQ(r.Cells().Rounding(), 2);
}

TEST_F(StoredText, HeaderLinesAndVersions)
{
    Reader r;
    // "Scale=" first: nothing is read, not even the version.
    r.List.Version = 7;
    r.List.Append(QStringLiteral("Scale=1\r\n1,=1,,0,4,OS\r\n"), QStringLiteral("B7"));
    EXPECT_EQ(r.List.Version, 7);
    EXPECT_EQ(r.Cells().Count(), 0);
    // A level-0 line sets job, location and version; the level-1 line's version wins.
    r.List.Append(QStringLiteral("0,Tower|Level 3|3\r\n1,=1,,0,4,OS\r\n"), QStringLiteral("B7"));
    EXPECT_EQ(r.List.Job, QStringLiteral("Tower"));
    EXPECT_EQ(r.List.Location, QStringLiteral("Level 3"));
    EXPECT_EQ(r.List.Version, 4);
    r.List.Append(QStringLiteral("0,J|L|x\r\n"), QStringLiteral("B7"));
    EXPECT_EQ(r.List.Version, 1); // not a number
    // Fewer than four fields after "=": version 1.
    r.List.Append(QStringLiteral("1,=1,,0\r\n"), QStringLiteral("B7"));
    EXPECT_EQ(r.List.Version, 1);
}

TEST_F(StoredText, OlderTextsNameTheirDrawingByFileAndPage)
{
    Reader r;
    // Field 14 is the file, field 25 (the last) the page.
    QStringList f;
    for (int k = 1; k <= 25; ++k)
        f << QStringLiteral("0");
    f[13] = QStringLiteral("C:\\plans\\level2.tif");
    f[24] = QStringLiteral("3");
    const QString body = QStringLiteral("1,=1,,0,1,OS\r\n2,D9=") + f.join(QLatin1Char(',')) +
                         QStringLiteral("\r\n3,2,10,10\r\n");
    r.List.Append(body, QStringLiteral("D9"));
    ASSERT_EQ(r.Drawings.Count(), 2);
    EXPECT_EQ(r.Drawings.DrawingNo(), 1);
    EXPECT_EQ(r.Drawings.FileName(), QStringLiteral("C:\\plans\\level2.tif"));
    EXPECT_EQ(r.Drawings.Page(), 3);
    EXPECT_EQ(r.Cells().CellRef(), QStringLiteral("D9"));
    EXPECT_EQ(r.Cells().DrawingIndex(), 1);
    EXPECT_EQ(r.List.CurrentList()->Text(), QStringLiteral("2,10,10\r\n"));
    // The same drawing again is found, not added.
    r.List.Append(body, QStringLiteral("D10"));
    EXPECT_EQ(r.Drawings.Count(), 2);
    EXPECT_EQ(r.Cells().Count(), 2);
}

// A stored text names its drawing by the number in the drawing's record, so a cell still finds its drawing after an
// earlier drawing was deleted, and is written back naming the same number.
TEST_F(StoredText, ACellFindsItsDrawingByNumberAfterAnEarlierOneWasDeleted)
{
    Reader r;
    r.Drawings.AddDrawingEntry(QStringLiteral("a.tif"), 1, 100, 100, 10, 10, -1);
    r.Drawings.AddDrawingEntry(QStringLiteral("b.tif"), 1, 100, 100, 10, 10, -1);
    const int number = DrawingNumberAt(r.Drawings, 2);
    ASSERT_GE(number, 2);
    r.Drawings.Delete(0);
    ASSERT_EQ(DrawingNumberAt(r.Drawings, 1), number) << "b keeps its number";
    // The cell's text as it was written while b stood third.
    QStringList lines = List.compressDrawing().split(CRLF);
    const qsizetype eq = lines[1].indexOf(QLatin1Char('='));
    QStringList fields = lines[1].mid(eq + 1).split(QLatin1Char(','));
    fields[26] = QString::number(number);
    lines[1] = lines[1].left(eq + 1) + fields.join(QLatin1Char(','));
    const QString body = lines.join(CRLF);
    r.List.Append(body, QStringLiteral("B7"));
    EXPECT_TRUE(r.Missing.empty());
    EXPECT_EQ(r.Drawings.getCellCount(0), 0);
    EXPECT_EQ(r.Drawings.getCellCount(1), 1);
    EXPECT_EQ(r.Drawings.DrawingNo(), 1);
    // Inside the project the cell names b's place; its text names b's number again.
    EXPECT_EQ(r.Drawings.celllist()->DrawingIndex(), 1);
    EXPECT_EQ(r.List.compressDrawing(), body);
    // A number no drawing holds is missing, never another drawing.
    fields[26] = QStringLiteral("7");
    lines[1] = lines[1].left(eq + 1) + fields.join(QLatin1Char(','));
    r.List.Append(lines.join(CRLF), QStringLiteral("B8"));
    EXPECT_EQ(r.Missing.size(), 1u);
    EXPECT_EQ(r.Drawings.getCellCount(0) + r.Drawings.getCellCount(1), 1);
}

TEST_F(StoredText, DrawingNumberOutOfRangeIsMissingNotFiledElsewhere)
{
    Reader r;
    r.Drawings.AddDrawingEntry(QStringLiteral("second.tif"), 1, 100, 100, 10, 10, -1);
    r.Drawings.SetDrawingNo(0);
    // The cell names drawing 5 of a project of two.
    Cell().SetDrawingIndex(5);
    const QString body = List.compressDrawing();
    r.List.Append(body, QStringLiteral("B7"));
    EXPECT_EQ(r.Drawings.getCellCount(0), 0);
    EXPECT_EQ(r.Drawings.getCellCount(1), 0);
    ASSERT_EQ(r.Missing.size(), 1u);
    EXPECT_EQ(r.Missing[0], QStringLiteral("Missing Information|The default cell containing drawing information "
                                           "appears to be missing. Tallyvane is unable to correctly process takeoff "
                                           "cell B7."));
    EXPECT_TRUE(r.List.DefaultCellMessageShown());
    r.List.Append(body, QStringLiteral("B7"));
    EXPECT_EQ(r.Missing.size(), 1u); // once until the next Empty
    r.List.Empty();
    r.List.Append(body, QStringLiteral("B7"));
    EXPECT_EQ(r.Missing.size(), 2u);

    // Drawing 1 is filed into drawing 1, whichever drawing was current.
    Cell().SetDrawingIndex(1);
    r.List.Append(List.compressDrawing(), QStringLiteral("B7"));
    EXPECT_EQ(r.Drawings.getCellCount(1), 1);
    EXPECT_EQ(r.Drawings.getCellCount(0), 0);
}

// Where the reader's missing-drawing message goes: the route the owner handed when it is set, else the message
// event, else the application's own box while somebody can answer one, else the log of hidden messages. Each way
// tells it once until the next Empty, and a box waits for its OK.
TEST_F(StoredText, MissingInformationGoesToTheRouteTheHandlerTheBoxOrTheLog)
{
    Cell().SetDrawingIndex(5);
    const QString body = List.compressDrawing();
    const QString caption = QStringLiteral("Missing Information");
    const QString text = QStringLiteral("The default cell containing drawing information appears to be missing. "
                                        "Tallyvane is unable to correctly process takeoff cell B7.");
    enum class Way { Handler, Route, Box, Log };
    const struct
    {
        const char *Name;
        bool Handler, Route, Interactive;
        Way Expected;
    } cases[] = {
        {"handler and route", true, true, true, Way::Route},
        {"handler, nobody at the screen", true, false, false, Way::Handler},
        {"route only", false, true, true, Way::Route},
        {"neither", false, false, true, Way::Box},
        {"neither, nobody at the screen", false, false, false, Way::Log},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Reader r;
        QStringList handler, route, boxes;
        const auto record = [](QStringList &To, TMsgDlgType ErrorType) {
            return [&To, ErrorType](const QString &Caption, const QString &Text, TMsgDlgType Type,
                                    TMsgDlgButtons Buttons, qint32, TMsgDlgBtn, qint32 &, void *) {
                EXPECT_EQ(Type, ErrorType);
                EXPECT_EQ(Buttons, TMsgDlgButtons{mbOK});
                To << Caption + QLatin1Char('|') + Text;
            };
        };
        r.List.SetOnMessageEvent(c.Handler ? TNXWMessageDialogEvent(record(handler, mtError)) : nullptr);
        if (c.Route)
            r.List.OnReaderMessage = record(route, mtError);
        // Any message box that shows is read and answered, so a box where none belongs fails instead of waiting.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&boxes] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                    boxes << box->windowTitle() + QLatin1Char('|') + box->text() +
                                 (box->icon() == QMessageBox::Critical ? QString() : QStringLiteral(" (not an error)"));
                    box->button(QMessageBox::Ok)->click();
                }
        });
        watch.start(5);
        interaction::TakeMessages();
        interaction::SetInteractive(c.Interactive);
        r.List.Append(body, QStringLiteral("B7"));
        r.List.Append(body, QStringLiteral("B7"));
        interaction::SetInteractive(true);
        const QStringList logged = interaction::TakeMessages();

        const QStringList once{caption + QLatin1Char('|') + text};
        EXPECT_EQ(handler, c.Expected == Way::Handler ? once : QStringList());
        EXPECT_EQ(route, c.Expected == Way::Route ? once : QStringList());
        EXPECT_EQ(boxes, c.Expected == Way::Box ? once : QStringList());
        EXPECT_EQ(logged, c.Expected == Way::Log ? QStringList{caption + QStringLiteral(": ") + text} : QStringList());
        // The cell is not filed anywhere, whoever was told.
        EXPECT_EQ(r.Drawings.getCellCount(0), 0);
    }
}

TEST_F(StoredText, ShortLinesAfterACellAddNoPoint)
{
    Reader r;
    const QString cell = List.compressDrawing().split(CRLF).at(1);
    r.List.Append(QStringLiteral("1,=1,,0,4,OS\r\n") + cell + QStringLiteral("\r\n3\r\nx\r\n3,2,5,5\r\n"),
                  QStringLiteral("B7"));
    EXPECT_EQ(r.List.CurrentList()->Text(), QStringLiteral("2,5,5\r\n"));
}

TEST_F(StoredText, MalformedLevelRaisesAndFilesNothingAfter)
{
    Reader r;
    const QString body = QStringLiteral("9,x\r\n1,=1,,0,4,OS\r\n2,B7=\r\n3,2,1,1\r\n");
    try {
        r.List.Append(body, QStringLiteral("Sheet1!$B$7"));
        FAIL() << "no exception";
    } catch (const eDrawListException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid drawing format in cell B7 on line 1 of 4 - \"9,x\"."));
    }
    EXPECT_EQ(r.Cells().Count(), 0);
    // Without a reference the key is empty, which leaves two blanks.
    try {
        r.List.Load(QStringLiteral("1,=1,,0,4,OS\r\nzz\r\nzzz\r\n"));
        FAIL() << "no exception";
    } catch (const eDrawListException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid drawing format in cell  on line 3 of 3 - \"zzz\"."));
    }
}

TEST_F(StoredText, BadInputTakesDefaultsAndLeavesOtherCellsAlone)
{
    Reader r;
    r.List.Append(List.compressDrawing(), QStringLiteral("C3"));
    const QString c3 = r.Cells().CellString();
    const QString c3Points = r.List.CurrentList()->Text();

    // Missing fields and non-numbers read as defaults (drawing 0); point lines are kept as written.
    r.List.Append(QStringLiteral("1,=x,y,z,4,OS\r\n2,B7=a,b,c\r\n3,q,r,s\r\n"), QStringLiteral("B7"));
    ASSERT_EQ(r.Cells().Count(), 2);
    EXPECT_EQ(r.Cells().CellRef(), QStringLiteral("B7"));
    EXPECT_EQ(r.List.CurrentList()->Strings(0), QStringLiteral("q,r,s"));
    EXPECT_EQ(r.List.LastPoint(), (TNXWRealPoint{}));

    // A broken text for B7 after a good block: the exception names it, C3 stays as it was.
    EXPECT_THROW(r.List.Append(QStringLiteral("1,=1,,0,4,OS\r\n2,B7=\r\n#garbage\r\n"), QStringLiteral("B7")),
                 eDrawListException);
    r.Cells().FindCellInfo(QStringLiteral("C3"));
    EXPECT_EQ(r.Cells().CellString(), c3);
    EXPECT_EQ(r.List.CurrentList()->Text(), c3Points);

    // An empty text removes its own cell only; for a cell the drawing does not hold it changes nothing.
    r.Cells().FindCellInfo(QStringLiteral("C3"));
    r.List.Append(QString(), QStringLiteral("Z99"));
    EXPECT_EQ(r.Cells().Count(), 2);
    EXPECT_EQ(r.Cells().CellRef(), QStringLiteral("C3"));
    // Removing another cell leaves the current one current, so that its takeoff goes on and is written back.
    r.List.Append(QString(), QStringLiteral("B7"));
    EXPECT_EQ(r.Cells().Count(), 1);
    ASSERT_TRUE(r.Cells().HasCurrentCell());
    EXPECT_EQ(r.Cells().CellRef(), QStringLiteral("C3"));
    EXPECT_EQ(r.List.CurrentList()->Text(), c3Points);
    EXPECT_TRUE(r.List.compressDrawing().contains(QStringLiteral("\r\n2,") + c3 + QStringLiteral("\r\n")));
    // Removing the current cell leaves none current.
    r.List.Append(QString(), QStringLiteral("C3"));
    EXPECT_EQ(r.Cells().Count(), 0);
    EXPECT_EQ(r.List.CurrentList(), nullptr);
}

TEST_F(StoredText, HugePointCountsAreRead)
{
    QString body = QStringLiteral("1,=1,,0,4,OS\r\n") + List.compressDrawing().split(CRLF).at(1) + CRLF;
    for (int k = 0; k < 20000; ++k)
        body += QStringLiteral("3,3,%1,%2\r\n").arg(k).arg(k % 7);
    Reader r;
    r.List.Append(body, QStringLiteral("B7"));
    EXPECT_EQ(r.List.CurrentList()->Count(), 20000);
}

TEST(StoredTextHeader, WhatTheControlDoes)
{
    const QString body = QStringLiteral("1,=1,,0,4,OS\r\n");
    EXPECT_EQ(MakeDrawingData(body), QStringLiteral("//Drawing Data//\r\n1,=1,,0,4,OS\r\n"));
    // 32,760 characters with the header are allowed, one more is not.
    const QString fits = QString(MaxDrawingDataLength - 18, QLatin1Char('3'));
    EXPECT_EQ(MakeDrawingData(fits).size(), MaxDrawingDataLength);
    try {
        MakeDrawingData(fits + QLatin1Char('3'));
        FAIL() << "no exception";
    } catch (const eDwgTooLargeException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Drawing data is larger than allowed. Try breaking the measurement "
                                              "into several parts"));
    }
    // Back: the header and its break go, blank lines too; without the header there is nothing.
    EXPECT_EQ(DrawingDataBody(QStringLiteral("//Drawing Data//\r\n1,=1\r\n   \r\n\r\n2,B7=\n3,1,0,0")),
              QStringLiteral("1,=1\r\n2,B7=\r\n3,1,0,0\r\n"));
    EXPECT_EQ(DrawingDataBody(QStringLiteral("//Drawing Data//\n1,=1")), QStringLiteral("1,=1\r\n"));
    EXPECT_EQ(DrawingDataBody(QStringLiteral("1,=1\r\n2,B7=")), QString());
    EXPECT_EQ(SplitBodyLines(QStringLiteral("a\r\nb\rc\nd\r\n")), (QStringList{"a", "b", "c", "d"}));
}

// Line breaks are found a block of characters at a time: every kind of break at every place in and across the
// blocks, a CR LF split between two of them, breaks back to back and none at the end, each against a plain reading.
TEST(StoredTextLines, BreaksAnywhereInTheBodySplitAsOneByOne)
{
    const auto plain = [](const QString &Body) {
        QStringList lines;
        qsizetype start = 0;
        for (qsizetype k = 0; k < Body.size(); ++k) {
            if (Body[k] != QLatin1Char('\r') && Body[k] != QLatin1Char('\n'))
                continue;
            lines << Body.mid(start, k - start);
            if (Body[k] == QLatin1Char('\r') && k + 1 < Body.size() && Body[k + 1] == QLatin1Char('\n'))
                ++k;
            start = k + 1;
        }
        if (start < Body.size())
            lines << Body.mid(start);
        return lines;
    };
    const QString filler = QStringLiteral("3,1,1200,\u00e9900,x,y,z,3,1,1200,900");
    for (const QString &brk : {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"),
                              QStringLiteral("\n\r"), QStringLiteral("\r\n\r\n")}) {
        for (int at = 0; at <= 33; ++at) {
            for (const bool tail : {false, true}) {
                const QString body = filler.left(at) + brk + filler.mid(at) + (tail ? brk : QString());
                SCOPED_TRACE(QString(body).replace(QLatin1Char('\r'), QLatin1String("<CR>"))
                                 .replace(QLatin1Char('\n'), QLatin1String("<LF>"))
                                 .toStdString());
                EXPECT_EQ(SplitBodyLines(body), plain(body));
            }
        }
    }
    EXPECT_EQ(SplitBodyLines(QString()), QStringList());
    EXPECT_EQ(SplitBodyLines(filler + filler), QStringList{filler + filler});
}

} // namespace

namespace {

// The level-1 line carries the current cell's scale and factor, whatever the draw list's own copies hold.
TEST_F(StoredText, LevelOneLineCarriesTheCurrentCellsScaleAndFactor)
{
    Cell().SetScale(QStringLiteral("1/8\""));
    Cell().SetFactor(96);
    EXPECT_TRUE(List.compressDrawing().startsWith(QStringLiteral("1,=1,1/8\",96,4,OS\r\n")));
}

} // namespace

namespace {

// What a read left behind: every drawing's cell lines with their points, the current drawing and cell, the level-0
// and level-1 values, the messages sent and the exception raised, with line breaks shown as \r and \n.
QString readResult(const QString &Body, const QString &Key, bool ListCleared)
{
    TNXWDrawingListOS drawings;
    drawings.AddDrawingEntry(QStringLiteral("plan.tif"), 1, 100, 100, 1000, 1000, -1);
    drawings.AddDrawingEntry(QStringLiteral("second.tif"), 1, 100, 100, 1000, 1000, -1);
    TestDrawList list;
    list.SetDrawingList(&drawings);
    QString out;
    list.SetOnMessageEvent([&out](const QString &Caption, const QString &Text, TMsgDlgType, TMsgDlgButtons, qint32,
                                  TMsgDlgBtn, qint32 &, void *) {
        out += QStringLiteral("msg ") + Caption + QLatin1Char('|') + Text + QLatin1Char('\n');
    });
    list.ListCleared = ListCleared;
    // Read twice: the second read of the same text replaces (or, between ClearCells and CellsLoaded, adds).
    for (int pass = 0; pass < 2; ++pass) {
        try {
            list.Append(Body, Key);
        } catch (const eDrawListException &e) {
            out += QStringLiteral("raised ") + e.Message() + QLatin1Char('\n');
        }
    }
    out += QStringLiteral("version %1 job %2 location %3 drawing %4\n")
               .arg(list.Version)
               .arg(list.Job, list.Location)
               .arg(drawings.DrawingNo());
    for (int d = 0; d < drawings.Count(); ++d) {
        const TNXWCellListOS *cells = drawings.getCells(d);
        out += QStringLiteral("drawing %1 current %2\n").arg(d).arg(cells->CellIndex());
        for (int c = 0; c < cells->Count(); ++c) {
            out += QStringLiteral(" cell ") + cells->Strings(c) + QLatin1Char('\n');
            if (const TListObject *o = cells->Objects(c))
                if (const TNXWPointList *points = const_cast<TListObject *>(o)->AsPointList())
                    out += QStringLiteral("  points ") + points->Text() + QLatin1Char('\n');
        }
    }
    out.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return out;
}

// The reader of stored texts, over texts that take each of its paths: every line break, short and blank lines,
// headers, older texts, bad drawing numbers, malformed levels, several cells in one text.
TEST(StoredTextReading, TextsReadAsBefore)
{
    const QString cell = QStringLiteral(
        "2,C5=3109,4291,1173,2031,3166432,5,2,0,7,0,1/4\",48,2,RFU,,,-1.000,,,,,,0,,0,0,0,1,,1,3,1,FF,,0,0,0,1,0,0,,0,4");
    const QString cellOn1 = QStringLiteral(
        "2,C6=1,2,3,4,12611584,3,2,0,1,0,1/8\",96,3,RFU,,,2.500,,,,,,1,,15,2,1,1,,1,1,0,0F,,10,20,1,0,0,,,,4");
    struct Case
    {
        QString body, key;
        bool cleared;
        QString expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("1,=1,1/4\",48,4,OS\r\n") + cell + QStringLiteral("\r\n3,1,3109,1173\r\n3,3,4291,1173\r\n"),
         QStringLiteral("Sheet1!$C$5"), false,
         QStringLiteral(
             "version 4 job  location  drawing 0\n"
             "drawing 0 current 0\n"
             " cell C5=3109,4291,1173,2031,3166432,5,2,0,7,0,1/4\",48,2,RFU,,,-1.000,,,,,,0,,0,0,0,1,,1,3"
             ",1,FF,,0,0,0,1,0,0,,0,4\n"
             "  points 1,3109,1173\\r\n"
             "3,4291,1173\\r\n"
             "\n"
             "drawing 1 current 0\n")},
        {QStringLiteral("1,=1,1/4\",48,4,OS\n") + cell + QStringLiteral("\n3,1,3109,1173\r3,3,4291,1173"),
         QStringLiteral("C5"), true,
         QStringLiteral(
             "version 4 job  location  drawing 0\n"
             "drawing 0 current 1\n"
             " cell C5=3109,4291,1173,2031,3166432,5,2,0,7,0,1/4\",48,2,RFU,,,-1.000,,,,,,0,,0,0,0,1,,1,3"
             ",1,FF,,0,0,0,1,0,0,,0,4\n"
             "  points 1,3109,1173\\r\n"
             "3,4291,1173\\r\n"
             "\n"
             " cell C5=3109,4291,1173,2031,3166432,5,2,0,7,0,1/4\",48,2,RFU,,,-1.000,,,,,,0,,0,0,0,1,,1,3"
             ",1,FF,,0,0,0,1,0,0,,0,4\n"
             "  points 1,3109,1173\\r\n"
             "3,4291,1173\\r\n"
             "\n"
             "drawing 1 current 0\n")},
        {QStringLiteral("0,Tower|Level 3|2\r\n\r\n1,=1,,0,4,OS\r\n\r\n12\r\n") + cellOn1 +
             QStringLiteral("\r\n3\r\n3,\r\n\r\n3,2,5,5\r\n30,1,2\r\n3,x\r\n") + cell + QStringLiteral("\r\n3,2,7,7\r\n"),
         QStringLiteral("'My Sheet'!$C$6"), false,
         QStringLiteral(
             "version 4 job Tower location Level 3 drawing 0\n"
             "drawing 0 current 0\n"
             " cell C6=3109,4291,1173,2031,3166432,5,2,0,7,0,1/4\",48,2,RFU,,,-1.000,,,,,,0,,0,0,0,1,,1,3"
             ",1,FF,,0,0,0,1,0,0,,0,4\n"
             "  points 2,7,7\\r\n"
             "\n"
             "drawing 1 current 0\n"
             " cell C6=1,2,3,4,12611584,3,2,0,1,0,1/8\",96,3,RFU,,,2.500,,,,,,1,,15,2,1,1,,1,1,0,0F,,10,2"
             "0,1,0,0,,,,4\n"
             "  points 2,5,5\\r\n"
             ",1,2\\r\n"
             "x\\r\n"
             "\n")},
        {QStringLiteral("1,=1,,0,4,OS\r\n2,B7\r\n3,2,1,1\r\n2,B8=1,2\r\n"), QStringLiteral("B7"), false,
         QStringLiteral(
             "version 4 job  location  drawing 0\n"
             "drawing 0 current 2\n"
             " cell B7\n"
             "  points 2,1,1\\r\n"
             "\n"
             " cell B7\n"
             "  points 2,1,1\\r\n"
             "\n"
             " cell B7=1,2,-1,-1,0,0,0,0,0,0,,0,1,RFU,,,-1.000,,,,,,0,,0,0,0,1,,1,3,1,,,0,0,0,0,0,0,,0,4"
             "\n"
             "  points \n"
             "drawing 1 current 0\n")},
        {QStringLiteral("1,=1,,0,4,OS\r\n2,B7=0,0,0,0,0,2,0,0,0,0,,0,2,RFU,,,-1,,,,,,0,,0,0, 1\r\n3,2,1,1\r\n"),
         QStringLiteral("B7"), false,
         QStringLiteral(
             "version 4 job  location  drawing 1\n"
             "drawing 0 current 0\n"
             "drawing 1 current 0\n"
             " cell B7=0,0,0,0,0,2,0,0,0,0,,0,2,RFU,,,-1,,,,,,0,,0,0, 1\n"
             "  points 2,1,1\\r\n"
             "\n")},
        {QStringLiteral("1,=1,,0,4,OS\r\n2,B7=0,0,0,0,0,2,0,0,0,0,,0,2,RFU,,,-1,,,,,,0,,0,0,7\r\n3,2,1,1\r\n"),
         QStringLiteral("B7"), false,
         QStringLiteral(
             "msg Missing Information|The default cell containing drawing information appears to be miss"
             "ing. Tallyvane is unable to correctly process takeoff cell B7.\n"
             "version 4 job  location  drawing 1\n"
             "drawing 0 current 0\n"
             "drawing 1 current 0\n")},
        {QStringLiteral("1,=1,,0,4,OS\r\n2,B7=0,0,0,0,0,2,0,0,0,0,,0,2,RFU,,,-1,,,,,,0,,0,0,-1\r\n"),
         QStringLiteral("B7"), false,
         QStringLiteral(
             "msg Missing Information|The default cell containing drawing information appears to be miss"
             "ing. Tallyvane is unable to correctly process takeoff cell B7.\n"
             "version 4 job  location  drawing 1\n"
             "drawing 0 current 0\n"
             "drawing 1 current 0\n")},
        {QStringLiteral("1,=1,,0,4,OS\r\n2,B7=0,0,0,0,0,2,0,0,0,0,,0,2,RFU,,,-1,,,,,,0,,0,0,1x\r\n3,2,1,1\r\n"),
         QStringLiteral("B7"), false,
         QStringLiteral(
             "version 4 job  location  drawing 0\n"
             "drawing 0 current 0\n"
             " cell B7=0,0,0,0,0,2,0,0,0,0,,0,2,RFU,,,-1,,,,,,0,,0,0,1x\n"
             "  points 2,1,1\\r\n"
             "\n"
             "drawing 1 current 0\n")},
        {QStringLiteral("1,=1,,0,1,OS\r\n2,D9=0,0,0,0,0,2,0,0,0,0,0,0,0,C:\\plans\\level2.tif,0,0,0,0,0,0,0,0,0,0,3\r\n"
                        "3,2,10,10\r\n"),
         QStringLiteral("D9"), false,
         QStringLiteral(
             "version 1 job  location  drawing 2\n"
             "drawing 0 current 0\n"
             "drawing 1 current 0\n"
             "drawing 2 current 0\n"
             " cell D9=0,0,0,0,0,2,0,0,0,0,0,0,0,RFU,,,0.000,,,,,,0,,3,0,2,1,,1,3,1,,,0,0,0,0,0,0,,0,4\n"
             "  points 2,10,10\\r\n"
             "\n")},
        {QStringLiteral("1,=1,,0,4,OS\r\n3,2,1,1\r\n"), QStringLiteral("B7"), false,
         QStringLiteral(
             "raised Invalid drawing format in cell B7 on line 2 of 2 - \"3,2,1,1\".\n"
             "raised Invalid drawing format in cell B7 on line 2 of 2 - \"3,2,1,1\".\n"
             "version 4 job  location  drawing 1\n"
             "drawing 0 current 0\n"
             "drawing 1 current 0\n")},
        {QStringLiteral("1,=1,,0,4,OS\r\n") + cell + QStringLiteral("\r\n3,2,1,1\r\nzz9\r\n"), QStringLiteral("C5"),
         false,
         QStringLiteral(
             "raised Invalid drawing format in cell C5 on line 4 of 4 - \"zz9\".\n"
             "raised Invalid drawing format in cell C5 on line 4 of 4 - \"zz9\".\n"
             "version 4 job  location  drawing 0\n"
             "drawing 0 current 0\n"
             " cell C5=3109,4291,1173,2031,3166432,5,2,0,7,0,1/4\",48,2,RFU,,,-1.000,,,,,,0,,0,0,0,1,,1,3"
             ",1,FF,,0,0,0,1,0,0,,0,4\n"
             "  points 2,1,1\\r\n"
             "\n"
             "drawing 1 current 0\n")},
        {QStringLiteral("1,=2,1:50,50,3\r\n") + cell + QStringLiteral("\r\n1,=1,,0,4,OS\r\n") + cellOn1 +
             QStringLiteral("\r\n3,1,0,0\r\n"),
         QStringLiteral("C6"), false,
         QStringLiteral(
             "version 4 job  location  drawing 1\n"
             "drawing 0 current 0\n"
             " cell C6=3109,4291,1173,2031,3166432,5,2,0,7,0,1/4\",48,2,RFU,,,-1.000,,,,,,0,,0,0,0,1,,1,3"
             ",1,FF,,0,0,0,1,0,0,,0,4\n"
             "  points \n"
             "drawing 1 current 0\n"
             " cell C6=1,2,3,4,12611584,3,2,0,1,0,1/8\",96,3,RFU,,,2.500,,,,,,1,,15,2,1,1,,1,1,0,0F,,10,2"
             "0,1,0,0,,,,4\n"
             "  points 1,0,0\\r\n"
             "\n")},
        {QStringLiteral("1,=1\r\n2,B7=\r\n"), QString(), false,
         QStringLiteral(
             "version 1 job  location  drawing 2\n"
             "drawing 0 current 0\n"
             "drawing 1 current 0\n"
             "drawing 2 current 1\n"
             " cell B7=-1,-1,-1,-1,0,0,0,0,0,0,,0,1,RFU,,,-1.000,,,,,,0,,0,0,2,1,,1,3,1,,,0,0,0,0,0,0,,0"
             ",4\n"
             "  points \n"
             " cell B7=-1,-1,-1,-1,0,0,0,0,0,0,,0,1,RFU,,,-1.000,,,,,,0,,0,0,2,1,,1,3,1,,,0,0,0,0,0,0,,0"
             ",4\n"
             "  points \n")},
        {QStringLiteral("Scale=1\r\n1,=1,,0,4,OS\r\n") + cell, QStringLiteral("C5"), false,
         QStringLiteral(
             "version 0 job  location  drawing 1\n"
             "drawing 0 current 0\n"
             "drawing 1 current 0\n")},
        {QStringLiteral("1,=1,,0,4,OS\r\n2,Ä1=0,0,0,0,0,2,0,0,0,0,Maßstab,1.5,2,RFU,,,-1,,,,,,0,,0,0,1\r\n3,2,½,1\r\n"),
         QStringLiteral("Ä1"), false,
         QStringLiteral(
             "version 4 job  location  drawing 1\n"
             "drawing 0 current 0\n"
             "drawing 1 current 0\n"
             " cell Ä1=0,0,0,0,0,2,0,0,0,0,Maßstab,1.5,2,RFU,,,-1,,,,,,0,,0,0,1\n"
             "  points 2,½,1\\r\n"
             "\n")},
        {QStringLiteral("\r\n\n\r1,=1,,0,4,OS\r\r\n\n") + cell + QStringLiteral("\r\n\r\n3,2,1,1\n\n"), QStringLiteral("C5"),
         false,
         QStringLiteral(
             "version 4 job  location  drawing 0\n"
             "drawing 0 current 0\n"
             " cell C5=3109,4291,1173,2031,3166432,5,2,0,7,0,1/4\",48,2,RFU,,,-1.000,,,,,,0,,0,0,0,1,,1,3"
             ",1,FF,,0,0,0,1,0,0,,0,4\n"
             "  points 2,1,1\\r\n"
             "\n"
             "drawing 1 current 0\n")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readResult(c.body, c.key, c.cleared), c.expected) << c.body.toStdString();
}

} // namespace
