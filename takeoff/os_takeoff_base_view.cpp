// The second level's controls around input: the zoom and pan tools, the angle and grid snap lists with their menus,
// the snap and rounding status, the prompt panel, the takeoff cursors and the status-bar layout.
#include "takeoff/os_takeoff_base.h"

#include "core/drawing_list.h"
#include "core/vocabulary.h"
#include "platform/common/scope_guard.h"
#include "platform/uipack/controls.h"
#include "platform/uipack/toolbar.h"
#include "platform/vcl/flow_layout.h"
#include "ui/draw_list_os.h"
#include "ui/style_combos.h"
#include "viewers/custom_viewer.h"

#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>

namespace {

// Number of labels the constructor puts on the digitizer bar. UpdateSnapStatus does nothing while
// the bar holds fewer, writes panels 1 and 2 itself, and leaves panel 0 to TfrmAdvOSTakeoffMulti.
constexpr int kStatusPanels = 4;

// Captions for the grid snap list and its menu: five in either system, with None first.
// fillGridList keeps the chosen index across a switch, so position 2 reads 1/4" in English units
// and 0.5cm otherwise.
QStringList gridCaptions(int Units)
{
    if (IsEnglishUnits(Units))
        return {QStringLiteral("None"), QStringLiteral("1/8\""), QStringLiteral("1/4\""), QStringLiteral("1/2\""),
                QStringLiteral("1\"")};
    return {QStringLiteral("None"), QStringLiteral("0.25cm"), QStringLiteral("0.5cm"), QStringLiteral("1cm"),
            QStringLiteral("2cm")};
}

// Lays the digitizer bar's panels out: each but the last W div (n + 2), the last three times that.
class StatusPanelLayout : public QObject
{
public:
    explicit StatusPanelLayout(QStatusBar *bar) : QObject(bar), fBar(bar) { bar->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Resize) {
            const QList<QLabel *> panels = fBar->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
            const int n = static_cast<int>(panels.size());
            // Worked: a content width of 600 with four panels gives w = 600 / 6 = 100, so panels 0
            // to 2 get 100 each and the last gets 300, filling the 600 exactly. With no labels,
            // nothing is sized.
            const int w = n > 0 ? fBar->contentsRect().width() / (n + 2) : 0;
            for (int i = 0; i < n; ++i)
                panels[i]->setFixedWidth(i + 1 < n ? w : 3 * w);
        }
        // Returning false lets the status bar handle its own resize as well; the filter only adds
        // fixed widths on top.
        return false;
    }

private:
    QStatusBar *fBar;
};

// Lays the information bar's panels out: panel 3 fits the longest scale text, panel 2 a drawing kind, panel 1 twice
// that, panel 0 the rest (what the bar's own layout leaves it beside their gaps, as its text never widens it).
class InfoPanelLayout : public QObject
{
public:
    explicit InfoPanelLayout(QStatusBar *bar) : QObject(bar), fBar(bar) { bar->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Resize) {
            const QList<QLabel *> panels = fBar->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
            // With fewer than four labels nothing is sized, because panels 1 to 3 are indexed
            // below.
            if (panels.size() < 4)
                return false;
            const QFontMetrics fm(fBar->window()->font());
            const int p3 = fm.horizontalAdvance(QStringLiteral("Scale: millimeter (Metric) Factor: 125.0000WWW"));
            const int p2 = fm.horizontalAdvance(QStringLiteral("Raster (PDF)W"));
            // On a narrow window panel 1 gives panel 0 the room for a shortened drawing name.
            const int least0 = fm.horizontalAdvance(QStringLiteral("Dwg: ...WWWWWW"));
            // Panel 1 gets what is left after panel 3, a room of 2 * p2 and panel 0's least width,
            // capped at twice panel 2. With a width of 1000, p2 80, p3 300 and least0 100 that is
            // 440, capped to 160; at 600 it is 40, and below 560 it is 0.
            const int p1 = std::clamp(fBar->contentsRect().width() - 2 * p2 - p3 - least0, 0, 2 * p2);
            panels[3]->setFixedWidth(p3);
            panels[2]->setFixedWidth(p2);
            panels[1]->setFixedWidth(p1);
        }
        return false;
    }

