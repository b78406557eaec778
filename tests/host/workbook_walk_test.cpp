// A shorter model walk through the stand-in workbook, clicked as the estimator clicks it: drawings chosen in the
// list beside the sheet, takeoffs on new rows committed or cancelled, measured rows opened again, Scale, Print,
// pages loaded and drawings hidden or shown in the manager, the sheet saved and opened again. After every step the
// sheet's rows and the drawing records it keeps are compared with the model of the estimate
// (support/estimate_model.h). TVXL_WALK_STEPS and TVXL_WALK_SEED choose the length and the seed.
#include "fixtures/sample_project.h"
#include "host/workbook_window.h"
#include "support/estimate_model.h"
#include "support/installed_machine.h"
#include "support/window_driving.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProcess>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>

#include <memory>
#include <random>

using namespace tvxlmodel;
using namespace tvxlwalk;

namespace {

// Clicks a toolbar button of the workbook, as the estimator does.
void clickButton(TWorkbookWindow &W, const QString &Text)
{
    // An ASSERT here returns only from this helper, so the walk learns of a failed click through
    // HasFatalFailure in its loop condition and after each step.
    ASSERT_TRUE(RunAction(&W, Text)) << "no button " << Text.toStdString();
}

// Toolbar text of the button that starts or reopens a takeoff of each kind; a value outside the
// four falls through to an empty text.
const char *buttonOf(Kind K)
{
    switch (K) {
    case Kind::Count: return "Count";
    case Kind::ContLength: return "Cont. Length";
    case Kind::SecLength: return "Sec. Length";
    case Kind::Area: return "Area";
    }
    return "";
}

// The fixture shares one job folder across the suite, filled once by two fixture programs. Each
// test works on its own copy of the sample sheet, walk.json, opened in a fresh workbook window,
// while M holds the estimate the sheet should match.
class WorkbookWalk : public testing::Test
{
protected:
    // Created in SetUpTestSuite and deleted in TearDownTestSuite, so every test of the suite finds
    // the same drawing files in it.
    static inline QTemporaryDir *Job = nullptr;
    // The path the sample program prints on its standard output. It stays empty when either
    // program fails or runs out of time, and SetUp turns that into a failure.
    static inline QString SampleSheet;

    static void SetUpTestSuite()
    {
        // The built-in library file is used only when the environment names none.
        if (qEnvironmentVariableIsEmpty("TVXL_LIBRARY"))
            qputenv("TVXL_LIBRARY", TVXL_LIBRARY_FILE);
        PrepareInstalledMachine();
        Job = new QTemporaryDir;
        // Both programs are started before either is waited for, so they run side by side in the
        // same folder.
        QProcess sample, sheets;
        sample.start(QStringLiteral(TVXL_SAMPLE_PROJECT_TOOL), {Job->path()});
        sheets.start(QStringLiteral(TVXL_SHEET_FILES_TOOL), {Job->path()});
        // Each program gets up to 120000 ms, two minutes. The sheet path is kept only if both exit
        // with code 0.
        if (sample.waitForFinished(120000) && sample.exitCode() == 0 && sheets.waitForFinished(120000) &&
            sheets.exitCode() == 0)
            SampleSheet = QString::fromLocal8Bit(sample.readAllStandardOutput()).trimmed();
    }
    static void TearDownTestSuite()
    {
        delete Job;
        Job = nullptr;
    }

    void SetUp() override
    {
        ASSERT_FALSE(SampleSheet.isEmpty()) << "the fixture programs failed";
        sheet = Job->filePath(QStringLiteral("walk.json"));
        // QFile::copy does not overwrite an existing file, so a copy left by an earlier test is
        // removed first.
        QFile::remove(sheet);
        ASSERT_TRUE(QFile::copy(SampleSheet, sheet));
        open();
    }

    // Used by SetUp and again after a save, when the previous window must already be gone.
    void open()
    {
        window = std::make_unique<TWorkbookWindow>();
        QString error;
        ASSERT_TRUE(window->StartControl(&error)) << error.toStdString();
        ASSERT_TRUE(window->OpenProject(sheet, &error)) << error.toStdString();
        window->show();
        window->Control().Library()->SetInteractive(1);
    }

    // A row without a quantity becomes NaN, the form the model comparison takes.
    std::vector<SheetRow> rows() const
    {
        std::vector<SheetRow> r;
        for (const TSheetRow &s : window->Project().Rows)
            r.push_back({s.Reference, s.StoredText, s.Quantity.value_or(NAN)});
        return r;
    }

