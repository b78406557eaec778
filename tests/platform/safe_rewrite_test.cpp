/*
 * Tests the save routine that replaces a file through a ".tmp" file and keeps one ".~ini" backup.
 * It also tests ReadRewrittenFile and EnsureFileExists, which recover whichever complete copy an
 * interrupted save left. SetRewriteFaultHook installs a callback that gets each step and that
 * step's path; a nonzero return is taken as that step's error code, and 0 lets the step run. Every
 * test that sets the hook resets it to empty afterwards, so later saves run unhooked. Other tests
 * cover real failures, permission bits and symbolic links.
 */
#include "platform/ini/safe_rewrite.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns "<missing>" when the file cannot be opened, so one comparison tells an absent file from
// an empty one.
QByteArray readAll(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(SafeRewrite, StepFileNames)
{
    // The temp name replaces the last extension with ".tmp", or appends it when there is none
    // ("settings", ".hidden"). The backup name does the same with ".~ini". Dots in folder names
    // are ignored, so "/a.d/settings" gets "/a.d/settings.tmp".
    const struct {
        const char *file, *tmp, *backup;
    } cases[] = {
        {"/a/StyleSets.ini", "/a/StyleSets.tmp", "/a/StyleSets.~ini"},
        {"/a.d/settings", "/a.d/settings.tmp", "/a.d/settings.~ini"},
        {"C:\\Data\\x.y\\Sets.ini", "C:\\Data\\x.y\\Sets.tmp", "C:\\Data\\x.y\\Sets.~ini"},
        {"/a/list.tmp", "/a/list.tmp.tmp", "/a/list.~ini"},
        {"/a/list.~ini", "/a/list.tmp", "/a/list.~ini.~ini"},
        {"/a/.hidden", "/a/.hidden.tmp", "/a/.hidden.~ini"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SafeRewriteTempName(QString::fromLatin1(c.file)), QString::fromLatin1(c.tmp));
        EXPECT_EQ(SafeRewriteBackupName(QString::fromLatin1(c.file)), QString::fromLatin1(c.backup));
    }
}

TEST(SafeRewrite, KeepsExactlyOneBackupOfThePreviousContent)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(u"StyleSets.ini"_qs);
    // The first save has no previous content, so no backup is made.
    SafeRewriteFile(name, "first");
    EXPECT_FALSE(QFile::exists(dir.filePath(u"StyleSets.~ini"_qs)));
    // Each later save moves the previous content into the backup: after three saves it holds
    // "second". SafeRewriteLines ends every line with CR LF.
    SafeRewriteFile(name, "second");
    SafeRewriteLines(name, {u"third"_qs, u"line"_qs});
    EXPECT_EQ(readAll(name), QByteArray("third\r\nline\r\n"));
    EXPECT_EQ(readAll(dir.filePath(u"StyleSets.~ini"_qs)), QByteArray("second"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST(SafeRewrite, AFailureAtAnyStepLeavesTheOldContentReadable)
{
    struct Case
    {
        TRewriteStep step;
        const char *message; // %1 the step's path
        const char *pathOfStep;
        // The content of the named file, the backup and the temp file after the failure.
        QByteArray file, backup, tmp;
    } cases[] = {
        {TRewriteStep::WriteTemp, "Cannot create file \"%1\". No space left on device", "Sets.tmp", "old", "older",
         "<missing>"},
        {TRewriteStep::DeleteBackup, "Unable to delete old backup file - %1 - Error 28", "Sets.~ini", "old", "older",
         "new"},
        {TRewriteStep::MakeBackup, "Unable to create backup file - %1 - Error 28", "Sets.~ini", "old", "older",
         "new"},
        {TRewriteStep::RenameTemp, "Unable to rename temp file - %1 - Error 28", "Sets.tmp", "old", "old", "new"},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString name = dir.filePath(u"Sets.ini"_qs);
        writeAll(name, "old");
        writeAll(dir.filePath(u"Sets.~ini"_qs), "older");
        // Error 28 is ENOSPC on Linux, which is why the WriteTemp message reads "No space left on
        // device".
        SetRewriteFaultHook([&](TRewriteStep step, const QString &) { return step == c.step ? 28 : 0; });
        try {
            SafeRewriteFile(name, "new");
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            // The message names the path of the step that failed, not the file being saved.
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message).arg(dir.filePath(QString::fromLatin1(c.pathOfStep))));
        }
        // The hook is reset before the checks, so the reads below and the next case run unhooked.
        SetRewriteFaultHook({});
        EXPECT_EQ(readAll(name), c.file) << c.message;
        EXPECT_EQ(readAll(dir.filePath(u"Sets.~ini"_qs)), c.backup) << c.message;
        EXPECT_EQ(readAll(dir.filePath(u"Sets.tmp"_qs)), c.tmp) << c.message;
        QByteArray seen;
        // Even after RenameTemp fails with a complete "new" temp file, the reader still returns
        // the named file's "old" content.
        ASSERT_TRUE(ReadRewrittenFile(name, &seen));
        EXPECT_EQ(seen, QByteArray("old")) << c.message;
    }
}

// A save stopped dead before each of its steps and after the last (the process killed, the power cut): the file's
// name holds the old content or the new one, whole, and that is what is read; the next save goes through.
TEST(SafeRewrite, AStopAtAnyStepLeavesTheOldOrTheNewFileUnderItsName)
{
    const struct {
        TRewriteStep step;
        QByteArray seen;
    } cases[] = {
        {TRewriteStep::WriteTemp, "old"},  {TRewriteStep::MakeBackup, "old"}, {TRewriteStep::DeleteBackup, "old"},
        {TRewriteStep::RenameTemp, "old"}, {TRewriteStep::Done, "new"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.step));
        QTemporaryDir dir;
        const QString name = dir.filePath(u"Sets.ini"_qs);
        const QString backup = dir.filePath(u"Sets.~ini"_qs);
        writeAll(name, "old");
        writeAll(backup, "older");
        // The child runs the save and exits with 0 inside the hook at the chosen step. Reaching
        // the final _exit(1) means the step was never reached, which the status check below
        // rejects.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SetRewriteFaultHook([&](TRewriteStep step, const QString &) {
                if (step == c.step)
                    _exit(0);
                return 0;
            });
            try {
                SafeRewriteFile(name, "new");
            } catch (...) {
            }
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(readAll(name), c.seen);
        QByteArray seen;
        ASSERT_TRUE(ReadRewrittenFile(name, &seen));
        EXPECT_EQ(seen, c.seen);
        // The next save succeeds from any stop point and moves whatever was read into the backup.
        SafeRewriteFile(name, "newer");
        EXPECT_EQ(readAll(name), QByteArray("newer"));
        EXPECT_EQ(readAll(backup), c.seen);
    }
}

