/*
 * Tests for the style-set file kept in `TStyleStringList`, covering load and save, normalised
 * loading, the line parsers and makers, backups, saves interrupted by injected faults, and keeping
 * the file's text encoding. Group lines read "[name]=number"; style lines start with two blanks
 * and hold "name=" followed by comma fields, the second of which is the point style. The fixture
 * gives each test a temporary directory. `TearDown` clears the rewrite fault hook, so a fault
 * injected in one test cannot reach the saves of later tests.
 */
#include "ui/style_file.h"

#include "platform/ini/safe_rewrite.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Yields an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The `ASSERT` ends only this helper when it fails; the calling test goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList lines(const TStringList &l)
{
    return l.Lines();
}

class StyleFile : public ::testing::Test
{
protected:
    // Clears any fault hook set by the test, even after a failed expectation.
    void TearDown() override { SetRewriteFaultHook({}); }
    QString path(const QString &name = QStringLiteral("StyleSets.ini")) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(StyleFile, CustomMarkerIsTwelveInMemoryAndMinusOneInTheFile)
{
    // The file writes the custom point style as -1 in the second field of a style line.
    writeBytes(path(), "[Default]=0\r\n  Default=0,0,0,1,2,1\r\n  Tag=0,-1,0,1,4,9,4,AB\r\n  Two=5,-1\r\n");
    TStyleStringList l;
    l.LoadFromFile(path());
    // After loading, -1 becomes 12 on style lines only. The group line and the Default line, which
    // have no -1 there, are unchanged.
    EXPECT_EQ(lines(l), (QStringList{"[Default]=0", "  Default=0,0,0,1,2,1", "  Tag=0,12,0,1,4,9,4,AB", "  Two=5,12"}));
    EXPECT_EQ(ReadStyleInfo(l[2], 2).PointStyle, kvpsCustom);
    // Saving writes 12 back as -1 in the file only.
    l.SaveToFile(path());
    // The file is as it was, byte for byte; the list still holds 12.
    EXPECT_EQ(readBytes(path()), "[Default]=0\r\n  Default=0,0,0,1,2,1\r\n  Tag=0,-1,0,1,4,9,4,AB\r\n  Two=5,-1\r\n");
    EXPECT_EQ(l[2], QStringLiteral("  Tag=0,12,0,1,4,9,4,AB"));
}

TEST_F(StyleFile, ReplacePointStyleTouchesStyleLinesOnly)
{
    TStyleStringList l;
    l.Append({"[G]=-1", "  A=1,-1,2", "  B=1,3,2", "  C=", "  D=7,-1,a,b,c"});
    // Only the second field of style lines changes. The group line keeps its -1, and "  C=", which
    // has no second field, is left as it is.
    l.ReplacePointStyle(-1, 12);
    EXPECT_EQ(lines(l), (QStringList{"[G]=-1", "  A=1,12,2", "  B=1,3,2", "  C=", "  D=7,12,a,b,c"}));
}

TEST_F(StyleFile, NormalisedLoadingTable)
{
    // Each case holds the file bytes, the list expected after loading and the skipped-line reports
    // expected. Worked example for renumbering: A holds 7, the highest number, so B becomes 8 and
    // C becomes 9. When the highest number is 2147483647, one more would overflow, so the lowest
    // unused numbers are taken instead: 0 and 1 are used, so A gets 2 and B gets 3. A line without
    // a number field is padded to seven fields and numbered by its position in the list, which is
    // 2 in both cases that show this.
    struct Case
    {
        const char *what;
        QByteArray file;
        QStringList expected;
        QStringList skipped;
    } cases[] = {
        {"short line keeps its text at 0 and 1, is filled and numbered from 2 on",
         "  X=5\r\n  X=5\r\n  X=5\r\n",
         {"  X=5", "  X=5", "  X=5,,,,,2,"},
         {}},
        {"styles numbered 0 get consecutive numbers above the highest",
         "[Default]=0\r\n  Default=0,0,0,1,2,1\r\n  A=0,0,0,1,4,7,4,\r\n  B=0,0,0,1,4,0,4,\r\n  C=0,0,0,1,4,0,4,x\r\n",
         {"[Default]=0", "  Default=0,0,0,1,2,1", "  A=0,0,0,1,4,7,4,", "  B=0,0,0,1,4,8,4,", "  C=0,0,0,1,4,9,4,x"},
         {}},
        {"a group's number counts for the next free number",
         "[Default]=0\r\n  Default=0,0,0,1,2,1\r\n[Walls]=20\r\n  A=0,0,0,1,4,0,4,\r\n",
         {"[Default]=0", "  Default=0,0,0,1,2,1", "[Walls]=20", "  A=0,0,0,1,4,21,4,"},
         {}},
        {"the default lines' numbers count as well",
         "[Default]=30\r\n  Default=0,0,0,1,2,31\r\n[G]=2\r\n  A=0,0,0,1,4,0,4,\r\n",
         {"[Default]=30", "  Default=0,0,0,1,2,31", "[G]=2", "  A=0,0,0,1,4,32,4,"},
         {}},
        {"at the top of the number range the lowest free number is taken",
         "[Default]=0\r\n  Default=0,0,0,1,2,1\r\n[G]=2147483647\r\n  A=0,0,0,1,4,0,4,\r\n  B=0,0,0,1,4,0,4,\r\n",
         {"[Default]=0", "  Default=0,0,0,1,2,1", "[G]=2147483647", "  A=0,0,0,1,4,2,4,", "  B=0,0,0,1,4,3,4,"},
         {}},
        {"only the default set: nothing renumbered",
         "[Default]=0\r\n  Default=0,0,0,1,2,1\r\n",
         {"[Default]=0", "  Default=0,0,0,1,2,1"},
         {}},
        {"lines of another shape are dropped and reported with their line numbers",
         "[Default]=0\r\nnot a style\r\n  Default=0,0,0,1,2,1\r\n[Open=3\r\n\r\n [One blank]=1\r\n  A=1,0,0,1,4,5\r\n",
         {"[Default]=0", "  Default=0,0,0,1,2,1", "  A=1,0,0,1,4,5,"},
         {"line 2: not a style", "line 4: [Open=3", "line 5: ", "line 6:  [One blank]=1"}},
        {"LF and CR line ends",
         "[Default]=0\n  Default=0,0,0,1,2,1\r[G]=4",
         {"[Default]=0", "  Default=0,0,0,1,2,1", "[G]=4"},
         {}},
        {"a truncated last line keeps what it has",
         "[Default]=0\r\n  Default=0,0,0,1,2,1\r\n  Wall=255,0,1",
         {"[Default]=0", "  Default=0,0,0,1,2,1", "  Wall=255,0,1,,,2,"},
         {}},
    };
    for (const Case &c : cases) {
        writeBytes(path(), c.file);
        TStyleStringList l;
        const TStyleLoadReport r = l.LoadNormalised(path());
        EXPECT_EQ(lines(l), c.expected) << c.what;
        EXPECT_EQ(r.SkippedLines, c.skipped) << c.what;
        // Every case yields at least one line, so none of them falls back to the default set.
        EXPECT_FALSE(r.DefaultSet) << c.what;
        // A message is produced exactly when some line was skipped.
        EXPECT_EQ(r.Message(path()).isEmpty(), c.skipped.isEmpty()) << c.what;
        // Loading writes nothing: the file keeps every line until the style sets are saved.
        EXPECT_EQ(readBytes(path()), c.file) << c.what;
    }
}

TEST_F(StyleFile, DefaultSetWithoutAFileOrWithoutStyles)
{
    const QStringList defaults{"[Default]=0", "  Default=0,0,0,1,2,1"};
    TStyleStringList l;
    // An empty file name and a missing file both give the two-line default set.
    EXPECT_TRUE(l.LoadNormalised(QString()).DefaultSet);
    EXPECT_EQ(lines(l), defaults);
    // The Default line reads as number 1, cross point style and fields 0, 1, 2, with no point
    // text.
    EXPECT_EQ(ReadStyleInfo(l[1], 1), (TNXWStyleInfo{1, 0, kvpsCross, 0, 1, 2, QString()}));
    // Added so the next load is seen to replace the list rather than append to it.
    l.Add(QStringLiteral("  extra=1"));
    EXPECT_TRUE(l.LoadNormalised(path(QStringLiteral("missing.ini"))).DefaultSet);
    EXPECT_EQ(lines(l), defaults);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing.ini"))));

    // An empty file and a binary one: the default set, the file untouched, and the binary lines reported.
    writeBytes(path(), QByteArray());
    TStyleLoadReport r = l.LoadNormalised(path());
    EXPECT_TRUE(r.DefaultSet);
    EXPECT_EQ(lines(l), defaults);
    // Sized with `sizeof` minus the terminator, so the embedded nul bytes stay in the array;
    // building the `QByteArray` from the pointer alone would stop at the first nul.
    static const char raw[] = "\x00\x01\xFF\xFEgarbage\x80\x81\n\x7F\x00=,,\n";
    const QByteArray binary(raw, sizeof raw - 1);
    writeBytes(path(), binary);
    r = l.LoadNormalised(path());
    EXPECT_TRUE(r.DefaultSet);
    // The binary input splits into two non-empty lines, and both are reported as skipped.
    EXPECT_EQ(r.SkippedLines.size(), 2);
    EXPECT_TRUE(r.Message(path()).contains(QStringLiteral("default style set")));
    EXPECT_EQ(readBytes(path()), binary);

    // Binary noise around valid lines: the valid lines load.
    writeBytes(path(), QByteArray("\x01\x02\r\n[Default]=0\r\n\xFF\xFE\xFD\r\n  Default=0,0,0,1,2,1\r\n"));
    r = l.LoadNormalised(path());
    // Valid lines survive among the noise, so no default set is used, and the two noise lines are
    // reported.
    EXPECT_FALSE(r.DefaultSet);
    EXPECT_EQ(lines(l), defaults);
    EXPECT_EQ(r.SkippedLines.size(), 2);
}

TEST_F(StyleFile, AFileThatExistsButCannotBeReadRaises)
{
    // A directory with the file's name exists but cannot be read as a file. The load throws
    // instead of falling back to the default set as it does for a missing file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("StyleSets.ini")));
    TStyleStringList l;
    l.Add(QStringLiteral("kept"));
    EXPECT_THROW(l.LoadNormalised(path()), Exception);
}

TEST_F(StyleFile, LookupByNumberTakesTheFirstLineOfEitherKind)
{
    TStyleStringList l;
    l.Append({"[Default]=0", "  Default=0,0,0,1,2,1", "[Walls]=7", "  Wall=255,0,1,2,3,7,4,", "  NoNumber=1", "[G]=x"});
    // Group numbers and style numbers share one lookup and the first match wins: "[Walls]=7" at
    // index 2 comes before the Wall line numbered 7 at index 3.
    EXPECT_EQ(l.IndexOfNumber(7), 2);
    EXPECT_EQ(l.IndexOfNumber(1), 1);
    EXPECT_EQ(l.IndexOfNumber(4), 4); // no number: its position
    EXPECT_EQ(l.IndexOfNumber(5), 5);
    // No line matches 99, so the lookup reports -1.
    EXPECT_EQ(l.IndexOfNumber(99), -1);
    EXPECT_EQ(l.HighestNumber(), 7);
    // An empty list has no numbers, so the highest number reads as 0.
    EXPECT_EQ(TStyleStringList().HighestNumber(), 0);
}

TEST_F(StyleFile, ReadDefaultsAndLineMakers)
{
    // The second argument is the number used when the line has none. "X=a,,b" shows the other
    // fields falling back to 0, 1 and 4.
    EXPECT_EQ(ReadStyleInfo(QStringLiteral("  Exterior Wall=255,0,1,2,3,7,4,"), 9),
              (TNXWStyleInfo{7, 255, kvpsCross, 1, 2, 3, QString()}));
    EXPECT_EQ(ReadStyleInfo(QStringLiteral("  X=a,,b"), 9), (TNXWStyleInfo{9, 0, kvpsCross, 0, 1, 4, QString()}));
    EXPECT_EQ(StyleLineNumber(QStringLiteral("[Walls]=3"), 0), 3);
    // A group number that is not numeric yields the fallback argument.
    EXPECT_EQ(StyleLineNumber(QStringLiteral("[Walls]=x"), 5), 5);
    EXPECT_EQ(StyleNameOf(StyleLineNamePart(QStringLiteral("  Exterior Wall=1"))), QStringLiteral("Exterior Wall"));
    EXPECT_EQ(StyleGroupName(StyleLineNamePart(QStringLiteral("[Walls]=3"))), QStringLiteral("Walls"));

    // The makers build lines in the same shapes the readers parse.
    EXPECT_EQ(MakeGroupLine(QStringLiteral("Walls"), 3), QStringLiteral("[Walls]=3"));
    EXPECT_EQ(MakeStyleLine(QStringLiteral("Exterior Wall"), TNXWStyleInfo{7, 255, kvpsCross, 1, 2, 3, QString()}),
              QStringLiteral("  Exterior Wall=255,0,1,2,3,7,4,"));
    // Text that would not read back is never written.
    EXPECT_FALSE(IsValidStyleName(QStringLiteral("a=b")));
    EXPECT_FALSE(IsValidStyleName(QStringLiteral("a\nb")));
    EXPECT_TRUE(IsValidStyleName(QStringLiteral("Wall, 2 hr")));
    // Point text may hold '=' but not ',', which separates fields; a name may hold ',' but not '='
    // or a line break.
    EXPECT_FALSE(IsValidPointText(QStringLiteral("A,B")));
    EXPECT_TRUE(IsValidPointText(QStringLiteral("A=B")));
    // Unsafe characters are rewritten rather than written raw. '=' in the name becomes '-', CR and
    // LF each become a blank, ',' in the point text becomes ';', and the custom point style is
    // written as 12.
    const QString bad = MakeStyleLine(QStringLiteral("Wall=Ext\r\nA"),
                                      TNXWStyleInfo{9, 1, kvpsCustom, 0, 1, 4, QStringLiteral("A,BC")});
    EXPECT_EQ(bad, QStringLiteral("  Wall-Ext  A=1,12,0,1,4,9,4,A;B"));
    EXPECT_EQ(StyleNameOf(StyleLineNamePart(bad)), QStringLiteral("Wall-Ext  A"));
    EXPECT_EQ(ReadStyleInfo(bad, 0).PointText, QStringLiteral("A;B"));
    // The '=' inside the group name becomes '-', leaving one '=', so the number still reads back
    // as 2.
    EXPECT_EQ(MakeGroupLine(QStringLiteral("a]=5"), 2), QStringLiteral("[a]-5]=2"));
    EXPECT_EQ(StyleLineNumber(MakeGroupLine(QStringLiteral("a]=5"), 2), 0), 2);
}

// A style's width reaches every cell taken off in it: it is bounded as a cell's own width is where that is read.
TEST_F(StyleFile, LineWidthIsBoundedAsACellsIs)
{
    // The width is the fourth field; it is clamped to 0–1000, and a blank or non-numeric width
    // reads as 1.
    const struct {
        const char *width;
        int read;
    } cases[] = {{"3", 3}, {"0", 0}, {"1000", 1000}, {"1001", 1000}, {"2147483647", 1000}, {"-5", 0},
                 {"-2147483648", 0}, {"", 1}, {"x", 1}};
    for (const auto &c : cases)
        EXPECT_EQ(ReadStyleInfo(QStringLiteral("  Wall=255,0,1,%1,3,7,4,").arg(QLatin1String(c.width)), 0).LineWidth,
                  c.read)
            << c.width;
}

TEST_F(StyleFile, NodesReadAndWriteLines)
{
    TStyleNode group;
    group.ReadLine(QStringLiteral("[Walls]=3"), 0);
    EXPECT_TRUE(group.IsGroup);
    EXPECT_EQ(group.Text(), QStringLiteral("Walls"));
    EXPECT_EQ(group.StyleIndex, 3);
    EXPECT_EQ(group.Line(), QStringLiteral("[Walls]=3"));
    TStyleNode style;
    // The number 9 comes from the line itself; the second argument, 5, is not used here.
    style.ReadLine(QStringLiteral("  Tag=0,12,0,1,4,9,4,AB"), 5);
    EXPECT_FALSE(style.IsGroup);
    EXPECT_EQ(style.Text(), QStringLiteral("Tag"));
    EXPECT_EQ(style.Info(), (TNXWStyleInfo{9, 0, kvpsCustom, 0, 1, 4, QStringLiteral("AB")}));
    // Writing the node back reproduces the line, custom marker 12 included.
    EXPECT_EQ(style.Line(), QStringLiteral("  Tag=0,12,0,1,4,9,4,AB"));
    // The blank test: a line without two leading blanks is a group, whatever its brackets.
    TStyleNode odd;
    odd.ReadLine(QStringLiteral(" X=4"), 6);
    EXPECT_TRUE(odd.IsGroup);
    // The number is read after the '=' even though the line has no brackets.
    EXPECT_EQ(odd.StyleIndex, 4);
}

TEST_F(StyleFile, TwoSavesLeaveOneBackupHoldingTheFirst)
{
    // Lists the directory's files in sorted order, so backups can be compared by name.
    const auto files = [&] {
        QStringList l = QDir(dir.path()).entryList(QDir::Files);
        l.sort();
        return l;
    };
    TStyleStringList l;
    l.SetDefaultStyleSet();
    l.SaveToFile(path());
    // The first save finds no earlier file, so no backup is made.
    EXPECT_EQ(files(), QStringList{"StyleSets.ini"});
    l.Add(QStringLiteral("  Second=255,12,0,1,4,2,4,Q"));
    l.SaveToFile(path());
    // The second save keeps the previous file as "StyleSets.~ini".
    EXPECT_EQ(files(), (QStringList{"StyleSets.ini", "StyleSets.~ini"}));
    EXPECT_EQ(readBytes(path(QStringLiteral("StyleSets.~ini"))), "[Default]=0\r\n  Default=0,0,0,1,2,1\r\n");
    // The 12 from the added line is written as -1.
    EXPECT_EQ(readBytes(path()), "[Default]=0\r\n  Default=0,0,0,1,2,1\r\n  Second=255,-1,0,1,4,2,4,Q\r\n");
    // One generation only: the next save replaces the backup.
    l.Add(QStringLiteral("  Third=255,0,0,1,4,3,4,"));
    l.SaveToFile(path());
    EXPECT_EQ(files(), (QStringList{"StyleSets.ini", "StyleSets.~ini"}));
    EXPECT_EQ(readBytes(path(QStringLiteral("StyleSets.~ini"))),
              "[Default]=0\r\n  Default=0,0,0,1,2,1\r\n  Second=255,-1,0,1,4,2,4,Q\r\n");
}

TEST_F(StyleFile, EncodingIsKeptAsRead)
{
    const QString name = QStringLiteral("  Caf\u00E9=1,0,0,1,4,2,4,");
    struct Case
    {
        TTextEncoding encoding;
        const char *what;
    } cases[] = {
        {TTextEncoding::Utf8, "UTF-8"},
        {TTextEncoding::Utf8Bom, "UTF-8 with BOM"},
        {TTextEncoding::Utf16LE, "UTF-16 LE"},
        {TTextEncoding::Utf16BE, "UTF-16 BE"},
        {TTextEncoding::Windows1252, "Windows-1252"},
    };
    for (const Case &c : cases) {
        // For each encoding, loading detects it, `Encoding` reports it and saving reproduces the
        // exact bytes.
        const QByteArray bytes = EncodeText(QStringLiteral("[Default]=0\r\n  Default=0,0,0,1,2,1\r\n") + name +
                                                QStringLiteral("\r\n"),
                                            c.encoding);
        writeBytes(path(), bytes);
        TStyleStringList l;
        l.LoadFromFile(path());
        EXPECT_EQ(l.Encoding(), c.encoding) << c.what;
        EXPECT_EQ(l[2], name) << c.what;
        l.SaveToFile(path());
        EXPECT_EQ(readBytes(path()), bytes) << c.what;
    }
    // A code-page file whose invalid bytes were in a dropped line would read back as UTF-8 ("\xC3\xA9" is "é" in
    // UTF-8): it is written as UTF-8 so that it reads back as it was.
    writeBytes(path(), "\xFF\r\n[Default]=0\r\n  Caf\xC3\xA9=1\r\n");
    TStyleStringList drift;
    drift.LoadNormalised(path());
    EXPECT_EQ(drift.Encoding(), TTextEncoding::Windows1252);
    // The two UTF-8 bytes are read through the code page as two separate characters.
    EXPECT_EQ(drift[1], QStringLiteral("  Caf\u00C3\u00A9=1"));
    drift.SaveToFile(path());
    TStyleStringList driftBack;
    driftBack.LoadFromFile(path());
    // Reading the saved file back gives the same lines as the list that was saved.
    EXPECT_EQ(driftBack.Lines(), drift.Lines());
    // A name the code page cannot hold switches the file to UTF-8 rather than losing it.
    writeBytes(path(), EncodeText(QStringLiteral("[Default]=0\r\n"), TTextEncoding::Windows1252));
    TStyleStringList l;
    l.LoadFromFile(path());
    // A character outside Windows-1252 is added to a file loaded in that code page.
    l.Add(QStringLiteral("  \u5EFA=1"));
    l.SaveToFile(path());
    TStyleStringList back;
    back.LoadFromFile(path());
    EXPECT_EQ(back[1], QStringLiteral("  \u5EFA=1"));
}

TEST_F(StyleFile, InterruptedSavesNeverLoseTheLibrary)
{
    // The file contents that must survive every interrupted save, either in the file or in its
    // backup.
    const QStringList v2{"[Default]=0", "  Default=0,0,0,1,2,1", "  Second=255,0,0,1,4,2,4,"};
    struct Case
    {
        TRewriteStep step;
        const char *text; // start of the error text
        bool fileKept;    // the style file still holds v2; otherwise its backup does
    } cases[] = {
        {TRewriteStep::WriteTemp, "Cannot create file", true},
        {TRewriteStep::DeleteBackup, "Unable to delete old backup file - ", true},
        {TRewriteStep::MakeBackup, "Unable to create backup file - ", true},
        {TRewriteStep::RenameTemp, "Unable to rename temp file - ", true},
    };
    for (const Case &c : cases) {
        // A fresh directory per case, so the backup left by one case cannot affect the next.
        QTemporaryDir d;
        const QString file = d.filePath(QStringLiteral("StyleSets.ini"));
        TStyleStringList l;
        l.SetDefaultStyleSet();
        l.SaveToFile(file);
        l.Add(QStringLiteral("  Second=255,0,0,1,4,2,4,"));
        l.SaveToFile(file); // file v2, backup v1
        l.Add(QStringLiteral("  Third=0,12,0,1,4,3,4,Z"));
        // The hook returns `EACCES` at the chosen step and 0, meaning go on, at every other step.
        SetRewriteFaultHook([&](TRewriteStep step, const QString &) { return step == c.step ? EACCES : 0; });
        try {
            l.SaveToFile(file);
            // Reached only if the save did not throw.
            ADD_FAILURE() << "no error at step " << int(c.step);
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().startsWith(QLatin1String(c.text))) << e.Message().toStdString();
            // Only the steps after writing the temporary file must end with the system error code.
            if (c.step != TRewriteStep::WriteTemp) {
                EXPECT_TRUE(e.Message().endsWith(QStringLiteral(" - Error %1").arg(EACCES)))
                    << e.Message().toStdString();
            }
        }
        SetRewriteFaultHook({});
        // The list is as it was before the save, custom marker included.
        EXPECT_EQ(l[3], QStringLiteral("  Third=0,12,0,1,4,3,4,Z"));
        // In every case here the file itself survives, so no load from the backup is expected.
        EXPECT_EQ(QFile::exists(file), c.fileKept) << int(c.step);
        // Whatever happened, the next load finds the library.
        TStyleStringList back;
        const TStyleLoadReport r = back.LoadNormalised(file);
        EXPECT_EQ(back.Lines(), v2) << int(c.step);
        EXPECT_EQ(r.ReadFromBackup, !c.fileKept);
        EXPECT_EQ(r.Message(file).isEmpty(), c.fileKept);
        // And the next save goes through.
        l.SaveToFile(file);
        TStyleStringList again;
        again.LoadFromFile(file);
        EXPECT_EQ(again.Count(), 4);
    }
}

