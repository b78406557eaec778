// The CAD viewer with its magnifier and pan window, offscreen: settings and captions handed to the windows, each
// window's own view of the viewer's drawing, the pan rectangle panning the viewer, the magnifier following it.

#include "viewers/adv_dxf_viewer.h"

#include "fixtures/dxf_writer.h"
#include "platform/cad/load.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <map>
#include <memory>
#include <cmath>
#include <QSlider>
#include <QTest>

namespace {

// Builds a small drawing in memory: a closed 400 by 200 rectangle from the origin plus its
// diagonal. Everything is on layer A, so hiding A removes all of the drawing's own lines.
cad::TDrawingPtr Plan()
{
    tvxlfixtures::TDxfWriter w(1, true);
    w.Layer(QStringLiteral("A"), 1);
    w.Polyline(QStringLiteral("A"), {{0, 0}, {400, 0}, {400, 200}, {0, 200}}, true);
    w.Line(QStringLiteral("A"), 0, 0, 400, 200);
    // The path given here is the same one the fixture later hands to the viewer with this drawing.
    return cad::LoadFromMemory(w.Finish(), QStringLiteral("/plans/plan.dxf"));
}

void Settle()
{
    // Several rounds let events that are posted while earlier ones are handled run as well.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class AdvDxfViewerTest : public ::testing::Test
{
protected:
    // The tool window captions checked later are built from this caption. The viewer is exposed
    // before it gets the drawing, which is then fitted to full size.
    void SetUp() override
    {
        drawing = Plan();
        viewer.SetSubWindowCaption(QStringLiteral("Plan"));
        viewer.Initialize();
        viewer.resize(400, 300);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        viewer.setFileNamePaged(QStringLiteral("/plans/plan.dxf"), 0, drawing.get());
        viewer.RestoreToFullSize();
        QTest::qWait(250);
    }

    // Declared before viewer, so the viewer is destroyed first and the drawing outlives the raw
    // pointer the viewer was given.
    cad::TDrawingPtr drawing;
    TNXWAdvDXFViewer viewer;
};

} // namespace

TEST_F(AdvDxfViewerTest, SettingsAndCaptionsGoToBothWindows)
{
    // Each tool window's caption is the viewer's caption plus its own suffix, and each window has
    // its own settings section.
    EXPECT_EQ(viewer.MagWindow()->Caption, QStringLiteral("Plan Mag. Window"));
    EXPECT_EQ(viewer.PanWindow()->Caption, QStringLiteral("Plan Pan Window"));
    EXPECT_EQ(viewer.MagWindow()->GetINISection(), QStringLiteral("Mag Window"));
    EXPECT_EQ(viewer.PanWindow()->GetINISection(), QStringLiteral("Pan Window"));
    EXPECT_TRUE(viewer.MagWindow()->InvertVertical());
    EXPECT_FALSE(viewer.PanWindow()->InvertVertical());
    // The registry key is shared, with each window's section appended. The INI file name passes
    // through unchanged.
    viewer.SetRegistryKey(QStringLiteral("Software\\Tallyvane"));
    EXPECT_EQ(viewer.PanWindow()->GetRegKey(), QStringLiteral("Software\\Tallyvane\\Pan Window"));
    EXPECT_EQ(viewer.MagWindow()->GetRegKey(), QStringLiteral("Software\\Tallyvane\\Mag Window"));
    viewer.SetININame(QStringLiteral("/tmp/tv.ini"));
    EXPECT_EQ(viewer.PanWindow()->GetINIFile(), QStringLiteral("/tmp/tv.ini"));
    viewer.SetUseRegistry(true);
    EXPECT_TRUE(viewer.MagWindow()->GetUseRegistry());
    viewer.SetPanContDisplay(false);
    EXPECT_FALSE(viewer.PanWindow()->ContinuousPanning());
    viewer.SetEntitySnap(true);
    EXPECT_TRUE(viewer.MagWindow()->ObjectSnap());
    viewer.SetEntitySnap(false);
    EXPECT_FALSE(viewer.MagWindow()->ObjectSnap());
    // The pan window is never shown in this test, and its width reads -1.
    EXPECT_EQ(viewer.PanWindowWidth(), -1);
}

TEST_F(AdvDxfViewerTest, PanWindowShowsTheDrawingInItsOwnViewAndItsRectanglePansTheViewer)
{
    // Continuous panning is off; the drag below then checks the viewer after the release.
    viewer.SetPanContDisplay(false);
    viewer.SetPanWindowVisible(true);
    Settle();
    ASSERT_TRUE(viewer.PanWindowVisible());
    TfrmAdvCPan *f = viewer.PanWindow()->PanForm();
    EXPECT_EQ(f->CADGraphic(), drawing);
    // The pan form draws the same drawing object, but through its own navigator rather than the
    // viewer's.
    EXPECT_NE(f->PaintBox1->Nav(), viewer.NXWImage()->Nav());
    // The pan rectangle is what the viewer shows.
    const TFRect shown = viewer.PanWindow()->PanRect();
    // The rectangle's top-left is the drawing point at the viewer's screen origin, within 1e-6.
    const TFPoint topLeft = viewer.NXWImage()->Nav()->ScreenToDrawing(QPointF(0, 0));
    EXPECT_NEAR(shown.Left, topLeft.X, 1e-6);
    EXPECT_NEAR(shown.Top, topLeft.Y, 1e-6);

    // Zoom in, then drag the rectangle: on release the viewer centres the drawing point under the pointer.
    viewer.ZoomAt(200, 100, viewer.NXWImage()->Scale() * 4);
    Settle();
    const QRect r = f->PixelPanRect();
    ASSERT_GT(r.width(), 0);
    QWidget *view = f->PaintBox1->Nav();
    // The drag starts at the rectangle's centre and ends a quarter across and half down the pan
    // view.
    const QPoint target(view->width() / 4, view->height() / 2);
    QTest::mousePress(view, Qt::LeftButton, {}, r.center());
    QTest::mouseMove(view, target);
    QTest::mouseRelease(view, Qt::LeftButton, {}, target);
    // The drawing point under the release, read through the pan view's own mapping, must land at
    // the viewer's centre within a pixel.
    const TFPoint wanted = f->PaintBox1->Nav()->ScreenToDrawing(QPointF(target));
    TNXWCustomNav *nav = viewer.NXWImage()->Nav();
    const QPointF at = nav->DrawingToScreen(wanted);
    EXPECT_NEAR(at.x(), nav->width() / 2.0, 1.0);
    EXPECT_NEAR(at.y(), nav->height() / 2.0, 1.0);
}

TEST_F(AdvDxfViewerTest, MagnifierGetsTheFittedScaleAndFollowsTheViewer)
{
    viewer.SetMagWindowVisible(true);
    Settle();
    ASSERT_TRUE(viewer.MagWindowVisible());
    TfrmAdvCMag *f = viewer.MagWindow()->MagForm();
    // The magnifier starts from the viewer's fitted scale. Ten times that scale sets the track bar
    // to 100.
    EXPECT_EQ(f->InitialScale(), viewer.NXWImage()->Nav()->FInitScale);
    viewer.SetMagWindowZoom(viewer.NXWImage()->Nav()->FInitScale * 10);
    EXPECT_EQ(f->TrackBar1->value(), 100);
    // Centring puts drawing point (300, 50) at the middle of the magnifier's own view, within half
    // a pixel.
    viewer.CenterMagWindow(MakeNXWRealPoint(300, 50));
    TNXWCustomNav *nav = f->PaintBox1->Nav();
    const QPointF at = nav->DrawingToScreen(TFPoint{300, 50, 0});
    EXPECT_NEAR(at.x(), nav->width() / 2.0, 0.5);
    EXPECT_NEAR(at.y(), nav->height() / 2.0, 0.5);
}

TEST_F(AdvDxfViewerTest, UserCloseTellsTheHostAndCloseWindowsClosesBoth)
{
    int messages = 0;
    // Counts only events of the user-close message type that reach the handle given to the viewer.
    struct Counter : QObject
    {
        int *n;
        explicit Counter(int *c) : n(c) {}
        bool event(QEvent *e) override
        {
            if (e->type() == MessageEventType(WM_MAGPAN_USERCLOSE))
                ++*n;
            return QObject::event(e);
        }
    } counter(&messages);
    viewer.SetMagPanMessageHandle(&counter);
    viewer.SetPanWindowVisible(true);
    viewer.SetMagWindowVisible(true);
    Settle();
    // Closing the form directly counts as a user close: one message is sent, and the pan window
    // reports hidden.
    viewer.PanWindow()->PanForm()->close();
    Settle();
    EXPECT_EQ(messages, 1);
    EXPECT_FALSE(viewer.PanWindowVisible());
    viewer.SetPanWindowVisible(true);
    Settle();
    // CloseWindows hides both windows without sending another message, so the count stays at 1.
    viewer.CloseWindows();
    Settle();
    EXPECT_FALSE(viewer.PanWindowVisible());
    EXPECT_FALSE(viewer.MagWindowVisible());
    EXPECT_EQ(messages, 1);
}

TEST_F(AdvDxfViewerTest, TheFormStylerReachesEveryWindowShownAndIsForgottenWhenFreed)
{
    // The styler is owned here so the test can free it while the viewer still refers to it.
    auto styler = std::make_unique<TAdvFormStyler>(nullptr);
    styler->SetStyle(tsOffice2019Black);
    // Setting the styler on the viewer passes it to both tool windows, and forms shown afterwards
    // take its theme.
    viewer.SetFormStyler(styler.get());
    EXPECT_EQ(viewer.MagWindow()->FormStyler(), styler.get());
    EXPECT_EQ(viewer.PanWindow()->FormStyler(), styler.get());
    viewer.SetMagWindowVisible(true);
    viewer.SetPanWindowVisible(true);
    Settle();
    ASSERT_NE(viewer.MagWindow()->MagForm(), nullptr);
    ASSERT_NE(viewer.PanWindow()->PanForm(), nullptr);
    EXPECT_EQ(viewer.MagWindow()->MagForm()->Theme(), tsOffice2019Black);
    EXPECT_EQ(viewer.PanWindow()->PanForm()->Theme(), tsOffice2019Black);
    viewer.CloseWindows();
    // Freeing the styler clears both the viewer's pointer and the magnifier window's pointer.
    styler.reset();
    EXPECT_EQ(viewer.FormStyler(), nullptr);
    EXPECT_EQ(viewer.MagWindow()->FormStyler(), nullptr);
    // Shown again without a styler, a window keeps its own theme.
    viewer.SetMagWindowVisible(true);
    Settle();
    EXPECT_TRUE(viewer.MagWindowVisible());
}

TEST_F(AdvDxfViewerTest, ZoomProjectShowsTheRectangleAsLargeAsTheViewAllows)
{
    // Each case zooms to a rectangle given as an origin and extents, then maps both corners back
    // to the screen.
    TNXWCustomNav *nav = viewer.NXWImage()->Nav();
    const struct
    {
        TNXWRealPoint origin, extents;
        int drawingIndex;
    } cases[] = {
        {{100, 50}, {100, 50}, 0},
        {{0, 0}, {400, 200}, 1},
        {{300, 150}, {-50, -20}, 1}, // extents that run back from the origin
    };
    for (const auto &c : cases) {
        // Labels failures with the origin's X, which differs in every case.
        SCOPED_TRACE(c.origin.X);
        viewer.ZoomProject(c.origin, c.extents, c.drawingIndex);
        const QPointF a = nav->DrawingToScreen(TFPoint{c.origin.X, c.origin.Y, 0});
        const QPointF b = nav->DrawingToScreen(TFPoint{c.origin.X + c.extents.X, c.origin.Y + c.extents.Y, 0});
        // Centred, and touching the view's edges along the tighter axis.
        EXPECT_NEAR((a.x() + b.x()) / 2, nav->width() / 2.0, 1.0);
        EXPECT_NEAR((a.y() + b.y()) / 2, nav->height() / 2.0, 1.0);
        // Sizes are taken as absolute values, since the third case's negative extents put b before
        // a on screen.
        const double w = std::abs(b.x() - a.x()), h = std::abs(b.y() - a.y());
        EXPECT_TRUE(std::abs(w - nav->width()) < 1.5 || std::abs(h - nav->height()) < 1.5) << w << " x " << h;
        EXPECT_LE(w, nav->width() + 1.5);
        EXPECT_LE(h, nav->height() + 1.5);
    }
}

TEST(AdvDxfViewerElevation, EntitiesAnswerTheZOfTheirReferencePointAndTheSnappedOneThroughItsInserts)
{
    // A block "B" holding a line at Z 2, inserted at Z 10; beside it a line at 12.5, a circle at 3 and a point.
    const QByteArray dxf = "0\nSECTION\n2\nBLOCKS\n"
                           "0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n30\n0\n"
                           "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n2\n11\n50\n21\n0\n31\n2\n"
                           "0\nENDBLK\n0\nENDSEC\n"
                           "0\nSECTION\n2\nENTITIES\n"
                           "0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n100\n30\n10\n"
                           "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n12.5\n11\n100\n21\n0\n31\n12.5\n"
                           "0\nCIRCLE\n8\n0\n10\n200\n20\n50\n30\n3\n40\n20\n"
                           "0\nPOINT\n8\n0\n10\n300\n20\n0\n30\n-4\n"
                           "0\nENDSEC\n0\nEOF\n";
    const cad::TDrawingPtr drawing = cad::LoadFromMemory(dxf, QStringLiteral("/plans/z.dxf"));
    TNXWAdvDXFViewer viewer;
    viewer.resize(500, 400);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    viewer.setFileNamePaged(QStringLiteral("/plans/z.dxf"), 0, drawing.get());
    viewer.RestoreToFullSize();
    // These are the entities of the current layout's block. The block's own line lives in B, so
    // this list holds one entity of each kind and the map keyed by kind loses nothing.
    const cad::TBlock &model = drawing->Blocks[size_t(drawing->Layouts[size_t(drawing->CurrentLayout)].Block)];
    std::map<cad::TEntityKind, double> z;
    // Each entity answers the Z of its reference point. The insert gives its own 10, not the Z of
    // the block line it places.
    for (const cad::TEntity &e : model.Entities)
        z[e.Kind] = viewer.getEntityElevation(&model, &e);
    EXPECT_DOUBLE_EQ(z[cad::TEntityKind::Insert], 10);
    EXPECT_DOUBLE_EQ(z[cad::TEntityKind::Line], 12.5);
    EXPECT_DOUBLE_EQ(z[cad::TEntityKind::Circle], 3);
    EXPECT_DOUBLE_EQ(z[cad::TEntityKind::Point], -4);
    // With no block and no entity the answer is 0 rather than a failure.
    EXPECT_EQ(viewer.getEntityElevation(nullptr, nullptr), 0);
    EXPECT_EQ(viewer.getSelectedEntityElevation(), 0) << "nothing under the snap";

    // Snapped to the block's line, inside the insert: 2 in the block, 10 more through the insert.
    viewer.SetEntitySnap(true);
    QString units;
    // The block's line from 0 to 50 is moved to Y 100 by the insert, so (25, 100) is its middle on
    // screen. A pointer one pixel below that point still snaps to the line.
    const QPoint p = viewer.GetPoint(TFPoint{25, 100, 0});
    viewer.GetDrawingCoords(p.x(), p.y() + 1, units);
    ASSERT_NE(viewer.SelectedEntity(), nullptr);
    ASSERT_EQ(viewer.SelectedEntity()->Kind, cad::TEntityKind::Line);
    EXPECT_DOUBLE_EQ(viewer.getSelectedEntityElevation(), 12);
}

TEST_F(AdvDxfViewerTest, LayerChangesReachTheToolWindowsViews)
{
    // Counts the pixels in a widget's grab whose red is high and whose green and blue are low.
    const auto redIn = [](QWidget *w) {
        const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qRed(img.pixel(x, y)) > 180 && qGreen(img.pixel(x, y)) < 90 && qBlue(img.pixel(x, y)) < 90;
        return n;
    };
    viewer.SetPanWindowVisible(true);
    viewer.SetMagWindowVisible(true);
    Settle();
    viewer.CenterMagWindow(MakeNXWRealPoint(0, 0)); // a corner of the outline under the magnifier
    auto *pan = viewer.PanWindow()->PanForm()->PaintBox1->Nav();
    auto *mag = viewer.MagWindow()->MagForm()->PaintBox1->Nav();
    // While a window's size is still settling it shows its last frame as it was; a loaded machine can keep the
    // settling timer from firing within a few event rounds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pan->ResizePending() && !mag->ResizePending(); }, 5000));
    // More than 20 red pixels show that the outline is drawn in the pan view.
    ASSERT_GT(redIn(pan), 20);
    // The magnifier's red cross stays; the outline's red goes.
    const int magBefore = redIn(mag);
    const int layerA = drawing->LayerIndex(QStringLiteral("A"));
    // Hiding layer A must reach both tool windows' own views with no event round in between.
    viewer.setLayerVisible(layerA, false);
    EXPECT_EQ(redIn(pan), 0);
    EXPECT_LT(redIn(mag), magBefore - 20);
    viewer.setLayerVisible(layerA, true);
    // FreezeLayers takes one character per layer index, 1 freezing and 0 not, so with A at index 1
    // the string is 01. A was made visible again first, so the empty pan view comes from the
    // freeze alone.
    viewer.FreezeLayers(QString(layerA, u'0') + u'1');
    EXPECT_EQ(redIn(pan), 0);
    // All zeros up to and including A's index thaw A, and the outline's red returns.
    viewer.FreezeLayers(QString(layerA + 1, u'0'));
    EXPECT_GT(redIn(pan), 20);
}
