/*
 * Forwards scale, units, style and line attributes to the current drawing list, draws each cell
 * with a sub-total label for the preview, and prints pages through a report page. NewPrint stores
 * its arguments in members and sets up the report, whose per-page callback runs RenderReportPage
 * and then RenderPrintPage. That sets the page size, the pixel factors and fPrintCanvas, then
 * doPrintTakeoff walks every cell. PrintCell maps each parsed point through PrintPoint and
 * collects figures for printFigure. While cells are measured, OnSubCalculation points at
 * DrawSubTotal or printSubTotal so that measuring places the labels, and it is cleared afterwards.
 */
#include "ui/draw_list_vb.h"

#include "core/annotation.h"
#include "core/drawing_primitives.h"
#include "core/point_figures.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/printers/printers.h"
#include "platform/report/report_page.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/screen.h"
#include "ui/style_example.h"
#include "ui/style_sets.h"

#include <QDate>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QMetaObject>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>

namespace {

// Text drawn with its top-left corner at (x, y).
void drawTextAt(QPainter *canvas, int x, int y, const QString &text)
{
    const QFontMetrics fm(canvas->font(), canvas->device());
    // QPainter::drawText(x, y, text) puts the baseline at y, so the ascent is added to make y the
    // top of the text.
    canvas->drawText(x, y + fm.ascent(), text);
}

// The painter's font made smaller, when needed, until Text fits Width by Height: the title block keeps its texts
// whole on the preview's small page as on paper, whatever size the canvas's font has there.
void fitFont(QPainter *canvas, const QString &text, int width, int height)
{
    QFont font = canvas->font();
    const int dpi = canvas->device() ? canvas->device()->logicalDpiY() : 96;
    // The 64-step cap bounds the loop even if a size never fits.
    for (int i = 0; i < 64; ++i) {
        const QFontMetrics fm(font, canvas->device());
        if (fm.horizontalAdvance(text) <= width && fm.height() <= height)
            break;
        // A point-sized font is converted to pixels at the device's resolution, e.g. 10 pt at 96
        // dpi is 13.33 px; after the first step pixelSize is set and is read directly.
        const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpi / 72.0;
        // Down to a pixel: a page shown small (the preview on a small screen) shows the text small but whole.
        if (pixels <= 1)
            break;
        // Each step shrinks by at least one pixel and by about 10% for larger fonts: 13.33 px
        // gives min(12, 11) = 11, and 40 px gives min(39, 36) = 36.
        font.setPixelSize(std::max(1, std::min(int(pixels) - 1, int(pixels * 0.9))));
    }
    canvas->setFont(font);
}

// The width of a text in the painter's font. A preview repaints the same labels of every takeoff again and again, and
// shaping each anew only to measure it was a good part of a repaint: widths are kept per font and resolution.
int textWidth(const QFontMetrics &fm, const QPainter &canvas, const QString &text)
{
    // Fm is used only to measure a miss, so the caller must build it from this painter's font and
    // device, or the cached widths belong to another font.
    struct Widths {
        QFont Font;
        int DpiX = -1, DpiY = -1;
        QHash<QString, int> Of;
    };
    // thread_local keeps one cache per thread, so painters on different threads never share or
    // clear each other's widths.
    thread_local Widths kept;
    const QPaintDevice *device = canvas.device();
    const int dpiX = device ? device->logicalDpiX() : 0, dpiY = device ? device->logicalDpiY() : 0;
    const QFont &font = canvas.font();
    // Any change of font or resolution drops every kept width, because they were measured under
    // the old one.
    if (dpiX != kept.DpiX || dpiY != kept.DpiY || font != kept.Font) {
        kept.Font = font;
        kept.DpiX = dpiX;
        kept.DpiY = dpiY;
        kept.Of.clear();
    }
    if (const auto found = kept.Of.constFind(text); found != kept.Of.cend())
        return *found;
    // Once 16384 texts are kept, the whole cache is emptied rather than evicting single entries,
    // which bounds its memory.
    if (kept.Of.size() >= 16384)
        kept.Of.clear();
    const int width = fm.horizontalAdvance(text);
    kept.Of.insert(text, width);
    return width;
}

bool isCommentLine(TDrawAction a)
{
    // Relies on the enum order: every action from daAnnotateStart through daHighlightEnd counts,
    // plus daAnnotateFont outside that range.
    return (a >= daAnnotateStart && a <= daHighlightEnd) || a == daAnnotateFont;
}

// 0 count, 1 length, 2 area: the part of a style the legend shows for a takeoff kind.
int legendKind(TTabletAction a)
{
    switch (a) {
    case taContLine:
    case taSecLine:
        return 1;
    case taArea:
        return 2;
    default:
        return 0;
    }
}

} // namespace

// Only the owner is stored; it is the window asked to close when PreviewPrep finds nothing to
// print.
TNXWAdvCustomDrawListVB::TNXWAdvCustomDrawListVB(QWidget *Owner) : fOwner(Owner) {}

TNXWAdvCustomDrawListVB::~TNXWAdvCustomDrawListVB() = default;

