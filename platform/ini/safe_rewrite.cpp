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

// Writes the whole buffer to a new file and makes it durable; returns 0 or the error number.
int writeDurably(const QString &fileName, const QByteArray &bytes)
{
    const int fd = ::open(nativeName(fileName).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    int err = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        p += n;
        left -= n;
    }
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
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

void SafeRewriteFile(const QString &fileName, const QByteArray &bytes)
{
    const QString tmp = SafeRewriteTempName(fileName);
    const QString backup = SafeRewriteBackupName(fileName);
    makeFolderOf(fileName);

    int err = injectedFault(TRewriteStep::WriteTemp, tmp);
    if (err == 0)
        err = writeDurably(tmp, bytes);
    if (err != 0) {
        ::unlink(nativeName(tmp).constData());
        raiseCreate(tmp, err);
    }

    if (exists(backup)) {
        err = injectedFault(TRewriteStep::DeleteBackup, backup);
        if (err == 0 && ::unlink(nativeName(backup).constData()) != 0)
            err = errno;
        if (err != 0)
            raiseStep("Unable to delete old backup file - ", backup, err);
    }

    if (exists(fileName)) {
        err = injectedFault(TRewriteStep::MakeBackup, backup);
        if (err == 0 && ::rename(nativeName(fileName).constData(), nativeName(backup).constData()) != 0)
            err = errno;
        if (err != 0)
            raiseStep("Unable to create backup file - ", backup, err);
    }

    err = injectedFault(TRewriteStep::RenameTemp, tmp);
    if (err == 0 && ::rename(nativeName(tmp).constData(), nativeName(fileName).constData()) != 0)
        err = errno;
    if (err != 0)
        raiseStep("Unable to rename temp file - ", tmp, err);
    syncFolderOf(fileName);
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

bool ReadRewrittenFile(const QString &fileName, QByteArray *bytes)
{
    for (const QString &name : {fileName, SafeRewriteBackupName(fileName)}) {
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

void EnsureFileExists(const QString &fileName)
{
    if (exists(fileName))
        return;
    makeFolderOf(fileName);
    const QString backup = SafeRewriteBackupName(fileName);
    if (exists(backup)) {
        // A rewrite stopped after moving the file aside: bring the old settings back instead of starting empty.
        if (QFile::copy(backup, fileName))
            return;
    }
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
