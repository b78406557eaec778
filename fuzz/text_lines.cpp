// Line splitting and name lookup of texts that arrive from workbook cells.
#include "core/string_list.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TStringList l;
    l.SetText(text);
    // The lines rejoined by Text() must split back into the same lines, or the input traps.
    TStringList again;
    again.SetText(l.Text());
    if (again.Lines() != l.Lines())
        __builtin_trap();
    if (l.Count() > 0) {
        const QString name = l.Names(0);
        const int i = l.IndexOfName(name);
        if (!name.isEmpty() && (i < 0 || i > 0))
            __builtin_trap();
        // An empty first name is swapped for "k", so SetValue always gets a non-empty name.
        l.SetValue(name.isEmpty() ? QStringLiteral("k") : name, QStringLiteral("v"));
    }
    return 0;
}
