#pragma once
// Small image files of every kind the imaging layer reads, written by the tests themselves.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

namespace imagingtest {

struct TiffSpec
{
    int width = 64;
    int height = 48;
    int bitsPerSample = 1;
    int samplesPerPixel = 1;
    int photometric = 0;  // PHOTOMETRIC_MINISWHITE; a palette has white at 0, black at 1, then colours
    int compression = 4;  // COMPRESSION_CCITTFAX4
    int orientation = 1;
    int rowsPerStrip = 16;
    int tileSize = 0;     // > 0 writes tiles of this size
    int pages = 1;
    int dpi = 200;
    int dpiY = 0; // vertical resolution when it differs from `dpi`
    // Sample value of (x, y, channel) on `page` (0-based).
    std::function<int(int x, int y, int c, int page)> sample;
};

// Writes a TIFF through libtiff; false when libtiff refused.
bool WriteTiff(const QString &path, const TiffSpec &spec);
QByteArray TiffBytes(const TiffSpec &spec);
// A small blank grey TIFF of 300 x 200 dpi: one resolution must not be taken for both axes.
bool WriteUnequalDpiTiff(const QString &path);

// A CALS type 1 file of a 1-bit image (black where `black` says so).
QByteArray CalsBytes(int width, int height, int dpi, const std::function<bool(int, int)> &black,
                     const char *orient = "000,270");

// Writes `image` through GraphicsMagick in `magick` format ("PCX", "TGA", "PNM", ...).
QByteArray MagickBytes(const QImage &image, const char *magick);

QByteArray QtBytes(const QImage &image, const char *format);

// A test page: white with a black cross through (cx, cy) and a black frame.
QImage CrossPage(int width, int height, QImage::Format format, int cx, int cy);

QString TempPath(const QString &name);

} // namespace imagingtest
