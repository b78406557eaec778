// Depth and colour conversions, view perspectives and pixel queries. Everything runs row-parallel and converts in
// one pass into the target, so a 276-megapixel sheet is never held in a third representation.

#include "platform/imaging/codecs.h"
#include "platform/imaging/parallel.h"
#include "platform/imaging/remap.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace imaging {

using namespace detail;

namespace detail {

bool PaletteIsGrey(const QList<QRgb> &palette)
{
    return std::all_of(palette.begin(), palette.end(),
                       [](QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); });
}

// Expands a 1-bit image, read most-significant bit first, into 8-bit grey: bit value 0 takes the
// luma of palette entry 0 and bit value 1 that of entry 1. The resolution is copied, and `out` is
// assigned only once the whole conversion has succeeded.
int MonoToGrey8(const QImage &mono, QImage &out)
{
    QImage grey;
    const int rc = Allocate(grey, mono.width(), mono.height(), QImage::Format_Grayscale8);
    if (rc != code::Success)
        return rc;
    const QList<QRgb> table = mono.colorTable();
    // A missing palette entry falls back to black for 0 and white for 1, so a table-less mono
    // image still reads as ink on paper.
    const uint8_t g0 = static_cast<uint8_t>(table.size() > 0 ? Luma(table[0]) : 0);
    const uint8_t g1 = static_cast<uint8_t>(table.size() > 1 ? Luma(table[1]) : 255);
    // Each source byte expands to eight grey bytes.
    std::array<std::array<uint8_t, 8>, 256> lut;
    // One table entry per possible source byte. For example, byte 0xA0 (bits 10100000) becomes g1,
    // g0, g1, g0, g0, g0, g0, g0, so whole bytes are copied eight pixels at a time.
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            lut[static_cast<size_t>(b)][static_cast<size_t>(i)] = (b & (0x80 >> i)) ? g1 : g0;
    const ConstRows src = ConstRowsOf(mono);
    const Rows dst = RowsOf(grey);
    const int width = mono.width();
    ParallelFor(mono.height(), 64, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t *s = src.row(y);
            uint8_t *d = dst.row(y);
            // Only the tail of a row that does not fill a byte is done bit by bit. For width 13,
            // byte 0 goes through the table and pixels 8..12 read bits 0x80..0x08 of byte 1.
            const int fullBytes = width / 8;
            for (int i = 0; i < fullBytes; ++i)
                std::memcpy(d + 8 * i, lut[s[i]].data(), 8);
            for (int x = fullBytes * 8; x < width; ++x)
                d[x] = (s[x / 8] & (0x80 >> (x % 8))) ? g1 : g0;
        }
    });
    grey.setDotsPerMeterX(mono.dotsPerMeterX());
    grey.setDotsPerMeterY(mono.dotsPerMeterY());
    out = grey;
    return code::Success;
}

namespace {

// A colour composed over white, so transparent parts of a page read as paper.
inline QRgb overWhite(QRgb c)
{
    // Alpha 255 returns the colour unchanged, alpha included; every other case returns opaque.
    // Example: a=128 over black channel 0 gives (0 + 255*127 + 127) / 255 = 127.
    const int a = qAlpha(c);
    if (a == 255)
        return c;
    const auto mix = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)));
}

inline int key15(QRgb c)
{
    // Keeps the top five bits of each channel, red highest. For example, (255, 128, 0) gives
    // 31<<10 | 16<<5 | 0 = 32256, so keys run 0..32767.
    return ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3);
}

struct Box
{
    // A box holds every 15-bit cell whose channel values lie within these bounds; `count` is the
    // number of pixels in those cells.
    int lo[3], hi[3]; // inclusive 5-bit bounds per channel
    qint64 count = 0;
};

