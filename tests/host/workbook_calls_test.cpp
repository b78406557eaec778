// The members the workbook calls, in their order, against a control library that answers fixed values and records
// every call: opening a sheet, a takeoff on the empty row, printing the selected rows, and a control that refuses
// the project.
#include "host/workbook_window.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QItemSelectionModel>
#include <QTableWidget>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <algorithm>

#include <ostream>

// Calls are shown as their text when a comparison fails.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class WorkbookCallsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        previous = qgetenv("TVXL_LIBRARY");
        qputenv("TVXL_LIBRARY", TVXL_RECORDING_CONTROL);
        void *lib = dlopen(TVXL_RECORDING_CONTROL, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        log = reinterpret_cast<const char *(*)()>(dlsym(lib, "rc_log"));
        reset = reinterpret_cast<void (*)()>(dlsym(lib, "rc_reset"));
        fail = reinterpret_cast<void (*)(const char *)>(dlsym(lib, "rc_fail"));
        ASSERT_TRUE(log && reset && fail);
        reset();

        TSheetProject p;
        p.Header = QStringLiteral("//Drawing Data//\r\nSource=OS\r\nJob=Old\r\nDrawingCount=2\r\n");
        p.Folders = QStringLiteral("/a/\r\n");
        p.Drawings << QStringLiteral("one.tif,1,0=0") << QStringLiteral("two.tif,1,0=1");
        p.Rows << TSheetRow{QStringLiteral("C5"), QStringLiteral("Floor"), 10.0, QStringLiteral("Area"), {}, {},
                            QStringLiteral("T5")}
               << TSheetRow{QStringLiteral("C6"), QStringLiteral("Not measured"), {}, {}, {}, {}, {}}
               << TSheetRow{QStringLiteral("C7"), QStringLiteral("Doors"), 9.0, QStringLiteral("Count"), {}, {},
                            QStringLiteral("T7")};
        sheet = dir.filePath(QStringLiteral("sheet.json"));
        QFile f(sheet);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(WriteSheet(p));
        f.close();
        window = std::make_unique<TWorkbookWindow>();
        QString error;
        ASSERT_TRUE(window->StartControl(&error)) << error.toStdString();
    }

    void TearDown() override
    {
        window.reset();
        if (previous.isEmpty())
            qunsetenv("TVXL_LIBRARY");
        else
            qputenv("TVXL_LIBRARY", previous);
    }

    // The calls recorded since the last look, less the reads the drawing list beside the sheet makes to show the
    // drawings and which one a row is on: they only show what the control holds.
    QStringList calls()
    {
        QStringList lines = QString::fromUtf8(log()).split(QChar(0x1e), Qt::SkipEmptyParts);
        reset();
        static const QStringList shown{QStringLiteral("get Hidden "), QStringLiteral("get VisibleDrawingName "),
                                       QStringLiteral("get VisibleDescription "),
                                       QStringLiteral("method IsTallyvaneCell "),
                                       QStringLiteral("get AbsoluteDrawingIndex")};
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString &l) {
                                       return std::any_of(shown.begin(), shown.end(),
                                                          [&l](const QString &p) { return l.startsWith(p); });
                                   }),
                    lines.end());
        return lines;
    }

    // The project texts read back after a call.
    static QStringList readBack()
    {
        return {QStringLiteral("get DefaultHeader"), QStringLiteral("get PathData"), QStringLiteral("get DrawingCount"),
                QStringLiteral("get DrawingInfo 0")};
    }

    QByteArray previous;
    const char *(*log)() = nullptr;
    void (*reset)() = nullptr;
    void (*fail)(const char *) = nullptr;
    QTemporaryDir dir;
    QString sheet;
    std::unique_ptr<TWorkbookWindow> window;
};

TEST_F(WorkbookCallsTest, OpeningASheetHandsTheProjectBackThenReloadsEveryCell)
{
    calls();
    QString error;
    ASSERT_TRUE(window->OpenProject(sheet, &error)) << error.toStdString();
    const QString data = QStringLiteral("//Drawing Data//\r\nSource=OS\r\nJob=Old\r\nPathCount=1\r\nDrawingCount=2\r\n"
                                        "//Drawing Data Part 2//\r\n/a/\r\none.tif,1,0=0\r\ntwo.tif,1,0=1\r\n");
    EXPECT_EQ(calls(), QStringList({QStringLiteral("method digitize_setVersion 1.0.0.0|0"),
                                    QStringLiteral("put DefaultHeader //Drawing Data//\r\nSource=OS\r\nJob=Old\r\n"
                                                   "DrawingCount=2\r\n"),
                                    QStringLiteral("put DefaultData ") + data, QStringLiteral("put PathData /a/\r\n"),
                                    QStringLiteral("put DrawingInfo 0|one.tif,1,0=0"),
                                    QStringLiteral("put DrawingInfo 1|two.tif,1,0=1"), QStringLiteral("method ClearCells"),
                                    QStringLiteral("method Append C5|T5"), QStringLiteral("method Append C6|"),
                                    QStringLiteral("method Append C7|T7"), QStringLiteral("method CellsLoaded"),
                                    QStringLiteral("method ApplyDefaults")}) +
                            readBack());
    // What the control holds now is what the sheet keeps.
    EXPECT_EQ(window->Project().Header, QStringLiteral("//Drawing Data//\r\nSource=OS\r\nJob=Read back\r\n"));
    EXPECT_EQ(window->Project().Drawings, QStringList({QStringLiteral("record 0")}));
    EXPECT_FALSE(window->Modified());
}

