// The PDF page image: resolution and zoom limit from the page size, drawing the page so that parsed entities lie on
// its lines, layers switched off really leaving the bitmap, load and render failures with their codes and texts.
#include "viewers/vector_image.h"

#include "fixtures/pdf_writer.h"
#include "platform/pdf/pdf_renderer.h"
#include "platform/vcl/screen.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <optional>

namespace {

using tvxltest::PdfFixtureWriter;

QByteArray Box(double w, double h)
{
    return "0 0 " + QByteArray::number(w) + " " + QByteArray::number(h);
}

class VectorImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screen.emplace(TScreenInfo{QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
        image.SetQuickPDF(&lib);
        image.OnMessageEvent = [this](const QString &caption, const QString &text, TMsgDlgType, TMsgDlgButtons, qint32,
                                      TMsgDlgBtn, qint32 &, void *) { messages << caption + ": " + text; };
    }

    bool load(const QByteArray &pdf, int page = 1)
    {
        const bool ok = image.LoadPDFStream(pdf, page);
        if (ok)
            image.SetPage(page);
        return ok;
    }

    std::optional<TScreenOverride> screen;
    TNXWPDFLibrary lib;
    TNXWVectorImage image;
    QStringList messages;
};

// Dark means drawn: any pixel of the 3 x 3 neighbourhood darker than mid grey (antialiasing may move an edge by a
// pixel).
bool DarkNear(const QImage &img, double x, double y)
{
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = cx + dx, py = cy + dy;
            if (px >= 0 && py >= 0 && px < img.width() && py < img.height() && qGray(img.pixel(px, py)) < 128)
                return true;
        }
    return false;
}

int DarkPixels(const QImage &img, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(img.pixel(x, y)) < 128;
    return n;
}

TEST_F(VectorImageTest, ResolutionAndZoomLimitFollowThePageSize)
{
    image.SetUsingPDFLibrary(true);
    struct Case
    {
        const char *Name;
        double W, H;
        const char *Keys;
        int Dpi;
        QSize Bitmap;
    };
    const Case cases[] = {
        {"letter", 612, 792, "", 576, QSize(4896, 6336)},
        {"letter turned", 612, 792, "/Rotate 90", 576, QSize(6336, 4896)},
        {"36 x 48 in", 2592, 3456, "", 144, QSize(5184, 6912)},
        {"24 x 36 in", 1728, 2592, "", 216, QSize(5184, 7776)},
        {"longer side 1000", 1000, 500, "", 720, QSize(10000, 5000)},
        {"longer side 999", 999, 500, "", 576, QSize(7992, 4000)},
        {"200 x 200 in", 14400, 14400, "", 72, QSize(14400, 14400)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(load(tvxltest::SinglePagePdf("0 0 m 10 10 l S", Box(c.W, c.H), c.Keys)));
        ASSERT_TRUE(image.QuickPDFToBitmap(false, false));
        EXPECT_EQ(image.DPI(), c.Dpi);
        // Every bitmap of these sizes is small enough for the full 400 %.
        EXPECT_DOUBLE_EQ(image.MaxZoom(), 400);
        EXPECT_EQ(image.BitmapWidth(), 0) << "nothing is drawn without ADraw";
    }
}

TEST_F(VectorImageTest, ZoomLimitComesFromTheBitmapOfThisRender)
{
    image.SetUsingPDFLibrary(true);
    PdfFixtureWriter w;
    w.AddPage("0 0 m 50 50 l S", Box(100, 100));
    w.AddPage("0 0 m 50 50 l S", Box(14400, 7200));
    ASSERT_TRUE(load(w.Finish()));
    ASSERT_TRUE(image.QuickPDFToBitmap(true, false));
    EXPECT_EQ(image.DPI(), 576);
    EXPECT_EQ(QSize(image.BitmapWidth(), image.BitmapHeight()), QSize(800, 800));
    EXPECT_DOUBLE_EQ(image.MaxZoom(), 400);
    // A forced 792 dpi on the large page: its bitmap would be 158,400 pixels wide, so the limit is that page's,
    // whatever the small bitmap drawn before allows.
    image.UpdateDPI(792, 792);
    image.SetPage(2);
    ASSERT_TRUE(image.QuickPDFToBitmap(false, false));
    EXPECT_EQ(image.DPI(), 792);
    EXPECT_DOUBLE_EQ(image.MaxZoom(), 165);
}

// Pages turned every way and cut by a crop box: the parsed vertices of each outline lie on its drawn line.
class VectorImageFrame : public VectorImageTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(VectorImageFrame, ParsedEntitiesLieOnTheDrawnLines)
{
    image.SetUsingPDFLibrary(true);
    const QByteArray content = "0 0 0 RG 3 w 2 j 30 30 m 250 40 l 260 170 l 40 150 l h S "
                               "100 60 80 50 re S 20 100 m 120 180 l 200 110 l S";
    ASSERT_TRUE(load(tvxltest::SinglePagePdf(content, "0 0 300 200", GetParam())));
    ASSERT_TRUE(image.QuickPDFToBitmap(true, true));
    // The page itself at its resolution, the frame the entities are in (the picture shown may be smaller).
    const QImage page = image.Bitmap();
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.size(), QSize(image.BitmapWidth(), image.BitmapHeight()));
    EXPECT_TRUE(image.PageParsed());
    EXPECT_EQ(image.BitmapXRes(), image.DPI());
    int vertices = 0;
    for (const auto &layer : lib.Entities())
        for (const TNXWPDFEntity &e : layer)
            for (const TNXWEntityPoint &p : e.fPath) {
                if (p.PointType != ept_Move && p.PointType != ept_Line)
                    continue;
                ++vertices;
                EXPECT_TRUE(DarkNear(page, p.Point.X, p.Point.Y)) << "vertex " << p.Point.X << ", " << p.Point.Y;
            }
    EXPECT_GE(vertices, 11);
    // The middle of the outline, away from every line, stays white: the page is not simply dark all over.
    const QPoint inside(page.width() / 2, page.height() / 2 - page.height() / 8);
    EXPECT_GT(qGray(page.pixel(inside)), 200);
}

