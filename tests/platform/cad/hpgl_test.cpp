// HP-GL and HP-GL/2 plot files written by hand: pens as layers, millimetres of paper, encoded polylines, the PCL job
// around a plot, pages as layouts, and what is not a plot.
#include "cad_test_util.h"

#include "platform/cad/load.h"

#include <gtest/gtest.h>

using namespace cad;

namespace {

TDrawingPtr Plot(const QByteArray &bytes) { return LoadFromMemory(bytes, QStringLiteral("plot.plt")); }

std::vector<TFPoint> PointsOfKind(const TCADDrawing &d, TEntityKind kind, int layout = 0, int nth = 0)
{
    std::vector<TFPoint> pts;
    d.ForEach(layout, false, [&](const TEntityVisit &v) {
        if (v.Entity->Kind != kind || nth-- > 0)
            return TWalk::Continue;
        pts = d.Outline(*v.Block, *v.Entity);
        return TWalk::Stop;
    });
    return pts;
}

// Encodes numbers as an HP-GL/2 encoded polyline does in base 64.
QByteArray Encode(long long n)
{
    unsigned long long v = n < 0 ? (unsigned long long)(-n) * 2 + 1 : (unsigned long long)n * 2;
    QByteArray out;
    while (v >= 64) {
        out += char(63 + v % 64);
        v /= 64;
    }
    out += char(191 + v);
    return out;
}

TEST(Hpgl, PensAreLayersInMillimetres)
{
    const TDrawingPtr d = Plot("IN;SP1;PU0,0;PD400,0,400,400;PU;SP2;PA0,0;PD0,400;PU;SP0;PD800,800;");
    EXPECT_EQ(d->Format, QStringLiteral("HPGL"));
    EXPECT_EQ(d->Units, 4);
    ASSERT_GE(d->LayerIndex("Pen 1"), 0);
    ASSERT_GE(d->LayerIndex("Pen 2"), 0);
    const auto run = PointsOfKind(*d, TEntityKind::Polyline);
    ASSERT_EQ(run.size(), 3u);
    EXPECT_EQ(run[1], (TFPoint{10, 0, 0}));
    EXPECT_EQ(run[2], (TFPoint{10, 10, 0}));
    const auto line = PointsOfKind(*d, TEntityKind::Line);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[1], (TFPoint{0, 10, 0}));
    // Pen 0 draws nothing; the extents are the two pens' lines.
    EXPECT_DOUBLE_EQ(d->Extents(0).Right, 10);
    // Pens can be hidden like layers.
    EXPECT_TRUE(d->Layers[size_t(d->LayerIndex("Pen 2"))].Visible);
}

