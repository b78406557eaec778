/*
 * Builds the browser's widgets on QFileSystemModel. A shared icon provider answers icons and type
 * names from the listing, and one helper makes each widget's model with its own filter and that
 * provider. The tree, the list and the combo each store their folder as a cleaned absolute path.
 * The tree and the combo guard their own programmatic moves with fSetting, so only a user's choice
 * emits PathChanged. The link listens to the tree's and combo's PathChanged and to the list's
 * DefaultVerb, pushes each new folder into every attached widget, and blocks re-entry while it
 * does so.
 */
#include "platform/shellbrowser/shell_browser.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QStyle>

namespace {

// Gives the cleaned absolute form every widget stores and compares, e.g. "/usr/./share/" becomes
// "/usr/share" when that folder exists; empty input or anything that is not a directory gives an
// empty string, which each caller treats as "ignore".
QString cleanFolder(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (!info.isDir())
        return QString();
    return QDir::cleanPath(info.absoluteFilePath());
}

} // namespace

QString ShellPlacePath(TShellPlace place)
{
    // The final return gives an empty path only for a value outside the enumerators.
    switch (place) {
    case TShellPlace::Documents:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case TShellPlace::Desktop:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case TShellPlace::Computer:
        return QStringLiteral("/");
    case TShellPlace::Temp: {
        // An empty TEMP, whether unset or set to nothing, falls back to QDir::tempPath; any other
        // value is returned as it stands, without checking that it is a folder.
        const QString temp = qEnvironmentVariable("TEMP");
        return temp.isEmpty() ? QDir::tempPath() : temp;
    }
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------------------------
// TShellIconProvider

namespace {

// The style builds a standard icon from its image files on every request; a folder of thousands of files asks for
// one per item, so each icon is made once and shared.
const QIcon &standardIcon(QStyle::StandardPixmap which)
{
    // Filled once, on the first call, from the style current at that moment; a later style change
    // does not refresh it. Only the nine listed pixmaps are cached, and any other one gets the
    // shared null icon.
    static const QHash<int, QIcon> icons = [] {
        QHash<int, QIcon> made;
        QStyle *style = QApplication::style();
        for (QStyle::StandardPixmap p : {QStyle::SP_ComputerIcon, QStyle::SP_DesktopIcon, QStyle::SP_TrashIcon,
                                         QStyle::SP_DriveHDIcon, QStyle::SP_DirIcon, QStyle::SP_DriveNetIcon,
                                         QStyle::SP_FileIcon, QStyle::SP_DirLinkIcon, QStyle::SP_FileLinkIcon})
            made.insert(p, style->standardIcon(p));
        return made;
    }();
    static const QIcon none;
    const auto it = icons.constFind(which);
    return it == icons.constEnd() ? none : *it;
}

} // namespace

QIcon TShellIconProvider::icon(IconType type) const
{
    // File and any value the switch does not name end on the file icon.
    switch (type) {
    case Computer:
        return standardIcon(QStyle::SP_ComputerIcon);
    case Desktop:
        return standardIcon(QStyle::SP_DesktopIcon);
    case Trashcan:
        return standardIcon(QStyle::SP_TrashIcon);
    case Drive:
        return standardIcon(QStyle::SP_DriveHDIcon);
    case Folder:
        return standardIcon(QStyle::SP_DirIcon);
    case Network:
        return standardIcon(QStyle::SP_DriveNetIcon);
    case File:
        break;
    }
    return standardIcon(QStyle::SP_FileIcon);
}

// isDir follows a link to its target, so a link to a folder gets the folder-link icon and any
// other link the file-link icon.
QIcon TShellIconProvider::icon(const QFileInfo &info) const
{
    // isSymLink and isDir come from the directory listing; nothing is opened to guess a type.
    if (info.isSymLink())
        return standardIcon(info.isDir() ? QStyle::SP_DirLinkIcon : QStyle::SP_FileLinkIcon);
    if (info.isDir())
        return icon(Folder);
    return icon(File);
}

// E.g. "scan.tif" gives "TIF File" and a name with no suffix gives "File"; suffix takes the part
// after the last dot, so "a.tar.gz" gives "GZ File".
QString TShellIconProvider::type(const QFileInfo &info) const
{
    if (info.isDir())
        return QStringLiteral("File Folder");
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
}

namespace {

// The provider is a static shared by every model made here, so it outlives them all.
// DontWatchForChanges is cleared, so the model keeps watching the folders it has listed. With
// name-filter disabling off, files that miss the name filters are hidden rather than greyed.
QFileSystemModel *newModel(QObject *parent, QDir::Filters filters)
{
    auto *model = new QFileSystemModel(parent);
    static TShellIconProvider provider;
    model->setIconProvider(&provider);
    model->setOption(QFileSystemModel::DontUseCustomDirectoryIcons);
    model->setOption(QFileSystemModel::DontWatchForChanges, false);
    model->setFilter(filters);
    model->setNameFilterDisables(false);
    model->setRootPath(QStringLiteral("/"));
    return model;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TShellTree

TShellTree::TShellTree(QWidget *parent) : QTreeView(parent)
{
    // Folders only, hidden ones included, plus drives; every column after the name is hidden
    // below.
    fModel = newModel(this, QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives | QDir::Hidden);
    setModel(fModel);
    for (int c = 1; c < fModel->columnCount(); ++c)
        hideColumn(c);
    setHeaderHidden(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // currentChanged also fires when SetPath moves the current index. fSetting drops that case so
    // that PathChanged reports only the user's moves, and an unchanged path is never re-emitted.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        if (fSetting || !index.isValid())
            return;
        const QString path = fModel->filePath(index);
        if (path == fPath)
            return;
        fPath = path;
        Q_EMIT PathChanged(path);
    });
}

void TShellTree::SetPath(const QString &path)
{
    const QString folder = cleanFolder(path);
    if (folder.isEmpty())
        return;
    // fPath is set before the index moves, so even an unguarded handler would see the same path
    // and stay quiet.
    fPath = folder;
    const QModelIndex index = fModel->index(folder);
    fSetting = true;
    setCurrentIndex(index);
    scrollTo(index);
    fSetting = false;
}

// ---------------------------------------------------------------------------------------------------------------
// TShellList

TShellList::TShellList(QWidget *parent) : QStackedWidget(parent)
{
    // Unlike the tree, files and system entries are listed, but hidden entries are not, since
    // QDir::Hidden is absent.
    fModel = newModel(this, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::AllDirs);
    fList = new QListView(this);
    fList->setViewMode(QListView::ListMode);
    fList->setFlow(QListView::TopToBottom);
    fList->setWrapping(true);
    fList->setResizeMode(QListView::Adjust);
    fDetails = new QTreeView(this);
    fDetails->setRootIsDecorated(false);
    fDetails->setItemsExpandable(false);
    fDetails->setAllColumnsShowFocus(true);
    // Each view gets the same model, single-row selection without editing, the Enter-key filter
    // below, and a double click that reports the item.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(fList), static_cast<QAbstractItemView *>(fDetails)}) {
        view->setModel(fModel);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
            if (index.isValid())
                Q_EMIT DefaultVerb(fModel->filePath(index));
        });
    }
    // Both views share one selection so switching the style keeps the selected item.
    fDetails->setSelectionModel(fList->selectionModel());
    // Only the list's selection model is watched; since the details view was given that same
    // model, it carries the current item of both views.
    connect(fList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &index) { currentChanged(index); });
    // The model reports each folder it finishes reading; only the folder shown is passed on,
    // compared as cleaned paths.
    connect(fModel, &QFileSystemModel::directoryLoaded, this, [this](const QString &path) {
        if (QDir::cleanPath(path) == fPath)
            Q_EMIT DirectoryLoaded(fPath);
    });
    addWidget(fList);
    addWidget(fDetails);
    setCurrentWidget(fList);
}

