// The memory report reads /proc texts: any bytes must read without a crash, and the figures must hold together.
#include "platform/sysinfo/memory_status.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The same bytes as either file, and split between the two.
    const qsizetype half = bytes.size() / 2;
    for (const TMemoryStatus &s : {ParseMemoryStatus(bytes, bytes), ParseMemoryStatus(bytes.left(half), bytes.mid(half))}) {
        if (s.AvailPhys > s.TotalPhys || s.MemoryLoad > 100 || s.AvailPageFile > s.TotalPageFile ||
            s.AvailVirtual > s.TotalVirtual || s.AvailExtendedVirtual != 0)
            __builtin_trap();
    }
    return 0;
}
