// The drawing manager's base form: pages, project fields, scale controls, settings, shortcuts, context help, look.

#include "drawings/manager_base.h"

#include "platform/vcl/fit_texts.h"

#include "core/drawing_list.h"
#include "drawings/manager_rules.h"
#include "platform/help/help.h"
#include "platform/uipack/edits.h"
#include "platform/uipack/stylers.h"
#include "platform/vcl/modal_result.h"
#include "platform/vcl/screen.h"
#include "platform/common/scope_guard.h"
#include "ui/color_wheel.h"
#include "ui/message_dialog.h"
#include "ui/settings_saver.h"
#include "ui/shortcut_editor.h"
#include "ui/style_combos.h"
#include "ui/themed_controls.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The least size the form was laid out for: it is the window's minimum, and FormShow lets the
// window go below it only where the screen is smaller.
constexpr QSize kManagerLeast(700, 648);

// The pages' indexes, in the order the constructor adds them.
constexpr int kProjectPage = 0;
constexpr int kDrawingsPage = 1;
// Every fitted tool bar gets this height (FitToolbar).
constexpr int kToolbarHeight = 58;
// Both captioned bars of each page get this caption height.
constexpr int kCaptionHeight = 16;

QLabel *label(const QString &Text, QWidget *Parent, int X, int Y)
{
    // The label is placed at a fixed point and sized to its text.
    auto *l = new QLabel(Text, Parent);
    l->move(X, Y);
    l->adjustSize();
    // The labels take the colour of what they sit on.
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

QLineEdit *edit(QWidget *Parent, int X, int Y, int W)
{
    auto *e = new QLineEdit(Parent);
    // Every line edit is 21 pixels high; only its place and width vary.
    e->setGeometry(X, Y, W, 21);
    return e;
}

} // namespace

namespace {

// A button that asks for at least its least width: the tab widget gives its corner button what the button asks
// for, and would lay the first tab over a button widened beyond that.
class TCornerButton : public QToolButton
{
public:
    using QToolButton::QToolButton;
    // The hint never falls below the minimum width leaveRoomForMenuArrow sets, so the tab widget
    // keeps the button that wide.
    QSize sizeHint() const override { return QToolButton::sizeHint().expandedTo(minimumSize()); }
};

// A menu button's arrow is drawn in its bottom right corner and its caption in its middle: room for the arrow on
// both sides keeps it off the caption's last letter.
void leaveRoomForMenuArrow(QToolButton *Button)
{
    QStyleOptionToolButton option;
    option.initFrom(Button);
    const int arrow = Button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, Button);
    // Text width plus the arrow's width on both sides plus 8; e.g. a caption 40 pixels wide and a
    // 12-pixel arrow give 72.
    Button->setMinimumWidth(Button->fontMetrics().horizontalAdvance(Button->text()) + 2 * arrow + 8);
    Button->updateGeometry();
}

} // namespace

TdlgAdvDwgMgr_Base::TdlgAdvDwgMgr_Base(QWidget *parent)
    : TForm(parent)
{
    // While fLoading is true, the page-change and style signals connected in wireControls are
    // ignored.
    fLoading = true;
    // The help cursor is registered before setContextHelpMode can ask for it.
    RegisterCursor(crManagerHelp, QCursor(Qt::WhatsThisCursor));
    SetName(QStringLiteral("dlgAdvDwgMgr_Base"));
    SetCaption(QStringLiteral("Project/Drawing Manager"));
    // The context help button shows in the title bar alongside minimize and maximize.
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowContextHelpButtonHint);
    SetBorderStyle(bsSizeable);
    resize(712, 797);
    setMinimumSize(kManagerLeast);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    // The form paints a white background of its own.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Both start at the screen's pixels per inch; RestoreSettings replaces FLastDPI with the
    // stored value, and FormShow rescales the window when the two differ.
    FCurrentDPI = Screen().PixelsPerInch;
    FLastDPI = FCurrentDPI;
    fResolutionWatch = new TScreenResolutionWatch(this);
    // A change of screen resolution while shown reaches ResolutionChanged with the old and the new
    // value.
    fResolutionWatch->OnChange = [this](int OldDpi, int NewDpi) { ResolutionChanged(OldDpi, NewDpi); };

    afsManager = new TAdvFormStyler(this);
    // Messages from the form and from the shortcut editor go through this one styled dialog.
    NXWAdvMessageDlg = std::make_unique<TNXWAdvMessageDlg>(this);
    NXWAdvMessageDlg->SetFormStyler(afsManager);
    NXWAdvMessageDlg->SetFont(&font());

    PosSaver = std::make_unique<TFormPosSaver>(this);
    PosSaver->SetIniSection(QStringLiteral("Drawing Manager"));
    // The position saver keeps its values in the INI file, not in the registry.
    PosSaver->UseRegistry = false;
    PosSaver->DefaultCenter = false;
    // The window's rectangle is kept in the screen's own pixels; showing rescales it from "Last Screen Pixels per
    // Inch" (FormShow), so the saver must not rescale it a second time.
    PosSaver->PixelsPerInch = FCurrentDPI;
    PosSaver->Restoring = [this](void *) { PosSaverRestoring(); };
    PosSaver->Saving = [this](void *) { PosSaverSaving(); };

    ActionList = new TActionList(this);
    // The actions come first: the pages' tool bars make buttons from them.
    createActions();

    aoPagerManager = new QTabWidget(this);
    aoPagerManager->setObjectName(QStringLiteral("aoPagerManager"));
    aopProject = new QWidget;
    aopDrawings = new QWidget;
    aoPagerManager->addTab(aopProject, QStringLiteral("Project"));
    aoPagerManager->addTab(aopDrawings, QStringLiteral("Drawings"));
    // The File button sits in the tab widget's top-left corner and opens its menu at once on a
    // press.
    asbManager = new TCornerButton(aoPagerManager);
    asbManager->setText(QStringLiteral("File"));
    asbManager->setToolTip(QStringLiteral("F"));
    asbManager->setPopupMode(QToolButton::InstantPopup);
    leaveRoomForMenuArrow(asbManager);
    aoPagerManager->setCornerWidget(asbManager, Qt::TopLeftCorner);
    // A help-mode click on the File button shows this topic.
    SetHelpContext(asbManager, 900);

    // The pages are built before the menus, since createMenus attaches to buttons made on the
    // project page.
    createProjectPage();
    createDrawingsPage();
    createMenus();
    wireControls();

    // The shortcut editor works on this form's actions, its top-level list only, and hides actions
    // that are not visible.
    ShortcutEditorDlg1 = std::make_unique<TAdvShortcutEditorDlg>(this);
    ShortcutEditorDlg1->SetActionList(ActionList);
    ShortcutEditorDlg1->Recurse = false;
    ShortcutEditorDlg1->ShowNotVisible = false;
    ShortcutEditorDlg1->Caption = QStringLiteral("Edit Keyboard Shortcuts");
    ShortcutEditorDlg1->SetINISection(QStringLiteral("Manager Shortcut Editor"));
    ShortcutEditorDlg1->HelpContext = 0;
    ShortcutEditorDlg1->SetFormStyler(afsManager);
    // The editor's messages are answered by the form's message dialog; its result goes back
    // through R.
    ShortcutEditorDlg1->OnMessageEvent = [this](const QString &C, const QString &M, TMsgDlgType T, TMsgDlgButtons B,
                                                qint32 H, TMsgDlgBtn D, qint32 &R, void *) {
        R = NXWAdvMessageDlg->NXWMessageDlg(C, M, T, B, H, D);
    };
    const std::vector<TShortCut> &reserved = ReservedShortcuts();
    // The reserved shortcuts are passed to the editor by index and their count set afterwards, so
    // it will not hand them out.
    for (size_t i = 0; i < reserved.size(); ++i)
        ShortcutEditorDlg1->setUsedShortCuts(static_cast<int>(i), reserved[i]);
    ShortcutEditorDlg1->SetUsedShortCutsSize(static_cast<int>(reserved.size()));

    // On a screen smaller than the form's least size (a small screen at a large scaling) the window is made to fit
    // and its pages scroll, so that every group and Exit, Close and Help stay in reach; otherwise the scroll area
    // holds the pages at the window's size and shows no bars.
    sbForm = new QScrollArea(this);
    sbForm->setObjectName(QStringLiteral("sbForm"));
    sbForm->setFrameShape(QFrame::NoFrame);
    sbForm->setWidgetResizable(true);
    sbForm->setWidget(aoPagerManager);
    sbForm->viewport()->setAutoFillBackground(false);
    // The Drawings page's bars take fewer rows when the window grows short.
    sbForm->viewport()->installEventFilter(this);
    // The scroll area fills the form but for a 2-pixel margin.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(sbForm);
    // The Drawings page is current while built; FormShow picks the start page.
    aoPagerManager->setCurrentIndex(kDrawingsPage);

    // Showing and closing run FormShow and FormClose.
    OnShow = [this] { FormShow(); };
    OnClose = [this](TCloseAction &Action) { FormClose(Action); };
    // Construction is done: page and style changes are handled from now on.
    fLoading = false;
}

