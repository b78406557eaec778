/*
 * Tests TNXWDriveMapper, which turns a network path into a drive letter, in two settings. First it
 * runs against FakeConnections, an in-memory table of letters that logs every add and cancel, so
 * tests can check which letters were tried, which connections the mapper counts as its own and
 * what it reports through OnMessageEvent. Then TMountedShares is built from a mounts file and a
 * gvfs folder written into a temporary directory, and it is tested on its own and behind the
 * mapper. Each Mapper owns a fresh table, so no case sees another's connections.
 */
#include "ui/drive_mapper.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

namespace {

// The letters of a machine: what each is connected to, and what connecting a free letter answers.
struct Letters
{
    QMap<QChar, QString> connected; // letter -> remote path
    QMap<QChar, int> refusals;      // letter -> error AddConnection answers for it
    int otherError = 0;             // answered for every free letter when set
    QStringList calls;
};

// The table outlives the mapper that owns the fake, so a test can look at it after the mapper has gone.
class FakeConnections : public IDriveConnections
{
public:
    // Binds each member to the matching field of the caller's Letters, so edits made through
    // Mapper::table after the fake is handed to the mapper still reach it.
    explicit FakeConnections(Letters &letters)
        : connected(letters.connected), refusals(letters.refusals), otherError(letters.otherError),
          calls(letters.calls)
    {
    }
    QMap<QChar, QString> &connected;
    QMap<QChar, int> &refusals;
    int &otherError;
    QStringList &calls;

