#pragma once
// The file browser the open dialog is built from: a folder tree, a file list shown as a list or as details, and a
// path combo of the folder and its parents, kept on one folder by a link. Nothing here opens or runs a file: Enter
// and double click only report the item ("default verb"), and the owner decides. Icons come from the name alone,
// so listing a folder never reads a file. Symbolic links stand in for the shell's shortcuts; ".lnk" files are
// listed like any file and never followed.

#include <QAbstractFileIconProvider>
#include <QComboBox>
#include <QFileSystemModel>
#include <QListView>
#include <QObject>
#include <QPointer>
#include <QStackedWidget>
#include <QTreeView>

enum class TShellPlace { Documents, Desktop, Computer, Temp };

// The folder of a place: Documents and Desktop from the user's standard folders, Computer is "/", Temp is $TEMP
// when set, else the system's temporary folder.
QString ShellPlacePath(TShellPlace place);

// Icons by the kind of item and its extension only.
class TShellIconProvider : public QAbstractFileIconProvider
{
public:
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
};

// The folder tree: folders only, from "/" down.
class TShellTree : public QTreeView
{
    Q_OBJECT

public:
    explicit TShellTree(QWidget *parent = nullptr);

    QString Path() const { return fPath; }
    // Selects and shows that folder; a path that is no folder is ignored.
    void SetPath(const QString &path);
    QFileSystemModel *Model() const { return fModel; }

Q_SIGNALS:
    // The user chose another folder.
    void PathChanged(const QString &path);

private:
    QFileSystemModel *fModel;
    QString fPath;
    bool fSetting = false;
};

// The file list of one folder: folders first, then the files that match the filter.
class TShellList : public QStackedWidget
{
    Q_OBJECT

public:
    enum TViewStyle { vsList, vsReport };

    explicit TShellList(QWidget *parent = nullptr);

    QString Path() const { return fPath; }
    void SetPath(const QString &path);
    // Name patterns ("*.tif;*.pdf" or a list); "*" or empty lists everything.
    QStringList Filter() const { return fFilter; }
    void SetFilter(const QStringList &patterns);
    TViewStyle ViewStyle() const { return fViewStyle; }
    void SetViewStyle(TViewStyle style);

    // The full path of the selected item, or empty.
    QString SelectedPath() const;
    // Selects the item of that name in the folder shown (false when it is not listed, yet).
    bool SelectName(const QString &name);
    QFileSystemModel *Model() const { return fModel; }
    QListView *ListView() const { return fList; }
    QTreeView *DetailView() const { return fDetails; }
    // The view of the current style.
    QAbstractItemView *View() const;

Q_SIGNALS:
    void SelectionChanged(const QString &path);
    // Enter or a double click on an item: nothing is opened here.
    void DefaultVerb(const QString &path);
    // The folder has been read (the list is complete).
    void DirectoryLoaded(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void currentChanged(const QModelIndex &index);

    QFileSystemModel *fModel;
    QListView *fList;
    QTreeView *fDetails;
    QString fPath;
    QStringList fFilter;
    TViewStyle fViewStyle = vsList;
};

// The path combo: the folder shown and each of its parents, the root first, indented by depth.
class TShellCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit TShellCombo(QWidget *parent = nullptr);

    QString Path() const { return fPath; }
    void SetPath(const QString &path);

Q_SIGNALS:
    void PathChanged(const QString &path);

private:
    QString fPath;
    bool fSetting = false;
};

// Keeps a tree, a list and a combo on one folder: a change in any of them moves the others.
class TShellLink : public QObject
{
    Q_OBJECT

public:
    explicit TShellLink(QObject *parent = nullptr);

    void SetTree(TShellTree *tree);
    void SetList(TShellList *list);
    void SetCombo(TShellCombo *combo);
    QString Path() const { return fPath; }
    void SetPath(const QString &path);

Q_SIGNALS:
    void PathChanged(const QString &path);

private:
    QPointer<TShellTree> fTree;
    QPointer<TShellList> fList;
    QPointer<TShellCombo> fCombo;
    QString fPath;
    bool fSetting = false;
};
