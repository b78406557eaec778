#include "viewers/mag_pan_windows.h"

#include "platform/ini/ini_file.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// ---------------------------------------------------------------------------------------------------------------
// Rectangle arithmetic

TEST(MagPanArithmetic, PanWindowGrowsToTheDrawingsAspect)
{
    const struct {
        QSize box;
        TRect drawing;
        int growWidth, growHeight;
    } cases[] = {
        // 1000 x 500 in a 291 x 164 paint box: the box is too tall for 2 : 1, so the window widens to 328.
        {{291, 164}, Rect(0, 0, 1000, 500), 37, 0},
        {{291, 164}, Rect(0, 0, 999, 499), 37, 0},
        // A tall sheet in the same box: the height follows the width, Round(1000 x 291 / 500) - 164.
        {{291, 164}, Rect(0, 0, 500, 1000), 0, 418},
        // Already in proportion.
        {{300, 150}, Rect(0, 0, 1000, 500), 0, 0},
        // Nothing to fit to.
        {{291, 164}, Rect(0, 0, 0, 0), 0, 0},
    };
    for (const auto &c : cases) {
        const magpan::AspectGrowth g = magpan::PanAspectGrowth(c.box, c.drawing);
        EXPECT_EQ(g.Width, c.growWidth) << c.drawing.Right;
        EXPECT_EQ(g.Height, c.growHeight) << c.drawing.Right;
    }
}

TEST(MagPanArithmetic, PanRectangleCentresAndStaysInsideThePaintBox)
{
    const QSize box(328, 164);
    const TRect r = Rect(10, 10, 59, 29); // 50 x 20 pixels
    const struct {
        int x, y;
        TRect expected;
    } cases[] = {
        {100, 80, Rect(75, 70, 124, 89)},
        {0, 0, Rect(0, 0, 49, 19)},          // pushed back at the top-left
        {400, 80, Rect(278, 70, 327, 89)},   // beyond the right edge: touching it
        {327, 500, Rect(278, 144, 327, 163)}, // beyond both far edges
    };
    for (const auto &c : cases) {
        const TRect got = magpan::CentrePanRect(r, c.x, c.y, box);
        EXPECT_EQ(got, c.expected) << c.x << "," << c.y;
        EXPECT_EQ(got.Right - got.Left + 1, 50) << "the rectangle keeps its size";
        EXPECT_EQ(got.Bottom - got.Top + 1, 20);
    }
}

TEST(MagPanArithmetic, PaintBoxAndDrawingPixelsConvertBothWays)
{
    const double scale = 164.0 / 500; // paint-box pixels per drawing pixel
    EXPECT_EQ(magpan::DrawingToPaintBox(500, 0, scale), 164);
    EXPECT_EQ(magpan::DrawingToPaintBox(600, 100, scale), 164);
    EXPECT_EQ(magpan::PaintBoxToDrawing(164, 0, scale), 500);
    EXPECT_EQ(magpan::PaintBoxToDrawing(164, 100, scale), 600);
    EXPECT_EQ(magpan::PaintBoxToDrawing(10, 0, 0.0), 0) << "no scale yet gives the picture origin";
}

TEST(MagPanArithmetic, MagnifierRectangles)
{
    const TRect drawing = Rect(0, 0, 1000, 500);
    const QSize box(200, 100);
    const struct {
        const char *name;
        double cx, cy;
        int zoom;
        TRect src, dest;
        int offX, offY;
    } cases[] = {
        // 200 % over a 200 x 100 box shows 100 x 50 drawing pixels around the centre.
        {"inside", 500, 250, 200, Rect(450, 225, 550, 275), Rect(0, 0, 200, 100), 0, 0},
        // Near the top-left corner the view stops at the edge and the cross moves towards it.
        {"top-left", 20, 10, 200, Rect(0, 0, 100, 50), Rect(0, 0, 200, 100), -60, -30},
        // Near the bottom-right corner likewise, the other way.
        {"bottom-right", 990, 495, 200, Rect(900, 450, 1000, 500), Rect(0, 0, 200, 100), 80, 40},
        // At 10 % the whole drawing (1000 x 500) is narrower than the 2000 x 1000 span: it is shown at 10 %.
        {"smaller than the view", 500, 250, 10, Rect(0, 0, 1000, 500), Rect(0, 0, 100, 50), 0, 0},
        // ... and the cross still marks the centre on it (200 x 10 % = 20 from the left, 50 - 30).
        {"smaller, off centre", 200, 100, 10, Rect(0, 0, 1000, 500), Rect(0, 0, 100, 50), -30, -15},
    };
    for (const auto &c : cases) {
        const magpan::MagRects m = magpan::MagnifierRects(c.cx, c.cy, c.zoom, box, drawing);
        EXPECT_EQ(m.Src, c.src) << c.name;
        EXPECT_EQ(m.Dest, c.dest) << c.name;
        EXPECT_EQ(m.CursorOffsetX, c.offX) << c.name;
        EXPECT_EQ(m.CursorOffsetY, c.offY) << c.name;
    }
}

