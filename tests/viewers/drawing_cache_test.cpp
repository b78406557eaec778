// The drawing cache against recording CAD and PDF viewers and a clock the test sets: eviction of the entry touched
// longest ago (also within one clock tick), refresh of an entry, exact names, the events of a restore per viewer
// type, a restored PDF page's snap grid, PDF entries whose document left the shared document object, and CAD
// drawings still on screen after their entry went.
#include "viewers/drawing_cache.h"

#include "fixtures/dxf_writer.h"
#include "fixtures/pdf_writer.h"
#include "platform/cad/load.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/vector_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

std::string str(const QString &s)
{
    return s.toStdString();
}

// The CAD viewer, recording what the cache asks of it.
class RecordingCADViewer : public TNXWAdvDXFViewer
{
public:
    explicit RecordingCADViewer(Log &log) : fLog(log) {}

    using TNXWAdvDXFViewer::setFileNamePaged;
    void setFileNamePaged(const QString &AFileName, int APage, TGraphic *ACADGraphic) override
    {
        fLog.push_back("show " + str(AFileName) + " " + std::to_string(APage));
        TNXWAdvDXFViewer::setFileNamePaged(AFileName, APage, ACADGraphic);
    }
    void SetPaintInhibit(bool value) override
    {
        fLog.push_back(value ? "inhibit" : "release");
        TNXWAdvDXFViewer::SetPaintInhibit(value);
    }

private:
    Log &fLog;
};

cad::TDrawingPtr Drawing(const QString &name, int lines = 1)
{
    tvxlfixtures::TDxfWriter w(1, true);
    w.Layer(QStringLiteral("A"), 1);
    for (int i = 0; i < lines; ++i)
        w.Line(QStringLiteral("A"), 0, i, 100, i);
    return cad::LoadFromMemory(w.Finish(), name);
}

// A raster page of one colour, so a restored page shows whose it is.
QImage Page(QRgb colour, int width = 40, int height = 30)
{
    QImage page(width, height, QImage::Format_RGB888);
    page.fill(colour);
    return page;
}

// Two pages of 300 x 200 points, each with a line.
QByteArray TwoPagePdf()
{
    tvxltest::PdfFixtureWriter w;
    w.AddPage("0 0 0 RG 10 10 m 290 190 l S", "0 0 300 200");
    w.AddPage("0 0 0 RG 10 190 m 290 10 l S", "0 0 300 200");
    return w.Finish();
}

class DrawingCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        image.SetQuickPDF(&lib);
        vectorViewer.SetLEADImage(&image);
        vectorViewer.resize(300, 200);
        cadViewer.resize(300, 200);
        cache.SetCADViewer(&cadViewer);
        cache.SetVectorViewer(&vectorViewer);
        cache.SetMaxCacheCount(8);
        cache.SetClock([this] { return now; });
        cache.OnStartLoad = [this](void *, TNXWViewerType t) { log.push_back("start " + std::to_string(t)); };
        cache.OnChangeViewer = [this](void *, TNXWViewerType t) {
            log.push_back("change " + std::to_string(t));
            timerAtEvents.push_back(vectorViewer.EnableResizeTimer());
        };
        cache.OnHandleCADToolbar = [this](void *, TNXWViewerType t) { log.push_back("cad bar " + std::to_string(t)); };
        cache.OnHandlePDFToolbar = [this](void *, TNXWViewerType t) {
            log.push_back("pdf bar " + std::to_string(t));
            timerAtEvents.push_back(vectorViewer.EnableResizeTimer());
        };
        cache.OnUpdateLayout = [this](void *) { log.push_back("layout"); };
        cache.OnFinishLoad = [this](void *, int index) { log.push_back("finish " + std::to_string(index)); };
    }

    // Shows a drawing in the CAD viewer and caches it; the test keeps no hold on the drawing.
    void CacheCAD(const QString &name, int index, int page = 0)
    {
        cad::TDrawingPtr d = Drawing(name);
        cadViewer.setFileNamePaged(name, page, d.get());
        cache.CacheDrawing(name, tv_CAD, index, page);
    }

    // Shows a raster page in the PDF viewer's image and caches it.
    void CacheRaster(const QString &name, int index, QRgb colour, TNXWViewerType type = tv_Raster)
    {
        ASSERT_TRUE(image.SetDDB(Page(colour)));
        image.SetFullFileName(name);
        image.UpdateDrawingBitmap();
        cache.CacheDrawing(name, type, index, 1);
    }

    // Loads the two-page PDF into the shared document object and shows a page of it.
    int ShowPdfPage(int page, int document = -1)
    {
        image.SetUsingPDFLibrary(true);
        if (document < 0) {
            EXPECT_TRUE(image.LoadPDFStream(TwoPagePdf(), page));
            document = image.PDFDocument();
        } else {
            image.SelectDocument(document);
        }
        image.SetPage(page);
        EXPECT_TRUE(image.QuickPDFToBitmap(true, false));
        image.SetFullFileName(QStringLiteral("/plans/two.pdf"));
        return document;
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < cache.DrawingCache().Count(); ++i)
            out.push_back(str(cache.DrawingCache().Items(i)->FileName));
        return out;
    }

    Log log;
    std::vector<bool> timerAtEvents;
    qint64 now = 1000;
    TNXWPDFLibrary lib;
    TNXWVectorImage image;
    TNXWAdvVectorViewer vectorViewer;
    RecordingCADViewer cadViewer{log};
    TNXWDrawingCache cache;
};

