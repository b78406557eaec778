#include "ui/drive_mapper.h"

namespace {

constexpr int kMaxRest = 1024;

// Paths compare in lower case, with "/" taken as "\" and a closing backslash.
QString mapKey(const QString &path)
{
    QString key = path.toLower();
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (!key.endsWith(QLatin1Char('\\')))
        key += QLatin1Char('\\');
    return key;
}

QString driveOf(QChar letter)
{
    return QString(letter) + QLatin1Char(':');
}

} // namespace

TNXWDriveMapper::TNXWDriveMapper(std::unique_ptr<IDriveConnections> connections)
    : fConnections(connections ? std::move(connections) : std::make_unique<TMountedShares>())
{
}

TNXWDriveMapper::~TNXWDriveMapper()
{
    UnMapAll();
}

QString TNXWDriveMapper::MapDrive(const QString &thePath)
{
    const QString key = mapKey(thePath);
    for (const TNXWMap &map : fMaps)
        if (mapKey(map.Path) == key)
            return driveOf(map.Drive);

    // A drive connected to the share or a folder above the path already: the rest of the path goes below it.
    for (char16_t c = u'A'; c <= u'Z'; ++c) {
        const QString remote = fConnections->RemoteName(driveOf(QChar(c)));
        if (remote.isEmpty())
            continue;
        const QString prefix = mapKey(remote);
        if (key.startsWith(prefix))
            return driveOf(QChar(c).toLower()) + key.mid(prefix.size() - 1).left(kMaxRest);
    }

    int error = ERROR_ALREADY_ASSIGNED;
    for (char16_t c = u'Z'; c >= u'C'; --c) {
        error = fConnections->AddConnection(thePath, driveOf(QChar(c)));
        // A letter remembered for another resource is as taken as one in use: claiming it as ours would later
        // cancel the user's own connection.
        if (error == ERROR_ALREADY_ASSIGNED || error == ERROR_DEVICE_ALREADY_REMEMBERED)
            continue;
        if (error == NO_ERROR_NET) {
            fMaps.push_back({QChar(c), thePath});
            return driveOf(QChar(c));
        }
        break;
    }
    if (!SuppressErrors && OnMessageEvent) {
        qint32 result = 0;
        OnMessageEvent(QStringLiteral("Map Drive Error"),
                       QStringLiteral("Error ") + QString::number(error) + QStringLiteral(" mapping drive to \"") +
                           thePath + QLatin1Char('"'),
                       mtError, TMsgDlgButtons::FromBits(4), 0, static_cast<TMsgDlgBtn>(5), result, this);
    }
    return QString();
}

void TNXWDriveMapper::UnMapDrive(const QString &theDrive)
{
    if (theDrive.isEmpty())
        return;
    const QChar letter = theDrive.at(0).toUpper();
    for (auto it = fMaps.begin(); it != fMaps.end(); ++it) {
        if (it->Drive.toUpper() == letter) {
            fConnections->CancelConnection(driveOf(it->Drive), true);
            fMaps.erase(it);
            return;
        }
    }
}

void TNXWDriveMapper::UnMapAll()
{
    for (const TNXWMap &map : fMaps)
        fConnections->CancelConnection(driveOf(map.Drive), true);
    fMaps.clear();
}
