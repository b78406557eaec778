#pragma once
// The "Calculating" windows long operations run in. The owner's OnExecute handler is the operation: the window
// starts it from its own event queue once it is on screen, and the operation keeps the window alive by reporting
// progress and status (each report processes pending events) and by polling Cancelled. It ends the window with
// CloseDialog when it has finished, also when it fails. An exception out of the operation ends the window with
// mrAbort and reaches the caller of Execute.
//
// Two pairs work the same way: the themed TdlgAdvBusy shown through TAdvBusyDialog (base dialog, settings, theme),
// and the plain TdlgBusy owned by TBusyDialog for the viewers.

#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <exception>
#include <memory>
#include <vector>

#include "platform/common/exception.h"
#include "platform/vcl/notify_event.h"
#include "platform/vcl/window_message.h"
#include "ui/base_dialog.h"

class QLabel;

TVXL_DECLARE_EXCEPTION(eNoExecuteException);

// The message a busy window posts to itself to start the operation.
constexpr int WM_BUSY_RUN = WM_USER + 3;
// How long every progress step waits when UseTimer is set.
constexpr int BusyTimerInterval = 500;

// The animated hourglass of both windows; it runs while it is shown.
class TBusyHourGlass : public QWidget
{
    Q_OBJECT

public:
    explicit TBusyHourGlass(QWidget *parent = nullptr);
    int Frame() const { return fFrame; }
    bool Animating() const { return fTimer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer fTimer;
    int fFrame = 0;
};

// What both busy forms share: the run message, the executing and cancel flags, the operation's failure and the
// progress timer. A form embeds one and forwards its events to it.
class TBusyRun
{
public:
    explicit TBusyRun(QWidget *form);

    TNotifyEvent OnExecute;
    bool CancelPressed = false;
    bool UseTimer = false;
    // Never cleared while the form lives: a second run message ends the window.
    bool Executing() const { return fExecuting; }

    QTimer *Timer() { return &fTimer; }

    // Executing and cancel pressed cleared; the failure of an earlier run forgotten.
    void Reset();
    void PostRun();
    // Posts the run message unless one is waiting or the operation has started (activations can come in pairs).
    void PostRunOnce();
    // Handles the run message of form: True when event was it.
    bool HandleRun(QEvent *event, TForm *form);
    // Starts the timer and processes events until it has fired.
    void WaitForTimer();
    // The exception the operation ended with, raised again (for Execute once the window has closed).
    void RethrowFailure();

private:
    QWidget *fForm;
    QTimer fTimer;
    bool fExecuting = false;
    bool fRunPosted = false;
    std::exception_ptr fFailure;
};

class TdlgAdvBusy : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TdlgAdvBusy(QWidget *parent = nullptr);

    bool ScreenCenter = true;
    bool CancelPressed() const { return fRun.CancelPressed; }
    void SetCancelPressed(bool value) { fRun.CancelPressed = value; }
    bool Executing() const { return fRun.Executing(); }
    TNotifyEvent &OnExecute() { return fRun.OnExecute; }
    bool UseTimer() const { return fRun.UseTimer; }
    void SetUseTimer(bool on) { fRun.UseTimer = on; }
    QTimer *Timer1() { return fRun.Timer(); }

    bool CancelVisible() const { return !pnlButtons->isHidden(); }
    void SetCancelVisible(bool visible);
    int Progress() const { return Gauge1->value(); }
    void SetProgress(int value);
    int ProgressMax() const { return Gauge1->maximum(); }
    void SetProgressMax(int value);
    bool ProgressVisible() const { return !Panel1->isHidden(); }
    void SetProgressVisible(bool visible);
    QString StatusMessage() const;
    void SetStatusMessage(const QString &text);

    // What Execute does before every run: not executing, not cancelled, no status line.
    void Reset();
    // Execute on a window already on screen asks it to run again (which aborts a running operation).
    void PostRun() { fRun.PostRun(); }
    void RethrowFailure() { fRun.RethrowFailure(); }

    void btnCancelClick();

    TNXWAdvGroupBox *gbxOuter;
    TNXWAdvGroupBox *gbxHourGlass;
    TNXWAdvGroupBox *gbxStatus;
    TBusyHourGlass *ImageHourGlass;
    QLabel *Label1;
    QLabel *Label3;
    QLabel *lblCancel;
    QWidget *Panel1;
    QProgressBar *Gauge1;

    void PosSaverRestoring(void *Sender) override;
    // Escape asks the operation to stop, as the Cancel button does; it never takes the window from under it.
    void reject() override;

protected:
    void FormActivate() override;
    void pnlButtonsResize() override;
    bool event(QEvent *event) override;

private:
    TBusyRun fRun;
};

class TAdvBusyDialog : public TNXWAdvBasePanelDlgNP
{
public:
    explicit TAdvBusyDialog(QWidget *AOwner = nullptr);
    ~TAdvBusyDialog() override;

    // The operation; its Sender is the busy form.
    TNotifyEvent OnExecute;
    TFormStyle FormStyle = fsStayOnTop;
    bool ScreenCenter = true;
    int Tag = 0;
    // The progress timer's interval (ms) for forms created from now on.
    int TimerInterval = BusyTimerInterval;

