// Whole-page reports: what the page handler is given, what lands in the PDF file (read back with poppler's tools),
// printing through a printer, and a page handler that fails.

#include "platform/printers/printers.h"
#include "platform/report/report_page.h"

#include "support/pdf_readback.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using tvxltest::PdfToolsPresent;
using tvxltest::ReadPdfInfo;
using tvxltest::RenderPdfPage;

struct HandedPage {
    int Page;
    QSize Size;
    int Ppi;
};

// Paints a black one-inch square at the top-left corner of each page's image and records what it was handed.
ReportPage squareReport(QList<HandedPage> &handed)
{
    ReportPage r;
    r.OnPrintQRep = [&handed](int page, QImage &image, int ppi) {
        handed << HandedPage{page, image.size(), ppi};
        QPainter p(&image);
        p.fillRect(QRect(0, 0, ppi, ppi), Qt::black);
    };
    return r;
}

bool dark(const QImage &img, int x, int y)
{
    return qGray(img.pixel(x, y)) < 100;
}

class ReportPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        fStandIn.emplace(QList<PrinterStandIn>{});
    }
    QString path(const QString &name) const { return fDir.filePath(name); }
    QTemporaryDir fDir;
    std::optional<PrinterListOverride> fStandIn;
};

struct ExportCase {
    const char *name;
    bool landscape;
    bool compress;
    QSizeF pageSize; // points, Letter without a printer
    QSize image;     // printable area at 300 pixels per inch
};

TEST_F(ReportPageTest, ExportedPagesHaveThePaperTheOrientationAndThePrintableArea)
{
    if (!PdfToolsPresent())
        GTEST_SKIP() << "poppler-utils not installed";
    const ExportCase cases[] = {
        {"portrait", false, true, {612, 792}, {2250, 3000}},
        {"landscape", true, true, {792, 612}, {3000, 2250}},
        {"portrait uncompressed", false, false, {612, 792}, {2250, 3000}},
    };
    for (const ExportCase &c : cases) {
        SCOPED_TRACE(c.name);
        QList<HandedPage> handed;
        ReportPage r = squareReport(handed);
        r.Landscape = c.landscape;
        r.PageCount = 2;
        const QString file = path(QString::fromLatin1(c.name) + ".pdf");
        r.ExportToPDF(file, c.compress);

        ASSERT_EQ(handed.size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(handed[i].Page, i);
            EXPECT_EQ(handed[i].Size, c.image);
            EXPECT_EQ(handed[i].Ppi, 300);
        }
        const tvxltest::PdfInfo info = ReadPdfInfo(file);
        EXPECT_EQ(info.Pages, 2);
        EXPECT_NEAR(info.PageSize.width(), c.pageSize.width(), 0.5);
        EXPECT_NEAR(info.PageSize.height(), c.pageSize.height(), 0.5);

        // At 72 dpi the half-inch margin is 36 pixels: the square covers 36..107 on both axes.
        const QImage page = RenderPdfPage(file, 2, 72);
        ASSERT_FALSE(page.isNull());
        EXPECT_TRUE(dark(page, 40, 40));
        EXPECT_TRUE(dark(page, 100, 100));
        EXPECT_FALSE(dark(page, 20, 20));   // margin
        EXPECT_FALSE(dark(page, 120, 60));  // beside the square
    }
}

TEST_F(ReportPageTest, UncompressedFileHoldsNoCompressedStream)
{
    QList<HandedPage> handed;
    ReportPage r = squareReport(handed);
    r.ExportToPDF(path("plain.pdf"), false);
    r.ExportToPDF(path("packed.pdf"), true);
    QFile plain(path("plain.pdf")), packed(path("packed.pdf"));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    ASSERT_TRUE(packed.open(QIODevice::ReadOnly));
    const QByteArray p = plain.readAll(), k = packed.readAll();
    EXPECT_FALSE(p.contains("/FlateDecode"));
    EXPECT_TRUE(k.contains("/FlateDecode"));
    EXPECT_GT(p.size(), k.size());
}