    // Linear search by reference. It returns -1 when no row has it, which is how a cancelled
    // takeoff is shown to have made no row.
    int rowIndex(const QString &Ref) const
    {
        for (int i = 0; i < window->Project().Rows.size(); ++i)
            if (window->Project().Rows.at(i).Reference == Ref)
                return i;
        return -1;
    }

    // The drawing chosen by a click on its line in the list beside the sheet.
    void choose(int Id)
    {
        QListWidget *list = window->DrawingList();
        // The drawing's line is its position among the visible drawings as the model counts them.
        // A hidden drawing gives no valid position and fails here.
        const int v = M.VisiblePosition(Id);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, list->count());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(v)).center());
        // The window reports the chosen line's position, not the drawing's id.
        ASSERT_EQ(window->ChosenDrawing(), v);
    }

    // A page loaded in the manager and given a scale there (the CAD plan keeps the one its file states).
    void managerLoad(const QString &File, int Page, const QString &Scale)
    {
        // An empty scale, as for the CAD plan, leaves the one the file states.
        ScalePlan scale;
        scale.Choose = Scale;
        // The single responder is cleared so that answers and records of the previous step do not
        // carry over.
        Responder &answer = fresh();
        answer.Scale = &scale;
        const QString path = Job->filePath(File);
        answer.OpenDialog = [path, Page](QWidget *D) { PickInOpenDialog(D, path, Page); };
        // The manager is driven in this order: open the drawing, scale it, then OK.
        answer.Manager = [](QWidget *W) {
            RunAction(W, QStringLiteral("actOpenDrawing"));
            RunAction(W, QStringLiteral("actScaleDrawing"));
            RunAction(W, QStringLiteral("actOK"));
        };
        // Exactly one drawing record must be added by the manager.
        const qsizetype before = window->Project().Drawings.size();
        clickButton(*window, QStringLiteral("Manage Drawings"));
        ASSERT_TRUE(answer.Unexpected.isEmpty()) << answer.Unexpected.join(QStringLiteral("; ")).toStdString();
        ASSERT_EQ(window->Project().Drawings.size(), before + 1) << answer.Seen.join(QStringLiteral("; ")).toStdString();
        // The model learns the new record as the sheet stores it. Its factor is then taken from
        // the scale table when the chosen text is listed there; otherwise the learned factor
        // stays.
        Drawing d = LearnDrawing(window->Project().Drawings.last());
        ASSERT_EQ(d.File.toStdString(), File.toStdString());
        for (const auto &s : ArchitecturalScales())
            if (Scale == QLatin1String(s.Text))
                d.Factor = s.Factor;
        M.AddDrawing(d);
    }

    // Hides or shows a drawing with the manager's box, and closes the manager with OK.
    void hide(int Id, bool Hide)
    {
        // The model's position is looked up before the manager opens.
        const int position = M.Position(Id);
        QString problem;
        Responder &answer = fresh();
        // Captures by reference are valid because the manager runs, and this lambda with it,
        // inside clickButton below.
        answer.Manager = [&](QWidget *W) { problem = ManagerSetHidden(W, position, Hide); };
        // The row after the last is the empty row, so no measured row is selected while the
        // manager is open.
        window->SelectRow(int(window->Project().Rows.size()));
        clickButton(*window, QStringLiteral("Manage Drawings"));
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        ASSERT_TRUE(answer.Unexpected.isEmpty()) << answer.Unexpected.join(QStringLiteral("; ")).toStdString();
        // The model changes only once both checks have passed.
        M.FindDrawing(Id)->Hidden = Hide;
    }

    // Everything the sheet holds is the model's.
    void expectModel(const QString &When)
    {
        // Compare's result is true when something differs; Check and Detail name what differed.
        const Mismatch m = Compare(M, window->Project().Drawings, rows());
        ASSERT_FALSE(m) << When.toStdString() << ": " << m.Check.toStdString() << ": " << m.Detail.toStdString();
    }

    Responder &fresh()
    {
        fAnswer.Reset();
        return fAnswer;
    }

    // The test's own copy of the sheet, saved to and reopened in step 9.
    QString sheet;
    // Every click of the walk has the control's windows answered, so that none waits for ever.
    Responder fAnswer;
    // Reset before each reopen, so the old window is destroyed before the new one is made.
    std::unique_ptr<TWorkbookWindow> window;
    Estimate M;
};

