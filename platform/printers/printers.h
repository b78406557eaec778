#pragma once
// The printers of the print system, by the index the program stores (their order in the system's list), and what
// the printing code asks of one: its name, whether it prints colour, its resolution and a device to paint on.

#include "platform/common/exception.h"

#include <QPageSize>
#include <QStringList>

#include <memory>

class QPrinter;

TVXL_DECLARE_EXCEPTION(PrinterException);

// Names of the installed printers; the index of a printer is its position here.
QStringList PrinterNames();
// Index of the system's default printer; -1 when none is installed or none is the default.
int DefaultPrinterIndex();

// The number of colours the printer prints: 2 for a printer that prints only black (or grey), -1 for one whose
// colours are too many to count. The index -1 names the default printer; no printer at all answers 2.
int PrinterColorCount(int index);

// The paper a page goes on when nothing else is chosen: the printer's default paper, Letter without a printer.
QPageSize PrinterPageSize(int index);

// What a page layout needs of a printer, in its dots and in portrait: resolution, the whole sheet, and the strips
// along its edges it cannot print on. Without any printer a PDF pseudo-printer answers (the paper of
// PrinterPageSize, 600 dpi, no strips), so page layouts and PDF files work on any machine. A printer that reports
// no resolution answers 0 dpi and a zero sheet.
struct PrinterCaps {
    int DpiX = 0;
    int DpiY = 0;
    int PhysicalWidth = 0;
    int PhysicalHeight = 0;
    int OffsetX = 0; // the left strip
    int OffsetY = 0; // the top strip
    int OffsetRight = 0;
    int OffsetBottom = 0;
    // False for a printer that cannot be switched to portrait.
    bool Portrait = true;
    bool PseudoPrinter = false;
    // The printable width and height: the sheet less the strips.
    int PageWidth() const { return PhysicalWidth - OffsetX - OffsetRight; }
    int PageHeight() const { return PhysicalHeight - OffsetY - OffsetBottom; }
};
// The printer of this index (-1: the default printer); an index that names no printer answers for the default.
PrinterCaps PrinterCapabilities(int index);
// The PDF pseudo-printer alone.
PrinterCaps PdfPseudoPrinterCapabilities();

// A device for the printer of this index (-1: the default printer), in high resolution, printing colour when the
// printer can. "No printer is installed." when there is none; "Printer index out of range." for an index that
// names no printer.
std::unique_ptr<QPrinter> OpenPrinter(int index);

// Lets tests stand in a list of printers for the system's, the first being the default; the previous list comes
// back when the override ends. A stand-in printer prints into the PDF file it names, on Letter paper, at its
// resolution and with its strips (inches) along every edge.
struct PrinterStandIn {
    QString Name;
    bool Color = true;
    QString OutputFileName;
    int Dpi = 600;
    double Strips = 0;
    bool Portrait = true;
};
class PrinterListOverride
{
public:
    explicit PrinterListOverride(const QList<PrinterStandIn> &printers);
    ~PrinterListOverride();
    PrinterListOverride(const PrinterListOverride &) = delete;
    PrinterListOverride &operator=(const PrinterListOverride &) = delete;

private:
    bool fHadPrevious = false;
    QList<PrinterStandIn> fPrevious;
};