// Median cut over the 15-bit histogram: repeatedly split the most populous box along its longest side.
QList<QRgb> medianCut(const std::vector<qint64> &hist, std::vector<uint8_t> &lut)
{
    const auto at = [&](int r, int g, int b) { return hist[static_cast<size_t>((r << 10) | (g << 5) | b)]; };
    // Tightens a box to the cells that actually hold pixels and recounts them. An empty box keeps
    // its old bounds with count 0, which the selection loop below never picks.
    const auto shrink = [&](Box &box) {
        int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        qint64 n = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b)
                    if (const qint64 c = at(r, g, b)) {
                        n += c;
                        const int v[3] = {r, g, b};
                        for (int k = 0; k < 3; ++k) {
                            lo[k] = std::min(lo[k], v[k]);
                            hi[k] = std::max(hi[k], v[k]);
                        }
                    }
        box.count = n;
        if (n)
            for (int k = 0; k < 3; ++k) {
                box.lo[k] = lo[k];
                box.hi[k] = hi[k];
            }
    };
    std::vector<Box> boxes(1);
    boxes[0] = Box{{0, 0, 0}, {31, 31, 31}, 0};
    shrink(boxes[0]);
    // Boxes are scored by pixels times longest side. Single-cell boxes (span 0) and empty boxes
    // (score 0 never beats the initial 0) are never split, so the loop ends early once no box can
    // be divided.
    while (boxes.size() < 256) {
        int best = -1;
        qint64 bestScore = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box &b = boxes[i];
            const int span = std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]});
            if (span > 0 && b.count * span > bestScore) {
                bestScore = b.count * span;
                best = static_cast<int>(i);
            }
        }
        if (best < 0)
            break;
        Box &b = boxes[static_cast<size_t>(best)];
        // Ties go to the lower channel, so red is cut before green, and green before blue.
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (b.hi[k] - b.lo[k] > b.hi[axis] - b.lo[axis])
                axis = k;
        // Split where half the pixels of the box lie.
        std::vector<qint64> slab(32, 0);
        for (int r = b.lo[0]; r <= b.hi[0]; ++r)
            for (int g = b.lo[1]; g <= b.hi[1]; ++g)
                for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) {
                    const int v[3] = {r, g, bl};
                    slab[static_cast<size_t>(v[axis])] += at(r, g, bl);
                }
        qint64 acc = 0;
        int cut = b.lo[axis];
        // `v` stops before hi, so the cut leaves at least one value to each side. Slab counts 10,
        // 0, 0, 10 over 0..3 (total 20) cut at 0: the halves are [0,0] and [1,3], and the second
        // then shrinks to [3,3].
        for (int v = b.lo[axis]; v < b.hi[axis]; ++v) {
            acc += slab[static_cast<size_t>(v)];
            cut = v;
            if (acc * 2 >= b.count)
                break;
        }
        Box other = b;
        b.hi[axis] = cut;
        other.lo[axis] = cut + 1;
        // After shrinking, both ends of a box hold pixels, so each half of the split keeps some.
        shrink(b);
        shrink(other);
        boxes.push_back(other);
    }
    QList<QRgb> palette;
    // Cells left outside every shrunk box hold no pixels and stay mapped to 0. The mapping pass
    // only looks up keys that were counted.
    lut.assign(32768, 0);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box &b = boxes[i];
        double sr = 0, sg = 0, sb = 0, n = 0;
        for (int r = b.lo[0]; r <= b.hi[0]; ++r)
            for (int g = b.lo[1]; g <= b.hi[1]; ++g)
                for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) {
                    const double c = static_cast<double>(at(r, g, bl));
                    // Each cell stands for the centre of its 8-wide range (cell 31 → 252). Each
                    // entry is the pixel-weighted mean of those centres.
                    sr += c * (r * 8 + 4);
                    sg += c * (g * 8 + 4);
                    sb += c * (bl * 8 + 4);
                    n += c;
                    lut[static_cast<size_t>((r << 10) | (g << 5) | bl)] = static_cast<uint8_t>(i);
                }
        // Only an all-zero histogram, as from an image with no pixels, leaves a box empty; it gets
        // white.
        palette.append(n > 0 ? qRgb(static_cast<int>(sr / n), static_cast<int>(sg / n), static_cast<int>(sb / n))
                             : qRgb(255, 255, 255));
    }
    return palette;
}

} // namespace

