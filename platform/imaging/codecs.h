#pragma once
// Inside the imaging folder only: the decoders behind ReadFileInfo and LoadBitmap, and the pixel helpers they
// share. Each decoder reads from memory (a mapped file or the caller's bytes).

#include "platform/imaging/imaging.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace imaging::detail {

struct Source
{
    const unsigned char *data = nullptr;
    qint64 size = 0;
    QString nameHint; // file name, for formats that only their extension names
};

enum class Decoder { None, Tiff, Cals, Qt, Magick, Pdf, PostScript };

// PDF pages become rasters at this resolution.
constexpr int kPdfRasterDpi = 200;

struct Detected
{
    Decoder decoder = Decoder::None;
    int format = FormatUnknown;
    const char *magick = nullptr; // the decoder's format name where one must be named
};

Detected DetectFormat(const Source &src);

int TiffInfo(const Source &src, FileInfo &info);
int TiffLoad(const Source &src, int page, Bitmap &bitmap, FileInfo &info);
int CalsInfo(const Source &src, FileInfo &info);
int CalsLoad(const Source &src, int page, Bitmap &bitmap, FileInfo &info);
int QtInfo(const Source &src, const Detected &kind, FileInfo &info);
int QtLoad(const Source &src, const Detected &kind, int page, Bitmap &bitmap, FileInfo &info);
int MagickInfo(const Source &src, const Detected &kind, FileInfo &info);
int PdfInfo(const Source &src, FileInfo &info);
int PdfLoad(const Source &src, int page, Bitmap &bitmap, FileInfo &info);
int MagickLoad(const Source &src, const Detected &kind, int page, Bitmap &bitmap, FileInfo &info);
int PostScriptInfo(const Source &src, FileInfo &info, const Progress &progress);
int PostScriptLoad(const Source &src, int page, Bitmap &bitmap, FileInfo &info, const Progress &progress);

// Checks a page size against the limits; Success or the code to report.
int CheckDimensions(std::int64_t width, std::int64_t height, bool throughColour);
// Allocates an image, mapping failure to NoMemory.
int Allocate(QImage &image, int width, int height, QImage::Format format);

// Row access for worker threads: QImage::scanLine() may detach and counts detaches, so threads must not call it.
struct Rows
{
    uchar *bits = nullptr;
    qsizetype bpl = 0;
    uchar *row(int y) const { return bits + static_cast<qsizetype>(y) * bpl; }
};
inline Rows RowsOf(QImage &image)
{
    return {image.bits(), image.bytesPerLine()};
}
struct ConstRows
{
    const uchar *bits = nullptr;
    qsizetype bpl = 0;
    const uchar *row(int y) const { return bits + static_cast<qsizetype>(y) * bpl; }
};
inline ConstRows ConstRowsOf(const QImage &image)
{
    return {image.constBits(), image.bytesPerLine()};
}

int DpiFromDotsPerMeter(int dpm);
void SetImageDpi(QImage &image, int xDpi, int yDpi);

// Grey level of a colour (ITU-R 601 weights), as grey conversions use it.
inline int Luma(QRgb c)
{
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114 + 500) / 1000;
}

// A 1-bit page to 8-bit grey, through its two-entry palette.
int MonoToGrey8(const QImage &mono, QImage &out);
// Truecolour to an 8-bit palette image chosen for the page (median cut over a 5-bit-per-channel histogram; exact
// when the page has at most 256 colours).
int TrueColourToIndexed8(const QImage &rgb, QImage &out);
bool PaletteIsGrey(const QList<QRgb> &palette);

} // namespace imaging::detail
