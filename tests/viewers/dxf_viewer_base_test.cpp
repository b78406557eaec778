// The completed CAD viewer's drawing, layer and layout members: showing a graphic (once; DWF pages as layouts, with
// the layers counted in the layout shown), layer strings padded and applied, the layout re-applied once for many
// changes, layouts switched (same name ignored) with the counts following, display members and auto-scroll.
#include "viewers/dxf_viewer_base.h"

#include "fixtures/dxf_writer.h"
#include "platform/cad/load.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>
#include <tuple>

namespace {

// Model: layer A holds two lines, B one circle; C is empty. Paper sheet: B holds a border, C a note, and a
// viewport shows the model.
cad::TDrawingPtr Sample()
{
    // The three layers are declared before any entity names them. Layer A's colour number 1 is the
    // one the layer-colour check below reads back as red.
    tvxlfixtures::TDxfWriter w(1, true);
    w.Layer(QStringLiteral("A"), 1);
    w.Layer(QStringLiteral("B"), 3);
    w.Layer(QStringLiteral("C"), 5);
    w.Line(QStringLiteral("A"), 0, 0, 100, 0);
    w.Line(QStringLiteral("A"), 0, 0, 0, 100);
    w.Circle(QStringLiteral("B"), 50, 50, 20);
    // Per the comment above, this border and the note below sit on the paper sheet. So B has
    // entities in both layouts, while A has them only in the model and C only on the sheet.
    w.Polyline(QStringLiteral("B"), {{0, 0}, {36, 0}, {36, 24}, {0, 24}}, true, true);
    w.Text(QStringLiteral("C"), 2, 2, 0.5, QStringLiteral("NOTE"), 0, 0, 0, true);
    // The viewport shows the model on the sheet, but the model's entities it shows are not counted
    // on the sheet's layers, so A stays empty there.
    w.Viewport(18, 12, 30, 20, 50, 50, 120, 2);
    return cad::LoadFromMemory(w.Finish(), QStringLiteral("/plans/sample.dxf"));
}

// Looks a layer up by name, so the tests do not depend on the order in which the loader stores the
// layers.
int LayerIndex(const cad::TCADDrawing &d, const char *name)
{
    return d.LayerIndex(QString::fromLatin1(name));
}

// Each test starts with the sample shown in a visible 400 x 300 viewer at full size. The fixture
// keeps its own hold on the drawing so tests can read and edit it directly.
class DxfViewerBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drawing = Sample();
        viewer.resize(400, 300);
        viewer.show();
        // Stops the test if the window never appears; the render and paint counts below need an
        // exposed window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        viewer.setFileNamePaged(QStringLiteral("/plans/sample.dxf"), 0, drawing.get());
        viewer.RestoreToFullSize();
        // Lets the first fit and render settle, so the counts taken later start from an idle
        // viewer.
        QTest::qWait(250);
        // OnDraw is hooked only after the initial render, so draws counts only what a test does.
        viewer.OnDraw = [this](void *) { ++draws; };
    }
    // Counts the OnDraw calls that f causes. Pending events are flushed before the counter is
    // reset, so earlier repaints are left out, and again after f, so the repaints f queued are
    // counted.
    int paintsAfter(const std::function<void()> &f)
    {
        QCoreApplication::processEvents();
        draws = 0;
        f();
        QCoreApplication::processEvents();
        return draws;
    }

    cad::TDrawingPtr drawing;
    TNXWDXFViewer_Base viewer;
    int draws = 0;
};

TEST_F(DxfViewerBaseTest, ShowsAGraphicOnceAndAnotherPageAgain)
{
    EXPECT_TRUE(viewer.DrawingLoaded());
    EXPECT_EQ(viewer.CADImage(), drawing.get());
    EXPECT_EQ(viewer.FileName(), QStringLiteral("/plans/sample.dxf"));
    EXPECT_EQ(viewer.PageNo(), 0);
    // The same file, page and graphic: nothing happens (the display settings the host changed stay).
    drawing->Display.Hatches = false;
    // Same file, page and graphic: the viewer leaves the drawing alone, so the Hatches change made
    // just above survives.
    viewer.setFileNamePaged(QStringLiteral("/plans/sample.dxf"), 0, drawing.get());
    EXPECT_FALSE(drawing->Display.Hatches);
    // Another page shows it again, with the display defaults; for a DXF the page does not choose the layout.
    viewer.setFileNamePaged(QStringLiteral("/plans/sample.dxf"), 1, drawing.get());
    // Hatches back on shows that the display defaults were applied again for the new page.
    EXPECT_TRUE(drawing->Display.Hatches);
    EXPECT_EQ(viewer.PageNo(), 1);
    // Page 1 of a .dxf name leaves layout 0 current; only a .dwf name maps the page to a layout,
    // as the next test shows.
    EXPECT_EQ(drawing->CurrentLayout, 0);
    // No graphic: an empty viewer.
    viewer.setFileNamePaged(QStringLiteral("/plans/other.dxf"), 0, nullptr);
    EXPECT_FALSE(viewer.DrawingLoaded());
    EXPECT_TRUE(viewer.FileName().isEmpty());
    EXPECT_EQ(viewer.PageNo(), -1);
    EXPECT_EQ(viewer.LayerCount(), 0);
    // With no drawing, the screen cursor is back to the default one.
    EXPECT_EQ(ScreenCursor(), crDefault);
}

