// The takeoff adapter over a window that records the takeoffs it is asked to run: neutral answers without a
// window, the scale and factor writers, captions and result codes of every takeoff call, the scale by a known
// distance (standard-scale match, bounds, ties, the two shortcuts), opening a drawing, the print sequence over a
// recording preview, and the setup exchange.
#include "adapter_fakes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>

#include "core/cell_info.h"
#include "core/draw_list.h"
#include "core/point_list.h"
#include "platform/ini/ini_file.h"
#include "platform/vcl/application.h"
#include "support/modal.h"
#include "takeoff/setup_dialog.h"
#include "ui/shortcut_editor.h"
#include "ui/draw_list_os.h"

using tvxltest::RecordingPreview;
using tvxltest::RecordingTakeoffWindow;
using tvxltest::TestAdapter;

namespace {

// One captured message event, holding the caption, text, type and default button. The buttons,
// help context and reply are not kept, since the tests check only these four.
struct Message
{
    QString Caption, Text;
    TMsgDlgType Type;
    TMsgDlgBtn Default;
};

// Each test gets an adapter that owns a RecordingTakeoffWindow. Every message event is collected
// in Messages, and each preview the adapter asks for is counted and logs into PreviewLog, so tests
// can check what was told and which preview calls ran, in order.
class AdapterTest : public ::testing::Test
{
protected:
    // Non-owning: the adapter owns the window once SetUp has moved it in, so W is valid only while
    // A is alive.
    RecordingTakeoffWindow *W = nullptr;
    std::unique_ptr<TestAdapter> A;
    std::vector<Message> Messages;
    QStringList PreviewLog;
    // Points at the newest preview the factory made. It is not cleared when the adapter frees that
    // preview, so tests touch it only right after a PrintInitiate.
    RecordingPreview *LastPreview = nullptr;
    int PreviewsMade = 0;

