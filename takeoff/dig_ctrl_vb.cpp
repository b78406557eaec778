#include "takeoff/dig_ctrl_vb.h"

#include "core/text_fields.h"
#include "platform/common/scope_guard.h"
#include "platform/uipack/toolbar.h"
#include "platform/vcl/flow_layout.h"
#include "ui/annotate_dialog.h"
#include "ui/message_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A bar that keeps its first buttons in sight (Menu; Close (OK) and Exit (Cancel)): on a short window the other bars go
// compact around it, and only buttons after those may be offered behind its compact button.
class TWholeToolBar : public TAdvToolBar
{
public:
    using TAdvToolBar::TAdvToolBar;
    int CompactWidth() const override
    {
        // Never narrower than it is given at least (its design width on the window) while it has no more to offer.
        const int whole = std::max(sizeHint().width(), minimumWidth());
        constexpr int kKept = 2;
        if (ButtonCount() <= kKept || !CompactButton())
            return whole;
        int kept = 2;
        for (int i = 0; i < kKept; ++i)
            kept += Button(i)->sizeHint().width() + 1;
        return std::min(sizeHint().width(), kept + CompactButton()->sizeHint().width() + 1);
    }
};

} // namespace

TfrmAdvDigCtrl_VB::TfrmAdvDigCtrl_VB(QWidget *parent)
    : TForm(parent), fMessageDlg(new TNXWAdvMessageDlg(this)), fAnnotateDlg(std::make_unique<TNXWAdvAnnotateDlg>(this))
{
    SetCaption(QStringLiteral("Digitizer Control"));
    createActions();
    createControls();
    createPopup();
    createFrame();
    OnClose = [this](TCloseAction &) { formClose(); };
    // The comment dialog's messages are the window's: shown by its message dialog, answered with its result.
    fAnnotateDlg->OnMessageEvent = [this](const QString &Caption, const QString &Text, TMsgDlgType Type,
                                          TMsgDlgButtons Buttons, qint32 HelpContext, TMsgDlgBtn, qint32 &Result,
                                          void *) { Result = MessageDlg(Caption, Text, Type, Buttons, HelpContext); };
}

TfrmAdvDigCtrl_VB::~TfrmAdvDigCtrl_VB()
{
    delete fMessageDlg;
}

void TfrmAdvDigCtrl_VB::createActions()
{
    alMain = new TActionList(this);
    auto add = [this](const QString &caption, const QKeySequence &key, const QString &hint = QString()) {
        TAction *a = alMain->Add(caption);
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setToolTip(hint.isEmpty() ? caption : hint);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    actCloseArea_EndLine = add(QStringLiteral("&Close Area/End Line"), QKeySequence());
    // Return and keypad Enter both close the area; no button of the window is a default button.
    actCloseArea_EndLine->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter),
                                        QKeySequence(Qt::KeypadModifier | Qt::Key_Enter)});
    actDeleteLast = add(QStringLiteral("&Delete Last Point"), QKeySequence(Qt::Key_Backspace),
                        QStringLiteral("Delete last point"));
    actDeleteAll = add(QStringLiteral("Delete &All Points"), QKeySequence());
    actResumeDrawing = add(QStringLiteral("&ResumeDrawing"), QKeySequence());
    actResumeDrawing->setVisible(false);
    actArc = add(QStringLiteral("Arc"), QKeySequence(Qt::ALT | Qt::Key_A), QStringLiteral("Draw an arc"));
    actCircle = add(QStringLiteral("Circle"), QKeySequence(Qt::ALT | Qt::Key_C), QStringLiteral("Draw a circle"));
    actRectangle =
        add(QStringLiteral("Rectangle"), QKeySequence(Qt::ALT | Qt::Key_R), QStringLiteral("Draw a rectangle"));
    actNegative = add(QStringLiteral("Negative area or line"), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus));
    actPositive = add(QStringLiteral("Positive area or line"), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus));
    actAnnotate = add(QStringLiteral("Comment"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N),
                      QStringLiteral("Add a comment to the takeoff"));
    actHighlight = add(QStringLiteral("Highlight"), QKeySequence(), QStringLiteral("Highlight area on drawing"));
    actStopTakeoff = add(QStringLiteral("Stop Takeoff"), QKeySequence(Qt::Key_End));
    actSelectObject = add(QStringLiteral("Select Object"), QKeySequence());
    actTOEdit = add(QStringLiteral("Edit Annotation..."), QKeySequence());
    actToDelSelObj = add(QStringLiteral("Delete Selected Object"), QKeySequence());
    actToDeleteInvalid = add(QStringLiteral("Delete Invalid Areas"), QKeySequence());
    actClose = add(QStringLiteral("&Close (OK)"), QKeySequence(Qt::CTRL | Qt::Key_F4),
                   QStringLiteral("Close window and accept changes"));
    actCancel = add(QStringLiteral("E&xit (Cancel)"), QKeySequence(Qt::ALT | Qt::Key_F4),
                    QStringLiteral("Close window and cancel changes"));
    actClose->Tag = -1;
    actCancel->Tag = -1;
    actViewTakeoffAll = add(QStringLiteral("All"), QKeySequence());
    actViewTakeoffCurrent = add(QStringLiteral("Current"), QKeySequence());
    actTOHelp = add(QStringLiteral("Help on Takeoff Window..."), QKeySequence());
    actNegative->setProperty("HelpContext", 1450);
    actPositive->setProperty("HelpContext", 1450);
    for (TAction *a : {actArc, actCircle, actRectangle, actNegative, actPositive, actAnnotate, actHighlight,
                       actSelectObject,
                       actViewTakeoffAll, actViewTakeoffCurrent})
        a->setCheckable(true);
    actViewTakeoffAll->setChecked(true);

    OnExecute(actArc, [this] { actArcExecute(); });
    OnExecute(actCircle, [this] { actCircleExecute(); });
    OnExecute(actRectangle, [this] { actRectangleExecute(); });
    OnExecute(actNegative, [this] { actNegativeExecute(); });
    OnExecute(actPositive, [this] { actPositiveExecute(); });
    OnExecute(actCloseArea_EndLine, [this] { actCloseArea_EndLineExecute(); });
    OnExecute(actHighlight, [this] { actHighlightExecute(); });
    OnExecute(actResumeDrawing, [this] { actResumeDrawingExecute(); });
    OnExecute(actDeleteAll, [this] { actDeleteAllExecute(); });
    OnExecute(actDeleteLast, [this] { actDeleteLastExecute(); });
    OnExecute(actToDelSelObj, [this] { actToDelSelObjExecute(); });
    OnExecute(actSelectObject, [this] { ToggleSelectObject(); });
    OnExecute(actClose, [this] { actCloseExecute(); });
    OnExecute(actCancel, [this] { actCancelExecute(); });
    OnExecute(actViewTakeoffAll, [this] { SetAllCells(true); });
    OnExecute(actViewTakeoffCurrent, [this] { SetAllCells(false); });
    OnExecute(actTOHelp, [this] { actTOHelpExecute(); });
}

