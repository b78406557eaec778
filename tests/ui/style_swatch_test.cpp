#include "platform/vcl/screen.h"
#include "ui/fill_pattern_grid.h"
#include "ui/style_example.h"
#include "ui/style_swatch.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

const QRgb white = qRgb(255, 255, 255);
const QRgb red = qRgb(255, 0, 0);

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::gray);
    return img;
}

int count(const QImage &img, const QRect &area, QRgb colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += img.pixel(x, y) == colour;
    return n;
}

TNXWStyleInfo redStyle(TKVPointStyle point, int fill, int width = 1, int line = 0, const QString &text = {})
{
    return TNXWStyleInfo{7, 0x0000FF, point, quint8(line), width, fill, text};
}

QImage swatch(const TNXWStyleInfo &style, bool large = false)
{
    QImage img = blank(60, 32);
    QPainter p(&img);
    TStyleSwatchOptions o;
    o.Dpi = 96;
    o.Large = large;
    PaintStyleSwatch(p, QRect(QPoint(0, 0), QPoint(59, 31)), style, o);
    return img;
}

TEST(StyleSwatch, MarkerLineAndAreaAtTheirPlaces)
{
    const QImage img = swatch(redStyle(kvpsCross, 0));
    // Marker centre (59 / 4, 31 / 2) = (14, 15); width 1 at 96 dpi gives half-size (1 + 1) * 96 / 32 = 6.
    EXPECT_EQ(SwatchMarkerHalfSize(1, 96), 6);
    EXPECT_EQ(img.pixel(8, 15), red);
    EXPECT_EQ(img.pixel(7, 15), white);
    EXPECT_EQ(img.pixel(14, 9), red);
    EXPECT_EQ(img.pixel(14, 8), white);
    // The outline runs through the rectangle's corners.
    EXPECT_EQ(img.pixel(0, 0), red);
    EXPECT_EQ(img.pixel(59, 31), red);
    EXPECT_EQ(img.pixel(30, 31), red);
    EXPECT_EQ(img.pixel(30, 1), white);
    // The area box from (36, 7) to (50, 22): solid for code 0.
    EXPECT_EQ(count(img, QRect(QPoint(37, 8), QPoint(49, 21)), red), 13 * 14);
    EXPECT_EQ(img.pixel(35, 15), white);
    EXPECT_EQ(img.pixel(51, 15), white);
}

TEST(StyleSwatch, FillCodesAndLineStyles)
{
    const QRect inside(QPoint(37, 8), QPoint(49, 21));
    EXPECT_EQ(count(swatch(redStyle(kvpsCross, 1)), inside, white), 13 * 14);
    const int hatched = count(swatch(redStyle(kvpsCross, 2)), inside, red);
    EXPECT_GT(hatched, 0);
    EXPECT_LT(hatched, 13 * 14);
    // A dashed outline leaves gaps along the top edge; a solid one does not.
    EXPECT_EQ(count(swatch(redStyle(kvpsCross, 1, 1, 0)), QRect(0, 0, 60, 1), red), 60);
    const int dashed = count(swatch(redStyle(kvpsCross, 1, 1, 1)), QRect(0, 0, 60, 1), red);
    EXPECT_GT(dashed, 20);
    EXPECT_LT(dashed, 60);
}

TEST(StyleSwatch, CustomMarkerShowsItsText)
{
    const QRect markerArea(QPoint(1, 1), QPoint(30, 30));
    // Point style 12 shows the text; without text, or with a point style no marker has, nothing is drawn there.
    EXPECT_GT(count(swatch(redStyle(kvpsCustom, 1, 1, 0, QStringLiteral("AB"))), markerArea, red), 0);
    EXPECT_EQ(count(swatch(redStyle(kvpsCustom, 1, 1, 0, QString())), markerArea, red), 0);
    EXPECT_EQ(count(swatch(redStyle(static_cast<TKVPointStyle>(99), 1)), markerArea, red), 0);
    // Every one of the twelve shapes draws something.
    for (int ps = kvpsCross; ps <= kvpsDiamondX; ++ps)
        EXPECT_GT(count(swatch(redStyle(static_cast<TKVPointStyle>(ps), 1)), markerArea, red), 0) << ps;
}

