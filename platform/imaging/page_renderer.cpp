// The display path. A plan sheet is far larger than any screen, so a paint never touches the whole page: it works
// out which screen pixels show the page, picks the reduced copy whose pixels are just smaller than the screen's
// (the page averaged over blocks of 2^k x 2^k pixels), and gives every screen pixel the area-weighted average of the
// copy's pixels under it. That is what a halftone stretch does, and it keeps a one-pixel line visible as grey at
// any zoom. Enlarged views take the nearest page pixel, so line work stays crisp where the estimator clicks.
//
// Reduced copies are built only for the zooms a paint asks for, each from the nearest finer copy already built (or
// the page), in one pass of branch-free block sums over bands of rows on the imaging layer's threads. A 1-bit page
// is never expanded: its copies count set bits per block, and the few page rows an enlarged paint shows are
// expanded as it reads them. Pages of other forms (RGB888, ARGB32, a colour palette) are read the same way, a row
// at a time, so no page-sized converted copy is ever made for the display.

#include "platform/imaging/codecs.h"
#include "platform/imaging/parallel.h"

#include <QPainter>
#include <QPixmap>

#include <cstring>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace imaging {

using namespace detail;

namespace {

// How the page holds its pixels.
enum class BaseKind { Grey8, Rgb32, Mono, Indexed, Rgb888, Argb32 };

} // namespace

struct PageRenderer::Pyramid
{
    qint64 key = 0;
    QImage base; // the page itself, shared; pages of rarer forms converted once to ARGB32
    BaseKind kind = BaseKind::Grey8;
    bool grey = false;                   // shown in grey levels; reduced copies are then Grayscale8, else RGB32
    std::array<uint8_t, 256> greyLut{};  // Mono and Indexed in grey: the grey level of a bit or an index
    std::array<QRgb, 256> colours{};     // Mono and Indexed in colour: the opaque colour of a bit or an index
    std::vector<QImage> levels;          // levels[i]: the page reduced by 2^(i+1); null until a paint needs it
};

