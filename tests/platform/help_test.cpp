/*
 * Tests HelpPageUrl, which turns a help file name and a context number into the URL of a local
 * page, and ShowHelpContext, which opens that page through the function set by SetOpenUrlFunction.
 * Each test builds its help files in a temporary folder with touch.
 */
#include "platform/help/help.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Creates the file and its parent folders and writes the bytes; a failed ASSERT in this void
// helper returns only from the helper.
void touch(const QString &name, const QByteArray &bytes = QByteArray())
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(Help, PagesOfTheHelpSet)
{
    QTemporaryDir dir;
    // The help set is a folder; the cases reach it by its own path, by a .chm name beside it, or
    // by a path with a backslash.
    const QString set = dir.filePath(u"TallyvaneXL"_qs);
    touch(set + u"/index.html"_qs);
    touch(set + u"/3400.html"_qs);
    touch(set + u"/topics/open.html"_qs);
    // contexts.ini maps 1160 to a page in a subfolder; 5400 has neither an entry there nor a
    // 5400.html, so it fails.
    touch(set + u"/contexts.ini"_qs, "[Contexts]\n1160=topics/open.html\n");
    touch(dir.filePath(u"single.html"_qs));

    const struct {
        QString helpFile;
        int context;
        QString page; // empty: an error is expected
    } cases[] = {
        {set, 0, set + u"/index.html"_qs},
        {dir.filePath(u"TallyvaneXL.chm"_qs), 0, set + u"/index.html"_qs}, // the folder beside the named file
        {dir.path() + u"\\TallyvaneXL.chm"_qs, 3400, set + u"/3400.html"_qs},
        {set, 1160, set + u"/topics/open.html"_qs},
        {set, 5400, QString()},
        {dir.filePath(u"single.html"_qs), 0, dir.filePath(u"single.html"_qs)},
        {dir.filePath(u"absent.chm"_qs), 0, QString()},
        {QString(), 0, QString()},
    };
    for (const auto &c : cases) {
        QUrl url;
        QString error;
        // ok must be true exactly when a page is expected, and a failure must leave a message in
        // error.
        const bool ok = HelpPageUrl(c.helpFile, c.context, &url, &error);
        EXPECT_EQ(ok, !c.page.isEmpty()) << qPrintable(c.helpFile) << c.context;
        if (ok)
            EXPECT_EQ(url, QUrl::fromLocalFile(c.page));
        else
            EXPECT_FALSE(error.isEmpty());
    }
}

TEST(Help, OpensThroughTheReplaceableFunction)
{
    QTemporaryDir dir;
    touch(dir.filePath(u"index.html"_qs));
    QList<QUrl> opened;
    bool answer = true;
    // The replacement records each URL and returns answer, so the test can make opening fail; the
    // function it replaces is put back at the end.
    const TOpenUrlFunction previous = SetOpenUrlFunction([&](const QUrl &url) {
        opened << url;
        return answer;
    });
    QString error;
    EXPECT_TRUE(ShowHelpContext(dir.path(), 0, &error));
    answer = false;
    EXPECT_FALSE(ShowHelpContext(dir.path(), 0, &error));
    EXPECT_TRUE(error.startsWith(u"Unable to show the help page"_qs));
    // A missing help file fails before anything is opened, so opened holds only the two earlier
    // calls.
    EXPECT_FALSE(ShowHelpContext(dir.filePath(u"none"_qs), 0, &error));
    EXPECT_EQ(error, u"Cannot open the help file "_qs + dir.filePath(u"none"_qs) + u"."_qs);
    EXPECT_EQ(opened.size(), 2);
    SetOpenUrlFunction(previous);
}

} // namespace