    void SetUp() override
    {
        auto window = std::make_unique<RecordingTakeoffWindow>();
        // The pointer is taken before the move, because the move leaves the local unique_ptr
        // empty.
        W = window.get();
        A = std::make_unique<TestAdapter>(std::move(window));
        // The handler records what the tests compare and leaves the reply value untouched.
        A->OnMessageEvent = [this](const QString &C, const QString &M, TMsgDlgType T, TMsgDlgButtons, qint32,
                                   TMsgDlgBtn D, qint32 &, void *) { Messages.push_back({C, M, T, D}); };
        // Each call makes a fresh preview that writes into the shared PreviewLog. The adapter
        // receives ownership through the returned unique_ptr, so the log's "freed" entry marks
        // when the adapter let it go.
        A->OnCreatePrintPreview = [this](QWidget *) {
            ++PreviewsMade;
            auto p = std::make_unique<RecordingPreview>(PreviewLog);
            LastPreview = p.get();
            return p;
        };
        // Gives the draw list a drawing on page 1, so the takeoff calls find a usable drawing
        // unless a test clears W->Loaded.
        TNXWAdvDrawListN &dl = W->NXWDrawListOS1;
        dl.setDrawingFileInfo(QStringLiteral("/plans/plan.tif"), 1, 200, 200, 7200, 4800);
        // Tests later expect this reference to still be in place after refused or printed calls,
        // as "Sheet1!$C$3".
        A->SetSRC(QStringLiteral("Sheet1!$C$3"));
    }
    // The adapter frees a preview still held, which writes into the log: it goes before the log.
    void TearDown() override { A.reset(); }
};

// --- without a window ------------------------------------------------------------------------------------------------

TEST(AdapterDesignTime, ReadsAnswerNeutralValuesAndWritesAreIgnored)
{
    // An adapter with no window: every read gives a neutral value, every writer is dropped, and
    // each takeoff call answers 3 without touching its outputs.
    TNXWAdvDigitizer_InterfaceOSM a(nullptr, true);
    std::vector<Message> messages;
    // Besides recording, the handler checks that the only button offered is OK and that the help
    // context is 0.
    a.OnMessageEvent = [&](const QString &C, const QString &M, TMsgDlgType T, TMsgDlgButtons B, qint32 H,
                           TMsgDlgBtn D, qint32 &, void *) {
        EXPECT_EQ(B, TMsgDlgButtons{mbOK});
        EXPECT_EQ(H, 0);
        messages.push_back({C, M, T, D});
    };
    a.SetScale(QStringLiteral("1/4\""));
    a.SetFactor(48);
    a.SetUnits(2);
    a.SetSRC(QStringLiteral("Sheet1!$A$1"));
    a.SetDrawingIndex(0);
    a.Append(QStringLiteral("1,=1,1/4\",48,4,OS\r\n"), QStringLiteral("A1"));

    // These reads come after the writes above, so the neutral values show that none of the writes
    // stuck. For example, Factor stays 1.0 after SetFactor(48), and Units stays 1 after
    // SetUnits(2).
    EXPECT_FALSE(a.Digitize_Test());
    EXPECT_EQ(a.FrmDigCtrl(), nullptr);
    EXPECT_EQ(a.Scale(), QString());
    EXPECT_EQ(a.ScaleY(), QString());
    EXPECT_EQ(a.Factor(), 1.0);
    EXPECT_EQ(a.FactorY(), 1.0);
    EXPECT_EQ(a.ScaleSkew(), 0.0);
    EXPECT_FALSE(a.DualScale());
    EXPECT_EQ(a.Units(), 1);
    EXPECT_EQ(a.Rounding(), 0);
    EXPECT_EQ(a.SRC(), QString());
    EXPECT_EQ(a.Version(), 0);
    EXPECT_EQ(a.LineColor(), 0);
    EXPECT_EQ(a.Style(), tsCustom);
    EXPECT_EQ(a.SelectionColor(), TColor(0xFFFF00));
    EXPECT_FALSE(a.FastMode());
    EXPECT_EQ(a.DPI(), 200);
    EXPECT_EQ(a.DrawingIndex(), -1);
    EXPECT_EQ(a.DrawingCount(), -1);
    EXPECT_EQ(a.PathCount(), 0);
    EXPECT_EQ(a.PathData(), QString());
    EXPECT_EQ(a.DrawingData(), QString());
    EXPECT_EQ(a.DrawingList(), nullptr);
    EXPECT_EQ(a.StyleSetControl(), nullptr);
    EXPECT_EQ(a.Handle(), 0u);
    EXPECT_FALSE(a.DrawingLoaded());
    EXPECT_FALSE(a.MultiDrawingPrint());
    EXPECT_EQ(a.compressDrawing(), QString());
    EXPECT_EQ(a.getDrawingInfo(0), QString());
    EXPECT_EQ(a.getCellCount(0), 0);
    EXPECT_EQ(a.getDrawingDescription(0), QString());
    EXPECT_FALSE(a.OnHelpAbout());
    EXPECT_EQ(a.Caption(), TNXWAdvCustomDigitizerInterface::kDefaultCaption);

    // The outputs are preset to values no takeoff would give, so the checks below can see they
    // were left as they were.
    double out = 7;
    int units = 1;
    QString scale = QStringLiteral("x");
    double factor = 5, skew = 6;
    // 3 is the answer of each takeoff call with no window. out stays 7 and factor stays 5, and
    // opening a drawing answers false.
    EXPECT_EQ(a.Digitize_Area(out), 3);
    EXPECT_EQ(a.Digitize_Count(out), 3);
    EXPECT_EQ(a.Digitize_Scale_N(units, scale, factor, skew), 3);
    EXPECT_EQ(out, 7);
    EXPECT_EQ(factor, 5);
    EXPECT_FALSE(a.Digitize_OpenDrawingFile(QStringLiteral("/plans/plan.tif"), 1, false));
    EXPECT_EQ(a.Digitize_Setup(), 3);

    // ChangeScale answers 0.0 and raises exactly one information message, with Retry as its
    // default button.
    EXPECT_EQ(a.Digitize_ChangeScale(), 0.0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Caption, QStringLiteral("ChangeScale"));
    EXPECT_EQ(messages[0].Text, QStringLiteral("Digitize Test failed."));
    EXPECT_EQ(messages[0].Type, mtInformation);
    EXPECT_EQ(messages[0].Default, mbRetry);
}

TEST(AdapterDesignTime, LoadedGivesAnEmptyCaptionTheDefault)
{
    // Loaded swaps an empty caption for the default, whose trailing space is part of the expected
    // text; a caption that is not empty is kept as set.
    TNXWAdvDigitizer_InterfaceOSM a(nullptr, true);
    a.SetCaption(QString());
    a.Loaded();
    EXPECT_EQ(a.Caption(), QStringLiteral("Digitizer Control "));
    a.SetCaption(QStringLiteral("Mine"));
    a.Loaded();
    EXPECT_EQ(a.Caption(), QStringLiteral("Mine"));
}

TEST(AdapterDesignTime, TheOldScaleEntryIsRefused)
{
    TNXWAdvDigitizer_InterfaceOSM a(nullptr, true);
    int units = 1;
    QString scale;
    double factor = 0;
    // Digitize_Scale must throw eInvalidCall naming its replacement; FAIL is reached only if the
    // call returns normally.
    try {
        a.Digitize_Scale(units, scale, factor);
        FAIL() << "no exception";
    } catch (const eInvalidCall &e) {
        EXPECT_STREQ(e.what(), "Entry Digitize_Scale has been replaced by Digitize_Scale_N");
    }
}

// A default-constructed adapter builds its own window, hidden and of the multi takeoff type. The
// QPointer goes null when the adapter's scope ends, which shows the window is deleted along with
// the adapter.
TEST(AdapterWindow, IsCreatedHiddenAndFreedWithTheAdapter)
{
    QPointer<TfrmAdvDigCtrl_VB> window;
    {
        TNXWAdvDigitizer_InterfaceOSM a;
        window = a.FrmDigCtrl();
        ASSERT_TRUE(window);
        EXPECT_TRUE(a.Digitize_Test());
        EXPECT_FALSE(window->isVisible());
        EXPECT_NE(dynamic_cast<TfrmAdvOSTakeoffMulti *>(window.data()), nullptr);
    }
    EXPECT_TRUE(window.isNull());
}

// --- scale and factor writers -----------------------------------------------------------------------------------------

TEST_F(AdapterTest, ScaleTextsMatchStandardRowsWholeAndExactly)
{
    // One scale text tried under one unit system, with the factor expected afterwards.
    struct Case
    {
        int Units;
        const char *Text;
        double Factor; // expected afterwards; 7 = left as it was
    };
    // Only a whole, exact match of a standard row sets the factor. "1/4\"" under units 1 gives 48,
    // but the same text with a leading or trailing space, an unknown text or an empty one leaves
    // 7. "1:100" gives 100 under units 2 and 1200 under units 3, so rows are looked up per unit
    // system.
    const Case cases[] = {
        {1, "1/4\"", 48},   {1, "1/4\" ", 7}, {1, " 1/4\"", 7}, {1, "1/8\"", 96}, {2, "1:100", 100},
        {2, "1:100 ", 7},   {3, "1:100", 1200}, {3, "1:75", 900}, {1, "Nonstandard", 7}, {1, "", 7},
    };
    for (const Case &c : cases) {
        A->SetUnits(c.Units);
        // The factor is reset to 7 before each case, so an unmatched text shows up as an unchanged
        // 7.
        A->SetFactor(7);
        A->SetScale(QString::fromUtf8(c.Text));
        EXPECT_EQ(A->Factor(), c.Factor) << c.Units << " [" << c.Text << "]";
        // The text is stored as given even when no row matched.
        EXPECT_EQ(A->Scale(), QString::fromUtf8(c.Text));
        // Without dual scale the Y scale follows.
        EXPECT_EQ(A->ScaleY(), QString::fromUtf8(c.Text));
    }
}

// SetFactor writes the factor to Label3 with two decimals and gives the draw list an adjusted
// factor. The divisor depends on the units: 48/12 = 4 for units 1, 250/100 = 2.5 for units 2, and
// 1200/12 = 100 for units 3.
TEST_F(AdapterTest, FactorShowsInTheLabelAndAdjustsByTheUnits)
{
    TNXWCustomDrawList &dl = W->NXWDrawListOS1;
    A->SetUnits(1);
    A->SetFactor(48);
    EXPECT_EQ(W->Label3->text(), QStringLiteral("48.00"));
    EXPECT_DOUBLE_EQ(dl.AdjFactor(), 4);
    A->SetUnits(2);
    A->SetFactor(250);
    EXPECT_DOUBLE_EQ(dl.AdjFactor(), 2.5);
    A->SetUnits(3);
    A->SetFactor(1200);
    EXPECT_DOUBLE_EQ(dl.AdjFactor(), 100);
    EXPECT_EQ(W->Label3->text(), QStringLiteral("1200.00"));
}

TEST_F(AdapterTest, BadFactorsUnitsAndIndexesAreIgnored)
{
    A->SetUnits(1);
    A->SetFactor(48);
    // NaN and both infinities are refused, so the factor stays 48 after each one.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        A->SetFactor(bad);
        EXPECT_EQ(A->Factor(), 48);
    }
    // Zero is kept (a new drawing has no scale) and divides nothing.
    A->SetFactor(0);
    EXPECT_EQ(A->Factor(), 0);
    EXPECT_EQ(W->NXWDrawListOS1.AdjFactor(), 0);
    // Units outside those the tests use, 1 to 3, are refused; here 0, 4, -1 and 100 all leave
    // Units at 1.
    for (int bad : {0, 4, -1, 100}) {
        A->SetUnits(bad);
        EXPECT_EQ(A->Units(), 1);
    }
    // A drawing index past the drawings held, or a negative one, leaves DrawingIndex where it was.
    const int before = A->DrawingIndex();
    A->SetDrawingIndex(5);
    A->SetDrawingIndex(-3);
    EXPECT_EQ(A->DrawingIndex(), before);
}

