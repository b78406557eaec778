// The other raster and metafile formats through GraphicsMagick: WMF, PCX and DCX, Targa, PNM, Sun raster, SGI, PSD, WebP, WPG, XWD, PICT. Only those coders are ever asked
// for, by name: nothing here lets GraphicsMagick guess a format from the bytes, so its scripting and
// file-referencing formats are out of reach of a drawing file. PostScript and EPS are not among them: Ghostscript
// draws them in a process this folder runs and limits itself (ghostscript.cpp).

#include "platform/imaging/codecs.h"

#include <magick/api.h>

#include <dlfcn.h>

#include <cstring>
#include <type_traits>

namespace imaging::detail {

namespace {

// GraphicsMagick keeps 8 bytes per pixel while it decodes; this keeps one page under about 800 MB.
constexpr magick_int64_t kMaxMagickPixels = 100'000'000;

// The library and the forty it brings along (codecs for HEIF, AV1, JPEG XL, WebP...) are loaded the first time a
// file needs it, not when the program starts: most drawings are TIFF, PDF or CAD files, and the start of a process
// that opens one paid for all of them.
struct MagickCalls
{
    decltype(&::InitializeMagick) InitializeMagick = nullptr;
    decltype(&::SetMagickResourceLimit) SetMagickResourceLimit = nullptr;
    decltype(&::GetExceptionInfo) GetExceptionInfo = nullptr;
    decltype(&::DestroyExceptionInfo) DestroyExceptionInfo = nullptr;
    decltype(&::CloneImageInfo) CloneImageInfo = nullptr;
    decltype(&::DestroyImageInfo) DestroyImageInfo = nullptr;
    decltype(&::CloneString) CloneString = nullptr;
    decltype(&::PingBlob) PingBlob = nullptr;
    decltype(&::BlobToImage) BlobToImage = nullptr;
    decltype(&::DestroyImageList) DestroyImageList = nullptr;
    decltype(&::GetImageListLength) GetImageListLength = nullptr;
    decltype(&::IsMonochromeImage) IsMonochromeImage = nullptr;
    decltype(&::IsGrayImage) IsGrayImage = nullptr;
    decltype(&::DispatchImage) DispatchImage = nullptr;
};

// Every call the codec makes, or null when the library cannot be loaded (the formats then report a missing filter).
const MagickCalls *magick()
{
    static const MagickCalls *const calls = []() -> const MagickCalls * {
        void *lib = dlopen(TVXL_GMAGICK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return nullptr;
        static MagickCalls c;
        bool all = true;
        const auto bind = [&](auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            all = all && fn;
        };
        bind(c.InitializeMagick, "InitializeMagick");
        bind(c.SetMagickResourceLimit, "SetMagickResourceLimit");
        bind(c.GetExceptionInfo, "GetExceptionInfo");
        bind(c.DestroyExceptionInfo, "DestroyExceptionInfo");
        bind(c.CloneImageInfo, "CloneImageInfo");
        bind(c.DestroyImageInfo, "DestroyImageInfo");
        bind(c.CloneString, "CloneString");
        bind(c.PingBlob, "PingBlob");
        bind(c.BlobToImage, "BlobToImage");
        bind(c.DestroyImageList, "DestroyImageList");
        bind(c.GetImageListLength, "GetImageListLength");
        bind(c.IsMonochromeImage, "IsMonochromeImage");
        bind(c.IsGrayImage, "IsGrayImage");
        bind(c.DispatchImage, "DispatchImage");
        if (!all)
            return nullptr;
        // Set up once, with the limits every read is held to.
        c.InitializeMagick(nullptr);
        c.SetMagickResourceLimit(PixelsResource, kMaxMagickPixels);
        c.SetMagickResourceLimit(WidthResource, kMaxDimension);
        c.SetMagickResourceLimit(HeightResource, kMaxDimension);
        return &c;
    }();
    return calls;
}

// Metafiles are drawn at this resolution.
constexpr const char *kVectorDensity = "150x150";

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
    // m: the library's calls, loaded.
    MagickRead(const MagickCalls &m, const Source &src, const Detected &kind, bool ping, int page) : m(m)
    {
        m.GetExceptionInfo(&fEx);
        fInfo = m.CloneImageInfo(nullptr);
        std::snprintf(fInfo->filename, MaxTextExtent, "%s:drawing", kind.magick);
        std::snprintf(fInfo->magick, MaxTextExtent, "%s", kind.magick);
        fInfo->affirm = MagickTrue;
        if (isVector(kind.format))
            m.CloneString(&fInfo->density, kVectorDensity);
        if (page > 0) {
            fInfo->subimage = static_cast<unsigned long>(page - 1);
            fInfo->subrange = 1;
        }
        fImage = ping ? m.PingBlob(fInfo, src.data, static_cast<size_t>(src.size), &fEx)
                      : m.BlobToImage(fInfo, src.data, static_cast<size_t>(src.size), &fEx);
    }
    ~MagickRead()
    {
        if (fImage)
            m.DestroyImageList(fImage);
        m.DestroyImageInfo(fInfo);
        m.DestroyExceptionInfo(&fEx);
    }
    MagickRead(const MagickRead &) = delete;
    MagickRead &operator=(const MagickRead &) = delete;

    Image *image() const { return fImage; }
    ExceptionInfo &exception() { return fEx; }
    bool failed() const { return !fImage || fEx.severity >= ErrorException; }

private:
    const MagickCalls &m;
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

int precheck(const Detected &kind)
{
    if (!magick())
        return kind.format == FormatWmf ? code::WmfFilterMissing : code::FeatureNotSupported;
    return code::Success;
}

void describe(const MagickCalls &m, Image *img, ExceptionInfo &ex, FileInfo &info)
{
    info.Width = static_cast<int>(std::min<unsigned long>(img->columns, INT32_MAX));
    info.Height = static_cast<int>(std::min<unsigned long>(img->rows, INT32_MAX));
    info.XResolution = dpi(img->x_resolution, img->units);
    info.YResolution = dpi(img->y_resolution, img->units);
    if (img->matte)
        info.BitsPerPixel = 32;
    else if (img->storage_class == PseudoClass && img->colors <= 2 && m.IsMonochromeImage(img, &ex))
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
    int rc = precheck(kind);
    if (rc != code::Success)
        return rc;
    const MagickCalls &m = *magick();
    MagickRead read(m, src, kind, true, 0);
    if (read.failed())
        return codeFor(read.exception(), kind.format);
    describe(m, read.image(), read.exception(), info);
    info.TotalPages = static_cast<int>(m.GetImageListLength(read.image()));
    return CheckDimensions(info.Width, info.Height, false) == code::InvalidImageDimensions
               ? code::InvalidImageDimensions
               : code::Success;
}

int MagickLoad(const Source &src, const Detected &kind, int page, Bitmap &bitmap, FileInfo &info)
{
    int rc = precheck(kind);
    if (rc != code::Success)
        return rc;
    const MagickCalls &m = *magick();
    {
        // The page count, and the size before any pixel is decoded.
        MagickRead ping(m, src, kind, true, 0);
        if (ping.failed())
            return codeFor(ping.exception(), kind.format);
        info.TotalPages = static_cast<int>(m.GetImageListLength(ping.image()));
        if (page > info.TotalPages)
            return code::PageNotFound;
        rc = CheckDimensions(static_cast<std::int64_t>(ping.image()->columns),
                             static_cast<std::int64_t>(ping.image()->rows), true);
        if (rc != code::Success)
            return rc;
    }
    MagickRead read(m, src, kind, false, page);
    if (read.failed())
        return codeFor(read.exception(), kind.format);
    Image *img = read.image();
    describe(m, img, read.exception(), info);
    rc = CheckDimensions(info.Width, info.Height, true);
    if (rc != code::Success)
        return rc;

    QImage image;
    const bool grey = !img->matte && m.IsGrayImage(img, &read.exception());
    rc = Allocate(image, info.Width, info.Height,
                  grey ? QImage::Format_Grayscale8 : img->matte ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (rc != code::Success)
        return rc;
    // One call per row: QImage rows are padded to 4 bytes, the dispatch writes them packed.
    for (int y = 0; y < info.Height; ++y) {
        if (m.DispatchImage(img, 0, y, img->columns, 1, grey ? "I" : "BGRA", CharPixel, image.scanLine(y),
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