QString Name(int i)
{
    return QStringLiteral("/plans/d%1.dxf").arg(i);
}

// Eight drawings, a refresh of some, then a ninth: the entry touched longest ago goes, however the clock moved.
TEST_F(DrawingCacheTest, TheNinthDrawingEvictsTheOneTouchedLongestAgo)
{
    struct Case
    {
        const char *Name;
        qint64 Step; // clock change between two accesses
        std::vector<int> Refreshed;
        int Evicted;
    };
    const Case cases[] = {
        {"clock moving on", 10, {}, 0},
        {"clock moving on, first two refreshed", 10, {0, 1}, 2},
        {"all within one tick", 0, {}, 0},
        {"all within one tick, first refreshed", 0, {0}, 1},
        {"clock set back between accesses", -3600, {}, 0},
        {"clock set back, first three refreshed", -3600, {2, 0, 1}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        cache.Clear();
        for (int i = 0; i < 8; ++i, now += c.Step)
            CacheCAD(Name(i), i);
        for (int i : c.Refreshed) {
            CacheCAD(Name(i), i);
            now += c.Step;
        }
        ASSERT_EQ(cache.DrawingCache().Count(), 8);
        CacheCAD(Name(8), 8);
        EXPECT_EQ(cache.DrawingCache().Count(), 8);
        EXPECT_EQ(cache.IsInCache(Name(c.Evicted), 0), -1);
        EXPECT_GE(cache.IsInCache(Name(8), 0), 0);
        // And so on: the cache never passes its maximum.
        for (int i = 9; i < 20; ++i, now += c.Step)
            CacheCAD(Name(i), i);
        EXPECT_EQ(cache.DrawingCache().Count(), 8);
        EXPECT_EQ(cache.IsInCache(Name(19), 0), 7);
    }
}

TEST_F(DrawingCacheTest, OldestIsTheSmallestStampAndTheFirstAmongEqualOnes)
{
    TDrawingCache &c = cache.DrawingCache();
    EXPECT_EQ(c.Oldest(), -1);
    c.RemoveOldest(); // nothing to remove
    for (qint64 stamp : {30, 10, 20, 10})
        c.Add().LastAccess = stamp;
    EXPECT_EQ(c.Oldest(), 1);
    c.RemoveOldest();
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.Oldest(), 2);
}

TEST_F(DrawingCacheTest, WithoutAMaximumNothingIsEvicted)
{
    cache.SetMaxCacheCount(0);
    for (int i = 0; i < 12; ++i)
        CacheCAD(Name(i), i);
    EXPECT_EQ(cache.DrawingCache().Count(), 12);
}

TEST_F(DrawingCacheTest, ALoweredMaximumShrinksTheCacheAtTheNextStore)
{
    for (int i = 0; i < 8; ++i, ++now)
        CacheCAD(Name(i), i);
    cache.SetMaxCacheCount(4);
    CacheCAD(Name(8), 8);
    EXPECT_EQ(names(), (std::vector<std::string>{"/plans/d5.dxf", "/plans/d6.dxf", "/plans/d7.dxf", "/plans/d8.dxf"}));
}

