// Painting of the on-screen draw list: the takeoffs of the current drawing over the viewer (the current cell on
// top), cursor outlines, selection markers, the preview of every cell in the print preview, and the printed cell.

#include "ui/draw_list_os.h"

#include "core/drawing_list.h"
#include "core/drawing_primitives.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/gdi/gdi.h"
#include "platform/vcl/screen.h"
#include "ui/style_sets.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>
#include <optional>
#include <unordered_map>

// --- mapping through the owner ----------------------------------------------------------------------------------

QPoint TNXWAdvDrawListOS::ScreenPoint(double X, double Y)
{
    QPoint p(0, 0);
    if (OnGetScaledPoint)
        OnGetScaledPoint(X, Y, fPrintRotate, p, this);
    // Whatever the owner answers, the figures add widths and offsets to it: keep it within the device range.
    return QPoint(ToDeviceCoord(p.x()), ToDeviceCoord(p.y()));
}

int TNXWAdvDrawListOS::ScreenX(double X)
{
    int v = ToDeviceCoord(X);
    if (OnGetScaledX)
        OnGetScaledX(X, v, this);
    return ToDeviceCoord(v);
}

int TNXWAdvDrawListOS::ScreenY(double Y)
{
    int v = ToDeviceCoord(Y);
    if (OnGetScaledY)
        OnGetScaledY(Y, v, this);
    return ToDeviceCoord(v);
}

void TNXWAdvDrawListOS::ExtendExtentX(int X)
{
    if (TNXWCustomCellList *cl = CurrentCellList())
        cl->ExtendExtent(Qt::Horizontal, X, LinkedControl() ? LinkedControl()->width() : 0);
}

void TNXWAdvDrawListOS::ExtendExtentY(int Y)
{
    if (TNXWCustomCellList *cl = CurrentCellList())
        cl->ExtendExtent(Qt::Vertical, Y, LinkedControl() ? LinkedControl()->height() : 0);
}

void TNXWAdvDrawListOS::ClearCanvas()
{
    if (OnClearBitMap)
        OnClearBitMap(this);
}

// --- the takeoffs of the drawing --------------------------------------------------------------------------------

void TNXWAdvDrawListOS::Draw()
{
    Redraw = false;
    if (EditObject()) {
        DrawEditObject();
        return;
    }
    TNXWCustomDrawingList *dl = DrawingList();
    TNXWCustomCellList *cl = dl ? dl->celllist() : nullptr;
    if (!cl || dl->DrawingIndex() < 0)
        return;
    const int current = cl->CellIndex();
    const int currentDrawing = cl->HasCurrentCell() ? cl->DrawingIndex() : -1;
    if (!ShowPoints()) {
        const CellIndexKeeper keep(cl);
        if (AllCells) {
            drawOtherCells(*cl, current);
        } else if (SelectedCells) {
            for (const QString &ref : CellSelection) {
                const int i = cl->FindCellInfo(CellKey(ref));
                if (i == -1 || i == current)
                    continue;
                if (cl->DrawingIndex() == currentDrawing)
                    DrawCell();
            }
        }
    }
    DrawCell();
}

bool TNXWAdvDrawListOS::paintsPlainCells() const
{
    // Plain cells are painted from their plans only where each would be painted with its own style and the
    // painter's state is the one the plans are painted in; the print preview paints its own way.
    return fDrawCanvas && fDrawCanvas->isActive() && !fPreviewing && !(UseStyles && StyleControl) &&
           fDrawCanvas->compositionMode() == QPainter::CompositionMode_SourceOver;
}

int TNXWAdvDrawListOS::zoomedWidth(int Width) const
{
    // Thick lines stay visible when zoomed in; zoomed out they never get thinner than the cell's own width.
    return fZoom > 0 && !fPreviewing ? std::max(Width, RoundHalfEven(Width * fZoom / 100)) : Width;
}

