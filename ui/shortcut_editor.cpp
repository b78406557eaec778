/*
 * Builds the keyboard-shortcut dialogs and the checks behind them. TNXWShortcutEditor turns one
 * key press into a shortcut whose modifiers come from its force flags. TdlgAdvShortcutChange wraps
 * it with Clear and Ctrl/Shift/Alt toggles that keep those flags and the captured value in step.
 * TdlgAdvShortcutEditor loads entries from an action list, a menu or a menu item into a string
 * list of "function=shortcut" lines, each owning a TTempShortCut. It runs the change dialog on the
 * selected row, refuses duplicates and reserved keys, and on OK writes changed values back.
 * TAdvShortcutEditorDlg copies its settings into a new editor form, loads it and runs it.
 */
#include "ui/shortcut_editor.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

namespace {

// The help context is shared by both forms and the wrapper.
constexpr int kHelpContext = 1200;
constexpr int kChangeButtonWidth = 80;
constexpr int kButtonPanelHeight = 49;

} // namespace

// Example: "Find &Next..." loses the first "&" and everything from "...", giving "Find Next"; "A
// && B" keeps one "&", giving "A & B".
QString CleanShortcutCaption(const QString &caption)
{
    QString text = caption;
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        text.remove(amp, 1);
    const qsizetype dots = text.indexOf(QStringLiteral("..."));
    if (dots >= 0)
        text.truncate(dots);
    return text;
}

// Example: 300 becomes 256 and -1 becomes 0, so reserved loops never leave the array.
int ClampUsedShortCutsSize(int size)
{
    return std::clamp(size, 0, ShortCutArraySize);
}

TShortCutCheck CheckShortCut(const QList<TShortCut> &entries, int index, TShortCut shortCut,
                             const TShortCutArray &reserved, int usedSize)
{
    // Zero means no shortcut, so any number of entries may be cleared; the entry's own index is
    // skipped, so re-choosing its current key is accepted. Duplicates are checked first: a key
    // that is both duplicated and reserved reports sccDuplicate.
    if (shortCut != 0)
        for (int i = 0; i < entries.size(); ++i)
            if (i != index && entries[i] == shortCut)
                return sccDuplicate;
    const int used = ClampUsedShortCutsSize(usedSize);
    // Zero is still compared with the reserved values, so a reserved slot holding 0 within
    // usedSize refuses a cleared shortcut.
    for (int i = 0; i < used; ++i)
        if (reserved[static_cast<size_t>(i)] == shortCut)
            return sccReserved;
    return sccAccepted;
}

// ---------------------------------------------------------------------------------------------------------------
// TNXWShortcutEditor

TNXWShortcutEditor::TNXWShortcutEditor(QWidget *parent)
    : TAdvEdit(parent)
{
    // Read-only keeps typed keys out of the text; keyPressEvent captures them instead.
    setReadOnly(true);
}

void TNXWShortcutEditor::SetShortCut(TShortCut value)
{
    fShortCut = value;
    setText(ShortCutToText(value));
}

void TNXWShortcutEditor::UpdateShortCut()
{
    // Only the low byte (the key) survives, so earlier modifiers are dropped and only the forced
    // ones are added. Example: Ctrl plus a key, with only ForceAlt set, becomes Alt plus that key.
    TShortCut sc = fShortCut & 0xFF;
    if (ForceAlt)
        sc |= scAlt;
    if (ForceShift)
        sc |= scShift;
    if (ForceCtrl)
        sc |= scCtrl;
    SetShortCut(sc);
}

void TNXWShortcutEditor::keyPressEvent(QKeyEvent *event)
{
    // Focus moves, Enter and Escape stay the dialog's, as they are on every edit.
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->ignore();
        return;
    default:
        break;
    }
    // Accepted, so the key does not travel on to the dialog.
    event->accept();
    // The keypad flag lets keypad keys map to their own virtual keys.
    const int vk = QtKeyToVirtualKey(event->key(), event->modifiers().testFlag(Qt::KeypadModifier));
    // Modifier keys alone (and keys no shortcut can name) change nothing.
    if (vk == 0 || vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU)
        return;
    // The key is stored bare; UpdateShortCut then adds the forced modifiers, so the callback gets
    // the final value.
    fShortCut = static_cast<TShortCut>(vk);
    UpdateShortCut();
    if (OnShortCutChange)
        OnShortCutChange(fShortCut, this);
}