// --- style and scale on the drawing -----------------------------------------------------------------------------

int TNXWAdvCustomDrawListVB::Style() const
{
    // Without a drawing list the style reads 0; likewise Units and LineWidth read 1, and the other
    // getters read their zero or cross defaults.
    return DrawingList() ? DrawingList()->Style() : 0;
}

void TNXWAdvCustomDrawListVB::SetStyle(int Value)
{
    // The drawing's style is always written; the current cell is restyled, with a fireSetEdit
    // notification, only when its style differs, so writing the same value raises no edit.
    TNXWCustomDrawingList *dl = DrawingList();
    if (!dl)
        return;
    dl->SetStyle(Value);
    TNXWCustomCellList *cl = dl->celllist();
    if (cl && cl->HasCurrentCell() && cl->Style() != Value) {
        cl->SetStyle(Value);
        fireSetEdit();
    }
}

QString TNXWAdvCustomDrawListVB::DrawingData() const
{
    return DrawingList() ? DrawingList()->Text() : QString();
}

QString TNXWAdvCustomDrawListVB::Scale() const
{
    return DrawingList() ? DrawingList()->Scale() : QString();
}

void TNXWAdvCustomDrawListVB::SetScale(const QString &Value)
{
    if (DrawingList())
        DrawingList()->SetScale(Value);
}

double TNXWAdvCustomDrawListVB::Factor() const
{
    return DrawingList() ? DrawingList()->Factor() : 0;
}

void TNXWAdvCustomDrawListVB::SetFactor(double Value)
{
    if (DrawingList())
        DrawingList()->SetFactor(Value);
}

int TNXWAdvCustomDrawListVB::Units() const
{
    return DrawingList() ? DrawingList()->Units() : 1;
}

void TNXWAdvCustomDrawListVB::SetUnits(int Value)
{
    if (DrawingList())
        DrawingList()->SetUnits(Value);
}

TColor TNXWAdvCustomDrawListVB::LineColor() const
{
    // Precedence: the style set when UseStyles is on and one is attached, then the drawing list,
    // then the copy kept by SetLineColor.
    if (UseStyles && StyleControl)
        return StyleControl->LineColor();
    return DrawingList() ? DrawingList()->LineColor() : fOwnLineColor;
}

void TNXWAdvCustomDrawListVB::SetLineColor(TColor Value)
{
    // The own copy is what LineColor returns when there is no drawing list.
    fOwnLineColor = Value;
    TNXWCustomDrawList::SetLineColor(Value);
}

TKVPointStyle TNXWAdvCustomDrawListVB::PointStyle() const
{
    return DrawingList() ? DrawingList()->PointStyle() : kvpsCross;
}

void TNXWAdvCustomDrawListVB::SetPointStyle(TKVPointStyle Value)
{
    // Written both to the drawing and to the base class, so the base's own painting follows the
    // same value with or without a drawing.
    if (DrawingList())
        DrawingList()->SetPointStyle(Value);
    TNXWCustomDrawList::SetPointStyle(Value);
}

quint8 TNXWAdvCustomDrawListVB::LineStyle() const
{
    return DrawingList() ? DrawingList()->LineStyle() : 0;
}

void TNXWAdvCustomDrawListVB::SetLineStyle(quint8 Value)
{
    if (DrawingList())
        DrawingList()->SetLineStyle(Value);
    TNXWCustomDrawList::SetLineStyle(Value);
}

int TNXWAdvCustomDrawListVB::LineWidth() const
{
    return DrawingList() ? DrawingList()->LineWidth() : 1;
}

void TNXWAdvCustomDrawListVB::SetLineWidth(int Value)
{
    if (DrawingList())
        DrawingList()->SetLineWidth(Value);
    TNXWCustomDrawList::SetLineWidth(Value);
}

int TNXWAdvCustomDrawListVB::FillStyle() const
{
    return DrawingList() ? DrawingList()->FillStyle() : 0;
}

void TNXWAdvCustomDrawListVB::SetFillStyle(int Value)
{
    if (DrawingList())
        DrawingList()->SetFillStyle(Value);
    TNXWCustomDrawList::SetFillStyle(Value);
}

// --- extents and life cycle -------------------------------------------------------------------------------------

void TNXWAdvCustomDrawListVB::AddCellExtents(double &minX, double &maxX, double &minY, double &maxY)
{
    TNXWCustomCellList *cl = CurrentCellList();
    TNXWPointList *pl = CurrentList();
    // A cell with no points, or whose list action is daNone, adds nothing to the extents.
    if (!cl || !pl || pl->Count() == 0 || pl->Action() == daNone)
        return;
    cl->updateMinMax();
    // The maxima are widened by one unit past the cell's own maxima.
    maxX = std::max(maxX, cl->MaxX() + 1);
    maxY = std::max(maxY, cl->MaxY() + 1);
    minX = std::min(minX, cl->MinX());
    minY = std::min(minY, cl->MinY());
}

double TNXWAdvCustomDrawListVB::DefaultSelectRadius() const
{
    // Fifteen screen pixels in drawing units, rounded: at DrawScale 2, 15 / 2 = 7.5 rounds to 8 in
    // the default round-to-even mode.
    return std::nearbyint(15 / DrawScale());
}

