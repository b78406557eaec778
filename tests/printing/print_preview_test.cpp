// The takeoff print preview over the sample plan: its settings, scale list, page and status, the font check, and
// pages printed into PDF files read back with poppler's tools, against the preview's own mapping of the drawing.

#include "printing/print_dialogs.h"
#include "printing/print_option_dialogs.h"
#include "platform/uipack/edits.h"
#include "printing/print_preview_os.h"
#include "printing/cad_preview.h"

#include "core/stored_text.h"
#include "fixtures/dxf_writer.h"
#include "fixtures/sample_plan.h"
#include "fixtures/sample_takeoffs.h"
#include "platform/common/scope_guard.h"
#include "platform/pdf/pdf_renderer.h"
#include "platform/vcl/screen.h"
#include "ui/style_sets.h"
#include "support/help_pages.h"
#include "support/modal.h"
#include "support/estimate_model.h"
#include "support/pdf_readback.h"
#include "support/small_screen.h"
#include "support/test_env.h"
#include "platform/cad/load.h"
#include "ui/draw_list_n.h"
#include "viewers/dxf_viewer_base.h"
#include "viewers/raster_viewer.h"

#include <gtest/gtest.h>

#include <QStatusBar>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

using tvxlfixtures::PlanSpec;

// The answers a user would give the system's dialogs.
struct FakeDialogs : TPrintDialogs {
    bool SetupOk = false;
    int SetupIndex = 0;
    int SetupCalls = 0;
    bool FontOk = false;
    QFont Font;
    QFont FontShown;
    QString Pdf;
    QStringList PdfShown;
    bool PrinterSetup(QWidget *, int &PrinterIndex) override
    {
        ++SetupCalls;
        if (SetupOk)
            PrinterIndex = SetupIndex;
        return SetupOk;
    }
    bool ChooseFont(QWidget *, QFont &F) override
    {
        FontShown = F;
        if (FontOk)
            F = Font;
        return FontOk;
    }
    bool PdfFileName(QWidget *, QString &FileName) override
    {
        PdfShown << FileName;
        if (Pdf.isEmpty())
            return false;
        FileName = Pdf;
        return true;
    }
};

const QImage &samplePlan()
{
    static const QImage plan = tvxlfixtures::RenderPlan(PlanSpec{});
    return plan;
}

bool darkNear(const QImage &img, QPoint at, int radius = 1)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (img.rect().contains(p) && qGray(img.pixel(p)) < 110)
                return true;
        }
    return false;
}

// A dark pixel within two pixels of a line running through a point, looked for a little way along it: a takeoff's
// hatching printed over the line may hide the few pixels it crosses.
bool darkAlong(const QImage &img, QPoint at, Qt::Orientation line)
{
    for (int along = -12; along <= 12; along += 4)
        if (darkNear(img, at + (line == Qt::Vertical ? QPoint(0, along) : QPoint(along, 0)), 2))
            return true;
    return false;
}

// A pixel of the takeoff's colour near a point: the colour's strongest channel clearly above the others (the
// printed lines are thin and mixed with the drawing under them).
enum class Hue { Red, Green, Blue };
bool colourNear(const QImage &img, QPoint at, Hue hue, int radius)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (!img.rect().contains(p))
                continue;
            const QRgb c = img.pixel(p);
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            const bool match = hue == Hue::Red     ? r - g > 50 && r - b > 50
                               : hue == Hue::Green ? g - r > 50 && g - b > 50
                                                   : b - r > 50 && b - g > 20;
            if (match)
                return true;
        }
    return false;
}

// A page of a printed PDF rendered back through Qt PDF at dpi; null when it cannot be read.
QImage renderWithQtPdf(const QString &fileName, int page, int dpi)
{
    PdfPageRenderer renderer;
    if (!renderer.LoadFile(fileName) || page > renderer.PageCount())
        return QImage();
    const QSizeF points = renderer.PageSize(page);
    return renderer
        .Render(page, dpi, QSize(int(std::lround(points.width() * dpi / 72)), int(std::lround(points.height() * dpi / 72))))
        .convertToFormat(QImage::Format_RGB32);
}

bool isHue(QRgb c, Hue hue)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    return hue == Hue::Red     ? r - g > 50 && r - b > 50
           : hue == Hue::Green ? g - r > 50 && g - b > 50
                               : b - r > 50 && b - g > 20;
}

// The bounding box of the pixels of a hue within radius of a point.
QRect hueBox(const QImage &img, QPoint at, Hue hue, int radius)
{
    QRect box;
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
        for (int x = at.x() - radius; x <= at.x() + radius; ++x)
            if (img.rect().contains(x, y) && isHue(img.pixel(x, y), hue))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The room is red-orange, the wall run blue and the doors green.
const Hue kRoomColour = Hue::Red;
const Hue kWallRunColour = Hue::Blue;
const Hue kDoorColour = Hue::Green;
// The wall run's straight part, away from the door symbols on it.
const TNXWRealPoint kRunStraight{2700, 2340};
// A point on the north exterior wall and the vertices the tests look for.
const TNXWRealPoint kWall{3000, 1150};
const TNXWRealPoint kRunCorner{4300, 2340};
const TNXWRealPoint kRunMiddle{3000, 2340};
const TNXWRealPoint kRoomInside{3700, 1600};
const TNXWRealPoint kDoors[] = {{3100, 2165}, {2275, 2340}, {4300, 2215}, {3400, 2953}};

class PrintPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        fIni = fDir.filePath("user.ini");
        imaging::Bitmap b;
        b.SetImage(samplePlan());
        b.SetResolution(200, 200);
        fImage.SetBitmapHdl(b);
        fImage.UpdateDrawingBitmap();
        fViewer.SetLEADImage(&fImage);
        fViewer.resize(600, 400);
        fViewer.show();
        QCoreApplication::processEvents();
        fViewer.RestoreToFullSize();
    }

    void TearDown() override
    {
        if (fPreview)
            fPreview->close();
        fPreview.reset();
    }

    TfrmAdvPrintPrvwOSM &makePreview(bool withTakeoffs = true)
    {
        fPreview = std::make_unique<TfrmAdvPrintPrvwOSM>();
        TfrmAdvPrintPrvwOSM &p = *fPreview;
        p.SetINIFile(fIni);
        p.SetINISection("Print Preview");
        p.SetUseINI(true);
        p.Dialogs = &fDialogs;
        p.OnShowMessage = [this](const QString &caption, const QString &text, TMsgDlgType) {
            fMessages << caption + ": " + text;
        };
        p.Initialize();
        p.PrintClear();
        p.SetPrintUnits(1);
        p.SetPrintScale("1/4\"");
        p.SetPrintFactor(48);
        p.SetUseStyles(false);
        TNXWAdvDrawListN &dl = p.DrawList();
        dl.setDrawingFileInfo(fPlanName, 1, 200, 200, 7200, 4800);
        if (withTakeoffs) {
            dl.ListCleared = true;
            for (const tvxlfixtures::SampleTakeoff &t : tvxlfixtures::SampleTakeoffs())
                p.PrintAppend(DrawingDataBody(t.StoredText), t.Ref);
            dl.ListCleared = false;
        }
        p.SetJob("Sample House");
        p.SetLocation("Lot 7");
        p.SetMeasurement("Floor, walls, doors");
        p.SetFileType(qzft_LEAD);
        p.SetLEADViewer(&fViewer);
        EXPECT_TRUE(p.LoadDrawingFile(fPlanName, 1, 0));
        return p;
    }

    void show(TfrmAdvPrintPrvwOSM &p)
    {
        p.show();
        QCoreApplication::processEvents();
    }

    void selectScale(TfrmAdvPrintPrvwOSM &p, const QString &text)
    {
        const int index = p.cmbScale->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        p.cmbScale->setCurrentIndex(index);
        p.cmbScaleClick();
    }

    // Where the printed page puts a drawing point, in pixels of the PDF page rendered at dpi: the source
    // rectangle fills the page above the title block from the top, inside the half-inch margins.
    QPoint onPaper(const TfrmAdvPrintPrvwOSM &p, TNXWRealPoint P, int dpi, int ppi = 300) const
    {
        const TFRect s = p.PaintBox().SourceRect();
        const QRect view = FitViewToSource(QRect(0, 0, p.fPageWidth * ppi / p.iPPIX,
                                                 p.fPageHeight * ppi / p.iPPIY - ppi),
                                           s.Right - s.Left, s.Bottom - s.Top);
        const double f = view.width() / (s.Right - s.Left);
        const double x = view.left() + std::nearbyint((P.X - s.Left) * f);
        const double y = view.top() + std::nearbyint((P.Y - s.Top) * f);
        return QPoint(int(std::lround(0.5 * dpi + x * dpi / ppi)), int(std::lround(0.5 * dpi + y * dpi / ppi)));
    }

    QImage printToPdf(TfrmAdvPrintPrvwOSM &p, const QString &name)
    {
        fDialogs.Pdf = fDir.filePath(name);
        QTest::mouseClick(p.sbPDF, Qt::LeftButton);
        return tvxltest::RenderPdfPage(fDialogs.Pdf, 1, 100);
    }

    QTemporaryDir fDir;
    QString fIni;
    const QString fPlanName = QStringLiteral("/plans/sample plan.tif");
    TScreenOverride fScreen{TScreenInfo{QSize(1280, 1000), 96, QRect(0, 0, 1280, 1000)}};
    PrinterListOverride fNoPrinter{{}};
    FakeDialogs fDialogs;
    QStringList fMessages;
    TNXWLEADImage fImage;
    TNXWLEADViewer fViewer;
    std::unique_ptr<TfrmAdvPrintPrvwOSM> fPreview;
};