void TfrmAdvDigCtrl_VB::createControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mnuMain = new QMenuBar(this);
    layout->setMenuBar(mnuMain);
    mnuEdit = mnuMain->addMenu(QStringLiteral("&Edit"));
    mnuEdit->addActions({actCloseArea_EndLine, actStopTakeoff});
    mnuEdit->addSeparator();
    mnuEdit->addAction(actNegative);
    mnuEdit->addSeparator();
    mnuEdit->addActions({actArc, actCircle, actRectangle, actAnnotate, actHighlight});
    mnuEdit->addSeparator();
    mnuEdit->addActions({actDeleteLast, actDeleteAll});
    mnuEdit->addSeparator();
    mnuEdit->addActions({actSelectObject, actResumeDrawing});
    connect(mnuEdit, &QMenu::aboutToShow, this, [this] { UpdateTakeoffActions(); });
    mnuView = mnuMain->addMenu(QStringLiteral("&View"));
    mnuViewTakeoff = mnuView->addMenu(QStringLiteral("Takeoff"));
    mnuViewTakeoff->addActions({actViewTakeoffAll, actViewTakeoffCurrent});
    // Which cells show is a choice only while cells are measured.
    connect(mnuView, &QMenu::aboutToShow, this, [this] {
        mnuViewTakeoff->menuAction()->setEnabled(fTabletAction == taCount || fTabletAction == taContLine ||
                                                 fTabletAction == taSecLine || fTabletAction == taArea);
    });
    mnuOptions = mnuMain->addMenu(QStringLiteral("&Options"));
    mnuHelp = mnuMain->addMenu(QStringLiteral("&Help"));

    fRibbon = new TFlowLayout;
    layout->addLayout(fRibbon);
    auto toolbar = [this](const QString &caption, int help) { return AddToolBar(caption, help); };
    atbMeasurement = toolbar(QStringLiteral("Measurement"), 3610);
    // The fields wrap inside the bar on a narrow window, each with its label.
    // The quantities stay in sight: the fields wrap rather than fold.
    atbMeasurement->SetFoldable(false);
    auto *m = new TFlowLayout(atbMeasurement, kBarSpacing);
    // The bars wrap into rows as tall as the tallest of them: padding beyond what a bar holds is paid once a row.
    m->setContentsMargins(kBarPadding);
    edtCount = new QLineEdit(QStringLiteral("0"), atbMeasurement);
    edtLength = new QLineEdit(QStringLiteral("0.0"), atbMeasurement);
    edtArea = new QLineEdit(QStringLiteral("0.0"), atbMeasurement);
    lblLength = new QLabel(QStringLiteral("Length:"), atbMeasurement);
    lblArea = new QLabel(QStringLiteral("Area:"), atbMeasurement);
    // Read-only and out of the focus chain, so Return and Backspace reach the window's actions.
    for (QLineEdit *e : {edtCount, edtLength, edtArea}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    auto *lblCount = new QLabel(QStringLiteral("Count:"), atbMeasurement);
    lblCount->setBuddy(edtCount);
    lblLength->setBuddy(edtLength);
    lblArea->setBuddy(edtArea);
    m->addWidget(lblCount);
    m->addWidget(edtCount);
    m->addWidget(lblLength);
    m->addWidget(edtLength);
    m->addWidget(lblArea);
    m->addWidget(edtArea);
    // The field reads "Area:" or "Last:" by the kind: room for either, so that the bar keeps its width.
    lblArea->setMinimumWidth(std::max(lblArea->fontMetrics().horizontalAdvance(QStringLiteral("Area:")),
                                      lblArea->fontMetrics().horizontalAdvance(QStringLiteral("Last:"))));
    // Next on the ribbon after Menu and Measurement, whose widths no takeoff changes: Close (OK) stands in one place
    // for every kind, and in sight on a short window.
    atbFinish = AddToolBar(QString(), 3790, true);
    atbFinish->AddButton(QString())->setDefaultAction(actClose);
    atbFinish->AddButton(QString())->setDefaultAction(actCancel);
    atbFinish->AddButton(QString())->setDefaultAction(actTOHelp);
    atbScale = toolbar(QStringLiteral("Scale"), 3660);
    auto *s = new QVBoxLayout(atbScale);
    s->setContentsMargins(kBarPadding);
    s->setSpacing(0);
    Label4 = new QLabel(atbScale);
    Label3 = new QLabel(atbScale);
    // Room for the longest scale and factor from the start: a bar that grew with its texts would move the drawing
    // under the pointer in the middle of a takeoff.
    for (QLabel *l : {Label4, Label3})
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("Scale: millimeter (Metric)")));
    s->addWidget(Label4);
    s->addWidget(Label3);
    atbTakeoff = toolbar(QStringLiteral("Takeoff"), 3670);
    for (TAction *a : {actArc, actCircle, actRectangle, actAnnotate, actHighlight, actNegative, actDeleteLast,
                       actResumeDrawing, actSelectObject}) {
        QToolButton *b = atbTakeoff->AddButton(QString());
        b->setDefaultAction(a);
        if (a == actNegative)
            btnNegative = b;
    }
    atbRounding = toolbar(QStringLiteral("Rounding"), 3740);
    atbView = toolbar(QStringLiteral("View"), 6650);
    // The choice the buttons make is named ahead of them.
    atbView->SetLeadingControl(new QLabel(QStringLiteral("Takeoff:")));
    atbView->AddButton(QString())->setDefaultAction(actViewTakeoffAll);
    atbView->AddButton(QString())->setDefaultAction(actViewTakeoffCurrent);

    sbInfo = new QStatusBar(this);
    for (int i = 0; i < 4; ++i)
        sbInfo->addWidget(new QLabel(sbInfo), i == 0 || i == 3 ? 3 : 2);
    // The drawing's name is fitted to the first panel's share of the bar (with a notice beside it in the room it
    // leaves): a long text must not widen the panel over the ones beside it.
    if (auto *name = sbInfo->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        name->setMinimumWidth(1);
        name->setSizePolicy(QSizePolicy::Ignored, name->sizePolicy().verticalPolicy());
    }
    layout->addWidget(sbInfo);
    pnlMain = new QWidget(this);
    layout->addWidget(pnlMain, 1);
    sbDigitizer = new QStatusBar(this);
    layout->addWidget(sbDigitizer);
}

