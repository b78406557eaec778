/*
 * Arithmetic for previewing and printing a page, with no device touched: callers pass the
 * printer's capabilities and the screen's sizes. LayoutPrintPage gives the page in printer dots
 * and screen pixels. The fit functions give the factor that puts a drawing's extent on one page,
 * and InitialPrintScale picks the scale table row to start at. The scaled-rect functions find the
 * part of a raster image or CAD drawing one page shows at a factor, held inside the drawing by
 * FitSpan.
 */
#include "printing/print_page_math.h"

#include "platform/common/numbers.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

TPrintPageLayout LayoutPrintPage(const TPrintPageInput &In)
{
    const PrinterCaps &p = In.Printer;
    TPrintPageLayout L;
    L.PPIX = p.DpiX;
    L.PPIY = p.DpiY;
    const int formHeight = RoundHalfEven(0.95 * In.ScreenHeight);
    // A margin is the chosen inches in dots but never less than the printer's strip: 0.25 inch at
    // 300 dots per inch is 75, raised to 100 when the strip is 100.
    const auto dots = [](int ppi, double inches, int strip) { return std::max(RoundHalfEven(ppi * inches), strip); };
    if (In.Portrait) {
        L.SheetWidth = p.PhysicalWidth;
        L.SheetHeight = p.PhysicalHeight;
        L.MarginTop = dots(p.DpiY, In.MarginTop, p.OffsetY);
        L.MarginLeft = dots(p.DpiX, In.MarginLeft, p.OffsetX);
        L.MarginBottom = dots(p.DpiY, In.MarginBottom, p.OffsetY);
        L.MarginRight = dots(p.DpiX, In.MarginRight, p.OffsetX);
    } else {
        // The sheet lies turned: its top and bottom edges run along the printer's left and right ones.
        L.SheetWidth = p.PhysicalHeight;
        L.SheetHeight = p.PhysicalWidth;
        L.MarginTop = dots(p.DpiY, In.MarginTop, p.OffsetX);
        L.MarginLeft = dots(p.DpiX, In.MarginLeft, p.OffsetY);
        L.MarginBottom = dots(p.DpiY, In.MarginBottom, p.OffsetX);
        L.MarginRight = dots(p.DpiX, In.MarginRight, p.OffsetY);
    }
    L.PageWidth = L.SheetWidth - L.MarginLeft - L.MarginRight;
    L.PageHeight = L.SheetHeight - L.MarginTop - L.MarginBottom;

    const int chromeW = In.Chrome.width(), chromeH = In.Chrome.height();
    if (In.Portrait) {
        // Printer dots per screen pixel: a 1080-pixel screen gives a form 1026 high, less 126 of
        // chrome leaves 900, and a sheet 3300 dots high gives about 3.67.
        L.ScrnToPrnt = double(p.PhysicalHeight) / std::max(1, formHeight - chromeH);
    } else {
        // Landscape starts from 1000 pixels at 96 dots per inch, scaled to the screen's
        // resolution, plus the chrome's height, capped at the screen's height.
        int w = RoundHalfEven(In.ScreenDpi / 96.0 * 1000) + chromeH;
        if (w >= In.ScreenHeight)
            w = In.ScreenHeight;
        L.ScrnToPrnt = double(p.PhysicalHeight) / std::max(1, w - chromeW);
    }
    // The factor only grows here, so the whole sheet fits the room in both directions.
    if (In.Room.width() > 0 && In.Room.height() > 0 && L.ScrnToPrnt > 0)
        L.ScrnToPrnt = std::max({L.ScrnToPrnt, double(L.SheetWidth) / In.Room.width(),
                                 double(L.SheetHeight) / In.Room.height()});
    const double s = L.ScrnToPrnt > 0 ? L.ScrnToPrnt : 1;
    const QSize sheet(RoundHalfEven(L.SheetWidth / s), RoundHalfEven(L.SheetHeight / s));
    L.FormSize = sheet + In.Chrome;
    L.StripTop = RoundHalfEven(L.MarginTop / s);
    L.StripLeft = RoundHalfEven(L.MarginLeft / s);
    L.StripBottom = RoundHalfEven(L.MarginBottom / s);
    L.StripRight = RoundHalfEven(L.MarginRight / s);
    L.PrintableArea = QSize(std::max(0, sheet.width() - L.StripLeft - L.StripRight),
                            std::max(0, sheet.height() - L.StripTop - L.StripBottom));

    const int areaW = L.PrintableArea.width(), areaH = L.PrintableArea.height();
    // The title block is the bottom inch of the printable area. Its left edge is 7.5 inches from
    // the right when 8 inches fit across, and the area's left edge otherwise. The style legend
    // fills what is above it.
    const int top = areaH - int(std::trunc(L.PPIY / s));
    const int left = int(std::trunc(8 * L.PPIX / s)) < areaW ? areaW - int(std::trunc(7.5 * L.PPIX / s)) : 0;
    L.TitleBlockRect = QRect(QPoint(left, top), QPoint(areaW - 1, areaH - 1));
    L.StyleRect = QRect(QPoint(0, 0), QPoint(areaW - 1, top - 1));
    return L;
}

