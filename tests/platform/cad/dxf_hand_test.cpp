// Tiny DXF files written by hand: the walk's layer, colour and freezing rules, block cycles and explosive nesting,
// external references, code pages, proxy graphics, and bad input of every kind the readers meet.
#include "cad_test_util.h"

#include "platform/cad/load.h"
#include "platform/cad/readers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>

using namespace cad;

namespace {

// Writes DXF text: each group code and each value on its own line, code 0 opening SECTION and code
// 2 naming it.
QByteArray Section(const char *name, const QByteArray &body)
{
    return QByteArray("0\nSECTION\n2\n") + name + "\n" + body + "0\nENDSEC\n";
}

// The tables, blocks and entities sections in that order, then EOF. An empty argument gives an
// empty section.
QByteArray File(const QByteArray &tables, const QByteArray &blocks, const QByteArray &entities)
{
    return Section("TABLES", tables) + Section("BLOCKS", blocks) + Section("ENTITIES", entities) + "0\nEOF\n";
}

// Loads the bytes from memory under a made-up file name, with default options unless given.
TDrawingPtr FromText(const QByteArray &bytes, const TLoadOptions &o = {})
{
    return LoadFromMemory(bytes, QStringLiteral("memory.dxf"), o);
}

// Group 62 is the layer's colour and group 70 its flags; the walk test passes 1 to freeze ICE.
QByteArray Layer(const char *name, int colour, int flags = 0)
{
    return QByteArray("0\nLAYER\n2\n") + name + "\n62\n" + QByteArray::number(colour) + "\n70\n" +
           QByteArray::number(flags) + "\n";
}

// Layer in group 8, colour in group 62, start in groups 10/20 and end in groups 11/21.
QByteArray Line(const char *layer, int colour, double x0, double y0, double x1, double y1)
{
    return QByteArray("0\nLINE\n8\n") + layer + "\n62\n" + QByteArray::number(colour) + "\n10\n" +
           QByteArray::number(x0) + "\n20\n" + QByteArray::number(y0) + "\n11\n" + QByteArray::number(x1) +
           "\n21\n" + QByteArray::number(y1) + "\n";
}

// Each block has its base at (0, 0) and flags 0; the external-reference tests write their own
// blocks with flag 4.
QByteArray Block(const char *name, const QByteArray &body)
{
    return QByteArray("0\nBLOCK\n2\n") + name + "\n10\n0\n20\n0\n70\n0\n" + body + "0\nENDBLK\n";
}

// Block name in group 2, layer in group 8, colour in group 62 and insertion point in groups 10/20.
QByteArray Insert(const char *block, const char *layer, int colour, double x = 0, double y = 0)
{
    return QByteArray("0\nINSERT\n2\n") + block + "\n8\n" + layer + "\n62\n" + QByteArray::number(colour) +
           "\n10\n" + QByteArray::number(x) + "\n20\n" + QByteArray::number(y) + "\n";
}

TEST(CadWalk, LayerZeroAndByBlockTakeTheInsertsAndFrozenInsertsHideAll)
{
    const QByteArray tables = Section("TABLES", "0\nTABLE\n2\nLAYER\n" + Layer("0", 7) + Layer("INS", 3) +
                                                    Layer("L2", 5) + Layer("ICE", 4, 1) + "0\nENDTAB\n");
    // Block B has a line on layer 0 in colour 0 (BYBLOCK) and a line on L2 in colour 256
    // (BYLAYER). The first insert is on INS in colour 3, so the first line takes INS and 3, and
    // the second keeps L2 and L2's colour 5. The second insert is on the frozen ICE.
    const QByteArray bytes = tables +
                             Section("BLOCKS", Block("B", Line("0", 0, 0, 0, 1, 0) + Line("L2", 256, 0, 0, 0, 1))) +
                             Section("ENTITIES", Insert("B", "INS", 3) + Insert("B", "ICE", 2, 10, 0)) + "0\nEOF\n";
    const TDrawingPtr d = FromText(bytes);
    struct Seen { QString layer; int colour; bool viaIce; };
    std::vector<Seen> seen;
    d->ForEach(0, true, [&](const TEntityVisit &v) {
        if (v.Entity->Kind == TEntityKind::Line)
            seen.push_back({d->Layers[size_t(v.Layer)].Name, v.Colour, v.Insert && v.Insert->Layer == d->LayerIndex("ICE")});
        return TWalk::Continue;
    });
    ASSERT_EQ(seen.size(), 2u); // nothing of the insert on the frozen layer
    EXPECT_EQ(seen[0].layer, QStringLiteral("INS"));
    EXPECT_EQ(seen[0].colour, 3);
    EXPECT_EQ(seen[1].layer, QStringLiteral("L2"));
    EXPECT_EQ(seen[1].colour, 5);
    EXPECT_FALSE(seen[0].viaIce || seen[1].viaIce);
}

TEST(CadWalk, BlockCyclesAndDeepNestingDrawNothingMore)
{
    QByteArray blocks = Block("SELF", Line("0", 1, 0, 0, 1, 1) + Insert("SELF", "0", 256)) +
                        Block("A", Line("0", 1, 0, 0, 1, 1) + Insert("B", "0", 256)) +
                        Block("B", Line("0", 1, 0, 0, 1, 1) + Insert("A", "0", 256));
    // A chain D0 <- D1 <- ... <- D39, each with one line: only kMaxNesting levels are walked.
    for (int i = 0; i < 40; ++i) {
        const QByteArray name = "D" + QByteArray::number(i);
        const QByteArray inner = i == 0 ? QByteArray() : Insert(("D" + QByteArray::number(i - 1)).constData(), "0", 256);
        blocks += Block(name.constData(), Line("0", 1, 0, 0, 1, 1) + inner);
    }
    // Expected lines: one from SELF, whose insert of itself is cut; one each from A and B before
    // the cycle would reach A again; and kMaxNesting - 1 from the D chain.
    const TDrawingPtr d = FromText(File({}, blocks, Insert("SELF", "0", 256) + Insert("A", "0", 256) + Insert("D39", "0", 256)));
    int lines = 0;
    d->ForEach(0, true, [&](const TEntityVisit &v) {
        lines += v.Entity->Kind == TEntityKind::Line;
        return TWalk::Continue;
    });
    EXPECT_EQ(lines, 1 + 2 + (TCADDrawing::kMaxNesting - 1));
    EXPECT_EQ(d->ExpandedCount(d->BlockIndex("SELF")), 1u); // its line; the insert of itself adds nothing
    TFRect r;
    // A block inside a cycle still has bounds.
    EXPECT_TRUE(d->BlockBounds(d->BlockIndex("A"), r));
}

TEST(CadWalk, ExplosiveNestingIsCountedPerBlockWithoutExpanding)
{
    // Twelve levels of ten inserts each: 10^12 lines.
    QByteArray blocks = Block("L0", Line("0", 1, 0, 0, 1, 0));
    // Level n holds ten inserts of level n - 1 at x = 0, 2, …, 18, so each level multiplies the
    // line count by ten.
    for (int level = 1; level <= 12; ++level) {
        QByteArray body;
        for (int k = 0; k < 10; ++k)
            body += Insert(("L" + QByteArray::number(level - 1)).constData(), "0", 256, k * 2, 0);
        blocks += Block(("L" + QByteArray::number(level)).constData(), body);
    }
    const TDrawingPtr d = FromText(File({}, blocks, Insert("L12", "0", 256)));
    // 10^12 fits in uint64 and is reached by counting per block; expanding that many copies could
    // not finish.
    EXPECT_EQ(d->ExpandedCount(d->Layouts[0].Block), 1'000'000'000'000ull);
    // Ten copies two units apart on every level: each level reaches 18 units further.
    EXPECT_DOUBLE_EQ(d->Extents(0).Right, 12 * 18 + 1);
}

TEST(CadLoad, BadInputGivesAnErrorOrSkipsTheEntity)
{
    struct Case { const char *name; QByteArray bytes; bool loads; int lines; };
    const QByteArray good = Line("0", 1, 0, 0, 1, 1);
    // Each case gives the bytes, whether loading succeeds, and the lines expected. Cases that load
    // end with one good line, so a bad entity before it must be skipped while reading carries on
    // to the line.
    const Case cases[] = {
        {"empty", QByteArray(), false, 0},
        {"not a drawing", "hello world, this is text\n", false, 0},
        {"truncated value", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n", false, 0},
        {"bad group code", "0\nSECTION\n2\nENTITIES\nxx\nLINE\n", false, 0},
        {"no EOF", "0\nSECTION\n2\nENTITIES\n" + good + "0\nENDSEC\n", true, 1},
        {"NaN coordinate", File({}, {}, "0\nLINE\n10\nnan\n20\n0\n11\n1\n21\n1\n" + good), true, 1},
        {"huge coordinate", File({}, {}, "0\nLINE\n10\n1e300\n20\n0\n11\n1\n21\n1\n" + good), true, 1},
        {"text for a number", File({}, {}, "0\nLINE\n10\nabc\n20\n0\n11\n1\n21\n1\n" + good), true, 1},
        {"count that lies", File({}, {}, "0\nLWPOLYLINE\n90\n2000000000\n10\n0\n20\n0\n10\n1\n20\n1\n" + good), true, 1},
        {"zero scale insert", File({}, Block("Z", good), "0\nINSERT\n2\nZ\n41\n0\n42\n0\n" + good), true, 1},
        {"bad spline knots", File({}, {}, "0\nSPLINE\n71\n3\n40\n1\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n40\n1\n"
                                          "10\n0\n20\n0\n10\n1\n20\n1\n10\n2\n20\n0\n10\n3\n20\n1\n" + good), true, 1},
        {"hatch spacing zero", File({}, {}, "0\nHATCH\n2\nX\n70\n0\n91\n1\n92\n2\n72\n0\n73\n1\n93\n3\n10\n0\n20\n0\n"
                                            "10\n1\n20\n0\n10\n1\n20\n1\n97\n0\n75\n0\n76\n1\n78\n1\n53\n45\n43\n0\n"
                                            "44\n0\n45\n0\n46\n0\n79\n0\n" + good), true, 1},
        {"zero height text", File({}, {}, "0\nTEXT\n10\n0\n20\n0\n40\n0\n1\nx\n" + good), true, 1},
        {"unknown entity", File({}, {}, "0\nMESH\n10\n0\n" + good), true, 1},
        {"binary truncated", QByteArray("AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION\0\x02\0ENT", 37), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Input that cannot be read must throw ECADLoadError rather than return a partial drawing.
        if (!c.loads) {
            EXPECT_THROW(FromText(c.bytes), ECADLoadError) << c.name;
            continue;
        }
        TDrawingPtr d;
        ASSERT_NO_THROW(d = FromText(c.bytes));
        const auto counts = cadtest::KindCounts(*d, 0);
        EXPECT_EQ(counts.count(TEntityKind::Line) ? counts.at(TEntityKind::Line) : 0, c.lines);
        if (std::string(c.name) == "hatch spacing zero") {
            const TBlock &m = d->Blocks[size_t(d->Layouts[0].Block)];
            ASSERT_EQ(m.Hatches.size(), 1u);
            EXPECT_TRUE(m.Hatches[0].Solid); // pattern lines that never advance are dropped
        }
    }
}

// Text width factors and obliques are read within what drawing programs allow, from DXF texts and styles and from
// proxy graphics alike: a factor of 1e257 once asked the font engine for a glyph it could not make, and so did a
// factor of 100 slanted at 85 degrees.
TEST(CadLoad, TextWidthFactorsAndObliquesAreBounded)
{
    // The cases follow these rules: a width of zero or less becomes 1, other widths are kept
    // between 0.01 and 100, and the oblique is kept within ±85 degrees and to width × |tan
    // oblique| ≤ 100. Traced: width 10 at 85 degrees is cut to atan(10), since 10 × 10 = 100, and
    // width 100 allows only tan = 1, which is 45 degrees.
    constexpr double kDegree = M_PI / 180;
    const struct {
        const char *width, *oblique; // as written: the oblique in degrees
        double wantWidth, wantOblique;
    } cases[] = {
        {"0.75", "15", 0.75, 15 * kDegree},
        {"1e257", "1e257", 100, 45 * kDegree}, // slanted only as far as makes it no wider than a factor of 100
        {"10", "85", 10, std::atan(10.0)},
        {"0.0001", "-89", 0.01, -85 * kDegree},
        {"-3", "-1e300", 1, -85 * kDegree},
        {"0", "0", 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        // The style and the text carry the same values, so the limits are checked on both readers.
        const QByteArray style = QByteArray("0\nSTYLE\n2\nWIDE\n3\ntxt.shx\n70\n0\n41\n") + c.width + "\n50\n" +
                                 c.oblique + "\n";
        const QByteArray text = QByteArray("0\nTEXT\n7\nWIDE\n10\n0\n20\n0\n40\n2.5\n41\n") + c.width + "\n51\n" +
                                c.oblique + "\n1\nWIDE TEXT\n";
        const TDrawingPtr d = FromText(File(style, {}, text));
        const TBlock &m = d->Blocks[size_t(d->Layouts[0].Block)];
        ASSERT_EQ(m.Texts.size(), 1u);
        EXPECT_DOUBLE_EQ(m.Texts[0].WidthFactor, c.wantWidth);
        EXPECT_NEAR(m.Texts[0].Oblique, c.wantOblique, 1e-12);
        ASSERT_EQ(d->TextStyles.size(), 1u);
        EXPECT_DOUBLE_EQ(d->TextStyles[0].WidthFactor, c.wantWidth);
        EXPECT_NEAR(d->TextStyles[0].Oblique, c.wantOblique, 1e-12);

        // The same text as a proxy's graphics (width factor and oblique as read, the oblique in radians).
        QByteArray g;
        const auto i32 = [&](int32_t v) { g.append(reinterpret_cast<const char *>(&v), 4); };
        const auto dbl = [&](double v) { g.append(reinterpret_cast<const char *>(&v), 8); };
        i32(0), i32(1);
        // The command's size: 8 bytes for size and type, nine doubles, three doubles, then 12
        // bytes of the string "WIDE TEXT" with its NULs.
        i32(8 + 9 * 8 + 3 * 8 + 12), i32(10);
        for (double v : {0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0})
            dbl(v);
        // Height, width and oblique as written, with the oblique converted to radians, so the
        // proxy decoder must apply the same limits as the DXF reader.
        dbl(2.5), dbl(std::strtod(c.width, nullptr)), dbl(std::strtod(c.oblique, nullptr) * kDegree);
        g.append("WIDE TEXT\0\0\0", 12);
        TCADDrawing p;
        p.Layers.resize(1);
        p.Blocks.resize(1);
        // DecodeProxyGraphics returns 1 here, and the one command becomes one text in the given
        // block.
        ASSERT_EQ(DecodeProxyGraphics(g, p, p.Blocks[0], 0), 1);
        ASSERT_EQ(p.Blocks[0].Texts.size(), 1u);
        EXPECT_DOUBLE_EQ(p.Blocks[0].Texts[0].WidthFactor, c.wantWidth);
        EXPECT_NEAR(p.Blocks[0].Texts[0].Oblique, c.wantOblique, 1e-12);
    }
}

TEST(CadLoad, LoadsOnAWorkerThread)
{
    // Previews are read off the GUI thread: nothing in a load may need it.
    auto future = std::async(std::launch::async, [] { return FromText(File({}, {}, Line("0", 1, 0, 0, 5, 5))); });
    const TDrawingPtr d = future.get();
    EXPECT_DOUBLE_EQ(d->Extents(0).Right, 5);
}

TEST(CadLoad, CancelStopsTheLoad)
{
    // The flag is already set, so the load must throw before it can return.
    std::atomic<bool> cancel{true};
    TLoadOptions o;
    o.Cancel = &cancel;
    try {
        FromText(File({}, {}, Line("0", 1, 0, 0, 1, 1)), o);
        FAIL() << "no exception";
    } catch (const ECADLoadError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Loading cancelled"));
    }
}

TEST(CadLoad, CodePageAndUnicodeEscapesBeforeRelease2007)
{
    // $ACADVER AC1015 is before 2007, so text is read through $DWGCODEPAGE ANSI_1251 rather than
    // as UTF-8.
    QByteArray header = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1251\n0\nENDSEC\n";
    QByteArray text = "0\nTEXT\n10\n0\n20\n0\n40\n1\n1\n\xcf\xf0\xe8 \\U+00D8 %%c 5%%d\n";
    const TDrawingPtr d = FromText(header + File({}, {}, text));
    const TBlock &m = d->Blocks[size_t(d->Layouts[0].Block)];
    ASSERT_EQ(m.Texts.size(), 1u);
    // The high bytes are read through the code page; \U+00D8 becomes Ø, %%c becomes U+2300 and %%d
    // becomes the degree sign.
    EXPECT_EQ(m.Texts[0].Text, QString::fromUtf8("\u041f\u0440\u0438 \u00d8 \u2300 5\u00b0"));
}

// The buffer is a 4-byte total size, patched in at the end, then a command count of 3. Each
// command starts with its own size and type.
QByteArray ProxyGraphics()
{
    QByteArray g;
    const auto i32 = [&](int32_t v) { g.append(reinterpret_cast<const char *>(&v), 4); };
    const auto dbl = [&](double v) { g.append(reinterpret_cast<const char *>(&v), 8); };
    i32(0);
    i32(3);
    // Polyline of three points.
    i32(8 + 4 + 3 * 24), i32(6), i32(3);
    // The points are (0, 0, 0), (5, 5, 0) and (5, 5, 0).
    for (double x : {0.0, 5.0, 5.0})
        dbl(x), dbl(x == 0 ? 0 : 5), dbl(0);
    // Circle of radius 2 at (10, 10).
    i32(8 + 24 + 8 + 24), i32(2), dbl(10), dbl(10), dbl(0), dbl(2), dbl(0), dbl(0), dbl(1);
    // A command whose size runs past the end: decoding stops there.
    i32(1000), i32(2);
    const int32_t total = int32_t(g.size());
    std::memcpy(g.data(), &total, 4);
    return g;
}

TEST(CadLoad, ProxyEntitiesShowTheirGraphics)
{
    // The hex is split across two 310 groups at 100 characters, so the reader must join the
    // chunks. Group 92 gives the byte count, half the number of hex digits.
    const QByteArray hex = ProxyGraphics().toHex().toUpper();
    const QByteArray proxy = "0\nACAD_PROXY_ENTITY\n8\n0\n90\n498\n92\n" + QByteArray::number(hex.size() / 2) +
                             "\n310\n" + hex.left(100) + "\n310\n" + hex.mid(100) + "\n";
    const TDrawingPtr d = FromText(File({}, {}, proxy));
    int proxies = 0, polylines = 0;
    d->ForEach(0, true, [&](const TEntityVisit &v) {
        proxies += v.Entity->Kind == TEntityKind::Proxy;
        polylines += v.Entity->Kind == TEntityKind::Polyline;
        return TWalk::Continue;
    });
    EXPECT_EQ(proxies, 1);
    // Two polylines: the polyline command and the circle, drawn as a polyline.
    EXPECT_EQ(polylines, 2);
    const TFRect ext = d->Extents(0);
    EXPECT_DOUBLE_EQ(ext.Right, 12);
    EXPECT_DOUBLE_EQ(ext.Top, 12);
    // The drawings layer explodes proxies: they can be removed from the layout.
    const TBlock &m = d->Blocks[size_t(d->Layouts[0].Block)];
    // The model holds only the proxy, so removing entity 0 empties it and the extents return to an
    // empty rectangle.
    ASSERT_EQ(m.Entities.size(), 1u);
    EXPECT_TRUE(d->RemoveEntity(0, 0));
    EXPECT_TRUE(d->Blocks[size_t(d->Layouts[0].Block)].Entities.empty());
    EXPECT_EQ(d->Extents(0), TFRect{});
}

TEST(CadLoad, ExternalReferencesFoundAskedOnceAndCyclesCut)
{
    QTemporaryDir dir;
    const auto xrefBlock = [](const char *name, const char *path) {
        // Flag 70 = 4 marks the block as an external reference, with its path in group 1.
        return QByteArray("0\nBLOCK\n2\n") + name + "\n70\n4\n10\n0\n20\n0\n1\n" + path + "\n0\nENDBLK\n";
    };
    // The host names its reference by a Windows path in another case; the reference names the host back.
    const QString host = cadtest::WriteFile(
        dir.path(), QStringLiteral("host.dxf"),
        File({}, xrefBlock("REF", "C:\\Drawings\\REF.DXF") + xrefBlock("GONE", "..\\missing.dxf") +
                     xrefBlock("GONE2", "..\\missing.dxf"),
             Insert("REF", "0", 256) + Insert("GONE", "0", 256)));
    cadtest::WriteFile(dir.path(), QStringLiteral("ref.dxf"),
                       File(QByteArray(), xrefBlock("BACK", "host.dxf"),
                            Line("R", 1, 0, 0, 7, 7) + Insert("BACK", "0", 256)));
    int asked = 0;
    TLoadOptions o;
    // Returning false reports the file as not found, so GONE stays unloaded.
    o.OnXRefResolve = [&](QString &) { ++asked; return false; };
    const TDrawingPtr d = Load(host, o);
    EXPECT_EQ(asked, 1); // two blocks name "missing.dxf": asked once
    const TBlock &ref = d->Blocks[size_t(d->BlockIndex("REF"))];
    EXPECT_TRUE(ref.XRefLoaded);
    EXPECT_TRUE(ref.XRefResolvedPath.endsWith(QLatin1String("ref.dxf")));
    EXPECT_FALSE(d->Blocks[size_t(d->BlockIndex("GONE"))].XRefLoaded);
    // The reference's layers are renamed with the block's name and a bar, so R becomes REF|R.
    EXPECT_GE(d->LayerIndex("REF|R"), 0);
    int lines = 0;
    d->ForEach(0, true, [&](const TEntityVisit &v) {
        lines += v.Entity->Kind == TEntityKind::Line;
        return TWalk::Continue;
    });
    EXPECT_EQ(lines, 1); // the reference back to the host is not read again
    // The extents come from the reference's one line to (7, 7).
    EXPECT_DOUBLE_EQ(d->Extents(0).Right, 7);
}

TEST(CadWalk, LayerCountsGoByBlockAndFollowLayerZeroToTheInsert)
{
    // Three levels of arrays of 1000 x 1000 copies: 10^18 copies of a block with a line on layer 0 and one on X.
    const auto array = [](const char *block, const char *layer) {
        // Groups 70/71 give 1000 columns and 1000 rows and groups 44/45 a spacing of 1, so each
        // level makes 10^6 copies; three levels make 10^18.
        return QByteArray("0\nINSERT\n2\n") + block + "\n8\n" + layer + "\n10\n0\n20\n0\n70\n1000\n71\n1000\n44\n1\n45\n1\n";
    };
    const QByteArray tables = Section("TABLES", "0\nTABLE\n2\nLAYER\n" + Layer("0", 7) + Layer("X", 1) + Layer("Y", 2) +
                                                    Layer("Z", 3) + "0\nENDTAB\n");
    const QByteArray blocks = Section("BLOCKS", Block("B0", Line("0", 1, 0, 0, 1, 0) + Line("X", 1, 0, 0, 0, 1)) +
                                                    Block("B1", array("B0", "Y")) + Block("B2", array("B1", "0")));
    const TDrawingPtr d = FromText(tables + blocks + Section("ENTITIES", array("B2", "Z") + Line("0", 1, 0, 0, 2, 2)) +
                                   "0\nEOF\n");
    const std::vector<uint64_t> counts = d->LayerCounts(0);
    ASSERT_EQ(counts.size(), d->Layers.size());
    const uint64_t copies = uint64_t(1000000) * 1000000 * 1000000;
    EXPECT_EQ(counts[size_t(d->LayerIndex("X"))], copies);
    // B1 inserts B0 on Y, so B0's layer-0 line is counted on Y. The B1 insert on 0 and the B2
    // insert on Z do not move it further.
    EXPECT_EQ(counts[size_t(d->LayerIndex("Y"))], copies); // layer 0 in B0 takes the layer of the insert of B0
    EXPECT_EQ(counts[size_t(d->LayerIndex("Z"))], 0u);     // inserts themselves are not counted
    EXPECT_EQ(counts[size_t(d->LayerIndex("0"))], 1u);     // the layout's own line
    // 2 × 10^18 + 1 is still below the uint64 limit of about 1.8 × 10^19.
    EXPECT_EQ(d->ExpandedCount(d->Layouts[0].Block), 2 * copies + 1);
}

TEST(CadWalk, LayerCountsAgreeWithTheWalkWhereCyclesAndTheNestingLimitCutIt)
{
    // Each block a line on a layer of its own name; what inserts what, and what the layout inserts.
    struct Case { const char *name; std::vector<std::pair<QByteArray, QByteArrayList>> blocks; QByteArrayList top; };
    std::vector<std::pair<QByteArray, QByteArrayList>> chain;
    for (int i = 0; i < 40; ++i)
        chain.push_back({"D" + QByteArray::number(i), i ? QByteArrayList{"D" + QByteArray::number(i - 1)} : QByteArrayList{}});
    const Case cases[] = {
        {"two blocks inserting each other", {{"A", {"B"}}, {"B", {"A"}}}, {"A", "B"}},
        {"a cycle of three met at each", {{"A", {"B"}}, {"B", {"C"}}, {"C", {"A"}}}, {"B", "A", "C"}},
        {"a cycle below a shared block", {{"S", {"A"}}, {"A", {"B", "S"}}, {"B", {"A"}}}, {"S", "B", "A"}},
        {"a block inserting itself", {{"SELF", {"SELF", "E"}}, {"E", {}}}, {"SELF", "E"}},
        {"a chain past the nesting limit, and a block of it inserted alone", chain, {"D39", "D12"}},
    };
    for (const Case &c : cases) {
        QByteArray layers = Layer("0", 7), blocks;
        // Each block draws one BYLAYER line on a layer of its own name and inserts others on layer
        // 0, so the line counts per layer show which blocks the walk reached.
        for (const auto &[name, inserts] : c.blocks) {
            layers += Layer(name.constData(), 1);
            QByteArray body = Line(name.constData(), 256, 0, 0, 1, 1);
            for (const QByteArray &i : inserts)
                body += Insert(i.constData(), "0", 256);
            blocks += Block(name.constData(), body);
        }
        QByteArray top;
        for (const QByteArray &i : c.top)
            top += Insert(i.constData(), "0", 256);
        const TDrawingPtr d = FromText(File("0\nTABLE\n2\nLAYER\n" + layers + "0\nENDTAB\n", blocks, top));
        std::vector<uint64_t> walked(d->Layers.size(), 0);
        d->ForEach(0, true, [&](const TEntityVisit &v) {
            if (v.Entity->Kind == TEntityKind::Line)
                ++walked[size_t(v.Layer)];
            return TWalk::Continue;
        });
        // LayerCounts counts per block without walking, so it must cut the same copies as the
        // walk's cycle and nesting limits.
        EXPECT_EQ(d->LayerCounts(0), walked) << c.name;
    }
}

TEST(CadLoad, AReadableReferenceLoadsAfterManyUnreadableOnes)
{
    QTemporaryDir dir;
    QByteArray blocks, inserts;
    for (int i = 0; i < 10; ++i) {
        const QByteArray name = "BAD" + QByteArray::number(i);
        cadtest::WriteFile(dir.path(), QString::fromLatin1(name + ".dxf"), "not a drawing at all");
        blocks += "0\nBLOCK\n2\n" + name + "\n70\n4\n10\n0\n20\n0\n1\n" + name + ".dxf\n0\nENDBLK\n";
        inserts += Insert(name.constData(), "0", 256);
    }
    blocks += "0\nBLOCK\n2\nGOOD\n70\n4\n10\n0\n20\n0\n1\ngood.dxf\n0\nENDBLK\n";
    cadtest::WriteFile(dir.path(), QStringLiteral("good.dxf"), File({}, {}, Line("0", 1, 0, 0, 3, 4)));
    const QString host =
        cadtest::WriteFile(dir.path(), QStringLiteral("host.dxf"), File({}, blocks, inserts + Insert("GOOD", "0", 256)));
    const TDrawingPtr d = Load(host);
    EXPECT_FALSE(d->Blocks[size_t(d->BlockIndex("BAD9"))].XRefLoaded);
    EXPECT_TRUE(d->Blocks[size_t(d->BlockIndex("GOOD"))].XRefLoaded);
    // The readable reference's line ends at (3, 4), so Top 4 shows it was drawn after ten
    // failures.
    EXPECT_DOUBLE_EQ(d->Extents(0).Top, 4);
}

TEST(CadLoad, MissingFontsAreReportedOncePerFont)
{
    const QByteArray styles = "0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\nA\n3\nromans.shx\n70\n0\n0\nSTYLE\n2\nB\n3\nromans.shx\n"
                              "70\n0\n0\nSTYLE\n2\nC\n3\narial.ttf\n70\n0\n0\nENDTAB\n";
    QStringList asked;
    TLoadOptions o;
    // Returning false leaves the font unresolved; a style still gets a fallback Family.
    o.OnSHXResolve = [&](const QString &style, bool, QString &font) {
        asked << style + QLatin1Char(':') + font;
        return false;
    };
    const TDrawingPtr d = FromText(File(styles, {}, Line("0", 1, 0, 0, 1, 1)), o);
    // A and B both name romans.shx, so only A asks. C's TrueType font is never asked about.
    EXPECT_EQ(asked, QStringList{QStringLiteral("A:romans.shx")});
    ASSERT_EQ(d->TextStyles.size(), 3u);
    EXPECT_FALSE(d->TextStyles[0].Family.isEmpty());
    // The family is the font file's name without its extension.
    EXPECT_EQ(d->TextStyles[2].Family, QStringLiteral("arial"));
}

TEST(CadLoad, EntitiesAddedToALayoutAreWalkedAndBounded)
{
    const TDrawingPtr d = FromText(File({}, {}, Line("0", 1, 0, 0, 1, 1)));
    TEntity e;
    e.Kind = TEntityKind::Polyline;
    e.Flags = ef3D;
    d->AddEntity(0, e, {{0, 0, 1}, {20, 0, 2}, {20, 30, 3}});
    // The added 3D polyline reaches y = 30, so the extents include it.
    EXPECT_DOUBLE_EQ(d->Extents(0).Top, 30);
    EXPECT_EQ(cadtest::KindCounts(*d, 0).at(TEntityKind::Polyline), 1);
}

TEST(CadLoad, LayerCountsFollowEveryEditOfTheDrawing)
{
    // Counts are kept between views of the drawing; an edit must never leave the ones counted before it.
    const QByteArray tables = Section("TABLES", "0\nTABLE\n2\nLAYER\n" + Layer("0", 7) + Layer("X", 1) + "0\nENDTAB\n");
    const TDrawingPtr d = FromText(tables + Section("ENTITIES", Line("X", 1, 0, 0, 1, 1)) + "0\nEOF\n");
    const size_t x = size_t(d->LayerIndex("X")), zero = size_t(d->LayerIndex("0"));
    EXPECT_EQ(d->LayerCounts(0)[x], 1u);
    EXPECT_EQ(d->LayerCounts(0)[x], 1u); // asked again unchanged
    TEntity e;
    e.Kind = TEntityKind::Line;
    e.Layer = int32_t(x);
    // Each add and remove must refresh the counts; an earlier result must not be reused.
    d->AddEntity(0, e, {{0, 0, 0}, {2, 2, 0}});
    EXPECT_EQ(d->LayerCounts(0)[x], 2u);
    e.Layer = int32_t(zero);
    d->AddEntity(0, e, {{0, 0, 0}, {3, 3, 0}});
    EXPECT_EQ(d->LayerCounts(0)[zero], 1u);
    // Entity 0 is the file's line on X, so X falls back to 1.
    EXPECT_TRUE(d->RemoveEntity(0, 0));
    EXPECT_EQ(d->LayerCounts(0)[x], 1u);
    d->Layers[x].Visible = false;
    d->StopReaders(); // a layer switched off: counts stay what the file holds
    EXPECT_EQ(d->LayerCounts(0)[x], 1u);
}

} // namespace
