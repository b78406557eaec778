#include "platform/report/report_page.h"

#include "platform/pdf/pdf_rewrite.h"
#include "platform/printers/printers.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What is written, gathered and handed to a file descriptor in large writes; the first write the file does not take
// whole (a full disk, a folder on a file system mounted read-only, a file size limit) is kept with its reason, and
// nothing more is written after it. Qt's own file device may forget such a failure by its next write.
class FdWriter : public QIODevice
{
public:
    explicit FdWriter(int fd) : fFd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    ~FdWriter() override
    {
        if (fFd >= 0)
            ::close(fFd);
    }
    FdWriter(const FdWriter &) = delete;
    FdWriter &operator=(const FdWriter &) = delete;

    // Writes out what is gathered; the reason of the first failure, empty when every byte was taken.
    QString Flush()
    {
        if (fFailure.isEmpty())
            writeOut();
        return fFailure;
    }
    // Closes the descriptor; the reason of a failure, as Flush.
    QString Close()
    {
        Flush();
        const int fd = std::exchange(fFd, -1);
        if (::close(fd) != 0 && fFailure.isEmpty())
            fFailure = QString::fromLocal8Bit(std::strerror(errno));
        return fFailure;
    }
    QString Failure() const { return fFailure; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        if (!fFailure.isEmpty())
            return -1;
        fPending.append(data, len);
        if (fPending.size() >= kChunk)
            writeOut();
        return fFailure.isEmpty() ? len : -1;
    }

private:
    static constexpr qsizetype kChunk = 256 * 1024;
    void writeOut()
    {
        const char *p = fPending.constData();
        qsizetype left = fPending.size();
        while (left > 0) {
            const ssize_t n = ::write(fFd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                fFailure = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO));
                break;
            }
            p += n;
            left -= n;
        }
        fPending.clear();
    }

    int fFd;
    QByteArray fPending;
    QString fFailure;
};

// A file written whole or not at all: the bytes go to a new file beside it, which takes its name only when they are
// all written, so a failed print leaves the previous file as it was. The file keeps the permission bits of the one it
// replaces (a new one is made as any new file, within the umask), and a name that is a symbolic link is written at
// the link's target. A printed page can be printed again, so it is not forced onto the disk before it takes the name:
// that wait was about a fifth of a page's print. A failure names its reason (a full disk, a folder that cannot be
// written).
class ReplacingFile
{
public:
    explicit ReplacingFile(const QString &fileName) : fName(fileName)
    {
        const QFileInfo named(fileName);
        // The file at the end of a chain of links (a dangling link: the file it names).
        fTarget = !named.isSymLink()                  ? named.absoluteFilePath()
                  : !named.canonicalFilePath().isEmpty() ? named.canonicalFilePath()
                                                         : named.symLinkTarget();
        const QFileInfo target(fTarget);
        struct stat old = {};
        const bool replaces = ::stat(QFile::encodeName(fTarget).constData(), &old) == 0;
        int fd = -1;
        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
            fPart = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.') +
                    QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".part");
            fd = ::open(QFile::encodeName(fPart).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0)
            fail(QString::fromLocal8Bit(std::strerror(errno)));
        if (replaces)
            (void)::fchmod(fd, old.st_mode & 07777);
        fFile = std::make_unique<FdWriter>(fd);
    }
    ~ReplacingFile()
    {
        if (!fDone) {
            fFile.reset();
            ::unlink(QFile::encodeName(fPart).constData());
        }
    }
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    QIODevice *Device() { return fFile.get(); }

    // The written file takes the name; raises with the reason when a write failed or the name cannot be taken.
    void Commit()
    {
        if (const QString failure = fFile->Close(); !failure.isEmpty())
            fail(failure);
        if (::rename(QFile::encodeName(fPart).constData(), QFile::encodeName(fTarget).constData()) != 0)
            fail(QString::fromLocal8Bit(std::strerror(errno)));
        fDone = true;
    }
    // Raises the reason when the file did not take what it was given (the file is discarded with this object).
    void ThrowIfNotWritten()
    {
        if (const QString failure = fFile->Flush(); !failure.isEmpty())
            fail(failure);
    }

private:
    [[noreturn]] void fail(const QString &reason) const
    {
        throw ReportException(QStringLiteral("Unable to write the PDF file %1. %2").arg(fName, reason));
    }

    QString fName, fTarget, fPart;
    std::unique_ptr<FdWriter> fFile;
    bool fDone = false;
};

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

QImage ReportPage::pageImage(int page, const QSize &size, int ppi)
{
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        throw ReportException(QStringLiteral("Not enough memory for the page image."));
    image.fill(Qt::white);
    if (OnPaintPage) {
        // Texts in points take their size at the page's resolution.
        const int dotsPerMeter = int(std::lround(ppi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        QPainter painter(&image);
        OnPaintPage(page, painter, size, ppi);
    } else if (OnPrintQRep) {
        OnPrintQRep(page, image, ppi);
    }
    return image;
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
        const QImage image = pageImage(page, imageSize, ppi);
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

void ReportPage::paintPages(QPagedPaintDevice &device)
{
    // The painter's pixels are the device's own, so texts in points take their size as the page's pixels do.
    const int ppi = device.logicalDpiX();
    const QRect area = device.pageLayout().paintRectPixels(ppi);
    if (area.width() <= 0 || area.height() <= 0)
        throw ReportException(QStringLiteral("Page margins leave no room to print on."));
    fQRepPPI = ppi;
    // A report of no pages is one blank sheet.
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportException(QStringLiteral("Unable to start printing."));
    for (int page = 0; page < PageCount; ++page) {
        if (page > 0 && !device.newPage())
            throw ReportException(QStringLiteral("Unable to start a new page."));
        painter.save();
        painter.setClipRect(QRect(QPoint(0, 0), area.size()));
        // Images (a hatch's tile, say) are written without loss unless the owner asks otherwise for one. Without
        // antialiasing a line one pixel wide would be written a tenth of a pixel wide, a hair that printers may drop.
        painter.setRenderHints(QPainter::LosslessImageRendering | QPainter::Antialiasing);
        OnPaintPage(page, painter, area.size(), ppi);
        painter.restore();
    }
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
    // A compressed file is written straight into place; an uncompressed one is Qt's file written again.
    ReplacingFile file(fileName);
    QBuffer buffer;
    if (!compress)
        buffer.open(QIODevice::WriteOnly);
    try {
        QPdfWriter writer(compress ? file.Device() : &buffer);
        writer.setResolution(PdfResolution);
        writer.setCreator(QStringLiteral("Tallyvane XL"));
        if (!writer.setPageLayout(QPageLayout(PrinterPageSize(PrinterIndex),
                                              Landscape ? QPageLayout::Landscape : QPageLayout::Portrait, margins,
                                              QPageLayout::Point, QMarginsF())))
            throw ReportException(QStringLiteral("Page margins leave no room to print on."));
        if (OnPaintPage)
            paintPages(writer);
        else
            renderPages(writer, PdfResolution);
    } catch (const ReportException &) {
        // A page that could not be started because the file could not take it: the file's reason is the one.
        file.ThrowIfNotWritten();
        throw;
    }
    if (!compress)
        file.Device()->write(uncompressed(buffer.data()));
    file.Commit();
}