TEST_F(DxfViewerBaseTest, ADwfPageIsALayoutAndItsLayersAreCountedThere)
{
    const int b = LayerIndex(*drawing, "B"), c = LayerIndex(*drawing, "C"), a = LayerIndex(*drawing, "A");
    // The .dwf name makes page 1 select layout 1, the paper sheet, and the layer counts are taken
    // in that layout.
    viewer.setFileNamePaged(QStringLiteral("/plans/sample.dwf"), 1, drawing.get());
    EXPECT_EQ(drawing->CurrentLayout, 1);
    // The sheet's own layers hold entities there; the model's A does not (the viewport is not counted).
    EXPECT_TRUE(viewer.getHasEntities(b));
    EXPECT_TRUE(viewer.getHasEntities(c));
    EXPECT_FALSE(viewer.getHasEntities(a));
    // Back to the model by layout change: the counts follow.
    viewer.ChangeLayout(viewer.getLayouts(0));
    EXPECT_EQ(drawing->CurrentLayout, 0);
    EXPECT_TRUE(viewer.getHasEntities(a));
    EXPECT_FALSE(viewer.getHasEntities(c));
    // In the model, A holds the two lines.
    EXPECT_EQ(viewer.EntitiesByLayer()[size_t(a)], 2);
}

TEST_F(DxfViewerBaseTest, LayerMembersAnswerDefaultsPastTheCount)
{
    const int n = viewer.LayerCount();
    ASSERT_EQ(n, int(drawing->Layers.size()));
    EXPECT_EQ(viewer.getLayerName(LayerIndex(*drawing, "A")), QStringLiteral("A"));
    EXPECT_EQ(viewer.getLayerColor(LayerIndex(*drawing, "A")), TColor(0x0000FF)); // ACI 1, red in the low byte
    // Past the count or negative, every member answers a default (empty name, white, visible, no
    // entities), and setLayerVisible there must not fail.
    for (const int i : {n, n + 5, -1}) {
        EXPECT_EQ(viewer.getLayerName(i), QString());
        EXPECT_EQ(viewer.getLayerColor(i), TColor(0xFFFFFF));
        EXPECT_TRUE(viewer.getLayerVisible(i));
        EXPECT_FALSE(viewer.getHasEntities(i));
        viewer.setLayerVisible(i, false);
    }
    // DpiX and DpiY both start at 100; setting DpiX to 300 leaves DpiY at 100.
    EXPECT_EQ(viewer.DpiX(), 100);
    viewer.SetDpiX(300);
    EXPECT_EQ(viewer.DpiY(), 100);
    EXPECT_EQ(viewer.FitScale(), 1);
    // Counts the model's entities: two lines and one circle.
    EXPECT_EQ(viewer.EntitiesCount(), 3);
}

TEST_F(DxfViewerBaseTest, VisibilityStringsArePaddedAndHandedBack)
{
    const int n = viewer.LayerCount();
    // Layers past the string keep their visibility: layer 2 was switched off before.
    viewer.setLayerVisible(2, false);
    QString s = QStringLiteral("0");
    // A short string is padded in place from the layers' current visibility, to n + 1 characters.
    // With n layers, "0" becomes "010" followed by n - 2 ones; the 0 at position 2 comes from
    // layer 2, which was switched off above.
    viewer.UpdateLayersVisible(s);
    EXPECT_EQ(s.size(), n + 1);
    EXPECT_EQ(s, QStringLiteral("010") + QString(n - 2, QLatin1Char('1')));
    // Position 2 set to 1 turns layer 2 back on when the string is applied again.
    s[2] = QLatin1Char('1');
    viewer.UpdateLayersVisible(s);
    EXPECT_FALSE(viewer.getLayerVisible(0));
    for (int i = 1; i < n; ++i)
        EXPECT_TRUE(viewer.getLayerVisible(i)) << i;
    // Characters other than "1" hide; a longer string is used as it is.
    QString odd = QString(n, QLatin1Char('x')) + QStringLiteral("111");
    // A longer string is applied as it is: every x hides its layer, and the three extra characters
    // are left in place.
    viewer.UpdateLayersVisible(odd);
    EXPECT_EQ(odd.size(), n + 3);
    for (int i = 0; i < n; ++i)
        EXPECT_FALSE(viewer.getLayerVisible(i)) << i;
}

