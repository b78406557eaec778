// The document object and its entity store: parsing pages into the store, looking entities up, layers of
// optional content, and removing documents.
#include "viewers/pdf_library.h"

#include "fixtures/pdf_writer.h"

#include <gtest/gtest.h>

namespace {

QByteArray TwoPages()
{
    // Page 1 strokes a red line and then a blue line, which gives two entities. Page 2 strokes one
    // green rectangle and is given a box string and a /Rotate 90 entry.
    tvxltest::PdfFixtureWriter w;
    w.AddPage("1 0 0 RG 0 0 m 10 0 l S 0 0 1 RG 0 0 m 0 10 l S");
    w.AddPage("0 1 0 RG 0 0 100 100 re S", "0 0 612 792", "/Rotate 90");
    return w.Finish();
}

// Walls and doors as two optional-content groups behind a label: layers 1 "Plan", 2 "Walls", 3 "Doors".
QByteArray TwoGroups(const QByteArray &content)
{
    tvxltest::PdfFixtureWriter w;
    const int walls = w.AddObject("<< /Type /OCG /Name (Walls) >>");
    const int doors = w.AddObject("<< /Type /OCG /Name (Doors) >>");
    // This membership dictionary names only Doors. The content uses it through /MD to show that it
    // does not start a layer of its own.
    const int md = w.AddObject("<< /Type /OCMD /OCGs [" + QByteArray::number(doors) + " 0 R] >>");
    auto ref = [](int n) { return QByteArray::number(n) + " 0 R"; };
    // The Order array starts with the label (Plan), which becomes layer 1, so Walls and Doors
    // become layers 2 and 3. The /OFF entry marks Doors as hidden by default.
    w.SetCatalogKeys("/OCProperties << /OCGs [" + ref(walls) + " " + ref(doors) + "] /D << /Order [(Plan) " +
                     ref(walls) + " " + ref(doors) + "] /OFF [" + ref(doors) + "] >> >>");
    w.AddPage(content, "0 0 612 792",
              "/Resources << /Properties << /P1 " + ref(walls) + " /P2 " + ref(doors) + " /MD " + ref(md) + " >> >>");
    return w.Finish();
}

int Load(TNXWPDFLibrary &lib, const QByteArray &pdf)
{
    // Returns the id of the selected document, not its store index. FindDocument maps the id to an
    // index and gives -1 until a page of that document has been parsed.
    EXPECT_EQ(lib.LoadFromStream(pdf, QString()), 1);
    return lib.SelectedDocument();
}

} // namespace