TdlgAdvDwgMgr_Base::~TdlgAdvDwgMgr_Base()
{
    // Removes the application-wide filter if help mode was still on, so no event is sent to a form
    // that is gone.
    if (fHelpFilterInstalled)
        qApp->removeEventFilter(this);
}

const std::vector<TShortCut> &TdlgAdvDwgMgr_Base::ReservedShortcuts()
{
    // Built once on the first call and shared afterwards.
    static const std::vector<TShortCut> reserved = {
        TextToShortCut(QStringLiteral("F1")),     TextToShortCut(QStringLiteral("Alt+F")),
        TextToShortCut(QStringLiteral("Alt+F4")), TextToShortCut(QStringLiteral("Ctrl+C")),
        TextToShortCut(QStringLiteral("Ctrl+S")), TextToShortCut(QStringLiteral("Ctrl+V")),
        TextToShortCut(QStringLiteral("Ctrl+X")), TextToShortCut(QStringLiteral("Ctrl+Num 0")),
    };
    return reserved;
}

void TdlgAdvDwgMgr_Base::createActions()
{
    auto add = [this](const QString &Caption, const QString &Category, const QString &Hint, const QString &Key,
                      int Tag) {
        TAction *a = ActionList->Add(Caption, Category);
        a->setToolTip(Hint.isEmpty() ? Caption : Hint);
        a->setStatusTip(Hint);
        if (!Key.isEmpty())
            a->SetShortCut(TextToShortCut(Key));
        // The actions are added to the form with window context, so their shortcuts work anywhere
        // in the window.
        a->setShortcutContext(Qt::WindowShortcut);
        a->Tag = Tag;
        addAction(a);
        return a;
    };
    actDeleteAll = add(QStringLiteral("Hide All"), QStringLiteral("Drawing List"),
                       QStringLiteral("Hide all drawings w/o takeoffs"), {}, 0);
    actDeleteAll->setEnabled(false);
    actUndeleteAll = add(QStringLiteral("Show All"), QStringLiteral("Drawing List"), QStringLiteral("Show all drawings"),
                         {}, 0);
    actUndeleteAll->setEnabled(false);
    actOK = add(QStringLiteral("E&xit (OK)"), QStringLiteral("Form"), {}, {}, -1);
    actCancel = add(QStringLiteral("Close (Cancel)"), QStringLiteral("Form"), {}, QStringLiteral("Alt+F4"), -1);
    actScaleDrawing = add(QStringLiteral("Scale..."), QStringLiteral("Drawing"), QStringLiteral("Scale Selected Drawing"),
                          QStringLiteral("Alt+S"), 0);
    actHelp = add(QStringLiteral("Help"), QStringLiteral("Form"), {}, {}, 0);
    actDefault = add(QStringLiteral("Default"), QStringLiteral("Project"), {}, {}, 0);
    SetHelpContext(actDefault, 6540);

    // Each action runs through RunAction, so in help mode a click shows its topic instead of
    // running it.
    connect(actOK, &QAction::triggered, this, [this] { RunAction(actOK, [this] { SetModalResult(mrOk); }); });
    connect(actCancel, &QAction::triggered, this,
            [this] { RunAction(actCancel, [this] { SetModalResult(mrCancel); }); });
    connect(actHelp, &QAction::triggered, this, [this] {
        RunAction(actHelp, [this] {
            // Help opens the topic of the page on screen.
            FormHelp(aoPagerManager->currentIndex() == kDrawingsPage ? FHelpContextDrawing : FHelpContextProject);
        });
    });
    connect(actDefault, &QAction::triggered, this, [this] {
        RunAction(actDefault, [this] {
            // The defaults come from the host through OnGetDefaults; nothing happens when none is
            // set.
            if (OnGetDefaults)
                OnGetDefaults(this);
        });
    });
    connect(actUndeleteAll, &QAction::triggered, this, [this] { RunAction(actUndeleteAll, [this] { ShowAllDrawings(); }); });
    connect(actScaleDrawing, &QAction::triggered, this, [this] { RunAction(actScaleDrawing, [this] { ScaleDrawing(); }); });
}