namespace {

// Weights of up to kMaxTaps source pixels along one axis for one screen pixel, in 1/256 units.
constexpr int kMaxTaps = 4;
struct Tap
{
    int first = 0;
    int count = 1;
    std::array<uint16_t, kMaxTaps> w{{256, 0, 0, 0}};
};

// Screen pixel i covers source [a + i * step, a + (i + 1) * step); weights by the covered length.
std::vector<Tap> areaTaps(int n, double a, double step, int size)
{
    std::vector<Tap> taps(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double lo = std::clamp(a + i * step, 0.0, static_cast<double>(size));
        double hi = std::clamp(a + (i + 1) * step, 0.0, static_cast<double>(size));
        Tap &t = taps[static_cast<size_t>(i)];
        if (hi - lo < 1e-9) {
            t.first = std::clamp(static_cast<int>(lo), 0, size - 1);
            continue;
        }
        int f = std::min(size - 1, static_cast<int>(std::floor(lo)));
        int l = std::min(size - 1, static_cast<int>(std::ceil(hi)) - 1);
        l = std::max(l, f);
        if (l - f + 1 > kMaxTaps) { // only when the pyramid ran out of levels: keep the middle
            const int mid = (f + l) / 2;
            f = std::max(0, mid - kMaxTaps / 2);
            l = std::min(size - 1, f + kMaxTaps - 1);
            lo = f;
            hi = l + 1;
        }
        t.first = f;
        t.count = l - f + 1;
        int sum = 0;
        for (int k = 0; k < t.count; ++k) {
            const int px = f + k;
            const double cover = std::min<double>(px + 1, hi) - std::max<double>(px, lo);
            const int wgt =
                k == t.count - 1 ? 256 - sum : static_cast<int>(std::max(0.0, cover) / (hi - lo) * 256 + 0.5);
            t.w[static_cast<size_t>(k)] = static_cast<uint16_t>(std::max(0, wgt));
            sum += wgt;
        }
    }
    return taps;
}

std::vector<Tap> nearestTaps(int n, double a, double step, int size)
{
    std::vector<Tap> taps(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        taps[static_cast<size_t>(i)].first =
            std::clamp(static_cast<int>(std::floor(a + (i + 0.5) * step)), 0, size - 1);
    return taps;
}

// The device's image when a paint may write its pixels directly: a 32-bit image, a painter that only shifts (by
// whole device pixels), no clip, plain source-over (the rows written are opaque, so blending would change nothing).
// `shift` takes the device pixel of the painter's origin.
QImage *directTarget(QPainter &painter, double ratio, QPoint &shift)
{
    QPaintDevice *dev = painter.device();
    if (!dev || dev->devType() != QInternal::Image)
        return nullptr;
    auto *image = static_cast<QImage *>(dev);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    if (painter.transform().type() > QTransform::TxTranslate || painter.hasClipping() ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1)
        return nullptr;
    const QPointF at = painter.transform().map(QPointF(0, 0)) * ratio;
    if (at != at.toPoint())
        return nullptr;
    shift = at.toPoint();
    return image;
}

// A colour composed over white, so transparent parts of a page read as paper.
inline QRgb overWhite(QRgb c)
{
    const uint32_t a = qAlpha(c);
    if (a == 255)
        return c;
    const auto mix = [a](uint32_t v) { return (v * a + 255 * (255 - a) + 127) / 255; };
    return qRgb(static_cast<int>(mix(qRed(c))), static_cast<int>(mix(qGreen(c))), static_cast<int>(mix(qBlue(c))));
}

// Rows of the page as the samplers want them: grey bytes (grey pages) or opaque RGB32 words. A page that holds
// its pixels otherwise has the columns asked for converted into the caller's buffer, a row at a time.
class BaseRows
{
public:
    explicit BaseRows(const PageRenderer::Pyramid &p) : fP(p), fRows(ConstRowsOf(p.base)) {}
    int BytesPerPixel() const { return fP.grey ? 1 : 4; }
    // Row y, valid for columns [c0, c1); buf holds at least c1 pixels.
    const uchar *Row(int y, int c0, int c1, uchar *buf) const
    {
        const uchar *s = fRows.row(y);
        auto *out32 = reinterpret_cast<QRgb *>(buf);
        switch (fP.kind) {
        case BaseKind::Grey8:
        case BaseKind::Rgb32:
            return s;
        case BaseKind::Mono:
            for (int x = c0; x < c1; ++x) {
                const int bit = (s[x >> 3] >> (7 - (x & 7))) & 1;
                if (fP.grey)
                    buf[x] = fP.greyLut[static_cast<size_t>(bit)];
                else
                    out32[x] = fP.colours[static_cast<size_t>(bit)];
            }
            return buf;
        case BaseKind::Indexed:
            if (fP.grey)
                for (int x = c0; x < c1; ++x)
                    buf[x] = fP.greyLut[s[x]];
            else
                for (int x = c0; x < c1; ++x)
                    out32[x] = fP.colours[s[x]];
            return buf;
        case BaseKind::Rgb888:
            for (int x = c0; x < c1; ++x)
                out32[x] = qRgb(s[3 * x], s[3 * x + 1], s[3 * x + 2]);
            return buf;
        case BaseKind::Argb32: {
            const auto *q = reinterpret_cast<const QRgb *>(s);
            for (int x = c0; x < c1; ++x)
                out32[x] = overWhite(q[x]);
            return buf;
        }
        }
        return s;
    }

private:
    const PageRenderer::Pyramid &fP;
    ConstRows fRows;
};

// acc[i] += row[i] for n bytes: the vertical half of a block sum, written so it runs 16 bytes a step.
template <typename Acc>
void accumulate(Acc *acc, const uchar *row, int n)
{
    int i = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(Acc) == 2) {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + i));
            auto *a = reinterpret_cast<__m128i *>(acc + i);
            _mm_storeu_si128(a, _mm_add_epi16(_mm_loadu_si128(a), _mm_unpacklo_epi8(v, zero)));
            _mm_storeu_si128(a + 1, _mm_add_epi16(_mm_loadu_si128(a + 1), _mm_unpackhi_epi8(v, zero)));
        }
    }