// Without dual scale, SetFactorY is dropped and FactorY reads the draw list's own value. Under
// dual scale, 96 is kept and adjusted like the X factor: 96/12 = 8.
TEST_F(AdapterTest, FactorYOnlyUnderDualScaleAndSheetIsWriteOnly)
{
    A->SetUnits(1);
    A->SetFactor(48);
    A->SetFactorY(96);
    EXPECT_EQ(A->FactorY(), W->NXWDrawListOS1.FactorY());
    EXPECT_NE(A->FactorY(), 96);
    A->SetDualScale(true);
    A->SetFactorY(96);
    EXPECT_EQ(A->FactorY(), 96);
    EXPECT_DOUBLE_EQ(W->NXWDrawListOS1.AdjFactorY(), 8);

    int changes = 0;
    A->OnSheetChange = [&](void *) { ++changes; };
    // AdjFactor is forced to 1 first, so its return to 48/12 = 4 shows that SetSheet recomputes
    // the adjusted factor. The sheet name itself reads back empty.
    W->NXWDrawListOS1.SetAdjFactor(1);
    A->SetSheet(QStringLiteral("Sheet2"));
    EXPECT_EQ(A->Sheet(), QString());
    EXPECT_DOUBLE_EQ(W->NXWDrawListOS1.AdjFactor(), 4);
    // OnSheetChange fires once for SetSheet and once more for SetSRC, which stores the new
    // reference.
    EXPECT_EQ(changes, 1);
    A->SetSRC(QStringLiteral("Sheet1!$C$9"));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(A->SRC(), QStringLiteral("Sheet1!$C$9"));
}

// --- takeoff calls --------------------------------------------------------------------------------------------------

TEST_F(AdapterTest, EachTakeoffRunsWithItsCaptionAndHandsBackItsQuantityOnlyOnOK)
{
    // One quantity takeoff: the caption the window must be run with, the action it gets, and the
    // adapter call under test.
    struct Case
    {
        const char *Caption;
        TTabletAction Action;
        std::function<int(TNXWAdvDigitizer_InterfaceOSM &, double &)> Call;
    };
    const Case cases[] = {
        {"Digitizer Control (Count)", taCount, [](auto &a, double &v) { return a.Digitize_Count(v); }},
        {"Digitizer Control (Section Length)", taSecLine, [](auto &a, double &v) { return a.Digitize_SecLength(v); }},
        {"Digitizer Control (Continuous Length)", taContLine,
         [](auto &a, double &v) { return a.Digitize_ContLength(v); }},
        {"Digitizer Control (Area)", taArea, [](auto &a, double &v) { return a.Digitize_Area(v); }},
    };
    A->SetHelpFile(QStringLiteral("/help/tally"));
    A->SetShowHint(false);
    // Runs while the window is up. It fills the current cell with 9 points and sets length and
    // area to distinct values, so each call's quantity shows which source it read: count 9, both
    // lengths 123.5, area 456.25.
    W->During = [](RecordingTakeoffWindow &w) {
        // The count is that of the cell's points.
        TNXWPointList *points = w.NXWDrawListOS1.CurrentList();
        points->Clear();
        for (int i = 0; i < 9; ++i)
            points->AddPoint(daPoint, {double(i), double(i)});
        w.NXWDrawListOS1.digLength = 123.5;
        w.NXWDrawListOS1.digArea = 456.25;
    };
    const double expected[] = {9, 123.5, 123.5, 456.25};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        // Each window result, 1, 2 or 3, is returned as is, but the quantity is written to out
        // only for 1.
        for (int result : {1, 2, 3}) {
            W->Runs.clear();
            W->Result = result;
            double out = -1;
            EXPECT_EQ(c.Call(*A, out), result);
            ASSERT_EQ(W->Runs.size(), 1u);
            EXPECT_EQ(W->Runs[0].Caption, QString::fromUtf8(c.Caption));
            EXPECT_EQ(W->Runs[0].Action, c.Action);
            EXPECT_EQ(out, result == 1 ? expected[i] : -1) << c.Caption << " " << result;
            // The help file and hint setting are handed to the window before each run.
            EXPECT_EQ(W->HelpFile, QStringLiteral("/help/tally"));
            EXPECT_FALSE(W->ShowHint);
        }
        // No usable drawing: refused without showing the window.
        W->Runs.clear();
        // With no loaded drawing, each call answers 2 and neither runs the window nor writes out.
        W->Loaded = false;
        double out = -1;
        EXPECT_EQ(c.Call(*A, out), 2);
        EXPECT_TRUE(W->Runs.empty());
        EXPECT_EQ(out, -1);
        W->Loaded = true;
    }
}