TEST_F(StyleFile, RestoreCopiesTheBackupOverTheFile)
{
    const QString backup = path(QStringLiteral("backup.ini"));
    writeBytes(backup, "[Default]=0\r\n  Default=0,0,0,1,2,1\r\n  Tag=0,-1,0,1,4,9,4,AB\r\n");
    writeBytes(path(), "[Default]=0\r\n  Default=0,0,0,1,2,1\r\n");
    TStyleStringList l;
    // The backup is loaded into the list, with -1 turned into 12, and copied over the file.
    l.RestoreFromFile(path(), backup);
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l[2], QStringLiteral("  Tag=0,12,0,1,4,9,4,AB"));
    EXPECT_EQ(readBytes(path()), readBytes(backup));

    // A missing copy: the error names both files and the system's code; list and file stay as they were.
    const QByteArray before = readBytes(path());
    try {
        // With a missing backup, the error carries `ENOENT`, and both the list and the file stay
        // as they were.
        l.RestoreFromFile(path(), path(QStringLiteral("nothing.ini")));
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to copy backup file %1 to %2 - Error %3")
                                   .arg(path(QStringLiteral("nothing.ini")), path())
                                   .arg(ENOENT));
    }
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(readBytes(path()), before);

    // A failure while replacing the file carries the step's code.
    SetRewriteFaultHook([](TRewriteStep step, const QString &) { return step == TRewriteStep::MakeBackup ? EBUSY : 0; });
    try {
        l.RestoreFromFile(path(), backup);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral(" - Error %1").arg(EBUSY))) << e.Message().toStdString();
    }
}

