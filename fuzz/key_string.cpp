// Drawing keys ("name,page,folder=values") and the field splitters, on texts from workbook cells.
#include "core/text_fields.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString name, rest;
    int first = 0, second = 0;
    ParseKeyString(line, name, rest, first, second);
    // Nothing is invented: the name and the rest are pieces of the line.
    if (name.size() + rest.size() > line.size() || !line.startsWith(name) || !line.endsWith(rest))
        __builtin_trap();

    QString t = line;
    qsizetype consumed = 0;
    while (!t.isEmpty()) {
        const qsizetype before = t.size();
        consumed += SplitComma(t).size();
        if (t.size() >= before)
            __builtin_trap(); // every split must make progress
    }
    if (consumed > line.size())
        __builtin_trap();
    QString l = line;
    const QString head = SplitLastComma(l);
    if (l.contains(QLatin1Char(',')) || head.size() + l.size() + (line.contains(QLatin1Char(',')) ? 1 : 0) != line.size())
        __builtin_trap();
    GetFileType(line);
    PagedFileName(line, first);
    StripTrailingCRLF(line);
    return 0;
}