void TNXWAdvCustomDrawListVB::Empty()
{
    SetDrawScale(1.0);
}

bool TNXWAdvCustomDrawListVB::getHidden(int iDwg) const
{
    return DrawingList() && DrawingList()->getHidden(iDwg);
}

// --- preview ----------------------------------------------------------------------------------------------------

void TNXWAdvCustomDrawListVB::measureCurrentCell()
{
    // Only continuous lines, section lines and areas are measured; other kinds get no sub-total
    // label.
    switch (TabletAction()) {
    case taContLine:
        CalcContLength();
        break;
    case taSecLine:
        CalcSecLength();
        break;
    case taArea:
        CalcArea(true);
        break;
    default:
        break;
    }
}

void TNXWAdvCustomDrawListVB::DrawSubTotal()
{
    if (!PrintMeasure || !DrawCanvas())
        return;
    QPainter *c = DrawCanvas();
    const QPoint at = ScreenPoint(digAveCoord.X, digAveCoord.Y);
    const QFontMetrics fm(c->font(), c->device());
    // The white box pads the text by 2 px on each side: a 40 px wide text gives hw = 22, a box
    // from x - 22 to x + 21, 44 px across.
    const int hw = (textWidth(fm, *c, digSubTotalString) + 4) / 2;
    const int hh = (fm.height() + 4) / 2;
    const tvxl::PainterState keep(c);
    c->setPen(Qt::NoPen);
    c->setBrush(Qt::white);
    c->drawRect(QRect(QPoint(at.x() - hw, at.y() - hh), QPoint(at.x() + hw - 1, at.y() + hh - 1)));
    c->setPen(QColor::fromRgba(ColorToARGB(LineColor())));
    // The text starts 2 px inside the box's top-left corner, in the line colour.
    drawTextAt(c, at.x() - hw + 2, at.y() - hh + 2, digSubTotalString);
}

void TNXWAdvCustomDrawListVB::NewPreview(bool bRotate)
{
    // The rotation flag holds only while the preview draws; rotationReset clears it on every way
    // out, including the early return.
    fPrintRotate = bRotate;
    Redraw = false;
    const tvxl::ScopeExit rotationReset([this] { fPrintRotate = false; });
    TNXWCustomCellList *cl = DrawingList() ? DrawingList()->celllist() : nullptr;
    if (!cl)
        return;
    for (int i = 0; i < cl->Count(); ++i) {
        // Each cell is made current in turn, so DrawCell and the measurement read that cell's
        // list.
        cl->SetCellIndex(i);
        DrawCell();
        // The handler is set after DrawCell and cleared at the end of each iteration, so only the
        // measurement of the same cell draws the label.
        const tvxl::ScopeExit subTotalsOff([this] { OnSubCalculation = nullptr; });
        OnSubCalculation = [this](void *) { DrawSubTotal(); };
        measureCurrentCell();
    }
}

bool TNXWAdvCustomDrawListVB::PreviewPrep()
{
    // The extents start inverted (min at the largest double, max at its negation), so any
    // drawing's MinMax replaces them; if none widens them, min stays above max.
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = -minX, maxY = -minX;
    if (TNXWCustomDrawingList *dl = DrawingList()) {
        // The drawing index is put back afterwards, but only if it is still within the list.
        const int previous = dl->DrawingIndex();
        for (int i = 0; i < dl->Count(); ++i) {
            dl->SetDrawingIndex(i);
            dl->MinMax(minX, maxX, minY, maxY);
        }
        if (previous < dl->Count())
            dl->SetDrawingIndex(previous);
    }
    // Only extents widened by at least one drawing reach OnPreview.
    if (minX <= maxX && minY <= maxY) {
        if (OnPreview)
            OnPreview(minX, minY, maxX, maxY, this);
        return true;
    }
    SendMessage(QStringLiteral("Print Error"), QStringLiteral("Nothing to print."), mtError);
    if (fOwner)
        QMetaObject::invokeMethod(fOwner, &QWidget::close, Qt::QueuedConnection);
    return false;
}

// --- printing ---------------------------------------------------------------------------------------------------

