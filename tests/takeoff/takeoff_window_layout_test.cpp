// The takeoff window as the estimator sees it while a takeoff runs on a plan: Close (OK) and Exit (Cancel) in sight
// and in one place whatever the kind, the scale and factor readable, the prompt saying what the mode asks. Each check
// runs on the test's own screen, and again in processes of their own on a 1366 x 768 screen at 200 % and on a
// 1920 x 1080 screen at 100 % (the ratio is fixed when the application starts).
#include "support/modal.h"
#include "support/quiet_takeoff_window.h"
#include "support/small_screen.h"
#include "sample_plan_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <tuple>

#include "core/drawing_list.h"
#include "fixtures/sample_plan.h"
#include "platform/uipack/toolbar.h"
#include "takeoff/os_takeoff_multi.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

namespace {

constexpr int kDpi = 50;

using TakeoffWindow = tvxltest::QuietTakeoffWindow;

// The widget's rectangle in the window as every parent up to the window leaves it.
QRect shownInWindow(const QWidget *w, const QWidget *window)
{
    QRect shown = w->rect();
    QPoint offset;
    for (const QWidget *c = w; c != window; c = c->parentWidget()) {
        offset += c->pos();
        shown &= c->parentWidget()->rect().translated(-offset);
    }
    return shown.translated(offset);
}

// The tool button of the window's own bars that runs the action, shown in the window (not in a compact window).
QToolButton *buttonOf(QWidget *window, QAction *action)
{
    for (QToolButton *b : window->findChildren<QToolButton *>())
        if (b->defaultAction() == action && b->window() == window)
            return b;
    return nullptr;
}

// The button is on screen in the window, whole, and not left beyond the end of a compact bar.
QString inSightFault(QWidget *window, QToolButton *b, const QString &name)
{
    if (!b)
        return name + QStringLiteral(" has no button in the window");
    if (!b->isVisibleTo(window))
        return name + QStringLiteral(" is hidden");
    const QRect shown = shownInWindow(b, window);
    if (shown.size() != b->size())
        return name + QStringLiteral(" is cut to %1 x %2 of %3 x %4")
                          .arg(shown.width())
                          .arg(shown.height())
                          .arg(b->width())
                          .arg(b->height());
    if (auto *bar = qobject_cast<TAdvToolBar *>(b->parentWidget());
        bar && bar->Compact() && !bar->ButtonAreaRect().contains(b->geometry()))
        return name + QStringLiteral(" is left to its bar's compact window");
    return {};
}

// As large as the owner asks on a large screen: the window fits itself to the screen it opens on.
class TakeoffWindowLayout : public SamplePlanWindowTest<TakeoffWindow, kDpi>
{
protected:
    void SetUp() override { showPlan({1728, 972}); }

