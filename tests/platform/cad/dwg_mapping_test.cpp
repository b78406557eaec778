// Converter records straight into the DWG mapping, without a converter process: the drawing's version, images and
// wipeouts with their definitions and clip boundaries, proxy graphics through the shared decoder, and the layers a
// viewport freezes (by handle).
#include "platform/cad/dwg_reader.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace cad;

namespace {

// A proxy's graphics: a polyline of three points and a circle of radius 2 at (10, 10).
QByteArray ProxyGraphics()
{
    QByteArray g;
    const auto i32 = [&](int32_t v) { g.append(reinterpret_cast<const char *>(&v), 4); };
    const auto dbl = [&](double v) { g.append(reinterpret_cast<const char *>(&v), 8); };
    i32(0);
    i32(2);
    i32(8 + 4 + 3 * 24), i32(6), i32(3);
    for (double x : {0.0, 5.0, 5.0})
        dbl(x), dbl(x == 0 ? 0 : 5), dbl(0);
    i32(8 + 24 + 8 + 24), i32(2), dbl(10), dbl(10), dbl(0), dbl(2), dbl(0), dbl(0), dbl(1);
    const int32_t total = int32_t(g.size());
    std::memcpy(g.data(), &total, 4);
    return g;
}

TDrawingPtr Map(const QByteArray &records)
{
    auto d = std::make_shared<TCADDrawing>();
    TLoadOptions o;
    TDwgRecordMapper m(*d, o);
    for (const QByteArray &line : records.split('\n'))
        m.AddLine(line);
    m.Finish();
    return d;
}

const TEntity *First(const TCADDrawing &d, int layout, TEntityKind kind)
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

TEST(DwgMapping, VersionImagesWipeoutsProxiesAndFrozenLayers)
{
    const QByteArray graphics = ProxyGraphics().toHex().toUpper();
    const TDrawingPtr d = Map(
        R"({"rec":"header","version":"AC1032","insunits":1,"tilemode":0})" "\n"
        R"({"rec":"layer","name":"0","handle":"10","colorIndex":7})" "\n"
        R"({"rec":"layer","name":"Furniture","handle":"11","colorIndex":3})" "\n"
        R"({"rec":"layer","name":"Notes","handle":"12","colorIndex":2})" "\n"
        R"({"rec":"block","handle":"1F","name":"*Model_Space","flags":0})" "\n"
        R"({"rec":"block","handle":"50","name":"*Paper_Space","flags":0})" "\n"
        R"({"rec":"layout","layoutName":"Model","tabOrder":0,"paperSpaceTableId":"1F"})" "\n"
        R"({"rec":"layout","layoutName":"Sheet","tabOrder":1,"paperSpaceTableId":"50"})" "\n"
        R"({"rec":"imagedef","handle":"A0","fileName":"site.png","size":{"x":640,"y":480}})" "\n"
        R"({"rec":"entity","owner":"1F","type":"IMAGE","handle":"B1","layer":"0","position":{"x":1,"y":2,"z":0},"uPixel":{"x":0.01,"y":0,"z":0},"vPixel":{"x":0,"y":0.01,"z":0},"imageSize":{"x":640,"y":480},"imageDefHandle":"A0","clipping":1,"clippingBoundaryPath":[{"x":-0.5,"y":-0.5},{"x":319.5,"y":239.5}]})" "\n"
        R"({"rec":"entity","owner":"1F","type":"WIPEOUT","handle":"B2","layer":"0","position":{"x":0,"y":0,"z":0},"uPixel":{"x":4,"y":0,"z":0},"vPixel":{"x":0,"y":4,"z":0},"imageSize":{"x":1,"y":1},"clipping":1,"clippingBoundaryPath":[{"x":-0.5,"y":-0.5},{"x":0.5,"y":-0.5},{"x":0,"y":0.5}]})" "\n"
        R"({"rec":"entity","owner":"1F","type":"IMAGE","handle":"B3","layer":"0","position":{"x":0,"y":0},"imageSize":{"x":0,"y":480}})" "\n"
        R"({"rec":"entity","owner":"1F","type":"ACAD_PROXY_ENTITY","handle":"B4","layer":"Furniture","graphicsData":")" +
        graphics +
        R"("})" "\n"
        R"({"rec":"entity","owner":"50","type":"VIEWPORT","handle":"C1","layer":"0","viewportCenter":{"x":5,"y":4},"width":8,"height":6,"viewportId":2,"displayCenter":{"x":5,"y":2.5},"viewHeight":12,"frozenLayers":["11","99"]})" "\n");
    EXPECT_EQ(d->Version, QStringLiteral("AC1032"));
    const int model = 0;
    const TBlock &m = d->Blocks[size_t(d->Layouts[model].Block)];

    const TEntity *image = First(*d, model, TEntityKind::Image);
    ASSERT_NE(image, nullptr); // the one without a size is dropped
    const TImage &im = m.Images[image->Data];
    EXPECT_EQ(im.Definition, 0);
    EXPECT_EQ(im.PixelsU, 640);
    EXPECT_EQ(im.ClipCount, 4u); // two corners make a rectangle
    EXPECT_EQ(m.PointsOf(*image)[0], (TFPoint{1, 2, 0}));
    int images = 0;
    for (const TEntity &e : m.Entities)
        images += e.Kind == TEntityKind::Image;
    EXPECT_EQ(images, 1);

    const TEntity *wipeout = First(*d, model, TEntityKind::Wipeout);
    ASSERT_NE(wipeout, nullptr);
    EXPECT_TRUE(wipeout->Flags & efFilled);
    EXPECT_EQ(m.Images[wipeout->Data].Definition, -1);
    EXPECT_EQ(m.Images[wipeout->Data].ClipCount, 3u);

    const TEntity *proxy = First(*d, model, TEntityKind::Proxy);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(d->Layers[size_t(proxy->Layer)].Name, QStringLiteral("Furniture"));
    int inside = 0;
    d->ForEach(model, true, [&](const TEntityVisit &v) {
        inside += v.Insert == proxy;
        return TWalk::Continue;
    });
    EXPECT_EQ(inside, 2); // the polyline and the circle
    const TFRect ext = d->Extents(model);
    EXPECT_DOUBLE_EQ(ext.Right, 12);

    const int sheet = 1;
    const TEntity *vp = First(*d, sheet, TEntityKind::Viewport);
    ASSERT_NE(vp, nullptr);
    const TViewport &view = d->Blocks[size_t(d->Layouts[sheet].Block)].Viewports[vp->Data];
    ASSERT_EQ(view.FrozenLayers.size(), 1u); // the unknown handle is left out
    EXPECT_EQ(d->Layers[size_t(view.FrozenLayers[0])].Name, QStringLiteral("Furniture"));
}

