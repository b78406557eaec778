// Printed pages of the draw lists: where the title block goes, colour on printers of two colours, the sub-total
// labels, pages written into a PDF file and read back, a page that fails, the grid and the print-point events.

#include "draw_list_fixture.h"

#include "platform/printers/printers.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/screen.h"
#include "ui/style_sets.h"
#include "support/pdf_readback.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>
#include <utility>

namespace {

using namespace tvxltest;

// Records where the title block goes instead of painting it.
class TitleRecorder : public TNXWAdvDrawListOS
{
public:
    // Left empty until PrintTitleBlock runs, so a page that never asks for the title block leaves
    // left() at 0 and the test then fails on the width check.
    QRect TitleRect;
    // -1 is never a spacing the page passes, so it marks a title block that was never asked for.
    int TitleSpace = -1;
    void PrintTitleBlock(QPainter *, const QRect &drawRect, int iSpace, const QString &) override
    {
        TitleRect = drawRect;
        TitleSpace = iSpace;
    }
};

TEST(DrawListPrintPage, TitleBlockSitsAtTheBottomRightOfWidePages)
{
    // Pages are 11 inches tall at 600 ppi (6600 pixels). A block 7.5 inches wide (4500 pixels)
    // sits at the right edge: 5100 - 4500 = 600 on a letter-wide page and 6600 - 4500 = 2100 on an
    // 11 inch one. An 8 inch page, 4800 pixels wide, gets a block starting at 0.
    const struct {
        double inchesWide;
        int left;
    } cases[] = {{8.5, 600}, {8.0, 0}, {11, 2100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inchesWide);
        TitleRecorder dl;
        dl.PrintTakeoff = false;
        // 8.5 inches at 600 ppi gives 5100 pixels; the right edge of the block must land exactly
        // on this width.
        const int w = int(c.inchesWide * 600);
        QImage img(w, 6600, QImage::Format_RGB32);
        QPainter p(&img);
        dl.RenderPrintPage(&p, img.rect(), false, 600, 600, 0, 0, "1:1", 1);
        EXPECT_EQ(dl.TitleRect.left(), c.left);
        // The block is the bottom 600 pixels of the 6600 pixel page, one inch at 600 ppi.
        EXPECT_EQ(dl.TitleRect.top(), 6000);
        EXPECT_EQ(dl.TitleRect.left() + dl.TitleRect.width(), w);
        // 75 pixels is an eighth of an inch at the 600 ppi passed to RenderPrintPage.
        EXPECT_EQ(dl.TitleSpace, 75);
    }
}

// An area cell printed at 1 device pixel per drawing unit.
QImage printArea(int printerColours)
{
    TNXWAdvDrawListOS dl;
    OpenDrawing(dl);
    AddThreeCells(dl);
    dl.SetFactor(1);
    // XRes and YRes match the 100 ppi passed below, so with factor 1 each drawing unit maps to one
    // pixel of the 1000 x 1000 image.
    dl.XRes = 100;
    dl.YRes = 100;
    // -1 and 256 are both expected to keep colour; 2 is expected to turn every takeoff black.
    dl.PrinterColors = printerColours;
    QImage img(1000, 1000, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    dl.RenderPrintPage(&p, QRect(0, 0, 1000, 1000), false, 100, 100, 0, 0, "1:1", 1);
    return img;
}

TEST(DrawListPrintPage, PrintersOfTwoColoursPrintEveryTakeoffBlack)
{
    const QImage colour = printArea(-1);
    // (200, 200) lies inside the red area cell and (700, 100) on the blue length, in the
    // one-to-one mapping set up by printArea.
    EXPECT_TRUE(IsColour(colour.pixel(200, 200), WinRed));
    EXPECT_TRUE(IsColour(colour.pixel(700, 100), WinBlue));
    const QImage many = printArea(256);
    EXPECT_TRUE(IsColour(many.pixel(200, 200), WinRed));
    const QImage mono = printArea(2);
    EXPECT_EQ(mono.pixel(200, 200), qRgb(0, 0, 0));
    EXPECT_EQ(mono.pixel(700, 100), qRgb(0, 0, 0));
}

// The box around the pixels of a colour.
QRect colourBounds(const QImage &img, TColor colour)
{
    // The box starts empty, and each matching pixel widens it through the union operator, so an
    // image without the colour yields an empty box.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (IsColour(img.pixel(x, y), colour))
                box |= QRect(x, y, 1, 1);
    return box;
}

// A printed count symbol has the size the page's own resolution gives it, (width / 2 + 0.5) · ppi / 8, whatever
// print unit length the preview set: it measures on paper what the preview shows.
TEST(DrawListPrintPage, CountSymbolsPrintAtTheirSize)
{
    // half is (width / 2 + 0.5) · ppi / 8 for a symbol of width 1: (0.5 + 0.5) · 100 / 8 = 12.5,
    // truncated to 12 at 100 ppi, and 25 at 200 ppi. The print unit length differs between the
    // first two cases, but the expected size stays the same.
    const struct {
        const char *name;
        double printUnitLength;
        int ppi;
        int half;
    } cases[] = {{"no print unit length, 100 ppi", 0, 100, 12},
                 {"print unit length 200, 100 ppi", 200, 100, 12},
                 {"print unit length 96, 200 ppi", 96, 200, 25}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TNXWAdvDrawListOS dl;
        OpenDrawing(dl);
        AddCell(dl, "A3", taCount, {{daPoint, {500, 500}}}, WinGreen, 1);
        dl.SetFactor(1);
        dl.XRes = 100;
        dl.YRes = 100;
        dl.PrintUnitLength = c.printUnitLength;
        // The page keeps 1000 drawing units across at every resolution: 1000 pixels at 100 ppi and
        // 2000 at 200 ppi.
        const int side = 1000 * c.ppi / 100;
        QImage img(side, side, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        dl.RenderPrintPage(&p, img.rect(), false, c.ppi, c.ppi, 0, 0, "1:1", 1);
        p.end();
        const QRect box = colourBounds(img, WinGreen);
        ASSERT_FALSE(box.isEmpty());
        // A symbol of half size h covers 2h + 1 pixels, 25 or 51 here, with 2 pixels of slack for
        // antialiasing.
        EXPECT_NEAR(box.width(), 2 * c.half + 1, 2);
        EXPECT_NEAR(box.height(), 2 * c.half + 1, 2);
        // The point at drawing x 500 prints at 500 · ppi / 100: 500 at 100 ppi and 1000 at 200
        // ppi.
        EXPECT_NEAR(box.center().x(), 500 * c.ppi / 100, 1);
    }
}

TEST(DrawListPrintPage, RotatedPagePutsDrawingXDownThePage)
{
    TNXWAdvDrawListOS dl;
    OpenDrawing(dl);
    AddCell(dl, "A2", taContLine, {{daMove, {100, 50}}, {daLine, {300, 50}}}, WinBlue, 3);
    dl.SetFactor(1);
    dl.XRes = 100;
    dl.YRes = 100;
    QImage img(1000, 1000, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The true argument asks for the rotated page. The 3 pixel line from (100, 50) to (300, 50)
    // should print as a vertical run at x 50, from y 900 up to y 700.
    dl.RenderPrintPage(&p, img.rect(), true, 100, 100, 0, 0, "1:1", 1);
    p.end();
    // (x, y) prints at (y, page height - x).
    EXPECT_TRUE(IsColour(img.pixel(50, 800), WinBlue));
    EXPECT_TRUE(IsColour(img.pixel(50, 750), WinBlue));
    // (100, 50) is where the line would start without rotation, so ink there would mean the
    // rotation was skipped.
    EXPECT_EQ(img.pixel(100, 50), qRgb(255, 255, 255));
}

TEST(DrawListPrintPage, CellMarkupPrintsThroughThePrintConversionInThePrintColour)
{
    const struct {
        int printerColours;
        QRgb edge;
    } cases[] = {{-1, qRgb(0, 255, 0)}, {2, qRgb(0, 0, 0)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.printerColours);
        TNXWAdvDrawListOS dl;
        OpenDrawing(dl);
        AddCell(dl, "A4", taCount, {{daPoint, {900, 900}}}, 0x00FF00, 1);
        // A polygon highlight stored blue, from (200, 200) to (400, 400) in drawing units.
        dl.CurrentList()->SetText(QStringLiteral("2,900,900\r\n23,200,200,1,0,16711680,255\r\n24,400,200,\r\n"
                                                 "24,400,400,\r\n25,200,400"));
        QPainter screen;
        // The annotation is given a screen canvas before printing, so the test can check that
        // printing restores this canvas rather than leaving its own painter there.
        dl.Annotation()->Canvas = &screen;
        dl.SetFactor(1);
        dl.XRes = 100;
        dl.YRes = 100;
        dl.PrinterColors = c.printerColours;
        // Half a device pixel per drawing unit: the highlight's left edge prints at x = 100.
        QImage img(600, 600, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        // At 50 ppi against XRes 100, drawing units 200 to 400 print at pixels 100 to 200, so the
        // two expected edges are at x 100 and x 200.
        dl.RenderPrintPage(&p, img.rect(), false, 50, 50, 0, 0, "1:1", 1);
        p.end();
        EXPECT_EQ(img.pixel(100, 150), c.edge);
        EXPECT_EQ(img.pixel(200, 150), c.edge);
        EXPECT_EQ(img.pixel(400, 150), qRgb(255, 255, 255)); // nothing where the screen mapping would put it
        // The annotation is given back to the screen afterwards.
        EXPECT_EQ(dl.Annotation()->Canvas, &screen);
        QPoint back;
        // After printing, the annotation's point conversion must again agree with the screen
        // mapping, not with the print mapping it used on the page.
        dl.Annotation()->OffsetScalePointEvent(10, 20, back, nullptr);
        EXPECT_EQ(back, dl.ScreenPoint(10, 20));
    }
}

// Both ends of the rectangle are included. An empty QRect has bottom above top, so its loop never
// runs and the result is false.
bool paintedIn(const QImage &img, const QRect &r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

TEST(DrawListPrintLegend, OneRowPerStyleAndKindStackedFromTheCorner)
{
    // The screen is forced to 96 dpi so that swatch sizes and row steps do not depend on the
    // machine running the test.
    TScreenOverride screen({QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
    TNXWAdvStyleSet styles;
    styles.LoadStyleSets();
    TNXWAdvDrawListOS dl;
    OpenDrawing(dl);
    AddThreeCells(dl); // an area, a length and a count, all of the same style
    // A4 is another count of the default style, so it is expected to share the count row rather
    // than add a fourth row.
    AddCell(dl, "A4", taCount, {{daPoint, {10, 10}}});
    dl.StyleControl = &styles;
    dl.PrintStyleLegend = true;
    const struct {
        int location;
        int swatchLeft;
        int firstTop, step;
    } cases[] = {{3, 772, 576, -24}, {2, 772, 4, 24}, {0, 8, 4, 24}, {1, 8, 576, -24}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        dl.StyleLegendLocation = c.location;
        QImage img(800, 600, QImage::Format_RGB32);
        // 3780 dots per metre is about 96 dpi, matching the forced screen.
        img.setDotsPerMeterX(3780);
        img.setDotsPerMeterY(3780);
        img.fill(Qt::white);
        QPainter p(&img);
        QFont font = p.font();
        font.setPointSize(10); // 13.3 pixels at 96 dpi: swatches of 20 pixels
        p.setFont(font);
        dl.doPrintStyles(&p, img.rect());
        p.end();
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(paintedIn(img, QRect(c.swatchLeft, c.firstTop + k * c.step, 20, 20))) << k;
        // The slot a fourth row would take must stay blank, so the three cells give exactly three
        // rows.
        EXPECT_FALSE(paintedIn(img, QRect(c.swatchLeft, c.firstTop + 3 * c.step, 20, 20)));
    }
    // Without a style set the legend paints nothing at all.
    dl.StyleControl = nullptr;
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    dl.doPrintStyles(&p, img.rect());
    p.end();
    EXPECT_FALSE(paintedIn(img, img.rect()));
}

// The legend and the preview read each cell's style by selecting it in the style set: the estimator's current
// style is the one they found once the page is printed.
TEST(DrawListPrintLegend, TheCurrentStyleIsTheEstimatorsAfterwards)
{
    TScreenOverride screen({QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
    TNXWAdvStyleSet styles;
    styles.LoadStyleSets();
    styles.SetList()->Add(QStringLiteral("  Wall=255,0,1,2,3,7,4,"));
    styles.SetList()->Add(QStringLiteral("  Door=65280,3,0,1,1,8,4,"));
    TNXWAdvDrawListOS dl;
    OpenDrawing(dl);
    AddThreeCells(dl);
    // The three cells get styles 1, 7 and 8, so printing must select styles other than the current
    // one while it reads them.
    for (const auto &[ref, style] : {std::pair{"A1", 1}, std::pair{"A2", 7}, std::pair{"A3", 8}}) {
        dl.SetSRC(QLatin1String(ref));
        dl.CurrentCellList()->SetStyle(style);
    }
    dl.StyleControl = &styles;
    dl.UseStyles = true;
    dl.PrintStyleLegend = true;
    // Style 7 is made current before printing; its index, data, list position and name are
    // recorded for comparison after each pass.
    styles.SetStyleIndex(7);
    const TNXWStyleInfo current = styles.CurrentStyle();
    const int line = styles.SelectedPosition();
    const QString name = styles.StyleName();
    const std::pair<const char *, std::function<void(QPainter &, const QRect &)>> passes[] = {
        {"legend", [&](QPainter &p, const QRect &r) { dl.doPrintStyles(&p, r); }},
        {"preview", [&](QPainter &p, const QRect &) {
             // The draw canvas is cleared again before the pass returns, because it points at a
             // painter that is ended right afterwards.
             dl.SetDrawCanvas(&p);
             dl.NewPreview(false);
             dl.SetDrawCanvas(nullptr);
         }},
    };
    for (const auto &[what, print] : passes) {
        SCOPED_TRACE(what);
        QImage img(800, 600, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        print(p, img.rect());
        p.end();
        EXPECT_EQ(styles.StyleIndex(), 7);
        EXPECT_EQ(styles.CurrentStyle(), current);
        EXPECT_EQ(styles.SelectedPosition(), line);
        EXPECT_EQ(styles.StyleName(), name);
    }
    dl.StyleControl = nullptr;
}

TEST(DrawListPreviewPrep, NothingToPrintIsReportedAndTheOwnerClosed)
{
    QWidget owner;
    owner.show();
    // The draw list gets the shown widget as its owner, so the test can see whether a failed
    // preview closes that owner.
    TNXWAdvDrawListOS dl(&owner);
    OpenDrawing(dl);
    dl.SetSRC("A1"); // a cell without points
    QStringList messages;
    TMsgDlgType type = mtCustom;
    // The handler keeps every caption and message, so the test can also check that only one
    // message is reported.
    dl.SetOnMessageEvent([&](const QString &caption, const QString &message, TMsgDlgType t, TMsgDlgButtons,
                             qint32, TMsgDlgBtn, qint32 &, void *) {
        messages << caption + ": " + message;
        type = t;
    });
    bool previewed = false;
    dl.OnPreview = [&](double, double, double, double, void *) { previewed = true; };
    EXPECT_FALSE(dl.PreviewPrep());
    EXPECT_EQ(messages, QStringList{"Print Error: Nothing to print."});
    EXPECT_EQ(type, mtError);
    EXPECT_FALSE(previewed);
    // The visibility check runs only after pending events are processed, so a close that is posted
    // rather than done at once is counted too.
    QCoreApplication::processEvents();
    EXPECT_FALSE(owner.isVisible());
}

TEST(DrawListPreviewPrep, ExtentsCoverEveryDrawing)
{
    TNXWAdvDrawListOS dl;
    OpenDrawing(dl);
    AddThreeCells(dl);
    // A second drawing is added, and B1's count on it at (-50, 1200) lies outside everything on
    // the first. It supplies the expected left of -50 and bottom of 1200.
    dl.setDrawingFileInfo("/plans/second.tif", 0, 100, 100, 1000, 1000);
    AddCell(dl, "B1", taCount, {{daPoint, {-50, 1200}}});
    dl.SetDrawingIndex(0);
    double ext[4] = {0, 0, 0, 0};
    dl.OnPreview = [&](double a, double b, double c, double d, void *) {
        ext[0] = a, ext[1] = b, ext[2] = c, ext[3] = d;
    };
    ASSERT_TRUE(dl.PreviewPrep());
    EXPECT_EQ(ext[0], -50);
    EXPECT_EQ(ext[1], 100);
    EXPECT_EQ(ext[2], 900);
    EXPECT_EQ(ext[3], 1200);
    // PreviewPrep may move between drawings to measure them, but it must leave the first drawing
    // current.
    EXPECT_EQ(dl.DrawingIndex(), 0);
}

class DrawListExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        OpenDrawing(fDl);
        AddThreeCells(fDl);
        fDl.SetFactor(1);
        fDl.XRes = 100;
        fDl.YRes = 100;
        // Half an inch of margin on every side moves the printable area's corner half an inch into
        // the sheet.
        fDl.PrintMeasure = true;
        // Every test of this fixture uses these settings; the margins test replaces the handler
        // with one that throws.
        fDl.OnGetPrinterMargins = [](double &l, double &r, double &t, double &b, void *) { l = r = t = b = 0.5; };
    }
    QString path(const QString &name) const { return fDir.filePath(name); }
    QTemporaryDir fDir;
    TNXWAdvDrawListOS fDl;
};

TEST_F(DrawListExport, PreviewPageReadsBackWithTheTakeoffWhereItWasDrawn)
{
    if (!PdfToolsPresent())
        GTEST_SKIP() << "poppler-utils not installed";
    const QString file = path("page.pdf");
    // The argument that follows the path sends the page into that PDF file instead of to a
    // printer.
    fDl.NewPrint(false, 0, 0, "1:1", 1, true, file, -1);
    const PdfInfo info = ReadPdfInfo(file);
    EXPECT_EQ(info.Pages, 1);
    // 612 x 792 points is an 8.5 x 11 inch sheet at 72 points per inch.
    EXPECT_NEAR(info.PageSize.width(), 612, 0.5);
    EXPECT_NEAR(info.PageSize.height(), 792, 0.5);
    // The area spans 1 to 3 inches from the printable area's corner, 1.5 to 3.5 inches on the sheet: 108 to 252
    // pixels at 72 dpi.
    const QImage page = RenderPdfPage(file, 1, 72);
    ASSERT_FALSE(page.isNull());
    // Only near-red is required inside the area, because the renderer's compression shifts the
    // exact colour.
    const QRgb inside = page.pixel(150, 230);
    EXPECT_GT(qRed(inside), 200);
    EXPECT_LT(qGreen(inside), 80);
    EXPECT_LT(qBlue(inside), 80);
    EXPECT_GE(qGray(page.pixel(300, 300)), 250); // white, give or take the image compression
    // The hourglass is still shown after a successful export, and the test resets the cursor so
    // that later tests start from the default.
    EXPECT_EQ(ScreenCursor(), crHourGlass);
    SetScreenCursor(crDefault);
}

TEST_F(DrawListExport, LegendOnItsOwnPageGoesIntoTheSameFile)
{
    if (!PdfToolsPresent())
        GTEST_SKIP() << "poppler-utils not installed";
    fDl.PrintStyleLegend = true;
    // With the legend on a page of its own, the file holds two pages; in landscape the first page
    // is 11 inches, 792 points, wide.
    fDl.PrintStyle_2nd = true;
    fDl.PrintLandscape = true;
    const QString file = path("two.pdf");
    fDl.NewPrint(false, 0, 0, "1:1", 1, true, file, -1);
    const PdfInfo info = ReadPdfInfo(file);
    EXPECT_EQ(info.Pages, 2);
    EXPECT_NEAR(info.PageSize.width(), 792, 0.5);
    SetScreenCursor(crDefault);
}

TEST_F(DrawListExport, FailingPageReleasesTheCursorAndThePage)
{
    const QString file = path("failed.pdf");
    fDl.PrintMarkup = true;
    // The markup handler throws while the page is being drawn, partway through NewPrint.
    fDl.OnPrintMarkup = [](QPainter *, double, bool, void *) { throw std::runtime_error("markup failed"); };
    SetScreenCursor(crHourGlass);
    // The exception reaches the caller, and on the way out the cursor, the print canvas and the
    // sub-calculation handler must be reset, with no file left behind.
    EXPECT_THROW(fDl.NewPrint(false, 0, 0, "1:1", 1, true, file, -1), std::runtime_error);
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_EQ(fDl.PrintCanvas(), nullptr);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(fDl.OnSubCalculation);
}

TEST_F(DrawListExport, FailingMarginsHandlerReleasesTheCursor)
{
    const QString file = path("margins.pdf");
    fDl.OnGetPrinterMargins = [](double &, double &, double &, double &, void *) {
        throw std::runtime_error("no printer settings");
    };
    SetScreenCursor(crHourGlass);
    // The margins handler fails before any page is drawn; the cursor must still be reset and no
    // file created.
    EXPECT_THROW(fDl.NewPrint(false, 0, 0, "1:1", 1, true, file, -1), std::runtime_error);
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(DrawListExport, PrintingWithoutAPrinterFailsCleanly)
{
    // The printer list is emptied for this test, so printing to a device, with no file path, has
    // no printer to use.
    PrinterListOverride none({});
    SetScreenCursor(crHourGlass);
    EXPECT_THROW(fDl.NewPrint(false, 0, 0, "1:1", 1, false, QString(), -1), PrinterException);
    EXPECT_EQ(ScreenCursor(), crDefault);
}

TEST(DrawListNPrintPoint, MissingEventNamesItself)
{
    TNXWAdvDrawListN dl;
    const struct {
        bool cad;
        const char *text;
    } cases[] = {{true, "OnGetCADPoint event not assigned"}, {false, "OnGetRasterPoint event not assigned"}};
    for (const auto &c : cases) {
        // IsCAD chooses which event PrintPoint calls, and the exception message names whichever
        // event is missing.
        dl.IsCAD = c.cad;
        try {
            dl.PrintPoint(1, 2);
            ADD_FAILURE() << "no exception";
        } catch (const eMyException &e) {
            EXPECT_EQ(e.Message(), c.text);
        }
    }
    dl.IsCAD = true;
    // The CAD handler doubles x and triples y, so (5, 7) must come back as (10, 21); the raster
    // handler adds one to each, giving (6, 8).
    dl.OnGetCADPoint = [](int &x, int &y, double dx, double dy, void *) { x = int(dx * 2), y = int(dy * 3); };
    EXPECT_EQ(dl.PrintPoint(5, 7), QPoint(10, 21));
    dl.IsCAD = false;
    dl.OnGetRasterPoint = [](int &x, int &y, double dx, double dy, void *) { x = int(dx) + 1, y = int(dy) + 1; };
    EXPECT_EQ(dl.PrintPoint(5, 7), QPoint(6, 8));
}

// The owner's drawing handler sets up the mapping the takeoffs print through, so it runs on every takeoff page, also
// with the drawing switched off (it then paints no image); the legend page alone needs no drawing.
TEST(DrawListNPrintDrawing, HandlerRunsOnEveryTakeoffPageWhateverTheDrawingSwitch)
{
    const struct {
        bool printDrawing, takeoffPage;
        int calls;
    } cases[] = {{true, true, 1}, {false, true, 1}, {false, false, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.printDrawing << c.takeoffPage);
        // The subclass sets the protected page flags directly, as a takeoff page or as the legend
        // page, without printing a whole job.
        struct LegendPage : TNXWAdvDrawListN {
            void SetPage(bool takeoff) { fTakeoffPage = takeoff, fLegendPage = !takeoff; }
        } dl;
        dl.PrintDrawing = c.printDrawing;
        dl.PrintTakeoff = false;
        dl.SetPage(c.takeoffPage);
        int calls = 0;
        // The handler must get the full 900 x 1200 page as both its size and its view.
        dl.OnPrintDrawing = [&](QPainter *, int w, int h, double, double, bool, double, double, QRect view, void *) {
            ++calls;
            EXPECT_EQ(w, 900);
            EXPECT_EQ(h, 1200);
            EXPECT_EQ(view, QRect(0, 0, 900, 1200));
        };
        QImage img(900, 1200, QImage::Format_RGB32);
        QPainter p(&img);
        dl.RenderPrintPage(&p, img.rect(), false, 100, 100, 0, 0, "1:1", 1);
        EXPECT_EQ(calls, c.calls);
    }
}

TEST(DrawListNHitRadius, PointsStrictlyInsideTheRadiusAreHit)
{
    TNXWAdvDrawListN dl;
    OpenDrawing(dl);
    AddCell(dl, "C1", taCount, {{daPoint, {100, 100}}});
    dl.SetSelectRadius(10);
    // The hit is judged per axis: differences of 9.9 and 9 hit even though the straight-line
    // distance is about 13.4.
    dl.TestPoint(109.9, 91);
    EXPECT_EQ(dl.SelectedPoint, 0);
    // A difference of exactly 10 on x misses, and the selection goes back to -1.
    dl.TestPoint(110, 100);
    EXPECT_EQ(dl.SelectedPoint, -1);
}

// Columns of the image where a grid line runs (screen = drawing units).
QList<int> gridColumns(TNXWAdvDrawListN &dl, int width)
{
    QImage img(width, 50, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The row read below, y 25, is the middle of the 50 pixel image, so it crosses every vertical
    // grid line within the grid's 0 to 50 height.
    dl.SetDrawCanvas(&p);
    dl.Draw();
    p.end();
    QList<int> cols;
    for (int x = 0; x < width; ++x)
        if (img.pixel(x, 25) != qRgb(255, 255, 255))
            cols << x;
    return cols;
}

TEST(DrawListNGrid, SpacingFollowsResolutionGridSizeAndUnits)
{
    const struct {
        const char *name;
        int units;
        double gridSize;
        double endX;
        QList<int> columns;
    } cases[] = {
        {"English, one unit", 1, 1, 700, {0, 200, 400, 600}},
        {"metric", 2, 1, 300, {0, 79, 157, 236}},
        {"end equals start", 1, 1, 0, {}},
        {"zero spacing is refused", 1, 0, 700, {}},
        {"negative spacing is refused", 1, -2, 700, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TNXWAdvDrawListN dl;
        dl.setDrawingFileInfo("/plans/grid.tif", 0, 200, 200, 1000, 1000);
        MapByZoom(dl, 1);
        dl.SetUnits(c.units);
        dl.SetAdjFactor(1);
        dl.SetDrawGrid(true);
        dl.SetGridSize(c.gridSize);
        dl.GridColor = 0x000000;
        dl.GridStart = {0, 0};
        // A grid whose end equals its start spans nothing on either axis.
        dl.GridEnd = {c.endX, c.endX > 0 ? 50.0 : 0.0};
        EXPECT_EQ(gridColumns(dl, 800), c.columns);
    }
}

TEST(DrawListNGrid, TooDenseAGridIsNotPainted)
{
    TNXWAdvDrawListN dl;
    dl.setDrawingFileInfo("/plans/grid.tif", 0, 200, 200, 1000, 1000);
    MapByZoom(dl, 1);
    dl.SetAdjFactor(1);
    dl.SetDrawGrid(true);
    // A spacing of a millionth would place a line on every pixel; the expected result is no lines
    // at all, not a solid fill.
    dl.SetGridSize(1e-6);
    dl.GridColor = 0x000000;
    dl.GridStart = {0, 0};
    dl.GridEnd = {700, 50};
    EXPECT_TRUE(gridColumns(dl, 800).isEmpty());
}

// The block fills the page's bottom right corner: its right and bottom frame lines are the image's last column and
// row, or they are lost on paper.
TEST(DrawListPrintPage, TheTitleBlocksFrameStaysInsideThePage)
{
    const struct {
        QRect block;
        QSize page;
    } cases[] = {{QRect(0, 0, 900, 120), QSize(900, 120)}, {QRect(150, 480, 450, 120), QSize(600, 600)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page.width());
        TNXWAdvDrawListOS dl;
        QImage img(c.page, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            dl.PrintTitleBlock(&p, c.block, 4, "1:1");
        }
        const int right = c.page.width() - 1, bottom = c.page.height() - 1;
        int rightInk = 0, bottomInk = 0, leftInk = 0;
        // Each scan counts dark pixels from the block's top to the last row. Every pixel of the
        // frame's left and right lines must be dark.
        for (int y = c.block.top(); y <= bottom; ++y) {
            rightInk += qGray(img.pixel(right, y)) < 128;
            leftInk += qGray(img.pixel(c.block.left(), y)) < 128;
        }
        for (int x = c.block.left(); x <= right; ++x)
            bottomInk += qGray(img.pixel(x, bottom)) < 128;
        EXPECT_EQ(leftInk, c.block.height());
        EXPECT_EQ(rightInk, c.block.height());
        EXPECT_EQ(bottomInk, c.block.width());
    }
}

// A block smaller than its texts in the painter's font shows every text whole: no text runs into the right end of its
// box, where the box would cut it. The second block is the preview's on a 1366 x 768 screen at 200 %: a page a few
// hundred device pixels wide, whose boxes are narrower than the program's name and the date at the smallest
// readable size.
TEST(DrawListPrintPage, TheTitleBlocksTextsAreWholeInASmallBlock)
{
    const struct {
        const char *Name;
        QSize Block;
        int FontPixels;
        qreal Ratio;
    } cases[] = {{"a large font", QSize(300, 60), 24, 1}, {"the preview on a small screen", QSize(163, 24), 12, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TNXWAdvDrawListOS dl;
        dl.ReportTitle1 = QStringLiteral("Project");
        dl.Job = QStringLiteral("A long project name of the estimator's own choosing");
        dl.AppProgram = QStringLiteral("Created with Tallyvane XL from Quarnstead, Inc.");
        const QRect block(QPoint(0, 0), c.Block);
        QImage img(c.Block * c.Ratio, QImage::Format_RGB32);
        img.setDevicePixelRatio(c.Ratio);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            QFont font = p.font();
            font.setPixelSize(c.FontPixels);
            p.setFont(font);
            dl.PrintTitleBlock(&p, block, 4, QStringLiteral("1/4\""));
        }
        // Each box's last columns before its right end: the first row's box (to the frame) and the last row's three
        // boxes (to the lines at a quarter and three quarters of the width, and to the frame); each holds its text.
        const int w = block.width(), h = block.height() / 4;
        const struct {
            int Left, Right, Top, Bottom;
        } boxes[] = {{4, w - 4, 1, h - 2},
                     {4, w / 4 - 4, 3 * h + 1, block.height() - 2},
                     {w / 4 + 4, w - w / 4 - 4, 3 * h + 1, block.height() - 2},
                     {w - w / 4 + 4, w - 4, 3 * h + 1, block.height() - 2}};
        // The ink scan turns logical coordinates into device pixels with the ratio, skips the
        // box's first device row, and counts pixels darker than grey 160.
        const auto ink = [&](int x0, int x1, int y0, int y1) {
            int n = 0;
            for (int x = int(x0 * c.Ratio); x < int(x1 * c.Ratio); ++x)
                for (int y = int(y0 * c.Ratio) + 1; y < int(y1 * c.Ratio); ++y)
                    n += qGray(img.pixel(x, y)) < 160;
            return n;
        };
        for (const auto &b : boxes) {
            // The last three logical columns before a box's right end must stay blank, while the
            // box as a whole must hold some ink.
            EXPECT_EQ(ink(b.Right - 3, b.Right, b.Top, b.Bottom), 0)
                << "text cut at " << b.Right << ", rows " << b.Top << "-" << b.Bottom;
            EXPECT_GT(ink(b.Left, b.Right, b.Top, b.Bottom), 0) << "no text in the box from " << b.Left;
        }
    }
}

} // namespace
