/*
 * Tests the two busy-dialog components: TAdvBusyDialog, whose form is the themed TdlgAdvBusy, and
 * TBusyDialog, whose form is TdlgBusy. Execute shows the form and calls OnExecute with the form as
 * sender. The operation reports progress and status through the component and ends the window with
 * CloseDialog. BusyRunTest runs the behaviour both share as a typed test, and FormOf maps each
 * component to its form. The later suites cover the differences: the themed component frees its
 * form after each run and saves placement to an INI file, while the plain one keeps its form and
 * centres it on the screen or on the main form.
 */
#include "ui/busy_dialog.h"

#include "platform/ini/ini_file.h"
#include "platform/vcl/screen.h"
#include "support/modal.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>
#include <type_traits>

namespace {

using tvxltest::WhenShown;

// The form type each component shows.
template <class Dialog> struct FormOf;
template <> struct FormOf<TAdvBusyDialog>
{
    using type = TdlgAdvBusy;
};
template <> struct FormOf<TBusyDialog>
{
    using type = TdlgBusy;
};

// Both pairs run operations the same way; these tests drive each through a scripted operation.
template <class Dialog> class BusyRunTest : public ::testing::Test
{
protected:
    using Form = typename FormOf<Dialog>::type;

    // if constexpr keeps the SetINIFile call out of the plain component's instantiation. A 10 ms
    // timer interval keeps the timer-driven test short.
    BusyRunTest()
    {
        if constexpr (std::is_same_v<Dialog, TAdvBusyDialog>)
            dlg.SetINIFile(dir.filePath(u"TallyvaneXL.ini"_qs));
        dlg.TimerInterval = 10;
    }
    // OnExecute passes the shown form as an untyped sender; the cast matches the component this
    // fixture was built for.
    static Form *form(void *sender) { return static_cast<Form *>(sender); }
    // Keeps the window alive the way a long operation does, until the test's condition holds (or a generous limit
    // passes, so a broken window fails the test instead of hanging it).
    static void workUntil(Dialog &d, const std::function<bool()> &done)
    {
        const QDeadlineTimer limit(10000);
        int step = 0;
        // done is checked before each step. The loop relies on SetStatusMessage letting the window
        // handle its pending input, which is how a queued Cancel click or Escape reaches the form.
        while (!done() && !limit.hasExpired())
            d.SetStatusMessage(u"Step "_qs + QString::number(++step));
    }

    QTemporaryDir dir;
    Dialog dlg;
};

using BusyDialogs = ::testing::Types<TAdvBusyDialog, TBusyDialog>;
TYPED_TEST_SUITE(BusyRunTest, BusyDialogs);

// Execute with no OnExecute assigned throws eNoExecuteException, and Cancelled starts out false.
TYPED_TEST(BusyRunTest, WithoutAnOperationExecuteRaises)
{
    EXPECT_FALSE(this->dlg.Cancelled());
    try {
        this->dlg.Execute();
        ADD_FAILURE() << "no exception";
    } catch (const eNoExecuteException &e) {
        EXPECT_EQ(e.Message(), u"Busy Dialog OnExecute not assigned."_qs);
    }
}

// The operation must see the form visible and executing. After four SetProgress calls the bar
// reads 4, and CloseDialog hides the form before OnExecute returns.
TYPED_TEST(BusyRunTest, TheOperationRunsOnceInTheShownWindowAndCloseDialogEndsIt)
{
    using Form = typename TestFixture::Form;
    int runs = 0;
    bool shownWhileRunning = false;
    QString status;
    this->dlg.SetProgressMax(4);
    this->dlg.SetProgressVisible(true);
    this->dlg.OnExecute = [&](void *sender) {
        Form *f = TestFixture::form(sender);
        ++runs;
        shownWhileRunning = f->isVisible() && f->Executing();
        for (int i = 1; i <= 4; ++i)
            this->dlg.SetProgress(i);
        this->dlg.SetStatusMessage(u"Resizing image"_qs);
        status = f->Label3->text();
        EXPECT_EQ(f->Progress(), 4);
        EXPECT_TRUE(f->ProgressVisible());
        this->dlg.CloseDialog();
        EXPECT_FALSE(f->isVisible());
    };
    this->dlg.Execute();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(shownWhileRunning);
    EXPECT_EQ(status, u"Resizing image"_qs);
}

// Cancel does not close the window. It sets Cancelled, shows the waiting message and hides the
// button, and the window stays until the operation calls CloseDialog.
TYPED_TEST(BusyRunTest, CancelAsksTheOperationToStopAndTheWindowWaitsForIt)
{
    using Form = typename TestFixture::Form;
    this->dlg.SetCancelVisible(true);
    bool stillShown = false;
    QString cancelText;
    bool buttonHidden = false;
    WhenShown<Form>([](Form *f) { QTest::mouseClick(f->btnCancel, Qt::LeftButton); });
    this->dlg.OnExecute = [&](void *sender) {
        Form *f = TestFixture::form(sender);
        TestFixture::workUntil(this->dlg, [&] { return this->dlg.Cancelled(); });
        stillShown = f->isVisible();
        cancelText = f->lblCancel->isVisible() ? f->lblCancel->text() : QString();
        buttonHidden = f->btnCancel->isHidden();
        this->dlg.CloseDialog();
    };
    this->dlg.Execute();
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(cancelText, u"Cancelling. Please be patient."_qs);
    EXPECT_TRUE(buttonHidden);
}

// An exception from the operation hides the form with mrAbort, leaves Cancelled true, and
// propagates to the caller of Execute. The QPointer shows whether the form still exists
// afterwards.
TYPED_TEST(BusyRunTest, AFailingOperationEndsTheWindowWithAbortAndReachesTheCaller)
{
    using Form = typename TestFixture::Form;
    QPointer<Form> shown;
    this->dlg.OnExecute = [&](void *sender) {
        shown = TestFixture::form(sender);
        throw std::runtime_error("disk gone");
    };
    try {
        this->dlg.Execute();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "disk gone");
    }
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(shown->ModalResult(), mrAbort);
    EXPECT_TRUE(this->dlg.Cancelled());