void TNXWAdvCustomDrawListVB::NewPrint(bool bRotate, double OriginX, double OriginY, const QString &sScale,
                                       double nScale, bool bExport, const QString &sFileName, int PrinterIndex)
{
    // Set up first: a margins handler that raises must not leave the caller's busy cursor behind either.
    // The arrow while the report runs; the busy cursor afterwards, as the caller expects while it finishes, unless
    // the report failed: then nothing is left busy.
    SetScreenCursor(crDefault);
    // The count of exceptions in flight is captured at setup; if it has grown when the guard runs,
    // the report is unwinding, e.g. 0 at setup and 1 on a throw gives the default cursor instead
    // of the hourglass.
    const tvxl::ScopeExit cursorBack([raised = std::uncaught_exceptions()] {
        SetScreenCursor(std::uncaught_exceptions() > raised ? crDefault : crHourGlass);
    });
    ReportPage report;
    report.PrinterIndex = PrinterIndex;
    report.Landscape = PrintLandscape;
    // The arguments are kept in members because the report paints its pages later, through
    // OnPaintPage, which calls RenderReportPage without them.
    fPrintRotateArg = bRotate;
    fPrintOriginX = OriginX;
    fPrintOriginY = OriginY;
    fPrintScaleText = sScale;
    fPrintScale = nScale;
    double left = report.MarginLeft, right = report.MarginRight, top = report.MarginTop, bottom = report.MarginBottom;
    if (OnGetPrinterMargins)
        OnGetPrinterMargins(left, right, top, bottom, this);
    report.MarginLeft = left;
    report.MarginRight = right;
    report.MarginTop = top;
    report.MarginBottom = bottom;
    // An export counts as full colour (-1); a printer is asked for its colour count, which decides
    // whether printed labels and takeoffs keep their colours.
    PrinterColors = bExport ? -1 : PrinterColorCount(PrinterIndex);
    // The legend on a page of its own goes into the same report, so that an exported file holds both pages.
    const bool legendPage = PrintStyle_2nd && PrintStyleLegend;
    report.PageCount = legendPage ? 2 : 1;
    report.OnPaintPage = [this](int page, QPainter &painter, const QSize &size, int ppi) {
        // Page 0 is always the takeoff page. It also carries the legend unless the legend goes on
        // a second page, and page 1 carries only the legend. With both flags set there are two
        // pages; with PrintStyle_2nd alone there is one page and no legend.
        fTakeoffPage = page == 0;
        fLegendPage = page == 0 ? !PrintStyle_2nd : true;
        RenderReportPage(painter, size, ppi);
    };
    if (bExport)
        report.ExportToPDF(sFileName, CompressPDF);
    else
        report.Print();
}

void TNXWAdvCustomDrawListVB::RenderReportPage(QPainter &Painter, const QSize &Size, int PPI)
{
    // The report sets the page's orientation itself, so the page is rendered as it lies on the sheet.
    RenderPrintPage(&Painter, QRect(QPoint(0, 0), Size), fPrintRotateArg, PPI, PPI, fPrintOriginX, fPrintOriginY,
                    fPrintScaleText, fPrintScale);
}

void TNXWAdvCustomDrawListVB::RenderPrintPage(QPainter *PrintCanvas, const QRect &Rect, bool bRotate, int iPPIX,
                                              int iPPIY, double OriginX, double OriginY, const QString &sScale,
                                              double nScale)
{
    fPageWidth = Rect.width();
    fPageHeight = Rect.height();
    // The title block is 7.5 inches wide at the right on pages wider than 8 inches, else as wide
    // as the page: at 300 ppi an 11-inch page of 3300 px gives titleLeft = 3300 - 2250 = 1050.
    const int titleLeft = fPageWidth > 8 * iPPIX ? fPageWidth - int(std::nearbyint(7.5 * iPPIX)) : 0;
    // The title block takes the bottom inch of the page.
    const int titleTop = fPageHeight - iPPIY;
    const QFont drawFont = DrawCanvas() ? DrawCanvas()->font() : QFont();
    PrintCanvas->setFont(drawFont);
    // This sets fPixelX and fPixelY, which PrintPoint uses for every takeoff point on this page.
    getPrintScale(iPPIX, iPPIY, nScale);
    PointUnitLength = iPPIX;
    fPrintRotate = bRotate;
    fPrintOrigin = QPoint(0, 0);
    // fPrintCanvas and the rotation flag hold only while this page renders, and are cleared on
    // every exit, including an exception.
    const tvxl::ScopeExit canvasScope([this] {
        fPrintCanvas = nullptr;
        fPrintRotate = false;
    });
    fPrintCanvas = PrintCanvas;

    // The owner's handler also sets up the mapping the takeoffs print through, so it runs on every takeoff page;
    // it paints the drawing itself only when the drawing is printed.
    if (fTakeoffPage)
        PrintDrawingImage(fPageWidth, fPageHeight, fPixelX, fPixelY, bRotate, OriginX, OriginY,
                          QRect(fPrintOrigin, QSize(fPageWidth, fPageHeight)));
    if (PrintBorders) {
        const tvxl::PainterState keep(PrintCanvas);
        PrintCanvas->setPen(QPen(Qt::black, 1));
        PrintCanvas->setBrush(Qt::NoBrush);
        PrintCanvas->drawRect(QRect(0, 0, fPageWidth - 1, fPageHeight - 1));
    }
    if (fTakeoffPage) {
        if (PrintMarkup && OnPrintMarkup)
            OnPrintMarkup(PrintCanvas, 1.0, bRotate, this);
        if (PrintTakeoff)
            doPrintTakeoff(OriginX, OriginY, fPageHeight, fPrintOrigin, bRotate, fPixelX, fPixelY);
    }
    // The legend keeps to the page above the title block, which is painted last: in a lower corner it would
    // otherwise be painted over. The preview places it the same way.
    if (fLegendPage)
        doPrintStyles(PrintCanvas, QRect(0, 0, fPageWidth, std::max(0, titleTop)));
    // The draw font is set again because the steps above may have left the canvas in another font.
    PrintCanvas->setFont(drawFont);
    PrintTitleBlock(PrintCanvas, QRect(titleLeft, titleTop, fPageWidth - titleLeft, fPageHeight - titleTop),
                    iPPIX / 8, sScale);
}