void TNXWAdvDrawListOS::drawOtherCells(TNXWCustomCellList &cl, int current)
{
    std::optional<TPlainCellFrame> plain;
    if (paintsPlainCells())
        plain.emplace(*this, *fDrawCanvas);
    TCellPaintList &plans = cl.PaintList();
    for (int i = 0; i < cl.Count(); ++i) {
        if (i == current)
            continue;
        if (plain) {
            // Each cell's points are an allocation of their own: the one four cells on is asked for now, so that it
            // is in by the time its cell is painted.
            if (i + 4 < cl.Count())
                if (const auto *ahead = reinterpret_cast<const char *>(cl.Objects(i + 4))) {
                    __builtin_prefetch(ahead - 64);
                    __builtin_prefetch(ahead);
                    __builtin_prefetch(ahead + 64);
                }
            TListObject *object = cl.Objects(i);
            TNXWPointList *points = object ? object->AsPointList() : nullptr;
            TCellPaintPlan &plan = plans.Plan(cl, i, points);
            if (plan.Shape == TCellShape::Empty)
                continue;
            if (points && paintPlainCell(*plain, *points, plan, zoomedWidth(plan.Width)))
                continue;
            endPlainCells(*plain);
        } else {
            cl.PrefetchCell(i + 1);
        }
        cl.SetCellIndex(i);
        DrawCell();
        if (plain)
            plain->Refresh(*this);
    }
    if (plain)
        endPlainCells(*plain);
}

void TNXWAdvDrawListOS::DrawCell()
{
    TNXWCustomCellList *cl = CurrentCellList();
    if (!cl || fZoom <= 0 || fPreviewing) {
        TNXWAdvCustomDrawListVB::DrawCell();
        return;
    }
    const int width = cl->LineWidth();
    const int zoomed = zoomedWidth(width);
    if (zoomed == width) {
        TNXWAdvCustomDrawListVB::DrawCell();
        return;
    }
    const tvxl::ScopeExit widthBack([cl, width] {
        if (cl->HasCurrentCell())
            cl->SetLineWidth(width);
    });
    cl->SetLineWidth(zoomed);
    TNXWAdvCustomDrawListVB::DrawCell();
}

int TMarkScale::PenWidth(int Width) const
{
    return std::max(1, RoundHalfEven(Width * Ppi / Screen().PixelsPerInch));
}

int TMarkScale::SymbolHalfSize(int Width) const
{
    return std::max(1, RoundHalfEven((Width / 2.0 + 0.5) * (Ppi / 8)));
}

int TMarkScale::HatchPeriod() const
{
    return std::max(1, RoundHalfEven(HatchTile * Ppi / Screen().PixelsPerInch));
}

