#include "platform/ini/safe_rewrite.h"

#include "platform/common/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TRewriteFaultHook &faultHook()
{
    static TRewriteFaultHook hook;
    return hook;
}

int injectedFault(TRewriteStep step, const QString &path)
{
    const TRewriteFaultHook &hook = faultHook();
    return hook ? hook(step, path) : 0;
}

QByteArray nativeName(const QString &fileName)
{
    return QFile::encodeName(fileName);
}

QString changeExt(const QString &fileName, const QString &ext)
{
    const qsizetype sep = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString out = (dot > sep && dot > sep + 1) ? fileName.left(dot) + ext : fileName + ext;
    if (out.compare(fileName, Qt::CaseSensitive) == 0)
        out = fileName + ext;
    return out;
}

bool exists(const QString &fileName)
{
    struct stat st;
    return ::lstat(nativeName(fileName).constData(), &st) == 0;
}

QString errorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

[[noreturn]] void raiseStep(const char *what, const QString &path, int code)
{
    throw Exception(QString::fromLatin1(what) + path + QStringLiteral(" - Error ") + QString::number(code));
}

[[noreturn]] void raiseCreate(const QString &path, int code)
{
    throw Exception(QStringLiteral("Cannot create file \"") + path + QStringLiteral("\". ") + errorText(code));
}

void makeFolderOf(const QString &fileName)
{
    const QString dir = QFileInfo(fileName).absolutePath();
    QDir().mkpath(dir);
}

