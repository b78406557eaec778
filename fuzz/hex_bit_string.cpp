// Packed layer-state texts as they arrive from workbook cells and drawing records.
#include "core/drawing_primitives.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    const QString bits = HexToBitString(text);
    if (bits.size() != (text.size() + 1) / 2 * 8)
        __builtin_trap();
    for (QChar c : bits)
        if (c != QLatin1Char('0') && c != QLatin1Char('1'))
            __builtin_trap();

    // Packing what was unpacked gives two digits per pair, and unpacking that again gives the same layers.
    const QString hex = BitStringToHex(bits);
    if (hex.size() != bits.size() / 4 || HexToBitString(hex) != bits)
        __builtin_trap();

    // The input read as a layer string packs to whole groups and keeps every "1".
    const QString packed = BitStringToHex(text);
    if (packed.size() != (text.size() + 7) / 8 * 2)
        __builtin_trap();
    const QString back = HexToBitString(packed);
    for (qsizetype i = 0; i < text.size(); ++i)
        if ((back[i] == QLatin1Char('1')) != (text[i] == QLatin1Char('1')))
            __builtin_trap();
    return 0;
}
