// The arithmetic of the print preview: the page on a printer and on the screen, the fit factors, the initial
// scale, the part of the drawing a page shows, and the printed view.

#include "printing/print_page_math.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>

namespace {

// Checks the print preview's arithmetic without any window: the page on the printer and on screen,
// the fit factors, the initial scale, the part of the drawing a page shows, and the printed view.
// letter600 builds a Letter printer at 600 dpi, 5100 x 6600 dots for 8.5 x 11 in, with an equal
// unprintable strip on each side given in inches. Layout tests pass a TPrintPageInput to
// LayoutPrintPage and compare the resulting rectangles. The other tests call the free functions
// with small tables. The only shared state is the default locale, which the paper text test puts
// back.
PrinterCaps letter600(double strips = 0)
{
    PrinterCaps p;
    p.DpiX = p.DpiY = 600;
    p.PhysicalWidth = 5100;
    p.PhysicalHeight = 6600;
    // 0.25 in becomes 150 dots; lround rounds to the nearest dot instead of truncating.
    p.OffsetX = p.OffsetY = p.OffsetRight = p.OffsetBottom = int(std::lround(strips * 600));
    return p;
}

TEST(PrintPageLayout, LetterAt600DpiInBothOrientations)
{
    const struct {
        const char *name;
        bool portrait;
        QSize page, form, area;
        double scrnToPrnt;
        QRect title;
    } cases[] = {
        // 950 of a 1000-pixel screen, less 58 of toolbar and status bar, show the 11 inches.
        {"portrait: title block across the whole width", true, {4500, 6000}, {689, 950}, {607, 810}, 6600.0 / 892,
         QRect(QPoint(0, 729), QPoint(606, 809))},
        // Landscape is 1000 pixels wide (96 dpi, capped by the screen height).
        {"landscape: the right 7.5 in of the bottom inch", false, {6000, 4500}, {1000, 831}, {910, 683}, 6.6,
         QRect(QPoint(229, 593), QPoint(909, 682))},
    };
    // Portrait: 950 pixels less 58 of chrome leaves 892, which show 6600 dots, so one pixel is
    // 6600/892 dots. The form is 5100 dots / 7.40 ≈ 689 wide and 892 + 58 = 950 high. The title
    // block is the bottom 600 dots, 81 pixels, from y 729 to 809. Landscape: the form is 1000
    // wide, one pixel is 6.6 dots, and the form height of 831 is about 773 plus the same 58 of
    // chrome.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TPrintPageInput in;
        in.Printer = letter600();
        in.Portrait = c.portrait;
        in.Chrome = QSize(0, 58);
        in.ScreenHeight = 1000;
        const TPrintPageLayout L = LayoutPrintPage(in);
        EXPECT_EQ(QSize(L.PageWidth, L.PageHeight), c.page);
        EXPECT_NEAR(L.ScrnToPrnt, c.scrnToPrnt, 1e-9);
        EXPECT_EQ(L.FormSize, c.form);
        EXPECT_EQ(L.PrintableArea, c.area);
        EXPECT_EQ(L.TitleBlockRect, c.title);
        // The style area spans the printable width down to the pixel just above the title block.
        EXPECT_EQ(L.StyleRect, QRect(QPoint(0, 0), QPoint(c.area.width() - 1, c.title.top() - 1)));
    }
}

TEST(PrintPageLayout, MarginsBelowTheStripAreRaisedToIt)
{
    TPrintPageInput in;
    // A 0.25 in strip is 150 dots. The top and left margins of 0.1 and the bottom margin of 0 are
    // raised to 150. The right margin of one inch (600 dots) is kept, so the width is 5100 - 150 -
    // 600 = 4350.
    in.Printer = letter600(0.25);
    in.MarginTop = in.MarginLeft = 0.1;
    in.MarginRight = 1;
    in.MarginBottom = 0;
    in.ScreenHeight = 1000;
    const TPrintPageLayout L = LayoutPrintPage(in);
    EXPECT_EQ(L.MarginTop, 150);
    EXPECT_EQ(L.MarginLeft, 150);
    EXPECT_EQ(L.MarginBottom, 150);
    EXPECT_EQ(L.MarginRight, 600);
    EXPECT_EQ(L.PageWidth, 5100 - 750);
}

TEST(PrintPageLayout, PaperTextInTheLocalesNumbers)
{
    // Copies the current default locale so it can be put back at the end.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A second argument of true gives "(Printer)" in place of the orientation; the third argument
    // chooses portrait or landscape.
    EXPECT_EQ(PaperStatusText(letter600(), false, true), "Paper: 8.5 X 11 (Portrait)");
    EXPECT_EQ(PaperStatusText(letter600(), false, false), "Paper: 8.5 X 11 (Landscape)");
    EXPECT_EQ(PaperStatusText(letter600(), true, false), "Paper: 8.5 X 11 (Printer)");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(PaperStatusText(letter600(), false, true), "Paper: 8,5 X 11 (Portrait)");
    QLocale::setDefault(previous);
}

