// References of a CAD drawing built in memory: large proxies exploded (or left whole), and the "External References"
// list with its copy and column widths.
#include "drawings/drawing_loader.h"
#include "drawings/xrefs_dialog.h"
#include "fixtures/proxy_drawing.h"
#include "platform/ini/ini_file.h"
#include "platform/uipack/string_grid.h"
#include "support/modal.h"
#include "takeoff/drawing_dialog_events.h"
#include "ui/themed_controls.h"
#include "viewers/cad_view.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {

using tvxlfixtures::TProxyDrawing;

struct Loader
{
    QWidget parent;
    TNXWDrawingLoader loader{&parent};
};

} // namespace

TEST(ExplodeProxies, LinesBecomeChainsAndAnythingElseKeepsTheProxyWhole)
{
    TProxyDrawing tenLines;
    for (int i = 0; i < 10; ++i)
        tenLines.Line(i, 0, i + 1, 0);
    TProxyDrawing twoChains; // six lines end to end, then five elsewhere
    for (int i = 0; i < 6; ++i)
        twoChains.Line(i, 0, i + 1, 0);
    for (int i = 0; i < 5; ++i)
        twoChains.Line(100, i, 100, i + 1);
    TProxyDrawing circleInside; // lines and a text before the circle: nothing of them may be added
    for (int i = 0; i < 8; ++i)
        circleInside.Line(0, i, 0, i + 1);
    circleInside.Text(3, 3, QStringLiteral("ROOM 101")).Circle(10, 10, 2).Line(20, 0, 21, 0).Line(21, 0, 22, 0);
    TProxyDrawing textsAndGaps; // a text and an empty text close runs; a lone line is a polyline of two points
    for (int i = 0; i < 9; ++i)
        textsAndGaps.Line(i, 0, i + 1, 0);
    textsAndGaps.Text(0, 5, QStringLiteral("A")).Text(0, 6, QString()).Line(50, 50, 60, 60);
    // Records the readers never write, last in the graphics: nothing before them may be added either.
    TProxyDrawing pointLine; // a line of one point
    for (int i = 0; i < 11; ++i)
        pointLine.Line(i, 0, i + 1, 0);
    pointLine.Drawing()->Blocks[1].Entities.back().Count = 1;
    TProxyDrawing lostText; // a text whose record is missing
    for (int i = 0; i < 10; ++i)
        lostText.Line(i, 0, i + 1, 0);
    lostText.Text(0, 5, QStringLiteral("A"));
    lostText.Drawing()->Blocks[1].Entities.back().Data = 7;

    const struct {
        const char *name;
        const TProxyDrawing &drawing;
        int proxies;
        std::vector<uint32_t> polylinePoints;
        int texts;
        size_t graphicsLeft; // entities the proxy still draws
    } cases[] = {
        {"ten entities: left alone", tenLines, 1, {}, 0, 10},
        {"eleven lines in two chains", twoChains, 0, {7, 6}, 0, 0},
        {"a circle keeps the proxy whole", circleInside, 1, {}, 0, 12},
        {"texts close the run", textsAndGaps, 0, {10, 2}, 1, 0},
        {"a line of one point keeps the proxy whole", pointLine, 1, {}, 0, 11},
        {"a text without its record keeps the proxy whole", lostText, 1, {}, 0, 11},
    };
    for (const auto &c : cases) {
        Loader l;
        l.loader.CADPaintBox()->SetPicture(c.drawing.Drawing());
        l.loader.ExplodeProxies();
        const cad::TCADDrawing &d = *c.drawing.Drawing();
        const tvxlfixtures::TLayoutCounts n = tvxlfixtures::CountLayoutEntities(d);
        EXPECT_EQ(n.Proxies, c.proxies) << c.name;
        EXPECT_EQ(n.PolylinePoints, c.polylinePoints) << c.name;
        EXPECT_EQ(n.Texts, c.texts) << c.name;
        EXPECT_EQ(n.Lines, 1) << c.name; // the drawing's own line is never touched
        EXPECT_EQ(d.Blocks[1].Entities.size(), c.graphicsLeft) << c.name;
    }

    // The polylines are 3-D, on the proxy's layer, through the lines' points in order.
    const cad::TCADDrawing &d = *twoChains.Drawing();
    const cad::TBlock &model = d.Blocks[0];
    std::vector<const cad::TEntity *> polylines;
    for (const cad::TEntity &e : model.Entities)
        if (e.Kind == cad::TEntityKind::Polyline)
            polylines.push_back(&e);
    ASSERT_EQ(polylines.size(), 2u);
    EXPECT_TRUE(polylines[0]->Flags & cad::ef3D);
    EXPECT_EQ(d.Layers[size_t(polylines[0]->Layer)].Name, u"PROXY"_qs);
    EXPECT_EQ(model.PointsOf(*polylines[0])[6], (TFPoint{6, 0, 0}));
    EXPECT_EQ(model.PointsOf(*polylines[1])[0], (TFPoint{100, 0, 0}));
    EXPECT_EQ(model.PointsOf(*polylines[1])[5], (TFPoint{100, 5, 0}));
}

