// PDF pages through the loader's PDF document object: what LoadVector answers, reuse before reload, streams, and
// the messages of a PDF that cannot be read.
#include "drawings/drawing_loader.h"
#include "drawings/preview_worker.h"
#include "fixtures/pdf_writer.h"
#include "platform/common/scope_guard.h"
#include "platform/pdf/pdf_document.h"
#include "viewers/pdf_library.h"
#include "viewers/vector_image.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <optional>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// Caption and text of one message event, kept so a test can count messages and check their
// wording.
struct Message
{
    QString caption, text;
};

// Listed as a base before TNXWDrawingLoader, so the widget is built before the loader is handed
// its address; bases are constructed in declaration order.
struct PreviewParent
{
    QWidget parent;
};

struct Loader : PreviewParent, TNXWDrawingLoader
{
    // owner collects messages raised through the loader's own handler, image those raised through
    // its lead image's; tests add the two sizes to count the messages of one load.
    std::vector<Message> owner, image;
    Loader() : TNXWDrawingLoader(&parent)
    {
        // Dialog type, buttons and the result out-parameter are ignored: the handler only records,
        // so no dialog is shown during a test.
        OnMessageEvent = [this](const QString &c, const QString &t, TMsgDlgType, TMsgDlgButtons, qint32,
                                TMsgDlgBtn, qint32 &, void *) { owner.push_back({c, t}); };
        LeadImage()->OnMessageEvent = [this](const QString &c, const QString &t, TMsgDlgType, TMsgDlgButtons,
                                             qint32, TMsgDlgBtn, qint32 &, void *) { image.push_back({c, t}); };
    }
    // What the open dialog's vector preview does before it asks the worker for the page.
    bool openForPreview(const QString &file)
    {
        LeadImage()->SetUsingPDFLibrary(true);
        return OpenVectorFile(file, -1);
    }
};

// The pages differ in width (400 and 500 points), so drawing page 1 and then page 2 must change
// the bitmap width, which the reuse test relies on.
QByteArray twoPagePdf()
{
    tvxltest::PdfFixtureWriter pdf;
    pdf.AddPage("0 0 m 300 300 l S", "0 0 400 300");
    pdf.AddPage("0 300 m 300 0 l S", "0 0 500 300");
    return pdf.Finish();
}

struct PdfFolder
{
    // Declared before plan and damaged, so the directory exists when their paths are built;
    // members initialise in declaration order.
    QTemporaryDir dir;
    QString plan = dir.filePath(u"plan.pdf"_qs);
    QString damaged = dir.filePath(u"damaged.pdf"_qs);

    PdfFolder()
    {
        QFile f(plan);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(twoPagePdf());
        QFile g(damaged);
        EXPECT_TRUE(g.open(QIODevice::WriteOnly));
        // The damaged file has a PDF header line and an end marker but no objects between them.
        g.write("%PDF-1.4\nthis is not a document at all\n%%EOF\n");
    }
};

TEST(VectorLoader, PageMinusOneOpensTheDocumentOnlyAndAnswersMinusOne)
{
    PdfFolder d;
    Loader l;
    EXPECT_EQ(l.LoadVector(d.plan, -1, -1, false), -1);
    EXPECT_EQ(l.LoadedFileVector(), d.plan);
    EXPECT_EQ(l.LoadedPageVector(), -1);
    EXPECT_EQ(l.LastOpen(), fo_Vector);
    EXPECT_TRUE(l.owner.empty() && l.image.empty());

    EXPECT_EQ(l.LoadVector(d.plan, 2, -1, false), 1);
    EXPECT_EQ(l.LoadedPageVector(), 2);
    EXPECT_EQ(l.LoadedDrawing(), d.plan);
    EXPECT_EQ(l.LoadedPage(), 2);
    EXPECT_TRUE(l.Reloaded());
    EXPECT_TRUE(l.MultiplePage());
    EXPECT_GT(l.LeadImage()->BitmapWidth(), 0);
    // Drawing page 2 after the page -1 open reuses the open document instead of adding a second
    // one.
    EXPECT_EQ(l.QuickPDF()->DocumentCount(), 1);
}