TEST_F(ReportPageTest, MarginsInInchesSetThePrintableArea)
{
    QList<HandedPage> handed;
    ReportPage r = squareReport(handed);
    r.MarginLeft = 1;
    r.MarginRight = 0.25;
    r.MarginTop = 2;
    r.MarginBottom = 0;
    r.PdfResolution = 100;
    r.ExportToPDF(path("margins.pdf"), true);
    ASSERT_EQ(handed.size(), 1);
    // A bottom margin of 0 is as wide as the top one: (8.5 - 1.25) and (11 - 2 - 2) inches at 100.
    EXPECT_EQ(handed[0].Size, QSize(725, 700));
    EXPECT_EQ(handed[0].Ppi, 100);
}

TEST_F(ReportPageTest, BadMarginsAreRefusedAndWriteNothing)
{
    const struct {
        double left, top;
    } cases[] = {{-0.5, 0.5}, {0.5, std::nan("")}, {5, 0.5}, {0.5, 12}};
    for (const auto &c : cases) {
        QList<HandedPage> handed;
        ReportPage r = squareReport(handed);
        r.MarginLeft = r.MarginRight = c.left;
        r.MarginTop = c.top;
        EXPECT_THROW(r.ExportToPDF(path("bad.pdf"), true), ReportException);
        EXPECT_FALSE(QFile::exists(path("bad.pdf")));
        EXPECT_TRUE(handed.isEmpty());
    }
}

// A page that fails, painted into an image or through the painter, leaves the previous file as it was.
TEST_F(ReportPageTest, FailingPageHandlerKeepsThePreviousFile)
{
    const QString file = path("kept.pdf");
    for (const bool painted : {false, true}) {
        SCOPED_TRACE(painted ? "painted" : "image");
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("previous");
        }
        ReportPage r;
        r.PageCount = 2;
        if (painted)
            r.OnPaintPage = [](int page, QPainter &painter, const QSize &, int) {
                painter.drawLine(0, 0, 100, 100);
                if (page == 1)
                    throw std::runtime_error("render failed");
            };
        else
            r.OnPrintQRep = [](int page, QImage &, int) {
                if (page == 1)
                    throw std::runtime_error("render failed");
            };
        EXPECT_THROW(r.ExportToPDF(file, true), std::runtime_error);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("previous"));
        // Nothing of the failed file is left beside it.
        EXPECT_EQ(QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.pdf"});
    }
}

// Painted through the painter, a page's texts and lines go into the file as they are: a reader finds the text, and
// the file holds no image of the page; the painter's pixels are the printable area's at the file's resolution, the
// origin at its corner and nothing painted past it.
TEST_F(ReportPageTest, PaintedPagesKeepTheirTextsAndLines)
{
    if (!PdfToolsPresent())
        GTEST_SKIP() << "poppler-utils not installed";
    QList<HandedPage> handed;
    ReportPage r;
    r.PageCount = 2;
    r.OnPaintPage = [&handed](int page, QPainter &painter, const QSize &size, int ppi) {
        handed << HandedPage{page, size, ppi};
        painter.fillRect(QRect(0, 0, ppi, ppi), Qt::black);
        painter.fillRect(QRect(-ppi, size.height() - ppi / 2, 3 * ppi, ppi), Qt::black); // half past the bottom
        painter.setFont(QFont(QStringLiteral("Liberation Sans"), 12));
        painter.drawText(QPoint(2 * ppi, ppi), QStringLiteral("Floor 1,234.56 sq ft page %1").arg(page + 1));
    };
    const QString file = path("painted.pdf");
    r.ExportToPDF(file, true);
    ASSERT_EQ(handed.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(handed[i].Page, i);
        EXPECT_EQ(handed[i].Size, QSize(2250, 3000));
        EXPECT_EQ(handed[i].Ppi, 300);
    }
    EXPECT_EQ(r.QRepPPI(), 300);
    const QString text = tvxltest::ReadPdfText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("Floor 1,234.56 sq ft page 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Floor 1,234.56 sq ft page 2"))) << text.toStdString();
    EXPECT_TRUE(tvxltest::ListPdfImages(file).isEmpty());
    // At 72 dpi the half-inch margins are 36 pixels: the square at 36..107; the bar stops at the printable area.
    const QImage page = RenderPdfPage(file, 1, 72);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(dark(page, 40, 40));
    EXPECT_FALSE(dark(page, 20, 40));
    EXPECT_TRUE(dark(page, 40, 750));
    EXPECT_FALSE(dark(page, 40, 760));
    EXPECT_FALSE(dark(page, 20, 750));
}

