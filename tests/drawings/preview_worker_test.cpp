/*
 * Tests the background raster preview worker. A later request overtakes an earlier one, so only
 * the newest result is emitted. A failure arrives once as a non-success result, which a loader
 * refuses to install. A cancelled or destroyed worker emits nothing, and a request that gives a
 * display size also brings a prepared reduced copy. Results are collected from the RasterReady
 * signal while the tests poll Busy() until the worker is idle, then install them into a counting
 * Loader.
 */
#include "drawings/drawing_loader.h"
#include "drawings/preview_worker.h"
#include "support/test_images.h"
#include "viewers/vector_image.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// A separate base holds the widget because bases are built in declaration order, so the widget
// exists before TNXWDrawingLoader receives its address.
struct PreviewParent
{
    QWidget parent;
};

struct Loader : PreviewParent, TNXWDrawingLoader
{
    int messages = 0;
    Loader() : TNXWDrawingLoader(&parent)
    {
        // The loader and its image share one handler that only counts, so the tests can check
        // exactly how many messages an install raised.
        OnMessageEvent = [this](const QString &, const QString &, TMsgDlgType, TMsgDlgButtons, qint32, TMsgDlgBtn,
                                qint32 &, void *) { ++messages; };
        LeadImage()->OnMessageEvent = OnMessageEvent;
    }
};

// The sheet is always 40 rows high, and its pattern depends on the page number, so pages of one
// file differ. EXPECT rather than ASSERT is used because the helper returns a value.
QString writeSheet(const QTemporaryDir &dir, const QString &name, int width, int pages)
{
    imagingtest::TiffSpec spec;
    spec.width = width;
    spec.height = 40;
    spec.pages = pages;
    spec.sample = [](int x, int y, int, int page) { return (x + y * page) % 5 == 0; };
    const QString path = dir.filePath(name);
    EXPECT_TRUE(imagingtest::WriteTiff(path, spec));
    return path;
}

TEST(PreviewWorker, ANewerSelectionOvertakesAnOlderOne)
{
    QTemporaryDir dir;
    // The two sheets differ in width and page count, so the single result shows which request
    // produced it.
    const QString first = writeSheet(dir, u"first.tif"_qs, 3000, 1);
    const QString second = writeSheet(dir, u"second.tif"_qs, 80, 2);
    TPreviewWorker worker;
    std::vector<TRasterPreview> results;
    QObject::connect(&worker, &TPreviewWorker::RasterReady, [&results](const TRasterPreview &r) {
        results.push_back(r);
    });
    worker.RequestRaster(first, 1);
    // The id returned here comes back in the result's Request field.
    const quint64 newest = worker.RequestRaster(second, 2);
    EXPECT_TRUE(worker.Busy());
    QTRY_VERIFY(!worker.Busy());
    // The worker is already idle here; the extra wait gives a superseded result time to arrive if
    // it were still emitted.
    QTest::qWait(50); // an older result arriving late would show here
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Request, newest);
    EXPECT_EQ(results[0].FileName, second);
    EXPECT_EQ(results[0].Code, imaging::code::Success);
    EXPECT_EQ(results[0].Bitmap.Width(), 80);
    EXPECT_EQ(results[0].Bitmap.BitsPerPixel(), 8);
    EXPECT_EQ(results[0].Info.TotalPages, 2);

    // Installed, the page is what LoadLead would have left, and LoadLead then reads nothing.
    Loader l;
    ASSERT_TRUE(l.InstallLeadPreview(results[0]));
    EXPECT_EQ(l.LoadedFileLEAD(), second);
    EXPECT_EQ(l.LoadedPage(), 2);
    EXPECT_EQ(l.LastOpen(), fo_LEAD);
    EXPECT_TRUE(l.MultiplePage());
    EXPECT_EQ(l.DPI(), 200);
    EXPECT_EQ(l.LeadImage()->BitmapWidth(), 80);
    EXPECT_FALSE(l.LeadImage()->DrawingBitmap().isNull());
    // The file is removed before LoadLead, so its success can only come from the installed page;
    // Reloaded() being false and the zero message count confirm nothing was read.
    ASSERT_TRUE(QFile::remove(second));
    EXPECT_TRUE(l.LoadLead(second, 2));
    EXPECT_FALSE(l.Reloaded());
    EXPECT_EQ(l.messages, 0);
}

