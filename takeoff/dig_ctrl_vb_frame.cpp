// The takeoff window's frame: the main menu and Help entries, help mode, the View choice of all cells or the
// current one, the simple style writers, minimise and restore, the deferred restore of the tool windows and the
// screen resolution.
#include "takeoff/dig_ctrl_vb.h"

#include "platform/common/scope_guard.h"
#include "platform/help/help.h"
#include "platform/uipack/toolbar.h"
#include "platform/vcl/flow_layout.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/screen.h"
#include "ui/draw_list_vb.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QWindowStateChangeEvent>

namespace {

// The system's context-help cursor, by the class library's number.
constexpr TCursor crHelp = -20;
constexpr int kMainMenuHelpContext = 4000;

} // namespace

void TfrmAdvDigCtrl_VB::createFrame()
{
    RegisterCursor(crHelp, QCursor(Qt::WhatsThisCursor));
    SetBorderStyle(bsSizeable);
    FCurrentDPI = Screen().PixelsPerInch;
    FLastDPI = FCurrentDPI;
    fResolutionWatch = new TScreenResolutionWatch(this);
    fResolutionWatch->OnChange = [this](int OldDpi, int NewDpi) { ResolutionChanged(OldDpi, NewDpi); };

    auto *viewGroup = new QActionGroup(this);
    viewGroup->addAction(actViewTakeoffAll);
    viewGroup->addAction(actViewTakeoffCurrent);

    auto helpEntry = [this](const QString &caption, TNotifyEvent TfrmAdvDigCtrl_VB::*event) {
        QAction *a = mnuHelp->addAction(caption);
        connect(a, &QAction::triggered, this, [this, event] {
            if (this->*event)
                (this->*event)(this);
        });
        return a;
    };
    mnuHelpContents = helpEntry(QStringLiteral("&Contents..."), &TfrmAdvDigCtrl_VB::OnHelpContents);
    mnuHelpIndex = helpEntry(QStringLiteral("&Index..."), &TfrmAdvDigCtrl_VB::OnHelpIndex);
    mnuHelp->addSeparator();
    mnuHelpDigitizerInfo = helpEntry(QStringLiteral("&Digitizer Info..."), &TfrmAdvDigCtrl_VB::OnHelpDigitizerInfo);
    mnuHelp->addAction(actTOHelp);
    mnuHelp->addSeparator();
    mnuHelpAbout = helpEntry(QStringLiteral("&About..."), &TfrmAdvDigCtrl_VB::OnHelpAbout);
    // Last in Help, shown only while Shift is held as the Menu button opens.
    mnu1200X900 = mnuHelp->addAction(QStringLiteral("1200 X 900"));
    mnu1200X900->setVisible(false);
    connect(mnu1200X900, &QAction::triggered, this, [this] { resize(1200, 900); });

    // The Menu toolbar opens the same menus as the menu bar.
    apmMain = new QMenu(this);
    apmMain->addMenu(mnuEdit);
    apmMain->addMenu(mnuView);
    apmMain->addMenu(mnuOptions);
    apmMain->addMenu(mnuHelp);
    connect(apmMain, &QMenu::aboutToShow, this,
            [this] { apmMainPopup(QGuiApplication::queryKeyboardModifiers()); });
    // First on the ribbon, and always whole: the bars after it keep their places whatever the window's room.
    atbMenu = AddToolBar(QStringLiteral("Menu"), kMainMenuHelpContext, true);
    fRibbon->removeWidget(atbMenu);
    fRibbon->insertWidget(0, atbMenu);
    agbMainMenu = atbMenu->AddButton(QStringLiteral("Menu"));
    agbMainMenu->setMenu(apmMain);
    agbMainMenu->setPopupMode(QToolButton::InstantPopup);

    btnHelpMode = new QToolButton(this);
    btnHelpMode->setText(QStringLiteral("?"));
    btnHelpMode->setToolTip(QStringLiteral("Help"));
    connect(btnHelpMode, &QToolButton::clicked, this, [this] { SetHelpMode(!HelpMode()); });
    mnuMain->setCornerWidget(btnHelpMode);

    for (QWidget *w : {static_cast<QWidget *>(atbMenu), static_cast<QWidget *>(atbMeasurement),
                       static_cast<QWidget *>(atbScale), static_cast<QWidget *>(atbTakeoff),
                       static_cast<QWidget *>(atbRounding), static_cast<QWidget *>(atbView),
                       static_cast<QWidget *>(atbFinish), static_cast<QWidget *>(sbInfo),
                       static_cast<QWidget *>(sbDigitizer)})
        w->installEventFilter(this);
}

