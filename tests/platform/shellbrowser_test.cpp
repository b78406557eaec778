/*
 * Exercises the shell browser widgets on a temporary folder. It covers place paths, icons chosen
 * by name, the file list with its filter, selection and default verb, and the link that keeps a
 * tree, a list and a combo on one folder.
 */
#include "platform/shellbrowser/shell_browser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes one byte; an ASSERT here only returns from this helper, so the calling test goes on after
// a failed open.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// A folder with a subfolder, drawings, a ".lnk" file, a link to the subfolder and a link that loops.
struct Folder
{
    QTemporaryDir dir;
    QString root;
    Folder()
    {
        root = QDir::cleanPath(dir.path());
        QDir(root).mkdir(u"sub"_qs);
        touch(root + u"/plan.tif"_qs);
        touch(root + u"/spec.pdf"_qs);
        touch(root + u"/notes.txt"_qs);
        touch(root + u"/old.lnk"_qs);
        QFile::link(root + u"/sub"_qs, root + u"/to sub"_qs);
        // A symbolic link that points to itself, so it can never be resolved.
        QFile::link(root + u"/loop"_qs, root + u"/loop"_qs);
    }
};

QStringList listed(TShellList &list)
{
    QStringList names;
    const QModelIndex root = list.ListView()->rootIndex();
    for (int r = 0; r < list.Model()->rowCount(root); ++r)
        names << list.Model()->fileName(list.Model()->index(r, 0, root));
    // Sorted, since rows arrive from the model in no fixed order.
    names.sort();
    return names;
}

bool waitLoaded(TShellList &list)
{
    QSignalSpy loaded(&list, &TShellList::DirectoryLoaded);
    // The row count covers a DirectoryLoaded that was sent before the spy was attached after
    // SetPath.
    return loaded.wait(5000) || list.Model()->rowCount(list.ListView()->rootIndex()) > 0;
}

TEST(ShellPlaces, PathsOfThePlaces)
{
    EXPECT_EQ(ShellPlacePath(TShellPlace::Computer), u"/"_qs);
    const QByteArray old = qgetenv("TEMP");
    qputenv("TEMP", "/some/temp");
    EXPECT_EQ(ShellPlacePath(TShellPlace::Temp), u"/some/temp"_qs);
    qunsetenv("TEMP");
    EXPECT_EQ(ShellPlacePath(TShellPlace::Temp), QDir::tempPath());
    // isNull tells an unset TEMP from an empty one, so only a value that existed is put back.
    if (!old.isNull())
        qputenv("TEMP", old);
    EXPECT_FALSE(ShellPlacePath(TShellPlace::Documents).isEmpty());
}

TEST(ShellIcons, ByNameOnly)
{
    Folder f;
    // A ".tif" that holds text and a ".txt" get the same icon and the type follows the extension.
    TShellIconProvider p;
    EXPECT_EQ(p.type(QFileInfo(f.root + u"/plan.tif"_qs)), u"TIF File"_qs);
    EXPECT_EQ(p.type(QFileInfo(f.root + u"/sub"_qs)), u"File Folder"_qs);
    const auto image = [&p](const QString &path) { return p.icon(QFileInfo(path)).pixmap(16).toImage(); };
    EXPECT_EQ(image(f.root + u"/plan.tif"_qs), image(f.root + u"/notes.txt"_qs));
    EXPECT_NE(image(f.root + u"/plan.tif"_qs), image(f.root + u"/sub"_qs));
}

