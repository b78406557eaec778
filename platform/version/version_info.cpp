#include "platform/version/version_info.h"

#include "platform/common/numbers.h"
#include "platform/version/version.h"

#include <QFileInfo>

#include <dlfcn.h>

void TNXWGetVersionInfo::Execute()
{
    const QFileInfo file(fFileName);
    if (!file.exists())
        throw eGetVerException(QStringLiteral("File does not exist: ") + fFileName);
    // Only our own module has version information; it may be reached through a link or another spelling.
    const QString own = QFileInfo(OwnModuleFileName()).canonicalFilePath();
    if (own.isEmpty() || file.canonicalFilePath() != own)
        return;
    fFileVerNum = QString::fromLatin1(tvxl::VersionText);
    fProdVerNum = fFileVerNum;
}

QString TNXWGetVersionInfo::InstanceVerNum()
{
    return QString::fromLatin1(tvxl::VersionText);
}

QString TNXWGetVersionInfo::RevisionNumber()
{
    if (!OnGetRevisionNumber)
        return fRevisionNumber;
    QString revision;
    OnGetRevisionNumber(fFileName, revision, this);
    return revision;
}

quint32 TNXWGetVersionInfo::StringToVersion(const QString &theVersion)
{
    const QChar separator = theVersion.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char('.');
    QStringView rest(theVersion);
    quint32 result = 0;
    for (int part = 0; part < 4; ++part) {
        QStringView piece;
        const qsizetype at = rest.indexOf(separator);
        if (at < 0) {
            piece = rest;
            rest = QStringView();
        } else {
            piece = rest.left(at);
            rest = rest.mid(at + 1);
        }
        // Unsigned arithmetic: a part beyond a byte carries into the higher ones and the top wraps, never traps.
        result = result * 256u + static_cast<quint32>(StrToIntDef(piece, 0));
    }
    return result;
}

QString TNXWGetVersionInfo::VersionAsString(quint32 Version)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(Version >> 24)
        .arg((Version >> 16) & 0xFFu)
        .arg((Version >> 8) & 0xFFu)
        .arg(Version & 0xFFu);
}

QString TNXWGetVersionInfo::OwnModuleFileName()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&TNXWGetVersionInfo::OwnModuleFileName), &info) == 0 ||
        info.dli_fname == nullptr)
        return QString();
    const QString name = QFile::decodeName(info.dli_fname);
    // The main program is named as it was started, which may be relative to a folder since left.
    if (QFileInfo(name).isAbsolute())
        return name;
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}