// A handler that drops the entry being restored (or the whole cache) does not pull it from under the restore.
TEST_F(DrawingCacheTest, AHandlerMayDropTheEntryBeingRestored)
{
    cache.OnStartLoad = [this](void *, TNXWViewerType) { cache.Clear(); };
    CacheCAD(QStringLiteral("/plans/a.dxf"), 0);
    CacheRaster(QStringLiteral("/plans/red.tif"), 1, qRgb(255, 0, 0));
    CacheCAD(QStringLiteral("/plans/b.dxf"), 2);
    ASSERT_TRUE(image.SetDDB(Page(qRgb(0, 0, 255))));

    cache.DeCacheDrawing(1);
    EXPECT_EQ(cache.DrawingCache().Count(), 0);
    EXPECT_EQ(image.DrawingBitmap().pixel(1, 1), qRgb(255, 0, 0));

    CacheCAD(QStringLiteral("/plans/a.dxf"), 0);
    CacheCAD(QStringLiteral("/plans/b.dxf"), 2);
    cache.DeCacheDrawing(0);
    EXPECT_EQ(cadViewer.FileName(), QStringLiteral("/plans/a.dxf"));
    ASSERT_NE(cadViewer.CADImage(), nullptr);
    EXPECT_EQ(cadViewer.getLayerName(1), QStringLiteral("A"));
    EXPECT_EQ(log.back(), "finish 0");
}

TEST_F(DrawingCacheTest, TheSameFileAndPageRefreshTheEntry)
{
    CacheCAD(QStringLiteral("/plans/a.dxf"), 4);
    const qint64 first = cache.DrawingCache().Items(0)->LastAccess;
    now += 5;
    // The file was read again: the entry takes the drawing now shown, and keeps its drawing index.
    CacheCAD(QStringLiteral("/plans/a.dxf"), 9);
    ASSERT_EQ(cache.DrawingCache().Count(), 1);
    const TDrawingCacheItem *item = cache.DrawingCache().Items(0);
    EXPECT_GT(item->LastAccess, first);
    EXPECT_EQ(item->CADGraphic(), cadViewer.CADGraphic());
    EXPECT_EQ(item->DrawingIndex, 4);
    // Another page of the same file is another entry.
    CacheCAD(QStringLiteral("/plans/a.dxf"), 4, 1);
    EXPECT_EQ(cache.DrawingCache().Count(), 2);
}

TEST_F(DrawingCacheTest, NamesAreComparedExactlyAndANegativeIndexCachesNothing)
{
    CacheCAD(QStringLiteral("/plans/Plan.dxf"), 0);
    CacheCAD(QStringLiteral("/plans/plan.dxf"), 1);
    CacheCAD(QStringLiteral("/plans/other.dxf"), -1);
    EXPECT_EQ(names(), (std::vector<std::string>{"/plans/Plan.dxf", "/plans/plan.dxf"}));
    EXPECT_EQ(cache.IsInCache(QStringLiteral("/plans/plan.dxf"), 0), 1);
    EXPECT_EQ(cache.IsInCache(QStringLiteral("/plans/PLAN.dxf"), 0), -1);
    EXPECT_EQ(cache.IsInCache(QStringLiteral("/plans/plan.dxf"), 1), -1);
    EXPECT_EQ(cache.DrawingCache().IsInCache(1), 1);
    EXPECT_EQ(cache.DrawingCache().IsInCache(7), -1);

    cache.UpdateDrawingInfo(QStringLiteral("/plans/plan.dxf"), QStringLiteral("/plans/renamed.dxf"), 0, 2);
    EXPECT_EQ(cache.IsInCache(QStringLiteral("/plans/renamed.dxf"), 2), 1);
    cache.UpdateDrawingInfo(QStringLiteral("/plans/none.dxf"), QStringLiteral("/plans/x.dxf"), 0, 0);
    cache.DeleteEntry(QStringLiteral("/plans/Plan.dxf"), 0);
    cache.RemoveEntry(QStringLiteral("/plans/none.dxf"), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"/plans/renamed.dxf"}));
}

TEST_F(DrawingCacheTest, AnIndexOutsideTheCacheRestoresNothingAndRaisesNothing)
{
    CacheCAD(QStringLiteral("/plans/a.dxf"), 0);
    log.clear();
    for (int index : {-1, -2, 1, 100})
        cache.DeCacheDrawing(index);
    EXPECT_TRUE(log.empty());
}

