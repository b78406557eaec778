// The takeoff window's style and rounding tools. In style mode the estimator picks a named style of the style sets
// (tree, Style menu, palette, Edit Styles); in simple mode colour, line style, point style, width and fill are set
// one by one. Either way every change goes to the draw list, whose setters write the current cell: the controls
// only mirror it, and loading them never writes back. The length rounding is chosen in its combo or in Options >
// Length Rounding, and the shown result is recalculated at once.
#include "takeoff/os_takeoff_multi.h"

#include "platform/common/scope_guard.h"
#include "platform/help/help.h"
#include "platform/uipack/stylers.h"
#include "platform/uipack/toolbar.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/flow_layout.h"
#include "ui/color_lookup.h"
#include "ui/color_tables.h"
#include "ui/fill_style.h"
#include "ui/style_combos.h"
#include "ui/style_example.h"
#include "ui/style_palette.h"
#include "ui/style_swatch.h"
#include "ui/themed_controls.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeView>

#include <functional>

namespace {

// Help context shown by a help-mode click on the style toolbars' controls (both combos, the style
// example and the fill button); the number is handed on as it stands.
constexpr int kStyleToolbarHelpContext = 3690;
// Help context of the rounding combo and the Round Up box, also shown by cbRoundUpClick in help
// mode.
constexpr int kRoundingToolbarHelpContext = 3740;
// Given to the fill pattern dialog in ExecuteFillDialog as its HelpContext.
constexpr int kFillDialogHelpContext = 5830;
// The simple toolbar's width box and the Line Width entries stop at this width.
constexpr int kMaxSimpleLineWidth = 8;

// Listed in line-style code order: the combo's row is the code passed to ChangeLineStyle, and
// buildStyleImages draws the pens in the same order. The Line Style menu's tags follow these
// indices too, e.g. "D&ot" carries 2, the row of "Dot".
const QStringList kLineStyleNames = {QStringLiteral("Solid"), QStringLiteral("Dash"), QStringLiteral("Dot"),
                                     QStringLiteral("Dash Dot"), QStringLiteral("Dash Dot Dot")};
// Listed in point-style code order; buildStyleImages draws one marker per entry, so these twelve
// images come first in ImageList1. The Point Style menu offers six of them by code, e.g. "&Square"
// carries 2, the row of "Box".
const QStringList kPointStyleNames = {
    QStringLiteral("Cross"),        QStringLiteral("X"),         QStringLiteral("Box"),
    QStringLiteral("Circle"),       QStringLiteral("Triangle"),  QStringLiteral("Diamond"),
    QStringLiteral("Box Cross"),    QStringLiteral("Box X"),     QStringLiteral("Circle Cross"),
    QStringLiteral("Circle X"),     QStringLiteral("Diamond Cross"), QStringLiteral("Diamond X")};

// Codes of the English entries by menu position: none, 2', 1', 8", 6", 4", 3", 1".
constexpr int kEnglishRoundingCodes[8] = {0, 7, 1, 5, 2, 3, 4, 6};

// The layout that holds the ribbon's toolbars.
QBoxLayout *ribbonOf(QWidget *Toolbar)
{
    // Looks one level down only: each child layout of the parent's layout is checked for Toolbar.
    // Toolbar must have a parent widget; a parent without a layout, or a toolbar not inside a
    // nested box, gives nullptr.
    QLayout *top = Toolbar->parentWidget()->layout();
    // itemAt(i)->layout() is null for widget items, and qobject_cast of null stays null, so plain
    // widgets in the top layout are skipped.
    for (int i = 0; top && i < top->count(); ++i)
        if (auto *box = qobject_cast<QBoxLayout *>(top->itemAt(i)->layout()); box && box->indexOf(Toolbar) >= 0)
            return box;
    return nullptr;
}

// Creates a checkable entry whose data holds Tag; the menu handlers read the tag back with
// data().toInt(). A group makes the entries exclusive, while a null group leaves them independent,
// as for the line widths.
QAction *addTagged(QMenu *Menu, QActionGroup *Group, const QString &Caption, int Tag)
{
    QAction *a = Menu->addAction(Caption);
    a->setData(Tag);
    a->setCheckable(true);
    if (Group)
        Group->addAction(a);
    return a;
}

// The style toolbars and Style menus show for every action except none, scale and rotate-deskew.
bool showsStyleTools(TTabletAction A)
{
    return A != taNone && A != taScale && A != taRotateDeskew;
}

// The simple mode's colour box: tells the window when its colour chooser has closed, chosen or not.
class TakeoffColorBox : public TNXWAdvColorLookup
{
public:
    using TNXWAdvColorLookup::TNXWAdvColorLookup;
    // Called after the chooser button's handling; when empty, nothing is called.
    std::function<void()> OnCloseUp;

protected:
    // The base handling runs first, so the callback fires after the chooser has closed, whether or
    // not a colour was chosen.
    void DoClickBtn() override
    {
        TNXWAdvColorLookup::DoClickBtn();
        if (OnCloseUp)
            OnCloseUp();
    }
};

} // namespace

// English units map the menu position through kEnglishRoundingCodes, e.g. position 1 (2') gives
// code 7 and position 7 (1") gives 6. Other units use the position itself for 0 to 4. Any position
// out of range falls back to code 0, the same as position 0.
int TfrmAdvOSTakeoffMulti::RoundingCodeOfPosition(int Units, int Position)
{
    if (IsEnglishUnits(Units))
        return Position >= 0 && Position < 8 ? kEnglishRoundingCodes[Position] : 0;
    return Position >= 0 && Position <= 4 ? Position : 0;
}

