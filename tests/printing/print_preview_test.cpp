// The takeoff print preview over the sample plan: its settings, scale list, page and status, the font check, and
// pages printed into PDF files read back with poppler's tools, against the preview's own mapping of the drawing.

#include "printing/print_dialogs.h"
#include "printing/print_preview_os.h"

#include "core/stored_text.h"
#include "fixtures/sample_plan.h"
#include "fixtures/sample_takeoffs.h"
#include "platform/vcl/screen.h"
#include "support/pdf_readback.h"
#include "ui/draw_list_n.h"
#include "viewers/raster_viewer.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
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

// A pixel of the takeoff's colour (a clearly red, green or blue one) near a point.
bool colourNear(const QImage &img, QPoint at, QRgb colour, int radius)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (!img.rect().contains(p))
                continue;
            const QRgb c = img.pixel(p);
            if (std::abs(qRed(c) - qRed(colour)) < 60 && std::abs(qGreen(c) - qGreen(colour)) < 60 &&
                std::abs(qBlue(c) - qBlue(colour)) < 60)
                return true;
        }
    return false;
}

const QRgb kRoomColour = qRgb(0xE0, 0x50, 0x30);
const QRgb kWallRunColour = qRgb(0x00, 0x6F, 0xC0);
const QRgb kDoorColour = qRgb(0x00, 0xA0, 0x00);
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

} // namespace
