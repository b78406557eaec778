/*
 * Checks where the shell folders resolve. The per-user ones follow the XDG variables and HOME, the
 * common ones follow TVXL_MACHINE_DIR, and each settings file sits under a fixed subpath of its
 * folder. A machine folder that cannot be made falls back to the per-user folders.
 */
#include "platform/shellfolders/shell_folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Cleaned so that a trailing or doubled slash in the variable does not spoil the comparison with
// the returned paths; an unset variable gives an empty string.
QString env(const char *name)
{
    return QDir::cleanPath(QFile::decodeName(qgetenv(name)));
}

// Restores an environment variable when the test ends.
struct EnvGuard
{
    explicit EnvGuard(const char *n) : name(n), value(qgetenv(n)) {}
    ~EnvGuard() { qputenv(name, value); }
    const char *name;
    QByteArray value;
};

TEST(ShellFolders, FollowTheXdgFoldersAndTheMachineFolder)
{
    EXPECT_EQ(ShellFolderPath(TShellFolder::LocalAppData), env("XDG_CONFIG_HOME"));
    EXPECT_EQ(ShellFolderPath(TShellFolder::RoamingAppData), env("XDG_DATA_HOME"));
    EXPECT_EQ(ShellFolderPath(TShellFolder::CommonAppData), env("TVXL_MACHINE_DIR"));
    EXPECT_EQ(ShellFolderPath(TShellFolder::CommonDocuments), env("TVXL_MACHINE_DIR"));
    EXPECT_TRUE(ShellFolderPath(TShellFolder::Documents).startsWith(env("HOME")));
    EXPECT_EQ(UserSettingsFileName(), env("XDG_CONFIG_HOME") + u"/Quarnstead/Tallyvane XL/TallyvaneXL.ini"_qs);
    EXPECT_EQ(MachineSettingsFileName(), env("TVXL_MACHINE_DIR") + u"/Quarnstead/Tallyvane XL/TallyvaneXL.ini"_qs);
}

TEST(ShellFolders, AMachineFolderThatCannotBeWrittenFallsBackToThePerUserFolders)
{
    EnvGuard guard("TVXL_MACHINE_DIR");
    QTemporaryDir dir;
    // A plain file named "file" makes "file/machine" impossible to create, since one step of that
    // path is not a folder.
    QFile blocker(dir.filePath(u"file"_qs));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("TVXL_MACHINE_DIR", QFile::encodeName(dir.filePath(u"file/machine"_qs)));
    // With the machine folder unusable, CommonAppData takes the XDG data folder and
    // CommonDocuments takes the user's Documents.
    EXPECT_EQ(ShellFolderPath(TShellFolder::CommonAppData), env("XDG_DATA_HOME"));
    EXPECT_EQ(ShellFolderPath(TShellFolder::CommonDocuments), ShellFolderPath(TShellFolder::Documents));

    // A folder that does not exist yet but can be made counts as writable.
    qputenv("TVXL_MACHINE_DIR", QFile::encodeName(dir.filePath(u"not/yet"_qs)));
    EXPECT_EQ(ShellFolderPath(TShellFolder::CommonAppData), dir.filePath(u"not/yet"_qs));
}

} // namespace
