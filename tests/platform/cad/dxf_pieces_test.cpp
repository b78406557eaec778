// A text DXF's entity section read in pieces on several threads gives the very drawing one thread reads: every
// entity, point, side table, index and count, and the same error for a file that cannot be read. Pieces are made
// small here so that every kind of record meets a piece boundary somewhere.
#include "cad_test_util.h"
#include "drawing_description.h"
#include "support/test_env.h"

#include "platform/cad/load.h"

#include "fixtures/sample_plan_dxf.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>


using namespace cad;

namespace {

// The outcome of one load: the drawing's description, or the error's text.
std::vector<std::string> Outcome(const QByteArray &bytes, size_t pieceBytes, uint64_t maxEntities = 50'000'000)
{
    // A piece size of 0 gives the one-thread read that every split is compared with. Both loads of
    // a comparison share the other options, so a difference in the description comes from how the
    // bytes were split.
    TLoadOptions o;
    o.ParallelPieceBytes = pieceBytes;
    o.MaxEntities = maxEntities;
    o.LoadImages = false;
    o.LoadXRefs = false;
    try {
        // A failed load becomes one item holding the message. It then compares item by item like a
        // description, and a load that fails one way but succeeds the other shows as a difference.
        return cadtest::Describe(*LoadFromMemory(bytes, QStringLiteral("pieces.dxf"), o));
    } catch (const ECADLoadError &e) {
        return {"error " + e.Message().toStdString()};
    }
}

void ExpectSameAsOneThread(const QByteArray &bytes, const std::string &name, uint64_t maxEntities = 50'000'000)
{
    // This is the one-thread baseline. The assertion stops a comparison against an empty outcome,
    // which would pass whatever the pieces gave.
    const std::vector<std::string> one = Outcome(bytes, 0, maxEntities);
    ASSERT_FALSE(one.empty());
    // The sizes run from one byte, which puts a boundary inside every record, up to about a third
    // of the file, which gives roughly three pieces. For a 3000-byte file the last size is 1000. A
    // file under three bytes makes the last size 0, the one-thread read again.
    for (size_t piece : {size_t(1), size_t(97), size_t(700), size_t(5000), size_t(bytes.size() / 3)}) {
        const std::vector<std::string> many = Outcome(bytes, piece, maxEntities);
        // Walks both lists to the first item where they differ, so the failure message shows that
        // item from each side rather than two whole descriptions.
        size_t i = 0;
        while (i < one.size() && i < many.size() && one[i] == many[i])
            ++i;
        // This passes when the one-thread list is a prefix of the pieced one. The size check below
        // catches extra items that the pieces produced.
        EXPECT_EQ(i, one.size()) << name << ", pieces of " << piece << " bytes: first difference at item " << i
                                 << "\n one thread: " << (i < one.size() ? one[i] : "(end)")
                                 << "\n in pieces:  " << (i < many.size() ? many[i] : "(end)");
        EXPECT_EQ(many.size(), one.size()) << name << ", pieces of " << piece;
    }
}

// The script writes the same drawing in three DXF versions, each saved under its version name in
// the working folder. Each loop round adds one of every entity kind, forty rounds in all, so small
// pieces cut each kind at many offsets. The entities under `modern`, along with the image
// definition and paper space, are made only for versions other than R12.
const char *kScript = R"PY(
import ezdxf
for ver in ('R12', 'R2000', 'R2018'):
    doc = ezdxf.new(ver, setup=True)
    modern = ver != 'R12'
    for name, colour in (('WALLS', 1), ('DOORS', 2), ('TEXT', 3), ('OFF', 4)):
        doc.layers.add(name, color=colour)
    blk = doc.blocks.new('DOOR')
    blk.add_line((0, 0), (3, 0))
    blk.add_arc((0, 0), 3, 0, 90)
    blk.add_attdef('TAG', (0, -1), dxfattribs={'height': 0.5})
    msp = doc.modelspace()
    paper = doc.layouts.active_layout() if modern else None
    if modern:
        idef = doc.add_image_def(filename='plan.png', size_in_pixel=(64, 48))
    for i in range(40):
        x = i * 50.0
        msp.add_line((x, 0), (x + 10, 5), dxfattribs={'layer': 'WALLS', 'color': i % 7})
        msp.add_circle((x, 20), 3 + i % 4, dxfattribs={'layer': 'DOORS'})
        msp.add_arc((x, 30), 4, i * 9, 200, dxfattribs={'lineweight': 35})
        msp.add_text('T%d' % i, dxfattribs={'height': 2.5, 'insert': (x, 40), 'layer': 'TEXT'})
        msp.add_polyline2d([(x, 50), (x + 10, 50), (x + 10, 60)], close=i % 2 == 0)
        msp.add_polyline3d([(x, 70, 1), (x + 10, 70, 2), (x + 10, 80, 3)])
        ins = msp.add_blockref('DOOR', (x, 100), dxfattribs={'rotation': i * 5})
        ins.add_attrib('TAG', 'A-%d' % i, (x, 99))
        ins.add_attrib('TAG2', 'B-%d' % i, (x, 98))
        msp.add_blockref('DOOR', (x, 120), dxfattribs={'row_count': 2, 'column_count': 3,
                                                       'row_spacing': 10, 'column_spacing': 20})
        msp.add_solid([(x, -10), (x + 10, -10), (x, -5), (x + 10, -5)])
        msp.add_3dface([(x, -20, 0), (x + 5, -20, 1), (x + 5, -15, 2)])
        msp.add_point((x, -30, 1.5))
        if modern:
            msp.add_lwpolyline([(x, 130, 0), (x + 10, 130, 0.5), (x + 10, 140, 0)], format='xyb', close=i % 3 == 0)
            msp.add_ellipse((x, 150), major_axis=(6, 1), ratio=0.5)
            msp.add_spline([(x, 160), (x + 10, 165), (x + 20, 160), (x + 30, 165)])
            msp.add_mtext('Line %d\\Ptwo' % i, dxfattribs={'char_height': 2, 'insert': (x, 170)})
            h = msp.add_hatch(color=2)
            h.paths.add_polyline_path([(x, 180), (x + 10, 180), (x + 10, 190)], is_closed=True)
            if i % 2:
                h.set_pattern_fill('ANSI31', scale=0.5)
            msp.add_leader([(x, 200), (x + 10, 210), (x + 20, 210)])
            msp.add_wipeout([(x, 220), (x + 10, 220), (x + 10, 230)])
            msp.add_image(idef, insert=(x, 240), size_in_units=(6.4, 4.8))
            msp.add_xline((x, 0), (1, 1))
            paper.add_line((i, 0), (i, 5))
            paper.add_circle((i, 10), 1)
            if i % 10 == 0:
                vp = paper.add_viewport(center=(5 + i, 4), size=(8, 6), view_center_point=(50, 50), view_height=60)
                vp.frozen_layers = ['WALLS', 'TEXT']
    doc.saveas('%s.dxf' % ver)
)PY";

