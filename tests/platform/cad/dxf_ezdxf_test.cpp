// DXF files written by ezdxf (another program's writer, so our reader is not tested against itself): three releases,
// text and binary, every entity kind we read, read back against what the script wrote.
#include "cad_test_util.h"

#include "platform/cad/load.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cmath>

using namespace cad;

namespace {

// The script builds one drawing per release and saves it twice, as text and as binary, which makes
// the six files the test parameters name. Entities, layouts and images that Release 12 lacks are
// added only when `modern` is true. The image definition names plan.png, which the suite writes
// before running this. doc.units is read back as Units, and the layer colours and flags are
// checked by the layer test.
const char *kScript = R"PY(
import ezdxf, math
from ezdxf.enums import TextEntityAlignment

def build(ver):
    doc = ezdxf.new(ver, setup=True)
    modern = ver != 'R12'
    if modern:
        doc.units = 1
    doc.layers.add('WALLS', color=1)
    doc.layers.add('HIDDEN', color=3).off()
    doc.layers.add('FROZEN', color=4).freeze()
    doc.layers.add('DASH', color=5, linetype='DASHED')
    msp = doc.modelspace()
    msp.add_line((1, 2, 0), (11, 2, 0), dxfattribs={'layer': 'WALLS'})
    msp.add_line((0, 0), (5, 5), dxfattribs={'layer': 'HIDDEN'})
    msp.add_line((0, 5), (5, 0), dxfattribs={'layer': 'FROZEN'})
    msp.add_line((0, 10), (20, 10), dxfattribs={'layer': 'DASH'})
    msp.add_point((3, 4, 1.5))
    msp.add_circle((20, 20), 5)
    msp.add_arc((40, 20), 4, 0, 90)
    msp.add_text('Room 101', dxfattribs={'height': 2.5, 'insert': (30, 30)})
    msp.add_solid([(0, -10), (10, -10), (0, -5), (10, -5)])
    msp.add_trace([(20, -10), (30, -10), (20, -5), (30, -5)])
    msp.add_3dface([(40, -10, 0), (50, -10, 1), (50, -5, 2), (40, -5, 3)])
    msp.add_polyline2d([(0, 50), (10, 50), (10, 60)], close=True)
    msp.add_polyline3d([(0, 70, 1), (10, 70, 2), (10, 80, 3)])
    blk = doc.blocks.new('DOOR')
    blk.add_line((0, 0), (3, 0))
    blk.add_arc((0, 0), 3, 0, 90)
    blk.add_attdef('TAG', (0, -1), dxfattribs={'height': 0.5})
    ins = msp.add_blockref('DOOR', (100, 100), dxfattribs={'rotation': 90, 'xscale': 2, 'yscale': 2})
    ins.add_attrib('TAG', 'A-101', (100, 99))
    outer = doc.blocks.new('PAIR')
    outer.add_blockref('DOOR', (0, 0))
    outer.add_blockref('DOOR', (10, 0))
    msp.add_blockref('PAIR', (200, 0))
    msp.add_blockref('DOOR', (300, 0), dxfattribs={'row_count': 2, 'column_count': 3,
                                                   'row_spacing': 10, 'column_spacing': 20})
    dim = msp.add_linear_dim(base=(0, 120), p1=(0, 110), p2=(30, 110))
    dim.render()
    if modern:
        msp.add_ellipse((60, 20), major_axis=(6, 0), ratio=0.5)
        msp.add_lwpolyline([(0, 30, 0), (10, 30, 1), (10, 40, 0)], format='xyb', close=False)
        msp.add_spline([(0, 90), (10, 95), (20, 90), (30, 95)])
        msp.add_mtext('Line one\\PLine {\\fArial|b1;two}', dxfattribs={'char_height': 2, 'insert': (60, 60)})
        h = msp.add_hatch(color=2)
        h.paths.add_polyline_path([(70, 0), (80, 0), (80, 10), (70, 10)], is_closed=True)
        p = msp.add_hatch(color=3)
        p.paths.add_polyline_path([(90, 0), (100, 0), (100, 10), (90, 10)], is_closed=True)
        p.set_pattern_fill('ANSI31', scale=0.5)
        msp.add_leader([(0, 140), (10, 150), (20, 150)])
        msp.add_xline((0, 0), (1, 1))
        msp.add_ray((0, 0), (1, 0))
        msp.add_wipeout([(120, 0), (130, 0), (130, 10), (120, 10)])
        idef = doc.add_image_def(filename='plan.png', size_in_pixel=(64, 48))
        msp.add_image(idef, insert=(140, 0), size_in_units=(6.4, 4.8))
        msp.add_text('caf\u00e9 \u00d8 \u4e2d', dxfattribs={'height': 1, 'insert': (0, 200)})
        sheet = doc.layouts.new('Sheet A')
        vp = sheet.add_viewport(center=(5, 4), size=(8, 6), view_center_point=(50, 50), view_height=60)
        vp.frozen_layers = ['WALLS']
        sheet.add_line((0, 0), (10, 0))
    return doc

for ver in ('R12', 'R2000', 'R2018'):
    doc = build(ver)
    doc.saveas('%s.dxf' % ver)
    doc.saveas('%s_bin.dxf' % ver, fmt='bin')
)PY";

