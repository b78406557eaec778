// A takeoff, a scale and a drawing choice change the project only when the estimator keeps them: two raster sheets
// at different scales (the plan at 1/4" = 1'-0", a smaller sheet at 1/8"), opened through the open road. A cancelled
// takeoff leaves every record, cell line and point as it was; the next takeoff shows its own cell's sheet at that
// sheet's scale; a takeoff that would be stored against another drawing or scale is refused; bad scale factors and
// drawing numbers are refused with a message and change nothing.
#include "form_driving.h"
#include "support/stored_points.h"

#include "core/cell_info.h"
#include "core/cell_list.h"
#include "core/point_list.h"
#include "drawings/manager.h"
#include "fixtures/dxf_writer.h"
#include "fixtures/sample_plan.h"

#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include <cmath>
#include <limits>
#include <set>

namespace {

using formtest::answerScaleDialog;
using formtest::answerTakeoffWindow;
using formtest::ScaleShown;
using formtest::ScriptedForm;
using tvxltest::StoredPoints;

constexpr int kDpi = 200;

// Where the window is on a drawing when it comes up.
struct Seen
{
    bool Shown = false;
    int Drawing = -1;
    QString File;
    double Factor = 0;
};

// The sheet at 100 % (as the digitize tests view it, so that each click lands on its drawing pixel), then Points
// clicked.
void clickPixels(TfrmAdvOSTakeoffMulti *W, const std::vector<QPointF> &Points)
{
    W->resize(3600, 2600);
    QCoreApplication::processEvents();
    W->LEADViewer->RestoreToFullSize();
    W->LEADViewer->ZoomCenter(2400, 1800, 100);
    QCoreApplication::processEvents();
    for (const QPointF &p : Points) {
        const QPoint s = W->LEADViewer->PointDrawingToScreen({p.x(), p.y()});
        QWidget *box = W->LEADViewer->PaintBox();
        QTest::mouseMove(box, s);
        QTest::mousePress(box, Qt::LeftButton, {}, s);
        QTest::mouseRelease(box, Qt::LeftButton, {}, s);
    }
}

// When the takeoff window shows: where it is recorded, Points clicked, then Close (OK) or Cancel.
void takeoffWindow(Seen *S, std::vector<QPointF> Points, bool Keep)
{
    answerTakeoffWindow(Keep, [S, Points](TfrmAdvOSTakeoffMulti *w) {
        S->Shown = true;
        S->Drawing = w->NXWDrawListOS1.DrawingIndex();
        S->File = w->NXWDrawListOS1.FullDrawingFileName();
        S->Factor = w->NXWDrawListOS1.Factor();
        clickPixels(w, Points);
    });
}

// The points clicked or stored, each once, in a comparable order.
std::set<std::pair<double, double>> pointSet(const std::vector<QPointF> &Points)
{
    std::set<std::pair<double, double>> p;
    for (const QPointF &q : Points)
        p.emplace(q.x(), q.y());
    return p;
}

const std::vector<QPointF> kRoom = {{1000, 1000}, {1600, 1000}, {1600, 1400}, {1000, 1400}, {1000, 1000}};

class TakeoffTransactionTest : public formtest::DrawingFolderTest
{
protected:
    static inline QString Plan, Small, Metric;
    static void SetUpTestSuite()
    {
        MakeFolder();
        Plan = WritePlan(QStringLiteral("plan.tif"), 36, 24, kDpi);
        Small = WritePlan(QStringLiteral("small.tif"), 24, 18, kDpi);
        // A floor plan drawn in centimetres ($INSUNITS 5).
        Metric = Dir->filePath(QStringLiteral("floor-cm.dxf"));
        tvxlfixtures::TDxfWriter dxf(5, true);
        dxf.Layer(QStringLiteral("Walls"), 7);
        dxf.Polyline(QStringLiteral("Walls"), {{0, 0}, {1200, 0}, {1200, 800}, {0, 800}}, true);
        QFile f(Metric);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dxf.Finish());
    }