TEST(Hpgl, CommandTable)
{
    struct Case { const char *name; QByteArray plot; TEntityKind kind; size_t points; TFPoint last; };
    const Case cases[] = {
        {"circle", "SP1;PA400,400;CI200;", TEntityKind::Polyline, 145, {15, 10, 0}},
        {"relative", "SP1;PU40,40;PR;PD40,0;", TEntityKind::Line, 2, {2, 1, 0}},
        {"arc absolute", "SP1;PU400,0;PD;AA0,0,90;", TEntityKind::Polyline, 37, {0, 10, 0}},
        {"rectangle", "SP1;PU0,0;EA400,200;", TEntityKind::Polyline, 4, {0, 5, 0}},
        {"filled rectangle", "SP1;PU0,0;RA400,200;", TEntityKind::Hatch, 4, {0, 5, 0}},
        {"polygon fill", "SP1;PU0,0;PM0;PD400,0,400,400;PM2;FP;", TEntityKind::Hatch, 3, {10, 10, 0}},
        {"bezier", "SP1;PU0,0;PD;BZ0,400,400,400,400,0;", TEntityKind::Polyline, 25, {10, 0, 0}},
        {"scaled", "SP1;IP0,0,4000,4000;SC0,10,0,10;PU0,0;PD10,10;", TEntityKind::Line, 2, {100, 100, 0}},
        {"rotated", "RO90;SP1;PU0,0;PD400,0;", TEntityKind::Line, 2, {0, 10, 0}},
        {"wedge", "SP1;PU0,0;WG400,0,90;", TEntityKind::Hatch, 38, {0, 10, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TDrawingPtr d = Plot(c.plot);
        const auto pts = PointsOfKind(*d, c.kind);
        ASSERT_EQ(pts.size(), c.points);
        EXPECT_NEAR(pts.back().X, c.last.X, 1e-9);
        EXPECT_NEAR(pts.back().Y, c.last.Y, 1e-9);
    }
}

TEST(Hpgl, EncodedPolylineWithPenUpAndAbsolutePoints)
{
    // From (0,0): relative (400,0), (0,400); pen up to (-400,0); absolute (0,0) drawn; then pen 2 selected.
    const QByteArray pe = "PE" + Encode(400) + Encode(0) + Encode(0) + Encode(400) + "<" + Encode(-400) + Encode(0) +
                          "=" + Encode(0) + Encode(0) + ":" + Encode(2) + Encode(40) + Encode(40) + ";";
    const TDrawingPtr d = Plot("IN;SP1;PA0,0;" + pe);
    const auto first = PointsOfKind(*d, TEntityKind::Polyline);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[2], (TFPoint{10, 10, 0}));
    const auto second = PointsOfKind(*d, TEntityKind::Line, 0, 0);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0], (TFPoint{0, 10, 0}));
    EXPECT_EQ(second[1], (TFPoint{0, 0, 0}));
    const auto third = PointsOfKind(*d, TEntityKind::Line, 0, 1);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[1], (TFPoint{1, 1, 0}));
    EXPECT_GE(d->LayerIndex("Pen 2"), 0);
}

TEST(Hpgl, PclJobAroundThePlotIsSteppedOver)
{
    QByteArray job = "\x1b%-12345X@PJL JOB NAME=\"plan\"\r\n@PJL ENTER LANGUAGE=PCL\r\n\x1b" "E";
    job += "\x1b*r1A\x1b*b6W";
    job += QByteArray("PD9,9;\x00", 6); // raster row bytes that look like plot commands
    job += "\x1b%1BIN;SP3;PW0.5,3;PU0,0;PD400,0;LBHello\x03;\x1b%0A\x1b" "E";
    job += "\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X";
    const TDrawingPtr d = LoadFromMemory(job, QStringLiteral("plan.prn"));
    const auto line = PointsOfKind(*d, TEntityKind::Line);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[1], (TFPoint{10, 0, 0}));
    const TLayer &pen3 = d->Layers[size_t(d->LayerIndex("Pen 3"))];
    EXPECT_EQ(pen3.LineWeight, 50);
    const TBlock &m = d->Blocks[size_t(d->Layouts[0].Block)];
    ASSERT_EQ(m.Texts.size(), 1u);
    EXPECT_EQ(m.Texts[0].Text, QStringLiteral("Hello"));
    EXPECT_EQ(cadtest::KindCounts(*d, 0).size(), 2u); // the raster row drew nothing
}

TEST(Hpgl, PagesBecomeLayouts)
{
    const TDrawingPtr d = Plot("IN;SP1;PD400,0;PG;SP1;PU0,0;PD0,400;PG;");
    ASSERT_EQ(d->Layouts.size(), 2u);
    EXPECT_TRUE(d->Layouts[0].IsModel);
    EXPECT_EQ(d->Layouts[1].Name, QStringLiteral("Page 2"));
    EXPECT_EQ(PointsOfKind(*d, TEntityKind::Line, 1)[1], (TFPoint{0, 10, 0}));
}

