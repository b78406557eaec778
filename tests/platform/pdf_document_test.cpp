// Loading PDF documents: pages, boxes, rotation, content, optional content, and what broken files give.
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_renderer.h"

#include "fixtures/pdf_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using tvxltest::PdfFixtureWriter;

namespace {

// Wraps PdfDocument::LoadFromMemory so callers may leave out the error outputs. The code and text
// go to locals first and are copied out only when a pointer is given. The password defaults to an
// empty array.
std::unique_ptr<PdfDocument> Load(const QByteArray &bytes, int *code = nullptr, QString *text = nullptr,
                                  const QByteArray &password = QByteArray())
{
    int c = 0;
    QString t;
    auto doc = PdfDocument::LoadFromMemory(bytes, password, &c, &t);
    if (code)
        *code = c;
    if (text)
        *text = t;
    return doc;
}

// zlib's stream format is what /FlateDecode holds; qCompress adds a four-byte length in front of it.
QByteArray Flate(const QByteArray &data)
{
    return qCompress(data, 9).mid(4);
}

} // namespace

// Four pages check the rotation rules and the shown box. Page 1 takes the page tree's /Rotate 90
// because it has no rotation of its own, and it has no crop box, so its shown box is the whole
// media box.
TEST(PdfDocument, PagesBoxesAndRotation)
{
    PdfFixtureWriter w;
    w.SetPagesKeys("/Rotate 90");
    w.AddPage("0 0 m 10 10 l S", "0 0 612 792");
    w.AddPage("", "0 0 1000 500", "/Rotate -90 /CropBox [900 -20 100 400]");
    w.AddPage("", "0 0 200 200", "/Rotate 450");
    w.AddPage("", "0 0 200 200", "/Rotate 100");
    auto doc = Load(w.Finish());
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->PageCount(), 4);

    struct Case
    {
        int Page, Rotation;
        double Left, Bottom, Right, Top;
    };
    // Page 2 traced: /Rotate -90 becomes 270. The crop box [900 -20 100 400] is reordered to left
    // 100, bottom -20, right 900, top 400, then clipped by the media box [0 0 1000 500] to 100 0
    // 900 400. Page 3: 450 - 360 = 90. Page 4: 100 comes out as the quarter turn 90.
    const Case cases[] = {
        {1, 90, 0, 0, 612, 792},    // rotation inherited from the page tree
        {2, 270, 100, 0, 900, 400}, // negative rotation; crop box normalised and cut to the media box
        {3, 90, 0, 0, 200, 200},    // whole turns drop out
        {4, 90, 0, 0, 200, 200},    // only quarter turns count
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Page);
        EXPECT_EQ(doc->PageRotation(c.Page), c.Rotation);
        const PdfBox b = doc->VisibleBox(c.Page);
        EXPECT_DOUBLE_EQ(b.Left, c.Left);
        EXPECT_DOUBLE_EQ(b.Bottom, c.Bottom);
        EXPECT_DOUBLE_EQ(b.Right, c.Right);
        EXPECT_DOUBLE_EQ(b.Top, c.Top);
    }
    // Page numbers start at 1, so both 0 and 5 lie outside the four pages and give a null object.
    EXPECT_TRUE(doc->Page(0).IsNull());
    EXPECT_TRUE(doc->Page(5).IsNull());
    // A single content stream comes back byte for byte, with nothing added.
    EXPECT_EQ(doc->PageContent(1), QByteArray("0 0 m 10 10 l S"));
}