TEST_F(DxfViewerBaseTest, FrozenStringsLeaveMissingLayersAsTheyAreAndRepaintOnlyOnChange)
{
    const int n = viewer.LayerCount();
    // Nothing is frozen yet: one 0 per layer.
    EXPECT_EQ(viewer.CreateFrozenLayerString(), QString(n, QLatin1Char('0')));
    // An empty string changes no layer, so nothing is repainted.
    EXPECT_EQ(paintsAfter([&] { viewer.FreezeLayers(QString()); }), 0);
    // Freezing layer 1 changes state and repaints once.
    EXPECT_EQ(paintsAfter([&] { viewer.FreezeLayers(QStringLiteral("01")); }), 1);
    EXPECT_TRUE(viewer.getIsFrozen(1));
    EXPECT_EQ(viewer.CreateFrozenLayerString(), QStringLiteral("01") + QString(n - 2, QLatin1Char('0')));
    // The same string again changes nothing and repaints nothing.
    EXPECT_EQ(paintsAfter([&] { viewer.FreezeLayers(QStringLiteral("01")); }), 0);
    // A shorter string does not reach layer 1: it stays frozen until a string names it.
    EXPECT_EQ(paintsAfter([&] { viewer.FreezeLayers(QStringLiteral("0")); }), 0);
    EXPECT_TRUE(viewer.getIsFrozen(1));
    // A string long enough to reach layer 1 with a 0 thaws it.
    viewer.FreezeLayers(QStringLiteral("00"));
    EXPECT_FALSE(viewer.getIsFrozen(1));
}

TEST_F(DxfViewerBaseTest, WithTheLayoutChangeInhibitedManyChangesRepaintOnce)
{
    const uint64_t before = viewer.NXWImage()->Nav()->RenderCount();
    // While layer changes are inhibited, hiding every layer must render nothing.
    viewer.SetLayerChangeInhibit(true);
    for (int i = 0; i < viewer.LayerCount(); ++i)
        viewer.setLayerVisible(i, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer.NXWImage()->Nav()->RenderCount(), before);
    // Once the inhibit is released, a single repaint renders all the changes together.
    viewer.SetLayerChangeInhibit(false);
    viewer.NXWImage()->Nav()->repaint();
    EXPECT_EQ(viewer.NXWImage()->Nav()->RenderCount(), before + 1);
}

TEST_F(DxfViewerBaseTest, ALayoutOfTheSameNameOrAnotherDrawingIsIgnored)
{
    const cad::TDrawingPtr other = Sample();
    // A layout from another drawing that has the current layout's name, and that drawing's paper
    // layout, both leave layout 0 current.
    viewer.ChangeLayout(other->Current());
    viewer.ChangeLayout(&other->Layouts[1]);
    EXPECT_EQ(drawing->CurrentLayout, 0);
    EXPECT_EQ(viewer.CurrentLayout(), &drawing->Layouts[0]);
    viewer.ChangeLayout(viewer.getLayouts(1));
    EXPECT_EQ(drawing->CurrentLayout, 1);
    // Indices at or past LayoutCount, and negative ones, give null.
    EXPECT_EQ(viewer.getLayouts(viewer.LayoutCount()), nullptr);
    EXPECT_EQ(viewer.getLayouts(-1), nullptr);
}

