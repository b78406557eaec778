// File > "Print..." in the takeoff window in the middle of an area takeoff on the sample plan (200 dpi, 1/4" = 1'-0"),
// through the takeoff adapter, the control's wiring and the real print preview onto a stand-in printer: the cell is
// printed when the title dialog is accepted and nothing when it is declined, the band is off after either, and the
// takeoff goes on to its area.
#include "support/modal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "control/takeoff_wiring.h"
#include "core/drawing_list.h"
#include "fixtures/sample_plan.h"
#include "platform/printers/printers.h"
#include "printing/print_preview_os.h"
#include "takeoff/digitizer_adapter.h"
#include "takeoff/os_takeoff_multi.h"
#include "ui/draw_list_n.h"
#include "viewers/vector_viewer.h"

namespace {

constexpr int kDpi = 200;
constexpr double kFeetPerPixel = 48.0 / kDpi / 12.0;
// The living room of the sample plan: 1182 x 858 pixels.
const TNXWRealPoint kCorners[] = {{3109, 1173}, {4291, 1173}, {4291, 2031}, {3109, 2031}};

class PlanAdapter : public TNXWAdvDigitizer_InterfaceOSM
{
public:
    PlanAdapter() : TNXWAdvDigitizer_InterfaceOSM(nullptr, std::make_unique<TfrmAdvOSTakeoffMulti>()) {}
    TfrmAdvOSTakeoffMulti &W() const { return *Window(); }
};

void clickPixel(TfrmAdvOSTakeoffMulti *w, const TNXWRealPoint &P)
{
    const QPoint p = w->LEADViewer->PointDrawingToScreen(P);
    QWidget *box = w->LEADViewer->PaintBox();
    QTest::mouseMove(box, p);
    QTest::mousePress(box, Qt::LeftButton, {}, p);
    QTest::mouseRelease(box, Qt::LeftButton, {}, p);
}

// The estimator opens the File menu and clicks its "Print..." entry.
void clickFilePrint(TfrmAdvOSTakeoffMulti *w)
{
    w->mnuFile->popup(w->mapToGlobal(QPoint(0, 0)));
    QTest::mouseClick(w->mnuFile, Qt::LeftButton, {}, w->mnuFile->actionGeometry(w->mnuFilePrint).center());
}

TEST(TakeoffFilePrint, PrintsTheCellMidTakeoffTurnsTheBandOffAndTheTakeoffGoesOn)
{
    QTemporaryDir dir;
    const QString tiff = dir.filePath(QStringLiteral("plan.tif"));
    ASSERT_TRUE(tvxlfixtures::WritePlanG4Tiff(tiff, 36, 24, kDpi));
    const QString ini = dir.filePath(QStringLiteral("tally.ini"));
    TTakeoffWiring wiring(nullptr, ini);
    PlanAdapter a;
    a.SetINIFile(ini);
    a.SetINISection(QStringLiteral("Main"));
    wiring.WireWindow(a.W());
    a.OnCreatePrintPreview = TakeoffPrintPreviewFactory();
    tvxltest::WhenShown<TfrmAdvOSTakeoffMulti>([](TfrmAdvOSTakeoffMulti *f) { f->actClose->trigger(); });
    ASSERT_TRUE(a.Digitize_OpenDrawingFile(tiff, 1, false));
    a.SetSRC(QStringLiteral("Sheet1!$C$5"));
    a.SetUnits(1);
    a.SetScale(QStringLiteral("1/4\""));
    ASSERT_EQ(a.Factor(), 48);

    const QString paper = dir.filePath(QStringLiteral("printer-sheets.pdf"));
    const PrinterListOverride printer({{QStringLiteral("Office"), true, paper}});
    bool acceptTitles = false;
    int titleDialogs = 0;
    a.OnExecuteTitleDialog = [&](int &Result, void *) {
        ++titleDialogs;
        Result = acceptTitles ? 1 : 0;
    };
    int previews = 0, printedCells = -1;
    bool entryFollowsAction = false;

    tvxltest::WhenShown<TfrmAdvOSTakeoffMulti>([&](TfrmAdvOSTakeoffMulti *w) {
        // The window opens at the placement its settings file keeps; 100 % comes out exactly 1:1 (as the clicks
        // need) only from the fit into a 3600 x 2600 window, so it is sized after it is shown.
        w->resize(3600, 2600);
        QCoreApplication::processEvents();
        w->LEADViewer->RestoreToFullSize();
        w->LEADViewer->ZoomCenter(3600, 2000, 100);
        QCoreApplication::processEvents();
        w->actFilePrint->setEnabled(false);
        const bool offWithAction = !w->mnuFilePrint->isEnabled();
        w->actFilePrint->setEnabled(true);
        entryFollowsAction = offWithAction && w->mnuFilePrint->isEnabled() &&
                             w->mnuFilePrint->text() == QStringLiteral("Print...");

        for (int i = 0; i < 3; ++i)
            clickPixel(w, kCorners[i]);
        QTest::mouseMove(w->LEADViewer->PaintBox(), w->LEADViewer->PointDrawingToScreen(kCorners[3]));
        EXPECT_TRUE(w->Rubberband().RubberBandOn()) << "the band follows the pointer before printing";

        // Declined at the title dialog: no preview, no paper; the band goes all the same.
        clickFilePrint(w);
        EXPECT_EQ(titleDialogs, 1);
        EXPECT_FALSE(QFile::exists(paper));
        EXPECT_FALSE(w->Rubberband().RubberBandOn());

        // The pointer moves on over the drawing: the band follows it again.
        QTest::mouseMove(w->LEADViewer->PaintBox(), w->LEADViewer->PointDrawingToScreen({4200, 1900}));
        EXPECT_TRUE(w->Rubberband().RubberBandOn());
        acceptTitles = true;
        tvxltest::WhenShown<TfrmAdvPrintPrvwOSM>([&](TfrmAdvPrintPrvwOSM *p) {
            ++previews;
            const TNXWCustomDrawingList *drawings = p->DrawList().DrawingList();
            const TNXWCustomCellList *cells = drawings ? drawings->celllist() : nullptr;
            printedCells = cells ? cells->Count() : -1;
            p->DoPrint(false, QString());
            p->Close();
        });
        clickFilePrint(w);
        EXPECT_EQ(titleDialogs, 2);
        EXPECT_FALSE(w->Rubberband().RubberBandOn()) << "the band is off after the preview";

        // The takeoff goes on where it was.
        clickPixel(w, kCorners[3]);
        clickPixel(w, kCorners[0]);
        w->actClose->trigger();
    });
    double area = -1;
    ASSERT_EQ(a.Digitize_Area(area), 1);
    EXPECT_NEAR(area, (4291 - 3109) * kFeetPerPixel * (2031 - 1173) * kFeetPerPixel, 1e-6);
    EXPECT_TRUE(entryFollowsAction);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(printedCells, 1) << "the current cell, as View > Takeoff > Current prints";
    QFile out(paper);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.read(5).startsWith("%PDF"));
}

} // namespace
