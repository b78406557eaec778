/*
 * Plays sounds by handing each request either to an installed sink or to one player that is
 * created on first use as a child of the application object. Aliases become theme sound names
 * through a fixed table. The theme lookup walks the theme folders and their index.theme
 * inheritance, tries a fallback theme, and shortens the name at its last dash until a file turns
 * up. The sink and the player pointer are function-local statics that all entry points share.
 */
#include "platform/sound/sound.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QSettings>
#include <QSoundEffect>
#include <QUrl>

#include <memory>

namespace {

const QString kFallbackTheme = QStringLiteral("freedesktop");

// The one player: a sound replaces the one before it, so only the latest request owns the output.
class SoundPlayer : public QObject
{
public:
    explicit SoundPlayer(QObject *parent) : QObject(parent) {}

    void Play(const QString &fileName)
    {
        // Stopping first means a request that ends in silence still cuts off the sound before it.
        Stop();
        if (fileName.isEmpty() || !QFileInfo(fileName).isReadable())
            return;
        // Without an output device, nothing is created.
        if (QMediaDevices::defaultAudioOutput().isNull())
            return;
        const QUrl url = QUrl::fromLocalFile(fileName);
        // The suffix test ignores case, so "WAV" counts too. Every other suffix goes through a
        // QMediaPlayer with its own QAudioOutput, and all of these are children of the player.
        if (QFileInfo(fileName).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0) {
            fEffect = new QSoundEffect(this);
            fEffect->setSource(url);
            // Loading is asynchronous: the sound starts once it is decoded; a file it cannot decode stays silent.
            fEffect->play();
            return;
        }
        fOutput = new QAudioOutput(this);
        fPlayer = new QMediaPlayer(this);
        fPlayer->setAudioOutput(fOutput);
        fPlayer->setSource(url);
        fPlayer->play();
    }

