/*
 * Turns file names stored in projects into paths on this machine. Network names go through the SMB
 * and CIFS mounts, which ReadMountedShares collects from the mount table and the GVFS folder anew
 * on every NetworkLocalPath call. TMountedShares keeps drive-letter connections in fConnections,
 * and each fixes its local path when AddConnection runs, so a letter resolves through LocalPath
 * only after it was connected. LocalFileName picks the route by the form of the name and hands the
 * result to MatchPathCase, which repairs the case of components below a part that must exist as
 * written.
 */
#include "platform/drivemap/drive_map.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The mount table writes blanks, tabs, line breaks and backslashes in octal ("\040").
QString unescapeMountField(const QByteArray &field)
{
    // Three octal digits after a backslash become one byte, so "a\040b" gives "a b"; a backslash
    // without three following characters, or followed by text that is not octal, is copied as it
    // is.
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int code = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3) {
                out.append(static_cast<char>(code));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    // The bytes are read as UTF-8 only after every escape is undone, so an escaped byte inside a
    // multi-byte character still decodes.
    return QString::fromUtf8(out);
}

bool isNetworkFileSystem(const QByteArray &type)
{
    // Only these three types count as network shares; GVFS mounts are found through their folders
    // instead.
    return type == "cifs" || type == "smb3" || type == "smbfs";
}

QStringList splitAny(const QString &path)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    // Either separator splits and empty pieces are dropped, so "a//b\c/" gives a, b and c.
    return path.split(separators, Qt::SkipEmptyParts);
}