    // The next run starts afresh: not cancelled, the operation runs again.
    bool cancelledAtStart = true;
    this->dlg.OnExecute = [&](void *) {
        cancelledAtStart = this->dlg.Cancelled();
        this->dlg.CloseDialog();
    };
    this->dlg.Execute();
    EXPECT_FALSE(cancelledAtStart);
}

// A nested Execute during the operation does not start a second run. It aborts the window, which
// then hides with mrAbort while the outer operation waits for that.
TYPED_TEST(BusyRunTest, ExecuteWhileTheOperationRunsAbortsTheWindow)
{
    using Form = typename TestFixture::Form;
    int runs = 0;
    QPointer<Form> shown;
    this->dlg.OnExecute = [&](void *sender) {
        ++runs;
        shown = TestFixture::form(sender);
        // Something inside the processed events asks for the window again.
        this->dlg.Execute();
        TestFixture::workUntil(this->dlg, [&] { return !shown->isVisible(); });
    };
    this->dlg.Execute();
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(shown->ModalResult(), mrAbort);
}

// With the timer on, each SetProgress waits for one timeout of Timer1. So nine timeouts have fired
// before the tenth step and ten after it.
TYPED_TEST(BusyRunTest, WithTheTimerEveryProgressStepWaitsForIt)
{
    using Form = typename TestFixture::Form;
    int fired = 0;
    int firedBeforeLastStep = -1;
    this->dlg.SetUseTimer(true);
    this->dlg.SetProgressMax(10);
    this->dlg.OnExecute = [&](void *sender) {
        Form *f = TestFixture::form(sender);
        EXPECT_EQ(f->Timer1()->interval(), 10);
        // The timer belongs to the form, reached through the sender, so the counter is connected
        // inside the operation.
        QObject::connect(f->Timer1(), &QTimer::timeout, [&] { ++fired; });
        for (int i = 1; i <= 10; ++i) {
            if (i == 10)
                firedBeforeLastStep = fired;
            this->dlg.SetProgress(i);
        }
        this->dlg.CloseDialog();
    };
    this->dlg.Execute();
    EXPECT_EQ(firedBeforeLastStep, 9);
    EXPECT_EQ(fired, 10);
}