    void SetUp() override
    {
        startForm(Dir->path(), true);
        open(Plan, QStringLiteral("C5"), QStringLiteral("1/4\""));
        open(Small, QStringLiteral("C6"), QStringLiteral("1/8\""));
        ASSERT_EQ(drawings->Count(), 2);
        ASSERT_EQ(drawings->getDrawingFactor(0), 48);
        ASSERT_EQ(drawings->getDrawingFactor(1), 96);
    }

    // A sheet opened through the open road for a new cell, accepted and given its scale at the prompt.
    void open(const QString &File, const QString &Ref, const QString &Scale)
    {
        form->SetSRC(Ref);
        openThroughDialog(File, Scale);
        form->Messages.clear();
    }

    // Everything a workbook could read back: every drawing's record and folders, every cell line with its points,
    // and the form's current cell.
    QString project() const
    {
        QString s = drawings->PathData() + QStringLiteral("|");
        for (int d = 0; d < drawings->Count(); ++d) {
            s += drawings->getDrawingInfo(d) + drawings->getXRefSearchPaths(d) + QStringLiteral("\n");
            TNXWCellListOS *cells = drawings->getCells(d);
            for (int i = 0; cells && i < cells->Count(); ++i) {
                s += QStringLiteral("  ") + cells->StringRef(i) + QStringLiteral("\n");
                if (TListObject *o = cells->Objects(i))
                    if (const TNXWPointList *pl = o->AsPointList())
                        s += QStringLiteral("    ") + pl->Text();
            }
        }
        return s + form->CurrentCell().MakeCellInfoString();
    }

    // A new row put on drawing D, as the workbook's drawing list does.
    void newRowOn(const QString &Ref, int D)
    {
        form->SetSRC(Ref);
        form->SetVisibleDrawingIndex(form->IF_Takeoff()->AbsoluteToVisible(D));
    }

    int area(Seen *S, const std::vector<QPointF> &Points, bool Keep, double *Quantity = nullptr)
    {
        takeoffWindow(S, Points, Keep);
        double q = 0;
        const int result = form->digitize_Area(q);
        if (Quantity)
            *Quantity = q;
        return result;
    }
};

// A takeoff cancelled after no, one or several points, on a new row and on a stored one: every record, line and point
// is as it was, and the new row left no line on its drawing.
TEST_F(TakeoffTransactionTest, ACancelledTakeoffLeavesTheProjectAsItWas)
{
    Seen kept;
    newRowOn(QStringLiteral("C8"), 0);
    ASSERT_EQ(area(&kept, kRoom, true), 1) << form->captions().toStdString();
    const struct
    {
        const char *Row;
        bool Stored;
        size_t Points;
    } cases[] = {{"C9", false, 0}, {"C9", false, 1}, {"C9", false, 4}, {"C8", true, 0}, {"C8", true, 3}};
    for (const auto &c : cases) {
        const QString ref = QString::fromLatin1(c.Row);
        SCOPED_TRACE(c.Row + std::string(" after ") + std::to_string(c.Points) + " points");
        if (c.Stored)
            form->SetSRC(ref);
        else
            newRowOn(ref, 0);
        const QString before = project();
        Seen seen;
        const std::vector<QPointF> clicks(kRoom.begin() + 1, kRoom.begin() + 1 + long(c.Points));
        EXPECT_EQ(area(&seen, clicks, false), 2) << form->captions().toStdString();
        EXPECT_TRUE(seen.Shown);
        EXPECT_EQ(project().toStdString(), before.toStdString());
        if (!c.Stored) {
            EXPECT_EQ(drawings->FindDrawingNo(ref), -1);
        }
    }
}