    // Only the first character is looked up; a free letter answers an empty string through
    // QMap::value's default.
    QString RemoteName(const QString &drive) const override { return connected.value(drive.at(0)); }
    // Logs every attempt before answering, so calls counts refused tries too. The checks run in a
    // fixed order: a connected letter answers ERROR_ALREADY_ASSIGNED even if it also has a
    // refusal, then a per-letter refusal applies, then otherError; only a letter that passes all
    // three is connected.
    int AddConnection(const QString &remote, const QString &drive) override
    {
        calls << u"add "_qs + drive + u' ' + remote;
        const QChar letter = drive.at(0);
        if (connected.contains(letter))
            return ERROR_ALREADY_ASSIGNED;
        if (refusals.contains(letter))
            return refusals.value(letter);
        if (otherError)
            return otherError;
        connected.insert(letter, remote);
        return NO_ERROR_NET;
    }
    // Logs the drive and whether force was asked, then frees the letter; it answers success even
    // for a letter that was not connected.
    int CancelConnection(const QString &drive, bool force) override
    {
        calls << u"cancel "_qs + drive + (force ? u" force"_qs : QString());
        connected.remove(drive.at(0));
        return NO_ERROR_NET;
    }
};

struct Mapper
{
    // The fake is moved into the mapper, which owns it from here on; tests reach its state only
    // through table.
    Mapper()
    {
        auto fake = std::make_unique<FakeConnections>(letters);
        mapper = std::make_unique<TNXWDriveMapper>(std::move(fake));
        // Flattens each report into caption|message|type|button bits|help|default so a test can
        // compare a whole report as one string; the result reference and the trailing pointer are
        // left untouched.
        mapper->OnMessageEvent = [this](const QString &caption, const QString &message, TMsgDlgType type,
                                        TMsgDlgButtons buttons, qint32 help, TMsgDlgBtn def, qint32 &, void *) {
            messages << caption + u'|' + message + u'|' + QString::number(type) + u'|' +
                            QString::number(buttons.ToBits()) + u'|' + QString::number(help) + u'|' +
                            QString::number(def);
        };
    }
    // Declared before mapper, so it is destroyed after it and the fake's references stay valid
    // while the mapper's destructor cancels its connections.
    Letters letters;
    Letters *table = &letters;
    std::unique_ptr<TNXWDriveMapper> mapper;
    QStringList messages;
};

// Each row starts a fresh Mapper. For "Z and Y taken" the mapper tries Z and Y, which answer
// already assigned, and gets X on the third add, so adds is 3; for "Z remembered" the refusal of Z
// costs one add before Y succeeds. A path under an existing connection comes back lower-cased as
// that letter plus the rest, with a trailing backslash.
TEST(DriveMapper, ResultsByTable)
{
    const struct {
        const char *name;
        QMap<QChar, QString> connected;
        QMap<QChar, int> refusals;
        const char *path;
        const char *result;
        int adds; // connections tried
    } cases[] = {
        // A folder of a share the user connected as S: no new connection, the rest in lower case below it.
        {"connected share", {{u'S', u"\\\\Server\\Plans"_qs}}, {}, "\\\\server\\plans\\Job 12", "s:\\job 12\\", 0},
        // A drive connected to a folder above the path counts too; one connected deeper does not.
        {"connected folder", {{u'K', u"\\\\srv\\data\\jobs\\2024"_qs}, {u'M', u"\\\\srv\\data"_qs}}, {},
         "\\\\SRV\\Data\\Jobs\\2024\\A", "k:\\a\\", 0},
        {"deeper connection", {{u'K', u"\\\\srv\\data\\jobs"_qs}}, {}, "\\\\srv\\data", "Z:", 1},
        {"prefix of a name is no folder", {{u'K', u"\\\\srv\\data"_qs}}, {}, "\\\\srv\\database\\x", "Z:", 1},
        // A new connection goes on the highest free letter.
        {"free Z", {}, {}, "\\\\srv\\plans", "Z:", 1},
        {"Z and Y taken", {{u'Z', u"\\\\a\\b"_qs}, {u'Y', u"\\\\c\\d"_qs}}, {}, "\\\\srv\\plans", "X:", 3},
        // A letter remembered for another resource is passed over like a taken one.
        {"Z remembered", {}, {{u'Z', ERROR_DEVICE_ALREADY_REMEMBERED}}, "\\\\srv\\plans", "Y:", 2},
        {"forward slashes", {{u'S', u"\\\\server\\plans"_qs}}, {}, "//server/plans/a", "s:\\a\\", 0},
    };
    for (const auto &c : cases) {
        Mapper m;
        m.table->connected = c.connected;
        m.table->refusals = c.refusals;
        EXPECT_EQ(m.mapper->MapDrive(QString::fromLatin1(c.path)), QString::fromLatin1(c.result)) << c.name;
        EXPECT_EQ(m.table->calls.size(), c.adds) << c.name;
        EXPECT_TRUE(m.messages.isEmpty()) << c.name;
        // Only a new connection is the mapper's own.
        EXPECT_EQ(m.mapper->Maps().size(), c.adds ? 1u : 0u) << c.name;
    }
}

// The second call differs only in case and a trailing backslash and gets Z back with no add. The
// third, for another share, still tries Z first; the fake answers already assigned because plans
// holds it, so specs costs two adds. Maps() keeps the path as it was first given.
TEST(DriveMapper, OwnMappingsAreReusedWhateverTheCase)
{
    Mapper m;
    EXPECT_EQ(m.mapper->MapDrive(u"\\\\srv\\plans"_qs), u"Z:"_qs);
    EXPECT_EQ(m.mapper->MapDrive(u"\\\\SRV\\Plans\\"_qs), u"Z:"_qs);
    EXPECT_EQ(m.mapper->MapDrive(u"\\\\srv\\specs"_qs), u"Y:"_qs);
    EXPECT_EQ(m.table->calls,
              QStringList({u"add Z: \\\\srv\\plans"_qs, u"add Z: \\\\srv\\specs"_qs, u"add Y: \\\\srv\\specs"_qs}));
    ASSERT_EQ(m.mapper->Maps().size(), 2u);
    EXPECT_EQ(m.mapper->Maps()[0].Path, u"\\\\srv\\plans"_qs);
}

TEST(DriveMapper, FailuresReachTheOwnerUnlessSuppressed)
{
    // With C to Z all taken, every attempt answers already assigned, so the call returns an empty
    // string and reports once; the expected report follows the field order the fixture joins.
    Mapper full;
    for (char16_t c = u'C'; c <= u'Z'; ++c)
        full.table->connected.insert(QChar(c), u"\\\\other\\share"_qs + QChar(c));
    EXPECT_EQ(full.mapper->MapDrive(u"\\\\srv\\plans"_qs), QString());
    EXPECT_EQ(full.table->calls.size(), 24); // Z down to C; A and B are never tried
    EXPECT_EQ(full.messages, QStringList({u"Map Drive Error|Error 85 mapping drive to \"\\\\srv\\plans\"|1|4|0|5"_qs}));

    Mapper refused;
    refused.table->otherError = ERROR_BAD_NET_NAME;
    EXPECT_EQ(refused.mapper->MapDrive(u"\\\\gone\\share"_qs), QString());
    EXPECT_EQ(refused.table->calls.size(), 1); // only "already assigned" moves on
    EXPECT_EQ(refused.messages.size(), 1);
    EXPECT_TRUE(refused.messages[0].startsWith(u"Map Drive Error|Error 67 mapping drive to"_qs));

    // With SuppressErrors set, the failure still returns empty but adds no report; with no handler
    // at all, the call must still return empty.
    refused.mapper->SuppressErrors = true;
    EXPECT_EQ(refused.mapper->MapDrive(u"\\\\gone\\share"_qs), QString());
    EXPECT_EQ(refused.messages.size(), 1);
    refused.mapper->SuppressErrors = false;
    refused.mapper->OnMessageEvent = nullptr;
    EXPECT_EQ(refused.mapper->MapDrive(u"\\\\gone\\share"_qs), QString());
}

TEST(DriveMapper, UnmappingCancelsOnlyItsOwnConnections)
{
    Mapper m;
    // Z is refused as remembered and S is the user's, so the mapper's own connections land on Y, X
    // and W.
    m.table->connected.insert(u'S', u"\\\\server\\plans"_qs);
    m.table->refusals.insert(u'Z', ERROR_DEVICE_ALREADY_REMEMBERED);
    EXPECT_EQ(m.mapper->MapDrive(u"\\\\srv\\a"_qs), u"Y:"_qs);
    EXPECT_EQ(m.mapper->MapDrive(u"\\\\srv\\b"_qs), u"X:"_qs);
    EXPECT_EQ(m.mapper->MapDrive(u"\\\\srv\\c"_qs), u"W:"_qs);
    m.table->calls.clear();
    // A lower-case letter with a path after it still finds X, and the cancel is forced.
    m.mapper->UnMapDrive(u"x:\\folder"_qs);
    m.mapper->UnMapDrive(u"S:"_qs);  // the user's own connection
    m.mapper->UnMapDrive(u"Z:"_qs);  // remembered for something else: never ours
    EXPECT_EQ(m.table->calls, QStringList({u"cancel X: force"_qs}));
    ASSERT_EQ(m.mapper->Maps().size(), 2u);
    m.table->calls.clear();
    // The expected calls show the remaining connections cancelled in the order they were made,
    // leaving only the user's S.
    m.mapper.reset(); // going away cancels the rest
    EXPECT_EQ(m.table->calls, QStringList({u"cancel Y: force"_qs, u"cancel W: force"_qs}));
    EXPECT_EQ(m.table->connected.keys(), QList<QChar>({u'S'}));
}

// --- the Linux side -----------------------------------------------------------------------------------------------

class MountedSharesTest : public ::testing::Test
{
protected:
    // Writes a mounts table with two cifs lines, an smb3 line whose spaces are escaped as \040,
    // two lines of other file systems and a truncated line. It also makes a gvfs folder for an smb
    // share with %20 in its name, next to an sftp one.
    MountedSharesTest()
    {
        QFile table(dir.filePath(u"mounts"_qs));
        EXPECT_TRUE(table.open(QIODevice::WriteOnly));
        table.write("proc /proc proc rw 0 0\n"
                    "//fileserver/Plans /mnt/plans cifs rw,vers=3.0 0 0\n"
                    "//fileserver/Plans/Archive /mnt/archive cifs rw 0 0\n"
                    "//nas/Shared\\040Docs /mnt/shared\\040docs smb3 rw 0 0\n"
                    "/dev/sda1 / ext4 rw 0 0\n"
                    "//broken\n");
        table.close();
        QDir(dir.path()).mkpath(u"gvfs/smb-share:server=office,share=specs%20v2,user=ann"_qs);
        QDir(dir.path()).mkpath(u"gvfs/sftp:host=elsewhere"_qs);
    }
    QString gvfs() const { return dir.filePath(u"gvfs"_qs); }
    QTemporaryDir dir;
};

// Only the cifs and smb3 lines and the smb-share folder come back, in file order and then gvfs;
// \040 and %20 are decoded, while the gvfs mount point keeps the folder name as it is on disk.
TEST_F(MountedSharesTest, ReadsCifsAndGvfsMounts)
{
    const std::vector<TMountedShare> shares = ReadMountedShares(dir.filePath(u"mounts"_qs), gvfs());
    QStringList seen;
    for (const TMountedShare &s : shares)
        seen << s.Server + u'|' + s.Share + u'|' + s.MountPoint;
    EXPECT_EQ(seen, QStringList({u"fileserver|Plans|/mnt/plans"_qs, u"fileserver|Plans/Archive|/mnt/archive"_qs,
                                 u"nas|Shared Docs|/mnt/shared docs"_qs,
                                 u"office|specs v2|"_qs + gvfs() + u"/smb-share:server=office,share=specs%20v2,user=ann"_qs}));
}

TEST_F(MountedSharesTest, ConnectsALetterWhereTheShareIsMounted)
{
    // Rows run in order against one TMountedShares, so the second row for Z finds it already
    // connected. \\fileserver\plans\archive\2023 resolves through the Plans/Archive mount rather
    // than Plans, giving /mnt/archive/2023. A share with no mount and a local path both answer
    // ERROR_BAD_NET_NAME.
    TMountedShares shares(dir.filePath(u"mounts"_qs), gvfs());
    const struct {
        const char *remote;
        const char *drive;
        int error;
        const char *local; // of the drive form "<letter>:\a.tif"
    } cases[] = {
        {"\\\\FileServer\\plans", "Z:", 0, "/mnt/plans/a.tif"},
        {"\\\\fileserver\\plans\\archive\\2023", "Y:", 0, "/mnt/archive/2023/a.tif"},
        {"//nas/shared docs/x", "X:", 0, "/mnt/shared docs/x/a.tif"},
        {"\\\\office\\Specs v2", "W:", 0, nullptr},
        {"\\\\fileserver\\plans", "Z:", ERROR_ALREADY_ASSIGNED, nullptr},
        {"\\\\fileserver\\other", "V:", ERROR_BAD_NET_NAME, nullptr},
        {"C:\\local", "V:", ERROR_BAD_NET_NAME, nullptr},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(shares.AddConnection(QString::fromLatin1(c.remote), QString::fromLatin1(c.drive)), c.error)
            << c.remote;
        if (c.local) {
            EXPECT_EQ(shares.LocalPath(QString::fromLatin1(c.drive) + u"\\a.tif"_qs), QString::fromLatin1(c.local))
                << c.remote;
        }
    }
    EXPECT_EQ(shares.LocalPath(u"w:"_qs), gvfs() + u"/smb-share:server=office,share=specs%20v2,user=ann"_qs);
    // The remote name keeps the spelling given to AddConnection, and the drive letter is matched
    // without regard to case.
    EXPECT_EQ(shares.RemoteName(u"z:"_qs), u"\\\\FileServer\\plans"_qs);
    EXPECT_EQ(shares.RemoteName(u"V:"_qs), QString());
    EXPECT_EQ(shares.LocalPath(u"V:\\a"_qs), QString());
    shares.CancelConnection(u"Z:"_qs, true);
    EXPECT_EQ(shares.RemoteName(u"Z:"_qs), QString());
}

TEST_F(MountedSharesTest, TheMapperFindsMountedSharesAndReportsOthers)
{
    TNXWDriveMapper mapper(std::make_unique<TMountedShares>(dir.filePath(u"mounts"_qs), gvfs()));
    QString message;
    mapper.OnMessageEvent = [&](const QString &, const QString &m, TMsgDlgType, TMsgDlgButtons, qint32, TMsgDlgBtn,
                                qint32 &, void *) { message = m; };
    const QString drive = mapper.MapDrive(u"\\\\fileserver\\plans\\Job 7"_qs);
    EXPECT_EQ(drive, u"Z:"_qs);
    auto &shares = static_cast<TMountedShares &>(mapper.Connections());
    // The connection maps the folder below the share too, so Job 7 appears inside the local path.
    EXPECT_EQ(shares.LocalPath(drive + u"\\plan.pdf"_qs), u"/mnt/plans/Job 7/plan.pdf"_qs);
    // A folder below it now comes through the connection the mapper made.
    EXPECT_EQ(mapper.MapDrive(u"\\\\fileserver\\plans\\Job 7\\Sheets"_qs), u"z:\\sheets\\"_qs);
    EXPECT_EQ(mapper.MapDrive(u"\\\\nowhere\\plans"_qs), QString());
    EXPECT_EQ(message, u"Error 67 mapping drive to \"\\\\nowhere\\plans\""_qs);
}

} // namespace