bool TNXWShortcutEditor::event(QEvent *event)
{
    // A key the window would take as one of its own shortcuts is still a key to capture here.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as a key press to this edit instead of
        // firing a shortcut.
        event->accept();
        return true;
    }
    return TAdvEdit::event(event);
}

// ---------------------------------------------------------------------------------------------------------------
// TdlgAdvShortcutChange

TdlgAdvShortcutChange::TdlgAdvShortcutChange(QWidget *parent)
    : TdlgAdvBasePanelNP(parent)
{
    SetName(QStringLiteral("dlgAdvShortcutChange"));
    SetCaption(QStringLiteral("Change Shortcut"));
    HelpContext = kHelpContext;
    SetINISection(QStringLiteral("Change Shortcut Dialog"));
    PosSaver->DefaultWidth = 335;
    PosSaver->DefaultHeight = 200;
    // The fixed size matches the saver defaults, so a stored size never changes the layout.
    setFixedSize(335, 200);
    // It opens centred over the editor that shows it, not where it was last.
    PosSaver->UsePlacement = false;

    gbChange = new TNXWAdvGroupBox(pnlDlgMain);
    gbChange->SetCaption(QStringLiteral("Change shortcut"));
    gbChange->setGeometry(8, 8, 224, 150);

    edtShortcut = new TNXWShortcutEditor(gbChange);
    edtShortcut->setGeometry(12, 24, 200, 22);
    btnClear = new TAdvGlowButton(QStringLiteral("Clear"), gbChange);
    btnClear->setGeometry(137, 52, 75, 25);
    lblModifiers = new QLabel(QStringLiteral("Modifiers:"), gbChange);
    lblModifiers->setGeometry(12, 88, 200, 16);
    btnCtrl = new TAdvGlowButton(QStringLiteral("Ctrl"), gbChange);
    btnShift = new TAdvGlowButton(QStringLiteral("Shift"), gbChange);
    btnAlt = new TAdvGlowButton(QStringLiteral("Alt"), gbChange);
    int x = 12;
    // The three toggles sit at x = 12, 81 and 150. Being checkable, their down state is what
    // toggleClicked reads into the force flags.
    for (TAdvGlowButton *b : {btnCtrl, btnShift, btnAlt}) {
        b->setCheckable(true);
        b->setGeometry(x, 108, 62, 25);
        x += 69;
        connect(b, &QPushButton::clicked, this, [this] { toggleClicked(); });
    }
    setTabOrder(edtShortcut, btnClear);

    // Clearing does not call OnShortCutChange, so the toggles and force flags keep their state for
    // the next key.
    connect(btnClear, &QPushButton::clicked, this, [this] { edtShortcut->SetShortCut(0); });
    // Mirrors the captured value's modifier bits onto the toggles.
    edtShortcut->OnShortCutChange = [this](TShortCut AShortCut, void *Sender) {
        OnButtonChange(AShortCut & scAlt, AShortCut & scCtrl, AShortCut & scShift, Sender);
    };
    // Lets eventFilter recentre the group box when the panel is resized.
    pnlDlgMain->installEventFilter(this);
}

void TdlgAdvShortcutChange::OnButtonChange(bool AAlt, bool ACtrl, bool AShift, void *)
{
    btnAlt->setChecked(AAlt);
    btnCtrl->setChecked(ACtrl);
    btnShift->setChecked(AShift);
}

// A toggle click re-applies the current key at once. Example: Ctrl plus a key, then Shift clicked
// down, shows Ctrl+Shift plus that key.
void TdlgAdvShortcutChange::toggleClicked()
{
    edtShortcut->ForceAlt = btnAlt->isChecked();
    edtShortcut->ForceCtrl = btnCtrl->isChecked();
    edtShortcut->ForceShift = btnShift->isChecked();
    edtShortcut->UpdateShortCut();
}

void TdlgAdvShortcutChange::centreOverEditor()
{
    // Without a parent window the dialog keeps the position it already has.
    const QWidget *editor = parentWidget() ? parentWidget()->window() : nullptr;
    if (!editor)
        return;
    const QRect over = editor->frameGeometry();
    // Example: the editor at x 100, 369 wide, and the dialog 335 wide gives x = 100 + (369 - 335)
    // / 2 = 117.
    move(over.x() + (over.width() - frameGeometry().width()) / 2,
         over.y() + (over.height() - frameGeometry().height()) / 2);
}