TEST_F(PrintPreviewTest, ThePlanFixtureHasTheWallsTheTestsLookFor)
{
    EXPECT_TRUE(darkNear(samplePlan(), QPoint(int(kWall.X), int(kWall.Y)), 0));
    EXPECT_FALSE(darkNear(samplePlan(), QPoint(int(kRoomInside.X), int(kRoomInside.Y)), 3));
}

TEST_F(PrintPreviewTest, ShowingLaysOutThePageAndChoosesTheInitialScale)
{
    TfrmAdvPrintPrvwOSM &p = makePreview();
    show(p);
    EXPECT_EQ(p.Caption(), "Tallyvane XL Print Preview");
    EXPECT_EQ(p.iPPIX, 600);
    EXPECT_EQ(p.fPageWidth, 4500);
    EXPECT_EQ(p.fPageHeight, 6000);
    EXPECT_EQ(p.fTitleBlockRect.left(), 0);
    EXPECT_TRUE(p.StatusPanel1->text().startsWith("Paper: "));
    EXPECT_TRUE(p.StatusPanel1->text().endsWith(" (Portrait)"));
    EXPECT_TRUE(p.StatusPanel0->text().startsWith("Drawing: "));
    // The list shows the architectural table from its last row to its first.
    const TScaleInfoArray &table = ArchitecturalScales();
    QStringList expected;
    for (int row = 26; row >= 0; --row)
        if (!table[row].Scale.isEmpty())
            expected << table[row].Scale;
    QStringList shown;
    for (int i = 0; i < p.cmbScale->count(); ++i)
        shown << p.cmbScale->itemText(i);
    EXPECT_EQ(shown, expected);
    // The takeoffs span 63 ft across: 1/8" = 1'-0" (60 ft on 7.5 in) is too small, the next row holds them.
    const TInitialScale initial = InitialPrintScale(table, p.fPrintFactor - 1e-9);
    EXPECT_EQ(p.fPrintScale, initial.Text);
    EXPECT_GT(p.fPrintFactor, 96);
    EXPECT_EQ(p.cmbScale->currentText(), p.fPrintScale);
    EXPECT_EQ(p.fOldIndex, p.cmbScale->currentIndex());
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join("\n").toStdString();
}

// The whole sheet is shown on any screen and after the window is narrowed: its bar wraps into more rows on a
// narrow window (a small screen, a large scaling), and the sheet is laid out again for the room that is left.
TEST_F(PrintPreviewTest, TheWholeSheetIsShownOnASmallScreenAndInANarrowWindow)
{
    // What the window shows of its sheet: the printable area with the margin strips around it, all inside the page
    // panel, and the page panel inside the window.
    const auto sheetFaults = [](TfrmAdvPrintPrvwOSM &p) {
        QStringList faults;
        const QRect page = p.pnlPage->geometry();
        if (!p.rect().contains(page))
            faults << QStringLiteral("page panel %1,%2 %3x%4 outside the window %5x%6")
                          .arg(page.x()).arg(page.y()).arg(page.width()).arg(page.height())
                          .arg(p.width()).arg(p.height());
        for (QWidget *w : {p.pnlMarginTop, p.pnlMarginBottom, p.pnlMarginLeft, p.pnlMarginRight,
                           p.pnlPrintableArea})
            if (!QRect(QPoint(0, 0), page.size()).contains(w->geometry()))
                faults << w->objectName() + QStringLiteral(" outside the page panel");
        const QRect area = p.pnlPrintableArea->geometry();
        if (area.right() >= p.pnlMarginRight->x() || area.bottom() >= p.pnlMarginBottom->y())
            faults << QStringLiteral("printable area under a margin strip");
        return faults;
    };
    struct Case
    {
        const char *Name;
        QSize Screen;
    };
    for (const Case c : {Case{"1366x768", QSize(1366, 768)}, Case{"960x540 (1920x1080 at 200 %)", QSize(960, 540)},
                         Case{"683x384 (1366x768 at 200 %)", QSize(683, 384)}}) {
        SCOPED_TRACE(c.Name);
        const TScreenOverride screen{TScreenInfo{c.Screen, 96, QRect(QPoint(0, 0), c.Screen)}};
        TfrmAdvPrintPrvwOSM &p = makePreview();
        show(p);
        EXPECT_LE(p.height(), c.Screen.height());
        // The status bar below the sheet is inside the window, whose bottom is on the screen.
        EXPECT_TRUE(p.rect().contains(p.StatusBar1->geometry()));
        EXPECT_LE(p.y() + p.height(), c.Screen.height());
        // On the real screen too (the process below runs at twice the scale on a 1366 x 768 screen).
        const QRect free = p.screen()->availableGeometry();
        if (free.size() == c.Screen) {
            EXPECT_TRUE(free.contains(p.frameGeometry()))
                << p.frameGeometry().y() << " + " << p.frameGeometry().height() << " on " << free.height();
        }
        EXPECT_TRUE(sheetFaults(p).isEmpty()) << sheetFaults(p).join(QLatin1Char('\n')).toStdString();
        const int shownLeast = p.minimumHeight();
        p.resize(p.minimumWidth(), p.height());
        QCoreApplication::processEvents();
        EXPECT_TRUE(sheetFaults(p).isEmpty()) << "narrowed: " << sheetFaults(p).join(QLatin1Char('\n')).toStdString();
        // Widened again, its bar takes fewer rows: the window may be as low as it was, its status bar on the screen.
        p.resize(c.Screen.width() * 95 / 100, p.height());
        QCoreApplication::processEvents();
        EXPECT_LE(p.minimumHeight(), std::min(c.Screen.height(), shownLeast)) << "widened";
        p.resize(p.width(), std::min(p.height(), c.Screen.height()));
        QCoreApplication::processEvents();
        EXPECT_LE(p.height(), c.Screen.height()) << "widened";
        EXPECT_TRUE(p.rect().contains(p.StatusBar1->geometry())) << "widened";
        EXPECT_LE(p.minimumHeight(), p.screen()->availableGeometry().height());
        p.close();
        fPreview.reset();
    }
}

// The test above again in a process of its own on a 1366 x 768 screen at 200 %, 683 x 384 in the windows' units (the
// ratio is fixed when the application starts).
TEST(PrintPreviewScreen, TheWholeSheetIsShownOnA1366By768ScreenAtTwiceTheScale)
{
    if (tvxltest::AtTwiceTheScale())
        GTEST_SKIP() << "this is the process at ratio 2";
    const tvxltest::ChildRun run = tvxltest::RunOnTheSmallScreenAtTwiceTheScale(
        QStringLiteral("PrintPreviewTest.TheWholeSheetIsShownOnASmallScreenAndInANarrowWindow"));
    ASSERT_TRUE(run.Finished) << qPrintable(run.Output);
    EXPECT_EQ(run.ExitCode, 0) << qPrintable(run.Output);
    EXPECT_TRUE(run.Output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << qPrintable(run.Output);
}

TEST_F(PrintPreviewTest, WheelOnTheScaleListStepsThroughItAndStopsAtTheEnds)
{
    TfrmAdvPrintPrvwOSM &p = makePreview();
    show(p);
    p.activateWindow();
    p.cmbScale->setFocus();
    QCoreApplication::processEvents();
    p.cmbScale->setCurrentIndex(0);
    p.fOldIndex = 0;
    const TFRect before = p.PaintBox().SourceRect();
    const auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(5, 5), p.cmbScale->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(p.cmbScale, &e);
    };
    wheel(-120); // down on the first item: stays, nothing re-applied
    EXPECT_EQ(p.cmbScale->currentIndex(), 0);
    EXPECT_EQ(p.PaintBox().SourceRect(), before);
    wheel(120);
    EXPECT_EQ(p.cmbScale->currentIndex(), 1);
    EXPECT_EQ(p.fOldIndex, 1);
    EXPECT_EQ(p.fPrintScale, p.cmbScale->itemText(1));
    p.cmbScale->setCurrentIndex(p.cmbScale->count() - 1);
    p.cmbScaleClick();
    wheel(120);
    EXPECT_EQ(p.cmbScale->currentIndex(), p.cmbScale->count() - 1);
}

TEST_F(PrintPreviewTest, SettingsAreReadWithTheirDefaultsAndWrittenBack)
{
    {
        QFile ini(fIni);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Print Preview]\r\nThousands Seperator=2\r\nDecimal Places=3\r\nTop Margin=0.75\r\n"
                  "Left Margin=abc\r\nRight Margin=-1\r\nStyle Legend Location=7\r\nPrint Font=,,,garbled\r\n"
                  "Show Drawing=0\r\nPortrait Orientation=0\r\n");
    }
    TfrmAdvPrintPrvwOSM &p = makePreview();
    EXPECT_EQ(p.DrawList().DecimalSeparator(), 2);
    EXPECT_EQ(p.DrawList().NumDecimals, 3);
    EXPECT_DOUBLE_EQ(p.fMargin_T, 0.75);
    EXPECT_DOUBLE_EQ(p.fMargin_L, 0.5);
    EXPECT_DOUBLE_EQ(p.fMargin_R, 0.5);
    EXPECT_DOUBLE_EQ(p.fMargin_B, 0.5);
    EXPECT_EQ(p.DrawList().StyleLegendLocation, 1);
    EXPECT_FALSE(p.sbDrawing->isChecked());
    EXPECT_FALSE(p.fPortrait);
    EXPECT_TRUE(p.sbPort_Land->isChecked());
    show(p);
    EXPECT_TRUE(p.StatusPanel1->text().endsWith(" (Landscape)"));
    EXPECT_EQ(p.fPageWidth, 6600 - 600);
    p.close();
    QFile ini(fIni);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(text.contains("Top Margin=0.75")) << text.toStdString();
    EXPECT_TRUE(text.contains("Left Margin=0.50"));
    EXPECT_TRUE(text.contains("Right Margin=0.50"));
    EXPECT_TRUE(text.contains("Thousands Seperator=2"));
    EXPECT_TRUE(text.contains("Show Drawing=0"));
}

