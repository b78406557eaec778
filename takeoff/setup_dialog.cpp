/*
 * Builds and runs the program's setup dialog: six tabs of options, project defaults, report
 * settings, a style-set editor and a theme list, with one column of buttons that is moved onto
 * whichever tab is shown. Most properties read and write the controls directly, so the controls
 * are the only store and values set before showing are what the user sees. Style handling shares
 * three pieces of state: fInternalStyleFile (the style file in force), fSetList (the style list,
 * replaceable through OnChangeStyleFile) and fFrameList (the list the editor tree was last built
 * from). Tree edits go back into the list only on leaving the Styles tab, on OK, or before a
 * backup. Decimal places and the separator choice live in the Print Preview section of the
 * position saver's INI file and are saved only on OK.
 */
#include "takeoff/setup_dialog.h"

#include "platform/common/exception.h"
#include "platform/common/scope_guard.h"
#include "platform/ini/safe_rewrite.h"
#include "platform/uipack/edits.h"
#include "platform/vcl/interaction.h"
#include "ui/style_combos.h"
#include "ui/style_file.h"
#include "ui/style_set_editor.h"
#include "ui/themed_controls.h"
#include "ui/themes.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Theme codes in the order of the Themes list: row i shows theme SetupThemeRows[i], and a click on
// row i selects that code.
const int SetupThemeRows[10] = {13, 14, 15, 17, 18, 19, 21, 22, 23, 20};

// Row of a theme code in the Themes list; it is a linear search over the ten rows.
int SetupThemeRowOf(int Theme)
{
    for (int i = 0; i < 10; ++i)
        if (SetupThemeRows[i] == Theme)
            return i;
    // A code not in the table falls on the last row, which holds 20, the same theme the Themes tab
    // selects when it is built.
    return 9;
}