INSTANTIATE_TEST_SUITE_P(Rotations, VectorImageFrame,
                         ::testing::Values("", "/Rotate 90", "/Rotate 180", "/Rotate 270",
                                           "/CropBox [10 20 290 190]", "/Rotate 90 /CropBox [10 20 290 190]"));

// Walls in black on the left half, notes in black on the right half, each on its own group.
QByteArray TwoLayerPage()
{
    PdfFixtureWriter w;
    const int walls = w.AddObject("<< /Type /OCG /Name (Walls) >>");
    const int notes = w.AddObject("<< /Type /OCG /Name (Notes) >>");
    auto ref = [](int n) { return QByteArray::number(n) + " 0 R"; };
    w.SetCatalogKeys("/OCProperties << /OCGs [" + ref(walls) + " " + ref(notes) + "] /D << /Order [" + ref(walls) +
                     " " + ref(notes) + "] >> >>");
    w.AddPage("/OC /W BDC 0 0 0 rg 10 10 130 180 re f EMC /OC /N BDC 0 0 0 rg 160 10 130 180 re f EMC",
              "0 0 300 200", "/Resources << /Properties << /W " + ref(walls) + " /N " + ref(notes) + " >> >>");
    return w.Finish();
}

TEST_F(VectorImageTest, LayersAreListedAndASwitchedOffLayerLeavesTheBitmap)
{
    image.SetUsingPDFLibrary(true);
    ASSERT_TRUE(load(TwoLayerPage()));
    ASSERT_TRUE(image.QuickPDFToBitmap(true, true));
    ASSERT_EQ(image.LayerCount(), 2);
    EXPECT_EQ(image.getLayerName(1), QStringLiteral("Walls"));
    EXPECT_EQ(image.getLayerName(2), QStringLiteral("Notes"));
    const int notes = image.GetPDFOCGItemID(2);
    EXPECT_GT(notes, 0);
    EXPECT_EQ(image.GetPDFLayer(notes), 2);
    EXPECT_EQ(image.GetPDFLayer(12345), -1);
    EXPECT_TRUE(image.getLayerVisible(notes));
    EXPECT_TRUE(image.IsVector());

    const QImage before = image.DrawingBitmap();
    const QRect left(0, 0, before.width() / 2 - 1, before.height() - 1);
    const QRect right(before.width() / 2 + 1, 0, before.width() / 2 - 2, before.height() - 1);
    const int wallsDark = DarkPixels(before, left);
    ASSERT_GT(wallsDark, 0);
    ASSERT_GT(DarkPixels(before, right), 0);

    // Several switches at once, drawn once when the inhibit is lifted.
    image.SetPDFPaintInhibit(true);
    image.setLayerVisible(notes, false);
    EXPECT_EQ(image.DrawingBitmap().cacheKey(), before.cacheKey()) << "no drawing while inhibited";
    image.SetPDFPaintInhibit(false);
    EXPECT_FALSE(image.getLayerVisible(notes));
    const QImage after = image.DrawingBitmap();
    EXPECT_EQ(DarkPixels(after, right), 0);
    EXPECT_EQ(DarkPixels(after, left), wallsDark);

    image.SetPDFPaintInhibit(true);
    image.setLayerVisible(notes, true);
    image.SetPDFPaintInhibit(false);
    EXPECT_GT(DarkPixels(image.DrawingBitmap(), right), 0);
}