// --- creation --------------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::createStyleTools()
{
    // Style mode's toolbar, placed before Rounding as the ribbon orders them.
    atbStyle = AddToolBar(QStringLiteral("Style"), kStyleToolbarHelpContext);
    // Both Style toolbars exist at once; showStyleToolbars later shows at most one of them.
    atbStyle_Simple = AddToolBar(QStringLiteral("Style"), kStyleToolbarHelpContext);
    // Each toolbar is removed first, so it holds only one item in the ribbon. indexOf(atbRounding)
    // is read again before each insert, which gives the order Style, simple Style, Rounding.
    // Without a ribbon box the toolbars stay where AddToolBar put them.
    if (QBoxLayout *ribbon = ribbonOf(atbRounding)) {
        ribbon->removeWidget(atbStyle);
        ribbon->removeWidget(atbStyle_Simple);
        ribbon->insertWidget(ribbon->indexOf(atbRounding), atbStyle);
        ribbon->insertWidget(ribbon->indexOf(atbRounding), atbStyle_Simple);
    }
    auto *styleRow = new TFlowLayout(atbStyle, kBarSpacing);
    styleRow->setContentsMargins(kBarPadding);
    cmbStyle = new TNXWAdvTreeCombo(atbStyle);
    cmbStyle->setMinimumWidth(120);
    // Hidden until StyleTreeSelectionChanged finds a style row (not a group) as the combo's
    // current row.
    NXWStyleExample1 = new TNXWStyleExample(atbStyle);
    NXWStyleExample1->setFixedSize(40, 22);
    NXWStyleExample1->hide();
    agbChangeStyles = new QToolButton(atbStyle);
    agbChangeStyles->setDefaultAction(actChangeStyles);
    styleRow->addWidget(cmbStyle);
    styleRow->addWidget(NXWStyleExample1);
    styleRow->addWidget(agbChangeStyles);

    auto *simpleRow = new TFlowLayout(atbStyle_Simple, kBarSpacing);
    simpleRow->setContentsMargins(kBarPadding);
    // Puts a label and its buddy control into the simple row, label first.
    const auto labelled = [this, simpleRow](const QString &Caption, QWidget *Control) {
        auto *label = new QLabel(Caption, atbStyle_Simple);
        label->setBuddy(Control);
        simpleRow->addWidget(label);
        simpleRow->addWidget(Control);
    };
    auto *colorBox = new TakeoffColorBox(atbStyle_Simple);
    // The hook is set on the derived type; ColorBox1 then keeps it as its base type.
    colorBox->OnCloseUp = [this] { ColorBox1CloseUp(); };
    ColorBox1 = colorBox;
    cmbLineStyle = new TNXWAdvStyleComboBox(atbStyle_Simple);
    cmbLineStyle->setToolTip(QStringLiteral("Select Line Style"));
    cmbLineStyle->addItems(kLineStyleNames);
    // 12 is the number of point markers that buildStyleImages adds before the five line images, so
    // line style 0 (Solid) is image 12.
    cmbLineStyle->SetImageOffset(12);
    // The images must exist before the list is given to either combo or to the style set.
    buildStyleImages();
    cmbLineStyle->SetImageList(&ImageList1);
    cmbPointStyle = new TNXWAdvStyleComboBox(atbStyle_Simple);
    cmbPointStyle->setToolTip(QStringLiteral("Select Point Style"));
    cmbPointStyle->addItems(kPointStyleNames);
    cmbPointStyle->SetImageList(&ImageList1);
    // The style set draws from the same image list as the two combos.
    NXWStyleSet1->StyleImages = &ImageList1;
    seWidth = new TNXWAdvSpinEdit(atbStyle_Simple);
    // The width box allows 1 to kMaxSimpleLineWidth. mnuLineWidthItemClick clamps to the same
    // bounds.
    seWidth->setRange(1, kMaxSimpleLineWidth);
    FillStyleDisplay1 = new TNXWAdvFillStyleLookup(atbStyle_Simple);
    labelled(QStringLiteral("Color:"), ColorBox1);
    labelled(QStringLiteral("Line:"), cmbLineStyle);
    labelled(QStringLiteral("Point:"), cmbPointStyle);
    labelled(QStringLiteral("Width:"), seWidth);
    labelled(QStringLiteral("Fill:"), FillStyleDisplay1);

    auto *roundingRow = new TFlowLayout(atbRounding, kBarSpacing);
    roundingRow->setContentsMargins(kBarPadding);
    cmbRounding = new TNXWAdvRoundingCombo(atbRounding);
    cmbRounding->setToolTip(QStringLiteral("Select Length Rounding"));
    // Loads an initial list; SetUnits reloads it for the window's units once the tools exist.
    cmbRounding->LoadList(1);
    cbRoundUp = new TNXWAdvOfficeCheckBox(QStringLiteral("Round Up"), atbRounding);
    auto *roundingLabel = new QLabel(QStringLiteral("Length Rounding:"), atbRounding);
    roundingLabel->setBuddy(cmbRounding);
    roundingRow->addWidget(roundingLabel);
    roundingRow->addWidget(cmbRounding);
    roundingRow->addWidget(cbRoundUp);

    // The window owns both dialogs through unique_ptr. The colour box, the style set and the
    // legend only hold raw pointers to them.
    SelectColorDlg1 = std::make_unique<TSelectColorDlg>(this);
    SelectColorDlg1->Caption = QStringLiteral("Select Color");
    SelectColorDlg1->SetINISection(QStringLiteral("Color Lookup"));
    ColorBox1->SetSelectColorDialog(SelectColorDlg1.get());
    NXWStyleSet1->SelectColorDialog = SelectColorDlg1.get();
    StyleLegendDlg = std::make_unique<TAdvStyleLegendDlg>(this);
    StyleLegendDlg->Caption = QStringLiteral("Style Legend");
    StyleLegendDlg->SetINISection(QStringLiteral("Style Legend"));
    StyleLegendDlg->Styleset = NXWStyleSet1.get();
    // Closing the legend clears the flag, so showStyleTools does not reopen it and the menu check
    // follows.
    StyleLegendDlg->OnDialogClose = [this] { ShowStyleLegend = false; };
    // The draw list's point text comes from the style set, looked up by the point's style index.
    NXWDrawListOS1.OnGetPointText = [this](int StyleIndex, QString &Text, void *) { StylePointText(StyleIndex, Text); };

    // Needs StyleLegendDlg and SelectColorDlg1, so it runs after both are created.
    routeStyleMessages();
    // In help mode a click on the style and rounding controls shows their toolbar's topic.
    // A click on the style example only ever asks what it is.
    for (QWidget *w : std::initializer_list<QWidget *>{cmbStyle, cmbLineStyle, cmbPointStyle, NXWStyleExample1})
        w->setProperty("HelpContext", kStyleToolbarHelpContext);
    for (QWidget *w : std::initializer_list<QWidget *>{cmbRounding, cbRoundUp})
        w->setProperty("HelpContext", kRoundingToolbarHelpContext);
    // The window filters events of both style toolbars and of these controls, the ones also tagged
    // with a help context above.
    for (QWidget *w : std::initializer_list<QWidget *>{atbStyle, atbStyle_Simple, cmbStyle, cmbLineStyle,
                                                       cmbPointStyle, NXWStyleExample1, cmbRounding, cbRoundUp})
        w->installEventFilter(this);

    // activated fires only on a user choice, not on setCurrentIndex, so SelectStyle and
    // ReloadStyles never reach cmbStyleCloseUp.
    connect(cmbStyle, &QComboBox::activated, this, [this] { cmbStyleCloseUp(); });
    // The example reads the style set's current style each time it paints, so update() alone shows
    // a new choice.
    connect(NXWStyleExample1, &TNXWStyleExample::OnPaint, this, [this] {
        NXWStyleExample1->SetStyle(NXWStyleSet1->CurrentStyle());
    });
    ColorBox1->OnChange = [this] { ColorBox1Change(); };
    // currentIndexChanged also fires on programmatic changes. LoadStyleControls suppresses these
    // through fInhibitChanges, and the menu item handlers rely on them to write a choice.
    connect(cmbLineStyle, &QComboBox::currentIndexChanged, this, [this] { cmbLineStyleChange(); });
    connect(cmbPointStyle, &QComboBox::currentIndexChanged, this, [this] { cmbPointStyleChange(); });
    connect(seWidth, &QSpinBox::valueChanged, this, [this] { seWidthChange(); });
    FillStyleDisplay1->OnChange = [this] { FillStyleDisplay1Change(); };
    FillStyleDisplay1->OnClickBtn = [this] { FillStyleDisplay1ClickBtn(); };
    connect(cmbRounding, &QComboBox::currentIndexChanged, this, [this] { cmbRoundingChange(); });
    // clicked fires only on a user click, not on setChecked. For that reason LoadRoundingControls
    // stays silent, and the Round Up menu entry calls cbRoundUpClick itself.
    connect(cbRoundUp, &QCheckBox::clicked, this, [this] { cbRoundUpClick(); });

    createStyleMenus();
    createStylePalette();
    // The setters check this flag so they leave the controls alone until now. It is set only after
    // every control, menu and the palette exist.
    fStyleToolsCreated = true;
    // Re-applies the current mode, so the toolbar, menu and palette visibility matches it.
    SetUseStyles(UseStyles());
}