// Layers the file freezes or switches off (by its flag, or by a negative colour) come in so, with their colours; the
// layers beside them stay as they are.
TEST(DwgMapping, FrozenAndSwitchedOffLayers)
{
    const TDrawingPtr d = Map(
        R"({"rec":"header","version":"AC1032","insunits":1,"tilemode":1})" "\n"
        R"({"rec":"layer","name":"0","handle":"10","colorIndex":7})" "\n"
        R"({"rec":"layer","name":"Ice","handle":"11","colorIndex":3,"frozen":true,"off":false})" "\n"
        R"({"rec":"layer","name":"Dark","handle":"12","colorIndex":2,"frozen":false,"off":true})" "\n"
        R"({"rec":"layer","name":"Minus","handle":"13","colorIndex":-4})" "\n"
        R"({"rec":"layer","name":"Shown","handle":"14","colorIndex":1,"frozen":false,"off":false})" "\n"
        R"({"rec":"block","handle":"1F","name":"*Model_Space","flags":0})" "\n"
        R"({"rec":"layout","layoutName":"Model","tabOrder":0,"paperSpaceTableId":"1F"})" "\n"
        R"({"rec":"entity","owner":"1F","type":"LINE","handle":"B1","layer":"Ice","startPoint":{"x":0,"y":0,"z":0},"endPoint":{"x":100,"y":0,"z":0}})" "\n"
        R"({"rec":"entity","owner":"1F","type":"LINE","handle":"B2","layer":"Dark","startPoint":{"x":0,"y":0,"z":0},"endPoint":{"x":0,"y":100,"z":0}})" "\n"
        R"({"rec":"entity","owner":"1F","type":"LINE","handle":"B3","layer":"Shown","startPoint":{"x":0,"y":0,"z":0},"endPoint":{"x":10,"y":5,"z":0}})" "\n");
    struct Case { const char *name; bool visible, frozen; int colour; };
    for (const Case c : {Case{"Ice", true, true, 3}, Case{"Dark", false, false, 2}, Case{"Minus", false, false, 4},
                         Case{"Shown", true, false, 1}}) {
        const int l = d->LayerIndex(QString::fromLatin1(c.name));
        ASSERT_GE(l, 0) << c.name;
        EXPECT_EQ(d->Layers[size_t(l)].Visible, c.visible) << c.name;
        EXPECT_EQ(d->Layers[size_t(l)].Frozen, c.frozen) << c.name;
        EXPECT_EQ(d->Layers[size_t(l)].Colour, c.colour) << c.name; // a negative colour keeps its colour for later
    }
    // The lines keep their layers, whatever state those are in.
    std::vector<QString> layers;
    d->ForEach(0, true, [&](const TEntityVisit &v) {
        layers.push_back(d->Layers[size_t(v.Layer)].Name);
        return TWalk::Continue;
    });
    EXPECT_EQ(layers, (std::vector<QString>{QStringLiteral("Ice"), QStringLiteral("Dark"), QStringLiteral("Shown")}));
}