// The parameter is a file's base name without ".dxf". One temporary folder and one run of the
// script serve every parameter of the suite.
class DxfEzdxf : public ::testing::TestWithParam<const char *>
{
protected:
    // Runs once before the suite's tests. The 64 × 48 PNG must exist before the script runs, so
    // that the image test can find its definition Loaded with a width of 64. The script's error is
    // kept in sError rather than asserted, and each test asserts it is empty first.
    static void SetUpTestSuite()
    {
        sFolder = new QTemporaryDir;
        QImage png(64, 48, QImage::Format_RGB32);
        png.fill(Qt::red);
        png.save(QDir(sFolder->path()).filePath(QStringLiteral("plan.png")));
        sError = cadtest::RunEzdxf(sFolder->path(), QString::fromLatin1(kScript));
    }
    // Deleting the QTemporaryDir removes the folder and the files in it; the pointer is reset so
    // no test can reach a deleted folder.
    static void TearDownTestSuite()
    {
        delete sFolder;
        sFolder = nullptr;
    }
    // Appends ".dxf" to the parameter, so "R2000_bin" opens R2000_bin.dxf, the name the script's
    // binary save gave it.
    TDrawingPtr load()
    {
        return Load(QDir(sFolder->path()).filePath(QString::fromLatin1(GetParam()) + QStringLiteral(".dxf")));
    }
    static QTemporaryDir *sFolder;
    static QString sError;
};
QTemporaryDir *DxfEzdxf::sFolder = nullptr;
QString DxfEzdxf::sError;

// Returns the first entity of the kind at the layout's own level, or null when there is none. It
// passes false where the walks below that follow inserts into blocks pass true, and stops the walk
// as soon as it finds a match.
const TEntity *firstOf(const TCADDrawing &d, TEntityKind kind, int layout = 0)
{
    const TEntity *found = nullptr;
    d.ForEach(layout, false, [&](const TEntityVisit &v) {
        if (v.Entity->Kind != kind)
            return TWalk::Continue;
        found = v.Entity;
        return TWalk::Stop;
    });
    return found;
}

// Layout 0 is the model (the modern test asserts IsModel), and its Block indexes Blocks.
const TBlock &modelBlock(const TCADDrawing &d) { return d.Blocks[size_t(d.Layouts[0].Block)]; }

TEST_P(DxfEzdxf, LayersKeepColourVisibilityFrozenAndLineType)
{
    ASSERT_TRUE(sError.isEmpty()) << sError.toStdString();
    const TDrawingPtr d = load();
    // at() throws for a name LayerIndex cannot find, since -1 cast to size_t is far out of range,
    // so a missing layer fails the test instead of reading past the vector.
    const auto layer = [&](const char *name) { return d->Layers.at(size_t(d->LayerIndex(QLatin1String(name)))); };
    EXPECT_EQ(layer("WALLS").Colour, 1);
    EXPECT_EQ(layer("WALLS").WindowsColour(), 0x0000FFu);
    EXPECT_TRUE(layer("WALLS").Visible);
    EXPECT_FALSE(layer("HIDDEN").Visible);
    EXPECT_TRUE(layer("FROZEN").Frozen);
    // A negative LineType would mean the layer has none, so it is checked before indexing
    // LineTypes.
    ASSERT_GE(layer("DASH").LineType, 0);
    EXPECT_GT(d->LineTypes[size_t(layer("DASH").LineType)].Dashes.size(), 1u);
    // WALLS holds the script's first line, so it is marked in use.
    EXPECT_TRUE(layer("WALLS").InUse);
    // Layers are in file order with layer 0 first.
    EXPECT_EQ(d->Layers.front().Name, QStringLiteral("0"));
}