TEST(PrintPageMath, FitSpanTable)
{
    const struct {
        const char *name;
        double low, size, min, max, wantLow, wantHigh;
    } cases[] = {
        {"inside", 10, 20, 0, 100, 10, 30},
        {"below the start", -5, 20, 0, 100, 0, 20},
        {"past the end moves back", 90, 20, 0, 100, 80, 100},
        {"larger than the range starts at Min", 50, 150, 0, 100, 0, 150},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        double low = c.low, high = 0;
        // The span [low, low + size] is moved into [min, max]. For example, 90 + 20 passes 100, so
        // it becomes 80..100. A span larger than the range starts at min. The int overload is
        // checked against the same table.
        FitSpan(low, high, c.size, c.min, c.max);
        EXPECT_DOUBLE_EQ(low, c.wantLow);
        EXPECT_DOUBLE_EQ(high, c.wantHigh);
        int il = int(c.low), ih = 0;
        FitSpan(il, ih, int(c.size), int(c.min), int(c.max));
        EXPECT_EQ(il, int(c.wantLow));
        EXPECT_EQ(ih, int(c.wantHigh));
    }
}

TEST(PrintPageMath, FitFactorsTable)
{
    // Worked raster case: 2000 pixels at 200 dpi are 10 in against the 9 in above the title block,
    // and 48 × 10 / 9 = 2000 / 37.5. Small extents count as two inches across 7.5 in, and 48 × 2 /
    // 7.5 = 12.8. For 2000 x 2500, the height gives 66.7 and the width 64, so the height decides.
    TFitInput raster{4500, 6000, 600, 600, 200, 200, 48};
    TFitInput cad{4500, 6000, 600, 600, 100, 100, 1};
    const struct {
        const char *name;
        bool cad;
        double minX, minY, maxX, maxY, factor;
    } cases[] = {
        {"raster: small extents count two inches across", false, 0, 0, 400, 300, 12.8},
        {"raster: one point counts two inches", false, 50, 50, 50, 50, 12.8},
        {"raster: tall extents fit the height above the title block", false, 0, 0, 100, 2000, 2000 / 37.5},
        {"cad: wide extents fit across", true, 0, 0, 1000, 500, 1000 / 750.0},
        {"cad: tall extents fit down", true, 0, 0, 100, 1000, 1000 / 900.0},
        {"cad: one point prints at 1", true, 5, 5, 5, 5, 1.0},
        // The page above the title block (750 x 900 units) decides, not the shape of the preview's box.
        {"cad: extents a little taller than the page fit down", true, 0, 0, 1000, 1250, 1250 / 900.0},
        {"cad: extents a little wider than the page fit across", true, 0, 0, 1000, 1150, 1000 / 750.0},
        {"raster: extents a little taller than the page fit down", false, 0, 0, 2000, 2500, 2500 / 37.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const double f = c.cad ? CADFitFactor(cad, c.minX, c.minY, c.maxX, c.maxY)
                               : RasterFitFactor(raster, c.minX, c.minY, c.maxX, c.maxY);
        EXPECT_NEAR(f, c.factor, 1e-9);
    }
}

TEST(PrintPageMath, InitialScaleIsTheFirstRowAboveTheFit)
{
    TScaleInfoArray table{};
    table[0] = {"A", 10};
    table[2] = {"B", 20};
    table[3] = {"C", 40};
    const struct {
        double fit;
        const char *text;
        double factor;
        int row;
    } cases[] = {{5, "A", 10, 0}, {15, "B", 20, 2}, {20, "C", 40, 3}, {40, "Unscaled", 40, -1}, {99, "Unscaled", 99, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fit);
        const TInitialScale s = InitialPrintScale(table, c.fit);
        EXPECT_EQ(s.Text, c.text);
        EXPECT_DOUBLE_EQ(s.Factor, c.factor);
        EXPECT_EQ(s.Row, c.row);
    }
}

TEST(PrintPageMath, RasterScaledRectTable)
{
    const struct {
        const char *name;
        double factor, cx, cy;
        QRect rect;
        bool tooSmall;
    } cases[] = {
        {"centred", 48, 1000, 1000, QRect(QPoint(250, 100), QPoint(1750, 1900)), false},
        {"moved back inside the page image", 48, 7000, 4700, QRect(QPoint(5700, 3000), QPoint(7200, 4800)), false},
        {"sixteen times smaller still prints", 48 * 16, 3600, 2400, QRect(QPoint(0, 0), QPoint(24000, 28800)), false},
        {"twenty times smaller warns", 48 * 20, 3600, 2400, QRect(QPoint(0, 0), QPoint(30000, 36000)), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // At factor 48 the page shows 7.5 × 200 by 9 × 200, or 1500 x 1800 image pixels, centred
        // at 1000,1000. A centre near the corner of the 7200 x 4800 image pushes the rectangle
        // back so its right edge lands on 7200. Sixteen times the factor still prints; twenty
        // times sets TooSmall.
        const TRasterScaledRect r = RasterScaledRect(4500, 6000, 600, 600, 200, c.factor, 48, c.cx, c.cy, 7200, 4800);
        EXPECT_EQ(r.Rect, c.rect);
        EXPECT_EQ(r.TooSmall, c.tooSmall);
    }
}

TEST(PrintPageMath, CADScaledRectKeepsInsideTheDrawingWithYUp)
{
    TFRect drawing;
    drawing.Left = 0;
    drawing.Right = 1000;
    drawing.Top = 1000;
    drawing.Bottom = 0;
    // The scale is 100 units / 600 dots = 1/6. The page is 750 x 900 units, so the rectangle
    // centred at 500 spans 125..875 across and 50..950 up, with Y up so Top is above Bottom.
    TCADScaledRect r = CADScaledRect(4500, 6000, 600, 600, 100, 1, 1, 500, 500, drawing);
    EXPECT_DOUBLE_EQ(r.Scale, 1 / 6.0);
    EXPECT_DOUBLE_EQ(r.Rect.Left, 125);
    EXPECT_DOUBLE_EQ(r.Rect.Right, 875);
    EXPECT_DOUBLE_EQ(r.Rect.Bottom, 50);
    EXPECT_DOUBLE_EQ(r.Rect.Top, 950);
    // A centre at 990,10 is pushed back inside the drawing: right edge at 1000, bottom edge at 0.
    r = CADScaledRect(4500, 6000, 600, 600, 100, 1, 1, 990, 10, drawing);
    EXPECT_DOUBLE_EQ(r.Rect.Right, 1000);
    EXPECT_DOUBLE_EQ(r.Rect.Left, 250);
    EXPECT_DOUBLE_EQ(r.Rect.Bottom, 0);
    EXPECT_DOUBLE_EQ(r.Rect.Top, 900);
    // At twice the factor the page shows more than the drawing both ways: the drawing sits in its middle, wherever
    // the centre asked for was.
    for (const double centre : {500.0, 10.0, 990.0}) {
        // At factor 2 the page is 1500 x 1800 units, larger than the 1000-unit drawing both ways,
        // so the centre asked for is ignored.
        r = CADScaledRect(4500, 6000, 600, 600, 100, 2, 1, centre, centre, drawing);
        EXPECT_DOUBLE_EQ(r.Rect.Left, -250) << centre;
        EXPECT_DOUBLE_EQ(r.Rect.Right, 1250) << centre;
        EXPECT_DOUBLE_EQ(r.Rect.Bottom, -400) << centre;
        EXPECT_DOUBLE_EQ(r.Rect.Top, 1400) << centre;
    }
}

TEST(PrintPageMath, RotatedCADRect)
{
    TFRect r;
    r.Left = 0;
    r.Right = 100;
    r.Top = 50;
    r.Bottom = 10;
    // At 9000 the centre (50, 30) moves to (-30, 50) while the 100 x 40 size is kept. A rotation
    // of 0 or 18000 returns the rectangle unchanged.
    const TFRect turned = RotatedCADRect(r, 9000);
    EXPECT_DOUBLE_EQ(turned.Left, -80);
    EXPECT_DOUBLE_EQ(turned.Right, 20);
    EXPECT_DOUBLE_EQ(turned.Top, 70);
    EXPECT_DOUBLE_EQ(turned.Bottom, 30);
    EXPECT_EQ(RotatedCADRect(r, 0), r);
    EXPECT_EQ(RotatedCADRect(r, 18000), r);
}

TEST(PrintPageMath, PrintedViewKeepsTheTopAndTheSourcesShape)
{
    const QRect view(0, 0, 1000, 800);
    // A square source in a 1000 x 800 view gives 800 x 800, centred across and kept at the top. A
    // 2:1 source gives the full width and the top 500. A source of zero width leaves the view as
    // it was.
    EXPECT_EQ(FitViewToSource(view, 100, 100), QRect(100, 0, 800, 800));
    EXPECT_EQ(FitViewToSource(view, 200, 100), QRect(0, 0, 1000, 500));
    EXPECT_EQ(FitViewToSource(view, 1000, 800), view);
    EXPECT_EQ(FitViewToSource(view, 0, 100), view);
}

} // namespace
