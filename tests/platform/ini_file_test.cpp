/*
 * Tests TIniFile and TMemIniFile on files in a temporary folder. Reads follow profile rules:
 * section and key names match in any case, the first entry wins, and a missing or unparsable value
 * gives the caller's default. Rewrites keep every line they did not change, including comments,
 * key spelling, line endings and encoding. The fixture's put and get move raw bytes, so each test
 * lays down exact bytes, runs an ini object, writes through UpdateFile or by letting the object go
 * out of scope, and then compares bytes or reads again with a fresh reader. Failure cases check
 * that UpdateFile throws and that the old file stays readable.
 */
#include "platform/ini/ini_file.h"
#include "platform/ini/safe_rewrite.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class IniFileTest : public ::testing::Test
{
protected:
    // Every file lives in the QTemporaryDir, which is removed together with the fixture.
    QString path(const QString &name = QStringLiteral("settings.ini")) const { return dir.filePath(name); }

    // Writes bytes unchanged, so a test controls line endings, BOM and encoding exactly; a failing
    // ASSERT here returns only from put.
    void put(const QByteArray &bytes, const QString &name = QStringLiteral("settings.ini")) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray get(const QString &name = QStringLiteral("settings.ini")) const
    {
        QFile f(path(name));
        // "<missing>" makes a file that cannot be opened fail the byte comparisons visibly instead
        // of comparing as empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
};

// CRLF endings, a comment line, key names with spaces and &, spaces around = with a trailing
// space, and a quoted value containing a comma.
const QByteArray kWindowsFile = "; written on Windows\r\n"
                                "[Main]\r\n"
                                "Style File=C:\\Styles\\StyleSets.ini\r\n"
                                "Show & Tell = 1 \r\n"
                                "Margins=0.5,0.5,1,1\r\n"
                                "\r\n"
                                "[dlgAdvOpen]\r\n"
                                "Top=100\r\n"
                                "Quoted=\"a, b\"\r\n";

TEST_F(IniFileTest, RewriteKeepsOtherSectionsCommentsAndKeySpelling)
{
    put(kWindowsFile);
    {
        TIniFile ini(path());
        // The names are given in a different case: the value is replaced in place under the file's
        // spelling "Style File", New Key goes at the end of [Main] before its blank line, and
        // [Added] goes at the end of the file, all with CRLF.
        ini.WriteString(QStringLiteral("MAIN"), QStringLiteral("style file"), QStringLiteral("/home/x/Sets.ini"));
        ini.WriteInteger(QStringLiteral("main"), QStringLiteral("New Key"), 7);
        ini.WriteBool(QStringLiteral("Added"), QStringLiteral("Flag"), true);
        ini.UpdateFile();
    }
    EXPECT_EQ(get(), QByteArray("; written on Windows\r\n"
                                "[Main]\r\n"
                                "Style File=/home/x/Sets.ini\r\n"
                                "Show & Tell = 1 \r\n"
                                "Margins=0.5,0.5,1,1\r\n"
                                "New Key=7\r\n"
                                "\r\n"
                                "[dlgAdvOpen]\r\n"
                                "Top=100\r\n"
                                "Quoted=\"a, b\"\r\n"
                                "[Added]\r\n"
                                "Flag=1\r\n"));
}

TEST_F(IniFileTest, ReadsWithProfileSemantics)
{
    // Empty= ends up in [dlgAdvOpen], and the second [MAIN] repeats Style File so that the test
    // can show the first value wins.
    put(kWindowsFile + "Empty=\r\n[MAIN]\r\nStyle File=shadowed\r\n");
    const TMemIniFile ini(path());
    EXPECT_EQ(ini.ReadString(u"main"_qs, u"STYLE FILE"_qs, u"def"_qs), u"C:\\Styles\\StyleSets.ini"_qs);
    // Both the name and the value are trimmed, so "Show & Tell = 1 " reads as "1".
    EXPECT_EQ(ini.ReadString(u"Main"_qs, u"show & tell"_qs, u""_qs), u"1"_qs);
    EXPECT_EQ(ini.ReadString(u"Main"_qs, u"Margins"_qs, u""_qs), u"0.5,0.5,1,1"_qs);
    EXPECT_EQ(ini.ReadString(u"dlgAdvOpen"_qs, u"Quoted"_qs, u""_qs), u"\"a, b\""_qs);
    // A key that is present with no value reads as empty, not as the default.
    EXPECT_EQ(ini.ReadString(u"dlgAdvOpen"_qs, u"Empty"_qs, u"def"_qs), QString());
    EXPECT_EQ(ini.ReadString(u"dlgAdvOpen"_qs, u"Missing"_qs, u"def"_qs), u"def"_qs);
    EXPECT_EQ(ini.ReadString(u"Nowhere"_qs, u"Top"_qs, u"def"_qs), u"def"_qs);
    EXPECT_TRUE(ini.SectionExists(u"DLGADVOPEN"_qs));
    EXPECT_TRUE(ini.ValueExists(u"dlgadvopen"_qs, u"top"_qs));
    EXPECT_FALSE(ini.ValueExists(u"Main"_qs, u"Top"_qs));
    // The repeated [MAIN] does not appear as a section of its own, and section names keep their
    // first spelling.
    EXPECT_EQ(ini.ReadSections(), QStringList({u"Main"_qs, u"dlgAdvOpen"_qs}));
    EXPECT_EQ(ini.ReadSection(u"main"_qs), QStringList({u"Style File"_qs, u"Show & Tell"_qs, u"Margins"_qs}));
    EXPECT_EQ(ini.ReadSectionValues(u"dlgAdvOpen"_qs),
              QStringList({u"Top=100"_qs, u"Quoted=\"a, b\""_qs, u"Empty="_qs}));
}

TEST_F(IniFileTest, TypedReadsFallBackToTheDefault)
{
    // Accepted: decimal, negative, $ hex and 0x hex, so $1F gives 31 and 0x10 gives 16; a word, a
    // float, a value beyond the int range, an empty value and a missing key all give -9.
    put("[S]\nDec=42\nNeg=-3\nDollar=$1F\nHex=0x10\nWord=abc\nFloat=2.5\nBig=99999999999\nEmpty=\nTwo=2\n");
    const TMemIniFile ini(path());
    const struct {
        const char *key;
        int value;
    } ints[] = {{"Dec", 42}, {"Neg", -3}, {"Dollar", 31}, {"Hex", 16}, {"Word", -9},
                {"Float", -9}, {"Big", -9}, {"Empty", -9}, {"Missing", -9}};
    for (const auto &c : ints)
        EXPECT_EQ(ini.ReadInteger(u"S"_qs, QString::fromLatin1(c.key), -9), c.value) << c.key;
    // Any nonzero integer reads as true, while a non-number returns the default whichever way it
    // points.
    EXPECT_TRUE(ini.ReadBool(u"S"_qs, u"Two"_qs, false));
    EXPECT_FALSE(ini.ReadBool(u"S"_qs, u"Missing"_qs, false));
    EXPECT_TRUE(ini.ReadBool(u"S"_qs, u"Word"_qs, true));
    EXPECT_FALSE(ini.ReadBool(u"S"_qs, u"Word"_qs, false));
    EXPECT_EQ(ini.ReadFloat(u"S"_qs, u"Float"_qs, 0), 2.5);
    EXPECT_EQ(ini.ReadFloat(u"S"_qs, u"Word"_qs, 1.25), 1.25);
}

TEST_F(IniFileTest, LineBreaksInValuesCannotPlantKeys)
{
    {
        TMemIniFile ini(path());
        ini.WriteString(u"S"_qs, u"Name"_qs, u"a\r\n[Evil]\nTop=1"_qs);
        ini.UpdateFile();
    }
    const TMemIniFile back(path());
    EXPECT_FALSE(back.SectionExists(u"Evil"_qs));
    // The \r and \n each became a space, giving two spaces after "a", so the value stays on one
    // line and plants no [Evil] section.
    EXPECT_EQ(back.ReadString(u"S"_qs, u"Name"_qs, QString()), u"a  [Evil] Top=1"_qs);
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey)
{
    // [A] and [a] are one section in any case; DeleteKey keeps the [B] header, and EraseSection
    // removes both spellings of a.
    put("[A]\nx=1\ny=2\n[B]\nz=3\n[a]\nw=4\n");
    TMemIniFile ini(path());
    ini.DeleteKey(u"b"_qs, u"Z"_qs);
    EXPECT_FALSE(ini.ValueExists(u"B"_qs, u"z"_qs));
    EXPECT_TRUE(ini.SectionExists(u"B"_qs));
    ini.EraseSection(u"a"_qs);
    EXPECT_EQ(ini.GetStrings(), QStringList({u"[B]"_qs}));
}

TEST_F(IniFileTest, TwoWritersKeepEachOthersKeys)
{
    put("[Main]\nA=0\n");
    // Two objects on one path; the test checks that the second UpdateFile does not drop the key
    // the first one wrote.
    TIniFile first(path());
    TIniFile second(path());
    first.WriteString(u"Main"_qs, u"A"_qs, u"1"_qs);
    second.WriteString(u"Other"_qs, u"B"_qs, u"2"_qs);
    first.UpdateFile();
    second.UpdateFile();
    const TMemIniFile back(path());
    EXPECT_EQ(back.ReadString(u"Main"_qs, u"A"_qs, QString()), u"1"_qs);
    EXPECT_EQ(back.ReadString(u"Other"_qs, u"B"_qs, QString()), u"2"_qs);
}

TEST_F(IniFileTest, PendingChangesAreWrittenWhenTheFileObjectGoes)
{
    {
        // The sub/dir folders do not exist yet; the pending value is written when ini is
        // destroyed, and a new file gets LF endings.
        TIniFile ini(path(u"sub/dir/new.ini"_qs));
        ini.WriteInteger(u"S"_qs, u"K"_qs, 5);
    }
    EXPECT_EQ(get(u"sub/dir/new.ini"_qs), QByteArray("[S]\nK=5\n"));
}

TEST_F(IniFileTest, EncodingsAreReadAndKept)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QByteArray rewritten; // after writing K=1 into [S]
    } cases[] = {
        {"windows-1252", QByteArray("[S]\r\nName=Caf\xE9 \x80\r\n"),
         QByteArray("[S]\r\nName=Caf\xC3\xA9 \xE2\x82\xAC\r\nK=1\r\n")},
        {"utf-8", QByteArray("[S]\nName=Caf\xC3\xA9 \xE2\x82\xAC\n"),
         QByteArray("[S]\nName=Caf\xC3\xA9 \xE2\x82\xAC\nK=1\n")},
        {"utf-8 bom", QByteArray("\xEF\xBB\xBF[S]\nName=Caf\xC3\xA9 \xE2\x82\xAC\n"),
         QByteArray("\xEF\xBB\xBF[S]\nName=Caf\xC3\xA9 \xE2\x82\xAC\nK=1\n")},
        {"utf-16le", QByteArray("\xFF\xFE[\0S\0]\0\n\0N\0a\0m\0e\0=\0C\0a\0f\0\xE9\0 \0\xAC\x20\n\0", 34),
         QByteArray("\xFF\xFE[\0S\0]\0\n\0N\0a\0m\0e\0=\0C\0a\0f\0\xE9\0 \0\xAC\x20\n\0K\0=\0001\0\n\0", 42)},
    };
    for (const Case &c : cases) {
        put(c.bytes);
        TMemIniFile ini(path());
        EXPECT_EQ(ini.ReadString(u"S"_qs, u"Name"_qs, QString()), u"Caf\u00e9 \u20ac"_qs) << c.name;
        ini.WriteInteger(u"S"_qs, u"K"_qs, 1);
        ini.UpdateFile();
        // The windows-1252 case is expected back in the same bytes as the utf-8 case with CRLF,
        // while the other cases keep their own encoding and BOM.
        EXPECT_EQ(get(), c.rewritten) << c.name;
    }
}

