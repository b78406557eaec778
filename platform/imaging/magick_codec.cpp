// The other raster and metafile formats through GraphicsMagick: WMF, PCX and DCX, Targa, PNM, Sun raster, SGI, PSD, WebP, WPG, XWD, PICT. Only those coders are ever asked
// for, by name: nothing here lets GraphicsMagick guess a format from the bytes, so its scripting and
// file-referencing formats are out of reach of a drawing file. PostScript and EPS are not among them: Ghostscript
// draws them in a process this folder runs and limits itself (ghostscript.cpp).

#include "platform/imaging/codecs.h"

#include <magick/api.h>

#include <cstring>
#include <mutex>

namespace imaging::detail {

namespace {

// GraphicsMagick keeps 8 bytes per pixel while it decodes; this keeps one page under about 800 MB.
constexpr magick_int64_t kMaxMagickPixels = 100'000'000;
// Metafiles are drawn at this resolution.
constexpr const char *kVectorDensity = "150x150";

void initialise()
{
    static std::once_flag once;
    std::call_once(once, [] {
        InitializeMagick(nullptr);
        SetMagickResourceLimit(PixelsResource, kMaxMagickPixels);
        SetMagickResourceLimit(WidthResource, kMaxDimension);
        SetMagickResourceLimit(HeightResource, kMaxDimension);
    });
}

bool isVector(int format)
{
    return format == FormatWmf;
}

int codeFor(const ExceptionInfo &ex, int format)
{
    switch (ex.severity) {
    case ResourceLimitError:
    case ResourceLimitFatalError:
        return code::ImageSize;
    case MissingDelegateError:
    case MissingDelegateFatalError:
    case DelegateError:
    case DelegateFatalError:
        return format == FormatWmf ? code::WmfFilterMissing : code::FeatureNotSupported;
    case CorruptImageError:
    case CorruptImageFatalError:
        return code::FileRead;
    case BlobError:
    case FileOpenError:
        return code::FileOpen;
    default:
        return code::FileFormat;
    }
}

class MagickRead
{
public:
    MagickRead(const Source &src, const Detected &kind, bool ping, int page)
    {
        initialise();
        GetExceptionInfo(&fEx);
        fInfo = CloneImageInfo(nullptr);
        std::snprintf(fInfo->filename, MaxTextExtent, "%s:drawing", kind.magick);
        std::snprintf(fInfo->magick, MaxTextExtent, "%s", kind.magick);
        fInfo->affirm = MagickTrue;
        if (isVector(kind.format))
            CloneString(&fInfo->density, kVectorDensity);
        if (page > 0) {
            fInfo->subimage = static_cast<unsigned long>(page - 1);
            fInfo->subrange = 1;
        }
        fImage = ping ? PingBlob(fInfo, src.data, static_cast<size_t>(src.size), &fEx)
                      : BlobToImage(fInfo, src.data, static_cast<size_t>(src.size), &fEx);
    }
    ~MagickRead()
    {
        if (fImage)
            DestroyImageList(fImage);
        DestroyImageInfo(fInfo);
        DestroyExceptionInfo(&fEx);
    }
    MagickRead(const MagickRead &) = delete;
    MagickRead &operator=(const MagickRead &) = delete;

    Image *image() const { return fImage; }
    ExceptionInfo &exception() { return fEx; }
    bool failed() const { return !fImage || fEx.severity >= ErrorException; }

private:
    ExceptionInfo fEx;
    ImageInfo *fInfo = nullptr;
    Image *fImage = nullptr;
};

int dpi(double value, ResolutionType units)
{
    if (!(value > 0) || value > 1e6)
        return 0;
    if (units == PixelsPerCentimeterResolution)
        return static_cast<int>(value * 2.54 + 0.5);
    if (units == PixelsPerInchResolution)
        return static_cast<int>(value + 0.5);
    return 0;
}

void describe(Image *img, ExceptionInfo &ex, FileInfo &info)
{
    info.Width = static_cast<int>(std::min<unsigned long>(img->columns, INT32_MAX));
    info.Height = static_cast<int>(std::min<unsigned long>(img->rows, INT32_MAX));
    info.XResolution = dpi(img->x_resolution, img->units);
    info.YResolution = dpi(img->y_resolution, img->units);
    if (img->matte)
        info.BitsPerPixel = 32;
    else if (img->storage_class == PseudoClass && img->colors <= 2 && IsMonochromeImage(img, &ex))
        info.BitsPerPixel = 1;
    else if (img->storage_class == PseudoClass && img->colors <= 256)
        info.BitsPerPixel = 8;
    else
        info.BitsPerPixel = 24;
    info.SizeMem = (static_cast<qint64>(info.Width) * info.BitsPerPixel + 31) / 32 * 4 * info.Height;
}

} // namespace

int MagickInfo(const Source &src, const Detected &kind, FileInfo &info)
{
    MagickRead read(src, kind, true, 0);
    if (read.failed())
        return codeFor(read.exception(), kind.format);
    describe(read.image(), read.exception(), info);
    info.TotalPages = static_cast<int>(GetImageListLength(read.image()));
    return CheckDimensions(info.Width, info.Height, false) == code::InvalidImageDimensions
               ? code::InvalidImageDimensions
               : code::Success;
}

int MagickLoad(const Source &src, const Detected &kind, int page, Bitmap &bitmap, FileInfo &info)
{
    int rc = code::Success;
    {
        // The page count, and the size before any pixel is decoded.
        MagickRead ping(src, kind, true, 0);
        if (ping.failed())
            return codeFor(ping.exception(), kind.format);
        info.TotalPages = static_cast<int>(GetImageListLength(ping.image()));
        if (page > info.TotalPages)
            return code::PageNotFound;
        rc = CheckDimensions(static_cast<std::int64_t>(ping.image()->columns),
                             static_cast<std::int64_t>(ping.image()->rows), true);
        if (rc != code::Success)
            return rc;
    }
    MagickRead read(src, kind, false, page);
    if (read.failed())
        return codeFor(read.exception(), kind.format);
    Image *img = read.image();
    describe(img, read.exception(), info);
    rc = CheckDimensions(info.Width, info.Height, true);
    if (rc != code::Success)
        return rc;

    QImage image;
    const bool grey = !img->matte && IsGrayImage(img, &read.exception());
    rc = Allocate(image, info.Width, info.Height,
                  grey ? QImage::Format_Grayscale8 : img->matte ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (rc != code::Success)
        return rc;
    // One call per row: QImage rows are padded to 4 bytes, the dispatch writes them packed.
    for (int y = 0; y < info.Height; ++y) {
        if (DispatchImage(img, 0, y, img->columns, 1, grey ? "I" : "BGRA", CharPixel, image.scanLine(y),
                          &read.exception()) != MagickPass)
            return codeFor(read.exception(), kind.format);
    }
    if (!img->matte && !grey) {
        for (int y = 0; y < info.Height; ++y) {
            auto *p = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < info.Width; ++x)
                p[x] |= 0xff000000u;
        }
    }
    bitmap.SetImage(image);
    bitmap.SetResolution(info.XResolution, info.YResolution);
    bitmap.SetViewPerspective(TopLeft);
    info.ViewPerspective = TopLeft;
    return code::Success;
}

} // namespace imaging::detail