private:
    QStatusBar *fBar;
};

} // namespace

// Widest quantity the measurement fields are sized for; MeasurementFieldWidth measures this text
// in the field's own font.
QString LargestMeasurementText()
{
    return QStringLiteral("9,999,999.99");
}

int MeasurementFieldWidth(const QWidget *Field)
{
    // The frame and the line edit's own text margins on both sides.
    return Field->fontMetrics().horizontalAdvance(LargestMeasurementText()) + 16;
}

// Looks a file and page up in the open drawing list. The name is split after its last forward or
// back slash, the folder is found first, and the file is then searched within it. Returns -1 when
// there is no drawing list, when the list is not a TNXWDrawingListOS, or when the folder is not
// found; otherwise it returns what IndexOf gives.
int TfrmAdvOSTakeoff_Base::IsAlreadyOpened(const QString &AFileName, int APage) const
{
    auto *drawings = DrawList() ? dynamic_cast<TNXWDrawingListOS *>(DrawList()->DrawingList()) : nullptr;
    if (!drawings)
        return -1;
    // Worked: for C:/plans/a.pdf the last slash is at 8, so split is 9, giving the folder
    // C:/plans/ and the name a.pdf. A name with no slash gives -1 + 1 = 0, an empty folder and the
    // whole name.
    const qsizetype split =
        std::max(AFileName.lastIndexOf(QLatin1Char('/')), AFileName.lastIndexOf(QLatin1Char('\\'))) + 1;
    const int folder = drawings->FindPath(AFileName.left(split), -1);
    return folder < 0 ? -1 : drawings->IndexOf(AFileName.mid(split), APage, folder);
}

TfrmAdvOSTakeoff_Base::TfrmAdvOSTakeoff_Base(QWidget *parent) : TfrmAdvDigCtrl_VB(parent)
{
    // createLevel runs once the TfrmAdvDigCtrl_VB constructor has returned, and works on that
    // level's toolbars, menus, actions and status bars.
    createLevel();
}

