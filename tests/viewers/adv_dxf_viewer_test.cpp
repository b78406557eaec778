// The CAD viewer with its magnifier and pan window, offscreen: settings and captions handed to the windows, each
// window's own view of the viewer's drawing, the pan rectangle panning the viewer, the magnifier following it.

#include "viewers/adv_dxf_viewer.h"

#include "fixtures/dxf_writer.h"
#include "platform/cad/load.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSlider>
#include <QTest>

namespace {

cad::TDrawingPtr Plan()
{
    tvxlfixtures::TDxfWriter w(1, true);
    w.Layer(QStringLiteral("A"), 1);
    w.Polyline(QStringLiteral("A"), {{0, 0}, {400, 0}, {400, 200}, {0, 200}}, true);
    w.Line(QStringLiteral("A"), 0, 0, 400, 200);
    return cad::LoadFromMemory(w.Finish(), QStringLiteral("/plans/plan.dxf"));
}

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class AdvDxfViewerTest : public ::testing::Test
{
protected:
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

    cad::TDrawingPtr drawing;
    TNXWAdvDXFViewer viewer;
};

} // namespace

TEST_F(AdvDxfViewerTest, SettingsAndCaptionsGoToBothWindows)
{
    EXPECT_EQ(viewer.MagWindow()->Caption, QStringLiteral("Plan Mag. Window"));
    EXPECT_EQ(viewer.PanWindow()->Caption, QStringLiteral("Plan Pan Window"));
    EXPECT_EQ(viewer.MagWindow()->GetINISection(), QStringLiteral("Mag Window"));
    EXPECT_EQ(viewer.PanWindow()->GetINISection(), QStringLiteral("Pan Window"));
    EXPECT_TRUE(viewer.MagWindow()->InvertVertical());
    EXPECT_FALSE(viewer.PanWindow()->InvertVertical());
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
    EXPECT_EQ(viewer.PanWindowWidth(), -1);
}

TEST_F(AdvDxfViewerTest, PanWindowShowsTheDrawingInItsOwnViewAndItsRectanglePansTheViewer)
{
    viewer.SetPanContDisplay(false);
    viewer.SetPanWindowVisible(true);
    Settle();
    ASSERT_TRUE(viewer.PanWindowVisible());
    TfrmAdvCPan *f = viewer.PanWindow()->PanForm();
    EXPECT_EQ(f->CADGraphic(), drawing);
    EXPECT_NE(f->PaintBox1->Nav(), viewer.NXWImage()->Nav());
    // The pan rectangle is what the viewer shows.
    const TFRect shown = viewer.PanWindow()->PanRect();
    const TFPoint topLeft = viewer.NXWImage()->Nav()->ScreenToDrawing(QPointF(0, 0));
    EXPECT_NEAR(shown.Left, topLeft.X, 1e-6);
    EXPECT_NEAR(shown.Top, topLeft.Y, 1e-6);

    // Zoom in, then drag the rectangle: on release the viewer centres the drawing point under the pointer.
    viewer.ZoomAt(200, 100, viewer.NXWImage()->Scale() * 4);
    Settle();
    const QRect r = f->PixelPanRect();
    ASSERT_GT(r.width(), 0);
    QWidget *view = f->PaintBox1->Nav();
    const QPoint target(view->width() / 4, view->height() / 2);
    QTest::mousePress(view, Qt::LeftButton, {}, r.center());
    QTest::mouseMove(view, target);
    QTest::mouseRelease(view, Qt::LeftButton, {}, target);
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
    EXPECT_EQ(f->InitialScale(), viewer.NXWImage()->Nav()->FInitScale);
    viewer.SetMagWindowZoom(viewer.NXWImage()->Nav()->FInitScale * 10);
    EXPECT_EQ(f->TrackBar1->value(), 100);
    viewer.CenterMagWindow(MakeNXWRealPoint(300, 50));
    TNXWCustomNav *nav = f->PaintBox1->Nav();
    const QPointF at = nav->DrawingToScreen(TFPoint{300, 50, 0});
    EXPECT_NEAR(at.x(), nav->width() / 2.0, 0.5);
    EXPECT_NEAR(at.y(), nav->height() / 2.0, 0.5);
}

TEST_F(AdvDxfViewerTest, UserCloseTellsTheHostAndCloseWindowsClosesBoth)
{
    int messages = 0;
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
    viewer.PanWindow()->PanForm()->close();
    Settle();
    EXPECT_EQ(messages, 1);
    EXPECT_FALSE(viewer.PanWindowVisible());
    viewer.SetPanWindowVisible(true);
    Settle();
    viewer.CloseWindows();
    Settle();
    EXPECT_FALSE(viewer.PanWindowVisible());
    EXPECT_FALSE(viewer.MagWindowVisible());
    EXPECT_EQ(messages, 1);
}
