/*
 * Runs one takeoff outside the workbook. It finds the requested kind by name, wires the takeoff
 * window with the per-user settings and opens the drawing. It then points the adapter at a scratch
 * cell at 1/4" with factor 48, calls the matching digitize method and formats its answer. Only an
 * area, count or length closed with OK also returns the compressed drawing as stored text.
 */
#include "host/takeoff_run.h"

#include "control/takeoff_wiring.h"
#include "core/stored_text.h"
#include "drawings/open_dialog.h"
#include "platform/shellfolders/shell_folders.h"
#include "takeoff/digitizer_adapter.h"
#include "takeoff/os_takeoff_multi.h"

#include <QFileInfo>
#include <QLocale>

namespace {

struct Kind
{
    const char *Name;
    TTabletAction Action;
    const char *Unit;
};

const Kind kKinds[] = {
    {"area", taArea, "sq ft"},
    {"count", taCount, "ea"},
    {"length", taContLine, "ft"},
    {"scale", taScale, ""},
};

// The plan's scale, 1/4" = 1'-0": 48 feet of building to the foot of paper.
constexpr double kPlanFactor = 48;

} // namespace

TTakeoffRunResult RunTakeoff(const QString &kind, const QString &drawing)
{
    TTakeoffRunResult out;
    const Kind *k = nullptr;
    // The name match ignores case, so "Area" and "AREA" both select taArea.
    for (const Kind &c : kKinds)
        if (kind.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0)
            k = &c;
    if (!k) {
        out.Text = QStringLiteral("Unknown takeoff \"%1\": use area, count, length or scale.").arg(kind);
        return out;
    }
    // The window keeps its options, placement and shortcuts in the per-user settings file from one run to the next.
    const QString ini = UserSettingsFileName();
    TNXWAdvDigitizer_InterfaceOSM adapter;
    TTakeoffWiring wiring(nullptr, ini);
    TfrmAdvOSTakeoffMulti &window = *adapter.Window();
    wiring.WireWindow(window);
    adapter.OnCreatePrintPreview = TakeoffPrintPreviewFactory();
    QString message;
    adapter.OnMessageEvent = [&message](const QString &, const QString &Text, TMsgDlgType, TMsgDlgButtons, qint32,
                                        TMsgDlgBtn, qint32 &, void *) { message = Text; };
    adapter.SetINIFile(ini);
    adapter.SetINISection(QStringLiteral("Main"));
    adapter.Restore();
    // The drawing is opened for the takeoff, not offered for acceptance first.
    window.SuppressAcceptDrawing = true;
    if (!adapter.Digitize_OpenDrawingFile(drawing, 1, false)) {
        out.Text = QStringLiteral("%1: the drawing could not be opened.").arg(QFileInfo(drawing).fileName());
        return out;
    }
    adapter.SetSRC(QStringLiteral("Scratch!$A$1"));
    adapter.SetUnits(1);
    adapter.SetScale(QStringLiteral("1/4\""));
    // The factor is set only when the restored settings hold a different one.
    if (adapter.Factor() != kPlanFactor)
        adapter.SetFactor(kPlanFactor);
    switch (k->Action) {
    case taArea: out.Result = adapter.Digitize_Area(out.Quantity); break;
    case taCount: out.Result = adapter.Digitize_Count(out.Quantity); break;
    case taContLine: out.Result = adapter.Digitize_ContLength(out.Quantity); break;
    // Only taScale reaches here; the value left in Quantity is what the result text calls the
    // factor, shown with four decimals.
    default: {
        int units = 1;
        QString scale;
        double skew = 0;
        out.Result = adapter.Digitize_Scale_N(units, scale, out.Quantity, skew);
        break;
    }
    }
    if (out.Result == 1 && k->Action != taScale)
        out.StoredText = MakeDrawingData(adapter.compressDrawing());
    const QLocale locale;
    // The quantity uses the drawing list's decimal setting and the locale; an area with two
    // decimals reads like "Result 1, quantity 405.66 sq ft".
    out.Text = k->Action == taScale
                   ? QStringLiteral("Result %1, factor %2").arg(out.Result).arg(locale.toString(out.Quantity, 'f', 4))
                   : QStringLiteral("Result %1, quantity %2 %3")
                         .arg(out.Result)
                         .arg(locale.toString(out.Quantity, 'f', window.NXWDrawListOS1.NumDecimals),
                              QString::fromLatin1(k->Unit));
    return out;
}