// Re-entry while a takeoff is showing: nested calls are refused, and the outer call still finishes
// normally.
TEST_F(AdapterTest, ACallWhileTheWindowShowsIsRefusedAndLeavesTheRunningTakeoff)
{
    W->Result = 1;
    double inner = -1;
    int innerResult = 0;
    W->During = [&](RecordingTakeoffWindow &w) {
        // Stops recursion if a nested call ran the window anyway; the Runs check below would then
        // fail.
        if (w.Runs.size() > 1)
            return;
        // The window is shown so the adapter sees it as busy for the nested calls that follow.
        w.show();
        innerResult = A->Digitize_Count(inner);
        int units = 2;
        QString s;
        double f = 0, k = 0;
        EXPECT_EQ(A->Digitize_Scale_N(units, s, f, k), 3);
        EXPECT_FALSE(A->Digitize_OpenDrawingFile(QStringLiteral("/plans/other.tif"), 1, false));
        w.hide();
    };
    A->SetUnits(1);
    double area = -1;
    EXPECT_EQ(A->Digitize_Area(area), 1);
    // The nested count answered 3 and wrote nothing. Only the outer run was recorded, and the
    // refused open loaded nothing. Units and SRC are unchanged, so the refused calls did not
    // disturb the running takeoff's settings.
    EXPECT_EQ(innerResult, 3);
    EXPECT_EQ(inner, -1);
    EXPECT_EQ(W->Runs.size(), 1u);
    EXPECT_TRUE(W->Loads.isEmpty());
    EXPECT_EQ(A->Units(), 1);
    EXPECT_EQ(A->SRC(), QStringLiteral("Sheet1!$C$3"));
}

TEST_F(AdapterTest, ChangeScaleHandsTheHintsOverAndAnswersTheRescale)
{
    // Digitize_ChangeScale copies the adapter's hint setting into the window and, with a window
    // present, raises no message.
    A->SetShowHint(false);
    W->ShowHint = true;
    A->Digitize_ChangeScale();
    EXPECT_FALSE(W->ShowHint);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(AdapterTest, OpeningADrawingForAcceptanceOrDeskew)
{
    // One open: deskew or not, acceptance suppressed, load success, the window's result, the
    // expected answer, and the caption the window is run with.
    struct Case
    {
        bool Deskew, Suppressed, LoadOk;
        int Result;
        bool Expected;
        const char *Caption; // nullptr: the window is not shown
    };
    // A result of 1 accepts and 2 or 3 declines. With acceptance suppressed the open answers true
    // without showing the window, even though the result would be 2. A failed load answers false
    // and never shows it. Note the two spaces in the captions.
    const Case cases[] = {
        {false, false, true, 1, true, "Digitizer Control  (Open Drawing)"},
        {false, false, true, 2, false, "Digitizer Control  (Open Drawing)"},
        {true, false, true, 1, true, "Digitizer Control  (Rotate/Deskew Drawing)"},
        {true, false, true, 3, false, "Digitizer Control  (Rotate/Deskew Drawing)"},
        {false, true, true, 2, true, nullptr},
        {false, false, false, 1, false, nullptr},
    };
    for (const Case &c : cases) {
        W->Runs.clear();
        W->Loads.clear();
        W->FullSizeRestores = 0;
        W->SuppressAcceptDrawing = c.Suppressed;
        W->LoadOk = c.LoadOk;
        W->Result = c.Result;
        // The wait cursor is pushed here so the next check can show that the call leaves no
        // override cursor, not even this one.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        EXPECT_EQ(A->Digitize_OpenDrawingFile(QStringLiteral("/plans/a.tif"), 2, c.Deskew), c.Expected);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Each case attempts exactly one load, recorded as path#page. A full-size restore follows
        // only a successful load.
        EXPECT_EQ(W->Loads, QStringList{QStringLiteral("/plans/a.tif#2")});
        EXPECT_EQ(W->FullSizeRestores, c.LoadOk ? 1 : 0);
        if (c.Caption) {
            ASSERT_EQ(W->Runs.size(), 1u);
            EXPECT_EQ(W->Runs[0].Caption, QString::fromUtf8(c.Caption));
            EXPECT_EQ(W->Runs[0].Action, c.Deskew ? taRotateDeskew : taNone);
        } else {
            EXPECT_TRUE(W->Runs.empty());
        }
    }
}

// --- scale by a known distance -------------------------------------------------------------------------------------

// The scale measured by a known distance is named as the scale its factor is: a standard row only on its factor.
TEST_F(AdapterTest, ScaleByKnownDistanceNamesTheScaleItsFactorIs)
{
    struct Case
    {
        int Units;
        double Factor;
        const char *Scale;
    };
    // A factor within rounding of a standard row takes that row's name, as 96.03 does for 1/8".
    // Otherwise the name is built from the factor. Architectural divides by 12 to two places with
    // trailing zeros dropped: 88.79/12 = 7.399 gives "1\" = 7.4'", and 50/12 = 4.1667 gives
    // "4.17'". Metric 102 gives "1:102", engineering 930/12 = 77.5 gives "1:77.5", and 0 gives
    // "Nonstandard".
    const Case cases[] = {
        {1, 48, "1/4\""},
        {1, 96.03, "1/8\""},             // within the table's rounding
        {1, 88.79, "1\" = 7.4'"},        // an AutoScaled plan near 1/8"
        {1, 59.46, "1\" = 4.96'"},       // near 3/16"
        {1, 50, "1\" = 4.17'"},
        {2, 100, "1:100"},
        {2, 102, "1:102"},
        {3, 900, "1:75"},
        {3, 930, "1:77.5"},              // engineering: feet to the inch
        {3, 0, "Nonstandard"},
    };
    for (const Case &c : cases) {
        // The window's run sets the measured factor and skew; the call must hand both back, with
        // the units unchanged and the scale caption and action.
        W->During = [&](RecordingTakeoffWindow &w) {
            w.NXWDrawListOS1.SetFactor(c.Factor);
            w.SetSkew(0.25);
        };
        int units = c.Units;
        QString scale = QStringLiteral("unchanged");
        double factor = -1, skew = -1;
        EXPECT_EQ(A->Digitize_Scale_N(units, scale, factor, skew), 1);
        EXPECT_EQ(scale, QString::fromUtf8(c.Scale)) << c.Units << " " << c.Factor;
        EXPECT_EQ(factor, c.Factor);
        EXPECT_EQ(skew, 0.25);
        EXPECT_EQ(units, c.Units);
        EXPECT_EQ(W->Runs.back().Caption, QStringLiteral("Digitizer Control (Scale)"));
        EXPECT_EQ(W->Runs.back().Action, taScale);
    }
}

TEST_F(AdapterTest, ScaleRunsOnNoCellWithBothShortcutsClearedAndAlwaysRestored)
{
    // Gives both actions known keys, so their clearing during the run and their return afterwards
    // can be told apart.
    W->actDeleteLast->setShortcut(QKeySequence(Qt::Key_Backspace));
    // Enter, Return and keypad Enter all close an area; each key comes back.
    const QList<QKeySequence> closeKeys{QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter),
                                        QKeySequence(Qt::KeypadModifier | Qt::Key_Enter)};
    W->actCloseArea_EndLine->setShortcuts(closeKeys);
    QString srcDuring;
    // Seeded with Key_A, so an During that never ran would fail the isEmpty checks rather than
    // pass them.
    QList<QKeySequence> deleteDuring{QKeySequence(Qt::Key_A)}, closeDuring{QKeySequence(Qt::Key_A)};
    W->During = [&](RecordingTakeoffWindow &w) {
        srcDuring = w.NXWDrawListOS1.SRC();
        deleteDuring = w.actDeleteLast->shortcuts();
        closeDuring = w.actCloseArea_EndLine->shortcuts();
    };
    for (int result : {1, 2, 3}) {
        W->Result = result;
        int units = 1;
        QString scale = QStringLiteral("kept");
        double factor = -1, skew = -1;
        EXPECT_EQ(A->Digitize_Scale_N(units, scale, factor, skew), result);
        // During every scale run the draw list's reference is "**", meaning no cell, and both
        // shortcuts are empty. Afterwards every key returns, including all three close keys.
        EXPECT_EQ(srcDuring, QStringLiteral("**"));
        EXPECT_TRUE(deleteDuring.isEmpty());
        EXPECT_TRUE(closeDuring.isEmpty());
        EXPECT_EQ(W->actDeleteLast->shortcut(), QKeySequence(Qt::Key_Backspace));
        EXPECT_EQ(W->actCloseArea_EndLine->shortcuts(), closeKeys);
        // On a declined scale, the scale text and factor are left as the caller passed them.
        if (result != 1) {
            EXPECT_EQ(scale, QStringLiteral("kept"));
            EXPECT_EQ(factor, -1);
        }
    }
    // Also when the takeoff raises.
    W->During = [](RecordingTakeoffWindow &) { throw std::runtime_error("window failed"); };
    int units = 1;
    QString scale;
    double factor = 0, skew = 0;
    EXPECT_THROW(A->Digitize_Scale_N(units, scale, factor, skew), std::runtime_error);
    EXPECT_EQ(W->actDeleteLast->shortcut(), QKeySequence(Qt::Key_Backspace));
    EXPECT_EQ(W->actCloseArea_EndLine->shortcuts(), closeKeys);
}

