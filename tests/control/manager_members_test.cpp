// The project and drawing manager as the control form runs it, with the real manager clicked through QTest: the
// project's settings and drawings go in, OK reads them back, Cancel leaves the project as it was, the drawing of
// the current cell comes back also when drawings are hidden, and the manager's requests (defaults, scale, browse)
// work through the engine.
#include "form_driving.h"

#include "drawings/manager.h"
#include "platform/common/exception.h"
#include "support/test_images.h"
#include "takeoff/scale_dialogs.h"
#include "ui/themed_controls.h"

#include <QRegularExpression>
#include <QListWidget>
#include <QToolButton>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

using formtest::ScriptedForm;
using tvxltest::WhenShown;

TVXL_DECLARE_EXCEPTION(eScriptedFailure);

// A form whose AutoScale question fails, as a dialog that raises would.
class FailingAutoScaleForm : public ScriptedForm
{
protected:
    int ShowMessage(const QString &Caption, const QString &Message, TMsgDlgType Type, TMsgDlgButtons Buttons,
                    int HelpContext) override
    {
        if (Caption == QStringLiteral("AutoScale"))
            throw eScriptedFailure(QStringLiteral("The scale dialog failed."));
        return ScriptedForm::ShowMessage(Caption, Message, Type, Buttons, HelpContext);
    }
};

class ManagerMembersTest : public testing::Test
{
protected:
    void SetUp() override { makeForm<ScriptedForm>(); }

    template <class Form> void makeForm()
    {
        form = std::make_unique<Form>();
        form->IF_Takeoff()->SetINIFile(dir.filePath(QStringLiteral("settings.ini")));
        engine = form->IF_Takeoff()->DrawingList();
        ASSERT_NE(engine, nullptr);
    }

    QString png(const QString &Name)
    {
        const QString p = dir.filePath(Name);
        EXPECT_TRUE(imagingtest::CrossPage(160, 120, QImage::Format_RGB32, 80, 60).save(p, "PNG"));
        return p;
    }

    // Adds a drawing of a new picture; the last one added is current.
    int add(const QString &Name, bool Hidden = false, const QString &Description = {})
    {
        engine->AddDrawing(png(Name), 1, 4, 4);
        const int i = engine->Count() - 1;
        engine->SetDrawingIndex(i);
        engine->SetHide(Hidden);
        if (!Description.isEmpty())
            engine->setDescription(i, Description);
        return i;
    }

    // Two snapshots hold the same values: the engine writes a drawing's record again in its own number form
    // ("0.0" for "0") whenever it re-reads the drawing, which changes no value.
    static bool sameValues(const QString &A, const QString &B)
    {
        const QStringList a = A.split(QRegularExpression(QStringLiteral("[,\r\n|=]")));
        const QStringList b = B.split(QRegularExpression(QStringLiteral("[,\r\n|=]")));
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            bool okA = false, okB = false;
            const double x = a[i].toDouble(&okA), y = b[i].toDouble(&okB);
            if (a[i] != b[i] && !(okA && okB && x == y))
                return false;
        }
        return true;
    }

    // Everything of the project the form and the engine hold.
    QString projectSnapshot()
    {
        QString s = form->DefaultHeader() + form->PathData();
        for (int i = 0; i < form->DrawingCount(); ++i)
            s += form->DrawingInfo(i) + form->XRefSearchPaths(i);
        const TProjectFields &p = form->ProjectFields();
        s += QStringList{p.PrintCaption1, p.PrintCaption2, p.PrintCaption3, QString::number(p.ProjectUnits),
                         QString::number(p.DwgMgrVisibleTab), QString::number(form->CurrentCell().DrawingIndex),
                         QString::number(form->AbsoluteDrawingIndex())}
                 .join(QLatin1Char('|'));
        return s;
    }

    static void clickDrawing(TdlgAdvDwgMgr_OS *M, int Drawing)
    {
        QListWidget *lb = M->lbDrawings;
        for (int k = 0; k < lb->count(); ++k)
            if (lb->item(k)->data(Qt::UserRole).toInt() == Drawing) {
                QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(lb->item(k)).center());
                return;
            }
        ADD_FAILURE() << "drawing " << Drawing << " is not listed";
    }

    static void retype(QLineEdit *Edit, const QString &Text)
    {
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, Text);
    }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedForm> form;
    TNXWDrawingListOS *engine = nullptr;
};