#endif
    for (; i < n; ++i)
        acc[i] = static_cast<Acc>(acc[i] + row[i]);
}

// The rounded average of `count` pixels summing to `sum`; a whole block divides by a power of two.
inline uint32_t average(uint64_t sum, uint64_t count, uint64_t whole, int shift)
{
    return static_cast<uint32_t>(count == whole ? (sum + whole / 2) >> shift : (2 * sum + count) / (2 * count));
}

// A copy reduced by F = 2^shift from rows of w x h pixels of `bpp` bytes (1 grey, 4 RGB32): every pixel the
// rounded average of the block it covers (edge blocks of the pixels they do cover).
template <typename Acc, typename RowAt>
QImage reduceBlocks(int w, int h, int bpp, int shift, const RowAt &rowAt)
{
    const int F = 1 << shift;
    const int ow = (w + F - 1) / F, oh = (h + F - 1) / F;
    QImage out;
    if (Allocate(out, ow, oh, bpp == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32) != code::Success)
        return {};
    const Rows dst = RowsOf(out);
    const uint64_t whole = uint64_t(1) << (2 * shift);
    ParallelFor(oh, std::max(1, 64 >> shift), [&](int y0, int y1) {
        std::vector<Acc> acc(static_cast<size_t>(w) * bpp);
        std::vector<uchar> buf(static_cast<size_t>(w) * bpp);
        for (int oy = y0; oy < y1; ++oy) {
            std::fill(acc.begin(), acc.end(), Acc(0));
            const int rows = std::min(F, h - oy * F);
            for (int r = 0; r < rows; ++r)
                accumulate(acc.data(), rowAt(oy * F + r, buf.data()), w * bpp);
            uchar *d = dst.row(oy);
            for (int ox = 0; ox < ow; ++ox) {
                const int cols = std::min(F, w - ox * F);
                const uint64_t count = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols);
                const Acc *a = acc.data() + static_cast<size_t>(ox) * F * bpp;
                if (bpp == 1) {
                    uint64_t sum = 0;
                    for (int k = 0; k < cols; ++k)
                        sum += a[k];
                    d[ox] = static_cast<uchar>(average(sum, count, whole, 2 * shift));
                } else {
                    uint64_t sum[3] = {0, 0, 0};
                    for (int k = 0; k < cols; ++k)
                        for (int c = 0; c < 3; ++c)
                            sum[c] += a[4 * k + c];
                    reinterpret_cast<QRgb *>(d)[ox] = 0xff000000u | (average(sum[2], count, whole, 2 * shift) << 16) |
                                                      (average(sum[1], count, whole, 2 * shift) << 8) |
                                                      average(sum[0], count, whole, 2 * shift);
                }
            }
        }
    });
    return out;
}

// Set bits of a 64-bit word without relying on a population-count instruction.
inline uint64_t bitsSet(uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return (x * 0x0101010101010101ull) >> 56;
}

struct ByteCounts
{
    std::array<uint8_t, 256> n{};
    ByteCounts()
    {
        for (int b = 0; b < 256; ++b)
            n[static_cast<size_t>(b)] = static_cast<uint8_t>(bitsSet(static_cast<uint64_t>(b)));
    }
};
const ByteCounts kByteCounts;