void TdlgAdvShortcutChange::FormShow()
{
    // The base show runs first so that centring overrides the bounds it sets.
    TdlgAdvBasePanelNP::FormShow();
    // The settings saver has just set the stored bounds; the dialog still opens over the editor that shows it.
    centreOverEditor();
    // ChangeEntry sets the shortcut before ShowModal, so the toggles and force flags are seeded
    // from it. The next key then keeps the shortcut's modifiers unless a toggle changes them.
    const TShortCut sc = edtShortcut->ShortCut();
    OnButtonChange(sc & scAlt, sc & scCtrl, sc & scShift, this);
    edtShortcut->ForceAlt = sc & scAlt;
    edtShortcut->ForceCtrl = sc & scCtrl;
    edtShortcut->ForceShift = sc & scShift;
    edtShortcut->setFocus();
}

bool TdlgAdvShortcutChange::eventFilter(QObject *watched, QEvent *event)
{
    // Keeps the group box horizontally centred while leaving its vertical position alone.
    if (gbChange && watched == pnlDlgMain && event->type() == QEvent::Resize)
        gbChange->move((pnlDlgMain->width() - gbChange->width()) / 2, gbChange->y());
    return TdlgAdvBasePanelNP::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------------
// TdlgAdvShortcutEditor

TdlgAdvShortcutEditor::TdlgAdvShortcutEditor(QWidget *parent)
    : TdlgAdvBasePanelNP(parent), fChangeDlg(std::make_unique<TdlgAdvShortcutChange>(this))
{
    // The change dialog is created once in the initializer and reused by every Change.
    SetName(QStringLiteral("dlgAdvShortcutEditor"));
    SetCaption(QStringLiteral("Edit Keyboard Shortcuts"));
    SetBorderStyle(bsSizeable);
    HelpContext = kHelpContext;
    PosSaver->DefaultWidth = 369;
    PosSaver->DefaultHeight = 274;
    resize(369, 274);
    setMinimumSize(357, 246);

    // The button panel gets its height before it is aligned to the bottom.
    pnlButtons->resize(width(), kButtonPanelHeight);
    SetButtonsAlign(alBottom);

    vleShortCut = new TNXWAdvValueListEditor(pnlDlgMain);
    vleShortCut->SetTitleCaptions({QStringLiteral("Function"), QStringLiteral("Shortcut")});
    // The first column is sized here; the table is changed only through "Change".
    vleShortCut->SetDisplayOptions(TDisplayOptions{doColumnTitles});
    // Editing is removed and row selection added, so cells cannot be edited in place.
    vleShortCut->SetOptions((vleShortCut->Options() & ~TGridOptions(goEditing | goAlwaysShowEditor)) | goRowSelect);
    auto *layout = new TAlignLayout(pnlDlgMain);
    layout->SetAlign(vleShortCut, alClient);
    // Resizes of the viewport drive the first column's width in eventFilter.
    vleShortCut->viewport()->installEventFilter(this);

    btnChange = new TAdvGlowButton(QStringLiteral("Change"), pnlButtons);
    btnChange->resize(kChangeButtonWidth, btnOK->height());
    btnCancel->SetDefault(false);
    // Change becomes the default button, so Enter triggers Change rather than Cancel.
    btnChange->SetDefault(true);
    setTabOrder(btnChange, btnOK);
    connect(btnChange, &QPushButton::clicked, this, [this] { ChangeEntry(); });

    // OK writes the shortcuts back before the form closes.
    btnOK->ModalResult = mrNone;
    // Only this path writes back, so Cancel or closing leaves every action and menu item
    // untouched.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        writeBack();
        SetModalResult(mrOk);
    });
    // Places Change now that it exists.
    pnlButtonsResize();
}

TdlgAdvShortcutEditor::~TdlgAdvShortcutEditor() = default;

void TdlgAdvShortcutEditor::pnlButtonsResize()
{
    TdlgAdvBasePanelNP::pnlButtonsResize();
    // btnChange is null until the constructor creates it, so an earlier layout pass only places
    // the base buttons.
    if (btnChange)
        btnChange->move(8, btnOK->y());
}