void TfrmAdvOSTakeoff_Base::createLevel()
{
    HelpContext = 3500;
    setMinimumSize(kTakeoffWindowLeast);
    // Starting value of fMoveDelta; TfrmAdvOSTakeoffMulti::UpdateMoveDelta later sets it from the
    // viewer's DpiX and TraceResolution.
    fMoveDelta = 10.0;
    actStopTakeoff->setVisible(false);

    // The read-only Current field joins Count, Length and Area on the measurement toolbar. It is
    // added only when that toolbar has a layout, and it takes no focus.
    lblCurrent = new QLabel(QStringLiteral("Current:"), atbMeasurement);
    edtCurrent = new TAdvEdit(atbMeasurement);
    edtCurrent->setText(QStringLiteral("0.0"));
    edtCurrent->setReadOnly(true);
    edtCurrent->setFocusPolicy(Qt::NoFocus);
    lblCurrent->setBuddy(edtCurrent);
    if (QLayout *m = atbMeasurement->layout()) {
        m->addWidget(lblCurrent);
        m->addWidget(edtCurrent);
    }

    // A click on a measurement field is a click on its toolbar (in help mode: the toolbar's topic). Each field shows
    // a quantity of up to 9,999,999.99 whole.
    for (QLineEdit *e : std::initializer_list<QLineEdit *>{edtCount, edtLength, edtArea, edtCurrent}) {
        e->setMinimumWidth(MeasurementFieldWidth(e));
        e->setProperty("HelpContext", atbMeasurement->property("HelpContext"));
        e->installEventFilter(this);
    }

    // The four digitizer panels must exist before StatusPanelLayout is installed, because its
    // resize filter sizes the bar's direct QLabel children. Each layout object is parented to its
    // bar, so it lives as long as the bar does.
    for (int i = 0; i < kStatusPanels; ++i)
        sbDigitizer->addWidget(new QLabel(sbDigitizer));
    new StatusPanelLayout(sbDigitizer);
    new InfoPanelLayout(sbInfo);

    // Makes an action in alMain and adds it to the window, so its window-scope shortcut works even
    // when no open menu shows it. A shortcut is set only when one is given.
    auto add = [this](const QString &caption, const QKeySequence &key, bool checkable) {
        TAction *a = alMain->Add(caption);
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setCheckable(checkable);
        addAction(a);
        return a;
    };
    actZoom = add(QStringLiteral("Zoom"), {}, true);
    actZoom->setToolTip(QStringLiteral("Zoom In/Out"));
    actZoomSelection = add(QStringLiteral("Zoom to Selection"), QKeySequence(Qt::ALT | Qt::Key_S), true);
    actZoomMax = add(QStringLiteral("Restore to Full Size"), QKeySequence(Qt::ALT | Qt::Key_F), false);
    actPan = add(QStringLiteral("Pan"), {}, true);
    actZoomPanOff = add(QStringLiteral("Zoom and Pan Off"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z), false);
    actScrollBars = add(QStringLiteral("Scroll Bars"), {}, true);
    actScrollBars->setChecked(true);
    actFileSave = add(QStringLiteral("Save..."), QKeySequence(Qt::CTRL | Qt::Key_S), false);
    actFileSaveAs = add(QStringLiteral("Save As..."), {}, false);
    actViewTakeoffSelection = add(QStringLiteral("Selection"), {}, true);
    actCursorShadowCross = add(QStringLiteral("Shadow Cross"), {}, true);
    actCursorThinCross = add(QStringLiteral("Thin Cross"), {}, true);
    actCursorCrossBox = add(QStringLiteral("Cross/Box"), {}, true);
    // The tags are the cursor numbers that ApplyCursorAction hands to the viewer.
    // TfrmAdvOSTakeoffMulti auto-scrolls only while the viewer's cursor is within 1781 to 1783.
    actCursorShadowCross->Tag = 1781;
    actCursorThinCross->Tag = 1782;
    actCursorCrossBox->Tag = 1783;
    // Thin cross is the starting choice, which CursorStyle reports as 2. The QActionGroup below is
    // exclusive by default, so checking one cursor unchecks the other two.
    actCursorThinCross->setChecked(true);
    auto *cursors = new QActionGroup(this);
    for (TAction *a : {actCursorShadowCross, actCursorThinCross, actCursorCrossBox}) {
        cursors->addAction(a);
        OnExecute(a, [this] { ApplyCursorAction(); });
    }
    // Zoom, Pan, Zoom to Selection and Zoom and Pan Off share one handler, which tells them apart
    // by the captured action.
    for (TAction *a : {actZoom, actPan, actZoomSelection, actZoomPanOff})
        OnExecute(a, [this, a] { zoomActionExecute(a); });
    OnExecute(actZoomMax, [this] { doRestoretoFullSize(); });
    OnExecute(actStopTakeoff, [this] { actCloseExecute(); });

    atbZoom = AddToolBar(QStringLiteral("Zoom"), HelpContext);
    // Each button takes its caption, icon, check and trigger from its default action, hence the
    // empty text.
    for (TAction *a : {actZoom, actPan, actZoomSelection, actZoomMax, actScrollBars})
        atbZoom->AddButton(QString())->setDefaultAction(a);
    atbSnap = AddToolBar(QStringLiteral("Snap"), HelpContext);
    auto *snapRow = new TFlowLayout(atbSnap, kBarSpacing);
    snapRow->setContentsMargins(kBarPadding);
    cmbAngle = new TAdvComboBox(atbSnap);
    cmbAngle->addItems({QStringLiteral("None"), QStringLiteral("30 deg"), QStringLiteral("45 deg"),
                        QStringLiteral("90 deg")});
    cmbAngle->setToolTip(QStringLiteral("Select Snap Angle"));
    cmbGrid = new TAdvComboBox(atbSnap);
    // The grid list starts with the captions for unit code 1; fillGridList replaces them when
    // SetUnits changes the units.
    cmbGrid->addItems(gridCaptions(1));
    cmbGrid->setToolTip(QStringLiteral("Select Snap Grid Size"));
    for (const auto &[caption, list] :
         {std::pair{QStringLiteral("Angle:"), cmbAngle}, std::pair{QStringLiteral("Grid:"), cmbGrid}}) {
        auto *label = new QLabel(caption, atbSnap);
        label->setBuddy(list);
        snapRow->addWidget(label);
        snapRow->addWidget(list);
        // In help mode pressing a list asks for the snap toolbar's topic instead of opening its drop-down.
        list->setProperty("HelpContext", atbSnap->property("HelpContext"));
        list->installEventFilter(this);
    }
    // activated fires on a user's pick and on the menu items' explicit emit below, not on
    // setCurrentIndex. So the cross-reset in AngleSnapChanged and GridSnapChanged never calls back
    // into these handlers.
    connect(cmbAngle, &QComboBox::activated, this, [this](int index) {
        fSnapAngle = index;
        AngleSnapChanged();
    });
    connect(cmbGrid, &QComboBox::activated, this, [this](int index) {
        fSnapGrid = index;
        GridSnapChanged();
    });
    // "Selection" is the third of the view choices: at most one of All, Current and Selection is checked.
    actViewTakeoffAll->actionGroup()->addAction(actViewTakeoffSelection);
    mnuViewTakeoff->addAction(actViewTakeoffSelection);
    btnViewTakeoffAll = atbView->Button(0);
    btnViewTakeoffCurrent = atbView->Button(1);
    btnViewTakeoffSelection = atbView->AddButton(QString());
    btnViewTakeoffSelection->setDefaultAction(actViewTakeoffSelection);
    OnExecute(actViewTakeoffSelection, [this] { UpdateViewTakeoffButtons(); });
    mnuView->addSeparator();
    mnuStatusBar = mnuView->addAction(QStringLiteral("Status Bar"));
    mnuStatusBar->setCheckable(true);
    mnuStatusBar->setChecked(true);
    // This item hides and shows only the digitizer bar; sbInfo stays.
    connect(mnuStatusBar, &QAction::toggled, sbDigitizer, &QWidget::setVisible);

    atbDrawing = AddToolBar(QStringLiteral("Drawing"), HelpContext);
    for (TAction *a : {actArc, actCircle, actRectangle, actDeleteLast, actSelectObject})
        atbDrawing->AddButton(QString())->setDefaultAction(a);

    mnuOptions->addSeparator();
    mnuSnapAngle = mnuOptions->addMenu(QStringLiteral("&Snap Angle"));
    mnuSnapGrid = mnuOptions->addMenu(QStringLiteral("Snap &Grid"));
    // Plain variables, not a structured binding: clang 14 (the fuzz build) cannot capture bindings in lambdas.
    for (const auto &entry : {std::pair{mnuSnapAngle, cmbAngle}, std::pair{mnuSnapGrid, cmbGrid}}) {
        auto *menu = entry.first;
        auto *list = entry.second;
        for (int i = 0; i < list->count(); ++i) {
            // Item 0 always reads None, and the others copy the list's captions. The Tag property
            // holds the list index that UpdateSnapMenu compares.
            QAction *item = menu->addAction(i == 0 ? QStringLiteral("None") : list->itemText(i));
            item->setCheckable(true);
            item->setProperty("Tag", i);
            // Setting the index alone does not emit activated. The signal is emitted by hand so
            // the same handler runs as for a pick in the list: it sets fSnapAngle or fSnapGrid and
            // calls the Changed method.
            connect(item, &QAction::triggered, this, [list, i] {
                list->setCurrentIndex(i);
                Q_EMIT list->activated(i);
            });
        }
        // The checks are refreshed each time the sub-menu opens, so they follow picks made in the
        // list.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, list] { UpdateSnapMenu(menu, list); });
    }
    // The angle sub-items read as the degrees only.
    for (int i = 1; i < mnuSnapAngle->actions().size(); ++i)
        mnuSnapAngle->actions()[i]->setText(cmbAngle->itemText(i).section(QLatin1Char(' '), 0, 0));
    // A checkable sub-menu entry shows a tick while a snap of that kind is on; mnuOptionsPopup
    // sets that tick.
    mnuSnapAngle->menuAction()->setCheckable(true);
    mnuSnapGrid->menuAction()->setCheckable(true);
    mnuCursor = mnuOptions->addMenu(QStringLiteral("Cursor"));
    mnuCursor->addActions({actCursorShadowCross, actCursorThinCross, actCursorCrossBox});
    connect(mnuOptions, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoff_Base::mnuOptionsPopup);
    mnuZoom = new QMenu(QStringLiteral("Zoom"), this);
    mnuZoom->addActions({actZoom, actZoomSelection, actZoomMax, actPan, actZoomPanOff, actScrollBars});
    mnuMain->insertMenu(mnuHelp->menuAction(), mnuZoom);
    mnuDrawing = new QMenu(QStringLiteral("Drawing"), this);
    mnuMain->insertMenu(mnuHelp->menuAction(), mnuDrawing);
    mnuHelpDrawingInfo1 = mnuHelp->addAction(QStringLiteral("&Drawing Info..."));
    connect(mnuHelpDrawingInfo1, &QAction::triggered, this, [this] { mnuHelpDrawingInfo1Click(); });
}