// A PDF file that cannot be written names the reason: a folder that is not there, a disk that takes no more
// (a file size limit stands in for a full disk: the writes fail with EFBIG as they would with ENOSPC). The previous
// file stays, and nothing of the failed one is left beside it.
TEST_F(ReportPageTest, AFileThatCannotBeWrittenSaysWhy)
{
    ReportPage r;
    r.PageCount = 2;
    r.OnPrintQRep = [](int, QImage &image, int) {
        // Noise does not compress: the file outgrows the limit below.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * 31 + y * 17) % 253, (x ^ y) & 0xFF));
    };
    const QString missing = path("no such folder/plan.pdf");
    try {
        r.ExportToPDF(missing, true);
        ADD_FAILURE() << "no error";
    } catch (const ReportException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to write the PDF file %1. %2").arg(missing, QString::fromLocal8Bit(std::strerror(ENOENT))));
    }

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString file = path("full.pdf");
    const auto exportToAFullDisk = [&] {
        {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly) || f.write("previous") != 8)
                std::_Exit(3);
        }
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{8 * 1024, 8 * 1024};
        setrlimit(RLIMIT_FSIZE, &lim);
        for (const bool compress : {true, false}) {
            try {
                r.ExportToPDF(file, compress);
                std::_Exit(1);
            } catch (const ReportException &e) {
                std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
                if (!e.Message().startsWith(QStringLiteral("Unable to write the PDF file %1. ").arg(file)) ||
                    !e.Message().endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))))
                    std::_Exit(2);
            }
            QFile kept(file);
            if (!kept.open(QIODevice::ReadOnly) || kept.readAll() != "previous" ||
                QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden) != QStringList{"full.pdf"})
                std::_Exit(4);
        }
        std::_Exit(0);
    };
    EXPECT_EXIT(exportToAFullDisk(), ::testing::ExitedWithCode(0), "Unable to write the PDF file");
}

// The file a print replaces keeps its permission bits, and a name that is a link stays a link to the new file; a
// new file is made within the umask, as any other.
TEST_F(ReportPageTest, ReplacedFileKeepsItsPermissionBitsAndItsLink)
{
    const auto mode = [](const QString &name) {
        struct stat st = {};
        return ::stat(QFile::encodeName(name).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const bool compress : {true, false}) {
        SCOPED_TRACE(compress ? "compressed" : "uncompressed");
        const QString suffix = compress ? QStringLiteral("-c.pdf") : QStringLiteral("-u.pdf");
        const QString target = path("target" + suffix), link = path("link" + suffix), fresh = path("new" + suffix);
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("previous");
        }
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        // A link to a link to the file.
        ASSERT_TRUE(QFile::link(target, link + ".via"));
        ASSERT_TRUE(QFile::link(link + ".via", link));
        QList<HandedPage> handed;
        ReportPage r = squareReport(handed);
        r.ExportToPDF(link, compress);
        r.ExportToPDF(fresh, compress);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(QFileInfo(link + ".via").isSymLink());
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.read(5), QByteArray("%PDF-"));
        EXPECT_EQ(mode(target), 0640);
        EXPECT_EQ(mode(fresh), int(0666 & ~mask));
    }
    EXPECT_EQ(QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"link-c.pdf", "link-c.pdf.via", "link-u.pdf", "link-u.pdf.via", "new-c.pdf", "new-u.pdf",
                           "target-c.pdf", "target-u.pdf"}));
}

