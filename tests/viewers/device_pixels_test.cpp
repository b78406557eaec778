// The viewers on a screen of twice the pixels (200 %): the page, raster or PDF, is drawn for the screen's own
// pixels, as sharp as the screen can show it, while everything the estimator points at (clicks, the host's
// takeoffs) stays in the windows' units and lands on the same spot of the drawing as at 100 %. The tests of the
// page run in this process (at 100 %) and again in a process of their own at 200 %.
#include "viewers/vector_viewer.h"

#include "fixtures/pdf_writer.h"
#include "platform/vcl/screen.h"
#include "support/small_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// What a widget shows, pixel for pixel of the screen.
QImage shown(QWidget *w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Darkness of a pixel: 0 for white paper, 1 for black ink.
double darkness(QRgb c)
{
    return 1.0 - qGray(c) / 255.0;
}

// The ink of what crosses row y between x0 and x1: the sum of the pixels' darkness, how many pixels wide it would be
// drawn solid.
double inkAcross(const QImage &img, int y, int x0, int x1)
{
    double ink = 0;
    for (int x = std::max(x0, 0); x < std::min(x1, img.width()); ++x)
        ink += darkness(img.pixel(x, y));
    return ink;
}

// Scales a rectangle of the windows' units to the screen's pixels.
TRect timesRatio(const TRect &r, double ratio)
{
    const auto k = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
    return Rect(k(r.Left), k(r.Top), k(r.Right), k(r.Bottom));
}

// A 300 x 200 pt page (2400 x 1600 page pixels at its automatic 576 dpi, 8 to the point) with a hairline, the
// thinnest line the screen shows, upright at x 100.3 pt, and a black square of 20 pt centred at (225, 60) pt of the
// page (page pixel (1800, 1120) from the top left), in a 300 x 200 drawing area.
class PdfPageOnScreen : public ::testing::Test
{
protected:
    static constexpr TNXWRealPoint kSquare{1800, 1120};
    static constexpr TNXWRealPoint kHairline{100.3 * 8, 800};

    void SetUp() override
    {
        screen.emplace(TScreenInfo{QSize(683, 384), 96, QRect(0, 0, 683, 384)});
        image.SetQuickPDF(&lib);
        image.SetUsingPDFLibrary(true);
        ASSERT_TRUE(image.LoadPDFStream(
            tvxltest::SinglePagePdf("0 0 0 RG 0 w 100.3 0 m 100.3 200 l S 0 0 0 rg 215 50 20 20 re f", "0 0 300 200"),
            1));
        image.SetPage(1);
        ASSERT_TRUE(image.QuickPDFToBitmap(true, true));
        ASSERT_EQ(image.BitmapWidth(), 2400);
        viewer = std::make_unique<TNXWVectorViewer_Base>();
        viewer->SetLEADImage(&image);
        viewer->SetDrawingLoaded(true);
        viewer->SetViewerType(tv_Vector);
        viewer->resize(300, 200);
        viewer->show();
        QCoreApplication::processEvents();
        ASSERT_EQ(viewer->PaintBox()->size(), QSize(300, 200));
        viewer->RestoreToFullSize();
        box()->repaint();
    }

    void TearDown() override { viewer.reset(); }

    QWidget *box() { return viewer->PaintBox(); }

    // Zoomed in about a page pixel to half a unit of the windows per page pixel, past the copy drawn at fit (a quarter
    // at 100 %, half at 200 %), once the sharp part has come from the worker.
    void zoomInSharp(const TNXWRealPoint &centre)
    {
        QSignalSpy arrived(&image, &TNXWLEADImage::PartDrawn);
        viewer->ZoomCenter(centre.X, centre.Y, 50);
        box()->repaint();
        ASSERT_TRUE(arrived.wait(20000));
        QCoreApplication::processEvents();
        box()->repaint();
    }

    std::optional<TScreenOverride> screen;
    TNXWPDFLibrary lib;
    TNXWVectorImage image;
    std::unique_ptr<TNXWVectorViewer_Base> viewer;
};

// At fit and zoomed in: the square shows where the viewer says the drawing point is, and a click there comes back
// as that point of the drawing.
TEST_F(PdfPageOnScreen, ClicksAndTakeoffsLandOnTheDrawingPointShownThere)
{
    QPoint clicked(-1, -1);
    viewer->OnMouseDown = [&clicked](void *, TMouseButton, TShiftState, int X, int Y) { clicked = QPoint(X, Y); };
    for (const bool zoomed : {false, true}) {
        SCOPED_TRACE(zoomed ? "zoomed in" : "fitted");
        if (zoomed)
            zoomInSharp(kSquare);
        const QPoint at = viewer->PointDrawingToScreen(kSquare);
        ASSERT_TRUE(QRect(QPoint(0, 0), box()->size()).contains(at)) << at.x() << "," << at.y();
        const QImage img = shown(box());
        const double ratio = img.devicePixelRatio();
        EXPECT_EQ(img.size(), box()->size() * ratio);
        EXPECT_GT(darkness(img.pixel((QPointF(at) * ratio).toPoint())), 0.9) << "the square is under the point";
        QTest::mouseClick(box(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(clicked, at);
        // Within one pixel of the windows' units, whatever the screen's pixels.
        const TNXWRealPoint p = viewer->PointScreenToDrawing(clicked);
        const double unit = 1 / viewer->Zoom() + 1e-9;
        EXPECT_NEAR(p.X, kSquare.X, unit);
        EXPECT_NEAR(p.Y, kSquare.Y, unit);
    }
}

// At 200 % the copy of the page drawn at fit has the screen's pixels, and what the viewer shows, fitted or zoomed in,
// is the page drawn for every pixel of the screen: the hairline is one screen pixel of ink, not two.
TEST_F(PdfPageOnScreen, AtTwiceTheScaleThePageIsDrawnForTheScreensPixels)
{
    if (!tvxltest::AtTwiceTheScale())
        GTEST_SKIP() << "runs in a process of its own at 200 %";
    ASSERT_EQ(ScreenPixelRatio(), 2);
    const QSize frame(2400, 1600);
    EXPECT_EQ(image.DrawingBitmap().size(), ShownSize(frame, QSize(1366, 768)));
    EXPECT_EQ(image.DrawingBitmap().width(), 2 * ShownSize(frame, QSize(683, 384)).width());
    for (const bool zoomed : {false, true}) {
        SCOPED_TRACE(zoomed ? "zoomed in" : "fitted");
        if (zoomed)
            zoomInSharp(kHairline);
        const QImage img = shown(box());
        ASSERT_EQ(img.size(), 2 * box()->size());
        // The page drawn directly for an area of twice the size is what the screen shows.
        QImage direct(img.size(), QImage::Format_RGB32);
        {
            QPainter p(&direct);
            image.PaintCanvas(p, viewer->PictureRect(), timesRatio(viewer->DestRect(), 2),
                              Rect(0, 0, direct.width(), direct.height()));
        }
        EXPECT_EQ(img, direct);
        // The hairline across the middle row: about one screen pixel of ink wherever it falls.
        const int x = static_cast<int>(std::lround(viewer->PointDrawingToScreen(kHairline).x() * 2.0));
        const double ink = inkAcross(img, img.height() / 2, x - 6, x + 7);
        EXPECT_GT(ink, 0.3) << "the line shows";
        EXPECT_LT(ink, 1.5) << "the line is as thin as the screen shows it";
    }
}

// A raster page of 2000 x 1000 pixels with a black bar 8 pixels wide upright at x 1001, in a 500 x 500 area.
class RasterPageOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QImage page(2000, 1000, QImage::Format_Grayscale8);
        page.fill(255);
        for (int y = 0; y < page.height(); ++y)
            std::fill_n(page.scanLine(y) + 1001, 8, 0);
        imaging::Bitmap b;
        b.SetImage(page);
        b.SetResolution(200, 200);
        image.SetBitmapHdl(b);
        image.UpdateDrawingBitmap();
        viewer.SetLEADImage(&image);
        viewer.resize(500, 500);
        viewer.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(viewer.PaintBox()->size(), QSize(500, 500));
        viewer.RestoreToFullSize();
        viewer.PaintBox()->repaint();
    }

    TNXWLEADImage image;
    TNXWLEADViewer viewer;
};

// Fitted (each screen pixel averages the page pixels under it) and at 1:1 in the windows' units: the screen shows
// the page rendered for its own pixels, and the host's drawing over it stays in the windows' units.
TEST_F(RasterPageOnScreen, ThePageIsRenderedForTheScreensPixels)
{
    QWidget *box = viewer.PaintBox();
    bool painted = false;
    viewer.OnDraw = [&](void *) {
        QPainter *c = viewer.DrawCanvas();
        c->fillRect(QRect(10, 10, 4, 4), Qt::red);
        painted = true;
    };
    for (const double zoom : {0.0, 100.0}) {
        SCOPED_TRACE(zoom);
        if (zoom > 0)
            viewer.ZoomCenter(1005, 500, zoom);
        else
            viewer.RestoreToFullSize();
        viewer.InvalidateControl();
        box->repaint();
        ASSERT_TRUE(painted);
        const QImage img = shown(box);
        const double ratio = img.devicePixelRatio();
        ASSERT_EQ(img.size(), box->size() * ratio);
        QImage direct(img.size(), QImage::Format_RGB32);
        direct.fill(Qt::white);
        {
            QPainter p(&direct);
            image.PaintCanvas(p, viewer.PictureRect(), timesRatio(viewer.DestRect(), ratio),
                              Rect(0, 0, direct.width(), direct.height()));
        }
        const QRect host = QRectF(10 * ratio, 10 * ratio, 4 * ratio, 4 * ratio).toRect();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (!host.contains(x, y) && img.pixel(x, y) != direct.pixel(x, y))
                    FAIL() << "screen pixel " << x << "," << y << " differs from the page rendered for it";
        for (const QPoint &corner : {host.topLeft(), host.bottomRight()})
            EXPECT_EQ(img.pixel(corner), qRgb(255, 0, 0)) << "the host's square covers its 4 x 4 units";
        EXPECT_EQ(img.pixel(host.bottomRight() + QPoint(1, 1)), direct.pixel(host.bottomRight() + QPoint(1, 1)));
    }
}

TEST(ViewersAtTwiceTheScale, PassInAProcessOfTheirOwn)
{
    if (tvxltest::AtTwiceTheScale() || tvxltest::OnTheLargeScreen())
        GTEST_SKIP() << "this is a process of its own";
    const tvxltest::ChildRun run =
        tvxltest::RunOnTheSmallScreenAtTwiceTheScale(QStringLiteral("PdfPageOnScreen.*:RasterPageOnScreen.*"));
    ASSERT_TRUE(run.Finished) << qPrintable(run.Output);
    EXPECT_EQ(run.ExitCode, 0) << qPrintable(run.Output);
    EXPECT_TRUE(run.Output.contains(QStringLiteral("[  PASSED  ] 3 tests"))) << qPrintable(run.Output);
    EXPECT_FALSE(run.Output.contains(QStringLiteral("SKIPPED"))) << qPrintable(run.Output);
}

} // namespace