    bool UseTimer() const;
    void SetUseTimer(bool on);
    int ProgressMax() const;
    void SetProgressMax(int value);
    int Progress() const;
    void SetProgress(int value);
    bool ProgressVisible() const;
    void SetProgressVisible(bool visible);
    bool CancelVisible() const;
    void SetCancelVisible(bool visible);
    // Empty and unsettable without a form.
    QString StatusMessage() const;
    void SetStatusMessage(const QString &text);
    // False and unsettable without a form.
    bool Cancelled() const;
    void SetCancelled(bool value);

    TdlgAdvBusy *Form() const { return static_cast<TdlgAdvBusy *>(Dialog()); }

    // Runs OnExecute in the window; always True. Raises eNoExecuteException without OnExecute, and what the
    // operation raised.
    bool Execute() override;
    // Ends the window with mrOk and frees it; the next Execute builds a new one.
    void CloseDialog();
    void FocusOnDialog();

private:
    bool fUseTimer = false;
    int fProgressMax = 0;
    int fProgress = 0;
    bool fProgressVisible = false;
    bool fCancelVisible = false;
    // A form CloseDialog let go of while Execute still runs its modal loop; freed when that loop has returned.
    std::vector<std::unique_ptr<TdlgAdvBaseNP>> fClosedForms;
    int fExecuting = 0;
};

class TdlgBusy : public TForm
{
    Q_OBJECT

public:
    explicit TdlgBusy(QWidget *parent = nullptr);

    bool ScreenCenter = true;
    bool CancelPressed() const { return fRun.CancelPressed; }
    void SetCancelPressed(bool value) { fRun.CancelPressed = value; }
    bool Executing() const { return fRun.Executing(); }
    TNotifyEvent &OnExecute() { return fRun.OnExecute; }
    bool UseTimer() const { return fRun.UseTimer; }
    void SetUseTimer(bool on) { fRun.UseTimer = on; }
    QTimer *Timer1() { return fRun.Timer(); }

    bool CancelVisible() const { return !Panel2->isHidden(); }
    void SetCancelVisible(bool visible);
    int Progress() const { return Gauge1->value(); }
    void SetProgress(int value);
    int ProgressMax() const { return Gauge1->maximum(); }
    void SetProgressMax(int value);
    bool ProgressVisible() const { return !Panel1->isHidden(); }
    void SetProgressVisible(bool visible);
    QString StatusMessage() const;
    void SetStatusMessage(const QString &text);

    // Not executing, not cancelled, an empty status line; placed on the screen or over the main form.
    void Reset();
    void PostRun() { fRun.PostRun(); }
    void RethrowFailure() { fRun.RethrowFailure(); }

    void btnCancelClick();
    void reject() override;

    QWidget *Panel1;
    QWidget *Panel2;
    QWidget *Panel4;
    QWidget *Panel5;
    QPushButton *btnCancel;
    QLabel *lblCancel;
    TBusyHourGlass *ImageHourGlass;
    QLabel *Label1;
    QLabel *Label3;
    QProgressBar *Gauge1;

protected:
    bool event(QEvent *event) override;

private:
    TBusyRun fRun;
};

class TBusyDialog
{
public:
    explicit TBusyDialog(QWidget *AOwner = nullptr);
    ~TBusyDialog();
    TBusyDialog(const TBusyDialog &) = delete;
    TBusyDialog &operator=(const TBusyDialog &) = delete;

    TNotifyEvent OnExecute;
    TFormStyle FormStyle = fsStayOnTop;
    bool ScreenCenter = true;
    int Tag = 0;
    // The progress timer's interval (ms), given to the form at Execute.
    int TimerInterval = BusyTimerInterval;

    QString DialogCaption() const { return fDialogCaption; }
    void SetDialogCaption(const QString &caption);
    bool UseTimer() const { return fForm->UseTimer(); }
    void SetUseTimer(bool on) { fUseTimer = on; fForm->SetUseTimer(on); }
    int ProgressMax() const { return fForm->ProgressMax(); }
    void SetProgressMax(int value);
    int Progress() const { return fForm->Progress(); }
    void SetProgress(int value);
    bool ProgressVisible() const { return fForm->ProgressVisible(); }
    void SetProgressVisible(bool visible);
    bool CancelVisible() const { return fForm->CancelVisible(); }
    void SetCancelVisible(bool visible);
    QString StatusMessage() const { return fForm->StatusMessage(); }
    void SetStatusMessage(const QString &text) { fForm->SetStatusMessage(text); }
    bool Cancelled() const { return fForm->CancelPressed(); }
    void SetCancelled(bool value) { fForm->SetCancelPressed(value); }

    TdlgBusy *Form() const { return fForm.get(); }

    // Runs OnExecute in the window. Raises eNoExecuteException without OnExecute, and what the operation raised.
    void Execute();
    // Ends the window with mrOk; the form stays for the next Execute.
    void CloseDialog();
    void FocusOnDialog();

private:
    QPointer<QWidget> fOwner;
    QString fDialogCaption = QStringLiteral("Calculating");
    bool fUseTimer = false;
    int fProgressMax = 0;
    int fProgress = 0;
    bool fProgressVisible = false;
    bool fCancelVisible = false;
    std::unique_ptr<TdlgBusy> fForm;
};