// Adds the set bits of one packed row (w pixels, most significant bit first) per block of F = 2^shift columns.
void countRow(const uchar *bits, int w, int shift, uint64_t *cnt)
{
    const int F = 1 << shift;
    int done = 0; // columns counted by the block loops; the rest bit by bit
    if (F >= 64) {
        const int words = F / 64, blocks = w / F;
        for (int b = 0; b < blocks; ++b) {
            uint64_t n = 0;
            for (int k = 0; k < words; ++k) {
                uint64_t v;
                std::memcpy(&v, bits + (static_cast<size_t>(b) * words + k) * 8, 8);
                n += bitsSet(v);
            }
            cnt[b] += n;
        }
        done = blocks * F;
    } else if (F >= 8) {
        // Eight bytes a step; paper (a zero word) is skipped, which is most of a plan sheet.
        const int words = w / 64;
        for (int i = 0; i < words; ++i) {
            uint64_t v;
            std::memcpy(&v, bits + static_cast<size_t>(i) * 8, 8);
            if (!v)
                continue;
            const uchar *p = bits + static_cast<size_t>(i) * 8;
            for (int j = 0; j < 8; ++j)
                cnt[((i * 8 + j) * 8) >> shift] += kByteCounts.n[p[j]];
        }
        done = words * 64;
    } else {
        const int perByte = 8 / F, mask = (1 << F) - 1, full = w / 8;
        for (int i = 0; i < full; ++i) {
            const uchar v = bits[i];
            if (!v)
                continue;
            for (int j = 0; j < perByte; ++j)
                cnt[i * perByte + j] += kByteCounts.n[static_cast<size_t>((v >> (8 - F * (j + 1))) & mask)];
        }
        done = full * 8;
    }
    for (int x = done; x < w; ++x)
        cnt[x >> shift] += (bits[x >> 3] >> (7 - (x & 7))) & 1;
}

// A grey copy of a 1-bit page reduced by 2^shift, straight from the bits: each pixel the rounded average of the
// grey levels of its block, the same value the expanded page's block average has.
QImage countBlocks(const QImage &mono, uint8_t g0, uint8_t g1, int shift)
{
    const int w = mono.width(), h = mono.height(), F = 1 << shift;
    const int ow = (w + F - 1) / F, oh = (h + F - 1) / F;
    QImage out;
    if (Allocate(out, ow, oh, QImage::Format_Grayscale8) != code::Success)
        return {};
    const ConstRows src = ConstRowsOf(mono);
    const Rows dst = RowsOf(out);
    const uint64_t whole = uint64_t(1) << (2 * shift);
    ParallelFor(oh, std::max(1, 64 >> shift), [&](int y0, int y1) {
        std::vector<uint64_t> cnt(static_cast<size_t>(ow));
        for (int oy = y0; oy < y1; ++oy) {
            std::fill(cnt.begin(), cnt.end(), 0);
            const int rows = std::min(F, h - oy * F);
            for (int r = 0; r < rows; ++r)
                countRow(src.row(oy * F + r), w, shift, cnt.data());
            uchar *d = dst.row(oy);
            for (int ox = 0; ox < ow; ++ox) {
                const uint64_t count = static_cast<uint64_t>(rows) * static_cast<uint64_t>(std::min(F, w - ox * F));
                const uint64_t sum = g1 * cnt[static_cast<size_t>(ox)] + g0 * (count - cnt[static_cast<size_t>(ox)]);
                d[ox] = static_cast<uchar>(average(sum, count, whole, 2 * shift));
            }
        }
    });
    return out;
}

// The screen pixels one paint fills, and where their left/top edges lie on the page.
struct Frame
{
    int X0 = 0, Y0 = 0, outW = 0, outH = 0;
    double ax = 0, ay = 0;       // page coordinates of the first screen pixel's left and top edges
    double stepX = 1, stepY = 1; // page pixels per screen pixel
    double zoom = 1;
};

// Screen area that shows page pixels: the destination, the clip, the device and the page's own extent on screen.
// Everything is in device pixels: the painter's units times ratio.
bool frameOf(const QPainter &painter, double ratio, int W, int H, const QRectF &source, const QRectF &dest,
             const QRectF &clip, Frame &f)
{
    const double kx = dest.width() / source.width(), ky = dest.height() / source.height();
    const QRectF pageOnScreen(dest.left() + (0 - source.left()) * kx, dest.top() + (0 - source.top()) * ky, W * kx,
                              H * ky);
    QRectF area = dest.intersected(clip).intersected(pageOnScreen);
    if (const QPaintDevice *dev = painter.device()) {
        const QRectF shown = painter.transform().inverted().mapRect(QRectF(QPointF(0, 0), LogicalSize(*dev)));
        area = area.intersected(QRectF(shown.topLeft() * ratio, shown.size() * ratio));
    }
    f.X0 = static_cast<int>(std::ceil(area.left() - 0.5));
    f.Y0 = static_cast<int>(std::ceil(area.top() - 0.5));
    const int X1 = static_cast<int>(std::ceil(area.right() - 0.5));
    const int Y1 = static_cast<int>(std::ceil(area.bottom() - 0.5));
    if (X1 <= f.X0 || Y1 <= f.Y0)
        return false;
    f.outW = X1 - f.X0;
    f.outH = Y1 - f.Y0;
    f.ax = (f.X0 - dest.left()) / kx + source.left();
    f.stepX = 1 / kx;
    f.ay = (f.Y0 - dest.top()) / ky + source.top();
    f.stepY = 1 / ky;
    f.zoom = std::min(kx, ky);
    return true;
}