void TdlgAdvDwgMgr_Base::createProjectPage()
{
    pnlToolbarProject = new QWidget(aopProject);
    // A starting height: ArrangeProjectToolbars sets it to the bars' height plus 2.
    pnlToolbarProject->setFixedHeight(89);
    atbSetup = new TNXWAdvToolbar(pnlToolbarProject);
    atbSetup->SetCaption(QStringLiteral("Setup"));
    atbSetup->SetShowCaption(true);
    atbSetup->SetCaptionHeight(kCaptionHeight);
    agbSetup = atbSetup->AddButton(QStringLiteral("Setup"));
    agbSetup->setPopupMode(QToolButton::InstantPopup);
    atbFinish = new TNXWAdvToolbar(pnlToolbarProject);
    agbOK = AddActionButton(atbFinish, actOK);
    agbCancel = AddActionButton(atbFinish, actCancel);
    agbHelp = AddActionButton(atbFinish, actHelp);
    for (QToolButton *b : {agbOK, agbCancel, agbHelp})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FitToolbar(atbSetup);
    FitToolbar(atbFinish);
    // A resize of the tool bar panel places the bars again (eventFilter).
    pnlToolbarProject->installEventFilter(this);

    pnlProject = new QWidget;
    SetHelpContext(pnlProject, 5900);
    // The page scrolls where the screen is too small for it (a large scaling): cut off, its last groups could
    // not be reached at all.
    sbProject = new QScrollArea(aopProject);
    sbProject->setFrameShape(QFrame::NoFrame);
    sbProject->setWidgetResizable(true);
    sbProject->setWidget(pnlProject);
    // The page shows the pager's own background, as it did without the scroll area.
    sbProject->viewport()->setAutoFillBackground(false);
    pnlProject->setAutoFillBackground(false);
    // The tool bars on top at their own height, the scrolling page below taking the rest.
    auto *v = new QVBoxLayout(aopProject);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(pnlToolbarProject);
    v->addWidget(sbProject, 1);

    gbReports = new QGroupBox(QStringLiteral("Reports"), pnlProject);
    // The groups start at fixed places and sizes; projectPanelResized widens them to the page.
    gbReports->setGeometry(8, 8, 680, 200);
    Label1 = label(QStringLiteral("Project:"), gbReports, 16, 26);
    Label2 = label(QStringLiteral("Location:"), gbReports, 16, 54);
    Label3 = label(QStringLiteral("Estimator:"), gbReports, 16, 82);
    // The boxes start in a column at x 160; projectPanelResized moves them after the widest
    // caption.
    Edit1 = edit(gbReports, 160, 22, 500);
    Edit2 = edit(gbReports, 160, 50, 500);
    Edit3 = edit(gbReports, 160, 78, 500);
    Label4 = label(QStringLiteral("Report Line 1 Caption:"), gbReports, 16, 110);
    Label5 = label(QStringLiteral("Report Line 2 Caption:"), gbReports, 16, 138);
    Label6 = label(QStringLiteral("Report Line 3 Caption:"), gbReports, 16, 166);
    Edit4 = edit(gbReports, 160, 106, 200);
    Edit5 = edit(gbReports, 160, 134, 200);
    Edit6 = edit(gbReports, 160, 162, 200);
    cbShowReport = new QCheckBox(QStringLiteral("Show Report Title Dialog"), gbReports);
    cbShowReport->move(380, 108);
    // The report title dialog is on by default.
    cbShowReport->setChecked(true);

    gbDrawings = new QGroupBox(QStringLiteral("Initial Drawing Settings"), pnlProject);
    gbDrawings->setGeometry(8, 216, 680, 360);
    rgUnits = new TAdvOfficeRadioGroup(gbDrawings);
    rgUnits->SetCaption(QStringLiteral("Scale Units"));
    rgUnits->SetColumns(3);
    rgUnits->SetItems({QStringLiteral("English Architectural"), QStringLiteral("English Engineering"),
                       QStringLiteral("Metric")});
    rgUnits->setGeometry(16, 24, 648, 90);
    // Item 0 is chosen from the start, matching the architectural list loaded into the rounding
    // box below.
    rgUnits->SetItemIndex(0);
    cbUseDualScales = new QCheckBox(QStringLiteral("Use Dual Scales"), gbDrawings);
    cbUseDualScales->move(16, 122);
    cbUseDualScales->setChecked(true);
    rgDualScales = new TAdvOfficeRadioGroup(gbDrawings);
    rgDualScales->SetCaption(QStringLiteral("Dual Scales"));
    rgDualScales->SetColumns(2);
    rgDualScales->SetItems({QStringLiteral("On"), QStringLiteral("Off")});
    rgDualScales->setGeometry(16, 146, 648, 64);
    rgDualScales->SetItemIndex(0);
    gbRounding = new QGroupBox(QStringLiteral("Rounding"), gbDrawings);
    // The rounding group is a container: projectGroupsLeast measures it by its layout and
    // projectPanelResized widens it.
    gbRounding->setGeometry(16, 216, 648, 56);
    lblRounding = label(QStringLiteral("Length Rounding:"), gbRounding, 12, 24);
    cmbRounding = new TNXWAdvRoundingCombo(gbRounding);
    cmbRounding->setToolTip(QStringLiteral("Select Length Rounding"));
    cmbRounding->LoadList(kUnitsArchitectural);
    cmbRounding->setMinimumWidth(60);
    cbRoundUp = new QCheckBox(QStringLiteral("Round Up"), gbRounding);
    // The caption, the list up to the middle of the group, Round Up after it.
    auto *roundingRow = new QHBoxLayout(gbRounding);
    roundingRow->addWidget(lblRounding);
    roundingRow->addWidget(cmbRounding, 1);
    roundingRow->addSpacing(16);
    roundingRow->addWidget(cbRoundUp, 1);
    // The page's least size needs every widget built; FormShow computes it again once the fonts
    // are final.
    fitProjectPage();
    // A resize of the page widens the groups and moves the report boxes again (eventFilter).
    pnlProject->installEventFilter(this);
}

void TdlgAdvDwgMgr_Base::createDrawingsPage()
{
    pnlToolbarDrawings = new QWidget(aopDrawings);
    pnlToolbarDrawings->setFixedHeight(89);
    atbHidden = new TNXWAdvToolbar(pnlToolbarDrawings);
    atbHidden->SetCaption(QStringLiteral("Hidden"));
    atbHidden->SetShowCaption(true);
    atbHidden->SetCaptionHeight(kCaptionHeight);
    atbDrawing = new TNXWAdvToolbar(pnlToolbarDrawings);
    atbDrawing->SetCaption(QStringLiteral("Drawing"));
    atbDrawing->SetShowCaption(true);
    atbDrawing->SetCaptionHeight(kCaptionHeight);
    // The concrete manager fills both bars with its actions.
    agbShowHidden = nullptr;
    // The buttons stay null until the concrete manager adds them.
    btnOpenDrawing = nullptr;
    btnScaleDrawing = nullptr;
    pnlToolbarDrawings->installEventFilter(this);

    // The drawings panel takes all the height the tool bars leave.
    pnlDrawings = new QWidget(aopDrawings);
    auto *v = new QVBoxLayout(aopDrawings);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(pnlToolbarDrawings);
    v->addWidget(pnlDrawings, 1);

    pnlList = new QWidget(pnlDrawings);
    pnlDrawingList = new QWidget(pnlList);
    pnlProperties = new QWidget(pnlList);
    // The properties keep a fixed height below the list, which takes the rest.
    pnlProperties->setFixedHeight(250);
    auto *lv = new QVBoxLayout(pnlList);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(pnlDrawingList, 1);
    lv->addWidget(pnlProperties);

    lblScale = label(QStringLiteral("Scale:"), pnlProperties, 8, 96);
    cbDualScale = new QCheckBox(QStringLiteral("  Dual Scale"), pnlProperties);
    cbDualScale->move(220, 94);
    GroupBox3 = new QGroupBox(QStringLiteral("Rounding"), pnlProperties);
    GroupBox3->setGeometry(8, 132, 312, 52);
    Label9 = label(QStringLiteral("Length Rounding:"), GroupBox3, 8, 24);
    cmbRounding_Dwg = new TNXWAdvRoundingCombo(GroupBox3);
    cmbRounding_Dwg->setToolTip(QStringLiteral("Select Length Rounding"));
    cmbRounding_Dwg->setGeometry(100, 20, 120, 21);
    cmbRounding_Dwg->LoadList(kUnitsArchitectural);
    // The combo box starts with no entry chosen.
    cmbRounding_Dwg->setCurrentIndex(-1);
    cbRoundUp_Dwg = new QCheckBox(QStringLiteral("Round Up"), GroupBox3);
    cbRoundUp_Dwg->move(230, 22);
    rgUnits_Dwg = new TAdvOfficeRadioGroup(pnlProperties);
    rgUnits_Dwg->SetCaption(QStringLiteral("Scale Units"));
    rgUnits_Dwg->SetColumns(3);
    rgUnits_Dwg->SetItems({QStringLiteral("English Arch."), QStringLiteral("English Eng."), QStringLiteral("Metric")});
    rgUnits_Dwg->setGeometry(8, 188, 312, 60);
    // The drawing's units start at item 0.
    rgUnits_Dwg->SetItemIndex(0);
}

