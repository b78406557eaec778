/*
 * These tests check the conversion between version texts and a packed 32-bit number, and the
 * reading of version texts from a file. StringToVersion splits a text on commas, or on dots when
 * there are none. It turns each of up to four parts into an integer and adds it shifted to its
 * byte from the top. VersionAsString writes a packed number back as four dotted bytes. A
 * TNXWGetVersionInfo takes SetFileName and then Execute, after which FileVerNum and ProdVerNum
 * hold the file's texts. RevisionNumber asks the OnGetRevisionNumber event.
 */
#include "platform/version/version.h"
#include "platform/version/version_info.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// A version text and the packed number StringToVersion must return for it.
struct VersionCase
{
    const char *Text;
    quint32 Packed;
};

class StringToVersionTest : public testing::TestWithParam<VersionCase>
{
};

TEST_P(StringToVersionTest, PacksFourBytesFromTheTop)
{
    EXPECT_EQ(TNXWGetVersionInfo::StringToVersion(QString::fromUtf8(GetParam().Text)), GetParam().Packed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StringToVersionTest,
    testing::Values(VersionCase{"9.0.1.14", 0x0900010Eu}, VersionCase{"9,0,1,14", 0x0900010Eu},
                    VersionCase{"9.0", 0x09000000u}, VersionCase{"", 0u},
                    // 256 carries into the top byte
                    VersionCase{"1.256.0.0", 0x02000000u},
                    // a fifth part is ignored
                    VersionCase{"1.2.3.4.5", 0x01020304u},
                    // commas win: "1.2" is no integer and counts as 0
                    VersionCase{"1.2,3", 0x00030000u},
                    VersionCase{"10.0.0.0", 0x0A000000u}, VersionCase{"9.x.1.20", 0x09000114u},
                    VersionCase{"9..1.20", 0x09000114u}, VersionCase{" 9 . 0 . 1 . 20 ", 0x09000114u},
                    VersionCase{"255.255.255.255", 0xFFFFFFFFu},
                    // the top byte wraps instead of trapping
                    VersionCase{"256.0.0.1", 0x00000001u},
                    VersionCase{"99999999999.0.0.0", 0u}));

TEST(VersionAsString, IsTheInverseForPartsOfOneByte)
{
    EXPECT_EQ(TNXWGetVersionInfo::VersionAsString(0x0900010Eu), QStringLiteral("9.0.1.14"));
    EXPECT_EQ(TNXWGetVersionInfo::VersionAsString(0u), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(TNXWGetVersionInfo::VersionAsString(0xFFFFFFFFu), QStringLiteral("255.255.255.255"));
    for (const char *text : {"9.0.1.14", "10.0.0.0", "1.2.3.4", "255.0.255.0"})
        EXPECT_EQ(TNXWGetVersionInfo::VersionAsString(TNXWGetVersionInfo::StringToVersion(QString::fromLatin1(text))),
                  QString::fromLatin1(text));
}

TEST(InstanceVerNum, IsTheBuildVersionAboveTheLastOneWithoutStoredViews)
{
    const QString own = TNXWGetVersionInfo::InstanceVerNum();
    EXPECT_EQ(own, QString::fromLatin1(tvxl::VersionText));
    EXPECT_EQ(own.count(QLatin1Char('.')), 3);
    // Projects of this build must count as created after 9.0.1.20.
    EXPECT_GT(TNXWGetVersionInfo::StringToVersion(own), TNXWGetVersionInfo::StringToVersion(QStringLiteral("9.0.1.20")));
    EXPECT_EQ(TNXWGetVersionInfo::VersionAsString(TNXWGetVersionInfo::StringToVersion(own)), own);
}

TEST(Execute, AnswersTheBuildVersionForTheOwnModule)
{
    TNXWGetVersionInfo info;
    info.SetFileName(TNXWGetVersionInfo::OwnModuleFileName());
    ASSERT_FALSE(info.FileName().isEmpty());
    // Execute reads the module running this test, so its texts must equal the build's own version.
    info.Execute();
    EXPECT_EQ(info.FileVerNum(), TNXWGetVersionInfo::InstanceVerNum());
    EXPECT_EQ(info.ProdVerNum(), TNXWGetVersionInfo::InstanceVerNum());
}

TEST(Execute, LeavesTheTextsOfAFileWithoutVersionInformation)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no version here");
    f.close();

    TNXWGetVersionInfo info;
    info.SetFileName(TNXWGetVersionInfo::OwnModuleFileName());
    // Reading the own module first fills the texts, so the next Execute can show that a file
    // without version information leaves them in place.
    info.Execute();
    info.SetFileName(plain);
    info.Execute();
    // Still the texts of the previous file.
    EXPECT_EQ(info.FileVerNum(), TNXWGetVersionInfo::InstanceVerNum());
    EXPECT_EQ(info.ProdVerNum(), TNXWGetVersionInfo::InstanceVerNum());

    // A fresh object has read nothing before, so its texts stay empty.
    TNXWGetVersionInfo fresh;
    fresh.SetFileName(plain);
    fresh.Execute();
    EXPECT_TRUE(fresh.FileVerNum().isEmpty());
}

TEST(Execute, RaisesForAMissingFile)
{
    TNXWGetVersionInfo info;
    info.SetFileName(QStringLiteral("/nonexistent/folder/control.so"));
    // Only an Execute that returns normally reaches FAIL; the expected exception skips it, and its
    // message is then checked.
    try {
        info.Execute();
        FAIL() << "no exception";
    } catch (const eGetVerException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("File does not exist: /nonexistent/folder/control.so"));
    }
}

TEST(RevisionNumber, AsksTheEventWithTheFileNameElseIsEmpty)
{
    TNXWGetVersionInfo info;
    // With no event set, RevisionNumber is empty.
    EXPECT_TRUE(info.RevisionNumber().isEmpty());
    info.SetFileName(QStringLiteral("addin.xlam"));
    QString asked;
    info.OnGetRevisionNumber = [&asked](const QString &FileName, QString &Revision, void *) {
        asked = FileName;
        Revision = QStringLiteral("3.1.0.7");
    };
    EXPECT_EQ(info.RevisionNumber(), QStringLiteral("3.1.0.7"));
    EXPECT_EQ(asked, QStringLiteral("addin.xlam"));
}

} // namespace
