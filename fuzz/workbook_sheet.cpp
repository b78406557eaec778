// Sheet files of the stand-in workbook: any bytes read without a crash, and either open nothing with a message or
// open a sheet that writes and reads back to the same rows and texts; the project data built from it, and the scale
// and unit of each row's stored text, never fail.
#include "host/sheet_file.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

bool sameRows(const QList<TSheetRow> &a, const QList<TSheetRow> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const TSheetRow &x = a[i], &y = b[i];
        if (x.Reference != y.Reference || x.Description != y.Description || x.Type != y.Type || x.Scale != y.Scale ||
            x.Factor != y.Factor || x.StoredText != y.StoredText || x.Quantity.has_value() != y.Quantity.has_value())
            return false;
        if (x.Quantity && *x.Quantity != *y.Quantity)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const TSheetRead first = ReadSheet(bytes, QStringLiteral("fuzz.json"));
    check(first.Ok != !first.Error.isEmpty());
    if (!first.Ok) {
        check(first.Project.Rows.isEmpty());
        return 0;
    }
    (void)ProjectDataText(first.Project);
    (void)NextSheetReference(first.Project.Rows);
    // The scale and the unit a row's stored text gives.
    for (const TSheetRow &r : first.Project.Rows) {
        const TTakeoffScale scale = StoredTakeoffScale(r.StoredText);
        check(scale.Units == TakeoffUnits(r.StoredText));
        (void)QuantityUnit(r.Type, scale.Units);
    }
    const TSheetRead second = ReadSheet(WriteSheet(first.Project), QStringLiteral("again.json"));
    check(second.Ok);
    check(second.Project.Header == first.Project.Header && second.Project.Folders == first.Project.Folders &&
          second.Project.Drawings == first.Project.Drawings);
    check(sameRows(first.Project.Rows, second.Project.Rows));
    return 0;
}
