// Project data texts as workbooks hand them in: either the documented index error, raised before anything is
// returned, or lines that exist and a current drawing among the records.
#include "control/project_texts.h"
#include "core/cell_list.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const TProjectData d = ReadProjectData(text);
        check(text.startsWith(d.DefaultHeader));
        check(d.HasMarker || d.DefaultHeader == text);
        check(d.HasMarker || (d.PathLines.isEmpty() && d.DrawingLines.isEmpty()));
        check(d.DrawingIndex.has_value() == !d.DrawingLines.isEmpty());
        if (d.DrawingIndex)
            check(*d.DrawingIndex >= 0 && *d.DrawingIndex < d.DrawingLines.size());
    } catch (const EListIndexError &e) {
        check(e.Message().startsWith(QStringLiteral("List index out of bounds (")));
    }
    return 0;
}