// Escape sets Cancelled rather than closing the window. Afterwards only the plain component still
// reports Cancelled: the themed one frees its form on CloseDialog and reads false without it.
TYPED_TEST(BusyRunTest, EscapeCancelsInsteadOfClosing)
{
    using Form = typename TestFixture::Form;
    this->dlg.SetCancelVisible(true);
    bool stillShown = false;
    WhenShown<Form>([](Form *f) { QTest::keyClick(f, Qt::Key_Escape); });
    this->dlg.OnExecute = [&](void *sender) {
        TestFixture::workUntil(this->dlg, [&] { return this->dlg.Cancelled(); });
        stillShown = TestFixture::form(sender)->isVisible();
        this->dlg.CloseDialog();
    };
    this->dlg.Execute();
    EXPECT_TRUE(stillShown);
    const bool formKept = std::is_same_v<TypeParam, TBusyDialog>;
    EXPECT_EQ(this->dlg.Cancelled(), formKept);
}

// The height is read right after each change. Hiding the cancel panel makes the form 49 pixels
// shorter, and showing it again restores the first height.
TYPED_TEST(BusyRunTest, TheCancelPanelGrowsAndShrinksTheWindow)
{
    using Form = typename TestFixture::Form;
    int heights[3] = {};
    bool shown[3] = {};
    this->dlg.OnExecute = [&](void *sender) {
        Form *f = TestFixture::form(sender);
        for (int i = 0; i < 3; ++i) {
            this->dlg.SetCancelVisible(i != 1);
            heights[i] = f->height();
            shown[i] = f->CancelVisible();
        }
        this->dlg.CloseDialog();
    };
    this->dlg.Execute();
    EXPECT_EQ(heights[0] - heights[1], 49);
    EXPECT_EQ(heights[2], heights[0]);
    EXPECT_TRUE(shown[0]);
    EXPECT_FALSE(shown[1]);
    EXPECT_TRUE(shown[2]);
}

// --- the themed pair ---------------------------------------------------------------------------------------------

class AdvBusyTest : public ::testing::Test
{
protected:
    AdvBusyTest() { dlg.SetINIFile(dir.filePath(u"TallyvaneXL.ini"_qs)); }
    QTemporaryDir dir;
    TAdvBusyDialog dlg;
};

// Before Execute the themed component has no form. Status and cancel state are dropped and read
// empty, while the progress values are kept by the component itself.
TEST_F(AdvBusyTest, WithoutAFormStatusAndCancelledReadEmpty)
{
    dlg.SetStatusMessage(u"ignored"_qs);
    dlg.SetCancelled(true);
    EXPECT_EQ(dlg.StatusMessage(), QString());
    EXPECT_FALSE(dlg.Cancelled());
    dlg.SetProgressMax(7);
    dlg.SetProgress(3);
    EXPECT_EQ(dlg.ProgressMax(), 7);
    EXPECT_EQ(dlg.Progress(), 3);
}

// CloseDialog frees the form at once, so Form() is null inside the operation right after it. Each
// Execute builds a new form, and the QPointers confirm both forms are destroyed.
TEST_F(AdvBusyTest, CloseDialogFreesTheFormAndTheNextExecuteBuildsANewOne)
{
    QList<QPointer<TdlgAdvBusy>> forms;
    dlg.OnExecute = [&](void *sender) {
        forms.append(static_cast<TdlgAdvBusy *>(sender));
        EXPECT_EQ(dlg.Form(), sender);
        dlg.CloseDialog();
        EXPECT_EQ(dlg.Form(), nullptr);
        EXPECT_FALSE(dlg.Cancelled());
    };
    EXPECT_TRUE(dlg.Execute());
    EXPECT_TRUE(dlg.Execute());
    ASSERT_EQ(forms.size(), 2);
    EXPECT_TRUE(forms[0].isNull());
    EXPECT_TRUE(forms[1].isNull());
}

// An empty status message hides the status label instead of showing a blank line.
TEST_F(AdvBusyTest, AnEmptyStatusHidesTheStatusLine)
{
    bool visible[2] = {};
    dlg.OnExecute = [&](void *sender) {
        auto *f = static_cast<TdlgAdvBusy *>(sender);
        dlg.SetStatusMessage(u"Converting page 1"_qs);
        visible[0] = f->Label3->isVisible();
        dlg.SetStatusMessage(QString());
        visible[1] = f->Label3->isVisible();
        dlg.CloseDialog();
    };
    dlg.Execute();
    EXPECT_TRUE(visible[0]);
    EXPECT_FALSE(visible[1]);
}

