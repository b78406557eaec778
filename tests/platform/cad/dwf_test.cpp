// DWF drawings built here from the public format description: a DWF 6 package with two sheets (one in readable
// opcodes, one in binary ones with text and an image), an older single-stream file, and damaged or hostile input.
// Sheets are layouts after an empty "Model"; geometry is in 1/100 inch of paper.
#include "cad_test_util.h"

#include "fixtures/dwf_writer.h"
#include "fixtures/g4_tiff.h"
#include "platform/cad/dwf_reader.h"
#include "platform/cad/load.h"
#include "platform/cad/render.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace cad;
using namespace tvxlfixtures;

namespace {

// Every test that doesn't pass its own load options or call the reader directly loads through this
// helper, so it gets the default options and the same file name.
TDrawingPtr Dwf(const QByteArray &bytes) { return LoadFromMemory(bytes, QStringLiteral("sheets.dwf")); }

// The entities of one kind in a layout, in file order.
std::vector<const TEntity *> OfKind(const TCADDrawing &d, int layout, TEntityKind kind)
{
    // Gathers pointers into the drawing, so they stay valid only as long as the drawing that `d`
    // refers to.
    std::vector<const TEntity *> out;
    // The walk always returns Continue, so it never stops early and every entity of the layout is
    // checked. The list keeps the order in which the walk visits the entities.
    d.ForEach(layout, false, [&](const TEntityVisit &v) {
        if (v.Entity->Kind == kind)
            out.push_back(v.Entity);
        return TWalk::Continue;
    });
    return out;
}

// The layout index must be valid. The layout holds the index of its block, which in turn holds the
// points, curves, texts and images that the entities refer to by index.
const TBlock &BlockOf(const TCADDrawing &d, int layout) { return d.Blocks[size_t(d.Layouts[size_t(layout)].Block)]; }

// The entity's Layer is an index into the drawing's layer table, so it must be valid.
QString LayerOf(const TCADDrawing &d, const TEntity *e) { return d.Layers[size_t(e->Layer)].Name; }

// Readable opcodes, 1000 logical units to the inch, the origin an inch right of and two inches above the paper's.
TDwfSheet AsciiSheet()
{
    TDwfSheet s;
    s.Title = QStringLiteral("Floor plan");
    // Sixteen numbers for a 4x4 matrix whose last row carries the shift (1, 2) in inches. A
    // logical x of 10000 becomes 10000 × 0.001 + 1 = 11 inches, and then 1100 in the drawing's
    // hundredths.
    s.Transform = QStringLiteral("0.001 0 0 0 0 0.001 0 0 0 0 1 0 1 2 0 1");
    // Red on layer 1 at weight 20 gives a line and a four-point polyline. Then comes a circle on
    // layer 2, centred at (5000, 2500) with radius 1000. The file switches back to layer 1 by
    // number alone, sets colour index 3 and draws a second line. That makes four entities, which
    // the entity-limit test relies on.
    s.W2d = TW2dWriter()
                .Ascii("(Layer 1 Walls)(Color 255,0,0,255)(LineWeight 20)\n"
                       "L 0,0 10000,0\n"
                       "P 4 0,0 10000,0 10000,5000 0,5000\n"
                       "(Layer 2 'Door swings')\n"
                       "R 5000,2500,1000 0,0\n"
                       "(Layer 1)\n"
                       "C 3\n"
                       "L 0,5000 10000,0\n")
                .Bytes();
    return s;
}

// Binary opcodes, one logical unit to 1/100 inch, with text, a filled polygon, an image and opcodes to step over.
TDwfSheet BinarySheet()
{
    TDwfSheet s;
    s.Title = QStringLiteral("Details");
    // With a scale of 0.01 and no shift, one logical unit is 1/100 inch, which is one drawing
    // unit. The points can therefore be checked unchanged.
    s.Transform = QStringLiteral("0.01 0 0 0 0 0.01 0 0 0 0 1 0 0 0 0 1");
    // Twelve bytes are the four RGB pixels of the 2x2 image. The test checks that the first is red
    // and the last is white.
    const QByteArray pixels("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    // Besides the shapes, the stream holds an unknown readable opcode whose parentheses sit inside
    // nested groups and quotes. It also holds an extended binary opcode whose payload contains
    // brackets, plus raw node and font opcodes. The reader must step over each of these to reach
    // the circle and everything after it.
    s.W2d = TW2dWriter()
                .Ascii("(Layer 3 Notes)")
                .Colour(0, 0, 255)
                .Line16(100, 100, 300, 100)
                .Line32(100, 200, 2100, 200)
                .Polyline32({{0, 0}, {50, 0}, {50, 50}})
                .Ascii("(Frobnicate (nested (deeper)) 'a ) in quotes' \"and ( here\")")
                .ExtendedBinary(0x0999, QByteArray("\x01\x02}{(\x7F", 6))
                .Raw(QByteArray("N\x0E\x01\x00n\x01\x00\x00\x00", 9)) // object nodes
                .Raw(QByteArray("\x06\x05" "Arial" "\x01\0\0\0\0\x22\0\0\0", 16)) // a font
                .Circle32(1000, 1000, 50)
                .Arc32(2000, 1000, 100, 0, 90)
                .Ellipse32(3000, 1000, 200, 100, 0)
                .Text(400, 500, 25, 90, QStringLiteral("ROOM 101"))
                .Fill(true)
                .Polyline32({{0, 600}, {100, 600}, {100, 700}, {0, 700}})
                .Fill(false)
                .ImageRgb(2, 2, 500, 500, 700, 700, pixels)
                .Bytes();
    return s;
}

TEST(Dwf, PackageSheetsAreLayoutsInHundredthsOfAnInch)
{
    const TDrawingPtr d = Dwf(MakeDwfPackage({AsciiSheet(), BinarySheet()}));
    EXPECT_EQ(d->Format, QStringLiteral("DWF"));
    // Model plus the two sheets.
    ASSERT_EQ(d->Layouts.size(), 3u);
    EXPECT_EQ(d->Layouts[0].Name, QStringLiteral("Model"));
    EXPECT_TRUE(d->Layouts[0].Empty);
    EXPECT_EQ(d->Layouts[1].Name, QStringLiteral("Floor plan"));
    EXPECT_EQ(d->Layouts[2].Name, QStringLiteral("Details"));
    EXPECT_FALSE(d->Layouts[1].Empty);
    EXPECT_FALSE(d->Layouts[2].Empty);
    EXPECT_EQ(d->CurrentLayout, 1); // the first sheet shows first

    // Readable sheet: (0,0)-(10000,0) logical is (1,2)-(11,2) inches.
    const TBlock &a = BlockOf(*d, 1);
    const auto lines = OfKind(*d, 1, TEntityKind::Line);
    ASSERT_EQ(lines.size(), 2u);
    // The first line starts at logical (0, 0). The shift moves it to (1, 2) inches, which is (100,
    // 200).
    EXPECT_NEAR(a.PointsOf(*lines[0])[0].X, 100, 1e-9);
    EXPECT_NEAR(a.PointsOf(*lines[0])[0].Y, 200, 1e-9);
    EXPECT_NEAR(a.PointsOf(*lines[0])[1].X, 1100, 1e-9);
    EXPECT_EQ(LayerOf(*d, lines[0]), QStringLiteral("Walls"));
    EXPECT_EQ(lines[0]->Colour, kTrueColour | 0xFF0000);
    EXPECT_EQ(lines[0]->LineWeight, 51); // 20 logical = 0.02 in = 0.51 mm
    EXPECT_EQ(LayerOf(*d, lines[1]), QStringLiteral("Walls")); // layer 1 again, by number
    EXPECT_EQ(lines[1]->Colour, 3);                            // an index without a colour map is ACI
    const auto polylines = OfKind(*d, 1, TEntityKind::Polyline);
    ASSERT_EQ(polylines.size(), 1u);
    EXPECT_EQ(polylines[0]->Count, 4u);
    const auto circles = OfKind(*d, 1, TEntityKind::Circle);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(LayerOf(*d, circles[0]), QStringLiteral("Door swings"));
    // Radius 1000 logical × 0.001 = 1 inch = 100. The centre (5000, 2500) becomes (5 + 1, 2.5 + 2)
    // inches, which is (600, 450).
    EXPECT_NEAR(a.Curves[circles[0]->Data].Radius, 100, 1e-9);
    EXPECT_NEAR(a.PointsOf(*circles[0])[0].X, 600, 1e-9);
    EXPECT_NEAR(a.PointsOf(*circles[0])[0].Y, 450, 1e-9);

    // Binary sheet: relative points, one logical unit to 1/100 inch.
    const TBlock &b = BlockOf(*d, 2);
    const auto blines = OfKind(*d, 2, TEntityKind::Line);
    ASSERT_EQ(blines.size(), 2u);
    EXPECT_EQ(b.PointsOf(*blines[0])[0], (TFPoint{100, 100, 0}));
    EXPECT_EQ(b.PointsOf(*blines[0])[1], (TFPoint{300, 100, 0}));
    EXPECT_EQ(b.PointsOf(*blines[1])[1], (TFPoint{2100, 200, 0}));
    EXPECT_EQ(blines[0]->Colour, kTrueColour | 0x0000FF);
    EXPECT_EQ(LayerOf(*d, blines[0]), QStringLiteral("Notes"));
    ASSERT_EQ(OfKind(*d, 2, TEntityKind::Circle).size(), 1u); // read after the opcodes stepped over
    const auto arcs = OfKind(*d, 2, TEntityKind::Arc);
    ASSERT_EQ(arcs.size(), 1u);
    // The arc was written from 0 to 90 degrees, and its span is kept as π/2 radians.
    EXPECT_NEAR(b.Curves[arcs[0]->Data].End - b.Curves[arcs[0]->Data].Start, M_PI / 2, 1e-3);
    const auto ellipses = OfKind(*d, 2, TEntityKind::Ellipse);
    ASSERT_EQ(ellipses.size(), 1u);
    // An ellipse with axes 200 and 100 becomes a major radius of 200 and a ratio of 100 / 200 =
    // 0.5.
    EXPECT_NEAR(b.Curves[ellipses[0]->Data].Radius, 200, 1e-9);
    EXPECT_NEAR(b.Curves[ellipses[0]->Data].Ratio, 0.5, 1e-9);
    const auto texts = OfKind(*d, 2, TEntityKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    const TText &t = b.Texts[texts[0]->Data];
    EXPECT_EQ(t.Text, QStringLiteral("ROOM 101"));
    EXPECT_NEAR(t.Height, 25, 1e-9);
    // The text was written at 90 degrees and is stored as π/2 radians.
    EXPECT_NEAR(t.Rotation, M_PI / 2, 1e-4);
    EXPECT_EQ(b.PointsOf(*texts[0])[0], (TFPoint{400, 500, 0}));
    const auto hatches = OfKind(*d, 2, TEntityKind::Hatch);
    ASSERT_EQ(hatches.size(), 1u);
    // The polyline written between Fill(true) and Fill(false) turns into a solid hatch, not a
    // polyline.
    EXPECT_TRUE(b.Hatches[hatches[0]->Data].Solid);
    const auto images = OfKind(*d, 2, TEntityKind::Image);
    ASSERT_EQ(images.size(), 1u);
    const TImage &im = b.Images[images[0]->Data];
    ASSERT_GE(im.Definition, 0);
    const TImageDef &def = d->ImageDefs[size_t(im.Definition)];
    EXPECT_TRUE(def.Loaded);
    ASSERT_EQ(def.Picture.size(), QSize(2, 2));
    EXPECT_EQ(def.Picture.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(def.Picture.pixel(1, 1), qRgb(255, 255, 255));
    // The first point is the image's lower-left corner. The second point is one pixel's step along
    // x: 200 units across 2 pixels gives 100.
    EXPECT_EQ(b.PointsOf(*images[0])[0], (TFPoint{500, 500, 0}));
    EXPECT_EQ(b.PointsOf(*images[0])[1], (TFPoint{100, 0, 0})); // one pixel is an inch wide
}

TEST(Dwf, HiddenLayerIsNotDrawn)
{
    TDrawingPtr d = Dwf(MakeDwfPackage({AsciiSheet()}));
    // The circle's rightmost point, (7, 4.5) inches, on a 1 px = 1/100 inch render of the sheet.
    const auto ink = [&] {
        // One pixel per drawing unit over 12 by 8 inches, so drawing coordinates map straight to
        // pixels.
        QImage img(1200, 800, QImage::Format_RGB32);
        QPainter p(&img);
        TRenderOptions o;
        o.LevelOfDetail = false;
        DrawRect(p, *d, TFRect{0, 800, 0, 1200, 0, 0}, QRectF(0, 0, 1200, 800), o);
        p.end();
        int dark = 0;
        // Image rows grow downward, so drawing y 450 is row 350. The 7 by 7 box is centred on
        // (700, 350). The diagonal wall runs from (100, 700) to (1100, 200) and crosses x = 700 at
        // y = 400, so it stays 50 units clear of the box. Only the circle can darken it.
        for (int y = 800 - 450 - 3; y <= 800 - 450 + 3; ++y)
            for (int x = 700 - 3; x <= 700 + 3; ++x)
                dark += qGray(img.pixel(x, y)) < 200;
        return dark;
    };
    EXPECT_GT(ink(), 0);
    const int doors = d->LayerIndex(QStringLiteral("Door swings"));
    ASSERT_GE(doors, 0);
    // The circle is the only entity on this layer. Hiding the layer must leave the box free of
    // ink.
    d->Layers[size_t(doors)].Visible = false;
    EXPECT_EQ(ink(), 0);
}

TEST(Dwf, PlotOrderAndMissingPartsOfThePackage)
{
    TDwfSheet first = AsciiSheet(), second = BinarySheet(), lost = AsciiSheet();
    // A lower PlotOrder comes first, so "Details" must come before "Floor plan" even though it was
    // added second.
    first.PlotOrder = 2, second.PlotOrder = 1;
    lost.Title = QStringLiteral("Lost"), lost.PlotOrder = 3, lost.StreamMissing = true;
    TDwfSheet noDescriptor = AsciiSheet();
    noDescriptor.Title = QStringLiteral("No descriptor"), noDescriptor.DescriptorMissing = true;
    noDescriptor.PlotOrder = 4;
    // Four sheets: two whole, one without its graphics stream and one without its descriptor.
    const TDrawingPtr d = Dwf(MakeDwfPackage({first, second, lost, noDescriptor}));
    ASSERT_EQ(d->Layouts.size(), 5u);
    // Layout 0 is still Model, so the sheets take indexes 1 to 4 in plot order.
    EXPECT_EQ(d->Layouts[1].Name, QStringLiteral("Details"));
    EXPECT_EQ(d->Layouts[2].Name, QStringLiteral("Floor plan"));
    EXPECT_EQ(d->Layouts[3].Name, QStringLiteral("Lost"));
    EXPECT_TRUE(d->Layouts[3].Empty); // its page is kept, so page numbers stay layout indexes
    EXPECT_TRUE(d->Layouts[4].Empty);
    // Exactly one note for each of the two broken sheets. The two whole sheets add none.
    ASSERT_EQ(d->LoadNotes.size(), 2);
    EXPECT_TRUE(d->LoadNotes.filter(QStringLiteral("No descriptor: the package lacks the sheet's descriptor")).size() == 1);
    EXPECT_TRUE(d->LoadNotes.filter(QStringLiteral("Lost: the package lacks the sheet's graphics")).size() == 1);
}

TEST(Dwf, SingleStreamFileWithItsPlotInformation)
{
    // 1000 logical units to the inch on a letter sheet, then binary and readable opcodes.
    const QByteArray stream = TW2dWriter("(DWF V00.55)")
                                  .Ascii("(DrawingInfo (Author 'someone') (PlotInfo show 0 in 11 8.5 0.25 0.25 "
                                         "10.75 8.25 ((0.001,0,0,0),(0,0.001,0,0),(0,0,1,0),(0.5,0.5,0,1))))")
                                  .Ascii("(PlotInfo show 0 in 11 8.5 0.25 0.25 10.75 8.25 "
                                         "((0.001,0,0,0),(0,0.001,0,0),(0,0,1,0),(0.5,0.5,0,1)))")
                                  .Line32(0, 0, 1000, 0)
                                  .Ascii("L 0,1000 1000,1000")
                                  .Bytes();
    // The version comes from the stream's own "(DWF V00.55)" header.
    const TDrawingPtr d = Dwf(stream);
    EXPECT_EQ(d->Version, QStringLiteral("00.55"));
    ASSERT_EQ(d->Layouts.size(), 2u);
    EXPECT_TRUE(d->Layouts[0].Empty);
    const auto lines = OfKind(*d, 1, TEntityKind::Line);
    ASSERT_EQ(lines.size(), 2u);
    const TBlock &b = BlockOf(*d, 1);
    // Both PlotInfo copies carry the same matrix, so the result doesn't depend on which one is
    // used. Logical 0 becomes 0 × 0.001 + 0.5 = 0.5 inch (50), and 1000 becomes 1.5 inches (150).
    EXPECT_NEAR(b.PointsOf(*lines[0])[0].X, 50, 1e-9);
    EXPECT_NEAR(b.PointsOf(*lines[0])[1].X, 150, 1e-9);
    // The readable line at logical y 1000 lands at 1.5 inches, the same as the binary line's x.
    EXPECT_NEAR(b.PointsOf(*lines[1])[1].Y, 150, 1e-9);
}

TEST(Dwf, StreamWithoutPaperIsFittedToASheet)
{
    // The line spans 10000 by 2000 logical units. It is fitted to the 1100-unit width, a factor of
    // 0.11, so its 2000-unit height becomes 220.
    const TDrawingPtr d = Dwf(TW2dWriter("(W2D V06.00)").Line32(-5000, 0, 5000, 2000).Bytes());
    const TFRect e = d->Extents(1);
    EXPECT_NEAR(e.Left, 0, 1e-6);
    EXPECT_NEAR(e.Right, 1100, 1e-6);
    EXPECT_NEAR(e.Top, 220, 1e-6);
}

TEST(Dwf, DamagedAndHostileInput)
{
    const QByteArray good = MakeDwfPackage({AsciiSheet()});
    // The manifest stops after an opening element and never closes, so the XML breaks off.
    const QByteArray manifestOnly = [] {
        return "(DWF V06.00)" + MakeZip({{QStringLiteral("manifest.xml"), QByteArray("<dwf:Manifest xmlns:dwf=\"x\">"
                                                                                     "<Sections>")}});
    }();
    // Two hundred one elements are opened and none is closed.
    QByteArray deep = "<a>";
    for (int i = 0; i < 200; ++i)
        deep += "<b>";
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *error; // part of the message; null when the load succeeds
    } cases[] = {
        {"truncated package", good.left(good.size() / 2), "damaged"},
        {"no ZIP after the header", QByteArray("(DWF V06.00)garbage"), "damaged"},
        {"bare ZIP without manifest", MakeZip({{QStringLiteral("readme.txt"), QByteArray("hello")}}), "no manifest"},
        {"manifest broken off", manifestOnly, "manifest cannot be read"},
        {"manifest nested without end", "(DWF V06.00)" + MakeZip({{QStringLiteral("manifest.xml"), deep}}),
         "nested too deeply"},
        {"3-D models only",
         MakeDwfPackage({}, "<Section type=\"com.autodesk.dwf.eModel\" title=\"Model\" name=\"m\"/>"),
         "only 3-D models"},
        {"no sections", MakeDwfPackage({}), "holds no sheet"},
        {"not a stream at all", QByteArray("(DWF V00.55)\x01\x02\x03"), "damaged"},
    };
    // Every case must throw. Its message must contain the expected phrase, in any letter case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Dwf(c.bytes);
            ADD_FAILURE() << "loaded";
        } catch (const ECADLoadError &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.error), Qt::CaseInsensitive)) << e.Message().toStdString();
        }
    }
}