namespace {

// Wide enough for the style file's path in the per-user data folder.
constexpr QSize kSetupDesignSize(660, 392);
// Upper bound both for the Decimal Places spin box and for a stored value read back by
// PosSaverRestoring.
constexpr int kDecimalPlacesMax = 4;
// Highest index of cmbDecimalSep, which has three items (Default, ".", ","); stored values are
// clamped to 0..2.
constexpr int kSeparatorMax = 2;
// INI section the two number settings are written under; the position saver's own section is
// swapped out only around those reads and writes.
const QString kPrintPreviewSection = QStringLiteral("Print Preview");
const QString kDecimalPlacesKey = QStringLiteral("Decimal Places");
// Spelled as every existing settings file has it.
const QString kThousandsSeparatorKey = QStringLiteral("Thousands Seperator");

// Creates a check box with its start state; with a null layout the caller places it, as the grid
// rows below do.
TNXWAdvOfficeCheckBox *check(const QString &caption, bool checked, QWidget *parent, QLayout *layout)
{
    auto *c = new TNXWAdvOfficeCheckBox(caption, parent);
    c->setChecked(checked);
    if (layout)
        layout->addWidget(c);
    return c;
}

// Radio group with its items and selected index; the minimum height keeps all items visible in a
// tight column.
TNXWAdvOfficeRadioGroup *radioGroup(const QString &caption, const QStringList &items, int index, QWidget *parent,
                                    int height)
{
    auto *g = new TNXWAdvOfficeRadioGroup(parent);
    g->SetCaption(caption);
    g->SetItems(items);
    g->SetItemIndex(index);
    g->setMinimumHeight(height);
    return g;
}

// Captioned group box with no layout; callers add one through inner.
TNXWAdvGroupBox *groupBox(const QString &caption, QWidget *parent)
{
    auto *g = new TNXWAdvGroupBox(parent);
    g->SetCaption(caption);
    return g;
}

// The inner layout of a captioned group box, below its caption.
template <class L> L *inner(QWidget *box)
{
    // Top margin of 20 keeps the children clear of the group box's caption drawn at its top edge.
    auto *l = new L(box);
    l->setContentsMargins(8, 20, 8, 6);
    l->setSpacing(4);
    return l;
}

// Word wrap lets the long explanatory notes fold to the column width instead of widening the
// dialog.
QLabel *note(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

} // namespace

// --- creation ---------------------------------------------------------------------------------------------------

TdlgAdvSetup_Base::TdlgAdvSetup_Base(QWidget *parent) : TdlgAdvBaseNP(parent), AdvMessage(this)
{
    // The window keeps its design size as the position saver's default, so a first showing or a
    // reset starts at 660 by 392.
    SetName(QStringLiteral("dlgAdvSetup_Base"));
    SetCaption(QStringLiteral("Base Setup Dialog"));
    SetBorderStyle(bsSizeable);
    PosSaver->DefaultWidth = kSetupDesignSize.width();
    PosSaver->DefaultHeight = kSetupDesignSize.height();
    resize(kSetupDesignSize);
    // Minimum height equals the design height: the page content is laid out for at least 392
    // pixels.
    setMinimumSize(560, 392);

    // Each tab page is a row: the page content stretches, and the shared button panel is appended
    // at its right when that tab is shown.
    aoPagerMain = new QTabWidget(pnlDlgMain);
    auto *mainLayout = new QVBoxLayout(pnlDlgMain);
    mainLayout->setContentsMargins(4, 4, 4, 4);
    mainLayout->addWidget(aoPagerMain);
    const char *const titles[6] = {"Options", "Project", "Takeoff Window", "Reports", "Styles", "Themes"};
    const int helpContexts[6] = {2100, 2800, 2250, 2400, 2500, 5990};
    for (int i = 0; i < 6; ++i) {
        pages[i] = new QWidget;
        // The per-tab help context is stored on the page widget so btnHelpClick can read it for
        // the current tab.
        pages[i]->setProperty("HelpContext", helpContexts[i]);
        auto *row = new QHBoxLayout(pages[i]);
        row->setContentsMargins(6, 6, 0, 6);
        fContents[i] = new QWidget(pages[i]);
        row->addWidget(fContents[i], 1);
        aoPagerMain->addTab(pages[i], QLatin1String(titles[i]));
    }

    // The button panel starts on the first tab; moveButtonPanel(0) at the end of construction puts
    // it into that tab's row layout.
    pnlButtons = new TNXWAdvGroupBox(pages[0]);
    pnlButtons->SetShowBorder(false);
    pnlButtons->setFixedWidth(88);
    btnOK->setParent(pnlButtons);
    btnCancel->setParent(pnlButtons);
    btnDefault = new TAdvGlowButton(QStringLiteral("Default"), pnlButtons);
    btnDefault->setToolTip(QStringLiteral("Change to default settings"));
    btnDefault->HelpContext = 2600;
    btnBackup = new TAdvGlowButton(QStringLiteral("Backup"), pnlButtons);
    btnBackup->setToolTip(QStringLiteral("Backup style settings"));
    btnRestore = new TAdvGlowButton(QStringLiteral("Restore"), pnlButtons);
    btnRestore->setToolTip(QStringLiteral("Restore style settings"));
    btnHelp = new TAdvGlowButton(QStringLiteral("Help"), pnlButtons);
    // Every extra button is given OK's size, which pnlButtonsResize relies on when it spaces them
    // by OK's height.
    for (TAdvGlowButton *b : {btnDefault, btnBackup, btnRestore, btnHelp})
        b->resize(btnOK->size());
    setTabOrder(btnOK, btnCancel);
    btnOK->SetDefault(true);
    btnCancel->SetDefault(false);
    // The panel is filtered for resizes and double clicks; the Default button is filtered to
    // capture the modifiers of the press that clicks it.
    pnlButtons->installEventFilter(this);
    btnDefault->installEventFilter(this);

    // No builder runs for the Takeoff Window tab, so its content widget stays empty.
    buildOptionsPage();
    buildProjectPage();
    buildReportsPage();
    buildStylesPage();
    buildThemesPage();

    connect(aoPagerMain, &QTabWidget::currentChanged, this, [this](int page) { pageChanged(page); });
    // The clicked signal carries no modifiers, so the ones seen by eventFilter are combined with
    // those held now; Alt on either makes Default reset every tab. The stored modifiers are
    // cleared so the next click starts fresh.
    connect(btnDefault, &QPushButton::clicked, this, [this] {
        const bool alt = ((fDefaultModifiers | QApplication::keyboardModifiers()) & Qt::AltModifier) != 0;
        fDefaultModifiers = Qt::NoModifier;
        DefaultClick(alt);
    });
    connect(btnBackup, &QPushButton::clicked, this, [this] { BackupClick(); });
    connect(btnRestore, &QPushButton::clicked, this, [this] { RestoreClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    // A change of the form's style can swap between light and dark themes, so the theme list's
    // text colour is recomputed each time.
    connect(afsDialog, &TAdvFormStyler::StyleChanged, this, [this] { updateThemeListFont(); });

    HelpContext = 2000;
    // Places the button panel once the pages exist; without it no tab would show the buttons until
    // the first tab change.
    moveButtonPanel(0);
}

TdlgAdvSetup_Base::~TdlgAdvSetup_Base()
{
    // The button panel lives on one page at a time; the pages own it.
}

void TdlgAdvSetup_Base::buildOptionsPage()
{
    // Two columns of check boxes in grid row 0, with the style file box spanning both columns in
    // row 1.
    QWidget *page = pageContent(spOptions);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 6, 0);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);

    cbAutoV5 = check(QStringLiteral("Automatic V5 Conversion"), true, page, left);
    cbFastMode = check(QStringLiteral("Fast Comment Scanning"), false, page, left);
    cbFastMode->setToolTip(QStringLiteral("Enable faster comment scanning. Turn off if getting run-time error 1004."));
    cbStyles = check(QStringLiteral("Use Styles"), false, page, left);
    pnlStyleInfo = groupBox(QString(), page);
    {
        auto *l = inner<QGridLayout>(pnlStyleInfo);
        // The style info box has an empty caption, so the usual 20-pixel top margin for a caption
        // is reduced to 6.
        l->setContentsMargins(8, 6, 8, 6);
        cbShareStyles = check(QStringLiteral("Share Styles"), false, pnlStyleInfo, nullptr);
        cbAllowWriting = check(QStringLiteral("Allow Writing"), false, pnlStyleInfo, nullptr);
        l->addWidget(cbShareStyles, 0, 0);
        l->addWidget(cbAllowWriting, 0, 1);
        auto *fileBox = groupBox(QStringLiteral("Style File"), pnlStyleInfo);
        auto *fl = inner<QHBoxLayout>(fileBox);
        edtStyleFile = new QLineEdit(fileBox);
        sbStyleFile = new QToolButton(fileBox);
        sbStyleFile->setText(QStringLiteral("..."));
        sbStyleFileDefault = new QToolButton(fileBox);
        sbStyleFileDefault->setText(QStringLiteral("Default"));
        fl->addWidget(edtStyleFile, 1);
        fl->addWidget(sbStyleFile);
        fl->addWidget(sbStyleFileDefault);
        fileBox->setMinimumHeight(52);
        l->addWidget(fileBox, 1, 0, 1, 2);
    }
    // The stretch closes the left column; the viewer choices are later inserted just above it.
    left->addStretch(1);
    // The style file's path is read whole: its box runs under both columns.
    grid->addWidget(pnlStyleInfo, 1, 0, 1, 2);
    // Extra height goes to the row of check boxes, keeping the style file row at its natural
    // height.
    grid->setRowStretch(0, 1);

    cbSuppressAcrobat = check(QStringLiteral("Suppress Acrobat Messages"), false, page, right);
    cbScalePrompt = check(QStringLiteral("Prompt for Scale on Open Drawing"), true, page, right);
    cbSuppressAutoscale = check(QStringLiteral("Suppress Autoscale Messages"), false, page, right);
    cbAcceptMultiple = check(QStringLiteral("Accept Multiple Drawings"), true, page, right);
    cbAcceptSingle = check(QStringLiteral("Accept Single Drawings"), false, page, right);
    // Index 1 (Prompt to Save) is the start choice; AlwaysSave and ShowSave read indexes 0 and 1.
    rgChangedDrawings = radioGroup(QStringLiteral("Changed Drawings"),
                                   {QStringLiteral("Always Save"), QStringLiteral("Prompt to Save"),
                                    QStringLiteral("Never Save")},
                                   1, page, 84);
    right->addWidget(rgChangedDrawings);
    cbVector = new TNXWAdvOfficeRadioButton(QStringLiteral("Use Vector"), page);
    cbAcrobat = new TNXWAdvOfficeRadioButton(QStringLiteral("Use Acrobat"), page);
    cbVector->setChecked(true);
    // The two viewer buttons sit among other widgets on the page, so a button group makes them
    // mutually exclusive.
    auto *viewers = new QButtonGroup(this);
    viewers->addButton(cbVector);
    viewers->addButton(cbAcrobat);
    // The viewer choices under the left column's boxes: the style file's row below both columns leaves the right
    // column no room for them on a short screen.
    left->insertWidget(left->count() - 1, cbVector);
    left->insertWidget(left->count() - 1, cbAcrobat);
    right->addStretch(1);

    connect(cbStyles, &QCheckBox::clicked, this, [this] { UpdateStyleOptions(); });
    connect(cbAllowWriting, &QCheckBox::clicked, this, [this] { UpdateStyleOptions(); });
    // Turning sharing on clears Allow Writing, so a newly shared style file starts read-only until
    // the user allows writing again.
    connect(cbShareStyles, &QCheckBox::clicked, this, [this] {
        if (cbShareStyles->isChecked())
            cbAllowWriting->setChecked(false);
        UpdateStyleOptions();
    });
    // The explanation appears only when the user clears the box while the dialog is visible;
    // checking it shows nothing.
    connect(cbFastMode, &QCheckBox::clicked, this, [this] {
        if (cbFastMode->isChecked() || !isVisible())
            return;
        message(QStringLiteral("Fast Comment Scanning"),
                QStringLiteral("When checked, ") + fAppName + QStringLiteral(" uses a faster ") +
                    QStringLiteral("comment selection method. This enhances performance with large worksheets. ") +
                    QStringLiteral("\n\n") + QStringLiteral("However, using this method may cause Run-time Error 1004 in Excel.") +
                    QStringLiteral("\n\n") + QStringLiteral("Quarnstead recommends this option be enabled (checked)."),
                mtInformation);
    });
    connect(sbStyleFile, &QToolButton::clicked, this, [this] { sbStyleFileClick(); });
    connect(sbStyleFileDefault, &QToolButton::clicked, this, [this] { sbStyleFileDefaultClick(); });
}

void TdlgAdvSetup_Base::buildProjectPage()
{
    // A note across both columns in grid row 0; the scale and rounding boxes on the left and units
    // and CAD boxes on the right in row 1.
    QWidget *page = pageContent(spProject);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 6, 0);
    auto *noteBox = groupBox(QStringLiteral("Note"), page);
    inner<QVBoxLayout>(noteBox)->addWidget(
        note(QStringLiteral("These values define the initial settings when a project is created. To change the "
                            "settings of the current project, without affecting these settings, use the "
                            "project/drawing manager."),
             noteBox));
    grid->addWidget(noteBox, 0, 0, 1, 2);