// --- help ------------------------------------------------------------------------------------------------------------

bool TfrmAdvDigCtrl_VB::HelpMode() const
{
    return ScreenCursor() == crHelp;
}

void TfrmAdvDigCtrl_VB::SetHelpMode(bool Value)
{
    SetScreenCursor(Value ? crHelp : crDefault);
}

bool TfrmAdvDigCtrl_VB::HelpContextClick(int Context)
{
    if (!HelpMode())
        return false;
    SetHelpMode(false);
    ShowHelpContext(HelpFile, Context);
    return true;
}

int TfrmAdvDigCtrl_VB::HelpContextOf(const QObject *Control) const
{
    const int own = Control ? Control->property("HelpContext").toInt() : 0;
    return own != 0 ? own : HelpContext;
}

void TfrmAdvDigCtrl_VB::OnExecute(TAction *Action, std::function<void()> Handler)
{
    connect(Action, &QAction::triggered, this, [this, Action, Handler = std::move(Handler)] {
        if (HelpContextClick(HelpContextOf(Action))) {
            // The click was the question "what is this": an auto-checked action takes its state back.
            if (Action->isCheckable()) {
                const QSignalBlocker block(Action);
                Action->setChecked(!Action->isChecked());
            }
            return;
        }
        Handler();
    });
}

void TfrmAdvDigCtrl_VB::actTOHelpExecute()
{
    ShowHelpContext(HelpFile, HelpContext);
}

void TfrmAdvDigCtrl_VB::apmMainPopup(Qt::KeyboardModifiers Modifiers)
{
    if (HelpContextClick(kMainMenuHelpContext)) {
        // The topic answers the click; the menu itself does not open.
        QTimer::singleShot(0, apmMain, &QMenu::close);
        return;
    }
    mnu1200X900->setVisible(Modifiers.testFlag(Qt::ShiftModifier));
}

bool TfrmAdvDigCtrl_VB::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress && HelpContextClick(HelpContextOf(watched)))
        return true;
    return TForm::eventFilter(watched, e);
}

// --- View > Takeoff, and the simple style writers ----------------------------------------------------------------

bool TfrmAdvDigCtrl_VB::AllCells() const
{
    return actViewTakeoffAll->isChecked();
}

void TfrmAdvDigCtrl_VB::SetAllCells(bool Value)
{
    actViewTakeoffAll->setChecked(Value);
    actViewTakeoffCurrent->setChecked(!Value);
}

int TfrmAdvDigCtrl_VB::Units() const
{
    return fDrawList ? fDrawList->Units() : 1;
}

void TfrmAdvDigCtrl_VB::SetUnits(int Value)
{
    if (fDrawList)
        fDrawList->SetUnits(Value);
}

void TfrmAdvDigCtrl_VB::LoadRoundingControls()
{
    SetUnits(Units());
}

void TfrmAdvDigCtrl_VB::SetLineColor(TColor Value)
{
    if (fDrawList)
        fDrawList->SetLineColor(Value);
}

void TfrmAdvDigCtrl_VB::SetSelectionColor(TColor Value)
{
    if (fDrawList)
        fDrawList->SelectionColor = Value;
}

namespace {

// A style control changed: written to the current cell unless the controls are being loaded or another handler of
// the window runs; the write itself holds the busy flag so nothing it triggers re-enters.
template <class F> void changeStyle(bool inhibit, bool &busy, TNXWCustomDrawList *list, F &&write)
{
    if (inhibit || busy || !list)
        return;
    const tvxl::Temporarily<bool> holding(busy, true);
    write(*list);
}

} // namespace

void TfrmAdvDigCtrl_VB::ChangeLineColor(TColor Value)
{
    changeStyle(fInhibitChanges, fbtnBusy, fDrawList, [Value](TNXWCustomDrawList &l) { l.SetLineColor(Value); });
}

void TfrmAdvDigCtrl_VB::ChangeLineStyle(int Value)
{
    changeStyle(fInhibitChanges, fbtnBusy, fDrawList,
                [Value](TNXWCustomDrawList &l) { l.SetLineStyle(static_cast<quint8>(Value)); });
}

