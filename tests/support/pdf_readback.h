#pragma once
// Reads a PDF the program wrote back through poppler's command-line tools, as a reader other than our own would:
// the page count and page size from pdfinfo, the pixels of a page from pdftoppm.

#include <QImage>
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

} // namespace tvxltest