TEST_F(DxfViewerBaseTest, DisplayMembersReachTheDrawing)
{
    viewer.SetDisplayWhiteBackground(false);
    EXPECT_FALSE(viewer.DisplayWhiteBackground());
    // A black background also turns the default colour white.
    EXPECT_EQ(drawing->Display.Background, 0u);
    EXPECT_EQ(drawing->Display.DefaultColour, 0xFFFFFFu);
    viewer.SetDisplayColor(false);
    EXPECT_FALSE(drawing->Display.Colour);
    viewer.SetDisplayWeighted(false);
    EXPECT_FALSE(viewer.DisplayWeighted());
    viewer.SetEnableHatches(false);
    EXPECT_FALSE(viewer.EnableHatches());
    // The extents span the two lines, from the origin to 100 on each axis; the circle (30 to 70)
    // lies within them.
    const TNXWRealPoint e = viewer.DrawingExtents();
    EXPECT_NEAR(e.X, 100, 1e-9);
    EXPECT_NEAR(e.Y, 100, 1e-9);
    EXPECT_EQ(viewer.DrawingOrigin(), (TNXWRealPoint{0, 0}));
}

TEST_F(DxfViewerBaseTest, AutoScrollBringsTheNamedSideIntoViewUntilTheScrollAreaEnds)
{
    const TNXWsgImage *view = viewer.NXWImage();
    const double left = view->PictureRect2D().Left;
    viewer.DoAutoScroll(TNXWScrollMode{sm_Left});
    // One step moves the picture by a twentieth of the navigator's width in whole pixels, for
    // example 20 for a width of 400.
    EXPECT_DOUBLE_EQ(view->PictureRect2D().Left, left + view->Nav()->width() / 20);
    // Forty more steps run into the end of the scroll area, where the picture rect's Left stops at
    // 0.
    for (int i = 0; i < 40; ++i)
        viewer.DoAutoScroll(TNXWScrollMode{sm_Left});
    EXPECT_EQ(view->Nav()->GetNXWPictureRect().Left, 0);
    const double top = view->PictureRect2D().Top;
    viewer.DoAutoScroll(TNXWScrollMode{sm_Down});
    // Scrolling down lowers Top by a twentieth of the height.
    EXPECT_DOUBLE_EQ(view->PictureRect2D().Top, top - view->Nav()->height() / 20);
}

TEST_F(DxfViewerBaseTest, ResetDrawingUndoesTheRotation)
{
    // Turns by 9000 in the units Rotation() reports; ResetDrawing must then report 0 through
    // OnRotateImage and reset the drawing's own rotation.
    viewer.doRotate(9000, 0);
    int reported = -1;
    viewer.OnRotateImage = [&](int r, void *) { reported = r; };
    viewer.ResetDrawing();
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(viewer.Rotation(), 0);
    EXPECT_DOUBLE_EQ(drawing->Rotation, 0);
}

} // namespace

namespace {

// A line at elevation 12.5 from (0,0) to (100,0), a closed square polyline around (200..300, 0..100), a circle.
cad::TDrawingPtr SnapSample()
{
    // Only the line sits on layer L, so hiding L in the tests affects the line alone; the polyline
    // and the circle are on layer 0.
    const QByteArray dxf = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n1\n0\nENDSEC\n"
                           "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
                           "0\nLAYER\n2\n0\n62\n7\n70\n0\n0\nLAYER\n2\nL\n62\n1\n70\n0\n0\nENDTAB\n0\nENDSEC\n"
                           "0\nSECTION\n2\nENTITIES\n"
                           "0\nLINE\n8\nL\n10\n0\n20\n0\n30\n12.5\n11\n100\n21\n0\n31\n12.5\n"
                           "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n200\n20\n0\n10\n300\n20\n0\n10\n300\n20\n100\n10\n200\n20\n100\n"
                           "0\nCIRCLE\n8\n0\n10\n150\n20\n300\n30\n0\n40\n30\n"
                           "0\nENDSEC\n0\nEOF\n";
    return cad::LoadFromMemory(dxf, QStringLiteral("/plans/snap.dxf"));
}

// Snap tests use a 500 x 500 viewer. The point and line callbacks record what the viewer
// highlights, and the curve callback does nothing.
class DxfViewerSnapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drawing = SnapSample();
        viewer.resize(500, 500);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        viewer.setFileNamePaged(QStringLiteral("/plans/snap.dxf"), 0, drawing.get());
        viewer.RestoreToFullSize();
        QTest::qWait(250);
        viewer.OnDrawSelectedPoint = [this](const TFPoint &, void *) { ++points; };
        viewer.OnDrawSelectedLine = [this](const TFPoint &a, const TFPoint &b, void *) { lines.push_back({a, b}); };
        viewer.OnDrawSelectedCurve = [](const TFPoint &, const TFPoint &, const TFPoint &, const TFPoint &, void *) {};
    }
    // Maps drawing coordinates to widget pixels.
    QPoint screenOf(double x, double y) { return viewer.GetPoint(TFPoint{x, y, 0}); }
    // Asks for the drawing coordinates at a pixel 2 right and 1 down from the screen image of (x,
    // y). The snap must pull the answer back onto the entity, which also selects it.
    TFPoint coordsAt(double x, double y)
    {
        QString units;
        const QPoint p = screenOf(x, y);
        return viewer.GetDrawingCoords(p.x() + 2, p.y() + 1, units);
    }

    cad::TDrawingPtr drawing;
    TNXWDXFViewer_Base viewer;
    int points = 0;
    std::vector<std::pair<TFPoint, TFPoint>> lines;
};