bool startsWithParts(const QStringList &parts, const QStringList &prefix)
{
    // An empty prefix matches any list; each component is compared without case.
    if (prefix.size() > parts.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (parts.at(i).compare(prefix.at(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

QString defaultGvfsFolder()
{
    // XDG_RUNTIME_DIR wins; Qt's runtime location is used when it is unset or empty.
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime + QStringLiteral("/gvfs");
}

} // namespace

bool SplitNetworkPath(const QString &path, QString *server, QString *share, QStringList *rest)
{
    // Both leading characters must be separators, so "\\srv\data" and "//srv/data" pass while
    // "/srv/data" and "C:\data" do not.
    if (path.size() < 3 || (path.at(0) != QLatin1Char('\\') && path.at(0) != QLatin1Char('/')) ||
        (path.at(1) != QLatin1Char('\\') && path.at(1) != QLatin1Char('/')))
        return false;
    QStringList parts = splitAny(path);
    // A server alone ("\\srv") gives one part and is refused; doubled separators such as
    // "///srv//data" are dropped by splitAny and still split.
    if (parts.size() < 2)
        return false;
    *server = parts.takeFirst();
    *share = parts.takeFirst();
    *rest = parts;
    return true;
}

std::vector<TMountedShare> ParseMountTable(const QByteArray &text)
{
    std::vector<TMountedShare> shares;
    for (const QByteArray &line : text.split('\n')) {
        // simplified() collapses runs of blanks and tabs, so fields 0, 1 and 2 are source, mount
        // point and type; blanks inside a field stay as "\040" until unescaped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || !isNetworkFileSystem(fields.at(2)))
            continue;
        QString server, share;
        QStringList rest;
        if (!SplitNetworkPath(unescapeMountField(fields.at(0)), &server, &share, &rest))
            continue;
        // A share mounted from a folder inside it: that folder is what the mount point holds.
        if (!rest.isEmpty())
            share += QLatin1Char('/') + rest.join(QLatin1Char('/'));
        // For "//srv/data/proj /mnt/p cifs rw 0 0" this records server srv, share "data/proj" and
        // mount point /mnt/p.
        shares.push_back({server, share, unescapeMountField(fields.at(1))});
    }
    return shares;
}

std::vector<TMountedShare> ReadMountedShares(const QString &mountTable, const QString &gvfsFolder)
{
    std::vector<TMountedShare> shares;
    QFile table(mountTable);
    // The table of a running system is small; a bound keeps a strange file from being read without end.
    if (!mountTable.isEmpty() && table.open(QIODevice::ReadOnly))
        shares = ParseMountTable(table.read(4 << 20));
    // Mount table entries come first and GVFS ones after them.
    const QDir gvfs(gvfsFolder);
    if (!gvfsFolder.isEmpty() && gvfs.exists()) {
        for (const QString &name : gvfs.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!name.startsWith(QLatin1String("smb-share:")))
                continue;
            QString server, share;
            // mid(10) skips "smb-share:"; each key=value pair is percent-decoded and keys other
            // than server and share are ignored, so "smb-share:server=srv,share=data,user=x" gives
            // srv and data.
            for (const QString &pair : name.mid(10).split(QLatin1Char(','))) {
                const QString key = pair.section(QLatin1Char('='), 0, 0);
                const QString value = QUrl::fromPercentEncoding(pair.section(QLatin1Char('='), 1).toUtf8());
                if (key == QLatin1String("server"))
                    server = value;
                else if (key == QLatin1String("share"))
                    share = value;
            }
            // A folder lacking either key is skipped.
            if (!server.isEmpty() && !share.isEmpty())
                shares.push_back({server, share, gvfs.filePath(name)});
        }
    }
    return shares;
}

TMountedShares::TMountedShares()
    : TMountedShares(QStringLiteral("/proc/self/mounts"), defaultGvfsFolder())
{
}

TMountedShares::TMountedShares(const QString &mountTable, const QString &gvfsFolder)
    : fMountTable(mountTable), fGvfsFolder(gvfsFolder)
{
}

QString TMountedShares::RemoteName(const QString &drive) const
{
    if (drive.isEmpty())
        return QString();
    // Only the first character counts, upper-cased, so "s", "S:" and "s:\x" look up the same
    // connection; an unknown letter gives an empty remote.
    return fConnections.value(drive.at(0).toUpper()).remote;
}

QString TMountedShares::NetworkLocalPath(const QString &remote) const
{
    QString server, share;
    QStringList rest;
    if (!SplitNetworkPath(remote, &server, &share, &rest))
        return QString();
    // The mount that holds the most of the path wins (a share and a folder of it may both be mounted).
    const TMountedShare *best = nullptr;
    // Any matching mount beats the start value; a later one replaces the best only when strictly
    // deeper, so of equal depths the first listed stays.
    qsizetype bestDepth = -1;
    const std::vector<TMountedShare> shares = ReadMountedShares(fMountTable, fGvfsFolder);
    const QStringList wanted = QStringList{share} + rest;
    // best points into shares, which lives until the function returns.
    for (const TMountedShare &m : shares) {
        const QStringList mounted = splitAny(m.Share);
        if (m.Server.compare(server, Qt::CaseInsensitive) != 0 || !startsWithParts(wanted, mounted))
            continue;
        if (mounted.size() > bestDepth) {
            best = &m;
            bestDepth = mounted.size();
        }
    }
    if (!best)
        return QString();
    // The components beyond the best mount's depth are appended: with data at /mnt/d and data/proj
    // at /mnt/p, "//srv/data/proj/a.tif" gives wanted [data, proj, a.tif], /mnt/p holds two of
    // them and wins, giving /mnt/p/a.tif.
    QString local = best->MountPoint;
    for (qsizetype i = bestDepth; i < wanted.size(); ++i)
        local += QLatin1Char('/') + wanted.at(i);
    return local;
}

int TMountedShares::AddConnection(const QString &remote, const QString &drive)
{
    if (drive.isEmpty())
        return ERROR_BAD_NET_NAME;
    const QChar letter = drive.at(0).toUpper();
    // The letter is checked before the mounts are read, so a letter in use is refused even when
    // the path is not mounted.
    if (fConnections.contains(letter))
        return ERROR_ALREADY_ASSIGNED;
    // The local path is resolved once and stored; a share unmounted or mounted elsewhere later is
    // not noticed by LocalPath.
    const QString local = NetworkLocalPath(remote);
    if (local.isEmpty())
        return ERROR_BAD_NET_NAME;
    fConnections.insert(letter, {remote, local});
    return NO_ERROR_NET;
}

int TMountedShares::CancelConnection(const QString &drive, bool)
{
    // The force flag is not used; a letter without a connection gives ERROR_BAD_NET_NAME.
    if (drive.isEmpty() || !fConnections.remove(drive.at(0).toUpper()))
        return ERROR_BAD_NET_NAME;
    return NO_ERROR_NET;
}

QString TMountedShares::LocalPath(const QString &drivePath) const
{
    // Only the "X:" form is taken; the first character is looked up without being checked for a
    // letter.
    if (drivePath.size() < 2 || drivePath.at(1) != QLatin1Char(':'))
        return QString();
    const auto it = fConnections.constFind(drivePath.at(0).toUpper());
    if (it == fConnections.constEnd())
        return QString();
    QString local = it->local;
    // "Z:\plans\a.tif" with Z at /mnt/d gives /mnt/d/plans/a.tif; "Z:" alone gives /mnt/d.
    for (const QString &part : splitAny(drivePath.mid(2)))
        local += QLatin1Char('/') + part;
    return local;
}

QString MatchPathCase(const QString &localPath, const QString &fixedPrefix)
{
    if (localPath.isEmpty())
        return QString();
    // An existing path is returned unchanged before any folder is listed.
    if (QFileInfo::exists(localPath))
        return localPath;
    QString prefix = fixedPrefix;
    // A fixedPrefix that does not begin localPath is ignored; the fixed part is then the root for
    // an absolute path and nothing for a relative one, which starts from the current folder.
    if (prefix.isEmpty() || !localPath.startsWith(prefix))
        prefix = localPath.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    // A fixed part that is not a folder, such as a mount point that is gone, ends the search with
    // empty.
    if (!prefix.isEmpty() && !QFileInfo(prefix).isDir())
        return QString();
    QString path = prefix;
    const QStringList parts = localPath.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // The joining keeps a slash from being doubled after the root prefix "/".
        const QString joined = path.isEmpty() ? part
                               : path.endsWith(QLatin1Char('/')) ? path + part
                                                                 : path + QLatin1Char('/') + part;
        // "." and ".." are kept as written; a component that exists in its own case needs no
        // listing.
        if (part == QLatin1String(".") || part == QLatin1String("..") || QFileInfo::exists(joined)) {
            path = joined;
            continue;
        }
        const QDir folder(path.isEmpty() ? QStringLiteral(".") : path);
        QString found;
        int matches = 0;
        // Names are compared one by one: a name pattern would give its own meaning to "*", "?" and "[".
        for (const QString &entry : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                     QDir::System)) {
            if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                found = entry;
                // A second match means entries differ only in case ("A.tif" and "a.tif" when
                // "a.TIF" is wanted), which cannot be told apart, so nothing is returned.
                if (++matches > 1)
                    return QString();
            }
        }
        if (matches != 1)
            return QString();
        path = path.isEmpty() ? found
               : path.endsWith(QLatin1Char('/')) ? path + found
                                                 : path + QLatin1Char('/') + found;
    }
    // "." and ".." were never tested, so the whole path is checked once more.
    return QFileInfo::exists(path) ? path : QString();
}

