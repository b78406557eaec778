// Takeoffs through the takeoff adapter and the control's wiring on the sample plan (200 dpi, 1/4" = 1'-0"), at
// 100 % zoom so that each click lands on its drawing pixel: an area, a count, a continuous and a section length,
// Cancel, no drawing, the scale by the 64'-0" dimension, and a print through the real preview into a PDF file.
#include "support/modal.h"
#include "support/quiet_takeoff_window.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "control/takeoff_wiring.h"
#include "drawings/open_dialog.h"
#include "platform/printers/printers.h"
#include "platform/uipack/numeric_edit.h"
#include "core/stored_text.h"
#include "fixtures/sample_plan.h"
#include "fixtures/sample_takeoffs.h"
#include "printing/print_preview_os.h"
#include "takeoff/digitizer_adapter.h"
#include "takeoff/factor_dialogs.h"
#include "takeoff/os_takeoff_multi.h"
#include "viewers/vector_viewer.h"

namespace {

constexpr int kDpi = 200;
// One drawing pixel is 48 / 200 paper inches of building: 0.02 ft.
constexpr double kFeetPerPixel = 48.0 / kDpi / 12.0;

using PlanWindow = tvxltest::QuietTakeoffWindow;

class PlanAdapter : public TNXWAdvDigitizer_InterfaceOSM
{
public:
    PlanAdapter() : TNXWAdvDigitizer_InterfaceOSM(nullptr, std::make_unique<PlanWindow>()) {}
    PlanWindow &W() const { return *static_cast<PlanWindow *>(Window()); }
};

class AdapterOnPlan : public ::testing::Test
{
protected:
    static inline QTemporaryDir *Dir = nullptr;
    static inline QString Tiff;
    QString Ini;
    std::unique_ptr<PlanAdapter> A;
    std::unique_ptr<TTakeoffWiring> Wiring;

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
        Ini = Dir->filePath(QStringLiteral("tally.ini"));
        A = makeAdapter();
    }
    void TearDown() override
    {
        A.reset();
        Wiring.reset();
    }

    std::unique_ptr<PlanAdapter> makeAdapter()
    {
        auto a = std::make_unique<PlanAdapter>();
        if (!Wiring)
            Wiring = std::make_unique<TTakeoffWiring>(nullptr, Ini);
        a->SetINIFile(Ini);
        a->SetINISection(QStringLiteral("Main"));
        Wiring->WireWindow(a->W());
        a->OnCreatePrintPreview = TakeoffPrintPreviewFactory();
        return a;
    }

    // The sheet opened as the project's drawing and accepted, then the cell pushed into the engine at the plan's
    // scale.
    static void openPlan(PlanAdapter &a)
    {
        tvxltest::WhenShown<TfrmAdvOSTakeoffMulti>([](TfrmAdvOSTakeoffMulti *f) {
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Digitizer Control  (Open Drawing)"));
            f->actClose->trigger();
        });
        ASSERT_TRUE(a.Digitize_OpenDrawingFile(Tiff, 1, false));
    }
    void openPlanOn(PlanAdapter &a, const QString &Cell)
    {
        openPlan(a);
        a.SetSRC(Cell);
        a.SetUnits(1);
        a.SetScale(QStringLiteral("1/4\""));
        ASSERT_EQ(a.Factor(), 48);
    }

    // The window opens at the placement its settings file keeps. 100 % is reached from the fit through whole pixels
    // of the page's screen rectangle; from the fit into a 3600 x 2600 window it comes out exactly 1:1, which the
    // clicks need.
    static void fullSize(PlanWindow *w)
    {
        w->resize(3600, 2600);
        QCoreApplication::processEvents();
        w->LEADViewer->RestoreToFullSize();
        w->LEADViewer->ZoomCenter(3600, 2000, 100);
        QCoreApplication::processEvents();
    }
    static void clickPixel(PlanWindow *w, double X, double Y)
    {
        const QPoint p = w->LEADViewer->PointDrawingToScreen({X, Y});
        QWidget *box = w->LEADViewer->PaintBox();
        QTest::mouseMove(box, p);
        QTest::mousePress(box, Qt::LeftButton, {}, p);
        QTest::mouseRelease(box, Qt::LeftButton, {}, p);
    }
    // The clicks of a takeoff, then the window closed with "&Close (OK)".
    static void clickAndClose(std::vector<QPointF> Points)
    {
        tvxltest::WhenShown<TfrmAdvOSTakeoffMulti>([Points](TfrmAdvOSTakeoffMulti *f) {
            auto *w = static_cast<PlanWindow *>(f);
            fullSize(w);
            for (const QPointF &p : Points)
                clickPixel(w, p.x(), p.y());
            w->actClose->trigger();
        });
    }
};

