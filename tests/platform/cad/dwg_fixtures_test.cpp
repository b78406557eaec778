// The DWG drawings of the shared fixtures read through the real converter (Node.js and its packages), one process
// per drawing: layers, entity kinds, blocks with attributes, layouts with viewports, extents.
#include "cad_test_util.h"

#include "platform/cad/dwg_reader.h"
#include "platform/cad/load.h"
#include "platform/cad/render.h"
#include "support/test_env.h"

#include <QDir>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <map>
#include <set>

#include <gtest/gtest.h>

using namespace cad;

namespace {

QString FixtureDir()
{
    const QString source = tvxltest::SourceDir();
    return source.isEmpty() ? QString() : QDir(source + QStringLiteral("/../shared/fixtures/dwg")).absolutePath();
}

#define SKIP_WITHOUT_FIXTURES(file)                                                                                 \
    if (FixtureDir().isEmpty() || !QFileInfo::exists(FixtureDir() + QStringLiteral("/") + file))                    \
        GTEST_SKIP() << "DWG fixtures not found (TVXL_SOURCE_DIR/../shared/fixtures/dwg)";

struct TFixture
{
    const char *File;
    int Layers;
    int Lines, Arcs, Polylines, Inserts, Texts, MTexts;
    int Layouts;
};

class DwgFixtures : public ::testing::TestWithParam<TFixture>
{
};

TEST_P(DwgFixtures, ReadThroughTheConverter)
{
    const TFixture f = GetParam();
    SKIP_WITHOUT_FIXTURES(f.File);
    const TDrawingPtr d = Load(FixtureDir() + QLatin1Char('/') + QLatin1String(f.File));
    EXPECT_EQ(d->Format, QStringLiteral("DWG"));
    std::map<TEntityKind, int> k = cadtest::KindCounts(*d, 0);
    EXPECT_EQ(int(d->Layers.size()), f.Layers);
    EXPECT_EQ(k[TEntityKind::Line], f.Lines);
    EXPECT_EQ(k[TEntityKind::Arc], f.Arcs);
    EXPECT_EQ(k[TEntityKind::Polyline], f.Polylines);
    EXPECT_EQ(k[TEntityKind::Insert], f.Inserts);
    EXPECT_EQ(k[TEntityKind::Text], f.Texts);
    EXPECT_EQ(k[TEntityKind::MText], f.MTexts);
    EXPECT_EQ(int(d->Layouts.size()), f.Layouts);
    ASSERT_FALSE(d->Layouts.empty());
    EXPECT_TRUE(d->Layouts[0].IsModel);
    const TFRect r = d->Extents(0);
    EXPECT_LT(r.Left, r.Right);
}

INSTANTIATE_TEST_SUITE_P(All, DwgFixtures,
                         ::testing::Values(TFixture{"Arc.dwg", 1, 0, 1, 0, 0, 0, 0, 3},
                                           TFixture{"HatchG.dwg", 1, 0, 0, 2, 0, 0, 0, 3},
                                           TFixture{"Polyline.dwg", 1, 0, 0, 1, 0, 0, 0, 3},
                                           TFixture{"example_r14.dwg", 5, 9, 2, 14, 10, 2, 3, 3},
                                           TFixture{"example_2000.dwg", 5, 9, 2, 14, 10, 2, 3, 3},
                                           TFixture{"example_2007.dwg", 5, 9, 2, 14, 10, 2, 3, 3},
                                           TFixture{"sample_2018.dwg", 2, 3, 0, 1, 0, 1, 0, 3}),
                         [](const ::testing::TestParamInfo<TFixture> &info) {
                             std::string name = info.param.File;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// The arc of Arc.dwg: its centre and radius as the drawing stores them, its extents those of the arc alone.
TEST(DwgFixtureDetails, ArcAndTheRichDrawing)
{
    SKIP_WITHOUT_FIXTURES("Arc.dwg");
    const TDrawingPtr arc = Load(FixtureDir() + QStringLiteral("/Arc.dwg"));
    const TBlock &model = arc->Blocks[size_t(arc->Layouts[0].Block)];
    ASSERT_EQ(model.Curves.size(), 1u);
    EXPECT_NEAR(model.Curves[0].Radius, 8.293098252883262, 1e-9);
    EXPECT_NEAR(model.Points[model.Entities[0].First].X, -18.19331722931173, 1e-9);
    const TFRect r = arc->Extents(0);
    EXPECT_LE(r.Right - r.Left, 2 * 8.2931 + 1e-6);

    // The drawing with every kind: XLINE and RAY read but left out of the extents, attributes under their inserts,
    // a paper layout with its viewports, blocks by name.
    SKIP_WITHOUT_FIXTURES("example_2000.dwg");
    const TDrawingPtr d = Load(FixtureDir() + QStringLiteral("/example_2000.dwg"));
    auto k = cadtest::KindCounts(*d, 0);
    EXPECT_EQ(k[TEntityKind::XLine], 1);
    EXPECT_EQ(k[TEntityKind::Ray], 1);
    EXPECT_EQ(k[TEntityKind::Attrib], 2);
    EXPECT_EQ(k[TEntityKind::Dimension], 9);
    EXPECT_EQ(k[TEntityKind::Hatch], 1);
    // Kinds drawn through what they are made of: a table's block, a multileader's line and text, a multiline's
    // two lines (polylines), a tolerance's text; a pattern hatch with its two line families.
    EXPECT_EQ(k[TEntityKind::Table], 1);
    EXPECT_EQ(k[TEntityKind::Leader], 1);
    const TBlock &rich = d->Blocks[size_t(d->Layouts[0].Block)];
    ASSERT_EQ(rich.Hatches.size(), 1u);
    EXPECT_FALSE(rich.Hatches[0].Solid);
    EXPECT_EQ(rich.Hatches[0].Pattern, QStringLiteral("ANGLE"));
    EXPECT_EQ(rich.Hatches[0].Lines.size(), 2u);
    for (const char *drawn : {"ACAD_TABLE", "MULTILEADER", "MLINE", "TOLERANCE", "HATCH", "LEADER"})
        EXPECT_EQ(d->SkippedKinds.count(QString::fromLatin1(drawn)), 0u) << drawn;
    EXPECT_EQ(k[TEntityKind::Wipeout], 2);
    EXPECT_EQ(d->Version, QStringLiteral("AC1015"));
    EXPECT_EQ(d->Units, 4); // millimetres, from the header
    EXPECT_EQ(d->LoadNotes, QStringList{QStringLiteral("read code 64")});
    EXPECT_GE(d->BlockIndex("bloko"), 0);
    const TFRect e = d->Extents(0);
    // The drawing holds a block inserted at a scale of 3256, some 4e6 units wide; an XLINE would make it endless.
    EXPECT_LT(e.Right - e.Left, 1e8);
    int viewports = 0;
    for (size_t i = 1; i < d->Layouts.size(); ++i)
        viewports += cadtest::KindCounts(*d, int(i))[TEntityKind::Viewport];
    EXPECT_GE(viewports, 1);
    EXPECT_EQ(d->Layouts[1].Name, QStringLiteral("Layout1"));
}


// Colours as the files state them, resolved as the model is drawn (inserts and dimensions expanded): by layer, by
// block, ACI and true colour. The numbers are the converter's raw records of each entity, read apart from this
// mapping.
TEST(DwgFixtureDetails, EntitiesHaveTheFilesColours)
{
    SKIP_WITHOUT_FIXTURES("HatchG.dwg");
    const struct
    {
        const char *File;
        TEntityKind Kind;
        const char *Layer;
        std::set<int32_t> Colours;
    } cases[] = {
        // One outline by layer (layer 0: 7), one of true colour 0x1AE464 (its index, 112, is the nearest ACI only).
        {"HatchG.dwg", TEntityKind::Polyline, "0", {7, kTrueColour | 0x1AE464}},
        {"HatchG.dwg", TEntityKind::Hatch, "0", {7, 112}},
        // A line of ACI 3 on a yellow layer, the rest by layer.
        {"sample_2018.dwg", TEntityKind::Line, "Tavolo 1", {3}},
        {"sample_2018.dwg", TEntityKind::Circle, "Tavolo 1", {2}},
        {"sample_2018.dwg", TEntityKind::Line, "0", {7}},
        // Everything by layer (yellow and cyan layers); the dimensions' lines by block, so in their dimension's
        // colour, which is by layer too.
        {"example_2000.dwg", TEntityKind::Polyline, "Tavolo 2", {2}},
        {"example_2000.dwg", TEntityKind::Polyline, "Tavolo 3", {4}},
        {"example_2000.dwg", TEntityKind::Line, "Tavolo 3", {4}},
        {"example_2000.dwg", TEntityKind::Arc, "Tavolo 2", {2}},
    };
    std::map<std::string, TDrawingPtr> read; // each drawing converted once
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.File) + " " + c.Layer + " " + std::to_string(int(c.Kind)));
        TDrawingPtr &d = read[c.File];
        if (!d)
            d = Load(FixtureDir() + QLatin1Char('/') + QLatin1String(c.File));
        const int layer = d->LayerIndex(QString::fromUtf8(c.Layer));
        ASSERT_GE(layer, 0);
        std::set<int32_t> seen;
        d->ForEach(0, true, [&](const TEntityVisit &v) {
            if (v.Entity->Kind == c.Kind && v.Layer == layer)
                seen.insert(v.Colour);
            return TWalk::Continue;
        });
        EXPECT_EQ(seen, c.Colours);
    }