// Expects 32-bit pixels. Up to 256 distinct colours, composited over white, get an exact sorted
// palette. Above that, a 15-bit histogram goes through median cut and each pixel takes its cell's
// box.
int TrueColourToIndexed8(const QImage &rgb, QImage &out)
{
    const int w = rgb.width(), h = rgb.height();
    const ConstRows src = ConstRowsOf(rgb);
    const bool alpha = rgb.hasAlphaChannel();

    // Exact palette when the page has few colours (scanned plans often do after thresholding, drawings always).
    QList<QRgb> exact;
    bool few = true;
    {
        QRgb last = 0;
        bool haveLast = false;
        for (int y = 0; y < h && few; ++y) {
            const QRgb *p = reinterpret_cast<const QRgb *>(src.row(y));
            for (int x = 0; x < w; ++x) {
                // Without an alpha channel the top byte is forced to 0xff. The same colour then
                // never counts twice through differing unused bits.
                const QRgb c = alpha ? overWhite(p[x]) : (p[x] | 0xff000000u);
                // Runs of one colour skip the linear search of the list, which is what keeps this
                // single-threaded scan affordable on large flat pages.
                if (haveLast && c == last)
                    continue;
                last = c;
                haveLast = true;
                if (!exact.contains(c)) {
                    // The 257th distinct colour ends the scan at once; the median-cut route then
                    // takes over.
                    if (exact.size() == 256) {
                        few = false;
                        break;
                    }
                    exact.append(c);
                }
            }
        }
    }
    QImage idx;
    int rc = Allocate(idx, w, h, QImage::Format_Indexed8);
    if (rc != code::Success)
        return rc;
    const Rows dst = RowsOf(idx);
    if (few) {
        // The workers search a plain sorted copy: the colour table shares the list's data with the image, and a
        // non-const access from several threads would detach it under each of them.
        std::vector<QRgb> sorted(exact.cbegin(), exact.cend());
        std::sort(sorted.begin(), sorted.end());
        // The sorted order is what makes the lower_bound position equal the palette index. Every
        // colour met in the scan is present, so each search finds an exact match.
        idx.setColorTable(QList<QRgb>(sorted.cbegin(), sorted.cend()));
        ParallelFor(h, 64, [&sorted, &src, &dst, w, alpha](int y0, int y1) {
            // The cache is per band, so threads share no mutable state; each band restarts it on
            // its first pixel.
            QRgb last = 0;
            uint8_t lastIndex = 0;
            bool haveLast = false;
            for (int y = y0; y < y1; ++y) {
                const QRgb *p = reinterpret_cast<const QRgb *>(src.row(y));
                uint8_t *d = dst.row(y);
                for (int x = 0; x < w; ++x) {
                    const QRgb c = alpha ? overWhite(p[x]) : (p[x] | 0xff000000u);
                    if (!haveLast || c != last) {
                        last = c;
                        haveLast = true;
                        lastIndex = static_cast<uint8_t>(std::lower_bound(sorted.cbegin(), sorted.cend(), c) -
                                                         sorted.cbegin());
                    }
                    d[x] = lastIndex;
                }
            }
        });
    } else {
        std::vector<qint64> hist(32768, 0);
        std::mutex merge;
        ParallelFor(h, 64, [&](int y0, int y1) {
            // Each band counts into its own 32768-entry histogram and adds it to the shared one
            // under the mutex, once per band rather than once per pixel.
            std::vector<qint64> local(32768, 0);
            for (int y = y0; y < y1; ++y) {
                const QRgb *p = reinterpret_cast<const QRgb *>(src.row(y));
                for (int x = 0; x < w; ++x)
                    ++local[static_cast<size_t>(key15(alpha ? overWhite(p[x]) : p[x]))];
            }
            std::lock_guard lock(merge);
            for (size_t i = 0; i < local.size(); ++i)
                hist[i] += local[i];
        });
        std::vector<uint8_t> lut;
        // medianCut fills `lut` before the mapping pass reads it from all threads, which then only
        // read.
        idx.setColorTable(medianCut(hist, lut));
        ParallelFor(h, 64, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const QRgb *p = reinterpret_cast<const QRgb *>(src.row(y));
                uint8_t *d = dst.row(y);
                for (int x = 0; x < w; ++x)
                    d[x] = lut[static_cast<size_t>(key15(alpha ? overWhite(p[x]) : p[x]))];
            }
        });
    }
    idx.setDotsPerMeterX(rgb.dotsPerMeterX());
    idx.setDotsPerMeterY(rgb.dotsPerMeterY());
    out = idx;
    return code::Success;
}

} // namespace detail