// A missing ArtBox falls back to the CropBox, while a box the page has is used as it is. A media
// box that cannot be read gives the 612 x 792 letter size with ok set false.
TEST(PdfDocument, BoxesFallBackAlongTheStandardChain)
{
    PdfFixtureWriter w;
    w.AddPage("", "0 0 400 300", "/CropBox [10 10 200 200]");
    w.AddPage("", "0 0 400 300", "/CropBox [10 10 200 200] /TrimBox [20 20 100 100]");
    // The media box holds a string where a number belongs, so it cannot be read.
    w.AddPage("", "0 0 400 (x)");
    auto doc = Load(w.Finish());
    ASSERT_TRUE(doc);
    bool ok = false;
    PdfBox b = PdfPageBoxOf(doc->Page(1), PdfPageBox::Art, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(b.Right, 200); // missing ArtBox -> CropBox
    // Page 2 has a TrimBox of its own, so it is used instead of the crop box. The media box is
    // then asked for directly and comes back unchanged.
    b = PdfPageBoxOf(doc->Page(2), PdfPageBox::Trim, &ok);
    EXPECT_EQ(b.Right, 100);
    b = PdfPageBoxOf(doc->Page(2), PdfPageBox::Media, &ok);
    EXPECT_EQ(b.Right, 400);
    b = PdfPageBoxOf(doc->Page(3), PdfPageBox::Crop, &ok);
    EXPECT_FALSE(ok); // unreadable: the letter page
    EXPECT_EQ(b.Right, 612);
    EXPECT_EQ(b.Top, 792);
}

// Two content streams, one deflated and one plain, must come out decoded and joined with one
// newline between them, with no error reported.
TEST(PdfDocument, ContentStreamsAreDecodedAndJoined)
{
    PdfFixtureWriter w;
    const int a = w.AddStream("/Filter /FlateDecode", Flate("0 0 m"));
    const int b = w.AddStream(QByteArray(), "10 10 l S");
    // The page is built by hand because it needs a /Contents array. /Parent 2 0 R relies on the
    // page tree root being object 2, as the cyclic tree test below also does.
    const int page = w.AddObject("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents [" +
                                 QByteArray::number(a) + " 0 R " + QByteArray::number(b) + " 0 R] >>");
    w.AddKid(page);
    auto doc = Load(w.Finish());
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->PageCount(), 1);
    QString error;
    EXPECT_EQ(doc->PageContent(1, &error), QByteArray("0 0 m\n10 10 l S"));
    EXPECT_TRUE(error.isEmpty());
}

// The same deflated stream is listed twice in /Contents, so the joined content would be about 16
// MB against the 1 MB limit set here.
TEST(PdfDocument, ContentBeyondTheLimitIsCutWithAnError)
{
    // A compression bomb: 8 MB of blanks in a few kilobytes.
    const QByteArray bomb = Flate(QByteArray(8 * 1024 * 1024, ' ') + "S");
    PdfFixtureWriter w;
    const int s = w.AddStream("/Filter /FlateDecode", bomb);
    const int page = w.AddObject("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents [" +
                                 QByteArray::number(s) + " 0 R " + QByteArray::number(s) + " 0 R] >>");
    w.AddKid(page);
    auto doc = Load(w.Finish());
    ASSERT_TRUE(doc);
    // The limit is static, so it is saved and put back right after the one call that needs it,
    // before the checks, leaving the default for later tests.
    const qsizetype old = PdfDocument::MaxContentBytes();
    PdfDocument::SetMaxContentBytes(1024 * 1024);
    QString error;
    const QByteArray content = doc->PageContent(1, &error);
    PdfDocument::SetMaxContentBytes(old);
    // The content is cut at the limit rather than dropped. It holds at most 1,048,576 bytes yet
    // more than 1,000,000, and the error text says the limit was exceeded.
    EXPECT_LE(content.size(), 1024 * 1024);
    EXPECT_GT(content.size(), 1000 * 1000);
    EXPECT_TRUE(error.contains("exceeds")) << error.toStdString();
}

// Each broken input must fail to load with the expected code and a non-empty message. A document
// with a user password, opened with no password, gives the invalid-password code.
TEST(PdfDocument, BrokenFilesGiveTheLibraryError)
{
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
        int Code;
    };
    const QByteArray good = tvxltest::SinglePagePdf("0 0 m 5 5 l S");
    const Case cases[] = {
        {"empty", QByteArray(), pdfErrorDamaged},
        {"not a pdf", QByteArray("hello world, this is not a PDF at all"), pdfErrorDamaged},
        {"user password", tvxltest::EncryptedPdf(good, "secret", "owner"), pdfErrorInvalidPassword},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        int code = 0;
        QString text;
        EXPECT_FALSE(Load(c.Bytes, &code, &text));
        EXPECT_EQ(code, c.Code);
        EXPECT_FALSE(text.isEmpty());
    }
    // The right password opens it; an empty user password needs none.
    EXPECT_TRUE(Load(tvxltest::EncryptedPdf(good, "secret", "owner"), nullptr, nullptr, "secret"));
    auto open = Load(tvxltest::EncryptedPdf(good, "", "owner"));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->PageContent(1), QByteArray("0 0 m 5 5 l S"));
}

