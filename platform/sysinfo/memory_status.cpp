#include "platform/sysinfo/memory_status.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <limits>

namespace {

// The value of "Name:   1234 kB" in bytes; 0 when the line is missing or its number does not read.
quint64 fieldBytes(const QByteArray &Text, const QByteArray &Name)
{
    for (const QByteArray &line : Text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != Name)
            continue;
        const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const quint64 value = parts.value(0).toULongLong(&ok);
        if (!ok)
            return 0;
        // The kernel writes these in kibibytes; a figure too large to be bytes saturates instead of wrapping.
        const bool kib = parts.size() > 1 && parts[1].toLower() == "kb";
        if (!kib)
            return value;
        return value > std::numeric_limits<quint64>::max() / 1024 ? std::numeric_limits<quint64>::max()
                                                                 : value * 1024;
    }
    return 0;
}

QByteArray readProcFile(const char *Path)
{
    // /proc files report a size of 0: they are read until the end, not by their size.
    QFile file(QString::fromLatin1(Path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

TMemoryStatus systemStatus()
{
    return ParseMemoryStatus(readProcFile("/proc/meminfo"), readProcFile("/proc/self/status"));
}

TMemoryStatusSource &source()
{
    static TMemoryStatusSource s = systemStatus;
    return s;
}

} // namespace

TMemoryStatus ParseMemoryStatus(const QByteArray &MemInfo, const QByteArray &ProcessStatus)
{
    TMemoryStatus s;
    s.TotalPhys = fieldBytes(MemInfo, "MemTotal");
    s.AvailPhys = std::min(fieldBytes(MemInfo, "MemAvailable"), s.TotalPhys);
    if (s.TotalPhys > 0)
        s.MemoryLoad = static_cast<quint32>((s.TotalPhys - s.AvailPhys) * 100.0 / s.TotalPhys + 0.5);
    s.TotalPageFile = fieldBytes(MemInfo, "CommitLimit");
    const quint64 committed = fieldBytes(MemInfo, "Committed_AS");
    s.AvailPageFile = committed < s.TotalPageFile ? s.TotalPageFile - committed : 0;
    s.TotalVirtual = kUserAddressSpace;
    const quint64 mapped = fieldBytes(ProcessStatus, "VmSize");
    s.AvailVirtual = mapped < kUserAddressSpace ? kUserAddressSpace - mapped : 0;
    s.AvailExtendedVirtual = 0;
    return s;
}

TMemoryStatusSource SetMemoryStatusSource(TMemoryStatusSource Source)
{
    TMemoryStatusSource previous = std::move(source());
    source() = Source ? std::move(Source) : TMemoryStatusSource(systemStatus);
    return previous;
}

TMemoryStatus ReadMemoryStatus()
{
    return source()();
}