void TNXWAdvCustomDrawListVB::getPrintScale(int iPPIX, int iPPIY, double nScale)
{
    // Printer pixels per drawing unit: Factor 1, 300 ppi, nScale 2 and XRes 300 give 1 * 300 / (2
    // * 300) = 0.5.
    fPixelX = Factor() * iPPIX / (nScale * XRes);
    fPixelY = Factor() * iPPIY / (nScale * YRes);
}

QPoint TNXWAdvCustomDrawListVB::PrintPoint(double x, double y)
{
    // The scaled offset is truncated toward zero before being added to the origin and passed to
    // ToDeviceCoord.
    int px = ToDeviceCoord(fPrintOrigin.x() + std::trunc(x * fPixelX));
    int py = ToDeviceCoord(fPrintOrigin.y() + std::trunc(y * fPixelY));
    RotatePrintPoint(px, py, fPrintRotate);
    return QPoint(px, py);
}

void TNXWAdvCustomDrawListVB::RotatePrintPoint(int &x, int &y, bool rotate)
{
    if (!rotate)
        return;
    const int oldX = x;
    x = y;
    // A quarter turn within the page: (x, y) becomes (y, pageHeight - x), e.g. with height 1000,
    // (100, 200) becomes (200, 900).
    y = fPageHeight - oldX;
}

void TNXWAdvCustomDrawListVB::printSubTotal()
{
    if (!fPrintCanvas)
        return;
    QPainter *c = fPrintCanvas;
    // The label centre is rounded in drawing units before mapping, so labels land on whole drawing
    // coordinates.
    const QPoint at = PrintPoint(std::nearbyint(digAveCoord.X), std::nearbyint(digAveCoord.Y));
    // One set of metrics for the box and the text: a page prints a label for every takeoff.
    const QFontMetrics fm(c->font(), c->device());
    const int w = textWidth(fm, *c, digSubTotalString), h = fm.height();
    const tvxl::PainterState keep(c);
    c->setPen(Qt::NoPen);
    c->setBrush(Qt::white);
    // The white box reaches 2 px past the text on each side, centred on the cell's average point.
    c->drawRect(QRect(QPoint(at.x() - w / 2 - 2, at.y() - h / 2 - 2), QPoint(at.x() + w / 2 + 2, at.y() + h / 2 + 2)));
    // Colour only for an export (-1) or a printer with more than two colours; otherwise the text
    // uses colour 0.
    const bool colour = PrinterColors == -1 || PrinterColors > 2;
    c->setPen(QColor::fromRgba(ColorToARGB(colour ? LineColor() : 0)));
    c->drawText(at.x() - w / 2, at.y() - h / 2 + fm.ascent(), digSubTotalString);
    // Each printed label is recorded in order, and doPrintTakeoff empties the list at the start of
    // every page.
    fPrintedLabels << digSubTotalString;
}

void TNXWAdvCustomDrawListVB::doPrintTakeoff(double, double, int, QPoint View, bool bRotate, double nPixelX,
                                             double nPixelY)
{
    TNXWCustomCellList *cl = DrawingList() ? DrawingList()->celllist() : nullptr;
    if (!cl)
        return;
    // The first three arguments are unused; the page origin, rotation and pixel factors come from
    // the remaining ones.
    fPrintOrigin = View;
    fPrintRotate = bRotate;
    fPrintedLabels.clear();
    fPixelX = nPixelX;
    fPixelY = nPixelY;
    // The print handler covers the whole loop and is cleared on every exit; it is called only when
    // PrintMeasure lets cells be measured.
    const tvxl::ScopeExit subTotalsOff([this] { OnSubCalculation = nullptr; });
    OnSubCalculation = [this](void *) { printSubTotal(); };
    CellIndexKeeper keep(cl);
    for (int i = 0; i < cl->Count(); ++i) {
        cl->SetCellIndex(i);
        PrintCell();
        if (PrintMeasure)
            measureCurrentCell();
    }
}

int TNXWAdvCustomDrawListVB::PrintCountHalfSize() const
{
    // Integer maths: LineWidth 1 at 300 printer pixels per unit gives int(2 * 300) / 32 = 18.
    return int((LineWidth() + 1) * PointUnitLength) / 32;
}

