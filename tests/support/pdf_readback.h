#pragma once
// Reads a PDF the program wrote back through poppler's command-line tools, as a reader other than our own would:
// the page count and page size from pdfinfo, the pixels of a page from pdftoppm, the text from pdftotext and the
// images a file holds from pdfimages.

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

namespace tvxltest {

// True when pdfinfo and pdftoppm can be run.
bool PdfToolsPresent();

struct PdfInfo {
    int Pages = 0;
    QSizeF PageSize; // points, of the first page
};
// Pages 0 when the file could not be read.
PdfInfo ReadPdfInfo(const QString &fileName);

// Page (from 1) rendered at dpi; a null image when it could not be rendered.
QImage RenderPdfPage(const QString &fileName, int page, int dpi);

// The text of every page, as a reader finds it to search and copy; empty when the file could not be read.
QString ReadPdfText(const QString &fileName);

struct PdfImage {
    int Page = 0;
    QSize Size;          // pixels
    QString Colour;      // "gray", "rgb", ...
    int BitsPerComponent = 0;
    QString Encoding;    // "image" (stored without loss), "jpeg", ...
};
// The images of the file's pages, in page order; empty when the file holds none or could not be read.
QList<PdfImage> ListPdfImages(const QString &fileName);

} // namespace tvxltest
