// The scale flow of the control form with the real scale dialogs, driven with QTest: the AutoScale warning, the
// "Multiple Scales" question, the dialog by drawing kind, where each dialog starts, the vertical dialog, the
// AutoScale button measuring on the plan in the takeoff window, and the members that set scale and style directly.
#include "form_driving.h"

#include "core/cell_info.h"
#include "drawings/small_dialogs.h"
#include "fixtures/sample_plan.h"
#include "platform/uipack/numeric_edit.h"
#include "takeoff/factor_dialogs.h"
#include "ui/draw_list_os.h"
#include "ui/message_dialog.h"

#include <QTemporaryDir>

namespace {

using formtest::answerScaleDialog;
using formtest::WindowWatch;
using formtest::ScaleShown;
using formtest::ScriptedForm;

constexpr int kDpi = 200;
const QString kQuarter = QStringLiteral("1/4\"");

class ScaleFlowTest : public formtest::DrawingFolderTest
{
protected:
    static inline QString Plan;
    static void SetUpTestSuite()
    {
        MakeFolder();
        Plan = WritePlan(QStringLiteral("plan.tif"), 36, 24, kDpi);
    }

    void SetUp() override
    {
        // The warning is tested on its own; elsewhere it would only be one more answer.
        startForm(QString(), true);
        form->SetSRC(QStringLiteral("Sheet1!$C$5"));
    }

    // A drawing of the project (its file need not exist: the flow goes by its name), made the current cell's.
    int useDrawing(const QString &Name, bool Dual = false)
    {
        drawings->AddDrawing(Dir->filePath(Name), 1, 4, 1);
        const int i = drawings->Count() - 1;
        drawings->SetDrawingIndex(i);
        drawings->SetDualScale(Dual);
        useDrawing(i);
        return i;
    }
    // The cell moves to drawing D as the workbook moves a cell to another drawing: a new cell there, its reference
    // kept.
    void useDrawing(int D)
    {
        drawings->SetDrawingIndex(D);
        TNXWCellInfoOS &cell = form->CurrentCell();
        const QString ref = cell.CellRef;
        form->InitCellFromDrawing(cell);
        cell.CellRef = ref;
    }

    // The plan shown in the takeoff window as the current cell's drawing.
    void showPlan()
    {
        showAsCellsDrawing(Plan);
    }

    // The drawings made by useDrawing have no files: the window's question about a missing file is answered with
    // Cancel (the scale flow does not need the drawing on screen).
    const WindowWatch<TdlgAdvNoFile> noFile{[](TdlgAdvNoFile *d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); }};
};

TEST_F(ScaleFlowTest, TheAutoScaleWarningIsShownUnlessSuppressed)
{
    showPlan();
    ASSERT_TRUE(form->IF_Takeoff()->UseAutoScale());
    const struct
    {
        bool Suppress;
        int Answer;
        bool DialogShown;
        int Result;
    } cases[] = {
        {false, mrCancel, false, mrCancel},
        {false, mrOk, true, mrAbort},
        {true, mrOk, true, mrAbort},
    };
    for (const auto &c : cases) {
        form->IF_Takeoff()->SetSuppressAutoscale(c.Suppress);
        form->Messages.clear();
        form->Answers = {c.Answer};
        ScaleShown seen;
        const WindowWatch<TdlgAdvScale_v2> cancelled([&seen](TdlgAdvScale_v2 *d) {
            seen.Shown = true;
            QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        });
        EXPECT_EQ(form->digitize_Scale(), c.Result) << c.Suppress << c.Answer;
        EXPECT_EQ(seen.Shown, c.DialogShown) << c.Suppress << c.Answer;
        if (c.Suppress) {
            EXPECT_TRUE(form->Messages.empty()) << form->captions().toStdString();
            continue;
        }
        ASSERT_EQ(form->Messages.size(), 1u);
        const formtest::Asked &m = form->Messages[0];
        EXPECT_EQ(m.Caption, QStringLiteral("AutoScale"));
        EXPECT_EQ(m.Message, QStringLiteral("This drawing format does not provide enough information to guarantee "
                                            "that the scales shown on the drawing are correct.\n\nPlease use "
                                            "autoscaling to set the scale from a known dimension."));
        EXPECT_EQ(m.Type, mtInformation);
        EXPECT_EQ(m.Buttons, (TMsgDlgButtons{mbOK, mbCancel}));
    }
}