// Hatch boundaries made of edges: lines, circular and elliptic arcs, and splines by control points or fit points
// all give the loop its points.
TEST(DwgMapping, HatchBoundariesOfEllipseAndSplineEdges)
{
    const auto hatch = [](const char *edges) {
        return Map(QByteArray(
            R"({"rec":"header","version":"AC1032","insunits":1,"tilemode":1})" "\n"
            R"({"rec":"layer","name":"0","handle":"10","colorIndex":7})" "\n"
            R"({"rec":"block","handle":"1F","name":"*Model_Space","flags":0})" "\n"
            R"({"rec":"layout","layoutName":"Model","tabOrder":0,"paperSpaceTableId":"1F"})" "\n"
            R"({"rec":"entity","owner":"1F","type":"HATCH","handle":"H1","layer":"0","patternName":"SOLID","solidFill":1,"boundaryPaths":[{"boundaryPathTypeFlag":1,"edges":[)") +
            edges + "]}]}\n");
    };
    struct Case { const char *name; const char *edges; double x0, y0, x1, y1; size_t minPoints; };
    const Case cases[] = {
        {"a whole ellipse, major axis along X",
         R"({"type":3,"center":{"x":10,"y":10},"end":{"x":4,"y":0},"lengthOfMinorAxis":0.5,"startAngle":0,"endAngle":6.283185307179586,"isCCW":true})",
         6, 8, 14, 12, 20},
        {"a whole ellipse, major axis along Y",
         R"({"type":3,"center":{"x":0,"y":0},"end":{"x":0,"y":3},"lengthOfMinorAxis":0.5,"startAngle":0,"endAngle":6.283185307179586,"isCCW":true})",
         -1.5, -3, 1.5, 3, 20},
        {"a half ellipse closed by a line",
         R"({"type":3,"center":{"x":0,"y":0},"end":{"x":2,"y":0},"lengthOfMinorAxis":0.5,"startAngle":0,"endAngle":3.141592653589793,"isCCW":true},)"
         R"({"type":1,"start":{"x":-2,"y":0},"end":{"x":2,"y":0}})",
         -2, 0, 2, 1, 10},
        {"a spline by control points and knots, closed by a line",
         R"({"type":4,"degree":2,"knots":[0,0,0,1,1,1],"controlPoints":[{"x":0,"y":0},{"x":5,"y":10},{"x":10,"y":0}],"numberOfFitData":0,"fitDatum":[]},)"
         R"({"type":1,"start":{"x":10,"y":0},"end":{"x":0,"y":0}})",
         0, 0, 10, 5, 8},
        {"a rational spline: a quarter circle",
         R"({"type":4,"degree":2,"isRational":true,"knots":[0,0,0,1,1,1],"controlPoints":[{"x":1,"y":0,"weight":1},{"x":1,"y":1,"weight":0.7071067811865476},{"x":0,"y":1,"weight":1}]},)"
         R"({"type":1,"start":{"x":0,"y":1},"end":{"x":0,"y":0}},{"type":1,"start":{"x":0,"y":0},"end":{"x":1,"y":0}})",
         0, 0, 1, 1, 8},
        {"a spline by fit points",
         R"({"type":4,"degree":3,"knots":[],"controlPoints":[],"numberOfFitData":3,"fitDatum":[{"x":0,"y":0},{"x":3,"y":2},{"x":6,"y":0}]})",
         0, 0, 6, 2, 3},
    };
    for (const Case &c : cases) {
        const TDrawingPtr d = hatch(c.edges);
        const TEntity *h = First(*d, 0, TEntityKind::Hatch);
        ASSERT_NE(h, nullptr) << c.name;
        const TBlock &b = d->Blocks[size_t(d->Layouts[0].Block)];
        EXPECT_GE(h->Count, c.minPoints) << c.name;
        const TFRect e = d->Extents(0);
        EXPECT_NEAR(e.Left, c.x0, 0.02) << c.name;
        EXPECT_NEAR(e.Bottom, c.y0, 0.02) << c.name;
        EXPECT_NEAR(e.Right, c.x1, 0.02) << c.name;
        EXPECT_NEAR(e.Top, c.y1, 0.02) << c.name;
        // Every point of the rational spline's loop lies on the unit circle or on the axes that close it.
        if (std::string(c.name).find("rational") != std::string::npos)
            for (uint32_t i = 0; i < h->Count; ++i) {
                const TFPoint p = b.PointsOf(*h)[i];
                const double r = std::hypot(p.X, p.Y);
                EXPECT_TRUE(std::abs(r - 1) < 1e-6 || std::abs(p.X) < 1e-9 || std::abs(p.Y) < 1e-9) << p.X << " " << p.Y;
            }
    }
}

