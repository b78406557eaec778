// The display path. A plan sheet is far larger than any screen, so a paint never touches the whole page: it works
// out which screen pixels show the page, picks the reduced copy whose pixels are just smaller than the screen's
// (each copy halves the one before, averaging 2 x 2 pixels), and gives every screen pixel the area-weighted average
// of the copy's pixels under it. That is what a halftone stretch does, and it keeps a one-pixel line visible as grey
// at any zoom. Enlarged views take the nearest page pixel, so line work stays crisp where the estimator clicks.

#include "platform/imaging/codecs.h"
#include "platform/imaging/parallel.h"

#include <QPainter>

#include <cstring>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace imaging {

using namespace detail;

struct PageRenderer::Pyramid
{
    qint64 key = 0;
    QImage base; // the page in a form the sampler reads: Grayscale8, Indexed8 or RGB32
    bool grey = false;
    std::array<uint8_t, 256> greyLut{}; // Indexed8 with a grey palette
    QList<QRgb> palette;               // Indexed8 in colour
    std::vector<QImage> levels;        // levels[i] is the page reduced by 2^(i+1): Grayscale8 or RGB32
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

QImage halve(const QImage &in, bool grey, const std::array<uint8_t, 256> *lut, const QList<QRgb> *palette)
{
    const int w = in.width(), h = in.height();
    const int ow = (w + 1) / 2, oh = (h + 1) / 2;
    QImage out;
    if (Allocate(out, ow, oh, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32) != code::Success)
        return {};
    const ConstRows src = ConstRowsOf(in);
    const Rows dst = RowsOf(out);
    const bool indexed = in.format() == QImage::Format_Indexed8;
    ParallelFor(oh, 32, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const int sy0 = 2 * y, sy1 = std::min(h - 1, 2 * y + 1);
            const uchar *r0 = src.row(sy0), *r1 = src.row(sy1);
            uchar *d = dst.row(y);
            for (int x = 0; x < ow; ++x) {
                const int sx0 = 2 * x, sx1 = std::min(w - 1, 2 * x + 1);
                if (grey) {
                    if (indexed)
                        d[x] = static_cast<uchar>(((*lut)[r0[sx0]] + (*lut)[r0[sx1]] + (*lut)[r1[sx0]] +
                                                   (*lut)[r1[sx1]] + 2) >> 2);
                    else
                        d[x] = static_cast<uchar>((r0[sx0] + r0[sx1] + r1[sx0] + r1[sx1] + 2) >> 2);
                } else {
                    QRgb p[4];
                    if (indexed) {
                        p[0] = (*palette)[r0[sx0]];
                        p[1] = (*palette)[r0[sx1]];
                        p[2] = (*palette)[r1[sx0]];
                        p[3] = (*palette)[r1[sx1]];
                    } else {
                        const QRgb *q0 = reinterpret_cast<const QRgb *>(r0);
                        const QRgb *q1 = reinterpret_cast<const QRgb *>(r1);
                        p[0] = q0[sx0];
                        p[1] = q0[sx1];
                        p[2] = q1[sx0];
                        p[3] = q1[sx1];
                    }
                    const int r = (qRed(p[0]) + qRed(p[1]) + qRed(p[2]) + qRed(p[3]) + 2) >> 2;
                    const int g = (qGreen(p[0]) + qGreen(p[1]) + qGreen(p[2]) + qGreen(p[3]) + 2) >> 2;
                    const int b = (qBlue(p[0]) + qBlue(p[1]) + qBlue(p[2]) + qBlue(p[3]) + 2) >> 2;
                    reinterpret_cast<QRgb *>(d)[x] = qRgb(r, g, b);
                }
            }
        }
    });
    return out;
}