TEST(VectorLoader, TheSamePageAgainReadsNothing)
{
    PdfFolder d;
    Loader l;
    ASSERT_EQ(l.LoadVector(d.plan, 1, -1, false), 1);
    const int width = l.LeadImage()->BitmapWidth();
    // With the file gone, any real re-read would fail, so answering 1 with Reloaded false shows
    // the page came from memory.
    ASSERT_TRUE(QFile::remove(d.plan));
    EXPECT_EQ(l.LoadVector(d.plan, 1, -1, false), 1);
    EXPECT_FALSE(l.Reloaded());
    EXPECT_EQ(l.LeadImage()->BitmapWidth(), width);
    // Another page of the loaded document needs no file either.
    EXPECT_EQ(l.LoadVector(d.plan, 2, -1, false), 1);
    // Page 2 is 500 points wide against page 1's 400, so its bitmap width must differ.
    EXPECT_TRUE(l.Reloaded());
    EXPECT_NE(l.LeadImage()->BitmapWidth(), width);
    EXPECT_EQ(l.QuickPDF()->DocumentCount(), 1);
}

TEST(VectorLoader, ARasterAfterAVectorPageIsReadAgainAndTheVectorPageAfterIt)
{
    PdfFolder d;
    Loader l;
    ASSERT_EQ(l.LoadVector(d.plan, 1, -1, false), 1);
    // Converting to a raster clears the recorded vector file and sets LastOpen to fo_LEAD, so the
    // next request for the same page has to load again.
    l.ConvertToRaster(d.dir.filePath(u"rotated.tif"_qs), 1);
    EXPECT_EQ(l.LoadedFileVector(), QString());
    EXPECT_EQ(l.LastOpen(), fo_LEAD);
    EXPECT_EQ(l.LoadVector(d.plan, 1, -1, false), 1);
    EXPECT_EQ(l.LastOpen(), fo_Vector);
    // Setting the page to -1 while the vector buffer is current must also reach LoadedPageVector.
    l.SetLoadedPage(-1);
    EXPECT_EQ(l.LoadedPageVector(), -1);
    EXPECT_EQ(l.LoadVector(d.plan, 1, -1, false), 1);
    EXPECT_TRUE(l.Reloaded()) << "-1 written under fo_Vector must make the next request load";
}