// The records as JSON: escapes, white space, key order, exponents and repeated keys read as JSON has them, and each
// malformed record is skipped whole and counted, leaving the drawing as it was.
TEST(DwgMapping, RecordsReadAsJsonAndMalformedOnesSkipped)
{
    auto d = std::make_shared<TCADDrawing>();
    TDwgRecordMapper m(*d, {});
    for (const char *line : {
             R"({"rec":"layer","name":"W\u00e4nde \"A\"\/1\\","handle":"11","colorIndex":3})",
             R"( { "rec" : "layer" , "colorIndex" : 1 , "colorIndex" : 5 , "name" : "Twice" } )",
             R"({"rec":"block","handle":"1F","name":"*Model_Space","flags":0})",
             "\t",
             R"({"type":"LINE","endPoint":{"z":0,"y":2.5E+1,"x":0.125},"layer":"Twice","startPoint":{"x":-1.5e2,"y":-0,"z":1e-3},"owner":"1F","rec":"entity","handle":"B1"})",
             R"({"rec":"entity","owner":"1F","type":"TEXT","handle":"B2","layer":"W\u00e4nde \"A\"\/1\\","text":"\ud83d\ude00 \u00e9","textHeight":2.5,"startPoint":{"x":1,"y":2,"z":0}})",
         })
        m.AddLine(line);
    const char *malformed[] = {
        R"({"rec":"layer","name":"X")",
        R"({"rec":"layer","name":"X",})",
        R"({"rec":"layer","name":"X"} {})",
        R"({"rec":"layer","name":"X\q"})",
        R"({"rec":"layer","name":"X\u00g0"})",
        "{\"rec\":\"layer\",\"name\":\"X\tY\"}",
        R"({"rec":"layer","name":"X","colorIndex":01})",
        R"({"rec":"layer","name":"X","colorIndex":.5})",
        R"({"rec":"layer","name":"X","colorIndex":1.})",
        R"({"rec":"layer","name":"X","colorIndex":1e999})",
        R"({"rec":"layer","name":"X","colorIndex":NaN})",
        R"({"rec":"layer","name":"X","off":tru})",
        R"({"rec":"layer",name:"X"})",
        R"({"rec":"layer","name":"X" "colorIndex":1})",
        R"([{"rec":"layer","name":"X"}])",
        R"("layer")",
    };
    for (const char *line : malformed)
        m.AddLine(line);
    const QByteArray deep = R"({"rec":"layer","name":"X","deep":)" + QByteArray(5000, '[') + QByteArray(5000, ']') + "}";
    m.AddLine(deep);
    m.Finish();

    EXPECT_EQ(m.SkippedRecords(), int(std::size(malformed)) + 1);
    QStringList layers;
    for (const TLayer &l : d->Layers)
        layers << l.Name;
    EXPECT_EQ(layers, (QStringList{QStringLiteral("W\u00e4nde \"A\"/1\\"), QStringLiteral("Twice")}));
    EXPECT_EQ(d->Layers[1].Colour, 5); // the last of a repeated key
    const TBlock &b = d->Blocks[size_t(d->Layouts[0].Block)];
    ASSERT_EQ(b.Entities.size(), 2u);
    EXPECT_EQ(b.Entities[0].Kind, TEntityKind::Line);
    EXPECT_EQ(b.Entities[0].Layer, 1);
    EXPECT_EQ(b.PointsOf(b.Entities[0])[0], (TFPoint{-150, 0, 0.001}));
    EXPECT_EQ(b.PointsOf(b.Entities[0])[1], (TFPoint{0.125, 25, 0}));
    EXPECT_EQ(b.Entities[1].Layer, 0);
    EXPECT_EQ(b.Texts[0].Text, QString::fromUtf8("\xF0\x9F\x98\x80 \xC3\xA9"));
}

} // namespace

