// PDF pages as rasters: a page is rendered at 200 dpi through the PDF renderer, so a PDF opens through the same
// route as a scanned sheet. Callers that stored a drawing at another resolution resize it to that afterwards.
#include "platform/imaging/codecs.h"
#include "platform/pdf/pdf_renderer.h"

#include <cmath>

namespace imaging::detail {

namespace {

bool openDocument(const Source &src, PdfPageRenderer &renderer)
{
    // The bytes stay owned by the caller (a mapped file): the renderer lives only for this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(src.data), src.size);
    return renderer.Load(bytes);
}

// The page's pixel size at the raster resolution; an empty size for a page out of range.
QSize pixelSize(const PdfPageRenderer &renderer, int page)
{
    const QSizeF points = renderer.PageSize(page);
    if (points.isEmpty())
        return {};
    const double scale = kPdfRasterDpi / 72.0;
    return {static_cast<int>(std::ceil(points.width() * scale - 0.001)),
            static_cast<int>(std::ceil(points.height() * scale - 0.001))};
}

} // namespace

int PdfInfo(const Source &src, FileInfo &info)
{
    PdfPageRenderer renderer;
    if (!openDocument(src, renderer))
        return code::FileFormat;
    const QSize size = pixelSize(renderer, 1);
    if (size.isEmpty())
        return code::InvalidImageDimensions;
    info.Width = size.width();
    info.Height = size.height();
    info.BitsPerPixel = 24;
    info.XResolution = info.YResolution = kPdfRasterDpi;
    info.TotalPages = renderer.PageCount();
    info.SizeMem = (static_cast<qint64>(info.Width) * 24 + 31) / 32 * 4 * info.Height;
    return code::Success;
}

int PdfLoad(const Source &src, int page, Bitmap &bitmap, FileInfo &info)
{
    PdfPageRenderer renderer;
    if (!openDocument(src, renderer))
        return code::FileFormat;
    info.TotalPages = renderer.PageCount();
    if (page > info.TotalPages)
        return code::PageNotFound;
    const QSize size = pixelSize(renderer, page);
    if (size.isEmpty())
        return code::InvalidImageDimensions;
    const int rc = CheckDimensions(size.width(), size.height(), true);
    if (rc != code::Success)
        return rc;
    QImage image = renderer.Render(page, kPdfRasterDpi, size);
    if (image.isNull())
        return code::FileFormat;
    SetImageDpi(image, kPdfRasterDpi, kPdfRasterDpi);
    bitmap.SetImage(image);
    bitmap.SetResolution(kPdfRasterDpi, kPdfRasterDpi);
    bitmap.SetViewPerspective(TopLeft);
    info.Width = size.width();
    info.Height = size.height();
    info.BitsPerPixel = 24;
    info.XResolution = info.YResolution = kPdfRasterDpi;
    info.SizeMem = (static_cast<qint64>(info.Width) * 24 + 31) / 32 * 4 * info.Height;
    return code::Success;
}

} // namespace imaging::detail
