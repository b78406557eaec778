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
class QPushButton;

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

    // The widgets a form shows the run in, handed over once it has built them.
    struct Widgets {
        QProgressBar *Gauge = nullptr;
        QWidget *ProgressPanel = nullptr;
        QWidget *ButtonPanel = nullptr;
        QPushButton *Cancel = nullptr;
        QLabel *CancelLabel = nullptr;
    };
    void Attach(const Widgets &widgets) { fWidgets = widgets; }
    // Cancel pressed: the button gives way to the "Cancelling" line at once.
    void CancelClick();
    // Escape acts as Cancel while the button is there.
    void RejectAsCancel();
    bool CancelVisible() const { return !fWidgets.ButtonPanel->isHidden(); }
    // The button panel comes and goes with the form growing and shrinking by its height.
    void SetCancelVisible(bool visible);
    bool ProgressVisible() const { return !fWidgets.ProgressPanel->isHidden(); }
    void SetProgressVisible(bool visible);
    void SetProgressMax(int value);
    // Moves the gauge, processing events first when asked, then waits for the timer while UseTimer is set.
    void SetProgress(int value, bool processEvents);

private:
    QWidget *fForm;
    Widgets fWidgets;
    QTimer fTimer;
    bool fExecuting = false;
    bool fRunPosted = false;
    std::exception_ptr fFailure;
};

// What both busy forms answer from their TBusyRun fRun and gauge Gauge1. ProcessOnProgress: every progress step lets
// pending events through (the plain form has no theme timer doing it).
#define TVXL_BUSY_FORM_RUN(ProcessOnProgress)                                                                       \
    bool CancelPressed() const { return fRun.CancelPressed; }                                                       \
    void SetCancelPressed(bool value) { fRun.CancelPressed = value; }                                               \
    bool Executing() const { return fRun.Executing(); }                                                             \
    TNotifyEvent &OnExecute() { return fRun.OnExecute; }                                                            \
    bool UseTimer() const { return fRun.UseTimer; }                                                                 \
    void SetUseTimer(bool on) { fRun.UseTimer = on; }                                                               \
    QTimer *Timer1() { return fRun.Timer(); }                                                                       \
    bool CancelVisible() const { return fRun.CancelVisible(); }                                                     \
    void SetCancelVisible(bool visible) { fRun.SetCancelVisible(visible); }                                         \
    int Progress() const { return Gauge1->value(); }                                                                \
    void SetProgress(int value) { fRun.SetProgress(value, ProcessOnProgress); }                                     \
    int ProgressMax() const { return Gauge1->maximum(); }                                                           \
    void SetProgressMax(int value) { fRun.SetProgressMax(value); }                                                  \
    bool ProgressVisible() const { return fRun.ProgressVisible(); }                                                 \
    void SetProgressVisible(bool visible) { fRun.SetProgressVisible(visible); }                                     \
    /* Execute on a window already on screen asks it to run again (which aborts a running operation). */            \
    void PostRun() { fRun.PostRun(); }                                                                              \
    void RethrowFailure() { fRun.RethrowFailure(); }                                                                \
    void btnCancelClick() { fRun.CancelClick(); }

class TdlgAdvBusy : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TdlgAdvBusy(QWidget *parent = nullptr);

    bool ScreenCenter = true;
    TVXL_BUSY_FORM_RUN(false)
    QString StatusMessage() const;
    void SetStatusMessage(const QString &text);

    // What Execute does before every run: not executing, not cancelled, no status line.
    void Reset();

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
    void reject() override { fRun.RejectAsCancel(); }

protected:
    void FormActivate() override;
    void pnlButtonsResize() override;
    bool event(QEvent *event) override;

private:
    TBusyRun fRun;
};

// The form settings a busy component keeps, answers for while it has no form, and hands to its form at Execute.
struct TBusyFormSettings
{
    bool UseTimer = false;
    int ProgressMax = 0;
    int Progress = 0;
    bool ProgressVisible = false;
    bool CancelVisible = false;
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

    // Kept by the component and handed to the form, which answers for them while it exists.
    bool UseTimer() const { return fromForm(&TdlgAdvBusy::UseTimer, fKept.UseTimer); }
    void SetUseTimer(bool on) { toForm(&TdlgAdvBusy::SetUseTimer, fKept.UseTimer, on); }
    int ProgressMax() const { return fromForm(&TdlgAdvBusy::ProgressMax, fKept.ProgressMax); }
    void SetProgressMax(int value) { toForm(&TdlgAdvBusy::SetProgressMax, fKept.ProgressMax, value); }
    int Progress() const { return fromForm(&TdlgAdvBusy::Progress, fKept.Progress); }
    void SetProgress(int value) { toForm(&TdlgAdvBusy::SetProgress, fKept.Progress, value); }
    bool ProgressVisible() const { return fromForm(&TdlgAdvBusy::ProgressVisible, fKept.ProgressVisible); }
    void SetProgressVisible(bool visible) { toForm(&TdlgAdvBusy::SetProgressVisible, fKept.ProgressVisible, visible); }
    bool CancelVisible() const { return fromForm(&TdlgAdvBusy::CancelVisible, fKept.CancelVisible); }
    void SetCancelVisible(bool visible) { toForm(&TdlgAdvBusy::SetCancelVisible, fKept.CancelVisible, visible); }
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
    template <typename V> V fromForm(V (TdlgAdvBusy::*get)() const, V stored) const
    {
        return Form() ? (Form()->*get)() : stored;
    }
    template <typename V> void toForm(void (TdlgAdvBusy::*set)(V), V &stored, V value)
    {
        stored = value;
        if (Form())
            (Form()->*set)(value);
    }

    TBusyFormSettings fKept;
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
    TVXL_BUSY_FORM_RUN(true)
    QString StatusMessage() const;
    void SetStatusMessage(const QString &text);

    // Not executing, not cancelled, an empty status line; placed on the screen or over the main form.
    void Reset();

    void reject() override { fRun.RejectAsCancel(); }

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
    void SetUseTimer(bool on) { toForm(&TdlgBusy::SetUseTimer, fKept.UseTimer, on); }
    int ProgressMax() const { return fForm->ProgressMax(); }
    void SetProgressMax(int value) { toForm(&TdlgBusy::SetProgressMax, fKept.ProgressMax, value); }
    int Progress() const { return fForm->Progress(); }
    void SetProgress(int value) { toForm(&TdlgBusy::SetProgress, fKept.Progress, value); }
    bool ProgressVisible() const { return fForm->ProgressVisible(); }
    void SetProgressVisible(bool visible) { toForm(&TdlgBusy::SetProgressVisible, fKept.ProgressVisible, visible); }
    bool CancelVisible() const { return fForm->CancelVisible(); }
    void SetCancelVisible(bool visible) { toForm(&TdlgBusy::SetCancelVisible, fKept.CancelVisible, visible); }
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
    // Kept for the next Execute, which hands them to the form again, and given to the form now.
    template <typename V> void toForm(void (TdlgBusy::*set)(V), V &stored, V value)
    {
        stored = value;
        (fForm.get()->*set)(value);
    }

    QPointer<QWidget> fOwner;
    QString fDialogCaption = QStringLiteral("Calculating");
    TBusyFormSettings fKept;
    std::unique_ptr<TdlgBusy> fForm;
};