TEST_F(ManagerMembersTest, OkReadsTheProjectAndTheDrawingsBack)
{
    add(QStringLiteral("a.png"), false, QStringLiteral("Ground"));
    add(QStringLiteral("b.png"), false, QStringLiteral("Stairs"));
    form->SetSRC(QStringLiteral("Sheet1!C5"));
    form->IF_Takeoff()->SetJob(QStringLiteral("Tower"));
    form->Project().PrintCaption1 = QStringLiteral("Job:");
    form->Project().ProjectUnits = 1;
    const QString folders = form->PathData();
    const QString firstRecord = form->DrawingInfo(0);

    bool shown = false;
    WhenShown<TdlgAdvDwgMgr_OS>([&](TdlgAdvDwgMgr_OS *m) {
        shown = true;
        EXPECT_EQ(form->dlgDwgMgr(), m);
        EXPECT_EQ(m->windowTitle(), QStringLiteral("Tallyvane XL Project/Drawing Manager"));
        EXPECT_EQ(m->Job(), QStringLiteral("Tower"));
        EXPECT_EQ(m->PrintCaption1(), QStringLiteral("Job:"));
        EXPECT_EQ(m->DrawingIndex(), 1);
        EXPECT_EQ(m->Drawings()->Count(), 2);
        EXPECT_EQ(form->ManagerPathData(), folders);
        // Drawing 0 is not shown, so the manager holds its record as it was given.
        EXPECT_EQ(form->ManagerDrawingInfo(0), firstRecord);

        // The estimator's changes on both pages, and one through the workbook's member while the manager is open.
        retype(m->Edit1, QStringLiteral("Tower B"));
        retype(m->Edit4, QStringLiteral("Client:"));
        m->SetDefaultUnits(2);
        retype(m->edtDescription, QStringLiteral("Stair detail"));
        QString record = form->ManagerDrawingInfo(0);
        record.replace(QStringLiteral("Ground"), QStringLiteral("Ground floor"));
        form->SetManagerDrawingInfo(0, record);
        QTest::mouseClick(m->agbOK, Qt::LeftButton);
    });
    EXPECT_TRUE(form->digitize_ManageDrawings(false));
    ASSERT_TRUE(shown);
    EXPECT_EQ(form->dlgDwgMgr(), nullptr);
    EXPECT_EQ(form->IF_Takeoff()->Job(), QStringLiteral("Tower B"));
    EXPECT_EQ(form->ProjectFields().PrintCaption1, QStringLiteral("Client:"));
    EXPECT_EQ(form->ProjectFields().ProjectUnits, 2);
    EXPECT_EQ(form->DrawingDescription(0), QStringLiteral("Ground floor"));
    EXPECT_EQ(form->DrawingDescription(1), QStringLiteral("Stair detail"));
    EXPECT_EQ(form->CurrentCell().DrawingIndex, 1);
    EXPECT_EQ(form->CurrentCell().CellRef, QStringLiteral("C5"));
    EXPECT_TRUE(form->Messages.empty());
}