// The device's image when a paint may write its pixels directly: a 32-bit image, a painter that only shifts,
// no clip, plain source-over (the rows written are opaque, so blending would change nothing).
QImage *directTarget(QPainter &painter)
{
    QPaintDevice *dev = painter.device();
    if (!dev || dev->devType() != QInternal::Image)
        return nullptr;
    auto *image = static_cast<QImage *>(dev);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    if (image->devicePixelRatio() != 1 || painter.transform().type() > QTransform::TxTranslate ||
        painter.hasClipping() || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.opacity() != 1)
        return nullptr;
    const QPointF shift = painter.transform().map(QPointF(0, 0));
    if (shift != shift.toPoint())
        return nullptr;
    return image;
}

} // namespace

PageRenderer::PageRenderer() = default;
PageRenderer::~PageRenderer() = default;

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
    return n;
}

void PageRenderer::preparePage(const QImage &page)
{
    if (page.isNull()) {
        fPyramid.reset();
        return;
    }
    // The page as the sampler reads it; converted once per page only when it is in none of those forms.
    if (!fPyramid || fPyramid->key != page.cacheKey() || fPyramid->base.isNull()) {
        auto p = std::make_unique<Pyramid>();
        p->key = page.cacheKey();
        switch (page.format()) {
        case QImage::Format_Grayscale8:
            p->base = page;
            p->grey = true;
            break;
        case QImage::Format_Indexed8:
            p->base = page;
            p->palette = page.colorTable();
            while (p->palette.size() < 256)
                p->palette.append(qRgb(255, 255, 255));
            p->grey = PaletteIsGrey(p->palette);
            for (int i = 0; i < 256; ++i)
                p->greyLut[static_cast<size_t>(i)] = static_cast<uint8_t>(qRed(p->palette[i]));
            break;
        case QImage::Format_RGB32:
            p->base = page;
            break;
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            if (PaletteIsGrey(page.colorTable())) {
                MonoToGrey8(page.convertToFormat(QImage::Format_Mono), p->base);
                p->grey = true;
                break;
            }
            [[fallthrough]];
        default: {
            // Transparent parts show as paper.
            if (Allocate(p->base, page.width(), page.height(), QImage::Format_RGB32) != code::Success)
                return;
            p->base.fill(Qt::white);
            QPainter painter(&p->base);
            painter.drawImage(0, 0, page);
            break;
        }
        }
        fPyramid = std::move(p);
    }
}

void PageRenderer::Prepare(const QImage &page)
{
    preparePage(page);
    if (!fPyramid || fPyramid->base.isNull())
        return;
    Pyramid &p = *fPyramid;
    while (true) {
        const QImage &from = p.levels.empty() ? p.base : p.levels.back();
        if (from.width() <= 1 && from.height() <= 1)
            break;
        QImage next = halve(from, p.grey, &p.greyLut, &p.palette);
        if (next.isNull())
            break;
        p.levels.push_back(next);
    }
}