// The estimator's path: Area on an empty row of the plan, two points, Cancel; the small sheet chosen for the row;
// Area again. The window shows the small sheet at its own scale, the plan's record keeps its scale, the row is
// stored on the small sheet with the points clicked there only; Close (OK) without a point stores none.
TEST_F(TakeoffTransactionTest, AfterACancelledTakeoffTheRowGoesToTheDrawingChosenNext)
{
    const QString planRecord = drawings->getDrawingInfo(0);
    newRowOn(QStringLiteral("C9"), 0);
    Seen first;
    const std::vector<QPointF> cancelledPoints = {{300, 300}, {700, 300}, {700, 500}};
    ASSERT_EQ(area(&first, cancelledPoints, false), 2);
    EXPECT_EQ(first.Drawing, 0);

    newRowOn(QStringLiteral("C9"), 1);
    Seen second;
    double quantity = 0;
    ASSERT_EQ(area(&second, kRoom, true, &quantity), 1) << form->captions().toStdString();
    EXPECT_EQ(second.Drawing, 1);
    EXPECT_EQ(second.File, Small);
    EXPECT_EQ(second.Factor, 96);
    // 600 x 400 pixels of 96 / 200 / 12 ft.
    EXPECT_NEAR(quantity, 600 * 400 * std::pow(96.0 / kDpi / 12, 2), 1e-6);
    EXPECT_EQ(form->CurrentCell().DrawingIndex, 1);
    EXPECT_EQ(drawings->FindDrawingNo(QStringLiteral("C9")), 1);
    EXPECT_EQ(pointSet(StoredPoints(form->DrawingData())), pointSet(kRoom)) << form->DrawingData().toStdString();
    EXPECT_EQ(drawings->getDrawingInfo(0).toStdString(), planRecord.toStdString());

    // Points cancelled on a row never come back into its next takeoff.
    newRowOn(QStringLiteral("C10"), 0);
    Seen cancelled;
    ASSERT_EQ(area(&cancelled, cancelledPoints, false), 2);
    newRowOn(QStringLiteral("C10"), 1);
    Seen empty;
    double none = -1;
    EXPECT_EQ(area(&empty, {}, true, &none), 1);
    EXPECT_EQ(empty.Drawing, 1);
    EXPECT_TRUE(StoredPoints(form->DrawingData()).empty()) << form->DrawingData().toStdString();
    EXPECT_EQ(none, 0);
    EXPECT_EQ(drawings->getDrawingInfo(0).toStdString(), planRecord.toStdString());
}

// An area cancelled after its points were measured, then a takeoff of each kind closed with OK and no point on the
// same row: the row measures nothing, not what the cancelled points measured.
TEST_F(TakeoffTransactionTest, ATakeoffClosedWithNoPointAfterACancelledOneMeasuresNothing)
{
    const struct
    {
        const char *Kind;
        int (ScriptedForm::*Digitize)(double &);
    } cases[] = {{"cont. length", &ScriptedForm::digitize_ContLen},
                 {"sec. length", &ScriptedForm::digitize_SecLen},
                 {"count", &ScriptedForm::digitize_Count},
                 {"area", &ScriptedForm::digitize_Area}};
    int row = 12;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        newRowOn(QStringLiteral("C%1").arg(row++), 0);
        Seen cancelled;
        ASSERT_EQ(area(&cancelled, kRoom, false), 2);
        Seen empty;
        takeoffWindow(&empty, {}, true);
        double quantity = -1;
        EXPECT_EQ((form.get()->*c.Digitize)(quantity), 1) << form->captions().toStdString();
        EXPECT_TRUE(empty.Shown);
        EXPECT_EQ(quantity, 0);
        EXPECT_TRUE(StoredPoints(form->DrawingData()).empty()) << form->DrawingData().toStdString();
    }
}

