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

// A device for the printer of this index (-1: the default printer), in high resolution, printing colour when the
// printer can. "No printer is installed." when there is none; "Printer index out of range." for an index that
// names no printer.
std::unique_ptr<QPrinter> OpenPrinter(int index);

// Lets tests stand in a list of printers for the system's, the first being the default; the previous list comes
// back when the override ends. A stand-in printer prints into the PDF file it names.
struct PrinterStandIn {
    QString Name;
    bool Color = true;
    QString OutputFileName;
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