// --- zoom and pan ------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoff_Base::SelectMouseTool(TAction *Action, TOSMouseAction MouseAction, int)
{
    // When the action is checked, its mouse action is taken; when it is unchecked,
    // UpdateMouseAction settles the mouse action again. The int argument is not used here.
    if (Action->isChecked())
        ChangeMouseAction(MouseAction);
    else
        UpdateMouseAction();
}

// On entry the clicked action already carries its new check state, so a second click unchecks it
// and the tool is dropped.
void TfrmAdvOSTakeoff_Base::zoomActionExecute(TAction *Action)
{
    // The three tools exclude each other; the action's own check was toggled by the click.
    for (TAction *other : {actZoom, actPan, actZoomSelection})
        if (other != Action)
            other->setChecked(false);
    // For each tool, the other tool is passed first and the chosen one last. The first is
    // unchecked by the loop, so that call only refreshes the mouse action, and the chosen tool's
    // action is the one that stays. For Zoom and Pan Off all three are unchecked, so the call on
    // actZoom falls to UpdateMouseAction.
    if (Action == actZoom) {
        SelectMouseTool(actZoomSelection, osm_ZoomOut, 1);
        SelectMouseTool(actZoom, osm_ZoomOut, 1);
    } else if (Action == actPan) {
        SelectMouseTool(actZoomSelection, osm_ZoomOut, 1);
        SelectMouseTool(actPan, osm_Pan, 3);
    } else if (Action == actZoomSelection) {
        SelectMouseTool(actZoom, osm_ZoomOut, 1);
        SelectMouseTool(actZoomSelection, osm_ZoomSel, 2);
    } else {
        SelectMouseTool(actZoom, osm_ZoomSel, 0);
    }
}