// The sheet turned in the takeoff window and the takeoff cancelled: the record keeps its turn and size, and the
// next takeoff shows the sheet as the record has it, not as it was turned (a turn kept now writes the right sum).
TEST_F(TakeoffTransactionTest, ATurnCancelledWithItsTakeoffLeavesTheSheetAsItsRecordHasIt)
{
    newRowOn(QStringLiteral("C8"), 0);
    Seen measured;
    ASSERT_EQ(area(&measured, kRoom, true), 1) << form->captions().toStdString();
    // The record's sheet size: fields 4 and 5 of its descriptor.
    const auto recordedSize = [this] {
        const QStringList f = drawings->getDrawingInfo(0).section(QLatin1Char('='), 1).split(QLatin1Char(','));
        return QSize(f.value(3).toInt(), f.value(4).toInt());
    };
    const QSize size = recordedSize();
    ASSERT_FALSE(size.isEmpty());
    newRowOn(QStringLiteral("C9"), 1);
    ASSERT_EQ(area(&measured, kRoom, true), 1) << form->captions().toStdString();
    form->SetSRC(QStringLiteral("C10"));
    formtest::pickInOpenDialog(Metric);
    answerTakeoffWindow(true);
    answerScaleDialog<TdlgAdvScale_cad>(nullptr, QString(), true);
    ASSERT_TRUE(form->digitize_OpenDwgFile()) << form->captions().toStdString();
    const QString pdf = Dir->filePath(QStringLiteral("turned-plan.pdf"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tvxlfixtures::PlanPdf(24, 18));
    f.close();
    open(pdf, QStringLiteral("C11"), QStringLiteral("1/8\""));
    // Shown again at once, or after another sheet was shown: a raster one (read into the same image), or the CAD
    // plan or a PDF page (the turned page goes to the cache of sheets, and the open dialog still holds it as read).
    const struct
    {
        const char *Turn;
        TAction *TfrmAdvOSTakeoffMulti::*Action;
        const char *Between;
    } cases[] = {{"clockwise 90", &TfrmAdvOSTakeoffMulti::actRotCW90, nullptr},
                 {"counterclockwise 90", &TfrmAdvOSTakeoffMulti::actRotCCW90, nullptr},
                 {"clockwise 180", &TfrmAdvOSTakeoffMulti::actRotCW180, nullptr},
                 {"clockwise 90, the small sheet between", &TfrmAdvOSTakeoffMulti::actRotCW90, "C9"},
                 {"clockwise 90, the centimetre plan between", &TfrmAdvOSTakeoffMulti::actRotCW90, "C10"},
                 {"counterclockwise 90, a PDF page between", &TfrmAdvOSTakeoffMulti::actRotCCW90, "C11"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Turn);
        form->SetSRC(QStringLiteral("C8"));
        const QString before = project();
        answerTakeoffWindow(false, [&c](TfrmAdvOSTakeoffMulti *w) { (w->*c.Action)->trigger(); });
        double q = 0;
        EXPECT_EQ(form->digitize_Area(q), 2) << form->captions().toStdString();
        EXPECT_EQ(project().toStdString(), before.toStdString());
        if (c.Between) {
            form->SetSRC(QString::fromLatin1(c.Between));
            answerTakeoffWindow(true);
            EXPECT_EQ(form->digitize_Area(q), 1) << form->captions().toStdString();
            form->SetSRC(QStringLiteral("C8"));
        }

        int shownRotation = -1;
        QSize shown;
        answerTakeoffWindow(true, [&](TfrmAdvOSTakeoffMulti *w) {
            shownRotation = w->LEADViewer->Rotation();
            shown = QSize(w->LEADViewer->SizeX(), w->LEADViewer->SizeY());
        });
        EXPECT_EQ(form->digitize_Area(q), 1) << form->captions().toStdString();
        EXPECT_EQ(shownRotation, 0);
        EXPECT_EQ(shown, size);
        EXPECT_EQ(drawings->getDrawing_Rotation(0), 0);
        EXPECT_EQ(recordedSize(), size);
    }
}

// A sheet turned and kept, then shown in the manager and the manager closed with OK: the record keeps its turn and
// the turned size, whether the loader still held the turned page or read it again (another sheet read in between).
TEST_F(TakeoffTransactionTest, ATurnedSheetShownInTheManagerKeepsItsRecord)
{
    newRowOn(QStringLiteral("C8"), 0);
    Seen measured;
    ASSERT_EQ(area(&measured, kRoom, true), 1) << form->captions().toStdString();
    newRowOn(QStringLiteral("C9"), 1);
    ASSERT_EQ(area(&measured, kRoom, true), 1) << form->captions().toStdString();
    for (const bool otherSheetBetween : {false, true}) {
        SCOPED_TRACE(otherSheetBetween ? "another sheet read in between" : "shown at once");
        form->SetSRC(QStringLiteral("C8"));
        answerTakeoffWindow(true, [](TfrmAdvOSTakeoffMulti *w) { w->actRotCW90->trigger(); });
        double q = 0;
        ASSERT_EQ(form->digitize_Area(q), 1) << form->captions().toStdString();
        const QString turned = drawings->getDrawingInfo(0);
        ASSERT_NE(drawings->getDrawing_Rotation(0), 0) << turned.toStdString();
        if (otherSheetBetween) {
            form->SetSRC(QStringLiteral("C9"));
            answerTakeoffWindow(true);
            ASSERT_EQ(form->digitize_Area(q), 1) << form->captions().toStdString();
        }
        form->SetSRC(QStringLiteral("C8"));
        tvxltest::WhenShown<TdlgAdvDwgMgr_OS>([](TdlgAdvDwgMgr_OS *m) { QTest::mouseClick(m->agbOK, Qt::LeftButton); });
        EXPECT_TRUE(form->digitize_ManageDrawings(false)) << form->captions().toStdString();
        EXPECT_EQ(drawings->getDrawingInfo(0).toStdString(), turned.toStdString());
    }
}

// The manager opened on a measured row and closed with OK: the row keeps its takeoff, and a re-measure after it
// stores the row's own kind, not a new cell's.
TEST_F(TakeoffTransactionTest, AManagerSessionOnAMeasuredRowLeavesTheRowAsItWas)
{
    newRowOn(QStringLiteral("C8"), 0);
    Seen measured;
    ASSERT_EQ(area(&measured, kRoom, true), 1) << form->captions().toStdString();
    const QString text = form->DrawingData();
    form->SetSRC(QStringLiteral("C8"));
    tvxltest::WhenShown<TdlgAdvDwgMgr_OS>([](TdlgAdvDwgMgr_OS *m) { QTest::mouseClick(m->agbOK, Qt::LeftButton); });
    EXPECT_TRUE(form->digitize_ManageDrawings(false)) << form->captions().toStdString();
    EXPECT_EQ(form->CurrentCell().TabletAction, taArea);
    EXPECT_EQ(form->DrawingData().toStdString(), text.toStdString());
    const double q = form->digitize_ChangeScale(kUnitsArchitectural, QStringLiteral("1/4\""), QStringLiteral("1/4\""), 48, 48);
    EXPECT_NEAR(q, 600 * 400 * std::pow(48.0 / kDpi / 12, 2), 1e-6);
    EXPECT_EQ(form->CurrentCell().TabletAction, taArea);
}

// The workbook hands the current row's text over again, now naming the small sheet: the next takeoff opens there.
TEST_F(TakeoffTransactionTest, ARowHandedOverAgainOnAnotherDrawingOpensThere)
{
    newRowOn(QStringLiteral("C11"), 1);
    Seen onSmall;
    ASSERT_EQ(area(&onSmall, kRoom, true), 1);
    const QString smallText = form->DrawingData();
    newRowOn(QStringLiteral("C12"), 0);
    Seen onPlan;
    ASSERT_EQ(area(&onPlan, kRoom, true), 1);

    // C12 is current; its text comes back as the small sheet's.
    form->Append(QStringLiteral("C12"), smallText);
    EXPECT_EQ(form->CurrentCell().DrawingIndex, 1);
    Seen again;
    EXPECT_EQ(area(&again, {}, true), 1);
    EXPECT_EQ(again.Drawing, 1);
    EXPECT_EQ(again.Factor, 96);
    EXPECT_EQ(form->CurrentCell().DrawingIndex, 1);
    EXPECT_EQ(drawings->FindDrawingNo(QStringLiteral("C12")), 1);
}

// The window's drawing choice moves a taken-off row to drawing 0 as a new row there, at that drawing's scale; a
// re-measure after it leaves the small sheet's record alone.
TEST_F(TakeoffTransactionTest, SelectDrawingMakesTheRowANewRowOfTheChosenDrawing)
{
    newRowOn(QStringLiteral("C13"), 1);
    Seen taken;
    ASSERT_EQ(area(&taken, kRoom, true), 1);
    const QString smallRecord = drawings->getDrawingInfo(1);
    int chosen = -1;
    ASSERT_TRUE(form->digitize_SelectDrawing(chosen));
    EXPECT_EQ(chosen, 0);
    const TNXWCellInfoOS &cell = form->CurrentCell();
    EXPECT_EQ(cell.DrawingIndex, 0);
    EXPECT_EQ(cell.Factor, 48);
    EXPECT_EQ(cell.Scale, QStringLiteral("1/4\""));
    EXPECT_TRUE(form->NewCell());
    EXPECT_EQ(form->digitize_ChangeScale(kUnitsArchitectural, QStringLiteral("1/4\""), QStringLiteral("1/4\""), 48, 48),
              0);
    EXPECT_EQ(drawings->getDrawingInfo(1).toStdString(), smallRecord.toStdString());
    EXPECT_EQ(form->CurrentCell().DrawingIndex, 0);
}

// A measured row moved to another drawing by a drawing choice, then selected again by the workbook, is its stored
// takeoff again: a scale set for it re-measures its takeoff on its own drawing and leaves the chosen one alone.
TEST_F(TakeoffTransactionTest, ARowSelectedAgainAfterADrawingChoiceIsItsStoredTakeoff)
{
    newRowOn(QStringLiteral("C13"), 1);
    Seen taken;
    ASSERT_EQ(area(&taken, kRoom, true), 1);
    const QString stored = form->DrawingData();
    const QString planRecord = drawings->getDrawingInfo(0);
    int chosen = -1;
    ASSERT_TRUE(form->digitize_SelectDrawing(chosen));
    ASSERT_EQ(form->CurrentCell().DrawingIndex, 0);
    form->SetSRC(QStringLiteral("C13"));
    EXPECT_EQ(form->CurrentCell().DrawingIndex, 1);
    EXPECT_FALSE(form->NewCell());
    EXPECT_EQ(form->DrawingData().toStdString(), stored.toStdString());
    // 600 x 400 pixels of 48 / 200 / 12 ft.
    EXPECT_NEAR(form->digitize_ChangeScale(kUnitsArchitectural, QStringLiteral("1/4\""), QStringLiteral("1/4\""), 48,
                                           48),
                600 * 400 * std::pow(48.0 / kDpi / 12, 2), 1e-6);
    EXPECT_EQ(drawings->getDrawingFactor(1), 48);
    EXPECT_EQ(drawings->getDrawingInfo(0).toStdString(), planRecord.toStdString());
    EXPECT_EQ(pointSet(StoredPoints(form->DrawingData())), pointSet(kRoom));
}

// The guard at the store: a takeoff whose drawing's scale changed under it while the window was open is not written.
TEST_F(TakeoffTransactionTest, ATakeoffMeasuredAtAnotherScaleThanItsDrawingsIsNotStored)
{
    newRowOn(QStringLiteral("C14"), 0);
    const QString before = project();
    const QString planRecord = drawings->getDrawingInfo(0);
    answerTakeoffWindow(true, [this, planRecord](TfrmAdvOSTakeoffMulti *w) {
        clickPixels(w, kRoom);
        // The record says 1/8" now, as if another hand had rescaled the plan meanwhile.
        QString rescaled = planRecord;
        rescaled.replace(QStringLiteral(",1/4\","), QStringLiteral(",1/8\","));
        ASSERT_NE(rescaled, planRecord);
        drawings->setDrawingInfo(0, rescaled);
    });
    double quantity = 0;
    EXPECT_EQ(form->digitize_Area(quantity), 3);
    EXPECT_TRUE(form->captions().contains(QStringLiteral("Takeoff Not Stored:The takeoff of cell C14 was not stored")))
        << form->captions().toStdString();
    EXPECT_EQ(project().toStdString(), before.toStdString());
}

// Factors that are no scale are refused with a message naming them, and nothing is stored; so are drawing numbers
// outside the project.
TEST_F(TakeoffTransactionTest, BadFactorsAndDrawingNumbersAreRefusedAndChangeNothing)
{
    newRowOn(QStringLiteral("C15"), 0);
    Seen taken;
    ASSERT_EQ(area(&taken, kRoom, true), 1);
    const QString before = project();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double factor : {0.0, -48.0, 1e308, nan, inf, 1e-300}) {
        SCOPED_TRACE(factor);
        try {
            form->digitize_ChangeScale(kUnitsArchitectural, QStringLiteral("1/4\""), QStringLiteral("1/4\""), factor,
                                       48);
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("The factor "))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Nothing was changed."))) << e.Message().toStdString();
        }
        EXPECT_EQ(project().toStdString(), before.toStdString());
    }
    const struct
    {
        int Drawing;
        std::function<void(int)> Put;
    } puts[] = {{2, [this](int d) { form->SetDrawingInfo(d, form->DrawingInfo(0)); }},
                {-1, [this](int d) { form->SetDrawingInfo(d, form->DrawingInfo(0)); }},
                {5, [this](int d) { form->SetXRefSearchPaths(d, QStringLiteral("/x")); }}};
    for (const auto &p : puts) {
        SCOPED_TRACE(p.Drawing);
        try {
            p.Put(p.Drawing);
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("There is no drawing %1: the project has 2 drawings (0 to 1).")
                                       .arg(p.Drawing));
        }
        EXPECT_EQ(project().toStdString(), before.toStdString());
    }
}