TEST(PdfLibrary, ParsesPagesIntoTheStore)
{
    TNXWPDFLibrary lib;
    const int doc = Load(lib, TwoPages());
    EXPECT_EQ(lib.FindDocument(doc), -1);
    EXPECT_FALSE(lib.GetPageParsed(1));

    // The first parse creates the store slot (index 1) and returns 1. GetPageParsed takes a
    // 1-based page number, while GetPageEntityCount takes a 0-based page index, so page 1 is
    // counted at index 0.
    EXPECT_EQ(lib.ParsePage(72, 1, doc), 1);
    EXPECT_EQ(lib.FindDocument(doc), 1);
    EXPECT_EQ(lib.DocumentIndex(), 1);
    EXPECT_TRUE(lib.GetPageParsed(1));
    EXPECT_FALSE(lib.GetPageParsed(2));
    EXPECT_EQ(lib.EntityCount(), 2);
    EXPECT_EQ(lib.GetPageEntityCount(0), 2);
    EXPECT_EQ(lib.GetPageEntityCount(1), 0);
    EXPECT_TRUE(lib.PageHasEntities(1));
    EXPECT_TRUE(lib.LastParseError().isEmpty());
    EXPECT_EQ(lib.OperandString(), QByteArray("1 0 0 RG 0 0 m 10 0 l S 0 0 1 RG 0 0 m 0 10 l S"));
    EXPECT_EQ(lib.SelectedPage(), 1);

    TNXWPDFEntity e;
    // GetEntity takes a layer and an entity index within it. NextEntity steps from the given index
    // to the next one, so it fails from index 1 (the last) and gives entity 1 from index 0. An
    // index or layer that is out of range makes both fail.
    ASSERT_TRUE(lib.GetEntity(1, 1, e));
    EXPECT_EQ(e.FStrokeColor, 0xFF0000);
    EXPECT_FALSE(lib.NextEntity(1, 1, e)); // the last of its layer
    ASSERT_TRUE(lib.NextEntity(1, 0, e));
    EXPECT_EQ(e.FEntityNumber, 1);
    EXPECT_FALSE(lib.GetEntity(1, 7, e));
    EXPECT_FALSE(lib.GetEntity(9, 0, e));
    // Layer 1 reports blue, the stroke colour of the page's second line. An unknown layer gives 0.
    EXPECT_EQ(lib.getLayerColor(1), 0x0000FF);
    EXPECT_EQ(lib.getLayerColor(5), 0);
    EXPECT_EQ(lib.Entities().size(), 2u);

    // A second parse of the same page is refused and keeps the first parse's entities.
    EXPECT_EQ(lib.ParsePage(144, 1, doc), 2);
    ASSERT_TRUE(lib.GetEntity(1, 0, e));
    EXPECT_DOUBLE_EQ(e.fPath[1].Point.X, 10);
    // Until the page is marked unparsed: then a new resolution replaces them.
    lib.SetPageParsed(1, false);
    // At 144 the same point comes out at 20, twice the value it had at 72.
    EXPECT_EQ(lib.ParsePage(144, 1, doc), 1);
    ASSERT_TRUE(lib.GetEntity(1, 0, e));
    EXPECT_DOUBLE_EQ(e.fPath[1].Point.X, 20);

    // Without optional content, GetLayerName falls back to "Layer n". The page's layer list holds
    // one entry, "Default", for layer 1 with OCG 0.
    EXPECT_EQ(lib.GetLayerName(3), "Layer 3");
    EXPECT_EQ(lib.GetPageLayerCount(0), 1);
    EXPECT_EQ(lib.GetPageLayerLayer(0, 0), 1);
    EXPECT_EQ(lib.GetPageLayerName(0, 0), "Default");
    EXPECT_EQ(lib.GetPageLayerOCG(0, 0), 0);
    EXPECT_EQ(lib.GetPageLayerLayer(0, 1), -1);
    EXPECT_EQ(lib.GetPageLayerCount(5), 0);
    EXPECT_EQ(lib.RenderCropType(), 2);
    // An id that was never loaded returns 0.
    EXPECT_EQ(lib.ParsePage(72, 1, 999), 0); // not loaded: no store slot appears for it
    EXPECT_EQ(lib.FindDocument(999), -1);
}

TEST(PdfLibrary, PageNumbersAreClampedAndStoredUnderTheClampedPage)
{
    TNXWPDFLibrary lib;
    const int doc = Load(lib, TwoPages());
    // Beyond the last page: page 2 is parsed and its entities are kept under page 2.
    EXPECT_EQ(lib.ParsePage(72, 50, doc), 1);
    EXPECT_EQ(lib.PDFParser()->ParsedPage(), 2);
    EXPECT_TRUE(lib.GetPageParsed(2));
    EXPECT_TRUE(lib.HasEntities(1, 2, lib.DocumentIndex()));
    EXPECT_FALSE(lib.HasEntities(1, 50, lib.DocumentIndex()));
    ASSERT_EQ(lib.SelectPage(2), 1);
    TNXWPDFEntity e;
    ASSERT_TRUE(lib.GetEntity(1, 0, e));
    EXPECT_EQ(e.fPath.size(), 5u);
    // At or below zero: page 1.
    EXPECT_EQ(lib.ParsePage(72, -3, doc), 1);
    EXPECT_EQ(lib.PDFParser()->ParsedPage(), 1);
    EXPECT_TRUE(lib.GetPageParsed(1));
    EXPECT_EQ(lib.GetPageEntityCount(0), 2);
}