void TfrmAdvOSTakeoff_Base::ToggleSelectObject()
{
    // Selecting objects starts with no zoom or pan tool: Zoom and Pan Off is triggered before the
    // base toggle runs.
    actZoomPanOff->trigger();
    TfrmAdvDigCtrl_VB::ToggleSelectObject();
}

// --- snap --------------------------------------------------------------------------------------------------------

int TfrmAdvOSTakeoff_Base::SnapAngle() const
{
    // The list's index is the state: 0 is none and 1 to 3 are the angles.
    return cmbAngle->currentIndex();
}

int TfrmAdvOSTakeoff_Base::SnapGrid() const
{
    // 0 is none and 1 to 4 are the grid sizes.
    return cmbGrid->currentIndex();
}

void TfrmAdvOSTakeoff_Base::AngleSnapChanged()
{
    if (fDestroying)
        return;
    // Angle and grid snap exclude each other: a chosen angle sets the grid back to None.
    // GridSnapChanged does not run, because setCurrentIndex does not emit activated.
    if (cmbAngle->currentIndex() != 0)
        cmbGrid->setCurrentIndex(0);
    UpdateSnapStatus();
}

void TfrmAdvOSTakeoff_Base::GridSnapChanged()
{
    if (fDestroying)
        return;
    // The mirror of AngleSnapChanged: a chosen grid size sets the angle back to None.
    if (cmbGrid->currentIndex() != 0)
        cmbAngle->setCurrentIndex(0);
    UpdateSnapStatus();
}