bool TdlgAdvShortcutEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (vleShortCut && watched == vleShortCut->viewport() && event->type() == QEvent::Resize)
        vleShortCut->SetColWidths(0, std::max(0, vleShortCut->ClientWidth() - vleShortCut->ColWidths(1)));
    return TdlgAdvBasePanelNP::eventFilter(watched, event);
}

TTempShortCut *TdlgAdvShortcutEditor::entry(int line) const
{
    // The cast gives null for a line with no object or an object of another type; callers skip
    // such lines.
    return dynamic_cast<TTempShortCut *>(fEntries.Objects(line));
}

void TdlgAdvShortcutEditor::addEntry(const QString &function, TShortCut shortCut, QAction *menuItem,
                                     TAction *action)
{
    auto e = std::make_unique<TTempShortCut>();
    e->ShortCut = shortCut;
    e->MenuItem = menuItem;
    e->Action = action;
    // The list takes ownership of the entry; its line is what the table shows.
    fEntries.AddObject(function + QLatin1Char('=') + ShortCutToText(shortCut), std::move(e));
}

void TdlgAdvShortcutEditor::sortEntries()
{
    SortLines(fEntries);
}

void TdlgAdvShortcutEditor::examineMenuItem(QAction *item, const QString &prefix)
{
    // Separators (including items captioned "-") and hidden items give no entry.
    if (!item || item->isSeparator() || item->text() == QLatin1String("-") || !item->isVisible())
        return;
    // Nested captions build a path such as "File->Recent->Item".
    const QString caption = prefix + CleanShortcutCaption(item->text());
    const QMenu *sub = item->menu();
    // A leaf, or an item whose submenu is empty, is an entry. A submenu with items is never an
    // entry itself; its children are listed only when Recurse is set.
    if (!sub || sub->actions().isEmpty()) {
        addEntry(caption, KeySequenceToShortCut(item->shortcut()), item, nullptr);
        return;
    }
    if (!Recurse)
        return;
    for (QAction *child : sub->actions())
        examineMenuItem(child, caption + QStringLiteral("->"));
}

void TdlgAdvShortcutEditor::LoadEntries()
{
    // fSorted records whether later changes must re-sort; only action lists are sorted, and menus
    // keep menu order.
    fEntries.Clear();
    fSorted = false;
    if (ActionList) {
        for (int i = 0; i < ActionList->ActionCount(); ++i) {
            TAction *a = ActionList->Actions(i);
            // Hidden actions are left out unless ShowNotVisible is set, and actions whose Tag is
            // 1000 or more are always left out.
            if ((!a->isVisible() && !ShowNotVisible) || a->Tag >= 1000)
                continue;
            // With UseCategory an entry reads like "File: Open".
            const QString caption = UseCategory ? a->Category + QStringLiteral(": ") + a->Caption() : a->Caption();
            addEntry(CleanShortcutCaption(caption), a->ShortCut(), nullptr, a);
        }
        sortEntries();
        fSorted = true;
    } else if (ShortcutMenu) {
        for (QAction *item : ShortcutMenu->actions())
            examineMenuItem(item, QString());
    } else if (ShortcutItem && ShortcutItem->menu()) {
        // For a menu item only its submenu's children are listed, not the item itself.
        for (QAction *child : ShortcutItem->menu()->actions())
            examineMenuItem(child, QString());
    }
    vleShortCut->SetStrings(fEntries.Lines());
}