TEST_F(ManagerMembersTest, CancelLeavesTheProjectAsItWas)
{
    add(QStringLiteral("a.png"), false, QStringLiteral("Ground"));
    add(QStringLiteral("b.png"), true);
    add(QStringLiteral("c.png"));
    form->SetSRC(QStringLiteral("Sheet1!C5"));
    const QString before = projectSnapshot();

    WhenShown<TdlgAdvDwgMgr_OS>([&](TdlgAdvDwgMgr_OS *m) {
        retype(m->Edit1, QStringLiteral("Another job"));
        m->SetDefaultUnits(3);
        clickDrawing(m, 0);
        QString record = form->ManagerDrawingInfo(0);
        record.replace(QStringLiteral("Ground"), QStringLiteral("Changed"));
        form->SetManagerDrawingInfo(0, record);
        // A record for a drawing the manager does not have is refused, not dropped without a word.
        EXPECT_THROW(form->SetManagerDrawingInfo(3, record), Exception);
        EXPECT_THROW(form->SetManagerDrawingInfo(-1, record), Exception);
        EXPECT_EQ(m->Drawings()->Count(), 3);
        QTest::mouseClick(m->agbCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(form->digitize_ManageDrawings(true));
    EXPECT_TRUE(sameValues(projectSnapshot(), before)) << projectSnapshot().toStdString() << "\n" << before.toStdString();
    EXPECT_EQ(form->dlgDwgMgr(), nullptr);
}

// The manager is opened with the form's hints setting given to the takeoff window again, and its comment and line
// style dialogs choose colours in the takeoff window's colour dialog.
TEST_F(ManagerMembersTest, TheManagerGetsTheHintsSettingAndTheColourDialog)
{
    add(QStringLiteral("a.png"));
    form->SetSRC(QStringLiteral("Sheet1!C5"));
    TSelectColorDlg *colours = form->IF_Takeoff()->SelectColorDlg();
    ASSERT_NE(colours, nullptr);
    for (bool hints : {false, true}) {
        form->SetShowHints(hints);
        form->IF_Takeoff()->SetShowHint(!hints);
        TSelectColorDlg *given = nullptr;
        bool hintShown = !hints;
        WhenShown<TdlgAdvDwgMgr_OS>([&](TdlgAdvDwgMgr_OS *m) {
            given = m->SelectColorDlg();
            hintShown = form->IF_Takeoff()->ShowHint();
            QTest::mouseClick(m->agbCancel, Qt::LeftButton);
        });
        EXPECT_FALSE(form->digitize_ManageDrawings(false));
        EXPECT_EQ(given, colours);
        EXPECT_EQ(hintShown, hints);
    }
}

// The drawing the cell comes back to after OK: without NewCell the one the engine showed when the manager opened,
// whatever was chosen in it; with NewCell the chosen one. Drawing 1 is hidden, so visible and absolute numbers differ.
TEST_F(ManagerMembersTest, WithHiddenDrawingsTheOldDrawingOrTheChosenOneIsTheCellsAfterOk)
{
    struct Case
    {
        bool NewCell;
        int Chosen, CellDrawing, VisibleIndex;
    };
    for (const Case c : {Case{false, 0, 2, 1}, Case{true, 3, 3, 2}, Case{true, 0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "NewCell " << c.NewCell << ", chosen " << c.Chosen);
        makeForm<ScriptedForm>();
        add(QStringLiteral("a.png"));
        add(QStringLiteral("b.png"), true);
        add(QStringLiteral("c.png"));
        add(QStringLiteral("d.png"));
        // The cell is on c, the third drawing and the second shown.
        engine->SetDrawingIndex(2);
        form->SetSRC(QStringLiteral("Sheet1!D9"));
        ASSERT_EQ(form->CurrentCell().DrawingIndex, 2);

        WhenShown<TdlgAdvDwgMgr_OS>([&](TdlgAdvDwgMgr_OS *m) {
            clickDrawing(m, c.Chosen);
            EXPECT_EQ(m->DrawingIndex(), c.Chosen);
            QTest::mouseClick(m->agbOK, Qt::LeftButton);
        });
        EXPECT_TRUE(form->digitize_ManageDrawings(c.NewCell));
        EXPECT_EQ(form->CurrentCell().DrawingIndex, c.CellDrawing);
        EXPECT_EQ(form->AbsoluteDrawingIndex(), c.CellDrawing);
        EXPECT_EQ(form->VisibleDrawingIndex(), c.VisibleIndex);
        EXPECT_EQ(form->CurrentCell().CellRef, QStringLiteral("D9"));
    }
}

TEST_F(ManagerMembersTest, DefaultsRequestPutsTheProgramDefaultsOnTheProjectPage)
{
    add(QStringLiteral("a.png"));
    TNXWAdvDigitizer_InterfaceOSM &a = *form->IF_Takeoff();
    a.SetReportTitle1(QStringLiteral("Project:"));
    a.SetReportTitle2(QStringLiteral("Location:"));
    a.SetReportTitle3(QStringLiteral("Estimator:"));
    a.SetOnlyShowTitleNew(true);
    a.SetDefaultUnits(3);
    a.SetDefaultLengthRounding(2);
    a.SetDefaultRoundUp(true);
    a.SetUseDualScaleDefault(true);
    a.SetDualScaleDefault(false);
    a.SetDefaultCADColor(false);
    a.SetDefaultCADBonW(true);
    a.SetDefaultCADThickLines(false);
    form->Project().PrintCaption1 = QStringLiteral("Job:");
    form->Project().ProjectUnits = 1;
    form->Project().UseDualScaleProject = false;
    form->Project().DualScaleProject = true;

    WhenShown<TdlgAdvDwgMgr_OS>([&](TdlgAdvDwgMgr_OS *m) {
        ASSERT_EQ(m->PrintCaption1(), QStringLiteral("Job:"));
        m->actDefault->trigger();
        EXPECT_EQ(m->PrintCaption1(), QStringLiteral("Project:"));
        EXPECT_EQ(m->PrintCaption2(), QStringLiteral("Location:"));
        EXPECT_EQ(m->PrintCaption3(), QStringLiteral("Estimator:"));
        EXPECT_FALSE(m->ShowReportTitleDialog());
        EXPECT_EQ(m->DefaultUnits(), 3);
        EXPECT_EQ(m->DefaultLengthRounding(), 2);
        EXPECT_TRUE(m->DefaultRoundUp());
        EXPECT_TRUE(m->UseDualScaleDefault());
        EXPECT_FALSE(m->DualScaleDefault());
        EXPECT_FALSE(m->DefaultCADColor());
        EXPECT_TRUE(m->DefaultCADBonW());
        EXPECT_FALSE(m->DefaultCADThickLines());
        QTest::mouseClick(m->agbOK, Qt::LeftButton);
    });
    EXPECT_TRUE(form->digitize_ManageDrawings(false));
    EXPECT_EQ(form->ProjectFields().PrintCaption1, QStringLiteral("Project:"));
    EXPECT_EQ(form->ProjectFields().ProjectUnits, 3);
    EXPECT_TRUE(form->ProjectFields().UseDualScaleProject);
    EXPECT_FALSE(form->ProjectFields().DualScaleProject);
    EXPECT_FALSE(form->ProjectFields().ShowPrintTitleDialog);
    EXPECT_FALSE(form->ProjectFields().ProjectCADColor);
}

TEST_F(ManagerMembersTest, AScaleRequestScalesTheManagersDrawingInTheUnitsItAsksFor)
{
    add(QStringLiteral("a.png"));
    add(QStringLiteral("b.png"));
    form->Project().ProjectUnits = 1;
    formtest::ScaleShown seen;
    int unitsDuringFlow = 0;
    WhenShown<TdlgAdvDwgMgr_OS>([&](TdlgAdvDwgMgr_OS *m) {
        clickDrawing(m, 0);
        formtest::answerScaleDialog<TdlgAdvScale_v2>(&seen, QStringLiteral("1:50"), true);
        form->ManagerScaleDrawing(2);
        unitsDuringFlow = seen.Units;
        QTest::mouseClick(m->agbOK, Qt::LeftButton);
    });
    EXPECT_TRUE(form->digitize_ManageDrawings(false));
    EXPECT_TRUE(seen.Shown);
    EXPECT_EQ(unitsDuringFlow, 2);
    EXPECT_EQ(form->ProjectFields().ProjectUnits, 1);
    EXPECT_EQ(engine->getDrawingScale(0), QStringLiteral("1:50"));
    EXPECT_EQ(engine->getDrawingUnits(0), 2);
    EXPECT_EQ(engine->getDrawingScale(1), QString());
}

// A scale request whose flow raises must not leave the Drawings page's units as the project's.
TEST_F(ManagerMembersTest, AScaleRequestThatRaisesRestoresTheProjectUnits)
{
    makeForm<FailingAutoScaleForm>();
    add(QStringLiteral("a.png"));
    // The takeoff window shows the sheet once, so it asks the AutoScale question for it.
    formtest::answerTakeoffWindow(true);
    ASSERT_TRUE(form->IF_Takeoff()->Digitize_OpenDrawingFile(engine->getDrawingAndPath(0), 1, false));
    ASSERT_TRUE(form->IF_Takeoff()->UseAutoScale());
    form->Project().ProjectUnits = 1;
    bool raised = false;
    WhenShown<TdlgAdvDwgMgr_OS>([&](TdlgAdvDwgMgr_OS *m) {
        clickDrawing(m, 0);
        try {
            form->ManagerScaleDrawing(3);
        } catch (const eScriptedFailure &) {
            raised = true;
        }
        EXPECT_EQ(form->ProjectFields().ProjectUnits, 1);
        QTest::mouseClick(m->agbCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(form->digitize_ManageDrawings(false));
    EXPECT_TRUE(raised);
    EXPECT_EQ(form->ProjectFields().ProjectUnits, 1);
}

// "Load..." in the manager opens through the open dialog (help context 6120) into the engine, and the manager lists
// what the engine got. Cancel ends the session without keeping it.
TEST_F(ManagerMembersTest, OpenRequestAddsTheDrawingToTheEngineAndTheManager)
{
    add(QStringLiteral("a.png"));
    const QString added = png(QStringLiteral("added.png"));
    form->IF_Takeoff()->SetDrawingFilePath(dir.path());
    int helpContext = 0;
    int listed = 0;
    WhenShown<TdlgAdvDwgMgr_OS>([&](TdlgAdvDwgMgr_OS *m) {
        WhenShown<TdlgShellOpenAdv>([&](TdlgShellOpenAdv *d) { helpContext = d->HelpContext; });
        formtest::pickInOpenDialog(added);
        m->actOpenDrawing->trigger();
        listed = m->lbDrawings->count();
        EXPECT_EQ(m->Drawings()->Count(), 2);
        EXPECT_EQ(m->DrawingFileName(), added);
        QTest::mouseClick(m->agbCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(form->digitize_ManageDrawings(false));
    EXPECT_EQ(helpContext, 6120);
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(form->DrawingCount(), 1);
}

// "Rotate..." shows the manager's drawing in the takeoff window for turning, on no cell; the record the window left
// comes back into the manager.
TEST_F(ManagerMembersTest, RotateRequestShowsTheDrawingForTurningAndTakesItsRecordBack)
{
    add(QStringLiteral("a.png"));
    add(QStringLiteral("b.png"));
    form->SetSRC(QStringLiteral("Sheet1!C5"));
    QString title, cellInWindow;
    QString recordAfter, engineRecord;
    const QString before = form->DrawingInfo(0);
    WhenShown<TdlgAdvDwgMgr_OS>([&](TdlgAdvDwgMgr_OS *m) {
        clickDrawing(m, 0);
        formtest::answerTakeoffWindow(true, [&](TfrmAdvOSTakeoffMulti *w) {
            title = w->windowTitle();
            cellInWindow = form->IF_Takeoff()->SRC();
        });
        m->actRotateDrawing->trigger();
        recordAfter = form->ManagerDrawingInfo(0);
        engineRecord = form->DrawingInfo(0);
        QTest::mouseClick(m->agbCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(form->digitize_ManageDrawings(false));
    EXPECT_TRUE(title.endsWith(QStringLiteral("(Rotate/Deskew Drawing)"))) << title.toStdString();
    EXPECT_EQ(cellInWindow, QStringLiteral("**"));
    EXPECT_EQ(recordAfter, engineRecord);
    // Cancel keeps nothing of the session.
    EXPECT_EQ(form->DrawingInfo(0).toStdString(), before.toStdString());
}

TEST_F(ManagerMembersTest, BrowseRequestNamesTheDrawingToLocateInTheOpenDialog)
{
    QString caption;
    WhenShown<TdlgShellOpenAdv>([&](TdlgShellOpenAdv *d) {
        caption = d->windowTitle();
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    QString file = QStringLiteral("C:\\Plans\\Level 2.tif");
    int page = 2;
    int result = -1;
    form->ManagerBrowseDrawingFile(file, page, result, true, true);
    EXPECT_EQ(caption, QStringLiteral("Locate Drawing: Level 2.tif, Page 2"));
    EXPECT_EQ(result, 0);
}

TEST_F(ManagerMembersTest, WithoutAManagerItsTextsReadEmptyAndTakeNothing)
{
    add(QStringLiteral("a.png"));
    const QString record = form->DrawingInfo(0);
    const QString folders = form->PathData();
    EXPECT_EQ(form->ManagerDrawingInfo(0), QString());
    EXPECT_EQ(form->ManagerPathData(), QString());
    form->SetManagerDrawingInfo(0, QStringLiteral("x.tif,1,0=5"));
    form->SetManagerPathData(QStringLiteral("/elsewhere/"));
    EXPECT_EQ(form->DrawingInfo(0), record);
    EXPECT_EQ(form->PathData(), folders);
    EXPECT_EQ(form->dlgDwgMgr(), nullptr);
}

} // namespace