TEST_F(DrawingCacheTest, NothingIsCachedWithoutTheViewerOrItsDrawing)
{
    cache.CacheDrawing(QStringLiteral("/plans/empty.dxf"), tv_CAD, 0, 0); // the CAD viewer shows nothing
    {
        auto gone = std::make_unique<TNXWAdvDXFViewer>();
        cache.SetCADViewer(gone.get());
    }
    EXPECT_EQ(cache.CADViewer(), nullptr);
    cache.CacheDrawing(QStringLiteral("/plans/a.dxf"), tv_CAD, 0, 0);
    EXPECT_EQ(cache.DrawingCache().Count(), 0);
}

// A refresh while the viewer holds nothing still counts as an access, and keeps the entry's own copy.
TEST_F(DrawingCacheTest, ARefreshWithNothingShownTouchesTheEntryAndKeepsItsCopy)
{
    CacheCAD(QStringLiteral("/plans/a.dxf"), 0);
    now += 10;
    CacheCAD(QStringLiteral("/plans/b.dxf"), 1);
    const TDrawingCacheItem *a = cache.DrawingCache().Items(0);
    const cad::TDrawingPtr graphic = a->CADGraphic();
    ASSERT_NE(graphic, nullptr);
    now += 10;
    cadViewer.setFileNamePaged(QString(), 0, nullptr);
    cache.CacheDrawing(QStringLiteral("/plans/a.dxf"), tv_CAD, 0, 0);
    EXPECT_EQ(a->CADGraphic(), graphic);
    // b is now the one touched longest ago.
    EXPECT_EQ(cache.DrawingCache().Oldest(), 1);
}

// An image entry keeps the page and its PDF state but no second screen bitmap; restoring rebuilds that from the
// page, whatever the viewer showed meanwhile.
TEST_F(DrawingCacheTest, ImageEntriesKeepThePageWithoutAScreenBitmap)
{
    CacheRaster(QStringLiteral("/plans/red.tif"), 3, qRgb(255, 0, 0));
    const TDrawingCacheItem *item = cache.DrawingCache().Items(0);
    ASSERT_NE(item->LEADImage(), nullptr);
    EXPECT_TRUE(item->LEADImage()->DrawingBitmap().isNull());
    EXPECT_EQ(item->LEADImage()->BitmapWidth(), 40);
    EXPECT_EQ(item->PDFDocument, -1);
    EXPECT_FALSE(image.DrawingBitmap().isNull()) << "the viewer's own bitmap is left alone";

    CacheRaster(QStringLiteral("/plans/blue.tif"), 4, qRgb(0, 0, 255));
    cache.DeCacheDrawing(0);
    EXPECT_EQ(image.FullFileName(), QStringLiteral("/plans/red.tif"));
    ASSERT_FALSE(image.DrawingBitmap().isNull());
    EXPECT_EQ(image.DrawingBitmap().pixel(5, 5), qRgb(255, 0, 0));
    // Restoring does not count as an access: the restored entry is still the oldest.
    EXPECT_EQ(cache.DrawingCache().Oldest(), 0);
}