    // Runs the takeoff of the kind on a cell of its own, calls look while the window is shown and leaves it.
    void during(TTabletAction Kind, const std::function<void(TakeoffWindow *)> &look)
    {
        W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$E$%1").arg(int(Kind)));
        bool looked = false;
        tvxltest::WhenShown<TfrmAdvOSTakeoffMulti>([&](TfrmAdvOSTakeoffMulti *w) {
            QCoreApplication::sendPostedEvents(w, WM_ShowToolWindows);
            QCoreApplication::processEvents();
            look(static_cast<TakeoffWindow *>(w));
            looked = true;
            w->actCancel->trigger();
        });
        W.StartFunction(QStringLiteral("Takeoff"), Kind);
        EXPECT_TRUE(looked);
    }
};

struct KindCase
{
    TTabletAction Kind;
    const char *Name;
};

const KindCase kKinds[] = {
    {taCount, "count"}, {taContLine, "continuous length"}, {taSecLine, "sectional length"}, {taArea, "area"}};

// Close (OK) and Exit (Cancel) are shown whole in the window for every kind of takeoff, and Close (OK) stands where
// it stood for the other kinds: the estimator's hand goes to one place to end a takeoff.
TEST_F(TakeoffWindowLayout, CloseAndExitAreInSightAndInOnePlaceForEveryKind)
{
    QRect firstClose;
    for (const KindCase &c : kKinds) {
        SCOPED_TRACE(c.Name);
        during(c.Kind, [&](TakeoffWindow *w) {
            QToolButton *close = buttonOf(w, w->actClose);
            QToolButton *exit = buttonOf(w, w->actCancel);
            for (const QString &fault : {inSightFault(w, close, QStringLiteral("Close (OK)")),
                                         inSightFault(w, exit, QStringLiteral("Exit (Cancel)"))})
                EXPECT_TRUE(fault.isEmpty()) << qPrintable(fault) << " in a window of " << w->width() << " x "
                                             << w->height();
            if (!close)
                return;
            const QRect at(close->mapTo(w, QPoint(0, 0)), close->size());
            if (firstClose.isNull())
                firstClose = at;
            EXPECT_EQ(at, firstClose);
        });
    }
}

// The scale and the factor of the drawing stand one above the other in the Scale bar while a takeoff runs: each shown
// whole, neither over the other.
TEST_F(TakeoffWindowLayout, TheScaleAndTheFactorAreReadableForEveryKind)
{
    for (const KindCase &c : kKinds) {
        SCOPED_TRACE(c.Name);
        during(c.Kind, [&](TakeoffWindow *w) {
            QLabel *scale = w->Label4, *factor = w->Label3;
            ASSERT_FALSE(scale->text().isEmpty());
            ASSERT_FALSE(factor->text().isEmpty());
            // A Scale bar folded behind its compact button on a short window leaves both to the status bar.
            if (scale->window() != w) {
                const QString status = w->sbInfo->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).value(3)->text();
                EXPECT_TRUE(status.contains(scale->text()) && status.contains(factor->text())) << qPrintable(status);
                return;
            }
            const QRect a = shownInWindow(scale, w), b = shownInWindow(factor, w);
            EXPECT_FALSE(a.intersects(b)) << qPrintable(scale->text()) << " over " << qPrintable(factor->text());
            for (QLabel *l : {scale, factor}) {
                const QRect shown = shownInWindow(l, w);
                EXPECT_GE(shown.width(), l->sizeHint().width()) << qPrintable(l->text());
                EXPECT_GE(shown.height(), l->fontMetrics().height()) << qPrintable(l->text());
            }
        });
    }
}

// The prompt under the drawing: what the mode now running asks for, never what an earlier takeoff asked.
TEST_F(TakeoffWindowLayout, ThePromptSaysWhatTheModeAsks)
{
    const auto prompt = [](TakeoffWindow *w) {
        return w->sbDigitizer->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).back()->text();
    };
    struct Case
    {
        TTabletAction Kind;
        const char *Name;
        QString Prompt;
    };
    const Case cases[] = {
        {taArea, "area", QStringLiteral("Select first point on perimeter of area.")},
        {taNone, "open drawing after an area", QString()},
        {taContLine, "continuous length", QStringLiteral("Select first point on line.")},
        {taCount, "count after a length", QStringLiteral("Select next point.")},
        {taNone, "open drawing after a count", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        during(c.Kind, [&](TakeoffWindow *w) { EXPECT_EQ(prompt(w), c.Prompt); });
    }
}

// A notice about the drawing just read stands beside its name in the room the name leaves: the status panels stay
// apart, and the first still begins with the name.
TEST_F(TakeoffWindowLayout, ANoticeAboutTheDrawingLeavesItsNameInSight)
{
    during(taArea, [&](TakeoffWindow *w) {
        const QString notice = QStringLiteral("Not shown: ") + QStringLiteral("a proxy entity of a kind not read, ").repeated(8);
        w->ShowNotice(Tiff, notice, 15000);
        w->ShowDrawingName(Tiff, 1, tv_CAD);
        QCoreApplication::processEvents();
        const QList<QLabel *> panels = w->sbInfo->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        ASSERT_GE(panels.size(), 4);
        EXPECT_TRUE(panels[0]->text().startsWith(QStringLiteral("Dwg: "))) << qPrintable(panels[0]->text());
        EXPECT_TRUE(panels[0]->text().contains(QStringLiteral("plan.tif"))) << qPrintable(panels[0]->text());
        for (qsizetype i = 0; i < panels.size(); ++i) {
            if (panels[i]->isHidden())
                continue;
            const QRect a = shownInWindow(panels[i], w);
            EXPECT_LE(panels[i]->fontMetrics().horizontalAdvance(panels[i]->text()), panels[i]->contentsRect().width())
                << "panel " << i << ": " << qPrintable(panels[i]->text());
            EXPECT_TRUE(w->rect().contains(a)) << "panel " << i;
            for (qsizetype j = i + 1; j < panels.size(); ++j) {
                if (!panels[j]->isHidden()) {
                    EXPECT_FALSE(a.intersects(shownInWindow(panels[j], w))) << "panels " << i << " and " << j;
                }
            }
        }
        w->ShowNotice(Tiff, QString(), 0);
    });
}

