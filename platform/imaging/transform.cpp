// Rotation by any angle, resizing and sharpening. Each works into a new page in bands of rows, reports progress
// between bands on the caller's thread (so a busy dialog can pump messages) and leaves the page untouched when the
// progress handler stops it. Grey and colour pages are interpolated; palette pages take the nearest pixel, since
// their indices cannot be averaged.

#include "platform/imaging/codecs.h"
#include "platform/imaging/parallel.h"
#include "platform/imaging/remap.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QSaveFile>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace imaging {

using namespace detail;

namespace {

// The most bands inBands makes when a progress handler is present; without a handler the whole
// range runs as a single band.
constexpr int kProgressSteps = 50;

// Runs body(y0, y1) over [0, rows) in bands, reporting progress after each; false when the handler stopped it.
bool inBands(int rows, const Progress &progress, const std::function<void(int, int)> &body)
{
    // With a handler there are min(50, rows) bands, but at least one. For example, 120 rows give
    // 50 bands and 7 rows give 7 bands, so no band is empty unless rows is 0. Without a handler
    // there is one band, so ParallelFor sees the whole range at once.
    const int steps = progress ? std::max(1, std::min(kProgressSteps, rows)) : 1;
    // Progress is asked once before any work, so a stop at 0 returns before body runs and nothing
    // is written.
    if (progress && progress(0) == code::UserAbort)
        return false;
    for (int s = 0; s < steps; ++s) {
        // Band edges are computed in 64-bit so that rows * s cannot overflow int. For 120 rows in
        // 50 bands, band 0 is rows 0..2, band 1 is rows 2..4 and band 2 is rows 4..7. Each y1
        // equals the next band's y0, so every row is covered exactly once.
        const int y0 = static_cast<int>(static_cast<long long>(rows) * s / steps);
        const int y1 = static_cast<int>(static_cast<long long>(rows) * (s + 1) / steps);
        // ParallelFor hands out indices relative to the band, so y0 is added back before body sees
        // them.
        ParallelFor(y1 - y0, 16, [&](int a, int b) { body(y0 + a, y0 + b); });
        // The reported percentage rises to exactly 100 after the last band. The handler can stop
        // the work between any two bands.
        if (progress && progress((s + 1) * 100 / steps) == code::UserAbort)
            return false;
    }
    return true;
}

// Pages that can be worked on: 8-bit grey, 8-bit palette or 32-bit colour. A 1-bit page becomes 8-bit.
int workingCopy(const QImage &in, QImage &out)
{
    // Grey, palette and 32-bit colour pages pass through unchanged in format. Every other format
    // is converted into one of these, so later code only meets 8-bit or 32-bit pixels.
    switch (in.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        out = in;
        return code::Success;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        // A 1-bit page whose palette is grey becomes 8-bit grey and so gets interpolated. Any
        // other 1-bit page becomes a palette page and takes the nearest pixel. MonoLSB is first
        // converted to Format_Mono, so MonoToGrey8 always receives one bit order.
        if (PaletteIsGrey(in.colorTable()))
            return MonoToGrey8(in.convertToFormat(QImage::Format_Mono), out);
        out = in.convertToFormat(QImage::Format_Indexed8);
        break;
    default:
        out = in.convertToFormat(in.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        break;
    }
    // convertToFormat yields a null image when the conversion fails, and that is reported as
    // NoMemory.
    return out.isNull() ? code::NoMemory : code::Success;
}

// Picks the palette entry with the smallest squared RGB distance and ignores alpha. Because the
// test is strict, ties go to the lowest index. An empty table returns 0.
int nearestIndex(const QList<QRgb> &table, QRgb c)
{
    int best = 0;
    long bestD = LONG_MAX;
    for (int i = 0; i < table.size(); ++i) {
        const long dr = qRed(table[i]) - qRed(c), dg = qGreen(table[i]) - qGreen(c), db = qBlue(table[i]) - qBlue(c);
        const long d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

// The palette index that paints `fill`: its own entry, one added when there is room, else the nearest.
uint8_t fillIndex(QImage &indexed, QRgb fill)
{
    QList<QRgb> table = indexed.colorTable();
    // The fill is made opaque so that it matches opaque palette entries, and so that repeated
    // calls with the same fill find the entry added earlier instead of adding another.
    fill |= 0xff000000u;
    const int at = static_cast<int>(table.indexOf(fill));
    if (at >= 0)
        return static_cast<uint8_t>(at);
    // A new entry is added only while the table has fewer than 256 entries, because an 8-bit index
    // cannot reach a 257th.
    if (table.size() < 256) {
        table.append(fill);
        indexed.setColorTable(table);
        return static_cast<uint8_t>(table.size() - 1);
    }
    return static_cast<uint8_t>(nearestIndex(table, fill));
}

// Nearest palette entry of every 15-bit colour, for mapping averaged colours back onto a palette.
std::vector<uint8_t> paletteLut(const QList<QRgb> &table)
{
    // The table has 32 * 32 * 32 entries, one for each 5-bit red, green and blue, keyed as r << 10
    // | g << 5 | b.
    std::vector<uint8_t> lut(32768);
    // The work is split over the 32 red levels. Each red level writes its own 1024-entry slice, so
    // threads never write the same element.
    ParallelFor(32, 1, [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r)
            for (int g = 0; g < 32; ++g)
                for (int b = 0; b < 32; ++b)
                    lut[static_cast<size_t>((r << 10) | (g << 5) | b)] =
                        static_cast<uint8_t>(nearestIndex(table, qRgb(r * 8 + 4, g * 8 + 4, b * 8 + 4)));
    });
    return lut;
}

// Source coordinates of output pixel centres, 16.16 fixed point, stepping along a row.
struct Walk
{
    double sx0, sy0, dxdX, dydX;
};

// For each destination row, finds the source position of the first pixel centre and then steps
// along the row, handing sample the destination row, x and a fractional source position. Moving
// one pixel right adds (c, -s) to the source position; at 30° that is about (0.866, -0.5).
template <typename Sample>
void rotateRows(const QImage &src, const QImage &dst, double c, double s, int y0, int y1, const Rows &out, Sample sample)
{
    // Centres are taken in continuous coordinates, where pixel i spans i..i+1. The trailing - 0.5
    // on the source side converts back to index space, where pixel i's centre sits at i.
    const double cx = src.width() / 2.0, cy = src.height() / 2.0;
    const double ocx = dst.width() / 2.0, ocy = dst.height() / 2.0;
    for (int y = y0; y < y1; ++y) {
        const double dy = y + 0.5 - ocy;
        // Inverse of the clockwise turn: source = R(-angle) * (dest - centre) + centre, pixel centres at .5.
        double sx = c * (0.5 - ocx) + s * dy + cx - 0.5;
        double sy = -s * (0.5 - ocx) + c * dy + cy - 0.5;
        uchar *row = out.row(y);
        for (int x = 0; x < dst.width(); ++x) {
            sample(row, x, sx, sy);
            sx += c;
            sy -= s;
        }
    }
}

} // namespace

// The angle is in hundredths of a degree, clockwise, and 36000 is a full turn.
int Rotate(Bitmap &bitmap, int angle, QRgb fill, const Progress &progress)
{
    if (!bitmap.IsAllocated())
        return code::NoBitmap;
    // Normalises the angle into 0..35999. For example, -9000 % 36000 is -9000, which becomes 27000
    // and so takes the Rot270 path.
    int a = angle % 36000;
    if (a < 0)
        a += 36000;
    if (a == 0)
        return code::Success;
    // Exact quarter and half turns move pixels without interpolation or fill. Progress is asked
    // only at 0; the later report of 100 has its answer ignored, because the turn is already done.
    if (a % 9000 == 0) {
        if (progress && progress(0) == code::UserAbort)
            return code::UserAbort;
        // A packed bilevel page turns as its bits and stays packed: its 8-bit form is never made for a turn.
        const bool packed = bitmap.IsPacked();
        QImage img = packed ? bitmap.DisplayImage() : bitmap.Image();
        // 9000 selects Rot90, 18000 selects Rot180 and 27000 selects Rot270.
        const int rc = ApplyTurn(img, a == 9000 ? Turn::Rot90 : a == 18000 ? Turn::Rot180 : Turn::Rot270);
        if (rc != code::Success)
            return rc;
        if (progress)
            progress(100);
        // A quarter turn swaps the page's axes, so the X and Y resolutions swap with them. A half
        // turn keeps both.
        if (a != 18000)
            bitmap.SetResolution(bitmap.YResolution(), bitmap.XResolution());
        if (packed)
            bitmap.SetPackedGrey(img);
        else
            bitmap.SetImage(img);
        return code::Success;
    }

    QImage src;
    int rc = workingCopy(bitmap.Image(), src);
    if (rc != code::Success)
        return rc;
    // For example, a = 3000 gives 30°, with c ≈ 0.866 and s = 0.5.
    const double rad = a / 100.0 * M_PI / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    const double w = src.width(), h = src.height();
    // This is the bounding box of the turned rectangle. A 100 x 50 page at 30° gives ow =
    // ceil(86.6 + 25) = 112 and oh = ceil(50 + 43.3) = 94. The 1e-6 stops a size that is whole up
    // to rounding error from growing by a pixel. The sizes are kept in long long so
    // CheckDimensions sees them before any narrowing to int.
    const long long ow = static_cast<long long>(std::ceil(std::abs(w * c) + std::abs(h * s) - 1e-6));
    const long long oh = static_cast<long long>(std::ceil(std::abs(w * s) + std::abs(h * c) - 1e-6));
    rc = CheckDimensions(ow, oh, src.depth() == 32);
    if (rc != code::Success)
        return rc;
    QImage dst;
    rc = Allocate(dst, static_cast<int>(ow), static_cast<int>(oh), src.format());
    if (rc != code::Success)
        return rc;
    const ConstRows in = ConstRowsOf(src);
    const Rows out = RowsOf(dst);
    const int W = src.width(), H = src.height();
    bool done = false;
    // Palette pages round to the nearest source pixel with floor(sx + 0.5). Any position outside
    // the source gets the fill index.
    if (src.format() == QImage::Format_Indexed8) {
        // The table must be on dst before fillIndex runs, because fillIndex reads dst's table and
        // may extend it.
        dst.setColorTable(src.colorTable());
        const uint8_t fi = fillIndex(dst, fill);
        done = inBands(dst.height(), progress, [&](int y0, int y1) {
            rotateRows(src, dst, c, s, y0, y1, out, [&](uchar *row, int x, double sx, double sy) {
                const int ix = static_cast<int>(std::floor(sx + 0.5)), iy = static_cast<int>(std::floor(sy + 0.5));
                row[x] = (ix >= 0 && iy >= 0 && ix < W && iy < H) ? in.row(iy)[ix] : fi;
            });
        });
    } else if (src.depth() == 8) {
        const int fg = Luma(fill);
        done = inBands(dst.height(), progress, [&](int y0, int y1) {
            rotateRows(src, dst, c, s, y0, y1, out, [&](uchar *row, int x, double sx, double sy) {
                const double fx = std::floor(sx), fy = std::floor(sy);
                const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
                // Positions with ix or iy equal to -1 are still interpolated, because their +1
                // neighbour lies inside the page. Beyond that all four taps are outside, so the
                // fill is written directly.
                if (ix < -1 || iy < -1 || ix >= W || iy >= H) {
                    row[x] = static_cast<uchar>(fg);
                    return;
                }
                // The fractional parts become weights from 0 to 255 in 1/256 units. For example,
                // sx = 3.25 gives ix = 3 and wx = 64, so top = p3 * 192 + p4 * 64.
                const int wx = static_cast<int>((sx - fx) * 256), wy = static_cast<int>((sy - fy) * 256);
                const auto at = [&](int px, int py) {
                    // Taps that fall outside the page read as the fill, so edges blend smoothly
                    // into the fill.
                    return (px >= 0 && py >= 0 && px < W && py < H) ? in.row(py)[px] : fg;
                };
                const int top = at(ix, iy) * (256 - wx) + at(ix + 1, iy) * wx;
                const int bottom = at(ix, iy + 1) * (256 - wx) + at(ix + 1, iy + 1) * wx;
                // top and bottom each carry a factor of 256, so the sum carries 65536; adding
                // 32768 rounds before the shift. With all four taps at 200: (51200 * 256 + 32768)
                // >> 16 = 200.
                row[x] = static_cast<uchar>((top * (256 - wy) + bottom * wy + 32768) >> 16);
            });
        });
    } else {
        // Areas outside the page are filled opaque, even on ARGB32 pages.
        const QRgb fc = fill | 0xff000000u;
        done = inBands(dst.height(), progress, [&](int y0, int y1) {
            rotateRows(src, dst, c, s, y0, y1, out, [&](uchar *row, int x, double sx, double sy) {
                const double fx = std::floor(sx), fy = std::floor(sy);
                const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
                QRgb *d = reinterpret_cast<QRgb *>(row);
                if (ix < -1 || iy < -1 || ix >= W || iy >= H) {
                    d[x] = fc;
                    return;
                }
                const int wx = static_cast<int>((sx - fx) * 256), wy = static_cast<int>((sy - fy) * 256);
                const auto at = [&](int px, int py) {
                    return (px >= 0 && py >= 0 && px < W && py < H)
                               ? reinterpret_cast<const QRgb *>(in.row(py))[px]
                               : fc;
                };
                const QRgb p00 = at(ix, iy), p10 = at(ix + 1, iy), p01 = at(ix, iy + 1), p11 = at(ix + 1, iy + 1);
                // Each channel (alpha at shift 24, red at 16, green at 8, blue at 0) is
                // interpolated with the same integer arithmetic as the grey path.
                const auto mix = [&](int shift) {
                    const int t = ((p00 >> shift) & 0xff) * (256 - wx) + ((p10 >> shift) & 0xff) * wx;
                    const int b = ((p01 >> shift) & 0xff) * (256 - wx) + ((p11 >> shift) & 0xff) * wx;
                    return static_cast<QRgb>(((t * (256 - wy) + b * wy + 32768) >> 16) & 0xff) << shift;
                };
                d[x] = mix(24) | mix(16) | mix(8) | mix(0);
            });
        });
    }
    // dst is dropped, so the bitmap still holds its unrotated page.
    if (!done)
        return code::UserAbort;
    // Only the arbitrary-angle path copies the source resolution unchanged; the axis swap above
    // applies to quarter turns only.
    dst.setDotsPerMeterX(src.dotsPerMeterX());
    dst.setDotsPerMeterY(src.dotsPerMeterY());
    bitmap.SetImage(dst);
    return code::Success;
}

namespace {

// Area-averaging taps of one axis: output pixel i covers source [i * scale, (i + 1) * scale).
struct Taps
{
    // For each output pixel, first is its first source index and count is how many source pixels
    // it covers. The weights of all output pixels are stored back to back in output order, and
    // offsets gives where each pixel's run begins.
    std::vector<int> first, count;
    std::vector<int> weight; // 1/65536 units, summing to 65536 per output pixel
};

Taps areaTaps(int outSize, int inSize)
{
    Taps t;
    t.first.resize(static_cast<size_t>(outSize));
    t.count.resize(static_cast<size_t>(outSize));
    const double scale = static_cast<double>(inSize) / outSize;
    std::vector<int> weights;
    for (int i = 0; i < outSize; ++i) {
        const double a = i * scale, b = std::min<double>(inSize, (i + 1) * scale);
        // first is clamped to the last source index, and the last index is kept at or above first,
        // so every output pixel has at least one tap.
        const int f = std::min(inSize - 1, static_cast<int>(std::floor(a)));
        const int l = std::max(f, std::min(inSize - 1, static_cast<int>(std::ceil(b)) - 1));
        t.first[static_cast<size_t>(i)] = f;
        t.count[static_cast<size_t>(i)] = l - f + 1;
        int sum = 0;
        for (int k = f; k <= l; ++k) {
            const double cover = std::min<double>(k + 1, b) - std::max<double>(k, a);
            // The last tap takes whatever is left of 65536, so rounding never makes a pixel's
            // weights sum to anything else, and flat areas stay exactly flat.
            const int wgt = k == l ? 65536 - sum : static_cast<int>(std::max(0.0, cover) / (b - a) * 65536 + 0.5);
            weights.push_back(wgt);
            sum += wgt;
        }
    }
    t.weight = std::move(weights);
    return t;
}

// A running sum of the counts; for example, counts {2, 3, 3} give offsets {0, 2, 5}.
std::vector<size_t> offsets(const Taps &t)
{
    std::vector<size_t> o(t.count.size());
    size_t acc = 0;
    for (size_t i = 0; i < t.count.size(); ++i) {
        o[i] = acc;
        acc += static_cast<size_t>(t.count[i]);
    }
    return o;
}

} // namespace

// Modes 2 and 4 use area averaging, and every other mode value takes the nearest pixel. The size
// is validated before the same-size check, so an invalid size is reported even when it matches the
// page.
int Resize(Bitmap &bitmap, int width, int height, int mode, const Progress &progress)
{
    if (!bitmap.IsAllocated())
        return code::NoBitmap;
    int rc = CheckDimensions(width, height, bitmap.Image().depth() == 32);
    if (rc != code::Success)
        return rc;
    if (width == bitmap.Width() && height == bitmap.Height())
        return code::Success;
    const bool resample = mode == 2 || mode == 4;
    QImage src;
    rc = workingCopy(bitmap.Image(), src);
    if (rc != code::Success)
        return rc;
    QImage dst;
    rc = Allocate(dst, width, height, src.format());
    if (rc != code::Success)
        return rc;
    // The palette is copied so that the copied or looked-up indices keep their colours.
    if (src.format() == QImage::Format_Indexed8)
        dst.setColorTable(src.colorTable());
    const ConstRows in = ConstRowsOf(src);
    const Rows out = RowsOf(dst);
    const int W = src.width(), H = src.height();
    bool done;
    if (!resample) {
        // bytes is 1 or 4, because workingCopy yields only 8-bit or 32-bit pages.
        const int bytes = src.depth() / 8;
        done = inBands(height, progress, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                // Picks a source row by integer scaling, clamped to the last row. With H = 10 and
                // height = 4, y = 0..3 read rows 1, 3, 6 and 8.
                const int sy = static_cast<int>((static_cast<long long>(y) * H + H / 2) / height);
                const uchar *s = in.row(std::min(sy, H - 1));
                uchar *d = out.row(y);
                for (int x = 0; x < width; ++x) {
                    const int sx = std::min(W - 1, static_cast<int>((static_cast<long long>(x) * W + W / 2) / width));
                    std::memcpy(d + x * bytes, s + sx * bytes, static_cast<size_t>(bytes));
                }
            }
        });
    } else {
        const Taps tx = areaTaps(width, W), ty = areaTaps(height, H);
        const std::vector<size_t> ox = offsets(tx), oy = offsets(ty);
        const bool indexed = src.format() == QImage::Format_Indexed8;
        const bool grey = src.format() == QImage::Format_Grayscale8;
        const QList<QRgb> table = src.colorTable();
        const std::vector<uint8_t> lut = indexed ? paletteLut(table) : std::vector<uint8_t>();
        done = inBands(height, progress, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                uchar *d = out.row(y);
                for (int x = 0; x < width; ++x) {
                    // The combined y and x weights sum to 2^32, and 2^32 times 255 does not fit in
                    // 32 bits, so the sums are 64-bit.
                    int64_t acc[4] = {0, 0, 0, 0};
                    for (int j = 0; j < ty.count[static_cast<size_t>(y)]; ++j) {
                        const int64_t wy = ty.weight[oy[static_cast<size_t>(y)] + static_cast<size_t>(j)];
                        const uchar *s = in.row(ty.first[static_cast<size_t>(y)] + j);
                        for (int i = 0; i < tx.count[static_cast<size_t>(x)]; ++i) {
                            const int64_t wgt = wy * tx.weight[ox[static_cast<size_t>(x)] + static_cast<size_t>(i)];
                            const int sx = tx.first[static_cast<size_t>(x)] + i;
                            if (grey) {
                                acc[0] += wgt * s[sx];
                            } else {
                                // Palette pixels are averaged through their colours. acc holds
                                // blue, green, red and alpha, in that order.
                                const QRgb p = indexed ? table[s[sx]] : reinterpret_cast<const QRgb *>(s)[sx];
                                acc[0] += wgt * qBlue(p);
                                acc[1] += wgt * qGreen(p);
                                acc[2] += wgt * qRed(p);
                                acc[3] += wgt * qAlpha(p);
                            }
                        }
                    }
                    // Because the weights sum to 2^32, adding half and shifting by 32 gives the
                    // rounded average, from 0 to 255.
                    const auto v = [&](int k) { return static_cast<int>((acc[k] + (int64_t(1) << 31)) >> 32); };
                    if (grey)
                        d[x] = static_cast<uchar>(v(0));
                    else if (indexed)
                        d[x] = lut[static_cast<size_t>(((v(2) >> 3) << 10) | ((v(1) >> 3) << 5) | (v(0) >> 3))];
                    else
                        reinterpret_cast<QRgb *>(d)[x] = qRgba(v(2), v(1), v(0), v(3));
                }
            }
        });
    }
    if (!done)
        return code::UserAbort;
    bitmap.SetImage(dst);
    return code::Success;
}