namespace {

// The screen pixels one paint fills, and where their left/top edges lie on the page.
struct Frame
{
    int X0 = 0, Y0 = 0, outW = 0, outH = 0;
    double ax = 0, ay = 0;       // page coordinates of the first screen pixel's left and top edges
    double stepX = 1, stepY = 1; // page pixels per screen pixel
    double zoom = 1;
};

// Screen area that shows page pixels: the destination, the clip, the device and the page's own extent on screen.
bool frameOf(const QPainter &painter, int W, int H, const QRectF &source, const QRectF &dest, const QRect &clip,
             Frame &f)
{
    const double kx = dest.width() / source.width(), ky = dest.height() / source.height();
    const QRectF pageOnScreen(dest.left() + (0 - source.left()) * kx, dest.top() + (0 - source.top()) * ky, W * kx,
                              H * ky);
    QRectF area = dest.intersected(QRectF(clip)).intersected(pageOnScreen);
    if (const QPaintDevice *dev = painter.device())
        area = area.intersected(painter.transform().inverted().mapRect(QRectF(0, 0, dev->width(), dev->height())));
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

// What the samplers read: the rows of one level and how their bytes are turned into screen colours.
struct SourceRows
{
    ConstRows rows;
    bool grey = false;     // one byte a pixel, a grey level (through the table when indexed)
    bool indexed = false;  // bytes are palette indices
    bool rgb = false;      // four bytes a pixel
    const std::array<uint8_t, 256> *lut = nullptr;
    const QList<QRgb> *palette = nullptr;
};

// Enlarged or 1:1: every screen pixel is one page pixel, looked up through a table of finished screen colours.
void paintNearest(const SourceRows &s, const Frame &f, const std::vector<Tap> &tx, const std::vector<Tap> &ty,
                  const Rows &dst)
{
    std::array<QRgb, 256> colourOf{};
    if (!s.rgb)
        for (int v = 0; v < 256; ++v) {
            const size_t i = static_cast<size_t>(v);
            const QRgb c = s.indexed ? (s.grey ? qRgb((*s.lut)[i], (*s.lut)[i], (*s.lut)[i]) : (*s.palette)[v])
                                     : qRgb(v, v, v);
            colourOf[i] = 0xff000000u | c;
        }
    const int outW = f.outW;
    std::vector<int> column(static_cast<size_t>(outW));
    for (int x = 0; x < outW; ++x)
        column[static_cast<size_t>(x)] = tx[static_cast<size_t>(x)].first;
    ParallelFor(f.outH, 64, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            QRgb *d = reinterpret_cast<QRgb *>(dst.row(y));
            // Rows of the same page row (most of them when zoomed in) are copies of the one before.
            if (y > y0 && ty[static_cast<size_t>(y)].first == ty[static_cast<size_t>(y - 1)].first) {
                std::memcpy(d, dst.row(y - 1), static_cast<size_t>(outW) * 4);
                continue;
            }
            const uchar *r = s.rows.row(ty[static_cast<size_t>(y)].first);
            if (s.rgb) {
                const QRgb *q = reinterpret_cast<const QRgb *>(r);
                for (int x = 0; x < outW; ++x)
                    d[x] = 0xff000000u | q[column[static_cast<size_t>(x)]];
            } else {
                for (int x = 0; x < outW; ++x)
                    d[x] = colourOf[r[column[static_cast<size_t>(x)]]];
            }
        }
    });
}

// One screen pixel of a grey source: the weighted sum of the source pixels under it.
inline QRgb greyAverage(const SourceRows &s, const Tap &rx, const Tap &ry)
{
    int acc = 0;
    for (int j = 0; j < ry.count; ++j) {
        const uchar *r = s.rows.row(ry.first + j);
        int rowAcc = 0;
        for (int i = 0; i < rx.count; ++i) {
            const uchar v = r[rx.first + i];
            rowAcc += (s.indexed ? (*s.lut)[v] : v) * rx.w[static_cast<size_t>(i)];
        }
        acc += rowAcc * ry.w[static_cast<size_t>(j)];
    }
    const uint32_t g = static_cast<uint32_t>((acc + 32768) >> 16);
    return 0xff000000u | (g * 0x010101u);
}

inline QRgb colourAverage(const SourceRows &s, const Tap &rx, const Tap &ry)
{
    int ar = 0, ag = 0, ab = 0;
    for (int j = 0; j < ry.count; ++j) {
        const uchar *r = s.rows.row(ry.first + j);
        int rr = 0, rg = 0, rb = 0;
        for (int i = 0; i < rx.count; ++i) {
            const QRgb c = s.indexed ? (*s.palette)[r[rx.first + i]] : reinterpret_cast<const QRgb *>(r)[rx.first + i];
            const int wgt = rx.w[static_cast<size_t>(i)];
            rr += qRed(c) * wgt;
            rg += qGreen(c) * wgt;
            rb += qBlue(c) * wgt;
        }
        const int wy = ry.w[static_cast<size_t>(j)];
        ar += rr * wy;
        ag += rg * wy;
        ab += rb * wy;
    }
    return qRgb((ar + 32768) >> 16, (ag + 32768) >> 16, (ab + 32768) >> 16);
}

