#pragma once
// The style sets as the rest of the program reaches them. The component owns the style lines read from the
// style-set file, answers the fields of the current style (chosen by its number) and of the default style, builds
// the pickers the user chooses a style from (menu, palette, plain and extended lists, tree combo), and runs the
// "Style Sets" editing dialog with its backup and restore buttons.

#include "ui/base_dialog.h"
#include "ui/style_file.h"

#include <QMetaType>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QObject;
class TAdvTreeComboBox;
class TdlgAdvStyleSet;
class TImageList;
class TNXWADVStylePalette;
class TSelectColorDlg;

Q_DECLARE_METATYPE(TNXWStyleInfo)

// A style was chosen in a menu built by CreateMenu; Sender is the menu item.
using TStyleMenuClick = std::function<void(int StyleIndex, QObject *Sender)>;

// Item data the list and tree pickers carry beside each name.
enum TStylePickerRole {
    StyleNumberRole = Qt::UserRole,      // int: the group's or style's number
    StyleIsGroupRole = Qt::UserRole + 1, // bool
    StyleIndentRole = Qt::UserRole + 2,  // int: 0 group, 1 style (extended list)
    StyleInfoRole = Qt::UserRole + 3,    // TNXWStyleInfo of a style (tree)
};

class TNXWAdvStyleSet : public TNXWAdvBasePanelDlgNP
{
public:
    explicit TNXWAdvStyleSet(QWidget *AOwner = nullptr);
    ~TNXWAdvStyleSet() override;

    TStyleStringList *SetList() const { return fSetList.get(); }
    QString StyleFile;

    // The default style: the line at DefaultStyleIndex, read when the style sets are loaded and by CreateMenu.
    quint8 DefaultLineStyle() const { return fDefault.LineStyle; }
    TKVPointStyle DefaultPointStyle() const { return fDefault.PointStyle; }
    QString DefaultPointText() const { return fDefault.PointText; }
    TColor DefaultLineColor() const { return fDefault.LineColor; }
    int DefaultLineWidth() const { return fDefault.LineWidth; }
    int DefaultFillStyle() const { return fDefault.FillStyle; }
    int DefaultStyleIndex() const { return fDefaultStyleIndex; }

    // The current style. Setting a number selects the first style line that carries it, else the default style;
    // StyleIndex then reads the number of the line selected. A negative number changes nothing.
    int StyleIndex() const { return fCurrent.StyleIndex; }
    void SetStyleIndex(int N);
    quint8 LineStyle() const { return fCurrent.LineStyle; }
    TKVPointStyle PointStyle() const { return fCurrent.PointStyle; }
    TColor LineColor() const { return fCurrent.LineColor; }
    int LineWidth() const { return fCurrent.LineWidth; }
    int FillStyle() const { return fCurrent.FillStyle; }
    QString PointText() const { return fCurrent.PointText; }
    TNXWStyleInfo CurrentStyle() const { return fCurrent; }
    // Name part of the current style's line, with its two leading blanks; its list position (-1 before any).
    QString StyleName() const { return fStyleName; }
    int SelectedPosition() const { return fSelected; }
    // The selection whole (line, style read from it, name), to be put back after a pass that selects other styles
    // only to read them.
    struct TSelection
    {
        int Line = -1;
        TNXWStyleInfo Style;
        QString Name;
    };
    TSelection Selection() const { return {fSelected, fCurrent, fStyleName}; }
    void RestoreSelection(const TSelection &Kept);

    // The highest number of any line, group or style (0 for an empty list).
    int MaxIndex() const;

    // Images of the editor's tree (0 group, 1 style) and of its point- and line-style combos; not owned.
    TComponentRef<const TImageList> Images;
    TComponentRef<const TImageList> StyleImages;
    // The width the last CreatePalette gave the palette.
    int StylePaletteWidth() const { return fStylePaletteWidth; }
    // The action placed at the end of every menu CreateMenu builds; not owned.
    QAction *ChangeStylesAction() const { return fChangeStylesAction; }
    void SetChangeStylesAction(QAction *action) { fChangeStylesAction = action; }
    // A shared style file is written only by users allowed to.
    bool ShareStyles = false;
    bool AllowWriting = false;
    // The colour dialog handed to the editor; not owned.
    TComponentRef<TSelectColorDlg> SelectColorDialog;