// A row of a drawing with separate horizontal and vertical scales, taken at both, measured again at them keeps the
// quantity of both, as the workbook re-measures every row of a dual-scale drawing.
TEST_F(TakeoffTransactionTest, ARemeasureOfADualScaleRowKeepsBothScales)
{
    // The small sheet becomes dual-scaled, and is given 1/8" across and 1/4" down.
    drawings->SetDrawingIndex(1);
    drawings->getCells(1)->SetCellIndex(-1);
    drawings->SetDualScale(true);
    newRowOn(QStringLiteral("C16"), 1);
    form->Answers = {mrYes};
    answerScaleDialog<TdlgAdvScale_v2>(nullptr, QStringLiteral("1/8\""), true, [] {
        answerScaleDialog<TdlgAdvScale_v2>(nullptr, QStringLiteral("1/4\""), true);
    });
    ASSERT_EQ(form->digitize_Scale(), mrOk) << form->captions().toStdString();
    ASSERT_TRUE(drawings->getDrawingDualScale(1));
    Seen taken;
    double quantity = 0;
    ASSERT_EQ(area(&taken, kRoom, true, &quantity), 1) << form->captions().toStdString();
    // 600 pixels across at 96 and 400 down at 48.
    const double both = (600 * 96.0 / kDpi / 12) * (400 * 48.0 / kDpi / 12);
    ASSERT_NEAR(quantity, both, 1e-6);
    const double again = form->digitize_ChangeScale(kUnitsArchitectural, QStringLiteral("1/8\""),
                                                    QStringLiteral("1/4\""), 96, 48);
    EXPECT_NEAR(again, both, 1e-6);
    // The row as stored now: both scales.
    form->SetSRC(QStringLiteral("C5"));
    form->SetSRC(QStringLiteral("C16"));
    EXPECT_TRUE(form->CurrentCell().DualScale);
    EXPECT_EQ(form->Factor(), 96);
    EXPECT_EQ(form->FactorY(), 48);
}