// What the viewers and the printer get of a page larger than the screen: at fit, zoomed in (below, at and above the
// page's own resolution) and printed, every pixel is the pixel of a direct render at the resolution shown, and the
// page's frame stays the full page's. The whole page is never drawn for it.
TEST_F(VectorImageTest, PageShownAtFitZoomedAndPrintedHasTheDirectRendersPixels)
{
    image.SetUsingPDFLibrary(true);
    const QByteArray pdf = tvxltest::SinglePagePdf(
        "0 0 0 RG 0.7 w 10 10 m 290 190 l S 1 0 0 RG 3 w 20 180 m 280 20 l S 0 0 1 rg 100 60 45 33 re f "
        "0 g 0.2 w 150 100 m 151 150 l S",
        Box(300, 200));
    ASSERT_TRUE(load(pdf));
    ASSERT_TRUE(image.QuickPDFToBitmap(true, false));
    ASSERT_EQ(image.DPI(), 576);
    const QSize page(2400, 1600);
    ASSERT_EQ(QSize(image.BitmapWidth(), image.BitmapHeight()), page);
    EXPECT_EQ(image.DrawingBitmap().size(), QSize(1620, 1080)) << "drawn as it is shown fitted into the screen";
    EXPECT_DOUBLE_EQ(image.RenderedDPI(), 576 * 0.675);

    PdfPageRenderer direct;
    ASSERT_TRUE(direct.Load(pdf));
    const auto rgb = [](const QImage &i) { return i.convertToFormat(QImage::Format_RGB32); };
    struct Case
    {
        const char *Name;
        double Zoom;   // screen pixels a page pixel
        QPoint Origin; // where the page's top-left corner lands on the screen
        QSize Window;
        bool Print;
    };
    const Case cases[] = {
        {"at fit", 0.675, QPoint(0, 0), QSize(1620, 1080), false},
        {"zoomed in below the page's resolution", 0.9, QPoint(-300, -211), QSize(800, 600), false},
        {"zoomed to the page's resolution", 1.0, QPoint(-1000, -700), QSize(640, 480), false},
        {"zoomed past the page's resolution", 2.5, QPoint(-2001, -1502), QSize(700, 500), false},
        {"near the page's edge", 1.5, QPoint(-3200, -1900), QSize(500, 600), false},
        {"printed", 1.25, QPoint(0, 0), QSize(3000, 2000), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QSize frame(static_cast<int>(std::lround(page.width() * c.Zoom)),
                          static_cast<int>(std::lround(page.height() * c.Zoom)));
        QImage shown(c.Window, QImage::Format_RGB32);
        shown.fill(Qt::green);
        QPainter p(&shown);
        const TRect src = Rect(0, 0, page.width(), page.height());
        const TRect dest = Rect(c.Origin.x(), c.Origin.y(), c.Origin.x() + frame.width(), c.Origin.y() + frame.height());
        if (c.Print)
            ASSERT_TRUE(image.PaintDC(p, src, dest, dest));
        else
            image.PaintCanvas(p, src, dest, Rect(0, 0, c.Window.width(), c.Window.height()));
        p.end();
        const QRect inView = QRect(QPoint(0, 0), c.Window) & QRect(c.Origin, frame);
        const QImage expected = direct.Render(1, 576 * c.Zoom, frame, inView.translated(-c.Origin));
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(rgb(shown.copy(inView)), rgb(expected));
    }
    EXPECT_FALSE(image.BitmapHdl().IsExpanded()) << "the whole page was drawn";
    // What is held: no more than the copy drawn as shown and a frame of the screen, less than the page at 1:1.
    EXPECT_LE(image.MemoryUsed(), image.DrawingBitmap().sizeInBytes() + 1920 * 1080 * 4);
    EXPECT_LT(image.MemoryUsed(), qint64(page.width()) * page.height() * 3);
    EXPECT_EQ(QSize(image.BitmapWidth(), image.BitmapHeight()), page) << "the page's frame never changes";

    // A caller that needs the page's pixels gets the page drawn at its own resolution.
    EXPECT_EQ(rgb(image.Bitmap()), rgb(direct.Render(1, 576, page)));
    EXPECT_TRUE(image.BitmapHdl().IsExpanded());
}

// On screen a zoom past the shown copy paints that copy scaled at once and draws the sharp part on a worker thread:
// the frame painted once it has arrived is the direct render's, and a request the view moved on from is dropped.
TEST_F(VectorImageTest, ZoomedPartsArriveFromTheBackgroundAndSupersededOnesAreDropped)
{
    image.SetUsingPDFLibrary(true);
    const QByteArray pdf = tvxltest::SinglePagePdf(
        "0 0 0 RG 0.7 w 10 10 m 290 190 l S 1 0 0 RG 3 w 20 180 m 280 20 l S 0 0 1 rg 100 60 45 33 re f", Box(300, 200));
    ASSERT_TRUE(load(pdf));
    ASSERT_TRUE(image.QuickPDFToBitmap(true, false));
    const QSize page(2400, 1600);
    ASSERT_EQ(QSize(image.BitmapWidth(), image.BitmapHeight()), page);
    PdfPageRenderer direct;
    ASSERT_TRUE(direct.Load(pdf));
    const auto rgb = [](const QImage &i) { return i.convertToFormat(QImage::Format_RGB32); };
    const QSize window(700, 500);
    struct View
    {
        double Zoom;
        QPoint Origin;
    };
    const auto frameOf = [&](const View &v) {
        return QSize(static_cast<int>(std::lround(page.width() * v.Zoom)),
                     static_cast<int>(std::lround(page.height() * v.Zoom)));
    };
    const auto paint = [&](const View &v) {
        QImage shown(window, QImage::Format_RGB32);
        shown.fill(Qt::green);
        QPainter p(&shown);
        const QSize frame = frameOf(v);
        image.PaintCanvas(p, Rect(0, 0, page.width(), page.height()),
                          Rect(v.Origin.x(), v.Origin.y(), v.Origin.x() + frame.width(), v.Origin.y() + frame.height()),
                          Rect(0, 0, window.width(), window.height()), true);
        return shown;
    };
    const auto expected = [&](const View &v) {
        return rgb(direct.Render(1, 576 * v.Zoom, frameOf(v), QRect(QPoint(0, 0), window).translated(-v.Origin)));
    };
    QSignalSpy arrived(&image, &TNXWLEADImage::PartDrawn);

    const View first{2.5, QPoint(-2001, -1502)};
    paint(first);
    EXPECT_TRUE(image.DrawingPart());
    ASSERT_TRUE(arrived.wait(20000));
    EXPECT_FALSE(image.DrawingPart());
    EXPECT_EQ(rgb(paint(first)), expected(first));
    EXPECT_FALSE(image.DrawingPart()) << "the part that arrived is painted, not asked for again";

    // The view moves twice before anything arrives: only the last view's part is taken.
    arrived.clear();
    const View moved{1.5, QPoint(-1200, -700)}, last{3.0, QPoint(-3000, -2000)};
    paint(moved);
    paint(last);
    ASSERT_TRUE(arrived.wait(20000));
    QTest::qWait(300); // the superseded part, drawn or not, would have arrived by now
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(rgb(paint(last)), expected(last));
    EXPECT_FALSE(image.DrawingPart());
    paint(moved);
    EXPECT_TRUE(image.DrawingPart()) << "the superseded part was kept";
    ASSERT_TRUE(arrived.wait(20000));
    EXPECT_EQ(rgb(paint(moved)), expected(moved));
    EXPECT_FALSE(image.BitmapHdl().IsExpanded()) << "the whole page was drawn";
}

// A page asked for again as it is already drawn keeps its picture (the same pixels would come of it), and the parts
// in view are still drawn sharp for it; anything that changes what would be drawn draws it again.
TEST_F(VectorImageTest, APageDrawnAlreadyIsDrawnAgainOnlyWhenItWouldDiffer)
{
    image.SetUsingPDFLibrary(true);
    ASSERT_TRUE(load(tvxltest::SinglePagePdf("0 0 0 RG 2 w 10 10 m 290 190 l S", Box(300, 200))));
    const struct
    {
        const char *name;
        std::function<void()> change;
        bool drawnAgain;
    } cases[] = {
        {"nothing changed", [] {}, false},
        {"asked for again", [] {}, false},
        {"another resolution", [this] { image.UpdateDPI(144, 144); }, true},
        {"a screen smaller than the page at that resolution",
         [this] { screen.emplace(TScreenInfo{QSize(320, 200), 96, QRect(0, 0, 320, 200)}); }, true},
        {"the picture let go", [this] { image.FreeBitmap(); }, true},
    };
    ASSERT_TRUE(image.QuickPDFToBitmap(true, false));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = image.DrawingBitmap().cacheKey();
        c.change();
        ASSERT_TRUE(image.QuickPDFToBitmap(true, false));
        EXPECT_EQ(image.DrawingBitmap().cacheKey() != before, c.drawnAgain);
        EXPECT_TRUE(image.BitmapHdl().IsDrawnOnRequest());
    }

    // Zoomed in after a draw that was kept: the sharp part still comes.
    ASSERT_TRUE(image.QuickPDFToBitmap(true, false));
    const QSize page(image.BitmapWidth(), image.BitmapHeight());
    QSignalSpy arrived(&image, &TNXWLEADImage::PartDrawn);
    QImage shown(400, 300, QImage::Format_RGB32);
    QPainter p(&shown);
    image.PaintCanvas(p, Rect(0, 0, page.width(), page.height()), Rect(0, 0, 3 * page.width(), 3 * page.height()),
                      Rect(0, 0, shown.width(), shown.height()), true);
    EXPECT_TRUE(image.DrawingPart());
    EXPECT_TRUE(arrived.wait(20000));
}