TEST(Dwf, StreamsThatLieOrBreakOffKeepWhatWasRead)
{
    const struct
    {
        const char *name;
        QByteArray tail;
        bool damaged; // the stream ends early, and the drawing's notes say so
    } cases[] = {
        {"polyline count past the data", QByteArray("p\xFF", 2) + QByteArray(10, '\x01'), true},
        {"extended count past the data", QByteArray("p\x00\xFF\xFF", 4), true},
        {"extended binary size past the data", QByteArray("{\xFF\xFF\xFF\x7F\x06\x00", 7), true},
        {"unknown single-byte opcode", QByteArray("\xEE\x01\x02", 3), true},
        {"unclosed readable opcode", QByteArray("(Layer 5 ((("), true},
        {"image larger than its data",
         TW2dWriter("").ImageRgb(30000, 30000, 0, 0, 10, 10, QByteArray(9, 'x')).Bytes(false), false},
        {"readable polyline count past the data", QByteArray("P 1000000000 0,0"), true},
        {"text count past the data", QByteArray("\x18\0\0\0\0\x10\0\0\0\0\0\0\0\0\0\0\0\xFF", 18), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The valid line goes before every tail, so each case can show that what was read before
        // the bad data survives.
        const QByteArray stream = TW2dWriter("(W2D V06.00)").Line32(0, 0, 100, 0).Raw(c.tail).Bytes(false);
        TDwfSheet s;
        s.Title = QStringLiteral("S");
        s.Transform = QStringLiteral("0.01 0 0 0 0 0.01 0 0 0 0 1 0 0 0 0 1");
        s.W2d = stream;
        const TDrawingPtr d = Dwf(MakeDwfPackage({s}));
        ASSERT_EQ(d->Layouts.size(), 2u);
        // The line survives in every case, even when the tail makes the stream end early.
        EXPECT_EQ(OfKind(*d, 1, TEntityKind::Line).size(), 1u);
        // No case adds an image. That includes the one that declares 30000 × 30000 pixels but
        // supplies only nine bytes.
        EXPECT_TRUE(OfKind(*d, 1, TEntityKind::Image).empty());
        // The oversized image is the only case that leaves no note. Every other tail must add
        // exactly one.
        EXPECT_EQ(d->LoadNotes.size(), c.damaged ? 1 : 0);
    }
}

// A bitonal picture with edges in every direction: a block, a diagonal and a lone dot.
QImage BitonalPicture()
{
    QImage img(37, 21, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(QRect(3, 2, 9, 5), Qt::black);
    p.setPen(Qt::black);
    p.drawLine(0, 20, 36, 0);
    p.end();
    // Written after the painter has ended. Pixel (30, 15) is far from both the block and the
    // diagonal, so it stands alone.
    img.setPixel(30, 15, qRgb(0, 0, 0));
    return img;
}

// Wraps one stream in a package, using the same hundredths-per-unit transform as the other
// one-sheet tests.
TDrawingPtr SheetWith(const QByteArray &w2d)
{
    TDwfSheet s;
    s.Title = QStringLiteral("S");
    s.Transform = QStringLiteral("0.01 0 0 0 0 0.01 0 0 0 0 1 0 0 0 0 1");
    s.W2d = w2d;
    return Dwf(MakeDwfPackage({s}));
}

TEST(Dwf, Group4BitonalImagesAreDrawnInTheirColours)
{
    const QImage picture = BitonalPicture();
    const QByteArray code = Group4Code(picture);
    ASSERT_FALSE(code.isEmpty());
    const struct
    {
        const char *name;
        std::vector<uint32_t> colours; // RGBA of white and black; none: black on white
        QRgb white, black;
    } cases[] = {
        {"black on white", {}, qRgb(255, 255, 255), qRgb(0, 0, 0)},
        {"two colours mapped", {0x0000FFFFu, 0xFF0000FFu}, qRgb(0, 0, 255), qRgb(255, 0, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The image spans 370 by 210 units over 37 by 21 pixels, so each pixel is 10 units. That
        // is the (10, 0) step checked below.
        const TDrawingPtr d = SheetWith(TW2dWriter()
                                            .ImageGroup4(picture.width(), picture.height(), 500, 500, 870, 710, code,
                                                         c.colours)
                                            .Line32(0, 0, 100, 0)
                                            .Bytes());
        EXPECT_EQ(OfKind(*d, 1, TEntityKind::Line).size(), 1u); // the stream goes on after the image
        const auto images = OfKind(*d, 1, TEntityKind::Image);
        ASSERT_EQ(images.size(), 1u);
        const TBlock &b = BlockOf(*d, 1);
        const TImageDef &def = d->ImageDefs[size_t(b.Images[images[0]->Data].Definition)];
        ASSERT_EQ(def.Picture.size(), picture.size());
        int wrong = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                wrong += def.Picture.pixel(x, y) != (qGray(picture.pixel(x, y)) < 128 ? c.black : c.white);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(b.PointsOf(*images[0])[0], (TFPoint{500, 500, 0}));
        EXPECT_EQ(b.PointsOf(*images[0])[1], (TFPoint{10, 0, 0}));
    }
}

TEST(Dwf, BitonalImagesThatCannotBeDecodedAreSteppedOver)
{
    const QImage picture = BitonalPicture();
    const QByteArray code = Group4Code(picture);
    ASSERT_FALSE(code.isEmpty());
    const int w = picture.width(), h = picture.height();
    QByteArray group3x; // the same header as a mapped bitonal image: 2 colours, then the data
    for (uint16_t v : {uint16_t(w), uint16_t(h)})
        group3x.append(char(v & 0xFF)).append(char(v >> 8));
    group3x.append(QByteArray(20, '\0')).append('\2').append(QByteArray(8, '\xFF'));
    group3x.append("\x04\0\0\0\x12\x34\x56\x78", 8);
    const struct
    {
        const char *name;
        QByteArray image;
    } cases[] = {
        {"not a Group 4 code", TW2dWriter("").ImageGroup4(w, h, 0, 0, 10, 10, QByteArray(40, '\0')).Bytes(false)},
        {"no code", TW2dWriter("").ImageGroup4(w, h, 0, 0, 10, 10, QByteArray()).Bytes(false)},
        {"Group 3X", TW2dWriter("").ExtendedBinary(0x0003, group3x).Bytes(false)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A line follows each undecodable image. Finding that line proves the reader stepped over
        // the image instead of stopping.
        const TDrawingPtr d = SheetWith(TW2dWriter().Raw(c.image).Line32(0, 0, 100, 0).Bytes());
        EXPECT_TRUE(OfKind(*d, 1, TEntityKind::Image).empty());
        EXPECT_EQ(OfKind(*d, 1, TEntityKind::Line).size(), 1u);
        // An image that can't be decoded is dropped without marking the stream as damaged.
        EXPECT_TRUE(d->LoadNotes.empty());
    }
}

// As a scanned sheet whose fax code ends early: the rows it holds are drawn, the rest is paper.
TEST(Dwf, Group4ImageCutShortKeepsItsFirstRows)
{
    const QImage picture = BitonalPicture();
    const QByteArray code = Group4Code(picture);
    // Only the first half of the fax code is supplied.
    const TDrawingPtr d = SheetWith(
        TW2dWriter().ImageGroup4(picture.width(), picture.height(), 0, 0, 370, 210, code.left(code.size() / 2)).Bytes());
    const auto images = OfKind(*d, 1, TEntityKind::Image);
    ASSERT_EQ(images.size(), 1u);
    const QImage &shown = d->ImageDefs[size_t(BlockOf(*d, 1).Images[images[0]->Data].Definition)].Picture;
    ASSERT_EQ(shown.size(), picture.size());
    for (int x = 0; x < picture.width(); ++x)
        EXPECT_EQ(qGray(shown.pixel(x, 2)) < 128, qGray(picture.pixel(x, 2)) < 128) << x;
    // The bottom-right corner lies in the rows past the cut, so it must be white.
    EXPECT_EQ(shown.pixel(picture.width() - 1, picture.height() - 1), qRgb(255, 255, 255));
}

TEST(Dwf, EntityLimitHoldsForTheWholeDrawing)
{
    TDwfSheet second = AsciiSheet();
    second.Title = QStringLiteral("Again");
    TLoadOptions o;
    o.MaxEntities = 6; // each sheet has four
    // Each sheet alone fits under 6, but together they hold 8. The load must fail, which shows the
    // limit counts across sheets.
    EXPECT_THROW(LoadFromMemory(MakeDwfPackage({AsciiSheet(), second}), QStringLiteral("two.dwf"), o), ECADLoadError);
    o.MaxEntities = 8;
    // With a limit of 8, the two sheets' 4 + 4 entities fit exactly.
    EXPECT_NO_THROW(LoadFromMemory(MakeDwfPackage({AsciiSheet(), second}), QStringLiteral("two.dwf"), o));
}

TEST(Dwf, DecompressionBombsAreRefused)
{
    TDwfSheet bomb = AsciiSheet();
    bomb.W2d = TW2dWriter().Ascii(QByteArray(8 << 20, ' ')).Bytes(); // 8 MB of blanks deflate over 1000 times
    TCADDrawing d;
    try {
        // Calls the reader directly so that its limits can be passed, here with their default
        // values.
        ReadDwf(MakeDwfPackage({bomb}), d, TLoadOptions{}, TDwfLimits{});
        ADD_FAILURE() << "loaded";
    } catch (const ECADLoadError &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("more data than can be loaded"))) << e.Message().toStdString();
    }
    // An ordinary stream of two megabytes loads, unless entries are capped below its size.
    TDwfSheet large = AsciiSheet();
    QByteArray lines;
    // Numbers and coordinates change from line to line, so the text doesn't compress like the
    // blanks. The loop stops at the first line that brings the stream to at least 2 MiB.
    for (int i = 0; lines.size() < (2 << 20); ++i)
        lines += QByteArray("L ") + QByteArray::number(i) + ",0 " + QByteArray::number(i * 7 % 1000) + ",100\n";
    large.W2d = TW2dWriter().Ascii(lines).Bytes();
    TCADDrawing d2;
    // The same stream must load with the default limits.
    EXPECT_NO_THROW(ReadDwf(MakeDwfPackage({large}), d2, TLoadOptions{}, TDwfLimits{}));
    TDwfLimits small;
    // A cap of 1 MiB per entry is below the roughly 2 MiB stream, so the same package now fails to
    // load.
    small.MaxEntryBytes = 1 << 20;
    TCADDrawing d3;
    EXPECT_THROW(ReadDwf(MakeDwfPackage({large}), d3, TLoadOptions{}, small), ECADLoadError);
}

} // namespace