// A row taken at one scale on a drawing that was given separate scales afterwards (as the manager gives them, in its
// record) is measured again at both.
TEST_F(TakeoffTransactionTest, ARowOfADrawingMadeDualScaleIsMeasuredAgainAtBothScales)
{
    newRowOn(QStringLiteral("C17"), 1);
    Seen taken;
    ASSERT_EQ(area(&taken, kRoom, true), 1);
    form->SetSRC(QStringLiteral("C5"));
    drawings->SetDrawingIndex(1);
    drawings->getCells(1)->SetCellIndex(-1);
    drawings->SetDualScale(true);
    drawings->SetScaleY(QStringLiteral("1/4\""));
    drawings->SetFactorY(48);
    form->SetSRC(QStringLiteral("C17"));
    ASSERT_FALSE(form->CurrentCell().DualScale);
    const double quantity = form->digitize_ChangeScale(kUnitsArchitectural, QStringLiteral("1/8\""),
                                                       QStringLiteral("1/4\""), 96, 48);
    EXPECT_NEAR(quantity, (600 * 96.0 / kDpi / 12) * (400 * 48.0 / kDpi / 12), 1e-6);
    form->SetSRC(QStringLiteral("C5"));
    form->SetSRC(QStringLiteral("C17"));
    EXPECT_TRUE(form->CurrentCell().DualScale);
    EXPECT_EQ(form->FactorY(), 48);
}