    auto *left = new QVBoxLayout;
    cbDualScales = check(QStringLiteral("Use Dual Scales"), false, page, left);
    rgDualScales = radioGroup(QStringLiteral("Dual Scales"), {QStringLiteral("On"), QStringLiteral("Off")}, 0, page, 64);
    // The dual-scale choice stays disabled until Use Dual Scales is checked; the lambda below and
    // SetUseDualScaleDefault keep the two in step.
    rgDualScales->setEnabled(false);
    left->addWidget(rgDualScales);
    auto *rounding = groupBox(QStringLiteral("Rounding"), page);
    {
        auto *l = inner<QGridLayout>(rounding);
        l->addWidget(new QLabel(QStringLiteral("Length Rounding:"), rounding), 0, 0);
        cmbRounding = new TNXWAdvRoundingCombo(rounding);
        // The rounding list depends on the units; it starts with the list for unit code 1 and is
        // reloaded when the units change.
        cmbRounding->LoadList(1);
        cmbRounding->setCurrentIndex(0);
        l->addWidget(cmbRounding, 0, 1);
        cbRoundUp = check(QStringLiteral("Round Up"), false, rounding, nullptr);
        l->addWidget(cbRoundUp, 1, 0, 1, 2);
    }
    left->addWidget(rounding);
    left->addStretch(1);
    grid->addLayout(left, 1, 0);

    auto *right = new QVBoxLayout;
    rgUnits = radioGroup(QStringLiteral("Default Units"),
                         {QStringLiteral("English Architectural"), QStringLiteral("English Engineering"),
                          QStringLiteral("Metric")},
                         0, page, 84);
    right->addWidget(rgUnits);
    auto *cad = groupBox(QStringLiteral("CAD"), page);
    {
        auto *l = inner<QVBoxLayout>(cad);
        cbCADColor = check(QStringLiteral("Color"), true, cad, l);
        cbCADThick = check(QStringLiteral("Thick Lines"), true, cad, l);
        cbCADBonW = check(QStringLiteral("Black on White"), true, cad, l);
    }
    right->addWidget(cad);
    right->addStretch(1);
    grid->addLayout(right, 1, 1);

    connect(cbDualScales, &QCheckBox::clicked, this, [this] { rgDualScales->setEnabled(cbDualScales->isChecked()); });
    // A new unit system brings a different rounding list, so the first entry is selected because
    // the old index may not exist or mean something else in it.
    rgUnits->OnClick = [this] {
        cmbRounding->LoadList(UnitsIndexToCode(rgUnits->ItemIndex()));
        cmbRounding->setCurrentIndex(0);
    };
}