TEST_F(PrintPreviewTest, TheWindowOpensWhereItWasClosedAndCentredTheFirstTime)
{
    TfrmAdvPrintPrvwOSM &first = makePreview();
    show(first);
    const QSize size = first.size();
    const QSize frame = first.frameGeometry().size();
    // No place saved: centred on the 1280 x 1000 screen.
    const QPoint centre = QRect(0, 0, 1280, 1000).center();
    EXPECT_EQ(first.pos(), QPoint(centre.x() - size.width() / 2, centre.y() - size.height() / 2));
    first.move(30, 20);
    first.close();
    fPreview.reset();

    TfrmAdvPrintPrvwOSM &second = makePreview();
    show(second);
    EXPECT_EQ(second.pos(), QPoint(30, 20));
    second.close();
    fPreview.reset();

    // A place saved in one direction only is kept that way and centred the other; a place off this screen is
    // brought back onto it, frame and all.
    for (const auto &[keys, expected] :
         {std::pair{"Left=-1\r\nTop=40\r\n", QPoint(centre.x() - size.width() / 2, 40)},
          std::pair{"Left=5000\r\nTop=5000\r\n", QPoint(1280 - frame.width(), 1000 - frame.height())}}) {
        QFile ini(fIni);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QByteArray("[Print Preview]\r\n") + keys);
        ini.close();
        TfrmAdvPrintPrvwOSM &p = makePreview();
        show(p);
        EXPECT_EQ(p.pos(), expected) << keys;
        fPreview.reset();
    }
}

TEST_F(PrintPreviewTest, HelpWithAltShowsTheSizesThePageWasLaidOutFrom)
{
    TfrmAdvPrintPrvwOSM &p = makePreview();
    show(p);
    QTest::mouseClick(p.sbHelp, Qt::LeftButton, Qt::AltModifier);
    ASSERT_EQ(fMessages.size(), 1);
    const QString shown = fMessages[0];
    EXPECT_TRUE(shown.startsWith("Size Information: Screen.Height: 1000\r\nMax Height: 950\r\nScreen PPI: 96\r\n"
                                 "Design Screen PPI: 96\r\nDeltaX: "))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\r\nPPIX: %1\r\nPPIY: %2\r\nScrnToPrnt : %3\r\nPageSizeX : 5100\r\n"
                                              "PageSizeY: 6600\r\n")
                                   .arg(p.iPPIX)
                                   .arg(p.iPPIY)
                                   .arg(p.fScrnToPrnt, 0, 'f', 2)))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Height: %1\r\nWidth: %2\r\n").arg(p.height()).arg(p.width())));
    // Without Alt it is help again (there is no help file here, so nothing opens).
    QTest::mouseClick(p.sbHelp, Qt::LeftButton);
    EXPECT_EQ(fMessages.size(), 1);
}

// F1 on a control with a topic of its own opens that topic; the Help button and F1 elsewhere open the preview's.
TEST_F(PrintPreviewTest, ControlsHaveHelpTopicsOfTheirOwn)
{
    TfrmAdvPrintPrvwOSM &p = makePreview();
    const std::pair<QWidget *, int> topics[] = {
        {p.sbPrint, 244}, {p.sbPrintSetup, 245}, {p.sbPDF, 246},            {p.sbFont, 247},   {p.sbRotCCW, 248},
        {p.sbRotCW, 249}, {p.sbBorder, 250},     {p.sbMeasurements, 253}, {p.sbStyles, 254}, {p.cmbScale, 255}};
    for (const auto &[control, topic] : topics)
        EXPECT_EQ(control->property("HelpContext").toInt(), topic) << control->objectName().toStdString();

    tvxltest::THelpPages help({QStringLiteral("244.html"), QStringLiteral("255.html"), QStringLiteral("5500.html")});
    p.SetHelpFile(help.Path());
    const std::vector<QString> &opened = help.Opened;
    show(p);
    p.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
    for (const auto &[control, page] : {std::pair<QWidget *, QString>{p.cmbScale, QStringLiteral("255.html")},
                                        std::pair<QWidget *, QString>{p.sbPrint, QStringLiteral("244.html")}}) {
        control->setFocus();
        QTest::keyClick(control, Qt::Key_F1);
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back(), page);
    }
    QTest::mouseClick(p.sbHelp, Qt::LeftButton);
    EXPECT_EQ(opened.back(), QStringLiteral("5500.html"));
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_TRUE(fMessages.isEmpty());
}

TEST_F(PrintPreviewTest, MarginsWiderThanThePageFallBackToHalfAnInch)
{
    {
        QFile ini(fIni);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Print Preview]\r\nTop Margin=6\r\nLeft Margin=5\r\nRight Margin=4\r\n");
    }
    TfrmAdvPrintPrvwOSM &p = makePreview();
    show(p);
    EXPECT_DOUBLE_EQ(p.fMargin_L, 0.5);
    EXPECT_EQ(p.fPageWidth, 4500);
}

TEST_F(PrintPreviewTest, AnUnknownFontIsReplacedByArialAfterAMessage)
{
    TfrmAdvPrintPrvwOSM &p = makePreview();
    show(p);
    fDialogs.FontOk = true;
    fDialogs.Font = QFont("No Such Font Family 123");
    p.fPrintFontColor = 0x0080FF; // dark orange: not one of the sixteen basic colours
    QTest::mouseClick(p.sbFont, Qt::LeftButton);
    EXPECT_EQ(p.fPrintFontColor, 0);
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_EQ(fMessages[0], "Invalid Font: The selected font (No Such Font Family 123) is not supported. Please "
                            "select a different font.");
    EXPECT_EQ(p.fPrintFont.family(), "Arial");
}

TEST_F(PrintPreviewTest, OrientationSetUpAndMarginsLayThePageOutAgain)
{
    TfrmAdvPrintPrvwOSM &p = makePreview();
    show(p);
    QTest::mouseClick(p.sbPort_Land, Qt::LeftButton);
    EXPECT_FALSE(p.fPortrait);
    EXPECT_EQ(p.fPageWidth, 6000);
    EXPECT_GT(p.fTitleBlockRect.left(), 0);
    EXPECT_TRUE(p.StatusPanel1->text().endsWith(" (Landscape)"));

    // A printer that cannot be turned to portrait: the button is disabled and the status says so.
    PrinterListOverride fixed({{"Plotter", true, fDir.filePath("plotter.pdf"), 300, 0.25, false}});
    fDialogs.SetupOk = true;
    fDialogs.SetupIndex = 0;
    QTest::mouseClick(p.sbPrintSetup, Qt::LeftButton);
    EXPECT_EQ(fDialogs.SetupCalls, 1);
    EXPECT_FALSE(p.sbPort_Land->isEnabled());
    EXPECT_TRUE(p.StatusPanel1->text().endsWith(" (Printer)"));
    EXPECT_EQ(p.iPPIX, 300);
}

TEST_F(PrintPreviewTest, PrintingWithoutAPrinterSaysSoAndKeepsTheView)
{
    TfrmAdvPrintPrvwOSM &p = makePreview();
    show(p);
    const TFRect before = p.PaintBox().SourceRect();
    const QString scale = p.fPrintScale;
    QTest::mouseClick(p.sbPrint, Qt::LeftButton);
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_EQ(fMessages[0], "Print Error: No printer is installed.");
    EXPECT_EQ(p.PaintBox().SourceRect(), before);
    EXPECT_EQ(p.fPrintScale, scale);
    EXPECT_FALSE(p.btnBusy);
    EXPECT_FALSE(p.fInhibitPainting);
}

// The PDF file chooser opens in a folder of the user's (never the process's working folder), then where the last
// PDF went.
TEST_F(PrintPreviewTest, ThePdfChooserStartsInADocumentsFolderAndThenWhereTheLastPdfWent)
{
    TfrmAdvPrintPrvwOSM &p = makePreview();
    show(p);
    QTest::mouseClick(p.sbPDF, Qt::LeftButton);
    ASSERT_EQ(fDialogs.PdfShown.size(), 1);
    EXPECT_NE(QFileInfo(fDialogs.PdfShown[0]).absolutePath(), QDir::currentPath());
    EXPECT_TRUE(fDialogs.PdfShown[0].endsWith(QStringLiteral(".pdf")));
    QTemporaryDir out;
    fDialogs.Pdf = QDir(out.path()).filePath(QStringLiteral("plan.pdf"));
    QTest::mouseClick(p.sbPDF, Qt::LeftButton);
    fDialogs.Pdf.clear();
    QTest::mouseClick(p.sbPDF, Qt::LeftButton);
    ASSERT_EQ(fDialogs.PdfShown.size(), 3);
    EXPECT_EQ(QFileInfo(fDialogs.PdfShown[2]).absolutePath(), QFileInfo(out.path()).absoluteFilePath());
}