TEST_F(IniFileTest, DamagedFilesReadAsDefaultsAndKeepTheirLines)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        // Worked cases: "[Dlg" without its closing bracket still names Dlg, a lone CR ends a line,
        // and a key before any header belongs to no section.
        const char *top; // what "Top" of [Dlg] reads, default "d"
    } cases[] = {
        {"empty", QByteArray(), "d"},
        {"truncated line", QByteArray("[Dlg]\nTop=1"), "1"},
        {"truncated header", QByteArray("[Dl"), "d"},
        {"open header", QByteArray("[Dlg\nTop=2\n"), "2"},
        {"binary", QByteArray("\x00\xFF\xFE\x01[\x00]\n=\n==\n[]\n", 16), "d"},
        {"no sections", QByteArray("Top=3\n"), "d"},
        {"lone CR breaks", QByteArray("[Dlg]\rTop=4\r"), "4"},
    };
    for (const Case &c : cases) {
        put(c.bytes);
        TMemIniFile ini(path());
        EXPECT_EQ(ini.ReadString(u"Dlg"_qs, u"Top"_qs, u"d"_qs), QString::fromLatin1(c.top)) << c.name;
        const QStringList before = ini.GetStrings();
        ini.WriteString(u"Other"_qs, u"K"_qs, u"v"_qs);
        ini.UpdateFile();
        TMemIniFile back(path());
        // Whatever the damage, the lines that were read come back first and unchanged, and the new
        // section follows them.
        EXPECT_EQ(back.GetStrings().mid(0, before.size()), before) << c.name;
        EXPECT_EQ(back.ReadString(u"Other"_qs, u"K"_qs, QString()), u"v"_qs) << c.name;
    }
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndAFileThatCannotBeReadIsNotOverwritten)
{
    TMemIniFile missing(path(u"none.ini"_qs));
    EXPECT_TRUE(missing.ReadSections().isEmpty());

    // A folder where the file should be: it exists and cannot be read as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"blocked.ini"_qs));
    TIniFile blocked(path(u"blocked.ini"_qs));
    blocked.WriteString(u"S"_qs, u"K"_qs, u"v"_qs);
    EXPECT_THROW(blocked.UpdateFile(), EIniFileException);
    // UpdateFile threw and left the folder in place of the file untouched.
    EXPECT_TRUE(QFileInfo(path(u"blocked.ini"_qs)).isDir());
}