TEST_F(StyleFile, BackupLivesBesideTheUserSettings)
{
    // The backup sits under the configuration home, in the program's own folder.
    EXPECT_TRUE(StyleBackupFileName().endsWith(QStringLiteral("/Quarnstead/Tallyvane XL/StyleSets.ini")));
    EXPECT_TRUE(StyleBackupFileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
}

} // namespace

// The factory sets: the built-in default set first, then counts, lengths and areas, each style readable as written,
// numbered once, of its own colour within its group; no area is filled solid (the plan must show through).
TEST(FactoryStyleSets, GiveDistinctReadableStylesForEveryKindAndNeverASolidArea)
{
    TStyleStringList l;
    l.SetFactoryStyleSets();
    ASSERT_GE(l.Count(), 2);
    EXPECT_EQ(l.Strings(0), QStringLiteral("[Default]=0"));
    EXPECT_EQ(l.Strings(1), QStringLiteral("  Default=255,0,0,1,2,1"));
    QStringList groups;
    QSet<int> numbers;
    QSet<QString> names;
    QMap<QString, QSet<TColor>> colours;
    QMap<QString, int> styles;
    for (int i = 0; i < l.Count(); ++i) {
        const QString line = l.Strings(i);
        const QString name = StyleLineNamePart(line);
        // The fallback -1 makes any line without a readable number count as a number, so groups
        // and styles share one set of unique numbers.
        const int number = StyleLineNumber(line, -1);
        EXPECT_FALSE(numbers.contains(number)) << line.toStdString();
        numbers.insert(number);
        if (IsBracketGroup(name)) {
            groups << StyleGroupName(name);
            continue;
        }
        ASSERT_TRUE(IsBlankStyle(name)) << line.toStdString();
        const TNXWStyleInfo s = ReadStyleInfo(line, i);
        // Safe to take the last group, because the first line is checked to be a group.
        const QString &group = groups.last();
        EXPECT_NE(s.FillStyle, 0) << "solid fill: " << line.toStdString();
        EXPECT_GE(s.FillStyle, 1) << line.toStdString();
        EXPECT_LE(s.FillStyle, 9) << line.toStdString();
        EXPECT_FALSE(colours[group].contains(s.LineColor)) << "colour repeated in its group: " << line.toStdString();
        colours[group].insert(s.LineColor);
        EXPECT_FALSE(names.contains(StyleNameOf(name))) << line.toStdString();
        names.insert(StyleNameOf(name));
        ++styles[group];
    }
    EXPECT_EQ(groups, (QStringList{"Default", "Counts", "Lengths", "Areas"}));
    for (const char *g : {"Counts", "Lengths", "Areas"})
        EXPECT_GE(styles.value(QString::fromLatin1(g)), 4) << g;
    // Loading them normalises nothing away.
    TStyleStringList loaded;
    // A round trip through bytes followed by `Normalise` must leave every line unchanged.
    loaded.LoadFromBytes(l.SaveToBytes());
    loaded.Normalise();
    EXPECT_EQ(lines(loaded), lines(l));
}