// The View bar names its choices: "Takeoff:" stands whole before All and Current, over neither of them, and each
// choice still takes its click, from the bar or from its compact window on a short window.
TEST_F(TakeoffWindowLayout, TheViewBarNamesItsChoicesAheadOfThem)
{
    for (const KindCase &c : kKinds) {
        SCOPED_TRACE(c.Name);
        during(c.Kind, [&](TakeoffWindow *w) {
            auto *label = qobject_cast<QLabel *>(w->atbView->LeadingControl());
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QStringLiteral("Takeoff:"));
            ASSERT_TRUE(label->isVisibleTo(w));
            const QRect at = shownInWindow(label, w);
            EXPECT_EQ(at.size(), label->size()) << "cut by its bar";
            EXPECT_GE(label->width(), label->sizeHint().width());
            // Current first: All is the choice a window starts with.
            for (const auto &[name, action, other] :
                 {std::tuple{"Current", w->actViewTakeoffCurrent, w->actViewTakeoffAll},
                  std::tuple{"All", w->actViewTakeoffAll, w->actViewTakeoffCurrent}}) {
                QToolButton *b = buttonOf(w, action);
                ASSERT_NE(b, nullptr) << name;
                if (inSightFault(w, b, QString::fromLatin1(name)).isEmpty()) {
                    const QRect button = shownInWindow(b, w);
                    EXPECT_FALSE(button.intersects(at)) << name;
                    EXPECT_TRUE(button.left() > at.right() || button.top() > at.bottom()) << name;
                    QTest::mouseClick(b, Qt::LeftButton);
                } else {
                    // Behind the bar's compact button, beside the label.
                    ASSERT_TRUE(w->atbView->Compact()) << name;
                    EXPECT_GT(shownInWindow(w->atbView->CompactButton(), w).left(), at.right()) << name;
                    w->atbView->ShowCompactWindow();
                    ASSERT_NE(w->atbView->CompactWindow(), nullptr);
                    QToolButton *copy = nullptr;
                    for (QToolButton *t : w->atbView->CompactWindow()->findChildren<QToolButton *>())
                        if (t->defaultAction() == action)
                            copy = t;
                    ASSERT_NE(copy, nullptr) << name;
                    QTest::mouseClick(copy, Qt::LeftButton);
                }
                EXPECT_TRUE(action->isChecked()) << name;
                EXPECT_FALSE(other->isChecked()) << name;
            }
        });
    }
}

void expectPassedInChild(const tvxltest::ChildRun &run, int tests)
{
    ASSERT_TRUE(run.Finished) << qPrintable(run.Output);
    EXPECT_EQ(run.ExitCode, 0) << qPrintable(run.Output);
    EXPECT_TRUE(run.Output.contains(QStringLiteral("[  PASSED  ] %1 test").arg(tests))) << qPrintable(run.Output);
}

const QString kOnEveryScreen = QStringLiteral("TakeoffWindowLayout.*");

TEST(TakeoffWindowLayoutScreens, OnA1366By768ScreenAtTwiceTheScale)
{
    if (tvxltest::AtTwiceTheScale() || tvxltest::OnTheLargeScreen())
        GTEST_SKIP() << "this is a process of its own";
    expectPassedInChild(tvxltest::RunOnTheSmallScreenAtTwiceTheScale(kOnEveryScreen), 5);
}

TEST(TakeoffWindowLayoutScreens, OnA1920By1080Screen)
{
    if (tvxltest::AtTwiceTheScale() || tvxltest::OnTheLargeScreen())
        GTEST_SKIP() << "this is a process of its own";
    expectPassedInChild(tvxltest::RunOnTheLargeScreen(kOnEveryScreen), 5);
}

} // namespace
