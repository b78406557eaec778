#pragma once
// A report of whole pages: for each page the owner paints the page's printable area, and the report puts it on the
// printer or into a PDF file. The owner either fills an image the size of the printable area at the pixels per inch
// it stands for (OnPrintQRep), or paints the page through a painter (OnPaintPage): into a PDF file the painter writes
// straight into the file, so lines stay lines and text stays text that can be searched and copied; a printer gets
// the page painted into an image first, so that a page that fails sends nothing to it. The page's margins are in
// inches; in landscape the printable area is wider than high. A right or bottom margin of 0 or less is as wide as
// the left or top one, and no margin is narrower than the printer's strip along its edge.

#include "platform/common/exception.h"

#include <QImage>
#include <QMarginsF>
#include <QPageSize>
#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
struct PrinterCaps;

TVXL_DECLARE_EXCEPTION(ReportException);

class ReportPage
{
public:
    // Fills image (already of the printable area's size at ppi, white) for the page numbered from 0. The image may
    // be replaced by another of the same size; one of another size is scaled to the printable area.
    using PrintPageEvent = std::function<void(int page, QImage &image, int ppi)>;
    // Paints the page numbered from 0: the painter's units are pixels at ppi with the origin at the printable area's
    // top-left corner, the area (size) white and nothing outside it painted; images are written without loss unless
    // the painter's hint for it is turned off. Taken before OnPrintQRep when both are set.
    using PaintPageEvent = std::function<void(int page, QPainter &painter, const QSize &size, int ppi)>;

    int PrinterIndex = -1; // -1: the default printer
    bool Landscape = false;
    double MarginLeft = 0.5;
    double MarginTop = 0.5;
    double MarginRight = 0.5;
    double MarginBottom = 0.5;
    int PageCount = 1;
    // Pixels per inch of the page images: for PDF files, and the most a printer's images get (a printer of a lower
    // resolution gets its own).
    int PdfResolution = 300;
    int MaxPrinterResolution = 600;
    PrintPageEvent OnPrintQRep;
    PaintPageEvent OnPaintPage;

    // The pixels per inch the page images were drawn at by the last print or export (0 before any).
    int QRepPPI() const { return fQRepPPI; }

    // The margins (inches, left, top, right, bottom of the page as it lies) a page is printed with on a printer
    // of these capabilities. "Page margins must be zero or more inches." for a left or top margin below 0 or any
    // margin that is not a number.
    static QMarginsF EffectiveMargins(double Left, double Top, double Right, double Bottom, bool Landscape,
                                      const PrinterCaps &Printer);

    // Prints every page on the printer of PrinterIndex.
    void Print();
    // Prints every page on a printer already set up (its orientation and margins are set from this report).
    void PrintOn(QPrinter &printer);
    // Writes every page into a PDF file on the paper of PrinterIndex's printer (Letter without one). The file is
    // replaced only when every page was rendered; without compress its streams are stored uncompressed.
    void ExportToPDF(const QString &fileName, bool compress);

private:
    QMarginsF marginsInPoints(const PrinterCaps &printer) const;
    void printOn(QPrinter &printer, const PrinterCaps *strips);
    void renderPages(QPagedPaintDevice &device, int ppi);
    void paintPages(QPagedPaintDevice &device);
    // One page into an image of the printable area at ppi (white before the owner paints it).
    QImage pageImage(int page, const QSize &size, int ppi);

    int fQRepPPI = 0;
};