// Three ways to fail: content that does not parse, a file that is not there, and a directory. Only
// the directory gets the "Error Opening Drawing" caption.
TEST(VectorLoader, UnreadablePdfsGiveOneMessageAndLeaveNothingRecorded)
{
    PdfFolder d;
    const struct {
        QString file;
        const char *caption;
    } cases[] = {
        {d.damaged, "PDF Error"},
        {d.dir.filePath(u"missing.pdf"_qs), "PDF Error"},
        {d.dir.path(), "Error Opening Drawing"},
    };
    for (const auto &c : cases) {
        // A fresh loader for each case, so neither messages nor a recorded file carry over from
        // the one before.
        Loader l;
        EXPECT_EQ(l.LoadVector(c.file, 1, -1, false), -1) << c.file.toStdString();
        // The total must be one, and at() then throws if that message arrived through the image
        // handler instead of the owner's.
        ASSERT_EQ(l.owner.size() + l.image.size(), 1u) << c.file.toStdString();
        EXPECT_EQ(l.owner.at(0).caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(l.LoadedFileVector(), QString());
    }
}

// A PDF larger than a document may be is refused before it is read, and the message says so.
TEST(VectorLoader, APdfOverTheSizeLimitSaysItIsTooLarge)
{
    PdfFolder d;
    const qsizetype limit = PdfDocument::MaxFileBytes();
    const tvxl::ScopeExit restore([limit] { PdfDocument::SetMaxFileBytes(limit); });
    // One byte under the file's size, so the file is over the limit by exactly one byte; the
    // ScopeExit restores the limit even if an ASSERT returns early.
    PdfDocument::SetMaxFileBytes(QFileInfo(d.plan).size() - 1);
    Loader l;
    EXPECT_EQ(l.LoadVector(d.plan, 1, -1, false), -1);
    ASSERT_EQ(l.owner.size(), 1u);
    EXPECT_EQ(l.owner[0].caption, u"PDF Error"_qs);
    EXPECT_TRUE(l.owner[0].text.endsWith(u"\n\nThe file is too large to load: "_qs + d.plan)) << l.owner[0].text.toStdString();
    EXPECT_EQ(l.LoadedFileVector(), QString());
    // With the limit restored, the same loader loads the page, so the refusal left nothing behind
    // that blocks a retry.
    PdfDocument::SetMaxFileBytes(limit);
    EXPECT_EQ(l.LoadVector(d.plan, 1, -1, false), 1);
}

TEST(VectorLoader, StreamsLoadWithTheirOwnName)
{
    Loader l;
    // For a stream, page -1 answers true, where LoadVector answers -1 for the same page.
    EXPECT_TRUE(l.LoadVectorStream(twoPagePdf(), -1, -1));
    EXPECT_EQ(l.LoadedFileVector(), u"Stream"_qs);
    EXPECT_EQ(l.LoadedPageVector(), -1);
    EXPECT_TRUE(l.LoadVectorStream(twoPagePdf(), 2, -1));
    EXPECT_EQ(l.LoadedPageVector(), 2);
    EXPECT_EQ(l.LastOpen(), fo_Vector);
    EXPECT_GT(l.LeadImage()->BitmapWidth(), 0);

    Loader bad;
    EXPECT_FALSE(bad.LoadVectorStream("not a pdf", 1, -1));
    ASSERT_EQ(bad.owner.size(), 1u);
    EXPECT_TRUE(bad.owner[0].text.contains(u"Stream"_qs));
}

TEST(VectorLoader, LoadLeadReadsAPdfPageAsARasterAt200Dpi)
{
    PdfFolder d;
    Loader l;
    ASSERT_TRUE(l.LoadLead(d.plan, 2));
    EXPECT_EQ(l.LastOpen(), fo_LEAD);
    EXPECT_EQ(l.DPI(), 200);
    // 500 points at 72 per inch is 6.944 inches; times 200 dpi gives 1388.9, which becomes 1389.
    EXPECT_EQ(l.LeadImage()->BitmapWidth(), 1389); // 500 points at 200 dpi, rounded up
    EXPECT_TRUE(l.MultiplePage());
    EXPECT_TRUE(l.owner.empty() && l.image.empty());
}

// A page drawn on the preview worker leaves the image as drawing it here would have: same pixels, resolution, page.
TEST(VectorLoader, APageDrawnOnTheWorkerIsThePageDrawnHere)
{
    PdfFolder d;
    Loader here, worked;
    ASSERT_EQ(here.LoadVector(d.plan, 2, -1, false), 1);

    // The second loader only opens the document; the page itself is drawn by the worker.
    ASSERT_TRUE(worked.openForPreview(d.plan));
    int dpi = 0;
    QSize frame;
    // Fills in the resolution and frame for page 2, which the worker request must use so that its
    // pixels match the local drawing.
    ASSERT_TRUE(worked.VectorRenderFrame(2, dpi, frame));
    EXPECT_EQ(dpi, here.LeadImage()->DPI());
    TPreviewWorker worker;
    std::optional<TPdfPreview> result;
    QObject::connect(&worker, &TPreviewWorker::PdfReady, [&result](const TPdfPreview &r) { result = r; });
    worker.RequestPdf(d.plan, 2, dpi, frame);
    // Waits up to 2000 × 5 ms, 10 seconds in all; qWait keeps processing events so the worker's
    // PdfReady signal can arrive.
    for (int i = 0; i < 2000 && !result; ++i)
        QTest::qWait(5);
    ASSERT_TRUE(result);
    ASSERT_TRUE(worked.InstallVectorPreview(*result));
    EXPECT_EQ(worked.LeadImage()->DrawingBitmap(), here.LeadImage()->DrawingBitmap());
    EXPECT_EQ(worked.LeadImage()->BitmapXRes(), here.LeadImage()->BitmapXRes());
    EXPECT_EQ(worked.LeadImage()->BitmapWidth(), here.LeadImage()->BitmapWidth());
    EXPECT_EQ(worked.LoadedPageVector(), 2);
    EXPECT_EQ(worked.LEADBufferContents(), fo_Vector);
    EXPECT_EQ(worked.LeadImage()->Page(), 2);
    // The loader now holds that page: asking for it again draws nothing.
    EXPECT_EQ(worked.LoadVector(d.plan, 2, -1, false), 1);
    EXPECT_FALSE(worked.Reloaded());

    // A page the renderer cannot draw is reported once, as a failed draw here is.
    TPdfPreview failed = *result;
    // A copy of the good result with no image and an error text stands for a draw the renderer
    // could not finish.
    failed.Drawn = QImage();
    failed.Error = u"no memory"_qs;
    EXPECT_FALSE(worked.InstallVectorPreview(failed));
    ASSERT_EQ(worked.owner.size(), 1u);
    EXPECT_EQ(worked.owner[0].caption, u"PDF Library"_qs);
}

TEST(VectorLoader, DefaultLayoutIsZeroWithoutACadDrawing)
{
    Loader l;
    // No CAD drawing has been loaded, so there is no layout to choose from.
    EXPECT_EQ(l.DefaultLayout(), 0);
}

} // namespace
