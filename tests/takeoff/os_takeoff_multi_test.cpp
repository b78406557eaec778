// The concrete takeoff window on the sample plan: a whole takeoff driven with the pointer and keys on the raster
// viewer, offscreen. The view is zoomed so that every corner of the building falls on a screen pixel, so the
// figures are exact: the building is 64 ft by 40 ft at 1/4" = 1'-0" on a 200 dpi sheet.
#include "support/modal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "core/drawing_list.h"
#include "fixtures/sample_plan.h"
#include "platform/uipack/numeric_edit.h"
#include "platform/uipack/controls.h"
#include "takeoff/factor_dialogs.h"
#include "takeoff/os_takeoff_multi.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

namespace {

constexpr int kDpi = 200;
constexpr double kPixelsPerFoot = tvxlfixtures::kInchesPerFoot * kDpi;

// The window with its messages answered (the drawing, the pointer and the distance dialog stay real).
class TakeoffWindow : public TfrmAdvOSTakeoffMulti
{
public:
    QStringList Messages;
    int Answer = mrOk;

protected:
    int MessageDlg(const QString &, const QString &Text, TMsgDlgType, TMsgDlgButtons, int) override
    {
        Messages << Text;
        return Answer;
    }
};

void whenShown(std::function<void(TakeoffWindow *)> action)
{
    tvxltest::WhenShown<TfrmAdvOSTakeoffMulti>(
        [action](TfrmAdvOSTakeoffMulti *w) { action(static_cast<TakeoffWindow *>(w)); });
}

class SamplePlanTakeoff : public ::testing::Test
{
protected:
    static inline QTemporaryDir *Dir = nullptr;
    static inline QString Tiff;
    TNXWDrawingListOS Drawings;
    TakeoffWindow W;
    TNXWVectorImage Image;
    QPointF Origin;

    static void SetUpTestSuite()
    {
        Dir = new QTemporaryDir;
        Tiff = Dir->filePath(QStringLiteral("plan.tif"));
        ASSERT_TRUE(tvxlfixtures::WritePlanG4Tiff(Tiff, 36, 24, kDpi));
    }
    static void TearDownTestSuite()
    {
        delete Dir;
        Dir = nullptr;
    }

    void SetUp() override
    {
        Origin = tvxlfixtures::BuildingOrigin({36, 24, kDpi, tvxlfixtures::PlanStyle::Bilevel});
        ASSERT_TRUE(Image.LoadFile(Tiff, 1));
        Image.SetFullFileName(Tiff);
        Image.UpdateFileInfo(Tiff, 1, Image.InfoTotalPages());
        Image.UpdateDrawingBitmap();
        Drawings.AddDrawingEntry(Tiff, 1, kDpi, kDpi, 36 * kDpi, 24 * kDpi, -1);
        TNXWAdvDrawListN &dl = W.NXWDrawListOS1;
        dl.SetDrawingList(&Drawings);
        dl.SetSRC(QStringLiteral("Sheet1!$C$3"));
        dl.SetUnits(1);
        TNXWAdvVectorViewer *v = W.LEADViewer;
        v->SetLEADImage(&Image);
        v->SetViewerType(tv_Raster);
        v->SetDrawingLoaded(true);
        v->SetFullFileName(Tiff);
        W.resize(3600, 2600);
    }
    void TearDown() override { W.LEADViewer->SetLEADImage(nullptr); }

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
        QTest::keyClick(w, Qt::Key_F4, Qt::ControlModifier);
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Area"), taArea), mrOk);
    EXPECT_DOUBLE_EQ(W.NXWDrawListOS1.digArea, 64 * 40 - 22 * 24);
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

} // namespace