TEST(DxfPieces, DrawingsOfEveryKindReadTheSameInPieces)
{
    // The folder and the files the script writes in it are removed when the test ends.
    QTemporaryDir folder;
    const QString error = cadtest::RunEzdxf(folder.path(), QString::fromLatin1(kScript));
    // The helper returns an empty string on success and otherwise the error text, which is printed
    // here.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (const char *ver : {"R12", "R2000", "R2018"}) {
        QFile f(QDir(folder.path()).filePath(QString::fromLatin1(ver) + QStringLiteral(".dxf")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ver;
        ExpectSameAsOneThread(f.readAll(), ver);
    }
    ExpectSameAsOneThread(tvxlfixtures::SamplePlanDxf(), "sample plan");
    // The fuzz corpus adds files of other shapes, including the binary-form seed.
    const QDir corpus(tvxltest::SourceDir() + QStringLiteral("/fuzz/corpus/dxf"));
    const QStringList files = corpus.entryList({QStringLiteral("*.dxf")}, QDir::Files);
    // An empty or moved corpus folder fails the test, rather than letting the loop below check
    // nothing.
    ASSERT_FALSE(files.isEmpty()) << corpus.path().toStdString();
    for (const QString &name : files) {
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ExpectSameAsOneThread(f.readAll(), name.toStdString());
    }
}

// A release-12 file: one table layer, then `entities` (pairs, each "code\nvalue\n"), then what follows them.
QByteArray R12(const QByteArray &entities, const QByteArray &tail = "  0\nENDSEC\n  0\nEOF\n")
{
    // The header states version AC1009, and the layer table names only layer A. The result ends
    // just after the ENTITIES section opens, so `entities` follows it directly. The default tail
    // closes the section and the file. Other tails make files that end badly.
    return "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
           "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n"
           "  0\nLAYER\n  2\nA\n 70\n0\n 62\n1\n  6\nCONTINUOUS\n  0\nENDTAB\n  0\nENDSEC\n"
           "  0\nSECTION\n  2\nENTITIES\n" +
           entities + tail;
}

// Entity i runs from (i, 0) to (i + 1, 1). For example, Lines(2) gives a line from (0, 0) to (1,
// 1) and one from (1, 0) to (2, 1), each followed by its layer.
QByteArray Lines(int n, const char *layer = "A")
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += "  0\nLINE\n  8\n" + QByteArray(layer) + "\n 10\n" + QByteArray::number(i) + "\n 20\n0\n 11\n" +
               QByteArray::number(i + 1) + "\n 21\n1\n";
    return out;
}