// The living room of the sample takeoffs: 1182 x 858 pixels.
const std::vector<QPointF> kLivingRoom = {{3109, 1173}, {4291, 1173}, {4291, 2031}, {3109, 2031}};

TEST_F(AdapterOnPlan, AreaOfTheLivingRoomAndItsStoredTextAppendedIntoAFreshAdapter)
{
    openPlanOn(*A, QStringLiteral("Sheet1!$C$5"));
    std::vector<QPointF> clicks = kLivingRoom;
    clicks.push_back(kLivingRoom.front());
    clickAndClose(clicks);
    double area = -1;
    ASSERT_EQ(A->Digitize_Area(area), 1) << A->W().Messages.join(QLatin1Char('|')).toStdString();
    const double expected = (4291 - 3109) * kFeetPerPixel * (2031 - 1173) * kFeetPerPixel;
    EXPECT_NEAR(area, expected, 1e-6);

    const QString stored = MakeDrawingData(A->compressDrawing());
    for (const QPointF &p : kLivingRoom)
        EXPECT_TRUE(stored.contains(QStringLiteral("%1,%2\r\n").arg(p.x()).arg(p.y()))) << p.x();
    const QString record = A->getDrawingInfo(0);
    const QString paths = A->PathData();

    // The workbook reloaded: a fresh adapter gets the drawing record and the cell's text.
    auto b = makeAdapter();
    b->Clear();
    b->SetPathData(paths);
    b->LoadDrawingInfo(record, 3);
    b->Append(DrawingDataBody(stored), QStringLiteral("C5"));
    b->SetSRC(QStringLiteral("Sheet1!$C$5"));
    EXPECT_EQ(b->compressDrawing(), A->compressDrawing());
    // Recalculated on the drawing, as the workbook's change of scale does.
    openPlan(*b);
    b->SetSRC(QStringLiteral("Sheet1!$C$5"));
    // The cell's settings taken over by the engine, as when the control makes a cell current.
    b->W().NXWDrawListOS1.ApplySettings();
    EXPECT_NEAR(b->Digitize_ChangeScale(), expected, 1e-6);
}

TEST_F(AdapterOnPlan, CountAndLengthsOnTheSampleTakeoffsPoints)
{
    // The nine doors.
    openPlanOn(*A, QStringLiteral("Sheet1!$C$7"));
    const std::vector<QPointF> doors = {{3588, 1157}, {5183, 1415}, {3100, 2165}, {2275, 2340}, {3063, 2340},
                                        {3575, 2340}, {4300, 2215}, {4575, 2440}, {3400, 2953}};
    clickAndClose(doors);
    double count = -1;
    ASSERT_EQ(A->Digitize_Count(count), 1);
    EXPECT_EQ(count, 9);

    // The partition wall run, as one continuous line.
    A->SetSRC(QStringLiteral("Sheet1!$C$6"));
    clickAndClose({{2033, 2340}, {4300, 2340}, {4300, 3107}});
    double run = -1;
    ASSERT_EQ(A->Digitize_ContLength(run), 1);
    const double expected = ((4300 - 2033) + (3107 - 2340)) * kFeetPerPixel;
    EXPECT_NEAR(run, expected, 1e-6);

    // The same two walls as two sections.
    A->SetSRC(QStringLiteral("Sheet1!$C$8"));
    clickAndClose({{2033, 2340}, {4300, 2340}, {4300, 2340}, {4300, 3107}});
    double sections = -1;
    ASSERT_EQ(A->Digitize_SecLength(sections), 1);
    EXPECT_NEAR(sections, expected, 1e-6);
}