// Reduced: every screen pixel is the area-weighted average of the level pixels under it.
void paintAveraged(const SourceRows &s, const Frame &f, const std::vector<Tap> &tx, const std::vector<Tap> &ty,
                   const Rows &dst)
{
    const bool grey = s.grey && !s.rgb;
    ParallelFor(f.outH, 24, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const Tap &ry = ty[static_cast<size_t>(y)];
            QRgb *d = reinterpret_cast<QRgb *>(dst.row(y));
            for (int x = 0; x < f.outW; ++x)
                d[x] = grey ? greyAverage(s, tx[static_cast<size_t>(x)], ry)
                            : colourAverage(s, tx[static_cast<size_t>(x)], ry);
        }
    });
}

} // namespace

// The reduced copy to paint from at `zoom`, built now when it is missing; the base when nothing smaller helps.
// `f` gets the level's pixels per page pixel.
const QImage *PageRenderer::levelFor(double zoom, double &f)
{
    Pyramid &p = *fPyramid;
    f = 1;
    if (zoom >= 1)
        return &p.base;
    const int level = std::min(30, static_cast<int>(std::floor(std::log2(1 / zoom) + 1e-9)));
    while (static_cast<int>(p.levels.size()) < level) {
        const QImage &from = p.levels.empty() ? p.base : p.levels.back();
        if (from.width() <= 1 && from.height() <= 1)
            break;
        QImage next = halve(from, p.grey, &p.greyLut, &p.palette);
        if (next.isNull())
            break;
        p.levels.push_back(next);
    }
    const int use = std::min(level, static_cast<int>(p.levels.size()));
    if (use <= 0)
        return &p.base;
    f = std::ldexp(1.0, -use);
    return &p.levels[static_cast<size_t>(use - 1)];
}

// Where the screen pixels go: straight into the device when it is a 32-bit image painted without transformation,
// clipping or blending (the viewers' back buffers); otherwise into a scratch image kept between paints, so a paint
// neither copies a screenful twice nor touches freshly allocated memory. Null rows when no scratch could be had.
Rows PageRenderer::targetRows(QPainter &painter, int X0, int Y0, int outW, int outH, bool &direct)
{
    QImage *device = directTarget(painter);
    direct = device != nullptr;
    if (device) {
        const QPoint shift = painter.transform().map(QPoint(0, 0));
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
    if (!fPyramid || fPyramid->base.isNull())
        return;
    Frame fr;
    if (!frameOf(painter, fPyramid->base.width(), fPyramid->base.height(), source, dest, clip, fr))
        return;

    double f = 1; // level pixels per page pixel
    const QImage *img = levelFor(fr.zoom, f);
    const Pyramid &p = *fPyramid;
    SourceRows s;
    s.rows = ConstRowsOf(*img);
    s.rgb = img->depth() == 32;
    s.grey = p.grey;
    s.indexed = img == &p.base && p.base.format() == QImage::Format_Indexed8;
    s.lut = &p.greyLut;
    s.palette = &p.palette;

    // Level pixel i covers page pixels [i / f, (i + 1) / f); a level rounds its size up, so its last pixel may
    // reach past the page, holding the average of the page pixels it does cover.
    const int LW = img->width(), LH = img->height();
    const bool enlarged = fr.zoom >= 1;
    const std::vector<Tap> tx = enlarged ? nearestTaps(fr.outW, fr.ax, fr.stepX, LW)
                                         : areaTaps(fr.outW, fr.ax * f, fr.stepX * f, LW);
    const std::vector<Tap> ty = enlarged ? nearestTaps(fr.outH, fr.ay, fr.stepY, LH)
                                         : areaTaps(fr.outH, fr.ay * f, fr.stepY * f, LH);

    bool direct = false;
    const Rows dst = targetRows(painter, fr.X0, fr.Y0, fr.outW, fr.outH, direct);
    if (!dst.bits)
        return;
    if (enlarged)
        paintNearest(s, fr, tx, ty, dst);
    else
        paintAveraged(s, fr, tx, ty, dst);
    if (!direct)
        painter.drawImage(QPoint(fr.X0, fr.Y0), fScratch, QRect(0, 0, fr.outW, fr.outH));
}

} // namespace imaging