    // Drawn in colour: the yellow layer and the green line show; in black and white neither does.
    const TDrawingPtr d = read["sample_2018.dwg"];
    for (const bool colour : {true, false}) {
        d->Display.Colour = colour;
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            DrawRect(p, *d, d->DrawnExtents(0), QRectF(0, 0, 600, 400));
        }
        std::set<QRgb> inks;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inks.insert(image.pixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(inks.count(0xFFFF00), colour ? 1u : 0u) << colour;
        EXPECT_EQ(inks.count(0x00FF00), colour ? 1u : 0u) << colour;
    }
}


// What a drawing opens fitted to: the model's drawn extents, against the extremes of the points in the converter's
// raw records of each drawing (worked out apart from this mapping). example_2000.dwg holds a block inserted at a
// scale of 3256.5 by -1843.5 (an insert of "bloko" at the origin, turned 311 degrees) whose lines reach 2.7 million
// units from the rest; the file's own $EXTMIN and $EXTMAX (the box below) say the same, so that is the drawing's,
// not a misreading.
TEST(DwgFixtureDetails, TheModelFitsItsDrawnGeometry)
{
    SKIP_WITHOUT_FIXTURES("Polyline.dwg");
    const struct
    {
        const char *File;
        double Left, Bottom, Right, Top;
        bool Texts; // their boxes are estimated: the fit holds the points and is less than twice as large
    } cases[] = {
        {"Polyline.dwg", 9.005348630852552, 2.2124385553025974, 20.782608312795347, 14.726686513537828, false},
        {"HatchG.dwg", 6.923665473029354, 13.737320761260037, 23.30507581063037, 20.18297447033713, false},
        {"example_2000.dwg", -2680430.068109198, -1672547.1795475574, 860276.0217899824, 1053820.5150690218, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        const TDrawingPtr d = Load(FixtureDir() + QLatin1Char('/') + QLatin1String(c.File));
        const TFRect r = d->DrawnExtents(0);
        const double tolerance = 1e-9 * std::max(1.0, std::abs(c.Left) + std::abs(c.Top));
        if (c.Texts) {
            EXPECT_LE(r.Left, c.Left);
            EXPECT_LE(r.Bottom, c.Bottom);
            EXPECT_GE(r.Right, c.Right);
            EXPECT_GE(r.Top, c.Top);
            EXPECT_LT(r.Right - r.Left, 2 * (c.Right - c.Left));
            EXPECT_LT(r.Top - r.Bottom, 2 * (c.Top - c.Bottom));
        } else {
            EXPECT_NEAR(r.Left, c.Left, tolerance);
            EXPECT_NEAR(r.Bottom, c.Bottom, tolerance);
            EXPECT_NEAR(r.Right, c.Right, tolerance);
            EXPECT_NEAR(r.Top, c.Top, tolerance);
        }
    }
}

} // namespace