TEST_F(DxfViewerSnapTest, TheSnapMaskIsSetOnceAndClearedWhenBothAreOff)
{
    EXPECT_EQ(viewer.SnapMaskChanges(), 0);
    // Entity snap set twice, then selection enabled: the mask changes only once, on the first of
    // these.
    viewer.SetEntitySnap(true);
    viewer.SetEntitySnap(true);
    viewer.SetSelectEntityEnable(true);
    EXPECT_EQ(viewer.SnapMask(), TNXWDXFViewer_Base::kSnapMaskOn);
    EXPECT_EQ(viewer.SnapMaskChanges(), 1);
    // The mask stays on while either option is on, and goes off only when both are off.
    viewer.SetEntitySnap(false);
    EXPECT_EQ(viewer.SnapMask(), TNXWDXFViewer_Base::kSnapMaskOn);
    viewer.SetSelectEntityEnable(false);
    EXPECT_EQ(viewer.SnapMask(), TNXWDXFViewer_Base::kSnapMaskOff);
    EXPECT_EQ(viewer.SnapMaskChanges(), 2);
}

TEST_F(DxfViewerSnapTest, TheEntityUnderTheSnapIsHighlightedAndDescribed)
{
    EXPECT_EQ(viewer.EntityType(), QStringLiteral("No Entity Selected"));
    viewer.SetSelectEntityEnable(true);
    // Two pixels off, the snap lands on the line's end at x = 100.
    const TFPoint p = coordsAt(100, 0);
    EXPECT_NEAR(p.X, 100, 1e-9); // snapped to the line's end
    ASSERT_NE(viewer.SelectedEntity(), nullptr);
    // The description carries the line's elevation, 12.5, with two decimals.
    EXPECT_EQ(viewer.EntityType(), QStringLiteral("Line Entity - 12.50"));
    {
        const QLocale was;
        // Under a German locale the text still uses a decimal point; the guard restores the
        // previous default locale on leaving the block.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto restore = qScopeGuard([&was] { QLocale::setDefault(was); });
        EXPECT_EQ(viewer.EntityType(), QStringLiteral("Line Entity - 12.50"));
    }
    EXPECT_EQ(viewer.EntityCount(), 2);
    // Highlighting the line drew it once, as one segment from 0 to 100.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first.X, 0);
    EXPECT_EQ(lines[0].second.X, 100);
    EXPECT_EQ(viewer.PenWidth(), 3);
    // Another entity: the old highlight is drawn once more (removing it), then the square with its closing side.
    lines.clear();
    coordsAt(300, 100);
    EXPECT_EQ(viewer.EntityType(), QStringLiteral("PolyLine Entity - 0.00"));
    // One line draw removes the old highlight, then come the four sides of the closed square, the
    // closing one included.
    ASSERT_EQ(lines.size(), 1u + 4u);
    // The first segment drawn is the old line, ending at 100.
    EXPECT_EQ(lines[0].second.X, 100);
    // The same entity again draws nothing.
    lines.clear();
    coordsAt(300, 100);
    EXPECT_TRUE(lines.empty());
    // Resetting draws the square's four sides once more to remove the highlight, and forgets the
    // entity.
    viewer.ResetSelectedEntity(true);
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(viewer.SelectedEntity(), nullptr);
}

