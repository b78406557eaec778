/*
 * Builds the takeoff window page of the setup dialog in three columns of check boxes, radio
 * groups, combos and a spin edit. Each setting is exposed as a getter and setter pair that reads
 * or writes its control directly. Only the sound choice and the selection colour keep state beside
 * their controls. FSoundFile holds the wave file path while another sound is chosen, and
 * FSelectionColor follows the colour lookup. soundChosen keeps the file edit and browse button in
 * step with the sound combo, and both the user's choice and SetSoundAction call it. DefaultPage
 * resets this page and hands any other page to the base dialog.
 */
#include "platform/sound/sound.h"
#include "platform/uipack/edits.h"
#include "platform/vcl/interaction.h"
#include "takeoff/setup_dialog.h"
#include "takeoff/trace_resolution.h"
#include "ui/color_lookup.h"
#include "ui/style_combos.h"
#include "ui/themed_controls.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Values match the item order of cmbSoundAction, so a combo index compares directly with these
// names; kSoundEntries counts them.
enum TSoundEntry { seNoSound, seAsterisk, seQuestion, seHand, seExit, seStart, seExclamation, seDefault, seWavFile };
constexpr int kSoundEntries = 9;

TNXWAdvOfficeCheckBox *check(const QString &caption, bool checked, QWidget *parent, QLayout *layout)
{
    auto *c = new TNXWAdvOfficeCheckBox(caption, parent);
    c->setChecked(checked);
    layout->addWidget(c);
    return c;
}

TNXWAdvOfficeRadioGroup *radioGroup(const QString &caption, const QStringList &items, int index, QWidget *parent)
{
    auto *g = new TNXWAdvOfficeRadioGroup(parent);
    g->SetCaption(caption);
    g->SetItems(items);
    g->SetItemIndex(index);
    // The height grows with the item count: three items give 22 + 60 = 82.
    g->setMinimumHeight(22 + 20 * static_cast<int>(items.size()));
    return g;
}

TNXWAdvGroupBox *groupBox(const QString &caption, QWidget *parent)
{
    auto *g = new TNXWAdvGroupBox(parent);
    g->SetCaption(caption);
    return g;
}

QGridLayout *innerGrid(QWidget *box)
{
    auto *l = new QGridLayout(box);
    l->setContentsMargins(8, 20, 8, 6);
    l->setSpacing(4);
    return l;
}

TNXWAdvComboBox *combo(const QStringList &items, QWidget *parent)
{
    auto *c = new TNXWAdvComboBox(parent);
    c->addItems(items);
    // Every combo starts on its first entry, which reads as "None" or "No Sound" for the lists
    // built here.
    c->setCurrentIndex(0);
    return c;
}

// Entries outside the list select nothing that could be stored back wrongly: they fall back to the first entry.
void selectOrFirst(QComboBox *c, int index)
{
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : 0);
}

} // namespace