// What pieces cannot settle on their own (a layer no table names, more than 64 unknown kinds, a proxy's graphics
// block, a count over the limit) and files that fail or end early give what one thread gives.
TEST(DxfPieces, FilesPiecesCannotSettleAloneReadTheSame)
{
    // i = 0 and i = 35 both name MADEUP0, so the 70 records use 69 different kind names. That is
    // more than 64, and one name repeats. Each unknown record is followed by two lines.
    QByteArray kinds;
    for (int i = 0; i < 70; ++i)
        kinds += "  0\nMADEUP" + QByteArray::number(i % 35 == 0 ? 0 : i) + "\n  8\nA\n" + Lines(2);
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        uint64_t MaxEntities;
    } cases[] = {
        {"plain lines", R12(Lines(300)), 50'000'000},
        {"a layer no table names", R12(Lines(150) + Lines(1, "NEW") + Lines(150) + Lines(1, "NEWER")), 50'000'000},
        {"70 unknown kinds", R12(kinds), 50'000'000},
        {"a few unknown kinds", R12(Lines(100) + "  0\nMESH\n  8\nA\n" + Lines(100) + "  0\nMESH\n  0\nSURFACE\n" +
                                    Lines(100)),
         50'000'000},
        {"a proxy entity", R12(Lines(100) + "  0\nACAD_PROXY_ENTITY\n  8\nA\n" + Lines(100)), 50'000'000},
        {"over the entity limit", R12(Lines(300)), 250},
        {"a bad group code", R12(Lines(200) + "  x\nLINE\n" + Lines(100)), 50'000'000},
        {"a value missing at the end", R12(Lines(200), "  0\nENDSEC\n  0\n"), 50'000'000},
        {"no ENDSEC and no EOF", R12(Lines(200), ""), 50'000'000},
        {"a bad record after the section", R12(Lines(200), "  0\nENDSEC\n  7\nSECTION\n"), 50'000'000},
        {"blank lines and spaces between records",
         R12(Lines(100) + "\n\n   0  \nLINE\n  8\nA\n 10\n1\n 20\n2\n 11\n3\n 21\n4\n" + Lines(100)), 50'000'000},
        {"blank lines where a piece ends, and a fault after the section that names its line",
         R12(Lines(100) + "\n\n" + Lines(100), "  0\nENDSEC\n  7\nSECTION\n"), 50'000'000},
        {"a polyline cut by no piece",
         R12(Lines(50) + "  0\nPOLYLINE\n  8\nA\n 66\n1\n 70\n1\n" +
             QByteArray("  0\nVERTEX\n  8\nA\n 10\n1\n 20\n2\n 42\n0.5\n").repeated(60) + "  0\nSEQEND\n" + Lines(50)),
         50'000'000},
    };
    // Each case carries its own entity limit, so the "over the entity limit" case fails in both
    // modes, and its message must match too.
    for (const auto &c : cases)
        ExpectSameAsOneThread(c.Bytes, c.Name, c.MaxEntities);
}

} // namespace