namespace {

// Colours as the converter writes them: an index, and a true colour beside it only when the entity has one (its index
// then the nearest ACI); a layer of a true colour has no index (256) and its colour, while a layer of an index comes
// with a colour that stands for nothing.
TEST(DwgMapping, IndexAndTrueColoursOfLayersAndEntities)
{
    const TDrawingPtr d = Map(
        R"({"rec":"layer","name":"YELLOW","handle":"10","colorIndex":2,"color":16777215})" "\n"
        R"({"rec":"layer","name":"TRUE","handle":"11","colorIndex":256,"color":1762404})" "\n"
        R"({"rec":"layer","name":"OFF","handle":"12","colorIndex":256,"color":16777215,"off":true})" "\n"
        R"({"rec":"block","handle":"1F","name":"*Model_Space","flags":0})" "\n"
        R"({"rec":"entity","owner":"1F","type":"POINT","handle":"20","layer":"TRUE","colorIndex":112,"color":1762404,"position":{"x":0,"y":0}})" "\n"
        R"({"rec":"entity","owner":"1F","type":"POINT","handle":"21","layer":"TRUE","colorIndex":256,"position":{"x":1,"y":0}})" "\n"
        R"({"rec":"entity","owner":"1F","type":"POINT","handle":"22","layer":"YELLOW","colorIndex":5,"position":{"x":2,"y":0}})" "\n"
        R"({"rec":"entity","owner":"1F","type":"POINT","handle":"23","layer":"YELLOW","colorIndex":0,"position":{"x":3,"y":0}})" "\n"
        R"({"rec":"entity","owner":"1F","type":"POINT","handle":"24","layer":"YELLOW","colorIndex":256,"color":-1,"position":{"x":4,"y":0}})");
    const auto layer = [&](const char *name) { return d->Layers[size_t(d->LayerIndex(QLatin1String(name)))].Colour; };
    EXPECT_EQ(layer("YELLOW"), 2);
    EXPECT_EQ(layer("TRUE"), kTrueColour | 0x1AE464);
    EXPECT_EQ(layer("OFF"), 7);
    const TBlock &model = d->Blocks[size_t(d->Layouts[0].Block)];
    std::vector<int32_t> colours, resolved;
    for (const TEntity &e : model.Entities)
        colours.push_back(e.Colour);
    d->ForEach(0, true, [&](const TEntityVisit &v) {
        resolved.push_back(v.Colour);
        return TWalk::Continue;
    });
    EXPECT_EQ(colours, (std::vector<int32_t>{kTrueColour | 0x1AE464, kColourByLayer, 5, kColourByBlock, kColourByLayer}));
    EXPECT_EQ(resolved, (std::vector<int32_t>{kTrueColour | 0x1AE464, kTrueColour | 0x1AE464, 5, 7, 2}));
}

} // namespace

