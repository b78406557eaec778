// The CAD magnifier and pan window, offscreen: the zoom mapping, what a new form gets from its wrapper, the set-up
// after showing, the pan rectangle dragged with and without continuous panning, and closing.

#include "viewers/cad_mag_pan_windows.h"

#include "fixtures/dxf_writer.h"
#include "platform/cad/load.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

// A 200 x 100 model: a frame and a diagonal.
cad::TDrawingPtr Plan()
{
    tvxlfixtures::TDxfWriter w(1, true);
    w.Layer(QStringLiteral("A"), 1);
    w.Polyline(QStringLiteral("A"), {{0, 0}, {200, 0}, {200, 100}, {0, 100}}, true, false);
    w.Line(QStringLiteral("A"), 0, 0, 200, 100);
    // LoadFromMemory takes the writer's bytes directly, so this helper needs no temporary folder;
    // the path is only handed over with them.
    return cad::LoadFromMemory(w.Finish(), QStringLiteral("/plans/plan.dxf"));
}

// Runs the queued set-up of a shown window.
void Settle()
{
    // A shown form queues its set-up, and handling it can post more events; each pass runs what
    // the pass before posted.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(CadMagPanZoom, TrackPositionsMapToZoomsFromTheInitialScale)
{
    // One row of the track-bar table: the wrapper's initial scale, a slider position and the zoom
    // that position stands for.
    struct Case
    {
        double initial;
        int position;
        double zoom;
    };
    // Zoom scales with the initial scale: at 1, position 100 is 10 and position 1 is 0.298; at 2,
    // the same positions give 20 and 0.596.
    const std::vector<Case> cases = {{1, 100, 10}, {1, 1, 0.298}, {1, 10, 1.18}, {2, 100, 20}, {2, 1, 0.596}};
    for (const Case &c : cases) {
        const cadmagpan::ZoomScale s = cadmagpan::ZoomScaleFor(c.initial);
        EXPECT_NEAR(cadmagpan::ZoomAtPosition(c.position, s), c.zoom, 1e-9) << c.initial << " " << c.position;
        // Each row must round-trip, so PositionOfZoom is the exact inverse of ZoomAtPosition at
        // these points.
        EXPECT_EQ(cadmagpan::PositionOfZoom(c.zoom, s), c.position);
    }
    const cadmagpan::ZoomScale one = cadmagpan::ZoomScaleFor(1);
    // Zooms outside the table clamp to the slider's ends, 1 and 100.
    EXPECT_EQ(cadmagpan::PositionOfZoom(-5, one), 1);
    EXPECT_EQ(cadmagpan::PositionOfZoom(1000, one), 100);
    // No scale known: the position is kept (-1), never a division by 0.
    EXPECT_EQ(cadmagpan::PositionOfZoom(3, cadmagpan::ZoomScaleFor(0)), -1);
    // The result is a percentage of the second argument, clamped to 0..100: 0.5 of 1 is 50, 3 of 1
    // clamps to 100, and 0.004 of 1 gives 0.
    EXPECT_EQ(cadmagpan::MagnifierPositionOfScale(0.004, 1), 0);
    EXPECT_EQ(cadmagpan::MagnifierPositionOfScale(0.5, 1), 50);
    EXPECT_EQ(cadmagpan::MagnifierPositionOfScale(3, 1), 100);
    EXPECT_EQ(cadmagpan::MagnifierPositionOfScale(3, -1), 0);
}

// The wrapper, not the form, keeps the initial scale and the zoom, so both outlive a form that is
// destroyed and recreated.
TEST(CadMagPanWindows, ANewFormGetsTheKeptInitialScaleSoZoomWritesAndReadsBack)
{
    QWidget owner;
    TNXWAdvCMag mag(&owner);
    mag.SetInitialScale(1);
    mag.SetCADGraphic(Plan());
    mag.SetVisible(true);
    ASSERT_NE(mag.MagForm(), nullptr);
    EXPECT_EQ(mag.MagForm()->InitialScale(), 1);
    // With initial scale 1, zoom 10 is slider position 100, matching the first table row.
    mag.SetZoom(10);
    EXPECT_EQ(mag.MagForm()->TrackBar1->value(), 100);
    EXPECT_NEAR(mag.Zoom(), 10, 1e-9);
    // Hiding destroys the form (MagForm becomes null), yet the wrapper still reports the zoom.
    mag.SetVisible(false);
    EXPECT_EQ(mag.MagForm(), nullptr);
    EXPECT_NEAR(mag.Zoom(), 10, 1e-9);
    // The next form gets it again, with the kept zoom.
    mag.SetVisible(true);
    EXPECT_EQ(mag.MagForm()->TrackBar1->value(), 100);
}

TEST(CadMagPanWindows, ATrackBarChangeBeforeTheSetUpLeavesTheMagnifierScaleAlone)
{
    QWidget owner;
    TNXWAdvCMag mag(&owner);
    mag.SetInitialScale(1);
    mag.SetCADGraphic(Plan());
    mag.SetVisible(true);
    TfrmAdvCMag *f = mag.MagForm();
    ASSERT_NE(f, nullptr);
    // MaxZoom stays -1 until the queued set-up has run.
    EXPECT_EQ(f->MaxZoom(), -1);
    const double before = f->PaintBox1->Scale();
    ASSERT_GT(before, 0);
    f->TrackBar1->setValue(40);
    EXPECT_EQ(f->PaintBox1->Scale(), before);

    // After the set-up MaxZoom is 50 times the navigator's initial scale, and a slider position p
    // sets the scale to p percent of it: position 60 gives 0.6 × MaxZoom.
    Settle();
    ASSERT_GT(f->MaxZoom(), 0);
    EXPECT_DOUBLE_EQ(f->MaxZoom(), 50 * f->PaintBox1->Nav()->FInitScale);
    f->TrackBar1->setValue(60);
    EXPECT_NEAR(f->PaintBox1->Scale(), 60 * f->MaxZoom() / 100, 1e-9 * f->MaxZoom());
}

TEST(CadMagPanWindows, MagnifierPansTheDrawingPointToItsCentreOnceInitialised)
{
    QWidget owner;
    TNXWAdvCMag mag(&owner);
    mag.SetInitialScale(1);
    mag.SetCADGraphic(Plan());
    mag.SetVisible(true);
    Settle();
    TfrmAdvCMag *f = mag.MagForm();
    // PanTo places the given drawing point at the middle of the magnifier's navigator, to within
    // half a pixel.
    mag.PanTo(150, 25);
    TNXWCustomNav *nav = f->PaintBox1->Nav();
    const QPointF at = nav->DrawingToScreen(TFPoint{150, 25, 0});
    EXPECT_NEAR(at.x(), nav->width() / 2.0, 0.5);
    EXPECT_NEAR(at.y(), nav->height() / 2.0, 0.5);
    EXPECT_EQ(mag.DrawArea(), nav->rect());
    mag.SetVisible(false);
    // While hidden, DrawArea falls back to a 1 x 1 rectangle at the origin.
    EXPECT_EQ(mag.DrawArea(), QRect(0, 0, 1, 1));
}

TEST(CadMagPanWindows, FormsCarryTheirCaptionsAndMinimumSizes)
{
    TfrmAdvCMag mag;
    TfrmAdvCPan pan;
    EXPECT_EQ(mag.windowTitle(), QStringLiteral("Tallyvane Magnifier Window"));
    EXPECT_EQ(pan.windowTitle(), QStringLiteral("Tallyvane Pan Window"));
    EXPECT_EQ(mag.minimumSize(), QSize(130, 120));
    EXPECT_EQ(pan.minimumSize(), QSize(130, 120));
    // A form built without a wrapper has no MaxZoom yet (-1) and its own slider defaults: 1 for
    // the magnifier, 10 for the pan window.
    EXPECT_EQ(mag.MaxZoom(), -1);
    EXPECT_EQ(mag.TrackBar1->value(), 1);
    EXPECT_EQ(pan.TrackBar1->value(), 10);
}

TEST(CadMagPanWindows, PanWindowNeedsItsEventsAndCreatesNothingWithoutThem)
{
    QWidget owner;
    TNXWAdvCPan pan(&owner);
    // The handlers are checked in the order OnPan, OnResize, OnZoom; the first one missing is
    // named in the exception, and the form is not created.
    EXPECT_THROW(pan.SetVisible(true), eNXWMissingEvent);
    pan.OnPan = [](const TFPoint &, void *) {};
    try {
        pan.SetVisible(true);
        FAIL();
    } catch (const eNXWMissingEvent &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("OnResize not assigned"));
    }
    pan.OnResize = [](void *) {};
    try {
        pan.SetVisible(true);
        FAIL();
    } catch (const eNXWMissingEvent &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("OnZoom not assigned"));
    }
    EXPECT_EQ(pan.PanForm(), nullptr);
}