// The events of a restore, in order, for each viewer type. A PDF page read through the raster engine comes back as
// its image does. An entry of a kind that has nothing to show is not offered for a restore at all: the caller would
// take the page for shown while the viewer still showed another drawing; it is dropped, and the page read from its
// file.
TEST_F(DrawingCacheTest, RestoreRaisesTheEventsOfItsViewerType)
{
    struct Case
    {
        const char *Name;
        TNXWViewerType Type;
        QString File;
        Log Expected;
    };
    const Case cases[] = {
        {"CAD", tv_CAD, QStringLiteral("/plans/a.dxf"),
         {"start 3", "inhibit", "show /plans/a.dxf 0", "layout", "cad bar 3", "change 3", "release", "finish 7"}},
        {"DWF: no layout update", tv_CAD, QStringLiteral("/plans/a.dwf"),
         {"start 3", "inhibit", "show /plans/a.dwf 0", "cad bar 3", "change 3", "release", "finish 7"}},
        {"raster", tv_Raster, QStringLiteral("/plans/a.tif"), {"start 1", "change 1", "pdf bar 1", "finish 7"}},
        {"Acrobat", tv_Acrobat, QStringLiteral("/plans/a.pdf"), {"start 2", "change 2", "pdf bar 2", "finish 7"}},
        {"raster PDF", tv_RasterPDF, QStringLiteral("/plans/b.pdf"), {"start 7", "change 7", "pdf bar 7", "finish 7"}},
        {"default", tv_Default, QStringLiteral("/plans/a.x"), {}},
        {"unknown", tv_Unknown, QStringLiteral("/plans/b.x"), {}},
        {"reserved", tv_RFU, QStringLiteral("/plans/c.x"), {}},
        {"raster PDF (L)", tv_RasterPDF_L, QStringLiteral("/plans/d.pdf"), {"start 8", "change 8", "pdf bar 8", "finish 7"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        cache.Clear();
        if (c.Type == tv_CAD)
            CacheCAD(c.File, 7);
        else
            CacheRaster(c.File, 7, qRgb(1, 2, 3), c.Type);
        // Something else on screen, so that the restore has work to do.
        CacheCAD(QStringLiteral("/plans/other.dxf"), 8);
        ASSERT_TRUE(image.SetDDB(Page(qRgb(9, 9, 9))));
        image.SetFullFileName(QStringLiteral("/plans/other.tif"));
        log.clear();
        const int entry = cache.IsInCache(c.File, c.Type == tv_CAD ? 0 : 1);
        EXPECT_EQ(entry >= 0, !c.Expected.empty());
        cache.DeCacheDrawing(entry);
        EXPECT_EQ(log, c.Expected);
        // Dropped, not only passed over.
        if (c.Expected.empty()) {
            EXPECT_EQ(cache.DrawingCache().Count(), 1);
        }
        const bool imageRestored =
            c.Type == tv_Raster || c.Type == tv_Acrobat || c.Type == tv_RasterPDF || c.Type == tv_RasterPDF_L;
        EXPECT_EQ(image.FullFileName() == c.File, imageRestored);
        EXPECT_EQ(cadViewer.FileName() == c.File, c.Type == tv_CAD);
        EXPECT_FALSE(cadViewer.PaintInhibit());
    }
}

// A page is kept with its turn and comes back with it: the viewer then says the page's turn, not the turn of the
// page it showed last.
TEST_F(DrawingCacheTest, APageComesBackWithTheTurnItWasKeptAt)
{
    vectorViewer.SetRotation(9000);
    CacheRaster(QStringLiteral("/plans/turned.tif"), 3, qRgb(1, 2, 3));
    vectorViewer.SetRotation(0);
    CacheRaster(QStringLiteral("/plans/other.tif"), 4, qRgb(4, 5, 6));
    const int entry = cache.IsInCache(QStringLiteral("/plans/turned.tif"), 1);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(cache.DrawingCache().Items(entry)->Rotation, 9000);
    cache.DeCacheDrawing(entry);
    EXPECT_EQ(image.FullFileName(), QStringLiteral("/plans/turned.tif"));
    EXPECT_EQ(vectorViewer.Rotation(), 9000);

    // A PDF page kept unturned comes back unturned after the turned page.
    vectorViewer.SetRotation(0);
    ShowPdfPage(1);
    cache.CacheDrawing(QStringLiteral("/plans/two.pdf"), tv_Vector, 5, 1);
    vectorViewer.SetRotation(9000);
    const int page = cache.IsInCache(QStringLiteral("/plans/two.pdf"), 1);
    ASSERT_GE(page, 0);
    cache.DeCacheDrawing(page);
    EXPECT_EQ(vectorViewer.Rotation(), 0);
}

// A handler that raises leaves neither the CAD viewer inhibited nor the PDF viewer's resize timer off.
TEST_F(DrawingCacheTest, AHandlerThatRaisesReleasesTheViewer)
{
    CacheCAD(QStringLiteral("/plans/a.dxf"), 0);
    const int document = ShowPdfPage(1);
    ASSERT_GT(document, 0);
    cache.CacheDrawing(QStringLiteral("/plans/two.pdf"), tv_Vector, 1, 1);
    CacheCAD(QStringLiteral("/plans/b.dxf"), 2);
    cache.OnChangeViewer = [](void *, TNXWViewerType) { throw std::runtime_error("handler failed"); };

    EXPECT_THROW(cache.DeCacheDrawing(0), std::runtime_error);
    EXPECT_FALSE(cadViewer.PaintInhibit());
    EXPECT_EQ(cadViewer.FileName(), QStringLiteral("/plans/a.dxf"));

    EXPECT_THROW(cache.DeCacheDrawing(1), std::runtime_error);
    EXPECT_TRUE(vectorViewer.EnableResizeTimer());
}

// A PDF page restored: the entry's document and page selected, the bitmap rebuilt, the resize timer off while the
// window reacts and on afterwards, and the snap grid of the page shown before no longer valid.
TEST_F(DrawingCacheTest, RestoringAPdfPageLeavesTheSnapGridInvalid)
{
    const int document = ShowPdfPage(1);
    const QSize pageSize = image.DrawingBitmap().size();
    cache.CacheDrawing(QStringLiteral("/plans/two.pdf"), tv_Vector, 5, 1);
    ShowPdfPage(2, document);
    cache.CacheDrawing(QStringLiteral("/plans/two.pdf"), tv_Vector, 5, 2);
    ASSERT_EQ(cache.DrawingCache().Count(), 2);
    EXPECT_EQ(cache.DrawingCache().Items(0)->PDFDocument, document);
    EXPECT_TRUE(cache.DrawingCache().Items(0)->LEADImage()->DrawingBitmap().isNull());

    vectorViewer.SetSnapMatrixValid(true);
    image.SetDrawingBitmap(QImage());
    log.clear();
    cache.DeCacheDrawing(cache.IsInCache(QStringLiteral("/plans/two.pdf"), 1));
    EXPECT_EQ(log, (Log{"start 5", "change 5", "pdf bar 5", "finish 5"}));
    EXPECT_EQ(timerAtEvents, (std::vector<bool>{false, false}));
    EXPECT_TRUE(vectorViewer.EnableResizeTimer());
    EXPECT_FALSE(vectorViewer.SnapMatrixValid());
    EXPECT_EQ(image.PDFDocument(), document);
    EXPECT_EQ(image.Page(), 1);
    EXPECT_EQ(lib.SelectedPage(), 1);
    EXPECT_EQ(image.DrawingBitmap().size(), pageSize);
}

// The open dialog removes the documents of its previews from the shared document object: an entry of such a
// document is dropped, so the caller reads the file again instead of restoring a page of nothing.
TEST_F(DrawingCacheTest, APdfEntryWhoseDocumentWasRemovedIsDropped)
{
    const int kept = ShowPdfPage(1);
    cache.CacheDrawing(QStringLiteral("/plans/kept.pdf"), tv_Vector, 0, 1);
    const int removed = ShowPdfPage(1);
    cache.CacheDrawing(QStringLiteral("/plans/removed.pdf"), tv_Vector, 1, 1);
    ASSERT_NE(kept, removed);
    ASSERT_EQ(lib.RemoveDocument(removed), 1);

    log.clear();
    EXPECT_EQ(cache.IsInCache(QStringLiteral("/plans/removed.pdf"), 1), -1);
    EXPECT_EQ(cache.DrawingCache().Count(), 1);
    EXPECT_EQ(cache.IsInCache(QStringLiteral("/plans/kept.pdf"), 1), 0);
    EXPECT_TRUE(log.empty());
}

// A CAD drawing restored from the cache unchanged shows the tiles its view kept and renders nothing; one changed
// while it was hidden (through another viewer that holds it) or read again from its file is rendered, and shows
// what a render of it shows now.
TEST_F(DrawingCacheTest, ARestoredDrawingShowsTheTilesItsViewKeptOnlyWhileItIsUnchanged)
{
    const QString name = QStringLiteral("/plans/kept.dxf");
    cad::TDrawingNavigator *nav = cadViewer.NXWImage()->Nav();
    // Every frame rendered whole: on a loaded machine the tiles' cost could otherwise make a frame a scaled stand-in
    // refined later, which is not the picture the view keeps.
    nav->ProvisionalAbove = -1;
    const auto frame = [&] {
        cadViewer.RestoreToFullSize();
        nav->repaint();
        nav->FinishRenderingAhead();
    };
    const auto restore = [&] { cache.DeCacheDrawing(cache.IsInCache(name, 0)); };
    struct Case
    {
        const char *What;
        std::function<void(TNXWAdvDXFViewer &other)> Change; // null: none
        std::function<void()> Back;                            // null: restored from the cache
        bool Shows = true; // the drawing looks otherwise once back (the viewer sets its display settings again)
    };
    cad::TDrawingPtr again;
    const Case cases[] = {
        {"unchanged", nullptr, nullptr, false},
        {"a layer switched off", [](TNXWAdvDXFViewer &o) { o.setLayerVisible(1, false); }, nullptr},
        {"a layer frozen", [](TNXWAdvDXFViewer &o) { o.FreezeLayers(QStringLiteral("01")); }, nullptr},
        {"colours off", [](TNXWAdvDXFViewer &o) { o.SetDisplayColor(false); }, nullptr, false},
        {"a black background", [](TNXWAdvDXFViewer &o) { o.SetDisplayWhiteBackground(false); }, nullptr, false},
        {"read again", nullptr,
         [&] {
             again = Drawing(name, 7);
             cadViewer.setFileNamePaged(name, 0, again.get());
         }},
    };
    cadViewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cadViewer));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        cache.Clear();
        {
            const cad::TDrawingPtr d = Drawing(name, 20);
            cadViewer.setFileNamePaged(name, 0, d.get());
        }
        // Twice: the first fit of a new viewer may show its scroll bars, which the second one fits within.
        frame();
        frame();
        const QImage before = nav->Buffer().copy();
        cache.CacheDrawing(name, tv_CAD, 0, 0);
        CacheCAD(QStringLiteral("/plans/other.dxf"), 1);
        frame();
        if (c.Change) {
            TNXWAdvDXFViewer other;
            other.resize(120, 90);
            other.setFileNamePaged(name, 0, cache.DrawingCache().Items(cache.IsInCache(name, 0))->CADGraphic().get());
            c.Change(other);
        }
        const uint64_t renders = nav->RenderCount();
        c.Back ? c.Back() : restore();
        frame();
        const QImage shown = nav->Buffer().copy();
        if (!c.Change && !c.Back) {
            EXPECT_EQ(nav->RenderCount(), renders);
            EXPECT_EQ(shown, before);
            continue;
        }
        EXPECT_EQ(nav->RenderCount(), renders + 1);
        // What the view shows is what it renders of the drawing as it is now.
        nav->InvalidateDrawing();
        nav->repaint();
        EXPECT_EQ(shown, nav->Buffer());
        EXPECT_EQ(shown != before, c.Shows);
    }
}