TEST(Hpgl, WhatIsNotAPlotIsRefused)
{
    EXPECT_THROW(Plot("just some words"), ECADLoadError);
    EXPECT_THROW(LoadFromMemory("\x1b" "E\x1b*b3Wabc", QStringLiteral("page.prn")), ECADLoadError); // PCL alone
    // Hostile numbers: huge radii and sweeps, many pens; nothing hangs or crashes.
    EXPECT_NO_THROW(Plot("IN;SP99999;CI1e300;AA0,0,1e300;PE\xff\xff\xff;LT8,-1;PD;EW1e12,0,1e12;"));
    // Rotations and scale kinds far out of range once became ints unchecked.
    EXPECT_NO_THROW(Plot("IN;RO9e11;SC0,1,0,1,9e11;SP1;PD10,10;"));
}

} // namespace

namespace {

const THatch *HatchOf(const TCADDrawing &d, int nth, const TEntity **entity = nullptr)
{
    const THatch *found = nullptr;
    d.ForEach(0, false, [&](const TEntityVisit &v) {
        if (v.Entity->Kind != TEntityKind::Hatch || nth-- > 0)
            return TWalk::Continue;
        found = &v.Block->Hatches[v.Entity->Data];
        if (entity)
            *entity = v.Entity;
        return TWalk::Stop;
    });
    return found;
}

TEST(Hpgl, FillTypesHatchCrossHatchAndShade)
{
    // Solid by default; FT3 one family of lines 2.5 mm apart at 45 degrees, FT4 two, FT10 a lighter pen colour.
    const TDrawingPtr d = Plot("IN;SP2;PA0,0;RA400,400;FT3,100,45;RA800,800;FT4,100,0;RA1200,1200;FT10,25;"
                               "RA1600,1600;FT;RA2000,2000;");
    const struct
    {
        int Nth;
        bool Solid;
        size_t Families;
    } cases[] = {{0, true, 0}, {1, false, 1}, {2, false, 2}, {3, true, 0}, {4, true, 0}};
    for (const auto &c : cases) {
        const TEntity *e = nullptr;
        const THatch *h = HatchOf(*d, c.Nth, &e);
        ASSERT_NE(h, nullptr) << c.Nth;
        EXPECT_EQ(h->Solid, c.Solid) << c.Nth;
        EXPECT_EQ((e->Flags & efFilled) != 0, c.Solid) << c.Nth;
        EXPECT_EQ(h->Lines.size(), c.Families) << c.Nth;
    }
    const THatchLine &l = HatchOf(*d, 1)->Lines[0];
    EXPECT_NEAR(l.Angle, 3.14159265358979 / 4, 1e-12);
    EXPECT_NEAR(std::hypot(l.OffsetX, l.OffsetY), 2.5, 1e-9);
    EXPECT_NEAR(HatchOf(*d, 2)->Lines[1].Angle - HatchOf(*d, 2)->Lines[0].Angle, 3.14159265358979 / 2, 1e-12);
    // Pen 2 is red: a quarter shade keeps red full and lightens the rest to three quarters of white.
    const TEntity *shaded = nullptr;
    HatchOf(*d, 3, &shaded);
    EXPECT_EQ(shaded->Colour, int32_t(kTrueColour | 0xFFBFBF));
    const TEntity *plain = nullptr;
    HatchOf(*d, 0, &plain);
    EXPECT_EQ(plain->Colour, kColourByLayer);
}

TEST(Hpgl, CharacterPlotMovesByCellsAndLines)
{
    // SI 0.2 cm wide, 0.3 cm high: cells 3 mm apart, lines 6 mm; CP moves the next label, CP alone starts a line
    // below where the label line began.
    const TDrawingPtr d = Plot("IN;SP1;SI0.2,0.3;PA400,400;CP2,1;LBA\x03;CP;LBB\x03;");
    const auto first = PointsOfKind(*d, TEntityKind::Text, 0, 0);
    const auto second = PointsOfKind(*d, TEntityKind::Text, 0, 1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NEAR(first[0].X, 10 + 2 * 3, 1e-9);
    EXPECT_NEAR(first[0].Y, 10 + 6, 1e-9);
    EXPECT_NEAR(second[0].X, 16, 1e-9);
    EXPECT_NEAR(second[0].Y, 10, 1e-9);
}

} // namespace