TEST(PdfLibrary, HasEntitiesLooksAtEveryLayerIncludingLayer0)
{
    TNXWPDFLibrary lib;
    const int doc = Load(lib, TwoPages());
    ASSERT_EQ(lib.ParsePage(72, 1, doc), 1);
    const int idx = lib.DocumentIndex();
    // HasEntities takes the store index from DocumentIndex(), not the document id that ParsePage
    // takes.
    EXPECT_FALSE(lib.HasEntities(0, 1, idx)); // the parser leaves layer 0 empty
    EXPECT_TRUE(lib.HasEntities(1, 1, idx));

    // Entities added by hand may go to layer 0, and are found there.
    TNXWPDFEntity extra;
    extra.AddPoint(1, 1, ept_Move);
    // Only existing layers take an entity: 0 is accepted here, while -1 and 7 are dropped.
    // CopyPage then moves the added entity into page 1's store, raising its count from 2 to 3, and
    // returns 0 for page 9, which the document does not have.
    lib.AddEntity(0, extra);
    lib.AddEntity(-1, extra); // ignored
    lib.AddEntity(7, extra);  // ignored
    ASSERT_EQ(lib.CopyPage(1, doc), 1);
    EXPECT_TRUE(lib.HasEntities(0, 1, idx));
    EXPECT_EQ(lib.GetPageEntityCount(0), 3);

    // A bad layer, page or store index each makes HasEntities false.
    for (const auto &[layer, page, index] : {std::tuple{-1, 1, idx}, {2, 1, idx}, {1, 3, idx}, {1, -1, idx},
                                             {1, 1, -1}, {1, 1, 9}})
        EXPECT_FALSE(lib.HasEntities(layer, page, index));
    EXPECT_EQ(lib.CopyPage(9, doc), 0);
}

TEST(PdfLibrary, EnumeratesOneLayerButNeverLayer0)
{
    TNXWPDFLibrary lib;
    const int doc = Load(lib, TwoPages());
    ASSERT_EQ(lib.ParsePage(72, 1, doc), 1);
    std::vector<int> seen;
    void *sender = nullptr;
    // The handler records each entity number and the sender, which must be the library itself.
    lib.OnEnumerateEntity = [&](const TNXWPDFEntity &e, void *s) {
        seen.push_back(e.FEntityNumber);
        sender = s;
    };
    // Layer 0, a missing layer, page 7 and document id 999 all produce no calls. Unlike
    // HasEntities, EnumerateEntities takes the document id. Layer 1 then yields entities 0 and 1
    // in order.
    lib.EnumerateEntities(0, 1, doc);
    EXPECT_TRUE(seen.empty());
    lib.EnumerateEntities(2, 1, doc);
    lib.EnumerateEntities(1, 7, doc);
    lib.EnumerateEntities(1, 1, 999);
    EXPECT_TRUE(seen.empty());
    lib.EnumerateEntities(1, 1, doc);
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(sender, &lib);
}