// Screen pixels of rows [y0, y1) from source rows read through rowAt(y, c0, c1, buffer).
struct SampledRows
{
    bool grey = false;
    std::function<const uchar *(int y, int c0, int c1, uchar *buf)> rowAt;
};

// Enlarged or 1:1: every screen pixel is one page pixel.
void paintNearest(const SampledRows &s, const Frame &f, const std::vector<Tap> &tx, const std::vector<Tap> &ty,
                  const Rows &dst)
{
    const int outW = f.outW;
    std::vector<int> column(static_cast<size_t>(outW));
    for (int x = 0; x < outW; ++x)
        column[static_cast<size_t>(x)] = tx[static_cast<size_t>(x)].first;
    const int c0 = column.front(), c1 = column.back() + 1;
    ParallelFor(f.outH, 64, [&](int y0, int y1) {
        std::vector<uchar> buf(static_cast<size_t>(c1) * (s.grey ? 1 : 4));
        for (int y = y0; y < y1; ++y) {
            QRgb *d = reinterpret_cast<QRgb *>(dst.row(y));
            // Rows of the same page row (most of them when zoomed in) are copies of the one before.
            if (y > y0 && ty[static_cast<size_t>(y)].first == ty[static_cast<size_t>(y - 1)].first) {
                std::memcpy(d, dst.row(y - 1), static_cast<size_t>(outW) * 4);
                continue;
            }
            const uchar *r = s.rowAt(ty[static_cast<size_t>(y)].first, c0, c1, buf.data());
            if (s.grey) {
                for (int x = 0; x < outW; ++x)
                    d[x] = 0xff000000u | (uint32_t(r[column[static_cast<size_t>(x)]]) * 0x010101u);
            } else {
                const QRgb *q = reinterpret_cast<const QRgb *>(r);
                for (int x = 0; x < outW; ++x)
                    d[x] = 0xff000000u | q[column[static_cast<size_t>(x)]];
            }
        }
    });
}