// CAD drawings get the drawing-unit dialog; every other kind, DWF too, the raster one.
TEST_F(ScaleFlowTest, TheDialogFollowsTheDrawingKind)
{
    const struct
    {
        const char *Name;
        bool Cad;
    } cases[] = {{"a.tif", false}, {"b.pdf", false}, {"c.dwf", false}, {"d.dxf", true}, {"e.dwg", true}};
    for (const auto &c : cases) {
        useDrawing(QString::fromLatin1(c.Name));
        bool cad = false, shown = false;
        const WindowWatch<TdlgAdvScale_base> dialog([&](TdlgAdvScale_base *d) {
            shown = true;
            cad = qobject_cast<TdlgAdvScale_cad *>(d) != nullptr;
            QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        });
        EXPECT_EQ(form->digitize_Scale(), mrAbort) << c.Name;
        EXPECT_TRUE(shown) << c.Name;
        EXPECT_EQ(cad, c.Cad) << c.Name;
    }
}

// Both scale dialogs come up in the form's font, with its help file, and in the look of the takeoff window (or
// of the form while there is no window).
TEST_F(ScaleFlowTest, TheScaleDialogsTakeTheFormsFontHelpFileAndLook)
{
    form->SetExcelVersion(16); // a look of its own: Office 2016 White
    form->SetHelpFile(QStringLiteral("/help/TallyvaneXL.chm"));
    for (const char *name : {"a.tif", "d.dxf"}) {
        SCOPED_TRACE(name);
        useDrawing(QString::fromLatin1(name));
        QString help;
        TTMSStyle look = tsOffice2007Luna;
        bool shown = false;
        const WindowWatch<TdlgAdvScale_base> dialog([&](TdlgAdvScale_base *d) {
            shown = true;
            help = d->HelpFile;
            look = d->Theme();
            QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        });
        form->digitize_Scale();
        ASSERT_TRUE(shown);
        EXPECT_EQ(help, QStringLiteral("/help/TallyvaneXL.chm"));
        EXPECT_EQ(look, tsOffice2016White);
    }
    EXPECT_EQ(form->ScaleDlg()->Font(), &form->InterfaceFont());
    EXPECT_EQ(form->ScaleDlg_CAD()->Font(), &form->InterfaceFont());
}