TEST(StyleSwatch, FillAndLineSwatches)
{
    QImage img = blank(20, 10);
    {
        QPainter p(&img);
        DrawFillSwatch(p, QRect(QPoint(0, 0), QPoint(19, 9)), 1, 0x0000FF);
    }
    // Code 1 is plain white over the fill area (the far row and column are the outline's).
    EXPECT_EQ(count(img, QRect(0, 0, 19, 9), white), 19 * 9);
    {
        QPainter p(&img);
        DrawFillSwatch(p, QRect(QPoint(0, 0), QPoint(19, 9)), 0, 0x0000FF);
        DrawLineSwatch(p, QRect(QPoint(0, 0), QPoint(19, 9)), 0xFF0000, 1, 0);
    }
    EXPECT_EQ(img.pixel(5, 5), red);
    EXPECT_EQ(img.pixel(19, 9), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(0, 5), qRgb(0, 0, 255));
}

TEST(FillPatternGrid, CellsAndCodes)
{
    struct Case
    {
        int row, column, code;
    } cases[] = {
        {0, 0, 1},   // no fill
        {0, 1, 2},   // the first hatch
        {1, 0, 9},
        {1, 1, 10},
        {6, 4, 53},  // the last hatch
        {6, 5, 0},   // solid
        {6, 6, -1},  // the blank block
        {6, 7, -1},
    };
    for (const Case &c : cases) {
        const int cell = c.row * 8 + c.column;
        EXPECT_EQ(FillCodeOfCell(cell), c.code) << c.row << "," << c.column;
        if (c.code >= 0) {
            EXPECT_EQ(CellOfFillCode(c.code), cell);
        }
    }
    EXPECT_EQ(CellOfFillCode(54), -1);
    EXPECT_EQ(CellOfFillCode(-1), -1);
    // Hatch style 8 is not offered: cells 8 and 9 show styles 7 and 9.
    EXPECT_EQ(FillGridHatchStyle(1), 0);
    EXPECT_EQ(FillGridHatchStyle(8), 7);
    EXPECT_EQ(FillGridHatchStyle(9), 9);
    EXPECT_EQ(FillGridHatchStyle(52), 52);
    EXPECT_EQ(FillGridHatchStyle(53), -1);
    const QSize client(400, 280); // cells of 50 by 40
    EXPECT_EQ(FillGridCellAt(QPoint(0, 0), client), 0);
    EXPECT_EQ(FillGridCellAt(QPoint(60, 10), client), 1);
    EXPECT_EQ(FillGridCellAt(QPoint(260, 250), client), 53);
    EXPECT_EQ(FillGridCellAt(QPoint(399, 279), client), 55);
    EXPECT_EQ(FillGridCellAt(QPoint(400, 10), client), -1);
    EXPECT_EQ(FillGridCellAt(QPoint(-1, 10), client), -1);
}

TEST(FillPatternGrid, Painting)
{
    const QSize client(160, 140); // cells of 20 by 20
    QImage img = blank(160, 140);
    const QColor block(0xF0, 0xE0, 0xD0);
    {
        QPainter p(&img);
        PaintFillPatternGrid(p, client, block);
    }
    const QRgb black = qRgb(0, 0, 0);
    EXPECT_EQ(count(img, QRect(2, 2, 16, 16), white), 16 * 16);                 // cell 0: no fill
    EXPECT_EQ(count(img, QRect(5 * 20 + 2, 6 * 20 + 2, 16, 16), black), 16 * 16); // cell 53: solid
    const int hatch = count(img, QRect(20 + 2, 2, 16, 16), black);              // cell 1: horizontal hatch
    EXPECT_GT(hatch, 0);
    EXPECT_LT(hatch, 16 * 16);
    EXPECT_EQ(img.pixel(20, 10), black);        // grid line between cells 0 and 1
    EXPECT_EQ(img.pixel(140, 50), black);       // the line at 7 cell widths, above the last row
    EXPECT_EQ(img.pixel(140, 130), block.rgb()); // ... but not through the blank block
    EXPECT_EQ(img.pixel(125, 130), block.rgb());
}

