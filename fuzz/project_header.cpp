// Project headers as workbooks hand them back: any text reads without a crash, and the header written from what was
// read reads back to the same values and writes again to itself.
#include "control/project_texts.h"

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
    TProjectDefaults d;
    d.DefaultUnits = 2;
    d.ReportTitle1 = QStringLiteral("T1");
    const QString ctl = QStringLiteral("10.0.0.0");
    const TProjectHeaderRead first = ReadProjectHeader(text, TProjectFields(), d, ctl);
    check(!first.Fields.CreationVersion.isEmpty());
    // Texts with line breaks or a leading key cannot survive a line-based header; the rest must.
    auto plain = [](const QString &s) { return !s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\n')); };
    const TProjectFields &f = first.Fields;
    if (!plain(first.Texts.Job) || !plain(first.Texts.Location) || !plain(first.Texts.Measurement) ||
        !plain(f.CreationVersion) || !plain(f.PrintCaption1) || !plain(f.PrintCaption2) || !plain(f.PrintCaption3))
        return 0;
    const QString written = WriteProjectHeader(f, first.Texts, f.LastDrawing, 1, ctl);
    const TProjectHeaderRead second = ReadProjectHeader(written, TProjectFields(), d, ctl);
    check(second.Texts.Job == first.Texts.Job && second.Texts.Location == first.Texts.Location &&
          second.Texts.Measurement == first.Texts.Measurement);
    check(second.Fields.CreationVersion == f.CreationVersion);
    check(second.Fields.LastDrawing == f.LastDrawing && second.Fields.ProjectUnits == f.ProjectUnits);
    check(second.Fields.ProjectCADBonW == f.ProjectCADBonW && second.Fields.DualScale == f.DualScale);
    // Captions that were all empty come back as the report titles, so the text settles after one more round.
    const bool captionsEmpty = f.PrintCaption1.isEmpty() && f.PrintCaption2.isEmpty() && f.PrintCaption3.isEmpty();
    const QString again = WriteProjectHeader(second.Fields, second.Texts, second.Fields.LastDrawing, 1, ctl);
    check(captionsEmpty || again == written);
    const TProjectHeaderRead third = ReadProjectHeader(again, TProjectFields(), d, ctl);
    check(WriteProjectHeader(third.Fields, third.Texts, third.Fields.LastDrawing, 1, ctl) == again);
    return 0;
}