void TNXWAdvCustomDrawListVB::PrintAnnotationLines(const QString &Lines, TColor Colour)
{
    TAnnotation *note = Annotation();
    if (!note || !fPrintCanvas)
        return;
    // The cell's annotation paints on screen through the screen mapping; for the print it is pointed at the print
    // canvas and the print conversion, and given back its screen settings afterwards, also when painting throws.
    const tvxl::Temporarily<QPainter *> canvas(note->Canvas, fPrintCanvas);
    const tvxl::Temporarily<bool> cad(note->CADCanvas, IsCAD);
    const tvxl::Temporarily<TColor> colour(note->LineColor, Colour);
    const tvxl::Temporarily<TOffsetScalePointEvent> convert(
        note->OffsetScalePointEvent,
        [this](double X, double Y, QPoint &thePoint, void *) { thePoint = PrintPoint(X, Y); });
    note->SetText(Lines);
    note->Draw();
}

std::vector<QPoint> TNXWAdvCustomDrawListVB::FlattenArc(QPoint P0, QPoint P1, QPoint P2)
{
    RCircle circle;
    int n = 0;
    double start = 0, end = 0, sweep = 0;
    // A radius of -1 marks that no circle was found, e.g. for collinear points, and leaves only
    // P2.
    circle.R = -1;
    ArcFromThreePoints(RXYCoord{double(P0.x()), double(P0.y())}, RXYCoord{double(P1.x()), double(P1.y())},
                       RXYCoord{double(P2.x()), double(P2.y())}, circle, n, start, end, sweep);
    std::vector<QPoint> pts;
    if (circle.R != -1 && n >= 2) {
        // N counts points including both ends, so the loop emits the n - 2 interior ones: n = 5
        // gives a step of sweep / 4 and k = 1, 2, 3.
        const double step = sweep / (n - 1);
        for (int k = 1; k <= n - 2; ++k) {
            // The angle is wrapped into [0, 2π) before taking the cosine and sine.
            double t = std::fmod(start + k * step, 2 * std::numbers::pi);
            if (t < 0)
                t += 2 * std::numbers::pi;
            pts.emplace_back(int(std::nearbyint(circle.X + circle.R * std::cos(t))),
                             int(std::nearbyint(circle.Y + circle.R * std::sin(t))));
        }
    }
    // P2 is appended as given rather than computed, so the arc ends exactly on its end point.
    pts.push_back(P2);
    return pts;
}

void TNXWAdvCustomDrawListVB::printFigure(std::vector<QPoint> &Figure, bool Negative, TColor Colour)
{
    if (Figure.empty())
        return;
    // The figure is cleared after painting, so the next move starts a new one.
    const int n = int(Figure.size());
    if (TabletAction() == taArea)
        PaintPolygon(Figure, Colour, Negative, true, LineStyle(), FillStyle(), LineWidth(), n, fPrintCanvas);
    else
        PaintPolyline(Figure, Colour, LineStyle(), LineWidth(), n, fPrintCanvas, Negative);
    Figure.clear();
}

void TNXWAdvCustomDrawListVB::PrintCell()
{
    TNXWCustomCellList *cl = CurrentCellList();
    TNXWPointList *pl = CurrentList();
    if (!cl || !pl || !fPrintCanvas)
        return;
    // Same colour rule as the labels: the cell's colour for colour output, colour 0 on a printer
    // with two colours or fewer.
    const TColor colour = (PrinterColors == -1 || PrinterColors > 2) ? cl->LineColor() : 0;
    const bool area = cl->TabletAction() == taArea;
    const int half = PrintCountHalfSize();
    QString pointText;
    // Custom point symbols take their text from the owner, looked up by the cell's style.
    if (PointStyle() == kvpsCustom && OnGetPointText)
        OnGetPointText(cl->Style(), pointText, this);

    std::vector<QPoint> figure;
    bool negative = false;
    QPoint pending, corner;
    bool cornerNegative = false;
    QString comments;
    // The point list's index is kept and restored at the end, but only while still in range.
    const int saved = pl->Index();
    const TPointLines &lines = pl->Parsed();
    const auto printLine = [&](int i) {
        const TDrawAction a = lines[static_cast<std::size_t>(i)].Action;
        const TNXWRealPoint &p = lines[static_cast<std::size_t>(i)].Point;
        const QPoint d = PrintPoint(p.X, p.Y);
        switch (a) {
        case daMove:
        case daNegMove:
            figure.push_back(d);
            // The sign is per figure: the move that starts a figure decides whether it prints as
            // negative.
            negative = a == daNegMove;
            break;
        case daPoint:
            PaintPointSymbol(d.x(), d.y(), half, half, colour, PointStyle(), LineWidth(), fPrintCanvas, pointText,
                             false);
            break;
        case daLine:
            figure.push_back(d);
            break;
        case daClose:
            figure.push_back(d);
            printFigure(figure, negative, colour);
            break;
        case daArc2:
        case daCircle2:
        case daRect2:
            // The second point of an arc, circle or rectangle waits here until its third point
            // arrives.
            pending = d;
            break;
        case daArc3: {
            // The arc starts from the figure's last point, or from its own end point if the figure
            // is empty.
            const QPoint from = figure.empty() ? d : figure.back();
            for (const QPoint &q : FlattenArc(from, pending, d))
                figure.push_back(q);
            break;
        }
        case daCircle1:
        case daRect1:
        case daNegCircle1:
        case daNegRect1:
            // The first corner and its sign are kept for the circle or rectangle that completes at
            // the third point.
            corner = d;
            cornerNegative = a == daNegCircle1 || a == daNegRect1;
            break;
        case daCircle3: {
            int cx = 0, cy = 0, r = 0;
            PaintCircle(corner, pending, d, colour, LineStyle(), LineWidth(), fPrintCanvas, area, cornerNegative,
                        FillStyle(), cx, cy, r);
            break;
        }
        case daRect3: {
            // The fourth corner completes a parallelogram: corner (0,0), pending (10,0) and d
            // (10,5) give (0,5), and the path closes back on the corner.
            std::vector<QPoint> rect{corner, pending, d, corner + d - pending, corner};
            printFigure(rect, cornerNegative, colour);
            break;
        }
        default:
            break;
        }
    };
    // Figures are split by the painting rules. Annotation figures contribute only their comment
    // lines, joined with CRLF, which are printed together after the shapes.
    ForEachFigure(lines, TFigureRules::Painting(), [&](const TFigure &f) {
        if (f.Kind == TFigureKind::Annotation) {
            // Arrows are not printed with the cell.
            for (int i = f.First; i <= f.Last; ++i)
                if (isCommentLine(lines[static_cast<std::size_t>(i)].Action))
                    comments += pl->Strings(i) + QStringLiteral("\r\n");
            return;
        }
        for (int i = f.First; i <= f.Last; ++i) {
            const TDrawAction a = lines[static_cast<std::size_t>(i)].Action;
            // Comment lines and count points within a part are figures of their own.
            if (!IsAnnotationAction(a) && (f.Kind != TFigureKind::Path || (a != daPoint && a != daNegPoint)))
                printLine(i);
        }
        // A part that the next one (or a circle or rectangle) ends is printed there.
        if (f.Kind == TFigureKind::Path && f.End == TPathEnd::NextPart)
            printFigure(figure, negative, colour);
    });
    // The last figure, or one no later part ended, is flushed here.
    printFigure(figure, negative, colour);
    if (saved < pl->Count())
        pl->SetIndex(saved);
    // The comments are printed after every shape, so they lie on top of the takeoffs.
    if (!comments.isEmpty())
        PrintAnnotationLines(comments, colour);
}