// An equal value returns at once and touches nothing. Before the tools exist, only the draw list
// changes; after that, the tree and palette select the style and the simple controls mirror the
// draw list.
void TfrmAdvOSTakeoffMulti::SetStyle(int Value)
{
    if (Value == NXWDrawListOS1.Style())
        return;
    NXWDrawListOS1.SetStyle(Value);
    if (!fStyleToolsCreated)
        return;
    SelectStyle(Value);
    LoadStyleControls();
}

// Styles apply only to count, continuous line, section line and area takeoffs, and never while the
// draw list is editing an object.
bool TfrmAdvOSTakeoffMulti::StylesApply() const
{
    const TTabletAction a = TabletAction();
    return (a == taCount || a == taContLine || a == taSecLine || a == taArea) && !NXWDrawListOS1.EditObject();
}

void TfrmAdvOSTakeoffMulti::createStyleMenus()
{
    // "St&yle": Alt+S is Zoom to Selection.
    mnuStyles = new QMenu(QStringLiteral("St&yle"), this);
    // Added here once. After ReloadStyles rebuilds the menu, the entry is appended again behind a
    // separator.
    mnuStyleLegend = new QAction(QStringLiteral("Style &Legend"), this);
    mnuStyleLegend->setCheckable(true);
    mnuStyles->addAction(mnuStyleLegend);
    connect(mnuStyleLegend, &QAction::triggered, this, [this] { SetStyleLegendVisible(!ShowStyleLegend); });
    // Each opening refreshes the legend check and which style entries are enabled.
    connect(mnuStyles, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::mnuStylesClick);

    mnuStyles_Simple = new QMenu(QStringLiteral("St&yle"), this);
    mnuStylesColor = mnuStyles_Simple->addAction(QStringLiteral("&Color ..."));
    mnuStylesFillStyle = mnuStyles_Simple->addAction(QStringLiteral("&Fill Style ..."));
    connect(mnuStylesColor, &QAction::triggered, this, &TfrmAdvOSTakeoffMulti::mnuStylesColorClick);
    connect(mnuStylesFillStyle, &QAction::triggered, this, &TfrmAdvOSTakeoffMulti::mnuStylesFillStyleClick);
    // actions() is read when the menu opens, so it covers the submenu entries added below. They
    // are all enabled or disabled together.
    connect(mnuStyles_Simple, &QMenu::aboutToShow, this, [this] {
        for (QAction *a : mnuStyles_Simple->actions())
            a->setEnabled(StylesApply());
    });
    mnuLineStyle = mnuStyles_Simple->addMenu(QStringLiteral("&Line Style"));
    auto *lineGroup = new QActionGroup(mnuLineStyle);
    // The entries are alphabetical, so their tags are line-style codes, not positions; checkTagged
    // and the combo both work by code.
    for (const auto &[caption, tag] : {std::pair{"&Dash", 1}, {"Da&sh Dot", 3}, {"Das&h Dot Dot", 4}, {"D&ot", 2},
                                       {"&Solid", 0}})
        addTagged(mnuLineStyle, lineGroup, QString::fromLatin1(caption), tag);
    mnuPointStyle = mnuStyles_Simple->addMenu(QStringLiteral("&Point Style"));
    auto *pointGroup = new QActionGroup(mnuPointStyle);
    for (const auto &[caption, tag] : {std::pair{"&Cross", 0}, {"C&ircle", 3}, {"&Diamond", 5}, {"&Square", 2},
                                       {"&Triangle", 4}, {"&X", 1}})
        addTagged(mnuPointStyle, pointGroup, QString::fromLatin1(caption), tag);
    mnuLineWidth = mnuStyles_Simple->addMenu(QStringLiteral("Line &Width"));
    // Widths 1 to 4 form no group, because mnuLineWidthClick checks the matching one by hand.
    // Increase and Decrease are not checkable, so they are never checked.
    for (int w = 1; w <= 4; ++w)
        addTagged(mnuLineWidth, nullptr, QStringLiteral("&%1").arg(w), w);
    mnuLineWidthIncrease = mnuLineWidth->addAction(QStringLiteral("&Increase"));
    mnuLineWidthDecrease = mnuLineWidth->addAction(QStringLiteral("&Decrease"));
    connect(mnuLineStyle, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::mnuLineStyleClick);
    connect(mnuLineStyle, &QMenu::triggered, this, &TfrmAdvOSTakeoffMulti::mnuLineStyleItemClick);
    connect(mnuPointStyle, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::mnuPointStyleClick);
    connect(mnuPointStyle, &QMenu::triggered, this, &TfrmAdvOSTakeoffMulti::mnuPointStyleItemClick);
    connect(mnuLineWidth, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::mnuLineWidthClick);
    connect(mnuLineWidth, &QMenu::triggered, this, &TfrmAdvOSTakeoffMulti::mnuLineWidthItemClick);

    // Both Style menus sit before Help, in the menu bar and in the main menu button's menu.
    for (QMenu *m : {mnuStyles, mnuStyles_Simple}) {
        // The same two menus are inserted into both the menu bar and the main menu button's menu,
        // each ahead of Help.
        mnuMain->insertMenu(mnuHelp->menuAction(), m);
        apmMain->insertMenu(mnuHelp->menuAction(), m);
    }
    // After the lower levels' handling: no styling while nothing is measured.
    connect(apmMain, &QMenu::aboutToShow, this, [this] {
        const TTabletAction a = TabletAction();
        // Besides the actions where showsStyleTools hides the tools, print and deskew also disable
        // both Style menus here.
        const bool on = a != taNone && a != taScale && a != taPrint && a != taDeskew && a != taRotateDeskew;
        mnuStyles->setEnabled(on);
        mnuStyles_Simple->setEnabled(on);
    });

    mnuOptLengthRounding = new QMenu(QStringLiteral("Length &Rounding"), this);
    auto *roundingGroup = new QActionGroup(mnuOptLengthRounding);
    // These captions hold only until SetUnits relabels the entries from the rounding combo. Each
    // tag is the entry's position, which is also the combo row chosen in
    // mnuOptLengthRoundingItemClick.
    const char *roundingCaptions[8] = {"None", "2'", "1'", "8\"", "6\"", "4\"", "3\"", "1\""};
    for (int i = 0; i < 8; ++i)
        mnuOptLengthRoundings[size_t(i)] =
            addTagged(mnuOptLengthRounding, roundingGroup, QString::fromLatin1(roundingCaptions[i]), i);
    mnuOptLengthRounding->addSeparator();
    mnuOptRoundUp = mnuOptLengthRounding->addAction(QStringLiteral("&Round Up"));
    mnuOptRoundUp->setCheckable(true);
    connect(mnuOptLengthRounding, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::mnuOptLengthRoundingClick);
    connect(roundingGroup, &QActionGroup::triggered, this, &TfrmAdvOSTakeoffMulti::mnuOptLengthRoundingItemClick);
    // setChecked emits no clicked, so the handler is called directly. In help mode that handler
    // flips the box back and shows the topic.
    connect(mnuOptRoundUp, &QAction::triggered, this, [this] {
        // The entry toggles the box, which then acts as a click on it.
        cbRoundUp->setChecked(!cbRoundUp->isChecked());
        cbRoundUpClick();
    });
    mnuOptions->addMenu(mnuOptLengthRounding);
    mnuOptSelectionColor = mnuOptions->addAction(QStringLiteral("Selection Color..."));
    connect(mnuOptSelectionColor, &QAction::triggered, this, &TfrmAdvOSTakeoffMulti::mnuOptSelectionColorClick);
    // The Options menu offers the simple style entries for count, line and area takeoffs only.
    connect(mnuOptions, &QMenu::aboutToShow, this, [this] {
        // The list mixes a submenu and a plain entry; qobject_cast tells them apart, so each gets
        // the matching setEnabled.
        const bool styled = StylesApply();
        for (QObject *o : {static_cast<QObject *>(mnuStylesFillStyle), static_cast<QObject *>(mnuLineStyle),
                           static_cast<QObject *>(mnuPointStyle)}) {
            if (auto *m = qobject_cast<QMenu *>(o))
                m->setEnabled(styled);
            else
                static_cast<QAction *>(o)->setEnabled(styled);
        }
    });

    mnuViewStylePalette = new QAction(QStringLiteral("Style Palette"), this);
    mnuViewStylePalette->setCheckable(true);
    // The Style Palette entry is placed just before Drawing Comments in the View menu.
    mnuView->insertAction(mnuViewDrawingComments, mnuViewStylePalette);
    connect(mnuViewStylePalette, &QAction::triggered, this, [this] { SetShowStylePalette(!ShowStylePalette); });
    // The palette entry shows only in style mode, and its check follows ShowStylePalette at each
    // opening.
    connect(mnuView, &QMenu::aboutToShow, this, [this] {
        mnuViewStylePalette->setVisible(UseStyles());
        mnuViewStylePalette->setChecked(ShowStylePalette);
    });
}