// An unchanged folder returns early and keeps the selection. Otherwise the model's root moves,
// both views show it, and clearing the shared selection emits SelectionChanged with an empty path
// when an item was current.
void TShellList::SetPath(const QString &path)
{
    const QString folder = cleanFolder(path);
    if (folder.isEmpty() || folder == fPath)
        return;
    fPath = folder;
    const QModelIndex root = fModel->setRootPath(folder);
    fList->setRootIndex(root);
    fDetails->setRootIndex(root);
    fList->selectionModel()->clear();
}

// Parts are split on ';', trimmed, and an empty part or a bare "*" is dropped; e.g.
// {"*.tif;*.pdf", "*"} becomes {"*.tif", "*.pdf"}. A list left empty sets no name filter, so every
// entry is listed. fFilter keeps the patterns exactly as given.
void TShellList::SetFilter(const QStringList &patterns)
{
    fFilter = patterns;
    QStringList names;
    for (const QString &p : patterns)
        for (const QString &part : p.split(u';', Qt::SkipEmptyParts))
            if (part.trimmed() != u"*")
                names << part.trimmed();
    fModel->setNameFilters(names);
}

void TShellList::SetViewStyle(TViewStyle style)
{
    fViewStyle = style;
    setCurrentWidget(style == vsList ? static_cast<QWidget *>(fList) : fDetails);
}