namespace {

// Records every pan, zoom and resize the wrapper raises; the constructor assigns all three
// handlers before showing, since SetVisible throws without them.
struct PanRig
{
    QWidget owner;
    TNXWAdvCPan pan{&owner};
    std::vector<TFPoint> pans;
    std::vector<double> zooms;
    int resizes = 0;

    explicit PanRig(bool continuous)
    {
        pan.OnPan = [this](const TFPoint &p, void *) { pans.push_back(p); };
        pan.OnResize = [this](void *) { ++resizes; };
        pan.OnZoom = [this](double z, void *) { zooms.push_back(z); };
        pan.SetContinuousPanning(continuous);
        pan.SetInitialScale(1);
        pan.SetCADGraphic(Plan());
        // A 50 x 50 square at the origin (left 0, top 50, right 50, bottom 0) marks the area the
        // main view shows.
        pan.SetPanRect(TFRect{0, 50, 0, 50, 0, 0});
        pan.SetVisible(true);
        Settle();
    }
    // The pan form's navigator is the widget that receives the mouse events.
    QWidget *view() const { return pan.PanForm()->PaintBox1->Nav(); }
};

} // namespace

TEST(CadMagPanWindows, PanRectangleDraggedPansInDrawingUnitsOnReleaseOrContinuously)
{
    for (const bool continuous : {false, true}) {
        SCOPED_TRACE(continuous);
        PanRig rig(continuous);
        TfrmAdvCPan *f = rig.pan.PanForm();
        ASSERT_NE(f, nullptr);
        const QRect r = f->PixelPanRect();
        ASSERT_GT(r.width(), 0);
        QWidget *view = rig.view();
        // Press just off the rectangle's centre, so the press lands inside it, then drag 20 right
        // and 10 down.
        const QPoint a(r.center().x() + 5, r.center().y() + 3);
        const QPoint b(a.x() + 20, a.y() + 10);
        QTest::mousePress(view, Qt::LeftButton, {}, a);
        QTest::mouseMove(view, b);
        QTest::mouseRelease(view, Qt::LeftButton, {}, b);
        ASSERT_FALSE(rig.pans.empty());
        // The pan reported last is the drawing point under the release position b, with Z always
        // 0.
        const TFPoint expected = f->PaintBox1->Nav()->ScreenToDrawing(QPointF(b));
        EXPECT_NEAR(rig.pans.back().X, expected.X, 1e-9);
        EXPECT_NEAR(rig.pans.back().Y, expected.Y, 1e-9);
        EXPECT_EQ(rig.pans.back().Z, 0);
        // Released panning raises one pan at the release; continuous panning one at the press and one per move
        // (the release lands where the last move left the rectangle).
        EXPECT_EQ(rig.pans.size(), continuous ? 2u : 1u);
    }
}