// Reduced: every screen pixel is the area-weighted average of the source pixels under it (at most kMaxTaps rows).
void paintAveraged(const SampledRows &s, const Frame &f, const std::vector<Tap> &tx, const std::vector<Tap> &ty,
                   const Rows &dst)
{
    const int c0 = tx.front().first, c1 = tx.back().first + tx.back().count;
    const size_t rowBytes = static_cast<size_t>(c1) * (s.grey ? 1 : 4);
    ParallelFor(f.outH, 24, [&](int y0, int y1) {
        std::vector<uchar> buf(rowBytes * kMaxTaps);
        std::array<const uchar *, kMaxTaps> rows{};
        for (int y = y0; y < y1; ++y) {
            const Tap &ry = ty[static_cast<size_t>(y)];
            for (int j = 0; j < ry.count; ++j)
                rows[static_cast<size_t>(j)] = s.rowAt(ry.first + j, c0, c1, buf.data() + rowBytes * j);
            QRgb *d = reinterpret_cast<QRgb *>(dst.row(y));
            for (int x = 0; x < f.outW; ++x) {
                const Tap &rx = tx[static_cast<size_t>(x)];
                if (s.grey) {
                    int acc = 0;
                    for (int j = 0; j < ry.count; ++j) {
                        const uchar *r = rows[static_cast<size_t>(j)] + rx.first;
                        int rowAcc = 0;
                        for (int i = 0; i < rx.count; ++i)
                            rowAcc += r[i] * rx.w[static_cast<size_t>(i)];
                        acc += rowAcc * ry.w[static_cast<size_t>(j)];
                    }
                    d[x] = 0xff000000u | (static_cast<uint32_t>((acc + 32768) >> 16) * 0x010101u);
                } else {
                    int ar = 0, ag = 0, ab = 0;
                    for (int j = 0; j < ry.count; ++j) {
                        const QRgb *r = reinterpret_cast<const QRgb *>(rows[static_cast<size_t>(j)]) + rx.first;
                        int rr = 0, rg = 0, rb = 0;
                        for (int i = 0; i < rx.count; ++i) {
                            const int wgt = rx.w[static_cast<size_t>(i)];
                            rr += qRed(r[i]) * wgt;
                            rg += qGreen(r[i]) * wgt;
                            rb += qBlue(r[i]) * wgt;
                        }
                        const int wy = ry.w[static_cast<size_t>(j)];
                        ar += rr * wy;
                        ag += rg * wy;
                        ab += rb * wy;
                    }
                    d[x] = qRgb((ar + 32768) >> 16, (ag + 32768) >> 16, (ab + 32768) >> 16);
                }
            }
        }
    });
}

} // namespace

PageRenderer::PageRenderer() = default;
PageRenderer::~PageRenderer() = default;
PageRenderer::PageRenderer(PageRenderer &&) noexcept = default;
PageRenderer &PageRenderer::operator=(PageRenderer &&) noexcept = default;

void PageRenderer::Clear()
{
    fPyramid.reset();
    fScratch = QImage();
}

qint64 PageRenderer::MemoryUsed() const
{
    if (!fPyramid)
        return 0;
    qint64 n = 0;
    for (const QImage &l : fPyramid->levels)
        n += l.sizeInBytes();
    if (fPyramid->base.cacheKey() != fPyramid->key)
        n += fPyramid->base.sizeInBytes(); // a converted copy of a page of a rare form
    return n;
}

void PageRenderer::preparePage(const QImage &page)
{
    if (page.isNull()) {
        fPyramid.reset();
        return;
    }
    if (fPyramid && fPyramid->key == page.cacheKey() && !fPyramid->base.isNull())
        return;
    auto p = std::make_unique<Pyramid>();
    p->key = page.cacheKey();
    p->base = page;
    const auto setTable = [&p](QList<QRgb> table, int size) {
        while (table.size() < size)
            table.append(qRgb(255, 255, 255));
        p->grey = PaletteIsGrey(table);
        for (int i = 0; i < size; ++i) {
            p->greyLut[static_cast<size_t>(i)] = static_cast<uint8_t>(qRed(table[i]));
            p->colours[static_cast<size_t>(i)] = overWhite(table[i]) | 0xff000000u;
        }
    };
    switch (page.format()) {
    case QImage::Format_Grayscale8:
        p->kind = BaseKind::Grey8;
        p->grey = true;
        break;
    case QImage::Format_Indexed8:
        p->kind = BaseKind::Indexed;
        setTable(page.colorTable(), 256);
        break;
    case QImage::Format_RGB32:
        p->kind = BaseKind::Rgb32;
        break;
    case QImage::Format_RGB888:
        p->kind = BaseKind::Rgb888;
        break;
    case QImage::Format_ARGB32:
        p->kind = BaseKind::Argb32;
        break;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: {
        if (page.format() == QImage::Format_MonoLSB)
            p->base = page.convertToFormat(QImage::Format_Mono);
        p->kind = BaseKind::Mono;
        QList<QRgb> table = page.colorTable();
        if (table.isEmpty())
            table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        setTable(table, 2);
        if (p->grey) // grey levels as the page answers them at 8 bits
            for (int i = 0; i < 2; ++i)
                p->greyLut[static_cast<size_t>(i)] = static_cast<uint8_t>(Luma(table[i]));
        break;
    }
    default:
        // Rare forms (16-bit, premultiplied, ...) once to ARGB32, read over white like any ARGB32 page.
        p->base = page.convertToFormat(QImage::Format_ARGB32);
        p->kind = BaseKind::Argb32;
        break;
    }
    if (p->base.isNull())
        return;
    fPyramid = std::move(p);
}