void TdlgAdvDwgMgr_Base::createMenus()
{
    apmSetup = new QMenu(this);
    // A help-mode click on the Setup menu shows this topic.
    SetHelpContext(apmSetup, 4000);
    mnuResetDefaults = apmSetup->addAction(QStringLiteral("Reset to Default Values"));
    QMenu *shortcuts = apmSetup->addMenu(QStringLiteral("Keyboard Shortcuts"));
    mnuSetToTakeoff = shortcuts->addAction(QStringLiteral("Set to Takeoff Window"));
    mnuEditShortcuts = shortcuts->addAction(QStringLiteral("Edit..."));
    QMenu *tabs = apmSetup->addMenu(QStringLiteral("Tab Display"));
    auto *group = new QActionGroup(this);
    mnuTabDefault = tabs->addAction(QStringLiteral("Default"));
    mnuTabProject = tabs->addAction(QStringLiteral("Project"));
    mnuTabDrawings = tabs->addAction(QStringLiteral("Drawings"));
    // Tags 0, 1 and 2 go to Default, Project and Drawings, are kept as the entries' data and
    // passed to tabDisplayChosen; RestoreSettings checks the entry whose data equals fDefaultTab,
    // and the group keeps one checked.
    int tag = 0;
    for (QAction *a : {mnuTabDefault, mnuTabProject, mnuTabDrawings}) {
        a->setCheckable(true);
        a->setData(tag);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, tag] { tabDisplayChosen(tag); });
        ++tag;
    }
    // Default is checked until RestoreSettings reads the stored choice.
    mnuTabDefault->setChecked(true);
    agbSetup->setMenu(apmSetup);

    apmFile = new QMenu(this);
    apmFile->addAction(actOK);
    apmFile->addAction(actCancel);
    asbManager->setMenu(apmFile);

    // Same handler as actDefault, but not through RunAction, so help mode does not stop it.
    connect(mnuResetDefaults, &QAction::triggered, this, [this] {
        if (OnGetDefaults)
            OnGetDefaults(this);
    });
    connect(mnuSetToTakeoff, &QAction::triggered, this, [this] { SetToTakeoffWindow(); });
    connect(mnuEditShortcuts, &QAction::triggered, this, [this] {
        // The editor gets the current help file and font each time it opens.
        ShortcutEditorDlg1->HelpFile = HelpFile;
        ShortcutEditorDlg1->SetFont(&font());
        ShortcutEditorDlg1->Execute();
    });
}

void TdlgAdvDwgMgr_Base::wireControls()
{
    // Skipped while fLoading is set; FormShow changes the page under fLoading and then calls
    // PageChanged once itself.
    connect(aoPagerManager, &QTabWidget::currentChanged, this, [this] {
        if (!fLoading)
            PageChanged();
    });
    // A typed report caption shows as the label of the matching top row: Edit4 on Label1, Edit5 on
    // Label2, Edit6 on Label3.
    connect(Edit4, &QLineEdit::textChanged, Label1, &QLabel::setText);
    connect(Edit5, &QLineEdit::textChanged, Label2, &QLabel::setText);
    connect(Edit6, &QLineEdit::textChanged, Label3, &QLabel::setText);
    for (QLabel *l : {Label1, Label2, Label3})
        connect(l, &QObject::objectNameChanged, l, &QLabel::adjustSize);
    // A caption typed longer or shorter moves its line's box.
    for (QLineEdit *e : {Edit4, Edit5, Edit6})
        connect(e, &QLineEdit::textChanged, this, [this] {
            for (QLabel *l : {Label1, Label2, Label3})
                l->adjustSize();
            projectPanelResized();
        });

    // In help mode the click shows the topic and the last item, kept in fUnitsIndex, is chosen
    // again; otherwise the new item is kept and the rounding list reloaded in its units.
    rgUnits->OnClick = [this] {
        if (CheckContextHelp(HelpContextOf(rgUnits))) {
            rgUnits->SetItemIndex(fUnitsIndex);
            return;
        }
        fUnitsIndex = rgUnits->ItemIndex();
        cmbRounding->LoadList(ManagerUnitsCodeOfItem(fUnitsIndex));
    };
    connect(cbUseDualScales, &QCheckBox::clicked, this, [this](bool Checked) {
        if (CheckContextHelp(HelpContextOf(cbUseDualScales))) {
            // The check is put back as it was before the click, signals blocked so the restore
            // emits no change.
            const QSignalBlocker block(cbUseDualScales);
            cbUseDualScales->setChecked(!Checked);
            return;
        }
        // The dual scale choice is offered only while dual scales are used.
        rgDualScales->setEnabled(Checked);
    });
    rgDualScales->OnClick = [this] {
        if (CheckContextHelp(HelpContextOf(rgDualScales))) {
            // As with the units, the item kept in fDualScaleIndex comes back in help mode.
            rgDualScales->SetItemIndex(fDualScaleIndex);
            return;
        }
        fDualScaleIndex = rgDualScales->ItemIndex();
    };
    // Help mode shows the topic and puts the check back; otherwise the box just keeps its state.
    connect(cbShowReport, &QCheckBox::clicked, this, [this](bool Checked) {
        if (CheckContextHelp(HelpContextOf(cbShowReport))) {
            const QSignalBlocker block(cbShowReport);
            cbShowReport->setChecked(!Checked);
        }
    });
    connect(cbRoundUp, &QCheckBox::clicked, this, [this](bool Checked) {
        if (CheckContextHelp(HelpContextOf(cbRoundUp))) {
            const QSignalBlocker block(cbRoundUp);
            cbRoundUp->setChecked(!Checked);
        }
    });
    // The drawing's own controls go through handlers that a concrete manager may replace.
    connect(cbDualScale, &QCheckBox::clicked, this, [this] { DualScaleClicked(); });
    connect(cbRoundUp_Dwg, &QCheckBox::clicked, this, [this] { RoundUpClicked(); });
    // activated fires only on the estimator's choice, not on setCurrentIndex.
    connect(cmbRounding_Dwg, QOverload<int>::of(&QComboBox::activated), this, [this] { RoundingClosed(); });
    rgUnits_Dwg->OnClick = [this] { UnitsDwgClicked(); };
    // Style changes during construction are ignored.
    connect(afsManager, &TAdvFormStyler::StyleChanged, this, [this](TTMSStyle S) {
        if (!fLoading)
            ApplyStyle(S);
    });
}

// --- Settings store -------------------------------------------------------------------------------------------------

QString TdlgAdvDwgMgr_Base::INIFile() const
{
    // The manager's settings live in the position saver's file and section; the comment dialog
    // reads them from here.
    return PosSaver->IniName;
}

QString TdlgAdvDwgMgr_Base::INISection() const
{
    return PosSaver->IniSection();
}

QString TdlgAdvDwgMgr_Base::RegKey() const
{
    return PosSaver->RegKey;
}

bool TdlgAdvDwgMgr_Base::UseINI() const
{
    // The INI file is used exactly when the saver does not use the registry.
    return !PosSaver->UseRegistry;
}

void TdlgAdvDwgMgr_Base::SetINIFile(const QString &Value)
{
    PosSaver->IniName = Value;
    // The shortcut editor keeps its settings in the same file.
    ShortcutEditorDlg1->SetINIFile(Value);
}

void TdlgAdvDwgMgr_Base::SetINISection(const QString &Value)
{
    PosSaver->SetIniSection(Value);
}

void TdlgAdvDwgMgr_Base::SetRegKey(const QString &Value)
{
    PosSaver->RegKey = Value;
    // The registry key is shared with the shortcut editor.
    ShortcutEditorDlg1->SetRegKey(Value);
}

void TdlgAdvDwgMgr_Base::SetUseINI(bool Value)
{
    // Stored inverted, as the saver's registry flag.
    PosSaver->UseRegistry = !Value;
    ShortcutEditorDlg1->SetUseINI(Value);
}

void TdlgAdvDwgMgr_Base::SetDrawingIndex(int Value)
{
    fDrawingIndex = Value;
}

void TdlgAdvDwgMgr_Base::SetSelectionColor(TColor Value)
{
    FSelectionColor = Value;
}

void TdlgAdvDwgMgr_Base::EnableDrawingControls(bool Enabled)
{
    cmbRounding_Dwg->setEnabled(Enabled);
    cbRoundUp_Dwg->setEnabled(Enabled);
    rgUnits_Dwg->setEnabled(Enabled);
    // A drawing's dual scale is offered only with the project's Use Dual Scales on.
    cbDualScale->setEnabled(Enabled && cbUseDualScales->isChecked());
}

