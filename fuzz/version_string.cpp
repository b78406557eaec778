// Version texts from project headers: any text packs into four bytes, and the packed form written out packs again
// to itself.
#include "platform/version/version_info.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const quint32 packed = TNXWGetVersionInfo::StringToVersion(text);
    const QString written = TNXWGetVersionInfo::VersionAsString(packed);
    if (TNXWGetVersionInfo::StringToVersion(written) != packed)
        __builtin_trap();
    return 0;
}
