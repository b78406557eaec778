// The open road of the control form: a drawing chosen in the real open dialog joins the project with the project's
// defaults and is shown in the takeoff window for acceptance; rejected, it goes again; already in the project, it
// only becomes current; all pages of a file join at once.
#include "form_driving.h"

#include "core/cell_info.h"
#include "fixtures/sample_plan.h"
#include "support/test_images.h"
#include "takeoff/open_drawing_dialog.h"

#include <QTemporaryDir>

namespace {

using formtest::answerScaleDialog;
using formtest::answerTakeoffWindow;
using formtest::OpenButton;
using formtest::pickInOpenDialog;
using formtest::ScaleShown;
using formtest::ScriptedForm;

struct Files
{
    QTemporaryDir Dir;
    QString Plan, Other, TwoPages;
    Files()
    {
        Plan = Dir.filePath(QStringLiteral("plan.tif"));
        EXPECT_TRUE(tvxlfixtures::WritePlanG4Tiff(Plan, 12, 9, 100));
        // Another size and resolution, so that its values would show on any drawing they reached.
        Other = Dir.filePath(QStringLiteral("other.tif"));
        EXPECT_TRUE(tvxlfixtures::WritePlanG4Tiff(Other, 8, 6, 150));
        TwoPages = Dir.filePath(QStringLiteral("two pages.tif"));
        imagingtest::TiffSpec spec;
        spec.width = 300;
        spec.pages = 2;
        spec.sample = [](int x, int y, int, int page) { return (x + y * (page + 1)) % 5 == 0; };
        EXPECT_TRUE(imagingtest::WriteTiff(TwoPages, spec));
    }
};

// The values the project defaults give a drawing.
struct DrawingDefaults
{
    int Units = 0, Rounding = 0;
    bool RoundUp = false, Dual = false, Colors = false, White = false, Thick = false;
    bool operator==(const DrawingDefaults &) const = default;
};

class OpenFlowTest : public formtest::FormTest
{
protected:
    static inline Files *F = nullptr;
    static void SetUpTestSuite() { F = new Files; }
    static void TearDownTestSuite()
    {
        delete F;
        F = nullptr;
    }

    void SetUp() override
    {
        // The estimator's drawing folder, where the dialog opens.
        startForm(F->Dir.path());
    }

    DrawingDefaults defaultsOf(int I)
    {
        const int current = drawings->DrawingIndex();
        drawings->SetDrawingIndex(I);
        // As the engine sees them: through the drawing's current cell when it has one.
        const DrawingDefaults d{drawings->Units(),      drawings->Rounding(),        drawings->RoundUp(),
                                drawings->DualScale(),  drawings->ShowColors(),      drawings->WhiteBackground(),
                                drawings->ShowThickLines()};
        drawings->SetDrawingIndex(current);
        return d;
    }

