#include "drawings/drawing_loader.h"
#include "support/test_images.h"
#include "viewers/vector_image.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>


namespace {

struct Message
{
    QString caption, text;
};

// A folder with a two-page TIFF (page 2 wider), a TIFF of 300 x 200 dpi and a corrupt file.
struct Drawings
{
    QTemporaryDir dir;
    QString twoPages = dir.filePath(u"two pages.tif"_qs);
    QString unequal = dir.filePath(u"unequal.tif"_qs);
    QString corrupt = dir.filePath(u"corrupt.tif"_qs);

    Drawings()
    {
        imagingtest::TiffSpec spec;
        spec.pages = 2;
        spec.sample = [](int x, int y, int, int page) { return (x * (page + 1) + y) % 3 == 0; };
        EXPECT_TRUE(imagingtest::WriteTiff(twoPages, spec));
        EXPECT_TRUE(imagingtest::WriteUnequalDpiTiff(unequal));
        QFile f(corrupt);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("II*\0garbage that is no image at all", 36);
    }
};

// The preview's parent has to exist before the loader creates the image in it.
struct PreviewParent
{
    QWidget parent;
};

struct Loader : PreviewParent, TNXWDrawingLoader
{
    std::vector<Message> owner, image;
    Loader() : TNXWDrawingLoader(&parent)
    {
        OnMessageEvent = [this](const QString &c, const QString &t, TMsgDlgType, TMsgDlgButtons, qint32,
                                TMsgDlgBtn, qint32 &, void *) { owner.push_back({c, t}); };
        LeadImage()->OnMessageEvent = [this](const QString &c, const QString &t, TMsgDlgType, TMsgDlgButtons,
                                             qint32, TMsgDlgBtn, qint32 &, void *) { image.push_back({c, t}); };
    }
};

// The PDF engine and parsing choices are the preview image's; anti-aliasing is always on; the external viewer's
// multiplier, reload flag and page size are only kept.
TEST(DrawingLoader, ForwardingAndStoredProperties)
{
    Loader l;
    TNXWVectorImage &image = *l.LeadImage();
    for (bool on : {true, false}) {
        l.SetUsePDFEngine(on);
        EXPECT_EQ(image.UsePDFEngine(), on);
        image.SetUsePDFEngine(!on);
        EXPECT_EQ(l.UsePDFEngine(), !on);
        l.SetDoNotParse(on);
        EXPECT_EQ(image.DoNotParse(), on);
        image.SetDoNotParse(!on);
        EXPECT_EQ(l.DoNotParse(), !on);
        image.SetAntiAliasing(false);
        l.SetAntiAlias(on);
        EXPECT_TRUE(image.AntiAliasing()) << "whatever the value";
        EXPECT_TRUE(l.AntiAlias());
    }
    EXPECT_DOUBLE_EQ(l.FixedAcrobatMultiplier(), -1);
    l.SetFixedAcrobatMultiplier(2.5);
    EXPECT_DOUBLE_EQ(l.FixedAcrobatMultiplier(), 2.5);
    EXPECT_FALSE(l.PDFReload());
    l.SetPDFReload(true);
    EXPECT_TRUE(l.PDFReload());
    l.SetPDFSize(QPoint(612, 792));
    EXPECT_EQ(l.PDFSize(), QPoint(-1, -1)) << "no page is acquired without an external viewer";
}

TEST(DrawingLoader, ASecondLoadOfTheSamePageReadsNothing)
{
    Drawings d;
    Loader l;
    ASSERT_TRUE(l.LoadLead(d.twoPages, 1));
    EXPECT_TRUE(l.Reloaded());
    EXPECT_EQ(l.LastOpen(), fo_LEAD);
    EXPECT_EQ(l.LEADBufferContents(), fo_LEAD);
    EXPECT_EQ(l.LoadedDrawing(), d.twoPages);
    EXPECT_EQ(l.LoadedPage(), 1);
    EXPECT_TRUE(l.MultiplePage());
    EXPECT_EQ(l.DPI(), 200);
    EXPECT_EQ(l.LeadImage()->BitmapBits(), 8);
    EXPECT_FALSE(l.LeadImage()->isHidden());

    // Gone from disk: the same file and page are still there, so nothing is read and nothing fails.
    ASSERT_TRUE(QFile::remove(d.twoPages));
    EXPECT_TRUE(l.LoadLead(d.twoPages, 1));
    EXPECT_FALSE(l.Reloaded());
    // Another page has to be read, and that fails with one message.
    EXPECT_FALSE(l.LoadLead(d.twoPages, 2));
    EXPECT_TRUE(l.Reloaded());
    ASSERT_EQ(l.owner.size(), 1u);
    EXPECT_EQ(l.owner[0].caption, u"Error Opening Drawing"_qs);
    EXPECT_TRUE(l.owner[0].text.startsWith(u"Error "_qs));
    EXPECT_TRUE(l.owner[0].text.contains(u" occurred opening the drawing file \n"_qs + d.twoPages + u"\n\n"_qs));
}

TEST(DrawingLoader, PagesAndCaseOfNames)
{
    Drawings d;
    Loader l;
    ASSERT_TRUE(l.LoadLead(d.twoPages, 2));
    EXPECT_EQ(l.LoadedPage(), 2);
    EXPECT_EQ(l.LeadImage()->LoadOptions().PageNumber, 2);
    ASSERT_TRUE(l.LoadLead(d.twoPages, 1));
    EXPECT_TRUE(l.Reloaded());
    // A name differing in case is another file here.
    const QString upper = d.dir.filePath(u"TWO PAGES.tif"_qs);
    EXPECT_FALSE(l.LoadLead(upper, 1));
    EXPECT_EQ(l.LoadedFileLEAD(), QString()); // a failed open leaves no raster file recorded
}

TEST(DrawingLoader, RefusalsAndBrokenFiles)
{
    Drawings d;
    Loader l;
    EXPECT_FALSE(l.LoadLead(d.unequal, 1));
    ASSERT_EQ(l.image.size(), 1u);
    EXPECT_EQ(l.image[0].caption, u"Error Opening Drawing"_qs);
    EXPECT_EQ(l.image[0].text, u"This drawing has a horizontal resolution of 300 dpi and a vertical resolution of 200 "
                               "dpi. Tallyvane XL does  not support drawings with different horizontal and vertical "
                               "resolutions."_qs);
    EXPECT_TRUE(l.owner.empty());
    EXPECT_EQ(l.LoadedFileLEAD(), QString());

    for (const QString &bad : {d.corrupt, d.dir.filePath(u"missing.tif"_qs), d.dir.path()}) {
        l.owner.clear();
        EXPECT_FALSE(l.LoadLead(bad, 1)) << bad.toStdString();
        EXPECT_EQ(l.owner.size(), 1u) << bad.toStdString();
        EXPECT_EQ(l.LoadedFileLEAD(), QString());
    }
    EXPECT_FALSE(l.LoadPDF(d.twoPages, 1));
    EXPECT_FALSE(l.LoadLeadPage(d.twoPages, 1));
    EXPECT_FALSE(l.AcrobatEnabled());
}

TEST(DrawingLoader, ConvertToRasterAndLoadedPageByEngine)
{
    Drawings d;
    Loader l;
    l.SetLastOpen(fo_Vector);
    l.SetLoadedPage(-1); // the vector page, not the raster page
    EXPECT_EQ(l.LoadedPageVector(), -1);
    l.SetLoadedPageLEAD(5);
    l.SetLoadedPage(3);
    EXPECT_EQ(l.LoadedPageVector(), 3);
    EXPECT_EQ(l.LoadedPageLEAD(), 5);
    EXPECT_EQ(l.LoadedPage(), 3);

    l.SetLastOpen(fo_CAD);
    l.SetLoadedFileCAD(u"/plans/a.dxf"_qs);
    l.ConvertToRaster(u"/plans/a.tif"_qs, 1);
    EXPECT_EQ(l.LoadedFileCAD(), QString());
    EXPECT_EQ(l.LoadedDrawing(), u"/plans/a.tif"_qs);
    EXPECT_EQ(l.LoadedPage(), 1);
    EXPECT_EQ(l.LastOpen(), fo_LEAD);
    EXPECT_EQ(l.AcrobatMultiplier(), 1.0);

    l.SetLastOpen(fo_None);
    EXPECT_EQ(l.LoadedDrawing(), QString());
    EXPECT_EQ(l.LoadedPage(), 0);

    int dpi = 0, w = 0, h = 0;
    l.GetLEADInfo(dpi, w, h, d.twoPages, 1);
    EXPECT_EQ(dpi, 200);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(l.LoadedDrawing(), QString()); // the loaded drawing is not touched
}

TEST(DrawingLoader, ResizeOfAWideRaster)
{
    QTemporaryDir dir;
    const QString wide = dir.filePath(u"wide.tif"_qs);
    imagingtest::TiffSpec spec;
    spec.width = 60000;
    spec.height = 10;
    spec.rowsPerStrip = 10;
    spec.sample = [](int x, int, int, int) { return x % 7 == 0; };
    ASSERT_TRUE(imagingtest::WriteTiff(wide, spec));
    Loader l;
    ASSERT_TRUE(l.LoadLead(wide, 1));

    double m = 1;
    l.ResizeTIF(m); // 1 changes nothing
    EXPECT_EQ(l.LeadImage()->BitmapWidth(), 60000);
    m = -1;
    l.ResizeTIF(m);
    EXPECT_EQ(m, 0.8);
    EXPECT_EQ(l.LeadImage()->BitmapWidth(), 48000);
    EXPECT_EQ(l.LeadImage()->BitmapHeight(), 8);
    EXPECT_EQ(l.LeadImage()->BitmapXRes(), 160);
    EXPECT_EQ(l.LeadImage()->BitmapYRes(), 160);
    m = 0.8; // already applied since the page was loaded
    l.ResizeTIF(m);
    EXPECT_EQ(l.LeadImage()->BitmapWidth(), 48000);

    // Below the limit the automatic reduction leaves the raster alone and answers 1.
    Drawings d;
    ASSERT_TRUE(l.LoadLead(d.twoPages, 1));
    m = -1;
    l.ResizeTIF(m);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(l.LeadImage()->BitmapWidth(), 64);
}

} // namespace