TEST_F(VectorImageTest, DocumentsThatCannotBeLoadedGiveTheLibraryCode)
{
    const QByteArray good = tvxltest::SinglePagePdf("0 0 m 5 5 l S");
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
        int Code;
    };
    const Case cases[] = {
        {"empty", QByteArray(), pdfErrorDamaged},
        {"not a pdf", QByteArray("%PDF-1.4\nthis is no document"), pdfErrorDamaged},
        {"cut before the trailer", good.left(good.indexOf("xref")), pdfErrorDamaged},
        {"user password", tvxltest::EncryptedPdf(good, "secret", "owner"), pdfErrorInvalidPassword},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(image.LoadPDFStream(c.Bytes, 1));
        EXPECT_EQ(image.LastError(), 100003 + c.Code);
        EXPECT_EQ(image.ErrorMsg(), QStringLiteral("PDF Error %1").arg(c.Code));
        EXPECT_EQ(image.PDFDocument(), -1);
        EXPECT_EQ(lib.DocumentCount(), 0);
    }
    EXPECT_EQ(PDFErrorText(image.LastError() - 100003), QStringLiteral("Invalid password (404)"));
    EXPECT_EQ(PDFErrorText(409), QStringLiteral("Invalid file structure, file is damaged (409)"));
    EXPECT_EQ(PDFErrorText(7), QStringLiteral("Unknown error"));

    QTemporaryDir dir;
    EXPECT_FALSE(image.LoadPDFFile(dir.path() + "/missing.pdf", 1, -1));
    EXPECT_EQ(image.LastError(), 100003 + pdfErrorFileNotFound);
    // A folder named like a PDF is no missing file: the image says what it is, by name.
    const QString folder = dir.path() + "/folder.pdf";
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(image.LoadPDFFile(folder, 1, -1));
    EXPECT_EQ(image.LastError(), 14);
    EXPECT_EQ(image.ErrorMsg(), QStringLiteral("File Open Error: %1 is a folder, not a file").arg(folder));

    // Only an owner password: opens and draws.
    image.SetUsingPDFLibrary(true);
    ASSERT_TRUE(load(tvxltest::EncryptedPdf(good, "", "owner")));
    EXPECT_TRUE(image.QuickPDFToBitmap(true, false));
    EXPECT_EQ(image.LastError(), -1);
}