// --- style mode ------------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::showStyleToolbars()
{
    // When the tools show, exactly one toolbar-and-menu pair is visible, picked by UseStyles();
    // otherwise both pairs are hidden.
    const bool shown = showsStyleTools(TabletAction());
    atbStyle->setVisible(shown && UseStyles());
    mnuStyles->menuAction()->setVisible(shown && UseStyles());
    atbStyle_Simple->setVisible(shown && !UseStyles());
    mnuStyles_Simple->menuAction()->setVisible(shown && !UseStyles());
}

void TfrmAdvOSTakeoffMulti::showStyleTools()
{
    showStyleToolbars();
    const TTabletAction a = TabletAction();
    // The legend is reopened for the current cell list only when it should show and the action is
    // count, line or area; it is cleared first so it holds only that list.
    if (ShowStyleLegend && (a == taCount || a == taContLine || a == taSecLine || a == taArea)) {
        StyleLegendDlg->StyleLegendClear();
        StyleLegendDlg->StyleLegendOpen(NXWDrawListOS1.CurrentCellList(), pnlMain);
    }
}

void TfrmAdvOSTakeoffMulti::routeStyleMessages()
{
    // One message handler serves the style set, the legend and the colour dialog.
    const TNXWMessageDialogEvent handler = messageRoute();
    NXWStyleSet1->OnMessage = handler;
    StyleLegendDlg->OnMessageEvent = handler;
    SelectColorDlg1->OnMessageEvent = handler;
}