TAdvToolBar *TfrmAdvDigCtrl_VB::AddToolBar(const QString &Caption, int HelpContext, bool KeepsButtons)
{
    TAdvToolBar *tb = KeepsButtons ? new TWholeToolBar(this) : new TAdvToolBar(this);
    tb->SetCaption(Caption);
    // On a window too short for all the bars' rows a bar of controls folds behind its compact button.
    tb->SetFoldable(true);
    tb->setProperty("HelpContext", HelpContext);
    connect(tb, &TAdvToolBar::CompactShow, this, &TfrmAdvDigCtrl_VB::atbFinishCompactShow);
    fRibbon->addWidget(tb);
    return tb;
}

int TfrmAdvDigCtrl_VB::MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type,
                                  TMsgDlgButtons Buttons, int HelpContext)
{
    return fMessageDlg->NXWMessageDlg(Caption, Text, Type, Buttons, HelpContext);
}

// --- small operations ------------------------------------------------------------------------------------------------

int TfrmAdvDigCtrl_VB::pointCount() const
{
    TNXWPointList *pl = fDrawList ? fDrawList->CurrentList() : nullptr;
    return pl ? pl->Count() : 0;
}

void TfrmAdvDigCtrl_VB::SetTabletOpen(bool Value)
{
    fTabletOpen = Value;
    actResumeDrawing->setEnabled(!Value);
}