TEST_F(VectorImageTest, TruncatedDocumentsLoadAndDrawOrFailClearly)
{
    image.SetUsingPDFLibrary(true);
    const QByteArray good = tvxltest::SinglePagePdf("0 0 0 RG 5 w 10 10 m 500 700 l S");
    for (qsizetype cut = good.size() - 1; cut > 0; cut -= 37) {
        SCOPED_TRACE(cut);
        messages.clear();
        if (!load(good.left(cut))) {
            EXPECT_GT(image.LastError(), 100003);
            continue;
        }
        if (!image.QuickPDFToBitmap(true, true)) {
            // Either the page could not be selected (told through a message) or drawing failed with a reason.
            EXPECT_TRUE(!messages.isEmpty() ||
                        (image.LastError() == 100001 && image.ErrorMsg().size() > QString("Error rendering image - ").size()));
        }
        lib.RemoveDocument(image.PDFDocument());
    }
}

TEST_F(VectorImageTest, PageErrorsAreReportedNotDrawn)
{
    image.SetUsingPDFLibrary(true);
    // No pages at all: loaded, but there is no page to select.
    PdfFixtureWriter none;
    ASSERT_TRUE(load(none.Finish()));
    EXPECT_FALSE(image.QuickPDFToBitmap(true, true));
    EXPECT_EQ(messages, QStringList{"PDF Library: Error selecting page."});

    messages.clear();
    image.SetPDFDocument(999);
    EXPECT_FALSE(image.QuickPDFToBitmap(true, false));
    EXPECT_EQ(messages, QStringList{"PDF Library: Error selecting document."});
}