TdlgAdvOSSetup_V4::TdlgAdvOSSetup_V4(QWidget *parent) : TdlgAdvSetup_Base(parent)
{
    SetName(QStringLiteral("dlgAdvOSSetup_V4"));
    SetCaption(QStringLiteral("Tallyvane XL Setup"));
    fAppName = QStringLiteral("Tallyvane XL");

    // All controls below belong to the takeoff window page, laid out as three vertical columns in
    // one grid row.
    QWidget *page = pageContent(spTakeoffWindow);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 6, 0);
    grid->setSpacing(4);

    auto *left = new QVBoxLayout;
    cbShowStylePanel = check(QStringLiteral("Show Style Palette"), true, page, left);
    cbAutoHideStyle = check(QStringLiteral("Auto Hide Style Palette"), true, page, left);
    auto *toolbars = groupBox(QStringLiteral("Toolbars"), page);
    {
        auto *l = innerGrid(toolbars);
        cbRoundingToolbar = new TNXWAdvOfficeCheckBox(QStringLiteral("Show Rounding Toolbar"), toolbars);
        cbSnapToolbar = new TNXWAdvOfficeCheckBox(QStringLiteral("Show Snap Toolbar"), toolbars);
        cbViewToolbar = new TNXWAdvOfficeCheckBox(QStringLiteral("Show View Toolbar"), toolbars);
        int row = 0;
        for (auto *c : {cbRoundingToolbar, cbSnapToolbar, cbViewToolbar}) {
            c->setChecked(true);
            l->addWidget(c, row++, 0);
        }
    }
    left->addWidget(toolbars);
    rgTakeoff = radioGroup(QStringLiteral("Takeoff"),
                           {QStringLiteral("Show Current Cell"), QStringLiteral("Show All Cells"),
                            QStringLiteral("Show Selected Cells")},
                           0, page);
    left->addWidget(rgTakeoff);
    btnEditShortcuts = new TAdvGlowButton(QStringLiteral("Edit Shortcuts"), page);
    // The hint's first letter is missing in every released version; users know it as it is.
    btnEditShortcuts->setToolTip(QStringLiteral("dit Keyboard Shortcuts"));
    left->addWidget(btnEditShortcuts);
    auto *selection = groupBox(QStringLiteral("Selection Color"), page);
    clSelectionColor = new TNXWAdvColorLookup(selection);
    innerGrid(selection)->addWidget(clSelectionColor, 0, 0);
    left->addWidget(selection);
    left->addStretch(1);
    grid->addLayout(left, 0, 0);

    auto *middle = new QVBoxLayout;
    rgCursor = radioGroup(QStringLiteral("Cursor Style"),
                          {QStringLiteral("Box Cross"), QStringLiteral("Shadow Cross"), QStringLiteral("Thin Cross")},
                          -1, page);
    middle->addWidget(rgCursor);
    cbShowLayerPanel = check(QStringLiteral("Show Layer List"), true, page, middle);
    auto *snap = groupBox(QStringLiteral("Snap"), page);
    {
        auto *l = innerGrid(snap);
        l->addWidget(new QLabel(QStringLiteral("Angle:"), snap), 0, 0);
        cmbAngle = combo({QStringLiteral("None"), QStringLiteral("30 deg"), QStringLiteral("45 deg"),
                          QStringLiteral("90 deg")},
                         snap);
        cmbAngle->setToolTip(QStringLiteral("Select Snap Angle"));
        l->addWidget(cmbAngle, 0, 1);
        l->addWidget(new QLabel(QStringLiteral("Grid:"), snap), 1, 0);
        cmbGrid = combo({QStringLiteral("None"), QStringLiteral("1/8\""), QStringLiteral("1/4\""),
                         QStringLiteral("1/2\""), QStringLiteral("1\"")},
                        snap);
        cmbGrid->setToolTip(QStringLiteral("Select Snap Grid Size"));
        l->addWidget(cmbGrid, 1, 1);
    }
    middle->addWidget(snap);
    cbAutoScroll = check(QStringLiteral("Enable Auto Scroll"), true, page, middle);
    rgCursorColor = radioGroup(QStringLiteral("Cursor Color"), {QStringLiteral("Red"), QStringLiteral("Blue")}, -1,
                               page);
    middle->addWidget(rgCursorColor);
    middle->addStretch(1);
    grid->addLayout(middle, 0, 1);

    auto *right = new QVBoxLayout;
    auto *sound = groupBox(QStringLiteral("Sound"), page);
    {
        auto *l = innerGrid(sound);
        cmbSoundAction = combo({QStringLiteral("No Sound"), QStringLiteral("Asterisk"), QStringLiteral("Question"),
                                QStringLiteral("Hand"), QStringLiteral("Exit"), QStringLiteral("Start"),
                                QStringLiteral("Exclamation"), QStringLiteral("Default"), QStringLiteral("Wav File")},
                               sound);
        cmbSoundAction->setToolTip(QStringLiteral("Select Takeoff Point Sound"));
        l->addWidget(cmbSoundAction, 0, 0, 1, 3);
        // The path edit and its browse button start disabled because the combo starts on "No
        // Sound"; soundChosen enables them only for "Wav File".
        edtSoundFile = new QLineEdit(sound);
        btnOpenSoundFile = new TAdvGlowButton(QStringLiteral("..."), sound);
        btnOpenSoundFile->setFixedWidth(28);
        btnTest = new TAdvGlowButton(QStringLiteral("Test"), sound);
        l->addWidget(edtSoundFile, 1, 0);
        l->addWidget(btnOpenSoundFile, 1, 1);
        l->addWidget(btnTest, 1, 2);
        edtSoundFile->setEnabled(false);
        btnOpenSoundFile->setEnabled(false);
    }
    right->addWidget(sound);
    auto *rubber = groupBox(QStringLiteral("Rubberband"), page);
    {
        auto *l = innerGrid(rubber);
        l->addWidget(new QLabel(QStringLiteral("Line Width:"), rubber), 0, 0);
        aseRubberband = new TAdvSpinEdit(rubber);
        aseRubberband->setRange(1, 3);
        aseRubberband->setValue(1);
        l->addWidget(aseRubberband, 0, 1);
    }
    right->addWidget(rubber);
    cbTrace = check(QStringLiteral("Enable Tracing"), true, page, right);
    auto *trace = new QWidget(page);
    {
        auto *l = new QGridLayout(trace);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(QStringLiteral("Trace Resolution:"), trace), 0, 0);
        cmbTrace = new TNXWAdvComboBox(trace);
        // The trace list is filled from TraceResolutionCaption for every index below
        // TraceResolutionCount.
        for (int i = 0; i < TraceResolutionCount; ++i)
            cmbTrace->addItem(TraceResolutionCaption(i));
        cmbTrace->setCurrentIndex(0);
        l->addWidget(cmbTrace, 1, 0);
    }
    right->addWidget(trace);
    right->addStretch(1);
    grid->addLayout(right, 0, 2);
    // The left column gets 3 parts of the spare width and the other two 2 each.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 2);

    connect(btnEditShortcuts, &QPushButton::clicked, this, [this] {
        if (OnEditMenuShortcuts)
            OnEditMenuShortcuts(this);
    });
    // Keeps FSelectionColor equal to whatever the user picks in the lookup, so the stored colour
    // needs no read at close.
    clSelectionColor->OnChange = [this] { FSelectionColor = clSelectionColor->SelectedColor(); };
    // activated fires only on a user choice, not on setCurrentIndex, so code that sets the combo
    // must call soundChosen itself.
    connect(cmbSoundAction, qOverload<int>(&QComboBox::activated), this, [this] { soundChosen(); });
    connect(btnOpenSoundFile, &QPushButton::clicked, this, [this] { btnOpenSoundFileClick(); });
    connect(btnTest, &QPushButton::clicked, this, [this] { btnTestClick(); });
}