namespace {

struct TVertex
{
    double X, Y, Bulge;
};

// A light polyline record of these vertices, written out as JSON (a value JSON cannot hold as null, as the
// converter's JSON.stringify has it) or packed as the converter packs long ones, the bulges of the last `bare`
// vertices left out of the packed bulges; or the entity alone, its vertices sent ahead.
QByteArray Polyline(const char *handle, const std::vector<TVertex> &vs, bool closed, bool packed, size_t bare = 0,
                    bool ahead = false)
{
    QByteArray r = R"({"rec":"entity","owner":"1F","type":"LWPOLYLINE","handle":")" + QByteArray(handle) +
                   R"(","layer":"0","flag":)" + QByteArray(closed ? "1" : "0") + R"(,"elevation":0)";
    if (packed) {
        QByteArray points, bulges;
        const auto add = [](QByteArray &to, double d) {
            const double le = qToLittleEndian(d);
            to.append(reinterpret_cast<const char *>(&le), sizeof le);
        };
        for (size_t i = 0; i < vs.size(); ++i) {
            add(points, vs[i].X), add(points, vs[i].Y);
            if (i + bare < vs.size())
                add(bulges, vs[i].Bulge);
        }
        return r + R"(,"packedPoints":")" + points.toBase64() + R"(","packedBulges":")" + bulges.toBase64() + "\"}";
    }
    if (ahead) // the entity after its vertices, without them
        return r + "}";
    const auto number = [](double d) {
        return std::isfinite(d) ? QByteArray::number(d == 0 ? 0 : d, 'g', 17) : QByteArray("null");
    };
    r += R"(,"vertices":[)";
    for (size_t i = 0; i < vs.size(); ++i)
        r += QByteArray(i ? "," : "") + R"({"id":)" + QByteArray::number(qulonglong(i)) + R"(,"x":)" + number(vs[i].X) +
             R"(,"y":)" + number(vs[i].Y) + R"(,"bulge":)" + number(vs[i].Bulge) + "}";
    return r + "]}";
}