// amount runs from -1000 to 1000, and 0 leaves the page as it is.
int Sharpen(Bitmap &bitmap, int amount, const Progress &progress)
{
    if (!bitmap.IsAllocated())
        return code::NoBitmap;
    if (amount < -1000 || amount > 1000)
        return code::InvalidParameter;
    if (amount == 0)
        return code::Success;
    QImage src;
    int rc = workingCopy(bitmap.Image(), src);
    if (rc != code::Success)
        return rc;
    const bool indexed = src.format() == QImage::Format_Indexed8;
    // Palette pages are sharpened in colour and mapped back onto their palette.
    const QList<QRgb> table = src.colorTable();
    // The original table is kept so that the colour result can be mapped back onto the same
    // palette; the palette is never extended.
    QImage work = indexed ? src.convertToFormat(QImage::Format_RGB32) : src;
    if (work.isNull())
        return code::NoMemory;
    QImage dst;
    rc = Allocate(dst, work.width(), work.height(), work.format());
    if (rc != code::Success)
        return rc;
    // out = in + k * (in - mean of the 3x3 neighbourhood); k up to 2 sharpens, down to -1 gives the mean.
    const int k256 = amount > 0 ? amount * 512 / 1000 : amount * 256 / 1000;
    const ConstRows in = ConstRowsOf(work);
    const Rows out = RowsOf(dst);
    const int W = work.width(), H = work.height();
    const bool grey = work.depth() == 8;
    const bool done = inBands(H, progress, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // Neighbours beyond the edge are clamped, so the border row and column count twice.
            const uchar *rows[3] = {in.row(std::max(0, y - 1)), in.row(y), in.row(std::min(H - 1, y + 1))};
            uchar *d = out.row(y);
            for (int x = 0; x < W; ++x) {
                const int xs[3] = {std::max(0, x - 1), x, std::min(W - 1, x + 1)};
                if (grey) {
                    int sum = 0;
                    for (const uchar *r : rows)
                        for (int xi : xs)
                            sum += r[xi];
                    const int c = rows[1][x];
                    // c * 9 - sum equals 9 * (c - mean), so dividing by 9 * 256 leaves k * (c -
                    // mean). With c = 100, a neighbourhood sum of 720 and k256 = 256: 256 * 180 /
                    // 2304 = 20, giving 120. The division truncates toward zero.
                    const int v = c + (k256 * (c * 9 - sum)) / (9 * 256);
                    d[x] = static_cast<uchar>(std::clamp(v, 0, 255));
                } else {
                    int sum[3] = {0, 0, 0};
                    for (const uchar *r : rows)
                        for (int xi : xs) {
                            const QRgb p = reinterpret_cast<const QRgb *>(r)[xi];
                            sum[0] += qRed(p);
                            sum[1] += qGreen(p);
                            sum[2] += qBlue(p);
                        }
                    const QRgb p = reinterpret_cast<const QRgb *>(rows[1])[x];
                    const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
                    int v[3];
                    for (int i = 0; i < 3; ++i)
                        v[i] = std::clamp(c[i] + (k256 * (c[i] * 9 - sum[i])) / (9 * 256), 0, 255);
                    // The centre pixel's alpha is kept as it is; only red, green and blue are
                    // sharpened.
                    reinterpret_cast<QRgb *>(d)[x] = qRgba(v[0], v[1], v[2], qAlpha(p));
                }
            }
        }
    });
    if (!done)
        return code::UserAbort;
    if (indexed) {
        const std::vector<uint8_t> lut = paletteLut(table);
        QImage idx;
        rc = Allocate(idx, W, H, QImage::Format_Indexed8);
        if (rc != code::Success)
            return rc;
        idx.setColorTable(table);
        const ConstRows s = ConstRowsOf(dst);
        const Rows o = RowsOf(idx);
        // This mapping runs outside inBands, so it reports no progress and cannot be stopped.
        ParallelFor(H, 64, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const QRgb *p = reinterpret_cast<const QRgb *>(s.row(y));
                for (int x = 0; x < W; ++x)
                    o.row(y)[x] = lut[static_cast<size_t>(((qRed(p[x]) >> 3) << 10) | ((qGreen(p[x]) >> 3) << 5) |
                                                          (qBlue(p[x]) >> 3))];
            }
        });
        dst = idx;
    }
    dst.setDotsPerMeterX(src.dotsPerMeterX());
    dst.setDotsPerMeterY(src.dotsPerMeterY());
    bitmap.SetImage(dst);
    return code::Success;
}