void TdlgAdvSetup_Base::buildReportsPage()
{
    QWidget *page = pageContent(spReports);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 6, 0);
    auto *project = groupBox(QStringLiteral("Project Settings"), page);
    {
        auto *l = inner<QVBoxLayout>(project);
        l->addWidget(note(QStringLiteral("These values define the initial settings when a project is created. To "
                                         "change the settings of the current project, without affecting these "
                                         "settings, use the Project/Drawing Manager."),
                          project));
        auto *titles = groupBox(QStringLiteral("Report Title Block"), project);
        auto *g = inner<QGridLayout>(titles);
        // Pointers to the three edit members let the loop create and store each title field in
        // turn.
        QLineEdit **edits[3] = {&edtRptTitle1, &edtRptTitle2, &edtRptTitle3};
        const char *const defaults[3] = {"Project:", "Location:", "Measurement:"};
        for (int i = 0; i < 3; ++i) {
            g->addWidget(new QLabel(QStringLiteral("Line %1 Caption:").arg(i + 1), titles), i, 0);
            *edits[i] = new QLineEdit(QLatin1String(defaults[i]), titles);
            g->addWidget(*edits[i], i, 1);
        }
        l->addWidget(titles);
        cbOnlyShowNew = check(QStringLiteral("Only Show Title Dialog for New Projects"), false, project, l);
        cbStyle_2nd = check(QStringLiteral("Print Style Legend on 2nd Page"), false, project, l);
    }
    column->addWidget(project);
    auto *program = groupBox(QStringLiteral("Program Settings"), page);
    {
        auto *l = inner<QGridLayout>(program);
        l->addWidget(note(QStringLiteral("These settings are defined at the program level. They can not be modified "
                                         "on a project basis."),
                          program),
                     0, 0, 1, 4);
        cbCompressPDF = check(QStringLiteral("Compress PDF Files"), false, program, nullptr);
        cbPrintMetaFiles = check(QStringLiteral("Print Using Metafiles"), false, program, nullptr);
        // Created but hidden, so SetPrintMetaFiles still has a box to set even though the user
        // never sees it.
        cbPrintMetaFiles->hide();
        cbSuppressPrintScale = check(QStringLiteral("Suppress Scale Warnings"), false, program, nullptr);
        l->addWidget(cbCompressPDF, 1, 0, 1, 2);
        l->addWidget(cbSuppressPrintScale, 1, 2, 1, 2);
        l->addWidget(new QLabel(QStringLiteral("Decimal Places:"), program), 2, 0);
        seDecimalPlaces = new TAdvSpinEdit(program);
        seDecimalPlaces->setRange(0, kDecimalPlacesMax);
        // Start value 2 matches the default PosSaverRestoring uses when no setting is stored.
        seDecimalPlaces->setValue(2);
        l->addWidget(seDecimalPlaces, 2, 1);
        l->addWidget(new QLabel(QStringLiteral("Decimal Separator:"), program), 2, 2);
        cmbDecimalSep = new TNXWAdvComboBox(program);
        cmbDecimalSep->addItems({QStringLiteral("Default"), QStringLiteral("."), QStringLiteral(",")});
        cmbDecimalSep->setCurrentIndex(0);
        l->addWidget(cmbDecimalSep, 2, 3);
    }
    column->addWidget(program);
    column->addStretch(1);
}

void TdlgAdvSetup_Base::buildStylesPage()
{
    QWidget *page = pageContent(spStyles);
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 6, 0);
    // The style-set editor takes the whole page; its list and tree are filled later by
    // initStyleFrame.
    frmStyleSet1 = new TfrmAdvStyleSet(page);
    l->addWidget(frmStyleSet1);
}

void TdlgAdvSetup_Base::buildThemesPage()
{
    QWidget *page = pageContent(spThemes);
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 6, 0);
    ListBoxLoadedStyles = new QListWidget(page);
    // List rows follow SetupThemeRows, so a row index maps straight to a theme code.
    for (const int theme : SetupThemeRows)
        ListBoxLoadedStyles->addItem(ThemeName(theme));
    l->addWidget(ListBoxLoadedStyles);
    connect(ListBoxLoadedStyles, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = ListBoxLoadedStyles->row(item);
        // The check guards against a click outside the ten rows before indexing the table.
        if (row >= 0 && row < 10)
            SetSetupTheme(SetupThemeRows[row]);
    });
    // Selects the start theme, which is on row 9 of the list.
    SetSetupTheme(20);
}

// --- the button column ------------------------------------------------------------------------------------------

void TdlgAdvSetup_Base::moveButtonPanel(int Page)
{
    // Out-of-range indexes are ignored, including the -1 that currentIndex gives when no tab is
    // current.
    if (Page < 0 || Page >= 6)
        return;
    auto *row = static_cast<QHBoxLayout *>(pages[Page]->layout());
    // A widget has one parent, so the panel is removed from the old page's layout before
    // reparenting; otherwise that layout would keep an item for a widget it no longer holds.
    if (pnlButtons->parentWidget() != pages[Page]) {
        if (QWidget *old = pnlButtons->parentWidget(); old && old->layout())
            old->layout()->removeWidget(pnlButtons);
        pnlButtons->setParent(pages[Page]);
    }
    // The check keeps the panel from being added twice when it already sits in this page's row.
    if (row->indexOf(pnlButtons) < 0)
        row->addWidget(pnlButtons);
    pnlButtons->show();
    // Backup and Restore act on the style list, so they show only on the Styles tab.
    const bool styles = Page == spStyles;
    btnBackup->setVisible(styles);
    btnRestore->setVisible(styles);
    // Buttons are positioned by hand, so they are laid out again for the panel's size on the new
    // page.
    pnlButtonsResize();
}

void TdlgAdvSetup_Base::pnlButtonsResize()
{
    // Buttons are centred horizontally and stacked by OK's height h with an 8-pixel gap. With h =
    // 25, OK is at 8, Cancel at 41, a blank slot follows, then Default at 107, Backup at 140 and
    // Restore at 173. Help is pinned to the bottom: a 392-pixel-high panel puts it at 359.
    const int m = 8;
    const int h = btnOK->height();
    const int left = (pnlButtons->width() - btnOK->width()) / 2;
    btnOK->move(left, m);
    btnCancel->move(left, 2 * m + h);
    btnDefault->move(left, 4 * m + 3 * h);
    btnBackup->move(left, 5 * m + 4 * h);
    btnRestore->move(left, 6 * m + 5 * h);
    btnHelp->move(left, pnlButtons->height() - h - m);
}

bool TdlgAdvSetup_Base::eventFilter(QObject *watched, QEvent *event)
{
    // pnlButtonsResize moves btnHelp, so the panel's events are handled only once that button
    // exists.
    if (watched == pnlButtons && btnHelp) {
        if (event->type() == QEvent::Resize)
            pnlButtonsResize();
        else if (event->type() == QEvent::MouseButtonDblClick)
            resize(kSetupDesignSize);
    }
    if (watched == btnDefault && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyPress))
        fDefaultModifiers = static_cast<QInputEvent *>(event)->modifiers();
    return TdlgAdvBaseNP::eventFilter(watched, event);
}

void TdlgAdvSetup_Base::pageChanged(int Page)
{
    // Edits in the style tree are written back when the Styles tab is left, before the panel moves
    // and the next tab appears.
    if (fCurrentPage == spStyles && Page != spStyles)
        takeStyleEdits();
    moveButtonPanel(Page);
    if (Page == spStyles) {
        // Entering Styles rebuilds the tree from the current list, so changes made from other
        // tabs, such as a new style file, are shown.
        initStyleFrame();
        // Editing is allowed unless the styles are shared without permission to write.
        frmStyleSet1->SetAllowEdit(!cbShareStyles->isChecked() || cbAllowWriting->isChecked());
        frmStyleSet1->SetPanelStyle(StyleSetPanelStyle(Theme()));
    }
    // Recorded last so the next change knows which tab it is leaving.
    fCurrentPage = Page;
}

