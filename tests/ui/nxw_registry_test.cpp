/*
 * Checks TNXWRegistry, a registry emulation kept in a file in a temporary folder. Each test builds
 * the store on that file. A second object on the same file sees earlier writes, so the file is the
 * shared state between instances. Key paths resolve against the open key, or against the root when
 * they start with a backslash. Typed reads check the stored type and throw ERegistryException with
 * fixed messages, and the Restore calls turn those errors into defaults. Other tests cover key
 * information, recursive deletion, a read-only file, renaming and moving values and keys, and the
 * hive and remote calls, which are reported as unavailable.
 */
#include "ui/nxw_registry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace {

class NXWRegistryTest : public ::testing::Test
{
protected:
    // Every test has its own QTemporaryDir, so the store starts empty.
    QString file() const { return dir.filePath(u"registry.ini"_qs); }
    // Passes only when an ERegistryException with exactly this message is thrown. Any other
    // exception type escapes and fails the test.
    void expectError(const std::function<void()> &call, const QString &message)
    {
        try {
            call();
            ADD_FAILURE() << "no exception: " << qPrintable(message);
        } catch (const ERegistryException &e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    QTemporaryDir dir;
};

// Each step resolves against the key the step before left open. From Software\\A, "Software\\A"
// means Software\\A\\Software\\A, which does not exist, so that step fails. From Software, a
// created "Software\\A" becomes Software\\Software\\A.
TEST_F(NXWRegistryTest, KeyPathsAreRelativeToTheCurrentKeyUnlessTheyStartAtTheRoot)
{
    TNXWRegistry reg(file());
    // CurrentKey 0 means no key is open, and the path is empty.
    EXPECT_EQ(reg.CurrentKey(), 0u);
    const struct {
        const char *key;
        bool canCreate;
        bool opens;
        const char *path; // afterwards
    } steps[] = {
        {"Software", false, false, ""},
        {"Software", true, true, "Software"},
        {"A", true, true, "Software\\A"},
        {"A", true, true, "Software\\A\\A"},
        {"\\Software\\A", false, true, "Software\\A"},
        {"Missing", false, false, "Software\\A"}, // a refused open keeps the current key
        {"Software\\A", false, false, "Software\\A"},
        {"\\Software", false, true, "Software"},
        {"Software\\A", true, true, "Software\\Software\\A"},
    };
    for (const auto &s : steps) {
        EXPECT_EQ(reg.OpenKey(QString::fromLatin1(s.key), s.canCreate), s.opens) << s.key;
        EXPECT_EQ(reg.CurrentPath(), QString::fromLatin1(s.path)) << s.key;
    }
    EXPECT_NE(reg.CurrentKey(), 0u);
    reg.CloseKey();
    EXPECT_EQ(reg.CurrentKey(), 0u);
    EXPECT_EQ(reg.CurrentPath(), QString());
    EXPECT_TRUE(reg.KeyExists(u"Software\\Software\\A"_qs));
    // Key names match without regard to case.
    EXPECT_TRUE(reg.KeyExists(u"software\\a\\A"_qs));
}

// Writes one value of each kind, then reopens read-only to check the types, sizes, read-back
// values and error messages.
TEST_F(NXWRegistryTest, TypedValuesAndTheirErrors)
{
    TNXWRegistry reg(file());
    ASSERT_TRUE(reg.OpenKey(u"\\Software\\Quarnstead"_qs, true));
    const unsigned char bytes[] = {0, 1, 0xFE, 0xFF};
    reg.WriteString(u"Folder"_qs, u"C:\\Plans"_qs);
    reg.WriteString(u"Empty"_qs, QString());
    reg.WriteExpandString(u"Expand"_qs, u"%HOME%\\x"_qs);
    reg.WriteInteger(u"Count"_qs, -7);
    reg.WriteBool(u"On"_qs, true);
    reg.WriteFloat(u"Factor"_qs, 0.125);
    reg.WriteCurrency(u"Price"_qs, 12.3456);
    reg.WriteDateTime(u"When"_qs, QDateTime(QDate(2024, 2, 29), QTime(18, 0)));
    reg.WriteDate(u"Day"_qs, QDate(1899, 12, 31));
    reg.WriteTime(u"At"_qs, QTime(6, 0));
    reg.WriteBinaryData(u"Blob"_qs, bytes, sizeof bytes);
    reg.CloseKey();

    ASSERT_TRUE(reg.OpenKeyReadOnly(u"Software\\Quarnstead"_qs));
    // Sizes are bytes: "C:\\Plans" and "%HOME%\\x" are 8 characters stored as 16, so two bytes per
    // character. Factor is a double stored as 8 raw bytes, and a missing value gives rdUnknown and
    // -1.
    const struct {
        const char *name;
        TRegDataType type;
        int size;
    } infos[] = {
        {"Folder", rdString, 16},  {"Empty", rdString, 0}, {"Expand", rdExpandString, 16},
        {"Count", rdInteger, 4},   {"Factor", rdBinary, 8}, {"Blob", rdBinary, 4},
        {"Missing", rdUnknown, -1},
    };
    for (const auto &i : infos) {
        EXPECT_EQ(reg.GetDataType(QString::fromLatin1(i.name)), i.type) << i.name;
        EXPECT_EQ(reg.GetDataSize(QString::fromLatin1(i.name)), i.size) << i.name;
    }
    EXPECT_EQ(reg.ReadString(u"Folder"_qs), u"C:\\Plans"_qs);
    EXPECT_EQ(reg.ReadString(u"Expand"_qs), u"%HOME%\\x"_qs);
    // ReadString of a missing name returns an empty string, whereas ReadInteger of one throws
    // "Failed to get data".
    EXPECT_EQ(reg.ReadString(u"Missing"_qs), QString());
    EXPECT_EQ(reg.ReadInteger(u"Count"_qs), -7);
    EXPECT_TRUE(reg.ReadBool(u"On"_qs));
    EXPECT_EQ(reg.ReadFloat(u"Factor"_qs), 0.125);
    EXPECT_DOUBLE_EQ(reg.ReadCurrency(u"Price"_qs), 12.3456);
    EXPECT_EQ(reg.ReadDateTime(u"When"_qs), QDateTime(QDate(2024, 2, 29), QTime(18, 0)));
    EXPECT_EQ(reg.ReadDate(u"Day"_qs), QDate(1899, 12, 31));
    EXPECT_EQ(reg.ReadTime(u"At"_qs), QTime(6, 0));
    unsigned char back[8] = {};
    // Returns the number of bytes copied, and a buffer larger than the value is fine. A buffer of
    // 3 for 4 bytes throws, as checked below.
    EXPECT_EQ(reg.ReadBinaryData(u"Blob"_qs, back, sizeof back), 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(back), 4), QByteArray(reinterpret_cast<const char *>(bytes), 4));
    EXPECT_EQ(reg.ReadBinaryData(u"Missing"_qs, back, sizeof back), 0);

    // Reads with defaults: any registry error or an empty text gives the default.
    EXPECT_EQ(reg.RestoreString(u"Folder"_qs, u"d"_qs), u"C:\\Plans"_qs);
    EXPECT_EQ(reg.RestoreString(u"Empty"_qs, u"d"_qs), u"d"_qs);
    EXPECT_EQ(reg.RestoreString(u"Count"_qs, u"d"_qs), u"d"_qs);
    EXPECT_EQ(reg.RestoreInteger(u"Count"_qs, 3), -7);
    EXPECT_EQ(reg.RestoreInteger(u"Folder"_qs, 3), 3);
    EXPECT_EQ(reg.RestoreInteger(u"Missing"_qs, 3), 3);

    expectError([&] { reg.ReadString(u"Count"_qs); }, u"Invalid data type for 'Count'"_qs);
    expectError([&] { reg.ReadInteger(u"Folder"_qs); }, u"Invalid data type for 'Folder'"_qs);
    expectError([&] { reg.ReadInteger(u"Missing"_qs); }, u"Failed to get data for 'Missing'"_qs);
    expectError([&] { reg.ReadFloat(u"Blob"_qs); }, u"Invalid data type for 'Blob'"_qs);
    expectError([&] { reg.ReadFloat(u"Count"_qs); }, u"Invalid data type for 'Count'"_qs);
    expectError([&] { reg.ReadBinaryData(u"Blob"_qs, back, 3); }, u"Invalid data type for 'Blob'"_qs);
    expectError([&] { reg.ReadBinaryData(u"Folder"_qs, back, 8); }, u"Invalid data type for 'Folder'"_qs);
    // The key is open read-only, so writes fail; after CloseKey they fail the same way with no key
    // at all.
    expectError([&] { reg.WriteString(u"Folder"_qs, u"x"_qs); }, u"Failed to set data for 'Folder'"_qs);
    reg.CloseKey();
    expectError([&] { reg.WriteInteger(u"Count"_qs, 1); }, u"Failed to set data for 'Count'"_qs);
    // The message ends with the key name, which here is empty.
    expectError([&] { reg.CreateKey(QString()); }, u"Failed to create key "_qs);
}

// The key information counts characters and bytes. MaxSubKeyLen 10 is "Second Sub" and MaxValueLen
// 10 is "LongerName". MaxDataLen 6 is "abc" at two bytes per character.
TEST_F(NXWRegistryTest, KeyInformationAndNames)
{
    TNXWRegistry reg(file());
    ASSERT_TRUE(reg.OpenKey(u"\\K"_qs, true));
    reg.WriteString(u"Name"_qs, u"abc"_qs);
    reg.WriteInteger(u"LongerName"_qs, 1);
    EXPECT_FALSE(reg.HasSubKeys());
    EXPECT_TRUE(reg.CreateKey(u"Sub"_qs));
    EXPECT_TRUE(reg.CreateKey(u"Second Sub"_qs));
    TRegKeyInfo info;
    ASSERT_TRUE(reg.GetKeyInfo(info));
    EXPECT_EQ(info.NumSubKeys, 2);
    EXPECT_EQ(info.MaxSubKeyLen, 10);
    EXPECT_EQ(info.NumValues, 2);
    EXPECT_EQ(info.MaxValueLen, 10);
    EXPECT_EQ(info.MaxDataLen, 6);
    EXPECT_TRUE(reg.HasSubKeys());
    QStringList names{u"stale"_qs};
    // GetKeyNames clears the list first ("stale" is gone) and gives names in creation order;
    // GetValueNames works the same way.
    reg.GetKeyNames(names);
    EXPECT_EQ(names, QStringList({u"Sub"_qs, u"Second Sub"_qs}));
    reg.GetValueNames(names);
    EXPECT_EQ(names, QStringList({u"Name"_qs, u"LongerName"_qs}));
    EXPECT_TRUE(reg.DeleteValue(u"Name"_qs));
    EXPECT_FALSE(reg.ValueExists(u"Name"_qs));
    // A second delete of the same value reports false.
    EXPECT_FALSE(reg.DeleteValue(u"Name"_qs));
}

// Deletes B relative to the open \\A, together with everything under it. Sibling F and key "AB",
// which only shares a prefix, stay.
TEST_F(NXWRegistryTest, DeleteKeyTakesEverySubkey)
{
    TNXWRegistry reg(file());
    for (const char *key : {"\\A\\B\\C\\D", "\\A\\B\\E", "\\A\\F", "\\AB"})
        ASSERT_TRUE(reg.CreateKey(QString::fromLatin1(key)));
    ASSERT_TRUE(reg.OpenKey(u"\\A"_qs, false));
    EXPECT_TRUE(reg.DeleteKey(u"B"_qs));
    EXPECT_FALSE(reg.DeleteKey(u"B"_qs));
    reg.CloseKey();
    const struct {
        const char *key;
        bool exists;
    } after[] = {{"A", true}, {"A\\B", false}, {"A\\B\\C\\D", false}, {"A\\B\\E", false}, {"A\\F", true}, {"AB", true}};
    // A new instance on the same file confirms the deletion was written to the file.
    TNXWRegistry fresh(file());
    for (const auto &a : after)
        EXPECT_EQ(fresh.KeyExists(QString::fromLatin1(a.key)), a.exists) << a.key;
}

// With the file read-only, KeyExists and OpenKeyReadOnly still work. OpenKey fails even without
// create, and so do deleting and writing.
TEST_F(NXWRegistryTest, AReadOnlyStoreOpensForReadingAndItsKeysExist)
{
    {
        TNXWRegistry reg(file());
        ASSERT_TRUE(reg.OpenKey(u"\\Software\\Locked"_qs, true));
        reg.WriteString(u"Folder"_qs, u"/srv/plans"_qs);
    }
    QFile::setPermissions(file(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    TNXWRegistry reg(file());
    EXPECT_TRUE(reg.KeyExists(u"Software\\Locked"_qs));
    EXPECT_FALSE(reg.OpenKey(u"Software\\Locked"_qs, false));
    EXPECT_FALSE(reg.OpenKey(u"Software\\Other"_qs, true));
    EXPECT_FALSE(reg.DeleteKey(u"Software\\Locked"_qs));
    ASSERT_TRUE(reg.OpenKeyReadOnly(u"Software\\Locked"_qs));
    EXPECT_EQ(reg.ReadString(u"Folder"_qs), u"/srv/plans"_qs);
    expectError([&] { reg.WriteString(u"Folder"_qs, u"x"_qs); }, u"Failed to set data for 'Folder'"_qs);
}

// RenameValue does nothing when the new name already exists or the value holds zero bytes,
// whatever its type.
TEST_F(NXWRegistryTest, RenameValueWritesTheNewNameBeforeItDeletesTheOld)
{
    TNXWRegistry reg(file());
    ASSERT_TRUE(reg.OpenKey(u"\\K"_qs, true));
    reg.WriteInteger(u"Old"_qs, 42);
    reg.WriteString(u"Taken"_qs, u"t"_qs);
    reg.WriteString(u"Blank"_qs, QString());

    reg.RenameValue(u"Old"_qs, u"New"_qs);
    EXPECT_FALSE(reg.ValueExists(u"Old"_qs));
    EXPECT_EQ(reg.ReadInteger(u"New"_qs), 42);
    reg.RenameValue(u"New"_qs, u"Taken"_qs); // the new name exists: nothing happens
    EXPECT_EQ(reg.ReadInteger(u"New"_qs), 42);
    EXPECT_EQ(reg.ReadString(u"Taken"_qs), u"t"_qs);
    // A value of no bytes (the empty text) is not renamed: it stays under its old name.
    ASSERT_EQ(reg.GetDataSize(u"Blank"_qs), 0);
    reg.RenameValue(u"Blank"_qs, u"Still blank"_qs);
    EXPECT_FALSE(reg.ValueExists(u"Still blank"_qs));
    EXPECT_EQ(reg.GetDataType(u"Blank"_qs), rdString);
    reg.WriteBinaryData(u"Empty bytes"_qs, nullptr, 0);
    reg.RenameValue(u"Empty bytes"_qs, u"Renamed bytes"_qs);
    EXPECT_TRUE(reg.ValueExists(u"Empty bytes"_qs));
    EXPECT_FALSE(reg.ValueExists(u"Renamed bytes"_qs));

    // A name the registry cannot hold: the write fails and the value keeps its old name.
    const QString tooLong(16384, u'n');
    EXPECT_THROW(reg.RenameValue(u"New"_qs, tooLong), ERegistryException);
    EXPECT_EQ(reg.ReadInteger(u"New"_qs), 42);
}

// The open key, Elsewhere, stays current across the move. The copy keeps empty strings and empty
// binary values with their types, keeps the default (unnamed) value, and copies subkeys to any
// depth.
TEST_F(NXWRegistryTest, MoveKeyCopiesEveryValueAndSubkey)
{
    TNXWRegistry reg(file());
    ASSERT_TRUE(reg.OpenKey(u"\\Old"_qs, true));
    reg.WriteString(u"Text"_qs, u"t"_qs);
    reg.WriteString(u"Empty text"_qs, QString());
    reg.WriteBinaryData(u"Empty data"_qs, nullptr, 0);
    reg.WriteInteger(u"Number"_qs, 5);
    reg.WriteString(QString(), u"default"_qs);
    // Relative to \\Old, so this creates \\Old\\Sub\\Deeper.
    ASSERT_TRUE(reg.OpenKey(u"Sub\\Deeper"_qs, true));
    reg.WriteInteger(u"Depth"_qs, 2);
    ASSERT_TRUE(reg.OpenKey(u"\\Elsewhere"_qs, true));

    reg.MoveKey(u"\\Old"_qs, u"\\New"_qs, true);
    EXPECT_EQ(reg.CurrentPath(), u"Elsewhere"_qs);
    EXPECT_FALSE(reg.KeyExists(u"\\Old"_qs));
    reg.CloseKey();

    ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\New"_qs));
    QStringList names;
    reg.GetValueNames(names);
    // The unnamed default value is listed first, then the others in the order they were written.
    EXPECT_EQ(names, QStringList({QString(), u"Text"_qs, u"Empty text"_qs, u"Empty data"_qs, u"Number"_qs}));
    EXPECT_EQ(reg.ReadString(QString()), u"default"_qs);
    EXPECT_EQ(reg.GetDataType(u"Empty text"_qs), rdString);
    EXPECT_EQ(reg.GetDataType(u"Empty data"_qs), rdBinary);
    EXPECT_EQ(reg.ReadInteger(u"Number"_qs), 5);
    ASSERT_TRUE(reg.OpenKeyReadOnly(u"Sub\\Deeper"_qs));
    EXPECT_EQ(reg.ReadInteger(u"Depth"_qs), 2);
    reg.CloseKey();

    // Onto an existing key, or without deleting: the old key stays, nothing is copied over.
    ASSERT_TRUE(reg.CreateKey(u"\\Target"_qs));
    reg.MoveKey(u"\\New"_qs, u"\\Target"_qs, true);
    EXPECT_TRUE(reg.KeyExists(u"\\New"_qs));
    EXPECT_FALSE(reg.KeyExists(u"\\Target\\Sub"_qs));
    reg.MoveKey(u"\\New"_qs, u"\\Copy"_qs, false);
    EXPECT_TRUE(reg.KeyExists(u"\\New\\Sub\\Deeper"_qs));
    EXPECT_TRUE(reg.KeyExists(u"\\Copy\\Sub\\Deeper"_qs));
    // Into its own subtree it cannot go.
    reg.MoveKey(u"\\New"_qs, u"\\New\\Sub\\Inner"_qs, false);
    EXPECT_FALSE(reg.KeyExists(u"\\New\\Sub\\Inner"_qs));
}

// Remote connection and hive file operations all return false. Changing the root closes the open
// key, and keys under one root are not visible under another.
TEST_F(NXWRegistryTest, NoRemoteRegistryAndNoHives)
{
    TNXWRegistry reg(file());
    EXPECT_FALSE(reg.RegistryConnect(u"\\\\server"_qs));
    EXPECT_FALSE(reg.LoadKey(u"K"_qs, u"f"_qs));
    EXPECT_FALSE(reg.UnLoadKey(u"K"_qs));
    EXPECT_FALSE(reg.RestoreKey(u"K"_qs, u"f"_qs));
    EXPECT_FALSE(reg.ReplaceKey(u"K"_qs, u"f"_qs, u"b"_qs));
    EXPECT_FALSE(reg.SaveKey(u"K"_qs, u"f"_qs));
    EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(u"\\K"_qs, true));
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(reg.CurrentKey(), 0u);
    EXPECT_FALSE(reg.KeyExists(u"\\K"_qs));
}

} // namespace