// The window writes its settings as it closes, which it does before the scale's keys come back: what it writes is
// the estimator's keys, not the none the scale ran with.
TEST_F(AdapterTest, TheKeysAScalePutsAsideAreSavedAsTheyWere)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("takeoff.ini"));
    // A temporary settings file, whose saved keys are restored into the actions. Both keys must be
    // nonzero, so a save of cleared keys would show as a mismatch.
    W->SetINIFile(ini);
    W->RestoreWindowSettings();
    const TShortCut closeKey = W->actCloseArea_EndLine->ShortCut(), deleteKey = W->actDeleteLast->ShortCut();
    ASSERT_NE(closeKey, 0);
    ASSERT_NE(deleteKey, 0);
    // The window saves while the keys are cleared. For both an accepted and a declined scale, the
    // file must still hold the original keys.
    W->During = [](RecordingTakeoffWindow &w) { w.SaveWindowSettings(); };
    int units = 1;
    QString scale;
    double factor = 0, skew = 0;
    for (int result : {1, 2}) {
        W->Result = result;
        A->Digitize_Scale_N(units, scale, factor, skew);
        const TMemIniFile saved(ini);
        const QString keys = QStringLiteral("Keyboard Shortcuts");
        EXPECT_EQ(saved.ReadInteger(keys, QStringLiteral("&Close Area/End Line Shortcut"), -1), closeKey) << result;
        EXPECT_EQ(saved.ReadInteger(keys, QStringLiteral("&Delete Last Point Shortcut"), -1), deleteKey) << result;
    }
}

// --- stored texts and drawings -------------------------------------------------------------------------------------

TEST_F(AdapterTest, ClearRecordsAndAppendRebuildTheProject)
{
    // Clear leaves no drawings and an update type of 0. Loading a path and a file then creates one
    // drawing record, whose info text is not empty.
    A->Clear();
    EXPECT_EQ(A->DrawingCount(), 0);
    EXPECT_EQ(W->DwgFileUpdateType(), 0);
    A->LoadPathInfo(QStringLiteral("/plans/"));
    A->SetFileNamePaged(QStringLiteral("/plans/plan.tif"), 1);
    ASSERT_EQ(A->DrawingCount(), 1);
    const QString record = A->getDrawingInfo(0);
    EXPECT_FALSE(record.isEmpty());
    // "(None)" and an empty name make nothing current.
    A->SetFileNamePaged(QStringLiteral("(None)"), 1);
    A->SetFileNamePaged(QString(), 1);
    EXPECT_EQ(A->DrawingCount(), 1);

    // A drawing header line, one cell line keyed C5, then its point lines. Appending it gives
    // drawing 0 one cell, and once SRC names that cell its points are in compressDrawing.
    const QString body = QStringLiteral("1,=1,1/4\",48,4,OS\r\n"
                                        "2,C5=0,100,0,100,255,5,2,0,7,0,1/4\",48,2,RFU,,,-1.000,,,,,,0,,0,0,0,1,,1,3,"
                                        "1,FF,,0,0,0,1,0,0,,0,4\r\n"
                                        "3,1,0,0\r\n3,3,100,0\r\n3,3,100,100\r\n3,3,0,100\r\n3,4,0,0\r\n");
    // The control hands over the cell's key, not the whole reference.
    A->Append(body, QStringLiteral("C5"));
    EXPECT_EQ(A->getCellCount(0), 1);
    A->SetSRC(QStringLiteral("Sheet1!C5"));
    EXPECT_TRUE(A->compressDrawing().contains(QStringLiteral("3,3,100,100")));
    // An empty text removes the cell.
    A->Append(QString(), QStringLiteral("C5"));
    EXPECT_EQ(A->getCellCount(0), 0);
    // An index with no drawing also counts 0 cells rather than failing.
    EXPECT_EQ(A->getCellCount(7), 0);
}