TEST_F(VectorImageTest, FailedRenderAtLowResolutionIsAFailure)
{
    image.SetUsingPDFLibrary(true);
    // 200 x 200 inches: 72 dpi, drawn straight, 14,400 pixels square.
    ASSERT_TRUE(load(tvxltest::SinglePagePdf("0 0 m 100 100 l S", Box(14400, 14400))));
    const qint64 previous = PdfPageRenderer::MaxPixels();
    PdfPageRenderer::SetMaxPixels(qint64(1) << 24);
    const bool drawn = image.QuickPDFToBitmap(true, false);
    PdfPageRenderer::SetMaxPixels(previous);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(image.DPI(), 72);
    EXPECT_EQ(image.LastError(), 100001);
    EXPECT_TRUE(image.ErrorMsg().startsWith("Error rendering image - The page is too large")) << image.ErrorMsg().toStdString();
    EXPECT_EQ(image.BitmapWidth(), 0) << "nothing was allocated for it";
}

TEST_F(VectorImageTest, FailedRenderAtHighResolutionKeepsThePreviousBitmap)
{
    image.SetUsingPDFLibrary(true);
    ASSERT_TRUE(load(tvxltest::SinglePagePdf("0 0 m 100 100 l S", Box(300, 200))));
    ASSERT_TRUE(image.QuickPDFToBitmap(true, false));
    const qint64 key = image.DrawingBitmap().cacheKey();
    const qint64 previous = PdfPageRenderer::MaxPixels();
    PdfPageRenderer::SetMaxPixels(1000);
    const bool drawn = image.QuickPDFToBitmap(true, false);
    PdfPageRenderer::SetMaxPixels(previous);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(image.LastError(), 100001);
    EXPECT_EQ(image.DrawingBitmap().cacheKey(), key);
}

TEST_F(VectorImageTest, PageWithoutVectorContentIsRemovedWithItsOwnText)
{
    // Parsed once, found empty: loading it again for the PDF library's own display is refused.
    QTemporaryDir dir;
    const QString file = dir.path() + "/blank.pdf";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tvxltest::SinglePagePdf("q Q"));
    f.close();
    ASSERT_TRUE(image.LoadPDFFile(file, 1, -1));
    const int id = image.PDFDocument();
    image.SetPage(1);
    ASSERT_TRUE(image.QuickPDFToBitmap(false, true));
    EXPECT_TRUE(image.PageParsed());
    EXPECT_FALSE(image.IsVector());
    EXPECT_FALSE(image.LoadPDFFile(file, 1, id));
    EXPECT_EQ(image.LastError(), 100002);
    EXPECT_EQ(image.ErrorMsg(), QStringLiteral("Error converting TBitmap to Dib"));
    EXPECT_EQ(lib.DocumentCount(), 0);
}

