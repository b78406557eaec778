/*
 * Rewrites a sheet file through a temporary file and a backup, and reads it back with the same
 * fallbacks. SaveSheetFile follows a link to its target. It writes and syncs the content under a
 * private name, then renames that to "<name>.tmp". It moves a readable current file to
 * "<name>.~ini", renames the ".tmp" file onto the name and syncs the folder. The helpers take
 * encoded paths and report errno codes, which reason() turns into the system's text.
 */
#include "host/sheet_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &fileName)
{
    return QFile::encodeName(fileName);
}

// A dot counts only past the first character of the last path part: "/a/b.json" gives "/a/b.tmp",
// "/a/.cfg" gives "/a/.cfg.tmp", and "/a/b.tmp" gives "/a/b.tmp.tmp", so the new name never equals
// the old one.
QString changeExt(const QString &fileName, const QString &ext)
{
    const qsizetype sep = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString out = (dot > sep + 1) ? fileName.left(dot) + ext : fileName + ext;
    if (out == fileName)
        out = fileName + ext;
    return out;
}

bool exists(const QString &fileName)
{
    struct stat st;
    return ::lstat(native(fileName).constData(), &st) == 0;
}

bool readable(const QString &fileName)
{
    return ::access(native(fileName).constData(), R_OK) == 0;
}

QString reason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString resolveLinks(const QString &fileName)
{
    QString path = fileName;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            return path;
        path = info.symLinkTarget();
    }
    return path;
}

// Takes the current file's permission bits, else the backup's, else 0666 less the umask. The umask
// is read by setting it and putting it straight back: a umask of 022 gives 0644.
mode_t modeFor(const QString &fileName, const QString &backup)
{
    struct stat st;
    for (const QString &name : {fileName, backup})
        if (::stat(native(name).constData(), &st) == 0 && S_ISREG(st.st_mode))
            return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Returns 0 or the first failing step's errno. Only a complete, synced file ever takes the ".tmp"
// name, and on failure the private file is removed.
int writeTemp(const QString &tmp, const QByteArray &bytes, mode_t mode)
{
    QByteArray partial = native(tmp) + ".XXXXXX";
    const int fd = ::mkostemp(partial.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = ::fchmod(fd, mode) != 0 ? errno : 0;
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    // write may take fewer bytes than asked, so the loop advances by what it took; an interrupted
    // call is retried.
    while (err == 0 && left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno != EINTR)
                err = errno;
            continue;
        }
        p += n;
        left -= n;
    }
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(partial.constData(), native(tmp).constData()) != 0)
        err = errno;
    if (err != 0)
        ::unlink(partial.constData());
    return err;
}

void syncFolderOf(const QString &fileName)
{
    // Syncing the folder makes the renames themselves durable; a folder that cannot be opened is
    // skipped.
    const int fd = ::open(native(QFileInfo(fileName).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

QString SheetTempName(const QString &fileName)
{
    return changeExt(fileName, QStringLiteral(".tmp"));
}

QString SheetBackupName(const QString &fileName)
{
    return changeExt(fileName, QStringLiteral(".~ini"));
}

bool SaveSheetFile(const QString &linkOrFile, const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString fileName = resolveLinks(linkOrFile);
    const QString tmp = SheetTempName(fileName);
    const QString backup = SheetBackupName(fileName);
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    if (const int err = writeTemp(tmp, bytes, modeFor(fileName, backup)))
        return fail(QStringLiteral("Cannot create file \"%1\". %2").arg(tmp, reason(err)));
    // The old backup gives way only to a readable file: otherwise it is the last readable copy.
    const bool fileReadable = exists(fileName) && readable(fileName);
    if (fileReadable && exists(backup) && ::unlink(native(backup).constData()) != 0)
        return fail(QStringLiteral("Unable to delete old backup file - %1 - %2").arg(backup, reason(errno)));
    if (fileReadable && ::rename(native(fileName).constData(), native(backup).constData()) != 0)
        return fail(QStringLiteral("Unable to create backup file - %1 - %2").arg(backup, reason(errno)));
    // With no readable file there is nothing to keep, and this rename replaces whatever held the
    // name.
    if (::rename(native(tmp).constData(), native(fileName).constData()) != 0)
        return fail(QStringLiteral("Unable to rename temp file - %1 - %2").arg(tmp, reason(errno)));
    syncFolderOf(fileName);
    return true;
}

bool ReadSheetFile(const QString &fileName, QByteArray *bytes)
{
    const QString real = resolveLinks(fileName);
    // The first name that exists decides: if it cannot be opened the result is false, and the
    // later names are not tried.
    for (const QString &name : {real, SheetBackupName(real), SheetTempName(real)}) {
        if (!exists(name))
            continue;
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        *bytes = f.readAll();
        return true;
    }
    return false;
}