void TdlgAdvSetup_Base::btnHelpClick()
{
    const int page = aoPagerMain->currentIndex();
    // The current tab's help context is used; with no current tab the dialog's own context is
    // used.
    FormHelp(page >= 0 ? pages[page]->property("HelpContext").toInt() : HelpContext);
}

int TdlgAdvSetup_Base::message(const QString &Caption, const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons)
{
    // The styler is set on each call, so the message box follows the dialog's current theme.
    AdvMessage.SetFormStyler(afsDialog);
    return AdvMessage.NXWMessageDlg(Caption, Text, Type, Buttons, 0);
}

// --- showing and closing ----------------------------------------------------------------------------------------

void TdlgAdvSetup_Base::FormShow()
{
    // The frame needs the INI file before initStyleFrame builds its tree.
    frmStyleSet1->INIFile = INIFile();
    initStyleFrame();
    // The tab shown may not be the first one, so the buttons are moved to it before the window
    // appears.
    moveButtonPanel(aoPagerMain->currentIndex());
    TdlgAdvBaseNP::FormShow();
    updateThemeListFont();
}

void TdlgAdvSetup_Base::FormActivate()
{
    TdlgAdvBaseNP::FormActivate();
    // The work below runs once per dialog, on the first activation while visible.
    if (fFirstActivationDone || !isVisible())
        return;
    // Marked first: the style check's message activates the dialog again when it closes.
    fFirstActivationDone = true;
    // The dialog always opens on the Options tab; the style file check that follows may show a
    // warning.
    aoPagerMain->setCurrentIndex(spOptions);
    UpdateStyleOptions(true);
}

void TdlgAdvSetup_Base::FormCloseQuery(bool &CanClose)
{
    TdlgAdvBaseNP::FormCloseQuery(CanClose);
    // The checks apply only when closing with OK; Cancel always closes.
    if (ModalResult() != mrOk)
        return;
    // With styles on, a style file path that names no existing file keeps the dialog open.
    if (cbStyles->isChecked() && !QFileInfo(edtStyleFile->text()).isFile()) {
        message(QStringLiteral("Style File Error"),
                QStringLiteral("Style file does not exist. Please correct before leaving Setup."), mtError);
        CanClose = false;
        return;
    }
    // pageChanged writes tree edits back only on leaving Styles, so closing from that tab does it
    // here.
    if (aoPagerMain->currentIndex() == spStyles)
        takeStyleEdits();
}

void TdlgAdvSetup_Base::PosSaverRestoring(void *Sender)
{
    TdlgAdvBaseNP::PosSaverRestoring(Sender);
    const QString section = PosSaver->IniSection();
    PosSaver->SetIniSection(kPrintPreviewSection);
    // The scope guard puts the previous section back however the function ends, so the position
    // saver's other settings keep their own section.
    const tvxl::ScopeExit back([&] { PosSaver->SetIniSection(section); });
    // Values that no list or spin box can show are taken to the nearest one they can.
    fDecimalPlaces = std::clamp(PosSaver->restoreInteger(kDecimalPlacesKey, 2), 0, kDecimalPlacesMax);
    fThousandsSeparator = std::clamp(PosSaver->restoreInteger(kThousandsSeparatorKey, 0), 0, kSeparatorMax);
    seDecimalPlaces->setValue(fDecimalPlaces);
    cmbDecimalSep->setCurrentIndex(fThousandsSeparator);
}

void TdlgAdvSetup_Base::PosSaverSaving(void *Sender)
{
    TdlgAdvBaseNP::PosSaverSaving(Sender);
    // Cancelling leaves the stored numbers as they were.
    if (ModalResult() != mrOk)
        return;
    fDecimalPlaces = seDecimalPlaces->value();
    // currentIndex is -1 when nothing is selected; that is stored as 0 (Default).
    fThousandsSeparator = std::max(cmbDecimalSep->currentIndex(), 0);
    const QString section = PosSaver->IniSection();
    PosSaver->SetIniSection(kPrintPreviewSection);
    const tvxl::ScopeExit back([&] { PosSaver->SetIniSection(section); });
    PosSaver->saveInteger(kDecimalPlacesKey, fDecimalPlaces);
    PosSaver->saveInteger(kThousandsSeparatorKey, fThousandsSeparator);
}

int TdlgAdvSetup_Base::DecimalPlaces() const
{
    return seDecimalPlaces->value();
}

int TdlgAdvSetup_Base::ThousandsSeparator() const
{
    // Same mapping as PosSaverSaving: no selection reads as 0.
    return std::max(cmbDecimalSep->currentIndex(), 0);
}

// --- style options and the style file ---------------------------------------------------------------------------

void TdlgAdvSetup_Base::UpdateStyleOptions(bool CheckStyleFile)
{
    const bool use = cbStyles->isChecked();
    const bool share = cbShareStyles->isChecked();
    const bool write = cbAllowWriting->isChecked();
    // The Styles tab shows only when styles are used and either not shared or shared with writing
    // allowed; used and shared without writing hides it.
    aoPagerMain->setTabVisible(spStyles, use && (!share || write));
    pnlStyleInfo->setVisible(use);
    // Allow Writing only means something for a shared file, so it shows only when sharing is on.
    cbAllowWriting->setVisible(use && share);
    // The check tests fInternalStyleFile, the file in force, not what is typed in the edit box.
    if (CheckStyleFile && use && !QFileInfo(fInternalStyleFile).isFile())
        message(QStringLiteral("Style File"),
                QStringLiteral("Style file location is invalid. Please find the correct location for style file."),
                mtWarning);
}

QString TdlgAdvSetup_Base::DefaultStyleFileName()
{
    return DefaultStyleSetFileName();
}

QString TdlgAdvSetup_Base::InstalledStyleFileName() const
{
    // The style file shipped in the install folder, used as the source when Styles are reset to
    // defaults.
    return QDir(FInstallPath).filePath(QStringLiteral("StyleSets.ini"));
}

QString TdlgAdvSetup_Base::BackupStyleFileName()
{
    return StyleBackupFileName();
}

QString TdlgAdvSetup_Base::CheckChosenStyleFile(const QString &Picked)
{
    // Only the folder of the picked file counts: picking any file there looks for StyleSets.ini in
    // that same folder.
    const QString path = QDir(QFileInfo(Picked).absolutePath()).filePath(QStringLiteral("StyleSets.ini"));
    if (QFileInfo(path).isFile())
        return path;
    message(QStringLiteral("Invalid Style File"),
            QStringLiteral("The selected style file (") + path + QStringLiteral(") does not exist. Reverting to previous file."),
            mtWarning);
    // A folder without StyleSets.ini keeps the style file in force after a warning.
    return fInternalStyleFile;
}