TEST(MagPanArithmetic, StoredMagnifierZoomIsAtLeastTen)
{
    EXPECT_EQ(magpan::RestoredMagnifierZoom(5), 10);
    EXPECT_EQ(magpan::RestoredMagnifierZoom(10), 10);
    EXPECT_EQ(magpan::RestoredMagnifierZoom(250), 250);
}

// ---------------------------------------------------------------------------------------------------------------
// The windows, driven as a user would

// Counts the close messages posted to a host window.
class HostWindow : public QWidget
{
public:
    int closeMessages = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == MessageEventType(WM_MAGPAN_USERCLOSE)) {
            ++closeMessages;
            return true;
        }
        return QWidget::event(e);
    }
};

class MagPanWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host.resize(400, 300);
        host.show();
    }

    QString ini() const { return dir.filePath(u"TallyvaneXL.ini"_qs); }

    // Paints every drawing pixel grey and records what was asked for.
    TNXWMagPanPaintEvent recorder()
    {
        return [this](QPainter &canvas, const TRect &src, const TRect &dest, void *) {
            ++paints;
            lastSrc = src;
            lastDest = dest;
            canvas.fillRect(ToQRect(dest), Qt::gray);
        };
    }

    template <class W> void setUpWrapper(W &w, const QString &section)
    {
        w.Caption = u"Plan"_qs;
        w.SetINIFile(ini());
        w.SetINISection(section);
        w.SetMessageHandle(&host);
        w.SetOnPaintDrawing(recorder());
    }

    // Shows the pan window over a 1000 x 500 drawing, counting the pans it starts and stops; null when the window
    // is not shown.
    TfrmAdvLPan *showPanWindow(TNXWAdvLPan &pan)
    {
        setUpWrapper(pan, u"Pan Window"_qs);
        pan.SetOnPan([](const QPoint &, void *) {});
        pan.SetOnStartPan([this](void *) { ++panStarts; });
        pan.SetOnStopPan([this](void *) { ++panStops; });
        pan.SetVisible(true);
        TfrmAdvLPan *form = pan.PanForm();
        if (!QTest::qWaitForWindowExposed(form))
            return nullptr;
        pan.SetDrawingRect(Rect(0, 0, 1000, 500));
        return form;
    }

    QTemporaryDir dir;
    HostWindow host;
    int panStarts = 0, panStops = 0;
    int paints = 0;
    TRect lastSrc, lastDest;
};

TEST_F(MagPanWindowsTest, PanWindowNeedsItsEvents)
{
    TNXWAdvLPan pan(&host);
    try {
        pan.SetVisible(true);
        ADD_FAILURE() << "shown without OnPaintDrawing";
    } catch (const eNXWMissingEvent &e) {
        EXPECT_EQ(e.Message(), u"OnPaintDrawing not assigned"_qs);
    }
    pan.SetOnPaintDrawing(recorder());
    try {
        pan.SetVisible(true);
        ADD_FAILURE() << "shown without OnPan";
    } catch (const eNXWMissingEvent &e) {
        EXPECT_EQ(e.Message(), u"OnPan not assigned"_qs);
    }
    EXPECT_FALSE(pan.Visible());
    EXPECT_EQ(pan.PanWindow(), nullptr) << "nothing is created";
}