// The PDF file chooser opens in the folder of the drawing printed; once a PDF of the preview went elsewhere, there;
// the next preview of the drawing opens in its folder again.
TEST_F(PrintPreviewTest, ThePdfChooserStartsInTheDrawingsFolder)
{
    const QString plans = fDir.filePath(QStringLiteral("job 7/plans"));
    ASSERT_TRUE(QDir().mkpath(plans));
    const QString drawing = QDir(plans).filePath(QStringLiteral("sample plan.tif"));
    QTemporaryDir elsewhere;
    const auto startFolder = [this] { return QFileInfo(fDialogs.PdfShown.last()).absolutePath(); };
    for (int preview = 0; preview < 2; ++preview) {
        SCOPED_TRACE(preview);
        TfrmAdvPrintPrvwOSM &p = makePreview();
        ASSERT_TRUE(p.LoadDrawingFile(drawing, 1, 0));
        show(p);
        fDialogs.Pdf.clear();
        QTest::mouseClick(p.sbPDF, Qt::LeftButton);
        EXPECT_EQ(startFolder(), plans);
        fDialogs.Pdf = QDir(elsewhere.path()).filePath(QStringLiteral("walls.pdf"));
        QTest::mouseClick(p.sbPDF, Qt::LeftButton);
        EXPECT_EQ(startFolder(), plans);
        QTest::mouseClick(p.sbPDF, Qt::LeftButton);
        EXPECT_EQ(startFolder(), QFileInfo(elsewhere.path()).absoluteFilePath());
        fPreview->close();
        fPreview.reset();
    }
}

TEST_F(PrintPreviewTest, NothingToPrintClosesWithoutAMessage)
{
    TfrmAdvPrintPrvwOSM &p = makePreview(false);
    show(p);
    EXPECT_TRUE(p.fNothingToPrint);
    QElapsedTimer clock;
    clock.start();
    while (p.isVisible() && clock.elapsed() < 3000)
        QCoreApplication::processEvents();
    EXPECT_FALSE(p.isVisible());
    EXPECT_TRUE(fMessages.isEmpty());
}

TEST_F(PrintPreviewTest, PrintedPdfShowsTheDrawingTheTakeoffsAndTheTitleBlockWhereThePreviewMapsThem)
{
    if (!tvxltest::PdfToolsPresent())
        GTEST_SKIP() << "poppler-utils not installed";
    TfrmAdvPrintPrvwOSM &p = makePreview();
    show(p);
    selectScale(p, "1/8\"");
    ASSERT_EQ(p.fPrintScale, "1/8\"");
    const TFRect source = p.PaintBox().SourceRect();
    const double factor = p.PaintBox().CnvFactor();
    const QImage page = printToPdf(p, "plan.pdf");
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join("\n").toStdString();
    EXPECT_EQ(tvxltest::ReadPdfInfo(fDialogs.Pdf).Pages, 1);
    ASSERT_EQ(page.size(), QSize(850, 1100));

    EXPECT_TRUE(darkNear(page, onPaper(p, kWall, 100)));
    EXPECT_TRUE(colourNear(page, onPaper(p, kRunCorner, 100), kWallRunColour, 2));
    EXPECT_TRUE(colourNear(page, onPaper(p, kRunMiddle, 100), kWallRunColour, 2));
    EXPECT_TRUE(colourNear(page, onPaper(p, kRoomInside, 100), kRoomColour, 6));
    for (const TNXWRealPoint &door : kDoors)
        EXPECT_TRUE(colourNear(page, onPaper(p, door, 100), kDoorColour, 4)) << door.X << "," << door.Y;
    // The title block fills the bottom inch of the printable area (9.5 to 10.5 in): its frame across the page and
    // a text at the left of each of its four rows.
    const QImage fine = tvxltest::RenderPdfPage(fDialogs.Pdf, 1, 300);
    ASSERT_EQ(fine.size(), QSize(2550, 3300));
    EXPECT_TRUE(darkNear(fine, QPoint(1275, 2850), 2));
    for (int row = 0; row < 4; ++row) {
        int dark = 0;
        for (int y = 2858 + 75 * row; y < 2918 + 75 * row; ++y)
            for (int x = 165; x < 450; ++x)
                dark += qGray(fine.pixel(x, y)) < 110;
        EXPECT_GT(dark, 50) << row;
    }
    int belowTitle = 0;
    for (int y = 3155; y < 3300; ++y)
        for (int x = 0; x < 2550; x += 3)
            belowTitle += qGray(fine.pixel(x, y)) < 110;
    EXPECT_EQ(belowTitle, 0);

    // The screen's view and scale are as they were.
    EXPECT_EQ(p.PaintBox().SourceRect(), source);
    EXPECT_DOUBLE_EQ(p.PaintBox().CnvFactor(), factor);
    EXPECT_EQ(p.fPrintScale, "1/8\"");
    EXPECT_EQ(p.cmbScale->currentText(), "1/8\"");
    EXPECT_FALSE(p.btnBusy);
}

// The printed PDF carries the plan as one image of its own and everything over it as lines and text: a reader finds
// each takeoff's label and the title block's texts, and the labels are the sheet's quantities to the cent.
TEST_F(PrintPreviewTest, ThePrintedPdfsLabelsAndTitleBlockAreTextOverThePlansOneImage)
{
    if (!tvxltest::PdfToolsPresent())
        GTEST_SKIP() << "poppler-utils not installed";
    TfrmAdvPrintPrvwOSM &p = makePreview();
    show(p);
    selectScale(p, "1/8\"");
    // Written uncompressed, so that the page's drawing operators can be read.
    p.fCompressPDF = false;
    printToPdf(p, "searchable.pdf");
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join("\n").toStdString();

    // The sheet's quantities: each takeoff's parts by the plain formulas, at the scale its cell stores.
    std::vector<double> parts;
    for (const tvxlfixtures::SampleTakeoff &t : tvxlfixtures::SampleTakeoffs()) {
        const tvxlmodel::StoredTakeoff stored = tvxlmodel::ReadStoredTakeoff(t.StoredText);
        ASSERT_TRUE(stored.Error.isEmpty()) << stored.Error.toStdString();
        tvxlmodel::Drawing plan;
        plan.DpiX = plan.DpiY = tvxlfixtures::kSampleTakeoffDpi;
        plan.Units = stored.Units;
        plan.Factor = stored.Factor;
        for (const double part : tvxlmodel::Parts(tvxlmodel::Kind(stored.Action), stored.Points, plan))
            parts.push_back(part);
    }
    const QStringList labels = p.PrintedLabels();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(tvxlmodel::CompareLabels(labels, parts), QString());

    const QString text = tvxltest::ReadPdfText(fDialogs.Pdf);
    ASSERT_FALSE(text.isEmpty());
    QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString &label : labels) {
        EXPECT_TRUE(words.removeOne(label)) << label.toStdString() << " not in: " << text.toStdString();
    }
    for (const char *title : {"Sample House", "Lot 7", "Floor, walls, doors", "1/8\""})
        EXPECT_TRUE(text.contains(QString::fromUtf8(title))) << title << " not in: " << text.toStdString();

    // One image, the plan's, in its own black and white without loss; the takeoffs are paths drawn over it.
    const QList<tvxltest::PdfImage> images = tvxltest::ListPdfImages(fDialogs.Pdf);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].BitsPerComponent, 1);
    EXPECT_EQ(images[0].Encoding, "image");
    QFile file(fDialogs.Pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(content.contains(QRegularExpression(QStringLiteral("[-\\d.]+ [-\\d.]+ m\\n[-\\d.]+ [-\\d.]+ l\\n"))));
    // The frame and the title block's lines, one pixel wide, are written as wide as a pixel, not as hairs a tenth of
    // one across (which printers may drop).
    EXPECT_FALSE(content.contains(QRegularExpression(QStringLiteral("(\\.05000+|\\.9499+) "))));
}

TEST_F(PrintPreviewTest, WithoutTheDrawingTheTakeoffsPrintWhereTheyWere)
{
    if (!tvxltest::PdfToolsPresent())
        GTEST_SKIP() << "poppler-utils not installed";
    TfrmAdvPrintPrvwOSM &p = makePreview();
    show(p);
    selectScale(p, "1/8\"");
    QTest::mouseClick(p.sbDrawing, Qt::LeftButton);
    ASSERT_FALSE(p.sbDrawing->isChecked());
    const QImage page = printToPdf(p, "takeoffs only.pdf");
    ASSERT_FALSE(page.isNull());
    EXPECT_FALSE(darkNear(page, onPaper(p, kWall, 100)));
    EXPECT_TRUE(colourNear(page, onPaper(p, kRunCorner, 100), kWallRunColour, 2));
    EXPECT_TRUE(colourNear(page, onPaper(p, kRoomInside, 100), kRoomColour, 6));
    for (const TNXWRealPoint &door : kDoors)
        EXPECT_TRUE(colourNear(page, onPaper(p, door, 100), kDoorColour, 4));
}

TEST_F(PrintPreviewTest, TheLegendOnASecondPageGivesTwoPages)
{
    if (!tvxltest::PdfToolsPresent())
        GTEST_SKIP() << "poppler-utils not installed";
    TfrmAdvPrintPrvwOSM &p = makePreview();
    p.SetUseStyles(true);
    p.SetPrintStyle_2nd(true);
    show(p);
    QTest::mouseClick(p.sbStyles, Qt::LeftButton);
    ASSERT_TRUE(p.sbStyles->isChecked());
    printToPdf(p, "two pages.pdf");
    EXPECT_EQ(tvxltest::ReadPdfInfo(fDialogs.Pdf).Pages, 2);
}

