#include "host/takeoff_run.h"

#include "core/drawing_list.h"
#include "takeoff/os_takeoff_multi.h"
#include "viewers/pdf_library.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

#include <QFileInfo>
#include <QLocale>

namespace {

struct Kind
{
    const char *Name;
    TTabletAction Action;
    const char *Caption;
    const char *Unit;
};

const Kind kKinds[] = {
    {"area", taArea, "Area Takeoff", "sq ft"},
    {"count", taCount, "Count Takeoff", "ea"},
    {"length", taContLine, "Length Takeoff", "ft"},
    {"scale", taScale, "Scale", ""},
};

// The plan's scale, 1/4" = 1'-0": 48 feet of building to the foot of paper.
constexpr double kPlanFactor = 48;

} // namespace

TTakeoffRunResult RunTakeoff(const QString &kind, const QString &drawing)
{
    TTakeoffRunResult out;
    const Kind *k = nullptr;
    for (const Kind &c : kKinds)
        if (kind.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0)
            k = &c;
    if (!k) {
        out.Text = QStringLiteral("Unknown takeoff \"%1\": use area, count, length or scale.").arg(kind);
        return out;
    }
    const bool pdf = QFileInfo(drawing).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
    TNXWPDFLibrary library;
    TNXWVectorImage image;
    bool loaded;
    if (pdf) {
        image.SetQuickPDF(&library);
        image.SetUsingPDFLibrary(true);
        loaded = image.LoadPDFFile(drawing, 1, -1);
        if (loaded) {
            image.SetPage(1);
            loaded = image.QuickPDFToBitmap(true, false);
        }
    } else {
        loaded = image.LoadFile(drawing, 1);
        if (loaded) {
            image.UpdateFileInfo(drawing, 1, image.InfoTotalPages());
            image.UpdateDrawingBitmap();
        }
    }
    if (!loaded) {
        out.Text = QStringLiteral("%1: %2").arg(QFileInfo(drawing).fileName(), image.ErrorMsg());
        return out;
    }
    image.SetFullFileName(drawing);

    TfrmAdvOSTakeoffMulti window;
    TNXWAdvVectorViewer *viewer = window.LEADViewer;
    viewer->SetLEADImage(&image);
    viewer->SetViewerType(pdf ? tv_Vector : tv_Raster);
    viewer->SetDrawingLoaded(true);
    viewer->SetFullFileName(drawing);
    TNXWDrawingListOS drawings;
    const int dpi = viewer->DpiX();
    drawings.AddDrawingEntry(drawing, 1, dpi, dpi, image.BitmapWidth(), image.BitmapHeight(), -1);
    TNXWTakeoffDrawListN &dl = window.NXWDrawListOS1;
    dl.SetDrawingList(&drawings);
    dl.SetSRC(QStringLiteral("Scratch!$A$1"));
    dl.SetUnits(1);
    dl.SetFactor(kPlanFactor);
    dl.ApplySettings();
    window.resize(1400, 950);
    out.Result = window.StartFunction(QString::fromLatin1(k->Caption), k->Action);
    switch (k->Action) {
    case taArea: out.Quantity = dl.digArea; break;
    case taCount: out.Quantity = dl.digCount(); break;
    case taContLine: out.Quantity = dl.digLength; break;
    default: out.Quantity = dl.Factor(); break;
    }
    viewer->SetLEADImage(nullptr);
    const QLocale locale;
    out.Text = k->Action == taScale
                   ? QStringLiteral("Result %1, factor %2").arg(out.Result).arg(locale.toString(out.Quantity, 'f', 4))
                   : QStringLiteral("Result %1, quantity %2 %3")
                         .arg(out.Result)
                         .arg(locale.toString(out.Quantity, 'f', dl.NumDecimals), QString::fromLatin1(k->Unit));
    return out;
}