// A count of some 32,760 characters, the most a workbook cell takes, goes through the adapter and comes back whole.
TEST_F(AdapterTest, ACountNear32760CharactersComesBackWhole)
{
    // The cell line is built by the cell's own writer, so the body is one the adapter reads as a
    // count on drawing 0.
    TNXWCellInfoOS cell(kUnitsArchitectural);
    cell.CellRef = QStringLiteral("C5");
    cell.DrawingIndex = 0;
    cell.TabletAction = taCount;
    cell.Units = kUnitsArchitectural;
    cell.Scale = QStringLiteral("1/4\"");
    cell.Factor = 48;
    QString body = QStringLiteral("1,=1,1/4\",48,4,OS\r\n2,") + cell.MakeCellInfoString() + QStringLiteral("\r\n");
    // Point k's line differs from every other one: x = 1000 + k % 5000 and y = 2000 + k / 5000.
    // For example, k = 5001 gives "3,2,1001,2001".
    const auto pointLine = [](int k) {
        return QStringLiteral("3,2,%1,%2").arg(1000 + k % 5000).arg(2000 + k / 5000);
    };
    int points = 0;
    // Lines are added only while the line plus its CRLF keeps the body at or under 32,760. The
    // assert then makes sure it ends within 20 characters of that limit.
    while (body.size() + pointLine(points).size() + 2 <= 32760)
        body += pointLine(points++) + QStringLiteral("\r\n");
    ASSERT_GT(body.size(), 32740);
    A->Append(body, QStringLiteral("C5"));
    A->SetSRC(QStringLiteral("Sheet1!C5"));
    const QString stored = A->compressDrawing();
    const QStringList lines = stored.split(QStringLiteral("\r\n"));
    // The first, middle and last points survive, and the count of point lines matches, so none was
    // dropped or duplicated.
    for (const int k : {0, points / 2, points - 1})
        EXPECT_TRUE(lines.contains(pointLine(k))) << k;
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^3,2,\\d+,\\d+$"))).size(), points);

    // Handed back as the workbook stored it, it reads as the same takeoff.
    A->Append(stored, QStringLiteral("C5"));
    A->SetSRC(QStringLiteral("Sheet1!C5"));
    const QString again = A->compressDrawing();
    EXPECT_EQ(again.size(), stored.size());
    EXPECT_TRUE(again == stored);
}

// --- printing --------------------------------------------------------------------------------------------------------

TEST_F(AdapterTest, PrintMembersOutOfOrderAreReported)
{
    // Printing before PrintInitiate answers 1 and reports an internal error with Retry as its
    // default. PrintSetup throws instead, and appending or ending with no preview logs nothing.
    EXPECT_EQ(A->Digitize_Print({}), 1);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("Internal Error"));
    EXPECT_EQ(Messages[0].Text, QStringLiteral("Preview form not created."));
    EXPECT_EQ(Messages[0].Type, mtError);
    EXPECT_EQ(Messages[0].Default, mbRetry);
    try {
        A->PrintSetup();
        FAIL() << "no exception";
    } catch (const eInvalidCall &e) {
        EXPECT_STREQ(e.what(), "Preview form not created");
    }
    // Appending and ending without a preview change nothing.
    A->PrintAppend(QStringLiteral("1,=1"), QStringLiteral("C5"));
    A->PrintTerminate();
    EXPECT_TRUE(PreviewLog.isEmpty());
}

TEST_F(AdapterTest, PrintInitiateMakesOnePreviewAndSetupFillsIt)
{
    A->SetINIFile(QStringLiteral("/cfg/tally.ini"));
    A->SetUnits(1);
    A->SetScale(QStringLiteral("1/4\""));
    // The second PrintInitiate reuses the first preview. The preview gets the settings section and
    // file, metafile printing off, and ends with Initialize.
    A->PrintInitiate();
    A->PrintInitiate();
    EXPECT_EQ(PreviewsMade, 1);
    EXPECT_TRUE(PreviewLog.contains(QStringLiteral("INISection Print Preview")));
    EXPECT_TRUE(PreviewLog.contains(QStringLiteral("INIFile /cfg/tally.ini")));
    EXPECT_TRUE(PreviewLog.contains(QStringLiteral("PrintMetaFiles 0")));
    EXPECT_EQ(PreviewLog.last(), QStringLiteral("Initialize"));
    PreviewLog.clear();
    // PrintSetup starts by clearing the preview, then passes units, scale, factor, drawings and
    // style control. PrintAppend logs the reference and the text's length, so "abc" logs 3.
    A->PrintSetup();
    for (const char *line : {"PrintClear", "PrintUnits 1", "PrintScale 1/4\"", "PrintFactor 48", "DrawListUnits 1",
                             "AssignDrawings 1", "StyleControl"})
        EXPECT_TRUE(PreviewLog.contains(QString::fromUtf8(line))) << line;
    EXPECT_EQ(PreviewLog.first(), QStringLiteral("PrintClear"));
    A->PrintAppend(QStringLiteral("abc"), QStringLiteral("C5"));
    EXPECT_EQ(PreviewLog.last(), QStringLiteral("PrintAppend C5 3"));
    // PrintTerminate frees the preview and leaves none held.
    A->PrintTerminate();
    EXPECT_EQ(PreviewLog.last(), QStringLiteral("freed"));
    EXPECT_EQ(A->Preview(), nullptr);
}

TEST_F(AdapterTest, PrintOfADrawingThatCannotBeLoadedIsReportedAndTheWindowIsLeftAlone)
{
    A->PrintInitiate();
    // The load fails: the print still answers 1, reports the drawing's file name, frees the
    // preview and never shows it.
    LastPreview->LoadOk = false;
    EXPECT_EQ(A->Digitize_Print({}), 1);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("Print"));
    EXPECT_EQ(Messages[0].Text, QStringLiteral("Unable to load drawing file - ") + W->FileName() + QLatin1Char('.'));
    EXPECT_EQ(Messages[0].Type, mtError);
    EXPECT_EQ(PreviewLog.last(), QStringLiteral("freed"));
    EXPECT_FALSE(PreviewLog.contains(QStringLiteral("ShowModal")));
    EXPECT_EQ(A->Preview(), nullptr);
}

TEST_F(AdapterTest, PrintShowsThePreviewLendsTheRasterViewerAndKeepsTheChoices)
{
    A->SetReportTitle1(QStringLiteral("Bid set"));
    A->SetJob(QStringLiteral("Job 12"));
    A->PrintInitiate();
    // Choices made in the preview are copied back to the draw list after showing, while metafile
    // printing stays off.
    LastPreview->Compress = true;
    LastPreview->Style2nd = true;
    EXPECT_EQ(A->Digitize_Print({}), 1);
    EXPECT_TRUE(Messages.empty());
    for (const char *line : {"Job Job 12", "ReportTitle1 Bid set", "SRC Sheet1!$C$3", "SelectedViewer", "ShowModal"})
        EXPECT_TRUE(PreviewLog.contains(QString::fromUtf8(line))) << line;
    EXPECT_EQ(PreviewLog.last(), QStringLiteral("freed"));
    EXPECT_TRUE(W->NXWDrawListOS1.CompressPDF);
    EXPECT_TRUE(W->NXWDrawListOS1.PrintStyle_2nd);
    EXPECT_FALSE(W->NXWDrawListOS1.PrintMetaFiles);
}