// What the proxy draws where it is placed, in the order it draws it: a chain, a text, a chain.
TEST(ExplodeProxies, PolylinesAndTextsLieWhereTheProxyIsPlaced)
{
    TProxyDrawing placed;
    placed.Line(0, 0, 1, 0).Line(1, 0, 2, 0).Text(1, 2, QStringLiteral("ROOM 101"));
    for (int i = 0; i < 9; ++i)
        placed.Line(5 + i, 5, 6 + i, 5);
    cad::TInsert &at = placed.Drawing()->Blocks[0].Inserts[0];
    at.Position = TFPoint{100, 200, 0};
    at.SX = 2;
    at.SY = 3;
    // Lines that meet only once placed (flattened onto one row) are joined too: eleven lines, one polyline.
    TProxyDrawing flattened;
    for (int i = 0; i < 11; ++i)
        flattened.Line(i, i % 2 * 7, i + 1, i % 2 * 7);
    flattened.Drawing()->Blocks[0].Inserts[0].SY = 0;

    Loader l;
    l.loader.CADPaintBox()->SetPicture(placed.Drawing());
    l.loader.ExplodeProxies();
    {
        const cad::TBlock &model = placed.Drawing()->Blocks[0];
        ASSERT_EQ(model.Entities.size(), 4u); // the drawing's own line, then what the proxy drew
        EXPECT_EQ(model.Entities[0].Kind, cad::TEntityKind::Line);
        const cad::TEntity &first = model.Entities[1], &text = model.Entities[2], &second = model.Entities[3];
        ASSERT_EQ(first.Kind, cad::TEntityKind::Polyline);
        ASSERT_EQ(text.Kind, cad::TEntityKind::Text);
        ASSERT_EQ(second.Kind, cad::TEntityKind::Polyline);
        EXPECT_EQ(std::vector<TFPoint>(model.PointsOf(first), model.PointsOf(first) + first.Count),
                  (std::vector<TFPoint>{{100, 200, 0}, {102, 200, 0}, {104, 200, 0}}));
        ASSERT_EQ(text.Count, 1u);
        EXPECT_EQ(model.PointsOf(text)[0], (TFPoint{102, 206, 0}));
        ASSERT_LT(text.Data, model.Texts.size());
        EXPECT_EQ(model.Texts[text.Data].Text, u"ROOM 101"_qs);
        EXPECT_EQ(model.Texts[text.Data].Height, 2.5);
        ASSERT_EQ(second.Count, 10u);
        for (uint32_t k = 0; k < second.Count; ++k)
            EXPECT_EQ(model.PointsOf(second)[k], (TFPoint{110.0 + 2 * k, 215, 0})) << k;
        EXPECT_TRUE(placed.Drawing()->Blocks[1].Points.empty());
    }

    l.loader.CADPaintBox()->SetPicture(flattened.Drawing());
    l.loader.ExplodeProxies();
    const tvxlfixtures::TLayoutCounts n = tvxlfixtures::CountLayoutEntities(*flattened.Drawing());
    EXPECT_EQ(n.Proxies, 0);
    EXPECT_EQ(n.PolylinePoints, std::vector<uint32_t>{12});
    const cad::TBlock &model = flattened.Drawing()->Blocks[0];
    const cad::TEntity &polyline = model.Entities.back();
    for (uint32_t k = 0; k < polyline.Count; ++k)
        EXPECT_EQ(model.PointsOf(polyline)[k], (TFPoint{double(k), 0, 0})) << k;
}