TEST_F(IniFileTest, OldSettingsStayReadableWhenTheFinalRenameFails)
{
    put("[Main]\nTheme=20\n");
    // The hook returns 28 at the rename step and 0 at every other step, and that number shows up
    // in the message.
    SetRewriteFaultHook([](TRewriteStep step, const QString &) { return step == TRewriteStep::RenameTemp ? 28 : 0; });
    {
        // ini lives until the end of this block, so its destructor runs only after the hook is
        // cleared.
        TIniFile ini(path());
        ini.WriteInteger(u"Main"_qs, u"Theme"_qs, 25);
        try {
            ini.UpdateFile();
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), u"Unable to rename temp file - "_qs + path(u"settings.tmp"_qs) + u" - Error 28"_qs);
        }
        SetRewriteFaultHook({});
        // The settings are still under their name as they were before the failed rewrite.
        EXPECT_TRUE(QFile::exists(path()));
        EXPECT_EQ(TMemIniFile(path()).ReadInteger(u"Main"_qs, u"Theme"_qs, 0), 20);
        // A store that must exist is left as it is.
        EnsureFileExists(path());
        EXPECT_EQ(get(), QByteArray("[Main]\nTheme=20\n"));
    }
    // The object kept its change and wrote it when it went.
    EXPECT_EQ(TMemIniFile(path()).ReadInteger(u"Main"_qs, u"Theme"_qs, 0), 25);
}

} // namespace