// Reduced copy n (the page reduced by 2^n), built from the nearest finer copy already there, or from the
// page; a 1-bit page always from its bits, so its copies are exact averages.
const QImage &PageRenderer::level(int n)
{
    Pyramid &p = *fPyramid;
    if (static_cast<int>(p.levels.size()) < n)
        p.levels.resize(static_cast<size_t>(n));
    QImage &slot = p.levels[static_cast<size_t>(n - 1)];
    if (!slot.isNull())
        return slot;
    const int bpp = p.grey ? 1 : 4;
    if (p.kind == BaseKind::Mono && p.grey) {
        slot = countBlocks(p.base, p.greyLut[0], p.greyLut[1], n);
        return slot;
    }
    int from = n - 1;
    while (from > 0 && p.levels[static_cast<size_t>(from - 1)].isNull())
        --from;
    const int shift = n - from;
    if (from > 0) {
        const ConstRows rows = ConstRowsOf(p.levels[static_cast<size_t>(from - 1)]);
        const QImage &src = p.levels[static_cast<size_t>(from - 1)];
        const auto rowAt = [&rows](int y, uchar *) { return rows.row(y); };
        slot = shift <= 8 ? reduceBlocks<uint16_t>(src.width(), src.height(), bpp, shift, rowAt)
                          : reduceBlocks<uint32_t>(src.width(), src.height(), bpp, shift, rowAt);
    } else {
        const BaseRows rows(p);
        const int w = p.base.width();
        const auto rowAt = [&rows, w](int y, uchar *buf) { return rows.Row(y, 0, w, buf); };
        slot = shift <= 8 ? reduceBlocks<uint16_t>(w, p.base.height(), bpp, shift, rowAt)
                          : reduceBlocks<uint32_t>(w, p.base.height(), bpp, shift, rowAt);
    }
    return slot;
}

int PageRenderer::deepestLevel() const
{
    const int side = std::max(fPyramid->base.width(), fPyramid->base.height());
    int n = 0;
    while ((1 << n) < side && n < 30)
        ++n;
    return n;
}

void PageRenderer::Prepare(const QImage &page)
{
    preparePage(page);
    if (!fPyramid)
        return;
    const int deepest = deepestLevel();
    for (int l = 1; l <= deepest; ++l)
        if (level(l).isNull())
            break;
}

void PageRenderer::PrepareFor(const QImage &page, const QRectF &source, const QRectF &dest)
{
    if (page.isNull() || source.width() <= 0 || source.height() <= 0 || dest.width() <= 0 || dest.height() <= 0)
        return;
    preparePage(page);
    if (!fPyramid)
        return;
    // The copy Paint chooses for this zoom; above half size that is the page itself (copy 0), nothing to build.
    const double zoom = std::min(dest.width() / source.width(), dest.height() / source.height());
    if (zoom < 1) {
        const int use = std::min(deepestLevel(), static_cast<int>(std::floor(std::log2(1 / zoom) + 1e-9)));
        if (use > 0)
            level(use);
    }
}

// Where the screen pixels go: straight into the device when it is a 32-bit image painted without transformation,
// clipping or blending (the viewers' back buffers); otherwise into a scratch image kept between paints, so a paint
// neither copies a screenful twice nor touches freshly allocated memory. Null rows when no scratch could be had.
Rows PageRenderer::targetRows(QPainter &painter, double ratio, int X0, int Y0, int outW, int outH, bool &direct)
{
    QPoint shift;
    QImage *device = directTarget(painter, ratio, shift);
    direct = device != nullptr;
    if (device) {
        const Rows whole = RowsOf(*device);
        return {whole.row(Y0 + shift.y()) + static_cast<qsizetype>(X0 + shift.x()) * 4, whole.bpl};
    }
    if (fScratch.width() < outW || fScratch.height() < outH) {
        if (Allocate(fScratch, std::max(outW, fScratch.width()), std::max(outH, fScratch.height()),
                     QImage::Format_RGB32) != code::Success)
            return {};
    }
    return RowsOf(fScratch);
}