// Returns the grey bit depth: 1 for mono with a grey palette, 8 for grey, packed or grey-palette
// 8-bit, and 0 for colour or an invalid image. An empty palette counts as grey.
int IsGreyScale(const Bitmap &bitmap)
{
    if (bitmap.IsPacked())
        return 8;
    const QImage &img = bitmap.Image();
    switch (img.format()) {
    case QImage::Format_Invalid:
        return 0;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return PaletteIsGrey(img.colorTable()) ? 1 : 0;
    case QImage::Format_Grayscale8:
        return 8;
    case QImage::Format_Indexed8:
        return PaletteIsGrey(img.colorTable()) ? 8 : 0;
    default: {
        const ConstRows src = ConstRowsOf(img);
        std::atomic<bool> colour{false};
        const int w = img.width();
        ParallelFor(img.height(), 256, [&](int y0, int y1) {
            // A relaxed load suffices: the flag only cuts the work short. The final read follows
            // ParallelFor, which returns only after every band has finished under its mutex.
            for (int y = y0; y < y1 && !colour.load(std::memory_order_relaxed); ++y) {
                const QRgb *p = reinterpret_cast<const QRgb *>(src.row(y));
                for (int x = 0; x < w; ++x)
                    if (qRed(p[x]) != qGreen(p[x]) || qGreen(p[x]) != qBlue(p[x])) {
                        colour = true;
                        return;
                    }
            }
        });
        return colour ? 0 : 8;
    }
    }
}