// Flushes a rename to disk, so the new name survives a power cut as well as the content does.
void syncFolderOf(const QString &fileName)
{
    const int fd = ::open(nativeName(QFileInfo(fileName).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool readable(const QString &fileName)
{
    return ::access(nativeName(fileName).constData(), R_OK) == 0;
}

// Where the file really is: a settings file that is a symbolic link (into a synchronised folder, say) is rewritten
// at its target, so the link stays a link and the steps' files sit beside the content they belong to.
QString resolveLinks(const QString &fileName)
{
    QString path = fileName;
    for (int hops = 0; hops < 40; ++hops) { // a loop of links gives up here, as the system does
        const QFileInfo info(path);
        if (!info.isSymLink())
            return path;
        path = info.symLinkTarget();
    }
    return path;
}

// The permission bits the new file takes: those of the copy it replaces, so a private file stays private; a file
// without a predecessor gets what a new file gets under the process's umask.
mode_t modeFor(const QString &fileName, const QString &backup)
{
    struct stat st;
    for (const QString &name : {fileName, backup})
        if (::stat(nativeName(name).constData(), &st) == 0 && S_ISREG(st.st_mode))
            return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes the whole buffer to fd and makes it durable; returns 0 or the error number.
int writeAllDurably(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += n;
        left -= n;
    }
    return ::fsync(fd) != 0 ? errno : 0;
}

// Writes the new content as the ".tmp" file. It is written under a private name first and takes the ".tmp" name only
// when complete and on disk, so a ".tmp" file is always a whole copy that a later read may fall back to.
int writeTemp(const QString &tmp, const QByteArray &bytes, mode_t mode)
{
    QByteArray partial = nativeName(tmp) + ".XXXXXX";
    const int fd = ::mkostemp(partial.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = ::fchmod(fd, mode) != 0 ? errno : 0;
    if (err == 0)
        err = writeAllDurably(fd, bytes);
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(partial.constData(), nativeName(tmp).constData()) != 0)
        err = errno;
    if (err != 0)
        ::unlink(partial.constData());
    return err;
}

// Makes `to` (a template name ending in XXXXXX, filled in here) a second name of `from`, or a durable copy of it
// where the file system has no hard links; returns 0 or the error number.
int linkOrCopy(const QByteArray &from, QByteArray &to)
{
    const int reserved = ::mkostemp(to.data(), O_CLOEXEC);
    if (reserved < 0)
        return errno;
    ::close(reserved);
    ::unlink(to.constData());
    if (::link(from.constData(), to.constData()) == 0)
        return 0;
    if (errno != EPERM && errno != EXDEV && errno != EMLINK && errno != ENOTSUP && errno != ENOSYS)
        return errno;
    QFile source(QFile::decodeName(from));
    if (!source.open(QIODevice::ReadOnly))
        return EIO;
    const QByteArray bytes = source.readAll();
    struct stat st;
    const mode_t mode = ::fstat(source.handle(), &st) == 0 ? (st.st_mode & 07777) : 0600;
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return errno;
    int err = source.error() != QFileDevice::NoError ? EIO : writeAllDurably(fd, bytes);
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0)
        ::unlink(to.constData());
    return err;
}

} // namespace

QString SafeRewriteTempName(const QString &fileName)
{
    return changeExt(fileName, QStringLiteral(".tmp"));
}

QString SafeRewriteBackupName(const QString &fileName)
{
    return changeExt(fileName, QStringLiteral(".~ini"));
}

void SafeRewriteFile(const QString &linkOrFile, const QByteArray &bytes)
{
    const QString fileName = resolveLinks(linkOrFile);
    const QString tmp = SafeRewriteTempName(fileName);
    const QString backup = SafeRewriteBackupName(fileName);
    makeFolderOf(fileName);

    int err = injectedFault(TRewriteStep::WriteTemp, tmp);
    if (err == 0)
        err = writeTemp(tmp, bytes, modeFor(fileName, backup));
    if (err != 0)
        raiseCreate(tmp, err);

    // The backup is made beside the file (a second link to it, or a copy where the file system has no links) and
    // then takes the backup's name in one rename; the new file takes the file's name in another. The file's name
    // thus always holds either the old or the new content, whenever the process or the power stops. The old backup
    // gives way only to a readable file: when the file is missing or cannot be read, the backup is the last readable
    // copy of the settings and stays.
    if (exists(fileName) && readable(fileName)) {
        QByteArray partial = nativeName(backup) + ".XXXXXX";
        err = injectedFault(TRewriteStep::MakeBackup, backup);
        if (err == 0)
            err = linkOrCopy(nativeName(fileName), partial);
        if (err != 0)
            raiseStep("Unable to create backup file - ", backup, err);
        err = injectedFault(TRewriteStep::DeleteBackup, backup);
        if (err == 0 && ::rename(partial.constData(), nativeName(backup).constData()) != 0)
            err = errno;
        if (err != 0) {
            ::unlink(partial.constData());
            raiseStep("Unable to delete old backup file - ", backup, err);
        }
    }

    err = injectedFault(TRewriteStep::RenameTemp, tmp);
    if (err == 0 && ::rename(nativeName(tmp).constData(), nativeName(fileName).constData()) != 0)
        err = errno;
    if (err != 0)
        raiseStep("Unable to rename temp file - ", tmp, err);
    syncFolderOf(fileName);
    injectedFault(TRewriteStep::Done, fileName);
}

void SafeRewriteLines(const QString &fileName, const QStringList &lines, TTextEncoding encoding,
                      const QString &lineBreak)
{
    QString text;
    qsizetype size = 0;
    for (const QString &l : lines)
        size += l.size() + lineBreak.size();
    text.reserve(size);
    for (const QString &l : lines) {
        text += l;
        text += lineBreak;
    }
    SafeRewriteFile(fileName, EncodeText(text, encoding));
}

namespace {

// Of the copies a rewrite leaves beside a missing file, the newer: the backup, or the ".tmp" file (always complete:
// it takes that name only whole), which wins a tie. Empty when neither is there.
QString newestCopyOf(const QString &fileName)
{
    const QString backup = SafeRewriteBackupName(fileName);
    const QString tmp = SafeRewriteTempName(fileName);
    struct stat b, t;
    const bool hasBackup = ::stat(nativeName(backup).constData(), &b) == 0;
    const bool hasTmp = ::stat(nativeName(tmp).constData(), &t) == 0;
    if (!hasTmp)
        return hasBackup ? backup : QString();
    if (!hasBackup)
        return tmp;
    const auto ns = [](const struct stat &st) { return qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec; };
    return ns(b) > ns(t) ? backup : tmp;
}

} // namespace

bool ReadRewrittenFile(const QString &linkOrFile, QByteArray *bytes)
{
    // The file; when it is missing, the newest complete copy beside it.
    const QString fileName = resolveLinks(linkOrFile);
    for (const QString &name : {fileName, newestCopyOf(fileName)}) {
        if (name.isEmpty())
            continue;
        QFile f(name);
        if (!f.exists())
            continue;
        if (f.open(QIODevice::ReadOnly)) {
            *bytes = f.readAll();
            return true;
        }
        // The file is there but unreadable: do not fall back to an older generation behind the user's back.
        return false;
    }
    return false;
}

void EnsureFileExists(const QString &linkOrFile)
{
    const QString fileName = resolveLinks(linkOrFile);
    if (exists(fileName))
        return;
    makeFolderOf(fileName);
    // The file is gone (removed by hand, or a save of an older version stopped between its renames): bring the
    // newest complete copy back instead of starting empty.
    if (const QString copy = newestCopyOf(fileName); !copy.isEmpty() && QFile::copy(copy, fileName))
        return;
    const int fd = ::open(nativeName(fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int err = errno;
        if (err == EEXIST)
            return;
        raiseCreate(fileName, err);
    }
    ::close(fd);
}

void SetRewriteFaultHook(TRewriteFaultHook hook)
{
    faultHook() = std::move(hook);
}