void TdlgAdvOSSetup_V4::SetSelectColorDialog(TSelectColorDlg *Dialog)
{
    TdlgAdvSetup_Base::SetSelectColorDialog(Dialog);
    // The lookup needs the same colour dialog as the base so its custom colour choice opens that
    // dialog.
    clSelectionColor->SetSelectColorDialog(Dialog);
}

// --- sound ------------------------------------------------------------------------------------------------------

void TdlgAdvOSSetup_V4::soundChosen()
{
    // Switching to "Wav File" shows the stored FSoundFile again; any other entry clears and
    // disables the path. Browsing changes only the edit text, not FSoundFile.
    const bool file = cmbSoundAction->currentIndex() == seWavFile;
    edtSoundFile->setText(file ? FSoundFile : QString());
    edtSoundFile->setEnabled(file);
    btnOpenSoundFile->setEnabled(file);
}

void TdlgAdvOSSetup_V4::btnOpenSoundFileClick()
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(QStringLiteral("WAV"));
    dialog.setNameFilter(QStringLiteral("Wave Files(*.WAV *.wav)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Preselects the current path so the dialog opens on the file already chosen.
    if (!edtSoundFile->text().isEmpty())
        dialog.selectFile(edtSoundFile->text());
    // Called just before exec so the modal file dialog runs only where interaction is allowed.
    interaction::RequireInteractive();
    // Cancel or an empty selection leaves the path edit as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    edtSoundFile->setText(dialog.selectedFiles().constFirst());
}

void TdlgAdvOSSetup_V4::btnTestClick()
{
    const int entry = cmbSoundAction->currentIndex();
    // Entries Asterisk to Exclamation play the alias built from the item text, for example entry 2
    // gives "SystemQuestion". "No Sound" and a "Wav File" entry with an empty path play nothing.
    if (entry >= seAsterisk && entry <= seExclamation)
        PlaySoundAlias(QStringLiteral("System") + cmbSoundAction->itemText(entry));
    else if (entry == seDefault)
        PlaySoundAlias(QStringLiteral(".Default"));
    else if (entry == seWavFile && !edtSoundFile->text().isEmpty())
        PlaySoundFile(edtSoundFile->text());
}

int TdlgAdvOSSetup_V4::SoundAction() const
{
    // A combo with no current item reports -1; this reads it as 0, "No Sound".
    return std::max(cmbSoundAction->currentIndex(), 0);
}

void TdlgAdvOSSetup_V4::SetSoundAction(int Value)
{
    // Values of 9 or more become -1, and selectOrFirst turns that and any negative value into "No
    // Sound", so 12 selects entry 0.
    selectOrFirst(cmbSoundAction, Value < kSoundEntries ? Value : -1);
    // Needed because setCurrentIndex does not emit activated, so the path edit would otherwise
    // keep its old enabled state.
    soundChosen();
}

QString TdlgAdvOSSetup_V4::SoundFile() const
{
    // The path counts only while "Wav File" is chosen; any other sound reports an empty file.
    return cmbSoundAction->currentIndex() == seWavFile ? edtSoundFile->text() : QString();
}

void TdlgAdvOSSetup_V4::SetSoundFile(const QString &Value)
{
    // Stored even when another sound is chosen, so SetSoundFile and SetSoundAction work in either
    // order: a later switch to "Wav File" shows this path.
    FSoundFile = Value;
    edtSoundFile->setText(cmbSoundAction->currentIndex() == seWavFile ? Value : QString());
}

// --- the other properties ---------------------------------------------------------------------------------------

bool TdlgAdvOSSetup_V4::ShowStylePanel() const { return cbShowStylePanel->isChecked(); }
void TdlgAdvOSSetup_V4::SetShowStylePanel(bool Value) { cbShowStylePanel->setChecked(Value); }
bool TdlgAdvOSSetup_V4::AutoHideStylePanel() const { return cbAutoHideStyle->isChecked(); }
void TdlgAdvOSSetup_V4::SetAutoHideStylePanel(bool Value) { cbAutoHideStyle->setChecked(Value); }
bool TdlgAdvOSSetup_V4::ShowRoundingToolbar() const { return cbRoundingToolbar->isChecked(); }
void TdlgAdvOSSetup_V4::SetShowRoundingToolbar(bool Value) { cbRoundingToolbar->setChecked(Value); }
bool TdlgAdvOSSetup_V4::ShowSnapToolbar() const { return cbSnapToolbar->isChecked(); }
void TdlgAdvOSSetup_V4::SetShowSnapToolbar(bool Value) { cbSnapToolbar->setChecked(Value); }
bool TdlgAdvOSSetup_V4::ShowViewToolbar() const { return cbViewToolbar->isChecked(); }
void TdlgAdvOSSetup_V4::SetShowViewToolbar(bool Value) { cbViewToolbar->setChecked(Value); }
// The three takeoff booleans share one radio group, so whichever setter runs last decides the
// choice.
bool TdlgAdvOSSetup_V4::TakeoffCurrent() const { return rgTakeoff->ItemIndex() == 0; }
// false means "Show All"; SetShowAll(false) in turn picks "Show Current Cell".
void TdlgAdvOSSetup_V4::SetTakeoffCurrent(bool Value) { rgTakeoff->SetItemIndex(Value ? 0 : 1); }
bool TdlgAdvOSSetup_V4::ShowAll() const { return rgTakeoff->ItemIndex() == 1; }
void TdlgAdvOSSetup_V4::SetShowAll(bool Value) { rgTakeoff->SetItemIndex(Value ? 1 : 0); }
bool TdlgAdvOSSetup_V4::TakeoffSelection() const { return rgTakeoff->ItemIndex() == 2; }
void TdlgAdvOSSetup_V4::SetTakeoffSelection(bool Value)
{
    // false leaves the current choice unchanged, since no other entry follows from it.
    if (Value)
        rgTakeoff->SetItemIndex(2);
}
void TdlgAdvOSSetup_V4::SetSelectionColor(TColor Value)
{
    FSelectionColor = Value;
    // Sets the field as well as the lookup because setting the lookup from code is not relied on
    // to fire OnChange.
    clSelectionColor->SetSelection(Value, QString());
}
int TdlgAdvOSSetup_V4::CursorStyle() const { return rgCursor->ItemIndex(); }
void TdlgAdvOSSetup_V4::SetCursorStyle(int Value) { rgCursor->SetItemIndex(Value); }
bool TdlgAdvOSSetup_V4::ShowLayerPanel() const { return cbShowLayerPanel->isChecked(); }
void TdlgAdvOSSetup_V4::SetShowLayerPanel(bool Value) { cbShowLayerPanel->setChecked(Value); }
// -1 for no current item reads as entry 0, "None"; SnapGrid does the same.
int TdlgAdvOSSetup_V4::SnapAngle() const { return std::max(cmbAngle->currentIndex(), 0); }
void TdlgAdvOSSetup_V4::SetSnapAngle(int Value) { selectOrFirst(cmbAngle, Value); }
int TdlgAdvOSSetup_V4::SnapGrid() const { return std::max(cmbGrid->currentIndex(), 0); }
void TdlgAdvOSSetup_V4::SetSnapGrid(int Value) { selectOrFirst(cmbGrid, Value); }
bool TdlgAdvOSSetup_V4::EnableAutoScroll() const { return cbAutoScroll->isChecked(); }
void TdlgAdvOSSetup_V4::SetEnableAutoScroll(bool Value) { cbAutoScroll->setChecked(Value); }
int TdlgAdvOSSetup_V4::RubberbandWidth() const { return aseRubberband->value(); }
void TdlgAdvOSSetup_V4::SetRubberbandWidth(int Value)
{
    // Values outside the spin edit's range 1 to 3 are ignored and the current width stays.
    if (Value >= 1 && Value <= 3)
        aseRubberband->setValue(Value);
}
bool TdlgAdvOSSetup_V4::EnableTrace() const { return cbTrace->isChecked(); }
void TdlgAdvOSSetup_V4::SetEnableTrace(bool Value) { cbTrace->setChecked(Value); }
int TdlgAdvOSSetup_V4::TraceResolution() const { return TraceResolutionIndex(cmbTrace->currentIndex()); }
void TdlgAdvOSSetup_V4::SetTraceResolution(int Value) { cmbTrace->setCurrentIndex(TraceResolutionIndex(Value)); }
// true means the second entry, "Blue"; false means "Red".
bool TdlgAdvOSSetup_V4::CursorColor() const { return rgCursorColor->ItemIndex() == 1; }
void TdlgAdvOSSetup_V4::SetCursorColor(bool Value) { rgCursorColor->SetItemIndex(Value ? 1 : 0); }

void TdlgAdvOSSetup_V4::DefaultPage(int Page)
{
    // Only the takeoff window page is reset here; every other page is the base dialog's.
    if (Page != spTakeoffWindow) {
        TdlgAdvSetup_Base::DefaultPage(Page);
        return;
    }
    cbShowLayerPanel->setChecked(true);
    cbAutoScroll->setChecked(false);
    cbShowStylePanel->setChecked(false);
    cbAutoHideStyle->setChecked(true);
    cbRoundingToolbar->setChecked(false);
    cbSnapToolbar->setChecked(false);
    cbViewToolbar->setChecked(true);
    // Index 2 is "Thin Cross" and the takeoff choice 1 is "Show All".
    rgCursor->SetItemIndex(2);
    rgTakeoff->SetItemIndex(1);
    cmbAngle->setCurrentIndex(0);
    cmbGrid->setCurrentIndex(0);
    // Goes through SetSoundAction rather than the combo so the path edit and browse button are
    // cleared and disabled too. Tracing, trace resolution, cursor colour and selection colour keep
    // their values.
    SetSoundAction(seNoSound);
    aseRubberband->setValue(1);
}