void TdlgAdvShortcutEditor::ChangeEntry()
{
    const int row = vleShortCut->Row();
    const int line = row - vleShortCut->FixedRows();
    TTempShortCut *e = row >= vleShortCut->FixedRows() ? entry(line) : nullptr;
    if (!e)
        return;
    TdlgAdvShortcutChange *d = fChangeDlg.get();
    // The dialog is seeded with the entry's shortcut, the quoted function name as its caption, and
    // this form's theme and INI file.
    d->SetShortcut(e->ShortCut);
    d->SetCaption(QLatin1Char('"') + fEntries.Names(line) + QLatin1Char('"'));
    d->SetTheme(Theme());
    d->SetINIFile(INIFile());
    if (d->ShowModal() != mrOk)
        return;

    const TShortCut chosen = d->Shortcut();
    QList<TShortCut> shortCuts;
    // The list is built in line order, so index `line` in it is this entry, which CheckShortCut
    // skips.
    for (int i = 0; i < fEntries.Count(); ++i)
        shortCuts << (entry(i) ? entry(i)->ShortCut : TShortCut(0));
    const QString text = ShortCutToText(chosen);
    // A refused key only shows a warning; the entry keeps its old shortcut, and the user must
    // press Change again.
    switch (CheckShortCut(shortCuts, line, chosen, UsedShortCuts, fUsedShortCutsSize)) {
    case sccDuplicate:
        DoMessage(QStringLiteral("Change Shortcut"), text + QStringLiteral(" is already used, please select another shortcut"),
                  mtWarning, TMsgDlgButtons::FromBits(4), 0, static_cast<TMsgDlgBtn>(5));
        return;
    case sccReserved:
        DoMessage(QStringLiteral("Change Shortcut"),
                  text + QStringLiteral(" is reserved for another use, please select a different shortcut"), mtWarning,
                  TMsgDlgButtons::FromBits(4), 0, static_cast<TMsgDlgBtn>(5));
        return;
    case sccAccepted:
        break;
    }
    e->ShortCut = chosen;
    // A blank keeps the line a name=value line when the shortcut is cleared.
    fEntries.SetStrings(line, fEntries.Names(line) + QLatin1Char('=') + (text.isEmpty() ? QStringLiteral(" ") : text));
    // Sorting may reorder lines, so the entry's row is found again by its object.
    if (fSorted)
        sortEntries();
    vleShortCut->SetStrings(fEntries.Lines());
    for (int i = 0; i < fEntries.Count(); ++i)
        if (entry(i) == e)
            vleShortCut->SetRow(i + vleShortCut->FixedRows());
}

void TdlgAdvShortcutEditor::writeBack()
{
    // Entries with no object are skipped; addEntry gives each entry either an action or a menu
    // item.
    for (int i = 0; i < fEntries.Count(); ++i) {
        const TTempShortCut *e = entry(i);
        if (!e)
            continue;
        // The editor shows one key an action; an action it was not asked to change keeps all of its own (Close
        // Area answers to Enter, Return and keypad Enter), which setting the one shown would drop.
        if (e->Action) {
            if (e->Action->ShortCut() != e->ShortCut)
                e->Action->SetShortCut(e->ShortCut);
        } else if (e->MenuItem) {
            // The menu item's key sequence is compared as a shortcut, so an unchanged item is not
            // rewritten.
            if (KeySequenceToShortCut(e->MenuItem->shortcut()) != e->ShortCut)
                e->MenuItem->setShortcut(ShortCutToKeySequence(e->ShortCut));
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TAdvShortcutEditorDlg

TAdvShortcutEditorDlg::TAdvShortcutEditorDlg(QWidget *AOwner)
    : TNXWAdvBasePanelDlgNP(AOwner)
{
    Caption = QStringLiteral("Edit Keyboard Shortcuts");
    HelpContext = kHelpContext;
}

TShortCut TAdvShortcutEditorDlg::getUsedShortCuts(int Index) const
{
    // Example: index 256 or -1 reads as 0.
    return Index >= 0 && Index < ShortCutArraySize ? fUsedShortCuts[static_cast<size_t>(Index)] : TShortCut(0);
}

void TAdvShortcutEditorDlg::setUsedShortCuts(int Index, TShortCut Value)
{
    if (Index >= 0 && Index < ShortCutArraySize)
        fUsedShortCuts[static_cast<size_t>(Index)] = Value;
}

bool TAdvShortcutEditorDlg::Execute()
{
    // With nothing to edit, the editor is not shown.
    if (!fActionList && !fShortcutMenu && !fShortcutItem)
        return true;
    // A new form is built for every call; the reserved array is copied into it. LoadEntries must
    // run before the form is handed over, since the form shows its table from that list.
    auto form = std::make_unique<TdlgAdvShortcutEditor>(Owner());
    form->ActionList = fActionList;
    form->ShortcutMenu = fShortcutMenu;
    form->ShortcutItem = fShortcutItem;
    form->Recurse = Recurse;
    form->ShowNotVisible = ShowNotVisible;
    form->UseCategory = UseCategory;
    form->UsedShortCuts = fUsedShortCuts;
    form->SetUsedShortCutsSize(fUsedShortCutsSize);
    form->LoadEntries();
    const TDialogCall call(*this, std::move(form));
    TNXWAdvBasePanelDlgNP::Execute();
    return true;
}
