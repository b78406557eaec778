#pragma once
// The arithmetic of the print preview, apart from its windows so it is checked by tables: the page laid out for a
// printer and the screen, the scale that fits the takeoffs, and the part of the drawing a page shows at a scale.

#include "core/vocabulary.h"
#include "platform/cad/cad_types.h"
#include "platform/printers/printers.h"

#include <QRect>
#include <QSize>
#include <QString>

// The page of one printer, in its dots and on the screen. Sheet sizes and margins are as the page lies (landscape
// exchanges the sheet's sides); the physical sizes of the printer stay as it reports them.
struct TPrintPageLayout {
    int PPIX = 0, PPIY = 0;
    int SheetWidth = 0, SheetHeight = 0;
    int MarginTop = 0, MarginLeft = 0, MarginBottom = 0, MarginRight = 0;
    int PageWidth = 0, PageHeight = 0; // the printable page, margins removed
    double ScrnToPrnt = 1;             // printer dots per preview pixel
    QSize FormSize;                    // the preview window
    int StripTop = 0, StripLeft = 0, StripBottom = 0, StripRight = 0; // the margins on screen
    QSize PrintableArea;               // on screen
    QRect TitleBlockRect;              // in printable-area pixels
    QRect StyleRect;
};

struct TPrintPageInput {
    PrinterCaps Printer;
    double MarginTop = 0.5, MarginLeft = 0.5, MarginBottom = 0.5, MarginRight = 0.5; // inches
    bool Portrait = true;
    QSize Chrome;         // form size less page size
    int ScreenHeight = 0; // pixels
    int ScreenDpi = 96;
    QSize Room;           // when given, the sheet is made smaller where needed to fit in it (the window's page panel)
};

// Lays the page out; margins narrower than the printer's strip are raised to it.
TPrintPageLayout LayoutPrintPage(const TPrintPageInput &In);

// "Paper: 8.5 X 11" in the locale's numbers, then " (Printer)" when the orientation cannot be changed, else
// " (Portrait)" or " (Landscape)".
QString PaperStatusText(const PrinterCaps &Printer, bool OrientationFixed, bool Portrait);

// Keeps a span of Size starting at Low inside Min..Max where it fits; a larger span starts at Min.
void FitSpan(double &Low, double &High, double Size, double Min, double Max);
void FitSpan(int &Low, int &High, int Size, int Min, int Max);

// What a fit factor needs of the page and the drawing.
struct TFitInput {
    int PageWidth = 0, PageHeight = 0, PPIX = 0, PPIY = 0; // printer dots
    double XRes = 0, YRes = 0;                              // drawing units per inch
    double TOFactor = 1;
};
// The print factor at which the extents fill the page above the title block and fit it both ways; a raster
// drawing counts at least two inches each way.
double RasterFitFactor(const TFitInput &In, double MinX, double MinY, double MaxX, double MaxY);
double CADFitFactor(const TFitInput &In, double MinX, double MinY, double MaxX, double MaxY);

// The first row of the table with a scale whose factor is above Fit: its text, factor and row; "Unscaled", Fit and
// -1 when none is.
struct TInitialScale {
    QString Text;
    double Factor = 0;
    int Row = -1;
};
TInitialScale InitialPrintScale(const TScaleInfoArray &Table, double Fit);

// The raster pixels a page shows at Factor around the centre. TooSmall: more than five drawing pixels per printer
// dot both ways.
struct TRasterScaledRect {
    QRect Rect; // Left, Top and Right, Bottom as the spans end (Right = Left + w)
    bool TooSmall = false;
};
TRasterScaledRect RasterScaledRect(int PageWidth, int PageHeight, int PPIX, int PPIY, double Dpi, double Factor,
                                   double TOFactor, double CentreX, double CentreY, int SizeX, int SizeY);

// The CAD drawing units a page shows at Factor around the centre (Y up), kept inside the drawing rectangle (centred
// on it along a side where the page shows more than the drawing), and the paint box scale that goes with it.
struct TCADScaledRect {
    TFRect Rect;
    double Scale = 0;
};
TCADScaledRect CADScaledRect(int PageWidth, int PageHeight, int PPIX, int PPIY, double XRes, double Factor,
                             double TOFactor, double CentreX, double CentreY, const TFRect &Drawing);

// The source rectangle of a CAD view turned by Rotation (hundredths of a degree): at 9000 the centre (cx, cy)
// moves to (-cy, cx); any other rotation leaves it.
TFRect RotatedCADRect(const TFRect &Rect, int Rotation);

// The view of a printed page fitted to the shape of the source rectangle, counted from 0: a taller source is
// centred across, a wider one keeps the top.
QRect FitViewToSource(const QRect &View, double SourceWidth, double SourceHeight);