TEST(ExternalReferencesDialog, ListsFoundAndMissingFilesAndCopiesTheList)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    // A missing reference keeps the folder the drawing names; the list shows no folder for it.
    const TXRefCollection refs = {{QStringLiteral("site.dwg"), true, QStringLiteral("/plans/refs/")},
                                  {QStringLiteral("grid.dwg"), false, QStringLiteral("..\\")},
                                  {QStringLiteral("photo.png"), true, QStringLiteral(".\\img\\")}};
    QStringList rows;
    QString caption;
    int helpContext = 0;
    tvxltest::WhenShown<Tdlg_XRefs>([&](Tdlg_XRefs *d) {
        caption = d->Caption();
        helpContext = d->HelpContext;
        for (int r = 0; r < d->sgXRefs->RowCount(); ++r)
            rows << d->sgXRefs->Cells(0, r) + u'|' + d->sgXRefs->Cells(1, r) + u'|' + d->sgXRefs->Cells(2, r);
        EXPECT_FALSE(d->btnCancel->isVisible());
        EXPECT_EQ(d->btnCopy->y(), d->btnOK->y() + d->btnOK->height() * 3 / 2);
        // The path column takes the width the others leave.
        const int before = d->sgXRefs->ColWidths(2);
        d->resize(d->width() + 100, d->height());
        QCoreApplication::processEvents();
        EXPECT_EQ(d->sgXRefs->ColWidths(2), before + 100);
        // The estimator drags the first column's border in the header row.
        QWidget *cells = d->sgXRefs->viewport();
        const int border = d->sgXRefs->ColWidths(0);
        QTest::mousePress(cells, Qt::LeftButton, {}, QPoint(border, 8));
        QTest::mouseMove(cells, QPoint(border + 43, 8));
        QTest::mouseRelease(cells, Qt::LeftButton, {}, QPoint(border + 43, 8));
        EXPECT_EQ(d->sgXRefs->ColWidths(0), 150);
        EXPECT_EQ(d->sgXRefs->ColWidths(2), before + 100 - 43);
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(d->btnCopy, Qt::LeftButton);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    const int result = ShowExternalReferences(TDrawingDialogSettings{ini, true, {}, tsCustom, {}}, refs, 7130);
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(caption, u"External References"_qs);
    EXPECT_EQ(helpContext, 7130);
    EXPECT_EQ(rows, (QStringList{u"Filename|Loaded|Path"_qs, u"site.dwg|Yes|/plans/refs/"_qs, u"grid.dwg|No|"_qs,
                                 u"photo.png|Yes|.\\img\\"_qs}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              u"Filename\tLoaded\tPath\nsite.dwg\tYes\t/plans/refs/\ngrid.dwg\tNo\t\nphoto.png\tYes\t.\\img\\\n"_qs);

    // The widths the estimator gave the first two columns come back the next time.
    EXPECT_EQ(TMemIniFile(ini).ReadInteger(u"External References Dialog"_qs, u"Grid Col 0 Width"_qs, 0), 150);
    EXPECT_EQ(TMemIniFile(ini).ReadInteger(u"External References Dialog"_qs, u"Grid Col 1 Width"_qs, 0), 64);
    int restored = 0;
    tvxltest::WhenShown<Tdlg_XRefs>([&](Tdlg_XRefs *d) {
        restored = d->sgXRefs->ColWidths(0);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    ShowExternalReferences(TDrawingDialogSettings{ini, true, {}, tsCustom, {}}, {}, 7130);
    EXPECT_EQ(restored, 150);
}