    // deleteLater leaves the destruction to the event loop. The pointers are cleared at once so
    // the next Play starts from nothing.
    void Stop()
    {
        if (fEffect) {
            fEffect->stop();
            fEffect->deleteLater();
        }
        if (fPlayer) {
            fPlayer->stop();
            fPlayer->deleteLater();
        }
        if (fOutput)
            fOutput->deleteLater();
        fEffect = nullptr;
        fPlayer = nullptr;
        fOutput = nullptr;
    }

private:
    // QPointer clears itself if the object is destroyed some other way, for example together with
    // its parent.
    QPointer<QSoundEffect> fEffect;
    QPointer<QMediaPlayer> fPlayer;
    QPointer<QAudioOutput> fOutput;
};

SoundPlayer *player()
{
    // Before a QCoreApplication exists this stays null, and playToDevice does nothing. If the
    // player is ever destroyed, the next call makes a new one.
    static QPointer<SoundPlayer> p;
    if (!p && QCoreApplication::instance())
        p = new SoundPlayer(QCoreApplication::instance());
    return p;
}

void playToDevice(const TSoundRequest &request)
{
    if (SoundPlayer *p = player())
        p->Play(request.FileName);
}

TSoundSink &sink()
{
    // An empty function here means requests go to the device player.
    static TSoundSink s;
    return s;
}

void send(const TSoundRequest &request)
{
    // Sounds are a courtesy: nothing that goes wrong here may reach the caller.
    try {
        // The catch also covers exceptions thrown by an installed sink.
        if (sink())
            sink()(request);
        else
            playToDevice(request);
    } catch (...) {
    }
}

QString dataHome()
{
    const QByteArray env = qgetenv("XDG_DATA_HOME");
    if (!env.isEmpty())
        return QFile::decodeName(env);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString configHome()
{
    const QByteArray env = qgetenv("XDG_CONFIG_HOME");
    if (!env.isEmpty())
        return QFile::decodeName(env);
    return QDir::homePath() + QStringLiteral("/.config");
}

// The index of a theme: its sub-folders and the themes it inherits from.
struct ThemeIndex
{
    QStringList Folders;
    QStringList Inherits;
};

// Every base folder that holds the theme adds a root, in the order of SoundThemeFolders. Only the
// first index.theme found supplies Folders and Inherits. The result is true when any root exists,
// even one without an index.
bool readIndex(const QString &theme, ThemeIndex *index, QStringList *roots)
{
    bool found = false;
    for (const QString &base : SoundThemeFolders()) {
        const QString root = base + QLatin1Char('/') + theme;
        if (!QFileInfo(root).isDir())
            continue;
        roots->append(root);
        const QString file = root + QStringLiteral("/index.theme");
        if (!found && QFileInfo(file).isFile()) {
            QSettings ini(file, QSettings::IniFormat);
            ini.beginGroup(QStringLiteral("Sound Theme"));
            // The value is split at commas and each part trimmed, so "stereo, mono" gives
            // ["stereo", "mono"]. An unquoted list may come back as a QStringList instead, and its
            // toString is empty, which is why the second read is needed.
            const auto list = [&](const char *key) {
                QStringList out;
                for (const QString &s : ini.value(QLatin1String(key)).toString().split(QLatin1Char(','),
                                                                                        Qt::SkipEmptyParts))
                    out.append(s.trimmed());
                // QSettings may already have split the value at its commas.
                if (out.isEmpty())
                    for (const QString &s : ini.value(QLatin1String(key)).toStringList())
                        out.append(s.trimmed());
                return out;
            };
            index->Folders = list("Directories");
            index->Inherits = list("Inherits");
            found = true;
        }
    }
    return !roots->isEmpty();
}

QString findInTheme(const QString &name, const QString &theme, QStringList &visited)
{
    // visited stops inheritance cycles. Rejecting "/" and a leading "." keeps the theme a single
    // folder name below each base folder.
    if (theme.isEmpty() || visited.contains(theme) || theme.contains(QLatin1Char('/')) || theme.startsWith(u'.'))
        return QString();
    visited.append(theme);
    ThemeIndex index;
    QStringList roots;
    if (readIndex(theme, &index, &roots)) {
        QStringList folders = index.Folders;
        folders.append(QString()); // sounds may also sit in the theme's own folder
        // The search order is root, then sub-folder, then extension (oga, ogg, wav); the first
        // existing file wins.
        for (const QString &root : roots)
            for (const QString &folder : folders)
                for (const char *ext : {"oga", "ogg", "wav"}) {
                    const QString path = (folder.isEmpty() ? root : root + QLatin1Char('/') + folder) +
                                         QLatin1Char('/') + name + QLatin1Char('.') + QLatin1String(ext);
                    if (QFileInfo(path).isFile())
                        return path;
                }
    }
    // Parents are searched depth first, only after every root of this theme. Inherits is empty
    // when no index was read.
    for (const QString &parent : index.Inherits) {
        const QString f = findInTheme(name, parent, visited);
        if (!f.isEmpty())
            return f;
    }
    return QString();
}

} // namespace

TSoundSink SetSoundSink(TSoundSink s)
{
    // The old sink is moved out so the caller can put it back later.
    TSoundSink previous = std::move(sink());
    sink() = std::move(s);
    return previous;
}

QString SoundNameOfAlias(const QString &Alias)
{
    static const struct {
        const char *alias;
        const char *name;
    } table[] = {
        {"SystemAsterisk", "dialog-information"}, {"SystemQuestion", "dialog-question"},
        {"SystemHand", "dialog-error"},           {"SystemExit", "service-logout"},
        {"SystemStart", "service-login"},         {"SystemExclamation", "dialog-warning"},
        {".Default", "bell"},
    };
    // The comparison ignores case: "systemhand" finds "dialog-error".
    for (const auto &row : table)
        if (Alias.compare(QLatin1String(row.alias), Qt::CaseInsensitive) == 0)
            return QLatin1String(row.name);
    return QString();
}

QStringList SoundThemeFolders()
{
    // The user's folder comes first. Without XDG_DATA_DIRS, the two default system folders follow
    // it.
    QStringList out{dataHome() + QStringLiteral("/sounds")};
    QByteArray dirs = qgetenv("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = "/usr/local/share:/usr/share";
    for (const QString &d : QFile::decodeName(dirs).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        out.append(d + QStringLiteral("/sounds"));
    return out;
}

QString CurrentSoundThemeName()
{
    // gtk-4.0 is checked before gtk-3.0. A file that exists but has an empty name is skipped.
    for (const char *folder : {"gtk-4.0", "gtk-3.0"}) {
        const QString file = configHome() + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/settings.ini");
        if (!QFileInfo(file).isFile())
            continue;
        QSettings ini(file, QSettings::IniFormat);
        const QString name = ini.value(QStringLiteral("Settings/gtk-sound-theme-name")).toString().trimmed();
        if (!name.isEmpty())
            return name;
    }
    return kFallbackTheme;
}

QString FindThemeSound(const QString &SoundName, const QString &ThemeName)
{
    QString name = SoundName;
    while (!name.isEmpty()) {
        // Each candidate name is tried in the given theme and then in the fallback theme.
        for (const QString &theme : {ThemeName, kFallbackTheme}) {
            QStringList visited;
            const QString f = findInTheme(name, theme, visited);
            if (!f.isEmpty())
                return f;
        }
        const int dash = name.lastIndexOf(QLatin1Char('-'));
        // "dialog-question" becomes "dialog", then empty, and the loop ends. A name whose only
        // dash is at index 0 ends the loop at once.
        name = dash > 0 ? name.left(dash) : QString();
    }
    return QString();
}

void PlaySoundAlias(const QString &Alias)
{
    TSoundRequest r;
    r.Alias = Alias;
    // A failed lookup still sends the request with the alias and no file, so a recording sink sees
    // it.
    try {
        r.SoundName = SoundNameOfAlias(Alias);
        if (!r.SoundName.isEmpty())
            r.FileName = FindThemeSound(r.SoundName);
    } catch (...) {
        r.FileName.clear();
    }
    send(r);
}

void PlaySoundFile(const QString &FileName)
{
    TSoundRequest r;
    r.FileName = FileName;
    send(r);
}

void StopSound()
{
    // With a sink installed nothing is stopped, because requests never reached the player.
    if (!sink())
        if (SoundPlayer *p = player())
            p->Stop();
}
