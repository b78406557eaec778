// The host window a form without an owner belongs to: the window of the call that runs, else, outside a call, the
// window named last by a namer that is still there, else the window that was active.
#include "platform/vcl/form.h"
#include "platform/vcl/host_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <optional>

namespace {

QWindow *ownerOfAFormShownNow()
{
    TForm form;
    QWindow *owner = nullptr;
    bool shown = false;
    QTimer::singleShot(0, &form, [&] {
        shown = QTest::qWaitForWindowExposed(&form);
        owner = form.windowHandle() ? form.windowHandle()->transientParent() : nullptr;
        form.SetModalResult(mrOk);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_TRUE(shown);
    return owner;
}

TEST(HostWindow, AFormBelongsToTheCallsWindowElseToTheWindowNamedLastThatStands)
{
    QWidget active, first, second;
    for (QWidget *w : {&first, &second, &active}) {
        w->resize(200, 120);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    active.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    const int a = 1, b = 2; // two namers (controls)
    struct Case
    {
        const char *name;
        std::function<void()> step;
        std::optional<WId> call; // the window of the call that runs; none: outside a call
        QWidget *owner;
    };
    const Case cases[] = {
        {"nothing named", [] {}, std::nullopt, &active},
        {"named by one", [&] { hostwindow::Name(&a, first.winId()); }, std::nullopt, &first},
        {"named later by another", [&] { hostwindow::Name(&b, second.winId()); }, std::nullopt, &second},
        {"a call of a namer of none", [] {}, WId(0), &active},
        {"a call of the first", [] {}, first.winId(), &first},
        {"the later namer gone", [&] { hostwindow::Forget(&b); }, std::nullopt, &first},
        {"the first names none now", [&] { hostwindow::Name(&a, 0); }, std::nullopt, &active},
        {"named again", [&] { hostwindow::Name(&a, second.winId()); }, std::nullopt, &second},
        {"the first gone too", [&] { hostwindow::Forget(&a); }, std::nullopt, &active},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.step();
        QWindow *owner = nullptr;
        if (c.call) {
            const hostwindow::Scope call(*c.call);
            EXPECT_EQ(hostwindow::Current(), *c.call);
            owner = ownerOfAFormShownNow();
        } else {
            owner = ownerOfAFormShownNow();
        }
        EXPECT_EQ(owner, c.owner->windowHandle());
        active.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    }
    EXPECT_EQ(hostwindow::Current(), WId(0));
}

// A window to be active while forms are shown, so that a form that belongs to no named window has an owner to show.
struct ActiveWindow
{
    QWidget Widget;
    ActiveWindow()
    {
        Widget.resize(200, 120);
        Widget.show();
        Activate();
    }
    void Activate()
    {
        Widget.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Widget));
    }
};

// An id that names no window, never did or no longer does, fails nothing: the form is shown and belongs to the
// active window as if nothing were named, or (where the platform wraps any id, xcb) to a wrapper of that id, which the
// window manager finds no window for.
TEST(HostWindow, AnIdThatNamesNoWindowLeavesTheFormAsWithoutIt)
{
    WId gone = 0;
    {
        QWindow w;
        w.resize(50, 50);
        w.create();
        gone = w.winId();
    }
    ActiveWindow active;
    const int namer = 1;
    for (const WId id : {gone, WId(0x1FFFFFFE)}) {
        SCOPED_TRACE(id);
        hostwindow::Name(&namer, id);
        QWindow *wrapper = hostwindow::WindowFor(id);
        if (wrapper) {
            EXPECT_EQ(wrapper->type(), Qt::ForeignWindow);
            EXPECT_EQ(wrapper->winId(), id);
        }
        // Asked twice: the second time from what was made of the id the first time.
        for (int ask = 0; ask < 2; ++ask) {
            active.Activate();
            EXPECT_EQ(ownerOfAFormShownNow(), wrapper ? wrapper : active.Widget.windowHandle());
        }
    }
    hostwindow::Forget(&namer);
}

// The window of another program, named by its X11 id, owns the form shown outside a call; once that program is gone
// a form is still shown. Needs the xcb platform on a display, with xmessage and xwininfo (x11-utils).
TEST(HostWindow, AnotherProgramsWindowNamedByItsIdOwnsTheForm)
{
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs the xcb platform on a display (QT_QPA_PLATFORM=xcb DISPLAY=...); this runs on "
                     << QGuiApplication::platformName().toStdString();
    for (const char *tool : {"xmessage", "xwininfo"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (x11-utils)";
    const QString title = QStringLiteral("tvxl-host-frame-%1").arg(QCoreApplication::applicationPid());
    QProcess frame;
    frame.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), title, QStringLiteral("host frame")});
    ASSERT_TRUE(frame.waitForStarted());
    WId id = 0;
    const QRegularExpression idLine(QStringLiteral("Window id: (0x[0-9a-fA-F]+)"));
    for (int tries = 0; tries < 50 && !id; ++tries) {
        QProcess info;
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-name"), title});
        info.waitForFinished();
        const QRegularExpressionMatch m = idLine.match(QString::fromLatin1(info.readAllStandardOutput()));
        if (m.hasMatch())
            id = m.captured(1).toULongLong(nullptr, 16);
        else
            QTest::qWait(100);
    }
    ASSERT_NE(id, WId(0)) << "xwininfo found no window titled " << title.toStdString();

    ActiveWindow active;
    const int namer = 1;
    hostwindow::Name(&namer, id);
    QWindow *owner = ownerOfAFormShownNow();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->type(), Qt::ForeignWindow);
    EXPECT_EQ(owner->winId(), id);

    frame.kill();
    frame.waitForFinished();
    active.Activate();
    ownerOfAFormShownNow();
    hostwindow::Forget(&namer);
}

} // namespace