// --- Project properties ---------------------------------------------------------------------------------------------

QString TdlgAdvDwgMgr_Base::Job() const { return Edit1->text(); }
void TdlgAdvDwgMgr_Base::SetJob(const QString &Value) { Edit1->setText(Value); }
QString TdlgAdvDwgMgr_Base::Location() const { return Edit2->text(); }
void TdlgAdvDwgMgr_Base::SetLocation(const QString &Value) { Edit2->setText(Value); }
QString TdlgAdvDwgMgr_Base::Measurement() const { return Edit3->text(); }
void TdlgAdvDwgMgr_Base::SetMeasurement(const QString &Value) { Edit3->setText(Value); }
QString TdlgAdvDwgMgr_Base::PrintCaption1() const { return Edit4->text(); }
QString TdlgAdvDwgMgr_Base::PrintCaption2() const { return Edit5->text(); }
QString TdlgAdvDwgMgr_Base::PrintCaption3() const { return Edit6->text(); }

void TdlgAdvDwgMgr_Base::SetPrintCaption1(const QString &Value)
{
    Edit4->setText(Value);
    // The matching label takes the caption as well.
    Label1->setText(Value);
}

void TdlgAdvDwgMgr_Base::SetPrintCaption2(const QString &Value)
{
    Edit5->setText(Value);
    Label2->setText(Value);
}

void TdlgAdvDwgMgr_Base::SetPrintCaption3(const QString &Value)
{
    Edit6->setText(Value);
    Label3->setText(Value);
}

bool TdlgAdvDwgMgr_Base::ShowReportTitleDialog() const { return cbShowReport->isChecked(); }
void TdlgAdvDwgMgr_Base::SetShowReportTitleDialog(bool Value) { cbShowReport->setChecked(Value); }

int TdlgAdvDwgMgr_Base::DefaultUnits() const
{
    // The radio item is mapped to its units code by ManagerUnitsCodeOfItem.
    return ManagerUnitsCodeOfItem(rgUnits->ItemIndex());
}

void TdlgAdvDwgMgr_Base::SetDefaultUnits(int Value)
{
    // The code is mapped back to an item, which chooses the radio button and the rounding list's
    // units.
    const int item = ManagerUnitsItemOfCode(Value);
    rgUnits->SetItemIndex(item);
    cmbRounding->LoadList(ManagerUnitsCodeOfItem(item));
    // Kept so that a help-mode click can choose this item again.
    fUnitsIndex = item;
}

int TdlgAdvDwgMgr_Base::DefaultLengthRounding() const { return cmbRounding->Rounding(); }
void TdlgAdvDwgMgr_Base::SetDefaultLengthRounding(int Value) { cmbRounding->SetRounding(Value); }
bool TdlgAdvDwgMgr_Base::DefaultRoundUp() const { return cbRoundUp->isChecked(); }
void TdlgAdvDwgMgr_Base::SetDefaultRoundUp(bool Value) { cbRoundUp->setChecked(Value); }
// Reads the same check box as UseDualScaleDefault.
bool TdlgAdvDwgMgr_Base::DualScale() const { return cbUseDualScales->isChecked(); }
void TdlgAdvDwgMgr_Base::SetDualScale(bool Value) { cbUseDualScales->setChecked(Value); }
bool TdlgAdvDwgMgr_Base::UseDualScaleDefault() const { return cbUseDualScales->isChecked(); }

void TdlgAdvDwgMgr_Base::SetUseDualScaleDefault(bool Value)
{
    cbUseDualScales->setChecked(Value);
    // The dual scale choice is enabled with the check.
    rgDualScales->setEnabled(Value);
}

// Item 0 is "On".
bool TdlgAdvDwgMgr_Base::DualScaleDefault() const { return rgDualScales->ItemIndex() == 0; }

void TdlgAdvDwgMgr_Base::SetDualScaleDefault(bool Value)
{
    // Kept so that a help-mode click can choose it again.
    fDualScaleIndex = Value ? 0 : 1;
    rgDualScales->SetItemIndex(fDualScaleIndex);
}

bool TdlgAdvDwgMgr_Base::DrawingDualScale() const
{
    // False with no drawing list.
    return fDrawingList && fDrawingList->getDrawingDualScale(fDrawingIndex);
}

int TdlgAdvDwgMgr_Base::CellCount(int DrawingNo) const
{
    // Throws eManagerIndexError for an index outside the list.
    if (DrawingNo < 0 || DrawingNo >= static_cast<int>(fCellCounts.size()))
        throw eManagerIndexError(QStringLiteral("Argument out of range"));
    return fCellCounts[static_cast<size_t>(DrawingNo)];
}

void TdlgAdvDwgMgr_Base::SetCellCount(int DrawingNo, int Value)
{
    // A negative index throws; one inside the list is replaced, any other appends one entry at the
    // end.
    if (DrawingNo < 0)
        throw eManagerIndexError(QStringLiteral("Argument out of range"));
    if (DrawingNo >= static_cast<int>(fCellCounts.size()))
        fCellCounts.push_back(Value);
    else
        fCellCounts[static_cast<size_t>(DrawingNo)] = Value;
}

TTMSStyle TdlgAdvDwgMgr_Base::Style() const
{
    return afsManager->Style();
}

void TdlgAdvDwgMgr_Base::SetStyle(TTMSStyle Value)
{
    // Only a different style is passed to the styler.
    if (afsManager->Style() != Value)
        afsManager->SetStyle(Value);
}

int TdlgAdvDwgMgr_Base::VisibleTab() const
{
    // The index of the page on screen, kProjectPage or kDrawingsPage.
    return aoPagerManager->currentIndex();
}

// --- Settings -------------------------------------------------------------------------------------------------------

QList<TAction *> TdlgAdvDwgMgr_Base::StoredShortcutActions() const
{
    QList<TAction *> out;
    for (int i = 0; i < ActionList->ActionCount(); ++i) {
        TAction *a = ActionList->Actions(i);
        // Only visible actions tagged 0 to 999 take part: Exit and Close (tag -1) are never saved,
        // restored or taken from the takeoff window.
        if (a->Tag >= 0 && a->Tag < 1000 && a->isVisible())
            out.append(a);
    }
    return out;
}

void TdlgAdvDwgMgr_Base::PosSaverRestoring()
{
    // The saver calls this while it restores the window's position.
    RestoreSettings();
}

void TdlgAdvDwgMgr_Base::PosSaverSaving()
{
    SaveSettings();
}

void TdlgAdvDwgMgr_Base::RestoreSettings()
{
    // The screen's current value is the default, so a first run rescales nothing.
    FLastDPI = PosSaver->restoreInteger(QStringLiteral("Last Screen Pixels per Inch"), Screen().PixelsPerInch);
    const int tab = PosSaver->restoreInteger(QStringLiteral("Default Tab"), 0);
    // Only 0 to 2 name a Tab Display entry; any other stored value falls back to 0, Default.
    fDefaultTab = tab >= 0 && tab <= 2 ? tab : 0;
    for (QAction *a : {mnuTabDefault, mnuTabProject, mnuTabDrawings})
        a->setChecked(a->data().toInt() == fDefaultTab);
    for (TAction *a : StoredShortcutActions()) {
        // Each action's key is stored under a name made from its caption; -1 stands for none
        // stored.
        const int key = PosSaver->restoreInteger(ManagerShortcutKey(a->Caption()), -1);
        // A stored value that is no shortcut (negative or beyond 16 bits) keeps the resource's.
        if (key >= 0 && key <= 0xFFFF)
            a->SetShortCut(static_cast<TShortCut>(key));
    }
}