// The vertices of a light polyline sent ahead of its entity, as the converter sends the longest.
QByteArray VerticesAhead(const char *handle, const std::vector<TVertex> &vs, int flag, double elevation)
{
    QByteArray packed = Polyline(handle, vs, false, true);
    packed = packed.mid(packed.indexOf(R"(,"packedPoints")"));
    return R"({"rec":"vertices","handle":")" + QByteArray(handle) + R"(","flag":)" + QByteArray::number(flag) +
           R"(,"elevation":)" + QByteArray::number(elevation) + packed;
}

// A long curved light polyline: packed (as the converter writes long ones) it maps to the points of the same
// vertices written out, values JSON cannot hold reading as its null (0), -0 as 0, and vertices past the last packed
// bulge as ones without a bulge. Sent ahead of its entity, they map the same, for the entity's flag and elevation
// whatever came with them, and to nothing without an entity. Packed texts that are not lists of points and bulges
// skip the polyline.
TEST(DwgMapping, PackedVerticesMapAsWrittenOnes)
{
    std::vector<TVertex> vs;
    for (int i = 0; i < 100; ++i)
        vs.push_back({i * 0.5 - 2450.8733295330167, 2719.8997570234133 + (i % 7) * 0.1,
                      i % 5 == 3 ? 0 : 0.52056705 - (i % 3) * 0.7});
    vs[10].X = std::nan(""), vs[11].Y = -0.0, vs[12].Bulge = std::numeric_limits<double>::infinity();
    const QByteArray head = R"({"rec":"block","handle":"1F","name":"*Model_Space","flags":0})" "\n";
    std::vector<TVertex> bare = vs;
    for (size_t i = bare.size() - 3; i < bare.size(); ++i)
        bare[i].Bulge = 0;
    QByteArray records = VerticesAhead("A5", vs, 1, 0) + "\n" + VerticesAhead("A6", vs, 0, 3) + "\n" +
                         VerticesAhead("A7", vs, 1, 0) + "\n" + VerticesAhead("", vs, 1, 0) + "\n" + head +
                         Polyline("A1", vs, true, false) + "\n" + Polyline("A2", vs, true, true) + "\n" +
                         Polyline("A3", bare, true, false) + "\n" + Polyline("A4", vs, true, true, 3) + "\n" +
                         Polyline("A5", vs, true, false, 0, true) + "\n" + Polyline("A6", vs, true, false, 0, true) + "\n";
    int bad = 0;
    for (const auto &[points, bulges] : {std::pair{"not base64!", ""}, {"AAAAAAAAAAAAAAAAAAAAAAAA", ""},
                                          {"AAAAAAAAAAAAAAAAAAAAAA==", "AAAAAAAAAAAAAA=="}, {"", ""}})
        records += R"({"rec":"entity","owner":"1F","type":"LWPOLYLINE","handle":"B)" + QByteArray::number(++bad) +
                   R"(","layer":"0","packedPoints":")" + points + R"(","packedBulges":")" + bulges + "\"}\n";
    const TDrawingPtr d = Map(records);
    const TBlock &m = d->Blocks[size_t(d->Layouts[0].Block)];
    ASSERT_EQ(m.Entities.size(), 6u);
    const auto points = [&](const TEntity &e) { return std::vector<TFPoint>(m.PointsOf(e), m.PointsOf(e) + e.Count); };
    const std::vector<TFPoint> written = points(m.Entities[0]);
    EXPECT_EQ(points(m.Entities[1]), written);
    EXPECT_TRUE(m.Entities[1].Flags & efClosed);
    EXPECT_EQ(points(m.Entities[3]), points(m.Entities[2]));
    EXPECT_NE(points(m.Entities[2]), written);
    EXPECT_EQ(points(m.Entities[4]), written);
    EXPECT_EQ(points(m.Entities[5]), written);
    EXPECT_GT(written.size(), 10 * vs.size()); // the arcs of the bulges
}

} // namespace