TEST(PdfLibrary, RemovingADocumentMovesTheLaterOnesDown)
{
    TNXWPDFLibrary lib;
    // Loading the second document also selects it, so the parser's tables and DocumentIndex belong
    // to it (index 2).
    const int first = Load(lib, TwoPages());
    const int second = Load(lib, TwoGroups("/OC /P1 BDC 0 0 m 1 1 l S EMC"));
    ASSERT_EQ(lib.ParsePage(72, 1, first), 1);
    ASSERT_EQ(lib.ParsePage(72, 1, second), 1);
    EXPECT_EQ(lib.FindDocument(first), 1);
    EXPECT_EQ(lib.FindDocument(second), 2);
    EXPECT_EQ(lib.DocumentIndex(), 2);
    EXPECT_EQ(lib.GetPageLayerCount(0), 1);
    EXPECT_EQ(lib.GetPageLayerName(0, 0), "Walls");

    // The selected document's index follows its slot down, and so do its parser tables.
    EXPECT_EQ(lib.RemoveDocument(first), 1);
    EXPECT_EQ(lib.FindDocument(first), -1);
    EXPECT_EQ(lib.FindDocument(second), 1);
    EXPECT_EQ(lib.DocumentIndex(), 1);
    EXPECT_EQ(lib.SelectedDocument(), second);
    EXPECT_TRUE(lib.GetPageParsed(1));
    EXPECT_EQ(lib.GetPageLayerCount(0), 1);
    EXPECT_EQ(lib.GetPageLayerName(0, 0), "Walls");
    EXPECT_EQ(lib.GetLayerOCG(2), 1);
    TNXWPDFEntity e;
    EXPECT_TRUE(lib.GetEntity(2, 0, e));
    EXPECT_EQ(lib.ParsePage(72, 1, second), 2);

    // Removing the selected document leaves no stale index behind.
    EXPECT_EQ(lib.RemoveDocument(second), 1);
    EXPECT_EQ(lib.DocumentIndex(), -1);
    EXPECT_FALSE(lib.GetEntity(2, 0, e));
    EXPECT_EQ(lib.RemoveDocument(second), 0);
}

TEST(PdfLibrary, OptionalContentGroupsBecomeLayers)
{
    TNXWPDFLibrary lib;
    // Entity 0 lies outside any group and goes to layer 1. Entity 1 is inside P1 (Walls, layer 2),
    // and entity 2 is inside P2 (Doors, layer 3). Entity 3 is inside /MD within P2 and stays in
    // layer 3. The first EMC after entity 3 closes /MD and the second closes P2, so the EMC after
    // entity 4 has nothing to close. Entities 4 and 5 therefore go to layer 1, without a parse
    // error.
    const int doc = Load(lib, TwoGroups("0 0 m 1 1 l S /OC /P1 BDC 2 2 m 3 3 l S EMC "
                                        "/OC /P2 BDC 4 4 m 5 5 l S /OC /MD BDC 6 6 m 7 7 l S EMC EMC "
                                        "8 8 m 9 9 l S EMC 10 10 m 11 11 l S"));
    ASSERT_EQ(lib.ParsePage(72, 1, doc), 1);
    ASSERT_TRUE(lib.LastParseError().isEmpty()) << lib.LastParseError().toStdString();
    const TNXWPDFEntityArrayByLayer layers = lib.Entities();
    ASSERT_EQ(layers.size(), 4u); // layer 0 and the three order items
    EXPECT_TRUE(layers[0].empty());
    ASSERT_EQ(layers[1].size(), 3u); // outside any group, and after the surplus EMC
    ASSERT_EQ(layers[2].size(), 1u);
    ASSERT_EQ(layers[3].size(), 2u); // the membership dictionary keeps the layer it is in
    EXPECT_EQ(layers[2][0].FEntityNumber, 1);
    EXPECT_EQ(layers[3][1].FEntityNumber, 3);
    EXPECT_EQ(layers[1][2].FEntityNumber, 5);
    EXPECT_EQ(layers[3][0].FLayer, 3);

    // The library's GetLayerName still gives "Layer 2", while the parser's GetLayerName gives the
    // real names from the Order array. The label takes OCG 0, the two groups take OCGs 1 and 2,
    // and layer 4 has none (-1).
    EXPECT_EQ(lib.GetLayerName(2), "Layer 2");
    EXPECT_EQ(lib.PDFParser()->GetLayerName(1), "Plan");
    EXPECT_EQ(lib.PDFParser()->GetLayerName(3), "Doors");
    EXPECT_EQ(lib.GetLayerOCG(1), 0);
    EXPECT_EQ(lib.GetLayerOCG(2), 1);
    EXPECT_EQ(lib.GetLayerOCG(3), 2);
    EXPECT_EQ(lib.GetLayerOCG(4), -1);
    // The page's layer list holds only the groups used by marked content, Walls and Doors, and not
    // the label.
    ASSERT_EQ(lib.GetPageLayerCount(0), 2);
    EXPECT_EQ(lib.GetPageLayerLayer(0, 0), 2);
    EXPECT_EQ(lib.GetPageLayerName(0, 0), "Walls");
    EXPECT_EQ(lib.GetPageLayerLayer(0, 1), 3);
    EXPECT_EQ(lib.GetPageLayerOCG(0, 1), 2);
    EXPECT_FALSE(lib.GetConfigDictionary(lib.DocumentIndex()).IsNull());

    // The groups' visibility belongs to the viewer: hidden Doors content is still collected.
    EXPECT_EQ(lib.GetOptionalContentGroupVisible(2), 0);
    EXPECT_TRUE(lib.HasEntities(3, 1, lib.DocumentIndex()));
}