// A file past the size limit is refused before it is read, by the document and by the renderer alike.
TEST(PdfDocument, AFileOverTheSizeLimitIsRefusedWithTheReason)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plan.pdf"));
    const QByteArray good = tvxltest::SinglePagePdf("0 0 m 5 5 l S");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(good);
    }
    const qsizetype limit = PdfDocument::MaxFileBytes();
    // The default limit is at least 1 << 30 = 1,073,741,824 bytes.
    EXPECT_GE(limit, qsizetype(1) << 30);
    // One byte under the file's size is enough to refuse it, with the cannot-open code and a text
    // naming the file.
    PdfDocument::SetMaxFileBytes(good.size() - 1);
    int code = 0;
    QString text;
    EXPECT_EQ(PdfDocument::LoadFromFile(file, QByteArray(), &code, &text), nullptr);
    EXPECT_EQ(code, pdfErrorCannotOpen);
    EXPECT_EQ(text, QStringLiteral("The file is too large to load: ") + file);
    PdfPageRenderer r;
    EXPECT_FALSE(r.LoadFile(file));
    // The renderer refuses the same file under the same limit and reports exactly the text the
    // document gave.
    EXPECT_EQ(r.LastError(), text);
    // A limit equal to the file's size lets it load, so the limit is the largest size still
    // allowed.
    PdfDocument::SetMaxFileBytes(good.size());
    EXPECT_NE(PdfDocument::LoadFromFile(file, QByteArray(), &code, &text), nullptr);
    EXPECT_TRUE(r.LoadFile(file)) << r.LastError().toStdString();
    // Restores the static limit for later tests.
    PdfDocument::SetMaxFileBytes(limit);
}

TEST(PdfDocument, DamagedFilesAreRecovered)
{
    const QByteArray good = tvxltest::SinglePagePdf("0 0 m 5 5 l S");
    // Cross-reference offsets all wrong: qpdf rebuilds the table by scanning.
    QByteArray shifted = good;
    // Thirty-seven newlines put in front of the first object move every object away from the
    // offset its table entry gives.
    shifted.insert(good.indexOf("1 0 obj"), QByteArray(37, '\n'));
    // Cut off behind the trailer: no startxref, the table is found by scanning.
    const QByteArray noStart = good.left(good.indexOf("startxref"));
    // Both damaged forms must load with the single page and its content intact.
    for (const QByteArray &bytes : {shifted, noStart}) {
        auto doc = Load(bytes);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->PageCount(), 1);
        EXPECT_EQ(doc->PageContent(1), QByteArray("0 0 m 5 5 l S"));
    }
    // Cut before the trailer: nothing names the catalogue any more.
    int code = 0;
    QString text;
    // The first match of "xref" is the table keyword ahead of the trailer, so the table and the
    // trailer are both cut off. Loading must fail with an error that mentions the trailer.
    EXPECT_FALSE(Load(good.left(good.indexOf("xref")), &code, &text));
    EXPECT_EQ(code, pdfErrorDamaged);
    EXPECT_TRUE(text.contains("trailer")) << text.toStdString();
}

// A page tree that loops must still end. The exact count is left open: only a count of 1 or 2 is
// required.
TEST(PdfDocument, CyclicPageTreeEnds)
{
    PdfFixtureWriter w;
    const int page = w.AddPage("0 0 m 1 1 l S");
    // A second level that points back at the root.
    const int loop = w.AddObject("<< /Type /Pages /Parent 2 0 R /Kids [2 0 R " + QByteArray::number(page) +
                                 " 0 R] /Count 1 >>");
    w.AddKid(loop);
    auto doc = Load(w.Finish());
    ASSERT_TRUE(doc);
    EXPECT_LE(doc->PageCount(), 2);
    EXPECT_GE(doc->PageCount(), 1);
}