void TdlgAdvSetup_Base::StyleFilePicked(const QString &Picked)
{
    edtStyleFile->setText(CheckChosenStyleFile(Picked));
    // A pick that reverted, or named the file already in force, applies nothing, so the list is
    // not reloaded.
    if (edtStyleFile->text() != fInternalStyleFile)
        ApplyStyleFileChoice();
}

void TdlgAdvSetup_Base::sbStyleFileClick()
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The file dialog opens in the folder of the path currently shown.
    dialog.setDirectory(QFileInfo(edtStyleFile->text()).absolutePath());
    dialog.selectFile(QStringLiteral("StyleSets.ini"));
    dialog.setDefaultSuffix(QStringLiteral("ini"));
    dialog.setNameFilter(QStringLiteral("INI files (*.ini *.INI)"));
    // AnyFile lets the user pick a folder by typing any name; CheckChosenStyleFile then decides
    // which file is used.
    dialog.setFileMode(QFileDialog::AnyFile);
    interaction::RequireInteractive();
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    StyleFilePicked(dialog.selectedFiles().constFirst());
}

void TdlgAdvSetup_Base::sbStyleFileDefaultClick()
{
    const QString path = DefaultStyleFileName();
    // The handler sees the default path and the file in force before the edit box or
    // fInternalStyleFile change.
    if (OnMapRedirect)
        OnMapRedirect(path, fInternalStyleFile, this);
    edtStyleFile->setText(path);
    // Unlike a picked file, the default is applied even when it is already the file in force.
    ApplyStyleFileChoice();
}

void TdlgAdvSetup_Base::ApplyStyleFileChoice()
{
    // The file in force is recorded before the handler runs, so it matches the edit box whether or
    // not a handler is set.
    fInternalStyleFile = edtStyleFile->text();
    if (!OnChangeStyleFile)
        return;
    TStyleStringList *list = fSetList;
    // The handler may replace the list through the variable it is given; the list as it stands
    // afterwards is installed through SetSetList.
    OnChangeStyleFile(edtStyleFile->text(), list, this);
    SetSetList(list);
}

void TdlgAdvSetup_Base::initStyleFrame()
{
    // Cleared first: with no list, takeStyleEdits then finds no matching tree and writes nothing
    // back.
    fFrameList = nullptr;
    if (!fSetList)
        return;
    frmStyleSet1->SetSetList(fSetList);
    frmStyleSet1->Initialize();
    // Records which list the tree was built from, the condition takeStyleEdits checks.
    fFrameList = fSetList;
}

void TdlgAdvSetup_Base::takeStyleEdits()
{
    // Only a tree built from the list in use may be written back into it: anything else would replace the styles.
    if (fSetList && fFrameList == fSetList)
        frmStyleSet1->ReloadList();
}

void TdlgAdvSetup_Base::SetSetList(TStyleStringList *List)
{
    fSetList = List;
    // The frame always gets the list, even null; the tree is rebuilt only while visible, since
    // FormShow builds it otherwise.
    frmStyleSet1->SetSetList(List);
    if (fSetList && isVisible())
        initStyleFrame();
}

void TdlgAdvSetup_Base::SetImages(const TImageList *List)
{
    frmStyleSet1->SetTreeImages(List);
}

void TdlgAdvSetup_Base::SetStyleImages(const TImageList *List)
{
    frmStyleSet1->SetImageList(List);
}

void TdlgAdvSetup_Base::SetSelectColorDialog(TSelectColorDlg *Dialog)
{
    frmStyleSet1->SetSelectColorDialog(Dialog);
}

bool TdlgAdvSetup_Base::StylesChanged() const
{
    return frmStyleSet1->Changed();
}

// --- Backup, Restore, Default -----------------------------------------------------------------------------------

void TdlgAdvSetup_Base::BackupClick()
{
    const QString caption = QStringLiteral("Backup Styles");
    const QString path = BackupStyleFileName();
    try {
        if (!fSetList)
            throw Exception(QStringLiteral("There are no styles to back up."));
        // Unsaved edits in the tree are taken first so the backup holds what the user sees.
        if (aoPagerMain->currentIndex() == spStyles)
            takeStyleEdits();
        // The backup folder may not exist yet; it is created before saving.
        QDir().mkpath(QFileInfo(path).absolutePath());
        fSetList->SaveToFile(path);
        message(caption, QStringLiteral("Styles are backed up in ") + path + QLatin1Char('.'), mtInformation);
    } catch (const Exception &e) {
        message(caption, e.Message(), mtError);
    }
}

void TdlgAdvSetup_Base::RestoreClick()
{
    const QString caption = QStringLiteral("Restore Styles");
    const QString path = BackupStyleFileName();
    try {
        // A missing backup is reported as information, not as an error.
        if (!QFileInfo(path).isFile()) {
            message(caption, QStringLiteral("Backup file ") + path + QStringLiteral(" does not exist."), mtInformation);
            return;
        }
        if (!fSetList)
            throw Exception(QStringLiteral("There is no style list to restore into."));
        // The backup is restored against the style file in force, then normalised; rebuilding the
        // tree afterwards shows the result and makes it the list takeStyleEdits may write to.
        fSetList->RestoreFromFile(fInternalStyleFile, path);
        fSetList->Normalise();
        initStyleFrame();
        message(caption, QStringLiteral("Styles have been restored from ") + path + QLatin1Char('.'), mtInformation);
    } catch (const Exception &e) {
        message(caption, e.Message(), mtError);
    }
}

void TdlgAdvSetup_Base::DefaultClick(bool AllPages)
{
    // Without Alt only the current tab is reset.
    if (!AllPages) {
        DefaultPage(aoPagerMain->currentIndex());
        return;
    }
    // With Alt every tab from Options to Themes is reset in turn; the Styles tab still asks before
    // replacing its file.
    for (int page = spOptions; page <= spThemes; ++page)
        DefaultPage(page);
}

