/*
 * Shows a busy window (animated hourglass, status line, optional progress gauge and optional
 * Cancel button) while an operation the caller supplies runs inside the window's modal loop. A
 * themed form built on the panel dialog and a plain stay-on-top form share their run logic through
 * TBusyRun, and each form has a wrapper whose Execute hands its settings over, shows the form
 * modally and then raises again any exception the operation threw. On activation the form posts a
 * run event to itself. Its event handler passes that event to TBusyRun, which calls the operation
 * once and stores any failure instead of letting it unwind through Qt. A successful run leaves the
 * window up until CloseDialog sets its modal result.
 */
#include "ui/busy_dialog.h"

#include "core/vocabulary.h"
#include "platform/common/scope_guard.h"
#include "platform/uipack/win_color.h"
#include "platform/vcl/align_layout.h"
#include "platform/vcl/screen.h"

#include <QCoreApplication>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Height of the Cancel button row; SetCancelVisible grows or shrinks the whole form by exactly
// this much.
constexpr int kButtonPanelHeight = 49;
// The frame index runs 0..7, and paintEvent divides by 7, so frame 0 shows all the sand on top and
// frame 7 shows it all below.
constexpr int kHourGlassFrames = 8;
// Shown in the Cancel button's place once it has been clicked.
const QString kCancelling = QStringLiteral("Cancelling. Please be patient.");

// Title bar only: the window cannot be closed by the user while the operation runs.
void noBorderIcons(QWidget *form)
{
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void setGaugeColour(QProgressBar *gauge, const QColor &colour)
{
    QPalette p = gauge->palette();
    p.setColor(QPalette::Highlight, colour);
    gauge->setPalette(p);
}

// A value outside the gauge's range moves it to the nearer end rather than being refused.
int clampToGauge(const QProgressBar *gauge, int value)
{
    // The std::max keeps the upper bound no lower than the lower one, as std::clamp requires. With
    // a gauge of 0..100, 150 becomes 100 and -5 becomes 0; with the initial 0..0 range every value
    // becomes 0.
    return std::clamp(value, gauge->minimum(), std::max(gauge->minimum(), gauge->maximum()));
}

// What a busy component gives its form before every run: placement and tag, which Reset places the form by, then
// the operation, the kept settings and the form style.
template <typename Component, typename Form>
void handOver(const Component &owner, const TBusyFormSettings &kept, Form *form)
{
    // ScreenCenter and Tag must be set before Reset, because TdlgBusy::Reset positions the window
    // by ScreenCenter. Reset also clears the previous run's state before the new operation is
    // assigned.
    form->ScreenCenter = owner.ScreenCenter;
    form->Tag = owner.Tag;
    form->Reset();
    form->OnExecute() = owner.OnExecute;
    // The maximum comes before the value so the clamp in SetProgress uses the new range. In the
    // other order, a kept progress of 40 against the old 0..0 range would become 0.
    form->SetProgressMax(kept.ProgressMax);
    form->SetProgress(kept.Progress);
    form->SetProgressVisible(kept.ProgressVisible);
    form->SetFormStyle(owner.FormStyle);
    // Besides showing or hiding the row, this brings back a pressable Cancel button and hides the
    // cancelling label for every run.
    form->SetCancelVisible(kept.CancelVisible);
    form->SetUseTimer(kept.UseTimer);
}

QLabel *centredLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TBusyHourGlass

TBusyHourGlass::TBusyHourGlass(QWidget *parent)
    : QWidget(parent)
{
    // At 150 ms per frame, one full fall of the sand takes 8 × 150 = 1.2 s.
    setFixedSize(64, 64);
    fTimer.setInterval(150);
    QObject::connect(&fTimer, &QTimer::timeout, this, [this] {
        fFrame = (fFrame + 1) % kHourGlassFrames;
        update();
    });
}

void TBusyHourGlass::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The animation timer runs only while the widget is shown: it starts here and stops in
    // hideEvent.
    fTimer.start();
}

void TBusyHourGlass::hideEvent(QHideEvent *event)
{
    fTimer.stop();
    QWidget::hideEvent(event);
}