// A takeoff on the empty row: its cell is selected and put on the chosen drawing, measured, and read back.
TEST_F(WorkbookCallsTest, ATakeoffOnTheEmptyRowSelectsItsCellAndReadsItBack)
{
    ASSERT_TRUE(window->OpenProject(sheet));
    calls();
    window->SelectRow(3);
    EXPECT_EQ(window->Digitize("digitize_ContLen"), 1);
    // The new row goes on the drawing chosen beside the sheet (the first, as nothing else was chosen).
    EXPECT_EQ(window->ChosenDrawing(), 0);
    EXPECT_EQ(calls(), QStringList({QStringLiteral("put SRC C8"), QStringLiteral("put VisibleDrawingIndex 0"),
                                    QStringLiteral("method digitize_ContLen 0.000000"), QStringLiteral("get DrawingData"),
                                    QStringLiteral("get CellType"), QStringLiteral("get CellScale"),
                                    QStringLiteral("get FactorString")}) +
                           readBack());
    ASSERT_EQ(window->Project().Rows.size(), 4);
    const TSheetRow &r = window->Project().Rows.at(3);
    EXPECT_EQ(r.Reference, QStringLiteral("C8"));
    EXPECT_EQ(r.Quantity, 12.5);
    EXPECT_EQ(r.StoredText, QStringLiteral("//Drawing Data//\r\n1,=1,1/4\",48,4,OS\r\n"));
    EXPECT_EQ(r.Type, QStringLiteral("Area"));
    EXPECT_EQ(r.Factor, QStringLiteral("48.0000"));
    EXPECT_EQ(window->NewRowReference(), QStringLiteral("C9"));
    EXPECT_TRUE(window->Modified());
}

// Only the selected rows that hold a takeoff are printed, each after its cell is selected.
TEST_F(WorkbookCallsTest, PrintGathersTheSelectedRowsTakeoffs)
{
    ASSERT_TRUE(window->OpenProject(sheet));
    QTableWidget *s = window->Sheet();
    s->clearSelection();
    for (int row : {0, 1, 2})
        s->selectionModel()->select(s->model()->index(row, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    calls();
    EXPECT_EQ(window->Print(), 1);
    // First every printed row is checked against its drawing's scale (the same here, so none is measured again).
    QStringList made = calls();
    EXPECT_FALSE(made.join(QLatin1Char('\n')).contains(QStringLiteral("digitize_ChangeScale")));
    made = made.mid(made.indexOf(QStringLiteral("method Print_Initiate")));
    EXPECT_EQ(made, QStringList({QStringLiteral("method Print_Initiate"), QStringLiteral("method Print_Setup"),
                                    QStringLiteral("put SRC C5"), QStringLiteral("method Print_Append T5"),
                                    QStringLiteral("put SRC C7"), QStringLiteral("method Print_Append T7"),
                                    QStringLiteral("method digitize_Print")}) +
                           readBack());
}

// A control that refuses the project: nothing of the new sheet opens, and the control gets the sheet on screen back.
TEST_F(WorkbookCallsTest, AProjectTheControlRefusesOpensNothing)
{
    ASSERT_TRUE(window->OpenProject(sheet));
    TSheetProject other = window->Project();
    other.Rows.removeLast();
    other.Rows[0].StoredText = QStringLiteral("other");
    const QString otherSheet = dir.filePath(QStringLiteral("other.json"));
    QFile f(otherSheet);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(WriteSheet(other));
    f.close();
    calls();
    fail("DefaultData");
    QString error;
    EXPECT_FALSE(window->OpenProject(otherSheet, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("DefaultData: refused"))) << error.toStdString();
    EXPECT_EQ(window->FileName(), QFileInfo(sheet).absoluteFilePath());
    EXPECT_EQ(window->Project().Rows.size(), 3);
    const QStringList made = calls();
    // The refused project went as far as its data; then the sheet on screen was handed to the control again.
    const qsizetype again = made.lastIndexOf(QStringLiteral("method digitize_setVersion 1.0.0.0|0"));
    ASSERT_GT(again, 0);
    EXPECT_TRUE(made.at(again - 1).startsWith(QStringLiteral("put DefaultData"))) << made.join('\n').toStdString();
    const QStringList rehanded = made.mid(again);
    EXPECT_TRUE(rehanded.contains(QStringLiteral("method Append C5|T5")));
    EXPECT_TRUE(rehanded.contains(QStringLiteral("method Append C7|T7")));
    EXPECT_TRUE(rehanded.contains(QStringLiteral("method ApplyDefaults")));
    EXPECT_TRUE(made.filter(QStringLiteral("Append C5|other")).isEmpty());
}

// A sheet that cannot be written is named in the message, not the temporary file the rewrite starts with, and it
// stays as unsaved as it was.
TEST_F(WorkbookCallsTest, AFailedSaveNamesTheSheet)
{
    QString error;
    ASSERT_TRUE(window->OpenProject(sheet, &error)) << error.toStdString();
    QFile blocker(dir.filePath(QStringLiteral("not a folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString target = dir.filePath(QStringLiteral("not a folder/sheet.json"));
    const bool wasModified = window->Modified();
    EXPECT_FALSE(window->SaveProject(target, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot save the sheet \"%1\".").arg(target))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral(".tmp"))) << error.toStdString();
    EXPECT_EQ(window->Modified(), wasModified);
}

} // namespace