void TdlgAdvSetup_Base::DefaultPage(int Page)
{
    switch (Page) {
    case spOptions:
        cbVector->setChecked(true);
        cbSuppressAcrobat->setChecked(false);
        cbScalePrompt->setChecked(true);
        cbSuppressAutoscale->setChecked(false);
        cbAcceptSingle->setChecked(true);
        cbAcceptMultiple->setChecked(false);
        cbAutoV5->setChecked(true);
        cbFastMode->setChecked(true);
        rgChangedDrawings->SetItemIndex(1);
        cbStyles->setChecked(true);
        cbShareStyles->setChecked(false);
        cbAllowWriting->setChecked(true);
        // The style check boxes changed without clicks, so tab and box visibility is recomputed
        // here.
        UpdateStyleOptions();
        break;
    case spProject:
        rgUnits->SetItemIndex(0);
        cbDualScales->setChecked(false);
        rgDualScales->SetItemIndex(1);
        // Dual scales are turned off, so their choice is disabled like after construction.
        rgDualScales->setEnabled(false);
        // Units go back to the first entry, so the rounding list for unit code 1 is loaded again
        // and its first entry selected.
        cmbRounding->LoadList(1);
        cmbRounding->setCurrentIndex(0);
        cbRoundUp->setChecked(false);
        cbCADColor->setChecked(true);
        cbCADBonW->setChecked(true);
        cbCADThick->setChecked(true);
        break;
    case spReports:
        edtRptTitle1->setText(QStringLiteral("Project:"));
        edtRptTitle2->setText(QStringLiteral("Location:"));
        edtRptTitle3->setText(QStringLiteral("Estimator:"));
        cbOnlyShowNew->setChecked(false);
        cbStyle_2nd->setChecked(false);
        cbPrintMetaFiles->setChecked(false);
        cbSuppressPrintScale->setChecked(false);
        cbCompressPDF->setChecked(false);
        break;
    case spStyles: {
        // Replacing the styles cannot be undone, so anything but Yes leaves them as they are.
        if (message(fAppName, QStringLiteral("Are you sure you want to restore the styles to the installed values?"),
                    mtWarning, {mbYes, mbNo}) != mrYes)
            break;
        const QString target = DefaultStyleFileName();
        try {
            QFile source(InstalledStyleFileName());
            // An empty install path or an unreadable installed file both count as failure.
            if (FInstallPath.isEmpty() || !source.open(QIODevice::ReadOnly))
                throw Exception(source.errorString());
            const QByteArray bytes = source.readAll();
            if (!QDir().mkpath(QFileInfo(target).absolutePath()))
                throw Exception(QStringLiteral("Cannot create the folder of ") + target);
            // The installed file's bytes are written over the default style file; any failure
            // before or here leaves the edit box, the file in force and the list unchanged.
            SafeRewriteFile(target, bytes);
        } catch (const Exception &) {
            message(fAppName, QStringLiteral("Restoring the styles failed."), mtError);
            break;
        }
        SetStyleFile(target);
        fInternalStyleFile = target;
        // The handler reloads the list from the new file; the result is taken directly and the
        // tree rebuilt from it.
        if (OnChangeStyleFile) {
            TStyleStringList *list = fSetList;
            OnChangeStyleFile(edtStyleFile->text(), list, this);
            fSetList = list;
            initStyleFrame();
        }
        break;
    }
    case spThemes:
        SetSetupTheme(fDefaultTheme);
        break;
    default:
        break;
    }
}

// --- themes -----------------------------------------------------------------------------------------------------

void TdlgAdvSetup_Base::SetSetupTheme(int Value)
{
    fSetupTheme = Value;
    // Only the list selection follows; the code is stored even when it has no row of its own.
    ListBoxLoadedStyles->setCurrentRow(SetupThemeRowOf(Value));
}

void TdlgAdvSetup_Base::updateThemeListFont()
{
    const TTMSStyle s = Theme();
    // The four dark themes take the application palette's window text colour; all others use the
    // dialog's own text colour.
    const bool dark = s == tsOffice2016Gray || s == tsOffice2016Black || s == tsOffice2019Gray || s == tsOffice2019Black;
    QPalette p = ListBoxLoadedStyles->palette();
    p.setColor(QPalette::Text, dark ? QApplication::palette().color(QPalette::WindowText) : palette().color(QPalette::Text));
    ListBoxLoadedStyles->setPalette(p);
}

// --- the Options, Project and Reports properties -------------------------------------------------------------

bool TdlgAdvSetup_Base::AutomaticV5Conversion() const { return cbAutoV5->isChecked(); }
void TdlgAdvSetup_Base::SetAutomaticV5Conversion(bool Value) { cbAutoV5->setChecked(Value); }
bool TdlgAdvSetup_Base::FastMode() const { return cbFastMode->isChecked(); }
void TdlgAdvSetup_Base::SetFastMode(bool Value) { cbFastMode->setChecked(Value); }
bool TdlgAdvSetup_Base::UseStyles() const { return cbStyles->isChecked(); }
void TdlgAdvSetup_Base::SetUseStyles(bool Value)
{
    cbStyles->setChecked(Value);
    // Turning styles on or off changes which tabs and boxes are shown, so visibility is
    // recomputed.
    UpdateStyleOptions();
}
bool TdlgAdvSetup_Base::ShareStyles() const { return cbShareStyles->isChecked(); }
void TdlgAdvSetup_Base::SetShareStyles(bool Value)
{
    cbShareStyles->setChecked(Value);
    UpdateStyleOptions();
}
bool TdlgAdvSetup_Base::AllowWriting() const { return cbAllowWriting->isChecked(); }
void TdlgAdvSetup_Base::SetAllowWriting(bool Value) { cbAllowWriting->setChecked(Value); }
QString TdlgAdvSetup_Base::StyleFile() const { return edtStyleFile->text(); }
void TdlgAdvSetup_Base::SetStyleFile(const QString &Value) { edtStyleFile->setText(Value); }
bool TdlgAdvSetup_Base::SuppressAcrobat() const { return cbSuppressAcrobat->isChecked(); }
void TdlgAdvSetup_Base::SetSuppressAcrobat(bool Value) { cbSuppressAcrobat->setChecked(Value); }
bool TdlgAdvSetup_Base::ScalePrompt() const { return cbScalePrompt->isChecked(); }
void TdlgAdvSetup_Base::SetScalePrompt(bool Value) { cbScalePrompt->setChecked(Value); }
bool TdlgAdvSetup_Base::SuppressAutoscale() const { return cbSuppressAutoscale->isChecked(); }
void TdlgAdvSetup_Base::SetSuppressAutoscale(bool Value) { cbSuppressAutoscale->setChecked(Value); }
bool TdlgAdvSetup_Base::MultiPreview() const { return cbAcceptMultiple->isChecked(); }
void TdlgAdvSetup_Base::SetMultiPreview(bool Value) { cbAcceptMultiple->setChecked(Value); }
// Stored inverted: suppressing the accept prompt for single drawings means the Accept Single
// Drawings box is clear.
bool TdlgAdvSetup_Base::SuppressAcceptDrawing() const { return !cbAcceptSingle->isChecked(); }
void TdlgAdvSetup_Base::SetSuppressAcceptDrawing(bool Value) { cbAcceptSingle->setChecked(!Value); }
bool TdlgAdvSetup_Base::AlwaysSave() const { return rgChangedDrawings->ItemIndex() == 0; }
void TdlgAdvSetup_Base::SetAlwaysSave(bool Value)
{
    // False moves the choice off Always Save only when it is selected, to Never Save; Prompt to
    // Save is left alone.
    if (Value)
        rgChangedDrawings->SetItemIndex(0);
    else if (rgChangedDrawings->ItemIndex() == 0)
        rgChangedDrawings->SetItemIndex(2);
}
bool TdlgAdvSetup_Base::ShowSave() const { return rgChangedDrawings->ItemIndex() == 1; }
void TdlgAdvSetup_Base::SetShowSave(bool Value)
{
    // False leaves Always Save alone and changes only a selected Prompt to Save, to Never Save.
    if (Value)
        rgChangedDrawings->SetItemIndex(1);
    else if (rgChangedDrawings->ItemIndex() == 1)
        rgChangedDrawings->SetItemIndex(2);
}
bool TdlgAdvSetup_Base::UseVector() const { return cbVector->isChecked(); }
void TdlgAdvSetup_Base::SetUseVector(bool Value)
{
    // Exclusive radio buttons cannot be unchecked directly, so false checks Acrobat instead, and
    // only when Vector is checked.
    if (Value)
        cbVector->setChecked(true);
    else if (cbVector->isChecked())
        cbAcrobat->setChecked(true);
}
bool TdlgAdvSetup_Base::UseAcrobat() const { return cbAcrobat->isChecked(); }
void TdlgAdvSetup_Base::SetUseAcrobat(bool Value)
{
    // False checks Vector, and only when Acrobat is the one checked.
    if (Value)
        cbAcrobat->setChecked(true);
    else if (cbAcrobat->isChecked())
        cbVector->setChecked(true);
}
bool TdlgAdvSetup_Base::EnableAcrobat() const { return cbAcrobat->isEnabled(); }
void TdlgAdvSetup_Base::SetEnableAcrobat(bool Value) { cbAcrobat->setEnabled(Value); }