void TBusyHourGlass::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inside the 64x64 widget the glass spans (14,6) to (50,58), a 36x52 box, so each bulb is 26
    // pixels high.
    const QRectF r = QRectF(rect()).adjusted(14, 6, -14, -6);
    const QPointF mid = r.center();
    // Sand runs from the upper bulb into the lower one over the frames.
    const double fall = static_cast<double>(fFrame) / (kHourGlassFrames - 1);
    const QColor sand(0xD8, 0xA8, 0x48);
    p.setPen(Qt::NoPen);
    p.setBrush(sand);
    // Height of the sand left in the upper bulb: 26 at frame 0 and 0 at frame 7.
    const double upper = (mid.y() - r.top()) * (1.0 - fall);
    // Shapes under half a pixel high are skipped rather than drawn as slivers.
    if (upper > 0.5) {
        // The width scales with the height (similar triangles), so the sand's sides stay on the
        // bulb's walls; the apex sits at the neck.
        const double half = (r.width() / 2) * upper / (mid.y() - r.top());
        p.drawPolygon(QPolygonF({QPointF(mid.x() - half, mid.y() - upper), QPointF(mid.x() + half, mid.y() - upper),
                                 mid}));
    }
    // The lower heap grows by the same fraction: its peak rises from the bottom and its base
    // widens to match.
    const double lower = (r.bottom() - mid.y()) * fall;
    if (lower > 0.5) {
        const double half = (r.width() / 2) * lower / (r.bottom() - mid.y());
        QPainterPath heap;
        heap.moveTo(r.left() + r.width() / 2 - half, r.bottom());
        heap.lineTo(mid.x(), r.bottom() - lower);
        heap.lineTo(r.left() + r.width() / 2 + half, r.bottom());
        heap.closeSubpath();
        p.drawPath(heap);
    }
    // The outline is drawn after the sand so it stays on top; the polygon traces two triangles
    // that meet at the neck.
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF({r.topLeft(), r.topRight(), mid, r.bottomRight(), r.bottomLeft(), mid}));
    p.drawLine(QPointF(r.left() - 4, r.top()), QPointF(r.right() + 4, r.top()));
    p.drawLine(QPointF(r.left() - 4, r.bottom()), QPointF(r.right() + 4, r.bottom()));
}

// ---------------------------------------------------------------------------------------------------------------
// TBusyRun

TBusyRun::TBusyRun(QWidget *form)
    : fForm(form)
{
    // Single-shot, so each WaitForTimer waits exactly one interval.
    fTimer.setSingleShot(true);
    fTimer.setInterval(BusyTimerInterval);
}

void TBusyRun::Reset()
{
    // A window on screen still runs its operation: only a window that is down starts afresh. Clearing the flag
    // under a running operation would let a second run message start the operation inside itself.
    if (!fForm->isVisible()) {
        fExecuting = false;
        fRunPosted = false;
    }
    // These are cleared on every Reset, even while the window is still running.
    CancelPressed = false;
    fFailure = nullptr;
}

void TBusyRun::PostRun()
{
    // Setting the flag before posting keeps PostRunOnce from queuing a second event before the
    // first is delivered; HandleRun clears it on delivery.
    fRunPosted = true;
    QCoreApplication::postEvent(fForm, new QEvent(MessageEventType(WM_BUSY_RUN)));
}

void TBusyRun::PostRunOnce()
{
    if (!fExecuting && !fRunPosted)
        PostRun();
}

bool TBusyRun::HandleRun(QEvent *event, TForm *form)
{
    // Any other event returns false, so the form's event() passes it on to its base class.
    if (event->type() != MessageEventType(WM_BUSY_RUN))
        return false;
    fRunPosted = false;
    // A run event that finds the operation still running ends the window with mrAbort instead of
    // nesting a second run. Execute on a visible form posts such an event unconditionally. A modal
    // form ends through its modal result; a modeless one is closed.
    if (!OnExecute || fExecuting) {
        form->SetModalResult(mrAbort);
        if (!form->Modal())
            form->Close();
        return true;
    }
    // fExecuting is never cleared when the operation returns; only Reset on a hidden window clears
    // it. So a window that activates again never runs the operation twice.
    fExecuting = true;
    try {
        // A copy: the operation may replace the handler (or end the component) while it runs.
        const TNotifyEvent operation = OnExecute;
        operation(form);
    } catch (...) {
        // Qt's event loop must not be unwound: the failure ends the window and Execute raises it again.
        CancelPressed = true;
        fFailure = std::current_exception();
        form->SetModalResult(mrAbort);
    }
    return true;
}