TEST_P(DxfEzdxf, GeometryReadsBackAsWritten)
{
    ASSERT_TRUE(sError.isEmpty()) << sError.toStdString();
    const TDrawingPtr d = load();
    const TBlock &m = modelBlock(*d);
    const TEntity *line = firstOf(*d, TEntityKind::Line);
    ASSERT_TRUE(line);
    EXPECT_EQ(m.PointsOf(*line)[0], (TFPoint{1, 2, 0}));
    EXPECT_EQ(m.PointsOf(*line)[1], (TFPoint{11, 2, 0}));
    EXPECT_EQ(d->Layers[size_t(line->Layer)].Name, QStringLiteral("WALLS"));

    const TEntity *point = firstOf(*d, TEntityKind::Point);
    ASSERT_TRUE(point);
    EXPECT_EQ(m.PointsOf(*point)[0], (TFPoint{3, 4, 1.5}));

    const TEntity *circle = firstOf(*d, TEntityKind::Circle);
    ASSERT_TRUE(circle);
    EXPECT_DOUBLE_EQ(m.Curves[circle->Data].Radius, 5);
    // 144 segments per turn: 145 points, the last back at the first.
    const auto outline = d->Outline(m, *circle);
    // The circle at (20, 20) with radius 5 starts at angle 0, so both the first and the closing
    // point have X = 20 + 5 = 25.
    ASSERT_EQ(outline.size(), 145u);
    EXPECT_NEAR(outline.front().X, 25, 1e-9);
    EXPECT_NEAR(outline.back().X, 25, 1e-9);

    const TEntity *arc = firstOf(*d, TEntityKind::Arc);
    ASSERT_TRUE(arc);
    const auto arcPts = d->Outline(m, *arc);
    // The arc of radius 4 about (40, 20) runs from 0 to 90 degrees. A quarter of 144 segments is
    // 36, and the arc ends at (40, 20 + 4).
    EXPECT_EQ(arcPts.size(), 37u); // a quarter turn: 36 segments
    EXPECT_NEAR(arcPts.back().X, 40, 1e-9);
    EXPECT_NEAR(arcPts.back().Y, 24, 1e-9);

    const TEntity *text = firstOf(*d, TEntityKind::Text);
    ASSERT_TRUE(text);
    EXPECT_EQ(m.Texts[text->Data].Text, QStringLiteral("Room 101"));
    EXPECT_DOUBLE_EQ(m.Texts[text->Data].Height, 2.5);

    const TEntity *solid = firstOf(*d, TEntityKind::Solid);
    ASSERT_TRUE(solid);
    EXPECT_EQ(solid->Count, 4u);
    const TEntity *face = firstOf(*d, TEntityKind::Face3D);
    ASSERT_TRUE(face);
    // The 3DFACE keeps a separate Z for each corner; the fourth was written as (40, -5, 3).
    EXPECT_EQ(m.PointsOf(*face)[3], (TFPoint{40, -5, 3}));

    // The modern files also hold an LWPOLYLINE read as a Polyline, but it is neither closed nor
    // 3D. The counts therefore stay at one closed 2D polyline and one 3D polyline in every
    // release.
    int closedPolylines = 0, polylines3d = 0;
    d->ForEach(0, false, [&](const TEntityVisit &v) {
        if (v.Entity->Kind == TEntityKind::Polyline) {
            closedPolylines += (v.Entity->Flags & efClosed) != 0;
            polylines3d += (v.Entity->Flags & ef3D) != 0;
        }
        return TWalk::Continue;
    });
    EXPECT_EQ(closedPolylines, 1);
    EXPECT_EQ(polylines3d, 1);
}