// Does nothing in this class, though RenderPrintPage calls it on every takeoff page.
void TNXWAdvCustomDrawListVB::PrintDrawingImage(int, int, double, double, bool, double, double, QRect) {}

// Prints no legend in this class; RenderPrintPage calls it whenever the page carries the legend.
void TNXWAdvCustomDrawListVB::doPrintStyles(QPainter *, const QRect &) {}

void TNXWAdvCustomDrawListVB::PrintStyles(QPainter *theCanvas, const QRect &theRect, bool FullPage)
{
    TNXWCustomCellList *cl = DrawingList() ? DrawingList()->celllist() : nullptr;
    if (!StyleControl || !cl || !theCanvas)
        return;
    // Each row is read by selecting its style; the estimator's current style is what it was once the legend is out.
    const TStyleSelectionKeeper keepStyle(StyleControl.get());
    const QFont font = theCanvas->font();
    const int canvasDpi = theCanvas->device() ? theCanvas->device()->logicalDpiY() : 96;
    const double fontPixels =
        font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * canvasDpi / 72.0;
    // The swatch side scales the font's pixel height by 144 over the screen's pixels per inch: a
    // 13.33 px font on a 96 ppi screen gives 20.
    const int b = int(std::nearbyint(std::abs(fontPixels) * 144 / Screen().PixelsPerInch));
    const QFontMetrics fm(font, theCanvas->device());
    // Locations 0 and 1 put the legend on the left, and locations 1 and 3 stack it upward from the
    // bottom.
    const int loc = StyleLegendLocation;
    const bool leftSide = loc == 0 || loc == 1;
    const bool fromBottom = loc == 1 || loc == 3;
    const int right = theRect.x() + theRect.width();
    const int bottom = theRect.y() + theRect.height();

    struct Row {
        int Style;
        int Kind;
    };
    std::vector<Row> rows;
    int widest = 0;
    {
        CellIndexKeeper keep(cl);
        // The first pass finds each distinct pair of style and legend kind in first-seen order,
        // and the widest style name; names drop their first two characters.
        for (int i = 0; i < cl->Count(); ++i) {
            cl->SetCellIndex(i);
            const Row row{cl->Style(), legendKind(cl->TabletAction())};
            StyleControl->SetStyleIndex(row.Style);
            widest = std::max(widest, fm.horizontalAdvance(StyleControl->StyleName().mid(2)));
            if (std::none_of(rows.begin(), rows.end(),
                             [&](const Row &r) { return r.Style == row.Style && r.Kind == row.Kind; }))
                rows.push_back(row);
        }
    }

    // A full-page legend centres the swatches; otherwise they sit 8 px inside the left edge, or b
    // + 8 px in from the right edge.
    const int swatchLeft = FullPage ? (theRect.width() - b) / 2 : leftSide ? theRect.x() + 8 : right - b - 8;
    const QPen savedPen = theCanvas->pen();
    TNXWPrintStyleExample example;
    for (int k = 0; k < int(rows.size()); ++k) {
        // Rows are b + 4 apart: a full page starts one row down, a bottom legend stacks upward (b
        // = 20 gives tops at bottom - 24, bottom - 48, ...), and a top legend stacks downward from
        // 4 px in.
        const int top = FullPage ? (b + 4) * (k + 1) : fromBottom ? bottom - (b + 4) * (k + 1)
                                                                  : theRect.y() + 4 + (b + 4) * k;
        const QRect swatch(swatchLeft, top, b, b);
        QRect clear = swatch;
        if (!FullPage) {
            // The second rectangle given to PaintExample spans the swatch and the name's side,
            // plus 2 px all round; on a full page it is the swatch alone.
            clear = leftSide ? QRect(QPoint(swatchLeft - 1, top), QPoint(swatchLeft + b + widest + 12, top + b))
                             : QRect(QPoint(swatchLeft - widest - 7, top), QPoint(swatchLeft + b + 1, top + b));
            clear.adjust(-2, -2, 2, 2);
        }
        StyleControl->SetStyleIndex(rows[k].Style);
        example.SetStyle(StyleControl->CurrentStyle());
        example.TOType = rows[k].Kind;
        theCanvas->setPen(QColor::fromRgba(ColorToARGB(StyleControl->LineColor())));
        theCanvas->setBrush(Qt::white);
        example.PaintExample(*theCanvas, swatch, clear);
        const QString name = StyleControl->StyleName().mid(2);
        theCanvas->setPen(QColor::fromRgba(ColorToARGB(StyleControl->LineColor())));
        // On the left the name follows the swatch 10 px away; on the right it ends 5 px before it,
        // lowered by b / 6 in both cases.
        if (leftSide)
            drawTextAt(theCanvas, swatchLeft + b + 10, top + b / 6, name);
        else
            drawTextAt(theCanvas, swatchLeft - 5 - fm.horizontalAdvance(name), top + b / 6, name);
    }
    theCanvas->setPen(savedPen);
}