void TfrmAdvOSTakeoffMulti::buildStyleImages()
{
    // Builds 17 images of 16 by 16: twelve markers at indices 0 to 11, then the five line patterns
    // at 12 to 16. The offset given to cmbLineStyle depends on this order.
    ImageList1.SetSize(16, 16);
    for (int marker = 0; marker < kPointStyleNames.size(); ++marker) {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        // A transparent background, so only the marker or line shows over the combo.
        image.fill(Qt::transparent);
        QPainter p(&image);
        TNXWStyleInfo s;
        s.PointStyle = static_cast<TKVPointStyle>(marker);
        s.LineWidth = 1;
        // Each marker is centred at (8, 8) with size 5 and width 1.
        DrawStyleMarker(p, s, 8, 8, 5, font());
        p.end();
        ImageList1.Add(image);
    }
    const Qt::PenStyle pens[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    for (Qt::PenStyle pen : pens) {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 1, pen));
        // A horizontal black line across the middle row shows the pen's pattern.
        p.drawLine(0, 8, 15, 8);
        p.end();
        ImageList1.Add(image);
    }
}

void TfrmAdvOSTakeoffMulti::ReloadStyles()
{
    // The style set rebuilds the Style menu, which can remove the legend entry.
    NXWStyleSet1->CreateMenu(mnuStyles);
    // The legend entry stays last, after a separator of its own (the style sets keep a last entry from the second
    // build on).
    if (!mnuStyles->actions().contains(mnuStyleLegend)) {
        mnuStyles->addSeparator();
        mnuStyles->addAction(mnuStyleLegend);
    }
    // The tree combo and the palette are rebuilt from the same style sets, so the style numbers
    // agree across all three.
    NXWStyleSet1->CreateListTree(cmbStyle);
    NXWStyleSet1->CreatePalette(StylePalette);
    // The palette is placed again only while its panel is visible.
    if (pnlStylePalette->isVisible())
        placeStylePalette();
}

// The file is stored, and the style sets reload only when it differs from the style set's current
// file. The menu, tree and palette are rebuilt on every call.
void TfrmAdvOSTakeoffMulti::SetInternalStyleFile(const QString &Value)
{
    InternalStyleFile = Value;
    if (Value != NXWStyleSet1->StyleFile) {
        NXWStyleSet1->StyleFile = Value;
        NXWStyleSet1->LoadStyleSets();
    }
    ReloadStyles();
}

// The wildcard "*" matches every item, and MatchRecursive reaches items inside groups. The first
// non-group item whose style number equals Index wins. When none matches, false is returned and
// the combo and palette stay as they were.
bool TfrmAdvOSTakeoffMulti::SelectStyle(int Index)
{
    const QList<QStandardItem *> found =
        cmbStyle->Items()->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
    for (QStandardItem *item : found) {
        if (item->data(StyleIsGroupRole).toBool() || item->data(StyleNumberRole).toInt() != Index)
            continue;
        const QModelIndex at = item->index();
        // The combo is moved only when its current number or text differs. The palette below is
        // synced in either case.
        if (cmbStyle->currentData(StyleNumberRole) != item->data(StyleNumberRole) ||
            cmbStyle->currentText() != item->text()) {
            // The combo's current row is a persistent index: chosen under its group, it stays when the root returns.
            const QSignalBlocker block(cmbStyle);
            // setCurrentIndex takes a row under the root, so the root is set to the item's group
            // first. Example: a style at row 2 of a group gives root = group, current row 2, then
            // the root is restored.
            cmbStyle->setRootModelIndex(at.parent());
            cmbStyle->setCurrentIndex(at.row());
            cmbStyle->setRootModelIndex(QModelIndex());
            // The drop-down tree's current index is set to the same item, so it opens on the
            // chosen style.
            cmbStyle->Tree()->setCurrentIndex(at);
        }
        StylePalette->SetSelectedStyle(Index);
        return true;
    }
    return false;
}

// A row counts as a style only when it has a style number and is not a group. Only then does the
// style set take the number and the example repaint; for a group the example is hidden.
void TfrmAdvOSTakeoffMulti::StyleTreeSelectionChanged()
{
    const QVariant number = cmbStyle->currentData(StyleNumberRole);
    const bool style = number.isValid() && !cmbStyle->currentData(StyleIsGroupRole).toBool();
    NXWStyleExample1->setVisible(style);
    if (style) {
        NXWStyleSet1->SetStyleIndex(number.toInt());
        NXWStyleExample1->update();
    }
}

void TfrmAdvOSTakeoffMulti::cmbStyleCloseUp()
{
    // In help mode the click shows the topic and chooses nothing.
    if (HelpContextClick(HelpContextOf(cmbStyle)))
        return;
    StyleSelectionChanged();
    NXWStyleExample1->update();
    ShowStyleName();
    // The legend is refreshed only while it is visible.
    if (StyleLegendDlg->LegendVisible())
        StyleLegendDlg->StyleLegendRefresh(NXWDrawListOS1.CurrentCellList());
}

void TfrmAdvOSTakeoffMulti::ShowStyleName()
{
    // Needs at least two direct label children in the status bar; with fewer, nothing is written.
    const QList<QLabel *> panels = sbInfo->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    if (panels.size() < 2)
        return;
    const bool selected = cmbStyle->currentData(StyleNumberRole).isValid();
    // The second panel is emptied in simple mode or when the combo has no style number.
    panels[1]->setText(UseStyles() && selected ? NXWStyleSet1->StyleName() : QString());
}

void TfrmAdvOSTakeoffMulti::StylePointText(int StyleIndex, QString &Text) const
{
    Text = NXWStyleSet1->GetPointText(StyleIndex);
}