// The raster viewer is lent exactly when the preview itself shows the drawing as a raster (its own draw list says
// how a DWF sheet is shown), and the preview takes the takeoff window's hint setting.
TEST_F(AdapterTest, PrintLendsTheRasterViewerWhenThePreviewShowsARasterAndPassesTheWindowsHints)
{
    // Each Digitize_Print frees its preview, so each pass makes a new one. The preview's hint
    // setting comes from the window (0), not from the adapter (1).
    for (bool raster : {false, true}) {
        SCOPED_TRACE(raster);
        A->SetShowHint(true);
        W->ShowHint = false;
        A->PrintInitiate();
        ASSERT_NE(LastPreview, nullptr);
        EXPECT_TRUE(PreviewLog.contains(QStringLiteral("ShowHint 0")));
        EXPECT_FALSE(PreviewLog.contains(QStringLiteral("ShowHint 1")));
        LastPreview->Raster = raster;
        EXPECT_EQ(A->Digitize_Print({}), 1);
        EXPECT_EQ(PreviewLog.contains(QStringLiteral("LEADViewer")), raster);
        EXPECT_TRUE(PreviewLog.contains(QStringLiteral("ShowModal")));
        PreviewLog.clear();
    }
}

TEST_F(AdapterTest, PrintFromTakeoffAppendsTheCellsAndRestoresTheTitles)
{
    A->SetReportTitle1(QStringLiteral("One"));
    A->SetReportTitle2(QStringLiteral("Two"));
    A->SetReportTitle3(QStringLiteral("Three"));
    QStringList cells = {QStringLiteral("C5"), QStringLiteral("C6")};
    // Hands out one queued cell per call, with the text "text of " plus its reference (10
    // characters for C5). Once the queue is empty, it leaves Text and Ref as given.
    const auto next = [&cells](QString &Text, QString &Ref) {
        if (cells.isEmpty())
            return;
        Ref = cells.takeFirst();
        Text = QStringLiteral("text of ") + Ref;
    };
    bool answer = false;
    // The title dialog changes ReportTitle1 before answering, so the tests can see whether that
    // change reached the preview and whether it was undone.
    A->OnExecuteTitleDialog = [&](int &Result, void *) {
        A->SetReportTitle1(QStringLiteral("Changed"));
        Result = answer ? 1 : 0;
    };
    // Declined: nothing printed, the preview stays until the next print.
    A->PrintFromTakeoff(next);
    // Declined: both cells were appended, nothing was shown, the preview is kept and title 1 is
    // back to "One".
    EXPECT_TRUE(PreviewLog.contains(QStringLiteral("PrintAppend C5 10")));
    EXPECT_TRUE(PreviewLog.contains(QStringLiteral("PrintAppend C6 10")));
    EXPECT_FALSE(PreviewLog.contains(QStringLiteral("ShowModal")));
    EXPECT_NE(A->Preview(), nullptr);
    EXPECT_EQ(A->ReportTitle1(), QStringLiteral("One"));
    // Accepted: printed with the changed title, then the titles are back.
    answer = true;
    cells = {QStringLiteral("C7")};
    PreviewLog.clear();
    // Accepted: the kept preview is reused (still one made), shown with the changed title, and the
    // titles are restored afterwards.
    A->PrintFromTakeoff(next);
    EXPECT_EQ(PreviewsMade, 1);
    EXPECT_TRUE(PreviewLog.contains(QStringLiteral("ReportTitle1 Changed")));
    EXPECT_TRUE(PreviewLog.contains(QStringLiteral("ShowModal")));
    EXPECT_EQ(A->ReportTitle1(), QStringLiteral("One"));
    EXPECT_EQ(A->ReportTitle3(), QStringLiteral("Three"));
    // A failure while appending: the titles come back all the same.
    cells = {QStringLiteral("C8")};
    A->PrintInitiate();
    // The new preview throws on append; the exception reaches the caller, yet title 2 is still
    // restored.
    LastPreview->ThrowOnAppend = true;
    A->OnExecuteTitleDialog = [&](int &, void *) { A->SetReportTitle2(QStringLiteral("Changed")); };
    A->SetReportTitle2(QStringLiteral("Two"));
    EXPECT_THROW(A->PrintFromTakeoff(next), std::runtime_error);
    EXPECT_EQ(A->ReportTitle2(), QStringLiteral("Two"));
}

TEST(AdapterPrint, TitleDialogAnswersTrueOnlyForOne)
{
    TNXWAdvDigitizer_InterfaceOSM a(nullptr, true);
    // With no handler set, the answer is false. Each handler is handed Result 0, and the call is
    // true only when the handler sets 1.
    EXPECT_FALSE(a.PrintTitleDialog());
    for (int r : {0, 1, 2, -1}) {
        a.OnExecuteTitleDialog = [r](int &Result, void *) {
            EXPECT_EQ(Result, 0);
            Result = r;
        };
        EXPECT_EQ(a.PrintTitleDialog(), r == 1);
    }
}

// --- setup -------------------------------------------------------------------------------------------------------------

