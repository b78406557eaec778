/*
 * Answers printer questions from the system's print service through QPrinterInfo, or from a
 * PrinterListOverride's list while one is alive. That list lives in a function-local optional.
 * When the optional holds a list, names, the default, colour, resolution and strips come from it,
 * and the device prints into a PDF file. When it is empty, the system's printers answer. Indexes
 * pass through resolve, so -1 means the default printer, and each caller checks the result against
 * PrinterNames itself.
 */
#include "platform/printers/printers.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>
#include <optional>

namespace {

// Holds a list only while an override is active. A held but empty list means no printers at all,
// not the system's printers.
std::optional<QList<PrinterStandIn>> &standIns()
{
    static std::optional<QList<PrinterStandIn>> list;
    return list;
}

// Index -1 becomes the default printer's; an index past the list stays as it is for the caller to refuse.
int resolve(int index)
{
    // DefaultPrinterIndex may itself answer -1, so callers must still check for a negative index.
    return index < 0 ? DefaultPrinterIndex() : index;
}

} // namespace

QStringList PrinterNames()
{
    QStringList names;
    // A held list wins even when it is empty, so a machine without printers can be simulated.
    if (standIns()) {
        for (const PrinterStandIn &p : *standIns())
            names << p.Name;
        return names;
    }
    return QPrinterInfo::availablePrinterNames();
}

int DefaultPrinterIndex()
{
    // The first entry of an override list is the default, so the answer is 0 unless the list is
    // empty.
    if (standIns())
        return standIns()->isEmpty() ? -1 : 0;
    const QString name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty())
        return -1;
    // indexOf answers -1 when the default name is missing from the available names, which counts
    // as no default.
    return int(QPrinterInfo::availablePrinterNames().indexOf(name));
}

int PrinterColorCount(int index)
{
    const int i = resolve(index);
    const QStringList names = PrinterNames();
    // An index that names no printer answers 2, the same as a printer that prints only black.
    if (i < 0 || i >= names.size())
        return 2;
    if (standIns())
        return (*standIns())[i].Color ? -1 : 2;
    const QPrinterInfo info = QPrinterInfo::printerInfo(names[i]);
    return info.supportedColorModes().contains(QPrinter::Color) ? -1 : 2;
}

QPageSize PrinterPageSize(int index)
{
    const int i = resolve(index);
    const QStringList names = PrinterNames();
    // Override printers answer Letter here, matching the paper OpenPrinter gives them. A system
    // printer with no valid default paper also falls back to Letter.
    if (i >= 0 && i < names.size() && !standIns()) {
        const QPageSize size = QPrinterInfo::printerInfo(names[i]).defaultPageSize();
        if (size.isValid())
            return size;
    }
    return QPageSize(QPageSize::Letter);
}

std::unique_ptr<QPrinter> OpenPrinter(int index)
{
    const QStringList names = PrinterNames();
    // The empty check comes before resolve. Without it, index -1 on a machine with no printers
    // would be reported as out of range.
    if (names.isEmpty())
        throw PrinterException(QStringLiteral("No printer is installed."));
    const int i = resolve(index);
    if (i < 0 || i >= names.size())
        throw PrinterException(QStringLiteral("Printer index out of range."));
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (standIns()) {
        // An override printer never reaches a print queue; its output goes to the PDF file it
        // names.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName((*standIns())[i].OutputFileName);
        printer->setColorMode((*standIns())[i].Color ? QPrinter::Color : QPrinter::GrayScale);
        printer->setPageSize(QPageSize(QPageSize::Letter));
        // A Dpi of zero or less keeps QPrinter's own high-resolution setting.
        if ((*standIns())[i].Dpi > 0)
            printer->setResolution((*standIns())[i].Dpi);
        return printer;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(names[i]);
    printer->setPrinterName(names[i]);
    printer->setColorMode(info.supportedColorModes().contains(QPrinter::Color) ? QPrinter::Color
                                                                                 : QPrinter::GrayScale);
    if (info.defaultPageSize().isValid())
        printer->setPageSize(info.defaultPageSize());
    return printer;
}

PrinterCaps PdfPseudoPrinterCapabilities()
{
    // The paper at 600 dpi with nothing it cannot print on.
    PrinterCaps caps;
    // This uses the default printer's paper, or Letter when there is none. Letter's 612 by 792
    // points at 600 dpi give 5100 by 6600 dots.
    const QSize sheet = PrinterPageSize(-1).sizePixels(600);
    caps.DpiX = caps.DpiY = 600;
    caps.PhysicalWidth = sheet.width();
    caps.PhysicalHeight = sheet.height();
    caps.PseudoPrinter = true;
    return caps;
}

PrinterCaps PrinterCapabilities(int index)
{
    const QStringList names = PrinterNames();
    int i = resolve(index);
    // An out-of-range index falls back to the default printer. Only when that is missing too does
    // the PDF pseudo-printer answer.
    if (i < 0 || i >= names.size())
        i = DefaultPrinterIndex();
    if (i < 0)
        return PdfPseudoPrinterCapabilities();
    PrinterCaps caps;
    if (standIns()) {
        const PrinterStandIn &p = (*standIns())[i];
        caps.Portrait = p.Portrait;
        // A Dpi of zero or less gives zero resolution and a zero sheet, but keeps the Portrait
        // flag set above.
        if (p.Dpi <= 0)
            return caps;
        const QSize sheet = QPageSize(QPageSize::Letter).sizePixels(p.Dpi);
        caps.DpiX = caps.DpiY = p.Dpi;
        caps.PhysicalWidth = sheet.width();
        caps.PhysicalHeight = sheet.height();
        // Strips are inches, applied equally on every edge and rounded to dots. For example, 0.25
        // inch at 600 dpi gives 150 dots on each side.
        caps.OffsetX = caps.OffsetY = caps.OffsetRight = caps.OffsetBottom = int(std::lround(p.Strips * p.Dpi));
        caps.Portrait = p.Portrait;
        return caps;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(names[i]);
    const QPageSize size = QPrinterInfo::printerInfo(names[i]).defaultPageSize();
    if (size.isValid())
        printer.setPageSize(size);
    // Portrait is set first so the sheet and margins read below come out in portrait, as
    // PrinterCaps expects.
    printer.setPageOrientation(QPageLayout::Portrait);
    const int dpi = printer.resolution();
    if (dpi <= 0)
        return caps;
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Point);
    const QRect full = layout.fullRectPixels(dpi);
    const QMarginsF least = layout.minimumMargins();
    // Margins in points are converted at 72 points an inch. For example, 18 points at 600 dpi give
    // 150 dots.
    const auto dots = [dpi](double points) { return int(std::lround(points * dpi / 72.0)); };
    caps.DpiX = caps.DpiY = dpi;
    caps.PhysicalWidth = full.width();
    caps.PhysicalHeight = full.height();
    caps.OffsetX = dots(least.left());
    caps.OffsetY = dots(least.top());
    caps.OffsetRight = dots(least.right());
    caps.OffsetBottom = dots(least.bottom());
    return caps;
}

// Saves whatever list is installed, even an empty one, before installing this one, so nested
// overrides unwind in reverse order.
PrinterListOverride::PrinterListOverride(const QList<PrinterStandIn> &printers)
{
    if (standIns()) {
        fHadPrevious = true;
        fPrevious = *standIns();
    }
    standIns() = printers;
}

PrinterListOverride::~PrinterListOverride()
{
    // Puts back the saved list, or empties the optional when none was active, so the system's
    // printers answer again.
    if (fHadPrevious)
        standIns() = fPrevious;
    else
        standIns().reset();
}
