// Stored drawing names resolved to the files on this machine: network names through their mounted share, drive
// letters only through connections, either separator, and case mended per component only where one entry matches.
#include "platform/drivemap/drive_map.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class LocalFileNameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = dir.path();
        for (const char *folder : {"mnt/plans/Job 7/Sheets", "mnt/plans/job 8", "mnt/plans/JOB 8", "local/Plans"})
            ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(folder)));
        for (const char *file : {"mnt/plans/Job 7/Sheets/A-101.tif", "mnt/plans/job 8/x.tif", "mnt/plans/JOB 8/x.tif",
                                 "local/Plans/site.pdf", "local/Plans/Site.PDF", "local/Plans/floor.tif"})
            touch(root + u'/' + QString::fromLatin1(file));
        QFile mounts(dir.filePath(u"mounts"_qs));
        ASSERT_TRUE(mounts.open(QIODevice::WriteOnly));
        mounts.write("//fileserver/Plans " + root.toUtf8() + "/mnt/plans cifs rw 0 0\n");
        mounts.close();
        shares = std::make_unique<TMountedShares>(dir.filePath(u"mounts"_qs), QString());
    }

    static void touch(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    }

    QTemporaryDir dir;
    QString root;
    std::unique_ptr<TMountedShares> shares;
};

TEST_F(LocalFileNameTest, NamesResolveThroughSharesConnectionsAndUniqueCaseMatches)
{
    ASSERT_EQ(shares->AddConnection(u"\\\\fileserver\\plans"_qs, u"P:"_qs), NO_ERROR_NET);
    const QString mnt = root + u"/mnt/plans"_qs;
    const struct {
        QString stored;
        QString local; // empty: not here
    } cases[] = {
        // UNC names through the mounted share, either separator, any case of server and share.
        {u"\\\\FILESERVER\\plans\\Job 7\\Sheets\\A-101.tif"_qs, mnt + u"/Job 7/Sheets/A-101.tif"_qs},
        {u"//fileserver/Plans/Job 7/Sheets/A-101.tif"_qs, mnt + u"/Job 7/Sheets/A-101.tif"_qs},
        {u"\\\\fileserver\\plans\\job 7\\sheets\\a-101.TIF"_qs, mnt + u"/Job 7/Sheets/A-101.tif"_qs},
        {u"\\\\fileserver\\plans\\Job 7/Sheets\\A-101.tif"_qs, mnt + u"/Job 7/Sheets/A-101.tif"_qs},
        {u"\\\\otherserver\\plans\\Job 7\\Sheets\\A-101.tif"_qs, QString()},
        // "job 8" and "JOB 8" both exist: "Job 8" matches two folders, so nothing is chosen.
        {u"\\\\fileserver\\plans\\Job 8\\x.tif"_qs, QString()},
        {u"\\\\fileserver\\plans\\job 8\\x.tif"_qs, mnt + u"/job 8/x.tif"_qs},
        // Drive letters only through the connection.
        {u"P:\\Job 7\\Sheets\\A-101.tif"_qs, mnt + u"/Job 7/Sheets/A-101.tif"_qs},
        {u"p:/JOB 7/SHEETS/a-101.tif"_qs, mnt + u"/Job 7/Sheets/A-101.tif"_qs},
        {u"Q:\\Job 7\\Sheets\\A-101.tif"_qs, QString()},
        {u"C:\\plans\\floor.tif"_qs, QString()},
        // Local names: exact first, then a unique match per component.
        {root + u"/local/Plans/floor.tif"_qs, root + u"/local/Plans/floor.tif"_qs},
        {root + u"/LOCAL/plans/FLOOR.tif"_qs, root + u"/local/Plans/floor.tif"_qs},
        {root + u"/local/Plans/Site.PDF"_qs, root + u"/local/Plans/Site.PDF"_qs},
        {root + u"/local/Plans/SITE.pdf"_qs, QString()},
        {root + u"/local/Plans/missing.tif"_qs, QString()},
        {root + u"\\local\\Plans\\floor.tif"_qs, root + u"/local/Plans/floor.tif"_qs},
        {QString(), QString()},
        {u"\\\\"_qs, QString()},
        {u"P:"_qs, mnt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocalFileName(c.stored, shares.get()), c.local) << c.stored.toStdString();
}

TEST_F(LocalFileNameTest, WithoutConnectionsNoDriveLetterResolves)
{
    EXPECT_EQ(LocalFileName(u"P:\\Job 7\\Sheets\\A-101.tif"_qs, nullptr), QString());
    EXPECT_EQ(LocalFileName(root + u"/LOCAL/Plans/floor.tif"_qs), root + u"/local/Plans/floor.tif"_qs);
}

TEST_F(LocalFileNameTest, PatternCharactersInNamesAreOrdinaryCharacters)
{
    touch(root + u"/local/Plans/[a]*.tif"_qs);
    EXPECT_EQ(LocalFileName(root + u"/local/plans/[A]*.TIF"_qs), root + u"/local/Plans/[a]*.tif"_qs);
    EXPECT_EQ(LocalFileName(root + u"/local/plans/?.TIF"_qs), QString());
}

} // namespace