void TfrmAdvOSTakeoffMulti::mnuStylesClick()
{
    mnuStyleLegend->setChecked(ShowStyleLegend);
    // The legend may be shown at any time; the styles are chosen only where they apply.
    const bool styling = StylesApply();
    // The legend entry and separators are skipped, so only the style entries follow StylesApply.
    for (QAction *a : mnuStyles->actions())
        if (a != mnuStyleLegend && !a->isSeparator())
            a->setEnabled(styling);
}

void TfrmAdvOSTakeoffMulti::SetStyleLegendVisible(bool Value)
{
    // When the legend is already in the requested state, only the flag is synced.
    if (Value == StyleLegendDlg->LegendVisible()) {
        ShowStyleLegend = Value;
        return;
    }
    if (Value) {
        // The legend is cleared before it opens, so it shows only the current cell list.
        StyleLegendDlg->StyleLegendClear();
        StyleLegendDlg->StyleLegendOpen(NXWDrawListOS1.CurrentCellList(), pnlMain);
    } else {
        StyleLegendDlg->StyleLegendHide();
    }
    ShowStyleLegend = Value;
}

bool TfrmAdvOSTakeoffMulti::ExecuteStyleEditor()
{
    return NXWStyleSet1->Execute();
}

void TfrmAdvOSTakeoffMulti::btnChangeStylesClick()
{
    actChangeStylesExecute();
}

// The style chosen before stays chosen when it still exists, else the first style.
void TfrmAdvOSTakeoffMulti::actChangeStylesExecute()
{
    // The number is read before the editor runs, because ReloadStyles rebuilds the tree.
    const QVariant chosen = cmbStyle->currentData(StyleNumberRole);
    if (ExecuteStyleEditor()) {
        const THourGlassScope hourglass;
        ReloadStyles();
        // Fallbacks in order: the style set's own index, then the style chosen before, then style
        // 0.
        if (!SelectStyle(NXWStyleSet1->StyleIndex()) && !(chosen.isValid() && SelectStyle(chosen.toInt())))
            SelectStyle(0);
    }
    // Runs whether the editor was accepted or cancelled.
    StyleSelectionChanged();
}

// --- simple mode -----------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::SetLineColor(TColor Value)
{
    // The base writes the colour; the colour box follows only once it exists.
    TfrmAdvOSTakeoff_Base::SetLineColor(Value);
    if (!fStyleToolsCreated)
        return;
    ColorBox1->SetSelection(Value, GetColorName(Value));
}

// Before the tools exist, only the base loads. Inside the block fInhibitChanges is true, so each
// control's change handler returns. The flag is restored before the base call.
void TfrmAdvOSTakeoffMulti::LoadStyleControls()
{
    if (!fStyleToolsCreated) {
        TfrmAdvOSTakeoff_Base::LoadStyleControls();
        return;
    }
    {
        const tvxl::Temporarily<bool> inhibit(fInhibitChanges, true);
        const TNXWAdvDrawListN &dl = NXWDrawListOS1;
        // Through black and red first, so the box repaints even when the colour is the one it shows.
        ColorBox1->SetSelection(0, QString());
        ColorBox1->SetSelection(0x0000FF, QString());
        ColorBox1->SetSelection(dl.LineColor(), GetColorName(dl.LineColor()));
        seWidth->setValue(dl.LineWidth());
        // A code beyond the names clears the selection to -1, and cmbLineStyleChange ignores
        // negative rows.
        cmbLineStyle->setCurrentIndex(dl.LineStyle() < kLineStyleNames.size() ? dl.LineStyle() : -1);
        cmbPointStyle->setCurrentIndex(dl.PointStyle() < kPointStyleNames.size() ? dl.PointStyle() : -1);
        // The fill preview uses the line colour, so the fill shows in the cell's colour.
        FillStyleDisplay1->SetFillColor(dl.LineColor());
        FillStyleDisplay1->SetSelection(dl.FillStyle());
    }
    TfrmAdvOSTakeoff_Base::LoadStyleControls();
}

void TfrmAdvOSTakeoffMulti::ApplyStyleControls()
{
    // Each value goes through the Change methods, so their busy and inhibit guards apply; a combo
    // at -1 writes nothing.
    ChangeLineColor(ColorBox1->SelectedColor());
    ChangeLineStyle(cmbLineStyle->currentIndex());
    ChangePointStyle(cmbPointStyle->currentIndex());
    ChangeLineWidth(seWidth->value());
    ChangeFillStyle(FillStyleDisplay1->SelectedFill());
}

// Ignored while busy or while the controls are loading. The rubber band is turned off before the
// colour changes and takes the new colour. The viewer is repainted only while an action is active.
void TfrmAdvOSTakeoffMulti::ChangeLineColor(TColor Value)
{
    if (fbtnBusy || fInhibitChanges)
        return;
    RubberBandOff();
    TfrmAdvOSTakeoff_Base::ChangeLineColor(Value);
    if (fStyleToolsCreated)
        FillStyleDisplay1->SetFillColor(Value);
    Rubberband().SetLineColor(Value);
    if (NXWDrawListOS1.TabletAction() != taNone)
        fSelectedViewer->InvalidateControl();
}

// The four setters share one body. A negative value is rejected, so a combo with no selection (-1)
// writes nothing.
#define TVXL_CHANGE_STYLE(Name)                                                                                        \
    void TfrmAdvOSTakeoffMulti::Name(int Value)                                                                        \
    {                                                                                                                  \
        if (fbtnBusy || fInhibitChanges || Value < 0)                                                                  \
            return;                                                                                                    \
        RubberBandOff();                                                                                               \
        TfrmAdvOSTakeoff_Base::Name(Value);                                                                            \
        if (NXWDrawListOS1.TabletAction() != taNone)                                                                   \
            fSelectedViewer->InvalidateControl();                                                                      \
    }
TVXL_CHANGE_STYLE(ChangeLineStyle)
TVXL_CHANGE_STYLE(ChangePointStyle)
TVXL_CHANGE_STYLE(ChangeFillStyle)
TVXL_CHANGE_STYLE(ChangeLineWidth)
#undef TVXL_CHANGE_STYLE

// The chooser covered the drawing: the band drawn before it opened is stale.
void TfrmAdvOSTakeoffMulti::ColorBox1CloseUp()
{
    // With no action active, nothing is drawn, so nothing is redrawn.
    if (TabletAction() == taNone)
        return;
    RubberBandOff();
    fSelectedViewer->InvalidateControl();
}