QBrush TMarkScale::Hatch(TColor Colour, int FillStyle, bool White) const
{
    const QBrush &tile = SharedFillHatchBrush(Colour, FillStyle, White);
    const int period = Ppi > 0 ? HatchPeriod() : HatchTile;
    if (tile.style() != Qt::TexturePattern || period == tile.textureImage().width())
        return tile;
    // The tile drawn once at the device's period, pixel for pixel: a pattern painted through a scaling transform is
    // sampled anew for every pixel of every area of the page, and its period would follow the transform's fraction
    // rather than whole pixels.
    const quint64 key = (quint64(tile.textureImage().cacheKey()) << 16) ^ quint64(period);
    thread_local std::unordered_map<quint64, QBrush> scaled;
    if (const auto found = scaled.find(key); found != scaled.end())
        return found->second;
    if (scaled.size() >= 4096)
        scaled.clear();
    const QImage image = tile.textureImage().scaled(period, period, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return scaled.emplace(key, QBrush(image)).first->second;
}

bool TNXWAdvDrawListOS::printingOn(const QPainter *Canvas) const
{
    return Canvas && Canvas == fPrintCanvas && !fPreviewing;
}

std::optional<TMarkScale> TNXWAdvDrawListOS::marksOn(const QPainter *Canvas) const
{
    if (fPreviewing)
        return fPreviewMarks;
    // The page's own resolution sizes what is printed, so that it measures on paper what the preview shows.
    if (printingOn(Canvas))
        return TMarkScale{PointUnitLength};
    return std::nullopt;
}

int TNXWAdvDrawListOS::markWidthOn(const QPainter *Canvas, int Width) const
{
    if (fPreviewing)
        return fPreviewMarks.PenWidth(fPreviewCellWidth);
    return printingOn(Canvas) ? TMarkScale{PointUnitLength}.PenWidth(Width) : Width;
}

template <class Fill>
bool TNXWAdvDrawListOS::paintDeviceHatch(QPainter *Canvas, TColor Colour, int FillStyle, bool White, Fill &&Paint)
{
    const std::optional<TMarkScale> marks = marksOn(Canvas);
    if (!Canvas || !marks || marks->Ppi <= 0)
        return false;
    const tvxl::PainterState keep(Canvas);
    Canvas->setPen(Qt::NoPen);
    Canvas->setBrush(marks->Hatch(Colour, FillStyle, White));
    Paint();
    return true;
}

void TNXWAdvDrawListOS::PaintLineTo(int X, int Y, TColor Colour, int Style, int Width, QPainter *Canvas, bool White)
{
    TNXWAdvCustomDrawListVB::PaintLineTo(X, Y, Colour, Style, markWidthOn(Canvas, Width), Canvas, White);
}

void TNXWAdvDrawListOS::PaintPolyline(const std::vector<QPoint> &Points, TColor Colour, int Style, int Width,
                                      int Count, QPainter *Canvas, bool White)
{
    TNXWAdvCustomDrawListVB::PaintPolyline(Points, Colour, Style, markWidthOn(Canvas, Width), Count, Canvas, White);
}

void TNXWAdvDrawListOS::PaintBezier(TColor Colour, int Style, int Width, QPainter *Canvas, bool White)
{
    TNXWAdvCustomDrawListVB::PaintBezier(Colour, Style, markWidthOn(Canvas, Width), Canvas, White);
}

void TNXWAdvDrawListOS::PaintPolygon(const std::vector<QPoint> &Points, TColor Colour, bool White, bool Fill,
                                     int Style, int FillStyle, int Width, int Count, QPainter *Canvas)
{
    const int n = std::min(Count, int(Points.size()));
    if (Fill && this->FillStyle() > 1 && n >= 4 &&
        paintDeviceHatch(Canvas, Colour, FillStyle, White, [&] { Canvas->drawPolygon(Points.data(), n); }))
        Fill = false;
    TNXWAdvCustomDrawListVB::PaintPolygon(Points, Colour, White, Fill, Style, FillStyle, markWidthOn(Canvas, Width),
                                          Count, Canvas);
    if (Canvas)
        ResetCanvas(Canvas);
}

void TNXWAdvDrawListOS::PaintCircle(QPoint P1, QPoint P2, QPoint P3, TColor Colour, int Style, int Width,
                                    QPainter *Canvas, bool Fill, bool White, int FillStyle, int &CX, int &CY, int &R)
{
    const int width = markWidthOn(Canvas, Width);
    if (Fill && FillStyle > 1 && Canvas && marksOn(Canvas)) {
        // The outline goes first to find the circle, the hatching under it, then the outline again on top.
        TNXWAdvCustomDrawListVB::PaintCircle(P1, P2, P3, Colour, Style, width, nullptr, false, White, FillStyle, CX,
                                             CY, R);
        if (R > 0 && paintDeviceHatch(Canvas, Colour, FillStyle, White,
                                      [&] { Canvas->drawEllipse(QRect(CX - R, CY - R, 2 * R, 2 * R)); }))
            Fill = false;
    }
    TNXWAdvCustomDrawListVB::PaintCircle(P1, P2, P3, Colour, Style, width, Canvas, Fill, White, FillStyle, CX, CY, R);
    if (Canvas)
        ResetCanvas(Canvas);
}

void TNXWAdvDrawListOS::PaintPointSymbol(int X, int Y, int HalfWidth, int HalfHeight, TColor Colour,
                                         TKVPointStyle PointStyle, int Width, QPainter *Canvas, const QString &Text,
                                         bool Numbered)
{
    if (!fPreviewing || !Canvas) {
        TNXWAdvCustomDrawListVB::PaintPointSymbol(X, Y, HalfWidth, HalfHeight, Colour, PointStyle,
                                                  markWidthOn(Canvas, Width), Canvas, Text, Numbered);
        return;
    }
    // The preview scales symbols to the printer: the symbol and its text grow with the line width. Only the custom
    // symbol is a text (the preview numbers no points); setting a font for every other symbol showed in a repaint.
    const int half = fPreviewMarks.SymbolHalfSize(fPreviewCellWidth);
    const int width = fPreviewMarks.PenWidth(fPreviewCellWidth);
    if (PointStyle != kvpsCustom) {
        TNXWAdvCustomDrawListVB::PaintPointSymbol(X, Y, half, half, Colour, PointStyle, width, Canvas, Text, false);
        return;
    }
    const double e = LineWidth() / 2.0 + 0.5;
    const QFont saved = Canvas->font();
    QFont raised = saved;
    const int grow = RoundHalfEven(2 * e);
    if (raised.pointSizeF() > 0)
        raised.setPointSizeF(raised.pointSizeF() + grow);
    else if (raised.pixelSize() > 0)
        raised.setPixelSize(raised.pixelSize() + grow);
    Canvas->setFont(raised);
    TNXWAdvCustomDrawListVB::PaintPointSymbol(X, Y, half, half, Colour, PointStyle, width, Canvas, Text, false);
    Canvas->setFont(saved);
}

void TNXWAdvDrawListOS::NewPreview(bool bRotate)
{
    fPrintRotate = bRotate;
    Redraw = false;
    const tvxl::Temporarily<bool> previewing(fPreviewing, true);
    const tvxl::Temporarily<bool> showPoints(fShowPoints, false);
    const tvxl::Temporarily<bool> numbers(NumberPoints, false);
    const tvxl::ScopeExit rotationReset([this] { fPrintRotate = false; });
    TNXWCustomCellList *cl = DrawingList() ? DrawingList()->celllist() : nullptr;
    if (!cl)
        return;
    // Every cell is drawn in its style, selected for it; the current style is the estimator's again afterwards.
    const TStyleSelectionKeeper keepStyle(UseStyles ? StyleControl.get() : nullptr);
    for (int i = 0; i < cl->Count(); ++i) {
        cl->PrefetchCell(i + 1);
        cl->SetCellIndex(i);
        if (UseStyles && StyleControl) {
            StyleControl->SetStyleIndex(cl->Style());
            if (cl->FillStyle() != StyleControl->FillStyle())
                cl->SetFillStyle(StyleControl->FillStyle());
            if (cl->LineColor() != StyleControl->LineColor())
                cl->SetLineColor(StyleControl->LineColor());
            if (cl->LineStyle() != StyleControl->LineStyle())
                cl->SetLineStyle(StyleControl->LineStyle());
            if (cl->LineWidth() != StyleControl->LineWidth())
                cl->SetLineWidth(StyleControl->LineWidth());
            if (cl->PointStyle() != StyleControl->PointStyle())
                cl->SetPointStyle(StyleControl->PointStyle());
        }
        // Marks take the size they will have on paper: PrintUnitLength is the preview's pixels per printed inch.
        fPreviewMarks = TMarkScale{PrintUnitLength};
        fPreviewCellWidth = cl->LineWidth();
        DrawCell();
        const tvxl::ScopeExit subTotalsOff([this] { OnSubCalculation = nullptr; });
        OnSubCalculation = [this](void *) { DrawSubTotal(); };
        measureCurrentCell();
    }
}

int TNXWAdvDrawListOS::PrintCountHalfSize() const
{
    // The page's pixels per inch, as the preview sizes its symbols by its own pixels per printed inch: a symbol
    // measures the same on paper and on screen.
    return TMarkScale{PointUnitLength}.SymbolHalfSize(LineWidth());
}

void TNXWAdvDrawListOS::PrintDrawingImage(int lPageWidth, int lPageHeight, double nPixelX, double nPixelY,
                                          bool bRotate, double OriginX, double OriginY, QRect)
{
    if (OnPrintDrawing && fPrintCanvas)
        OnPrintDrawing(fPrintCanvas, lPageWidth, lPageHeight, nPixelX, nPixelY, bRotate, OriginX, OriginY,
                       QRect(0, 0, lPageWidth, lPageHeight), this);
}

void TNXWAdvDrawListOS::doPrintStyles(QPainter *Canvas, const QRect &Rect)
{
    // A page of its own holds the legend alone, laid out as the preview shows a legend without drawing or takeoffs.
    if (StyleControl && PrintStyleLegend)
        PrintStyles(Canvas, Rect, !fTakeoffPage || (!PrintDrawing && !PrintTakeoff));
}

// --- cursor outlines and selection markers ----------------------------------------------------------------------

void TNXWAdvDrawListOS::DrawCursor()
{
    QPainter *c = DrawCanvas();
    const QPoint at = CursorPosition();
    const bool shown = at != QPoint(-1, -1);
    if (!c)
        return;
    if (CopyObject()) {
        const TCopyCursor &cursor = CopyCursor();
        if (!cursor.Allocated || !shown || cursor.Cursor.empty())
            return;
        XorPaintScope xorMode(*c);
        c->setPen(QPen(Qt::white, 1, Qt::SolidLine));
        std::vector<QPoint> outline;
        outline.reserve(cursor.Cursor.size());
        for (const QPoint &p : cursor.Cursor)
            outline.push_back(at + p);
        c->drawPolyline(outline.data(), int(outline.size()));
    } else if (!DrawAnnotateCursor || !shown || ShowPoints()) {
        return;
    }
    XorPaintScope xorMode(*c);
    c->setPen(QPen(QColor::fromRgba(ColorToARGB(SelectionColor)), 1, Qt::SolidLine));
    const QRect r = AnnotateCursor.translated(at);
    const QPoint box[5] = {r.topLeft(), QPoint(r.x() + r.width(), r.y()),
                           QPoint(r.x() + r.width(), r.y() + r.height()), QPoint(r.x(), r.y() + r.height()),
                           r.topLeft()};
    c->drawPolyline(box, 5);
}

void TNXWAdvDrawListOS::savePen()
{
    if (QPainter *c = DrawCanvas()) {
        fSavedPen = c->pen();
        fSavedBrush = c->brush();
        fSavedMode = c->compositionMode();
    }
}

void TNXWAdvDrawListOS::restorePen()
{
    if (QPainter *c = DrawCanvas()) {
        c->setPen(fSavedPen);
        c->setBrush(fSavedBrush);
        c->setCompositionMode(fSavedMode);
    }
}

namespace {

// Not-xor where the device takes it, so that a second drawing erases the marker.
void drawSelected(QPainter &c, TColor colour, int width, const std::function<void()> &paint)
{
    const QPen pen(QColor::fromRgba(ColorToARGB(colour)), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (GdiNotXorScope::Supported(c)) {
        GdiNotXorScope notXor(c);
        c.setPen(pen);
        c.setBrush(Qt::NoBrush);
        paint();
    } else {
        const tvxl::PainterState keep(c);
        c.setPen(pen);
        c.setBrush(Qt::NoBrush);
        paint();
    }
}

} // namespace

void TNXWAdvDrawListOS::DrawSelectedLine(QPoint P0, QPoint P1, int APenWidth)
{
    QPainter *c = DrawCanvas();
    if (!c)
        return;
    savePen();
    drawSelected(*c, SelectionColor, APenWidth, [&] { c->drawLine(P0, P1); });
    restorePen();
}

void TNXWAdvDrawListOS::DrawSelectedArc(QPoint P0, QPoint P1, QPoint P2)
{
    QPainter *c = DrawCanvas();
    if (!c)
        return;
    std::vector<QPoint> pts{P0};
    const std::vector<QPoint> arc = FlattenArc(P0, P1, P2);
    if (arc.size() == 1)
        pts.push_back(P1); // collinear: the two straight pieces
    pts.insert(pts.end(), arc.begin(), arc.end());
    savePen();
    drawSelected(*c, SelectionColor, 3, [&] { c->drawPolyline(pts.data(), int(pts.size())); });
    restorePen();
}

void TNXWAdvDrawListOS::DrawSelectedCurve(const std::vector<QPoint> &Points)
{
    QPainter *c = DrawCanvas();
    if (!c || Points.size() < 4)
        return;
    QPainterPath path(Points[0]);
    for (std::size_t i = 1; i + 2 < Points.size(); i += 3)
        path.cubicTo(Points[i], Points[i + 1], Points[i + 2]);
    savePen();
    drawSelected(*c, SelectionColor, 3, [&] { c->drawPath(path); });
    restorePen();
}
