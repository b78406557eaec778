// The concrete takeoff window on the sample plan: a whole takeoff driven with the pointer and keys on the raster
// viewer, offscreen. The view is zoomed so that every corner of the building falls on a screen pixel, so the
// figures are exact: the building is 64 ft by 40 ft at 1/4" = 1'-0" on a 200 dpi sheet.
#include "support/modal.h"
#include "support/quiet_takeoff_window.h"
#include "sample_plan_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "core/drawing_list.h"
#include "core/point_list.h"
#include "platform/common/numbers.h"
#include "platform/vcl/screen.h"
#include "fixtures/sample_plan.h"
#include "platform/uipack/numeric_edit.h"
#include "platform/uipack/controls.h"
#include "takeoff/factor_dialogs.h"
#include "takeoff/os_takeoff_multi.h"
#include "viewers/pdf_library.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

namespace {

constexpr int kDpi = 200;
constexpr double kPixelsPerFoot = tvxlfixtures::kInchesPerFoot * kDpi;

// The window with its messages answered (the drawing, the pointer and the distance dialog stay real).
using TakeoffWindow = tvxltest::QuietTakeoffWindow;

void whenShown(std::function<void(TakeoffWindow *)> action)
{
    tvxltest::WhenShown<TfrmAdvOSTakeoffMulti>(
        [action](TfrmAdvOSTakeoffMulti *w) { action(static_cast<TakeoffWindow *>(w)); });
}

class SamplePlanTakeoff : public SamplePlanWindowTest<TakeoffWindow, kDpi>
{
protected:
    QPointF Origin;

    void SetUp() override
    {
        Origin = tvxlfixtures::BuildingOrigin({36, 24, kDpi, tvxlfixtures::PlanStyle::Bilevel});
        showPlan({3600, 2600});
    }