// Only PNG is written. bitsPerPixel 0 keeps the depth, 1 thresholds to 1-bit, 8 reduces to grey or
// palette, and 24 and 32 both go through ColourRes with 24.
int Save(const Bitmap &bitmap, const QString &fileName, int format, int bitsPerPixel)
{
    if (!bitmap.IsAllocated())
        return code::NoBitmap;
    if (format != FormatPng)
        return code::FeatureNotSupported;
    if (fileName.isEmpty())
        return code::InvalidFilename;
    Bitmap copy = bitmap;
    int rc = code::Success;
    switch (bitsPerPixel) {
    case 0:
        break;
    case 1:
        // The conversion runs only when the page is not already 1-bit; a null result means the
        // conversion failed.
        if (copy.BitsPerPixel() != 1) {
            copy.SetImage(copy.Image().convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
            if (copy.Image().isNull())
                return code::NoMemory;
        }
        break;
    case 8:
        rc = IsGreyScale(copy) ? GreyScale(copy, 8) : ColourRes(copy, 8);
        break;
    case 24:
    case 32:
        rc = ColourRes(copy, 24);
        break;
    default:
        return code::BitsPerPixel;
    }
    if (rc != code::Success)
        return rc;
    QImage img = copy.Image();
    // The resolution is read from bitmap, not from the converted copy.
    SetImageDpi(img, bitmap.XResolution(), bitmap.YResolution());
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed write
    // is cancelled, so the target keeps its old contents.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return code::FileOpen;
    QImageWriter writer(&file, "png");
    if (!writer.write(img)) {
        file.cancelWriting();
        return code::FileWrite;
    }
    return file.commit() ? code::Success : code::FileWrite;
}

int CopyToClipboard(const Bitmap &bitmap)
{
    if (!bitmap.IsAllocated())
        return code::NoBitmap;
    // The clipboard needs a QGuiApplication; under a plain QCoreApplication the call reports
    // FeatureNotSupported.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return code::FeatureNotSupported;
    QGuiApplication::clipboard()->setImage(bitmap.Image());
    return code::Success;
}

bool ClipboardReady()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    // This is false when there is no mime data or the data holds no image.
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasImage();
}

int PasteFromClipboard(Bitmap &bitmap)
{
    // The bitmap is freed first, so every failure below leaves it empty.
    bitmap.Free();
    if (!ClipboardReady())
        return code::NoBitmap;
    QImage img = QGuiApplication::clipboard()->image();
    if (img.isNull())
        return code::NoBitmap;
    // The size is checked as 32-bit, since most pasted formats are converted to 32-bit.
    int rc = CheckDimensions(img.width(), img.height(), true);
    if (rc != code::Success)
        return rc;
    // Only these formats are kept as they are. Any other, MonoLSB included, becomes ARGB32 when it
    // has alpha and RGB32 otherwise.
    switch (img.format()) {
    case QImage::Format_Mono:
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        break;
    default:
        img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (img.isNull())
            return code::NoMemory;
    }
    bitmap.SetImage(img);
    // The clipboard image's dots per metre become the bitmap's resolution.
    bitmap.SetResolution(DpiFromDotsPerMeter(img.dotsPerMeterX()), DpiFromDotsPerMeter(img.dotsPerMeterY()));
    bitmap.SetViewPerspective(TopLeft);
    return code::Success;
}

} // namespace imaging