void TdlgAdvDwgMgr_Base::SaveSettings()
{
    // The screen's value now is saved, for FormShow to rescale the window from next time.
    PosSaver->saveInteger(QStringLiteral("Last Screen Pixels per Inch"), Screen().PixelsPerInch);
    PosSaver->saveInteger(QStringLiteral("Default Tab"), fDefaultTab);
    for (TAction *a : StoredShortcutActions())
        PosSaver->saveInteger(ManagerShortcutKey(a->Caption()), a->ShortCut());
}

void TdlgAdvDwgMgr_Base::tabDisplayChosen(int Tag)
{
    // Only the default-tab choice changes here; SaveSettings stores it.
    fDefaultTab = Tag;
}

void TdlgAdvDwgMgr_Base::SetToTakeoffWindow()
{
    // Nothing happens without a host to ask.
    if (!OnGetShortcut)
        return;
    const QList<TAction *> actions = StoredShortcutActions();
    for (TAction *a : actions) {
        int key = 0;
        // The host is asked by the action's object name; 0 means none and leaves the action as it
        // was.
        OnGetShortcut(a->objectName(), key, this);
        if (key == 0)
            continue;
        // A key given to an action is first taken from every stored action holding it, so no two
        // stored actions end with the same key; e.g. the Scale action loses Alt+S when the host
        // gives Alt+S to another action.
        for (TAction *other : actions)
            if (other->ShortCut() == key)
                other->SetShortCut(0);
        a->SetShortCut(static_cast<TShortCut>(key));
    }
}

// --- Show, close, pages ---------------------------------------------------------------------------------------------

void TdlgAdvDwgMgr_Base::Loaded()
{
    PosSaver->Loaded();
}

void TdlgAdvDwgMgr_Base::FormShow()
{
    // The resolution watch starts only once the form is shown.
    fResolutionWatch->Attach();
    const int screenDpi = Screen().PixelsPerInch;
    // The saved rectangle is in the pixels of FLastDPI; it is rescaled to the screen's value now
    // before the window is placed.
    if (FLastDPI != screenDpi)
        PosSaver->WindowPlacement.rcNormalPosition =
            ManagerPlacementForDpi(PosSaver->WindowPlacement.rcNormalPosition, FLastDPI, screenDpi);
    PosSaver->PlaceWindow(this);
    // The start page comes from the default-tab choice and the last tab shown.
    const int page = ManagerStartPage(fDefaultTab, fLastTab);
    // fLoading keeps the page-change handler quiet, so PageChanged runs exactly once, just below.
    fLoading = true;
    aoPagerManager->setCurrentIndex(page);
    fLoading = false;
    PageChanged();
    // Captions laid out for another font get their room.
    leaveRoomForMenuArrow(asbManager);
    FitTexts(this);
    // Each report line's box was moved by as much as its own caption grew: they stand in one column again.
    projectPanelResized();
    growForProjectPage();
    // The least size the form was designed for, or what its captions need at this font: on a smaller screen the
    // window is bounded by the screen and its pages scroll.
    FitWindowToScreen(this, minimumSize().expandedTo(kManagerLeast));
    // After the size is fitted the window is moved onto the screen if it lies off it.
    KeepWindowOnScreen(this);
}

void TdlgAdvDwgMgr_Base::growForProjectPage()
{
    // The least size is computed again first, with the fonts the form shows now.
    fitProjectPage();
    if (layout())
        layout()->activate();
    // How much the page needs beyond the viewport: e.g. a least size of 720 by 600 in a 700 by 640
    // viewport gives (20, -40), and the window grows by 20 in width only.
    const QSize missing = pnlProject->minimumSize() - sbProject->viewport()->size();
    if (missing.width() <= 0 && missing.height() <= 0)
        return;
    // As far as the screen lets it, beside the window's frame (a title bar's height before the frame is known).
    QSize room = size() + QSize(std::max(0, missing.width()), std::max(0, missing.height()));
    if (const QScreen *s = screen()) {
        const QSize frame = frameGeometry().size() - size();
        // Before the window has a frame, its decoration is taken as 8 by 32 pixels.
        const QSize decoration = frame.isEmpty() ? QSize(8, 32) : frame;
        room = room.boundedTo(s->availableGeometry().size() - decoration);
    }
    // The window only grows here, never shrinks.
    resize(size().expandedTo(room));
}

void TdlgAdvDwgMgr_Base::FormClose(TCloseAction &)
{
    fLastDrawing = -1;
    // Help mode ends with the form, so the application-wide filter is removed.
    setContextHelpMode(false);
}

void TdlgAdvDwgMgr_Base::PageChanged()
{
    if (aoPagerManager->currentIndex() == kProjectPage) {
        // The two pages share the Setup and Finish bars: they move to the tool bar panel of the
        // page on screen.
        atbSetup->setParent(pnlToolbarProject);
        atbFinish->setParent(pnlToolbarProject);
        atbSetup->show();
        atbFinish->show();
        ArrangeProjectToolbars();
        // The project page puts the focus on the first report caption box.
        Edit4->setFocus();
    } else {
        atbSetup->setParent(pnlToolbarDrawings);
        atbFinish->setParent(pnlToolbarDrawings);
        atbSetup->show();
        atbFinish->show();
        ArrangeDrawingToolbars();
    }
    // The drawing's dual scale follows the project's Use Dual Scales.
    cbDualScale->setEnabled(cbUseDualScales->isChecked());
}

void TdlgAdvDwgMgr_Base::ArrangeProjectToolbars()
{
    int left = 1;
    for (TNXWAdvToolbar *bar : {atbSetup, atbFinish}) {
        // A bar moved to the Drawings page is left alone here.
        if (bar->parentWidget() != pnlToolbarProject)
            continue;
        // Fitted again as they are placed: the buttons' captions take the font and scaling the window has now,
        // not the ones it was built with.
        FitToolbar(bar);
        bar->move(left, 1);
        // Each bar starts 1 pixel after the one before.
        left += bar->width() + 1;
        // As tall as the bars: no empty band between them and the page.
        pnlToolbarProject->setFixedHeight(bar->height() + 2);
    }
}

void TdlgAdvDwgMgr_Base::ArrangeDrawingToolbars()
{
    // The Hidden bar goes first and the Drawing bar right after it.
    atbHidden->move(1, 1);
    atbDrawing->move(atbHidden->x() + atbHidden->width() + 1, 1);
}

QSize TdlgAdvDwgMgr_Base::RadioGroupLeast(const TAdvOfficeRadioGroup *Group)
{
    int widest = 0, tallest = 0;
    for (int i = 0; i < Group->Items().size(); ++i) {
        widest = std::max(widest, Group->Button(i)->sizeHint().width());
        tallest = std::max(tallest, Group->Button(i)->sizeHint().height());
    }
    // At least one column and no more columns than items; e.g. 3 items in 3 columns with buttons
    // 120 wide give 376.
    const int columns = std::max(1, std::min(Group->Columns(), static_cast<int>(Group->Items().size())));
    // Rows are rounded up: 5 items in 2 columns take 3 rows.
    const int rows = (static_cast<int>(Group->Items().size()) + columns - 1) / columns;
    return {16 + columns * widest, Group->fontMetrics().height() + 2 + rows * tallest + 4};
}