TEST(StyleExample, PanelAndPrintedParts)
{
    TNXWStyleExample example;
    example.resize(80, 40);
    example.SetStyle(redStyle(kvpsCustom, 1, 1, 0, QStringLiteral("XY")));
    QObject::connect(&example, &TNXWStyleExample::OnPaint, &example, &TNXWStyleExample::PaintStyle);
    const QImage shown = example.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The marker text is drawn in the left part; the outline frames the panel.
    EXPECT_GT(count(shown, QRect(QPoint(1, 1), QPoint(38, 38)), red), 0);
    EXPECT_EQ(shown.pixel(0, 0), red);
    example.PointText.clear();
    const QImage noText = example.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(count(noText, QRect(QPoint(1, 1), QPoint(38, 38)), red), 0);

    TNXWPrintStyleExample print;
    print.SetStyle(redStyle(kvpsCross, 0, 2));
    const QRect r(QPoint(10, 10), QPoint(69, 39));
    QImage img = blank(80, 50);
    print.TOType = 1;
    {
        QPainter p(&img);
        print.PaintExample(p, r, QRect(0, 0, 80, 50));
    }
    EXPECT_EQ(img.pixel(40, 24), red); // line at the vertical middle
    EXPECT_EQ(img.pixel(40, 12), white);
    EXPECT_EQ(img.pixel(5, 5), white); // the clear rectangle
    print.TOType = 0;
    img = blank(80, 50);
    {
        QPainter p(&img);
        print.PaintExample(p, r, QRect(0, 0, 80, 50));
    }
    // Cross centred at (10 + 59 / 2, 24) = (39, 24), half-size 29 / 2 - 1 = 13.
    EXPECT_EQ(img.pixel(39, 11), red);
    EXPECT_EQ(img.pixel(26, 24), red);
    EXPECT_EQ(img.pixel(39, 8), white);
    print.TOType = 2;
    img = blank(80, 50);
    {
        QPainter p(&img);
        print.PaintExample(p, r, QRect(0, 0, 80, 50));
    }
    // The area box of the inner rectangle (11, 11)-(68, 38): from (11 + 5 * 57 / 8, 11 + 27 / 4) = (46, 17).
    EXPECT_EQ(img.pixel(52, 24), red);
    EXPECT_EQ(img.pixel(30, 24), white);
}

TEST(StyleExample, PaintExampleSizesMarkersFromTheScreenNotTheDevice)
{
    // Half-size (1 + 1) * 96 / 32 = 6 on a 96-dpi screen, whether the target is a screen image or a 600-dpi page.
    const TScreenOverride screen({QSize(1920, 1080), 96, {}});
    TNXWStyleExample example;
    example.SetStyle(redStyle(kvpsCross, 1));
    for (int dpi : {96, 600}) {
        QImage img = blank(60, 32);
        img.setDotsPerMeterX(qRound(dpi / 0.0254));
        img.setDotsPerMeterY(qRound(dpi / 0.0254));
        {
            QPainter p(&img);
            example.PaintExample(p, QRect(QPoint(0, 0), QPoint(59, 31)));
        }
        EXPECT_EQ(img.pixel(8, 15), red) << dpi;
        EXPECT_EQ(img.pixel(7, 15), white) << dpi;
        EXPECT_EQ(img.pixel(14, 9), red) << dpi;
        EXPECT_EQ(img.pixel(14, 8), white) << dpi;
    }
}

} // namespace
