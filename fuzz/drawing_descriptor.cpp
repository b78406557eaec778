// Drawing descriptors (the key, then 43 values) as workbooks hand them back: read into the current drawing,
// written, and the written line reads back to itself.
#include "core/drawing_list.h"

#include <cstddef>
#include <cstdint>

namespace {

const QString Folders = QStringLiteral("C:\\Plans\\\r\n/srv/plans/\r\n");

QString readAndWrite(const QString &Descriptor)
{
    TNXWDrawingListOS list;
    list.SetPathData(Folders);
    list.setDrawingInfo(0, Descriptor);
    list.UpdateDrawingString();
    return list.Strings(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    line = line.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char('\r'), 0, 0);
    const QString written = readAndWrite(line);
    if (readAndWrite(written) != written)
        __builtin_trap();

    TNXWDrawingListOS list;
    list.SetPathData(Folders);
    list.setDrawingInfo(0, line);
    list.setDrawingInfo(2, line);
    list.SetDrawingIndex(2);
    // The queries read line by line and must agree with the parsed fields.
    if (list.getHidden(2) != list.Hide())
        __builtin_trap();
    list.IndexOfDrawingIndex(static_cast<int>(size));
    list.AbsoluteToVisible(2);
    list.VisibleToAbsolute(1);
    list.getDrawingScale(2);
    list.getDrawingFactorY(2);
    list.getFullDrawingFileName(2);
    list.setDescription(2, list.getDescription(0) + QStringLiteral(",more"));
    if (list.getDescription(2).contains(QLatin1Char(',')))
        __builtin_trap();
    list.setLayerVisible(static_cast<int>(size % 70), false);
    list.SetScale(QStringLiteral("1:1,000"));
    list.Acrobat_Multiplier();
    list.Delete(1);
    if (list.DrawingNo() != 1)
        __builtin_trap();
    return 0;
}