TEST_F(DxfViewerSnapTest, EntityPointsGoToTheHostByTheTable)
{
    std::vector<std::tuple<double, double, bool, bool>> got;
    // Every point reported here has type 0.
    viewer.OnIteratePoint = [&](TFPoint p, bool first, bool last, int type, void *) {
        EXPECT_EQ(type, 0);
        got.emplace_back(p.X, p.Y, first, last);
    };
    viewer.SetEntitySnap(true);
    // Entity snap alone, with selection off, still selects the line for the walk.
    coordsAt(0, 0);
    viewer.IterateEntityPoints();
    // The line gives its two ends: the start is flagged first, the end is flagged last.
    EXPECT_EQ(got, (std::vector<std::tuple<double, double, bool, bool>>{{0, 0, true, false}, {100, 0, false, true}}));
    got.clear();
    coordsAt(200, 0);
    viewer.IterateEntityPoints();
    ASSERT_EQ(got.size(), 5u); // the first vertex again at the end, none flagged last
    EXPECT_EQ(got.front(), std::make_tuple(200.0, 0.0, true, false));
    // The front point is flagged first; the closing repeat of the first vertex carries neither
    // flag.
    EXPECT_EQ(got.back(), std::make_tuple(200.0, 0.0, false, false));
    // On a hidden layer: no points, and no elevation in the text.
    got.clear();
    coordsAt(100, 0);
    // Hiding L after the snap to the line stops the line's points and drops the elevation from its
    // description.
    viewer.setLayerVisible(drawing->LayerIndex(QStringLiteral("L")), false);
    viewer.IterateEntityPoints();
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(viewer.EntityType(), QStringLiteral("Line Entity"));
}

} // namespace

namespace {

TEST_F(DxfViewerBaseTest, DrawingInfoDescribesLayoutExtentsLayersAndEntities)
{
    // With file info on, the text begins with the file name.
    viewer.SetAddFileInfo(true);
    // Numbers are the same in every locale: no decimal comma, no thousands separators.
    const QLocale was;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto restore = qScopeGuard([&was] { QLocale::setDefault(was); });
    // Built with QString::number, which does not follow the default locale, so the expected
    // numbers keep a decimal point and no separators.
    const auto n = [](double v) { return QString::number(v, 'f', 1); };
    // The extents are written as the (0, 100) corner first, then the (100, 0) corner.
    const QString expected = QStringLiteral("File: /plans/sample.dxf\n\nCAD\n\nLayout: Model\n  Model: True\n") +
                             QStringLiteral("Extents (drawing units)\n  ((") + n(0) + QStringLiteral(", ") + n(100) +
                             QStringLiteral("), (") + n(100) + QStringLiteral(", ") + n(0) + QStringLiteral("))\n") +
                             QStringLiteral("  Width: ") + n(100) + QStringLiteral("\n  Height: ") + n(100) +
                             QStringLiteral("\nLayers: ") + QString::number(viewer.LayerCount()) +
                             QStringLiteral("\nEntities: 3\n\n");
    EXPECT_EQ(viewer.DrawingInfo(), expected);
    // Checked once more as literal text, so that a locale-formatted number in both strings could
    // not pass.
    EXPECT_TRUE(viewer.DrawingInfo().contains(QStringLiteral("Width: 100.0\n")));
    viewer.setFileNamePaged(QString(), 0, nullptr);
    viewer.SetAddFileInfo(false);
    // With no drawing and file info off, the text is the viewer type followed by a fixed notice.
    EXPECT_EQ(viewer.DrawingInfo(), QStringLiteral("CAD\n\n\nNot a DXF/DWG File\n"));
}

TEST_F(DxfViewerBaseTest, OnlyDwgDrawingsListTheirReferences)
{
    // A resolved, loaded reference: its entry takes its path and file name from the resolved path.
    cad::TBlock found;
    found.Name = QStringLiteral("SITE");
    found.IsXRef = true;
    found.XRefPath = QStringLiteral("C:\\jobs\\site.dwg");
    found.XRefResolvedPath = QStringLiteral("/plans/refs/site.dwg");
    found.XRefLoaded = true;
    // An unresolved reference keeps the directory part of its stored path, split at the last
    // backslash.
    cad::TBlock missing;
    missing.Name = QStringLiteral("GRID");
    missing.IsXRef = true;
    missing.XRefPath = QStringLiteral("..\\grid.dwg");
    drawing->Blocks.push_back(std::move(found));
    drawing->Blocks.push_back(std::move(missing));
    // A relative image name that was resolved is listed relative with backslashes: img/photo.png
    // gives the path .\img\.
    cad::TImageDef shown;
    shown.FileName = QStringLiteral("img/photo.png");
    shown.ResolvedPath = QStringLiteral("/plans/img/photo.png");
    shown.Loaded = true;
    // An unresolved absolute name gives only the file name and an empty path.
    cad::TImageDef lost;
    lost.FileName = QStringLiteral("C:\\scans\\scan.tif");
    drawing->ImageDefs = {shown, lost};
    drawing->FileName = QStringLiteral("/plans/sample.dwg");
    // The format is not DWG yet, so nothing is listed, even though the name ends in .dwg.
    EXPECT_TRUE(viewer.ExternalReferences().empty()); // a DXF lists none
    drawing->Format = QStringLiteral("DWG");
    const TXRefCollection &refs = viewer.ExternalReferences();
    // Two blocks, then two image definitions, in that order.
    ASSERT_EQ(refs.size(), 4u);
    EXPECT_EQ(refs[0].FileName, QStringLiteral("site.dwg"));
    EXPECT_EQ(refs[0].Path, QStringLiteral("/plans/refs/"));
    EXPECT_TRUE(refs[0].Loaded);
    EXPECT_EQ(refs[1].FileName, QStringLiteral("grid.dwg"));
    EXPECT_EQ(refs[1].Path, QStringLiteral("..\\"));
    EXPECT_FALSE(refs[1].Loaded);
    EXPECT_EQ(refs[2].FileName, QStringLiteral("photo.png"));
    EXPECT_EQ(refs[2].Path, QStringLiteral(".\\img\\"));
    EXPECT_TRUE(refs[2].Loaded);
    EXPECT_EQ(refs[3].FileName, QStringLiteral("scan.tif"));
    EXPECT_EQ(refs[3].Path, QString());
    EXPECT_FALSE(refs[3].Loaded);
}

TEST_F(DxfViewerBaseTest, ClearingPaintInhibitRaisesOnPaintAndShowsTheDrawingAgain)
{
    int paints = 0;
    viewer.OnPaint = [&](void *) { ++paints; };
    viewer.SetPaintInhibit(true);
    // While paint is inhibited, an invalidate produces no draw.
    EXPECT_EQ(paintsAfter([&] { viewer.NXWImage()->Invalidate(); }), 0);
    viewer.SetPaintInhibit(true);
    // Inhibiting a second time raises no OnPaint.
    EXPECT_EQ(paints, 0);
    // Clearing the inhibit gives one draw and one OnPaint.
    EXPECT_EQ(paintsAfter([&] { viewer.SetPaintInhibit(false); }), 1);
    EXPECT_EQ(paints, 1);
}

} // namespace