int TdlgAdvDwgMgr_Base::projectGroupsLeast() const
{
    // The report lines' boxes may narrow to a few letters; the check box beside the caption boxes may not.
    int least = cbShowReport->geometry().right() + 1 + 16;
    for (QLineEdit *e : {Edit1, Edit2, Edit3})
        least = std::max(least, e->x() + 120 + 16);
    // Each group of the drawing settings: its choices side by side, its row of boxes, or what its layout needs.
    for (QWidget *c : gbDrawings->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Only containers are measured; widgets with no children of their own are skipped.
        if (c->isHidden() || c->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty())
            continue;
        int need = 0;
        if (const auto *choices = qobject_cast<TAdvOfficeRadioGroup *>(c))
            need = RadioGroupLeast(choices).width();
        else if (c->layout())
            need = c->minimumSizeHint().width();
        else
            for (const QWidget *held : c->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                need = std::max(need, held->geometry().right() + 1 + 12);
        least = std::max(least, c->x() + need + 16);
    }
    return least;
}

void TdlgAdvDwgMgr_Base::fitProjectPage()
{
    // The page asks for room for both groups at their least width and its margin below them; the scroll area gives
    // it that or scrolls.
    const QRect groups = gbReports->geometry().united(gbDrawings->geometry());
    // The width is what the groups need plus the groups' left offset on both sides; the height is
    // the groups' bottom plus that same offset.
    pnlProject->setMinimumSize(projectGroupsLeast() + 2 * groups.left(), groups.bottom() + 1 + groups.left());
}

void TdlgAdvDwgMgr_Base::projectPanelResized()
{
    // Both groups take the page's width, down to what they hold needs.
    const int groupWidth = std::max(projectGroupsLeast(), pnlProject->width() - 2 * gbReports->x());
    gbReports->resize(groupWidth, gbReports->height());
    gbDrawings->resize(groupWidth, gbDrawings->height());
    // The drawing settings' containers take the group's width less 16 on each side.
    const int w = gbDrawings->width() - 32;
    for (QWidget *c : gbDrawings->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!c->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty())
            c->resize(w, c->height());
    // The three report lines' boxes stand in one column after the widest of their captions (which are the captions
    // the estimator types below them, so any length) and end at the group's edge.
    int left = 0;
    for (QLineEdit *e : {Edit1, Edit2, Edit3})
        left = std::max(left, e->x());
    for (QLabel *l : {Label1, Label2, Label3})
        left = std::max(left, l->x() + l->sizeHint().width() + 8);
    for (QLineEdit *e : {Edit1, Edit2, Edit3})
        e->setGeometry(left, e->y(), std::max(40, gbReports->width() - 16 - left), e->height());
}

void TdlgAdvDwgMgr_Base::ResolutionChanged(int OldDpi, int NewDpi)
{
    // The size constraints are rescaled from the value the form last had; the reported old value
    // serves only when none is known.
    ScaleSizeConstraints(this, FCurrentDPI > 0 ? FCurrentDPI : OldDpi, NewDpi);
    FCurrentDPI = NewDpi;
    // The saver follows the new value, so the rectangle it keeps is in the screen's current
    // pixels.
    PosSaver->PixelsPerInch = NewDpi;
}

// --- Context help ---------------------------------------------------------------------------------------------------

void TdlgAdvDwgMgr_Base::SetHelpContext(QObject *Control, int Context)
{
    fHelpContexts.insert(Control, Context);
    // The context is kept both in the map and as the object's "HelpContext" property.
    Control->setProperty("HelpContext", Context);
}

int TdlgAdvDwgMgr_Base::HelpContextOf(QObject *Control) const
{
    // 0 for a control without a topic.
    return fHelpContexts.value(Control, 0);
}

bool TdlgAdvDwgMgr_Base::ContextHelpMode() const
{
    // Help mode is the screen cursor itself; there is no separate flag.
    return ScreenCursor() == crManagerHelp;
}

void TdlgAdvDwgMgr_Base::setContextHelpMode(bool On)
{
    SetScreenCursor(On ? crManagerHelp : crDefault);
    // While the help cursor is on, every click anywhere on the form is looked at before the control sees it.
    if (On && !fHelpFilterInstalled)
        qApp->installEventFilter(this);
    else if (!On && fHelpFilterInstalled)
        qApp->removeEventFilter(this);
    // The flag records whether the filter is installed, so it is installed once and removed once.
    fHelpFilterInstalled = On;
}

void TdlgAdvDwgMgr_Base::atpManagerHelpClick()
{
    // Each call turns help mode over.
    setContextHelpMode(!ContextHelpMode());
}

bool TdlgAdvDwgMgr_Base::CheckContextHelp(int HelpContext)
{
    // Returns true when help mode was on: the caller must then skip its normal action, even when
    // no topic could be shown.
    if (!ContextHelpMode())
        return false;
    // Help mode ends after a single click.
    setContextHelpMode(false);
    if (!HelpFile.isEmpty()) {
        QString error;
        if (!ShowHelpContext(HelpFile, HelpContext, &error))
            ShowMessage(QStringLiteral("Help"), error, mtError, {mbOK}, 0);
    }
    return true;
}

bool TdlgAdvDwgMgr_Base::helpClick(QWidget *Control)
{
    int context = 0;
    // Walks up from the clicked widget to the form until one has a context; a tool button without
    // one takes its action's context.
    for (QWidget *w = Control; w && !context; w = w == this ? nullptr : w->parentWidget()) {
        context = HelpContextOf(w);
        if (!context)
            if (auto *b = qobject_cast<QToolButton *>(w); b && b->defaultAction())
                context = HelpContextOf(b->defaultAction());
    }
    return CheckContextHelp(context);
}

void TdlgAdvDwgMgr_Base::RunAction(TAction *Action, const std::function<void()> &Handler)
{
    // The handler runs only when the click was not a help-mode click.
    if (CheckContextHelp(HelpContextOf(Action)))
        return;
    Handler();
}

bool TdlgAdvDwgMgr_Base::FormHelp(int helpContext)
{
    // F1 and "Help" open the topic of the page on screen.
    Q_UNUSED(helpContext);
    // The helpContext passed in is not used; the context comes from the page on screen.
    const int context = aoPagerManager->currentIndex() == kDrawingsPage ? FHelpContextDrawing : FHelpContextProject;
    if (HelpFile.isEmpty())
        return true;
    QString error;
    if (!ShowHelpContext(HelpFile, context, &error))
        ShowMessage(QStringLiteral("Help"), error, mtError, {mbOK}, 0);
    return true;
}

void TdlgAdvDwgMgr_Base::HandleException(const QString &message)
{
    ShowMessage(Caption(), message, mtError, {mbOK}, 0);
}

int TdlgAdvDwgMgr_Base::ShowMessage(const QString &ACaption, const QString &AMessage, TMsgDlgType ADialogType,
                                    TMsgDlgButtons AButtons, int AHelpContext)
{
    NXWAdvMessageDlg->HelpFile = HelpFile;
    // The dialog is given the current help file before each message.
    return NXWAdvMessageDlg->NXWMessageDlg(ACaption, AMessage, ADialogType, AButtons, AHelpContext);
}

bool TdlgAdvDwgMgr_Base::eventFilter(QObject *watched, QEvent *event)
{
    if (fHelpFilterInstalled && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        const bool ours = w == this || isAncestorOf(w);
        const QEvent::Type t = event->type();
        // In help mode a press or double click on the form goes to help and is swallowed; a click
        // on the help toggle only ends help mode.
        if (ours && (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick)) {
            if (fHelpToggle && (w == fHelpToggle || fHelpToggle->isAncestorOf(w)))
                setContextHelpMode(false);
            else
                helpClick(w);
            return true;
        }
        // Releases are swallowed as well, so no control sees the end of a click whose start it
        // never saw.
        if (ours && t == QEvent::MouseButtonRelease)
            return true;
    }
    // Resizes of the tool bar panels, the scroll area's viewport and the project page lay out the
    // matching parts again.
    if (event->type() == QEvent::Resize) {
        if (watched == pnlToolbarProject)
            ArrangeProjectToolbars();
        else if (watched == pnlToolbarDrawings || (sbForm && watched == sbForm->viewport()))
            ArrangeDrawingToolbars();
        else if (watched == pnlProject)
            projectPanelResized();
    }
    return TForm::eventFilter(watched, event);
}

// --- Base behaviour the concrete manager replaces -------------------------------------------------------------------

void TdlgAdvDwgMgr_Base::ShowAllDrawings()
{
    if (!fDrawingList)
        return;
    {
        // While set, the drawing's own handlers ignore changes, and the value before is restored
        // when the block ends.
        const tvxl::Temporarily<bool> quiet(fIgnoreLBChange, true);
        const int current = fDrawingList->DrawingIndex();
        for (int i = 0; i < fDrawingList->Count(); ++i) {
            // SetHide acts on the current drawing, so the index walks every drawing and is then
            // set back.
            fDrawingList->SetDrawingIndex(i);
            fDrawingList->SetHide(false);
        }
        fDrawingList->SetDrawingIndex(current);
        RefreshDrawingList();
    }
    // Loaded after the guard has ended, with the list's handlers active again.
    LoadSelectedDrawing(false);
}

void TdlgAdvDwgMgr_Base::ScaleDrawing()
{
    if (OnScaleDrawing)
        OnScaleDrawing(ManagerUnitsCodeOfItem(rgUnits_Dwg->ItemIndex()), this);
}

void TdlgAdvDwgMgr_Base::DualScaleClicked()
{
    // In help mode the topic is shown and the check put back as it was before the click.
    if (CheckContextHelp(HelpContextOf(cbDualScale))) {
        const QSignalBlocker block(cbDualScale);
        cbDualScale->setChecked(!cbDualScale->isChecked());
        return;
    }
    // The drawing list is changed only when one is set and the change is not one of the manager's
    // own updates.
    if (fDrawingList && !fIgnoreLBChange)
        fDrawingList->SetDualScale(cbDualScale->isChecked());
}

void TdlgAdvDwgMgr_Base::RoundUpClicked()
{
    if (CheckContextHelp(HelpContextOf(cbRoundUp_Dwg))) {
        const QSignalBlocker block(cbRoundUp_Dwg);
        cbRoundUp_Dwg->setChecked(!cbRoundUp_Dwg->isChecked());
        return;
    }
    if (fDrawingList && !fIgnoreLBChange)
        fDrawingList->SetRoundUp(cbRoundUp_Dwg->isChecked());
}

void TdlgAdvDwgMgr_Base::RoundingClosed()
{
    // A help-mode choice shows the topic and writes nothing to the drawing.
    if (CheckContextHelp(HelpContextOf(cmbRounding_Dwg)))
        return;
    if (fDrawingList && !fIgnoreLBChange)
        fDrawingList->SetRounding(cmbRounding_Dwg->Rounding());
}

void TdlgAdvDwgMgr_Base::UnitsDwgClicked()
{
    if (CheckContextHelp(HelpContextOf(rgUnits_Dwg))) {
        // In help mode the item kept in fUnits_DwgIndex is chosen again.
        rgUnits_Dwg->SetItemIndex(fUnits_DwgIndex);
        return;
    }
    if (!fDrawingList || fIgnoreLBChange)
        return;
    fUnits_DwgIndex = rgUnits_Dwg->ItemIndex();
    fDrawingList->SetUnits(ManagerUnitsCodeOfItem(fUnits_DwgIndex));
    // New units clear the drawing's scales and rounding, so none remains from the old units.
    fDrawingList->SetScale(QString());
    fDrawingList->SetScaleY(QString());
    fDrawingList->SetRounding(0);
    lblScale->setText(QStringLiteral("Scale:"));
    cmbRounding_Dwg->setCurrentIndex(0);
}

// --- Look -----------------------------------------------------------------------------------------------------------

void TdlgAdvDwgMgr_Base::ApplyStyle(TTMSStyle S)
{
    // Some styles show captions in mixed case, the others in capitals.
    const bool mixed = ManagerMixedCaseCaptions(S);
    aoPagerManager->setTabText(kProjectPage, mixed ? QStringLiteral("Project") : QStringLiteral("PROJECT"));
    aoPagerManager->setTabText(kDrawingsPage, mixed ? QStringLiteral("Drawings") : QStringLiteral("DRAWINGS"));
    asbManager->setText(mixed ? QStringLiteral("File") : QStringLiteral("FILE"));
    // The File button shows no icon.
    asbManager->setIcon(QIcon());
    // The caption changed, so the arrow's room is worked out again.
    leaveRoomForMenuArrow(asbManager);
    const TColor bar = StyleFormColor(S);
    // The captions of every tool bar in the style's own colours where it has them, else in the style's look.
    std::optional<TToolbarCaptionColors> captions;
    // With no colours from the style the captions keep an empty optional and take the style's
    // look.
    if (const std::optional<TManagerCaptionColors> c = ManagerCaptionColors(S))
        captions = TToolbarCaptionColors{c->CaptionBorder, c->CaptionBorderHot, c->Caption, c->CaptionHot,
                                         c->CaptionTo,     c->Text,             c->TextHot};
    for (TNXWAdvToolbar *t : findChildren<TNXWAdvToolbar *>())
        t->SetCaptionColors(captions);
    // The four bars take the style's form colour.
    for (TNXWAdvToolbar *t : {atbDrawing, atbHidden, atbSetup, atbFinish})
        t->SetBarColor(bar);
    // The File button in the colour of its style group (in every state), and the File menu's selected item in the
    // window-text colour where the style asks for it.
    const bool office2013 = S == tsOffice2013White || S == tsOffice2013LightGray || S == tsOffice2013Gray;
    const QColor file = ColorToQColor(office2013 ? 0x467321 : 0xC67200);
    QPalette fileColours = asbManager->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        fileColours.setColor(g, QPalette::Button, file);
    asbManager->setPalette(fileColours);
    const bool windowText = S == tsWindows8 || S == tsWindows10 || S == tsOffice2019White;
    QPalette menu = apmFile->palette();
    // Where the style does not ask for the window-text colour, the application's highlighted-text
    // colour is used.
    menu.setColor(QPalette::HighlightedText, windowText ? menu.color(QPalette::WindowText)
                                                        : QApplication::palette(apmFile).color(QPalette::HighlightedText));
    apmFile->setPalette(menu);
}

void TdlgAdvDwgMgr_Base::changeEvent(QEvent *event)
{
    TForm::changeEvent(event);
    // Only font changes are handled here.
    if (event->type() != QEvent::FontChange)
        return;
    // The tool bar buttons follow the form's font.
    for (TNXWAdvToolbar *t : findChildren<TNXWAdvToolbar *>())
        for (QToolButton *b : t->findChildren<QToolButton *>())
            b->setFont(font());
}

// --- Toolbars -------------------------------------------------------------------------------------------------------

QToolButton *TdlgAdvDwgMgr_Base::AddActionButton(TNXWAdvToolbar *Bar, QAction *Action)
{
    // The button takes its caption from the action and shows text only.
    QToolButton *b = Bar->AddButton(Action->text());
    b->setDefaultAction(Action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

void TdlgAdvDwgMgr_Base::FitToolbar(TNXWAdvToolbar *Bar)
{
    // Starts at 4 and adds each shown button's width plus 1; e.g. buttons 60 and 70 wide give 136.
    int w = 4;
    for (int i = 0; i < Bar->ButtonCount(); ++i)
        if (QToolButton *b = Bar->Button(i); b->isVisibleTo(Bar) || !b->isHidden())
            w += b->sizeHint().width() + 1;
    int extra = 0;
    for (QWidget *c : Bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QToolButton *>(c) && !c->isHidden())
            extra = std::max(extra, c->x() + c->width() - w + 2);
    // At least 24 pixels wide, at the common tool bar height.
    Bar->resize(std::max(w + std::max(0, extra), 24), kToolbarHeight);
}
