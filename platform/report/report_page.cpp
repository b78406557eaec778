#include "platform/report/report_page.h"

#include "platform/pdf/pdf_rewrite.h"
#include "platform/printers/printers.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

// Qt's PDF writer always compresses; an uncompressed file is the same document written again by qpdf.
QByteArray uncompressed(const QByteArray &pdf)
{
    try {
        return PdfUncompressed(pdf);
    } catch (const std::exception &e) {
        throw ReportException(QStringLiteral("Unable to write the PDF file: %1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace

QMarginsF ReportPage::EffectiveMargins(double Left, double Top, double Right, double Bottom, bool Landscape,
                                       const PrinterCaps &Printer)
{
    const double m[] = {Left, Top, Right, Bottom};
    for (double v : m)
        if (!std::isfinite(v))
            throw ReportException(QStringLiteral("Page margins must be zero or more inches."));
    if (Left < 0 || Top < 0)
        throw ReportException(QStringLiteral("Page margins must be zero or more inches."));
    if (Right <= 0)
        Right = Left;
    if (Bottom <= 0)
        Bottom = Top;
    // The strips of the sheet in portrait; a landscape page lies turned on it, so its top and bottom edges run
    // along the sheet's left and right ones.
    const auto inches = [](int dots, int dpi) { return dpi > 0 ? double(dots) / dpi : 0.0; };
    const double sl = inches(Printer.OffsetX, Printer.DpiX), st = inches(Printer.OffsetY, Printer.DpiY);
    const double sr = inches(Printer.OffsetRight, Printer.DpiX), sb = inches(Printer.OffsetBottom, Printer.DpiY);
    if (Landscape)
        return QMarginsF(std::max(Left, st), std::max(Top, sl), std::max(Right, sb), std::max(Bottom, sr));
    return QMarginsF(std::max(Left, sl), std::max(Top, st), std::max(Right, sr), std::max(Bottom, sb));
}

QMarginsF ReportPage::marginsInPoints(const PrinterCaps &printer) const
{
    const QMarginsF m = EffectiveMargins(MarginLeft, MarginTop, MarginRight, MarginBottom, Landscape, printer);
    return m * 72;
}

void ReportPage::renderPages(QPagedPaintDevice &device, int ppi)
{
    const QRect area = device.pageLayout().paintRectPixels(device.logicalDpiX());
    if (area.width() <= 0 || area.height() <= 0)
        throw ReportException(QStringLiteral("Page margins leave no room to print on."));
    fQRepPPI = ppi;
    // The image has the printable area's size at ppi; it is scaled to the device's own resolution when painted.
    const QSize imageSize(int(std::lround(double(area.width()) * ppi / device.logicalDpiX())),
                          int(std::lround(double(area.height()) * ppi / device.logicalDpiY())));
    // Each page is rendered before the device hears of it: a print job, once begun, goes to the printer when its
    // painter ends, also on the way out of an exception, so a first page that fails must not have begun one.
    QPainter painter;
    const auto start = [&] {
        if (!painter.begin(&device))
            throw ReportException(QStringLiteral("Unable to start printing."));
    };
    for (int page = 0; page < PageCount; ++page) {
        QImage image(imageSize, QImage::Format_RGB32);
        if (image.isNull())
            throw ReportException(QStringLiteral("Not enough memory for the page image."));
        image.fill(Qt::white);
        if (OnPrintQRep)
            OnPrintQRep(page, image, ppi);
        if (page == 0)
            start();
        else if (!device.newPage())
            throw ReportException(QStringLiteral("Unable to start a new page."));
        painter.drawImage(QRect(QPoint(0, 0), area.size()), image);
    }
    if (!painter.isActive())
        start(); // a report of no pages is one blank sheet
    painter.end();
}

void ReportPage::Print()
{
    std::unique_ptr<QPrinter> printer = OpenPrinter(PrinterIndex);
    const PrinterCaps caps = PrinterCapabilities(PrinterIndex);
    printOn(*printer, &caps);
}

void ReportPage::PrintOn(QPrinter &printer)
{
    printOn(printer, nullptr);
}

void ReportPage::printOn(QPrinter &printer, const PrinterCaps *strips)
{
    printer.setPageOrientation(Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QMarginsF margins = marginsInPoints(strips ? *strips : PrinterCaps());
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Point);
    const QMarginsF least = layout.minimumMargins();
    margins = QMarginsF(std::max(margins.left(), least.left()), std::max(margins.top(), least.top()),
                        std::max(margins.right(), least.right()), std::max(margins.bottom(), least.bottom()));
    if (!printer.setPageMargins(margins, QPageLayout::Point))
        throw ReportException(QStringLiteral("Page margins leave no room to print on."));
    renderPages(printer, std::min(printer.resolution(), MaxPrinterResolution));
}

void ReportPage::ExportToPDF(const QString &fileName, bool compress)
{
    // The file shows the page as the chosen printer would print it, strips included.
    const QMarginsF margins = marginsInPoints(PrinterCapabilities(PrinterIndex));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(PdfResolution);
        writer.setCreator(QStringLiteral("Tallyvane XL"));
        if (!writer.setPageLayout(QPageLayout(PrinterPageSize(PrinterIndex),
                                              Landscape ? QPageLayout::Landscape : QPageLayout::Portrait, margins,
                                              QPageLayout::Point, QMarginsF())))
            throw ReportException(QStringLiteral("Page margins leave no room to print on."));
        renderPages(writer, PdfResolution);
    }
    const QByteArray bytes = compress ? buffer.data() : uncompressed(buffer.data());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ReportException(QStringLiteral("Unable to write the PDF file %1.").arg(fileName));
}