namespace {

TEST_F(DxfViewerSnapTest, TheEntityWalkOffersEveryEntityAndHandsOverTheAcceptedOnesPoints)
{
    // Decides by the entity's kind, and keeps use false if the viewer already passed false.
    viewer.OnImportEntity = [](const cad::TEntity *e, bool &use, void *) {
        // The host takes lines and polylines only.
        use = use && (e->Kind == cad::TEntityKind::Line || e->Kind == cad::TEntityKind::Polyline);
    };
    int offered = 0, after = 0, pointsSeen = 0;
    // Wraps the first handler, captured by value before it is replaced, and counts every offer.
    viewer.OnImportEntity = [&, take = viewer.OnImportEntity](const cad::TEntity *e, bool &use, void *s) {
        ++offered;
        take(e, use, s);
    };
    viewer.OnAfterImportEntity = [&](const cad::TEntity *, int index, void *) {
        EXPECT_EQ(index, -1);
        ++after;
    };
    viewer.OnIteratePoint = [&](TFPoint, bool, bool, int, void *) { ++pointsSeen; };
    viewer.IterateEntities();
    // All three entities are offered; the circle is refused, so only the line and the polyline
    // reach OnAfterImportEntity, each with index -1.
    EXPECT_EQ(offered, 3);
    EXPECT_EQ(after, 2);
    // The line gives 2 points; the closed square gives 5, its first vertex repeated.
    EXPECT_EQ(pointsSeen, 2 + 5);
    // A hidden layer's entity is offered as not to be used.
    viewer.setLayerVisible(drawing->LayerIndex(QStringLiteral("L")), false);
    after = 0;
    viewer.IterateEntities();
    EXPECT_EQ(after, 1);
}

} // namespace