void TfrmAdvOSTakeoff_Base::UpdateSnapMenu(QMenu *Menu, QComboBox *List)
{
    // An empty list has index -1, which is taken as 0, so None is checked.
    const int chosen = std::max(0, List->currentIndex());
    for (QAction *item : Menu->actions())
        item->setChecked(item->property("Tag").toInt() == chosen);
}

void TfrmAdvOSTakeoff_Base::mnuOptionsPopup()
{
    const int angle = cmbAngle->currentIndex(), grid = cmbGrid->currentIndex();
    // The sub-menu entries are ticked only for a real choice: angles 1 to 3 and grid sizes 1 to 4.
    mnuSnapAngle->menuAction()->setChecked(angle >= 1 && angle <= 3);
    mnuSnapGrid->menuAction()->setChecked(grid >= 1 && grid <= 4);
    // Both sub-menus are usable only while the lists are enabled and either a takeoff or a mouse
    // tool is active. UpdateTakeoffActions enables the lists for count, line and area takeoffs.
    const bool enabled = cmbAngle->isEnabled() && (TabletAction() != taNone || fMouseAction != osm_None);
    mnuSnapAngle->setEnabled(enabled);
    mnuSnapGrid->setEnabled(enabled);
}

void TfrmAdvOSTakeoff_Base::fillGridList(int Units)
{
    // The index is read before clear(), which sets it to -1. It is kept across the units switch
    // because both systems list five entries in the same order.
    const int previous = std::max(0, cmbGrid->currentIndex());
    const QStringList captions = gridCaptions(Units);
    cmbGrid->clear();
    cmbGrid->addItems(captions);
    cmbGrid->setCurrentIndex(previous < captions.size() ? previous : 0);
    const QList<QAction *> items = mnuSnapGrid->actions();
    // The menu items are retitled in place, item 0 included, so their Tag indexes still match the
    // list.
    for (int i = 0; i < items.size() && i < captions.size(); ++i)
        items[i]->setText(captions[i]);
}

void TfrmAdvOSTakeoff_Base::SetUnits(int Value)
{
    // The base takes the new units first; the grid captions then follow them.
    TfrmAdvDigCtrl_VB::SetUnits(Value);
    fillGridList(Value);
}

QString TfrmAdvOSTakeoff_Base::snapText() const
{
    // Angle is tested before grid, so if both lists hold a choice, the angle is shown.
    if (cmbAngle->currentIndex() > 0)
        return QStringLiteral("Snap: ") + cmbAngle->currentText();
    if (cmbGrid->currentIndex() > 0)
        return QStringLiteral("Snap: ") + cmbGrid->currentText();
    return QStringLiteral("Snap: None");
}

