#pragma once
// The base of every draw list the windows create: colours and styles come from the style sets, scale, units and
// style live on the drawing rather than on the draw list, and the printed page is made here: the drawing image,
// the takeoffs of every cell of the drawing with their sub-total labels, the style legend and the title block, one
// image per page sent to the printer or a PDF file through the report page.

#include "core/draw_list.h"
#include "platform/vcl/free_notification.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QImage;
class QPainter;
class QWidget;
class TNXWAdvStyleSet;

// Extents of everything a preview will show.
using TOSPreviewEvent = std::function<void(double dMinX, double dMinY, double dMaxX, double dMaxY, void *Sender)>;
// The owner prints its markup on the page.
using TPrintMarkupEvent = std::function<void(QPainter *PrintCanvas, double Zoom, bool Rotate, void *Sender)>;
// The page margins in inches.
using TGetPrinterMarginsEvent = std::function<void(double &MarginLeft, double &MarginRight, double &MarginTop,
                                                   double &MarginBottom, void *Sender)>;

class TNXWAdvCustomDrawListVB : public TNXWCustomDrawList
{
public:
    // Owner: the window whose close is requested when there is nothing to print (may be nullptr).
    explicit TNXWAdvCustomDrawListVB(QWidget *Owner = nullptr);
    ~TNXWAdvCustomDrawListVB() override;

    // Not owned; reads nullptr once its owner frees the style sets.
    TComponentRef<TNXWAdvStyleSet> StyleControl;
    // Colour and style come from StyleControl.
    bool UseStyles = false;
    // Paint every cell of the drawing, not only the current one.
    bool AllCells = false;
    bool UseDrawings = false;

    // The style of the drawing (0 without a drawing list); writing also restyles the current cell.
    int Style() const;
    void SetStyle(int Value);
    // One drawing descriptor per line.
    QString DrawingData() const;

    TOSPreviewEvent OnPreview;
    TPrintMarkupEvent OnPrintMarkup;
    TGetPrinterMarginsEvent OnGetPrinterMargins;

    // --- scale and style live on the drawing ------------------------------------------------------------------
    QString Scale() const override;
    void SetScale(const QString &Value) override;
    double Factor() const override;
    void SetFactor(double Value) override;
    int Units() const override;
    void SetUnits(int Value) override;
    TColor LineColor() const override;
    void SetLineColor(TColor Value) override;
    TKVPointStyle PointStyle() const override;
    void SetPointStyle(TKVPointStyle Value) override;
    quint8 LineStyle() const override;
    void SetLineStyle(quint8 Value) override;
    int LineWidth() const override;
    void SetLineWidth(int Value) override;
    int FillStyle() const override;
    void SetFillStyle(int Value) override;

    // --- extents, hit radius and life cycle ---------------------------------------------------------------------
    // Widens the extents by the current cell's (maxima + 1).
    virtual void AddCellExtents(double &minX, double &maxX, double &minY, double &maxY);
    // Fifteen screen pixels in drawing units.
    virtual double DefaultSelectRadius() const;
    void Empty() override;
    bool getHidden(int iDwg) const;

    // --- preview ------------------------------------------------------------------------------------------------
    // The white sub-total label of the current cell on the draw canvas.
    virtual void DrawSubTotal();
    // Every cell of the current drawing on the draw canvas, with its sub-total label.
    virtual void NewPreview(bool bRotate);
    // The extents of every drawing, through OnPreview; "Nothing to print." and a close request to the owner when
    // no drawing has any.
    virtual bool PreviewPrep();

    // --- printing -----------------------------------------------------------------------------------------------
    // Prints (or, with bExport, writes into the PDF file sFileName) the takeoff page and, when the legend goes on
    // a second page, the legend page. The busy cursor and the report are released on every path.
    virtual void NewPrint(bool bRotate, double OriginX, double OriginY, const QString &sScale, double nScale,
                          bool bExport, const QString &sFileName, int PrinterIndex);
    // Renders one page onto a canvas: drawing image, border, markup, takeoffs, legend, title block.
    virtual void RenderPrintPage(QPainter *PrintCanvas, const QRect &Rect, bool bRotate, int iPPIX, int iPPIY,
                                 double OriginX, double OriginY, const QString &sScale, double nScale);
    // The page painter of the report: one page of size pixels at ppi printer pixels per inch.
    void RenderReportPage(QPainter &Painter, const QSize &Size, int PPI);
    virtual void getPrintScale(int iPPIX, int iPPIY, double nScale);
    // A drawing point on the print canvas.
    virtual QPoint PrintPoint(double x, double y);
    virtual void RotatePrintPoint(int &x, int &y, bool rotate);
    virtual void doPrintTakeoff(double OriginX, double OriginY, int lPageHeight, QPoint View, bool bRotate,
                                double nPixelX, double nPixelY);
    // The current cell on the print canvas.
    virtual void PrintCell();
    virtual void PrintDrawingImage(int lPageWidth, int lPageHeight, double nPixelX, double nPixelY, bool bRotate,
                                   double OriginX, double OriginY, QRect View);
    virtual void doPrintStyles(QPainter *Canvas, const QRect &Rect);
    // The legend of the styles used by the cells of the current drawing.
    virtual void PrintStyles(QPainter *theCanvas, const QRect &theRect, bool FullPage);
    virtual void PrintTitleBlock(QPainter *theCanvas, const QRect &drawRect, int iSpace, const QString &sScale);

    // Print state read by the descendants and the tests.
    QPainter *PrintCanvas() const { return fPrintCanvas; }
    int PageWidth() const { return fPageWidth; }
    int PageHeight() const { return fPageHeight; }
    double PixelX() const { return fPixelX; }
    double PixelY() const { return fPixelY; }
    bool TakeoffPage() const { return fTakeoffPage; }
    bool LegendPage() const { return fLegendPage; }
    // The quantity labels printed on the takeoffs of the last page drawn, in the order printed.
    const QStringList &PrintedLabels() const { return fPrintedLabels; }
    // Colours of the printer printed on: -1 for too many to count, 2 for black only.
    int PrinterColors = -1;

    // The arc from P0 through P1 to P2 in device pixels, without P0: the interior points, rounded, then P2; only
    // P2 for collinear points.
    static std::vector<QPoint> FlattenArc(QPoint P0, QPoint P1, QPoint P2);

protected:
    // Half-size of a printed count symbol.
    virtual int PrintCountHalfSize() const;
    // Hands the collected comment lines of a printed cell to the annotation.
    virtual void PrintAnnotationLines(const QString &Lines, TColor Colour);
    // Measures the current cell by its kind, as the sub-total labels need.
    void measureCurrentCell();
    // Paints a figure on the print canvas: a filled polygon for area cells, a polyline otherwise.
    void printFigure(std::vector<QPoint> &Figure, bool Negative, TColor Colour);
    void printSubTotal();

    QWidget *fOwner = nullptr;
    QPainter *fPrintCanvas = nullptr;
    QStringList fPrintedLabels;
    int fPageWidth = 0;
    int fPageHeight = 0;
    double fPixelX = 1;
    double fPixelY = 1;
    QPoint fPrintOrigin;
    bool fTakeoffPage = true;
    bool fLegendPage = false;
    QString fPrintScaleText;
    double fPrintScale = 1;
    double fPrintOriginX = 0;
    double fPrintOriginY = 0;
    bool fPrintRotateArg = false;
    // Own copies used without a drawing list.
    TColor fOwnLineColor = 0;
};