TEST_F(PrintPreviewTest, TheScreenAndThePaperAgreeWithinAPixel)
{
    if (!tvxltest::PdfToolsPresent())
        GTEST_SKIP() << "poppler-utils not installed";
    TfrmAdvPrintPrvwOSM &p = makePreview();
    show(p);
    selectScale(p, "1/8\"");
    QWidget *box = p.PaintBox().Widget();
    const QImage screen = box->grab().toImage();
    ASSERT_FALSE(screen.isNull());
    // The PDF page at the screen's own scale: a printable-area pixel of the screen is fScrnToPrnt printer dots.
    const double screenPpi = p.iPPIX / p.fScrnToPrnt;
    for (const TNXWRealPoint &P : {kWall, kRunCorner}) {
        const QPoint s = p.PaintBox().PrintDrawingToScreen(P, false);
        const QPoint paper = onPaper(p, P, 300) - QPoint(150, 150); // 300 dpi, within the margins
        const QPointF scaled(paper.x() * screenPpi / 300, paper.y() * screenPpi / 300);
        EXPECT_LE(std::abs(scaled.x() - s.x()), 1.0) << P.X << "," << P.Y;
        EXPECT_LE(std::abs(scaled.y() - s.y()), 1.0) << P.X << "," << P.Y;
    }
    EXPECT_TRUE(darkNear(screen, p.PaintBox().PrintDrawingToScreen(kWall, false)));
    EXPECT_TRUE(colourNear(screen, p.PaintBox().PrintDrawingToScreen(kRunCorner, false), kWallRunColour, 1));
    const QImage page = printToPdf(p, "screen.pdf");
    EXPECT_TRUE(colourNear(page, onPaper(p, kRunCorner, 100), kWallRunColour, 2));
}

TEST_F(PrintPreviewTest, RotatedPreviewPrintsTheTurnedPageAndGivesThePageBack)
{
    if (!tvxltest::PdfToolsPresent())
        GTEST_SKIP() << "poppler-utils not installed";
    const QImage before = fImage.Bitmap();
    TfrmAdvPrintPrvwOSM &p = makePreview();
    show(p);
    selectScale(p, "1/8\"");
    QTest::mouseClick(p.sbRotCCW, Qt::LeftButton);
    ASSERT_TRUE(p.Rotated());
    EXPECT_EQ(p.fRasterRotation, -9000);
    EXPECT_EQ(fImage.BitmapWidth(), 4800); // the takeoff window's page lies turned while the preview shows it
    const QImage page = printToPdf(p, "rotated.pdf");
    ASSERT_FALSE(page.isNull());
    // The horizontal wall run now runs up the page: its corner maps through the turned page, as on screen.
    const auto rotatedOnPaper = [&](TNXWRealPoint P) {
        const TFRect s = p.PaintBox().SourceRect();
        const QRect view = FitViewToSource(QRect(0, 0, 2250, 2700), s.Right - s.Left, s.Bottom - s.Top);
        const double f = view.width() / (s.Right - s.Left);
        const double height = std::abs(p.PaintBox().DrawingRect().Bottom - p.PaintBox().DrawingRect().Top);
        const double x = view.left() + std::nearbyint((P.Y - s.Left) * f);
        const double y = view.top() + std::nearbyint((height - P.X - s.Top) * f);
        return QPoint(int(std::lround(50 + x / 3)), int(std::lround(50 + y / 3)));
    };
    EXPECT_TRUE(colourNear(page, rotatedOnPaper(kRunCorner), kWallRunColour, 2));
    EXPECT_TRUE(colourNear(page, rotatedOnPaper(kRunMiddle), kWallRunColour, 2));
    EXPECT_TRUE(darkNear(page, rotatedOnPaper(kWall)));
    // Back unrotated, and closed: the takeoff window's page is bit for bit what it was.
    QTest::mouseClick(p.sbRotCW, Qt::LeftButton);
    EXPECT_EQ(p.fRasterRotation, 0);
    QTest::mouseClick(p.sbRotCCW, Qt::LeftButton);
    p.close();
    EXPECT_EQ(p.fRasterRotation, 0);
    EXPECT_TRUE(fImage.Bitmap() == before);
}

TEST_F(PrintPreviewTest, AFailedPrintOfARotatedPreviewStillGivesThePageBack)
{
    const QImage before = fImage.Bitmap();
    {
        TfrmAdvPrintPrvwOSM &p = makePreview();
        show(p);
        QTest::mouseClick(p.sbRotCCW, Qt::LeftButton);
        const TFRect view = p.PaintBox().SourceRect();
        fDialogs.Pdf = fDir.filePath("no such folder/out.pdf");
        QTest::mouseClick(p.sbPDF, Qt::LeftButton);
        ASSERT_EQ(fMessages.size(), 1);
        EXPECT_TRUE(fMessages[0].startsWith("Print Error: Unable to write the PDF file"));
        EXPECT_EQ(p.PaintBox().SourceRect(), view);
        fPreview.reset(); // freed without being closed, as after an exception in its caller
    }
    EXPECT_TRUE(fImage.Bitmap() == before);
}

TEST_F(PrintPreviewTest, PrintFactorsThatAreNoPositiveNumberPrintAtOne)
{
    TfrmAdvPrintPrvwOSM &p = makePreview();
    const struct {
        double in, factor, adj;
    } cases[] = {{48, 48, 4}, {0, 1, 1 / 12.0}, {-5, 1, 1 / 12.0}, {std::nan(""), 1, 1 / 12.0}};
    for (const auto &c : cases) {
        p.SetPrintFactor(c.in);
        EXPECT_DOUBLE_EQ(p.fTOFactor, c.factor) << c.in;
        EXPECT_DOUBLE_EQ(p.fPrintFactor, c.factor);
        EXPECT_DOUBLE_EQ(p.DrawList().AdjFactor(), c.adj);
        EXPECT_DOUBLE_EQ(p.DrawList().AdjFactorY(), c.adj);
    }
    p.SetPrintUnits(kUnitsMetric);
    p.SetPrintFactor(50);
    EXPECT_DOUBLE_EQ(p.DrawList().AdjFactor(), 0.5);
    p.SetPrintFactorY(200);
    EXPECT_DOUBLE_EQ(p.fPrintFactorY, 200);
}

TEST_F(PrintPreviewTest, TooSmallAScaleWarnsUnlessTheTakeoffWindowSuppressesIt)
{
    for (const bool suppress : {false, true}) {
        fMessages.clear();
        TfrmAdvPrintPrvwOSM &p = makePreview();
        static_cast<ITakeoffPrintPreview &>(p).SetSuppressPrintScaleWarning(suppress);
        show(p);
        fMessages.clear();
        // The last row of the table: far more drawing pixels than printer dots.
        selectScale(p, p.cmbScale->itemText(0));
        if (suppress) {
            EXPECT_TRUE(fMessages.isEmpty());
        } else {
            ASSERT_EQ(fMessages.size(), 1);
            EXPECT_EQ(fMessages[0], "Invald Scale: Selected scale is too small. Please select a larger scale.");
        }
        // The rectangle is used all the same.
        EXPECT_EQ(p.fPrintScale, p.cmbScale->itemText(0));
        fPreview.reset();
    }
}

TEST_F(PrintPreviewTest, ThePrintedLegendLandsInItsCornerAboveTheTitleBlockAndAloneOnItsOwnPage)
{
    TNXWAdvStyleSet styles;
    styles.LoadStyleSets();
    TfrmAdvPrintPrvwOSM &p = makePreview();
    p.SetStyleControl(&styles);
    const tvxl::ScopeExit detach([&p] { p.SetStyleControl(nullptr); });
    p.SetUseStyles(true);
    show(p);
    selectScale(p, "1/8\"");
    const auto print = [&](const QString &name, int page = 1) {
        fDialogs.Pdf = fDir.filePath(name);
        QTest::mouseClick(p.sbPDF, Qt::LeftButton);
        return renderWithQtPdf(fDialogs.Pdf, page, 100);
    };
    ASSERT_FALSE(p.sbStyles->isChecked());
    const QImage plain = print("no legend.pdf");
    ASSERT_EQ(plain.size(), QSize(850, 1100));
    QTest::mouseClick(p.sbStyles, Qt::LeftButton);
    ASSERT_TRUE(p.sbStyles->isChecked());

    // Letter paper at 100 dpi: the printable area is (50, 50) to (800, 1050), the title block its bottom inch.
    const struct {
        int location;
        QRect corner;
    } cases[] = {{0, QRect(50, 50, 375, 450)},
                 {1, QRect(50, 500, 375, 450)},
                 {2, QRect(425, 50, 375, 450)},
                 {3, QRect(425, 500, 375, 450)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        p.DrawList().StyleLegendLocation = c.location;
        const QImage page = print(QStringLiteral("legend %1.pdf").arg(c.location));
        ASSERT_EQ(page.size(), plain.size());
        QRect legend;
        int changed = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixel(x, y) != plain.pixel(x, y)) {
                    legend |= QRect(x, y, 1, 1);
                    ++changed;
                }
        EXPECT_GT(changed, 100);
        EXPECT_TRUE(c.corner.contains(legend)) << legend.x() << "," << legend.y() << " " << legend.width() << "x"
                                               << legend.height();
    }

    // On a page of its own the legend is printed alone, from the top (inside the page's border).
    p.SetPrintStyle_2nd(true);
    const QImage second = print("legend page.pdf", 2);
    ASSERT_FALSE(second.isNull());
    int upper = 0;
    for (int y = 60; y < 500; ++y)
        for (int x = 60; x < 790; ++x)
            upper += second.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(upper, 100);
}

// The period of a hue's pattern along a row from x0 to x1: the smallest shift that lays the row's pixels of the
// hue onto themselves (a repeat of the smallest period lays them almost as well).
int huePeriod(const QImage &img, int y, int x0, int x1, Hue hue)
{
    std::vector<bool> on;
    for (int x = x0; x <= x1; ++x)
        on.push_back(isHue(img.pixel(x, y), hue));
    const int longest = int(on.size()) / 3;
    std::vector<double> match(std::size_t(longest + 1), 0);
    double best = 0;
    for (int shift = 2; shift <= longest; ++shift) {
        int same = 0;
        for (std::size_t i = 0; i + std::size_t(shift) < on.size(); ++i)
            same += on[i] == on[i + std::size_t(shift)];
        match[std::size_t(shift)] = double(same) / double(on.size() - std::size_t(shift));
        best = std::max(best, match[std::size_t(shift)]);
    }
    for (int shift = 2; shift <= longest; ++shift)
        if (match[std::size_t(shift)] >= best - 0.02)
            return shift;
    return 0;
}