void TfrmAdvDigCtrl_VB::SetTabletAction(TTabletAction Value)
{
    fTabletAction = Value;
    UpdateTakeoffActions();
    if (!fDrawList)
        return;
    if (Value == taPrint)
        fDrawList->Preview();
    else if (Value != taNone)
        fDrawList->Draw();
}

#define TVXL_ADD_POINT(Name, Action)                                                                                   \
    void TfrmAdvDigCtrl_VB::Name(double X, double Y)                                                                   \
    {                                                                                                                  \
        if (fDrawList)                                                                                                 \
            fDrawList->AddPoint(X, Y, Action);                                                                         \
        SetDrawAction(Action);                                                                                         \
    }
TVXL_ADD_POINT(AddCountPoint, daPoint)
TVXL_ADD_POINT(AddNegCountPoint, daNegPoint)
TVXL_ADD_POINT(AddMovePoint, daMove)
TVXL_ADD_POINT(AddLinePoint, daLine)
TVXL_ADD_POINT(AddNegMovePoint, daNegMove)
TVXL_ADD_POINT(AddClosePoint, daClose)
#undef TVXL_ADD_POINT

void TfrmAdvDigCtrl_VB::SetCursorPoint(double X, double Y)
{
    if (fDrawList)
        fDrawList->SetCursor(X, Y);
}

double TfrmAdvDigCtrl_VB::RoundLength(double x)
{
    // The engine's rounding, so the window and the measured results agree (Round Up is a ceiling to the step).
    return fDrawList ? fDrawList->RoundLength(x) : x;
}

int TfrmAdvDigCtrl_VB::CalcAreaShow(bool ShowErrors)
{
    if (!fDrawList)
        return 0;
    const int r = fDrawList->CalcArea(ShowErrors);
    edtArea->setText(fDrawList->digAreaString);
    return r;
}

int TfrmAdvDigCtrl_VB::CalcContLengthShow()
{
    if (!fDrawList)
        return 0;
    const int r = fDrawList->CalcContLength();
    edtCount->setText(fDrawList->digCountString());
    edtLength->setText(fDrawList->digLengthString);
    edtArea->setText(fDrawList->digSegmentString);
    return r;
}

int TfrmAdvDigCtrl_VB::CalcSecLengthShow()
{
    if (!fDrawList)
        return 0;
    const int r = fDrawList->CalcSecLength();
    edtCount->setText(fDrawList->digCountString());
    edtLength->setText(fDrawList->digLengthString);
    edtArea->setText(fDrawList->digSegmentString);
    return r;
}

void TfrmAdvDigCtrl_VB::showLineLength(int index, bool negative)
{
    fDrawList->LineLength(index, negative);
    edtLength->setText(fDrawList->digLengthString);
    // The field reads "Area:" while an area is drawn: it shows the area so far, not the last side.
    if (fTabletAction == taArea)
        CalcAreaShow(false);
    else
        edtArea->setText(fDrawList->digSegmentString);
}

void TfrmAdvDigCtrl_VB::ReCalculate(TTabletAction tAction)
{
    if (!fDrawList)
        return;
    switch (tAction) {
    case taCount: fDrawList->CalcCount(); break;
    case taContLine: CalcContLengthShow(); break;
    case taSecLine: CalcSecLengthShow(); break;
    case taArea:
        CalcContLengthShow();
        CalcAreaShow(true);
        break;
    default: break;
    }
    edtCount->setText(fDrawList->digCountString());
}

double TfrmAdvDigCtrl_VB::ReScale()
{
    if (!fDrawList)
        return 0;
    if (!fDrawList->CurrentList())
        fDrawList->ChangeSRC(fDrawList->SRC());
    const TTabletAction kind = fDrawList->TabletAction();
    ReCalculate(kind);
    switch (kind) {
    case taCount: return fDrawList->digCount();
    case taContLine:
    case taSecLine: return fDrawList->digLength;
    case taArea: return fDrawList->digArea;
    default: return 0;
    }
}
