#include "host/workbook_window.h"

#include "fixtures/sample_plan.h"
#include "viewers/lead_image.h"
#include "viewers/raster_viewer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The window with a small sample plan (12 x 8 in at 50 dpi: 600 x 400 pixels) open and fitted.
class WorkbookWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        plan = dir.filePath(u"plan.tif"_qs);
        ASSERT_TRUE(tvxlfixtures::WritePlanG4Tiff(plan, 12, 8, 50));
        window.resize(900, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QString error;
        ASSERT_TRUE(window.OpenDrawing(plan, &error)) << error.toStdString();
    }

    TNXWLEADViewer *viewer() { return window.Viewer(); }
    QWidget *box() { return viewer()->PaintBox(); }

    QTemporaryDir dir;
    QString plan;
    TWorkbookWindow window;
};

TEST_F(WorkbookWindowTest, OpensTheDrawingFitted)
{
    EXPECT_EQ(window.Image()->BitmapWidth(), 600);
    EXPECT_EQ(window.Image()->BitmapHeight(), 400);
    EXPECT_TRUE(viewer()->Restored());
    // The whole page in view: the smaller of the two ratios of drawing area to page.
    const QSize area = box()->size();
    EXPECT_NEAR(viewer()->Scale(), std::min(area.width() / 600.0, area.height() / 400.0) * 100, 1.0);
    EXPECT_TRUE(window.StatusText().contains(u"plan.tif"_qs)) << window.StatusText().toStdString();
    EXPECT_TRUE(window.StatusText().contains(u"600 x 400"_qs));
}

TEST_F(WorkbookWindowTest, ZoomButtonsAndFit)
{
    const double fit = viewer()->Scale();
    window.ZoomIn();
    EXPECT_NEAR(viewer()->Scale(), fit * 1.2, 0.05);
    window.ZoomOut();
    EXPECT_NEAR(viewer()->Scale(), fit, 0.05);
    window.ActualSize();
    EXPECT_NEAR(viewer()->Scale(), 100, 0.01);
    window.Fit();
    EXPECT_TRUE(viewer()->Restored());
    EXPECT_NEAR(viewer()->Scale(), fit, 0.01);
}

TEST_F(WorkbookWindowTest, DraggingWithThePanToolMovesTheDrawing)
{
    // At 300 % the page is larger than the drawing area, so there is room to pan.
    viewer()->ZoomCenterScreen(box()->width() / 2, box()->height() / 2, 300);
    const TNXWRealPoint before = viewer()->PointScreenToDrawing(QPoint(100, 100));
    QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    QTest::mouseMove(box(), QPoint(230, 220));
    QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 240));
    const TNXWRealPoint after = viewer()->PointScreenToDrawing(QPoint(100, 100));
    // The drawing followed the pointer by 50 x 40 screen pixels.
    EXPECT_NEAR((before.X - after.X) * 3, 50, 3);
    EXPECT_NEAR((before.Y - after.Y) * 3, 40, 3);
}

TEST_F(WorkbookWindowTest, ClickingWithTheZoomToolZoomsInAndBack)
{
    window.SetPointerTool(TWorkbookWindow::PointerTool::Zoom);
    const double fit = viewer()->Scale();
    QTest::mouseClick(box(), Qt::LeftButton, Qt::NoModifier, box()->rect().center());
    EXPECT_NEAR(viewer()->Scale(), fit * 1.2, 0.05);
    QTest::mouseClick(box(), Qt::RightButton, Qt::NoModifier, box()->rect().center());
    EXPECT_NEAR(viewer()->Scale(), fit, 0.05);
}

TEST_F(WorkbookWindowTest, ABadFileIsReportedAndTheDrawingStays)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty.tif", QByteArray()},
        {"garbage.png", QByteArray("not an image at all")},
        {"truncated.tif", QByteArray("II*\0\x08\0\0\0", 8)},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        QString error;
        EXPECT_FALSE(window.OpenDrawing(path, &error)) << c.name;
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.name) + u": "_qs)) << error.toStdString();
        EXPECT_TRUE(error.contains(u"(-"_qs)) << "the kit's code: " << error.toStdString();
        EXPECT_EQ(window.Image()->BitmapWidth(), 600) << c.name;
    }
    QString error;
    EXPECT_FALSE(window.OpenDrawing(dir.filePath(u"missing.tif"_qs), &error));
    EXPECT_TRUE(error.contains(u"File not found"_qs) || error.contains(u"File Open Error"_qs))
        << error.toStdString();
}

} // namespace