TEST_P(DxfEzdxf, InsertsCarryAttributesNestingAndArrays)
{
    ASSERT_TRUE(sError.isEmpty()) << sError.toStdString();
    const TDrawingPtr d = load();
    const TBlock &m = modelBlock(*d);
    const TEntity *attrib = firstOf(*d, TEntityKind::Attrib);
    ASSERT_TRUE(attrib);
    EXPECT_EQ(m.Texts[attrib->Data].Tag, QStringLiteral("TAG"));
    EXPECT_EQ(m.Texts[attrib->Data].Text, QStringLiteral("A-101"));
    // The first insert in the model is the DOOR at (100, 100), which was added before PAIR and the
    // array.
    const TEntity *insert = firstOf(*d, TEntityKind::Insert);
    ASSERT_TRUE(insert);
    const TInsert &ins = m.Inserts[insert->Data];
    EXPECT_EQ(d->Blocks[size_t(ins.Block)].Name, QStringLiteral("DOOR"));
    EXPECT_EQ(ins.AttribCount, 1u);
    EXPECT_EQ(&m.Entities[ins.FirstAttrib], attrib);

    // The rotated, scaled door's line end (3, 0) lands at (100, 106).
    bool found = false;
    // Trace: the door's line ends at (3, 0); scaled by 2 it becomes (6, 0); rotated 90 degrees it
    // becomes (0, 6); moved to the insert it becomes (100, 106).
    d->ForEach(0, true, [&](const TEntityVisit &v) {
        if (v.Insert == insert && v.Entity->Kind == TEntityKind::Line) {
            const TFPoint p = v.Transform.Apply(v.Block->PointsOf(*v.Entity)[1]);
            EXPECT_NEAR(p.X, 100, 1e-9);
            EXPECT_NEAR(p.Y, 106, 1e-9);
            found = true;
        }
        return TWalk::Continue;
    });
    EXPECT_TRUE(found);

    // PAIR holds two doors; the array six: lines of doors seen through the walk.
    int pairLines = 0, arrayLines = 0;
    d->ForEach(0, true, [&](const TEntityVisit &v) {
        // v.Insert is the layout-level insert the walk came through, since its Data indexes the
        // model's Inserts. Lines inside the nested DOORs of PAIR are therefore counted under PAIR.
        if (v.Entity->Kind == TEntityKind::Line && v.Insert && v.Insert != insert) {
            const TInsert &outer = m.Inserts[v.Insert->Data];
            (d->Blocks[size_t(outer.Block)].Name == QLatin1String("PAIR") ? pairLines : arrayLines)++;
        }
        return TWalk::Continue;
    });
    EXPECT_EQ(pairLines, 2);
    EXPECT_GE(arrayLines, 6); // six copies, plus lines of the dimension's block
    // PAIR holds nothing but two DOOR inserts, so its expanded count is exactly twice DOOR's,
    // whatever DOOR holds.
    EXPECT_EQ(d->ExpandedCount(d->BlockIndex(QStringLiteral("PAIR"))), 2u * d->ExpandedCount(d->BlockIndex(QStringLiteral("DOOR"))));

    const TEntity *dim = firstOf(*d, TEntityKind::Dimension);
    ASSERT_TRUE(dim);
    // render() gave the dimension a block of its own, and the dimension's record in Inserts points
    // to it.
    EXPECT_GE(m.Inserts[dim->Data].Block, 0);
}

// A separate fixture, so that only the releases that have the modern entities are run against this
// test.
class DxfEzdxfModern : public DxfEzdxf
{
};