// Only a target of 8 bits is accepted; grey and packed pages return unchanged. Grey-palette mono
// is stored packed rather than expanded. Every other format is converted through Luma into a new
// Grayscale8 image carrying the old resolution.
int GreyScale(Bitmap &bitmap, int bits)
{
    if (!bitmap.IsAllocated())
        return code::NoBitmap;
    if (bits != 8)
        return code::BitsPerPixel;
    if (bitmap.IsPacked())
        return code::Success;
    const QImage &img = bitmap.Image();
    QImage grey;
    int rc = code::Success;
    switch (img.format()) {
    case QImage::Format_Grayscale8:
        return code::Success;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        if (PaletteIsGrey(img.colorTable())) {
            // Eight times smaller kept packed; callers still see 8-bit grey.
            bitmap.SetPackedGrey(img);
            return code::Success;
        }
        // MonoToGrey8 reads the most significant bit first, so LSB-first images are reordered
        // before it.
        rc = MonoToGrey8(img.format() == QImage::Format_Mono ? img : img.convertToFormat(QImage::Format_Mono), grey);
        break;
    case QImage::Format_Indexed8: {
        // Zero-initialised: indices beyond the colour table read as black.
        std::array<uint8_t, 256> lut{};
        const QList<QRgb> table = img.colorTable();
        for (int i = 0; i < table.size() && i < 256; ++i)
            lut[static_cast<size_t>(i)] = static_cast<uint8_t>(Luma(overWhite(table[i])));
        rc = Allocate(grey, img.width(), img.height(), QImage::Format_Grayscale8);
        if (rc != code::Success)
            return rc;
        const ConstRows src = ConstRowsOf(img);
        const Rows dst = RowsOf(grey);
        const int w = img.width();
        ParallelFor(img.height(), 64, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const uint8_t *s = src.row(y);
                uint8_t *d = dst.row(y);
                for (int x = 0; x < w; ++x)
                    d[x] = lut[s[x]];
            }
        });
        break;
    }
    default: {
        // 32-bit images are read in place; any other depth is first converted to ARGB32 so rows
        // can be read as QRgb words.
        const QImage rgb = img.depth() == 32 ? img : img.convertToFormat(QImage::Format_ARGB32);
        rc = Allocate(grey, img.width(), img.height(), QImage::Format_Grayscale8);
        if (rc != code::Success)
            return rc;
        const ConstRows src = ConstRowsOf(rgb);
        const Rows dst = RowsOf(grey);
        const int w = img.width();
        const bool alpha = rgb.hasAlphaChannel();
        ParallelFor(img.height(), 64, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const QRgb *s = reinterpret_cast<const QRgb *>(src.row(y));
                uint8_t *d = dst.row(y);
                for (int x = 0; x < w; ++x)
                    d[x] = static_cast<uint8_t>(Luma(alpha ? overWhite(s[x]) : s[x]));
            }
        });
        break;
    }
    }
    if (rc != code::Success)
        return rc;
    grey.setDotsPerMeterX(img.dotsPerMeterX());
    grey.setDotsPerMeterY(img.dotsPerMeterY());
    bitmap.SetImage(grey);
    return code::Success;
}

// With 8 bits, grey and indexed pages are kept, mono goes through the toolkit's own conversion and
// true colour is quantised. With 24 or 32, anything not already RGB32 or ARGB32 becomes RGB32. Any
// other depth is rejected.
int ColourRes(Bitmap &bitmap, int bits)
{
    if (!bitmap.IsAllocated())
        return code::NoBitmap;
    if (bits == 8 && bitmap.IsPacked())
        return code::Success;
    const QImage &img = bitmap.Image();
    if (bits == 8) {
        switch (img.format()) {
        case QImage::Format_Grayscale8:
        case QImage::Format_Indexed8:
            return code::Success;
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB: {
            const QImage idx = img.convertToFormat(QImage::Format_Indexed8);
            if (idx.isNull())
                return code::NoMemory;
            bitmap.SetImage(idx);
            return code::Success;
        }
        default: {
            QImage idx;
            const int rc = TrueColourToIndexed8(img.depth() == 32 ? img : img.convertToFormat(QImage::Format_ARGB32), idx);
            if (rc == code::Success)
                bitmap.SetImage(idx);
            return rc;
        }
        }
    }
    if (bits == 24 || bits == 32) {
        if (img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32)
            return code::Success;
        const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
        if (rgb.isNull())
            return code::NoMemory;
        bitmap.SetImage(rgb);
        return code::Success;
    }
    return code::BitsPerPixel;
}