TEST(CadMagPanWindows, PanZoomRelayAndLabelAndClosing)
{
    PanRig rig(false);
    TfrmAdvCPan *f = rig.pan.PanForm();
    // Position 100 relays zoom 10 through OnZoom, the same mapping as the table with initial scale
    // 1.
    f->TrackBar1->setValue(100);
    ASSERT_EQ(rig.zooms.size(), 1u);
    EXPECT_NEAR(rig.zooms.back(), 10, 1e-9);
    const int h = f->height();
    // Clicking the label grows the form by 50 pixels.
    QTest::mouseClick(f->Label1, Qt::LeftButton);
    EXPECT_EQ(f->height(), h + 50);

    int userClosed = 0;
    // A close by the user raises UserClosed once; CloseWindow called from code hides the form
    // without raising it again.
    QObject::connect(&rig.pan, &TNXWAdvMagPan_Base::UserClosed, [&] { ++userClosed; });
    f->close();
    Settle();
    EXPECT_EQ(userClosed, 1);
    EXPECT_FALSE(rig.pan.Visible());
    rig.pan.SetVisible(true);
    rig.pan.CloseWindow();
    Settle();
    EXPECT_EQ(userClosed, 1);
    EXPECT_FALSE(rig.pan.Visible());
}

TEST(CadMagPanWindows, TheMagnifierZoomIsKeptInTheSettingsSection)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("tv.ini"));
    // 250 is beyond the slider's maximum, so it is stored and read back as 100, while 70 survives
    // unchanged.
    for (const int stored : {70, 250}) {
        QWidget owner;
        {
            TNXWAdvCMag mag(&owner);
            mag.SetINIFile(ini);
            mag.SetINISection(QStringLiteral("Mag Window"));
            mag.SetInitialScale(1);
            mag.SetVisible(true);
            mag.MagForm()->TrackBar1->setValue(stored);
            mag.SetVisible(false);
        }
        TNXWAdvCMag mag(&owner);
        mag.SetINIFile(ini);
        mag.SetINISection(QStringLiteral("Mag Window"));
        mag.SetVisible(true);
        EXPECT_EQ(mag.MagForm()->TrackBar1->value(), std::min(stored, 100));
    }
    QSettings settings(ini, QSettings::IniFormat);
    // The section holds the last value written, the clamped 100 from the second pass.
    EXPECT_EQ(settings.value(QStringLiteral("Mag Window/Magnifier Zoom")).toInt(), 100);
}