TEST_F(AdapterOnPlan, CancelAndNoDrawingAnswerTwoAndLeaveTheValue)
{
    double area = -5;
    EXPECT_EQ(A->Digitize_Area(area), 2);
    EXPECT_EQ(area, -5);

    openPlanOn(*A, QStringLiteral("Sheet1!$C$5"));
    tvxltest::WhenShown<TfrmAdvOSTakeoffMulti>([](TfrmAdvOSTakeoffMulti *f) {
        auto *w = static_cast<PlanWindow *>(f);
        fullSize(w);
        clickPixel(w, 3109, 1173);
        clickPixel(w, 4291, 1173);
        w->actCancel->trigger();
    });
    EXPECT_EQ(A->Digitize_Area(area), 2);
    EXPECT_EQ(area, -5);
}

TEST_F(AdapterOnPlan, ScaleByTheSixtyFourFootDimension)
{
    openPlan(*A);
    A->W().ScalePrompt = false;
    const QKeySequence deleteLast = A->W().actDeleteLast->shortcut();
    const QKeySequence closeArea = A->W().actCloseArea_EndLine->shortcut();
    const QPointF origin = tvxlfixtures::BuildingOrigin({36, 24, kDpi, tvxlfixtures::PlanStyle::Bilevel});
    const double ft = tvxlfixtures::kInchesPerFoot * kDpi;
    // The ends of the overall dimension, 9 ft above the building.
    const double y = origin.y() - 9 * ft;
    tvxltest::WhenShown<TdlgAdvScaleDist>([](TdlgAdvScaleDist *d) {
        d->numDistance->setText(QStringLiteral("64"));
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    tvxltest::WhenShown<TfrmAdvOSTakeoffMulti>([origin, ft, y](TfrmAdvOSTakeoffMulti *f) {
        auto *w = static_cast<PlanWindow *>(f);
        fullSize(w);
        clickPixel(w, origin.x() + 64 * ft, y);
        clickPixel(w, origin.x(), y);
    });
    int units = 1;
    QString scale;
    double factor = 0, skew = 1;
    ASSERT_EQ(A->Digitize_Scale_N(units, scale, factor, skew), 1);
    EXPECT_NEAR(factor, 48, 1e-9);
    EXPECT_EQ(scale, QStringLiteral("1/4\""));
    EXPECT_EQ(units, 1);
    EXPECT_NEAR(skew, 0, 1e-9);
    EXPECT_EQ(A->W().actDeleteLast->shortcut(), deleteLast);
    EXPECT_EQ(A->W().actCloseArea_EndLine->shortcut(), closeArea);
}

// A print from the takeoff window's workbook, through the real preview: once into a PDF file, once on paper (a
// stand-in printer whose sheets land in a file).
TEST_F(AdapterOnPlan, PrintThroughTheRealPreviewIntoAPdfFileAndOnPaper)
{
    openPlanOn(*A, QStringLiteral("Sheet1!$C$5"));
    for (const tvxlfixtures::SampleTakeoff &t : tvxlfixtures::SampleTakeoffs()) {
        QString body = DrawingDataBody(t.StoredText);
        // The sample texts name drawing 0 of their project: this one.
        A->Append(body, t.Ref);
    }
    A->SetSRC(QStringLiteral("Sheet1!C5"));
    const QString paper = Dir->filePath(QStringLiteral("printer-sheets.pdf"));
    const PrinterListOverride printer({{QStringLiteral("Office"), true, paper}});
    for (const bool toFile : {true, false}) {
        SCOPED_TRACE(toFile ? "PDF file" : "paper");
        const QString pdf = Dir->filePath(QStringLiteral("takeoff.pdf"));
        QFile::remove(pdf);
        QFile::remove(paper);
        tvxltest::WhenShown<TfrmAdvPrintPrvwOSM>([pdf, toFile](TfrmAdvPrintPrvwOSM *p) {
            p->DoPrint(toFile, toFile ? pdf : QString());
            p->Close();
        });
        A->PrintInitiate();
        A->PrintSetup();
        for (const tvxlfixtures::SampleTakeoff &t : tvxlfixtures::SampleTakeoffs())
            A->PrintAppend(DrawingDataBody(t.StoredText), t.Ref);
        EXPECT_EQ(A->Digitize_Print({}), 1);
        EXPECT_EQ(A->Preview(), nullptr);
        QFile out(toFile ? pdf : paper);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_TRUE(out.read(5).startsWith("%PDF"));
        EXPECT_FALSE(QFile::exists(toFile ? paper : pdf));
    }
}
} // namespace