TEST_F(VectorImageTest, LoadedFilesAreFoundByTheirExactName)
{
    QTemporaryDir dir;
    const QString lower = dir.path() + "/plan.pdf", upper = dir.path() + "/PLAN.pdf";
    for (const QString &name : {lower, upper}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tvxltest::SinglePagePdf("0 0 m 5 5 l S"));
    }
    EXPECT_EQ(image.IsPDFLoaded(lower), -1);
    ASSERT_TRUE(image.LoadPDFFile(lower, 1, -1));
    const int first = image.PDFDocument();
    ASSERT_TRUE(image.LoadPDFFile(upper, 1, -1));
    const int second = image.PDFDocument();
    lib.SelectDocument(first);
    EXPECT_EQ(image.IsPDFLoaded(upper), second);
    EXPECT_EQ(image.IsPDFLoaded(lower), first);
    EXPECT_EQ(image.IsPDFLoaded(dir.path() + "/Plan.pdf"), -1);
    EXPECT_EQ(lib.SelectedDocument(), first) << "the selection is put back";

    // ADocument 0 or more loads nothing, it only selects that document's page.
    ASSERT_TRUE(image.LoadPDFFile(QString(), 1, first));
    EXPECT_EQ(lib.DocumentCount(), 2);
    EXPECT_EQ(image.PDFDocument(), first);
}

TEST_F(VectorImageTest, DocumentsCanBeDeletedOnlyWhenNoOtherPageIsParsed)
{
    image.SetUsingPDFLibrary(true);
    PdfFixtureWriter w;
    w.AddPage("0 0 m 5 5 l S");
    w.AddPage("0 0 m 9 9 l S");
    ASSERT_TRUE(load(w.Finish()));
    const int id = image.PDFDocument();
    EXPECT_TRUE(image.CanRemove(id)) << "not in the entity store yet";
    ASSERT_TRUE(image.QuickPDFToBitmap(false, true));
    EXPECT_TRUE(image.CanDelete(id, 1));
    EXPECT_FALSE(image.CanDelete(id, 2));
    EXPECT_FALSE(image.CanRemove(id));
    EXPECT_FALSE(image.CanDelete(-1, 1)) << "the reserved first slot";

    image.SetFullFileName("/plans/a.pdf");
    image.DeleteDrawing("/plans/A.pdf", 1);
    EXPECT_EQ(lib.DocumentCount(), 1);
    image.DeleteDrawing("/plans/a.pdf", 2);
    EXPECT_EQ(lib.DocumentCount(), 1);
    image.DeleteDrawing("/plans/a.pdf", 1);
    EXPECT_EQ(lib.DocumentCount(), 0);
}

TEST_F(VectorImageTest, EntitiesOfALayerAreHandedOut)
{
    image.SetUsingPDFLibrary(true);
    ASSERT_TRUE(load(TwoLayerPage()));
    ASSERT_TRUE(image.QuickPDFToBitmap(false, true));
    EXPECT_EQ(image.GetPageEntityCount(0), 2);
    EXPECT_EQ(image.GetPageLayerCount(0), 2);
    int seen = 0;
    image.OnEnumerateEntity = [&seen](const TNXWPDFEntity &, void *) { ++seen; };
    for (int layer = 1; layer <= 2; ++layer)
        image.IterateEntities(layer);
    EXPECT_EQ(seen, 2);
}

TEST(VectorImageAlone, WithoutDocumentObjectEverythingIsNeutral)
{
    TNXWVectorImage image;
    try {
        image.LoadPDFStream(tvxltest::SinglePagePdf("0 0 m 5 5 l S"), 1);
        ADD_FAILURE() << "no exception";
    } catch (const ePDFException &e) {
        EXPECT_STREQ(e.what(), "QuickPDF not assigned");
    }
    EXPECT_THROW(image.LoadPDFFile("x.pdf", 1, -1), ePDFException);
    EXPECT_FALSE(image.IsVector());
    EXPECT_EQ(image.LayerCount(), 0);
    EXPECT_FALSE(image.getLayerVisible(1));
    EXPECT_EQ(image.GetPDFLayer(1), -1);
    EXPECT_EQ(image.IsPDFLoaded("x.pdf"), -1);
    EXPECT_FALSE(image.CanDelete(1, 1));
    EXPECT_EQ(image.DocumentIndex(), 0);
    image.SetUsingPDFLibrary(true);
    EXPECT_EQ(image.PageWidth(), 11);
    EXPECT_FALSE(image.QuickPDFToBitmap(true, true));
}

} // namespace