TEST_P(DxfEzdxfModern, EntitiesLayoutsAndImages)
{
    ASSERT_TRUE(sError.isEmpty()) << sError.toStdString();
    const TDrawingPtr d = load();
    const TBlock &m = modelBlock(*d);
    EXPECT_EQ(d->Units, 1);
    const auto counts = cadtest::KindCounts(*d, 0);
    // A kind missing from the counts compares as 0, and its number is printed, so an absent kind
    // fails with its name.
    for (TEntityKind k : {TEntityKind::Ellipse, TEntityKind::Spline, TEntityKind::MText, TEntityKind::Leader,
                          TEntityKind::XLine, TEntityKind::Ray, TEntityKind::Wipeout, TEntityKind::Image})
        EXPECT_EQ(counts.count(k) ? counts.at(k) : 0, 1) << int(k);
    // One hatch is solid and one is patterned.
    EXPECT_EQ(counts.at(TEntityKind::Hatch), 2);

    const TEntity *mtext = firstOf(*d, TEntityKind::MText);
    // \P becomes a line break, and the braced group drops its font codes and keeps only "two".
    EXPECT_EQ(m.Texts[mtext->Data].Text, QStringLiteral("Line one\nLine two"));

    // The bulged vertex becomes a half circle of 72 segments.
    const TEntity *poly = nullptr;
    d->ForEach(0, false, [&](const TEntityVisit &v) {
        // More than ten points picks the bulged LWPOLYLINE over the three-point 2D polyline, and
        // the ef3D test excludes the 3D polyline.
        if (v.Entity->Kind == TEntityKind::Polyline && v.Entity->Count > 10 && !(v.Entity->Flags & ef3D))
            poly = v.Entity;
        return poly ? TWalk::Stop : TWalk::Continue;
    });
    ASSERT_TRUE(poly);
    // Trace: the bulge of 1 on (10, 30) bends the segment to (10, 40) into a half circle about
    // (10, 35). The count is the point (0, 30), then the 72 segments ending at (10, 40) as points
    // 1 to 73, giving 74 in all. Point 1 + 36 is the one furthest out, at X = 10 + 5.
    EXPECT_EQ(poly->Count, 1u + 72u + 1u);
    EXPECT_NEAR(m.PointsOf(*poly)[37].X, 15, 1e-9); // half way round: (15, 35)

    int pattern = 0;
    d->ForEach(0, false, [&](const TEntityVisit &v) {
        // Only the ANSI31 hatch is not Solid, and its pattern at scale 0.5 must still produce
        // lines.
        if (v.Entity->Kind == TEntityKind::Hatch && !m.Hatches[v.Entity->Data].Solid) {
            ++pattern;
            EXPECT_EQ(m.Hatches[v.Entity->Data].Pattern, QStringLiteral("ANSI31"));
            EXPECT_FALSE(m.Hatches[v.Entity->Data].Lines.empty());
        }
        return TWalk::Continue;
    });
    EXPECT_EQ(pattern, 1);

    const TEntity *image = firstOf(*d, TEntityKind::Image);
    const TImage &im = m.Images[image->Data];
    ASSERT_GE(im.Definition, 0);
    // The definition keeps plan.png as its file name, and the picture loaded from the PNG the
    // suite wrote is 64 wide.
    EXPECT_TRUE(d->ImageDefs[size_t(im.Definition)].FileName.endsWith(QLatin1String("plan.png")));
    EXPECT_TRUE(d->ImageDefs[size_t(im.Definition)].Loaded);
    EXPECT_EQ(d->ImageDefs[size_t(im.Definition)].Picture.width(), 64);

    // Layouts: the model first, then "Sheet A" (ezdxf's default Layout1 stays beside it).
    ASSERT_GE(d->Layouts.size(), 2u);
    EXPECT_TRUE(d->Layouts[0].IsModel);
    // The sheet is found by name, because the default Layout1 also exists. It must come after the
    // model at index 0.
    int sheet = -1;
    for (size_t i = 0; i < d->Layouts.size(); ++i)
        if (d->Layouts[i].Name == QLatin1String("Sheet A"))
            sheet = int(i);
    ASSERT_GT(sheet, 0);
    EXPECT_FALSE(d->Layouts[size_t(sheet)].Empty);
    const TBlock &paper = d->Blocks[size_t(d->Layouts[size_t(sheet)].Block)];
    const TViewport *vp = nullptr;
    // The viewport with Id 1 is skipped; the one add_viewport made has the view height and width
    // the script gave it.
    for (const TEntity &e : paper.Entities)
        if (e.Kind == TEntityKind::Viewport && paper.Viewports[e.Data].Id != 1)
            vp = &paper.Viewports[e.Data];
    ASSERT_TRUE(vp);
    EXPECT_DOUBLE_EQ(vp->ViewHeight, 60);
    EXPECT_DOUBLE_EQ(vp->Width, 8);
    ASSERT_EQ(vp->FrozenLayers.size(), 1u);
    // Frozen layers are kept as indexes into Layers.
    EXPECT_EQ(d->Layers[size_t(vp->FrozenLayers[0])].Name, QStringLiteral("WALLS"));
    EXPECT_EQ(d->CurrentLayout, 0); // $TILEMODE 1: the model

    // Non-ASCII text: UTF-8 from 2007 on, code page and \U+ escapes before.
    bool unicode = false;
    // The drawing holds several texts, so the one with the accented, Latin and CJK characters is
    // searched for among all of them.
    for (const TText &t : m.Texts)
        unicode |= t.Text == QString::fromUtf8("caf\u00e9 \u00d8 \u4e2d");
    EXPECT_TRUE(unicode);

    // Extents leave the construction line and the ray out.
    const TFRect ext = d->Extents(0);
    // The image at x = 140 lies beyond 140 on the right, but the right edge stays finite and under
    // 1000, which the unbounded XLINE and RAY would exceed.
    EXPECT_GT(ext.Right, 140);
    EXPECT_LT(ext.Right, 1000);
}