TEST(SafeRewrite, RealFailureToWriteTheTempFileTouchesNothing)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(u"Sets.ini"_qs);
    writeAll(name, "old");
    // A folder in the way of the temporary file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"Sets.tmp"_qs));
    // The folder makes the temp step fail for real, with no hook set.
    EXPECT_THROW(SafeRewriteFile(name, "new"), Exception);
    EXPECT_EQ(readAll(name), QByteArray("old"));
    // A failure at the first step leaves no backup behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"Sets.~ini"_qs)));
}

TEST(SafeRewrite, EnsureFileExists)
{
    QTemporaryDir dir;
    // Missing parent folders are created, and the new file is empty.
    const QString fresh = dir.filePath(u"new/folder/a.ini"_qs);
    EnsureFileExists(fresh);
    EXPECT_EQ(readAll(fresh), QByteArray());

    const QString kept = dir.filePath(u"b.ini"_qs);
    writeAll(kept, "content");
    EnsureFileExists(kept);
    EXPECT_EQ(readAll(kept), QByteArray("content"));

    writeAll(dir.filePath(u"c.~ini"_qs), "backup");
    // When only the backup exists, the file is restored from it.
    EnsureFileExists(dir.filePath(u"c.ini"_qs));
    EXPECT_EQ(readAll(dir.filePath(u"c.ini"_qs)), QByteArray("backup"));

    writeAll(dir.filePath(u"file"_qs), "x");
    // A parent path that is a regular file cannot become a folder, so the call throws.
    EXPECT_THROW(EnsureFileExists(dir.filePath(u"file/d.ini"_qs)), Exception);
}