    // The file opened through the dialog and accepted; the scale prompt that follows is cancelled.
    void openAccepted(const QString &File)
    {
        openThroughDialog(File, QString(), false);
    }
};

// The scale and rounding defaults of a drawing (its CAD display flags are the window's once a page is shown).
void expectScaleDefaults(const DrawingDefaults &Actual, const DrawingDefaults &Expected)
{
    EXPECT_EQ(Actual.Units, Expected.Units);
    EXPECT_EQ(Actual.Rounding, Expected.Rounding);
    EXPECT_EQ(Actual.RoundUp, Expected.RoundUp);
    EXPECT_EQ(Actual.Dual, Expected.Dual);
}

// A drawing accepted for a workbook cell that holds a takeoff: the new drawing has the project's units, rounding
// and dual-scale choice, its scale comes from the prompt, and the cell's record is back as it was.
TEST_F(OpenFlowTest, AcceptedDrawingGetsTheProjectDefaultsAndItsScaleWhileTheCellStaysAsItWas)
{
    TProjectFields &p = form->Project();
    p.ProjectUnits = kUnitsMetric;
    p.ProjectLengthRounding = 3;
    p.ProjectRoundUp = true;
    p.UseDualScaleProject = false;
    p.DualScaleProject = true; // ignored: the project does not use its dual-scale default
    p.ProjectCADColor = false;
    TNXWCellInfoOS &cell = form->CurrentCell();
    cell.CellRef = QStringLiteral("C5");
    cell.TabletAction = taArea;
    cell.Style = 7;
    cell.Scale = QStringLiteral("1/8\"");
    cell.Factor = 96;
    cell.Units = kUnitsArchitectural;

    ScaleShown seen;
    pickInOpenDialog(F->Plan);
    answerTakeoffWindow(true);
    answerScaleDialog<TdlgAdvScale_v2>(&seen, QStringLiteral("1:50"), true);
    ASSERT_TRUE(form->digitize_OpenDwgFile()) << form->captions().toStdString();

    ASSERT_EQ(drawings->Count(), 1);
    EXPECT_EQ(drawings->DrawingIndex(), 0);
    EXPECT_EQ(drawings->getDrawingAndPath(0), F->Plan);
    expectScaleDefaults(defaultsOf(0), {kUnitsMetric, 3, true, false});
    // The metric dialog, first of its kind: it starts empty and in the project's units.
    EXPECT_TRUE(seen.Shown);
    EXPECT_EQ(seen.Units, kUnitsMetric);
    EXPECT_TRUE(seen.XScale);
    EXPECT_EQ(drawings->getDrawingScale(0), QStringLiteral("1:50"));
    EXPECT_EQ(drawings->getDrawingFactor(0), 50);
    EXPECT_EQ(drawings->DpiX(), 100);
    EXPECT_EQ(form->OpenDialog().HelpContext, 1160);

    EXPECT_EQ(cell.CellRef, QStringLiteral("C5"));
    EXPECT_EQ(cell.TabletAction, taArea);
    EXPECT_EQ(cell.Style, 7);
    EXPECT_EQ(cell.Scale, QStringLiteral("1/8\""));
    EXPECT_EQ(cell.Units, kUnitsArchitectural);
    // A raster page carries no reliable scale: the estimator is warned first.
    ASSERT_EQ(form->Messages.size(), 1u) << form->captions().toStdString();
    EXPECT_EQ(form->Messages[0].Caption, QStringLiteral("AutoScale"));
}

// For a cell without a takeoff only its reference is kept: the record now describes a new cell on the new drawing.
TEST_F(OpenFlowTest, ANewCellTakesTheNewDrawingAndItsScale)
{
    form->CurrentCell().CellRef = QStringLiteral("D9");
    pickInOpenDialog(F->Plan);
    answerTakeoffWindow(true);
    answerScaleDialog<TdlgAdvScale_v2>(nullptr, QStringLiteral("1/4\""), true);
    ASSERT_TRUE(form->digitize_OpenDwgFile());
    const TNXWCellInfoOS &cell = form->CurrentCell();
    EXPECT_EQ(cell.CellRef, QStringLiteral("D9"));
    EXPECT_EQ(cell.DrawingIndex, 0);
    EXPECT_EQ(cell.Scale, QStringLiteral("1/4\""));
    EXPECT_EQ(cell.Factor, 48);
    EXPECT_EQ(cell.Units, kUnitsArchitectural);
    EXPECT_EQ(cell.TabletAction, taNone);
}

// Rejected in the takeoff window: the drawing goes again and the previous drawing is current with its own record,
// none of the rejected file's resolution, size or multiplier in it.
TEST_F(OpenFlowTest, RejectedAcceptanceViewLeavesThePreviousDrawingAsItWas)
{
    openAccepted(F->Plan);
    ASSERT_EQ(drawings->Count(), 1);
    const QString before = drawings->getDrawingInfo(0);

    const formtest::WindowWatch<TdlgAdvScale_base> scale(
        [](TdlgAdvScale_base *d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); });
    pickInOpenDialog(F->Other);
    answerTakeoffWindow(false);
    EXPECT_FALSE(form->digitize_OpenDwgFile());

