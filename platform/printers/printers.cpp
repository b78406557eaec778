#include "platform/printers/printers.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <optional>

namespace {

std::optional<QList<PrinterStandIn>> &standIns()
{
    static std::optional<QList<PrinterStandIn>> list;
    return list;
}

// Index -1 becomes the default printer's; an index past the list stays as it is for the caller to refuse.
int resolve(int index)
{
    return index < 0 ? DefaultPrinterIndex() : index;
}

} // namespace

QStringList PrinterNames()
{
    QStringList names;
    if (standIns()) {
        for (const PrinterStandIn &p : *standIns())
            names << p.Name;
        return names;
    }
    return QPrinterInfo::availablePrinterNames();
}

int DefaultPrinterIndex()
{
    if (standIns())
        return standIns()->isEmpty() ? -1 : 0;
    const QString name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty())
        return -1;
    return int(QPrinterInfo::availablePrinterNames().indexOf(name));
}

int PrinterColorCount(int index)
{
    const int i = resolve(index);
    const QStringList names = PrinterNames();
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
    if (names.isEmpty())
        throw PrinterException(QStringLiteral("No printer is installed."));
    const int i = resolve(index);
    if (i < 0 || i >= names.size())
        throw PrinterException(QStringLiteral("Printer index out of range."));
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (standIns()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName((*standIns())[i].OutputFileName);
        printer->setColorMode((*standIns())[i].Color ? QPrinter::Color : QPrinter::GrayScale);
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
    if (fHadPrevious)
        standIns() = fPrevious;
    else
        standIns().reset();
}
