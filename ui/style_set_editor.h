#pragma once
// Editing the style sets: the groups and styles as a tree under the root "Style Sets", the selected entry's
// properties beside it, and the "Style Sets" dialog around it with Backup and Restore.
//
// TStyleSetTree holds the tree and every rule of editing it (numbering, locked entries, what may be deleted or
// moved, the round trip to the style lines); it works on bare tree items, so it needs no window. The frame shows
// that tree in a tree widget and binds the property controls to the selected node.

#include "platform/vcl/free_notification.h"
#include "ui/base_dialog.h"
#include "ui/style_file.h"

#include <QIcon>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;
class TAdvGlowButton;
class TAdvPanelStyler;
class TImageList;
class TNXWAdvColorLookup;
class TNXWAdvFillStyleLookup;
class TNXWAdvGroupBox;
class TNXWAdvStyleComboBox;
class TNXWStyleExample;
class TSelectColorDlg;

class TStyleSetTree
{
public:
    // With a view the root lives in the view (which owns it); without one the tree owns it.
    explicit TStyleSetTree(QTreeWidget *View = nullptr);
    ~TStyleSetTree();
    TStyleSetTree(const TStyleSetTree &) = delete;
    TStyleSetTree &operator=(const TStyleSetTree &) = delete;

    // The lines edited; not owned.
    TStyleStringList *SetList = nullptr;
    // Edits allowed; true after Initialize.
    bool AllowEdit = true;
    // Something was edited since Initialize.
    bool Changed = false;
    // Icons of new group and style nodes.
    QIcon GroupIcon;
    QIcon StyleIcon;

    // Builds the tree from SetList (groups and styles by the blank test) and selects the root; raises
    // eStyleSetException "StringList not assigned" without a list.
    void Initialize();
    // Rewrites SetList from the tree: each group line followed by its style lines.
    void ReloadList();

    TStyleNode *Root() const { return fRoot; }
    // The highest number of all groups and styles; new ones take the next.
    int LastIndex() const { return fLastIndex; }
    static TStyleNode *NodeOf(QTreeWidgetItem *item);
    QList<TStyleNode *> Groups() const;

    TStyleNode *Selected() const { return fSelected; }
    void Select(TStyleNode *node);
    // Told whenever the selection changes (the frame follows it in its view).
    std::function<void(TStyleNode *)> OnSelect;

    // The selected style's number; -1 when nothing, a group or the root is selected.
    int StyleIndex() const;
    // Selects the first style, in tree order, numbered Value (the first group when none is).
    void SetStyleIndex(int Value);

    // The default group (first group) and the default style (first style of the first group) keep their names
    // and places.
    bool IsLocked(const TStyleNode *node) const;
    bool CaptionReadOnly(const TStyleNode *node) const;
    bool CanDelete(const TStyleNode *node) const;
    bool CanMoveUp(const TStyleNode *node) const;
    bool CanMoveDown(const TStyleNode *node) const;
    bool CanAdd(const TStyleNode *node) const;

    // Edits of the selection; each answers whether it changed something (and then sets Changed).
    TStyleNode *AddGroup();
    TStyleNode *AddStyle();
    bool DeleteSelected();
    bool MoveUp();
    bool MoveDown();
    // Refuses a name the file could not read back ("=" or a line break) and the names of locked entries.
    bool SetName(TStyleNode *node, const QString &Name);
    // The style fields of the selected style node (its number is kept); the marker text is cut to 3 characters
    // and refused when it holds ",".
    bool SetStyle(const TNXWStyleInfo &Style);

private:
    TStyleNode *groupOf(TStyleNode *node) const;
    void raiseLastIndex(int number);
    void moveTo(TStyleNode *node, int position);

    QTreeWidget *fView;
    TStyleNode *fRoot = nullptr;
    TStyleNode *fSelected = nullptr;
    int fLastIndex = -1;
};