    TNXWMessageDialogEvent OnMessage;
    TStyleMenuClick OnStyleMenuClick;
    // Kept for the owner; not raised here.
    std::function<void()> OnChangeStyleClick;

    // Loads StyleFile with the normalisation of the style-set file (the built-in default set without a file);
    // lines that were skipped or a file read from its backup are reported through OnMessage. Always true; a file
    // that exists but cannot be read raises.
    bool LoadStyleSets();
    // What the last LoadStyleSets found.
    const TStyleLoadReport &LoadReport() const { return fLoadReport; }
    // Writes the list to StyleFile through the safe save, failures reported through OnMessage ("Save Style Sets")
    // or raised without one. Without a file name, or for a shared file this user may not write, nothing is written
    // and the list is read again from StyleFile, discarding edits.
    void SaveStyleSets();
    // Field 8 of the first style line numbered StyleIndex (a missing number counts as 0); empty when none.
    QString GetPointText(int StyleIndex) const;

    // Rebuilds AMenu: styles of the first group and of a group named "Default" at the top level, one submenu per
    // other group, then a separator and ChangeStylesAction. A foreign last item (such as "Help") is kept at the end.
    // Also fixes the default style.
    void CreateMenu(QMenu *AMenu);
    // Fills the palette and makes it (and a panel it sits on) wide enough for the style names.
    void CreatePalette(TNXWADVStylePalette *thePalette);
    // Group and style names with their numbers as tags.
    void CreateList(TStringList &theList) const;
    // Group items (indent 0, image 0) and style items (indent 1, image 1, number as data).
    void CreateListEx(QComboBox *theCombo) const;
    // A tree under the root "Style Sets": groups with their styles, each item carrying the roles above.
    void CreateListTree(TAdvTreeComboBox *theCombo) const;

    // Runs the "Style Sets" dialog; on OK selects the style chosen there and saves when something changed.
    bool Execute() override;
    void InitDialog() override;
    // The editing dialog while Execute runs; none otherwise.
    TdlgAdvStyleSet *StyleDialog() const;

    // The dialog's Backup and Restore buttons: a copy of the style sets in the per-user folder, and that copy
    // put back over the style file (refused for a shared file this user may not write). Restore answers whether
    // the list was replaced; an open editor then shows the restored styles.
    void BackupStyles();
    bool RestoreStyles();

private:
    int message(const QString &caption, const QString &text, TMsgDlgType type);
    // Position of the first style line numbered N (position as default number); -1 when none.
    int styleLineOfNumber(int N) const;
    // The line the default style is read from: the line at DefaultStyleIndex when it is a style line, else the
    // first style line; -1 when the list has none.
    int defaultLine() const;
    void loadDefaultStyle();
    void loadCurrentStyle();

    std::unique_ptr<TStyleStringList> fSetList;
    TNXWStyleInfo fDefault;
    TNXWStyleInfo fCurrent;
    QString fStyleName;
    int fDefaultStyleIndex = 1;
    int fSelected = -1;
    int fStylePaletteWidth = 0;
    QPointer<QAction> fChangeStylesAction;
    TStyleLoadReport fLoadReport;
    // Context of the menu items' connections: they end with the component.
    std::unique_ptr<QObject> fConnections;
};

// Keeps the style set's selection while it lives: reading other styles through the set (a printed legend, a
// preview of every cell) leaves the estimator's current style where it was. A null set is allowed.
class TStyleSelectionKeeper
{
public:
    explicit TStyleSelectionKeeper(TNXWAdvStyleSet *Set) : fSet(Set)
    {
        if (fSet)
            fKept = fSet->Selection();
    }
    ~TStyleSelectionKeeper()
    {
        if (fSet)
            fSet->RestoreSelection(fKept);
    }
    TStyleSelectionKeeper(const TStyleSelectionKeeper &) = delete;
    TStyleSelectionKeeper &operator=(const TStyleSelectionKeeper &) = delete;

private:
    TNXWAdvStyleSet *fSet;
    TNXWAdvStyleSet::TSelection fKept;
};
