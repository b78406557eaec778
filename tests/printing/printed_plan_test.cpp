// The plan's image on a page printed into a PDF file: which pixels it carries, at which resolution, and where they go.

#include "printing/printed_plan.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

constexpr QRgb kBlack = 0xff000000u, kWhite = 0xffffffffu;

// A 1-bit page of w x h with a one-pixel black line down column x and black as colour `blackIndex`.
QImage bilevelPage(int w, int h, int x, int blackIndex)
{
    QImage page(w, h, QImage::Format_Mono);
    page.setColorTable(blackIndex == 0 ? QList<QRgb>{kBlack, kWhite} : QList<QRgb>{kWhite, kBlack});
    page.fill(1 - blackIndex);
    for (int y = 0; y < h; ++y)
        page.setPixel(x, y, uint(blackIndex));
    return page;
}

bool black(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// Paints the page part onto the destination as the drawing's own painting does: white, with a black line down the
// page's column `column`.
TPlanPainter paintedColumn(int column, int *calls)
{
    return [column, calls](QPainter &canvas, const QRect &source, const QRect &dest) {
        ++*calls;
        const double k = double(dest.width()) / source.width();
        canvas.fillRect(dest, Qt::white);
        canvas.fillRect(QRectF(dest.left() + (column - source.left()) * k, dest.top(), std::max(1.0, k), dest.height()),
                        Qt::black);
    };
}

TEST(PrintedPlan, WhichPixelsThePrintCarries)
{
    const struct Case {
        const char *name;
        QImage page;      // null: a page drawn on request
        QRect source, dest, visible;
        int ppi;
        QSize size;       // of the image carried
        int depth;
        QRectF target;
        bool drawn;       // through the drawing's painting
        int inkAt;        // a column of the image that is black
    } cases[] = {
        {"a black-and-white page keeps its own pixels, black first whichever its colours' order", bilevelPage(400, 300, 100, 1),
         {0, 0, 400, 300}, {0, 0, 300, 225}, {0, 0, 300, 225}, 300, {400, 300}, 1, {0, 0, 300, 225}, false, 100},
        {"... and so when its colours are already black and white", bilevelPage(400, 300, 100, 0), {0, 0, 400, 300},
         {0, 0, 300, 225}, {0, 0, 300, 225}, 300, {400, 300}, 1, {0, 0, 300, 225}, false, 100},
        {"zoomed in, only the pixels under the visible part, whole", bilevelPage(400, 300, 100, 1), {0, 0, 400, 300},
         {-300, -225, 1200, 900}, {0, 0, 300, 225}, 300, {100, 75}, 1, {0, 0, 300, 225}, false, -1},
        {"zoomed in by a fraction of a pixel: the pixels partly visible too", bilevelPage(400, 300, 100, 1),
         {0, 0, 400, 300}, {-400, -300, 1200, 900}, {0, 0, 300, 225}, 300, {101, 75}, 1, {-1, 0, 303, 225}, false, -1},
        {"more than twice as fine as the print: reduced to the print's pixels, and a thin line still prints",
         bilevelPage(1200, 900, 600, 1), {0, 0, 1200, 900}, {0, 0, 300, 225}, {0, 0, 300, 225}, 300, {300, 225}, 1,
         {0, 0, 300, 225}, true, 150},
        {"a grey page is drawn at the print's resolution", QImage(), {0, 0, 400, 300}, {10, 20, 300, 225},
         {0, 0, 400, 400}, 300, {300, 225}, 32, {10, 20, 300, 225}, true, 75},
        {"a finer print than kMaxPlanPpi draws at that", QImage(), {0, 0, 400, 300}, {0, 0, 1200, 900},
         {0, 0, 1200, 900}, 1200, {600, 450}, 32, {0, 0, 1200, 900}, true, 150},
        {"nothing of the page visible: no image", bilevelPage(400, 300, 100, 1), {0, 0, 400, 300}, {0, 0, 300, 225},
         {400, 400, 100, 100}, 300, {0, 0}, 0, {}, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        // The drawing's painting draws the line where the page has it (column 100, or 600 on the wide page).
        const int line = c.page.width() > 400 ? 600 : 100;
        const TPrintedPlanImage plan =
            PrintedPlanImage(c.page, c.source, c.dest, c.visible, c.ppi, paintedColumn(line, &calls));
        EXPECT_EQ(plan.Image.size(), c.size);
        EXPECT_EQ(calls > 0, c.drawn);
        if (c.size.isEmpty())
            continue;
        EXPECT_EQ(plan.Image.depth(), c.depth);
        if (c.depth == 1) {
            // The way a PDF file takes 1-bit pixels without loss.
            EXPECT_EQ(plan.Image.format(), QImage::Format_Mono);
            EXPECT_EQ(plan.Image.colorTable(), (QList<QRgb>{kBlack, kWhite}));
        }
        EXPECT_EQ(plan.Target, c.target);
        if (c.inkAt >= 0) {
            EXPECT_TRUE(black(plan.Image, c.inkAt, plan.Image.height() / 2));
            EXPECT_FALSE(black(plan.Image, c.inkAt + 20, plan.Image.height() / 2));
        }
    }
}

TEST(PrintedPlan, TheZoomedInPartIsThePagesOwnPixels)
{
    // Page pixels 100..199 x 75..149 land on the visible 300 x 225: that part, with the line of column 150 at 50.
    const TPrintedPlanImage plan = PrintedPlanImage(bilevelPage(400, 300, 150, 1), {0, 0, 400, 300},
                                                    {-300, -225, 1200, 900}, {0, 0, 300, 225}, 300, {});
    ASSERT_EQ(plan.Image.size(), QSize(100, 75));
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(black(plan.Image, x, 30), x == 50) << x;
}

TEST(PrintedPlan, OnlyBlackAndWhiteOneBitPagesAreKeptAsTheyAre)
{
    QImage grey = bilevelPage(8, 8, 1, 1);
    grey.setColorTable({0xff808080u, kWhite});
    const struct {
        const char *name;
        QImage page;
        bool kept;
    } cases[] = {
        {"black on white", bilevelPage(8, 8, 1, 1), true},
        {"white on black", bilevelPage(8, 8, 1, 0), true},
        {"grey and white", grey, false},
        {"8-bit grey", QImage(8, 8, QImage::Format_Grayscale8), false},
        {"none", QImage(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsBlackAndWhitePage(c.page), c.kept) << c.name;
}

} // namespace