TEST(PreviewWorker, FailuresAreReportedOnceAndLeaveNothingLoaded)
{
    QTemporaryDir dir;
    const QString corrupt = dir.filePath(u"corrupt.tif"_qs);
    QFile f(corrupt);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("II*\0not an image", 16);
    f.close();
    TPreviewWorker worker;
    std::vector<TRasterPreview> results;
    QObject::connect(&worker, &TPreviewWorker::RasterReady, [&results](const TRasterPreview &r) {
        results.push_back(r);
    });
    // The three inputs are a file with only a TIFF header, a path that does not exist and a
    // directory.
    for (const QString &bad : {corrupt, dir.filePath(u"gone.tif"_qs), dir.path()}) {
        results.clear();
        worker.RequestRaster(bad, 1);
        QTRY_VERIFY(!worker.Busy());
        ASSERT_EQ(results.size(), 1u);
        EXPECT_NE(results[0].Code, imaging::code::Success);
        Loader l;
        // Installing a failed result returns false, raises exactly one message and leaves no file
        // recorded.
        EXPECT_FALSE(l.InstallLeadPreview(results[0]));
        EXPECT_EQ(l.messages, 1);
        EXPECT_EQ(l.LoadedFileLEAD(), QString());
    }

    // Cancelled, or the worker gone: nothing arrives.
    results.clear();
    const QString sheet = writeSheet(dir, u"sheet.tif"_qs, 100, 1);
    worker.RequestRaster(sheet, 1);
    // Cancel comes straight after the request, and the 100 ms wait gives a stray result time to
    // show.
    worker.Cancel();
    QTest::qWait(100);
    EXPECT_TRUE(results.empty());
    {
        // The worker is destroyed with a request outstanding; the wait afterwards lets any late
        // event run against it.
        TPreviewWorker shortLived;
        shortLived.RequestRaster(sheet, 1);
    }
    QTest::qWait(20);
}

} // namespace

namespace {

// The worker builds the reduced copy the preview paints from, so the first paint on the GUI thread finds it ready
// and paints exactly what it would have painted building the copy itself.
TEST(PreviewWorker, TheReducedCopyForThePreviewComesWithThePage)
{
    QTemporaryDir dir;
    const QString sheet = writeSheet(dir, u"wide.tif"_qs, 4000, 1);
    TPreviewWorker worker;
    Loader prepared, plain;
    for (Loader *l : {&prepared, &plain}) {
        l->parent.resize(224, 170);
        l->LeadImage()->setGeometry(0, 0, 224, 170);
    }
    TRasterPreview result;
    QObject::connect(&worker, &TPreviewWorker::RasterReady, [&result](const TRasterPreview &r) { result = r; });
    worker.RequestRaster(sheet, 1, QSize(224, 170));
    QTRY_VERIFY(!worker.Busy());
    ASSERT_EQ(result.Code, imaging::code::Success);
    ASSERT_TRUE(result.Display);
    // The byte size of the full page's display image is the baseline that both loaders are
    // measured against.
    const qint64 page = result.Bitmap.DisplayImage().sizeInBytes();

    TRasterPreview copy = result;
    // Dropping Display gives the same page without a prepared copy, so the two installs differ
    // only in that copy.
    copy.Display.reset();
    ASSERT_TRUE(plain.InstallLeadPreview(copy));
    ASSERT_TRUE(prepared.InstallLeadPreview(result));
    EXPECT_EQ(plain.LeadImage()->MemoryUsed(), page) << "without a prepared copy nothing is reduced before a paint";
    const qint64 before = prepared.LeadImage()->MemoryUsed();
    EXPECT_GT(before, page);
    // Both grabs paint, so the images must match and the prepared loader's memory must stay
    // unchanged through its paint.
    EXPECT_EQ(prepared.LeadImage()->grab().toImage(), plain.LeadImage()->grab().toImage());
    EXPECT_EQ(prepared.LeadImage()->MemoryUsed(), before) << "the paint used the copy it was given";
}

} // namespace