// The styler's theme reaches the form and the outer group's border colour, and the form stays on
// top. At 96 dpi the 454 x 307 design size centres at (733, 386): 1466 / 2 = 733 and 773 / 2 drops
// to 386. That left edge is saved under dlgAdvBusy.
TEST_F(AdvBusyTest, TheWindowIsThemedAndKeepsItsPlacement)
{
    const TScreenOverride screen({QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
    TAdvFormStyler styler(nullptr);
    styler.SetStyle(tsOffice2016Black);
    dlg.SetFormStyler(&styler);
    dlg.Caption = u"Opening drawings"_qs;
    QRect placed;
    QString caption;
    bool buttonsBelow = false;
    dlg.SetCancelVisible(true);
    dlg.OnExecute = [&](void *sender) {
        auto *f = static_cast<TdlgAdvBusy *>(sender);
        // The wait lets the first placement move the window away from the origin before its
        // position is read.
        EXPECT_TRUE(QTest::qWaitFor([&] { return f->pos() != QPoint(0, 0); }, 2000));
        placed = QRect(f->pos(), f->size());
        caption = f->Caption();
        buttonsBelow = f->pnlButtons->geometry().top() >= f->pnlDlgMain->geometry().bottom();
        EXPECT_EQ(f->Theme(), tsOffice2016Black);
        EXPECT_EQ(f->gbxOuter->BorderColor(), StyleFormColor(tsOffice2016Black));
        EXPECT_EQ(f->windowFlags() & Qt::WindowStaysOnTopHint, Qt::WindowStaysOnTopHint);
        dlg.CloseDialog();
    };
    dlg.Execute();
    // First show: the design size centred on the screen.
    EXPECT_EQ(placed, QRect(733, 386, 454, 307));
    EXPECT_EQ(caption, u"Opening drawings"_qs);
    EXPECT_TRUE(buttonsBelow);
    const TMemIniFile file(dir.filePath(u"TallyvaneXL.ini"_qs));
    EXPECT_EQ(file.ReadInteger(u"dlgAdvBusy"_qs, u"Left"_qs, -1), 733);
}

// --- the plain pair ----------------------------------------------------------------------------------------------

TEST(PlainBusy, KeepsItsFormAndPlacesItOnTheScreenOrOverTheMainForm)
{
    // The plain form exists before Execute and is reused on every run. ScreenCenter true centres
    // the 396 x 225 form on the screen at (762, 427). False centres it on the main form at (100,
    // 100, 800 x 600), giving (302, 287). Both use integer division.
    const TScreenOverride screen({QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
    QWidget mainForm;
    mainForm.setGeometry(100, 100, 800, 600);
    SetApplicationMainForm(&mainForm);
    TBusyDialog dlg;
    dlg.SetCancelVisible(true);
    dlg.SetDialogCaption(u"Resizing"_qs);
    QPoint at;
    QString caption;
    bool statusShown = false;
    dlg.OnExecute = [&](void *sender) {
        auto *f = static_cast<TdlgBusy *>(sender);
        at = f->pos();
        caption = f->Caption();
        // On this form the status label is visible even while its text is empty.
        statusShown = f->Label3->isVisible() && f->Label3->text().isEmpty();
        dlg.CloseDialog();
    };
    const struct {
        bool screenCentre;
        QPoint expected;
    } cases[] = {
        {true, QPoint((1920 - 396) / 2, (1080 - 225) / 2)},
        {false, QPoint(100 + (800 - 396) / 2, 100 + (600 - 225) / 2)},
    };
    TdlgBusy *const form = dlg.Form();
    for (const auto &c : cases) {
        dlg.ScreenCenter = c.screenCentre;
        dlg.Execute();
        EXPECT_EQ(at, c.expected) << c.screenCentre;
        EXPECT_EQ(caption, u"Resizing"_qs);
        EXPECT_TRUE(statusShown);
        EXPECT_EQ(dlg.Form(), form);
        EXPECT_EQ(form->ModalResult(), mrOk);
    }
    // The main form is cleared before the local widget it points to goes out of scope.
    SetApplicationMainForm(nullptr);
}

} // namespace