    // The sheet's pixels one to one (the only zoom at which every drawing pixel is a screen pixel), the building
    // in the middle of a window large enough for it.
    void fullSizeView(TakeoffWindow *w)
    {
        w->LEADViewer->RestoreToFullSize();
        w->LEADViewer->ZoomCenter(Origin.x() + 32 * kPixelsPerFoot, Origin.y() + 20 * kPixelsPerFoot, 100);
        QCoreApplication::processEvents();
    }
    QPoint corner(TakeoffWindow *w, double Xft, double Yft) const
    {
        return w->LEADViewer->PointDrawingToScreen(
            {Origin.x() + Xft * kPixelsPerFoot, Origin.y() + Yft * kPixelsPerFoot});
    }
    void click(TakeoffWindow *w, QPoint P)
    {
        QWidget *box = w->LEADViewer->PaintBox();
        QTest::mouseMove(box, P);
        QTest::mousePress(box, Qt::LeftButton, {}, P);
        QTest::mouseRelease(box, Qt::LeftButton, {}, P);
    }
    void clickFeet(TakeoffWindow *w, double Xft, double Yft) { click(w, corner(w, Xft, Yft)); }
    // The distance dialog opens: the distance is typed and OK pressed.
    static void typeDistance(const QString &Text)
    {
        tvxltest::WhenShown<TdlgAdvScaleDist>([Text](TdlgAdvScaleDist *d) {
            d->numDistance->setText(Text);
            QTest::mouseClick(d->btnOK, Qt::LeftButton);
        });
    }
};

TEST_F(SamplePlanTakeoff, ScaleAcrossTheBuildingThenItsArea)
{
    typeDistance(QStringLiteral("64"));
    whenShown([this](TakeoffWindow *w) {
        fullSizeView(w);
        QCoreApplication::sendPostedEvents(w, WM_ScalePrompt);
        EXPECT_EQ(w->MouseAction(), osm_Draw);
        clickFeet(w, 64, 0); // right first: the left point is taken as the start
        clickFeet(w, 0, 0);
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Scale"), taScale), mrOk);
    EXPECT_EQ(W.Messages.value(0), QStringLiteral("Digitize 2 points a known distance apart."));
    EXPECT_DOUBLE_EQ(W.NXWDrawListOS1.Factor(), 48);
    // The area goes into a cell of its own on the same drawing, which carries the scale.
    W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$C$4"));
    W.NXWDrawListOS1.ApplySettings();

    // The building's area: four corners and Enter; then a negative room, a circle, an arc... and Close.
    whenShown([this](TakeoffWindow *w) {
        fullSizeView(w);
        clickFeet(w, 0, 0);
        clickFeet(w, 64, 0);
        clickFeet(w, 64, 40);
        clickFeet(w, 0, 40);
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(w->NXWDrawListOS1.digArea, 64 * 40);
        // The garage (22 x 24 ft) as a negative part.
        QTest::keyClick(w, Qt::Key_Minus, Qt::KeypadModifier);
        clickFeet(w, 0, 0);
        clickFeet(w, 22, 0);
        clickFeet(w, 22, 24);
        clickFeet(w, 0, 24);
        QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_DOUBLE_EQ(w->NXWDrawListOS1.digArea, 64 * 40 - 22 * 24);
        // Positive again: a circle of 10 ft radius about (50, 20) through three points.
        QTest::keyClick(w, Qt::Key_Plus, Qt::KeypadModifier);
        QTest::keyClick(w, Qt::Key_C, Qt::AltModifier);
        clickFeet(w, 40, 20);
        clickFeet(w, 60, 20);
        clickFeet(w, 50, 30);
        EXPECT_NEAR(w->NXWDrawListOS1.digArea, 64 * 40 - 22 * 24 + M_PI * 100, 1e-2);
        // A 20 x 10 ft room whose right end is a half circle of 5 ft radius about (30, 33).
        clickFeet(w, 10, 28);
        clickFeet(w, 30, 28);
        QTest::keyClick(w, Qt::Key_A, Qt::AltModifier);
        clickFeet(w, 35, 33); // the arc's middle point
        clickFeet(w, 30, 38); // its end
        clickFeet(w, 10, 38);
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClick(w, Qt::Key_F4, Qt::ControlModifier);
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Area"), taArea), mrOk);
    EXPECT_NEAR(W.NXWDrawListOS1.digArea, 64 * 40 - 22 * 24 + M_PI * 100 + 20 * 10 + M_PI * 25 / 2, 1e-2);
}

TEST_F(SamplePlanTakeoff, LiveLengthAndBackspaceOnALine)
{
    W.NXWDrawListOS1.SetFactor(48);
    W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$C$5"));
    W.NXWDrawListOS1.ApplySettings();
    whenShown([this](TakeoffWindow *w) {
        fullSizeView(w);
        clickFeet(w, 0, 0);
        QTest::mouseMove(w->LEADViewer->PaintBox(), corner(w, 22, 0));
        EXPECT_EQ(w->edtCurrent->text(), QLocale().toString(22.0, 'f', w->NXWDrawListOS1.NumDecimals));
        clickFeet(w, 22, 0);
        clickFeet(w, 22, 24);
        QTest::keyClick(w, Qt::Key_Backspace);
        EXPECT_EQ(w->NXWDrawListOS1.CurrentList()->Count(), 2);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Line"), taContLine), mrCancel);
}

TEST_F(SamplePlanTakeoff, CountHeldButtonAddsOnePointAndShiftOnlyErasesTheBand)
{
    W.NXWDrawListOS1.SetFactor(48);
    whenShown([this](TakeoffWindow *w) {
        fullSizeView(w);
        QWidget *box = w->LEADViewer->PaintBox();
        const QPoint p = corner(w, 10, 10);
        QTest::mousePress(box, Qt::LeftButton, {}, p);
        QTest::mouseMove(box, p + QPoint(40, 0));
        QTest::mouseRelease(box, Qt::LeftButton, {}, p + QPoint(40, 0));
        EXPECT_EQ(w->NXWDrawListOS1.CurrentList()->Count(), 1);
        QTest::mousePress(box, Qt::LeftButton, Qt::ShiftModifier, p + QPoint(80, 0));
        QTest::mouseRelease(box, Qt::LeftButton, Qt::ShiftModifier, p + QPoint(80, 0));
        EXPECT_EQ(w->NXWDrawListOS1.CurrentList()->Count(), 1);
        QTest::keyClick(w, Qt::Key_F4, Qt::ControlModifier);
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Count"), taCount), mrOk);
}

TEST_F(SamplePlanTakeoff, NewPiecesShowAtOnceAndDeletedOnesGo)
{
    W.NXWDrawListOS1.SetFactor(48);
    W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$C$7"));
    W.NXWDrawListOS1.ApplySettings();
    whenShown([this](TakeoffWindow *w) {
        fullSizeView(w);
        QWidget *box = w->LEADViewer->PaintBox();
        // Open floor of the living room, away from walls and text.
        const QPoint mid = corner(w, 30, 6);
        EXPECT_EQ(box->grab().toImage().pixelColor(mid), QColor(Qt::white));
        clickFeet(w, 25, 6);
        clickFeet(w, 35, 6);
        QCoreApplication::processEvents();
        EXPECT_NE(box->grab().toImage().pixelColor(mid), QColor(Qt::white)) << "the new piece is on screen";
        QTest::keyClick(w, Qt::Key_Backspace);
        QCoreApplication::processEvents();
        EXPECT_EQ(box->grab().toImage().pixelColor(mid), QColor(Qt::white)) << "the deleted piece is gone";
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Line"), taContLine), mrCancel);
}

TEST_F(SamplePlanTakeoff, CircleInAnArea)
{
    W.NXWDrawListOS1.SetFactor(48);
    W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$C$6"));
    W.NXWDrawListOS1.ApplySettings();
    whenShown([this](TakeoffWindow *w) {
        fullSizeView(w);
        QTest::keyClick(w, Qt::Key_C, Qt::AltModifier);
        // Three points on a circle of 10 ft radius about (30, 20).
        clickFeet(w, 20, 20);
        clickFeet(w, 40, 20);
        clickFeet(w, 30, 30);
        EXPECT_FALSE(w->actCircle->isChecked());
        QTest::keyClick(w, Qt::Key_F4, Qt::ControlModifier);
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Area"), taArea), mrOk);
    EXPECT_NEAR(W.NXWDrawListOS1.digArea, M_PI * 100, 1e-2);
}

TEST_F(SamplePlanTakeoff, TracingStreamsPointsOnlyWhenOn)
{
    W.NXWDrawListOS1.SetFactor(48);
    for (bool trace : {true, false}) {
        W.NXWDrawListOS1.ChangeSRC(trace ? QStringLiteral("Sheet1!$D$1") : QStringLiteral("Sheet1!$D$2"));
        W.NXWDrawListOS1.ApplySettings();
        W.EnableTrace = trace;
        whenShown([this, trace](TakeoffWindow *w) {
            fullSizeView(w);
            EXPECT_DOUBLE_EQ(w->MoveDelta(), kDpi * 0.1);
            QWidget *box = w->LEADViewer->PaintBox();
            const QPoint p = corner(w, 0, 0);
            QTest::mouseMove(box, p);
            QTest::mousePress(box, Qt::LeftButton, {}, p);
            for (int i = 1; i <= 4; ++i)
                QTest::mouseMove(box, p + QPoint(25 * i, 0));
            QTest::mouseRelease(box, Qt::LeftButton, {}, p + QPoint(100, 0));
            EXPECT_EQ(w->NXWDrawListOS1.CurrentList()->Count(), trace ? 5 : 1) << trace;
            QTest::keyClick(w, Qt::Key_Escape);
        });
        EXPECT_EQ(W.StartFunction(QStringLiteral("Line"), taContLine), mrCancel);
    }
}

TEST_F(SamplePlanTakeoff, AutoScrollZonesAndTimer)
{
    W.show();
    fullSizeView(&W);
    W.RestoreTakeoffCursor();
    // The viewer shows the takeoff cross once the pointer is over it.
    QTest::mouseMove(W.LEADViewer->PaintBox(), QPoint(300, 300));
    ASSERT_EQ(W.LEADViewer->TakeoffCursor(), 1782);
    const int w = W.LEADViewer->ImageWidth(), h = W.LEADViewer->ImageHeight();
    const int left = RoundHalfEven(w * 0.05), right = RoundHalfEven(w * 0.95);
    const int top = RoundHalfEven(h * 0.05), bottom = RoundHalfEven(h * 0.95);
    struct Case
    {
        int X, Y;
        TNXWScrollMode Mode;
    };
    const Case cases[] = {
        {left, top, {}},
        {left - 1, h / 2, {sm_Left}},
        {right + 1, h / 2, {sm_Right}},
        {right, bottom, {}},
        {w / 2, top - 1, {sm_Up}},
        {left - 1, bottom + 1, {sm_Left, sm_Down}},
    };
    for (const Case &c : cases) {
        W.UpdateAutoScroll(c.X, c.Y);
        EXPECT_EQ(W.ScrollMode(), c.Mode) << c.X << "," << c.Y;
        EXPECT_EQ(W.timScroll.isActive(), !c.Mode.IsEmpty()) << c.X << "," << c.Y;
        if (W.timScroll.isActive()) {
            EXPECT_EQ(W.timScroll.interval(), 2000);
        }
    }
    // Fired in the left zone: the view scrolls and the steps come every 150 ms.
    const TNXWRealPoint before = W.LEADViewer->PointScreenToDrawing(QPoint(100, 100));
    W.UpdateAutoScroll(left - 1, h / 2);
    W.timScrollTimer();
    EXPECT_LT(W.LEADViewer->PointScreenToDrawing(QPoint(100, 100)).X, before.X);
    EXPECT_EQ(W.timScroll.interval(), 150);
    // Leaving the viewer stops it; with Zoom checked nothing starts.
    W.ViewerMouseExit();
    EXPECT_FALSE(W.timScroll.isActive());
    W.actZoom->setChecked(true);
    W.UpdateAutoScroll(left - 1, h / 2);
    EXPECT_FALSE(W.timScroll.isActive());
}

TEST_F(SamplePlanTakeoff, StatusAndSelectRadiusFollowTheView)
{
    W.show();
    fullSizeView(&W);
    W.ViewerStatusChange();
    EXPECT_EQ(W.sbDigitizer->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).at(0)->text(),
              QStringLiteral("Zoom: 100.00"));
    // Eight screen pixels in drawing units.
    EXPECT_DOUBLE_EQ(W.NXWDrawListOS1.SelectRadius(), 8);
    EXPECT_DOUBLE_EQ(W.NXWDrawListOS1.DrawScale(), 1);
    EXPECT_EQ(W.NXWDrawListOS1.ZoomOrigin(), W.LEADViewer->ZoomOrigin());
    // Comments keep their size on paper: twice the scale, by the drawing's resolution over the screen's.
    EXPECT_DOUBLE_EQ(W.Annotation1.Zoom, 2.0 * kDpi / Screen().PixelsPerInch);
    W.LEADViewer->ZoomCenter(3600, 2400, 50);
    W.ViewerStatusChange();
    EXPECT_NEAR(W.NXWDrawListOS1.SelectRadius(), 16, 0.01);
    EXPECT_NEAR(W.NXWDrawListOS1.DrawScale(), 2, 0.01);
    QPoint outside(-5, -5);
    EXPECT_FALSE(W.IsOverViewer(outside));
    QPoint inside = W.LEADViewer->PaintBox()->mapToGlobal(QPoint(50, 50));
    EXPECT_TRUE(W.IsOverViewer(inside));
}

TEST_F(SamplePlanTakeoff, TakeoffModeAfterShowing)
{
    struct Case
    {
        TTabletAction Action;
        TViewerTakeoffMode Mode;
    };
    for (const Case c : {Case{taCount, tm_Point}, Case{taSecLine, tm_Line}, Case{taArea, tm_Area}}) {
        W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$E$%1").arg(int(c.Action)));
        whenShown([c](TakeoffWindow *w) {
            QCoreApplication::sendPostedEvents(w, WM_ShowToolWindows);
            EXPECT_EQ(w->LEADViewer->TakeoffMode(), c.Mode);
            QTest::keyClick(w, Qt::Key_Escape);
        });
        EXPECT_EQ(W.StartFunction(QStringLiteral("Takeoff"), c.Action), mrCancel);
    }
}

// The same building on the vector PDF of the plan: 72 points to the inch, so a drawing unit is a PDF page pixel at
// the page's rendering resolution.
TEST(SamplePlanPdfTakeoff, AreaOfTheBuilding)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("plan.pdf"));
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tvxlfixtures::PlanPdf(36, 24));
    }
    TNXWPDFLibrary library;
    TNXWVectorImage image;
    image.SetQuickPDF(&library);
    image.SetUsingPDFLibrary(true);
    image.SetDoNotParse(true);
    ASSERT_TRUE(image.LoadPDFFile(pdf, 1, -1));
    image.SetPage(1);
    ASSERT_TRUE(image.QuickPDFToBitmap(true, false));
    image.SetFullFileName(pdf);
    TakeoffWindow w;
    TNXWDrawingListOS drawings;
    w.LEADViewer->SetLEADImage(&image);
    // Drawing units are the pixels of the page as rendered.
    const int dpi = w.LEADViewer->DpiX();
    ASSERT_GT(dpi, 0);
    drawings.AddDrawingEntry(pdf, 1, dpi, dpi, image.InfoWidth(), image.InfoHeight(), -1);
    w.NXWDrawListOS1.SetDrawingList(&drawings);
    w.NXWDrawListOS1.SetSRC(QStringLiteral("Sheet1!$F$1"));
    w.NXWDrawListOS1.SetUnits(1);
    w.NXWDrawListOS1.SetFactor(48);
    w.NXWDrawListOS1.ApplySettings();
    w.LEADViewer->SetViewerType(tv_Vector);
    w.LEADViewer->SetDrawingLoaded(true);
    w.resize(1600, 1200);
    // The PDF is drawn in units of 1/600 inch.
    const QPointF origin = tvxlfixtures::BuildingOrigin({36, 24, 600, tvxlfixtures::PlanStyle::Colour}) * dpi / 600.0;
    const double ppf = tvxlfixtures::kInchesPerFoot * dpi;
    whenShown([&](TakeoffWindow *tw) {
        tw->LEADViewer->RestoreToFullSize();
        tw->LEADViewer->ZoomCenter(origin.x() + 32 * ppf, origin.y() + 20 * ppf, 100);
        QCoreApplication::processEvents();
        QWidget *box = tw->LEADViewer->PaintBox();
        for (auto [x, y] : {std::pair{0, 0}, std::pair{64, 0}, std::pair{64, 40}, std::pair{0, 40}}) {
            const QPoint p = tw->LEADViewer->PointDrawingToScreen({origin.x() + x * ppf, origin.y() + y * ppf});
            QTest::mouseMove(box, p);
            QTest::mousePress(box, Qt::LeftButton, {}, p);
            QTest::mouseRelease(box, Qt::LeftButton, {}, p);
        }
        QTest::keyClick(tw, Qt::Key_Return);
        QTest::keyClick(tw, Qt::Key_F4, Qt::ControlModifier);
    });
    EXPECT_EQ(w.StartFunction(QStringLiteral("Area"), taArea), mrOk);
    // The engine keeps paper points to four decimals of an inch, which the page's resolution does not divide.
    EXPECT_NEAR(w.NXWDrawListOS1.digArea, 64 * 40, 0.1);
    w.LEADViewer->SetLEADImage(nullptr);
}

TEST_F(SamplePlanTakeoff, ObjectEditPressesByButtonAndFigure)
{
    W.show();
    fullSizeView(&W);
    TNXWTakeoffDrawListN &dl = W.NXWDrawListOS1;
    dl.SetTabletAction(taArea);
    dl.CurrentList()->SetText(QStringLiteral("1,2000,1140\r\n3,2400,1140\r\n3,2400,1540\r\n3,2000,1540\r\n4,2000,1140"));
    TNXWEditObject &editor = *W.EditObjectEditor();
    editor.Initialize(dl.CurrentList(), 0, taArea, true);
    dl.SetEditObject(true);
    dl.SelectedPoint = -1;
    const int vertices = editor.PointCount();
    const QPoint edge = W.LEADViewer->PointDrawingToScreen({2200, 1140});
    // Right button, or Alt: nothing.
    W.ViewerMouseDown(mbRight, {}, edge.x(), edge.y());
    W.ViewerMouseDown(mbLeft, ssAlt, edge.x(), edge.y());
    EXPECT_EQ(editor.PointCount(), vertices);
    EXPECT_FALSE(editor.Dragging());
    // Left on an edge: a vertex is inserted there and dragged; the release moves it.
    W.ViewerMouseDown(mbLeft, {}, edge.x(), edge.y());
    EXPECT_EQ(editor.PointCount(), vertices + 1);
    EXPECT_TRUE(editor.Dragging());
    const QPoint to = W.LEADViewer->PointDrawingToScreen({2200, 1100});
    W.ViewerMouseUp(mbLeft, {}, to.x(), to.y());
    EXPECT_FALSE(editor.Dragging());
    EXPECT_FALSE(W.Rubberband().Enabled());
    EXPECT_EQ(editor.SelectedPointReal(), (TNXWRealPoint{2200, 1100}));
    editor.FinishEdit(false);
    dl.SetEditObject(false);
}

TEST_F(SamplePlanTakeoff, ClosedToolWindowIsUncheckedAndAFirstResizeRestoresTheStoredZoom)
{
    W.show();
    W.actPanWindow->setChecked(true);
    QEvent closed(WM_MagPanClosed);
    QCoreApplication::sendEvent(&W, &closed);
    EXPECT_FALSE(W.actPanWindow->isChecked());
    EXPECT_FALSE(W.LEADViewer->PanWindowVisible());

    // A stored view comes back at the first resize; -1 means the whole sheet.
    W.NXWDrawListOS1.SetZoom(25);
    W.NXWDrawListOS1.SetZoomOrigin(QPoint(100, 80));
    W.LEADViewer->SetResized(false);
    W.ViewerResize();
    // The raster viewer's zoom is the destination's inclusive size over the picture's.
    EXPECT_NEAR(W.LEADViewer->Scale(), 25, 0.05);
    EXPECT_TRUE(W.LEADViewer->Resized());
    W.NXWDrawListOS1.SetZoom(-1);
    W.LEADViewer->SetResized(false);
    W.ViewerResize();
    EXPECT_NEAR(W.LEADViewer->Scale(), W.LEADViewer->FitScale(), 0.05);
    // Once resized, later resizes leave the view alone.
    W.LEADViewer->ZoomCenter(3600, 2400, 100);
    W.ViewerResize();
    EXPECT_DOUBLE_EQ(W.LEADViewer->Scale(), 100);
}

// A window gets its real size only after it is first shown (the window manager places it, maximises it, the
// toolbars wrap): the sheet is fitted to the view it ends up with, and again after each resize until the estimator
// zooms, from when on a resize leaves the view alone.
TEST_F(SamplePlanTakeoff, TheSheetFitsTheViewItEndsUpWithUntilTheEstimatorZooms)
{
    // How much of the view the sheet takes along its tighter side (1 when it is fitted), and how far its middle is
    // from the view's.
    const auto fill = [this] {
        const QWidget *box = W.LEADViewer->PaintBox();
        const QPoint a = W.LEADViewer->PointDrawingToScreen({0, 0});
        const QPoint b = W.LEADViewer->PointDrawingToScreen({36.0 * kDpi, 24.0 * kDpi});
        return std::max(double(b.x() - a.x()) / box->width(), double(b.y() - a.y()) / box->height());
    };
    const auto offCentre = [this] {
        const QWidget *box = W.LEADViewer->PaintBox();
        const QPoint m = W.LEADViewer->PointDrawingToScreen({18.0 * kDpi, 12.0 * kDpi});
        return (m - box->rect().center()).manhattanLength();
    };
    W.NXWDrawListOS1.SetZoom(-1);
    W.resize(640, 480);
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    QCoreApplication::processEvents();
    for (const QSize size : {QSize(1600, 1000), QSize(1000, 1400), QSize(1366, 768)}) {
        W.resize(size);
        QCoreApplication::processEvents();
        EXPECT_NEAR(fill(), 1, 0.01) << size.width() << "x" << size.height();
        EXPECT_LE(offCentre(), 2) << size.width() << "x" << size.height();
    }
    W.showMaximized();
    QTest::qWait(50);
    EXPECT_NEAR(fill(), 1, 0.01) << "maximised";

    W.LEADViewer->ZoomCenter(18.0 * kDpi, 12.0 * kDpi, 50);
    const double zoomed = W.LEADViewer->Scale();
    W.showNormal();
    W.resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(W.LEADViewer->Scale(), zoomed);
}

} // namespace

// The viewer asks the window to highlight the entity under the pointer: the line or curve is drawn over the sheet
// at once (not-xor, so the viewer's second call takes it away again); a point draws nothing.
TEST_F(SamplePlanTakeoff, SelectedEntityIsHighlightedAndTakenAwayAgain)
{
    W.show();
    fullSizeView(&W);
    QWidget *box = W.LEADViewer->PaintBox();
    const auto pixel = [box](QPoint P) { return box->grab().toImage().pixelColor(P); };
    const auto feet = [this](double Xft, double Yft) {
        return TFPoint{Origin.x() + Xft * kPixelsPerFoot, Origin.y() + Yft * kPixelsPerFoot, 0};
    };
    // Open floor of the living room, away from walls and text.
    const QPoint mid = corner(&W, 30, 6);
    ASSERT_EQ(pixel(mid), QColor(Qt::white));

    W.LEADViewer->OnDrawSelectedLine(feet(25, 6), feet(35, 6), W.LEADViewer);
    EXPECT_NE(pixel(mid), QColor(Qt::white)) << "the selected line shows";
    W.LEADViewer->OnDrawSelectedLine(feet(25, 6), feet(35, 6), W.LEADViewer);
    EXPECT_EQ(pixel(mid), QColor(Qt::white)) << "the second call takes it away";

    // A curve whose handles lie on its chord runs straight through the same spot.
    W.LEADViewer->OnDrawSelectedCurve(feet(25, 6), feet(35, 6), feet(28, 6), feet(32, 6), W.LEADViewer);
    EXPECT_NE(pixel(mid), QColor(Qt::white)) << "the selected curve shows";
    W.LEADViewer->OnDrawSelectedCurve(feet(25, 6), feet(35, 6), feet(28, 6), feet(32, 6), W.LEADViewer);
    EXPECT_EQ(pixel(mid), QColor(Qt::white));

    const QImage before = box->grab().toImage();
    W.LEADViewer->OnDrawSelectedPoint(feet(30, 6), W.LEADViewer);
    EXPECT_EQ(box->grab().toImage(), before) << "a point draws nothing";
}

// While a figure is edited, the pointer over one of its vertices names it in the prompt panel.
TEST_F(SamplePlanTakeoff, HoverOverAnEditedVertexNamesIt)
{
    W.show();
    fullSizeView(&W);
    TNXWTakeoffDrawListN &dl = W.NXWDrawListOS1;
    dl.SetTabletAction(taArea);
    dl.CurrentList()->SetText(QStringLiteral("1,2000,1140\r\n3,2400,1140\r\n3,2400,1540\r\n3,2000,1540\r\n4,2000,1140"));
    TNXWEditObject &editor = *W.EditObjectEditor();
    editor.Initialize(dl.CurrentList(), 0, taArea, true);
    // As the start of an object edit does: the engine hit-tests the editor's working copy.
    auto *working = const_cast<TNXWEditPointList *>(editor.WorkingPointList());
    dl.EditPointList = &working;
    dl.SetEditObject(true);
    dl.SelectedPoint = -1;
    QWidget *box = W.LEADViewer->PaintBox();
    const auto prompt = [this] {
        return W.sbDigitizer->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).last()->text();
    };

    // A few pixels off the second vertex is still on it (the select radius is 8 pixels).
    QTest::mouseMove(box, W.LEADViewer->PointDrawingToScreen({2403, 1142}));
    QCoreApplication::processEvents();
    EXPECT_EQ(dl.SelectedPoint, 1);
    EXPECT_EQ(prompt(), QStringLiteral("Point Number: 2 - Line"));
    QTest::mouseMove(box, W.LEADViewer->PointDrawingToScreen({2400, 1540}));
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt(), QStringLiteral("Point Number: 3 - Line"));
    // Inside the figure, away from every vertex, the prompt is cleared.
    QTest::mouseMove(box, W.LEADViewer->PointDrawingToScreen({2200, 1340}));
    QCoreApplication::processEvents();
    EXPECT_EQ(dl.SelectedPoint, -1);
    EXPECT_EQ(prompt(), QString());
    dl.EditPointList = nullptr;
    editor.FinishEdit(false);
    dl.SetEditObject(false);
}