// "Multiple Scales": Yes asks both scales, No one scale for both directions, Cancel nothing.
TEST_F(ScaleFlowTest, MultipleScalesAnsweredYesNoAndCancel)
{
    const int d = useDrawing(QStringLiteral("dual.tif"), true);
    // Yes: the horizontal scale, then the vertical one.
    ScaleShown x, y;
    form->Answers = {mrYes};
    answerScaleDialog<TdlgAdvScale_v2>(&x, kQuarter, true, [&y] {
        answerScaleDialog<TdlgAdvScale_v2>(&y, QStringLiteral("1/8\""), true);
    });
    ASSERT_EQ(form->digitize_Scale(), mrOk) << form->captions().toStdString();
    ASSERT_EQ(form->Messages.size(), 1u);
    const formtest::Asked &m = form->Messages[0];
    EXPECT_EQ(m.Caption, QStringLiteral("Multiple Scales"));
    EXPECT_EQ(m.Buttons, (TMsgDlgButtons{mbYes, mbNo, mbCancel}));
    EXPECT_EQ(m.Type, mtConfirmation);
    EXPECT_TRUE(x.XScale);
    EXPECT_TRUE(y.Shown);
    EXPECT_FALSE(y.XScale);
    const TNXWCellInfoOS &cell = form->CurrentCell();
    EXPECT_TRUE(cell.DualScale);
    EXPECT_EQ(cell.Scale, kQuarter);
    EXPECT_EQ(cell.Factor, 48);
    EXPECT_EQ(cell.ScaleY, QStringLiteral("1/8\""));
    EXPECT_EQ(cell.FactorY, 96);
    EXPECT_TRUE(form->IF_Takeoff()->DualScale());
    EXPECT_EQ(form->IF_Takeoff()->ScaleY(), QStringLiteral("1/8\""));
    EXPECT_EQ(drawings->LastTakeoffCell(), QStringLiteral("**"));

    // No: one dialog, and the drawing is no longer dual-scaled.
    drawings->SetDrawingIndex(d);
    drawings->SetDualScale(true);
    form->Messages.clear();
    form->Answers = {mrNo};
    ScaleShown single;
    answerScaleDialog<TdlgAdvScale_v2>(&single, QStringLiteral("1/2\""), true);
    ASSERT_EQ(form->digitize_Scale(), mrOk);
    EXPECT_EQ(form->Messages.size(), 1u);
    EXPECT_FALSE(cell.DualScale);
    EXPECT_EQ(cell.Scale, QStringLiteral("1/2\""));
    EXPECT_EQ(cell.ScaleY, QStringLiteral("1/2\""));
    EXPECT_EQ(cell.FactorY, 24);
    EXPECT_FALSE(form->IF_Takeoff()->DualScale());

    // Cancel: no dialog, nothing changed. (The flag goes on the drawing itself, not on its current cell.)
    drawings->SetDrawingIndex(d);
    drawings->getCells(d)->SetCellIndex(-1);
    drawings->SetDualScale(true);
    form->Messages.clear();
    form->Answers = {mrCancel};
    const WindowWatch<TdlgAdvScale_base> none([](TdlgAdvScale_base *d) {
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(form->digitize_Scale(), mrCancel);
    EXPECT_FALSE(none.Shown());
    EXPECT_EQ(cell.Scale, QStringLiteral("1/2\""));
}

// Cancel on the vertical dialog leaves engine and cell as they were, and nothing of the horizontal scale chosen
// reaches the next drawing.
TEST_F(ScaleFlowTest, CancelOnTheVerticalDialogLeavesEverythingAsItWas)
{
    useDrawing(QStringLiteral("dual.tif"), true);
    const TNXWCellInfoOS &cell = form->CurrentCell();
    const QString before = cell.MakeCellInfoString();
    const QString record = drawings->getDrawingInfo(drawings->Count() - 1);
    const QString engineScale = form->IF_Takeoff()->Scale();
    form->Answers = {mrYes};
    ScaleShown y;
    answerScaleDialog<TdlgAdvScale_v2>(nullptr, kQuarter, true,
                                       [&y] { answerScaleDialog<TdlgAdvScale_v2>(&y, QString(), false); });
    EXPECT_EQ(form->digitize_Scale(), mrAbort);
    EXPECT_TRUE(y.Shown);
    EXPECT_EQ(cell.MakeCellInfoString().toStdString(), before.toStdString());
    EXPECT_EQ(form->IF_Takeoff()->Scale().toStdString(), engineScale.toStdString());
    EXPECT_EQ(drawings->getDrawingInfo(drawings->Count() - 1).toStdString(), record.toStdString());

    // The next drawing, without a scale of its own, starts on the dialog's default.
    useDrawing(QStringLiteral("next.tif"));
    ScaleShown next;
    answerScaleDialog<TdlgAdvScale_v2>(&next, QString(), false);
    form->digitize_Scale();
    EXPECT_EQ(next.Scale, QStringLiteral("1/8\""));
    EXPECT_EQ(next.Factor, 96);
}

// Every dialog starts on the scale of the drawing it scales, whatever was accepted for another drawing or in the
// other dialog kind before: a drawing without a scale starts on the dialog's default (1/8" and 96 for a raster page,
// "foot" for CAD), a scaled one on its own scale, and OK without a choice leaves its record as it was.
TEST_F(ScaleFlowTest, EveryDialogStartsOnItsDrawingsOwnScale)
{
    const int a = useDrawing(QStringLiteral("a.tif"));
    ScaleShown first;
    answerScaleDialog<TdlgAdvScale_v2>(&first, kQuarter, true);
    ASSERT_EQ(form->digitize_Scale(), mrOk);
    EXPECT_EQ(first.Scale, QStringLiteral("1/8\""));
    EXPECT_EQ(first.Factor, 96);

    useDrawing(QStringLiteral("b.tif"));
    ScaleShown second;
    answerScaleDialog<TdlgAdvScale_v2>(&second, QString(), false);
    EXPECT_EQ(form->digitize_Scale(), mrAbort);
    EXPECT_EQ(second.Scale, QStringLiteral("1/8\""));
    EXPECT_EQ(second.Factor, 96);

    useDrawing(QStringLiteral("c.dxf"));
    ScaleShown cad;
    answerScaleDialog<TdlgAdvScale_cad>(&cad, QStringLiteral("inch"), true);
    ASSERT_EQ(form->digitize_Scale(), mrOk);
    EXPECT_EQ(cad.Scale, QStringLiteral("foot"));
    EXPECT_EQ(form->CurrentCell().Scale, QStringLiteral("inch"));

    // Back on the first drawing after the CAD dialog: its own 1/4", and OK untouched changes nothing.
    form->SetSRC(QStringLiteral("Sheet1!$C$6"));
    form->SetVisibleDrawingIndex(form->IF_Takeoff()->AbsoluteToVisible(a));
    const QString record = drawings->getDrawingInfo(a);
    ScaleShown back;
    answerScaleDialog<TdlgAdvScale_v2>(&back, QString(), true);
    EXPECT_EQ(form->digitize_Scale(), mrOk);
    EXPECT_EQ(back.Scale, kQuarter);
    EXPECT_EQ(back.Factor, 48);
    EXPECT_EQ(drawings->getDrawingInfo(a).toStdString(), record.toStdString());
}

// The first scale dialog pre-selects the drawing's own scale: OK without a choice must not change it.
TEST_F(ScaleFlowTest, TheFirstDialogStartsOnTheDrawingsOwnScale)
{
    drawings->AddDrawing(Dir->filePath(QStringLiteral("quarter.tif")), 1, 4, 1);
    drawings->SetDrawingIndex(drawings->Count() - 1);
    drawings->SetUnits(1);
    drawings->SetScale(kQuarter);
    drawings->SetFactor(48);
    TNXWCellInfoOS &cell = form->CurrentCell();
    const QString ref = cell.CellRef;
    form->InitCellFromDrawing(cell);
    cell.CellRef = ref;
    ScaleShown first;
    answerScaleDialog<TdlgAdvScale_v2>(&first, QString(), false);
    form->digitize_Scale();
    EXPECT_EQ(first.Scale, kQuarter);
    EXPECT_EQ(first.Factor, 48);
}

// When the takeoff window shows: the sheet at 100 %, and the two ends of the plan's overall dimension clicked.
void clickOnceShown(QPointF Origin, double Ft, double Y)
{
    tvxltest::WhenShown<TfrmAdvOSTakeoffMulti>([Origin, Ft, Y](TfrmAdvOSTakeoffMulti *w) {
        // The window opens at the placement its settings file keeps; 100 % comes out exactly 1:1 (as the clicks
        // need) only from the fit into a 3600 x 2600 window, so it is sized once shown.
        w->resize(3600, 2600);
        QCoreApplication::processEvents();
        w->LEADViewer->RestoreToFullSize();
        w->LEADViewer->ZoomCenter(3600, 2000, 100);
        QCoreApplication::processEvents();
        for (const QPointF &p : {QPointF(Origin.x() + 64 * Ft, Y), QPointF(Origin.x(), Y)}) {
            const QPoint s = w->LEADViewer->PointDrawingToScreen({p.x(), p.y()});
            QWidget *box = w->LEADViewer->PaintBox();
            QTest::mouseMove(box, s);
            QTest::mousePress(box, Qt::LeftButton, {}, s);
            QTest::mouseRelease(box, Qt::LeftButton, {}, s);
        }
    });
}

// AutoScale in the dialog: the form measures the 64'-0" dimension of the plan in the takeoff window, and the dialog
// shows the scale found.
TEST_F(ScaleFlowTest, AutoScaleMeasuresAKnownDistanceOnTheDrawing)
{
    showPlan();
    const QPointF origin = tvxlfixtures::BuildingOrigin({36, 24, kDpi, tvxlfixtures::PlanStyle::Bilevel});
    const double ft = tvxlfixtures::kInchesPerFoot * kDpi;
    // The ends of the overall dimension, 9 ft above the building.
    const double y = origin.y() - 9 * ft;
    ScaleShown after;
    tvxltest::WhenShown<TdlgAdvScale_v2>(
        [&after, origin, ft, y](TdlgAdvScale_v2 *d) {
            tvxltest::WhenShown<TdlgAdvScaleDist>([](TdlgAdvScaleDist *dist) {
                dist->numDistance->setText(QStringLiteral("64"));
                QTest::mouseClick(dist->btnOK, Qt::LeftButton);
            });
            // The window asks for the two points first; its clicks follow the answer.
            tvxltest::WhenShown<TdlgAdvMessage>([origin, ft, y](TdlgAdvMessage *m) {
                EXPECT_EQ(m->Message(), QStringLiteral("Digitize 2 points a known distance apart."));
                clickOnceShown(origin, ft, y);
                QTest::mouseClick(m->btnOK, Qt::LeftButton);
            });
            QTest::mouseClick(d->btnDigScale, Qt::LeftButton);
            after.Scale = d->Scale();
            after.Factor = d->Factor();
            after.Units = d->Units();
            QTest::mouseClick(d->btnOK, Qt::LeftButton);
        },
        30000);
    ASSERT_EQ(form->digitize_Scale(), mrOk) << form->captions().toStdString();
    EXPECT_EQ(after.Scale, kQuarter);
    EXPECT_NEAR(after.Factor, 48, 1e-9);
    EXPECT_EQ(after.Units, kUnitsArchitectural);
    EXPECT_EQ(form->CurrentCell().Scale, kQuarter);
    EXPECT_NEAR(form->CurrentCell().Factor, 48, 1e-9);
}

TEST_F(ScaleFlowTest, RefusalsOfTheDirectMembers)
{
    // No drawing, Cancel at "Load Drawing": 3.
    form->Answers = {mrCancel};
    EXPECT_EQ(form->digitize_Scale(), 3);
    EXPECT_EQ(form->captions(), QStringLiteral("Load Drawing:Please load a drawing before digitizing."));

    // A cell without a scale: "Set Scale", then 2.0 on Cancel.
    useDrawing(QStringLiteral("a.tif"));
    form->CurrentCell().Scale.clear();
    form->Messages.clear();
    form->Answers = {mrCancel};
    EXPECT_EQ(form->digitize_ChangeScale(1, kQuarter, kQuarter, 48, 48), 2.0);
    EXPECT_EQ(form->captions(), QStringLiteral("Set Scale:Please set scale before digitizing."));
    EXPECT_TRUE(form->IF_Takeoff()->Scale().isEmpty());
}

TEST_F(ScaleFlowTest, ChangeScaleHandsTheScaleToTheEngine)
{
    useDrawing(QStringLiteral("a.tif"));
    TNXWCellInfoOS &cell = form->CurrentCell();
    cell.Scale = QStringLiteral("1/8\"");
    cell.Factor = 96;
    cell.Units = kUnitsArchitectural;
    cell.TabletAction = taCount;
    // A new cell without points measures nothing.
    EXPECT_EQ(form->digitize_ChangeScale(kUnitsMetric, QStringLiteral("1:50"), QStringLiteral("1:20"), 50, 20), 0);
    EXPECT_EQ(form->IF_Takeoff()->Units(), kUnitsMetric);
    EXPECT_EQ(form->IF_Takeoff()->Scale(), QStringLiteral("1:50"));
    EXPECT_EQ(form->IF_Takeoff()->Factor(), 50);
    EXPECT_EQ(form->IF_Takeoff()->DrawList()->TabletAction(), taCount);
    EXPECT_TRUE(form->Messages.empty()) << form->captions().toStdString();
}

// A drawing of one scale measures both ways with it: a new scale, set directly or in the dialog, replaces the
// vertical scale and factor of its record as well, never the text alone.
TEST_F(ScaleFlowTest, ANewScaleOfASingleScaleDrawingIsItsVerticalScaleToo)
{
    const struct
    {
        const char *Name;
        bool Dialog;
    } cases[] = {{"ChangeScale", false}, {"the scale dialog", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Scaled at 1/8" both ways before: the cell starts from the drawing's record.
        const int d = useDrawing(QStringLiteral("single-%1.tif").arg(c.Dialog));
        drawings->SetScale(QStringLiteral("1/8\""));
        drawings->SetFactor(96);
        drawings->SetScaleY(QStringLiteral("1/8\""));
        drawings->SetFactorY(96);
        useDrawing(d);
        form->CurrentCell().TabletAction = taCount;
        if (c.Dialog) {
            answerScaleDialog<TdlgAdvScale_v2>(nullptr, kQuarter, true);
            ASSERT_EQ(form->digitize_Scale(), mrOk) << form->captions().toStdString();
        } else {
            form->digitize_ChangeScale(kUnitsArchitectural, kQuarter, kQuarter, 48, 48);
        }
        EXPECT_FALSE(drawings->getDrawingDualScale(d));
        EXPECT_EQ(drawings->getDrawingScale(d), kQuarter);
        EXPECT_EQ(drawings->getDrawingFactor(d), 48);
        EXPECT_EQ(drawings->getDrawingScaleY(d), kQuarter);
        EXPECT_EQ(drawings->getDrawingFactorY(d), 48) << drawings->getDrawingInfo(d).toStdString();
        EXPECT_TRUE(form->Messages.empty()) << form->captions().toStdString();
    }
}

TEST_F(ScaleFlowTest, ChangeStyleSetsTheCellsStyleOnlyPastBothGates)
{
    useDrawing(QStringLiteral("a.tif"));
    TNXWCellInfoOS &cell = form->CurrentCell();
    cell.Scale = kQuarter;
    cell.Factor = 48;
    cell.Units = kUnitsArchitectural;
    cell.Style = 2;
    int style = 9;
    form->digitize_ChangeStyle(style);
    EXPECT_EQ(cell.Style, 9);
    EXPECT_EQ(drawings->Style(), 9);
    EXPECT_EQ(form->IF_Takeoff()->SRC(), QStringLiteral("C5"));

    // Refused at "Set Scale": the cell keeps its style, which the engine takes over; the argument is only read.
    cell.Scale.clear();
    form->Answers = {mrCancel};
    style = 4;
    form->digitize_ChangeStyle(style);
    EXPECT_EQ(style, 4);
    EXPECT_EQ(cell.Style, 9);
    EXPECT_EQ(drawings->Style(), 9);
}

TEST_F(ScaleFlowTest, IsSameScaleTypeLearnsOrComparesTheDualScaleFlag)
{
    const struct
    {
        bool Dual;
        int OldType, Expected;
        bool Same;
    } cases[] = {{true, -1, 1, true}, {false, -1, 0, true}, {true, 0, 0, false},
                 {true, 1, 1, true},  {false, 0, 0, true},  {false, 1, 1, false}};
    for (const auto &c : cases) {
        form->CurrentCell().DualScale = c.Dual;
        int old = c.OldType;
        EXPECT_EQ(form->IsSameScaleType(old), c.Same) << c.Dual << c.OldType;
        EXPECT_EQ(old, c.Expected) << c.Dual << c.OldType;
    }
}

} // namespace
