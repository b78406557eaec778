#include "platform/imaging/imaging.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cstring>

using namespace imaging;

namespace {

constexpr QRgb kBackground = 0xff102030;

QImage canvas(int w, int h)
{
    QImage c(w, h, QImage::Format_RGB32);
    c.fill(kBackground);
    return c;
}

QImage linePage(int size, int lineX)
{
    QImage page(size, size, QImage::Format_Grayscale8);
    page.fill(255);
    for (int y = 0; y < size; ++y)
        page.scanLine(y)[lineX] = 0;
    return page;
}

// A one-pixel line must not vanish when the page is shown smaller: at every zoom out, the screen column over it is
// grey, about as dark as the line's share of the area.
TEST(PageRenderer, ThinLineStaysVisibleWhenZoomedOut)
{
    const QImage page = linePage(4096, 2049);
    PageRenderer r;
    for (int screen : {2048, 1300, 700, 256, 100, 37}) {
        SCOPED_TRACE(screen);
        QImage c = canvas(screen, screen);
        QPainter p(&c);
        r.Paint(p, page, QRectF(0, 0, 4096, 4096), QRectF(0, 0, screen, screen), c.rect());
        p.end();
        const double zoom = screen / 4096.0;
        int darkest = 255;
        for (int x = 0; x < screen; ++x)
            darkest = std::min(darkest, qGray(c.pixel(x, screen / 2)));
        // The line's share of a screen pixel is zoom; split over two pixels, at least half of that.
        EXPECT_LE(darkest, 255 * (1 - zoom / 2) + 2);
        EXPECT_GE(darkest, 255 * (1 - zoom) - 3);
        EXPECT_EQ(qGray(c.pixel(0, screen / 2)), 255);
    }
}

TEST(PageRenderer, OneToOneIsExactAndEnlargingRepeatsPixels)
{
    QImage page(8, 8, QImage::Format_Indexed8);
    page.setColorTable({qRgb(255, 255, 255), qRgb(200, 0, 0)});
    page.fill(0);
    page.setPixel(3, 4, 1);
    PageRenderer r;
    QImage c = canvas(8, 8);
    QPainter p(&c);
    r.Paint(p, page, QRectF(0, 0, 8, 8), QRectF(0, 0, 8, 8), c.rect());
    p.end();
    EXPECT_EQ(c.pixel(3, 4), qRgb(200, 0, 0));
    EXPECT_EQ(c.pixel(4, 4), qRgb(255, 255, 255));

    QImage big = canvas(32, 32);
    QPainter q(&big);
    r.Paint(q, page, QRectF(0, 0, 8, 8), QRectF(0, 0, 32, 32), big.rect());
    q.end();
    for (int y = 16; y < 20; ++y)
        for (int x = 12; x < 16; ++x)
            EXPECT_EQ(big.pixel(x, y), qRgb(200, 0, 0)) << x << "," << y;
    EXPECT_EQ(big.pixel(11, 16), qRgb(255, 255, 255));
    EXPECT_EQ(big.pixel(16, 16), qRgb(255, 255, 255));
}

// Only the asked screen pixels are painted: outside the clip, the destination or the page, the device keeps its
// pixels, so the caller's gutter fill and takeoffs are never overdrawn.
TEST(PageRenderer, PaintsOnlyTheClipAndThePage)
{
    QImage page(100, 100, QImage::Format_Grayscale8);
    page.fill(0);
    PageRenderer r;
    QImage c = canvas(200, 200);
    QPainter p(&c);
    // Source reaches 50 pixels beyond the page on the left; destination is 100..199 horizontally.
    r.Paint(p, page, QRectF(-50, 0, 150, 100), QRectF(50, 0, 150, 100), QRect(0, 0, 200, 80));
    p.end();
    EXPECT_EQ(c.pixel(60, 10), kBackground) << "left of the page";
    EXPECT_EQ(c.pixel(40, 10), kBackground) << "left of the destination";
    EXPECT_EQ(qGray(c.pixel(150, 10)), 0) << "page";
    EXPECT_EQ(c.pixel(150, 90), kBackground) << "below the clip";
    EXPECT_EQ(c.pixel(150, 150), kBackground) << "below the destination";
}

TEST(PageRenderer, ColourPagesAverageInColourAndAChangedPageRebuilds)
{
    QImage page(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            page.setPixel(x, y, (x % 2) ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    PageRenderer r;
    QImage c = canvas(16, 16);
    QPainter p(&c);
    r.Paint(p, page, QRectF(0, 0, 64, 64), QRectF(0, 0, 16, 16), c.rect());
    p.end();
    const QRgb mid = c.pixel(8, 8);
    EXPECT_NEAR(qRed(mid), 128, 2);
    EXPECT_NEAR(qBlue(mid), 128, 2);
    EXPECT_EQ(qGreen(mid), 0);
    EXPECT_GT(r.MemoryUsed(), 0);

    page.fill(qRgb(0, 255, 0));
    QPainter q(&c);
    r.Paint(q, page, QRectF(0, 0, 64, 64), QRectF(0, 0, 16, 16), c.rect());
    q.end();
    EXPECT_EQ(c.pixel(8, 8), qRgb(0, 255, 0));
}

TEST(PageRenderer, EmptyInputsPaintNothing)
{
    PageRenderer r;
    QImage c = canvas(10, 10);
    QPainter p(&c);
    r.Paint(p, QImage(), QRectF(0, 0, 10, 10), QRectF(0, 0, 10, 10), c.rect());
    QImage page(10, 10, QImage::Format_Grayscale8);
    page.fill(0);
    r.Paint(p, page, QRectF(0, 0, 0, 10), QRectF(0, 0, 10, 10), c.rect());
    r.Paint(p, page, QRectF(0, 0, 10, 10), QRectF(0, 0, 10, 0), c.rect());
    p.end();
    EXPECT_EQ(c.pixel(5, 5), kBackground);
}

} // namespace

namespace {

// The same paint written straight into a 32-bit back buffer, through a shifted painter, and through the scratch
// image (a painter with a clip, on an image the renderer cannot write to directly) gives the same pixels.
TEST(PageRenderer, DirectAndScratchPaintsAgree)
{
    QImage grey(300, 200, QImage::Format_Grayscale8);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            grey.scanLine(y)[x] = static_cast<uchar>((x * 7 + y * 3) % 256);
    QImage indexed = grey.convertToFormat(QImage::Format_Indexed8);
    QImage colour = grey.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 200; y += 5)
        colour.setPixel(y, y, qRgb(200, 30, 90));
    const struct {
        const char *name;
        QImage page;
    } pages[] = {{"grey", grey}, {"indexed", indexed}, {"colour", colour}};
    const QRectF dests[] = {QRectF(3, 4, 150, 100), QRectF(0, 0, 300, 200), QRectF(-100, -40, 900, 600)};
    for (const auto &pg : pages)
        for (const QRectF &dest : dests) {
            SCOPED_TRACE(std::string(pg.name) + " " + std::to_string(dest.width()));
            PageRenderer r;
            QImage direct = canvas(320, 240);
            {
                QPainter p(&direct);
                r.Paint(p, pg.page, QRectF(0, 0, 300, 200), dest, direct.rect());
            }
            QImage shifted = canvas(330, 250);
            {
                QPainter p(&shifted);
                p.translate(10, 10);
                r.Paint(p, pg.page, QRectF(0, 0, 300, 200), dest, QRect(0, 0, 320, 240));
            }
            QImage scratch = canvas(320, 240);
            {
                QPainter p(&scratch);
                p.setClipRect(scratch.rect());
                r.Paint(p, pg.page, QRectF(0, 0, 300, 200), dest, scratch.rect());
            }
            QImage other(320, 240, QImage::Format_ARGB32);
            other.fill(kBackground);
            {
                QPainter p(&other);
                r.Paint(p, pg.page, QRectF(0, 0, 300, 200), dest, other.rect());
            }
            EXPECT_EQ(direct, scratch);
            EXPECT_EQ(direct, shifted.copy(10, 10, 320, 240));
            EXPECT_EQ(direct, other.convertToFormat(QImage::Format_RGB32));
        }
}

} // namespace

namespace {

// PrepareFor builds the one copy a paint at that zoom reads, and a paint after it equals one that built it itself.
TEST(PageRenderer, PrepareForBuildsOnlyTheCopyThePaintUses)
{
    QImage page(1600, 1200, QImage::Format_Grayscale8);
    page.fill(255);
    for (int y = 0; y < page.height(); y += 7)
        std::memset(page.scanLine(y), 0, static_cast<size_t>(page.width()));
    const QRectF source(0, 0, 1599, 1199), small(0, 0, 200, 150), large(0, 0, 3200, 2400);

    imaging::PageRenderer enlarged;
    enlarged.PrepareFor(page, source, large);
    EXPECT_EQ(enlarged.MemoryUsed(), 0);
    // Reduced by less than half (a small page in the open dialog's preview): the page itself is painted, no copy.
    imaging::PageRenderer slightly;
    slightly.PrepareFor(page, source, QRectF(0, 0, 1200, 900));
    EXPECT_EQ(slightly.MemoryUsed(), 0);

    imaging::PageRenderer prepared, lazy;
    prepared.PrepareFor(page, source, small);
    const qint64 built = prepared.MemoryUsed();
    EXPECT_GT(built, 0);
    // 200 of 1599 pixels is just over an eighth: the copy reduced by 4 (400 x 300 grey), and none finer.
    EXPECT_EQ(built, 400 * 300);

    // Moved to the thread that paints, as the preview worker hands it over.
    imaging::PageRenderer painter(std::move(prepared));
    QImage a(200, 150, QImage::Format_RGB32), b(200, 150, QImage::Format_RGB32);
    {
        QPainter p(&a);
        painter.Paint(p, page, source, small, QRect(0, 0, 200, 150));
    }
    {
        QPainter p(&b);
        lazy.Paint(p, page, source, small, QRect(0, 0, 200, 150));
    }
    EXPECT_EQ(a, b);
    EXPECT_EQ(painter.MemoryUsed(), built);
}

} // namespace