TEST_F(WorkbookWalk, EveryClickLeavesTheSheetAsTheModelSays)
{
    bool seeded = false;
    // A missing or non-numeric seed falls back to 1, so a plain run repeats itself. The trace
    // below puts the seed in every failure message.
    uint32_t seed = qEnvironmentVariable("TVXL_WALK_SEED").toUInt(&seeded);
    if (!seeded)
        seed = 1;
    std::mt19937 random(seed);
    SCOPED_TRACE("TVXL_WALK_SEED=" + std::to_string(seed));
    bool counted = false;
    // Without a number, the loop runs 40 steps.
    const int steps = qEnvironmentVariable("TVXL_WALK_STEPS").toInt(&counted);
    // Uniform in 0..n-1; n must be at least 1.
    const auto pick = [&random](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    // Ranges from 0.05 to 0.05 + 0.9 × 0.999 = 0.9491, keeping clicks off the drawing's edges.
    const auto fraction = [&pick] { return 0.05 + 0.9 * pick(1000) / 1000.0; };

    // The sample plan and its rows, as the sheet opened them; then a PDF page and the centimetre plan loaded.
    M.AddDrawing(LearnDrawing(window->Project().Drawings.at(0)));
    // Every sample row is filed on the first drawing in the model.
    for (const TSheetRow &r : window->Project().Rows) {
        const StoredTakeoff t = ReadStoredTakeoff(r.StoredText);
        ASSERT_TRUE(t.Error.isEmpty()) << t.Error.toStdString();
        M.Rows.push_back({r.Reference, Kind(t.Action), M.Drawings.front().Id, t.Points});
    }
    expectModel(QStringLiteral("the sample opened"));
    // The empty row is selected so the two loads happen with no measured row selected.
    window->SelectRow(int(window->Project().Rows.size()));
    managerLoad(QStringLiteral("set.pdf"), 2, QStringLiteral("1/8\""));
    managerLoad(QStringLiteral("floor-cm.dxf"), 0, QString());
    expectModel(QStringLiteral("two drawings loaded"));

    QStringList done;
    // The loop stops at the first fatal failure, since ASSERTs inside helpers only return from the
    // helpers.
    for (int step = 1; step <= (counted ? steps : 40) && !HasFatalFailure(); ++step) {
        std::vector<int> visible, hidden;
        for (const Drawing &d : M.Drawings)
            (d.Hidden ? hidden : visible).push_back(d.Id);
        // Values 0 to 3 make a new row (four in ten). Values 4 to 9 each need a condition; when it
        // fails, the step passes with nothing done and no comparison.
        const int what = pick(10);
        QString did;
        if (what <= 3) {
            // A new row on a drawing chosen in the list: committed, or cancelled after some clicks.
            const int id = visible[size_t(pick(int(visible.size())))];
            const Drawing &d = *M.FindDrawing(id);
            // The four kinds are taken as enum values 2 to 5.
            const Kind kind = Kind(2 + pick(4));
            choose(id);
            TakeoffPlan plan;
            // OK three times in four.
            plan.Ok = pick(4) > 0;
            // An area always has three points; the other kinds have one to four.
            const int n = kind == Kind::Area ? 3 : 1 + pick(4);
            if (kind == Kind::Area) // a triangle, never crossing itself
                plan.Fractions = {{0.2, 0.2 + 0.3 * fraction()}, {0.8, 0.2 + 0.3 * fraction()}, {fraction(), 0.9}};
            else
                for (int i = 0; i < n; ++i)
                    plan.Fractions.emplace_back(fraction(), fraction());
            // Only an area accepted with OK is closed.
            plan.CloseFigure = plan.Ok && kind == Kind::Area;
            plan.Bounds = ClickBounds(d);
            // The reference the new row will get is read before the click, so the row can be found
            // afterwards.
            const QString ref = window->NewRowReference();
            did = QStringLiteral("%1 on %2 page %3 as %4, %5").arg(QString::fromLatin1(KindName(kind)), d.File).arg(d.Page).arg(ref, plan.Ok ? QStringLiteral("OK") : QStringLiteral("cancelled"));
            Responder &answer = fresh();
            answer.Takeoff = &plan;
            clickButton(*window, QString::fromLatin1(buttonOf(kind)));
            ASSERT_TRUE(answer.Unexpected.isEmpty()) << did.toStdString() << ": " << answer.Unexpected.join(QStringLiteral("; ")).toStdString();
            ASSERT_TRUE(plan.Shown) << did.toStdString() << ": " << answer.Seen.join(QStringLiteral("; ")).toStdString();
            ASSERT_TRUE(plan.Problem.isEmpty()) << did.toStdString() << ": " << plan.Problem.toStdString();
            // A DXF file has no pages: its name stands alone.
            const QString file = QDir::toNativeSeparators(Job->filePath(d.File));
            // For example, set.pdf page 2 must be shown as the native path of set.pdf followed by
            // ", Page 2".
            const QString name = d.File.endsWith(QLatin1String(".dxf"))
                                     ? file
                                     : file + QStringLiteral(", Page ") + QString::number(d.Page);
            ASSERT_TRUE(plan.Shows.startsWith(name)) << did.toStdString() << ": the window shows " << plan.Shows.toStdString();
            // A length of one point ends as a cancel does: a length needs a second point to be one.
            const bool stored = plan.Ok && !((kind == Kind::ContLength || kind == Kind::SecLength) && n == 1);
            if (!stored) {
                ASSERT_LT(rowIndex(ref), 0) << did.toStdString() << ": a row was made";
            } else {
                const int i = rowIndex(ref);
                ASSERT_GE(i, 0) << did.toStdString() << ": no row; " << window->LastMessage().toStdString() << "; "
                                << answer.Seen.join(QStringLiteral("; ")).toStdString();
                const StoredTakeoff t = ReadStoredTakeoff(window->Project().Rows.at(i).StoredText);
                ASSERT_TRUE(t.Error.isEmpty()) << t.Error.toStdString();
                // The clicks, converted with the window's units per pixel, must equal the points
                // stored in the row.
                const QString differs = CompareClicks(plan.Clicked, plan.UnitsPerPixel, t.Points);
                ASSERT_TRUE(differs.isEmpty()) << did.toStdString() << ": " << differs.toStdString();
                // The model gains a row only when the sheet stored one.
                M.Rows.push_back({ref, kind, id, t.Points});
            }
        } else if (what == 4 && !M.Rows.empty()) {
            // A measured row opened again and cancelled after clicks, or closed with OK and nothing clicked.
            const Row &row = M.Rows[size_t(pick(int(M.Rows.size())))];
            const Drawing &d = *M.FindDrawing(row.Drawing);
            TakeoffPlan plan;
            // Half the time OK with nothing clicked, otherwise two clicks and Cancel. Neither
            // changes the model, so the comparison checks that the row is unchanged.
            plan.Ok = pick(2) == 0;
            if (!plan.Ok)
                plan.Fractions = {{fraction(), fraction()}, {fraction(), fraction()}};
            plan.Bounds = ClickBounds(d);
            did = QStringLiteral("%1 opened again, %2").arg(row.Ref, plan.Ok ? QStringLiteral("OK") : QStringLiteral("cancelled"));
            // Selecting the row first makes the kind's button open that row instead of a new one.
            window->SelectRow(rowIndex(row.Ref));
            Responder &answer = fresh();
            answer.Takeoff = &plan;
            clickButton(*window, QString::fromLatin1(buttonOf(row.Type)));
            ASSERT_TRUE(answer.Unexpected.isEmpty()) << did.toStdString() << ": " << answer.Unexpected.join(QStringLiteral("; ")).toStdString();
            ASSERT_TRUE(plan.Shown) << did.toStdString();
            ASSERT_TRUE(plan.Problem.isEmpty()) << did.toStdString() << ": " << plan.Problem.toStdString();
        } else if (what == 5 && !M.Rows.empty()) {
            // Scale on a row: another scale, the same one with OK, or Cancel.
            const Row &row = M.Rows[size_t(pick(int(M.Rows.size())))];
            // A non-const reference, because an accepted new scale updates the model's drawing.
            Drawing &d = *M.FindDrawing(row.Drawing);
            ScalePlan plan;
            // 0 picks a random scale (CAD plans keep theirs, so they become OK unchanged), 1 is OK
            // unchanged, and 2 is Cancel. A random pick may equal the current scale.
            const int how = pick(3);
            plan.Ok = how != 2;
            if (how == 0 && !d.Cad)
                plan.Choose = QString::fromLatin1(ArchitecturalScales()[size_t(pick(int(ArchitecturalScales().size())))].Text);
            did = QStringLiteral("Scale on %1: %2").arg(row.Ref, plan.Ok ? (plan.Choose.isEmpty() ? QStringLiteral("OK unchanged") : plan.Choose) : QStringLiteral("Cancel"));
            window->SelectRow(rowIndex(row.Ref));
            Responder &answer = fresh();
            answer.Scale = &plan;
            clickButton(*window, QStringLiteral("Scale"));
            ASSERT_TRUE(answer.Unexpected.isEmpty()) << did.toStdString() << ": " << answer.Unexpected.join(QStringLiteral("; ")).toStdString();
            ASSERT_TRUE(plan.Shown) << did.toStdString();
            // The dialog must propose the drawing's current scale.
            ASSERT_EQ(plan.Proposed.toStdString(), d.Scale.toStdString()) << did.toStdString() << ": the dialog proposed another scale";
            if (plan.Ok && !plan.Choose.isEmpty()) {
                d.Scale = plan.Choose;
                for (const auto &s : ArchitecturalScales())
                    if (plan.Choose == QLatin1String(s.Text))
                        d.Factor = s.Factor;
            }
        } else if (what == 6 && !M.Rows.empty()) {
            // The rows of one drawing printed: the paper shows each row's quantity.
            const int id = M.Rows[size_t(pick(int(M.Rows.size())))].Drawing;
            QTableWidget *grid = window->Sheet();
            // Only that drawing's rows are left selected before printing.
            grid->clearSelection();
            std::vector<double> expected;
            for (const Row &r : M.Rows)
                if (r.Drawing == id) {
                    grid->selectionModel()->select(grid->model()->index(rowIndex(r.Ref), 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
                    // Expected labels, in the model's row order.
                    for (double part : M.PartsOf(r))
                        expected.push_back(part);
                }
            did = QStringLiteral("Print of %1").arg(M.FindDrawing(id)->File);
            Responder &answer = fresh();
            // Every Print step writes to the same file in the job folder.
            answer.PrintFile = Job->filePath(QStringLiteral("printout.pdf"));
            clickButton(*window, QStringLiteral("Print"));
            ASSERT_TRUE(answer.Unexpected.isEmpty()) << did.toStdString() << ": " << answer.Unexpected.join(QStringLiteral("; ")).toStdString();
            const QString differs = CompareLabels(answer.PrintedLabels, expected);
            ASSERT_TRUE(differs.isEmpty()) << did.toStdString() << ": " << differs.toStdString();
        } else if (what == 7 && M.Drawings.size() < 5) {
            int page = 0;
            // Counting down leaves page at the lowest of pages 1 to 3 not yet loaded. Page 2 is
            // loaded at the start, so page 1 comes first, then page 3, and after that page is 0.
            for (int p = 3; p >= 1; --p)
                if (std::none_of(M.Drawings.begin(), M.Drawings.end(),
                                 [p](const Drawing &d) { return d.File == QLatin1String("set.pdf") && d.Page == p; }))
                    page = p;
            if (page == 0)
                continue;
            const QString scale = QString::fromLatin1(ArchitecturalScales()[size_t(pick(int(ArchitecturalScales().size())))].Text);
            // Whichever row is selected: a measured one, or the empty row.
            const int row = pick(int(window->Project().Rows.size()) + 1);
            did = QStringLiteral("page %1 of the set loaded at %2 with row %3 selected").arg(page).arg(scale).arg(row);
            window->SelectRow(row);
            managerLoad(QStringLiteral("set.pdf"), page, scale);
        } else if (what == 8 && (visible.size() > 1 || !hidden.empty())) {
            // When only one drawing is visible, a hidden one is shown instead, so the visible list
            // never empties.
            const bool hideOne = hidden.empty() || (visible.size() > 1 && pick(2) == 0);
            const int id = hideOne ? visible[size_t(pick(int(visible.size())))] : hidden[size_t(pick(int(hidden.size())))];
            did = QStringLiteral("%1 %2 in the manager").arg(hideOne ? QStringLiteral("hide") : QStringLiteral("show"), M.FindDrawing(id)->File);
            hide(id, hideOne);
        } else if (what == 9) {
            did = QStringLiteral("saved and opened again");
            QString error;
            // The model is unchanged by a save, so the comparison after reopening checks the round
            // trip.
            ASSERT_TRUE(window->SaveProject(sheet, &error)) << error.toStdString();
            window.reset();
            open();
        } else {
            continue;
        }
        done << did;
        // On a fatal failure inside a helper, the message lists every step done so far.
        ASSERT_FALSE(HasFatalFailure()) << done.join(QLatin1Char('\n')).toStdString();
        expectModel(QStringLiteral("step %1 (%2), after:\n%3").arg(step).arg(did, done.join(QLatin1Char('\n'))));
    }
}

} // namespace