// Symbols, lines and hatching are sized in printed inches and converted once for each device: the preview (its
// pixels per printed inch, which the window's size sets) and the page (its resolution). Measured on the screen and
// on the page printed from it, for previews of two sizes: the marks measure the same on screen and on paper, and the
// paper is the same whichever size the preview had.
TEST_F(PrintPreviewTest, SymbolsLinesAndHatchingMeasureTheSameOnScreenAndOnPaper)
{
    struct Marks {
        double ppi = 0;
        QSizeF symbol; // inches
        double line = 0, hatch = 0;
    };
    const auto measure = [&](const QImage &img, double ppi, const std::function<QPoint(TNXWRealPoint)> &at) {
        Marks m;
        m.ppi = ppi;
        const QRect symbol = hueBox(img, at(kDoors[3]), kDoorColour, int(0.4 * ppi));
        const QRect line = hueBox(img, at(kRunStraight), kWallRunColour, int(0.1 * ppi));
        EXPECT_FALSE(symbol.isEmpty());
        EXPECT_FALSE(line.isEmpty());
        m.symbol = QSizeF(symbol.width() / ppi, symbol.height() / ppi);
        m.line = line.height() / ppi;
        // The room's hatching, along a row of its inside clear of its label.
        const QPoint from = at({3250, 1400}), to = at({4150, 1400});
        m.hatch = huePeriod(img, from.y(), from.x(), to.x(), kRoomColour) / ppi;
        return m;
    };
    const struct {
        const char *name;
        QSize screen;
    } cases[] = {{"small screen", QSize(1280, 1000)}, {"large screen", QSize(2560, 2000)}};
    std::vector<Marks> papers;
    std::vector<double> screenPpis;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TScreenOverride screenSize({c.screen, 96, QRect(QPoint(0, 0), c.screen)});
        fPreview.reset();
        TfrmAdvPrintPrvwOSM &p = makePreview();
        show(p);
        selectScale(p, "1/8\"");
        QTest::mouseClick(p.sbDrawing, Qt::LeftButton);
        ASSERT_FALSE(p.sbDrawing->isChecked());
        // The preview shows a printed inch in screenPpi pixels; the page is read back at 300 dpi.
        const double screenPpi = p.iPPIX / p.fScrnToPrnt;
        screenPpis.push_back(screenPpi);
        const QImage screen = p.PaintBox().Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        fDialogs.Pdf = fDir.filePath(QStringLiteral("marks %1.pdf").arg(c.screen.width()));
        QTest::mouseClick(p.sbPDF, Qt::LeftButton);
        const QImage page = renderWithQtPdf(fDialogs.Pdf, 1, 300);
        ASSERT_EQ(page.size(), QSize(2550, 3300));
        const Marks screenMarks =
            measure(screen, screenPpi, [&](TNXWRealPoint P) { return p.PaintBox().PrintDrawingToScreen(P, false); });
        const Marks paperMarks = measure(page, 300, [&](TNXWRealPoint P) { return onPaper(p, P, 300); });
        papers.push_back(paperMarks);
        // A pixel either way on each device, and half a screen pixel for each hatch period rounded to whole pixels.
        const double pixel = 1.5 / screenPpi + 1.5 / 300;
        EXPECT_NEAR(paperMarks.symbol.width(), screenMarks.symbol.width(), pixel);
        EXPECT_NEAR(paperMarks.symbol.height(), screenMarks.symbol.height(), pixel);
        EXPECT_NEAR(paperMarks.line, screenMarks.line, pixel);
        ASSERT_GT(screenMarks.hatch, 0);
        EXPECT_NEAR(paperMarks.hatch, screenMarks.hatch, 0.6 / screenPpi + 1.0 / 300)
            << paperMarks.hatch * 300 << " dots on paper, " << screenMarks.hatch * screenPpi << " pixels on screen";
        // The hatch pattern's 8 pixels of the screen at the page's actual size.
        EXPECT_NEAR(paperMarks.hatch, 8.0 / 96, 1.0 / 300);
    }
    ASSERT_EQ(papers.size(), 2u);
    EXPECT_GT(std::abs(screenPpis[1] - screenPpis[0]), 20) << "the two previews show the page at other sizes";
    EXPECT_NEAR(papers[1].symbol.width(), papers[0].symbol.width(), 1.0 / 300);
    EXPECT_NEAR(papers[1].line, papers[0].line, 1.0 / 300);
    EXPECT_NEAR(papers[1].hatch, papers[0].hatch, 1.0 / 300);
}

TEST_F(PrintPreviewTest, AMalformedCellIsReportedAndTheOthersStillPrint)
{
    TfrmAdvPrintPrvwOSM &p = makePreview();
    p.DrawList().ListCleared = true;
    p.PrintAppend("2,C9=garbage,,,\r\n3,x,y\r\n", "C9");
    p.DrawList().ListCleared = false;
    EXPECT_EQ(fMessages.size(), 1) << fMessages.join("\n").toStdString();
    show(p);
    EXPECT_FALSE(p.fNothingToPrint);
}

TEST_F(PrintPreviewTest, APrinterWithoutResolutionPreviewsOnThePseudoPrintersPaper)
{
    PrinterListOverride broken({{"Broken", true, fDir.filePath("broken.pdf"), 0, 0, true}});
    {
        QFile ini(fIni);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Print Preview]\r\nTop Margin=1.00\r\n");
    }
    TfrmAdvPrintPrvwOSM &p = makePreview();
    show(p);
    EXPECT_EQ(p.iPPIX, 600);
    EXPECT_EQ(p.fPageWidth, 4500);
    // Its margins dialog closes at once, and the stored margins come back.
    p.fMargin_T = 0.25;
    QTest::mouseClick(p.sbMargins, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(p.fMargin_T, 1.0);
    EXPECT_EQ(p.fPageHeight, 6600 - 600 - 300);
}