QString PaperStatusText(const PrinterCaps &Printer, bool OrientationFixed, bool Portrait)
{
    const QLocale locale;
    const auto inches = [&](int dots, int dpi) {
        // Dots over dots per inch, to a tenth: 2550 dots at 300 is 8.5; a zero resolution prints
        // 0.
        return locale.toString(dpi > 0 ? std::round(10.0 * dots / dpi) / 10 : 0.0, 'g', 6);
    };
    QString text = QStringLiteral("Paper: ") + inches(Printer.PhysicalWidth, Printer.DpiX) + QStringLiteral(" X ") +
                   inches(Printer.PhysicalHeight, Printer.DpiY);
    if (OrientationFixed)
        return text + QStringLiteral(" (Printer)");
    return text + (Portrait ? QStringLiteral(" (Portrait)") : QStringLiteral(" (Landscape)"));
}

template <class T> static void fitSpan(T &Low, T &High, T Size, T Min, T Max)
{
    // High's incoming value is never read. A span that overruns Max moves back to end there: Low
    // 90 and size 20 within 0..100 gives 80..100. A span larger than the bounds starts at Min and
    // runs past Max: size 150 gives 0..150.
    Low = std::max(Low, Min);
    High = Low + Size;
    if (High > Max && Low > Min) {
        High = Max;
        Low = Max - Size;
    }
    if (Low < Min) {
        High += Min - Low;
        Low = Min;
    }
}

void FitSpan(double &Low, double &High, double Size, double Min, double Max)
{
    fitSpan(Low, High, Size, Min, Max);
}

void FitSpan(int &Low, int &High, int Size, int Min, int Max)
{
    fitSpan(Low, High, Size, Min, Max);
}

namespace {

// A factor that is no positive number prints at 1.
double usable(double f)
{
    return std::isfinite(f) && f > 0 ? f : 1.0;
}

double pageAcross(const TFitInput &In)
{
    // The page's width in drawing units at a factor of 1. A zero resolution gives 0, which makes a
    // positive extent's ratio infinite and so the factor 1.
    return In.PPIX > 0 ? In.PageWidth * (In.XRes / In.PPIX) / In.TOFactor : 0;
}

double pageDown(const TFitInput &In)
{
    // The page's height less one inch, the height of the title block in LayoutPrintPage.
    return In.PPIY > 0 ? (In.PageHeight - In.PPIY) * (In.YRes / In.PPIY) / In.TOFactor : 0;
}

} // namespace

double RasterFitFactor(const TFitInput &In, double MinX, double MinY, double MaxX, double MaxY)
{
    // Extents below 2 × XRes are raised to it. The larger ratio wins so the drawing fits both
    // ways: 6000 by 3000 units on a page 2000 across and 1500 down gives 3.
    const double dx = std::max(2 * In.XRes, MaxX - MinX);
    const double dy = std::max(2 * In.XRes, MaxY - MinY);
    return usable(std::max(dx / pageAcross(In), dy / pageDown(In)));
}

double CADFitFactor(const TFitInput &In, double MinX, double MinY, double MaxX, double MaxY)
{
    return usable(std::max((MaxX - MinX) / pageAcross(In), (MaxY - MinY) / pageDown(In)));
}

TInitialScale InitialPrintScale(const TScaleInfoArray &Table, double Fit)
{
    // Rows are tried in table order, and the first named row whose factor is above the fit is
    // taken. With no such row the fit itself is used, as "Unscaled" with row -1.
    for (int row = 0; row < int(Table.size()); ++row)
        if (!Table[row].Scale.isEmpty() && Table[row].Factor > Fit)
            return {Table[row].Scale, Table[row].Factor, row};
    return {QStringLiteral("Unscaled"), Fit, -1};
}