    ASSERT_EQ(drawings->Count(), 1);
    EXPECT_EQ(drawings->DrawingIndex(), 0);
    EXPECT_EQ(drawings->getDrawingInfo(0).toStdString(), before.toStdString());
    EXPECT_EQ(drawings->DpiX(), 100);
    EXPECT_EQ(form->IF_Takeoff()->DrawList()->FullDrawingFileName(), F->Plan);
    EXPECT_FALSE(scale.Shown());
}

// A file and page already in the project only become current: no takeoff window, no new drawing.
TEST_F(OpenFlowTest, AFileAlreadyInTheProjectIsNamedAndMadeCurrent)
{
    openAccepted(F->Plan);
    openAccepted(F->Other);
    ASSERT_EQ(drawings->Count(), 2);
    ASSERT_EQ(drawings->DrawingIndex(), 1);
    form->Messages.clear();

    const formtest::WindowWatch<TfrmAdvOSTakeoffMulti> window(
        [](TfrmAdvOSTakeoffMulti *w) { w->actCancel->trigger(); });

    // The open dialog asks the form about every previewed file: it marks this one and will not take it.
    bool marked = false, refused = false;
    tvxltest::WhenShown<TdlgShellOpenAdv>(
        [&](TdlgShellOpenAdv *d) {
            QFileSystemModel *model = d->JamShellList1->Model();
            QModelIndex index;
            if (QTest::qWaitFor([&] { return (index = model->index(F->Plan)).isValid(); }, 15000)) {
                QAbstractItemView *view = d->JamShellList1->View();
                view->scrollTo(index);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
                marked = QTest::qWaitFor([d] { return !d->PreviewPending() && d->agbAlreadyOpen->isVisible(); }, 15000);
                refused = !d->btnOK->isEnabled();
            }
            QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        },
        30000);
    EXPECT_FALSE(form->digitize_OpenDwgFile());
    EXPECT_TRUE(marked);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(form->Messages.empty());
    EXPECT_EQ(drawings->DrawingIndex(), 1);

    // A file the dialog lets through (its question unanswered) meets the form's own check.
    form->OpenDialog().OnTestAlreadyOpened = nullptr;
    pickInOpenDialog(F->Plan);
    EXPECT_TRUE(form->digitize_OpenDwgFile());

    ASSERT_EQ(form->Messages.size(), 1u);
    const formtest::Asked &m = form->Messages.front();
    EXPECT_EQ(m.Caption, QStringLiteral("Already Loaded"));
    EXPECT_EQ(m.Message, F->Plan + QStringLiteral(", Page 1 is already open."));
    EXPECT_EQ(m.Type, mtInformation);
    EXPECT_EQ(m.Buttons, TMsgDlgButtons{mbOK});
    EXPECT_EQ(drawings->Count(), 2);
    EXPECT_EQ(drawings->DrawingIndex(), 0);
    EXPECT_FALSE(window.Shown());
}

// "Pages": every page of the file joins with the project's defaults, without an acceptance view; the drawing
// that was there before keeps its own values, and the last page is current.
TEST_F(OpenFlowTest, AllPagesOfAFileJoinWithTheProjectDefaults)
{
    // In the drawing folder, where the dialog then opens.
    drawings->AddDrawing(F->Dir.filePath(QStringLiteral("first.tif")), 1, 4, 1);
    drawings->SetUnits(kUnitsArchitectural);
    const DrawingDefaults first = defaultsOf(0);
    TProjectFields &p = form->Project();
    p.ProjectUnits = kUnitsEngineering;
    p.ProjectLengthRounding = 2;
    p.UseDualScaleProject = true;
    p.DualScaleProject = true;

    const formtest::WindowWatch<TfrmAdvOSTakeoffMulti> window(
        [](TfrmAdvOSTakeoffMulti *w) { w->actCancel->trigger(); });
    pickInOpenDialog(F->TwoPages, OpenButton::Pages);
    EXPECT_TRUE(form->digitize_OpenDwgFile()) << form->captions().toStdString();

    ASSERT_EQ(drawings->Count(), 3);
    EXPECT_EQ(drawings->DrawingIndex(), 2);
    EXPECT_EQ(defaultsOf(0), first);
    for (int i : {1, 2}) {
        EXPECT_EQ(drawings->getDrawingAndPath(i), F->TwoPages) << i;
        expectScaleDefaults(defaultsOf(i), {kUnitsEngineering, 2, false, true});
    }
    EXPECT_FALSE(window.Shown());
    EXPECT_TRUE(form->Messages.empty()) << form->captions().toStdString();
}