TEST(PdfLibrary, OrderWithoutMarkedContentGivesAnEmptyLayerList)
{
    TNXWPDFLibrary lib;
    // The Order array exists but the content uses no marked content, so the page's layer list is
    // empty while its one entity is still stored.
    const int doc = Load(lib, TwoGroups("0 0 m 1 1 l S"));
    ASSERT_EQ(lib.ParsePage(72, 1, doc), 1);
    EXPECT_EQ(lib.GetPageLayerCount(0), 0);
    EXPECT_EQ(lib.GetPageEntityCount(0), 1);
}

TEST(PdfLibrary, AParseErrorIsReportedButTheParseCounts)
{
    TNXWPDFLibrary lib;
    // The second "l" has only one operand. Parsing still returns 1 and marks the page parsed, but
    // keeps only the entity before the error; the path after it is not stored either. The error
    // text is the same through the library and through the parser.
    const int doc = Load(lib, tvxltest::SinglePagePdf("0 0 m 5 5 l S 0 0 m 7 l S 9 9 m 1 1 l S"));
    EXPECT_EQ(lib.ParsePage(72, 1, doc), 1);
    EXPECT_TRUE(lib.GetPageParsed(1));
    EXPECT_EQ(lib.GetPageEntityCount(0), 1);
    EXPECT_EQ(lib.LastParseError(),
              QStringLiteral("Rendering exception: Operator l needs 2 operands\r\nToken position 12"));
    EXPECT_EQ(lib.PDFParser()->LastRenderError(), lib.LastParseError());

    // A clean parse clears it again.
    const int other = Load(lib, tvxltest::SinglePagePdf("0 0 m 5 5 l S"));
    EXPECT_EQ(lib.ParsePage(72, 1, other), 1);
    EXPECT_TRUE(lib.LastParseError().isEmpty());
}

TEST(PdfLibrary, TheGivenContentIsUsedOnce)
{
    TNXWPDFLibrary lib;
    const int doc = Load(lib, TwoPages());
    // The supplied content replaces page 1's own content for the next parse only, which yields
    // three entities.
    lib.PDFParser()->SetPageString("0 0 m 1 1 l S 0 0 m 2 2 l S 0 0 m 3 3 l S");
    ASSERT_EQ(lib.ParsePage(72, 1, doc), 1);
    EXPECT_EQ(lib.EntityCount(), 3);
    // Page 2 was given no content: it is parsed from its own, not from page 1's.
    ASSERT_EQ(lib.ParsePage(72, 2, doc), 1);
    EXPECT_EQ(lib.EntityCount(), 1);
}

TEST(PdfLibrary, ADocumentWithoutPagesParsesNothing)
{
    tvxltest::PdfFixtureWriter w;
    TNXWPDFLibrary lib;
    // A document with no pages: parsing returns 0, sets an error text, and leaves page 1 unparsed
    // with no entities.
    const int doc = Load(lib, w.Finish());
    EXPECT_EQ(lib.ParsePage(72, 1, doc), 0);
    EXPECT_FALSE(lib.LastParseError().isEmpty());
    EXPECT_EQ(lib.GetPageEntityCount(0), 0);
    EXPECT_FALSE(lib.GetPageParsed(1));
}