// Perspectives 1..8 are accepted. Values 5..8 have the axes swapped relative to 1..4, which is why
// the resolutions are exchanged when a change crosses that boundary, e.g. from 1 to 6.
int ChangeViewPerspective(Bitmap &bitmap, int viewPerspective)
{
    if (!bitmap.IsAllocated())
        return code::NoBitmap;
    if (viewPerspective < 1 || viewPerspective > 8)
        return code::InvalidParameter;
    const int from = bitmap.ViewPerspective();
    if (from == viewPerspective)
        return code::Success;
    // Through top-left: first undo the stored order, then apply the wanted one. A packed page stays packed through
    // every turn and mirror.
    const bool packed = bitmap.IsPacked();
    QImage img = bitmap.DisplayImage();
    int rc = ToTopLeft(img, from);
    if (rc == code::Success)
        rc = FromTopLeft(img, viewPerspective);
    if (rc != code::Success)
        return rc;
    // A packed page is stored packed again only if the turned image is still 1-bit.
    if (packed && img.depth() == 1)
        bitmap.SetPackedGrey(img);
    else
        bitmap.SetImage(img);
    bitmap.SetViewPerspective(viewPerspective);
    if ((from >= 5) != (viewPerspective >= 5))
        bitmap.SetResolution(bitmap.YResolution(), bitmap.XResolution());
    return code::Success;
}

// Counts distinct stored values: bit values for 1-bit images (0..2), byte values for 8-bit images
// (not distinct palette colours), and 24-bit RGB values, alpha ignored, for the rest. `count` is
// reset to 0 before any check, so it is also 0 on failure.
int ColourCount(const Bitmap &bitmap, int &count)
{
    count = 0;
    if (!bitmap.IsAllocated())
        return code::NoBitmap;
    // A packed page has the colours of its bits.
    const QImage &img = bitmap.DisplayImage();
    const ConstRows src = ConstRowsOf(img);
    const int w = img.width();
    if (img.depth() == 1) {
        // Colours present, as for the other depths.
        std::atomic<int> seen{0};
        ParallelFor(img.height(), 256, [&](int y0, int y1) {
            int local = 0;
            // Bit 1 marks a clear pixel and bit 2 a set one; a band stops once both are seen
            // (local == 3).
            for (int y = y0; y < y1 && local != 3; ++y)
                for (int x = 0; x < w && local != 3; ++x)
                    local |= (src.row(y)[x / 8] & (0x80 >> (x % 8))) ? 2 : 1;
            seen |= local;
        });
        count = (seen & 1) + ((seen >> 1) & 1);
        return code::Success;
    }
    if (img.depth() == 8) {
        std::array<std::atomic<bool>, 256> used{};
        ParallelFor(img.height(), 256, [&](int y0, int y1) {
            std::array<bool, 256> local{};
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < w; ++x)
                    local[src.row(y)[x]] = true;
            for (size_t i = 0; i < 256; ++i)
                if (local[i])
                    used[i] = true;
        });
        for (const auto &u : used)
            count += u ? 1 : 0;
        return code::Success;
    }
    // This route runs on one thread over a 2 MiB bitset with one bit per RGB value.
    const QImage rgb = img.depth() == 32 ? img : img.convertToFormat(QImage::Format_RGB32);
    std::vector<uint8_t> bits(1 << 21, 0); // one bit per 24-bit colour
    const ConstRows rs = ConstRowsOf(rgb);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb *p = reinterpret_cast<const QRgb *>(rs.row(y));
        for (int x = 0; x < w; ++x) {
            const uint32_t c = p[x] & 0xffffffu;
            // Example: colour 0x00000B sets bit 3 of byte 1.
            bits[c >> 3] |= static_cast<uint8_t>(1 << (c & 7));
        }
    }
    for (uint8_t b : bits)
        count += __builtin_popcount(b);
    return code::Success;
}

// Coordinates outside the image, or a null image, read as white. A packed page yields its grey
// sample as an opaque grey; any other page returns the toolkit's own pixel value.
QRgb PixelColour(const Bitmap &bitmap, int x, int y)
{
    const QImage &img = bitmap.DisplayImage();
    if (img.isNull() || x < 0 || y < 0 || x >= img.width() || y >= img.height())
        return qRgb(255, 255, 255);
    if (bitmap.IsPacked()) {
        uint8_t g = 0;
        bitmap.GreyRow(y, x, 1, &g);
        return qRgb(g, g, g);
    }
    return img.pixel(x, y);
}

} // namespace imaging
