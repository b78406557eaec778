#include "platform/vcl/form.h"

#include "platform/common/scope_guard.h"
#include "platform/vcl/application.h"
#include "platform/vcl/host_window.h"
#include "platform/vcl/interaction.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <map>

namespace {

// Posted after every show: platforms that activate no window (offscreen, some window managers) still give the form
// the one activation its set-up waits for.
const QEvent::Type kActivateFallback = static_cast<QEvent::Type>(QEvent::registerEventType());

// The window each form shown modally belongs to, kept until it is shown: showing a modal window can make its
// window handle anew, which would lose the transient parent given before.
std::map<const TForm *, QPointer<QWindow>> gShowOwners;

} // namespace

TForm::TForm(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

TForm::~TForm()
{
    gShowOwners.erase(this);
}

void TForm::SetBorderStyle(TFormBorderStyle style)
{
    fBorderStyle = style;
    const bool fixed = style == bsSingle || style == bsDialog || style == bsToolWindow;
    setSizeGripEnabled(!fixed && style != bsNone);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, fixed);
}

void TForm::SetFormStyle(TFormStyle style)
{
    fFormStyle = style;
    setWindowFlag(Qt::WindowStaysOnTopHint, style == fsStayOnTop);
}

int TForm::ShowModal()
{
    interaction::RequireInteractive();
    fModalResult = mrNone;
    // A window without an owner belongs to the window that was active (the host's), or to the host window the
    // running call named (a host in another process, or one that named a window of its own), unless one of the
    // control's own forms is active: the window manager keeps it above that window, and it is raised and activated
    // once shown, so that a host waiting for it never has it out of sight.
    if (!parentWidget()) {
        QWidget *active = QApplication::activeWindow();
        if (active == this || (active && !active->windowHandle()))
            active = nullptr;
        QWindow *owner = nullptr;
        if (active && (!hostwindow::Current() || qobject_cast<TForm *>(active)))
            owner = active->windowHandle();
        else if (!(owner = hostwindow::WindowFor(hostwindow::Current())) && active)
            owner = active->windowHandle();
        // A form shown again drops the owner of its last showing when none is known now.
        if (owner)
            winId();
        if (QWindow *own = windowHandle(); own && own != owner)
            own->setTransientParent(owner);
        gShowOwners[this] = owner;
    }
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) {
            raise();
            activateWindow();
        }
    });
    // Minimised while it waits, the form would leave the windows it blocks dead with nothing on screen to answer
    // where no task bar shows it: as soon as another window of the program comes forward it comes back over it.
    const QMetaObject::Connection comeBack =
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
            if (focus && isVisible() && isMinimized() && focus != windowHandle()) {
                setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
                show();
                raise();
                activateWindow();
            }
        });
    const tvxl::ScopeExit stopComingBack([&comeBack] { QObject::disconnect(comeBack); });
    {
        const tvxl::Temporarily<bool> modal(fInModal, true);
        exec();
    }
    if (fModalResult == mrNone)
        fModalResult = mrCancel;
    return fModalResult;
}

template <class F> void TForm::guarded(F &&handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        Application().HandleException(this, e);
    }
}

void TForm::HandleException(const QString &message)
{
    if (!interaction::Interactive())
        interaction::LogMessage(Caption(), message);
    qWarning().noquote() << objectName() << message;
}

bool TForm::closeQuery(TCloseAction *action)
{
    bool canClose = true;
    if (OnCloseQuery)
        guarded([&] { OnCloseQuery(canClose); });
    if (!canClose)
        return false;
    *action = caHide;
    if (OnClose)
        guarded([&] { OnClose(*action); });
    return *action != caNone;
}

void TForm::SetModalResult(int result)
{
    fModalResult = result;
    if (result == mrNone || !fInModal || !isVisible() || fClosing)
        return;
    fClosing = true;
    TCloseAction action = caHide;
    const bool close = closeQuery(&action);
    fClosing = false;
    if (!close) {
        fModalResult = mrNone;
        return;
    }
    QDialog::done(fModalResult);
}

void TForm::Close()
{
    if (fInModal) {
        SetModalResult(mrCancel);
        return;
    }
    if (fClosing || !isVisible())
        return;
    fClosing = true;
    TCloseAction action = caHide;
    const bool close = closeQuery(&action);
    fClosing = false;
    if (close)
        hide();
}

void TForm::done(int result)
{
    SetModalResult(result == mrNone ? mrCancel : result);
}

void TForm::accept()
{
    SetModalResult(mrOk);
}

void TForm::reject()
{
    SetModalResult(mrCancel);
}

void TForm::closeEvent(QCloseEvent *event)
{
    event->ignore();
    Close();
}

bool TForm::FormHelp(int)
{
    return false;
}

void TForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        guarded([this] { FormHelp(HelpContext); });
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip && !ShowHint)
        return true;
    return QDialog::eventFilter(watched, event);
}

void TForm::showEvent(QShowEvent *event)
{
    if (const auto owner = gShowOwners.find(this); owner != gShowOwners.end()) {
        if (QWindow *own = windowHandle(); own && owner->second && own != owner->second &&
                                           own->transientParent() != owner->second)
            own->setTransientParent(owner->second);
        gShowOwners.erase(owner);
    }
    if (!event->spontaneous()) {
        if (!fLoaded) {
            fLoaded = true;
            guarded([this] { Loaded(); });
        }
        for (QWidget *w : findChildren<QWidget *>())
            w->installEventFilter(this);
        fActivatedSinceShow = false;
        if (OnShow)
            guarded([this] { OnShow(); });
        QCoreApplication::postEvent(this, new QEvent(kActivateFallback));
    }
    QDialog::showEvent(event);
}

void TForm::activate()
{
    fActivatedSinceShow = true;
    if (OnActivate)
        guarded([this] { OnActivate(); });
}

void TForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        activate();
}

bool TForm::event(QEvent *event)
{
    if (event->type() == kActivateFallback) {
        if (isVisible() && !fActivatedSinceShow)
            activate();
        return true;
    }
    return QDialog::event(event);
}