void PageRenderer::Paint(QPainter &painter, const QImage &page, const QRectF &source, const QRectF &dest,
                         const QRect &clip)
{
    if (page.isNull() || source.width() <= 0 || source.height() <= 0 || dest.width() <= 0 || dest.height() <= 0)
        return;
    preparePage(page);
    if (!fPyramid)
        return;
    const Pyramid &p = *fPyramid;
    const double ratio = DeviceRatio(painter);
    const auto toDevice = [ratio](const QRectF &r) {
        return QRectF(r.left() * ratio, r.top() * ratio, r.width() * ratio, r.height() * ratio);
    };
    Frame fr;
    if (!frameOf(painter, ratio, p.base.width(), p.base.height(), source, toDevice(dest), toDevice(QRectF(clip)), fr))
        return;

    // The copy whose pixels are just smaller than the screen's; the page itself when enlarged or nearly 1:1.
    int use = 0;
    if (fr.zoom < 1)
        use = std::min(deepestLevel(), static_cast<int>(std::floor(std::log2(1 / fr.zoom) + 1e-9)));
    const QImage *copy = use > 0 ? &level(use) : nullptr;
    if (copy && copy->isNull()) { // no memory for the copy: the page itself, averaged as far as the taps reach
        copy = nullptr;
        use = 0;
    }
    const double f = std::ldexp(1.0, -use); // copy pixels per page pixel

    SampledRows s;
    s.grey = p.grey;
    BaseRows base(p);
    ConstRows copyRows;
    if (copy) {
        copyRows = ConstRowsOf(*copy);
        s.rowAt = [&copyRows](int y, int, int, uchar *) { return copyRows.row(y); };
    } else {
        s.rowAt = [&base](int y, int c0, int c1, uchar *buf) { return base.Row(y, c0, c1, buf); };
    }
    // Copy pixel i covers page pixels [i / f, (i + 1) / f); a copy rounds its size up, so its last pixel may reach
    // past the page, holding the average of the page pixels it does cover.
    const int LW = copy ? copy->width() : p.base.width(), LH = copy ? copy->height() : p.base.height();
    const bool enlarged = fr.zoom >= 1;
    const std::vector<Tap> tx = enlarged ? nearestTaps(fr.outW, fr.ax, fr.stepX, LW)
                                         : areaTaps(fr.outW, fr.ax * f, fr.stepX * f, LW);
    const std::vector<Tap> ty = enlarged ? nearestTaps(fr.outH, fr.ay, fr.stepY, LH)
                                         : areaTaps(fr.outH, fr.ay * f, fr.stepY * f, LH);

    bool direct = false;
    const Rows dst = targetRows(painter, ratio, fr.X0, fr.Y0, fr.outW, fr.outH, direct);
    if (!dst.bits)
        return;
    if (enlarged)
        paintNearest(s, fr, tx, ty, dst);
    else
        paintAveraged(s, fr, tx, ty, dst);
    if (!direct) // one scratch pixel on each device pixel
        painter.drawImage(QRectF(fr.X0 / ratio, fr.Y0 / ratio, fr.outW / ratio, fr.outH / ratio), fScratch,
                          QRectF(0, 0, fr.outW, fr.outH));
}

double DeviceRatio(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    const double ratio = device ? device->devicePixelRatio() : 1.0;
    return ratio > 0 ? ratio : 1.0;
}

QSizeF LogicalSize(const QPaintDevice &device)
{
    // Images and pixmaps count their pixels; widgets and windows count their units already.
    switch (device.devType()) {
    case QInternal::Image:
        return static_cast<const QImage &>(device).deviceIndependentSize();
    case QInternal::Pixmap:
        return static_cast<const QPixmap &>(device).deviceIndependentSize();
    default:
        return QSizeF(device.width(), device.height());
    }
}

} // namespace imaging