QString LocalFileName(const QString &storedName, const TMountedShares *connections)
{
    if (storedName.isEmpty() || storedName.contains(QChar(0)))
        return QString();
    QString name = storedName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString local;
    QString fixed;
    if (name.startsWith(QLatin1String("//"))) {
        // The system's mounts serve when no connections are given.
        const TMountedShares system;
        local = (connections ? connections : &system)->NetworkLocalPath(name);
        // The mount point is as the system wrote it; only what lies below it is matched without case.
        QString server, share;
        QStringList rest;
        // fixed is local with one component and its separator cut from the end for each component
        // of rest: "//srv/data/plans/a.tif" with data at /mnt/d gives local /mnt/d/plans/a.tif and
        // fixed /mnt/d.
        if (!local.isEmpty() && SplitNetworkPath(name, &server, &share, &rest)) {
            fixed = local;
            for (qsizetype i = 0; i < rest.size(); ++i)
                fixed.chop(rest.at(rest.size() - 1 - i).size() + 1);
        }
    } else if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter() &&
               name.at(0).unicode() < 128) {
        // Only an ASCII letter followed by a colon is a drive form; without connections such a
        // name never resolves.
        if (!connections)
            return QString();
        // fixed is what LocalPath gives for the bare "X:", the connection's own local path.
        local = connections->LocalPath(name);
        if (!local.isEmpty())
            fixed = connections->LocalPath(name.left(2));
    } else {
        // Any other name, absolute or relative, is matched from the root or from the current
        // folder.
        local = name;
    }
    if (local.isEmpty())
        return QString();
    return MatchPathCase(local, fixed);
}

QString LocalFileName(const QString &storedName)
{
    // Drive letters resolve to nothing through this overload.
    return LocalFileName(storedName, nullptr);
}