TEST_F(AdapterTest, SetupOKTakesTheDialogsValuesAndCancelChangesNothing)
{
    A->SetReportTitle1(QStringLiteral("Before"));
    A->SetDefaultUnits(1);
    A->SetSuppressAutoscale(false);
    W->AlwaysSaveChanges = false;
    W->EnableTrace = true;
    W->FastMode = false;
    // Checks that the dialog opens with the adapter's title and the "Setup" section, then changes
    // every value, so either answer shows which values were taken.
    const auto change = [](TdlgAdvOSSetup_V4 &D) {
        EXPECT_EQ(D.ReportTitle1(), QStringLiteral("Before"));
        EXPECT_EQ(D.INISection(), QStringLiteral("Setup"));
        D.SetReportTitle1(QStringLiteral("After"));
        D.SetDefaultUnits(2);
        D.SetSuppressAutoscale(true);
        D.SetAlwaysSave(true);
        D.SetEnableTrace(false);
        D.SetFastMode(true);
        D.SetRubberbandWidth(3);
    };
    A->AnswerSetup = [&](TdlgAdvOSSetup_V4 &D) {
        change(D);
        return int(mrCancel);
    };
    // Cancel leaves the adapter's and the window's values as they were, and leaves no override
    // cursor.
    EXPECT_EQ(A->Digitize_Setup(), mrCancel);
    EXPECT_EQ(A->ReportTitle1(), QStringLiteral("Before"));
    EXPECT_EQ(A->DefaultUnits(), 1);
    EXPECT_FALSE(A->SuppressAutoscale());
    EXPECT_FALSE(W->AlwaysSaveChanges);
    EXPECT_TRUE(W->EnableTrace);
    EXPECT_FALSE(W->FastMode);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    A->AnswerSetup = [&](TdlgAdvOSSetup_V4 &D) {
        change(D);
        return int(mrOk);
    };
    // OK copies every changed value to the adapter or the window, including the rubber band width.
    EXPECT_EQ(A->Digitize_Setup(), mrOk);
    EXPECT_EQ(A->ReportTitle1(), QStringLiteral("After"));
    EXPECT_EQ(A->DefaultUnits(), 2);
    EXPECT_TRUE(A->SuppressAutoscale());
    EXPECT_TRUE(W->AlwaysSaveChanges);
    EXPECT_FALSE(W->EnableTrace);
    EXPECT_TRUE(W->FastMode);
    EXPECT_EQ(W->RubberbandWidth(), 3);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// OK with a settings file that cannot be written: every choice is taken for the session and the estimator hears why
// it will not last.
TEST_F(AdapterTest, SetupOKWhoseSettingsCannotBeWrittenKeepsTheChoicesAndSaysWhy)
{
    QTemporaryDir dir;
    // A plain file sits where the folder should be, so the settings path below cannot be written.
    QFile blocker(dir.filePath(QStringLiteral("not a folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString ini = dir.filePath(QStringLiteral("not a folder/settings.ini"));
    W->SetINIFile(ini);
    A->AnswerSetup = [](TdlgAdvOSSetup_V4 &D) {
        D.SetEnableTrace(false);
        D.SetRubberbandWidth(3);
        return int(mrOk);
    };
    // OK still applies the choices for the session and raises one error message that starts with
    // the path and has further text after it.
    EXPECT_EQ(A->Digitize_Setup(), mrOk);
    EXPECT_FALSE(W->EnableTrace);
    EXPECT_EQ(W->RubberbandWidth(), 3);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("Setup"));
    EXPECT_EQ(Messages[0].Type, mtError);
    EXPECT_TRUE(Messages[0].Text.startsWith(QStringLiteral("The settings could not be written to \"%1\".\n").arg(ini)))
        << Messages[0].Text.toStdString();
    EXPECT_GT(Messages[0].Text.size(), ini.size() + 40);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// An error that escapes one of the setup dialog's own handlers (its settings written as it closes) is told, with the
// dialog's caption, where the adapter's messages go.
TEST_F(AdapterTest, AnErrorInTheSetupDialogIsTold)
{
    A->AnswerSetup = [](TdlgAdvOSSetup_V4 &D) {
        // An exception passed to the application's handler while the dialog is up reaches the
        // adapter's message event with a caption and the exception's text.
        Application().HandleException(&D, Exception(QStringLiteral("Unable to write the settings.")));
        return int(mrCancel);
    };
    EXPECT_EQ(A->Digitize_Setup(), mrCancel);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_FALSE(Messages[0].Caption.isEmpty());
    EXPECT_EQ(Messages[0].Text, QStringLiteral("Unable to write the settings."));
    EXPECT_EQ(Messages[0].Type, mtError);
}

// The setup dialog's Edit Shortcuts opens the window's shortcut editor: a key changed there and confirmed is the
// action's, and the setup's OK writes it to the window's settings file.
TEST_F(AdapterTest, SetupsEditShortcutsChangesAKeyThatIsSaved)
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("settings.ini"));
    A->SetINIFile(settings);
    ASSERT_EQ(W->INIFile(), settings);
    const TShortCut f7 = 0x76;
    ASSERT_NE(W->actCircle->ShortCut(), f7);
    bool shown = false;
    A->AnswerSetup = [&](TdlgAdvOSSetup_V4 &D) {
        // Runs once the shortcut editor shows. It finds the "Circle" row, searching from row 1,
        // opens the change dialog, and confirms both dialogs.
        tvxltest::WhenShown<TdlgAdvShortcutEditor>([&](TdlgAdvShortcutEditor *f) {
            shown = true;
            int row = -1;
            for (int r = 1; r < f->vleShortCut->RowCount() && row < 0; ++r)
                if (f->vleShortCut->GetCellText(0, r) == QStringLiteral("Circle"))
                    row = r;
            EXPECT_GT(row, 0);
            f->vleShortCut->SetRow(row);
            tvxltest::WhenShown<TdlgAdvShortcutChange>([](TdlgAdvShortcutChange *d) {
                // Any checked modifier is unchecked first, so the key entered is plain F7.
                for (QAbstractButton *toggle : {d->btnCtrl, d->btnShift, d->btnAlt})
                    if (toggle->isChecked())
                        QTest::mouseClick(toggle, Qt::LeftButton);
                QTest::keyClick(d->edtShortcut, Qt::Key_F7);
                QTest::mouseClick(d->btnOK, Qt::LeftButton);
            });
            QTest::mouseClick(f->btnChange, Qt::LeftButton);
            QTest::mouseClick(f->btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(D.btnEditShortcuts, Qt::LeftButton);
        return int(mrOk);
    };
    EXPECT_EQ(A->Digitize_Setup(), mrOk);
    EXPECT_TRUE(shown);
    EXPECT_EQ(W->actCircle->ShortCut(), f7);
    const TMemIniFile saved(settings);
    // After the setup's OK, the new key is both the action's and saved under "Circle Shortcut" in
    // the adapter's settings file.
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Keyboard Shortcuts"), QStringLiteral("Circle Shortcut"), 0), f7);
}

TEST_F(AdapterTest, SetupThatRaisesAnswersThreeWithTheCursorBack)
{
    // A setup answer that throws makes Digitize_Setup answer 3, and no override cursor is left.
    A->AnswerSetup = [](TdlgAdvOSSetup_V4 &) -> int { throw std::runtime_error("dialog failed"); };
    EXPECT_EQ(A->Digitize_Setup(), 3);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