// Groups are numbered from 1 in /OCGs order: 1 Walls, 2 Doors, 3 Notes. Only Doors is listed under
// /OFF, so it alone starts hidden.
TEST(PdfDocument, OptionalContentGroupsAndOrder)
{
    PdfFixtureWriter w;
    const int walls = w.AddObject("<< /Type /OCG /Name (Walls) >>");
    const int doors = w.AddObject("<< /Type /OCG /Name (Doors) >>");
    // The name is written as a hex string, and the check on groups[2] requires it to come out as
    // plain text.
    const int notes = w.AddObject("<< /Type /OCG /Name <FEFF004E006F007400650073> >>");
    auto ref = [](int n) { return QByteArray::number(n) + " 0 R"; };
    w.SetCatalogKeys("/OCProperties << /OCGs [" + ref(walls) + " " + ref(doors) + " " + ref(notes) +
                     "] /D << /Order [" + ref(walls) + " [(Openings) " + ref(doors) + "] " + ref(notes) +
                     "] /OFF [" + ref(doors) + "] >> >>");
    w.AddPage("");
    auto doc = Load(w.Finish());
    ASSERT_TRUE(doc);

    const auto &groups = doc->OptionalContentGroups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].Name, "Walls");
    EXPECT_EQ(groups[0].ObjectNumber, walls);
    EXPECT_EQ(groups[2].Name, "Notes");
    EXPECT_TRUE(doc->GroupVisible(1));
    EXPECT_FALSE(doc->GroupVisible(2));
    EXPECT_TRUE(doc->GroupVisible(3));

    // The order items of configuration 1 flatten the nested /Order array. Walls comes first at
    // level 0. The nested array's label becomes an item with group 0 at level 1, and Doors follows
    // under its own name. Notes is back at level 0.
    const auto &order = doc->OrderItems(1);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0].Group, 1);
    EXPECT_EQ(order[1].Group, 0);
    EXPECT_EQ(order[1].Label, "Openings");
    EXPECT_EQ(order[1].Level, 1);
    EXPECT_EQ(order[2].Group, 2);
    EXPECT_EQ(order[2].Label, "Doors");
    EXPECT_EQ(order[3].Group, 3);
    EXPECT_EQ(order[3].Level, 0);

    // Switching the groups rewrites the configuration's /OFF array to match, so afterwards it
    // holds Walls alone.
    EXPECT_TRUE(doc->SetGroupVisible(2, true));
    EXPECT_TRUE(doc->SetGroupVisible(1, false));
    EXPECT_TRUE(doc->GroupVisible(2));
    EXPECT_FALSE(doc->GroupVisible(1));
    const PdfObject off = doc->OptionalContentConfig(1).Get("OFF");
    ASSERT_EQ(off.Count(), 1);
    EXPECT_EQ(off.At(0).ObjectNumber(), walls);
    // 9 names no group, so the call reports failure.
    EXPECT_FALSE(doc->SetGroupVisible(9, true));
}

// An /Order array that lists itself must not expand forever. Between 1 and 100 items is all that
// is required.
TEST(PdfDocument, CyclicOrderIsBounded)
{
    PdfFixtureWriter w;
    const int g = w.AddObject("<< /Type /OCG /Name (G) >>");
    // An order array that contains itself.
    const int order = w.AddObject("[" + QByteArray::number(g) + " 0 R 4 0 R]");
    // The catalogue keys and the array's own text use fixed object numbers. This assertion checks
    // that the array really is object 4, so that it points at itself.
    ASSERT_EQ(order, 4);
    w.SetCatalogKeys("/OCProperties << /OCGs [3 0 R] /D << /Order 4 0 R >> >>");
    w.AddPage("");
    auto doc = Load(w.Finish());
    ASSERT_TRUE(doc);
    const auto &items = doc->OrderItems(1);
    EXPECT_GE(items.size(), 1u);
    EXPECT_LE(items.size(), 100u);
}