void TfrmAdvOSTakeoff_Base::UpdateSnapStatus()
{
    const QList<QLabel *> panels = sbDigitizer->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    if (panels.size() < kStatusPanels)
        return;
    // Without a drawing, panels 1 to 3 are blanked and panel 0 keeps its text. With a drawing,
    // panel 1 gets the snap and panel 2 the rounding.
    if (!DrawingLoaded()) {
        for (int i = 1; i <= 3; ++i)
            panels[i]->clear();
        return;
    }
    panels[1]->setText(snapText());
    QString round = QStringLiteral("Round: None");
    // A rounding of 0 reads as None. Any other code is turned into text by a throwaway combo
    // loaded for the drawing's units, and " ^" is added when rounding up.
    if (TNXWCustomDrawList *dl = DrawList(); dl && dl->Rounding() != 0) {
        // The rounding list's text for the code, as the rounding controls show it.
        TNXWAdvRoundingCombo captions;
        captions.LoadList(dl->Units());
        captions.SetRounding(dl->Rounding());
        round = QStringLiteral("Round: ") + captions.currentText();
        if (dl->RoundUp())
            round += QStringLiteral(" ^");
    }
    panels[2]->setText(round);
}

void TfrmAdvOSTakeoff_Base::UpdateTakeoffActions()
{
    TfrmAdvDigCtrl_VB::UpdateTakeoffActions();
    const TTabletAction a = TabletAction();
    // The base's own updates run first; the snap lists are then enabled only for count, continuous
    // line, sec line and area takeoffs.
    const bool snap = a == taCount || a == taContLine || a == taSecLine || a == taArea;
    cmbAngle->setEnabled(snap);
    cmbGrid->setEnabled(snap);
}

void TfrmAdvOSTakeoff_Base::LoadStyleControls()
{
    {
        // fInhibitChanges is true only while the band colour is set, and it is back to its old
        // value before the base loads the style controls.
        const tvxl::Temporarily<bool> inhibit(fInhibitChanges, true);
        const TTabletAction a = TabletAction();
        // Scale and deskew draw the band in colour 255. Other actions use the draw list's line
        // colour, or 0 when there is no draw list.
        NXWRubberband.SetLineColor(a == taScale || a == taDeskew ? 255 : DrawList() ? DrawList()->LineColor() : 0);
    }
    TfrmAdvDigCtrl_VB::LoadStyleControls();
}

// --- cursors ------------------------------------------------------------------------------------------------------

int TfrmAdvOSTakeoff_Base::CursorStyle() const
{
    // Codes are 1 for shadow cross, 2 for thin cross and 0 for cross/box, the same codes
    // SetCursorStyle takes back.
    if (actCursorShadowCross->isChecked())
        return 1;
    if (actCursorThinCross->isChecked())
        return 2;
    return 0;
}

// Any value other than 1 or 2 picks cross/box. Only the check changes here; the viewer's cursor
// changes when ApplyCursorAction runs.
void TfrmAdvOSTakeoff_Base::SetCursorStyle(int Value)
{
    (Value == 1 ? actCursorShadowCross : Value == 2 ? actCursorThinCross : actCursorCrossBox)->setChecked(true);
}

void TfrmAdvOSTakeoff_Base::ApplyCursorAction()
{
    // The checked action's Tag becomes fLastCursor, which
    // TfrmAdvOSTakeoffMulti::RestoreTakeoffCursor puts back. It also goes to the viewer when one
    // is selected.
    for (TAction *a : {actCursorShadowCross, actCursorThinCross, actCursorCrossBox})
        if (a->isChecked()) {
            fLastCursor = a->Tag;
            if (fSelectedViewer)
                fSelectedViewer->SetTakeoffCursor(a->Tag);
        }
}