// All six files are read for the releases' shared entities.
INSTANTIATE_TEST_SUITE_P(Releases, DxfEzdxf,
                         ::testing::Values("R12", "R12_bin", "R2000", "R2000_bin", "R2018", "R2018_bin"));
// Release 12 has none of the entities, layouts or images of this case.
INSTANTIATE_TEST_SUITE_P(Releases, DxfEzdxfModern, ::testing::Values("R2000", "R2000_bin", "R2018", "R2018_bin"));

} // namespace

namespace {

// The unit the CAD unit window proposes: what the file says, read from a centimetre plan, and each code's family,
// name and size; DWF sheets are in hundredths of an inch; a file that says nothing proposes nothing.
TEST(CadFileUnit, TheFileStatesItsDrawingUnit)
{
    QTemporaryDir dir;
    // $INSUNITS 5 is the code this test expects to read as centimetres.
    const QString error = cadtest::RunEzdxf(dir.path(), QStringLiteral("import ezdxf\n"
                                                                       "doc = ezdxf.new('R2010')\n"
                                                                       "doc.header['$INSUNITS'] = 5\n"
                                                                       "doc.modelspace().add_line((0, 0), (450, 320))\n"
                                                                       "doc.saveas('cm.dxf')\n"));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    TFileUnit u;
    const TDrawingPtr plan = Load(QDir(dir.path()).filePath(QStringLiteral("cm.dxf")));
    // FileUnit returns false when the file proposes no unit, so the result must be true before u
    // is read.
    ASSERT_TRUE(FileUnit(*plan, u));
    EXPECT_EQ(u.Family, 2);
    EXPECT_EQ(u.Name, QStringLiteral("centimeter"));
    EXPECT_DOUBLE_EQ(u.RealPerUnit, 0.01);

    // RealPerUnit is measured in feet for family 1 and in metres for family 2: an inch is 1/12 and
    // a millimetre 0.001. Codes 10 and 14 have no name but still have a size.
    const struct
    {
        int Code, Family;
        const char *Name;
        double Real;
    } cases[] = {{1, 1, "inch", 1.0 / 12}, {2, 1, "foot", 1}, {4, 2, "millimeter", 0.001}, {6, 2, "meter", 1},
                 {10, 1, "unknown", 3}, {14, 2, "unknown", 0.1}};
    // The drawing is built by hand; only Format and Units are set for FileUnit to choose by.
    TCADDrawing d;
    d.Format = QStringLiteral("DXF");
    for (const auto &c : cases) {
        d.Units = c.Code;
        ASSERT_TRUE(FileUnit(d, u)) << c.Code;
        EXPECT_EQ(u.Family, c.Family) << c.Code;
        EXPECT_EQ(u.Name, QLatin1String(c.Name)) << c.Code;
        EXPECT_DOUBLE_EQ(u.RealPerUnit, c.Real) << c.Code;
    }
    // Zero, negative and out-of-range codes propose nothing.
    for (int none : {0, -1, 99}) {
        d.Units = none;
        EXPECT_FALSE(FileUnit(d, u)) << none;
    }
    // Units is still 99 from the loop, yet DWF proposes a unit: DWF is chosen by Format alone.
    d.Format = QStringLiteral("DWF");
    ASSERT_TRUE(FileUnit(d, u));
    EXPECT_EQ(u.Family, 1);
    // A hundredth of an inch is 1/1200 of a foot.
    EXPECT_DOUBLE_EQ(u.RealPerUnit * 12 * 100, 1); // a hundredth of an inch
}

} // namespace