// A printer gets each page painted before it hears of it: one that fails, painted into an image or through the
// painter, sends nothing.
TEST_F(ReportPageTest, PageThatFailsSendsNothingToThePrinter)
{
    const QString out = path("printed.pdf");
    PrinterListOverride printers({{"Office", true, out}});
    for (const bool painted : {false, true}) {
        SCOPED_TRACE(painted ? "painted" : "image");
        ReportPage r;
        if (painted)
            r.OnPaintPage = [](int, QPainter &, const QSize &, int) { throw std::runtime_error("render failed"); };
        else
            r.OnPrintQRep = [](int, QImage &, int) { throw std::runtime_error("render failed"); };
        EXPECT_THROW(r.Print(), std::runtime_error);
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_F(ReportPageTest, PrintsOnThePrinterOfItsIndex)
{
    if (!PdfToolsPresent())
        GTEST_SKIP() << "poppler-utils not installed";
    const QString first = path("first.pdf"), second = path("second.pdf");
    PrinterListOverride printers({{"Office", true, first}, {"Plotter", false, second}});
    QList<HandedPage> handed;
    ReportPage r = squareReport(handed);
    r.PrinterIndex = 1;
    r.Landscape = true;
    r.Print();
    EXPECT_FALSE(QFile::exists(first));
    const tvxltest::PdfInfo info = ReadPdfInfo(second);
    EXPECT_EQ(info.Pages, 1);
    EXPECT_GT(info.PageSize.width(), info.PageSize.height());
    ASSERT_EQ(handed.size(), 1);
    EXPECT_GT(handed[0].Size.width(), handed[0].Size.height());
    EXPECT_LE(handed[0].Ppi, r.MaxPrinterResolution);
}

TEST_F(ReportPageTest, PrinterListAnswers)
{
    {
        PrinterListOverride none({});
        EXPECT_TRUE(PrinterNames().isEmpty());
        EXPECT_EQ(DefaultPrinterIndex(), -1);
        EXPECT_EQ(PrinterColorCount(-1), 2);
        EXPECT_EQ(PrinterPageSize(-1).id(), QPageSize::Letter);
        try {
            OpenPrinter(-1);
            FAIL() << "no printer opened";
        } catch (const PrinterException &e) {
            EXPECT_EQ(e.Message(), "No printer is installed.");
        }
        ReportPage r;
        EXPECT_THROW(r.Print(), PrinterException);
    }
    PrinterListOverride two({{"Colour", true, path("a.pdf")}, {"Mono", false, path("b.pdf")}});
    EXPECT_EQ(PrinterNames(), QStringList({"Colour", "Mono"}));
    EXPECT_EQ(DefaultPrinterIndex(), 0);
    EXPECT_EQ(PrinterColorCount(-1), -1);
    EXPECT_EQ(PrinterColorCount(0), -1);
    EXPECT_EQ(PrinterColorCount(1), 2);
    EXPECT_EQ(PrinterColorCount(7), 2);
    EXPECT_THROW(OpenPrinter(2), PrinterException);
    EXPECT_NE(OpenPrinter(1), nullptr);
}

TEST_F(ReportPageTest, PrinterCapabilitiesOfStandInsAndThePdfPseudoPrinter)
{
    const PrinterCaps none = PrinterCapabilities(-1); // the fixture's empty list: the pseudo-printer
    EXPECT_TRUE(none.PseudoPrinter);
    EXPECT_EQ(none.DpiX, 600);
    EXPECT_EQ(none.DpiY, 600);
    EXPECT_EQ(none.PhysicalWidth, 5100);
    EXPECT_EQ(none.PhysicalHeight, 6600);
    EXPECT_EQ(none.OffsetX + none.OffsetY + none.OffsetRight + none.OffsetBottom, 0);

    PrinterListOverride printers({{"Office", true, path("a.pdf"), 300, 0.25, true},
                                  {"Broken", true, path("b.pdf"), 0, 0, false}});
    const PrinterCaps office = PrinterCapabilities(0);
    EXPECT_FALSE(office.PseudoPrinter);
    EXPECT_EQ(office.DpiX, 300);
    EXPECT_EQ(office.PhysicalWidth, 2550);
    EXPECT_EQ(office.PhysicalHeight, 3300);
    EXPECT_EQ(office.OffsetX, 75);
    EXPECT_EQ(office.OffsetBottom, 75);
    EXPECT_EQ(office.PageWidth(), 2400);
    EXPECT_EQ(office.PageHeight(), 3150);
    const PrinterCaps broken = PrinterCapabilities(1);
    EXPECT_EQ(broken.DpiX, 0);
    EXPECT_EQ(broken.PhysicalWidth, 0);
    EXPECT_FALSE(broken.Portrait);
    EXPECT_EQ(PrinterCapabilities(9).DpiX, 300); // no such printer: the default answers
}

TEST_F(ReportPageTest, MarginRulesTable)
{
    PrinterCaps strips;
    strips.DpiX = strips.DpiY = 600;
    strips.OffsetX = 102; // 0.17 in
    strips.OffsetY = 60;  // 0.1 in
    strips.OffsetRight = 300;
    strips.OffsetBottom = 120;
    const struct {
        const char *name;
        double l, t, r, b;
        bool landscape;
        QMarginsF expected; // left, top, right, bottom inches
    } cases[] = {
        {"as given", 1, 1, 1, 1, false, {1, 1, 1, 1}},
        {"right and bottom 0 take left and top", 0.75, 0.6, 0, -1, false, {0.75, 0.6, 0.75, 0.6}},
        {"all four raised to the strips", 0, 0, 0.1, 0.1, false, {0.17, 0.1, 0.5, 0.2}},
        {"landscape: top and bottom against the sheet's sides", 0, 0, 0.1, 0.1, true, {0.1, 0.17, 0.2, 0.5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QMarginsF m = ReportPage::EffectiveMargins(c.l, c.t, c.r, c.b, c.landscape, strips);
        EXPECT_NEAR(m.left(), c.expected.left(), 1e-9);
        EXPECT_NEAR(m.top(), c.expected.top(), 1e-9);
        EXPECT_NEAR(m.right(), c.expected.right(), 1e-9);
        EXPECT_NEAR(m.bottom(), c.expected.bottom(), 1e-9);
    }
    EXPECT_THROW(ReportPage::EffectiveMargins(0.5, 0.5, std::nan(""), 0.5, false, strips), ReportException);
}

// A landscape page with margins left 0.25, top 0.5, right 1 and bottom 1 inch on a printer with 0.17-inch strips:
// on the page as it lies the image starts a quarter inch from the left and half an inch from the top, and is
// 11 - 1.25 by 8.5 - 1.5 inches.
TEST_F(ReportPageTest, LandscapePageOnAPrinterWithStripsKeepsItsMargins)
{
    if (!PdfToolsPresent())
        GTEST_SKIP() << "poppler-utils not installed";
    const QString out = path("landscape.pdf");
    PrinterListOverride printers({{"Office", true, out, 600, 0.17, true}});
    ReportPage r;
    QList<QSize> sizes;
    r.OnPrintQRep = [&sizes](int, QImage &image, int) {
        sizes << image.size();
        image.fill(Qt::black);
    };
    r.Landscape = true;
    r.MarginLeft = 0.25;
    r.MarginTop = 0.5;
    r.MarginRight = 1;
    r.MarginBottom = 1;
    r.Print();
    EXPECT_EQ(r.QRepPPI(), 600);
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_EQ(sizes[0], QSize(5850, 4200));
    const QImage page = RenderPdfPage(out, 1, 100);
    ASSERT_FALSE(page.isNull());
    ASSERT_EQ(page.size(), QSize(1100, 850));
    EXPECT_FALSE(dark(page, 22, 300));
    EXPECT_TRUE(dark(page, 28, 300));
    EXPECT_FALSE(dark(page, 300, 47));
    EXPECT_TRUE(dark(page, 300, 53));
    EXPECT_TRUE(dark(page, 997, 300));
    EXPECT_FALSE(dark(page, 1003, 300));
    EXPECT_TRUE(dark(page, 300, 747));
    EXPECT_FALSE(dark(page, 300, 753));
}

TEST_F(ReportPageTest, ExportRaisesMarginsToTheChosenPrintersStrips)
{
    PrinterListOverride printers({{"Office", true, path("unused.pdf"), 600, 0.5, true}});
    QList<HandedPage> handed;
    ReportPage r = squareReport(handed);
    r.MarginLeft = r.MarginTop = 0.25;
    r.MarginRight = r.MarginBottom = 0;
    r.PdfResolution = 100;
    r.ExportToPDF(path("strips.pdf"), true);
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0].Size, QSize(750, 1000));
    EXPECT_EQ(r.QRepPPI(), 100);
}

} // namespace
