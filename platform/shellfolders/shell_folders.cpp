/*
 * Maps each kind of shell folder to a Linux folder and builds the product's folder and
 * settings-file paths from it. The per-user kinds come from Qt's writable standard locations. The
 * two machine-wide kinds use one machine folder, taken from an environment variable or a fixed
 * default. When that folder can neither be written nor created, they fall back to a per-user
 * location.
 */
#include "platform/shellfolders/shell_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

const char kDefaultMachineDir[] = "/var/lib/quarnstead";

QString machineFolder()
{
    // A non-empty variable wins; cleanPath drops doubled and trailing separators, so "/opt/x//"
    // becomes "/opt/x".
    const QByteArray env = qgetenv("TVXL_MACHINE_DIR");
    if (!env.isEmpty())
        return QDir::cleanPath(QFile::decodeName(env));
    return QString::fromLatin1(kDefaultMachineDir);
}

// Writable now, or creatable because the nearest existing parent is writable.
bool writableFolder(const QString &path)
{
    QString p = path;
    // Walks up to the nearest existing ancestor and judges only that one. For "/var/lib/q/a" with
    // only "/var/lib" present, the answer is whether "/var/lib" is a directory with write and
    // search permission.
    while (!p.isEmpty()) {
        const QFileInfo fi(p);
        if (fi.exists())
            return fi.isDir() && ::access(QFile::encodeName(p).constData(), W_OK | X_OK) == 0;
        const QString parent = fi.absolutePath();
        // At the root, absolutePath gives the same path back, so the walk stops there.
        if (parent == p)
            break;
        p = parent;
    }
    return false;
}

QString standard(QStandardPaths::StandardLocation location)
{
    return QDir::cleanPath(QStandardPaths::writableLocation(location));
}

} // namespace

QString ShellFolderPath(TShellFolder folder)
{
    switch (folder) {
    case TShellFolder::LocalAppData:
        return standard(QStandardPaths::GenericConfigLocation);
    case TShellFolder::RoamingAppData:
        return standard(QStandardPaths::GenericDataLocation);
    case TShellFolder::Documents:
        return standard(QStandardPaths::DocumentsLocation);
    case TShellFolder::CommonAppData: {
        const QString m = machineFolder();
        // The per-user fallback means a user without rights to the machine folder still gets a
        // working path.
        return writableFolder(m) ? m : ShellFolderPath(TShellFolder::RoamingAppData);
    }
    case TShellFolder::CommonDocuments: {
        const QString m = machineFolder();
        return writableFolder(m) ? m : ShellFolderPath(TShellFolder::Documents);
    }
    }
    return QString();
}

QString ProductFolder(TShellFolder folder)
{
    return ShellFolderPath(folder) + QStringLiteral("/Quarnstead/Tallyvane XL");
}

QString UserSettingsFileName()
{
    return ProductFolder(TShellFolder::LocalAppData) + QStringLiteral("/TallyvaneXL.ini");
}

QString MachineSettingsFileName()
{
    return ProductFolder(TShellFolder::CommonAppData) + QStringLiteral("/TallyvaneXL.ini");
}