class TfrmAdvStyleSet : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmAdvStyleSet(QWidget *parent = nullptr);
    ~TfrmAdvStyleSet() override;

    TStyleStringList *SetList() const { return fTree->SetList; }
    void SetSetList(TStyleStringList *list) { fTree->SetList = list; }
    TStyleSetTree &Tree() const { return *fTree; }
    TStyleNode *Root() const { return fTree->Root(); }
    bool AllowEdit() const { return fTree->AllowEdit; }
    void SetAllowEdit(bool allow);
    bool Changed() const { return fTree->Changed; }

    // Images of the point- and line-style combos (not owned).
    const TImageList *ImageList() const { return fImageList.get(); }
    void SetImageList(const TImageList *list);
    // Images of the tree (0 group, 1 style; not owned).
    void SetTreeImages(const TImageList *list);
    // The host dialog's settings file, for the fill-pattern dialog.
    QString INIFile;
    int FillStyleHelpContext = 0;
    TTMSStyle PanelStyle() const;
    // Also gives the tree the window-text colour.
    void SetPanelStyle(TTMSStyle style);
    TSelectColorDlg *SelectColorDialog() const;
    void SetSelectColorDialog(TSelectColorDlg *dialog);

    void Initialize();
    void ReloadList() { fTree->ReloadList(); }
    int StyleIndex() const { return fTree->StyleIndex(); }
    void SetStyleIndex(int Value) { fTree->SetStyleIndex(Value); }

    // The controls, for the host dialog's focus and for tests.
    QTreeWidget *StyleTreeView;
    TNXWAdvGroupBox *gbTree;
    TNXWAdvGroupBox *gbCaption;
    TNXWAdvGroupBox *gbStyle;
    QLineEdit *edCaption;
    TNXWAdvColorLookup *clColor;
    TNXWAdvStyleComboBox *cbPointStyle;
    TNXWAdvStyleComboBox *cbLineStyle;
    QSpinBox *seWidth;
    TNXWAdvFillStyleLookup *flFill;
    QLabel *lblCustomText;
    QLineEdit *edCustomText;
    QLineEdit *edIndex;
    TNXWStyleExample *Example;
    TAdvGlowButton *btnAddGroup;
    TAdvGlowButton *btnAddStyle;
    TAdvGlowButton *btnDelete;
    TAdvGlowButton *btnMoveUp;
    TAdvGlowButton *btnMoveDown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void StyleTreeViewChange();
    void layoutTreeBox();
    void editCaption();
    void editStyle(const std::function<void(TNXWStyleInfo &)> &change);
    void pickFill();
    void paintExample();
    // Runs a button's handling unless another one is running.
    void button(const std::function<void()> &handler);

    std::unique_ptr<TStyleSetTree> fTree;
    TAdvPanelStyler *fPanelStyler;
    TComponentRef<const TImageList> fImageList;
    TComponentRef<const TImageList> fTreeImages;
    bool fInhibitChanges = false;
    bool fButtonBusy = false;
};

class TdlgAdvStyleSet : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TdlgAdvStyleSet(QWidget *parent = nullptr);

    TfrmAdvStyleSet *StyleFrame() const { return fFrame; }
    TStyleStringList *SetList() const { return fFrame->SetList(); }
    void SetSetList(TStyleStringList *list) { fFrame->SetSetList(list); }
    // The combos' images and the tree's images; not owned.
    void SetImages(const TImageList *list) { fFrame->SetImageList(list); }
    void SetStyleImages(const TImageList *list) { fFrame->SetTreeImages(list); }
    TSelectColorDlg *SelectColorDialog() const { return fFrame->SelectColorDialog(); }
    void SetSelectColorDialog(TSelectColorDlg *dialog) { fFrame->SetSelectColorDialog(dialog); }
    int StyleIndex() const { return fFrame->StyleIndex(); }
    void SetStyleIndex(int Value) { fFrame->SetStyleIndex(Value); }
    int FillStyleHelpContext() const { return fFrame->FillStyleHelpContext; }
    void SetFillStyleHelpContext(int context) { fFrame->FillStyleHelpContext = context; }
    bool StylesChanged() const { return fFrame->Changed(); }
    QString RegistryKey() const { return RegKey(); }
    void SetRegistryKey(const QString &key) { SetRegKey(key); }

    // Builds the frame's tree from the list.
    void Initialize() { fFrame->Initialize(); }

    std::function<void()> OnBackup;
    std::function<void()> OnRestore;

    TAdvGlowButton *btnHelp = nullptr;
    TAdvGlowButton *btnBackup = nullptr;
    TAdvGlowButton *btnRestore = nullptr;

protected:
    void FormShow() override;
    void pnlButtonsResize() override;

private:
    void okClick();
    void themeChanged(TTMSStyle style);

    TfrmAdvStyleSet *fFrame;
};

// The frame's panel style for a dialog theme.
TTMSStyle StyleSetPanelStyle(TTMSStyle theme);
