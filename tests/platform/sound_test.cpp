/*
 * Tests the sound layer. Aliases map to freedesktop sound names, and names are looked up in a
 * theme, its parents and the freedesktop theme under the XDG data folders. The user's theme is
 * read from the GTK settings, and requests go to a replaceable sink that the real player
 * implements. Guards swap the environment and the sink and put the old ones back.
 */
#include "platform/sound/sound.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Puts an environment variable back when the test ends.
class EnvGuard
{
public:
    // fHad is taken before qputenv, so the destructor can unset a variable that did not exist
    // instead of leaving it empty.
    EnvGuard(const char *name, const QByteArray &value) : fName(name), fOld(qgetenv(name)), fHad(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~EnvGuard()
    {
        if (fHad)
            qputenv(fName, fOld);
        else
            qunsetenv(fName);
    }

private:
    const char *fName;
    QByteArray fOld;
    bool fHad;
};

class SinkGuard
{
public:
    // SetSoundSink returns the sink it replaces. That sink is kept and put back by the destructor,
    // while the new sink appends each request to log.
    explicit SinkGuard(std::vector<TSoundRequest> *log)
        : fOld(SetSoundSink([log](const TSoundRequest &r) { log->push_back(r); }))
    {
    }
    ~SinkGuard() { SetSoundSink(fOld); }

private:
    TSoundSink fOld;
};

// Creates the parent folders first. The default bytes are the start of an Ogg page, and the ASSERT
// returns only from this helper.
void write(const QString &name, const QByteArray &bytes = "OggS")
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A data folder with a user theme "tally" (inherits "plain", holds one sound and one WAV) and a system folder with
// a "freedesktop" theme that holds "bell" and "dialog".
struct ThemeFolders
{
    QTemporaryDir dir;
    QString user() const { return dir.filePath(u"user"_qs); }
    QString system() const { return dir.filePath(u"system"_qs); }
    ThemeFolders()
    {
        // tally names plain as its parent and stereo as its only folder.
        write(user() + u"/sounds/tally/index.theme"_qs,
              "[Sound Theme]\nName=Tally\nInherits=plain\nDirectories=stereo\n\n[stereo]\nOutputProfile=stereo\n");
        write(user() + u"/sounds/tally/stereo/dialog-error.oga"_qs);
        write(user() + u"/sounds/tally/stereo/service-login.wav"_qs, "RIFF");
        write(system() + u"/sounds/plain/index.theme"_qs, "[Sound Theme]\nName=Plain\nDirectories=stereo\n");
        write(system() + u"/sounds/plain/stereo/dialog-warning.ogg"_qs);
        write(system() + u"/sounds/freedesktop/index.theme"_qs, "[Sound Theme]\nName=Default\nDirectories=stereo\n");
        write(system() + u"/sounds/freedesktop/stereo/bell.oga"_qs);
        write(system() + u"/sounds/freedesktop/stereo/dialog.oga"_qs);
        write(system() + u"/sounds/freedesktop/stereo/dialog-error.oga"_qs);
    }
};

TEST(Sound, AliasesStandForFreedesktopNames)
{
    const struct {
        const char *alias;
        const char *name;
    } cases[] = {
        {"SystemAsterisk", "dialog-information"}, {"SystemQuestion", "dialog-question"},
        {"SystemHand", "dialog-error"},           {"SystemExit", "service-logout"},
        {"SystemStart", "service-login"},         {"SystemExclamation", "dialog-warning"},
        {".Default", "bell"},                     {"systemhand", "dialog-error"},
        {"SystemNotify", ""},                     {"", ""},
    };
    // The table shows that lookup ignores case ("systemhand") and that an unknown or empty alias
    // gives an empty name.
    for (const auto &c : cases)
        EXPECT_EQ(SoundNameOfAlias(QLatin1String(c.alias)), QLatin1String(c.name)) << c.alias;
}

TEST(Sound, NamesAreFoundInTheThemeItsParentsAndFreedesktop)
{
    ThemeFolders t;
    const EnvGuard home("XDG_DATA_HOME", QFile::encodeName(t.user()));
    const EnvGuard dirs("XDG_DATA_DIRS", QFile::encodeName(t.system()));
    const QString u = t.user() + u"/sounds/"_qs, s = t.system() + u"/sounds/"_qs;
    const struct {
        QString name;
        QString theme;
        QString file;
    } cases[] = {
        {u"dialog-error"_qs, u"tally"_qs, u + u"tally/stereo/dialog-error.oga"_qs},
        {u"service-login"_qs, u"tally"_qs, u + u"tally/stereo/service-login.wav"_qs},
        {u"dialog-warning"_qs, u"tally"_qs, s + u"plain/stereo/dialog-warning.ogg"_qs},  // inherited
        {u"bell"_qs, u"tally"_qs, s + u"freedesktop/stereo/bell.oga"_qs},                // the fallback theme
        {u"dialog-question"_qs, u"tally"_qs, s + u"freedesktop/stereo/dialog.oga"_qs},   // less specific name
        {u"dialog-error"_qs, u"absent"_qs, s + u"freedesktop/stereo/dialog-error.oga"_qs},
        {u"service-logout"_qs, u"tally"_qs, QString()},
        {u"dialog-error"_qs, u"../tally"_qs, s + u"freedesktop/stereo/dialog-error.oga"_qs}, // no way out of the folders
    };
    // The cases show the search order: tally's own folder, then plain through Inherits, then
    // freedesktop, where "dialog-question" falls back to the shorter "dialog". A name found
    // nowhere gives an empty path, and "../tally" is not followed to the user's tally.
    for (const auto &c : cases)
        EXPECT_EQ(FindThemeSound(c.name, c.theme), c.file) << qPrintable(c.name) << " " << qPrintable(c.theme);
}

TEST(Sound, TheUsersThemeComesFromTheGtkSettings)
{
    QTemporaryDir dir;
    const EnvGuard config("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    // With no settings file under the temporary config folder, the name is freedesktop.
    EXPECT_EQ(CurrentSoundThemeName(), u"freedesktop"_qs);
    write(dir.filePath(u"gtk-3.0/settings.ini"_qs), "[Settings]\ngtk-sound-theme-name=tally\n");
    EXPECT_EQ(CurrentSoundThemeName(), u"tally"_qs);
}

TEST(Sound, RequestsReachTheSinkWithTheFileFound)
{
    ThemeFolders t;
    const EnvGuard home("XDG_DATA_HOME", QFile::encodeName(t.user()));
    const EnvGuard dirs("XDG_DATA_DIRS", QFile::encodeName(t.system()));
    std::vector<TSoundRequest> log;
    const SinkGuard sink(&log);
    PlaySoundAlias(u"SystemHand"_qs);
    PlaySoundAlias(u"SystemExit"_qs); // the theme lacks it: silence
    PlaySoundAlias(u"Nonsense"_qs);
    PlaySoundFile(u"/tmp/point.wav"_qs);
    // All four requests reach the sink, the silent ones included, with an empty FileName where
    // nothing was found.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].SoundName, u"dialog-error"_qs);
    // The freedesktop file is expected rather than tally's own dialog-error.oga, so this request
    // is not resolved in tally.
    EXPECT_EQ(log[0].FileName, t.system() + u"/sounds/freedesktop/stereo/dialog-error.oga"_qs);
    EXPECT_EQ(log[1].Alias, u"SystemExit"_qs);
    EXPECT_TRUE(log[1].FileName.isEmpty());
    EXPECT_TRUE(log[2].SoundName.isEmpty());
    EXPECT_TRUE(log[2].FileName.isEmpty());
    EXPECT_TRUE(log[3].Alias.isEmpty());
    EXPECT_EQ(log[3].FileName, u"/tmp/point.wav"_qs);
}

TEST(Sound, ASinkThatThrowsDoesNotReachTheCaller)
{
    const TSoundSink old = SetSoundSink([](const TSoundRequest &) { throw std::runtime_error("device gone"); });
    EXPECT_NO_THROW(PlaySoundFile(u"x.wav"_qs));
    EXPECT_NO_THROW(PlaySoundAlias(u".Default"_qs));
    // Reached even if an expectation above fails, since EXPECT_NO_THROW does not end the test.
    SetSoundSink(old);
}

// The real player: whatever it is given, it returns at once and plays or stays silent; a sound replaces the one
// before it.
TEST(Sound, ThePlayerReturnsAtOnceAndStaysSilentOnWhatItCannotPlay)
{
    QTemporaryDir dir;
    const QString garbage = dir.filePath(u"garbage.wav"_qs);
    write(garbage, "not a wave file at all");
    const QString ogg = dir.filePath(u"garbage.oga"_qs);
    write(ogg, "OggS but nothing after");
    // A valid tenth of a second of silence.
    QByteArray wav("RIFF");
    // 800 samples of 16-bit mono at 8000 Hz last 0.1 s and take 1600 bytes, the size written for
    // the data chunk.
    const quint32 samples = 800;
    auto put32 = [&](quint32 v) { wav.append(reinterpret_cast<const char *>(&v), 4); };
    auto put16 = [&](quint16 v) { wav.append(reinterpret_cast<const char *>(&v), 2); };
    // The RIFF size counts everything after this field: 36 header bytes plus 1600 data bytes, 1636
    // in all.
    put32(36 + samples * 2);
    wav.append("WAVEfmt ");
    // A fmt chunk of 16 bytes: PCM, one channel, 8000 Hz, 16000 bytes a second, 2 bytes a frame,
    // 16 bits a sample.
    put32(16); put16(1); put16(1); put32(8000); put32(16000); put16(2); put16(16);
    wav.append("data");
    put32(samples * 2);
    wav.append(QByteArray(samples * 2, '\0'));
    const QString good = dir.filePath(u"silence.wav"_qs);
    write(good, wav);

    // The inputs are a missing file, bytes that are no WAV, an Ogg header with nothing after it,
    // the valid silence and an empty path.
    for (const QString &f : {dir.filePath(u"missing.wav"_qs), garbage, ogg, good, QString()}) {
        QElapsedTimer t;
        t.start();
        EXPECT_NO_THROW(PlaySoundFile(f));
        EXPECT_LT(t.elapsed(), 2000) << qPrintable(f); // no waiting for the sound
        // The short wait runs the event loop, so each file replaces the one before while that one
        // may still be playing.
        QTest::qWait(20);
    }
    EXPECT_NO_THROW(PlaySoundAlias(u"SystemAsterisk"_qs));
    QTest::qWait(50);
    // Stops the alias's sound before the test ends.
    StopSound();
    QTest::qWait(20);
}

} // namespace