namespace {

TEST_F(DxfViewerSnapTest, TheSnappedEntityIsForgottenWhenAnotherDrawingIsShownAndTheOldOneFreed)
{
    viewer.SetSelectEntityEnable(true);
    viewer.SetEntitySnap(true);
    coordsAt(100, 0);
    ASSERT_NE(viewer.SelectedEntity(), nullptr);
    // The host shows another drawing and frees the one snapped in; every member that reads the entity stays off it.
    cad::TDrawingPtr other = SnapSample();
    viewer.setFileNamePaged(QStringLiteral("/plans/other.dxf"), 0, other.get());
    // The old drawing is freed right after the switch, so each check below must rely only on state
    // the switch reset.
    drawing.reset();
    int pointsSeen = 0;
    viewer.OnIteratePoint = [&](TFPoint, bool, bool, int, void *) { ++pointsSeen; };
    EXPECT_EQ(viewer.SelectedEntity(), nullptr);
    EXPECT_EQ(viewer.EntityType(), QStringLiteral("No Entity Selected"));
    EXPECT_EQ(viewer.EntityCount(), 0);
    viewer.IterateEntityPoints();
    EXPECT_EQ(pointsSeen, 0);
    lines.clear();
    // No removal lines are drawn, because nothing is selected any more.
    viewer.ResetSelectedEntity(true);
    EXPECT_TRUE(lines.empty());
}

TEST_F(DxfViewerSnapTest, AnEditOfTheDrawingThatMovesItsEntitiesDropsTheSnappedOne)
{
    viewer.SetEntitySnap(true);
    coordsAt(100, 0);
    ASSERT_NE(viewer.SelectedEntity(), nullptr);
    // Adding entities reallocates the layout's entity array.
    for (int i = 0; i < 64; ++i) {
        cad::TEntity e;
        e.Kind = cad::TEntityKind::Point;
        // Each added point lies at y = 500, away from the snapped line.
        drawing->AddEntity(0, e, {TFPoint{double(i), 500, 0}});
    }
    // After the edit the selection is gone: the default description and a count of 0.
    EXPECT_EQ(viewer.EntityType(), QStringLiteral("No Entity Selected"));
    EXPECT_EQ(viewer.EntityCount(), 0);
}

TEST_F(DxfViewerBaseTest, ChangesOfLayersAndDisplayStopTheDrawingsReadersFirst)
{
    // The reader watches the drawing the viewer holds, the same object its members change.
    cad::TCADDrawing &d = *viewer.CADImage();
    const int a = LayerIndex(d, "A");
    // Each change, and what it changes, as the reader sees it (a number, to compare before and after).
    struct Change
    {
        const char *What;
        // Do applies one change; Seen reads the value it changes, as an int.
        std::function<void()> Do;
        std::function<int()> Seen;
    } changes[] = {
        {"layer hidden", [&] { viewer.setLayerVisible(a, false); }, [&] { return int(d.Layers[size_t(a)].Visible); }},
        {"layer frozen", [&] { viewer.FreezeLayer(a, true); }, [&] { return int(d.Layers[size_t(a)].Frozen); }},
        {"colour", [&] { viewer.SetDisplayColor(!d.Display.Colour); }, [&] { return int(d.Display.Colour); }},
        {"line weights", [&] { viewer.SetDisplayWeighted(!d.Display.LineWeights); },
         [&] { return int(d.Display.LineWeights); }},
        {"hatches", [&] { viewer.SetEnableHatches(!d.Display.Hatches); }, [&] { return int(d.Display.Hatches); }},
        {"background", [&] { viewer.SetDisplayWhiteBackground(d.Display.Background != 0xFFFFFF); },
         [&] { return int(d.Display.Background); }},
    };
    for (const Change &c : changes) {
        const int before = c.Seen();
        // cancel is the flag the drawing sets to stop the reader. changed lets the thread end even
        // if cancel is never set, so the expectations can fail instead of the test hanging.
        std::atomic<bool> cancel{false}, changed{false};
        int seen = -1;
        bool cancelled = false;
        // Registered before the thread starts, so the change must find this reader.
        d.AddReader(&cancel);
        // A render on another thread: it reads until told to stop, and looks once more as it stops.
        std::thread reader([&] {
            while (!cancel.load() && !changed.load())
                std::this_thread::yield();
            // Whether cancel was set is noted before the value is read.
            cancelled = cancel.load();
            // Read while still registered: if the change waits for the reader, this still shows
            // the old value.
            seen = c.Seen();
            // Deregistering is what lets a waiting change go on.
            d.RemoveReader(&cancel);
        });
        c.Do();
        // Set only after Do returns; if Do waited for the reader, the reader has already finished
        // by then.
        changed = true;
        reader.join();
        EXPECT_TRUE(cancelled) << c.What;
        EXPECT_EQ(seen, before) << c.What; // the change waited for the reader to stop
        // After the join, the change is in place.
        EXPECT_NE(c.Seen(), before) << c.What;
    }
}

} // namespace