TEST_F(MagPanWindowsTest, AUserCloseNotifiesTheHostAndAProgramCloseDoesNot)
{
    TNXWAdvLPan pan(&host);
    setUpWrapper(pan, u"Pan Window"_qs);
    pan.SetOnPan([](const QPoint &, void *) {});
    QSignalSpy userClosed(&pan, &TNXWAdvMagPan_Base::UserClosed);

    // Shown, then hidden by the program: no message, and the window is freed.
    pan.SetVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pan.PanWindow()));
    EXPECT_TRUE(pan.Visible());
    // A tool window of its owner, never above other programs or the program's dialogs.
    EXPECT_EQ(pan.PanWindow()->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(pan.PanWindow()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(pan.PanWindow()->windowTitle(), u"Plan"_qs);
    pan.SetVisible(false);
    EXPECT_EQ(pan.PanWindow(), nullptr);
    EXPECT_FALSE(pan.Visible());

    // Shown again and closed by the program through CloseWindow: still no message.
    pan.SetVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pan.PanWindow()));
    pan.CloseWindow();
    EXPECT_FALSE(pan.Visible()) << "a closed window is not visible, though its form stays";
    QCoreApplication::processEvents();
    EXPECT_EQ(host.closeMessages, 0);
    EXPECT_EQ(userClosed.count(), 0);
    pan.SetVisible(false);

    // Shown again and closed with the window's close button (what QWidget::close does): announced once.
    pan.SetVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pan.PanWindow()));
    pan.PanWindow()->close();
    EXPECT_FALSE(pan.Visible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return userClosed.count() == 1; }, 2000));
    EXPECT_EQ(host.closeMessages, 1);

    // The host reacts as a host does: it hides the window, which frees it and announces nothing more.
    pan.SetVisible(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(userClosed.count(), 1);
    EXPECT_EQ(host.closeMessages, 1);
}

TEST_F(MagPanWindowsTest, AHostMayFreeTheWindowInsideTheCloseNotification)
{
    TNXWAdvLMag mag;
    setUpWrapper(mag, u"Mag Window"_qs);
    QObject::connect(&mag, &TNXWAdvMagPan_Base::UserClosed, &mag, [&] { mag.SetVisible(false); });
    mag.SetVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mag.PanWindow()));
    mag.PanWindow()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return mag.PanWindow() == nullptr; }, 2000));
    EXPECT_EQ(host.closeMessages, 1);
}

TEST_F(MagPanWindowsTest, PanWindowTakesTheDrawingsAspectAndDragsItsRectangle)
{
    TNXWAdvLPan pan(&host);
    TfrmAdvLPan *form = showPanWindow(pan);
    ASSERT_NE(form, nullptr);
    std::vector<QPoint> pans;
    pan.SetOnPan([&](const QPoint &origin, void *) { pans.push_back(origin); });
    QWidget *box = form->PaintBox1;
    EXPECT_NEAR(static_cast<double>(box->width()) / box->height(), 2.0, 0.02)
        << box->width() << " x " << box->height();

    // The viewer shows the middle of the drawing at 150 %.
    pan.SetPanRectZoom(Rect(400, 200, 599, 299), 150);
    EXPECT_EQ(form->Zoom(), 150);
    const TRect shown = form->PaintBoxPanRect();
    ASSERT_NE(shown.Left, INT_MIN);
    const int w = shown.Right - shown.Left + 1;

    // Drag the rectangle far beyond the right edge: it ends touching that edge, and the viewer is panned.
    const QPoint start((shown.Left + shown.Right) / 2, (shown.Top + shown.Bottom) / 2);
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(box, QPoint(box->width() + 50, start.y()));
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() + 50, start.y()));
    const TRect moved = form->PaintBoxPanRect();
    EXPECT_EQ(moved.Right, box->width() - 1);
    EXPECT_EQ(moved.Right - moved.Left + 1, w);
    EXPECT_EQ(panStarts, 1);
    EXPECT_GE(panStops, 1);
    ASSERT_FALSE(pans.empty());
    EXPECT_GT(pans.back().x(), 850) << "the viewer pans to the right end";
    EXPECT_NEAR(pans.back().y(), 250, 4);
    EXPECT_EQ(pan.PanRect(), form->PanRect());

    // The wrapper keeps the rectangle after the window is gone.
    const TRect kept = pan.PanRect();
    pan.SetVisible(false);
    EXPECT_EQ(pan.PanRect(), kept);
}

