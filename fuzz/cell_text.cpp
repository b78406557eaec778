// Cell texts as users type them into worksheet cells: recognising, cutting and summarising any text is an answer
// or the documented error, never a crash, and agrees with itself.
#include "control/cell_texts.h"
#include "core/cell_info.h"
#include "core/stored_text.h"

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
    const TCellTextKind kind = RecogniseCellText(text);
    const QString body = ExtractDrawingData(text);
    const bool marked = text.contains(DrawingDataHeader());
    check(kind.NewCell == !marked);
    check(!kind.NewCell || kind.Recognised);
    check(marked || body.isEmpty());
    // The body has no blank line and ends each line with CR LF.
    check(body.isEmpty() || body.endsWith(QStringLiteral("\r\n")));
    check(!body.contains(QStringLiteral("\r\n\r\n")));
    // A stored takeoff is recognised from the body alone just as from the whole text.
    if (marked)
        check(RecogniseCellText(DrawingDataHeader() + QStringLiteral("\r\n") + body).Recognised == kind.Recognised);
    if (kind.Recognised && !kind.NewCell) {
        check(body.contains(kind.CellLine));
        TNXWCellInfoOS cell(size > 0 ? data[0] % 4 : 1);
        cell.ExtractFromString(4, kind.CellLine);
        for (QChar decimal : {QLatin1Char('.'), QLatin1Char(',')}) {
            const TCellSummary s = SummariseCell(cell, TqzFileType(size % 5), decimal);
            check(!s.FactorString.isEmpty());
            check(cell.DualScale == s.FactorString.mid(1).contains(QLatin1Char('-')) || cell.Factor < 0 ||
                  cell.FactorY < 0);
        }
        check(!CellTypeText(cell.TabletAction).isEmpty());
    }
    return 0;
}