void TfrmAdvDigCtrl_VB::ChangePointStyle(int Value)
{
    changeStyle(fInhibitChanges, fbtnBusy, fDrawList,
                [Value](TNXWCustomDrawList &l) { l.SetPointStyle(static_cast<TKVPointStyle>(Value)); });
}

void TfrmAdvDigCtrl_VB::ChangeFillStyle(int Value)
{
    changeStyle(fInhibitChanges, fbtnBusy, fDrawList, [Value](TNXWCustomDrawList &l) { l.SetFillStyle(Value); });
}

void TfrmAdvDigCtrl_VB::ChangeLineWidth(int Value)
{
    changeStyle(fInhibitChanges, fbtnBusy, fDrawList, [Value](TNXWCustomDrawList &l) { l.SetLineWidth(Value); });
}

// --- window state and resolution -------------------------------------------------------------------------------

void TfrmAdvDigCtrl_VB::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::WindowStateChange) {
        const auto *change = static_cast<QWindowStateChangeEvent *>(e);
        const bool wasMinimized = change->oldState().testFlag(Qt::WindowMinimized);
        if (isMinimized() && !wasMinimized)
            HideToolWindows();
        else if (!isMinimized() && (wasMinimized || isMaximized() != change->oldState().testFlag(Qt::WindowMaximized)))
            RestoreToolWindows();
    }
    TForm::changeEvent(e);
}

void TfrmAdvDigCtrl_VB::showEvent(QShowEvent *e)
{
    fResolutionWatch->Attach();
    TForm::showEvent(e);
}

void TfrmAdvDigCtrl_VB::hideEvent(QHideEvent *e)
{
    atbFinish->HideCompactWindow();
    TForm::hideEvent(e);
}

void TfrmAdvDigCtrl_VB::resizeEvent(QResizeEvent *e)
{
    TForm::resizeEvent(e);
    limitToolbarRows();
    if (fTabletAction == taPrint && fDrawList)
        fDrawList->Preview();
}

void TfrmAdvDigCtrl_VB::limitToolbarRows()
{
    // The drawing keeps half the window's height at least: the bars take what the other half leaves beside the menu
    // and the status bars, and go compact on a window too short for all their rows.
    int others = 0, parts = 0;
    for (QWidget *w : {static_cast<QWidget *>(mnuMain), static_cast<QWidget *>(sbInfo),
                       static_cast<QWidget *>(sbDigitizer)})
        if (w && !w->isHidden()) {
            others += w->sizeHint().height();
            ++parts;
        }
    // The gaps between the bars, the status bars and the drawing; the menu bar has none.
    const int gaps = std::max(0, layout() ? layout()->spacing() : 0) * parts;
    fRibbon->SetHeightLimit(std::max(1, height() - (height() + 1) / 2 - others - gaps));
    // A bar's design width is its least on a window that holds every row; on a short one it may go down to its
    // compact width. The design width is kept while lowered, and taken again when the window holds the rows.
    const bool shortWindow = fRibbon->Limits(width());
    const char *const kDesign = "tvxlDesignWidth", *const kLowered = "tvxlLoweredWidth";
    for (TAdvToolBar *bar : findChildren<TAdvToolBar *>(Qt::FindDirectChildrenOnly)) {
        if (bar->minimumWidth() != bar->property(kLowered).toInt())
            bar->setProperty(kDesign, bar->minimumWidth());
        const int design = bar->property(kDesign).toInt();
        const int least = shortWindow ? std::min(design, bar->CompactWidth()) : design;
        bar->setProperty(kLowered, least);
        if (bar->minimumWidth() != least)
            bar->setMinimumWidth(least);
    }
}

void TfrmAdvDigCtrl_VB::atbFinishCompactShow(TAdvToolBar *Bar)
{
    if (!HelpMode() || !Bar)
        return;
    QCoreApplication::processEvents();
    Bar->HideCompactWindow();
    SetHelpMode(false);
    ShowHelpContext(HelpFile, kCompactToolbarHelpContext);
}

void TfrmAdvDigCtrl_VB::ResolutionChanged(int, int NewDpi)
{
    // Qt's geometry is device-independent: the window and its controls keep their size in inches by themselves, and
    // the saved placement is converted once by the settings saver. Only the resolution of record follows.
    FCurrentDPI = NewDpi;
}

void TfrmAdvDigCtrl_VB::PostRestoreTools(int WParam)
{
    QCoreApplication::postEvent(this, new TRestoreToolsEvent(WParam));
}
