#include "printing/printed_plan.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr QRgb kBlack = 0xff000000u, kWhite = 0xffffffffu;

// Ink shows where a reduced page is darker than three quarters of white: a line thinner than the print's pixel
// still prints.
constexpr int kInkBelow = 192;

// A 1-bit image with black as colour 0 and white as colour 1, the way a PDF file takes it without loss.
QImage blackOnWhite(QImage image)
{
    if (image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(QImage::Format_Mono);
    if ((image.color(0) | kBlack) == kWhite)
        image.invertPixels();
    image.setColorTable({kBlack, kWhite});
    return image;
}

// A page of grey drawn from a black-and-white one has the same level in each colour: the lowest byte is enough.
QImage thresholded(const QImage &grey)
{
    QImage mono(grey.size(), QImage::Format_Mono);
    if (mono.isNull())
        return mono;
    mono.setColorTable({kBlack, kWhite});
    const int w = grey.width(), h = grey.height();
    for (int y = 0; y < h; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(grey.constScanLine(y));
        uchar *out = mono.scanLine(y);
        for (int x0 = 0; x0 < w; x0 += 8) {
            uchar bits = 0;
            const int n = std::min(8, w - x0);
            for (int i = 0; i < n; ++i)
                bits |= uchar((in[x0 + i] & 0xff) >= kInkBelow) << (7 - i);
            out[x0 >> 3] = bits;
        }
    }
    return mono;
}

} // namespace

bool IsBlackAndWhitePage(const QImage &Page)
{
    if (Page.depth() != 1 || Page.colorCount() != 2)
        return false;
    const QRgb a = Page.color(0) | kBlack, b = Page.color(1) | kBlack;
    return (a == kBlack && b == kWhite) || (a == kWhite && b == kBlack);
}

TPrintedPlanImage PrintedPlanImage(const QImage &Page, const QRect &Source, const QRect &Dest, const QRect &Visible,
                                   int Ppi, const TPlanPainter &Draw)
{
    TPrintedPlanImage plan;
    const QRect shown = Dest & Visible;
    if (Source.isEmpty() || shown.isEmpty() || Ppi <= 0)
        return plan;
    const double kx = double(Dest.width()) / Source.width(), ky = double(Dest.height()) / Source.height();
    if (IsBlackAndWhitePage(Page)) {
        // The page pixels under the visible part, whole.
        const QRectF under(Source.left() + (shown.left() - Dest.left()) / kx,
                           Source.top() + (shown.top() - Dest.top()) / ky, shown.width() / kx, shown.height() / ky);
        const QRect pixels = QRect(QPoint(int(std::floor(under.left())), int(std::floor(under.top()))),
                                   QPoint(int(std::ceil(under.right())) - 1, int(std::ceil(under.bottom())) - 1)) &
                             Page.rect();
        if (pixels.isEmpty())
            return plan;
        const QRectF target(Dest.left() + (pixels.left() - Source.left()) * kx,
                            Dest.top() + (pixels.top() - Source.top()) * ky, pixels.width() * kx,
                            pixels.height() * ky);
        if (kx >= 0.5 && ky >= 0.5) {
            if (const QImage part = Page.copy(pixels); !part.isNull()) {
                plan.Image = blackOnWhite(part);
                plan.Target = target;
                return plan;
            }
        }
    }
    // Drawn at the print's resolution (or at most kMaxPlanPpi), over the visible part only.
    const double k = std::min(1.0, double(kMaxPlanPpi) / Ppi);
    const QSize size(std::max(1, int(std::lround(shown.width() * k))), std::max(1, int(std::lround(shown.height() * k))));
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return plan;
    image.fill(Qt::white);
    {
        QPainter canvas(&image);
        const QRect dest(int(std::lround((Dest.left() - shown.left()) * k)),
                         int(std::lround((Dest.top() - shown.top()) * k)), int(std::lround(Dest.width() * k)),
                         int(std::lround(Dest.height() * k)));
        if (Draw)
            Draw(canvas, Source, dest);
    }
    plan.Image = IsBlackAndWhitePage(Page) ? thresholded(image) : image;
    plan.Target = QRectF(shown);
    return plan;
}