// The library keeps a list of loaded documents, each with its own selected page. Its calls return
// 1 on success and 0 on failure, and document id 0 means none is selected.
TEST(PdfDocumentLibrary, SelectsDocumentsAndPages)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("plan.pdf");
    {
        PdfFixtureWriter w;
        w.AddPage("", "0 0 612 792", "/Rotate 180");
        w.AddPage("", "0 0 2592 1728", "/CropBox [0 0 2000 1000]");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(w.Finish());
    }
    PdfDocumentLibrary lib;
    EXPECT_EQ(lib.SelectedDocument(), 0);
    // A missing file fails with the file-not-found code and leaves nothing selected.
    EXPECT_EQ(lib.LoadFromFile(dir.filePath("missing.pdf"), QString()), 0);
    EXPECT_EQ(lib.LastErrorCode(), pdfErrorFileNotFound);
    // A folder of that name exists but cannot be opened as a document, and the text says so.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder.pdf")));
    EXPECT_EQ(lib.LoadFromFile(dir.filePath("folder.pdf"), QString()), 0);
    EXPECT_EQ(lib.LastErrorCode(), pdfErrorCannotOpen);
    EXPECT_EQ(lib.LastErrorText(), QStringLiteral("%1 is a folder, not a file").arg(dir.filePath("folder.pdf")));

    // A successful load selects the new document at page 1, the letter page turned by 180.
    ASSERT_EQ(lib.LoadFromFile(file, QString()), 1);
    const int first = lib.SelectedDocument();
    EXPECT_EQ(lib.GetDocumentFileName(), file);
    EXPECT_EQ(lib.PageCount(), 2);
    EXPECT_EQ(lib.SelectedPage(), 1);
    EXPECT_EQ(lib.PageRotation(), 180);
    // Page 3 is past the document's two pages, so the call fails and the selection stays on page
    // 1.
    EXPECT_EQ(lib.SelectPage(3), 0);
    EXPECT_EQ(lib.SelectedPage(), 1);
    ASSERT_EQ(lib.SelectPage(2), 1);
    // Width and height come from the crop box, 2000 x 1000, not from the 2592 x 1728 media box.
    EXPECT_EQ(lib.PageWidth(), 2000);
    EXPECT_EQ(lib.PageHeight(), 1000);

    // Loading from memory adds a second document and selects it. GetDocumentID takes a 1-based
    // position in load order.
    ASSERT_EQ(lib.LoadFromStream(tvxltest::SinglePagePdf("0 0 m"), QString()), 1);
    const int second = lib.SelectedDocument();
    EXPECT_NE(first, second);
    EXPECT_EQ(lib.DocumentCount(), 2);
    EXPECT_EQ(lib.GetDocumentID(1), first);
    EXPECT_EQ(lib.GetDocumentID(2), second);
    EXPECT_EQ(lib.GetPageContentToString(), QByteArray("0 0 m"));

    // Each document keeps its own page.
    ASSERT_EQ(lib.SelectDocument(first), 1);
    // Selecting the first document again brings back page 2, which was chosen before the second
    // load.
    EXPECT_EQ(lib.SelectedPage(), 2);
    // An unknown id fails and keeps the current selection.
    EXPECT_EQ(lib.SelectDocument(999), 0);
    EXPECT_EQ(lib.SelectedDocument(), first);

    // Removing the selected document moves the selection to the one left, and removing an id twice
    // fails. Removing the last document leaves id 0 and no pages.
    EXPECT_EQ(lib.RemoveDocument(first), 1);
    EXPECT_EQ(lib.SelectedDocument(), second);
    EXPECT_EQ(lib.RemoveDocument(first), 0);
    EXPECT_EQ(lib.RemoveDocument(second), 1);
    EXPECT_EQ(lib.SelectedDocument(), 0);
    EXPECT_EQ(lib.PageCount(), 0);
    // Ids are never reused.
    ASSERT_EQ(lib.LoadFromStream(tvxltest::SinglePagePdf(""), QString()), 1);
    EXPECT_GT(lib.SelectedDocument(), second);
}
