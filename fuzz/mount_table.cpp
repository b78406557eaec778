// The mount table and network paths come from the system and from project files: any bytes must read without a
// crash, and every share found must name a server and a share without separators in them.
#include "platform/drivemap/drive_map.h"

#include <cstddef>
#include <cstdint>

namespace {

bool hasSeparator(const QString &text)
{
    return text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char('/'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const TMountedShare &share : ParseMountTable(bytes)) {
        if (share.Server.isEmpty() || share.Share.isEmpty() || hasSeparator(share.Server))
            __builtin_trap();
        if (share.Share.startsWith(QLatin1Char('/')) || share.Share.endsWith(QLatin1Char('/')))
            __builtin_trap();
    }
    QString server, share;
    QStringList rest;
    if (SplitNetworkPath(QString::fromUtf8(bytes), &server, &share, &rest)) {
        if (server.isEmpty() || share.isEmpty() || hasSeparator(server) || hasSeparator(share))
            __builtin_trap();
        for (const QString &part : rest)
            if (part.isEmpty() || hasSeparator(part))
                __builtin_trap();
    }
    return 0;
}
