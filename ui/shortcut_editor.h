#pragma once
// Changing the keyboard shortcuts of a window's actions or menu items. The wrapper TAdvShortcutEditorDlg is given an
// action list, a menu or a menu item, and the shortcuts its owner keeps for itself; it shows "Edit Keyboard
// Shortcuts", a function/shortcut table in which "Change" opens "Change Shortcut" to capture one key with Ctrl, Shift
// and Alt toggles. A shortcut used by another entry or reserved by the owner is refused with a message; OK writes
// the shortcuts back into the actions or menu items. Storing them is the owner's business.

#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "core/string_list.h"
#include "platform/uipack/edits.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/shortcuts.h"
#include "ui/base_dialog.h"
#include "ui/value_list_editor.h"

class QLabel;
class QMenu;

// One editable entry of the table: its shortcut and the menu item or action it belongs to.
class TTempShortCut : public TListObject
{
public:
    TShortCut ShortCut = 0;
    QPointer<QAction> MenuItem;
    QPointer<TAction> Action;
};

constexpr int ShortCutArraySize = 256;
using TShortCutArray = std::array<TShortCut, ShortCutArraySize>;

// A function text as the table shows it: the first "&" removed, and cut before the first "...".
QString CleanShortcutCaption(const QString &caption);
// The used size of the reserved array, kept inside the array.
int ClampUsedShortCutsSize(int size);

enum TShortCutCheck { sccAccepted, sccDuplicate, sccReserved };
// Whether entry index may take shortCut: never a duplicate when 0; reserved when among the first usedSize values.
TShortCutCheck CheckShortCut(const QList<TShortCut> &entries, int index, TShortCut shortCut,
                             const TShortCutArray &reserved, int usedSize);

using TOnShortCutChangeEvent = std::function<void(TShortCut AShortCut, void *Sender)>;

// A read-only edit that turns the next key pressed into a shortcut, with the modifiers its force flags choose
// rather than the keys held down.
class TNXWShortcutEditor : public TAdvEdit
{
    Q_OBJECT

public:
    explicit TNXWShortcutEditor(QWidget *parent = nullptr);

    TShortCut ShortCut() const { return fShortCut; }
    // Stores the value and shows its text.
    void SetShortCut(TShortCut value);
    bool ForceAlt = false;
    bool ForceCtrl = false;
    bool ForceShift = false;
    TOnShortCutChangeEvent OnShortCutChange;

    // Keeps the key of ShortCut and gives it the modifiers of the force flags.
    void UpdateShortCut();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    TShortCut fShortCut = 0;
};

class TdlgAdvShortcutChange : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TdlgAdvShortcutChange(QWidget *parent = nullptr);

    TShortCut Shortcut() const { return edtShortcut->ShortCut(); }
    void SetShortcut(TShortCut value) { edtShortcut->SetShortCut(value); }
    TTMSStyle Style() const { return Theme(); }
    void SetStyle(TTMSStyle style) { SetTheme(style); }

    // Sets the three toggles down or up.
    void OnButtonChange(bool AAlt, bool ACtrl, bool AShift, void *Sender);

    TNXWAdvGroupBox *gbChange = nullptr;
    TNXWShortcutEditor *edtShortcut = nullptr;
    TAdvGlowButton *btnClear;
    QLabel *lblModifiers;
    TAdvGlowButton *btnCtrl;
    TAdvGlowButton *btnShift;
    TAdvGlowButton *btnAlt;

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggleClicked();
    void centreOverEditor();
};

class TdlgAdvShortcutEditor : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TdlgAdvShortcutEditor(QWidget *parent = nullptr);
    ~TdlgAdvShortcutEditor() override;

    QPointer<TActionList> ActionList;
    QPointer<QWidget> ShortcutMenu; // a QMenu or QMenuBar
    QPointer<QAction> ShortcutItem;
    bool Recurse = false;
    bool ShowNotVisible = false;
    bool UseCategory = false;
    TShortCutArray UsedShortCuts{};
    int UsedShortCutsSize() const { return fUsedShortCutsSize; }
    void SetUsedShortCutsSize(int size) { fUsedShortCutsSize = ClampUsedShortCutsSize(size); }

    // Fills the entry list and the table from the action list, else the menu, else the menu item.
    void LoadEntries();
    // "Change" on the current row.
    void ChangeEntry();
    // The entries: lines of function text, "=" and shortcut text, each carrying its TTempShortCut.
    const TStringList &Entries() const { return fEntries; }
    TdlgAdvShortcutChange *ChangeDialog() const { return fChangeDlg.get(); }

    TNXWAdvValueListEditor *vleShortCut = nullptr;
    TAdvGlowButton *btnChange = nullptr;

protected:
    void pnlButtonsResize() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void examineMenuItem(QAction *item, const QString &prefix);
    void addEntry(const QString &function, TShortCut shortCut, QAction *menuItem, TAction *action);
    void sortEntries();
    void writeBack();
    TTempShortCut *entry(int line) const;

    TStringList fEntries;
    bool fSorted = false;
    int fUsedShortCutsSize = 0;
    std::unique_ptr<TdlgAdvShortcutChange> fChangeDlg;
};

class TAdvShortcutEditorDlg : public TNXWAdvBasePanelDlgNP
{
public:
    explicit TAdvShortcutEditorDlg(QWidget *AOwner = nullptr);

    TActionList *ActionList() const { return fActionList; }
    void SetActionList(TActionList *list) { fActionList = list; }
    QWidget *ShortcutMenu() const { return fShortcutMenu; }
    void SetShortcutMenu(QWidget *menu) { fShortcutMenu = menu; }
    QAction *ShortcutItem() const { return fShortcutItem; }
    void SetShortcutItem(QAction *item) { fShortcutItem = item; }
    bool Recurse = false;
    bool ShowNotVisible = false;
    bool UseCategory = false;

    // Index 0 to 255; outside, writing does nothing and reading gives 0.
    TShortCut getUsedShortCuts(int Index) const;
    void setUsedShortCuts(int Index, TShortCut Value);
    int UsedShortCutsSize() const { return fUsedShortCutsSize; }
    void SetUsedShortCutsSize(int size) { fUsedShortCutsSize = ClampUsedShortCutsSize(size); }

    // Shows the editor when there is something to edit; True whatever the user chose.
    bool Execute() override;

    // While Execute runs: the editor form (for the owner's tests and hooks); nullptr otherwise.
    TdlgAdvShortcutEditor *EditorForm() const { return static_cast<TdlgAdvShortcutEditor *>(Dialog()); }

private:
    QPointer<TActionList> fActionList;
    QPointer<QWidget> fShortcutMenu;
    QPointer<QAction> fShortcutItem;
    TShortCutArray fUsedShortCuts{};
    int fUsedShortCutsSize = 0;
};