TEST(SafeRewrite, TheLastReadableCopyIsNeverDeleted)
{
    // The file is gone (an earlier rewrite failed after moving it aside): the backup is the only copy left.
    QTemporaryDir dir;
    const QString name = dir.filePath(u"Sets.ini"_qs);
    const QString backup = dir.filePath(u"Sets.~ini"_qs);
    const QString tmp = dir.filePath(u"Sets.tmp"_qs);
    writeAll(backup, "only copy");
    // The rename fails with error 5, leaving a complete "newest" temp file while the named file is
    // still missing.
    SetRewriteFaultHook([](TRewriteStep step, const QString &) { return step == TRewriteStep::RenameTemp ? 5 : 0; });
    EXPECT_THROW(SafeRewriteFile(name, "newest"), Exception);
    SetRewriteFaultHook({});
    EXPECT_EQ(readAll(backup), QByteArray("only copy"));
    EXPECT_EQ(readAll(tmp), QByteArray("newest"));
    // What is read is the newest complete copy, the ".tmp" file, not the older backup; so without the backup.
    QByteArray seen;
    // With the named file missing, the reader prefers the ".tmp" copy over the backup.
    ASSERT_TRUE(ReadRewrittenFile(name, &seen));
    EXPECT_EQ(seen, QByteArray("newest"));
    ASSERT_TRUE(QFile::remove(backup));
    ASSERT_TRUE(ReadRewrittenFile(name, &seen));
    EXPECT_EQ(seen, QByteArray("newest"));
    // EnsureFileExists restores from the temp copy as well, taking the same newest content the
    // reader returns.
    EnsureFileExists(name);
    EXPECT_EQ(readAll(name), QByteArray("newest"));

    // A rewrite that goes through over a missing file leaves the backup as it was.
    ASSERT_TRUE(QFile::remove(name));
    writeAll(backup, "only copy");
    // The missing file means there is nothing to move aside, so the backup is untouched and the
    // temp file is used up by the rename.
    SafeRewriteFile(name, "third");
    EXPECT_EQ(readAll(name), QByteArray("third"));
    EXPECT_EQ(readAll(backup), QByteArray("only copy"));
    // No half-written file is ever left beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({u"Sets.ini"_qs, u"Sets.~ini"_qs}));
}

TEST(SafeRewrite, AFailedTempWriteLeavesNoPartialFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(u"Sets.ini"_qs);
    writeAll(name, "old");
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"Sets.tmp"_qs));
    EXPECT_THROW(SafeRewriteFile(name, "new"), Exception);
    // The folder named "Sets.tmp" is not listed under QDir::Files, so the list shows only that no
    // partial file was left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({u"Sets.ini"_qs}));
}

TEST(SafeRewrite, TheFileKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(u"TallyvaneXL.ini"_qs);
    writeAll(name, "old");
    const auto privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(name, privateFile));
    SafeRewriteFile(name, "new");
    // The mask 0x7077 keeps the owner, group and other bits of QFileDevice and drops the
    // current-user bits, which depend on who runs the test.
    EXPECT_EQ(QFile::permissions(name) & 0x7077, privateFile);
    EXPECT_EQ(readAll(name), QByteArray("new"));
    // The file gone, its backup tells the mode.
    ASSERT_TRUE(QFile::remove(name));
    // With the file removed, the new file takes its mode from the backup.
    SafeRewriteFile(name, "newer");
    EXPECT_EQ(QFile::permissions(name) & 0x7077, privateFile);
    // A file that is read-only to others stays so.
    const auto shared = privateFile | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(name, shared));
    SafeRewriteFile(name, "newest");
    EXPECT_EQ(QFile::permissions(name) & 0x7077, shared);
}

TEST(SafeRewrite, ASymbolicLinkIsWrittenThroughToItsTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"synced"_qs));
    const QString target = dir.filePath(u"synced/TallyvaneXL.ini"_qs);
    const QString link = dir.filePath(u"TallyvaneXL.ini"_qs);
    writeAll(target, "old");
    ASSERT_TRUE(QFile::link(target, link));
    // The temp and backup files are made beside the link's target in "synced", and the link itself
    // stays a link.
    SafeRewriteFile(link, "new");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(target), QByteArray("new"));
    EXPECT_EQ(readAll(dir.filePath(u"synced/TallyvaneXL.~ini"_qs)), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(dir.filePath(u"TallyvaneXL.~ini"_qs)));
    QByteArray seen;
    ASSERT_TRUE(ReadRewrittenFile(link, &seen));
    EXPECT_EQ(seen, QByteArray("new"));

    // A link whose target is gone: the target is made again, from its backup.
    ASSERT_TRUE(QFile::remove(target));
    // The link dangles, and the target is recreated from the target's own backup.
    EnsureFileExists(link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(target), QByteArray("old"));
}

} // namespace