TEST_F(OpenFlowTest, ProjectDefaultsReachOnlyTheDrawingsFromTheFirstNewOne)
{
    for (const char *f : {"/plans/a.tif", "/plans/b.tif", "/plans/c.dwg"})
        drawings->AddDrawing(QString::fromLatin1(f), 1, 4, 1);
    const DrawingDefaults untouched = defaultsOf(0);
    TProjectFields &p = form->Project();
    p.ProjectUnits = kUnitsMetric;
    p.ProjectLengthRounding = 4;
    p.ProjectRoundUp = true;
    p.UseDualScaleProject = true;
    p.DualScaleProject = true;
    p.ProjectCADColor = false;
    p.ProjectCADBonW = false;
    p.ProjectCADThickLines = false;

    // Nothing new: nothing changes, and the current drawing stays.
    drawings->SetDrawingIndex(0);
    form->ApplyProjectDefaultsToDrawings(3, true);
    EXPECT_EQ(drawings->DrawingIndex(), 0);
    EXPECT_EQ(defaultsOf(2), untouched);

    // Without the CAD flags the display flags keep their values.
    form->ApplyProjectDefaultsToDrawings(2, false);
    EXPECT_EQ(drawings->DrawingIndex(), 2);
    EXPECT_EQ(defaultsOf(2), (DrawingDefaults{kUnitsMetric, 4, true, true, untouched.Colors, untouched.White,
                                              untouched.Thick}));

    p.UseDualScaleProject = false;
    form->ApplyProjectDefaultsToDrawings(1, true);
    EXPECT_EQ(defaultsOf(0), untouched);
    for (int i : {1, 2})
        EXPECT_EQ(defaultsOf(i), (DrawingDefaults{kUnitsMetric, 4, true, false, false, false, false})) << i;
    EXPECT_EQ(drawings->DrawingIndex(), 2);
}

// The viewer of a new drawing by its kind; a PDF page by the open dialog's engine choice.
TEST_F(OpenFlowTest, NewDrawingViewerFollowsTheKindAndTheDialogsPdfChoice)
{
    IOpenDrawingDialog &dialog = form->TakeoffWiring().TakeoffOpenDialog();
    const struct
    {
        const char *File;
        bool EnableVector;
        TNXWOpenType LastOpen;
        bool UsePDFEngine;
        TNXWViewerType Expected;
    } cases[] = {
        {"/plans/a.tif", true, fo_Vector, true, tv_Raster},
        {"/plans/b.dwg", false, fo_None, false, tv_CAD},
        {"/plans/c.dwf", false, fo_None, false, tv_CAD},
        {"/plans/d.pdf", true, fo_Vector, false, tv_Vector},
        {"/plans/e.pdf", true, fo_LEAD, true, tv_RasterPDF},
        {"/plans/f.pdf", false, fo_Vector, true, tv_RasterPDF},
        {"/plans/g.pdf", false, fo_None, false, tv_Raster},
    };
    dialog.SetEnableAcrobat(false);
    for (const auto &c : cases) {
        dialog.SetEnableVector(c.EnableVector);
        dialog.SetLastOpen(c.LastOpen);
        dialog.SetUsePDFEngine(c.UsePDFEngine);
        form->SetNewDrawingViewer(QString::fromLatin1(c.File), 1);
        ASSERT_EQ(drawings->getDrawingAndPath(drawings->DrawingIndex()), QString::fromLatin1(c.File));
        EXPECT_EQ(drawings->ViewerType(), c.Expected) << c.File;
    }
    EXPECT_EQ(drawings->Count(), 7);
}

} // namespace
