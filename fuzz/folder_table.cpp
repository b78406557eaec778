// Folder tables as workbooks hand them back, and drawings moved between their folders.
#include "core/drawing_list.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Bytes that are not valid UTF-8 are read as replacement characters, so the table sees any
    // text.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TNXWDrawingListOS list;
    list.SetPathData(text);
    const QString written = list.PathData();
    TNXWDrawingListOS again;
    again.SetPathData(written);
    // Reading writes the table in a normal form, so it must read back to exactly that form.
    if (again.PathData() != written)
        __builtin_trap();

    // Entry i of this list is taken as folder i for every i below PathCount.
    const QStringList folders = list.PathData().split(QStringLiteral("\r\n"));
    const int count = list.PathCount();
    for (int i = 0; i < count; ++i) {
        const QString &folder = folders.at(i);
        if (list.AddPath(folder) > i)
            __builtin_trap();
        if (list.FindPath(folder, -1) < i)
            __builtin_trap();
        list.getPathString(i);
        try {
            list.AddDrawing(folder + QStringLiteral("plan.pdf"), i, 4, 4);
        } catch (const eMyException &) {
            // Adding a drawing may fail only for a folder holding '='; any other failure traps.
            if (!folder.contains(QLatin1Char('=')))
                __builtin_trap();
        }
    }
    for (int i = 0; i < list.Count(); ++i) {
        const int path = list.getPath(i);
        // Every drawing's folder index is -1 or names a folder in the table.
        if (path < -1 || path >= list.PathCount())
            __builtin_trap();
        list.setXRefSearchPaths(i, folders.value(i));
        list.getXRefSearchPaths(i);
    }
    if (list.Count() > 0) {
        list.SetDrawingIndex(list.Count() / 2);
        // The input's size picks the update kind; kind 2 must leave one folder, and only kind 0
        // may throw.
        const int kind = static_cast<int>(size % 3);
        try {
            list.UpdateDrawingPaths(folders.value(0) + QStringLiteral("moved.pdf"), 1, kind);
            if (kind == 2 && list.PathCount() != 1)
                __builtin_trap();
        } catch (const eMyException &) {
            if (kind != 0 || !folders.value(0).contains(QLatin1Char('=')))
                __builtin_trap();
        }
        list.Delete(0);
    }
    return 0;
}