TRasterScaledRect RasterScaledRect(int PageWidth, int PageHeight, int PPIX, int PPIY, double Dpi, double Factor,
                                   double TOFactor, double CentreX, double CentreY, int SizeX, int SizeY)
{
    TRasterScaledRect r;
    // The view keeps the page's shape less the title block's inch; W is the page's width in image
    // pixels at the factor.
    const double aspect = PageWidth > 0 ? double(PageHeight - PPIY) / PageWidth : 1;
    const double W = PPIX > 0 ? PageWidth * (Dpi / PPIX) * (Factor / usable(TOFactor)) : 0;
    const int w = ToDeviceCoord(std::trunc(W));
    const int h = ToDeviceCoord(std::trunc(aspect * W));
    r.TooSmall = w > 5 * PageWidth && h > 5 * PageHeight;
    // The view is centred on the given point, then held inside the image by FitSpan.
    int left = ToDeviceCoord(CentreX - (w / 2)), top = ToDeviceCoord(CentreY - (h / 2));
    int right = 0, bottom = 0;
    FitSpan(left, right, w, 0, SizeX);
    FitSpan(top, bottom, h, 0, SizeY);
    r.Rect = QRect(QPoint(left, top), QPoint(right, bottom));
    return r;
}

namespace {

// A span of the view as large as the drawing's or larger is centred on the drawing, so that a sheet smaller than the
// page sits in the page's middle; a smaller one is kept inside the drawing.
void centreOrFitSpan(double &Low, double &High, double Size, double Min, double Max)
{
    if (Size >= Max - Min) {
        Low = (Min + Max) / 2 - Size / 2;
        High = Low + Size;
        return;
    }
    FitSpan(Low, High, Size, Min, Max);
}

} // namespace

TCADScaledRect CADScaledRect(int PageWidth, int PageHeight, int PPIX, int PPIY, double XRes, double Factor,
                             double TOFactor, double CentreX, double CentreY, const TFRect &Drawing)
{
    TCADScaledRect r;
    const double k = Factor / usable(TOFactor);
    // Drawing units per printer dot at this factor.
    r.Scale = PPIX > 0 ? (XRes / PPIX) * k : 0;
    const double W = PPIX > 0 ? PageWidth * (XRes / PPIX) * k : 0;
    const double H = PPIY > 0 ? (PageHeight - PPIY) * (XRes / PPIY) * k : 0;
    double x1 = CentreX - W / 2, x2 = 0;
    centreOrFitSpan(x1, x2, W, std::min(Drawing.Left, Drawing.Right), std::max(Drawing.Left, Drawing.Right));
    // Y grows upwards: the span runs from the bottom edge (Y2) to the top one (Y1).
    double y2 = CentreY - H / 2, y1 = 0;
    centreOrFitSpan(y2, y1, H, std::min(Drawing.Top, Drawing.Bottom), std::max(Drawing.Top, Drawing.Bottom));
    r.Rect.Left = x1;
    r.Rect.Right = x2;
    r.Rect.Top = y1;
    r.Rect.Bottom = y2;
    return r;
}

TFRect RotatedCADRect(const TFRect &Rect, int Rotation)
{
    // Only 9000 turns the rectangle; any other value returns it as it came. The centre moves from
    // (cx, cy) to (-cy, cx), so (10, 4) becomes (-4, 10), with the same width and height.
    if (Rotation != 9000)
        return Rect;
    const double cx = (Rect.Left + Rect.Right) / 2, cy = (Rect.Top + Rect.Bottom) / 2;
    const double w = Rect.Right - Rect.Left, h = Rect.Top - Rect.Bottom;
    TFRect r = Rect;
    r.Left = -cy - w / 2;
    r.Right = -cy + w / 2;
    r.Top = cx + h / 2;
    r.Bottom = cx - h / 2;
    return r;
}

QRect FitViewToSource(const QRect &View, double SourceWidth, double SourceHeight)
{
    const int vw = View.width(), vh = View.height();
    if (SourceWidth <= 0 || SourceHeight <= 0 || vw <= 0 || vh <= 0)
        return QRect(0, 0, vw, vh);
    const double sourceRatio = SourceHeight / SourceWidth;
    // Shapes are compared in thousandths, so ratios that round to the same step count as equal and
    // fill the whole view.
    const int source = RoundHalfEven(1000 * sourceRatio), view = RoundHalfEven(1000.0 * vh / vw);
    if (source > view) {
        // A taller source fills the height and is centred across: in a view 800 by 600, a source
        // twice as tall as wide gets 300 wide at x 250.
        const int w = RoundHalfEven(vh / sourceRatio);
        return QRect((vw - w) / 2, 0, w, vh);
    }
    if (source < view) {
        // From the top, as the preview shows it: centred, a wide drawing would print lower than on screen.
        const int h = RoundHalfEven(vw * sourceRatio);
        return QRect(0, 0, vw, h);
    }
    return QRect(0, 0, vw, vh);
}