TEST(ShellList, FilterListsLinksAndRaisesTheDefaultVerb)
{
    Folder f;
    TShellList list;
    list.resize(400, 300);
    list.show();
    list.SetPath(f.root);
    ASSERT_TRUE(waitLoaded(list));
    // QTRY_COMPARE retries while the model fills in; unfiltered, the dangling loop and the .lnk
    // file are listed too.
    QTRY_COMPARE(listed(list), (QStringList{u"loop"_qs, u"notes.txt"_qs, u"old.lnk"_qs, u"plan.tif"_qs,
                                            u"spec.pdf"_qs, u"sub"_qs, u"to sub"_qs}));

    // Two entries, the first holding two patterns split by ';'. Folders and the link to one stay,
    // while notes.txt and loop drop out.
    list.SetFilter({u"*.tif;*.pdf"_qs, u"*.lnk"_qs});
    QTRY_COMPARE(listed(list), (QStringList{u"old.lnk"_qs, u"plan.tif"_qs, u"spec.pdf"_qs, u"sub"_qs,
                                            u"to sub"_qs}));
    list.SetFilter({u"*"_qs});
    QTRY_VERIFY(listed(list).contains(u"notes.txt"_qs));

    QSignalSpy selected(&list, &TShellList::SelectionChanged);
    QSignalSpy verb(&list, &TShellList::DefaultVerb);
    ASSERT_TRUE(list.SelectName(u"plan.tif"_qs));
    EXPECT_EQ(list.SelectedPath(), f.root + u"/plan.tif"_qs);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].toString(), f.root + u"/plan.tif"_qs);
    // One Return per style, so two DefaultVerb signals are expected.
    for (auto style : {TShellList::vsList, TShellList::vsReport}) {
        list.SetViewStyle(style);
        EXPECT_EQ(list.SelectedPath(), f.root + u"/plan.tif"_qs); // the selection survives the switch
        QTest::keyClick(list.View(), Qt::Key_Return);
    }
    ASSERT_EQ(verb.count(), 2);
    EXPECT_EQ(verb[0][0].toString(), f.root + u"/plan.tif"_qs);
    EXPECT_TRUE(list.DetailView()->rootIsDecorated() == false);

    EXPECT_FALSE(list.SelectName(u"missing.tif"_qs));
}

TEST(ShellLink, TreeListAndComboStayOnOneFolder)
{
    Folder f;
    TShellTree tree;
    TShellList list;
    TShellCombo combo;
    TShellLink link;
    link.SetTree(&tree);
    link.SetList(&list);
    link.SetCombo(&combo);
    QSignalSpy moved(&link, &TShellLink::PathChanged);

    link.SetPath(f.root);
    EXPECT_EQ(tree.Path(), f.root);
    EXPECT_EQ(list.Path(), f.root);
    EXPECT_EQ(combo.Path(), f.root);
    // The combo lists the folder and each parent, the root first.
    EXPECT_EQ(combo.itemData(0).toString(), u"/"_qs);
    EXPECT_EQ(combo.itemData(combo.count() - 1).toString(), f.root);
    EXPECT_EQ(combo.currentIndex(), combo.count() - 1);
    // One item per slash, plus the root. For /tmp/abc, two slashes give "/", "/tmp" and
    // "/tmp/abc".
    EXPECT_EQ(combo.count(), f.root.count(u'/') + 1);

    // The default verb on a folder opens it everywhere; on a file it moves nothing.
    Q_EMIT list.DefaultVerb(f.root + u"/sub"_qs);
    EXPECT_EQ(tree.Path(), f.root + u"/sub"_qs);
    EXPECT_EQ(combo.Path(), f.root + u"/sub"_qs);
    // The path goes through sub and back to plan.tif, which is a file, so the list stays in sub.
    Q_EMIT list.DefaultVerb(f.root + u"/sub"_qs + u"/../plan.tif"_qs);
    EXPECT_EQ(list.Path(), f.root + u"/sub"_qs);

    // Choosing a parent in the combo moves the tree and the list.
    combo.setCurrentIndex(combo.count() - 2);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the test sends it.
    Q_EMIT combo.activated(combo.count() - 2);
    EXPECT_EQ(list.Path(), f.root);
    EXPECT_EQ(tree.Path(), f.root);

    // A loop and a missing folder are ignored.
    link.SetPath(f.root + u"/loop"_qs);
    link.SetPath(f.root + u"/gone"_qs);
    EXPECT_EQ(link.Path(), f.root);
    // Three moves: SetPath to the root, the default verb into sub, and the combo back to the root.
    // The loop and the missing folder add none.
    EXPECT_EQ(moved.count(), 3);
}

} // namespace