// Closing the window while its button is held ends the pan the viewer was told of, by the user or by the program.
TEST_F(MagPanWindowsTest, AWindowClosedDuringAPanEndsThePan)
{
    for (const bool byUser : {true, false}) {
        SCOPED_TRACE(byUser ? "user close" : "program close");
        TNXWAdvLPan pan(&host);
        TfrmAdvLPan *form = showPanWindow(pan);
        ASSERT_NE(form, nullptr);
        QWidget *box = form->PaintBox1;
        const int startsBefore = panStarts;
        QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() / 2, box->height() / 2));
        ASSERT_EQ(panStarts, startsBefore + 1);
        const int stopsBefore = panStops;
        if (byUser)
            form->close();
        else
            pan.SetVisible(false);
        EXPECT_EQ(panStops, stopsBefore + 1);
    }
}

TEST_F(MagPanWindowsTest, MovingTheZoomTrackBarTellsTheViewerButSettingItDoesNot)
{
    TNXWAdvLPan pan(&host);
    setUpWrapper(pan, u"Pan Window"_qs);
    std::vector<int> zooms;
    pan.SetOnPan([](const QPoint &, void *) {});
    pan.SetOnZoom([&](int zoom, void *) { zooms.push_back(zoom); });
    pan.SetVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pan.PanWindow()));
    pan.SetDrawingRect(Rect(0, 0, 1000, 500));
    pan.SetPanRectZoom(Rect(0, 0, 100, 100), 40);
    EXPECT_TRUE(zooms.empty());
    pan.PanForm()->TrackBar1->setFocus();
    QTest::keyClick(pan.PanForm()->TrackBar1, Qt::Key_Right);
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_EQ(zooms[0], 41);
}

TEST_F(MagPanWindowsTest, MagnifierFollowsThePointerAndKeepsItsZoomSetting)
{
    {
        TIniFile f(ini());
        f.WriteInteger(u"Mag Window"_qs, u"Magnifier"_qs, 5);
        f.UpdateFile();
    }
    TNXWAdvLMag mag;
    setUpWrapper(mag, u"Mag Window"_qs);
    mag.SetVisible(true);
    TfrmAdvLMag *form = mag.MagForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->Zoom(), 10) << "a stored 5 restores as 10";

    mag.SetDrawingRect(Rect(0, 0, 1000, 500));
    form->SetZoom(200);
    mag.PanTo(500, 250);
    const QSize box = form->PaintBox1->size();
    const magpan::MagRects expected = magpan::MagnifierRects(500, 250, 200, box, Rect(0, 0, 1000, 500));
    EXPECT_EQ(form->SrcRect(), expected.Src);
    EXPECT_EQ(form->DestRect(), expected.Dest);
    paints = 0;
    form->PaintBox1->repaint();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(lastSrc, expected.Src);

    // While inhibited, pointer moves leave the view alone.
    form->SetPanInhibit(true);
    mag.PanTo(10, 10);
    EXPECT_EQ(form->SrcRect(), expected.Src);
    form->SetPanInhibit(false);

    form->SetZoom(150);
    mag.SetVisible(false);
    TIniFile f(ini());
    EXPECT_EQ(f.ReadInteger(u"Mag Window"_qs, u"Magnifier"_qs, 0), 150) << "written when the window closes";
}

TEST_F(MagPanWindowsTest, NoStoredZoomGivesAHundredPercent)
{
    TNXWAdvLMag mag;
    setUpWrapper(mag, u"Mag Window"_qs);
    mag.SetVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mag.PanWindow()));
    EXPECT_EQ(mag.MagForm()->Zoom(), 100);
}

TEST_F(MagPanWindowsTest, WindowSizeIsKeptForTheNextWindow)
{
    TNXWAdvLMag mag;
    setUpWrapper(mag, u"Mag Window"_qs);
    EXPECT_EQ(mag.SavedWidth(), -1);
    EXPECT_EQ(mag.SavedHeight(), -1);
    mag.SetVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mag.PanWindow()));
    mag.PanWindow()->resize(330, 270);
    mag.SetVisible(false);
    EXPECT_EQ(mag.SavedWidth(), 330);
    EXPECT_EQ(mag.SavedHeight(), 270);
    mag.SetVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mag.PanWindow()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mag.PanWindow()->size() == QSize(330, 270); }, 2000))
        << mag.PanWindow()->width() << " x " << mag.PanWindow()->height();
}

} // namespace