void TBusyRun::WaitForTimer()
{
    fTimer.start();
    // WaitForMoreEvents sleeps between events instead of spinning until the timer fires.
    while (fTimer.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TBusyRun::RethrowFailure()
{
    if (fFailure) {
        // The stored failure is cleared before it is thrown, so a second call does nothing.
        std::exception_ptr failure = fFailure;
        fFailure = nullptr;
        std::rethrow_exception(failure);
    }
}

void TBusyRun::CancelClick()
{
    // This only sets the flag; the operation decides when to stop. processEvents paints the label
    // swap at once, even while the operation keeps the loop busy.
    CancelPressed = true;
    fWidgets.CancelLabel->show();
    fWidgets.Cancel->hide();
    QCoreApplication::processEvents();
}

void TBusyRun::RejectAsCancel()
{
    // This acts only while Cancel is offered and not yet pressed (the button hides after a click);
    // otherwise it does nothing.
    if (CancelVisible() && !fWidgets.Cancel->isHidden())
        CancelClick();
}

void TBusyRun::SetCancelVisible(bool visible)
{
    // The size changes only when visibility changes, so repeated calls never keep growing the
    // form. For example, 454x307 with the row shown becomes 454x258 when it is hidden.
    if (visible != CancelVisible()) {
        fWidgets.ButtonPanel->setVisible(visible);
        fForm->resize(fForm->width(), fForm->height() + (visible ? kButtonPanelHeight : -kButtonPanelHeight));
    }
    fWidgets.CancelLabel->hide();
    fWidgets.Cancel->show();
}

void TBusyRun::SetProgressVisible(bool visible)
{
    if (ProgressVisible() != visible)
        fWidgets.ProgressPanel->setVisible(visible);
}

void TBusyRun::SetProgressMax(int value)
{
    if (fWidgets.Gauge->maximum() != value)
        fWidgets.Gauge->setMaximum(value);
}

void TBusyRun::SetProgress(int value, bool processEvents)
{
    value = clampToGauge(fWidgets.Gauge, value);
    if (fWidgets.Gauge->value() != value)
        fWidgets.Gauge->setValue(value);
    // processEvents repaints the gauge from inside the operation.
    if (processEvents)
        QCoreApplication::processEvents();
    // With UseTimer set, each progress report blocks for one timer interval.
    if (UseTimer)
        WaitForTimer();
}

// ---------------------------------------------------------------------------------------------------------------
// TdlgAdvBusy

TdlgAdvBusy::TdlgAdvBusy(QWidget *parent)
    : TdlgAdvBasePanelNP(parent), fRun(this)
{
    SetName(QStringLiteral("dlgAdvBusy"));
    SetCaption(QStringLiteral("Calculating"));
    noBorderIcons(this);
    setMinimumSize(454, 279);
    setMaximumSize(640, 480);
    resize(454, 307);
    PosSaver->DefaultWidth = 454;
    PosSaver->DefaultHeight = 307;

    gbxOuter = new TNXWAdvGroupBox(pnlDlgMain);
    auto *mainLayout = new QVBoxLayout(pnlDlgMain);
    mainLayout->setContentsMargins(8, 8, 8, 8);
    mainLayout->addWidget(gbxOuter);

    gbxHourGlass = new TNXWAdvGroupBox(gbxOuter);
    ImageHourGlass = new TBusyHourGlass(gbxHourGlass);
    Label1 = centredLabel(QStringLiteral("Please wait."), gbxHourGlass);
    auto *hourLayout = new QVBoxLayout(gbxHourGlass);
    hourLayout->addWidget(ImageHourGlass, 0, Qt::AlignHCenter);
    hourLayout->addWidget(Label1);

    gbxStatus = new TNXWAdvGroupBox(gbxOuter);
    Label3 = centredLabel(QString(), gbxStatus);
    // The layout keeps the status line centred in its box whenever the window is resized.
    auto *statusLayout = new QVBoxLayout(gbxStatus);
    statusLayout->addWidget(Label3);

    Panel1 = new QWidget(gbxOuter);
    Gauge1 = new QProgressBar(Panel1);
    // A 0..0 range makes QProgressBar show a busy indicator until SetProgressMax gives it a real
    // maximum.
    Gauge1->setRange(0, 0);
    Gauge1->setValue(0);
    setGaugeColour(Gauge1, WinColor(9718528));
    auto *gaugeLayout = new QVBoxLayout(Panel1);
    gaugeLayout->setContentsMargins(0, 0, 0, 0);
    gaugeLayout->addWidget(Gauge1);
    // Hidden until SetProgressVisible shows it.
    Panel1->hide();

    auto *outerLayout = new QVBoxLayout(gbxOuter);
    outerLayout->addWidget(gbxHourGlass);
    outerLayout->addWidget(gbxStatus, 1);
    outerLayout->addWidget(Panel1);

    btnOK->hide();
    // With no modal result, clicking Cancel does not end the dialog; it only sets the flag through
    // btnCancelClick.
    btnCancel->ModalResult = mrNone;
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    lblCancel = new QLabel(kCancelling, pnlButtons);
    lblCancel->adjustSize();
    lblCancel->hide();
    // Gives TBusyRun the gauge, progress panel, button panel, Cancel button and cancelling label
    // that it shows, hides and fills.
    fRun.Attach({Gauge1, Panel1, pnlButtons, btnCancel, lblCancel});
    // The row gets its height before docking, so it matches the amount SetCancelVisible adds and
    // removes.
    pnlButtons->resize(pnlButtons->width(), kButtonPanelHeight);
    SetButtonsAlign(alBottom);

    connect(afsDialog, &TAdvFormStyler::StyleChanged, this, [this](TTMSStyle style) {
        gbxOuter->SetBorderColor(StyleFormColor(style));
        gbxHourGlass->SetBorderColor(StyleFormColor(style));
    });
}

void TdlgAdvBusy::Reset()
{
    fRun.Reset();
    Label3->hide();
}

void TdlgAdvBusy::PosSaverRestoring(void *Sender)
{
    TdlgAdvBasePanelNP::PosSaverRestoring(Sender);
    // A placement restored as minimised or maximised is forced back to normal.
    if (PosSaver->WindowPlacement.showCmd != SW_SHOWNORMAL)
        PosSaver->SetWindowState(wsNormal);
}

void TdlgAdvBusy::FormActivate()
{
    TdlgAdvBasePanelNP::FormActivate();
    lblCancel->hide();
    // The run is posted from activation, so the operation runs once ShowModal's loop is delivering
    // events.
    if (isVisible())
        fRun.PostRunOnce();
    if (PosSaver->WindowPlacement.showCmd == SW_SHOWNORMAL)
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

bool TdlgAdvBusy::event(QEvent *event)
{
    if (fRun.HandleRun(event, this))
        return true;
    return TdlgAdvBasePanelNP::event(event);
}

void TdlgAdvBusy::pnlButtonsResize()
{
    TdlgAdvBasePanelNP::pnlButtonsResize();
    // Until lblCancel exists, only the base layout runs.
    if (!lblCancel)
        return;
    // Cancel and the cancelling label share the centre of the row, since only one of them is shown
    // at a time.
    btnCancel->move((pnlButtons->width() - btnCancel->width()) / 2, (pnlButtons->height() - btnCancel->height()) / 2);
    lblCancel->move((pnlButtons->width() - lblCancel->width()) / 2, (pnlButtons->height() - lblCancel->height()) / 2);
}

QString TdlgAdvBusy::StatusMessage() const
{
    return Label3->text();
}

void TdlgAdvBusy::SetStatusMessage(const QString &text)
{
    // Empty text hides the status line; Reset hides it as well.
    Label3->setVisible(!text.isEmpty());
    Label3->setText(text);
    // Repaints the status line while the operation holds the event loop.
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------------------------------------------------------
// TAdvBusyDialog

TAdvBusyDialog::TAdvBusyDialog(QWidget *AOwner)
    : TNXWAdvBasePanelDlgNP(AOwner)
{
}

TAdvBusyDialog::~TAdvBusyDialog() = default;

QString TAdvBusyDialog::StatusMessage() const
{
    // Without a form, these accessors read as empty or false, and the setters do nothing.
    return Form() ? Form()->StatusMessage() : QString();
}

void TAdvBusyDialog::SetStatusMessage(const QString &text)
{
    if (Form())
        Form()->SetStatusMessage(text);
}

bool TAdvBusyDialog::Cancelled() const
{
    return Form() && Form()->CancelPressed();
}

void TAdvBusyDialog::SetCancelled(bool value)
{
    if (Form())
        Form()->SetCancelPressed(value);
}

bool TAdvBusyDialog::Execute()
{
    // Throws before any form is made.
    if (!OnExecute)
        throw eNoExecuteException(QStringLiteral("Busy Dialog OnExecute not assigned."));
    // A form made here is reused by each Execute until CloseDialog takes it away. TimerInterval is
    // read only when a form is made.
    if (!Form()) {
        auto form = std::make_unique<TdlgAdvBusy>();
        form->Timer1()->setInterval(TimerInterval);
        SetDialog(std::move(form));
    }
    InitDialog();
    TdlgAdvBusy *form = Form();
    handOver(*this, fKept, form);
    // If the window is already up, no second modal loop starts: a run event is posted and the call
    // returns true at once.
    if (form->isVisible()) {
        form->PostRun();
        return true;
    }

    // Forms that CloseDialog let go of during the modal loop live until the outermost loop has returned.
    ++fExecuting;
    // This also runs when RethrowFailure throws, so the nesting count stays balanced.
    const tvxl::ScopeExit release([this] {
        if (--fExecuting == 0)
            fClosedForms.clear();
    });
    {
        const TDefaultCursorScope cursor;
        form->ShowModal();
    }
    // The operation's failure is thrown here, after the modal loop has returned.
    form->RethrowFailure();
    // The result is always true; failures come out as exceptions instead.
    return true;
}

void TAdvBusyDialog::CloseDialog()
{
    TdlgAdvBusy *form = Form();
    if (!form)
        return;
    form->SetModalResult(mrOk);
    // Lets the modal loop see mrOk and return.
    QCoreApplication::processEvents();
    if (!form->Modal())
        form->Close();
    // The component owns the form: forgetting it without freeing it lost one window per Execute.
    fClosedForms.push_back(TakeDialog());
    // When called outside any Execute, the taken form is freed at once.
    if (fExecuting == 0)
        fClosedForms.clear();
}

void TAdvBusyDialog::FocusOnDialog()
{
    if (TdlgAdvBusy *form = Form()) {
        form->activateWindow();
        form->setFocus();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TdlgBusy

TdlgBusy::TdlgBusy(QWidget *parent)
    : TForm(parent), fRun(this)
{
    SetName(QStringLiteral("dlgBusy"));
    SetCaption(QStringLiteral("Calculating"));
    SetBorderStyle(bsDialog);
    noBorderIcons(this);
    // Stays above other windows; TdlgAdvBusy does not set this.
    SetFormStyle(fsStayOnTop);
    resize(396, 225);

    auto *layout = new TAlignLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    Panel4 = new QWidget(this);
    ImageHourGlass = new TBusyHourGlass(Panel4);
    Label1 = centredLabel(QStringLiteral("Please wait."), Panel4);
    auto *hourLayout = new QHBoxLayout(Panel4);
    hourLayout->addWidget(ImageHourGlass);
    hourLayout->addWidget(Label1, 1);
    Panel4->resize(width(), 72);
    layout->SetAlign(Panel4, alTop);

    Panel2 = new QWidget(this);
    Panel2->resize(width(), kButtonPanelHeight);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), Panel2);
    btnCancel->resize(81, 41);
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    lblCancel = new QLabel(kCancelling, Panel2);
    lblCancel->adjustSize();
    lblCancel->hide();
    Panel2->installEventFilter(this);
    layout->SetAlign(Panel2, alBottom);

    Panel1 = new QWidget(this);
    Gauge1 = new QProgressBar(Panel1);
    Gauge1->setRange(0, 0);
    Gauge1->setValue(0);
    setGaugeColour(Gauge1, QColor(0, 0, 0x80));
    auto *gaugeLayout = new QVBoxLayout(Panel1);
    gaugeLayout->setContentsMargins(0, 4, 0, 4);
    gaugeLayout->addWidget(Gauge1);
    // The panel height is the gauge's height plus the 4 + 4 vertical margins.
    Panel1->resize(width(), Gauge1->sizeHint().height() + 8);
    layout->SetAlign(Panel1, alBottom);
    Panel1->hide();

    Panel5 = new QWidget(this);
    Label3 = centredLabel(QString(), Panel5);
    auto *statusLayout = new QVBoxLayout(Panel5);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(Label3);
    layout->SetAlign(Panel5, alClient);
    fRun.Attach({Gauge1, Panel1, Panel2, btnCancel, lblCancel});

    // Does the same as TdlgAdvBusy::FormActivate's run start, through the form's OnActivate
    // handler.
    OnActivate = [this] {
        lblCancel->hide();
        if (isVisible())
            fRun.PostRunOnce();
    };
}

bool TdlgBusy::event(QEvent *event)
{
    if (fRun.HandleRun(event, this))
        return true;
    // Cancel and its label are re-centred whenever the form lays out or resizes, because the row's
    // width follows the form's.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) {
        btnCancel->move((Panel2->width() - btnCancel->width()) / 2, (Panel2->height() - btnCancel->height()) / 2);
        lblCancel->move((Panel2->width() - lblCancel->width()) / 2, (Panel2->height() - lblCancel->height()) / 2);
    }
    return TForm::event(event);
}

void TdlgBusy::Reset()
{
    fRun.Reset();
    Label3->setText(QString());
    // Unlike the themed form, the status line stays shown even when it is empty.
    Label3->show();
    const TScreenInfo screen = Screen();
    QWidget *main = ApplicationMainForm();
    // The window is centred on the screen when asked or when there is no main form, and over the
    // main form otherwise. For example, 396x225 on a 1920x1080 screen lands at (762, 427).
    if (ScreenCenter || !main)
        move((screen.Size.width() - width()) / 2, (screen.Size.height() - height()) / 2);
    else
        move(main->x() + (main->width() - width()) / 2, main->y() + (main->height() - height()) / 2);
}

QString TdlgBusy::StatusMessage() const
{
    return Label3->text();
}

void TdlgBusy::SetStatusMessage(const QString &text)
{
    Label3->setText(text);
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------------------------------------------------------
// TBusyDialog

TBusyDialog::TBusyDialog(QWidget *AOwner)
    : fOwner(AOwner), fForm(std::make_unique<TdlgBusy>())
{
}

TBusyDialog::~TBusyDialog() = default;

void TBusyDialog::SetDialogCaption(const QString &caption)
{
    fDialogCaption = caption;
    // The caption is also kept, because Execute sets it on the form again for each run.
    fForm->SetCaption(caption);
}

void TBusyDialog::Execute()
{
    if (!OnExecute)
        throw eNoExecuteException(QStringLiteral("Busy Dialog OnExecute not assigned."));
    TdlgBusy *form = fForm.get();
    // Unlike TAdvBusyDialog, the interval and caption are applied on every Execute.
    form->Timer1()->setInterval(TimerInterval);
    form->SetCaption(fDialogCaption);
    handOver(*this, fKept, form);
    if (form->isVisible()) {
        form->PostRun();
        return;
    }
    {
        const TDefaultCursorScope cursor;
        form->ShowModal();
    }
    form->RethrowFailure();
}

void TBusyDialog::CloseDialog()
{
    // Only the modal result is set here; the modal loop ends when it next checks that result.
    fForm->SetModalResult(mrOk);
}

void TBusyDialog::FocusOnDialog()
{
    fForm->activateWindow();
    fForm->setFocus();
}
