/*
 * Tests the registry emulation that keeps each key as a section of an INI file, named under its
 * root key. The first test writes through TRegistry and then reads the file raw with TMemIniFile.
 * It then reopens the key read-only to check case-insensitive paths, typed values and the
 * exception messages. The other tests cover deleting a subtree under another root key, and a root
 * key of 0.
 */
#include "platform/registry/registry.h"

#include "platform/ini/ini_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class RegistryTest : public ::testing::Test
{
protected:
    // Each test gets a fresh fixture, so every test starts from an empty temporary folder.
    QString file() const { return dir.filePath(u"registry.ini"_qs); }
    QTemporaryDir dir;
};

TEST_F(RegistryTest, KeysAreSectionsAndValuesKeepTheirType)
{
    {
        TRegistry reg(file());
        // Without the create flag, a key that is not there yet is not opened.
        EXPECT_FALSE(reg.OpenKey(u"Software\\Maker"_qs, false));
        ASSERT_TRUE(reg.OpenKey(u"Software\\Maker"_qs, true));
        EXPECT_EQ(reg.CurrentPath(), u"Software\\Maker"_qs);
        // A path without a leading backslash is appended to the open key's path.
        ASSERT_TRUE(reg.OpenKey(u"Sub Key"_qs, true)); // relative to the open key
        EXPECT_EQ(reg.CurrentPath(), u"Software\\Maker\\Sub Key"_qs);
        // The empty name is the key's default value, and GetValueNames lists it first.
        reg.WriteString(QString(), u"default"_qs);
        // The name and the value hold characters that INI syntax uses: '=', ';', a leading space
        // and CR LF. They must come back unchanged.
        reg.WriteString(u"a=b;%"_qs, u" spaced, text\r\n"_qs);
        reg.WriteExpandString(u"Path"_qs, u"%HOME%/x"_qs);
        reg.WriteInteger(u"Count"_qs, -1);
        reg.WriteBool(u"On"_qs, true);
        reg.CloseKey();
    }
    const TMemIniFile raw(file());
    // A 32-bit -1 is stored as its hex bits, 0xffffffff, behind a "dword:" type prefix.
    EXPECT_EQ(raw.ReadString(u"HKEY_CURRENT_USER\\Software\\Maker\\Sub Key"_qs, u"Count"_qs, QString()),
              u"dword:ffffffff"_qs);
    // Opening a nested key also creates a section for each parent key.
    EXPECT_TRUE(raw.SectionExists(u"HKEY_CURRENT_USER\\Software"_qs));

    TRegistry reg(file());
    // A leading backslash and different letter case still find the key.
    ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\software\\MAKER\\sub key"_qs));
    EXPECT_EQ(reg.ReadString(QString()), u"default"_qs);
    EXPECT_EQ(reg.ReadString(u"a=b;%"_qs), u" spaced, text\r\n"_qs);
    EXPECT_EQ(reg.ReadString(u"Path"_qs), u"%HOME%/x"_qs);
    EXPECT_EQ(reg.GetDataType(u"Path"_qs), rdExpandString);
    EXPECT_EQ(reg.ReadInteger(u"Count"_qs), -1);
    EXPECT_TRUE(reg.ReadBool(u"On"_qs));
    // A missing value reads as an empty string, while ReadInteger on a missing value throws.
    EXPECT_EQ(reg.ReadString(u"Missing"_qs), QString());
    EXPECT_EQ(reg.GetValueNames(), QStringList({QString(), u"a=b;%"_qs, u"Path"_qs, u"Count"_qs, u"On"_qs}));
    const struct {
        std::function<void()> call;
        const char *message;
    } failures[] = {
        {[&] { reg.ReadString(u"Count"_qs); }, "Invalid data type for 'Count'"},
        {[&] { reg.ReadInteger(u"Path"_qs); }, "Invalid data type for 'Path'"},
        {[&] { reg.ReadInteger(u"Missing"_qs); }, "Failed to get data for 'Missing'"},
        {[&] { reg.WriteInteger(u"Count"_qs, 2); }, "Failed to set data for 'Count'"},
    };
    for (const auto &f : failures) {
        try {
            f.call();
            ADD_FAILURE() << f.message;
        } catch (const ERegistryException &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(f.message));
        }
    }
}

TEST_F(RegistryTest, DeleteKeyTakesItsSubkeys)
{
    TRegistry reg(file());
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.CreateKey(u"A\\B\\C"_qs));
    ASSERT_TRUE(reg.CreateKey(u"A\\D"_qs));
    ASSERT_TRUE(reg.OpenKey(u"A"_qs, false));
    EXPECT_EQ(reg.GetKeyNames(), QStringList({u"B"_qs, u"D"_qs}));
    // The path is relative to the open key "A", and removing "B" also removes its subkey "C".
    EXPECT_TRUE(reg.DeleteKey(u"B"_qs));
    EXPECT_FALSE(reg.KeyExists(u"B\\C"_qs));
    EXPECT_FALSE(reg.DeleteKey(u"B"_qs));
    EXPECT_EQ(reg.GetKeyNames(), QStringList({u"D"_qs}));
    reg.CloseKey();
    // Keys under HKEY_LOCAL_MACHINE are not visible from HKEY_CURRENT_USER.
    reg.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_FALSE(reg.KeyExists(u"A"_qs));
}

TEST_F(RegistryTest, AnInvalidRootOpensNothing)
{
    TRegistry reg(file());
    // With root 0, OpenKey only returns false, but CreateKey and WriteString throw.
    reg.SetRootKey(0);
    EXPECT_FALSE(reg.OpenKey(u"X"_qs, true));
    EXPECT_THROW(reg.CreateKey(u"X"_qs), ERegistryException);
    EXPECT_FALSE(reg.OpenKey(u"X"_qs, false));
    EXPECT_THROW(reg.WriteString(u"v"_qs, u"x"_qs), ERegistryException);
}

} // namespace