bool TdlgAdvSetup_Base::UseDualScaleDefault() const { return cbDualScales->isChecked(); }
void TdlgAdvSetup_Base::SetUseDualScaleDefault(bool Value)
{
    // The dual-scale choice is enabled with the check box, matching the check box's click handler.
    cbDualScales->setChecked(Value);
    rgDualScales->setEnabled(Value);
}
bool TdlgAdvSetup_Base::DualScaleDefault() const { return rgDualScales->ItemIndex() == 0; }
void TdlgAdvSetup_Base::SetDualScaleDefault(bool Value) { rgDualScales->SetItemIndex(Value ? 0 : 1); }
int TdlgAdvSetup_Base::DefaultLengthRounding() const { return cmbRounding->Rounding(); }
void TdlgAdvSetup_Base::SetDefaultLengthRounding(int Value) { cmbRounding->SetRounding(Value); }
bool TdlgAdvSetup_Base::DefaultRoundUp() const { return cbRoundUp->isChecked(); }
void TdlgAdvSetup_Base::SetDefaultRoundUp(bool Value) { cbRoundUp->setChecked(Value); }
int TdlgAdvSetup_Base::DefaultUnits() const { return UnitsIndexToCode(rgUnits->ItemIndex()); }
void TdlgAdvSetup_Base::SetDefaultUnits(int Value)
{
    // The rounding list is reloaded for the units as read back from the radio group, so a code
    // that maps to another index loads that index's list.
    rgUnits->SetItemIndex(UnitsCodeToIndex(Value));
    cmbRounding->LoadList(DefaultUnits());
}
bool TdlgAdvSetup_Base::DefaultCADColor() const { return cbCADColor->isChecked(); }
void TdlgAdvSetup_Base::SetDefaultCADColor(bool Value) { cbCADColor->setChecked(Value); }
bool TdlgAdvSetup_Base::DefaultCADThickLines() const { return cbCADThick->isChecked(); }
void TdlgAdvSetup_Base::SetDefaultCADThickLines(bool Value) { cbCADThick->setChecked(Value); }
bool TdlgAdvSetup_Base::DefaultCADBonW() const { return cbCADBonW->isChecked(); }
void TdlgAdvSetup_Base::SetDefaultCADBonW(bool Value) { cbCADBonW->setChecked(Value); }

QString TdlgAdvSetup_Base::ReportTitle1() const { return edtRptTitle1->text(); }
void TdlgAdvSetup_Base::SetReportTitle1(const QString &Value) { edtRptTitle1->setText(Value); }
QString TdlgAdvSetup_Base::ReportTitle2() const { return edtRptTitle2->text(); }
void TdlgAdvSetup_Base::SetReportTitle2(const QString &Value) { edtRptTitle2->setText(Value); }
QString TdlgAdvSetup_Base::ReportTitle3() const { return edtRptTitle3->text(); }
void TdlgAdvSetup_Base::SetReportTitle3(const QString &Value) { edtRptTitle3->setText(Value); }
bool TdlgAdvSetup_Base::OnlyShowTitleNew() const { return cbOnlyShowNew->isChecked(); }
void TdlgAdvSetup_Base::SetOnlyShowTitleNew(bool Value) { cbOnlyShowNew->setChecked(Value); }
bool TdlgAdvSetup_Base::PrintStyle_2nd() const { return cbStyle_2nd->isChecked(); }
void TdlgAdvSetup_Base::SetPrintStyle_2nd(bool Value) { cbStyle_2nd->setChecked(Value); }
bool TdlgAdvSetup_Base::CompressPDF() const { return cbCompressPDF->isChecked(); }
void TdlgAdvSetup_Base::SetCompressPDF(bool Value) { cbCompressPDF->setChecked(Value); }
void TdlgAdvSetup_Base::SetPrintMetaFiles(bool Value) { cbPrintMetaFiles->setChecked(Value); }
bool TdlgAdvSetup_Base::SuppressPrintScale() const { return cbSuppressPrintScale->isChecked(); }
void TdlgAdvSetup_Base::SetSuppressPrintScale(bool Value) { cbSuppressPrintScale->setChecked(Value); }