// A centimetre CAD plan added as the third drawing is offered what a fresh control offers it as its first: its
// file's metric unit, not the scale the engine held for the sheet before it. Both at the prompt after opening it and,
// when that was cancelled, at the scale of a new row on it.
TEST_F(TakeoffTransactionTest, ACentimetrePlanAddedLaterIsOfferedItsOwnUnit)
{
    const auto offers = [](ScriptedForm &Form) {
        Form.SetSRC(QStringLiteral("C20"));
        formtest::pickInOpenDialog(Metric);
        answerTakeoffWindow(true);
        ScaleShown prompt;
        answerScaleDialog<TdlgAdvScale_cad>(&prompt, QString(), false);
        Form.digitize_OpenDwgFile();
        EXPECT_TRUE(prompt.Shown) << Form.captions().toStdString();
        Form.SetSRC(QStringLiteral("C21"));
        Form.SetVisibleDrawingIndex(Form.VisibleDrawingCount() - 1);
        ScaleShown row;
        answerScaleDialog<TdlgAdvScale_cad>(&row, QString(), false);
        Form.digitize_Scale();
        EXPECT_TRUE(row.Shown) << Form.captions().toStdString();
        return std::pair{prompt, row};
    };
    // The project's rows come in as a workbook hands them over.
    form->SetSRC(QStringLiteral("C5"));
    const QString c5 = form->DrawingData();
    form->ClearCells();
    form->Append(QStringLiteral("C5"), c5);
    form->CellsLoaded();
    const auto third = offers(*form);
    form.reset();
    QTemporaryDir freshSettings;
    ScriptedForm fresh;
    formtest::useSettingsFile(fresh, freshSettings.filePath(QStringLiteral("user.ini")));
    fresh.IF_Takeoff()->Restore();
    fresh.IF_Takeoff()->SetDrawingFilePath(Dir->path());
    fresh.IF_Takeoff()->SetSuppressAutoscale(true);
    const auto first = offers(fresh);
    for (const auto &[later, own] : {std::pair{third.first, first.first}, std::pair{third.second, first.second}}) {
        EXPECT_EQ(own.Units, kUnitsMetric);
        EXPECT_EQ(later.Units, own.Units);
        EXPECT_EQ(later.Scale, own.Scale);
        EXPECT_EQ(later.Factor, own.Factor);
    }
}

} // namespace