// The colour, width and fill of simple mode are also the style of the drawing's next cells.
void TfrmAdvOSTakeoffMulti::ColorBox1Change()
{
    if (fInhibitChanges)
        return;
    ChangeLineColor(ColorBox1->SelectedColor());
    if (TNXWCustomDrawingList *d = NXWDrawListOS1.DrawingList())
        d->SetDefaultLineColor(NXWDrawListOS1.LineColor());
}

void TfrmAdvOSTakeoffMulti::seWidthChange()
{
    if (fInhibitChanges)
        return;
    ChangeLineWidth(seWidth->value());
    if (TNXWCustomDrawingList *d = NXWDrawListOS1.DrawingList())
        d->SetDefaultLineWidth(NXWDrawListOS1.LineWidth());
}

void TfrmAdvOSTakeoffMulti::cmbLineStyleChange()
{
    if (fInhibitChanges || cmbLineStyle->currentIndex() < 0)
        return;
    ChangeLineStyle(cmbLineStyle->currentIndex());
    if (TNXWCustomDrawingList *d = NXWDrawListOS1.DrawingList())
        d->SetDefaultLineStyle(NXWDrawListOS1.LineStyle());
}

void TfrmAdvOSTakeoffMulti::cmbPointStyleChange()
{
    if (fInhibitChanges || cmbPointStyle->currentIndex() < 0)
        return;
    ChangePointStyle(cmbPointStyle->currentIndex());
    if (TNXWCustomDrawingList *d = NXWDrawListOS1.DrawingList())
        d->SetDefaultPointStyle(NXWDrawListOS1.PointStyle());
}

void TfrmAdvOSTakeoffMulti::FillStyleDisplay1Change()
{
    if (fInhibitChanges)
        return;
    ChangeFillStyle(FillStyleDisplay1->SelectedFill());
    if (TNXWCustomDrawingList *d = NXWDrawListOS1.DrawingList())
        d->SetDefaultFillStyle(NXWDrawListOS1.FillStyle());
}

// Color is read and written: it is unchanged on cancel and holds the chosen colour on OK.
bool TfrmAdvOSTakeoffMulti::ExecuteColorDialog(TColor &Color, int HelpContext)
{
    SelectColorDlg1->HelpContext = HelpContext;
    SelectColorDlg1->SelectedColor = Color;
    if (!SelectColorDlg1->Execute())
        return false;
    Color = SelectColorDlg1->SelectedColor;
    return true;
}

// Pattern is read and written: it is unchanged on cancel. The dialog previews in the fill
// display's colour.
bool TfrmAdvOSTakeoffMulti::ExecuteFillDialog(int &Pattern)
{
    // Freed on every path, a failing dialog included.
    const auto dialog = std::make_unique<TdlgAdvFillStyle>(this);
    dialog->SetCaption(QStringLiteral("Select Fill Pattern"));
    dialog->SetINIFile(INIFile());
    dialog->SetINISection(QStringLiteral("Fill Style Dialog"));
    dialog->HelpContext = kFillDialogHelpContext;
    dialog->SetLineColor(FillStyleDisplay1->FillColor());
    dialog->SetFillPattern(Pattern);
    dialog->SetTheme(GetTheme());
    if (dialog->ShowModal() != mrOk)
        return false;
    Pattern = dialog->FillPattern();
    return true;
}

void TfrmAdvOSTakeoffMulti::FillStyleDisplay1ClickBtn()
{
    // In help mode the button shows the style toolbar's topic instead.
    if (HelpContextClick(kStyleToolbarHelpContext))
        return;
    int pattern = FillStyleDisplay1->SelectedFill();
    if (!ExecuteFillDialog(pattern))
        return;
    // After an OK, the display shows the pattern and the change handler is called directly, so the
    // cell and the drawing's default fill follow.
    FillStyleDisplay1->SetSelection(pattern);
    FillStyleDisplay1Change();
}

void TfrmAdvOSTakeoffMulti::mnuStylesColorClick()
{
    // fbtnBusy guards against re-entry while the dialog is open.
    if (fbtnBusy)
        return;
    TColor color = NXWDrawListOS1.LineColor();
    bool chosen = false;
    {
        // The busy flag ends with this block, before ChangeLineColor, which returns early while it
        // is set.
        const tvxl::Temporarily<bool> busy(fbtnBusy, true);
        chosen = ExecuteColorDialog(color, 0);
    }
    if (!chosen)
        return;
    ChangeLineColor(color);
    // The simple controls then mirror the new colour.
    LoadStyleControls();
}

void TfrmAdvOSTakeoffMulti::mnuStylesFillStyleClick()
{
    int pattern = NXWDrawListOS1.FillStyle();
    // Sets the fill display's colour, which ExecuteFillDialog passes on to the dialog preview.
    FillStyleDisplay1->SetFillColor(NXWDrawListOS1.LineColor());
    if (ExecuteFillDialog(pattern))
        ChangeFillStyle(pattern);
}

void TfrmAdvOSTakeoffMulti::ClearStyleChecks(QMenu *theMenu)
{
    // Unchecks every entry; non-checkable entries are not affected.
    for (QAction *a : theMenu->actions())
        a->setChecked(false);
}

namespace {

// Checks every checkable entry carrying Tag. A code without an entry, e.g. point style 6 (Box
// Cross), leaves all unchecked.
void checkTagged(QMenu *Menu, int Tag)
{
    for (QAction *a : Menu->actions())
        if (a->isCheckable() && a->data().toInt() == Tag)
            a->setChecked(true);
}

} // namespace

void TfrmAdvOSTakeoffMulti::mnuLineStyleClick()
{
    ClearStyleChecks(mnuLineStyle);
    checkTagged(mnuLineStyle, NXWDrawListOS1.LineStyle());
}

// Through the combo, so the choice is written as a change of the combo is.
void TfrmAdvOSTakeoffMulti::mnuLineStyleItemClick(QAction *Item)
{
    // The combo's change signal reaches cmbLineStyleChange, which writes the cell and the
    // drawing's default; LoadStyleControls then mirrors the result.
    cmbLineStyle->setCurrentIndex(Item->data().toInt());
    LoadStyleControls();
}