void TNXWAdvCustomDrawListVB::PrintTitleBlock(QPainter *theCanvas, const QRect &drawRect, int iSpace,
                                              const QString &sScale)
{
    if (!theCanvas)
        return;
    QPainter *c = theCanvas;
    const int L = drawRect.x(), T = drawRect.y();
    const int R = L + drawRect.width(), B = T + drawRect.height();
    const tvxl::PainterState keep(c);
    c->setPen(QPen(Qt::black, 1));
    c->setBrush(Qt::white);
    // Three equal text rows above a bottom row split at a quarter and three quarters: a 2250 by
    // 300 block gives h = 75 and columns 562 px in from each side.
    const int h = (B - T) / 4;
    const int c1 = L + (R - L) / 4;
    const int c2 = R - (R - L) / 4;
    // The frame's last column and row are the block's own (R - 1, B - 1): on a printed page the block ends at the
    // page image's edge. Qt strokes a rectangle's outline one pixel past its right and bottom, hence R - 2 and B - 2;
    // each row's lower line is the next row's upper one.
    for (int row = 0; row < 3; ++row)
        c->drawRect(QRect(QPoint(L, T + row * h), QPoint(R - 2, T + (row + 1) * h - 1)));
    const int top4 = T + 3 * h;
    c->drawRect(QRect(QPoint(L, top4), QPoint(R - 2, B - 2)));
    c->drawLine(c1, top4, c1, B - 1);
    c->drawLine(c2, top4, c2, B - 1);

    const QString texts[3] = {ReportTitle1 + QLatin1Char(' ') + Job, ReportTitle2 + QLatin1Char(' ') + Location,
                              ReportTitle3 + QLatin1Char(' ') + Measurement};
    // Each text centred in its box, in the painter's font or one small enough to show it whole.
    const auto box = [&](int from, int to, int top, int bottom, const QString &text) {
        const tvxl::PainterState clip(c);
        // A few pixels short of the box's end, so that a fitted text never reaches where the box cuts.
        fitFont(c, text, to - from - 3, bottom - top - 2);
        const QFontMetrics fm(c->font(), c->device());
        c->setClipRect(QRect(QPoint(from, top + 1), QPoint(to - 1, bottom - 2)));
        // The text is centred vertically in its box using the fitted font's height.
        drawTextAt(c, from, top + (bottom - top - fm.height()) / 2, text);
    };
    for (int row = 0; row < 3; ++row)
        box(L + iSpace, R - iSpace, T + row * h, T + (row + 1) * h, texts[row]);
    box(L + iSpace, c1 - iSpace, top4, B, QStringLiteral("Print Scale: ") + sScale);
    {
        // The program name uses an 8 pt font, restored to the block font when this scope ends.
        const tvxl::PainterState smallFont(c);
        QFont small = c->font();
        small.setPointSize(8);
        c->setFont(small);
        box(c1 + iSpace, c2 - iSpace, top4, B, AppProgram);
    }
    box(c2 + iSpace, R - iSpace, top4, B,
        QStringLiteral("Date: ") + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
}