// The CAD viewer stays on its drawing while a raster drawing is in front: the entry going (evicted, deleted,
// removed, cleared) must leave that drawing alive for the viewer, and the drawing goes once the viewer moves on.
TEST_F(DrawingCacheTest, ACADDrawingStillShownOutlivesItsEntry)
{
    struct Case
    {
        const char *Name;
        std::function<void()> Drop;
    };
    const Case cases[] = {
        {"evicted",
         [this] {
             cache.SetMaxCacheCount(1);
             CacheRaster(QStringLiteral("/plans/front.tif"), 1, qRgb(0, 255, 0));
         }},
        {"deleted", [this] { cache.DeleteEntry(QStringLiteral("/plans/shown.dxf"), 0); }},
        {"removed", [this] { cache.RemoveEntry(QStringLiteral("/plans/shown.dxf"), 0); }},
        {"cleared", [this] { cache.Clear(); }},
    };
    cadViewer.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        cache.Clear();
        cache.SetMaxCacheCount(8);
        {
            cad::TDrawingPtr d = Drawing(QStringLiteral("/plans/shown.dxf"), 50);
            cadViewer.setFileNamePaged(QStringLiteral("/plans/shown.dxf"), 0, d.get());
        }
        cache.CacheDrawing(QStringLiteral("/plans/shown.dxf"), tv_CAD, 0, 0);
        const std::weak_ptr<cad::TCADDrawing> watched = cadViewer.CADGraphic();
        c.Drop();
        EXPECT_EQ(cache.IsInCache(QStringLiteral("/plans/shown.dxf"), 0), -1);
        ASSERT_FALSE(watched.expired());
        // The viewer goes on using it: layers, entity counts, a paint.
        EXPECT_EQ(cadViewer.getLayerName(1), QStringLiteral("A"));
        cadViewer.CountEntitiesByLayer();
        EXPECT_EQ(cadViewer.EntitiesCount(), 50);
        EXPECT_FALSE(cadViewer.grab().isNull());
        // Once the viewer shows another drawing, nothing holds it any more.
        CacheCAD(QStringLiteral("/plans/next.dxf"), 2);
        cache.Clear();
        EXPECT_TRUE(watched.expired());
    }
}

} // namespace