void TfrmAdvOSTakeoffMulti::mnuPointStyleClick()
{
    ClearStyleChecks(mnuPointStyle);
    checkTagged(mnuPointStyle, NXWDrawListOS1.PointStyle());
}

void TfrmAdvOSTakeoffMulti::mnuPointStyleItemClick(QAction *Item)
{
    cmbPointStyle->setCurrentIndex(Item->data().toInt());
    LoadStyleControls();
}

void TfrmAdvOSTakeoffMulti::mnuLineWidthClick()
{
    // Example: at width 8, Increase is disabled and none of the entries 1 to 4 is checked.
    const int width = NXWDrawListOS1.LineWidth();
    for (QAction *a : mnuLineWidth->actions())
        if (a->isCheckable())
            a->setChecked(a->data().toInt() == width);
    mnuLineWidthIncrease->setEnabled(width < kMaxSimpleLineWidth);
    mnuLineWidthDecrease->setEnabled(width > 1);
}

void TfrmAdvOSTakeoffMulti::mnuLineWidthItemClick(QAction *Item)
{
    // Through the width box, so the width is written as a change of the box is.
    const int width = NXWDrawListOS1.LineWidth();
    // Clamped to 1 to kMaxSimpleLineWidth. The width box's change signal reaches seWidthChange,
    // which writes the width.
    if (Item == mnuLineWidthIncrease)
        seWidth->setValue(std::min(width + 1, kMaxSimpleLineWidth));
    else if (Item == mnuLineWidthDecrease)
        seWidth->setValue(std::max(width - 1, 1));
    else
        seWidth->setValue(Item->data().toInt());
}

// --- length rounding -------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::SetUnits(int Value)
{
    // After the base, the combo reloads for the units, and the menu entries take the combo's
    // texts.
    TfrmAdvOSTakeoff_Base::SetUnits(Value);
    if (!fStyleToolsCreated)
        return;
    cmbRounding->LoadList(Value);
    const bool english = IsEnglishUnits(Value);
    // Entries past the list's rows (units without a rounding table) would choose no row: they are hidden as well.
    int row = 0;
    for (int i = 0; i < 8; ++i) {
        QAction *a = mnuOptLengthRoundings[size_t(i)];
        const bool shown = (i < 5 || english) && row < cmbRounding->count();
        a->setVisible(shown);
        if (shown)
            a->setText(cmbRounding->itemText(row++));
    }
}

void TfrmAdvOSTakeoffMulti::LoadRoundingControls()
{
    if (!fStyleToolsCreated)
        return;
    // Loading must not write: inhibiting makes ApplyRounding and ApplyRoundUp return.
    const tvxl::Temporarily<bool> inhibit(fInhibitChanges, true);
    SetUnits(Units());
    // The combo's signals are blocked while it takes the draw list's code; setChecked emits no
    // clicked.
    const QSignalBlocker block(cmbRounding);
    cmbRounding->SetRounding(NXWDrawListOS1.Rounding());
    cbRoundUp->setChecked(NXWDrawListOS1.RoundUp());
}

void TfrmAdvOSTakeoffMulti::mnuOptLengthRoundingClick()
{
    // The Round Up check mirrors the box.
    mnuOptRoundUp->setChecked(cbRoundUp->isChecked());
    // Hidden entries are never checked, so at most the entries whose code matches the draw list's
    // rounding are checked.
    const int code = NXWDrawListOS1.Rounding();
    for (int i = 0; i < 8; ++i)
        mnuOptLengthRoundings[size_t(i)]->setChecked(mnuOptLengthRoundings[size_t(i)]->isVisible() &&
                                                     RoundingCodeOfPosition(Units(), i) == code);
}

void TfrmAdvOSTakeoffMulti::mnuOptLengthRoundingItemClick(QAction *Item)
{
    // Ignored while a rounding change or the colour dialog is busy.
    if (fbtnBusy)
        return;
    for (QAction *a : mnuOptLengthRoundings)
        a->setChecked(a == Item);
    {
        // The signal is blocked and the handler is called once below, so the rounding applies even
        // when the row is unchanged.
        const QSignalBlocker block(cmbRounding);
        cmbRounding->setCurrentIndex(Item->data().toInt());
    }
    cmbRoundingChange();
}

void TfrmAdvOSTakeoffMulti::cmbRoundingChange()
{
    // fbtnBusy blocks re-entry from the combo or the menu while the rounding applies.
    if (!fStyleToolsCreated || fbtnBusy)
        return;
    const tvxl::Temporarily<bool> busy(fbtnBusy, true);
    ApplyRounding(cmbRounding->Rounding());
}

void TfrmAdvOSTakeoffMulti::recalcShown()
{
    // Area recalculates both its length and its area. Other actions show nothing to recalculate.
    switch (NXWDrawListOS1.TabletAction()) {
    case taContLine:
        CalcContLengthShow();
        break;
    case taSecLine:
        CalcSecLengthShow();
        break;
    case taArea:
        CalcContLengthShow();
        CalcAreaShow(false);
        break;
    default:
        break;
    }
}

// Ignored while controls load; otherwise the rounding is written and the shown results are
// recalculated.
void TfrmAdvOSTakeoffMulti::ApplyRounding(int Code)
{
    if (fInhibitChanges)
        return;
    NXWDrawListOS1.SetRounding(Code);
    recalcShown();
}

void TfrmAdvOSTakeoffMulti::cbRoundUpClick()
{
    // The click has already toggled the box, so in help mode it is flipped back with signals
    // blocked before the topic shows.
    if (HelpMode()) {
        const QSignalBlocker block(cbRoundUp);
        cbRoundUp->setChecked(!cbRoundUp->isChecked());
        HelpContextClick(kRoundingToolbarHelpContext);
        return;
    }
    ApplyRoundUp(cbRoundUp->isChecked());
}

// Ignored while controls load. For area only the length is recalculated here, while ApplyRounding
// recalculates the area as well.
void TfrmAdvOSTakeoffMulti::ApplyRoundUp(bool Value)
{
    if (fInhibitChanges)
        return;
    NXWDrawListOS1.SetRoundUp(Value);
    switch (NXWDrawListOS1.TabletAction()) {
    case taContLine:
    case taArea:
        CalcContLengthShow();
        break;
    case taSecLine:
        CalcSecLengthShow();
        break;
    default:
        break;
    }
}