TEST_F(PrintPreviewTest, MarginsAndOptionsChosenInTheirDialogsTakeEffectAndAreKept)
{
    TfrmAdvPrintPrvwOSM &p = makePreview();
    show(p);
    tvxltest::WhenShown<TdlgAdvMargins>([](TdlgAdvMargins *d) {
        QTest::mouseClick(d->rbLeft_1, Qt::LeftButton);
        QTest::mouseClick(d->rbOther_4, Qt::LeftButton);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(p.sbMargins, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(p.fMargin_L, 0.25);
    EXPECT_DOUBLE_EQ(p.fMargin_R, 1.0);
    EXPECT_DOUBLE_EQ(p.fMargin_B, 1.0);
    EXPECT_EQ(p.fPageWidth, 5100 - 150 - 600);
    EXPECT_EQ(p.fPageHeight, 6600 - 300 - 600);
    {
        QFile ini(fIni);
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(ini.readAll());
        EXPECT_TRUE(text.contains("Left Margin=0.25")) << text.toStdString();
        EXPECT_TRUE(text.contains("Right Margin=1.00"));
    }
    tvxltest::WhenShown<TdlgAdvPrintOptions>([](TdlgAdvPrintOptions *d) {
        EXPECT_EQ(d->StyleLegendLocation(), 1);
        d->SetStyleLegendLocation(2);
        d->SetDecimalPlaces(4);
        d->SetDecimalSeparator(2);
        d->SetCompressPDF(true);
        d->SetPrintStyle_2nd(true);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(p.sbOptions, Qt::LeftButton);
    EXPECT_EQ(p.DrawList().StyleLegendLocation, 2);
    EXPECT_EQ(p.DrawList().NumDecimals, 4);
    EXPECT_EQ(p.DrawList().DecimalSeparator(), 2);
    EXPECT_TRUE(p.fCompressPDF);
    EXPECT_TRUE(p.fPrintStyle_2nd);
    EXPECT_FALSE(p.btnBusy);
}

TEST_F(PrintPreviewTest, CadDrawingsNeedTheCadLayersSeam)
{
    SetCADPreviewFactory({});
    const tvxl::ScopeExit reregister([] { SetCADPreviewFactory(MakeCADPreviewParts); });
    TfrmAdvPrintPrvwOSM &p = makePreview();
    p.SetFileType(qzft_CAD);
    EXPECT_TRUE(p.CADMode());
    EXPECT_FALSE(p.LoadDrawingFile("/plans/sample.dxf", 1, 0));
    // A PDF without the document viewer, and any drawing of a version-1 list, is shown as a raster page.
    p.SetFileType(qzft_PDF);
    EXPECT_EQ(p.fFileType, qzft_LEAD);
    p.SetEnableAcrobat(true);
    p.SetFileType(qzft_PDF);
    EXPECT_EQ(p.fFileType, qzft_PDF);
    EXPECT_TRUE(p.RasterMode());
}

// What the CAD layer plugs in: a box (here the raster one, answering as in CAD mode) and a drawing that records
// what the preview asks of it.
struct RecordingCADDrawing : ICADPreviewDrawing {
    TNXWCustomViewer *Loaded = nullptr;
    int Rotation_ = 0;
    int Paints = 0;
    TFRect LastSource;
    bool Load(TNXWCustomViewer *Viewer) override
    {
        Loaded = Viewer;
        return true;
    }
    TFRect Extents() const override
    {
        TFRect r;
        r.Left = 0;
        r.Right = 8000;
        r.Top = 6000;
        r.Bottom = 0;
        return r;
    }
    int Rotation() const override { return Rotation_; }
    void SetRotation(int Value) override { Rotation_ = Value; }
    void Paint(QPainter &, const TFRect &Source, const QRect &) override
    {
        ++Paints;
        LastSource = Source;
    }
};

TEST_F(PrintPreviewTest, CadDrawingsGoThroughTheSeamTheCadLayerRegisters)
{
    RecordingCADDrawing *drawing = nullptr;
    SetCADPreviewFactory([&drawing](QWidget *parent) {
        TCADPreviewParts parts;
        parts.PaintBox = std::make_unique<TRasterPreviewBox>(parent);
        auto d = std::make_unique<RecordingCADDrawing>();
        drawing = d.get();
        parts.Drawing = std::move(d);
        return parts;
    });
    const tvxl::ScopeExit unregister([] { SetCADPreviewFactory(MakeCADPreviewParts); });
    TfrmAdvPrintPrvwOSM &p = makePreview();
    p.SetFileType(qzft_CAD);
    p.SetSelectedViewer(&fViewer);
    ASSERT_TRUE(p.LoadDrawingFile("/plans/sample.dxf", 1, 0));
    EXPECT_DOUBLE_EQ(p.DrawList().XRes, 100);
    EXPECT_TRUE(p.DrawList().IsCAD);
    show(p);
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(drawing->Loaded, &fViewer);
    EXPECT_EQ(p.PaintBox().DrawingRect(), drawing->Extents());
    // The page's drawing units at the print factor: 7.5 in across at 100 units per inch.
    EXPECT_NEAR(p.PaintBox().Scale(), (100.0 / 600) * (p.fPrintFactor / p.fTOFactor), 1e-12);
    const TFRect unturned = p.PaintBox().SourceRect();
    EXPECT_NEAR(unturned.Right - unturned.Left, 750 * p.fPrintFactor / p.fTOFactor, 1e-6);
    p.PaintBox().Widget()->repaint();
    EXPECT_GT(drawing->Paints, 0);
    QTest::mouseClick(p.sbRotCCW, Qt::LeftButton);
    EXPECT_EQ(drawing->Rotation(), 9000);
    EXPECT_TRUE(p.PaintBox().Rotated());
    QTest::mouseClick(p.sbRotCW, Qt::LeftButton);
    EXPECT_EQ(drawing->Rotation(), 0);
    EXPECT_EQ(p.PaintBox().SourceRect(), unturned);
}

// A CAD drawing in the takeoffs' coordinates (drawing units, Y up): an outline round the takeoffs and a wall line
// across it, and a line on a layer the takeoff window has switched off.
class CADPrintPreviewTest : public PrintPreviewTest
{
protected:
    static constexpr double kWallX = 3300;
    static constexpr double kHiddenY = 1050;

    void SetUp() override
    {
        PrintPreviewTest::SetUp();
        tvxlfixtures::TDxfWriter w(1, true);
        w.Layer(QStringLiteral("WALLS"), 7);
        w.Layer(QStringLiteral("NOTES"), 7);
        w.Polyline(QStringLiteral("WALLS"), {{1900, 900}, {4700, 900}, {4700, 3200}, {1900, 3200}}, true);
        w.Line(QStringLiteral("WALLS"), kWallX, 900, kWallX, 3200);
        w.Line(QStringLiteral("NOTES"), 1950, kHiddenY, 4650, kHiddenY);
        fDxfName = fDir.filePath("plan.dxf");
        QFile f(fDxfName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(w.Finish());
        f.close();
        fDrawing = cad::Load(fDxfName);
        ASSERT_TRUE(fDrawing);
        fCADViewer.resize(600, 400);
        fCADViewer.show();
        fCADViewer.setFileNamePaged(fDxfName, 0, fDrawing.get());
        fCADViewer.setLayerVisible(fDrawing->LayerIndex(QStringLiteral("NOTES")), false);
    }

    void TearDown() override
    {
        PrintPreviewTest::TearDown();
        fCADViewer.setFileNamePaged(QString(), 0, nullptr);
    }

    TfrmAdvPrintPrvwOSM &makeCADPreview()
    {
        // The sample takeoffs belong to the sample plan's first page; the CAD viewer shows that sheet here.
        TfrmAdvPrintPrvwOSM &p = makePreview();
        p.SetFileType(qzft_CAD);
        p.SetSelectedViewer(&fCADViewer);
        EXPECT_TRUE(p.LoadDrawingFile(fPlanName, 1, 0));
        return p;
    }

    // The page's mapping of a drawing point (Y up), at dpi, inside the half-inch margins. Turned, the source is in
    // the turned drawing's coordinates, where a point (x, y) lies at (-y, x).
    QPoint cadOnPaper(const TfrmAdvPrintPrvwOSM &p, TNXWRealPoint P, int dpi, int ppi = 300) const
    {
        if (p.PaintBox().Rotated())
            P = TNXWRealPoint{-P.Y, P.X};
        const TFRect s = p.PaintBox().SourceRect();
        const double w = s.Right - s.Left, h = s.Top - s.Bottom;
        const QRect view =
            FitViewToSource(QRect(0, 0, p.fPageWidth * ppi / p.iPPIX, p.fPageHeight * ppi / p.iPPIY - ppi), w, h);
        const double f = std::max(view.width() / w, view.height() / h);
        const double x = view.left() + std::nearbyint((P.X - s.Left) * f);
        const double y = view.top() + std::nearbyint((s.Top - P.Y) * f);
        return QPoint(int(std::lround(0.5 * dpi + x * dpi / ppi)), int(std::lround(0.5 * dpi + y * dpi / ppi)));
    }

    // The sheet alone (takeoffs and border switched off, as the estimator switches them; the setting is kept from one
    // preview to the next) printed to a PDF at a scale, and the box of its ink above the title block: at 100 dpi the
    // page runs to y 950 there. A pixel is ink when it is dark grey, or with colours counted, when any channel is dark.
    QRect printedSheetInk(const char *scale, const char *file, bool coloursCount)
    {
        TfrmAdvPrintPrvwOSM &p = makeCADPreview();
        show(p);
        for (QPushButton *b : {static_cast<QPushButton *>(p.sbTakeoff), static_cast<QPushButton *>(p.sbBorder)})
            if (b->isChecked())
                QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_FALSE(p.sbTakeoff->isChecked());
        EXPECT_FALSE(p.sbBorder->isChecked());
        selectScale(p, QString::fromUtf8(scale));
        const QImage page = printToPdf(p, file);
        EXPECT_EQ(page.size(), QSize(850, 1100));
        QRect ink;
        for (int y = 0; y < std::min(950, page.height()); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QRgb c = page.pixel(x, y);
                if ((coloursCount ? std::min({qRed(c), qGreen(c), qBlue(c)}) : qGray(c)) < 160)
                    ink |= QRect(x, y, 1, 1);
            }
        fPreview->close();
        fPreview.reset();
        return ink;
    }

    QString fDxfName;
    cad::TDrawingPtr fDrawing;
    TNXWDXFViewer_Base fCADViewer;
};

TEST_F(CADPrintPreviewTest, ACadDrawingPrintsWithItsTakeoffsWhereThePreviewMapsThem)
{
    if (!tvxltest::PdfToolsPresent())
        GTEST_SKIP() << "poppler-utils not installed";
    TfrmAdvPrintPrvwOSM &p = makeCADPreview();
    show(p);
    ASSERT_NE(dynamic_cast<TCADPreviewPaintBox *>(&p.PaintBox()), nullptr);
    EXPECT_FALSE(p.PaintBox().RasterMode());
    const TFRect source = p.PaintBox().SourceRect();
    const QImage page = printToPdf(p, "cad.pdf");
    ASSERT_EQ(page.size(), QSize(850, 1100));
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join("\n").toStdString();

    // The drawing's lines are one dot wide on the page: looked for at the page's own resolution.
    const QImage fine = tvxltest::RenderPdfPage(fDialogs.Pdf, 1, 300);
    ASSERT_EQ(fine.size(), QSize(2550, 3300));
    for (const double y : {1300.0, 2000.0, 2800.0}) {
        EXPECT_TRUE(darkAlong(fine, cadOnPaper(p, {kWallX, y}, 300), Qt::Vertical)) << y;
        EXPECT_FALSE(darkNear(fine, cadOnPaper(p, {kWallX + 60, y}, 300), 2)) << y;
    }
    EXPECT_TRUE(darkNear(fine, cadOnPaper(p, {2500, 3200}, 300), 2));
    EXPECT_TRUE(darkNear(fine, cadOnPaper(p, {4700, 2500}, 300), 2));
    // The layer switched off in the takeoff window stays off on paper.
    for (const double x : {2000.0, 2600.0, 4500.0})
        EXPECT_FALSE(darkNear(fine, cadOnPaper(p, {x, kHiddenY}, 300), 2)) << x;
    // The takeoffs over the drawing.
    EXPECT_TRUE(colourNear(page, cadOnPaper(p, kRunCorner, 100), kWallRunColour, 2));
    EXPECT_TRUE(colourNear(page, cadOnPaper(p, kRunMiddle, 100), kWallRunColour, 2));
    EXPECT_TRUE(colourNear(page, cadOnPaper(p, kRoomInside, 100), kRoomColour, 6));
    for (const TNXWRealPoint &door : kDoors)
        EXPECT_TRUE(colourNear(page, cadOnPaper(p, door, 100), kDoorColour, 4)) << door.X << "," << door.Y;
    EXPECT_EQ(p.PaintBox().SourceRect(), source);
}

// A sheet the page shows whole is printed in the middle of the page above the title block, whatever the takeoffs'
// centre was, and nothing of it is cut.
TEST_F(CADPrintPreviewTest, ASheetSmallerThanThePageIsPrintedInTheMiddleOfIt)
{
    if (!tvxltest::PdfToolsPresent())
        GTEST_SKIP() << "poppler-utils not installed";
    for (const char *scale : {"1/16\"", "1/32\""}) {
        SCOPED_TRACE(scale);
        const QRect ink = printedSheetInk(scale, "centred.pdf", false);
        ASSERT_FALSE(ink.isEmpty());
        // The part above the title block runs from (50, 50) to (800, 950).
        const QRect above(50, 50, 750, 900);
        EXPECT_TRUE(above.contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        // The walls' rectangle is 2800 x 2300 units: its shape on paper, and its middle within a tenth of an inch.
        EXPECT_NEAR(double(ink.width()) / ink.height(), 2800.0 / 2300.0, 0.02);
        EXPECT_NEAR(ink.center().x(), above.center().x(), 10);
        EXPECT_NEAR(ink.center().y(), above.center().y(), 10);
    }
}

// A real DWG drawing, read through the converter, printed from the preview: at scales where the sheet is larger than
// the page (the file holds an insert millions of units wide), what is printed stays inside the page's margins above
// the title block, in the file's colours.
TEST_F(CADPrintPreviewTest, ADwgDrawingPrintsInsideThePage)
{
    if (!tvxltest::PdfToolsPresent())
        GTEST_SKIP() << "poppler-utils not installed";
    const QString dwg = tvxltest::SourceDir() + QStringLiteral("/../shared/fixtures/dwg/example_2000.dwg");
    if (!QFileInfo::exists(dwg))
        GTEST_SKIP() << "DWG fixtures not found: " << dwg.toStdString();
    cad::TDrawingPtr drawing;
    try {
        drawing = cad::Load(dwg);
    } catch (const ECADLoadError &e) {
        GTEST_SKIP() << "the DWG converter cannot read the fixture: " << e.Message().toStdString();
    }
    fCADViewer.setFileNamePaged(dwg, 0, drawing.get());
    fDrawing = drawing;
    for (const char *scale : {"1/16\"", "1/32\""}) {
        SCOPED_TRACE(scale);
        // The file's colours (cyan, yellow) count as ink: a grey level would not.
        const QRect ink = printedSheetInk(scale, "dwg.pdf", true);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(QRect(50, 50, 750, 900).contains(ink))
            << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    }
}

TEST_F(CADPrintPreviewTest, ATurnedCadDrawingPrintsTurnedWithItsTakeoffs)
{
    if (!tvxltest::PdfToolsPresent())
        GTEST_SKIP() << "poppler-utils not installed";
    TfrmAdvPrintPrvwOSM &p = makeCADPreview();
    show(p);
    QTest::mouseClick(p.sbRotCCW, Qt::LeftButton);
    ASSERT_TRUE(p.PaintBox().Rotated());
    const QImage page = printToPdf(p, "turned.pdf");
    ASSERT_EQ(page.size(), QSize(850, 1100));
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join("\n").toStdString();
    const QImage fine = tvxltest::RenderPdfPage(fDialogs.Pdf, 1, 300);
    ASSERT_EQ(fine.size(), QSize(2550, 3300));
    // The vertical wall now runs across the page (its lower part is past the page's right edge).
    for (const double y : {2000.0, 2500.0, 2800.0}) {
        EXPECT_TRUE(darkAlong(fine, cadOnPaper(p, {kWallX, y}, 300), Qt::Horizontal)) << y;
        EXPECT_FALSE(darkNear(fine, cadOnPaper(p, {kWallX + 60, y}, 300), 2)) << y;
    }
    EXPECT_TRUE(colourNear(page, cadOnPaper(p, kRunCorner, 100), kWallRunColour, 2));
    EXPECT_TRUE(colourNear(page, cadOnPaper(p, kRoomInside, 100), kRoomColour, 6));
    for (const TNXWRealPoint &door : kDoors)
        EXPECT_TRUE(colourNear(page, cadOnPaper(p, door, 100), kDoorColour, 4)) << door.X << "," << door.Y;
    EXPECT_DOUBLE_EQ(fDrawing->Rotation, 0);
}

TEST_F(CADPrintPreviewTest, TheScreenShowsTheDrawingAndTurningItLeavesTheTakeoffWindowsDrawing)
{
    TfrmAdvPrintPrvwOSM &p = makeCADPreview();
    show(p);
    QImage screen(p.PaintBox().Widget()->size(), QImage::Format_RGB32);
    p.PaintBox().Widget()->render(&screen);
    const QPoint wall = p.PaintBox().PrintDrawingToScreen({kWallX, 2000}, false);
    EXPECT_TRUE(darkNear(screen, wall));
    EXPECT_FALSE(darkNear(screen, p.PaintBox().PrintDrawingToScreen({2600, kHiddenY}, false), 1));

    QTest::mouseClick(p.sbRotCCW, Qt::LeftButton);
    EXPECT_TRUE(p.PaintBox().Rotated());
    p.PaintBox().Widget()->render(&screen);
    // Turned, the vertical wall runs across the box, still where the box maps it.
    EXPECT_TRUE(darkNear(screen, p.PaintBox().PrintDrawingToScreen({kWallX, 2000}, true)));
    EXPECT_TRUE(darkNear(screen, p.PaintBox().PrintDrawingToScreen({kWallX, 2600}, true)));
    EXPECT_DOUBLE_EQ(fDrawing->Rotation, 0);
    QTest::mouseClick(p.sbRotCW, Qt::LeftButton);
    EXPECT_FALSE(p.PaintBox().Rotated());
}

TEST_F(CADPrintPreviewTest, ACadFileGoneSinceTheTakeoffWindowReadItIsNotShown)
{
    ASSERT_TRUE(QFile::remove(fDxfName));
    {
        // As the adapter drives it: the viewer first, then the load, which fails; the adapter says so.
        TfrmAdvPrintPrvwOSM &p = makePreview();
        p.SetFileType(qzft_CAD);
        p.SetSelectedViewer(&fCADViewer);
        EXPECT_FALSE(p.LoadDrawingFile(fDxfName, 0, 0));
    }
    {
        // Given the viewer only afterwards: the preview shows no blank drawing in silence, it says why and closes.
        TfrmAdvPrintPrvwOSM &p = makePreview();
        p.SetFileType(qzft_CAD);
        ASSERT_TRUE(p.LoadDrawingFile(fDxfName, 0, 0));
        p.SetSelectedViewer(&fCADViewer);
        show(p);
        EXPECT_EQ(p.PaintBox().DrawingRect(), TFRect{});
        EXPECT_EQ(fMessages, QStringList{"Print: Unable to load drawing file - " + fDxfName + "."});
        p.activateWindow();
        QElapsedTimer t;
        t.start();
        while (p.isVisible() && t.elapsed() < 5000)
            QTest::qWait(10);
        EXPECT_FALSE(p.isVisible());
    }
}

TEST_F(CADPrintPreviewTest, LayersTheTakeoffWindowFreezesStayFrozenInThePreview)
{
    // Frozen, not hidden: the wall layer is left out of the preview although it is visible.
    fCADViewer.FreezeLayer(fDrawing->LayerIndex(QStringLiteral("WALLS")), true);
    TfrmAdvPrintPrvwOSM &p = makeCADPreview();
    show(p);
    QImage screen(p.PaintBox().Widget()->size(), QImage::Format_RGB32);
    p.PaintBox().Widget()->render(&screen);
    for (const double y : {1300.0, 2000.0, 2800.0})
        EXPECT_FALSE(darkNear(screen, p.PaintBox().PrintDrawingToScreen({kWallX, y}, false), 1)) << y;
    fCADViewer.FreezeLayer(fDrawing->LayerIndex(QStringLiteral("WALLS")), false);
}

} // namespace

namespace {

TEST(CADPreviewDrawing, TheShownLayoutsViewportFreezingIsCopied)
{
    QTemporaryDir dir;
    tvxlfixtures::TDxfWriter w(1, false);
    w.Layer(QStringLiteral("WALLS"), 7);
    w.Layer(QStringLiteral("NOTES"), 7);
    w.Line(QStringLiteral("WALLS"), 0, 0, 100, 0);
    w.Line(QStringLiteral("NOTES"), 0, 10, 100, 10);
    w.Viewport(5, 4, 8, 6, 50, 5, 20, 2);
    const QString file = dir.filePath(QStringLiteral("paper.dxf"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(w.Finish());
    f.close();
    const cad::TDrawingPtr shown = cad::Load(file);
    ASSERT_EQ(shown->CurrentLayout, 1);
    std::vector<cad::TViewport> &viewports = shown->Blocks[size_t(shown->Layouts[1].Block)].Viewports;
    ASSERT_FALSE(viewports.empty());
    const int notes = shown->LayerIndex(QStringLiteral("NOTES"));
    // What the takeoff window shows: the notes frozen in that viewport (an index past the layers is dropped).
    viewports.back().FrozenLayers = {notes, 999};
    TNXWDXFViewer_Base viewer;
    viewer.setFileNamePaged(file, 1, shown.get());

    TCADPreviewDrawing copy;
    ASSERT_TRUE(copy.Load(&viewer));
    const cad::TDrawingPtr d = copy.View()->Picture();
    ASSERT_EQ(d->CurrentLayout, 1);
    const auto &copied = d->Blocks[size_t(d->Layouts[1].Block)].Viewports;
    ASSERT_EQ(copied.size(), viewports.size());
    EXPECT_EQ(copied.back().FrozenLayers, std::vector<int32_t>{notes});
    viewer.setFileNamePaged(QString(), 0, nullptr);
}

} // namespace
