/*
 * Tests TNXWLEADImage by writing small image files to temporary paths and driving the image object
 * through loading, error reporting, editing, painting, saving and messaging. The helper functions
 * build three fixture files: a colour PNG, a two-page bottom-up greyscale TIFF and a bilevel TIFF.
 * Each helper rewrites its file under the same name whenever it is called. Each test creates its
 * own image object, so only these files on disk are shared between tests. The expected results are
 * the error codes, texts and pixel values the image object must produce after each call.
 */
#include "viewers/lead_image.h"

#include "support/test_images.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>

#include <tiffio.h>
#include <unistd.h>

using namespace imagingtest;

namespace {

// Writes the bytes as they are and returns the path, so a test can supply content that no encoder
// would produce, such as the junk "image" below.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = TempPath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QString colourPage()
{
    // The red row at y = 30 makes the page non-grey; the first load case expects such a page to
    // end as Format_Indexed8 rather than Grayscale8.
    QImage page = CrossPage(60, 40, QImage::Format_RGB32, 10, 10);
    for (int x = 0; x < 60; ++x)
        page.setPixel(x, 30, qRgb(220, 0, 0));
    return writeFile(QStringLiteral("colour.png"), QtBytes(page, "png"));
}

// A 30 x 20, 8-bit, two-page greyscale TIFF whose rows are stored bottom-up. Because stored row 19
// is the visual top row, a correct load puts the ink at visual row 0.
QString bottomUpGreyTiff()
{
    TiffSpec s;
    s.width = 30;
    s.height = 20;
    s.bitsPerSample = 8;
    s.photometric = PHOTOMETRIC_MINISBLACK;
    s.compression = COMPRESSION_NONE;
    s.orientation = ORIENTATION_BOTLEFT;
    s.pages = 2;
    // Stored bottom-up: the visual top row (ink at x < 5) is the last stored row.
    s.sample = [](int x, int y, int, int) { return y == 19 && x < 5 ? 0 : 200; };
    const QString path = TempPath(QStringLiteral("bottom-up.tif"));
    WriteTiff(path, s);
    return path;
}

QString bilevelTiff()
{
    TiffSpec s;
    s.width = 64;
    s.height = 32;
    // Only the size and samples are set, so every other TiffSpec field keeps its default. The
    // tests expect this file to report 1 bit per pixel and 200 dpi. The single set column is x =
    // 7.
    s.sample = [](int x, int, int, int) { return x == 7 ? 1 : 0; };
    const QString path = TempPath(QStringLiteral("bilevel.tif"));
    WriteTiff(path, s);
    return path;
}

// Each file is loaded at page 1. Whatever its InfoBits (24, 8 or 1), the loaded bitmap must report
// 8 bits. Colour must become a palette image, and grey or bilevel must become Grayscale8.
// LastError -1 together with the text "Success" marks a successful load.
TEST(LEADImage, LoadingAlwaysEndsAtEightBits)
{
    struct Case
    {
        QString path;
        int infoBits;
        QImage::Format format;
    } const cases[] = {
        {colourPage(), 24, QImage::Format_Indexed8},
        {bottomUpGreyTiff(), 8, QImage::Format_Grayscale8},
        {bilevelTiff(), 1, QImage::Format_Grayscale8},
    };
    for (const Case &c : cases) {
        // Puts the file path into any failure message, because all three cases share the same
        // assertions.
        SCOPED_TRACE(c.path.toStdString());
        TNXWLEADImage image;
        // ASSERT ends the whole test, so no later case is checked against a bitmap that failed to
        // load.
        ASSERT_TRUE(image.LoadFile(c.path, 1));
        EXPECT_EQ(image.LastError(), -1);
        EXPECT_EQ(image.InfoBits(), c.infoBits);
        EXPECT_EQ(image.BitmapBits(), 8);
        EXPECT_EQ(image.BitmapHdl().Image().format(), c.format);
        EXPECT_EQ(image.ErrorMsg(), QStringLiteral("Success"));
    }
}

TEST(LEADImage, BottomUpPageEndsTopLeftAndPageCountSurvivesLoad)
{
    TNXWLEADImage image;
    const QString path = bottomUpGreyTiff();
    // Page 2 of the bottom-up file is loaded. Column x = 2 lies inside the inked columns (x < 5),
    // so visual row 0 must read 0 and row 19 must read the paper value 200.
    ASSERT_TRUE(image.LoadFile(path, 2));
    EXPECT_EQ(image.ViewPerspective(), 1);
    EXPECT_EQ(qGray(imaging::PixelColour(image.BitmapHdl(), 2, 0)), 0);
    EXPECT_EQ(qGray(imaging::PixelColour(image.BitmapHdl(), 2, 19)), 200);
    EXPECT_EQ(image.InfoTotalPages(), 2);
    // Load keeps the page count LoadFile read, whatever it is told.
    ASSERT_TRUE(image.Load(path, 8, 1, 99));
    EXPECT_EQ(image.InfoTotalPages(), 2);
    // The third argument of Load is the value that ends up in LoadOptions().PageNumber.
    EXPECT_EQ(image.LoadOptions().PageNumber, 1);
}

TEST(LEADImage, FailuresLeaveTheirCodeAndText)
{
    // The same object is reused, so each failure must replace the previous error. A missing file
    // gives code 10, and bytes that cannot be parsed give code 2. After the format error, both the
    // bitmap handle and Bitmap() must be empty.
    TNXWLEADImage image;
    EXPECT_FALSE(image.LoadFile(TempPath(QStringLiteral("missing.tif")), 1));
    EXPECT_EQ(image.LastError(), 10);
    EXPECT_EQ(image.ErrorMsg(), QStringLiteral("File not found"));
    const QString junk = writeFile(QStringLiteral("junk.tif"), QByteArray("not an image"));
    EXPECT_FALSE(image.LoadFile(junk, 1));
    EXPECT_EQ(image.ErrorMsg(), QStringLiteral("File Format Error"));
    EXPECT_FALSE(image.BitmapHdl().IsAllocated());
    EXPECT_TRUE(image.Bitmap().isNull());
    EXPECT_EQ(image.LastError(), 2);
}

// A folder named like a drawing, or a drawing the user may not read, used to say only "File Open Error": the text
// now names the file and why.
TEST(LEADImage, FilesThatCannotBeOpenedSayWhy)
{
    // The folder's name ends in .tif, so the extension alone does not reject it. Both LoadFile and
    // GetFileInfo must give code 14 and name the path in the text.
    const QString folder = TempPath(QStringLiteral("folder.tif"));
    QDir().mkpath(folder);
    TNXWLEADImage image;
    EXPECT_FALSE(image.LoadFile(folder, 1));
    EXPECT_EQ(image.LastError(), 14);
    EXPECT_EQ(image.ErrorMsg(), QStringLiteral("File Open Error: %1 is a folder, not a file").arg(folder));
    EXPECT_FALSE(image.GetFileInfo(folder, 1));
    EXPECT_EQ(image.ErrorMsg(), QStringLiteral("File Open Error: %1 is a folder, not a file").arg(folder));
    // The next failure of another kind has its own text again.
    EXPECT_FALSE(image.LoadFile(TempPath(QStringLiteral("missing.tif")), 1));
    EXPECT_EQ(image.ErrorMsg(), QStringLiteral("File not found"));

    // The folder and missing-file checks above still count, because the skip comes only after
    // them.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file: no permission to deny";
    const QString locked = bilevelTiff();
    // Write-only for the owner: the file exists but cannot be read, which must give the permission
    // text rather than "File not found".
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    EXPECT_FALSE(image.LoadFile(locked, 1));
    EXPECT_EQ(image.ErrorMsg(), QStringLiteral("File Open Error: Permission denied: %1 cannot be read").arg(locked));
    // Gives read permission back, because bilevelTiff() reuses this path for the later tests that
    // load it.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(LEADImage, PropertiesWithoutAPage)
{
    // With no page loaded, BitmapBits still reports 8 and the width is 0. SetBitmapXRes has no
    // effect, because the resolution still reads 0. Both backup calls fail because there is
    // nothing to copy.
    TNXWLEADImage image;
    EXPECT_EQ(image.BitmapBits(), 8);
    EXPECT_EQ(image.BitmapWidth(), 0);
    image.SetBitmapXRes(300);
    EXPECT_EQ(image.BitmapXRes(), 0);
    EXPECT_EQ(image.ColorCount(), 0);
    EXPECT_FALSE(image.CreateBackupBitmap());
    EXPECT_FALSE(image.RestoreFromBackupBitmap());
    // Without a page the drawing bitmap gives the size (a rendered PDF page has no raster).
    image.SetDrawingBitmap(QImage(33, 44, QImage::Format_RGB32));
    EXPECT_EQ(image.BitmapWidth(), 33);
    EXPECT_EQ(image.BitmapHeight(), 44);
    // The test pins the default DisplayMode value of a fresh image.
    EXPECT_EQ(image.DisplayMode(), 0x1448);
}

TEST(LEADImage, FileNameKeepsItsCharactersUpTo511)
{
    // Names longer than 511 characters are cut to their first 511 characters, so 600 'a's read
    // back as 511. Non-ASCII characters must read back unchanged.
    TNXWLEADImage image;
    const QString longName = QString(600, QLatin1Char('a'));
    image.SetFileName(longName);
    EXPECT_EQ(image.FileName(), longName.left(511));
    const QString unicode = QStringLiteral("C:\\Pläne\\Erdgeschoß – Ω.tif");
    image.SetFileName(unicode);
    EXPECT_EQ(image.FileName(), unicode);
}

TEST(LEADImage, BackupKeepsTheFirstCopy)
{
    // The first CreateBackupBitmap copies the 60 x 40 page. RotateBitmap(9000, …) turns it to 40
    // wide, and a second CreateBackupBitmap must keep the first copy. Restoring brings back width
    // 60 and leaves the backup allocated until ReleaseBackupBitmap frees it.
    TNXWLEADImage image;
    ASSERT_TRUE(image.LoadFile(colourPage(), 1));
    ASSERT_TRUE(image.CreateBackupBitmap());
    const QImage first = image.BackupBitmapHdl().Image();
    ASSERT_TRUE(image.RotateBitmap(9000, 0xFFFFFF));
    ASSERT_TRUE(image.CreateBackupBitmap());
    EXPECT_EQ(image.BackupBitmapHdl().Image(), first);
    EXPECT_EQ(image.BitmapWidth(), 40);
    ASSERT_TRUE(image.RestoreFromBackupBitmap());
    EXPECT_EQ(image.BitmapWidth(), 60);
    EXPECT_TRUE(image.BackupBitmapHdl().IsAllocated());
    image.ReleaseBackupBitmap();
    EXPECT_FALSE(image.BackupBitmapHdl().IsAllocated());
}

TEST(LEADImage, ProgressHandlerCanStopALongOperation)
{
    TNXWLEADImage image;
    ASSERT_TRUE(image.LoadFile(bilevelTiff(), 1));
    const QImage before = image.BitmapHdl().Image();
    std::vector<int> seen;
    // The handler records each percentage and asks to cancel once the progress reaches 50.
    image.OnProgress = [&](int percent, bool &cancel, void *) {
        seen.push_back(percent);
        cancel = percent >= 50;
    };
    // Progress is reported only when enabled.
    ASSERT_TRUE(image.Size(32, 16, 2));
    EXPECT_TRUE(seen.empty());
    // Reloads the page, because Size replaced the 64 x 32 page that `before` was captured from.
    ASSERT_TRUE(image.LoadFile(bilevelTiff(), 1));
    image.EnableProgressEvent = true;
    // The cancelled rotation must fail with code 100 and leave the bitmap equal to `before`.
    EXPECT_FALSE(image.RotateBitmap(150, 0xFFFFFF));
    EXPECT_EQ(image.LastError(), 100);
    EXPECT_EQ(image.ErrorMsg(), QStringLiteral("User Abort"));
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(image.BitmapHdl().Image(), before);
}

// SetDDB used to overwrite the page it held without releasing it.
TEST(LEADImage, SetDDBReleasesThePageHeldBefore)
{
    TNXWLEADImage image;
    ASSERT_TRUE(image.LoadFile(colourPage(), 1));
    // isDetached() is false while another QImage shares the same data. So `old` is detached after
    // SetDDB only if the image object no longer holds the previous page.
    QImage old = image.BitmapHdl().Image();
    EXPECT_FALSE(old.isDetached()) << "the image shares it";
    QImage screen(20, 10, QImage::Format_RGB32);
    screen.fill(Qt::red);
    ASSERT_TRUE(image.SetDDB(screen));
    EXPECT_TRUE(old.isDetached()) << "nothing else holds the old page";
    EXPECT_EQ(image.BitmapWidth(), 20);
    EXPECT_EQ(imaging::PixelColour(image.BitmapHdl(), 3, 3), qRgb(255, 0, 0));
}

TEST(LEADImage, PaintCanvasFillsEverythingThePageDoesNotCover)
{
    // A 100 x 50 black page with blue paper. Source (0,0)-(99,49) is mapped onto canvas
    // (50,50)-(149,99), and the last rectangle is the whole canvas. The sample points lie one
    // pixel outside each side of the target and at the far corners, so all must read the paper
    // colour. Points inside the target must read black.
    TNXWLEADImage image;
    image.SetColor(QColor(0, 0, 200));
    QImage page(100, 50, QImage::Format_Grayscale8);
    page.fill(0);
    image.SetDrawingBitmap(page);
    QImage canvas(300, 200, QImage::Format_RGB32);
    canvas.fill(Qt::green); // stale content
    QPainter p(&canvas);
    EXPECT_TRUE(image.PaintCanvas(p, Rect(0, 0, 99, 49), Rect(50, 50, 149, 99), Rect(0, 0, 300, 200)));
    p.end();
    for (const QPoint &pt : {QPoint(0, 0), QPoint(49, 60), QPoint(150, 60), QPoint(60, 49), QPoint(60, 100),
                             QPoint(299, 199)})
        EXPECT_EQ(canvas.pixel(pt), qRgb(0, 0, 200)) << pt.x() << "," << pt.y();
    EXPECT_EQ(canvas.pixel(50, 50), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(148, 98), qRgb(0, 0, 0));
    // A source reaching beyond the page leaves paper colour there, not stale pixels.
    canvas.fill(Qt::green);
    QPainter q(&canvas);
    // Source x from -100 to 100 spans the 300 canvas pixels, 1.5 canvas pixels per page pixel.
    // Canvas x = 10 maps to page x ≈ -93, which is off the page, so it reads paper. Canvas x = 250
    // maps to page x ≈ 67, which is on the page, so it reads black.
    image.PaintCanvas(q, Rect(-100, 0, 100, 50), Rect(0, 0, 300, 200), Rect(0, 0, 300, 200));
    q.end();
    EXPECT_EQ(canvas.pixel(10, 100), qRgb(0, 0, 200));
    EXPECT_EQ(canvas.pixel(250, 100), qRgb(0, 0, 0));
}

// Painting an image without a page divided 0 by 0; it paints its background now.
TEST(LEADImage, EmptyImagePaintsItsBackground)
{
    TNXWLEADImage image;
    image.SetColor(QColor(10, 20, 30));
    // A widget with no page must paint its own colour when grabbed. So must one given a 0 x 0
    // drawing bitmap.
    image.resize(80, 60);
    const QImage shot = image.grab().toImage();
    EXPECT_EQ(shot.pixel(40, 30), qRgb(10, 20, 30));
    image.SetDrawingBitmap(QImage(0, 0, QImage::Format_RGB32));
    EXPECT_EQ(image.grab().toImage().pixel(5, 5), qRgb(10, 20, 30));
}

TEST(LEADImage, OwnPaintKeepsTheAspect)
{
    TNXWLEADImage image;
    image.SetColor(Qt::blue);
    QImage page(100, 50, QImage::Format_Grayscale8);
    page.fill(0);
    image.SetDrawingBitmap(page);
    // The 100 x 50 page is painted into a 100 x 100 widget. Black at y = 20 and paper at y = 80
    // show that the page is not stretched to the full height.
    image.resize(100, 100);
    const QImage shot = image.grab().toImage();
    EXPECT_EQ(shot.pixel(50, 20), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(50, 80), qRgb(0, 0, 255));
}

TEST(LEADImage, SavesPngAndAssigns)
{
    TNXWLEADImage image;
    ASSERT_TRUE(image.LoadFile(bilevelTiff(), 1));
    const QString out = TempPath(QStringLiteral("copy.png"));
    // Saving as PNG at the current bit depth succeeds. The format value 1 with 8 bits is refused
    // with "Feature not supported".
    ASSERT_TRUE(image.Save(out, imaging::FormatPng, image.BitmapBits(), 0, 0));
    EXPECT_FALSE(image.Save(out, 1, 8, 0, 0));
    EXPECT_EQ(image.ErrorMsg(), QStringLiteral("Feature not supported"));
    TNXWLEADImage copy;
    // Assign must carry over the page and its file information: width 64, 1 bit per pixel and 200
    // dpi. The PNG written above then loads back as FormatPng.
    copy.Assign(image);
    EXPECT_EQ(copy.BitmapWidth(), 64);
    EXPECT_EQ(copy.InfoBits(), 1);
    EXPECT_EQ(copy.BitmapXRes(), 200);
    ASSERT_TRUE(copy.LoadFile(out, 1));
    EXPECT_EQ(copy.InfoFormat(), imaging::FormatPng);
}

TEST(LEADImage, MessagesGoToTheOwner)
{
    TNXWLEADImage image;
    // With no handler, DoMessage returns 0. With a handler, it passes the message text through and
    // returns the result the handler sets (6 here).
    EXPECT_EQ(image.DoMessage(QStringLiteral("c"), QStringLiteral("m"), mtError, {mbOK}, 0, mbOK), 0);
    QString seen;
    image.OnMessageEvent = [&](const QString &, const QString &m, TMsgDlgType, TMsgDlgButtons, qint32, TMsgDlgBtn,
                               qint32 &result, void *) {
        seen = m;
        result = 6;
    };
    EXPECT_EQ(image.DoMessage(QStringLiteral("c"), QStringLiteral("m"), mtError, {mbOK}, 0, mbOK), 6);
    EXPECT_EQ(seen, QStringLiteral("m"));
}

} // namespace