QAbstractItemView *TShellList::View() const
{
    return fViewStyle == vsList ? static_cast<QAbstractItemView *>(fList) : fDetails;
}

// Reads the shared selection model, so the result is the same whichever style is shown; an item
// outside the folder shown gives empty.
QString TShellList::SelectedPath() const
{
    const QModelIndex index = fList->selectionModel()->currentIndex();
    return index.isValid() && index.parent() == fList->rootIndex() ? fModel->filePath(index) : QString();
}

// The name is looked up relative to fPath; false when the model has no such entry or it lies
// outside the folder shown.
bool TShellList::SelectName(const QString &name)
{
    const QModelIndex index = fModel->index(QDir(fPath).filePath(name));
    if (!index.isValid() || index.parent() != fList->rootIndex())
        return false;
    fList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    View()->scrollTo(index);
    return true;
}

void TShellList::currentChanged(const QModelIndex &index)
{
    Q_EMIT SelectionChanged(index.isValid() ? fModel->filePath(index) : QString());
}

// Return and Enter are consumed in both views even with nothing selected, so the view's own
// handling of them never runs; other events go on to the base class.
bool TShellList::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == fList || watched == fDetails) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QString path = SelectedPath();
            if (!path.isEmpty())
                Q_EMIT DefaultVerb(path);
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------------
// TShellCombo

TShellCombo::TShellCombo(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    // fSetting, a negative index and an unchanged path are all ignored. SetPath runs before the
    // signal, so the combo already shows the chosen folder's chain when listeners hear it.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (fSetting || index < 0)
            return;
        const QString path = itemData(index).toString();
        if (path == fPath)
            return;
        SetPath(path);
        Q_EMIT PathChanged(path);
    });
}

// E.g. "/usr/share/doc" gives the items "/", "  usr", "    share" and "      doc", each holding
// its full path as data; the last one, the folder itself, becomes current.
void TShellCombo::SetPath(const QString &path)
{
    const QString folder = cleanFolder(path);
    if (folder.isEmpty())
        return;
    fPath = folder;
    QStringList chain;
    // Climbs with cdUp until the root or a failed step, prepending each folder so the root ends up
    // first.
    for (QDir d(folder);; ) {
        chain.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp())
            break;
    }
    // Held while the items are rebuilt, so the activated handler ignores anything that arrives
    // meanwhile.
    fSetting = true;
    clear();
    static TShellIconProvider provider;
    for (int depth = 0; depth < chain.size(); ++depth) {
        const QString &p = chain[depth];
        const QString name = depth == 0 ? p : QFileInfo(p).fileName();
        addItem(provider.icon(QAbstractFileIconProvider::Folder), QString(depth * 2, u' ') + name, p);
    }
    setCurrentIndex(count() - 1);
    fSetting = false;
}

// ---------------------------------------------------------------------------------------------------------------
// TShellLink

TShellLink::TShellLink(QObject *parent) : QObject(parent)
{
}

// Connects the tree's user moves to SetPath; a link that already has a folder moves the new tree
// there at once.
void TShellLink::SetTree(TShellTree *tree)
{
    fTree = tree;
    connect(tree, &TShellTree::PathChanged, this, [this](const QString &p) { SetPath(p); });
    if (!fPath.isEmpty())
        tree->SetPath(fPath);
}

void TShellLink::SetList(TShellList *list)
{
    fList = list;
    connect(list, &TShellList::DefaultVerb, this, [this](const QString &p) {
        // A folder opens in place; what a file's default verb does is the owner's business.
        if (QFileInfo(p).isDir())
            SetPath(p);
    });
    if (!fPath.isEmpty())
        list->SetPath(fPath);
}

void TShellLink::SetCombo(TShellCombo *combo)
{
    fCombo = combo;
    connect(combo, &TShellCombo::PathChanged, this, [this](const QString &p) { SetPath(p); });
    if (!fPath.isEmpty())
        combo->SetPath(fPath);
}

// fSetting blocks re-entry while each widget is moved, for example when a widget's move reaches
// back here. A destroyed widget's QPointer is null and that widget is skipped. PathChanged is
// emitted after the guard is released, for every accepted folder, even one equal to fPath.
void TShellLink::SetPath(const QString &path)
{
    const QString folder = cleanFolder(path);
    if (folder.isEmpty() || fSetting)
        return;
    fSetting = true;
    fPath = folder;
    if (fTree)
        fTree->SetPath(folder);
    if (fList)
        fList->SetPath(folder);
    if (fCombo)
        fCombo->SetPath(folder);
    fSetting = false;
    Q_EMIT PathChanged(folder);
}
